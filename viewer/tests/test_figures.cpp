// The figures of a file and their texts (key S, --info, --json), the walk
// along a file from a marked point, the measure, and the overlay's lines.

#include "testfiles.h"
#include "contourfigures.h"
#include "figurestext.h"
#include "loader.h"
#include "overlay.h"
#include "projection.h"
#include "reload.h"
#include "skettancli.h"
#include "viewermessages.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

/// A G-code program's figures built by hand: the moves as the G-code read
/// reports them.
FileFigures gcodeFigures()
{
    // The flag decides which lines figureLines gives: a G-code program gets feed and rapid lengths
    // and times, while figures without it end in the single path length. A default FileFigures has
    // it unset, so it has to be set before the figures are turned into text.
    FileFigures f;
    f.gcode = true;
    return f;
}

/// The figures of a 10 mm square at F100, cut at Z0, with the rapids to and
/// from it: down 5 mm and up 5 mm at the rapid rate.
FileFigures squareAtF100()
{
    FileFigures f = gcodeFigures();
    // The first corner is repeated at the end to close the square, so five points give four feed
    // moves of 10 mm, 40 mm in all. With the start and end points above the square the program has
    // seven points.
    const double corners[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    f.addPoint(0, 0, 5);
    // Points and moves are reported separately: addPoint only widens the extents, and a length
    // counts only when addMove is given it. The third argument is the feed in force, 100 here, yet
    // a rapid is timed at the rapid rate handed to figureLines and not at this feed.
    f.addMove(MoveKind::Rapid, 5, 100, 2);
    for (int k = 0; k < 5; ++k)
        f.addPoint(corners[k][0], corners[k][1], 0);
    for (int k = 1; k < 5; ++k)
        f.addMove(MoveKind::Feed, 10, 100, static_cast<std::uint32_t>(3 + k));
    f.addMove(MoveKind::Rapid, 5, 100, 8);
    f.addPoint(0, 0, 5);
    return f;
}

std::vector<FigureLine> expectedSquareLines(const std::string& rapidName, const std::string& rapidTime,
                                            const std::string& total)
{
    return {{"Файл №1", "sq.nc"},
            {"Строк (непустых)", "8"},
            {"Точек", "7"},
            {"X", "от 0,000 до 10,000 мм, размер 10,000 мм"},
            {"Y", "от 0,000 до 10,000 мм, размер 10,000 мм"},
            {"Z", "от 0,000 до 5,000 мм, размер 5,000 мм"},
            {"Длина перемещений на подаче (дуги по дуге)", "40,000 мм"},
            {"Длина ускоренных перемещений", "10,000 мм"},
            {"Время на подаче", "0:00:24"},
            {rapidName, rapidTime},
            {"Время всего, без учёта разгона и торможения", total}};
}

} // namespace

TEST(FiguresText, NumbersInRussianStyleToAThousandth)
{
    // The input is a whole count of thousandths. The fraction is padded to three digits, so 5
    // gives 0,005, and -5 keeps its sign although its whole part is zero. INT64_MIN has no
    // positive counterpart in 64 signed bits, so its magnitude cannot be had by plain negation.
    const std::pair<std::int64_t, const char*> thousandths[] = {
        {0, "0,000"}, {5, "0,005"}, {-5, "-0,005"}, {40000, "40,000"}, {31416, "31,416"}, {-123456789, "-123456,789"},
        {INT64_MIN, "-9223372036854775,808"},
    };
    for (const auto& [v, text] : thousandths)
        EXPECT_EQ(thousandthsText(v), text) << v;
    EXPECT_EQ(thousandthsText(-2500, '.'), "-2.500");
    // Millimetres and nanometres round to the nearest thousandth, halves away from zero.
    EXPECT_EQ(mmText(31.41592653589793), "31,416");
    // A value that rounds to zero must lose its minus sign, or a tiny negative coordinate would
    // show as -0,000.
    EXPECT_EQ(mmText(-0.0004), "0,000");
    EXPECT_EQ(mmText(-0.0005), "-0,001");
    EXPECT_EQ(mmText(2147483.647), "2147483,647");
    // NaN has no integer value and converting it to one is undefined in C++, so it has to be
    // caught before the rounding; it shows as zero.
    EXPECT_EQ(mmText(std::nan("")), "0,000");
    EXPECT_EQ(nmText(31415927), "31,416");
    // A thousandth of a millimetre is 1000 nm, so 1499 rounds down to 1 and 1500 up to 2.
    EXPECT_EQ(nmText(1499), "0,001");
    EXPECT_EQ(nmText(1500), "0,002");
    EXPECT_EQ(nmText(-1500), "-0,002");
    // Adding half a unit before the division would overflow at this value; the expected .776 comes
    // from rounding .775807 up without that.
    EXPECT_EQ(nmText(INT64_MAX), "9223372036854,776");
}

