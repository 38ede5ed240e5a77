// The action-plan summary dialogs FORMIBGREPORT8, 81, 82 and 83 on the
// request fixture (actionplanfixture.h), SQLite and PostgreSQL: the filling
// step, the print button, the filled working copy read back cell by cell
// (our reader and openpyxl), the rows inserted and deleted, the messages.
#include "expectedsheets.h"
#include "actionplanfixture.h"

#include "../common/dialogcheck.h"
#include "app/formlayers.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "sheetdump.h"
#include "reports/actionplan/formibgreport81.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/request/formibgreport4.h"
#include "shell/formregistry.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>

using budgetdb::TestDb;

namespace {

const QString kCopy = QStringLiteral("IBGReport8_p.xlsx");

// A dialog of the family as the main menu makes it: constructed, then its
// filling step.
std::unique_ptr<FORMIBGREPORT8> makeForm(int which)
{
    switch (which) {
    case 81:
        return std::unique_ptr<FORMIBGREPORT8>(createRequestForm<FORMIBGREPORT81>());
    case 82:
        return std::unique_ptr<FORMIBGREPORT8>(createRequestForm<FORMIBGREPORT82>());
    case 83:
        return std::unique_ptr<FORMIBGREPORT8>(createRequestForm<FORMIBGREPORT83>());
    default:
        return std::unique_ptr<FORMIBGREPORT8>(createRequestForm<FORMIBGREPORT8>());
    }
}

QStringList itemsOf(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
    return out;
}

// Presses the print button; empty when the report was shown, else what went wrong.
QString print(FORMIBGREPORT8 &form, ScriptedSeams &ui)
{
    QPushButton *button = form.printButton();
    QTest::mouseClick(button, Qt::LeftButton);
    if (!ui.boxes.shown.isEmpty())
        return QStringLiteral("boxes: ") + ui.boxes.texts().join(QLatin1Char('|'));
    if (!button->isEnabled())
        return QStringLiteral("print button left disabled");
    if (ui.launcher.started.size() != 1)
        return QStringLiteral("%1 viewer starts").arg(ui.launcher.started.size());
    return QString();
}

} // namespace

class TstActionPlanForms : public QObject
{
    Q_OBJECT

private slots:
    // The summaries only read: their data rows share one fixture per backend.
    void init()
    {
        if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("reports"))
            m_shared.release();
    }
    void cleanupTestCase() { m_shared.release(); }
    void filling();
    void reports_data();
    void reports();
    void detailWorkedExample();
    void oneActivityWithDetail();
    void yearAndBudgetTypeChangeNothing();
    void noData();
    void sharedWorkingCopy();
    void menuOpensRealForms();
    void dialogsShowWholeCaptions();

private:
    ActionPlanFixture &sharedFixture(int backend) { return m_shared.of(TestDb::Backend(backend)); }
    KeptYear<ActionPlanFixture> m_shared;
};

// The filling step: caption, years, budget types (disabled), "ทุกหน่วยงาน"
// and the faculties of the request database.
void TstActionPlanForms::filling()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    dbaccess::SqlErrorGuard sqlGuard;
    for (int which : {8, 81, 82, 83}) {
        auto form = makeForm(which);
        QCOMPARE(form->objectName(), QStringLiteral("FORMIBGREPORT%1").arg(which));
        QCOMPARE(form->windowTitle(), QStringLiteral("รายงานสรุปแผนปฏิบัติราชการ"));
        QCOMPARE(itemsOf(form->yearCombo()), (QStringList{"2561=2561", "2562=2562"}));
        QCOMPARE(form->yearValue(), QStringLiteral("2562"));
        QCOMPARE(itemsOf(form->budgetTypeCombo()),
                 (QStringList{"ทุกงบประมาณ=0", "งบแผ่นดิน=1", "งบเงินรายได้=2", "โครงการพิเศษ=4"}));
        QCOMPARE(form->budgetTypeValue(), QStringLiteral("0"));
        QVERIFY(!form->budgetTypeCombo()->isEnabled());
        QCOMPARE(itemsOf(form->departmentCombo()),
                 (QStringList{"ทุกหน่วยงาน=*****", "คณะครุศาสตร์=01000", "คณะวิทยาศาสตร์=02000"}));
        QCOMPARE(form->departmentValue(), QStringLiteral("*****"));
        QVERIFY(form->departmentCombo()->isEnabled());
    }
}

void TstActionPlanForms::reports_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("department");
    QTest::addColumn<int>("end"); // the row after the grand total
    for (int b : {TestDb::SQLite, TestDb::PostgreSQL}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s summary", name) << b << 8 << QStringLiteral("*****") << 42;
        QTest::addRow("%s summary faculty 01", name) << b << 8 << QStringLiteral("01000") << 26;
        QTest::addRow("%s by budget source", name) << b << 81 << QStringLiteral("*****") << 37;
        QTest::addRow("%s by tactic", name) << b << 82 << QStringLiteral("*****") << 34;
        QTest::addRow("%s detailed", name) << b << 83 << QStringLiteral("*****") << 37;
    }
}

