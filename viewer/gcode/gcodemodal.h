#pragma once

// The modal state of a program and its step over one block: the modes the
// codes set, the offsets, and the moves a block makes, handed to a sink.
//
// A sink takes what a block does:
//   bool straight(const double from[3], const double to[3], MoveKind kind, FeedRate feed, std::uint32_t line);
//   bool arc(const ArcWords& w, const double to[3], FeedRate feed, std::uint32_t line);
//   void note(Unknown u, std::uint32_t line);
//   bool tooMany(std::uint32_t line);  // a block that would give more than kMaxPoints points
// each returning false to stop. Every driver steps through the same blocks
// with the same state, so every sink sees the same moves.

#include "figures.h"
#include "gcodearc.h"
#include "gcodecodes.h"
#include "gcodescan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gcode::detail {

struct ModalState {
    /// Where the tool is, in the coordinates in force at the program's start
    /// (the first work system, no offsets); kept unrounded.
    double pos[3] = {0, 0, 0};
    Motion motion = Motion::None;
    int plane = kPlaneXY;
    bool inches = false;
    bool incremental = false;
    bool absoluteCentre = false;
    bool returnToStart = false; ///< G98 against G99
    bool diameter = false;      ///< G7: X words are diameters
    bool ended = false;         ///< past M2 or M30: nothing more runs
    double feed = 0;            ///< the F word in force, in the program's units; 0 before any
    FeedRate::Mode feedMode = FeedRate::PerMinute;
    // Offsets: the program's zero in drawn coordinates is origin.
    int system = 0;
    bool shifted = false; ///< origin is not zero
    double origin[3] = {0, 0, 0};
    double work[kWorkSystems][3] = {};
    double shift[3] = {0, 0, 0};      ///< G92
    double savedShift[3] = {0, 0, 0}; ///< what G92.3 restores
    // The drilling cycle in force, along the plane's normal: the height it
    // began at (drawn, and as the program's words would give it), and its R
    // and depth words, kept from hole to hole and read in the modes of each.
    double cycleStart = 0;
    double cycleStartWord = 0;
    double cycleRetractWord = 0;
    double cycleBottomWord = 0;
    double cycleStep = 0; ///< the Q of a peck cycle
    double cycleCentre[3] = {0, 0, 0}; ///< the I, J, K of a back boring cycle, kept for its next holes
    bool cycleBottomSet = false;
    bool cycleRetractSet = false;
    bool cycleStepSet = false;
    bool cycleMiddleSet = false; ///< the I, J or K along the normal given
    // The last G5 block's P and Q (its end's tangent, in millimetres), for a
    // G5 that follows it without I and J.
    double splineEnd[2] = {0, 0};
    bool splineEndSet = false;

    double toMm(double v) const { return inches ? v * 25.4 : v; }
    /// An axis word's distance in millimetres (X halved under G7).
    double axisMm(int axis, double v) const
    {
        const double mm = toMm(v);
        return axis == 0 && diameter ? mm * 0.5 : mm;
    }
    /// An absolute axis word in drawn coordinates.
    double absolute(int axis, double v) const { return shifted ? axisMm(axis, v) + origin[axis] : axisMm(axis, v); }
    /// What an absolute axis word would be to put the tool at the drawn
    /// coordinate v (absolute()'s inverse).
    double wordOf(int axis, double v) const
    {
        const double mm = shifted ? v - origin[axis] : v;
        const double word = inches ? mm / 25.4 : mm;
        return axis == 0 && diameter ? word * 2 : word;
    }
    /// The feed in force: mm/min, 1/min under G93, mm a turn under G95.
    FeedRate feedRate() const
    {
        return {feedMode == FeedRate::InverseTime ? feed : inches ? feed * 25.4 : feed, feedMode};
    }

    void updateOrigin()
    {
        shifted = false;
        for (int a = 0; a < 3; ++a) {
            origin[a] = work[system][a] + shift[a];
            shifted = shifted || origin[a] != 0;
        }
    }
};

/// Whether the block's polar words @ and ^ place its end, as the controller
/// takes them: in a move in the XY plane, without X and Y words, not in
/// machine coordinates, and away from the program's zero where the angle
/// comes from the position (^ not given, or under G91).
inline bool polarHolds(const ModalState& st, const Block& b)
{
    if (st.plane != kPlaneXY || (b.words & (bit(WX) | bit(WY))) || b.nonModal != NonModal::None)
        return false;
    const bool atZero = st.pos[0] - st.origin[0] == 0 && st.pos[1] - st.origin[1] == 0;
    return !(atZero && (st.incremental || !b.has(WPolarAngle)));
}

