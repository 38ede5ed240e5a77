// The spending action plan: the dialog FORM_REPBUDGET1 with its plan tree and
// lists, and the HTML page it writes, in both layouts.
#include "longnames.h"
#include "planinput.h"
#include "reportfixture.h"
#include "reportdumps.h"
#include "siteviews.h"

#include "controls/qz_listview.h"
#include "foundation/cp874.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/numbers.h"
#include "foundation/testing/fulldisk.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "reports/disbursement/budgetplanpage.h"
#include "reports/disbursement/form_repbudget1.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <cerrno>
#include <cstring>
#include <optional>

using budgetdb::TestDb;

namespace {

const QString kWrongChoice = QStringLiteral("คุณเลือกข้อมูลไม่ถูกต้อง กรุณาเลือกใหม่ ! ");

// Takes a tree node as the user does: select it, then a key in the tree.
void takeNode(FORM_REPBUDGET1 &form, const QString &key)
{
    QTreeWidgetItem *item = form.node(key);
    QVERIFY2(item, qPrintable(key));
    form.TREEPROJECTTYPE()->setCurrentItem(item);
    QTest::keyClick(form.TREEPROJECTTYPE(), Qt::Key_Shift);
}

// Tracks the list row whose first column holds the code, then a key in the list.
void takeRow(QZ_LISTVIEW *list, const QString &code)
{
    for (int n = 1; n <= list->ITEMCOUNT(); ++n) {
        if (list->GETVALUE(n, list->ACOLLUMN().toList().at(0).toList().at(0).toString()).toString() == code) {
            list->ITEMNO(n);
            QTest::keyClick(list, Qt::Key_Home);
            return;
        }
    }
    QFAIL(qPrintable("no row " + code));
}

// Takes the fixture's project, department 01001 and main activity 10101010
// as the user does.
void takeFixturePage(FORM_REPBUDGET1 &form)
{
    takeNode(form, "ID01010");
    takeRow(form.LISTDEPARTMENT(), "01001");
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
}

QString money(double v)
{
    return QZ_TRANSFORM(Amount::fromDouble(v));
}

// Takes the project, the department and the main activity as the user does,
// prints the page of the layout without a box and reads it back from the
// report folder.
void printPage(const QString &projectKey, const QString &department, const QString &mainActivity, bool spendingPlan,
               QString *page)
{
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORM_REPBUDGET1 form;
    takeNode(form, projectKey);
    takeRow(form.LISTDEPARTMENT(), department);
    takeRow(form.LISTACTIVITYTYPE(), mainActivity);
    form.setCHECKMONREPORT(spendingPlan);
    form.PRINT2();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join('|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile file(FORM_REPBUDGET1::pageFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    *page = fromCp874(file.readAll());
}

// Runs a program to its end; its standard output, or an empty array with
// *error set.
QByteArray run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(900000)) {
        process.kill();
        process.waitForFinished();
        *error = program + QStringLiteral(" did not finish");
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput();
}

// Prints the page file to PDF with LibreOffice (office) into the folder,
// with the user profile; the PDF's path, or an empty text with *error set.
QString printedByOffice(const QString &office, const QString &profile, const QString &file, const QString &folder,
                        QString *error)
{
    run(office,
        {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
         QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
         folder, file},
        error);
    if (!error->isEmpty())
        return {};
    const QString pdf = folder + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".pdf");
    if (!QFile::exists(pdf)) {
        *error = QStringLiteral("LibreOffice wrote no PDF: is libreoffice-writer-nogui installed?");
        return {};
    }
    return pdf;
}

// Prints the page file to the PDF with Chromium (chromium), with a profile
// of its own (--no-sandbox lets it run as root too); false with *error set
// when it wrote none.
bool printedByChromium(const QString &chromium, const QString &file, const QString &pdf, QString *error)
{
    QTemporaryDir profile;
    run(chromium,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
         QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--print-to-pdf=") + pdf,
         QStringLiteral("--no-pdf-header-footer"), QUrl::fromLocalFile(file).toString()},
        error);
    if (error->isEmpty() && !QFile::exists(pdf))
        *error = QStringLiteral("Chromium wrote no PDF");
    return error->isEmpty();
}

// The program that prints the page, "chromium" or "libreoffice"; an empty
// text with *skip set when it is not installed.
QString printingProgram(const QString &program, QString *skip)
{
    if (program == QLatin1String("chromium")) {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            *skip = QStringLiteral("Chromium is not installed (Debian package chromium): "
                                   "the browser's print is not checked");
        return chromium;
    }
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        *skip = QStringLiteral("LibreOffice is not installed: its print of the page is not checked");
    return office;
}

// A word of the printed page and where it lies (points from the top left).
struct PrintedWord
{
    QString text;
    double left, right;
};

} // namespace

class TstBudgetPlan : public QObject
{
    Q_OBJECT

    // LibreOffice's profile, made by the first conversion and used by the
    // others (making one is most of a conversion's time).
    QTemporaryDir m_officeProfile;

private slots:
    void dialogAndPage_data();
    void dialogAndPage();
    void workingYear_data();
    void workingYear();
    void choiceRefused();
    void pageNotWritten();
    void fullDiskKeepsThePage();
    // Saving the page.
    void readOnlyFolderKeepsThePage();
    void saveFailureIsTold_data();
    void saveFailureIsTold();
    void linkedPageIsReplaced_data();
    void linkedPageIsReplaced();
    void pageOfAFailedRead_data();
    void pageOfAFailedRead();
    void browserCannotShowPage_data();
    void browserCannotShowPage();
    void groups_data();
    void groups();
    void budgetNames_data();
    void budgetNames();
    void demoYearTotalsAsTheBudgetLine_data();
    void demoYearTotalsAsTheBudgetLine();
    void headingsBreakBetweenWords_data();
    void headingsBreakBetweenWords();
    void yearReadAsPlaceholder();
    void demoPages_data();
    void demoPages();
    void printsWholeOnA4_data();
    void printsWholeOnA4();

    // Pages printed over several sheets, by a browser and by LibreOffice.
    void printedPagesNameTheReport_data();
    void printedPagesNameTheReport();
    void printedRowsStayWhole_data();
    void printedRowsStayWhole();
    void printedLinesAsExpected_data();
    void printedLinesAsExpected();
    void sheetsFilledRowsWhole_data();
    void sheetsFilledRowsWhole();
    void columnsFillTheTable();
    void unprintableCharactersLeftOut();
    void charactersOutsideTheCodePage_data();
    void charactersOutsideTheCodePage();

private:
    // The page of the test row (program, layout, the year's page printed,
    // sub-activities added) printed: the text of each page, or a failure or
    // a reason to skip.
    struct Printed
    {
        QString program;
        bool spendingPlan = false;
        QString year;
        int extraRows = 0;
        QStringList pages;
        QStringList ids; // the sub-activities of the page file, in order
        QStringList broken; // those that it lets break across pages (taller than a page holds)
        QString nearest; // the word nearest to an edge of its sheet, and how near
        double edge = -1; // that word's distance from the edge, in points
        QString error, skip;
    };
    Printed printedRow();
    // The page file printed by the program, printed once for both tests of
    // a row.
    Printed printedPages(Printed row);
    QHash<QString, Printed> m_printed;
};

void TstBudgetPlan::dialogAndPage_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("spendingPlan");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s spending plan", name) << b << true;
        QTest::addRow("%s expense categories", name) << b << false;
    }
}

void TstBudgetPlan::dialogAndPage()
{
    QFETCH(int, backend);
    QFETCH(bool, spendingPlan);
    FixtureYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    shell::state().browserCommand = QStringLiteral("firefox --new-window");
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;

    FORM_REPBUDGET1 form;
    QCOMPARE(form.LISTDEPARTMENT()->ITEMCOUNT(), 5);
    QVERIFY(form.node("ID01") && form.node("ID010") && form.node("ID01010"));
    QCOMPARE(form.node("ID01010")->text(0), QStringLiteral("01010 โครงการพัฒนาครู"));
    QCOMPARE(form.node("ID01010")->parent(), form.node("ID010"));
    QVERIFY(form.CPROJECTTYPE_ID().isEmpty());

    takeNode(form, "ID01010");
    QCOMPARE(form.CPROJECTTYPE_ID(), QStringLiteral("01010"));
    takeRow(form.LISTDEPARTMENT(), "01001");
    QCOMPARE(form.CDEP_ID(), QStringLiteral("01001"));
    // A1 and A2 (one code each) and A4: three main activities.
    QCOMPARE(form.LISTACTIVITYTYPE()->ITEMCOUNT(), 3);
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
    QVERIFY(ui.boxes.shown.isEmpty());

    form.setCHECKMONREPORT(spendingPlan);
    QTest::mouseClick(form.findChild<QPushButton *>("PRINT2"), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join('|')));

    const QString file = year.reportFolder() + "BgRep1.html";
    QCOMPARE(ui.launcher.started.size(), 1);
    QCOMPARE(ui.launcher.started[0].program, QStringLiteral("firefox"));
    QCOMPARE(ui.launcher.started[0].arguments, (QStringList{"--new-window", file}));

    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Windows-874 bytes ("ก" is 0xA1), declared in the head with the style
    // that prints it on A4 landscape; one line.
    QVERIFY(bytes.startsWith("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-874\">"
                             "<style>@page { size: A4 landscape; margin: 10mm } "));
    QVERIFY(bytes.contains("</style></head><body><div title=header><table border=0 width=100%>"));
    QVERIFY(bytes.contains(toCp874(QStringLiteral("กิจกรรม"))));
    QVERIFY(!bytes.contains('\n'));
    const QString page = fromCp874(bytes);
    QVERIFY(page.endsWith("</tbody></table></div></body></html>"));
    // The whole page against its reviewed dump, the same on every backend.
    const QString dump = comparePageDump(page, "disbursement", spendingPlan ? "budgetplan_months.txt" : "budgetplan_categories.txt");
    QVERIFY2(dump.isEmpty(), qPrintable(dump));

    // Letter 1: the general title, sub-activities of letters 1-6 with the
    // same characters 2-8: A1 (state side) and A4 (revenue side).
    QVERIFY(page.contains("<tr><td align=center><font size=5><br>แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ "
                          "พ.ศ. 2562 <br>ของ มหาวิทยาลัยวนาลีทอง<br></font></td></tr>"));
    // The department's line ends the page header (LibreOffice prints it on
    // every page); the other lines follow it above the table.
    QVERIFY(page.contains("<tr><td class=line><b>คณะ/หน่วยงาน <u>สาขาการสอน</u></b></td></tr>"
                          "</table></div><div class=lines><table border=0 width=100%>"
                          "<tr><td class=line><b>แผนงาน <u>แผนงานจัดการศึกษา</u></b></td></tr>"
                          "<tr><td class=line><b>ผลผลิต <u>ผลผลิตผู้สำเร็จการศึกษา</u></b></td></tr>"
                          "<tr><td class=line><b>งาน/โครงการ <u>โครงการพัฒนาครู</u></b></td></tr>"));
    // Texts from the database are escaped.
    QVERIFY(page.contains("</td><td ALIGN=Left>ครู &lt;b&gt;&amp;</td>"));
    // The first cell's content of a row is a division with the row's id
    // (rows numbered from 1, group rows among them).
    const QString a1 = QStringLiteral("<tr><td nowrap align=center><div id=r%1>101010101011</div></td><td nowrap align=center>01001</td>"
                                      "<td nowrap align=center>F01</td><td ALIGN=left>งานย่อย 1</td><td ALIGN=Left>ครู &lt;b&gt;&amp;")
                           .arg(spendingPlan ? 1 : 2);
    const QString a4 = QStringLiteral("<tr><td nowrap align=center><div id=r%1>201010101061</div></td><td nowrap align=center>01001</td>"
                                      "<td nowrap align=center>F03</td><td ALIGN=left>งานย่อย 4</td><td ALIGN=Left>ตำรา")
                           .arg(spendingPlan ? 2 : 4);
    QVERIFY(page.indexOf(a1) >= 0 && page.indexOf(a1) < page.indexOf(a4));
    QVERIFY(!page.contains("101010201011")); // A2 belongs to another main activity

    const QString nbsp = "<td align=center>&nbsp</td>";
    QString months12;
    for (int i = 0; i < 12; ++i)
        months12 += nbsp;
    if (spendingPlan) {
        QVERIFY(page.contains("<tr><td class=line><b>กิจกรรมหลัก <u>กิจกรรมหลัก ก</u></b></td></tr>"));
        QVERIFY(page.contains("<td nowrap align=center colspan=3><b>2561</b></td><td nowrap align=center colspan=9><b>2562</b></td>"));
        // October to December planned ("000000000111"); A4 has no plan.
        const QString star = "<td nowrap align=center><b>*</b></td>", dash = "<td nowrap align=center>-</td>";
        QVERIFY(page.contains("<td nowrap align=right>" + money(1000) + "</td>" + star + star + star + dash + dash + dash
                              + dash + dash + dash + dash + dash + dash + "</tr>"));
        QVERIFY(page.contains("<td nowrap align=right>" + money(300) + "</td>" + dash + dash + dash));
        QCOMPARE(page.count("<tr class=end><td align=center>&nbsp</td><td align=center>&nbsp</td><td align=center>&nbsp</td>"
                            "<td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td><td ALIGN=right>&nbsp</td>"
                            + months12 + "</tr>"),
                 9);
        QVERIFY(page.contains("<tr class=end><td nowrap align=center colspan=5><b>รวมทั้งสิ้น</b></td><td nowrap align=right>" + money(1300)
                              + "</td>" + months12 + "</tr>"));
        QVERIFY(money(1300).trimmed() == "1,300.00");
    } else {
        // Budget line: A4 (letter 2, revenue) 300, A1 (letter 1, state) 1000;
        // A4's category 61 has no column, so the totals row shows only A1.
        QVERIFY(page.contains("<b>งบประมาณเงินรายได้ <u>" + money(300) + " บาท</u></b></td><td class=line width=400><b>งบประมาณแผ่นดิน <u>"
                              + money(1000) + " บาท</u></b></td></tr></table></td></tr>"));
        QVERIFY(!page.contains("<b>กิจกรรมหลัก <u>"));
        QString rightNbsp16;
        for (int i = 0; i < 16; ++i)
            rightNbsp16 += "<td align=right>&nbsp</td>";
        // Each group row stands with the first sub-activity of its group
        // in a table of their own, in one row of the page's table.
        const QString group = "<tbody><tr><td align=center><div id=r%1>&nbsp</div></td><td ALIGN=center>&nbsp</td>"
                              "<td ALIGN=center>&nbsp</td><td ALIGN=center><b>%2</b></td><td ALIGN=Left>&nbsp</td>"
                              "<td ALIGN=center>&nbsp</td>" + rightNbsp16 + "</tr>";
        QVERIFY(page.indexOf(group.arg(1).arg("กิจกรรมหลัก ก")) >= 0);
        QVERIFY(page.indexOf(group.arg(1).arg("กิจกรรมหลัก ก")) < page.indexOf(a1));
        QVERIFY(page.indexOf(a1) < page.indexOf(group.arg(3).arg("กิจกรรมหลัก ข")));
        QVERIFY(page.indexOf(group.arg(3).arg("กิจกรรมหลัก ข")) < page.indexOf(a4));
        QString a1Amounts, a4Amounts, totals;
        for (int c = 1; c <= 16; ++c) {
            a1Amounts += "<td nowrap align=right>" + money(c == 9 ? 1000 : 0) + "</td>";
            a4Amounts += "<td nowrap align=right>" + money(0) + "</td>";
        }
        QVERIFY(page.contains("<td nowrap align=center>งปม.</td>" + a1Amounts + "</tr>"));
        QVERIFY(page.contains("<td nowrap align=center>รายได้(พฐ.)</td>" + a4Amounts + "</tr>"));
        QCOMPARE(page.count("<td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td><td ALIGN=Left>&nbsp</td>"), 9);
        QVERIFY(page.contains("<tr class=end><td nowrap align=center colspan=6><b>รวมทั้งสิ้น</b></td>" + a1Amounts + "</tr>"));
        QVERIFY(page.contains("<td nowrap align=center><b>ต-ช-ว</b></td>") && page.contains("<td nowrap align=center><b>ต-ซ-ว</b></td>"));
    }
}

