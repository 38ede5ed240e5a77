// The quarterly plan-against-result report of FORMBGREPORT7 on the hand-made
// year of quarterfixture.h: the quarter plans, the query's quarters at their
// bounds, the rows and the filled workbook, cell by cell.
#include "quarterfixture.h"
#include "reportdumps.h"

#include "siteviews.h"

#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/dbaccess/sqlvalue.h"
#include "foundation/sqltext.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/planresultreport.h"
#include "reports/quarterly/quarters.h"
#include "shell/sharedstate.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <atomic>

using budgetdb::TestDb;

namespace {

struct Quarters
{
    double q[4];
};

// Columns 3 to 23 of a row from its hand-worked amounts: net = budget + in −
// out; per quarter plan, disbursed, actually paid; total disbursed and its
// percentage of the net budget, total actually paid and its percentage
// (0 unless the net budget is above 0), net less disbursed.
void line(QuarterCells &e, int row, double budget, double in, double out, Quarters plan, Quarters cut,
          Quarters actual)
{
    const double net = budget + in - out;
    double c = 0, a = 0;
    e.number(row, 3, budget);
    e.number(row, 4, in);
    e.number(row, 5, out);
    e.number(row, 6, net);
    for (int q = 0; q < 4; ++q) {
        e.number(row, 7 + 3 * q, plan.q[q]);
        e.number(row, 8 + 3 * q, cut.q[q]);
        e.number(row, 9 + 3 * q, actual.q[q]);
        c += cut.q[q];
        a += actual.q[q];
    }
    e.number(row, 19, c);
    e.number(row, 20, net > 0 ? c * 100 / net : 0);
    e.number(row, 21, a);
    e.number(row, 22, net > 0 ? a * 100 / net : 0);
    e.number(row, 23, net - c);
}

// The report of the fixture year with the default shares 25, 30, 25, 20.
//   A1 net 1100: plans 275 330 275 220; disbursed 300 (100 on 2018-10-01 and
//      200 on 2018-12-31; 5 on 2018-09-30 is before the year), 50
//      (2019-01-01), 0, 40 (2019-07-01; 7 on 2019-10-01 is after it);
//      actually paid 290 (15/11/2561 and 31/12/2561; the 11 of a number of
//      2561 does not count), 0, 0, 40 (01/07/2562).
//   A2 net 450: plans 112.5 135 112.5 90; disbursed 60 in quarter 4
//      (2019-09-30; 999 is cancelled); paid nothing (the head of 30/09/2562
//      is cancelled, 01/10/2562 is after the year).
//   A3 net 1950: plans 487.5 585 487.5 390; disbursed 300 in quarter 2
//      (2019-03-31), 90 in quarter 3 (2019-04-01 and 2019-06-30); paid 300 in
//      quarter 2 (31/03/2562).
//   A4 net 300: plans 75 90 75 60; disbursed 30 in quarter 2 (9 is cancelled).
//   A5 net 400: plans 100 120 100 80; disbursed 80 in quarter 4.
// Groups: budget type, faculty, department, main activity, each header with
// the sums of its rows; an empty row before type 2 and before the total.
QuarterCells percentSheet()
{
    QuarterCells e(5);
    e.text(2, 1, QStringLiteral("ประจำปีงบประมาณ 2562 รายงาน ณ วันที่ : 15/05/2562"));
    const Quarters none{{0, 0, 0, 0}};
    e.text(5, 1, QStringLiteral("งบประมาณแผ่นดิน"));
    line(e, 5, 3500, 100, 100, {{875, 1050, 875, 700}}, {{300, 350, 90, 100}}, {{290, 300, 0, 40}});
    e.text(6, 1, QStringLiteral("    คณะครุศาสตร์"));
    line(e, 6, 3500, 100, 100, {{875, 1050, 875, 700}}, {{300, 350, 90, 100}}, {{290, 300, 0, 40}});
    e.text(7, 1, QStringLiteral("      + สาขาการสอน"));
    line(e, 7, 1500, 100, 50, {{387.5, 465, 387.5, 310}}, {{300, 50, 0, 100}}, {{290, 0, 0, 40}});
    e.text(8, 2, QStringLiteral("กิจกรรมหลัก ก (P-01)"));
    line(e, 8, 1500, 100, 50, {{387.5, 465, 387.5, 310}}, {{300, 50, 0, 100}}, {{290, 0, 0, 40}});
    e.text(9, 2, QStringLiteral("    - งานย่อย 1 (101010101011) [งบดำเนินงาน] "));
    line(e, 9, 1000, 100, 0, {{275, 330, 275, 220}}, {{300, 50, 0, 40}}, {{290, 0, 0, 40}});
    e.text(10, 2, QStringLiteral("    - งานย่อย 2 (101010102021) [งบพัฒนา/จุดเน้น(ส่วนกลาง)] "));
    line(e, 10, 500, 0, 50, {{112.5, 135, 112.5, 90}}, {{0, 0, 0, 60}}, none);
    e.text(11, 1, QStringLiteral("      + สาขาจิตวิทยา"));
    line(e, 11, 2000, 0, 50, {{487.5, 585, 487.5, 390}}, {{0, 300, 90, 0}}, {{0, 300, 0, 0}});
    e.text(12, 2, QStringLiteral("กิจกรรมหลัก ข ()"));
    line(e, 12, 2000, 0, 50, {{487.5, 585, 487.5, 390}}, {{0, 300, 90, 0}}, {{0, 300, 0, 0}});
    e.text(13, 2, QStringLiteral("    - งานย่อย 3 (101010201012)"));
    line(e, 13, 2000, 0, 50, {{487.5, 585, 487.5, 390}}, {{0, 300, 90, 0}}, {{0, 300, 0, 0}});
    // row 14 empty
    e.text(15, 1, QStringLiteral("เงินรายได้"));
    line(e, 15, 700, 0, 0, {{175, 210, 175, 140}}, {{0, 30, 0, 80}}, none);
    e.text(16, 1, QStringLiteral("    คณะวิทยาศาสตร์"));
    line(e, 16, 300, 0, 0, {{75, 90, 75, 60}}, {{0, 30, 0, 0}}, none);
    e.text(17, 1, QStringLiteral("      + ภาควิชาเคมี"));
    line(e, 17, 300, 0, 0, {{75, 90, 75, 60}}, {{0, 30, 0, 0}}, none);
    e.text(18, 2, QStringLiteral("กิจกรรมหลัก ค ()"));
    line(e, 18, 300, 0, 0, {{75, 90, 75, 60}}, {{0, 30, 0, 0}}, none);
    e.text(19, 2, QStringLiteral("    - งานย่อย 4 (202020101011)"));
    line(e, 19, 300, 0, 0, {{75, 90, 75, 60}}, {{0, 30, 0, 0}}, none);
    // 03001: no faculty name, no department name; a new main-activity group.
    e.text(20, 1, QStringLiteral("    "));
    line(e, 20, 400, 0, 0, {{100, 120, 100, 80}}, {{0, 0, 0, 80}}, none);
    e.text(21, 1, QStringLiteral("      + "));
    line(e, 21, 400, 0, 0, {{100, 120, 100, 80}}, {{0, 0, 0, 80}}, none);
    e.text(22, 2, QStringLiteral("กิจกรรมหลัก ค ()"));
    line(e, 22, 400, 0, 0, {{100, 120, 100, 80}}, {{0, 0, 0, 80}}, none);
    e.text(23, 2, QStringLiteral("    - งานย่อย 5 (202020101021)"));
    line(e, 23, 400, 0, 0, {{100, 120, 100, 80}}, {{0, 0, 0, 80}}, none);
    // row 24 empty
    e.text(25, 2, QStringLiteral("*** รวม ***"));
    line(e, 25, 4200, 100, 100, {{1050, 1260, 1050, 840}}, {{300, 380, 90, 180}}, {{290, 300, 0, 40}});
    return e;
}

// The whole report as one select, the form in which it was first written:
// the sub-activities joined to their quarter sums per sub-activity. read()
// reads the sums apart and adds them to the rows; it must give what this
// select gives.
QString oneSelect(const planresult::Input &in)
{
    const QList<quarterly::Quarter> quarters = quarterly::quartersOf(in.budgetYear);
    const auto key = [](const QString &c) {
        return QStringLiteral("(substring(%1,7,4)+substring(%1,4,2)+substring(%1,1,2))").arg(c);
    };
    const auto sums = [&](const QString &k, bool text, const QString &amount, const QString &alias) {
        QStringList out;
        for (int q = 0; q < 4; ++q)
            out << QStringLiteral("sum(case when %1>='%2' and %1<='%3' then %4 else 0.00 end) AS %5%6")
                       .arg(k, text ? quarters[q].textStart : quarters[q].dateStart,
                            text ? quarters[q].textEnd : quarters[q].dateEnd, amount, alias)
                       .arg(q + 1);
        return out.join(QLatin1Char(','));
    };
    const QString byDate = QStringLiteral("select act_id,")
        + sums(QStringLiteral("CutPaid_Date"), false, QStringLiteral("Cut_Amt"), QStringLiteral("Cut_Amt"))
        + QStringLiteral(" from mis.ActivityPaid where chk not in ('x','X') group by Budget_Year,act_id");
    QString perYear = byDate;
    if (in.systemDates) {
        QStringList moved;
        for (int q = 0; q < 4; ++q)
            moved << QStringLiteral("sum(case when k>='%1' and k<='%2' then Cut_Amt else 0.00 end)"
                                    "-sum(case when CutPaid_Date>='%3' and CutPaid_Date<='%4' then Cut_Amt else 0.00 end)"
                                    " AS Cut_Amt%5")
                         .arg(quarters[q].textStart, quarters[q].textEnd, quarters[q].dateStart, quarters[q].dateEnd)
                         .arg(q + 1);
        perYear += QStringLiteral(" union all select act_id,") + moved.join(QLatin1Char(','))
            + QStringLiteral(" from (select act_id,") + key(QStringLiteral("Post_Date"))
            + QStringLiteral(" AS k,CutPaid_Date,sum(isnull(Cut_Amt,0.00)) AS Cut_Amt from mis.v_ActivityPaid2"
                             " where chk not in ('x','X') and CutPaid_No in (select CutPaid_No from mis.ActivityPaid2)"
                             " group by act_id,Post_Date,CutPaid_Date) m group by act_id");
    }
    const QString cut = QStringLiteral("select act_id,sum(Cut_Amt1) AS Cut_Amt1,sum(Cut_Amt2) AS Cut_Amt2,"
                                       "sum(Cut_Amt3) AS Cut_Amt3,sum(Cut_Amt4) AS Cut_Amt4 from (")
        + perYear + QStringLiteral(") y group by act_id");
    const QString actual = QStringLiteral("select act_id,")
        + sums(QStringLiteral("k"), true, QStringLiteral("VC_Amount2"), QStringLiteral("Actual_Amt"))
        + QStringLiteral(" from (select act_id,") + key(QStringLiteral("Paid_Date"))
        + QStringLiteral(" AS k,sum(VC_Amount2) AS VC_Amount2 from mis.v_VCPaid_Item where h_chk not in ('x','X')"
                         " and CutPaid_No like ")
        + QZ_SQLSTRING(quarterly::yearPrefix(in.budgetYear) + QLatin1Char('%'))
        + QStringLiteral(" group by act_id,Paid_Date) v group by act_id");
    QStringList joined;
    for (int q = 1; q <= 4; ++q)
        joined << QStringLiteral("isnull(b.Cut_Amt%1,0.00) AS Cut_Amt%1").arg(q);
    for (int q = 1; q <= 4; ++q)
        joined << QStringLiteral("isnull(d.Actual_Amt%1,0.00) AS Actual_Amt%1").arg(q);
    const QString query = QStringLiteral(
        "select m.BudgetType_Name,n.DepType_Name,j.Dep_Id,l.Dep_Name,j.Project_Id,k.ActivityType_Name,j.Act_Id,"
        "j.Act_Name,j.Budget_Amt,j.TransferIn_Amt,j.TransferOut_Amt,j.Paid_Amt,j.BT_Amt1,j.BT_Amt2,j.BT_Amt3,"
        "j.BT_Amt4,j.Cut_Amt1,j.Cut_Amt2,j.Cut_Amt3,j.Cut_Amt4,j.Actual_Amt1,j.Actual_Amt2,j.Actual_Amt3,"
        "j.Actual_Amt4,j.ScheduleMonth from (select a.*,")
        + joined.join(QLatin1Char(',')) + QStringLiteral(" from mis.v_ActivityPJ a left join (") + cut
        + QStringLiteral(") b on a.Act_Id=b.act_id left join (") + actual
        + QStringLiteral(") d on a.Act_Id=d.act_id) j left join mis.ActivityType k on left(j.Act_Id,8)=k.ActivityType_Id "
                         "left join mis.Department l on j.dep_id=l.dep_id "
                         "left join mis.BudgetType m on left(j.Act_Id,1)=m.BudgetType_Id "
                         "left join mis.DepType n on left(j.dep_id,2)=n.DepType_Id ");
    if (in.budgetYear.toInt() > 2554)
        return QStringLiteral("select a.*,b.BudgetSubType  from ( ") + query
            + QStringLiteral(" ) a  left join mis.Activity b on a.Act_Id=b.Act_Id  order by Left(a.Act_id,1),a.Dep_Id,a.Act_Id");
    return query + QStringLiteral("order by left(j.Act_id,1),j.Dep_Id,j.Act_Id");
}

// Rows that the fixture year lacks, for the comparison with the one select:
// a sub-activity whose id holds a letter, all its disbursements and
// vouchers written with the letter in lower case (SQLite keeps it so and
// compares the codes without case, so the sums come back under the lower
// case id; PostgreSQL stores codes in upper case), a
// voucher item without a sub-activity, payment dates that are not
// "dd/mm/yyyy", a posting date of the finance side on the last day of the
// year, a disbursement on the first day of the next year that was posted
// inside it, and one of a sub-activity that does not exist. Also rows that
// must count nowhere: a posted disbursement that was cancelled ("X"), one
// without a date whose finance row has only blank dates (posting date "-"),
// an item of a cancelled voucher ("x"), and a second sub-activity (H2) whose
// only disbursement lies after the year and whose only item has a payment
// text that is not a date of the year, so that all its sums are 0.00.
const char *const kEdgeRows[] = {
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Paid_Amt,ChangeDue_Amt,Remark,BudgetSubType,Project_Id) values "
    "('2562','2020201010H1','งานย่อย H','02001','F01',900,0,0,0,0,'','3',' '),"
    "('2562','2020201010H2','งานย่อย H2','02001','F01',100,0,0,0,0,'','4',' ')",
    "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) values "
    "('2562','62000101','2019-09-30','2020201010h1',11.11,0,' '),"
    "('2562','62000102','2019-10-01','2020201010h1',22.22,0,' '),"
    "('2562','62000103','2018-10-01','2020201010h1',33.33,0,' '),"
    "('2562','62000104','2019-01-15','999999999999',44.44,0,' '),"
    "('2562','62000105','2019-02-01','2020201010H1',55.55,0,'X'),"
    "('2562','62000106',NULL,'2020201010h1',66.66,0,' '),"
    "('2562','62000107','2019-10-05','2020201010H2',8.88,0,' ')",
    "insert into mis.ActivityPaid2 (CutPaid_No,Post1_Date,Post2_Date,Post3_Date,Post6_Date) values "
    "('62000101','30/09/2562',' ',' ',' '),('62000102',' ',' ','30/09/2562',' '),"
    "('62000103','01/10/2562',' ',' ',' '),('62000105','01/03/2562',' ',' ',' '),"
    "('62000106',' ',' ',' ',' '),('62000107','05/10/2562',' ',' ',' ')",
    "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('V101','1/10/2561',' '),"
    "('V102','30/09/2562',' '),('V103','2562-01-05',' '),('V104',NULL,' '),('V105','15/11/2561','x')",
    "insert into mis.VCPaid_Item (PaidVC_No,Item_No,CutPaid_No,Act_Id,Dep_Id,VC_Amount2) values "
    "('V101',1,'62000101','2020201010h1','02001',1.5),('V102',1,'62000101','2020201010h1','02001',2.25),"
    "('V102',2,'62000102','2020201010h1','02001',3.75),('V102',3,'62000102',NULL,'02001',4),"
    "('V103',1,'62000103','2020201010h1','02001',5),('V104',1,'62000103','2020201010h1','02001',6),"
    "('V105',1,'62000101','2020201010H1','02001',7),('V101',2,'62000107','2020201010h2','02001',9)",
};

