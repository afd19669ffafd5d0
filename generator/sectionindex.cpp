// The index of a contour's runs of X for fast section lookups.
#include "sectionindex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Clamps K to 0..MasX.size(), so a negative or oversized count cannot index outside the array.
SectionIndex::SectionIndex(const std::vector<double>& MasX, int K)
    : x_(MasX)
    , points_(int(std::min<std::size_t>(std::size_t(K > 0 ? K : 0), MasX.size())))
{
    // One NaN or infinity defeats the ordering that the binary search relies on, so the whole
    // contour falls back to the plain scan.
    for (int i = 0; i < points_; ++i) {
        if (!std::isfinite(x_[std::size_t(i)])) {
            plainScan_ = true;
            return;
        }
    }
    if (points_ < 2)
        return;
    int first = 0;
    int direction = 0;  // 1 rising, -1 falling, 0 level so far
    for (int i = 0; i + 1 < points_; ++i) {
        const double d = x_[std::size_t(i + 1)] - x_[std::size_t(i)];
        const int step = d > 0 ? 1 : d < 0 ? -1 : 0;
        if (step == 0)
            continue;
        // The turning point ends one run and starts the next; level steps stay in the current run.
        // X = 0, 5, 5, 2 gives a rising run 0..2 and a falling run 2..3.
        if (direction != 0 && step != direction) {
            runs_.push_back({first, i, direction > 0});
            first = i;
        }
        direction = step;
    }
    runs_.push_back({first, points_ - 1, direction >= 0});
}

// Returns how many segment starts were stored, at most two, in contour order. A segment includes
// its start but not its end.
int SectionIndex::find(double X, int found[2]) const
{
    const auto at = [this](int i) { return x_[std::size_t(i)]; };
    int F = 0;
    if (plainScan_) {
        for (int i = 0; i + 1 < points_ && F < 2; ++i) {
            if (at(i) == X || (at(i) < X && X < at(i + 1)) || (at(i + 1) < X && X < at(i)))
                found[F++] = i;
        }
        return F;
    }
    for (const Run& run : runs_) {
        // First point of the run at or beyond X in the run's direction.
        int lo = run.first;
        int hi = run.last + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (run.rising ? at(mid) < X : at(mid) > X)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > run.last)
            continue;
        if (at(lo) == X) {
            // Stops before run.last, which the next run reports as its own first point. In the
            // example above X = 5 yields 1, then 2, without a duplicate.
            for (int i = lo; i < run.last && at(i) == X && F < 2; ++i)
                found[F++] = i;
        } else if (lo > run.first) {
            found[F++] = lo - 1;  // X lies strictly inside this segment
        }
        if (F == 2)
            break;
    }
    return F;
}
