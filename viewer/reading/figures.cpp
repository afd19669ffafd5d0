// The figures of a file read: moves, lengths, times and extent.
#include "figures.h"

#include <algorithm>
#include <cmath>

using figuresdetail::addSaturated;

// The first point sets both ends of the extents; widening from the initial zeros would pull in the
// origin, so a lone X of 5 gives 5 to 5, not 0 to 5.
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

// Parts must be appended in file order, since the first-line fields keep the earliest entry. The
// gcode flag is not merged.
void FileFigures::append(const FileFigures& later)
{
    // A part without points still holds zeros in min and max, which must not widen the extents.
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
    // Zero means no such line yet: 0 then 120 gives 120, 40 then 120 stays 40.
    if (untimedFirstLine == 0)
        untimedFirstLine = later.untimedFirstLine;
    perRevolutionNm = addSaturated(perRevolutionNm, later.perRevolutionNm);
    if (perRevolutionFirstLine == 0)
        perRevolutionFirstLine = later.perRevolutionFirstLine;
}
