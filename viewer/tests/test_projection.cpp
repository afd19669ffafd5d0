// The 3D view on the recording canvas: the turned projection against the flat
// ones, the isometric view of a unit cube, the turn about the centre of the
// view, the axis cross, and the controls that work in it.

#include "animation.h"
#include "controls.h"
#include "projection.h"
#include "prorisovka.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Op = RecordingCanvas::Op;
using Kind = RecordingCanvas::Kind;
using Pts = std::vector<std::array<double, 3>>;

ViewState stateWith(const Pts& file1, const Pts& file2 = {})
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    auto set = [](Contour& c, std::int32_t& count, const Pts& pts) {
        c.resize(pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            c.X[i] = pts[i][0];
            c.Y[i] = pts[i][1];
            c.Z[i] = pts[i][2];
        }
        c.count = count = static_cast<std::int32_t>(pts.size());
    };
    set(s.Mas1, s.KolSt1, file1);
    s.Ns = 2;
    if (!file2.empty()) {
        set(s.Mas2, s.KolSt2, file2);
        s.Ns = 3;
    }
    return s;
}

/// Line ends of the contours (red, then blue), as recorded.
std::vector<std::array<double, 4>> contourLines(const ViewState& s)
{
    RecordingCanvas c;
    Prorisovka(s, c);
    std::vector<std::array<double, 4>> out;
    for (Rgb colour : {kColourFile1, kColourFile2})
        for (const Op& op : c.lines(colour))
            out.push_back({op.a, op.b, op.c, op.d});
    return out;
}

const Pts kPath = {{1.5, -2.25, 3}, {40, 7, -12.5}, {-3.125, 60, 0.5}, {8, 8, 80}};
const Pts kPath2 = {{0, 0, 0}, {-10, 20, 30}};

} // namespace

TEST(Angles, SineAndCosineAreExactAtQuarterTurns)
{
    const double quarters[] = {-450, -360, -270, -180, -90, 0, 90, 180, 270, 360, 450, 720};
    const double sines[] = {-1, 0, 1, 0, -1, 0, 1, 0, -1, 0, 1, 0};
    const double cosines[] = {0, 1, 0, -1, 0, 1, 0, -1, 0, 1, 0, 1};
    for (std::size_t k = 0; k < std::size(quarters); ++k) {
        EXPECT_EQ(sinDeg(quarters[k]), sines[k]) << quarters[k];
        EXPECT_EQ(cosDeg(quarters[k]), cosines[k]) << quarters[k];
    }
    EXPECT_NEAR(sinDeg(30), 0.5, 1e-15);
    EXPECT_NEAR(cosDeg(-60), 0.5, 1e-15);
}

struct FlatCase {
    const char* name;
    std::int16_t SisKor;
};

class TurnedAtFlatAngles : public testing::TestWithParam<FlatCase> {};

// The 3D view at a flat projection's angles is that projection, to the bit:
// the first small turn starts from exactly the flat picture.
TEST_P(TurnedAtFlatAngles, DrawsExactlyTheFlatPicturesLines)
{
    ViewState flat = stateWith(kPath, kPath2);
    flat.SisKor = GetParam().SisKor;
    ViewState turned = flat;
    turned.Vid3D = true;
    flatAngles(flat.SisKor, turned.Az, turned.El);
    const auto expected = contourLines(flat);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(contourLines(turned), expected);
}

INSTANTIATE_TEST_SUITE_P(Views, TurnedAtFlatAngles,
                         testing::Values(FlatCase{"XY", 1}, FlatCase{"XZ", 2}, FlatCase{"YZ", 3}),
                         [](const testing::TestParamInfo<FlatCase>& i) { return std::string(i.param.name); });

TEST(ThreeD, NinetyDegreeTurnFromXYGivesTheXZPicturesLines)
{
    ViewState s = stateWith(kPath);
    const Point3 pivot = viewPivot(s);
    double az, el;
    flatAngles(1, az, el);
    turnView(s, pivot, true, az, el - 90); // the top view tipped forward by a quarter turn
    EXPECT_TRUE(s.Vid3D);
    EXPECT_EQ(s.El, 0);
    ViewState xz = stateWith(kPath);
    xz.SisKor = 2;
    EXPECT_EQ(contourLines(s), contourLines(xz));
}

