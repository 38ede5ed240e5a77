// The disbursement reports by project (FORMBGREPORT4) and by sub-activity
// (FORMBGREPORT5) on the hand-made year of reportfixture.h, cell by cell.
#include "reportfixture.h"

#include "../common/dialogcheck.h"
#include "controls/qz_listview.h"
#include "reports/disbursement/form_repbudget1.h"
#include "reports/disbursement/formbgreport1.h"

#include "app/formlayers.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"
#include "reports/disbursement/projectreport.h"
#include "reports/common/runobserver.h"
#include "shell/formregistry.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <memory>

using budgetdb::TestDb;

namespace {

// Counts the report runs that end while it lives.
class RunCount : public RunObserver
{
public:
    // Registers the counter through setRunObserver for as long as it lives and clears the observer
    // in the destructor, so only runs that end within the test's scope raise ended.
    RunCount() { setRunObserver(this); }
    ~RunCount() override { setRunObserver(nullptr); }
    void runEnded(const RunTimes &) override { ++ended; }
    int ended = 0;
};

// Builds the expected cells of either report from row 5 on, because each helper advances r before
// it writes. By project the last row is 21; by sub-activity it is 27, since sub adds six rows
// prefixed "   - ". These are the ranges that the comment in reports relies on.
ExpectedSheet projectSheet(bool bySubActivity)
{
    ExpectedSheet e;
    if (bySubActivity)
        e.text(1, 1, QStringLiteral("รายงานการเบิกจ่ายงบประมาณ (แยกตามกิจกรรมหลัก/กิจกรรมรอง)"));
    e.text(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
    int r = 4;
    auto faculty = [&](const QString &name) { e.text(++r, 1, name); e.bold(r, 1, 1); };
    // An empty department name writes no text but still takes and bolds a row, which the 03001
    // header below depends on.
    auto department = [&](const QString &name) { if (!name.isEmpty()) e.text(r + 1, 2, name); e.bold(++r, 2, 2); };
    // Budget-type headers sit in column 2, framed by "   *** " and " ***".
    auto type = [&](const QString &name) { e.text(++r, 2, "   *** " + name + " ***"); e.bold(r, 2, 2); };
    auto row = [&](const QString &text, double b, double in, double out, double net, double paid) {
        e.text(++r, 2, text);
        e.figures(r, b, in, out, net, paid);
    };
    auto sub = [&](const QString &text, double b, double in, double out, double net, double paid) {
        if (bySubActivity)
            row("   - " + text, b, in, out, net, paid);
    };
    const QString state = QStringLiteral("งบประมาณแผ่นดิน"), revenue = QStringLiteral("เงินรายได้");
    faculty(QStringLiteral("คณะครุศาสตร์"));
    department(QStringLiteral("สาขาการสอน"));
    type(state);
    row(QStringLiteral("10101010 กิจกรรมหลัก ก"), 1000, 100, 0, 1100, 200);
    sub(QStringLiteral("101010101011 งานย่อย 1"), 1000, 100, 0, 1100, 200);
    row(QStringLiteral("10101020"), 500, 0, 50, 450, 0); // no name in mis.ActivityType
    sub(QStringLiteral("101010201011 งานย่อย 2"), 500, 0, 50, 450, 0);
    type(revenue);
    row(QStringLiteral("20101010 กิจกรรมหลัก ข"), 300, 0, 0, 300, 100);
    sub(QStringLiteral("201010101061 งานย่อย 4"), 300, 0, 0, 300, 100);
    department(QStringLiteral("สาขาจิตวิทยา"));
    type(state);
    row(QStringLiteral("10101010 กิจกรรมหลัก ก"), 2000, 0, 0, 2000, 330);
    sub(QStringLiteral("101010101012 งานย่อย 3"), 2000, 0, 0, 2000, 330);
    faculty(QStringLiteral("คณะวิทยาศาสตร์"));
    department(QStringLiteral("ภาควิชาเคมี"));
    type(state);
    // A main activity with all five figures zero is still expected as a row.
    row(QStringLiteral("10101010 กิจกรรมหลัก ก"), 0, 0, 0, 0, 0);
    sub(QStringLiteral("101010101013"), 0, 0, 0, 0, 0); // no act_name
    // 03001: no faculty row; its department header has an empty name.
    department(QString());
    type(revenue);
    row(QStringLiteral("20101010 กิจกรรมหลัก ข"), 400, 0, 0, 400, 40);
    sub(QStringLiteral("201010101012 งานย่อย 6"), 400, 0, 0, 400, 40);
    return e;
}

} // namespace

// Each private slot is a test. A slot ending in _data fills the table that its namesake reads
// through QFETCH, and the test runs once per row.
class TstProjectReports : public QObject
{
    Q_OBJECT

private slots:
    void reports_data();
    void reports();
    void rowsWithoutWorkbook_data();
    void rowsWithoutWorkbook();
    void sharedWorkingCopy();
    void refusals_data();
    void refusals();
    void typedAsOfYears_data();
    void typedAsOfYears();
    void menuOpensRealForms();
    void dialogsShowWholeCaptions();
};

void TstProjectReports::reports_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("bySubActivity");
    // Two backends times two reports give four rows, named like "sqlite by sub-activity".
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s by project", name) << b << false;
        QTest::addRow("%s by sub-activity", name) << b << true;
    }
}

