/*
 * Counts the processors the program may use, keeps a set of worker threads fed from one locked
 * task queue, and runs numbered jobs or cut ranges together on the shared pool. start() and
 * startCopies() push tasks under m_lock and call grow(), which starts threads only while queued
 * tasks outnumber threads that are waiting or still starting. Each thread's loop() takes tasks
 * from the front until stop() has set m_stopped and the queue is empty. together() runs index 0 in
 * the caller and the rest on pool(), counting them down under a lock of its own; runParts() builds
 * on it so each thread claims the next part.
 */
#include "foundation/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

#include <sched.h>

namespace parallel {

unsigned processors()
{
    cpu_set_t cpus;
    unsigned usable = 0;
    // Pid 0 asks for the calling thread's mask; when that fails or counts 0, the machine's count
    // is used, and std::max keeps it at least 1 when hardware_concurrency answers 0.
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        usable = unsigned(CPU_COUNT(&cpus));
    if (usable == 0)
        usable = std::max(1u, std::thread::hardware_concurrency());
    return usable;
}

KeptThreads::KeptThreads(Options options) : m_options(std::move(options))
{
    // A most of 0 would let grow() start no thread, so every task would run in the caller; it is
    // raised to 1.
    m_options.most = std::max<std::size_t>(1, m_options.most);
}

KeptThreads::~KeptThreads()
{
    stop();
}

std::size_t KeptThreads::grow()
{
    // A thread that was started and has not yet looked for work takes a
    // task as a waiting one does.
    while (m_tasks.size() > m_waiting + m_starting && m_threads.size() < m_options.most) {
        // Example: with 3 tasks queued, 1 thread waiting and none starting, two threads are
        // started if most allows; each stays in m_starting until its loop() holds the lock, so a
        // call in between starts no extra thread for the same tasks.
        try {
            m_threads.emplace_back([this] { loop(); });
        } catch (...) {
            break; // the threads there are take the tasks
        }
        ++m_starting;
    }
    return m_threads.size();
}

void KeptThreads::start(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_stopped) {
        m_tasks.push_back(std::move(task));
        // grow() answers 0 only when no thread exists; the task just pushed is still at the back
        // under the lock, so it is taken off and run below. When threads exist but all are busy,
        // the task waits in the queue.
        if (grow() > 0) {
            m_wake.notify_one();
            return;
        }
        task = std::move(m_tasks.back());
        m_tasks.pop_back();
    }
    // Also reached once stopped; the task runs without the lock, so it may itself call start().
    lock.unlock();
    task(); // no thread to take it: in the caller's thread
}

std::size_t KeptThreads::startCopies(std::size_t copies, const std::function<void()> &job)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopped)
        return 0;
    for (std::size_t i = 0; i < copies; ++i)
        m_tasks.push_back(job);
    // Copies beyond the thread count are popped off the back again. Example: 8 copies with grow()
    // answering 5 leaves 5 queued and answers 5.
    const std::size_t queued = std::min(copies, grow());
    for (std::size_t i = queued; i < copies; ++i)
        m_tasks.pop_back();
    m_wake.notify_all();
    return queued;
}

void KeptThreads::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        // Threads are moved out under the lock and joined without it, because loop() needs the
        // lock to finish the queued tasks; a second stop() finds nothing to join.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread &t : threads)
        t.join();
}

void KeptThreads::loop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // From here this thread looks for work itself, so grow() no longer counts it as one about to
    // take a task.
    --m_starting;
    for (;;) {
        // The queue is drained before m_stopped is checked, so every task given before stop()
        // still runs.
        if (!m_tasks.empty()) {
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            // The task's captures are released here, still outside the lock.
            task = nullptr;
            lock.lock();
            continue;
        }
        if (m_stopped)
            break;
        // Until there is work, or for the idle hook.
        const long long ms = m_options.idleWaitMs ? m_options.idleWaitMs() : -1;
        // While counted in m_waiting this thread is free in grow()'s eyes, so the next task wakes
        // it instead of starting a thread.
        ++m_waiting;
        if (ms < 0)
            m_wake.wait(lock);
        else
            m_wake.wait_for(lock, std::chrono::milliseconds(ms));
        --m_waiting;
        // onIdle runs only on a wake that finds nothing queued and no stop, such as the idle
        // timeout; it too runs without the lock.
        if (m_tasks.empty() && !m_stopped && m_options.onIdle) {
            lock.unlock();
            m_options.onIdle();
            lock.lock();
        }
    }
    lock.unlock();
    if (m_options.onEnd)
        m_options.onEnd();
}

KeptThreads &pool()
{
    // Started on first use; enough threads for a save's pieces (up to 8
    // threads), a merge's parts (one per processor) and memory freed aside
    // beside them. A thread is started only when every one is busy.
    static KeptThreads threads(KeptThreads::Options{std::max<std::size_t>(16, 2 * std::size_t(processors())), {}, {}, {}});
    return threads;
}

void together(std::size_t n, const std::function<void(std::size_t)> &job)
{
    if (n == 0)
        return;
    // Shared through a shared_ptr so every pool task reaches it; failures has one slot per index,
    // so each job writes only its own slot, and the caller reads them only after the wait below.
    struct State
    {
        std::mutex lock;
        std::condition_variable ended;
        std::size_t running = 0;
        std::vector<std::exception_ptr> failures;
    };
    auto state = std::make_shared<State>();
    state->running = n - 1;
    state->failures.resize(n);
    // job is captured by reference; it outlives the tasks because together() does not return
    // before running reaches 0. A task that start() runs in this thread ends before the loop goes
    // on.
    for (std::size_t i = 1; i < n; ++i) {
        pool().start([state, &job, i] {
            try {
                job(i);
            } catch (...) {
                state->failures[i] = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(state->lock);
            --state->running;
            state->ended.notify_all();
        });
    }
    try {
        job(0);
    } catch (...) {
        state->failures[0] = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> lock(state->lock);
        state->ended.wait(lock, [&state] { return state->running == 0; });
    }
    // Failures are raised in index order, so the lowest index wins, not the earliest in time.
    for (const std::exception_ptr &f : state->failures)
        if (f)
            std::rethrow_exception(f);
}

Parts partsOf(std::ptrdiff_t n, std::ptrdiff_t size, std::ptrdiff_t least)
{
    Parts p;
    if (n <= 0)
        return p;
    const std::ptrdiff_t cpus = std::ptrdiff_t(processors());
    // Example: n = 1000, size 0, 4 processors, least 100 gives size max(100, 250) = 250 and count
    // 4; n = 150 gives size 100 and count 2, the last part holding 50.
    p.size = size > 0 ? size : std::max(least, (n + cpus - 1) / cpus);
    p.count = (n + p.size - 1) / p.size;
    return p;
}

void runParts(std::ptrdiff_t n, const Parts &parts,
              const std::function<void(std::ptrdiff_t part, std::ptrdiff_t begin, std::ptrdiff_t end)> &work)
{
    if (parts.count <= 0)
        return;
    const std::ptrdiff_t threads = std::min(parts.count, std::ptrdiff_t(processors()));
    std::atomic<std::ptrdiff_t> next{0};
    together(std::size_t(threads), [&](std::size_t) {
        // next++ hands each part to exactly one thread; the end is clipped to n for the last part.
        for (std::ptrdiff_t p = next++; p < parts.count; p = next++)
            work(p, p * parts.size, std::min(n, (p + 1) * parts.size));
    });
}

} // namespace parallel
