// What every connection takes from its start, on real databases: the wait
// limits (SQLite busy time-out, PostgreSQL lock and statement time-outs),
// standard_conforming_strings on PostgreSQL even where the server's default
// is off, the dialect of a QODBC connection from what the driver reports
// (a PostgreSQL database behind a DSN name, through psqlODBC), and the
// bounded record of SQL errors.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/odbc.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/sqltext.h"
#include "testbackend.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sets the limits of the connections opened while it lives.
class Limits
{
public:
    explicit Limits(const dbconn::Limits &l) : m_old(dbconn::limits()) { dbconn::setLimits(l); }
    ~Limits() { dbconn::setLimits(m_old); }

private:
    dbconn::Limits m_old;
};

QString scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<failed>");
}

bool odbcDriverRegistered(const QString &name)
{
    QFile f(QStringLiteral("/etc/odbcinst.ini"));
    return f.open(QIODevice::ReadOnly)
        && QString::fromUtf8(f.readAll()).contains(QLatin1Char('[') + name + QLatin1Char(']'));
}

// Why PostgreSQL cannot be reached through psqlODBC here; nullptr when it can.
const char *postgresOdbcMissing()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return "Qt's QODBC driver is not installed";
    if (!TestBackend::postgresAvailable() || !odbcDriverRegistered(QStringLiteral("PostgreSQL Unicode")))
        return "PostgreSQL or psqlODBC is not available";
    return nullptr;
}

// The PostgreSQL database name a TestBackend gave a connection name.
QString pgDatabaseOf(const QString &name)
{
    QSqlDatabase db = dbconn::open(dbconn::resolve(name));
    const QString n = scalar(db, QStringLiteral("select current_database()"));
    dbconn::close(db);
    return n;
}

} // namespace

class TstConnectionSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void limitsFromTheStart_data();
    void limitsFromTheStart();
    void limitsFromTheSettingsFile();
    void backslashStaysInsideQuotes();
    void odbcDsnReportsItsDatabase();
    void odbcSocketOfEachConnection();
    void sqlErrorRecordIsBounded();
};

void TstConnectionSettings::cleanup()
{
    dbaccess::setOdbcLoginSource({});
    // Idle PostgreSQL connections that the pool keeps for reuse belong to no object.
    QCOMPARE(int(QSqlDatabase::connectionNames().size()) - dbconn::idleCount(), 0);
}

void TstConnectionSettings::limitsFromTheStart_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void TstConnectionSettings::limitsFromTheStart()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgres") && !TestBackend::postgresAvailable())
        QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");
    TestBackend b(backend);
    QString why;
    QVERIFY2(b.create({QStringLiteral("DB_LIM")}, &why), qPrintable(why));
    const Limits limits({1500, 7000, 5});
    QSqlDatabase db = dbconn::open(dbconn::resolve(QStringLiteral("DB_LIM")), &why);
    QVERIFY2(db.isOpen(), qPrintable(why));
    if (backend == QLatin1String("sqlite")) {
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA busy_timeout")), QStringLiteral("1500"));
    } else {
        QCOMPARE(scalar(db, QStringLiteral("SHOW lock_timeout")), QStringLiteral("1500ms"));
        QCOMPARE(scalar(db, QStringLiteral("SHOW statement_timeout")), QStringLiteral("7s"));
        QCOMPARE(scalar(db, QStringLiteral("SHOW standard_conforming_strings")), QStringLiteral("on"));
        QCOMPARE(scalar(db, QStringLiteral("SHOW jit")), QStringLiteral("off"));
        // A session that idles inside a transaction is ended by the server,
        // and the server probes a quiet connection (the defaults: 60 s;
        // after 10 s, every 5 s, 3 times).
        QCOMPARE(scalar(db, QStringLiteral("SHOW idle_in_transaction_session_timeout")), QStringLiteral("1min"));
        QCOMPARE(scalar(db, QStringLiteral("SHOW tcp_keepalives_idle")), QStringLiteral("10"));
        QCOMPARE(scalar(db, QStringLiteral("SHOW tcp_keepalives_interval")), QStringLiteral("5"));
        QCOMPARE(scalar(db, QStringLiteral("SHOW tcp_keepalives_count")), QStringLiteral("3"));
        // So does our end, and data the server does not acknowledge within
        // 20 s ends the connection.
        const int fd = PQsocket(dbconn::postgresHandle(db));
        QVERIFY(fd >= 0);
        const auto option = [fd](int level, int name) {
            int value = -1;
            socklen_t size = sizeof value;
            return ::getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
        };
        QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), 10);
        QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), 5);
        QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
        QCOMPARE(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 20000);
    }
    dbconn::close(db);
}

