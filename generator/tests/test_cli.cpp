// The command-line mode: the same work steps as the window, the dialogs
// answered from the arguments, every message box one line on stderr.

#include "testfiles.h"
#include "commandline.h"
#include "korvelmessages.h"
#include "paramfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs runCommandLine inside the test process with string streams in place of stdout and stderr,
// and compares the exit status, both texts and the written files with exact expectations. The
// fixture CommandLine supplies a temporary folder, a program path in it and run(), which empties
// both streams first, so a check sees the last run alone. Status 0 stands for success, 1 for
// refused data or files, 2 for wrong arguments and 3 for a program written despite error messages.
// Two parameterised fixtures feed tables of refused values and wrong usage through the same run();
// parseLength is tested directly.
const std::string kExamples = EXAMPLES_DIR;
// The message texts and line counts below belong to this pair: 181 outer points, 241 inner points
// and one empty line removed from each file. A change to either file changes those numbers and
// both stored results.
const std::string kOuter = kExamples + "/outer.txt";
const std::string kInner = kExamples + "/inner.txt";

// The example's program and corrected inner contour with the default
// parameters, as stored (CR LF kept).
const std::string kExpectedProgram = kExamples + "/expected/program.txt";
const std::string kExpectedCorrected = kExamples + "/expected/inner_corrected.txt";

/// Where two files first differ, as the line there in each.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    // When one text is a beginning of the other, the loop stops at the end of the shorter one, so
    // at is never past the end of either string and the substr calls below stay in range.
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const std::size_t line = static_cast<std::size_t>(std::count(got.begin(), got.begin() + at, '\n')) + 1;
    auto lineAround = [at](const std::string& s) {
        // The search goes backwards from at - 1, so a line feed standing exactly at the difference
        // still belongs to the line being shown. For at = 0 there is no byte before, and the next
        // line sets the start to 0 whatever was found.
        const std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t b = from == std::string::npos || at == 0 ? 0 : from + 1;
        // Without a further CR, find returns npos and the length becomes huge; substr then cuts it
        // to the rest of the text.
        return s.substr(b, s.find('\r', b) - b);
    };
    return "first difference at byte " + std::to_string(at) + ", line " + std::to_string(line) + ": \"" +
           lineAround(got) + "\" against \"" + lineAround(expected) + "\" (sizes " + std::to_string(got.size()) +
           " and " + std::to_string(expected.size()) + ")";
}

// Binary mode keeps the bytes as given, CR LF included. The stream is a temporary destroyed at the
// end of the statement, so the file is closed and complete before the next run reads it.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts CR LF pairs, not lines of text: "a\r\nb" gives 1 because nothing ends the second line.
// The result equals the number of frames as long as every frame ends with CR LF.
std::size_t countLines(const std::string& bytes)
{
    std::size_t n = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++n;
    return n;
}

// Shared state of the command-line tests. The order of the members matters: program is built from
// dir, so dir has to be declared before it.
class CommandLine : public ::testing::Test {
protected:
    // Both streams are emptied before the call and not after it, so a test can inspect out and err
    // until its next run. A text needed for longer has to be copied first.
    int run(std::vector<std::string> args)
    {
        out.str({});
        err.str({});
        return runCommandLine(args, out, err);
    }

    TempDir dir;
    std::string program = dir.file("program.txt");
    std::ostringstream out;
    std::ostringstream err;
};

// Messages of reading and checking the example pair.
const std::string kExampleMessages =
    "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.\n"
    "Korvel: Сформированы массивы  XYZ  из наружного контура -  в нём имеется 181 строчек.\n"
    "Информация для пользователя.: Количество экстремумов в наружном контуре - 1. Кол-во пар точек с одинаковой координатой по X - 0.\n"
    "Информация для пользователя.: В файле внутреннего контара было убрано 1 пустых строчек.\n"
    "Korvel: " + msg::kInnerFormed + "241 строчек.\n"
    "Информация для пользователя.: " + msg::kInnerExtremes + "1" + msg::kLevelRuns + "0.\n";

