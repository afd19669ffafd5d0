#pragma once

// The figures of one file read by the viewer: its extents, path lengths and
// estimated machining time, gathered while the file is read.

#include <cstdint>

/// Kind of a move as the figures count it.
enum class MoveKind : std::uint8_t {
    Feed = 0,  ///< a feed move or an arc, timed at the programmed feed
    Rapid = 1, ///< a rapid move, timed at the rapid rate when the figures are shown
};

/// Lengths and times are summed as whole nanometres and nanoseconds, so that
/// the sums are the same whichever way the reading is split among threads.
struct FileFigures {
    bool gcode = false;              ///< read as a G-code program (feeds, rapids and time apply)
    bool anyPoint = false;           ///< min and max hold the extents
    double min[3] = {0, 0, 0};       ///< smallest X, Y, Z of the drawn points
    double max[3] = {0, 0, 0};       ///< largest X, Y, Z of the drawn points
    std::int64_t feedNm = 0;         ///< feed moves and arcs (along the arc); for a contour file, its path
    std::int64_t rapidNm = 0;        ///< rapid moves
    std::int64_t feedTimeNs = 0;     ///< the timed feed moves at their programmed feeds
    std::int64_t untimedFeedNm = 0;  ///< feed moves before any F word: not timed
    std::uint32_t untimedFirstLine = 0; ///< line of the first feed move before any F (0: none)

    /// One move of lengthMm millimetres (an arc measured along the arc) from
    /// source line `line`; feedMmPerMin is the feed in force in mm/min, 0 or
    /// less when no F has been given yet.
    void addMove(MoveKind kind, double lengthMm, double feedMmPerMin, std::uint32_t line);

    /// One drawn point: widens the extents.
    void addPoint(double x, double y, double z);

    /// Adds the figures of the part of the file that follows this one.
    void append(const FileFigures& later);
};
