#pragma once
// Reuse of open connections underneath the connection classes.
//
// The program opens a connection for every operation and closes it when the
// operation ends. Opening a PostgreSQL connection costs a round of network
// messages, authentication and a new server process (3 to 100 ms); opening an
// SQLite file costs opening two files, attaching the mis file and reading both
// schemas again before the first statement. The pool keeps the connections that
// were closed cleanly and hands them out again, so callers keep opening and
// closing per operation as before.
//
// Rules (PostgreSQL and SQLite):
// * Per thread: a connection is only ever used by the thread that opened it
//   (Qt's rule); each thread keeps its own idle connections, closed when the
//   thread ends.
// * Per connection: the key is the whole resolved connection (name, driver,
//   database and mis file, host, port, user, password, options), so a changed
//   connections file or password never reuses an older connection.
// * Given back: kept only when the connection is open and no transaction is
//   open or failed on it (PostgreSQL: the server's own transaction status;
//   SQLite: the handle is in autocommit mode and no statement is half read),
//   so a BEGIN sent as plain SQL text counts too; anything else is closed. At
//   most kMaxIdlePerKey idle connections per key and thread.
// * Idle time: a connection idle for idleLimitSeconds() is closed, so that
//   clients that sit idle hold no server connections (see "Closed on time"
//   below): by a timer in a thread with an event loop (the program's main
//   thread), by the thread itself where it has none (closeExpired(), as the
//   report readers do), and at the latest when it is next asked for.
// * The end: when the application object goes, the main thread's idle
//   connections are closed (while the drivers are still there), and every
//   connection given back after that is closed instead of kept. Threads of
//   their own close theirs before they end (closeIdle()), as the report
//   readers do.
// * forgetIdle() (called when the set-up code drops or creates a database)
//   retires every idle connection of every thread: none opened before it is
//   handed out again.
// PostgreSQL:
// * The previous user's temporary tables, cursors, notifications, advisory
//   locks and sequence values (lastval) are dropped before the next user's first statement, in one
//   round trip that also proves the connection is alive. acquire() leaves
//   that to the connection's first statement (settle()), so a save sends the
//   reset together with its BEGIN; when the server already closed the
//   connection (its socket has something to read: a server process that was
//   ended says so) acquire() finds out at once and opens a new one. A
//   connection that fails the reset is closed and a new one opened in its
//   place, before any statement of the user ran on it.
// SQLite:
// * A connection keeps the files it opened: before it is handed out, both
//   files are checked to be the very files it opened (device and inode), so a
//   database dropped and created again under the same name gets a new handle.
// * A connection on which anything changed the session (ATTACH, DETACH, a
//   PRAGMA that sets something, a temporary table, view, index or trigger) is
//   closed when given back, never reused; the handle's authorizer watches
//   every statement prepared on it.
// Other databases (ODBC sources) are opened and closed as before.
#include "foundation/dbaccess/connection.h"

#include <QByteArray>
#include <QList>

class QSqlError;
class QSqlQuery;
struct pg_conn; // libpq's PGconn
struct sqlite3;

