/*
 * Sits on loopback between the program and the database server and copies bytes both ways on one
 * poll thread. When a client's chunk contains an armed byte pattern, it injects a fault into that
 * link: stall it, drop the server's answers, or close the client and deliver the chunk late.
 * Test-thread calls change shared state under one mutex and write to a self-pipe to wake the poll.
 * ThroughProxy rewrites the connections file so DB_MIS1 goes through the proxy. It keeps the
 * original settings under DB_DIRECT and puts them back on destruction. ShortLimits shortens dbconn
 * timeouts for its lifetime.
 */
#include "tcpproxy.h"

#include "foundation/dbaccess/connectionpool.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QSqlDatabase>
#include <QVariant>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Setting fd to -1 makes a second call a no-op, and the `>= 0` checks then see the end as closed.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Sends all of data on a blocking socket; false when the peer is gone.
bool sendAll(int fd, const QByteArray &data)
{
    // MSG_NOSIGNAL makes a vanished peer return an error instead of raising SIGPIPE in the test
    // process. Partial sends loop, and a return of 0 counts as failure.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Tries each resolved address in turn until one connects. Returns -1 when resolution fails or
// every connect fails. The connect blocks, and run and releaseHeld call it while holding the lock.
int connectTo(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0)
            closeFd(fd);
    }
    ::freeaddrinfo(found);
    return fd;
}

} // namespace

struct TcpProxy::Private
{
    // Forward copies both ways. Stalled forwards nothing and drops server bytes. Late has its
    // client closed and its chunk queued. Held has no server connection yet and buffers client
    // bytes in kept. Muted sends client bytes on but reads and drops the server's answers.
    enum class State { Forward, Stalled, Late, Held, Muted };
    struct Link
    {
        int client = -1;
        int server = -1;
        State state = State::Forward;
        QByteArray kept; // Held: what the client sent
    };
    // link points into a std::list, whose elements never move. run keeps a link alive while a
    // Delayed entry still names it.
    struct Delayed
    {
        Clock::time_point at;
        Link *link;
        QByteArray data;
    };

    QString host;
    int targetPort = 0;
    int listener = -1;
    int port = 0;
    // A self-pipe: wake[1] is written by poke, and wake[0] is polled so that poll returns early.
    int wake[2] = {-1, -1};
    std::thread loop;

    // host, targetPort, listener, port and wake are set before the thread starts and are not
    // changed afterwards, so they are read without the lock.
    std::mutex lock; // everything below
    bool stop = false;
    struct Armed
    {
        QByteArray pattern;
        Fault fault = Fault::Stall;
        int delayMs = 0;
    };
    QByteArray pattern;
    Fault fault = Fault::Stall;
    int delayMs = 0;
    bool armed = false;
    // Promoted into pattern, fault and delayMs when the current armed fault strikes. It waits
    // until then.
    std::optional<Armed> next; // armed once the armed fault struck
    bool struck = false;
    // darkAfter turns on stallNew at the next strike. holdAfter makes connections accepted after a
    // strike Held. cut asks the loop to close everything.
    bool darkAfter = false;
    bool stallNew = false;
    bool holdAfter = false;
    bool cut = false;
    std::list<Link> links;
    std::vector<Delayed> delayed;
    // Every byte from every client is kept, including held and stalled ones, for the whole life of
    // the proxy.
    QByteArray fromClients;

    // The write result is ignored. A full pipe already holds a pending wake-up.
    void poke()
    {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
    }

    void closeLink(Link &l)
    {
        closeFd(l.client);
        closeFd(l.server);
    }

