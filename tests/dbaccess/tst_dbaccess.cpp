// The database component, the connection classes and the query routines on
// real databases: the same table-driven suite on SQLite files and on the
// PostgreSQL server of tools/test.sh.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/dbaccess/sqlvalue.h"
#include "foundation/dbaccess/transactionguard.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "testbackend.h"

#include <QDir>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

// Qt connections in use: open ones minus the idle PostgreSQL connections
// the pool keeps for reuse (they belong to no object).
static int connectionsInUse()
{
    // An idle pooled connection keeps its Qt connection name, so without the subtraction a test
    // that released everything would still count above zero on PostgreSQL. init() requires this to
    // read 0 before every test, so an object that outlives its test fails the next one.
    return int(QSqlDatabase::connectionNames().size()) - dbconn::idleCount();
}

namespace {

// Each of the three databases gets all four tables. CODE and AMT are used as column types here.
// Operator is the one table outside the mis schema, and the SQLite lock test writes to it as the
// table in the main file.
const QStringList kSchema = {
    QStringLiteral("create table Operator (user_id CODE(5) not null primary key, user_name varchar(50))"),
    QStringLiteral("create table mis.Activity (Budget_Year CODE(4) not null, Act_Id CODE(12) not null, "
                   "Act_Name varchar(255), Dep_Id CODE(5), Budget_Amt AMT not null default 0, "
                   "Paid_Amt AMT not null default 0, Start_Date date, Chk CODE(1) not null default ' ', "
                   "primary key (Budget_Year, Act_Id))"),
    QStringLiteral("create table mis.RunNo (Budget_Year CODE(4) not null, CutPaid_No int not null)"),
    QStringLiteral("create table mis.Note (Id int not null primary key, Body varchar(500))"),
};

// Starts by deleting, so it can be run again to put the fixture back after a test that writes.
// Tests derive their numbers from these rows. There are four Activity rows. Only ...AB has chk
// 'X', leaving three unmarked. ...CA has a null Dep_Id, and ...AB and ...CA have no Start_Date.
// RunNo starts at 36, so one increment reads 37, and mis.Note starts empty.
const QStringList kRows = {
    QStringLiteral("delete from mis.Activity"),
    QStringLiteral("delete from mis.RunNo"),
    QStringLiteral("delete from mis.Note"),
    QStringLiteral("insert into mis.Activity values ('2562','1010101010AA','กิจกรรม ก','01000',1000.50,200.25,'2018-10-01',' ')"),
    QStringLiteral("insert into mis.Activity values ('2562','1010101010AB','กิจกรรม ข','01000',500,0,null,'X')"),
    QStringLiteral("insert into mis.Activity values ('2562','2020202020BA','กิจกรรม ค','02000',0,0,'2019-01-15',' ')"),
    QStringLiteral("insert into mis.Activity values ('2562','3030303030CA','กิจกรรม ง',null,10,0,null,' ')"),
    QStringLiteral("insert into mis.RunNo values ('2562',36)"),
};

// The error boxes shown, by text.
class RecordedBoxes final : public seam::Boxes
{
public:
    // The text of each error box, in the order shown; readFailuresAreTold counts and compares
    // these.
    QStringList errors;
    void error(QWidget *, const QString &text, const QString &) override { errors << text; }
    void information(QWidget *, const QString &, const QString &) override {}
    void warning(QWidget *, const QString &, const QString &) override {}
    // Only error boxes are recorded. The other kinds are dropped, and every yes/no question
    // answers no.
    bool yesNo(QWidget *, const QString &, const QString &) override { return false; }
};

} // namespace

// A Qt test object whose data slots give most tests one row per backend, with the backend name in
// the first column. backend() resolves that name to a live TestBackend, moves into its work
// directory and restores the fixture rows a previous writing test may have changed. The
// SQLite-only and PostgreSQL-only tests add no backend column and pick their backend directly.
class TstDbAccess : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test: builds the SQLite databases and, when a server is configured,
    // the PostgreSQL ones.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function and data row.
    void init();

    void connectionNames_data();
    void connectionNames();
    void selectAnswers_data();
    void selectAnswers();
    void fieldValues_data();
    void fieldValues();
    void readers_data();
    void readers();
    void routinesAndDestroyFlag_data();
    void routinesAndDestroyFlag();
    void readFailuresAreTold_data();
    void readFailuresAreTold();
    void executeCounts_data();
    void executeCounts();
    void builderBindsValues_data();
    void builderBindsValues();
    void selectBindsValues_data();
    void selectBindsValues();
    void selectBindsNulls_data();
    void selectBindsNulls();
    void selectEachHandsTheRows_data();
    void selectEachHandsTheRows();
    void runIsAllOrNothing_data();
    void runIsAllOrNothing();
    void expectedRowCounts_data();
    void expectedRowCounts();
    void runAnswers_data();
    void runAnswers();
    void explicitTransaction_data();
    void explicitTransaction();
    void transactionGuard_data();
    void transactionGuard();
    void dialectOnBackend_data();
    void dialectOnBackend();
    void injectionThroughLiterals_data();
    void injectionThroughLiterals();
    void sqliteValueKinds_data();
    void sqliteValueKinds();
    void sqliteTransactionLocksMisOnly_data();
    void sqliteTransactionLocksMisOnly();
    void postgresValueKinds_data();
    void postgresValueKinds();
    void postgresReadErrors_data();
    void postgresReadErrors();
    void connectionPool_data();
    void connectionPool();
    // No data slot: it runs once, on PostgreSQL only.
    void connectionPoolPerThread();
    void lostSessionEndedOnlyIfTheSame_data();
    void lostSessionEndedOnlyIfTheSame();

private:
    // Adds the backend column and one row per backend for each case.
    void backendRows(const std::function<void(const QString &tag)> &addCase);
    // The backend of the current data row, its tables holding the fixture rows;
    // null when unavailable. A test that writes says so, and the rows are put
    // back before the next test.
    TestBackend *backend(bool writes);

    // Always created by initTestCase.
    std::unique_ptr<TestBackend> m_sqlite;
    // Stays null when no PostgreSQL server is available; backend() and the PostgreSQL-only tests
    // skip on that.
    std::unique_ptr<TestBackend> m_pg;
    // Backends whose DB_MIS1 fixture rows a test may have changed; backend() re-runs kRows on them
    // before the next test that uses them.
    QSet<TestBackend *> m_dirty;
    // Tests move the current directory into a backend's work directory, so the starting one is
    // kept for cleanupTestCase.
    QString m_startDir;
};

void TstDbAccess::initTestCase()
{
    // Taken before anything moves the current directory.
    m_startDir = QDir::currentPath();
    // DB_MIS1 is the current database, DB_MIS53 the archive that connectionNames reaches for year
    // 2553, and DB_MIS2 the request database.
    const QStringList names = {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS53"), QStringLiteral("DB_MIS2")};
    QString why;
    m_sqlite = std::make_unique<TestBackend>(QStringLiteral("sqlite"));
    QVERIFY2(m_sqlite->create(names, &why), qPrintable(why));
    for (const QString &n : names)
        QVERIFY2(m_sqlite->exec(n, kSchema, &why), qPrintable(why));
    // Only DB_MIS1 gets rows. The schema alone in DB_MIS53 is why a select through the archive
    // answers 0 in connectionNames.
    QVERIFY2(m_sqlite->exec(names.first(), kRows, &why), qPrintable(why));
    // Without a server m_pg stays null, so every postgres data row skips instead of failing.
    if (TestBackend::postgresAvailable()) {
        m_pg = std::make_unique<TestBackend>(QStringLiteral("postgres"));
        QVERIFY2(m_pg->create(names, &why), qPrintable(why));
        for (const QString &n : names)
            QVERIFY2(m_pg->exec(n, kSchema, &why), qPrintable(why));
        QVERIFY2(m_pg->exec(names.first(), kRows, &why), qPrintable(why));
    }
}

void TstDbAccess::cleanupTestCase()
{
    // Restored before the backends are released, since tests leave the current directory inside
    // one of their work directories.
    QDir::setCurrent(m_startDir);
    m_pg.reset();
    m_sqlite.reset();
}

void TstDbAccess::init()
{
    // An empty source undoes any year a previous test set, so DB_MIS1 objects pick their default
    // connection again.
    dbaccess::setBudgetYearSource({});
    // Each object must have released its Qt connection by the end of its test. Pooled idle
    // connections are excluded by connectionsInUse.
    QCOMPARE(connectionsInUse(), 0);
}

void TstDbAccess::backendRows(const std::function<void(const QString &)> &addCase)
{
    // The backend column comes first, so every addCase row must stream the backend name before its
    // own columns.
    QTest::addColumn<QString>("backend");
    for (const QString &b : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        addCase(b);
}

// The restore is lazy. For example, after executeCounts "two rows" marks ...AA and ...AB with 'X',
// the next test row that calls backend() on the same backend first re-runs kRows. A failed restore
// only warns, so the following comparisons show what went wrong.
TestBackend *TstDbAccess::backend(bool writes)
{
    QFETCH(QString, backend);
    TestBackend *b = backend == QLatin1String("sqlite") ? m_sqlite.get() : m_pg.get();
    if (!b)
        return nullptr;
    // Connection lookups work from the current directory, so it must point at this backend before
    // any object is built.
    QDir::setCurrent(b->workdir());
    QString why;
    if (m_dirty.contains(b)) {
        if (!b->exec(QStringLiteral("DB_MIS1"), kRows, &why))
            qWarning("%s", qPrintable(why));
        m_dirty.remove(b);
    }
    // Marked now, before the test writes, so that even a failing test gets its rows put back.
    if (writes)
        m_dirty.insert(b);
    return b;
}

// Declares b in the calling test's scope. Only the postgres rows can skip, because m_sqlite always
// exists after initTestCase. Q_UNUSED keeps tests that never touch b free of warnings.
#define BACKEND_OR_SKIP(writes)                                                                                  \
    TestBackend *b = backend(writes);                                                                            \
    if (!b)                                                                                                      \
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");                                                    \
    Q_UNUSED(b)

// ---------------------------------------------------------------------------

void TstDbAccess::connectionNames_data()
{
    // Maps a budget year to the connection name DB_MIS1 picks. 2553 reaches the archive DB_MIS53,
    // and 2554 names DB_MIS54, which has no database. 2562 stays on DB_MIS1, and so does "2553 "
    // with a trailing blank.
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("connected");
        QTest::newRow(qPrintable(b + ": 2553")) << b << "2553" << "DB_MIS53" << true;
        QTest::newRow(qPrintable(b + ": 2554 (no database)")) << b << "2554" << "DB_MIS54" << false;
        QTest::newRow(qPrintable(b + ": 2562")) << b << "2562" << "DB_MIS1" << true;
        QTest::newRow(qPrintable(b + ": '2553 '")) << b << "2553 " << "DB_MIS1" << true;
    });
}

void TstDbAccess::connectionNames()
{
    BACKEND_OR_SKIP(false);
    QFETCH(QString, year);
    QFETCH(QString, name);
    QFETCH(bool, connected);
    // The only SQL error expected is the failed connect of the 2554 row. Connected rows expect
    // none.
    dbaccess::SqlErrorGuard guard;
    if (!connected)
        guard.expect(1);
    // The lambda captures the year by value and is read when DB_MIS1 is constructed below.
    dbaccess::setBudgetYearSource([year] { return year; });
    {
        DB_MIS1 db;
        QCOMPARE(db.connectionName(), name);
        QCOMPARE(db.CONNECTED(), connected);
        // A failed connect leaves no Qt connection behind.
        QCOMPARE(connectionsInUse(), connected ? 1 : 0);
        // an object that did not connect reads as no rows and cannot run
        QCOMPARE(db.SQLSELECT("select * from mis.Activity"), !connected ? -1 : name == "DB_MIS1" ? 4 : 0);
        db.GS_ADDSTATEMENT("delete from mis.Note");
        // A batch holding a single DELETE answers 1 even when nothing matched, as runAnswers
        // shows. Only an unconnected object answers -1. mis.Note is empty, so nothing is changed
        // and the test needs no restore.
        QCOMPARE(db.SQLEXECUTERUNAUTO(), connected ? 1 : -1); // ran, though it deleted nothing
    }
    // Leaving the scope destroyed db, which released its connection.
    QCOMPARE(connectionsInUse(), 0);
    // Checked once, on the first row. DB_MIS0 turns the suffix "53" into DB_MIS53, and DB_MIS2
    // always names the request database.
    if (year == QLatin1String("2553")) {
        DB_MIS0 archive(QStringLiteral("53"));
        QCOMPARE(archive.connectionName(), QStringLiteral("DB_MIS53"));
        QVERIFY(archive.CONNECTED());
        DB_MIS2 request;
        QCOMPARE(request.connectionName(), QStringLiteral("DB_MIS2"));
        QVERIFY(request.CONNECTED());
        QCOMPARE(connectionsInUse(), 2); // one Qt connection each
    }
}