// Rows whose names read() takes from the code tables as the joins of the one
// select give them: a department, a faculty and a main activity with a
// letter in their codes, the sub-activity's codes written in lower case
// (SQLite keeps them so and meets the names without case, PostgreSQL stores
// them in upper case); no department; a department code that only a
// department with a blank after its code resembles (no name: neither
// database ignores the blank; the faculty is that of its first two
// characters); a department whose name is no value; an id of one character
// (budget type 3, and a main activity of that one character).
const char *const kNameEdgeRows[] = {
    "insert into mis.Department (Dep_Id,Dep_Name) values ('B4001','หน่วย ข4'),('0200 ','หน่วย 0200'),('0400A',NULL)",
    "insert into mis.DepType (DepType_Id,DepType_Name) values ('B4','คณะ ข')",
    "insert into mis.ActivityType (ActivityType_Id,ActivityType_Name) values ('3030A010','กิจกรรมหลัก ง'),"
    "('3','กิจกรรมหลักสั้น')",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Paid_Amt,ChangeDue_Amt,Remark,BudgetSubType,Project_Id) values "
    "('2562','3030a0101011','งานย่อย N1','b4001','F01',100,0,0,0,0,'','1',' '),"
    "('2562','3030A0101012','งานย่อย N2',NULL,'F01',200,0,0,0,0,'','2',' '),"
    "('2562','3030A0101013','งานย่อย N3','0200','F01',300,0,0,0,0,'','3',' '),"
    "('2562','3030A0101014','งานย่อย N4','0400A','F01',400,0,0,0,0,'','4',' '),"
    "('2562','3','งานย่อย N5','02001','F01',500,0,0,0,0,'','5',' ')",
};

