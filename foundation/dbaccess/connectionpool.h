#pragma once
// Reuse of open PostgreSQL connections underneath the connection classes.
//
// The program opens a connection for every operation and closes it when the
// operation ends. Opening a PostgreSQL connection costs a round of network
// messages, authentication and a new server process (3 to 100 ms); the pool
// keeps the connections that were closed cleanly and hands them out again,
// so callers keep opening and closing per operation as before.
//
// Rules:
// * Per thread: a connection is only ever used by the thread that opened it
//   (Qt's rule); each thread keeps its own idle connections, closed when the
//   thread ends.
// * Per connection: the key is the whole resolved connection (name, driver,
//   database, host, port, user, password, options), so a changed connections
//   file or password never reuses an older connection.
// * Given back: kept only when the connection is open and no transaction is
//   open or failed on it (the server's own transaction status, so a BEGIN sent
//   as plain SQL text counts too); anything else is closed. At most
//   kMaxIdlePerKey idle connections per key and thread; one idle longer than
//   kMaxIdleSeconds is closed instead of handed out.
// * Handed out: first reset (temporary tables, cursors, notifications and
//   advisory locks of the previous user are dropped) in one round trip that
//   also proves the connection is alive; a connection that fails it (the
//   server restarted, the database was dropped) is closed and a new one
//   opened.
// Other databases (SQLite, ODBC sources) are opened and closed as before:
// opening an SQLite file costs microseconds.
#include "foundation/dbaccess/connection.h"

struct pg_conn; // libpq's PGconn

namespace dbconn {

inline constexpr int kMaxIdlePerKey = 4;
inline constexpr int kMaxIdleSeconds = 300;

// An open connection for spec: an idle pooled one of this thread, reset and
// checked, else a new one from open(). Same contract as open().
QSqlDatabase acquire(const Spec &spec, QString *error = nullptr);

// Gives a connection from acquire() back: kept for reuse when it qualifies,
// closed otherwise. db is invalid afterwards.
void release(QSqlDatabase &db);

// Closes every idle connection of the calling thread.
void closeIdle();

// Idle connections of the calling thread (all keys); for tests and figures.
int idleCount();

// libpq's connection behind an open QPSQL connection; nullptr for others.
pg_conn *postgresHandle(const QSqlDatabase &db);

} // namespace dbconn
