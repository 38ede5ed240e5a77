// Saves over a network that fails, on the real PostgreSQL server of the
// tests, reached through a TCP proxy on the loopback interface (tcpproxy.h):
//   - a COMMIT that reaches the server late, after the client's end of the
//     connection is gone: the save's answer agrees with what is stored once
//     the late COMMIT has had its chance (a payment reported as failed and
//     stored afterwards would be entered and paid twice);
//   - a server that stops answering at the COMMIT while the connection stays
//     up: the save answers within its limit, the stalled server session is
//     ended, and the next save goes through at once;
//   - a COMMIT that never reaches the server, or reaches it with its answer
//     lost, while a second clerk saves on the same counter before the first
//     learns what became of its save: the first is told saved only with its
//     own number, never with the number the second took once it was freed;
//   - a disbursement's cancellation whose COMMIT reaches the server while its
//     answer is lost: told cancelled, and its procurement documents marked
//     on a connection of their own;
//   - the same over ODBC (psqlODBC through the proxy): a COMMIT whose answer
//     is cut after it passed, or held, is told saved (cancelled) with its
//     own number once the session is ended; a COMMIT lost on its way is told
//     not saved, with nothing stored; none of them waits without end;
//   - a network gone dark at the COMMIT, new connections too: the save
//     answers within its limits that the outcome is not known, and the
//     server ends the stalled session by itself, so that other clients save
//     again;
//   - a server that stops answering while a connection opens, at the first
//     statement prepared on a new connection, or while a kept connection is
//     closed: the opening or the save fails, or the closing ends, within the
//     answer limit, and the stalled connection is not used again.
// The server's keep-alives and our tcp_user_timeout are set on every
// connection (tst_connectionsettings); the proxy keeps its ends alive, so
// what ends these waits is the program's own limit.
// SQLite has no network between the program and its file: nothing of this
// applies there.
#include "formdriver.h"
#include "foundation/dbaccess/apart.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/transactionguard.h"
#include "movementfixture.h"
#include "movements/allotment.h"
#include "movements/disbursement.h"
#include "movements/transfer.h"
#include "movements/form_cutbudget1.h"
#include "movements/form_cutbudget2.h"
#include "tcpproxy.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace formdriver;
using movtest::kActA;

namespace {

const QString kMsgSaveUnknown = QStringLiteral("การติดต่อฐานข้อมูลขาดหาย จึงไม่ทราบว่าบันทึกสำเร็จหรือไม่ "
                                               "กรุณาตรวจสอบรายการก่อนบันทึกซ้ำ");

// Cuts every connection of the proxy unless done() comes within ms: a save
// that waits without end is set free (and the test fails).
class Rescue
{
public:
    Rescue(TcpProxy &proxy, int ms)
        : m_thread([this, &proxy, ms] {
            std::unique_lock<std::mutex> hold(m_lock);
            if (!m_wake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                m_fired = true;
                proxy.cutAll();
            }
        })
    {
    }
    ~Rescue() { done(); }
    void done()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

// Runs work; false when it did not end on its own within ms and was set
// free by cutting the proxy's connections (it waited without end).
bool endsOnItsOwn(TcpProxy &proxy, int ms, const std::function<void()> &work)
{
    Rescue rescue(proxy, ms);
    work();
    rescue.done();
    return !rescue.fired();
}

// A disbursement of 10,000.00 of kActA saved on a connection of its own,
// its outcome in *out and its time logged; false when it did not end on its
// own within ms (endsOnItsOwn).
bool disbursementEndsOnItsOwn(TcpProxy &proxy, int ms, movements::SaveOutcome *out)
{
    QElapsedTimer clock;
    clock.start();
    const bool onItsOwn = endsOnItsOwn(proxy, ms, [&] {
        DB_MIS1 conn;
        *out = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
    });
    qInfo("the save answered after %lld ms", clock.elapsed());
    return onItsOwn;
}

// A save of 100.00 through the disbursement dialog; the boxes it showed.
// beforeSave runs when the dialog is filled, just before its save button.
QStringList saveInTheDialog(ScriptedSeams &ui, const std::function<void()> &beforeSave = {})
{
    FORM_CUTBUDGET1 form;
    setText(&form, "ACT_ID", kActA);
    click(&form, "FINDACT");
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
        setText(dlg, "CUTPAID_DATE", QStringLiteral("15/05/2019"));
        setText(dlg, "ITEM", QStringLiteral("ซื้อวัสดุ"));
        setText(dlg, "REMARK", QStringLiteral("ใช้ในภาคเรียนที่ 1"));
        child<QComboBox>(dlg, "PAID_GITEM")->setEditText(QStringLiteral("วัสดุสำนักงาน"));
        setText(dlg, "CUT_AMT", QStringLiteral("100.00"));
        if (beforeSave)
            beforeSave();
        click(dlg, "SAVE");
        return d->result();
    });
    click(&form, "ADD");
    return ui.boxes.texts();
}

// The data table of a case that only PostgreSQL's network can have.
void onPostgres()
{
    movtest::addBackendColumn();
    QTest::newRow("postgres") << "postgres";
}

qint64 direct(budgetdb::TestDb *db, const QString &sql) { return db->scalar("DB_DIRECT", sql).toLongLong(); }

// A save of 1.00 on a new DB_MIS1 connection, after a fault; false when it
// did not end on its own (within 30 s).
bool nextSave(TcpProxy &proxy, movements::SaveOutcome *next)
{
    return endsOnItsOwn(proxy, 30000, [&] {
        DB_MIS1 conn;
        *next = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 100)).outcome;
    });
}

// What becomes of a COMMIT on its way through the proxy.
enum class CommitFate {
    AnswerCut,   // it reaches the server; the client's end is closed at once
    AnswerHeld,  // it reaches the server; no answer comes back, the connection stays up
    CommitLost,  // it never reaches the server; the connection stays up
};

bool commitReached(CommitFate fate) { return fate != CommitFate::CommitLost; }

void armCommit(TcpProxy &proxy, CommitFate fate)
{
    switch (fate) {
    case CommitFate::AnswerCut:
        proxy.arm("COMMIT", TcpProxy::Fault::LateArrival, 0);
        break;
    case CommitFate::AnswerHeld:
        proxy.arm("COMMIT", TcpProxy::Fault::HoldAnswer);
        break;
    case CommitFate::CommitLost:
        proxy.arm("COMMIT", TcpProxy::Fault::Stall);
        break;
    }
    // The connections opened after it (the one that ends the session, the
    // look-up) wait until the COMMIT has had its effect on the server.
    proxy.holdAfterStrike();
}