void TstBudgetPlan::workingYear_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("spendingPlan");
    QTest::addColumn<QString>("yearBefore");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s 2562 spending plan", name) << b << "2562" << true << "2561";
        QTest::addRow("%s 2567 spending plan", name) << b << "2567" << true << "2566";
        QTest::addRow("%s 2567 expense categories", name) << b << "2567" << false << "2566";
    }
}

// The page of the working budget year says that year in its title, and its
// month row the year before over October to December and the year itself
// over January to September.
void TstBudgetPlan::workingYear()
{
    QFETCH(int, backend);
    QFETCH(QString, year);
    QFETCH(bool, spendingPlan);
    QFETCH(QString, yearBefore);
    FixtureYear fixture{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(fixture);
    if (year != QLatin1String("2562")) {
        QString error;
        QVERIFY2(fixture.db().exec("DB_MIS1", "update mis.Activity set Budget_Year='" + year + "'", &error),
                 qPrintable(error));
    }
    shell::state().gcBudgetYear = year;
    shell::state().browserCommand = QStringLiteral("firefox --new-window");
    QString page;
    printPage("ID01010", "01001", "10101010", spendingPlan, &page);
    if (QTest::currentTestFailed())
        return;
    // Every year the page names, in order: the running title's (the style's
    // for a browser's print), the title's, then the month row's.
    QStringList years;
    const QRegularExpression yearText(QStringLiteral("(?:พ\\.ศ\\. |<b>)(25\\d\\d)\\b"));
    for (auto it = yearText.globalMatch(page); it.hasNext();)
        years << it.next().captured(1);
    QCOMPARE(years.value(0), year);
    QVERIFY(page.contains("@top-left { content: \"แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. " + year
                          + " ของ มหาวิทยาลัยวนาลีทอง\";"));
    years.removeFirst();
    const QStringList named = spendingPlan ? QStringList{year, yearBefore, year} : QStringList{year};
    QCOMPARE(years, named);
    QVERIFY(page.contains("<font size=5><br>แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. " + year
                          + " <br>ของ มหาวิทยาลัยวนาลีทอง<br></font>"));
    if (spendingPlan)
        QVERIFY(page.contains("<td nowrap align=center colspan=3><b>" + yearBefore + "</b></td><td nowrap align=center colspan=9><b>"
                              + year + "</b></td></tr><tr><td nowrap align=center><b>ต.ค.</b></td><td nowrap align=center><b>พ.ย.</b>"
                                       "</td><td nowrap align=center><b>ธ.ค.</b></td><td nowrap align=center><b>ม.ค.</b></td>"));
}

void TstBudgetPlan::choiceRefused()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORM_REPBUDGET1 form;
    // A department without a project: the main-activity list stays empty.
    takeRow(form.LISTDEPARTMENT(), "01001");
    QCOMPARE(ui.boxes.texts(), QStringList{kWrongChoice});
    QCOMPARE(form.LISTACTIVITYTYPE()->ITEMCOUNT(), 0);
    // A plan node empties the project.
    takeNode(form, "ID01010");
    QCOMPARE(form.LISTACTIVITYTYPE()->ITEMCOUNT(), 3);
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
    ui.boxes.clear();
    // The selection moved to a plan node without being taken: printing refuses.
    form.TREEPROJECTTYPE()->setCurrentItem(form.node("ID01"));
    form.PRINT2();
    QCOMPARE(ui.boxes.texts(), QStringList{kWrongChoice});
    QVERIFY(ui.launcher.started.isEmpty());
    // Taking the plan node forgets the project and the main activities.
    ui.boxes.clear();
    takeNode(form, "ID01");
    QVERIFY(form.CPROJECTTYPE_ID().isEmpty());
    QCOMPARE(form.LISTACTIVITYTYPE()->ITEMCOUNT(), 0);
    QCOMPARE(ui.boxes.texts(), QStringList{kWrongChoice});
    // Nothing tracked in the main-activity list: printing does nothing.
    ui.boxes.clear();
    form.PRINT2();
    QVERIFY(ui.boxes.shown.isEmpty());
    QVERIFY(!QFile::exists(year.reportFolder() + "BgRep1.html"));

    // A main activity whose sub-activities are not of the working year.
    takeNode(form, "ID01010");
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
    shell::state().gcBudgetYear = "2561";
    ui.boxes.clear();
    form.PRINT2();
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่มีข้อมูล!")});
    QVERIFY(ui.launcher.started.isEmpty());
}

// A page that cannot be written is reported; no stale page is opened.
void TstBudgetPlan::pageNotWritten()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORM_REPBUDGET1 form;
    takeFixturePage(form);
    shell::state().gcReportPath = year.reportFolder() + "missing/";
    form.PRINT2();
    QCOMPARE(ui.boxes.shown.size(), 1);
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QCOMPARE(ui.boxes.shown[0].text,
             QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                            "กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์")
                 .arg(QDir(year.reportFolder() + "missing").absolutePath()));
    QVERIFY(ui.launcher.started.isEmpty());
}

// The disk is full when the page is written: the box says so, the page as it
// stood stays, no temporary file is left and no browser starts.
void TstBudgetPlan::fullDiskKeepsThePage()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORM_REPBUDGET1 form;
    takeFixturePage(form);
    const QString file = year.reportFolder() + "BgRep1.html";
    const QByteArray previous = "<html><body>the previous page</body></html>";
    QVERIFY(lockfiles::write(file, previous));
    {
        FullDisk full{rlim_t(0)};
        QVERIFY(full.active());
        form.PRINT2();
    }
    QCOMPARE(ui.boxes.texts(),
             QStringList{QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                                        "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง")
                             .arg(QDir(year.reportFolder()).absolutePath())});
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QVERIFY(ui.launcher.started.isEmpty());
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), previous);
    QCOMPARE(QDir(year.reportFolder()).entryList({QStringLiteral("*BgRep1.html*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("BgRep1.html")});
}

// Saving the page -------------------------------------------------------

// The report folder is read-only: the box says that the page cannot be
// written into it, as the workbooks say it, the page as it stood stays, no
// temporary file is left and no browser starts.
void TstBudgetPlan::readOnlyFolderKeepsThePage()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORM_REPBUDGET1 form;
    takeFixturePage(form);
    const QString folder = year.reportFolder() + "readonly";
    QVERIFY(QDir().mkpath(folder));
    shell::state().gcReportPath = folder + "/";
    const QString file = folder + "/BgRep1.html";
    const QByteArray previous = "<html><body>the previous page</body></html>";
    QVERIFY(lockfiles::write(file, previous));
    {
        ReadOnlyFolder readOnly(folder);
        if (readOnly.writable())
            QSKIP("this user may write into a read-only folder and may not mount one");
        form.PRINT2();
    }
    QCOMPARE(ui.boxes.texts(),
             QStringList{QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                                        "กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์")
                             .arg(QDir(folder).absolutePath())});
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QVERIFY(ui.launcher.started.isEmpty());
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), previous);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("BgRep1.html")});
}

void TstBudgetPlan::saveFailureIsTold_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("box"); // %1: the report folder, %2: the page
    const QString folder = QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                                          "กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์");
    QTest::newRow("a folder the user may not write (EACCES)") << "rights" << folder;
    QTest::newRow("an immutable folder (EPERM)") << "immutable" << folder;
    QTest::newRow("the file system is full (ENOSPC)")
        << "full"
        << QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                          "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง");
    QTest::newRow("a folder where the page was (EISDIR)")
        << "folder" << QStringLiteral("ไม่สามารถบันทึกรายงานได้: %2\n") + QString::fromLocal8Bit(std::strerror(EISDIR));
}

// The page cannot be saved: the box says that the folder may not be
// written, that the disk is full or, for any other failure, the page and
// the reason, as the workbooks say it; what stood there stays, no temporary
// file is left and no browser starts.
void TstBudgetPlan::saveFailureIsTold()
{
    QFETCH(QString, failure);
    QFETCH(QString, box);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORM_REPBUDGET1 form;
    takeFixturePage(form);
    const QString folder = year.reportFolder() + "pages";
    QVERIFY(QDir().mkpath(folder));
    shell::state().gcReportPath = folder + "/";
    std::optional<FullFileSystem> small;
    if (failure == "full") {
        small.emplace(folder);
        if (!small->mounted())
            QSKIP("this process may not mount a file system of its own");
    }
    const QString file = folder + "/BgRep1.html";
    const QByteArray previous = "<html><body>the previous page</body></html>";
    if (failure == "folder")
        QVERIFY(QDir().mkpath(file));
    else
        QVERIFY(lockfiles::write(file, previous));
    if (failure == "full") {
        QVERIFY(small->fill());
        form.PRINT2();
    } else if (failure == "folder") {
        form.PRINT2();
    } else if (failure == "immutable") {
        ImmutableFolder immutable(folder);
        if (!immutable.active())
            QSKIP("this user may not make a folder immutable");
        form.PRINT2();
    } else {
        const QFileDevice::Permissions permissions = QFile::permissions(folder);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            WithoutRootRights asNobody;
            form.PRINT2();
        }
        QVERIFY(QFile::setPermissions(folder, permissions));
    }
    QCOMPARE(ui.boxes.texts(), QStringList{QString(box).replace(QStringLiteral("%1"), QDir(folder).absolutePath()).replace(QStringLiteral("%2"), file)});
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QVERIFY(ui.launcher.started.isEmpty());
    if (failure == "folder") {
        QVERIFY(QFileInfo(file).isDir());
    } else {
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), previous);
    }
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QStringLiteral("BgRep1.html")});
}

