// Every form command of the main menu, with the forms of every layer
// registered as the program does it: the command opens a dialog named after
// its class, owned by the main window, on the demo databases.
#include "app/formlayers.h"
#include "db/testing/testdb.h"
#include "shell/mainmenu.h"
#include "tests/shell/menuprobe.h"
#include "shell/sharedstate.h"

#include <QtTest>

class TstFormLayers : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<budgetdb::TestDb> m_db;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo);
        BUDGETDB_REQUIRE(*m_db);
        registerAllForms(shell::FormRegistry::instance());
    }
    void cleanupTestCase() { m_db.reset(); }

    void everyFormCommand_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        for (const MainMenuEntry &e : MAINMENU::entries())
            if (e.binding == MenuBinding::Form && !MAINMENU::disabledAtStart().contains(e.id))
                QTest::newRow(qPrintable(QString::number(e.id) + QLatin1Char(' ') + e.name)) << e.id << e.name;
    }
    void everyFormCommand()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        shell::resetSharedState();
        const MenuProbe probe = MenuProbe::pick(id);
        QCOMPARE(probe.shown, name);
        QVERIFY(probe.ownedByMainWindow);
        QVERIFY(probe.destroyedAfterwards);
        if (!shell::FormRegistry::instance().isPlaceholder(name))
            qInfo("%s: real form", qPrintable(name));
    }
};

QTEST_MAIN(TstFormLayers)
#include "tst_formlayers.moc"
