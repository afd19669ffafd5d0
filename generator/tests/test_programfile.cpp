// Frame lines of the program file and their writing.

#include "testfiles.h"
#include "korvelmessages.h"
#include "numtext.h"
#include "programfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sys/resource.h>

namespace fs = std::filesystem;

// GoogleTest calls this overload when a comparison of ShownMessage values fails, so the report
// shows the style as a number and both strings in quotes.
static void PrintTo(const ShownMessage& m, std::ostream* os)
{
    *os << "{" << int(m.style) << ", \"" << m.title << "\", \"" << m.text << "\"}";
}

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on. Binary mode keeps "\r\n" as given.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Formats a single point. The expectations here do not end the test, so a marker is returned when
// there is not exactly one line; the caller's comparison then fails readably instead of indexing
// an empty vector.
std::string oneLine(double x, double y, double z)
{
    std::vector<double> X{x}, Y{y}, Z{z};
    std::vector<std::string> lines;
    ScriptedDialogs dialogs;
    EXPECT_TRUE(formatProgram(dialogs, X, Y, Z, lines));
    EXPECT_TRUE(dialogs.shown.empty());
    return lines.size() == 1 ? lines[0] : std::string("<no line>");
}

// Tail of the refusal message, starting with the space that follows the frame number. The limit in
// it is INT32_MAX thousandths, written with a decimal comma.
const std::string kNotRoundableEnd =
    " не может быть записана: она не является числом или выходит за пределы ±2147483,647 мм. Файл не записан.";

} // namespace

// The number is right-aligned in the seven characters after N, so the coordinates start at the
// same column in each frame up to 32767, the largest 16-bit number.
TEST(FrameWord, IsEightCharactersWithTheNumberAtTheEnd)
{
    const struct {
        int j;
        const char* word;
    } cases[] = {
        {1, "N      1"},  {9, "N      9"},   {10, "N     10"},   {99, "N     99"},   {100, "N    100"},
        {999, "N    999"}, {1000, "N   1000"}, {9999, "N   9999"}, {10000, "N  10000"}, {32767, "N  32767"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameWord(c.j), c.word) << c.j;
        EXPECT_EQ(frameWord(c.j).size(), 8u) << c.j;
    }
}

