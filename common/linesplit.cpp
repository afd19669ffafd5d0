// The line ends of both programs' files: finding them fast, from any offset.

#include "linesplit.h"

#include <cstring>

std::size_t LineSplit::lineEnd(std::string_view bytes, std::size_t pos) const
{
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    if (!crlf) {
        const void* hit = pos < size ? std::memchr(data + pos, '\n', size - pos) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : std::string_view::npos;
    }
    while (pos < size) {
        const void* hit = std::memchr(data + pos, '\r', size - pos);
        if (!hit)
            return std::string_view::npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (at + 1 < size && data[at + 1] == '\n')
            return at;
        pos = at + 1;
    }
    return std::string_view::npos;
}

std::size_t LineSplit::nextLineStart(std::string_view bytes, std::size_t from) const
{
    if (from == 0)
        return 0;
    if (from > bytes.size())
        return std::string_view::npos;
    const std::size_t len = endLength();
    if (from >= len && (!crlf || bytes[from - 2] == '\r') && bytes[from - 1] == '\n')
        return from;
    // A CR LF may straddle the cut: look from the byte before it.
    const std::size_t end = lineEnd(bytes, crlf ? from - 1 : from);
    return end == std::string_view::npos ? std::string_view::npos : end + len;
}