TEST(ThreeD, IsometricViewOfAUnitCubePutsItsCornersAtTheKnownPlaces)
{
    // A path along all twelve edges of the unit cube (four of them twice).
    const Pts corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
                         {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 1, 0}};
    ViewState s = stateWith(corners);
    s.Vid3D = true;
    s.Az = kIsoAz;
    s.El = kIsoEl;
    // h = (x + y) / sqrt 2, v = (y - x) / sqrt 6 + z * sqrt(2 / 3).
    auto expected = [](const std::array<double, 3>& p) -> std::array<double, 2> {
        const double r6 = 0.40824829046386302, r23 = 0.81649658092772603;
        if (p == std::array<double, 3>{0, 0, 0}) return {0, 0};
        if (p == std::array<double, 3>{1, 0, 0}) return {0.70710678118654752, -0.40824829046386302};
        if (p == std::array<double, 3>{0, 1, 0}) return {0.70710678118654752, 0.40824829046386302};
        if (p == std::array<double, 3>{1, 1, 0}) return {1.41421356237309505, 0};
        if (p == std::array<double, 3>{0, 0, 1}) return {0, r23};
        if (p == std::array<double, 3>{1, 0, 1}) return {0.70710678118654752, r23 - r6};
        if (p == std::array<double, 3>{0, 1, 1}) return {0.70710678118654752, r23 + r6};
        return {1.41421356237309505, r23}; // (1, 1, 1)
    };
    const auto lines = contourLines(s);
    ASSERT_EQ(lines.size(), corners.size() - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto a = expected(corners[i]), b = expected(corners[i + 1]);
        EXPECT_NEAR(lines[i][0], a[0], 1e-12) << "segment " << i + 1;
        EXPECT_NEAR(lines[i][1], a[1], 1e-12) << "segment " << i + 1;
        EXPECT_NEAR(lines[i][2], b[0], 1e-12) << "segment " << i + 1;
        EXPECT_NEAR(lines[i][3], b[1], 1e-12) << "segment " << i + 1;
    }
}

TEST(ThreeD, TurnsAboutThePointAtTheCentreOfTheView)
{
    ViewState s = stateWith({{100, 200, -40}, {140, 260, 0}});
    s.SmeX = 110;
    s.SmeY = 230;
    const Point3 pivot = viewPivot(s);
    // The centre of the XY view, at the contours' middle height.
    EXPECT_EQ(pivot.x, 110);
    EXPECT_EQ(pivot.y, 230);
    EXPECT_EQ(pivot.z, -20);
    turnView(s, pivot, true, 30, 20);
    double h, v;
    const ViewProjection p(s);
    p(pivot.x, pivot.y, pivot.z, h, v);
    EXPECT_NEAR(s.SmeX, h, 1e-12);
    EXPECT_NEAR(s.SmeY, v, 1e-12);
    // Back to the flat view: the same centre again.
    ASSERT_TRUE(flatView(s));
    EXPECT_FALSE(s.Vid3D);
    EXPECT_NEAR(s.SmeX, 110, 1e-9);
    EXPECT_NEAR(s.SmeY, 230, 1e-9);
    EXPECT_FALSE(flatView(s)); // already flat: nothing changes
}

TEST(ThreeD, AnglesStayWithinOneTurn)
{
    ViewState s = stateWith(kPath);
    turnView(s, {}, true, -30, 200);
    EXPECT_EQ(s.Az, 330);
    EXPECT_EQ(s.El, -160);
    turnView(s, {}, true, 725, 90.5);
    EXPECT_EQ(s.Az, 5);
    EXPECT_EQ(s.El, 90.5);
}

