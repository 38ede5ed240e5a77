#include "foundation/dbaccess/connectionpool.h"

#include "foundation/dbaccess/answerdeadline.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <climits>
#include <poll.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dbconn {
namespace {

// Raised by forgetIdle(); a connection opened under an older value is not
// handed out again.
QAtomicInteger<quint64> g_generation;

// Statements kept per connection; the cache starts afresh when full.
constexpr int kMaxStatements = 16;

// Which file a path names now.
struct FileId
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    bool operator==(const FileId &o) const { return known && o.known && dev == o.dev && ino == o.ino; }
};

FileId fileId(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

// What the pool knows of one of its connections, idle or out.
struct Session
{
    Spec spec;
    QString key;
    quint64 generation = 0;
    bool sqlite = false;
    // Nothing changed the session that the pool cannot undo (SQLite: the
    // authorizer watches; PostgreSQL: noteStatement()).
    bool reusable = true;
    // SQLite: the files the handle opened.
    FileId mainFile;
    FileId misFile;
    // PostgreSQL: the reset is still to be sent (with the first statement).
    bool resetPending = false;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> statements;
    // PostgreSQL: selects prepared on the server (text, statement name).
    std::vector<std::pair<QByteArray, QByteArray>> selects;
    std::map<QString, QString> facts;
};

struct Idle
{
    QSqlDatabase db;
    QElapsedTimer since;
    std::unique_ptr<Session> session;
};

// Open connections of the pool, in every thread.
QAtomicInt g_pooledOpen{0};
void countOpened() { g_pooledOpen.ref(); }
void countClosed() { g_pooledOpen.deref(); }

// Closes a connection of the pool: its kept statements first (they belong to
// the connection), then the connection.
void discard(QSqlDatabase &db, std::unique_ptr<Session> &session)
{
    if (session) {
        // Qt's driver deallocates each prepared statement on the server as
        // it goes, one round trip each (the limit ends before the socket
        // is closed).
        const AnswerDeadline limit(db, limits().answerWaitMs);
        session->statements.clear();
        countClosed();
    }
    if (sqlite3 *h = sqliteHandle(db))
        sqlite3_set_authorizer(h, nullptr, nullptr);
    close(db);
    session.reset();
}

// The pool of one thread: idle connections by key, and the session of every
// connection this thread has out.
struct ThreadPool
{
    std::map<QString, std::vector<Idle>> idle;
    std::map<QString, std::unique_ptr<Session>> out; // Qt connection name -> its session
    bool sweepScheduled = false; // a timer will close the idle ones on time

    void closeAllIdle()
    {
        for (auto &entry : idle)
            for (Idle &i : entry.second)
                discard(i.db, i.session);
        idle.clear();
    }

    ~ThreadPool()
    {
        closeAllIdle();
        for (auto &entry : out)
            entry.second->statements.clear();
    }
};

ThreadPool &pool()
{
    thread_local ThreadPool p;
    return p;
}

QString keyOf(const Spec &spec)
{
    const QChar sep(0x1f);
    return QStringList{spec.name.toUpper(), spec.driver,      spec.database, spec.misDatabase, spec.host,
                       QString::number(spec.port), spec.user, spec.password, spec.options}
        .join(sep);
}

// SQLite: notes every statement prepared on the handle that changes the
// session, so that the connection is closed instead of reused. Allows all.
int watchSession(void *data, int action, const char *, const char *arg2, const char *, const char *)
{
    auto *session = static_cast<Session *>(data);
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
        session->reusable = false;
        break;
    case SQLITE_PRAGMA:
        if (arg2) // a value given: sets something (or reads per table; closed all the same)
            session->reusable = false;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// Open, and no transaction open, failed or in progress.
bool clean(const QSqlDatabase &db, const Session &session)
{
    if (!db.isOpen())
        return false;
    if (session.sqlite) {
        sqlite3 *h = sqliteHandle(db);
        if (!h || !session.reusable || sqlite3_get_autocommit(h) == 0)
            return false;
        for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
            if (sqlite3_stmt_busy(st))
                return false;
        return true;
    }
    PGconn *c = postgresHandle(db);
    return c && session.reusable && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE;
}

// Something came from the server while the connection lay idle (a server
// process that was ended says so before it closes the socket).
bool serverSpoke(PGconn *c)
{
    const int fd = PQsocket(c);
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
}

// The reset, and BEGIN when begin, in one round trip (libpq's pipeline): the
// reset commits on its own before the BEGIN, so a transaction rolled back
// later never brings back what the reset dropped. waitLimitMs above 0: the
// transaction's wait limits (transactionWaitStatements), set after its BEGIN
// in the same round trip; then alsoAsk, a select whose first value goes to
// *answer.
bool resetPipelined(PGconn *c, bool begin, int waitLimitMs = 0, const QByteArray &alsoAsk = QByteArray(),
                    QByteArray *answer = nullptr)
{
    if (PQtransactionStatus(c) != PQTRANS_IDLE || PQenterPipelineMode(c) != 1)
        return false;
    static const char *const kReset[] = {"CLOSE ALL", "UNLISTEN *", "SELECT pg_advisory_unlock_all()",
                                         "DISCARD TEMP", "DISCARD SEQUENCES"};
    std::vector<const char *> sent;
    bool ok = true;
    for (const char *sql : kReset) {
        ok = ok && PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent.push_back(sql);
    }
    sent.push_back(nullptr); // the sync that ends the reset
    ok = ok && PQpipelineSync(c) == 1;
    const QList<QByteArray> waitLimits = transactionWaitStatements(waitLimitMs);
    if (begin) {
        ok = ok && PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent.push_back("BEGIN");
        for (const QByteArray &sql : waitLimits) {
            ok = ok && PQsendQueryParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
            sent.push_back(sql.constData());
        }
        if (!alsoAsk.isEmpty()) {
            ok = ok && PQsendQueryParams(c, alsoAsk.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
            sent.push_back(alsoAsk.constData());
        }
        sent.push_back(nullptr);
        ok = ok && PQpipelineSync(c) == 1;
    }
    // Every answer, in order: a statement's results end with a null; a sync
    // answers PGRES_PIPELINE_SYNC. Anything else ends the reading.
    for (size_t i = 0; ok && i < sent.size(); ++i) {
        PGresult *r = PQgetResult(c);
        if (!r) {
            ok = false;
            break;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (answer && sent[i] && sent[i] == alsoAsk.constData() && PQntuples(r) > 0 && PQnfields(r) > 0)
            *answer = QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
        PQclear(r);
        if (!sent[i]) {
            ok = status == PGRES_PIPELINE_SYNC;
            continue;
        }
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        // The statement's end.
        while (PGresult *more = PQgetResult(c)) {
            ok = false;
            PQclear(more);
        }
    }
    if (!ok || PQstatus(c) != CONNECTION_OK || PQexitPipelineMode(c) != 1)
        return false;
    return PQtransactionStatus(c) == (begin ? PQTRANS_INTRANS : PQTRANS_IDLE);
}

// A new connection, known to the pool from now on.
QSqlDatabase openPooled(const Spec &spec, const QString &key, quint64 generation, QString *error)
{
    auto session = std::make_unique<Session>();
    session->sqlite = spec.driver == QLatin1String("QSQLITE");
    FileId mainBefore, misBefore;
    if (session->sqlite) {
        mainBefore = fileId(spec.database);
        misBefore = fileId(spec.misDatabase);
    }
    QSqlDatabase db = open(spec, error);
    if (!db.isOpen())
        return db;
    countOpened();
    session->spec = spec;
    session->key = key;
    session->generation = generation;
    if (session->sqlite) {
        // The files before and after the opening are the same ones, so the
        // handle holds those (a file replaced meanwhile: not kept).
        session->mainFile = fileId(spec.database);
        session->misFile = fileId(spec.misDatabase);
        sqlite3 *h = sqliteHandle(db);
        session->reusable = h && session->mainFile == mainBefore && session->misFile == misBefore;
        if (h)
            sqlite3_set_authorizer(h, &watchSession, session.get());
    }
    pool().out[db.connectionName()] = std::move(session);
    return db;
}

// The application object is gone (or going): nothing is kept any more.
bool closedDown();
// A connection was kept idle in p (the calling thread's pool): its closing on
// time is arranged.
void keptIdle(ThreadPool &p);

} // namespace

QSqlDatabase acquire(const Spec &spec, QString *error)
{
    if (spec.driver != QLatin1String("QPSQL") && spec.driver != QLatin1String("QSQLITE"))
        return open(spec, error);
    ThreadPool &p = pool();
    const QString key = keyOf(spec);
    const quint64 generation = g_generation.loadAcquire();
    auto it = p.idle.find(key);
    while (it != p.idle.end() && !it->second.empty()) {
        Idle i = std::move(it->second.back());
        it->second.pop_back();
        Session &s = *i.session;
        bool ok = s.generation == generation && i.since.elapsed() < qint64(idleLimitSeconds()) * 1000
            && clean(i.db, s);
        if (ok && s.sqlite) {
            ok = fileId(spec.database) == s.mainFile && fileId(spec.misDatabase) == s.misFile;
        } else if (ok) {
            PGconn *c = postgresHandle(i.db);
            if (serverSpoke(c)) {
                const AnswerDeadline limit(i.db, limits().answerWaitMs);
                ok = resetPipelined(c, false); // fails for a connection the server closed
            } else
                s.resetPending = true;
        }
        if (!ok) {
            discard(i.db, i.session);
            continue;
        }
        p.out[i.db.connectionName()] = std::move(i.session);
        detail::countReuse();
        if (error)
            error->clear();
        return i.db;
    }
    return openPooled(spec, key, generation, error);
}

Settled settle(QSqlDatabase &db, bool begin, QString *error, int answerLimitMs, int waitLimitMs,
               const QByteArray &alsoAsk, QByteArray *answer)
{
    ThreadPool &p = pool();
    auto it = p.out.find(db.connectionName());
    if (it == p.out.end() || !it->second->resetPending)
        return Settled::Ready;
    it->second->resetPending = false;
    PGconn *c = postgresHandle(db);
    bool noAnswer = false;
    if (c) {
        const AnswerDeadline limit(db, answerLimitMs);
        if (resetPipelined(c, begin, begin ? waitLimitMs : 0, begin ? alsoAsk : QByteArray(), answer))
            return begin ? Settled::Begun : Settled::Ready;
        noAnswer = limit.passed();
    }
    std::unique_ptr<Session> old = std::move(it->second);
    p.out.erase(it);
    const Spec spec = old->spec;
    const QString key = old->key;
    discard(db, old);
    if (noAnswer) {
        // A server that stopped answering: no new connection to it now.
        if (error)
            *error = QStringLiteral("%1: no answer from the server within the limit").arg(spec.name);
        return Settled::Failed;
    }
    // The server closed it while it lay idle: a new one, before anything of
    // the caller ran.
    db = openPooled(spec, key, g_generation.loadAcquire(), error);
    return db.isOpen() ? Settled::Ready : Settled::Failed;
}

QSqlQuery *cachedStatement(const QSqlDatabase &db, const QString &sql, QSqlError *prepareError)
{
    if (prepareError)
        *prepareError = QSqlError();
    const QString head = sql.trimmed().left(7).toLower();
    if (!head.startsWith(QLatin1String("insert")) && !head.startsWith(QLatin1String("update"))
        && !head.startsWith(QLatin1String("delete")))
        return nullptr;
    ThreadPool &p = pool();
    auto it = p.out.find(db.connectionName());
    if (it == p.out.end())
        return nullptr;
    Session &s = *it->second;
    for (auto &kept : s.statements)
        if (kept.first == sql)
            return kept.second.get();
    if (int(s.statements.size()) >= kMaxStatements)
        s.statements.clear();
    auto q = std::make_unique<QSqlQuery>(db);
    if (!q->prepare(sql)) {
        if (prepareError)
            *prepareError = q->lastError();
        return nullptr;
    }
    s.statements.emplace_back(sql, std::move(q));
    return s.statements.back().second.get();
}

namespace {
Session *sessionOf(const QSqlDatabase &db)
{
    ThreadPool &p = pool();
    auto it = p.out.find(db.connectionName());
    return it == p.out.end() ? nullptr : it->second.get();
}
} // namespace

QByteArray preparedSelect(const QSqlDatabase &db, const QByteArray &text, int parameters, QString *prepareError)
{
    if (prepareError)
        prepareError->clear();
    Session *s = sessionOf(db);
    PGconn *c = postgresHandle(db);
    if (!s || s->sqlite || !c)
        return QByteArray();
    for (const auto &kept : s->selects)
        if (kept.first == text)
            return kept.second;
    if (int(s->selects.size()) >= kMaxStatements)
        return QByteArray();
    // A name of its own beside Qt's "qpsqlpstmt_..." statements.
    const QByteArray name = "budget_select_" + QByteArray::number(qulonglong(s->selects.size() + 1));
    std::vector<Oid> types(size_t(parameters), Oid(0)); // the server infers each type
    PGresult *r = PQprepare(c, name.constData(), text.constData(), parameters, types.data());
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok && prepareError)
        *prepareError = QString::fromUtf8(PQerrorMessage(c))
            + QStringLiteral("(%1) QPSQL: Unable to prepare statement")
                  .arg(QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : ""));
    PQclear(r);
    if (!ok)
        return QByteArray();
    s->selects.emplace_back(text, name);
    return name;
}

void forgetKeptSelects(const QSqlDatabase &db)
{
    Session *s = sessionOf(db);
    PGconn *c = postgresHandle(db);
    if (!s || !c)
        return;
    for (const auto &kept : s->selects)
        PQclear(PQexec(c, ("DEALLOCATE " + kept.second).constData()));
    s->selects.clear();
}

void spoil(const QSqlDatabase &db)
{
    if (Session *s = sessionOf(db))
        s->reusable = false;
}

QString keptFact(const QSqlDatabase &db, const QString &key, bool *known)
{
    *known = false;
    const Session *s = sessionOf(db);
    if (!s)
        return QString();
    const auto it = s->facts.find(key);
    if (it == s->facts.end())
        return QString();
    *known = true;
    return it->second;
}

void keepFact(const QSqlDatabase &db, const QString &key, const QString &value)
{
    if (Session *s = sessionOf(db))
        s->facts[key] = value;
}

void noteStatement(const QSqlDatabase &db, const QString &sql)
{
    static const char *const kChangingStart[] = {"set", "reset", "prepare", "deallocate", "load", "discard"};
    const QStringView text = QStringView(sql).trimmed();
    bool changes = text.contains(QLatin1String("set_config"), Qt::CaseInsensitive);
    for (const char *word : kChangingStart) {
        const QLatin1String w(word);
        if (changes || !text.startsWith(w, Qt::CaseInsensitive))
            continue;
        const QChar next = text.size() > w.size() ? text.at(w.size()) : QChar(u' ');
        changes = !next.isLetterOrNumber() && next != QLatin1Char('_');
    }
    if (!changes)
        return;
    ThreadPool &p = pool();
    auto it = p.out.find(db.connectionName());
    if (it != p.out.end())
        it->second->reusable = false;
}

void release(QSqlDatabase &db)
{
    if (!db.isValid())
        return;
    ThreadPool &p = pool();
    std::unique_ptr<Session> session;
    auto node = p.out.extract(db.connectionName());
    if (!node.empty())
        session = std::move(node.mapped());
    if (!session || !clean(db, *session) || closedDown()) {
        discard(db, session);
        return;
    }
    std::vector<Idle> &list = p.idle[session->key];
    if (int(list.size()) >= kMaxIdlePerKey) {
        discard(db, session);
        return;
    }
    Idle i;
    i.db = db;
    i.since.start();
    i.session = std::move(session);
    list.push_back(std::move(i));
    db = QSqlDatabase();
    keptIdle(p);
}

void closeIdle() { pool().closeAllIdle(); }

void forgetIdle() { g_generation.fetchAndAddOrdered(1); }

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

QList<QByteArray> transactionWaitStatements(int ms)
{
    if (ms <= 0)
        return {};
    return {"SET LOCAL lock_timeout = " + QByteArray::number(ms)};
}

pg_conn *postgresHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver() || db.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver declares the handle under the struct's name.
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(v.constData());
}

