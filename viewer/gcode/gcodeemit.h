#pragma once

// The emitting of points: the sinks that take the moves of the modal step,
// to follow the state only, to count the points and work out the arcs, or to
// put the points, rounded to thousandths, into their places with the
// figures of the moves.

#include "figures.h"
#include "gcodemodal.h"
#include "gcodenotes.h"

#include <algorithm>
#include <type_traits>
#include <cstdint>
#include <limits>
#include <vector>

namespace gcode::detail {

/// How a read stopped at a point.
struct Failure {
    enum Kind : std::uint8_t { None, OutOfRange, TooManyPoints };
    Kind kind = None;
    char letter = 0; ///< after OutOfRange: 'X', 'Y' or 'Z'
    std::uint32_t line = 0;

    bool failed() const { return kind != None; }
};

/// Follows the modal state only.
struct FollowSink {
    /// Where an arc ends is all that matters here.
    static constexpr bool kPositionsOnly = true;
    bool straight(const double*, const double*, MoveKind, FeedRate, std::uint32_t) { return true; }
    bool arc(const ArcWords&, const double*, FeedRate, std::uint32_t) { return true; }
    void note(Unknown, std::uint32_t) {}
    bool tooMany(std::uint32_t) { return false; }
};

/// Counts the points of a part of a program, working out its arcs and noting
/// what is not drawn as written.
struct CountSink {
    Notes& notes;
    std::uint64_t points = 0;
    bool tooManyPoints = false;
    ArcMemo memo{};

    bool straight(const double*, const double*, MoveKind, FeedRate, std::uint32_t)
    {
        ++points;
        return true;
    }
    bool arc(const ArcWords& w, const double* to, FeedRate, std::uint32_t line)
    {
        const ArcGeometry g = shapeArc<false>(w, to, memo);
        if (g.bad)
            notes.meet(Unknown::BadArcs, line);
        tooManyPoints = tooManyPoints || g.shape == ArcShape::TooManyPoints;
        points += static_cast<std::uint64_t>(g.count);
        return true;
    }
    void note(Unknown u, std::uint32_t line) { notes.meet(u, line); }
    bool tooMany(std::uint32_t)
    {
        tooManyPoints = true;
        return false;
    }
};

/// Follows the modal state through a part of a program and counts its
/// points as CountSink counts them, up to the first block that gives too
/// many; the state goes on as FollowSink takes it (every move returns true
/// in both, too many points false).
struct CountingFollower {
    CountSink count;
    bool stopped = false;

    bool straight(const double* from, const double* to, MoveKind kind, FeedRate feed, std::uint32_t line)
    {
        return stopped || count.straight(from, to, kind, feed, line);
    }
    bool arc(const ArcWords& w, const double* to, FeedRate feed, std::uint32_t line)
    {
        return stopped || count.arc(w, to, feed, line);
    }
    void note(Unknown u, std::uint32_t line)
    {
        if (!stopped)
            count.note(u, line);
    }
    bool tooMany(std::uint32_t line)
    {
        if (!stopped)
            count.tooMany(line);
        stopped = true;
        return false;
    }
};

/// Points into arrays made for them, from index `at` on; null arrays only
/// check the count.
struct ArrayPoints {
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
    std::uint32_t* lines = nullptr;
    std::uint8_t* kinds = nullptr;
    std::uint64_t at = 0;

    bool put(const double r[3], std::uint8_t kind, std::uint32_t line)
    {
        if (x == nullptr) {
            if (at >= kMaxPoints)
                return false;
        } else {
            x[at] = r[0];
            y[at] = r[1];
            z[at] = r[2];
            lines[at] = line;
            kinds[at] = kind;
        }
        ++at;
        return true;
    }
};

/// Points added to the ends of growing arrays.
struct VectorPoints {
    Contour& points;
    std::vector<std::uint32_t>& lines;
    std::vector<std::uint8_t>& kinds;

    bool put(const double r[3], std::uint8_t kind, std::uint32_t line)
    {
        if (points.X.size() >= kMaxPoints)
            return false;
        points.X.push_back(r[0]);
        points.Y.push_back(r[1]);
        points.Z.push_back(r[2]);
        lines.push_back(line);
        kinds.push_back(kind);
        return true;
    }
};

/// Arcs worked out as they come, noted as CountSink notes them.
struct FreshArcs {
    Notes& notes;
    ArcMemo memo{};