void TstBudgetPlan::linkedPageIsReplaced_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file outside the report folder") << true;
    QTest::newRow("link to a missing file outside the report folder") << false;
}

// BgRep1.html in the report folder is a symbolic link to a file outside it:
// the page replaces the link, and where the link pointed nothing is written
// or made.
void TstBudgetPlan::linkedPageIsReplaced()
{
    QFETCH(bool, targetExists);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outside = elsewhere.filePath("notes.html");
    const QByteArray outsideBytes = "<html><body>not a report</body></html>";
    if (targetExists)
        QVERIFY(lockfiles::write(outside, outsideBytes));
    const QString file = year.reportFolder() + "BgRep1.html";
    QVERIFY(QFile::link(outside, file));
    QString page;
    printPage("ID01010", "01001", "10101010", true, &page);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFileInfo(file).isSymLink());
    QVERIFY(page.contains(QStringLiteral("กิจกรรมหลัก ก")));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             targetExists ? QStringList{QStringLiteral("notes.html")} : QStringList());
    if (targetExists) {
        QFile kept(outside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), outsideBytes);
    }
    QCOMPARE(QDir(year.reportFolder()).entryList({QStringLiteral("*BgRep1.html*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("BgRep1.html")});
}

// The page's rows (mis.v_Activity1, by expense category) or the names of
// its heading (mis.v_ProjectType) cannot be read: no page is written from
// what was read, the page before stays as it was and is not opened, and one
// box says that the data could not be read, with the database's reason.
void TstBudgetPlan::pageOfAFailedRead_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("reason"); // a part of the database's message
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        const QString reason = b == TestDb::SQLite ? QStringLiteral("no such table")
                                                   : QString::fromLatin1(siteviews::kBrokenViewMessage);
        QTest::addRow("%s, rows", name) << b << "v_Activity1" << reason;
        QTest::addRow("%s, names", name) << b << "v_ProjectType" << reason;
    }
}

void TstBudgetPlan::pageOfAFailedRead()
{
    QFETCH(int, backend);
    QFETCH(QString, view);
    QFETCH(QString, reason);
    FixtureYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORM_REPBUDGET1 form;
    form.setCHECKMONREPORT(false);
    {
        dbaccess::SqlErrorGuard sqlGuard;
        takeFixturePage(form);
        form.PRINT2();
    }
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join('|')));
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile page(year.reportFolder() + "BgRep1.html");
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray written = page.readAll();
    page.close();
    QVERIFY(!written.isEmpty());

    QString error;
    QVERIFY2(siteviews::breakView(year.db(), view, &error), qPrintable(error));
    QCoreApplication::processEvents(); // a new operation
    dbaccess::SqlErrorWatch watch;
    {
        dbaccess::SqlErrorGuard sqlGuard;
        sqlGuard.expect(1);
        QTest::mouseClick(form.findChild<QPushButton *>("PRINT2"), Qt::LeftButton);
    }
    const QString message = watch.errors().value(0).message;
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(message)});
    QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
    QCOMPARE(ui.launcher.started.size(), 1);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll(), written);
}

void TstBudgetPlan::browserCannotShowPage_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("tried"); // the browser was started
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("no program for .html: nothing started")
        << "xdg-open" << true << false << "ไม่พบโปรแกรมสำหรับเปิดไฟล์ .html ในเครื่องนี้";
    QTest::newRow("browser does not start") << "firefox --new-window" << false << true
                                            << "ไม่สามารถเปิดโปรแกรมแสดงรายงานได้";
}

void TstBudgetPlan::browserCannotShowPage()
{
    // The page is written and the user learns where it lies.
    QFETCH(QString, browser);
    QFETCH(bool, starts);
    QFETCH(bool, tried);
    QFETCH(QString, firstLine);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    shell::state().browserCommand = browser;
    ScriptedSeams ui;
    ui.launcher.succeed = starts;
    ui.launcher.registeredProgram = QString();
    FORM_REPBUDGET1 form;
    takeFixturePage(form);
    form.PRINT2();
    const QString file = year.reportFolder() + "BgRep1.html";
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(ui.launcher.started.size(), tried ? 1 : 0);
    if (tried)
        QCOMPARE(ui.launcher.started[0].arguments.last(), file);
    QCOMPARE(ui.boxes.shown.size(), 1);
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Warning);
    QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("FORM_REPBUDGET1"));
    const QStringList lines = ui.boxes.shown[0].text.split('\n');
    QCOMPARE(lines.value(0), firstLine);
    QCOMPARE(lines.value(1), QStringLiteral("รายงานบันทึกไว้ที่"));
    QCOMPARE(lines.value(2), QFileInfo(file).absoluteFilePath());
}

void TstBudgetPlan::groups_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("spendingPlan");
    QTest::addColumn<QString>("selectEnd");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("title");
    const QString head = "แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. ";
    QTest::newRow("1") << "10101010" << true << " and  substring(Act_Id,1,1) in ('1','2','3','4','5','6')  order by act_id"
                       << "2562" << head + "2562 <br>";
    QTest::newRow("6") << "60101010" << false << " and  substring(Act_Id,1,1) in ('1','2','3','4','5','6')  order by act_id"
                       << "2570" << head + "2570 <br>";
    QTest::newRow("7") << "70101010" << true << " and  substring(Act_Id,1,1) in ('7')  order by act_id"
                       << "2562" << head + "2562 (เบิกแทนกัน)<br>";
    QTest::newRow("8") << "80101010" << true << " and  substring(Act_Id,1,1) in ('8')  order by act_id"
                       << "2570" << head + "2570 (งบกลาง)<br>";
    // Carried-over money is the budget of the year before.
    QTest::newRow("B 2562") << "B0101010" << true << " and  substring(Act_Id,1,1) in ('A','B')  order by act_id"
                            << "2562" << head + "2561 (เงินกันเหลื่อมปี)<br>";
    QTest::newRow("A 2570") << "A0101010" << false << " and  substring(Act_Id,1,1) in ('A','B')  order by act_id"
                            << "2570" << head + "2569 (เงินกันเหลื่อมปี)<br>";
    QTest::newRow("E") << "E0101010" << true << " and  substring(Act_Id,1,1) in ('E')  order by act_id"
                       << "2562" << "แผนปฏิบัติการการใช้จ่ายเงินรับฝาก ประจำปีงบประมาณ พ.ศ. 2562 <br>";
    QTest::newRow("X expense") << "X0101010" << false << " and  substring(Act_Id,1,1) in ('X')  order by act_id"
                               << "2570" << "แผนปฏิบัติการการใช้จ่ายเงินฝากถอนคืน ประจำปีงบประมาณ พ.ศ. 2570 <br>";
    QTest::newRow("X plan") << "X0101010" << true << " and  substring(Act_Id,1,1) in ('X')  order by act_id"
                            << "2562" << "แผนปฏิบัติการการใช้จ่ายเงินฝากถอนคืน  ประจำปีงบประมาณ พ.ศ. 2562 <br>";
    QTest::newRow("C: no letter condition") << "C0101010" << true << "  order by act_id" << "2570"
                                            << head + "2570 <br>";
}

void TstBudgetPlan::groups()
{
    QFETCH(QString, code);
    QFETCH(bool, spendingPlan);
    QFETCH(QString, selectEnd);
    QFETCH(QString, year);
    QFETCH(QString, title);
    const QString sql = budgetplan::subActivitySql(spendingPlan, "2562", code, "01'001");
    QCOMPARE(sql, QString((spendingPlan ? "select  *  from  mis.Activity  where   Budget_Year="
                                        : "select  *  from  mis.v_Activity1  where   Budget_Year=")
                          + QString("'2562' and substring(Act_Id,2,7)='0101010' and dep_id='01''001'") + selectEnd));
    budgetplan::PageInput input;
    input.spendingPlan = spendingPlan;
    input.mainActivityCode = code;
    input.budgetYear = year;
    const QString page = budgetplan::page(input);
    QVERIFY(page.contains("<tr><td align=center><font size=5><br>" + title + "ของ มหาวิทยาลัยวนาลีทอง<br></font></td></tr>"));
    // No rows: eleven filler rows and a totals row of dashes.
    QCOMPARE(page.count(spendingPlan ? "<td ALIGN=right>&nbsp</td>" : "<td ALIGN=Left>&nbsp</td><td ALIGN=Left>&nbsp</td>"),
             11);
}

void TstBudgetPlan::budgetNames_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << "1" << "งปม.";
    QTest::newRow("6") << "6" << "รายได้(คงคลัง)";
    QTest::newRow("B") << "B" << "เงินกัน รายได้.";
    QTest::newRow("E") << "E" << "เงินรับฝาก";
    QTest::newRow("X") << "X" << "-";
    QTest::newRow("lower case") << "a" << "-";
}

void TstBudgetPlan::budgetNames()
{
    QFETCH(QString, letter);
    QFETCH(QString, name);
    QCOMPARE(GETBUDGETNAME(letter), name);
}


void TstBudgetPlan::demoYearTotalsAsTheBudgetLine_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

// The expense-category page of every main activity and department of the
// demo year: every budget amount stands in one of the sixteen columns, so the
// revenue columns of the totals row add up to the revenue budget of the
// budget line and the state columns to the state budget.
void TstBudgetPlan::demoYearTotalsAsTheBudgetLine()
{
    QFETCH(int, backend);
    TestDb db(TestDb::Backend(backend), TestDb::Demo);
    BUDGETDB_REQUIRE(db);
    shell::resetSharedState();
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 conn;
    const RowSet pairs = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select distinct substring(Act_Id,1,8), Dep_Id from mis.Activity where Budget_Year='2562'"), &conn,
        {}, false);
    QVERIFY(pairs.size() >= 100);
    const QRegularExpression line(QStringLiteral("งบประมาณเงินรายได้ <u>([^<]*) บาท</u>.*งบประมาณแผ่นดิน <u>([^<]*) บาท</u>"));
    const QRegularExpression cell(QStringLiteral("<td nowrap align=right>([^<]*)</td>"));
    const auto amount = [](const QString &text) {
        return text.trimmed() == QLatin1String("-") ? Amount() : amountOfText(text.trimmed());
    };
    int pages = 0;
    for (const Row &pair : pairs) {
        budgetplan::PageInput input;
        input.mainActivityCode = QZ_ASSTRING(pair.value(0));
        const QString dep = QZ_ASSTRING(pair.value(1));
        input.rows = QZ_SQLSELECTDBTOARRAY(budgetplan::subActivitySql(false, QStringLiteral("2562"),
                                                                      input.mainActivityCode, dep),
                                           &conn, {}, false);
        QVERIFY(!input.rows.isEmpty());
        const QString page = budgetplan::page(input);
        const QString where = input.mainActivityCode + QLatin1Char('/') + dep;
        const QRegularExpressionMatch m = line.match(page);
        QVERIFY2(m.hasMatch(), qPrintable(where));
        const qsizetype totals = page.indexOf(QStringLiteral("<b>รวมทั้งสิ้น</b>"));
        QVERIFY2(totals > 0, qPrintable(where));
        QList<Amount> sums;
        for (auto it = cell.globalMatch(page, totals); it.hasNext();)
            sums << amount(it.next().captured(1));
        QCOMPARE(sums.size(), 16);
        Amount revenue, state;
        for (int c = 0; c < 16; ++c)
            (c < 8 ? revenue : state) += sums.at(c);
        QVERIFY2(revenue == amount(m.captured(1)) && state == amount(m.captured(2)),
                 qPrintable(QStringLiteral("%1: totals %2 / %3, budget line %4 / %5")
                                .arg(where, formAmountText(revenue), formAmountText(state), m.captured(1),
                                     m.captured(2))));
        ++pages;
    }
    QCOMPARE(pages, int(pairs.size()));
}