// Lets the connections held after the strike through once `effect` (a count
// read on a direct connection) is 1, or at once when the COMMIT never
// reaches the server. False when it did not happen within a sanity bound.
class ReleaseWhenDone
{
public:
    ReleaseWhenDone(TcpProxy &proxy, budgetdb::TestDb *db, bool reached, const QString &effect)
        : m_thread([this, &proxy, db, reached, effect] {
            QElapsedTimer clock;
            clock.start();
            while (!m_done.load() && clock.elapsed() < 60000) {
                if (proxy.heldCount() > 0 && (!reached || db->scalar("DB_DIRECT", effect).toLongLong() == 1)) {
                    m_released = true;
                    break;
                }
                QThread::msleep(10);
            }
            proxy.releaseHeld(false);
        })
    {
    }
    ~ReleaseWhenDone() { finish(); }
    void finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool released() const { return m_released; }

private:
    std::atomic<bool> m_done{false};
    bool m_released = false;
    std::thread m_thread;
};

// A site's option of psqlODBC for large reports: rows fetched ten at a
// time, through a cursor that the driver declares around every statement
// that it takes for a query of rows.
const QString kDeclareFetch = QStringLiteral("UseDeclareFetch=1;Fetch=10");

// The rows of a case over ODBC: each fate of the COMMIT for each kind, with
// the driver's default options; and its answer held with kDeclareFetch.
void onPostgresOverOdbc(const QStringList &kinds)
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<CommitFate>("fate");
    QTest::addColumn<QString>("options"); // psqlODBC's, after the connection string
    const QList<QPair<CommitFate, QString>> fates = {
        {CommitFate::AnswerCut, QStringLiteral("answer cut after the COMMIT passed")},
        {CommitFate::AnswerHeld, QStringLiteral("answer held")},
        {CommitFate::CommitLost, QStringLiteral("COMMIT lost before the server")},
    };
    for (const QString &kind : kinds) {
        for (const auto &[fate, name] : fates)
            QTest::newRow(qPrintable(QStringLiteral("postgres over odbc: %1, %2").arg(kind, name)))
                << "postgres" << kind << fate << QString();
        QTest::newRow(qPrintable(QStringLiteral("postgres over odbc, %1: %2, answer held").arg(kDeclareFetch, kind)))
            << "postgres" << kind << CommitFate::AnswerHeld << kDeclareFetch;
    }
}

// A movement of each kind as the ODBC cases save it on kActA, with what it
// changes: the fixture's counters are CutPaid_No 41 (a disbursement takes
// the counter plus one), Income_No 7 and Transfer_No 9 (an allotment and a
// transfer take the counter); kActA's allotments are 600.00, its transfers
// out 50.00, its payments 300.00.
struct OdbcMovement
{
    QString table;   // where its row goes
    QString column;  // its number's column, also the counter's
    QString number;  // the number it gets
    qint64 counterBefore;
    QString sum;     // the sum of kActA it raises by 100.00
    qint64 sumBefore;
};

OdbcMovement odbcMovement(const QString &kind)
{
    if (kind == QLatin1String("allotment"))
        return {QStringLiteral("mis.ActivityIncome"), QStringLiteral("Income_No"), QStringLiteral("62000007"), 7,
                QStringLiteral("income_amt"), 60000};
    if (kind == QLatin1String("transfer"))
        return {QStringLiteral("mis.ActivityTransfer"), QStringLiteral("Transfer_No"), QStringLiteral("62000009"), 9,
                QStringLiteral("transferout_amt"), 5000};
    return {QStringLiteral("mis.ActivityPaid"), QStringLiteral("CutPaid_No"), QStringLiteral("62000042"), 41,
            QStringLiteral("paid_amt"), 30000};
}

// Saves 100.00 of that kind from kActA (a transfer to kActB) on a new
// DB_MIS1 connection, which goes through ODBC.
movements::SaveOutcome saveOverOdbc(const QString &kind)
{
    DB_MIS1 conn;
    if (!conn.throughOdbc())
        return {};
    if (kind == QLatin1String("allotment"))
        return movements::saveAllotment(conn, movtest::allotmentInput(kActA, 10000)).outcome;
    if (kind == QLatin1String("transfer"))
        return movements::saveTransfer(conn, movtest::transferInput(kActA, movtest::kActB, 10000)).outcome;
    return movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
}

// The first query each driver sends of its own once a new connection is
// in: Qt's PostgreSQL driver, and psqlODBC.
QByteArray startUpQuery(ThroughProxy::Route route)
{
    return route == ThroughProxy::Route::Odbc ? QByteArray("SET DateStyle") : QByteArray("SET DATESTYLE");
}

// The statement and answer limits of the connections opened from now on,
// the other limits of the caller's ShortLimits kept.
void setWaits(int statementMs, int answerWaitMs)
{
    dbconn::Limits l = dbconn::limits();
    l.statementMs = statementMs;
    l.answerWaitMs = answerWaitMs;
    dbconn::setLimits(l);
}

// Runs in place of a guarded transaction's commit while it lives: the hook
// commits or rolls back itself, and its answer counts as the commit's
// (false: an answer lost, whose session is over).
class CommitHook
{
public:
    explicit CommitHook(std::function<bool(DbComponent &)> hook) { dbaccess::testing::setCommitFault(std::move(hook)); }
    ~CommitHook() { dbaccess::testing::setCommitFault({}); }
    CommitHook(const CommitHook &) = delete;
    CommitHook &operator=(const CommitHook &) = delete;
};

// Where the proxy holds a message or its answer: from the start of a save;
// once the save's commit went through and its answer is taken as lost (the
// session is over); once the proxy held the answer to the save's COMMIT.
enum class Held { BeforeTheSave, AfterTheCommit, WithTheCommitAnswer };

// The routes of a case on PostgreSQL: Qt's driver, and psqlODBC (where it is
// installed).
QList<QPair<ThroughProxy::Route, QString>> routes()
{
    return {{ThroughProxy::Route::Native, QStringLiteral("postgres")},
            {ThroughProxy::Route::Odbc, QStringLiteral("postgres over odbc")}};
}

} // namespace

Q_DECLARE_METATYPE(CommitFate)
Q_DECLARE_METATYPE(TcpProxy::Fault)
Q_DECLARE_METATYPE(ThroughProxy::Route)
Q_DECLARE_METATYPE(Held)

class TstNetworkFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lateCommit_data();
    void lateCommit();
    void stalledCommit_data();
    void stalledCommit();
    void stalledCommitOnKeptConnection_data();
    void stalledCommitOnKeptConnection();
    void lostCommitWhileAnotherSaves_data();
    void lostCommitWhileAnotherSaves();
    void lostCancelAnswer_data();
    void lostCancelAnswer();
    void lostCommitOverOdbc_data();
    void lostCommitOverOdbc();
    void lostCancelOverOdbc_data();
    void lostCancelOverOdbc();
    void odbcOptionsSave_data();
    void odbcOptionsSave();
    void odbcStatementAnswer_data();
    void odbcStatementAnswer();
    void odbcConnectionsOpenedAtOnce_data();
    void odbcConnectionsOpenedAtOnce();
    void stalledWhileOpening_data();
    void stalledWhileOpening();
    void waitsAroundTheSave_data();
    void waitsAroundTheSave();
    void oldMarksRemovedApart_data();
    void oldMarksRemovedApart();
    void stalledAtTheFirstPrepare_data();
    void stalledAtTheFirstPrepare();
    void stalledWhileClosing_data();
    void stalledWhileClosing();

