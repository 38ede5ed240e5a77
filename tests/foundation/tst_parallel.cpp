// The parallel module: the processors by affinity, kept threads, parts run
// together on the pool, memory freed aside.
#include "foundation/parallel.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>
#include <mutex>
#include <set>
#include <stdexcept>

#include <sched.h>

namespace {

// The affinity of the calling thread while it lives, put back after.
class AffinityScope
{
public:
    AffinityScope() { m_ok = ::sched_getaffinity(0, sizeof m_saved, &m_saved) == 0; }
    ~AffinityScope()
    {
        if (m_ok)
            ::sched_setaffinity(0, sizeof m_saved, &m_saved);
    }
    bool ok() const { return m_ok; }
    // The first `count` processors of the saved set; false when it has fewer.
    bool restrictTo(int count)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        return taken == count && ::sched_setaffinity(0, sizeof set, &set) == 0;
    }
    int savedCount() const { return CPU_COUNT(&m_saved); }

private:
    cpu_set_t m_saved;
    bool m_ok = false;
};

// Lets the tasks that wait in it go on once opened.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_opened.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

} // namespace

class TstParallel : public QObject
{
    Q_OBJECT
private slots:
    void processorsByAffinity_data();
    void processorsByAffinity();
    void keptThreadsUpToTheMost();
    void copiesForThreadsThereAre();
    void idleThreadsWake();
    void together_data();
    void together();
    void togetherRaisesAfterAllEnded();
    void partsCoverEveryRowOnce_data();
    void partsCoverEveryRowOnce();
    void freedAside();
};

void TstParallel::processorsByAffinity_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one processor") << 1;
    QTest::newRow("two processors") << 2;
    QTest::newRow("every processor of the process") << 0;
}

// A process started on some processors counts those, not the machine's.
void TstParallel::processorsByAffinity()
{
    QFETCH(int, count);
    AffinityScope scope;
    QVERIFY(scope.ok());
    if (count == 0) {
        QCOMPARE(int(parallel::processors()), scope.savedCount());
        return;
    }
    if (!scope.restrictTo(count))
        QSKIP("the process may not run on that many processors");
    QCOMPARE(int(parallel::processors()), count);
}

// Tasks that wait take a thread each, up to the most; the rest wait for a
// free one. stop() runs every task given, ends every thread once, and a task
// given after it runs in the caller's thread.
void TstParallel::keptThreadsUpToTheMost()
{
    std::atomic<int> ended{0};
    std::mutex lock;
    std::set<std::thread::id> ran;
    std::atomic<int> done{0};
    Gate gate;
    {
        parallel::KeptThreads threads({3, {}, {}, [&ended] { ++ended; }});
        const auto threadsSeen = [&] {
            std::lock_guard<std::mutex> l(lock);
            return ran.size();
        };
        for (int i = 0; i < 7; ++i)
            threads.start([&] {
                {
                    std::lock_guard<std::mutex> l(lock);
                    ran.insert(std::this_thread::get_id());
                }
                gate.wait();
                ++done;
            });
        // Three tasks wait in three threads; the others wait for them.
        QTRY_COMPARE_WITH_TIMEOUT(threadsSeen(), size_t(3), 30000);
        QCOMPARE(done.load(), 0);
        gate.open();
        threads.stop();
        QCOMPARE(done.load(), 7);
        QCOMPARE(int(ran.size()), 3);
        QVERIFY(!ran.count(std::this_thread::get_id()));
        QCOMPARE(ended.load(), 3);
        std::thread::id after;
        threads.start([&after] { after = std::this_thread::get_id(); });
        QCOMPARE(after, std::this_thread::get_id());
    }
    QCOMPARE(ended.load(), 3); // not twice
}

// Copies of a job go to as many threads as there are, never to the caller.
void TstParallel::copiesForThreadsThereAre()
{
    std::atomic<int> runs{0};
    std::mutex lock;
    std::set<std::thread::id> ran;
    Gate gate;
    parallel::KeptThreads threads({2, {}, {}, {}});
    const auto job = [&] {
        {
            std::lock_guard<std::mutex> l(lock);
            ran.insert(std::this_thread::get_id());
        }
        gate.wait();
        ++runs;
    };
    QCOMPARE(threads.startCopies(5, job), size_t(2));
    // Each copy waits in a thread of its own.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        std::lock_guard<std::mutex> l(lock);
        return ran.size() == 2;
    }(), 30000);
    gate.open();
    threads.stop();
    QCOMPARE(runs.load(), 2);
    QCOMPARE(int(ran.size()), 2);
    QVERIFY(!ran.count(std::this_thread::get_id()));
    QCOMPARE(threads.startCopies(1, job), size_t(0)); // stopped
    QCOMPARE(runs.load(), 2);
}

