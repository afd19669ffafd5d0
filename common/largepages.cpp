// Large pages and page faults taken in advance, for the arrays of large reads.

#include "largepages.h"

#include "parallel.h"

#include <algorithm>
#include <cstdint>

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace largepages {

namespace {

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

void mapLargeBlocksApart()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 256 << 10); });
#endif
}

} // namespace largepages
