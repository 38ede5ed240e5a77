// The disbursement reports by budget type of FORMBGREPORT1: as of a date,
// by quarter and with main activities, on the hand-made year of
// reportfixture.h, cell by cell.
#include "listticks.h"
#include "reportfixture.h"

#include "controls/calendardlg.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "reports/disbursement/bytypereport.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/projectreport.h"
#include "reports/disbursement/reportsql.h"
#include "reports/disbursement/rowconventions.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using budgetdb::TestDb;

namespace {

const QString kFacultyA = QStringLiteral("คณะครุศาสตร์");
const QString kFacultyB = QStringLiteral("คณะวิทยาศาสตร์");
const QString kTeaching = QStringLiteral("    สาขาการสอน");
const QString kPsychology = QStringLiteral("    สาขาจิตวิทยา");
const QString kChemistry = QStringLiteral("    ภาควิชาเคมี");
const QString kNoName = QStringLiteral("    ");
const QString kAllTypes = QStringLiteral("** รวมทุกแหล่งงบประมาณ **");

// Outline levels of the report without main activities: faculty groups
// inside the type groups, the all-types section last.
QList<QPair<int, int>> sectionLevels()
{
    return {{6, 1}, {7, 2}, {8, 2}, {9, 1}, {10, 2}, {11, 1}, {13, 1}, {14, 2}, {15, 1}, {16, 1},
            {18, 1}, {19, 2}, {20, 2}, {21, 1}, {22, 2}, {23, 1}, {24, 1}};
}

void typeHeader(ExpectedSheet &e, int row, const QString &name, int lastColumn)
{
    e.text(row, 1, name);
    e.bold(row, 1, lastColumn);
}

void facultyHeader(ExpectedSheet &e, int row, const QString &name, int lastColumn)
{
    e.text(row, 2, name);
    e.bold(row, 2, lastColumn);
}

// The as-of report for types 1 and 2; with main activities when asked.
ExpectedSheet asOfSheet(bool withMain)
{
    ExpectedSheet e;
    e.text(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
    int r = 5;
    // Type 1: faculty 01 (01001, 01002), faculty 02 (02001).
    typeHeader(e, r, QStringLiteral("งบประมาณแผ่นดิน"), 9);
    e.figures(r, 3500, 100, 50, 3550, 530);
    facultyHeader(e, ++r, kFacultyA, 9);
    e.figures(r, 3500, 100, 50, 3550, 530);
    e.text(++r, 2, kTeaching);
    e.figures(r, 1500, 100, 50, 1550, 200);
    if (withMain) {
        e.text(++r, 2, QStringLiteral("        - กิจกรรมหลัก ก"));
        e.figures(r, 1000, 100, 0, 1100, 200);
        e.text(++r, 2, QStringLiteral("        - 10101020"));
        e.figures(r, 500, 0, 50, 450, 0);
    }
    e.text(++r, 2, kPsychology);
    e.figures(r, 2000, 0, 0, 2000, 330);
    if (withMain) {
        e.text(++r, 2, QStringLiteral("        - กิจกรรมหลัก ก"));
        e.figures(r, 2000, 0, 0, 2000, 330);
    }
    facultyHeader(e, ++r, kFacultyB, 9);
    e.figures(r, 0, 0, 0, 0, 0);
    e.text(++r, 2, kChemistry);
    e.figures(r, 0, 0, 0, 0, 0);
    if (withMain) {
        e.text(++r, 2, QStringLiteral("        - กิจกรรมหลัก ก"));
        e.figures(r, 0, 0, 0, 0, 0);
    }
    ++r; // the empty row closing the section

    // Type 2: 01001 under faculty 01, then 03001 without faculty and name.
    typeHeader(e, ++r, QStringLiteral("เงินรายได้"), 9);
    e.figures(r, 700, 0, 0, 700, 140);
    facultyHeader(e, ++r, kFacultyA, 9);
    e.figures(r, 300, 0, 0, 300, 100);
    e.text(++r, 2, kTeaching);
    e.figures(r, 300, 0, 0, 300, 100);
    if (withMain) {
        e.text(++r, 2, QStringLiteral("        - กิจกรรมหลัก ข"));
        e.figures(r, 300, 0, 0, 300, 100);
    }
    e.text(++r, 2, kNoName);
    e.figures(r, 400, 0, 0, 400, 40);
    if (withMain) {
        e.text(++r, 2, QStringLiteral("        - กิจกรรมหลัก ข"));
        e.figures(r, 400, 0, 0, 400, 40);
    }
    ++r;

    // All types: every department with its sums over types 1 and 2.
    typeHeader(e, ++r, kAllTypes, 9);
    e.figures(r, 4200, 100, 50, 4250, 670);
    facultyHeader(e, ++r, kFacultyA, 9);
    e.figures(r, 3800, 100, 50, 3850, 630);
    e.text(++r, 2, kTeaching);
    e.figures(r, 1800, 100, 50, 1850, 300);
    e.text(++r, 2, kPsychology);
    e.figures(r, 2000, 0, 0, 2000, 330);
    facultyHeader(e, ++r, kFacultyB, 9);
    e.figures(r, 0, 0, 0, 0, 0);
    e.text(++r, 2, kChemistry);
    e.figures(r, 0, 0, 0, 0, 0);
    e.text(++r, 2, kNoName);
    e.figures(r, 400, 0, 0, 400, 40);
    ++r;
    const QList<QPair<int, int>> levels = withMain
        ? QList<QPair<int, int>>{{6, 1}, {7, 2}, {8, 3}, {9, 3}, {10, 2}, {11, 3}, {12, 1}, {13, 2}, {14, 3},
                                 {15, 1}, {17, 1}, {18, 2}, {19, 3}, {20, 1}, {21, 2}, {22, 1}, {24, 1},
                                 {25, 2}, {26, 2}, {27, 1}, {28, 2}, {29, 1}, {30, 1}}
        : sectionLevels();
    for (const auto &l : levels)
        e.outline(l.first, l.second);
    return e;
}

// The quarterly report for types 1 and 2 of the year 2562.
ExpectedSheet quarterSheet()
{
    ExpectedSheet e;
    e.text(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
    typeHeader(e, 5, QStringLiteral("งบประมาณแผ่นดิน"), 17);
    e.quarters(5, 3500, 100, 50, 3550, 300, 10, 370, 0);
    facultyHeader(e, 6, kFacultyA, 17);
    e.quarters(6, 3500, 100, 50, 3550, 300, 10, 370, 0);
    e.text(7, 2, kTeaching);
    // 200 on the as-of day and 150 the day after both fall in quarter 3;
    // 25 on 2019-10-01 falls in no quarter.
    e.quarters(7, 1500, 100, 50, 1550, 0, 0, 350, 0);
    e.text(8, 2, kPsychology);
    e.quarters(8, 2000, 0, 0, 2000, 300, 10, 20, 0);
    facultyHeader(e, 9, kFacultyB, 17);
    e.quarters(9, 0, 0, 0, 0, 0, 0, 0, 0);
    e.text(10, 2, kChemistry);
    e.quarters(10, 0, 0, 0, 0, 0, 0, 0, 0);
    typeHeader(e, 12, QStringLiteral("เงินรายได้"), 17);
    e.quarters(12, 700, 0, 0, 700, 40, 100, 0, 0);
    facultyHeader(e, 13, kFacultyA, 17);
    e.quarters(13, 300, 0, 0, 300, 0, 100, 0, 0);
    e.text(14, 2, kTeaching);
    e.quarters(14, 300, 0, 0, 300, 0, 100, 0, 0);
    e.text(15, 2, kNoName);
    // 40 on 2018-09-15: quarter 1 has no lower bound.
    e.quarters(15, 400, 0, 0, 400, 40, 0, 0, 0);
    typeHeader(e, 17, kAllTypes, 17);
    e.quarters(17, 4200, 100, 50, 4250, 340, 110, 370, 0);
    facultyHeader(e, 18, kFacultyA, 17);
    e.quarters(18, 3800, 100, 50, 3850, 300, 110, 370, 0);
    e.text(19, 2, kTeaching);
    e.quarters(19, 1800, 100, 50, 1850, 0, 100, 350, 0);
    e.text(20, 2, kPsychology);
    e.quarters(20, 2000, 0, 0, 2000, 300, 10, 20, 0);
    facultyHeader(e, 21, kFacultyB, 17);
    e.quarters(21, 0, 0, 0, 0, 0, 0, 0, 0);
    e.text(22, 2, kChemistry);
    e.quarters(22, 0, 0, 0, 0, 0, 0, 0, 0);
    e.text(23, 2, kNoName);
    e.quarters(23, 400, 0, 0, 400, 40, 0, 0, 0);
    for (const auto &l : sectionLevels())
        e.outline(l.first, l.second);
    return e;
}

} // namespace

class TstByTypeReports : public QObject
{
    Q_OBJECT

private slots:
    void reports_data();
    void reports();
    void rowsWithoutWorkbook_data();
    void rowsWithoutWorkbook();
    void allTypesWithEmptyType();
    void refusals_data();
    void refusals();
    void openWorkbookRefused();
    void datePicker();
    void demoYearSumsMatchSeparateReads_data();
    void demoYearSumsMatchSeparateReads();
    void demoYearMainActivitiesAsTheGroupedSelects_data();
    void demoYearMainActivitiesAsTheGroupedSelects();
};

void TstByTypeReports::reports_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("kind"); // 0 as of, 1 quarterly, 2 with main activities
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s as of", name) << b << 0;
        QTest::addRow("%s quarterly", name) << b << 1;
        QTest::addRow("%s main activities", name) << b << 2;
    }
}

