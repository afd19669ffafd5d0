// The threaded read of G-code programs against the one-thread read of the
// same core: the same outcome, kept lines and index, points bit for bit, line
// numbers, kinds, figures and messages, on the example and corpus programs,
// on small programs of every feature and refusal cut at every position, and
// on generated programs cut into pieces of every size.

#include "testfiles.h"
#include "figures.h"
#include "gcode.h"
#include "gcodescan.h"
#include "loader.h"
#include "prorisovka.h"
#include "viewermessages.h"
#include "readermessages.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

/// The options the viewer reads file no. 1 with.
ContourReadOptions options() { return viewerReadOptions(1); }

struct Result {
    ReadOutcome outcome = ReadOutcome::Refused;
    KeptLines lines;
    Contour points;
    FileFigures figures;
    std::vector<std::uint32_t> pointLines{7};
    std::vector<std::uint8_t> kinds{1};
    std::vector<ShownMessage> shown;

    Result()
    {
        // What a refusal must leave as it was.
        lines.first.push_back("before");
        lines.count = 1;
        figures.feedNm = 77;
        points.X = {1.5};
        points.Y = {2.5};
        points.Z = {3.5};
        points.count = 1;
    }
};

template <class Read>
Result readWith(Read read)
{
    Result r;
    ScriptedDialogs d;
    r.outcome = read(d, r);
    r.shown = d.shown;
    return r;
}

::testing::AssertionResult bitsEqual(const std::vector<double>& a, const std::vector<double>& b, const char* axis)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << axis << ": " << a.size() << " points against " << b.size();
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k]))
            return ::testing::AssertionFailure() << axis << " of point " << k + 1 << ": " << a[k] << " against " << b[k];
    return ::testing::AssertionSuccess();
}

const std::vector<gcode::ReadSettings> kSmallCuts{{}, {1, 0}, {4, 1}, {3, 7}, {8, 64}, {2, 4096}, {1, 5}};

bool sameFigures(const FileFigures& a, const FileFigures& b)
{
    return a.gcode == b.gcode && a.anyPoint == b.anyPoint && std::equal(a.min, a.min + 3, b.min)
           && std::equal(a.max, a.max + 3, b.max) && a.feedNm == b.feedNm && a.rapidNm == b.rapidNm
           && a.feedTimeNs == b.feedTimeNs && a.untimedFeedNm == b.untimedFeedNm
           && a.untimedFirstLine == b.untimedFirstLine;
}

/// The one-thread read of the bytes.
Result readOneThread(const std::string& bytes, const ContourReadOptions& o, const gcode::ReadSettings& s = {})
{
    return readWith([&](ScriptedDialogs& d, Result& r) {
        return gcode::readBytesOneThread(d, "p.nc", bytes, o, r.lines, r.points, r.pointLines, r.kinds, s, &r.figures);
    });
}

/// Everything of two reads alike.
void expectSame(const Result& fast, const Result& ref)
{
    ASSERT_EQ(fast.outcome, ref.outcome);
    ASSERT_EQ(fast.shown, ref.shown);
    ASSERT_EQ(fast.lines.first.size(), ref.lines.first.size());
    for (std::size_t i = 0; i < ref.lines.first.size(); ++i)
        ASSERT_EQ(fast.lines.first[i], ref.lines.first[i]) << "line " << i + 1;
    ASSERT_EQ(fast.lines.count, ref.lines.count);
    ASSERT_EQ(fast.lines.index.starts, ref.lines.index.starts);
    ASSERT_EQ(fast.lines.index.lines, ref.lines.index.lines);
    ASSERT_EQ(fast.lines.index.crlf, ref.lines.index.crlf);
    ASSERT_TRUE(sameFigures(fast.figures, ref.figures));
    {
        ASSERT_EQ(fast.points.count, ref.points.count);
        ASSERT_TRUE(bitsEqual(fast.points.X, ref.points.X, "X"));
        ASSERT_TRUE(bitsEqual(fast.points.Y, ref.points.Y, "Y"));
        ASSERT_TRUE(bitsEqual(fast.points.Z, ref.points.Z, "Z"));
        ASSERT_EQ(fast.pointLines, ref.pointLines);
        ASSERT_EQ(fast.kinds, ref.kinds);
    }
}