// The headings of the table break only where they hold a line break, and
// that between two Thai words (libthai's, through Qt): "สาธารณูปโภค" is one
// word.
void TstBudgetPlan::headingsBreakBetweenWords_data()
{
    QTest::addColumn<bool>("spendingPlan");
    QTest::newRow("spending plan") << true;
    QTest::newRow("expense categories") << false;
}

void TstBudgetPlan::headingsBreakBetweenWords()
{
    QFETCH(bool, spendingPlan);
    budgetplan::PageInput input;
    input.spendingPlan = spendingPlan;
    input.mainActivityCode = QStringLiteral("10101010");
    const QString page = budgetplan::page(input);
    const QRegularExpression heading(QStringLiteral("<td nowrap align=center[^>]*><b>(.*?)</b></td>"));
    int headings = 0;
    for (auto it = heading.globalMatch(page); it.hasNext();) {
        const QStringList lines = it.next().captured(1).split(QStringLiteral("<br>"));
        ++headings;
        const QString joined = lines.join(QString());
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, joined);
        qsizetype at = 0;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            at += lines[i].size();
            words.setPosition(int(at));
            QVERIFY2(words.isAtBoundary(), qPrintable(joined.left(at) + u'|' + joined.mid(at)));
        }
    }
    QCOMPARE(headings, spendingPlan ? 22 : 35); // with the totals row's
    QVERIFY(page.contains(QStringLiteral("</style></head>")));
}

// A year that reads as a placeholder of QString::arg ("%1") stays in the
// table's headings (the year before and the year) as it is.
void TstBudgetPlan::yearReadAsPlaceholder()
{
    budgetplan::PageInput input;
    input.spendingPlan = true;
    input.budgetYear = QStringLiteral("%1");
    input.mainActivityCode = QStringLiteral("10101010");
    const QString page = budgetplan::page(input);
    QCOMPARE(page.count(QStringLiteral("<td nowrap align=center colspan=3><b>%1</b></td>")), 1);
    QCOMPARE(page.count(QStringLiteral("<td nowrap align=center colspan=9><b>%1</b></td>")), 1);
}

// Both layouts for a main activity of the demo year with sub-activities on
// both sides and of several expense categories, left in build/report_samples/
// for a look in a browser.
void TstBudgetPlan::demoPages_data()
{
    QTest::addColumn<bool>("spendingPlan");
    QTest::addColumn<QString>("sample");
    QTest::newRow("spending plan") << true << "spending_plan.html";
    QTest::newRow("expense categories") << false << "spending_plan_by_category.html";
}

void TstBudgetPlan::demoPages()
{
    QFETCH(bool, spendingPlan);
    QFETCH(QString, sample);
    TestDb db(TestDb::SQLite, TestDb::Demo);
    BUDGETDB_REQUIRE(db);
    shell::resetSharedState();
    const QString folder = db.workdir() + "/reports/";
    QVERIFY(QDir().mkpath(folder));
    shell::state().gcReportPath = folder;
    shell::state().browserCommand = QStringLiteral("firefox --new-window");
    QString page;
    printPage("ID01203", "16000", "10120301", spendingPlan, &page);
    if (QTest::currentTestFailed())
        return;
    const QString samples = qEnvironmentVariable("BUDGET_BINARY_DIR") + "/report_samples/";
    QVERIFY(QDir().mkpath(samples));
    QFile::remove(samples + sample);
    QVERIFY(QFile::copy(folder + "BgRep1.html", samples + sample));
    shell::resetSharedState();
}

void TstBudgetPlan::printsWholeOnA4_data()
{
    QTest::addColumn<bool>("spendingPlan");
    QTest::addColumn<bool>("large"); // amounts of hundreds of millions in every column
    QTest::newRow("spending plan") << true << false;
    QTest::newRow("expense categories") << false << false;
    QTest::newRow("spending plan, large amounts") << true << true;
    QTest::newRow("expense categories, large amounts") << false << true;
}

// LibreOffice prints the page on one sheet of A4 landscape: nothing lies
// outside the margins of 10 mm, every amount and code stays whole on its
// line and the headings' Thai words are not split.
void TstBudgetPlan::printsWholeOnA4()
{
    QFETCH(bool, spendingPlan);
    QFETCH(bool, large);
    QString skip;
    const QString office = printingProgram(QStringLiteral("libreoffice"), &skip);
    if (office.isEmpty())
        QSKIP(qPrintable(skip));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdfinfo.isEmpty() && !pdftotext.isEmpty(), "poppler-utils (pdfinfo, pdftotext) is not installed");

    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    if (large) {
        // Two sub-activities in each expense category, revenue and state
        // side, of hundreds of millions: every amount column holds
        // 123,456,789.01 and its sums 246,913,578.02 (the state side's
        // salaries with A1 370,370,367.03).
        QString error;
        QVERIFY2(year.db().exec("DB_MIS1", "update mis.Activity set Budget_Amt=123456789.01", &error), qPrintable(error));
        int n = 0;
        for (const char *letter : {"1", "2"})
            for (const char *category : {"11", "12", "21", "22", "31", "32", "41", "51"})
                for (int copy = 0; copy < 2; ++copy, ++n) {
                    // The main activity 10101010 of letters 1 and 2: "1" or "2", "0101010", 50.. and the category.
                    const QString id = QLatin1String(letter) + QStringLiteral("0101010") + QString::number(50 + n)
                                       + QLatin1String(category);
                    QVERIFY2(year.db().exec("DB_MIS1",
                                            QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,"
                                                           "Budget_Amt,Remark,ScheduleMonth) values ('2562','%1',"
                                                           "'จัดอบรมเชิงปฏิบัติการพัฒนาหลักสูตรครั้งที่ %2','01001','F02',"
                                                           "123456789.01,'ผู้เข้าร่วมอบรมหนึ่งร้อยยี่สิบคน','111111111111')")
                                                .arg(id)
                                                .arg(n),
                                            &error),
                             qPrintable(error));
                }
    }
    shell::state().browserCommand = QStringLiteral("firefox --new-window");
    QString page;
    printPage("ID01010", "01001", "10101010", spendingPlan, &page);
    if (QTest::currentTestFailed())
        return;
    const QString file = year.reportFolder() + "BgRep1.html";

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    const QString pdf = printedByOffice(office, m_officeProfile.path(), file, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString pages = QString::fromLocal8Bit(run(pdfinfo, {pdf}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A4 landscape: 297 x 210 mm, 841.89 x 595.28 points.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(pages);
    QVERIFY2(size.hasMatch(), qPrintable(pages));
    QVERIFY2(qAbs(size.captured(1).toDouble() - 841.89) < 1 && qAbs(size.captured(2).toDouble() - 595.28) < 1,
             qPrintable(pages));

    // Every word of every page inside the margins of 10 mm (28.35 points).
    const QString boxes = QString::fromUtf8(run(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<PrintedWord> words;
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                                                 "yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    QVERIFY(words.size() > 50);
    for (const PrintedWord &w : words)
        QVERIFY2(w.left >= 28.35 - 1 && w.right <= 841.89 - 28.35 + 1,
                 qPrintable(QStringLiteral("%1 at %2 to %3 points").arg(w.text).arg(w.left).arg(w.right)));

    // Each amount and code of the table printed whole, as one word.
    QStringList printed;
    for (const PrintedWord &w : words)
        printed << w.text;
    QStringList whole;
    const QRegularExpression kept(
        QStringLiteral("<td nowrap align=(?:right|center)>(?:<div id=\\w+>)?\\s*([0-9,.]+|[A-Z][0-9]+)(?:</div>)?</td>"));
    for (auto it = kept.globalMatch(page); it.hasNext();)
        whole << it.next().captured(1).trimmed();
    whole.removeDuplicates();
    QVERIFY(whole.size() >= 6);
    if (large)
        QVERIFY(whole.contains(QStringLiteral("123,456,789.01"))
                && whole.contains(spendingPlan ? QStringLiteral("4,197,530,826.34") : QStringLiteral("246,913,578.02")));
    for (const QString &text : std::as_const(whole))
        QVERIFY2(printed.contains(text), qPrintable(text + QStringLiteral(" is not printed whole")));

    // The headings' Thai words on one line each (pdftotext keeps a line's
    // Thai text together; a word split over two lines is two pieces).
    const QString lines = QString::fromUtf8(run(pdftotext, {QStringLiteral("-raw"), pdf, QStringLiteral("-")}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList headingWords = spendingPlan
        ? QStringList{"รหัส", "หน่วยงาน", "กองทุน", "กิจกรรมรอง", "ผลผลิตของ", "งบประมาณ(บาท)", "ต.ค.", "มิ.ย.", "ก.ย."}
        : QStringList{"หน่วยงาน", "กองทุน", "ประเภท", "งบประมาณเงินรายได้", "งบประมาณเงินแผ่นดิน", "งบบุคลากร",
                      "งบดำเนินงาน", "สาธารณูปโภค", "ครุภัณฑ์", "เงินเดือน", "สิ่งก่อสร้าง", "อุดหนุน"};
    const QStringList printedLines = lines.split(QLatin1Char('\n'));
    for (const QString &w : headingWords)
        QVERIFY2(std::any_of(printedLines.cbegin(), printedLines.cend(), [&w](const QString &l) { return l.contains(w); }),
                 qPrintable(w + QStringLiteral(" is split or missing")));
}

namespace {

// Sub-activities added to the fixture's main activity 10101010 in department
// 01001, in the six budget types 1 to 6 of its group (so six groups in the
// expense-category layout), every third with a name long enough to take
// several lines. Row n (from 20) has the id <type>0101010<n><category>, and
// its name ends with the word Z<n>; the name of main activity <type>0101010
// begins with GA<type> and ends with GZ<type> and takes several lines in
// the expense-category layout.
bool addRows(FixtureYear &year, int count, QString *error)
{
    const char *const categories[] = {"11", "12", "21", "22", "31", "32", "41", "51"};
    for (int type = 1; type <= 6; ++type) {
        const QString name = QStringLiteral("GA%1 กิจกรรมหลักด้านการพัฒนาคุณภาพบัณฑิตและการบริการวิชาการแก่สังคม"
                                            "เพื่อการพัฒนาท้องถิ่นอย่างยั่งยืน GZ%1")
                                 .arg(type);
        const QString id = QString::number(type) + QStringLiteral("0101010");
        const QString sql =
            type <= 2 ? QStringLiteral("update mis.ActivityType set ActivityType_Name='%1' where ActivityType_Id='%2'")
                      : QStringLiteral("insert into mis.ActivityType (ActivityType_Name,ActivityType_Id) values ('%1','%2')");
        if (!year.db().exec("DB_MIS1", sql.arg(name, id), error))
            return false;
    }
    for (int n = 20; n < 20 + count; ++n) {
        const QString id = QString::number(1 + n % 6) + QStringLiteral("0101010") + QString::number(n)
                           + QLatin1String(categories[n % 8]);
        const QString name = n % 3 == 0 ? QStringLiteral("จัดอบรมเชิงปฏิบัติการพัฒนาหลักสูตรและการจัดการเรียนการสอนของครู"
                                                         "ในโรงเรียนเครือข่ายเพื่อยกระดับคุณภาพการศึกษา Z%1")
                                              .arg(n)
                                        : QStringLiteral("งานย่อยที่ %1 Z%1").arg(n);
        if (!year.db().exec("DB_MIS1",
                            QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,"
                                           "Remark,ScheduleMonth) values ('2562','%1','%2','01001','F02',%3,'ผลผลิต %4',"
                                           "'101010101010')")
                                .arg(id, name, QString::number(1000 + n), QString::number(n)),
                            error))
            return false;
    }
    return true;
}

// The printed pages of a PDF, as pdftotext lays them out.
QStringList pdfPages(const QString &pdf, QString *error)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        *error = QStringLiteral("poppler-utils (pdftotext) is not installed");
        return {};
    }
    QStringList pages =
        QString::fromUtf8(run(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, error)).split(u'\f');
    // pdftotext ends every page with a form feed.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// How near the word nearest to an edge of its sheet comes to that edge, in
// points (pdftotext's word boxes), with the word, its sheet and the edge
// in *nearest; -1 when it cannot be read.
double nearestToEdge(const QString &pdf, QString *nearest, QString *error)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        *error = QStringLiteral("poppler-utils (pdftotext) is not installed");
        return -1;
    }
    const QString boxes = QString::fromUtf8(run(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, error));
    double edge = -1;
    const QRegularExpression item(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" "
                                                 "yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    double width = 0, height = 0;
    int sheet = 0;
    for (auto it = item.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            width = m.captured(1).toDouble();
            height = m.captured(2).toDouble();
            ++sheet;
            continue;
        }
        const double distances[] = {m.captured(3).toDouble(), m.captured(4).toDouble(),
                                    width - m.captured(5).toDouble(), height - m.captured(6).toDouble()};
        const char *const sides[] = {"left", "top", "right", "bottom"};
        for (int side = 0; side < 4; ++side)
            if (edge < 0 || distances[side] < edge) {
                edge = distances[side];
                *nearest = QStringLiteral("\"%1\" on sheet %2 is %3 mm from the %4 edge")
                               .arg(m.captured(7))
                               .arg(sheet)
                               .arg(edge * 25.4 / 72, 0, 'f', 1)
                               .arg(QLatin1String(sides[side]));
            }
    }
    return edge;
}

QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The words of a page, split at blanks.
QStringList wordsOf(const QString &page)
{
    return page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

const QRegularExpression kSubActivityId(QStringLiteral("^[1-6A-EX]\\d{11}$"));

// A word of a printed PDF where it lies (points from the top left), and
// its sheet (from 1).
struct BoxedWord
{
    QString text;
    double left, top, right, bottom;
    int sheet;
};

// The words of the PDF, as pdftotext -bbox gives them.
QList<BoxedWord> boxedWords(const QString &pdf, QString *error)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        *error = QStringLiteral("poppler-utils (pdftotext) is not installed");
        return {};
    }
    const QString boxes = QString::fromUtf8(run(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, error));
    QList<BoxedWord> words;
    const QRegularExpression item(QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                 "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    int sheet = 0;
    for (auto it = item.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty()) {
            ++sheet;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), sheet});
    }
    return words;
}