TEST(FormatProgram, RoundsToThousandthsAndWritesPointsWithATrailingPointForWholeNumbers)
{
    // 0.0625 and 0.1875 are exact in binary, so they give true ties, 62.5 and 187.5 thousandths.
    // The last two rows are the ends of the 32-bit range counted in thousandths.
    const struct {
        double value;
        double rounded;
        const char* text;
    } cases[] = {
        {12.5, 12.5, "12.5"},
        {100, 100, "100."},
        {-3.25, -3.25, "-3.25"},
        {-3, -3, "-3."},
        {0, 0, "0."},
        {0.001, 0.001, "0.001"},
        {75.12, 75.12, "75.12"},
        {0.0625, 0.062, "0.062"},     // 62.5 goes to the even neighbour
        {0.1875, 0.188, "0.188"},     // 187.5 likewise
        {59.9996, 60, "60."},
        {-0.0004, 0, "0."},           // no minus sign on a zero
        {-0.5, -0.5, "-0.5"},
        {2147483.647, 2147483.647, "2147483.647"},
        {-2147483.648, -2147483.648, "-2147483.648"},
    };
    for (const auto& c : cases) {
        std::vector<double> X{c.value}, Y{c.value}, Z{c.value};
        std::vector<std::string> lines;
        ScriptedDialogs dialogs;
        ASSERT_TRUE(formatProgram(dialogs, X, Y, Z, lines)) << c.value;
        const std::string t = c.text;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "N      1 X" + t + " Y" + t + " Z" + t) << c.value;
        // formatProgram rounds the caller's vectors in place, so the coordinates kept in memory
        // are the ones written in the line.
        EXPECT_EQ(X[0], c.rounded) << c.value;
        EXPECT_EQ(Y[0], c.rounded) << c.value;
        EXPECT_EQ(Z[0], c.rounded) << c.value;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign has to be tested separately.
        if (c.rounded == 0) {
            EXPECT_FALSE(std::signbit(Z[0])) << c.value << " (a rounded zero is positive)";
        }
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST(FormatProgram, WordsAgreeWithTheUsersNumberTextWithPoints)
{
    // Reference: the number text shown to the user, comma replaced by a
    // point, and a point appended when |v - floor(v)| > 0 is false.
    std::vector<std::int32_t> ns;
    // Each thousandth from -5 to 5 is covered, with the change of sign and the whole numbers in
    // between.
    for (std::int32_t n = -5000; n <= 5000; ++n)
        ns.push_back(n);
    // The fixed seed repeats the same values with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 20000; ++i)
        ns.push_back(any(random));
    for (std::int32_t n : {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 1000000, -999999, 100000000})
        ns.push_back(n);

    std::vector<double> X, Y, Z;
    for (std::int32_t n : ns) {
        // The input is already the double nearest to n thousandths, so rounding has to give it
        // back unchanged; the loop below checks this with exact equality.
        X.push_back(double(n) / 1000);
        Y.push_back(0);
        Z.push_back(0);
    }
    std::vector<std::string> lines;
    ScriptedDialogs dialogs;
    ASSERT_TRUE(formatProgram(dialogs, X, Y, Z, lines));
    ASSERT_EQ(lines.size(), ns.size());
    for (std::size_t i = 0; i < ns.size(); ++i) {
        const double v = double(ns[i]) / 1000;
        std::string expected = numberText(v);
        std::replace(expected.begin(), expected.end(), ',', '.');
        // A value of 3000 thousandths gives "3" and needs the point, "3."; 2500 gives "2,5", which
        // is already "2.5" after the replacement.
        if (!(std::fabs(v - std::floor(v)) > 0))
            expected += '.';
        const std::string& line = lines[i];
        // The frame word takes 8 characters and " X" two more, so the number starts at offset 10
        // whatever the frame number, here 30008 at most.
        const std::string word = line.substr(10, line.find(" Y") - 10);  // after "N......1 X"
        ASSERT_EQ(word, expected) << ns[i];
        ASSERT_EQ(X[i], v) << ns[i];
    }
}

TEST(FormatProgram, BuildsOneLinePerPointInOrder)
{
    std::vector<double> X{10.5, 10.5, 10.5}, Y{-12.3, -12.3, -9.868}, Z{75, 15.27, 16.004};
    // Four stale lines against three points show that the old contents are dropped, not appended
    // to or partly overwritten.
    std::vector<std::string> lines{"old line", "old line", "old line", "old line"};
    ScriptedDialogs dialogs;
    ASSERT_TRUE(formatProgram(dialogs, X, Y, Z, lines));
    const std::vector<std::string> expected{
        "N      1 X10.5 Y-12.3 Z75.",
        "N      2 X10.5 Y-12.3 Z15.27",
        "N      3 X10.5 Y-9.868 Z16.004",
    };
    EXPECT_EQ(lines, expected);
    // 1.0005 is 1000.5 thousandths and goes to 1000, -1.0015 is -1001.5 and goes to -1002, the
    // even neighbour both times; 1e-9 rounds to zero.
    EXPECT_EQ(oneLine(1.0005, -1.0015, 1e-9), "N      1 X1. Y-1.002 Z0.");
}

TEST(FormatProgram, RefusesACoordinateThatCannotBeRounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The finite cases lie just outside the range or far beyond it: -2147483.6486 rounds to
    // -2147483649 thousandths, one below INT32_MIN.
    const struct {
        int frame;  // 1..3
        char letter;
        double value;
    } cases[] = {
        {2, 'X', nan},
        {3, 'Y', inf},
        {1, 'Z', -inf},
        {2, 'Z', 2147483.648},     // one thousandth beyond the 32-bit range
        {3, 'X', -2147483.6486},
        {1, 'Y', 1e300},
    };
    for (const auto& c : cases) {
        std::vector<double> X{1, 2, 3}, Y{1, 2, 3}, Z{1, 2, 3};
        // Only one coordinate of the nine is bad, so the message must name exactly this letter and
        // frame.
        std::vector<double>& column = c.letter == 'X' ? X : c.letter == 'Y' ? Y : Z;
        column[std::size_t(c.frame - 1)] = c.value;
        std::vector<std::string> lines;
        ScriptedDialogs dialogs;
        EXPECT_FALSE(formatProgram(dialogs, X, Y, Z, lines)) << c.value;
        // No partial program comes out, even when the bad coordinate is in frame 3 after two good
        // points.
        EXPECT_TRUE(lines.empty());
        const std::vector<ShownMessage> expected{
            {std::string("Координата ") + c.letter + " в кадре номер " + std::to_string(c.frame) + kNotRoundableEnd,
             MessageStyle::Error, "Граница корректной работы программы!"},
        };
        EXPECT_EQ(dialogs.shown, expected) << c.value;
    }
}

TEST(WriteProgramFile, CancelWritesNothingAndShowsNothing)
{
    TempDir dir;
    // With no path put in files, the file dialog ends as cancelled, though it is still counted as
    // shown.
    ScriptedDialogs dialogs;
    EXPECT_EQ(writeProgramFile(dialogs, {"N      1 X0. Y0. Z0."}), WriteOutcome::Cancelled);
    EXPECT_EQ(dialogs.fileDialogsShown, 1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(dir.entries(), 0u);
}

TEST(WriteProgramFile, ReplacesALongerFileWithTheLinesEndedByCrLf)
{
    TempDir dir;
    const std::string path = dir.file("prog.txt");
    // The old file has 1002 bytes and the new one 22, so any tail left from the old contents would
    // show in the comparison.
    writeBytes(path, std::string(500, 'A') + "\r\n" + std::string(500, 'B'));

    ScriptedDialogs one;
    one.files = {path};
    EXPECT_EQ(writeProgramFile(one, {"N      1 X0. Y0. Z0."}), WriteOutcome::Written);
    EXPECT_EQ(readBytes(path), "N      1 X0. Y0. Z0.\r\n");
    EXPECT_TRUE(one.shown.empty());

    ScriptedDialogs two;
    two.files = {path};
    EXPECT_EQ(writeProgramFile(two, {"N      1 X1. Y2. Z3.", "N      2 X4.5 Y-6. Z0.007"}), WriteOutcome::Written);
    EXPECT_EQ(readBytes(path), "N      1 X1. Y2. Z3.\r\nN      2 X4.5 Y-6. Z0.007\r\n");
    EXPECT_TRUE(two.shown.empty());
    EXPECT_EQ(dir.entries(), 1u) << "no temporary file is left behind";
}

TEST(WriteProgramFile, APathThatCannotBeWrittenGetsAnErrorBox)
{
    TempDir dir;
    const std::string plain = dir.file("plain.txt");
    // This file serves as the false parent folder of the first case, and its contents are checked
    // after all the cases.
    writeBytes(plain, "old");
    fs::create_directory(dir.file("folder"));
    // The first three paths fail in the file system: a parent that is a file, a parent that does
    // not exist, and a 300-character name where common file systems allow 255. The last names an
    // existing folder.
    const struct {
        const char* name;
        std::string path;
        std::string reason;
    } cases[] = {
        {"folder is a file", plain + "/prog.txt", "Это не каталог"},
        {"missing folder", dir.file("missing/prog.txt"), "Нет такого файла или каталога"},
        {"name too long", dir.file(std::string(300, 'n')), "Слишком длинное имя файла"},
        {"name of a folder", dir.file("folder"), "это каталог, а не обычный файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        dialogs.files = {c.path};
        EXPECT_EQ(writeProgramFile(dialogs, {"N      1 X0. Y0. Z0."}), WriteOutcome::Failed);
        const std::vector<ShownMessage> expected{
            {"Не удалось записать файл " + c.path + ": " + c.reason, MessageStyle::Error,
             "Ошибка записи файла"},
        };
        EXPECT_EQ(dialogs.shown, expected);
    }
    EXPECT_EQ(readBytes(plain), "old");
    EXPECT_EQ(dir.entries(), 2u) << "nothing new in the folder";
}

TEST(WriteProgramFile, AFailedWriteLeavesTheOldFileWhole)
{
    // A file size limit makes the write fail whatever rights the test runs
    // with, as a full disk would.
    TempDir dir;
    const std::string path = dir.file("prog.txt");
    const std::string old = "N      1 X9. Y9. Z9.\r\n";
    writeBytes(path, old);
    // With CR LF each line takes 33 bytes, 1650 in all, far over the 64-byte limit set below.
    const std::vector<std::string> lines(50, "N      1 X1.234 Y-5.678 Z90.123");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; a process may raise it again up to the unchanged hard limit,
    // so it can be restored without special rights.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Once ignored, the write past the limit fails with EFBIG
    // instead, so this must come before the limit is set.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedDialogs dialogs;
    dialogs.files = {path};
    // The outcome is only stored here and checked after the restore: the limit holds for the whole
    // process, including a test log written to a file.
    const WriteOutcome outcome = writeProgramFile(dialogs, lines);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(outcome, WriteOutcome::Failed);
    const std::vector<ShownMessage> expected{
        {"Не удалось записать файл " + path + ": Файл слишком велик", MessageStyle::Error, "Ошибка записи файла"},
    };
    EXPECT_EQ(dialogs.shown, expected);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(dir.entries(), 1u) << "the temporary file is removed";
}
