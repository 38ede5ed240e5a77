// Several clients at once, each on a thread of its own with connections of
// its own, save transfers between the same two sub-activities in both
// directions and cancel some of them. Afterwards: every client finished (no
// deadlock left waiting), every save and cancellation went through, the
// numbers are unique and without gaps, the counter equals the number of
// saves, and each running sum equals the sum of the active rows behind it.
// A second run mixes in disbursements that spend what was received, so that
// some cancellations must be refused: no balance may end below zero.
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/disbursement.h"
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

// Runs run(client, n, &logs[client]) for every client, each on a thread of
// its own, all at once; false when a client is still waiting after three
// minutes.
template <class Log>
bool runAll(int n, std::vector<Log> &logs, void (*run)(int, int, Log *))
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t c = 0; c < logs.size(); ++c)
        threads.emplace_back(QThread::create(run, int(c), n, &logs[c]));
    for (auto &t : threads)
        t->start();
    bool finished = true;
    for (auto &t : threads)
        finished = t->wait(QDeadlineTimer(180000)) && finished;
    return finished;
}

// The rows of a run's data table: clients and operations per backend.
void clientRows(const char *operations, int sqliteOps, int postgresOps)
{
    movtest::addBackendColumn();
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>(operations);
    // SQLite takes the whole database per save: fewer clients keep it quick.
    QTest::newRow("sqlite") << QStringLiteral("sqlite") << 4 << sqliteOps;
    QTest::newRow("postgres") << QStringLiteral("postgres") << 8 << postgresOps;
}

struct MixedLog
{
    int transfers = 0, paid = 0, cancelled = 0, cancelRefused = 0, payRefused = 0;
    QStringList failures;
};

// One client of the mixed run: rounds of a transfer (alternating the
// direction), a disbursement from the receiver of it, and the cancellation
// of that transfer, which the receiver's spending may make impossible.
void runMixedClient(int client, int rounds, MixedLog *log)
{
    DB_MIS1 db;
    for (int i = 0; i < rounds; ++i) {
        const bool aToB = (client + i) % 2 == 0;
        movements::TransferInput in;
        in.budgetYear = QStringLiteral("2562");
        in.actId = aToB ? kActA : kActB;
        in.actId2 = aToB ? kActB : kActA;
        in.date = QDate(2019, 5, 15);
        in.item = QStringLiteral("ลูกข่าย %1 รอบ %2").arg(client).arg(i);
        in.userId = QStringLiteral("%1").arg(client, 5, 10, QLatin1Char('0'));
        in.amount = Amount::fromSatang(20000 + 1000 * (i % 5));
        in.incomeLimitLetters = QStringLiteral("-");
        const movements::TransferSaved saved = movements::saveTransfer(db, in);
        if (saved.outcome.kind == movements::SaveOutcome::Failed) {
            log->failures << QStringLiteral("transfer %1/%2 failed").arg(client).arg(i);
            continue;
        }
        if (saved.outcome.kind != movements::SaveOutcome::Saved)
            continue; // the sender's limit: a refusal is an answer
        ++log->transfers;

        movements::DisbursementInput pay;
        pay.budgetYear = in.budgetYear;
        pay.actId = in.actId2;
        pay.date = QDate(2019, 6, 1);
        pay.item = QStringLiteral("จ่ายจากที่ได้รับโอน");
        pay.remark = QStringLiteral("ลูกข่าย %1").arg(client);
        pay.processType = QStringLiteral("1");
        pay.pgiId = QStringLiteral("2201");
        pay.scId = QStringLiteral("SC001");
        pay.userId = in.userId;
        pay.amount = Amount::fromSatang(15000 + 2000 * ((client + i) % 4));
        pay.incomeLimitLetters = in.incomeLimitLetters;
        const movements::SaveOutcome paid = movements::saveDisbursement(db, pay).outcome;
        if (paid.kind == movements::SaveOutcome::Saved)
            ++log->paid;
        else if (paid.kind == movements::SaveOutcome::Refused)
            ++log->payRefused;
        else
            log->failures << QStringLiteral("disbursement %1/%2 failed").arg(client).arg(i);

        const movements::CancelOutcome out =
            movements::cancelTransfer(db, in.budgetYear, saved.outcome.number, in.actId, in.incomeLimitLetters);
        if (out.kind == movements::CancelOutcome::Cancelled)
            ++log->cancelled;
        else
            ++log->cancelRefused; // the receiver has spent it
    }
}

} // namespace

class TstTransferConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothDirections_data();
    void bothDirections();
    void cancellationsNeverOverspend_data();
    void cancellationsNeverOverspend();

private:
    movtest::MovementDbs m_dbs;
};

void TstTransferConcurrency::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstTransferConcurrency::bothDirections_data() { clientRows("operations", 30, 36); }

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
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(runAll(operations, logs, runClient), "a client is still waiting: a deadlock was left unresolved");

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

void TstTransferConcurrency::cancellationsNeverOverspend_data() { clientRows("rounds", 12, 12); }

// Small budgets, transfers both ways, the receivers spending at once and the
// senders cancelling: every cancellation that would leave its receiver below
// zero is refused, so no balance ends below zero, and the running sums still
// equal their active rows.
void TstTransferConcurrency::cancellationsNeverOverspend()
{
    QFETCH(QString, backend);
    QFETCH(int, clients);
    QFETCH(int, rounds);
    budgetdb::TestDb *db = useWith(
        m_dbs, backend,
        {"update mis.Activity set Budget_Amt=3000, TransferIn_Amt=0, TransferOut_Amt=0, Paid_Amt=0"
         " where act_id in ('101001010122', '101001010241')",
         "delete from mis.ActivityPaid", "delete from mis.ActivityTransfer"});
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard; // a deadlock or a broken statement would show here

    std::vector<MixedLog> logs(size_t(clients), MixedLog{});
    QVERIFY2(runAll(rounds, logs, runMixedClient), "a client is still waiting: a deadlock was left unresolved");

    MixedLog all;
    for (const MixedLog &l : logs) {
        all.transfers += l.transfers;
        all.paid += l.paid;
        all.cancelled += l.cancelled;
        all.cancelRefused += l.cancelRefused;
        all.payRefused += l.payRefused;
        all.failures << l.failures;
    }
    qInfo("%s: %d transfers, %d disbursements (%d refused), %d cancellations, %d refused", qPrintable(backend),
          all.transfers, all.paid, all.payRefused, all.cancelled, all.cancelRefused);
    QVERIFY2(all.failures.isEmpty(), qPrintable(all.failures.join(QLatin1Char('\n'))));
    QCOMPARE(all.cancelled + all.cancelRefused, all.transfers);
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer where chk='X'"), qint64(all.cancelled));
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid"), qint64(all.paid));

    const QString active = QStringLiteral(" and chk not in ('x','X')");
    for (const QString &act : {kActA, kActB}) {
        const QString row = "from mis.Activity where Budget_Year='2562' and act_id='" + act + "'";
        const qint64 budget = satang(db, "select Budget_Amt " + row);
        const qint64 in = satang(db, "select TransferIn_Amt " + row);
        const qint64 out = satang(db, "select TransferOut_Amt " + row);
        const qint64 paid = satang(db, "select Paid_Amt " + row);
        QVERIFY2(budget + in - out - paid >= 0,
                 qPrintable(QStringLiteral("%1 ends at %2 satang").arg(act).arg(budget + in - out - paid)));
        QCOMPARE(in, satang(db, "select coalesce(sum(Transfer_Amt),0) from mis.ActivityTransfer where Act_Id2='" + act
                                    + "'" + active));
        QCOMPARE(out, satang(db, "select coalesce(sum(Transfer_Amt),0) from mis.ActivityTransfer where Act_Id='" + act
                                     + "'" + active));
        QCOMPARE(paid,
                 satang(db, "select coalesce(sum(Cut_Amt),0) from mis.ActivityPaid where Act_Id='" + act + "'" + active));
    }
}

QTEST_MAIN(TstTransferConcurrency)
#include "tst_transferconcurrency.moc"
