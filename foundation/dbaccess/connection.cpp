#include "foundation/dbaccess/connection.h"

#include "foundation/dbaccess/answerdeadline.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <dlfcn.h>
#include <errno.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sql.h>
#include <sqlite3.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <utility>

namespace dbconn {
namespace {

QString workFolder(const QString &workdir)
{
    return workdir.isEmpty() ? QDir::currentPath() : workdir;
}

QString absoluteIn(const QString &folder, const QString &path)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(folder).filePath(path);
}

QString misFileFor(const QString &mainFile)
{
    QFileInfo fi(mainFile);
    const QString suffix = fi.suffix();
    const QString base = suffix.isEmpty() ? fi.filePath() : fi.filePath().left(fi.filePath().size() - suffix.size() - 1);
    return base + QStringLiteral(".mis.") + (suffix.isEmpty() ? QStringLiteral("sqlite") : suffix);
}

QString passwordFor(const QString &name)
{
    QByteArray pw = qgetenv(("BUDGET_DB_PASSWORD_" + name.toUpper()).toLatin1().constData());
    if (pw.isEmpty())
        pw = qgetenv("BUDGET_DB_PASSWORD");
    return QString::fromUtf8(pw);
}

QAtomicInteger<quint64> g_serial;

// One value of the connections file: a text in double quotes (a backslash
// escapes the next character) as it is, otherwise the text up to a ";" or "#" that follows a blank
// (a comment), trimmed. ODBC connection strings ("DRIVER={x};SERVER=y") keep
// their semicolons.
QString iniValue(const QString &raw)
{
    const QString v = raw.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"'))) {
        QString out;
        for (int i = 1; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c == QLatin1Char('\\') && i + 1 < v.size()) {
                out += v.at(++i);
            } else if (c == QLatin1Char('"')) {
                break;
            } else {
                out += c;
            }
        }
        return out;
    }
    for (int i = 1; i < v.size(); ++i)
        if ((v.at(i) == QLatin1Char(';') || v.at(i) == QLatin1Char('#')) && v.at(i - 1).isSpace())
            return v.left(i).trimmed();
    return (v.startsWith(QLatin1Char(';')) || v.startsWith(QLatin1Char('#'))) ? QString() : v;
}

