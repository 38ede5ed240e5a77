// The spending action plan: the dialog FORM_REPBUDGET1 with its plan tree and
// lists, and the HTML page it writes, in both layouts.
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
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTreeWidget>

#include <algorithm>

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
    void demoPages_data();
    void demoPages();
    void printsWholeOnA4_data();
    void printsWholeOnA4();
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
    QVERIFY(bytes.contains("</style></head><body><center><table border=0 width=100%>"));
    QVERIFY(bytes.contains(toCp874(QStringLiteral("กิจกรรม"))));
    QVERIFY(!bytes.contains('\n'));
    const QString page = fromCp874(bytes);
    QVERIFY(page.endsWith("</table></td></tr></table></center></body></html>"));
    // The whole page against its reviewed dump, the same on every backend.
    const QString dump = comparePageDump(page, "disbursement", spendingPlan ? "budgetplan_months.txt" : "budgetplan_categories.txt");
    QVERIFY2(dump.isEmpty(), qPrintable(dump));

    // Letter 1: the general title, sub-activities of letters 1-6 with the
    // same characters 2-8: A1 (state side) and A4 (revenue side).
    QVERIFY(page.contains("<tr><td align=center><font size=5><br>แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ "
                          "พ.ศ. 2562 <br>ของ มหาวิทยาลัยวนาลีทอง<br></font></td></tr>"));
    QVERIFY(page.contains("<tr><td class=line><b>คณะ/หน่วยงาน <u>สาขาการสอน</u></b></td></tr>"
                          "<tr><td class=line><b>แผนงาน <u>แผนงานจัดการศึกษา</u></b></td></tr>"
                          "<tr><td class=line><b>ผลผลิต <u>ผลผลิตผู้สำเร็จการศึกษา</u></b></td></tr>"
                          "<tr><td class=line><b>งาน/โครงการ <u>โครงการพัฒนาครู</u></b></td></tr>"));
    // Texts from the database are escaped.
    QVERIFY(page.contains("</td><td ALIGN=Left>ครู &lt;b&gt;&amp;</td>"));
    const QString a1 = "<tr><td nowrap align=center>101010101011</td><td nowrap align=center>01001</td><td nowrap align=center>F01"
                       "</td><td ALIGN=left>งานย่อย 1</td><td ALIGN=Left>ครู &lt;b&gt;&amp;";
    const QString a4 = "<tr><td nowrap align=center>201010101061</td><td nowrap align=center>01001</td><td nowrap align=center>F03"
                       "</td><td ALIGN=left>งานย่อย 4</td><td ALIGN=Left>ตำรา";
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
        QCOMPARE(page.count("<tr><td align=center>&nbsp</td><td align=center>&nbsp</td><td align=center>&nbsp</td>"
                            "<td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td><td ALIGN=right>&nbsp</td>"
                            + months12 + "</tr>"),
                 9);
        QVERIFY(page.contains("<tr><td nowrap align=center colspan=5><b>รวมทั้งสิ้น</b></td><td nowrap align=right>" + money(1300)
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
        const QString group = "<tr><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
                              "<td ALIGN=center><b>%1</b></td><td ALIGN=Left>&nbsp</td><td ALIGN=center>&nbsp</td>"
                              + rightNbsp16 + "</tr>";
        QVERIFY(page.indexOf(group.arg("กิจกรรมหลัก ก")) < page.indexOf(a1));
        QVERIFY(page.indexOf(group.arg("กิจกรรมหลัก ข")) < page.indexOf(a4));
        QString a1Amounts, a4Amounts, totals;
        for (int c = 1; c <= 16; ++c) {
            a1Amounts += "<td nowrap align=right>" + money(c == 9 ? 1000 : 0) + "</td>";
            a4Amounts += "<td nowrap align=right>" + money(0) + "</td>";
        }
        QVERIFY(page.contains("<td nowrap align=center>งปม.</td>" + a1Amounts + "</tr>"));
        QVERIFY(page.contains("<td nowrap align=center>รายได้(พฐ.)</td>" + a4Amounts + "</tr>"));
        QCOMPARE(page.count("<td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td><td ALIGN=Left>&nbsp</td>"), 9);
        QVERIFY(page.contains("<tr><td nowrap align=center colspan=6><b>รวมทั้งสิ้น</b></td>" + a1Amounts + "</tr>"));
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
    // Every year the page names, in order: the title's, then the month row's.
    QStringList years;
    const QRegularExpression yearText(QStringLiteral("(?:พ\\.ศ\\. |<b>)(25\\d\\d)\\b"));
    for (auto it = yearText.globalMatch(page); it.hasNext();)
        years << it.next().captured(1);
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
    takeNode(form, "ID01010");
    takeRow(form.LISTDEPARTMENT(), "01001");
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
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
    takeNode(form, "ID01010");
    takeRow(form.LISTDEPARTMENT(), "01001");
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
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
    takeNode(form, "ID01010");
    takeRow(form.LISTDEPARTMENT(), "01001");
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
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
        takeNode(form, "ID01010");
        takeRow(form.LISTDEPARTMENT(), "01001");
        takeRow(form.LISTACTIVITYTYPE(), "10101010");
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
    takeNode(form, "ID01010");
    takeRow(form.LISTDEPARTMENT(), "01001");
    takeRow(form.LISTACTIVITYTYPE(), "10101010");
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
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        QSKIP("LibreOffice is not installed: the printing of the page is not checked");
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
    run(office,
        {QStringLiteral("-env:UserInstallation=file://") + m_officeProfile.path(), QStringLiteral("--headless"),
         QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
         dir.path(), file},
        &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString pdf = dir.filePath(QStringLiteral("BgRep1.pdf"));
    QVERIFY2(QFile::exists(pdf), "LibreOffice wrote no PDF: is libreoffice-writer-nogui installed?");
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
    const QRegularExpression kept(QStringLiteral("<td nowrap align=(?:right|center)>\\s*([0-9,.]+|[A-Z][0-9]+)</td>"));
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

QTEST_MAIN(TstBudgetPlan)
#include "tst_budgetplan.moc"
