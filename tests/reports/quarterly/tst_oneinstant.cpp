// A report's figures come from one instant, while clerks save.
//
// The saves come between the reads of a report, on the report's own time:
// ReportRun's read hook commits a save after each of the first reads of a
// run (each on a connection of its own, in a thread of its own), and every
// later read waits until those saves are in (committed, or waiting for a
// lock that the report holds). Without one instant the parts of a report
// then disagree every time; with it, never.
//
// Each save is what the program's saves do to the running sums: a
// disbursement (a row of mis.ActivityPaid dated in the second quarter, and
// the same amount on the sub-activity's paid sum) and a transfer (a row of
// mis.ActivityTransfer, and the amount on the giver's transfers out and the
// taker's transfers in), in one transaction. So at every instant:
//   * a sub-activity's paid sum less the sum of its quarters is what it was
//     (on the year of quarterfixture.h: 402 - 390 = 12 for A1, which has 5
//     disbursed before the year and 7 after it, and 0 for the others);
//   * the transfers in of all sub-activities add up to their transfers out
//     (quarter layout: 100 and 100; date range to 31/03/2019: 50 and 50,
//     before the saves);
//   * the paid sums of mis.Activity add up to the disbursements that are
//     not cancelled (962).
#include "quarterfixture.h"

#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/numbers.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "reports/common/reportrun.h"
#include "reports/quarterly/formbgreport9.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using budgetdb::TestDb;

namespace {

constexpr auto kPatience = std::chrono::minutes(2); // a loaded machine is slow, never this slow

const QString kA1 = QStringLiteral("101010101011"), kA3 = QStringLiteral("101010201012"),
              kA4 = QStringLiteral("202020101011");

// The saves of one report run, put between its reads by the read hook.
class SavesBetweenReads
{
public:
    // A save after each of the reads 0 .. saves - 1 of the run. With
    // firstHoldsLock, the first save has written its rows before the run
    // begins (holding the write lock) and commits after read 0.
    SavesBetweenReads(TestDb::Backend backend, int saves, bool firstHoldsLock = false)
        : m_sqlite(backend == TestDb::SQLite)
        , m_firstHoldsLock(firstHoldsLock)
        , m_state(size_t(saves), State::NotYet)
        , m_lockWait(size_t(saves), false)
        , m_go(size_t(saves), false)
    {
        // Each save's connection is opened before the report reads (opening
        // one reads the schemas, which waits behind a save that is
        // committing).
        for (int n = 0; n < saves; ++n)
            m_threads.emplace_back([this, n] { save(n); });
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_changed.wait_for(lock, kPatience, [&] { return m_ready == saves; }))
                m_errors << QStringLiteral("the saves' connections did not open");
        }
        ReportRun::setReadHook([this](int read, ReportRun::ReadStage stage) {
            if (stage == ReportRun::ReadStage::Before)
                waitForSavesBefore(read);
            else
                saveAfter(read);
        });
    }
    ~SavesBetweenReads()
    {
        ReportRun::setReadHook({});
        finish();
    }

    // Waits until every save has committed (a save that waited for the
    // report's locks commits once the report let them go); a save whose read
    // never came runs now.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_go.assign(m_go.size(), true);
        }
        m_changed.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }
    int committed() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return int(std::count(m_state.begin(), m_state.end(), State::Committed));
    }
    int planned() const { return int(m_state.size()); }
    QStringList errors() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_errors;
    }

    static constexpr double kPaid = 220.22;
    static constexpr double kMoved = 33.33;

