#include "foundation/dbaccess/dbcomponent.h"

#include "foundation/dbaccess/answerdeadline.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/lockwaitwatch.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/richtext.h"
#include "foundation/dbaccess/sqlerrors.h"
#include "foundation/dbaccess/sqlvalue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <climits>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// PostgreSQL: a server session's start, in whole microseconds since 1970,
// of a row of pg_stat_activity. Read together with the session's id, and
// compared when the session is ended: after a crash the server may have
// given the id to another session.
const QLatin1String kSessionStart("(extract(epoch from backend_start) * 1000000)::bigint");

} // namespace

namespace dbaccess {

// Ends the server session `session` of a lost connection from a fresh
// connection made with the same settings (dbconn::Spec), and waits until it
// is gone, at most waitMs after the fresh connection opened; true when it is
// gone (or was gone already). A session leaves the server's list only after
// it has ended its transaction and let go of its locks: a COMMIT that
// reaches its socket afterwards finds nobody. The answers are waited for
// within the same waitMs where the fresh connection's socket is known
// (answerdeadline.h).
//   PostgreSQL (QPSQL, psqlODBC): pg_terminate_backend of the row of
//     pg_stat_activity with both the session's id and its start (none
//     other: a session of another start that holds the id now is left
//     alone, and the one sought counts as gone), then pg_stat_activity;
//     false when the start is not known;
//   SQL Server: KILL, then sys.dm_exec_sessions, where the login may end
//     sessions (ALTER ANY CONNECTION) and see them (VIEW SERVER STATE;
//     without it every other session looks gone already).
// Other sources: false.
bool endServerSession(const dbconn::Spec &spec, dbconn::Dialect dialect, const ServerSession &server, int waitMs,
                      QString *why)
{
    if (dialect != dbconn::Dialect::PostgreSQL && dialect != dbconn::Dialect::SqlServer) {
        *why = QStringLiteral("the program cannot end a session of this database");
        return false;
    }
    if (dialect == dbconn::Dialect::PostgreSQL && server.startUs == 0) {
        *why = QStringLiteral("the start of server session %1 is not known").arg(server.id);
        return false;
    }
    const int session = server.id;
    // The values bound to the "?" of the session's questions.
    const QVariantList which = dialect == dbconn::Dialect::PostgreSQL ? QVariantList{session, server.startUs}
                                                                       : QVariantList{session};
    QSqlDatabase fresh = dbconn::open(spec, why);
    bool gone = false;
    if (fresh.isOpen()) {
        const dbconn::AnswerDeadline limit(fresh, waitMs);
        QElapsedTimer clock;
        clock.start();
        // sql with the session's values bound to its "?" (when bind);
        // *value: the first column of its first row.
        const auto ask = [&](const QString &sql, bool bind, qint64 *value) {
            QSqlQuery q(fresh);
            bool ok = false;
            if (bind) {
                ok = q.prepare(sql);
                for (const QVariant &v : which)
                    q.addBindValue(v);
                ok = ok && q.exec();
            } else {
                ok = q.exec(sql);
            }
            if (ok && value) {
                ok = q.next();
                *value = ok ? q.value(0).toLongLong() : 0;
            }
            if (!ok)
                *why = q.lastError().text() + limit.note();
            return ok;
        };
        bool ended = false;
        QString stillThere;
        if (dialect == dbconn::Dialect::PostgreSQL) {
            const QString ofTheSession = QStringLiteral(" from pg_stat_activity where pid = ? and ") + kSessionStart
                + QStringLiteral(" = ?");
            ended = ask(QStringLiteral("select pg_terminate_backend(pid)") + ofTheSession, true, nullptr);
            stillThere = QStringLiteral("select count(*)") + ofTheSession;
        } else {
            qint64 seesAll = 0;
            if (ask(QStringLiteral("select HAS_PERMS_BY_NAME(null, null, 'VIEW SERVER STATE')"), false, &seesAll)) {
                if (seesAll == 1) // the id is a number the server gave, never outside input
                    ended = ask(QStringLiteral("KILL %1").arg(session), false, nullptr);
                else
                    *why = QStringLiteral("the login may not see other sessions (VIEW SERVER STATE)");
            }
            stillThere = QStringLiteral("select count(*) from sys.dm_exec_sessions where session_id = ?");
        }
        if (ended) {
            for (int pause = 5;; pause = qMin(100, pause * 2)) {
                qint64 rows = 0;
                if (!ask(stillThere, true, &rows))
                    break;
                gone = rows == 0;
                if (gone || limit.passed() || clock.elapsed() >= waitMs)
                    break;
                QThread::msleep(pause);
            }
            if (!gone && why->isEmpty())
                *why = QStringLiteral("server session %1 still there after %2 ms").arg(session).arg(clock.elapsed());
        }
    }
    dbconn::close(fresh);
    return gone;
}

} // namespace dbaccess

namespace {

// One statement (or several in one text) through libpq; true when the last
// answered as a command or with rows. *error gets the server's message.
bool postgresCommand(PGconn *c, const QByteArray &sql, QString *error, QByteArray *firstValue = nullptr)
{
    PGresult *r = PQexec(c, sql.constData());
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok && firstValue && PQntuples(r) > 0 && PQnfields(r) > 0)
        *firstValue = QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
    if (!ok && error)
        *error = QString::fromUtf8(PQerrorMessage(c));
    PQclear(r);
    return ok;
}

// One queued statement of the batch or the list.
struct Statement
{
    QString sql;
    QVariantList values; // bound in order to the ? of sql
    int expectRows = -1; // -1: any number
    QString error;       // set when the statement could not be built
    bool keep = false;   // prepared once per pooled connection, even without values
};

bool isUpdate(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("update"), Qt::CaseInsensitive);
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

} // namespace

struct DbComponent::Private
{
    QSqlDatabase db;
    bool open = false;
    QString name;
    dbconn::Dialect dialect = dbconn::Dialect::SQLite;

    bool haveTable = false;
    QStringList columns = {};
    QHash<QString, int> columnIndex; // lower-case name -> first column of that name
    RowSet rows;

    QList<QPair<QString, Value>> pairs;
    QList<Statement> batch;
    QList<Statement> list;
    QList<int> runCounts;
    bool outer = false; // an explicit transaction is open
    int sentInOuter = 0; // statements sent inside it so far
    bool staleKeptSelects = false; // the kept selects are to be prepared afresh
    bool settled = false; // the connection's first statement went out
    dbconn::Spec spec;    // as CONNECT resolved it (a fresh connection to end a session)
    bool postgres = false;

    DbComponent::Failure failure = DbComponent::Failure::None; // the first since BEGIN
    DbComponent::CommitLoss loss = DbComponent::CommitLoss::None;
    int backend = 0;      // the server session of the open transaction (PostgreSQL, ODBC)
    qint64 backendStart = 0; // its start (PostgreSQL, kSessionStart; 0: not known)
    int odbcSession = -1; // ODBC: the connection's server session (0: none known; -1: not read yet)
    qint64 odbcSessionStart = 0; // ODBC, PostgreSQL: that session's start
    bool lost = false;    // the connection was lost (closed since)
    bool running = false; // a batch or list runs in a transaction of its own
    bool quick = false;   // answers outside a transaction within the answer limit alone (QuickAnswers)

    // SQLite: the turn on the mis file (fileTurn()), and whether this
    // object's transaction holds it.
    std::shared_ptr<dbconn::WriteTurn> turn;
    quint64 ticket = 0;
    bool haveTurn = false;

