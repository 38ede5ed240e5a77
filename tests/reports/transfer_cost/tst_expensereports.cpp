// The expense reports by department (FORMFDREPORT1), by output (2), by GF
// account or expense item (3) and by department and expense group (4) on the
// hand-made year of costfixture.h, cell by cell, formulas included.
#include "costfixture.h"
#include "reportdumps.h"

#include "../common/dialogcheck.h"
#include "app/formlayers.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/workbook.h"
#include "reports/transfer_cost/expensegroupreport.h"
#include "reports/transfer_cost/expensereport.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "reports/transfer_cost/formfdreport2.h"
#include "reports/transfer_cost/formfdreport3.h"
#include "reports/transfer_cost/formfdreport4.h"
#include "shell/formregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using budgetdb::TestDb;
using expense::Kind;

namespace {

// A detail row: the name, the three group sums (group 1, group 3, group 2)
// and the two formulas of the row.
void detail(CostCells &e, int r, const QString &text, double group1, double group3, double group2)
{
    e.text(r, 1, text);
    e.number(r, 2, group1);
    e.number(r, 3, group3);
    e.number(r, 4, group2);
    e.formula(r, 6, QStringLiteral("=B%1+C%1+D%1+E%1").arg(r));
    e.formula(r, 9, QStringLiteral("=if(G%1>0,F%1/G%1,F%1)").arg(r));
}

// The totals row of n detail rows: the program writes it in row
// max(5 + n, 31), the template's row 31 while there are fewer than 26 rows;
// in the workbook the prepared rows left empty are removed after the last
// cell, so that it stands right below the last detail row, 5 + n.
int totalsRowOf(int n, bool workbook)
{
    return workbook ? 5 + n : qMax(5 + n, 31);
}

// The totals row t: the program's three sums and, in the workbook, the
// template's label and formulas over the data rows 5 .. lastData.
void totals(CostCells &e, int t, double group1, double group3, double group2, bool workbook, int lastData)
{
    e.number(t, 2, group1);
    e.number(t, 3, group3);
    e.number(t, 4, group2);
    if (!workbook)
        return;
    e.text(t, 1, QStringLiteral("รวมทั้งสิ้น"));
    e.formula(t, 5, QStringLiteral("=SUM(E5:E%1)").arg(lastData));
    e.formula(t, 6, QStringLiteral("=B%1+C%1+D%1+E%1").arg(t));
    e.formula(t, 7, QStringLiteral("=SUM(G5:G%1)").arg(lastData));
    e.formula(t, 9, QStringLiteral("=IF(G%1>0,F%1/G%1,F%1)").arg(t));
}

// The fixture's 2562 by department (the three sums and which voucher items
// make them):
//   01000 faculty row: nothing;
//   01001: group 1 100.00 (101101010121), group 2 50.00 (Q...); the cancelled
//          voucher (1000.00), the 2561 number (7000.00) and type W (999.00)
//          count nowhere;
//   07001: group 3 25.50; the 300.00 of item 3101 is left out;
//   11001: group 1 40.00 (type H);
//   the 10.00 of department 99001 has no row.
// Totals 140.00, 25.50, 50.00. With `extra` more departments 50001... (no
// vouchers) the rows grow and the totals move below them.
CostCells byDepartment(bool workbook, int extra = 0)
{
    CostCells e;
    detail(e, 5, QStringLiteral("คณะครุศาสตร์ (01000)"), 0, 0, 0);
    detail(e, 6, QStringLiteral("    สาขาการสอน (01001)"), 100, 0, 50);
    detail(e, 7, QStringLiteral("คณะเทคโนโลยี (07000)"), 0, 0, 0);
    detail(e, 8, QStringLiteral("    สาขาไฟฟ้า (07001)"), 0, 25.5, 0);
    detail(e, 9, QStringLiteral("    งานพัสดุ (11001)"), 40, 0, 0);
    for (int i = 1; i <= extra; ++i)
        detail(e, 9 + i, QStringLiteral("    หน่วยที่ %1 (500%2)").arg(i).arg(i, 2, 10, QLatin1Char('0')), 0, 0, 0);
    const int t = totalsRowOf(5 + extra, workbook);
    totals(e, t, 140, 25.5, 50, workbook, t - 1);
    return e;
}

// By output (characters 2-4 of the sub-activity, items "3..." left out):
//   011: group 1 100.00 + 40.00 + 10.00 (department 99001 counts here),
//        group 2 50.00;   012: group 3 25.50.
CostCells byOutput(bool workbook)
{
    CostCells e;
    detail(e, 5, QStringLiteral("ผลผลิต ก (011)"), 150, 0, 50);
    detail(e, 6, QStringLiteral("ผลผลิต ข (012)"), 0, 25.5, 0);
    const int t = totalsRowOf(2, workbook);
    totals(e, t, 150, 25.5, 50, workbook, t - 1);
    return e;
}

const char *const kCategoryNames[] = {
    "ที่ดิน อาคารและสิ่งปลูกสร้าง", "ครุภัณฑ์", "เงินเดือนและค่าจ้าง", "ค่าตอบแทน",
    "ค่าใช้สอย (เบี้ยเลี้ยง ที่พัก พาหนะ)", "ค่าวัสดุ", "ค่าสาธารณูปโภค", "ค่าจ้างเหมาบริการ",
    "ค่าซ่อมแซมและบำรุงรักษา", "ค่าเช่า", "เงินอุดหนุน", "ค่าใช้จ่ายอื่น"};

// By GF account (items "3..." count; only accounts with a positive total):
//   1206010102 (category 2): group 3 300.00;
//   5101010108 (category 3): group 1 10.00, group 2 50.00;
//   5104020105 (category 7): group 1 100.00, group 3 25.50;
//   5104030207 (category 10): group 1 40.00;
//   5212010199 has no voucher: not listed.
// Totals 150.00, 325.50, 50.00; the summary in rows T + 5 .. T + 16 (36-47
// for T = 31), under its title in T + 2 and headings in T + 4.
CostCells byAccount(bool workbook)
{
    CostCells e;
    detail(e, 5, QStringLiteral("ครุภัณฑ์ (1206010102)"), 0, 300, 0);
    e.number(5, 11, 2);
    detail(e, 6, QStringLiteral("เงินเดือน (5101010108)"), 10, 0, 50);
    e.number(6, 11, 3);
    detail(e, 7, QStringLiteral("ค่าไฟฟ้า (5104020105)"), 100, 25.5, 0);
    e.number(7, 11, 7);
    detail(e, 8, QStringLiteral("ค่าเช่า (5104030207)"), 40, 0, 0);
    e.number(8, 11, 10);
    const int t = totalsRowOf(4, workbook);
    totals(e, t, 150, 325.5, 50, workbook, t - 1);
    const double sums[12][3] = {{0, 0, 0}, {0, 300, 0}, {10, 0, 50}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                {100, 25.5, 0}, {0, 0, 0}, {0, 0, 0}, {40, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int k = 1; k <= 12; ++k) {
        const int r = t + 4 + k;
        for (int c = 0; c < 3; ++c)
            e.number(r, 2 + c, sums[k - 1][c]);
        if (workbook) {
            e.text(r, 1, QStringLiteral("%1. %2").arg(k).arg(QString::fromUtf8(kCategoryNames[k - 1])));
            e.formula(r, 5, QStringLiteral("=B%1+C%1+D%1").arg(r));
        }
    }
    if (workbook) {
        e.text(t + 2, 1, QStringLiteral("สรุปค่าใช้จ่ายตามหมวดบัญชี"));
        const char *const headings[] = {"หมวดบัญชี", "เงินงบประมาณ\nแผ่นดิน", "เงินนอก\nงบประมาณ", "เงินงบประมาณอื่น", "รวม"};
        for (int c = 0; c < 5; ++c)
            e.text(t + 4, 1 + c, QString::fromUtf8(headings[c]));
        e.text(t + 17, 1, QStringLiteral("รวม"));
        for (const char *col : {"B", "C", "D", "E"})
            e.formula(t + 17, QLatin1Char(col[0]).unicode() - 'A' + 1,
                      QStringLiteral("=SUM(%1%2:%1%3)").arg(QLatin1String(col)).arg(t + 5).arg(t + 16));
    }
    return e;
}

// By GF expense item (ChkItem "0" or "1" only: 5101 is never listed):
//   1101: group 1 10.00, group 2 50.00; 2301: group 1 100.00, group 3 25.50;
//   3101: group 3 300.00. Totals 110.00, 325.50, 50.00.
CostCells byItem(bool workbook)
{
    CostCells e;
    detail(e, 5, QStringLiteral("เงินเดือน (1101)"), 10, 0, 50);
    detail(e, 6, QStringLiteral("วัสดุ (2301)"), 100, 25.5, 0);
    detail(e, 7, QStringLiteral("ครุภัณฑ์ (3101)"), 0, 300, 0);
    const int t = totalsRowOf(3, workbook);
    totals(e, t, 110, 325.5, 50, workbook, t - 1);
    return e;
}

// By department and expense group. Upper block: 01000, 01001, 11001 (3: one
// row inserted at 7, rows 6-8); lower block (faculty 07): 07000, 07001 (rows
// 10-11). Columns 3-7 budget group 1, 8-12 groups 2 and 3, expense groups 1-5.
//   by plan group (character 11): 01001 group 1 "2" 100.00, group 2 "1"
//   50.00; 07001 group 3 "3" 300.00 and "2" 25.50; 11001's "6" is left out.
//   by expense item: the same, but 11001 gets 40.00 in group 1, item "5".
CostCells byGroup(bool byPlanGroup, bool workbook)
{
    CostCells e;
    auto row = [&](int r, const QString &name, std::array<double, 10> v) {
        e.text(r, 2, name);
        for (int c = 0; c < 10; ++c)
            e.number(r, 3 + c, v[size_t(c)]);
    };
    row(6, QStringLiteral("คณะครุศาสตร์"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    row(7, QStringLiteral("สาขาการสอน"), {0, 100, 0, 0, 0, 50, 0, 0, 0, 0});
    row(8, QStringLiteral("งานพัสดุ"), {0, 0, 0, 0, byPlanGroup ? 0.0 : 40.0, 0, 0, 0, 0, 0});
    row(10, QStringLiteral("คณะเทคโนโลยี"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    row(11, QStringLiteral("สาขาไฟฟ้า"), {0, 0, 0, 0, 0, 0, 25.5, 300, 0, 0});
    if (workbook) {
        // The template's totals, moved by the row inserted at 7.
        e.text(9, 2, QStringLiteral("รวมหน่วยงานกลุ่มที่ 1"));
        e.text(12, 2, QStringLiteral("รวมหน่วยงานกลุ่มที่ 2"));
        e.text(13, 2, QStringLiteral("รวมทั้งสิ้น"));
        for (int c = 3; c <= 12; ++c) {
            const QString col(QChar(u'A' + c - 1));
            e.formula(9, c, "=SUM(" + col + "6:" + col + "8)");
            e.formula(12, c, "=SUM(" + col + "10:" + col + "11)");
            e.formula(13, c, "=" + col + "9+" + col + "12");
        }
    } else {
        e.text(1, 2, QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย) ปีงบประมาณ พ.ศ. 2562"));
    }
    return e;
}

CostCells expected(Kind kind, bool workbook)
{
    CostCells e;
    switch (kind) {
    case Kind::Department: e = byDepartment(workbook); break;
    case Kind::Output: e = byOutput(workbook); break;
    case Kind::Account: e = byAccount(workbook); break;
    case Kind::Item: e = byItem(workbook); break;
    }
    if (!workbook) {
        if (!expense::title(kind).isEmpty())
            e.text(1, 1, expense::title(kind));
        e.text(3, 2, QStringLiteral("ปีงบประมาณ พ.ศ. 2562"));
    }
    return e;
}

std::unique_ptr<FORMFDREPORT1> dialogFor(Kind kind)
{
    switch (kind) {
    case Kind::Department: return std::make_unique<FORMFDREPORT1>();
    case Kind::Output: return std::make_unique<FORMFDREPORT2>();
    case Kind::Account:
    case Kind::Item: {
        auto d = std::make_unique<FORMFDREPORT3>();
        d->setCHECKBOX1(kind == Kind::Account);
        return d;
    }
    }
    return nullptr;
}

void click(QWidget *form)
{
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("CMB_PRINT")), Qt::LeftButton);
}

// The text of each page of a workbook as LibreOffice prints it to PDF, read
// by pdftotext with the layout kept (lines from the top of the page down).
// Empty, with the reason, when LibreOffice or poppler is missing or fails.
QStringList printedPages(const QString &workbook, QString *why)
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (office.isEmpty() || pdftotext.isEmpty()) {
        *why = QStringLiteral("LibreOffice or pdftotext (poppler-utils) is not installed");
        return {};
    }
    QTemporaryDir dir;
    QProcess convert;
    convert.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                           QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), workbook});
    if (!convert.waitForFinished(240000) || convert.exitCode() != 0) {
        convert.kill();
        *why = QStringLiteral("LibreOffice did not print the workbook: ") + QString::fromLocal8Bit(convert.readAllStandardError());
        return {};
    }
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), dir.filePath(QFileInfo(workbook).completeBaseName() + ".pdf"),
                           QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0) {
        *why = QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(text.readAllStandardError());
        return {};
    }
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The lines of a printed page that hold text.
QStringList textLines(const QString &page)
{
    QStringList lines;
    for (const QString &line : page.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

} // namespace

class TstExpenseReports : public QObject
{
    Q_OBJECT

private slots:
    void reports_data();
    void reports();
    void rowsWithoutWorkbook_data();
    void rowsWithoutWorkbook();
    void manyRowsMoveTheTotals();
    void pastYearReadsItsOwnDatabase();
    void expenseGroups_data();
    void expenseGroups();
    void expenseGroupBlocks_data();
    void expenseGroupBlocks();
    void expenseGroupBlocksInTheWorkbook();
    void expenseGroupTotalsRightBelowTheDepartments_data();
    void expenseGroupTotalsRightBelowTheDepartments();
    void accountSummaryPages_data();
    void accountSummaryPages();
    void accountCategories_data();
    void accountCategories();
    void nothingToReport_data();
    void nothingToReport();
    void sharedWorkingCopy();
    void dialogs();
};

void TstExpenseReports::reports_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("kind");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s by department", name) << b << int(Kind::Department);
        QTest::addRow("%s by output", name) << b << int(Kind::Output);
        QTest::addRow("%s by account", name) << b << int(Kind::Account);
        QTest::addRow("%s by item", name) << b << int(Kind::Item);
    }
}