TEST(FiguresText, TimesAsHoursMinutesSeconds)
{
    // Nanoseconds round to the nearest second before being split, so 59.5 s carries over into
    // 0:01:00 and never shows as 60 seconds. Hours are not wrapped at 24, and a negative time
    // shows as zero.
    const std::pair<std::int64_t, const char*> times[] = {
        {0, "0:00:00"},
        {499999999, "0:00:00"},
        {500000000, "0:00:01"},
        {24000000000, "0:00:24"},
        {59500000000, "0:01:00"},
        {3600000000000, "1:00:00"},
        {(12 * 3600 + 5 * 60) * 1000000000LL, "12:05:00"},
        {(123 * 3600 + 59 * 60 + 59) * 1000000000LL, "123:59:59"},
        {-5, "0:00:00"},
    };
    for (const auto& [ns, text] : times)
        EXPECT_EQ(durationText(ns), text) << ns;
}

TEST(FiguresText, SquareAtF100TakesFortyMillimetresAndTwentyFourSeconds)
{
    const FileFigures f = squareAtF100();
    // 40 mm at 100 mm/min is 0.4 min, or 24 s. The 0.12 s of rapids rounds to 0:00:00 by itself
    // and leaves the total of 24.12 s at 0:00:24.
    EXPECT_EQ(figureLines(f, 1, "sq.nc", 8, 7, kRapidRateDefault),
              expectedSquareLines("Время ускоренных перемещений при 5000 мм/мин", "0:00:00", "0:00:24"));
    // 10 mm of rapids at 5000 mm/min: 0,12 s; at 10 mm/min one minute.
    EXPECT_EQ(rapidTimeNs(f, 5000), 120000000);
    // Here the rapids take 60 s, which brings the total to 84 s. The rate is passed in at the time
    // of writing, so the same figures serve any rapid rate.
    EXPECT_EQ(figureLines(f, 1, "sq.nc", 8, 7, 10),
              expectedSquareLines("Время ускоренных перемещений при 10 мм/мин", "0:01:00", "0:01:24"));
    // The rate is written with a decimal comma and no padding, 2,5 and not 2,500, unlike the
    // lengths.
    EXPECT_EQ(figureLines(f, 1, "sq.nc", 8, 7, 2.5).at(9).name, "Время ускоренных перемещений при 2,5 мм/мин");
    EXPECT_EQ(figuresText({{"A", "1"}, {"Б", "2,5 мм"}}), "A: 1\nБ: 2,5 мм\n");
}

TEST(FiguresText, ArcsG20FeedsAndAMoveBeforeAnyF)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<MoveKind, double, double, std::uint32_t>> moves;
        const char* feedLength;
        const char* feedTime;
        const char* untimed; ///< the last line's value, or nullptr when there is none
    };
    // The length of the arc itself, about 31.416 mm, is what counts: at 600 mm/min it takes 3.14
    // s. The circle ends where it starts, so a chord between its ends would give zero.
    const double circle = 2 * 3.141592653589793 * 5;
    const Case cases[] = {
        {"a full circle of radius 5 at F600", {{MoveKind::Feed, circle, 600, 3}}, "31,416", "0:00:03", nullptr},
        // G20 F10: ten inches a minute, 254 mm/min; 254 mm take a minute.
        {"G20 at F10", {{MoveKind::Feed, 254, 254, 2}}, "254,000", "0:01:00", nullptr},
        {"a feed before any F, then F100",
         {{MoveKind::Feed, 10, 0, 3}, {MoveKind::Feed, 5, 0, 4}, {MoveKind::Feed, 10, 100, 5}},
         "25,000", "0:00:06", "15,000 мм, первая — строка 3"},
        {"a rapid before any F is no feed", {{MoveKind::Rapid, 10, 0, 2}}, "0,000", "0:00:00", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh figures because addMove accumulates. In the case without a
        // feed at first, all 25 mm count as feed length, but only the last 10 mm at F100 are
        // timed, giving 6 s; the other 10 + 5 mm are reported with the line of the first of them.
        FileFigures f = gcodeFigures();
        f.addPoint(0, 0, 0);
        for (const auto& [kind, length, feed, line] : c.moves)
            f.addMove(kind, length, feed, line);
        const std::vector<FigureLine> lines = figureLines(f, 2, "p.nc", 3, 4, kRapidRateDefault);
        EXPECT_EQ(lines.at(0), (FigureLine{"Файл №2", "p.nc"})) << c.what;
        EXPECT_EQ(lines.at(6).value, std::string(c.feedLength) + " мм") << c.what;
        EXPECT_EQ(lines.at(8).value, c.feedTime) << c.what;
        // The untimed line follows the total only when there is such a length, so the number of
        // lines is checked too: 12 with it and 11 without. A rapid with no feed set adds nothing
        // to it.
        if (c.untimed) {
            ASSERT_EQ(lines.size(), 12u) << c.what;
            EXPECT_EQ(lines.back(), (FigureLine{"Подача до первого F, не учтена во времени", c.untimed})) << c.what;
        } else {
            EXPECT_EQ(lines.size(), 11u) << c.what;
        }
    }
}