private:
    movtest::MovementDbs m_dbs;
};

void TstNetworkFaults::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstNetworkFaults::stalledCommitOnKeptConnection_data() { onPostgres(); }

// A save on a kept connection that served only a read before (its BEGIN
// goes with the pool's reset, the mark table being known from a save
// before) whose server stops answering at the COMMIT: the stalled session,
// told by its process id and its start, is ended from a fresh connection,
// and the save is told failed, not unknown; nothing of it is stored.
void TstNetworkFaults::stalledCommitOnKeptConnection()
{
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits(60000);
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    movements::SaveOutcome first;
    QVERIFY(nextSave(*route.proxy, &first));
    QCOMPARE(first.number, QStringLiteral("62000042"));
    dbconn::forgetIdle();
    dbconn::closeIdle();
    {
        DB_MIS1 reader;
        QCOMPARE(reader.SQLSELECT(QStringLiteral("select CutPaid_No from mis.RunNo")), 1);
    }
    QCOMPARE(dbconn::idleCount(), 1);
    route.proxy->arm("COMMIT", TcpProxy::Fault::Stall);
    movements::SaveOutcome out;
    QVERIFY2(endsOnItsOwn(*route.proxy, 45000,
                          [&] {
                              DB_MIS1 conn;
                              out = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
                          }),
             "the save waited for the server's answer without end");
    QVERIFY(route.proxy->struck());
    QCOMPARE(out.kind, movements::SaveOutcome::Failed);
    QCOMPARE(out.cause, movements::FailureCause::NoCause);
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), 42);
}

void TstNetworkFaults::lateCommit_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<int>("lateMs"); // how long the COMMIT takes to reach the server
    QTest::newRow("postgres: COMMIT 3 s late") << "postgres" << 3000;
    QTest::newRow("postgres: COMMIT 1 s late") << "postgres" << 1000;
    QTest::newRow("postgres: COMMIT on time, its answer lost") << "postgres" << 0;
}

// The client's end of the connection breaks as the COMMIT leaves; the COMMIT
// reaches the server later. Once it has had its chance, the database holds
// the payment exactly when the save said it saved it.
void TstNetworkFaults::lateCommit()
{
    QFETCH(int, lateMs);
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits;
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    route.proxy->arm("COMMIT", TcpProxy::Fault::LateArrival, lateMs);
    movements::SaveOutcome out;
    {
        DB_MIS1 conn;
        out = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
    }
    QVERIFY(route.proxy->struck());
    QTest::qWait(lateMs + 2000); // the late COMMIT arrives, if anything still takes it
    const bool stored = direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000042'") == 1;
    qInfo("the save answered %s; the payment is %s", out.kind == movements::SaveOutcome::Saved ? "saved" : "failed",
          stored ? "stored" : "not stored");
    QCOMPARE(out.kind == movements::SaveOutcome::Saved, stored);
    QCOMPARE(out.number, stored ? QStringLiteral("62000042") : QString());
    QCOMPARE(out.cause, movements::FailureCause::NoCause);
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), stored ? 42 : 41);
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             stored ? 40000 : 30000);
}

void TstNetworkFaults::stalledCommit_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("dark"); // new connections get nowhere either
    QTest::addColumn<QString>("box");
    QTest::newRow("postgres: server stops answering") << "postgres" << false << kMsgAddFailed;
    QTest::newRow("postgres: network goes dark") << "postgres" << true << kMsgSaveUnknown;
}

// The server stops answering when the COMMIT comes, while the connection
// stays up; or the network goes dark there, new connections included.
// The save answers after its own limits (2 s for the answer, 2 s to reach
// the server here):
//   - the server is reachable on a fresh connection: the stalled session is
//     ended there, nothing of the save is stored, and the box says the save
//     failed; the next save goes through at once;
//   - it is not: the box says the outcome is not known. The server ends the
//     session that idles in its transaction by itself (6 s here); until then
//     other clients, on a network that works, are told another user is
//     working on the record, and after it they save.
// The COMMIT never reached the server: the next save gets its number.
void TstNetworkFaults::stalledCommit()
{
    QFETCH(bool, dark);
    QFETCH(QString, box);
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits(6000);
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    route.proxy->arm("COMMIT", TcpProxy::Fault::Stall);
    if (dark)
        route.proxy->darkAfterStrike();
    ScriptedSeams ui;
    QStringList boxes;
    {
        Rescue rescue(*route.proxy, 45000);
        boxes = saveInTheDialog(ui);
        rescue.done();
        QVERIFY2(!rescue.fired(), "the save waited for the server's answer without end");
    }
    QVERIFY(route.proxy->struck());
    QCOMPARE(boxes, QStringList{box});
    if (!dark)
        QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                            " and datname = current_database()"),
                 0);

    QElapsedTimer clock;
    clock.start();
    movements::SaveOutcome other;
    QStringList refused;
    while (clock.elapsed() < 60000) {
        DB_KELD1 conn;
        QVERIFY(conn.OPEN(QStringLiteral("DB_DIRECT")));
        other = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 100)).outcome;
        if (other.kind == movements::SaveOutcome::Saved)
            break;
        refused << (other.cause == movements::FailureCause::RecordBusy ? QStringLiteral("busy") : QStringLiteral("?"));
        QThread::msleep(200);
    }
    qInfo("the other client saved after %lld ms (%s)", clock.elapsed(), qPrintable(refused.join(QLatin1Char(' '))));
    QCOMPARE(other.kind, movements::SaveOutcome::Saved);
    if (dark)
        QVERIFY2(!refused.contains(QStringLiteral("?")), qPrintable(refused.join(QLatin1Char(' '))));
    else
        QCOMPARE(refused, QStringList());
    QCOMPARE(other.number, QStringLiteral("62000042"));
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), 42);
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             30100);
}

void TstNetworkFaults::lostCommitWhileAnotherSaves_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("reached"); // the COMMIT reaches the server, its answer is lost
    QTest::newRow("postgres: COMMIT never reaches the server") << "postgres" << false;
    QTest::newRow("postgres: COMMIT reaches the server, its answer lost") << "postgres" << true;
}

