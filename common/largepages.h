#pragma once

// Large arrays backed by large pages and made present before they are filled.

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace largepages {

/// Asks the system to back the whole pages of [data, data + bytes) with large
/// pages where it offers them on request (a hint: nothing changes on failure).
/// Areas below 4 MiB are left as they are.
void prefer(const void* data, std::size_t bytes);

/// Makes the pages of the areas present (written), in pieces across up to
/// `threads` threads, where the system can; otherwise the first writes do it.
void prefault(unsigned threads, const std::vector<std::pair<char*, std::size_t>>& areas);

/// Has the allocator map every block of 256 KiB or more on pages of its own
/// from now on, so that freeing the buffers of a large read gives their memory
/// back at once (the C library would otherwise raise its threshold after the
/// first large block freed and keep the later ones in its heaps, where the
/// threads' heaps hold them to the end of the run). Once per process; where
/// the C library has no such setting, nothing changes.
void mapLargeBlocksApart();

/// Room for the many small arrays of a large read, taken one after another
/// from blocks of 16 MiB or more on large pages (so that their pages come a
/// large page at a time) and given back together. What a block leaves
/// untaken takes no memory. take() may be called from several threads.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    /// Room for bytes, aligned to 8; throws std::bad_alloc when there is none.
    void* take(std::size_t bytes);
    /// Gives back the pages past what was taken, once everything is taken.
    void giveBackRest();

private:
    struct Block {
        char* base;
        std::size_t size;
    };
    /// Gives back the pages of the last block past what was taken of it.
    void trimLast();

    std::mutex mutex_;
    std::vector<Block> blocks_;
    std::size_t used_ = 0; ///< of the last block
};

/// prefer() for the room of a vector.
template <typename T>
void prefer(const std::vector<T>& v)
{
    prefer(v.data(), v.capacity() * sizeof(T));
}

} // namespace largepages