TEST(FiguresText, FeedsATurnAreNamedApartAndNotTimed)
{
    // A plain number given as the feed is in millimetres a minute, so 6 mm at 60 takes 6 s. A feed
    // per revolution gives no time without a spindle speed, so its 4 mm are named apart. An
    // inverse time of 0.5 means 1 / 0.5 = 2 minutes for the move, whatever its length. The feed
    // length still holds all 13 mm.
    FileFigures f = gcodeFigures();
    f.addPoint(0, 0, 0);
    f.addMove(MoveKind::Feed, 6, 60, 1);
    f.addMove(MoveKind::Feed, 4, FeedRate(0.2, FeedRate::PerRevolution), 2);
    f.addMove(MoveKind::Feed, 3, FeedRate(0.5, FeedRate::InverseTime), 3);
    const std::vector<FigureLine> lines = figureLines(f, 1, "p.nc", 3, 4, kRapidRateDefault);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.at(6).value, "13,000 мм");
    EXPECT_EQ(lines.at(8).value, "0:02:06"); // 6 s, and two minutes for the inverse time of 0.5
    EXPECT_EQ(lines.back(), (FigureLine{"Подача на оборот (G95), не учтена во времени", "4,000 мм, первая — строка 2"}));
}

TEST(FiguresText, FileWithoutPointsHasNoExtents)
{
    // With no point added the minimum and maximum mean nothing, so each axis gives a text in place
    // of numbers. The lines stay in place, which keeps the indices of those after them the same.
    const std::vector<FigureLine> lines = figureLines(FileFigures(), 1, "e.txt", 0, 0, kRapidRateDefault);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], (FigureLine{"X", "нет точек"}));
    EXPECT_EQ(lines[6], (FigureLine{"Длина пути", "0,000 мм"}));
}

// Googletest builds a new fixture for each test, so the state, the dialogs and the temporary
// directory are not shared between tests. read() returns the path so that a test can write the
// same file again and have it reread.
class ContourFigures : public testing::Test {
protected:
    TempDir dir;
    ScriptedDialogs dialogs;
    ViewState s;

    void SetUp() override { s.nachalo(kRisWidth, kRisHeight); }
    std::string read(int file, const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.write(name, bytes);
        // EXPECT_EQ is used because googletest's ASSERT macros return without a value and cannot
        // stand in a function that returns a string. A failed read is therefore reported but does
        // not stop the test.
        EXPECT_EQ(zagruzka(s, dialogs, file, &path), ReadOutcome::Read);
        return path;
    }
};

TEST_F(ContourFigures, GatheredWhileTheFileIsRead)
{
    // A closed square with one corner lowered, a heading line and an empty line.
    read(1, "sq.txt", "% square\r\nX0 Y0 Z0\r\nX10 Y0\r\n\r\nX10 Y10 Z-2.5\r\nX0 Y10 Z0\r\nX0 Y0\r\n");
    // A coordinate left out keeps its value from the line before, so the second point has Z0 and
    // the last one too. Five points come from the six lines that are not empty, the heading being
    // the sixth.
    const FileFigures& f = s.Figures1;
    EXPECT_FALSE(f.gcode);
    ASSERT_TRUE(f.anyPoint);
    EXPECT_EQ(f.min[0], 0);
    EXPECT_EQ(f.max[1], 10);
    EXPECT_EQ(f.min[2], -2.5);
    EXPECT_EQ(f.max[2], 0);
    // 10 + 2 * sqrt(10^2 + 2.5^2) + 10.
    EXPECT_EQ(nmText(f.feedNm), "40,616");
    // The two counts are not interchangeable: Mas1Count includes the heading, 6 here, while KolSt1
    // counts points only, 5 here.
    const std::vector<FigureLine> lines = figureLines(f, 1, "sq.txt", s.Mas1Count, s.KolSt1, kRapidRateDefault);
    EXPECT_EQ(lines, (std::vector<FigureLine>{{"Файл №1", "sq.txt"},
                                              {"Строк (непустых)", "6"},
                                              {"Точек", "5"},
                                              {"X", "от 0,000 до 10,000 мм, размер 10,000 мм"},
                                              {"Y", "от 0,000 до 10,000 мм, размер 10,000 мм"},
                                              {"Z", "от -2,500 до 0,000 мм, размер 2,500 мм"},
                                              {"Длина пути", "40,616 мм"}}));
}

TEST_F(ContourFigures, EachFileItsOwnAndAReloadBringsTheNewOnes)
{
    read(1, "a.txt", "X0 Y0 Z0\r\nX3 Y4 Z0");
    const std::string two = read(2, "b.txt", "X-1 Y-1 Z-1\r\nX-1 Y-1 Z7");
    // The sides of 3 and 4 mm give a move of 5 mm, held as 5000000 nm. File no. 2 moves along Z
    // alone, from -1 to 7, which gives 8 mm.
    EXPECT_EQ(s.Figures1.feedNm, 5000000);
    EXPECT_EQ(s.Figures2.feedNm, 8000000);
    EXPECT_EQ(s.Figures2.min[2], -1);
    // A single point has extents and no path.
    dir.write("b.txt", "X2 Y3 Z4");
    ASSERT_EQ(perechitat(s, dialogs, 2, two), ReadOutcome::Read);
    EXPECT_EQ(s.Figures2.feedNm, 0);
    // The minimum was -1 before the reload, so 2 shows that the extents are started anew and not
    // widened from the old ones.
    EXPECT_EQ(s.Figures2.min[0], 2);
    EXPECT_EQ(s.Figures2.max[2], 4);
    EXPECT_EQ(s.Figures1.feedNm, 5000000); // file no. 1 untouched
    // A refused read keeps the figures of the file shown.
    dir.write("b.txt", "X2 Y3 Z4\r\nX-");
    // An axis letter and a sign without digits make the second line unreadable, so the reload is
    // refused although the first line is good.
    EXPECT_NE(perechitat(s, dialogs, 2, two), ReadOutcome::Read);
    EXPECT_EQ(s.Figures2.max[2], 4);
}

