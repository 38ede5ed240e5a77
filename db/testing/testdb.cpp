#include "db/testing/testdb.h"

#include "db/setup.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

namespace budgetdb {
namespace {

QAtomicInteger<int> g_serial;

} // namespace

bool TestDb::postgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("BUDGET_PG_HOST");
}

QStringList TestDb::names()
{
    return {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS61"), QStringLiteral("DB_MIS2")};
}

TestDb::TestDb(Backend backend, Content content) : m_backend(backend)
{
    if (backend == PostgreSQL && !postgresAvailable()) {
        m_skipped = true;
        return;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir->errorString();
        return;
    }
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_ok = setUp(content);
}

TestDb::~TestDb()
{
    if (!m_pgDatabases.isEmpty()) {
        QString ignored;
        for (const QString &name : names())
            dropDatabase(name, workdir(), &ignored);
    }
    if (!m_previousDir.isEmpty())
        QDir::setCurrent(m_previousDir);
}

dbconn::Dialect TestDb::dialect() const
{
    return m_backend == PostgreSQL ? dbconn::Dialect::PostgreSQL : dbconn::Dialect::SQLite;
}

QString TestDb::workdir() const
{
    return m_dir ? m_dir->path() : QString();
}

DemoCounts TestDb::demoCounts(const QString &name) const
{
    return m_counts.value(name.toUpper());
}

bool TestDb::setUp(Content content)
{
    if (m_backend == PostgreSQL) {
        QSettings ini(dbconn::connectionsFile(workdir()), QSettings::IniFormat);
        const int serial = ++g_serial;
        for (const QString &name : names()) {
            const QString database = QStringLiteral("budget_t%1_%2_%3")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(serial)
                                         .arg(name.toLower());
            ini.beginGroup(name);
            ini.setValue(QStringLiteral("driver"), QStringLiteral("QPSQL"));
            ini.setValue(QStringLiteral("database"), database);
            ini.setValue(QStringLiteral("host"), qEnvironmentVariable("BUDGET_PG_HOST"));
            ini.setValue(QStringLiteral("port"), qEnvironmentVariable("BUDGET_PG_PORT", QStringLiteral("5432")).toInt());
            ini.setValue(QStringLiteral("user"), qEnvironmentVariable("BUDGET_PG_USER", QStringLiteral("budget")));
            ini.endGroup();
            m_pgDatabases << database;
        }
        ini.sync();
    }
    for (const QString &name : names()) {
        const Kind kind = kindForConnection(name);
        if (!createDatabase(name, workdir(), kind, QString(), true, &m_error))
            return false;
        if (content == Demo) {
            DemoOptions o;
            o.budgetYear = defaultYearFor(name);
            if (kind == Kind::Year)
                o.demoUserHash = demoUserHash();
            DemoCounts counts;
            if (!loadDemoInto(name, workdir(), kind, o, &m_error, &counts))
                return false;
            m_counts.insert(name, counts);
        }
    }
    return true;
}

QSqlDatabase TestDb::open(const QString &name) const
{
    QString err;
    QSqlDatabase db = dbconn::open(dbconn::resolve(name, workdir()), &err, false);
    if (!db.isOpen())
        qWarning("TestDb::open(%s): %s", qPrintable(name), qPrintable(err));
    return db;
}

bool TestDb::exec(const QString &name, const QString &sql, QString *error) const
{
    QSqlDatabase db = open(name);
    bool ok = db.isOpen();
    QString err = ok ? QString() : QStringLiteral("cannot open ") + name;
    if (ok) {
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok)
            err = q.lastError().text();
    }
    dbconn::close(db);
    if (error)
        *error = err;
    return ok;
}

QVariant TestDb::scalar(const QString &name, const QString &sql) const
{
    QSqlDatabase db = open(name);
    QVariant v;
    if (db.isOpen()) {
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            v = q.value(0);
    }
    dbconn::close(db);
    return v;
}

} // namespace budgetdb
