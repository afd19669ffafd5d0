// The command-line mode: the same work steps as the window, the dialogs
// answered from the arguments, every message box one line on stderr.

#include "testfiles.h"
#include "commandline.h"
#include "messages.h"
#include "paramfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kExamples = EXAMPLES_DIR;
const std::string kOuter = kExamples + "/outer.txt";
const std::string kInner = kExamples + "/inner.txt";

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t countLines(const std::string& bytes)
{
    std::size_t n = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++n;
    return n;
}

class CommandLine : public ::testing::Test {
protected:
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

TEST_F(CommandLine, WritesTheProgramOfTheExample)
{
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program}), 0);

    EXPECT_EQ(err.str(), kExampleMessages);
    const std::string bytes = readBytes(program);
    const std::size_t frames = countLines(bytes);
    EXPECT_GT(frames, 1000u);
    EXPECT_EQ(bytes.compare(0, 10, "N      1 X"), 0);
    EXPECT_EQ(out.str(), "Программа обработки записана в файл " + program + ", кадров: " + std::to_string(frames) + "\n");
}

TEST_F(CommandLine, ExportAnswersTheQuestionYesAndWritesTheCorrectedContour)
{
    const std::string exported = dir.file("export.txt");
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--export", exported, "--program", program}), 0);
    EXPECT_EQ(err.str(), kExampleMessages) << "the question makes no line";
    EXPECT_EQ(countLines(readBytes(exported)), 241u + 2u);
    EXPECT_TRUE(fs::exists(program));
}

TEST_F(CommandLine, RefusedOuterContourEndsWithStatusOneAndNoProgram)
{
    const std::string outer = dir.file("open.txt");
    writeBytes(outer, "X0 Y0 Z0\r\nX10 Y-5 Z1\r\nX20 Y0 Z2\r\nX10 Y5 Z3\r\nX0 Y0 Z1");
    EXPECT_EQ(run({"--outer", outer, "--inner", kInner, "--program", program}), 1);
    EXPECT_EQ(err.str(),
              "Korvel: Сформированы массивы  XYZ  из наружного контура -  в нём имеется 5 строчек.\n"
              "Недопустимая ошибка в исходных данных: Первая точка и последняя не совпадают! Контур необходимо поправить.\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(program));
}

struct ValueCase {
    std::string option;
    std::string value;
    std::string line; // the one line on stderr
};

// "--start-offset 2,9".
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.option << ' ' << c.value;
}

// "StartOffset": the option in mixed case.
std::string optionName(const testing::TestParamInfo<ValueCase>& info)
{
    std::string name;
    bool upper = true;
    for (char ch : info.param.option) {
        if (ch == '-') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = false;
    }
    return name;
}

class RefusedValue : public CommandLine, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RefusedValue, IsReportedWithTheParametersMessage)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, c.option, c.value}), 1);
    EXPECT_EQ(err.str(), c.line + "\n");
    EXPECT_FALSE(fs::exists(program));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedValue,
    ::testing::Values(
        ValueCase{"--start-offset", "2,9", "Предупреждение пользователю: Величина спуска не может быть меньше 3 мм"},
        ValueCase{"--end-offset", "-20", "Предупреждение пользователю: Величина спуска не может быть меньше 3 мм"},
        ValueCase{"--start-deflection", "0.19", "Предупреждение пользователю: Величина прогиба не может быть меньше 0,2 мм"},
        ValueCase{"--end-deflection", "три", "Предупреждение пользователю: Величина прогиба не может быть меньше 0,2 мм"},
        ValueCase{"--depth", "-0.001", "Предупреждение пользователю: Величина врезания не может быть меньше 0 мм"},
        ValueCase{"--step", "1e-3", "Предупреждение пользователю: Шаг обработки не может быть меньше 0,1 мм"},
        ValueCase{"--max-step", "nan", "Предупреждение пользователю: Шаг программы ограничен расстоянием в 1 мм"}),
    optionName);

TEST_F(CommandLine, ValuesAtTheirLimitsAreAccepted)
{
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--start-offset", "3", "--end-offset",
                   "3,0", "--start-deflection", "0.2", "--end-deflection", "0,2", "--depth", "0", "--step", "0.1"}),
              0)
        << err.str();
    // With both steps at their limits the program would pass 32767 frames.
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--max-step", "1"}), 0) << err.str();
}

TEST_F(CommandLine, SingleOptionsOverrideTheParameterFileWhichOverridesTheDefaults)
{
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program}), 0);
    const std::string byDefaults = readBytes(program);

    // The file doubles the step along X: fewer cross-sections.
    ParObr par;
    par.SagObr = 1;
    const std::string params = dir.file("params.kzx");
    writeBytes(params, encodeParameters(par));
    const std::string fromFile = dir.file("from_file.txt");
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", fromFile, "--params", params}), 0);
    EXPECT_LT(countLines(readBytes(fromFile)), countLines(byDefaults));

    // --step puts the default back; the comma form is the same number.
    const std::string overridden = dir.file("overridden.txt");
    ASSERT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", overridden, "--params", params, "--step=0,5"}),
              0);
    EXPECT_EQ(readBytes(overridden), byDefaults);
}

TEST_F(CommandLine, ParameterFileThatCannotBeReadWholeStopsTheRun)
{
    const std::string shortFile = dir.file("short.kzx");
    writeBytes(shortFile, encodeParameters(ParObr{}).substr(0, 30));
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--params", shortFile}), 1);
    EXPECT_EQ(err.str(), "Korvel: Файл параметров " + shortFile
                             + " повреждён: в нём 30 байт вместо 58. Недостающие параметры остались по умолчанию.\n");

    const std::string missing = dir.file("missing.kzx");
    EXPECT_EQ(run({"--outer", kOuter, "--inner", kInner, "--program", program, "--params", missing}), 1);
    EXPECT_EQ(err.str(), "Korvel: Файл параметров не найден: " + missing + "\n");
    EXPECT_FALSE(fs::exists(program));
}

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

TEST_P(UsageError, PrintsTheReasonAndTheUsageWithStatusTwo)
{
    const UsageCase& c = GetParam();
    EXPECT_EQ(run(c.args), 2);
    EXPECT_EQ(err.str(), c.firstLine + "\n" + msg::kCliUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(program));
}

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
        UsageCase{"Repeated", {"--depth", "1", "--depth", "2"}, "korvel: параметр задан дважды: --depth"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLine, HelpExplainsEveryOption)
{
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(err.str(), "");
    const std::string help = out.str();
    EXPECT_EQ(help.rfind(msg::kCliUsage, 0), 0u);
    for (const char* option : {"--outer", "--inner", "--program", "--export", "--params", "--start-offset",
                               "--end-offset", "--start-deflection", "--end-deflection", "--depth", "--step",
                               "--max-step"})
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
}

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
            EXPECT_FALSE(*v == 0 && std::signbit(*v)) << "no negative zero from \"" << c.text << '"';
        }
    }
}

} // namespace
