// The request summaries by strategy, plan and project (FORMIBGREPORT6,
// "IBGReport6_p.xlsx") and by plan, output and project (FORMIBGREPORT7,
// "IBGReport7_p.xlsx") on the hand-made request database of
// activityfixture.h: the rows without a workbook, and the filled working
// copies read back, on SQLite and PostgreSQL.
#include "activityfixture.h"
#include "reportdumps.h"

#include "../common/dialogcheck.h"
#include "app/formlayers.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "reports/request/formibgreport6.h"
#include "reports/request/formibgreport7.h"
#include "reports/request/plansummary.h"
#include "reports/request/strategysummary.h"
#include "shell/formregistry.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

using budgetdb::TestDb;
using projectsummary::Input;
using Sums = QVector<double>;

namespace {

// The sums (total, B1, B2, B3+B4+B5, B42, B6, B7, B8, B9) of each request
// activity of the fixture, worked out from its amounts:
//   620001/1 B1 1000, B3 200, B4 300 (BA4_2 '0'), B5 50: column 8 = 550
//   620001/2 B2 400, B4 100 with BA4_2 '1': column 9
//   620002/1 B7 250, B4 60 with BA4_2 '2': in the total only
const Sums a11{1550, 1000, 0, 550, 0, 0, 0, 0, 0};
const Sums a12{500, 0, 400, 0, 100, 0, 0, 0, 0};
const Sums a13{700, 0, 0, 0, 0, 700, 0, 0, 0};
const Sums a21{310, 0, 0, 0, 0, 0, 250, 0, 0};
const Sums a31{100, 0, 0, 0, 0, 0, 0, 80, 20};
const Sums a32{12.34, 12.34, 0, 0, 0, 0, 0, 0, 0};
const Sums a41{5000, 5000, 0, 0, 0, 0, 0, 0, 0};
const Sums a42{600, 0, 600, 0, 0, 0, 0, 0, 0};
const Sums a43{900, 0, 0, 900, 0, 0, 0, 0, 0};
const Sums a71{40, 0, 0, 40, 0, 0, 0, 0, 0};
const Sums a72{30, 0, 0, 0, 0, 0, 0, 0, 30};

Sums add(std::initializer_list<Sums> parts)
{
    Sums s(9, 0.0);
    for (const Sums &p : parts)
        for (int i = 0; i < 9; ++i)
            s[i] += p.at(i);
    return s;
}

const QString kSubtitle = QStringLiteral("จำแนกตามแผนงาน/ผลผลิต/โครงการ");
const QString kRevenueTitle = QStringLiteral("สรุปคำขอเงินงบประมาณรายได้มหาวิทยาลัย (");

Input input(const QString &type, const QString &typeText, const QString &dep = "*****", const QString &depText = {})
{
    Input in;
    in.budgetType = type;
    in.budgetTypeText = typeText;
    in.department = dep;
    in.departmentText = depText;
    return in;
}

struct Case
{
    Input in;
    ExpectedSummary sheet;
    int markerRow = 0; // where the template's marker ends up
};

void titles(ExpectedSummary &e, const Input &in)
{
    if (in.budgetType != "1")
        e.text(1, 1, kRevenueTitle + in.budgetTypeText + ")");
    e.text(3, 1, in.department == "*****" ? kSubtitle : kSubtitle + " (เฉพาะหน่วยงาน " + in.departmentText + ")");
    e.text(5, 1, QStringLiteral("แผนงาน/ผลผลิต/โครงการ"));
}

// By strategy: header rows for strategy (1), plan (2), project (3),
// department (4) and request project ("  - id name", 4). Rows ordered by
// strategy, plan, output, project, department, request project.
Case byStrategy(const QString &which)
{
    Case c;
    ExpectedSummary &e = c.sheet;
    if (which == "state") {
        // 8 activities of type 1: n = 516, 498 rows inserted at row 10; the
        // last header row is 27, so rows 28-523 (the block's last row) go: the
        // marker (row 26 of the template) ends in 26 + 498 - 496 = 28.
        c.in = input("1", "งบแผ่นดิน");
        // Strategy 00 (no name row): 620007 under plan 02, project 02010 (no
        // name row), department 03001.
        e.header(8, 1, "ยุทธศาสตร์ : ", a71);
        e.header(9, 2, "แผนงานวิจัย", a71);
        e.header(10, 3, "", a71);
        e.header(11, 4, "สำนักงานอธิการบดี", a71);
        e.header(12, 4, "  - 620007 บริการชุมชน", a71);
        // Strategy 01, plan 01: project 01010 (620001 of 01001, 620002 of
        // 01002), project 01011 (620003 of 01001).
        e.header(13, 1, "ยุทธศาสตร์ : ผลิตบัณฑิต", add({a11, a12, a21, a31, a32}));
        e.header(14, 2, "แผนงานจัดการศึกษา", add({a11, a12, a21, a31, a32}));
        e.header(15, 3, "โครงการพัฒนาครู", add({a11, a12, a21}));
        e.header(16, 4, "สาขาการสอน", add({a11, a12}));
        e.header(17, 4, "  - 620001 อบรมครู", add({a11, a12}));
        e.header(18, 4, "สาขาจิตวิทยา", a21);
        e.header(19, 4, "  - 620002 สัมมนาจิตวิทยา", a21);
        e.header(20, 3, "โครงการห้องเรียน", add({a31, a32}));
        e.header(21, 4, "สาขาการสอน", add({a31, a32}));
        e.header(22, 4, "  - 620003 ห้องเรียนอัจฉริยะ", add({a31, a32}));
        // Strategy 02: 620004 of 02001, whose name is stored with blanks.
        e.header(23, 1, "ยุทธศาสตร์ : วิจัย", add({a41, a42}));
        e.header(24, 2, "แผนงานวิจัย", add({a41, a42}));
        e.header(25, 3, "", add({a41, a42}));
        e.header(26, 4, "ภาควิชาเคมี", add({a41, a42}));
        e.header(27, 4, "  - 620004 วิจัยสารเคมี", add({a41, a42}));
        // 8112.34 = 6012.34 + 1000 + 590 + 100 + 250 + 80 + 20 + the 60 of
        // 620002/1, which only the total counts.
        e.sums(7, {8112.34, 6012.34, 1000, 590, 100, 0, 250, 80, 20});
        c.markerRow = 28;
    } else if (which == "one department") {
        // 4 activities of 01001: n = 508, 490 inserted, last header 15,
        // rows 16-515 deleted: marker 26 + 490 - 500 = 16.
        c.in = input("1", "งบแผ่นดิน", "01001", "สาขาการสอน");
        e.header(8, 1, "ยุทธศาสตร์ : ผลิตบัณฑิต", add({a11, a12, a31, a32}));
        e.header(9, 2, "แผนงานจัดการศึกษา", add({a11, a12, a31, a32}));
        e.header(10, 3, "โครงการพัฒนาครู", add({a11, a12}));
        e.header(11, 4, "สาขาการสอน", add({a11, a12}));
        e.header(12, 4, "  - 620001 อบรมครู", add({a11, a12}));
        e.header(13, 3, "โครงการห้องเรียน", add({a31, a32}));
        e.header(14, 4, "สาขาการสอน", add({a31, a32}));
        e.header(15, 4, "  - 620003 ห้องเรียนอัจฉริยะ", add({a31, a32}));
        e.sums(7, {2162.34, 1012.34, 400, 550, 100, 0, 0, 80, 20});
        c.markerRow = 16;
    } else if (which == "revenue") {
        // 620007/2 (strategy 00) before 620001/3 (01): n = 504, 486
        // inserted, last header 17, rows 18-511 deleted: marker 18.
        c.in = input("2", "งบเงินรายได้");
        e.header(8, 1, "ยุทธศาสตร์ : ", a72);
        e.header(9, 2, "แผนงานวิจัย", a72);
        e.header(10, 3, "", a72);
        e.header(11, 4, "สำนักงานอธิการบดี", a72);
        e.header(12, 4, "  - 620007 บริการชุมชน", a72);
        e.header(13, 1, "ยุทธศาสตร์ : ผลิตบัณฑิต", a13);
        e.header(14, 2, "แผนงานจัดการศึกษา", a13);
        e.header(15, 3, "โครงการพัฒนาครู", a13);
        e.header(16, 4, "สาขาการสอน", a13);
        e.header(17, 4, "  - 620001 อบรมครู", a13);
        e.sums(7, {730, 0, 0, 0, 0, 700, 0, 0, 30});
        c.markerRow = 18;
    } else {
        // Special projects, one activity: 484 rows inserted, rows 13-509
        // deleted: marker 26 + 484 - 497 = 13.
        c.in = input("4", "โครงการพิเศษ");
        e.header(8, 1, "ยุทธศาสตร์ : วิจัย", a43);
        e.header(9, 2, "แผนงานวิจัย", a43);
        e.header(10, 3, "", a43);
        e.header(11, 4, "ภาควิชาเคมี", a43);
        e.header(12, 4, "  - 620004 วิจัยสารเคมี", a43);
        e.sums(7, a43);
        c.markerRow = 13;
    }
    titles(e, c.in);
    return c;
}

// By plan: header rows for plan (1), output (2), project (3) and request
// project ("id name", 4, with the expense mark in 14). The mark is decided by
// the project's first activity whose GPaid is not '0': 620001/1 '4', 620002/1
// '5', 620003/2 '4' (620003/1 is '0'), 620004/1 '1' (before 620004/2 '4');
// 620007 has none listed.
Case byPlan(const QString &which)
{
    Case c;
    ExpectedSummary &e = c.sheet;
    const QString grant = QStringLiteral("เงินอุดหนุน"), other = QStringLiteral("รายจ่ายอื่น");
    auto request = [&](int row, const QString &text, const Sums &sums, const QString &mark) {
        e.header(row, 4, text, sums);
        e.text(row, 14, mark);
    };
    if (which == "state") {
        // 8 activities: 498 inserted, last header 20, rows 21-523 deleted:
        // marker 26 + 498 - 503 = 21.
        c.in = input("1", "งบแผ่นดิน");
        e.header(8, 1, "แผนงานจัดการศึกษา", add({a11, a12, a21, a31, a32}));
        e.header(9, 2, "ผลผลิตบัณฑิต", add({a11, a12, a21}));
        e.header(10, 3, "โครงการพัฒนาครู", add({a11, a12, a21}));
        request(11, "620001 อบรมครู", add({a11, a12}), grant);
        request(12, "620002 สัมมนาจิตวิทยา", a21, other);
        e.header(13, 2, "ผลผลิตวิจัยเพื่อการศึกษา", add({a31, a32}));
        e.header(14, 3, "โครงการห้องเรียน", add({a31, a32}));
        request(15, "620003 ห้องเรียนอัจฉริยะ", add({a31, a32}), grant);
        e.header(16, 1, "แผนงานวิจัย", add({a41, a42, a71}));
        e.header(17, 2, "ผลผลิตงานวิจัย", add({a41, a42, a71}));
        e.header(18, 3, "", add({a41, a42, a71}));
        request(19, "620004 วิจัยสารเคมี", add({a41, a42}), other);
        request(20, "620007 บริการชุมชน", a71, "");
        e.sums(7, {8112.34, 6012.34, 1000, 590, 100, 0, 250, 80, 20});
        c.markerRow = 21;
    } else if (which == "one department") {
        // 2 activities: 486 inserted, last header 11, rows 12-511 deleted:
        // marker 26 + 486 - 500 = 12.
        c.in = input("1", "งบแผ่นดิน", "02001", "ภาควิชาเคมี");
        e.header(8, 1, "แผนงานวิจัย", add({a41, a42}));
        e.header(9, 2, "ผลผลิตงานวิจัย", add({a41, a42}));
        e.header(10, 3, "", add({a41, a42}));
        request(11, "620004 วิจัยสารเคมี", add({a41, a42}), other);
        e.sums(7, add({a41, a42}));
        c.markerRow = 12;
    } else if (which == "revenue") {
        // 620001/3 (plan 01) then 620007/2 (plan 02); the mark list is not
        // filtered by budget type. 486 inserted, last header 15, rows 16-511
        // deleted: marker 16.
        c.in = input("2", "งบเงินรายได้");
        e.header(8, 1, "แผนงานจัดการศึกษา", a13);
        e.header(9, 2, "ผลผลิตบัณฑิต", a13);
        e.header(10, 3, "โครงการพัฒนาครู", a13);
        request(11, "620001 อบรมครู", a13, grant);
        e.header(12, 1, "แผนงานวิจัย", a72);
        e.header(13, 2, "ผลผลิตงานวิจัย", a72);
        e.header(14, 3, "", a72);
        request(15, "620007 บริการชุมชน", a72, "");
        e.sums(7, add({a13, a72}));
        c.markerRow = 16;
    } else {
        // One activity: 484 inserted, rows 12-509 deleted: marker 12.
        c.in = input("4", "โครงการพิเศษ");
        e.header(8, 1, "แผนงานวิจัย", a43);
        e.header(9, 2, "ผลผลิตงานวิจัย", a43);
        e.header(10, 3, "", a43);
        request(11, "620004 วิจัยสารเคมี", a43, other);
        e.sums(7, a43);
        c.markerRow = 12;
    }
    titles(e, c.in);
    return c;
}

const QStringList kCases{"state", "one department", "revenue", "special projects"};

// A row of the by-plan report's fields: plan, output, project and request
// project (ids and names), then BTotal, BAmount1-9 and BAmount42.
Row planRow(const QString &plan, const QString &output, const QString &project, const QString &request,
            const QVariantList &amounts)
{
    Row r{plan, "แผน " + plan, output, "ผลผลิต " + output, project, "โครงการ " + project, request, "ชื่อ " + request};
    return r + amounts;
}

} // namespace

