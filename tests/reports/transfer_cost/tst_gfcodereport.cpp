// The GF code comparison (FORMBGFREPORT1) on the hand-made year of
// costfixture.h, cell by cell, formulas included.
#include "costfixture.h"
#include "reportdumps.h"

#include "../common/dialogcheck.h"
#include "siteviews.h"
#include "app/formlayers.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/parallel.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "reports/transfer_cost/formbgfreport1.h"
#include "reports/transfer_cost/gfcodereport.h"
#include "shell/formregistry.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using budgetdb::TestDb;

namespace {

// One row per GF budget code, function, source of funds and sub-activity:
//   0662000000000001 / A: heads 62000101 (vouchers VC1 200 + 30 and VC2 70)
//     and 62000102 (VC3 45; VC4 500 is on a cancelled voucher): 345.00; the
//     cancelled head 62000105, the head 62000104 with the code "-" and the
//     2561 head 61000107 count nowhere;
//   0662000000000002 / B: head 62000103 without a voucher: 0.00;
//   0662999999999999 / Z99999999999: no GF codes (blanks) and no
//     sub-activity (columns 7-11, 13 and 17-21 empty): 0.00.
// The function and fund names are blanks: the GF codes carry none.
CostCells expected()
{
    CostCells e;
    auto formulas = [&](int r) {
        e.formula(r, 12, QStringLiteral("=I%1+J%1-K%1").arg(r));
        e.formula(r, 15, QStringLiteral("=L%1-M%1").arg(r));
        e.formula(r, 16, QStringLiteral("=L%1-N%1").arg(r));
    };
    const QString blank = QStringLiteral(" ");
    const QStringList row4 = {"0662000000000001", "งบดำเนินงาน ก", "06620000000001", blank, "6210001", blank,
                              "101101010121", "งานสอน"};
    for (int c = 0; c < row4.size(); ++c)
        e.text(4, 1 + c, row4[c]);
    e.number(4, 9, 1000);
    e.number(4, 10, 100);
    e.number(4, 11, 50);
    e.number(4, 13, 300);
    e.number(4, 14, 345);
    e.text(4, 17, QStringLiteral("แผนงาน ก"));
    e.text(4, 18, QStringLiteral("โครงการ ก"));
    e.text(4, 19, QStringLiteral("กิจกรรมหลัก ก"));
    e.text(4, 20, QStringLiteral("ค่าตอบแทน"));
    e.text(4, 21, QStringLiteral("01001"));
    formulas(4);

    const QStringList row5 = {"0662000000000002", "งบลงทุน ข", "06620000000002", blank, "6210002", blank,
                              "H01101010161", "งานพัสดุย่อย"};
    for (int c = 0; c < row5.size(); ++c)
        e.text(5, 1 + c, row5[c]);
    e.number(5, 9, 500);
    e.number(5, 10, 0);
    e.number(5, 11, 0);
    e.number(5, 13, 40);
    e.number(5, 14, 0);
    // No main activity H0110101 and no expense category 61: no names.
    e.text(5, 17, QStringLiteral("แผนงาน ก"));
    e.text(5, 18, QStringLiteral("โครงการ ก"));
    e.text(5, 21, QStringLiteral("11001"));
    formulas(5);

    e.text(6, 1, QStringLiteral("0662999999999999"));
    for (int c = 2; c <= 6; ++c)
        e.text(6, c, blank);
    e.number(6, 14, 0);
    formulas(6);
    return e;
}


// The select the report ran before it read only the voucher items of the
// heads' numbers: every head joined to every disbursement and every voucher
// group of its number, the groups joined to mis.v_gf_Activity. The report's
// select must give the same rows.
QString joinsSql()
{
    const auto heads = [](const char *table) {
        return QStringLiteral("select distinct Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Buy_Type,Buy_Name1,"
                              "Buy_Rem1,CutPaid_Order,Income_amt,Paid_Amt,Balance_Amt,Budget_Id,Chk from mis.%1 "
                              "where Budget_Year=? and Chk not in ('x','X') and len(Budget_Id)>5 ")
            .arg(QLatin1String(table));
    };
    return QStringLiteral("select g.Budget_Id,g.Budget_Name,g.Func_Id,g.Func_Name,g.Fund_Id,g.Fund_Name,g.Pay_Amt,Ac.* from (")
           + QStringLiteral("select r.Budget_Id,isnull(gf_B.Budget_Name,' ') as Budget_Name,isnull(gf_B.Func_Id,' ') as Func_Id,"
                            "isnull(gf_B.Func_Name,' ') as Func_Name,isnull(gf_B.Fund_Id,' ') as Fund_Id,"
                            "isnull(gf_B.Fund_Name,' ') as Fund_Name,r.Act_Id,sum(r.Pay_Amt) as Pay_Amt from (")
           + QStringLiteral("select gf_Buy.Act_Id,gf_Buy.Budget_Id,"
                            "sum(isnull(ActP.Paid_Count,1)*isnull(Pay_Buy.Pay_Amt,0.00)) as Pay_Amt from (")
           + heads("gf_buy_head") + QStringLiteral(" union all ") + heads("gf_buy2_head") + QStringLiteral(" union all ")
           + heads("gf_buy3_head")
           + QStringLiteral(") gf_Buy left join (select CutPaid_No,count(*) as Paid_Count from mis.ActivityPaid "
                            "group by CutPaid_No) ActP on gf_Buy.CutPaid_No=ActP.CutPaid_No ")
           + QStringLiteral("left join (select CutPaid_No,Sum(VC_Amount2) as Pay_Amt from mis.v_VCPaid_Item "
                            "where h_Chk not in ('x','X') group by CutPaid_No) Pay_Buy "
                            "on gf_Buy.CutPaid_No=Pay_Buy.CutPaid_No ")
           + QStringLiteral("group by gf_Buy.Act_Id,gf_Buy.Budget_Id")
           + QStringLiteral(") r left join mis.v_gf_Activity gf_B on r.Act_id=gf_B.Act_id and r.Budget_Id=gf_B.Budget_Id ")
           + QStringLiteral("group by r.Budget_Id,isnull(gf_B.Budget_Name,' '),isnull(gf_B.Func_Id,' '),"
                            "isnull(gf_B.Func_Name,' '),isnull(gf_B.Fund_Id,' '),isnull(gf_B.Fund_Name,' '),r.Act_Id ")
           + QStringLiteral(") g left join (select Act_Id,Act_Name,Budget_Amt,TransferIn_Amt,TransferOut_Amt,Paid_Amt,"
                            "PlanType_Name,ProjectType_Name,ActivityType_Name,PaidSubType_Name,Dep_Id from mis.v_Activity2) Ac "
                            "on g.Act_Id=Ac.Act_Id order by g.Budget_Id,g.Func_Id,g.Fund_Id,g.Act_Id");
}

// A row as the sheet shows it: amounts (fields 9-13) to the satang, no value
// apart from an empty text.
QString rowText(const Row &row)
{
    QStringList parts;
    for (int c = 0; c < row.size(); ++c) {
        if (!row.at(c).isValid() || row.at(c).isNull())
            parts << QStringLiteral("<none>");
        else if (c >= 8 && c <= 12)
            parts << QString::number(amountAt(row, c).toDouble(), 'f', 2);
        else
            parts << row.at(c).toString();
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

class TstGfCodeReport : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void rowsWithoutWorkbook();
    void partsOfTheCodes_data();
    void partsOfTheCodes();
    void manyRows();
    void repeatedHeads_data();
    void repeatedHeads();
    void yearOfTheHeads();
    void sameRowsAsTheJoins_data();
    void sameRowsAsTheJoins();
    void refusals();
    void siteViews_data();
    void siteViews();
    void failedPartsPrintNothing_data();
    void failedPartsPrintNothing();
    void dialog();
};

void TstGfCodeReport::report_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstGfCodeReport::report()
{
    QFETCH(int, backend);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGFREPORT1 form;
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(form.printButton()->isEnabled());
    QCOMPARE(ui.launcher.started.size(), 1);
    const QString path = year.reportFolder() + "BGFReport1_p.xlsx";
    const QString diff = expected().compare(path, 4, 21);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dump = compareReportDump(path, "transfer_cost", "bgfreport1.txt");
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
    // No title is written: the template's stays. No row was inserted, and
    // the 42 prepared rows below the three written (4-6) were removed: the
    // block ends with row 6.
    xlsx::Reader book(path);
    QCOMPARE(book.value(1, 1).toString(), QStringLiteral("รายการเปรียบเทียบรหัส ระบบ GFMIS"));
    QCOMPARE(book.numberFormat(6, 9), QStringLiteral("#,##0.00"));
    QCOMPARE(book.numberFormat(7, 9), QStringLiteral("General"));
}

void TstGfCodeReport::rowsWithoutWorkbook()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connectByYear(QStringLiteral("2562"));
    const RowSet rows = gfcode::read(run, QStringLiteral("2562"));
    QCOMPARE(rows.size(), 3);
    const QString diff = expected().compare(gfcode::rows(rows), 21);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// The rows read in ranges of the GF budget code are the three rows of the
// fixture (A 0662000000000001, B 0662000000000002, Z 0662999999999999) in
// their order, whatever the ranges: a code equal to where a part begins is
// in that part alone, and parts without codes (below, between or above the
// codes) add nothing. read() itself reads the fixture year in parts: the
// count of the coded heads, the codes where the parts begin, then the parts,
// more than one select besides.
void TstGfCodeReport::partsOfTheCodes_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QStringList>("starts");
    const QList<QPair<const char *, QStringList>> cases = {
        {"the read's own", {}},
        {"at B", {"0662000000000002"}},
        {"at each code", {"0662000000000001", "0662000000000002", "0662999999999999"}},
        {"below and above every code", {"0", "1"}},
        {"between B and Z, twice", {"0662000000000003", "0662000000000003", "0662999"}},
        {"a prefix of A and just past A", {"066200000000000", "06620000000000010"}},
    };
    for (int backend : {int(TestDb::SQLite), int(TestDb::PostgreSQL)})
        for (const auto &c : cases)
            QTest::addRow("%s, %s", backend == int(TestDb::SQLite) ? "sqlite" : "postgresql", c.first)
                << backend << c.second;
}

void TstGfCodeReport::partsOfTheCodes()
{
    QFETCH(int, backend);
    QFETCH(QStringList, starts);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    int reads = 0;
    ReportRun::setReadHook([&reads](int, ReportRun::ReadStage stage) {
        if (stage == ReportRun::ReadStage::Before)
            ++reads;
    });
    const auto noHook = qScopeGuard([] { ReportRun::setReadHook({}); });
    RowSet rows;
    {
        ReportRun run(nullptr, nullptr);
        run.connectByYear(QStringLiteral("2562"));
        rows = starts.isEmpty() ? gfcode::read(run, QStringLiteral("2562"))
                                : gfcode::readInParts(run, QStringLiteral("2562"), starts);
    }
    ReportRun::setReadHook({});
    if (starts.isEmpty())
        QVERIFY2(reads > 3 || parallel::processors() < 2, qPrintable(QString::number(reads)));
    else
        QCOMPARE(reads, int(starts.size()) + 1);
    QCOMPARE(rows.size(), 3);
    const QString diff = expected().compare(gfcode::rows(rows), 21);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// 47 rows: 2 rows inserted at row 7, rows 4-50 filled, each with its own
// formulas; the 44 added heads have codes but no sub-activity.
void TstGfCodeReport::manyRows()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QString values;
    for (int i = 1; i <= 44; ++i)
        values += QStringLiteral("%1('2562','6300%2','2019-02-01','Y000000000%2','01001','07620000000000%2',' ')")
                      .arg(i > 1 ? "," : "")
                      .arg(i, 2, 10, QLatin1Char('0'));
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.gf_buy_head (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,"
                                      "Budget_Id,Chk) values " + values));
    ScriptedSeams ui;
    FORMBGFREPORT1 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    xlsx::Reader book(year.reportFolder() + "BGFReport1_p.xlsx");
    QCOMPARE(book.value(4, 1).toString(), QStringLiteral("0662000000000001"));
    QCOMPARE(book.value(7, 1).toString(), QStringLiteral("0762000000000001"));
    QCOMPARE(book.value(49, 1).toString(), QStringLiteral("0762000000000043"));
    QCOMPARE(book.value(50, 1).toString(), QStringLiteral("0762000000000044"));
    QCOMPARE(book.formula(50, 12), QStringLiteral("=I50+J50-K50"));
    QCOMPARE(book.formula(50, 16), QStringLiteral("=L50-N50"));
    QCOMPARE(book.value(50, 14).toDouble(), 0.0);
    QCOMPARE(book.numberFormat(50, 14), QStringLiteral("#,##0.00"));
    QCOMPARE(book.lastRow(), 50);
}

