#pragma once

// The geometry of an arc: the centre (by R or by the centre words), the
// check that the end lies on the circle, the sweep (with P turns), the number
// of parts, the length along the arc and the points along it. Every driver
// gets every point from these same operations in the same order, so the
// doubles are the same.

#include "gcode.h"
#include "gcodecodes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace gcode::detail {

/// The plane's two axes (a, b) in the order that makes a x b its normal n;
/// the centre words along the plane are those of a and b.
inline void planeAxes(int plane, int& a, int& b, int& n)
{
    a = 0, b = 1, n = 2;
    if (plane == kPlaneZX) {
        a = 2, b = 0, n = 1;
    } else if (plane == kPlaneYZ) {
        a = 1, b = 2, n = 0;
    }
}

// Bits of ArcWords::flags.
enum : std::uint8_t {
    kArcRadius = 1,
    kArcCentreA = 2,
    kArcCentreB = 4,
    kArcAbsolute = 8,
    kArcClockwise = 16,
};

/// What the modal state makes of an arc's line.
struct ArcWords {
    double s[3];   ///< start
    double v0, v1; ///< R in millimetres, or the centre words along the plane's axes
    int plane;
    std::uint8_t flags;
    double extraTurns; ///< full turns before the end (P - 1)
};

/// What an arc does.
enum class ArcShape : std::uint8_t { Straight, Points, TooManyPoints };

/// An arc's geometry, worked out once and used when its points are put.
struct ArcGeometry {
    ArcShape shape;
    bool bad; ///< the end does not lie on the circle: drawn straight
    std::int64_t count;
    double centreA, centreB, r1, r2, cd, sd;
    double length; ///< along the arc (a helix along the helix); the chord when drawn straight
};

/// The angle, the step of the radius and the cosine and sine of the turn
/// between points of the last arc, taken again for an arc of the same angle,
/// radius or turn (a program's arcs mostly repeat a few): the same
/// operations on the same values, not worked out again.
struct ArcMemo {
    std::uint64_t cross = ~std::uint64_t(0), dot = ~std::uint64_t(0); ///< the bits of atan2's y and x (none: a NaN's)
    double angle = std::numeric_limits<double>::quiet_NaN();
    double rMax = std::numeric_limits<double>::quiet_NaN();
    double step = 0;
    double delta = std::numeric_limits<double>::quiet_NaN();
    double cd = 1, sd = 0;

    /// atan2(y, x), for the very same bits (signed zeros apart) as before.
    double angleOf(double y, double x)
    {
        const auto by = std::bit_cast<std::uint64_t>(y), bx = std::bit_cast<std::uint64_t>(x);
        if (by != cross || bx != dot) {
            cross = by;
            dot = bx;
            angle = std::atan2(y, x);
        }
        return angle;
    }

    double stepFor(double r)
    {
        // A chord of the angle step deviates r (1 - cos(step / 2)) from the
        // arc, at most r step^2 / 8: this step keeps that within the tolerance.
        if (!(r == rMax)) {
            rMax = r;
            step = 2 * std::sqrt(2 * kChordTolerance / r);
        }
        return step;
    }
    void turn(double d, double& c, double& s)
    {
        if (!(d == delta) || std::signbit(d) != std::signbit(delta)) {
            delta = d;
            cd = std::cos(d);
            sd = std::sin(d);
        }
        c = cd;
        s = sd;
    }
};

