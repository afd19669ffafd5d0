// The viewer's computation without a window: the renderer on the recording
// canvas, the controls, the loader with scripted dialogs, the animated
// drawing with a scripted host, the text display's decoding.

#include "testfiles.h"
#include "animation.h"
#include "controls.h"
#include "loader.h"
#include "viewermessages.h"
#include "prorisovka.h"
#include "readermessages.h"
#include "textdecode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

namespace fs = std::filesystem;
using Op = RecordingCanvas::Op;
using Kind = RecordingCanvas::Kind;

// The common starting point of the tests: a state set up by nachalo for the real picture size,
// with nothing loaded. The expected grid and scale values below rest on that size.
ViewState startState()
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    return s;
}

/// A contour of the given points, as the loader leaves it.
void setFile(ViewState& s, int file, const std::vector<std::array<double, 3>>& pts)
{
    // Fills the coordinates and both counts but neither the text lines nor Ns. A test that wants
    // the contour drawn sets Ns itself, and one that wants text also fills Str1 and Mas1Count.
    Contour& c = file == 1 ? s.Mas1 : s.Mas2;
    c.resize(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        c.X[i] = pts[i][0];
        c.Y[i] = pts[i][1];
        c.Z[i] = pts[i][2];
    }
    c.count = static_cast<std::int32_t>(pts.size());
    (file == 1 ? s.KolSt1 : s.KolSt2) = c.count;
}

// Point i is (offset + i, 2i, -i), so a coordinate tells which point it came from. The offset
// moves X alone: three points from offset 100 end at (103, 6, -3).
std::vector<std::array<double, 3>> numberedPoints(int n, double offset = 0)
{
    std::vector<std::array<double, 3>> pts;
    for (int i = 1; i <= n; ++i)
        pts.push_back({offset + i, 2.0 * i, -1.0 * i});
    return pts;
}

// Checks the kind as well as the ends, in drawing direction: a and b are the start, c and d the
// end. The comparison allows a few units in the last place, as scaled coordinates need.
void expectLine(const Op& op, double x1, double y1, double x2, double y2)
{
    EXPECT_EQ(op.kind, Kind::Line);
    EXPECT_DOUBLE_EQ(op.a, x1);
    EXPECT_DOUBLE_EQ(op.b, y1);
    EXPECT_DOUBLE_EQ(op.c, x2);
    EXPECT_DOUBLE_EQ(op.d, y2);
}

// ---------------------------------------------------------------- renderer

TEST(Prorisovka, InitialViewDrawsOnlyTheGrid)
{
    ViewState s = startState();
    RecordingCanvas c;
    Prorisovka(s, c);

    // Stops the test here when the operations are missing, since the next lines index the first
    // two.
    ASSERT_GE(c.ops.size(), 2u);
    EXPECT_EQ(c.ops[0].kind, Kind::Clear);
    const Op& sys = c.ops[1];
    ASSERT_EQ(sys.kind, Kind::Coordinates);
    EXPECT_DOUBLE_EQ(sys.a, -s.Sir);
    EXPECT_DOUBLE_EQ(sys.b, 100);
    EXPECT_DOUBLE_EQ(sys.c, s.Sir);
    EXPECT_DOUBLE_EQ(sys.d, -100);

    // Sir is 155.05...: the pairs run out to 175, the first at or beyond it.
    const auto grid = c.lines(kColourGrid);
    // Seven horizontal lines, the vertical one through 0, and seven pairs to its right and left:
    // 22 in all.
    ASSERT_EQ(grid.size(), 7u + 1u + 2u * 7u);
    ASSERT_EQ(c.ops.size(), 2 + grid.size()); // nothing but the grid
    const double horizontal[7] = {75, 50, 25, 0, -25, -50, -75};
    for (int i = 0; i < 7; ++i)
        expectLine(grid[i], -s.Sir, horizontal[i], s.Sir, horizontal[i]);
    expectLine(grid[7], 0, -100, 0, 100);
    // Pair k lies at indices 6 + 2k and 7 + 2k, right line first: k = 1 gives 8 and 9, k = 7 gives
    // 20 and 21, the last of the grid.
    for (int k = 1; k <= 7; ++k) {
        expectLine(grid[6 + 2 * k], 25.0 * k, -100, 25.0 * k, 100);
        expectLine(grid[7 + 2 * k], -25.0 * k, -100, -25.0 * k, 100);
    }
}

TEST(Prorisovka, GridKeepsItsPlaceOnTheScreenAtAnyView)
{
    ViewState s = startState();
    // The scale and both shifts differ from their starting values and from each other, so a shift
    // applied to the wrong axis or left unscaled shows up.
    s.Mah = 2;
    s.SmeX = 10;
    s.SmeY = -5;
    RecordingCanvas c;
    Prorisovka(s, c);
    const Op& sys = c.ops[1];
    EXPECT_DOUBLE_EQ(sys.a, 10 - s.Sir * 2);
    EXPECT_DOUBLE_EQ(sys.b, -5 + 200);
    EXPECT_DOUBLE_EQ(sys.c, 10 + s.Sir * 2);
    EXPECT_DOUBLE_EQ(sys.d, -5 - 200);
    const auto grid = c.lines(kColourGrid);
    ASSERT_EQ(grid.size(), 22u);
    // The grid is scaled and shifted with the view: the top line lies at -5 + 75 * 2 = 145 and the
    // bottom one at -5 - 75 * 2 = -155.
    expectLine(grid[0], sys.a, 145, sys.c, 145);
    expectLine(grid[6], sys.a, -155, sys.c, -155);
    expectLine(grid[7], 10, -205, 10, 195);
    // The seventh pair stands 7 * 25 * 2 = 350 either side of the shift 10, at 360 and -340.
    expectLine(grid[20], 360, -205, 360, 195);
    expectLine(grid[21], -340, -205, -340, 195);
}