void TstExpenseReports::reports()
{
    QFETCH(int, backend);
    QFETCH(int, kind);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    const Kind k = Kind(kind);
    std::unique_ptr<FORMFDREPORT1> form = dialogFor(k);
    click(form.get());
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(form->printButton()->isEnabled());
    QCOMPARE(ui.launcher.started.size(), 1);

    const QString path = year.reportFolder() + QString(expense::copyName(k)).replace(".xls", ".xlsx");
    const QString diff = expected(k, true).compare(path, 5, 11);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dumpName = k == Kind::Department ? "fdreport1_department.txt"
                             : k == Kind::Output   ? "fdreport2_output.txt"
                             : k == Kind::Account  ? "fdreport3_account.txt"
                                                   : "fdreport3_item.txt";
    const QString dump = compareReportDump(path, "transfer_cost", dumpName);
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
    // The titles: the template's own for the report by department.
    xlsx::Reader book(path);
    QCOMPARE(book.value(1, 1).toString(), k == Kind::Department ? QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน)")
                                                                 : expense::title(k));
    QCOMPARE(book.value(3, 2).toString(), QStringLiteral("ปีงบประมาณ พ.ศ. 2562"));
    // Account mode fills its own template: a heading in column 11 (two lines).
    QCOMPARE(book.value(4, 11).toString(), k == Kind::Account ? QStringLiteral("หมวด\nบัญชี") : QString());
}

