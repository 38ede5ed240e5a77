// The main window and what its menu opens, the budget-year dialog, and the
// settings and start values that the main window's constructor loads.
#include "foundation/testing/scripted.h"
#include "tests/shell/menuprobe.h"
#include "tests/shell/testfiles.h"
#include "shell/form_enterpassword.h"
#include "shell/formchangbyear.h"
#include "shell/formregistry.h"
#include "shell/mainmenu.h"
#include "shell/mainwindow.h"
#include "shell/sharedstate.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// QtTest case for the shell forms; every slot runs with the temporary folder as working folder, so
// a settings file or database in the real working folder cannot change the results.
class TstShellForms : public QObject
{
    Q_OBJECT
private:
    // Becomes the working folder for the whole case; it is deleted with the test object, after
    // cleanupTestCase has made the earlier folder current again.
    QTemporaryDir m_dir;
    QString m_home;

private slots:
    void initTestCase()
    {
        // Without a valid temporary folder the slots would run in the real working folder and
        // could read or remove its files.
        QVERIFY(m_dir.isValid());
        m_home = QDir::currentPath();
        // The working folder: no settings file, no database.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // Runs once per run, before any slot builds a main window or a menu, and fills the
        // process-wide registry instance.
        shell::registerShellForms(shell::FormRegistry::instance());
    }
    void cleanupTestCase() { QDir::setCurrent(m_home); }
    // Runs before every slot and every data row, so a user, year or settings file from one row
    // cannot reach the next.
    void init()
    {
        shell::resetSharedState();
        // settingsFile writes this file only for rows with content, so it must be gone beforehand
        // for the "no file" row to mean no file.
        QFile::remove(QStringLiteral("Tarvolunex.Dat"));
    }