/// Reads the bytes on one thread and threaded, with each of a few ways of
/// cutting them, and compares everything.
void expectSameRead(const std::string& bytes, const std::string& what, const ContourReadOptions& o = options(),
                    const std::vector<gcode::ReadSettings>& cuts = kSmallCuts)
{
    const Result ref = readOneThread(bytes, o);
    for (const gcode::ReadSettings& s : cuts) {
        SCOPED_TRACE(what + ", threads " + std::to_string(s.threads) + ", pieces of " + std::to_string(s.pieceBytes));
        const Result fast = readWith([&](ScriptedDialogs& d, Result& r) {
            return gcode::readBytes(d, "p.nc", bytes, o, r.lines, r.points, r.pointLines, r.kinds, s, &r.figures);
        });
        expectSame(fast, ref);
    }
}

std::string join(const std::vector<std::string>& lines, const char* end)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? end : "") + lines[i];
    return text;
}

TEST(GcodeThreaded, ExampleAndCorpusProgramsReadAlikeOnOneThreadAndMany)
{
    std::vector<std::filesystem::path> files{std::filesystem::path(EXAMPLES_DIR) / "mill.nc"};
    for (const auto& e : std::filesystem::directory_iterator(GCODE_CORPUS_DIR))
        files.push_back(e.path());
    ASSERT_GE(files.size(), 3u);
    for (const auto& f : files) {
        const std::string bytes = readBytes(f.string());
        ASSERT_FALSE(bytes.empty()) << f;
        expectSameRead(bytes, f.filename().string());
        // The same program with the other line end.
        std::string lf;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                lf += bytes[i];
        expectSameRead(lf, f.filename().string() + " with LF");
    }
}

struct Program {
    const char* name;
    std::vector<std::string> lines;
};

