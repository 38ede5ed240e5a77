// Shared state, the read-only rule, the form registry and the error guard.
#include "foundation/dbaccess/odbc.h"
#include "shell/errorguard.h"
#include "shell/formregistry.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QtTest>
#include <stdexcept>

// Tests the shell's shared settings, the rule that makes a budget year read-only, the form
// registry and the error guard. init resets the shared state before each test, so edits made in
// one test never reach the next. RealForm is a minimal dialog that marks itself with the object
// name "REAL", which lets the registry tests tell a real form from a placeholder. The guard tests
// install a process-wide error handler and clear it again when done.
class RealForm : public QDialog
{
public:
    explicit RealForm(QWidget *owner) : QDialog(owner) { setObjectName(QStringLiteral("REAL")); }
};

class TstShellCore : public QObject
{
    Q_OBJECT
private slots:
    void init() { shell::resetSharedState(); }

    // The ODBC routines reach the source that the settings DSN, USER and
    // PASSWORD name, as the settings stand when a connection is made.
    void odbcRoutinesTakeTheSettings()
    {
        // Before any change, the login comes from the defaults that resetSharedState set in init.
        const dbaccess::OdbcLogin start = dbaccess::odbcLogin();
        QCOMPARE(start.dsn, QStringLiteral("MIS1"));
        QCOMPARE(start.user, QStringLiteral("plan_user"));
        SharedState &g = shell::state();
        g.gcDsn = QStringLiteral("BudgetYear");
        g.gcDbUser = QStringLiteral("budget");
        // The quote inside the password must pass through unchanged, with no escaping.
        g.gcDbPassword = QStringLiteral("pw'1");
        // odbcLogin reads the settings at call time, so changes made after start are seen.
        const dbaccess::OdbcLogin set = dbaccess::odbcLogin();
        QCOMPARE(set.dsn, QStringLiteral("BudgetYear"));
        QCOMPARE(set.user, QStringLiteral("budget"));
        QCOMPARE(set.password, QStringLiteral("pw'1"));
    }

    void initialValues()
    {
        SharedState &g = shell::state();
        g.gcBudgetYear = QStringLiteral("2561");
        g.gaPaidGItem.append(Row{QStringLiteral("x"), QStringLiteral("1")});
        g.glYearReadOnly = true;
        // Setting non-default values first proves the reset overwrites them, not just fills empty
        // fields.
        shell::resetSharedState();
        QCOMPARE(g.gcCurBudgetYear, QStringLiteral("2562"));
        QCOMPARE(g.gcBudgetYear, QStringLiteral("2562"));
        QCOMPARE(g.glYearReadOnly, false);
        QCOMPARE(g.gcUserId, QStringLiteral("00000"));
        QCOMPARE(g.gcUserName, QStringLiteral("Administrator"));
        // The default right string is 50 asterisks.
        QCOMPARE(g.gcUserRight, QString(50, QLatin1Char('*')));
        QVERIFY(g.gaPaidGItem.isEmpty());
        QVERIFY(g.gaPaidSubType.isEmpty());
        QCOMPARE(g.gcIncomeLimitActTypes, QStringLiteral("-"));
        QCOMPARE(g.gcGfCodeActTypes, QStringLiteral("1DEFGHMN"));
        QCOMPARE(g.gcNoGfCodeActTypes, QStringLiteral("2345ABCIJKLOPZ"));
        QCOMPARE(g.gcIncActTypes, QStringLiteral("('1','2','4','B')"));
        QCOMPARE(g.gcDsn, QStringLiteral("MIS1"));
        QCOMPARE(g.gcDbUser, QStringLiteral("plan_user"));
        QCOMPARE(g.gcDbName, QStringLiteral("MIS1"));
        QCOMPARE(g.gcDbOwner, QStringLiteral("mis"));
        QCOMPARE(g.gaBudgetSourceNames.size(), 7);
        QCOMPARE(g.gaBudgetSourceNames.first(), QStringLiteral("งบประมาณแผ่นดิน"));
        QCOMPARE(g.gaBudgetSourceNames.last(), QStringLiteral("งบ รป.ม."));
        // The install folder is the current directory with a trailing slash. The report and data
        // paths are built under it, for example here + "reports/".
        const QString here = QDir::currentPath() + QLatin1Char('/');
        QCOMPARE(g.installFolder, here);
        QCOMPARE(g.gcReportPath, here + QStringLiteral("reports/"));
        QCOMPARE(g.gcDataPath, here + QStringLiteral("datas/"));
    }