// More rows for the merge in parts: a sub-activity whose id has a blank
// after it, with a disbursement and a voucher item booked under the id
// without the blank (neither database ignores the blank in the joins, so
// they are not its: its sums are 0.00; the row without the blank does not
// exist, so they count nowhere), and a department whose name is an empty
// text, not no value.
const char *const kPartEdgeRows[] = {
    "insert into mis.Department (Dep_Id,Dep_Name) values ('0500E','')",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Paid_Amt,ChangeDue_Amt,Remark,BudgetSubType,Project_Id) values "
    "('2562','3030A0101015 ','งานย่อย N6','0500E','F01',600,0,0,0,0,'','1',' ')",
    "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) values "
    "('2562','62000108','2019-01-15','3030A0101015',12.34,0,' ')",
    "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('V106','15/01/2562',' ')",
    "insert into mis.VCPaid_Item (PaidVC_No,Item_No,CutPaid_No,Act_Id,Dep_Id,VC_Amount2) values "
    "('V106',1,'62000108','3030A0101015','0500E',12.34)",
};

planresult::Input fixtureInput()
{
    planresult::Input in;
    in.budgetYear = QStringLiteral("2562");
    in.todayText = QStringLiteral("15/05/2562");
    return in;
}

// The rows of read() on the current year's database, disbursements by
// disbursement date or by posting date.
RowSet readRows(bool systemDates)
{
    planresult::Input in = fixtureInput();
    in.systemDates = systemDates;
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    return planresult::read(run, in);
}

const Row *rowOf(const RowSet &rows, const QString &actId)
{
    for (const Row &r : rows)
        if (r.value(planresult::kActId).toString() == actId)
            return &r;
    return nullptr;
}

} // namespace

class TstPlanResult : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void subTypeNames_data();
    void subTypeNames();
    void rowsWithoutWorkbook_data();
    void rowsWithoutWorkbook();
    void quartersOfTheQuery_data();
    void quartersOfTheQuery();
    void workbook_data();
    void workbook();
    void shares_data();
    void shares();
    void otherYearReadsItsDatabase();
    void sameAsOneSelect_data();
    void sameAsOneSelect();
    void selectsReadTogether_data();
    void selectsReadTogether();
    void selectsHandRowsOver_data();
    void selectsHandRowsOver();
    void vouchersOfTheYear_data();
    void vouchersOfTheYear();
    void voucherIdsInEitherCase_data();
    void voucherIdsInEitherCase();
    void layOutEdges_data();
    void layOutEdges();
    void siteViews_data();
    void siteViews();
    void failedViewPrintsNothing_data();
    void failedViewPrintsNothing();
};

// The plan rule of one row: net budget 1,000 unless said.
void TstPlanResult::plans_data()
{
    QTest::addColumn<bool>("projectPlans");
    QTest::addColumn<QList<double>>("shares"); // percent
    QTest::addColumn<QList<double>>("budget"); // budget, in, out
    QTest::addColumn<QList<double>>("given");  // plans of the sub-activity
    QTest::addColumn<QList<double>>("want");
    const QList<double> net1000{1000, 0, 0};
    const QList<double> dflt{25, 30, 25, 20};
    QTest::newRow("shares of the net budget") << false << dflt << net1000 << QList<double>{9, 9, 9, 9}
                                             << QList<double>{250, 300, 250, 200};
    QTest::newRow("shares of budget + in - out") << false << dflt << QList<double>{900, 200, 100}
                                                << QList<double>{0, 0, 0, 0} << QList<double>{250, 300, 250, 200};
    QTest::newRow("shares 0 0 50 50") << false << QList<double>{0, 0, 50, 50} << net1000 << QList<double>{0, 0, 0, 0}
                                      << QList<double>{0, 0, 500, 500};
    QTest::newRow("shares of 1,000.01 to the satang") << false << QList<double>{15.37, 79.93, 0.14, 4.56}
                                                     << QList<double>{1000.01, 0, 0} << QList<double>{0, 0, 0, 0}
                                                     << QList<double>{153.70, 799.31, 1.40, 45.60};
    QTest::newRow("plans above the net budget are cut") << true << dflt << net1000 << QList<double>{300, 300, 300, 300}
                                                        << QList<double>{300, 300, 300, 100};
    QTest::newRow("no plans: the shares") << true << dflt << net1000 << QList<double>{0, 0, 0, 0}
                                          << QList<double>{250, 300, 250, 200};
    QTest::newRow("the rest goes to quarter 4") << true << dflt << net1000 << QList<double>{100, 100, 100, 100}
                                                << QList<double>{100, 100, 100, 700};
    QTest::newRow("plans equal to the net budget") << true << dflt << net1000 << QList<double>{100, 200, 300, 400}
                                                   << QList<double>{100, 200, 300, 400};
    QTest::newRow("net budget -50, no plans") << true << dflt << QList<double>{0, 0, 50}
                                              << QList<double>{0, 0, 0, 0} << QList<double>{-50, 0, 0, 0};
}

void TstPlanResult::plans()
{
    QFETCH(bool, projectPlans);
    QFETCH(QList<double>, shares);
    QFETCH(QList<double>, budget);
    QFETCH(QList<double>, given);
    QFETCH(QList<double>, want);
    planresult::Input in = fixtureInput();
    in.projectPlans = projectPlans;
    for (int q = 0; q < 4; ++q)
        in.shares[q] = qRound(shares[q] * 100);
    Row row(26);
    row[planresult::kBudget] = budget[0];
    row[planresult::kTransferIn] = budget[1];
    row[planresult::kTransferOut] = budget[2];
    for (int q = 0; q < 4; ++q)
        row[planresult::kPlan1 + q] = given[q];
    planresult::applyPlans(row, in);
    for (int q = 0; q < 4; ++q)
        QCOMPARE(row[planresult::kPlan1 + q].toDouble(), want[q]);
}

void TstPlanResult::subTypeNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("1") << "1" << " [งบพื้นฐาน] ";
    QTest::newRow("6") << "6" << " [งบพื้นฐาน] ";
    QTest::newRow("2") << "2" << " [งบดำเนินงาน] ";
    QTest::newRow("8") << "8" << " [งบลงทุน] ";
    QTest::newRow("9") << "9" << " [งบพัฒนา/จุดเน้น(หน่วยงาน)] ";
    QTest::newRow("A") << "A" << " [งบพัฒนา/จุดเน้น(ส่วนกลาง)] ";
    QTest::newRow("0") << "0" << "";
    QTest::newRow("blank") << " " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("B") << "B" << "";
}

void TstPlanResult::subTypeNames()
{
    QFETCH(QString, code);
    QFETCH(QString, suffix);
    QCOMPARE(planresult::CHECKBUDGETSUBTYPENAME(code), suffix);
}

// The rows from the query, without a dialog or a workbook.
void TstPlanResult::rowsWithoutWorkbook_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstPlanResult::rowsWithoutWorkbook()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    const planresult::Input in = fixtureInput();
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const RowSet rows = planresult::read(run, in);
    QCOMPARE(rows.size(), 5);
    for (const Row &r : rows)
        QCOMPARE(r.size(), 26);
    const SheetImage image = planresult::rows(rows, in);
    QCOMPARE(image.lastRow(), 25);
    const QString diff = percentSheet().compare(image, 23);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Which quarter each disbursement and payment falls in, at the bounds of the
// quarters: by disbursement date, or by posting date (the finance side's
// text dates, joined into yyyymmdd by the query on each database).
void TstPlanResult::quartersOfTheQuery_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("systemDates");
    QTest::addColumn<QString>("actId");
    QTest::addColumn<QList<double>>("cut");
    QTest::addColumn<QList<double>>("actual");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        // 100 on 2018-10-01 and 200 on 2018-12-31 in quarter 1, 50 on
        // 2019-01-01 in quarter 2, 40 on 2019-07-01 in quarter 4; paid 90
        // (15/11/2561) + 200 (31/12/2561) and 40 (01/07/2562).
        QTest::addRow("%s A1 by date", name) << b << false << "101010101011" << QList<double>{300, 50, 0, 40}
                                             << QList<double>{290, 0, 0, 40};
        // Posted: 100 on 02/01/2562 (quarter 2), 200 on 15/04/2562 (its
        // second date, quarter 3), 50 with no date (no quarter), the others
        // on their own dates (5 on 30/09/2561 and 7 on 01/10/2562 outside).
        QTest::addRow("%s A1 by posting date", name) << b << true << "101010101011" << QList<double>{0, 100, 200, 40}
                                                     << QList<double>{290, 0, 0, 40};
        // 300 on 2019-03-31 in quarter 2, 20 on 2019-04-01 and 70 on
        // 2019-06-30 in quarter 3; paid on 31/03/2562.
        QTest::addRow("%s A3 by date", name) << b << false << "101010201012" << QList<double>{0, 300, 90, 0}
                                             << QList<double>{0, 300, 0, 0};
        QTest::addRow("%s A3 by posting date", name) << b << true << "101010201012" << QList<double>{0, 300, 90, 0}
                                                     << QList<double>{0, 300, 0, 0};
        // 60 on 2019-09-30 in quarter 4; cancelled 999 nowhere.
        QTest::addRow("%s A2 by date", name) << b << false << "101010102021" << QList<double>{0, 0, 0, 60}
                                             << QList<double>{0, 0, 0, 0};
    }
}

