// The form 301 report of FORMBGREPORT9 on the hand-made year of
// quarterfixture.h: the quarter layout in two working years, the date-range
// layout, the budget-type choice and the refused dates.
#include "listticks.h"
#include "quarterfixture.h"
#include "reportdumps.h"

#include "../common/dialogcheck.h"
#include "siteviews.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "reports/quarterly/form301report.h"
#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"
#include "shell/sharedstate.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using budgetdb::TestDb;

namespace {

const QString kStamp = QStringLiteral("15/05/2562 10:00");

// One sheet row from its values, column 1 on; an invalid value is an empty cell.
void line(QuarterCells &e, int row, const QVariantList &values)
{
    for (int c = 0; c < values.size(); ++c) {
        const QVariant &v = values.at(c);
        if (!v.isValid())
            continue;
        if (v.typeId() == QMetaType::QString)
            e.text(row, c + 1, v.toString());
        else
            e.number(row, c + 1, v.toDouble());
    }
}

const QVariant none;
const QString kState = QStringLiteral("งบประมาณแผ่นดิน"), kIncome = QStringLiteral("เงินรายได้");

// The names of the codes of each sub-activity, columns "main activity" to
// "expense type": A1-A3 under project 01010, output 010, plan 01; A4, A5
// under 02020, 020, 02; the expense category from characters 11-12.
QVariantList codeNames(int a)
{
    const bool second = a >= 4;
    const QString main = a == 3 ? QStringLiteral("กิจกรรมหลัก ข") : second ? QStringLiteral("กิจกรรมหลัก ค") : QStringLiteral("กิจกรรมหลัก ก");
    const bool group2 = a == 2 || a == 5;
    const QString category = group2 ? QStringLiteral("ค่าตอบแทน") : a == 3 ? QStringLiteral("ค่าจ้าง") : QStringLiteral("เงินเดือน");
    return {main, second ? QStringLiteral("โครงการวิจัยเคมี") : QStringLiteral("โครงการพัฒนาครู"),
            second ? QStringLiteral("ผลงานวิจัย") : QStringLiteral("ผลผลิตผู้สำเร็จการศึกษา"),
            second ? QStringLiteral("แผนงานวิจัย") : QStringLiteral("แผนงานจัดการศึกษา"), category,
            group2 ? QStringLiteral("งบดำเนินงาน") : QStringLiteral("งบบุคลากร")};
}

// Department id, department, faculty, department sub-type (none), fund id,
// fund, fund type (none).
QVariantList place(int a)
{
    static const QStringList deps{"01001", "01001", "01002", "02001", "03001"};
    static const QStringList names{"สาขาการสอน", "สาขาการสอน", "สาขาจิตวิทยา", "ภาควิชาเคมี", ""};
    static const QStringList faculties{"คณะครุศาสตร์", "คณะครุศาสตร์", "คณะครุศาสตร์", "คณะวิทยาศาสตร์", ""};
    auto orNone = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    return {deps[a - 1], orNone(names[a - 1]), orNone(faculties[a - 1]), none, QStringLiteral("F01"),
            QStringLiteral("กองทุนการศึกษา"), none};
}

const QStringList kIds{"101010101011", "101010102021", "101010201012", "202020101011", "202020101021"};

// The quarter layout for 2562 (2018-10-01 to 2019-09-30, every quarter closed
// at both ends): A1 300 in quarter 1 (100 on 2018-10-01 and 200 on
// 2018-12-31; 5 on 2018-09-30 is before the year), 50, 0, 40 (7 on
// 2019-10-01 after it); A2 60 in quarter 4; A3 300 and 90 in quarters 2 and
// 3; A4 30 in quarter 2 (9 cancelled); A5 80 in quarter 4. Column 7 is the
// net budget, 12 the running disbursed sum, 13 the net less it.
// A row of either layout: budget type, id and name, the layout's amounts,
// remark, project, the names of the codes and the place.
QVariantList subActivityRow(int a, const QVariantList &amounts)
{
    QVariantList v{a <= 3 ? kState : kIncome, kIds[a - 1], QStringLiteral("งานย่อย %1").arg(a)};
    v += amounts;
    v << (a == 1 ? QVariant(QStringLiteral("หมายเหตุ 1")) : none) << (a == 1 ? QStringLiteral("P-01") : QStringLiteral(" "));
    v += codeNames(a);
    v += place(a);
    return v;
}

QVariantList quarterRow(int a)
{
    const QList<QVariantList> amounts{
        {1000, 100, 0, 1100, 300, 50, 0, 40, 402, 698, 0},
        {500, 0, 50, 450, 0, 0, 0, 60, 60, 390, 0},
        {2000, 0, 50, 1950, 0, 300, 90, 0, 390, 1560, 0},
        {300, 0, 0, 300, 0, 30, 0, 0, 30, 270, 12.5},
        {400, 0, 0, 400, 0, 0, 0, 80, 80, 320, 0},
    };
    return subActivityRow(a, amounts[a - 1]);
}

QuarterCells quarterSheet(const QString &heading, const QList<int> &subActivities)
{
    QuarterCells e(4);
    e.text(2, 1, heading);
    int row = 4;
    for (int a : subActivities)
        line(e, row++, quarterRow(a));
    return e;
}

// The date-range layout from 01/01/2019 to 31/03/2019: disbursed A1 50
// (2019-01-01), A3 300 (2019-03-31, 300 actually paid), A4 30; transfers up
// to 2019-03-31: A2 -> A1 50 (the one of 2019-06-15 comes later, the
// cancelled one never).
const QString kRangeHeading = QStringLiteral("ข้อมูล ณ ช่วงวันที่ : 01/01/2019 ถึงวันที่ : 31/03/2019 วันเวลาที่พิมพ์ : ");

QVariantList rangeRow(int a)
{
    const QList<QVariantList> amounts{
        {1000, 50, 0, 1050, 50, 1000, 0},
        {500, 0, 50, 450, 0, 450, 0},
        {2000, 0, 0, 2000, 300, 1700, 300},
        {300, 0, 0, 300, 30, 270, 0},
        {400, 0, 0, 400, 0, 400, 0},
    };
    return subActivityRow(a, amounts[a - 1]);
}

QuarterCells rangeSheet()
{
    QuarterCells e(4);
    e.text(2, 1, kRangeHeading + kStamp);
    for (int a = 1; a <= 5; ++a)
        line(e, 3 + a, rangeRow(a));
    return e;
}

} // namespace

