#pragma once

// Section points of a plane of constant X found by binary search in monotone runs.

#include <vector>

/// The segments of a contour grouped into runs along which X never changes
/// direction, so that the section points of a plane of constant X are found by
/// a binary search in each run instead of a test of every segment. A contour
/// that passed checkContour has at most a handful of runs.
class SectionIndex {
public:
    /// Indexes the first K points of MasX, which must outlive the index.
    SectionIndex(const std::vector<double>& MasX, int K);

    /// The first two segments, in contour order, that the plane at X meets:
    /// segment i (0-based, from point i to point i + 1) when MasX[i] equals X
    /// or X lies strictly between MasX[i] and MasX[i + 1]. Returns how many
    /// were found (0 to 2); the last point is never tested by itself.
    int find(double X, int found[2]) const;

private:
    struct Run {
        int first;  // first point of the run
        int last;   // last point; its segments are first .. last - 1
        bool rising;
    };
    const std::vector<double>& x_;
    int points_ = 0;
    bool plainScan_ = false;  // values that cannot be ordered: test every segment
    std::vector<Run> runs_;
};