class TstProjectSummaries : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { RequestActivities::release(); }
    void rowsWithoutWorkbook_data();
    void rowsWithoutWorkbook();
    void workbooks_data();
    void workbooks();
    void keysCompareByTheirBeginning();
    void rowPlanningCountsHeaderRows();
    void expenseMark_data();
    void expenseMark();
    void noData_data();
    void noData();
    void workingCopyOpen();
    void demoFillsEveryLevel();
    void dialogs_data();
    void dialogs();
    void menuOpensTheDialogs();
};

void TstProjectSummaries::rowsWithoutWorkbook_data()
{
    QTest::addColumn<bool>("byPlan");
    QTest::addColumn<QString>("which");
    for (const QString &w : kCases) {
        QTest::addRow("by strategy, %s", qPrintable(w)) << false << w;
        QTest::addRow("by plan, %s", qPrintable(w)) << true << w;
    }
}

void TstProjectSummaries::rowsWithoutWorkbook()
{
    QFETCH(bool, byPlan);
    QFETCH(QString, which);
    RequestActivities &requests = RequestActivities::shared(TestDb::SQLite);
    BUDGETDB_REQUIRE(requests);
    dbaccess::SqlErrorGuard sqlGuard;
    const Case c = byPlan ? ::byPlan(which) : byStrategy(which);
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS2>());
    const SheetImage image = byPlan ? byplan::rows(byplan::read(run, c.in), c.in)
                                    : bystrategy::rows(bystrategy::read(run, c.in), c.in);
    const QString diff = c.sheet.compare(image);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TstProjectSummaries::workbooks_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("byPlan");
    QTest::addColumn<QString>("which");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        for (const QString &w : kCases) {
            QTest::addRow("%s by strategy, %s", name, qPrintable(w)) << b << false << w;
            QTest::addRow("%s by plan, %s", name, qPrintable(w)) << b << true << w;
        }
    }
}

