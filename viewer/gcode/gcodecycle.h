#pragma once

// The expansion of a drilling cycle (G73, G81-G89) into its moves, as the
// RS274/NGC controller makes them: over the hole, down to R, into the hole
// at feed (in pecks under G73 and G83) and out again, along the normal of
// the plane in force, repeated L (or K) times. Included by gcodemodal.h.

namespace gcode::detail {

/// Most repeats of one cycle block drawn (more could not be drawn anyway).
inline constexpr double kMaxRepeats = static_cast<double>(kMaxPoints / 4);

/// How many times the block drills: L, else K (but for G87, whose K is a
/// height or an offset), a whole number from 1; 0 when more than could be
/// drawn.
inline double cycleRepeats(const Block& b, Motion m)
{
    const bool kRepeats = m != Motion::BoreBack;
    const Word w = b.has(WL) ? WL : kRepeats && b.has(WK) ? WK : kWordCount;
    if (w == kWordCount)
        return 1;
    const double l = b.value[w];
    if (!(l >= 1) || l != std::floor(l))
        return 1;
    return l > kMaxRepeats ? 0 : l;
}

/// A height of a cycle along the normal, drawn and as the program's words
/// give it (its units, its coordinates): the pecks are stepped in the
/// words, as the controller steps them.
struct Level {
    double drawn = 0;
    double word = 0;
};
/// The higher of two heights (a where they are level).
inline Level higher(const Level& a, const Level& b) { return a.drawn < b.drawn ? b : a; }

/// The heights of a cycle's holes: the tool moves over the hole at `over`,
/// goes down to `retract` (R), drills to `bottom` and comes out to `clear`.
struct CycleLevels {
    Level over;
    Level retract;
    Level bottom;
    Level clear;
    // G87: where the tool goes down beside the hole's centre (its offsets
    // in the plane), and the height it bores back to from the bottom.
    double aside[2] = {0, 0};
    double middle = 0;
};

/// The cycle's R and depth along the normal n from the block or the blocks
/// before (incremental R counts from the start height, incremental depth
/// from R), and its Q.
inline void cycleLevels(ModalState& st, const Block& b, int n, CycleLevels& lv)
{
    if (b.has(WR)) {
        st.cycleRetractWord = b.value[WR];
        st.cycleRetractSet = true;
    }
    if (b.has(static_cast<Word>(WX + n))) {
        st.cycleBottomWord = b.value[WX + n];
        st.cycleBottomSet = true;
    }
    lv.retract = Level{st.cycleStart, st.cycleStartWord};
    if (st.cycleRetractSet) {
        const double r = st.cycleRetractWord;
        lv.retract = st.incremental ? Level{st.cycleStart + st.axisMm(n, r), st.cycleStartWord + r}
                                    : Level{st.absolute(n, r), r};
    }
    lv.bottom = lv.retract;
    if (st.cycleBottomSet) {
        const double d = st.cycleBottomWord;
        lv.bottom = st.incremental ? Level{lv.retract.drawn + st.axisMm(n, d), lv.retract.word + d}
                                   : Level{st.absolute(n, d), d};
    }
    if (b.has(WQ)) {
        st.cycleStep = b.value[WQ];
        st.cycleStepSet = true;
    }
}

/// How far above the depth reached a peck comes back before the next one:
/// 0.010 inch, in the program's units.
inline double peckClearance(const ModalState& st) { return st.inches ? 0.010 : 0.010 * 25.4; }

/// The pecks of G73 (back by the peck clearance after each) or G83 (out to
/// R and down again to the clearance above the depth reached), step after
/// step from R while above the bottom; the last feed to the bottom is the
/// caller's. The depths are stepped in the program's words, as the
/// controller steps them, so that a depth that falls on the bottom is not
/// drilled twice.
template <class Sink>
bool peck(ModalState& st, double p[3], int n, const CycleLevels& lv, std::uint32_t line, Sink& sink)
{
    const double step = st.cycleStep;
    const double top = lv.retract.word;
    const double bottom = lv.bottom.word;
    const double clearance = peckClearance(st);
    const bool toR = st.motion == Motion::Peck;
    // More pecks than points could be drawn, or a step too small to go
    // deeper at all: refused as too many points.
    if (!((top - bottom) / step <= static_cast<double>(kMaxPoints / 2)))
        return sink.tooMany(line);
    std::size_t pecks = 0;
    for (double depth = top - step; depth > bottom; depth = depth - step) {
        if (++pecks > kMaxPoints / 2 || !(depth - step < depth))
            return sink.tooMany(line);
        p[n] = st.absolute(n, depth);
        if (!straightMove(st, p, MoveKind::Feed, line, sink))
            return false;
        if (toR) {
            p[n] = lv.retract.drawn;
            if (!straightMove(st, p, MoveKind::Rapid, line, sink))
                return false;
        }
        p[n] = st.absolute(n, depth + clearance);
        if (!straightMove(st, p, MoveKind::Rapid, line, sink))
            return false;
    }
    return true;
}

/// G87 from R: beside the centre, down past the hole to the bottom with the
/// spindle stopped, over to the centre, at feed back up to the middle and
/// down again, then beside the centre and out of the hole.
template <class Sink>
bool boreBack(ModalState& st, double p[3], int n, const CycleLevels& lv, std::uint32_t line, Sink& sink)
{
    int a, b, normal;
    planeAxes(st.plane, a, b, normal);
    (void)normal;
    const double centre[2] = {p[a], p[b]};
    const auto to = [&](bool aside, double height, MoveKind kind) {
        p[a] = aside ? centre[0] + lv.aside[0] : centre[0];
        p[b] = aside ? centre[1] + lv.aside[1] : centre[1];
        p[n] = height;
        return straightMove(st, p, kind, line, sink);
    };
    return to(true, lv.retract.drawn, MoveKind::Rapid) && to(true, lv.bottom.drawn, MoveKind::Rapid)
           && to(false, lv.bottom.drawn, MoveKind::Rapid) && to(false, lv.middle, MoveKind::Feed)
           && to(false, lv.bottom.drawn, MoveKind::Feed) && to(true, lv.bottom.drawn, MoveKind::Rapid)
           && to(true, lv.clear.drawn, MoveKind::Rapid) && to(false, lv.clear.drawn, MoveKind::Rapid);
}

/// One hole at the plane position p (its normal coordinate ignored).
template <class Sink>
bool drillHole(ModalState& st, double p[3], int n, const CycleLevels& lv, std::uint32_t line, Sink& sink)
{
    p[n] = lv.over.drawn;
    if (!straightMove(st, p, MoveKind::Rapid, line, sink))
        return false;
    if (lv.over.drawn != lv.retract.drawn) {
        p[n] = lv.retract.drawn;
        if (!straightMove(st, p, MoveKind::Rapid, line, sink))
            return false;
    }
    const Motion m = st.motion;
    if (m == Motion::BoreBack)
        return boreBack(st, p, n, lv, line, sink);
    if (m == Motion::Peck || m == Motion::PeckHighSpeed) {
        if (!st.cycleStepSet || !(st.cycleStep > 0))
            sink.note(Unknown::PeckWithoutStep, line);
        else if (!peck(st, p, n, lv, line, sink))
            return false;
    }
    p[n] = lv.bottom.drawn;
    if (!straightMove(st, p, MoveKind::Feed, line, sink))
        return false;
    switch (m) {
    case Motion::Tap:
    case Motion::BoreDwell:
        // Out at feed: the tap turning back, the bore cutting on its way out.
        p[n] = lv.clear.drawn;
        return straightMove(st, p, MoveKind::Feed, line, sink);
    case Motion::Bore:
        p[n] = lv.retract.drawn;
        if (!straightMove(st, p, MoveKind::Feed, line, sink))
            return false;
        p[n] = lv.clear.drawn;
        return straightMove(st, p, MoveKind::Rapid, line, sink);
    case Motion::BoreDwellStop:
        // The program stops at the bottom and the operator takes the tool
        // out by hand: no move is programmed, the tool goes on from clear.
        st.pos[n] = lv.clear.drawn;
        return true;
    default:
        p[n] = lv.clear.drawn;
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
    cycleLevels(st, b, n, lv);
    double p[3] = {st.pos[0], st.pos[1], st.pos[2]};
    // Where the cycle began below R, every block first goes straight to R
    // (up or down) and moves over its holes there. Otherwise it moves over
    // them at the height the tool is at where that is above R, and else at
    // the height the cycle began at (G98) or at R (G99).
    const Level start{st.cycleStart, st.cycleStartWord};
    if (start.drawn < lv.retract.drawn) {
        p[n] = lv.retract.drawn;
        if (!straightMove(st, p, MoveKind::Rapid, b.line, sink))
            return false;
        lv.over = lv.retract;
    } else {
        lv.over = st.pos[n] > lv.retract.drawn ? Level{st.pos[n], st.wordOf(n, st.pos[n])}
                  : st.returnToStart           ? start
                                               : lv.retract;
    }
    lv.clear = st.returnToStart ? higher(start, lv.retract) : lv.retract;
    if (st.motion == Motion::BoreBack) {
        // The offsets by the centre words of the plane's axes, the middle by
        // that of the normal (incremental from the bottom), kept from hole
        // to hole; never given, no offset and no boring back.
        for (int k = 0; k < 3; ++k) {
            if (b.has(static_cast<Word>(WI + k))) {
                st.cycleCentre[k] = b.value[WI + k];
                st.cycleMiddleSet = st.cycleMiddleSet || k == n;
            }
        }
        lv.aside[0] = st.toMm(st.cycleCentre[a]);
        lv.aside[1] = st.toMm(st.cycleCentre[c]);
        const double middle = st.cycleCentre[n];
        lv.middle = !st.cycleMiddleSet ? lv.bottom.drawn
                    : st.incremental   ? lv.bottom.drawn + st.axisMm(n, middle)
                                       : st.absolute(n, middle);
    }
    const int plane[2] = {a, c};
    if (!st.incremental) {
        // The same hole again and again: drawn once.
        for (const int k : plane)
            if (b.has(static_cast<Word>(WX + k)))
                p[k] = st.absolute(k, b.value[WX + k]);
        if (b.words & kPolarWords)
            polarTarget(st, b, p[0], p[1]);
        return drillHole(st, p, n, lv, b.line, sink);
    }
    const double repeats = cycleRepeats(b, st.motion);
    if (repeats == 0)
        return sink.tooMany(b.line);
    for (double r = 0; r < repeats; ++r) {
        // At the incremental step from the last hole each time.
        // Polar words step the distance and angle from the last hole.
        for (const int k : plane)
            if (b.has(static_cast<Word>(WX + k)))
                p[k] = st.pos[k] + st.axisMm(k, b.value[WX + k]);
        if (b.words & kPolarWords)
            polarTarget(st, b, p[0], p[1]);
        if (!drillHole(st, p, n, lv, b.line, sink))
            return false;
        lv.over = lv.clear;
    }
    return true;
}

} // namespace gcode::detail
