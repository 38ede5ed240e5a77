// The request summaries on the hand-made request database of
// requestfixture.h, on SQLite and PostgreSQL: the rows of each summary
// without a workbook, then the whole print into the working copy, read back
// with our reader and with openpyxl. The expected cells are worked out by
// hand from the fixture (the reasoning is beside each expectation).
#include "requestfixture.h"
#include "reportdumps.h"

#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/summaryrows.h"
#include "reports/request/yearonlyforms.h"
#include "shell/sharedstate.h"

#include "foundation/xlsx/reader.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <memory>

using budgetdb::TestDb;
using namespace requestsummary;

namespace {

const QString kState = QStringLiteral("งบประมาณแผ่นดิน");
const QString kRevenue = QStringLiteral("งบเงินรายได้");
const QString kSpecial = QStringLiteral("โครงการพิเศษ");
const QString kEducation = QStringLiteral("คณะครุศาสตร์");
const QString kScience = QStringLiteral("คณะวิทยาศาสตร์");
const QString kTeaching = QStringLiteral("สาขาการสอน");
const QString kPsychology = QStringLiteral("สาขาจิตวิทยา");
const QString kChemistry = QStringLiteral("ภาควิชาเคมี");
const QString kP61 = QStringLiteral("61 โครงการ ก");
const QString kP62 = QStringLiteral("62 โครงการ ค");
const QString kP63 = QStringLiteral("63 โครงการ ง");
const QString kP65 = QStringLiteral("65 โครงการ จ");

void addBackends()
{
    QTest::addColumn<int>("backend");
}

// --- by budget type, department and project / by department ----------------
// The nine sums: BTotal, B1, B2, B3+B4+B5, B42, B6, B7, B8, B9. Type "1"
// keeps a1, a2, a3 (project 61; 612 begins with 61 and opens no group),
// a4 (62) and a6 (63); a9 (cancelled) and a11 (no project) drop out.
//   a1 180: 100, 50, 30 (B4 with '0'), 0 ...
//   a2 270: B3 200 + B4 0 (its 70 with '1' goes to B42) -> 200, B42 70
//   a3  50: B2 40, B9 10
//   a4 300: B6 300
//   a6 550: B1 500, B5 30; its B4 20 with '2' shows only in BTotal
RequestCells byTypeState(bool byDepartment)
{
    const QList<double> p61 = {500, 100, 90, 230, 70, 0, 0, 0, 10};
    const QList<double> p62 = {300, 0, 0, 0, 0, 300, 0, 0, 0};
    const QList<double> p63 = {550, 500, 0, 30, 0, 0, 0, 0, 0};
    const QList<double> faculty01 = {800, 100, 90, 230, 70, 300, 0, 0, 10};
    const QList<double> all = {1350, 600, 90, 260, 70, 300, 0, 0, 10};
    RequestCells e;
    e.numbers(7, 5, all);
    int r = 8;
    auto row = [&](int column, const QString &caption, const QList<double> &sums) {
        e.text(r, column, caption);
        e.numbers(r++, 5, sums);
    };
    row(1, kState, all);
    row(2, kEducation, faculty01);
    row(3, kTeaching, p61);
    if (!byDepartment)
        row(4, kP61, p61);
    row(3, kPsychology, p62);
    if (!byDepartment)
        row(4, kP62, p62);
    row(2, kScience, p63);
    row(3, kChemistry, p63);
    if (!byDepartment)
        row(4, kP63, p63);
    if (byDepartment) {
        e.text(3, 1, QStringLiteral("จำแนกตามหน่วยงาน"));
        e.text(5, 1, QStringLiteral("หน่วยงาน"));
    }
    return e;
}

// Type "2": a5 alone (62, 01002): 120 in BTotal and B2. Type "4": a7 alone
// (63, 02001): 80 in BTotal and B7 (column 11).
RequestCells byTypeSingle(const QString &value, bool byDepartment)
{
    const bool revenue = value == QLatin1String("2");
    const QList<double> sums = revenue ? QList<double>{120, 0, 120, 0, 0, 0, 0, 0, 0}
                                       : QList<double>{80, 0, 0, 0, 0, 0, 80, 0, 0};
    RequestCells e;
    e.text(1, 1, QStringLiteral("สรุปคำขอเงินงบประมาณรายได้มหาวิทยาลัย (") + (revenue ? QStringLiteral("งบเงินรายได้") : kSpecial)
                     + QLatin1Char(')'));
    e.numbers(7, 5, sums);
    const QStringList captions = revenue ? QStringList{kRevenue, kEducation, kPsychology, kP62}
                                         : QStringList{kSpecial, kScience, kChemistry, kP63};
    for (int i = 0; i < (byDepartment ? 3 : 4); ++i) {
        e.text(8 + i, i + 1, captions.at(i));
        e.numbers(8 + i, 5, sums);
    }
    if (byDepartment) {
        e.text(3, 1, QStringLiteral("จำแนกตามหน่วยงาน"));
        e.text(5, 1, QStringLiteral("หน่วยงาน"));
    }
    return e;
}

// --- by strategy -----------------------------------------------------------
// Rows per project, type and the activities' own strategy and tactic, ordered
// by strategy, department, project: 01: 61/1 180 (a1), 62/2 120 (a5), 65/5 45
// (a10, department 03001 without names); 02: 61/1 270, 612/1 50; 03: 63/1
// 550, 63/4 80; 08 (no name): 62/1 300; "3" (no name): 63/B 60. Type "1" in
// column 4, every other type in column 5 (the other gets 0).
RequestCells byStrategy()
{
    RequestCells e;
    int r = 4;
    auto header = [&](int column, const QString &caption, double state, double other) {
        if (!caption.isEmpty())
            e.text(r, column, caption);
        e.numbers(r++, 4, {state, other});
    };
    auto project = [&](const QString &caption, double state, double other) {
        e.text(r, 3, caption);
        e.numbers(r++, 4, {state, other});
    };
    const QString dep = QStringLiteral("    ");
    header(1, QStringLiteral("ยุทธศาสตร์ : ผลิตบัณฑิต"), 180, 165);
    header(2, kEducation, 180, 120);
    header(2, dep + kTeaching, 180, 0);
    project(kP61, 180, 0);
    header(2, dep + kPsychology, 0, 120);
    project(kP62, 0, 120);
    header(2, QString(), 0, 45); // faculty 03: no faculty row
    header(2, dep, 0, 45);       // 03001: no name, the four blanks stay
    project(kP65, 0, 45);
    header(1, QStringLiteral("ยุทธศาสตร์ : วิจัย"), 320, 0);
    header(2, kEducation, 320, 0);
    header(2, dep + kTeaching, 320, 0);
    project(kP61, 270, 0);
    project(QStringLiteral("612 โครงการ ข"), 50, 0);
    header(1, QStringLiteral("ยุทธศาสตร์ : บริการวิชาการ"), 550, 80);
    header(2, kScience, 550, 80);
    header(2, dep + kChemistry, 550, 80);
    project(kP63, 550, 0);
    project(kP63, 0, 80);
    header(1, QStringLiteral("ยุทธศาสตร์ : "), 300, 0); // 08
    header(2, kEducation, 300, 0);
    header(2, dep + kPsychology, 300, 0);
    project(kP62, 300, 0);
    header(1, QStringLiteral("ยุทธศาสตร์ : "), 0, 60); // "3"
    header(2, kScience, 0, 60);
    header(2, dep + kChemistry, 0, 60);
    project(kP63, 0, 60);
    ++r; // the empty row (31)
    e.text(r, 3, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    e.numbers(r, 4, {1350, 305}); // 180+270+50+550+300; 120+45+80+60
    return e;
}

// --- by budget source --------------------------------------------------------
// Query A (type 1) by department, project (and number): 61: a1, a2, then a3
// (612 begins with 61: no new project group); 62: a4; 63: a6. Query B by type
// (2, 4, 5, B), department, project: a5, a7, a10, a8. Classes: 1 -> column 5,
// 2 -> 6, 4 -> 7, B -> 8, other -> 9; column 10 the total of the headers.
RequestCells bySource()
{
    RequestCells e;
    int r = 5;
    auto header = [&](int column, const QString &caption, const QList<double> &sums) {
        if (!caption.isEmpty())
            e.text(r, column, caption);
        e.numbers(r++, 5, sums);
    };
    auto line = [&](const QString &text, int k, double amount) {
        e.text(r, 4, QStringLiteral("    ") + text);
        if (k > 1)
            e.number(r, 5, 0);
        e.number(r++, 4 + k, amount);
    };
    const QList<double> s61 = {500, 0, 0, 0, 0, 500}, s62 = {300, 0, 0, 0, 0, 300}, s63 = {550, 0, 0, 0, 0, 550};
    header(1, kState, {1350, 0, 0, 0, 0, 1350});
    header(2, kEducation, {800, 0, 0, 0, 0, 800});
    header(3, kTeaching, s61);
    header(4, kP61, s61);
    line(QStringLiteral("1. อบรมครู"), 1, 180);
    line(QStringLiteral("2. จัดซื้อครุภัณฑ์"), 1, 270);
    line(QStringLiteral("1. สัมมนา"), 1, 50);
    header(3, kPsychology, s62);
    header(4, kP62, s62);
    line(QStringLiteral("1. วิจัยชั้นเรียน"), 1, 300);
    header(2, kScience, s63);
    header(3, kChemistry, s63);
    header(4, kP63, s63);
    line(QStringLiteral("1. ค่ายวิทยาศาสตร์"), 1, 550);
    const QList<double> s2 = {0, 120, 0, 0, 0, 120};
    header(1, kRevenue, s2);
    header(2, kEducation, s2);
    header(3, kPsychology, s2);
    header(4, kP62, s2);
    line(QStringLiteral("2. หารายได้"), 2, 120);
    const QList<double> s4 = {0, 0, 80, 0, 0, 80};
    header(1, kSpecial, s4);
    header(2, kScience, s4);
    header(3, kChemistry, s4);
    header(4, kP63, s4);
    line(QStringLiteral("2. บริการวิชาการ"), 3, 80);
    const QList<double> s5 = {0, 0, 0, 0, 45, 45};
    header(1, QStringLiteral("งบอื่นๆ"), s5);
    header(2, QString(), s5); // no faculty row for 03
    header(3, QString(), s5); // 03001 has no name
    header(4, kP65, s5);
    line(QStringLiteral("1. งานไม่มีชื่อหน่วยงาน"), 5, 45);
    const QList<double> sB = {0, 0, 0, 60, 0, 60};
    header(1, QStringLiteral("รายได้อื่น"), sB);
    header(2, kScience, sB);
    header(3, kChemistry, sB);
    header(4, kP63, sB);
    line(QStringLiteral("3. ขายเอกสาร"), 4, 60);
    ++r; // empty row (39)
    e.text(r, 4, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    e.numbers(r, 5, {1350, 120, 80, 60, 45, 1655});
    return e;
}

// --- by budget source and strategy ------------------------------------------
// Query A (type 1) by faculty, type, project: 61 (a1 strategy 01: 180; a2 02:
// 270; a3 of 612, 02: 50), 62 (a4, 08 counts as 01: 300), 63 (a6, 03: 550).
// Query B (types 2, 4, B as group "2"): 62/type 2 (a5, 01: 120), 63/type 4
// (a7, 03: 80), 63/type B (a8, "3" counts as 03: 60). a10 (type 5) is left out.
RequestCells bySourceStrategy()
{
    RequestCells e;
    int r = 5;
    auto header = [&](int column, const QString &caption, const QList<double> &sums) {
        e.text(r, column, caption);
        e.numbers(r++, 5, sums);
    };
    const QList<double> fac01 = {480, 320, 0, 0, 0, 0, 0};
    const QList<double> s63 = {0, 0, 550, 0, 0, 0, 0};
    header(1, kState, {480, 320, 550, 0, 0, 0, 0});
    header(2, kEducation, fac01);
    header(3, kState, fac01);
    header(4, kP61, {180, 320, 0, 0, 0, 0, 0});
    header(4, kP62, {300, 0, 0, 0, 0, 0, 0});
    header(2, kScience, s63);
    header(3, kState, s63);
    header(4, kP63, s63);
    const QList<double> s120 = {120, 0, 0, 0, 0, 0, 0};
    header(1, kRevenue, {120, 0, 140, 0, 0, 0, 0});
    header(2, kEducation, s120);
    header(3, kRevenue, s120);
    header(4, kP62, s120);
    header(2, kScience, {0, 0, 140, 0, 0, 0, 0});
    header(3, kSpecial, {0, 0, 80, 0, 0, 0, 0});
    header(4, kP63, {0, 0, 80, 0, 0, 0, 0});
    header(3, QStringLiteral("รายได้อื่น"), {0, 0, 60, 0, 0, 0, 0});
    header(4, kP63, {0, 0, 60, 0, 0, 0, 0});
    ++r; // empty row (22)
    e.text(r, 4, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    e.numbers(r, 5, {600, 320, 690, 0, 0, 0, 0});
    return e;
}

// The marker's row after INSERTROWS(at, planned - prepared) and
// DELETEROWSM(next, the last row of the block of planned rows from
// firstRow): every prepared row below the table goes.
int markerAfter(int marker, int planned, int prepared, int next, int firstRow)
{
    int m = marker + planned - prepared;
    const int blockEnd = firstRow + planned - 1;
    if (next < blockEnd)
        m -= blockEnd - next + 1;
    return m;
}

} // namespace

class TstRequestSummaries : public QObject
{
    Q_OBJECT

private slots:
    void byTypeRows_data();
    void byTypeRows();
    void byTypePrint_data();
    void byTypePrint();
    void byTypeNoData();
    void byStrategyRows_data();
    void byStrategyRows();
    void byStrategyPrint_data();
    void byStrategyPrint();
    void bySourceRows_data();
    void bySourceRows();
    void bySourcePrint_data();
    void bySourcePrint();
    void bySourceStrategyRows_data();
    void bySourceStrategyRows();
    void bySourceStrategyPrint_data();
    void bySourceStrategyPrint();
    void classes_data();
    void classes();
    void emptyAmountsAndTies();
    void plannedRowsHoldEveryHeader();
    void openFails();
    void demoExercisesEveryLevel();
    void cleanupTestCase() { dropShared(); }

private:
    // The fixture of a backend, kept from one test to the next while the
    // backend stays the same (the summaries only read it).
    RequestFixture &shared(int backend) { return m_kept.of(TestDb::Backend(backend)); }
    void dropShared() { m_kept.release(); }

    KeptYear<RequestFixture> m_kept;
};

void TstRequestSummaries::byTypeRows_data()
{
    addBackends();
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("byDepartment");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgres";
        for (const char *type : {"1", "2", "4"}) {
            QTest::addRow("%s type %s by project", name, type) << b << QString::fromLatin1(type) << false;
            QTest::addRow("%s type %s by department", name, type) << b << QString::fromLatin1(type) << true;
        }
    }
}

namespace {

QString typeText(const QString &value)
{
    return value == QLatin1String("1") ? QStringLiteral("งบแผ่นดิน")
           : value == QLatin1String("2") ? QStringLiteral("งบเงินรายได้")
                                         : kSpecial;
}

RequestCells byTypeExpected(const QString &type, bool byDepartment)
{
    return type == QLatin1String("1") ? byTypeState(byDepartment) : byTypeSingle(type, byDepartment);
}

} // namespace

void TstRequestSummaries::byTypeRows()
{
    QFETCH(int, backend);
    QFETCH(QString, type);
    QFETCH(bool, byDepartment);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    ByTypeInput input{type, typeText(type), byDepartment};
    ReportRun run(nullptr, nullptr);
    const RowSet rows = readByType(run, input);
    QCOMPARE(rows.size(), type == QLatin1String("1") ? 5 : 1);
    const Sheet sheet = requestsummary::byTypeRows(rows, input);
    const QString diff = byTypeExpected(type, byDepartment).compare(sheet.image, 8, 14);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Type 1: 4 + 2 + 2 + 3 header rows by project (8-16), 7 by department
    // (8-14). A single row: 4 or 3 header rows. The table ends there: the
    // prepared rows below go from the next row on.
    const int headers = type == QLatin1String("1") ? (byDepartment ? 6 : 9) : (byDepartment ? 3 : 4);
    QCOMPARE(sheet.next, 8 + headers);
}

void TstRequestSummaries::byTypePrint_data()
{
    byTypeRows_data();
}

void TstRequestSummaries::byTypePrint()
{
    QFETCH(int, backend);
    QFETCH(QString, type);
    QFETCH(bool, byDepartment);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    scripted::ScriptedSeams ui;
    std::unique_ptr<FORMIBGREPORT4> d(byDepartment ? createRequestForm<FORMIBGREPORT5>()
                                                   : createRequestForm<FORMIBGREPORT4>());
    QVERIFY(ReportDialog::setComboValue(d->budgetTypeCombo(), type));
    d->CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    QVERIFY(d->printButton()->isEnabled());
    const QString copy = f.reportFolder() + (byDepartment ? QStringLiteral("IBGReport5_p.xlsx") : QStringLiteral("IBGReport4_p.xlsx"));
    QCOMPARE(ui.launcher.started.first().arguments.last(), copy);
    // n = 2 x rows + 500: 510 for five rows, 502 for one; INSERTROWS(10, n - 18),
    // DELETEROWSM(next, n + 7), the block's last row. One row by project:
    // (10, 484) and (12, 509).
    const int n = type == QLatin1String("1") ? 510 : 502;
    const int next = type == QLatin1String("1") ? (byDepartment ? 14 : 17) : (byDepartment ? 11 : 12);
    const int marker = markerAfter(RequestFixture::markerRow(QStringLiteral("IBGReport4")), n, 18, next, 8);
    RequestCells e = byTypeExpected(type, byDepartment);
    if (type == QLatin1String("1"))
        e.text(1, 1, QStringLiteral("สรุปคำขอเงินงบประมาณแผ่นดิน")); // the template's title stays
    const QString diff = e.compare(copy, 8, 13, marker);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The state budget: the whole sheet against its reviewed dump, the same on every backend.
    if (type == QLatin1String("1")) {
        const QString dump = compareReportDump(copy, QStringLiteral("request"),
                                               byDepartment ? QStringLiteral("ibgreport5.txt") : QStringLiteral("ibgreport4.txt"));
        QVERIFY2(dump.isEmpty(), qPrintable(dump));
    }
}

void TstRequestSummaries::byTypeNoData()
{
    dropShared();
    RequestFixture f(TestDb::SQLite);
    BUDGETDB_REQUIRE(f);
    scripted::ScriptedSeams ui;
    std::unique_ptr<FORMIBGREPORT4> d(createRequestForm<FORMIBGREPORT4>());
    // A typed type with an apostrophe enters as a quoted literal and finds nothing.
    d->budgetTypeCombo()->setEditText(QStringLiteral("1') or ('1'='1"));
    d->CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(!QFile::exists(f.reportFolder() + QStringLiteral("IBGReport4_p.xlsx")));
    QVERIFY(d->printButton()->isEnabled());
}

void TstRequestSummaries::byStrategyRows_data()
{
    addBackends();
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgres") << int(TestDb::PostgreSQL);
}

void TstRequestSummaries::byStrategyRows()
{
    QFETCH(int, backend);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    ReportRun run(nullptr, nullptr);
    const RowSet rows = readByStrategy(run);
    QCOMPARE(rows.size(), 9);
    const Sheet sheet = requestsummary::byStrategyRows(rows);
    const QString diff = byStrategy().compare(sheet.image, 4, 5);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(sheet.next, 33);
}

void TstRequestSummaries::byStrategyPrint_data()
{
    byStrategyRows_data();
}

void TstRequestSummaries::byStrategyPrint()
{
    QFETCH(int, backend);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    scripted::ScriptedSeams ui;
    FORMIBGREPORT1 d;
    d.yearCombo()->setEditText(QStringLiteral("2499")); // not read
    d.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    // P = 9 + 500; INSERTROWS(6, 489); DELETEROWSM(33, 512), to the block's last row.
    const int marker = markerAfter(RequestFixture::markerRow(QStringLiteral("IBGReport1")), 509, 20, 33, 4);
    const QString diff = byStrategy().compare(f.reportFolder() + QStringLiteral("IBGReport1_p.xlsx"), 4, 5, marker);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString dump =
        compareReportDump(f.reportFolder() + QStringLiteral("IBGReport1_p.xlsx"), QStringLiteral("request"), QStringLiteral("ibgreport1.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

void TstRequestSummaries::bySourceRows_data()
{
    byStrategyRows_data();
}

void TstRequestSummaries::bySourceRows()
{
    QFETCH(int, backend);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    ReportRun run(nullptr, nullptr);
    const RowSet rows = readBySource(run);
    QCOMPARE(rows.size(), 9);
    const Sheet sheet = requestsummary::bySourceRows(rows);
    const QString diff = bySource().compare(sheet.image, 5, 10);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(sheet.next, 41);
}

void TstRequestSummaries::bySourcePrint_data()
{
    byStrategyRows_data();
}

void TstRequestSummaries::bySourcePrint()
{
    QFETCH(int, backend);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    scripted::ScriptedSeams ui;
    FORMIBGREPORT2 d;
    d.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    // n = 2 x 9 + 500 = 518; INSERTROWS(7, 500); DELETEROWSM(41, 522), to the block's last row.
    const int marker = markerAfter(RequestFixture::markerRow(QStringLiteral("IBGReport2")), 518, 18, 41, 5);
    const QString diff = bySource().compare(f.reportFolder() + QStringLiteral("IBGReport2_p.xlsx"), 5, 10, marker);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString dump =
        compareReportDump(f.reportFolder() + QStringLiteral("IBGReport2_p.xlsx"), QStringLiteral("request"), QStringLiteral("ibgreport2.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

void TstRequestSummaries::bySourceStrategyRows_data()
{
    byStrategyRows_data();
}

void TstRequestSummaries::bySourceStrategyRows()
{
    QFETCH(int, backend);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    ReportRun run(nullptr, nullptr);
    const RowSet rows = readBySourceStrategy(run);
    QCOMPARE(rows.size(), 8);
    const Sheet sheet = requestsummary::bySourceStrategyRows(rows);
    const QString diff = bySourceStrategy().compare(sheet.image, 5, 11);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(sheet.next, 24);
}

void TstRequestSummaries::bySourceStrategyPrint_data()
{
    byStrategyRows_data();
}

void TstRequestSummaries::bySourceStrategyPrint()
{
    QFETCH(int, backend);
    RequestFixture &f = shared(backend);
    BUDGETDB_REQUIRE(f);
    scripted::ScriptedSeams ui;
    FORMIBGREPORT3 d;
    d.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    // n = 2 x 8 + 500 = 516; INSERTROWS(7, 498); DELETEROWSM(24, 520), to the block's last row.
    const int marker = markerAfter(RequestFixture::markerRow(QStringLiteral("IBGReport3")), 516, 18, 24, 5);
    const QString diff =
        bySourceStrategy().compare(f.reportFolder() + QStringLiteral("IBGReport3_p.xlsx"), 5, 11, marker);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString dump =
        compareReportDump(f.reportFolder() + QStringLiteral("IBGReport3_p.xlsx"), QStringLiteral("request"), QStringLiteral("ibgreport3.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

void TstRequestSummaries::classes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("stateOrOther");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("strategy");
    // Exact look-ups: an empty or "0" code takes the "otherwise" branch.
    QTest::newRow("1") << "1" << 1 << 1 << 1;
    QTest::newRow(" 1 ") << " 1 " << 1 << 1 << 1;
    QTest::newRow("2") << "2" << 2 << 2 << 2;
    QTest::newRow("4") << "4" << 2 << 3 << 4;
    QTest::newRow("B") << "B" << 2 << 4 << 1;
    QTest::newRow("5") << "5" << 2 << 5 << 5;
    QTest::newRow("empty") << "" << 2 << 5 << 1;
    QTest::newRow("0") << "0" << 2 << 5 << 1;
    QTest::newRow("01") << "01" << 2 << 5 << 1;
    QTest::newRow("03") << "03" << 2 << 5 << 3;
    QTest::newRow("07") << "07" << 2 << 5 << 7;
    QTest::newRow("08") << "08" << 2 << 5 << 1;
    QTest::newRow("10") << "10" << 2 << 5 << 1;
    QTest::newRow("02 0") << "02 0" << 2 << 5 << 1;
    QTest::newRow("12") << "12" << 2 << 5 << 1;
}

void TstRequestSummaries::classes()
{
    QFETCH(QString, code);
    QFETCH(int, stateOrOther);
    QFETCH(int, source);
    QFETCH(int, strategy);
    QCOMPARE(requestsummary::stateOrOther(code), stateOrOther);
    QCOMPARE(sourceClass(code), source);
    QCOMPARE(strategySlot(code), strategy);
}

void TstRequestSummaries::emptyAmountsAndTies()
{
    // By strategy: a project with requests of type 1 and type 2 under one
    // strategy gives two rows with the same text; an empty BTotal counts 0.
    const Row a = {"01", "ผลิตบัณฑิต", "01001", "สาขาการสอน", " 70 ", "โครงการ ฉ", "1", 100.0, "คณะครุศาสตร์"};
    const Row b = {"01", "ผลิตบัณฑิต", "01001", "สาขาการสอน", " 70 ", "โครงการ ฉ", "2", 40.0, "คณะครุศาสตร์"};
    const Row c = {"01", "ผลิตบัณฑิต", "01001", "สาขาการสอน", " 70 ", "โครงการ ฉ", "2", QVariant(), "คณะครุศาสตร์"};
    const Sheet sheet = requestsummary::byStrategyRows({a, b, c});
    RequestCells e;
    e.text(4, 1, QStringLiteral("ยุทธศาสตร์ : ผลิตบัณฑิต"));
    e.numbers(4, 4, {100, 40});
    e.text(5, 2, kEducation);
    e.numbers(5, 4, {100, 40});
    e.text(6, 2, QStringLiteral("    ") + kTeaching);
    e.numbers(6, 4, {100, 40});
    e.text(7, 3, QStringLiteral("70 โครงการ ฉ"));
    e.numbers(7, 4, {100, 0});
    e.text(8, 3, QStringLiteral("70 โครงการ ฉ"));
    e.numbers(8, 4, {0, 40});
    e.text(9, 3, QStringLiteral("70 โครงการ ฉ"));
    e.numbers(9, 4, {0, 0});
    e.text(11, 3, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    e.numbers(11, 4, {100, 40});
    const QString diff = e.compare(sheet.image, 4, 5);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // By budget source: activity number 7 and one of four digits; an empty
    // amount counts 0.
    QCOMPARE(activityLine(7, QStringLiteral("ก")), QStringLiteral("    7. ก"));
    QCOMPARE(activityLine(1234, QStringLiteral("ข")), QStringLiteral("    1234. ข"));
    QCOMPARE(activityLine(QVariant(), QStringLiteral("ค")), QStringLiteral("    0. ค"));
    const Row s = {"2", "01001", "สาขาการสอน", "70", "โครงการ ฉ", 7, "ก", "2", QVariant(), "คณะครุศาสตร์"};
    const Sheet source = requestsummary::bySourceRows({s});
    QCOMPARE(source.image.value(9, 4).toString(), QStringLiteral("    7. ก"));
    QCOMPARE(source.image.value(9, 5).toDouble(), 0.0);
    QCOMPARE(source.image.value(9, 6).toDouble(), 0.0);
    QCOMPARE(source.image.value(5, 10).toDouble(), 0.0);
    QCOMPARE(budgetGroupTitle(QStringLiteral("2")), kRevenue);
    QCOMPARE(budgetGroupTitle(QStringLiteral("7")), QStringLiteral("งบอื่นๆ"));
}

void TstRequestSummaries::plannedRowsHoldEveryHeader()
{
    // 300 rows, each under a strategy of its own: 3 header rows and a project
    // row each (rows 4-1203), the empty row, the total in row 1205. By count
    // the report would plan only 300 + 500 rows; it plans 1202 (rows 4-1205),
    // inserts 1182 at row 6 and deletes nothing (the next row 1206 is not
    // below 1204).
    dropShared();
    RequestFixture f(TestDb::SQLite);
    BUDGETDB_REQUIRE(f);
    QVERIFY(f.db().exec(QStringLiteral("DB_MIS2"), QStringLiteral("delete from mis.ProjectACT")));
    QStringList values;
    const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (int i = 0; i < 300; ++i) {
        const QString strategy = QString(digits.at(10 + i / 36)) + digits.at(i % 36);
        values << QStringLiteral("('61',%1,'งาน','1','%2',0,0,0,0,0,0,0,0,1,'0')").arg(i + 1).arg(strategy);
    }
    QVERIFY(f.db().exec(QStringLiteral("DB_MIS2"),
                        QStringLiteral("insert into mis.ProjectACT (Project_id,Act_no,Act_name,BudgetType_id,"
                                       "Strategic_id,BAmount1,BAmount2,BAmount3,BAmount4,BAmount5,BAmount6,BAmount7,"
                                       "BAmount8,BAmount9,BA4_2) values ")
                            + values.join(u',')));
    ReportRun run(nullptr, nullptr);
    const RowSet rows = readByStrategy(run);
    QCOMPARE(rows.size(), 300);
    const Sheet sheet = requestsummary::byStrategyRows(rows);
    QCOMPARE(sheet.next, 1206);
    QCOMPARE(plannedRows(byStrategyFrame(), 800, sheet), 1202);

    scripted::ScriptedSeams ui;
    FORMIBGREPORT1 d;
    d.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    xlsx::Reader book(f.reportFolder() + QStringLiteral("IBGReport1_p.xlsx"));
    QVERIFY(book.isOpen());
    QCOMPARE(book.value(RequestFixture::markerRow(QStringLiteral("IBGReport1")) + 1182, RequestFixture::markerColumn()),
             QVariant(RequestFixture::markerText()));
    QCOMPARE(book.value(1205, 3), QVariant(QStringLiteral("*** ยอดรวมทั้งสิ้น ***")));
    QCOMPARE(book.value(1205, 4).toDouble(), 300.0);
    QCOMPARE(book.value(1203, 3), QVariant(kP61));
    // The last project row carries the prepared rows' amount format.
    QCOMPARE(book.numberFormat(1203, 4), QStringLiteral("#,##0.00"));
}

void TstRequestSummaries::openFails()
{
    // The working copy open in a spreadsheet program: the box, nothing written.
    dropShared();
    RequestFixture f(TestDb::SQLite);
    BUDGETDB_REQUIRE(f);
    QFile lock(f.reportFolder() + QStringLiteral(".~lock.IBGReport2_p.xlsx#"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    scripted::ScriptedSeams ui;
    FORMIBGREPORT2 d;
    d.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(f.reportFolder() + QStringLiteral("IBGReport2_p.xlsx"), lock.fileName())});
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(d.printButton()->isEnabled());
}

namespace {

// The texts a sheet holds in a column from a row on.
QStringList textsIn(const SheetImage &image, int column, int firstRow)
{
    QStringList out;
    for (int r = firstRow; r <= image.lastRow(); ++r) {
        const QVariant v = image.value(r, column);
        if (v.typeId() == QMetaType::QString)
            out << v.toString();
    }
    return out;
}

} // namespace

void TstRequestSummaries::demoExercisesEveryLevel()
{
    // The demo request database (scale 1) gives every summary something on
    // each of its levels.
    dropShared();
    TestDb db(TestDb::SQLite, TestDb::Demo);
    BUDGETDB_REQUIRE(db);
    ReportRun run(nullptr, nullptr);
    for (const QString &type : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}) {
        const RowSet rows = readByType(run, {type, typeText(type), false});
        QVERIFY2(rows.size() >= 5, qPrintable(type));
        const Sheet sheet = requestsummary::byTypeRows(rows, {type, typeText(type), false});
        for (int column = 1; column <= 4; ++column)
            QVERIFY2(!textsIn(sheet.image, column, 8).isEmpty(), qPrintable(type + QString::number(column)));
        QVERIFY(textsIn(sheet.image, 2, 8).size() >= 2); // faculties
        // Activities with BA4_2 '1' put amounts into column 9.
        QVERIFY(sheet.image.value(7, 9).toDouble() > 0 || type != QLatin1String("1"));
    }
    const Sheet strategy = requestsummary::byStrategyRows(readByStrategy(run));
    const QStringList strategies = textsIn(strategy.image, 1, 4);
    QCOMPARE(QSet<QString>(strategies.cbegin(), strategies.cend()).size(), 8); // 01-08, each with its name
    QVERIFY(strategy.image.value(strategy.next - 1, 4).toDouble() > 0);
    QVERIFY(strategy.image.value(strategy.next - 1, 5).toDouble() > 0);

    const Sheet source = requestsummary::bySourceRows(readBySource(run));
    const QStringList groups = textsIn(source.image, 1, 5);
    QCOMPARE(QSet<QString>(groups.cbegin(), groups.cend()),
             (QSet<QString>{kState, kRevenue, kSpecial, QStringLiteral("รายได้อื่น"), QStringLiteral("งบอื่นๆ")}));
    for (int column = 5; column <= 10; ++column)
        QVERIFY2(source.image.value(source.next - 1, column).toDouble() > 0, qPrintable(QString::number(column)));

    const Sheet both = requestsummary::bySourceStrategyRows(readBySourceStrategy(run));
    for (int column = 5; column <= 11; ++column)
        QVERIFY2(both.image.value(both.next - 1, column).toDouble() > 0, qPrintable(QString::number(column)));
    // Activities of a strategy other than their project's.
    QVERIFY(db.scalar(QStringLiteral("DB_MIS2"),
                      QStringLiteral("select count(*) from mis.ProjectACT a join mis.ProjectJobs b "
                                     "on a.Project_id=b.Project_Id where a.Strategic_id<>b.Strategic_id"))
                .toInt()
            > 0);
}

QTEST_MAIN(TstRequestSummaries)
#include "tst_requestsummaries.moc"