// The whole print: the working copy read back with our reader and openpyxl,
// the template's own title kept for the state budget, the rows inserted and
// deleted (where the marker below the prepared rows ends up).
void TstProjectSummaries::workbooks()
{
    QFETCH(int, backend);
    QFETCH(bool, byPlan);
    QFETCH(QString, which);
    RequestActivities &requests = RequestActivities::shared(TestDb::Backend(backend));
    BUDGETDB_REQUIRE(requests);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    const Case c = byPlan ? ::byPlan(which) : byStrategy(which);
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) {
        byPlan ? byplan::print(run, c.in) : bystrategy::print(run, c.in);
    });
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join('|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    const QString copy = requests.reportFolder() + (byPlan ? "IBGReport7_p.xlsx" : "IBGReport6_p.xlsx");
    const QString diff = c.sheet.compare(copy, c.markerRow);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The state budget: the whole sheet against its reviewed dump, the same on every backend.
    if (which == "state") {
        const QString dump = compareReportDump(copy, "request", byPlan ? "ibgreport7.txt" : "ibgreport6.txt");
        QVERIFY2(dump.isEmpty(), qPrintable(dump));
    }
    if (c.in.budgetType == "1") {
        xlsx::Reader book(copy), original(requests.reportFolder() + "IBGReport4.xlsx");
        QVERIFY(!book.value(1, 1).toString().isEmpty());
        QCOMPARE(book.value(1, 1), original.value(1, 1));
    }
}