void TstPlanResult::quartersOfTheQuery()
{
    QFETCH(int, backend);
    QFETCH(bool, systemDates);
    QFETCH(QString, actId);
    QFETCH(QList<double>, cut);
    QFETCH(QList<double>, actual);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    const RowSet rows = readRows(systemDates);
    const Row *r = rowOf(rows, actId);
    QVERIFY(r);
    for (int q = 0; q < 4; ++q) {
        QCOMPARE(r->value(planresult::kCut1 + q).toDouble(), cut[q]);
        QCOMPARE(r->value(planresult::kActual1 + q).toDouble(), actual[q]);
    }
}

// The dialog's print: the workbook on SQLite and PostgreSQL, read back.
void TstPlanResult::workbook_data()
{
    rowsWithoutWorkbook_data();
}

void TstPlanResult::workbook()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT7 form;
    QCOMPARE(form.TXT_PER1(), QStringLiteral("25.00"));
    QCOMPARE(form.TXT_PER4(), QStringLiteral("20.00"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CMB_PRINT")), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    const QString copy = year.reportFolder() + QStringLiteral("BGReport7_p.xlsx");
    QCOMPARE(ui.launcher.started[0].arguments.last(), copy);
    // Rows 5 to 25: 21 rows, 10 inserted beyond the 11 prepared ones (twice
    // the 5 rows of the query would have planned none).
    const QString diff = percentSheet().compare(copy, QStringLiteral("BGReport7"), 23, 10);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dump = compareReportDump(copy, QStringLiteral("quarterly"), QStringLiteral("planresult_shares.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));

    // With the posting dates and the plans of the sub-activities: the
    // heading says so; A1's plans are cut to its net budget of 1,100.
    QFile::remove(copy);
    form.setCHECKBOX1(true);
    form.setCHECKBOX2(true);
    form.CMB_PRINT();
    QVERIFY(ui.boxes.shown.isEmpty());
    xlsx::Reader book(copy);
    QVERIFY(book.isOpen());
    QCOMPARE(book.value(2, 1), QVariant(QStringLiteral(
                                   "ประจำปีงบประมาณ 2562 รายงาน ณ วันที่ : 15/05/2562 (รายงานตามวันที่ระบบ)")));
    const double a1[] = {300, 0, 290, 300, 100, 0, 300, 200, 0, 200, 40, 40};
    for (int i = 0; i < 12; ++i)
        QCOMPARE(book.value(9, 7 + i), QVariant(a1[i]));
    const QString postingDump =
        compareReportDump(copy, QStringLiteral("quarterly"), QStringLiteral("planresult_postingdates.txt"));
    QVERIFY2(postingDump.isEmpty(), qPrintable(postingDump));
}

void TstPlanResult::shares_data()
{
    QTest::addColumn<QStringList>("shares");
    QTest::addColumn<bool>("prints");
    QTest::newRow("25 30 25 20") << QStringList{"25", "30", "25", "20"} << true;
    QTest::newRow("25 25 25 24") << QStringList{"25", "25", "25", "24"} << false;
    QTest::newRow("12.5 37.5 25 25") << QStringList{"12.5", "37.5", "25", "25"} << true;
    QTest::newRow("0 0 50 50") << QStringList{"0", "0", "50", "50"} << true;
    // As doubles these add up to 100.00000000000001.
    QTest::newRow("15.37 79.93 0.14 4.56") << QStringList{"15.37", "79.93", "0.14", "4.56"} << true;
    QTest::newRow("empty counts 0") << QStringList{"", "50", "50", ""} << true;
    QTest::newRow("25.001 refused") << QStringList{"25.001", "30", "25", "20"} << false;
    QTest::newRow("not a number") << QStringList{"2x", "30", "25", "20"} << false;
}

void TstPlanResult::shares()
{
    QFETCH(QStringList, shares);
    QFETCH(bool, prints);
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT7 form;
    for (int q = 1; q <= 4; ++q)
        form.setShare(q, shares[q - 1]);
    form.CMB_PRINT();
    // Shares that do not add up to 100 do nothing and show nothing.
    QVERIFY(ui.boxes.shown.isEmpty());
    QCOMPARE(ui.launcher.started.size(), prints ? 1 : 0);
    QCOMPARE(QFile::exists(year.reportFolder() + QStringLiteral("BGReport7_p.xlsx")), prints);
    QVERIFY(form.printButton()->isEnabled());
    // The edits take at most two digits before and after the point.
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("TXT_PER1"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("123.456"));
    QCOMPARE(edit->text(), QStringLiteral("12.45"));
}

// A working year other than the current one reads the database of that year
// (here an empty one): the no-data message, no workbook.
void TstPlanResult::otherYearReadsItsDatabase()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    shell::state().gcBudgetYear = QStringLiteral("2561");
    FORMBGREPORT7 form;
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(form.printButton()->isEnabled());
}

// read() against the one select, row by row and field by field: on the
// fixture year with the edge rows above and on the demo year, by
// disbursement date and by posting date, on SQLite and PostgreSQL.
// Also with the rows merged in parts of a few rows (rowsPerPart; 0: as
// read() chooses), which the threads of read() merge at the same time: every
// part starts inside a run of rows of one code (the names are looked up again
// at its start), and the codes that only resemble a key (kNameEdgeRows) are
// asked from several parts.
void TstPlanResult::sameAsOneSelect_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("rowsPerPart");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s fixture", name) << b << false << 0;
        QTest::addRow("%s demo", name) << b << true << 0;
        for (int size : {1, 2, 3})
            QTest::addRow("%s fixture, parts of %d", name, size) << b << false << size;
        for (int size : {1, 3, 64})
            QTest::addRow("%s demo, parts of %d", name, size) << b << true << size;
    }
}