void TstDbAccess::selectAnswers_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("tables");
        QTest::newRow(qPrintable(b + ": rows")) << b << "select * from mis.Activity" << 4 << 1;
        QTest::newRow(qPrintable(b + ": no rows")) << b << "select * from mis.Activity where act_id='none'" << 0 << 1;
        // A failing select answers -1 and holds no table at all, so TABLESCOUNT reads 0.
        QTest::newRow(qPrintable(b + ": failure")) << b << "select * from mis.NoSuchTable" << -1 << 0;
        // Two statements in one select are refused as a whole. The delete must not run, and the
        // later selects still read the four rows.
        QTest::newRow(qPrintable(b + ": two statements")) << b << "select 1; delete from mis.Activity" << -1 << 0;
    });
}

void TstDbAccess::selectAnswers()
{
    BACKEND_OR_SKIP(false);
    QFETCH(QString, sql);
    QFETCH(int, answer);
    QFETCH(int, tables);
    dbaccess::SqlErrorGuard guard;
    if (answer < 0)
        guard.expect(1);
    DB_MIS1 db;
    QVERIFY(db.CONNECTED());
    // A select whose table is held is followed by another, so TABLESCOUNT shows that the second
    // select replaced the first table instead of adding one.
    QCOMPARE(db.SQLSELECT("select * from mis.RunNo"), 1); // a held table is replaced
    QCOMPARE(db.SQLSELECT(sql), answer);
    QCOMPARE(db.TABLESCOUNT(), tables);
    // qMax turns -1 into 0: a failed select reads as an empty table 0, not as an error from the
    // readers.
    QCOMPARE(db.ROWSCOUNT(0), qMax(answer, 0));
    QCOMPARE(db.DATATABLE(0).size(), qMax(answer, 0));
    // The object recovers after a failure. count(*) over the four fixture rows comes back as a
    // qint64 4.
    QCOMPARE(db.SQLSELECT("select count(*) from mis.Activity"), 1); // still usable
    QCOMPARE(db.FIELDVALUE(0, 0, 0).toLongLong(), 4);
}

void TstDbAccess::fieldValues_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Each row names one column of the select in fieldValues. The name match ignores case:
        // ACT_NAME finds Act_Name. The numeric 1000.50 reads as the double 1000.5, and a date
        // column reads as a QDate.
        QTest::newRow(qPrintable(b + ": name any case")) << b << "ACT_NAME" << QVariant(QStringLiteral("กิจกรรม ก"));
        QTest::newRow(qPrintable(b + ": amount")) << b << "budget_amt" << QVariant(1000.5);
        QTest::newRow(qPrintable(b + ": date")) << b << "Start_Date" << QVariant(QDate(2018, 10, 1));
        // n is count(*) of the four fixture rows, read as a qint64 rather than an int.
        QTest::newRow(qPrintable(b + ": whole number")) << b << "n" << QVariant(qint64(4));
        QTest::newRow(qPrintable(b + ": null")) << b << "empty_value" << QVariant();
        QTest::newRow(qPrintable(b + ": unknown column")) << b << "no_such" << QVariant();
        // The select has both 'A' as twice and 'B' as TWICE. A case-insensitive lookup meets both,
        // and the first one wins.
        QTest::newRow(qPrintable(b + ": first of two")) << b << "twice" << QVariant(QStringLiteral("A"));
    });
}

void TstDbAccess::fieldValues()
{
    BACKEND_OR_SKIP(false);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    // a.* puts the Activity columns first in table order, so position 0 is Budget_Year and
    // position 1 is Act_Id.
    QCOMPARE(db.SQLSELECT("select a.*, (select count(*) from mis.Activity) as n, null as empty_value, "
                          "'A' as twice, 'B' as TWICE from mis.Activity a where a.act_id='1010101010AA'"),
             1);
    const Value v = db.FIELDVALUE(0, 0, field);
    // Kinds are compared first, so a value of another type that QVariant's comparison would still
    // call equal fails here.
    QCOMPARE(v.typeId(), expected.typeId());
    QCOMPARE(v, expected);
    QCOMPARE(db.FIELDVALUE(0, 0, 1), QVariant(QStringLiteral("1010101010AA"))); // by position
    // The where clause keeps a single row, so row 1 is past the end and reads as an invalid
    // QVariant, as an unknown column does.
    QCOMPARE(db.FIELDVALUE(0, 1, field), QVariant());                           // no such row
}

