#pragma once

// G-code programs of other toolchains, read into the viewer's points: comments,
// modal motion, arcs in three planes, units, incremental coordinates and
// drilling cycles. Plain C++; the loader feeds it line by line.

#include "contour.h"
#include "contourreader.h"
#include "dialogs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gcode {

/// True when the line (leading spaces and tabs allowed) begins, after an
/// optional N word, with a G or M word: "G0", "N10 G01", "m3".
bool isGcodeLine(std::string_view line);

/// True when at least one line of the file's bytes is a G-code line. Lines are
/// split as the contour reader splits them: at CR LF when the bytes hold one,
/// otherwise at LF.
bool isGcodeText(std::string_view bytes);

/// v rounded to a whole number of thousandths exactly as every coordinate
/// read is rounded (v * 1000 to an integer, halves to even, / 1000), for
/// the many points of the arcs; false where v * 1000 leaves the 32-bit range.
bool roundCoordinate(double v, double& out);

/// Largest deviation of an arc's chords from the true arc before the points
/// are rounded to thousandths (the rounding adds at most 0.0007 mm, so the
/// drawn polyline stays within 0.01 mm of the arc).
inline constexpr double kChordTolerance = 0.009;
/// Largest radius mismatch of an arc whose end lies on its circle.
inline constexpr double kArcTolerance = 0.01;
/// Most points a program may give (arcs give many per line).
inline constexpr std::size_t kMaxPoints = 50'000'000;

/// What a program held that the reader does not understand, one kind per entry
/// of the closing note.
enum class Unknown : int {
    CutterCompensation, ///< G41, G42
    Rotation,           ///< G68 and the like
    Subprograms,        ///< M98, M99, O-word subroutines
    Macros,             ///< G65-G67, IF, WHILE, GOTO, expressions in brackets
    Variables,          ///< #
    BadArcs,            ///< an arc whose end does not lie on its circle: drawn straight
    OtherCodes,         ///< G codes and address letters not understood (listed)
    Unreadable,         ///< a letter without a number after it
};
inline constexpr int kUnknownKinds = 8;

/// How a read of one line ended.
enum class LineResult {
    Ok,
    OutOfRange,    ///< a coordinate left the range of the rounding to thousandths
    TooManyPoints, ///< the program gives more than kMaxPoints points
};

/// Reads the lines of a program one after another into points. Every point
/// has the number of its source line and the kind of the segment that ends at
/// it (1 rapid, 0 feed or arc).
class Reader {
public:
    /// Room is made for expectedPoints points at first (only what is
    /// written is touched).
    /// countOnly: the points are counted, not kept.
    explicit Reader(std::size_t expectedPoints = 0, bool countOnly = false);

    /// One line of the file, trimmed and not empty; number is its 1-based
    /// line number in the file (empty lines counted).
    LineResult line(std::string_view text, std::uint32_t number);

    /// Points read so far.
    std::size_t pointCount() const { return count_; }

    /// Moves the points read out (count set) with their line numbers and
    /// kinds; a room left mostly unused is given back. The reader is then
    /// empty.
    void take(Contour& points, std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds);

    /// After OutOfRange: the coordinate letter, 'X', 'Y' or 'Z'.
    char failedLetter() const { return failedLetter_; }

    /// The closing note: the empty text when everything was understood.
    std::string note() const;

    /// Lines in which a kind of not-understood content was met.
    std::uint32_t unknownLines(Unknown u) const { return unknown_[static_cast<int>(u)].lines; }

private:
    struct Words;
    struct Seen {
        std::uint32_t lines = 0;
        std::uint32_t first = 0;
        std::uint32_t lastLine = 0;
    };

    void meet(Unknown u, std::uint32_t number);
    void meetCode(const std::string& code, std::uint32_t number);
    bool emit(const double p[3], std::uint8_t kind, std::uint32_t number);
    bool straight(const double target[3], std::uint8_t kind, std::uint32_t number);
    bool arc(const Words& w, const double target[3], bool clockwise, std::uint32_t number);
    bool cycle(const Words& w, std::uint32_t number);
    double toMm(double v) const { return inches_ ? v * 25.4 : v; }

    Contour points_;
    std::vector<std::uint32_t> pointLines_;
    std::vector<std::uint8_t> kinds_;
    std::size_t count_ = 0;
    bool countOnly_ = false;
    LineResult failure_ = LineResult::Ok;
    char failedLetter_ = 0;

    // Modal state. The position is kept unrounded; only the points are
    // rounded to thousandths.
    double pos_[3] = {0, 0, 0};
    int motion_ = 1;          ///< 0 rapid, 1 feed, 2 clockwise, 3 counter-clockwise, 73/81..89 a cycle
    int motionBeforeCycle_ = 1;
    int plane_ = 17;
    bool inches_ = false;
    bool incremental_ = false;
    bool absoluteCentre_ = false;
    bool returnToStart_ = false; ///< G98 against G99
    double cycleStartZ_ = 0;
    double cycleBottom_ = 0;
    double cycleRetract_ = 0;
    bool cycleBottomSet_ = false;
    bool cycleRetractSet_ = false;

    Seen unknown_[kUnknownKinds];
    std::vector<std::string> otherCodes_;
};

/// The straightforward read of a G-code program already in memory, line after
/// line through a Reader on the calling thread; readBytes gives exactly its
/// results. The viewer's read is readBytes: the lines split
/// and kept as the contour reader keeps them (with the same information on
/// dropped empty lines), then read as G-code into points, their line numbers
/// and kinds. After the read the closing note, when anything was not
/// understood. Refusals (a coordinate out of range, too many points, no point
/// at all) leave lines, points, line numbers and kinds as they were.
ReadOutcome readBytesReference(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                      const ContourReadOptions& options, TextLines& lines, Contour& contour,
                      std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds);

/// How readBytes shares its work among threads.
struct ReadSettings {
    /// Threads to use; 0 for as many as the machine has. Inputs below 1 MiB
    /// are read on the calling thread.
    unsigned threads = 0;
    /// Size of the pieces the input is cut into; 0 for the usual (a few per
    /// thread, none below 256 KiB). Tests cut small inputs into tiny pieces.
    std::size_t pieceBytes = 0;
};

/// The viewer's read of a G-code program already in memory: the results of
/// readBytesReference (the same lines, points bit for bit, line numbers,
/// kinds, messages in the same order and refusals), computed in threads: the
/// lines are split and their words read in pieces side by side, the modal
/// state is followed on one thread, and the arcs' points are computed side by
/// side into their places.
ReadOutcome readBytes(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                      const ContourReadOptions& options, TextLines& lines, Contour& contour,
                      std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                      const ReadSettings& settings = ReadSettings());

} // namespace gcode
