// G-code programs: detection, comments, motion, arcs in three planes, units,
// incremental coordinates, drilling cycles and the closing note.

#include "testfiles.h"
#include "gcodereads.h"
#include "animation.h"
#include "figures.h"
#include "gcode.h"
#include "loader.h"
#include "viewermessages.h"
#include "prorisovka.h"
#include "readermessages.h"
#include "rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using Read = GcodeRead;

/// The options the viewer reads file no. 1 with.
ContourReadOptions options() { return viewerReadOptions(1); }

/// Joins the lines with CR LF (or LF) and reads them as a program.
Read readProgram(const std::vector<std::string>& lines, const char* end = "\r\n")
{
    std::string text;
    // The separator goes before each line but the first, so the text has no line end after its
    // last line. Ten lines given are ten lines read, with no empty eleventh one.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? end : "") + lines[i];
    return readGcode(text);
}

// Takes k from 0, but the messages count points from 1. The ASSERT returns from this helper alone:
// the calling test goes on, so a missing point is reported without being read.
void expectPoint(const Read& r, std::size_t k, double x, double y, double z)
{
    ASSERT_LT(k, r.size());
    EXPECT_DOUBLE_EQ(r.points.X[k], x) << "point " << k + 1;
    EXPECT_DOUBLE_EQ(r.points.Y[k], y) << "point " << k + 1;
    EXPECT_DOUBLE_EQ(r.points.Z[k], z) << "point " << k + 1;
}

// Scales to thousandths, rounds and divides back: v passes only if it is the very double that this
// division gives. 0.1 + 0.2 fails, as it comes back as 0.3, a different double.
bool wholeThousandths(double v) { return std::nearbyint(v * 1000) / 1000 == v; }

/// The points of an arc (from point first to point last, 0-based) in the
/// plane axes a and b around a centre: every point within 0.01 mm of the
/// circle, every chord's middle too, and the signed angle swept.
double checkArc(const Read& r, std::size_t first, std::size_t last, int a, int b, double ca, double cb, double radius)
{
    // Summed chord by chord rather than taken from the two end points, so that a full circle comes
    // out as 360 or -360 and not as 0.
    double swept = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const auto p = r.at(k);
        EXPECT_NEAR(std::hypot(p[a] - ca, p[b] - cb), radius, gcode::kArcTolerance) << "point " << k + 1;
        for (double c : p)
            EXPECT_TRUE(wholeThousandths(c)) << c;
        // The first point has no chord leading to it. It is still tested against the circle above,
        // so the start of an arc is checked as well.
        if (k == first)
            continue;
        // The middle of a chord is where it strays furthest inside the arc. On a radius of 10, a
        // chord turning 5 degrees has its middle 10 * (1 - cos 2.5°) = 0.0095 from the circle,
        // just within the limit.
        const auto q = r.at(k - 1);
        const double ma = (p[a] + q[a]) / 2, mb = (p[b] + q[b]) / 2;
        EXPECT_NEAR(std::hypot(ma - ca, mb - cb), radius, 0.01) << "chord to point " << k + 1;
        double d = std::atan2(p[b] - cb, p[a] - ca) - std::atan2(q[b] - cb, q[a] - ca);
        // Each atan2 jumps by a full turn at the half-turn mark, so the difference is brought back
        // to the range from -pi to pi. A step from 179 to -179 degrees gives -358 and becomes +2.
        // This holds as long as no single chord turns half a circle or more.
        if (d > std::numbers::pi)
            d -= 2 * std::numbers::pi;
        if (d < -std::numbers::pi)
            d += 2 * std::numbers::pi;
        swept += d;
    }
    // Degrees, positive when turning from axis a towards axis b. The order in which the caller
    // names the axes therefore decides the sign, which matters for the ZX plane, where a is Z (2)
    // and b is X (0).
    return swept * 180 / std::numbers::pi;
}

// -------------------------------------------------------------- rounding

TEST(Gcode, PointsRoundExactlyAsEveryCoordinateRead)
{
    // Signed zeros, halves of a thousandth on both sides of zero, and the two ends of the signed
    // 32-bit range counted in thousandths. 2147483.6474 still rounds down to the largest count,
    // 2147483647, while 2147483.6476 rounds one beyond it. Infinity and not-a-number close the
    // list.
    std::vector<double> values = {0, -0.0, 0.0005, -0.0005, 0.0015, -0.0025, 1.2345, 2.0005, -7.0035, 0.4999999,
                                  2147483.647, -2147483.648, 2147483.6474, 2147483.6476, -2147483.6484,
                                  -2147483.6486, 1e300, -1e300, HUGE_VAL, std::nan("")};
    // The fixed seed makes a failing value come back on the next run with the same library.
    std::mt19937_64 random(12);
    // Wider than the 32-bit range of about 2147483 on each side, so a good part of these values
    // falls outside it and the refusals are compared too.
    std::uniform_real_distribution<double> any(-3e6, 3e6);
    std::uniform_int_distribution<int> thousandths(-2000000000, 2000000000);
    for (int k = 0; k < 100000; ++k) {
        values.push_back(any(random));
        values.push_back((thousandths(random) + 0.5) / 1000); // halfway, as near as a double gets
    }
    for (double v : values) {
        // A starting value only; it is compared below just when roundCoordinate has returned true.
        double fast = 1;
        const bool ok = gcode::roundCoordinate(v, fast);
        const auto shared = roundThousandths(v);
        // Both roundings must refuse the same values. This comes first because the shared result
        // may be dereferenced only when it holds a number.
        ASSERT_EQ(ok, shared.has_value()) << v;
        if (ok) {
            ASSERT_EQ(fast, *shared) << v;
            // 0.0 == -0.0 is true, so the comparison above cannot tell a lost minus sign; the sign
            // bit is compared apart.
            ASSERT_EQ(std::signbit(fast), std::signbit(*shared)) << v;
        }
    }
}

// ------------------------------------------------------------- detection

