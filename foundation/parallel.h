#pragma once
// Work on several processors, in one place: how many processors the program
// may use, threads that are kept from one task to the next, the one pool of
// short tasks (the pieces of a workbook's save, the parts of a report's
// merge, memory freed aside), and parts run together on it.
//
// Kept threads are started as tasks come, while no thread of their set is
// free to take one, up to the set's most. A set for tasks of a kind that
// must stay on threads of their own (a reader's connections are kept per
// thread) is a KeptThreads of its own; everything short goes to pool().
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace parallel {

// The processors this process may run on (its CPU affinity, so that a
// program started on some processors only counts those), else the
// machine's; at least 1.
unsigned processors();

class KeptThreads
{
public:
    struct Options
    {
        // At most this many threads.
        std::size_t most = 1;
        // While a thread waits for work: after how many milliseconds it wakes
        // to call onIdle (negative: only for work). Asked in that thread
        // each time it begins to wait.
        std::function<long long()> idleWaitMs;
        // In a thread that woke with nothing to do.
        std::function<void()> onIdle;
        // In each thread, once its last task has run, before it ends.
        std::function<void()> onEnd;
    };

    explicit KeptThreads(Options options);
    // stop()
    ~KeptThreads();
    KeptThreads(const KeptThreads &) = delete;
    KeptThreads &operator=(const KeptThreads &) = delete;

    // Queues task for the next free thread; a thread is started for it when
    // every thread is busy and there are fewer than the most. When no thread
    // can take it (none could be started, or the set has stopped) it runs in
    // the caller's thread.
    void start(std::function<void()> task);

    // Queues job for `copies` threads at once (each runs it once), starting
    // threads as start() does; never runs it in the caller's thread. Answers
    // how many copies were queued: fewer than asked when there are fewer
    // threads (none could be started). For jobs that wait for the caller.
    std::size_t startCopies(std::size_t copies, const std::function<void()> &job);

    // The tasks given so far run, then every thread ends (onEnd); returns
    // when all have ended. Tasks given afterwards run in the caller's thread.
    void stop();

private:
    // Starts threads until the queued tasks have one each, up to the most
    // (with the lock held). Answers how many threads there are.
    std::size_t grow();
    void loop();

    Options m_options;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_waiting = 0;  // threads waiting for work
    std::size_t m_starting = 0; // threads started that have not yet looked for work
    bool m_stopped = false;
};

// The program's pool of short tasks. Its threads end, their tasks done, as
// the program ends.
KeptThreads &pool();

// Runs job(0) in the calling thread and job(1) .. job(n - 1) on the pool at
// the same time; returns when every one has ended. An exception that a job
// raises is raised here (the first one), after all have ended.
void together(std::size_t n, const std::function<void(std::size_t)> &job);

// How [0, n) is cut for work on rows that depend on nothing but each row
// and what was read before: `count` parts of `size` items (the last may
// hold fewer).
struct Parts
{
    std::ptrdiff_t size = 0;
    std::ptrdiff_t count = 0;
};

// Parts of `size` items; size 0: as many parts as there are processors, none
// under `least` items.
Parts partsOf(std::ptrdiff_t n, std::ptrdiff_t size, std::ptrdiff_t least);

// Runs work(part, begin, end) for every part of `parts` over [0, n) through
// together(), on up to as many threads as there are processors, each thread
// taking the next part left. Returns when every part has ended; the first
// exception a part threw is raised here.
void runParts(std::ptrdiff_t n, const Parts &parts,
              const std::function<void(std::ptrdiff_t part, std::ptrdiff_t begin, std::ptrdiff_t end)> &work);

// Frees what a caller no longer needs (large row sets, look-up tables) in
// a thread of the pool while the caller goes on.
template <typename... T>
void freeAside(T &&...held)
{
    auto left = std::make_shared<std::tuple<std::decay_t<T>...>>(std::move(held)...);
    pool().start([left = std::move(left)]() mutable { left.reset(); });
}

} // namespace parallel
