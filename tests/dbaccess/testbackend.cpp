/*
 * Builds throw-away test databases, either SQLite files or fresh PostgreSQL databases. The
 * constructor makes a temporary folder current and builds a tag that is unique within the process,
 * which keeps PostgreSQL database names apart. For PostgreSQL, create() makes one database per
 * name through an admin connection and writes a connections file pointing each name at its
 * database. It then prepares each database through exec(), which rewrites marker DDL for the
 * backend. The destructor drops every recorded database.
 */
#include "testbackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

int g_serial = 0;

// Connects to the given server database with host, port and user taken from the BUDGET_PG_*
// environment variables; the error goes to *why.
QSqlDatabase adminConnection(const QString &database, QString *why)
{
    dbconn::Spec s;
    s.name = QStringLiteral("pgadmin");
    s.driver = QStringLiteral("QPSQL");
    s.database = database;
    s.host = qEnvironmentVariable("BUDGET_PG_HOST");
    s.port = qEnvironmentVariableIntValue("BUDGET_PG_PORT");
    s.user = qEnvironmentVariable("BUDGET_PG_USER");
    s.dialect = dbconn::Dialect::PostgreSQL;
    return dbconn::open(s, why);
}

} // namespace

TestBackend::TestBackend(const QString &kind) : m_kind(kind), m_oldDir(QDir::currentPath())
{
    // With process id 4242, the first object gets "dbt_4242_1" and the second "dbt_4242_2", so
    // objects in one process or in parallel test processes never share database names.
    m_tag = QStringLiteral("dbt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_serial);
    QDir::setCurrent(m_dir.path());
}

TestBackend::~TestBackend()
{
    // The old folder is made current again before the early return, so it is restored on SQLite
    // too.
    QDir::setCurrent(m_oldDir);
    if (m_pgDatabases.isEmpty())
        return;
    QString why;
    // The admin connection goes to "postgres" because PostgreSQL cannot drop the database a
    // session is connected to; FORCE also ends sessions still open on the test databases.
    QSqlDatabase admin = adminConnection(QStringLiteral("postgres"), &why);
    if (admin.isOpen()) {
        QSqlQuery q(admin);
        for (const QString &db : std::as_const(m_pgDatabases))
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
        q.finish();
    }
    dbconn::close(admin);
}

bool TestBackend::postgresAvailable() { return !qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"); }

// Lowered because PostgreSQL folds unquoted names to lower case: "DB_MIS1" with tag "dbt_4242_1"
// gives "dbt_4242_1_db_mis1", the same name as in CREATE, DROP and the connections file.
QString TestBackend::pgDatabase(const QString &name) const { return (m_tag + QLatin1Char('_') + name).toLower(); }

QString TestBackend::odbcConnectionString(const QString &name) const
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4")
        .arg(qEnvironmentVariable("BUDGET_PG_HOST"), qEnvironmentVariable("BUDGET_PG_PORT"), pgDatabase(name),
             qEnvironmentVariable("BUDGET_PG_USER"));
}

bool TestBackend::create(const QStringList &names, QString *why)
{
    if (m_kind == QLatin1String("sqlite")) {
        // SQLite files live under data/ in the working folder; the third argument of open lets a
        // missing file be made.
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        for (const QString &name : names) {
            // resolve(name) is given no folder while the temporary folder is current.
            QSqlDatabase db = dbconn::open(dbconn::resolve(name), why, true);
            if (!db.isOpen())
                return false;
            dbconn::close(db);
        }
        return true;
    }
    QSqlDatabase admin = adminConnection(QStringLiteral("postgres"), why);
    if (!admin.isOpen())
        return false;
    QString ini;
    bool ok = true;
    {
        QSqlQuery q(admin);
        for (const QString &name : names) {
            const QString db = pgDatabase(name);
            // On the first failure the loop stops; databases made before it are already in
            // m_pgDatabases, so the destructor still drops them.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(db))) {
                *why = q.lastError().text();
                ok = false;
                break;
            }
            m_pgDatabases << db;
            ini += QStringLiteral("[%1]\ndriver=QPSQL\ndatabase=%2\nhost=%3\nport=%4\nuser=%5\n\n")
                       .arg(name, db, qEnvironmentVariable("BUDGET_PG_HOST"), qEnvironmentVariable("BUDGET_PG_PORT"),
                            qEnvironmentVariable("BUDGET_PG_USER"));
        }
    }
    // The query lives in an inner scope, so it is gone before the admin connection is closed.
    dbconn::close(admin);
    if (!ok)
        return false;
    // The file is written only after every database exists, so exec() below can resolve each name
    // to its PostgreSQL database.
    QFile f(dbconn::connectionsFile(m_dir.path()));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ini.toUtf8());
    f.close();
    for (const QString &name : names)
        if (!exec(name, {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), QStringLiteral("CREATE SCHEMA mis")}, why))
            return false;
    return true;
}

QString TestBackend::translate(const QString &ddl) const
{
    // The tables of these tests stand for a source that compares codes
    // without case, as SQL Server does: citext on PostgreSQL (the program's
    // own schema uses upper-case text there).
    static const QRegularExpression code(QStringLiteral("CODE\\((\\d+)\\)"));
    QString s = ddl;
    // "code CODE(8)" becomes "code varchar(8) COLLATE NOCASE" on SQLite and "code citext" on
    // PostgreSQL; "AMT" becomes "numeric(15,2)" on both.
    if (m_kind == QLatin1String("sqlite"))
        s.replace(code, QStringLiteral("varchar(\\1) COLLATE NOCASE"));
    else
        s.replace(code, QStringLiteral("citext"));
    s.replace(QStringLiteral("AMT"), QStringLiteral("numeric(15,2)"));
    return s;
}

bool TestBackend::exec(const QString &name, const QStringList &statements, QString *why)
{
    QSqlDatabase db = dbconn::open(dbconn::resolve(name), why);
    if (!db.isOpen())
        return false;
    bool ok = true;
    {
        // Statements run in order and stop at the first failure; the message shows the translated
        // text that the server saw. The query is scoped to end before close().
        QSqlQuery q(db);
        for (const QString &st : statements) {
            if (!q.exec(translate(st))) {
                *why = translate(st) + QStringLiteral(": ") + q.lastError().text();
                ok = false;
                break;
            }
        }
    }
    dbconn::close(db);
    return ok;
}
