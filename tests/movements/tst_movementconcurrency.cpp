// Document numbers, and many clients saving and cancelling disbursements at
// the same time on SQLite and PostgreSQL: no number duplicated or skipped,
// the counter equal to the saves, every paid sum equal to the sum of its
// sub-activity's active rows, no sub-activity paid beyond its balance, and
// a document cancelled once however many users try.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "movementfixture.h"
#include "movementload.h"
#include "movements/disbursement.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <vector>

namespace {

const QStringList kLoadActs = {"101001010322", "101001010422", "101001010522", "101001010622"};
const QString kTightAct = QStringLiteral("101001010722");

QStringList loadActivities()
{
    QStringList out;
    for (const QString &a : kLoadActs + QStringList{kTightAct})
        out << QStringLiteral("insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Budget_Amt)"
                              " values ('2562', '%1', 'กิจกรรมทดสอบ', '01000', %2)")
                   .arg(a, a == kTightAct ? QStringLiteral("1000") : QStringLiteral("10000000"));
    return out;
}

// Sub-activities whose paid sum differs from the sum of their active rows.
QStringList inconsistentSums()
{
    DB_MIS1 c;
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(
        "select a.act_id, a.paid_amt, (select coalesce(sum(p.cut_amt), 0) from mis.ActivityPaid p"
        " where p.budget_year = a.budget_year and p.act_id = a.act_id and p.chk not in ('x','X'))"
        " from mis.Activity a where a.budget_year = '2562' and a.act_id in ('" + (kLoadActs + QStringList{kTightAct}).join("','") + "')",
        &c, {}, false);
    QStringList out;
    for (const Row &r : rows)
        if (Amount::fromValue(r.value(1)) != Amount::fromValue(r.value(2)))
            out << r.value(0).toString();
    return out;
}

qint64 scalarInt(budgetdb::TestDb *db, const QString &sql) { return db->scalar("DB_MIS1", sql).toLongLong(); }

} // namespace

class TstMovementConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void documentNumber_data();
    void documentNumber();
    void manyClients_data();
    void manyClients();
    void raceToCancel_data();
    void raceToCancel();
    void writersTakeTurns_data();
    void writersTakeTurns();

private:
    movtest::MovementDbs m_dbs;
};

void TstMovementConcurrency::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstMovementConcurrency::documentNumber_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("number");
    QTest::newRow("37") << "2562" << qint64(37) << "62000037";
    QTest::newRow("first") << "2563" << qint64(1) << "63000001";
    QTest::newRow("largest") << "2562" << qint64(999999) << "62999999";
    QTest::newRow("beyond six digits") << "2562" << qint64(1000000) << "";
    QTest::newRow("zero") << "2562" << qint64(0) << "";
}

void TstMovementConcurrency::documentNumber()
{
    QFETCH(QString, year);
    QFETCH(qint64, n);
    QFETCH(QString, number);
    QCOMPARE(movements::documentNumber(year, n), number);
}

void TstMovementConcurrency::manyClients_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<int>("saves");
    QTest::newRow("sqlite: 8 clients x 12") << "sqlite" << 12;
    QTest::newRow("postgres: 8 clients x 200") << "postgres" << 200;
}

void TstMovementConcurrency::manyClients()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(int, saves);
    QString error;
    QVERIFY2(movtest::run(*db, "DB_MIS1", loadActivities(), &error), qPrintable(error));
    dbaccess::SqlErrorGuard guard;

    movtest::LoadPlan plan;
    plan.clients = 8;
    plan.savesPerClient = saves;
    plan.acts = kLoadActs;
    plan.cancelEvery = 10;
    // Every fourth save of every client goes to a sub-activity of 1,000.00,
    // together asking for twice its budget.
    plan.tightAct = kTightAct;
    plan.tightEvery = 4;
    const int tightTries = plan.clients * ((saves + plan.tightEvery - 1) / plan.tightEvery);
    plan.tightAmount = Amount::fromSatang(200000 / tightTries + 1);
    plan.connectionPerSave = false;
    const movtest::LoadResult r = movtest::runClients(plan);
    qInfo("%d saved, %d refused, %d cancelled in %.1f s", r.saved, r.refused, r.cancelled, r.seconds);

    QCOMPARE(r.failed, 0);
    QCOMPARE(r.cancelFailed, 0);
    QCOMPARE(r.cancelRefused, 0);
    QCOMPARE(r.saved + r.refused, plan.clients * saves);
    // Only the tight sub-activity may refuse, once its balance is spent.
    QVERIFY(r.refused > 0 && r.refused < tightTries);

    // Numbers: one per save, none twice, none skipped, the counter at the last.
    QStringList expected;
    for (int n = 42; n <= 41 + r.saved; ++n)
        expected << movements::documentNumber("2562", n);
    QStringList numbers = r.numbers;
    numbers.sort();
    QCOMPARE(numbers, expected);
    QCOMPARE(scalarInt(db, "select CutPaid_No from mis.RunNo"), 41 + r.saved);
    QCOMPARE(scalarInt(db, "select count(distinct CutPaid_No) from mis.ActivityPaid"), 3 + r.saved);
    QCOMPARE(scalarInt(db, "select count(*) from mis.ActivityPaid where chk='X'"), 1 + r.cancelled);

    // Every running sum equals its active rows; the tight one is never overspent.
    QCOMPARE(inconsistentSums(), QStringList());
    const qint64 tightPaid =
        movtest::satang(db->scalar("DB_MIS1", "select paid_amt from mis.Activity where act_id='" + kTightAct + "'"));
    QVERIFY2(tightPaid > 0 && tightPaid <= 100000, qPrintable(QString::number(tightPaid)));
}