    // The lock waits of one transaction end within the lock wait limit in
    // all, not each on its own: the time since the transaction began counts
    // against every lock its statements wait for. Before each statement the
    // database is given what is left (PostgreSQL: the transaction's
    // lock_timeout; SQLite: the handle's busy time-out, for its turn, its
    // write lock and its COMMIT). PostgreSQL's lock_timeout is set with the
    // BEGIN, a little below what is left (lockReserveMs), and set again only
    // before a statement that could otherwise wait beyond the limit, that is
    // after a wait used up the reserve: a save that waits for nothing sends
    // no statement more. It bounds each wait for a lock anew, though: one
    // statement may wait for several in a row (an UPDATE of a row that
    // others wait for too waits for its place in their queue, then for the
    // holder's end), or begin to wait late. Those waits end by the
    // transaction's LockWaitWatch (lockwaitwatch.h), which cancels a
    // statement once the limit is spent, and only while the session waits
    // for a lock: a statement that merely runs long is bounded by the
    // session's statement limit as any other, and its end is no lock wait.
    bool budgeted = false;   // a transaction is open and its lock waits are counted
    QElapsedTimer lockClock; // since it began (SQLite: since it asked for its turn)
    int lockTimeoutMs = 0;   // PostgreSQL: the lock_timeout the server holds for it
    std::unique_ptr<dbconn::LockWaitWatch> lockWatch; // PostgreSQL, while budgeted

    static int lockReserveMs(int lockWaitMs) { return qBound(1, lockWaitMs / 20, 500); }
    qint64 lockLeftMs() const { return dbconn::limits().lockWaitMs - lockClock.elapsed(); }

    // PostgreSQL: the transaction's lock wait watch cancelled the statement
    // that just ended while it waited for a lock, once the limit was spent.
    // Its cancel (57014) is a lock wait that ran out; any other 57014 (a
    // later statement's, after a cancel that met no wait) is the statement
    // limit's or someone's cancel.
    bool cancelledLockWait() const { return lockWatch && lockWatch->cancelled(); }

    // A statement of the transaction, watched by its lock wait watch while
    // it runs; the watch's cancel, if any, is known when it answers. A
    // connection lost on it (its session is ended next) does not wait for
    // the watch.
    template <typename Run>
    auto watched(Run &&run)
    {
        dbconn::LockWaitWatch *w = lockWatch.get();
        if (w)
            w->statementStarts();
        const auto done = qScopeGuard([this, w] {
            if (w && broken())
                w->abandon();
            else if (w)
                w->statementEnds();
        });
        return run();
    }

    // The lock_timeout to give the server now: what is left less the
    // reserve (all that is left once that is less than the reserve; at least
    // 1 ms, as 0 would mean no limit).
    int nextLockTimeoutMs() const
    {
        const qint64 left = lockLeftMs();
        const int reserve = lockReserveMs(dbconn::limits().lockWaitMs);
        return int(qBound<qint64>(1, left > reserve ? left - reserve : left, qint64(INT_MAX)));
    }

    // SQLite: whether the busy time-out is ours to set (the connections file
    // may give its own).
    bool budgetsBusyTimeout() const
    {
        return sqlite() && !spec.options.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT"));
    }

    void startLockBudget()
    {
        budgeted = true;
        lockClock.start();
        lockTimeoutMs = 0;
        lockWatch.reset();
    }

    // PostgreSQL: the watch of the transaction begun on server process pid.
    void watchLockWaits(int pid)
    {
        if (!budgeted || pid <= 0)
            return;
        const qint64 dueMs = qMax<qint64>(0, lockLeftMs() - lockReserveMs(dbconn::limits().lockWaitMs));
        lockWatch = std::make_unique<dbconn::LockWaitWatch>(
            spec, pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(dueMs),
            answerLimitMs(Wait::Ending));
    }

    // The transaction ended: SQLite's handle gets its busy time-out back
    // (the server drops PostgreSQL's with the transaction).
    void endLockBudget()
    {
        lockWatch.reset();
        if (!std::exchange(budgeted, false))
            return;
        if (sqlite3 *h = budgetsBusyTimeout() ? dbconn::sqliteHandle(db) : nullptr)
            sqlite3_busy_timeout(h, dbconn::limits().lockWaitMs);
    }

    // Before a statement of a transaction: the database ends its lock waits
    // within what is left of the transaction's limit. False (noted and
    // reported) when PostgreSQL's setting could not be sent.
    bool boundLockWait()
    {
        if (!budgeted)
            return true;
        if (budgetsBusyTimeout()) {
            if (sqlite3 *h = dbconn::sqliteHandle(db))
                sqlite3_busy_timeout(h, int(qBound<qint64>(1, lockLeftMs(), qint64(INT_MAX))));
            return true;
        }
        if (!postgres || (lockTimeoutMs > 0 && lockTimeoutMs <= lockLeftMs()))
            return true;
        const int next = nextLockTimeoutMs();
        const QByteArray sql = dbconn::transactionWaitStatements(next).join("; ");
        QString why;
        if (!command(sql, Wait::Ending, &why)) {
            fail(QString::fromLatin1(sql), why);
            noteFailure(DbComponent::Failure::Other);
            return false;
        }
        lockTimeoutMs = next;
        return true;
    }

    void noteFailure(DbComponent::Failure f)
    {
        if (failure == DbComponent::Failure::None)
            failure = f;
    }

    // PostgreSQL: the connection no longer reaches its server.
    bool broken() const
    {
        PGconn *c = postgres ? dbconn::postgresHandle(db) : nullptr;
        return c && PQstatus(c) != CONNECTION_OK;
    }

    // How long to wait for the answer to the next round trip (0: no limit
    // of our own; SQLite).
    enum class Wait { Statement, Ending };
    int answerLimitMs(Wait w = Wait::Statement) const
    {
        const dbconn::Limits l = dbconn::limits();
        if (l.answerWaitMs <= 0)
            return 0;
        // ODBC as PostgreSQL, where the connection's socket is known
        // (answerdeadline.h): the driver's query time-out ends a statement
        // that the server works on, not a wait for a server or network that
        // stopped answering.
        if (!postgres && !odbc())
            return 0;
        if (w == Wait::Ending)
            return l.answerWaitMs;
        if (outer || running)
            return l.lockWaitMs + l.answerWaitMs;
        return quick ? l.answerWaitMs : l.statementMs + l.answerWaitMs;
    }