// One projection and the ends of the segment it should give for the points (1, 2, 3) and (4, 5,
// 6): h is the horizontal coordinate, v the vertical.
struct ProjectionCase {
    std::int16_t SisKor;
    double h1, v1, h2, v2;
};

// Serves both the failure text and the test names, so it returns nothing but letters.
const char* projectionName(std::int16_t SisKor)
{
    return SisKor == 1 ? "XY" : SisKor == 2 ? "XZ" : SisKor == 3 ? "YZ" : "Unknown";
}

// GoogleTest finds this function by the argument's namespace; without it a failure would print the
// case as raw bytes.
void PrintTo(const ProjectionCase& c, std::ostream* os)
{
    *os << projectionName(c.SisKor);
}

class Projection : public testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, PicksTheTwoCoordinatesOfTheView)
{
    const ProjectionCase& p = GetParam();
    ViewState s = startState();
    // Six different values, so a coordinate taken from the wrong axis or the wrong point cannot
    // pass unnoticed.
    setFile(s, 1, {{1, 2, 3}, {4, 5, 6}});
    s.Ns = 2;
    s.SisKor = p.SisKor;
    RecordingCanvas c;
    Prorisovka(s, c);
    const auto red = c.lines(kColourFile1);
    ASSERT_EQ(red.size(), 1u);
    expectLine(red[0], p.h1, p.v1, p.h2, p.v2);
}

// The three values of SisKor with their axes: 2, for example, keeps X and Z, so the segment runs
// from (1, 3) to (4, 6).
INSTANTIATE_TEST_SUITE_P(Views, Projection,
                         testing::Values(ProjectionCase{1, 1, 2, 4, 5}, ProjectionCase{2, 1, 3, 4, 6},
                                         ProjectionCase{3, 2, 3, 5, 6}),
                         [](const testing::TestParamInfo<ProjectionCase>& info) {
                             return std::string(projectionName(info.param.SisKor));
                         });

TEST(Prorisovka, DrawsFileOneInRedThenFileTwoInBlue)
{
    ViewState s = startState();
    setFile(s, 1, numberedPoints(4));
    // The offset keeps the X values of the two files apart: 1 to 4 in the first, 101 to 103 in the
    // second.
    setFile(s, 2, numberedPoints(3, 100));

    RecordingCanvas only1;
    s.Ns = 2; // file no. 2 in memory but not read through
    Prorisovka(s, only1);
    EXPECT_EQ(only1.lines(kColourFile1).size(), 3u);
    EXPECT_TRUE(only1.lines(kColourFile2).empty());

    RecordingCanvas both;
    s.Ns = 3;
    Prorisovka(s, both);
    std::vector<Rgb> order;
    // Keeps the colours of the contour segments in drawing order, leaving out the grid, which is
    // drawn with lines too.
    for (const Op& op : both.ops)
        if (op.kind == Kind::Line && !(op.colour == kColourGrid))
            order.push_back(op.colour);
    // A contour of n points has n - 1 segments: three red ones for four points, then two blue ones
    // for three.
    EXPECT_EQ(order, (std::vector<Rgb>{kColourFile1, kColourFile1, kColourFile1, kColourFile2, kColourFile2}));
    const auto red = both.lines(kColourFile1);
    expectLine(red[0], 1, 2, 2, 4);
    expectLine(red[2], 3, 6, 4, 8);
    const auto blue = both.lines(kColourFile2);
    expectLine(blue[1], 102, 4, 103, 6); // no line back to the first point
}

TEST(Prorisovka, SinglePointDrawsNoLine)
{
    ViewState s = startState();
    // One point has no neighbour to join, so no segment is expected, not even one of zero length.
    setFile(s, 1, {{5, 5, 5}});
    s.Ns = 2;
    RecordingCanvas c;
    Prorisovka(s, c);
    EXPECT_TRUE(c.lines(kColourFile1).empty());
}

TEST(Prorisovka, DrawsEveryPointOfAFileBeyond16BitCounts)
{
    ViewState s = startState();
    // 40000 is beyond 32767, the largest signed 16-bit number; a count narrowed on the way would
    // lose segments or turn negative.
    setFile(s, 1, numberedPoints(40000));
    s.Ns = 2;
    RecordingCanvas c;
    Prorisovka(s, c);
    const auto red = c.lines(kColourFile1);
    ASSERT_EQ(red.size(), 39999u);
    // The end of the last segment is point 40000, at (40000, 80000), which shows that the drawing
    // reached the end of the file.
    expectLine(red.back(), 39999, 79998, 40000, 80000);
}

TEST(Prorisovka, NeverReadsBeyondTheArraysHeld)
{
    ViewState s = startState();
    setFile(s, 1, numberedPoints(3));
    s.KolSt1 = 10; // a count that the arrays do not back
    s.Ns = 2;
    RecordingCanvas c;
    Prorisovka(s, c);
    // Three points are held, so two segments are expected although the count claims ten points.
    EXPECT_EQ(c.lines(kColourFile1).size(), 2u);
}

// The number of text lines in the file and how many of them should reach the canvas.
struct TextCase {
    int lines;
    std::size_t written;
};