// The full path without an export. The order of the messages is part of the expectation, since
// stderr is compared as one string: the three of the outer contour come before the three of the
// inner one.
TEST_F(CommandLine, WritesTheProgramOfTheExample)
{
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program}), 0);

    EXPECT_EQ(err.str(), kExampleMessages);
    // The whole program, byte for byte, against the stored copy.
    const std::string bytes = readBytes(program);
    const std::string expected = readBytes(kExpectedProgram);
    // An ASSERT on the stored copy first: if that file were cut short, the test would stop here
    // instead of blaming the generated program.
    ASSERT_EQ(countLines(expected), 2432u);
    EXPECT_EQ(countLines(bytes), 2432u);
    // Compared through EXPECT_TRUE, because EXPECT_EQ would print both whole programs on a
    // mismatch. The text after << is evaluated on failure alone, so firstDifference costs nothing
    // when the files agree.
    EXPECT_TRUE(bytes == expected) << firstDifference(bytes, expected);
    EXPECT_EQ(out.str(), "Программа обработки записана в файл " + program + ", кадров: 2432\n");
}

TEST_F(CommandLine, ExportAnswersTheQuestionYesAndWritesTheCorrectedContour)
{
    const std::string exported = dir.file("export.txt");
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--export", exported, "--program", program}), 0);
    EXPECT_EQ(err.str(), kExampleMessages) << "the question makes no line";
    // One line for each of the 241 points, plus one before the first and one after the last point.
    EXPECT_EQ(countLines(readBytes(exported)), 241u + 2u);
    const std::string corrected = readBytes(exported);
    EXPECT_TRUE(corrected == readBytes(kExpectedCorrected)) << firstDifference(corrected, readBytes(kExpectedCorrected));
    // Asking for the export must not alter the program: it is the same stored copy as in the run
    // without --export.
    EXPECT_TRUE(readBytes(program) == readBytes(kExpectedProgram));
}

TEST_F(CommandLine, RefusedOuterContourEndsWithStatusOneAndNoProgram)
{
    const std::string outer = dir.file("open.txt");
    // The last line returns to X0 Y0 but has Z1 where the first has Z0, so a difference in Z alone
    // leaves the contour open. The second expected message says so, and nothing about the inner
    // contour follows: the run ends before that file is read.
    writeBytes(outer, "X0 Y0 Z0\r\nX10 Y-5 Z1\r\nX20 Y0 Z2\r\nX10 Y5 Z3\r\nX0 Y0 Z1");
    EXPECT_EQ(run({"--outer", outer, "--inner", kInner, "--program", program}), 1);
    EXPECT_EQ(err.str(),
              "Korvel: Сформированы массивы  XYZ  из наружного контура -  в нём имеется 5 строчек.\n"
              "Недопустимая ошибка в исходных данных: Первая точка и последняя не совпадают! Контур необходимо поправить.\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(program));
}

// One option with a value that is a proper number but outside its range. line is kept without the
// line feed, which the test adds.
struct ValueCase {
    const char* name;
    std::string option;
    std::string value;
    std::string line; // the one line on stderr
};

// "--start-offset 2,9".
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.option << ' ' << c.value;
}

// WithParamInterface adds GetParam to the fixture, so tables and plain TEST_F tests share the same
// run() and folder.
class RefusedValue : public CommandLine, public ::testing::WithParamInterface<ValueCase> {};

// The comparison of the whole of stderr also fixes the order of work: both contour files are valid
// and named, yet none of their messages appears, so the values are judged before any contour is
// read.
TEST_P(RefusedValue, IsReportedWithTheParametersMessage)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, c.option, c.value}), 1);
    EXPECT_EQ(err.str(), c.line + "\n");
    EXPECT_FALSE(fs::exists(program));
}

