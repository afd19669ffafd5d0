// The figures of a file read: moves, lengths, times and extent.
#include "figures.h"

#include <algorithm>
#include <cmath>

namespace {

/// v rounded to a whole number, saturated to the range of int64.
std::int64_t wholeSaturated(double v)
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

std::int64_t addSaturated(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

} // namespace

void FileFigures::addMove(MoveKind kind, double lengthMm, double feedMmPerMin, std::uint32_t line)
{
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

void FileFigures::addPoint(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    if (!anyPoint) {
        for (int a = 0; a < 3; ++a)
            min[a] = max[a] = p[a];
        anyPoint = true;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        min[a] = std::min(min[a], p[a]);
        max[a] = std::max(max[a], p[a]);
    }
}

void FileFigures::append(const FileFigures& later)
{
    if (later.anyPoint) {
        if (!anyPoint) {
            for (int a = 0; a < 3; ++a) {
                min[a] = later.min[a];
                max[a] = later.max[a];
            }
            anyPoint = true;
        } else {
            for (int a = 0; a < 3; ++a) {
                min[a] = std::min(min[a], later.min[a]);
                max[a] = std::max(max[a], later.max[a]);
            }
        }
    }
    feedNm = addSaturated(feedNm, later.feedNm);
    rapidNm = addSaturated(rapidNm, later.rapidNm);
    feedTimeNs = addSaturated(feedTimeNs, later.feedTimeNs);
    untimedFeedNm = addSaturated(untimedFeedNm, later.untimedFeedNm);
    if (untimedFirstLine == 0)
        untimedFirstLine = later.untimedFirstLine;
}
