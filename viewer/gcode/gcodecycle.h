#pragma once

// The expansion of a drilling cycle (G73, G81-G89) into its moves: over the
// hole at the height it starts from, down to R, into the hole at feed and
// back, along the normal of the plane in force, repeated L (or K) times.
// Included by gcodemodal.h.

namespace gcode::detail {

/// Most repeats of one cycle block drawn (more could not be drawn anyway).
inline constexpr double kMaxRepeats = static_cast<double>(kMaxPoints / 4);

/// How many times the block drills: L, else K, a whole number from 1;
/// 0 when more than could be drawn.
inline double cycleRepeats(const Block& b)
{
    const Word w = b.has(WL) ? WL : b.has(WK) ? WK : kWordCount;
    if (w == kWordCount)
        return 1;
    const double l = b.value[w];
    if (!(l >= 1) || l != std::floor(l))
        return 1;
    return l > kMaxRepeats ? 0 : l;
}

/// The cycle's R and depth along the normal n from the block (incremental R
/// counts from the start height, incremental depth from R).
inline void cycleLevels(ModalState& st, const Block& b, int n, double& retract, double& bottom)
{
    if (b.has(WR)) {
        const double r = b.value[WR];
        st.cycleRetract = st.incremental ? st.cycleStart + st.axisMm(n, r) : st.absolute(n, r);
        st.cycleRetractSet = true;
    }
    retract = st.cycleRetractSet ? st.cycleRetract : st.cycleStart;
    if (b.has(static_cast<Word>(WX + n))) {
        const double d = b.value[WX + n];
        st.cycleBottom = st.incremental ? retract + st.axisMm(n, d) : st.absolute(n, d);
        st.cycleBottomSet = true;
    }
    bottom = st.cycleBottomSet ? st.cycleBottom : retract;
}

/// One hole at the plane position p (its normal coordinate ignored).
template <class Sink>
bool drillHole(ModalState& st, double p[3], int n, double retract, double bottom, std::uint32_t line, Sink& sink)
{
    const double height = st.pos[n];
    p[n] = height;
    if (!straightMove(st, p, MoveKind::Rapid, line, sink))
        return false;
    if (height != retract) {
        p[n] = retract;
        if (!straightMove(st, p, MoveKind::Rapid, line, sink))
            return false;
    }
    p[n] = bottom;
    if (!straightMove(st, p, MoveKind::Feed, line, sink))
        return false;
    p[n] = st.returnToStart ? st.cycleStart : retract;
    return straightMove(st, p, MoveKind::Rapid, line, sink);
}

/// A block in a drilling cycle: its holes.
template <class Sink>
bool cycleMove(ModalState& st, const Block& b, Sink& sink)
{
    int a, c, n;
    planeAxes(st.plane, a, c, n);
    double retract, bottom;
    cycleLevels(st, b, n, retract, bottom);
    double p[3] = {st.pos[0], st.pos[1], st.pos[2]};
    const int plane[2] = {a, c};
    if (!st.incremental) {
        // The same hole again and again: drawn once.
        for (const int k : plane)
            if (b.has(static_cast<Word>(WX + k)))
                p[k] = st.absolute(k, b.value[WX + k]);
        return drillHole(st, p, n, retract, bottom, b.line, sink);
    }
    const double repeats = cycleRepeats(b);
    if (repeats == 0)
        return sink.tooMany(b.line);
    for (double r = 0; r < repeats; ++r) {
        // At the incremental step from the last hole each time.
        for (const int k : plane)
            if (b.has(static_cast<Word>(WX + k)))
                p[k] = st.pos[k] + st.axisMm(k, b.value[WX + k]);
        if (!drillHole(st, p, n, retract, bottom, b.line, sink))
            return false;
    }
    return true;
}

} // namespace gcode::detail