// The text of the connections file, read again only when the file changed
// (another file, size, modification or change time in nanoseconds), since
// every opening of a connection resolves its name; a null text when there is
// no file to read.
QString connectionsText(const QString &file)
{
    struct Stamp
    {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{}, ctime{};
        bool operator==(const Stamp &o) const
        {
            return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
                && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
                && ctime.tv_nsec == o.ctime.tv_nsec;
        }
    };
    struct Cached
    {
        Stamp stamp;
        QString text;
    };
    static QMutex lock;
    static QHash<QString, Cached> cache;
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    // File times tick coarser than nanoseconds: a file changed in the last
    // two seconds could change again under the same times, so it is read
    // every time until it has been left alone that long.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec - st.st_mtim.tv_sec > 2 && now.tv_sec - st.st_ctim.tv_sec > 2;
    if (settled) {
        QMutexLocker hold(&lock);
        const auto it = cache.constFind(file);
        if (it != cache.constEnd() && it->stamp == stamp)
            return it->text;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString text = QString::fromUtf8(f.readAll());
    // Kept only when the file did not change while it was read.
    struct stat after;
    if (::fstat(f.handle(), &after) == 0) {
        const Stamp stampAfter{after.st_dev, after.st_ino, after.st_size, after.st_mtim, after.st_ctim};
        if (settled && stampAfter == stamp) {
            QMutexLocker hold(&lock);
            cache.insert(file, Cached{stamp, text});
        }
    }
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The keys (lower case) and values of the section named `name` (without
// regard to case).
QHash<QString, QString> readSection(const QString &file, const QString &name, bool *found)
{
    QHash<QString, QString> out;
    *found = false;
    const QString content = connectionsText(file);
    if (content.isNull())
        return out;
    bool inside = false;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'))) {
            const QString section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
            if (inside)
                break; // the first section of that name counts
            inside = section.compare(name, Qt::CaseInsensitive) == 0;
            *found = *found || inside;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (inside && eq > 0)
            out.insert(line.left(eq).trimmed().toLower(), iniValue(line.mid(eq + 1)));
    }
    return out;
}

} // namespace

Dialect dialectOf(const QString &driver, const QString &database)
{
    if (driver == QLatin1String("QSQLITE"))
        return Dialect::SQLite;
    if (driver == QLatin1String("QPSQL"))
        return Dialect::PostgreSQL;
    const QString d = database.toLower();
    if (d.contains(QLatin1String("freetds")) || d.contains(QLatin1String("sql server"))
        || d.contains(QLatin1String("tds_version")))
        return Dialect::SqlServer;
    if (d.contains(QLatin1String("postgres")))
        return Dialect::PostgreSQL;
    if (d.contains(QLatin1String("sqlite")))
        return Dialect::SQLite;
    return Dialect::OtherOdbc;
}

QString odbcDriverName() { return QStringLiteral("QODBC"); }

bool isOdbc(const QSqlDatabase &db) { return db.driverName() == odbcDriverName(); }

Dialect reportedDialect(const QSqlDatabase &open, Dialect guessed)
{
    if (!isOdbc(open) || !open.isOpen() || !open.driver())
        return guessed;
    switch (open.driver()->dbmsType()) {
    case QSqlDriver::PostgreSQL:
        return Dialect::PostgreSQL;
    case QSqlDriver::MSSqlServer:
    case QSqlDriver::Sybase:
        return Dialect::SqlServer;
    case QSqlDriver::SQLite:
        return Dialect::SQLite;
    default:
        return guessed;
    }
}

namespace {
QMutex g_limitsLock;
Limits g_limits;
} // namespace

void setLimits(const Limits &l)
{
    QMutexLocker lock(&g_limitsLock);
    g_limits = l;
}

Limits limits()
{
    QMutexLocker lock(&g_limitsLock);
    return g_limits;
}

namespace {

// The ODBC handle that Qt hands over as an opaque pointer (a connection's or
// a statement's); nullptr when there is none.
SQLHANDLE odbcHandle(const QVariant &handle)
{
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<SQLHANDLE const *>(handle.data());
}

SQLHDBC odbcConnectionHandle(const QSqlDatabase &db)
{
    return isOdbc(db) && db.driver() ? odbcHandle(db.driver()->handle()) : nullptr;
}

// The ODBC query time-out as the connection's default for its statements
// (whole seconds, at least one). Drivers that do not take it keep none.
void odbcQueryTimeout(QSqlDatabase &db, int ms)
{
    SQLHDBC hdbc = odbcConnectionHandle(db);
    if (!hdbc)
        return;
    const SQLULEN seconds = SQLULEN(qMax(1, (ms + 999) / 1000));
    SQLSetConnectAttr(hdbc, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), SQL_IS_UINTEGER);
}

// The first diagnostic record of an ODBC handle that is not a warning.
OdbcDiagnostic diagnosticOf(SQLSMALLINT type, SQLHANDLE handle)
{
    OdbcDiagnostic out;
    if (!handle)
        return out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRec(type, handle, i, state, &native, nullptr, 0, &length);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO)
            break;
        const QString code = QString::fromLatin1(reinterpret_cast<const char *>(state));
        if (out.state.isEmpty() || out.state.startsWith(QLatin1String("01"))) {
            out.state = code;
            out.native = int(native);
        }
        if (!code.startsWith(QLatin1String("01")))
            break;
    }
    return out;
}

// A socket by its descriptor and by what the descriptor named when it was
// noted: a descriptor number is given again to the next file or socket that
// any thread opens once it is closed, while the device and inode name that
// one socket for as long as it lives.
struct OdbcSocket
{
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;

    // The descriptor still names the socket it named when it was noted.
    bool stillNamed() const
    {
        struct stat st;
        return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device
               && st.st_ino == inode;
    }
};

