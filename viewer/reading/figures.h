#pragma once

// The figures of one file read by the viewer: its extents, path lengths and
// estimated machining time, gathered while the file is read.

#include <climits>
#include <cstdint>

namespace figuresdetail {

/// v rounded to a whole number, saturated to the range of int64.
inline std::int64_t wholeSaturated(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    // Halves away from zero, as llround: below 2^52 the fraction v - trunc(v)
    // is exact, and from there on v is whole.
    const auto whole = static_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(whole);
    return whole + static_cast<std::int64_t>(fraction >= 0.5) - static_cast<std::int64_t>(fraction <= -0.5);
}

inline std::int64_t addSaturated(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

} // namespace figuresdetail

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
    void addMove(MoveKind kind, double lengthMm, double feedMmPerMin, std::uint32_t line)
    {
        using figuresdetail::addSaturated, figuresdetail::wholeSaturated;
        const std::int64_t nm = wholeSaturated(lengthMm * 1e6);
        if (kind == MoveKind::Rapid) {
            rapidNm = addSaturated(rapidNm, nm);
            return;
        }
        feedNm = addSaturated(feedNm, nm);
        if (!gcode)
            return;
        if (feedMmPerMin > 0) {
            feedTimeNs = addSaturated(feedTimeNs, wholeSaturated(lengthMm / feedMmPerMin * 60e9));
        } else {
            untimedFeedNm = addSaturated(untimedFeedNm, nm);
            if (untimedFirstLine == 0 && nm > 0)
                untimedFirstLine = line;
        }
    }

    /// One drawn point: widens the extents.
    void addPoint(double x, double y, double z);

    /// Adds the figures of the part of the file that follows this one.
    void append(const FileFigures& later);
};
