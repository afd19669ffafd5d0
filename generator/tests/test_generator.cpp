// The program generator: whole program files against files derived by hand,
// the deflection check and its summary, and the runs it refuses.

#include "geometry.h"
#include "korvelmessages.h"
#include "obrabotka.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Pt {
    double x, y, z;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A closed rectangle in plan from X = 0 to X = length and Y = y1 to Y = y2 at
/// height z, run along Y = y1 first (or the other way round).
std::vector<Pt> rectangle(double length, double y1, double y2, double z, bool reversed = false)
{
    std::vector<Pt> p = {{0, y1, z}, {length, y1, z}, {length, y2, z}, {0, y2, z}, {0, y1, z}};
    if (reversed)
        p = {{0, y1, z}, {0, y2, z}, {length, y2, z}, {length, y1, z}, {0, y1, z}};
    return p;
}

/// The state ShFno2 leaves behind, set directly.
struct Trace {
    std::vector<Pt> contour;
    double VrMin, VrMax, KorXN, KorXK, VrZmin;
    double ProNah, ProKon, SagObr, SagDir;
};

void load(Obrabotka& o, const Trace& t)
{
    o.V.clear();
    for (const Pt& p : t.contour) {
        o.V.X.push_back(p.x);
        o.V.Y.push_back(p.y);
        o.V.Z.push_back(p.z);
    }
    o.V.count = std::int32_t(t.contour.size());
    o.VrMin = t.VrMin;
    o.VrMax = t.VrMax;
    o.KorXN = t.KorXN;
    o.KorXK = t.KorXK;
    o.VrZmin = t.VrZmin;
    o.par.ProNah = t.ProNah;
    o.par.ProKon = t.ProKon;
    o.par.SagObr = t.SagObr;
    o.par.SagDir = t.SagDir;
}

// One cross-section at X = 0.5 across a 10 mm trace at Z = -2.5, deflection 1:
// the arc of radius 13 centred 12 below the chord.
const Trace kOneSection{rectangle(1, -5, 5, -2.5), 0, 1, 0.5, 0.5, -2.5, 1, 3, 0.5, 5};
// Two cross-sections, X = 0.5 with deflection 1 (rising Y) and X = 1 with
// deflection 2.5 (falling Y): the arc of radius 6.25 centred 3.75 below.
const Trace kTwoSections{rectangle(1.5, -5, 5, -2.5), 0, 1.5, 0.5, 1, -2.5, 1, 2.5, 0.5, 5};
Trace reversedContour(Trace t)
{
    t.contour = rectangle(1.5, -5, 5, -2.5, true);
    return t;
}

class GeneratorTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korvel_gen_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        output = dir / "program.txt";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path output;
    Obrabotka o;
    ScriptedDialogs dialogs;
};

// ------------------------------------------------------------ whole files

struct FileCase {
    const char* name;
    Trace trace;
    const char* expectedFile;
    std::int16_t frames;
};

// Failures name the case.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class GeneratorFileTest : public GeneratorTest, public testing::WithParamInterface<FileCase> {};

