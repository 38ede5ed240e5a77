#pragma once
// Where a connection name ("DB_MIS1", "DB_MIS61", "DB_MIS2" ...) leads.
//
// The connections file "connections.ini" in the working folder has one section
// per connection name:
//
//     [DB_MIS1]
//     driver=QPSQL            ; QSQLITE, QPSQL or QODBC
//     database=budget2562     ; SQLite: file path (relative to the working folder);
//                             ; ODBC: a DSN or a full connection string
//     host=db.example.local
//     port=5432
//     user=budget
//     options=                ; passed to QSqlDatabase::setConnectOptions
//
// A value runs to the end of the line; a ';' or '#' after a blank starts a
// comment, so ODBC connection strings keep their semicolons. A value may also
// be written in double quotes.
//
// Passwords are never kept in this file: they come from the environment
// (BUDGET_DB_PASSWORD_<NAME>, else BUDGET_DB_PASSWORD) or from the driver's own
// password file (~/.pgpass, odbc.ini), and are never logged.
//
// A name without a section is the embedded default: the SQLite file
// "data/<NAME>.sqlite" of the working folder.
//
// The tables of schema "mis" are reached as "mis.<table>" on every backend. On
// PostgreSQL and SQL Server that is a real schema. On SQLite the schema lives in
// a second file beside the main one ("data/<NAME>.mis.sqlite") that every
// connection attaches as "mis"; the main file holds the tables outside the
// schema (Operator).
#include <QSqlDatabase>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

class QSqlQuery;

namespace dbconn {

enum class Dialect { SQLite, PostgreSQL, SqlServer, OtherOdbc };

struct Spec
{
    QString name;        // connection name as the program asks for it
    QString driver;      // Qt driver name
    QString database;    // SQLite: absolute file path; else database / DSN
    QString misDatabase; // SQLite only: absolute path of the file attached as "mis"
    QString host;
    int port = -1;
    QString user;
    QString password;    // from the environment only
    QString options;
    Dialect dialect = Dialect::SQLite;
};

// The dialect behind a Qt driver; for QODBC, guessed from the DSN or
// connection string (PostgreSQL, SQLite, SQL Server by FreeTDS, else other).
Dialect dialectOf(const QString &driver, const QString &database);

// Qt's name of its ODBC driver, and whether a connection goes through it:
// the one way the program tells an ODBC connection.
QString odbcDriverName();
bool isOdbc(const QSqlDatabase &db);

// The dialect of an open connection: for QODBC the database the driver
// reports it reached (a DSN name tells nothing), else `guessed`.
Dialect reportedDialect(const QSqlDatabase &open, Dialect guessed);

// How long a connection waits before it gives up, so that no user waits
// without end behind another (a client stalled inside a save holds the
// counter row):
//   lockWaitMs    a lock held by another connection (SQLite busy time-out,
//                 PostgreSQL lock_timeout, SQL Server LOCK_TIMEOUT); the
//                 lock waits of one transaction of DbComponent together
//                 (dbcomponent.h);
//   statementMs   one statement (PostgreSQL statement_timeout, the ODBC
//                 query time-out);
//   connectSeconds  reaching the server and logging in (the login
//                 time-out); over ODBC the whole opening, the driver's own
//                 first queries included (psqlODBC waits for their answers
//                 without end: each TCP socket the driver connects meanwhile
//                 is shut down once it is spent).
// For a server or network that stops answering:
//   answerWaitMs  our own wait for an answer beyond what the server bounds
//                 itself (dbcomponent.h): a COMMIT's answer, and on
//                 PostgreSQL each statement's beyond the lock wait or the
//                 statement limit (a save's own small reads outside its
//                 transaction, DbComponent::QuickAnswers, this long
//                 alone); in open(), the answers to what Qt's
//                 PostgreSQL driver sends once connected (connectSeconds
//                 bounds reaching the server and the login); over ODBC the
//                 connection time-out (SQL_ATTR_CONNECTION_TIMEOUT) where
//                 the driver keeps to it;
// PostgreSQL only:
//   keepAliveSeconds  TCP keep-alives on both ends: the first probe after
//                 this many idle seconds, then one every half of it; three
//                 unanswered probes end the connection;
//   networkTimeoutMs  tcp_user_timeout of the client: data sent and not
//                 acknowledged that long ends the connection;
//   idleInTransactionMs  the server ends a session of ours that stays idle
//                 inside a transaction that long (its client stalled or
//                 vanished while it held locks).
// Every connection that open() makes takes them from its start, together
// with standard_conforming_strings on for PostgreSQL (so that a backslash in
// a quoted text is an ordinary character). They are session settings, so
// they hold as long as the connection lives, however often it is used.
struct Limits
{
    int lockWaitMs = 10000;
    int statementMs = 300000;
    int connectSeconds = 15;
    int answerWaitMs = 15000;
    int keepAliveSeconds = 10;
    int networkTimeoutMs = 20000;
    int idleInTransactionMs = 60000;
};
void setLimits(const Limits &limits);
Limits limits();

// SQLite: the turn of this process's connections on one database file, first
// come, first served (dbcomponent.h). A transaction takes it to write before
// it asks for SQLite's write lock and gives it back when it ends; a select
// (and the attaching of the file, which reads its schema) takes it to read,
// together with the other readers. SQLite's own busy wait polls its locks:
// under steady load a waiting save or read could miss every moment the lock
// was free while later ones went first.
class WriteTurn
{
public:
    enum class Use { Write, Read };
    // The turn of the file at path (the same file under any path).
    static std::shared_ptr<WriteTurn> of(const QString &path);
    // Waits until every use that asked before and does not go with this one
    // has given the turn back (writes go alone, reads together), at most
    // ms; false (out of the queue again) when that was not enough. A read
    // of a thread that holds the turn already passes at once (*ticket 0:
    // nothing to give back): its own write or read does not block it.
    bool take(Use use, int ms, quint64 *ticket);
    void give(quint64 ticket);