// The socket that descriptor fd names now, when it is a TCP socket (IPv4 or
// IPv6); nullopt for anything else.
std::optional<OdbcSocket> tcpSocket(int fd)
{
    struct stat st;
    int type = 0;
    int protocol = 0;
    socklen_t length = sizeof type;
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)
        || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return std::nullopt;
    length = sizeof protocol;
    if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 || protocol != IPPROTO_TCP)
        return std::nullopt;
    return OdbcSocket{fd, st.st_dev, st.st_ino};
}

// The socket of each open ODBC connection, where it could be told (by Qt
// connection name): the descriptor the driver holds and the socket it named
// when the connection opened.
QMutex g_odbcSocketsLock;
QHash<QString, OdbcSocket> g_odbcSockets;

// libpq's options against a dead network on our end of the connection
// (keep-alive probes, tcp_user_timeout), unless the connections file gives
// them.
QStringList networkOptions(const QString &given, const Limits &l)
{
    QStringList out;
    const auto add = [&](const char *key, int value) {
        if (value > 0 && !given.contains(QLatin1String(key)))
            out << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    };
    if (l.keepAliveSeconds > 0 && !given.contains(QLatin1String("keepalives=")))
        out << QStringLiteral("keepalives=1");
    add("keepalives_idle", l.keepAliveSeconds);
    add("keepalives_interval", l.keepAliveSeconds > 0 ? qMax(1, l.keepAliveSeconds / 2) : 0);
    add("keepalives_count", l.keepAliveSeconds > 0 ? 3 : 0);
    add("tcp_user_timeout", l.networkTimeoutMs);
    return out;
}

// The server's end of the same (keep-alive probes from the server to us),
// and the end of a session that stays idle inside a transaction.
QStringList serverSessionOptions(const Limits &l)
{
    QStringList out;
    if (l.idleInTransactionMs > 0)
        out << QStringLiteral("-c idle_in_transaction_session_timeout=%1").arg(l.idleInTransactionMs);
    if (l.keepAliveSeconds > 0)
        out << QStringLiteral("-c tcp_keepalives_idle=%1").arg(l.keepAliveSeconds)
            << QStringLiteral("-c tcp_keepalives_interval=%1").arg(qMax(1, l.keepAliveSeconds / 2))
            << QStringLiteral("-c tcp_keepalives_count=3");
    return out;
}

// Driver options that set the limits and the quoting rule from the
// connection's start, after the options of the connections file.
QString limitOptions(const QString &driver, const QString &given, const Limits &l)
{
    QStringList extra;
    if (driver == QLatin1String("QSQLITE")) {
        if (!given.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
            extra << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(l.lockWaitMs);
    } else if (driver == QLatin1String("QPSQL")) {
        // Qt's driver reads standard_conforming_strings once as it connects
        // and quotes bound texts after it: the setting must hold from the
        // start, not from a SET afterwards.
        if (!given.contains(QLatin1String("connect_timeout")))
            extra << QStringLiteral("connect_timeout=%1").arg(l.connectSeconds);
        extra << networkOptions(given, l);
        // No JIT compiling: the reports' queries run for a second or two, and
        // the server's cost guess for their joins of grouped rows often
        // passes the JIT limits, so that compiling took longer than running.
        extra << QStringLiteral("options='-c standard_conforming_strings=on -c lock_timeout=%1 -c statement_timeout=%2"
                                " -c jit=off %3'")
                     .arg(l.lockWaitMs)
                     .arg(l.statementMs)
                     .arg(serverSessionOptions(l).join(QLatin1Char(' ')));
    } else if (driver == odbcDriverName()) {
        if (!given.contains(QLatin1String("SQL_ATTR_LOGIN_TIMEOUT")))
            extra << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(l.connectSeconds);
        // The wait for any answer other than a statement's (a COMMIT, a
        // ROLLBACK), where the driver keeps to it (SQL Server's drivers;
        // psqlODBC does not, and its wait is bounded by a watch of its
        // socket, dbcomponent.h).
        if (l.answerWaitMs > 0 && !given.contains(QLatin1String("SQL_ATTR_CONNECTION_TIMEOUT")))
            extra << QStringLiteral("SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(qMax(1, (l.answerWaitMs + 999) / 1000));
    }
    QStringList all;
    if (!given.trimmed().isEmpty())
        all << given.trimmed();
    all << extra;
    return all.join(QLatin1Char(';'));
}

} // namespace

bool applySessionSettings(QSqlDatabase &db, Dialect dialect, QString *error)
{
    if (!isOdbc(db))
        return true; // the connect options did it
    const Limits l = limits();
    QStringList statements;
    if (dialect == Dialect::PostgreSQL)
        statements << QStringLiteral("SET standard_conforming_strings = on")
                   << QStringLiteral("SET lock_timeout = %1").arg(l.lockWaitMs)
                   << QStringLiteral("SET statement_timeout = %1").arg(l.statementMs)
                   << QStringLiteral("SET jit = off");
    if (dialect == Dialect::PostgreSQL && l.idleInTransactionMs > 0)
        statements << QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(l.idleInTransactionMs);
    else if (dialect == Dialect::SqlServer)
        statements << QStringLiteral("SET LOCK_TIMEOUT %1").arg(l.lockWaitMs);
    for (const QString &sql : std::as_const(statements)) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(sql, q.lastError().text());
            return false;
        }
    }
    odbcQueryTimeout(db, l.statementMs);
    return true;
}