    // Why a call failed, from the driver's code (SQLite's result code, the
    // SQLSTATE of PostgreSQL, SQL Server's error number), over ODBC from
    // the driver's diagnostic record, and the limit that watched it.
    DbComponent::Failure classify(const QString &code, const dbconn::AnswerDeadline *limit = nullptr,
                                  const dbconn::OdbcDiagnostic *odbcDiagnostic = nullptr) const
    {
        if ((limit && limit->passed()) || broken())
            return DbComponent::Failure::Lost;
        if (odbcDiagnostic && !odbcDiagnostic->state.isEmpty()) {
            const QString &state = odbcDiagnostic->state;
            if (state.startsWith(QLatin1String("08"))) // the connection failed
                return DbComponent::Failure::Lost;
            // A lock wait that ran out, or a deadlock's victim: PostgreSQL's
            // 55P03 and 40P01; SQL Server's lock time-out 1222 (HYT00) and
            // deadlock 1205 (40001).
            if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001")
                || (dialect == dbconn::Dialect::SqlServer
                    && (odbcDiagnostic->native == 1222 || odbcDiagnostic->native == 1205)))
                return DbComponent::Failure::LockWait;
            return DbComponent::Failure::Other;
        }
        if (sqlite()) {
            const int rc = code.toInt() & 0xff;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                return DbComponent::Failure::LockWait;
        } else if (dialect == dbconn::Dialect::PostgreSQL) {
            if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
                return DbComponent::Failure::LockWait;
            if (code == QLatin1String("57014") && cancelledLockWait())
                return DbComponent::Failure::LockWait;
        } else if (dialect == dbconn::Dialect::SqlServer) {
            if (code == QLatin1String("1222"))
                return DbComponent::Failure::LockWait;
        }
        return DbComponent::Failure::Other;
    }

    // A failure of the connection (classified Lost): it is closed for
    // further use, and the server session of an open transaction is ended
    // (endLostSession).
    void noteLost()
    {
        noteFailure(DbComponent::Failure::Lost);
        lost = true;
        open = false;
        closedBy = lastMessage;
    }

    // The server session of a transaction whose connection was lost, ended
    // from a fresh connection; true when it is gone. Once per transaction.
    bool endLostSession()
    {
        const int pid = std::exchange(backend, 0);
        const qint64 start = std::exchange(backendStart, 0);
        if (pid <= 0)
            return false;
        QString why;
        const int waitMs = dbconn::limits().answerWaitMs;
        if (dbaccess::endServerSession(spec, dialect, {pid, start}, waitMs, &why))
            return true;
        fail(dialect == dbconn::Dialect::SqlServer
                 ? QStringLiteral("KILL %1").arg(pid)
                 : QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where pid = %1 and %2 = %3")
                       .arg(pid)
                       .arg(kSessionStart)
                       .arg(start),
             why);
        return false;
    }

    void giveTurn()
    {
        if (haveTurn)
            turn->give(ticket);
        haveTurn = false;
    }

    // SQLite: the turn on the mis file (connection.h), found once per
    // connection.
    const std::shared_ptr<dbconn::WriteTurn> &fileTurn()
    {
        if (!turn)
            turn = dbconn::WriteTurn::of(spec.misDatabase.isEmpty() ? db.databaseName() : spec.misDatabase);
        return turn;
    }
    bool readSnapshot = false; // beginReadSnapshot() holds a read transaction
    bool writersHeld = false; // SQLite: it holds the write lock
    bool readSavepoint = false; // PostgreSQL: a failed select goes back to it
    QByteArray exported; // PostgreSQL: the snapshot's name, once exported

    // A select failed: on PostgreSQL the server's transaction is aborted. Once
    // the snapshot is exported (other connections take it up while this one
    // reads) it goes back to the savepoint set after the export and the
    // snapshot stays; before that the snapshot ends (the rest of the work
    // reads as before).
    void readFailed();
    void endSnapshot();

    // Before the first statement on the connection: what the pool left for
    // the first round trip (dbconn::settle), with BEGIN when begin; *begun
    // tells whether the BEGIN went with it.
    bool ready(bool begin = false, bool *begun = nullptr)
    {
        if (begun)
            *begun = false;
        if (settled)
            return true;
        settled = true;
        QString why;
        // PostgreSQL: a BEGIN that goes with the reset sets the transaction's
        // wait limits in the same round trip, and reads the session's start
        // when it is not known yet (beginNow).
        const int lockMs = begin && budgeted && postgres ? nextLockTimeoutMs() : 0;
        const bool readStart = begin && postgres && keptSessionStart() == 0;
        QByteArray start;
        const dbconn::Settled s = dbconn::settle(db, begin, &why, answerLimitMs(Wait::Ending), lockMs,
                                                 readStart ? sessionStartSelect() : QByteArray(), &start);
        if (s == dbconn::Settled::Begun) {
            lockTimeoutMs = lockMs;
            if (readStart)
                dbconn::keepFact(db, QStringLiteral("sessionStart"), QString::fromLatin1(start));
        }
        if (begun)
            *begun = s == dbconn::Settled::Begun;
        if (s != dbconn::Settled::Failed)
            return true;
        open = false;
        noteFailure(DbComponent::Failure::Lost);
        fail(QString(), why);
        closedBy = lastMessage;
        return false;
    }

    void clearTable()
    {
        haveTable = false;
        columns.clear();
        columnIndex.clear();
        rows.clear();
    }

    void fail(const QString &sql, const QString &message) const
    {
        lastMessage = message;
        ++failures;
        dbaccess::reportSqlError({name, sql, message});
    }

    // The message of the latest failure and how many failures there were.
    mutable QString lastMessage;
    mutable quint64 failures = 0;
    // Why the connection is not open: the failure of its connect, or of the
    // round trip that lost it; empty when it never opened or was closed.
    QString closedBy;
    // Why the latest select failed (empty: it ran).
    QString selectFailure;

    // A statement, select or commit that the driver failed: reported and
    // noted (a lost connection is closed).
    // odbcDiagnostic: what the ODBC handle of the call holds
    // (dbconn::odbcDiagnostic), read before anything else is sent. Answers
    // the failure as classified.
    DbComponent::Failure failed(const QString &sql, const QSqlError &error, const dbconn::AnswerDeadline &limit,
                                const dbconn::OdbcDiagnostic &odbcDiagnostic = {})
    {
        const DbComponent::Failure f = classify(error.nativeErrorCode(), &limit, &odbcDiagnostic);
        fail(sql, error.text() + limit.note());
        if (f == DbComponent::Failure::Lost)
            noteLost();
        else
            noteFailure(f);
        return f;
    }


    // PostgreSQL: one statement (or several in one text) through libpq,
    // its answer waited for within the limit for w; a connection lost on it
    // is noted (closed for further use). True when the last statement
    // answered as a command or with rows; *error gets the server's message.
    bool command(const QByteArray &sql, Wait w, QString *error = nullptr, QByteArray *firstValue = nullptr)
    {
        PGconn *c = dbconn::postgresHandle(db);
        if (!c) {
            if (error)
                *error = QStringLiteral("not connected");
            return false;
        }
        const dbconn::AnswerDeadline limit(db, answerLimitMs(w));
        QString why;
        if (postgresCommand(c, sql, &why, firstValue))
            return true;
        why += limit.note();
        if (classify(QString(), &limit) == DbComponent::Failure::Lost) {
            noteLost();
            closedBy = why; // the callers report it after this
        }
        if (error)
            *error = why;
        return false;
    }

    // The text for the connection's dialect; empty (and reported) when refused.
    QString adapt(const QString &sql) const
    {
        QString why;
        const QString text = dbaccess::adaptSql(sql, dialect, &why);
        if (!why.isEmpty())
            fail(sql, why);
        return why.isEmpty() ? text : QString();
    }

    // A text value as it is bound: no NUL, and on SQLite and PostgreSQL no
    // trailing blanks after the last other character (the same rule as for
    // literals, dialect.h).
    Value bindable(const Value &v) const
    {
        if (v.typeId() != QMetaType::QString)
            return v.isValid() ? v : Value(QMetaType(QMetaType::QString));
        QString s = v.toString();
        s.remove(QChar(0));
        if (dialect == dbconn::Dialect::SQLite || dialect == dbconn::Dialect::PostgreSQL) {
            int end = s.size();
            while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
                --end;
            if (end > 0)
                s.truncate(end);
        }
        return Value(s);
    }

    bool exec(const Statement &st, int *changed)
    {
        if (!st.error.isEmpty()) {
            fail(st.sql, st.error);
            return false;
        }
        const QString text = adapt(st.sql);
        if (text.isEmpty() || !ready() || !boundLockWait())
            return false;
        dbconn::noteStatement(db, text);
        if (outer)
            ++sentInOuter;
        // Every round trip from here on, the prepare of a new statement and
        // the deallocation of one prepared here for this run among them,
        // waits for its answer within the limit.
        const dbconn::AnswerDeadline limit(db, answerLimitMs());
        // A statement with bound values runs again and again (the saves):
        // prepared once per pooled connection.
        QSqlError prepareError;
        const bool bound = st.keep || !st.values.isEmpty();
        QSqlQuery *kept = bound ? dbconn::cachedStatement(db, text, &prepareError) : nullptr;
        if (prepareError.isValid()) {
            failed(text, prepareError, limit);
            return false;
        }
        QSqlQuery own(db);
        QSqlQuery &q = kept ? *kept : own;
        const bool ok = watched([&] {
            if (!bound)
                return q.exec(text);
            if (!kept && !q.prepare(text))
                return false;
            for (int i = 0; i < st.values.size(); ++i)
                q.bindValue(i, bindable(st.values.at(i)));
            return q.exec();
        });
        if (!ok) {
            failed(text, q.lastError(), limit, dbconn::odbcDiagnostic(db, q));
            return false;
        }
        *changed = qMax(0, q.numRowsAffected());
        return true;
    }

    bool sqlite() const { return db.driverName() == QLatin1String("QSQLITE"); }
    bool odbc() const { return dbconn::isOdbc(db); }

    // ODBC: the connection's server session, read once per connection
    // outside a transaction (one round trip, before the BEGIN: its answer
    // within the answer limit alone), so that the session of a transaction
    // whose connection is lost can be ended (endLostSession); on PostgreSQL
    // with its start (odbcSessionStart). 0 where there is none to end or it
    // could not be read.
    int readOdbcSession()
    {
        if (odbcSession >= 0)
            return odbcSession;
        odbcSession = 0;
        odbcSessionStart = 0;
        const QString sql = dialect == dbconn::Dialect::PostgreSQL
            ? QStringLiteral("select pid, %1 from pg_stat_activity where pid = pg_backend_pid()").arg(kSessionStart)
            : dialect == dbconn::Dialect::SqlServer ? QStringLiteral("select @@SPID")
                                                     : QString();
        if (sql.isEmpty())
            return 0;
        const dbconn::AnswerDeadline limit(db, answerLimitMs(Wait::Ending));
        QSqlQuery q(db);
        if (q.exec(sql) && q.next()) {
            odbcSession = q.value(0).toInt();
            if (dialect == dbconn::Dialect::PostgreSQL)
                odbcSessionStart = q.value(1).toLongLong();
            return odbcSession;
        }
        // Reported; only a lost connection counts as the transaction's
        // failure (it is closed, and the BEGIN is not tried).
        const dbconn::OdbcDiagnostic diagnostic = dbconn::odbcDiagnostic(db, q);
        fail(sql, q.lastError().text() + limit.note());
        if (classify(q.lastError().nativeErrorCode(), &limit, &diagnostic) == DbComponent::Failure::Lost)
            noteLost();
        return odbcSession;
    }

    // SQLite: a table of the attached "mis" file, for the first statement of
    // a transaction (empty when mis holds none). Read outside any transaction.
    QString misLockTable;
    bool misLockTableKnown = false;

    // Begins a transaction: SQLite after its turn on the mis file,
    // PostgreSQL noting its server process.
    bool begin()
    {
        lost = false;
        loss = DbComponent::CommitLoss::None;
        backend = 0;
        startLockBudget();
        if (sqlite() && !haveTurn) {
            const int waitMs = dbconn::limits().lockWaitMs;
            if (!fileTurn()->take(dbconn::WriteTurn::Use::Write, waitMs, &ticket)) {
                fail(QStringLiteral("BEGIN"),
                     QStringLiteral("another transaction of this program held the database longer than %1 ms")
                         .arg(waitMs));
                noteFailure(DbComponent::Failure::LockWait);
                endLockBudget();
                return false;
            }
            haveTurn = true;
        }
        const int session = odbc() && ready() ? readOdbcSession() : 0;
        const bool begun = !lost && beginNow();
        if (!begun) {
            endLockBudget();
            giveTurn();
        }
        else if (postgres) {
            backend = PQbackendPID(dbconn::postgresHandle(db));
            backendStart = keptSessionStart();
            watchLockWaits(backend);
        } else {
            backend = session;
            backendStart = odbcSessionStart;
        }
        return begun;
    }

    // PostgreSQL (QPSQL): the start of the connection's server session, kept
    // with the pooled connection once its first BEGIN read it; 0 before.
    qint64 keptSessionStart() const
    {
        bool known = false;
        return dbconn::keptFact(db, QStringLiteral("sessionStart"), &known).toLongLong();
    }
    static QByteArray sessionStartSelect()
    {
        return "select " + QByteArray(kSessionStart.data(), kSessionStart.size())
            + " from pg_stat_activity where pid = pg_backend_pid()";
    }

    // trustKept false: the mis lock table's name is read again (a kept one
    // named no table any more).
    bool beginNow(bool trustKept = true)
    {
        bool begun = false;
        if (!ready(!sqlite(), &begun))
            return false;
        if (begun)
            return true;
        if (sqlite()) {
            boundLockWait(); // SQLite's busy time-out: what the turn left
            // The write lock is taken at once, so that two savers wait for
            // each other instead of failing halfway. BEGIN IMMEDIATE would
            // lock both attached files; a commit over two locked files writes
            // a super-journal and syncs both (seven syncs per save). Taking
            // the lock of the "mis" file alone (a first statement that writes
            // nothing) keeps a save that changes only mis a plain one-file
            // commit: four syncs, still all or nothing. A transaction that
            // writes the main file too locks it when it first writes there
            // and commits over both files atomically as before.
            // The table's name is kept with a pooled connection (the pool
            // hands a connection out again only while its files are the
            // ones it opened); read again once should the lock fail.
            const QString factKey = QStringLiteral("misLockTable");
            bool fromPool = false;
            if (!misLockTableKnown && trustKept) {
                misLockTable = dbconn::keptFact(db, factKey, &fromPool);
                misLockTableKnown = fromPool;
            }
            if (!misLockTableKnown) {
                QSqlQuery t(db);
                if (t.exec(QStringLiteral("SELECT name FROM mis.sqlite_master WHERE type = 'table'"
                                          " AND name NOT LIKE 'sqlite%' ORDER BY name LIMIT 1"))
                    && t.next())
                    misLockTable = t.value(0).toString();
                misLockTableKnown = true;
                if (!misLockTable.isEmpty()) // a mis file without tables is asked again
                    dbconn::keepFact(db, factKey, misLockTable);
            }
            QSqlQuery q(db);
            if (misLockTable.isEmpty()) {
                if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
                    return true;
                fail(QStringLiteral("BEGIN IMMEDIATE"), q.lastError().text());
                noteFailure(classify(q.lastError().nativeErrorCode()));
                return false;
            }
            const QString lock = QStringLiteral("DELETE FROM mis.\"%1\" WHERE 0")
                                     .arg(QString(misLockTable).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
            if (!q.exec(QStringLiteral("BEGIN"))) {
                fail(QStringLiteral("BEGIN"), q.lastError().text());
                noteFailure(DbComponent::Failure::Other);
                return false;
            }
            if (q.exec(lock))
                return true;
            const QSqlError error = q.lastError();
            q.exec(QStringLiteral("ROLLBACK"));
            if (fromPool && error.nativeErrorCode() == QLatin1String("1")) {
                // SQLITE_ERROR (no such table), not a busy file: the name
                // kept from an earlier user is read again.
                misLockTableKnown = false;
                return beginNow(false);
            }
            const QString why = error.text();
            fail(lock, why);
            noteFailure(classify(error.nativeErrorCode()));
            return false;
        }
        if (postgres) {
            // The transaction's wait limits go with the BEGIN, in one round
            // trip.
            // So does the read of the session's start, once per connection.
            const int lockMs = budgeted ? nextLockTimeoutMs() : 0;
            QList<QByteArray> statements = QList<QByteArray>{"BEGIN"} + dbconn::transactionWaitStatements(lockMs);
            const bool readStart = keptSessionStart() == 0;
            if (readStart)
                statements << sessionStartSelect();
            const QByteArray sql = statements.join("; ");
            QString why;
            QByteArray start;
            if (command(sql, Wait::Ending, &why, readStart ? &start : nullptr)) {
                lockTimeoutMs = lockMs;
                if (readStart)
                    dbconn::keepFact(db, QStringLiteral("sessionStart"), QString::fromLatin1(start));
                return true;
            }
            fail(QString::fromLatin1(sql), why);
            if (!lost) {
                noteFailure(DbComponent::Failure::Other);
                PGconn *c = dbconn::postgresHandle(db);
                if (c && PQtransactionStatus(c) != PQTRANS_IDLE)
                    command("ROLLBACK", Wait::Ending);
            }
            return false;
        }
        const dbconn::AnswerDeadline limit(db, answerLimitMs(Wait::Ending));
        if (db.transaction())
            return true;
        failed(QStringLiteral("BEGIN"), db.lastError(), limit, dbconn::odbcDiagnostic(db));
        return false;
    }

    // Sets loss when it answers false.
    bool commit()
    {
        if (sqlite()) {
            boundLockWait(); // the COMMIT waits for readers of other programs
            QSqlQuery q(db);
            const bool ok = q.exec(QStringLiteral("COMMIT"));
            if (ok)
                endLockBudget();
            if (!ok) {
                fail(QStringLiteral("COMMIT"), q.lastError().text());
                const DbComponent::Failure f = classify(q.lastError().nativeErrorCode());
                noteFailure(f);
                // A COMMIT that could not have its lock left the transaction
                // open (the rollback ends it); any other error may have come
                // after the commit point.
                loss = f == DbComponent::Failure::LockWait ? DbComponent::CommitLoss::Refused
                                                           : DbComponent::CommitLoss::Settled;
            }
            return ok;
        }
        {
            const dbconn::AnswerDeadline limit(db, answerLimitMs(Wait::Ending));
            if (db.commit()) {
                endLockBudget();
                return true;
            }
            const DbComponent::Failure f =
                failed(QStringLiteral("COMMIT"), db.lastError(), limit, dbconn::odbcDiagnostic(db));
            // ODBC: a COMMIT refused before its commit point says so (a lock
            // wait, a deadlock's victim). Any other failure may have come
            // after it, with the answer lost on its way: the connection is
            // given up, as one that broke.
            if (odbc() && !lost && f != DbComponent::Failure::LockWait)
                noteLost();
        }
        if (!lost) {
            loss = DbComponent::CommitLoss::Refused;
            return false;
        }
        // The COMMIT may have reached the server, or may still reach it:
        // the session is ended first, then the outcome stands for good.
        loss = endLostSession() ? DbComponent::CommitLoss::Settled : DbComponent::CommitLoss::Open;
        return false;
    }

    void rollback()
    {
        endLockBudget();
        if (sqlite()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
            giveTurn();
            return;
        }
        if (!lost) {
            const dbconn::AnswerDeadline limit(db, answerLimitMs(Wait::Ending));
            const bool rolledBack = db.rollback();
            const dbconn::OdbcDiagnostic diagnostic = rolledBack ? dbconn::OdbcDiagnostic() : dbconn::odbcDiagnostic(db);
            if (rolledBack || classify(QString(), &limit, &diagnostic) != DbComponent::Failure::Lost) {
                backend = 0;
                return;
            }
            noteLost();
        }
        // Its locks go with the session, now rather than when the server
        // notices.
        endLostSession();
    }

    // One transaction for the whole run: all statements or none. A statement
    // list answers the total of rows changed; a batch (batch true) answers at
    // least 1 when every statement ran, unless it is a single UPDATE that
    // matched no row.
    int run(const QList<Statement> &statements, bool batch = false)
    {
        runCounts.clear();
        if (!open)
            return -1;
        if (statements.isEmpty())
            return 0;
        // Inside an explicit transaction the run joins it; a failure then
        // undoes the whole transaction.
        const bool own = !outer;
        if (own && !begin())
            return -1;
        running = own;
        const auto done = qScopeGuard([this] { running = false; });
        qint64 total = 0;
        for (const Statement &st : statements) {
            int changed = 0;
            if (!exec(st, &changed)) {
                rollback();
                outer = false;
                return -1;
            }
            runCounts.append(changed);
            if (st.expectRows >= 0 && changed != st.expectRows) {
                rollback();
                outer = false;
                return 0;
            }
            total += changed;
        }
        if (own && !commit()) {
            rollback();
            return -1;
        }
        if (own)
            giveTurn();
        if (batch && total == 0)
            return statements.size() == 1 && isUpdate(statements.first().sql) ? 0 : 1;
        return int(qMin<qint64>(total, INT_MAX));
    }

    // values: bound in order to the ? of the text (none: a plain select).
    // keep: prepared once per pooled connection (PostgreSQL).
    // each: the rows go to it one by one instead of into the table.
    int select(const QString &sql, const QVariantList &values = {}, bool keep = false,
               const dbaccess::detail::RowSink *each = nullptr)
    {
        const quint64 failedBefore = failures;
        const int n = selectRows(sql, values, keep, each);
        if (n >= 0)
            selectFailure.clear();
        else if (failures != failedBefore && !lastMessage.trimmed().isEmpty())
            selectFailure = lastMessage;
        else if (!open) // nothing was sent
            selectFailure = closedBy.trimmed().isEmpty() ? dbaccess::noConnectionReason() : closedBy;
        else
            selectFailure = dbaccess::noReasonGiven();
        return n;
    }

    int selectRows(const QString &sql, const QVariantList &values, bool keep, const dbaccess::detail::RowSink *each)
    {
        clearTable();
        if (!open)
            return -1;
        const QString text = adapt(sql);
        if (text.isEmpty() || !ready() || !boundLockWait())
            return -1;
        dbconn::noteStatement(db, text);
        // PostgreSQL: every round trip of the select waits for its answer
        // within the limit (the kept selects' deallocation and prepare too).
        const dbconn::AnswerDeadline limit(db, answerLimitMs());
        if (keep && staleKeptSelects && (!outer || sentInOuter == 0)) {
            dbconn::forgetKeptSelects(db);
            staleKeptSelects = false;
        }
        const int sentBefore = sentInOuter;
        if (outer)
            ++sentInOuter;
        // SQLite: the read takes its turn among this process's writers
        // (within a transaction of this thread it passes at once). When the
        // turn does not come within the lock wait, SQLite's own wait decides.
        quint64 readTicket = 0;
        if (sqlite())
            fileTurn()->take(dbconn::WriteTurn::Use::Read, dbconn::limits().lockWaitMs, &readTicket);
        const auto readDone = qScopeGuard([&] {
            if (readTicket)
                turn->give(readTicket);
        });
        // SQLite and PostgreSQL: read straight through the handle. Qt's
        // driver turns every value into a QVariant of its own, every text
        // through UTF-16, and keeps a row copy per step (on PostgreSQL a
        // result per row); for the large row sets of the reports that was
        // most of the time of a select.
        {
            QString why;
            QVariantList bound;
            bound.reserve(values.size());
            for (const QVariant &v : values)
                bound.append(bindable(v));
            qint64 handed = 0;
            const dbaccess::detail::RowSink counted = [&](Row &&row) {
                ++handed;
                (*each)(std::move(row));
            };
            const dbaccess::detail::RowSink *sink = each ? &counted : nullptr;
            auto direct = dbaccess::detail::readSqlite(db, text, &columns, &rows, &why, bound, sink);
            QString code;
            if (direct == dbaccess::detail::DirectRead::Failed) {
                code = QString::number(dbaccess::detail::sqliteErrorCode(db));
            } else if (direct == dbaccess::detail::DirectRead::Unavailable) {
                direct = watched([&] {
                    return dbaccess::detail::readPostgres(db, text, &columns, &rows, &why, bound, keep, sink);
                });
                if (direct == dbaccess::detail::DirectRead::Failed) {
                    code = dbaccess::detail::postgresState(why);
                    if (classify(code, &limit) == DbComponent::Failure::Lost) {
                        fail(text, why + limit.note());
                        noteLost();
                        clearTable();
                        return -1;
                    }
                }
                if (direct == dbaccess::detail::DirectRead::Failed && keep && handed == 0
                    && renewStaleKeptSelects(why, sentBefore)) {
                    why.clear();
                    code.clear();
                    direct = watched([&] {
                        return dbaccess::detail::readPostgres(db, text, &columns, &rows, &why, bound, keep, sink);
                    });
                    if (direct == dbaccess::detail::DirectRead::Failed)
                        code = dbaccess::detail::postgresState(why);
                }
            }
            if (direct == dbaccess::detail::DirectRead::Failed) {
                fail(text, why);
                noteFailure(classify(code));
                clearTable();
                readFailed();
                return -1;
            }
            if (direct == dbaccess::detail::DirectRead::Done) {
                for (int c = 0; c < columns.size(); ++c)
                    if (!columnIndex.contains(columns.at(c).toLower()))
                        columnIndex.insert(columns.at(c).toLower(), c);
                if (each)
                    return int(qMin<qint64>(handed, INT_MAX));
                haveTable = true;
                return int(rows.size());
            }
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        const bool ran = watched([&] {
            if (values.isEmpty())
                return q.exec(text);
            if (!q.prepare(text))
                return false;
            for (const QVariant &v : values)
                q.addBindValue(bindable(v));
            return q.exec();
        });
        if (!ran) {
            failed(text, q.lastError(), limit, dbconn::odbcDiagnostic(db, q));
            q.clear(); // the driver lets go of the connection first
            readFailed();
            return -1;
        }
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c) {
            const QString n = rec.fieldName(c);
            columns.append(n);
            if (!columnIndex.contains(n.toLower()))
                columnIndex.insert(n.toLower(), c);
        }
        if (q.isSelect()) {
            const std::vector<bool> dateText = dbaccess::detail::dateTextColumns(q);
            qint64 handed = 0;
            while (q.next()) {
                if (each) {
                    (*each)(dbaccess::detail::readRow(q, dateText));
                    ++handed;
                } else {
                    rows.append(dbaccess::detail::readRow(q, dateText));
                }
            }
            if (q.lastError().isValid()) {
                failed(text, q.lastError(), limit, dbconn::odbcDiagnostic(db, q));
                clearTable();
                q.clear(); // the driver lets go of the connection first
                readFailed();
                return -1;
            }
            if (each)
                return int(qMin<qint64>(handed, INT_MAX));
        }
        haveTable = true;
        return int(rows.size());
    }

    // A kept select of PostgreSQL fails with "cached plan must not change
    // result type" (SQLSTATE 0A000) once a table it reads has changed its
    // columns' types since it was prepared: budgetdb upgrade ran while this
    // connection stayed open. Nothing of that statement took effect. Where
    // running it again is safe, outside a transaction or as the first
    // statement of one (sentBefore 0: the transaction is rolled back and
    // begun anew), the connection's kept selects are prepared afresh and
    // true asks the caller to run it once more. Later in a transaction the
    // failure stands (the server has aborted the transaction, so only its
    // caller can repeat it from the start); the kept selects are then
    // prepared afresh at the next safe point. Any other failure: false.
    bool renewStaleKeptSelects(const QString &why, int sentBefore)
    {
        if (dialect != dbconn::Dialect::PostgreSQL || !why.contains(QLatin1String("(0A000)")))
            return false;
        if (outer && sentBefore > 0) {
            staleKeptSelects = true;
            return false;
        }
        if (outer)
            rollback();
        dbconn::forgetKeptSelects(db);
        staleKeptSelects = false;
        if (outer && !begin()) {
            outer = false;
            return false;
        }
        return true;
    }

    int column(const Value &field) const
    {
        if (!haveTable)
            return -1;
        if (field.typeId() == QMetaType::QString) {
            return columnIndex.value(field.toString().trimmed().toLower(), -1);
        }
        bool ok = false;
        const int c = field.toInt(&ok);
        return ok && c >= 0 && c < columns.size() ? c : -1;
    }

    void expectLast(QList<Statement> &queue, int rows)
    {
        if (!queue.isEmpty())
            queue.last().expectRows = rows;
    }
};