void TstByTypeReports::reports()
{
    QFETCH(int, backend);
    QFETCH(int, kind);
    FixtureYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;

    FORMBGREPORT1 form;
    QCOMPARE(form.LISTVIEW1()->ITEMCOUNT(), 3);
    QCOMPARE(form.TXT_START_DATE(), QStringLiteral("15/05/2562"));
    tickRows(form.LISTVIEW1(), {QStringLiteral("1"), QStringLiteral("2")});
    form.setTXT_START_DATE(QStringLiteral("15/05/2562"));
    // The quarterly box wins over the main-activity box.
    form.setCHECKTHRIDR(kind == 1);
    form.setCHECKPROJECT1(kind != 0);
    auto *print = form.findChild<QPushButton *>(QStringLiteral("CMB_PRINT"));
    QTest::mouseClick(print, Qt::LeftButton);

    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(print->isEnabled());
    const QString copy = year.reportFolder() + (kind == 1 ? "BGReport2_p.xlsx" : "BGReport1_p.xlsx");
    // The workbook goes to the viewer as one argument.
    QCOMPARE(ui.launcher.started.size(), 1);
    QCOMPARE(ui.launcher.started[0].arguments.last(), copy);

    // Planned rows: T = 2, F = 2, R = 5 (+ M = 6): n = 16 (22). The all-types
    // section writes one row per department, so the rows written, 5-23 (5-29),
    // are more: the prepared rows 5-11 grow to hold them all, 12 (18) rows
    // inserted at row 6, and the marker stands right below the last row.
    const int inserted = kind == 2 ? 18 : 12;
    const ExpectedSheet expected = kind == 1 ? quarterSheet() : asOfSheet(kind == 2);
    const QString diff = expected.compare(copy, kind == 1 ? 17 : 9, inserted);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dump = compareDump(copy, kind == 0   ? QStringLiteral("bytype_asof.txt")
                                           : kind == 1 ? QStringLiteral("bytype_quarterly.txt")
                                                       : QStringLiteral("bytype_mainactivities.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

// The rows of each report from its queries, without a dialog or a workbook:
// the same cells, bold cells and outline levels as the filled sheet.
void TstByTypeReports::rowsWithoutWorkbook_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("as of") << 0;
    QTest::newRow("quarterly") << 1;
    QTest::newRow("main activities") << 2;
}

void TstByTypeReports::rowsWithoutWorkbook()
{
    QFETCH(int, kind);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    bytype::Input input;
    input.kind = kind == 0 ? bytype::Kind::AsOf : kind == 1 ? bytype::Kind::Quarterly : bytype::Kind::WithMainActivities;
    input.typeList = QStringLiteral("'1','2'");
    input.printed = {{QStringLiteral("1"), QStringLiteral("งบประมาณแผ่นดิน")}, {QStringLiteral("2"), QStringLiteral("เงินรายได้")}};
    input.asOfSql = QStringLiteral("2019-05-15");
    input.asOfText = QStringLiteral("15/05/2562");
    input.budgetYear = QStringLiteral("2562");
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const bytype::Data data = bytype::read(run, input);
    QCOMPARE(bytype::plannedRows(data, input), kind == 2 ? 22 : 16);
    const SheetImage image = bytype::rows(data, input);
    const ExpectedSheet expected = kind == 1 ? quarterSheet() : asOfSheet(kind == 2);
    const QString diff = expected.compare(image, kind == 1 ? 17 : 9);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Every listed type printed, also the one without amounts: its header with
// zero sums and percent 0, then one empty row as a one-row group.
void TstByTypeReports::allTypesWithEmptyType()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT1 form;
    tickRows(form.LISTVIEW1(), {QStringLiteral("1")}); // the ticks make no difference
    form.setCHECKALLBUDGET(true);
    form.CMB_PRINT();
    QVERIFY(ui.boxes.shown.isEmpty());

    // The sections of types 1 and 2 are those of the ticked report; type 3
    // follows with rows 17-18, and the all-types section moves down by two.
    xlsx::Reader book(year.reportFolder() + "BGReport1_p.xlsx");
    QVERIFY(book.isOpen());
    QCOMPARE(book.value(17, 1), QVariant(QStringLiteral("ศูนย์ฝึก")));
    QVERIFY(book.isBold(17, 9));
    for (int c = 3; c <= 9; ++c)
        QCOMPARE(book.value(17, c), QVariant(0.0));
    QCOMPARE(book.outlineLevel(18), 1);
    QCOMPARE(book.value(18, 2), QVariant());
    QCOMPARE(book.value(19, 1), QVariant(kAllTypes));
    QCOMPARE(book.value(19, 3), QVariant(4200.0));
    QCOMPARE(book.value(25, 2), QVariant(kNoName));
    // T = 3: n = 12 + 3 + 5 + 1 = 21, 14 rows inserted.
    QCOMPARE(book.value(12 + 14, FixtureYear::markerColumn()), QVariant(FixtureYear::markerText()));
}

void TstByTypeReports::refusals_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("quarterly");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("copy");
    const QString incomplete = QStringLiteral("ใส่ข้อมูลยังไม่ครบ!");
    const QString noData = QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
    QTest::newRow("no type ticked") << QStringList() << false << "15/05/2562" << QStringList() << "BGReport1_p.xlsx";
    QTest::newRow("no type ticked, quarterly") << QStringList() << true << "15/05/2562" << QStringList()
                                               << "BGReport2_p.xlsx";
    const QString wrongDate = QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
    QTest::newRow("date not valid") << QStringList{"1"} << false << "31/02/2562" << QStringList{wrongDate}
                                    << "BGReport1_p.xlsx";
    // A Christian year typed by habit: 1476 AD would count no disbursement.
    QTest::newRow("Christian year") << QStringList{"1"} << false << "30/09/2019" << QStringList{wrongDate}
                                    << "BGReport1_p.xlsx";
    // The quarterly layout counts no date but prints it in its heading.
    QTest::newRow("Christian year, quarterly") << QStringList{"1"} << true << "30/09/2019"
                                               << QStringList{wrongDate} << "BGReport2_p.xlsx";
    QTest::newRow("date empty") << QStringList{"1"} << false << "" << QStringList{incomplete} << "BGReport1_p.xlsx";
    QTest::newRow("type without amounts") << QStringList{"3"} << false << "15/05/2562" << QStringList{noData}
                                          << "BGReport1_p.xlsx";
    QTest::newRow("type without amounts, quarterly")
        << QStringList{"3"} << true << "15/05/2562" << QStringList{noData} << "BGReport2_p.xlsx";
}

void TstByTypeReports::refusals()
{
    QFETCH(QStringList, ticked);
    QFETCH(bool, quarterly);
    QFETCH(QString, date);
    QFETCH(QStringList, boxes);
    QFETCH(QString, copy);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT1 form;
    tickRows(form.LISTVIEW1(), ticked);
    form.setCHECKTHRIDR(quarterly);
    form.setTXT_START_DATE(date);
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), boxes);
    QVERIFY(form.findChild<QPushButton *>(QStringLiteral("CMB_PRINT"))->isEnabled());
    QVERIFY(!QFile::exists(year.reportFolder() + copy));
    QVERIFY(ui.launcher.started.isEmpty());
}

