// A program that printed form 301 ends cleanly: printandexit.cpp prints both
// layouts (the reports read their parts on several connections, some of them
// in reader threads) and returns from main, again and again, on SQLite and
// on PostgreSQL. Every run must end with exit code 0, never by a signal.
#include "quarterfixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using budgetdb::TestDb;

class TstPrintExit : public QObject
{
    Q_OBJECT
private slots:
    void printThenExit_data();
    void printThenExit();
};

void TstPrintExit::printThenExit_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgres") << int(TestDb::PostgreSQL);
}

void TstPrintExit::printThenExit()
{
    QFETCH(int, backend);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/printandexit");
    constexpr int kRuns = 20;
    QStringList failures;
    for (int run = 1; run <= kRuns; ++run) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(driver, {year.db().workdir(), year.reportFolder()});
        QVERIFY2(p.waitForStarted(60000), qPrintable(p.errorString()));
        QVERIFY2(p.waitForFinished(180000), "the printing process did not end within 3 minutes");
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            failures << QStringLiteral("run %1: %2 %3: %4")
                            .arg(run)
                            .arg(p.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                         : QStringLiteral("crashed, signal"))
                            .arg(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : p.exitCode())
                            .arg(QString::fromLocal8Bit(p.readAll().right(2000)));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 runs did not end cleanly:\n").arg(failures.size()).arg(kRuns)
                                            + failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstPrintExit)
#include "tst_printexit.moc"