// The widths of the table's columns in the page (<col>), of its first
// table: 18 in the spending-plan layout, 22 by expense category.
QList<int> columnWidths(const QString &page)
{
    QList<int> widths;
    for (auto it = QRegularExpression(QStringLiteral("<col width=(\\d+)>")).globalMatch(page); it.hasNext();)
        widths << it.next().captured(1).toInt();
    return widths.mid(0, page.contains(QLatin1String("colspan=12")) ? 18 : 22);
}

// A text as the words of a PDF are compared with it: without blanks, Thai
// marks above and below the letters (whose order pdftotext may change) and
// the marks of right-to-left runs.
QString comparable(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\s\\x{0E31}\\x{0E34}-\\x{0E3A}\\x{0E47}-\\x{0E4E}"
                                                         "\\x{202A}-\\x{202E}]")));
}

} // namespace

TstBudgetPlan::Printed TstBudgetPlan::printedPages(Printed row)
{
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(row.program).arg(row.spendingPlan).arg(row.year).arg(row.extraRows);
    if (m_printed.contains(key))
        return m_printed.value(key);

    const QString executable = printingProgram(row.program, &row.skip);
    if (executable.isEmpty())
        return row;

    QString *error = &row.error;
    QString page, file;
    shell::resetSharedState();
    if (row.year.startsWith(QLatin1String("demo "))) {
        const QStringList pair = row.year.split(u' ');
        TestDb db(TestDb::SQLite, TestDb::Demo);
        if (db.skipped() || !db.ok()) {
            *error = QStringLiteral("demo year: ") + db.error();
            return row;
        }
        const QString folder = db.workdir() + QStringLiteral("/reports/");
        QDir().mkpath(folder);
        shell::state().gcReportPath = folder;
        shell::state().browserCommand = QStringLiteral("firefox --new-window");
        printPage(QStringLiteral("ID") + pair.at(2).mid(1, 5), pair.at(1), pair.at(2), row.spendingPlan, &page);
        file = folder + QStringLiteral("BgRep1.html");
        // Copied out: the demo year's folder goes with the year.
        QTemporaryDir keep;
        keep.setAutoRemove(false);
        const QString kept = keep.filePath(QStringLiteral("BgRep1.html"));
        QFile::copy(file, kept);
        file = kept;
    } else {
        FixtureYear year{TestDb::SQLite};
        if (year.skipped() || !year.ok()) {
            *error = QStringLiteral("fixture: ") + year.error();
            return row;
        }
        const bool wrapped = row.year == QLatin1String("20004 wrapped names");
        if (wrapped && !longnames::addPlan(year, row.extraRows, error))
            return row;
        if (!wrapped && row.extraRows > 0 && !addRows(year, row.extraRows, error))
            return row;
        if (row.year == QLatin1String("long names")
            && !year.db().exec("DB_MIS1",
                               QStringLiteral("update mis.Department set Dep_Name='%1' where Dep_Id='01001'")
                                   .arg(QStringLiteral("สาขาวิชาการพัฒนาชุมชนและการบริหารจัดการท้องถิ่นเพื่อความยั่งยืน ")
                                            .repeated(3)
                                            .left(150)),
                               error))
            return row;
        shell::state().browserCommand = QStringLiteral("firefox --new-window");
        printPage("ID01010", wrapped ? longnames::kDepartment : QStringLiteral("01001"),
                  wrapped ? longnames::kMainActivity : QStringLiteral("10101010"), row.spendingPlan, &page);
        QTemporaryDir keep;
        keep.setAutoRemove(false);
        file = keep.filePath(QStringLiteral("BgRep1.html"));
        QFile::copy(year.reportFolder() + QStringLiteral("BgRep1.html"), file);
    }
    if (QTest::currentTestFailed() || page.isEmpty()) {
        *error = QStringLiteral("the page was not written");
        return row;
    }
    // The first cell of a sub-activity's row holds its id, in a division
    // unless the row may break across pages.
    const QRegularExpression id(QStringLiteral("<tr><td nowrap align=center>(<div id=r\\d+>)?(\\w{12})"));
    for (auto it = id.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        row.ids << m.captured(2);
        if (m.captured(1).isEmpty())
            row.broken << m.captured(2);
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("BgRep1.pdf"));
    if (row.program == QLatin1String("chromium"))
        printedByChromium(executable, file, pdf, error);
    else
        printedByOffice(executable, m_officeProfile.path(), file, dir.path(), error);
    // Left in build/report_samples/ for a look.
    const QString samples = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/report_samples/");
    if (error->isEmpty() && QDir().mkpath(samples)) {
        QString sample = samples + QStringLiteral("spending_plan_%1_%2")
                                       .arg(row.spendingPlan ? QStringLiteral("months") : QStringLiteral("categories"))
                                       .arg(row.extraRows);
        if (row.year != QLatin1String("fixture"))
            sample += u'_' + QString(row.year).replace(u' ', u'_');
        QFile::remove(sample + QStringLiteral(".html"));
        QFile::copy(file, sample + QStringLiteral(".html"));
        QFile::remove(sample + u'_' + row.program + QStringLiteral(".pdf"));
        QFile::copy(pdf, sample + u'_' + row.program + QStringLiteral(".pdf"));
    }
    QDir(QFileInfo(file).path()).removeRecursively();
    if (!error->isEmpty())
        return row;
    row.pages = pdfPages(pdf, error);
    if (error->isEmpty())
        row.edge = nearestToEdge(pdf, &row.nearest, error);
    if (error->isEmpty())
        m_printed.insert(key, row);
    return row;
}

TstBudgetPlan::Printed TstBudgetPlan::printedRow()
{
    QFETCH(QString, program);
    QFETCH(bool, spendingPlan);
    QFETCH(QString, year);
    QFETCH(int, extraRows);
    Printed printed = printedPages(Printed{program, spendingPlan, year, extraRows, {}, {}, {}, {}, -1, {}, {}});
    if (printed.error.isEmpty() && printed.skip.isEmpty() && printed.pages.isEmpty())
        printed.error = QStringLiteral("no page printed");
    return printed;
}

// Both layouts, printed by Chromium and by LibreOffice: the fixture's page
// (two sub-activities and filler rows) and one of 30 more sub-activities,
// over several pages (where, printed by Chromium, the totals row would be
// alone on the last page of the spending plan, and a group row at the foot
// of a page, were they not kept with the rows before and after them).
//
// Pages of the demo year and of long names too: department 12003 with main
// activity 20410101 (one group whose main activity and sub-activity take
// several lines: in the expense-category layout the filler and totals rows
// did not fit the first sheet below the title block, so that a browser
// moved the whole table to the second sheet and LibreOffice printed the
// totals alone on a second sheet); department 16000 with main activity
// 10120301 (in the expense-category layout its sub-activities fill the
// first sheet in LibreOffice, and the totals row was printed alone on the
// second); the fixture with 14 or 20 more sub-activities (in the
// expense-category layout LibreOffice ended a sheet with a group row, its
// first sub-activity on the next); the fixture's department named with 150
// characters and 30 more sub-activities (a title block of more lines, and
// a running line of several lines on a browser's later pages); plans of 3,
// 14 and 20 sub-activities in department 20004 whose names wrap to many
// lines (longnames.h: in the expense-category layout LibreOffice printed
// sheets of only a group row, of only the totals and blank but for the
// title block, and ended sheets with group rows; some of these rows, with
// their group rows, are taller than a sheet holds).
void TstBudgetPlan::printedPagesNameTheReport_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("spendingPlan");
    // fixture, demo <department> <main activity>, long names or 20004 wrapped names
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("extraRows");
    for (const char *program : {"chromium", "libreoffice"})
        for (bool spendingPlan : {true, false}) {
            const char *layout = spendingPlan ? "spending plan" : "expense categories";
            for (int extraRows : {0, 14, 20, 30})
                QTest::addRow("%s, %s, %d more rows", program, layout, extraRows)
                    << QString::fromLatin1(program) << spendingPlan << QStringLiteral("fixture") << extraRows;
            for (const char *pair : {"12003 20410101", "16000 10120301"})
                QTest::addRow("%s, %s, demo %s", program, layout, pair)
                    << QString::fromLatin1(program) << spendingPlan << QStringLiteral("demo ") + QLatin1String(pair) << 0;
            QTest::addRow("%s, %s, long names, 30 more rows", program, layout)
                << QString::fromLatin1(program) << spendingPlan << QStringLiteral("long names") << 30;
            for (int subActivities : {3, 14, 20})
                QTest::addRow("%s, %s, department 20004, %d sub-activities with wrapped names", program, layout,
                              subActivities)
                    << QString::fromLatin1(program) << spendingPlan << QStringLiteral("20004 wrapped names")
                    << subActivities;
        }
}

// Every printed page names the report (its title with the working year),
// carries the column headings and its page number of the number of pages.
// pdftotext may put blanks inside Thai words: texts are compared without.
// Nothing is printed within 5 mm of any edge of the sheet, where printers
// cannot print (a running line of several lines in the top margin of a
// browser's later pages, its page number in the bottom margin).
void TstBudgetPlan::printedPagesNameTheReport()
{
    const Printed printed = printedRow();
    if (!printed.skip.isEmpty())
        QSKIP(qPrintable(printed.skip));
    QVERIFY2(printed.error.isEmpty(), qPrintable(printed.error));
    const QStringList &pages = printed.pages;
    if (printed.extraRows > 0)
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    const double fiveMm = 5 * 72 / 25.4;
    QVERIFY2(printed.edge >= fiveMm, qPrintable(printed.nearest));
    const QStringList headings = printed.spendingPlan
        ? QStringList{"รหัส", "กองทุน", "กิจกรรมรอง", "ผลผลิตของ", "งบประมาณ(บาท)", "ต.ค.", "ก.ย."}
        : QStringList{"รหัส", "กองทุน", "ประเภท", "งบบุคลากร", "งบดำเนินงาน", "สาธารณูปโภค", "เงินเดือน"};
    const QString title = withoutBlanks(QStringLiteral("แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. 2562"));
    for (int i = 0; i < pages.size(); ++i) {
        const QString text = withoutBlanks(pages.at(i));
        const QString where = QStringLiteral("page %1 of %2: ").arg(i + 1).arg(pages.size());
        QVERIFY2(text.contains(title) && text.contains(QStringLiteral("มหาวิทยาลัยวนาลีทอง")),
                 qPrintable(where + QStringLiteral("no title\n") + pages.at(i)));
        for (const QString &heading : headings)
            QVERIFY2(text.contains(heading),
                     qPrintable(where + QStringLiteral("no heading ") + heading + u'\n' + pages.at(i)));
        QVERIFY2(text.contains(QStringLiteral("หน้า%1/%2").arg(i + 1).arg(pages.size())),
                 qPrintable(where + QStringLiteral("no page number\n") + pages.at(i)));
    }
}

void TstBudgetPlan::printedRowsStayWhole_data()
{
    printedPagesNameTheReport_data();
}