void TstDbAccess::readers_data()
{
    backendRows([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

void TstDbAccess::readers()
{
    BACKEND_OR_SKIP(false);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    // chk not in ('x','X') drops ...AB, leaving ...AA, ...BA and ...CA in act_id order.
    QCOMPARE(db.SQLSELECT("select Act_Id, Act_Name, Budget_Amt from mis.Activity where chk not in ('x','X') order by act_id"), 3);
    // With the table alone, DATAROW gives row 0 with every column in select order.
    QCOMPARE(db.DATAROW(0), (Row{"1010101010AA", "กิจกรรม ก", 1000.5}));
    // A field list can mix names and positions and sets the order of the result. Row 2 is ...CA,
    // so its name comes first and then column 0.
    QCOMPARE(db.DATAROW(0, 2, {"Act_Name", 0}), (Row{"กิจกรรม ง", "3030303030CA"}));
    // Rows run from 0 to count-1. Row 3 of three rows, table 1 and table -1 all read as empty rows
    // rather than failing.
    QVERIFY(db.DATAROW(0, 3).isEmpty()); // row == row count
    QVERIFY(db.DATAROW(1, 0).isEmpty());
    QVERIFY(db.DATAROW(-1, 0).isEmpty());
    // The string forms write the amount without padding: 1000.5 for 1000.50, and 0 for ...BA's
    // zero amount.
    QCOMPARE(db.DATAROWSTRING(0, 0), (QStringList{"1010101010AA", "กิจกรรม ก", "1000.5"}));
    // DATAROWTEXT joins the row with a single blank unless a separator is given. An empty
    // separator glues the values together.
    QCOMPARE(db.DATAROWTEXT(0, 1), QStringLiteral("2020202020BA กิจกรรม ค 0"));
    QCOMPARE(db.DATAROWTEXT(0, 1, {}, ","), QStringLiteral("2020202020BA,กิจกรรม ค,0"));
    QCOMPARE(db.DATAROWTEXT(0, 1, {}, ""), QStringLiteral("2020202020BAกิจกรรม ค0"));
    QCOMPARE(db.DATAROWTEXT(0, 1, {"act_id"}), QStringLiteral("2020202020BA"));
    // A row past the end gives a null QString, not an empty list joined.
    QCOMPARE(db.DATAROWTEXT(0, 9), QString());
    // The field list is matched ignoring case and gives the columns in its own order. Whole
    // amounts still come back as doubles: 0.0 and 10.0.
    QCOMPARE(db.DATATABLE(0, {"budget_amt", "ACT_ID"}),
             (RowSet{{1000.5, "1010101010AA"}, {0.0, "2020202020BA"}, {10.0, "3030303030CA"}}));
    QCOMPARE(db.DATATABLETEXT(0, {"Act_Id", "Budget_Amt"}),
             (QStringList{"1010101010AA 1000.5", "2020202020BA 0", "3030303030CA 10"}));
    QCOMPARE(db.DATATABLESTRING(0).size(), 3);
    QVERIFY(db.DATATABLE(1).isEmpty());
    QVERIFY(db.DATATABLE(-1).isEmpty());

    // DB_MIS0 with "99" names DB_MIS99, which does not exist; its failed connect is the one
    // recorded error.
    guard.expect(1); // the connect of an archive that does not exist
    DB_MIS0 missing(QStringLiteral("99"));
    QVERIFY(!missing.CONNECTED());
    QVERIFY(missing.DATATABLE(0).isEmpty());
    // The routines read an unconnected object as no rows. With destroy false they leave the stack
    // object to its scope.
    QVERIFY(QZ_SQLSELECTDBTOARRAY("select * from mis.Activity", &missing, {}, false).isEmpty());
    QVERIFY(QZ_SQLSELECTTOARRAY("select * from mis.Activity", &missing, {}, false).isEmpty());
}

void TstDbAccess::routinesAndDestroyFlag_data()
{
    backendRows([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

void TstDbAccess::routinesAndDestroyFlag()
{
    // Marked as writing because RunNo is incremented below.
    BACKEND_OR_SKIP(true);
    dbaccess::SqlErrorGuard guard;
    const QString sql = QStringLiteral("select act_id, act_name, dep_id from mis.Activity where chk not in ('x','X') order by act_id");
    // destroy TRUE: the routine deletes the object and its Qt connection
    const RowSet all = QZ_SQLSELECTDBTOARRAY(sql, new DB_MIS1, {}, true);
    QCOMPARE(all.size(), 3);
    // The null Dep_Id of ...CA reads as an invalid QVariant.
    QCOMPARE(all.at(2), (Row{"3030303030CA", "กิจกรรม ง", QVariant()}));
    QCOMPARE(connectionsInUse(), 0);

    // destroy FALSE: the object stays usable
    DB_MIS1 db;
    // Names pick and reorder columns: DEP_ID first, then Act_Id, regardless of case.
    const RowSet named = QZ_SQLSELECTDBTOARRAY(sql, &db, {"DEP_ID", "Act_Id"}, false);
    QCOMPARE(named.at(0), (Row{"01000", "1010101010AA"}));
    // QZ_SQLSELECTTOARRAY gives only the first row as a Row, here the name of ...AA.
    QCOMPARE(QZ_SQLSELECTTOARRAY(sql, &db, {"act_name"}, false), (Row{"กิจกรรม ก"}));
    QVERIFY(QZ_SQLSELECTTOARRAY("select * from mis.Activity where 1=0", &db, {}, false).isEmpty());
    QCOMPARE(QZ_SQLEXECUTE("update mis.RunNo set CutPaid_No=CutPaid_No+1", &db, false), 1);
    // 36 plus the one update gives 37. The differently cased query text with its trailing blank
    // reads the same table.
    QCOMPARE(QZ_SQLSELECTTOARRAY("SELECT * FROM mis.RunNo ", &db, {"cutpaid_no"}, false), (Row{qint64(37)}));
    // The stack object still holds its one Qt connection after every call with destroy false.
    QCOMPARE(connectionsInUse(), 1);
    // DESTROY drops the connection but the object lives on; later reads through it answer no rows.
    db.DESTROY();
    QCOMPARE(connectionsInUse(), 0);
    QVERIFY(QZ_SQLSELECTDBTOARRAY(sql, &db, {}, false).isEmpty());

    // Takes no object, so it opens and releases its own connection (nothing in use afterwards). It
    // answers the first row as strings, with the date as 2018-10-01 and the amount as 1000.5.
    QCOMPARE(QZ_SQLXMLTOARRAY("select Budget_Amt, Start_Date, Act_Name from mis.Activity where act_id='1010101010AA'"),
             (QStringList{"1000.5", "2018-10-01", "กิจกรรม ก"}));
    // Both rows of department 01000, each as a list of strings, in act_id order.
    QCOMPARE(QZ_SQLDBXMLTOARRAY("select act_id from mis.Activity where dep_id='01000' order by act_id"),
             (QList<QStringList>{{"1010101010AA"}, {"1010101010AB"}}));
    QCOMPARE(connectionsInUse(), 0);
}

// A select of the query routines that fails reads as no rows and tells the
// clerk, once per operation (until the event loop runs again), with the
// database's reason; a select that ran and found nothing tells nothing,
// nor does one inside a transaction (its save says what failed) or one in
// a thread other than the application's.
void TstDbAccess::readFailuresAreTold_data()
{
    backendRows([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

void TstDbAccess::readFailuresAreTold()
{
    BACKEND_OR_SKIP(false);
    RecordedBoxes boxes;
    seam::install(&boxes);
    // Uninstalled even when a comparison fails and returns early, so later tests never report to a
    // destroyed object.
    const auto restore = qScopeGuard([] { seam::install(static_cast<seam::Boxes *>(nullptr)); });
    // Running the event loop closes any operation an earlier test left open. Its once-only box
    // then cannot hide the first box here.
    QCoreApplication::processEvents(); // what earlier tests left told
    dbaccess::SqlErrorGuard guard;
    const QString failing = QStringLiteral("select act_id from mis.NoSuchTable");
    // The message of the latest recorded SQL error, read after each failure.
    const auto lastReason = [] { return dbaccess::sqlErrors().last().message; };

    // Three reads of one operation fail: one box, with the first reason.
    guard.expect(3);
    QVERIFY(QZ_SQLSELECTDBTOARRAY(failing, new DB_MIS1, {}, true).isEmpty());
    const QString reason = lastReason();
    // Checked ignoring case because PostgreSQL folds the unquoted table name to lower case while
    // SQLite keeps NoSuchTable.
    QVERIFY2(reason.contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive), qPrintable(reason));
    QVERIFY(QZ_SQLSELECTTOARRAY(failing, new DB_MIS1, {}, true).isEmpty());
    DB_MIS1 db;
    QCOMPARE(dbaccess::selectTelling(db, failing), -1);
    // The object keeps the reason of its own failed select, the same message the error list
    // received.
    QCOMPARE(db.selectFailure(), lastReason());
    // Three failures but a single box, built from the first reason.
    QCOMPARE(boxes.errors, QStringList{dbaccess::readFailureText(reason)});
    // The box is a fixed first line followed by the database's reason, trimmed.
    QCOMPARE(boxes.errors.first(), QStringLiteral("ไม่สามารถอ่านข้อมูลจากฐานข้อมูลได้\n") + reason.trimmed());

    // The next operation is told again; a read that ran answers no reason.
    QCoreApplication::processEvents();
    QCOMPARE(QZ_SQLSELECTDBTOARRAY(QStringLiteral("select act_id from mis.Activity where act_id='none'"), &db, {},
                                   false),
             RowSet());
    // A select that ran and found nothing clears the reason; no box is added, so the count stays
    // at 1.
    QVERIFY(db.selectFailure().isEmpty());
    QCOMPARE(boxes.errors.size(), 1);
    guard.expect(1);
    // The first failure of the new operation shows the second box.
    QVERIFY(QZ_SQLDBXMLTOARRAY(failing).isEmpty());
    QCOMPARE(boxes.errors.size(), 2);

    // Inside a transaction the save tells; in another thread nobody does.
    QCoreApplication::processEvents();
    // Two SQL errors are recorded, one from the select inside the transaction and one from the
    // thread, but neither shows a box.
    guard.expect(2);
    {
        // The guard rolls back when the scope ends without commit(), as transactionGuard shows, so
        // nothing is left open afterwards.
        dbaccess::TransactionGuard tx(db);
        QVERIFY(tx.begun());
        QVERIFY(QZ_SQLSELECTTOARRAY(failing, &db, {}, false).isEmpty());
    }
    // Joined, the thread has also closed the connections it kept.
    std::thread([&failing] { QZ_SQLSELECTDBTOARRAY(failing, new DB_MIS1, {}, true); }).join();
    QCOMPARE(boxes.errors.size(), 2);

    // An object that did not connect gives the failure of its connect.
    QCoreApplication::processEvents();
    // Year 2554 sends DB_MIS1 to DB_MIS54, which has no database, so the next object fails to
    // connect; the scope guard undoes the year.
    dbaccess::setBudgetYearSource([] { return QStringLiteral("2554"); });
    const auto year = qScopeGuard([] { dbaccess::setBudgetYearSource({}); });
    guard.expect(1);
    DB_MIS1 none;
    QVERIFY(!none.CONNECTED());
    const QString connectFailure = lastReason();
    QVERIFY(QZ_SQLSELECTTOARRAY(failing, &none, {}, false).isEmpty());
    // A select on an object that never connected reports the connect's failure as its own reason,
    // and its box shows that text.
    QCOMPARE(none.selectFailure(), connectFailure);
    QCOMPARE(boxes.errors.last(), dbaccess::readFailureText(connectFailure));
    QCOMPARE(boxes.errors.size(), 3);
}

void TstDbAccess::executeCounts_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("answer");
        // Only ...AA matches year 2562 with that act_id, so one row.
        QTest::newRow(qPrintable(b + ": one row")) << b << "update mis.Activity set paid_amt=paid_amt+1.50 where Budget_Year='2562' and act_id='1010101010AA'" << 1;
        // Department 01000 holds ...AA and ...AB, so two rows.
        QTest::newRow(qPrintable(b + ": two rows")) << b << "update mis.Activity set chk='X' where dep_id='01000'" << 2;
        QTest::newRow(qPrintable(b + ": no match")) << b << "update mis.Activity set chk='X' where act_id='nothing'" << 0;
        // An unknown column fails the statement: -1 and one recorded error.
        QTest::newRow(qPrintable(b + ": failure")) << b << "update mis.Activity set nosuch=1" << -1;
        QTest::newRow(qPrintable(b + ": insert")) << b << "insert into mis.RunNo values ('2563',0)" << 1;
    });
}

void TstDbAccess::executeCounts()
{
    BACKEND_OR_SKIP(true);
    QFETCH(QString, sql);
    QFETCH(int, answer);
    dbaccess::SqlErrorGuard guard;
    if (answer < 0)
        guard.expect(1);
    DB_MIS1 db;
    // SQLEXECUTE answers the rows the statement changed, or -1 on failure.
    QCOMPARE(db.SQLEXECUTE(sql), answer);
}

void TstDbAccess::builderBindsValues_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // Each text is bound as a field value and read back. Apostrophes, comment marks and
        // backslashes are stored exactly as given.
        QTest::newRow(qPrintable(b + ": apostrophes")) << b << "O'Brien's ''x''" << "O'Brien's ''x''";
        QTest::newRow(qPrintable(b + ": comment and semicolon")) << b << "x'); delete from mis.Activity; --" << "x'); delete from mis.Activity; --";
        QTest::newRow(qPrintable(b + ": backslashes")) << b << "C:\\path\\' \\\\" << "C:\\path\\' \\\\";
        // A NUL character is removed before storing, so "a", NUL, "b'--" becomes ab'--.
        QTest::newRow(qPrintable(b + ": NUL dropped")) << b << QString("a") + QChar(0) + "b'--" << "ab'--";
        // Trailing blanks are dropped ("ก ข  " becomes "ก ข"), yet a value of blanks only keeps
        // its single blank.
        QTest::newRow(qPrintable(b + ": trailing blanks")) << b << "ก ข  " << "ก ข";
        QTest::newRow(qPrintable(b + ": blanks only")) << b << " " << " ";
    });
}

void TstDbAccess::builderBindsValues()
{
    BACKEND_OR_SKIP(true);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    // GS_ADDFIELD collects name/value pairs until a GS_CREATEINSERT or GS_CREATEUPDATE turns them
    // into one statement of the batch. Clearing first leaves nothing pending from construction.
    db.GS_CLEARSTATEMENT();
    db.GS_ADDFIELD("Id", 1);
    db.GS_ADDFIELD("Body", text);
    // Consumes Id and Body; the fields that follow belong to the next statement only.
    db.GS_CREATEINSERT("mis.Note");
    db.GS_ADDFIELD("Act_Name", text);
    // Given as text, stored in a date column and read back below as a QDate.
    db.GS_ADDFIELD("Start_Date", "2019-02-28");
    db.GS_ADDFIELD("Paid_Amt", 12.5);
    // The condition is the caller's SQL built from literals. The lower-case '1010101010aa' still
    // matches ...AA because codes compare ignoring case, as dialectOnBackend shows.
    db.GS_CREATEUPDATE("mis.Activity", "Budget_Year=" + QZ_SQLSTRING("2562") + " and act_id=" + QZ_SQLSTRING("1010101010aa"));
    // The batch holds the insert and the update, one row each, and answers 2.
    QCOMPARE(db.SQLEXECUTERUNAUTO(), 2);
    QCOMPARE(db.lastRunRowCounts(), (QList<int>{1, 1}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select Body from mis.Note where Id=1", &db, {}, false), (Row{stored}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select act_name, start_date, paid_amt from mis.Activity where act_id='1010101010AA'", &db, {}, false),
             (Row{stored, QDate(2019, 2, 28), 12.5}));
    // Still four Activity rows: the text with the embedded delete was stored as a value, not run.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select count(*) from mis.Activity", &db, {}, false), (Row{qint64(4)}));
    // the same value found again through a literal
    QCOMPARE(db.SQLSELECT("select * from mis.Note where Body=" + QZ_SQLSTRING(text)), 1);

    // a run's single UPDATE that matches no row answers 0 and changes nothing
    db.GS_ADDFIELD("Act_Name", "x");
    db.GS_CREATEUPDATE("mis.Activity", "act_id=" + QZ_SQLSTRING("nothing"));
    // A batch whose only statement is an UPDATE that matched nothing answers 0.
    QCOMPARE(db.SQLEXECUTERUNAUTO(), 0);
    // a run empties the batch
    QCOMPARE(db.SQLEXECUTERUNAUTO(), 0);
    QCOMPARE(db.lastRunRowCounts(), QList<int>());

    // names that are not plain names are refused, nothing runs
    guard.expect(2);
    // The field name is not a plain name, so the insert built from it is refused and nothing runs.
    db.GS_ADDFIELD("Body) values (9); --", "x");
    db.GS_CREATEINSERT("mis.Note");
    QCOMPARE(db.SQLEXECUTERUNAUTO(), -1);
    db.GS_ADDFIELD("Body", "x");
    // An update with an empty condition would reach every row of mis.Note, so it is refused.
    db.GS_CREATEUPDATE("mis.Note", QString()); // no condition: no update of every row
    QCOMPARE(db.SQLEXECUTERUNAUTO(), -1);
    // mis.Note still holds only the row with Id 1 from the start of the test.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select count(*) from mis.Note", &db, {}, false), (Row{qint64(1)}));
}

void TstDbAccess::selectBindsValues_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("ids"); // the rows found, in order
        // The two dates are the inclusive bounds, and the text is the Dep_Id pattern. ...AA
        // (2018-10-01) and ...BA (2019-01-15) fall inside. ...AB and ...CA have null dates and
        // never match.
        QTest::newRow(qPrintable(b + ": dates")) << b << QVariantList{QDate(2018, 10, 1), QDate(2019, 1, 15), QString("%")}
                                                 << QStringList{"1010101010AA", "2020202020BA"};
        // One day inside each bound leaves both dated rows outside.
        QTest::newRow(qPrintable(b + ": bounds excluded")) << b << QVariantList{QDate(2018, 10, 2), QDate(2019, 1, 14), QString("%")}
                                                           << QStringList{};
        // Bound as a LIKE pattern, the text matches no Dep_Id and is never read as SQL.
        QTest::newRow(qPrintable(b + ": a text is a value, never SQL")) << b
            << QVariantList{QDate(2018, 1, 1), QDate(2020, 1, 1), QString("x' or '1'='1")} << QStringList{};
        // Only ...BA is in department 02000.
        QTest::newRow(qPrintable(b + ": pattern")) << b << QVariantList{QDate(2018, 1, 1), QDate(2020, 1, 1), QString("0200%")}
                                                   << QStringList{"2020202020BA"};
    });
}

// A select with values bound to its "?": dates, texts; the wrong count of
// values fails and holds no rows.
void TstDbAccess::selectBindsValues()
{
    BACKEND_OR_SKIP(false);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, ids);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    const QString sql = QStringLiteral("select act_id,start_date from mis.Activity where Start_Date>=? and Start_Date<=? "
                                       "and Dep_Id like ? order by act_id");
    // selectBound answers the row count, the same number as rows found.
    QCOMPARE(db.selectBound(sql, values), int(ids.size()));
    QStringList found;
    for (const QStringList &row : db.DATATABLESTRING(0))
        found << row.value(0);
    QCOMPARE(found, ids);
    if (!ids.isEmpty())
        QCOMPARE(db.FIELDVALUE(0, 0, QStringLiteral("start_date")),
                 QVariant(ids.first() == QLatin1String("1010101010AA") ? QDate(2018, 10, 1) : QDate(2019, 1, 15)));
    guard.expect(1);
    // Three marks and two values: the select fails, and the table of the previous select is not
    // kept.
    QCOMPARE(db.selectBound(sql, values.mid(0, 2)), -1);
    QCOMPARE(db.ROWSCOUNT(0), 0);
}

