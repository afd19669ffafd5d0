// Checks of the two contours, correction of the inner one and its export.

#include "testfiles.h"
#include "contourcheck.h"
#include "korvelmessages.h"
#include "obrabotka.h"

#include <gtest/gtest.h>
#include <limits>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

namespace fs = std::filesystem;

// Follows a contour from its file to the corrected and exported result: checkContour judges the
// run of X, SectionIndex and KorZ find the height of the outer surface over a point, and ShFno1
// and ShFno2 of Obrabotka join these steps behind dialogs. ScriptedDialogs supplies file names and
// answers in advance and records the messages, which are compared as whole lists, order included.
// Obrabotka keeps the outer contour in N, the inner one in V, and flags that tell which step is
// open. This printer stands outside the unnamed namespace so that gtest finds it by the type of
// its argument.
static void PrintTo(const ShownMessage& m, std::ostream* os)
{
    *os << "{" << int(m.style) << ", \"" << m.title << "\", \"" << m.text << "\"}";
}

namespace {

const std::string kInfo = "Информация для пользователя.";
const std::string kFix = "Исправьте контур!";
const std::string kBadInput = "Недопустимая ошибка в исходных данных";
const std::string kBoundary = "Граница корректной работы программы!";
// The middle part of the message on extremes; the tests put the number of extremes before it and
// the number of level pairs after it.
const std::string kLevel = ". Кол-во пар точек с одинаковой координатой по X - ";

/// Writes the lines joined by CR LF, without one after the last line.
std::string writeLines(const TempDir& dir, const std::string& name, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i)
        bytes += (i ? "\r\n" : "") + lines[i];
    return dir.write(name, bytes);
}

// The count is taken from X alone, so the three vectors must have the same length; the checks read
// Y and Z up to that count.
Contour makeContour(const std::vector<double>& X, const std::vector<double>& Y, const std::vector<double>& Z)
{
    Contour c;
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    c.count = std::int32_t(X.size());
    return c;
}

/// A contour with the given X; Y is the point number, so only the X pattern
/// matters, and the last point repeats the first.
Contour closedWithX(const std::vector<double>& X)
{
    std::vector<double> Y(X.size()), Z(X.size(), 0);
    for (std::size_t i = 0; i < X.size(); ++i)
        Y[i] = double(i);
    // Y[0] is 0, so setting the last Y to 0 closes the contour, provided that X also ends where it
    // began: X = {0, 5, 10, 5, 0} gets Y = {0, 1, 2, 3, 0}. The test for empty is needed because
    // back() on an empty vector is undefined.
    if (!Y.empty())
        Y.back() = 0;
    return makeContour(X, Y, Z);
}

/// The five-point outer contour of the correction cases.
Contour diamond()
{
    // X runs from 0 to 20 and back, so a plane of constant X between the ends cuts two sides. At X
    // = 5 these are Y = -2.5, Z = 0.5 and Y = 2.5, Z = 1.5, which gives height 1 at Y = 0.
    return makeContour({0, 10, 20, 10, 0}, {0, -5, 0, 5, 0}, {0, 1, 2, 3, 0});
}

// The message for a contour that passes. A refusal for too many extremes has the same beginning
// but another ending and title, so those cases spell it out.
ShownMessage extremesPassed(int extremes, int levelRuns, const std::string& prefix)
{
    return {prefix + std::to_string(extremes) + kLevel + std::to_string(levelRuns) + ".", MessageStyle::Information,
            kInfo};
}

// Beginnings of the message on extremes. checkContour receives the one for its contour as an
// argument, which lets the same check serve both.
const std::string kOuter = "Количество экстремумов в наружном контуре - ";
const std::string kInner = "Количество экстремумов во внутреннем контуре - ";

} // namespace

