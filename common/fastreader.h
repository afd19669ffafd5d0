#pragma once

// The contour reader for large files: the same read as readContourBytes and
// readContourPath (the same points, counts, lines, messages in the same order
// and the same refusals), split across threads at line ends, with a fused
// scan from each letter to its value, and reading a file in blocks without
// ever holding it whole.

#include "contour.h"
#include "contourreader.h"
#include "dialogs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What finds any line of a file again without keeping its text: where every
/// 64th line starts.
struct LineIndex {
    static constexpr std::uint64_t kStep = 64;
    std::string path;                  ///< the file read; empty for bytes in memory
    bool crlf = false;                 ///< lines end with CR LF; otherwise with LF (or there is one line)
    std::uint64_t lines = 0;           ///< lines of the file, empty ones counted
    std::uint64_t size = 0;            ///< bytes of the file when it was read
    std::int64_t modified = 0;         ///< its modification time (nanoseconds), 0 for bytes in memory
    std::vector<std::uint64_t> starts; ///< offset of line 1 + kStep * k, for every k

    void clear() { *this = LineIndex(); }
};

/// The lines a read keeps: the text of the first few of them, the count of
/// all of them and the index of the file's lines.
struct KeptLines {
    TextLines first;        ///< the first kept lines (trimmed, empty ones dropped), at most the limit asked
    std::int64_t count = 0; ///< all kept lines
    LineIndex index;

    void clear()
    {
        first.clear();
        count = 0;
        index.clear();
    }
};

struct FastReadSettings {
    /// Kept lines whose text is held; the rest is found again through the index.
    std::size_t keepText = SIZE_MAX;
    /// Threads to use; 0 for as many as the machine has. Inputs below 1 MiB
    /// are always read on the calling thread.
    unsigned threads = 0;
    /// Size of the pieces the input is cut into for the threads; 0 for the
    /// usual (a few per thread, none below 256 KiB). Tests cut small inputs
    /// into tiny pieces with it.
    std::uint64_t pieceBytes = 0;
    /// Block of a file read at a time; 0 for the usual 256 KiB. A line
    /// longer than a block is streamed.
    std::size_t blockBytes = 0;
    /// When given, the read stops at the first line for which it is true
    /// (trimmed, not empty), or at a line of a file too long for a block:
    /// nothing is then shown or changed, and *stopped is set (the caller
    /// reads the file another way).
    bool (*stopAt)(std::string_view line) = nullptr;
    bool* stopped = nullptr;
};

/// readContourBytes with the lines kept as settings say. On a conversion
/// error lines and contour hold what readContourBytes leaves; pointLines, when
/// given, receives the number of the file's line (from 1, empty lines
/// counted) of every point.
ReadOutcome readContourBytesFast(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                                 const ContourReadOptions& options, const FastReadSettings& settings,
                                 KeptLines& lines, Contour& contour, std::vector<std::uint32_t>* pointLines = nullptr);

/// readContourPath reading the file in blocks.
ReadOutcome readContourPathFast(Dialogs& dialogs, const std::string& path, const ContourReadOptions& options,
                                const FastReadSettings& settings, KeptLines& lines, Contour& contour,
                                std::vector<std::uint32_t>* pointLines = nullptr);

/// Line number `line` (from 1, empty lines counted) of bytes split as the
/// read split them, trimmed of spaces; nullopt beyond the last line.
std::optional<std::string> indexedLine(std::string_view bytes, const LineIndex& index, std::uint64_t line);

/// The same line read back from the file; nullopt when the file cannot be
/// read or is no longer the size and age it had when it was read.
std::optional<std::string> indexedLineFromFile(const std::string& path, const LineIndex& index, std::uint64_t line);