private:
    enum class State { NotYet, Waiting, Committed, Failed };

    void saveAfter(int read)
    {
        if (read < 0 || read >= planned())
            return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_go[size_t(read)] = true;
        m_state[size_t(read)] = State::Waiting; // until it says otherwise
        m_changed.notify_all();
        // Committed, or waiting for a lock that the report holds.
        if (!m_changed.wait_for(lock, kPatience, [&] {
                return m_state[size_t(read)] != State::Waiting || m_lockWait[size_t(read)];
            }))
            m_errors << QStringLiteral("save %1 neither committed nor waited for a lock").arg(read);
    }

    void waitForSavesBefore(int read)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto done = [&] {
            for (int s = 0; s < std::min(read, planned()); ++s)
                if (m_state[size_t(s)] == State::NotYet || (m_state[size_t(s)] == State::Waiting && !m_lockWait[size_t(s)]))
                    return false;
            return true;
        };
        if (!m_changed.wait_for(lock, kPatience, done))
            m_errors << QStringLiteral("read %1 waited in vain for the saves before it").arg(read);
    }

    // SQLite: each time the save finds a lock taken, it says so and tries
    // again (as long as the patience lasts).
    static int onBusy(void *data, int count)
    {
        auto *self = static_cast<std::pair<SavesBetweenReads *, int> *>(data);
        {
            std::lock_guard<std::mutex> lock(self->first->m_lock);
            self->first->m_lockWait[size_t(self->second)] = true;
        }
        self->first->m_changed.notify_all();
        if (count > int(std::chrono::milliseconds(kPatience).count() / 5))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    }

    void waitForGo(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (n == 0 && m_firstHoldsLock && !m_earlyReady) {
            m_earlyReady = true; // its rows are written: the run may begin
            ++m_ready;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return bool(m_go[size_t(n)]); });
    }

    void save(int n)
    {
        QString error;
        {
            QSqlDatabase db = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")), &error);
            std::pair<SavesBetweenReads *, int> me{this, n};
            if (db.isOpen() && m_sqlite) {
                const QVariant h = db.driver()->handle();
                sqlite3_busy_handler(*static_cast<sqlite3 *const *>(h.constData()), &onBusy, &me);
            }
            const bool early = n == 0 && m_firstHoldsLock;
            if (!early) {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_ready;
                m_changed.notify_all();
            }
            if (!early)
                waitForGo(n);
            if (db.isOpen()) {
                const QString paidNo = QStringLiteral("6290%1").arg(n, 4, 10, QLatin1Char('0'));
                const QString moveNo = QStringLiteral("6291%1").arg(n, 4, 10, QLatin1Char('0'));
                const QStringList statements{
                    m_sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"),
                    QStringLiteral("insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,"
                                   "Actual_Amt,chk) values ('2562','%1','2019-02-10','%2',%3,%3,' ')")
                        .arg(paidNo, kA1)
                        .arg(kPaid),
                    QStringLiteral("update mis.Activity set Paid_Amt=Paid_Amt+%1 where Act_Id='%2'").arg(kPaid).arg(kA1),
                    QStringLiteral("insert into mis.ActivityTransfer (Budget_Year,Transfer_No,Transfer_Date,Act_Id,"
                                   "Act_Id2,Transfer_Amt,Chk) values ('2562','%1','2019-02-10','%2','%3',%4,' ')")
                        .arg(moveNo, kA3, kA4)
                        .arg(kMoved),
                    QStringLiteral("update mis.Activity set TransferOut_Amt=TransferOut_Amt+%1 where Act_Id='%2'")
                        .arg(kMoved)
                        .arg(kA3),
                    QStringLiteral("update mis.Activity set TransferIn_Amt=TransferIn_Amt+%1 where Act_Id='%2'")
                        .arg(kMoved)
                        .arg(kA4),
                    QStringLiteral("COMMIT"),
                };
                for (const QString &sql : statements) {
                    if (sql == QLatin1String("COMMIT"))
                        waitForGo(n);
                    QSqlQuery q(db);
                    if (!q.exec(sql)) {
                        error = sql + QStringLiteral(": ") + q.lastError().text();
                        break;
                    }
                }
            }
            waitForGo(n); // a save that could not run still answers its read
            dbconn::close(db);
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_state[size_t(n)] = error.isEmpty() ? State::Committed : State::Failed;
            if (!error.isEmpty())
                m_errors << QStringLiteral("save %1: %2").arg(n).arg(error);
        }
        m_changed.notify_all();
    }

    const bool m_sqlite;
    const bool m_firstHoldsLock;
    bool m_earlyReady = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::deque<bool> m_lockWait; // a save found a lock taken
    std::deque<bool> m_go;       // a save's read has come
    int m_ready = 0;             // saves whose connection is open
    QStringList m_errors;
    std::vector<std::thread> m_threads;
};

