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

/// The feed of a move, as the F word in force and its mode time it.
struct FeedRate {
    enum Mode : std::uint8_t {
        PerMinute,    ///< G94: value in mm/min
        InverseTime,  ///< G93: the move takes 1/value minutes
        PerRevolution ///< G95: value in mm a turn of the spindle, whose speed the figures do not follow
    };
    double value = 0; ///< 0 or less: no F given yet
    Mode mode = PerMinute;

    FeedRate() = default;
    FeedRate(double mmPerMinute) : value(mmPerMinute) {}
    FeedRate(double v, Mode m) : value(v), mode(m) {}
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
    std::int64_t perRevolutionNm = 0;  ///< feed moves at a feed a turn (G95): not timed
    std::uint32_t perRevolutionFirstLine = 0; ///< line of the first of them (0: none)

    /// One move of lengthMm millimetres (an arc measured along the arc) from
    /// source line `line` at the feed in force.
    void addMove(MoveKind kind, double lengthMm, FeedRate feed, std::uint32_t line)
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
        if (feed.value > 0 && feed.mode == FeedRate::PerRevolution) {
            perRevolutionNm = addSaturated(perRevolutionNm, nm);
            if (perRevolutionFirstLine == 0 && nm > 0)
                perRevolutionFirstLine = line;
        } else if (feed.value > 0) {
            const double minutes = feed.mode == FeedRate::InverseTime ? 1 / feed.value : lengthMm / feed.value;
            feedTimeNs = addSaturated(feedTimeNs, wholeSaturated(minutes * 60e9));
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
