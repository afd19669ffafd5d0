// Cross-section geometry: the side points, the deflection law, the third
// point, the circle and the Y steps, with their failures.

#include "geometry.h"
#include "korvelmessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Values the outputs hold on entry, to see which ones a procedure wrote.
constexpr double kS1 = 111, kS2 = 222, kS3 = 333, kS4 = 444;

struct Pt {
    double x, y, z;
};

// ---------------------------------------------------------------- lookup

struct LookupCase {
    const char* name;
    std::vector<Pt> contour;
    double X;
    std::int32_t K;  // -1: the number of points
    double Yvr1, Zvr1, Yvr2, Zvr2;
    int failedF;  // -1: no message
};

// Failures name the case.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

// A quadrilateral run from its smallest X along the lower side and back.
const std::vector<Pt> kQuad = {{0, -4, 0}, {10, -6, 2}, {10, 6, 4}, {0, 4, 6}, {0, -4, 0}};
// A diamond whose vertices at X = 5 lie inside its X range.
const std::vector<Pt> kDiamond = {{0, 0, 0}, {5, -3, 1}, {10, 0, 2}, {5, 3, 3}, {0, 0, 0}};
// A zigzag that meets the plane X = 5 four times.
const std::vector<Pt> kZigzag = {{0, 0, 0}, {10, 1, 1}, {0, 2, 2}, {10, 3, 3}, {0, 4, 4}, {0, 0, 0}};

class LookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, FindsTheFirstTwoHitsOrKeepsTheOutputs)
{
    const LookupCase& c = GetParam();
    std::vector<double> mx, my, mz;
    for (const Pt& p : c.contour) {
        mx.push_back(p.x);
        my.push_back(p.y);
        mz.push_back(p.z);
    }
    const std::int32_t K = c.K < 0 ? std::int32_t(c.contour.size()) : c.K;
    double Yvr1 = kS1, Zvr1 = kS2, Yvr2 = kS3, Zvr2 = kS4;
    ScriptedDialogs dialogs;

    ВыдачаY1Z1Y2Z2(dialogs, c.X, Yvr1, Zvr1, Yvr2, Zvr2, mx, my, mz, K);

