// Parameters, expressions and O-word control: the values worked out, what
// cannot be worked out (noted, the rest of the line still read), programs
// that never end or call themselves without end, and control lines that
// match nothing.

#include "testfiles.h"
#include "gcodereads.h"
#include "gcode.h"
#include "gcodemacro.h"
#include "gcodescan.h"
#include "viewermessages.h"

#include <gtest/gtest.h>

#include <cmath>

using gcode::detail::Evaluator;
using gcode::detail::Parameters;
using gcode::detail::ValueError;

namespace {

struct ValueCase {
    const char* text;
    double value;
    double within; ///< 0: exactly
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class Values : public ::testing::TestWithParam<ValueCase> {};

/// Parameters as the cases take them: #1 = 2, #2 = -3, #3 = 1, #<_g> = 0.5.
Parameters someParameters()
{
    Parameters p;
    p.setNumbered(1, 2);
    p.setNumbered(2, -3);
    p.setNumbered(3, 1);
    p.setNamed("_g", 0.5);
    return p;
}

/// A value read from the text and a word after it, from someParameters().
struct ValueRead {
    bool ok = false;
    double v = 0;
    ValueError error = ValueError::None;
    std::string rest; ///< what is left for the line, blanks before it dropped
};

ValueRead readValue(const char* value)
{
    Parameters p = someParameters();
    Evaluator e(p);
    const std::string text = std::string(value) + " Y1";
    ValueRead r;
    std::size_t i = 0;
    r.ok = e.value(text, i, r.v, r.error);
    r.rest = text.substr(std::min(text.find_first_not_of(' ', i), text.size()));
    return r;
}

TEST_P(Values, WorkOutAsTheController)
{
    const ValueCase& c = GetParam();
    const ValueRead r = readValue(c.text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rest, "Y1");
    const double v = r.v;
    if (c.within == 0)
        EXPECT_EQ(v, c.value);
    else
        EXPECT_NEAR(v, c.value, c.within);
}

// The values are those the controller's interpreter gives.
INSTANTIATE_TEST_SUITE_P(
    Gcode, Values,
    ::testing::Values(ValueCase{"2.5", 2.5, 0}, ValueCase{"-#1", -2, 0}, ValueCase{"#<_G>", 0.5, 0},
                      ValueCase{"# 2", -3, 0}, ValueCase{"##3", 2, 0}, ValueCase{"#[#3 + 1]", -3, 0},
                      ValueCase{"[1 + 2 * 3]", 7, 0}, ValueCase{"[2 - 3 - 4]", -5, 0}, ValueCase{"[2**3**2]", 64, 0},
                      ValueCase{"[-2**2]", 4, 0}, ValueCase{"[2**-1]", 0.5, 0}, ValueCase{"[7 MOD 3]", 1, 0},
                      ValueCase{"[10 MOD -3]", 1, 0}, ValueCase{"[-10 MOD 3]", 2, 0}, ValueCase{"[1/4]", 0.25, 0},
                      ValueCase{"[1 EQ 1.00001]", 1, 0}, ValueCase{"[1 EQ 1.001]", 0, 0},
                      ValueCase{"[1 NE 1.00001]", 0, 0}, ValueCase{"[1 LT 1.00001]", 1, 0},
                      ValueCase{"[3 ge 3]", 1, 0}, ValueCase{"[2 LE 1]", 0, 0}, ValueCase{"[3 GT 2 AND 0]", 0, 0},
                      ValueCase{"[0 OR 2 AND 0]", 0, 0}, ValueCase{"[1 XOR 1]", 0, 0}, ValueCase{"[1 XOR 0]", 1, 0},
                      ValueCase{"[#1 + #2 * #3]", -1, 0}, ValueCase{"[ [1 + 1] * [2 + 1] ]", 6, 0},
                      ValueCase{"[ABS[#2]]", 3, 0}, ValueCase{"[FIX[-2.5]]", -3, 0}, ValueCase{"[FUP[2.1]]", 3, 0},
                      ValueCase{"[ROUND[2.5]]", 3, 0}, ValueCase{"[ROUND[-2.5]]", -3, 0},
                      ValueCase{"[SQRT[16]]", 4, 0}, ValueCase{"[ATAN[1]/[1]]", 45, 1e-12},
                      ValueCase{"[ATAN[-1]/[-1]]", -135, 1e-12}, ValueCase{"[ACOS[0]]", 90, 1e-12},
                      ValueCase{"[ASIN[1]]", 90, 1e-12}, ValueCase{"[SIN[30]]", 0.5, 1e-15},
                      ValueCase{"[COS[60]]", 0.5, 1e-15}, ValueCase{"[TAN[45]]", 1, 1e-15},
                      ValueCase{"[EXP[1]]", 2.718281828459045, 1e-15}, ValueCase{"[LN[10]]", 2.302585092994046, 1e-15},
                      ValueCase{"SIN[90]", 1, 0}, ValueCase{"[EXISTS[#<_g>]]", 1, 0},
                      ValueCase{"[EXISTS[#<nothing>]]", 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Values, WhatCannotBeWorkedOutIsPassedOverWhole)
{
    struct Case {
        const char* text;
        ValueError error;
    };
    for (const Case c : {Case{"[1/0]", ValueError::Expression}, Case{"[SQRT[-1]]", ValueError::Expression},
                         Case{"[LN[0]]", ValueError::Expression}, Case{"[ACOS[2]]", ValueError::Expression},
                         Case{"[-8**0.5]", ValueError::Expression}, Case{"[5 MOD 0]", ValueError::Expression},
                         Case{"[1 +]", ValueError::Expression}, Case{"[1 2 3 FOO 4]", ValueError::Expression},
                         Case{"[UNKNOWN[1]]", ValueError::Expression}, Case{"[EXP[1000]]", ValueError::Expression},
                         Case{"[2 ** 2000]", ValueError::Expression}, Case{"#<unset>", ValueError::Parameter},
                         Case{"#0", ValueError::Parameter}, Case{"#5602", ValueError::Parameter},
                         Case{"#1.5", ValueError::Parameter}, Case{"#<", ValueError::Parameter},
                         Case{"[#<unset> + 1]", ValueError::Parameter}}) {
        SCOPED_TRACE(c.text);
        const ValueRead r = readValue(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        // What follows is read on (a name that does not close runs to the end).
        EXPECT_EQ(r.rest, std::string(c.text) == "#<" ? "" : "Y1");
    }
    // An expression that does not close ends the line.
    Parameters p;
    Evaluator e(p);
    std::size_t i = 0;
    double v = 0;
    ValueError error;
    EXPECT_FALSE(e.value("[1 + [2 * 3] X5", i, v, error));
    EXPECT_EQ(i, 15u);
    // Brackets in brackets past any sensible depth are refused, not followed down.
    const std::string deep = std::string(100000, '[') + "1" + std::string(100000, ']');
    i = 0;
    EXPECT_FALSE(e.value(deep, i, v, error));
}

TEST(Values, SubroutineCallsKeepTheirOwnParameters)
{
    Parameters p;
    p.setNumbered(1, 7);
    p.setNumbered(31, 8);
    p.setNamed("depth", 2);
    p.setNamed("_safe", 10);
    p.enterCall({1.5, 2.5});
    EXPECT_EQ(p.numbered(1), 1.5);
    EXPECT_EQ(p.numbered(2), 2.5);
    EXPECT_EQ(p.numbered(3), 0);
    EXPECT_EQ(p.numbered(31), 8); // not the call's own
    double v = 0;
    EXPECT_FALSE(p.named("depth", v));
    EXPECT_TRUE(p.named("_safe", v));
    p.setNumbered(2, 9);
    p.setNumbered(31, 9);
    p.setNamed("depth", 5);
    p.setNamed("_safe", 20);
    p.leaveCall();
    EXPECT_EQ(p.numbered(1), 7);
    EXPECT_EQ(p.numbered(2), 0);
    EXPECT_EQ(p.numbered(31), 9);
    EXPECT_TRUE(p.named("depth", v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(p.named("_safe", v));
    EXPECT_EQ(v, 20);
    EXPECT_EQ(p.callDepth(), 0u);
    p.leaveCall(); // more than entered: nothing
    EXPECT_EQ(p.numbered(1), 7);
}

TEST(ControlLines, AreToldFromProgramNumbers)
{
    using gcode::detail::Control;
    using gcode::detail::ControlLine;
    using gcode::detail::readControlLine;
    ControlLine c;
    ASSERT_TRUE(readControlLine("o100 while [#1 LT 3]", c));
    EXPECT_EQ(c.name, "100");
    EXPECT_EQ(c.control, Control::While);
    EXPECT_EQ(std::string("o100 while [#1 LT 3]").substr(c.rest), " [#1 LT 3]");
    ASSERT_TRUE(readControlLine("N20 O0100 ENDWHILE", c));
    EXPECT_EQ(c.name, "100");
    EXPECT_EQ(c.control, Control::EndWhile);
    ASSERT_TRUE(readControlLine("/ o< My Sub > call [1]", c));
    EXPECT_EQ(c.name, "mysub");
    EXPECT_EQ(c.control, Control::Call);
    ASSERT_TRUE(readControlLine("o0 endrepeat", c));
    EXPECT_EQ(c.name, "0");
    for (const char* line : {"O1000", "O1000 (POCKET)", "O1000 G0 X1", "o<a> wend", "o<a call", "G1 X1", "o sub", "o<> sub"})
        EXPECT_FALSE(readControlLine(line, c)) << line;
}

// ------------------------------------------------- programs as they run

using Read = GcodeRead;

Read readText(const std::string& text, const gcode::ReadSettings& settings = {}) { return readGcode(text, settings); }

TEST(RunningPrograms, WhatCannotBeWorkedOutIsNotedOnceByLineAndTheRestDrawn)
{
    // A loop runs line 4 three times: it is one line of the note.
    const Read r = readText("G21 G90 F100\n"
                            "#1 = 0\n"
                            "o1 while [#1 LT 3]\n"
                            "  G1 X#1 Y#<unset> Z[1/0]\n"
                            "  #1 = [#1 + 1]\n"
                            "o1 endwhile\n"
                            "G1 Z#5221\n"
                            "o<missing> call [1]\n"
                            "o2 endwhile\n"
                            "G1 Y5\n");
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_EQ(r.pointLines, (std::vector<std::uint32_t>{4, 4, 4, 7, 10}));
    EXPECT_EQ(r.points.X, (std::vector<double>{0, 1, 2, 2, 2}));
    EXPECT_EQ(r.points.Y, (std::vector<double>{0, 0, 0, 0, 5}));
    EXPECT_EQ(r.points.Z, (std::vector<double>{0, 0, 0, 0, 0}));
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeSubprograms + " (строк: 1, первая — 8); "
                                   + vmsg::kGcodeMacros + " (строк: 2, первая — 4); " + vmsg::kGcodeVariables
                                   + " (строк: 2, первая — 4).");
}

TEST(RunningPrograms, ControlLinesThatMatchNothingAreDrawnAsWritten)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> x;
    };
    for (const Case& c : {
             Case{"while without its end", "G1 X1\no1 while [1]\nG1 X2\n", {1, 2}},
             Case{"sub without its end", "o<s> sub\nG1 X1\no<s> call\nG1 X2\n", {1, 2}},
             Case{"endsub outside a call", "G1 X1\no<s> endsub\nG1 X2\n", {1, 2}},
             Case{"else without an if", "G1 X1\no3 else\nG1 X2\no3 endif\n", {1, 2}},
             Case{"break outside a loop", "G1 X1\no4 break\nG1 X2\n", {1, 2}},
             Case{"repeat without its end", "o5 repeat [3]\nG1 X1\n", {1}},
             Case{"ends crossed", "o6 while [#1 LT 2]\no7 if [1]\n#1 = [#1 + 1]\nG1 X#1\no6 endwhile\no7 endif\n", {1, 2}},
             Case{"a condition not worked out", "o8 while [#<unset>]\nG1 X9\no8 endwhile\nG1 X1\n", {1}},
         }) {
        SCOPED_TRACE(c.name);
        const Read r = readText(c.text);
        ASSERT_EQ(r.outcome, ReadOutcome::Read);
        EXPECT_EQ(r.points.X, c.x);
        ASSERT_EQ(r.shown.size(), 1u);
    }
}

TEST(RunningPrograms, ProgramsThatNeverEndAreRefusedAndChangeNothing)
{
    for (const char* text : {"G1 X1\no1 while [1]\no1 endwhile\n", "o1 do\n#1 = [#1 + 1]\no1 while [1]\n",
                             "o<a> sub\no<a> call\no<a> endsub\no<a> call\nG1 X1\n"}) {
        SCOPED_TRACE(text);
        gcode::ReadSettings s;
        s.mostRunLines = 10000;
        const Read r = readText(text, s);
        if (std::string(text).find("sub") != std::string::npos) {
            // Calls within calls stop at their depth: the call is noted, not made.
            ASSERT_EQ(r.outcome, ReadOutcome::Read);
            EXPECT_EQ(r.points.X, (std::vector<double>{1}));
            ASSERT_EQ(r.shown.size(), 1u);
            EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeSubprograms + " (строк: 1, первая — 2).");
            continue;
        }
        EXPECT_EQ(r.outcome, ReadOutcome::Refused);
        ASSERT_EQ(r.shown.size(), 1u);
        EXPECT_EQ(r.shown[0].text,
                  vmsg::kEndlessProgram1 + "10000" + vmsg::kEndlessProgram2 + "p.nc");
        EXPECT_EQ(r.lines.first.size(), 1u);
        EXPECT_EQ(r.points.X.size(), 1u);
    }
}

TEST(RunningPrograms, OnlyACallSendsAProgramToTheRun)
{
    // M98 is followed only by the read that runs the program; M99 outside a
    // call ends it, as M2 does, so a program that calls nothing keeps the
    // threaded read.
    gcode::detail::Parameters params;
    gcode::detail::Evaluator evaluator(params);
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "run" : "scan");
        gcode::detail::Evaluator* e = running ? &evaluator : nullptr;
        gcode::detail::Block b;
        gcode::detail::Notes notes;
        gcode::detail::scanLineFully("M98 P10 L2", 1, b, notes, e);
        EXPECT_EQ(b.subprogram, gcode::detail::kCallsSubprogram);
        EXPECT_TRUE(notes.macros);
        EXPECT_FALSE(b.ends);
        notes = {};
        gcode::detail::scanLineFully("G1 X1 M99", 2, b, notes, e);
        EXPECT_EQ(b.subprogram, gcode::detail::kLeavesSubprogram);
        EXPECT_FALSE(notes.macros);
        EXPECT_EQ(b.ends, !running);
        EXPECT_TRUE(notes.empty());
    }
}

TEST(RunningPrograms, SubprogramCallsThatCannotBeMadeAreNotedAndPassed)
{
    // Each line 2 is noted under the subprograms (or, for an end that belongs
    // to the other kind of call, under the macros) and the run goes on.
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> x;
        const std::string* kind;
    };
    const char* const sub = "\nM30\nO10\nG1 X5\nM99\n";
    for (const Case& c : {
             Case{"no P", "G1 X1\nM98\nG1 X2", {1, 2}, &vmsg::kGcodeSubprograms},
             Case{"a number not in the file", "G1 X1\nM98 P11\nG1 X2", {1, 2}, &vmsg::kGcodeSubprograms},
             Case{"P not whole", "G1 X1\nM98 P10.5\nG1 X2", {1, 2}, &vmsg::kGcodeSubprograms},
             Case{"L not whole", "G1 X1\nM98 P10 L1.5\nG1 X2", {1, 2}, &vmsg::kGcodeSubprograms},
             Case{"L below zero", "G1 X1\nM98 P10 L-1\nG1 X2", {1, 2}, &vmsg::kGcodeSubprograms},
             Case{"an O-word return from M98's call", "G1 X1\nM98 P20\nG1 X2\nM30\nO20\no<s> return\nM99",
                  {1, 2}, &vmsg::kGcodeMacros},
         }) {
        SCOPED_TRACE(c.name);
        const Read r = readText(std::string(c.text) + sub);
        ASSERT_EQ(r.outcome, ReadOutcome::Read);
        EXPECT_EQ(r.points.X, c.x);
        ASSERT_EQ(r.shown.size(), 1u);
        const std::string note = r.shown[0].text;
        EXPECT_EQ(note.rfind(vmsg::kGcodeNotePrefix + *c.kind + " (строк: 1, первая — ", 0), 0u) << note;
    }
    // The one note of a read: its kind, named on its one line.
    const auto expectNoteOn = [](const Read& r, const std::string& kind, int line) {
        ASSERT_EQ(r.outcome, ReadOutcome::Read);
        ASSERT_EQ(r.shown.size(), 1u);
        EXPECT_EQ(r.shown[0].text, vmsg::kGcodeNotePrefix + kind + " (строк: 1, первая — " + std::to_string(line) + ").");
    };
    // M99 in a subroutine called by an O word is noted; the subroutine goes
    // on to its end.
    const Read inSub = readText("o<s> sub\nG1 X1\nM99\nG1 X2\no<s> endsub\no<s> call\nG1 X3\n");
    expectNoteOn(inSub, vmsg::kGcodeMacros, 3);
    EXPECT_EQ(inSub.points.X, (std::vector<double>{1, 2, 3}));
    // A subprogram calling itself stops at the depth of calls, noted.
    const Read deep = readText("M98 P7\nM30\nO7\nG91 G1 X1\nM98 P7\nM99\n");
    expectNoteOn(deep, vmsg::kGcodeSubprograms, 5);
    EXPECT_EQ(deep.points.X.size(), 100u);
    EXPECT_EQ(deep.points.X.back(), 100);
    // L0 calls none; many runs of one call are many points of its line.
    const Read repeated = readText("M98 P7 L0\nM98 P7 L500\nM30\nO7\nG91 G1 X1\nM99\n");
    ASSERT_EQ(repeated.outcome, ReadOutcome::Read);
    EXPECT_EQ(repeated.points.X.size(), 500u);
    EXPECT_EQ(repeated.points.X.back(), 500);
    EXPECT_EQ(repeated.pointLines.front(), 5u);
    EXPECT_TRUE(repeated.shown.empty());
}