// Most values lie just beyond a limit, such as 2,9 against 3 or 0,099 against 0,1, and both
// decimal separators occur. The 400-digit numbers exceed a double and become infinite: the
// positive one meets the upper bound, the negative one the lower limit of its own option. The
// names turn into test names, where gtest expects letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedValue,
    ::testing::Values(
        ValueCase{"StartOffset", "--start-offset", "2,9", "Предупреждение пользователю: Величина спуска не может быть меньше 3 мм"},
        ValueCase{"EndOffset", "--end-offset", "-20", "Предупреждение пользователю: Величина спуска не может быть меньше 3 мм"},
        ValueCase{"StartDeflection", "--start-deflection", "0.19", "Предупреждение пользователю: Величина прогиба не может быть меньше 0,2 мм"},
        ValueCase{"EndDeflection", "--end-deflection", "0", "Предупреждение пользователю: Величина прогиба не может быть меньше 0,2 мм"},
        ValueCase{"Depth", "--depth", "-0.001", "Предупреждение пользователю: Величина врезания не может быть меньше 0 мм"},
        ValueCase{"Step", "--step", "0,099", "Предупреждение пользователю: Шаг обработки не может быть меньше 0,1 мм"},
        ValueCase{"MaxStep", "--max-step", "0.9999", "Предупреждение пользователю: Шаг программы ограничен расстоянием в 1 мм"},
        // Above the largest value the window's keys reach.
        ValueCase{"AboveTheUpperBound", "--step", "214748364.71", "Предупреждение пользователю: Величина не может быть больше 214748364,7 мм"},
        ValueCase{"FourHundredDigits", "--depth", std::string(400, '9'), "Предупреждение пользователю: Величина не может быть больше 214748364,7 мм"},
        ValueCase{"FourHundredDigitsNegative", "--depth", "-" + std::string(400, '9'), "Предупреждение пользователю: Величина врезания не может быть меньше 0 мм"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The limits themselves belong to the accepted range: an offset of 3 passes where 2,9 is refused.
// Each limit is written with a point, a comma or neither.
TEST_F(CommandLine, ValuesAtTheirLimitsAreAccepted)
{
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--start-offset", "3", "--end-offset",
                   "3,0", "--start-deflection", "0.2", "--end-deflection", "0,2", "--depth", "0", "--step", "0.1"}),
              0)
        << err.str();
    // With both steps at their limits the program would pass 32767 frames.
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--max-step", "1"}), 0) << err.str();
}

// Three runs show the precedence: defaults, then a parameter file, then a single option on top of
// that file.
TEST_F(CommandLine, SingleOptionsOverrideTheParameterFileWhichOverridesTheDefaults)
{
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program}), 0);
    const std::string byDefaults = readBytes(program);

    // The file doubles the step along X: fewer cross-sections.
    ParObr par;
    // Twice the default of 0,5 that --step restores below, so the program gets fewer lines.
    par.SagObr = 1;
    const std::string params = dir.file("params.kzx");
    writeBytes(params, encodeParameters(par));
    const std::string fromFile = dir.file("from_file.txt");
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", fromFile, "--params", params}), 0);
    EXPECT_LT(countLines(readBytes(fromFile)), countLines(byDefaults));

    // --step puts the default back; the comma form is the same number.
    const std::string overridden = dir.file("overridden.txt");
    // Uses the --name=value form, where the other runs give the value as a separate argument.
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", overridden, "--params", params, "--step=0,5"}),
              0);
    // Equality with the first run shows that the option replaced the file's step and that the file
    // changed nothing else.
    EXPECT_EQ(readBytes(overridden), byDefaults);
}

TEST_F(CommandLine, ParameterFileThatCannotBeReadWholeStopsTheRun)
{
    // The size is what decides: a whole parameter file has 58 bytes. The loop tries one that is
    // too short (30), one with a single byte too many and one that is far too long.
    const std::string whole = encodeParameters(ParObr{});
    for (const std::string& bytes : {whole.substr(0, 30), whole + "x", std::string(76774, 'N')}) {
        const std::string damaged = dir.file("damaged.kzx");
        writeBytes(damaged, bytes);
        // Although the message says that the parameters stay at their defaults, the run must end
        // with status 1 and write no program, rather than carry on with values the user did not
        // ask for.
        EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--params", damaged}), 1);
        EXPECT_EQ(err.str(), "Korvel: Файл параметров " + damaged + " повреждён: в нём " + std::to_string(bytes.size())
                                 + " байт вместо 58. Параметры остались по умолчанию.\n");
        EXPECT_FALSE(fs::exists(program));
    }

    // A file that is not there gets a message of its own, distinct from the one about a wrong
    // size.
    const std::string missing = dir.file("missing.kzx");
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--params", missing}), 1);
    EXPECT_EQ(err.str(), "Korvel: Файл параметров не найден: " + missing + "\n");
    EXPECT_FALSE(fs::exists(program));
}

