// The fast contour reader against the straightforward one: every case is read
// by both, in memory and from a file, whole and cut into tiny pieces across
// threads, with small file blocks, and everything they leave must agree.

#include "fastreader.h"
#include "kdob.h"
#include "readerdiff.h"
#include "readermessages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const ContourReadOptions kGenerator{"В первом файле было убрано ",
                                    std::string("Сформированы массивы  XYZ  из наружного контура -  в нём имеется "),
                                    32031, true};
const ContourReadOptions kViewer{"Во втором файле было убрано ", std::nullopt, INT32_MAX, false};
// A limit of three lines lets even very short texts run into the refusal for too many lines, which
// the other two sets of options reach late or hardly at all.
const ContourReadOptions kFewLines{"Убрано ", std::nullopt, 3, true};

// The name only labels a failure. In the settings, the second number is the count of threads, the
// third the bytes of a piece and the fourth the bytes of a file block; the tables below leave a 0
// where they do not set one.
struct Split {
    const char* name;
    FastReadSettings settings;
};

/// Ways to read: whole on one thread, and cut into pieces of a few bytes on
/// several threads, so that lines span pieces and pieces hold no line start.
const Split kSplits[] = {
    {"whole", {SIZE_MAX, 1, 0, 0}},
    {"bytes1", {SIZE_MAX, 3, 1, 0}},
    {"bytes2", {SIZE_MAX, 4, 2, 0}},
    {"bytes5", {SIZE_MAX, 2, 5, 0}},
    {"bytes13", {SIZE_MAX, 8, 13, 0}},
    {"shown2", {2, 3, 3, 0}},
    {"shown36", {36, 4, 7, 0}},
};

/// File reads with blocks of a few bytes, so that lines cross blocks and
/// longer ones are streamed.
const Split kFileSplits[] = {
    {"block2", {SIZE_MAX, 1, 0, 2}},
    {"block7", {SIZE_MAX, 3, 5, 7}},
    {"block64", {36, 2, 11, 64}},
    {"usual", {SIZE_MAX, 0, 0, 0}},
};

/// Large inputs: the usual pieces, and pieces of a few KiB.
const Split kLargeSplits[] = {
    {"whole", {SIZE_MAX, 1, 0, 0}},
    {"usual", {36, 0, 0, 0}},
    {"pieces4k", {SIZE_MAX, 4, 4096, 0}},
};
// In the second entry the pieces of 65536 bytes are larger than the blocks of 4096, so a piece is
// never filled by a single block.
const Split kLargeFileSplits[] = {
    {"usual", {36, 0, 0, 0}},
    {"block4k", {SIZE_MAX, 3, 65536, 4096}},
};

// Checks agreement alone: compare() gives an empty string when both readers leave the same, and
// otherwise the text that the failure prints. The small tables have 7 and 4 entries, so with three
// sets of options each text is compared 33 times. The array sizes are deduced, so the large tables
// go through the same code.
template <std::size_t N, std::size_t M>
void expectSame(const std::string& bytes, const std::string& what, const Split (&splits)[N],
                const Split (&fileSplits)[M])
{
    // Must outlive the loops, since the file reads below use the path inside it.
    TempDir dir;
    const std::string path = dir.write("contour.txt", bytes);
    for (const ContourReadOptions* o : {&kGenerator, &kViewer, &kFewLines}) {
        for (const Split& s : splits)
            EXPECT_EQ(readerdiff::compare(bytes, *o, s.settings), "") << what << ", " << s.name;
        for (const Split& s : fileSplits)
            EXPECT_EQ(readerdiff::compare(bytes, *o, s.settings, &path), "") << what << ", file " << s.name;
    }
}

void expectSame(const std::string& bytes, const std::string& what)
{
    expectSame(bytes, what, kSplits, kFileSplits);
}

// The name becomes part of the GoogleTest test name, so it has to be unique and made of letters
// and digits.
struct Case {
    const char* name;
    std::string bytes;
};