class TstForm301 : public QObject
{
    Q_OBJECT

private slots:
    void quarterLayout_data();
    void quarterLayout();
    void quartersOfTwoYears();
    void rangeLayout_data();
    void rangeLayout();
    void namesAsTheLookupView_data();
    void namesAsTheLookupView();
    void rangeEdgeRowsAsTheJoinedSelect_data();
    void rangeEdgeRowsAsTheJoinedSelect();
    void demoYearAsTheJoinedSelect_data();
    void demoYearAsTheJoinedSelect();
    void siteViews_data();
    void siteViews();
    void typeChoice_data();
    void typeChoice();
    void refusedDates_data();
    void refusedDates();
    void datePickers();
    void typeListIsNotEditable();
    void dialogsFit();
};

void TstForm301::quarterLayout_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("allTypes");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QList<int>>("rows");
    const QString all = QStringLiteral("วันเวลาที่พิมพ์ : ") + kStamp;
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s nothing ticked", name) << b << QStringList() << false << all << QList<int>{1, 2, 3, 4, 5};
        QTest::addRow("%s type 2", name) << b << QStringList{"2"} << false
                                         << QStringLiteral("เฉพาะประเภทงบ : เงินรายได้  วันเวลาที่พิมพ์ : ") + kStamp
                                         << QList<int>{4, 5};
        QTest::addRow("%s types 1 and 2", name)
            << b << QStringList{"1", "2"} << false
            << QStringLiteral("เฉพาะประเภทงบ : งบประมาณแผ่นดิน, เงินรายได้  วันเวลาที่พิมพ์ : ") + kStamp
            << QList<int>{1, 2, 3, 4, 5};
        QTest::addRow("%s all types over a tick", name) << b << QStringList{"2"} << true << all << QList<int>{1, 2, 3, 4, 5};
    }
}

void TstForm301::quarterLayout()
{
    QFETCH(int, backend);
    QFETCH(QStringList, ticked);
    QFETCH(bool, allTypes);
    QFETCH(QString, heading);
    QFETCH(QList<int>, rows);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT9 form;
    QCOMPARE(form.LISTVIEW1()->ITEMCOUNT(), 3);
    tickRows(form.LISTVIEW1(), ticked);
    form.setCHECKALLBUDGET(allTypes);
    // Dates make no difference to the quarter layout.
    form.setREP_DATE(QStringLiteral("nonsense"));
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QVERIFY(form.printButton()->isEnabled());
    const QString copy = year.reportFolder() + QStringLiteral("BGReport9_p.xlsx");
    QCOMPARE(ui.launcher.started.size(), 1);
    QCOMPARE(ui.launcher.started[0].arguments.last(), copy);
    // At most 5 rows of the 18 prepared: nothing inserted, and the prepared
    // rows left empty removed (the marker below them moves up).
    const QString diff = quarterSheet(heading, rows).compare(copy, QStringLiteral("BGReport9"), 29, int(rows.size()) - 18);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Every type: the whole sheet against its reviewed dump, the same on every backend.
    if (ticked.isEmpty()) {
        const QString dump = compareReportDump(copy, QStringLiteral("quarterly"), QStringLiteral("form301_quarters.txt"));
        QVERIFY2(dump.isEmpty(), qPrintable(dump));
    }
}

// The quarters follow the working budget year: in 2561 (2017-10-01 to
// 2018-09-30) only A1's 5 of 2018-09-30 falls in a quarter, the fourth; its
// 100 of 2018-10-01 falls in none. The rows still come from the current
// year's database.
void TstForm301::quartersOfTwoYears()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    for (const QString &y : {QStringLiteral("2562"), QStringLiteral("2561")}) {
        form301::Input in;
        in.budgetYear = y;
        ReportRun run(nullptr, nullptr);
        run.connect(std::make_unique<DB_MIS1>());
        const RowSet rows = form301::readQuarters(run, in);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0][1].toString(), QStringLiteral("101010101011"));
        const QList<double> want = y == QLatin1String("2562") ? QList<double>{300, 50, 0, 40} : QList<double>{0, 0, 0, 5};
        for (int q = 0; q < 4; ++q)
            QCOMPARE(rows[0][7 + q].toDouble(), want[q]);
    }
    QCOMPARE(quarterly::quartersOf(QStringLiteral("2561")).first().dateStart, QStringLiteral("2017-10-01"));
    QCOMPARE(quarterly::quartersOf(QStringLiteral("2561")).last().dateEnd, QStringLiteral("2018-09-30"));
}

