#pragma once

// The splines of G5 (cubic) and G5.1 (quadratic), drawn as chords within
// the arcs' tolerance of the curve, in the plane in force (the controller
// takes them in G17 only), the third axis moving evenly along them.
// Included by gcodemodal.h.

#include <cmath>

namespace gcode::detail {

/// A spline block from the position to target: its chords as feed moves.
/// G5.1: the control point by I and J from the start. G5: the first by I
/// and J from the start (or, without them after a G5, on from the last
/// one's end tangent), the second by P and Q from the end.
template <class Sink>
bool splineMove(ModalState& st, const Block& b, const double target[3], Sink& sink)
{
    int a, c, n;
    planeAxes(st.plane, a, c, n);
    const bool cubic = st.motion == Motion::CubicSpline;
    const Word startWords[2] = {static_cast<Word>(WI + a), static_cast<Word>(WI + c)};
    const double p0[2] = {st.pos[a], st.pos[c]};
    const double p3[2] = {target[a], target[c]};
    double p1[2] = {p0[0], p0[1]};
    if (b.has(startWords[0]) || b.has(startWords[1]) || !(cubic && st.splineEndSet)) {
        for (int k = 0; k < 2; ++k)
            if (b.has(startWords[k]))
                p1[k] = p0[k] + st.toMm(b.value[startWords[k]]);
    } else {
        p1[0] = p0[0] - st.splineEnd[0];
        p1[1] = p0[1] - st.splineEnd[1];
    }
    double p2[2] = {p3[0], p3[1]};
    if (cubic) {
        const double end[2] = {b.has(WP) ? st.toMm(b.value[WP]) : 0.0, b.has(WQ) ? st.toMm(b.value[WQ]) : 0.0};
        p2[0] = p3[0] + end[0];
        p2[1] = p3[1] + end[1];
        st.splineEnd[0] = end[0];
        st.splineEnd[1] = end[1];
        st.splineEndSet = true;
    }
    // The chords of n equal steps of the parameter stray from the curve by
    // at most an eighth of the largest second derivative over n squared.
    double bend = 0;
    for (int k = 0; k < 2; ++k) {
        const double d1 = cubic ? p0[k] - 2 * p1[k] + p2[k] : p0[k] - 2 * p1[k] + p3[k];
        const double d2 = cubic ? p1[k] - 2 * p2[k] + p3[k] : 0.0;
        bend += std::max(std::fabs(d1), std::fabs(d2)) * std::max(std::fabs(d1), std::fabs(d2));
    }
    const double most = (cubic ? 6.0 : 2.0) * std::sqrt(bend);
    const double steps = std::ceil(std::sqrt(most / (8 * kChordTolerance)));
    if (!(steps <= static_cast<double>(kMaxPoints)))
        return sink.tooMany(b.line);
    const auto count = static_cast<std::int64_t>(std::max(steps, 1.0));
    const double startN = st.pos[n];
    double p[3];
    for (std::int64_t k = 1; k < count; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(count);
        const double u = 1 - t;
        for (int i = 0; i < 2; ++i) {
            const double v = cubic ? u * u * u * p0[i] + 3 * u * u * t * p1[i] + 3 * u * t * t * p2[i] + t * t * t * p3[i]
                                   : u * u * p0[i] + 2 * u * t * p1[i] + t * t * p3[i];
            p[i == 0 ? a : c] = v;
        }
        p[n] = startN + (target[n] - startN) * t;
        if (!straightMove(st, p, MoveKind::Feed, b.line, sink))
            return false;
    }
    return straightMove(st, target, MoveKind::Feed, b.line, sink);
}

} // namespace gcode::detail
