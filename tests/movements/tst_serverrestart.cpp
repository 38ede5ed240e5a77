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
// settles its lost answer. It must not be told done:
//   - a disbursement: its number holds the other clerk's row, so its outcome
//     is not known;
//   - a cancellation: not known;
//   - an added sub-activity: not saved (no row under its id);
//   - an edited sub-activity: not known.
// Each case checks first that the id was really handed out again.
#include "foundation/dbaccess/transactionguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/disbursement.h"
#include "movements/form_cutbudget1.h"
#include "plan/activitysave.h"
#include "shell/savemessages.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

const QString kMsgCancelUnknown = QStringLiteral("การติดต่อฐานข้อมูลขาดหาย จึงไม่ทราบว่าลบข้อมูลสำเร็จหรือไม่ "
                                                 "กรุณาตรวจสอบรายการก่อนลบซ้ำ");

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

} // namespace

class TstServerRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lostCommitAcrossARestart_data();
    void lostCommitAcrossARestart();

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

    movements::SaveOutcome first;
    QStringList boxes;
    plan::ActivitySaved activity;
    const QString newActivity = QStringLiteral("101001010322");
    if (work == QLatin1String("disbursement")) {
        DB_MIS1 conn;
        first = movements::saveDisbursement(conn, movtest::disbursementInput(kActA, 10000)).outcome;
    } else if (work == QLatin1String("cancellation")) {
        ScriptedSeams ui;
        FORM_CUTBUDGET1 form;
        QVERIFY(trackDocument(ui, form, kActA, QStringLiteral("62000001")));
        click(&form, "DEL");
        boxes = ui.boxes.texts();
    } else {
        const bool adding = work == QLatin1String("sub-activity added");
        plan::ActivityEntry e;
        e.budgetYear = QStringLiteral("2562");
        e.mainActivityId = QStringLiteral("10100101");
        e.editId = adding ? QString() : kActA;
        e.activityId = adding ? QStringLiteral("03") : QStringLiteral("01");
        e.category = QStringLiteral("22");
        e.name = QStringLiteral("ชื่อที่ไม่ได้บันทึก");
        e.amount = Amount::fromSatang(50000);
        e.budgetSubType = QStringLiteral("0");
        e.scheduleMonth = QStringLiteral("111111111111");
        e.depId = QStringLiteral("01000");
        e.fundId = QStringLiteral("F01");
        activity = plan::saveActivity(e, {});
    }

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
    QCOMPARE(rowsOf(db, "select count(*) from mis.Activity where Act_Id='" + newActivity + "'"), 0);
    QCOMPARE(rowsOf(db, "select count(*) from mis.Activity where Act_Name='ชื่อที่ไม่ได้บันทึก'"), 0);
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", "select paid_amt from mis.Activity where act_id='" + kActA + "'")),
             30000);
    if (work == QLatin1String("disbursement")) {
        // 62000042 holds the other clerk's row, not what this save wrote.
        QCOMPARE(first.kind, movements::SaveOutcome::Failed);
        QCOMPARE(first.number, QString());
        QCOMPARE(first.cause, movements::FailureCause::OutcomeUnknown);
    } else if (work == QLatin1String("cancellation")) {
        QCOMPARE(boxes, QStringList{kMsgCancelUnknown});
    } else if (work == QLatin1String("sub-activity added")) {
        QCOMPARE(activity.kind, plan::ActivitySaved::Failed);
        QCOMPARE(activity.message, kMsgAddFailed);
    } else {
        QCOMPARE(activity.kind, plan::ActivitySaved::Failed);
        QCOMPARE(activity.message, shell::kMsgSaveUnknown);
    }
}

QTEST_MAIN(TstServerRestart)
#include "tst_serverrestart.moc"