void TstPlanResult::sameAsOneSelect()
{
    QFETCH(int, backend);
    QFETCH(bool, demo);
    QFETCH(int, rowsPerPart);
    std::unique_ptr<QuarterYear> year;
    std::unique_ptr<TestDb> demoDb;
    if (demo) {
        demoDb = std::make_unique<TestDb>(TestDb::Backend(backend), TestDb::Demo);
        BUDGETDB_REQUIRE(*demoDb);
        shell::resetSharedState();
    } else {
        year = std::make_unique<QuarterYear>(TestDb::Backend(backend));
        BUDGETDB_REQUIRE(*year);
        QList<const char *> edges(std::begin(kEdgeRows), std::end(kEdgeRows));
        edges.append(QList<const char *>(std::begin(kNameEdgeRows), std::end(kNameEdgeRows)));
        edges.append(QList<const char *>(std::begin(kPartEdgeRows), std::end(kPartEdgeRows)));
        for (const char *sql : std::as_const(edges)) {
            QString error;
            QVERIFY2(year->db().exec(QStringLiteral("DB_MIS1"), QString::fromUtf8(sql), &error), qPrintable(error));
        }
    }
    dbaccess::SqlErrorGuard sqlGuard;
    for (bool posted : {false, true}) {
        planresult::Input in = fixtureInput();
        in.systemDates = posted;
        ReportRun run(nullptr, nullptr);
        run.connectByYear();
        const RowSet rows = planresult::read(run, in, rowsPerPart);
        RowSet want = run.select(oneSelect(in));
        for (Row &r : want)
            planresult::applyPlans(r, in);
        QCOMPARE(rows.size(), want.size());
        QVERIFY(rows.size() >= (demo ? 250 : 6));
        // More parts than one.
        QVERIFY(rows.size() > 3 * rowsPerPart);
        int moved = 0, paid = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const Row &got = rows.at(i);
            const Row &exp = want.at(i);
            QCOMPARE(got.size(), exp.size());
            for (int f = 0; f < got.size(); ++f) {
                const QString where = QStringLiteral("row %1 (%2) field %3%4")
                                          .arg(i)
                                          .arg(exp.value(planresult::kActId).toString())
                                          .arg(f)
                                          .arg(posted ? QStringLiteral(", posted") : QString());
                if (f >= planresult::kCut1 && f < planresult::kSchedule)
                    QVERIFY2(Amount::fromValue(got.at(f)) == Amount::fromValue(exp.at(f)), qPrintable(where));
                else
                    QVERIFY2(got.at(f) == exp.at(f), qPrintable(where));
            }
            for (int q = 0; q < 4; ++q) {
                moved += !Amount::fromValue(got.at(planresult::kCut1 + q)).isZero();
                paid += !Amount::fromValue(got.at(planresult::kActual1 + q)).isZero();
            }
        }
        // Not a comparison of empty sums.
        QVERIFY(moved > 0 && paid > 0);
        if (!demo) {
            // The sub-activity with the letter: by date 33.33 (2018-10-01)
            // and 11.11 (2019-09-30; 22.22 is after the year); posted,
            // 33.33 moves out to 01/10/2562 and 22.22 in on 30/09/2562.
            // Paid 1.50 on "1/10/2561" (its text key "5610/1/" lies
            // outside the year), 2.25 + 3.75 on 30/09/2562 (the item without a
            // sub-activity counts nowhere), nothing for "2562-01-05" and
            // the head without a date. The cancelled disbursement (55.55),
            // the one without a date (66.66, posted "-") and the item of the
            // cancelled voucher (7) count nowhere.
            const Row *h = rowOf(rows, QStringLiteral("2020201010H1"));
            QVERIFY(h);
            const QList<double> cut = posted ? QList<double>{0, 0, 0, 33.33} : QList<double>{33.33, 0, 0, 11.11};
            const QList<double> actual{0, 0, 0, 6};
            // H2: 8.88 on 2019-10-05, posted 05/10/2562, both after the
            // year; 9 paid on "1/10/2561", no date of the year.
            const Row *h2 = rowOf(rows, QStringLiteral("2020201010H2"));
            QVERIFY(h2);
            for (int q = 0; q < 4; ++q) {
                QCOMPARE(Amount::fromValue(h->value(planresult::kCut1 + q)), Amount::fromDouble(cut[q]));
                QCOMPARE(Amount::fromValue(h->value(planresult::kActual1 + q)), Amount::fromDouble(actual[q]));
                QCOMPARE(Amount::fromValue(h2->value(planresult::kCut1 + q)), Amount());
                QCOMPARE(Amount::fromValue(h2->value(planresult::kActual1 + q)), Amount());
            }
            // The names of kNameEdgeRows, worked out from the code tables:
            // type 3 "ศูนย์ฝึก" for all; faculty by the department's first
            // two characters, department by the whole code (none for no
            // code, for "0200" and for a name that is no value), main
            // activity by the first eight characters of the id.
            struct Names
            {
                const char *id, *type, *faculty, *department, *main;
            };
            const Names names[] = {
                {"3030A0101011", "ศูนย์ฝึก", "คณะ ข", "หน่วย ข4", "กิจกรรมหลัก ง"},
                {"3030A0101012", "ศูนย์ฝึก", nullptr, nullptr, "กิจกรรมหลัก ง"},
                {"3030A0101013", "ศูนย์ฝึก", "คณะวิทยาศาสตร์", nullptr, "กิจกรรมหลัก ง"},
                {"3030A0101014", "ศูนย์ฝึก", nullptr, nullptr, "กิจกรรมหลัก ง"},
                {"3", "ศูนย์ฝึก", "คณะวิทยาศาสตร์", "ภาควิชาเคมี", "กิจกรรมหลักสั้น"},
            };
            const auto nameValue = [](const char *text) { return text ? Value(QString::fromUtf8(text)) : Value(); };
            for (const Names &n : names) {
                const Row *r = nullptr;
                for (const Row &row : rows)
                    if (caseBlindCode(row.value(planresult::kActId).toString()) == QLatin1String(n.id))
                        r = &row;
                QVERIFY2(r, n.id);
                QCOMPARE(r->value(planresult::kTypeName), nameValue(n.type));
                QCOMPARE(r->value(planresult::kFacultyName), nameValue(n.faculty));
                QCOMPARE(r->value(planresult::kDepName), nameValue(n.department));
                QCOMPARE(r->value(planresult::kMainName), nameValue(n.main));
            }
            // kPartEdgeRows: the id with the blank keeps it, has no sums and
            // plans 25/30/25/20 % of 600; its department's name is the
            // empty text, not no value.
            const Row *blank = rowOf(rows, QStringLiteral("3030A0101015 "));
            QVERIFY(blank);
            QVERIFY(blank->value(planresult::kDepName).isValid() && !blank->value(planresult::kDepName).isNull());
            QCOMPARE(blank->value(planresult::kDepName).toString(), QString());
            const double plans[] = {150, 180, 150, 120};
            for (int q = 0; q < 4; ++q) {
                QCOMPARE(Amount::fromValue(blank->value(planresult::kCut1 + q)), Amount());
                QCOMPARE(Amount::fromValue(blank->value(planresult::kActual1 + q)), Amount());
                QCOMPARE(blank->value(planresult::kPlan1 + q).toDouble(), plans[q]);
            }
        }
    }
}

// The texts with the one at `failing` (none for -1) naming a missing table.
QStringList failingAt(QStringList texts, int failing)
{
    if (failing >= 0)
        texts[failing] = QStringLiteral("select Act_Id from mis.NoSuchTable");
    return texts;
}

// ReportRun::selectTogether, which read() uses: the row sets in the order of
// the texts, each as the run's own select reads it. A select that fails (the
// first, on the run's connection, or one of a reader thread) is no select
// without rows: once every select has ended, ReadFailure is thrown with the
// database's reason, as it was recorded. The ids are those of the fixture
// year: A1 101010101011, A2 101010102021, A3 101010201012, A4 202020101011,
// A5 202020101021.
void TstPlanResult::selectsReadTogether_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("failing"); // the select that names a missing table; -1: none
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s, all read", name) << b << -1;
        QTest::addRow("%s, the run's own fails", name) << b << 0;
        QTest::addRow("%s, a reader's fails", name) << b << 2;
    }
}

void TstPlanResult::selectsReadTogether()
{
    QFETCH(int, backend);
    QFETCH(int, failing);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    const QStringList texts{
        QStringLiteral("select Act_Id from mis.Activity order by Act_Id"),
        QStringLiteral("select Act_Id from mis.Activity where Act_Id like '2%' order by Act_Id"),
        QStringLiteral("select Act_Id,Budget_Amt from mis.Activity where Act_Id like '1010101%' order by Act_Id"),
        QStringLiteral("select Act_Id from mis.Activity where Act_Id='none'"),
    };
    const QList<QStringList> wanted{
        {QStringLiteral("101010101011"), QStringLiteral("101010102021"), QStringLiteral("101010201012"),
         QStringLiteral("202020101011"), QStringLiteral("202020101021")},
        {QStringLiteral("202020101011"), QStringLiteral("202020101021")},
        {QStringLiteral("101010101011"), QStringLiteral("101010102021")},
        {},
    };
    const QStringList sent = failingAt(texts, failing);
    dbaccess::SqlErrorGuard sqlGuard;
    if (failing >= 0)
        sqlGuard.expect(1);
    std::atomic<int> ended{0};
    ReportRun::setReadHook([&ended](int, ReportRun::ReadStage stage) {
        if (stage == ReportRun::ReadStage::After)
            ++ended;
    });
    const auto noHook = qScopeGuard([] { ReportRun::setReadHook({}); });
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    QList<RowSet> sets;
    try {
        sets = run.selectTogether(sent);
    } catch (const ReadFailure &e) {
        QVERIFY2(failing >= 0, qPrintable(e.reason()));
        QCOMPARE(ended.load(), int(texts.size()));
        QCOMPARE(sqlGuard.seen(), 1);
        QCOMPARE(e.reason(), dbaccess::sqlErrors().last().message);
        QVERIFY2(e.reason().contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive), qPrintable(e.reason()));
        return;
    }
    QCOMPARE(failing, -1);
    QCOMPARE(sets.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QStringList ids;
        for (const Row &r : sets.at(i))
            ids << r.value(0).toString();
        QCOMPARE(ids, wanted.at(i));
        // Each set holds what the run's own select reads.
        QCOMPARE(sets.at(i), run.select(texts.at(i)));
    }
}

// selectTogether with rows handed over one by one (what read() uses): the
// readers' rows reach each() in their order as the run's own select reads
// them, and their sets come back empty; digest runs for a select only when
// it succeeded. A select that fails throws ReadFailure once every select has
// ended, so that the rows it may have handed over are never taken for its
// rows. On both read paths (the component's own and Qt's driver).
void TstPlanResult::selectsHandRowsOver_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("failing"); // the select that names a missing table; -1: none
    QTest::addColumn<bool>("direct");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        for (bool direct : {true, false}) {
            const char *how = direct ? "direct" : "through Qt";
            QTest::addRow("%s, %s, all read", name, how) << b << -1 << direct;
            QTest::addRow("%s, %s, the run's own fails", name, how) << b << 0 << direct;
            QTest::addRow("%s, %s, a reader's fails", name, how) << b << 2 << direct;
        }
    }
}