double number(const Value &v)
{
    return v.isValid() ? v.toDouble() : 0.0;
}

// What the printed rows say against the agreements above; empty when they
// hold. Columns: 2 the id, 5 transfers in, 6 out; quarter layout 8-11 the
// quarters, 12 the paid sum.
QString disagreements(const QString &path, bool quarters)
{
    xlsx::Reader book(path);
    if (!book.isOpen())
        return QStringLiteral("cannot read %1: %2").arg(path, book.errorString());
    QStringList wrong;
    Amount in, out;
    int rows = 0;
    for (int r = 4; !book.value(r, 2).toString().isEmpty(); ++r) {
        ++rows;
        const QString id = book.value(r, 2).toString();
        in = in + Amount::fromDouble(number(book.value(r, 5)));
        out = out + Amount::fromDouble(number(book.value(r, 6)));
        if (!quarters)
            continue;
        Amount sum;
        for (int c = 8; c <= 11; ++c)
            sum = sum + Amount::fromDouble(number(book.value(r, c)));
        const Amount paid = Amount::fromDouble(number(book.value(r, 12)));
        const Amount outside = Amount::fromDouble(id == kA1 ? 12.0 : 0.0);
        if (paid - sum != outside)
            wrong << QStringLiteral("%1: paid %2, quarters %3").arg(id, paid.toSqlText(), sum.toSqlText());
    }
    if (rows != 5)
        wrong << QStringLiteral("%1 rows printed, not 5").arg(rows);
    if (in != out)
        wrong << QStringLiteral("transfers in %1, out %2").arg(in.toSqlText(), out.toSqlText());
    return wrong.join(QLatin1Char('\n'));
}

} // namespace

class TstOneInstant : public QObject
{
    Q_OBJECT
private slots:
    void readsOfOneRun_data();
    void readsOfOneRun();
    void failedPartIsTold_data();
    void failedPartIsTold();
    void form301_data();
    void form301();
    void programSaveWaitsForTheReport();
};

// The three ways a report reads its parts: selects one after the other,
// selectTogether, and selectTogether with the rows handed over one by one.
// The paid sums of the sub-activities against the disbursements.
void TstOneInstant::readsOfOneRun_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("heldLock"); // a save holds the write lock as the run begins
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)})
        for (const char *how : {"one after the other", "together", "together, row by row"})
            QTest::addRow("%s, %s", b == TestDb::SQLite ? "sqlite" : "postgresql", how)
                << b << QString::fromLatin1(how) << false;
    // SQLite: the run cannot have the write lock (a save holds it past the
    // lock time-out); it reads in one read transaction of its own.
    for (const char *how : {"one after the other", "together", "together, row by row"})
        QTest::addRow("sqlite, %s, a save holding the write lock", how) << int(TestDb::SQLite) << QString::fromLatin1(how)
                                                                        << true;
}