void TstProjectReports::reports()
{
    QFETCH(int, backend);
    QFETCH(bool, bySubActivity);
    FixtureYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;

    // FORMBGREPORT5 is held through a FORMBGREPORT4 pointer, so it derives from FORMBGREPORT4 and
    // one test body serves both forms.
    std::unique_ptr<FORMBGREPORT4> form(bySubActivity ? new FORMBGREPORT5 : new FORMBGREPORT4);
    QCOMPARE(form->objectName(), bySubActivity ? QStringLiteral("FORMBGREPORT5") : QStringLiteral("FORMBGREPORT4"));
    // The as-of field starts at 15/05/2562, the date in the heading that projectSheet expects.
    QCOMPARE(form->TXT_START_DATE(), QStringLiteral("15/05/2562"));
    auto *print = form->findChild<QPushButton *>(QStringLiteral("CMB_PRINT"));
    // The test clicks the button rather than calling the slot. Afterwards there must be no box,
    // the button must be enabled again and exactly one workbook must have been handed to the
    // launcher.
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(print->isEnabled());
    QCOMPARE(ui.launcher.started.size(), 1);

    // n = M + F + D + T·F (+ S) = 6 + 2 + 4 + 6 (+ 6) = 18 (24): 11 (17) rows
    // inserted; the rows written, 5-21 (5-27), leave one planned row empty,
    // which is removed: the marker stands right below the last row, as if
    // 10 (16) rows had been inserted.
    const QString diff = projectSheet(bySubActivity)
                             .compare(year.reportFolder() + "BGReport4_p.xlsx", 9, bySubActivity ? 16 : 10);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dump = compareDump(year.reportFolder() + "BGReport4_p.xlsx",
                                     bySubActivity ? QStringLiteral("bysubactivity.txt") : QStringLiteral("byproject.txt"));
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

// The rows of both reports from their queries, without a dialog or a
// workbook.
void TstProjectReports::rowsWithoutWorkbook_data()
{
    QTest::addColumn<bool>("bySubActivity");
    QTest::newRow("by project") << false;
    QTest::newRow("by sub-activity") << true;
}

void TstProjectReports::rowsWithoutWorkbook()
{
    QFETCH(bool, bySubActivity);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    byproject::Input input;
    input.bySubActivity = bySubActivity;
    // The same day appears twice: the SQL date in the Christian era and the text in the Buddhist
    // era, since 2019 + 543 = 2562.
    input.asOfSql = QStringLiteral("2019-05-15");
    input.asOfText = QStringLiteral("15/05/2562");
    // The run gets no dialog and no button; only its connection and its reads are used here.
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    const byproject::Data data = byproject::read(run, input);
    // 18 and 24 are the planned rows n from the formula in reports, without and with the six
    // sub-activity rows.
    QCOMPARE(byproject::plannedRows(data), bySubActivity ? 24 : 18);
    // The same expected sheet, compared against the built rows instead of a saved workbook.
    const QString diff = projectSheet(bySubActivity).compare(byproject::rows(data, input), 9);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Both reports fill "BGReport4_p.xlsx": while one is open, the other refuses.
void TstProjectReports::sharedWorkingCopy()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGREPORT4 byProject;
    byProject.CMB_PRINT();
    QCOMPARE(ui.launcher.started.size(), 1);
    // The lock is created only after the first report has written and launched its copy. It is
    // empty, so no holder can be read from it, and the box names the copy and the lock instead.
    QFile lock(year.reportFolder() + "~$BGReport4_p.xlsx");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    FORMBGREPORT5 bySub;
    bySub.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(year.reportFolder() + "BGReport4_p.xlsx", lock.fileName())});
    // The launch count stays at one, so the second report opened nothing.
    QCOMPARE(ui.launcher.started.size(), 1);
    QVERIFY(bySub.findChild<QPushButton *>(QStringLiteral("CMB_PRINT"))->isEnabled());
}

