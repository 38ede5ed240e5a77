// A lost COMMIT across a restart of the PostgreSQL server, on a server of
// this test's own (started in its temporary folder and restarted for real,
// so that the other tests' server is never touched).
//
// A server that stops at once (a crash, `pg_ctl restart -m immediate`)
// loses the work that had not reached its disk, and on its next run hands
// out again the transaction ids of that work: the first transaction to ask
// after the restart gets the id of a transaction that never committed. So a
// save whose COMMIT was lost, and whose server restarted before the program
// asked what became of its id, may find the id "committed" by another
// clerk's save. Each case here: a clerk's save or cancellation reaches its
// COMMIT; the answer is lost (the commit fault of the transaction guard
// stands for the network); the server restarts; another clerk saves a
// disbursement, under the id handed out again; then the first clerk's save
// settles its lost answer. Its transaction's mark is not stored, so each is
// told not done: a disbursement (whose number now holds the other clerk's
// row), a cancellation, an added and an edited sub-activity.
// Each case checks first that the id was really handed out again.
//
// The same when one ordinary server process is killed (SIGKILL, as the
// kernel's out-of-memory killer or a crash would end it) while a clerk's
// COMMIT is held on its way (a proxy, tcpproxy.h): the server ends every
// session and recovers without starting again, so its start time stays;
// the clerk's transaction is lost, its id is handed out again to another
// clerk's save, and the clerk must not be told done. And a role whose time
// zone changes between a save and its look-up: a done save is told done.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/transactionguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/disbursement.h"
#include "movements/form_cutbudget1.h"
#include "plan/activitysave.h"
#include "tcpproxy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

// A PostgreSQL server of the test's own, as tools/pgtest.sh starts one (as
// the user postgres when the test runs as root), on a loopback port.
// Settings so that a restart loses what the first clerk's transaction
// wrote, as a crash would: every commit waits for its record on disk
// (synchronous_commit on, the server's default), and nothing else writes
// the log or the tables meanwhile (no autovacuum, no background writer,
// the log writer and checkpoints far apart).
class OwnServer
{
public:
    OwnServer()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        for (const QString &v : std::as_const(versions))
            if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
                m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(v);
    }
    ~OwnServer()
    {
        if (m_started)
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    bool installed() const { return !m_bin.isEmpty(); }
    int port() const { return m_port; }

    bool start(QString *why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw) {
                *why = QStringLiteral("no user postgres to run the server as");
                return false;
            }
            m_runAs = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
            if (::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                *why = QStringLiteral("cannot give the folder to postgres");
                return false;
            }
        }
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QStringLiteral("budget"),
                                            QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                                            QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                 why))
            return false;
        // Another server may take a free-looking port first: a few ports.
        for (int attempt = 0; attempt < 5 && !m_started; ++attempt) {
            m_port = 40000 + int(QRandomGenerator::global()->bounded(20000));
            m_started = run(QStringLiteral("pg_ctl"), pgCtl(QStringLiteral("start")), why);
        }
        return m_started;
    }

    // The server stops at once, as in a crash, and starts again.
    bool restart(QString *why)
    {
        QStringList args = pgCtl(QStringLiteral("restart"));
        args << QStringLiteral("-m") << QStringLiteral("immediate");
        return run(QStringLiteral("pg_ctl"), args, why);
    }

private:
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    QStringList pgCtl(const QString &command) const
    {
        const QString options =
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c max_connections=50 -c fsync=off"
                           " -c full_page_writes=off -c autovacuum=off -c bgwriter_lru_maxpages=0"
                           " -c wal_writer_delay=10000 -c checkpoint_timeout=3600")
                .arg(m_port)
                .arg(m_dir.path());
        return {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("-o"), options,
                command};
    }

    bool run(const QString &program, const QStringList &args, QString *why = nullptr)
    {
        QProcess p;
        QStringList all = m_runAs;
        all << m_bin + program << args;
        p.start(all.takeFirst(), all);
        const bool ok = p.waitForFinished(240000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && why)
            *why = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return ok;
    }

    QString m_bin;
    QTemporaryDir m_dir;
    QStringList m_runAs;
    int m_port = 0;
    bool m_started = false;
};