void TstOneInstant::readsOfOneRun()
{
    QFETCH(int, backend);
    QFETCH(QString, how);
    QFETCH(bool, heldLock);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    // A short lock time-out for the run's connection, which opens after this.
    const dbconn::Limits limits = dbconn::limits();
    const auto restore = qScopeGuard([limits] { dbconn::setLimits(limits); });
    if (heldLock) {
        dbconn::Limits shorter = limits;
        shorter.lockWaitMs = 1000;
        dbconn::setLimits(shorter);
    }
    const QStringList sqls{
        QStringLiteral("select sum(Paid_Amt) from mis.Activity"),
        QStringLiteral("select sum(Cut_Amt) from mis.ActivityPaid where chk not in ('x','X')"),
        QStringLiteral("select sum(Paid_Amt) from mis.Activity"),
    };
    QList<Amount> sums;
    SavesBetweenReads saves(TestDb::Backend(backend), 2, heldLock);
    {
        dbaccess::SqlErrorGuard sqlGuard;
        ReportRun run(nullptr, nullptr);
        run.connectByYear();
        if (how == QLatin1String("one after the other")) {
            for (const QString &sql : sqls)
                sums << amountAt(run.select(sql).value(0), 0);
        } else if (how == QLatin1String("together")) {
            for (const RowSet &rows : run.selectTogether(sqls))
                sums << amountAt(rows.value(0), 0);
        } else {
            std::vector<Amount> handed(size_t(sqls.size()));
            const QList<RowSet> sets = run.selectTogether(sqls, {}, [&](qsizetype i, Row &&row) {
                handed[size_t(i)] = amountAt(row, 0);
            });
            sums << amountAt(sets.value(0).value(0), 0) << handed[1] << handed[2];
        }
    }
    saves.finish();
    QVERIFY2(saves.errors().isEmpty(), qPrintable(saves.errors().join(QLatin1Char('\n'))));
    QCOMPARE(saves.committed(), saves.planned());
    const Amount before = Amount::fromDouble(962.0);
    QCOMPARE(sums.size(), 3);
    QVERIFY2(sums.at(0) == sums.at(1) && sums.at(1) == sums.at(2),
             qPrintable(QStringLiteral("paid sums %1, disbursements %2, paid sums %3")
                            .arg(sums.at(0).toSqlText(), sums.at(1).toSqlText(), sums.at(2).toSqlText())));
    // The reads saw the year before the saves (SQLite: the saves waited for
    // the report) or after some of them: a whole number of saves in.
    bool whole = false;
    for (int n = 0; n <= saves.planned(); ++n)
        whole = whole || sums.at(0) == before + Amount::fromDouble(n * SavesBetweenReads::kPaid);
    QVERIFY2(whole, qPrintable(sums.at(0).toSqlText()));
    // Every save is in afterwards.
    const QVariant after = year.db().scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select sum(Paid_Amt) from mis.Activity"));
    QCOMPARE(Amount::fromDouble(after.toDouble()), before + Amount::fromDouble(saves.planned() * SavesBetweenReads::kPaid));
}

// A select of selectTogether that fails is no select without rows, wherever
// it is read (the first on the run's connection, the others on their own):
// the call throws ReadFailure with the database's reason. A select that ran
// and found nothing reads as no rows.
void TstOneInstant::failedPartIsTold_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("failing"); // the select that fails; -1: none
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)})
        for (int failing : {-1, 0, 2})
            QTest::addRow("%s, %d", b == TestDb::SQLite ? "sqlite" : "postgresql", failing) << b << failing;
}

void TstOneInstant::failedPartIsTold()
{
    QFETCH(int, backend);
    QFETCH(int, failing);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    QStringList sqls{
        QStringLiteral("select sum(Paid_Amt) from mis.Activity"),
        QStringLiteral("select Act_Id from mis.Activity where Act_Id='none such'"),
        QStringLiteral("select sum(Paid_Amt) from mis.Activity"),
    };
    if (failing >= 0)
        sqls[failing] = QStringLiteral("select sum(Paid_Amt) from mis.NoSuchTable");
    dbaccess::setSqlErrorsToStderr(false);
    const auto restore = qScopeGuard([] { dbaccess::setSqlErrorsToStderr(true); });
    dbaccess::SqlErrorWatch watch;
    ReportRun run(nullptr, nullptr);
    run.connectByYear();
    QList<RowSet> sets;
    QString failure;
    try {
        sets = run.selectTogether(sqls);
    } catch (const ReadFailure &e) {
        failure = e.reason();
    }
    QCOMPARE(watch.count(), failing < 0 ? 0 : 1);
    QCOMPARE(failure.isEmpty(), failing < 0);
    if (failing >= 0) {
        QCOMPARE(failure, watch.errors().first().message);
        return;
    }
    QCOMPARE(sets.size(), 3);
    // The select without rows.
    QCOMPARE(sets.at(1).size(), 0);
    for (int i : {0, 2})
        QCOMPARE(amountAt(sets.at(i).value(0), 0), Amount::fromDouble(962.0));
}

// Form 301 in both layouts, saves between all of its first reads.
void TstOneInstant::form301_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("quarters");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s, quarters", name) << b << true;
        QTest::addRow("%s, date range", name) << b << false;
    }
}