TEST(GcodeThreaded, EveryFeatureAndRefusalReadsAlikeOnOneThreadAndMany)
{
    const Program programs[] = {
        {"comments", {"%", "O1000 (POCKET)", "(--- Facing pass 60x40 @ Z-0.5 ---)", "G0 X1 Y2 ; go X40", "G1 X3 (Y9) Z-1", ""}},
        {"fillets by R", {"G0 X0 Y0", "G2 X5 Y5 R5", "G3 X10 Y0 R5", "G2 X5 Y-5 R-5", "G3 X0 Y0 R-5.", "G2 X10 R4.995"}},
        {"full circles", {"G0 X10 Y0", "G3 X10 Y0 I-10 J0", "G2 I-10", "G90.1", "G3 X10 Y0 I0 J0", "G91.1 G2 X10.0004 Y0 I-10"}},
        {"helix and planes", {"G0 X5 Y0 Z0", "G3 X5 Y0 Z-3 I-5", "G18 G2 X0 Z5 K5", "G19 G3 Y5 Z0 J-5 K0", "G17"}},
        {"inches and G91", {"G20 G0 X1 Y1", "G91 G1 X0.5 Y-0.25", "X.1", "G2 X1 Y0 R0.5", "G21 G90 X0 Y0", "G91 Y0.001"}},
        {"cycles", {"G0 X0 Y0 Z10", "G99 G81 X1 Y1 Z-2 R1", "X2", "G98 X3 Y3", "G91 X1 R-1 Z-3", "G80", "G90 X0", "G83 Z-5 R2 Q1",
                    "G0 Z20"}},
        {"bad arcs", {"G0 X0 Y0", "G2 X10 Y0 R2", "G3 X0 Y0 I3 J0", "G2 X1 R0", "G3 R5", "G2 I0 J0 X3", "G3 X5 Y5"}},
        {"not understood",
         {"N10 G0 X1 A5", "G41 D1 G1 X2", "G68 R30", "M98 P100", "#1=5", "G1 X[#1+2]", "IF [#1 GT 2] GOTO 10", "G92 X0 Y0",
          "G5 X1 B2 C3 U1 V2 W3", "O100 SUB", "G1 X", "G10 G53 G12 G13 G14 G16 G7 G8 G33 G38 G76 G5.1 G6.2 G29 G31 X1",
          "G4 X2 P1", "G28 X0", "G30 Y5", "O<sub> call", "G1 x1y2z3", "g0x 1 y - 2 . 5"}},
        {"codes not understood in an arc and a cycle mode",
         {"G0 X0 Y0 Z5", "G2 X10 R5", "G5 X20 Y5", "G5.1 X25 Y0", "X30", "G81 Z-1 R1 X35", "G5 X40", "X45"}},
        {"more than sixteen G words", {"G0 G1 G2 G3 G0 G1 G2 G3 G0 G1 G2 G3 G0 G1 G2 G3 G1 X5 Y5", "X6"}},
        {"long numbers", {"G1 X1.12345678901234567 Y-0,5 Z1234567.0001", "X99999999999999999999", "X0.000000000000000001"}},
        {"numbers of few digits and more",
         {"G1 X13421.7727 Y-13421.7728 Z-0", "X-0.0000001 Y0.00000001 Z1342.17727 F134217728", "X1342.17728 Y-0. F1,5",
          "G2 X1 Y0 I-0.5 J0.0000000 R-.5", "X 2 Y-1.25"}},
        {"out of range", {"G0 X1", "G1 X2147483.647", "G91 X0.001"}},
        {"arc out of range", {"G0 X2147480 Y0", "G3 X2147480 Y0 I-10"}},
        {"arc beyond the range", {"G0 X2147475 Y0", "G2 X2147475 Y0 I5"}},
        {"arc beyond the range from far", {"G0 X0 Y-2147483.5", "G3 X0 Y-2147483.5 J2147484"}},
        {"helix beyond the range", {"G0 X0 Y0 Z2147483", "G3 X0 Y0 I1 Z2147484 P2"}},
        {"too many points", {"G0 X-1000000", "G2 X1000000 R-2000000"}},
        {"too many holes", {"G0 Z5", "G91 G81 X0.001 R-1 Z-1 L99999999"}},
        {"too many pecks", {"G0 Z5", "G83 X1 R1 Z-1000 Q0.00001"}},
        {"pecks that go no deeper", {"G0 Z2000000", "G73 X1 R1999999.9999 Z1999999.9998 Q0.00000000001"}},
        {"splines", {"G0 X1 Y1", "G5.1 X10 Y2 I4 J6 F100", "G5 X20 Y0 I2 J3 P-2 Q3", "X30 Y5 P-1 Q-1", "G18 G5 X40 Z3 I1 K2 P1 Q1",
                     "G17 G5.1 X50 Y0 I0 J0", "G5 X1e9 I1e9 J1e9"}},
        {"pecks, taps and bores", {"G0 Z5", "G99 G83 X1 R1 Z-3 Q1.1", "G73 X2 Z-2", "G98 G84 X3 R2", "G85 X4",
                                   "G99 G89 X5", "G88 X6", "G20 G83 X0.3 Q0.04", "G83 X0.4 Q0", "G80 X0"}},
        {"too many turns", {"G0 X5", "G3 I-5 P1e9"}},
        {"offsets, repeats and turns", {"G0 X5 Y5", "G92 X0 Y0", "G91 G81 X1 R-1 Z-1 L3", "G80 G90 G10 L20 P1 X0",
                                        "G2 I-1 P3 Z-2", "G7 G1 X4", "G28 X1", "G53 G0 X0", "G92.3 G55 X1"}},
        {"no point", {"%", "O1", "(nothing)", "M30"}},
        {"only blanks", {"   ", "", "  "}},
        {"lone LF in a CR LF file", {"G0 X1\nY2", "G1 X3"}},
    };
    for (const Program& p : programs)
        for (const char* end : {"\r\n", "\n"})
            expectSameRead(join(p.lines, end), std::string(p.name) + (end[0] == '\n' ? " with LF" : ""));
    expectSameRead("", "an empty file");
    ContourReadOptions few = options();
    few.maxLines = 3;
    expectSameRead("G0 X1\r\nX2\r\nX3\r\nX4", "too many lines", few);
    expectSameRead("G0 X1\r\nX2\r\nX3", "as many lines as allowed", few);
}