void TstPlanResult::selectsHandRowsOver()
{
    QFETCH(int, backend);
    QFETCH(int, failing);
    QFETCH(bool, direct);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::detail::setDirectReads(direct);
    const auto restore = qScopeGuard([] { dbaccess::detail::setDirectReads(true); });
    const QStringList texts{
        QStringLiteral("select Act_Id from mis.Activity order by Act_Id"),
        QStringLiteral("select Act_Id,Budget_Amt from mis.Activity where Act_Id like '2%' order by Act_Id"),
        QStringLiteral("select Act_Id,Budget_Amt from mis.Activity where Act_Id like '1010101%' order by Act_Id"),
        QStringLiteral("select Act_Id from mis.Activity where Act_Id='none'"),
    };
    std::vector<RowSet> handed(texts.size());
    std::vector<int> digested(texts.size(), 0);
    dbaccess::SqlErrorGuard sqlGuard;
    if (failing >= 0)
        sqlGuard.expect(1);
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    QList<RowSet> sets;
    QString failure;
    try {
        sets = run.selectTogether(
            failingAt(texts, failing), [&](qsizetype i, RowSet &) { ++digested[size_t(i)]; },
            [&](qsizetype i, Row &&row) { handed[size_t(i)].append(std::move(row)); });
    } catch (const ReadFailure &e) {
        failure = e.reason();
    }
    QCOMPARE(failure.isEmpty(), failing < 0);
    if (failing >= 0)
        QCOMPARE(failure, dbaccess::sqlErrors().last().message);
    else
        QCOMPARE(sets.size(), texts.size());
    // The first select is kept whole and digested (not when it fails).
    if (failing < 0)
        QCOMPARE(sets.at(0), run.select(texts.at(0)));
    QVERIFY(handed.at(0).isEmpty());
    QCOMPARE(digested.at(0), failing == 0 ? 0 : 1);
    for (int i = 1; i < texts.size(); ++i) {
        if (failing < 0)
            QVERIFY(sets.at(i).isEmpty());
        if (i == failing) {
            QVERIFY(handed.at(size_t(i)).isEmpty());
            QCOMPARE(digested.at(size_t(i)), 0);
            continue;
        }
        QCOMPARE(handed.at(size_t(i)), run.select(texts.at(i)));
        QCOMPARE(digested.at(size_t(i)), 1);
    }
    // Not a comparison of empty sets: two ids of budget type 2, two of 1010101.
    QCOMPARE(handed.at(1).size(), failing == 1 ? 0 : 2);
    if (failing != 2)
        QCOMPARE(handed.at(2).size(), 2);
    if (failing >= 0)
        QCOMPARE(sqlGuard.seen(), 1);
}

// The voucher items that count are those whose disbursement number begins
// with the year's two digits ("62" for 2562), whatever follows, in either
// case; PostgreSQL compares the first two characters instead of a pattern
// without case, which must take the same items. One item of 12.34 on
// sub-activity H2 (no other sums, see kEdgeRows) paid on 15/11/2561, the
// first quarter (1 Oct to 31 Dec 2561): it lands there or nowhere, as the
// one select says too.
void TstPlanResult::vouchersOfTheYear_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("number"); // SQL literal
    QTest::addColumn<bool>("counts");
    const QList<std::tuple<const char *, const char *, bool>> cases{
        {"of the year", "'62000199'", true},
        {"upper-case letter after the year", "'62A00199'", true},
        {"lower-case letter after the year", "'62a00199'", true},
        {"the year's digits alone", "'62'", true},
        {"one digit of the year", "'6'", false},
        {"another year", "'61000199'", false},
        {"the digits further in", "'16200199'", false},
        {"a blank before the year", "' 6200199'", false},
        {"empty", "''", false},
        {"none", "NULL", false},
    };
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        for (const auto &[what, number, counts] : cases)
            QTest::addRow("%s, %s", name, what) << b << QString::fromLatin1(number) << counts;
    }
}

void TstPlanResult::vouchersOfTheYear()
{
    QFETCH(int, backend);
    QFETCH(QString, number);
    QFETCH(bool, counts);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QStringList inserts;
    for (const char *sql : kEdgeRows)
        inserts << QString::fromUtf8(sql);
    inserts << QStringLiteral("insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('V201','15/11/2561',' ')")
            << QStringLiteral("insert into mis.VCPaid_Item (PaidVC_No,Item_No,CutPaid_No,Act_Id,Dep_Id,VC_Amount2)"
                              " values ('V201',1,%1,'2020201010H2','02001',12.34)")
                   .arg(number);
    for (const QString &sql : std::as_const(inserts)) {
        QString error;
        QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
    }
    dbaccess::SqlErrorGuard sqlGuard;
    const planresult::Input in = fixtureInput();
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const RowSet rows = planresult::read(run, in);
    const RowSet want = run.select(oneSelect(in));
    const Row *got = rowOf(rows, QStringLiteral("2020201010H2"));
    const Row *exp = rowOf(want, QStringLiteral("2020201010H2"));
    QVERIFY(got && exp);
    const QList<double> paid{counts ? 12.34 : 0.0, 0, 0, 0};
    for (int q = 0; q < 4; ++q) {
        QCOMPARE(Amount::fromValue(got->value(planresult::kActual1 + q)), Amount::fromDouble(paid[q]));
        QCOMPARE(Amount::fromValue(exp->value(planresult::kActual1 + q)), Amount::fromDouble(paid[q]));
    }
}

// Voucher items of one sub-activity (H1 of kEdgeRows) whose id is written in
// upper case on some items and in lower case on others, paid on the first
// and last days of the quarters. The ids name one sub-activity however
// they are written, so every such item adds to H1's sums, whichever way the
// database groups or reads them. kEdgeRows alone give H1 6.00 paid in the
// fourth quarter (2.25 + 3.75 on 30/09/2562); the quarters of the year 2562
// run 01/10/2561-31/12/2561, 01/01/2562-31/03/2562, 01/04/2562-30/06/2562,
// 01/07/2562-30/09/2562.
void TstPlanResult::voucherIdsInEitherCase_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("heads");   // values of VCPaid_Head (PaidVC_No,Paid_Date,Chk)
    QTest::addColumn<QString>("items");   // values of VCPaid_Item (PaidVC_No,Item_No,Act_Id,VC_Amount2)
    QTest::addColumn<QList<double>>("paid"); // H1 per quarter
    struct Case
    {
        const char *name, *heads, *items;
        QList<double> paid;
    };
    const Case cases[] = {
        // 1.10 + 2.20 on the first day of the first quarter.
        {"both cases on one day", "('V106','01/10/2561',' ')",
         "('V106',1,'2020201010h1',1.10),('V106',2,'2020201010H1',2.20)", {3.30, 0, 0, 6}},
        // First quarter: 1.10 (upper) on its last day, 2.20 (lower) on its
        // first; second quarter: 0.40 (lower) on its first day, 0.30
        // (upper) on its last; the cases alternate in the order of the rows.
        {"both cases in two quarters", "('V106','31/12/2561',' '),('V107','01/01/2562',' '),"
                                       "('V108','01/10/2561',' '),('V109','31/03/2562',' ')",
         "('V106',1,'2020201010H1',1.10),('V107',1,'2020201010h1',0.40),('V108',1,'2020201010h1',2.20),"
         "('V109',1,'2020201010H1',0.30)",
         {3.30, 0.70, 0, 6}},
        // Third quarter's last day (lower) and the fourth's first (upper),
        // added to the 6.00 of the fourth.
        {"edges of the third and fourth quarters", "('V106','30/06/2562',' '),('V107','01/07/2562',' ')",
         "('V106',1,'2020201010h1',0.05),('V106',2,'2020201010H1',0.10),('V107',1,'2020201010H1',1.01)",
         {0, 0, 0.15, 7.01}},
        // Upper case alone, and a day after the year (nowhere).
        {"upper case alone", "('V106','15/11/2561',' '),('V107','01/10/2562',' ')",
         "('V106',1,'2020201010H1',1.10),('V107',1,'2020201010H1',9.99),('V107',2,'2020201010h1',9.99)",
         {1.10, 0, 0, 6}},
    };
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        for (const Case &c : cases)
            QTest::addRow("%s, %s", name, c.name)
                << b << QString::fromLatin1(c.heads) << QString::fromLatin1(c.items) << c.paid;
    }
}

void TstPlanResult::voucherIdsInEitherCase()
{
    QFETCH(int, backend);
    QFETCH(QString, heads);
    QFETCH(QString, items);
    QFETCH(QList<double>, paid);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QStringList inserts;
    for (const char *sql : kEdgeRows)
        inserts << QString::fromUtf8(sql);
    inserts << QStringLiteral("insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ") + heads;
    // Every item of the year's disbursement 62000101, department 02001.
    QString rows = items;
    rows.replace(QStringLiteral(",'2020201010"), QStringLiteral(",'62000101','02001','2020201010"));
    inserts << QStringLiteral("insert into mis.VCPaid_Item (PaidVC_No,Item_No,CutPaid_No,Dep_Id,Act_Id,VC_Amount2)"
                              " values ")
            + rows;
    for (const QString &sql : std::as_const(inserts)) {
        QString error;
        QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
    }
    // The voucher sums are the same select by either date: read by payment
    // date, against the one select.
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const RowSet got = planresult::read(run, fixtureInput());
    const RowSet want = run.select(oneSelect(fixtureInput()));
    QCOMPARE(got.size(), want.size());
    const Row *h1 = rowOf(got, QStringLiteral("2020201010H1"));
    const Row *exp = rowOf(want, QStringLiteral("2020201010H1"));
    QVERIFY(h1 && exp);
    for (int q = 0; q < 4; ++q) {
        QCOMPARE(Amount::fromValue(h1->value(planresult::kActual1 + q)), Amount::fromDouble(paid[q]));
        QCOMPARE(Amount::fromValue(exp->value(planresult::kActual1 + q)), Amount::fromDouble(paid[q]));
    }
    // Every other row as the one select gives it.
    for (int i = 0; i < got.size(); ++i)
        for (int q = 0; q < 4; ++q)
            QVERIFY2(Amount::fromValue(got.at(i).value(planresult::kActual1 + q))
                         == Amount::fromValue(want.at(i).value(planresult::kActual1 + q)),
                     qPrintable(want.at(i).value(planresult::kActId).toString()));
}

