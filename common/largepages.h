#pragma once

// Large arrays backed by large pages and made present before they are filled.

#include <cstddef>
#include <utility>
#include <vector>

namespace largepages {

/// Asks the system to back the whole pages of [data, data + bytes) with large
/// pages where it offers them on request (a hint: nothing changes on failure).
/// Areas below 8 MiB are left as they are.
void prefer(const void* data, std::size_t bytes);

/// Makes the pages of the areas present (written), in pieces across up to
/// `threads` threads, where the system can; otherwise the first writes do it.
void prefault(unsigned threads, const std::vector<std::pair<char*, std::size_t>>& areas);

/// prefer() for the room of a vector.
template <typename T>
void prefer(const std::vector<T>& v)
{
    prefer(v.data(), v.capacity() * sizeof(T));
}

} // namespace largepages