// "50 lines, 36 written".
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.lines << " lines, " << c.written << " written";
}

class TextBlock : public testing::TestWithParam<TextCase> {};

TEST_P(TextBlock, WritesAtMost36LinesOfFileOneLast)
{
    ViewState s = startState();
    setFile(s, 1, numberedPoints(2));
    // Each line carries its own number, so the first and the last text tell which lines were
    // written, not just how many.
    for (int i = 1; i <= GetParam().lines; ++i)
        s.Str1.push_back("N" + std::to_string(i));
    // The count of lines is kept apart from the strings and has to be set along with them.
    s.Mas1Count = GetParam().lines;
    s.Ns = 2;
    // Otob 2 switches the text display on.
    s.Otob = 2;
    RecordingCanvas c;
    Prorisovka(s, c);

    const auto texts = c.texts();
    ASSERT_EQ(texts.size(), GetParam().written);
    EXPECT_EQ(texts.front(), "N1");
    EXPECT_EQ(texts.back(), "N" + std::to_string(GetParam().written));
    // The text comes after the contours, in its own coordinate system, from
    // the top left corner.
    std::size_t first = 0;
    // The count asserted above is not zero in these cases, so the search meets a text operation
    // before the operations end.
    while (c.ops[first].kind != Kind::Text)
        ++first;
    ASSERT_GE(first, 2u);
    EXPECT_EQ(c.ops[first - 2].kind, Kind::Coordinates);
    // The text system runs from (0, 0) at the top left to (100, 100), with the vertical axis
    // pointing down, unlike that of the contours.
    EXPECT_EQ((std::array{c.ops[first - 2].a, c.ops[first - 2].b, c.ops[first - 2].c, c.ops[first - 2].d}),
              (std::array{0.0, 0.0, 100.0, 100.0}));
    EXPECT_EQ(c.ops[first - 1].kind, Kind::TextPosition);
    EXPECT_EQ(c.ops[first - 1].a, 0);
    EXPECT_EQ(c.ops[first - 1].b, 0);
    // Expected order: last contour segment, coordinate system, text position, first text. The
    // colour shows that the segment belongs to file no. 1.
    EXPECT_EQ(c.ops[first - 3].colour, kColourFile1);
}

// One case above the limit of 36 lines, one exactly at it and one below, where the whole file is
// written.
INSTANTIATE_TEST_SUITE_P(Cut, TextBlock, testing::Values(TextCase{50, 36}, TextCase{36, 36}, TextCase{10, 10}),
                         [](const testing::TestParamInfo<TextCase>& info) {
                             return std::to_string(info.param.lines) + "LinesWrite" + std::to_string(info.param.written);
                         });

TEST(Prorisovka, NoTextWhileTheDisplayIsOff)
{
    ViewState s = startState();
    setFile(s, 1, numberedPoints(2));
    // A line of text is present and counted, so the display being off is the one thing that keeps
    // it from the canvas.
    s.Str1.push_back("X1");
    s.Mas1Count = 1;
    s.Ns = 2;
    RecordingCanvas c;
    Prorisovka(s, c);
    EXPECT_TRUE(c.texts().empty());
}