TEST(ThreeD, AxisCrossOnlyInTheTurnedView)
{
    ViewState s = stateWith(kPath);
    RecordingCanvas flat;
    Prorisovka(s, flat);
    EXPECT_TRUE(flat.texts().empty());

    isometricView(s);
    RecordingCanvas c;
    Prorisovka(s, c);
    EXPECT_EQ(c.texts(), (std::vector<std::string>{"X", "Y", "Z"}));
    const auto grid = c.lines(kColourGrid);
    const auto flatGrid = flat.lines(kColourGrid);
    ASSERT_EQ(grid.size(), flatGrid.size() + 3);
    // Three arms from one centre, 570 pixels from the left and 50 from the
    // top; Z straight up, X to the right and down, Y to the right and up.
    const double unit = 2 * s.Vys * s.Mah / kRisHeight;
    const Op* arms = &grid[flatGrid.size()];
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(arms[k].a, s.SmeX - s.Sir * s.Mah + 570 * 2 * s.Sir * s.Mah / kRisWidth, 1e-9);
        EXPECT_NEAR(arms[k].b, s.SmeY + s.Vys * s.Mah - 50 * unit, 1e-9);
    }
    EXPECT_GT(arms[0].c, arms[0].a);
    EXPECT_LT(arms[0].d, arms[0].b);
    EXPECT_GT(arms[1].c, arms[1].a);
    EXPECT_GT(arms[1].d, arms[1].b);
    EXPECT_NEAR(arms[2].c, arms[2].a, 1e-9);
    EXPECT_NEAR(arms[2].d - arms[2].b, kAxisCrossArm * unit * cosDeg(kIsoEl), 1e-9);
    // The contours still come after the frame, red in the file's order.
    EXPECT_EQ(c.lines(kColourFile1).size(), 3u);
}

TEST(ThreeD, FitShowsEveryPointOfTheTurnedView)
{
    ViewState s = stateWith(kPath, kPath2);
    isometricView(s);
    ASSERT_TRUE(fitToContours(s));
    const ViewProjection p(s);
    for (const Contour* c : {&s.Mas1, &s.Mas2})
        for (std::size_t k = 0; k < c->X.size(); ++k) {
            double h, v;
            p(c->X[k], c->Y[k], c->Z[k], h, v);
            EXPECT_LE(std::abs(h - s.SmeX), s.Sir * s.Mah);
            EXPECT_LE(std::abs(v - s.SmeY), s.Vys * s.Mah);
        }
    // The fit of a flat view is still that of its two coordinates alone.
    ViewState flat = stateWith(kPath, kPath2);
    ASSERT_TRUE(fitToContours(flat));
    EXPECT_EQ(flat.SmeX, (-10.0 + 40) / 2);
    EXPECT_EQ(flat.SmeY, (-2.25 + 60) / 2);
}

TEST(ThreeD, OsiXYZLeavesTheTurnedViewForTheNextFlatProjection)
{
    ViewState s = stateWith(kPath);
    isometricView(s);
    osiXYZ(s);
    EXPECT_FALSE(s.Vid3D);
    EXPECT_EQ(s.SisKor, 2);
    EXPECT_EQ(osiCaption(s), "Координаты XZ");
    // Flat views switch as they always did, the centre unmoved.
    s.SmeX = 5;
    s.SmeY = 6;
    osiXYZ(s);
    EXPECT_EQ(s.SisKor, 3);
    EXPECT_EQ(s.SmeX, 5);
    EXPECT_EQ(s.SmeY, 6);
}

namespace {

class RecordingHost : public AnimationHost {
public:
    void show() override {}
    void sleep(int) override {}
    bool processEvents(bool) override { return true; }
};

} // namespace

TEST(ThreeD, AnimatedDrawingDrawsTheRenderersPicture)
{
    ViewState s = stateWith(kPath, kPath2);
    s.Peryv = 1;
    s.Vid3D = true;
    s.Az = 200;
    s.El = -35;
    RecordingCanvas whole, animated;
    Prorisovka(s, whole);
    RecordingHost host;
    risovanieSZamedleniem(s, animated, host);
    ASSERT_EQ(animated.ops.size(), whole.ops.size());
    for (std::size_t k = 0; k < whole.ops.size(); ++k) {
        EXPECT_EQ(animated.ops[k].kind, whole.ops[k].kind);
        EXPECT_EQ(animated.ops[k].a, whole.ops[k].a);
        EXPECT_EQ(animated.ops[k].d, whole.ops[k].d);
        EXPECT_EQ(animated.ops[k].text, whole.ops[k].text);
    }
}