TEST(ContourFiguresThreads, TheSameHoweverTheWorkIsSplit)
{
    Contour c;
    // The number of points does not divide by eight, so the parts cannot all be equal. The move
    // between the last point of one part and the first of the next belongs to the sum as well and
    // must be counted exactly once.
    const std::size_t n = 700001;
    c.X.resize(n);
    c.Y.resize(n);
    c.Z.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The remainders scatter the points so that lengths differ from move to move. X runs from
        // 0 to 20.010 and Y starts at its minimum of -15, the values checked below.
        c.X[k] = static_cast<double>((k * 7919) % 20011) / 1000;
        c.Y[k] = static_cast<double>((k * 104729) % 30011) / 1000 - 15;
        c.Z[k] = static_cast<double>(k % 97) / 1000;
    }
    c.count = static_cast<std::int32_t>(n);
    const FileFigures one = contourFigures(c, c.count, 1);
    const FileFigures many = contourFigures(c, c.count, 8);
    // Exactly what FileFigures sums point by point and move by move.
    FileFigures plain;
    for (std::size_t k = 0; k < n; ++k) {
        plain.addPoint(c.X[k], c.Y[k], c.Z[k]);
        // The first point has no move leading to it. The feed and the line number are given as 0
        // since a contour has neither and only the length is compared.
        if (k > 0) {
            const double dx = c.X[k] - c.X[k - 1], dy = c.Y[k] - c.Y[k - 1], dz = c.Z[k] - c.Z[k - 1];
            plain.addMove(MoveKind::Feed, std::sqrt(dx * dx + dy * dy + dz * dz), 0, 0);
        }
    }
    // Exact equality is asked for, not closeness: lengths are summed in whole nanometres, and
    // integer sums do not depend on how they are grouped, as sums of doubles would.
    EXPECT_EQ(one.feedNm, plain.feedNm);
    EXPECT_EQ(one.feedNm, many.feedNm);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(one.min[a], many.min[a]);
        EXPECT_EQ(one.max[a], many.max[a]);
    }
    EXPECT_EQ(one.min[1], -15);
    EXPECT_EQ(one.max[0], 20.01);
    // Fewer points asked than held: only those count.
    EXPECT_EQ(contourFigures(c, 2, 8).feedNm, FileFigures(contourFigures(c, 2, 1)).feedNm);
    // A count of zero gives no extents although the arrays still hold every point: the count, not
    // the size of the arrays, sets what is read. It is also less than the number of threads asked
    // for.
    EXPECT_EQ(contourFigures(c, 0, 8).anyPoint, false);
}

TEST(InfoCommandLine, OptionsAndUsageErrors)
{
    // The lambda's parameter type lets each case be written as a plain brace list. The result is
    // tested for truth first, as a command line that is refused yields no value.
    auto parse = [](std::vector<std::string> a) { return parseCommandLine(a); };
    const auto info = parse({"--info", "a.txt", "b.nc"});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->info);
    EXPECT_FALSE(info->json);
    EXPECT_EQ(info->rapid, 5000);
    EXPECT_EQ(info->files, (std::vector<std::string>{"a.txt", "b.nc"}));
    // The rate may be typed with a decimal comma, 2500,5, and is held as 2500.5.
    const auto json = parse({"--info", "--json", "--rapid", "2500,5", "a.txt"});
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->json);
    EXPECT_EQ(json->rapid, 2500.5);
    // A rapid rate is accepted without --info, since the window shows the times too.
    const auto window = parse({"--rapid", "12000", "a.txt"});
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->info);
    EXPECT_EQ(window->rapid, 12000);
    // The refused lines cover these rules: --info needs one or two files; the rate must be a
    // positive plain decimal, without exponent, nan or leading space; an option may not be
    // repeated or lack its value; --json needs --info; --rapid does not go with --png, nor --text
    // with --info.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--info"},
             {"--info", "a", "b", "c"},
             {"--info", "--rapid", "0", "a"},
             {"--info", "--rapid", "-5", "a"},
             {"--info", "--rapid", "1e3", "a"},
             {"--info", "--rapid", "nan", "a"},
             {"--info", "--rapid", " 5", "a"},
             {"--info", "--rapid", "5", "--rapid", "6", "a"},
             {"--info", "--json", "--json", "a"},
             {"--info", "a", "--rapid"},
             {"--json", "a"},
             {"--png", "o.png", "--rapid", "5", "a"},
             {"--info", "--text", "a"},
         })
        EXPECT_FALSE(parse(bad)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
}