// The working copy still open in a spreadsheet program: the open-report
// message, nothing written, the button usable again.
void TstByTypeReports::openWorkbookRefused()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGREPORT1 form;
    tickRows(form.LISTVIEW1(), {QStringLiteral("1")});
    form.CMB_PRINT();
    QCOMPARE(ui.launcher.started.size(), 1);
    const QString copy = year.reportFolder() + "BGReport1_p.xlsx";
    const QByteArray before = [&] { QFile f(copy); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QFile lock(year.reportFolder() + ".~lock.BGReport1_p.xlsx#");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();

    // The report with main activities shares the working copy.
    form.setCHECKPROJECT1(true);
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(copy, lock.fileName())});
    QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("FORMBGREPORT1"));
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(form.findChild<QPushButton *>(QStringLiteral("CMB_PRINT"))->isEnabled());
}

void TstByTypeReports::datePicker()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGREPORT1 form;
    auto choose = [](QDialog *d) {
        d->findChild<QLineEdit *>()->setText(QStringLiteral("01/02/2019"));
        QMetaObject::invokeMethod(d, "PUSHBUTTON4");
        return d->result();
    };
    ui.modal.expect(choose);
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CMB_FIND_START_DATE")), Qt::LeftButton);
    QCOMPARE(form.TXT_START_DATE(), QStringLiteral("01/02/2562"));
    // Closed without a choice: the text stays.
    ui.modal.expect([](QDialog *d) { QMetaObject::invokeMethod(d, "PUSHBUTTON1"); return d->result(); });
    form.CMB_FIND_START_DATE();
    QCOMPARE(form.TXT_START_DATE(), QStringLiteral("01/02/2562"));
    QCOMPARE(ui.modal.shownClasses, (QStringList{"CALENDARDLG", "CALENDARDLG"}));
}