// A key counts as unchanged while it begins with the held key: after an
// empty plan id every plan id belongs to the same plan. A missing amount
// counts as 0.
void TstProjectSummaries::keysCompareByTheirBeginning()
{
    byplan::Data data;
    data.rows = {planRow("", "010", "01010", "P1", {10.0, 10.0}),
                 planRow("02", "010", "01010", "P2", {5.0, QVariant(), 5.0, QVariant(), 2.5, 2.5}),
                 planRow("02", "0101", "010101", "P2X", {1.0, 1.0})};
    const Input in = input("1", "งบแผ่นดิน");
    ExpectedSummary e;
    titles(e, in);
    e.header(8, 1, "แผน ", {16, 11, 5, 5, 0, 0, 0, 0, 0});
    e.header(9, 2, "ผลผลิต 010", {16, 11, 5, 5, 0, 0, 0, 0, 0});
    e.header(10, 3, "โครงการ 01010", {16, 11, 5, 5, 0, 0, 0, 0, 0});
    e.header(11, 4, "P1 ชื่อ P1", {10, 10, 0, 0, 0, 0, 0, 0, 0});
    // "P2X" begins with "P2": the same request project.
    e.header(12, 4, "P2 ชื่อ P2", {6, 1, 5, 5, 0, 0, 0, 0, 0});
    e.sums(7, {16, 11, 5, 5, 0, 0, 0, 0, 0});
    const QString diff = e.compare(byplan::rows(data, in));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// The planned block is 2 x rows + 500, and never fewer than the header rows:
// 200 activities of 200 strategies take 5 header rows each.
void TstProjectSummaries::rowPlanningCountsHeaderRows()
{
    RowSet rows;
    for (int i = 1; i <= 200; ++i) {
        const QString s = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        rows << Row{s, "ยุทธศาสตร์ " + s, "01", "แผน", "01010", "โครงการ", "01001", "สาขา", "P" + s, "คำขอ",
                    100.0, 100.0};
    }
    const Input in = input("1", "งบแผ่นดิน");
    const SheetImage image = bystrategy::rows(rows, in);
    QCOMPARE(image.lastRow(), 8 + 1000 - 1);
    QCOMPARE(image.value(1007, 4).toString(), QStringLiteral("  - P200 คำขอ"));
    const projectsummary::Plan many = projectsummary::plan(int(rows.size()), image);
    QCOMPARE(many.planned, 1000); // not 900: the block ends at row 1007
    QVERIFY(many.deleteFrom >= many.deleteTo);
    // The usual case keeps 2 x rows + 500, and deletes from the row below the
    // last header row to the block's last row, n + 7.
    rows.resize(3);
    const projectsummary::Plan few = projectsummary::plan(3, bystrategy::rows(rows, in));
    QCOMPARE(few.planned, 506);
    QCOMPARE(few.deleteFrom, 8 + 15);
    QCOMPARE(few.deleteTo, 513);
}

// The expense mark: the first listed activity of the project decides; ids
// compare with their blanks removed on both sides (fixed-width ids carry
// trailing blanks).
void TstProjectSummaries::expenseMark_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mark");
    QTest::newRow("padded id in the list") << "620001" << "เงินอุดหนุน";
    QTest::newRow("padded id asked") << " 620001 " << "เงินอุดหนุน";
    QTest::newRow("first activity decides") << "620002" << "รายจ่ายอื่น";
    QTest::newRow("other mark") << "620004" << "รายจ่ายอื่น";
    QTest::newRow("not listed") << "620003" << "";
    QTest::newRow("empty id") << "" << "";
}

