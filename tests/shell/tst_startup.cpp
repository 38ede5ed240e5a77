// The start routine: first-run registration, update check, main window,
// first login; and the program settings file.
#include "foundation/passwordhash.h"
#include "db/demo.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "tests/shell/testfiles.h"
#include "shell/app.h"
#include "shell/form_enterpassword.h"
#include "shell/formregistry.h"
#include "shell/mainmenu.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/sharedstate.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A loopback port where nothing listens.
QString closedAddress()
{
    // Port 0 lets the system choose a free port; the server is destroyed on return, so afterwards
    // nothing listens there and connections are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("127.0.0.1:") + QString::number(probe.serverPort());
}

} // namespace

// Each slot and row gets a fresh temporary working folder, so budgetcontrol.ini, regdll.dat and
// other files from one row are gone in the next.
class TstStartup : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so init can make a new folder for each row and cleanup can delete it after
    // leaving it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
    // Hash of "admin", computed once; rows write it as the administrator hash so user 00000 can
    // log in with "admin".
    QString m_adminHash;

private slots:
    void initTestCase()
    {
        m_home = QDir::currentPath();
        m_adminHash = passwordhash::hash(QStringLiteral("admin"));
        shell::registerShellForms(shell::FormRegistry::instance());
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }
    void cleanup()
    {
        // The folder is left before it is deleted.
        QDir::setCurrent(m_home);
        m_dir.reset();
    }

    // Each row gives whether the marker existed, whether registration commands are configured,
    // whether to log in or cancel, and the programs launched in order. Registration runs only with
    // commands and no marker; the updater starts in every row because the update server refuses
    // connections; the marker is written even without commands.
    void start_data()
    {
        QTest::addColumn<bool>("marker");        // "regdll.dat" there before
        QTest::addColumn<bool>("commands");      // registration commands configured
        QTest::addColumn<bool>("login");         // log in, else cancel
        QTest::addColumn<QStringList>("started");
        const QStringList reg{"regasm", "regsvr"};
        QTest::newRow("first run: register, update, cancel") << false << true << false
                                                             << QStringList{"regasm", "regsvr", "updater"};
        QTest::newRow("marker present: no registration") << true << true << false << QStringList{"updater"};
        QTest::newRow("no commands configured: marker all the same") << false << false << false
                                                                     << QStringList{"updater"};
        QTest::newRow("login runs the event loop") << true << true << true << QStringList{"updater"};
    }
    void start()
    {
        QFETCH(bool, marker);
        QFETCH(bool, commands);
        QFETCH(bool, login);
        QFETCH(QStringList, started);
        {
            // Block scope destroys QSettings, which writes the ini before APP reads it.
            QSettings ini(QStringLiteral("budgetcontrol.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("update/server"), closedAddress());
            ini.setValue(QStringLiteral("update/updater"), QStringLiteral("updater"));
            ini.setValue(QStringLiteral("security/adminPasswordHash"), m_adminHash);
            if (commands) {
                // "regasm /tlb:x" splits into program "regasm" and argument "/tlb:x", as checked
                // after START.
                ini.setValue(QStringLiteral("registration/dbComponent"), QStringLiteral("regasm /tlb:x"));
                ini.setValue(QStringLiteral("registration/sheetComponent"), QStringLiteral("regsvr"));
            }
        }
        if (marker)
            QVERIFY(writeTestFile(QStringLiteral("regdll.dat"), "old marker"));
        ScriptedSeams ui;
        APP app;
        bool mainShownFirst = false;
        // Handler for the next modal dialog; its return value serves as that dialog's result. It
        // records whether the main window was visible and the dialog's parent before answering.
        ui.modal.expect([&](QDialog *d) {
            mainShownFirst = app.mainWindow() && app.mainWindow()->isVisible()
                             && d->parentWidget() == app.mainWindow();
            if (login) {
                d->findChild<QLineEdit *>(QStringLiteral("USER_ID"))->setText(QStringLiteral("00000"));
                d->findChild<QLineEdit *>(QStringLiteral("PASSWORD"))->setText(QStringLiteral("admin"));
                // Once the event loop runs, the user closes the main window.
                QTimer::singleShot(0, app.mainWindow(), &QWidget::close);
                d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
            } else {
                d->findChild<QPushButton *>(QStringLiteral("CANCEL"))->click();
            }
            return d->result();
        });
        QElapsedTimer t;
        t.start();
        // START returns 0 in every row, and the time bound shows the refused update connection
        // does not hold start-up long.
        QCOMPARE(app.START(), 0);
        QVERIFY(t.elapsed() < 8000);

        QStringList programs;
        for (const scripted::Launch &l : ui.launcher.started)
            programs << l.program;
        QCOMPARE(programs, started);
        if (commands && !marker)
            QCOMPARE(ui.launcher.started.first().arguments, QStringList{QStringLiteral("/tlb:x")});
        // The marker is written as "*register dll*" only where it was absent; an existing marker
        // keeps its content.
        QCOMPARE(readTestFile(QStringLiteral("regdll.dat")),
                 marker ? QByteArray("old marker") : QByteArray("*register dll*"));
        QVERIFY(mainShownFirst);
        QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("FORM_ENTERPASSWORD")});
        QCOMPARE(app.loggedIn(), login);
        QVERIFY(ui.boxes.shown.isEmpty());
        const SharedState &g = shell::state();
        // After start the working year is the current year, not read-only, and deleted rows are
        // hidden.
        QCOMPARE(g.gcBudgetYear, g.gcCurBudgetYear);
        QVERIFY(!g.glYearReadOnly);
        QVERIFY(g.hideDeletedRows);
        // An administrator login appends " Login By Administrator" after the two blanks; a
        // cancelled login leaves the start caption.
        if (login) {
            QCOMPARE(app.mainWindow()->windowTitle(),
                     QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (2562) QH  Login By Administrator"));
            QVERIFY(!app.mainWindow()->isVisible());
        } else {
            QCOMPARE(app.mainWindow()->windowTitle(), MAINWINDOW::startCaption());
        }
    }

    // The expense categories cannot be read from a database that the main
    // window reaches: the list stays empty and one box says why. (Without
    // a database at all, start() shows no box: the login reports it.)
    void unreadableExpenseCategories_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("sqlite") << int(budgetdb::TestDb::SQLite);
        QTest::newRow("postgresql") << int(budgetdb::TestDb::PostgreSQL);
    }
    void unreadableExpenseCategories()
    {
        QFETCH(int, backend);
        budgetdb::TestDb db(budgetdb::TestDb::Backend(backend), budgetdb::TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        // The empty database is removed when db goes out of scope.
        db.dropAtEnd();
        QString error;
        // Renaming the table makes the read fail with an error that names PaidSubType.
        QVERIFY2(db.exec(QStringLiteral("DB_MIS1"), QStringLiteral("ALTER TABLE mis.PaidSubType RENAME TO PaidSubType_aside"),
                         &error),
                 qPrintable(error));
        // Pending events are handled before the watch and guard exist, so they are not counted.
        QCoreApplication::processEvents(); // what earlier tests left told
        ScriptedSeams ui;
        dbaccess::SqlErrorWatch watch;
        dbaccess::SqlErrorGuard sqlGuard;
        // The guard expects exactly one SQL error while it lives.
        sqlGuard.expect(1);
        MAINWINDOW w;
        QCOMPARE(watch.count(), 1);
        const QString reason = watch.errors().first().message;
        QVERIFY2(reason.contains(QStringLiteral("PaidSubType"), Qt::CaseInsensitive), qPrintable(reason));
        // The single box shows readFailureText built from that error's message.
        QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(reason)});
        QVERIFY(shell::state().gaPaidSubType.isEmpty());
    }

    // The demo road: start, log in as the demo user, change the year, log off
    // and in again, close the main window.
    void demoRoad()
    {
        budgetdb::TestDb db(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo);
        BUDGETDB_REQUIRE(db);
        {
            QSettings ini(QStringLiteral("budgetcontrol.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("update/server"), closedAddress());
            // An empty updater command means the failed check starts nothing.
            ini.setValue(QStringLiteral("update/updater"), QString());
        }
        // The marker is present, so no registration command runs.
        QVERIFY(writeTestFile(QStringLiteral("regdll.dat"), "*register dll*"));
        const QString user = QString::fromLatin1(budgetdb::kDemoUserId);
        const QString password = QString::fromLatin1(budgetdb::kDemoUserPassword);
        // Fills the demo user and password, presses OK and returns the dialog's result.
        auto logIn = [&](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("USER_ID"))->setText(user);
            d->findChild<QLineEdit *>(QStringLiteral("PASSWORD"))->setText(password);
            d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
            return d->result();
        };
        ScriptedSeams ui;
        APP app;
        QStringList captions;
        bool readOnlyAfterYear = false;
        // First handler: it logs in and queues a timer that runs inside the event loop. It records
        // the caption, triggers three actions in order and records the read-only flag after the
        // first and the caption after the second; the second handler answers the dialog the first
        // action opens, the third handler the dialog the second opens.
        ui.modal.expect([&](QDialog *d) {
            QTimer::singleShot(0, app.mainWindow(), [&] {
                MAINWINDOW *w = app.mainWindow();
                captions << w->windowTitle();
                w->mainMenu()->action(22577)->trigger();
                readOnlyAfterYear = shell::state().glYearReadOnly;
                w->mainMenu()->action(22646)->trigger();
                captions << w->windowTitle();
                w->mainMenu()->action(22647)->trigger();
            });
            return logIn(d);
        });
        // Picks 2561 and saves; the box text and the read-only flag checked below come from this
        // save.
        ui.modal.expect([&](QDialog *d) {
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("CBB_BGYEAR"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("2561")));
            d->findChild<QPushButton *>(QStringLiteral("BT_SAVE"))->click();
            return d->result();
        });
        ui.modal.expect(logIn);
        QCOMPARE(app.START(), 0);
        QVERIFY(app.loggedIn());
        QCOMPARE(ui.modal.shownClasses,
                 (QStringList{"FORM_ENTERPASSWORD", "FORMCHANGBYEAR", "FORM_ENTERPASSWORD"}));
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("เปลี่ยนปีงบประมาณเป็น 2561")});
        QVERIFY(!shell::state().gaPaidSubType.isEmpty()); // expense categories of the demo year
        // Each expense category entry holds two values.
        QCOMPARE(shell::state().gaPaidSubType.first().size(), 2);
        QCOMPARE(shell::state().gcUserId, user);
        QVERIFY(readOnlyAfterYear);
        QVERIFY(shell::state().glYearReadOnly);
        QCOMPARE(shell::state().gcBudgetYear, QStringLiteral("2561"));
        const QString name = shell::state().gcUserName;
        QVERIFY(!name.isEmpty());
        // The second caption, after the year change and the second login, names the chosen year
        // 2561.
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (2562) QH  Login By ") + name,
                              QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (029) QK ปีงบประมาณ 2561  Login By ") + name}));
        QVERIFY(!app.mainWindow()->isVisible());
    }

    // Each row gives the ini content, a field name and the expected value; "<dir>" is replaced
    // with the current folder, and an empty ini writes no file, so defaults apply.
    void programSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<dir>" stands for the working folder
        QTest::newRow("defaults: install folder") << QByteArray() << "installFolder" << "<dir>/";
        QTest::newRow("defaults: report folder") << QByteArray() << "gcReportPath" << "<dir>/reports/";
        QTest::newRow("defaults: updater") << QByteArray() << "updaterCommand" << "<dir>/TLX_UG1";
        QTest::newRow("defaults: update server") << QByteArray() << "updateServer" << "127.0.0.1";
        QTest::newRow("defaults: browser") << QByteArray() << "browserCommand" << "xdg-open";
        QTest::newRow("defaults: viewer") << QByteArray() << "workbookViewer" << "xdg-open";
        QTest::newRow("defaults: registration") << QByteArray() << "registerDbCommand" << "";
        QTest::newRow("defaults: no administrator") << QByteArray() << "adminPasswordHash" << "";
        // A relative install folder is resolved against the working folder, and the report folder
        // follows the install folder.
        QTest::newRow("relative install folder") << QByteArray("[paths]\ninstallFolder=inst\n")
                                                 << "gcReportPath" << "<dir>/inst/reports/";
        QTest::newRow("absolute install folder") << QByteArray("[paths]\ninstallFolder=/opt/tlx/\n")
                                                 << "updaterCommand" << "/opt/tlx/TLX_UG1";
        // The whole hash comes back as one string, although INI commas normally separate list
        // items.
        QTest::newRow("hash with commas, unquoted")
            << QByteArray("[security]\nadminPasswordHash=$argon2id$v=19$m=65536,t=2,p=1$abc$def\n")
            << "adminPasswordHash" << "$argon2id$v=19$m=65536,t=2,p=1$abc$def";
        QTest::newRow("browser") << QByteArray("[programs]\nbrowser=firefox --new-window\n")
                                 << "browserCommand" << "firefox --new-window";
    }
    void programSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        if (!ini.isEmpty())
            QVERIFY(writeTestFile(QStringLiteral("budgetcontrol.ini"), ini));
        // Reset so each value comes only from this file or a default.
        shell::resetSharedState();
        shell::loadProgramSettings();
        const SharedState &g = shell::state();
        // Maps the row's field name to its value, so one slot can check any setting.
        const QHash<QString, QString> items{
            {"installFolder", g.installFolder},     {"gcReportPath", g.gcReportPath},
            {"updaterCommand", g.updaterCommand},   {"updateServer", g.updateServer},
            {"browserCommand", g.browserCommand},   {"workbookViewer", g.workbookViewer},
            {"registerDbCommand", g.registerDbCommand}, {"adminPasswordHash", g.adminPasswordHash}};
        expected.replace(QStringLiteral("<dir>"), QDir::currentPath());
        QCOMPARE(items.value(key), expected);
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
