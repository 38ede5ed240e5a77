// The project recording switch on the budget-request database (DB_MIS2), on
// SQLite and on the PostgreSQL server of the test script.
#include "admin_tests.h"

#include "db/testing/testdb.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "plan/formprojectlock1.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QPushButton>

using budgetdb::TestDb;

namespace {

// Each test builds its own empty TestDb, so a Lock1 value one case writes never reaches the next.
class TstProjectLock : public QObject
{
    Q_OBJECT

private slots:
    // init runs before every test function and every data row, so state left by one row never
    // leaks into the next.
    void init() { shell::resetSharedState(); }

    // Rows for switchFlag. For example, in "open, close recording" Lock1 starts as "0", so the box
    // opens unticked; the user ticks it, BT_SAVE shows the saved box, and Lock1 reads "1"
    // afterwards.
    void switchFlag_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("stored");    // Lock1 when the form opens; "none": no row
        QTest::addColumn<bool>("ticked");       // the box when the form opens
        QTest::addColumn<bool>("tick");         // what the user leaves in the box
        QTest::addColumn<QString>("message");   // the box shown by BT_SAVE
        QTest::addColumn<QString>("after");     // Lock1 after the save; "none": no row
        const QString saved = QStringLiteral("ทำการบันทึกเรียบร้อยแล้ว");
        const QString failed = QStringLiteral("ไม่สามรภบันทึกได้!");
        for (int backend : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
            const char *b = backend == TestDb::SQLite ? "SQLite" : "PostgreSQL";
            // Only SQLite runs all four rows; PostgreSQL runs just the first and the last.
            const bool every = backend == TestDb::SQLite;
            QTest::addRow("%s: open, close recording", b) << backend << "0" << false << true << saved << "1";
            if (every)
                QTest::addRow("%s: closed, open recording", b) << backend << "1" << true << false << saved << "0";
            if (every)
                QTest::addRow("%s: unchanged box writes again", b) << backend << "1" << true << true << saved << "1";
            if (every)
                QTest::addRow("%s: another value reads as open", b) << backend << "X" << false << false << saved << "0";
            // With no row the save reports failure as an Error box, the form stays open and no row
            // appears.
            QTest::addRow("%s: empty table", b) << backend << "none" << false << true << failed << "none";
        }
    }

    void switchFlag()
    {
        QFETCH(int, backend);
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        QFETCH(bool, tick);
        QFETCH(QString, message);
        QFETCH(QString, after);
        TestDb db(TestDb::Backend(backend), TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        const QString clear = QStringLiteral("delete from mis.ProjectLock1");
        // "none" empties the table; any other value overwrites Lock1 in every row with the stored
        // text.
        if (stored == QLatin1String("none"))
            QVERIFY(db.exec("DB_MIS2", clear));
        else
            QVERIFY(db.exec("DB_MIS2", "update mis.ProjectLock1 set Lock1='" + stored + "'"));
        dbaccess::SqlErrorGuard sqlGuard;
        // ui records the message boxes the form shows; the checks below read them through
        // ui.boxes.
        ScriptedSeams ui;

        FORMPROJECTLOCK1 form;
        form.show();
        auto *box = form.findChild<QCheckBox *>(QStringLiteral("CHECKBOX1"));
        QVERIFY(box);
        QCOMPARE(box->isChecked(), ticked);
        // Both the widget and the form's own accessor are checked, so the two must agree.
        QCOMPARE(form.CHECKBOX1(), ticked);
        // The box is clicked only when it differs from the wanted state, so the "unchanged box"
        // row saves without a toggle and still rewrites the value.
        if (box->isChecked() != tick)
            QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(form.CHECKBOX1(), tick);

        CLICK(&form, "BT_SAVE");
        QCOMPARE(ui.boxes.texts(), QStringList{message});
        // The expected result in the database decides the outcome: "none" means the save must
        // fail.
        const bool ok = after != QLatin1String("none");
        QCOMPARE(ui.boxes.shown.first().kind, ok ? seam::BoxKind::Information : seam::BoxKind::Error);
        if (ok)
            QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การบันทึกข้อมูล"));
        // The form closes only after a successful save.
        QCOMPARE(form.isVisible(), !ok);
        QCOMPARE(form.CHECKBOX1(), tick);
        const QVariant value = db.scalar("DB_MIS2", "select Lock1 from mis.ProjectLock1");
        // A missing row gives an invalid QVariant, which is compared as "none"; any other value is
        // trimmed before the comparison.
        QCOMPARE(value.isValid() ? value.toString().trimmed() : QStringLiteral("none"), after);
    }

    // BT_CLOSE throws away the ticked box: no message is shown and Lock1 keeps the "0" of the
    // empty database.
    void closeWritesNothing()
    {
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMPROJECTLOCK1 form;
        form.show();
        QTest::mouseClick(form.findChild<QCheckBox *>(QStringLiteral("CHECKBOX1")), Qt::LeftButton);
        CLICK(&form, "BT_CLOSE");
        QVERIFY(!form.isVisible());
        QVERIFY(ui.boxes.shown.isEmpty());
        QCOMPARE(db.scalar("DB_MIS2", "select Lock1 from mis.ProjectLock1").toString(), QStringLiteral("0"));
    }
};

} // namespace

ADMIN_TEST(TstProjectLock)
#include "tst_formprojectlock1.moc"
