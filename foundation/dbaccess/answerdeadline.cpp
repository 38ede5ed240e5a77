#include "foundation/dbaccess/answerdeadline.h"

#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/connectionpool.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace dbconn {

using Clock = std::chrono::steady_clock;

struct AnswerDeadline::Watch
{
    // A descriptor of the watch's own for the connection's socket (a
    // duplicate of libpq's), closed when the watch ends. libpq closes its
    // descriptor when the connection breaks, and its number may then go at
    // once to a file or connection of another thread: this one names the
    // socket until the watch ends, whatever libpq does meanwhile.
    int fd = -1;
    std::shared_ptr<Deadlines::Entry> due;

    ~Watch()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct Deadlines::Entry
{
    Clock::time_point at;
    std::function<void()> fire;
    bool fired = false; // under the deadlines' lock
};

namespace {

// One thread for every deadline of the process, started with the first one.
// It is never stopped: it holds no resource of its own but its lock, and a
// deadline still armed while the process ends is simply dropped.
class Watcher
{
public:
    static Watcher &instance()
    {
        static Watcher *w = new Watcher; // never destroyed: usable until the process ends
        return *w;
    }

    void add(const std::shared_ptr<Deadlines::Entry> &e)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_started) {
            std::thread(&Watcher::run, this).detach();
            m_started = true;
        }
        const bool earliest = m_due.empty() || e->at < m_due.begin()->first;
        m_due.emplace(e->at, e);
        if (earliest)
            m_wake.notify_one();
    }

    // After this the watcher never touches the entry again.
    bool remove(const std::shared_ptr<Deadlines::Entry> &e)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto range = m_due.equal_range(e->at);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == e) {
                m_due.erase(it);
                break;
            }
        return e->fired;
    }

    bool fired(const std::shared_ptr<Deadlines::Entry> &e)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return e->fired;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            if (m_due.empty()) {
                m_wake.wait(hold);
                continue;
            }
            const auto first = m_due.begin();
            if (Clock::now() < first->first) {
                m_wake.wait_until(hold, first->first);
                continue;
            }
            Deadlines::Entry &e = *first->second;
            e.fire();
            e.fired = true;
            m_due.erase(first);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::shared_ptr<Deadlines::Entry>> m_due;
    bool m_started = false;
};

} // namespace

std::shared_ptr<Deadlines::Entry> Deadlines::add(Clock::time_point at, std::function<void()> fire)
{
    auto e = std::make_shared<Entry>();
    e->at = at;
    e->fire = std::move(fire);
    Watcher::instance().add(e);
    return e;
}

bool Deadlines::remove(const std::shared_ptr<Entry> &entry) { return Watcher::instance().remove(entry); }

AnswerDeadline::AnswerDeadline(const QSqlDatabase &db, int limitMs)
{
    if (limitMs <= 0)
        return;
    if (pg_conn *c = postgresHandle(db))
        watch(PQstatus(c) == CONNECTION_OK ? PQsocket(c) : -1, limitMs);
    else
        watch(odbcSocket(db), limitMs);
}

AnswerDeadline::AnswerDeadline(pg_conn *c, int limitMs)
{
    watch(c && limitMs > 0 && PQstatus(c) == CONNECTION_OK ? PQsocket(c) : -1, limitMs);
}

AnswerDeadline::AnswerDeadline(int socket, Clock::time_point due) { watch(socket, due); }

void AnswerDeadline::watch(int socket, int limitMs)
{
    if (limitMs > 0)
        watch(socket, Clock::now() + std::chrono::milliseconds(limitMs));
}

void AnswerDeadline::watch(int socket, Clock::time_point due)
{
    // Not inherited by the programs this one starts.
    const int own = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0)
        return;
    m_watch = std::make_shared<Watch>();
    m_watch->fd = own;
    // The blocked call sees the end of its connection and returns. The
    // watch's own descriptor names the socket it was given, even where
    // libpq's number went to another file meanwhile; it stays open until
    // the deadline is removed.
    m_watch->due = Deadlines::add(due, [own] { ::shutdown(own, SHUT_RDWR); });
}

AnswerDeadline::~AnswerDeadline()
{
    // Out of the watcher's hands first; the descriptor is closed with the
    // watch (the last reference is this one).
    if (m_watch)
        Deadlines::remove(m_watch->due);
}

bool AnswerDeadline::finish() { return m_watch && Deadlines::remove(m_watch->due); }

bool AnswerDeadline::passed() const { return m_watch && Watcher::instance().fired(m_watch->due); }

QString AnswerDeadline::note() const
{
    return passed() ? QStringLiteral(" (no answer from the server within the limit)") : QString();
}

} // namespace dbconn