// The first clerk's COMMIT stalls on the network (never reaching the
// server), or reaches the server while its answer is lost. The connections
// the first clerk opens afterwards are held by the proxy: each is let through
// while the first clerk's transaction is still open on the server (it is the
// one that ends that session); once the transaction is over (ended, or
// committed), a second clerk saves a disbursement of 1.00 on a direct
// connection before anything more of the first clerk's reaches the server.
// Never reached: the second clerk gets 62000042, the number the ended
// session freed, and the first clerk is told its save failed. Reached: the
// first clerk is told saved with 62000042, the second gets 62000043.
void TstNetworkFaults::lostCommitWhileAnotherSaves()
{
    QFETCH(bool, reached);
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits(60000, ShortLimits::HeldConnections);
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    route.proxy->arm("COMMIT", reached ? TcpProxy::Fault::LateArrival : TcpProxy::Fault::Stall, 0);
    route.proxy->holdAfterStrike();

    std::mutex lock;
    bool firstDone = false;
    std::condition_variable wake;
    movements::SaveOutcome second;
    QString watcherFailure;
    int released = 0;
    std::thread watcher([&] {
        DB_KELD1 look;
        if (!look.OPEN(QStringLiteral("DB_DIRECT"))) {
            watcherFailure = QStringLiteral("no direct connection");
            route.proxy->releaseHeld(false);
            return;
        }
        const auto scalar = [&look](const QString &sql) {
            return look.SQLSELECT(sql) == 1 ? look.FIELDVALUE(0, 0, 0).toLongLong() : -1;
        };
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                if (wake.wait_for(hold, std::chrono::milliseconds(10), [&] { return firstDone; }))
                    break;
            }
            if (clock.elapsed() > 60000) { // a sanity bound only: the test has failed by then
                watcherFailure = QStringLiteral("the first save did not end");
                route.proxy->releaseHeld(false);
                return;
            }
            if (route.proxy->heldCount() == 0)
                continue;
            // Reached: the COMMIT is on its way; wait until it is stored.
            if (reached && scalar(QStringLiteral("select count(*) from mis.ActivityPaid where CutPaid_No='62000042'")) != 1)
                continue;
            const qint64 open = scalar(QStringLiteral(
                "select count(*) from pg_stat_activity where datname = current_database()"
                " and pid <> pg_backend_pid() and state like 'idle in transaction%'"));
            if (open != 0) {
                ++released; // the connection that ends the first clerk's session
                route.proxy->releaseHeld();
                continue;
            }
            // The first clerk's transaction is over on the server, and it has
            // asked for another connection: the second clerk saves now.
            second = movements::saveDisbursement(look, movtest::disbursementInput(kActA, 100)).outcome;
            route.proxy->releaseHeld(false);
            break;
        }
    });
    movements::SaveOutcome first;
    {
        DB_MIS1 conn;
        first = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        firstDone = true;
    }
    wake.notify_all();
    watcher.join();
    QVERIFY2(watcherFailure.isEmpty(), qPrintable(watcherFailure));
    QVERIFY(route.proxy->struck());
    qInfo("the first save answered %s %s; %d held connection(s) let through before the second save",
          first.kind == movements::SaveOutcome::Saved ? "saved" : "failed", qPrintable(first.number), released);
    QCOMPARE(second.kind, movements::SaveOutcome::Saved);
    const QString firstNumber = reached ? QStringLiteral("62000042") : QString();
    const QString secondNumber = reached ? QStringLiteral("62000043") : QStringLiteral("62000042");
    QCOMPARE(second.number, secondNumber);
    QCOMPARE(first.kind, reached ? movements::SaveOutcome::Saved : movements::SaveOutcome::Failed);
    QCOMPARE(first.number, firstNumber);
    QCOMPARE(first.cause, movements::FailureCause::NoCause);
    // The rows: the second clerk's 1.00 under its number; the first clerk's
    // 100.00 under 62000042 when it reached the server, else nowhere.
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select cut_amt from mis.ActivityPaid where CutPaid_No='"
                                                         + secondNumber + "'")),
             100);
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000042' and cut_amt = 100"),
             reached ? 1 : 0);
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No > '62000041'"), reached ? 2 : 1);
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), reached ? 43 : 42);
}

void TstNetworkFaults::lostCancelAnswer_data() { onPostgres(); }

// The cancellation of the fixture's disbursement 62000001 from its list: the
// COMMIT reaches the server, its answer is lost and the connection breaks.
// The connections opened afterwards are held until the cancellation is
// stored (so that the session is not ended before its COMMIT arrived). The
// box says cancelled, and the procurement documents are marked as after any
// cancellation, on a new connection (the cancellation's is closed).
void TstNetworkFaults::lostCancelAnswer()
{
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits(60000, ShortLimits::HeldConnections);
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    QVERIFY(trackDocument(ui, form, kActA, QStringLiteral("62000001")));
    route.proxy->arm("COMMIT", TcpProxy::Fault::LateArrival, 0);
    route.proxy->holdAfterStrike();

    std::atomic<bool> done{false};
    QString watcherFailure;
    std::thread watcher([&] {
        DB_KELD1 look;
        if (!look.OPEN(QStringLiteral("DB_DIRECT"))) {
            watcherFailure = QStringLiteral("no direct connection");
            route.proxy->releaseHeld(false);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        while (!done.load()) {
            if (clock.elapsed() > 60000) { // a sanity bound only: the test has failed by then
                watcherFailure = QStringLiteral("the cancellation was not stored");
                break;
            }
            if (route.proxy->heldCount() > 0
                && look.SQLSELECT(QStringLiteral("select count(*) from mis.ActivityPaid where CutPaid_No='62000001'"
                                                 " and chk='X'")) == 1
                && look.FIELDVALUE(0, 0, 0).toLongLong() == 1)
                break;
            QThread::msleep(10);
        }
        route.proxy->releaseHeld(false);
    });
    click(&form, "DEL");
    done = true;
    watcher.join();
    QVERIFY2(watcherFailure.isEmpty(), qPrintable(watcherFailure));
    QVERIFY(route.proxy->struck());
    QCOMPARE(ui.boxes.texts(), QStringList{kMsgCancelled});
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"), 1);
    for (const char *t : {"gf_buy_head", "gf_buy2_head", "gf_buy3_head", "gf_PO_head"})
        QCOMPARE(direct(db, QStringLiteral("select count(*) from mis.%1 where CutPaid_No='62000001' and chk='X'")
                                .arg(QLatin1String(t))),
                 1);
}

void TstNetworkFaults::lostCommitOverOdbc_data()
{
    onPostgresOverOdbc({QStringLiteral("disbursement"), QStringLiteral("allotment"), QStringLiteral("transfer")});
}

// A disbursement, an allotment or a transfer saved over ODBC (psqlODBC
// through the proxy) whose COMMIT's answer is cut after the COMMIT passed,
// or held, or whose COMMIT is lost on its way while the connection stays up.
// The save answers on its own, within its limits (2 s for the answer here),
// after the transaction's server session has been ended from a fresh
// connection: the COMMIT reached the server, told saved with its own number;
// it did not, told failed (the plain failure), and nothing of it is stored.
void TstNetworkFaults::lostCommitOverOdbc()
{
    QFETCH(QString, kind);
    QFETCH(CommitFate, fate);
    QFETCH(QString, options);
    MOVTEST_USE(m_dbs, db);
    if (!ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const bool reached = commitReached(fate);
    const ShortLimits limits(60000, ShortLimits::HeldConnections);
    const OdbcMovement m = odbcMovement(kind);
    const QString stored = "select count(*) from " + m.table + " where " + m.column + "='" + m.number + "'";
    ThroughProxy route(ThroughProxy::Route::Odbc, options);
    QVERIFY(route.proxy->listening());
    QCOMPARE(direct(db, "select " + m.column + " from mis.RunNo"), m.counterBefore);
    QCOMPARE(direct(db, stored), 0);
    armCommit(*route.proxy, fate);
    ReleaseWhenDone release(*route.proxy, db, reached, stored);
    movements::SaveOutcome out;
    QElapsedTimer clock;
    clock.start();
    const bool onItsOwn = endsOnItsOwn(*route.proxy, 45000, [&] { out = saveOverOdbc(kind); });
    release.finish();
    QVERIFY2(route.proxy->struck(), "the save sent no COMMIT");
    qInfo("the save answered %s %s (cause %d) after %lld ms",
          out.kind == movements::SaveOutcome::Saved ? "saved" : "failed", qPrintable(out.number), int(out.cause),
          clock.elapsed());
    QVERIFY2(onItsOwn, "the save waited for the COMMIT's answer without end");
    QCOMPARE(out.kind, reached ? movements::SaveOutcome::Saved : movements::SaveOutcome::Failed);
    QCOMPARE(out.number, reached ? m.number : QString());
    QCOMPARE(out.cause, movements::FailureCause::NoCause);
    QVERIFY2(release.released(), "the save opened no connection after its COMMIT");
    QCOMPARE(direct(db, stored), reached ? 1 : 0);
    QCOMPARE(direct(db, "select " + m.column + " from mis.RunNo"), m.counterBefore + (reached ? 1 : 0));
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select " + m.sum + " from mis.Activity where act_id='" + kActA + "'")),
             m.sumBefore + (reached ? 10000 : 0));
    // The transaction's session is gone: nobody waits for its locks.
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);
}