void TstByTypeReports::demoYearSumsMatchSeparateReads_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

// On the demo year: the disbursed sums that "quarterly", "with main
// activities" and "by sub-activity" take from one read (the four quarters in
// one select; per type from the main activities' rows; per main activity
// from the sub-activities' rows) are those of the separate selects that each
// used to run, merged the same way.
void TstByTypeReports::demoYearSumsMatchSeparateReads()
{
    QFETCH(int, backend);
    TestDb db(TestDb::Backend(backend), TestDb::Demo);
    if (db.skipped())
        QSKIP("no PostgreSQL server for the tests");
    QVERIFY2(db.ok(), qPrintable(db.error()));
    shell::resetSharedState();
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const QString asOf = QStringLiteral("2019-06-15");
    // Disbursed per type (or main activity) and department, one select.
    const auto perKey = [&](int length, const QString &dates) {
        return run.select(QStringLiteral("select Left(p.act_id,%1) AS Id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ").arg(length)
                          + reportsql::kPaidPerActivityFrom + dates + reportsql::kPaidPerActivityJoin
                          + QStringLiteral("group by Left(p.act_id,%1),a.dep_id").arg(length));
    };
    // The rows with the fields from..to set to 0.00, then the separate reads merged.
    const auto zeroed = [](RowSet rows, int from, int to) {
        for (Row &r : rows)
            for (int i = from; i <= to; ++i)
                r[i] = 0.0;
        return rows;
    };
    // Field i of every row in satang; and whether any is not zero.
    int nonZero = 0;
    const auto satang = [&](const RowSet &rows, int field) {
        QList<qint64> out;
        for (const Row &r : rows) {
            out << amountAt(r, field).satang();
            nonZero += out.last() != 0;
        }
        return out;
    };

    bytype::Input in;
    in.allTypes = true;
    in.budgetYear = QStringLiteral("2562");
    in.asOfSql = asOf;
    in.kind = bytype::Kind::Quarterly;
    const bytype::Data quarterly = bytype::read(run, in);
    QVERIFY(!quarterly.amounts.isEmpty());
    RowSet separate = zeroed(quarterly.amounts, 6, 9);
    const QStringList ends = bytype::quarterEnds(in.budgetYear);
    for (int q = 0; q < 4; ++q) {
        const QString from = q == 0 ? QString() : QStringLiteral("CutPaid_Date>'%1' and ").arg(ends[q - 1]);
        mergeDisbursed(separate, perKey(1, from + QStringLiteral("CutPaid_Date<='%1'").arg(ends[q])), 6 + q);
    }
    for (int q = 0; q < 4; ++q)
        QCOMPARE(satang(quarterly.amounts, 6 + q), satang(separate, 6 + q));

    in.kind = bytype::Kind::WithMainActivities;
    const bytype::Data withMain = bytype::read(run, in);
    separate = zeroed(withMain.amounts, 6, 6);
    mergeDisbursed(separate, perKey(1, QStringLiteral("CutPaid_Date<='%1'").arg(asOf)), 6);
    QCOMPARE(satang(withMain.amounts, 6), satang(separate, 6));

    byproject::Input sub;
    sub.bySubActivity = true;
    sub.asOfSql = asOf;
    const byproject::Data bySub = byproject::read(run, sub);
    QVERIFY(!bySub.mains.isEmpty());
    separate = zeroed(bySub.mains, 6, 6);
    mergeDisbursed(separate, perKey(8, QStringLiteral("CutPaid_Date<='%1'").arg(asOf)), 6, keyOfFields12Upper);
    QCOMPARE(satang(bySub.mains, 6), satang(separate, 6));
    QVERIFY(nonZero > 0);
    QCOMPARE(sqlGuard.seen(), 0);
}

