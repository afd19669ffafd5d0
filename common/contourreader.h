#pragma once

// Reading a contour file into lines and points, with the messages of both programs.

#include "contour.h"
#include "dialogs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The largest file the viewer reads, 4 GiB: far above any real program.
inline constexpr std::uint64_t kMaxContourFileBytes = std::uint64_t(4) << 30;

/// What differs between the programs and file numbers that read contours.
struct ContourReadOptions {
    /// Start of the information on dropped empty lines, followed by the
    /// count and " пустых строчек.".
    std::string emptyLinesPrefix;
    /// Start of the closing plain message, followed by the point count and
    /// " строчек."; none in the viewer.
    std::optional<std::string> closingPrefix;
    /// Most lines a file may have: 32031 in the generator (16-bit counts).
    std::int64_t maxLines = INT32_MAX;
    /// The generator sets the point count to the non-empty line count before
    /// the points are read; the viewer only after the last line was read.
    bool countBeforePoints = true;
    /// Most bytes a file may hold; a larger file is refused before it is
    /// read. The viewer takes files up to 4 GiB; the generator sets what its
    /// 32031 lines of 32766 characters can hold.
    std::uint64_t maxBytes = kMaxContourFileBytes;
};

enum class ReadOutcome {
    Cancelled,  ///< file dialog cancelled: nothing changed
    Refused,    ///< a message was shown; the file does not count as read
    Read,       ///< the contour and its lines were filled
};

/// Asks for a file and reads it into lines and contour. On Read both are
/// replaced. On a conversion error they hold what the read produced up to the
/// error (the file still does not count as read); on every other refusal and
/// on cancel they are left as they were.
ReadOutcome readContourFile(Dialogs& dialogs, const ContourReadOptions& options, TextLines& lines, Contour& contour);

/// The same read of a file already chosen, for the command-line modes. When
/// pointLines is given it receives, for every point, the number of the line of
/// the file (from 1, empty lines counted) that the point came from.
ReadOutcome readContourPath(Dialogs& dialogs, const std::string& path, const ContourReadOptions& options,
                            TextLines& lines, Contour& contour, std::vector<std::uint32_t>* pointLines = nullptr);

/// The read of bytes already in memory (path only names the file in messages).
ReadOutcome readContourBytes(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                             const ContourReadOptions& options, TextLines& lines, Contour& contour,
                             std::vector<std::uint32_t>* pointLines = nullptr);