// Removes the commit fault at the end of a test, whatever happens.
struct CommitFault
{
    explicit CommitFault(std::function<bool(DbComponent &)> f) { dbaccess::testing::setCommitFault(std::move(f)); }
    ~CommitFault() { dbaccess::testing::setCommitFault({}); }
};

qint64 rowsOf(budgetdb::TestDb *db, const QString &sql) { return db->scalar("DB_MIS1", sql).toLongLong(); }

const QString kMsgUpdated = QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว");
const QString kMsgUpdateFailed = QStringLiteral("ไม่สามารถทำการปรับปรุงข้อมูลได้");
const QString kUnsavedName = QStringLiteral("ชื่อที่ไม่ได้บันทึก");

// One clerk's work on DB_MIS1, the cases of the data tables: a disbursement
// of 100.00 from kActA, the cancellation of kActA's 62000001, a new
// sub-activity (kNewActivity) or the edit of kActA's name, to kUnsavedName.
const QString kNewActivity = QStringLiteral("101001010322");
struct Work
{
    movements::SaveOutcome saved;
    QStringList boxes;
    plan::ActivitySaved activity;
};
Work doWork(const QString &work)
{
    Work w;
    if (work == QLatin1String("disbursement")) {
        DB_MIS1 conn;
        w.saved = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
    } else if (work == QLatin1String("cancellation")) {
        ScriptedSeams ui;
        FORM_CUTBUDGET1 form;
        if (trackDocument(ui, form, kActA, QStringLiteral("62000001"))) {
            click(&form, "DEL");
            w.boxes = ui.boxes.texts();
        }
    } else {
        const bool adding = work == QLatin1String("sub-activity added");
        plan::ActivityEntry e;
        e.budgetYear = QStringLiteral("2562");
        e.mainActivityId = QStringLiteral("10100101");
        e.editId = adding ? QString() : kActA;
        e.activityId = adding ? QStringLiteral("03") : QStringLiteral("01");
        e.category = QStringLiteral("22");
        e.name = kUnsavedName;
        e.amount = Amount::fromSatang(50000);
        e.budgetSubType = QStringLiteral("0");
        e.scheduleMonth = QStringLiteral("111111111111");
        e.depId = QStringLiteral("01000");
        e.fundId = QStringLiteral("F01");
        w.activity = plan::saveActivity(e, {});
    }
    return w;
}

// A select of one value on a connection of its own to the server, past the
// proxy; an invalid value when it failed.
QVariant directValue(const budgetdb::TestDb &db, const QString &sql)
{
    return db.scalar(QStringLiteral("DB_DIRECT"), sql);
}

// The server's crash while a clerk's COMMIT is held by the proxy: 0.5 s
// after the proxy held it, the backend of an idle session (idlePid) is
// killed; once the server has ended every session and recovered, another
// clerk saves a disbursement of 1.00 from kActA past the proxy; then the
// connections that the first clerk opened meanwhile (to end its session and
// look its transaction up) are let through.
class CrashWhileHeld
{
public:
    CrashWhileHeld(const budgetdb::TestDb &db, TcpProxy &proxy, qint64 idlePid)
        : m_thread([this, &db, &proxy, idlePid] {
            run(db, proxy, idlePid);
            proxy.releaseHeld(false);
            dbconn::closeIdle();
        })
    {
    }
    ~CrashWhileHeld() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    QString failure; // why the crash did not go as planned; empty when it did
    qint64 lostId = 0; // the held transaction's id
    movements::SaveOutcome other;

private:
    void run(const budgetdb::TestDb &db, TcpProxy &proxy, qint64 idlePid)
    {
        QElapsedTimer clock;
        clock.start();
        while (!proxy.struck() && clock.elapsed() < 60000)
            QThread::msleep(10);
        if (!proxy.struck()) {
            failure = QStringLiteral("the COMMIT was never held");
            return;
        }
        QThread::msleep(500);
        // The held transaction: idle in it, with an id of its own.
        qint64 heldPid = 0;
        {
            QSqlDatabase c = dbconn::open(dbconn::resolve(QStringLiteral("DB_DIRECT")));
            QSqlQuery q(c);
            if (q.exec(QStringLiteral("select pid, cast(cast(backend_xid as text) as bigint) from pg_stat_activity"
                                      " where state = 'idle in transaction' and backend_xid is not null"))
                && q.next()) {
                heldPid = q.value(0).toLongLong();
                lostId = q.value(1).toLongLong();
            }
            q.finish();
            dbconn::close(c);
        }
        if (heldPid == 0) {
            failure = QStringLiteral("no transaction idle with an id");
            return;
        }
        if (::kill(pid_t(idlePid), SIGKILL) != 0) {
            failure = QStringLiteral("kill failed");
            return;
        }
        // The server ends every session, the held one too, and recovers.
        clock.restart();
        bool back = false;
        while (!back && clock.elapsed() < 120000) {
            QThread::msleep(100);
            back = directValue(db, QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(heldPid))
                   == QVariant(qint64(0));
        }
        if (!back) {
            failure = QStringLiteral("the server did not recover");
            return;
        }
        dbconn::forgetIdle();
        DB_KELD1 clerk;
        if (clerk.OPEN(QStringLiteral("DB_DIRECT")))
            other = movements::saveDisbursement(clerk, movtest::disbursementInput(kActA, 100)).outcome;
    }