void TstExpenseReports::rowsWithoutWorkbook_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("by department") << int(Kind::Department);
    QTest::newRow("by output") << int(Kind::Output);
    QTest::newRow("by account") << int(Kind::Account);
    QTest::newRow("by item") << int(Kind::Item);
}

void TstExpenseReports::rowsWithoutWorkbook()
{
    QFETCH(int, kind);
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connectByYear(QStringLiteral("2562"));
    const expense::Data data = expense::read(run, Kind(kind), QStringLiteral("2562"));
    const QString diff = expected(Kind(kind), false).compare(expense::rows(data), 11);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// 30 departments: 4 rows inserted at row 7, the departments in rows 5-34,
// the totals in row 35 and the template's formulas over rows 5-34.
void TstExpenseReports::manyRowsMoveTheTotals()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QString values;
    for (int i = 1; i <= 25; ++i)
        values += QStringLiteral("%1('500%2','หน่วยที่ %3')").arg(i > 1 ? "," : "").arg(i, 2, 10, QLatin1Char('0')).arg(i);
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.Department (Dep_Id,Dep_Name) values " + values));
    ScriptedSeams ui;
    FORMFDREPORT1 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    const QString diff = byDepartment(true, 25).compare(year.reportFolder() + "FDReport1_p.xlsx", 5, 9);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// "2561" is not the current year: its own database (DB_MIS61), its own
// departments and its vouchers numbered 61...
void TstExpenseReports::pastYearReadsItsOwnDatabase()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMFDREPORT1 form;
    QVERIFY(ReportDialog::setComboValue(form.yearCombo(), QStringLiteral("2561")));
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    CostCells e;
    detail(e, 5, QStringLiteral("คณะครุศาสตร์ 2561 (01000)"), 61, 0, 0);
    totals(e, totalsRowOf(1, true), 61, 0, 0, true, 5);
    const QString path = year.reportFolder() + "FDReport1_p.xlsx";
    const QString diff = e.compare(path, 5, 9);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(xlsx::Reader(path).value(3, 2).toString(), QStringLiteral("ปีงบประมาณ พ.ศ. 2561"));
}