void TstProjectReports::refusals_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("emptyYear");
    QTest::addColumn<QString>("box");
    // Day 32 fails as a date and gets the same box as a year with no data, not the
    // incomplete-input box that a blank field gets.
    QTest::newRow("date not valid") << "32/01/2562" << false << "ไม่พบข้อมูลที่ต้องการ!";
    QTest::newRow("blank date") << "  /  /    " << false << "ใส่ข้อมูลยังไม่ครบ!";
    QTest::newRow("no main activity") << "15/05/2562" << true << "ไม่พบข้อมูลที่ต้องการ!";
}

void TstProjectReports::refusals()
{
    QFETCH(QString, date);
    QFETCH(bool, emptyYear);
    QFETCH(QString, box);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    // Deleting every row of mis.Activity in the current year's database leaves the report no main
    // activity to list.
    if (emptyYear)
        QVERIFY(year.db().exec("DB_MIS1", "delete from mis.Activity"));
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMBGREPORT5 form;
    form.setTXT_START_DATE(date);
    form.CMB_PRINT();
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QVERIFY(form.findChild<QPushButton *>(QStringLiteral("CMB_PRINT"))->isEnabled());
    // Each refusal happens before any working copy is written.
    QVERIFY(!QFile::exists(year.reportFolder() + "BGReport4_p.xlsx"));
}

// The as-of date takes Buddhist-era years 2500 to 2642 only. A Christian year
// typed by habit (30/09/2019 would count no disbursement at all) is refused
// before anything is read: the box, the focus on the date with its hint, no
// run, no workbook. Typed through the dialog's widgets.
void TstProjectReports::typedAsOfYears_data()
{
    QTest::addColumn<bool>("bySubActivity");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    for (bool bySub : {false, true}) {
        // Returns the new QTestData so that each call can stream the remaining two columns. The
        // row name joins the form class and the case, as in "FORMBGREPORT5: Christian year".
        const auto row = [bySub](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(bySub ? "FORMBGREPORT5" : "FORMBGREPORT4",
                                                                          QLatin1String(what))))
                << bySub;
        };
        row("Christian year") << "30/09/2019" << true;
        row("year before 2500") << "31/12/2499" << true;
        row("year after 2642") << "01/01/2643" << true;
        row("Buddhist-era year") << "30/09/2562" << false;
    }
}