// Every printed page holds sub-activities (no blank page, the first not
// only the title block, none of only filler rows or of the headings and the
// totals), every sub-activity of the page is printed, in order, each on one
// page
// (its id and the last word of its name), so is every group row of the
// expense-category layout (the first and last word of its main activity's
// name), with the first sub-activity of its group, and the
// totals come after the last sub-activity on its page. A sub-activity that
// the page lets break across pages, taller with its group row than a page
// holds, begins on the page of its id and ends on a later one; a page
// without a sub-activity's id then holds the rest of such a one.
void TstBudgetPlan::printedRowsStayWhole()
{
    const Printed printed = printedRow();
    if (!printed.skip.isEmpty())
        QSKIP(qPrintable(printed.skip));
    QVERIFY2(printed.error.isEmpty(), qPrintable(printed.error));
    const QStringList &pages = printed.pages;
    const int extraRows = printed.extraRows;

    QHash<QString, int> pageOf; // each word, and the page it is printed on
    QStringList ids;
    QList<int> withoutIds;
    for (int i = 0; i < pages.size(); ++i) {
        int idsOnPage = 0;
        for (const QString &word : wordsOf(pages.at(i))) {
            if (kSubActivityId.match(word).hasMatch()) {
                ++idsOnPage;
                ids << word;
            }
            QVERIFY2(!pageOf.contains(word) || !QRegularExpression(QStringLiteral("^Z\\d+$")).match(word).hasMatch(),
                     qPrintable(word + QStringLiteral(" printed twice")));
            // A row printed in parts repeats its id: the page of its first part.
            if (!pageOf.contains(word))
                pageOf.insert(word, i);
        }
        if (idsOnPage == 0)
            withoutIds << i;
    }
    // The last word of a sub-activity's name (Z<n> for the rows added).
    const auto lastWordOf = [](const QString &id) { return QStringLiteral("Z%1").arg(id.mid(8, 2).toInt()); };
    for (int i : std::as_const(withoutIds))
        QVERIFY2(std::any_of(printed.broken.cbegin(), printed.broken.cend(),
                             [&](const QString &id) {
                                 return pageOf.value(id) < i && pageOf.value(lastWordOf(id), -1) >= i;
                             }),
                 qPrintable(QStringLiteral("page %1 of %2 holds no sub-activity:\n%3")
                                .arg(i + 1)
                                .arg(pages.size())
                                .arg(pages.at(i))));
    QCOMPARE(ids, printed.ids);
    // A row printed in parts carries its id on each part: count each
    // sub-activity once.
    const qsizetype distinctIds = QSet<QString>(ids.cbegin(), ids.cend()).size();
    if (printed.year == QLatin1String("fixture"))
        QCOMPARE(distinctIds, 2 + extraRows);
    if (printed.year == QLatin1String("20004 wrapped names"))
        QCOMPARE(distinctIds, extraRows);
    for (int n = 20; n < 20 + extraRows; ++n) {
        const QString id = ids.value(ids.indexOf(QRegularExpression(QStringLiteral("^\\d0101010%1\\d\\d$").arg(n))));
        const QString last = QStringLiteral("Z%1").arg(n);
        QVERIFY2(!id.isEmpty() && pageOf.contains(last), qPrintable(QStringLiteral("row %1 missing").arg(n)));
        // A row the page prints in parts has its id on each part.
        const bool inParts = printed.broken.contains(id) || ids.count(id) > 1;
        QVERIFY2(pageOf.value(id) == pageOf.value(last) || (inParts && pageOf.value(id) < pageOf.value(last)),
                 qPrintable(QStringLiteral("row %1 (%2) broken: page %3 and %4")
                                .arg(n)
                                .arg(id)
                                .arg(pageOf.value(id) + 1)
                                .arg(pageOf.value(last) + 1)));
    }
    // The totals stand with the last sub-activity: on the page of its id,
    // or of its last lines where it breaks across pages.
    const QString lastId = printed.ids.last();
    QVERIFY2(pageOf.value(lastId) == pages.size() - 1
                 || ((printed.broken.contains(lastId) || ids.count(lastId) > 1) && pageOf.value(lastWordOf(lastId), -1) == pages.size() - 1),
             qPrintable(QStringLiteral("the last sub-activity %1 on page %2 of %3").arg(lastId).arg(pageOf.value(lastId) + 1).arg(pages.size())));
    if (!printed.spendingPlan && extraRows > 0)
        for (int type = 1; type <= 6; ++type) {
            // Only the types of the sub-activities printed have a group.
            if (!std::any_of(ids.cbegin(), ids.cend(), [type](const QString &id) { return id.startsWith(QString::number(type)); }))
                continue;
            const QString first = QStringLiteral("GA%1").arg(type), last = QStringLiteral("GZ%1").arg(type);
            QVERIFY2(pageOf.contains(first) && pageOf.contains(last), qPrintable(first + QStringLiteral(" missing")));
            QVERIFY2(pageOf.value(first) == pageOf.value(last),
                     qPrintable(QStringLiteral("group row %1 broken: page %2 and %3")
                                    .arg(type)
                                    .arg(pageOf.value(first) + 1)
                                    .arg(pageOf.value(last) + 1)));
            // The group row stays with the first sub-activity of its group
            // (ids are printed in order).
            const QString firstId = ids.value(ids.indexOf(QRegularExpression(QStringLiteral("^%1\\d{11}$").arg(type))));
            QVERIFY2(!firstId.isEmpty(), qPrintable(QStringLiteral("no sub-activity of group %1").arg(type)));
            QVERIFY2(pageOf.value(firstId) == pageOf.value(first),
                     qPrintable(QStringLiteral("group row %1 on page %2, its first sub-activity %3 on page %4")
                                    .arg(type)
                                    .arg(pageOf.value(first) + 1)
                                    .arg(firstId)
                                    .arg(pageOf.value(firstId) + 1)));
        }
    const QString lastPage = withoutBlanks(pages.last());
    QVERIFY2(lastPage.contains(QStringLiteral("รวมทั้งสิ้น")) || lastPage.contains(QStringLiteral("รวมทัง้สิน้")),
             qPrintable(QStringLiteral("no totals on the last page:\n") + pages.last()));
}

void TstBudgetPlan::printedLinesAsExpected_data()
{
    QTest::addColumn<bool>("spendingPlan");
    QTest::addColumn<bool>("kinds"); // names of several kinds, else 20 sub-activities with wrapped names
    for (bool spendingPlan : {true, false}) {
        const char *layout = spendingPlan ? "spending plan" : "expense categories";
        QTest::addRow("%s, 20 wrapped names", layout) << spendingPlan << false;
        QTest::addRow("%s, names of several kinds", layout) << spendingPlan << true;
    }
}

// The page plans its sheets from the lines each row takes in LibreOffice
// (budgetplan::printedTable): each row's name (a group row's, bold) is
// printed by LibreOffice in as many lines as the page expects (or one more
// or fewer where a line of it ends within an em of its column's edge), and each
// row begins on the sheet the page expects. The lines are read from the
// PDF: the words in the column of names below its heading, in lines, rows
// apart where a line is further from the one before than the table's line
// height; a row that LibreOffice breaks across sheets is one the page lets
// break.
void TstBudgetPlan::printedLinesAsExpected()
{
    QFETCH(bool, spendingPlan);
    QFETCH(bool, kinds);
    QString skip;
    const QString office = printingProgram(QStringLiteral("libreoffice"), &skip);
    if (office.isEmpty())
        QSKIP(qPrintable(skip));
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(kinds ? longnames::addNameKinds(year, &error) : longnames::addPlan(year, 20, &error), qPrintable(error));
    budgetplan::PageInput input;
    {
        DB_MIS1 conn;
        input = planinput::read(conn, spendingPlan, QStringLiteral("2562"), longnames::kMainActivity,
                                longnames::kDepartment);
    }
    QCOMPARE(input.rows.size(), kinds ? longnames::nameKinds().size() : 20);
    const budgetplan::PrintedTable expected = budgetplan::printedTable(input);
    const QString page = budgetplan::page(input);

    // The names of the rows, in order: a group row before each main activity.
    QStringList names;
    QString previous;
    for (const Row &r : std::as_const(input.rows)) {
        const QString id = QZ_ASSTRING(r.value(1));
        if (!spendingPlan && (names.isEmpty() || id.left(8) != previous.left(8)))
            names << budgetplan::printable(QZ_ASSTRING(r.value(13)).trimmed());
        names << budgetplan::printable(QZ_ASSTRING(r.value(2)));
        previous = id;
    }
    QCOMPARE(expected.rowLines.size(), names.size());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BgRep1.html"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(toCp874(page)) > 0);
    }
    const QString pdf = printedByOffice(office, m_officeProfile.path(), file, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Left in build/report_samples/ for a look.
    const QString sample = qEnvironmentVariable("BUDGET_BINARY_DIR")
                           + QStringLiteral("/report_samples/spending_plan_%1_%2")
                                 .arg(spendingPlan ? QStringLiteral("months") : QStringLiteral("categories"),
                                      kinds ? QStringLiteral("name_kinds") : QStringLiteral("20_wrapped_names"));
    if (QDir().mkpath(QFileInfo(sample).path())) {
        QFile::remove(sample + QStringLiteral(".html"));
        QFile::copy(file, sample + QStringLiteral(".html"));
        QFile::remove(sample + QStringLiteral("_libreoffice.pdf"));
        QFile::copy(pdf, sample + QStringLiteral("_libreoffice.pdf"));
    }
    const QList<BoxedWord> words = boxedWords(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The column of names: the fourth column, as wide on the 277 mm as the
    // page gives it of the table's width.
    const QList<int> widths = columnWidths(page);
    const double scale = 277.0 * 72.0 / 25.4 / std::accumulate(widths.cbegin(), widths.cend(), 0);
    const double left = 10.0 * 72.0 / 25.4 + (widths.at(0) + widths.at(1) + widths.at(2)) * scale;
    const double right = left + widths.at(3) * scale;
    const double lineHeight = expected.linePt;

    // Its rows' pieces, sheet by sheet: each piece's text, lines and sheet.
    struct Piece
    {
        QString text;
        int lines = 0;
        int sheet = 0;
    };
    QList<Piece> pieces;
    const QString heading = spendingPlan ? QStringLiteral("กิจกรรมรอง") : QStringLiteral("กิจกรรม");
    const int sheets = words.isEmpty() ? 0 : words.last().sheet;
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        double below = -1;
        for (const BoxedWord &w : words)
            if (w.sheet == sheet && w.text == heading && w.left >= left - 1 && w.right <= right + 1)
                below = w.bottom;
        QVERIFY2(below > 0, qPrintable(QStringLiteral("sheet %1 without the heading of the names").arg(sheet)));
        QList<BoxedWord> mine;
        for (const BoxedWord &w : words)
            if (w.sheet == sheet && w.top > below && w.left >= left - 0.5 && w.left < right)
                mine << w;
        std::sort(mine.begin(), mine.end(), [](const BoxedWord &a, const BoxedWord &b) {
            return std::abs(a.top - b.top) > 0.5 ? a.top < b.top : a.left < b.left;
        });
        double lineTop = -1000;
        for (const BoxedWord &w : std::as_const(mine)) {
            if (std::abs(w.top - lineTop) > 0.5) {
                if (w.top - lineTop > lineHeight + 1.2)
                    pieces.append({QString(), 0, sheet});
                ++pieces.last().lines;
                lineTop = w.top;
            }
            pieces.last().text += w.text;
        }
    }
    // Not the totals row.
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const Piece &p) { return comparable(p.text) == comparable(QStringLiteral("รวมทั้งสิ้น")); }),
                 pieces.end());

    qsizetype at = 0;
    for (qsizetype r = 0; r < names.size(); ++r) {
        const QString name = comparable(names.at(r));
        QVERIFY2(at < pieces.size(), qPrintable(QStringLiteral("row %1 not printed: %2").arg(r + 1).arg(names.at(r))));
        const int sheet = pieces.at(at).sheet;
        QString text;
        int lines = 0, parts = 0;
        while (at < pieces.size() && text.size() < name.size()) {
            text += comparable(pieces.at(at).text);
            lines += pieces.at(at).lines;
            ++parts;
            ++at;
        }
        const QString where = QStringLiteral("row %1 (%2): ").arg(r + 1).arg(names.at(r));
        QVERIFY2(text == name, qPrintable(where + QStringLiteral("printed as ") + text));
        // A row whose lines end within an em of its column's edge may print
        // a line taller or shorter: LibreOffice's widths are not Qt's to the
        // point, and the page does not depend on them for it (laidOut()).
        QVERIFY2(lines == expected.rowLines.at(r)
                     || (expected.nearEdge.at(r) && std::abs(lines - expected.rowLines.at(r)) == 1),
                 qPrintable(where + QStringLiteral("%1 lines printed, %2 expected").arg(lines).arg(expected.rowLines.at(r))));
        QVERIFY2(sheet == expected.sheetOf.at(r),
                 qPrintable(where + QStringLiteral("on sheet %1, expected on %2").arg(sheet).arg(expected.sheetOf.at(r))));
        QVERIFY2(parts == 1 || expected.broken.at(r),
                 qPrintable(where + QStringLiteral("broken across %1 sheets").arg(parts)));
    }
}