void TstForm301::rangeLayout_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstForm301::rangeLayout()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT9 form;
    form.setCHECKRDATE(true);
    form.setREP_DATE(QStringLiteral("01/01/2019"));
    form.setREP_DATE1(QStringLiteral(" 31/03/2019 "));
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    const QString copy = year.reportFolder() + QStringLiteral("BGReport92_p.xlsx");
    QCOMPARE(ui.launcher.started.size(), 1);
    // Five rows of the 18 prepared: the 13 left empty are removed.
    const QString diff = rangeSheet().compare(copy, QStringLiteral("BGReport92"), 25, 5 - 18);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString dump = compareReportDump(copy, QStringLiteral("quarterly"), QStringLiteral("form301_range.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));

    // One day, 31/03/2019: only that day's 300 of A3; transfers up to it.
    form301::Input in;
    in.from = in.to = QDate(2019, 3, 31);
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS1>());
    const RowSet rows = form301::readRange(run, in);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].mid(3, 7), (Row{1000.0, 50.0, 0.0, 1050.0, 0.0, 1050.0, 0.0}));
    QCOMPARE(rows[2].mid(3, 7), (Row{2000.0, 0.0, 0.0, 2000.0, 300.0, 1700.0, 300.0}));
}

void TstForm301::rangeEdgeRowsAsTheJoinedSelect_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("twoYears");
    QTest::addColumn<bool>("thaiId");
    QTest::addColumn<QString>("filter");
    const QString all;
    const QString state = QStringLiteral(" where left(a.Act_Id,1) in ('1') ");
    for (int backend : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = backend == int(TestDb::SQLite) ? "sqlite" : "postgresql";
        QTest::addRow("%s, one year", name) << backend << false << false << all;
        QTest::addRow("%s, one year, state budget", name) << backend << false << false << state;
        QTest::addRow("%s, an id in two years", name) << backend << true << false << all;
        QTest::addRow("%s, an id in two years, state budget", name) << backend << true << false << state;
        QTest::addRow("%s, a Thai id", name) << backend << false << true << all;
    }
}

