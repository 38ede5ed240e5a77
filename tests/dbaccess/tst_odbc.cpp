// The ODBC routines over Qt's QODBC driver: SQLite through its ODBC driver
// (always), PostgreSQL through psqlODBC when tools/test.sh runs a server.
#include "foundation/dbaccess/odbc.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "testbackend.h"

#include <QDir>
#include <QSqlDatabase>
#include <QtTest>
#include <memory>

// Cases built on backendRows run once per backend; a backend that initTestCase could not set up
// keeps a null pointer, and its row skips instead of failing.
class TstOdbc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void readRoutines_data();
    void readRoutines();
    void statement_data();
    void statement();
    void failedConnection();

private:
    // Adds the single backend column with the rows sqlite and postgres. Both rows exist even where
    // a backend is missing, and useBackend decides whether a row runs.
    void backendRows();
    // Reads the backend column with QFETCH, so it only works inside a data-driven case. It returns
    // false when that backend was not created in initTestCase.
    bool useBackend(); // installs the ODBC login of the current row

    // Stays null unless the SQLite3 ODBC driver is registered; m_pg also needs a running
    // PostgreSQL server and the PostgreSQL Unicode driver.
    std::unique_ptr<TestBackend> m_sqlite;
    std::unique_ptr<TestBackend> m_pg;
    // The working directory at start, put back in cleanupTestCase whatever directory the cases
    // leave current.
    QString m_startDir;
};

namespace {

// Each backend gets the same three rows. The cases depend on ids 1 to 3, codes A1, B2 and C3,
// amounts 10.50, 20.00 and 0, and the null body of row 3; statement puts back what it changes.
const QStringList kTable = {
    QStringLiteral("create table odbc_note (id int not null primary key, code CODE(8), body varchar(100), amt AMT)"),
    QStringLiteral("insert into odbc_note values (1, 'A1', 'หนึ่ง', 10.50)"),
    QStringLiteral("insert into odbc_note values (2, 'B2', 'สอง', 20.00)"),
    QStringLiteral("insert into odbc_note values (3, 'C3', null, 0)"),
};

// For a workdir of /tmp/w this yields DRIVER={SQLite3};Database=/tmp/w/data/DB_ODBC.sqlite. Only
// the SQLite row uses it; PostgreSQL takes its string from odbcConnectionString.
QString sqliteOdbcString(const TestBackend &b)
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(QDir(b.workdir()).filePath("data/DB_ODBC.sqlite"));
}

// True when the bracketed name, for example [SQLite3], appears anywhere in the system-wide
// /etc/odbcinst.ini. A missing or unreadable file counts as not registered.
bool odbcDriverRegistered(const QString &name)
{
    QFile f(QStringLiteral("/etc/odbcinst.ini"));
    return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(QLatin1Char('[') + name + QLatin1Char(']'));
}

} // namespace

void TstOdbc::initTestCase()
{
    // Without QODBC every case is skipped, not just one backend.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        QSKIP("Qt's QODBC driver is not installed");
    m_startDir = QDir::currentPath();
    QString why;
    if (odbcDriverRegistered(QStringLiteral("SQLite3"))) {
        m_sqlite = std::make_unique<TestBackend>(QStringLiteral("sqlite"));
        // A setup failure fails the whole test case, since every case relies on the table.
        QVERIFY2(m_sqlite->create({QStringLiteral("DB_ODBC")}, &why), qPrintable(why));
        QVERIFY2(m_sqlite->exec(QStringLiteral("DB_ODBC"), kTable, &why), qPrintable(why));
    }
    if (TestBackend::postgresAvailable() && odbcDriverRegistered(QStringLiteral("PostgreSQL Unicode"))) {
        m_pg = std::make_unique<TestBackend>(QStringLiteral("postgres"));
        QVERIFY2(m_pg->create({QStringLiteral("DB_ODBC")}, &why), qPrintable(why));
        QVERIFY2(m_pg->exec(QStringLiteral("DB_ODBC"), kTable, &why), qPrintable(why));
    }
}

// Clearing the login source keeps the last installed DSN from reaching later code. PostgreSQL is
// torn down before SQLite.
void TstOdbc::cleanupTestCase()
{
    QDir::setCurrent(m_startDir);
    dbaccess::setOdbcLoginSource({});
    m_pg.reset();
    m_sqlite.reset();
}

// No QSqlDatabase connection may be open before or after a case, so a connection object that
// leaves its connection behind fails the next check.
void TstOdbc::init() { QCOMPARE(QSqlDatabase::connectionNames().size(), 0); }

void TstOdbc::cleanup() { QCOMPARE(QSqlDatabase::connectionNames().size(), 0); }

void TstOdbc::backendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite odbc") << "sqlite";
    QTest::newRow("postgresql odbc") << "postgres";
}

bool TstOdbc::useBackend()
{
    QFETCH(QString, backend);
    // Any value other than sqlite selects the PostgreSQL backend.
    TestBackend *b = backend == QLatin1String("sqlite") ? m_sqlite.get() : m_pg.get();
    if (!b)
        return false;
    const QString dsn = backend == QLatin1String("sqlite") ? sqliteOdbcString(*b)
                                                          : b->odbcConnectionString(QStringLiteral("DB_ODBC"));
    // The lambda keeps its own copy of dsn; the user and password stay empty.
    dbaccess::setOdbcLoginSource([dsn] { return dbaccess::OdbcLogin{dsn, QString(), QString()}; });
    return true;
}