TEST(GcodeThreaded, BlocksFarApartReadAlike)
{
    // More lines between two blocks than a block's head counts in its short
    // form, in one piece and cut among several.
    for (const std::size_t gap : {std::size_t(2046), std::size_t(2047), std::size_t(2048), std::size_t(200000)}) {
        const std::string program = "G0 X1 Y1\n" + std::string(gap, '\n') + "X2\nG1 Y3\n" + std::string(gap, '\n') + "G2 X4 Y5 R3\n";
        expectSameRead(program, "a gap of " + std::to_string(gap) + " lines", options(), {{2, 1 << 22}, {3, 100000}});
    }
}

TEST(GcodeArcs, AnArcAmongOthersOfTheSameAndOtherRadiiAndTurnsHasThePointsItHasAlone)
{
    // Each arc starts from the origin; read together, the arcs' points are
    // those of each read alone, whatever came before (radii and turns repeat
    // and change, both ways round, by R and by centre, also a helix).
    const std::vector<std::string> arcs{"G2 X10 Y0 R5", "G2 X10 Y0 R5",    "G3 X5 Y5 R5",      "G2 X10 Y0 R5.5",
                                        "G3 X10 Y0 R5", "G2 X5 Y5 I5 J0",  "G2 X5 Y5 I5 J0",   "G3 X0 Y0 I2.5",
                                        "G2 X10 Y0 R5", "G3 X5 Y-5 R-5",   "G2 X0 Y0 I4 Z-2",  "G2 X0 Y0 I4 Z-2",
                                        "G3 X7 Y1 R25", "G3 X7 Y1 R25.25", "G18 G2 X6 Z0 R3 G17",
                                        // the same sine of the angle, not the same cosine
                                        "G3 X1 Y3 I5 J0", "G3 X9 Y3 I5 J0", "G2 X1 Y-3 I5", "G2 X9 Y-3 I5"};
    std::vector<std::string> together;
    Contour alone;
    for (const std::string& arc : arcs) {
        together.insert(together.end(), {"G0 X0 Y0 Z0", arc});
        const Result one = readOneThread(join({"G0 X0 Y0 Z0", arc}, "\n"), options());
        ASSERT_EQ(one.outcome, ReadOutcome::Read) << arc;
        ASSERT_GT(one.points.X.size(), 3u) << arc;
        alone.X.insert(alone.X.end(), one.points.X.begin(), one.points.X.end());
        alone.Y.insert(alone.Y.end(), one.points.Y.begin(), one.points.Y.end());
        alone.Z.insert(alone.Z.end(), one.points.Z.begin(), one.points.Z.end());
    }
    const std::string program = join(together, "\n");
    for (const Result& r : {readOneThread(program, options()),
                            readWith([&](ScriptedDialogs& d, Result& r) {
                                return gcode::readBytes(d, "p.nc", program, options(), r.lines, r.points,
                                                        r.pointLines, r.kinds, {2, 40}, &r.figures);
                            })}) {
        ASSERT_EQ(r.outcome, ReadOutcome::Read);
        EXPECT_TRUE(bitsEqual(r.points.X, alone.X, "X"));
        EXPECT_TRUE(bitsEqual(r.points.Y, alone.Y, "Y"));
        EXPECT_TRUE(bitsEqual(r.points.Z, alone.Z, "Z"));
    }
}