// The date-range layout reads its parts apart and joins them in memory; its
// rows must be those of rangeSql, value for value, in the same order, also
// for the rows at the edges. Added to the year of quarterfixture.h, range
// 2019-01-01 to 2019-03-31: sub-activity A6 "1010101010AB" (01001, F01,
// budget 100) with disbursements under "1010101010ab" (lower case; SQLite's
// NOCASE join meets it, PostgreSQL stores it upper case): 7.25 (7 actually
// paid) on 2019-02-01, 2.5 (2) on 2019-01-01 and 4.25 (4) on 2019-03-31 (the
// range's first and last days), 1.5 (1.5) on 2019-02-02 entered in the year
// 2561 (the sums are taken per id over every year); left out: 1000 cancelled
// "x", 500 cancelled "X", 11 without a date, 13 on 2018-12-31, 17 on
// 2019-04-01; 3 of an id without a sub-activity meets nothing. Transfers up
// to 2019-03-31 (no first date): A1 -> "1010101010ab" 20 on 2019-03-31, A6 ->
// A3 2 on 2018-10-05; left out: A6 -> A2 5 on 2019-04-01, A6 -> A3 3
// cancelled, A6 -> A3 9 without a date. So A6: in 20, out 2, total 118,
// disbursed 15.5, balance 102.5, actually paid 14.5; A1 (rangeSheet: 1000,
// 50, 0, 1050, 50, 1000, 0) now out 20: total 1030, balance 980; A3 (2000,
// 0, 0, 2000, 300, 1700, 300) now in 2: total 2002, balance 1702. With
// twoYears a sub-activity "1010101010ab" of 2561 (01002, budget 70) is added:
// rangeSql joins each of the two rows of that id to both (four rows), which
// the layout then reads from rangeSql itself. With thaiId a sub-activity
// "1ก0101010101" (01001, budget 10) with 1.25 disbursed on 2019-02-01
// (total 10, balance 8.75, actually paid 1.25); an id with a letter outside
// ASCII is also read through rangeSql.
void TstForm301::rangeEdgeRowsAsTheJoinedSelect()
{
    QFETCH(int, backend);
    QFETCH(bool, twoYears);
    QFETCH(bool, thaiId);
    QFETCH(QString, filter);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QStringList rows{
        QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt) values "
                       "('2562','1010101010AB','งานย่อย 6','01001','F01',100)"),
        QStringLiteral("insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) values "
                       "('2562','E0000001','2019-02-01','1010101010ab',7.25,7,' '),"
                       "('2562','E0000002','2019-01-01','1010101010ab',2.5,2,' '),"
                       "('2562','E0000003','2019-03-31','1010101010AB',4.25,4,' '),"
                       "('2561','E0000004','2019-02-02','1010101010ab',1.5,1.5,' '),"
                       "('2562','E0000005','2019-02-01','1010101010AB',1000,1000,'x'),"
                       "('2562','E0000006','2019-02-01','1010101010ab',500,500,'X'),"
                       "('2562','E0000007',NULL,'1010101010AB',11,11,' '),"
                       "('2562','E0000008','2018-12-31','1010101010AB',13,13,' '),"
                       "('2562','E0000009','2019-04-01','1010101010ab',17,17,' '),"
                       "('2562','E0000010','2019-02-01','999999999999',3,3,' ')"),
        QStringLiteral("insert into mis.ActivityTransfer (Budget_Year,Transfer_No,Transfer_Date,Act_Id,Act_Id2,Transfer_Amt,Chk) values "
                       "('2562','E0000001','2019-03-31','101010101011','1010101010ab',20,' '),"
                       "('2562','E0000002','2018-10-05','1010101010ab','101010201012',2,' '),"
                       "('2562','E0000003','2019-04-01','1010101010AB','101010102021',5,' '),"
                       "('2562','E0000004','2019-02-01','1010101010AB','101010201012',3,'x'),"
                       "('2562','E0000005',NULL,'1010101010ab','101010201012',9,' ')")};
    if (twoYears)
        rows << QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt) values "
                               "('2561','1010101010ab','ปีก่อน','01002','F01',70)");
    if (thaiId)
        rows << QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt) values "
                               "('2562','1ก0101010101','งานไทย','01001','F01',10)")
             << QStringLiteral("insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) "
                               "values ('2562','E0000011','2019-02-01','1ก0101010101',1.25,1.25,' ')");
    QString error;
    for (const QString &sql : std::as_const(rows))
        QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
    dbaccess::SqlErrorGuard sqlGuard;
    form301::Input in;
    in.types.filter = filter;
    in.from = QDate(2019, 1, 1);
    in.to = QDate(2019, 3, 31);
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS1>());
    const RowSet got = form301::readRange(run, in);
    const RowSet want = run.select(form301::rangeSql(in), form301::rangeFields(), {in.from, in.to, in.to, in.to});
    // A1, A2, A3, A6 of the state budget, A4 and A5 of the income; the id
    // of two years gives four rows.
    const int state = twoYears ? 7 : thaiId ? 5 : 4;
    QCOMPARE(got.size(), filter.isEmpty() ? state + 2 : state);
    QCOMPARE(want.size(), got.size());
    // The columns the select gives (the names come from the code tables).
    for (int i = 0; i < got.size(); ++i)
        for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 22}) {
            const Value &a = got.at(i).at(c);
            const Value &b = want.at(i).at(c);
            const bool same = isEmptyValue(a) || isEmptyValue(b) ? isEmptyValue(a) && isEmptyValue(b)
                              : isNumber(a) || isNumber(b)    ? isNumber(a) && isNumber(b) && a.toDouble() == b.toDouble()
                                                              : isText(a) && isText(b) && a.toString() == b.toString();
            QVERIFY2(same, qPrintable(QStringLiteral("row %1 column %2: %3 against %4").arg(i).arg(c).arg(a.toString(), b.toString())));
        }
    const auto amountsOf = [&](const QString &id) {
        QList<Row> found;
        for (const Row &r : got)
            if (r.at(1).toString().compare(id, Qt::CaseInsensitive) == 0)
                found << r.mid(3, 7);
        return found;
    };
    QCOMPARE(amountsOf(QStringLiteral("101010101011")), (QList<Row>{Row{1000.0, 50.0, 20.0, 1030.0, 50.0, 980.0, 0.0}}));
    QCOMPARE(amountsOf(QStringLiteral("101010201012")), (QList<Row>{Row{2000.0, 2.0, 0.0, 2002.0, 300.0, 1702.0, 300.0}}));
    if (thaiId)
        QCOMPARE(amountsOf(QStringLiteral("1ก0101010101")), (QList<Row>{Row{10.0, 0.0, 0.0, 10.0, 1.25, 8.75, 1.25}}));
    const QList<Row> a6 = amountsOf(QStringLiteral("1010101010AB"));
    if (!twoYears) {
        QCOMPARE(a6, (QList<Row>{Row{100.0, 20.0, 2.0, 118.0, 15.5, 102.5, 14.5}}));
    } else {
        // Each year's row twice (once per row of the id), its own budget.
        QCOMPARE(a6.size(), 4);
        for (const Row &r : a6) {
            QVERIFY(r.at(0).toDouble() == 100.0 || r.at(0).toDouble() == 70.0);
            QCOMPARE(r.mid(1), (Row{20.0, 2.0, r.at(0).toDouble() + 18.0, 15.5, r.at(0).toDouble() + 2.5, 14.5}));
        }
    }
    QCOMPARE(sqlGuard.seen(), 0);
}

// The names of the codes are read once per code table and joined in memory;
// they must be those of mis.v_Activity2 in every case, also those the year
// above lacks. Three more sub-activities:
//   A6 "1010101010z9" (01001, fund "f01"): expense type "z" and category "z9"
//      in lower case, the tables hold "Z" and "Z9"; the fund table holds
//      "F01". SQLite's key columns compare without regard to case and
//      PostgreSQL stores the codes upper case, so on both the view
//      names them: "งบทดสอบ", "ค่าทดสอบ", "กองทุนการศึกษา"; main activity
//      10101010 "กิจกรรมหลัก ก", project 01010, output 010, plan 01.
//   A7 "1" (no department, fund ""): only its budget type 1 has a name
//      (every other part of the id is empty, and no table has an empty key).
//   A8 "999999999999" (department "09009", fund "NOPE"): no name at all.
void TstForm301::namesAsTheLookupView_data()
{
    rangeLayout_data();
}