void TstExpenseReports::expenseGroups_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("byPlanGroup");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s by plan group", name) << b << true;
        QTest::addRow("%s by expense item", name) << b << false;
    }
}

void TstExpenseReports::expenseGroups()
{
    QFETCH(int, backend);
    QFETCH(bool, byPlanGroup);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    {
        // The rows apart from the workbook: the union of the three budget
        // groups runs on this database as it is.
        ReportRun run(nullptr, nullptr);
        run.connectByYear(QStringLiteral("2562"));
        const expensegroup::Data data = expensegroup::read(run, QStringLiteral("2562"), byPlanGroup);
        QCOMPARE(data.payments.size(), 6);
        const expensegroup::Planned p = expensegroup::planned(data);
        QCOMPARE(p.upper, 1);
        QCOMPARE(p.lower, 0);
        const QString diff = byGroup(byPlanGroup, false).compare(expensegroup::rows(data), 12);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
    FORMFDREPORT4 form;
    QVERIFY(form.CHECKBOX1());
    form.setCHECKBOX1(byPlanGroup);
    click(&form);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    const QString path = year.reportFolder() + "FDReport4_p.xlsx";
    const QString diff = byGroup(byPlanGroup, true).compare(path, 6, 12);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString dump =
        compareReportDump(path, "transfer_cost", byPlanGroup ? "fdreport4_plangroup.txt" : "fdreport4_expenseitem.txt");
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
    QCOMPARE(xlsx::Reader(path).value(1, 2).toString(),
             QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย) ปีงบประมาณ พ.ศ. 2562"));
}

// Where the blocks go: the rows inserted for each block and the first row
// of every department, for departments without payments.
void TstExpenseReports::expenseGroupBlocks_data()
{
    QTest::addColumn<QStringList>("departments");
    QTest::addColumn<int>("insertedLower");
    QTest::addColumn<int>("insertedUpper");
    QTest::addColumn<QList<int>>("rowsOf");
    // 3 upper, 4 lower: 2 rows at row 10, then 1 at row 7; upper 6-8, lower 10-13.
    QTest::newRow("3 upper, 4 lower") << QStringList{"07000", "08001", "11000", "11001", "13005", "20000", "21001"}
                                      << 2 << 1 << QList<int>{10, 11, 6, 7, 12, 13, 8};
    // 1 upper (or none): nothing inserted for it, the lower block from row 9.
    QTest::newRow("1 upper") << QStringList{"01000", "22001", "30002"} << 0 << 0 << QList<int>{6, 9, 10};
    QTest::newRow("no upper") << QStringList{"09000", "10000"} << 0 << 0 << QList<int>{9, 10};
    QTest::newRow("2 and 2") << QStringList{"32000", "12000", "32001", "12001"} << 0 << 0 << QList<int>{9, 6, 10, 7};
}

void TstExpenseReports::expenseGroupBlocks()
{
    QFETCH(QStringList, departments);
    QFETCH(int, insertedLower);
    QFETCH(int, insertedUpper);
    QFETCH(QList<int>, rowsOf);
    expensegroup::Data data;
    data.year = QStringLiteral("2562");
    for (const QString &d : departments)
        data.departments.append(Row{d, QStringLiteral("หน่วย ") + d});
    data.payments.append(Row{departments.first(), QStringLiteral("2"), QStringLiteral("4"), 12.5});
    const expensegroup::Planned p = expensegroup::planned(data);
    QCOMPARE(p.lower, insertedLower);
    QCOMPARE(p.upper, insertedUpper);
    const SheetImage image = expensegroup::rows(data);
    for (int i = 0; i < departments.size(); ++i) {
        QCOMPARE(image.value(rowsOf[i], 2).toString(), QStringLiteral("หน่วย ") + departments[i]);
        // Budget groups 2 and 3, expense group 4: column 11.
        QCOMPARE(image.value(rowsOf[i], 11).toDouble(), i == 0 ? 12.5 : 0.0);
    }
}

// Both blocks grow: 2 more departments of faculty 08 (lower block: 4, two
// rows inserted at row 10, first) and the upper block of 3 (one row at 7).
// The template's block totals follow: upper rows 6-8 and their totals in
// row 9, lower rows 10-13 and their totals in row 14, the grand total in 15.
void TstExpenseReports::expenseGroupBlocksInTheWorkbook()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.Department (Dep_Id,Dep_Name) values ('08000','คณะเกษตร'),"
                                      "('08001','สาขาพืชศาสตร์')"));
    ScriptedSeams ui;
    FORMFDREPORT4 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    xlsx::Reader book(year.reportFolder() + "FDReport4_p.xlsx");
    const QStringList names = {"คณะครุศาสตร์", "สาขาการสอน", "งานพัสดุ", "รวมหน่วยงานกลุ่มที่ 1", "คณะเทคโนโลยี",
                               "สาขาไฟฟ้า", "คณะเกษตร", "สาขาพืชศาสตร์", "รวมหน่วยงานกลุ่มที่ 2", "รวมทั้งสิ้น"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(book.value(6 + i, 2).toString(), names[i]);
    QCOMPARE(book.value(11, 10).toDouble(), 300.0); // 07001, groups 2 and 3, expense group 3
    QCOMPARE(book.value(13, 3).toDouble(), 0.0);    // 08001: nothing paid
    QCOMPARE(book.formula(9, 3), QStringLiteral("=SUM(C6:C8)"));
    QCOMPARE(book.formula(14, 12), QStringLiteral("=SUM(L10:L13)"));
    QCOMPARE(book.formula(15, 4), QStringLiteral("=D9+D14"));
    QCOMPARE(book.value(16, 2), QVariant());
}