    void readOnlyRule_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("current year, user") << "2562" << "10001" << false;
        QTest::newRow("past year, user") << "2561" << "10001" << true;
        QTest::newRow("past year, administrator") << "2561" << "00000" << false;
        QTest::newRow("current year, administrator") << "2562" << "00000" << false;
        // Years are compared exactly, so "2562 " with a trailing blank does not match the current
        // year "2562". For a non-administrator, that makes the year read-only.
        QTest::newRow("year with a blank is not the current one") << "2562 " << "10001" << true;
        QTest::newRow("administrator code compared exactly") << "2561" << "00000 " << true;
    }
    void readOnlyRule()
    {
        QFETCH(QString, year);
        QFETCH(QString, user);
        QFETCH(bool, readOnly);
        // The rule makes a year read-only only when it differs from the current year and the user
        // code is not exactly "00000". For example, "2561" with user "10001" gives true.
        QCOMPARE(shell::yearReadOnlyRule(year, user), readOnly);
        // setWorkingBudgetYear applies the rule to the stored user code, so the user must be set
        // before the year.
        shell::state().gcUserId = user;
        shell::setWorkingBudgetYear(year);
        QCOMPARE(shell::state().gcBudgetYear, year);
        QCOMPARE(shell::state().glYearReadOnly, readOnly);
    }

    void registryRealFormWinsOverPlaceholder_data()
    {
        QTest::addColumn<bool>("realFirst");
        QTest::newRow("placeholder first") << false;
        QTest::newRow("real form first") << true;
    }
    void registryRealFormWinsOverPlaceholder()
    {
        QFETCH(bool, realFirst);
        shell::FormRegistry r;
        if (realFirst)
            r.add<RealForm>(QStringLiteral("FORM_X"));
        // The registration order changes with the row, to show the real form wins whichever comes
        // first.
        r.addPlaceholder(QStringLiteral("FORM_X"), QStringLiteral("แบบฟอร์ม"));
        if (!realFirst)
            r.add<RealForm>(QStringLiteral("FORM_X"));
        QWidget owner;
        // owner is declared before d, so d is destroyed first. The dialog is deleted by the
        // unique_ptr before owner could delete it as a child.
        std::unique_ptr<QDialog> d(r.create(QStringLiteral("FORM_X"), &owner));
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("REAL"));
        QCOMPARE(d->parentWidget(), &owner);
        QVERIFY(!r.isPlaceholder(QStringLiteral("FORM_X")));
    }

    void registryPlaceholderAndUnknown()
    {
        shell::FormRegistry r;
        r.addPlaceholder(QStringLiteral("FORM_Y"), QStringLiteral("รายงาน"));
        std::unique_ptr<QDialog> d(r.create(QStringLiteral("FORM_Y"), nullptr));
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("FORM_Y"));
        QCOMPARE(d->windowTitle(), QStringLiteral("รายงาน"));
        QVERIFY(r.isPlaceholder(QStringLiteral("FORM_Y")));
        // An unknown name yields no dialog rather than a placeholder.
        QCOMPARE(r.create(QStringLiteral("NOPE"), nullptr), nullptr);
        QVERIFY(!r.contains(QStringLiteral("NOPE")));
        // names lists only what was registered, so the failed lookup of "NOPE" added nothing.
        QCOMPARE(r.names(), QStringList{QStringLiteral("FORM_Y")});
    }

    void guardSkipsRemainingStepsAndRestoresHandler_data()
    {
        QTest::addColumn<int>("failAt");     // step that fails, 0 = none
        QTest::addColumn<bool>("raise");     // raise through the handler, or throw
        QTest::newRow("no error") << 0 << false;
        QTest::newRow("raised at step 1") << 1 << true;
        QTest::newRow("raised at step 2") << 2 << true;
        QTest::newRow("exception at step 2") << 2 << false;
    }
    void guardSkipsRemainingStepsAndRestoresHandler()
    {
        QFETCH(int, failAt);
        QFETCH(bool, raise);
        int outerCalls = 0;
        // The outer handler counts calls. Errors raised inside the guard must not reach it, only
        // the one raised after the block.
        shell::setErrorHandler([&](const shell::RuntimeError &) { ++outerCalls; });
        QStringList ran;
        QString recovered;
        const bool ok = shell::guarded(
            [&] {
                for (int step = 1; step <= 3; ++step) {
                    if (step == failAt) {
                        if (raise)
                            shell::raiseRuntimeError(QStringLiteral("boom"));
                        else
                            throw std::runtime_error("boom");
                    }
                    // A step is recorded only after it passes its check, so a failure at step 2
                    // leaves just "1" in the list.
                    ran << QString::number(step);
                }
            },
            [&](const shell::RuntimeError &e) { recovered = e.description(); });
        // guarded returns true only when the body finished without an error.
        QCOMPARE(ok, failAt == 0);
        QCOMPARE(ran.size(), failAt == 0 ? 3 : failAt - 1);
        QCOMPARE(recovered, failAt == 0 ? QString() : QStringLiteral("boom"));
        // The handler in force before the block is back.
        shell::raiseRuntimeError(QStringLiteral("after"));
        // A count of 1 shows the raise inside the guard went to the guard's handler, and that the
        // outer handler was put back afterwards.
        QCOMPARE(outerCalls, 1);
        // Clearing the handler keeps it from outliving this test's local counter.
        shell::setErrorHandler(nullptr);
    }

    void myHandlerWithoutBreakReturns()
    {
        // With false as the second argument, MYHANDLER returns to the caller instead of throwing.
        shell::MYHANDLER(shell::RuntimeError(QStringLiteral("x")), false);
        // Outside any guard, raiseRuntimeError throws RuntimeError to the caller.
        QVERIFY_THROWS_EXCEPTION(shell::RuntimeError,
                                 shell::raiseRuntimeError(QStringLiteral("outside a guard")));
    }
};

QTEST_MAIN(TstShellCore)
#include "tst_shellcore.moc"