void TstForm301::namesAsTheLookupView()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    QString error;
    for (const char *sql :
         {"insert into mis.PaidType (PaidType_Id,PaidType_Name) values ('Z','งบทดสอบ')",
          "insert into mis.PaidSubType (PaidSubType_id,PaidSubType_name) values ('Z9','ค่าทดสอบ')",
          "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt) values "
          "('2562','1010101010z9','งานย่อย 6','01001','f01',10),('2562','1','งานย่อย 7',NULL,'',20),"
          "('2562','999999999999','งานย่อย 8','09009','NOPE',30)"})
        QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"), QString::fromUtf8(sql), &error), qPrintable(error));

    const QStringList names{"BudgetType_Name", "ActivityType_Name", "ProjectType_Name", "PlanSubType_Name",
                            "PlanType_Name", "PaidSubType_Name", "PaidType_Name", "Dep_Name", "DepType_Name",
                            "DepSubType_Name", "Fund_Name", "FundType_Name"};
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS1>());
    QMap<QString, Row> view;
    for (const Row &r : run.select(QStringLiteral("select Act_Id, ") + names.join(u',') + QStringLiteral(" from mis.v_Activity2")))
        view.insert(r.at(0).toString(), r.mid(1));
    QCOMPARE(view.size(), 8);
    // The hand-worked names of A6 to A8 (in the order of `names`).
    const QString mainA = QStringLiteral("กิจกรรมหลัก ก");
    // PostgreSQL stores codes in upper case (a trigger on every write), so
    // A6's id reads back as "1010101010Z9" there; its names are the same.
    const QString a6 = backend == TestDb::PostgreSQL ? QStringLiteral("1010101010Z9") : QStringLiteral("1010101010z9");
    QVERIFY2(view.contains(a6), qPrintable(a6));
    QCOMPARE(view.value(a6),
             (Row{kState, mainA, QStringLiteral("โครงการพัฒนาครู"), QStringLiteral("ผลผลิตผู้สำเร็จการศึกษา"),
                  QStringLiteral("แผนงานจัดการศึกษา"), QStringLiteral("ค่าทดสอบ"), QStringLiteral("งบทดสอบ"),
                  QStringLiteral("สาขาการสอน"), QStringLiteral("คณะครุศาสตร์"), none, QStringLiteral("กองทุนการศึกษา"), none}));
    for (int i = 1; i < names.size(); ++i) {
        QVERIFY(isEmptyValue(view.value("1").at(i)));
        QVERIFY(isEmptyValue(view.value("999999999999").at(i)));
    }
    QCOMPARE(view.value("1").at(0).toString(), kState);
    QVERIFY(isEmptyValue(view.value("999999999999").at(0)));

    const auto compareNames = [&](const RowSet &rows, const QStringList &fields) {
        QCOMPARE(rows.size(), 8);
        const int act = fields.indexOf(QStringLiteral("Act_Id"));
        for (const Row &r : rows) {
            const Row want = view.value(r.at(act).toString());
            QVERIFY2(!want.isEmpty(), qPrintable(r.at(act).toString()));
            for (int i = 0; i < names.size(); ++i) {
                const Value got = r.value(fields.indexOf(names[i]));
                if (isEmptyValue(want.at(i)))
                    QVERIFY2(isEmptyValue(got), qPrintable(r.at(act).toString() + u' ' + names[i]));
                else
                    QCOMPARE(got.toString(), want.at(i).toString());
            }
        }
    };
    form301::Input in;
    in.budgetYear = QStringLiteral("2562");
    compareNames(form301::readQuarters(run, in), form301::quarterFields());
    in.from = QDate(2019, 1, 1);
    in.to = QDate(2019, 3, 31);
    compareNames(form301::readRange(run, in), form301::rangeFields());
}

void TstForm301::demoYearAsTheJoinedSelect_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("rowsPerPart");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)})
        for (int rowsPerPart : {0, 7})
            QTest::addRow("%s, rows in parts of %d", b == TestDb::SQLite ? "sqlite" : "postgresql", rowsPerPart)
                << b << rowsPerPart;
}

