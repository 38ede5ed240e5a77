// The request-summary dialog FORMIBGREPORT4: its controls, the filling step
// (years, budget types, the departments of the request database, trimmed),
// the factory that runs a subclass's filling step after construction, the
// values the print routines read, and a layout in which nothing is cut.
#include "../common/dialogcheck.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/yearonlyforms.h"
#include "reports/request/requestforms.h"
#include "shell/formregistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using budgetdb::TestDb;

namespace {

// Pairs an item's shown text with its data as a string, so a combo's whole contents can be
// compared as one string.
struct Item
{
    QString text, value;
};

// Reads every item in index order; item data without a value becomes an empty string through
// QVariant::toString.
QList<Item> itemsOf(const QComboBox *c)
{
    QList<Item> out;
    for (int i = 0; i < c->count(); ++i)
        out.append({c->itemText(i), c->itemData(i).toString()});
    return out;
}

// Joins the items as "text=value" with " | ", so the years give "2561=2561 | 2562=2562"; an empty
// list gives an empty string.
QString describe(const QList<Item> &items)
{
    QStringList s;
    for (const Item &i : items)
        s << i.text + QLatin1Char('=') + i.value;
    return s.join(QStringLiteral(" | "));
}

// A subclass that fills the boxes its own way, as the other summaries do.
class OwnFilling : public FORMIBGREPORT4
{
public:
    using FORMIBGREPORT4::FORMIBGREPORT4;
    // Counts each run, so the tests can check that the factory calls this override exactly once
    // and never the base filling as well.
    void POSTINIT() override
    {
        ++fillings;
        fillYears();
        fillBudgetTypes();
        // In the SQL LIKE pattern each '_' matches one character, so only ids ending in 000 are
        // listed: 01000 is kept and 01001 is not.
        fillDepartments(QStringLiteral("select Dep_Id,Dep_Name from mis.Department where dep_id like '__000' order by Dep_Id"));
        // The base dialog leaves the department box disabled, so enabling it shows that this
        // override ran.
        departmentCombo()->setEnabled(true);
    }
    // Empty, so nothing is printed from this subclass.
    void CMB_PRINT() override {}
    int fillings = 0;
};

} // namespace

class TstRequestDialog : public QObject
{
    Q_OBJECT

private slots:
    void filled_data();
    void filled();
    void failedDepartmentRead();
    void subclassFillsThroughTheFactory();
    void typedValues();
    void nothingCutAndFits();
    void yearOnly_data();
    void yearOnly();
};

// Runs filled once on each backend.
void TstRequestDialog::filled_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgres") << int(TestDb::PostgreSQL);
}

void TstRequestDialog::filled()
{
    QFETCH(int, backend);
    TestDb db(TestDb::Backend(backend), TestDb::Empty);
    BUDGETDB_REQUIRE(db);
    // Ids and names with blanks at either end are listed trimmed; faculty
    // rows (…000) are departments like the others, all in id order.
    QString error;
    // Rows go in out of id order, with blanks around names and after the id '01001 ', to check
    // both the trimming and the ordering.
    QVERIFY2(db.exec(QStringLiteral("DB_MIS2"),
                     QStringLiteral("insert into mis.Department (Dep_Id,Dep_Name) values "
                                    "('02001','  ภาควิชาเคมี  '),('01000','คณะครุศาสตร์'),('01001 ',' สาขาการสอน'),"
                                    "('02000','คณะวิทยาศาสตร์ ')"),
                     &error),
             qPrintable(error));
    // Created before the dialog, so it is already in place while the dialog is built and filled.
    scripted::ScriptedSeams ui;
    // The factory runs the filling step after construction, so the boxes below are already filled.
    std::unique_ptr<FORMIBGREPORT4> d(createRequestForm<FORMIBGREPORT4>());

    QCOMPARE(d->objectName(), QStringLiteral("FORMIBGREPORT4"));
    QCOMPARE(d->windowTitle(), QStringLiteral("สรุปคำขอเงินงบประมาณ"));
    QCOMPARE(d->findChild<QLabel *>("FIXEDTEXT10")->text(), QStringLiteral("ปีงบประมาณ"));
    QCOMPARE(d->findChild<QLabel *>("FIXEDTEXT11")->text(), QStringLiteral("ประเภทงบ"));
    QCOMPARE(d->findChild<QLabel *>("FIXEDTEXT12")->text(), QStringLiteral("หน่วยงาน"));
    QCOMPARE(d->findChild<QPushButton *>("CMB_PRINT"), d->printButton());
    QCOMPARE(d->printButton()->text(), QStringLiteral("แสดง/พิมพ์ รายงาน"));
    QCOMPARE(d->findChild<QComboBox *>("CBB_BGYEAR"), d->yearCombo());
    QCOMPARE(d->findChild<QComboBox *>("CBB_BGTYPE"), d->budgetTypeCombo());
    QCOMPARE(d->findChild<QComboBox *>("CBB_DEP_ID"), d->departmentCombo());

    // The last year in the list is the one selected.
    QCOMPARE(describe(itemsOf(d->yearCombo())), QStringLiteral("2561=2561 | 2562=2562"));
    QCOMPARE(d->yearValue(), QStringLiteral("2562"));
    QCOMPARE(describe(itemsOf(d->budgetTypeCombo())),
             QStringLiteral("งบแผ่นดิน=1 | งบเงินรายได้=2 | โครงการพิเศษ=4"));
    QCOMPARE(d->budgetTypeValue(), QStringLiteral("1"));
    QCOMPARE(d->budgetTypeText(), QStringLiteral("งบแผ่นดิน"));
    // "ทุกหน่วยงาน" with value ***** comes first; the rest are trimmed ('01001 ' becomes 01001)
    // and sorted by id.
    QCOMPARE(describe(itemsOf(d->departmentCombo())),
             QStringLiteral("ทุกหน่วยงาน=***** | คณะครุศาสตร์=01000 | สาขาการสอน=01001 | คณะวิทยาศาสตร์=02000 | "
                            "ภาควิชาเคมี=02001"));
    QCOMPARE(d->departmentValue(), QStringLiteral("*****"));
    QCOMPARE(d->departmentText(), QStringLiteral("ทุกหน่วยงาน"));
    // The department box is filled but stays disabled in this dialog.
    QVERIFY(!d->departmentCombo()->isEnabled());
    QVERIFY(d->yearCombo()->isEnabled());
    QVERIFY(d->budgetTypeCombo()->isEnabled());
    QVERIFY(d->printButton()->isEnabled());

    // Choosing another type gives its value and shown text.
    QVERIFY(ReportDialog::setComboValue(d->budgetTypeCombo(), QStringLiteral("4")));
    QCOMPARE(d->budgetTypeValue(), QStringLiteral("4"));
    QCOMPARE(d->budgetTypeText(), QStringLiteral("โครงการพิเศษ"));
}

