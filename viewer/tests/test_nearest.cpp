// Which point is under the pointer: the index of the drawn points' screen
// positions, the line each point came from and the readout's text.

#include "testfiles.h"
#include "loader.h"
#include "nearest.h"
#include "projection.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

/// Pixel position of a model point in the view, as the canvas maps it.
void pixelOf(const ViewState& s, double x, double y, double z, double& px, double& py)
{
    double h, v;
    const ViewProjection p(s);
    p(x, y, z, h, v);
    px = (h - (s.SmeX - s.Sir * s.Mah)) / (2 * s.Sir * s.Mah) * kRisWidth;
    py = (s.SmeY + s.Vys * s.Mah - v) / (2 * s.Vys * s.Mah) * kRisHeight;
}

class Readout : public testing::Test {
protected:
    TempDir dir;
    ScriptedDialogs dialogs;
    ViewState s;
    PointIndex index;

    void SetUp() override
    {
        s.nachalo(kRisWidth, kRisHeight);
        // A heading line without coordinates and an empty line: the points'
        // lines of the file are not their numbers.
        const std::string one = dir.write("one.txt", "% plate\r\nN1 X0 Y0 Z0\r\n\r\nN2 X20 Y0 Z5\r\nN3 X20 Y20 Z5\r\n");
        const std::string two = dir.write("two.txt", "X20 Y20 Z-7\r\n\r\n\r\nX-30 Y10 Z1");
        ASSERT_EQ(zagruzka(s, dialogs, 1, &one), ReadOutcome::Read);
        ASSERT_EQ(zagruzka(s, dialogs, 2, &two), ReadOutcome::Read);
    }
    std::optional<NearPoint> at(double x, double y)
    {
        index.update(s, drawnViewOf(s), kRisWidth, kRisHeight);
        return index.nearest(x, y);
    }
};

} // namespace

TEST_F(Readout, FindsTheNearestPointWithinTenPixelsAndItsLine)
{
    double px, py;
    pixelOf(s, 20, 0, 5, px, py);
    const auto p = at(px + 6, py - 7.5); // 9.6 pixels away
    ASSERT_TRUE(p);
    EXPECT_EQ(p->file, 1);
    EXPECT_EQ(p->point, 2);
    EXPECT_NEAR(p->x, px, 1e-3);
    EXPECT_NEAR(p->y, py, 1e-3);
    EXPECT_EQ(s.Line1[1], 4u);
    EXPECT_EQ(readoutText(s, 1, 2), "Файл №1, точка 2, строка 4\nN2 X20 Y0 Z5\nX = 20   Y = 0   Z = 5");
    EXPECT_FALSE(at(px + 8, py - 7)); // 10.6 pixels away: nothing
}

TEST_F(Readout, OfTwoPointsInOnePlaceTheOneDrawnLastIsFound)
{
    double px, py;
    pixelOf(s, 20, 20, 0, px, py); // file no. 1 point 3 and file no. 2 point 1 in XY
    const auto p = at(px, py);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->file, 2);
    EXPECT_EQ(p->point, 1);
    EXPECT_EQ(readoutText(s, 2, 2), "Файл №2, точка 2, строка 4\nX-30 Y10 Z1\nX = -30   Y = 10   Z = 1");
    EXPECT_EQ(pointLineText(s, 1, 1), ""); // the heading gave no point
    EXPECT_EQ(pointLineText(s, 1, 5), "N3 X20 Y20 Z5");
}

TEST_F(Readout, FollowsTheViewDrawnAndLeavesOutWhatIsNotDrawn)
{
    isometricView(s);
    double px, py;
    pixelOf(s, 20, 0, 5, px, py);
    auto p = at(px, py);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->point, 2);
    EXPECT_EQ(index.size(), 5u);

    // File no. 2 not drawn (Ns 2): its points are not found.
    ViewState one = s;
    one.Ns = 2;
    pixelOf(one, -30, 10, 1, px, py);
    index.update(one, drawnViewOf(one), kRisWidth, kRisHeight);
    EXPECT_FALSE(index.nearest(px, py));
    EXPECT_EQ(index.size(), 3u);

    // A point off the drawing area is not found at its edge.
    s.SmeX += 1000;
    EXPECT_FALSE(at(0, py));
}

TEST_F(Readout, IsBuiltAgainWhenTheFileIsReadAgain)
{
    double px, py;
    pixelOf(s, 0, 0, 0, px, py);
    ASSERT_TRUE(at(px, py));
    const std::string moved = dir.write("moved.txt", "X50 Y50 Z0\r\nX60 Y50 Z0");
    ASSERT_EQ(zagruzka(s, dialogs, 1, &moved), ReadOutcome::Read);
    EXPECT_FALSE(at(px, py));
    pixelOf(s, 60, 50, 0, px, py);
    const auto p = at(px, py);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->point, 2);
    EXPECT_EQ(readoutText(s, 1, 2), "Файл №1, точка 2, строка 2\nX60 Y50 Z0\nX = 60   Y = 50   Z = 0");
}
