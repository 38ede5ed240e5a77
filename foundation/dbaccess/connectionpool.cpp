#include "foundation/dbaccess/connectionpool.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <vector>

namespace dbconn {
namespace {

struct Idle
{
    QSqlDatabase db;
    QElapsedTimer since;
};

// The pool of one thread: idle connections by key, and the key of every
// connection this thread has out.
struct ThreadPool
{
    QHash<QString, std::vector<Idle>> idle;
    QHash<QString, QString> out; // Qt connection name -> key

    ~ThreadPool()
    {
        for (auto it = idle.begin(); it != idle.end(); ++it)
            for (Idle &i : it.value())
                close(i.db);
    }
};

ThreadPool &pool()
{
    thread_local ThreadPool p;
    return p;
}

bool pooled(const Spec &spec)
{
    return spec.driver == QLatin1String("QPSQL");
}

QString keyOf(const Spec &spec)
{
    const QChar sep(0x1f);
    return QStringList{spec.name.toUpper(), spec.driver, spec.database, spec.host, QString::number(spec.port), spec.user,
                       spec.password, spec.options}
        .join(sep);
}

// Open, and no transaction open, failed or in progress on the server.
bool clean(const QSqlDatabase &db)
{
    PGconn *c = postgresHandle(db);
    return db.isOpen() && c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE;
}

// Drops what a previous user may have left in the session, in one round trip
// that also shows the connection still answers.
bool reset(const QSqlDatabase &db)
{
    if (!clean(db))
        return false;
    PGconn *c = postgresHandle(db);
    PGresult *r = PQexec(c, "CLOSE ALL; UNLISTEN *; SELECT pg_advisory_unlock_all(); DISCARD TEMP");
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok && clean(db);
}

} // namespace

QSqlDatabase acquire(const Spec &spec, QString *error)
{
    if (!pooled(spec))
        return open(spec, error);
    ThreadPool &p = pool();
    const QString key = keyOf(spec);
    auto it = p.idle.find(key);
    while (it != p.idle.end() && !it.value().empty()) {
        Idle i = std::move(it.value().back());
        it.value().pop_back();
        if (i.since.elapsed() > qint64(kMaxIdleSeconds) * 1000 || !reset(i.db)) {
            close(i.db);
            continue;
        }
        p.out.insert(i.db.connectionName(), key);
        if (error)
            error->clear();
        return i.db;
    }
    QSqlDatabase db = open(spec, error);
    if (db.isOpen())
        p.out.insert(db.connectionName(), key);
    return db;
}

void release(QSqlDatabase &db)
{
    if (!db.isValid())
        return;
    ThreadPool &p = pool();
    const QString key = p.out.take(db.connectionName());
    if (key.isEmpty() || !clean(db)) {
        close(db);
        return;
    }
    std::vector<Idle> &list = p.idle[key];
    if (int(list.size()) >= kMaxIdlePerKey) {
        close(db);
        return;
    }
    Idle i;
    i.db = db;
    i.since.start();
    list.push_back(std::move(i));
    db = QSqlDatabase();
}

void closeIdle()
{
    ThreadPool &p = pool();
    for (auto it = p.idle.begin(); it != p.idle.end(); ++it)
        for (Idle &i : it.value())
            close(i.db);
    p.idle.clear();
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
    const ThreadPool &p = pool();
    for (auto it = p.idle.cbegin(); it != p.idle.cend(); ++it)
        n += int(it.value().size());
    return n;
}

} // namespace dbconn