DbComponent::DbComponent() : d(std::make_unique<Private>()) {}

DbComponent::~DbComponent() { DESTROY(); }

bool DbComponent::beginTransaction()
{
    d->failure = Failure::None;
    if (!d->open || d->outer) {
        d->failure = Failure::Other;
        return false;
    }
    d->outer = d->begin();
    d->sentInOuter = 0;
    return d->outer;
}

bool DbComponent::commitTransaction()
{
    d->loss = CommitLoss::None;
    if (!d->outer) {
        d->loss = CommitLoss::Refused;
        return false;
    }
    d->outer = false;
    if (d->commit()) {
        d->giveTurn();
        d->backend = 0;
        return true;
    }
    d->rollback();
    return false;
}

DbComponent::Failure DbComponent::transactionFailure() const { return d->failure; }
DbComponent::CommitLoss DbComponent::commitLoss() const { return d->loss; }

void DbComponent::rollbackTransaction()
{
    if (!d->outer)
        return;
    d->outer = false;
    d->rollback();
}

bool DbComponent::inTransaction() const { return d->outer; }

void DbComponent::forgetKeptSelects()
{
    if (d->open && !d->outer)
        dbconn::forgetKeptSelects(d->db);
}

void DbComponent::releaseTable() { d->clearTable(); }