TEST_P(GeneratorFileTest, WritesTheWholeProgram)
{
    const FileCase& c = GetParam();
    load(o, c.trace);
    dialogs.files.push_back(output.string());

    ASSERT_TRUE(o.VychPro(dialogs));

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.fileDialogsShown, 1);
    EXPECT_EQ(readFile(output), readFile(fs::path(TEST_DATA_DIR) / c.expectedFile));
    EXPECT_EQ(o.Nok, c.frames);
    EXPECT_EQ(o.StrP.size(), std::size_t(c.frames));
    EXPECT_EQ(o.MasPX.size(), std::size_t(c.frames));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorFileTest,
    testing::Values(FileCase{"OneSection", kOneSection, "gen_one_section.txt", 8},
                    FileCase{"TwoSectionsBothDirections", kTwoSections, "gen_two_sections.txt", 14},
                    // The side points come in the other order; the passes order them by Y.
                    FileCase{"TwoSectionsContourRunBackwards", reversedContour(kTwoSections), "gen_two_sections.txt",
                             14}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(GeneratorTest, CancelKeepsTheRoundedProgramAndASecondRunRepeatsIt)
{
    load(o, kTwoSections);

    EXPECT_FALSE(o.VychPro(dialogs));
    EXPECT_TRUE(fs::is_empty(dir));
    const std::vector<std::string> first = o.StrP;
    ASSERT_EQ(o.Nok, 14);
    EXPECT_EQ(o.MasPZ[2], -1.851);  // rounded in place
    EXPECT_EQ(o.StrP[9], "N     10 X1. Y1. Z-0.081");

    dialogs.files.push_back(output.string());
    EXPECT_TRUE(o.VychPro(dialogs));

    EXPECT_EQ(o.StrP, first);
    EXPECT_EQ(dialogs.fileDialogsShown, 2);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(readFile(output), readFile(fs::path(TEST_DATA_DIR) / "gen_two_sections.txt"));
}

// ------------------------------------------------------- deflection check

TEST_F(GeneratorTest, DeflectionCheckShowsOnceAndSummarisesTheLargest)
{
    // Deflections below zero, as only a parameter file can bring: the law
    // gives -3 at X = 0.5, -4 at 1, -3.556 at 1.5 and -2.222 at 2; all but
    // the one at 1 exceed both set values.
    load(o, Trace{rectangle(2.5, -5, 5, -2.5), 0, 2.5, 1, 1, -2.5, -4, -4, 0.5, 5});

    EXPECT_FALSE(o.VychPro(dialogs));  // the file dialog is cancelled

    const std::vector<ShownMessage> expected = {
        {"Текущий прогиб больше максимального. Прогиб = -3", MessageStyle::Information,
         "Некорректная работа программы"},
        {"Тек. прогиб больше допустимого в 3 кадрах программы и имеет макс-ное знач. при Х = 2 , равное Vpro = -2,222",
         MessageStyle::Information, "Некорректная работа программы"}};
    EXPECT_EQ(dialogs.shown, expected);
    EXPECT_EQ(dialogs.fileDialogsShown, 1);
    EXPECT_EQ(o.Nok, 1 + 4 * 6 + 1);
}

// ------------------------------------------------------------ tolerances

TEST_F(GeneratorTest, TinyNegativeRootAtTheChordEndCountsAsZero)
{
    // A half circle over the chord: at its far end the root's argument
    // comes out a few ulps below zero.
    const double y1 = -1.953, y2 = 6.923, z = -3.5, v = 4.438;
    double Ys = 0, Zs = 0, R = 0, Y0 = 0, Z0 = 0;
    ScriptedDialogs quiet;
    Выч3Точки(quiet, Ys, Zs, y1, z, y2, z, v);
    ВычпарамОкружности(quiet, R, Y0, Z0, y1, z, y2, z, Ys, Zs);
    const double q = R - (y2 - Y0) * (y2 - Y0);
    ASSERT_LT(q, 0);
    ASSERT_GE(q, -1e-9 * R);

    load(o, Trace{rectangle(1, y1, y2, z), 0, 1, 0.5, 0.5, z, v, v, 0.5, 5});
    dialogs.files.push_back(output.string());

    ASSERT_TRUE(o.VychPro(dialogs));
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(o.Nok, 8);
    EXPECT_EQ(o.StrP[6], "N      7 X0.5 Y6.923 Z-3.5");
    EXPECT_EQ(o.StrP[7], "N      8 X0.5 Y6.923 Z76.5");
}

TEST_F(GeneratorTest, LargestProgramHas32767Frames)
{
    // One cross-section of N + 2 = 32765 points, the approach and the retract.
    load(o, kOneSection);
    o.par.SagDir = 10 / 32762.5;

    EXPECT_FALSE(o.VychPro(dialogs));  // cancelled

    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(o.Nok, 32767);
    EXPECT_EQ(o.StrP.back(), "N  32767 X0.5 Y5. Z77.5");
}

// -------------------------------------------------------------- refusals

struct RefusalCase {
    const char* name;
    Trace trace;
    std::vector<ShownMessage> shown;
};

// Failures name the case.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Trace with(Trace t, double ProNah, double ProKon, double SagObr, double SagDir)
{
    t.ProNah = ProNah;
    t.ProKon = ProKon;
    t.SagObr = SagObr;
    t.SagDir = SagDir;
    return t;
}

const std::string kBadInput = "Недопустимая ошибка в исходных данных";
const std::string kBoundary = "Граница корректной работы программы!";
const std::string kFault = "Недопустимая ошибка в программе!";
const ShownMessage kBadSagObr{
    "Недопустимый шаг обработки: он должен быть конечным числом больше 0 мм. Программа обработки не вычислена.", MessageStyle::Error,
    kBadInput};
const ShownMessage kBadSagDir{
    "Недопустимый шаг в программе: он должен быть конечным числом больше 0 мм. Программа обработки не вычислена.",
    MessageStyle::Error, kBadInput};
const ShownMessage kBadProgib{"Недопустимый прогиб в начале или в конце следа: он должен быть конечным числом. "
                              "Программа обработки не вычислена.",
                              MessageStyle::Error, kBadInput};
const ShownMessage kTooManyFrames{"Программа обработки получается длиннее 32767 кадров (вместе с точкой отвода). "
                                  "Увеличьте шаг обработки или шаг в программе. Программа обработки не вычислена.",
                                  MessageStyle::Error, kBoundary};
const ShownMessage kCircle1{"В программе ВычпарамОкружности произошло деление на 0. Это недопустимо(1)",
                            MessageStyle::Information, "Ошибка в программе"};

class GeneratorRefusalTest : public GeneratorTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(GeneratorRefusalTest, ShowsWhyAndWritesNoProgram)
{
    const RefusalCase& c = GetParam();
    load(o, c.trace);
    dialogs.files.push_back(output.string());

    EXPECT_FALSE(o.VychPro(dialogs));

    EXPECT_EQ(dialogs.shown, c.shown);
    EXPECT_EQ(dialogs.fileDialogsShown, 0);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(o.Nok, 0);
    EXPECT_TRUE(o.StrP.empty());
    EXPECT_TRUE(o.MasPX.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorRefusalTest,
    testing::Values(
        RefusalCase{"ZeroMachiningStep", with(kOneSection, 1, 3, 0, 5), {kBadSagObr}},
        RefusalCase{"NegativeMachiningStep", with(kOneSection, 1, 3, -0.5, 5), {kBadSagObr}},
        RefusalCase{"MachiningStepNotANumber", with(kOneSection, 1, 3, kNaN, 5), {kBadSagObr}},
        RefusalCase{"MachiningStepInfinite", with(kOneSection, 1, 3, kInf, 5), {kBadSagObr}},
        // The refusal comes before any cross-section: the contour does not matter.
        RefusalCase{"MachiningStepTooSmallToMoveX",
                    Trace{rectangle(1, -5, 5, -2.5), 32, 33, 32.5, 32.5, -2.5, 1, 3, 1e-20, 5},
                    {{"Шаг обработки 1E-20 мм слишком мал: координата Х сечений от него не меняется. Программа "
                      "обработки не вычислена.",
                      MessageStyle::Error, kBadInput}}},
        RefusalCase{"ZeroProgramStep", with(kOneSection, 1, 3, 0.5, 0), {kBadSagDir}},
        RefusalCase{"NegativeProgramStep", with(kOneSection, 1, 3, 0.5, -1), {kBadSagDir}},
        RefusalCase{"ProgramStepNotANumber", with(kOneSection, 1, 3, 0.5, kNaN), {kBadSagDir}},
        RefusalCase{"DeflectionNotANumber", with(kOneSection, kNaN, 3, 0.5, 5), {kBadProgib}},
        RefusalCase{"DeflectionInfinite", with(kOneSection, 1, -kInf, 0.5, 5), {kBadProgib}},
        RefusalCase{"TraceTooShort",
                    Trace{rectangle(0.6, -5, 5, -2.5), 0, 0.6, 0.3, 0.3, -2.5, 1, 3, 0.5, 5},
                    {{"След слишком короткий для шага обработки 0,5 мм: от Х = 0 до Х = 0,6 не помещается ни одного "
                      "сечения. Программа обработки не вычислена.",
                      MessageStyle::Error, kBadInput}}},
        RefusalCase{"StepCountBeyond16Bits",
                    with(kOneSection, 1, 3, 0.5, 1e-4),
                    {{"Сечение при Х = 0,5 шириной 10 мм не делится на шаги по 0,0001 мм: получается больше 32767 "
                      "шагов. Увеличьте шаг в программе. Программа обработки не вычислена.",
                      MessageStyle::Error, kBoundary}}},
        // One frame more than LargestProgramHas32767Frames.
        RefusalCase{"OneFrameTooMany", with(kOneSection, 1, 3, 0.5, 10 / 32763.5), {kTooManyFrames}},
        RefusalCase{"TooManyCrossSections",
                    Trace{rectangle(1000, -5, 5, -2.5), 0, 1000, 15, 980, -2.5, 2, 3, 0.1, 5},
                    {kTooManyFrames}},
        // No deflection: the circle fails and leaves R = 0 of the run's start.
        RefusalCase{"NegativeRoot",
                    with(kOneSection, 0, 0, 0.5, 5),
                    {kCircle1,
                     {"Дуга сечения при Х = 0,5 не строится: под корнем отрицательное число. Программа обработки не "
                      "вычислена.",
                      MessageStyle::Error, kFault}}},
        // A deflection so large that the circle's terms overflow.
        RefusalCase{"ArcOverflows",
                    with(kOneSection, 1e200, 3, 0.5, 5),
                    {{"Дуга сечения при Х = 0,5 не строится: её точки вышли за пределы допустимых чисел. Программа "
                      "обработки не вычислена.",
                      MessageStyle::Error, kFault}}},
        // A deflection that puts the upper arc beyond the range of the file.
        RefusalCase{"CoordinateCannotBeRounded",
                    with(kOneSection, 1e7, 3, 0.5, 5),
                    {{msg::kCoordinate + "Z" + msg::kCoordinateFrame + "2" + msg::kCoordinateNotRoundable,
                      MessageStyle::Error, kBoundary}}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(GeneratorTest, FailedCircleLeavesAnArcThatMissesTheWiderSection)
{
    // X = 0.5 is 10 mm wide with deflection 1; X = 1 is 40 mm wide without
    // deflection, so its circle fails and the radius 13 of X = 0.5 stays.
    load(o, Trace{{{0, -5, -2.5},
                   {0.5, -5, -2.5},
                   {1, -20, -2.5},
                   {1.5, -20, -2.5},
                   {1.5, 20, -2.5},
                   {1, 20, -2.5},
                   {0.5, 5, -2.5},
                   {0, 5, -2.5},
                   {0, -5, -2.5}},
                  0, 1.5, 0.5, 1, -2.5, 1, 0, 0.5, 5});
    dialogs.files.push_back(output.string());

    EXPECT_FALSE(o.VychPro(dialogs));

    const std::vector<ShownMessage> expected = {
        kCircle1,
        {"Дуга сечения при Х = 1 не строится: под корнем отрицательное число. Программа обработки не вычислена.",
         MessageStyle::Error, kFault}};
    EXPECT_EQ(dialogs.shown, expected);
    EXPECT_EQ(dialogs.fileDialogsShown, 0);
    EXPECT_EQ(o.Nok, 0);
}

} // namespace