// A block with fewer departments than its two prepared rows: the prepared
// row left over is removed, so its totals stand right below its last
// department, and every row from the first department to the grand total
// holds a name. The fixture's departments (upper 01000, 01001, 11001; lower
// 07000, 07001) less the deleted ones; by plan group, 01001 has 100.00 in
// budget group 1, expense group 2 (column 4), and 07001 300.00 in budget
// groups 2 and 3, expense group 3 (column 10).
void TstExpenseReports::expenseGroupTotalsRightBelowTheDepartments_data()
{
    QTest::addColumn<QString>("deleted");
    // Column 2 from row 6 down to the grand total.
    QTest::addColumn<QStringList>("names");
    // Column C of each totals row, in the order of names ("" for a detail row).
    QTest::addColumn<QStringList>("totals");
    const QString t1 = QStringLiteral("รวมหน่วยงานกลุ่มที่ 1"), t2 = QStringLiteral("รวมหน่วยงานกลุ่มที่ 2"),
                  all = QStringLiteral("รวมทั้งสิ้น");
    QTest::newRow("one lower department")
        << "'07000'" << QStringList{"คณะครุศาสตร์", "สาขาการสอน", "งานพัสดุ", t1, "สาขาไฟฟ้า", t2, all}
        << QStringList{"", "", "", "=SUM(C6:C8)", "", "=SUM(C10:C10)", "=C9+C11"};
    QTest::newRow("one upper department")
        << "'01000','11001'" << QStringList{"สาขาการสอน", t1, "คณะเทคโนโลยี", "สาขาไฟฟ้า", t2, all}
        << QStringList{"", "=SUM(C6:C6)", "", "", "=SUM(C8:C9)", "=C7+C10"};
    QTest::newRow("one in each block")
        << "'01000','11001','07000'" << QStringList{"สาขาการสอน", t1, "สาขาไฟฟ้า", t2, all}
        << QStringList{"", "=SUM(C6:C6)", "", "=SUM(C8:C8)", "=C7+C9"};
    QTest::newRow("two in each block") << "'11001'"
                                       << QStringList{"คณะครุศาสตร์", "สาขาการสอน", t1, "คณะเทคโนโลยี", "สาขาไฟฟ้า", t2, all}
                                       << QStringList{"", "", "=SUM(C6:C7)", "", "", "=SUM(C9:C10)", "=C8+C11"};
    // No lower department: its totals are 0, right below the upper totals.
    QTest::newRow("no lower department") << "'07000','07001'"
                                         << QStringList{"คณะครุศาสตร์", "สาขาการสอน", "งานพัสดุ", t1, t2, all}
                                         << QStringList{"", "", "", "=SUM(C6:C8)", "0", "=C9+C10"};
}