TEST_F(ContourFigures, InfoPrintsTheLinesOrOneJsonObjectPerFile)
{
    // The line end after the last line counts as one empty line, which the reader drops and
    // reports. The second file ends without one, so only the first file gives a note.
    const std::string a = dir.write("a.txt", "X0 Y0 Z0\r\nX3 Y4 Z0\r\n");
    // The quotation mark in the name is printed as it is in the text form and has to be escaped in
    // the JSON form.
    const std::string b = dir.write("b\"q.txt", "X-1.5 Y-1 Z-1\r\nX-1.5 Y-1 Z7");
    CommandLine cl;
    cl.info = true;
    cl.files = {a, b};
    // The dialogs write to their own stream, so that the notes never mix with the figures and the
    // output can be parsed.
    std::ostringstream out, err;
    CommandLineDialogs d(vmsg::kProgramName, err);
    EXPECT_EQ(printInfo(cl, d, out), 0);
    EXPECT_EQ(out.str(), "Файл №1: " + a + "\nСтрок (непустых): 2\nТочек: 2\n"
                         "X: от 0,000 до 3,000 мм, размер 3,000 мм\nY: от 0,000 до 4,000 мм, размер 4,000 мм\n"
                         "Z: от 0,000 до 0,000 мм, размер 0,000 мм\nДлина пути: 5,000 мм\n\n"
                         "Файл №2: " + b + "\nСтрок (непустых): 2\nТочек: 2\n"
                         "X: от -1,500 до -1,500 мм, размер 0,000 мм\nY: от -1,000 до -1,000 мм, размер 0,000 мм\n"
                         "Z: от -1,000 до 7,000 мм, размер 8,000 мм\nДлина пути: 8,000 мм\n");
    // The reader's note on the empty line goes to standard error, as in the PNG mode.
    EXPECT_EQ(err.str(), "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.\n");

    // The JSON form prints one object on each line with no array around them, and its numbers have
    // a decimal point where the text form has a comma.
    cl.json = true;
    out.str("");
    EXPECT_EQ(printInfo(cl, d, out), 0);
    // The directory is cut from the full path because the expected text needs the file name in its
    // escaped form.
    const std::string dir2 = b.substr(0, b.size() - std::string("b\"q.txt").size());
    EXPECT_EQ(out.str(), "{\"file\":1,\"path\":\"" + a + "\",\"gcode\":false,\"lines\":2,\"points\":2,"
                         "\"min\":{\"x\":0.000,\"y\":0.000,\"z\":0.000},\"max\":{\"x\":3.000,\"y\":4.000,\"z\":0.000},"
                         "\"size\":{\"x\":3.000,\"y\":4.000,\"z\":0.000},\"path_length_mm\":5.000}\n"
                         "{\"file\":2,\"path\":\"" + dir2 + "b\\\"q.txt\",\"gcode\":false,\"lines\":2,\"points\":2,"
                         "\"min\":{\"x\":-1.500,\"y\":-1.000,\"z\":-1.000},\"max\":{\"x\":-1.500,\"y\":-1.000,\"z\":7.000},"
                         "\"size\":{\"x\":0.000,\"y\":0.000,\"z\":8.000},\"path_length_mm\":8.000}\n");

    // A refused file: status 1, nothing printed, the reason on standard error.
    cl.files = {a, dir.write("bad.txt", "X1\r\nX-")};
    // The string streams keep what earlier calls wrote, so both are emptied before the refused
    // read is checked.
    out.str("");
    err.str("");
    // The first file reads well and still nothing is printed for it: output must wait until every
    // file has been read, so a failure leaves no partial result.
    EXPECT_EQ(printInfo(cl, d, out), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.\n"
                         "Skettan: Произошла ошибка преобразования по координате Х в строке под номером 2\n");
}

TEST(InfoJson, GcodeKeysAndStrings)
{
    const FileFigures f = squareAtF100();
    EXPECT_EQ(figuresJson(f, 1, "p\\q\x01\xff.nc", 8, 7, 2500),
              "{\"file\":1,\"path\":\"p\\\\q\\u0001\\ufffd.nc\",\"gcode\":true,\"lines\":8,\"points\":7,"
              "\"min\":{\"x\":0.000,\"y\":0.000,\"z\":0.000},\"max\":{\"x\":10.000,\"y\":10.000,\"z\":5.000},"
              "\"size\":{\"x\":10.000,\"y\":10.000,\"z\":5.000},\"feed_length_mm\":40.000,\"rapid_length_mm\":10.000,"
              "\"feed_time_s\":24.000,\"rapid_time_s\":0.240,\"total_time_s\":24.240,\"rapid_rate_mm_per_min\":2500,"
              "\"untimed_feed_length_mm\":0.000,\"untimed_first_line\":null,"
              "\"per_revolution_feed_length_mm\":0.000,\"per_revolution_first_line\":null}");
    FileFigures g = gcodeFigures();
    // A move is added but no point, so the extents are null while the length is still counted.
    // Cyrillic letters in the path stay as they are.
    g.addMove(MoveKind::Feed, 2.5, 0, 7);
    const std::string j = figuresJson(g, 2, "Программа.nc", 1, 1, 5000);
    EXPECT_NE(j.find("\"path\":\"Программа.nc\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"min\":null,\"max\":null,\"size\":null"), std::string::npos) << j;
    EXPECT_NE(j.find("\"untimed_feed_length_mm\":2.500,\"untimed_first_line\":7,"), std::string::npos) << j;
    // The feed per revolution has its own length and first line, apart from those of the feed
    // without a rate. The closing brace in the text searched for shows that these keys come last.
    g.addMove(MoveKind::Feed, 1.25, FeedRate(0.1, FeedRate::PerRevolution), 9);
    const std::string k = figuresJson(g, 2, "p.nc", 1, 1, 5000);
    EXPECT_NE(k.find("\"per_revolution_feed_length_mm\":1.250,\"per_revolution_first_line\":9}"), std::string::npos)
        << k;
}

