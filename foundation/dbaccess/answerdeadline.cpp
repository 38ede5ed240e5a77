#include "foundation/dbaccess/answerdeadline.h"

#include "foundation/dbaccess/connectionpool.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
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
    Clock::time_point at;
    bool fired = false; // under the watcher's lock

    ~Watch()
    {
        if (fd >= 0)
            ::close(fd);
    }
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

    void add(const std::shared_ptr<AnswerDeadline::Watch> &w)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_started) {
            std::thread(&Watcher::run, this).detach();
            m_started = true;
        }
        const bool earliest = m_due.empty() || w->at < m_due.begin()->first;
        m_due.emplace(w->at, w);
        if (earliest)
            m_wake.notify_one();
    }

    // After this the watcher never touches the watch again.
    bool remove(const std::shared_ptr<AnswerDeadline::Watch> &w)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto range = m_due.equal_range(w->at);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == w) {
                m_due.erase(it);
                break;
            }
        return w->fired;
    }

    bool fired(const std::shared_ptr<AnswerDeadline::Watch> &w)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return w->fired;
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
            // The blocked call sees the end of its connection and returns.
            // The watch's own descriptor names the socket it was given, even
            // where libpq's number went to another file meanwhile.
            AnswerDeadline::Watch &w = *first->second;
            ::shutdown(w.fd, SHUT_RDWR);
            w.fired = true;
            m_due.erase(first);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::shared_ptr<AnswerDeadline::Watch>> m_due;
    bool m_started = false;
};

} // namespace

AnswerDeadline::AnswerDeadline(const QSqlDatabase &db, int limitMs)
    : AnswerDeadline(limitMs > 0 ? postgresHandle(db) : nullptr, limitMs)
{
}

AnswerDeadline::AnswerDeadline(pg_conn *c, int limitMs)
{
    const int socket = c && limitMs > 0 && PQstatus(c) == CONNECTION_OK ? PQsocket(c) : -1;
    // Not inherited by the programs this one starts.
    const int own = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0)
        return;
    m_watch = std::make_shared<Watch>();
    m_watch->fd = own;
    m_watch->at = Clock::now() + std::chrono::milliseconds(limitMs);
    Watcher::instance().add(m_watch);
}

AnswerDeadline::~AnswerDeadline()
{
    // Out of the watcher's hands first; the descriptor is closed with the
    // watch (the last reference is this one).
    if (m_watch)
        Watcher::instance().remove(m_watch);
}

bool AnswerDeadline::passed() const { return m_watch && Watcher::instance().fired(m_watch); }

} // namespace dbconn