void TstProjectSummaries::expenseMark()
{
    QFETCH(QString, id);
    QFETCH(QString, mark);
    const RowSet marks{{"620001  ", 1, "4"}, {"620002", 2, "1"}, {"620002", 3, "4"}, {"620004", 1, "4 "}};
    QCOMPARE(byplan::GETPGPAID(id, marks), mark);
    QCOMPARE(byplan::GETPGPAID(id, {}), QString());
}

void TstProjectSummaries::noData_data()
{
    QTest::addColumn<bool>("byPlan");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("dep");
    QTest::newRow("by strategy, department without requests") << false << "1" << "01000";
    QTest::newRow("by plan, type without requests") << true << "3" << "*****";
    QTest::newRow("by plan, typed apostrophes") << true << "1') or ('1'='1" << "*****";
    QTest::newRow("by strategy, typed apostrophes") << false << "1" << "x' or '1'='1";
}

// Nothing matches: the box, no workbook.
void TstProjectSummaries::noData()
{
    QFETCH(bool, byPlan);
    QFETCH(QString, type);
    QFETCH(QString, dep);
    RequestActivities::release();
    RequestActivities requests{TestDb::SQLite};
    BUDGETDB_REQUIRE(requests);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    const Input in = input(type, "?", dep, "?");
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) {
        byPlan ? byplan::print(run, in) : bystrategy::print(run, in);
    });
    QCOMPARE(ui.boxes.texts(), QStringList{"ไม่พบข้อมูลที่ต้องการ!"});
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(!QFile::exists(requests.reportFolder() + (byPlan ? "IBGReport7_p.xlsx" : "IBGReport6_p.xlsx")));
}