// The limits of budgetcontrol.ini's [database] section, in seconds; keys
// that are missing or hold no whole number above zero keep what was set.
void TstConnectionSettings::limitsFromTheSettingsFile()
{
    const Limits keep(dbconn::limits());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QByteArray &text) {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("budgetcontrol.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    dbconn::setLimits(dbconn::Limits{});
    write("[database]\nlockWaitSeconds=4\nstatementSeconds=90\nconnectSeconds=6\nanswerWaitSeconds=12\n"
          "keepAliveSeconds=8\nnetworkTimeoutSeconds=25\nidleInTransactionSeconds=45\n");
    dbaccess::loadConnectSettings(dir.path());
    dbconn::Limits l = dbconn::limits();
    QCOMPARE(l.lockWaitMs, 4000);
    QCOMPARE(l.statementMs, 90000);
    QCOMPARE(l.connectSeconds, 6);
    QCOMPARE(l.answerWaitMs, 12000);
    QCOMPARE(l.keepAliveSeconds, 8);
    QCOMPARE(l.networkTimeoutMs, 25000);
    QCOMPARE(l.idleInTransactionMs, 45000);
    write("[database]\nanswerWaitSeconds=0\nkeepAliveSeconds=x\nidleInTransactionSeconds=-3\n");
    dbaccess::loadConnectSettings(dir.path());
    l = dbconn::limits();
    QCOMPARE(l.lockWaitMs, 4000);
    QCOMPARE(l.answerWaitMs, 12000);
    QCOMPARE(l.keepAliveSeconds, 8);
    QCOMPARE(l.idleInTransactionMs, 45000);
    // The defaults answer a clerk within a minute: a statement of a save
    // waits for a lock and then for the answer, the server session is ended
    // from a fresh connection (reaching the server, then the wait for the
    // session to go).
    const dbconn::Limits d;
    QVERIFY(d.lockWaitMs + d.answerWaitMs + d.connectSeconds * 1000 + d.answerWaitMs < 60000);
}

// A server whose standard_conforming_strings is off reads a backslash in a
// quoted text as an escape: "\'" then ends no text, and what follows the
// quote runs as SQL. The program's connections turn the setting on from
// their start, so quoted and bound texts with backslashes stay texts.
void TstConnectionSettings::backslashStaysInsideQuotes()
{
    if (!TestBackend::postgresAvailable())
        QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");
    TestBackend b(QStringLiteral("postgres"));
    QString why;
    QVERIFY2(b.create({QStringLiteral("DB_SCS")}, &why), qPrintable(why));
    QVERIFY2(b.exec(QStringLiteral("DB_SCS"),
                    {QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET standard_conforming_strings = off',"
                                    " current_database()); END $$"),
                     QStringLiteral("create table mis.counter (n int)"),
                     QStringLiteral("insert into mis.counter values (7)"),
                     QStringLiteral("create table mis.note (id int, remark varchar(200))")},
                    &why),
             qPrintable(why));

    // The server's default as a connection without the program's settings sees it.
    {
        const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_SCS"));
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw"));
        raw.setDatabaseName(spec.database);
        raw.setHostName(spec.host);
        raw.setPort(spec.port);
        raw.setUserName(spec.user);
        QVERIFY(raw.open());
        QCOMPARE(scalar(raw, QStringLiteral("SHOW standard_conforming_strings")), QStringLiteral("off"));
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    dbaccess::SqlErrorGuard guard;
    const QString hostile = QStringLiteral("\\',0,1,');delete from mis.counter;--");
    const QString backslashes = QStringLiteral("C:\\new\\table \\\\ end\\");
    DB_KELD1 db;
    QVERIFY(db.OPEN(QStringLiteral("DB_SCS")));
    QCOMPARE(db.SQLEXECUTE(QStringLiteral("insert into mis.note (id, remark) values (1, ") + QZ_SQLSTRING(hostile)
                           + QStringLiteral(")")),
             1);
    db.GS_CLEARSTATEMENT();
    db.GS_ADDFIELD(QStringLiteral("id"), 2);
    db.GS_ADDFIELD(QStringLiteral("remark"), backslashes);
    db.GS_CREATEINSERT(QStringLiteral("mis.note"));
    QCOMPARE(db.SQLEXECUTERUNAUTO(), 1);

    QCOMPARE(db.SQLSELECT(QStringLiteral("select remark from mis.note order by id")), 2);
    QCOMPARE(db.FIELDVALUE(0, 0, QStringLiteral("remark")).toString(), hostile);
    QCOMPARE(db.FIELDVALUE(0, 1, QStringLiteral("remark")).toString(), backslashes);
    QCOMPARE(db.SQLSELECT(QStringLiteral("select n from mis.counter")), 1); // the row is still there
    QCOMPARE(db.SQLSELECT(QStringLiteral("select id from mis.note where remark=") + QZ_SQLSTRING(backslashes)), 1);
    db.DESTROY();
}

// A PostgreSQL database behind an ODBC DSN name (psqlODBC): the name says
// nothing of the database, the driver's report does. The SQL Server texts of
// the program are then adapted for PostgreSQL, and the limits hold there too.
void TstConnectionSettings::odbcDsnReportsItsDatabase()
{
    if (const char *missing = postgresOdbcMissing())
        QSKIP(missing);
    TestBackend b(QStringLiteral("postgres"));
    QString why;
    QVERIFY2(b.create({QStringLiteral("DB_PGO")}, &why), qPrintable(why));
    QVERIFY2(b.exec(QStringLiteral("DB_PGO"),
                    {QStringLiteral("create table mis.note (id int, remark varchar(20))"),
                     QStringLiteral("insert into mis.note values (1, null)")},
                    &why),
             qPrintable(why));
    const QString database = pgDatabaseOf(QStringLiteral("DB_PGO"));

    // A user DSN file of its own for this test.
    const QString odbcIni = QDir(b.workdir()).filePath(QStringLiteral("odbc.ini"));
    {
        QFile f(odbcIni);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[BudgetYear]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n"
                               "Username=%4\n")
                    .arg(qEnvironmentVariable("BUDGET_PG_HOST"), qEnvironmentVariable("BUDGET_PG_PORT"), database,
                         qEnvironmentVariable("BUDGET_PG_USER"))
                    .toUtf8());
    }
    const QByteArray oldOdbcIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(odbcIni));
    {
        QFile f(dbconn::connectionsFile());
        QVERIFY(f.open(QIODevice::Append));
        f.write(QStringLiteral("\n[DB_DSN]\ndriver=QODBC\ndatabase=BudgetYear\nuser=%1\n")
                    .arg(qEnvironmentVariable("BUDGET_PG_USER"))
                    .toUtf8());
    }
    QCOMPARE(dbconn::resolve(QStringLiteral("DB_DSN")).dialect, dbconn::Dialect::OtherOdbc); // the name alone

    const Limits limits({1500, 7000, 5});
    dbaccess::SqlErrorGuard guard;
    {
        DB_KELD1 db;
        QVERIFY(db.OPEN(QStringLiteral("DB_DSN")));
        QCOMPARE(db.dialect(), dbconn::Dialect::PostgreSQL);
        QCOMPARE(db.SQLSELECT(QStringLiteral("select isnull(remark, 'none') as r from mis.note")), 1);
        QCOMPARE(db.FIELDVALUE(0, 0, QStringLiteral("r")).toString(), QStringLiteral("none"));
        QCOMPARE(db.SQLSELECT(QStringLiteral("select top 1 id from mis.note order by id")), 1);
        QCOMPARE(db.SQLSELECT(QStringLiteral("SHOW lock_timeout")), 1);
        QCOMPARE(db.FIELDVALUE(0, 0, 0).toString(), QStringLiteral("1500ms"));
        QCOMPARE(db.SQLSELECT(QStringLiteral("SHOW standard_conforming_strings")), 1);
        QCOMPARE(db.FIELDVALUE(0, 0, 0).toString(), QStringLiteral("on"));
    }
    // A statement that runs past the limit is stopped and fails.
    {
        const Limits quick({1500, 1000, 5});
        DB_KELD1 db;
        QVERIFY(db.OPEN(QStringLiteral("DB_DSN")));
        guard.expect(1);
        QCOMPARE(db.SQLSELECT(QStringLiteral("select pg_sleep(4)")), -1);
    }
    // The ODBC routines, given the DSN name as the settings give it.
    dbaccess::setOdbcLoginSource([] {
        return dbaccess::OdbcLogin{QStringLiteral("BudgetYear"), qEnvironmentVariable("BUDGET_PG_USER"), QString()};
    });
    {
        std::unique_ptr<OdbcConnection> c = QZ_SQLCONNECTION();
        QVERIFY(c);
        QCOMPARE(c->dialect(), dbconn::Dialect::PostgreSQL);
        QCOMPARE(QZ_SQLTOARRAY(QStringLiteral("select isnull(remark, 'none') from mis.note"), c.get()),
                 (Row{QStringLiteral("none")}));
        QCOMPARE(QZ_SQLTOARRAY(QStringLiteral("SHOW statement_timeout"), c.get()), (Row{QStringLiteral("7s")}));
    }
    if (oldOdbcIni.isNull())
        qunsetenv("ODBCINI");
    else
        qputenv("ODBCINI", oldOdbcIni);
}

