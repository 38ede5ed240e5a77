#pragma once
// A TCP proxy on the loopback interface for tests of network faults between
// the program and its PostgreSQL server: it forwards every connection it
// accepts to the server, and on request holds, stalls or cuts it.
//
//     TcpProxy proxy(QStringLiteral("127.0.0.1"), serverPort);
//     // connections.ini: port=proxy.port()
//     proxy.arm("COMMIT", TcpProxy::Fault::Stall);   // the next COMMIT and all after it go nowhere
//     ... the client's save ...
//     QVERIFY(proxy.struck());
//
// Faults strike the first connection whose client sends data that holds the
// pattern, from that data on (thenArm(): a second fault, armed once the first
// struck, for the first data after that which holds its own pattern):
//   Stall        nothing more is forwarded either way, and both ends stay open
//                (what comes is read and dropped): a server that no longer
//                answers while its connection stays up. When the client closes
//                its end, the server's end stays open all the same.
//   LateArrival  the client's end is closed at once; the data reaches the
//                server `ms` later, and what the server answers is dropped.
//   HoldAnswer   the data reaches the server, and so does everything the
//                client sends after it; nothing the server answers from then
//                on reaches the client. Both ends stay open.
// stallNewConnections(): every connection accepted from then on is kept open
// and never reaches the server (a network gone dark for new connections too).
// holdAfterStrike(): every connection accepted after the armed fault struck is
// held: nothing of it reaches the server (what the client sends is kept)
// until releaseHeld() lets the connections held so far through, in order.
// cutAll() closes every connection and ends the stalling of new ones.
// clientData() is everything the clients sent, in the order it came.
// The proxy listens on 127.0.0.1 only.
//
// ThroughProxy routes the connection name DB_MIS1 of the working folder
// through a proxy while it lives, with Qt's PostgreSQL driver or through
// ODBC (psqlODBC). ShortLimits gives the connections short waits meanwhile.
#include "foundation/dbaccess/connection.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TcpProxy
{
public:
    enum class Fault { Stall, LateArrival, HoldAnswer };

    TcpProxy(const QString &host, int port);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    bool listening() const;
    int port() const;

    void arm(const QByteArray &pattern, Fault fault, int ms = 0);
    // Arms pattern and fault once the armed fault has struck.
    void thenArm(const QByteArray &pattern, Fault fault, int ms = 0);
    // Also stalls every connection accepted after the armed fault struck.
    void darkAfterStrike();
    bool struck() const;
    void stallNewConnections();
    void holdAfterStrike();
    int heldCount() const;
    // holdLater false: connections accepted from now on are not held either.
    void releaseHeld(bool holdLater = true);
    // Closes every connection; new ones are forwarded again. Thread-safe, as
    // are all members.
    void cutAll();
    QByteArray clientData() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// While it lives, DB_MIS1 reaches the server through a proxy, and DB_DIRECT
// reaches it without one, with Qt's PostgreSQL driver (connections.ini of
// the working folder); no idle connection kept from before is used again.
// Route::Odbc: DB_MIS1 goes through Qt's ODBC driver and psqlODBC
// ("PostgreSQL Unicode"), by a connection string to the proxy, with the
// driver's options odbcOptions after it ("UseDeclareFetch=1;Fetch=10").
class ThroughProxy
{
public:
    enum class Route { Native, Odbc };
    explicit ThroughProxy(Route route = Route::Native, const QString &odbcOptions = QString());
    // Qt's ODBC driver and psqlODBC are installed.
    static bool odbcAvailable();
    ~ThroughProxy();
    ThroughProxy(const ThroughProxy &) = delete;
    ThroughProxy &operator=(const ThroughProxy &) = delete;

    std::unique_ptr<TcpProxy> proxy;
};

// The limits of the connections opened while it lives: short waits (a lock
// 1 s, an answer 2 s, a connection 2 s), so that the faults show quickly; no
// idle connection kept from before is used again.
// HeldConnections: connections held by the proxy wait for the test to let
// them through (60 s), not for a short limit.
class ShortLimits
{
public:
    enum Connect { Quick, HeldConnections };
    explicit ShortLimits(int idleInTransactionMs = 60000, Connect connect = Quick);
    ~ShortLimits();
    ShortLimits(const ShortLimits &) = delete;
    ShortLimits &operator=(const ShortLimits &) = delete;

private:
    dbconn::Limits m_old;
};