void TstGfCodeReport::repeatedHeads_data()
{
    report_data();
}

// How often a head counts, on the fixture year (A: 345.00):
//   - a second, identical row of head 62000101 in the same table is the same
//     head: it adds nothing;
//   - the same head as a head of the third kind is another head: its
//     vouchers VC1 200 + 30 and VC2 70 count again, +300.00;
//   - two disbursements numbered 62000102 (years 2561 and 2562): the head
//     62000102 joins both, its voucher VC3 45 counts twice, +45.00.
// A: 345 + 300 + 45 = 690.00; B and Z stay 0.00; still three rows.
void TstGfCodeReport::repeatedHeads()
{
    QFETCH(int, backend);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    const QString head = QStringLiteral(
        "(Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Budget_Id,Chk) values "
        "('2562','62000101','2019-01-02','101101010121','01001','0662000000000001',' ')");
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.gf_buy_head " + head));
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.gf_buy3_head " + head));
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt) "
                                      "values ('2561','62000102','2018-01-03','101101010121',45),"
                                      "('2562','62000102','2019-01-03','101101010121',45)"));
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connectByYear(QStringLiteral("2562"));
    const RowSet rows = gfcode::read(run, QStringLiteral("2562"));
    QCOMPARE(rows.size(), 3);
    const QStringList codes = {QStringLiteral("0662000000000001"), QStringLiteral("0662000000000002"),
                               QStringLiteral("0662999999999999")};
    const QList<double> paid = {690.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(textAt(rows.at(i), 0), codes.at(i));
        QCOMPARE(amountAt(rows.at(i), 12).toDouble(), paid.at(i));
    }
}