// While a working copy is open in a spreadsheet program (its lock file lies
// beside it), its report refuses with the box and writes nothing; the other
// report has its own copy and prints.
void TstProjectSummaries::workingCopyOpen()
{
    RequestActivities::release();
    RequestActivities requests{TestDb::SQLite};
    BUDGETDB_REQUIRE(requests);
    ScriptedSeams ui;
    QFile lock(requests.reportFolder() + "~$IBGReport6_p.xlsx");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    const Input in = input("1", "งบแผ่นดิน");
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) { bystrategy::print(run, in); });
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(requests.reportFolder() + "IBGReport6_p.xlsx", lock.fileName())});
    QVERIFY(ui.launcher.started.isEmpty());
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) { byplan::print(run, in); });
    QCOMPARE(ui.boxes.texts().size(), 1);
    QCOMPARE(ui.launcher.started.size(), 1);
}

// The demo request database (budgetdb demo) gives both summaries groups on
// every level, more than one each, and request projects with an expense mark
// and without one.
void TstProjectSummaries::demoFillsEveryLevel()
{
    RequestActivities::release();
    TestDb demo(TestDb::SQLite, TestDb::Demo);
    BUDGETDB_REQUIRE(demo);
    dbaccess::SqlErrorGuard sqlGuard;
    const Input in = input("1", "งบแผ่นดิน");
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS2>());
    // Header rows per column; column 4 by strategy holds departments and
    // request projects ("  - ...").
    auto count = [](const SheetImage &image, auto &&belongs) {
        int n = 0;
        for (int r = 8; r <= image.lastRow(); ++r)
            n += belongs(image, r) ? 1 : 0;
        return n;
    };
    auto inColumn = [](int c) {
        return [c](const SheetImage &image, int r) { return !isEmptyValue(image.value(r, c)); };
    };
    const SheetImage strategy = bystrategy::rows(bystrategy::read(run, in), in);
    for (int c = 1; c <= 3; ++c)
        QVERIFY2(count(strategy, inColumn(c)) > 1, qPrintable(QString::number(c)));
    const int requests = count(strategy, [](const SheetImage &image, int r) {
        return image.value(r, 4).toString().startsWith("  - ");
    });
    const int departments = count(strategy, inColumn(4)) - requests;
    QVERIFY(requests > 1);
    QVERIFY(departments > 1);

    const SheetImage plan = byplan::rows(byplan::read(run, in), in);
    for (int c = 1; c <= 4; ++c)
        QVERIFY2(count(plan, inColumn(c)) > 1, qPrintable(QString::number(c)));
    const int marked = count(plan, inColumn(14));
    QVERIFY(marked > 0);
    QVERIFY(marked < count(plan, inColumn(4)));
}

void TstProjectSummaries::dialogs_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("byPlan");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s FORMIBGREPORT6", name) << b << false;
        QTest::addRow("%s FORMIBGREPORT7", name) << b << true;
    }
}

