// The movement saves send their statements with bound values, prepared once
// per kept connection. These tests hold that the bound statements find and
// change exactly what the statements with the values written into the text
// did, on the real SQLite and PostgreSQL databases of the fixture:
//   - the sub-activity's figures read for a year and id (quotes, Thai text,
//     blanks before and after, no value);
//   - a sum column changed by amounts at the edges (the stored value and its
//     kind compared with the text statement's);
//   - saves one after the other on kept connections: consecutive numbers,
//     the statements kept on the server (PostgreSQL), a table that gains a
//     column, and on SQLite the mis table that takes the write lock kept
//     with the connection and read again when it is gone.
#include "foundation/dbaccess/apart.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/dbaccess/transactionguard.h"
#include "foundation/sqltext.h"
#include "movementfixture.h"
#include "movements/allotment.h"
#include "movements/disbursement.h"
#include "movements/movementsave.h"
#include "movements/transfer.h"
#include "shell/sharedstate.h"

#include <QtTest>

using movtest::kActA;
using movtest::kActB;

namespace {

movements::DisbursementInput disbursement(const QString &act, qint64 satang)
{
    movements::DisbursementInput in = movtest::disbursementInput(act, satang);
    in.item = QStringLiteral("ซื้อวัสดุ 'ด่วน'");
    return in;
}

// The stored paid sum of kActA as the database shows it, with its kind on
// SQLite (a whole number and a fraction of the same amount are told apart).
QString paidAsStored(DB_MIS1 &conn)
{
    const bool sqlite = conn.dialect() == dbconn::Dialect::SQLite;
    const QString sql = sqlite ? QStringLiteral("select typeof(paid_amt) || ':' || paid_amt from mis.Activity"
                                                " where Budget_Year='2562' and act_id='101001010122'")
                               : QStringLiteral("select paid_amt::text from mis.Activity"
                                                " where Budget_Year='2562' and act_id='101001010122'");
    const Row r = QZ_SQLSELECTTOARRAY(sql, &conn, {}, false);
    return r.isEmpty() ? QStringLiteral("(no row)") : DB_KELD1::valueText(r.value(0));
}

} // namespace

class TstBoundSaves : public QObject
{
    Q_OBJECT
    movtest::MovementDbs m_dbs;

private slots:
    void initTestCase();
    void init() { shell::resetSharedState(); }
    void figuresAsWithText_data();
    void figuresAsWithText();
    void sumUpdateAsWithText_data();
    void sumUpdateAsWithText();
    void savesOnKeptConnections_data();
    void savesOnKeptConnections();
    void keptSelectsAfterNewColumns();
    void keptLockTableGone();
};

void TstBoundSaves::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstBoundSaves::figuresAsWithText_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("act");
    QTest::addColumn<bool>("found");
    // kActA: budget 1,000.00, paid 300.00 (the fixture). Trailing blanks of a
    // value are dropped (as from a literal), leading ones are not; no value
    // is a single blank; quotes and Thai text are plain characters.
    struct Case
    {
        const char *name;
        QString year, act;
        bool found;
    };
    const QList<Case> cases = {
        {"the id", QStringLiteral("2562"), kActA, true},
        {"blanks after", QStringLiteral("2562  "), kActA + QStringLiteral("   "), true},
        {"blank before", QStringLiteral("2562"), QStringLiteral(" ") + kActA, false},
        {"quote", QStringLiteral("2562"), QStringLiteral("1010'01010122"), false},
        {"quote in year", QStringLiteral("25'62"), kActA, false},
        {"Thai", QStringLiteral("2562"), QStringLiteral("กิจกรรม๑"), false},
        {"no value", QStringLiteral("2562"), QString(), false},
        {"SQL in the id", QStringLiteral("2562"), QStringLiteral("x' or '1'='1"), false},
    };
    for (const char *backend : {"sqlite", "postgres"})
        for (const Case &c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(backend), QLatin1String(c.name))))
                << QString::fromLatin1(backend) << c.year << c.act << c.found;
}

void TstBoundSaves::figuresAsWithText()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, year);
    QFETCH(QString, act);
    QFETCH(bool, found);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 conn;
    QVERIFY(conn.CONNECTED());
    for (const bool locked : {false, true}) {
        dbaccess::TransactionGuard tx(conn);
        QVERIFY(tx.begun());
        const QString text = movements::activityRowSql(year, act);
        const movements::DisbursementFigures byText =
            movements::readDisbursementFigures(conn, locked ? movements::lockedSelect(conn, text) : text);
        const movements::DisbursementFigures bound = movements::readSavedFigures(conn, year, act, locked);
        QCOMPARE(bound.found, found);
        QCOMPARE(byText.found, found);
        QCOMPARE(bound.actName, byText.actName);
        QCOMPARE(bound.depId, byText.depId);
        QCOMPARE(bound.budget.satang(), byText.budget.satang());
        QCOMPARE(bound.income.satang(), byText.income.satang());
        QCOMPARE(bound.paid.satang(), byText.paid.satang());
        QCOMPARE(bound.transferIn.satang(), byText.transferIn.satang());
        QCOMPARE(bound.transferOut.satang(), byText.transferOut.satang());
        if (found) {
            QCOMPARE(bound.actName, QStringLiteral("จัดซื้อวัสดุการเรียนการสอน"));
            QCOMPARE(bound.depId, QStringLiteral("01000"));
            QCOMPARE(bound.budget.satang(), 100000);
            QCOMPARE(bound.paid.satang(), 30000);
            QCOMPARE(bound.broughtForward().satang(), 85000); // 1,000 + 200 - 50 - 300
        }
    }
}

