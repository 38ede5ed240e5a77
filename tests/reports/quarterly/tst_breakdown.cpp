// The quarterly disbursement reports by output (FORMBGREPORT3) and by
// expense type (FORMBGREPORT6) on the hand-made year of quarterfixture.h,
// cell by cell, and their rows on small hand-made row sets.
#include "listticks.h"
#include "quarterfixture.h"
#include "reportdumps.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "reports/quarterly/breakdownreport.h"
#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using budgetdb::TestDb;
using breakdown::Kind;

namespace {

const QString kTeaching = QStringLiteral("    คณะครุศาสตร์");
const QString kScience = QStringLiteral("    คณะวิทยาศาสตร์");

// A bold header row: its caption in column 1 or 2.
void header(QuarterCells &e, int row, int column, const QString &text)
{
    e.text(row, column, text);
    e.bold(row, 1, 17);
}

// Columns 3 to 17 from the hand-worked amounts: net = budget + in − out,
// each quarter with its percent of the net budget (QZ_DIV: 0 for a net of 0,
// negative for a negative net), the year's total with its percent, and the
// net budget less the year's total.
void sums(QuarterCells &e, int row, double budget, double in, double out, QList<double> q)
{
    const double net = budget + in - out;
    auto pct = [net](double x) { return net == 0 ? 0.0 : x * 100 / net; };
    e.number(row, 3, budget);
    e.number(row, 4, in);
    e.number(row, 5, out);
    e.number(row, 6, net);
    double total = 0;
    for (int i = 0; i < 4; ++i) {
        e.number(row, 7 + 2 * i, q[i]);
        e.number(row, 8 + 2 * i, pct(q[i]));
        total += q[i];
    }
    e.number(row, 15, total);
    e.number(row, 16, pct(total));
    e.number(row, 17, net - total);
}

// Disbursed per quarter of 2562 (quarter 1 without a lower bound, cancelled
// ones left out): A1 305 (100 on 2018-10-01, 200 on 2018-12-31, 5 on
// 2018-09-30), 50 (2019-01-01), 0, 40 (2019-07-01; 7 on 2019-10-01 in no
// quarter); A2 60 in quarter 4 (2019-09-30); A3 300 in quarter 2
// (2019-03-31), 90 in quarter 3 (2019-04-01, 2019-06-30); A4 30 in quarter 2;
// A5 80 in quarter 4.
//
// By output, types 1 and 2: output 010 holds A1-A3 (faculty 01), output 020
// A4 (faculty 02) and A5 (03001: no faculty, so no faculty row and no place in
// the closing section, but in its type's and output's sums).
QuarterCells byOutputSheet()
{
    QuarterCells e(5);
    e.text(1, 1, QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามผลผลิต)"));
    e.text(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
    header(e, 5, 1, QStringLiteral("งบประมาณแผ่นดิน"));
    sums(e, 5, 3500, 100, 100, {305, 350, 90, 100});
    header(e, 6, 2, QStringLiteral("ผลผลิตผู้สำเร็จการศึกษา"));
    sums(e, 6, 3500, 100, 100, {305, 350, 90, 100});
    e.text(7, 2, kTeaching);
    sums(e, 7, 3500, 100, 100, {305, 350, 90, 100});
    header(e, 8, 2, QStringLiteral("ผลงานวิจัย"));
    sums(e, 8, 0, 0, 0, {0, 0, 0, 0});
    header(e, 10, 1, QStringLiteral("เงินรายได้"));
    sums(e, 10, 700, 0, 0, {0, 30, 0, 80});
    header(e, 11, 2, QStringLiteral("ผลผลิตผู้สำเร็จการศึกษา"));
    sums(e, 11, 0, 0, 0, {0, 0, 0, 0});
    header(e, 12, 2, QStringLiteral("ผลงานวิจัย"));
    sums(e, 12, 700, 0, 0, {0, 30, 0, 80});
    e.text(13, 2, kScience);
    sums(e, 13, 300, 0, 0, {0, 30, 0, 0});
    header(e, 15, 1, QStringLiteral("** รวมทุกแหล่งงบประมาณ **"));
    sums(e, 15, 3800, 100, 100, {305, 380, 90, 100});
    header(e, 16, 2, QStringLiteral("ผลผลิตผู้สำเร็จการศึกษา"));
    sums(e, 16, 3500, 100, 100, {305, 350, 90, 100});
    e.text(17, 2, kTeaching);
    sums(e, 17, 3500, 100, 100, {305, 350, 90, 100});
    header(e, 18, 2, QStringLiteral("ผลงานวิจัย"));
    sums(e, 18, 300, 0, 0, {0, 30, 0, 0});
    e.text(19, 2, kScience);
    sums(e, 19, 300, 0, 0, {0, 30, 0, 0});
    return e;
}

// By expense type, types 1 and 2: group 1 holds A1, A3 (faculty 01) and A4
// (faculty 02); group 2 holds A2 (faculty 01) and A5 (no faculty).
QuarterCells byExpenseTypeSheet()
{
    QuarterCells e(5);
    e.text(1, 1, QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามหมวดรายจ่าย)"));
    e.text(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
    header(e, 5, 1, QStringLiteral("งบประมาณแผ่นดิน"));
    sums(e, 5, 3500, 100, 100, {305, 350, 90, 100});
    header(e, 6, 2, QStringLiteral("งบบุคลากร"));
    sums(e, 6, 3000, 100, 50, {305, 350, 90, 40});
    e.text(7, 2, kTeaching);
    sums(e, 7, 3000, 100, 50, {305, 350, 90, 40});
    header(e, 8, 2, QStringLiteral("งบดำเนินงาน"));
    sums(e, 8, 500, 0, 50, {0, 0, 0, 60});
    e.text(9, 2, kTeaching);
    sums(e, 9, 500, 0, 50, {0, 0, 0, 60});
    header(e, 11, 1, QStringLiteral("เงินรายได้"));
    sums(e, 11, 700, 0, 0, {0, 30, 0, 80});
    header(e, 12, 2, QStringLiteral("งบบุคลากร"));
    sums(e, 12, 300, 0, 0, {0, 30, 0, 0});
    e.text(13, 2, kScience);
    sums(e, 13, 300, 0, 0, {0, 30, 0, 0});
    header(e, 14, 2, QStringLiteral("งบดำเนินงาน"));
    sums(e, 14, 400, 0, 0, {0, 0, 0, 80});
    header(e, 16, 1, QStringLiteral("** รวมทุกแหล่งงบประมาณ **"));
    sums(e, 16, 3800, 100, 100, {305, 380, 90, 100});
    header(e, 17, 2, QStringLiteral("งบบุคลากร"));
    sums(e, 17, 3300, 100, 50, {305, 380, 90, 40});
    e.text(18, 2, kTeaching);
    sums(e, 18, 3000, 100, 50, {305, 350, 90, 40});
    e.text(19, 2, kScience);
    sums(e, 19, 300, 0, 0, {0, 30, 0, 0});
    header(e, 20, 2, QStringLiteral("งบดำเนินงาน"));
    sums(e, 20, 500, 0, 50, {0, 0, 0, 60});
    e.text(21, 2, kTeaching);
    sums(e, 21, 500, 0, 50, {0, 0, 0, 60});
    return e;
}

breakdown::Input input(Kind kind, const QStringList &ids)
{
    breakdown::Input in;
    in.kind = kind;
    const QStringList names{QStringLiteral("งบประมาณแผ่นดิน"), QStringLiteral("เงินรายได้")};
    QStringList literals;
    for (const QString &id : ids) {
        in.selected << quarterly::BudgetType{id, names.value(id.toInt() - 1)};
        literals << QLatin1Char('\'') + id + QLatin1Char('\'');
    }
    in.typeList = literals.join(QLatin1Char(','));
    in.budgetYear = QStringLiteral("2562");
    in.asOfText = QStringLiteral("15/05/2562");
    return in;
}

// A sum row {group key, dep_id, budget, in, out, net, q1-q4}.
Row sumRow(const QString &key, const QString &dep, double budget, double in, double out, QList<double> q)
{
    return Row{key, dep, budget, in, out, budget + in - out, q[0], q[1], q[2], q[3]};
}

} // namespace

class TstBreakdown : public QObject
{
    Q_OBJECT

private slots:
    void workbook_data();
    void workbook();
    void rowsWithoutWorkbook_data();
    void rowsWithoutWorkbook();
    void firstQuarterWithoutDisbursement_data();
    void firstQuarterWithoutDisbursement();
    void quarterEnds();
    void mergeKeys();
    void closingSection_data();
    void closingSection();
    void nothingTickedOrNoData();
    void typeListIsNotEditable();
};

void TstBreakdown::workbook_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("kind");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s by output", name) << b << int(Kind::ByOutput);
        QTest::addRow("%s by expense type", name) << b << int(Kind::ByExpenseType);
    }
}