// On the demo year with a few rows added: the rows of both layouts are
// those of the selects they replaced (the quarter layout: the sub-activities
// left-joined to the quarters' sums and to mis.v_Activity2 by id in SQL, as
// the layout joins its names, and read by field name; the range
// layout: its select read by field name), value for value and kind for
// kind, in the same order. Added: a sub-activity of another year with the
// id of one of this year and a disbursement of each (each of the two rows
// meets both rows of the view with that id: four rows); a lower-case id with a
// disbursement under the upper-case id (SQLite's NOCASE join meets them;
// PostgreSQL stores both upper case); a disbursement of no sub-activity; a
// cancelled one. Also with the rows built in parts of a few rows
// (rowsPerPart; 0: as many parts as there are processors, on the demo year
// one), many more parts than threads.
void TstForm301::demoYearAsTheJoinedSelect()
{
    QFETCH(int, backend);
    QFETCH(int, rowsPerPart);
    TestDb db(TestDb::Backend(backend), TestDb::Demo);
    if (db.skipped())
        QSKIP("no PostgreSQL server for the tests");
    QVERIFY2(db.ok(), qPrintable(db.error()));
    shell::resetSharedState();
    dbaccess::SqlErrorGuard sqlGuard;
    const QString first = db.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select min(Act_Id) from mis.Activity")).toString();
    QVERIFY(!first.isEmpty());
    QString error;
    for (const QString &sql : {
             QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt) "
                            "values ('2561','%1','ปีก่อน','01001','01',500.25,10),"
                            "('2562','1999999903ab','รหัสตัวเล็ก','01001','01',80,0)").arg(first),
             QStringLiteral("insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) values "
                            "('2561','T0000001','2019-01-10','%1',7.25,7,' '),"
                            "('2562','T0000002','2019-02-01','199999999999',3.5,3.5,' '),"
                            "('2562','T0000003','2019-02-01','%1',1000,1000,'x'),"
                            "('2562','T0000004','2019-05-02','1999999903AB',12.75,12,' ')").arg(first)}) {
        QVERIFY2(db.exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
    }

    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS1>());
    // Both values the same, as the sheet shows them: no value, the same
    // number, or the same text.
    const auto same = [](const Value &a, const Value &b) {
        if (isEmptyValue(a) || isEmptyValue(b))
            return isEmptyValue(a) && isEmptyValue(b);
        if (isNumber(a) || isNumber(b))
            return isNumber(a) && isNumber(b) && a.toDouble() == b.toDouble();
        return isText(a) == isText(b) && a.toString() == b.toString();
    };
    const auto compare = [&](const RowSet &got, const RowSet &want, const QList<int> &columns) {
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            for (int c : columns)
                QVERIFY2(same(got.at(i).value(c), want.at(i).value(c)),
                         qPrintable(QStringLiteral("row %1 column %2: %3 against %4")
                                        .arg(i)
                                        .arg(c)
                                        .arg(got.at(i).value(c).toString(), want.at(i).value(c).toString())));
    };

    form301::Input in;
    in.budgetYear = QStringLiteral("2562");
    in.rowsPerPart = rowsPerPart;
    const QList<quarterly::Quarter> quarters = quarterly::quartersOf(in.budgetYear);
    QStringList sums, picked;
    for (int q = 0; q < 4; ++q) {
        sums << QStringLiteral("sum(case when p.CutPaid_Date>='%1' and p.CutPaid_Date<='%2' then isnull(p.Cut_Amt,0.00) else 0.00 end) AS Cut_Amt%3")
                    .arg(quarters[q].dateStart, quarters[q].dateEnd)
                    .arg(q + 1);
        picked << QStringLiteral("isnull(b.Cut_Amt%1,0.00) AS Cut_Amt%1").arg(q + 1);
    }
    for (const QString &filter : {QStringLiteral(" "), QStringLiteral(" where left(a.Act_Id,1) in ('1','3') ")}) {
        in.types.filter = filter == QStringLiteral(" ") ? QString() : filter;
        const QString joined = QStringLiteral("select a.*,") + picked.join(u',')
            + QStringLiteral(",substring(a.Act_Id,1,1) AS BudgetType_Id from mis.Activity a left join (select p.Budget_Year,p.Act_Id,")
            + sums.join(u',')
            + QStringLiteral(" from mis.ActivityPaid p where p.chk not IN ('x','X') group by p.Budget_Year,p.Act_Id) b"
                             " on a.Act_Id=b.Act_Id and a.Budget_Year=b.Budget_Year"
                             " left join mis.v_Activity2 v on a.Act_Id=v.Act_Id")
            + filter + QStringLiteral("order by substring(a.Act_Id,1,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
        RowSet want = run.select(joined, form301::quarterFields());
        for (Row &r : want) {
            const Amount net = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
            r[6] = net.toDouble();
            r[12] = (net - amountAt(r, 11)).toDouble();
        }
        QVERIFY(want.size() > 100);
        const RowSet got = form301::readQuarters(run, in);
        compare(got, want, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 22, 26});
        // The added rows took part: the other year's sums and the lower-case id's.
        bool otherYear = false, lowerCase = false;
        for (const Row &r : got) {
            otherYear = otherYear || (r.at(1).toString() == first && r.at(8).toDouble() == 7.25);
            lowerCase = lowerCase || (r.at(1).toString().compare(QStringLiteral("1999999903AB"), Qt::CaseInsensitive) == 0
                                      && r.at(9).toDouble() == 12.75);
        }
        QVERIFY(otherYear);
        QVERIFY(lowerCase);
    }

    in.types.filter.clear();
    in.from = QDate(2018, 12, 1);
    in.to = QDate(2019, 6, 30);
    compare(form301::readRange(run, in), run.select(form301::rangeSql(in), form301::rangeFields(), {in.from, in.to, in.to, in.to}),
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 22});
    QCOMPARE(sqlGuard.seen(), 0);
}

void TstForm301::siteViews_data()
{
    rangeLayout_data();
}

