#pragma once

// What the two drivers of the G-code core share: the lines' trimming and
// limits, the refusals, and the end of a read (closing note, results).

#include "gcode.h"
#include "gcodeemit.h"
#include "gcodenotes.h"
#include "linesplit.h"

#include <optional>

namespace gcode::detail {

/// A line trimmed of the spaces around it.
inline std::string_view trimmed(std::string_view line)
{
    std::size_t a = 0, e = line.size();
    while (a < e && line[a] == ' ')
        ++a;
    while (e > a && line[e - 1] == ' ')
        --e;
    return line.substr(a, e - a);
}

/// Shows a refusal.
ReadOutcome refuse(Dialogs& dialogs, const std::string& text);

/// The refusal of a file by its lines (too many of them, none kept); none
/// when the lines are fine.
std::optional<ReadOutcome> refuseLines(Dialogs& dialogs, const std::string& path, const ContourReadOptions& options,
                                       std::uint64_t lines, std::uint64_t kept);

/// Figures of a program (feeds and times apply), empty.
inline FileFigures programFigures()
{
    FileFigures f;
    f.gcode = true;
    return f;
}

/// What a read gives, ready to hand over.
struct ReadResult {
    Contour points;
    std::vector<std::uint32_t> pointLines;
    std::vector<std::uint8_t> kinds;
    KeptLines lines;
    FileFigures figures = programFigures();
    Notes notes;
    Failure failure;
};

/// A program whose first line that is not blank begins with % ends at the
/// next line that begins with %, as the controller reads it: the lines from
/// this offset on may close it (past the opening line's start); npos for a
/// program that does not open so.
std::size_t closingPercentFrom(std::string_view bytes, LineSplit split);

/// Whether the (trimmed) line starting at offset start closes the program.
inline bool closesProgram(std::string_view text, std::size_t start, std::size_t closingFrom)
{
    return !text.empty() && text.front() == '%' && start >= closingFrom;
}

/// The read of a program whose notes (Notes::macros) call for parameters
/// and control lines to be worked out: its lines run as the controller runs
/// them, on the calling thread; the same kept lines as the other reads.
ReadOutcome readRunning(Dialogs& dialogs, const std::string& path, std::string_view bytes, LineSplit split,
                        std::uint64_t lineTotal, std::uint64_t keptTotal, const ReadSettings& settings,
                        KeptLines& lines, Contour& contour, std::vector<std::uint32_t>& pointLines,
                        std::vector<std::uint8_t>& kinds, FileFigures* figures);

/// The end of a read: the refusal of its failure or of no point, or the
/// closing note and the results handed over.
ReadOutcome finishRead(Dialogs& dialogs, const std::string& path, ReadResult& r, KeptLines& lines, Contour& contour,
                       std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds, FileFigures* figures);

} // namespace gcode::detail