// This is a macro and not a function because QSKIP returns from the function it appears in, and it
// must end the test itself.
#define BACKEND_OR_SKIP()                                                                                        \
    if (!useBackend())                                                                                           \
        QSKIP("this ODBC source is not available here");

void TstOdbc::readRoutines_data() { backendRows(); }

void TstOdbc::readRoutines()
{
    BACKEND_OR_SKIP();
    // The guard counts SQL errors during the case; each expect call announces the errors the next
    // query is meant to raise.
    dbaccess::SqlErrorGuard guard;
    std::unique_ptr<OdbcConnection> c = QZ_SQLCONNECTION();
    QVERIFY(c);
    const QString sql = QStringLiteral("select id, code, body, amt from odbc_note order by id");
    // Only the first row comes back, with id as qint64 and amt as double.
    QCOMPARE(QZ_SQLTOARRAY(sql, c.get()), (Row{qint64(1), "A1", "หนึ่ง", 10.5}));
    // A column list picks columns by name, matched here regardless of case, or by 1-based
    // position, in the order given: BODY, then column 1, which is id.
    QCOMPARE(QZ_SQLTOARRAY(sql, c.get(), {"BODY", 1}), (Row{"หนึ่ง", qint64(1)}));
    QVERIFY(QZ_SQLTOARRAY("select * from odbc_note where id=99", c.get()).isEmpty());
    // Returns every row, each holding code and column 4, which is amt.
    const RowSet all = QZ_SQLDBTOARRAY(sql, c.get(), {"code", 4});
    QCOMPARE(all, (RowSet{{"A1", 10.5}, {"B2", 20.0}, {"C3", 0.0}}));
    QVERIFY(QZ_SQLDBTOARRAY("select * from odbc_note where id=99", c.get()).isEmpty());
    // SQL Server texts are adapted to the source: left( and + between texts
    QCOMPARE(QZ_SQLTOARRAY("select left(code,1)+'-'+body from odbc_note where code='b2'", c.get()), (Row{"B-สอง"}));
    // True only when the query returns a row; the lower-case 'c3' still finds C3.
    QVERIFY(QZ_SQLCHECKHAVE("select * from odbc_note where code='c3'", c.get()));
    QVERIFY(!QZ_SQLCHECKHAVE("select * from odbc_note where code='zz'", c.get()));
    guard.expect(1);
    // A failing query yields an empty result rather than aborting, and the same connection answers
    // the next query.
    QVERIFY(QZ_SQLDBTOARRAY("select * from no_such_table", c.get()).isEmpty());
    QCOMPARE(QZ_SQLTOARRAY("select count(*) from odbc_note", c.get()), (Row{qint64(3)})); // still usable
}

void TstOdbc::statement_data() { backendRows(); }

void TstOdbc::statement()
{
    BACKEND_OR_SKIP();
    dbaccess::SqlErrorGuard guard;
    // its own connection: commits what it changed
    QVERIFY(QZ_SQLSTATEMENT("update odbc_note set body='แก้' where id=3"));
    {
        // This connection is opened after the standalone update, so it must already see the
        // committed body of row 3.
        std::unique_ptr<OdbcConnection> c = QZ_SQLCONNECTION();
        QVERIFY(c);
        QCOMPARE(QZ_SQLTOARRAY("select body from odbc_note where id=3", c.get()), (Row{"แก้"}));
        // no row matched: FALSE
        QVERIFY(!QZ_SQLSTATEMENT("update odbc_note set body='x' where id=99", c.get()));
        // a changed row is committed on this connection
        QVERIFY(QZ_SQLSTATEMENT("update odbc_note set amt=amt+1 where id=2", c.get()));
        // The unknown column raises one error; the update after it shows the connection keeps
        // working.
        guard.expect(1);
        QVERIFY(!QZ_SQLSTATEMENT("update odbc_note set nosuch=1", c.get()));
        QVERIFY(QZ_SQLSTATEMENT("update odbc_note set amt=amt+1 where id=2", c.get()));
    }
    std::unique_ptr<OdbcConnection> other = QZ_SQLCONNECTION();
    // 20.00 plus the two increments made on c gives 22.0. By now c is destroyed, so this separate
    // connection sees them only if both were committed.
    QCOMPARE(QZ_SQLTOARRAY("select amt from odbc_note where id=2", other.get()), (Row{22.0}));
    // put the row back for the other cases
    QVERIFY(QZ_SQLSTATEMENT("update odbc_note set amt=20.00, body=null where id in (2,3)", other.get()));
}

void TstOdbc::failedConnection()
{
    // Needs no backend: the driver name is not registered, so every connect fails.
    dbaccess::SqlErrorGuard guard;
    guard.expect(2); // the connect of each call
    dbaccess::SqlErrorWatch watch;
    // The password is placed both in the connection string and in the password field, so the
    // checks below cover both routes into error texts.
    dbaccess::setOdbcLoginSource([] { return dbaccess::OdbcLogin{"DRIVER={NoSuchDriver};PWD=secret", "u", "secret"}; });
    QVERIFY(!QZ_SQLCONNECTION());
    // Without a connection argument the statement opens its own and fails at connect, which gives
    // the second error.
    QVERIFY(!QZ_SQLSTATEMENT("update odbc_note set amt=0"));
    QCOMPARE(watch.count(), 2);
    // Neither the recorded connection text nor the message of any error may contain the password.
    for (const dbaccess::SqlError &e : watch.errors()) {
        QVERIFY(!e.connection.contains("secret"));
        QVERIFY(!e.message.contains("secret"));
    }
}

QTEST_GUILESS_MAIN(TstOdbc)
#include "tst_odbc.moc"