    /// Made in the caller's place (not copied there from a member, which
    /// would wait for every field's write).
    ArcGeometry shape(const ArcWords& w, const double* to, std::uint32_t line)
    {
        ArcGeometry g = shapeArc(w, to, memo);
        if (g.bad)
            notes.meet(Unknown::BadArcs, line);
        return g;
    }
    void note(Unknown u, std::uint32_t line) { notes.meet(u, line); }
};

/// Puts the points, rounded to thousandths, stopping at the first that
/// cannot be: a coordinate out of range or one point too many.
template <class Points, class Arcs>
struct EmitSink {
    Points& out;
    Arcs& arcs;
    FileFigures* figures = nullptr;
    Failure failure;
    /// The extents of the points put, handed to the figures by finish().
    bool anyPoint = false;
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};

    /// The extents gathered into the figures (the points carry no signed
    /// zeros or NaNs, so the smallest and largest are the same in any order).
    void finish()
    {
        if (figures && anyPoint) {
            figures->addPoint(low[0], low[1], low[2]);
            figures->addPoint(high[0], high[1], high[2]);
        }
        anyPoint = false;
    }
    void widen(const double r[3])
    {
        if (!anyPoint) {
            for (int a = 0; a < 3; ++a)
                low[a] = high[a] = r[a];
            anyPoint = true;
            return;
        }
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], r[a]);
            high[a] = std::max(high[a], r[a]);
        }
    }

    bool point(const double p[3], std::uint8_t kind, std::uint32_t line)
    {
        static const char kLetters[3] = {'X', 'Y', 'Z'};
        // The three roundings side by side, so that their divisions overlap.
        double r[3];
        const bool okX = roundCoordinate(p[0], r[0]);
        const bool okY = roundCoordinate(p[1], r[1]);
        const bool okZ = roundCoordinate(p[2], r[2]);
        if (!(okX & okY & okZ)) {
            failure = Failure{Failure::OutOfRange, kLetters[okX ? (okY ? 2 : 1) : 0], line};
            return false;
        }
        if (!out.put(r, kind, line))
            return tooMany(line);
        if (figures)
            widen(r);
        return true;
    }
    bool straight(const double* from, const double* to, MoveKind kind, FeedRate feed, std::uint32_t line)
    {
        if (!point(to, static_cast<std::uint8_t>(kind), line))
            return false;
        if (figures)
            figures->addMove(kind, straightLength(from, to), feed, line);
        return true;
    }
    bool arc(const ArcWords& w, const double* to, FeedRate feed, std::uint32_t line)
    {
        const ArcGeometry& g = arcs.shape(w, to, line);
        if (g.shape == ArcShape::TooManyPoints)
            return tooMany(line);
        if (g.shape == ArcShape::Points) {
            bool put;
            if constexpr (std::is_same_v<Points, ArrayPoints>)
                put = out.x != nullptr ? arcIntoArrays(g, w.s, to, w.plane, line)
                                       : putArcPoints(g, w.s, to, w.plane,
                                                      [&](const double p[3]) { return point(p, 0, line); });
            else
                put = putArcPoints(g, w.s, to, w.plane, [&](const double p[3]) { return point(p, 0, line); });
            if (!put)
                return false;
        }
        if (!point(to, 0, line))
            return false;
        if (figures)
            figures->addMove(MoveKind::Feed, g.length, feed, line);
        return true;
    }
    void note(Unknown u, std::uint32_t line) { arcs.note(u, line); }
    bool tooMany(std::uint32_t line)
    {
        failure = Failure{Failure::TooManyPoints, 0, line};
        return false;
    }