// The chosen year picks the heads, bound as a value: 2561 heads in the
// current year's database are left out (above); a year with no heads
// reports nothing. A year whose database lacks the heads too.
void TstGfCodeReport::yearOfTheHeads()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    {
        ReportRun run(nullptr, nullptr);
        run.connectByYear(QStringLiteral("2562"));
        const RowSet rows = gfcode::read(run, QStringLiteral("2561"));
        // Only the head 61000107 of 2561: sub-activity A, no voucher.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(textAt(rows.first(), 0), QStringLiteral("0662000000000001"));
        QCOMPARE(amountAt(rows.first(), 12).toDouble(), 0.0);
        // A year with an apostrophe is a value like any other.
        QCOMPARE(gfcode::read(run, QStringLiteral("25'2")).size(), 0);
    }
    QVERIFY(!gfcode::sql().contains(QLatin1String("2562")));
    ScriptedSeams ui;
    FORMBGFREPORT1 form;
    QVERIFY(ReportDialog::setComboValue(form.yearCombo(), QStringLiteral("2561")));
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    QVERIFY(ui.launcher.started.isEmpty());
}

// The report's select against the joins it replaced (joinsSql), on the
// fixture year changed by each case, on both databases. Worked out by hand
// for each case (fixture: A 0662000000000001 345.00, B 0662000000000002
// 0.00, Z 0662999999999999 0.00):
//   - cancelled rows: on B's number 62000103, an item of a cancelled voucher
//     ("x", 8.00), an item of a voucher that does not exist (9.00), items
//     of 0.00 and 12.50 on
//     a valid voucher; a cancelled head of B ("x", 62000108) whose item of
//     100.00 is on that valid voucher: B 12.50;
//   - a head without sub-activity (NULL, code 0662000000000001, item 5.00):
//     a fourth row before A's (its function is blank), 5.00, no GF codes;
//   - GF codes: A's newest GF row names another code (A's row loses its
//     names), B's newest GF row names its code with another fund (6210009),
//     C (201201010131, code 0662000000000004, item 3.00) has GF codes but its
//     code no row (no name, no function, fund 6210004): four rows;
//   - several GF codes and repeats: A under a second code 0662000000000005
//     (item 7.00, its own row, no names); number 62000111 twice in the same
//     kind with different names and once more as an exact copy, its item
//     4.00 counted twice, and two disbursements of that number (years 2561
//     and 2562) double it: A 345 + 2 x 2 x 4.00 = 361.00;
//   - a sub-activity in two years: A's row comes twice (once per year of
//     mis.Activity), as the join on the id alone gives it;
//   - names missing and a short id: without project types A's row loses
//     its project name; Q0110 (code 0662000000000006, no voucher, 0.00)
//     takes the plan type "01" from its 2nd and 3rd characters and has no
//     project, main activity or expense category (its id is too short for
//     the 11th and 12th): four rows;
//   - codes in another case: the expense category "ab" written in lower
//     case names sub-activity 2012010101AB, whose head (0662000000000007,
//     item 2.00) gives the id in lower case, its GF codes (function
//     06620000000007, fund 6210007) in upper case: the names, GF codes and
//     the row meet without regard to case as in the database (PostgreSQL
//     stores codes upper case): 2.00, four rows;
//   - no values: C (201201010131) without name and department, its head
//     (0662000000000004) with an item of 3.00; a head without GF budget code
//     (item 50.00) counts nowhere: four rows, C 3.00;
//   - repeated voucher numbers: B's number 62000103 has two items on one
//     voucher (5.00, 6.00) and one on another (4.00), and two disbursements:
//     B 2 x 15.00 = 30.00, three rows.
//   - heads repeated in the second and third kinds: an exact copy of A's
//     head 62000102 (second kind) adds nothing, a row of that number with
//     another name is another head (+45.00): A 390.00; an exact copy of B's
//     head 62000103 (third kind), whose number has an item of 6.00: B 6.00,
//     counted once; three rows.
void TstGfCodeReport::sameRowsAsTheJoins_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("act");
    QTest::addColumn<double>("paid");
    // The four names of the case's row (plan type, project type, main
    // activity, expense category), where the case is about them.
    QTest::addColumn<QString>("names");
    const QString head = QStringLiteral(
        "(Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Buy_Name1,Budget_Id,Chk) values ");
    const QString voucher = QStringLiteral("insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values "
                                           "('6200000008','12/01/2562','x'),('6200000009','13/01/2562',' ')");
    const QString item = QStringLiteral(
        "insert into mis.VCPaid_Item (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,VC_Amount2) values ");
    struct Case
    {
        const char *name;
        QStringList statements;
        int rowCount;
        const char *code;
        const char *act;
        double paid;
        const char *names = nullptr;
    };
    const QList<Case> cases = {
        {"cancelled rows",
         {voucher,
          item + "('6200000008',1,'VC5','62000103','H01101010161','11001',8.00),"
                 "('6200000010',1,'VC6','62000103','H01101010161','11001',9.00),"
                 "('6200000009',1,'VC7','62000103','H01101010161','11001',0.00),"
                 "('6200000009',2,'VC7','62000103','H01101010161','11001',12.50),"
                 "('6200000009',3,'VC7','62000108','H01101010161','11001',100.00)",
          "insert into mis.gf_buy3_head " + head
              + "('2562','62000108','2019-01-09','H01101010161','11001',NULL,'0662000000000002','x')"},
         3, "0662000000000002", "H01101010161", 12.50},
        {"head without sub-activity",
         {voucher, item + "('6200000009',1,'VC7','62000109',NULL,'01001',5.00)",
          "insert into mis.gf_buy_head " + head + "('2562','62000109','2019-01-10',NULL,'01001',NULL,'0662000000000001',' ')"},
         4, "0662000000000001", "", 5.00},
        {"GF codes missing or replaced",
         {voucher, item + "('6200000009',1,'VC7','62000112','201201010131','07001',3.00)",
          "insert into mis.gf_buy2_head " + head
              + "('2562','62000112','2019-01-11','201201010131','07001',NULL,'0662000000000004',' ')",
          "insert into mis.gf_Activity (act_id,budget_id,fund_id,limit_amount,cut_amount,chk) values "
          "('101101010121','0662000000000003','6210003',1000,0,' '),"
          "('H01101010161','0662000000000002','6210009',500,0,' '),"
          "('201201010131','0662000000000004','6210004',800,0,' ')"},
         4, "0662000000000004", "201201010131", 3.00},
        {"several GF codes and repeated heads",
         {voucher,
          item + "('6200000009',1,'VC7','62000110','101101010121','01001',7.00),"
                 "('6200000009',2,'VC7','62000111','101101010121','01001',4.00)",
          "insert into mis.gf_buy2_head " + head
              + "('2562','62000110','2019-01-12','101101010121','01001',NULL,'0662000000000005',' ')",
          "insert into mis.gf_buy_head " + head
              + "('2562','62000111','2019-01-13','101101010121','01001','ก','0662000000000001',' '),"
                "('2562','62000111','2019-01-13','101101010121','01001','ข','0662000000000001',' '),"
                "('2562','62000111','2019-01-13','101101010121','01001','ก','0662000000000001',' ')",
          "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt) values "
          "('2561','62000111','2018-01-13','101101010121',4),('2562','62000111','2019-01-13','101101010121',4)"},
         4, "0662000000000001", "101101010121", 361.00},
        {"sub-activity in two years",
         {"insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
          "TransferOut_Amt,Paid_Amt) values ('2561','101101010121','งานสอน 2561','01001','01',900,0,0,0)"},
         4, "0662000000000001", "101101010121", 345.00},
        {"names missing and a short id",
         {"delete from mis.ProjectType",
          "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
          "TransferOut_Amt,Paid_Amt) values ('2562','Q0110','งานรหัสสั้น','01001','01',10,0,0,0)",
          "insert into mis.gf_buy_head " + head + "('2562','62000113','2019-01-14','Q0110','01001',NULL,'0662000000000006',' ')"},
         4, "0662000000000006", "Q0110", 0.00, "แผนงาน ก|||"},
        {"codes in another case",
         {voucher, item + "('6200000009',1,'VC7','62000114','2012010101ab','07001',2.00)",
          "insert into mis.PaidSubType (PaidSubType_id,PaidSubType_name) values ('ab','ค่าวัสดุ')",
          "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
          "TransferOut_Amt,Paid_Amt) values ('2562','2012010101AB','งานวัสดุ','07001','02',20,0,0,0)",
          "insert into mis.gf_buy3_head " + head
              + "('2562','62000114','2019-01-15','2012010101ab','07001',NULL,'0662000000000007',' ')",
          "insert into mis.gf_Activity (act_id,budget_id,fund_id,limit_amount,cut_amount,chk) values "
          "('2012010101AB','0662000000000007','6210007',20,0,' ')",
          "insert into mis.gf_Budget (budget_id,budget_name,fund_id,func_id,Budget_Amt,chk) values "
          "('0662000000000007','งบวัสดุ','6210007','06620000000007',20,' ')"},
         4, "0662000000000007", "2012010101AB", 2.00, "แผนงาน ก|||ค่าวัสดุ"},
        {"no values",
         {voucher,
          item + "('6200000009',1,'VC7','62000112','201201010131','07001',3.00),"
                 "('6200000009',2,'VC7','62000115','201201010131','07001',50.00)",
          "update mis.Activity set Act_Name=NULL,Dep_Id=NULL where Act_Id='201201010131'",
          "insert into mis.gf_buy2_head " + head
              + "('2562','62000112','2019-01-11','201201010131','07001',NULL,'0662000000000004',' '),"
                "('2562','62000115','2019-01-16','201201010131','07001',NULL,NULL,' ')"},
         4, "0662000000000004", "201201010131", 3.00},
        {"repeated voucher numbers",
         {voucher, "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('6200000012','14/01/2562',' ')",
          item + "('6200000009',1,'VC7','62000103','H01101010161','11001',5.00),"
                 "('6200000009',2,'VC7','62000103','H01101010161','11001',6.00),"
                 "('6200000012',1,'VC8','62000103','H01101010161','11001',4.00)",
          "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt) values "
          "('2562','62000103','2019-01-04','H01101010161',15),('2561','62000103','2018-01-04','H01101010161',15)"},
         3, "0662000000000002", "H01101010161", 30.00},
        {"heads repeated in the second and third kinds",
         {voucher, item + "('6200000009',1,'VC7','62000103','H01101010161','11001',6.00)",
          "insert into mis.gf_buy2_head " + head
              + "('2562','62000102','2019-01-03','101101010121','01001',NULL,'0662000000000001',' '),"
                "('2562','62000102','2019-01-03','101101010121','01001','ก','0662000000000001',' ')",
          "insert into mis.gf_buy3_head " + head
              + "('2562','62000103','2019-01-04','H01101010161','11001',NULL,'0662000000000002',' ')"},
         3, "0662000000000001", "101101010121", 390.00},
    };
    for (int backend : {int(TestDb::SQLite), int(TestDb::PostgreSQL)})
        for (const Case &c : cases)
            QTest::addRow("%s %s", backend == int(TestDb::SQLite) ? "sqlite" : "postgresql", c.name)
                << backend << c.statements << c.rowCount << QString::fromUtf8(c.code) << QString::fromUtf8(c.act)
                << c.paid << (c.names ? QString::fromUtf8(c.names) : QString());
}