struct WriteTurn::Waiter
{
    quint64 ticket = 0;
    std::thread::id thread = std::this_thread::get_id();
    bool read = false;
    bool granted = false;
    std::condition_variable wake; // each waiter is woken alone, when its turn comes
};

std::shared_ptr<WriteTurn> WriteTurn::of(const QString &path)
{
    struct stat st;
    const QString key = ::stat(QFile::encodeName(path).constData(), &st) == 0
        ? QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino))
        : path;
    static std::mutex lock;
    static std::map<QString, std::shared_ptr<WriteTurn>> turns;
    std::lock_guard<std::mutex> hold(lock);
    std::shared_ptr<WriteTurn> &t = turns[key];
    if (!t)
        t = std::make_shared<WriteTurn>();
    return t;
}

// Under the lock: a write at the front goes; reads go together from the
// front up to the first write.
void WriteTurn::grant()
{
    for (size_t i = 0; i < m_queue.size(); ++i) {
        Waiter &w = *m_queue[i];
        if (!w.read && i > 0)
            break;
        if (!w.granted) {
            w.granted = true;
            w.wake.notify_one();
        }
        if (!w.read)
            break;
    }
}

namespace {
// The turn and ticket whose guest this thread is (WriteTurn::Guest).
thread_local std::shared_ptr<WriteTurn> t_guestOf;
thread_local quint64 t_guestTicket = 0;
} // namespace

WriteTurn::Guest::Guest(std::shared_ptr<WriteTurn> turn, quint64 ticket)
    : m_turn(std::move(turn))
    , m_ticket(ticket)
    , m_previousTurn(t_guestOf)
    , m_previousTicket(t_guestTicket)
{
    t_guestOf = m_turn;
    t_guestTicket = m_ticket;
}

WriteTurn::Guest::~Guest()
{
    t_guestOf = std::move(m_previousTurn);
    t_guestTicket = m_previousTicket;
}

bool WriteTurn::take(Use use, int ms, quint64 *ticket)
{
    std::unique_lock<std::mutex> hold(m_lock);
    const bool read = use == Use::Read;
    const bool guest = t_guestOf.get() == this && t_guestTicket != 0;
    if (read)
        for (const auto &w : m_queue)
            if (w->granted
                && (w->thread == std::this_thread::get_id() || (guest && w->ticket == t_guestTicket))) {
                *ticket = 0;
                return true;
            }
    auto me = std::make_shared<Waiter>();
    me->ticket = *ticket = m_next++;
    me->read = read;
    m_queue.push_back(me);
    grant();
    if (me->wake.wait_for(hold, std::chrono::milliseconds(qMax(0, ms)), [&] { return me->granted; }))
        return true;
    m_queue.erase(std::find(m_queue.begin(), m_queue.end(), me));
    grant();
    return false;
}

