#pragma once

#include <array>
#include <cstddef>

// The G and M codes a program may hold, by modal group: what each one sets,
// in one table, so that every code is interpreted in one place.

#include <cstdint>

namespace gcode::detail {

/// A G or M code in tenths: G1 is 10, G90.1 is 901, G59.3 is 593.
constexpr int tenths(int whole, int tenth = 0) { return whole * 10 + tenth; }

/// The planes by their codes: XY (G17), ZX (G18), YZ (G19).
inline constexpr int kPlaneXY = 17;
inline constexpr int kPlaneZX = 18;
inline constexpr int kPlaneYZ = 19;

/// The motion group (G0-G3 and the drilling cycles, ended by G80), by its
/// codes in tenths.
enum class Motion : std::int16_t {
    Rapid = tenths(0),
    Feed = tenths(1),
    Clockwise = tenths(2),
    CounterClockwise = tenths(3),
    CubicSpline = tenths(5),
    QuadraticSpline = tenths(5, 1),
    RigidTap = tenths(33, 1), ///< in to the end at feed and back out to where it began
    None = tenths(80), ///< no motion mode in force: at the program's start and after G80
    PeckHighSpeed = tenths(73),
    Drill = tenths(81),
    DrillDwell = tenths(82),
    Peck = tenths(83),
    Tap = tenths(84),
    Bore = tenths(85),
    BoreStop = tenths(86),
    BoreBack = tenths(87),
    BoreDwellStop = tenths(88),
    BoreDwell = tenths(89),
};

inline bool isCycle(Motion m) { return m == Motion::PeckHighSpeed || (m >= Motion::Drill && m <= Motion::BoreDwell); }
inline bool isArc(Motion m) { return m == Motion::Clockwise || m == Motion::CounterClockwise; }
inline bool isSpline(Motion m) { return m == Motion::CubicSpline || m == Motion::QuadraticSpline; }
/// A motion whose blocks leave nothing in the state but where the tool ends
/// (no cycle's levels, no spline's tangent).
inline bool endsWhereWritten(Motion m) { return !isCycle(m) && !isSpline(m) && m != Motion::RigidTap; }

/// The non-modal codes (one line only).
enum class NonModal : std::uint8_t {
    None,
    Dwell,          ///< G4: P its time (without P, another controller's: X its time)
    SetOffsets,     ///< G10 (L2, L20 work offsets; L1, L10, L11 tool table)
    Home,           ///< G28
    SecondHome,     ///< G30
    StoreHome,      ///< G28.1, G30.1: the position stored (not followed)
    MachineCoords,  ///< G53
    ShiftOrigin,    ///< G92
    LocalOffset,    ///< G52: the offset G92 sets, given as its values
    ClearShift,     ///< G92.1
    SuspendShift,   ///< G92.2
    RestoreShift,   ///< G92.3
};

/// What a code does, by group.
enum class Group : std::uint8_t {
    Motion,      ///< value: a Motion
    Plane,       ///< value: 17, 18, 19
    Units,       ///< value: 1 inches, 0 millimetres
    Distance,    ///< value: 1 incremental, 0 absolute
    ArcDistance, ///< value: 1 absolute centres (G90.1), 0 incremental (G91.1)
    Return,      ///< value: 1 to the start height (G98), 0 to R (G99)
    Diameter,    ///< value: 1 X words are diameters (G7), 0 radii (G8)
    WorkSystem,  ///< value: 0 for G54 ... 8 for G59.3
    FeedMode,    ///< value: a FeedRate::Mode (G94, G93, G95)
    NonModal,    ///< value: a NonModal
    Silent,      ///< nothing the drawing could show: compensation off, tool length, path and feed modes, probing
    Compensation, ///< G41, G42: not understood
    Rotation,    ///< G68: not understood
    Macro,       ///< G65-G67: not understood
    Unknown,     ///< not understood: named in the closing note
};

struct Code {
    Group group = Group::Unknown;
    int value = 0;
};

/// The table of G codes (in tenths).
constexpr Code gCodeOf(int t)
{
    switch (t) {
    case tenths(0): case tenths(1): case tenths(2): case tenths(3): case tenths(5): case tenths(5, 1): case tenths(80):
    case tenths(73): case tenths(81): case tenths(82): case tenths(83): case tenths(84):
    case tenths(85): case tenths(86): case tenths(87): case tenths(88): case tenths(89):
        return {Group::Motion, t};
    case tenths(74): return {Group::Motion, static_cast<int>(Motion::Tap)}; // left-hand: drawn as G84
    case tenths(33): return {Group::Motion, static_cast<int>(Motion::Feed)}; // in step with the spindle
    case tenths(33, 1): return {Group::Motion, static_cast<int>(Motion::RigidTap)};
    case tenths(17): return {Group::Plane, kPlaneXY};
    case tenths(18): return {Group::Plane, kPlaneZX};
    case tenths(19): return {Group::Plane, kPlaneYZ};
    case tenths(20): return {Group::Units, 1};
    case tenths(21): return {Group::Units, 0};
    case tenths(90): return {Group::Distance, 0};
    case tenths(91): return {Group::Distance, 1};
    case tenths(90, 1): return {Group::ArcDistance, 1};
    case tenths(91, 1): return {Group::ArcDistance, 0};
    case tenths(98): return {Group::Return, 1};
    case tenths(99): return {Group::Return, 0};
    case tenths(7): return {Group::Diameter, 1};
    case tenths(8): return {Group::Diameter, 0};
    case tenths(54): return {Group::WorkSystem, 0};
    case tenths(55): return {Group::WorkSystem, 1};
    case tenths(56): return {Group::WorkSystem, 2};
    case tenths(57): return {Group::WorkSystem, 3};
    case tenths(58): return {Group::WorkSystem, 4};
    case tenths(59): return {Group::WorkSystem, 5};
    case tenths(59, 1): return {Group::WorkSystem, 6};
    case tenths(59, 2): return {Group::WorkSystem, 7};
    case tenths(59, 3): return {Group::WorkSystem, 8};
    case tenths(4): return {Group::NonModal, static_cast<int>(NonModal::Dwell)};
    case tenths(10): return {Group::NonModal, static_cast<int>(NonModal::SetOffsets)};
    case tenths(28): return {Group::NonModal, static_cast<int>(NonModal::Home)};
    case tenths(30): return {Group::NonModal, static_cast<int>(NonModal::SecondHome)};
    case tenths(28, 1): case tenths(30, 1): return {Group::NonModal, static_cast<int>(NonModal::StoreHome)};
    case tenths(53): return {Group::NonModal, static_cast<int>(NonModal::MachineCoords)};
    case tenths(92): return {Group::NonModal, static_cast<int>(NonModal::ShiftOrigin)};
    case tenths(52): return {Group::NonModal, static_cast<int>(NonModal::LocalOffset)};
    case tenths(92, 1): return {Group::NonModal, static_cast<int>(NonModal::ClearShift)};
    case tenths(92, 2): return {Group::NonModal, static_cast<int>(NonModal::SuspendShift)};
    case tenths(92, 3): return {Group::NonModal, static_cast<int>(NonModal::RestoreShift)};
    // Exact stop, compensation off, tool length, path control, polar and
    // rotation cancel, feed and spindle modes, printer probing: the path
    // drawn is the same with or without them.
    case tenths(9): case tenths(15): case tenths(29): case tenths(40): case tenths(43): case tenths(43, 1):
    case tenths(43, 4): case tenths(44): case tenths(49): case tenths(61): case tenths(61, 1):
    case tenths(64): case tenths(69): case tenths(96): case tenths(97):
        return {Group::Silent, 0};
    case tenths(94): return {Group::FeedMode, 0};
    case tenths(93): return {Group::FeedMode, 1};
    case tenths(95): return {Group::FeedMode, 2};
    case tenths(41): case tenths(42): return {Group::Compensation, 0};
    case tenths(68): case tenths(68, 1): case tenths(68, 2): return {Group::Rotation, 0};
    case tenths(65): case tenths(66): case tenths(66, 1): case tenths(67): return {Group::Macro, 0};
    default: return {Group::Unknown, 0};
    }
}

/// gCodeOf for the codes below G100 looked up in a table made from it.
inline Code gCode(int t)
{
    static constexpr auto kTable = [] {
        std::array<Code, 1000> table{};
        for (int k = 0; k < 1000; ++k)
            table[static_cast<std::size_t>(k)] = gCodeOf(k);
        return table;
    }();
    return t >= 0 && t < 1000 ? kTable[static_cast<std::size_t>(t)] : gCodeOf(t);
}

/// M codes that call or end subprograms (M97, M98, M99); every other M code
/// (spindle, coolant, tool change, temperatures, fans, program end) has no
/// bearing on the path.
inline bool isSubprogramM(int t) { return t == tenths(97) || t == tenths(98) || t == tenths(99); }
/// M2 and M30 end the program: what follows them does not run.
inline bool isProgramEndM(int t) { return t == tenths(2) || t == tenths(30); }

/// G10's L words for the work offsets: the values themselves (L2) or the
/// values that make the current position read as given (L20); L1, L10 and
/// L11 set the tool table.
inline constexpr int kSetWorkOffset = 2;
inline constexpr int kSetWorkOffsetHere = 20;
inline bool isToolTableL(int l) { return l == 1 || l == 10 || l == 11; }

/// Work systems G54 to G59.3.
inline constexpr int kWorkSystems = 9;

} // namespace gcode::detail