/// Where the polar words put the tool in the XY plane (polarHolds), in
/// drawn coordinates: the distance @ from the program's zero and the angle ^
/// in degrees from +X counter-clockwise, each the position's where it is not
/// given; under G91 each added to the position's.
inline void polarTarget(const ModalState& st, const Block& b, double& x, double& y)
{
    constexpr double kDegree = std::numbers::pi / 180.0;
    const double px = st.pos[0] - st.origin[0], py = st.pos[1] - st.origin[1];
    const double along = std::sqrt(px * px + py * py);
    const double toward = std::atan2(py, px) / kDegree;
    const bool hasDistance = b.has(WPolarDistance), hasAngle = b.has(WPolarAngle);
    double distance = hasDistance ? st.toMm(b.value[WPolarDistance]) : along;
    double angle = hasAngle ? b.value[WPolarAngle] : toward;
    if (st.incremental) {
        distance = hasDistance ? along + distance : along;
        angle = hasAngle ? toward + angle : toward;
    }
    x = distance * std::cos(angle * kDegree) + st.origin[0];
    y = distance * std::sin(angle * kDegree) + st.origin[1];
}

/// The end of a block's move: its axis words (absolute or incremental) over
/// the position, or its polar words.
inline void targetOf(const ModalState& st, const Block& b, double target[3])
{
    for (int a = 0; a < 3; ++a) {
        if (!b.has(static_cast<Word>(WX + a)))
            target[a] = st.pos[a];
        else if (b.nonModal == NonModal::MachineCoords)
            target[a] = st.axisMm(a, b.value[WX + a]);
        else
            target[a] = st.incremental ? st.pos[a] + st.axisMm(a, b.value[WX + a]) : st.absolute(a, b.value[WX + a]);
    }
    if (b.words & kPolarWords) [[unlikely]]
        polarTarget(st, b, target[0], target[1]);
}

/// The modes a block sets other than its motion, in the order the
/// controller applies them.
void applyOtherModes(ModalState& st, const Block& b);

/// The motion mode a block sets: a cycle begun starts from the position
/// along the plane's normal.
inline void applyMotion(ModalState& st, Motion m)
{
    if (isCycle(m) && !isCycle(st.motion)) {
        int a, c, n;
        planeAxes(st.plane, a, c, n);
        st.cycleStart = st.pos[n];
        st.cycleStartWord = st.wordOf(n, st.pos[n]);
        st.cycleBottomSet = false;
        st.cycleRetractSet = false;
        st.cycleStepSet = false;
        std::fill(st.cycleCentre, st.cycleCentre + 3, 0.0);
        st.cycleMiddleSet = false;
    }
    if (m != Motion::CubicSpline)
        st.splineEndSet = false;
    st.motion = m;
}

/// The modes a block sets, in the order the controller applies them.
inline void applyModes(ModalState& st, const Block& b)
{
    if (b.has(WF))
        st.feed = b.value[WF];
    if (b.setsModes())
        applyOtherModes(st, b);
    if (b.motion >= 0)
        applyMotion(st, static_cast<Motion>(b.motion));
}

/// What the non-modal offset codes do (G10 L2, L20; G92 and its kin).
void applyOffsets(ModalState& st, const Block& b);

} // namespace gcode::detail

#include "gcodecycle.h"
#include "gcodespline.h"