void TstDbAccess::selectBindsNulls_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QVariant>("value");
        // The same three values run once on the component's own read and once through Qt's driver.
        QTest::addColumn<bool>("direct"); // the component's own read or Qt's driver
        QTest::addColumn<QString>("seen");
        for (const bool direct : {true, false}) {
            const QString how = direct ? QStringLiteral(", direct") : QStringLiteral(", through Qt");
            // A null QString binds NULL, so coalesce answers 'null'. An empty QString binds '' and
            // comes back empty.
            QTest::newRow(qPrintable(b + ": null text" + how)) << b << QVariant(QString()) << direct << "null";
            QTest::newRow(qPrintable(b + ": empty text" + how)) << b << QVariant(QStringLiteral("")) << direct << "";
            QTest::newRow(qPrintable(b + ": no value" + how)) << b << QVariant() << direct << "null";
        }
    });
}

// A null text binds NULL on every read path, an empty text binds ''.
void TstDbAccess::selectBindsNulls()
{
    BACKEND_OR_SKIP(false);
    QFETCH(QVariant, value);
    QFETCH(bool, direct);
    QFETCH(QString, seen);
    // Switches the read path for this row only; the scope guard puts direct reads back on, which
    // the other tests expect.
    dbaccess::detail::setDirectReads(direct);
    const auto restore = qScopeGuard([] { dbaccess::detail::setDirectReads(true); });
    DB_MIS1 db;
    // coalesce shows whether the bound value arrived as NULL without needing a stored row.
    QCOMPARE(db.selectBound(QStringLiteral("select coalesce(?, 'null') as seen"), {value}), 1);
    QCOMPARE(db.FIELDVALUE(0, 0, QStringLiteral("seen")).toString(), seen);
}

void TstDbAccess::selectEachHandsTheRows_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<bool>("direct"); // the component's own read or Qt's driver
        for (const bool direct : {true, false})
            QTest::newRow(qPrintable(b + (direct ? ": direct" : ": through Qt"))) << b << direct;
    });
}

// selectEach hands over the rows selectBound reads, in the same order and
// with the same values, one by one, and holds no table afterwards; a select
// that fails answers -1 and is recorded.
void TstDbAccess::selectEachHandsTheRows()
{
    BACKEND_OR_SKIP(false);
    QFETCH(bool, direct);
    dbaccess::detail::setDirectReads(direct);
    const auto restore = qScopeGuard([] { dbaccess::detail::setDirectReads(true); });
    const QString sql = QStringLiteral("select act_id, paid_amt, start_date from mis.Activity order by act_id");
    DB_MIS1 db;
    // At least two rows, so order and values are both checked. The fixture gives four.
    QVERIFY(db.selectBound(sql, {}) >= 2);
    const RowSet whole = db.DATATABLE(0);
    RowSet handed;
    // The callback takes each row by rvalue reference and moves it out. The answer is the number
    // of rows handed over.
    QCOMPARE(db.selectEach(sql, [&](Row &&r) { handed.append(std::move(r)); }), int(whole.size()));
    QCOMPARE(handed, whole);
    // selectEach keeps no table, unlike the selectBound above.
    QCOMPARE(db.ROWSCOUNT(0), 0);
    // No rows: nothing handed, 0.
    handed.clear();
    QCOMPARE(db.selectEach(QStringLiteral("select act_id from mis.Activity where act_id='none'"),
                           [&](Row &&r) { handed.append(std::move(r)); }),
             0);
    QVERIFY(handed.isEmpty());
    // Created late, so only the failing select below falls under its expectation.
    dbaccess::SqlErrorGuard guard;
    guard.expect(1);
    QCOMPARE(db.selectEach(QStringLiteral("select act_id from mis.NoSuchTable"),
                           [&](Row &&r) { handed.append(std::move(r)); }),
             -1);
    QVERIFY(handed.isEmpty());
    // The failure was recorded once and handed no rows.
    QCOMPARE(guard.seen(), 1);
}

void TstDbAccess::runIsAllOrNothing_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<bool>("list");
        QTest::newRow(qPrintable(b + ": batch")) << b << false;
        QTest::newRow(qPrintable(b + ": list")) << b << true;
    });
}

void TstDbAccess::runIsAllOrNothing()
{
    BACKEND_OR_SKIP(true);
    QFETCH(bool, list);
    dbaccess::SqlErrorGuard guard;
    // The second and third statements insert Id 5 twice, so the third fails on the key. The
    // doubled blanks in the first are part of what the run must accept.
    const QStringList statements = {
        QStringLiteral("update  mis.runno  set  cutpaid_no=cutpaid_no+1 "),
        QStringLiteral("insert into mis.Note (Id, Body) values (5, 'first')"),
        QStringLiteral("insert into mis.Note (Id, Body) values (5, 'duplicate key')"),
        QStringLiteral("update mis.Activity set paid_amt=paid_amt+1 where act_id='1010101010AA'"),
    };
    DB_MIS1 db;
    // Runs the same statements through either the AP list and SQLEXECUTESETAUTO or the GS batch
    // and SQLEXECUTERUNAUTO. Both paths must give the same answers.
    auto run = [&](const QStringList &sql) {
        if (list) {
            db.AP_CLEAR();
            for (const QString &s : sql)
                db.AP_ADD(s);
            return db.SQLEXECUTESETAUTO();
        }
        db.GS_CLEARSTATEMENT();
        for (const QString &s : sql)
            db.GS_ADDSTATEMENT(s);
        return db.SQLEXECUTERUNAUTO();
    };
    guard.expect(1);
    QCOMPARE(run(statements), -1);
    // The first two statements each changed one row before the third failed. The fourth never ran.
    QCOMPARE(db.lastRunRowCounts(), (QList<int>{1, 1})); // the third failed
    // Everything the run did is undone: RunNo is still 36, mis.Note is empty and paid_amt is still
    // 200.25.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &db, {}, false), (Row{qint64(36)}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select count(*) from mis.Note", &db, {}, false), (Row{qint64(0)}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select paid_amt from mis.Activity where act_id='1010101010AA'", &db, {}, false), (Row{200.25}));

    // without the failing statement the run goes through, and the connection is fine
    QStringList good = statements;
    // Removes the duplicate insert. The three statements that remain each change one row, so the
    // run answers 3.
    good.removeAt(2);
    QCOMPARE(run(good), 3);
    QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &db, {}, false), (Row{qint64(37)}));
    // 200.25 plus 1 gives 201.25, and RunNo goes from 36 to 37.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select paid_amt from mis.Activity where act_id='1010101010AA'", &db, {}, false), (Row{201.25}));
}

void TstDbAccess::expectedRowCounts_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("answer");
        QTest::addColumn<double>("paid");
        // ...AA has 1000.50 - 200.25 = 800.25 left. Taking 100.00 passes the guard and leaves paid
        // 100.25. Taking 900.00 exceeds it, so no row changes and paid stays 200.25.
        QTest::newRow(qPrintable(b + ": guard holds")) << b << "100.00" << 2 << 100.25;
        QTest::newRow(qPrintable(b + ": guard fails")) << b << "900.00" << 0 << 200.25;
    });
}

void TstDbAccess::expectedRowCounts()
{
    BACKEND_OR_SKIP(true);
    QFETCH(QString, amount);
    QFETCH(int, answer);
    QFETCH(double, paid);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    // a reversal that must change exactly one row, or the cancel mark is undone too
    db.AP_CLEAR();
    db.AP_ADD("update mis.Activity set chk='X' where act_id='2020202020BA'");
    // The amount is spliced into both the change and its guard, so the update changes a row only
    // when enough remains.
    db.AP_ADD("update mis.Activity set paid_amt=paid_amt-" + amount
              + " where act_id='1010101010AA' and (budget_amt-paid_amt)>=" + amount);
    db.apExpectRows(1);
    QCOMPARE(db.SQLEXECUTESETAUTO(), answer);
    // The mark on ...BA always changes one row. The answer 0 comes from the second statement
    // changing 0 rows under apExpectRows(1).
    QCOMPARE(db.lastRunRowCounts(), answer > 0 ? (QList<int>{1, 1}) : (QList<int>{1, 0}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select chk from mis.Activity where act_id='2020202020BA'", &db, {}, false),
             (Row{answer > 0 ? "X" : " "}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select paid_amt from mis.Activity where act_id='1010101010AA'", &db, {}, false),
             (Row{paid}));

    // the same rule in a batch
    db.GS_ADDSTATEMENT("update mis.RunNo set cutpaid_no=cutpaid_no+1");
    db.GS_ADDSTATEMENT("update mis.Activity set chk='X' where act_id='nothing'");
    db.gsExpectRows(1);
    QCOMPARE(db.SQLEXECUTERUNAUTO(), 0);
    QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &db, {}, false), (Row{qint64(36)}));
}

// What a run answers when its statements ran but changed few or no rows: a
// batch fails only as a single UPDATE that matched nothing; a list answers the
// rows it changed.
void TstDbAccess::runAnswers_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("answer");
        // These statements run without error yet change nothing. The insert selects from mis.Note
        // where Id=99, which holds no such row, so it inserts zero rows.
        const QString noUpdate = QStringLiteral("update mis.Activity set chk='X' where act_id='nothing'");
        const QString noDelete = QStringLiteral("delete from mis.Note where Id=99");
        const QString noInsert = QStringLiteral("insert into mis.Note (Id, Body) select Id, Body from mis.Note where Id=99");
        const QString oneUpdate = QStringLiteral("update mis.Activity set chk='X' where act_id='2020202020BA'");
        const auto row = [&](const char *name, bool list, const QStringList &statements, int answer) {
            QTest::newRow(qPrintable(b + ": " + name)) << b << list << statements << answer;
        };
        // In a batch only a lone UPDATE that matches nothing answers 0. A lone DELETE, an empty
        // INSERT, two UPDATEs and mixed statements that change nothing all answer 1.
        row("batch: a single UPDATE that matches nothing", false, {noUpdate}, 0);
        row("batch: a single DELETE that matches nothing", false, {noDelete}, 1);
        row("batch: an INSERT of no rows", false, {noInsert}, 1);
        row("batch: two UPDATEs that match nothing", false, {noUpdate, noUpdate}, 1);
        row("batch: a DELETE and an UPDATE that match nothing", false, {noDelete, noUpdate}, 1);
        // The one row changed by the mark is counted, so the answer is 1.
        row("batch: rows changed are counted", false, {oneUpdate, noDelete}, 1);
        // A list answers the total rows changed: 0 when nothing matched, 1 when the mark on ...BA
        // did.
        row("list: rows changed, none", true, {noDelete, noUpdate}, 0);
        row("list: rows changed, one", true, {noUpdate, oneUpdate}, 1);
    });
}

void TstDbAccess::runAnswers()
{
    BACKEND_OR_SKIP(true);
    QFETCH(bool, list);
    QFETCH(QStringList, statements);
    QFETCH(int, answer);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    int got;
    if (list) {
        db.AP_CLEAR();
        for (const QString &s : statements)
            db.AP_ADD(s);
        got = db.SQLEXECUTESETAUTO();
    } else {
        db.GS_CLEARSTATEMENT();
        for (const QString &s : statements)
            db.GS_ADDSTATEMENT(s);
        got = db.SQLEXECUTERUNAUTO();
    }
    QCOMPARE(got, answer);
    // An answer above zero kept what the statements changed.
    const bool marked = statements.contains(QStringLiteral("update mis.Activity set chk='X' where act_id='2020202020BA'"));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select chk from mis.Activity where act_id='2020202020BA'", &db, {}, false),
             (Row{marked ? "X" : " "}));
}

void TstDbAccess::explicitTransaction_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("kept");
        QTest::newRow(qPrintable(b + ": commit")) << b << "commit" << true;
        QTest::newRow(qPrintable(b + ": rollback")) << b << "rollback" << false;
        QTest::newRow(qPrintable(b + ": run misses its row")) << b << "miss" << false;
        QTest::newRow(qPrintable(b + ": destroyed while open")) << b << "destroy" << false;
    });
}