// A thread without work wakes after the idle wait it was given and calls the
// idle hook in its own thread.
void TstParallel::idleThreadsWake()
{
    std::atomic<int> idle{0};
    std::thread::id idleThread, taskThread;
    std::mutex lock;
    parallel::KeptThreads threads({1, [] { return 20LL; }, [&] {
                                       std::lock_guard<std::mutex> l(lock);
                                       idleThread = std::this_thread::get_id();
                                       ++idle;
                                   },
                                   {}});
    threads.start([&] {
        std::lock_guard<std::mutex> l(lock);
        taskThread = std::this_thread::get_id();
    });
    QTRY_VERIFY_WITH_TIMEOUT(idle.load() >= 2, 30000);
    threads.stop();
    std::lock_guard<std::mutex> l(lock);
    QCOMPARE(idleThread, taskThread);
    QVERIFY(idleThread != std::this_thread::get_id());
}

void TstParallel::together_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("one: the caller alone") << 1;
    QTest::newRow("four") << 4;
    QTest::newRow("more than the pool keeps busy") << 40;
}

// Every part runs once, the first in the calling thread; together returns
// once all have ended.
void TstParallel::together()
{
    QFETCH(int, n);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
    std::thread::id first;
    parallel::together(size_t(n), [&](size_t i) {
        if (i == 0)
            first = std::this_thread::get_id();
        ++runs[i];
    });
    for (int i = 0; i < n; ++i)
        QCOMPARE(runs[size_t(i)].load(), 1);
    QCOMPARE(first, std::this_thread::get_id());
}

// A part that raises: the others all end first, then the error is raised.
void TstParallel::togetherRaisesAfterAllEnded()
{
    std::atomic<int> ended{0};
    Gate gate;
    bool raised = false;
    try {
        parallel::together(4, [&](size_t i) {
            if (i == 2)
                throw std::runtime_error("part 2 failed");
            if (i == 0)
                gate.open();
            else
                gate.wait();
            ++ended;
        });
    } catch (const std::runtime_error &e) {
        raised = QByteArray(e.what()) == "part 2 failed";
        QCOMPARE(ended.load(), 3);
    }
    QVERIFY(raised);
}

void TstParallel::partsCoverEveryRowOnce_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("count"); // parts expected; -1: by the processors
    QTest::newRow("no rows") << 0 << 0 << 10 << 0;
    QTest::newRow("fewer rows than the least part") << 5 << 0 << 10 << 1;
    QTest::newRow("parts of 7, the last shorter") << 100 << 7 << 1 << 15;
    QTest::newRow("parts of 1") << 9 << 1 << 1 << 9;
    QTest::newRow("one part the size of all") << 64 << 64 << 1 << 1;
    QTest::newRow("by the processors") << 100000 << 0 << 1 << -1;
}

// Each row lies in exactly one part, the parts in order and of the size
// asked; none is left out when there are more parts than threads.
void TstParallel::partsCoverEveryRowOnce()
{
    QFETCH(int, n);
    QFETCH(int, size);
    QFETCH(int, least);
    QFETCH(int, count);
    const parallel::Parts parts = parallel::partsOf(n, size, least);
    const std::ptrdiff_t cpus = std::ptrdiff_t(parallel::processors());
    QCOMPARE(parts.count, count >= 0 ? std::ptrdiff_t(count) : std::min(std::ptrdiff_t(n), cpus));
    std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
    std::vector<std::atomic<int>> partRuns(static_cast<size_t>(std::max<std::ptrdiff_t>(parts.count, 1)));
    std::atomic<int> misplaced{0};
    parallel::runParts(n, parts, [&](std::ptrdiff_t p, std::ptrdiff_t begin, std::ptrdiff_t end) {
        ++partRuns[size_t(p)];
        if (begin != p * parts.size || end - begin > parts.size)
            ++misplaced;
        for (std::ptrdiff_t i = begin; i < end; ++i)
            ++seen[size_t(i)];
    });
    QCOMPARE(misplaced.load(), 0);
    for (int i = 0; i < n; ++i)
        QCOMPARE(seen[size_t(i)].load(), 1);
    for (std::ptrdiff_t p = 0; p < parts.count; ++p)
        QCOMPARE(partRuns[size_t(p)].load(), 1);
}

// What is freed aside is destroyed on a thread of the pool.
void TstParallel::freedAside()
{
    struct Held
    {
        std::shared_ptr<std::atomic<std::thread::id *>> where;
        std::thread::id *slot;
        Held(std::shared_ptr<std::atomic<std::thread::id *>> w, std::thread::id *s) : where(std::move(w)), slot(s) {}
        Held(Held &&other) noexcept : where(std::move(other.where)), slot(other.slot) {}
        ~Held()
        {
            if (where) {
                *slot = std::this_thread::get_id();
                where->store(slot);
            }
        }
    };
    std::thread::id freedOn;
    auto where = std::make_shared<std::atomic<std::thread::id *>>(nullptr);
    Held held{where, &freedOn};
    parallel::freeAside(std::move(held));
    QTRY_VERIFY_WITH_TIMEOUT(where->load() != nullptr, 30000);
    QVERIFY(freedOn != std::this_thread::get_id());
}

QTEST_GUILESS_MAIN(TstParallel)
#include "tst_parallel.moc"