private:
    /// The points of an arc straight into the arrays, as point() puts them
    /// one by one (putArcPoints' operations in its order, the same rounding),
    /// with the extents kept at hand meanwhile.
    bool arcIntoArrays(const ArcGeometry& g, const double s[3], const double target[3], int plane,
                       std::uint32_t line)
    {
        int a, b, n;
        planeAxes(plane, a, b, n);
        // The axes known to the compiler: the coordinates stay in registers.
        if (a == 0)
            return arcIntoArrays<0, 1, 2>(g, s, target, line);
        if (a == 2)
            return arcIntoArrays<2, 0, 1>(g, s, target, line);
        return arcIntoArrays<1, 2, 0>(g, s, target, line);
    }
    template <int a, int b, int n>
    bool arcIntoArrays(const ArcGeometry& g, const double s[3], const double target[3], std::uint32_t line)
    {
        // An arc that does not climb has one coordinate along the normal,
        // sn + 0 at every point: rounded once. An arc well inside the range
        // of coordinates needs no check of its points.
        const bool flat = target[n] - s[n] == 0;
        const bool ok = withinRange(g, s[n], target[n])
                            ? (flat ? arcPoints<a, b, n, true, false>(g, s, target, line)
                                    : arcPoints<a, b, n, false, false>(g, s, target, line))
                            : (flat ? arcPoints<a, b, n, true, true>(g, s, target, line)
                                    : arcPoints<a, b, n, false, true>(g, s, target, line));
        return ok;
    }

    /// Every point of the arc (from its centre no farther than the larger
    /// radius and a little for the rounding of the steps, along the normal
    /// between its start and end) rounds to a coordinate in range.
    static bool withinRange(const ArcGeometry& g, double startN, double endN)
    {
        constexpr double kSafe = 2147483.0; // mm: times 1000 well below 2^31
        const double reach = std::max(g.r1, g.r2) * 1.001 + 1.0;
        return std::fabs(g.centreA) + reach <= kSafe && std::fabs(g.centreB) + reach <= kSafe
               && std::fabs(startN) + 1.0 <= kSafe && std::fabs(endN) + 1.0 <= kSafe;
    }

    /// The points, rounded as point() rounds them, the plane's two
    /// coordinates side by side; where checked, at the first point out of
    /// range, point() gives the failure.
    template <int a, int b, int n, bool flat, bool checked>
    bool arcPoints(const ArcGeometry& g, const double s[3], const double target[3], std::uint32_t line)
    {
        typedef double Pair __attribute__((vector_size(16)));
        typedef std::int64_t Mask __attribute__((vector_size(16)));
        constexpr double kShift = 6755399441055744.0;
        const Pair shift = {kShift, kShift}, thousand = {1000.0, 1000.0};
        const Pair lowest = {-2147483648.0, -2147483648.0}, highest = {2147483647.0, 2147483647.0};
        ArcWalk walk(g, s[a], s[b], s[n], target[n]);
        double flatN = 0;
        const bool flatOk = flat && roundCoordinate(walk.flatNormal(), flatN);
        // The arrays at hand: a kind written (a byte) could otherwise be
        // taken to change where they are.
        double* const xs = out.x;
        double* const ys = out.y;
        double* const zs = out.z;
        std::uint32_t* const lines = out.lines;
        std::uint8_t* const kinds = out.kinds;
        std::uint64_t at = out.at;
        const std::uint64_t from = at;
        // The extents of the points, the plane's two side by side, each as
        // std::min and std::max take it.
        constexpr double kInf = std::numeric_limits<double>::infinity();
        Pair lowAB = {kInf, kInf}, highAB = {-kInf, -kInf};
        double lowN = flatN, highN = flatN;
        if constexpr (!flat)
            lowN = kInf, highN = -kInf;
        for (std::int64_t k = 1; k < g.count; ++k) {
            double p[3];
            walk.next(k, p[a], p[b], p[n]);
            const Pair inPlane = {p[a], p[b]};
            const Pair whole = (inPlane * thousand + shift) - shift;
            const Pair rounded = whole / thousand;
            double r[3];
            r[a] = rounded[0];
            r[b] = rounded[1];
            bool okN;
            if constexpr (flat) {
                r[n] = flatN;
                okN = flatOk;
            } else {
                okN = roundCoordinate(p[n], r[n]);
            }
            if constexpr (checked) {
                const Mask inRange = (whole >= lowest) & (whole <= highest);
                if (!((inRange[0] != 0) & (inRange[1] != 0) & okN)) {
                    out.at = at;
                    if (at > from)
                        widenTo<a, b, n>(lowAB, highAB, lowN, highN);
                    return point(p, 0, line);
                }
            } else {
                (void)okN;
            }
            xs[at] = r[0];
            ys[at] = r[1];
            zs[at] = r[2];
            lines[at] = line;
            kinds[at] = 0;
            ++at;
            lowAB = rounded < lowAB ? rounded : lowAB;
            highAB = highAB < rounded ? rounded : highAB;
            if constexpr (!flat) {
                lowN = std::min(lowN, r[n]);
                highN = std::max(highN, r[n]);
            }
        }
        out.at = at;
        if (at > from)
            widenTo<a, b, n>(lowAB, highAB, lowN, highN);
        return true;
    }

    /// The extents widened to the smallest and largest of the points put, the
    /// plane's axes a and b side by side (the axes known to the compiler, so
    /// that nothing goes through memory indexed at run time).
    template <int a, int b, int n, class Pair>
    void widenTo(Pair lowAB, Pair highAB, double lowN, double highN)
    {
        if (!figures)
            return;
        if (!anyPoint) {
            low[a] = lowAB[0], low[b] = lowAB[1], low[n] = lowN;
            high[a] = highAB[0], high[b] = highAB[1], high[n] = highN;
            anyPoint = true;
            return;
        }
        low[a] = std::min(low[a], lowAB[0]);
        low[b] = std::min(low[b], lowAB[1]);
        low[n] = std::min(low[n], lowN);
        high[a] = std::max(high[a], highAB[0]);
        high[b] = std::max(high[b], highAB[1]);
        high[n] = std::max(high[n], highN);
    }
};

} // namespace gcode::detail
