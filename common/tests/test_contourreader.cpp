// The straightforward contour reader: line ends, conversions, refusals and messages.
#include "contourreader.h"
#include "readermessages.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Serves both as input to the reader and as part of the expected message: the number follows
// directly, so the trailing space belongs to the text.
const std::string kEmptyPrefix = "В первом файле было убрано ";
const std::string kClosing = "Сформированы массивы  XYZ  из наружного контура -  в нём имеется ";

// The limit of 32031 counts lines of the file, empty ones included, as the tests of the limit
// below show.
ContourReadOptions generatorOptions()
{
    return {kEmptyPrefix, kClosing, 32031, true};
}

// With no closing text the viewer shows no message after a successful read, and INT32_MAX lifts
// the line limit for practical purposes.
ContourReadOptions viewerOptions()
{
    return {"Во втором файле было убрано ", std::nullopt, INT32_MAX, false};
}

// Conversion errors use this style too, although they end in Refused like the errors built by
// refusal().
ShownMessage plain(std::string text)
{
    return {std::move(text), MessageStyle::Plain, ""};
}

ShownMessage emptyLinesInfo(int n)
{
    return {kEmptyPrefix + std::to_string(n) + " пустых строчек.", MessageStyle::Information,
            "Информация для пользователя."};
}

ShownMessage refusal(std::string text)
{
    return {std::move(text), MessageStyle::Error, "Ошибка чтения файла"};
}

// One expected point. The values are compared with exact equality, so they must be the very
// doubles the reader produces after rounding.
struct Point {
    double x, y, z;
};

// GoogleTest builds a new fixture for each test, so lines and contour start out empty. Within one
// test they carry over from read to read, which the refusal tests use to see whether an earlier
// result survives.
class ReaderTest : public ::testing::Test {
protected:
    // The fixed path never reaches the disk; it is there because several refusal messages quote
    // it.
    ReadOutcome read(std::string_view bytes, ContourReadOptions options = generatorOptions())
    {
        return readContourBytes(dialogs, "/data/contour.txt", bytes, options, lines, contour);
    }

    // The sizes are asserted before the loop, so a wrong count ends the helper instead of indexing
    // past an array. Such an ASSERT leaves this function only, and the calling test goes on.
    void expectPoints(const std::vector<Point>& expected)
    {
        ASSERT_EQ(contour.count, static_cast<std::int32_t>(expected.size()));
        ASSERT_EQ(contour.X.size(), expected.size());
        ASSERT_EQ(contour.Y.size(), expected.size());
        ASSERT_EQ(contour.Z.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(contour.X[i], expected[i].x) << "point " << i + 1;
            EXPECT_EQ(contour.Y[i], expected[i].y) << "point " << i + 1;
            EXPECT_EQ(contour.Z[i], expected[i].z) << "point " << i + 1;
        }
    }

    // Messages pile up over the reads of a test, so a second read usually gets a ScriptedDialogs
    // of its own.
    ScriptedDialogs dialogs;
    TextLines lines;
    Contour contour;
};