void WriteTurn::give(quint64 ticket)
{
    if (ticket == 0)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto &w) { return w->ticket == ticket; });
    if (it == m_queue.end())
        return;
    m_queue.erase(it);
    grant();
}

QString connectionsFile(const QString &workdir)
{
    return QDir(workFolder(workdir)).filePath(QStringLiteral("connections.ini"));
}

Spec resolve(const QString &name, const QString &workdir)
{
    const QString folder = workFolder(workdir);
    Spec s;
    s.name = name;
    const QString file = connectionsFile(folder);
    bool found = false;
    const QHash<QString, QString> section = readSection(file, name, &found);
    if (found) {
        s.driver = section.value(QStringLiteral("driver"), QStringLiteral("QSQLITE")).toUpper();
        if (s.driver.isEmpty())
            s.driver = QStringLiteral("QSQLITE");
        s.database = section.value(QStringLiteral("database"));
        s.misDatabase = section.value(QStringLiteral("misdatabase"));
        s.host = section.value(QStringLiteral("host"));
        bool ok = false;
        s.port = section.value(QStringLiteral("port")).toInt(&ok);
        if (!ok)
            s.port = -1;
        s.user = section.value(QStringLiteral("user"));
        s.options = section.value(QStringLiteral("options"));
    }
    if (!found) {
        s.driver = QStringLiteral("QSQLITE");
        s.database = QStringLiteral("data/%1.sqlite").arg(name);
    }
    if (s.driver == QLatin1String("QSQLITE")) {
        if (s.database.isEmpty())
            s.database = QStringLiteral("data/%1.sqlite").arg(name);
        s.database = absoluteIn(folder, s.database);
        s.misDatabase = s.misDatabase.isEmpty() ? misFileFor(s.database) : absoluteIn(folder, s.misDatabase);
    }
    s.password = passwordFor(name);
    s.dialect = dialectOf(s.driver, s.database);
    return s;
}

namespace {
QAtomicInteger<quint64> g_reused;

// A PostgreSQL connection that open() is opening in this thread: the limit on
// the answers to what Qt's driver sends once libpq has connected, and why
// libpq could not be asked for the connection at all.
struct Opening
{
    int limitMs = 0;
    std::optional<AnswerDeadline> limit;
    QString failure;
};
thread_local Opening *t_opening = nullptr;

// An ODBC connection that open() is opening in this thread: the TCP sockets
// the thread connected meanwhile (connect() below), whatever the driver, each
// as its descriptor named it when connect() returned, and the watch of each
// until the login time-out is spent (`due`; none without one).
struct OdbcOpening
{
    std::vector<OdbcSocket> sockets;
    std::optional<std::chrono::steady_clock::time_point> due;
    std::vector<std::unique_ptr<AnswerDeadline>> limits;