TEST(GcodeThreaded, SmallProgramCutAtEveryPositionReadsAlike)
{
    // Every piece size from one byte up, on one thread and on three: every
    // line start, CR LF and cycle, offset and arc falls at a cut somewhere.
    const std::string program = join({"G21 G90 G0 X1 Y2 Z5", "G92 X0 Y0", "G1 X3 F200", "", "G2 X6 I1.5 P2 Z-1",
                                      "G91 G81 X2 R-1 Z-2 L3", "G80 X1", "G10 L20 P2 X0", "G55 G90 G0 X1",
                                      "G28 Z1", "G20 G1 Y1 F10", "G3 X2 Y2", "M30"},
                                     "\r\n");
    const Result ref = readOneThread(program, options());
    ASSERT_EQ(ref.outcome, ReadOutcome::Read);
    for (unsigned threads : {1u, 3u}) {
        for (std::size_t piece = 1; piece <= program.size() + 1; ++piece) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", pieces of " + std::to_string(piece));
            const Result fast = readWith([&](ScriptedDialogs& d, Result& r) {
                return gcode::readBytes(d, "p.nc", program, options(), r.lines, r.points, r.pointLines, r.kinds,
                                        {threads, piece}, &r.figures);
            });
            expectSame(fast, ref);
        }
    }
}

/// A random program of the given number of lines.
std::string randomProgram(std::mt19937& rng, int count, const char* end)
{
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto number = [&](int scale) {
        const int whole = pick(2 * scale + 1) - scale;
        std::string s = std::to_string(whole);
        switch (pick(4)) {
        case 0: break;
        case 1: s += "."; break;
        case 2: s += "." + std::to_string(pick(1000)); break;
        default: s += "," + std::to_string(pick(10)); break;
        }
        return s;
    };
    static const char* const kModes[] = {"G90", "G91", "G20", "G21", "G17", "G18", "G19", "G90.1", "G91.1", "G98", "G99", "G80",
                                         "G7", "G8", "G54", "G55", "G59.3"};
    static const char* const kOther[] = {"G41", "G92", "G68", "G65 P9", "GOTO 5", "G4 P1", "G28", "A3", "F300", "S1000 M3", "T1 M6",
                                         "G92.1", "G92.2", "G92.3", "G10 L2 P2", "G10 L20 P0", "G53 G0", "G30", "P3", "L4",
                                         "G33.1 K1", "G74"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line;
        if (pick(20) == 0)
            line += "N" + std::to_string(i) + " ";
        switch (pick(16)) {
        case 0: line += "G0"; break;
        case 1: line += "G1"; break;
        case 2: case 3: line += "G2"; break;
        case 4: case 5: line += "G3"; break;
        case 6: line += kModes[pick(17)]; break;
        case 7: line += pick(2) ? "G81" : "G83 Q1"; break;
        case 8: line += kOther[pick(22)]; break;
        case 9: line += pick(2) ? "(a comment X40)" : "; X60 Y5"; break;
        case 10: line += pick(3) ? "" : "   "; break;
        default: break;
        }
        const int scale = pick(8) == 0 ? 200 : 20;
        for (const char* axis : {" X", " Y", " Z"})
            if (pick(2))
                line += axis + number(scale);
        switch (pick(6)) {
        case 0: line += " R" + number(pick(4) == 0 ? 3 : 30); break;
        case 1: line += " I" + number(20) + " J" + number(20); break;
        case 2: line += pick(2) ? " K" + number(10) : " I" + number(10); break;
        default: break;
        }
        if (pick(10) == 0)
            line += pick(2) ? " (feed)" : " ;end";
        text += line;
        if (i + 1 < count)
            text += end;
    }
    return text;
}