    std::thread m_thread;
};

} // namespace

class TstServerRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lostCommitAcrossARestart_data();
    void lostCommitAcrossARestart();
    void backendKilledWhileCommitHeld_data();
    void backendKilledWhileCommitHeld();
    void roleTimeZoneChanged_data();
    void roleTimeZoneChanged();

private:
    OwnServer m_server;
    movtest::MovementDbs m_dbs;
};

void TstServerRestart::initTestCase()
{
    if (!m_server.installed())
        QSKIP("PostgreSQL is not installed");
    if (::geteuid() == 0 && !::getpwnam("postgres"))
        QSKIP("no user postgres to run a server as (the tests run as root)");
    QString why;
    QVERIFY2(m_server.start(&why), qPrintable(why));
    qputenv("BUDGET_PG_HOST", "127.0.0.1");
    qputenv("BUDGET_PG_PORT", QByteArray::number(m_server.port()));
    qputenv("BUDGET_PG_USER", "budget");
    QVERIFY2(m_dbs.init(&why), qPrintable(why));
}

void TstServerRestart::lostCommitAcrossARestart_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("work");
    for (const char *work : {"disbursement", "cancellation", "sub-activity added", "sub-activity edited"})
        QTest::newRow(work) << "postgres" << QString::fromLatin1(work);
}