    // The watches end; whether one of them shut its socket down.
    bool finish()
    {
        bool passed = false;
        for (const auto &limit : limits)
            passed = limit->finish() || passed;
        limits.clear();
        return passed;
    }
};
thread_local OdbcOpening *t_odbcOpening = nullptr;

// Makes an opening the calling thread's (the thread's slot for its kind)
// for as long as it lives, however the driver's open() ends (an exception
// included): nothing is left pointing at an opening that is over.
template <typename T>
class CurrentOpening
{
public:
    CurrentOpening(T *&slot, T *opening) : m_slot(slot), m_before(std::exchange(slot, opening)) {}
    ~CurrentOpening() { m_slot = m_before; }
    CurrentOpening(const CurrentOpening &) = delete;
    CurrentOpening &operator=(const CurrentOpening &) = delete;

private:
    T *&m_slot;
    T *m_before;
};

// The socket of the ODBC connection qtName: of the TCP sockets the opening
// connected, the one still connected to its peer (a driver may try several
// addresses, and give up those that fail); none when that is not one. A
// socket given up is closed, and its descriptor number may name another
// thread's socket by now (another connection opening at the same time): a
// descriptor counts only while it names the socket it named when it was
// connected.
void keepOdbcSocket(const QString &qtName, const OdbcOpening &opening)
{
    std::optional<OdbcSocket> kept;
    for (const OdbcSocket &s : opening.sockets) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (!s.stillNamed() || ::getpeername(s.fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        if (kept && (kept->device != s.device || kept->inode != s.inode))
            return; // two sockets still connected: which one serves the connection cannot be told
        kept = s;
    }
    if (!kept)
        return;
    const QMutexLocker hold(&g_odbcSocketsLock);
    g_odbcSockets.insert(qtName, *kept);
}

// libpq's own PQconnectdb as one look-up found it, with the reason the
// dynamic linker gave when it found nothing: read right after that look-up
// and kept, since dlerror() answers only the latest failure of the calling
// thread, once.
struct LibpqConnect
{
    using Connect = PGconn *(*)(const char *);
    Connect connect = nullptr;
    QString why; // when connect is null
};

LibpqConnect lookUpLibpqConnect(const char *name)
{
    ::dlerror(); // an earlier failure is not this look-up's
    LibpqConnect found;
    found.connect = reinterpret_cast<LibpqConnect::Connect>(::dlsym(RTLD_NEXT, name));
    if (!found.connect) {
        const char *why = ::dlerror();
        found.why = why ? QString::fromLocal8Bit(why) : QStringLiteral("no reason given");
    }
    return found;
}

// The look-up under another name while a test set one
// (testing::setLibpqConnectName()), made once when it was set.
QMutex g_testConnectLock;
std::shared_ptr<const LibpqConnect> g_testConnect;

// The look-up the connections use: libpq's own under its name, looked up
// once for the process; or the test's.
std::shared_ptr<const LibpqConnect> libpqConnect()
{
    {
        const QMutexLocker hold(&g_testConnectLock);
        if (g_testConnect)
            return g_testConnect;
    }
    static const auto own = std::make_shared<const LibpqConnect>(lookUpLibpqConnect("PQconnectdb"));
    return own;
}
} // namespace

quint64 openCount() { return g_serial.loadRelaxed() + g_reused.loadRelaxed(); }
quint64 newConnectionCount() { return g_serial.loadRelaxed(); }
void detail::countReuse() { g_reused.fetchAndAddRelaxed(1); }

QSqlDatabase open(const Spec &spec, QString *error, bool create)
{
    const QString qtName = QStringLiteral("%1#%2").arg(spec.name).arg(++g_serial);
    QSqlDatabase db;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        if (db.isValid())
            dbconn::close(db);
        return QSqlDatabase();
    };
    if (!QSqlDatabase::isDriverAvailable(spec.driver))
        return fail(QStringLiteral("%1: driver %2 is not available").arg(spec.name, spec.driver));
    if (spec.dialect == Dialect::SQLite) {
        // Unless told before its first use, SQLite counts the memory it
        // takes under one lock for the whole process: readers in several
        // threads (a report's selects read together) then wait on one
        // another at every allocation, and take three times as long.
        // Nothing here reads those counts. Once SQLite is in use the call
        // changes nothing.
        static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        Q_UNUSED(uncounted);
    }
    if (spec.dialect == Dialect::SQLite && spec.driver == QLatin1String("QSQLITE") && !create) {
        if (!QFileInfo::exists(spec.database))
            return fail(QStringLiteral("%1: no database file %2").arg(spec.name, spec.database));
    }
    db = QSqlDatabase::addDatabase(spec.driver, qtName);
    db.setDatabaseName(spec.database);
    if (!spec.host.isEmpty())
        db.setHostName(spec.host);
    if (spec.port > 0)
        db.setPort(spec.port);
    if (!spec.user.isEmpty())
        db.setUserName(spec.user);
    if (!spec.password.isEmpty())
        db.setPassword(spec.password);
    const Limits l = limits();
    const QString options = limitOptions(spec.driver, spec.options, l);
    if (!options.isEmpty())
        db.setConnectOptions(options);
    {
        // Reaching the server and logging in are bounded by connect_timeout;
        // what Qt's driver sends afterwards (PQconnectdb below) by the answer
        // limit.
        Opening opening;
        opening.limitMs = l.answerWaitMs;
        bool opened = false;
        // ODBC: the socket by which the driver reaches its server is the one
        // that this thread connects while the driver opens (no driver tells
        // it; connect() below). The driver keeps its login time-out for
        // reaching the server and logging in, but psqlODBC then waits
        // without end for the answers to its own first queries (the date
        // style, the types): every socket connected meanwhile is shut down
        // once the login time-out, counted from here, is spent.
        const bool odbc = spec.driver == odbcDriverName();
        OdbcOpening odbcOpening;
        if (odbc && l.connectSeconds > 0)
            odbcOpening.due = std::chrono::steady_clock::now() + std::chrono::seconds(l.connectSeconds);
        {
            const CurrentOpening<Opening> current(t_opening, spec.driver == QLatin1String("QPSQL") ? &opening : nullptr);
            const CurrentOpening<OdbcOpening> currentOdbc(t_odbcOpening, odbc ? &odbcOpening : nullptr);
            opened = db.open();
        }
        const bool odbcLate = odbcOpening.finish();
        if (odbc && opened && db.isOpen() && !odbcLate)
            keepOdbcSocket(qtName, odbcOpening);
        const bool noAnswer = opening.limit && opening.limit->passed();
        opening.limit.reset();
        if (!opening.failure.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(spec.name, opening.failure));
        if (noAnswer)
            return fail(QStringLiteral("%1: no answer from the server within the limit while the connection opened")
                            .arg(spec.name));
        if (odbcLate)
            return fail(QStringLiteral("%1: the connection did not open within the login time-out (%2 s)")
                            .arg(spec.name)
                            .arg(l.connectSeconds));
        if (!opened || !db.isOpen())
            return fail(QStringLiteral("%1: %2").arg(spec.name, db.lastError().text()));
    }
    {
        // ODBC: the session statements' answers within the answer limit,
        // where the socket is known (other drivers send none here).
        const AnswerDeadline limit(db, isOdbc(db) ? l.answerWaitMs : 0);
        QString why;
        if (!applySessionSettings(db, reportedDialect(db, spec.dialect), &why))
            return fail(QStringLiteral("%1: %2%3").arg(spec.name, why, limit.note()));
    }
    if (spec.driver == QLatin1String("QSQLITE")) {
        if (!create && !QFileInfo::exists(spec.misDatabase))
            return fail(QStringLiteral("%1: no database file %2").arg(spec.name, spec.misDatabase));
        QString attachError;
        {
            // Attaching reads the file's schema: it takes its turn among
            // this process's writers, which could keep it from ever
            // finding the file unlocked.
            const std::shared_ptr<WriteTurn> turn = WriteTurn::of(spec.misDatabase);
            quint64 ticket = 0;
            const bool mine = turn->take(WriteTurn::Use::Read, limits().lockWaitMs, &ticket);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS mis"));
            q.addBindValue(spec.misDatabase);
            if (!q.exec())
                attachError = q.lastError().text();
            if (mine)
                turn->give(ticket);
        }
        if (!attachError.isEmpty())
            return fail(QStringLiteral("%1: cannot attach %2: %3").arg(spec.name, spec.misDatabase, attachError));
    }
    if (error)
        error->clear();
    return db;
}