void TstExpenseReports::expenseGroupTotalsRightBelowTheDepartments()
{
    QFETCH(QString, deleted);
    QFETCH(QStringList, names);
    QFETCH(QStringList, totals);
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QVERIFY(year.db().exec("DB_MIS1", "delete from mis.Department where Dep_Id in (" + deleted + ")"));
    ScriptedSeams ui;
    FORMFDREPORT4 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    xlsx::Reader book(year.reportFolder() + "FDReport4_p.xlsx");
    for (int i = 0; i < names.size(); ++i) {
        const int r = 6 + i;
        QCOMPARE(book.value(r, 2).toString(), names[i]);
        if (totals[i] == QLatin1String("0")) {
            for (int c = 3; c <= 12; ++c) {
                QCOMPARE(book.formula(r, c), QString());
                QCOMPARE(book.value(r, c), QVariant(0.0));
            }
        } else {
            QCOMPARE(book.formula(r, 3), totals[i]);
        }
        if (names[i] == QLatin1String("สาขาการสอน"))
            QCOMPARE(book.value(r, 4).toDouble(), 100.0);
        if (names[i] == QLatin1String("สาขาไฟฟ้า"))
            QCOMPARE(book.value(r, 10).toDouble(), 300.0);
    }
    // Nothing below the grand total.
    QCOMPARE(book.lastRow(), 5 + int(names.size()));
}

// The summary by account category under the accounts, on paper. Its own
// title and heading stand above it; the heading of the accounts (with the
// heading "ค่าใช้จ่ายต่อหน่วย", which only the accounts have) stands only
// above account rows, on every page that has some. The fixture's 4 accounts
// fill less than a page: the summary takes a page of its own, which begins
// with its title. With 26 or 36 more accounts (category 12, 1.00 each) the
// accounts run over a second page, and the summary stands whole on the page
// of the totals and the last accounts.
void TstExpenseReports::accountSummaryPages_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("pageOfItsOwn");
    QTest::newRow("4 accounts") << 0 << true;
    QTest::newRow("30 accounts") << 26 << false;
    QTest::newRow("40 accounts") << 36 << false;
}