void TstDbAccess::explicitTransaction()
{
    BACKEND_OR_SKIP(true);
    QFETCH(QString, ending);
    QFETCH(bool, kept);
    dbaccess::SqlErrorGuard guard;
    {
        DB_MIS1 db;
        // Starts an explicit transaction on the object's connection.
        QVERIFY(db.beginTransaction());
        QVERIFY(db.inTransaction());
        // A second begin while one is open answers false and leaves the first untouched.
        QVERIFY(!db.beginTransaction()); // no nesting
        // a run inside joins the transaction: its changes are not committed by it
        db.GS_ADDSTATEMENT("update  mis.runno  set  cutpaid_no=cutpaid_no+1 ");
        // The run must change exactly one row. It does (36 to 37), answers 1 and leaves the
        // transaction open instead of committing it.
        db.gsExpectRows(1);
        QCOMPARE(db.SQLEXECUTERUNAUTO(), 1);
        QVERIFY(db.inTransaction());
        // and a select inside sees them
        QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &db, {}, false), (Row{qint64(37)}));
        QCOMPARE(db.SQLEXECUTE("update mis.Activity set paid_amt=paid_amt+1 where act_id='1010101010AA'"), 1);
        // Each ending either commits or undoes both changes: RunNo 37 and paid_amt 201.25 are kept
        // or go back to 36 and 200.25.
        if (ending == QLatin1String("commit")) {
            QVERIFY(db.commitTransaction());
        } else if (ending == QLatin1String("rollback")) {
            db.rollbackTransaction();
        } else if (ending == QLatin1String("miss")) {
            db.AP_CLEAR();
            db.AP_ADD("update mis.Activity set chk='X' where act_id='nothing'");
            db.apExpectRows(1);
            // A list run whose row count misses inside the open transaction answers 0 and ends the
            // whole transaction, so commit finds nothing to commit.
            QCOMPARE(db.SQLEXECUTESETAUTO(), 0);
            QVERIFY(!db.commitTransaction()); // the failed run ended it
        }
        // Only the destroy row still has the transaction open here; leaving the scope destroys db
        // with it, and its changes are not kept.
        QCOMPARE(db.inTransaction(), ending == QLatin1String("destroy"));
    }
    // A fresh object reads what was committed, outside any transaction.
    DB_MIS1 check;
    QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &check, {}, false),
             (Row{qint64(kept ? 37 : 36)}));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select paid_amt from mis.Activity where act_id='1010101010AA'", &check, {}, false),
             (Row{kept ? 201.25 : 200.25}));
}

void TstDbAccess::transactionGuard_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("committed"); // what commit() answers
        QTest::addColumn<bool>("kept");
        QTest::newRow(qPrintable(b + ": commit")) << b << "commit" << true << true;
        QTest::newRow(qPrintable(b + ": scope left")) << b << "leave" << false << false;
        QTest::newRow(qPrintable(b + ": rollback, then commit")) << b << "rollback" << false << false;
        QTest::newRow(qPrintable(b + ": run misses its row")) << b << "miss" << false << false;
        // A commit fault stands in for a commit whose answer never arrived. In lostStored the
        // fault commits, so the row stays, though commit() still answers false.
        QTest::newRow(qPrintable(b + ": answer lost after the commit")) << b << "lostStored" << false << true;
        QTest::newRow(qPrintable(b + ": answer lost, nothing stored")) << b << "lostNothing" << false << false;
    });
}

// The scope guard of an explicit transaction: committed only by commit(),
// rolled back when the scope is left without it, and the test fault that
// stands in for a commit whose answer was lost.
void TstDbAccess::transactionGuard()
{
    BACKEND_OR_SKIP(true);
    QFETCH(QString, ending);
    QFETCH(bool, committed);
    QFETCH(bool, kept);
    dbaccess::SqlErrorGuard guard;
    // Both lost rows share the fault and differ only in whether it commits or rolls back.
    const bool lost = ending.startsWith(QLatin1String("lost"));
    if (lost)
        dbaccess::testing::setCommitFault([stored = ending == QLatin1String("lostStored")](DbComponent &c) {
            if (stored)
                c.commitTransaction();
            else
                c.rollbackTransaction();
            return false;
        });
    // Removes the fault however the test ends, so later tests commit normally.
    const auto noFault = qScopeGuard([] { dbaccess::testing::setCommitFault({}); });
    {
        DB_MIS1 db;
        {
            dbaccess::TransactionGuard tx(db);
            // begun() is true only for the guard that started the transaction.
            QVERIFY(tx.begun());
            QVERIFY(db.inTransaction());
            {
                // A second guard on the same connection begins nothing and
                // leaves the open transaction alone when it ends.
                dbaccess::TransactionGuard nested(db);
                QVERIFY(!nested.begun());
                QVERIFY(!nested.commit());
            }
            QVERIFY(db.inTransaction());
            db.GS_ADDSTATEMENT("update  mis.runno  set  cutpaid_no=cutpaid_no+1 ");
            db.gsExpectRows(1);
            // The batch joins the guard's transaction: RunNo goes to 37, still uncommitted.
            QCOMPARE(db.SQLEXECUTERUNAUTO(), 1);
            if (ending == QLatin1String("rollback")) {
                tx.rollback();
                QVERIFY(!db.inTransaction());
            } else if (ending == QLatin1String("miss")) {
                db.AP_CLEAR();
                db.AP_ADD("update mis.Activity set chk='X' where act_id='nothing'");
                db.apExpectRows(1);
                QCOMPARE(db.SQLEXECUTESETAUTO(), 0);
            }
            if (ending != QLatin1String("leave")) {
                // commit() answers true only for the commit row. After rollback, a miss or a lost
                // answer it is false.
                QCOMPARE(tx.commit(), committed);
                // A second commit() answers false whatever the first did.
                QVERIFY(!tx.commit()); // once only
                if (lost)
                    QCOMPARE(tx.loss(), DbComponent::CommitLoss::Settled);
            }
            // Only in the leave row is the transaction still open inside the scope, because
            // nothing ended it.
            QCOMPARE(db.inTransaction(), ending == QLatin1String("leave"));
        }
        // For leave, ending the guard without commit() rolled the transaction back.
        QVERIFY(!db.inTransaction()); // the guard left nothing open
    }
    // A fresh object shows the outcome: 37 only for commit and lostStored.
    DB_MIS1 check;
    QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &check, {}, false),
             (Row{qint64(kept ? 37 : 36)}));
}

void TstDbAccess::dialectOnBackend_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        auto row = [&](const char *name, const char *sql, const char *expected) {
            QTest::newRow(qPrintable(b + ": " + name)) << b << QString::fromUtf8(sql) << QString::fromUtf8(expected);
        };
        // The same SQL text runs on both backends and the first value is compared as text. Here
        // '+' joins texts instead of adding them: 25611115.
        row("texts joined by +", "select '2561'+'11'+'15' as v", "25611115");
        // For ...BA, Left(act_id,1) is "2" and character 11 is "B", so "2B".
        row("text calls joined by +", "select Left(act_id,1)+substring(act_id,11,1) AS v from mis.Activity where act_id='2020202020BA'", "2B");
        row("group by joined text",
            "select Left(act_id,1)+substring(act_id,11,1) AS PaidType_Id,count(*) as n from mis.Activity "
            "group by Left(act_id,1)+substring(act_id,11,1) order by PaidType_Id", "1A");
        row("left", "select left(dep_id,2) as v from mis.Activity where act_id='1010101010AA'", "01");
        row("len ignores trailing blanks", "select len('ab  ') as v", "2");
        row("isnull", "select isnull(dep_id,'none') as v from mis.Activity where act_id='3030303030CA'", "none");
        // No row matches, so sum is null and isnull gives 0.00, written as 0.
        row("isnull amount", "select isnull(sum(paid_amt),0.00) as v from mis.Activity where act_id='x'", "0");
        row("codes ignore case", "select count(*) as v from mis.Activity where act_id='1010101010aa' and budget_year='2562'", "1");
        row("codes ignore trailing blanks", "select count(*) as v from mis.Activity where act_id='1010101010AA   '", "1");
        // chk not in ('x') also excludes ...AB's 'X', so 3 of the 4 rows.
        row("in list ignores case", "select count(*) as v from mis.Activity where chk not in ('x')", "3");
        row("like ignores case", "select count(*) as v from mis.Activity where act_id like '1010101010a%'", "2");
        // The null Dep_Id of ...CA sorts before 01000 and 02000. In descending order 02000 (...BA)
        // comes first and the null comes last.
        row("null sorts first", "select top 1 act_id as v from mis.Activity order by dep_id", "3030303030CA");
        row("null sorts last descending", "select top 1 act_id as v from mis.Activity order by dep_id desc, act_id", "2020202020BA");
        row("parenthesised union",
            "select count(*) as v from  ((select act_id from mis.Activity where chk='X') UNION "
            "(select act_id from mis.Activity where dep_id='02000')) a", "2");
        // Only ...AA (2018-10-01) is on or before the end of 2018.
        row("date compared with text", "select count(*) as v from mis.Activity where Start_Date<='2018-12-31'", "1");
        // Department 01000: 1000.50 + 200.25 + 500 + 0 = 1700.75.
        row("amount sum", "select sum(budget_amt+paid_amt) as v from mis.Activity where dep_id='01000'", "1700.75");
        // 1000.50 + 0.30 - 0.10 - 200.25 - 800.25 is exactly 0.20, so the row counts only if the
        // arithmetic is exact decimal.
        row("guard on amounts", "select count(*) as v from mis.Activity where act_id='1010101010AA' and (budget_amt+0.30-0.10-paid_amt-800.25)>=0.20", "1");
        row("sum of fractions", "select sum(x) as v from ((select 0.10 as x) union all (select 0.20)) a", "0.3");
        // chk='x' matches ...AB's 'X' ignoring case, so its 500 is the sum.
        row("case when", "select sum(case when chk='x' then budget_amt else 0.00 end) as v from mis.Activity", "500");
    });
}

void TstDbAccess::dialectOnBackend()
{
    BACKEND_OR_SKIP(false);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    // Every case answers at least one row.
    QVERIFY(db.SQLSELECT(sql) > 0);
    // valueText gives the text form compared against the expected column, for example 0.00 written
    // as 0.
    QCOMPARE(DB_KELD1::valueText(db.FIELDVALUE(0, 0, 0)), expected);
}

void TstDbAccess::injectionThroughLiterals_data()
{
    backendRows([](const QString &b) {
        QTest::addColumn<QString>("text");
        // Each text is quoted with QZ_SQLSTRING and used in a select, an insert and an update. It
        // must come back as a value and never run as SQL.
        QTest::newRow(qPrintable(b + ": apostrophe")) << b << "x' or '1'='1";
        QTest::newRow(qPrintable(b + ": comment")) << b << "x' --";
        QTest::newRow(qPrintable(b + ": statement")) << b << "x'; delete from mis.Activity; select '";
        // A backslash before the apostrophe must not end the literal on either backend.
        QTest::newRow(qPrintable(b + ": backslash")) << b << "x\\'; delete from mis.Activity; --";
        QTest::newRow(qPrintable(b + ": NUL")) << b << QString("x") + QChar(0) + "'; delete from mis.Activity; --";
        QTest::newRow(qPrintable(b + ": plus and keywords")) << b << "'+left(a,1)+' union select";
    });
}

void TstDbAccess::injectionThroughLiterals()
{
    // Marked as writing because the insert adds a Note row and the update renames ...CA.
    BACKEND_OR_SKIP(true);
    QFETCH(QString, text);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 db;
    // No act_id equals the text, so 0 rows.
    QCOMPARE(db.SQLSELECT("select * from mis.Activity where act_id=" + QZ_SQLSTRING(text)), 0);
    QCOMPARE(db.SQLEXECUTE("insert into mis.Note (Id, Body) values (7, " + QZ_SQLSTRING(text) + ")"), 1);
    QCOMPARE(db.SQLEXECUTE("update mis.Activity set act_name=" + QZ_SQLSTRING(text) + " where act_id='3030303030CA'"), 1);
    QString expected = text;
    // The NUL character is dropped on the way in, as in builderBindsValues, so the expected text
    // drops it too.
    expected.remove(QChar(0));
    QCOMPARE(QZ_SQLSELECTTOARRAY("select body from mis.Note where id=7", &db, {}, false), (Row{expected}));
    // The renamed ...CA is found again through the same literal.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select count(*) from mis.Activity where act_name=" + QZ_SQLSTRING(text), &db, {}, false),
             (Row{qint64(1)}));
    // The embedded deletes never ran: still four Activity rows.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select count(*) from mis.Activity", &db, {}, false), (Row{qint64(4)}));
}

// ---------------------------------------------------------------------------
// On SQLite a transaction takes the write lock of the mis file at its start
// and leaves the main file alone until it writes there: a save is then a
// one-file commit (no super-journal over both files).