TEST(RunningPrograms, EndAtM2WhereverItRuns)
{
    // In a subroutine defined before the main program: the end of the
    // program, and nothing noted (the lines after it ran before it).
    const Read inCall = readText("G21 G90 F100\no<s> sub\nG1 X3\nM2\no<s> endsub\nG1 X1\no<s> call\nG1 X9\n");
    ASSERT_EQ(inCall.outcome, ReadOutcome::Read);
    EXPECT_EQ(inCall.points.X, (std::vector<double>{1, 3}));
    EXPECT_TRUE(inCall.shown.empty());
    // In the main program, a subroutine defined after it: the lines that
    // would have run are noted, the definition is not.
    const Read inMain =
        readText("G21 G90 F100\nG1 X1\no<x> call\nM2\nG1 X5\no<x> sub\nG1 Y7\no<x> endsub\no1 if [1]\n");
    ASSERT_EQ(inMain.outcome, ReadOutcome::Read);
    EXPECT_EQ(inMain.points.X, (std::vector<double>{1, 1}));
    EXPECT_EQ(inMain.points.Y, (std::vector<double>{0, 7}));
    ASSERT_EQ(inMain.shown.size(), 1u);
    EXPECT_EQ(inMain.shown[0].text, vmsg::kGcodeNotePrefix + vmsg::kGcodeAfterEnd + " (строк: 2, первая — 5).");
}