/// Length of the straight move from s to e.
inline double straightLength(const double s[3], const double e[3])
{
    const double d0 = e[0] - s[0], d1 = e[1] - s[1], d2 = e[2] - s[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

/// An arc's geometry from its start and end; only its shape, whether it is
/// bad and its count of parts when points is false (to count the points).
template <bool points = true>
inline ArcGeometry shapeArc(const ArcWords& w, const double target[3], ArcMemo& memo)
{
    ArcGeometry g{};
    int a, b, n;
    planeAxes(w.plane, a, b, n);
    const bool clockwise = (w.flags & kArcClockwise) != 0;
    const double sa = w.s[a], sb = w.s[b];
    const double ea = target[a], eb = target[b];
    double centreA = 0, centreB = 0;
    bool full = false;
    bool good = true;
    if (w.flags & kArcRadius) {
        const double r = w.v0;
        const double da = ea - sa, db = eb - sb;
        const double d = std::sqrt(da * da + db * db);
        const double half = d / 2;
        if (!(d > 0) || !(std::fabs(r) > 0) || std::fabs(r) < half - kArcTolerance || !std::isfinite(r)) {
            good = false;
        } else {
            const double h2 = r * r - half * half;
            const double h = h2 > 0 ? std::sqrt(h2) : 0.0;
            // Counter-clockwise arcs of at most half a turn have their centre
            // to the left of the chord; clockwise ones and a negative R
            // (more than half a turn) turn it over.
            const double side = (clockwise == (r > 0)) ? -1.0 : 1.0;
            centreA = sa + da / 2 + side * h * (-db / d);
            centreB = sb + db / 2 + side * h * (da / d);
        }
    } else if (w.flags & (kArcCentreA | kArcCentreB)) {
        if (w.flags & kArcAbsolute) {
            centreA = (w.flags & kArcCentreA) ? w.v0 : sa;
            centreB = (w.flags & kArcCentreB) ? w.v1 : sb;
        } else {
            centreA = sa + w.v0;
            centreB = sb + w.v1;
        }
        // Start and end in the same thousandth of the plane: a full circle
        // (the same whole thousandths round to the same coordinate).
        double nsa = 0, nea = 0, nsb = 0, neb = 0;
        full = wholeThousandths(sa, nsa) && wholeThousandths(ea, nea) && wholeThousandths(sb, nsb)
               && wholeThousandths(eb, neb) && nsa == nea && nsb == neb;
    } else {
        good = false;
    }
    const double r1 = std::sqrt((sa - centreA) * (sa - centreA) + (sb - centreB) * (sb - centreB));
    const double r2 = std::sqrt((ea - centreA) * (ea - centreA) + (eb - centreB) * (eb - centreB));
    if (good && (!std::isfinite(r1) || !std::isfinite(r2) || std::fabs(r1 - r2) > kArcTolerance || r1 > 1e7))
        good = false;
    g.bad = !good;
    g.shape = ArcShape::Straight;
    g.count = 1;
    // A circle of no size: the tool does not move in the plane.
    if (!good || !(r1 > 0)) {
        if constexpr (points)
            g.length = straightLength(w.s, target);
        return g;
    }

    constexpr double kTurn = 2 * std::numbers::pi;
    double sweep;
    if (full) {
        sweep = clockwise ? -kTurn : kTurn;
        if (w.extraTurns > 0)
            sweep += sweep * w.extraTurns;
    } else {
        // The angle from the start to the end around the centre, then the
        // way round that the direction asks for.
        const double ua = sa - centreA, ub = sb - centreB, va = ea - centreA, vb = eb - centreB;
        sweep = memo.angleOf(ua * vb - ub * va, ua * va + ub * vb);
        if (clockwise && sweep >= 0)
            sweep -= kTurn;
        else if (!clockwise && sweep <= 0)
            sweep += kTurn;
        if (w.extraTurns > 0)
            sweep += (clockwise ? -kTurn : kTurn) * w.extraTurns;
    }
    const double step = memo.stepFor(std::max(r1, r2));
    double parts = std::ceil(std::fabs(sweep) / step);
    if (!(parts >= 1))
        parts = 1;
    if (parts > static_cast<double>(kMaxPoints)) {
        g.shape = ArcShape::TooManyPoints;
        g.count = 0;
        if constexpr (points)
            g.length = straightLength(w.s, target);
        return g;
    }
    const auto count = static_cast<std::int64_t>(parts);
    g.shape = ArcShape::Points;
    g.count = count;
    if constexpr (!points)
        return g;
    const double delta = sweep / static_cast<double>(count);
    g.centreA = centreA;
    g.centreB = centreB;
    g.r1 = r1;
    g.r2 = r2;
    memo.turn(delta, g.cd, g.sd);
    const double planar = std::fabs(sweep) * (r1 + r2) / 2;
    const double along = target[n] - w.s[n];
    g.length = std::sqrt(planar * planar + along * along);
    return g;
}

/// The points of an arc of ArcShape::Points one after another, by the same
/// operations in the same order for every driver: the unit vector from the
/// centre turned by the step, the radius and the normal's coordinate taken
/// evenly from start to end.
class ArcWalk {
public:
    ArcWalk(const ArcGeometry& g, double startA, double startB, double startN, double endN)
        : centreA_(g.centreA), centreB_(g.centreB), r1_(g.r1), r2_(g.r2), cd_(g.cd), sd_(g.sd),
          ua_((startA - g.centreA) / g.r1), ub_((startB - g.centreB) / g.r1), sn_(startN), climb_(endN - startN),
          perPart_(1.0 / static_cast<double>(g.count))
    {
    }
    /// Point k (1 to count - 1, taken in turn) along the plane's axes and the normal.
    [[gnu::always_inline]] void next(std::int64_t k, double& pa, double& pb, double& pn)
    {
        const double ra = ua_ * cd_ - ub_ * sd_;
        const double rb = ua_ * sd_ + ub_ * cd_;
        ua_ = ra;
        ub_ = rb;
        const double t = static_cast<double>(k) * perPart_;
        const double rk = r1_ + (r2_ - r1_) * t;
        pa = centreA_ + rk * ua_;
        pb = centreB_ + rk * ub_;
        pn = sn_ + climb_ * t;
    }
    /// The normal's coordinate at every point of an arc that does not climb.
    double flatNormal() const { return sn_ + climb_ * perPart_; }

private:
    double centreA_, centreB_, r1_, r2_, cd_, sd_, ua_, ub_, sn_, climb_, perPart_;
};

/// Hands put(p) the points of an arc of ArcShape::Points between its start s
/// and its end (the end itself not among them); false when put stops.
template <class Put>
inline bool putArcPoints(const ArcGeometry& g, const double s[3], const double target[3], int plane, Put&& put)
{
    int a, b, n;
    planeAxes(plane, a, b, n);
    ArcWalk walk(g, s[a], s[b], s[n], target[n]);
    for (std::int64_t k = 1; k < g.count; ++k) {
        double p[3];
        walk.next(k, p[a], p[b], p[n]);
        if (!put(p))
            return false;
    }
    return true;
}

} // namespace gcode::detail