// Neither output exists yet, so the two names cannot be compared as existing files; they have to
// be resolved as paths, through dots, links and folders.
TEST_F(CommandLine, ProgramAndExportNamingOneNewFileAreRefusedBeforeAnythingIsWritten)
{
    const std::string d = dir.path();
    fs::create_directory(dir.file("sub"));
    fs::create_directory_symlink("sub", dir.file("sublink"));
    // A link to a file that does not exist yet. Writing through it would create made.txt, hence
    // the collision with a program of that name.
    fs::create_symlink("made.txt", dir.file("dangling"));
    const struct {
        const char* name;
        std::string exportFile, programFile;
        bool same;
    } cases[] = {
        {"a dot before the name", "./new.txt", "new.txt", true},
        {"absolute against relative", d + "/new.txt", "new.txt", true},
        {"a dangling link against its target", d + "/dangling", "made.txt", true},
        {"a folder through a link", "sublink/new.txt", d + "/sub/new.txt", true},
        {"a way back through ..", "sub/../new.txt", "new.txt", true},
        {"two files", "export.txt", "new.txt", false},
        {"the same name in two folders", "sub/new.txt", "new.txt", false},
    };
    const fs::path before = fs::current_path();
    // The relative names in the table are resolved against the working folder, so it is moved into
    // the temporary one. The example files are opened from there too, which requires EXAMPLES_DIR
    // to be an absolute path.
    fs::current_path(d);
    for (const auto& c : cases) {
        const int status = run({"--outer", kOuter, "--inner", kInner, "--export", c.exportFile, "--program", c.programFile});
        if (c.same) {
            EXPECT_EQ(status, 1) << c.name;
            EXPECT_EQ(err.str(), "Ошибка записи файла: Не удалось записать файл " + c.programFile
                                     + ": это тот же файл, что и файл преобразованного контура (--export) "
                                     + c.exportFile + "\n")
                << c.name;
            EXPECT_EQ(out.str(), "") << c.name;
            // Both possible targets are checked, since the dangling link leads to made.txt and the
            // other refused pairs to new.txt.
            EXPECT_FALSE(fs::exists(dir.file("new.txt"))) << c.name;
            EXPECT_FALSE(fs::exists(dir.file("made.txt"))) << c.name;
        } else {
            EXPECT_EQ(status, 0) << c.name << ": " << err.str();
            EXPECT_EQ(countLines(readBytes(c.exportFile)), 241u + 2u) << c.name;
            // rfind with position 0 tests the beginning of the text: the program file holds frames
            // starting with number 1, not the exported contour or a mix of both.
            EXPECT_EQ(readBytes(c.programFile).rfind("N      1 X", 0), 0u) << c.name;
            // Removed so that the next case again starts with names that do not exist; both
            // accepted cases write new.txt.
            fs::remove(c.exportFile);
            fs::remove(c.programFile);
        }
    }
    // The working folder belongs to the whole process, so later tests need it back. The loop uses
    // EXPECT and no ASSERT, so a failed check still reaches this line.
    fs::current_path(before);
}

// Arguments that cannot be understood and the first line expected on stderr; the usage text after
// it is the same for every case.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine;
};

// Failures name the case.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsageError : public CommandLine, public ::testing::WithParamInterface<UsageCase> {};

// Status 2 separates wrong arguments from refused data (1). Nothing may appear on stdout, where a
// caller might expect the program.
TEST_P(UsageError, PrintsTheReasonAndTheUsageWithStatusTwo)
{
    const UsageCase& c = GetParam();
    EXPECT_EQ(run(c.args), 2);
    EXPECT_EQ(err.str(), c.firstLine + "\n" + msg::kCliUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(program));
}