// A long run with many failures keeps only the latest; watches still count
// every failure of their lifetime.
namespace {

// While it lives, a thread of its own keeps opening TCP connections on the
// loopback interface (to a listener of its own) and closing them a little
// later: the other work of a process, whose sockets take descriptor numbers
// as they are freed.
class SocketChurn
{
public:
    SocketChurn()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 64) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_thread = std::thread([this, a] {
            std::deque<std::pair<int, int>> open;
            while (!m_stop.load()) {
                const int client = ::socket(AF_INET, SOCK_STREAM, 0);
                if (client >= 0 && ::connect(client, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
                    open.emplace_back(client, ::accept(m_listener, nullptr, nullptr));
                else if (client >= 0)
                    ::close(client);
                while (open.size() > 16 || (m_stop.load() && !open.empty())) {
                    ::close(open.front().first);
                    if (open.front().second >= 0)
                        ::close(open.front().second);
                    open.pop_front();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            for (const auto &[client, server] : open) {
                ::close(client);
                if (server >= 0)
                    ::close(server);
            }
        });
    }
    ~SocketChurn()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

private:
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

// Connections through psqlODBC to a server named by two addresses, the
// first of which refuses (SERVER=::1,<server>: the test server listens on
// IPv4 only), opened two at a time from two threads at the same moment,
// many times, while another thread opens and closes sockets of its own.
// Each opening connects a socket to ::1 first and gives it up, and its
// descriptor number may go to another thread's socket at once. Every
// connection still knows its own socket: the one whose local port is the
// port the server sees the connection come from (inet_client_port()).
void TstConnectionSettings::odbcSocketOfEachConnection()
{
    if (const char *missing = postgresOdbcMissing())
        QSKIP(missing);
    TestBackend b(QStringLiteral("postgres"));
    QString why;
    QVERIFY2(b.create({QStringLiteral("DB_PGS")}, &why), qPrintable(why));
    dbconn::Spec spec;
    spec.name = QStringLiteral("DB_PGS");
    spec.driver = QStringLiteral("QODBC");
    spec.database = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=::1,%1;PORT=%2;DATABASE=%3;UID=%4")
                        .arg(qEnvironmentVariable("BUDGET_PG_HOST"), qEnvironmentVariable("BUDGET_PG_PORT"),
                             pgDatabaseOf(QStringLiteral("DB_PGS")), qEnvironmentVariable("BUDGET_PG_USER"));
    spec.dialect = dbconn::dialectOf(spec.driver, spec.database);
    constexpr int kRounds = 50;
    const SocketChurn churn;
    int opened = 0;
    int own = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::mutex lock;
        std::condition_variable wake;
        int ready = 0;
        std::atomic<int> openedHere{0};
        std::atomic<int> ownHere{0};
        const auto client = [&] {
            {
                std::unique_lock<std::mutex> hold(lock);
                ++ready;
                wake.notify_all();
                wake.wait(hold, [&] { return ready == 2; });
            }
            QSqlDatabase db = dbconn::open(spec);
            if (!db.isOpen())
                return;
            ++openedHere;
            const int fd = dbconn::odbcSocket(db);
            sockaddr_storage local{};
            socklen_t length = sizeof local;
            int localPort = -1;
            if (fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0)
                localPort = local.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in *>(&local)->sin_port)
                                                       : ntohs(reinterpret_cast<sockaddr_in6 *>(&local)->sin6_port);
            if (localPort > 0 && scalar(db, QStringLiteral("select inet_client_port()")) == QString::number(localPort))
                ++ownHere;
            dbconn::close(db);
        };
        std::thread first(client);
        std::thread second(client);
        first.join();
        second.join();
        opened += openedHere;
        own += ownHere;
    }
    qInfo("%d of %d connections opened; %d know their own socket", opened, 2 * kRounds, own);
    QCOMPARE(opened, 2 * kRounds);
    QCOMPARE(own, 2 * kRounds);
}

void TstConnectionSettings::sqlErrorRecordIsBounded()
{
    dbaccess::clearSqlErrors();
    dbaccess::setSqlErrorsToStderr(false);
    dbaccess::SqlErrorWatch watch;
    const int reported = dbaccess::kSqlErrorsKept * 3 + 17;
    for (int i = 0; i < reported; ++i)
        dbaccess::reportSqlError({QStringLiteral("DB_MIS1"), QStringLiteral("select %1").arg(i), QStringLiteral("x")});
    QCOMPARE(dbaccess::sqlErrorCount(), dbaccess::kSqlErrorsKept);
    const QList<dbaccess::SqlError> kept = dbaccess::sqlErrors();
    QCOMPARE(kept.first().sql, QStringLiteral("select %1").arg(reported - dbaccess::kSqlErrorsKept));
    QCOMPARE(kept.last().sql, QStringLiteral("select %1").arg(reported - 1));
    QCOMPARE(watch.count(), reported);
    QCOMPARE(watch.errors().size(), dbaccess::kSqlErrorsKept);
    QCOMPARE(watch.errors().last().sql, QStringLiteral("select %1").arg(reported - 1));
    dbaccess::SqlErrorWatch later;
    dbaccess::reportSqlError({QStringLiteral("DB_MIS1"), QStringLiteral("select last"), QStringLiteral("x")});
    QCOMPARE(later.errors().size(), 1);
    QCOMPARE(later.errors().first().sql, QStringLiteral("select last"));
    dbaccess::setSqlErrorsToStderr(true);
    dbaccess::clearSqlErrors();
}

QTEST_GUILESS_MAIN(TstConnectionSettings)
#include "tst_connectionsettings.moc"