void TstGfCodeReport::sameRowsAsTheJoins()
{
    QFETCH(int, backend);
    QFETCH(QStringList, statements);
    QFETCH(int, rowCount);
    QFETCH(QString, code);
    QFETCH(QString, act);
    QFETCH(double, paid);
    QFETCH(QString, names);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    for (const QString &statement : statements)
        QVERIFY2(year.db().exec("DB_MIS1", statement), qPrintable(statement));
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connectByYear(QStringLiteral("2562"));
    const RowSet rows = gfcode::read(run, QStringLiteral("2562"));
    const QString y = QStringLiteral("2562");
    const RowSet joined = run.select(joinsSql(), gfcode::fields(), {y, y, y});
    QCOMPARE(rows.size(), rowCount);
    QCOMPARE(joined.size(), rowCount);
    // Rows in the same order of GF budget, function and fund code; rows that
    // tie on these (the same sub-activity twice) compared as a set.
    QStringList got, want, gotOrder, wantOrder;
    for (int i = 0; i < rowCount; ++i) {
        got << rowText(rows.at(i));
        want << rowText(joined.at(i));
        gotOrder << QStringList{textAt(rows.at(i), 0), textAt(rows.at(i), 2), textAt(rows.at(i), 4)}.join(QLatin1Char('|'));
        wantOrder << QStringList{textAt(joined.at(i), 0), textAt(joined.at(i), 2), textAt(joined.at(i), 4)}.join(QLatin1Char('|'));
    }
    QCOMPARE(gotOrder, wantOrder);
    got.sort();
    want.sort();
    QCOMPARE(got, want);
    // The hand-worked sum of the case's group.
    bool found = false;
    for (const Row &row : rows) {
        if (textAt(row, 0) == code && textAt(row, 6) == act) {
            QCOMPARE(amountAt(row, 12).toDouble(), paid);
            if (!names.isNull())
                QCOMPARE(QStringList({textAt(row, 13), textAt(row, 14), textAt(row, 15), textAt(row, 16)})
                             .join(QLatin1Char('|')),
                         names);
            found = true;
        }
    }
    QVERIFY2(found, qPrintable(code + QLatin1Char('/') + act));
}