int idleCount()
{
    int n = 0;
    for (const auto &entry : pool().idle)
        n += int(entry.second.size());
    return n;
}

// --- Closed on time -----------------------------------------------------------

namespace {

QAtomicInt g_idleLimitSeconds{kDefaultIdleLimitSeconds};
QAtomicInt g_closedDown{0};

bool closedDown() { return g_closedDown.loadAcquire() != 0; }

// A timer's tick is allowed to come a little early (coarse timers); closing
// waits for the limit all the same, so the next tick is set for what is left.
void sweep()
{
    ThreadPool &p = pool();
    p.sweepScheduled = false;
    closeExpired();
    keptIdle(p);
}

// When the application object goes: the main thread's idle connections are
// closed while the database drivers are still loaded (threads of their own
// close theirs before they end), and nothing is kept afterwards.
void closeDown()
{
    g_closedDown.storeRelease(1);
    closeIdle();
}

void keptIdle(ThreadPool &p)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Only the application's thread surely runs an event loop; other threads
    // close theirs with closeExpired() (the report readers) or when they end.
    if (p.sweepScheduled || !app || app->thread() != QThread::currentThread())
        return;
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(closeDown); });
    const qint64 ms = msUntilIdleExpiry();
    if (ms < 0)
        return;
    p.sweepScheduled = true;
    QTimer::singleShot(int(qMin<qint64>(ms, INT_MAX)), app, sweep);
}

} // namespace

void setIdleLimitSeconds(int seconds) { g_idleLimitSeconds.storeRelaxed(qMax(1, seconds)); }

int idleLimitSeconds() { return g_idleLimitSeconds.loadRelaxed(); }

void closeExpired()
{
    const qint64 limitMs = qint64(idleLimitSeconds()) * 1000;
    ThreadPool &p = pool();
    for (auto &entry : p.idle) {
        std::vector<Idle> &list = entry.second;
        for (auto it = list.begin(); it != list.end();) {
            if (it->since.elapsed() >= limitMs) {
                discard(it->db, it->session);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
}

int pooledOpenCount() { return g_pooledOpen.loadRelaxed(); }

qint64 msUntilIdleExpiry()
{
    const qint64 limitMs = qint64(idleLimitSeconds()) * 1000;
    qint64 first = -1;
    for (const auto &entry : pool().idle)
        for (const Idle &i : entry.second) {
            const qint64 left = qMax<qint64>(0, limitMs - i.since.elapsed());
            first = first < 0 ? left : qMin(first, left);
        }
    return first;
}

} // namespace dbconn