// What a SQLite select hands back for each kind of stored value (the
// component reads SQLite rows straight through the SQLite handle): the same
// values and kinds as through Qt's driver, texts of a column declared "date"
// as dates when they are dates.
void TstDbAccess::sqliteValueKinds_data()
{
    // The literal goes into all four columns of one row, and column picks which one is read. n is
    // integer, a numeric(15,2), t varchar and d date.
    QTest::addColumn<QString>("stored"); // SQL literal put into every column of the row
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("whole number") << "42" << "n" << QVariant(qint64(42));
    // 9007199254740993 is one more than 2^53, so a double could not hold it; it must come back as
    // an exact qint64.
    QTest::newRow("large whole number") << "9007199254740993" << "n" << QVariant(qint64(9007199254740993LL));
    QTest::newRow("negative amount") << "-1234.5" << "a" << QVariant(-1234.5);
    // A whole value in the numeric column is read as a qint64, not a double.
    QTest::newRow("whole amount stays whole") << "500" << "a" << QVariant(qint64(500));
    QTest::newRow("Thai text") << "'กิจกรรม ก'" << "t" << QVariant(QStringLiteral("กิจกรรม ก"));
    QTest::newRow("empty text is no null") << "''" << "t" << QVariant(QString(""));
    QTest::newRow("null") << "null" << "t" << QVariant();
    QTest::newRow("bytes") << "x'00ff41'" << "t" << QVariant(QByteArray("\x00\xff\x41", 3));
    // A text in the date column becomes a QDate when it starts with a real yyyy-mm-dd date,
    // followed by nothing, a time after a blank, or a time after T.
    QTest::newRow("date text") << "'2019-02-28'" << "d" << QVariant(QDate(2019, 2, 28));
    QTest::newRow("date with time") << "'2019-02-28 13:45:00'" << "d" << QVariant(QDate(2019, 2, 28));
    QTest::newRow("date with T") << "'2019-02-28T13:45:00'" << "d" << QVariant(QDate(2019, 2, 28));
    // The 30th of February is no day, so the text stays text.
    QTest::newRow("no such day") << "'2019-02-30'" << "d" << QVariant(QStringLiteral("2019-02-30"));
    QTest::newRow("date, then other text") << "'2019-02-28x'" << "d" << QVariant(QStringLiteral("2019-02-28x"));
    // A single-digit month does not match the yyyy-mm-dd form and stays text.
    QTest::newRow("short date text") << "'2019-2-28'" << "d" << QVariant(QStringLiteral("2019-2-28"));
    // The same date text in a varchar column stays a string.
    QTest::newRow("date text, column not a date") << "'2019-02-28'" << "t" << QVariant(QStringLiteral("2019-02-28"));
    QTest::newRow("null date") << "null" << "d" << QVariant();
}

void TstDbAccess::sqliteValueKinds()
{
    QFETCH(QString, stored);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);
    // SQLite-only test with no backend column, so it moves into the SQLite work directory itself.
    QDir::setCurrent(m_sqlite->workdir());
    QString why;
    // Uses the archive database DB_MIS53, not DB_MIS1, so the fixture rows are untouched and
    // nothing is marked dirty. The table is emptied and refilled for each row.
    QVERIFY2(m_sqlite->exec(QStringLiteral("DB_MIS53"),
                            {QStringLiteral("create table if not exists mis.Kinds (n integer, a numeric(15,2), t varchar(20), d date)"),
                             QStringLiteral("delete from mis.Kinds"),
                             QStringLiteral("insert into mis.Kinds values (%1, %1, %1, %1)").arg(stored)},
                            &why),
             qPrintable(why));
    dbaccess::SqlErrorGuard guard;
    // DB_MIS0 with "53" opens DB_MIS53, where mis.Kinds was just written.
    DB_MIS0 db(QStringLiteral("53"));
    QVERIFY(db.CONNECTED());
    QCOMPARE(db.SQLSELECT("select n, a, t, d as \"d\" from mis.Kinds"), 1);
    // The quoted alias comes back exactly as written.
    QCOMPARE(db.COLUMNNAME(0, 3), QStringLiteral("d"));
    const Value v = db.FIELDVALUE(0, 0, column);
    QCOMPARE(v.typeId(), expected.typeId());
    // Validity is checked on its own so an invalid QVariant and a valid empty one cannot pass as
    // equal.
    QCOMPARE(v.isValid(), expected.isValid());
    QCOMPARE(v, expected);
    // Every one of the four columns comes back, whatever kind each holds.
    QCOMPARE(db.DATAROW(0, 0).size(), 4);
}

void TstDbAccess::sqliteTransactionLocksMisOnly_data()
{
    // The second connection is opened while the transaction holds the lock and has written
    // nothing.
    QTest::addColumn<QString>("other");   // what a second connection tries meanwhile
    QTest::addColumn<bool>("succeeds");
    // The transaction already holds the write lock of the mis file, so another write to mis fails
    // at once.
    QTest::newRow("write to mis waits for the transaction") << "update mis.RunNo set cutpaid_no=cutpaid_no+5" << false;
    QTest::newRow("read of mis goes on") << "select count(*) from mis.Activity" << true;
    // Operator lives in the main file, which the transaction has not locked.
    QTest::newRow("write to the main file goes on") << "insert into Operator (user_id, user_name) values ('X1', 'x')" << true;
}

void TstDbAccess::sqliteTransactionLocksMisOnly()
{
    QFETCH(QString, other);
    QFETCH(bool, succeeds);
    QDir::setCurrent(m_sqlite->workdir());
    // Marked by hand because this test calls no backend(); RunNo is incremented below.
    m_dirty.insert(m_sqlite.get());
    dbaccess::SqlErrorGuard guard;
    qint64 before = -1;
    {
        DB_MIS1 read;
        // Read in its own scope so that connection is released before the transaction starts.
        before = QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &read, {}, false).value(0).toLongLong();
    }
    DB_MIS1 db;
    QVERIFY(db.beginTransaction());
    // Nothing written yet, and the lock is already held.
    const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"));
    // A separate Qt connection to the same files, outside the component.
    QSqlDatabase raw = dbconn::open(spec);
    QVERIFY(raw.isOpen());
    {
        QSqlQuery q(raw);
        // SQLite's busy_timeout of 0 makes a locked statement fail at once instead of waiting for
        // the transaction that holds the lock.
        QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        QCOMPARE(q.exec(other), succeeds);
    }
    // Closed before the transaction writes and commits, so it holds no lock of its own.
    dbconn::close(raw);
    QCOMPARE(db.SQLEXECUTE("update mis.RunNo set cutpaid_no=cutpaid_no+1"), 1);
    QVERIFY(db.commitTransaction());
    DB_MIS1 check;
    // Only the transaction's +1 is there; a blocked +5 from the other connection never applied.
    QCOMPARE(QZ_SQLSELECTTOARRAY("select cutpaid_no from mis.RunNo", &check, {}, false), (Row{qint64(before + 1)}));
}

// ---------------------------------------------------------------------------
// PostgreSQL selects straight through libpq (dbaccess::detail::readPostgres)
// against the same selects through QSqlQuery (direct reads switched off):
// the same count, column names, values and kinds, value by value.

namespace {

// What one read through the component gave, kept so the two read paths can be compared field by
// field.
struct ReadResult
{
    int count = 0;
    QStringList columns;
    RowSet rows;
    // Collected by the SqlErrorWatch, so an error text can be checked without failing the read.
    QStringList messages; // the failures reported during the read
};

// Runs the select through the component, with direct reads on or off.
ReadResult readThroughComponent(const QString &sql, const QVariantList &values, bool direct)
{
    // Sets the path for this read only; it is put back to direct reads before returning, as every
    // other test expects.
    dbaccess::detail::setDirectReads(direct);
    dbaccess::SqlErrorWatch watch;
    ReadResult r;
    {
        DB_MIS1 db;
        // With no values the plain select is used, otherwise the bound select.
        r.count = values.isEmpty() ? db.SQLSELECT(sql) : db.selectBound(sql, values);
        for (int c = 0; c < db.COLUMNCOUNT(0); ++c)
            r.columns << db.COLUMNNAME(0, c);
        for (int row = 0; row < db.ROWSCOUNT(0); ++row)
            r.rows << db.DATAROW(0, row);
    }
    // Restored after the object's scope has closed, so its connection was released on the path it
    // used.
    dbaccess::detail::setDirectReads(true);
    // Copies only the messages recorded while the watch was alive.
    for (const dbaccess::SqlError &e : watch.errors())
        r.messages << e.message;
    return r;
}

// The same value and the same kind: type, validity, nullness (of texts too),
// NaN and the sign of zero.
bool sameValue(const Value &a, const Value &b, QString *why)
{
    *why = QStringLiteral("%1 (%2) against %3 (%4)")
               .arg(a.toString(), QString::fromLatin1(a.typeName()), b.toString(), QString::fromLatin1(b.typeName()));
    // Type, validity and nullness must match before any value is compared.
    if (a.typeId() != b.typeId() || a.isValid() != b.isValid() || a.isNull() != b.isNull())
        return false;
    // A null and an empty text are told apart through toString().isNull(), on top of the QVariant
    // check.
    if (a.typeId() == QMetaType::QString)
        return a.toString().isNull() == b.toString().isNull() && a.toString() == b.toString();
    // NaN never equals itself and -0.0 equals 0.0, so doubles compare NaN with NaN and check the
    // sign bit as well.
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    // Everything else uses QVariant equality.
    return a == b;
}

} // namespace