    // Data from the client of a link (under the lock).
    void fromClient(Link &l, const QByteArray &data)
    {
        // Appended before any state check, so clientData also shows bytes that were never
        // forwarded.
        fromClients += data;
        if (l.state == State::Held) {
            l.kept += data;
            return;
        }
        // Only Forward links can strike. The match is against one received chunk, so a pattern
        // split across two reads does not match.
        if (l.state == State::Forward && armed && data.contains(pattern)) {
            armed = false;
            struck = true;
            stallNew = stallNew || darkAfter;
            const Fault struckFault = fault;
            const int struckDelayMs = delayMs;
            // The next fault is armed before this one is handled, so two faults can strike in a
            // row, even on different links.
            if (next) {
                std::tie(pattern, fault, delayMs) = std::tie(next->pattern, next->fault, next->delayMs);
                armed = true;
                next.reset();
            }
            if (struckFault == Fault::Stall) {
                l.state = State::Stalled;
                return;
            }
            // The triggering chunk still reaches the server, so the statement runs there, but its
            // answer never returns to the client.
            if (struckFault == Fault::HoldAnswer) {
                l.state = State::Muted;
                if (!sendAll(l.server, data))
                    closeFd(l.server);
                return;
            }
            // The client is closed at once. The server still receives the chunk after delayMs,
            // from the loop in run.
            l.state = State::Late;
            closeFd(l.client);
            delayed.push_back({Clock::now() + std::chrono::milliseconds(struckDelayMs), &l, data});
            return;
        }
        // A failed send closes a whole Forward link but only the server end of a Muted one.
        if ((l.state == State::Forward || l.state == State::Muted) && l.server >= 0 && !sendAll(l.server, data))
            l.state == State::Forward ? closeLink(l) : closeFd(l.server);
    }

    // Each pass has three steps. Under the lock: handle stop and cut, drop dead links, send due
    // delayed chunks and build the poll set. Then poll without the lock, so test calls are not
    // blocked. Then relock to accept connections and move data.
    void run()
    {
        std::vector<pollfd> fds;
        std::vector<std::pair<Link *, bool>> owners; // link, client end
        char buffer[65536];
        for (;;) {
            // The default 200 ms is shortened to the next delayed chunk's wait plus 1. A chunk due
            // in 37.4 ms gives 37 + 1 = 38 ms, so poll does not return just before the chunk is
            // due.
            int timeoutMs = 200;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (stop)
                    return;
                // A cut closes every link and disarms. Arming and holding must be set up again
                // afterwards.
                if (cut) {
                    cut = false;
                    for (Link &l : links)
                        closeLink(l);
                    delayed.clear();
                    stallNew = false;
                    holdAfter = false;
                    armed = false;
                    next.reset();
                }
                // A link is removed only when both ends are closed and no Delayed entry points to
                // it. Removing it earlier would leave that pointer dangling.
                links.remove_if([this](const Link &l) {
                    if (l.client >= 0 || l.server >= 0)
                        return false;
                    for (const Delayed &x : delayed)
                        if (x.link == &l)
                            return false;
                    return true;
                });
                const auto now = Clock::now();
                for (auto it = delayed.begin(); it != delayed.end();) {
                    if (it->at <= now) {
                        if (it->link->server >= 0 && !sendAll(it->link->server, it->data))
                            closeFd(it->link->server);
                        it = delayed.erase(it);
                    } else {
                        timeoutMs = int(qMin<qint64>(
                            timeoutMs,
                            std::chrono::duration_cast<std::chrono::milliseconds>(it->at - now).count() + 1));
                        ++it;
                    }
                }
                // fds[0] is the listener and fds[1] the wake pipe. owners runs parallel to fds,
                // and link ends start at index 2.
                fds.clear();
                owners.clear();
                fds.push_back({listener, POLLIN, 0});
                owners.push_back({nullptr, false});
                fds.push_back({wake[0], POLLIN, 0});
                owners.push_back({nullptr, false});
                for (Link &l : links) {
                    if (l.client >= 0) {
                        fds.push_back({l.client, POLLIN, 0});
                        owners.push_back({&l, true});
                    }
                    if (l.server >= 0) {
                        fds.push_back({l.server, POLLIN, 0});
                        owners.push_back({&l, false});
                    }
                }
            }
            // A failed poll, such as one interrupted by a signal, simply starts another pass.
            if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0)
                continue;
            std::lock_guard<std::mutex> hold(lock);
            // Drains the wake bytes so the pipe does not stay readable.
            if (fds[1].revents) {
                char sink[64];
                [[maybe_unused]] const ssize_t n = ::read(wake[0], sink, sizeof sink);
            }
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener, nullptr, nullptr);
                if (client >= 0) {
                    Link l;
                    l.client = client;
                    // stallNew takes precedence over holding. Holding needs both holdAfter and a
                    // past strike. Neither kind opens a server connection.
                    if (stallNew) {
                        l.state = State::Stalled;
                    } else if (holdAfter && struck) {
                        l.state = State::Held;
                    } else {
                        l.server = connectTo(host, targetPort);
                        // When the server is unreachable, the client is closed at once and the
                        // link is not kept.
                        if (l.server < 0)
                            closeFd(l.client);
                    }
                    if (l.client >= 0)
                        links.push_back(l);
                }
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Link &l = *owners[i].first;
                const bool clientEnd = owners[i].second;
                int &fd = clientEnd ? l.client : l.server;
                // An end can be closed earlier in this same pass, for instance by closeLink after
                // an event on its other end. Its stale poll entry is then skipped.
                if (fd != fds[i].fd)
                    continue; // closed meanwhile
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    // One end closed. A forwarded link ends; a stalled,
                    // late or muted one keeps its other end open.
                    if (l.state == State::Forward)
                        closeLink(l);
                    else
                        closeFd(fd);
                    continue;
                }
                const QByteArray data(buffer, int(n));
                if (clientEnd)
                    fromClient(l, data);
                else if (l.state == State::Forward && !sendAll(l.client, data))
                    closeLink(l);
            }
        }
    }
};

