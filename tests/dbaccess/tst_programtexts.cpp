// SQL texts of the kind the forms and reports send, in SQL Server's dialect,
// through the component against the demo databases built by db/: on SQLite and
// on PostgreSQL each runs without an SQL error, and both backends give the
// same rows. A dialect slip that silently changes an answer shows up as a
// difference between the two.
#include "db/testing/testdb.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/sqltext.h"

#include <QDir>
#include <QtTest>
#include <algorithm>
#include <memory>

// Each row runs the same text against the SQLite demo database and, when a server is reachable,
// against the PostgreSQL one, then compares the normalised rows exactly.
class TstProgramTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRowsOnBothBackends_data();
    void sameRowsOnBothBackends();

private:
    // Rows as texts: numbers with two decimals, dates yyyy-mm-dd.
    static QStringList normalised(const RowSet &rows, bool ordered);
    // Switches the process-wide current directory to the database's work directory before
    // querying; cleanupTestCase restores the start directory.
    QStringList run(budgetdb::TestDb &db, const QString &sql, bool ordered);

    // Always built; a failure to build it fails the whole test case.
    std::unique_ptr<budgetdb::TestDb> m_sqlite;
    // Null when no PostgreSQL server is available; each case then checks SQLite alone.
    std::unique_ptr<budgetdb::TestDb> m_pg;
    QString m_startDir;
};

void TstProgramTexts::initTestCase()
{
    m_startDir = QDir::currentPath();
    m_sqlite = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo);
    QVERIFY2(m_sqlite->ok(), qPrintable(m_sqlite->error()));
    // Built only when a server is available, but a server that cannot build the demo database
    // still fails setup.
    if (budgetdb::TestDb::postgresAvailable()) {
        m_pg = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::PostgreSQL, budgetdb::TestDb::Demo);
        QVERIFY2(m_pg->ok(), qPrintable(m_pg->error()));
    }
}

void TstProgramTexts::cleanupTestCase()
{
    m_pg.reset();
    m_sqlite.reset();
    // The databases are destroyed before the start directory is restored.
    QDir::setCurrent(m_startDir);
}

// Writing every number as two-decimal text makes an integer 20 from one backend and 20.0 from the
// other both read 20.00. A row of qint64 3 and "A" becomes "3.00|A".
QStringList TstProgramTexts::normalised(const RowSet &rows, bool ordered)
{
    QStringList out;
    for (const Row &row : rows) {
        QStringList cells;
        for (const Value &v : row)
            cells << (isNumber(v) ? QString::number(v.toDouble(), 'f', 2) : DB_KELD1::valueText(v));
        out << cells.join(QLatin1Char('|'));
    }
    // Texts without ORDER BY may return rows in any order, so their joined rows are sorted before
    // comparison; ordered texts keep the backend's order.
    if (!ordered)
        std::sort(out.begin(), out.end());
    return out;
}

QStringList TstProgramTexts::run(budgetdb::TestDb &db, const QString &sql, bool ordered)
{
    QDir::setCurrent(db.workdir());
    return normalised(QZ_SQLSELECTDBTOARRAY(sql, new DB_MIS1, {}, true), ordered);
}

