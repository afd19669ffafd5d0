#pragma once

// The one rule by which both programs cut a file's bytes into lines.

#include <cstddef>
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