    EXPECT_EQ(Yvr1, c.Yvr1);
    EXPECT_EQ(Zvr1, c.Zvr1);
    EXPECT_EQ(Yvr2, c.Yvr2);
    EXPECT_EQ(Zvr2, c.Zvr2);
    if (c.failedF < 0) {
        EXPECT_TRUE(dialogs.shown.empty());
    } else {
        const std::vector<ShownMessage> expected = {
            {"Неопределена вторая точка для построения! (Программа ВыдачаY1Z1Y2Z2)   F = " + std::to_string(c.failedF),
             MessageStyle::Information, "Недопустимая ошибка в программе!"}};
        EXPECT_EQ(dialogs.shown, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupTest,
    testing::Values(
        LookupCase{"TwoSegmentsInIndexOrder", kQuad, 2.5, -1, -4.5, 0.5, 4.5, 5.5, -1},
        LookupCase{"VertexInsideTheRangeCountsOnce", kDiamond, 5, -1, -3, 1, 3, 3, -1},
        LookupCase{"TurningVertexAloneGivesF1", kDiamond, 0, -1, 0, 0, kS3, kS4, 1},
        LookupCase{"FarTurningVertexAloneGivesF1", kDiamond, 10, -1, 0, 2, kS3, kS4, 1},
        LookupCase{"BeyondTheContourGivesF0", kDiamond, 12, -1, kS1, kS2, kS3, kS4, 0},
        LookupCase{"FourCrossingsGiveTheFirstTwo", kZigzag, 5, -1, 0.5, 0.5, 1.5, 1.5, -1},
        LookupCase{"OnePointIsNoPolyline", kQuad, 0, 1, kS1, kS2, kS3, kS4, 0},
        LookupCase{"LevelEndGivesBothOfItsPoints", kQuad, 0, -1, -4, 0, 4, 6, -1},
        LookupCase{"LastPointIsNotTestedByItself", kQuad, 0, 4, -4, 0, kS3, kS4, 1},
        LookupCase{"CountBeyondTheArraysReadsOnlyThePoints", kQuad, 2.5, 1000, -4.5, 0.5, 4.5, 5.5, -1}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ deflection

struct DeflectionCase {
    const char* name;
    double Xmin, Xmax, Xn, Zn, Xk, Zk, Xt;
    std::optional<double> V;  // nullopt: the message, V unchanged
};

// Failures name the case.
void PrintTo(const DeflectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeflectionTest : public testing::TestWithParam<DeflectionCase> {};

TEST_P(DeflectionTest, GivesTheValueBitForBit)
{
    const DeflectionCase& c = GetParam();
    double V = kS1;
    ScriptedDialogs dialogs;

    Вычисление_прогиба(dialogs, V, c.Xmin, c.Xmax, c.Xn, c.Zn, c.Xk, c.Zk, c.Xt);

    if (c.V) {
        EXPECT_EQ(V, *c.V);
        EXPECT_TRUE(dialogs.shown.empty());
    } else {
        EXPECT_EQ(V, kS1);
        const std::vector<ShownMessage> expected = {
            {"Координата Х вышла за пределы контура! Это недопустимо.(Вычисление прогиба)", MessageStyle::Information,
             "Сообщение об ошибке."}};
        EXPECT_EQ(dialogs.shown, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeflectionTest,
    testing::Values(
        DeflectionCase{"StartIsZero", 0, 100, 15, 2, 80, 3, 0, 0.0},
        DeflectionCase{"StartParabola", 0, 100, 15, 2, 80, 3, 7.5, 1.5},
        DeflectionCase{"TopOfStartIsZn", 0, 100, 15, 2, 80, 3, 15, 2.0},
        DeflectionCase{"LinearPart", 0, 100, 15, 2, 80, 3, 47.5, 2.5},
        DeflectionCase{"TopOfEndIsZk", 0, 100, 15, 2, 80, 3, 80, 3.0},
        // The coefficient form, not the closed form's 2.25.
        DeflectionCase{"EndParabolaCoefficientForm", 0, 100, 15, 2, 80, 3, 90, 2.250000000000007},
        DeflectionCase{"EndIsZero", 0, 100, 15, 2, 80, 3, 100, 0.0},
        // A trace shorter than both offsets: start parabola up to Xn, end parabola beyond.
        DeflectionCase{"OverlapBelowXn", 0, 20, 15, 2, 5, 3, 10, 1.7777777777777777},
        DeflectionCase{"OverlapAtXn", 0, 20, 15, 2, 5, 3, 15, 2.0},
        DeflectionCase{"OverlapAboveXn", 0, 20, 15, 2, 5, 3, 17.5, 0.916666666666667},
        DeflectionCase{"BelowTheTrace", 0, 100, 15, 2, 80, 3, -0.5, std::nullopt},
        DeflectionCase{"BeyondTheTrace", 0, 100, 15, 2, 80, 3, 100.5, std::nullopt},
        DeflectionCase{"NotANumber", 0, 100, 15, 2, 80, 3, NAN, std::nullopt}),
    [](const testing::TestParamInfo<DeflectionCase>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------- third point

struct ThirdPointCase {
    const char* name;
    double Y1, Z1, Y2, Z2, V;
    double Ys, Zs;
    bool fails;
};

// Failures name the case.
void PrintTo(const ThirdPointCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThirdPointTest : public testing::TestWithParam<ThirdPointCase> {};

TEST_P(ThirdPointTest, LiesVAboveTheMiddleOfTheChord)
{
    const ThirdPointCase& c = GetParam();
    double Ys = kS1, Zs = kS2;
    ScriptedDialogs dialogs;

    Выч3Точки(dialogs, Ys, Zs, c.Y1, c.Z1, c.Y2, c.Z2, c.V);

    EXPECT_EQ(Ys, c.Ys);
    EXPECT_EQ(Zs, c.Zs);
    std::vector<ShownMessage> expected;
    if (c.fails)
        expected.push_back({"Произошло деление на ноль в п/п Выч3Точки", MessageStyle::Information,
                            "Недопустимая ошибка в программе"});
    EXPECT_EQ(dialogs.shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThirdPointTest,
    testing::Values(ThirdPointCase{"LevelChord", 0, 0, 10, 0, 1, 5, 1, false},
                    ThirdPointCase{"LevelChordReversed", 10, 0, 0, 0, 1, 5, 1, false},
                    ThirdPointCase{"RisingChordPerpendicular", 0, 0, 6, 8, 5, -1, 7, false},
                    ThirdPointCase{"RisingChordReversedIsMirrored", 6, 8, 0, 0, 5, 7, 7, false},
                    ThirdPointCase{"NoDeflectionIsTheMiddle", 0, 0, 10, 0, 0, 5, 0, false},
                    ThirdPointCase{"PointsCoincide", 3, 4, 3, 4, 1, kS1, kS2, true}),
    [](const testing::TestParamInfo<ThirdPointCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- circle

struct CircleCase {
    const char* name;
    double Y1, Z1, Y2, Z2, Yc, Zc;
    double R, Y0, Z0;
    int failure;  // 0 none, 1 or 2: the message of that number
};

// Failures name the case.
void PrintTo(const CircleCase& c, std::ostream* os)
{
    *os << c.name;
}

class CircleTest : public testing::TestWithParam<CircleCase> {};

TEST_P(CircleTest, GivesCentreAndSquaredRadius)
{
    const CircleCase& c = GetParam();
    double R = kS1, Y0 = kS2, Z0 = kS3;
    ScriptedDialogs dialogs;

    ВычпарамОкружности(dialogs, R, Y0, Z0, c.Y1, c.Z1, c.Y2, c.Z2, c.Yc, c.Zc);

    EXPECT_EQ(R, c.R);
    EXPECT_EQ(Y0, c.Y0);
    EXPECT_EQ(Z0, c.Z0);
    std::vector<ShownMessage> expected;
    if (c.failure != 0)
        expected.push_back({"В программе ВычпарамОкружности произошло деление на 0. Это недопустимо(" +
                                std::to_string(c.failure) + ")",
                            MessageStyle::Information, "Ошибка в программе"});
    EXPECT_EQ(dialogs.shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CircleTest,
    testing::Values(CircleCase{"ThroughThreePoints", 0, 0, 10, 0, 5, 1, 169, 5, -12, 0},
                    CircleCase{"CollinearFailsFirst", 0, 0, 10, 0, 5, 0, kS1, kS2, kS3, 1},
                    // Nearly on one line: D1 keeps a rounding residue, D2 is exactly 0,
                    // so Y0 is written and Z0 and R are not.
                    CircleCase{"SecondDivisorZeroWritesOnlyY0", 23.029, -88.601, 22.66, -88.161, 22.7707,
                               -88.29299999999999, kS1, -4288259504608.0, kS3, 2}),
    [](const testing::TestParamInfo<CircleCase>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------- steps

struct StepCase {
    const char* name;
    double Y1, Y2, Zad;
    double Sh;
    std::int16_t N;
};

// Failures name the case.
void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class StepTest : public testing::TestWithParam<StepCase> {};

TEST_P(StepTest, CutsTheExtentIntoEqualSteps)
{
    const StepCase& c = GetParam();
    double Sh = kS1;
    std::int16_t N = 99;

    ВычШагаТек(Sh, N, c.Y1, c.Y2, c.Zad);

    EXPECT_EQ(Sh, c.Sh);
    EXPECT_EQ(N, c.N);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTest,
    testing::Values(StepCase{"BelowFiveStepsGivesFiveIntervals", 0, 20, 5, 4, 4},
                    StepCase{"FiveStepsJumpsToSevenIntervals", 0, 25, 5, 25.0 / 7, 6},
                    StepCase{"ReversedPointsSameSteps", 25, 0, 5, 25.0 / 7, 6},
                    StepCase{"ZeroExtent", 3, 3, 5, 0, 4},
                    StepCase{"LargestCountThatFits", 0, 32765.5, 1, 32765.5 / 32767, 32766},
                    // The interval count would leave 16 bits: nothing is written.
                    StepCase{"CountBeyond16BitsWritesNothing", 0, 32766, 1, kS1, 99},
                    StepCase{"ZeroStepWritesNothing", 0, 10, 0, kS1, 99}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

} // namespace

// ---------------------------------------------------------- section index

namespace {

/// Compares the indexed lookup with the plain walk at every X of interest.
void expectSameLookups(const std::vector<double>& mx, const std::vector<double>& my, const std::vector<double>& mz,
                       std::int32_t K, const std::vector<double>& xs)
{
    const SectionIndex index(mx, K);
    for (double X : xs) {
        double a[4] = {kS1, kS2, kS3, kS4};
        double b[4] = {kS1, kS2, kS3, kS4};
        ScriptedDialogs plain, indexed;
        ВыдачаY1Z1Y2Z2(plain, X, a[0], a[1], a[2], a[3], mx, my, mz, K);
        ВыдачаY1Z1Y2Z2(indexed, X, b[0], b[1], b[2], b[3], mx, my, mz, K, &index);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a[k], b[k]) << "X = " << X << ", output " << k << ", K = " << K;
        EXPECT_EQ(plain.shown, indexed.shown) << "X = " << X << ", K = " << K;
    }
}

} // namespace

TEST(IndexedLookup, FindsWhatTheWalkFindsOnRandomContours)
{
    // X on a coarse grid, so that planes often pass through vertices, level
    // runs and turning points; the contour closes on its first point.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int round = 0; round < 300; ++round) {
        const int points = 2 + int(next(60));
        std::vector<double> mx, my, mz;
        double x = double(next(8)) * 0.5;
        for (int i = 0; i < points; ++i) {
            // Odd rounds jump anywhere; even ones walk out and back in small
            // steps, some of them level, as a contour does.
            if (round % 2 == 1)
                x = double(next(21)) * 0.5 - 2;
            else
                x += (2 * i < points ? 1 : -1) * double(next(3)) * 0.5;
            mx.push_back(x);
            my.push_back(double(next(1000)) / 8);
            mz.push_back(double(next(1000)) / 16);
        }
        if (round % 3 != 0) {
            mx.push_back(mx[0]);
            my.push_back(my[0]);
            mz.push_back(mz[0]);
        }
        std::vector<double> xs = {-100, 100, NAN};
        for (double p = -2.5; p <= 20; p += 0.25)
            xs.push_back(p);
        const auto size = std::int32_t(mx.size());
        const std::int32_t K = round % 7 == 0 ? std::int32_t(next(std::uint32_t(size) + 3)) : size;
        expectSameLookups(mx, my, mz, K, xs);
    }
}

TEST(IndexedLookup, FindsWhatTheWalkFindsOnDegenerateContours)
{
    const std::vector<double> xs = {-1, 0, 0.5, 1, 3, 10};
    // All points at one X: every segment is level.
    expectSameLookups({1, 1, 1, 1}, {0, 1, 2, 0}, {0, 1, 2, 0}, 4, xs);
    // Every segment turns back: as many runs as segments.
    std::vector<double> zx, zy, zz;
    for (int i = 0; i < 400; ++i) {
        zx.push_back(i % 2 == 0 ? 0 : 10);
        zy.push_back(i);
        zz.push_back(-i);
    }
    expectSameLookups(zx, zy, zz, 400, xs);
    // A coordinate that is not a number cannot be ordered.
    expectSameLookups({0, 5, NAN, 5, 0}, {0, -1, 0, 1, 0}, {0, 0, 0, 0, 0}, 5, xs);
}
