/*
 * Cuts [0, n) into parts of one size and runs them on a few threads that pull part numbers from a
 * shared atomic counter, so a faster thread takes more parts. The calling thread works as thread
 * 0. Each thread records its own failure, and failures are rethrown only after every helper has
 * joined.
 */
#include "reports/common/inparts.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

qsizetype processors()
{
    // hardware_concurrency may answer 0, and the floor of 1 keeps the divisions in partsOf from
    // dividing by zero.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

Parts partsOf(qsizetype n, qsizetype size, qsizetype least)
{
    Parts p;
    if (n <= 0)
        return p;
    // Example with 8 processors: n=1000 and least=50 give ceil(1000/8)=125 items in 8 parts; n=100
    // gives max(50, 13)=50 items in 2 parts.
    p.size = size > 0 ? size : std::max(least, (n + processors() - 1) / processors());
    p.count = (n + p.size - 1) / p.size;
    return p;
}

void runParts(qsizetype n, const Parts &parts,
              const std::function<void(qsizetype part, qsizetype begin, qsizetype end)> &work)
{
    if (parts.count <= 0)
        return;
    // No more threads are used than there are parts.
    const qsizetype threads = std::min(parts.count, processors());
    std::atomic<qsizetype> next{0};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    const auto take = [&](qsizetype t) {
        try {
            // Each increment hands a part number to exactly one thread; the end of the last part
            // is clipped to n.
            for (qsizetype p = next++; p < parts.count; p = next++)
                work(p, p * parts.size, std::min(n, (p + 1) * parts.size));
        } catch (...) {
            // A thread that catches stops taking parts, and the other threads go on with the rest.
            failures[size_t(t)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (qsizetype t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(take, t);
        } catch (const std::system_error &) {
            break; // the threads there are take the parts
        }
    }
    // If no helper could be started, this call alone still runs every part.
    take(0);
    for (std::thread &h : helpers)
        h.join();
    // The failure rethrown is the one of the lowest thread index, which is not necessarily the
    // earliest in time.
    for (const std::exception_ptr &f : failures)
        if (f)
            std::rethrow_exception(f);
}