void TstBreakdown::workbook()
{
    QFETCH(int, backend);
    QFETCH(int, kind);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    std::unique_ptr<QuarterBreakdownDialog> form;
    if (Kind(kind) == Kind::ByOutput)
        form = std::make_unique<FORMBGREPORT3>();
    else
        form = std::make_unique<FORMBGREPORT6>();
    QCOMPARE(form->LISTVIEW1()->ITEMCOUNT(), 3);
    QCOMPARE(form->TXT_START_DATE(), QStringLiteral("15/05/2562"));
    tickRows(form->LISTVIEW1(), {QStringLiteral("1"), QStringLiteral("2")});
    QTest::mouseClick(form->printButton(), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QVERIFY(form->printButton()->isEnabled());
    const QString copy = year.reportFolder() + QStringLiteral("BGReport2_p.xlsx");
    QCOMPARE(ui.launcher.started.size(), 1);
    QCOMPARE(ui.launcher.started[0].arguments.last(), copy);
    // Every row written from row 5 is counted before the insertion: 15 rows
    // (8 inserted) by output, 17 (10 inserted) by expense type, where
    // (T + 1) × (1 + B × F) = 15 would have left two rows short.
    const bool byOutput = Kind(kind) == Kind::ByOutput;
    const QuarterCells expected = byOutput ? byOutputSheet() : byExpenseTypeSheet();
    const QString diff = expected.compare(copy, QStringLiteral("BGReport2"), 17, byOutput ? 8 : 10);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dump = compareReportDump(copy, QStringLiteral("quarterly"),
                                           byOutput ? QStringLiteral("byoutput.txt") : QStringLiteral("byexpensetype.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

void TstBreakdown::rowsWithoutWorkbook_data()
{
    workbook_data();
}

void TstBreakdown::rowsWithoutWorkbook()
{
    QFETCH(int, backend);
    QFETCH(int, kind);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    const breakdown::Input in = input(Kind(kind), {QStringLiteral("1"), QStringLiteral("2")});
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const breakdown::Data data = breakdown::read(run, in);
    QCOMPARE(data.faculties.size(), 2);
    QCOMPARE(data.departments.size(), 4);
    QCOMPARE(data.sums.size(), Kind(kind) == Kind::ByOutput ? 4 : 5);
    const SheetImage image = breakdown::rows(data, in);
    const QuarterCells expected = Kind(kind) == Kind::ByOutput ? byOutputSheet() : byExpenseTypeSheet();
    const QString diff = expected.compare(image, 17);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Type 2 alone: nothing of it was disbursed in quarter 1, and its quarters
// 2 to 4 show all the same (30 on 2019-02-15, 80 on 2019-08-01).
void TstBreakdown::firstQuarterWithoutDisbursement_data()
{
    workbook_data();
}

void TstBreakdown::firstQuarterWithoutDisbursement()
{
    QFETCH(int, backend);
    QFETCH(int, kind);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    const breakdown::Input in = input(Kind(kind), {QStringLiteral("2")});
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const breakdown::Data data = breakdown::read(run, in);
    QCOMPARE(data.sums.size(), 2);
    const SheetImage image = breakdown::rows(data, in);
    QCOMPARE(image.value(5, 1), QVariant(QStringLiteral("เงินรายได้")));
    const double want[] = {700, 0, 0, 700, 0, 0, 30, 30.0 * 100 / 700, 0, 0, 80, 80.0 * 100 / 700, 110,
                           110.0 * 100 / 700, 590};
    for (int c = 3; c <= 17; ++c)
        QCOMPARE(image.value(5, c).toDouble(), want[c - 3]);
}

void TstBreakdown::quarterEnds()
{
    QCOMPARE(breakdown::quarterEnds(QStringLiteral("2562")),
             (QStringList{"2018-12-31", "2019-03-31", "2019-06-30", "2019-09-30"}));
    QCOMPARE(breakdown::quarterEnds(QStringLiteral("2561")),
             (QStringList{"2017-12-31", "2018-03-31", "2018-06-30", "2018-09-30"}));
}

// The merge: keys as whole texts (group key and dep_id), the first row of a
// key; by expense type the group keys in upper case on both sides.
void TstBreakdown::mergeKeys()
{
    RowSet sums{sumRow("1a", "01001", 100, 0, 0, {0, 0, 0, 0}), sumRow("1010", "01001", 100, 0, 0, {0, 0, 0, 0}),
                sumRow("101", "001001", 100, 0, 0, {0, 0, 0, 0})};
    const RowSet paid{Row{"1A", "01001", 1, 2, 3, 4}, Row{"1010", "01001", 10, 0, 0, 5},
                      Row{"1010", "01001", 99, 99, 99, 99}, Row{"9999", "01001", 7, 7, 7, 7}};
    RowSet byOutput = sums;
    breakdown::mergeQuarters(byOutput, paid, Kind::ByOutput);
    QCOMPARE(byOutput[0].mid(6), (Row{0.0, 0.0, 0.0, 0.0}));
    QCOMPARE(byOutput[1].mid(6), (Row{10.0, 0.0, 0.0, 5.0}));
    // The key is the joined text: "101" + "001001" reads as "1010" + "01001".
    QCOMPARE(byOutput[2].mid(6), (Row{10.0, 0.0, 0.0, 5.0}));
    RowSet byType = sums;
    breakdown::mergeQuarters(byType, paid, Kind::ByExpenseType);
    QCOMPARE(byType[0].mid(6), (Row{1.0, 2.0, 3.0, 4.0}));
}

// The closing section on hand-made rows: which faculty slots it lists, and
// the percentages of a net budget of 0 or below.
void TstBreakdown::closingSection_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("by output") << int(Kind::ByOutput);
    QTest::newRow("by expense type") << int(Kind::ByExpenseType);
}

void TstBreakdown::closingSection()
{
    QFETCH(int, kind);
    breakdown::Data data;
    // Faculty 01 twice: its second entry gets nothing.
    data.faculties = {Row{"01", "คณะ ก"}, Row{"02", "คณะ ข"}, Row{"01", "คณะ ก ซ้ำ"}};
    data.departments = {Row{"01001", "ก1", 0}, Row{"02001", "ข1", 0}};
    data.breakdowns = {Row{"1", "หมวด 1"}};
    // 01001: everything transferred out (net 0) and 50 disbursed; 02001:
    // net -100 (budget 0, out 100) and 25 disbursed in quarter 2.
    data.sums = {sumRow("11", "01001", 200, 0, 200, {50, 0, 0, 0}), sumRow("11", "02001", 0, 0, 100, {0, 25, 0, 0})};
    breakdown::Input in = input(Kind(kind), {QStringLiteral("1")});
    const SheetImage image = breakdown::rows(data, in);
    QuarterCells e(5);
    e.text(1, 1, breakdown::caption(Kind(kind)));
    e.text(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
    header(e, 5, 1, QStringLiteral("งบประมาณแผ่นดิน"));
    sums(e, 5, 200, 0, 300, {50, 25, 0, 0});
    header(e, 6, 2, QStringLiteral("หมวด 1"));
    sums(e, 6, 200, 0, 300, {50, 25, 0, 0});
    e.text(7, 2, QStringLiteral("    คณะ ก"));
    sums(e, 7, 200, 0, 200, {50, 0, 0, 0}); // net 0: percentages 0
    e.text(8, 2, QStringLiteral("    คณะ ข"));
    sums(e, 8, 0, 0, 100, {0, 25, 0, 0}); // net -100: -25 %
    header(e, 10, 1, QStringLiteral("** รวมทุกแหล่งงบประมาณ **"));
    header(e, 11, 2, QStringLiteral("หมวด 1"));
    if (Kind(kind) == Kind::ByOutput) {
        // Net 0 and net below 0: neither faculty is listed, nor summed.
        sums(e, 10, 0, 0, 0, {0, 0, 0, 0});
        sums(e, 11, 0, 0, 0, {0, 0, 0, 0});
    } else {
        // A budget above 0 lists faculty ก; faculty ข has neither.
        sums(e, 10, 200, 0, 200, {50, 0, 0, 0});
        sums(e, 11, 200, 0, 200, {50, 0, 0, 0});
        e.text(12, 2, QStringLiteral("    คณะ ก"));
        sums(e, 12, 200, 0, 200, {50, 0, 0, 0});
    }
    QCOMPARE(image.value(8, 10).toDouble(), -25.0);
    const QString diff = e.compare(image, 17);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TstBreakdown::nothingTickedOrNoData()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT3 form;
    // Nothing ticked: nothing happens.
    form.CMB_PRINT();
    QVERIFY(ui.boxes.shown.isEmpty());
    QVERIFY(ui.launcher.started.isEmpty());
    // Type 3 has no sub-activity: the no-data message, no workbook.
    tickRows(form.LISTVIEW1(), {QStringLiteral("3")});
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    QVERIFY(!QFile::exists(year.reportFolder() + QStringLiteral("BGReport2_p.xlsx")));
    QVERIFY(form.printButton()->isEnabled());
    // All types with type 3 ticked: three blocks, type 3's with zero sums.
    form.setCHECKALLBUDGET(true);
    form.CMB_PRINT();
    QCOMPARE(ui.launcher.started.size(), 1);
    xlsx::Reader book(year.reportFolder() + QStringLiteral("BGReport2_p.xlsx"));
    QVERIFY(book.isOpen());
    QCOMPARE(book.value(15, 1), QVariant(QStringLiteral("ศูนย์ฝึก")));
    QCOMPARE(book.value(15, 3), QVariant(0.0));
    QCOMPARE(book.value(19, 1), QVariant(QStringLiteral("** รวมทุกแหล่งงบประมาณ **")));
    QCOMPARE(book.value(19, 3), QVariant(3800.0));
    // The as-of date only shows.
    QVERIFY(!form.asOfEdit()->isEnabled());
    QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("CMB_FIND_START_DATE"))->isEnabled());
}

void TstBreakdown::typeListIsNotEditable()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    FORMBGREPORT6 form;
    QCOMPARE(form.LISTVIEW1()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(form.windowTitle(), QStringLiteral("รายงานยอดการตัดจ่ายงบประมาณ (แยกตามหมวดรายจ่าย)"));
}

QTEST_MAIN(TstBreakdown)
#include "tst_breakdown.moc"