void TstActionPlanForms::reports()
{
    QFETCH(int, backend);
    QFETCH(int, form);
    QFETCH(QString, department);
    QFETCH(int, end);
    ActionPlanFixture &fixture = sharedFixture(backend);
    BUDGETDB_REQUIRE(fixture);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    auto dialog = makeForm(form);
    QVERIFY(ReportDialog::setComboValue(dialog->departmentCombo(), department));
    const QString failure = print(*dialog, ui);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString path = fixture.reportFolder() + kCopy;
    QCOMPARE(ui.launcher.started.first().arguments.last(), path);

    const ExpectedSheet e = form == 8 ? expected::strategySheet(department == QLatin1String("*****"))
                            : form == 82 ? expected::tacticSheet()
                                         : expected::sourceSheet(form == 83);
    // The template's marker row 41 moves down by the inserted rows and up by
    // the deleted ones: the deletion takes every prepared row below the
    // grand total, so the marker ends in row end, right below it (the
    // comparison takes it as 12 + its inserted-rows argument).
    const QString diff = e.compare(path, 14, end - 12);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The title of the template above the data.
    xlsx::Reader book(path);
    QCOMPARE(book.value(1, 1).toString(), form == 83 ? QStringLiteral("รายงานสรุปแผนปฏิบัติราชการ (รายละเอียด)")
                                                     : QStringLiteral("รายงานสรุปแผนปฏิบัติราชการ"));
    QCOMPARE(book.value(3, 14).toString(), form == 83 ? QStringLiteral("รายละเอียดกิจกรรม") : QString());
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString name = QStringLiteral("ibgreport%1%2.txt").arg(form).arg(department == QLatin1String("*****") ? "" : "_faculty01");
    const QString dump = compareDump(path, QStringLiteral("tests/reports/actionplan/dumps"), name);
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
}