void TstProgramTexts::sameRowsOnBothBackends_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("ordered");
    // The minimum stops both backends from agreeing on an empty or near-empty answer.
    QTest::addColumn<int>("minRows");
    auto row = [](const char *name, const QString &sql, bool ordered, int minRows) {
        QTest::newRow(name) << sql << ordered << minRows;
    };
    row("movement list", "select CutPaid_no,CutPaid_Date,Item,Cut_Amt,chk from mis.ActivityPaid  where  act_id="
            + QZ_SQLSTRING("103101020521") + "  and chk not IN ('x','X') ", false, 1);
    // The id passes through dbaccess::typedCode in lower case and must still match at least one
    // row on both backends.
    row("sub-activity by id typed in lower case", "select * from mis.v_Activity2  where  Budget_Year=" + QZ_SQLSTRING("2562")
            + " and act_id=" + QZ_SQLSTRING(dbaccess::typedCode("b01101010122")), false, 1);
    row("sums by budget type and department",
        "select Left(act_id,1) AS BudgetType_Id,dep_id,sum(Cut_Amt) AS Paid_Amount from mis.v_ActivityPaid where CutPaid_Date<='"
            "2019-03-31' group by Left(act_id,1),dep_id", false, 5);
    row("balances by department", "select a.dep_id,b.dep_name,sum(a.Budget_Amt+a.TransferIn_Amt-a.TransferOut_Amt) AS Balance_Amt "
            "from mis.Activity a left join mis.Department b on a.dep_id=b.dep_id group by a.dep_id,b.dep_name order by a.dep_id", true, 5);
    row("faculties", "select left(dep_id,2) as dep_id,dep_name from mis.Department where (dep_id like '%000' or dep_id like '%00 ')",
        false, 3);
    row("faculty names joined",
        "select a.act_id, b.DepType_Name from mis.Activity a left join ( select left(dep_id,2) as DepType_Id,dep_name as DepType_Name "
            "from mis.Department where  dep_id like '__000') b on left(a.Dep_id,2)=b.DepType_Id ", false, 100);
    // Here + joins texts, so both backends must concatenate rather than add.
    row("expense group keys joined by +",
        "select Left(act_id,1)+substring(act_id,11,1) AS PaidType_Id,dep_id,sum(Budget_Amt) AS Budget_Amt from mis.Activity "
            "group by Left(act_id,1)+substring(act_id,11,1),dep_id", false, 5);
    row("parenthesised union members",
        "select * from  ((select Dep_Id,'1' AS BGType,SubString(Act_Id,11,1) AS PGI_ID,Sum(VC_Amount2) AS Pay1_Amt "
            "from mis.v_VCPaid_Item where Left(PaidVC_No,2)='62' and h_Chk not IN ('x','X') group by Dep_Id,SubString(Act_Id,11,1)) "
            " UNION (select Dep_Id,'2' AS BGType,Left(PGI_ID,1) AS PGI_ID,Sum(VC_Amount2) AS Pay1_Amt from mis.v_VCPaid_Item "
            "where Left(PaidVC_No,2)='62' group by Dep_Id,Left(PGI_ID,1)) ) a order by  Dep_Id,BGType,PGI_ID", true, 5);
    // isnull must turn the missing sums of departments without payments into 0.00 on both
    // backends.
    row("missing sums read zero",
        "select a.*,isnull(b.Pay1_Amt,0.00) AS Pay1_Amt from mis.Department a left join (select Dep_Id,Sum(VC_Amount2) AS Pay1_Amt "
            "from mis.v_VCPaid_Item where left(PaidVC_No,2)='62' and h_Chk not IN ('x','X') group by Dep_Id) b "
            "on a.Dep_Id=b.Dep_Id order by a.Dep_Id", true, 30);
    row("length without trailing blanks", "select Budget_Id from mis.gf_buy_head where len(Budget_Id)>5 ", false, 10);
    // For a Paid_Date text laid out like 31/01/2562, the three pieces give 25620131, which is
    // compared as text.
    row("dates of the finance side joined by +",
        "select PaidVC_No from mis.v_VCPaid_Item where (substring(Paid_Date,7,4)+substring(Paid_Date,4,2)+substring(Paid_Date,1,2))"
            "<='25620131'", false, 10);
    // Unmatched transfers have a null Dep_Id. SQLite sorts nulls first in ascending order and
    // PostgreSQL sorts them last, so this ordered comparison holds only if the two are brought
    // into line.
    row("missing names sort first",
        "select a.Transfer_No, b.Dep_Id from mis.ActivityTransfer a left join mis.v_Activity2 b on a.act_id2=b.act_id "
            "order by b.Dep_Id, a.Transfer_No", true, 10);
    row("balance guard", "select act_id from mis.Activity where (income_amt+transferin_amt-paid_amt)>=0.10", false, 10);
    row("counter row", "SELECT * FROM mis.RunNo ", false, 1);
}

void TstProgramTexts::sameRowsOnBothBackends()
{
    QFETCH(QString, sql);
    QFETCH(bool, ordered);
    QFETCH(int, minRows);
    // The guard reports any unexpected SQL error on either backend.
    dbaccess::SqlErrorGuard guard;
    const QStringList onSqlite = run(*m_sqlite, sql, ordered);
    // The minimum is checked on SQLite before PostgreSQL is consulted, so even a skipped row has
    // had that check.
    QVERIFY2(onSqlite.size() >= minRows, qPrintable(QString::number(onSqlite.size())));
    if (!m_pg)
        QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset): SQLite alone was checked");
    const QStringList onPg = run(*m_pg, sql, ordered);
    // This is exact list equality: the same row count, the same cells and, for ordered texts, the
    // same order.
    QCOMPARE(onPg, onSqlite);
}

QTEST_GUILESS_MAIN(TstProgramTexts)
#include "tst_programtexts.moc"
