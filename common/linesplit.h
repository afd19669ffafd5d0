#pragma once

// The one rule by which both programs cut a file's bytes into lines.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

/// Lines end at CR LF when the bytes hold a CR LF anywhere (a lone CR or LF
/// then stays inside its line), otherwise at LF, so that Unix text files
/// read line by line. After the last line end comes one more line, empty
/// when the bytes end with a line end.
struct LineSplit {
    bool crlf = false;

    /// The rule for these bytes (the whole file).
    static LineSplit of(std::string_view bytes) { return LineSplit{bytes.find("\r\n") != std::string_view::npos}; }

    /// Bytes of one line end: 2 for CR LF, 1 for LF.
    std::size_t endLength() const { return crlf ? 2 : 1; }

    /// Where the line that starts at pos ends: the position of its line end,
    /// or npos when it is the last line and runs to the end of the bytes.
    std::size_t lineEnd(std::string_view bytes, std::size_t pos) const;

    /// The first line start at or after from: from itself when it is 0 or
    /// follows a line end; npos when no line starts there or later (bytes
    /// cut anywhere, as the threads cut them, find their lines with it).
    std::size_t nextLineStart(std::string_view bytes, std::size_t from) const;
};

/// Steps through the lines of bytes one after another.
class LineCursor {
public:
    LineCursor(std::string_view bytes, LineSplit split, std::size_t from = 0)
        : bytes_(bytes), split_(split), pos_(from)
    {
    }

    /// The next line's text, without its line end; false after the last line.
    bool next(std::string_view& line)
    {
        if (done_)
            return false;
        start_ = pos_;
        const std::size_t end = split_.lineEnd(bytes_, pos_);
        if (end == std::string_view::npos) {
            line = bytes_.substr(pos_);
            pos_ = bytes_.size();
            ended_ = false;
            done_ = true;
        } else {
            line = bytes_.substr(pos_, end - pos_);
            pos_ = end + split_.endLength();
            ended_ = true;
        }
        return true;
    }

    /// Whether the line last given had a line end after it.
    bool ended() const { return ended_; }
    /// Offset of the line last given.
    std::size_t lineStart() const { return start_; }
    /// Offset of the next line.
    std::size_t position() const { return pos_; }

private:
    std::string_view bytes_;
    LineSplit split_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
    bool ended_ = false;
    bool done_ = false;
};

/// The first LF at or after pos, or the size: eight bytes at a time, for
/// the many short lines of a program.
inline std::size_t nextLineFeed(const char* data, std::size_t pos, std::size_t size)
{
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL, kFeeds = 0x0A0A0A0A0A0A0A0AULL;
    for (; pos + 8 <= size; pos += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + pos, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        // The top bit of each byte that is an LF (a zero after the xor):
        // no carry leaves a byte.
        const std::uint64_t t = w ^ kFeeds;
        const std::uint64_t feeds = ~(((t & kLow) + kLow) | t | kLow);
        if (feeds != 0)
            return pos + static_cast<std::size_t>(std::countr_zero(feeds)) / 8;
    }
    for (; pos < size; ++pos)
        if (data[pos] == '\n')
            return pos;
    return size;
}

/// Calls f(start, line) for the lines that start in [from, to), from a line
/// start on, as LineCursor gives them (the last line included).
template <class F>
void forEachLine(std::string_view bytes, LineSplit split, std::size_t from, std::size_t to, F&& f)
{
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t start = from;
    std::size_t at = from;
    while (start < to && start <= size) {
        const std::size_t feed = nextLineFeed(data, at, size);
        if (feed == size) {
            f(start, std::string_view(data + start, size - start));
            return;
        }
        // In a CR LF file a lone LF stays inside its line.
        if (split.crlf && (feed == start || data[feed - 1] != '\r')) {
            at = feed + 1;
            continue;
        }
        const std::size_t end = split.crlf ? feed - 1 : feed;
        f(start, std::string_view(data + start, end - start));
        start = at = feed + 1;
    }
}