void TstRequestDialog::failedDepartmentRead()
{
    TestDb db(TestDb::SQLite, TestDb::Empty);
    BUDGETDB_REQUIRE(db);
    QVERIFY(db.exec(QStringLiteral("DB_MIS2"), QStringLiteral("drop table mis.Department")));
    // Handles events left queued by earlier tests before the watch starts, so the count checked
    // later holds only this test's error.
    QCoreApplication::processEvents(); // what earlier tests left told
    scripted::ScriptedSeams ui;
    dbaccess::SqlErrorWatch watch;
    // The guard is told to expect the single error caused by the dropped Department table.
    dbaccess::SqlErrorGuard quiet;
    quiet.expect(1);
    std::unique_ptr<FORMIBGREPORT4> d(createRequestForm<FORMIBGREPORT4>());
    // The dialog opens all the same, with "ทุกหน่วยงาน" alone; one box says
    // that the departments could not be read.
    QCOMPARE(describe(itemsOf(d->departmentCombo())), QStringLiteral("ทุกหน่วยงาน=*****"));
    QCOMPARE(d->departmentValue(), QStringLiteral("*****"));
    QCOMPARE(watch.count(), 1);
    // The one box shows the read-failure text built from the error message that the watch caught.
    QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(watch.errors().first().message)});
}

void TstRequestDialog::subclassFillsThroughTheFactory()
{
    TestDb db(TestDb::SQLite, TestDb::Empty);
    BUDGETDB_REQUIRE(db);
    QVERIFY(db.exec(QStringLiteral("DB_MIS2"),
                    QStringLiteral("insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),"
                                   "('01001','สาขาการสอน')")));
    scripted::ScriptedSeams ui;
    shell::FormRegistry registry;
    // The registered name becomes the dialog's object name, as the check on objectName confirms.
    registerRequestForm<OwnFilling>(registry, QStringLiteral("FORMOWNFILLING"));
    QVERIFY(registry.contains(QStringLiteral("FORMOWNFILLING")));
    QVERIFY(!registry.isPlaceholder(QStringLiteral("FORMOWNFILLING")));
    std::unique_ptr<QDialog> created(registry.create(QStringLiteral("FORMOWNFILLING"), nullptr));
    // A null result would mean the registry built something other than the subclass.
    auto *d = dynamic_cast<OwnFilling *>(created.get());
    QVERIFY(d);
    // Named as registered; the subclass's filling ran once, in place of the base's.
    QCOMPARE(d->objectName(), QStringLiteral("FORMOWNFILLING"));
    // A count of 1 shows that the filling ran once even though the dialog was created through the
    // registry.
    QCOMPARE(d->fillings, 1);
    QCOMPARE(describe(itemsOf(d->departmentCombo())), QStringLiteral("ทุกหน่วยงาน=***** | คณะครุศาสตร์=01000"));
    QVERIFY(d->departmentCombo()->isEnabled());

    // Creating the subclass directly through the factory also runs its filling exactly once.
    std::unique_ptr<OwnFilling> direct(createRequestForm<OwnFilling>());
    QCOMPARE(direct->fillings, 1);

    // The summary by department: the same dialog and filling, its own name.
    std::unique_ptr<FORMIBGREPORT5> byDepartment(createRequestForm<FORMIBGREPORT5>());
    QCOMPARE(byDepartment->objectName(), QStringLiteral("FORMIBGREPORT5"));
    QCOMPARE(byDepartment->windowTitle(), QStringLiteral("สรุปคำขอเงินงบประมาณ"));
    QCOMPARE(describe(itemsOf(byDepartment->departmentCombo())),
             QStringLiteral("ทุกหน่วยงาน=***** | คณะครุศาสตร์=01000 | สาขาการสอน=01001"));
    QVERIFY(!byDepartment->departmentCombo()->isEnabled());
}