class Walk : public testing::Test {
protected:
    TempDir dir;
    ScriptedDialogs dialogs;
    ViewState s;

    void SetUp() override
    {
        s.nachalo(kRisWidth, kRisHeight);
        // 250 points from line 2 on (line 1 a heading), one line empty.
        std::string text = "% walk\r\n";
        for (int k = 0; k < 250; ++k) {
            if (k == 10)
                text += "\r\n";
            text += "X" + std::to_string(k) + " Y" + std::to_string(k % 7) + " Z0\r\n";
        }
        const std::string one = dir.write("walk.txt", text);
        // A fatal failure in SetUp keeps googletest from running the test body, so no test works
        // on a state without the file.
        ASSERT_EQ(zagruzka(s, dialogs, 1, &one), ReadOutcome::Read);
    }
};

TEST_F(Walk, StepsStayWithinTheFile)
{
    struct Case {
        std::int32_t from;
        WalkStep step;
        std::int32_t to;
    };
    // A page is 100 points, and steps are cut to the range 1 to 250: 200 goes to 250 and not 300,
    // and 50 goes back to 1. A step at either end gives the same point again, not an empty result.
    const Case cases[] = {
        {1, WalkStep::Next, 2},           {2, WalkStep::Previous, 1},   {1, WalkStep::Previous, 1},
        {250, WalkStep::Next, 250},       {5, WalkStep::PageForward, 105}, {200, WalkStep::PageForward, 250},
        {150, WalkStep::PageBack, 50},    {50, WalkStep::PageBack, 1},  {77, WalkStep::First, 1},
        {77, WalkStep::Last, 250},
    };
    for (const Case& c : cases) {
        const std::optional<MarkedPoint> to = walkStep(s, {1, c.from}, c.step);
        ASSERT_TRUE(to) << c.from;
        EXPECT_EQ(*to, (MarkedPoint{1, c.to})) << c.from << " " << static_cast<int>(c.step);
    }
    EXPECT_FALSE(walkStep(s, {2, 1}, WalkStep::Next)); // file no. 2 not read
}

TEST_F(Walk, LinesToPoints)
{
    // Line 2 gives point 1; line 12 is empty, line 13 gives point 11.
    EXPECT_EQ(firstPointFromLine(s, 1, 1), (MarkedPoint{1, 1}));
    EXPECT_EQ(firstPointFromLine(s, 1, 2), (MarkedPoint{1, 1}));
    EXPECT_EQ(firstPointFromLine(s, 1, 11), (MarkedPoint{1, 10}));
    EXPECT_EQ(firstPointFromLine(s, 1, 12), (MarkedPoint{1, 11}));
    EXPECT_EQ(firstPointFromLine(s, 1, 13), (MarkedPoint{1, 11}));
    EXPECT_EQ(firstPointFromLine(s, 1, 252), (MarkedPoint{1, 250}));
    // Past the last line that made a point there is nothing to go to, and the result is empty; it
    // is not drawn back to the last point as a walk step is.
    EXPECT_FALSE(firstPointFromLine(s, 1, 253));
    EXPECT_FALSE(firstPointFromLine(s, 2, 1));

    // Spaces around the number are ignored, and the value must lie between 1 and 4294967295, the
    // largest 32-bit line number; one more is refused, not wrapped to 0. Signs, fractions,
    // trailing letters and digits outside ASCII are refused.
    const std::pair<const char*, std::optional<std::uint32_t>> typed[] = {
        {"14", 14u}, {" 7 ", 7u}, {"4294967295", 4294967295u}, {"0", std::nullopt}, {"", std::nullopt},
        {"-3", std::nullopt}, {"+3", std::nullopt}, {"3.5", std::nullopt}, {"4294967296", std::nullopt},
        {"12a", std::nullopt}, {"   ", std::nullopt}, {"１", std::nullopt},
    };
    for (const auto& [text, line] : typed)
        EXPECT_EQ(parseLineNumber(text), line) << text;
}

