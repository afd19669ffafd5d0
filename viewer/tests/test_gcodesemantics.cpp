// G-code semantics worked out by hand: cycle repeats and planes, P turns,
// offsets that are not moves, G28 and G30, diameter mode, parameters and
// O-word control, silence for what cannot change the path, and the figures
// of the moves.

#include "testfiles.h"
#include "gcodereads.h"
#include "figures.h"
#include "gcode.h"
#include "viewermessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Read = GcodeRead;

Read readProgram(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return readGcode(text);
}

struct Point {
    double x, y, z;
    int kind;          ///< 1 rapid, 0 feed
    std::uint32_t line;
};

struct Fixture {
    const char* name;
    std::vector<std::string> program;
    std::vector<Point> points;
    std::string note; ///< the closing note, empty for none
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class Semantics : public ::testing::TestWithParam<Fixture> {};

TEST_P(Semantics, DrawsAsTheMachineMoves)
{
    const Fixture& f = GetParam();
    const Read r = readProgram(f.program);
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    ASSERT_EQ(r.points.X.size(), f.points.size());
    for (std::size_t k = 0; k < f.points.size(); ++k) {
        SCOPED_TRACE("point " + std::to_string(k + 1));
        EXPECT_DOUBLE_EQ(r.points.X[k], f.points[k].x);
        EXPECT_DOUBLE_EQ(r.points.Y[k], f.points[k].y);
        EXPECT_DOUBLE_EQ(r.points.Z[k], f.points[k].z);
        EXPECT_EQ(r.kinds[k], f.points[k].kind);
        EXPECT_EQ(r.pointLines[k], f.points[k].line);
    }
    if (f.note.empty()) {
        EXPECT_TRUE(r.shown.empty());
    } else {
        ASSERT_EQ(r.shown.size(), 1u);
        EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + f.note + ".");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gcode, Semantics,
    ::testing::Values(
        // Three holes 10 apart: R 8 below the start height 10, the depth 5 below R.
        Fixture{"RepeatsUnderG91",
                {"G0 X0 Y0 Z10", "G91 G81 X10 R-8 Z-5 L3"},
                {{0, 0, 10, 1, 1},
                 {10, 0, 10, 1, 2}, {10, 0, 2, 1, 2}, {10, 0, -3, 0, 2}, {10, 0, 2, 1, 2},
                 {20, 0, 2, 1, 2}, {20, 0, -3, 0, 2}, {20, 0, 2, 1, 2},
                 {30, 0, 2, 1, 2}, {30, 0, -3, 0, 2}, {30, 0, 2, 1, 2}},
                ""},
        Fixture{"FanucKRepeats",
                {"G0 X0 Y0 Z10", "G91 G98 G81 Y5 R-8 Z-5 K2"},
                {{0, 0, 10, 1, 1},
                 {0, 5, 10, 1, 2}, {0, 5, 2, 1, 2}, {0, 5, -3, 0, 2}, {0, 5, 10, 1, 2},
                 {0, 10, 10, 1, 2}, {0, 10, 2, 1, 2}, {0, 10, -3, 0, 2}, {0, 10, 10, 1, 2}},
                ""},
        // G74 taps left-handed, in and out at feed as G84 does.
        Fixture{"LeftHandTapping",
                {"G21 G90 G17 M4 S100", "G0 X1 Z5", "G74 X2 R1 Z-2 F10", "X4", "G98 G74 X6", "G80"},
                {{1, 0, 5, 1, 2},
                 {2, 0, 5, 1, 3}, {2, 0, 1, 1, 3}, {2, 0, -2, 0, 3}, {2, 0, 1, 0, 3},
                 {4, 0, 1, 1, 4}, {4, 0, -2, 0, 4}, {4, 0, 1, 0, 4},
                 {6, 0, 5, 1, 5}, {6, 0, 1, 1, 5}, {6, 0, -2, 0, 5}, {6, 0, 5, 0, 5}},
                ""},
        // G33 feeds in step with the spindle: a straight feed.
        Fixture{"SpindleSynchronisedMove",
                {"G21 G90 G18 M3 S100", "G0 X10 Z5", "G33 Z-5 K1", "G0 Z5"},
                {{10, 0, 5, 1, 2}, {10, 0, -5, 0, 3}, {10, 0, 5, 1, 4}},
                ""},
        // G33.1 taps rigidly: in to the end and out again to where it began.
        Fixture{"RigidTapping",
                {"G21 G90 G17 M3 S100", "G0 X1 Y1 Z5", "G33.1 X3 Z-5 K1", "G0 Z6"},
                {{1, 1, 5, 1, 2}, {3, 1, -5, 0, 3}, {1, 1, 5, 0, 3}, {1, 1, 6, 1, 4}},
                ""},
        // The same hole three times: drawn once.
        Fixture{"RepeatsUnderG90",
                {"G0 X0 Y0 Z10", "G81 X5 Y5 R2 Z-1 L3"},
                {{0, 0, 10, 1, 1}, {5, 5, 10, 1, 2}, {5, 5, 2, 1, 2}, {5, 5, -1, 0, 2}, {5, 5, 2, 1, 2}},
                ""},
        Fixture{"ManyRepeatsUnderG90DrawOnce",
                {"G0 X0 Y0 Z10", "G81 X5 Y5 R2 Z-1 L99999999"},
                {{0, 0, 10, 1, 1}, {5, 5, 10, 1, 2}, {5, 5, 2, 1, 2}, {5, 5, -1, 0, 2}, {5, 5, 2, 1, 2}},
                ""},
        // Drilling along Y in the ZX plane, along X in the YZ plane.
        Fixture{"CycleInG18",
                {"G0 X0 Y10 Z0", "G18 G81 X5 Z7 R2 Y-3"},
                {{0, 10, 0, 1, 1}, {5, 10, 7, 1, 2}, {5, 2, 7, 1, 2}, {5, -3, 7, 0, 2}, {5, 2, 7, 1, 2}},
                ""},
        Fixture{"CycleInG19",
                {"G0 X10 Y0 Z0", "G19 G81 Y4 Z6 R3 X-2"},
                {{10, 0, 0, 1, 1}, {10, 4, 6, 1, 2}, {3, 4, 6, 1, 2}, {-2, 4, 6, 0, 2}, {3, 4, 6, 1, 2}},
                ""},
        // G92 sets where the tool is said to be; G92.2 suspends, G92.3
        // restores, G92.1 clears it; G10 L2 places G55, G53 is the machine's
        // coordinates for one line, G10 L20 makes the position read as given.
        Fixture{"OffsetsAreNotMoves",
                {"G0 X10 Y0 Z0", "G92 X0 Y0", "G1 X5 F100", "G92.2", "X5", "G92.3", "X1", "G92.1",
                 "G10 L2 P2 X100 Y50", "G55 G0 X1 Y1", "G53 G0 X3 Y4", "G10 L20 P0 X0 Y0", "G1 X2", "G54 X2"},
                {{10, 0, 0, 1, 1}, {15, 0, 0, 0, 3}, {5, 0, 0, 0, 5}, {11, 0, 0, 0, 7}, {101, 51, 0, 1, 10},
                 {3, 4, 0, 1, 11}, {5, 4, 0, 0, 13}, {2, 4, 0, 0, 14}},
                ""},
        // G52 sets the offset G92 sets, to its values (under G91 too), the
        // axes not given kept; a later G92 or G52 replaces it.
        Fixture{"LocalOffsetsByG52",
                {"G0 X1 Y1 Z1", "G52 X10 Y5", "G1 X2", "G91 G52 X1", "G90 G1 X3", "G52 X0 Y0 Z0", "G1 X4", "G92 X0",
                 "G52 X1", "G1 X5"},
                {{1, 1, 1, 1, 1}, {12, 1, 1, 0, 3}, {4, 1, 1, 0, 5}, {4, 1, 1, 0, 7}, {6, 1, 1, 0, 10}},
                ""},
        // A code that takes no axis words: those given move the tool in the
        // motion mode in force, after the code. A G4 without P is another
        // controller's dwell, whose X is its time.
        Fixture{"AxisWordsOfCodesThatTakeNone",
                {"G21 G90 G17 F100", "G0 X1", "G4 P0.5 X5 Y2", "G4 X3", "G28.1 X6", "G92 X0", "G92.2 G91 X1",
                 "G90 G92.3 X2", "G92.1 G1 X4"},
                {{1, 0, 0, 1, 2}, {5, 2, 0, 1, 3}, {6, 2, 0, 1, 5}, {7, 2, 0, 1, 7}, {8, 2, 0, 1, 8}, {4, 2, 0, 0, 9}},
                ""},
        // The second part beside the first, where the tool cuts it.
        Fixture{"SecondPartBesideTheFirst",
                {"G0 X0 Y0", "G1 X10", "G0 X50", "G92 X0 Y0", "G1 X10"},
                {{0, 0, 0, 1, 1}, {10, 0, 0, 0, 2}, {50, 0, 0, 1, 3}, {60, 0, 0, 0, 5}},
                ""},
        // The intermediate point as a rapid, the way home not drawn.
        Fixture{"HomeByG28AndG30",
                {"G0 X1 Y1 Z1", "G28 Z5", "G0 X2", "G28", "G91 G30 X1", "G90 G1 X0 F50"},
                {{1, 1, 1, 1, 1}, {1, 1, 5, 1, 2}, {2, 1, 5, 1, 3}, {3, 1, 5, 1, 5}, {0, 1, 5, 0, 6}},
                vmsg::kGcodeHome + " (строк: 3, первая — 2)"},
        // Diameters under G7, radii again under G8.
        Fixture{"LatheDiameterMode",
                {"G7 G0 X20 Z0", "G1 X10 Z-5", "G91 X-2", "G90 G8 X10"},
                {{10, 0, 0, 1, 1}, {5, 0, -5, 0, 2}, {4, 0, -5, 0, 3}, {10, 0, -5, 0, 4}},
                ""},
        // Under G7 the X of an offset is a diameter too: G10 L2, G10 L20, G92.
        Fixture{"LatheDiameterModeOffsets",
                {"G0 X4", "G7", "G10 L2 P1 X10", "G0 X4", "G10 L20 P1 X2", "G0 X4", "G92 X6", "G0 X4"},
                {{4, 0, 0, 1, 1}, {7, 0, 0, 1, 4}, {8, 0, 0, 1, 6}, {7, 0, 0, 1, 8}},
                ""},
        // Spindle, coolant, tool change, dwell, feed, extrusion,
        // temperatures, fans, G92 of E alone, printer probing: no note.
        Fixture{"SilentForWhatCannotChangeThePath",
                {"M3 S1000", "M7 M8", "T1 M6", "G4 P2", "G0 X1 F300 E5", "M104 S200", "M106 S255", "M107", "G92 E0",
                 "G29", "M140 S60", "M82", "G1 X2 E3.2", "M9 M5", "M30"},
                {{1, 0, 0, 1, 5}, {2, 0, 0, 0, 13}},
                ""},
        // The cycles as the controller's own interpreter moves them (each
        // checked against its moves): G83 pecks out to R and back down to
        // 0.254 mm above the depth reached, Q kept for the next hole.
        Fixture{"PecksOfG83OutToR",
                {"G0 X0 Y0 Z10", "G98 G83 X10 Y10 Z-5 R2 Q3 F100", "X20 Q2"},
                {{0, 0, 10, 1, 1},
                 {10, 10, 10, 1, 2}, {10, 10, 2, 1, 2}, {10, 10, -1, 0, 2}, {10, 10, 2, 1, 2}, {10, 10, -0.746, 1, 2},
                 {10, 10, -4, 0, 2}, {10, 10, 2, 1, 2}, {10, 10, -3.746, 1, 2}, {10, 10, -5, 0, 2}, {10, 10, 10, 1, 2},
                 {20, 10, 10, 1, 3}, {20, 10, 2, 1, 3}, {20, 10, 0, 0, 3}, {20, 10, 2, 1, 3}, {20, 10, 0.254, 1, 3},
                 {20, 10, -2, 0, 3}, {20, 10, 2, 1, 3}, {20, 10, -1.746, 1, 3}, {20, 10, -4, 0, 3}, {20, 10, 2, 1, 3},
                 {20, 10, -3.746, 1, 3}, {20, 10, -5, 0, 3}, {20, 10, 10, 1, 3}},
                ""},
        // G73 only backs off 0.254 mm between its pecks.
        Fixture{"PecksOfG73RepeatedUnderG91",
                {"G0 X0 Y0 Z10", "G91 G99 G73 X10 Y10 Z-5 R-8 Q2 L2 F100"},
                {{0, 0, 10, 1, 1},
                 {10, 10, 10, 1, 2}, {10, 10, 2, 1, 2}, {10, 10, 0, 0, 2}, {10, 10, 0.254, 1, 2}, {10, 10, -2, 0, 2},
                 {10, 10, -1.746, 1, 2}, {10, 10, -3, 0, 2}, {10, 10, 2, 1, 2},
                 {20, 20, 2, 1, 2}, {20, 20, 0, 0, 2}, {20, 20, 0.254, 1, 2}, {20, 20, -2, 0, 2},
                 {20, 20, -1.746, 1, 2}, {20, 20, -3, 0, 2}, {20, 20, 2, 1, 2}},
                ""},
        // In inches (0.010 inch back) and along Y in the ZX plane.
        Fixture{"PecksInInchesInG18",
                {"G20 G18 G0 X0 Y0.4 Z0", "G98 G83 X0.4 Z0.4 Y-0.2 R0.08 Q0.1 F10"},
                {{0, 10.16, 0, 1, 1},
                 {10.16, 10.16, 10.16, 1, 2}, {10.16, 2.032, 10.16, 1, 2}, {10.16, -0.508, 10.16, 0, 2},
                 {10.16, 2.032, 10.16, 1, 2}, {10.16, -0.254, 10.16, 1, 2}, {10.16, -3.048, 10.16, 0, 2},
                 {10.16, 2.032, 10.16, 1, 2}, {10.16, -2.794, 10.16, 1, 2}, {10.16, -5.08, 10.16, 0, 2},
                 {10.16, 10.16, 10.16, 1, 2}},
                ""},
        // Out at feed: G84 and G89 to where they return, G85 to R and then
        // at rapid to where it returns (under G99 a rapid that goes nowhere,
        // as the controller gives it); G86 out at rapid. Under G98 over the hole at the
        // height the cycle began at, even after a hole of G99.
        Fixture{"TapAndBoresComeOutAtFeed",
                {"G0 X0 Y0 Z10", "G98 G84 X10 Z-5 R2 F100", "G99 G85 X20 Z-5 R2", "G98 G85 X30 Z-5 R2",
                 "G89 X40 Z-5 R2 P1", "G86 X50 Z-5 R2 P1"},
                {{0, 0, 10, 1, 1},
                 {10, 0, 10, 1, 2}, {10, 0, 2, 1, 2}, {10, 0, -5, 0, 2}, {10, 0, 10, 0, 2},
                 {20, 0, 10, 1, 3}, {20, 0, 2, 1, 3}, {20, 0, -5, 0, 3}, {20, 0, 2, 0, 3}, {20, 0, 2, 1, 3},
                 {30, 0, 10, 1, 4}, {30, 0, 2, 1, 4}, {30, 0, -5, 0, 4}, {30, 0, 2, 0, 4}, {30, 0, 10, 1, 4},
                 {40, 0, 10, 1, 5}, {40, 0, 2, 1, 5}, {40, 0, -5, 0, 5}, {40, 0, 10, 0, 5},
                 {50, 0, 10, 1, 6}, {50, 0, 2, 1, 6}, {50, 0, -5, 0, 6}, {50, 0, 10, 1, 6}},
                ""},
        // G88 stops at the bottom: the operator takes the tool out, the
        // program goes on from where it returns.
        Fixture{"BoreStopLeavesTheToolToTheOperator",
                {"G0 X0 Y0 Z10", "G99 G88 X10 Z-5 R2 P1 F100", "X20", "G80 G0 X0"},
                {{0, 0, 10, 1, 1}, {10, 0, 10, 1, 2}, {10, 0, 2, 1, 2}, {10, 0, -5, 0, 2}, {20, 0, 2, 1, 3},
                 {20, 0, -5, 0, 3}, {0, 0, 2, 1, 4}},
                ""},
        // Where the cycle began below R, each block first goes straight to
        // R, up or down, and comes back to R.
        Fixture{"StartBelowRGoesToRFirst",
                {"G0 X0 Y0 Z1", "G98 G81 X10 Y10 Z-5 R2 F100", "X20", "G99 X30 R4", "X40 R3"},
                {{0, 0, 1, 1, 1}, {0, 0, 2, 1, 2}, {10, 10, 2, 1, 2}, {10, 10, -5, 0, 2}, {10, 10, 2, 1, 2},
                 {10, 10, 2, 1, 3}, {20, 10, 2, 1, 3}, {20, 10, -5, 0, 3}, {20, 10, 2, 1, 3},
                 {20, 10, 4, 1, 4}, {30, 10, 4, 1, 4}, {30, 10, -5, 0, 4}, {30, 10, 4, 1, 4},
                 {30, 10, 3, 1, 5}, {40, 10, 3, 1, 5}, {40, 10, -5, 0, 5}, {40, 10, 3, 1, 5}},
                ""},
        // Otherwise over the holes at the height the tool is at where that is
        // above R, and else at R (G99) or at the start height (G98); out to
        // the start height under G98 whatever height it moved over at.
        Fixture{"OverTheHolesAfterBothReturns",
                {"G0 X0 Y0 Z10", "G99 G81 X1 R7 Z-1", "G98 X2 R2", "G99 X3 R3", "G98 X4 R4"},
                {{0, 0, 10, 1, 1}, {1, 0, 10, 1, 2}, {1, 0, 7, 1, 2}, {1, 0, -1, 0, 2}, {1, 0, 7, 1, 2},
                 {2, 0, 7, 1, 3}, {2, 0, 2, 1, 3}, {2, 0, -1, 0, 3}, {2, 0, 10, 1, 3},
                 {3, 0, 10, 1, 4}, {3, 0, 3, 1, 4}, {3, 0, -1, 0, 4}, {3, 0, 3, 1, 4},
                 {4, 0, 10, 1, 5}, {4, 0, 4, 1, 5}, {4, 0, -1, 0, 5}, {4, 0, 10, 1, 5}},
                ""},
        // Under G99 from above R, then diagonally up to a higher R.
        Fixture{"OverTheHolesUnderG99",
                {"G0 X0 Y0 Z10", "G99 G81 X1 R5 Z-1", "X2 R2", "X3 R4"},
                {{0, 0, 10, 1, 1}, {1, 0, 10, 1, 2}, {1, 0, 5, 1, 2}, {1, 0, -1, 0, 2}, {1, 0, 5, 1, 2},
                 {2, 0, 5, 1, 3}, {2, 0, 2, 1, 3}, {2, 0, -1, 0, 3}, {2, 0, 2, 1, 3},
                 {3, 0, 4, 1, 4}, {3, 0, -1, 0, 4}, {3, 0, 4, 1, 4}},
                ""},
        // G87 bores back: beside the centre by I, J down past the hole to
        // Z, over to the centre, at feed back up to K and down again, then
        // out beside the centre; I, J, K kept for the next hole, which K
        // does not repeat.
        Fixture{"BackBoringByG87",
                {"G0 X0 Y0 Z10", "G98 G87 X10 Y10 Z-12 R2 I1 J0.5 K-4", "G99 X20"},
                {{0, 0, 10, 1, 1},
                 {10, 10, 10, 1, 2}, {10, 10, 2, 1, 2}, {11, 10.5, 2, 1, 2}, {11, 10.5, -12, 1, 2},
                 {10, 10, -12, 1, 2}, {10, 10, -4, 0, 2}, {10, 10, -12, 0, 2}, {11, 10.5, -12, 1, 2},
                 {11, 10.5, 10, 1, 2}, {10, 10, 10, 1, 2},
                 {20, 10, 10, 1, 3}, {20, 10, 2, 1, 3}, {21, 10.5, 2, 1, 3}, {21, 10.5, -12, 1, 3},
                 {20, 10, -12, 1, 3}, {20, 10, -4, 0, 3}, {20, 10, -12, 0, 3}, {21, 10.5, -12, 1, 3},
                 {21, 10.5, 2, 1, 3}, {20, 10, 2, 1, 3}},
                ""},
        // A peck cycle without a step the controller could drill by: one
        // feed to the depth, noted.
        Fixture{"PeckWithoutQ",
                {"G0 X0 Y0 Z10", "G83 X10 Z-5 R2", "X20 Q0", "G73 X30 Q-1"},
                {{0, 0, 10, 1, 1}, {10, 0, 10, 1, 2}, {10, 0, 2, 1, 2}, {10, 0, -5, 0, 2}, {10, 0, 2, 1, 2},
                 {20, 0, 2, 1, 3}, {20, 0, -5, 0, 3}, {20, 0, 2, 1, 3},
                 {30, 0, 2, 1, 4}, {30, 0, -5, 0, 4}, {30, 0, 2, 1, 4}},
                vmsg::kGcodePeckNoStep + " (строк: 3, первая — 2)"},
        // G80 ends the motion mode: X5 is noted and drawn as a feed move.
        Fixture{"G80EndsTheMotionMode",
                {"G0 Z5", "G81 X1 Z-1 R1", "G80", "X5", "Y5"},
                {{0, 0, 5, 1, 1}, {1, 0, 5, 1, 2}, {1, 0, 1, 1, 2}, {1, 0, -1, 0, 2}, {1, 0, 1, 1, 2},
                 {5, 0, 1, 0, 4}, {5, 5, 1, 0, 5}},
                vmsg::kGcodeNoMotion + " (строк: 2, первая — 4)"},
        // M30 ends the program after its line's move: what follows, here a
        // subprogram never called, does not run, and is noted.
        Fixture{"ProgramEndsAtM30",
                {"G21 G90", "G0 X1", "G1 X2 F100 M30", "G1 X5", "%", "O2000 (SUB)", "G1 Y4", "M99"},
                {{1, 0, 0, 1, 2}, {2, 0, 0, 0, 3}},
                vmsg::kGcodeAfterEnd + " (строк: 3, первая — 4)"},
        // Parameters, expressions and O-word control: the points are the
        // controller's moves for the same programs; each point's line is
        // the line that ran.
        // The parameters that tell the state, read before the line's own
        // modes take effect: the position in the coordinates and units in
        // force (a radius in G7) or in the machine's, the work system, the
        // units and the distance mode.
        Fixture{"PositionAndModesFromTheState",
                {"G21 G90 F100", "G10 L2 P1 X10 Y20", "G54", "G0 X1 Y2 Z3", "G92 X0",
                 "G1 X[#5420+5] Y[#5421] Z[#5422]", "G1 X[#<_x>] Y[#<_y>+1] Z[#<_z>]", "G20", "G1 X[#5420] Y[#<_y>]",
                 "G21 G91 G1 X[#<_x>] Y1", "G90 G1 X[#<_abs_x>] Y[#<_metric>] Z[#<_incremental>]"},
                {{11, 22, 3, 1, 4}, {16, 22, 3, 0, 6}, {16, 23, 3, 0, 7}, {16, 23, 3, 0, 9}, {16.197, 24, 3, 0, 10},
                 {27.197, 21, 1, 0, 11}},
                ""},
        Fixture{"WorkSystemAndDiameterFromTheState",
                {"G21 G90 F100", "G0 X4 Y2 Z3", "G1 X[#5220] Y[#<_coord_system>] Z[#<_imperial>]", "G55",
                 "G1 X[#5220] Y[#<_coord_system>/10] Z[#<_absolute>]", "G59.3 G1 X[#<_coord_system>/10]",
                 "G54 G7 G1 X8", "G1 Y[#5420] Z[#<_x>]", "G8", "G52 X1", "G1 Y[#5420] Z[#<_abs_x>]"},
                {{4, 2, 3, 1, 2}, {1, 540, 0, 0, 3}, {2, 55, 1, 0, 5}, {55, 55, 1, 0, 6}, {4, 55, 1, 0, 7},
                 {4, 4, 4, 0, 8}, {4, 3, 4, 0, 11}},
                ""},
        Fixture{"AssignmentsTakeEffectOnceTheirLineIsRead",
                {"G21 G90 F100", "#1 = 5", "#2 = [#1 * 2] #1 = 7", "G1 X#1 Y#2 #1 = 1", "G1 X#1 Y-#2"},
                {{7, 10, 0, 0, 4}, {1, -10, 0, 0, 5}},
                ""},
        Fixture{"ExpressionsAsTheControllerWorksThemOut",
                {"G21 G90 F100", "G1 X[2**3] Y[7 MOD 3] Z[-1]", "G1 X[ATAN[1]/[1]] Y[SQRT[16]] Z[FIX[-2.5]]",
                 "G1 X[1 + 2 * 3] Y[2 - 3 - 4] Z[1 LT 2]", "G0 X[-2**2] Y[ROUND[-2.5]] Z[-10 MOD 3]",
                 "G1 X [ 2**3**2 ] Y[1 EQ 1.00001] Z[0 OR 2 AND 0]",
                 "G1 X[ACOS[0] + ASIN[-1]] Y[COS[180]] Z[EXP[0] + LN[1]]", "#2 = 3", "#3 = 5",
                 "g1 x#[1+1] y##2 z##[1 + 1]"},
                {{8, 1, -1, 0, 2}, {45, 4, -3, 0, 3}, {7, -5, 1, 0, 4}, {4, -3, 2, 1, 5}, {64, 1, 0, 0, 6},
                 {0, -1, 1, 0, 7}, {3, 5, 5, 0, 10}},
                ""},
        Fixture{"NamedParametersLocalToTheirCall",
                {"G21 G90 F100", "#<depth> = 2.5", "#<_safe> = 10", "o<peck> sub", "  #<depth> = 99",
                 "  G1 Z-#<depth>", "  G0 Z#<_safe>", "  #<_safe> = 20", "o<peck> endsub", "G0 X1 Z#<_safe>",
                 "o<peck> call", "G1 X2 Z-#<Depth>", "G0 Z#<_SAFE>"},
                {{1, 0, 10, 1, 10}, {1, 0, -99, 0, 6}, {1, 0, 10, 1, 7}, {2, 0, -2.5, 0, 12}, {2, 0, 20, 1, 13}},
                ""},
        Fixture{"SubroutineArgumentsAndTheValueReturned",
                {"G21 G90 F100", "#1 = 7", "o10 sub", "  G1 X#1 Y#2", "  #5 = 9", "  o10 return [#1 + #2]",
                 "  G1 X99", "o10 endsub", "o10 call [1] [2]", "G1 X#<_value> Y#5 Z#1", "o10 call [4] [-1]",
                 "G1 X#<_value>"},
                {{1, 2, 0, 0, 4}, {3, 0, 7, 0, 10}, {4, -1, 7, 0, 4}, {3, -1, 7, 0, 12}},
                ""},
        Fixture{"WhileWithContinueAndBreak",
                {"G21 G90 F100", "#1 = 0", "o20 while [#1 LT 5]", "  #1 = [#1 + 1]", "  o21 if [#1 EQ 2]",
                 "    o20 continue", "  o21 endif", "  o22 if [#1 EQ 4]", "    o20 break", "  o22 endif", "  G1 X#1",
                 "o20 endwhile", "G1 Y1"},
                {{1, 0, 0, 0, 11}, {3, 0, 0, 0, 11}, {3, 1, 0, 0, 13}},
                ""},
        Fixture{"RepeatAndDoWhile",
                {"G21 G90 F100", "o30 repeat [3]", "  G91 G1 X1", "o30 endrepeat", "G90", "#2 = 2", "o40 do",
                 "  G1 Y#2", "  #2 = [#2 - 1]", "o40 while [#2 GT 0]", "o50 repeat [0]", "  G1 Z9", "o50 endrepeat"},
                {{1, 0, 0, 0, 3}, {2, 0, 0, 0, 3}, {3, 0, 0, 0, 3}, {3, 2, 0, 0, 8}, {3, 1, 0, 0, 8}},
                ""},
        Fixture{"BranchesOfAnIf",
                {"G21 G90 F100", "#1 = 2", "o50 if [#1 EQ 1]", "  G1 X1", "o50 elseif [#1 EQ 2]", "  G1 X2",
                 "o50 elseif [#1 GT 0]", "  G1 X3", "o50 else", "  G1 X4", "o50 endif", "O60 IF [#1 GT 5]", "  G1 Y1",
                 "O60 ELSE", "  G1 Y2", "O60 ENDIF"},
                {{2, 0, 0, 0, 6}, {2, 2, 0, 0, 15}},
                ""},
        Fixture{"SubroutinesWithinLoopsAndCalls",
                {"G21 G90 F100", "o<hole> sub", "  G0 X#1 Y#2 Z2", "  G1 Z-1", "  G0 Z2", "o<hole> endsub",
                 "o<row> sub", "  #3 = 0", "  o1 while [#3 LT 3]", "    o<hole> call [#3 * 10] [#1]",
                 "    #3 = [#3 + 1]", "  o1 endwhile", "o<row> endsub", "o<row> call [0]", "o<row> call [15]",
                 "G0 Z10"},
                {{0, 0, 2, 1, 3}, {0, 0, -1, 0, 4}, {0, 0, 2, 1, 5}, {10, 0, 2, 1, 3}, {10, 0, -1, 0, 4},
                 {10, 0, 2, 1, 5}, {20, 0, 2, 1, 3}, {20, 0, -1, 0, 4}, {20, 0, 2, 1, 5}, {0, 15, 2, 1, 3},
                 {0, 15, -1, 0, 4}, {0, 15, 2, 1, 5}, {10, 15, 2, 1, 3}, {10, 15, -1, 0, 4}, {10, 15, 2, 1, 5},
                 {20, 15, 2, 1, 3}, {20, 15, -1, 0, 4}, {20, 15, 2, 1, 5}, {20, 15, 10, 1, 16}},
                ""},
        // Subprograms by program number: M98 calls O of its P, L times, and
        // M99 goes back; the parameters are the program's. A call of a
        // number not in the file is noted and passed; a subprogram never
        // called, after M30, does not run.
        Fixture{"SubprogramsCalledByM98",
                {"O0001 (MAIN)", "G21 G90 G17 F100", "G0 X0 Y0 Z1", "#1 = 0", "M98 P2000 L2", "M98 P100", "G0 X50",
                 "M30", "O2000 (A STEP)", "#1 = [#1 + 1]", "G91 G1 X10 Z1", "M98 P3000", "G90", "M99", "O3000",
                 "G91 G1 Y5", "G90", "M99", "O4000", "G1 Z9", "M99"},
                {{0, 0, 1, 1, 3}, {10, 0, 2, 0, 11}, {10, 5, 2, 0, 16}, {20, 5, 3, 0, 11}, {20, 10, 3, 0, 16},
                 {50, 10, 3, 1, 7}},
                vmsg::kGcodeSubprograms + " (строк: 1, первая — 6); " + vmsg::kGcodeAfterEnd
                    + " (строк: 2, первая — 20)"},
        // A program that opens with % ends at the next %, the one after an
        // end being no line left out; a % that opens nothing is passed.
        Fixture{"ClosingPercentEndsTheProgram",
                {"%", "G21 G90 F100", "G1 X1", "% (end)", "G1 X5"},
                {{1, 0, 0, 0, 3}},
                vmsg::kGcodeAfterEnd + " (строк: 1, первая — 5)"},
        Fixture{"PercentAfterTheEnd",
                {"%", "O0001", "G21 G90 F100", "G1 X1", "M30", "%"},
                {{1, 0, 0, 0, 4}},
                ""},
        Fixture{"PercentThatOpensNothing",
                {"G21 G90 F100", "G1 X1", "%", "G1 X5", "%", "G1 X6"},
                {{1, 0, 0, 0, 2}, {5, 0, 0, 0, 4}, {6, 0, 0, 0, 6}},
                ""},
        // Another controller's tape: the main program and, after its end and
        // closing %, the subprogram it calls, which runs.
        Fixture{"MainProgramAndItsSubprogramOnOneTape",
                {"%", "O0001 (TEST)", "N10 G21 G17 G40 G80 G90 G94", "N20 T1 M6", "N30 G54 G0 X0 Y0 S1200 M3",
                 "N40 G43 H1 Z50.", "N50 M98 P1001", "N60 G28 G91 Z0", "N70 M30", "%", "O1001 (SUB)",
                 "N100 G0 X10 Y10 Z5", "N110 G1 Z-1 F100", "N120 X20", "N130 M99", "%"},
                {{0, 0, 0, 1, 5}, {0, 0, 50, 1, 6}, {10, 10, 5, 1, 12}, {10, 10, -1, 0, 13}, {20, 10, -1, 0, 14},
                 {20, 10, -1, 1, 8}},
                vmsg::kGcodeHome + " (строк: 1, первая — 8)"},
        // A program number met on the way is passed, and M99 outside a call
        // ends the program.
        Fixture{"M99OutsideACallEndsTheProgram",
                {"G21 G90 F100", "G0 X1", "O2000", "G1 Y1", "M99", "M98 P2000", "G1 X9"},
                {{1, 0, 0, 1, 2}, {1, 1, 0, 0, 4}},
                vmsg::kGcodeAfterEnd + " (строк: 2, первая — 6)"},
        // Polar words in the XY plane: the distance @ from the program's
        // zero (G55's, then G92's) and the angle ^ from +X, each the
        // position's where not given; under G91 added to the position's, hole
        // by hole in a cycle's repeats.
        Fixture{"PolarCoordinates",
                {"G21 G90 G17 F100", "G10 L2 P2 X10 Y5", "G0 X3 Y4 Z5", "G1 @10 ^30", "^90", "@5", "G91 G1 @2 ^90",
                 "G90 G55 G0 @4 ^0", "G92 X0 Y0", "G1 @1 ^270", "G92.1 G54", "G0 X5 Y0",
                 "G91 G81 @5 ^90 R-2 Z-3 L2", "G80 G90 G0 @[2*3] ^-45 Z5"},
                {{3, 4, 5, 1, 3}, {8.66, 5, 5, 0, 4}, {0, 10, 5, 0, 5}, {0, 5, 5, 0, 6}, {-7, 0, 5, 0, 7},
                 {14, 5, 5, 1, 8}, {14, 4, 5, 0, 10}, {5, 0, 5, 1, 12},
                 {0, 10, 5, 1, 13}, {0, 10, 3, 1, 13}, {0, 10, 0, 0, 13}, {0, 10, 3, 1, 13},
                 {-15, 0, 3, 1, 13}, {-15, 0, 0, 0, 13}, {-15, 0, 3, 1, 13}, {4.243, -4.243, 5, 1, 14}},
                ""},
        // Where the controller stops: an angle from the position at the
        // zero, G91 at the zero, with X, outside G17, with G53, off a move.
        // The polar words are left out, the rest of the line moves.
        Fixture{"PolarWordsThatPlaceNothing",
                {"G21 G90 G17 F100", "G0 X0 Y0 Z1", "G1 @5 Z2", "G91 G1 @1 ^0 Z1", "G90 G1 X1 @5 ^0",
                 "G18 G1 @3 ^90 Z4", "G17 G53 G0 @1 ^90 Z5", "G92 @1 ^90", "G1 @2 ^180"},
                {{0, 0, 1, 1, 2}, {0, 0, 2, 0, 3}, {0, 0, 3, 0, 4}, {1, 0, 3, 0, 5}, {1, 0, 4, 0, 6},
                 {1, 0, 5, 1, 7}, {-2, 0, 5, 0, 9}},
                vmsg::kGcodePolar + " (строк: 6, первая — 3)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pecks of an inch program stepped in inches, as the controller steps
// them: eleven pecks of 0.05 in from R0 and the last feed to Z-0.6 (in
// millimetres the steps would fall short of the bottom and peck once more).
TEST(Gcode, PecksOfAnInchProgramEndOnItsBottom)
{
    const Read r = readProgram({"G20 G0 X0 Y0 Z1", "G99 G73 X1 R0 Z-0.6 Q0.05"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    ASSERT_EQ(r.points.Z.size(), 27u);
    EXPECT_DOUBLE_EQ(r.points.Z[2], 0);
    for (int k = 1; k <= 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(r.points.Z[1 + 2 * k], -0.05 * k * 25.4, 1e-9);
        EXPECT_EQ(r.kinds[1 + 2 * k], 0);
        EXPECT_NEAR(r.points.Z[2 + 2 * k], (-0.05 * k + 0.01) * 25.4, 1e-9);
        EXPECT_EQ(r.kinds[2 + 2 * k], 1);
    }
    EXPECT_DOUBLE_EQ(r.points.Z[25], -15.24);
    EXPECT_EQ(r.kinds[25], 0);
    EXPECT_DOUBLE_EQ(r.points.Z[26], 0);
}

TEST(Gcode, PTurnsAddFullTurnsBeforeTheEndWithTheHelixEven)
{
    // Three turns of radius 5 down 6 mm: 2 mm a turn.
    const Read r = readProgram({"G0 X5 Y0 Z0", "G3 X5 Y0 Z-6 I-5 P3 F60"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    const std::size_t n = r.points.X.size();
    ASSERT_GT(n, 30u);
    double swept = 0;
    for (std::size_t k = 1; k < n; ++k) {
        EXPECT_NEAR(std::hypot(r.points.X[k], r.points.Y[k]), 5, 0.01);
        double d = std::atan2(r.points.Y[k], r.points.X[k]) - std::atan2(r.points.Y[k - 1], r.points.X[k - 1]);
        if (d < -std::numbers::pi)
            d += 2 * std::numbers::pi;
        EXPECT_GT(d, 0);
        swept += d;
        // The helix descends evenly with the angle.
        EXPECT_NEAR(r.points.Z[k], -swept / (2 * std::numbers::pi) * 2, 0.002);
    }
    EXPECT_NEAR(swept, 6 * std::numbers::pi, 1e-9);
    EXPECT_DOUBLE_EQ(r.points.Z[n - 1], -6);
    // The length along the helix: 3 turns of 10 pi around, 6 down.
    const double length = std::sqrt(std::pow(30 * std::numbers::pi, 2) + 36);
    EXPECT_EQ(r.figures.feedNm, std::llround(length * 1e6));
    // A half circle clockwise and one more turn.
    const Read half = readProgram({"G0 X5 Y0", "G2 X-5 Y0 I-5 J0 P2 F60"});
    ASSERT_EQ(half.outcome, ReadOutcome::Read);
    EXPECT_EQ(half.figures.feedNm, std::llround(15 * std::numbers::pi * 1e6));
    EXPECT_DOUBLE_EQ(half.points.X.back(), -5);
}

// Distance from q to the segment from a to b, in the XY plane.
double toSegment(const double q[2], const double a[2], const double b[2])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(q[0] - a[0] - t * dx, q[1] - a[1] - t * dy);
}

// G5.1 and G5 splines: the quadratic by its control point I, J from the
// start; the cubic by I, J from the start and P, Q from the end, a G5
// without I and J going on along the last one's end tangent. Every point
// lies on the curve, and the curve within 0.01 mm of the chords.
TEST(Gcode, SplinesAreDrawnWithinTheTolerance)
{
    const Read r = readProgram({"G0 X0 Y0 Z0", "G5.1 X10 Y0 I5 J5 F100", "G5 X20 Y0 I2 J3 P-2 Q3", "G5 X30 Y-4 Z-3 P-1 Q-1"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_TRUE(r.shown.empty());
    struct Curve {
        std::uint32_t line;
        std::vector<std::array<double, 2>> control;
        double z0, z1;
    };
    const std::vector<Curve> curves = {
        {2, {{0, 0}, {5, 5}, {10, 0}}, 0, 0},
        {3, {{10, 0}, {12, 3}, {18, 3}, {20, 0}}, 0, 0},
        {4, {{20, 0}, {22, -3}, {29, -5}, {30, -4}}, 0, -3},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.line);
        // The curve at t.
        const auto at = [&](double t, double out[2]) {
            const double u = 1 - t;
            for (int i = 0; i < 2; ++i)
                out[i] = c.control.size() == 3
                             ? u * u * c.control[0][i] + 2 * u * t * c.control[1][i] + t * t * c.control[2][i]
                             : u * u * u * c.control[0][i] + 3 * u * u * t * c.control[1][i]
                                   + 3 * u * t * t * c.control[2][i] + t * t * t * c.control[3][i];
        };
        std::vector<std::array<double, 3>> chord{{c.control[0][0], c.control[0][1], c.z0}};
        for (std::size_t k = 0; k < r.points.X.size(); ++k)
            if (r.pointLines[k] == c.line)
                chord.push_back({r.points.X[k], r.points.Y[k], r.points.Z[k]});
        ASSERT_GT(chord.size(), 10u);
        EXPECT_DOUBLE_EQ(chord.back()[0], c.control.back()[0]);
        EXPECT_DOUBLE_EQ(chord.back()[1], c.control.back()[1]);
        EXPECT_DOUBLE_EQ(chord.back()[2], c.z1);
        // The points on the curve (to their rounding), in order.
        double t = 0;
        for (std::size_t k = 1; k < chord.size(); ++k) {
            double best = 1e9, bestT = t;
            for (double s = t; s <= 1.0 + 1e-12; s += 1e-5) {
                double q[2];
                at(std::min(s, 1.0), q);
                const double d = std::hypot(q[0] - chord[k][0], q[1] - chord[k][1]);
                if (d < best)
                    best = d, bestT = s;
            }
            EXPECT_LT(best, 0.0012) << "point " << k;
            t = bestT;
            // The third axis evenly along the parameter.
            EXPECT_NEAR(chord[k][2], c.z0 + (c.z1 - c.z0) * std::min(t, 1.0), 0.002);
        }
        // The curve near the chords.
        for (double s = 0; s <= 1; s += 1e-3) {
            double q[2];
            at(s, q);
            double best = 1e9;
            for (std::size_t k = 1; k < chord.size(); ++k) {
                const double a[2] = {chord[k - 1][0], chord[k - 1][1]}, b[2] = {chord[k][0], chord[k][1]};
                best = std::min(best, toSegment(q, a, b));
            }
            EXPECT_LT(best, 0.01) << "t " << s;
        }
        EXPECT_EQ(r.kinds[r.points.X.size() - 1], 0);
    }
}

TEST(GcodeFigures, LengthsTimesAndExtentsOfTheMoves)
{
    struct Case {
        const char* name;
        std::vector<std::string> program;
        std::int64_t feedNm, rapidNm, feedTimeNs, untimedFeedNm;
        std::uint32_t untimedFirstLine;
        std::int64_t perRevolutionNm = 0;
        std::uint32_t perRevolutionFirstLine = 0;
    };
    const Case cases[] = {
        // 40 mm at 100 mm/min: 24 s.
        {"square", {"G1 X10 F100", "Y10", "X0", "Y0"}, 40'000'000, 0, 24'000'000'000, 0, 0},
        // 2 pi 5 = 31.416 mm, the rapid to its start counted apart.
        {"circle", {"G0 X5 Y0", "G2 I-5 J0 F100"}, 31'415'927, 5'000'000, 18'849'556'000, 0, 0},
        // An inch program: 1 inch at 10 inches a minute, 6 s.
        {"inches", {"G20 G1 X1 F10"}, 25'400'000, 0, 6'000'000'000, 0, 0},
        // A move before any F is not timed.
        {"before F", {"G1 X3", "G1 X4 F60", "G0 X0"}, 4'000'000, 4'000'000, 1'000'000'000, 3'000'000, 1},
        // A drilling cycle: rapids over and back, the feed into the hole.
        {"cycle", {"G0 X0 Y0 Z10", "G81 X3 Y4 R2 Z-1 F30"}, 3'000'000, 10'000'000 + 5'000'000 + 8'000'000 + 3'000'000,
         6'000'000'000, 0, 0},
        // Inverse time: each move takes 1/F minutes, whatever its length (and
        // its units); back under G94, F per minute again.
        {"inverse time", {"G93 G1 X10 F2", "G20 X1 F4", "G94 G21 X0 F60"}, 10'000'000 + 15'400'000 + 25'400'000, 0,
         30'000'000'000 + 15'000'000'000 + 25'400'000'000, 0, 0},
        // A feed a turn: the spindle's speed is not followed, so not timed.
        {"per revolution", {"G1 X1 F60", "G95 X5 F0.2", "G3 X5 Y0 I-2.5 J0", "G94 G1 X6 F60"},
         1'000'000 + 4'000'000 + 15'707'963 + 1'000'000, 0, 2'000'000'000, 0, 0, 19'707'963, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readProgram(c.program);
        ASSERT_EQ(r.outcome, ReadOutcome::Read);
        EXPECT_TRUE(r.figures.gcode);
        EXPECT_EQ(r.figures.feedNm, c.feedNm);
        EXPECT_EQ(r.figures.rapidNm, c.rapidNm);
        EXPECT_NEAR(static_cast<double>(r.figures.feedTimeNs), static_cast<double>(c.feedTimeNs), 1000);
        EXPECT_EQ(r.figures.untimedFeedNm, c.untimedFeedNm);
        EXPECT_EQ(r.figures.untimedFirstLine, c.untimedFirstLine);
        EXPECT_EQ(r.figures.perRevolutionNm, c.perRevolutionNm);
        EXPECT_EQ(r.figures.perRevolutionFirstLine, c.perRevolutionFirstLine);
    }
    const Read square = readProgram({"G1 X10 F100", "Y10", "X0", "Y0"});
    EXPECT_TRUE(square.figures.anyPoint);
    EXPECT_EQ(square.figures.max[0], 10);
    EXPECT_EQ(square.figures.max[1], 10);
    EXPECT_EQ(square.figures.min[0], 0);
}

} // namespace