void TstGfCodeReport::refusals()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGFREPORT1 form;
    form.CMB_PRINT();
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile lock(year.reportFolder() + ".~lock.BGFReport1_p.xlsx#");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(year.reportFolder() + "BGFReport1_p.xlsx", lock.fileName())});
    QVERIFY(form.printButton()->isEnabled());
    QVERIFY(lock.remove());
    ui.boxes.clear();
    QVERIFY(year.db().exec("DB_MIS1", "update mis.gf_buy_head set Budget_Id='12345'"));
    QVERIFY(year.db().exec("DB_MIS1", "delete from mis.gf_buy2_head"));
    QVERIFY(year.db().exec("DB_MIS1", "delete from mis.gf_buy3_head"));
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    QCOMPARE(ui.launcher.started.size(), 1);
}

void TstGfCodeReport::siteViews_data()
{
    report_data();
}

// A site whose views read the finance side's tables (siteviews.h); our own
// voucher, GF code and sub-activity tables keep the fixture's rows (A
// 345.00 from mis.VCPaid_Item, GF codes without names, A "งานสอน" 1000 /
// 100 / 50 / 300 in mis.Activity). The report reads the views:
//   - vouchers (mis.v_VCPaid_Item): 62000101 items 1,000.00 and 11.50,
//     62000102 8.00 and 500.00 on a cancelled voucher ("X"), 62000103
//     77.25, 3.00 on the cancelled head 62000105: A 1,019.50, B 77.25,
//     Z 0.00;
//   - GF codes (mis.v_gf_Activity): A under 0662000000000001 named
//     "งบดำเนินงาน (การเงิน)", function 06620000000009 "แผนงานการเงิน", fund
//     6219999 "กองทุนการเงิน"; B under 0662000000000002 twice, funds 6210021
//     "กองทุน ข1" and 6210022 "กองทุน ข2" (function 06620000000002
//     "แผนงานลงทุน"): two groups, each with B's whole 77.25; Z none (blanks);
//   - sub-activities (mis.v_Activity1): A only, "งานสอน (การเงิน)" of 01002,
//     1,500 / 10 / 5, disbursed 20, with names of the finance side; B (which
//     mis.Activity holds) and Z have none: columns 7-11, 13 and 17-21 empty.
void TstGfCodeReport::siteViews()
{
    QFETCH(int, backend);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(siteviews::install(year.db(), &error), qPrintable(error));
    for (const char *sql : {
             "insert into mis.fin_Voucher (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,Amount,Paid_Date,Mark) values "
             "('F1',1,'VF1','62000101','101101010121','01001',1000.00,'15/01/2562',' '),"
             "('F1',2,'VF1','62000101','101101010121','01001',11.50,'15/01/2562',' '),"
             "('F3',1,'VF3','62000102','101101010121','01001',500.00,'16/01/2562','X'),"
             "('F4',1,'VF4','62000102','101101010121','01001',8.00,'17/01/2562',' '),"
             "('F5',1,'VF5','62000103','H01101010161','11001',77.25,'18/01/2562',' '),"
             "('F6',1,'VF6','62000105','101101010121','01001',3.00,'19/01/2562',' ')",
             "insert into mis.fin_GfCode (Act_Id,Budget_Id,Budget_Name,Func_Id,Func_Name,Fund_Id,Fund_Name,"
             "Limit_Amount,Budget_Amt) values "
             "('101101010121','0662000000000001','งบดำเนินงาน (การเงิน)','06620000000009','แผนงานการเงิน','6219999',"
             "'กองทุนการเงิน',1000,5000),"
             "('H01101010161','0662000000000002','งบลงทุน (การเงิน)','06620000000002','แผนงานลงทุน','6210021','กองทุน ข1',"
             "500,500),"
             "('H01101010161','0662000000000002','งบลงทุน (การเงิน)','06620000000002','แผนงานลงทุน','6210022','กองทุน ข2',"
             "500,500)",
             "insert into mis.fin_Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,Income_Amt,Paid_Amt,"
             "ChangeDue_Amt,TransferIn_Amt,TransferOut_Amt,Remark,ScheduleMonth,Project_Id,BudgetType_Name,"
             "ActivityType_Name,ProjectType_Name,PlanSubType_Name,PlanType_Name,PaidSubType_Name,PaidType_Name,Dep_Name,"
             "DepType_Name,DepSubType_Name,Fund_Name,FundType_Name) values "
             "('2562','101101010121','งานสอน (การเงิน)','01002','01',1500,0,20,0,10,5,' ','000000000000',' ',"
             "'งบแผ่นดิน (การเงิน)','กิจกรรมหลัก (การเงิน)','โครงการ (การเงิน)','ผลผลิต (การเงิน)','แผนงาน (การเงิน)',"
             "'ค่าตอบแทน (การเงิน)','งบดำเนินงาน','สาขา (การเงิน)','คณะ (การเงิน)','ส่วนงาน (การเงิน)','กองทุน (การเงิน)',"
             "'ประเภทกองทุน (การเงิน)')"})
        QVERIFY2(year.db().exec("DB_MIS1", QString::fromUtf8(sql), &error), qPrintable(error));

    CostCells e;
    auto formulas = [&](int r) {
        e.formula(r, 12, QStringLiteral("=I%1+J%1-K%1").arg(r));
        e.formula(r, 15, QStringLiteral("=L%1-M%1").arg(r));
        e.formula(r, 16, QStringLiteral("=L%1-N%1").arg(r));
    };
    const auto texts = [&](int r, int first, const QStringList &values) {
        for (int c = 0; c < values.size(); ++c)
            e.text(r, first + c, values[c]);
    };
    texts(4, 1, {"0662000000000001", "งบดำเนินงาน (การเงิน)", "06620000000009", "แผนงานการเงิน", "6219999",
                 "กองทุนการเงิน", "101101010121", "งานสอน (การเงิน)"});
    e.number(4, 9, 1500);
    e.number(4, 10, 10);
    e.number(4, 11, 5);
    e.number(4, 13, 20);
    e.number(4, 14, 1019.5);
    texts(4, 17, {"แผนงาน (การเงิน)", "โครงการ (การเงิน)", "กิจกรรมหลัก (การเงิน)", "ค่าตอบแทน (การเงิน)", "01002"});
    formulas(4);
    for (int r : {5, 6}) {
        texts(r, 1, {"0662000000000002", "งบลงทุน (การเงิน)", "06620000000002", "แผนงานลงทุน",
                     r == 5 ? "6210021" : "6210022", r == 5 ? "กองทุน ข1" : "กองทุน ข2"});
        e.number(r, 14, 77.25);
        formulas(r);
    }
    texts(7, 1, {"0662999999999999", " ", " ", " ", " ", " "});
    e.number(7, 14, 0);
    formulas(7);

    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGFREPORT1 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    const QString diff = e.compare(year.reportFolder() + "BGFReport1_p.xlsx", 4, 21);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// A site whose mis.v_gf_Activity fails when it is read: the parts of the
// codes cannot be read, and a part that fails is no part without codes.
// readInParts throws the failure; the report says that the figures could
// not be read, with the database's reason, writes and opens no workbook and
// enables the button again.
void TstGfCodeReport::failedPartsPrintNothing_data()
{
    siteviews::addBrokenViewRows();
}

void TstGfCodeReport::failedPartsPrintNothing()
{
    QFETCH(int, backend);
    QFETCH(QString, reason);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(siteviews::breakView(year.db(), QStringLiteral("v_gf_Activity"), &error), qPrintable(error));
    // How many selects fail depends on the parts the machine reads in.
    dbaccess::setSqlErrorsToStderr(false);
    const auto restore = qScopeGuard([] { dbaccess::setSqlErrorsToStderr(true); });
    dbaccess::SqlErrorWatch watch;
    QString failure;
    {
        ReportRun run(nullptr, nullptr);
        run.connectByYear(QStringLiteral("2562"));
        // Codes A in the first part, B and Z in the second.
        try {
            gfcode::readInParts(run, QStringLiteral("2562"), {QStringLiteral("0662000000000002")});
        } catch (const ReadFailure &e) {
            failure = e.reason();
        }
    }
    QCOMPARE(watch.count(), 2);
    const QString message = watch.errors().first().message;
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    QCOMPARE(watch.errors().last().message, message);
    QCOMPARE(failure, message);

    ScriptedSeams ui;
    FORMBGFREPORT1 form;
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(message)});
    QCOMPARE(ui.boxes.shown.first().ownerName, QStringLiteral("FORMBGFREPORT1"));
    QVERIFY(form.printButton()->isEnabled());
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(!QFile::exists(year.reportFolder() + "BGFReport1_p.xlsx"));
}

void TstGfCodeReport::dialog()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    shell::FormRegistry registry;
    registerAllForms(registry);
    QVERIFY(registry.contains("FORMBGFREPORT1") && !registry.isPlaceholder("FORMBGFREPORT1"));
    std::unique_ptr<QDialog> form(registry.create("FORMBGFREPORT1", nullptr));
    QCOMPARE(QString(form->metaObject()->className()), QStringLiteral("FORMBGFREPORT1"));
    QCOMPARE(form->windowTitle(), QStringLiteral("รายการเปรียบเทียบรหัส ระบบ GFMIS"));
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("CBB_BGYEAR"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(ReportDialog::comboValue(combo), QStringLiteral("2562"));
    const QStringList problems = dialogcheck::problems(*form, QStringLiteral("formbgfreport1"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstGfCodeReport)
#include "tst_gfcodereport.moc"