void TstBoundSaves::sumUpdateAsWithText_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<qint64>("amount"); // satang
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("changed"); // what the run answers: 1 done, 0 no row
    struct Case
    {
        const char *name;
        qint64 amount;
        QString year;
        int changed;
    };
    const QList<Case> cases = {
        {"one satang", 1, QStringLiteral("2562"), 1},
        {"whole baht", 10000, QStringLiteral("2562"), 1},
        {"fraction", 12345, QStringLiteral("2562"), 1},
        {"binary fraction", 10, QStringLiteral("2562"), 1}, // 0.10 has no exact double
        {"below zero", -1, QStringLiteral("2562"), 1},
        {"back to a whole number", -30000, QStringLiteral("2562"), 1},
        {"largest with room", 99999999999999LL, QStringLiteral("2562"), 1}, // 999,999,999,999.99
        {"no such year", 100, QStringLiteral("25'62"), 0},
    };
    for (const char *backend : {"sqlite", "postgres"})
        for (const Case &c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(backend), QLatin1String(c.name))))
                << QString::fromLatin1(backend) << c.amount << c.year << c.changed;
}

void TstBoundSaves::sumUpdateAsWithText()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(qint64, amount);
    QFETCH(QString, year);
    QFETCH(int, changed);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 conn;
    QVERIFY(conn.CONNECTED());
    const Amount a = Amount::fromSatang(amount);
    // The same change, bound and as text, each in a transaction rolled back
    // afterwards, read back inside it.
    QString stored[2];
    for (int way = 0; way < 2; ++way) {
        dbaccess::TransactionGuard tx(conn);
        QVERIFY(tx.begun());
        conn.GS_CLEARSTATEMENT();
        if (way == 0) {
            movements::queueSumUpdate(conn, QStringLiteral("paid_amt"), QStringLiteral("+"), a, year, kActA);
        } else {
            conn.GS_ADDSTATEMENT(QStringLiteral("update mis.Activity set paid_amt=paid_amt+") + a.toSqlText()
                                 + QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(year)
                                 + QStringLiteral(" and act_id=") + QZ_SQLSTRING(kActA));
            conn.gsExpectRows(1);
        }
        const int ran = conn.SQLEXECUTERUNAUTO();
        QCOMPARE(ran > 0 ? 1 : ran, changed);
        if (changed == 0) {
            QVERIFY(!conn.inTransaction()); // a missed row undoes the transaction
            continue;
        }
        stored[way] = paidAsStored(conn);
        const Row r = QZ_SQLSELECTTOARRAY(QStringLiteral("select paid_amt from mis.Activity where Budget_Year='2562'"
                                                         " and act_id='101001010122'"),
                                          &conn, {}, false);
        QCOMPARE(movtest::satang(r.value(0)), 30000 + amount); // 300.00 + the amount
        tx.rollback();
    }
    QCOMPARE(stored[0], stored[1]);
    QCOMPARE(paidAsStored(conn), conn.dialect() == dbconn::Dialect::SQLite ? QStringLiteral("integer:300")
                                                                          : QStringLiteral("300.00"));
}