// The amounts of a row of the lay-out, and of a group as the sum of its rows.
struct Amounts
{
    double budget = 0, in = 0, out = 0;
    Quarters plan{{0, 0, 0, 0}}, cut{{0, 0, 0, 0}}, actual{{0, 0, 0, 0}};
};

Amounts sumOf(std::initializer_list<Amounts> rows)
{
    Amounts s;
    for (const Amounts &a : rows) {
        s.budget += a.budget;
        s.in += a.in;
        s.out += a.out;
        for (int q = 0; q < 4; ++q) {
            s.plan.q[q] += a.plan.q[q];
            s.cut.q[q] += a.cut.q[q];
            s.actual.q[q] += a.actual.q[q];
        }
    }
    return s;
}

void line(QuarterCells &e, int row, const Amounts &a)
{
    line(e, row, a.budget, a.in, a.out, a.plan, a.cut, a.actual);
}

// A row as read() gives it: the names and codes, the amounts (as doubles
// unless `budget` is given another kind) and the sub-type code.
Row layOutRow(const Value &typeName, const Value &facultyName, const Value &depId, const Value &depName,
              const Value &projectId, const Value &mainName, const Value &actId, const Value &actName,
              const Amounts &a, const Value &subType, const Value &budget = Value())
{
    Row r(26);
    r[planresult::kTypeName] = typeName;
    r[planresult::kFacultyName] = facultyName;
    r[planresult::kDepId] = depId;
    r[planresult::kDepName] = depName;
    r[planresult::kProjectId] = projectId;
    r[planresult::kMainName] = mainName;
    r[planresult::kActId] = actId;
    r[planresult::kActName] = actName;
    r[planresult::kBudget] = budget.isValid() ? budget : Value(a.budget);
    r[planresult::kTransferIn] = a.in;
    r[planresult::kTransferOut] = a.out;
    r[planresult::kPaid] = 0.0;
    for (int q = 0; q < 4; ++q) {
        r[planresult::kPlan1 + q] = a.plan.q[q];
        r[planresult::kCut1 + q] = a.cut.q[q];
        r[planresult::kActual1 + q] = a.actual.q[q];
    }
    r[planresult::kSubType] = subType;
    return r;
}

// The lay-out of rows made by hand, at the edges of the group keys: a level
// keeps its group while the row's key (the first 1, 2, all or 8 characters
// of the code, in upper case) begins with the key that opened the group.
//   R1 1a010101011 / 01001 and R2 1A010101021 / 01001: one main activity
//      "1A010101" (a lower-case letter in R1's code);
//   R3 1A01 / 01002: a new department; its code is shorter than the main
//      activity's eight characters, so its key is "1A01", a new group;
//   R4 1A0101010 / 01002: its key "1A010101" begins with "1A01": R3's group;
//   R5 2x010101011 with no department: a new budget type after an empty
//      row; its faculty and department keys are empty, its names no value;
//   R6 2X010102011 / 01003: every key begins with the empty one, so only the
//      main activity (2X010102) opens anew;
//   R7 the number 301010101011 / 02001: a new budget type "3";
//   R8 3é010101011 and R9 3É010101021: one main activity "3É010101".
// Amounts: R2's budget a whole number (qlonglong), its transfer in the text
// "1,000.50", its transfer out and plans no value; R5's budget below 0 (no
// percentages); R7 all zero. With sub-types (years after 2554): R1, R2 "2",
// R5 and R6 "7" (งบดำเนินงาน), R3 "A" (ส่วนกลาง), R4 none, R7 to R9 "3"
// (งบลงทุน).
void TstPlanResult::layOutEdges_data()
{
    QTest::addColumn<QString>("year");
    QTest::newRow("with sub-types") << QStringLiteral("2562");
    QTest::newRow("without sub-types") << QStringLiteral("2554");
}

void TstPlanResult::layOutEdges()
{
    QFETCH(QString, year);
    const bool subTypes = year == QLatin1String("2562");
    const auto S = [](const char *text) { return Value(QString::fromUtf8(text)); };
    Amounts a1, a2, a3, a4, a5, a6, a7, a8, a9;
    a1.budget = 1000;
    a1.plan = {{250, 300, 250, 200}};
    a1.cut = {{100, 0, 0, 0}};
    a1.actual = {{50, 0, 0, 0}};
    a2.budget = 500;
    a2.in = 1000.5;
    a2.cut = {{0, 0, 0, 25.25}};
    a3.budget = 200;
    a3.plan = {{50, 60, 50, 40}};
    a3.cut = {{0, 20, 0, 0}};
    a3.actual = {{0, 10, 0, 0}};
    a4.budget = 100;
    a4.plan = {{25, 30, 25, 20}};
    a4.cut = {{0, 0, 5, 0}};
    a5.budget = -50;
    a6.budget = 10;
    a6.plan = {{2.5, 3, 2.5, 2}};
    a6.cut = {{1, 0, 0, 0}};
    a6.actual = {{1, 0, 0, 0}};
    a8.budget = 40;
    a8.plan = {{10, 12, 10, 8}};
    a8.cut = {{0, 0, 0, 4}};
    a8.actual = {{0, 0, 0, 2}};
    a9.budget = 60;
    a9.plan = {{15, 18, 15, 12}};
    a9.cut = {{6, 0, 0, 0}};

    RowSet rows;
    rows << layOutRow(S("งบ ก"), S("คณะ ก"), S("01001"), S("ภาค ก"), S(" P-1 "), S(" หลัก ก "), S("1a010101011"),
                      S(" ย่อย 1 "), a1, S("2"));
    Row r2 = layOutRow(S("งบ ก"), S("คณะ ก"), S("01001"), S("ภาค ก"), S("P-1"), S("หลัก ก"), S("1A010101021"),
                       S("ย่อย 2"), a2, S("2"), Value(qlonglong(500)));
    r2[planresult::kTransferIn] = S("1,000.50");
    r2[planresult::kTransferOut] = Value();
    for (int q = 0; q < 4; ++q)
        r2[planresult::kPlan1 + q] = Value();
    rows << r2;
    rows << layOutRow(S("งบ ก"), S("คณะ ก"), S("01002"), S("ภาค ข"), S("P-2"), S("หลัก ค"), S("1A01"), S("ย่อย 3"), a3,
                      S("A"));
    rows << layOutRow(S("งบ ก"), S("คณะ ก"), S("01002"), S("ภาค ข"), S("P-9"), S("หลัก ซ"), S("1A0101010"),
                      S("ย่อย 4"), a4, Value());
    rows << layOutRow(S("งบ ข"), Value(), Value(), Value(), Value(), S("หลัก ข"), S("2x010101011"), S("ย่อย 5"), a5,
                      S("7"));
    rows << layOutRow(S("งบ ข"), S("คณะ ซ"), S("01003"), S("ภาค ซ"), S("P-3"), S("หลัก ง"), S("2X010102011"),
                      S("ย่อย 6"), a6, S("7"));
    rows << layOutRow(S("งบ ค"), S("คณะ ข"), S("02001"), S("ภาค ค"), S("P-4"), S("หลัก จ"), Value(qlonglong(301010101011)),
                      S("ย่อย 7"), a7, S("3"));
    rows << layOutRow(S("งบ ค"), S("คณะ ข"), S("02001"), S("ภาค ค"), S("P-5"), S("หลัก ฉ"), S("3é010101011"),
                      S("ย่อย 8"), a8, S("3"));
    rows << layOutRow(S("งบ ค"), S("คณะ ข"), S("02001"), S("ภาค ค"), S("P-5"), S("หลัก ฉ"), S("3É010101021"),
                      S("ย่อย 9"), a9, S("3"));

    planresult::Input in;
    in.budgetYear = year;
    in.todayText = QStringLiteral("01/01/2562");
    const SheetImage image = planresult::rows(rows, in);

    const auto T = [](const char *text) { return QString::fromUtf8(text); };
    const auto sub = [subTypes](const char *caption) { return subTypes ? QString::fromUtf8(caption) : QString(); };
    QuarterCells e(5);
    e.text(2, 1, T("ประจำปีงบประมาณ ") + year + T(" รายงาน ณ วันที่ : 01/01/2562"));
    e.text(5, 1, T("งบ ก"));
    line(e, 5, sumOf({a1, a2, a3, a4}));
    e.text(6, 1, T("    คณะ ก"));
    line(e, 6, sumOf({a1, a2, a3, a4}));
    e.text(7, 1, T("      + ภาค ก"));
    line(e, 7, sumOf({a1, a2}));
    e.text(8, 2, T("หลัก ก (P-1)"));
    line(e, 8, sumOf({a1, a2}));
    e.text(9, 2, T("    - ย่อย 1 (1a010101011)") + sub(" [งบดำเนินงาน] "));
    line(e, 9, a1);
    e.text(10, 2, T("    - ย่อย 2 (1A010101021)") + sub(" [งบดำเนินงาน] "));
    line(e, 10, a2);
    e.text(11, 1, T("      + ภาค ข"));
    line(e, 11, sumOf({a3, a4}));
    e.text(12, 2, T("หลัก ค (P-2)"));
    line(e, 12, sumOf({a3, a4}));
    e.text(13, 2, T("    - ย่อย 3 (1A01)") + sub(" [งบพัฒนา/จุดเน้น(ส่วนกลาง)] "));
    line(e, 13, a3);
    e.text(14, 2, T("    - ย่อย 4 (1A0101010)"));
    line(e, 14, a4);
    // row 15 empty
    e.text(16, 1, T("งบ ข"));
    line(e, 16, sumOf({a5, a6}));
    e.text(17, 1, T("    "));
    line(e, 17, sumOf({a5, a6}));
    e.text(18, 1, T("      + "));
    line(e, 18, sumOf({a5, a6}));
    e.text(19, 2, T("หลัก ข ()"));
    line(e, 19, a5);
    e.text(20, 2, T("    - ย่อย 5 (2x010101011)") + sub(" [งบดำเนินงาน] "));
    line(e, 20, a5);
    e.text(21, 2, T("หลัก ง (P-3)"));
    line(e, 21, a6);
    e.text(22, 2, T("    - ย่อย 6 (2X010102011)") + sub(" [งบดำเนินงาน] "));
    line(e, 22, a6);
    // row 23 empty
    e.text(24, 1, T("งบ ค"));
    line(e, 24, sumOf({a7, a8, a9}));
    e.text(25, 1, T("    คณะ ข"));
    line(e, 25, sumOf({a7, a8, a9}));
    e.text(26, 1, T("      + ภาค ค"));
    line(e, 26, sumOf({a7, a8, a9}));
    e.text(27, 2, T("หลัก จ (P-4)"));
    line(e, 27, a7);
    e.text(28, 2, T("    - ย่อย 7 (301010101011)") + sub(" [งบลงทุน] "));
    line(e, 28, a7);
    e.text(29, 2, T("หลัก ฉ (P-5)"));
    line(e, 29, sumOf({a8, a9}));
    e.text(30, 2, T("    - ย่อย 8 (3é010101011)") + sub(" [งบลงทุน] "));
    line(e, 30, a8);
    e.text(31, 2, T("    - ย่อย 9 (3É010101021)") + sub(" [งบลงทุน] "));
    line(e, 31, a9);
    // row 32 empty
    e.text(33, 2, T("*** รวม ***"));
    line(e, 33, sumOf({a1, a2, a3, a4, a5, a6, a7, a8, a9}));
    QCOMPARE(image.lastRow(), 33);
    const QString diff = e.compare(image, 23);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TstPlanResult::siteViews_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("systemDates");
    QTest::addColumn<QList<QList<double>>>("cut");
    QTest::addColumn<QList<QList<double>>>("actual");
    // Paid (mis.v_VCPaid_Item, both kinds of date): A1 12.00 on 15/11/2561;
    // A4 15.00 on 01/07/2562; not: 13.00 under a number of 2561, 14.00 on a
    // cancelled voucher ("x").
    const QList<QList<double>> actual{{12, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 15}, {0, 0, 0, 0}};
    // Disbursed by posting date (mis.v_ActivityPaid2): A1 11.11 on
    // 30/11/2561 and 100.00 on 02/01/2562; A2 7.00 on "31/12/2561 10:00"
    // (characters 7-10, 4-5 and 1-2 make 25611231); A3 22.22 on 01/04/2562;
    // A4 44.44 on 30/09/2562; not: 33.33 cancelled "X", 6.00 cancelled "x",
    // 55.55 on 01/10/2562 (after the year), 8.00 on "1/1/2562" (62/21/, no
    // quarter), 9.00 without a date. None of the fixture's own
    // disbursements.
    const QList<QList<double>> posted{{11.11, 100, 0, 0}, {7, 0, 0, 0}, {0, 0, 22.22, 0}, {0, 0, 0, 44.44}, {0, 0, 0, 0}};
    // By disbursement date (mis.ActivityPaid, as percentSheet).
    const QList<QList<double>> byDate{{300, 50, 0, 40}, {0, 0, 0, 60}, {0, 300, 90, 0}, {0, 30, 0, 0}, {0, 0, 0, 80}};
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s, by posting date", name) << b << true << posted << actual;
        QTest::addRow("%s, by disbursement date", name) << b << false << byDate << actual;
    }
}