TcpProxy::TcpProxy(const QString &host, int port) : d(std::make_unique<Private>())
{
    d->host = host;
    d->targetPort = port;
    d->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::listen(d->listener, 64) != 0 || ::getsockname(d->listener, reinterpret_cast<sockaddr *>(&a), &len) != 0
        || ::pipe(d->wake) != 0) {
        closeFd(d->listener);
        return;
    }
    d->port = ntohs(a.sin_port);
    // The thread gets a raw pointer to Private. The destructor joins it before d is released.
    d->loop = std::thread([p = d.get()] { p->run(); });
}

// stop is set under the lock and then poked, so the loop ends without waiting out a poll timeout.
// Links still open are closed after the join.
TcpProxy::~TcpProxy()
{
    if (d->loop.joinable()) {
        {
            std::lock_guard<std::mutex> hold(d->lock);
            d->stop = true;
        }
        d->poke();
        d->loop.join();
    }
    for (Private::Link &l : d->links)
        d->closeLink(l);
    closeFd(d->listener);
    closeFd(d->wake[0]);
    closeFd(d->wake[1]);
}

bool TcpProxy::listening() const { return d->listener >= 0; }
int TcpProxy::port() const { return d->port; }

// Replaces any armed fault and clears struck. A pending next is left as it was.
void TcpProxy::arm(const QByteArray &pattern, Fault fault, int ms)
{
    std::lock_guard<std::mutex> hold(d->lock);
    d->pattern = pattern;
    d->fault = fault;
    d->delayMs = ms;
    d->armed = true;
    d->struck = false;
}

// Takes effect only when the fault from arm strikes. Until then it waits, even if the current
// fault has already struck.
void TcpProxy::thenArm(const QByteArray &pattern, Fault fault, int ms)
{
    std::lock_guard<std::mutex> hold(d->lock);
    d->next = Private::Armed{pattern, fault, ms};
}

void TcpProxy::darkAfterStrike()
{
    std::lock_guard<std::mutex> hold(d->lock);
    d->darkAfter = true;
}

bool TcpProxy::struck() const
{
    std::lock_guard<std::mutex> hold(d->lock);
    return d->struck;
}

void TcpProxy::stallNewConnections()
{
    std::lock_guard<std::mutex> hold(d->lock);
    d->stallNew = true;
}

void TcpProxy::holdAfterStrike()
{
    std::lock_guard<std::mutex> hold(d->lock);
    d->holdAfter = true;
}

// Counts Held links whose client is still connected.
int TcpProxy::heldCount() const
{
    std::lock_guard<std::mutex> hold(d->lock);
    int n = 0;
    for (const Private::Link &l : d->links)
        n += l.state == Private::State::Held && l.client >= 0 ? 1 : 0;
    return n;
}

// Each Held link becomes Forward, connects to the server and sends everything the client has
// buffered. Links whose client is gone, or whose connect or send fails, are closed. Passing
// holdLater as false stops holding for links accepted later.
void TcpProxy::releaseHeld(bool holdLater)
{
    {
        std::lock_guard<std::mutex> hold(d->lock);
        d->holdAfter = d->holdAfter && holdLater;
        for (Private::Link &l : d->links) {
            if (l.state != Private::State::Held)
                continue;
            l.state = Private::State::Forward;
            if (l.client < 0) {
                d->closeLink(l);
                continue;
            }
            l.server = connectTo(d->host, d->targetPort);
            if (l.server < 0 || !sendAll(l.server, std::exchange(l.kept, {})))
                d->closeLink(l);
        }
    }
    d->poke();
}