void TstServerRestart::lostCommitAcrossARestart()
{
    QFETCH(QString, work);
    MOVTEST_USE(m_dbs, db);
    qint64 lostId = 0;
    bool restarted = false;
    QString why;
    movements::SaveOutcome second;
    bool struck = false;
    CommitFault fault([&](DbComponent &c) {
        if (std::exchange(struck, true)) // the other clerk's commit goes through
            return c.commitTransaction();
        // The id the server handed this transaction.
        if (c.SQLSELECT(QStringLiteral("select txid_current() as txid")) == 1)
            lostId = c.FIELDVALUE(0, 0, QStringLiteral("txid")).toLongLong();
        // The COMMIT's answer is lost, and the server stops before its
        // record reaches the disk; the other clerk saves once it is back.
        restarted = m_server.restart(&why);
        DB_KELD1 other;
        if (restarted && other.OPEN(QStringLiteral("DB_MIS1")))
            second = movements::saveDisbursement(other, movtest::disbursementInput(kActB, 100)).outcome;
        return false;
    });

    const Work done = doWork(work);
    const movements::SaveOutcome &first = done.saved;
    const QStringList &boxes = done.boxes;
    const plan::ActivitySaved &activity = done.activity;

    QVERIFY2(restarted, qPrintable(why));
    // The premise: the other clerk's save committed under the id of the
    // first clerk's transaction, handed out again after the restart.
    QCOMPARE(second.kind, movements::SaveOutcome::Saved);
    QCOMPARE(second.number, QStringLiteral("62000042"));
    QVERIFY(lostId > 0);
    QCOMPARE(db->scalar("DB_MIS1", QStringLiteral("select txid_status(%1)").arg(lostId)).toString(),
             QStringLiteral("committed"));

    // Nothing of the first clerk's work is stored, and it is not told done.
    QCOMPARE(rowsOf(db, "select count(*) from mis.ActivityPaid where Act_Id='" + kActA + "' and CutPaid_No > '62000003'"), 0);
    QCOMPARE(rowsOf(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"), 0);
    QCOMPARE(rowsOf(db, "select count(*) from mis.Activity where Act_Id='" + kNewActivity + "'"), 0);
    QCOMPARE(rowsOf(db, "select count(*) from mis.Activity where Act_Name='" + kUnsavedName + "'"), 0);
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             30000);
    if (work == QLatin1String("disbursement")) {
        // 62000042 holds the other clerk's row, not what this save wrote.
        QCOMPARE(first.kind, movements::SaveOutcome::Failed);
        QCOMPARE(first.number, QString());
        QCOMPARE(first.cause, movements::FailureCause::NoCause);
    } else if (work == QLatin1String("cancellation")) {
        QCOMPARE(boxes, QStringList{kMsgCancelFailed});
    } else if (work == QLatin1String("sub-activity added")) {
        QCOMPARE(activity.kind, plan::ActivitySaved::Failed);
        QCOMPARE(activity.message, kMsgAddFailed);
    } else {
        QCOMPARE(activity.kind, plan::ActivitySaved::Failed);
        QCOMPARE(activity.message, kMsgUpdateFailed);
    }
}

void TstServerRestart::backendKilledWhileCommitHeld_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("work");
    QTest::addColumn<bool>("odbc");
    for (const char *work : {"disbursement", "cancellation", "sub-activity added", "sub-activity edited"})
        QTest::newRow(work) << "postgres" << QString::fromLatin1(work) << false;
    if (ThroughProxy::odbcAvailable())
        for (const char *work : {"disbursement", "cancellation"})
            QTest::newRow(qPrintable(QStringLiteral("over odbc: ") + QLatin1String(work)))
                << "postgres" << QString::fromLatin1(work) << true;
}

// A clerk's COMMIT is held before the server; an idle session's server
// process is killed, the server recovers without starting again, and
// another clerk's save takes the lost transaction's id, all before the
// first clerk looks its transaction up. Nothing of the first clerk's work
// is stored, and it is told not done.
void TstServerRestart::backendKilledWhileCommitHeld()
{
    QFETCH(QString, work);
    QFETCH(bool, odbc);
    MOVTEST_USE(m_dbs, db);
    const ShortLimits limits(60000, ShortLimits::HeldConnections);
    ThroughProxy route(odbc ? ThroughProxy::Route::Odbc : ThroughProxy::Route::Native);
    QVERIFY(route.proxy->listening());

    // An idle session, whose server process is the one killed.
    QSqlDatabase idle = dbconn::open(dbconn::resolve(QStringLiteral("DB_DIRECT")));
    const auto closeIdleSession = qScopeGuard([&] { dbconn::close(idle); });
    qint64 idlePid = 0;
    {
        QSqlQuery q(idle);
        QVERIFY(q.exec(QStringLiteral("select pg_backend_pid()")) && q.next());
        idlePid = q.value(0).toLongLong();
    }
    QVERIFY(idlePid > 0);

    route.proxy->arm("COMMIT", TcpProxy::Fault::Stall);
    route.proxy->holdAfterStrike();
    CrashWhileHeld crash(*db, *route.proxy, idlePid);
    const Work first = doWork(work);
    crash.join();
    QVERIFY2(crash.failure.isEmpty(), qPrintable(crash.failure));

    // The premise: the other clerk's save committed under the id of the
    // first clerk's transaction, handed out again after the recovery.
    QCOMPARE(crash.other.kind, movements::SaveOutcome::Saved);
    QCOMPARE(crash.other.number, QStringLiteral("62000042"));
    QVERIFY(crash.lostId > 0);
    QCOMPARE(directValue(*db, QStringLiteral("select txid_status(%1)").arg(crash.lostId)).toString(),
             QStringLiteral("committed"));

    // Nothing of the first clerk's work is stored, and it is told not done.
    const auto count = [db](const QString &sql) { return directValue(*db, sql).toLongLong(); };
    QCOMPARE(count("select count(*) from mis.ActivityPaid where Act_Id='" + kActA + "'"), 4); // 3 + the other's
    QCOMPARE(count("select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"), 0);
    QCOMPARE(count("select count(*) from mis.Activity where Act_Id='" + kNewActivity + "'"), 0);
    QCOMPARE(count("select count(*) from mis.Activity where Act_Name='" + kUnsavedName + "'"), 0);
    QCOMPARE(movtest::satang(directValue(*db, "select paid_amt from mis.Activity where act_id='" + kActA + "'")), 30100);
    if (work == QLatin1String("disbursement")) {
        QCOMPARE(first.saved.kind, movements::SaveOutcome::Failed);
        QCOMPARE(first.saved.number, QString());
        QCOMPARE(first.saved.cause, movements::FailureCause::NoCause);
    } else if (work == QLatin1String("cancellation")) {
        QCOMPARE(first.boxes, QStringList{kMsgCancelFailed});
    } else if (work == QLatin1String("sub-activity added")) {
        QCOMPARE(first.activity.kind, plan::ActivitySaved::Failed);
        QCOMPARE(first.activity.message, kMsgAddFailed);
    } else {
        QCOMPARE(first.activity.kind, plan::ActivitySaved::Failed);
        QCOMPARE(first.activity.message, kMsgUpdateFailed);
    }
}