void TstDbAccess::postgresValueKinds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    // true means readPostgres reads the select itself (Done). false means it declines and Qt's
    // driver reads it.
    QTest::addColumn<bool>("direct"); // read through libpq (else left to Qt's driver)
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariant>("first"); // the first value of the first row
    // An empty list means the names are not checked, except in the "not a select" row.
    QTest::addColumn<QStringList>("columns");
    const QVariantList none;
    const QStringList any;
    // mis.PgKinds (see postgresValueKinds): code text, ccode citext, name, amt numeric(15,2), d date
    //   'A1', 'AB01', 'กิจกรรม ก', 1234.50, 2019-02-28
    //   'A2', 'AB02', '',           -0.01,  null
    //   'A3', 'AB03', null,         9999999999999.99, 2019-01-01
    //   'A4', 'AB04', 'x',          500,    null
    //   'A5', 'ab05', 'y',          null,   2020-02-29
    QTest::newRow("integer") << "select 42" << none << true << 1 << QVariant(qint64(42)) << QStringList{"?column?"};
    QTest::newRow("negative smallint") << "select (-7)::smallint as s" << none << true << 1 << QVariant(qint64(-7)) << any;
    // 2^53 + 1 comes back as an exact qint64, not rounded through a double.
    QTest::newRow("bigint beyond a double") << "select 9007199254740993::bigint" << none << true << 1
                                            << QVariant(qint64(9007199254740993LL)) << any;
    QTest::newRow("smallest bigint") << "select '-9223372036854775808'::bigint" << none << true << 1
                                     << QVariant(std::numeric_limits<qint64>::min()) << any;
    QTest::newRow("amount") << "select amt from mis.PgKinds where code='A1'" << none << true << 1 << QVariant(1234.5)
                            << QStringList{"amt"};
    QTest::newRow("negative amount") << "select amt from mis.PgKinds where code='A2'" << none << true << 1 << QVariant(-0.01)
                                     << any;
    // The largest value numeric(15,2) can hold, read as a double.
    QTest::newRow("largest amount") << "select amt from mis.PgKinds where code='A3'" << none << true << 1
                                    << QVariant(9999999999999.99) << any;
    // Unlike SQLite's whole amount, a whole numeric from PostgreSQL reads as a double.
    QTest::newRow("whole amount is a double") << "select amt from mis.PgKinds where code='A4'" << none << true << 1
                                              << QVariant(500.0) << any;
    QTest::newRow("null amount") << "select amt from mis.PgKinds where code='A5'" << none << true << 1 << QVariant() << any;
    // More digits than a double keeps, so the value is the double nearest the number.
    QTest::newRow("numeric of many digits") << "select 12345678901234567890.125::numeric" << none << true << 1
                                            << QVariant(12345678901234567890.125) << any;
    QTest::newRow("numeric not a number") << "select 'NaN'::numeric" << none << true << 1
                                          << QVariant(std::numeric_limits<double>::quiet_NaN()) << any;
    QTest::newRow("double precision") << "select 0.1::float8" << none << true << 1 << QVariant(0.1) << any;
    QTest::newRow("real") << "select 1.1::real" << none << true << 1 << QVariant(1.1) << any;
    // Compared by sign through sameValue, so -0.0 must not come back as 0.0.
    QTest::newRow("negative zero") << "select '-0'::float8" << none << true << 1 << QVariant(-0.0) << any;
    QTest::newRow("date") << "select d from mis.PgKinds where code='A1'" << none << true << 1 << QVariant(QDate(2019, 2, 28))
                          << any;
    QTest::newRow("leap day") << "select d from mis.PgKinds where code='A5'" << none << true << 1
                              << QVariant(QDate(2020, 2, 29)) << any;
    QTest::newRow("null date") << "select d from mis.PgKinds where code='A2'" << none << true << 1 << QVariant() << any;
    // The infinite date reads as an invalid QDate.
    QTest::newRow("date without end") << "select 'infinity'::date" << none << true << 1 << QVariant(QDate()) << any;
    QTest::newRow("Thai text") << "select name from mis.PgKinds where code='A1'" << none << true << 1
                               << QVariant(QStringLiteral("กิจกรรม ก")) << any;
    QTest::newRow("empty text is no null") << "select name from mis.PgKinds where code='A2'" << none << true << 1
                                           << QVariant(QString("")) << any;
    QTest::newRow("null text") << "select name from mis.PgKinds where code='A3'" << none << true << 1 << QVariant() << any;
    // ccode is citext, so 'ab01' matches 'AB01', and the stored case is what comes back.
    QTest::newRow("citext column, other case") << "select ccode from mis.PgKinds where ccode='ab01'" << none << true << 1
                                               << QVariant(QStringLiteral("AB01")) << any;
    QTest::newRow("citext as stored") << "select ccode from mis.PgKinds where ccode='AB05'" << none << true << 1
                                      << QVariant(QStringLiteral("ab05")) << any;
    QTest::newRow("text column") << "select code, ccode from mis.PgKinds where code='A1'" << none << true << 1
                                 << QVariant(QStringLiteral("A1")) << QStringList{"code", "ccode"};
    // code is plain text, so 'a1' does not match 'A1': no rows.
    QTest::newRow("text column is exact") << "select code from mis.PgKinds where code='a1'" << none << true << 0 << QVariant()
                                          << any;
    QTest::newRow("whole table in order") << "select * from mis.PgKinds order by code" << none << true << 5
                                          << QVariant(QStringLiteral("A1"))
                                          << QStringList{"code", "ccode", "name", "amt", "d"};
    // char(4) pads with blanks, and the padding is kept.
    QTest::newRow("padded char") << "select 'ab'::char(4)" << none << true << 1 << QVariant(QStringLiteral("ab  ")) << any;
    QTest::newRow("true") << "select true" << none << true << 1 << QVariant(true) << any;
    QTest::newRow("false") << "select 1 > 2" << none << true << 1 << QVariant(false) << any;
    QTest::newRow("bytes") << "select '\\x00ff41'::bytea" << none << true << 1 << QVariant(QByteArray("\x00\xff\x41", 3))
                           << any;
    // An interval has no matching kind and comes back as the server's text.
    QTest::newRow("interval is text") << "select interval '1 day 02:00'" << none << true << 1
                                      << QVariant(QStringLiteral("1 day 02:00:00")) << any;
    // The quoted alias keeps its case and the unquoted Upper is folded to lower case by the
    // server.
    QTest::newRow("names as the server gives them") << "select 1 as \"Mixed\", 2 as Upper" << none << true << 1
                                                    << QVariant(qint64(1)) << QStringList{"Mixed", "upper"};
    QTest::newRow("many rows") << "select i, i * 0.01 as a, 'r' || i as t, make_date(2019, 1 + i % 12, 1 + i % 28) as d "
                                  "from generate_series(1, 2000) i" << none << true
                               << 2000 << QVariant(qint64(1)) << QStringList{"i", "a", "t", "d"};
    QTest::newRow("semicolon at the end") << "select 5;" << none << true << 1 << QVariant(qint64(5)) << any;
    // A statement that returns no rows answers 0 with no columns. The empty list is still checked
    // here.
    QTest::newRow("not a select") << "update mis.PgKinds set amt = amt where code = 'none'" << none << true << 0 << QVariant()
                                  << QStringList{};
    // These rows are left to Qt's driver, so readPostgres must answer that it did not read them.
    QTest::newRow("time stamp: through Qt's driver") << "select cast('2019-02-28 13:45' as timestamp)" << none << false << 1
                                                     << QVariant(QDate(2019, 2, 28)) << any;
    QTest::newRow("semicolon inside: through Qt's driver") << "select 'a;b'" << none << false << 1
                                                           << QVariant(QStringLiteral("a;b")) << any;
    // Bound values.
    QTest::newRow("bound citext key") << "select ccode from mis.PgKinds where ccode = ?" << QVariantList{QString("ab02")}
                                      << true << 1 << QVariant(QStringLiteral("AB02")) << any;
    QTest::newRow("bound text key") << "select code from mis.PgKinds where code = ?" << QVariantList{QString("A4")} << true
                                    << 1 << QVariant(QStringLiteral("A4")) << any;
    QTest::newRow("bound text is a value, never SQL") << "select count(*) from mis.PgKinds where code = ?"
                                                      << QVariantList{QString("A1' or '1'='1")} << true << 1
                                                      << QVariant(qint64(0)) << any;
    // The text comes back unchanged and mis.PgKinds survives.
    QTest::newRow("bound text comes back as given") << "select ?::text"
                                                    << QVariantList{QString("x'); drop table mis.PgKinds; --")} << true << 1
                                                    << QVariant(QStringLiteral("x'); drop table mis.PgKinds; --")) << any;
    QTest::newRow("bound Thai text") << "select count(*) from mis.PgKinds where name = ?"
                                     << QVariantList{QStringLiteral("กิจกรรม ก")} << true << 1 << QVariant(qint64(1)) << any;
    // A1 (2019-02-28) and A5 (2020-02-29) are on or after 2019-02-01; A3 (2019-01-01) is not. So 2
    // rows, A1 first.
    QTest::newRow("bound date") << "select code from mis.PgKinds where d >= ? order by code" << QVariantList{QDate(2019, 2, 1)}
                                << true << 2 << QVariant(QStringLiteral("A1")) << any;
    // 41 + 1 gives the first value, 42.
    QTest::newRow("bound numbers") << "select ? + 1, ?::numeric(15,2) * 2" << QVariantList{qint64(41), 1234.5} << true << 1
                                   << QVariant(qint64(42)) << any;
    QTest::newRow("bound amount compared") << "select code from mis.PgKinds where amt = ?" << QVariantList{-0.01} << true << 1
                                           << QVariant(QStringLiteral("A2")) << any;
    QTest::newRow("bound null text") << "select coalesce(?::text, 'none')" << QVariantList{QString()} << true << 1
                                     << QVariant(QStringLiteral("none")) << any;
    QTest::newRow("bound no value") << "select coalesce(?::text, 'none')" << QVariantList{QVariant()} << true << 1
                                    << QVariant(QStringLiteral("none")) << any;
    QTest::newRow("bound empty text") << "select coalesce(?::text, 'none')" << QVariantList{QString("")} << true << 1
                                      << QVariant(QString("")) << any;
    // The '?' inside quotes is text, not a mark, so only the second ? takes the value: ?x.
    QTest::newRow("mark inside quotes is text") << "select '?' || ?::text" << QVariantList{QString("x")} << true << 1
                                                << QVariant(QStringLiteral("?x")) << any;
    QTest::newRow("bound logical") << "select not ?::boolean" << QVariantList{true} << true << 1 << QVariant(false) << any;
    // A named mark is left to Qt's driver.
    QTest::newRow("named mark: through Qt's driver") << "select :a::text" << QVariantList{QString("z")} << false << 1
                                                     << QVariant(QStringLiteral("z")) << any;
}

// Every case through the component twice (direct reads on and off) and once
// straight through readPostgres on a pooled connection: the same answers.
void TstDbAccess::postgresValueKinds()
{
    // PostgreSQL-only, with no backend column, so it checks m_pg itself instead of using
    // BACKEND_OR_SKIP.
    if (!m_pg)
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(bool, direct);
    QFETCH(int, count);
    QFETCH(QVariant, first);
    QFETCH(QStringList, columns);
    QDir::setCurrent(m_pg->workdir());
    QString why;
    // mis.PgKinds is not part of kRows, so it is created if needed and refilled on every row.
    // Changing it never needs a restore.
    QVERIFY2(m_pg->exec(QStringLiteral("DB_MIS1"),
                        {QStringLiteral("create table if not exists mis.PgKinds (code text primary key, ccode citext, "
                                        "name varchar(50), amt numeric(15,2), d date)"),
                         QStringLiteral("delete from mis.PgKinds"),
                         QStringLiteral("insert into mis.PgKinds values ('A1','AB01','กิจกรรม ก',1234.50,'2019-02-28'),"
                                        "('A2','AB02','',-0.01,null),('A3','AB03',null,9999999999999.99,'2019-01-01'),"
                                        "('A4','AB04','x',500,null),('A5','ab05','y',null,'2020-02-29')")},
                        &why),
             qPrintable(why));
    dbaccess::SqlErrorGuard guard;
    // The same select through Qt's driver and then on the direct path.
    const ReadResult viaQt = readThroughComponent(sql, values, false);
    const ReadResult viaLibpq = readThroughComponent(sql, values, true);
    // The path through Qt's driver is the reference, so it must read without any error.
    QVERIFY2(viaQt.messages.isEmpty(), qPrintable(viaQt.messages.join('\n')));

    // Worked out by hand.
    QCOMPARE(viaLibpq.count, count);
    QCOMPARE(viaLibpq.rows.size(), count);
    // The names are checked when the row gives them. The "not a select" row is also checked, since
    // there the empty list is the expected answer.
    if (!columns.isEmpty() || QByteArray(QTest::currentDataTag()) == "not a select")
        QCOMPARE(viaLibpq.columns, columns);
    if (count > 0)
        QVERIFY2(sameValue(viaLibpq.rows.at(0).value(0), first, &why), qPrintable(why));

    // The same as through Qt's driver, value by value.
    QCOMPARE(viaLibpq.count, viaQt.count);
    QCOMPARE(viaLibpq.columns, viaQt.columns);
    QCOMPARE(viaLibpq.rows.size(), viaQt.rows.size());
    for (qsizetype r = 0; r < viaQt.rows.size(); ++r) {
        QCOMPARE(viaLibpq.rows.at(r).size(), viaQt.rows.at(r).size());
        for (qsizetype c = 0; c < viaQt.rows.at(r).size(); ++c)
            QVERIFY2(sameValue(viaLibpq.rows.at(r).at(c), viaQt.rows.at(r).at(c), &why),
                     qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(why)));
    }

    // Whether libpq read it, and the same rows when it did.
    QSqlDatabase db = dbconn::acquire(dbconn::resolve(QStringLiteral("DB_MIS1")), &why);
    QVERIFY2(db.isOpen(), qPrintable(why));
    QStringList names;
    RowSet rows;
    QString error;
    const auto state = dbaccess::detail::readPostgres(db, sql, &names, &rows, &error, values);
    dbconn::release(db);
    // readPostgres either reads the select or declines it; failing is never the right answer for
    // these cases.
    QVERIFY2(state != dbaccess::detail::DirectRead::Failed, qPrintable(error));
    // The direct column says which of the two it must answer.
    QCOMPARE(state == dbaccess::detail::DirectRead::Done, direct);
    if (direct) {
        QCOMPARE(names, viaQt.columns);
        QCOMPARE(rows.size(), viaQt.rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < rows.at(r).size(); ++c)
                QVERIFY2(sameValue(rows.at(r).at(c), viaQt.rows.at(r).at(c), &why), qPrintable(why));
    }
}

void TstDbAccess::postgresReadErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    // The message is searched for the SQLSTATE in parentheses followed by QPSQL: .
    QTest::addColumn<QString>("state"); // the server's SQLSTATE in the message
    QTest::addColumn<bool>("sameText"); // the server's words are the same on both paths
    QTest::newRow("no such table") << "select * from mis.NoSuch" << QVariantList{} << "42P01" << true;
    QTest::newRow("no such column") << "select nothing from mis.Activity" << QVariantList{} << "42703" << true;
    // i runs 1 to 5 and 3 - i is zero at i = 3, so the select fails after two rows have been read;
    // no partial rows may remain.
    QTest::newRow("fails after some rows") << "select 1 / (3 - i) from generate_series(1, 5) i" << QVariantList{} << "22012"
                                           << true;
    // The bound cases can word the server's message differently on the two paths, so only the
    // state is compared.
    QTest::newRow("bound value of the wrong kind") << "select * from mis.Activity where Budget_Amt = ?"
                                                   << QVariantList{QString("abc")} << "22P02" << false;
    // One value for two marks: no state is checked, only the failure itself.
    QTest::newRow("too few values") << "select * from mis.Activity where act_id = ? and dep_id = ?"
                                    << QVariantList{QString("x")} << "" << false;
}