namespace gcode::detail {

/// A straight move of the block, ending at target.
template <class Sink>
bool straightMove(ModalState& st, const double target[3], MoveKind kind, std::uint32_t line, Sink& sink)
{
    if (!sink.straight(st.pos, target, kind, st.feedRate(), line))
        return false;
    std::copy(target, target + 3, st.pos);
    return true;
}

/// An arc of the block, ending at target.
/// True for a sink that takes only where the moves end.
template <class Sink>
constexpr bool positionsOnly()
{
    if constexpr (requires { Sink::kPositionsOnly; })
        return Sink::kPositionsOnly;
    return false;
}

template <class Sink>
bool arcMove(ModalState& st, const Block& b, const double target[3], Sink& sink)
{
    if constexpr (positionsOnly<Sink>()) {
        // Every arc, drawn round or straight, ends at its target.
        std::copy(target, target + 3, st.pos);
        return true;
    }
    int a, c, n;
    planeAxes(st.plane, a, c, n);
    const bool byRadius = b.has(WR);
    const bool centreA = b.has(static_cast<Word>(WI + a)), centreB = b.has(static_cast<Word>(WI + c));
    if (!byRadius && !centreA && !centreB) {
        sink.note(Unknown::ArcWithoutCentre, b.line);
        return straightMove(st, target, MoveKind::Feed, b.line, sink);
    }
    ArcWords w{};
    std::copy(st.pos, st.pos + 3, w.s);
    w.plane = st.plane;
    if (byRadius) {
        w.flags |= kArcRadius;
        w.v0 = st.toMm(b.value[WR]);
    } else {
        w.flags |= (centreA ? kArcCentreA : 0) | (centreB ? kArcCentreB : 0);
        w.v0 = centreA ? st.toMm(b.value[WI + a]) : 0.0;
        w.v1 = centreB ? st.toMm(b.value[WI + c]) : 0.0;
        if (st.absoluteCentre && st.shifted) {
            w.v0 += st.origin[a];
            w.v1 += st.origin[c];
        }
    }
    if (st.absoluteCentre)
        w.flags |= kArcAbsolute;
    if (st.motion == Motion::Clockwise)
        w.flags |= kArcClockwise;
    // P turns: P - 1 full turns before the end.
    if (b.has(WP) && b.value[WP] >= 2 && b.value[WP] == std::floor(b.value[WP]))
        w.extraTurns = std::min(b.value[WP], 1e12) - 1;
    if (!sink.arc(w, target, st.feedRate(), b.line))
        return false;
    std::copy(target, target + 3, st.pos);
    return true;
}

/// The move to G28's or G30's intermediate point, as a rapid; the return to
/// the machine's home, which the file does not place, is only noted.
template <class Sink>
bool homeMove(ModalState& st, const Block& b, Sink& sink)
{
    if (b.words & kAxisWords) {
        double target[3];
        targetOf(st, b, target);
        if (!straightMove(st, target, MoveKind::Rapid, b.line, sink))
            return false;
    }
    sink.note(Unknown::Home, b.line);
    return true;
}

/// The move of a block in the motion mode in force.
template <class Sink>
bool motionMove(ModalState& st, const Block& b, Sink& sink)
{
    const bool anyAxis = (b.words & kAxisWords) != 0;
    const Motion m = st.motion;
    if (isCycle(m))
        return anyAxis || b.has(WR) ? cycleMove(st, b, sink) : true;
    if (isSpline(m) && b.nonModal != NonModal::MachineCoords) {
        if (!anyAxis)
            return true;
        double target[3];
        targetOf(st, b, target);
        return splineMove(st, b, target, sink);
    }
    if (isArc(m) && b.nonModal != NonModal::MachineCoords) {
        if (!anyAxis && !(b.words & (bit(WI) | bit(WJ) | bit(WK) | bit(WR))))
            return true;
        double target[3];
        targetOf(st, b, target);
        return arcMove(st, b, target, sink);
    }
    if (!anyAxis)
        return true;
    double target[3];
    targetOf(st, b, target);
    if (m == Motion::RigidTap) {
        // The tap goes in and comes back out the way it went.
        const double start[3] = {st.pos[0], st.pos[1], st.pos[2]};
        return straightMove(st, target, MoveKind::Feed, b.line, sink)
               && straightMove(st, start, MoveKind::Feed, b.line, sink);
    }
    if (m == Motion::None && !b.other)
        sink.note(Unknown::NoMotion, b.line);
    return straightMove(st, target, m == Motion::Rapid ? MoveKind::Rapid : MoveKind::Feed, b.line, sink);
}

/// One block over the modal state once its modes are applied: its offsets,
/// its move.
template <class Sink>
bool stepOffsetsAndMove(ModalState& st, const Block& b, Sink& sink)
{
    switch (b.nonModal) {
    case NonModal::Dwell: {
        // The axis words of a dwell of P move the tool, as the controller
        // moves it; a dwell without P is another controller's, whose X is
        // its time.
        if (!b.has(WP) || !(b.words & kAxisWords))
            return true;
        Block move = b;
        move.words &= static_cast<std::uint16_t>(~bit(WP));
        move.nonModal = NonModal::None;
        return stepOffsetsAndMove(st, move, sink);
    }
    case NonModal::SetOffsets:
    case NonModal::ShiftOrigin:
    case NonModal::LocalOffset:
        applyOffsets(st, b);
        return true; // offsets are not moves: the axis words are the offsets'
    case NonModal::ClearShift:
    case NonModal::SuspendShift:
    case NonModal::RestoreShift:
        // These take no axis words: those given move the tool.
        applyOffsets(st, b);
        break;
    case NonModal::Home:
    case NonModal::SecondHome:
        return homeMove(st, b, sink);
    case NonModal::StoreHome:
    case NonModal::None:
    case NonModal::MachineCoords:
        break;
    }
    if (b.other) {
        // A code not understood: its coordinates are drawn as a straight move.
        if (!(b.words & kAxisWords))
            return true;
        double target[3];
        targetOf(st, b, target);
        return straightMove(st, target, st.motion == Motion::Rapid ? MoveKind::Rapid : MoveKind::Feed, b.line, sink);
    }
    return motionMove(st, b, sink);
}

/// One block over the modal state: its modes, its offsets, its move. Polar
/// words that place nothing are noted and left out.
template <class Sink>
bool stepBlock(ModalState& st, const Block& b, Sink& sink)
{
    applyModes(st, b);
    if ((b.words & kPolarWords) && !polarHolds(st, b)) [[unlikely]] {
        sink.note(Unknown::Polar, b.line);
        Block rest = b;
        rest.words &= static_cast<std::uint16_t>(~kPolarWords);
        return stepOffsetsAndMove(st, rest, sink);
    }
    return stepOffsetsAndMove(st, b, sink);
}

/// One block (not idle) through the state into the sink; false when the
/// sink refuses a point. After the end of the program a block only is noted.
template <class Sink>
bool step(ModalState& st, const Block& b, Sink& sink)
{
    if (st.ended) [[unlikely]] {
        // The closing % after the end is where the program's text ends.
        if (!b.closes)
            sink.note(Unknown::AfterEnd, b.line);
        return true;
    }
    const bool going = stepBlock(st, b, sink);
    if (b.ends || b.closes) [[unlikely]]
        st.ended = true;
    return going;
}

} // namespace gcode::detail