// The dialogs as the menu makes them: the boxes filled (the departments of
// the request database, trimmed, the department box enabled), one
// department chosen, the print button pressed; the same sheet as the print
// of that choice, nothing cut in the dialog.
void TstProjectSummaries::dialogs()
{
    QFETCH(int, backend);
    QFETCH(bool, byPlan);
    RequestActivities &requests = RequestActivities::shared(TestDb::Backend(backend));
    BUDGETDB_REQUIRE(requests);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    std::unique_ptr<FORMIBGREPORT4> form(byPlan ? static_cast<FORMIBGREPORT4 *>(createRequestForm<FORMIBGREPORT7>())
                                                : createRequestForm<FORMIBGREPORT6>());
    QCOMPARE(form->objectName(), byPlan ? QStringLiteral("FORMIBGREPORT7") : QStringLiteral("FORMIBGREPORT6"));
    QCOMPARE(form->windowTitle(), QStringLiteral("สรุปคำขอเงินงบประมาณ"));
    QCOMPARE(form->yearValue(), QStringLiteral("2562"));
    QCOMPARE(form->budgetTypeValue(), QStringLiteral("1"));
    QCOMPARE(form->budgetTypeText(), QStringLiteral("งบแผ่นดิน"));
    QCOMPARE(form->departmentValue(), QStringLiteral("*****"));
    QCOMPARE(form->departmentText(), QStringLiteral("ทุกหน่วยงาน"));
    QComboBox *dep = form->departmentCombo();
    QVERIFY(dep->isEnabled());
    QStringList items;
    for (int i = 0; i < dep->count(); ++i)
        items << dep->itemText(i) + '=' + dep->itemData(i).toString();
    QCOMPARE(items, (QStringList{"ทุกหน่วยงาน=*****", "คณะครุศาสตร์=01000", "สาขาการสอน=01001",
                                 "สาขาจิตวิทยา=01002", "คณะวิทยาศาสตร์=02000", "ภาควิชาเคมี=02001",
                                 "สำนักงานอธิการบดี=03001"}));

    const Case c = byPlan ? ::byPlan("one department") : byStrategy("one department");
    QVERIFY(ReportDialog::setComboValue(dep, c.in.department));
    auto *print = form->findChild<QPushButton *>(QStringLiteral("CMB_PRINT"));
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join('|')));
    QVERIFY(print->isEnabled());
    QCOMPARE(ui.launcher.started.size(), 1);
    const QString diff =
        c.sheet.compare(requests.reportFolder() + (byPlan ? "IBGReport7_p.xlsx" : "IBGReport6_p.xlsx"), c.markerRow);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // The revenue budget chosen in the box.
    QVERIFY(ReportDialog::setComboValue(form->budgetTypeCombo(), "2"));
    QVERIFY(ReportDialog::setComboValue(dep, "*****"));
    QTest::mouseClick(print, Qt::LeftButton);
    const Case revenue = byPlan ? ::byPlan("revenue") : byStrategy("revenue");
    const QString revenueDiff = revenue.sheet.compare(
        requests.reportFolder() + (byPlan ? "IBGReport7_p.xlsx" : "IBGReport6_p.xlsx"), revenue.markerRow);
    QVERIFY2(revenueDiff.isEmpty(), qPrintable(revenueDiff));

    if (backend == TestDb::SQLite) {
        const QStringList problems =
            dialogcheck::problems(*form, byPlan ? QStringLiteral("formibgreport7") : QStringLiteral("formibgreport6"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
}

// The main menu's commands 22607 and 22608 open the real dialogs, filled.
void TstProjectSummaries::menuOpensTheDialogs()
{
    RequestActivities &requests = RequestActivities::shared(TestDb::SQLite);
    BUDGETDB_REQUIRE(requests);
    ScriptedSeams ui;
    shell::FormRegistry registry;
    shell::registerShellForms(registry);
    registerAllForms(registry);
    for (const QString name : {"FORMIBGREPORT6", "FORMIBGREPORT7"}) {
        QVERIFY(!registry.isPlaceholder(name));
        std::unique_ptr<QDialog> d(registry.create(name, nullptr));
        QVERIFY(d);
        QCOMPARE(d->objectName(), name);
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), name);
        auto *dep = d->findChild<QComboBox *>(QStringLiteral("CBB_DEP_ID"));
        QVERIFY(dep && dep->isEnabled());
        QCOMPARE(dep->count(), 7);
    }
}

QTEST_MAIN(TstProjectSummaries)
#include "tst_projectsummaries.moc"