TEST(GcodeThreaded, GeneratedProgramsReadAlikeOnOneThreadAndMany)
{
    std::mt19937 rng(20261219);
    for (int k = 0; k < 60; ++k) {
        const char* end = k % 2 ? "\n" : "\r\n";
        expectSameRead(randomProgram(rng, 1 + static_cast<int>(rng() % 400), end), "program " + std::to_string(k));
    }
}

TEST(GcodeThreaded, LongProgramSplitAcrossThreadsReadsAlikeOnOneThreadAndMany)
{
    // Past the size from which the read is shared among threads.
    std::mt19937 rng(7);
    for (const char* end : {"\r\n", "\n"}) {
        std::string text = std::string("G21 G90 G17") + end;
        while (text.size() < (std::size_t(5) << 18))
            text += randomProgram(rng, 2000, end) + end;
        expectSameRead(text, end[0] == '\n' ? "long program with LF" : "long program", options(),
                       {{}, {3, 4096}, {16, 100000}});
    }
}

TEST(GcodeThreaded, AProgramEndedHalfwayReadsAlikeOnOneThreadAndMany)
{
    // The end comes in any piece: the pieces after it follow, count and put
    // nothing, and note every block. M99 ends a program that calls nothing.
    std::mt19937 rng(30);
    static const char* const kEnds[] = {"\nM30\n", "\nG1 X1 M2\n", "\nM99\n"};
    for (int k = 0; k < 9; ++k) {
        const std::string text = randomProgram(rng, 200, "\n") + kEnds[k % 3] + randomProgram(rng, 200, "\n");
        expectSameRead(text, "ended program " + std::to_string(k));
    }
    // A program that opens with % ends at the next one, in whatever piece.
    for (int k = 0; k < 4; ++k) {
        const std::string text = "%\n" + randomProgram(rng, 200, "\n") + "\n%\n" + randomProgram(rng, 200, "\n")
                                 + (k % 2 ? "\n%\n" : "");
        expectSameRead(text, "program closed by % " + std::to_string(k));
    }
}

TEST(GcodeThreaded, PolarProgramsReadAlikeOnOneThreadAndMany)
{
    // Polar words on random lines: in moves, arcs and cycles, beside X and
    // Y, in other planes and modes. They place the tool from where it is,
    // so no piece can be summed up without its blocks.
    std::mt19937 rng(23);
    for (int k = 0; k < 12; ++k) {
        std::string text;
        std::istringstream lines(randomProgram(rng, 300, "\n"));
        for (std::string line; std::getline(lines, line);) {
            text += line;
            switch (rng() % 4) {
            case 0: text += " @" + std::to_string(static_cast<int>(rng() % 40)); break;
            case 1: text += " ^" + std::to_string(static_cast<int>(rng() % 720) - 360) + ".5"; break;
            case 2: text += " @-" + std::to_string(rng() % 9) + " ^" + std::to_string(rng() % 90); break;
            default: break;
            }
            text += "\n";
        }
        expectSameRead(text, "polar program " + std::to_string(k));
    }
}