// A site whose mis.v_Activity2 reads the finance side's sub-activities
// (siteviews.h), which know A1 and A4 only, under other names, departments
// and funds (and budgets of 9,999, which no column shows). The quarter
// layout takes from the view the names of columns 17-22, 25, 26, 28 and 29
// (among them the department sub-type and the fund type, which our own view
// leaves empty), the rest as quarterSheet; A2, A3 and A5 have no names
// there. The date-range layout takes from the view columns 1, 3 and 11-25
// and orders by the view's department: per budget type the rows without a
// view row first (their department is no value), so A2, A3, A1 (02001),
// then A5, A4 (01001); the amounts as rangeSheet.
void TstForm301::siteViews()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(siteviews::install(year.db(), &error), qPrintable(error));
    // Per sub-activity: department, fund, name, remark, project, then the
    // twelve names of the view in the order of its columns.
    struct Site
    {
        int a;
        QStringList values;
    };
    const QList<Site> site{
        {1, {"02001", "FF1", "งานย่อย 1 (การเงิน)", "หมายเหตุการเงิน", "FP-01", "งบแผ่นดิน (การเงิน)",
             "กิจกรรมหลัก (การเงิน)", "โครงการ (การเงิน)", "ผลผลิต (การเงิน)", "แผนงาน (การเงิน)", "ค่าใช้สอย (การเงิน)",
             "งบดำเนินงาน (การเงิน)", "ภาควิชา (การเงิน)", "คณะ (การเงิน)", "ส่วนงานสอน", "กองทุน (การเงิน)", "ทุนหมุนเวียน"}},
        {4, {"01001", "FF4", "งานย่อย 4 (การเงิน)", "หมายเหตุ ข", "FP-04", "เงินรายได้ (การเงิน)", "กิจกรรมหลัก ข (การเงิน)",
             "โครงการ ข (การเงิน)", "ผลผลิต ข (การเงิน)", "แผนงาน ข (การเงิน)", "ค่าวัสดุ (การเงิน)", "งบลงทุน (การเงิน)",
             "สาขา ข (การเงิน)", "คณะ ข (การเงิน)", "ส่วนงานวิจัย", "กองทุน ข (การเงิน)", "ทุนวิจัย"}},
    };
    for (const Site &r : site) {
        const QStringList &v = r.values;
        QStringList quoted;
        for (const QString &t : v.mid(5))
            quoted << QLatin1Char('\'') + t + QLatin1Char('\'');
        const QString sql = QStringLiteral(
            "insert into mis.fin_Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,Income_Amt,Paid_Amt,"
            "ChangeDue_Amt,TransferIn_Amt,TransferOut_Amt,Remark,ScheduleMonth,Project_Id,BudgetType_Name,"
            "ActivityType_Name,ProjectType_Name,PlanSubType_Name,PlanType_Name,PaidSubType_Name,PaidType_Name,Dep_Name,"
            "DepType_Name,DepSubType_Name,Fund_Name,FundType_Name) values "
            "('2562','%1','%2','%3','%4',9999,0,9999,0,0,0,'%5','000000000000','%6',%7)")
                                .arg(kIds[r.a - 1], v[2], v[0], v[1], v[3], v[4], quoted.join(QLatin1Char(',')));
        QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
    }
    const auto siteOf = [&](int a) -> const QStringList * {
        for (const Site &r : site)
            if (r.a == a)
                return &r.values;
        return nullptr;
    };

    // (column of the layout from 0, value of `site`) of what each layout
    // takes from the view. By quarter: columns 17-22 (main activity,
    // project, output, plan, expense category, expense type), 25 and 26
    // (faculty, department sub-type), 28 and 29 (fund, fund type). By dates:
    // columns 1 (budget type), 3 (name) and 11-25 (remark, project, the
    // names, department, fund).
    using Taken = QList<QPair<int, int>>;
    const Taken byQuarter{{16, 6}, {17, 7}, {18, 8}, {19, 9}, {20, 10}, {21, 11}, {24, 13}, {25, 14}, {27, 15}, {28, 16}};
    const Taken byDates{{0, 5},   {2, 2},   {10, 3},  {11, 4},  {12, 6},  {13, 7},  {14, 8},  {15, 9},  {16, 10},
                        {17, 11}, {18, 0},  {19, 12}, {20, 13}, {21, 14}, {22, 1},  {23, 15}, {24, 16}};
    const auto expect = [&](QuarterCells &e, int at, QVariantList row, int a, const Taken &taken) {
        const QStringList *v = siteOf(a);
        for (const auto &[column, value] : taken)
            row[column] = v ? QVariant(v->at(value)) : none;
        line(e, at, row);
    };
    QuarterCells quarters(4);
    quarters.text(2, 1, QStringLiteral("วันเวลาที่พิมพ์ : ") + kStamp);
    for (int a = 1; a <= 5; ++a)
        expect(quarters, 3 + a, quarterRow(a), a, byQuarter);
    QuarterCells range(4);
    range.text(2, 1, kRangeHeading + kStamp);
    int at = 4;
    for (int a : {2, 3, 1, 5, 4})
        expect(range, at++, rangeRow(a), a, byDates);

    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT9 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QString diff = quarters.compare(year.reportFolder() + QStringLiteral("BGReport9_p.xlsx"), QStringLiteral("BGReport9"), 29, 5 - 18);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    form.setCHECKRDATE(true);
    form.setREP_DATE(QStringLiteral("01/01/2019"));
    form.setREP_DATE1(QStringLiteral("31/03/2019"));
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    diff = range.compare(year.reportFolder() + QStringLiteral("BGReport92_p.xlsx"), QStringLiteral("BGReport92"), 25, 5 - 18);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// The budget-type choice: ids as literals; names for the heading; no
// condition without names.
void TstForm301::typeChoice_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("allTypes");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("namesText");
    QTest::newRow("two") << QStringList{"1", "2"} << QStringList{"ก", "ข"} << false
                         << " where left(a.Act_Id,1) in ('1','2') " << "ก, ข";
    QTest::newRow("an apostrophe doubled") << QStringList{"'"} << QStringList{"ก"} << false
                                           << " where left(a.Act_Id,1) in ('''') " << "ก";
    QTest::newRow("none") << QStringList() << QStringList() << false << "" << "";
    QTest::newRow("blank names only") << QStringList{"1"} << QStringList{""} << false << "" << "";
    QTest::newRow("all types") << QStringList{"1"} << QStringList{"ก"} << true << "" << "";
}