void TstExpenseReports::accountSummaryPages()
{
    QFETCH(int, extra);
    QFETCH(bool, pageOfItsOwn);
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QString accounts, items;
    for (int i = 1; i <= extra; ++i) {
        const QString code = QStringLiteral("59000000%1").arg(i, 2, 10, QLatin1Char('0'));
        accounts += QStringLiteral("%1('%2','บัญชีทดสอบ %3')").arg(i > 1 ? "," : "", code).arg(i);
        items += QStringLiteral("%1('6200000001',%2,'V1',NULL,'101101010121','01001','2301','%3',1.00)")
                     .arg(i > 1 ? "," : "")
                     .arg(10 + i)
                     .arg(code);
    }
    if (extra > 0) {
        QVERIFY(year.db().exec("DB_MIS1", "insert into mis.gf_Account (Account_No,Account_Name) values " + accounts));
        QVERIFY(year.db().exec("DB_MIS1", "insert into mis.VCPaid_Item (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,"
                                          "Dep_Id,PGI_ID,Account_No,VC_Amount2) values " + items));
    }
    ScriptedSeams ui;
    FORMFDREPORT3 form;
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    const QString path = year.reportFolder() + "FDReport2_p.xlsx";
    const int n = 4 + extra, t = 5 + n;

    // The workbook: the summary where the report put it, and the page set-up.
    xlsx::Reader book(path);
    QCOMPARE(book.value(t, 1).toString(), QStringLiteral("รวมทั้งสิ้น"));
    QCOMPARE(book.value(t + 2, 1).toString(), QStringLiteral("สรุปค่าใช้จ่ายตามหมวดบัญชี"));
    QCOMPARE(book.value(t + 16, 2).toDouble(), 0.0 + extra); // category 12: the added accounts
    const std::unique_ptr<xlsx::Workbook> sheet = xlsx::Workbook::fromFile(path, QStringLiteral("Sheet1"));
    const auto [titleFirst, titleLast] = sheet->printTitleRows();
    const std::vector<int> breaks = sheet->rowBreaks();
    QCOMPARE(breaks.size(), size_t(1));
    if (pageOfItsOwn) {
        // The heading of the accounts is not repeated; a page begins at the summary.
        QVERIFY(titleFirst == 0 || titleLast < 4);
        QCOMPARE(breaks.front(), t + 2);
    } else {
        QVERIFY(titleFirst > 0 && titleFirst <= 4 && titleLast >= 4);
        QVERIFY(breaks.front() > 5 && breaks.front() <= t - 1);
    }

    // On paper.
    QString why;
    const QStringList pages = printedPages(path, &why);
    if (pages.isEmpty())
        QSKIP(qPrintable(why));
    const QString accountHeading = QStringLiteral("ค่าใช้จ่ายต่อหน่วย");
    const QRegularExpression accountRow(QStringLiteral("\\(\\d{10}\\)"));
    int summaryPage = -1, accountRowsPrinted = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages[p];
        accountRowsPrinted += int(page.count(accountRow));
        if (page.contains(accountHeading))
            QVERIFY2(page.contains(accountRow), qPrintable(QStringLiteral("page %1: the heading of the accounts "
                                                                          "without accounts:\n%2").arg(p + 1).arg(page)));
        if (page.contains(QStringLiteral("สรุปค่าใช้จ่ายตามหมวดบัญชี")))
            summaryPage = p;
    }
    QCOMPARE(accountRowsPrinted, n);
    QVERIFY2(summaryPage >= 0, "no page shows the summary");
    // The summary whole on one page: its title, heading, 12 categories and total.
    const QString &page = pages[summaryPage];
    for (const QString &text : {QStringLiteral("หมวดบัญชี"), QStringLiteral("1. ที่ดิน อาคารและสิ่งปลูกสร้าง"),
                                QStringLiteral("12. ค่าใช้จ่ายอื่น")})
        QVERIFY2(page.contains(text), qPrintable(text + QStringLiteral(" is not on the page of the summary")));
    QCOMPARE(summaryPage, pages.size() - 1);
    if (pageOfItsOwn) {
        // Its page begins with its title (below the rows repeated on every
        // page, if any: they are no heading of the accounts) and shows no account.
        QStringList top;
        for (int r = titleFirst; titleFirst > 0 && r <= titleLast; ++r)
            for (int c = 1; c <= 11; ++c)
                if (!book.value(r, c).toString().isEmpty())
                    top << book.value(r, c).toString();
        // pdftotext may split a Thai word where its glyphs stand apart.
        const auto unspaced = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
        const QStringList lines = textLines(page);
        for (int i = 0; i < top.size(); ++i)
            QVERIFY2(unspaced(lines.value(i)).contains(unspaced(top[i])), qPrintable(page));
        QCOMPARE(lines.value(int(top.size())), QStringLiteral("สรุปค่าใช้จ่ายตามหมวดบัญชี"));
        QVERIFY(!page.contains(accountHeading));
        QVERIFY(!page.contains(accountRow));
    } else {
        // It stands under the last accounts and their totals (group 1:
        // 150.00 and 1.00 for each account added; pdftotext reorders the
        // marks of the bold "รวมทั้งสิ้น").
        const QString total = QStringLiteral("%1.00").arg(150 + extra);
        QVERIFY(page.contains(accountRow));
        QVERIFY2(page.indexOf(total) >= 0
                     && page.indexOf(total) < page.indexOf(QStringLiteral("สรุปค่าใช้จ่ายตามหมวดบัญชี")),
                 qPrintable(page));
    }
}