TEST(RunningPrograms, ReadAlikeOnOneThreadAndCutIntoPieces)
{
    std::string text = "G21 G90 F100\n#<_r> = 5\no<ring> sub\n  G0 X[#1 + #<_r>] Y#2 Z1\n  G1 Z-1\n"
                       "  G3 X[#1 - #<_r>] Y#2 I-#<_r> J0\n  G3 X[#1 + #<_r>] Y#2 I#<_r> J0\n  G0 Z1\no<ring> endsub\n";
    for (int k = 0; k < 40; ++k)
        text += "o<ring> call [" + std::to_string(k * 12) + "] [" + std::to_string(k % 5) + "]\nG1 X" +
                std::to_string(k) + " (a line between)\n";
    const Read one = readText(text, {1, 0});
    ASSERT_EQ(one.outcome, ReadOutcome::Read);
    ASSERT_GT(one.points.X.size(), 40u * 40u);
    for (const gcode::ReadSettings& s : {gcode::ReadSettings{1, 7}, gcode::ReadSettings{3, 64}, gcode::ReadSettings{4, 1000}}) {
        const Read cut = readText(text, s);
        EXPECT_EQ(cut.outcome, one.outcome);
        EXPECT_EQ(cut.points.X, one.points.X);
        EXPECT_EQ(cut.points.Y, one.points.Y);
        EXPECT_EQ(cut.points.Z, one.points.Z);
        EXPECT_EQ(cut.pointLines, one.pointLines);
        EXPECT_EQ(cut.kinds, one.kinds);
        EXPECT_EQ(cut.lines.index.starts, one.lines.index.starts);
        EXPECT_EQ(cut.shown, one.shown);
    }
}

TEST(RunningPrograms, AProgramNumberAndCommentsAreNotControl)
{
    // O1000 at the head of a program of another controller, and # and
    // brackets in comments: the threaded read reads it (and says when the
    // bytes are no longer needed).
    const std::string text = "%\nO1000 (POCKET #3 [A])\nG0 X1 Y2 ; tool #1\nG1 X3\n%\n";
    int told = 0;
    gcode::ReadSettings s{2, 8};
    s.bytesRead = [&] { ++told; };
    const Read r = readText(text, s);
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(r.points.X, (std::vector<double>{1, 3}));
    EXPECT_TRUE(r.shown.empty());
}

} // namespace