std::string repeat(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// One character over the limit, with no coordinate letter in it, so what matters about it is its
// length.
const std::string kLong(kMaxLineLength + 1, 'A');

// No expected results are given here: what a text should lead to is fixed by the tests of the
// straightforward reader, and these cases ask just that the fast one does the same. Several sit
// right at a border: in LongLineAtTheLimit, 3 characters, kMaxLineLength - 5 spaces and 2 more
// characters make exactly kMaxLineLength.
std::vector<Case> edgeCases()
{
    return {
        {"Empty", ""},
        {"OneLine", "X1 Y2 Z3"},
        {"CrLfEnd", "X1 Y2 Z3\r\nX4\r\n"},
        {"CarryOver", "X1 Y2 Z3\r\nX4\r\nY5 Z6"},
        {"FirstLineY", "Y5\r\nX1"},
        {"SkippedLines", "%\r\nX1 Y2\r\nZ7\r\nTITLE\r\n\t\r\n"},
        {"Rounding", "X1.23456 Y-1.23449 Z0\r\nX1.0005 Y1.0015 Z-2.0025\r\nX0.0005 Y-0.0005 Z0.00050001"},
        {"ManyDigits", "X1234567890123456.5\r\nX0.1234567890123456789 Y00012\r\nZ123456789012345\r\n"
                       "X1.00000000000000000000001 Y-99999999999999999999"},
        // Each number on a line of its own: one long number sends its whole
        // line to the text conversion.
        {"LongDigitsInRange", "X1.0004999999999999\r\nY1.00050000000000001\r\nZ0.0004999999999999999\r\n"
                              "X2.5004999999999999999\r\nY123.4565000000000001\r\nZ-0.00050000000000000001\r\n"
                              "X1234.567499999999999\r\nY00000000000000000001.5\r\nZ1.000000000000000\r\n"
                              "X0.1234567890123456\r\nY12345678901234.5\r\nZ-1.234567890123456"},
        {"RangeEdges", "X2147483.647 Y-2147483.648 Z2147483.6474\r\nX2147483.6475"},
        {"RangeBeyondNegative", "X1\r\nY-2147483.6485"},
        {"RangeInteger", "Z2147484"},
        {"MinusAtEnd", "X1 Y1 Z1\r\n\r\nX2\r\nY1 Z1 X-"},
        {"MinusBeforeLetter", "X- Y1 Z1\r\nX-0 Y-0 Z-0,"},
        {"ConversionAfterEmpty", "\r\n\r\nX1 Y1 Z1\r\nX2 Y\r\nZ-"},
        {"ConversionThenRange", "X1\r\nX-\r\nX9999999"},
        {"RangeThenConversion", "X1\r\nX9999999\r\nX-"},
        {"Lowercase", "x1 y2 z3\r\nMAX X5\r\nN10 X 1 000.50 Y2"},
        {"NormaliserTable", "X12.5 Y-3,25 Z0\r\nX-.5\r\nX+.5\r\nX+7 Y+0.25\r\nX1.050\r\nX2.0100 Y3.000\r\nX05 Y-05 "
                            "Z00.5\r\nX-A\r\nX+\r\nXA5\r\nX5-3\r\nX1,2,3\r\nX1E5\r\nX\t5\r\nX + 5\r\nY.\r\nZ-."},
        {"UnixFile", "X1 Y2\nX3\n\nZ4\n"},
        {"UnixFileWithCr", "X1\rY2\nX3\r\r\nY4"},
        {"OneCrLfAmongLf", "X1\nX2\r\nX3\nX4"},
        {"LoneCrAndLf", "X1\rX2\r\nX3\nY4\r\r\n\n\r\n"},
        {"OnlyEmptyLines", "\r\n  \r\n\r\n"},
        {"OnlySpaces", "     "},
        {"NoCoordinates", "%\r\nTITLE\r\nN10"},
        {"TooManyLines", "X1\r\nX2\r\nX3\r\nX4"},
        {"TooManyEmptyLines", "\n\n\n\n"},
        {"LongLine", "X1\r\n" + kLong + "\r\nX2"},
        {"LongLineAfterConversion", "X1\r\nY-\r\n" + kLong},
        {"LongLineOfSpaces", "X1\r\n" + std::string(70000, ' ') + "\r\nX2"},
        {"LongLineTrimmedShort", std::string(40000, ' ') + "X7 Y8" + std::string(40000, ' ') + "\r\nZ9"},
        {"LongLineAtTheLimit", "Y1 " + std::string(kMaxLineLength - 5, ' ') + "X2\r\n" + std::string(kMaxLineLength, 'x')},
        {"LongUnixLine", "X1\n" + kLong + "\nX2"},
        {"LongLastLine", "X1\r\n" + kLong},
        {"LongLineCrInside", "X1\r\n" + std::string(40000, 'B') + "\r\r\n"},
        {"SpacesAroundCrLf", "  X1  \r\n  \r\n Y2 \r \r\n"},
        {"ProgramFrames", repeat("N      1 X32.5 Y2.124 Z96.91\r\nN      2 X32.5 Y2.124 Z36.926\r\n", 50)},
    };
}

class FastReaderCase : public ::testing::TestWithParam<Case> {};

TEST_P(FastReaderCase, AgreesWithTheStraightforwardReader)
{
    expectSame(GetParam().bytes, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, FastReaderCase, ::testing::ValuesIn(edgeCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

/// Lines of the characters the reader cares about, in random order.
std::string randomText(std::mt19937& rng, std::size_t length)
{
    // Characters that occur more than once are drawn more often, which gives many line ends and
    // zeros. The "- 1" below leaves out the terminating null of the literal.
    static const char alphabet[] = "XYZxyz0123456789-+.,  \r\n\r\n\n\tN%0000";
    std::string s;
    for (std::size_t i = 0; i < length; ++i)
        s += alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

/// The bytes with CR, LF and tab made visible, for a failure's message.
std::string visible(std::string_view bytes)
{
    std::string out;
    for (char c : bytes)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    return out;
}

TEST(FastReader, AgreesOnRandomTexts)
{
    // The fixed seed gives the same texts on each run, so the round number in a failure is enough
    // to repeat it.
    std::mt19937 rng(20261219);
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 299, so the empty text can occur as well. These texts are compared
        // in memory and not from files.
        const std::string bytes = randomText(rng, rng() % 300);
        for (const ContourReadOptions* o : {&kGenerator, &kViewer, &kFewLines})
            for (const Split& s : kSplits)
                ASSERT_EQ(readerdiff::compare(bytes, *o, s.settings), "")
                    << "round " << round << ", " << s.name << ": " << visible(bytes);
    }
}

TEST(FastReader, AgreesOnLargeProgramsAcrossThreads)
{
    // Over a MiB, so that the usual settings use every thread; carried
    // coordinates, empty lines and skipped lines spread over the file.
    std::string text;
    for (int i = 1; i <= 60000; ++i) {
        text += "N" + std::to_string(i) + " X" + std::to_string(i % 977) + "." + std::to_string(i % 10);
        // Each seventh line lacks Y and has to take it from the line before, which may lie in a
        // piece read by another thread.
        if (i % 7 != 0)
            text += " Y-" + std::to_string(i % 31) + ",25";
        // Ends the current line and adds an empty one and one without coordinates, so line
        // numbers, kept lines and points drift apart more and more along the file.
        if (i % 1000 == 0)
            text += "\r\n\r\n(section)";
        // Z appears on these twelve lines alone, the first after frame 17, so its value has to be
        // carried over thousands of lines and across many pieces.
        if (i % 5000 == 17)
            text += "\r\nZ" + std::to_string(i);
        text += "\r\n";
    }
    // Guards the premise of the test: should the generated text ever shrink below a MiB, the usual
    // settings might no longer spread it over the threads.
    ASSERT_GT(text.size(), 1u << 20);
    expectSame(text, "program", kLargeSplits, kLargeFileSplits);
    expectSame(text + "X1 Y- Z3\r\n" + text, "program with a conversion error", kLargeSplits, kLargeFileSplits);
    // The same program without its CRs, so that it is split at LF; the lone CRs added below then
    // have to stay inside the last line.
    std::string unix;
    for (char c : text)
        if (c != '\r')
            unix += c;
    expectSame(unix + "\rX1\r\r", "Unix program", kLargeSplits, kLargeFileSplits);
}

TEST(FastReader, RefusesAFileThatCannotBeRead)
{
    TempDir dir;
    ScriptedDialogs dialogs;
    KeptLines lines;
    Contour contour;
    // A directory stands in for the unreadable file: its path exists, but it cannot be read as
    // one.
    EXPECT_EQ(readContourPathFast(dialogs, dir.path(), kViewer, {}, lines, contour), ReadOutcome::Refused);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // rfind with position 0 tests for a prefix. The reason after the colon is left open, so the
    // check does not depend on its wording.
    EXPECT_EQ(dialogs.shown[0].text.rfind(readmsg::kCannotRead + dir.path() + ": ", 0), 0u);
    EXPECT_EQ(dialogs.shown[0].title, readmsg::kTitleRefused);
}

TEST(FastReader, IndexedLinesFromAChangedFileAreRefused)
{
    TempDir dir;
    const std::string path = dir.write("contour.txt", "X1\r\n\r\nX2 Y3\r\n");
    ScriptedDialogs dialogs;
    KeptLines lines;
    Contour contour;
    ASSERT_EQ(readContourPathFast(dialogs, path, kViewer, {36, 1, 0, 0}, lines, contour), ReadOutcome::Read);
    // Lines are asked for by their number in the file, counting from 1 and including the empty
    // second line, so "X2 Y3" is number 3. The file has four lines with the empty last one, and
    // number 5 gives nothing.
    EXPECT_EQ(indexedLineFromFile(path, lines.index, 3), std::optional<std::string>("X2 Y3"));
    EXPECT_EQ(indexedLineFromFile(path, lines.index, 5), std::nullopt);
    dir.write("contour.txt", "X1\r\n\r\nX2 Y4 Z5\r\n");
    EXPECT_EQ(indexedLineFromFile(path, lines.index, 3), std::nullopt);
}

} // namespace
