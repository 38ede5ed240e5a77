/*
 * Builds the test fixture for the three connection names. The constructor makes the current
 * directory a temporary folder and calls setUp. For PostgreSQL, setUp takes a pooled set of
 * databases or names a new one, writes the connection entries, and then creates or empties each
 * database, loading the demo data when asked. The destructor returns a good set to the pool or
 * drops it. open, exec and scalar each work through connections resolved in the working folder,
 * and shapeOfBefore rolls a table back to an older shape.
 */
#include "db/testing/testdb.h"

#include "db/setup.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

namespace budgetdb {
namespace {

// Counts the sets made in this process, so each new set gets its own middle part in its database
// names.
QAtomicInteger<int> g_serial;

// PostgreSQL databases cost a noticeable time to create; a test process keeps
// the sets it made and empties them for the next fixture. They are dropped
// when the application object goes away.
QList<QStringList> g_freeSets;
// Holds every set made, whether in use or free, so dropPooled reaches them all. g_freeSets holds
// only the sets that destructors handed back.
QList<QStringList> g_allSets;

// BUDGET_PG_HOST has no fallback here. The port falls back to 5432 and the user to "budget".
dbconn::Spec serverSpec(const QString &database)
{
    dbconn::Spec s;
    s.name = QStringLiteral("testdb");
    s.driver = QStringLiteral("QPSQL");
    s.database = database;
    s.host = qEnvironmentVariable("BUDGET_PG_HOST");
    s.port = qEnvironmentVariable("BUDGET_PG_PORT", QStringLiteral("5432")).toInt();
    s.user = qEnvironmentVariable("BUDGET_PG_USER", QStringLiteral("budget"));
    s.dialect = dbconn::Dialect::PostgreSQL;
    return s;
}

// Connects to the "postgres" database, because a database cannot be dropped over a connection to
// itself. FORCE ends other sessions on it. Errors are ignored, and when the server cannot be
// reached nothing is dropped.
void dropDatabases(const QStringList &databases)
{
    QString ignored;
    QSqlDatabase server = dbconn::open(serverSpec(QStringLiteral("postgres")), &ignored, true);
    if (!server.isOpen())
        return;
    for (const QString &d : databases) {
        QSqlQuery q(server);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(d));
    }
    dbconn::close(server);
}

// Runs at application shutdown through qAddPostRoutine. It clears both lists so no set is dropped
// twice.
void dropPooled()
{
    for (const QStringList &set : std::as_const(g_allSets))
        dropDatabases(set);
    g_allSets.clear();
    g_freeSets.clear();
}

// Empties a pooled database; false when it no longer has the expected objects.
bool resetPooled(const QString &name, const QString &workdir)
{
    // A false result makes setUp fall back to createDatabase with replace.
    const Kind kind = kindForConnection(name);
    QString error;
    QSqlDatabase db = dbconn::open(dbconn::resolve(name, workdir), &error, false);
    bool ok = db.isOpen();
    if (ok) {
        QSqlQuery q(db);
        // Counts the tables ('r') and views ('v') in schema mis. The count must equal the listed
        // tables plus views, so a database that a test left with an extra or a missing table is
        // not reused.
        ok = q.exec(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                   " WHERE n.nspname = 'mis' AND c.relkind IN ('r', 'v')"))
             && q.next() && q.value(0).toInt() == int(misTableNames(kind).size() + viewNames(kind).size());
        // Releases the query before resetData uses the same connection.
        q.finish();
    }
    ok = ok && resetData(db, kind, dbconn::Dialect::PostgreSQL, defaultYearFor(name), &error);
    dbconn::close(db);
    return ok;
}

} // namespace

bool TestDb::postgresAvailable()
{
    // Only checks whether the variable is set; the server itself is not contacted.
    return !qEnvironmentVariableIsEmpty("BUDGET_PG_HOST");
}

QStringList TestDb::names()
{
    return {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS61"), QStringLiteral("DB_MIS2")};
}

// When the fixture is skipped or has no folder, m_ok stays false and the current directory is left
// unchanged.
TestDb::TestDb(Backend backend, Content content, int demoScale) : m_backend(backend), m_demoScale(demoScale)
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
    // A set from a failed fixture, or from one that changed the schema, is dropped rather than
    // pooled, since later fixtures expect the listed schema.
    if (!m_pgDatabases.isEmpty()) {
        if (m_ok && !m_dropAtEnd)
            g_freeSets << m_pgDatabases;
        else
            dropDatabases(m_pgDatabases);
    }
    // m_previousDir is empty when the constructor returned early, so the directory is only
    // restored if it was changed.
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
    // setUp stores the counts under the names as names() spells them, in upper case, so "db_mis1"
    // also finds them.
    return m_counts.value(name.toUpper());
}