    // While it lives, the reads of this thread (its selects, the attaching
    // of the file when it opens a connection) go with the turn of `ticket`
    // while that is held, as the holder's own do: the readers of a report
    // whose connection holds the turn for its reads at one instant.
    class Guest
    {
    public:
        Guest(std::shared_ptr<WriteTurn> turn, quint64 ticket);
        ~Guest();
        Guest(const Guest &) = delete;
        Guest &operator=(const Guest &) = delete;

    private:
        std::shared_ptr<WriteTurn> m_turn;
        quint64 m_ticket;
        std::shared_ptr<WriteTurn> m_previousTurn;
        quint64 m_previousTicket;
    };

    struct Waiter;

private:
    void grant();

    std::mutex m_lock;
    std::deque<std::shared_ptr<Waiter>> m_queue; // the holders first, then the waiters, in order
    quint64 m_next = 1;
};

// The connections file of a working folder.
QString connectionsFile(const QString &workdir = QString());

// Resolves a connection name; workdir defaults to the current folder.
Spec resolve(const QString &name, const QString &workdir = QString());

// Opens a new Qt connection with a unique Qt connection name. On SQLite a file
// that does not exist is not created unless create is true, and the "mis"
// file is attached. On failure returns an invalid/closed database and sets
// *error (never containing the password).
QSqlDatabase open(const Spec &spec, QString *error = nullptr, bool create = false);

// How many times a caller was given a connection in this process (every
// thread): each call of open(), whether the opening succeeded or not, and
// each connection the pool (connectionpool.h) handed out again; for tests
// and figures.
quint64 openCount();

// How many times open() was called in this process (every thread): the
// connections really opened; for tests and figures.
quint64 newConnectionCount();

namespace detail {
// The pool counts a connection it hands out again.
void countReuse();
} // namespace detail

namespace testing {
// For tests of a libpq whose own PQconnectdb cannot be found behind the one
// that this library defines for Qt's driver (connection.cpp): while set, it
// is looked up under this name instead, once when it is set, as the own one
// is looked up once; a name that is not there stands for one not found.
// nullptr: under its own name again.
void setLibpqConnectName(const char *name);
} // namespace testing

// The limits and the quoting rule on an open ODBC connection, by the
// dialect it reached (session statements, the query time-out); other drivers
// take them from their connect options. False with *error when refused.
bool applySessionSettings(QSqlDatabase &db, Dialect dialect, QString *error = nullptr);

// ODBC: the first diagnostic record other than a warning that the
// connection's handle (after a COMMIT or ROLLBACK that failed) or a query's
// statement handle (after its statement failed) holds: its SQLSTATE and the
// driver's native number. Qt's driver hands over the native number alone
// (psqlODBC's 113 for a lost connection, whose SQLSTATE is 08S01). Empty
// for other drivers, or when the handle holds none.
struct OdbcDiagnostic
{
    QString state;
    int native = 0;
};
OdbcDiagnostic odbcDiagnostic(const QSqlDatabase &db);
// query: one that ran on the ODBC connection db.
OdbcDiagnostic odbcDiagnostic(const QSqlDatabase &db, const QSqlQuery &query);

// ODBC: the descriptor of the TCP socket by which the connection reaches its
// server, the one socket that the driver connected and kept while the
// connection opened (no driver tells it; open() notes each TCP socket the
// opening thread connects meanwhile by the socket its descriptor names, and
// keeps the one of them still connected once the driver is done, so that a
// descriptor number that another thread's socket took over meanwhile does
// not count), and only while that descriptor still names that socket; -1
// when it cannot be told (a source reached another way than by TCP, a
// driver that kept more than one) and for other drivers.
int odbcSocket(const QSqlDatabase &db);

// Closes the connection and removes it from Qt's registry.
void close(QSqlDatabase &db);

} // namespace dbconn