TEST(DisplayText, KeepsUtf8AndReadsOtherBytesAsWindows1251)
{
    EXPECT_EQ(displayText("X1 Y2 Z3"), "X1 Y2 Z3");
    EXPECT_EQ(displayText("Контур № 1"), "Контур № 1");
    // The same words in Windows-1251. 0xCA opens a two-byte form but 0xEE cannot continue it, so
    // the line is not UTF-8; 0xCA then becomes U+041A by offset and 0xB9 becomes U+2116 from the
    // table.
    EXPECT_EQ(displayText("\xCA\xEE\xED\xF2\xF3\xF0 \xB9 1"), "Контур № 1");
    // 0xA8 and 0xB8 lie below 0xC0 and come from the table; the other four are the ends of the two
    // letter ranges computed by offset.
    EXPECT_EQ(displayText("\xA8\xB8\xC0\xDF\xE0\xFF"), "ЁёАЯая");
    // A lone lead byte, an overlong form and a surrogate are no UTF-8.
    EXPECT_FALSE(isValidUtf8("\xD0"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
    // A four-byte character, U+1F642: its second byte 0x9F is above the lower bound 0x90 that
    // follows 0xF0.
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x99\x82"));
}

// ---------------------------------------------------------------- controls

/// The fields the controls may change, to compare a whole state at once.
struct Fields {
    std::int16_t Sost;
    double Shag, Mah, SmeX, SmeY;
    std::int16_t SisKor, Otob, Req, Peryv, VyhodZ;
    // Doubles are compared exactly, so an expected value has to be worked out as the control does
    // it, such as 1.0 / 1.1 rather than a rounded decimal.
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const ViewState& s)
{
    // The order must follow the declaration of Fields. Many of the fields share a type, so two of
    // them swapped would still compile.
    return {s.Sost, s.Shag, s.Mah, s.SmeX, s.SmeY, s.SisKor, s.Otob, s.Req, s.Peryv, s.VyhodZ};
}

void PrintTo(const Fields& f, std::ostream* os)
{
    *os << "Sost " << f.Sost << " Shag " << f.Shag << " Mah " << f.Mah << " SmeX " << f.SmeX << " SmeY " << f.SmeY
        << " SisKor " << f.SisKor << " Otob " << f.Otob << " Req " << f.Req << " Peryv " << f.Peryv << " VyhodZ "
        << f.VyhodZ;
}

// One row of the table: arrange prepares the state and may be null, act works the control, and
// expectChange edits a copy of the prepared fields. Where caption is null, no button text is
// checked.
struct ControlCase {
    const char* name;
    std::function<void(ViewState&)> arrange;
    std::function<void(ViewState&)> act;
    std::function<void(Fields&)> expectChange; ///< applied to the arranged fields
    std::function<std::string(const ViewState&)> caption;
    std::string expectedCaption;
};

// Failures name the case.
void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlTable : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlTable, ChangesItsFieldsAndNothingElse)
{
    const ControlCase& c = GetParam();
    ViewState s = startState();
    // Set before arrange runs, so that a case can still choose another value, as the one with
    // Peryv 0 does.
    s.Peryv = 1;
    if (c.arrange)
        c.arrange(s);
    // Taken after arrange and before act. Only what expectChange edits may differ afterwards, so a
    // control that also touches another field fails.
    Fields expected = fieldsOf(s);
    c.expectChange(expected);
    c.act(s);
    EXPECT_EQ(fieldsOf(s), expected);
    if (c.caption) {
        EXPECT_EQ(c.caption(s), c.expectedCaption);
    }
}

// Sost 2 reverses the direction in which the step, scale, shift and delay controls work.
void decrease(ViewState& s) { s.Sost = 2; }

// Each row starts from the state of startState with Peryv 1. The shift follows the scale: at Mah
// 0.5 a step of 10 becomes 5. A smaller Mah magnifies, so magnifying divides by Shag. The delay
// stepping down from 0 gives 1, not a negative number, and at 32767 it stays, where one more would
// overflow 16 bits.
const ControlCase kControlCases[] = {
    {"NaprToDecrease", nullptr, napr, [](Fields& f) { f.Sost = 2; }, naprCaption, "Уменьшение"},
    {"NaprToIncrease", decrease, napr, [](Fields& f) { f.Sost = 1; }, naprCaption, "Увеличение"},
    {"HagIzmUp", nullptr, [](ViewState& s) { EXPECT_TRUE(hagIzm(s)); }, [](Fields& f) { f.Shag = 1.2; }, hagCaption,
     "Шаг = 1,2"},
    {"HagIzmDown", [](ViewState& s) { s.Sost = 2; s.Shag = 1.5; }, [](ViewState& s) { EXPECT_TRUE(hagIzm(s)); },
     [](Fields& f) { f.Shag = 1.4; }, hagCaption, "Шаг = 1,4"},
    {"HagIzmDownAtBottom", decrease, [](ViewState& s) { EXPECT_FALSE(hagIzm(s)); }, [](Fields&) {}, hagCaption,
     "Шаг = 1,1"},
    {"MashMagnifies", nullptr, mash, [](Fields& f) { f.Mah = 1.0 / 1.1; }, nullptr, ""},
    {"MashReduces", decrease, mash, [](Fields& f) { f.Mah = 1.0 * 1.1; }, nullptr, ""},
    {"PerXUp", nullptr, perX, [](Fields& f) { f.SmeX = 10; }, nullptr, ""},
    {"PerXDownAtHalfScale", [](ViewState& s) { s.Sost = 2; s.Mah = 0.5; }, perX, [](Fields& f) { f.SmeX = -5; },
     nullptr, ""},
    {"PerYUp", nullptr, perY, [](Fields& f) { f.SmeY = 10; }, nullptr, ""},
    {"PerYDown", decrease, perY, [](Fields& f) { f.SmeY = -10; }, nullptr, ""},
    {"OsiXYZToXZ", nullptr, osiXYZ, [](Fields& f) { f.SisKor = 2; }, osiCaption, "Координаты XZ"},
    {"OsiXYZToYZ", [](ViewState& s) { s.SisKor = 2; }, osiXYZ, [](Fields& f) { f.SisKor = 3; }, osiCaption,
     "Координаты YZ"},
    {"OsiXYZBackToXY", [](ViewState& s) { s.SisKor = 3; }, osiXYZ, [](Fields& f) { f.SisKor = 1; }, osiCaption,
     "Координаты XY"},
    {"TekstProgOn", nullptr, tekstProg, [](Fields& f) { f.Otob = 2; }, tekstCaption, "Вывод текста"},
    {"TekstProgOff", [](ViewState& s) { s.Otob = 2; }, tekstProg, [](Fields& f) { f.Otob = 1; }, tekstCaption,
     "Без текста"},
    {"VrZamUp", nullptr, vrZam, [](Fields& f) { f.Req = 2; }, vrZamCaption, "Время замедления = 2"},
    {"VrZamDownToZero", decrease, vrZam, [](Fields& f) { f.Req = 0; }, vrZamCaption, "Время замедления = 0"},
    {"VrZamDownFromZeroGivesOne", [](ViewState& s) { s.Sost = 2; s.Req = 0; }, vrZam, [](Fields& f) { f.Req = 1; },
     vrZamCaption, "Время замедления = 1"},
    {"VrZamStaysAtTop", [](ViewState& s) { s.Req = 32767; }, vrZam, [](Fields&) {}, vrZamCaption,
     "Время замедления = 32767"},
    {"ClickHolds", nullptr, click, [](Fields& f) { f.Peryv = 2; }, nullptr, ""},
    {"ClickReleases", [](ViewState& s) { s.Peryv = 2; }, click, [](Fields& f) { f.Peryv = 1; }, nullptr, ""},
    {"ClickBeforeAnyDoubleClick", [](ViewState& s) { s.Peryv = 0; }, click, [](Fields&) {}, nullptr, ""},
    {"DoubleClickStopsAndReleases", [](ViewState& s) { s.Peryv = 2; s.VyhodZ = 1; },
     [](ViewState& s) { doubleClick(s); }, [](Fields& f) { f.Peryv = 1; f.VyhodZ = 2; }, nullptr, ""},
};

// The name of the case becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Controls, ControlTable, testing::ValuesIn(kControlCases),
                         [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST(Controls, HagIzmStepsThroughTenthsToItsBounds)
{
    ViewState s = startState();
    // Nine steps of a tenth lead from 1.1 to 2.0; the tenth call below reports that nothing
    // changed.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(hagIzm(s));
    // Compared exactly on purpose: tenths added up one after another could drift from 2.0, and the
    // bound and the caption rely on the clean value.
    EXPECT_EQ(s.Shag, 2.0);
    EXPECT_EQ(hagCaption(s), "Шаг = 2");
    EXPECT_FALSE(hagIzm(s));
    EXPECT_EQ(s.Shag, 2.0);

    s.Sost = 2;
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(hagIzm(s));
    EXPECT_EQ(s.Shag, 1.1);
    EXPECT_EQ(hagCaption(s), "Шаг = 1,1");
    EXPECT_FALSE(hagIzm(s));
}

TEST(Controls, MashTwiceEachWayReturnsToScaleOne)
{
    ViewState s = startState();
    mash(s);
    mash(s);
    // Two divisions by 1.1 make 1 / 1.21, and two multiplications lead back. Rounding may leave a
    // tiny difference, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(s.Mah, 1 / 1.21);
    s.Sost = 2;
    mash(s);
    mash(s);
    EXPECT_DOUBLE_EQ(s.Mah, 1.0);
}

TEST(Controls, MashStopsAtItsBounds)
{
    ViewState s = startState();
    // With the largest step, a hundred presses would change the scale by a factor of 2 to the
    // power 100, far past either bound.
    s.Shag = 2;
    for (int i = 0; i < 100; ++i)
        mash(s);
    EXPECT_GE(s.Mah, kMahMin);
    // One more halving would pass the bound, so the scale stopped at the last step that fits and
    // not earlier.
    EXPECT_LT(s.Mah / 2, kMahMin);
    s.Sost = 2;
    for (int i = 0; i < 100; ++i)
        mash(s);
    EXPECT_LE(s.Mah, kMahMax);
    // The same at the upper end: another doubling would go beyond kMahMax.
    EXPECT_GT(s.Mah * 2, kMahMax);
}

using Shown = std::vector<std::pair<Knopka, bool>>;

TEST(Controls, DoubleClickShowsTheButtonsForWhatWasRead)
{
    using K = Knopka;
    ViewState s = startState();
    // The pairs name a button and whether it is shown, and their order counts in the comparison.
    // At the start, loading file no. 1 is the one thing offered.
    EXPECT_EQ(doubleClick(s), (Shown{{K::ZagF1, true}}));
    s.Ns = 2;
    // With Ns 2 the button for file no. 1 goes and the one for file no. 2 appears beside the view
    // controls.
    EXPECT_EQ(doubleClick(s), (Shown{{K::PerY, true},
                                     {K::PerX, true},
                                     {K::Mash, true},
                                     {K::SkrytKn, true},
                                     {K::Napr, true},
                                     {K::HagIzm, true},
                                     {K::ZagF2, true},
                                     {K::VrZam, true},
                                     {K::VklZam, true},
                                     {K::ZagF1, false},
                                     {K::OsiXYZ, true},
                                     {K::TekstProg, true}}));
    s.Ns = 3;
    // With Ns 3 the button for file no. 2 goes as well, and that for file no. 1 is no longer
    // mentioned.
    EXPECT_EQ(doubleClick(s), (Shown{{K::PerY, true},
                                     {K::PerX, true},
                                     {K::Mash, true},
                                     {K::SkrytKn, true},
                                     {K::Napr, true},
                                     {K::HagIzm, true},
                                     {K::VrZam, true},
                                     {K::VklZam, true},
                                     {K::ZagF2, false},
                                     {K::OsiXYZ, true},
                                     {K::TekstProg, true}}));
}

TEST(Controls, WheelZoomsByShagAroundThePointer)
{
    ViewState s = startState();
    s.SmeX = 30;
    s.SmeY = -20;
    // The pointer as fractions of the picture from its left and top edges: halfway between the
    // centre and the left edge, and halfway between the centre and the bottom.
    const double fx = 0.25, fy = 0.75;
    // The contour point beneath the pointer, worked out from the current state at each call. Here
    // the factors are -0.5 and -0.5, as the vertical axis points up while fy counts down.
    auto under = [&] {
        return std::pair{s.SmeX + (2 * fx - 1) * s.Sir * s.Mah, s.SmeY + (1 - 2 * fy) * s.Vys * s.Mah};
    };
    const auto before = under();
    wheelZoom(s, fx, fy, 2);
    // Two notches divide the scale by Shag twice, and the shift has to change with it to hold the
    // point in place.
    EXPECT_DOUBLE_EQ(s.Mah, 1 / 1.1 / 1.1);
    EXPECT_NEAR(under().first, before.first, 1e-9);
    EXPECT_NEAR(under().second, before.second, 1e-9);
    // Turning back restores the scale and both shifts, up to the rounding gathered on the way.
    wheelZoom(s, fx, fy, -2);
    EXPECT_NEAR(s.Mah, 1.0, 1e-12);
    EXPECT_NEAR(s.SmeX, 30, 1e-9);
    EXPECT_NEAR(s.SmeY, -20, 1e-9);
}

TEST(Controls, FitShowsEveryLoadedPointWithAMargin)
{
    ViewState s = startState();
    EXPECT_FALSE(fitToContours(s)); // nothing read: nothing changes
    EXPECT_EQ(s.Mah, 1.0);

    // Together X runs from 0 to 1000 and Y from -400 to 10, giving the centre (500, -195) and the
    // half extents 500 and 205. File no. 2 holds a single point, which must count although it
    // draws no line.
    setFile(s, 1, {{0, 0, 0}, {1000, 10, 0}});
    setFile(s, 2, {{0, -400, 50}});
    s.Ns = 3;
    ASSERT_TRUE(fitToContours(s));
    EXPECT_DOUBLE_EQ(s.SmeX, 500);
    EXPECT_DOUBLE_EQ(s.SmeY, -195);
    const double halfW = s.Sir * s.Mah, halfH = s.Vys * s.Mah;
    // Half the visible width and height must cover the half extents; the upper limit on the width
    // keeps the margin under a tenth.
    EXPECT_GE(halfW, 500);
    EXPECT_GE(halfH, 205);
    EXPECT_LT(halfW, 500 * 1.1); // wide contour: the width decides

    s.SisKor = 3; // Y and Z: file no. 2 counts as read
    ASSERT_TRUE(fitToContours(s));
    EXPECT_DOUBLE_EQ(s.SmeX, -195);
    // In this view Z is vertical and runs from 0 to 50, so its middle is 25.
    EXPECT_DOUBLE_EQ(s.SmeY, 25);
    EXPECT_GE(s.Sir * s.Mah, 205); // Y from -400 to 10 decides
    EXPECT_LT(s.Sir * s.Mah, 205 * 1.1);
    EXPECT_GE(s.Vys * s.Mah, 25);
}

TEST(Controls, FitCentresAPointlikeContourAtScaleOne)
{
    ViewState s = startState();
    // A scale far from 1, so that a fit which merely left it alone would not pass.
    s.Mah = 0.01;
    // The points differ in Z alone, so in XY the extent is zero in both directions and no scale
    // can be derived from it.
    setFile(s, 1, {{7, 8, 9}, {7, 8, 1}});
    s.Ns = 2;
    ASSERT_TRUE(fitToContours(s)); // XY: both points in one place
    EXPECT_EQ(s.Mah, 1.0);
    EXPECT_EQ(s.SmeX, 7);
    EXPECT_EQ(s.SmeY, 8);
}

// ---------------------------------------------------------------- loader

class Loading : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the directory, the dialogs and the state
    // begin afresh.
    TempDir dir;
    ScriptedDialogs dialogs;
    ViewState s = startState();

    // Queues the path as the answer of the file dialog and calls zagruzka without one, so the read
    // goes through the dialog as from the button.
    ReadOutcome read(int file, const std::string& bytes)
    {
        dialogs.files.push_back(dir.write("f" + std::to_string(file) + ".txt", bytes));
        return zagruzka(s, dialogs, file);
    }
};

TEST_F(Loading, FileOneThenFileTwoAdvanceNs)
{
    // Set to 2 so that the return to 1 by reading file no. 1 can be seen.
    s.Otob = 2;
    ASSERT_EQ(read(1, "X1 Y2 Z3\r\nX4 Z6"), ReadOutcome::Read);
    EXPECT_EQ(s.Ns, 2);
    EXPECT_EQ(s.Otob, 1);
    EXPECT_EQ(s.KolSt1, 2);
    EXPECT_EQ(s.Mas1Count, 2);
    EXPECT_EQ(s.Mas1.X[1], 4);
    // The second line names no Y, so the point keeps the 2 of the line before.
    EXPECT_EQ(s.Mas1.Y[1], 2);
    EXPECT_EQ(s.Mas1.Z[1], 6);
    EXPECT_TRUE(dialogs.shown.empty()); // no closing message in the viewer

    s.Otob = 2;
    // Three lines but two points: the percent sign gives no coordinates, and the line end after Z7
    // leaves one empty line to be removed.
    ASSERT_EQ(read(2, "%\r\nX1 Y1\r\nZ7\r\n"), ReadOutcome::Read);
    EXPECT_EQ(s.Ns, 3);
    EXPECT_EQ(s.Otob, 2); // file no. 2 leaves the text display alone
    EXPECT_EQ(s.KolSt2, 2);
    EXPECT_EQ(s.Mas2Count, 3);
    EXPECT_EQ(s.Str2[0], "%");
    EXPECT_EQ(s.Line2, (std::vector<std::uint32_t>{2, 3})); // the lines of the file the points came from
    EXPECT_EQ(s.Line1, (std::vector<std::uint32_t>{1, 2})); // file no. 1 untouched
    EXPECT_EQ(s.KolSt1, 2);
    // Two notes in this order: the empty line removed, then the arrays cut by the one line without
    // a point.
    EXPECT_EQ(dialogs.shown,
              (std::vector<ShownMessage>{
                  {"Во втором файле было убрано 1 пустых строчек.", MessageStyle::Information,
                   "Информация для пользователя."},
                  {"Произошло дополнительное переопределение массивов X, Y и Z. Удалено 1строки.", MessageStyle::Plain,
                   ""}}));
}

TEST_F(Loading, UnixTextFileIsReadLineByLine)
{
    ASSERT_EQ(read(1, "X1 Y1 Z1\n\nX2 Y2 Z2\n"), ReadOutcome::Read);
    EXPECT_EQ(s.KolSt1, 2);
    EXPECT_EQ(s.Mas1.X[1], 2);
    EXPECT_EQ(s.Line1, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(dialogs.shown, (std::vector<ShownMessage>{{"В первом файле было убрано 2 пустых строчек.",
                                                         MessageStyle::Information, "Информация для пользователя."}}));
}

TEST_F(Loading, FileOneReportsItsEmptyLines)
{
    // The same layout with CR LF gives the same count. Each remaining line yields a point, so
    // there is no note about cutting the arrays.
    ASSERT_EQ(read(1, "X1 Y1 Z1\r\n\r\nX2 Y2 Z2\r\n"), ReadOutcome::Read);
    EXPECT_EQ(dialogs.shown, (std::vector<ShownMessage>{{"В первом файле было убрано 2 пустых строчек.",
                                                         MessageStyle::Information, "Информация для пользователя."}}));
}

TEST_F(Loading, CancelChangesNothing)
{
    ASSERT_EQ(read(1, "X1 Y1"), ReadOutcome::Read);
    // The one queued path was used by the first read, so the dialog now has none to give and the
    // read counts as cancelled.
    EXPECT_EQ(zagruzka(s, dialogs, 2), ReadOutcome::Cancelled);
    EXPECT_EQ(s.Ns, 2);
    EXPECT_EQ(s.KolSt2, 0);
    EXPECT_EQ(s.Mas2Count, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Loading, ConversionErrorInFileTwoLeavesNs)
{
    ASSERT_EQ(read(1, "X1 Y1"), ReadOutcome::Read);
    // The minus sign in the third line has no digits after it. The two lines before it convert,
    // yet the file must not keep their points as its own.
    EXPECT_EQ(read(2, "X1 Y1 Z1\r\nX2\r\nY1 Z1 X-"), ReadOutcome::Refused);
    EXPECT_EQ(s.Ns, 2);
    EXPECT_EQ(s.KolSt2, 0);
    EXPECT_EQ(s.Mas2Count, 3); // the lines stay as the read left them
    EXPECT_EQ(dialogs.shown, (std::vector<ShownMessage>{{"Произошла ошибка преобразования по координате Х в строке "
                                                         "под номером 3",
                                                         MessageStyle::Plain, ""}}));
    // Drawing afterwards shows that the refused file leaves no trace in the picture.
    RecordingCanvas c;
    Prorisovka(s, c);
    EXPECT_TRUE(c.lines(kColourFile2).empty());
}

TEST_F(Loading, FileWithoutAPointDoesNotCountAsRead)
{
    // A title and a line holding a tab: there is text, but no coordinate to make a point of.
    const std::string path = dir.write("title.txt", "Contour\r\n\t");
    dialogs.files.push_back(path);
    EXPECT_EQ(zagruzka(s, dialogs, 1), ReadOutcome::Refused);
    EXPECT_EQ(s.Ns, 1);
    EXPECT_EQ(s.KolSt1, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The refusal names the file by its full path and is an error, not an information.
    EXPECT_EQ(dialogs.shown[0], (ShownMessage{readmsg::kNoCoordinates + path, MessageStyle::Error,
                                              readmsg::kTitleRefused}));
}

TEST_F(Loading, PathGivenReadsWithoutTheDialog)
{
    const std::string path = dir.write("p.txt", "X5");
    // No answer is queued in the dialogs; the path given is used instead, which the count of
    // dialogs shown confirms.
    EXPECT_EQ(zagruzka(s, dialogs, 1, &path), ReadOutcome::Read);
    EXPECT_EQ(dialogs.fileDialogsShown, 0);
    EXPECT_EQ(s.Ns, 2);
}

TEST_F(Loading, ReadsFilesBeyond16BitCountsWhole)
{
    std::string bytes;
    for (int i = 1; i <= 40000; ++i)
        bytes += "N" + std::to_string(i) + " X" + std::to_string(i) + " Y1 Z0\r\n";
    // More lines than a signed 16-bit count can hold. X repeats the line number, so the element at
    // index 39999 must be 40000.
    ASSERT_EQ(read(1, bytes), ReadOutcome::Read);
    EXPECT_EQ(s.KolSt1, 40000);
    EXPECT_EQ(s.Mas1Count, 40000);
    EXPECT_EQ(s.Mas1.X[39999], 40000);
}

// ---------------------------------------------------------------- animated drawing

/// Records where the pause points fall; each pause point may act on the state.
class ScriptedHost : public AnimationHost {
public:
    // Keeps a reference to the canvas, which therefore has to outlive the host.
    explicit ScriptedHost(RecordingCanvas& c) : c_(c) {}

    struct Call {
        // Whether the round was to wait for events, with the progress of the drawing at that
        // moment.
        bool wait;
        std::size_t red, blue; ///< segments of each file drawn before it
    };
    std::vector<Call> calls;
    std::vector<int> sleeps;
    /// Called at every round of event processing with its number from 0;
    /// returning false ends the drawing as a closed window would.
    std::function<bool(int)> onEvents;

    void show() override {}
    void sleep(int ms) override { sleeps.push_back(ms); }
    bool processEvents(bool wait) override
    {
        // Recorded before the callback runs, so the call shows the drawing as the pause found it,
        // and the round number is the size less one. Without a callback the drawing simply goes
        // on.
        calls.push_back({wait, c_.lines(kColourFile1).size(), c_.lines(kColourFile2).size()});
        return onEvents ? onEvents(static_cast<int>(calls.size()) - 1) : true;
    }

private:
    RecordingCanvas& c_;
};

class Animation : public testing::Test {
protected:
    ViewState s = startState();
    RecordingCanvas c;
    // Declared after the canvas it refers to, since members are built in that order and destroyed
    // in reverse.
    ScriptedHost host{c};

    // Peryv 1 lets the drawing pass its pause points. With 2 it would hold at the first one until
    // a callback changes it.
    void SetUp() override { s.Peryv = 1; }
};

TEST_F(Animation, TwentyFivePointsPauseAfterSegmentsNineAndNineteen)
{
    // 25 points make 24 segments, so the pauses fall after the 9th and the 19th, and the next
    // would be due after the 29th.
    setFile(s, 1, numberedPoints(25));
    s.Ns = 2;
    s.Req = 7;
    risovanieSZamedleniem(s, c, host);

    EXPECT_EQ(c.lines(kColourFile1).size(), 24u);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].red, 9u);
    EXPECT_EQ(host.calls[1].red, 19u);
    EXPECT_FALSE(host.calls[0].wait);
    // One sleep of Req milliseconds for each of the 24 segments.
    EXPECT_EQ(host.sleeps, std::vector<int>(24, 7));
    EXPECT_EQ(s.VyhodZ, 1);
    // The frame is the renderer's: clear, coordinates, grid.
    RecordingCanvas whole;
    // The same state drawn in one go must give the same operations in the same order, so the slow
    // drawing ends with the usual picture.
    Prorisovka(s, whole);
    ASSERT_EQ(c.ops.size(), whole.ops.size());
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
        EXPECT_EQ(c.ops[i].kind, whole.ops[i].kind);
        EXPECT_EQ(c.ops[i].colour, whole.ops[i].colour);
        EXPECT_EQ(c.ops[i].a, whole.ops[i].a);
        EXPECT_EQ(c.ops[i].d, whole.ops[i].d);
    }
}

TEST_F(Animation, CountsSegmentsAcrossBothContours)
{
    // Six segments in the first file and nine in the second. The count carries over, so the 9th
    // segment is the third blue one; with 15 in all, the 19th is never reached.
    setFile(s, 1, numberedPoints(7));
    setFile(s, 2, numberedPoints(10, 50));
    s.Ns = 3;
    risovanieSZamedleniem(s, c, host);
    EXPECT_EQ(c.lines(kColourFile1).size(), 6u);
    EXPECT_EQ(c.lines(kColourFile2).size(), 9u);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].red, 6u);
    EXPECT_EQ(host.calls[0].blue, 3u);
}

