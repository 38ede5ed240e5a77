// The answer limit (answerdeadline.h) cuts the socket of the connection it
// watches and nothing else, on the PostgreSQL server of tools/test.sh: libpq
// closes its descriptor when a connection breaks, and the number may go to
// another thread's connection at any moment, before the limit passes or just
// as it passes, between the watcher's look at the descriptor and its cut.
// The other connection stays usable.
//
// The moment between the look and the cut cannot be hit by chance in a test:
// this executable puts a shutdown() of its own in place of the C library's,
// which hands the number over just before it cuts, when asked to.
#include "foundation/dbaccess/answerdeadline.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

// The hand-over at the next cut: g_number becomes another name for g_other's
// socket (dup2 closes what it named first), as when libpq closed it and
// another connection got the same number.
std::atomic<bool> g_handOver{false};
std::atomic<bool> g_handedOver{false};
int g_number = -1;
int g_other = -1;

PGconn *connectToServer()
{
    const QByteArray info = "host=" + qgetenv("BUDGET_PG_HOST") + " port=" + qgetenv("BUDGET_PG_PORT")
        + " user=" + qgetenv("BUDGET_PG_USER") + " dbname=postgres connect_timeout=30";
    return PQconnectdb(info.constData());
}

} // namespace

extern "C" int shutdown(int fd, int how) noexcept
{
    if (g_handOver.exchange(false)) {
        ::dup2(g_other, g_number);
        g_handedOver = true;
    }
    return int(::syscall(SYS_shutdown, fd, how));
}

class TstAnswerDeadline : public QObject
{
    Q_OBJECT
private slots:
    void cutsOnlyItsOwnSocket_data();
    void cutsOnlyItsOwnSocket();
};

void TstAnswerDeadline::cutsOnlyItsOwnSocket_data()
{
    QTest::addColumn<bool>("asTheLimitPasses");
    QTest::newRow("number taken before the limit passes") << false;
    QTest::newRow("number taken as the limit passes") << true;
}

void TstAnswerDeadline::cutsOnlyItsOwnSocket()
{
    QFETCH(bool, asTheLimitPasses);
    if (qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"))
        QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");
    PGconn *watched = connectToServer();
    PGconn *later = connectToServer();
    const auto finish = qScopeGuard([&] {
        PQfinish(watched);
        PQfinish(later);
    });
    QVERIFY2(PQstatus(watched) == CONNECTION_OK, PQerrorMessage(watched));
    QVERIFY2(PQstatus(later) == CONNECTION_OK, PQerrorMessage(later));
    // The other connection: one end of a socket pair, whose number is about
    // to be libpq's.
    int pair[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const auto closePair = qScopeGuard([&] {
        ::close(pair[0]);
        ::close(pair[1]);
    });
    const int number = PQsocket(watched);
    QVERIFY(number >= 0);
    {
        const dbconn::AnswerDeadline limit(watched, 200);
        if (asTheLimitPasses) {
            g_number = number;
            g_other = pair[0];
            g_handOver = true;
        } else {
            QCOMPARE(::dup2(pair[0], number), number);
        }
        // The watcher serves the limits in the order they pass: once a
        // later one has passed, it is done with the first (a bound against
        // a hang only).
        const dbconn::AnswerDeadline second(later, 400);
        QElapsedTimer waited;
        waited.start();
        while (!second.passed() && waited.elapsed() < 60000)
            QThread::msleep(10);
        QVERIFY(second.passed());
        QCOMPARE(bool(g_handedOver), asTheLimitPasses);
    }
    g_handOver = false;
    g_handedOver = false;
    // The number names the other connection, which works both ways.
    char got[8] = {};
    QCOMPARE(::send(number, "ping", 4, MSG_NOSIGNAL), ssize_t(4));
    QCOMPARE(::recv(pair[1], got, sizeof got, MSG_DONTWAIT), ssize_t(4));
    QCOMPARE(QByteArray(got, 4), QByteArray("ping"));
    QCOMPARE(::send(pair[1], "pong", 4, MSG_NOSIGNAL), ssize_t(4));
    QCOMPARE(::recv(number, got, sizeof got, MSG_DONTWAIT), ssize_t(4));
    QCOMPARE(QByteArray(got, 4), QByteArray("pong"));
}

QTEST_GUILESS_MAIN(TstAnswerDeadline)
#include "tst_answerdeadline.moc"
