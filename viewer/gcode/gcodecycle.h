#pragma once

// The expansion of a drilling cycle (G73, G81-G89) into its moves, as the
// RS274/NGC controller makes them: over the hole, down to R, into the hole
// at feed (in pecks under G73 and G83) and out again, along the normal of
// the plane in force, repeated L (or K) times. Included by gcodemodal.h.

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
    if (b.has(WQ)) {
        st.cycleStep = st.toMm(b.value[WQ]);
        st.cycleStepSet = true;
    }
}

/// How far above the depth reached a peck comes back before the next one:
/// 0.010 inch.
inline constexpr double kPeckClearanceMm = 0.254;

/// The heights of a cycle's holes along the normal: the tool moves over the
/// hole at `over`, goes down to `retract` (R), drills to `bottom` and comes
/// out to `clear` (R under G99, the height it moved over at under G98).
struct CycleLevels {
    double over = 0;
    double retract = 0;
    double bottom = 0;
    double clear = 0;
};

/// The pecks of G73 (back by kPeckClearanceMm after each) or G83 (out to R
/// and down again to kPeckClearanceMm above the depth reached), step after
/// step from R while above the bottom; the last feed to the bottom is the
/// caller's.
template <class Sink>
bool peck(ModalState& st, double p[3], int n, const CycleLevels& lv, std::uint32_t line, Sink& sink)
{
    const double step = st.cycleStep;
    const bool toR = st.motion == Motion::Peck;
    // More pecks than points could be drawn, or a step too small to go
    // deeper at all: refused as too many points.
    if (!((lv.retract - lv.bottom) / step <= static_cast<double>(kMaxPoints / 2)))
        return sink.tooMany(line);
    std::size_t pecks = 0;
    for (double depth = lv.retract - step; depth > lv.bottom; depth = depth - step) {
        if (++pecks > kMaxPoints / 2 || !(depth - step < depth))
            return sink.tooMany(line);
        p[n] = depth;
        if (!straightMove(st, p, MoveKind::Feed, line, sink))
            return false;
        if (toR) {
            p[n] = lv.retract;
            if (!straightMove(st, p, MoveKind::Rapid, line, sink))
                return false;
        }
        p[n] = depth + kPeckClearanceMm;
        if (!straightMove(st, p, MoveKind::Rapid, line, sink))
            return false;
    }
    return true;
}

/// One hole at the plane position p (its normal coordinate ignored).
template <class Sink>
bool drillHole(ModalState& st, double p[3], int n, const CycleLevels& lv, std::uint32_t line, Sink& sink)
{
    p[n] = lv.over;
    if (!straightMove(st, p, MoveKind::Rapid, line, sink))
        return false;
    if (lv.over != lv.retract) {
        p[n] = lv.retract;
        if (!straightMove(st, p, MoveKind::Rapid, line, sink))
            return false;
    }
    const Motion m = st.motion;
    if (m == Motion::Peck || m == Motion::PeckHighSpeed) {
        if (!st.cycleStepSet || !(st.cycleStep > 0))
            sink.note(Unknown::PeckWithoutStep, line);
        else if (!peck(st, p, n, lv, line, sink))
            return false;
    }
    p[n] = lv.bottom;
    if (!straightMove(st, p, MoveKind::Feed, line, sink))
        return false;
    switch (m) {
    case Motion::Tap:
    case Motion::BoreDwell:
        // Out at feed: the tap turning back, the bore cutting on its way out.
        p[n] = lv.clear;
        return straightMove(st, p, MoveKind::Feed, line, sink);
    case Motion::Bore:
        p[n] = lv.retract;
        if (!straightMove(st, p, MoveKind::Feed, line, sink))
            return false;
        p[n] = lv.clear;
        return straightMove(st, p, MoveKind::Rapid, line, sink);
    case Motion::BoreDwellStop:
        // The program stops at the bottom and the operator takes the tool
        // out by hand: no move is programmed, the tool goes on from clear.
        st.pos[n] = lv.clear;
        return true;
    default:
        p[n] = lv.clear;
        return straightMove(st, p, MoveKind::Rapid, line, sink);
    }
}

/// A block in a drilling cycle: its holes.
template <class Sink>
bool cycleMove(ModalState& st, const Block& b, Sink& sink)
{
    int a, c, n;
    planeAxes(st.plane, a, c, n);
    CycleLevels lv;
    cycleLevels(st, b, n, lv.retract, lv.bottom);
    double p[3] = {st.pos[0], st.pos[1], st.pos[2]};
    // Where the cycle began below R, every block first goes straight to R
    // (up or down) and moves over its holes there. Otherwise, under G98 it
    // moves over them at the height the cycle began at, under G99 at the
    // height the tool is at, or at R where that is higher.
    if (st.cycleStart < lv.retract) {
        p[n] = lv.retract;
        if (!straightMove(st, p, MoveKind::Rapid, b.line, sink))
            return false;
        lv.over = lv.retract;
    } else {
        lv.over = st.returnToStart ? st.cycleStart : std::max(st.pos[n], lv.retract);
    }
    lv.clear = st.returnToStart ? std::max(st.cycleStart, lv.retract) : lv.retract;
    const int plane[2] = {a, c};
    if (!st.incremental) {
        // The same hole again and again: drawn once.
        for (const int k : plane)
            if (b.has(static_cast<Word>(WX + k)))
                p[k] = st.absolute(k, b.value[WX + k]);
        return drillHole(st, p, n, lv, b.line, sink);
    }
    const double repeats = cycleRepeats(b);
    if (repeats == 0)
        return sink.tooMany(b.line);
    for (double r = 0; r < repeats; ++r) {
        // At the incremental step from the last hole each time.
        for (const int k : plane)
            if (b.has(static_cast<Word>(WX + k)))
                p[k] = st.pos[k] + st.axisMm(k, b.value[WX + k]);
        if (!drillHole(st, p, n, lv, b.line, sink))
            return false;
        lv.over = lv.clear;
    }
    return true;
}

} // namespace gcode::detail