TEST_F(Walk, MeasureNamesBothPointsAndTheDistance)
{
    // Differences are the second point minus the first: 3.5 - 2 = 1.5, -4 - 2 = -6 and 12.25 - 0.
    // The distance is the root of 2.25 + 36 + 150.0625 = 188.3125, about 13.723.
    const std::string two = dir.write("two.txt", "X0 Y0 Z0\r\nX3.5 Y-4 Z12.25");
    ASSERT_EQ(zagruzka(s, dialogs, 2, &two), ReadOutcome::Read);
    // Point 3 of file no. 1 is (2, 2, 0), on line 4.
    EXPECT_EQ(measureText(s, {1, 3}, {2, 2}),
              "От: Файл №1, точка 3, строка 4\nДо: Файл №2, точка 2, строка 2\n"
              "ΔX = 1,500   ΔY = -6,000   ΔZ = 12,250\nРасстояние = 13,723 мм");
    EXPECT_EQ(measureText(s, {2, 2}, {2, 2}),
              "От: Файл №2, точка 2, строка 2\nДо: Файл №2, точка 2, строка 2\n"
              "ΔX = 0,000   ΔY = 0,000   ΔZ = 0,000\nРасстояние = 0,000 мм");
    // The file has 250 points, so a measure from point 251 gives an empty text and no partial one.
    EXPECT_EQ(measureText(s, {1, 251}, {2, 2}), "");
}

TEST(WalkGcode, LineTextsAreThoseOfTheReadout)
{
    TempDir dir;
    ScriptedDialogs dialogs;
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    // Comments, an empty line, an arc of many points and a drilling cycle.
    const std::string path = dir.write("p.nc", "%\nO100 (plate)\nG21 G90 G17\nG0 X0 Y0 Z5\n\n(cut)\nG1 Z0 F200\n"
                                               "G2 X10 Y0 I5 J0\nG1 X10 Y10\nG81 X2 Y2 Z-3 R1\nX4\nG80\nG0 Z20\nM30\n%\n");
    ASSERT_EQ(zagruzka(s, dialogs, 1, &path), ReadOutcome::Read);
    // The arc alone makes many points from one line, so the loop below asks for the same line's
    // text repeatedly as well as for new lines.
    ASSERT_GT(s.KolSt1, 10);
    // One LineTexts object serves every call, including those after the reload, so texts held from
    // the old file must not be given for the new one.
    LineTexts texts;
    for (std::int32_t p = 1; p <= s.KolSt1; ++p)
        EXPECT_EQ(walkReadoutText(s, {1, p}, texts), readoutText(s, 1, p)) << p;
    // A new read is seen.
    const std::string other = dir.write("q.nc", "G0 X1 Y1\nG1 X2 Y2 F10\n");
    ViewState fresh;
    ASSERT_EQ(perechitat(s, dialogs, 1, other), ReadOutcome::Read);
    EXPECT_EQ(walkReadoutText(s, {1, 2}, texts), readoutText(s, 1, 2));
    EXPECT_NE(walkReadoutText(s, {1, 2}, texts).find("G1 X2 Y2 F10"), std::string::npos);
}

class OverlayLines : public testing::Test {
protected:
    ViewState s;
    RecordingCanvas rec;

    void SetUp() override
    {
        s.nachalo(kRisWidth, kRisHeight);
        // The state is filled by hand without a file: the points are (0, 0, 0), (10, 0, 5) and
        // (10, 20, 5). The three sides of the box, 10, 20 and 5, differ, so a mixed-up axis shows
        // in the numbers.
        s.Mas1.X = {0, 10, 10};
        s.Mas1.Y = {0, 0, 20};
        s.Mas1.Z = {0, 5, 5};
        s.Mas1.count = s.KolSt1 = 3;
        // The frame is drawn from the figures and not from the points, so they have to be worked
        // out after the coordinates are set.
        s.Figures1 = contourFigures(s.Mas1, 3, 1);
        s.Ns = 2;
    }
};

