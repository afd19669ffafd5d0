// Large pages and page faults taken in advance, for the arrays of large reads.

#include "largepages.h"

#include "parallel.h"

#include <algorithm>
#include <cstdint>

#include <mutex>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace largepages {

namespace {

// Prepares memory for large reads: it requests large pages, faults pages in on several threads and
// hands out room from big blocks. prefault calls prefer on an area before its pages are populated,
// while large pages can still be chosen for them. Arena::take cuts pieces from the last block
// under the mutex and opens another when the rest is too small. trimLast relies on its caller
// holding that mutex, and blocks stay mapped until the arena is destroyed.
std::uintptr_t pageSize()
{
#ifdef __linux__
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
#else
    return 4096;
#endif
}

} // namespace

void prefer(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < (std::size_t(4) << 20))
        return;
    const std::uintptr_t page = pageSize();
    // Rounds inwards, start up and end down, because madvise needs a page-aligned start and the
    // edge pages may hold other data. With 4096-byte pages, address 5000 becomes 8192.
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void prefault(unsigned threads, const std::vector<std::pair<char*, std::size_t>>& areas)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // A multiple of the page size, so each piece starts on a page. An aligned area of 10 MiB
    // becomes pieces of 4, 4 and 2 MiB, which threads can share.
    constexpr std::size_t kPiece = 4 << 20;
    const std::uintptr_t page = pageSize();
    std::vector<std::pair<char*, std::size_t>> pieces;
    for (const auto& [start, length] : areas) {
        prefer(start, length);
        // Whole pages inside the area only.
        const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
        const auto last = (reinterpret_cast<std::uintptr_t>(start) + length) / page * page;
        for (std::uintptr_t p = first; p < last; p += kPiece)
            pieces.emplace_back(reinterpret_cast<char*>(p), std::min<std::uintptr_t>(kPiece, last - p));
    }
    par::runParallel(threads, pieces.size(),
                     [&](std::size_t k) { ::madvise(pieces[k].first, pieces[k].second, MADV_POPULATE_WRITE); });
#else
    (void)threads;
    (void)areas;
#endif
}

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kArenaBlock = std::size_t(16) << 20;

/// A block of the arena: on Linux mapped on its own at a large page's
/// boundary, so that all of it can take large pages.
char* newBlock(std::size_t size)
{
#ifdef __linux__
    // One large page extra leaves room to align. If a 16 MiB request lands at 3 MiB, the block
    // starts at 4 MiB, and 1 MiB is unmapped at each end.
    void* p = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (const std::uintptr_t tail = start + size + kLargePage - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char*>(aligned);
#else
    return static_cast<char*>(::operator new(size));
#endif
}

void deleteBlock(char* base, std::size_t size)
{
#ifdef __linux__
    ::munmap(base, size);
#else
    (void)size;
    ::operator delete(base);
#endif
}

} // namespace

// Takes no lock: no other thread may still be using the arena, and every pointer from take ends
// here.
Arena::~Arena()
{
    for (const Block& b : blocks_)
        deleteBlock(b.base, b.size);
}

void* Arena::take(std::size_t bytes)
{
    // Keeps used_ a multiple of 8, and with it each returned address: 13 bytes take 16.
    bytes = (bytes + 7) / 8 * 8;
    std::lock_guard lock(mutex_);
    if (blocks_.empty() || blocks_.back().size - used_ < bytes) {
        // Must come before the new block is added, as it works on the last block and its used_.
        trimLast();
        // Whole large pages.
        const std::size_t size = std::max(kArenaBlock, (bytes + kLargePage - 1) / kLargePage * kLargePage);
        // Reserving first means push_back cannot throw once the block is mapped, which would leak
        // it.
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back(Block{newBlock(size), size});
        used_ = 0;
    }
    void* p = blocks_.back().base + used_;
    used_ += bytes;
    return p;
}

void Arena::giveBackRest()
{
    std::lock_guard lock(mutex_);
    trimLast();
}

void Arena::trimLast()
{
#if defined(__linux__) && defined(MADV_DONTNEED)
    if (blocks_.empty())
        return;
    const Block& b = blocks_.back();
    const std::uintptr_t page = pageSize();
    // Rounded up so that the page holding the last taken bytes survives: used_ of 5000 gives 8192
    // with 4096-byte pages.
    const std::size_t from = (used_ + page - 1) / page * page;
    if (from < b.size)
        ::madvise(b.base + from, b.size - from, MADV_DONTNEED);
#endif
}

void mapLargeBlocksApart()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 256 << 10); });
#endif
}

} // namespace largepages
