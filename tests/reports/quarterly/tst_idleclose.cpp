// A client that sits idle after printing holds no database connections: the
// pooled connections that lie idle for the limit close by themselves, those
// of the main thread on a timer of its event loop and those of the report
// readers in their own threads, without the client asking for a connection
// again. On PostgreSQL the server sees them go. The limit is short here
// (1 s); the waits are long.
#include "quarterfixture.h"

#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/testing/scripted.h"
#include "foundation/testing/serverconnections.h"
#include "reports/common/reportrun.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"

#include <QTest>

using budgetdb::TestDb;

class TstIdleClose : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { dbconn::setIdleLimitSeconds(dbconn::kDefaultIdleLimitSeconds); }
    void idleClientLetsGo_data();
    void idleClientLetsGo();
};

void TstIdleClose::idleClientLetsGo_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstIdleClose::idleClientLetsGo()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    dbconn::setIdleLimitSeconds(1);
    const bool postgres = backend == TestDb::PostgreSQL;
    const int before = dbconn::pooledOpenCount();
    {
        scripted::ScriptedSeams ui;
        // Form 301 reads in parts (its readers keep connections of their
        // own), the plan-and-result report in more parts than there are
        // reader threads.
        FORMBGREPORT9 form301;
        form301.CMB_PRINT();
        FORMBGREPORT7 planResult;
        planResult.CMB_PRINT();
        QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    }
    // Kept for the next report: the main thread's and the readers'.
    const int kept = dbconn::pooledOpenCount() - before;
    QVERIFY2(kept >= 2, qPrintable(QString::number(kept)));
    // No more on the server than the pool keeps, once the backends of the
    // connections a report closed have ended (on a loaded machine a closed
    // connection's backend stays listed for a moment after it).
    if (postgres)
        QTRY_VERIFY_WITH_TIMEOUT(testing::serverConnections(QStringLiteral("DB_MIS1")) <= kept, 10000);
    // Idle: nothing asks for a connection; only the event loop runs.
    QTRY_COMPARE_WITH_TIMEOUT(dbconn::pooledOpenCount(), before, 60000);
    QCOMPARE(dbconn::idleCount(), 0);
    if (postgres)
        QTRY_COMPARE_WITH_TIMEOUT(testing::serverConnections(QStringLiteral("DB_MIS1")), 0, 30000);
}

QTEST_MAIN(TstIdleClose)
#include "tst_idleclose.moc"