void TstNetworkFaults::odbcOptionsSave_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("options"); // psqlODBC's, after the connection string
    const QStringList options = {QString(),
                                 kDeclareFetch,
                                 QStringLiteral("UseServerSidePrepare=0"),
                                 QStringLiteral("UseServerSidePrepare=1"),
                                 QStringLiteral("Protocol=7.4-0"),
                                 QStringLiteral("Protocol=7.4-1"),
                                 QStringLiteral("Protocol=7.4-2"),
                                 kDeclareFetch + QStringLiteral(";UseServerSidePrepare=0;Protocol=7.4-2")};
    for (const QString &o : options)
        for (const char *kind : {"disbursement", "allotment", "transfer", "cancellation"})
            QTest::newRow(qPrintable(QStringLiteral("postgres over odbc, %1: %2")
                                         .arg(o.isEmpty() ? QStringLiteral("default options") : o,
                                              QLatin1String(kind))))
                << "postgres" << QString::fromLatin1(kind) << o;
}

// A site's statement options of psqlODBC (rows fetched through a cursor,
// statements prepared on the server or not, the rollback of a failed
// statement) never break a save: a disbursement, an allotment, a transfer,
// and the cancellation of the fixture's disbursement 62000001 (150.00 of
// kActA) from its list, each saved over ODBC, are stored with their
// numbers.
void TstNetworkFaults::odbcOptionsSave()
{
    QFETCH(QString, kind);
    QFETCH(QString, options);
    MOVTEST_USE(m_dbs, db);
    if (!ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const ShortLimits limits;
    ThroughProxy route(ThroughProxy::Route::Odbc, options);
    QVERIFY(route.proxy->listening());
    if (kind == QLatin1String("cancellation")) {
        ScriptedSeams ui;
        FORM_CUTBUDGET1 form;
        QVERIFY(trackDocument(ui, form, kActA, QStringLiteral("62000001")));
        click(&form, "DEL");
        QCOMPARE(ui.boxes.texts(), QStringList{kMsgCancelled});
        QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"), 1);
        QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
                 15000);
        return;
    }
    const OdbcMovement m = odbcMovement(kind);
    const movements::SaveOutcome out = saveOverOdbc(kind);
    QCOMPARE(out.kind, movements::SaveOutcome::Saved);
    QCOMPARE(out.number, m.number);
    QCOMPARE(direct(db, "select count(*) from " + m.table + " where " + m.column + "='" + m.number + "'"), 1);
    QCOMPARE(direct(db, "select " + m.column + " from mis.RunNo"), m.counterBefore + 1);
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select " + m.sum + " from mis.Activity where act_id='" + kActA + "'")),
             m.sumBefore + 10000);
}

void TstNetworkFaults::lostCancelOverOdbc_data() { onPostgresOverOdbc({QStringLiteral("cancellation")}); }

// The cancellation of the fixture's disbursement 62000001 from its list,
// over ODBC through the proxy, with each fate of its COMMIT. The COMMIT
// reached the server: the box says cancelled, and the procurement documents
// are marked on a new connection; it did not: the cancellation's failure
// box, and the disbursement stays as it was.
void TstNetworkFaults::lostCancelOverOdbc()
{
    QFETCH(CommitFate, fate);
    QFETCH(QString, options);
    MOVTEST_USE(m_dbs, db);
    if (!ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const bool reached = commitReached(fate);
    const ShortLimits limits(60000, ShortLimits::HeldConnections);
    ThroughProxy route(ThroughProxy::Route::Odbc, options);
    QVERIFY(route.proxy->listening());
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    QVERIFY(trackDocument(ui, form, kActA, QStringLiteral("62000001")));
    armCommit(*route.proxy, fate);
    ReleaseWhenDone release(*route.proxy, db, reached,
                            QStringLiteral("select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"));
    const bool onItsOwn = endsOnItsOwn(*route.proxy, 45000, [&] { click(&form, "DEL"); });
    release.finish();
    QVERIFY(route.proxy->struck());
    QVERIFY2(onItsOwn, "the cancellation waited for the COMMIT's answer without end");
    QCOMPARE(ui.boxes.texts(), QStringList{reached ? kMsgCancelled : kMsgCancelFailed});
    QVERIFY2(release.released(), "the cancellation opened no connection after its COMMIT");
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"),
             reached ? 1 : 0);
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             reached ? 15000 : 30000);
    for (const char *t : {"gf_buy_head", "gf_buy2_head", "gf_buy3_head", "gf_PO_head"})
        QCOMPARE(direct(db, QStringLiteral("select count(*) from mis.%1 where CutPaid_No='62000001' and chk='X'")
                                .arg(QLatin1String(t))),
                 reached ? 1 : 0);
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);
}