void TstExpenseReports::accountCategories_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("category");
    QTest::newRow("rule 1") << "5101010199" << 3;
    QTest::newRow("rule 2") << "5104020103" << 7;
    QTest::newRow("rule 3") << "1204030101" << 1;
    QTest::newRow("rule 5") << "1211010102" << 1;
    QTest::newRow("rule 6") << "1206010102" << 2;
    QTest::newRow("rule 7") << "5101010108" << 3;
    QTest::newRow("rule 8") << "5101020106" << 12;
    QTest::newRow("rule 9") << "5104020105" << 7;
    QTest::newRow("rule 10") << "5104030209" << 8;
    QTest::newRow("rule 11") << "5107010199" << 11;
    QTest::newRow("rule 12") << "1205050101" << 1;
    QTest::newRow("other 1205") << "1205010103" << 12;
    QTest::newRow("rule 13") << "5102020105" << 4;
    QTest::newRow("rule 14") << "5103020199" << 5;
    QTest::newRow("rule 15") << "5104010104" << 6;
    QTest::newRow("rule 16") << "5104010115" << 8;
    QTest::newRow("rule 17") << "5104030206" << 8;
    QTest::newRow("rule 18") << "5104030207" << 10;
    QTest::newRow("rule 19") << "5104030299" << 8;
    QTest::newRow("rule 20") << "5104040199" << 9;
    QTest::newRow("no rule") << "5212010199" << 12;
    QTest::newRow("part of a listed code") << "51070101" << 11;
}

void TstExpenseReports::accountCategories()
{
    QFETCH(QString, code);
    QFETCH(int, category);
    QCOMPARE(FORMFDREPORT3::RRCHECKCELL(code), category);
}

void TstExpenseReports::nothingToReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<QString>("copy");
    QTest::newRow("no department") << "FORMFDREPORT1" << "delete from mis.Department" << "FDReport1_p.xlsx";
    QTest::newRow("no output") << "FORMFDREPORT2" << "delete from mis.PlanSubType" << "FDReport2_p.xlsx";
    QTest::newRow("no voucher: no account listed") << "FORMFDREPORT3" << "delete from mis.VCPaid_Item" << "FDReport2_p.xlsx";
    QTest::newRow("no payment by group") << "FORMFDREPORT4" << "delete from mis.VCPaid_Item" << "FDReport4_p.xlsx";
    QTest::newRow("no department by group") << "FORMFDREPORT4" << "delete from mis.Department" << "FDReport4_p.xlsx";
}

void TstExpenseReports::nothingToReport()
{
    QFETCH(QString, report);
    QFETCH(QString, emptied);
    QFETCH(QString, copy);
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QVERIFY(year.db().exec("DB_MIS1", emptied));
    ScriptedSeams ui;
    shell::FormRegistry registry;
    registerAllForms(registry);
    std::unique_ptr<QDialog> form(registry.create(report, nullptr));
    QVERIFY(form);
    click(form.get());
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    QVERIFY(form->findChild<QPushButton *>(QStringLiteral("CMB_PRINT"))->isEnabled());
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(!QFile::exists(year.reportFolder() + copy));
}

// The reports by output and by account or item fill "FDReport2_p.xlsx":
// while one is open, the other refuses and the button comes back.
void TstExpenseReports::sharedWorkingCopy()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMFDREPORT2 byOutput;
    byOutput.CMB_PRINT();
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile lock(year.reportFolder() + ".~lock.FDReport2_p.xlsx#");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    FORMFDREPORT3 byAccount;
    byAccount.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(year.reportFolder() + "FDReport2_p.xlsx", lock.fileName())});
    QCOMPARE(ui.launcher.started.size(), 1);
    QVERIFY(byAccount.printButton()->isEnabled());
}

// The four dialogs: captions, the year list, the check box of each, the
// menu's real classes, and every caption whole (pictures in
// <build>/screenshots/).
void TstExpenseReports::dialogs()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    shell::FormRegistry registry;
    registerAllForms(registry);
    struct Case
    {
        const char *name, *caption, *check;
        bool shown;
    };
    const Case cases[] = {
        {"FORMFDREPORT1", "รายงานค่าใช้จ่าย (แยกตามหน่วยงาน)", "ใช้หมวดรายจ่ายตามแผน", false},
        {"FORMFDREPORT2", "รายงานค่าใช้จ่าย (แยกตามผลผลิต)", "ใช้หมวดรายจ่ายตามแผน", false},
        {"FORMFDREPORT3", "รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)", "แสดงตามหมวดบัญชี", true},
        {"FORMFDREPORT4", "รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)", "ใช้หมวดรายจ่ายตามแผน", true},
    };
    QStringList problems;
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.name);
        QVERIFY2(registry.contains(name) && !registry.isPlaceholder(name), c.name);
        std::unique_ptr<QDialog> form(registry.create(name, nullptr));
        QCOMPARE(QString(form->metaObject()->className()), name);
        QCOMPARE(form->windowTitle(), QString::fromUtf8(c.caption));
        auto *dialog = qobject_cast<FORMFDREPORT1 *>(form.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->yearCombo()->count(), 2);
        QCOMPARE(dialog->yearCombo()->itemText(0), QStringLiteral("2561"));
        QCOMPARE(dialog->year(), QStringLiteral("2562"));
        QVERIFY(!dialog->yearCombo()->isEditable());
        QCOMPARE(dialog->checkBox()->text(), QString::fromUtf8(c.check));
        problems << dialogcheck::problems(*form, name.toLower());
        QCOMPARE(dialog->checkBox()->isVisible(), c.shown);
        QCOMPARE(dialog->CHECKBOX1(), c.shown);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstExpenseReports)
#include "tst_expensereports.moc"