void TstByTypeReports::demoYearMainActivitiesAsTheGroupedSelects_data()
{
    demoYearSumsMatchSeparateReads_data();
}

// On the demo year with a few rows added: the main activities of "with
// main activities" and "by sub-activity", summed from the sub-activities in
// memory, and the disbursed sums merged into them and into the
// sub-activities and the type rows, are those of the grouped selects they
// replaced (kMainActivities in either order, the disbursed sums joined to
// the sub-activities and grouped in SQL), field for field and in the same
// order. Added: two sub-activities of a main activity that mis.ActivityType
// lacks, one without a department and one with an empty one (equal keys in
// the sort of "with main activities": the one without comes first, as the
// grouped select gave them; each takes its own disbursed sum, where the
// merge by id and department text gave both the sum of whichever group the
// database returned first); a lower-case id with a disbursement under the
// upper-case id; a sub-activity of another year with the id of one of this
// year; a disbursement of no sub-activity; a cancelled one.
void TstByTypeReports::demoYearMainActivitiesAsTheGroupedSelects()
{
    QFETCH(int, backend);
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
             QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,TransferOut_Amt) "
                            "values ('2562','199999990101','ไม่มีหน่วยงาน',NULL,'01',100.10,20,5.05),"
                            "('2562','199999990102','หน่วยงานว่าง','','01',200,0,0),"
                            "('2562','1999999903ab','รหัสตัวเล็ก','01001','01',80,0,0),"
                            "('2561','%1','ปีก่อน','01001','01',500.25,10,0)").arg(first),
             QStringLiteral("insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,chk) values "
                            "('2562','T0000001','2019-01-10','199999990101',7.25,' '),"
                            "('2562','T0000002','2019-02-01','199999990102',3.5,' '),"
                            "('2562','T0000003','2019-02-01','188888888888',4,' '),"
                            "('2562','T0000004','2019-02-01','%1',1000,'x'),"
                            "('2562','T0000005','2019-05-02','1999999903AB',12.75,' '),"
                            "('2561','T0000006','2019-03-02','%1',9.5,' ')").arg(first)}) {
        QVERIFY2(db.exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
    }

    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const QString asOf = QStringLiteral("2019-06-15");
    const auto same = [](const Value &a, const Value &b) {
        if (isEmptyValue(a) || isEmptyValue(b))
            return isEmptyValue(a) && isEmptyValue(b);
        if (isNumber(a) || isNumber(b))
            return isNumber(a) && isNumber(b) && a.toDouble() == b.toDouble();
        return isText(a) == isText(b) && a.toString() == b.toString();
    };
    const auto compare = [&](const RowSet &got, const RowSet &want, int fields) {
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            for (int c = 0; c < fields; ++c)
                QVERIFY2(same(got.at(i).value(c), want.at(i).value(c)),
                         qPrintable(QStringLiteral("row %1 field %2: %3 against %4")
                                        .arg(i)
                                        .arg(c)
                                        .arg(got.at(i).value(c).toString(), want.at(i).value(c).toString())));
    };
    // The disbursed sums per key length as the grouped select with the join gave them.
    const auto joinedPaid = [&](int length) {
        const QString id = length > 0 ? QStringLiteral("Left(p.act_id,%1)").arg(length) : QStringLiteral("p.act_id");
        return run.select(QStringLiteral("select %1 AS Id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ").arg(id)
                          + reportsql::kPaidPerActivityFrom + QStringLiteral("CutPaid_Date<='%1'").arg(asOf)
                          + reportsql::kPaidPerActivityJoin + QStringLiteral("group by %1,a.dep_id").arg(id));
    };

    bytype::Input in;
    in.allTypes = true;
    in.asOfSql = asOf;
    in.kind = bytype::Kind::WithMainActivities;
    const bytype::Data withMain = bytype::read(run, in);
    RowSet mains = run.select(reportsql::kMainActivities + reportsql::kByMainActivity);
    const RowSet mainPaid = joinedPaid(8);
    mergeDisbursed(mains, mainPaid, 6, keyOfIdAndDepartment);
    // The sort the report made of the select's rows: by type letter,
    // department and id, rows of equal keys as the select gave them.
    std::stable_sort(mains.begin(), mains.end(), [](const Row &a, const Row &b) {
        return textAt(a, 0).left(1) + textAt(a, 1) + textAt(a, 0) < textAt(b, 0).left(1) + textAt(b, 1) + textAt(b, 0);
    });
    compare(withMain.mains, mains, 9);
    RowSet amounts = run.select(QStringLiteral(
        "select Left(act_id,1) AS BudgetType_Id,dep_id,sum(Budget_Amt) AS Budget_Amt,sum(TransferIn_Amt) AS TransferIn_Amt,"
        "sum(TransferOut_Amt) AS TransferOut_Amt,sum(Budget_Amt+TransferIn_Amt-TransferOut_Amt) AS Balance_Amt,0.00 AS Paid_Amt"
        " from mis.Activity group by Left(act_id,1),dep_id"));
    mergeDisbursed(amounts, joinedPaid(1), 6);
    compare(withMain.amounts, amounts, 7);
    // The added main activity: both departments, the one without first.
    int noDep = -1, emptyDep = -1;
    for (int i = 0; i < withMain.mains.size(); ++i)
        if (textAt(withMain.mains.at(i), 0) == QStringLiteral("19999999"))
            (isEmptyValue(withMain.mains.at(i).value(1)) ? noDep : emptyDep) = i;
    QVERIFY(noDep >= 0 && emptyDep == noDep + 1);
    // 100.10 + 20 - 5.05 net and 7.25 disbursed without a department;
    // 200 and 3.5 with the empty one.
    QCOMPARE(withMain.mains.at(noDep).at(5).toDouble(), 115.05);
    QCOMPARE(withMain.mains.at(noDep).at(6).toDouble(), 7.25);
    QCOMPARE(withMain.mains.at(emptyDep).at(5).toDouble(), 200.0);
    QCOMPARE(withMain.mains.at(emptyDep).at(6).toDouble(), 3.5);

    byproject::Input sub;
    sub.bySubActivity = true;
    sub.asOfSql = asOf;
    const byproject::Data bySub = byproject::read(run, sub);
    RowSet subMains = run.select(reportsql::kMainActivities + reportsql::kByDepartment);
    RowSet subs = run.select(QStringLiteral(
        "select act_id,dep_id,Budget_Amt,TransferIn_Amt,TransferOut_Amt,Budget_Amt+TransferIn_Amt-TransferOut_Amt AS Balance_Amt,"
        "0.00 AS Paid_Amt,act_name from mis.Activity order by dep_id,act_id"));
    const RowSet subPaid = joinedPaid(0);
    mergeDisbursed(subs, subPaid, 6, keyOfIdAndDepartmentUpper);
    mergeDisbursed(subMains, disbursedPerIdPrefix(subPaid, 8), 6, keyOfIdAndDepartmentUpper);
    compare(bySub.mains, subMains, 9);
    compare(bySub.subs, subs, 8);
    bool lowerCase = false;
    for (const Row &r : bySub.subs)
        lowerCase = lowerCase || (textAt(r, 0).compare(QStringLiteral("1999999903AB"), Qt::CaseInsensitive) == 0 && r.at(6).toDouble() == 12.75);
    QVERIFY(lowerCase);
    // The added main activity under its three departments: none, empty and
    // the lower-case id's.
    QStringList seen;
    for (const Row &m : bySub.mains)
        if (textAt(m, 0) == QStringLiteral("19999999")) {
            const QString dep = isEmptyValue(m.value(1)) ? QStringLiteral("none") : textAt(m, 1);
            seen << dep;
            QCOMPARE(m.at(6).toDouble(), dep == QStringLiteral("none") ? 7.25 : dep.isEmpty() ? 3.5 : 12.75);
        }
    QCOMPARE(seen, (QStringList{"none", "", "01001"}));
    QCOMPARE(sqlGuard.seen(), 0);
}

QTEST_MAIN(TstByTypeReports)
#include "tst_bytypereports.moc"