// Several cases lack required options as well, and their expected line shows which reason wins: an
// unknown, repeated or malformed argument is reported before a missing one. An argument such as
// --inner is not taken as the value of --outer, while -20 and a lone - are values elsewhere in
// these tests. In LeadingSpace the message shows two spaces, its own and that of the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        UsageCase{"NoFiles", {"--step", "1"}, "korvel: не задан параметр --outer"},
        UsageCase{"NoInner", {"--outer", "a.txt", "--program", "p.txt"}, "korvel: не задан параметр --inner"},
        UsageCase{"NoProgram", {"--outer", "a.txt", "--inner", "b.txt"}, "korvel: не задан параметр --program"},
        UsageCase{"UnknownOption", {"--outer", "a.txt", "--speed", "3"}, "korvel: неизвестный параметр --speed"},
        UsageCase{"PositionalArgument", {"a.txt"}, "korvel: неизвестный параметр a.txt"},
        UsageCase{"ValueMissingAtTheEnd", {"--outer", "a.txt", "--inner"}, "korvel: нет значения у параметра --inner"},
        UsageCase{"OptionInsteadOfValue", {"--outer", "--inner", "b.txt"}, "korvel: нет значения у параметра --outer"},
        UsageCase{"EmptyValue", {"--outer=", "--inner", "b.txt"}, "korvel: нет значения у параметра --outer"},
        UsageCase{"Repeated", {"--depth", "1", "--depth", "2"}, "korvel: параметр задан дважды: --depth"},
        UsageCase{"Exponent", {"--step", "1e5", "--outer", "a", "--inner", "b", "--program", "p"},
                  "korvel: значение параметра --step не является десятичным числом: 1e5"},
        UsageCase{"NotANumber", {"--max-step", "nan"}, "korvel: значение параметра --max-step не является десятичным числом: nan"},
        UsageCase{"TwoSeparators", {"--step=0.1.2"}, "korvel: значение параметра --step не является десятичным числом: 0.1.2"},
        UsageCase{"LeadingSpace", {"--step", " 0.5"}, "korvel: значение параметра --step не является десятичным числом:  0.5"},
        UsageCase{"Word", {"--end-deflection", "три"}, "korvel: значение параметра --end-deflection не является десятичным числом: три"},
        UsageCase{"BothToStandardOutput", {"--outer", "a", "--inner", "b", "--program", "-", "--export", "-"},
                  "korvel: --program и --export не могут оба писать в стандартный вывод (-)"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// Help that was asked for goes to stdout with status 0, whereas the same usage text after an error
// goes to stderr.
TEST_F(CommandLine, HelpExplainsEveryOption)
{
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(err.str(), "");
    const std::string help = out.str();
    EXPECT_EQ(help.rfind(msg::kCliUsage, 0), 0u);
    // The pattern with a line feed, two spaces and a closing space demands a line that begins with
    // the option, so a mention in the usage text is not enough.
    for (const char* option : {"--outer", "--inner", "--program", "--export", "--params", "--start-offset",
                               "--end-offset", "--start-deflection", "--end-deflection", "--depth", "--step",
                               "--max-step"})
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
}

TEST_F(CommandLine, ProgramWrittenAfterErrorMessagesEndsWithStatusThree)
{
    // A closed outer contour of two equal points: no cross-section finds its
    // second point, every height falls back to 0, and the program is still written.
    const std::string outer = dir.file("two.txt");
    // Two points are the fewest a contour may have, and being equal they count as closed, so the
    // file passes the check and the trouble first shows during the calculation.
    writeBytes(outer, "X0 Y0 Z0\r\nX0 Y0 Z0\r\n");
    EXPECT_EQ(run({"--outer", outer, "--inner", kInner, "--program", program}), kExitWrittenWithErrors);
    const std::string e = err.str();
    EXPECT_NE(e.find("\nГраница корректной работы программы!: Неопределена вторая точка для построения! F = 0\n"),
              std::string::npos);
    // The closing notice has to be the last line, after every message of the calculation; it
    // explains why the status is not 0 although the program exists.
    EXPECT_TRUE(e.ends_with("\nKorvel: Программа обработки записана, но при её вычислении были сообщения об "
                            "ошибках: проверьте их.\n"))
        << e;
    EXPECT_TRUE(fs::exists(program));
    EXPECT_EQ(out.str().rfind("Программа обработки записана в файл " + program, 0), 0u);
}

TEST_F(CommandLine, DashWritesTheProgramOrTheExportToStandardOutputAlone)
{
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program}), 0);
    const std::string bytes = readBytes(program);
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", "-"}), 0);
    // The notice with the file name and the number of frames has to disappear here, since it would
    // end up inside the program sent to stdout.
    EXPECT_EQ(out.str(), bytes) << "the program and nothing else";
    EXPECT_EQ(err.str(), kExampleMessages);

    const std::string exported = dir.file("export.txt");
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--export", exported, "--program", program}), 0);
    const std::string exportBytes = readBytes(exported);
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--export", "-", "--program", program}), 0);
    EXPECT_EQ(out.str(), exportBytes);
    EXPECT_EQ(readBytes(program), bytes);
    // program.txt and export.txt are all that is left in the folder, so no run leaves a further
    // file beside its outputs.
    EXPECT_EQ(dir.entries(), 2u);
}