TEST(CheckContour, OuterContourCases)
{
    const ShownMessage notClosed{"Первая точка и последняя не совпадают! Контур необходимо поправить.",
                                 MessageStyle::Error, kBadInput};
    const ShownMessage tooFew{"В контуре меньше двух точек! Контур необходимо поправить.", MessageStyle::Error,
                              kBadInput};
    // X and Y close exactly and Z is a thousandth off, which is already enough for a refusal.
    Contour zOpen = closedWithX({0, 5, 10, 5, 0});
    zOpen.Z.back() = 0.001;

    // lastMinPoint counts from 1 and names the last point with the smallest X: 5 for {0, 5, 10, 5,
    // 0}, where points 1 and 5 tie, and 3 for {10, 5, 0, 5, 10}. A level step on the way out
    // raises the extremes to 2, which still passes, while 3 are refused. In a tie message the line
    // number is the second point of the pair: points 4 and 5 at X = 10 give 5. The zeros of early
    // refusals are not compared.
    const struct {
        const char* name;
        Contour contour;
        ContourCheckOutcome outcome;
        ShownMessage message;
        int lastMinPoint;
        double runMin, runMax;
    } cases[] = {
        {"out and back", closedWithX({0, 5, 10, 5, 0}), ContourCheckOutcome::Accepted, extremesPassed(1, 0, kOuter),
         5, 0, 10},
        {"level far end", closedWithX({0, 5, 10, 10, 5, 0}), ContourCheckOutcome::Accepted,
         extremesPassed(1, 1, kOuter), 6, 0, 10},
        {"start at the maximum", closedWithX({10, 5, 0, 5, 10}), ContourCheckOutcome::Accepted,
         extremesPassed(1, 0, kOuter), 3, 0, 10},
        {"level step on the way out", closedWithX({0, 5, 5, 10, 5, 0}), ContourCheckOutcome::Accepted,
         extremesPassed(2, 1, kOuter), 6, 0, 10},
        {"second maximum tie", closedWithX({0, 5, 5, 10, 10, 5, 0}), ContourCheckOutcome::RefusedEarly,
         {"Две соседние точки с одинаковой координатой по Х и они не максимальные. Выяснилось в строке номер 5",
          MessageStyle::Information, kFix},
         0, 0, 0},
        {"second minimum tie", closedWithX({0, 10, 10, 0, 0}), ContourCheckOutcome::RefusedEarly,
         {"Две соседние точки с одинаковой координатой по Х и они не минимальные. Выяснилось в строке номер 5",
          MessageStyle::Information, kFix},
         0, 0, 0},
        {"three extremes", closedWithX({0, 5, 3, 8, 0}), ContourCheckOutcome::RefusedExtremes,
         {kOuter + "3" + kLevel + "0. Контур необходимо поправить.", MessageStyle::Information, kFix}, 5, 0, 8},
        {"last point differs in Z", zOpen, ContourCheckOutcome::RefusedEarly, notClosed, 0, 0, 0},
        {"one point", makeContour({1}, {1}, {1}), ContourCheckOutcome::RefusedEarly, tooFew, 0, 0, 0},
        {"no point", Contour{}, ContourCheckOutcome::RefusedEarly, tooFew, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        // No expected limit is -1, so a limit that checkContour left unset would show up below.
        double runMax = -1;
        double runMin = -1;
        bool afterScanRan = false;
        const ContourCheckResult r =
            checkContour(dialogs, c.contour, kOuter, runMax, runMin, [&] { afterScanRan = true; });
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(dialogs.shown, std::vector<ShownMessage>{c.message});
        // The callback runs once the scan is complete, even if the number of extremes then leads
        // to a refusal; an early refusal skips it.
        EXPECT_EQ(afterScanRan, c.outcome != ContourCheckOutcome::RefusedEarly);
        // After an early refusal the limits and the point number carry no promise, so they are
        // left out.
        if (c.outcome != ContourCheckOutcome::RefusedEarly) {
            EXPECT_EQ(r.lastMinPoint, c.lastMinPoint);
            EXPECT_EQ(runMin, c.runMin);
            EXPECT_EQ(runMax, c.runMax);
        }
    }
}

// Reading and checking the outer contour as one step. The count of lines read is reported before
// the check, so it appears even for a contour that is then refused.
TEST(ShFno1, AcceptsOnlyAContourThatPassesItsChecks)
{
    TempDir dir;
    const std::string formed5 = "Сформированы массивы  XYZ  из наружного контура -  в нём имеется 5 строчек.";
    const struct {
        const char* name;
        std::vector<std::string> lines;  // empty: the file dialog is cancelled
        std::vector<ShownMessage> shown;
        bool accepted;
    } cases[] = {
        {"passes",
         {"X0 Y0 Z0", "X10 Y-5 Z1", "X20 Y0 Z2", "X10 Y5 Z3", "X0 Y0 Z0"},
         {{formed5, MessageStyle::Plain, ""}, extremesPassed(1, 0, kOuter)},
         true},
        {"not closed",
         {"X0 Y0 Z0", "X10 Y-5 Z1", "X20 Y0 Z2", "X10 Y5 Z3", "X0 Y0 Z0,5"},
         {{formed5, MessageStyle::Plain, ""},
          {"Первая точка и последняя не совпадают! Контур необходимо поправить.", MessageStyle::Error, kBadInput}},
         false},
        {"one point",
         {"X1 Y1 Z1"},
         {{"Сформированы массивы  XYZ  из наружного контура -  в нём имеется 1 строчек.", MessageStyle::Plain, ""},
          {"В контуре меньше двух точек! Контур необходимо поправить.", MessageStyle::Error, kBadInput}},
         false},
        {"cancelled", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrabotka o;
        ScriptedDialogs dialogs;
        // With no file name queued, the scripted file dialog acts as cancelled; that case expects
        // no message at all and unchanged flags.
        if (!c.lines.empty())
            dialogs.files = {writeLines(dir, "outer.txt", c.lines)};
        o.ShFno1(dialogs);
        EXPECT_EQ(dialogs.shown, c.shown);
        // Acceptance closes step 1 and opens step 2; any other result leaves step 1 open for
        // another file. The calculation stays closed in every case, as it needs the inner contour
        // too.
        EXPECT_EQ(o.shFno1Enabled, !c.accepted);
        EXPECT_EQ(o.shFno2Enabled, c.accepted);
        EXPECT_FALSE(o.vychProEnabled);
    }
}

TEST(KorZ, HeightOfTheOuterSurface)
{
    // The number after F is how many section points were found. Fewer than two brings this message
    // but still a height: 0 when none was found, the Z of the point when there was one.
    const ShownMessage none{"Неопределена вторая точка для построения! F = 0", MessageStyle::Information, kBoundary};
    const ShownMessage one{"Неопределена вторая точка для построения! F = 1", MessageStyle::Information, kBoundary};
    // A far end at X = 20 that runs level in Y.
    const Contour levelEnd = makeContour({0, 10, 20, 20, 10, 0}, {0, -5, -5, 5, 5, 0}, {0, 1, 2, 4, 3, 0});
    // The two sides meet at Y = -5 for X = 10, and again at X = 5.
    const Contour sidesMeet = makeContour({0, 10, 20, 10, 0}, {0, -5, 0, -5, 0}, {0, 1, 2, 3, 0});
    // Section points a thousandth apart in Y with a steep rise in Z.
    const Contour steep = makeContour({5, 5, 0}, {0, 0.001, 0}, {0, 1000, 0});
    // Cases where another order of the operations rounds to the neighbouring
    // thousandth: 0.3 * 0.225 / 0.6 is 0.11250000000000002, and the segment
    // gives Z1 = 0.195 * 0.1 / 3 = 0.0065000000000000014.
    const Contour orderHeight = makeContour({5, 5, 0}, {0, 0.6, 0}, {0, 0.225, 0});
    // The two sides lie at Y = 0 and Y = 1, so at Y = 0 the height is that of the first section
    // point alone and the rounding of the interpolation in X is not hidden by the second formula.
    const Contour orderSegment = makeContour({0, 3, 3, 0, 0}, {0, 0, 1, 1, 0}, {0, 0.195, 0.195, 0, 0});

    // The height lies on the line through the two section points, extended past them where needed,
    // and is rounded to thousandths. At X = 10 of the diamond they are Y = -5, Z = 1 and Y = 5, Z
    // = 3, so Y = 2 gives 1 + 2 * 7 / 10 = 2.4. Two section points with one Y define no such line,
    // and a height beyond the stated range cannot be rounded; both return nullopt with an error,
    // unlike the cases with a missing point.
    const struct {
        const char* name;
        Contour outer;
        double X, Y;
        std::optional<double> height;
        std::vector<ShownMessage> shown;
    } cases[] = {
        {"two segments", diamond(), 5, 0, 1, {}},
        {"two outer points", diamond(), 10, 2, 2.4, {}},
        {"far end touched once", diamond(), 20, 0, 2, {one}},
        {"last point not tested by itself", diamond(), 0, 0, 0, {one}},
        {"plane misses the contour", diamond(), 25, 0, 0, {none}},
        {"level far end", levelEnd, 20, 0, 3, {}},
        {"order of the height formula", orderHeight, 5, 0.3, 0.113, {}},
        {"order of the interpolation", orderSegment, 0.1, 0, 0.007, {}},
        {"sides meet at one Y",
         sidesMeet,
         10,
         0.5,
         std::nullopt,
         {{"Две точки сечения наружного контура имеют одинаковую координату по Y, высота под точкой внутреннего "
           "контура номер 7 (X = 10, Y = 0,5) не определена. Контур необходимо поправить.",
           MessageStyle::Error, kBadInput}}},
        {"height beyond the rounding range",
         steep,
         5,
         2000000,
         std::nullopt,
         {{"Высота под точкой внутреннего контура номер 7 (X = 5, Y = 2000000) выходит за пределы ±2147483,647 мм. "
           "Контур необходимо поправить.",
           MessageStyle::Error, kBoundary}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SectionIndex index(c.outer.X, c.outer.count);
        // Every case runs without an index and with one, and both have to give the same height and
        // messages: the index is a faster way to the same segments, not another rule.
        for (const SectionIndex* usedIndex : {static_cast<const SectionIndex*>(nullptr), &index}) {
            ScriptedDialogs dialogs;
            // The 7 is the number of the inner contour's point; it serves the message texts and
            // has no part in the height.
            const std::optional<double> h =
                KorZ(dialogs, c.X, c.Y, c.outer.X, c.outer.Y, c.outer.Z, c.outer.count, 7, usedIndex);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(dialogs.shown, c.shown);
        }
    }
}

TEST(SectionIndex, FindsTheSameSegmentsAsAScanFromTheStart)
{
    // Contours with few X values, so that points on the plane, level steps
    // and turns at every place occur often; some out and back, some zigzag.
    std::mt19937 random(7);
    // Seven possible values for up to 30 points force many equal neighbours and repeated turns,
    // the places where grouping into runs is hardest.
    std::uniform_int_distribution<int> value(0, 6);
    // Length 0 and 1 are included: neither has a segment, and find must return 0 for them.
    std::uniform_int_distribution<int> length(0, 30);
    for (int round = 0; round < 3000; ++round) {
        std::vector<double> X(std::size_t(length(random)));
        if (round % 2 == 0) {
            for (double& x : X)
                x = value(random);
        } else {
            std::vector<int> steps(X.size());
            for (int& s : steps)
                s = value(random);
            // Sorts the first half upwards and the second half downwards: {3, 1, 2, 0, 5, 4}
            // becomes {1, 2, 3, 5, 4, 0}, a way out and a way back with level steps where values
            // repeat.
            std::sort(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2));
            std::sort(steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end(), std::greater<int>());
            for (std::size_t i = 0; i < X.size(); ++i)
                X[i] = steps[i];
        }
        // In every fifth round the index covers all points but the last, so a search that went by
        // the size of the vector instead of K would find a segment too many.
        const int K = round % 5 == 0 && !X.empty() ? int(X.size()) - 1 : int(X.size());
        const SectionIndex index(X, K);
        // Half steps from -1 to 7 hit each value, each gap between values and both outsides. They
        // are exact in binary, so the comparison with the points is exact too.
        for (double q = -1; q <= 7; q += 0.5) {
            int expected[2] = {-1, -1};
            int F = 0;
            // The reference is a plain scan that stops at the second hit. A segment owns its first
            // point but not its last, so a shared point counts once: for X = {0, 2, 0} and the
            // plane at 0 only segment 0 is found, the closing point not being tested.
            for (int i = 0; i + 1 < K && F < 2; ++i) {
                const double a = X[std::size_t(i)], b = X[std::size_t(i + 1)];
                if (a == q || (a < q && q < b) || (b < q && q < a))
                    expected[F++] = i;
            }
            int found[2] = {-1, -1};
            // ASSERT stops at the first mismatch and names the round and the plane, instead of
            // flooding the log with later failures of the same cause.
            ASSERT_EQ(index.find(q, found), F) << "round " << round << " X " << q;
            for (int f = 0; f < F; ++f)
                ASSERT_EQ(found[f], expected[f]) << "round " << round << " X " << q;
        }
    }
}

namespace {

/// Runs ShFno2 on the given inner contour file, with the diamond read as the
/// outer contour.
struct InnerRun {
    Obrabotka o;
    ScriptedDialogs dialogs;

    // Puts the object into the state in which step 2 is open, without going through ShFno1 and an
    // outer file. The inner contour is the first name in the queue; a test that exports appends
    // its path as the second.
    explicit InnerRun(const std::string& innerPath)
    {
        o.N = diamond();
        o.shFno1Enabled = false;
        o.shFno2Enabled = true;
        dialogs.files = {innerPath};
    }
};

// Lies within the diamond's X range of 0 to 20, so each point has two section points. The Z9 of
// every line differs from all the corrected heights, so a Z that was not replaced would be
// noticed.
const std::vector<std::string> kInnerLines{"X12 Y0 Z9", "X8 Y-1 Z9", "X4 Y0 Z9", "X8 Y1 Z9", "X12 Y0 Z9"};
const ShownMessage kInnerFormed5{"Сформированы массивы  XYZ  из внутреннего контура -  в нём имеется 5 строчек.",
                                 MessageStyle::Plain, ""};
const ShownMessage kExportQuestion{"Вы хотите сохранить преобразованный контур в отдельном файле?",
                                   MessageStyle::Question, "Вопрос пользователю"};

} // namespace

// The full path of step 2: read, check, correct Z, set the limits, ask about the export and write
// it.
TEST(ShFno2, CorrectsTheInnerContourAndExportsIt)
{
    TempDir dir;
    InnerRun run(writeLines(dir, "inner.txt", kInnerLines));
    const std::string exportPath = dir.file("export.txt");
    // The old content is longer than the seven exported lines, so any remainder of it would appear
    // at the end of the file.
    std::ofstream(exportPath, std::ios::binary) << std::string(1000, 'x');  // replaced whole
    run.dialogs.answers = {Answer::Yes};
    run.dialogs.files.push_back(exportPath);

    run.o.ShFno2(run.dialogs);

    const std::vector<ShownMessage> shown{kInnerFormed5, extremesPassed(1, 0, kInner), kExportQuestion};
    EXPECT_EQ(run.dialogs.shown, shown);
    // Rounded heights minus the depth of cut, the difference not rounded again.
    const std::vector<double> Z{2 - 3.0, 1.4 - 3.0, 0.8 - 3.0, 1.8 - 3.0, 2 - 3.0};
    // For the first point, X = 12 cuts the diamond at Y = -4, Z = 1.2 and Y = 4, Z = 2.8; halfway,
    // at Y = 0, the height is 2, and minus the depth of 3 it is -1. X and Y of the contour stay as
    // read.
    EXPECT_EQ(run.o.V.Z, Z);
    EXPECT_EQ(run.o.V.X, (std::vector<double>{12, 8, 4, 8, 12}));
    EXPECT_EQ(run.o.V.Y, (std::vector<double>{0, -1, 0, 1, 0}));
    EXPECT_EQ(run.o.VrMin, 4);
    EXPECT_EQ(run.o.VrMax, 12);
    // The limits are the ends of the inner contour moved by the offsets: 4 + 15 = 19 and 12 - 20 =
    // -8. This contour is shorter than both offsets together, and the step is accepted all the
    // same.
    EXPECT_EQ(run.o.KorXN, 4 + 15.0);
    EXPECT_EQ(run.o.KorXK, 12 - 20.0);
    EXPECT_EQ(run.o.VrZmin, 0.8 - 3.0);  // point 3, where X is smallest
    // Five points make seven lines, since the first and the last point appear a second time at
    // Z59. Whole numbers keep their decimal point, and lines end with CR LF.
    EXPECT_EQ(readBytes(exportPath), "N      1 X12. Y0. Z59.\r\n"
                                     "N      2 X12. Y0. Z-1.\r\n"
                                     "N      3 X8. Y-1. Z-1.6\r\n"
                                     "N      4 X4. Y0. Z-2.2\r\n"
                                     "N      5 X8. Y1. Z-1.2\r\n"
                                     "N      6 X12. Y0. Z-1.\r\n"
                                     "N      7 X12. Y0. Z59.\r\n");
    EXPECT_FALSE(run.o.shFno2Enabled);
    EXPECT_TRUE(run.o.vychProEnabled);
}

// What the answer does to the flags: No completes the step, Yes completes it once a file is named,
// and Yes followed by a cancelled file dialog leaves step 2 open.
TEST(ShFno2, ButtonsAfterTheExportQuestion)
{
    TempDir dir;
    const std::string innerPath = writeLines(dir, "inner.txt", kInnerLines);
    const struct {
        const char* name;
        Answer answer;
        bool giveExportPath;
        int fileDialogs;
        bool accepted;
    } cases[] = {
        {"No", Answer::No, false, 1, true},
        {"Yes, then cancel", Answer::Yes, false, 2, false},
        {"Yes, then a file", Answer::Yes, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InnerRun run(innerPath);
        run.dialogs.answers = {c.answer};
        const std::string exportPath = dir.file(std::string("export ") + c.name);
        if (c.giveExportPath)
            run.dialogs.files.push_back(exportPath);
        run.o.ShFno2(run.dialogs);
        // One file dialog for the inner contour, and a second one if the answer was Yes.
        EXPECT_EQ(run.dialogs.fileDialogsShown, c.fileDialogs);
        // The three messages are the number of lines, the extremes and the question; neither a
        // cancelled nor a completed export adds one.
        EXPECT_EQ(run.dialogs.shown.size(), 3u);
        EXPECT_EQ(run.o.shFno2Enabled, !c.accepted);
        EXPECT_EQ(run.o.vychProEnabled, c.accepted);
        EXPECT_EQ(fs::exists(exportPath), c.giveExportPath);
        // A cancelled export keeps the correction in place.
        EXPECT_EQ(run.o.V.Z[2], 0.8 - 3.0);
    }
}

// Refusals at four depths: an open contour before the scan, a tie during it, too many extremes
// after it, and a height that cannot be computed once the contour itself has passed.
TEST(ShFno2, RefusalsChangeNoButton)
{
    TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<ShownMessage> shown;
        bool limitsSet;
    } cases[] = {
        {"three extremes",
         {"X4 Y0", "X12 Y0", "X6 Y1", "X10 Y1", "X4 Y0"},
         {kInnerFormed5,
          {kInner + "3" + kLevel + "0. Контур необходимо поправить.", MessageStyle::Information, kFix}},
         true},
        {"second minimum tie",
         {"X4 Y0", "X12 Y0", "X4 Y1", "X4 Y2", "X4 Y0"},
         {kInnerFormed5,
          {"Две соседние точки с одинаковой координатой по Х и они не минимальные. Выяснилось в строке номер 4",
           MessageStyle::Information, kFix}},
         false},
        {"not closed",
         {"X4 Y0", "X12 Y0", "X4 Y1"},
         {{"Сформированы массивы  XYZ  из внутреннего контура -  в нём имеется 3 строчек.", MessageStyle::Plain, ""},
          {"Первая точка и последняя не совпадают! Контур необходимо поправить.", MessageStyle::Error, kBadInput}},
         false},
        {"sides of the outer contour meet at one Y",
         {"X4 Y0", "X10 Y0,5", "X12 Y0", "X4 Y0"},
         {{"Сформированы массивы  XYZ  из внутреннего контура -  в нём имеется 4 строчек.", MessageStyle::Plain, ""},
          extremesPassed(1, 0, kInner),
          {"Две точки сечения наружного контура имеют одинаковую координату по Y, высота под точкой внутреннего "
           "контура номер 1 (X = 4, Y = 0) не определена. Контур необходимо поправить.",
           MessageStyle::Error, kBadInput}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InnerRun run(writeLines(dir, "inner.txt", c.lines));
        // The outer contour is chosen by the beginning of the case name, so renaming that case
        // would leave it running on the ordinary diamond.
        if (std::string(c.name).rfind("sides", 0) == 0) {
            // A folded outer contour: its way back runs on its way out.
            run.o.N = makeContour({0, 10, 20, 10, 0}, {0, -5, 0, -5, 0}, {0, 1, 2, 3, 0});
        }
        // Neither expected limit, 19 or -8, is -1, so this mark tells whether the step set them.
        run.o.KorXN = -1;
        run.o.KorXK = -1;
        run.o.ShFno2(run.dialogs);
        EXPECT_EQ(run.dialogs.shown, c.shown);
        // Step 2 stays open after every refusal, so that a corrected file can be read.
        EXPECT_TRUE(run.o.shFno2Enabled);
        EXPECT_FALSE(run.o.vychProEnabled);
        if (c.limitsSet) {
            // The limits follow the scan, before the extremes are judged.
            EXPECT_EQ(run.o.KorXN, 4 + 15.0);
            EXPECT_EQ(run.o.KorXK, 12 - 20.0);
        } else {
            EXPECT_EQ(run.o.KorXN, -1);
        }
    }
}

// A comparison with NaN is false, so a test for values below a limit would let it through; ShFno2
// has to look for it separately. The pointer to member puts NaN into one parameter at a time while
// the others keep their defaults.
TEST(ShFno2, OffsetsOrDepthThatAreNoNumbersAreRefusedBeforeTheFileDialog)
{
    TempDir dir;
    const std::string path = writeLines(dir, "inner.txt", kInnerLines);
    for (double ParObr::*field : {&ParObr::StNah, &ParObr::StKon, &ParObr::Vrez}) {
        InnerRun run(path);
        run.o.par.*field = std::numeric_limits<double>::quiet_NaN();
        run.o.ShFno2(run.dialogs);
        const std::vector<ShownMessage> expected = {
            {"Величина отступа в начале или в конце следа или глубина врезания не является конечным числом. "
             "Исправьте параметры и считайте файл № 2 снова.",
             MessageStyle::Error, kBadInput}};
        EXPECT_EQ(run.dialogs.shown, expected);
        // The refusal comes before the user is asked for a file, although one was queued.
        EXPECT_EQ(run.dialogs.fileDialogsShown, 0);
        EXPECT_TRUE(run.o.shFno2Enabled);
        EXPECT_FALSE(run.o.vychProEnabled);
    }
}

// An inner contour longer than both offsets, from 0 to 100, with the default offsets of 15 and 20:
// the limits become 0 + 15 = 15 and 100 - 20 = 80. No answer is scripted, and the step still
// completes with one file name, so the dialogs treat the export question as not answered with Yes.
TEST(ShFno2, LimitsFromTheOffsets)
{
    TempDir dir;
    Obrabotka o;
    // Reaches from -10 to 110 and is level at Z = 0, so every inner point has two section points
    // and the heights play no part here.
    o.N = makeContour({-10, 50, 110, 50, -10}, {0, -50, 0, 50, 0}, {0, 0, 0, 0, 0});
    ScriptedDialogs dialogs;
    dialogs.files = {writeLines(dir, "inner.txt", {"X0 Y0 Z0", "X50 Y-1", "X100 Y0", "X50 Y1", "X0 Y0"})};
    o.ShFno2(dialogs);
    EXPECT_EQ(o.KorXN, 15);
    EXPECT_EQ(o.KorXK, 80);
    EXPECT_TRUE(o.vychProEnabled);
}