DbComponent::QuickAnswers::QuickAnswers(DbComponent &db)
    : m_db(db)
    , m_before(std::exchange(db.d->quick, true))
{
}

DbComponent::QuickAnswers::~QuickAnswers() { m_db.d->quick = m_before; }

void DbComponent::DESTROY()
{
    endReadSnapshot();
    rollbackTransaction();
    d->giveTurn();
    d->clearTable();
    d->pairs.clear();
    d->batch.clear();
    d->list.clear();
    if (d->db.isValid())
        dbconn::release(d->db);
    d->open = false;
    d->closedBy.clear();
}

bool DbComponent::isOpen() const { return d->open; }
dbconn::Dialect DbComponent::dialect() const { return d->dialect; }
bool DbComponent::throughOdbc() const { return dbconn::isOdbc(d->db); }
QString DbComponent::connectionName() const { return d->name; }
void DbComponent::gsExpectRows(int rows) { d->expectLast(d->batch, rows); }
void DbComponent::apExpectRows(int rows) { d->expectLast(d->list, rows); }
QList<int> DbComponent::lastRunRowCounts() const { return d->runCounts; }
const RowSet &DbComponent::heldRows() const { return d->rows; }
int DbComponent::heldColumn(const Value &field) const { return d->column(field); }

bool DbComponent::CONNECT(const QString &CCLASS, const QString &, const QString &)
{
    DESTROY();
    d->name = CCLASS;
    const dbconn::Spec spec = dbconn::resolve(CCLASS);
    d->dialect = spec.dialect;
    d->spec = spec;
    d->postgres = spec.driver == QLatin1String("QPSQL");
    d->turn.reset();
    QString error;
    d->db = dbconn::acquire(spec, &error);
    d->settled = false;
    d->misLockTable.clear();
    d->misLockTableKnown = false;
    d->odbcSession = -1;
    d->open = d->db.isOpen();
    if (d->open)
        d->dialect = dbconn::reportedDialect(d->db, spec.dialect);
    if (!d->open) {
        d->fail(QString(), error);
        d->closedBy = error;
    }
    return d->open;
}