// A failed select answers -1, holds no rows and is reported once, with the
// server's message and state, on both paths; inside a transaction the
// transaction is then failed (further selects fail) until rolled back.
void TstDbAccess::postgresReadErrors()
{
    if (!m_pg)
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, state);
    QFETCH(bool, sameText);
    QDir::setCurrent(m_pg->workdir());
    QString why;
    // This test reads Activity and expects four rows, so rows changed by an earlier writing test
    // are put back first.
    if (m_dirty.remove(m_pg.get()))
        QVERIFY2(m_pg->exec(QStringLiteral("DB_MIS1"), kRows, &why), qPrintable(why));
    dbaccess::SqlErrorGuard guard;
    // One failure on each path.
    guard.expect(2);
    const ReadResult viaQt = readThroughComponent(sql, values, false);
    const ReadResult viaLibpq = readThroughComponent(sql, values, true);
    for (const ReadResult *r : {&viaQt, &viaLibpq}) {
        QCOMPARE(r->count, -1);
        QVERIFY(r->rows.isEmpty());
        // Each path reports its failure exactly once.
        QCOMPARE(r->messages.size(), 1);
        if (!state.isEmpty())
            QVERIFY2(r->messages.first().contains(QStringLiteral("(%1) QPSQL: ").arg(state)), qPrintable(r->messages.first()));
    }
    if (sameText)
        QCOMPARE(viaLibpq.messages.first().section(QStringLiteral(" QPSQL: "), 0, 0),
                 viaQt.messages.first().section(QStringLiteral(" QPSQL: "), 0, 0));

    // Each path is run inside an explicit transaction as well.
    for (bool direct : {false, true}) {
        dbaccess::detail::setDirectReads(direct);
        DB_MIS1 db;
        QVERIFY(db.beginTransaction());
        // The failing select and the refused select after it.
        guard.expect(2);
        QCOMPARE(values.isEmpty() ? db.SQLSELECT(sql) : db.selectBound(sql, values), -1);
        const int before = dbaccess::sqlErrorCount();
        // Once a statement has failed, PostgreSQL refuses further statements in the same
        // transaction with SQLSTATE 25P02, so this select fails too and adds one error.
        QCOMPARE(db.SQLSELECT(QStringLiteral("select act_id from mis.Activity")), -1);
        QCOMPARE(dbaccess::sqlErrorCount(), before + 1);
        QVERIFY(dbaccess::sqlErrors().last().message.contains(QLatin1String("(25P02)")));
        // The rollback clears the failed state, and the same select then reads the four rows.
        db.rollbackTransaction();
        QCOMPARE(db.SQLSELECT(QStringLiteral("select act_id from mis.Activity")), 4);
        dbaccess::detail::setDirectReads(true);
    }
}

// ---------------------------------------------------------------------------
// The pool under the connection classes (PostgreSQL only).

namespace {

// pg_backend_pid names the server process behind the connection, so equal results mean the pool
// handed back the same connection. -1 when the select fails.
qint64 serverPid(DB_MIS1 &db)
{
    if (db.SQLSELECT(QStringLiteral("select pg_backend_pid() as pid")) != 1)
        return -1;
    return db.FIELDVALUE(0, 0, QStringLiteral("pid")).toLongLong();
}

} // namespace

void TstDbAccess::connectionPool_data()
{
    // The state the first object leaves on its connection before it is destroyed and the
    // connection goes back to the pool.
    QTest::addColumn<QString>("left");       // what the first user leaves behind
    QTest::addColumn<bool>("samePid");       // the second user gets the same server process
    QTest::addColumn<int>("noteRows");       // rows of mis.Note the second user sees
    QTest::newRow("clean close: reused") << "nothing" << true << 0;
    // A connection left inside a transaction is closed instead of kept, so its uncommitted row is
    // gone and the next user gets a new process.
    QTest::newRow("open transaction: closed, its row undone") << "transaction" << false << 0;
    QTest::newRow("failed transaction: closed") << "failed transaction" << false << 0;
    // The connection is reused, but the temporary table no longer exists for the next user.
    QTest::newRow("temporary table: reused, table dropped") << "temp table" << true << 0;
    // The process is ended from outside while the connection is idle; the next user must get a
    // working new connection.
    QTest::newRow("server process ended: a new connection") << "terminated" << false << 0;
    QTest::newRow("committed row stays") << "committed" << true << 1;
}

void TstDbAccess::connectionPool()
{
    if (!m_pg)
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");
    QFETCH(QString, left);
    QFETCH(bool, samePid);
    QFETCH(int, noteRows);
    QDir::setCurrent(m_pg->workdir());
    // mis.Note is emptied and written, so the fixture is put back afterwards.
    m_dirty.insert(m_pg.get());
    // Empties this thread's idle pool so the counts below refer only to this test's connection.
    dbconn::closeIdle();
    dbaccess::SqlErrorGuard guard;
    qint64 first = -1;
    {
        DB_MIS1 db;
        QVERIFY(db.CONNECTED());
        first = serverPid(db);
        QVERIFY(first > 0);
        QVERIFY(db.SQLEXECUTE(QStringLiteral("delete from mis.Note")) >= 0);
        if (left == QLatin1String("transaction")) {
            // The transaction is started with plain SQL, behind the component's own transaction
            // calls.
            db.SQLEXECUTE(QStringLiteral("begin"));
            QCOMPARE(db.SQLEXECUTE(QStringLiteral("insert into mis.Note (Id, Body) values (1, 'x')")), 1);
        } else if (left == QLatin1String("failed transaction")) {
            db.SQLEXECUTE(QStringLiteral("begin"));
            guard.expect(1);
            // The failed insert leaves the server transaction in its failed state.
            QCOMPARE(db.SQLEXECUTE(QStringLiteral("insert into mis.NoSuchTable values (1)")), -1);
        } else if (left == QLatin1String("temp table")) {
            db.SQLEXECUTE(QStringLiteral("create temporary table scratch (x int)"));
        } else if (left == QLatin1String("committed")) {
            QCOMPARE(db.SQLEXECUTE(QStringLiteral("insert into mis.Note (Id, Body) values (1, 'x')")), 1);
        }
    }
    QCOMPARE(connectionsInUse(), 0);
    // The two transaction rows must have closed the connection. Every other row keeps one idle
    // connection.
    QCOMPARE(dbconn::idleCount(), left.contains(QLatin1String("transaction")) ? 0 : 1);
    if (left == QLatin1String("terminated")) {
        QString why;
        // Ends the idle connection's server process through the backend's own connection.
        QVERIFY2(m_pg->exec(QStringLiteral("DB_MIS1"), {QStringLiteral("select pg_terminate_backend(%1)").arg(first)}, &why),
                 qPrintable(why));
    }
    DB_MIS1 db;
    QVERIFY(db.CONNECTED());
    QCOMPARE(serverPid(db) == first, samePid);
    // Only the committed row is visible. The insert inside the open transaction was undone.
    QCOMPARE(db.SQLSELECT(QStringLiteral("select * from mis.Note")), noteRows);
    if (left == QLatin1String("temp table")) {
        guard.expect(1);
        // The temporary table did not survive the handover, so this select fails and records one
        // error.
        QCOMPARE(db.SQLSELECT(QStringLiteral("select * from scratch")), -1);
    }
}

void TstDbAccess::connectionPoolPerThread()
{
    if (!m_pg)
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");
    QDir::setCurrent(m_pg->workdir());
    // Starts this thread's idle pool empty.
    dbconn::closeIdle();
    qint64 mainPid = -1;
    {
        DB_MIS1 db;
        mainPid = serverPid(db);
    }
    // The object gave its connection back, leaving exactly one idle connection in this thread's
    // pool.
    QCOMPARE(dbconn::idleCount(), 1);
    // Another thread never gets this thread's idle connection; it keeps its
    // own, closed when the thread ends.
    qint64 threadPid = -1;
    int idleInThread = -1;
    // The thread's object cannot take the main thread's idle connection, so it opens its own, with
    // a different server process.
    std::thread([&] {
        {
            DB_MIS1 db;
            threadPid = serverPid(db);
        }
        // Read inside the thread: the thread's own pool now holds the connection it gave back.
        idleInThread = dbconn::idleCount();
    }).join();
    QVERIFY(threadPid > 0);
    QVERIFY(threadPid != mainPid);
    QCOMPARE(idleInThread, 1);
    // The main thread's idle connection was left untouched by the thread.
    QCOMPARE(dbconn::idleCount(), 1);
    DB_MIS1 again;
    // The main thread gets its own idle connection back: the same server process as before.
    QCOMPARE(serverPid(again), mainPid);
}

void TstDbAccess::lostSessionEndedOnlyIfTheSame_data()
{
    // Added to the session's real start in microseconds. 0 seeks the session itself; -1 seeks one
    // that began a microsecond earlier.
    QTest::addColumn<qint64>("startOffsetUs"); // the start sought, after the session's own
    QTest::addColumn<bool>("startKnown");
    QTest::addColumn<bool>("gone");      // what the call answers
    QTest::addColumn<bool>("ended");     // the live session was ended
    // Id and start both match, so the session is ended and the call answers true.
    QTest::newRow("the same session: its id and its start") << qint64(0) << true << true << true;
    // The session sought began a microsecond before the one that holds its
    // id now (the server gave the id again after a crash): that one stays,
    // and the one sought is gone.
    QTest::newRow("another session under the same id") << qint64(-1) << true << true << false;
    // Without a known start the session cannot be identified, so nothing is ended and the call
    // answers false with a reason.
    QTest::newRow("the start not known: nothing ended") << qint64(0) << false << false << false;
}

// The server session of a lost connection is ended from a fresh connection
// only while it is still the same session, told by its process id and its
// start together.
void TstDbAccess::lostSessionEndedOnlyIfTheSame()
{
    if (!m_pg)
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");
    QFETCH(qint64, startOffsetUs);
    QFETCH(bool, startKnown);
    QFETCH(bool, gone);
    QFETCH(bool, ended);
    QDir::setCurrent(m_pg->workdir());
    const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"));
    // Two connections opened directly, outside the pool: live is the session to end and looker
    // checks the result afterwards.
    QSqlDatabase live = dbconn::open(spec);
    QSqlDatabase looker = dbconn::open(spec);
    QVERIFY(live.isOpen() && looker.isOpen());
    // Both connections are closed however the test ends, including the row where live is ended
    // under it.
    const auto closeBoth = qScopeGuard([&] {
        dbconn::close(live);
        dbconn::close(looker);
    });
    dbaccess::ServerSession session;
    {
        QSqlQuery q(live);
        // Reads live's own process id and its start in whole microseconds since the epoch, the
        // form startUs holds.
        QVERIFY(q.exec(QStringLiteral("select pid, (extract(epoch from backend_start) * 1000000)::bigint"
                                      " from pg_stat_activity where pid = pg_backend_pid()"))
                && q.next());
        session.id = q.value(0).toInt();
        // 0 when the start is not known.
        session.startUs = startKnown ? q.value(1).toLongLong() + startOffsetUs : 0;
    }
    QVERIFY(session.id > 0);
    QString why;
    // Opens a fresh connection from spec and ends the session only when both the id and the start
    // match.
    QCOMPARE(dbaccess::endServerSession(spec, dbconn::Dialect::PostgreSQL, session, 10000, &why), gone);
    // A false answer must always come with a reason.
    QVERIFY2(gone || !why.isEmpty(), "no reason given");
    QSqlQuery q(looker);
    QVERIFY(q.prepare(QStringLiteral("select count(*) from pg_stat_activity where pid = ?")));
    q.addBindValue(session.id);
    QVERIFY(q.exec() && q.next());
    // A pid still present in pg_stat_activity means the live session was not ended.
    QCOMPARE(q.value(0).toLongLong(), ended ? 0 : 1);
}

// Runs without a GUI application. The core event loop is still there, which readFailuresAreTold
// drives through processEvents.
QTEST_GUILESS_MAIN(TstDbAccess)
#include "tst_dbaccess.moc"