// A site whose views read the finance side's tables (siteviews.h): the
// posting dates are those of its mis.v_ActivityPaid2, whatever disbursements
// our mis.ActivityPaid and mis.ActivityPaid2 hold, and the payments those of
// its mis.v_VCPaid_Item. Sums of A1 to A5 per quarter, worked out in _data.
void TstPlanResult::siteViews()
{
    QFETCH(int, backend);
    QFETCH(bool, systemDates);
    QFETCH(QList<QList<double>>, cut);
    QFETCH(QList<QList<double>>, actual);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(siteviews::install(year.db(), &error), qPrintable(error));
    for (const char *sql :
         {"insert into mis.fin_Posting (CutPaid_No,Act_Id,Amount,Mark,Post_Date) values "
          "('62000001','101010101011',100.00,' ','02/01/2562'),('F0000001','101010101011',11.11,' ','30/11/2561'),"
          "('F0000002','101010201012',22.22,' ','01/04/2562'),('F0000003','101010201012',33.33,'X','01/05/2562'),"
          "('F0000004','202020101011',44.44,' ','30/09/2562'),('F0000005','202020101011',55.55,' ','01/10/2562'),"
          "('F0000006','101010102021',6.00,'x','15/12/2561'),('F0000007','101010102021',7.00,' ','31/12/2561 10:00'),"
          "('F0000008','101010102021',8.00,' ','1/1/2562'),('F0000009','101010102021',9.00,' ',NULL)",
          "insert into mis.fin_Voucher (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,Amount,Paid_Date,Mark) values "
          "('W1',1,'VW1','62000001','101010101011','01001',12.00,'15/11/2561',' '),"
          "('W2',1,'VW2','61000099','101010101011','01001',13.00,'15/11/2561',' '),"
          "('W3',1,'VW3','62000004','101010201012','01002',14.00,'31/03/2562','x'),"
          "('W4',1,'VW4','62000012','202020101011','02001',15.00,'01/07/2562',' ')"})
        QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"), QString::fromUtf8(sql), &error), qPrintable(error));
    dbaccess::SqlErrorGuard sqlGuard;
    const RowSet rows = readRows(systemDates);
    QCOMPARE(rows.size(), 5);
    const QStringList ids{"101010101011", "101010102021", "101010201012", "202020101011", "202020101021"};
    for (int a = 0; a < 5; ++a) {
        const Row *r = rowOf(rows, ids[a]);
        QVERIFY2(r, qPrintable(ids[a]));
        for (int q = 0; q < 4; ++q) {
            QCOMPARE(r->value(planresult::kCut1 + q).toDouble(), cut[a][q]);
            QCOMPARE(r->value(planresult::kActual1 + q).toDouble(), actual[a][q]);
        }
    }
    QCOMPARE(sqlGuard.seen(), 0);
}


// A site whose mis.v_ActivityPaid2 fails when it is read: with the posting
// dates the report reads the view, and prints nothing. One box says that
// the figures could not be read, with the database's own reason; the
// working copy of the report before stays as it was and is not opened
// again; the button is enabled again. Without the posting dates the view is
// not read and the report prints.
void TstPlanResult::failedViewPrintsNothing_data()
{
    siteviews::addBrokenViewRows();
}

void TstPlanResult::failedViewPrintsNothing()
{
    QFETCH(int, backend);
    QFETCH(QString, reason);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGREPORT7 form;
    QPushButton *print = form.findChild<QPushButton *>(QStringLiteral("CMB_PRINT"));
    // The report printed before the view failed.
    const QString copy = year.reportFolder() + QStringLiteral("BGReport7_p.xlsx");
    form.setCHECKBOX2(true);
    {
        dbaccess::SqlErrorGuard sqlGuard;
        QTest::mouseClick(print, Qt::LeftButton);
    }
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile before(copy);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray printed = before.readAll();
    before.close();
    QVERIFY(!printed.isEmpty());

    QString error;
    QVERIFY2(siteviews::breakView(year.db(), QStringLiteral("v_ActivityPaid2"), &error), qPrintable(error));
    dbaccess::SqlErrorWatch watch;
    {
        dbaccess::SqlErrorGuard sqlGuard;
        sqlGuard.expect(2); // the view fails in both parts that read it
        QTest::mouseClick(print, Qt::LeftButton);
    }
    QCOMPARE(watch.count(), 2);
    const QString message = watch.errors().first().message;
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    QCOMPARE(watch.errors().last().message, message);
    QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(message)});
    QVERIFY(ui.boxes.texts().first().startsWith(QStringLiteral("ไม่สามารถอ่านข้อมูลจากฐานข้อมูลได้\n")));
    QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
    QCOMPARE(ui.boxes.shown.first().ownerName, QStringLiteral("FORMBGREPORT7"));
    QCOMPARE(ui.launcher.started.size(), 1);
    QVERIFY(print->isEnabled());
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), printed);
    before.close();

    // By the disbursement dates the view is not read: the report prints.
    ui.boxes.clear();
    form.setCHECKBOX2(false);
    {
        dbaccess::SqlErrorGuard sqlGuard;
        QTest::mouseClick(print, Qt::LeftButton);
    }
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 2);
}

QTEST_MAIN(TstPlanResult)
#include "tst_planresult.moc"