void testing::setLibpqConnectName(const char *name)
{
    auto found = name ? std::make_shared<const LibpqConnect>(lookUpLibpqConnect(name)) : nullptr;
    const QMutexLocker hold(&g_testConnectLock);
    g_testConnect = std::move(found);
}

OdbcDiagnostic odbcDiagnostic(const QSqlDatabase &db) { return diagnosticOf(SQL_HANDLE_DBC, odbcConnectionHandle(db)); }

OdbcDiagnostic odbcDiagnostic(const QSqlDatabase &db, const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result || !isOdbc(db) || !db.driver() || query.driver() != db.driver())
        return {};
    return diagnosticOf(SQL_HANDLE_STMT, odbcHandle(result->handle()));
}

int odbcSocket(const QSqlDatabase &db)
{
    if (!isOdbc(db))
        return -1;
    OdbcSocket known;
    {
        const QMutexLocker hold(&g_odbcSocketsLock);
        known = g_odbcSockets.value(db.connectionName());
    }
    // The driver closes its descriptor when it gives the connection up, and
    // the number may name another file since.
    return known.stillNamed() ? known.fd : -1;
}

void close(QSqlDatabase &db)
{
    if (!db.isValid())
        return;
    const QString qtName = db.connectionName();
    if (isOdbc(db)) {
        const QMutexLocker hold(&g_odbcSocketsLock);
        g_odbcSockets.remove(qtName);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(qtName);
}

} // namespace dbconn