TEST_F(ReaderTest, CarriesMissingCoordinatesAndReportsThePointCount)
{
    EXPECT_EQ(read("X1 Y2 Z3\r\nX4\r\nY5 Z6"), ReadOutcome::Read);
    // A coordinate a line does not give keeps its last value: X4 takes Y2 and Z3 from the line
    // before, then "Y5 Z6" takes X4.
    expectPoints({{1, 2, 3}, {4, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(dialogs.shown, std::vector<ShownMessage>{plain(kClosing + "3 строчек.")});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "X4");
}

TEST_F(ReaderTest, FirstPointTakesZeroForWhatItsLineDoesNotGive)
{
    EXPECT_EQ(read("Y5"), ReadOutcome::Read);
    expectPoints({{0, 5, 0}});
}

TEST_F(ReaderTest, TrailingLineEndGivesOneDroppedEmptyLine)
{
    // What follows the last CR LF is a line as well, here an empty one: three lines are read, one
    // is dropped and two points remain. The note about empty lines comes before the closing
    // message.
    EXPECT_EQ(read("X1 Y1 Z1\r\nX2 Y1 Z1\r\n"), ReadOutcome::Read);
    expectPoints({{1, 1, 1}, {2, 1, 1}});
    EXPECT_EQ(dialogs.shown, (std::vector<ShownMessage>{emptyLinesInfo(1), plain(kClosing + "2 строчек.")}));
}

TEST_F(ReaderTest, EmptyLinesBeforeThePointsAreCountedAndDropped)
{
    // A line of spaces counts as empty, which makes two. The last line ends right after its Y,
    // with no number there; that is no error, and Y keeps the value 1.
    EXPECT_EQ(read("   \r\n\r\nX1 Y1 Z1\r\nX2 Y"), ReadOutcome::Read);
    expectPoints({{1, 1, 1}, {2, 1, 1}});
    EXPECT_EQ(dialogs.shown.front(), emptyLinesInfo(2));
    EXPECT_EQ(lines[0], "X1 Y1 Z1");
}

TEST_F(ReaderTest, LinesWithoutCoordinatesAreSkippedAndReported)
{
    EXPECT_EQ(read("%\r\nX1 Y2\r\nZ7"), ReadOutcome::Read);
    expectPoints({{1, 2, 0}, {1, 2, 7}});
    // The "%" line is not empty, so it is kept in lines, but it gives no point and is reported in
    // a message of its own: three lines, two points. The missing space before "строки" is part of
    // the expected text.
    EXPECT_EQ(dialogs.shown, (std::vector<ShownMessage>{
                                 plain("Произошло дополнительное переопределение массивов X, Y и Z. Удалено 1строки."),
                                 plain(kClosing + "2 строчек.")}));
    EXPECT_EQ(lines.size(), 3u); // the title line stays among the lines
}

TEST_F(ReaderTest, RoundsToThousandthsAndReadsLowercaseAndProgramLines)
{
    EXPECT_EQ(read("X1.23456 Y-1.23449 Z0\r\nx1 y2 z3\r\nN      7 X-0.0004 Y2,5 Z75."), ReadOutcome::Read);
    // 1.23456 becomes 1.235 and -1.23449 becomes -1.234. In the program line the frame number 7
    // touches no coordinate, and the comma in 2,5 is read as a decimal point.
    expectPoints({{1.235, -1.234, 0}, {1, 2, 3}, {0, 2.5, 75}});
    // -0.0004 rounds to zero, and the sign has to go too. The comparison above cannot see this,
    // because -0.0 == 0.0.
    EXPECT_FALSE(std::signbit(contour.X[2]));
}

// The field lines is the number of lines kept after the empty ones are dropped, and emptyLines the
// number the information box must name; 0 means that no such box may appear.
struct LineEndCase {
    const char* name;
    std::string bytes;
    std::vector<Point> points;
    std::size_t lines;
    int emptyLines;
};

// Failures name the case.
void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineEnds : public ReaderTest, public ::testing::WithParamInterface<LineEndCase> {};

// A file with even one CR LF is split at CR LF alone, a lone CR or LF staying
// inside its line; a file without any CR LF but with LF is split at LF.
TEST_P(LineEnds, SplitsAsTheFileEndsItsLines)
{
    const LineEndCase& c = GetParam();
    EXPECT_EQ(read(c.bytes), ReadOutcome::Read);
    expectPoints(c.points);
    EXPECT_EQ(lines.size(), c.lines);
    std::vector<ShownMessage> expected;
    if (c.emptyLines > 0)
        expected.push_back(emptyLinesInfo(c.emptyLines));
    expected.push_back(plain(kClosing + std::to_string(c.points.size()) + " строчек."));
    EXPECT_EQ(dialogs.shown, expected);
}

// Where a lone CR or LF stays inside a line, the first value of each letter counts: "X1 Y1\nX2
// Y2\rX3 Y3" is a single line and gives the point 1, 1, 0. In the second case six lines arise from
// "X1 Y1 Z1\nX2\n\n  \nY5\n", three of them empty counting the one after the last LF.
INSTANTIATE_TEST_SUITE_P(
    Reader, LineEnds,
    ::testing::Values(
        LineEndCase{"CrLfKeepsLoneLineFeedsAndCarriageReturnsInside", "X1 Y1\nX2 Y2\rX3 Y3\r\nX4", {{1, 1, 0}, {4, 1, 0}},
                    2, 0},
        LineEndCase{"UnixFileSplitsAtLineFeed", "X1 Y1 Z1\nX2\n\n  \nY5\n", {{1, 1, 1}, {2, 1, 1}, {2, 5, 1}}, 3, 3},
        LineEndCase{"UnixFileKeepsCarriageReturnsInside", "X1\rY7\nX2", {{1, 7, 0}, {2, 7, 0}}, 2, 0},
        LineEndCase{"OneCrLfMakesLineFeedsPartOfTheLine", "X1 Y1\nX2 Y2\r\n", {{1, 1, 0}}, 1, 1},
        LineEndCase{"NoLineEndAtAll", "X1 Y1\rX2", {{1, 1, 0}}, 1, 0}),
    [](const ::testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

// Empty lines count towards the limit before they are dropped: 32031 points would fit, yet the
// file is refused, and without any note about an empty line.
TEST_F(ReaderTest, UnixFileHasTheSameLimitsAsACrLfFile)
{
    std::string bytes;
    for (int i = 0; i < 32031; ++i)
        bytes += "X1 Y2 Z3\n";
    EXPECT_EQ(read(bytes), ReadOutcome::Refused); // the empty line after the last LF is line 32032
    EXPECT_EQ(dialogs.shown, std::vector<ShownMessage>{refusal(
                                 "В файле больше 32031 строк, программа не может его обработать: /data/contour.txt")});
}

TEST_F(ReaderTest, TooLongLineIsRefusedWhereTheReadingReachesIt)
{
    // One character more than the longest line the reader takes, which is 32766 characters.
    std::string longLine(32767, '5');
    longLine[0] = 'X';
    // An earlier conversion error wins, after the empty-lines information.
    EXPECT_EQ(read("X1\r\n\r\nY-\r\n" + longLine), ReadOutcome::Refused);
    EXPECT_EQ(dialogs.shown, (std::vector<ShownMessage>{emptyLinesInfo(1), plain(readmsg::kConversionY + "2")}));

    ScriptedDialogs d;
    EXPECT_EQ(readContourBytes(d, "f", "\r\nX1\r\n" + longLine + "\r\nX-", generatorOptions(), lines, contour),
              ReadOutcome::Refused);
    // Here the long line comes before the faulty "X-" and wins. Its number counts the empty first
    // line, so it is 3, unlike the numbering of conversion errors.
    EXPECT_EQ(d.shown, (std::vector<ShownMessage>{emptyLinesInfo(1),
                                                   refusal("Строка под номером 3" + readmsg::kLineTooLong2)}));

    // Exactly the longest line the normaliser takes is read.
    ScriptedDialogs e;
    // 2 + 32764 = 32766 characters. The two spaces on either side bring the raw line to 32770, so
    // the length that counts is the one after trimming.
    const std::string longest = "X1" + std::string(32764, '%');
    EXPECT_EQ(readContourBytes(e, "f", "  " + longest + "  ", generatorOptions(), lines, contour), ReadOutcome::Read);
    EXPECT_EQ(lines[0], longest);
}

TEST_F(ReaderTest, GivesEveryPointTheNumberOfItsLineInTheFile)
{
    std::vector<std::uint32_t> pointLines;
    EXPECT_EQ(readContourBytes(dialogs, "f", "\r\n%\r\nX1\r\n   \r\nY2\r\nZ3\r\n", generatorOptions(), lines, contour,
                               &pointLines),
              ReadOutcome::Read);
    EXPECT_EQ(pointLines, (std::vector<std::uint32_t>{3, 5, 6}));

    ScriptedDialogs d;
    EXPECT_EQ(readContourBytes(d, "f", "X1\n\nY2\nX-\nZ4", generatorOptions(), lines, contour, &pointLines),
              ReadOutcome::Refused);
    // As many as the points; the point of the failed line has its line, those never reached 0.
    EXPECT_EQ(pointLines, (std::vector<std::uint32_t>{1, 3, 4, 0}));
}

TEST_F(ReaderTest, ConversionErrorNamesTheLetterAndThePositionAmongNonEmptyLines)
{
    // In the first case the failing line is the fourth of the file. The empty line is not counted
    // but "%" is, although it gives no point, so the message says 3.
    const struct {
        const char* bytes;
        std::string message;
    } cases[] = {
        {"X1 Y1 Z1\r\n\r\n%\r\nY1 Z1 X-", readmsg::kConversionX + "3"},
        {"X1 Y-", readmsg::kConversionY + "1"},
        {"X1 Y1 Z1\r\nX2 Z-", readmsg::kConversionZ + "2"},
    };
    for (const auto& c : cases) {
        ScriptedDialogs d;
        TextLines l;
        Contour k;
        EXPECT_EQ(readContourBytes(d, "f", c.bytes, generatorOptions(), l, k), ReadOutcome::Refused);
        ASSERT_FALSE(d.shown.empty());
        EXPECT_EQ(d.shown.back(), plain(c.message)) << c.bytes;
    }
    // Х U+0425 looks just like the Latin X, so its bytes are written out; a Latin letter slipped
    // into the message would not be visible on reading.
    EXPECT_NE(readmsg::kConversionX.find("координате \xD0\xA5 в"), std::string::npos); // Cyrillic Х
}

TEST_F(ReaderTest, ConversionErrorLeavesThePartReadAndCountsTheNonEmptyLines)
{
    EXPECT_EQ(read("X1 Y2 Z3\r\nX4 Y5 Z6\r\nY1 Z1 X-\r\nX9"), ReadOutcome::Refused);
    // The count covers the four non-empty lines although reading stopped at the third. The two
    // points before the error keep their values, and X is 0 for the failed line and the one never
    // reached.
    EXPECT_EQ(contour.count, 4);
    ASSERT_EQ(contour.X.size(), 4u);
    EXPECT_EQ(contour.X[1], 4);
    EXPECT_EQ(contour.X[2], 0);
    EXPECT_EQ(contour.X[3], 0);
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(ReaderTest, MinusBeforeAStopCharacterIsAMissingValue)
{
    // A space after the minus means that no value was given, so X stays 7. A minus that ends the
    // line is a conversion error instead, as in the tests above.
    EXPECT_EQ(read("X7 Y0 Z0\r\nX- Y1 Z1"), ReadOutcome::Read);
    expectPoints({{7, 0, 0}, {7, 1, 1}});
}

TEST_F(ReaderTest, ViewerSetsThePointCountOnlyAfterTheLastLine)
{
    contour.count = 0;
    EXPECT_EQ(read("X1\r\nX-", viewerOptions()), ReadOutcome::Refused);
    // With the generator's options the count is already set when a conversion fails; with the
    // viewer's it keeps its earlier value, here 0.
    EXPECT_EQ(contour.count, 0);
    EXPECT_EQ(dialogs.shown, std::vector<ShownMessage>{plain(readmsg::kConversionX + "2")});

    ScriptedDialogs d;
    EXPECT_EQ(readContourBytes(d, "f", "X1 Y2 Z3\r\nX4 Z6\r\n", viewerOptions(), lines, contour), ReadOutcome::Read);
    expectPoints({{1, 2, 3}, {4, 2, 6}});
    EXPECT_EQ(d.shown, (std::vector<ShownMessage>{
                           {"Во втором файле было убрано 1 пустых строчек.", MessageStyle::Information,
                            "Информация для пользователя."}}));
}

TEST_F(ReaderTest, RefusedFilesLeaveTheEarlierContourAlone)
{
    ASSERT_EQ(read("X1 Y1 Z1\r\nX2 Y2 Z2"), ReadOutcome::Read);
    std::string longLine(32767, '5');
    longLine[0] = 'X';
    // Rounding comes before the range check: 2147483.6475 becomes 2147483.648 and so passes the
    // limit of 2147483.647. The line number 3 is that of the file.
    const std::string overflowing = "X1\r\nY1\r\n   Z2147483.6475";
    // These refusals must replace nothing, unlike a conversion error, which leaves a partly filled
    // contour behind. The number with 401 digits does not even fit a double and still has to end
    // in the ordinary range message.
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"", readmsg::kEmptyFile + "/data/contour.txt"},
        {"\r\n   \r\n", readmsg::kNoNonEmptyLine + "/data/contour.txt"},
        {"%\r\nНАЧАЛО\r\n\t\t", readmsg::kNoCoordinates + "/data/contour.txt"},
        {"X1\r\n\r\n" + longLine, "Строка под номером 3" + readmsg::kLineTooLong2},
        {overflowing, "Координата Z в строке под номером 3 выходит за пределы ±2147483,647 мм."},
        {"X-2147483.649", "Координата Х в строке под номером 1 выходит за пределы ±2147483,647 мм."},
        {"Y1" + std::string(400, '9'), "Координата Y в строке под номером 1 выходит за пределы ±2147483,647 мм."},
    };
    for (const auto& c : cases) {
        ScriptedDialogs d;
        EXPECT_EQ(readContourBytes(d, "/data/contour.txt", c.bytes, generatorOptions(), lines, contour),
                  ReadOutcome::Refused);
        ASSERT_FALSE(d.shown.empty());
        // The last message is compared, because a note about empty lines may precede the refusal,
        // as it can for the case with an empty second line.
        EXPECT_EQ(d.shown.back(), refusal(c.message));
        expectPoints({{1, 1, 1}, {2, 2, 2}});
        EXPECT_EQ(lines.size(), 2u);
    }
}

TEST_F(ReaderTest, TinyFractionsUnderflowToZero)
{
    // The value is 1e-401, far below the smallest double, and must count as a plain zero and not
    // as a failed conversion.
    EXPECT_EQ(read("X0." + std::string(400, '0') + "1"), ReadOutcome::Read);
    expectPoints({{0, 0, 0}});
}

TEST_F(ReaderTest, GeneratorAcceptsAtMost32031Lines)
{
    std::string bytes;
    for (int i = 0; i < 32030; ++i)
        bytes += "X1 Y2 Z3\r\n";
    EXPECT_EQ(read(bytes + "X1 Y2 Z3"), ReadOutcome::Read);
    EXPECT_EQ(contour.count, 32031);

    ScriptedDialogs d;
    EXPECT_EQ(readContourBytes(d, "big.txt", bytes + "X1\r\n", generatorOptions(), lines, contour),
              ReadOutcome::Refused);
    EXPECT_EQ(d.shown, std::vector<ShownMessage>{refusal(
                           "В файле больше 32031 строк, программа не может его обработать: big.txt")});
    EXPECT_EQ(contour.count, 32031);

    ScriptedDialogs v;
    EXPECT_EQ(readContourBytes(v, "big.txt", bytes + bytes, viewerOptions(), lines, contour), ReadOutcome::Read);
    // Twice 32030 lines, each a point; the empty line at the end gives none.
    EXPECT_EQ(contour.count, 64060);
}

class ReaderFileTest : public ReaderTest {
protected:
    void SetUp() override
    {
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("reader-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(ReaderFileTest, ReadsTheChosenFileAndEndsQuietlyOnCancel)
{
    const auto path = (dir / "контур.txt").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read. Binary mode keeps the CR LF as written.
    std::ofstream(path, std::ios::binary) << "X1 Y2 Z3\r\nX4";
    dialogs.files = {path};
    EXPECT_EQ(readContourFile(dialogs, generatorOptions(), lines, contour), ReadOutcome::Read);
    expectPoints({{1, 2, 3}, {4, 2, 3}});

    // Without a queued file the dialog answers with an empty path, which means cancel: no message
    // is shown and the contour of the first read stays.
    ScriptedDialogs cancel;
    EXPECT_EQ(readContourFile(cancel, generatorOptions(), lines, contour), ReadOutcome::Cancelled);
    EXPECT_TRUE(cancel.shown.empty());
    EXPECT_EQ(cancel.fileDialogsShown, 1);
    expectPoints({{1, 2, 3}, {4, 2, 3}});
}

TEST_F(ReaderFileTest, UnreadablePathsNameThePathAndTheReason)
{
    const auto missing = (dir / "нет.txt").string();
    // Each read takes the next queued path, first a file that does not exist and then a directory,
    // which gets a reason of its own.
    dialogs.files = {missing, dir.string()};
    EXPECT_EQ(readContourFile(dialogs, generatorOptions(), lines, contour), ReadOutcome::Refused);
    EXPECT_EQ(readContourFile(dialogs, generatorOptions(), lines, contour), ReadOutcome::Refused);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0], refusal(readmsg::kCannotRead + missing + ": Нет такого файла или каталога"));
    EXPECT_EQ(dialogs.shown[1], refusal(readmsg::kCannotRead + dir.string() + ": это каталог, а не обычный файл"));
    EXPECT_EQ(contour.count, 0);
}

} // namespace