void TstRequestDialog::typedValues()
{
    TestDb db(TestDb::SQLite, TestDb::Empty);
    BUDGETDB_REQUIRE(db);
    scripted::ScriptedSeams ui;
    std::unique_ptr<FORMIBGREPORT4> d(createRequestForm<FORMIBGREPORT4>());
    // A text typed over the chosen item is the value the reports get.
    d->budgetTypeCombo()->setEditText(QStringLiteral("B"));
    QCOMPARE(d->budgetTypeValue(), QStringLiteral("B"));
    QCOMPARE(d->budgetTypeText(), QStringLiteral("B"));
    // An item's text typed in gives that item's value.
    d->budgetTypeCombo()->setEditText(QStringLiteral("โครงการพิเศษ"));
    QCOMPARE(d->budgetTypeValue(), QStringLiteral("4"));
    // An empty edit text gives an empty year, not the selected item's value.
    d->yearCombo()->setEditText(QString());
    QCOMPARE(d->yearValue(), QString());
    // No item has the text "01001", so the typed string is passed on unchanged.
    d->departmentCombo()->setEditText(QStringLiteral("01001"));
    QCOMPARE(d->departmentValue(), QStringLiteral("01001"));
}

void TstRequestDialog::nothingCutAndFits()
{
    // The demo database gives the department box many entries, so the layout check sees long
    // names.
    TestDb db(TestDb::SQLite, TestDb::Demo);
    BUDGETDB_REQUIRE(db);
    scripted::ScriptedSeams ui;
    std::unique_ptr<FORMIBGREPORT4> d(createRequestForm<FORMIBGREPORT4>());
    QVERIFY(d->departmentCombo()->count() > 1);
    // Returns one line for each problem found under the given key; the joined list is the failure
    // message.
    const QStringList problems = dialogcheck::problems(*d, QStringLiteral("formibgreport4"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TstRequestDialog::yearOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("by strategy") << "FORMIBGREPORT1" << "รายงานสรุปตามยุทธศาสตร์";
    // FORMIBGREPORT2 and FORMIBGREPORT3 share the same caption.
    QTest::newRow("by source") << "FORMIBGREPORT2" << "รายงานสรุปตามยุทธศาสตร์ (จำแนกตามแหล่งงบประมาณ)";
    QTest::newRow("by source and strategy") << "FORMIBGREPORT3" << "รายงานสรุปตามยุทธศาสตร์ (จำแนกตามแหล่งงบประมาณ)";
}

void TstRequestDialog::yearOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    scripted::ScriptedSeams ui;
    std::unique_ptr<YearOnlyRequestDialog> d;
    // Chooses the class by the last character of the row's name.
    if (name.endsWith(u'1'))
        d.reset(new FORMIBGREPORT1);
    else if (name.endsWith(u'2'))
        d.reset(new FORMIBGREPORT2);
    else
        d.reset(new FORMIBGREPORT3);
    QCOMPARE(d->objectName(), name);
    QCOMPARE(d->windowTitle(), caption);
    QCOMPARE(d->findChild<QLabel *>("FIXEDTEXT10")->text(), QStringLiteral("ปีงบประมาณ"));
    QCOMPARE(describe(itemsOf(d->yearCombo())), QStringLiteral("2561=2561 | 2562=2562"));
    QCOMPARE(d->yearValue(), QStringLiteral("2562"));
    // Year-only dialogs have no budget-type box, so the accessor returns null.
    QVERIFY(!d->budgetTypeCombo());
    QCOMPARE(d->printButton()->text(), QStringLiteral("แสดง/พิมพ์ รายงาน"));
    // The layout key is the form name in lower case, the same way "formibgreport4" is used above.
    const QStringList problems = dialogcheck::problems(*d, name.toLower());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstRequestDialog)
#include "tst_requestdialog.moc"