int DbComponent::SQLSELECT(const QString &CSTMT) { return d->select(CSTMT); }
int DbComponent::selectBound(const QString &sql, const QVariantList &values) { return d->select(sql, values); }
int DbComponent::selectKept(const QString &sql, const QVariantList &values) { return d->select(sql, values, true); }
int DbComponent::selectEach(const QString &sql, const std::function<void(Row &&)> &each)
{
    return d->select(sql, {}, false, &each);
}
int DbComponent::SQLSELECTTEMP(const QString &CSTMT, const QString &) { return d->select(CSTMT); }
QString DbComponent::selectFailure() const { return d->selectFailure; }

int DbComponent::TABLESCOUNT() { return d->haveTable ? 1 : 0; }
int DbComponent::ROWSCOUNT(int NTABLE) { return d->haveTable && NTABLE == 0 ? int(d->rows.size()) : 0; }
int DbComponent::COLUMNCOUNT(int NTABLE) { return d->haveTable && NTABLE == 0 ? int(d->columns.size()) : 0; }

QString DbComponent::COLUMNNAME(int NTABLE, int NFIELD)
{
    return NTABLE == 0 && NFIELD >= 0 && NFIELD < d->columns.size() ? d->columns.at(NFIELD) : QString();
}

Value DbComponent::FIELDVALUE(int NTABLE, int NROW, const Value &OFIELD)
{
    if (NTABLE != 0 || NROW < 0 || NROW >= d->rows.size())
        return Value();
    const int c = d->column(OFIELD);
    return c < 0 ? Value() : d->rows.at(NROW).value(c);
}