namespace dbconn {

inline constexpr int kMaxIdlePerKey = 4;

// An open connection for spec: an idle pooled one of this thread, checked,
// else a new one from open(). Same contract as open().
QSqlDatabase acquire(const Spec &spec, QString *error = nullptr);

// To be called before the first statement on a connection from acquire().
// Runs what acquire() left for the first round trip (the PostgreSQL reset),
// together with BEGIN when begin is true, and then the transaction's wait
// limits when waitLimitMs is above 0 (transactionWaitStatements), and the
// select alsoAsk when given, whose first value goes to *answer. Answers
// Begun when the BEGIN was sent and the transaction is open, Ready when
// nothing was sent or the reset alone, Failed (with *error) when no usable
// connection could be had. A connection that fails the reset is replaced in
// db by a new one; one whose answer did not come within answerLimitMs
// (answerdeadline.h; 0: no limit) is closed, and db is left invalid.
enum class Settled { Ready, Begun, Failed };
Settled settle(QSqlDatabase &db, bool begin, QString *error = nullptr, int answerLimitMs = 0, int waitLimitMs = 0,
               const QByteArray &alsoAsk = QByteArray(), QByteArray *answer = nullptr);

// PostgreSQL: the statements that bound the lock waits of the transaction
// under way to ms: its lock_timeout (each wait for a lock; the waits of one
// statement in a row end by the transaction's LockWaitWatch, dbcomponent.h).
// Its statements keep the session's statement limit (Limits::statementMs).
// "SET LOCAL": it ends with the transaction, so the connection stays as it
// was for its next user. None for 0 or below.
QList<QByteArray> transactionWaitStatements(int ms);

// A query prepared once for sql and kept with the pooled connection db, for
// statements that change rows and run again and again (an INSERT or UPDATE
// with bound values). nullptr when db is not pooled or sql is not an INSERT,
// UPDATE or DELETE, and when the prepare failed (*prepareError says why,
// valid only then; the caller reports it rather than preparing again). On
// PostgreSQL a new one is prepared on the server (one round trip): the
// caller waits for it within its answer limit. The query is only valid
// until db is given back; bind by position.
QSqlQuery *cachedStatement(const QSqlDatabase &db, const QString &sql, QSqlError *prepareError);

// PostgreSQL: the name of a statement prepared once on the server for the
// select text (its parameters $1, $2 ...) and kept with the pooled
// connection db, for selects that run again and again (a save's checks), so
// that the server parses and plans them once. Prepared now (one round trip)
// when new. Empty when db is not a pooled PostgreSQL connection or already
// keeps kMaxStatements selects (the caller then sends the text as it is),
// and when the prepare failed (*prepareError says why).
QByteArray preparedSelect(const QSqlDatabase &db, const QByteArray &text, int parameters, QString *prepareError);

// A kept statement of db failed: the connection is closed instead of kept
// when given back (a kept select whose table changed its columns fails
// until it is prepared again).
void spoil(const QSqlDatabase &db);

// PostgreSQL: the selects kept with db (preparedSelect) are deallocated on
// the server and forgotten, so that the next preparedSelect prepares them
// afresh (a table they read changed its columns' types). Not inside a
// failed transaction: the server refuses everything there but ROLLBACK.
void forgetKeptSelects(const QSqlDatabase &db);

// Facts about a pooled connection that stay as long as it lives (SQLite: the
// table that takes the mis file's write lock), kept with it between users.
// *known false when nothing was kept under key (or db is not pooled).
QString keptFact(const QSqlDatabase &db, const QString &key, bool *known);
void keepFact(const QSqlDatabase &db, const QString &key, const QString &value);

// To be called with each statement text run on a connection from acquire():
// on PostgreSQL a statement that changes the session in a way the reset does
// not undo (SET, RESET, set_config, PREPARE, DEALLOCATE, LOAD) keeps the
// connection from being reused. (SQLite's handle watches this itself.)
void noteStatement(const QSqlDatabase &db, const QString &sql);

// Gives a connection from acquire() back: kept for reuse when it qualifies,
// closed otherwise. db is invalid afterwards.
void release(QSqlDatabase &db);

// Closes every idle connection of the calling thread.
void closeIdle();

// No idle connection of any thread opened before this call is handed out
// again (each thread closes its own on its next acquire()).
void forgetIdle();

// Idle connections of the calling thread (all keys); for tests and figures.
int idleCount();

// --- Closed on time -----------------------------------------------------------
// How long a kept connection may lie idle before it is closed, in seconds
// (at least 1). Read from "[database] idleConnectionSeconds" of
// budgetcontrol.ini at start (db_keld1.h).
inline constexpr int kDefaultIdleLimitSeconds = 60;
void setIdleLimitSeconds(int seconds);
int idleLimitSeconds();

// Closes the calling thread's idle connections that have lain idle for the
// limit.
void closeExpired();

// Milliseconds until the calling thread's first idle connection reaches the
// limit (0 when one has), -1 when the thread keeps none: for a thread without
// an event loop that waits for work and closes its connections on time.
qint64 msUntilIdleExpiry();

// The open connections of the pool in every thread, idle or given out; for
// tests and figures.
int pooledOpenCount();

// libpq's connection behind an open QPSQL connection; nullptr for others.
pg_conn *postgresHandle(const QSqlDatabase &db);

// SQLite's handle behind a QSQLITE connection; nullptr for others.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

} // namespace dbconn