void TstMovementConcurrency::raceToCancel_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<int>("documents");
    QTest::newRow("sqlite: 8 users x 8 documents") << "sqlite" << 8;
    QTest::newRow("postgres: 8 users x 20 documents") << "postgres" << 20;
}

void TstMovementConcurrency::raceToCancel()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(int, documents);
    QString error;
    QVERIFY2(movtest::run(*db, "DB_MIS1", loadActivities(), &error), qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    movtest::LoadPlan plan;
    plan.clients = 1;
    plan.savesPerClient = documents;
    plan.acts = kLoadActs;
    plan.connectionPerSave = false;
    const movtest::LoadResult saved = movtest::runClients(plan);
    QCOMPARE(saved.saved, documents);

    // Eight users cancel the same documents at the same time.
    QMutex lock;
    int cancelled = 0, refused = 0, failed = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < 8; ++c)
        threads.emplace_back(QThread::create([&] {
            DB_MIS1 conn;
            int mine[3] = {0, 0, 0};
            for (const QString &number : saved.numbers) {
                const QString act = QZ_SQLSELECTTOARRAY(
                    "select act_id from mis.ActivityPaid where CutPaid_No='" + number + "'", &conn, {}, false)
                                        .value(0)
                                        .toString();
                ++mine[movements::cancelDisbursement(conn, "2562", number, act).kind];
            }
            QMutexLocker hold(&lock);
            cancelled += mine[movements::CancelOutcome::Cancelled];
            refused += mine[movements::CancelOutcome::Refused];
            failed += mine[movements::CancelOutcome::Failed];
        }));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        t->wait();
    QCOMPARE(cancelled, documents);
    QCOMPARE(refused, 7 * documents);
    QCOMPARE(failed, 0);
    QCOMPARE(scalarInt(db, "select count(*) from mis.ActivityPaid where chk='X'"), 1 + documents);
    QCOMPARE(inconsistentSums(), QStringList());
}

void TstMovementConcurrency::writersTakeTurns_data()
{
    movtest::addBackendColumn();
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

// Seven clients save one disbursement after another, each on a connection
// it keeps, as fast as they can, while a report reads; an eighth saves
// a hundred, each on a connection of its own as the forms do. Every save and
// every read gets its turn within the lock wait limit (2 s here). SQLite's
// own busy wait polls the lock: the eighth, polling, missed nearly every
// moment the lock was free while the client that had just committed took it
// again at once, and saves, reads and the opening of connections failed
// with "database is locked" after the limit.
void TstMovementConcurrency::writersTakeTurns()
{
    MOVTEST_USE(m_dbs, db);
    QString error;
    QVERIFY2(movtest::run(*db, "DB_MIS1", loadActivities(), &error), qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    const dbconn::Limits old = dbconn::limits();
    dbconn::Limits limits = old;
    limits.lockWaitMs = 2000;
    dbconn::setLimits(limits);
    dbconn::forgetIdle();
    const auto restore = qScopeGuard([&] {
        dbconn::setLimits(old);
        dbconn::forgetIdle();
    });
    std::atomic<bool> stop{false};
    std::atomic<int> saved{0}, failed{0}, reads{0}, readsFailed{0};
    const auto save = [&](DB_MIS1 &conn, int client, int i) {
        movements::DisbursementInput in = movtest::disbursementInput(kLoadActs.at((client + i) % kLoadActs.size()), 100);
        in.remark = QStringLiteral("ลูกข่าย %1").arg(client);
        const bool ok = movements::saveDisbursement(conn, in).outcome.kind == movements::SaveOutcome::Saved;
        ++(ok ? saved : failed);
        return ok;
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 1; c <= 7; ++c)
        threads.emplace_back(QThread::create([&, c] {
            DB_MIS1 kept;
            for (int i = 0; !stop; ++i)
                save(kept, c, i);
        }));
    threads.emplace_back(QThread::create([&] {
        while (!stop) {
            DB_MIS1 conn;
            const int rows = conn.SQLSELECT("select p.Act_Id, sum(p.Cut_Amt), count(*) from mis.ActivityPaid p"
                                            " join mis.Activity a on a.Budget_Year = p.Budget_Year"
                                            " and a.Act_Id = p.Act_Id group by p.Act_Id");
            ++(rows >= 0 ? reads : readsFailed);
        }
    }));
    const auto stopAll = qScopeGuard([&] {
        stop = true;
        for (auto &t : threads)
            t->wait();
    });
    for (auto &t : threads)
        t->start();
    // The eighth begins once the others are saving.
    QElapsedTimer waited;
    waited.start();
    while (saved + failed < 20 && waited.elapsed() < 60000)
        QThread::msleep(10);
    const int before = saved + failed;
    int mine = 0;
    for (int i = 0; i < 100; ++i) {
        DB_MIS1 conn;
        mine += save(conn, 0, i) ? 1 : 0;
    }
    stop = true;
    for (auto &t : threads)
        t->wait();
    qInfo("the eighth client saved %d of 100 while the others saved %d; %d failed in all; %d report reads", mine,
          int(saved) - mine - before, int(failed), int(reads));
    QCOMPARE(int(failed), 0);
    QCOMPARE(mine, 100);
    QCOMPARE(int(readsFailed), 0);
    QVERIFY(reads > 0);
    QCOMPARE(scalarInt(db, "select CutPaid_No from mis.RunNo"), 41 + saved);
    QCOMPARE(inconsistentSums(), QStringList());
}

QTEST_GUILESS_MAIN(TstMovementConcurrency)
#include "tst_movementconcurrency.moc"