void TstBudgetPlan::sheetsFilledRowsWhole_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("spendingPlan");
    QTest::addColumn<int>("count"); // sub-activities with wrapped names (longnames.h)
    QTest::addColumn<bool>("run");  // the last one named by a run of 2,000 Thai characters without a blank
    QTest::addColumn<QStringList>("inParts"); // the sub-activities taller than their sheet holds
    QTest::addColumn<bool>("demo");           // the demo year's plan (longnames::addDemoPlan) instead
    QTest::addColumn<int>("firstChars");      // its first sub-activity named in so many characters
    for (const char *program : {"chromium", "libreoffice"}) {
        const QString p = QString::fromLatin1(program);
        // Names of up to five phrases take up to 10 lines at 10 pt; a
        // sheet after the first holds about 19.
        for (int count : {6, 7, 8, 17})
            QTest::addRow("%s, spending plan, %d sub-activities", program, count)
                << p << true << count << false << QStringList() << false << 0;
        // Six groups of one sub-activity each, at 6.5 to 6.75 pt: a sheet
        // after the first holds about 28 lines, the first about 20. The
        // first group row (9 lines) and its sub-activity (12) do not fit
        // the first sheet, which holds nothing else; the last group row
        // (9) and its sub-activity (18) fit a sheet, but not with the
        // totals.
        QTest::addRow("%s, expense categories, six groups of one", program)
            << p << false << 6 << false << QStringList{"101010102411", "601010102351"} << false << 0;
        // A run of 2,000 characters takes far more lines than a sheet
        // holds in either layout. By expense category (7 pt, the first
        // sheet holds about 18 lines) the first group row (10 lines) and its
        // sub-activity (9) do not fit the first sheet either.
        QTest::addRow("%s, spending plan, a name of 2,000 characters without a blank", program)
            << p << true << 3 << true << QStringList{"501010102241"} << false << 0;
        QTest::addRow("%s, expense categories, a name of 2,000 characters without a blank", program)
            << p << false << 3 << true << QStringList{"301010102031", "501010102241"} << false << 0;
        // The demo year's plans of 6, 7, 8 and 17 sub-activities by month:
        // LibreOffice printed the last sheets of the first three with room
        // for less than a line below the totals as counted, and a row of
        // each a line taller than counted. Its sub-activity 401101011022
        // (6 lines) takes the first of them to a second sheet. Its plan of
        // 15: the count ends the last block a line and a half above the
        // foot of the fourth sheet, where LibreOffice, which printed rows
        // before it a line taller, holds only the sub-activity before it;
        // a cut before the last block there ended the fifth sheet with
        // room for it.
        for (int count : {5, 6, 7, 14, 16})
            QTest::addRow("%s, spending plan, the demo year's %d sub-activities", program, count + 1)
                << p << true << count << false << QStringList() << true << 0;
        // A first sub-activity of 450 characters (23 lines at 10 pt) that
        // does not fit below the title block: in parts over the first two
        // sheets.
        QTest::addRow("%s, spending plan, the demo year's 6 sub-activities, the first of 450 characters", program)
            << p << true << 5 << false << QStringList{"101101011011"} << true << 450;
    }
}

// Plans of sub-activities with wrapped names (longnames.h), printed by
// Chromium and by LibreOffice: the totals stand with the last lines of the
// last sub-activity, never alone on a sheet; a sub-activity that fits a
// sheet is printed whole on one, a group row with it; one taller than its
// sheet holds goes on over the next sheets, each of which it begins with
// its id; and a sheet ends only where the rows that begin the next would
// not fit below its last row (the room read off the PDF: down to the page
// number).
void TstBudgetPlan::sheetsFilledRowsWhole()
{
    QFETCH(QString, program);
    QFETCH(bool, spendingPlan);
    QFETCH(int, count);
    QFETCH(bool, run);
    QFETCH(QStringList, inParts);
    QFETCH(bool, demo);
    QFETCH(int, firstChars);
    QString skip;
    const QString executable = printingProgram(program, &skip);
    if (executable.isEmpty())
        QSKIP(qPrintable(skip));
    QString error;
    budgetplan::PageInput input;
    if (demo) {
        TestDb db(TestDb::SQLite, TestDb::Demo);
        BUDGETDB_REQUIRE(db);
        QVERIFY2(longnames::addDemoPlan(db, count, firstChars, &error), qPrintable(error));
        shell::resetSharedState();
        DB_MIS1 conn;
        input = planinput::read(conn, spendingPlan, QStringLiteral("2562"), longnames::kDemoMainActivity,
                                longnames::kDepartment);
        // With the demo year's own sub-activity of the department.
        ++count;
    } else {
        FixtureYear year{TestDb::SQLite};
        BUDGETDB_REQUIRE(year);
        QVERIFY2(longnames::addPlan(year, count, &error), qPrintable(error));
        // Sub-activity 22 (the last of a plan of 3) named by a run of Thai words without a blank.
        const QString runName =
            QStringLiteral("โครงการพัฒนาศักยภาพบุคลากรด้านการเงินและการบัญชีของมหาวิทยาลัย").repeated(40).left(2000);
        QCOMPARE(runName.size(), 2000);
        if (run)
            QVERIFY2(year.db().exec("DB_MIS1",
                                    QStringLiteral("update mis.Activity set Act_Name='%1 Z22' where Act_Id='501010102241'")
                                        .arg(runName),
                                    &error),
                     qPrintable(error));
        DB_MIS1 conn;
        input = planinput::read(conn, spendingPlan, QStringLiteral("2562"), longnames::kMainActivity,
                                longnames::kDepartment);
    }
    QCOMPARE(input.rows.size(), count);
    const budgetplan::PrintedTable expected = budgetplan::printedTable(input);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BgRep1.html"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(toCp874(budgetplan::page(input))) > 0);
    }
    QString pdf = dir.filePath(QStringLiteral("BgRep1.pdf"));
    if (program == QLatin1String("chromium"))
        printedByChromium(executable, file, pdf, &error);
    else
        pdf = printedByOffice(executable, m_officeProfile.path(), file, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Left in build/report_samples/ for a look.
    const QString sample = qEnvironmentVariable("BUDGET_BINARY_DIR")
                           + QStringLiteral("/report_samples/spending_plan_%1_%2%3")
                                 .arg(spendingPlan ? QStringLiteral("months") : QStringLiteral("categories"))
                                 .arg(count)
                                 .arg(run    ? QStringLiteral("_run")
                                      : demo ? QStringLiteral("_demo") + (firstChars > 0 ? QStringLiteral("_long_first") : QString())
                                             : QString());
    if (QDir().mkpath(QFileInfo(sample).path())) {
        QFile::remove(sample + QStringLiteral(".html"));
        QFile::copy(file, sample + QStringLiteral(".html"));
        QFile::remove(sample + u'_' + program + QStringLiteral(".pdf"));
        QFile::copy(pdf, sample + u'_' + program + QStringLiteral(".pdf"));
    }
    const QList<BoxedWord> words = boxedWords(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int sheets = words.isEmpty() ? 0 : words.last().sheet;
    QVERIFY(sheets >= 2);

    // The ids, in order, the last word of each name that ends with Z<n>,
    // and the words of each sheet.
    QStringList ids;
    QHash<QString, QString> nameEnds;
    for (const Row &r : std::as_const(input.rows)) {
        ids << QZ_ASSTRING(r.value(1));
        const QString end = QZ_ASSTRING(r.value(2)).section(u' ', -1);
        if (QRegularExpression(QStringLiteral("^Z\\d+$")).match(end).hasMatch())
            nameEnds.insert(ids.last(), end);
    }
    QList<QList<BoxedWord>> onSheet(sheets + 1);
    for (const BoxedWord &w : words)
        onSheet[w.sheet] << w;
    const auto isId = [](const BoxedWord &w) { return kSubActivityId.match(w.text).hasMatch(); };

    // The totals with a sub-activity's last lines.
    const QList<BoxedWord> &lastSheet = onSheet.at(sheets);
    QVERIFY2(std::any_of(lastSheet.cbegin(), lastSheet.cend(), isId),
             qPrintable(QStringLiteral("the totals without a sub-activity's id on sheet %1").arg(sheets)));
    QString lastText;
    for (const BoxedWord &w : lastSheet)
        lastText += w.text;
    QVERIFY(comparable(lastText).contains(comparable(QStringLiteral("รวมทั้งสิ้น"))));

    // Each sub-activity on the sheets from its id to the last word of its
    // name (Z<n>; the sheet of its id for a name without it), with its id
    // at the head of each one after the first.
    for (const QString &id : std::as_const(ids)) {
        const QString last = nameEnds.value(id);
        QList<int> idSheets;
        int lastSheetOfName = 0;
        for (const BoxedWord &w : words) {
            if (w.text == id)
                idSheets << w.sheet;
            if (w.text == last || (last.isEmpty() && w.text == id && lastSheetOfName == 0))
                lastSheetOfName = w.sheet;
        }
        QVERIFY2(!idSheets.isEmpty() && lastSheetOfName > 0, qPrintable(id + QStringLiteral(" not printed")));
        const int first = idSheets.first();
        if (!inParts.contains(id)) {
            QVERIFY2(idSheets.size() == 1 && lastSheetOfName == first,
                     qPrintable(QStringLiteral("%1 broken: its id on sheets %2, its name ending on sheet %3")
                                    .arg(id)
                                    .arg(QString::number(first))
                                    .arg(lastSheetOfName)));
            continue;
        }
        QVERIFY2(lastSheetOfName > first, qPrintable(id + QStringLiteral(" on one sheet")));
        for (int sheet = first + 1; sheet <= lastSheetOfName; ++sheet) {
            double idTop = -1;
            for (const BoxedWord &w : onSheet.at(sheet))
                if (w.text == id)
                    idTop = w.top;
            QVERIFY2(idTop >= 0, qPrintable(QStringLiteral("sheet %1 goes on with %2 without its id").arg(sheet).arg(id)));
            // (The spending plan's running line in a browser's top margin
            // holds the main activity, GA<n> too.)
            for (const BoxedWord &w : onSheet.at(sheet))
                QVERIFY2(!(isId(w) || (!spendingPlan && w.text.startsWith(QLatin1String("GA")))) || w.top >= idTop - 0.5,
                         qPrintable(QStringLiteral("sheet %1 goes on with %2 below %3").arg(sheet).arg(id, w.text)));
        }
    }
    QCOMPARE(expected.broken.count(true), inParts.size());

    // The room left on a sheet, from the lowest word of its table down to
    // its page number (at the top of LibreOffice's page footer and of a
    // browser's bottom margin), is less than the rows that begin the next
    // sheet take (the lines the page counts for them, in the table's line
    // height as LibreOffice prints it, and the rules of each row) and half
    // a line more (the room measured so takes in a little of the last line
    // and of the page number's), unless the next sheet goes on with a
    // sub-activity taller than a sheet.
    const double line = expected.linePt;
    // The rows in order (a group row before each main activity of the
    // expense-category layout), each with its sub-activity's id ("-" for a group row).
    QStringList rowIds;
    for (const QString &id : std::as_const(ids)) {
        if (!spendingPlan && (rowIds.isEmpty() || rowIds.last().left(8) != id.left(8)))
            rowIds << QStringLiteral("-");
        rowIds << id;
    }
    QCOMPARE(expected.rowLines.size(), rowIds.size());
    for (int sheet = 1; sheet < sheets; ++sheet) {
        double footer = -1, lowest = 0;
        for (const BoxedWord &w : onSheet.at(sheet))
            if (w.text == QStringLiteral("หน้า"))
                footer = w.top;
        QVERIFY2(footer > 0, qPrintable(QStringLiteral("sheet %1 without its page number").arg(sheet)));
        // (Above the page number's line: its digits stand a little higher
        // than its Thai word.)
        for (const BoxedWord &w : onSheet.at(sheet))
            if (w.bottom < footer)
                lowest = std::max(lowest, w.bottom);
        const bool goesOn = std::any_of(onSheet.at(sheet + 1).cbegin(), onSheet.at(sheet + 1).cend(), [&](const BoxedWord &w) {
            return isId(w) && std::any_of(words.cbegin(), words.cend(),
                                          [&](const BoxedWord &o) { return o.text == w.text && o.sheet <= sheet; });
        });
        // The rows that begin the next sheet, as printed: its first
        // sub-activity, with its group row before it where it is the
        // first of its group, and with the totals where it is the last.
        const BoxedWord *firstId = nullptr;
        for (const BoxedWord &w : onSheet.at(sheet + 1))
            if (isId(w) && (!firstId || w.top < firstId->top))
                firstId = &w;
        int next = firstId ? int(rowIds.indexOf(firstId->text)) : -1;
        if (goesOn || next < 0)
            continue;
        if (next > 0 && rowIds.at(next - 1) == QLatin1String("-"))
            --next;
        int lines = expected.rowLines.at(next), rows = 1;
        if (rowIds.at(next) == QLatin1String("-") && next + 1 < rowIds.size()) {
            lines += expected.rowLines.at(next + 1);
            ++rows;
        }
        // LibreOffice begins a last block that the page counts within a
        // line of the foot on the next sheet (its closing paragraph would
        // otherwise take a sheet of its own): a line more may be left.
        double nearFoot = 0;
        if (next + rows == rowIds.size()) {
            ++lines;
            ++rows;
            if (program == QLatin1String("libreoffice"))
                nearFoot = line;
        }
        const double needed = lines * line + rows * 3.0;
        QVERIFY2(footer - lowest < needed + line / 2 + nearFoot,
                 qPrintable(QStringLiteral("sheet %1 ends with %2 pt free, the %3 lines that begin sheet %4 take %5 pt")
                                .arg(sheet)
                                .arg(footer - lowest, 0, 'f', 1)
                                .arg(lines)
                                .arg(sheet + 1)
                                .arg(needed, 0, 'f', 1)));
    }
}

// The columns of the expense-category layout add up to the table's 277 mm,
// 1046 pixels of 1/96 inch, for a plan of 20 sub-activities with wrapped
// names (whose amounts took them to 1049 pixels): LibreOffice takes a
// surplus from the columns that wrap, the names' one narrower than the
// page has measured it for.
void TstBudgetPlan::columnsFillTheTable()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(longnames::addPlan(year, 20, &error), qPrintable(error));
    DB_MIS1 conn;
    const budgetplan::PageInput input =
        planinput::read(conn, false, QStringLiteral("2562"), longnames::kMainActivity, longnames::kDepartment);
    QCOMPARE(input.rows.size(), 20);
    const QList<int> widths = columnWidths(budgetplan::page(input));
    QCOMPARE(widths.size(), 22);
    QCOMPARE(std::accumulate(widths.cbegin(), widths.cend(), 0), 1046);
}

