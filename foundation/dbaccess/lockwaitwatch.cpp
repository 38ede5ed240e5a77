#include "foundation/dbaccess/lockwaitwatch.h"

#include "foundation/dbaccess/answerdeadline.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/sqlerrors.h"

#include <libpq-fe.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace dbconn {

namespace {

// How often the session is looked at again while a statement runs on past
// the limit without waiting for a lock.
constexpr auto kPoll = std::chrono::milliseconds(50);

const char *const kCancelWhileWaiting = "select pg_cancel_backend(pid) from pg_stat_activity"
                                        " where pid = $1::int and wait_event_type = 'Lock'";

} // namespace

struct LockWaitWatch::State
{
    Spec spec;
    int pid = 0;
    int answerLimitMs = 0;

    std::mutex lock; // held while the session is looked at
    std::condition_variable wake;
    bool running = false;                // a statement of the session runs (under the lock)
    std::atomic<bool> stopped{false};    // the transaction ended
    std::atomic<bool> abandoned{false};  // the session's connection was lost
    std::atomic<bool> cancelled{false};  // the statement under way was cancelled while it waited for a lock
    std::thread thread;                  // started once the limit is spent

    // The session waits for a lock: its statement is cancelled. False when
    // the fresh connection failed (reported).
    bool look(PGconn *c)
    {
        const dbconn::AnswerDeadline limit(c, answerLimitMs);
        const QByteArray id = QByteArray::number(pid);
        const char *values[] = {id.constData()};
        PGresult *r = PQexecParams(c, kCancelWhileWaiting, 1, nullptr, values, nullptr, nullptr, 0);
        const bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK;
        if (ok && PQntuples(r) > 0 && PQgetvalue(r, 0, 0)[0] == 't')
            cancelled = true;
        if (!ok)
            dbaccess::reportSqlError({spec.name, QString::fromLatin1(kCancelWhileWaiting).replace(
                                                     QLatin1String("$1::int"), QString::number(pid)),
                                      QString::fromUtf8(PQerrorMessage(c)) + limit.note()});
        PQclear(r);
        return ok;
    }

    void run()
    {
        std::unique_lock<std::mutex> hold(lock);
        QSqlDatabase fresh;
        bool opened = false;
        while (!stopped && !abandoned) {
            if (!running) {
                wake.wait(hold, [this] { return stopped || abandoned || running; });
                continue;
            }
            if (!opened) {
                // Opened once the limit is spent and a statement runs; the
                // statement is looked at only after this, under the lock.
                opened = true;
                hold.unlock();
                QString why;
                fresh = dbconn::open(spec, &why);
                if (!postgresHandle(fresh))
                    dbaccess::reportSqlError({spec.name, QString(), why});
                hold.lock();
                if (!postgresHandle(fresh))
                    break;
                continue;
            }
            if (!look(postgresHandle(fresh)))
                break;
            // The statement goes on after a cancel that met no wait (the lock
            // came meanwhile): it is looked at again, as is the next one.
            wake.wait_for(hold, kPoll, [this] { return stopped || abandoned; });
        }
        hold.unlock();
        dbconn::close(fresh);
    }
};

LockWaitWatch::LockWaitWatch(const Spec &spec, int pid, std::chrono::steady_clock::time_point due, int answerLimitMs)
    : m_state(std::make_shared<State>())
{
    m_state->spec = spec;
    m_state->pid = pid;
    m_state->answerLimitMs = answerLimitMs;
    // The process's one deadline thread wakes this watch's own once the
    // limit is spent: a transaction that ends in time starts no thread.
    m_due = Deadlines::add(due, [state = m_state] {
        std::lock_guard<std::mutex> hold(state->lock);
        if (!state->stopped && !state->abandoned)
            state->thread = std::thread([state] { state->run(); });
    });
}

LockWaitWatch::~LockWaitWatch()
{
    // First out of the deadline thread's hands (without this watch's lock,
    // which its wake-up takes): after this no thread of the watch starts.
    Deadlines::remove(m_due);
    std::thread thread;
    if (m_state->abandoned) {
        // A look under way is not waited for (see abandon()): the thread
        // ends on its own once it has its answer, or its answer limit has
        // passed, and takes the state with it.
        std::unique_lock<std::mutex> hold(m_state->lock, std::try_to_lock);
        m_state->stopped = true;
        thread = std::move(m_state->thread);
        if (hold.owns_lock())
            hold.unlock();
        m_state->wake.notify_all();
        if (thread.joinable())
            thread.detach();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_state->lock); // a look under way ends first
        m_state->stopped = true;
        m_state->running = false;
        thread = std::move(m_state->thread);
    }
    m_state->wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void LockWaitWatch::statementStarts()
{
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        // A cancel sent while an earlier statement ran ended that statement
        // or nothing: the session handles it before it reads this one.
        m_state->cancelled = false;
        if (m_state->stopped || m_state->abandoned)
            return;
        m_state->running = true;
    }
    m_state->wake.notify_all();
}

void LockWaitWatch::statementEnds()
{
    std::lock_guard<std::mutex> hold(m_state->lock); // a look under way ends first
    m_state->running = false;
}

void LockWaitWatch::abandon()
{
    std::unique_lock<std::mutex> hold(m_state->lock, std::try_to_lock);
    m_state->abandoned = true;
    if (hold.owns_lock())
        m_state->running = false;
}

bool LockWaitWatch::cancelled() const { return m_state->cancelled; }

} // namespace dbconn