TEST(GcodeThreaded, BytesSpoiledOnceGivenUpChangeNothing)
{
    // The threaded read says when it needs the bytes no more (the viewer then
    // frees them): spoiling them there must leave every result as it is.
    std::mt19937 rng(16);
    std::vector<std::string> programs;
    for (int k = 0; k < 12; ++k)
        programs.push_back(randomProgram(rng, 1 + static_cast<int>(rng() % 300), k % 2 ? "\n" : "\r\n"));
    std::string longProgram = "G21 G90 G17\r\n";
    while (longProgram.size() < (std::size_t(5) << 18))
        longProgram += randomProgram(rng, 2000, "\r\n") + "\r\n";
    programs.push_back(longProgram);
    const std::vector<gcode::ReadSettings> smallCuts{{1, 5}, {3, 7}, {4, 64}, {}}, longCuts{{3, 4096}, {}};
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const Result ref = readOneThread(programs[k], options());
        for (gcode::ReadSettings s : k + 1 < programs.size() ? smallCuts : longCuts) {
            SCOPED_TRACE("program " + std::to_string(k) + ", threads " + std::to_string(s.threads) + ", pieces of "
                         + std::to_string(s.pieceBytes));
            std::string bytes = programs[k];
            int calls = 0;
            s.bytesRead = [&] {
                ++calls;
                std::fill(bytes.begin(), bytes.end(), 'X');
            };
            const Result fast = readWith([&](ScriptedDialogs& d, Result& r) {
                return gcode::readBytes(d, "p.nc", bytes, options(), r.lines, r.points, r.pointLines, r.kinds, s,
                                        &r.figures);
            });
            expectSame(fast, ref);
            // Said once by every threaded read that got as far as its points.
            const bool threaded = s.pieceBytes > 0 || bytes.size() >= (std::size_t(1) << 20);
            EXPECT_LE(calls, 1);
            if (threaded && ref.outcome == ReadOutcome::Read) {
                EXPECT_EQ(calls, 1);
            }
        }
    }
}

TEST(GcodeThreaded, ViewerReadsProgramFilesAsTheOneThreadReadReadsTheirBytes)
{
    // Programs known from their first block (CR LF, or all of a small file),
    // and ones whose first G-code line or first CR LF comes later: every
    // way through the loader ends as the reference reads the bytes.
    std::mt19937 rng(11);
    const std::string comments = [] {
        std::string c;
        while (c.size() < (std::size_t(70) << 10))
            c += "(a long header without coordinates)\r\n";
        return c;
    }();
    const std::string body = randomProgram(rng, 3000, "\r\n");
    const std::string lfBody = randomProgram(rng, 3000, "\n");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"CR LF, G-code at once", "G0 X1 Y2\r\n" + body},
        {"CR LF, G-code after the first block", comments + "G0 X1\r\n" + body},
        {"small LF file", "%\nG0 X1\nG2 X3 R1\n"},
        {"large LF file", "G0 X1\n" + lfBody + "\n" + lfBody},
        {"LF first block, a CR LF later", "G0 X1\n" + lfBody + "\n" + lfBody + "\r\nG1 X5"},
        {"with empty lines", "\r\n  \r\nG0 X1\r\n\r\n" + body + "\r\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gcode::ReadSettings shown;
        shown.keepText = kTextLinesShown;
        Result ref = readWith([&](ScriptedDialogs& d, Result& r) {
            return gcode::readBytesOneThread(d, dir.file("p.nc"), c.bytes, options(), r.lines, r.points, r.pointLines,
                                             r.kinds, shown, &r.figures);
        });
        ASSERT_EQ(ref.outcome, ReadOutcome::Read);
        const std::string path = dir.write("p.nc", c.bytes);
        ViewState s;
        s.nachalo(kRisWidth, kRisHeight);
        ScriptedDialogs d;
        ASSERT_EQ(zagruzka(s, d, 1, &path), ReadOutcome::Read);
        EXPECT_EQ(d.shown, ref.shown);
        ASSERT_EQ(s.Str1.size(), ref.lines.first.size());
        for (std::size_t i = 0; i < ref.lines.first.size(); ++i)
            ASSERT_EQ(s.Str1[i], ref.lines.first[i]) << "line " << i + 1;
        EXPECT_EQ(s.Mas1Count, ref.lines.count);
        EXPECT_EQ(s.Index1.starts, ref.lines.index.starts);
        EXPECT_TRUE(sameFigures(s.Figures1, ref.figures));
        EXPECT_EQ(s.KolSt1, ref.points.count);
        EXPECT_TRUE(bitsEqual(s.Mas1.X, ref.points.X, "X"));
        EXPECT_TRUE(bitsEqual(s.Mas1.Y, ref.points.Y, "Y"));
        EXPECT_TRUE(bitsEqual(s.Mas1.Z, ref.points.Z, "Z"));
        EXPECT_EQ(s.Line1, ref.pointLines);
        EXPECT_EQ(s.Kind1, ref.kinds);
    }
}

} // namespace

