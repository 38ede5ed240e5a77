// Saves over a network that fails, on the real PostgreSQL server of the
// tests, reached through a TCP proxy on the loopback interface (tcpproxy.h):
//   - a COMMIT that reaches the server late, after the client's end of the
//     connection is gone: the save's answer agrees with what is stored once
//     the late COMMIT has had its chance (a payment reported as failed and
//     stored afterwards would be entered and paid twice);
//   - a server that stops answering at the COMMIT while the connection stays
//     up: the save answers within its limit, the stalled server session is
//     ended, and the next save goes through at once;
//   - a network gone dark at the COMMIT, new connections too: the save
//     answers within its limits that the outcome is not known, and the
//     server ends the stalled session by itself, so that other clients save
//     again.
// The server's keep-alives and our tcp_user_timeout are set on every
// connection (tst_connectionsettings); the proxy keeps its ends alive, so
// what ends these waits is the program's own limit.
// SQLite has no network between the program and its file: nothing of this
// applies there.
#include "formdriver.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "movementfixture.h"
#include "movements/disbursement.h"
#include "movements/form_cutbudget1.h"
#include "movements/form_cutbudget2.h"
#include "tcpproxy.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace formdriver;
using movtest::kActA;

namespace {

const QString kMsgSaveUnknown = QStringLiteral("การติดต่อฐานข้อมูลขาดหาย จึงไม่ทราบว่าบันทึกสำเร็จหรือไม่ "
                                               "กรุณาตรวจสอบรายการก่อนบันทึกซ้ำ");

// The limits of the connections opened while it lives: short waits, so that
// the faults show quickly.
class ShortLimits
{
public:
    explicit ShortLimits(int idleInTransactionMs = 60000) : m_old(dbconn::limits())
    {
        dbconn::Limits l = m_old;
        l.lockWaitMs = 1000;
        l.answerWaitMs = 2000;
        l.connectSeconds = 2;
        l.idleInTransactionMs = idleInTransactionMs;
        dbconn::setLimits(l);
        dbconn::forgetIdle();
        dbconn::closeIdle();
    }
    ~ShortLimits()
    {
        dbconn::setLimits(m_old);
        dbconn::forgetIdle();
        dbconn::closeIdle();
    }

private:
    dbconn::Limits m_old;
};

// While it lives, DB_MIS1 reaches the server through a proxy, and
// DB_DIRECT reaches it without one.
class ThroughProxy
{
public:
    ThroughProxy()
    {
        QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
        m_port = ini.value(QStringLiteral("DB_MIS1/port")).toInt();
        proxy = std::make_unique<TcpProxy>(ini.value(QStringLiteral("DB_MIS1/host")).toString(), m_port);
        ini.beginGroup(QStringLiteral("DB_MIS1"));
        const QStringList keys = ini.childKeys();
        QHash<QString, QVariant> values;
        for (const QString &k : keys)
            values.insert(k, ini.value(k));
        ini.setValue(QStringLiteral("port"), proxy->port());
        ini.endGroup();
        ini.beginGroup(QStringLiteral("DB_DIRECT"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.endGroup();
        ini.sync();
        dbconn::forgetIdle();
        dbconn::closeIdle();
    }
    ~ThroughProxy()
    {
        proxy->cutAll();
        dbconn::forgetIdle();
        dbconn::closeIdle();
        QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DB_MIS1/port"), m_port);
        ini.remove(QStringLiteral("DB_DIRECT"));
        ini.sync();
    }

    std::unique_ptr<TcpProxy> proxy;

private:
    int m_port = 0;
};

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

// A save of 100.00 through the disbursement dialog; the boxes it showed.
QStringList saveInTheDialog(ScriptedSeams &ui)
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
        click(dlg, "SAVE");
        return d->result();
    });
    click(&form, "ADD");
    return ui.boxes.texts();
}

qint64 direct(budgetdb::TestDb *db, const QString &sql) { return db->scalar("DB_DIRECT", sql).toLongLong(); }

} // namespace

class TstNetworkFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lateCommit_data();
    void lateCommit();
    void stalledCommit_data();
    void stalledCommit();

private:
    movtest::MovementDbs m_dbs;
};

void TstNetworkFaults::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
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

QTEST_MAIN(TstNetworkFaults)
#include "tst_networkfaults.moc"