TEST_F(CommandLine, OutputsThatAreInputsOrNoRegularFilesAreRefusedBeforeAnythingIsWritten)
{
    const std::string outer = dir.file("outer.txt");
    const std::string inner = dir.file("inner.txt");
    // Works on copies, because a run that failed to refuse would overwrite its own input.
    writeBytes(outer, readBytes(kOuter));
    writeBytes(inner, readBytes(kInner));
    ParObr par;
    const std::string params = dir.file("p.kzx");
    writeBytes(params, encodeParameters(par));
    ASSERT_EQ(::symlink("outer.txt", dir.file("outer-link.txt").c_str()), 0);
    // Opening a FIFO for writing waits until a reader opens it, so a run that opened it before
    // checking its type would hang instead of failing.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const std::string exported = dir.file("export.txt");
    const std::string sameInput = "Ошибка записи файла: Не удалось записать файл ";
    // Each pair reaches one file in another way: a dot in the path, a link, the same spelling, or
    // two outputs with one name. The message repeats each path as it was given, not in resolved
    // form.
    const struct {
        const char* name;
        std::vector<std::string> outputs; // --program, then --export
        std::string line;
    } cases[] = {
        {"program is the inner contour", {dir.path() + "/./inner.txt"},
         sameInput + dir.path() + "/./inner.txt: это тот же файл, что и входной файл " + inner},
        {"export is the outer contour through a link", {program, dir.file("outer-link.txt")},
         sameInput + dir.file("outer-link.txt") + ": это тот же файл, что и входной файл " + outer},
        {"program is the parameter file", {params}, sameInput + params + ": это тот же файл, что и входной файл " + params},
        {"program is a FIFO", {dir.file("fifo")},
         sameInput + dir.file("fifo") + ": это именованный канал (FIFO), а не обычный файл"},
        {"program is the export", {program, program},
         sameInput + program + ": это тот же файл, что и файл преобразованного контура (--export) " + program},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--outer", outer, "--inner", inner, "--params", params, "--program", c.outputs[0]};
        if (c.outputs.size() > 1)
            args.insert(args.end(), {"--export", c.outputs[1]});
        EXPECT_EQ(run(args), 1) << c.name;
        EXPECT_EQ(err.str(), c.line + "\n") << c.name;
        EXPECT_EQ(out.str(), "") << c.name;
        EXPECT_EQ(readBytes(outer), readBytes(kOuter)) << c.name;
        EXPECT_EQ(readBytes(inner), readBytes(kInner)) << c.name;
        EXPECT_EQ(readBytes(params), encodeParameters(par)) << c.name;
        EXPECT_FALSE(fs::exists(program)) << c.name;
        // The five entries are the two contours, the parameter file, the link and the FIFO; a
        // refused run adds nothing, not even a temporary file.
        EXPECT_EQ(dir.entries(), 5u) << c.name;
    }
}

// A text and the number expected from it; nullopt means that the text is refused.
struct LengthCase {
    const char* text;
    std::optional<double> value;
};

TEST(ParseLength, TakesAPointOrACommaAndNothingElse)
{
    const LengthCase cases[] = {
        {"15", 15},      {"0,5", 0.5},          {"0.5", 0.5},         {"-3", -3},          {"+2,25", 2.25},
        {"5.", 5},       {",5", 0.5},           {"-0", 0},            {"", std::nullopt},  {"-", std::nullopt},
        {",", std::nullopt}, {"1,2.3", std::nullopt}, {"1e3", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const LengthCase& c : cases) {
        const std::optional<double> v = parseLength(c.text);
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        if (v) {
            // -0 and 0 compare equal, so EXPECT_EQ would let a negative zero pass; the sign bit
            // has to be tested separately.
            EXPECT_FALSE(*v == 0 && std::signbit(*v)) << "no negative zero from \"" << c.text << '"';
        }
    }
    // Numbers beyond a double: plain decimal numbers all the same.
    EXPECT_EQ(parseLength(std::string(400, '9')), std::numeric_limits<double>::infinity());
    // Infinity instead of nullopt leaves the refusal to the range check, so the user reads about
    // the limit and not that the text is no number.
    EXPECT_EQ(parseLength("-" + std::string(400, '9')), -std::numeric_limits<double>::infinity());
    // This is 10 to the power of -401, below the smallest positive double, so it becomes 0 and is
    // still accepted.
    EXPECT_EQ(parseLength("0," + std::string(400, '0') + "1"), 0.0);
}

} // namespace