struct DetectCase {
    // Becomes the last part of the test's name, so it must be unique in its list and made of
    // letters, digits and underscores only, as GoogleTest demands.
    const char* name;
    const char* line;
    bool gcode;
};

// GoogleTest finds this by argument type and prints the program line when a case fails; without it
// the raw bytes of the struct would be shown.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.line; }

class Detection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detection, LineBeginsWithGOrMAfterAnOptionalN)
{
    EXPECT_EQ(gcode::isGcodeLine(GetParam().line), GetParam().gcode);
}

// The false cases mark the border: a letter G or M counts only with a number after it, so "Good
// contour", "GX1" and "MAX X5" are no programs. It must also come first after the optional N
// number: "N      1 X32.5" and "N10 X5 G1" have a coordinate there instead.
INSTANTIATE_TEST_SUITE_P(
    Lines, Detection,
    ::testing::Values(DetectCase{"rapid", "G0 X1", true}, DetectCase{"numbered", "N10 G01 X1", true},
                      DetectCase{"lower_case_run_together", "n5g1x2", true}, DetectCase{"spindle", "M3 S1000", true},
                      DetectCase{"indented", " \tG90", true}, DetectCase{"spaced_number", "G 1 X1", true},
                      DetectCase{"korvel_frame", "N      1 X32.5 Y2.124 Z96.91", false},
                      DetectCase{"contour_point", "X1 Y2 Z3", false}, DetectCase{"title", "Good contour", false},
                      DetectCase{"comment", "(G1 X5)", false}, DetectCase{"percent", "%", false},
                      DetectCase{"letter_alone", "G", false}, DetectCase{"letter_then_word", "GX1", false},
                      DetectCase{"max", "MAX X5", false}, DetectCase{"g_after_coordinates", "N10 X5 G1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Detection, LinesOfTheFileSplitAsTheReaderSplitsThem)
{
    // One line that qualifies is enough, wherever it stands: here it is the second, and below the
    // third, after "%" and "O1000", which decide nothing themselves.
    EXPECT_TRUE(gcode::isGcodeText("X1 Y1\r\nG1 X2\r\n"));
    EXPECT_TRUE(gcode::isGcodeText("%\nO1000\nG0 X1\n"));
    EXPECT_TRUE(gcode::isGcodeText("G1"));
    // In a CR LF file a lone LF is no line end: "G1" does not begin a line.
    EXPECT_FALSE(gcode::isGcodeText("X1 Y1\r\nX2\nG1 X3\r\nX4"));
    EXPECT_FALSE(gcode::isGcodeText("N      1 X32.5 Y2.124 Z96.91\r\nN      2 X32.5 Y2.874 Z37.01\r\n"));
    EXPECT_FALSE(gcode::isGcodeText("X1 Y2 Z3\nX4\nY5 Z6\n"));
    EXPECT_FALSE(gcode::isGcodeText(""));
}

// ------------------------------------------------------- comments, motion

TEST(Gcode, CommentsCarryNoCoordinatesAndTheTextKeepsThem)
{
    // Each comment holds a coordinate that would show up as a wrong point if it were read: X40,
    // Z-9, X60 Y60, X99. The "(corner)" in the middle of a line must not hide the Y15 after it,
    // whereas an unclosed bracket takes the rest of its line.
    const Read r = readProgram({
        "%",
        "O1000 (FACING)",
        "(--- Facing pass 60x40 @ Z-0.5 ---)",
        "",
        "G90 G21 G0 X10 Y5 (to X40 first)",
        "G1 Z-0.5 F200 ; Z-9 is not meant",
        "; X60 Y60",
        "X20 (corner) Y15",
        "Y25 (unclosed X99",
        "%",
    });
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    ASSERT_EQ(r.size(), 4u);
    expectPoint(r, 0, 10, 5, 0);
    expectPoint(r, 1, 10, 5, -0.5);
    expectPoint(r, 2, 20, 15, -0.5);
    expectPoint(r, 3, 20, 25, -0.5);
    EXPECT_EQ(r.points.count, 4);
    // Line numbers start at 1 and count every line of the text, the empty fourth and the comment
    // lines included, so they do not match indexes into r.lines.first.
    EXPECT_EQ(r.pointLines, (std::vector<std::uint32_t>{5, 6, 8, 9}));
    // One kind for each point, telling how it was reached: 1 by a rapid (G0), 0 by a feed move.
    EXPECT_EQ(r.kinds, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    ASSERT_EQ(r.lines.first.size(), 9u); // every line but the empty one, comments included
    EXPECT_EQ(r.lines.first[2], "(--- Facing pass 60x40 @ Z-0.5 ---)");
    EXPECT_EQ(r.lines.first[6], "X20 (corner) Y15");
    // Blank lines are ordinary in a program: nothing is reported.
    EXPECT_TRUE(r.shown.empty());
}

// The last line but one draws a half circle from (2, 1) to (4, 1), so that generated points are
// compared as well and not only those written in the text.
TEST(Gcode, BothLineEndsReadAlike)
{
    const std::vector<std::string> lines = {"G0 X1 Y1", "(comment)", "G1 X2", "G3 X4 Y1 R1", "M30"};
    const Read crlf = readProgram(lines, "\r\n");
    const Read lf = readProgram(lines, "\n");
    ASSERT_EQ(crlf.outcome, ReadOutcome::Read);
    ASSERT_EQ(lf.outcome, ReadOutcome::Read);
    // Two straight moves and an arc of more than two points. Without this, two results that both
    // lost the arc would compare equal.
    EXPECT_GT(crlf.size(), 4u);
    EXPECT_EQ(crlf.points.X, lf.points.X);
    EXPECT_EQ(crlf.points.Y, lf.points.Y);
    EXPECT_EQ(crlf.pointLines, lf.pointLines);
    EXPECT_EQ(crlf.kinds, lf.kinds);
}

TEST(Gcode, MotionIsModalAndNumbersTakeEveryForm)
{
    // The forms tried: no digit before or after the point, a plus sign, blanks inside a number (1
    // 000.5), a comma for the point, small letters and leading zeros. "G0" alone changes the mode
    // but gives no point, so eight lines make seven points.
    const Read r = readProgram({"X1 Y1", "G00 X-.5", "Y+2", "G01 x 1 000.5", "Z0,25", "G0", "X3.", "N40 G1 Y05"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    ASSERT_EQ(r.size(), 7u);
    expectPoint(r, 0, 1, 1, 0); // before any motion word: a feed move
    expectPoint(r, 1, -0.5, 1, 0);
    expectPoint(r, 2, -0.5, 2, 0);
    expectPoint(r, 3, 1000.5, 2, 0);
    expectPoint(r, 4, 1000.5, 2, 0.25);
    expectPoint(r, 5, 3, 2, 0.25);
    expectPoint(r, 6, 3, 5, 0.25);
    // The mode lasts until the next motion word: "Y+2" is still a rapid from the line before,
    // "Z0,25" still a feed move, and "X3." a rapid because of the bare G0 above it.
    EXPECT_EQ(r.kinds, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 1, 0}));
    // The first line comes before any motion mode.
    ASSERT_EQ(r.shown.size(), 1u);
    // The brackets give the number of lines concerned and then the first of them, counted from 1.
    // The notes in the tests below have the same form.
    EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeNoMotion + " (строк: 1, первая — 1).");
}

TEST(Gcode, InchesAndMillimetres)
{
    // Coordinates and the radius both scale by 25.4: X2 Y1.5 is (50.8, 38.1), and R1 a radius of
    // 25.4. The last line changes the units in mid-program.
    const Read r = readProgram({"G20 G90", "G0 X1 Y0", "G1 X2 Y1.5", "G2 X3 Y2.5 R1", "G21 G1 X10"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    expectPoint(r, 0, 25.4, 0, 0);
    expectPoint(r, 1, 50.8, 38.1, 0);
    // The arc of one inch radius ends at (76.2, 63.5) around (76.2, 38.1).
    const std::size_t end = r.size() - 2;
    // The arc's end is the last point but one, as the G21 line adds a single point after it.
    expectPoint(r, end, 76.2, 63.5, 0);
    EXPECT_NEAR(checkArc(r, 1, end, 0, 1, 76.2, 38.1, 25.4), -90, 1e-6);
    // X10 is now taken as millimetres, while Y keeps the 63.5 mm reached in inches: a change of
    // units must not rescale the position held.
    expectPoint(r, r.size() - 1, 10, 63.5, 0);
}

TEST(Gcode, IncrementalCoordinates)
{
    // Under G91 the end of an arc is a distance too: from (15, 7.5), X-5 Y5 leads to (10, 12.5), a
    // quarter turn around (10, 7.5). G90 then makes X0 Y0 absolute, and Z stays at the -1 reached
    // before.
    const Read r = readProgram({"G91 G0 X10 Y10", "G1 X5", "Y-2.5 Z-1", "G3 X-5 Y5 R5", "G90 X0 Y0"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    expectPoint(r, 0, 10, 10, 0);
    expectPoint(r, 1, 15, 10, 0);
    expectPoint(r, 2, 15, 7.5, -1);
    const std::size_t end = r.size() - 2;
    expectPoint(r, end, 10, 12.5, -1);
    EXPECT_NEAR(checkArc(r, 2, end, 0, 1, 10, 7.5, 5), 90, 1e-6);
    expectPoint(r, r.size() - 1, 0, 0, -1);
}

// ------------------------------------------------------------------ arcs

struct FilletCase {
    const char* name;
    const char* move;           ///< from (10, 0), (0, 10), (-10, 0) or (0, -10) on a circle of 10 around 0
    double startX, startY, sweep; ///< degrees, + counter-clockwise
};

void PrintTo(const FilletCase& c, std::ostream* os) { *os << c.move; }

class Fillets : public ::testing::TestWithParam<FilletCase> {};

// The circle is the same in each case, radius 10 around zero, so a centre chosen on the wrong side
// of the chord puts points off it, and a wrong direction shows in the sign or size of the sweep.
TEST_P(Fillets, ByRadiusInEveryQuadrantAndBothDirections)
{
    const FilletCase& c = GetParam();
    char start[64];
    std::snprintf(start, sizeof start, "G0 X%g Y%g", c.startX, c.startY);
    const Read r = readProgram({start, c.move});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    // Start, end and at least one point between them; a bare chord, as drawn for an arc that
    // cannot be made, would give two.
    ASSERT_GE(r.size(), 3u);
    EXPECT_NEAR(checkArc(r, 0, r.size() - 1, 0, 1, 0, 0, 10), c.sweep, 1e-6);
    for (std::size_t k = 1; k < r.size(); ++k) {
        EXPECT_EQ(r.pointLines[k], 2u);
        EXPECT_EQ(r.kinds[k], 0);
    }
    EXPECT_TRUE(r.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Quadrants, Fillets,
    ::testing::Values(FilletCase{"q1_ccw", "G3 X0 Y10 R10", 10, 0, 90}, FilletCase{"q2_ccw", "G3 X-10 Y0 R10", 0, 10, 90},
                      FilletCase{"q3_ccw", "G3 X0 Y-10 R10", -10, 0, 90}, FilletCase{"q4_ccw", "G3 X10 Y0 R10", 0, -10, 90},
                      FilletCase{"q1_cw", "G2 X10 Y0 R10", 0, 10, -90}, FilletCase{"q2_cw", "G2 X0 Y10 R10", -10, 0, -90},
                      FilletCase{"q3_cw", "G2 X-10 Y0 R10", 0, -10, -90}, FilletCase{"q4_cw", "G2 X0 Y-10 R10", 10, 0, -90},
                      FilletCase{"over_half_cw", "G2 X0 Y10 R-10", 10, 0, -270},
                      FilletCase{"over_half_ccw", "G03 X0 Y-10 R-10", 10, 0, 270},
                      FilletCase{"half_ccw", "G3 X-10 Y0 R10", 10, 0, 180},
                      FilletCase{"by_centre_cw", "G2 X0 Y-10 I-10 J0", 10, 0, -90},
                      FilletCase{"by_centre_ccw_long", "G3 X0 Y-10 I-10 J0", 10, 0, 270}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gcode, FullCirclesByCentre)
{
    // An end equal to the start means a whole turn when the centre is given, not an empty move.
    // The third line leaves out X, Y and J: the end is then the present point and the missing
    // offset is zero.
    const Read r = readProgram({"G0 X10 Y0", "G2 X10 Y0 I-10 J0", "G3 I-10"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    std::size_t secondStart = 0;
    for (std::size_t k = 0; k < r.size(); ++k)
        if (r.pointLines[k] == 2)
            secondStart = k;
    EXPECT_NEAR(checkArc(r, 0, secondStart, 0, 1, 0, 0, 10), -360, 1e-6);
    EXPECT_NEAR(checkArc(r, secondStart, r.size() - 1, 0, 1, 0, 0, 10), 360, 1e-6);
    expectPoint(r, secondStart, 10, 0, 0);
    expectPoint(r, r.size() - 1, 10, 0, 0);
    // A circle of 10 mm within 0.009 mm: at least 2 pi / (2 acos(1 - 0.0009)) chords.
    EXPECT_GE(secondStart, 74u);
}

TEST(Gcode, HelixMovesTheThirdAxisAlongTheArc)
{
    // X and Y make a full circle while Z goes from 0 to -5 in proportion to the angle turned:
    // after half a turn it must be at -2.5.
    const Read r = readProgram({"G17 G0 X10 Y0 Z0", "G3 X10 Y0 Z-5 I-10 J0"});
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_NEAR(checkArc(r, 0, r.size() - 1, 0, 1, 0, 0, 10), 360, 1e-6);
    for (std::size_t k = 1; k < r.size(); ++k) {
        // atan2 gives negative angles for the lower half of the circle; a full turn is added so
        // that the angle grows steadily from 0 along the helix.
        double turned = std::atan2(r.points.Y[k], r.points.X[k]);
        if (turned < 0)
            turned += 2 * std::numbers::pi;
        // The last point lies where the first did, so atan2 gives 0 for it, though the whole turn
        // has been made and Z is expected at -5.
        if (k == r.size() - 1)
            turned = 2 * std::numbers::pi;
        EXPECT_NEAR(r.points.Z[k], -5 * turned / (2 * std::numbers::pi), 0.002) << k;
    }
    expectPoint(r, r.size() - 1, 10, 0, -5);
}

TEST(Gcode, ArcsInTheZxAndYzPlanes)
{
    // G18: seen from +Y, Z to the right and X up; G2 runs clockwise there.
    const Read zx = readProgram({"G18 G0 X0 Y3 Z10", "G2 X10 Z0 I0 K-10", "G0 X0 Z10", "G3 X10 Z0 K-10"});
    ASSERT_EQ(zx.outcome, ReadOutcome::Read);
    std::size_t back = 0;
    for (std::size_t k = 0; k < zx.size(); ++k) {
        EXPECT_EQ(zx.points.Y[k], 3);
        if (zx.pointLines[k] == 3)
            back = k;
    }
    // Measured with Z as the first axis and X as the second, the start Z10 is at 0 degrees and the
    // end X10 at 90. Clockwise that is the long way round, -270; the G3 between the same ends
    // takes the short way, +90.
    EXPECT_NEAR(checkArc(zx, 0, back - 1, 2, 0, 0, 0, 10), -270, 1e-6);
    EXPECT_NEAR(checkArc(zx, back, zx.size() - 1, 2, 0, 0, 0, 10), 90, 1e-6);

    // G19: seen from +X, Y to the right and Z up.
    const Read yz = readProgram({"G19 G0 X7 Y10 Z0", "G3 Y0 Z10 J-10 K0", "G3 Y-10 Z0 R10"});
    ASSERT_EQ(yz.outcome, ReadOutcome::Read);
    for (std::size_t k = 0; k < yz.size(); ++k)
        EXPECT_EQ(yz.points.X[k], 7);
    // Two quarter arcs, one by centre and one by radius, are checked as a single run: the first
    // ends at Y0 Z10, where the second begins, and both lie on the same circle.
    EXPECT_NEAR(checkArc(yz, 0, yz.size() - 1, 1, 2, 0, 0, 10), 180, 1e-6);
}

TEST(Gcode, AnArcWhoseEndIsOffItsCircleIsDrawnStraightAndNoted)
{
    const Read r = readProgram({
        "G0 X0 Y0",
        "G2 X10 Y0 R4",          // R below half the chord
        "G2 X20 Y0 I5 J0",       // a good half circle
        "G2 X30 Y0 I3 J0",       // radius 3 at the start, 7 at the end
        "G3 X40 Y0",             // no centre at all: noted apart
        "G2 X50 Y0 R4.995",      // short of half the chord by less than 0.01 mm: a half circle
    });
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    // Points gathered by the program line they came from. Lines count from 1, so slot 0 stays
    // empty and seven slots serve six lines.
    std::vector<std::array<double, 3>> fromLine[7];
    for (std::size_t k = 0; k < r.size(); ++k)
        fromLine[r.pointLines[k]].push_back(r.at(k));
    ASSERT_EQ(fromLine[2].size(), 1u);
    ASSERT_GT(fromLine[3].size(), 10u);
    ASSERT_EQ(fromLine[4].size(), 1u);
    ASSERT_EQ(fromLine[5].size(), 1u);
    ASSERT_GT(fromLine[6].size(), 10u);
    // All the notes of one reading are joined into one message, not shown one by one.
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].title, vmsg::kGcodeTitle);
    EXPECT_EQ(r.shown[0].style, MessageStyle::Information);
    EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeBadArcs + " (строк: 2, первая — 2); "
                                   + vmsg::kGcodeArcNoCentre + " (строк: 1, первая — 5).");
}

// -------------------------------------------------------- drilling cycles

TEST(Gcode, DrillingCycleDrawsEveryHole)
{
    // G99 goes back only to the R height after a hole, G98 to the height at which the cycle began,
    // here 10. The mode outlives G80, so the pecking cycle ends at 10 again. Its incremental words
    // give R = 10 - 7 = 3 and the bottom = 3 - 4 = -1. Pecks of 1 stop at 2, 1, 0 and -1; between
    // them the drill returns to 3 and then down to 0.254 above the depth just reached.
    const Read r = readProgram({
        "G90 G0 X0 Y0 Z10",
        "G99 G81 X10 Y10 Z-5 R2 F100",
        "X20",
        "G98 X30 Z-8", // over the hole at the height the cycle began at
        "G80",
        "X40", // no motion mode after G80: a feed move, noted
        "G91 G83 X10 Z-4 R-7 Q1", // incremental: R 7 below the start height, Z 4 below R, pecks of 1
        "G80 G90 G1 Z20",
    });
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    // The moves of the controller's own interpreter for this program.
    const std::vector<std::array<double, 3>> expected = {
        {0, 0, 10},
        {10, 10, 10}, {10, 10, 2}, {10, 10, -5}, {10, 10, 2},
        {20, 10, 2}, {20, 10, -5}, {20, 10, 2},
        {30, 10, 10}, {30, 10, 2}, {30, 10, -8}, {30, 10, 10},
        {40, 10, 10},
        {50, 10, 10}, {50, 10, 3},
        {50, 10, 2}, {50, 10, 3}, {50, 10, 2.254},
        {50, 10, 1}, {50, 10, 3}, {50, 10, 1.254},
        {50, 10, 0}, {50, 10, 3}, {50, 10, 0.254},
        {50, 10, -1}, {50, 10, 10},
        {50, 10, 20},
    };
    // Checked before the loop, which would otherwise report each point after a missing or extra
    // one as wrong.
    ASSERT_EQ(r.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        expectPoint(r, k, expected[k][0], expected[k][1], expected[k][2]);
    // Within a cycle only the cutting strokes are feed moves (0). Going over the hole, down to R,
    // back up and down again into the drilled part are rapids (1).
    EXPECT_EQ(r.kinds, (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0,
                                                  1, 1, 0, 1, 0}));
    EXPECT_EQ(r.pointLines, (std::vector<std::uint32_t>{1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 6, 7, 7, 7, 7, 7, 7, 7,
                                                        7, 7, 7, 7, 7, 7, 8}));
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeNoMotion + " (строк: 1, первая — 6).");
}

// ---------------------------------------------- what is not understood

TEST(Gcode, WhatIsNotUnderstoodIsReadStraightAndNamedOnce)
{
    const Read r = readProgram({
        "G0 G40 G49 G54 G17 G80 X0 Y0 Z5 (all understood)",
        "G41 D1 G1 X10 Y0",
        "G42 X20",
        "G68 X0 Y0 R30",
        "M98 P1000",
        "#1=5",
        "G1 X#1 Y[#1+2] Z#<depth>",
        "IF [#1 GT 2] GOTO 10",
        "G92 X0 Y0",
        "G1 A90 X5",
        "G1 X",
        "G2 X30 Y0 R1",
        "G4 X2.5",
        "G28 G91 Z0",
        "M30",
    });
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].text,
              vmsg::kGcodeNotePrefix + vmsg::kGcodeCompensation + " (строк: 2, первая — 2); " + vmsg::kGcodeRotation
                  + " (строк: 1, первая — 4); " + vmsg::kGcodeSubprograms + " (строк: 1, первая — 5); "
                  + vmsg::kGcodeMacros + " (строк: 1, первая — 8); " + vmsg::kGcodeVariables
                  + " (строк: 2, первая — 7); " + vmsg::kGcodeBadArcs + " (строк: 1, первая — 12); "
                  + vmsg::kGcodeHome + " (строк: 1, первая — 14); " + vmsg::kGcodeOther
                  + " A (строк: 1, первая — 10); " + vmsg::kGcodeUnreadable
                  + " (строк: 1, первая — 11).");
    EXPECT_EQ(r.shown[0].title, "Чтение G-кода");
    // G68's X0 Y0 became a straight move. Line 7 moves to #1 and #1 + 2,
    // its Z of a parameter never set not taken; the IF of line 8, another
    // controller's macro, is not followed. G92 X0 Y0 is an offset, not a
    // move (X5 then lies 5 beyond it).
    EXPECT_EQ(r.pointLines, (std::vector<std::uint32_t>{1, 2, 3, 4, 7, 10, 12, 14}));
    expectPoint(r, 3, 0, 0, 5);
    expectPoint(r, 4, 5, 7, 5);
    expectPoint(r, 5, 10, 7, 5);
    expectPoint(r, 6, 35, 7, 5);
    expectPoint(r, 7, 35, 7, 5); // G28 G91 Z0: the rapid to the intermediate point, no move
    EXPECT_EQ(r.kinds.back(), 1);
}

TEST(Gcode, RefusalsLeaveTheFileAsItWas)
{
    ScriptedDialogs d;
    // Everything the reader would fill holds one old entry beforehand, so that a refusal which
    // cleared or partly filled any of it shows in the sizes at the end.
    KeptLines lines;
    lines.first.push_back("old");
    Contour points;
    points.resize(1);
    points.count = 1;
    std::vector<std::uint32_t> pointLines{1};
    std::vector<std::uint8_t> kinds{0};
    const std::string far = "G0 X1\r\nG1 X2147483.647\r\nG91 X0.001";
    EXPECT_EQ(gcode::readBytes(d, "p.nc", far, options(), lines, points, pointLines, kinds), ReadOutcome::Refused);
    const std::string noPoint = "%\r\nO1\r\n(nothing)\r\nM30";
    EXPECT_EQ(gcode::readBytes(d, "q.nc", noPoint, options(), lines, points, pointLines, kinds), ReadOutcome::Refused);
    // Both ends are within range, but the arc is not. Half the chord is 1000000 and the radius
    // 2000000, so the centre lies about 1732051 above the chord and the top of the long arc near
    // Y3732051, beyond 2147483.647.
    const std::string bigArc = "G0 X-1000000\r\nG2 X1000000 R-2000000";
    EXPECT_EQ(gcode::readBytes(d, "r.nc", bigArc, options(), lines, points, pointLines, kinds), ReadOutcome::Refused);
    ASSERT_EQ(d.shown.size(), 3u);
    EXPECT_EQ(d.shown[0].text, readmsg::kOutOfRange1 + "Х" + readmsg::kOutOfRange2 + "3" + readmsg::kOutOfRange3);
    EXPECT_EQ(d.shown[0].title, readmsg::kTitleRefused);
    EXPECT_EQ(d.shown[1].text, readmsg::kNoCoordinates + "q.nc");
    EXPECT_EQ(d.shown[2].text, readmsg::kOutOfRange1 + "Y" + readmsg::kOutOfRange2 + "2" + readmsg::kOutOfRange3);
    EXPECT_EQ(lines.first.size(), 1u);
    EXPECT_EQ(points.count, 1);
    EXPECT_EQ(pointLines.size(), 1u);
    EXPECT_EQ(kinds.size(), 1u);
}

TEST(Gcode, GeneratedPointsAreWholeThousandthsNearTheirCircle)
{
    // Arcs of many sizes, odd centres and an inch program.
    for (const char* units : {"G21", "G20"}) {
        for (double radius : {0.004, 0.3, 1.7, 12.345, 400.0, 9999.0}) {
            char arc[128];
            // The centre offset (0.6 r, 0.8 r) has length r, so the start is on the circle; the
            // end is the centre moved by r along X, so it is on the circle too. Clockwise from one
            // to the other is more than half a turn.
            std::snprintf(arc, sizeof arc, "G2 X%.4f Y%.4f I%.4f J%.4f", 0.1234 + radius * 1.6, 5.6789 + radius * 0.8,
                          radius * 0.6, radius * 0.8);
            const Read r = readProgram({units, "G0 X0.1234 Y5.6789 Z1", arc});
            ASSERT_EQ(r.outcome, ReadOutcome::Read) << arc;
            // The third character tells the two unit words apart: G20 is inches, and the expected
            // centre and radius are then scaled by 25.4.
            const double scale = units[2] == '0' ? 25.4 : 1;
            const double ca = (0.1234 + radius * 0.6) * scale, cb = (5.6789 + radius * 0.8) * scale;
            // Point 0 is the rapid to the start; from 1 on, all points belong to the arc.
            for (std::size_t k = 1; k < r.size(); ++k) {
                EXPECT_NEAR(std::hypot(r.points.X[k] - ca, r.points.Y[k] - cb), radius * scale, 0.01) << arc << " " << k;
                EXPECT_TRUE(wholeThousandths(r.points.X[k]) && wholeThousandths(r.points.Y[k]));
            }
        }
    }
}

// A hand-written mill program: facing, peck drilling, a pocket with R
// fillets, a boss by I/J and an outside contour under cutter compensation.
const std::vector<std::string> kMillProgram = {
        "%",
        "O0100 (PLATE 80X60 - FACE, PECK DRILL, POCKET, PROFILE)",
        "(T1 D10 FLAT END MILL)",
        "G90 G21 G17 G40 G49 G80",
        "G54",
        "T1 M6",
        "S2500 M3",
        "(--- Facing pass 60x40 @ Z-0.5 ---)",
        "G0 X-5. Y0. Z5.",
        "G43 H1 Z5.",
        "G1 Z-0.5 F150.",
        "X65. F400.",
        "Y8.",
        "X-5.",
        "Y16.",
        "X65.",
        "Y24.",
        "X-5.",
        "Y32.",
        "X65.",
        "Y40.",
        "X-5.",
        "G0 Z5.",
        "(--- Peck drilling 4 holes ---)",
        "G98 G83 X10. Y10. Z-12. R2. Q3. F120.",
        "X50.",
        "Y30.",
        "X10.",
        "G80",
        "(--- Pocket 30x16 with R5 corners ---)",
        "G0 X20. Y12.",
        "G1 Z-3. F100.",
        "G1 X40. F300.",
        "G3 X45. Y17. R5.",
        "G1 Y23.",
        "G3 X40. Y28. R5.",
        "G1 X20.",
        "G3 X15. Y23. R5.",
        "G1 Y17.",
        "G3 X20. Y12. R5.",
        "G0 Z5.",
        "(--- Circular boss by I J ---)",
        "G0 X40. Y-20.",
        "G1 Z-2. F100.",
        "G3 X40. Y-20. I-10. J0.",
        "G0 Z5.",
        "(--- Outside contour 80x60 with cutter comp ---)",
        "G0 X-20. Y-35.",
        "G1 Z-6. F100.",
        "G41 D1 G1 X-10. Y-30. F300.",
        "G1 X70. ; bottom",
        "G3 X75. Y-25. I0 J5. ; corner",
        "G1 Y55.",
        "G3 X70. Y60. R5.",
        "G1 X-10.",
        "G3 X-15. Y55. R5.",
        "G1 Y-25.",
        "G3 X-10. Y-30. R5.",
        "G40 G1 X-20. Y-35.",
        "G0 Z25.",
        "M5",
        "M30",
        "%",
};

// Checks the whole program by its bounds, hole count and notes rather than point by point, once
// with each kind of line end.
TEST(Gcode, HandWrittenMillProgramStaysOnItsPlate)
{
    for (const char* end : {"\r\n", "\n"}) {
        const Read r = readProgram(kMillProgram, end);
        ASSERT_EQ(r.outcome, ReadOutcome::Read);
        // No comment became a coordinate: everything lies on the plate and
        // its approach, nothing at X40 or X60 of the comments' texts alone.
        for (std::size_t k = 0; k < r.size(); ++k) {
            // The bounds are the furthest coordinates written in the program: X-20 and Y-35 of the
            // approach, X75 and Y60 of the outside contour, Z-12 of the holes and Z25 of the final
            // retreat. The arcs in between must not bulge past them.
            EXPECT_GE(r.points.X[k], -20);
            EXPECT_LE(r.points.X[k], 75);
            EXPECT_GE(r.points.Y[k], -35);
            EXPECT_LE(r.points.Y[k], 60);
            EXPECT_GE(r.points.Z[k], -12);
            EXPECT_LE(r.points.Z[k], 25);
        }
        // The four holes go down to Z-12 and back to the start height Z5.
        std::size_t bottoms = 0;
        // Pecks of 3 from R2 reach -1, -4, -7 and -10, and the last is cut short at -12, so each
        // hole meets -12 just once. Exact comparison works because -12 is a whole number that a
        // double holds exactly.
        for (std::size_t k = 0; k < r.size(); ++k)
            bottoms += r.points.Z[k] == -12;
        EXPECT_EQ(bottoms, 4u);
        ASSERT_EQ(r.shown.size(), 1u);
        EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeCompensation + " (строк: 1, первая — 50).");
        EXPECT_EQ(r.lines.first.size(), kMillProgram.size());
    }
}

// ------------------------------------------------- the loader and the picture

class GcodeLoading : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedDialogs dialogs;
    ViewState s;

    // Sets up the state for a picture of the viewer's size before each test, as the tests both
    // load into it and draw from it.
    void SetUp() override { s.nachalo(kRisWidth, kRisHeight); }

    // The file's number serves twice: it names the file in the temporary directory and tells the
    // loader which of the two places to fill. A second call with the same number overwrites the
    // first file.
    ReadOutcome load(int file, const std::string& bytes)
    {
        const std::string path = dir.write("f" + std::to_string(file) + ".txt", bytes);
        return zagruzka(s, dialogs, file, &path);
    }
};

struct OldFileCase {
    const char* name;
    const char* bytes;
};

void PrintTo(const OldFileCase& c, std::ostream* os) { *os << c.name; }

// TEST_P needs both bases: GcodeLoading brings the fixture with its state and directory,
// WithParamInterface the parameter.
class FilesThatAreNotGcode : public GcodeLoading, public ::testing::WithParamInterface<OldFileCase> {};

TEST_P(FilesThatAreNotGcode, ReadExactlyAsContourFiles)
{
    const std::string bytes = GetParam().bytes;
    // Guards the sample itself: if it were taken for a program, the comparison below would no
    // longer be about contour files.
    ASSERT_FALSE(gcode::isGcodeText(bytes));
    ScriptedDialogs direct;
    TextLines lines;
    Contour points;
    std::vector<std::uint32_t> pointLines;
    // The expected result comes from calling the contour reader directly on the same bytes,
    // options and path, and the loader must match it in outcome, messages, points and lines. A
    // sample that fails to convert is thus compared as well as one that reads.
    const ReadOutcome expected = readContourBytes(direct, dir.file("f1.txt"), bytes, viewerReadOptions(1), lines,
                                                  points, &pointLines);

    s.Kind1 = {1, 1}; // left from an earlier program
    EXPECT_EQ(load(1, bytes), expected);
    EXPECT_EQ(dialogs.shown, direct.shown);
    EXPECT_EQ(s.Mas1.X, points.X);
    EXPECT_EQ(s.Mas1.Y, points.Y);
    EXPECT_EQ(s.Mas1.Z, points.Z);
    EXPECT_EQ(s.Line1, pointLines);
    ASSERT_EQ(s.Str1.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(s.Str1[i], lines[i]);
    // A contour has no kinds, so those of the program loaded before must go; otherwise its
    // segments could be drawn as rapids.
    EXPECT_TRUE(s.Kind1.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Old, FilesThatAreNotGcode,
    ::testing::Values(
        OldFileCase{"korvel_program", "N      1 X32.5 Y2.124 Z96.91\r\nN      2 X32.5 Y2.124 Z36.926\r\n"
                                      "N      3 X32.5 Y2.874 Z37.01\r\n"},
        OldFileCase{"contour_with_title_and_comment",
                    "Contour (X40 is read here)\r\n%\r\nX1 Y2 Z3\r\n\r\nX4\r\n(G1 X9)\r\nY5 Z6"},
        OldFileCase{"unix_contour", "X1 Y1 Z1\n\nx2 y2 z2\nMAX X5\n"},
        OldFileCase{"conversion_error", "X1 Y1 Z1\r\nX2\r\nY1 Z1 X-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GcodeLoading, ProgramGetsItsKindsAndLinesAndDrawsRapidsDim)
{
    ASSERT_EQ(load(1, "%\nG0 X-60 Y60\nG1 X-10\nG0 Y0\nG2 X-10 Y0 I10 J0\nM30\n"), ReadOutcome::Read);
    EXPECT_EQ(s.Ns, 2);
    ASSERT_GT(s.KolSt1, 4);
    // Kinds and line numbers run parallel to the points, one entry for each, those generated along
    // the arc included.
    EXPECT_EQ(s.Kind1.size(), static_cast<std::size_t>(s.KolSt1));
    EXPECT_EQ(s.Line1.size(), static_cast<std::size_t>(s.KolSt1));
    // Counts the six lines that are not empty, "%" and M30 among them, and not the points, of
    // which the circle alone gives many.
    EXPECT_EQ(s.Mas1Count, 6);
    EXPECT_EQ(s.Line1.front(), 2u);
    EXPECT_EQ(s.Line1.back(), 5u);
    // The empty line after M30 is ordinary in a program: no message.
    EXPECT_TRUE(dialogs.shown.empty());

    ASSERT_EQ(load(2, "G0 X0 Y0\r\nG1 X5\r\nG0 X9\r\n"), ReadOutcome::Read);
    EXPECT_EQ(s.Kind2, (std::vector<std::uint8_t>{1, 0, 1}));

    RecordingCanvas c;
    Prorisovka(s, c);
    // A segment takes the kind of the point it leads to. The first G0 has no point before it and
    // draws nothing, so the one rapid is the move from (-10, 60) to (-10, 0).
    const auto rapid1 = c.lines(kColourRapid1);
    ASSERT_EQ(rapid1.size(), 1u);
    EXPECT_EQ(rapid1[0].a, -10);
    EXPECT_EQ(rapid1[0].b, 60);
    EXPECT_EQ(rapid1[0].d, 0);
    // KolSt1 points make KolSt1 - 1 segments, and one of them is the rapid counted above.
    EXPECT_EQ(c.lines(kColourFile1).size(), static_cast<std::size_t>(s.KolSt1 - 2));
    ASSERT_EQ(c.lines(kColourRapid2).size(), 1u);
    EXPECT_EQ(c.lines(kColourRapid2)[0].c, 9);
    EXPECT_EQ(c.lines(kColourFile2).size(), 1u);
    EXPECT_EQ(kColourRapid1, (Rgb{128, 0, 0}));
    EXPECT_EQ(kColourRapid2, (Rgb{0, 75, 128}));
}

TEST_F(GcodeLoading, EveryPointOfAnArcNamesItsOwnLineForTheReadout)
{
    ASSERT_EQ(load(1, "(X40 in a comment)\r\n\r\nG0 X10 Y0\r\n; X60\r\nG3 X-10 Y0 R10 (half)\r\nG1 X-20\r\n"),
              ReadOutcome::Read);
    const std::size_t n = static_cast<std::size_t>(s.KolSt1);
    ASSERT_GT(n, 5u);
    EXPECT_EQ(s.Line1[0], 3u);
    EXPECT_EQ(pointLineText(s, 1, 3), "G0 X10 Y0");
    for (std::size_t k = 1; k + 1 < n; ++k)
        EXPECT_EQ(s.Line1[k], 5u);
    EXPECT_EQ(s.Line1[n - 1], 6u);
    EXPECT_EQ(pointLineText(s, 1, 5), "G3 X-10 Y0 R10 (half)");
    EXPECT_EQ(pointLineText(s, 1, 6), "G1 X-20");
    EXPECT_EQ(pointLineText(s, 1, 1), ""); // a comment gives no point
    EXPECT_EQ(pointLineText(s, 1, 4), "");
}

TEST_F(GcodeLoading, TheReadoutReadsItsLineBackFromTheFileWhileItIsUnchanged)
{
    // A program longer than the shown lines: the text of a line far down
    // is read back from the file through the index.
    std::string program = "G0 X0 Y0\r\n";
    for (int i = 1; i <= 200; ++i)
        program += "G1 X" + std::to_string(i) + (i % 7 == 0 ? "\r\n\r\n" : "\r\n");
    ASSERT_EQ(load(1, program), ReadOutcome::Read);
    EXPECT_EQ(s.Str1.size(), static_cast<std::size_t>(kTextLinesShown));
    EXPECT_EQ(s.Mas1Count, 201);
    const std::uint32_t last = s.Line1.back();
    EXPECT_EQ(pointLineText(s, 1, last), "G1 X200");
    EXPECT_EQ(pointLineText(s, 1, s.Line1[100]), "G1 X100");
    // Changed since: nothing is shown rather than another line.
    dir.write("f1.txt", program + "G1 X201\r\n");
    EXPECT_EQ(pointLineText(s, 1, last), "");
}

TEST_F(GcodeLoading, AnimatedDrawingGivesEverySegmentTheColourOfTheStillPicture)
{
    ASSERT_EQ(load(1, "G0 X0 Y0\nG1 X10\nG0 Y10\nG2 X20 Y0 R10\nG0 X30\nG1 Y5\n"), ReadOutcome::Read);
    // Stands in for the window: nothing is shown or waited for, and processEvents answers true
    // each time, so the animation runs through at once.
    struct Host : AnimationHost {
        void show() override {}
        void sleep(int) override {}
        bool processEvents(bool) override { return true; }
    } host;
    s.Peryv = 1;
    RecordingCanvas still, animated;
    Prorisovka(s, still);
    risovanieSZamedleniem(s, animated, host);
    // Lines are compared colour by colour, in drawing order and by both ends, so a segment given
    // the wrong colour changes two of the lists.
    for (const Rgb colour : {kColourFile1, kColourRapid1}) {
        const auto a = still.lines(colour), b = animated.lines(colour);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].a, b[k].a);
            EXPECT_EQ(a[k].b, b[k].b);
            EXPECT_EQ(a[k].c, b[k].c);
            EXPECT_EQ(a[k].d, b[k].d);
        }
    }
    // The moves to Y10 and X30. This keeps the comparison above from passing on two empty lists of
    // rapids.
    EXPECT_EQ(still.lines(kColourRapid1).size(), 2u);
}

TEST_F(GcodeLoading, BlankLinesOfAProgramAreNotReportedButThoseOfAContourAre)
{
    ASSERT_EQ(load(1, "G0 X0 Y0\r\n\r\nG41 G1 X10\r\n"), ReadOutcome::Read);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], (ShownMessage{vmsg::kGcodeNotePrefix + vmsg::kGcodeCompensation
                                                  + " (строк: 1, первая — 3).",
                                              MessageStyle::Information, vmsg::kGcodeTitle}));
    // Drops the first file's note, so that the count below covers the second load alone.
    dialogs.shown.clear();
    ASSERT_EQ(load(2, "X0 Y0\r\n\r\nX10\r\n"), ReadOutcome::Read);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, vmsg::kEmptyLines2 + "2 пустых строчек."); // the last line is empty too
}

} // namespace