void TstNetworkFaults::odbcStatementAnswer_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<TcpProxy::Fault>("fault");
    // psqlODBC sends the BEGIN of a transaction in one message with its
    // first statement when that one has no parameters: a disbursement's
    // first statement, the counter update, has none (over ODBC the save's
    // mark is a statement of its own, with its token bound). Any of these
    // messages may get no answer.
    QTest::newRow("postgres over odbc: BEGIN lost before the server")
        << "postgres" << QByteArray("BEGIN") << TcpProxy::Fault::Stall;
    QTest::newRow("postgres over odbc: the answer to the first statement held")
        << "postgres" << QByteArray("cutpaid_no=cutpaid_no+1") << TcpProxy::Fault::HoldAnswer;
    QTest::newRow("postgres over odbc: the answer to the mark held")
        << "postgres" << QByteArray("insert into mis.SaveMark") << TcpProxy::Fault::HoldAnswer;
    QTest::newRow("postgres over odbc: a later statement's answer held (the payment's row)")
        << "postgres" << QByteArray("INSERT INTO mis.ActivityPaid") << TcpProxy::Fault::HoldAnswer;
}

// A disbursement saved over ODBC (psqlODBC through the proxy) whose
// statement before the COMMIT gets no answer: the first message of the
// transaction (its BEGIN) never reaches the server, or does and its answer
// is held, or a later statement's answer (the save's mark, the payment's
// row) is held. The statement limit is 5 s and the driver's
// query time-out with it; neither ends a wait for an answer held on the
// network. The save is told within its own limit (the lock wait and the
// answer limit, 3 s here), long before the proxy's cut (30 s), that it was
// not saved: its COMMIT was never sent, and its server session is ended, so
// nothing of it is stored, the counter stands where it stood, and nobody
// waits for its locks. The next save goes through with the number.
void TstNetworkFaults::odbcStatementAnswer()
{
    QFETCH(QByteArray, pattern);
    QFETCH(TcpProxy::Fault, fault);
    MOVTEST_USE(m_dbs, db);
    if (!ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const ShortLimits limits;
    dbconn::Limits l = dbconn::limits();
    l.statementMs = 5000;
    dbconn::setLimits(l);
    ThroughProxy route(ThroughProxy::Route::Odbc);
    QVERIFY(route.proxy->listening());
    route.proxy->arm(pattern, fault);
    movements::SaveOutcome out;
    QElapsedTimer clock;
    clock.start();
    const bool onItsOwn = endsOnItsOwn(*route.proxy, 30000, [&] {
        DB_MIS1 conn;
        QVERIFY(conn.throughOdbc());
        out = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
    });
    const qint64 waited = clock.elapsed();
    qInfo("the save answered %s %s (cause %d) after %lld ms",
          out.kind == movements::SaveOutcome::Saved ? "saved" : "failed", qPrintable(out.number), int(out.cause),
          waited);
    QVERIFY2(route.proxy->struck(), route.proxy->clientData().right(400).constData());
    QVERIFY2(onItsOwn, "the save waited for the statement's answer until the proxy cut the connection");
    QCOMPARE(out.kind, movements::SaveOutcome::Failed);
    QCOMPARE(out.number, QString());
    QCOMPARE(out.cause, movements::FailureCause::NoCause);
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No > '62000041'"), 0);
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             30000);
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);

    movements::SaveOutcome next;
    QVERIFY2(nextSave(*route.proxy, &next), "the next save waited without end");
    QCOMPARE(next.kind, movements::SaveOutcome::Saved);
    QCOMPARE(next.number, QStringLiteral("62000042"));
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No > '62000041'"), 1);
}

void TstNetworkFaults::odbcConnectionsOpenedAtOnce_data() { onPostgres(); }

// Two connections over ODBC opened at the same moment from two threads,
// again and again, to a server named by two addresses of which the first
// refuses (SERVER=::1,<proxy's address>: the proxy listens on IPv4 only).
// Each opening tries ::1 first and gives that socket up; its descriptor
// number may go to the other thread's socket at once. Every connection
// still watches its own socket: a COMMIT whose answer is held is told on
// each within the answer limit (1 s here), long before the proxy's cut, and
// once its session is ended the outcome stands (the COMMIT reached the
// server: stored, once).
void TstNetworkFaults::odbcConnectionsOpenedAtOnce()
{
    MOVTEST_USE(m_dbs, db);
    if (!ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const ShortLimits limits(60000);
    dbconn::Limits l = dbconn::limits();
    l.answerWaitMs = 1000;
    dbconn::setLimits(l);
    ThroughProxy route(ThroughProxy::Route::Odbc);
    QVERIFY(route.proxy->listening());
    {
        QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
        const QString host = ini.value(QStringLiteral("DB_DIRECT/host")).toString();
        QString source = ini.value(QStringLiteral("DB_MIS1/database")).toString();
        const QString one = QStringLiteral("SERVER=%1;").arg(host);
        QVERIFY2(source.contains(one), qPrintable(source));
        source.replace(one, QStringLiteral("SERVER=::1,%1;").arg(host));
        ini.setValue(QStringLiteral("DB_MIS1/database"), source);
        ini.sync();
    }
    constexpr int kPairs = 10;
    struct Told
    {
        bool opened = false;
        bool committed = true;
        DbComponent::CommitLoss loss = DbComponent::CommitLoss::None;
        DbComponent::Failure failure = DbComponent::Failure::None;
        bool struck = false;
        qint64 ms = -1;
    };
    QList<Told> told;
    qint64 longest = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        Told a, b;
        std::mutex lock;
        std::condition_variable wake;
        int ready = 0;
        std::mutex turn; // one held COMMIT at a time: the proxy holds one connection's
        const auto client = [&](Told *t) {
            {
                std::unique_lock<std::mutex> hold(lock);
                ++ready;
                wake.notify_all();
                wake.wait(hold, [&] { return ready == 2; });
            }
            DB_MIS1 conn; // the two open at the same moment
            t->opened = conn.CONNECTED() && conn.throughOdbc();
            if (!t->opened)
                return;
            const std::lock_guard<std::mutex> mine(turn);
            route.proxy->arm("COMMIT", TcpProxy::Fault::HoldAnswer);
            if (!conn.beginTransaction()
                || conn.SQLEXECUTE(QStringLiteral("update mis.RunNo set CutPaid_No = CutPaid_No + 1")) != 1) {
                t->opened = false;
                return;
            }
            QElapsedTimer clock;
            clock.start();
            t->committed = conn.commitTransaction();
            t->ms = clock.elapsed();
            t->loss = conn.commitLoss();
            t->failure = conn.transactionFailure();
            t->struck = route.proxy->struck();
        };
        const bool onItsOwn = endsOnItsOwn(*route.proxy, 30000, [&] {
            std::thread first(client, &a);
            std::thread second(client, &b);
            first.join();
            second.join();
        });
        QVERIFY2(onItsOwn, qPrintable(QStringLiteral("pair %1: a held COMMIT waited until the proxy cut it").arg(pair)));
        told << a << b;
    }
    for (int i = 0; i < told.size(); ++i) {
        const Told &t = told.at(i);
        const QByteArray which = QByteArray::number(i);
        QVERIFY2(t.opened, which.constData());
        QVERIFY2(t.struck, which.constData());
        QVERIFY2(!t.committed, which.constData());
        QCOMPARE(t.failure, DbComponent::Failure::Lost);
        QCOMPARE(t.loss, DbComponent::CommitLoss::Settled);
        longest = qMax(longest, t.ms);
    }
    qInfo("%d connections opened two at a time; the longest held COMMIT was told after %lld ms", int(told.size()),
          longest);
    // Every COMMIT reached the server and was stored once.
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), 41 + 2 * kPairs);
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);
}