void TstBoundSaves::savesOnKeptConnections_data()
{
    movtest::addBackendColumn();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

void TstBoundSaves::savesOnKeptConnections()
{
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    dbconn::closeIdle();
    dbaccess::testing::forgetMarkTables(); // the first commit removes the old marks
    const quint64 opened = dbconn::newConnectionCount();
    // The counter stands at 41: a disbursement takes the counter after its
    // increment (42, 43 ...), so the numbers run 62000042, 62000043 ...
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        DB_MIS1 conn; // a connection per save, as the forms open them
        const movements::DisbursementSaved s = movements::saveDisbursement(conn, disbursement(kActB, 1000 + i));
        QCOMPARE(int(s.outcome.kind), int(movements::SaveOutcome::Saved));
        numbers << s.outcome.number;
    }
    QCOMPARE(numbers, (QStringList{"62000042", "62000043", "62000044"}));
    dbconn::waitForRunsApart();
    // One connection for the saves, kept; and one of its own for the
    // removal of old marks after the first commit.
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(2));
    // kActB: paid 40,000.00 + 10.00 + 10.01 + 10.02.
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", "select paid_amt from mis.Activity where act_id='101001010241'")),
             4000000 + 3003);
    QCOMPARE(db->scalar("DB_MIS1", "select Item from mis.ActivityPaid where CutPaid_No='62000043'").toString(),
             QStringLiteral("ซื้อวัสดุ 'ด่วน'"));
    // A refusal in between (more than the balance of kActA, 850.00) takes no
    // number and changes nothing.
    {
        DB_MIS1 conn;
        const movements::DisbursementSaved s = movements::saveDisbursement(conn, disbursement(kActA, 85001));
        QCOMPARE(int(s.outcome.kind), int(movements::SaveOutcome::Refused));
        QCOMPARE(s.outcome.refusal, movements::kMsgIncomplete);
    }
    {
        DB_MIS1 conn;
        const movements::DisbursementSaved s = movements::saveDisbursement(conn, disbursement(kActA, 85000));
        QCOMPARE(s.outcome.number, QStringLiteral("62000045"));
    }
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", "select paid_amt from mis.Activity where act_id='101001010122'")),
             30000 + 85000);
    if (backend == QLatin1String("postgres")) {
        // On the kept connection: the counter's increment (answering the
        // counter) and the figures prepared under the program's names, the
        // insert and the sum update through Qt's driver.
        DB_MIS1 conn;
        QCOMPARE(conn.SQLSELECT(QStringLiteral("select count(*) from pg_prepared_statements"
                                               " where name like 'budget_select_%'")),
                 1);
        QCOMPARE(conn.FIELDVALUE(0, 0, 0).toLongLong(), 2);
        QCOMPARE(conn.SQLSELECT(QStringLiteral("select count(*) from pg_prepared_statements"
                                               " where name like 'qpsqlpstmt_%'")),
                 1);
        QCOMPARE(conn.FIELDVALUE(0, 0, 0).toLongLong(), 2);
    }
}

// PostgreSQL: a statement kept prepared fails if the columns it selects
// change; the kept selects name their columns, so a table that gains a
// column (an upgrade by another program) does not fail the next save.
void TstBoundSaves::keptSelectsAfterNewColumns()
{
    if (!budgetdb::TestDb::postgresAvailable())
        QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");
    QString error;
    budgetdb::TestDb *db = m_dbs.use(QStringLiteral("postgres"), &error);
    QVERIFY2(db, qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    {
        DB_MIS1 conn;
        QCOMPARE(movements::saveDisbursement(conn, disbursement(kActB, 100)).outcome.number,
                 QStringLiteral("62000042"));
    }
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                          {QStringLiteral("alter table mis.Activity add column Extra_Note text"),
                           QStringLiteral("alter table mis.RunNo add column Extra_No integer")},
                          &error),
             qPrintable(error));
    {
        DB_MIS1 conn;
        QCOMPARE(movements::saveDisbursement(conn, disbursement(kActB, 100)).outcome.number,
                 QStringLiteral("62000043"));
    }
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                          {QStringLiteral("alter table mis.Activity drop column Extra_Note"),
                           QStringLiteral("alter table mis.RunNo drop column Extra_No")},
                          &error),
             qPrintable(error));
    dbconn::closeIdle();
}

// SQLite: the mis table whose empty DELETE takes the write lock is kept with
// the connection; when another program dropped it, the save reads the name
// again instead of failing.
void TstBoundSaves::keptLockTableGone()
{
    QString error;
    budgetdb::TestDb *db = m_dbs.use(QStringLiteral("sqlite"), &error);
    QVERIFY2(db, qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    dbconn::closeIdle();
    // "AAA" sorts before every table of the schema, so it takes the lock.
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {QStringLiteral("create table mis.AAA (x integer)")},
                         &error),
             qPrintable(error));
    {
        DB_MIS1 conn;
        QCOMPARE(movements::saveDisbursement(conn, disbursement(kActB, 100)).outcome.number,
                 QStringLiteral("62000042"));
    }
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {QStringLiteral("drop table mis.AAA")}, &error),
             qPrintable(error));
    dbconn::waitForRunsApart(); // a removal of old marks after the first commit has its own connection
    const quint64 opened = dbconn::newConnectionCount();
    {
        DB_MIS1 conn;
        QCOMPARE(movements::saveDisbursement(conn, disbursement(kActB, 100)).outcome.number,
                 QStringLiteral("62000043"));
    }
    QCOMPARE(dbconn::newConnectionCount(), opened); // the kept connection, not a new one
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", "select paid_amt from mis.Activity where act_id='101001010241'")),
             4000000 + 200);
    dbconn::closeIdle();
}

QTEST_MAIN(TstBoundSaves)
#include "tst_boundsaves.moc"