// darkAfter is cleared here. The loop does the rest of the reset on its next pass.
void TcpProxy::cutAll()
{
    {
        std::lock_guard<std::mutex> hold(d->lock);
        d->cut = true;
        d->darkAfter = false;
    }
    d->poke();
}

QByteArray TcpProxy::clientData() const
{
    std::lock_guard<std::mutex> hold(d->lock);
    return d->fromClients;
}

// True only when the QODBC driver is available and /etc/odbcinst.ini contains a driver section
// named "PostgreSQL Unicode".
bool ThroughProxy::odbcAvailable()
{
    QFile f(QStringLiteral("/etc/odbcinst.ini"));
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")) && f.open(QIODevice::ReadOnly)
           && f.readAll().contains("[PostgreSQL Unicode]");
}

// The proxy targets DB_MIS1's host and port as they stand in the file. All DB_MIS1 keys are copied
// to DB_DIRECT before port is changed. The Odbc route also replaces driver and database with a
// connection string that carries the proxy's port and any extra options.
ThroughProxy::ThroughProxy(Route route, const QString &odbcOptions)
{
    QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
    proxy = std::make_unique<TcpProxy>(ini.value(QStringLiteral("DB_MIS1/host")).toString(),
                                       ini.value(QStringLiteral("DB_MIS1/port")).toInt());
    ini.beginGroup(QStringLiteral("DB_MIS1"));
    const QStringList keys = ini.childKeys();
    QHash<QString, QVariant> values;
    for (const QString &k : keys)
        values.insert(k, ini.value(k));
    ini.setValue(QStringLiteral("port"), proxy->port());
    if (route == Route::Odbc) {
        ini.setValue(QStringLiteral("driver"), QStringLiteral("QODBC"));
        ini.setValue(QStringLiteral("database"),
                     QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4")
                         .arg(values.value(QStringLiteral("host")).toString())
                         .arg(proxy->port())
                         .arg(values.value(QStringLiteral("database")).toString(),
                              values.value(QStringLiteral("user")).toString())
                         + (odbcOptions.isEmpty() ? QString() : QLatin1Char(';') + odbcOptions));
    }
    ini.endGroup();
    ini.beginGroup(QStringLiteral("DB_DIRECT"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.setValue(it.key(), it.value());
    ini.endGroup();
    ini.sync();
    // Runs after sync, so pooled connections opened before the rewrite are not kept for later use.
    dbconn::forgetIdle();
    dbconn::closeIdle();
}

// cutAll runs first, so links through the proxy drop. DB_MIS1 is then rebuilt from DB_DIRECT only,
// so keys the constructor added, such as driver, disappear. The proxy itself is destroyed after
// this body.
ThroughProxy::~ThroughProxy()
{
    proxy->cutAll();
    dbconn::forgetIdle();
    dbconn::closeIdle();
    QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("DB_DIRECT"));
    const QStringList keys = ini.childKeys();
    QHash<QString, QVariant> values;
    for (const QString &k : keys)
        values.insert(k, ini.value(k));
    ini.endGroup();
    ini.remove(QStringLiteral("DB_MIS1"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.setValue(QStringLiteral("DB_MIS1/") + it.key(), it.value());
    ini.remove(QStringLiteral("DB_DIRECT"));
    ini.sync();
}

// Keeps the previous limits in m_old and sets a 1 s lock wait and a 2 s answer wait. The connect
// timeout is 60 s with HeldConnections and 2 s otherwise. The destructor restores m_old and drops
// idle connections again.
ShortLimits::ShortLimits(int idleInTransactionMs, Connect connect)
    : m_old(dbconn::limits())
{
    dbconn::Limits l = m_old;
    l.lockWaitMs = 1000;
    l.answerWaitMs = 2000;
    l.connectSeconds = connect == HeldConnections ? 60 : 2;
    l.idleInTransactionMs = idleInTransactionMs;
    dbconn::setLimits(l);
    dbconn::forgetIdle();
    dbconn::closeIdle();
}

ShortLimits::~ShortLimits()
{
    dbconn::setLimits(m_old);
    dbconn::forgetIdle();
    dbconn::closeIdle();
}
