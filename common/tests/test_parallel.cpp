// Work on threads: every piece done once, the CPUs a process may use, pages made present without change.

#include "largepages.h"
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Checks how runParallel shares out work, how many CPUs usableCpus counts, and that the largepages
// helpers leave memory contents alone. The CPU count is asked both in this process and in child
// processes run through the shell. The arena test uses runParallel itself to take memory on four
// threads at once, and reads it all back afterwards on one.
struct RunCase {
    unsigned threads;
    std::size_t count;
};

class RunParallelTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunParallelTest, RunsEachPieceOnceOnAtMostTheThreadsAsked)
{
    const RunCase c = GetParam();
    // Atomic counters, so that a piece run twice at the same time on two threads would still be
    // counted as 2.
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex m;
    std::set<std::thread::id> used;
    par::runParallel(c.threads, c.count, [&](std::size_t k) {
        runs[k].fetch_add(1);
        std::lock_guard<std::mutex> lock(m);
        used.insert(std::this_thread::get_id());
    });
    for (std::size_t k = 0; k < c.count; ++k)
        EXPECT_EQ(runs[k].load(), 1) << "piece " << k;
    // The bound is the smaller of threads and pieces, but at least 1: {8, 2} allows two threads,
    // {0, 3} allows one. For {5, 0} the set stays empty, which passes too.
    EXPECT_LE(used.size(), std::max<std::size_t>(1, std::min<std::size_t>(c.threads, c.count)));
    // A request for 0 threads is held to the same rule as 1: the work stays on the caller. This
    // differs from threadsFor, where 0 means all usable CPUs.
    if (c.count > 0 && c.threads <= 1) {
        ASSERT_EQ(used.size(), 1u);
        EXPECT_EQ(*used.begin(), std::this_thread::get_id()); // on the calling thread
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RunParallelTest,
                         testing::Values(RunCase{3, 100}, RunCase{4, 5}, RunCase{8, 2}, RunCase{1, 7}, RunCase{0, 3},
                                         RunCase{5, 0}, RunCase{16, 1}));

/// The first CPU this process may run on.
int firstAllowedCpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            return c;
    return -1;
}

/// What usableCpus() says in a child process started with the command prefix.
std::string childSays(const std::string& prefix)
{
    // The path macro is a string literal joined in at compile time, and the single quotes keep a
    // path with spaces one shell word. A prefix has to bring its own trailing space.
    const std::string command = prefix + "'" USABLE_CPUS_PATH "'";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return "popen failed";
    std::string out;
    char buf[64];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    // A failed child comes back as text with its raw wait status, so exit code 1 reads as 256, and
    // the caller's comparison then fails with the output in view.
    const int status = ::pclose(p);
    return status == 0 ? out : "status " + std::to_string(status) + ": " + out;
}

TEST(UsableCpusTest, HonoursTheAffinityMaskOfTheProcess)
{
    // The CPU comes from the process's own mask because CPU 0 may be outside it, and pinning to a
    // CPU that is not permitted fails.
    const int cpu = firstAllowedCpu();
    ASSERT_GE(cpu, 0);
    EXPECT_EQ(childSays("taskset -c " + std::to_string(cpu) + " "), "1\n");
    EXPECT_EQ(childSays(""), std::to_string(par::usableCpus()) + "\n");

    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_GE(par::usableCpus(), 1u);
    // The mask is an upper bound here; a smaller count passes as well.
    EXPECT_LE(par::usableCpus(), static_cast<unsigned>(CPU_COUNT(&set)));
    EXPECT_EQ(par::threadsFor(0), par::usableCpus());
    EXPECT_EQ(par::threadsFor(3), 3u);

    // A process that pins itself later is counted as it is then.
    const unsigned before = par::usableCpus();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(par::usableCpus(), 1u);
    // The mask has to be put back, or what runs later on this thread would see one CPU. The check
    // just above is an EXPECT for that reason: an ASSERT would leave the test before this line.
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(par::usableCpus(), before);
}

TEST(LargePagesTest, PrefaultKeepsTheContentsAndLeavesPagesWritable)
{
    // Areas that start and end inside pages, large enough for large pages.
    std::vector<char> big((std::size_t(9) << 20) + 123);
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so a page
    // turned to zeros cannot pass for the original.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + 1);
    std::vector<char> small(5000, 'x');
    largepages::prefer(big);
    largepages::prefault(4, {{big.data() + 1, big.size() - 2}, {small.data() + 3, 100}});
    for (std::size_t i = 0; i < big.size(); ++i)
        ASSERT_EQ(big[i], static_cast<char>(i * 7 + 1)) << "byte " << i;
    EXPECT_EQ(small, std::vector<char>(5000, 'x'));
    big.back() = 'y';
    EXPECT_EQ(big.back(), 'y');
}

} // namespace

TEST(LargePagesTest, ArenaGivesRoomApartOnManyThreadsAndKeepsIt)
{
    largepages::Arena arena;
    struct Taken {
        std::uint64_t* at;
        std::size_t words;
        std::uint64_t mark;
    };
    // Each piece appends to its own list, and the outer vector is sized beforehand, so the threads
    // need no lock.
    std::vector<std::vector<Taken>> taken(4);
    par::runParallel(4, 4, [&](std::size_t t) {
        for (std::size_t k = 0; k < 400; ++k) {
            // Sizes across a block's end, and one larger than a block.
            const std::size_t bytes = t == 0 && k == 7 ? (std::size_t(20) << 20) : 1 + (k * 7919 + t * 104729) % 300000;
            auto* p = static_cast<std::uint64_t*>(arena.take(bytes));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
            // The thread number sits in the upper 32 bits and the word index stays far below that
            // (20 MiB is 2621440 words), so a word written by one thread can never equal one
            // expected from another.
            const std::uint64_t mark = t << 32 | k;
            const std::size_t words = bytes / 8;
            for (std::size_t w = 0; w < words; ++w)
                p[w] = mark ^ w;
            taken[t].push_back({p, words, mark});
        }
    });
    // Called before the check, so that the reading below also shows that memory already taken
    // outlives it.
    arena.giveBackRest();
    // Nothing taken was written over by another thread's room.
    for (const auto& list : taken)
        for (const Taken& r : list)
            for (std::size_t w = 0; w < r.words; ++w)
                ASSERT_EQ(r.at[w], r.mark ^ w);
}
