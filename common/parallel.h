#pragma once

// Work run side by side on threads, and how many threads the process may use.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace par {

/// CPUs this process may run on: its affinity mask (taskset), further
/// bounded by a cgroup CPU quota where one is set (containers); at least 1.
/// The mask is taken at each call, the quota at the first.
unsigned usableCpus();

/// Threads for a piece of work: requested when not 0, otherwise usableCpus().
inline unsigned threadsFor(unsigned requested) { return requested ? requested : usableCpus(); }

/// Runs task(k) for every k from 0 to count - 1 on up to `threads` threads,
/// the calling one among them, each taking the next k in turn. Where a thread
/// cannot be started, fewer threads do the same work.
template <class Task>
void runParallel(unsigned threads, std::size_t count, const Task& task)
{
    if (count == 0)
        return;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (;;) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count)
                return;
            task(k);
        }
    };
    std::vector<std::thread> pool;
    const std::size_t extra = std::min<std::size_t>(std::max(1u, threads), count) - 1;
    try {
        pool.reserve(extra);
        for (std::size_t t = 0; t < extra; ++t)
            pool.emplace_back(work);
    } catch (const std::exception&) {
        // fewer threads do the same work
    }
    work();
    for (std::thread& t : pool)
        t.join();
}

} // namespace par