TEST_F(OverlayLines, FrameSegmentAndMeasureInTheViewDrawn)
{
    // An empty overlay must leave the canvas untouched: not even the coordinates are set.
    Overlay o;
    EXPECT_TRUE(o.empty());
    drawOverlay(s, drawnViewOf(s), o, rec);
    EXPECT_TRUE(rec.ops.empty());

    o.extents = true;
    o.segmentTo = MarkedPoint{1, 3};
    drawOverlay(s, drawnViewOf(s), o, rec);
    // The coordinates have to be set before any line is drawn, as the lines are given in the units
    // of the drawing.
    ASSERT_EQ(rec.ops.front().kind, RecordingCanvas::Kind::Coordinates);
    EXPECT_EQ(rec.ops.front().a, -s.Sir);
    EXPECT_EQ(rec.ops.front().b, 100);
    const std::vector<RecordingCanvas::Op> frame = rec.lines(kColourGrid);
    ASSERT_EQ(frame.size(), 4u); // XY: the rectangle from (0, 0) to (10, 20)
    EXPECT_EQ(std::vector<double>({frame[0].a, frame[0].b, frame[0].c, frame[0].d}), std::vector<double>({0, 0, 10, 0}));
    EXPECT_EQ(std::vector<double>({frame[1].a, frame[1].b, frame[1].c, frame[1].d}), std::vector<double>({10, 0, 10, 20}));
    EXPECT_EQ(std::vector<double>({frame[2].a, frame[2].b, frame[2].c, frame[2].d}), std::vector<double>({10, 20, 0, 20}));
    EXPECT_EQ(std::vector<double>({frame[3].a, frame[3].b, frame[3].c, frame[3].d}), std::vector<double>({0, 20, 0, 0}));
    const std::vector<RecordingCanvas::Op> white = rec.lines(kColourMark);
    ASSERT_EQ(white.size(), 1u); // from point 2 to point 3
    EXPECT_EQ(std::vector<double>({white[0].a, white[0].b, white[0].c, white[0].d}), std::vector<double>({10, 0, 10, 20}));

    // The projection set since the picture was drawn does not count: XZ set, XY drawn.
    const DrawnView drawn = drawnViewOf(s);
    // The view was captured before this change, and the overlay has to follow the capture, or it
    // would not lie on the picture. Point 3 therefore ends at its Y of 20; in XZ it would end at
    // its Z of 5.
    s.SisKor = 2;
    rec.ops.clear();
    drawOverlay(s, drawn, o, rec);
    EXPECT_EQ(rec.lines(kColourMark).at(0).d, 20);
    // Drawn in XZ: the rectangle spans Z.
    rec.ops.clear();
    drawOverlay(s, drawnViewOf(s), o, rec);
    EXPECT_EQ(rec.lines(kColourGrid).at(1).d, 5);

    // The first point has no segment; a measure draws the line between its two.
    o.extents = false;
    o.segmentTo = MarkedPoint{1, 1};
    rec.ops.clear();
    drawOverlay(s, drawnViewOf(s), o, rec);
    EXPECT_TRUE(rec.lines(kColourMark).empty());
    // The segment and the measure share a colour, so the segment is removed to make sure that the
    // single line found is the measure's.
    o.segmentTo.reset();
    o.measureFrom = MarkedPoint{1, 1};
    o.measureTo = MarkedPoint{1, 3};
    rec.ops.clear();
    drawOverlay(s, drawnViewOf(s), o, rec);
    ASSERT_EQ(rec.lines(kColourMark).size(), 1u);
    // The projection is still XZ, so point 3 is drawn at X 10 and Z 5.
    EXPECT_EQ(rec.lines(kColourMark)[0].c, 10);
    EXPECT_EQ(rec.lines(kColourMark)[0].d, 5);
    // A point beyond the file draws nothing.
    o.measureTo = MarkedPoint{1, 4};
    rec.ops.clear();
    drawOverlay(s, drawnViewOf(s), o, rec);
    EXPECT_TRUE(rec.lines(kColourMark).empty());
}

TEST_F(OverlayLines, TheBoxHasTwelveEdgesIn3D)
{
    turnView(s, viewPivot(s), true, kIsoAz, kIsoEl);
    Overlay o;
    o.extents = true;
    drawOverlay(s, drawnViewOf(s), o, rec);
    const std::vector<RecordingCanvas::Op> edges = rec.lines(kColourGrid);
    ASSERT_EQ(edges.size(), 12u);
    // Every edge joins two of the eight projected corners, each corner meets three.
    const ViewProjection p(s);
    // The bits of k choose the corner: bit 0 the far X, bit 1 the far Y, bit 2 the far Z. For
    // example, k = 5 is the corner (10, 0, 5).
    std::vector<std::pair<double, double>> corners;
    for (int k = 0; k < 8; ++k) {
        double h, v;
        p((k & 1) ? 10 : 0, (k & 2) ? 20 : 0, (k & 4) ? 5 : 0, h, v);
        corners.push_back({h, v});
    }
    std::vector<int> meets(8, 0);
    // Ends are compared exactly, so the overlay has to project the same corner values in the same
    // way. Twelve edges have 24 ends, three for each of eight corners; a doubled or missing edge
    // would upset the count even if the total were right.
    for (const auto& e : edges)
        for (int k = 0; k < 8; ++k)
            meets[static_cast<std::size_t>(k)] += (corners[static_cast<std::size_t>(k)] == std::make_pair(e.a, e.b))
                                                  + (corners[static_cast<std::size_t>(k)] == std::make_pair(e.c, e.d));
    EXPECT_EQ(meets, std::vector<int>(8, 3));
    // Without the file shown, nothing.
    s.Ns = 1;
    rec.ops.clear();
    drawOverlay(s, drawnViewOf(s), o, rec);
    EXPECT_TRUE(rec.lines(kColourGrid).empty());
}

TEST(OverlayBounds, TheBoxAroundTheLinesCutToTheArea)
{
    BoundsCanvas b(100, 50);
    int x0, y0, x1, y1;
    // Before any line is drawn there is no box, and the four values must not be read.
    EXPECT_FALSE(b.bounds(x0, y0, x1, y1));
    // The coordinates match the area's 100 by 50 pixels, so the numbers below can be read as
    // pixels.
    b.setCoordinates(0, 0, 100, 50);
    b.line(10.5, 20.2, 30, 5, kColourMark);
    ASSERT_TRUE(b.bounds(x0, y0, x1, y1));
    // The box leaves a margin around the line: 10.5 gives 9 and 5 gives 4 on the low side, 30
    // gives 31 and 20.2 gives 21 on the high side.
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({9, 4, 31, 21}));
    b.line(-500, 10, 500, 60, kColourMark);
    ASSERT_TRUE(b.bounds(x0, y0, x1, y1));
    // The box grows over both lines and is then held to pixels 0 to 99 and 0 to 49; the low 4
    // remains from the first line. It is the ends that count, not the visible part: inside the
    // area the second line only runs from y 35 to 40, yet its end at 60 takes the box down to 49.
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({0, 4, 99, 49}));
}