int DbComponent::SQLEXECUTE(const QString &CSTMT)
{
    if (!d->open)
        return -1;
    int changed = 0;
    return d->exec(Statement{CSTMT, {}, -1, {}}, &changed) ? changed : -1;
}

void DbComponent::GS_CLEARSTATEMENT()
{
    d->batch.clear();
    d->pairs.clear();
}

void DbComponent::GS_ADDSTATEMENT(const QString &CSTMT) { d->batch.append(Statement{CSTMT, {}, -1, {}}); }

void DbComponent::gsAddBound(const QString &sql, const QVariantList &values)
{
    d->batch.append(Statement{sql, values, -1, {}, true});
}

void DbComponent::GS_ADDFIELD(const QString &CFIELD, const Value &OPARA) { d->pairs.append({CFIELD.trimmed(), OPARA}); }

void DbComponent::GS_CREATEINSERT(const QString &CTABLE)
{
    Statement st;
    QStringList names, marks;
    QString bad = isPlainName(CTABLE.trimmed()) ? QString() : CTABLE;
    for (const auto &p : std::as_const(d->pairs)) {
        if (!isPlainName(p.first))
            bad = p.first;
        names << p.first;
        marks << QStringLiteral("?");
        st.values << p.second;
    }
    d->pairs.clear();
    st.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(CTABLE.trimmed(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (names.isEmpty())
        st.error = QStringLiteral("INSERT into %1 without fields").arg(CTABLE);
    else if (!bad.isEmpty())
        st.error = QStringLiteral("not a table or column name: %1").arg(bad);
    d->batch.append(st);
}

void DbComponent::GS_CREATEUPDATE(const QString &CTABLE, const QString &CWHERE)
{
    Statement st;
    QStringList sets;
    QString bad = isPlainName(CTABLE.trimmed()) ? QString() : CTABLE;
    for (const auto &p : std::as_const(d->pairs)) {
        if (!isPlainName(p.first))
            bad = p.first;
        sets << p.first + QStringLiteral("=?");
        st.values << p.second;
    }
    d->pairs.clear();
    st.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(CTABLE.trimmed(), sets.join(QLatin1Char(',')), CWHERE);
    if (sets.isEmpty())
        st.error = QStringLiteral("UPDATE of %1 without fields").arg(CTABLE);
    else if (!bad.isEmpty())
        st.error = QStringLiteral("not a table or column name: %1").arg(bad);
    else if (CWHERE.trimmed().isEmpty())
        st.error = QStringLiteral("UPDATE of %1 without a condition").arg(CTABLE);
    d->batch.append(st);
}

void DbComponent::GS_CREATEDELETE(const QString &CTABLE, const QString &CWHERE)
{
    Statement st;
    st.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(CTABLE.trimmed(), CWHERE);
    if (!isPlainName(CTABLE.trimmed()))
        st.error = QStringLiteral("not a table name: %1").arg(CTABLE);
    else if (CWHERE.trimmed().isEmpty())
        st.error = QStringLiteral("DELETE from %1 without a condition").arg(CTABLE);
    d->batch.append(st);
}

int DbComponent::SQLEXECUTERUNAUTO()
{
    const QList<Statement> statements = std::exchange(d->batch, {});
    d->pairs.clear();
    return d->run(statements, true);
}

void DbComponent::AP_CLEAR() { d->list.clear(); }

void DbComponent::AP_ADD(const Value &_OBJ)
{
    Statement st;
    st.sql = _OBJ.toString();
    if (_OBJ.typeId() != QMetaType::QString || st.sql.trimmed().isEmpty())
        st.error = QStringLiteral("not a statement text");
    d->list.append(st);
}

int DbComponent::SQLEXECUTESETAUTO() { return d->run(d->list); }

// Members that nothing in the program calls: not supported.
int DbComponent::SQLSELECTSET(const QString &) { return 0; }
QString DbComponent::TABLENAME(int) { return QString(); }
QString DbComponent::COLUMNTYPE(int, const Value &) { return QString(); }
int DbComponent::COLUMNLENGTH(int, const Value &) { return 0; }
int DbComponent::SQLEXECUTESET(const QString &) { return 0; }
int DbComponent::SQLEXECUTERUN(const QString &) { return 0; }
QString DbComponent::SQLEXECUTERUN2(const QString &) { return QString(); }
int DbComponent::SQLSELECTAUTO() { return 0; }
int DbComponent::SQLSELECTSETAUTO() { return 0; }
int DbComponent::SQLEXECUTEAUTO() { return 0; }
QString DbComponent::SQLEXECUTERUN2AUTO() { return QString(); }
void DbComponent::GS_SETRUNNING(const QString &, const QString &, const QString &, int, int, int) {}
void DbComponent::GS_CLEARPARAMETER() {}
void DbComponent::GS_ADDPARAMETER(const Value &) {}
void DbComponent::GS_SETPARAMETER(int, const Value &) {}
void DbComponent::GS_CREATESELECT(const QString &, const QString &) {}
QString DbComponent::GS_SERIALIZATION() { return QString(); }
bool DbComponent::GS_DESERIALIZATION(const QString &) { return false; }
QString DbComponent::AP_SERIALIZATION() { return QString(); }
bool DbComponent::AP_DESERIALIZATION(const QString &) { return false; }
int DbComponent::SQLSELECTSETTEMP(const QString &, const QString &) { return 0; }
int DbComponent::SQLSELECTAUTOTEMP(const QString &) { return 0; }
int DbComponent::SQLSELECTSETAUTOTEMP(const QString &) { return 0; }

QString DbComponent::RTF64(const Value &detail)
{
    return dbaccess::detailText(detail);
}

// --- reading at one instant ---------------------------------------------------

namespace {

// The form of the names PostgreSQL gives exported snapshots (hexadecimal
// numbers joined by "-"), the one text joined into a statement here.
bool isSnapshotName(const QByteArray &name)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{1,16}(-[0-9A-Fa-f]{1,16}){1,3}$"));
    return re.match(QString::fromLatin1(name)).hasMatch();
}

} // namespace

void DbComponent::Private::readFailed()
{
    PGconn *c = readSnapshot ? dbconn::postgresHandle(db) : nullptr;
    if (!c || PQtransactionStatus(c) != PQTRANS_INERROR)
        return;
    if (readSavepoint && command("ROLLBACK TO SAVEPOINT budget_read", Wait::Ending))
        return;
    endSnapshot();
}

void DbComponent::Private::endSnapshot()
{
    if (!readSnapshot)
        return;
    readSnapshot = false;
    writersHeld = false;
    readSavepoint = false;
    exported.clear();
    if (PGconn *c = dbconn::postgresHandle(db)) {
        // Read only: committing and rolling back end it alike.
        if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE)
            command("ROLLBACK", Wait::Ending);
        return;
    }
    if (sqlite() && db.isOpen()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("COMMIT")))
            q.exec(QStringLiteral("ROLLBACK"));
    }
    giveTurn();
}