void TstOneInstant::form301()
{
    QFETCH(int, backend);
    QFETCH(bool, quarters);
    QuarterYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    scripted::ScriptedSeams ui;
    // The range layout reads its four parts first, the quarter layout two.
    SavesBetweenReads saves(TestDb::Backend(backend), 4);
    {
        FORMBGREPORT9 form;
        if (!quarters) {
            form.setCHECKRDATE(true);
            form.setREP_DATE(QStringLiteral("01/01/2019"));
            form.setREP_DATE1(QStringLiteral("31/03/2019"));
        }
        form.CMB_PRINT();
    }
    saves.finish();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY2(saves.errors().isEmpty(), qPrintable(saves.errors().join(QLatin1Char('\n'))));
    QCOMPARE(saves.committed(), saves.planned());
    const QString copy = year.reportFolder() + (quarters ? QStringLiteral("BGReport9_p.xlsx") : QStringLiteral("BGReport92_p.xlsx"));
    const QString wrong = disagreements(copy, quarters);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// SQLite: a save of this program that comes while a report reads its parts
// at one instant waits in this program's turn on the file until the report
// has read, and is saved then; the report's readers on other threads read
// as guests of the turn that the report's connection holds, not behind the
// waiting save (which would itself be waiting for the report's lock: both
// would wait out the lock time-out, and the save would fail).
void TstOneInstant::programSaveWaitsForTheReport()
{
    QuarterYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    struct SaveResult
    {
        bool begun = false, committed = false;
        int changed = 0;
        DbComponent::Failure failure = DbComponent::Failure::None;
    } result;
    std::thread saver;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    ReportRun::setReadHook([&](int read, ReportRun::ReadStage stage) {
        // Before the second part is read (in a reader thread, whose turn is
        // taken after this), a save comes.
        if (read != 1 || stage != ReportRun::ReadStage::Before || saver.joinable())
            return;
        saver = std::thread([&] {
            {
                DB_KELD1 db;
                if (db.OPEN(QStringLiteral("DB_MIS1"))) {
                    result.begun = db.beginTransaction();
                    if (result.begun) {
                        result.changed = db.SQLEXECUTE(QStringLiteral(
                            "update mis.Activity set Paid_Amt=Paid_Amt+220.22 where Act_Id='101010101011'"));
                        result.committed = result.changed == 1 && db.commitTransaction();
                        result.failure = db.transactionFailure();
                    }
                }
            }
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
            done.notify_all();
        });
        // Time for the save to come to its turn before this part's reader
        // asks for its own (a save that has already come is all the same).
        std::unique_lock<std::mutex> hold(lock);
        done.wait_for(hold, std::chrono::milliseconds(500), [&] { return finished; });
    });
    const auto unhook = qScopeGuard([&] {
        ReportRun::setReadHook({});
        if (saver.joinable())
            saver.join();
    });
    const QStringList sqls{
        QStringLiteral("select sum(Paid_Amt) from mis.Activity"),
        QStringLiteral("select sum(Cut_Amt) from mis.ActivityPaid where chk not in ('x','X')"),
        QStringLiteral("select sum(Paid_Amt) from mis.Activity"),
    };
    QList<Amount> sums;
    {
        dbaccess::SqlErrorGuard sqlGuard;
        ReportRun run(nullptr, nullptr);
        run.connectByYear();
        for (const RowSet &rows : run.selectTogether(sqls))
            sums << amountAt(rows.value(0), 0);
    }
    QVERIFY(saver.joinable());
    saver.join();
    QVERIFY(result.begun);
    QCOMPARE(result.changed, 1);
    QVERIFY(result.committed);
    QCOMPARE(int(result.failure), int(DbComponent::Failure::None));
    // The report read the year as it stood before the save.
    const Amount before = Amount::fromDouble(962.0);
    QCOMPARE(sums, (QList<Amount>{before, before, before}));
    const QVariant after = year.db().scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select sum(Paid_Amt) from mis.Activity"));
    QCOMPARE(Amount::fromDouble(after.toDouble()), before + Amount::fromDouble(220.22));
}

QTEST_MAIN(TstOneInstant)
#include "tst_oneinstant.moc"
