#pragma once

// G-code programs of other toolchains, read into the viewer's points:
// comments, modal motion, arcs in three planes, units, incremental
// coordinates, offsets, drilling cycles. Plain C++; one core (the word scan,
// the modal step, the arcs, the cycles, the emitting of points) and two
// drivers of it: the one-thread read and the threaded read.

#include "contour.h"
#include "contourreader.h"
#include "dialogs.h"
#include "fastreader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FileFigures;

namespace gcode {

/// True when the line (leading spaces and tabs allowed) begins, after an
/// optional N word, with a G or M word: "G0", "N10 G01", "m3".
bool isGcodeLine(std::string_view line);

/// True when at least one line of the file's bytes is a G-code line, the
/// lines split by the one line rule (LineSplit).
bool isGcodeText(std::string_view bytes);

/// The whole thousandths roundCoordinate rounds v to (as a double), and
/// whether they are in range.
inline bool wholeThousandths(double v, double& n)
{
    // Adding and taking away 1.5 * 2^52 leaves v * 1000 rounded to an
    // integer, halves to even, in the default rounding mode (which nothing
    // here changes): below 2^51 the sum has no bits after the point.
    constexpr double kShift = 6755399441055744.0;
    const double t = v * 1000.0;
    n = (t + kShift) - kShift;
    return (n >= -2147483648.0) & (n <= 2147483647.0);
}

/// v rounded to a whole number of thousandths exactly as every coordinate
/// read is rounded (v * 1000 to an integer, halves to even, / 1000), for
/// the many points of the arcs; false where v * 1000 leaves the 32-bit range.
inline bool roundCoordinate(double v, double& out)
{
    double n;
    const bool ok = wholeThousandths(v, n);
    out = n / 1000.0; // +0 for every value that rounds to 0
    return ok;
}

/// Largest deviation of an arc's chords from the true arc before the points
/// are rounded to thousandths (the rounding adds at most 0.0007 mm, so the
/// drawn polyline stays within 0.01 mm of the arc).
inline constexpr double kChordTolerance = 0.009;
/// Largest radius mismatch of an arc whose end lies on its circle.
inline constexpr double kArcTolerance = 0.01;
/// Most points a program may give (arcs, pecks and repeats give many per
/// line). The fuzzing build lowers it, so that every input reads quickly.
#ifndef TRACE_GCODE_MAX_POINTS
#define TRACE_GCODE_MAX_POINTS 50'000'000
#endif
inline constexpr std::size_t kMaxPoints = TRACE_GCODE_MAX_POINTS;
/// Most lines a program with loops and subroutine calls may run before it
/// is taken for one that never ends (the fuzzing build lowers it too).
#ifndef TRACE_GCODE_MAX_RUN_LINES
#define TRACE_GCODE_MAX_RUN_LINES 20'000'000
#endif
inline constexpr std::uint64_t kMostRunLines = TRACE_GCODE_MAX_RUN_LINES;

/// What a program held that the reader does not understand or cannot draw,
/// one kind per entry of the closing note, in this order.
enum class Unknown : int {
    CutterCompensation, ///< G41, G42
    Rotation,           ///< G68 and the like, G10 L2 R
    Subprograms,        ///< M97, a call of a subroutine or subprogram not in the file
    Macros,             ///< G65-G67, IF, WHILE, GOTO, an expression or control line not worked out
    Variables,          ///< # of an unset name, out of range, or of the controller's own
    BadArcs,            ///< an arc whose end does not lie on its circle: drawn straight
    ArcWithoutCentre,   ///< G2, G3 with neither centre words nor R: drawn straight
    PeckWithoutStep,    ///< G73, G83 with no Q above zero: drawn as one feed to the depth
    NoMotion,           ///< axis words with no motion mode in force: drawn as a feed move
    Home,               ///< G28, G30: the return to the machine's home is not drawn
    Polar,              ///< polar words @, ^ that place nothing: not in G17, with X or Y, off a move, at the zero
    AfterEnd,           ///< blocks after M2 or M30, which do not run
    OtherCodes,         ///< G codes and address letters not understood (listed)
    Unreadable,         ///< a letter without a number after it
};
inline constexpr int kUnknownKinds = 14;

/// How a read shares its work among threads and what it keeps.
struct ReadSettings {
    /// Threads to use; 0 for as many as the process may use. Inputs below
    /// 1 MiB are read on the calling thread.
    unsigned threads = 0;
    /// Size of the pieces the input is cut into; 0 for the usual (a few per
    /// thread, none below 256 KiB). Tests cut small inputs into tiny pieces:
    /// then the threaded read runs even on one thread.
    std::size_t pieceBytes = 0;
    /// Kept lines (trimmed, not empty) whose text is held; the others are
    /// found again through the index.
    std::size_t keepText = SIZE_MAX;
    /// Called, where set, once the threaded read needs the bytes no more
    /// (before the points are made): the caller may free them then.
    std::function<void()> bytesRead = nullptr;
    /// Lines a program with loops and calls may run before it is refused
    /// as one that never ends.
    std::uint64_t mostRunLines = kMostRunLines;
};

/// The viewer's read of a G-code program already in memory: the lines kept
/// (the first lines' text, their count and the index of the file's lines),
/// the points, each with the number of its source line and the kind of the
/// segment that ends at it (1 rapid, 0 feed or arc), and, when figures is
/// given, the figures of the moves. After the read the closing note, when
/// anything was not understood. Refusals (a coordinate out of range, too
/// many points, no point at all) leave everything as it was. The one-thread
/// read and the threaded read give the same results bit for bit.
ReadOutcome readBytes(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                      const ContourReadOptions& options, KeptLines& lines, Contour& contour,
                      std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                      const ReadSettings& settings = ReadSettings(), FileFigures* figures = nullptr);

/// readBytes on the calling thread, line after line.
ReadOutcome readBytesOneThread(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                               const ContourReadOptions& options, KeptLines& lines, Contour& contour,
                               std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                               const ReadSettings& settings = ReadSettings(), FileFigures* figures = nullptr);

} // namespace gcode