TEST_F(Animation, HoldsUntilPeryvIsOne)
{
    setFile(s, 1, numberedPoints(25));
    s.Ns = 2;
    s.Peryv = 2;
    host.onEvents = [&](int round) {
        // Rounds 0 to 3 belong to the first pause point, and the release in the last of them lets
        // the drawing go on; round 4 is the second pause point.
        if (round == 3)
            s.Peryv = 1;
        return true;
    };
    risovanieSZamedleniem(s, c, host);
    // Once without waiting, then waiting for events until released; the
    // second pause point finds Peryv 1 and goes on after one round.
    ASSERT_EQ(host.calls.size(), 5u);
    EXPECT_FALSE(host.calls[0].wait);
    EXPECT_TRUE(host.calls[1].wait);
    EXPECT_TRUE(host.calls[3].wait);
    EXPECT_EQ(host.calls[3].red, 9u);
    EXPECT_EQ(host.calls[4].red, 19u);
    EXPECT_EQ(c.lines(kColourFile1).size(), 24u);
}

TEST_F(Animation, StopsAtTheTopOfTheNextSegmentWithoutText)
{
    setFile(s, 1, numberedPoints(25));
    s.Str1.push_back("X1");
    s.Mas1Count = 1;
    s.Ns = 2;
    s.Otob = 2;
    // The first pause, after the 9th segment, asks for the stop as a double click would. The tenth
    // segment is then not drawn, and the text is left out although it is switched on.
    host.onEvents = [&](int) {
        s.VyhodZ = 2;
        return true;
    };
    risovanieSZamedleniem(s, c, host);
    EXPECT_EQ(c.lines(kColourFile1).size(), 9u);
    EXPECT_TRUE(c.texts().empty());
}

TEST_F(Animation, TextOnlyAfterTheLastSegment)
{
    setFile(s, 1, numberedPoints(5));
    s.Str1.push_back("X1");
    s.Mas1Count = 1;
    s.Ns = 2;
    s.Otob = 2;
    risovanieSZamedleniem(s, c, host);
    ASSERT_EQ(c.ops.back().kind, Kind::Text);
    // Four segments reach no pause point. Counted from the end the operations are text, text
    // position, coordinate system and then the last red segment.
    EXPECT_EQ(c.ops[c.ops.size() - 4].colour, kColourFile1);
}

TEST_F(Animation, EndsAtOnceWhenTheWindowGoes)
{
    setFile(s, 1, numberedPoints(25));
    s.Ns = 2;
    s.Otob = 2;
    // False stands for a closed window: no further segment, no text and no second round of events
    // may follow.
    host.onEvents = [&](int) { return false; };
    risovanieSZamedleniem(s, c, host);
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(c.lines(kColourFile1).size(), 9u);
    EXPECT_EQ(s.VyhodZ, 1); // the state was not touched after the events
}

} // namespace
