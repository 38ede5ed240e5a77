#pragma once
// A limit of our own on the wait for a database server's answer (PostgreSQL,
// and ODBC sources whose socket is known).
//
// libpq waits for an answer without end: a server that stops answering
// while its connection stays up (a stopped process, a stalled middlebox)
// keeps the caller waiting for ever, and with it the locks its transaction
// holds on the server. While an AnswerDeadline lives, a watcher thread shuts
// the connection's socket down once the limit has passed; the blocked libpq
// call then returns with a broken connection (PQstatus CONNECTION_BAD), and
// passed() tells the caller that it was the limit, not the server, that
// ended the wait. The watcher shuts down a duplicate descriptor of the
// socket, its own until the deadline ends: libpq closes its descriptor when
// a connection breaks, and the number may go to another thread's file or
// connection at any moment after, which the watcher must never touch.
//
//     dbconn::AnswerDeadline limit(db, 15000);
//     const bool ok = db.commit();
//     if (!ok && limit.passed()) ... // no answer in time: the outcome is unknown
//
// The same for an ODBC connection whose socket is known (dbconn::odbcSocket:
// a driver such as psqlODBC waits for any answer without end, and
// keeps no connection time-out), and for a socket that an ODBC driver
// connects while its connection opens (connection.cpp: the opening, the
// driver's own first queries included, ends by the login time-out). Other
// drivers, an ODBC connection whose socket is not known, a closed
// connection or a limit of 0 or below: nothing is watched and passed()
// stays false.
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct pg_conn; // libpq's PGconn

namespace dbconn {

// The one thread of the process that keeps these deadlines, and the lock
// wait watches' (lockwaitwatch.h): `fire` runs on it once `at` has come,
// under its lock (so it must be short and take no lock that is held while
// calling remove()), unless remove() came first. After remove() it never
// runs; remove() answers whether it ran.
struct Deadlines
{
    struct Entry;
    static std::shared_ptr<Entry> add(std::chrono::steady_clock::time_point at, std::function<void()> fire);
    static bool remove(const std::shared_ptr<Entry> &entry);
};

class AnswerDeadline
{
public:
    AnswerDeadline(const QSqlDatabase &db, int limitMs);
    // The same for a libpq connection (one that Qt's driver is opening).
    AnswerDeadline(pg_conn *connection, int limitMs);
    // The socket of descriptor `socket` until `due` (a connection that opens).
    AnswerDeadline(int socket, std::chrono::steady_clock::time_point due);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline &) = delete;
    AnswerDeadline &operator=(const AnswerDeadline &) = delete;

    // The limit passed and the socket was shut down.
    bool passed() const;
    // Ends the watch now (nothing is shut down after it) and answers
    // passed().
    bool finish();
    // What an error's text gets when the limit passed: " (no answer from
    // the server within the limit)"; else nothing.
    QString note() const;

    struct Watch;

private:
    // Watches the socket of descriptor `socket` (-1: none) until `due`.
    void watch(int socket, std::chrono::steady_clock::time_point due);
    void watch(int socket, int limitMs);

    std::shared_ptr<Watch> m_watch;
};

} // namespace dbconn