bool TestDb::setUp(Content content)
{
    bool pooled = false;
    if (m_backend == PostgreSQL) {
        pooled = !g_freeSets.isEmpty();
        if (pooled) {
            m_pgDatabases = g_freeSets.takeLast();
        } else {
            // With process id 4242 and serial 3, the first name becomes "budget_t4242_3_db_mis1".
            // The process id keeps parallel test processes apart.
            const int serial = ++g_serial;
            for (const QString &name : names())
                m_pgDatabases << QStringLiteral("budget_t%1_%2_%3")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(serial)
                                     .arg(name.toLower());
            // Registers the shutdown drop only once, when the first set is made.
            if (g_allSets.isEmpty())
                qAddPostRoutine(dropPooled);
            g_allSets << m_pgDatabases;
        }
        QSettings ini(dbconn::connectionsFile(workdir()), QSettings::IniFormat);
        // Index i pairs names() with m_pgDatabases. This holds for pooled sets too, because every
        // set was built in names() order.
        for (int i = 0; i < names().size(); ++i) {
            const dbconn::Spec server = serverSpec(m_pgDatabases.at(i));
            ini.beginGroup(names().at(i));
            ini.setValue(QStringLiteral("driver"), server.driver);
            ini.setValue(QStringLiteral("database"), server.database);
            ini.setValue(QStringLiteral("host"), server.host);
            ini.setValue(QStringLiteral("port"), server.port);
            ini.setValue(QStringLiteral("user"), server.user);
            ini.endGroup();
        }
        // Written out before createDatabase, which resolves the names through this file.
        ini.sync();
    }
    for (const QString &name : names()) {
        const Kind kind = kindForConnection(name);
        // A new set, or a pooled set that could not be reset, is created with replace, which drops
        // and re-creates the database.
        if (!(pooled && resetPooled(name, workdir()))
            && !createDatabase(name, workdir(), kind, QString(), true, &m_error))
            return false;
        if (content == Demo) {
            DemoOptions o;
            o.scale = m_demoScale;
            o.budgetYear = defaultYearFor(name);
            // Only year databases get the demo user.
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
    // Resolution reads the connections file in the working folder.
    QSqlDatabase db = dbconn::open(dbconn::resolve(name, workdir()), &err, false);
    if (!db.isOpen())
        qWarning("TestDb::open(%s): %s", qPrintable(name), qPrintable(err));
    return db;
}

bool TestDb::exec(const QString &name, const QString &sql, QString *error) const
{
    QSqlDatabase db = open(name);
    bool ok = db.isOpen();
    // Stays empty on success, so a given *error is cleared then.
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

bool TestDb::shapeOfBefore(const QString &name, const QString &table, bool withoutKeys,
                           const QStringList &withoutDefaults, QString *error)
{
    // Called first, so the set is dropped even when this method fails partway.
    dropAtEnd();
    const dbconn::Dialect d = dialect();
    const bool pg = d == dbconn::Dialect::PostgreSQL;
    const QStringList listed = ddl(kindForConnection(name), d);
    const QString head = QStringLiteral("CREATE TABLE mis.%1 (").arg(table);
    QString create;
    // When several listed statements start with the head, the last one wins.
    for (const QString &st : listed)
        if (st.startsWith(head, Qt::CaseInsensitive))
            create = st;
    if (create.isEmpty()) {
        if (error)
            *error = QStringLiteral("no table mis.%1 in the list").arg(table);
        return false;
    }
    // Matches only a key clause written as a comma, a newline and four spaces, as in the listed
    // text.
    static const QRegularExpression keyLine(QStringLiteral(",\n    (PRIMARY KEY|UNIQUE) \\(([^)]*)\\)"));
    QStringList statements;
    if (pg) {
        if (withoutKeys) {
            for (auto it = keyLine.globalMatch(create); it.hasNext();) {
                const auto m = it.next();
                // "PRIMARY KEY (a, b)" becomes "primary key (a, b)". Both sides of the comparison
                // then lose their spaces, giving "primarykey(a,b)".
                const QString def = QStringLiteral("%1 (%2)").arg(m.captured(1), m.captured(2)).toLower();
                QSqlDatabase c = open(name);
                QSqlQuery q(c);
                q.exec(QStringLiteral("SELECT conname, lower(pg_get_constraintdef(oid)) FROM pg_constraint"
                                      " WHERE conrelid = 'mis.%1'::regclass AND contype IN ('p', 'u')")
                           .arg(table.toLower()));
                while (q.next())
                    if (q.value(1).toString().remove(QLatin1Char(' ')) == QString(def).remove(QLatin1Char(' ')))
                        statements << QStringLiteral("ALTER TABLE mis.%1 DROP CONSTRAINT %2").arg(table, q.value(0).toString());
                q.finish();
                dbconn::close(c);
            }
        }
        for (const QString &col : withoutDefaults)
            statements << QStringLiteral("ALTER TABLE mis.%1 ALTER COLUMN %2 DROP DEFAULT").arg(table, col);
    } else {
        // SQLite cannot drop a key or a default in place, so the table is re-created from the
        // listed text. An empty table is required because its rows would be lost.
        if (scalar(name, QStringLiteral("SELECT count(*) FROM mis.%1").arg(table)).toLongLong() != 0) {
            if (error)
                *error = QStringLiteral("mis.%1 is not empty").arg(table);
            return false;
        }
        if (withoutKeys)
            create.remove(keyLine);
        // Keeps the column line up to just before DEFAULT and drops DEFAULT together with its
        // value, which is either a quoted text or a single token.
        for (const QString &col : withoutDefaults)
            create.replace(QRegularExpression(QStringLiteral("(\n    %1 [^\n]*?)\\s+DEFAULT\\s+('[^']*'|[^\\s,]+)")
                                                  .arg(QRegularExpression::escape(col)),
                                              QRegularExpression::CaseInsensitiveOption),
                           QStringLiteral("\\1"));
        // Dropping the table removes its indexes and triggers, so the listed ones that are ON this
        // table are run again after the CREATE.
        statements << QStringLiteral("DROP TABLE mis.%1").arg(table) << create;
        const QRegularExpression onTable(QStringLiteral("^CREATE (INDEX|TRIGGER) .*\\bON %1\\b").arg(table),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
        for (const QString &st : listed)
            if (onTable.match(st).hasMatch())
                statements << st;
    }
    // Each statement runs on its own short-lived connection, and a failure reports the statement
    // ahead of the error.
    for (const QString &st : std::as_const(statements))
        if (!exec(name, st, error)) {
            if (error)
                *error = st + QStringLiteral(": ") + *error;
            return false;
        }
    return true;
}

} // namespace budgetdb