// Three activities, the first two in one request project, the third in
// another of the same department: headers 5-9, activities 10 and 11, the
// second project's header 12 and its activity 13, the grand total in 16;
// 2 × 3 + 700 = 706 planned rows: INSERTROWS(10, 670), DELETEROWSM(17, 710)
// to the block's last row, so the marker goes from row 41 to
// 41 + 670 - 694 = 17. The details stand
// in column 14 of rows 10, 11 and 13 alone.
void TstActionPlanForms::detailWorkedExample()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    QVERIFY(fixture.keepOnly({QStringLiteral("จัดอบรม"), QStringLiteral("ติดตามผล "), QStringLiteral("ค่ายวิชาการ")}));
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    auto dialog = makeForm(83);
    const QString failure = print(*dialog, ui);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ExpectedSheet e;
    e.text(5, 2, QStringLiteral("งบประมาณแผ่นดิน"));
    e.text(6, 3, QStringLiteral("คณะครุศาสตร์"));
    e.text(7, 4, QStringLiteral("เงินงบประมาณ"));
    e.text(8, 5, QStringLiteral("สาขาการสอน"));
    e.text(9, 6, QStringLiteral("620001 อบรมครู"));
    e.text(10, 8, QStringLiteral("  - 1 จัดอบรม"));
    e.text(11, 8, QStringLiteral("  - 2 ติดตามผล"));
    e.text(12, 6, QStringLiteral("620002 ค่ายวิชาการ"));
    e.text(13, 8, QStringLiteral("  - 1 ค่ายวิชาการ"));
    e.text(16, 8, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    for (int r = 5; r <= 8; ++r)
        expected::five(e, r, 2100, 500, 500, 600, 500);
    expected::five(e, 9, 1700, 400, 400, 500, 400);
    expected::five(e, 10, 1200, 300, 300, 300, 300);
    expected::five(e, 11, 500, 100, 100, 200, 100);
    expected::five(e, 12, 400, 100, 100, 100, 100);
    expected::five(e, 13, 400, 100, 100, 100, 100);
    expected::five(e, 16, 2100, 500, 500, 600, 500);
    e.text(10, 14, ActionPlanFixture::richDetailText());
    e.text(11, 14, ActionPlanFixture::plainDetail());
    e.text(13, 14, ActionPlanFixture::richDetailText());
    const QString diff = e.compare(fixture.reportFolder() + kCopy, 14, 17 - 12);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// One activity (faculty 02 holds a6 alone): header rows 5-9, the activity
// in row 10, the grand total in 13; DELETEROWSM(14, 706) after 666
// inserted rows puts the marker in row 41 + 666 - 693 = 14.
void TstActionPlanForms::oneActivityWithDetail()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    auto dialog = makeForm(83);
    QVERIFY(ReportDialog::setComboValue(dialog->departmentCombo(), QStringLiteral("02000")));
    const QString failure = print(*dialog, ui);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ExpectedSheet e;
    e.text(6, 3, QStringLiteral("คณะวิทยาศาสตร์"));
    e.text(7, 4, QStringLiteral("เงินบริจาค"));
    e.text(8, 5, QStringLiteral("ภาควิชาเคมี"));
    e.text(9, 6, QStringLiteral("620003 วิจัยชุมชน"));
    e.text(10, 8, QStringLiteral("  - 1 ลงพื้นที่"));
    e.text(10, 14, ActionPlanFixture::otherPlainDetail());
    e.text(13, 8, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    for (int r : {5, 6, 7, 8, 9, 10, 13})
        expected::five(e, r, 300.5, 100, 100, 100.5, 0);
    const QString diff = e.compare(fixture.reportFolder() + kCopy, 14, 14 - 12);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// The year and budget-type boxes are not read: the same sheet whatever they show.
void TstActionPlanForms::yearAndBudgetTypeChangeNothing()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    auto dialog = makeForm(81);
    QVERIFY(ReportDialog::setComboValue(dialog->yearCombo(), QStringLiteral("2561")));
    QVERIFY(ReportDialog::setComboValue(dialog->budgetTypeCombo(), QStringLiteral("4")));
    const QString failure = print(*dialog, ui);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The grand total in row 36, the marker right below it.
    const QString diff = expected::sourceSheet(false).compare(fixture.reportFolder() + kCopy, 14, 37 - 12);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// No request activity (also for a faculty without any): the box, no workbook.
void TstActionPlanForms::noData()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    QVERIFY(fixture.db().exec(QStringLiteral("DB_MIS2"), QStringLiteral("delete from mis.ProjectACT where Act_name<>'ลงพื้นที่'")));
    dbaccess::SqlErrorGuard sqlGuard;
    for (int which : {8, 81, 82, 83}) {
        ScriptedSeams ui;
        auto dialog = makeForm(which);
        QVERIFY(ReportDialog::setComboValue(dialog->departmentCombo(), QStringLiteral("01000")));
        dialog->printButton()->click();
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
        QVERIFY(dialog->printButton()->isEnabled());
        QVERIFY(ui.launcher.started.isEmpty());
        QVERIFY(!QFile::exists(fixture.reportFolder() + kCopy));
    }
}

// Every summary fills "IBGReport8_p.xlsx": while it is open in a
// spreadsheet program, the others refuse and write nothing.
void TstActionPlanForms::sharedWorkingCopy()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    ScriptedSeams ui;
    auto first = makeForm(8);
    first->printButton()->click();
    QCOMPARE(ui.launcher.started.size(), 1);
    const QByteArray before = [&] {
        QFile f(fixture.reportFolder() + kCopy);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QFile lock(fixture.reportFolder() + QStringLiteral(".~lock.IBGReport8_p.xlsx#"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    for (int which : {81, 82, 83}) {
        ui.boxes.shown.clear();
        auto other = makeForm(which);
        other->printButton()->click();
        QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(fixture.reportFolder() + kCopy, lock.fileName())});
        QVERIFY(other->printButton()->isEnabled());
    }
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile after(fixture.reportFolder() + kCopy);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

// The main menu's commands 22609 and 22610 open the real dialogs; 82 and 83
// are registered too (their commands stay disabled), each made with its
// filling step. Each is a request-summary dialog FORMIBGREPORT4 with the
// filling step and the print of the action plan.
void TstActionPlanForms::menuOpensRealForms()
{
    shell::FormRegistry registry;
    registerAllForms(registry);
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    for (const char *name : {"FORMIBGREPORT8", "FORMIBGREPORT81", "FORMIBGREPORT82", "FORMIBGREPORT83"}) {
        QVERIFY2(registry.contains(name) && !registry.isPlaceholder(name), name);
        std::unique_ptr<QDialog> form(registry.create(name, nullptr));
        QVERIFY(form);
        QCOMPARE(QString(form->metaObject()->className()), QString::fromLatin1(name));
        QVERIFY2(form->inherits("FORMIBGREPORT4"), name);
        QVERIFY2(qobject_cast<FORMIBGREPORT4 *>(form.get()), name);
        QVERIFY2(qobject_cast<FORMIBGREPORT8 *>(form.get()), name);
        QCOMPARE(form->windowTitle(), QStringLiteral("รายงานสรุปแผนปฏิบัติราชการ"));
        QCOMPARE(form->findChild<QComboBox *>(QStringLiteral("CBB_DEP_ID"))->count(), 3);
    }
}

// The dialogs as a user sees them (pictures in <build>/screenshots/).
void TstActionPlanForms::dialogsShowWholeCaptions()
{
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    ScriptedSeams ui;
    QStringList problems;
    for (int which : {8, 83}) {
        auto form = makeForm(which);
        problems << dialogcheck::problems(*form, QStringLiteral("formibgreport%1").arg(which));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstActionPlanForms)
#include "tst_actionplanforms.moc"
