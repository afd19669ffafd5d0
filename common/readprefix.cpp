// The look ahead of a contour reading for the limits that end it early.
#include "readprefix.h"

#include "kdob.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

/// The bytes [offset, offset + n) of an input: in place for bytes in memory,
/// read into a buffer for a file; null when they cannot be had.
class Bytes {
public:
    explicit Bytes(std::string_view memory) : memory_(memory), fd_(-1) {}
    explicit Bytes(int fd) : fd_(fd) {}

    const char* at(std::uint64_t offset, std::size_t n)
    {
        if (fd_ < 0)
            return memory_.data() + offset;
        buffer_.resize(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, buffer_.data() + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return nullptr;
            got += static_cast<std::size_t>(r);
        }
        return buffer_.data();
    }

private:
    std::string_view memory_;
    int fd_;
    std::vector<char> buffer_;
};

/// True when the text of p[0, n), from its first to its last byte that is no
/// space, is longer than a line may be.
bool spansTooLong(const char* p, std::size_t n)
{
    std::size_t first = 0, last = n;
    while (first < n && p[first] == ' ')
        ++first;
    while (last > first && p[last - 1] == ' ')
        --last;
    return last - first > kMaxLineLength;
}

/// Looks at the aligned span [at, at + n) in samples: false as soon as a
/// line feed shows; true when there is none and its text is too long.
bool hopelessSpan(Bytes& in, std::uint64_t at, std::size_t n, bool& failed)
{
    constexpr std::size_t kSample = 4096;
    for (std::size_t done = 0, step = kSample; done < n; done += step, step = std::min(step * 4, n)) {
        const std::size_t want = std::min(step, n - done);
        const char* p = in.at(at + done, want);
        if (!p) {
            failed = true;
            return false;
        }
        if (std::memchr(p, '\n', want))
            return false;
    }
    // No line feed at all: the whole span is one piece of one line.
    const char* p = in.at(at, n);
    if (!p) {
        failed = true;
        return false;
    }
    return spansTooLong(p, n);
}

std::uint64_t sampled(Bytes& in, std::uint64_t size)
{
    bool failed = false;
    for (std::uint64_t at = 0; at + kPrefixSpan <= size; at += kPrefixSpan) {
        if (hopelessSpan(in, at, static_cast<std::size_t>(kPrefixSpan), failed))
            return at + kPrefixSpan;
        if (failed)
            break;
    }
    return size;
}

/// The whole look with the line ends counted, for a small line limit.
std::uint64_t counted(Bytes& in, std::uint64_t size, std::int64_t maxLines)
{
    const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(maxLines, 0));
    std::uint64_t lf = 0, crlf = 0, firstLf = UINT64_MAX;
    char prev = 0;
    for (std::uint64_t at = 0; at < size; at += kPrefixSpan) {
        const auto n = static_cast<std::size_t>(std::min(kPrefixSpan, size - at));
        const char* p = in.at(at, n);
        if (!p)
            return size;
        bool anyLf = false;
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(p + n - q))));
             ++q) {
            anyLf = true;
            const std::uint64_t o = at + static_cast<std::uint64_t>(q - p);
            const bool cr = q > p ? q[-1] == '\r' : prev == '\r';
            ++lf;
            if (firstLf == UINT64_MAX)
                firstLf = o;
            if (cr)
                ++crlf;
            // Line limit + 1 begins after this end: certain under CR LF; under
            // LF when no CR LF came yet and none could gather these lines into
            // one line short enough.
            if (cr && crlf >= limit)
                return o + 1;
            if (crlf == 0 && lf >= limit && o - firstLf >= kMaxLineLength)
                return o + 1;
        }
        if (!anyLf && n == kPrefixSpan && spansTooLong(p, n))
            return at + n;
        prev = p[n - 1];
    }
    return size;
}

std::uint64_t look(Bytes& in, std::uint64_t size, std::int64_t maxLines)
{
    return maxLines < kCountedLines ? counted(in, size, maxLines) : sampled(in, size);
}

} // namespace

std::uint64_t neededPrefix(int fd, std::uint64_t size, std::int64_t maxLines)
{
    Bytes in(fd);
    return look(in, size, maxLines);
}

std::uint64_t neededPrefix(std::string_view bytes, std::int64_t maxLines)
{
    Bytes in(bytes);
    return look(in, bytes.size(), maxLines);
}