void TstNetworkFaults::stalledWhileOpening_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<ThroughProxy::Route>("route");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("answerWaitMs");
    // Qt's driver: the answers to what it sends once connected, within the
    // answer limit (2 s). psqlODBC: the whole opening within the login
    // time-out (2 s), its own first queries included; the answer limit is
    // longer than the test waits, so only the login time-out can end it.
    QTest::newRow("postgres: Qt's driver's date style")
        << "postgres" << ThroughProxy::Route::Native << QByteArray("SET DATESTYLE") << 2000;
    QTest::newRow("postgres over odbc: psqlODBC's date style")
        << "postgres" << ThroughProxy::Route::Odbc << QByteArray("SET DateStyle") << 60000;
    QTest::newRow("postgres over odbc: psqlODBC's types")
        << "postgres" << ThroughProxy::Route::Odbc << QByteArray("select oid, typbasetype") << 60000;
}

// The server stops answering right after it let a new connection in, while
// the driver still waits for the answers to the queries it sends first (the
// date style among them): the opening fails within its limit instead of
// waiting without end (until the proxy cuts it, 30 s here), and the next
// opening gets a connection that works.
void TstNetworkFaults::stalledWhileOpening()
{
    QFETCH(ThroughProxy::Route, route);
    QFETCH(QByteArray, pattern);
    QFETCH(int, answerWaitMs);
    MOVTEST_USE(m_dbs, db);
    if (route == ThroughProxy::Route::Odbc && !ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const ShortLimits limits;
    setWaits(dbconn::limits().statementMs, answerWaitMs);
    ThroughProxy through(route);
    QVERIFY(through.proxy->listening());
    through.proxy->arm(pattern, TcpProxy::Fault::Stall);
    bool opened = true;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(endsOnItsOwn(*through.proxy, 30000,
                          [&] {
                              DB_KELD1 conn;
                              opened = conn.OPEN(QStringLiteral("DB_MIS1"));
                          }),
             "the opening waited for the server's answer without end");
    qInfo("the opening ended after %lld ms", clock.elapsed());
    QVERIFY2(through.proxy->struck(), through.proxy->clientData().right(400).constData());
    QVERIFY(!opened);
    DB_KELD1 again;
    QVERIFY(again.OPEN(QStringLiteral("DB_MIS1")));
    QCOMPARE(again.SQLSELECT(QStringLiteral("select CutPaid_No from mis.RunNo")), 1);
    QCOMPARE(DB_KELD1::valueText(again.FIELDVALUE(0, 0, 0)), QStringLiteral("41"));
}

void TstNetworkFaults::waitsAroundTheSave_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<ThroughProxy::Route>("route");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<TcpProxy::Fault>("fault");
    QTest::addColumn<Held>("held");
    const QByteArray question("to_regclass('mis.savemark')");
    const QByteArray mark("from mis.SaveMark where Token");
    for (const auto &[route, name] : routes()) {
        const auto row = [&name](const char *what) { return qPrintable(name + QLatin1String(": ") + QLatin1String(what)); };
        QTest::newRow(row("whether the mark table is there"))
            << "postgres" << route << question << TcpProxy::Fault::HoldAnswer << Held::BeforeTheSave;
        QTest::newRow(row("the look-up of the mark"))
            << "postgres" << route << mark << TcpProxy::Fault::HoldAnswer << Held::AfterTheCommit;
        QTest::newRow(row("the opening of the connection that ends the session"))
            << "postgres" << route << startUpQuery(route) << TcpProxy::Fault::Stall << Held::WithTheCommitAnswer;
        QTest::newRow(row("the opening of the look-up's connection"))
            << "postgres" << route << startUpQuery(route) << TcpProxy::Fault::Stall << Held::AfterTheCommit;
    }
    QTest::newRow("postgres over odbc: the server session before the BEGIN")
        << "postgres" << ThroughProxy::Route::Odbc << QByteArray("where pid = pg_backend_pid()")
        << TcpProxy::Fault::HoldAnswer << Held::BeforeTheSave;
}

// A disbursement's own waits outside its transaction get no answer (the
// proxy holds the pattern's message or its answer): before its BEGIN,
// whether the mark table is there and, over ODBC, the connection's server
// session; after a COMMIT whose answer is lost (held by the proxy, or taken
// as lost once the commit went through), the first queries the driver
// sends on the fresh connection that ends the transaction's session or
// looks its mark up, and the look-up itself. The statement limit is 120 s,
// the answer limit and the login time-out 2 s: each wait ends within the
// answer limit (a read) or the connection's limits (an opening), not the
// statement limit plus the answer limit as a report's query, long before
// the proxy's cut (60 s). A wait before the BEGIN fails the save with the
// plain failure, nothing stored; one after the commit tells the outcome
// not known (the save was stored).
void TstNetworkFaults::waitsAroundTheSave()
{
    QFETCH(ThroughProxy::Route, route);
    QFETCH(QByteArray, pattern);
    QFETCH(TcpProxy::Fault, fault);
    QFETCH(Held, held);
    MOVTEST_USE(m_dbs, db);
    if (route == ThroughProxy::Route::Odbc && !ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const ShortLimits limits;
    setWaits(120000, 2000);
    ThroughProxy through(route);
    QVERIFY(through.proxy->listening());
    dbaccess::testing::forgetMarkTables(); // the save asks whether the table is there
    std::optional<CommitHook> hook;
    switch (held) {
    case Held::BeforeTheSave:
        through.proxy->arm(pattern, fault);
        break;
    case Held::AfterTheCommit:
        hook.emplace([&](DbComponent &c) {
            const bool committed = c.commitTransaction();
            through.proxy->arm(pattern, fault);
            return !committed;
        });
        break;
    case Held::WithTheCommitAnswer:
        through.proxy->arm("COMMIT", TcpProxy::Fault::HoldAnswer);
        through.proxy->thenArm(pattern, fault);
        break;
    }
    movements::SaveOutcome out;
    const bool onItsOwn = disbursementEndsOnItsOwn(*through.proxy, 60000, &out);
    hook.reset();
    QVERIFY2(through.proxy->struck(), through.proxy->clientData().right(400).constData());
    QVERIFY2(onItsOwn, "the save waited until the proxy cut the connection");
    const bool committed = held != Held::BeforeTheSave;
    QCOMPARE(out.kind, movements::SaveOutcome::Failed);
    QCOMPARE(out.cause, committed ? movements::FailureCause::OutcomeUnknown : movements::FailureCause::NoCause);
    QCOMPARE(out.number, QString());
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000042'"), committed ? 1 : 0);
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), committed ? 42 : 41);
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);
}