// Qt's PostgreSQL driver connects with libpq's PQconnectdb() and then, before
// its open() answers, sends statements of its own (the server's version, the
// client encoding, the date style, the time zone) and waits for each answer
// without a limit: a server that stops answering right after the login would
// keep open() waiting for ever. This definition takes the place of libpq's
// for the driver (every executable that links this library exports it:
// foundation/dbaccess/CMakeLists.txt), calls libpq's, and puts the answers
// that follow under the limit of the open() under way in the calling thread.
// Any other caller gets libpq's connection as it is.
// libpq's own is the next definition in the lookup order after this one,
// looked up once (tests may have it looked up under another name, once too).
// Where it is not found (a libpq loaded where this lookup does not reach)
// there is no connection: the open() under way fails and says why, with the
// reason kept from that one look-up; any other caller gets the null
// connection, which libpq's functions take as a connection that failed.
extern "C" PGconn *PQconnectdb(const char *conninfo)
{
    const std::shared_ptr<const dbconn::LibpqConnect> found = dbconn::libpqConnect();
    const auto libpq = found->connect;
    if (!libpq) {
        if (dbconn::t_opening)
            dbconn::t_opening->failure = QStringLiteral("libpq's PQconnectdb was not found (%1)").arg(found->why);
        return nullptr;
    }
    PGconn *c = libpq(conninfo);
    if (dbconn::t_opening && c && PQstatus(c) == CONNECTION_OK)
        dbconn::t_opening->limit.emplace(c, dbconn::t_opening->limitMs);
    return c;
}

// The TCP sockets an ODBC driver connects while open() opens its connection
// in the calling thread are noted (dbconn::odbcSocket), each by what its
// descriptor names when connect() returns (a non-blocking connect() returns
// before the connection is made; the socket is the same afterwards), so
// that the wait for every answer on the connection can be bounded by a
// watch of the socket (answerdeadline.h): psqlODBC waits without end and
// keeps no connection time-out. Each is watched at once until the login
// time-out of the opening is spent, the driver's own first queries
// included. Other sockets (a Unix socket, UDP) are not noted. This
// definition takes the place of the C library's for every library of the
// process (every executable that links this library exports it:
// foundation/dbaccess/CMakeLists.txt) and calls the C library's, the next
// definition in the lookup order, found once. It notes nothing in any other
// thread or at any other time.
extern "C" int connect(int fd, const sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const Connect next = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int answer = next(fd, address, length);
    if (dbconn::t_odbcOpening && address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        const int saved = errno;
        if (const std::optional<dbconn::OdbcSocket> s = dbconn::tcpSocket(fd)) {
            dbconn::t_odbcOpening->sockets.push_back(*s);
            if (const auto due = dbconn::t_odbcOpening->due)
                dbconn::t_odbcOpening->limits.push_back(std::make_unique<dbconn::AnswerDeadline>(fd, *due));
        }
        errno = saved;
    }
    return answer;
}
