#pragma once

// Large arrays backed by large pages and made present before they are filled.

#include <cstddef>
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

/// prefer() for the room of a vector.
template <typename T>
void prefer(const std::vector<T>& v)
{
    prefer(v.data(), v.capacity() * sizeof(T));
}

} // namespace largepages