    // Each row gives the user id, the working year when the dialog opens, the year picked, the
    // button clicked, the expected working year and the read-only flag. For example, user 10001 at
    // 2562 picking 2561 and saving ends at 2561 and read-only; administrator 00000 doing the same
    // ends at 2561 but not read-only.
    void budgetYearDialog_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("working");   // working year when the dialog opens
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("year");      // working year afterwards
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("user picks past year") << "10001" << "2562" << "2561" << "BT_SAVE" << "2561" << true;
        QTest::newRow("user back to current") << "10001" << "2561" << "2562" << "BT_SAVE" << "2562" << false;
        QTest::newRow("administrator picks past") << "00000" << "2562" << "2561" << "BT_SAVE" << "2561" << false;
        // Close keeps 2562 although 2561 was picked; the readOnly column is not read for close
        // rows, which compare against the flag from before.
        QTest::newRow("close changes nothing") << "10001" << "2562" << "2561" << "BT_CLOSE" << "2562" << false;
    }
    void budgetYearDialog()
    {
        QFETCH(QString, user);
        QFETCH(QString, working);
        QFETCH(QString, pick);
        QFETCH(QString, button);
        QFETCH(QString, year);
        QFETCH(bool, readOnly);
        // ui.boxes records the message boxes shown while ui lives; the checks below read them.
        ScriptedSeams ui;
        SharedState &g = shell::state();
        g.gcUserId = user;
        // Set before the dialog is built, because the dialog preselects the working year it finds
        // at construction.
        shell::setWorkingBudgetYear(working);
        // Kept so the close case can show the flag did not change.
        const bool flagBefore = g.glYearReadOnly;

        FORMCHANGBYEAR dlg(nullptr);
        auto *combo = dlg.findChild<QComboBox *>(QStringLiteral("CBB_BGYEAR"));
        QVERIFY(combo);
        // Exactly two years, 2561 then 2562, and no free text, so only listed years can be chosen.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("2561"));
        QCOMPARE(combo->itemText(1), QStringLiteral("2562"));
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->currentText(), working); // the working year is preselected
        // findText gives -1 for an unlisted year, which would clear the selection; every row picks
        // a listed year.
        combo->setCurrentIndex(combo->findText(pick));
        // The row's button name must match an objectName in the dialog, or findChild returns null.
        dlg.findChild<QPushButton *>(button)->click();

        QCOMPARE(g.gcBudgetYear, year);
        // Save accepts and shows one information box whose text ends with the picked year; close
        // rejects and shows no box.
        if (button == QLatin1String("BT_SAVE")) {
            QCOMPARE(g.glYearReadOnly, readOnly);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(ui.boxes.shown.size(), 1);
            QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Information);
            QCOMPARE(ui.boxes.shown.first().text, QStringLiteral("เปลี่ยนปีงบประมาณเป็น ") + pick);
            QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การเปลี่ยนปีงบประมาณ"));
        } else {
            QCOMPARE(g.glYearReadOnly, flagBefore);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(ui.boxes.shown.isEmpty());
        }
    }

    // Fixed captions, tooltips and the window colour RGB 205, 254, 254 of the year dialog.
    void budgetYearDialogLooks()
    {
        FORMCHANGBYEAR dlg(nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("เลือกปีงบประมาณ"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BT_SAVE"))->text(), QStringLiteral("บันทึก"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BT_SAVE"))->toolTip(),
                 QStringLiteral("ทำการบันทึกข้อมูล"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BT_CLOSE"))->text(), QStringLiteral("ปิด"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BT_CLOSE"))->toolTip(),
                 QStringLiteral("ปิดหน้าจอนี้"));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("FIXEDTEXT10"))->text(), QStringLiteral("ปีงบประมาณ"));
        QCOMPARE(dlg.palette().color(QPalette::Window), QColor(205, 254, 254));
    }

    void mainWindowStart()
    {
        // A stale past year before construction, so the check below shows the constructor resets
        // the working year to the current one.
        shell::state().gcBudgetYear = QStringLiteral("2561");
        MAINWINDOW w;
        // Compared exactly, trailing blank included.
        QCOMPARE(w.windowTitle(), QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (2562) QH "));
        QCOMPARE(w.objectName(), QStringLiteral("MAINWINDOW"));
        // 556 x 381, wider where the caption needs it in the real font.
        QCOMPARE(w.height(), 381);
        QVERIFY(w.width() >= 556);
        // The width must also fit the whole title in the window's own font.
        QVERIFY(w.width() >= w.fontMetrics().horizontalAdvance(w.windowTitle()));
        QVERIFY(w.menuBar() == w.mainMenu());
        QVERIFY(!w.windowIcon().isNull());
        // PREINIT: working year = current year, letter sets.
        const SharedState &g = shell::state();
        QCOMPARE(g.gcBudgetYear, g.gcCurBudgetYear);
        QCOMPARE(g.gcIncomeLimitActTypes, QStringLiteral("-"));
        QCOMPARE(g.gcGfCodeActTypes, QStringLiteral("1HIJKLRS"));
        QCOMPARE(g.gcNoGfCodeActTypes, QStringLiteral("23459ABCMNOPQTUVWXZ"));
        QVERIFY(g.gaPaidSubType.isEmpty()); // no database here
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("TIME")));
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("MEMORY")));
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("KEYBOARDSTATE")));
    }

    // One row per menu entry whose binding is neither Popup nor Method, named by its numeric id.
    // Entries disabled at start expect no form (empty string); the others expect a form whose
    // objectName equals the entry's name.
    void menuCommandOpens_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("opens"); // objectName of the form shown, empty for none
        for (const MainMenuEntry &e : MAINMENU::entries()) {
            if (e.binding == MenuBinding::Popup || e.binding == MenuBinding::Method)
                continue;
            const bool enabled = !MAINMENU::disabledAtStart().contains(e.id);
            QTest::newRow(QByteArray::number(e.id).constData())
                << e.id << (enabled ? e.name : QString());
        }
    }
    void menuCommandOpens()
    {
        QFETCH(int, id);
        QFETCH(QString, opens);
        // The probe picks the entry and reports the form shown, whether the main window owned it,
        // whether it was destroyed afterwards, and how many handlers went unused.
        const MenuProbe probe = MenuProbe::pick(id);
        QCOMPARE(probe.shown, opens);
        if (!opens.isEmpty()) {
            QVERIFY(probe.ownedByMainWindow);
            QVERIFY(probe.destroyedAfterwards);
        }
        // A disabled entry leaves exactly one handler unused; an entry that opens a form leaves
        // none.
        QCOMPARE(probe.unusedHandlers, opens.isEmpty() ? 1 : 0);
    }

    void exitClosesMainWindow()
    {
        ScriptedSeams ui;
        MAINWINDOW w;
        w.show();
        QVERIFY(w.isVisible());
        // Triggering the action with this id must leave the window hidden.
        w.mainMenu()->action(22647)->trigger();
        QVERIFY(!w.isVisible());
    }

    void methodsWithoutCommand()
    {
        ScriptedSeams ui;
        MAINWINDOW w;
        w.show();
        // Called directly; the boxes must come in call order: two with the online-help caption,
        // then an error box, after which the window is hidden.
        w.ERRHELP();
        w.ERRHOLD();
        w.ERRLOCK();
        QCOMPARE(ui.boxes.texts(),
                 (QStringList{QStringLiteral("การใช้ระบบการช่วยเหลือ จะใช้ข้อมูลจากฐานข้อมูล  เมื่อติดต่อฐานข้อมูลไม่ได้ กรุณาติดต่อผู้พัฒนาโปรแกรม !"),
                              QStringLiteral("โปรแกรมส่วนนี้ยังไม่ให้ใช้จนกว่าระบบข้อมูลจะสมบูรณ์"),
                              QStringLiteral("ไม่สามารถติดต่อฐานข้อมูลได้ กรุณาออกจากโปรแกรมแล้วเข้าใหม่ นะครับ")}));
        QCOMPARE(ui.boxes.shown.at(0).caption, QStringLiteral("ระบบความช่วยเหลือ Online"));
        QCOMPARE(ui.boxes.shown.at(1).caption, QStringLiteral("ระบบความช่วยเหลือ Online"));
        QCOMPARE(ui.boxes.shown.at(2).kind, seam::BoxKind::Error);
        QVERIFY(!w.isVisible()); // ERRLOCK closed the window
    }

    // Each row gives the file bytes and the eight expected values in the order Main Data Report
    // DSN USER PASSWORD DATABASE OWNER. With no file, or no recognised key line, all defaults
    // apply; once any key is recognised, keys missing from the file stay empty instead of taking
    // defaults.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("content");   // "<none>": no file
        QTest::addColumn<QStringList>("expected"); // Main Data Report DSN USER PASSWORD DATABASE OWNER
        const QString home = QDir::currentPath() + QLatin1Char('/');
        // The folders derive from the temporary folder, the current folder during this slot; the
        // default password is empty.
        const QStringList defaults{m_dir.path() + "/", m_dir.path() + "/datas/", m_dir.path() + "/reports/",
                                   "MIS1", "plan_user", "", "MIS1", "mis"};
        Q_UNUSED(home);
        QTest::newRow("no file") << QByteArray("<none>") << defaults;
        // No line counts: "just text" has no '=', "=Report" has an empty key, and the last line is
        // blank.
        QTest::newRow("no valid line") << QByteArray("just text\r\n=Report\r\n\r\n") << defaults;
        // Keys match regardless of case, and blanks around key and value are trimmed, giving
        // "/srv/rep/".
        QTest::newRow("only report, lower case, blanks")
            << QByteArray("  report =  /srv/rep/ \r\n")
            << QStringList{"", "", "/srv/rep/", "", "", "", "", ""};
        // With a key given twice, the first value is kept.
        QTest::newRow("report twice: first wins")
            << QByteArray("Report=/a/\nREPORT=/b/\n") << QStringList{"", "", "/a/", "", "", "", "", ""};
        // Blanks inside a value are kept, as in "/r r/" and "p w".
        QTest::newRow("all keys, inner blanks kept")
            << QByteArray("Main=/m/\nData=/d/\nReport=/r r/\nDSN=dsn1\nUSER=u\nPASSWORD=p w\nDATABASE=db\nOWNER=o\n")
            << QStringList{"/m/", "/d/", "/r r/", "dsn1", "u", "p w", "db", "o"};
        // DATABASE fills only the database name, never the data folder.
        QTest::newRow("DATABASE does not answer for Data")
            << QByteArray("DATABASE=db\n") << QStringList{"", "", "", "", "", "", "db", ""};
        QTest::newRow("Thai value in Windows-874")
            << QByteArray("Report=/\xc3\xd2\xc2\xa7\xd2\xb9/\n") // "/รายงาน/"
            << QStringList{"", "", QStringLiteral("/รายงาน/"), "", "", "", "", ""};
    }
    void settingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        if (content != "<none>")
            QVERIFY(writeTestFile(QStringLiteral("Tarvolunex.Dat"), content));
        // Static, so no window is needed; it reads the file from the current folder.
        MAINWINDOW::PREINIT();
        const SharedState &g = shell::state();
        QCOMPARE((QStringList{g.gcMainPath, g.gcDataPath, g.gcReportPath, g.gcDsn, g.gcDbUser,
                              g.gcDbPassword, g.gcDbName, g.gcDbOwner}),
                 expected);
    }

    // Saves pictures of the main window, its open popup, the login dialog and the year dialog into
    // BUDGET_BINARY_DIR or the temp folder; only a failed save fails the slot.
    void screenshots()
    {
        ScriptedSeams ui;
        MAINWINDOW w;
        w.show();
        // mapToGlobal turns the window point 20 pixels below its top-left corner into screen
        // coordinates for the popup.
        w.mainMenu()->popup(22573)->popup(w.mapToGlobal(QPoint(0, 20)));
        // Lets the shown widgets lay out and paint before grab.
        QCoreApplication::processEvents();
        const QString out = qEnvironmentVariable("BUDGET_BINARY_DIR", QDir::tempPath());
        QVERIFY(w.grab().save(out + QStringLiteral("/shell_mainwindow.png")));
        QVERIFY(w.mainMenu()->popup(22573)->grab().save(out + QStringLiteral("/shell_mainmenu.png")));
        w.mainMenu()->popup(22573)->hide();
        FORM_ENTERPASSWORD login(&w);
        login.show();
        QCoreApplication::processEvents();
        QVERIFY(login.grab().save(out + QStringLiteral("/shell_login.png")));
        FORMCHANGBYEAR year(&w);
        year.show();
        QCoreApplication::processEvents();
        QVERIFY(year.grab().save(out + QStringLiteral("/shell_budgetyear.png")));
    }
};

QTEST_MAIN(TstShellForms)
#include "tst_shellforms.moc"