void TstNetworkFaults::oldMarksRemovedApart_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<ThroughProxy::Route>("route");
    for (const auto &[route, name] : routes())
        QTest::newRow(qPrintable(name)) << "postgres" << route;
}

// After a commit the marks older than a day are removed, and the removal
// gets no answer (the proxy holds it; the answer limit is 60 s, the
// statement limit 120 s): the save is told saved all the same, long before
// the proxy's cut (30 s), while the removal still waits on a connection of
// its own. Once that is cut, the mark is still there; the removal after the
// next save removes it, and keeps the marks of the last day.
void TstNetworkFaults::oldMarksRemovedApart()
{
    QFETCH(ThroughProxy::Route, route);
    MOVTEST_USE(m_dbs, db);
    if (route == ThroughProxy::Route::Odbc && !ThroughProxy::odbcAvailable())
        QSKIP("Qt's ODBC driver or psqlODBC is not installed");
    const ShortLimits limits;
    setWaits(120000, 60000);
    ThroughProxy through(route);
    QVERIFY(through.proxy->listening());
    QString error;
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_DIRECT"),
                          {QStringLiteral("delete from mis.SaveMark where Token = '99999999999999999999999999999999'"),
                           QStringLiteral("insert into mis.SaveMark (Token, Made) values"
                                          " ('99999999999999999999999999999999', current_timestamp - interval '2 days')")},
                          &error),
             qPrintable(error));
    const QString recent = QStringLiteral("select count(*) from mis.SaveMark where Made > current_timestamp - interval '1 day'");
    const qint64 recentBefore = direct(db, recent);
    const QString old = QStringLiteral("select count(*) from mis.SaveMark where Token = '99999999999999999999999999999999'");
    QCOMPARE(direct(db, old), 1);
    dbaccess::testing::forgetMarkTables(); // the old marks are removed at the next commit
    through.proxy->arm("delete from mis.SaveMark", TcpProxy::Fault::Stall);
    movements::SaveOutcome out;
    const bool onItsOwn = disbursementEndsOnItsOwn(*through.proxy, 30000, &out);
    QVERIFY2(onItsOwn, "the save waited for the removal of old marks");
    QCOMPARE(out.kind, movements::SaveOutcome::Saved);
    QCOMPARE(out.number, QStringLiteral("62000042"));
    QTRY_VERIFY_WITH_TIMEOUT(through.proxy->struck(), 30000);
    through.proxy->cutAll();
    dbconn::waitForRunsApart();
    QCOMPARE(direct(db, old), 1);

    dbaccess::testing::forgetMarkTables();
    {
        DB_MIS1 conn;
        out = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 100)).outcome;
    }
    QCOMPARE(out.kind, movements::SaveOutcome::Saved);
    dbconn::waitForRunsApart();
    QCOMPARE(direct(db, old), 0);
    QCOMPARE(direct(db, recent), recentBefore + 2);
}

void TstNetworkFaults::stalledAtTheFirstPrepare_data() { onPostgres(); }

// A save after a pause opens a new connection (kept ones are closed after
// their idle time), and the server stops answering when the first statement
// that Qt's driver prepares there (the document's row) comes. The save
// fails within its limit (the lock wait and the answer limit, 3 s here)
// with the box that it could not be saved; the stalled server session is
// ended, so nothing of the save is stored and nobody waits for its locks;
// the next save goes through at once, on a connection of its own (the
// stalled one would hang it).
void TstNetworkFaults::stalledAtTheFirstPrepare()
{
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits;
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    ScriptedSeams ui;
    QStringList boxes;
    QVERIFY2(endsOnItsOwn(*route.proxy, 30000,
                          [&] {
                              boxes = saveInTheDialog(ui, [&] {
                                  dbconn::closeIdle(); // the pause: the save opens a new connection
                                  route.proxy->arm("PREPARE qpsqlpstmt", TcpProxy::Fault::Stall);
                              });
                          }),
             "the save waited for the server's answer without end");
    QVERIFY(route.proxy->struck());
    QCOMPARE(boxes, QStringList{kMsgAddFailed});
    QCOMPARE(direct(db, "select count(*) from pg_stat_activity where state like 'idle in transaction%'"
                        " and datname = current_database()"),
             0);
    QCOMPARE(direct(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(direct(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000042'"), 0);

    movements::SaveOutcome next;
    QVERIFY2(nextSave(*route.proxy, &next), "the next save was given the stalled connection");
    QCOMPARE(next.kind, movements::SaveOutcome::Saved);
    QCOMPARE(next.number, QStringLiteral("62000042"));
    QCOMPARE(movtest::satang(db->scalar("DB_DIRECT", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             30100);
}

void TstNetworkFaults::stalledWhileClosing_data() { onPostgres(); }

// A kept connection is closed once it has lain idle (by a timer of the
// window's thread), and Qt's driver first deallocates the statements that a
// save prepared on it, one round trip each. A server that stops answering
// then holds the closing up for the answer limit (2 s here), not for ever.
void TstNetworkFaults::stalledWhileClosing()
{
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits;
    ThroughProxy route;
    QVERIFY(route.proxy->listening());
    {
        DB_MIS1 conn;
        QCOMPARE(movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 100)).outcome.kind,
                 movements::SaveOutcome::Saved);
    }
    QVERIFY(dbconn::idleCount() > 0);
    route.proxy->arm("DEALLOCATE", TcpProxy::Fault::Stall);
    QVERIFY2(endsOnItsOwn(*route.proxy, 30000, [] { dbconn::closeIdle(); }),
             "the closing waited for the server's answer without end");
    QVERIFY(route.proxy->struck());
    QCOMPARE(dbconn::idleCount(), 0);
}

QTEST_MAIN(TstNetworkFaults)
#include "tst_networkfaults.moc"