bool DbComponent::beginReadSnapshot(const QByteArray &snapshot)
{
    if (!d->open || d->outer || d->readSnapshot || throughOdbc())
        return false;
    if (!d->ready())
        return false;
    if (PGconn *c = dbconn::postgresHandle(d->db)) {
        if (PQtransactionStatus(c) != PQTRANS_IDLE)
            return false;
        QByteArray sql = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
        if (!snapshot.isEmpty()) {
            if (!isSnapshotName(snapshot)) {
                d->fail(QStringLiteral("SET TRANSACTION SNAPSHOT"), QStringLiteral("not a snapshot name"));
                return false;
            }
            // Must be the transaction's first statement; sent in the same
            // round trip as the BEGIN.
            sql += "; SET TRANSACTION SNAPSHOT '" + snapshot + "'";
        }
        QString why;
        if (!d->command(sql, Private::Wait::Ending, &why)) {
            d->fail(QString::fromLatin1(sql), why);
            if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE)
                d->command("ROLLBACK", Private::Wait::Ending);
            return false;
        }
        d->readSnapshot = true;
        return true;
    }
    if (!d->sqlite() || !snapshot.isEmpty())
        return false;
    QSqlQuery q(d->db);
    // The write lock of both files, though nothing is written: while it is
    // held no other connection commits, so that every connection reads the
    // same (the readers of other threads too, at the same time, as guests of
    // its turn: readSnapshotTurn()). A save waits for it as it waits for
    // another save: this program's saves in the turn's queue.
    const int waitMs = dbconn::limits().lockWaitMs;
    if (d->fileTurn()->take(dbconn::WriteTurn::Use::Write, waitMs, &d->ticket)) {
        d->haveTurn = true;
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            d->readSnapshot = true;
            d->writersHeld = true;
            return true;
        }
        d->giveTurn();
    }
    // A file that cannot be written (or a lock that stayed taken): one read
    // transaction of this connection alone, reading in a turn of its own.
    if (d->fileTurn()->take(dbconn::WriteTurn::Use::Read, waitMs, &d->ticket))
        d->haveTurn = true;
    if (!q.exec(QStringLiteral("BEGIN"))) {
        d->fail(QStringLiteral("BEGIN"), q.lastError().text());
        d->giveTurn();
        return false;
    }
    d->readSnapshot = true;
    // A deferred transaction takes each file's read lock at its first read
    // there: both are taken now, so that no write to one file commits between
    // reads of the other.
    if (!q.exec(QStringLiteral("SELECT (SELECT 1 FROM main.sqlite_master LIMIT 1),"
                               " (SELECT 1 FROM mis.sqlite_master LIMIT 1)"))) {
        d->fail(q.lastQuery(), q.lastError().text());
        q.finish();
        d->endSnapshot();
        return false;
    }
    q.finish();
    return true;
}

QByteArray DbComponent::exportReadSnapshot()
{
    PGconn *c = d->readSnapshot ? dbconn::postgresHandle(d->db) : nullptr;
    if (!c)
        return QByteArray();
    if (!d->exported.isEmpty())
        return d->exported; // valid until the transaction ends
    QString why;
    QByteArray name;
    if (!d->command("SELECT pg_export_snapshot()", Private::Wait::Ending, &why, &name) || !isSnapshotName(name)) {
        d->fail(QStringLiteral("SELECT pg_export_snapshot()"), why.isEmpty() ? QStringLiteral("no snapshot name") : why);
        d->readFailed();
        return QByteArray();
    }
    // A select of this connection that fails from now on must not end the
    // transaction: the snapshot lives only as long as it does (a snapshot
    // cannot be exported inside a savepoint, so this comes after).
    d->readSavepoint = d->command("SAVEPOINT budget_read", Private::Wait::Ending);
    d->exported = name;
    return name;
}

void DbComponent::endReadSnapshot() { d->endSnapshot(); }

bool DbComponent::inReadSnapshot() const { return d->readSnapshot; }

bool DbComponent::readSnapshotHoldsWriters() const { return d->writersHeld; }

bool DbComponent::readSnapshotIsOwn() const
{
    return d->dialect == dbconn::Dialect::SQLite && !throughOdbc() && d->readSnapshot && !d->writersHeld;
}

DbComponent::HeldTurn DbComponent::readSnapshotTurn() const
{
    if (!d->writersHeld || !d->haveTurn)
        return {};
    return {d->turn, d->ticket};
}