void TstServerRestart::roleTimeZoneChanged_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("work");
    for (const char *work : {"disbursement", "cancellation", "sub-activity edited"})
        QTest::newRow(work) << "postgres" << QString::fromLatin1(work);
}

// A save commits, its answer is lost (the commit fault of the transaction
// guard), and the time zone of the role changes before the look-up, whose
// connection is new and takes it up: the save is told done.
void TstServerRestart::roleTimeZoneChanged()
{
    QFETCH(QString, work);
    MOVTEST_USE(m_dbs, db);
    const QString zone = db->scalar("DB_MIS1", QStringLiteral("show timezone")).toString() == QLatin1String("Pacific/Kiritimati")
                             ? QStringLiteral("Pacific/Pago_Pago")
                             : QStringLiteral("Pacific/Kiritimati");
    const auto resetZone = qScopeGuard([db] {
        db->exec(QStringLiteral("DB_MIS1"), QStringLiteral("alter role current_user reset timezone"));
        dbconn::forgetIdle();
        dbconn::closeIdle();
    });
    bool struck = false;
    QString why;
    CommitFault fault([&](DbComponent &c) {
        if (std::exchange(struck, true))
            return c.commitTransaction();
        if (!c.commitTransaction())
            why = QStringLiteral("the commit failed");
        else if (!db->exec(QStringLiteral("DB_MIS1"), QStringLiteral("alter role current_user set timezone = '%1'").arg(zone), &why))
            why = QStringLiteral("alter role: ") + why;
        // No connection opened before the change is used again.
        dbconn::forgetIdle();
        dbconn::closeIdle();
        return false;
    });
    const Work first = doWork(work);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(struck);
    QCOMPARE(db->scalar("DB_MIS1", QStringLiteral("select current_setting('timezone')")).toString(), zone);
    if (work == QLatin1String("disbursement")) {
        QCOMPARE(first.saved.kind, movements::SaveOutcome::Saved);
        QCOMPARE(first.saved.number, QStringLiteral("62000042"));
        QCOMPARE(rowsOf(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000042'"), 1);
    } else if (work == QLatin1String("cancellation")) {
        QCOMPARE(first.boxes, QStringList{kMsgCancelled});
        QCOMPARE(rowsOf(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000001' and chk='X'"), 1);
    } else {
        QCOMPARE(first.activity.kind, plan::ActivitySaved::Saved);
        QCOMPARE(first.activity.message, kMsgUpdated);
        QCOMPARE(rowsOf(db, "select count(*) from mis.Activity where Act_Name='" + kUnsavedName + "'"), 1);
    }
}

QTEST_MAIN(TstServerRestart)
#include "tst_serverrestart.moc"