void TstProjectReports::typedAsOfYears()
{
    QFETCH(bool, bySubActivity);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    // Lets a refusal be shown to end no run at all.
    RunCount runs;
    std::unique_ptr<FORMBGREPORT4> form(bySubActivity ? new FORMBGREPORT5 : new FORMBGREPORT4);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QLineEdit *date = form->asOfEdit();
    QCOMPARE(date->toolTip(), QStringLiteral("วัน/เดือน/ปี พ.ศ. เช่น 31/12/2562"));
    // Select-all and Delete empty the field, and Home puts the cursor at its start, so the typed
    // keys fill the field from its first position as a user's would.
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClick(date, Qt::Key_Home);
    QTest::keyClicks(date, typed);
    QCOMPARE(form->TXT_START_DATE(), typed);
    // Focus goes to the print button first, so the later check that focus sits on the date proves
    // the refusal moved it there.
    form->printButton()->setFocus();
    QTest::mouseClick(form->printButton(), Qt::LeftButton);
    const QString copy = year.reportFolder() + "BGReport4_p.xlsx";
    // For an accepted date there must be no box, one ended run, one launch and the working copy on
    // disk; the refusal checks below do not apply.
    if (!refused) {
        QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
        QCOMPARE(runs.ended, 1);
        QCOMPARE(ui.launcher.started.size(), 1);
        QVERIFY(QFile::exists(copy));
        return;
    }
    QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
    // The box belongs, by object name, to the dialog that refused.
    QCOMPARE(ui.boxes.shown[0].ownerName, form->objectName());
    // Nothing was read: no run began; nothing was written or opened.
    QCOMPARE(runs.ended, 0);
    QVERIFY(!QFile::exists(copy));
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(form->printButton()->isEnabled());
    QCOMPARE(form->focusWidget(), date);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("วัน/เดือน/ปี พ.ศ. เช่น 31/12/2562"));
    // Hidden so that the tooltip does not linger into the next data row.
    QToolTip::hideText();
    // The typed text is not cleared or replaced.
    QCOMPARE(form->TXT_START_DATE(), typed); // the text stays for correction
}

void TstProjectReports::menuOpensRealForms()
{
    shell::FormRegistry registry;
    registerAllForms(registry);
    // Each of the four forms must be registered as a real form, not a placeholder; a failure
    // reports the form's name.
    for (const char *name : {"FORM_REPBUDGET1", "FORMBGREPORT1", "FORMBGREPORT4", "FORMBGREPORT5"}) {
        QVERIFY2(registry.contains(name) && !registry.isPlaceholder(name), name);
    }
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    std::unique_ptr<QDialog> form(registry.create("FORMBGREPORT5", nullptr));
    QVERIFY(form);
    // The class name of the created dialog proves that the registry built the real FORMBGREPORT5.
    QCOMPARE(QString(form->metaObject()->className()), QStringLiteral("FORMBGREPORT5"));
    QCOMPARE(form->windowTitle(), QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามกิจกรรม)"));
}

// The report dialogs of this area as a user sees them (pictures in
// <build>/screenshots/).
void TstProjectReports::dialogsShowWholeCaptions()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMBGREPORT1 byType;
    // Problems from all four dialogs are collected before a single verdict, so one failing dialog
    // does not hide the others.
    QStringList problems = dialogcheck::problems(byType, QStringLiteral("formbgreport1"));
    FORMBGREPORT4 byProject;
    problems << dialogcheck::problems(byProject, QStringLiteral("formbgreport4"));
    FORMBGREPORT5 bySub;
    problems << dialogcheck::problems(bySub, QStringLiteral("formbgreport5"));
    FORM_REPBUDGET1 plan;
    problems << dialogcheck::problems(plan, QStringLiteral("form_repbudget1"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(byType.LISTVIEW1()->ITEMCOUNT(), 3);
}

// QTEST_MAIN supplies main, which creates the application object and runs every private slot in
// turn.
QTEST_MAIN(TstProjectReports)
#include "tst_projectreports.moc"