// The quick scan of the usual line against the scan of every line: where it
// takes a line, the same block and nothing noted; the usual lines it takes.
TEST(GcodeScan, UsualLinesScanQuicklyAsTheLongWay)
{
    struct Case {
        const char* line;
        bool usual;
    };
    const Case cases[] = {
        {"G1 X10.5 Y-2 Z+.25 F300", true},
        {"N12 G0 X10.000 Y20.000", true},
        {"G3 X45.000 Y25.000 R5.", true},
        {"g2 x1,5 y2 i-1 j0 (arc) ; rest", true},
        {"G90.1 G91 G17 G21 G54 G98 G7 G8", true},
        {"G80 G81 X1 Y2 Z-3 R1 L2", true},
        {"G01X1Y2", true},
        {"M3 S1000 T1 M6 H1 D1 Q2 E5", true},
        {"/G1 X1 % (comment without end", true},
        {"G1\tX1\t(tab)", true},
        {"G0 G80 X1", true},
        {"G4 P2", true},
        {"G92 X0 Y0", true},
        {"G28 G30 G53 G92.1 G92.2 G92.3", true},
        {"X1. Y.5 Z-0.", true},
        {"X123456789012345", true},
        {"G1.5 X1", false},       // not a G code: noted
        {"G41 X1", false},        // compensation: noted
        {"G68 X1 R30", false},    // rotation: noted
        {"G65 P100", false},      // macro call: noted
        {"G10 L2 P1 X5", false},  // offsets checked the long way
        {"G12 X1", false},        // a code not understood
        {"M98 P100", false},      // subprogram
        {"M99", false},           // the end of one
        {"G1 @5 ^30", false},     // polar words
        {"A10 X1", false},        // another axis
        {"X 10", false},          // a blank before the number
        {"X1 0", false},          // digits after a blank
        {"X1 .5", false},         // a separator after a blank
        {"X1.2.3", true},         // the second point ends the number
        {"X1234567890123456", false}, // more than 15 digits
        {"X-", false},
        {"X#1", false},
        {"X[1+2]", false},
        {"IF [#1 GT 2]", false},
        {"O100 (program)", false},
        {"o<sub> call", false},
        {"X1E5", true},
        {"X13421.7727 Y-13421.7728 Z-0 I0.0000001 J-.00000001 K134217727 R134217728 F5,5", true},
        {"X1.5 X2.123456789 Y2 Y-3", true}, // a word given again: its last value
        {"G1 X1 G2 G3 G0 G1 G2 G3 G0 G1 G2 G3 G0 G1 G2 G3 G0 G1 G2", true}, // more than 16 G words
    };
    for (const Case& c : cases) {
        const std::string_view text = c.line;
        gcode::detail::Block quick, full;
        gcode::detail::Notes quickNotes, fullNotes;
        const bool taken = gcode::detail::scanUsualLine(text, 42, quick, quickNotes);
        EXPECT_EQ(taken, c.usual) << c.line;
        EXPECT_EQ(quick.coded & ~quick.words, 0) << c.line;
        gcode::detail::scanLineFully(text, 42, full, fullNotes);
        if (taken) {
            // The values given as short codes are, bit for bit, those of the long way.
            gcode::detail::fillCodedValues(quick);
            EXPECT_TRUE(gcode::detail::sameBlock(quick, full)) << c.line;
            EXPECT_TRUE(fullNotes.empty()) << c.line;
        }
        EXPECT_TRUE(quickNotes.empty()) << c.line;
        gcode::detail::Block either;
        gcode::detail::Notes eitherNotes;
        gcode::detail::scanLine(text, 42, either, eitherNotes);
        EXPECT_TRUE(gcode::detail::sameBlock(either, full)) << c.line;
        EXPECT_EQ(eitherNotes.text(), fullNotes.text()) << c.line;
    }
}
