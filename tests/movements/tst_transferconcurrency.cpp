// Several clients at once, each on a thread of its own with connections of
// its own, save transfers between the same two sub-activities in both
// directions and cancel some of them. Afterwards: every client finished (no
// deadlock left waiting), every save and cancellation went through, the
// numbers are unique and without gaps, the counter equals the number of
// saves, and each running sum equals the sum of the active rows behind it.
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/transfer.h"
#include "shell/sharedstate.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>
#include <memory>
#include <vector>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

struct ClientLog
{
    int saved = 0;
    int cancelled = 0;
    QStringList failures; // what did not go through, for the message
};

// One client on one connection of its own: `operations` saves, alternating
// the direction; after every third save it cancels its latest transfer still
// active.
void runClient(int client, int operations, ClientLog *log)
{
    DB_MIS1 db;
    QStringList mine;
    for (int i = 0; i < operations; ++i) {
        const bool aToB = (client + i) % 2 == 0;
        movements::TransferInput in;
        in.budgetYear = QStringLiteral("2562");
        in.actId = aToB ? kActA : kActB;
        in.actId2 = aToB ? kActB : kActA;
        in.date = QDate(2019, 5, 15);
        in.item = QStringLiteral("ลูกข่าย %1 ครั้งที่ %2").arg(client).arg(i);
        in.userId = QStringLiteral("%1").arg(client, 5, 10, QLatin1Char('0'));
        in.amount = Amount::fromSatang(100 + client * 10 + i % 7);
        in.incomeLimitLetters = QStringLiteral("-");
        const movements::TransferSaved saved = movements::saveTransfer(db, in);
        if (saved.outcome.kind != movements::SaveOutcome::Saved) {
            log->failures << QStringLiteral("save %1/%2: %3").arg(client).arg(i).arg(saved.outcome.refusal);
            continue;
        }
        ++log->saved;
        mine << saved.outcome.number + QLatin1Char('|') + in.actId;
        if (i % 3 == 2) {
            const QString last = mine.takeLast();
            const movements::CancelOutcome out = movements::cancelTransfer(
                db, in.budgetYear, last.section(QLatin1Char('|'), 0, 0), last.section(QLatin1Char('|'), 1));
            if (out.kind == movements::CancelOutcome::Cancelled)
                ++log->cancelled;
            else
                log->failures << QStringLiteral("cancel %1/%2: %3").arg(client).arg(i).arg(out.refusal);
        }
    }
}

qint64 satang(budgetdb::TestDb *db, const QString &sql) { return movtest::satang(db->scalar("DB_MIS1", sql)); }

} // namespace

class TstTransferConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothDirections_data();
    void bothDirections();

private:
    movtest::MovementDbs m_dbs;
};

void TstTransferConcurrency::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstTransferConcurrency::bothDirections_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("operations");
    // SQLite takes the whole database per save: fewer clients keep it quick.
    QTest::newRow("sqlite") << QStringLiteral("sqlite") << 4 << 30;
    QTest::newRow("postgres") << QStringLiteral("postgres") << 8 << 36;
}

void TstTransferConcurrency::bothDirections()
{
    QFETCH(QString, backend);
    QFETCH(int, clients);
    QFETCH(int, operations);
    // Budgets large enough that no limit refuses a transfer.
    budgetdb::TestDb *db = useWith(
        m_dbs, backend,
        {"update mis.Activity set Budget_Amt=1000000, TransferIn_Amt=0, TransferOut_Amt=0, Paid_Amt=0"
         " where act_id in ('101001010122', '101001010241')"});
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    const qint64 counterBefore = count(db, "select Transfer_No from mis.RunNo");

    std::vector<ClientLog> logs(size_t(clients), ClientLog{});
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back(QThread::create(runClient, c, operations, &logs[size_t(c)]));
    QElapsedTimer timer;
    timer.start();
    for (auto &t : threads)
        t->start();
    bool finished = true;
    for (auto &t : threads)
        finished = t->wait(QDeadlineTimer(180000)) && finished;
    QVERIFY2(finished, "a client is still waiting: a deadlock was left unresolved");

    int saved = 0, cancelled = 0;
    QStringList failures;
    for (const ClientLog &l : logs) {
        saved += l.saved;
        cancelled += l.cancelled;
        failures << l.failures;
    }
    qInfo("%s: %d clients, %d saves and %d cancellations in %lld ms", qPrintable(backend), clients, saved, cancelled,
          qint64(timer.elapsed()));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(saved, clients * operations);
    QCOMPARE(cancelled, clients * (operations / 3));

    // Numbers: unique, without gaps, the counter at the next one.
    QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), counterBefore + saved);
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), qint64(saved));
    QCOMPARE(count(db, "select count(distinct Transfer_No) from mis.ActivityTransfer"), qint64(saved));
    QCOMPARE(db->scalar("DB_MIS1", "select min(Transfer_No) from mis.ActivityTransfer").toString(),
             QStringLiteral("62%1").arg(counterBefore, 6, 10, QLatin1Char('0')));
    QCOMPARE(db->scalar("DB_MIS1", "select max(Transfer_No) from mis.ActivityTransfer").toString(),
             QStringLiteral("62%1").arg(counterBefore + saved - 1, 6, 10, QLatin1Char('0')));
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer where chk='X'"), qint64(cancelled));

    // Each running sum is the sum of the active rows behind it.
    for (const QString &act : {kActA, kActB}) {
        const QString active = QStringLiteral(" and chk not in ('x','X')");
        const qint64 out = satang(db, "select coalesce(sum(Transfer_Amt),0) from mis.ActivityTransfer where Act_Id='"
                                          + act + "'" + active);
        const qint64 in = satang(db, "select coalesce(sum(Transfer_Amt),0) from mis.ActivityTransfer where Act_Id2='"
                                         + act + "'" + active);
        QCOMPARE(satang(db, "select TransferOut_Amt from mis.Activity where Budget_Year='2562' and act_id='" + act + "'"),
                 out);
        QCOMPARE(satang(db, "select TransferIn_Amt from mis.Activity where Budget_Year='2562' and act_id='" + act + "'"),
                 in);
        QVERIFY(out > 0 && in > 0);
    }
}

QTEST_MAIN(TstTransferConcurrency)
#include "tst_transferconcurrency.moc"