void TstForm301::typeChoice()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, names);
    QFETCH(bool, allTypes);
    QFETCH(QString, filter);
    QFETCH(QString, namesText);
    quarterly::TypeChoice choice;
    QStringList literals;
    for (int i = 0; i < ticked.size(); ++i) {
        choice.ticked << quarterly::BudgetType{ticked[i], names[i]};
        literals << QLatin1Char('\'') + QString(ticked[i]).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    choice.literals = literals.join(QLatin1Char(','));
    const form301::Types t = form301::chooseTypes(choice, allTypes);
    QCOMPARE(t.filter, filter);
    QCOMPARE(t.names, namesText);
}

// The dates of the range are checked before anything is read: an empty or
// impossible date, a Buddhist-era year (each finds nothing to print: the
// no-data box), or a start after the end.
void TstForm301::refusedDates_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("box");
    const QString noData = QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
    QTest::newRow("from empty") << "" << "31/03/2019" << noData;
    QTest::newRow("to empty") << "01/01/2019" << "  " << noData;
    QTest::newRow("impossible") << "31/02/2019" << "31/03/2019" << noData;
    QTest::newRow("not a date") << "01/13/2019" << "31/03/2019" << noData;
    QTest::newRow("Buddhist-era year") << "01/01/2562" << "31/03/2562" << noData;
    QTest::newRow("start after end") << "01/04/2019" << "31/03/2019" << FORMBGREPORT9::rangeOrderText();
}

void TstForm301::refusedDates()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, box);
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT9 form;
    form.setCHECKRDATE(true);
    form.setREP_DATE(from);
    form.setREP_DATE1(to);
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("FORMBGREPORT9"));
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(!QFile::exists(year.reportFolder() + QStringLiteral("BGReport92_p.xlsx")));
    QVERIFY(form.printButton()->isEnabled());
    QCOMPARE(form.REP_DATE(), from); // the texts stay for correction
}

void TstForm301::datePickers()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGREPORT9 form;
    auto choose = [](const QString &date) {
        return [date](QDialog *d) {
            d->findChild<QLineEdit *>()->setText(date);
            QMetaObject::invokeMethod(d, "PUSHBUTTON4");
            return d->result();
        };
    };
    ui.modal.expect(choose(QStringLiteral("01/02/2019")));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("FIND_DATE")), Qt::LeftButton);
    ui.modal.expect(choose(QStringLiteral("28/02/2019")));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("FIND_DATE1")), Qt::LeftButton);
    QCOMPARE(form.REP_DATE(), QStringLiteral("01/02/2019"));
    QCOMPARE(form.REP_DATE1(), QStringLiteral("28/02/2019"));
    // Closed without a choice: the text stays.
    ui.modal.expect([](QDialog *d) { QMetaObject::invokeMethod(d, "PUSHBUTTON1"); return d->result(); });
    form.FIND_DATE1();
    QCOMPARE(form.REP_DATE1(), QStringLiteral("28/02/2019"));
    QCOMPARE(ui.modal.shownClasses, (QStringList{"CALENDARDLG", "CALENDARDLG", "CALENDARDLG"}));
}

// The ids of the list feed the query: they cannot be edited in the list.
void TstForm301::typeListIsNotEditable()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    FORMBGREPORT9 form;
    QZ_LISTVIEW *list = form.LISTVIEW1();
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QModelIndex first = list->model()->index(0, 0);
    // Not even a direct request opens an editor on an id.
    list->edit(first);
    QVERIFY(!list->findChild<QLineEdit *>());
    QCOMPARE(list->GETVALUE(1, QStringLiteral("id")).toString(), QStringLiteral("1"));
}

// The four dialogs of the quarterly reports: nothing cut, inside 1366 x 768;
// pictures in <build>/screenshots/.
void TstForm301::dialogsFit()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    FORMBGREPORT3 byOutput;
    FORMBGREPORT6 byExpenseType;
    FORMBGREPORT7 planResult;
    FORMBGREPORT9 form301;
    QStringList problems = dialogcheck::problems(byOutput, QStringLiteral("formbgreport3"));
    problems << dialogcheck::problems(byExpenseType, QStringLiteral("formbgreport6"));
    problems << dialogcheck::problems(planResult, QStringLiteral("formbgreport7"));
    problems << dialogcheck::problems(form301, QStringLiteral("formbgreport9"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstForm301)
#include "tst_form301.moc"