// Characters that an HTML page cannot hold, in every text of the page that
// comes from data (ids, names, remarks, funds, the department, the main
// activity, the plan, the output and the project) and in the year: left out
// and the texts around them kept, in the page as written and as LibreOffice
// prints it.
void TstBudgetPlan::unprintableCharactersLeftOut()
{
    // U+0001, U+000B, U+001F, DEL, the C1 controls U+0085 and U+009F, the
    // noncharacters U+FDD0, U+FFFE, U+FFFF and U+1FFFF; a lone high and a
    // lone low surrogate only in texts given to the page directly (text
    // read from a database has been UTF-8, which cannot hold them).
    const QString stored = QStringLiteral("\u0001\u000B\u001F\u007F\u0085\u009F\uFDD0") + QChar(0xFFFE) + QChar(0xFFFF)
                           + QChar(0xD83F) + QChar(0xDFFF);
    const QString bad = stored + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00);
    const QRegularExpression forbidden(
        QStringLiteral("[\\x{0}-\\x{8}\\x{B}\\x{C}\\x{E}-\\x{1F}\\x{7F}-\\x{9F}\\x{FDD0}-\\x{FDEF}\\x{FFFE}\\x{FFFF}]"));

    for (bool spendingPlan : {true, false}) {
        budgetplan::PageInput input;
        input.spendingPlan = spendingPlan;
        input.budgetYear = QStringLiteral("25") + bad + QStringLiteral("62");
        input.mainActivityCode = QStringLiteral("10101010");
        input.mainActivityName = QStringLiteral("กิจกรรม") + bad + QStringLiteral("หลัก");
        input.departmentName = QStringLiteral("สาขา") + bad + QStringLiteral("การสอน");
        input.planName = QStringLiteral("แผน") + bad + QStringLiteral("งาน");
        input.outputName = QStringLiteral("ผล") + bad + QStringLiteral("ผลิต");
        input.projectName = QStringLiteral("โครง") + bad + QStringLiteral("การ");
        Row row(14);
        row[1] = QStringLiteral("1010101010") + bad + QStringLiteral("11");
        row[2] = QStringLiteral("งาน") + bad + QStringLiteral("ย่อย");
        row[3] = QStringLiteral("010") + bad + QStringLiteral("01");
        row[4] = QStringLiteral("F") + bad + QStringLiteral("01");
        row[5] = 1000;
        row[11] = QStringLiteral("ครู") + bad + QStringLiteral("ช่าง");
        row[12] = QStringLiteral("000000000111");
        row[13] = QStringLiteral("กิจกรรม") + bad + QStringLiteral("หลัก");
        input.rows = {row};
        const QString page = budgetplan::page(input);
        QVERIFY2(!page.contains(forbidden), qPrintable(page.mid(page.indexOf(forbidden) - 40, 80)));
        for (QChar c : page)
            QVERIFY(!c.isSurrogate());
        QVERIFY(!page.contains(QStringLiteral("&#")));
        for (const char *text : {"พ.ศ. 25x62", "กิจกรรมxหลัก", "สาขาxการสอน", "แผนxงาน", "ผลxผลิต", "โครงxการ",
                                 "1010101010x11", "งานxย่อย", "010x01", "Fx01", "ครูxช่าง"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
    }

    // From the database, through the dialog, and printed by LibreOffice.
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    const auto spoilt = [&stored](const QString &left, const QString &right) { return left + stored + right; };
    QString error;
    const QStringList updates = {
        QStringLiteral("update mis.Activity set Act_Name='%1', Remark='%2', Fund_Id='%3' where Act_Id='101010101011'")
            .arg(spoilt("งานย่อย", "หนึ่ง"), spoilt("ครู", "ช่าง"), spoilt("F", "01")),
        QStringLiteral("update mis.Department set Dep_Name='%1' where Dep_Id='01001'").arg(spoilt("สาขา", "การสอน")),
        QStringLiteral("update mis.ActivityType set ActivityType_Name='%1' where ActivityType_Id='10101010'")
            .arg(spoilt("กิจกรรม", "หลักก")),
        QStringLiteral("update mis.ProjectType set ProjectType_Name='%1' where ProjectType_Id='01010'")
            .arg(spoilt("โครงการ", "พัฒนาครู")),
        QStringLiteral("update mis.PlanSubType set PlanSubType_Name='%1' where PlanSubType_Id='010'")
            .arg(spoilt("ผลผลิต", "บัณฑิต")),
        QStringLiteral("update mis.PlanType set PlanType_Name='%1' where PlanType_Id='01'")
            .arg(spoilt("แผนงาน", "การศึกษา")),
    };
    for (const QString &sql : updates)
        QVERIFY2(year.db().exec("DB_MIS1", sql, &error), qPrintable(error));
    shell::state().browserCommand = QStringLiteral("firefox --new-window");
    const QStringList kept = {"งานย่อยหนึ่ง", "ครูช่าง", "F01", "สาขาการสอน", "กิจกรรมหลักก", "โครงการพัฒนาครู",
                              "ผลผลิตบัณฑิต", "แผนงานการศึกษา"};
    QString page;
    printPage("ID01010", "01001", "10101010", true, &page);
    if (QTest::currentTestFailed())
        return;
    QFile file(year.reportFolder() + QStringLiteral("BgRep1.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (char c : bytes)
        QVERIFY2((static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') || c == '\t' || c == '\n' || c == '\r',
                 qPrintable(QStringLiteral("control character %1 in the page").arg(int(c))));
    // Nothing stands in their place: the page has no "?" of its own.
    QVERIFY(!bytes.contains('?'));
    for (const QString &text : kept)
        QVERIFY2(page.contains(text), qPrintable(text));

    QString skip;
    const QString office = printingProgram(QStringLiteral("libreoffice"), &skip);
    if (office.isEmpty())
        QSKIP(qPrintable(skip));
    QTemporaryDir dir;
    const QString pdf = printedByOffice(office, m_officeProfile.path(), file.fileName(), dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList pages = pdfPages(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString printed = withoutBlanks(pages.join(QString()));
    for (const QString &text :
         {QStringLiteral("งานย่อยหนึ่ง"), QStringLiteral("สาขาการสอน"), QStringLiteral("โครงการพัฒนาครู")})
        QVERIFY2(printed.contains(text), qPrintable(text + u'\n' + pages.join(QString())));
}

// Texts of the data with characters that Windows-874 cannot hold (signs
// and Latin letters of Latin-1, an emoji, Latin letters with marks beyond
// Latin-1, Hebrew and Arabic) print as they are, in the headings of the first
// page and on every later page (the running line that a browser prints in
// the top margin, LibreOffice's page header); DEL and C1 controls in them
// are left out.
void TstBudgetPlan::charactersOutsideTheCodePage_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("chromium") << "chromium";
    QTest::newRow("libreoffice") << "libreoffice";
}

void TstBudgetPlan::charactersOutsideTheCodePage()
{
    QFETCH(QString, program);
    const QString department = QStringLiteral("ห้องเย็น 25°C ×2 café m²");
    const QString mainActivity = QStringLiteral("Łódź Ærø ½ שלום مرحبا");
    const QString subActivity = QStringLiteral("งานย่อย ¿Qué! 😀 ≤ 3");
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QString error;
    QVERIFY2(addRows(year, 30, &error), qPrintable(error)); // pages enough for a running line
    const QString updates[] = {
        QStringLiteral("update mis.Department set Dep_Name='%1' where Dep_Id='01001'")
            .arg(QStringLiteral("ห้องเย็น\u007F 25°C\u0085 ×2 café\u009F m²")),
        QStringLiteral("update mis.ActivityType set ActivityType_Name='%1' where ActivityType_Id='10101010'").arg(mainActivity),
        QStringLiteral("update mis.Activity set Act_Name='%1' where Act_Id='101010101011'").arg(subActivity),
    };
    for (const QString &sql : updates)
        QVERIFY2(year.db().exec("DB_MIS1", sql, &error), qPrintable(error));
    shell::state().browserCommand = QStringLiteral("firefox --new-window");
    QString page;
    printPage("ID01010", "01001", "10101010", true, &page);
    if (QTest::currentTestFailed())
        return;

    QFile file(year.reportFolder() + QStringLiteral("BgRep1.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains('?'));
    QVERIFY(!bytes.contains('\x7f'));
    QVERIFY2(bytes.contains(toCp874(QStringLiteral("<u>ห้องเย็น 25&deg;C &times;2 caf&eacute; m&sup2;</u>"))),
             bytes.constData());
    QVERIFY(bytes.contains("&#321;&oacute;d&#378;"));
    QVERIFY(bytes.contains("&#128512;"));
    // In the style: CSS escapes.
    QVERIFY(bytes.contains(toCp874(QStringLiteral("ห้องเย็น 25\\B0 C \\D7 2 caf\\E9  m\\B2 "))));

    QString skip;
    const QString executable = printingProgram(program, &skip);
    if (executable.isEmpty())
        QSKIP(qPrintable(skip));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("BgRep1.pdf"));
    if (program == QLatin1String("chromium"))
        printedByChromium(executable, file.fileName(), pdf, &error);
    else
        printedByOffice(executable, m_officeProfile.path(), file.fileName(), dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList pages = pdfPages(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(pages.size() >= 2, qPrintable(pages.join(u'\f')));
    for (qsizetype p = 0; p < pages.size(); ++p)
        QVERIFY2(withoutBlanks(pages[p]).contains(withoutBlanks(department)),
                 qPrintable(QStringLiteral("page %1:\n").arg(p + 1) + pages[p]));
    // pdftotext marks the right-to-left runs (U+202A to U+202E).
    const QString printed = withoutBlanks(pages.join(QString())).remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
    for (const QString &text : {mainActivity, subActivity})
        QVERIFY2(printed.contains(withoutBlanks(text)), qPrintable(text + u'\n' + pages.join(QString())));
}

QTEST_MAIN(TstBudgetPlan)
#include "tst_budgetplan.moc"
