// Editing the machining parameters by keys, and their file Sohrp.kzx.

#include "testfiles.h"
#include "korvelmessages.h"
#include "parameters.h"
#include "paramfile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Test failures print a message through this overload, which googletest finds by
// argument-dependent lookup. It therefore stands at global scope, outside the unnamed namespace
// below, and is static so that it stays local to this test. The style is printed as its number,
// followed by title and text.
static void PrintTo(const ShownMessage& m, std::ostream* os)
{
    *os << "{" << int(m.style) << ", \"" << m.title << "\", \"" << m.text << "\"}";
}

namespace {

// Positions of the parameters in ParObr and in ParamEditor::captions. The order must match both,
// since one value indexes par[...] and captions[...] alike. The enum is unscoped so that it
// converts to int without a cast.
enum Index { StNah, StKon, ProNah, ProKon, Vrez, SagObr, SagDir };

const std::string kWarning = "Предупреждение пользователю";

ShownMessage warning(const std::string& text)
{
    return {text, MessageStyle::Information, kWarning};
}

// The text comes from contactText() itself, so the key cases check only that the box appears with
// this title and style. The wording is checked in ContactBoxNamesTheProgramAndHasTheFixedMiddle.
ShownMessage contactBox()
{
    return {contactText(), MessageStyle::Information, "Окно связи с разработчиком"};
}

// ---------------------------------------------------------------------------
// Key presses on a parameter button.

struct KeyCase {
    const char* name;
    Index param;
    // Put straight into the parameter, so it may be a value that keys alone could not produce,
    // such as 15.25 or NaN.
    double start;
    // Editing mode: 1 makes keys add, 2 makes them subtract.
    std::int16_t sost;
    std::string keys; // character codes, pressed in order
    // Compared bit by bit with the value left after the last key.
    double expected;
    // Expected boxes in the order they are shown, over all presses of the case; empty means that
    // no box may appear.
    std::vector<ShownMessage> messages;
    // True if any press of the case changed the value; a warning alone does not enable it.
    bool sohrAfter; // Sohr starts disabled
    // Complete button text after the last key, with a decimal comma and no trailing zeros.
    std::string caption;
};

// Failures name the case.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyPress : public ::testing::TestWithParam<KeyCase> {};

// Replays the keys of one case on a fresh editor and compares everything a press can touch: the
// value, the boxes, Sohr, the button's caption and the other six parameters.
TEST_P(KeyPress, ChangesValueCaptionAndSohr)
{
    const KeyCase& c = GetParam();
    ParObr par;
    ParamEditor editor(par);
    // The editor works on this same par object, so a value written here after construction is what
    // the next key starts from. The caption still shows the default until a key rewrites it.
    par[c.param] = c.start;
    editor.Sost = c.sost;
    // The editor starts with Sohr enabled; it is switched off so that a key enabling it can be
    // seen.
    editor.sohrEnabled = false;
    ScriptedDialogs dialogs;

    // Plain char may be signed, so the cast keeps the code passed to keyPress from being negative.
    for (char key : c.keys)
        editor.keyPress(c.param, static_cast<unsigned char>(key), dialogs);

    // Comparing bits also tells 0 from -0.0, which == treats as equal, and would let NaN match
    // itself. The values are streamed because the bit patterns in a failure would be unreadable.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(par[c.param]), std::bit_cast<std::uint64_t>(c.expected))
        << par[c.param] << " instead of " << c.expected;
    EXPECT_EQ(dialogs.shown, c.messages);
    EXPECT_EQ(editor.sohrEnabled, c.sohrAfter);
    EXPECT_EQ(editor.captions[c.param], c.caption);
    // The others were not touched by the case, so they must still equal those of a fresh ParObr.
    for (int i = 0; i < ParObr::kCount; ++i) {
        if (i != c.param) {
            EXPECT_EQ(par[i], ParObr{}[i]) << "parameter " << i << " changed too";
        }
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A space moves the value by 1 and "1" by 0.1. The limit is tested on the raw result, then the
// value is rounded to tenths: 0.3 - 0.1 warns although it ends as 0.2, and 1.2 - 1 does the same.
// Reaching a limit exactly gives no warning, as with 0.5 taken down four times to 0.1; a fifth
// press would give 0, so it warns and leaves 0.1. Sohr follows a change of value: 3 - 1 is put
// back to 3 and leaves it disabled. NaN goes to the lower limit, infinity to the upper.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPress,
    ::testing::Values(
        KeyCase{"SpaceIncreasesByOne", StNah, 15, 1, " ", 16, {}, true, "Величина отступа в начале следа = 16 мм"},
        KeyCase{"OneIncreasesByATenth", SagDir, 5, 1, "1", 5.1, {}, true, "Шаг в программе (max) = 5,1 мм"},
        KeyCase{"AtTheLimitStaysWithMessage", StKon, 3, 2, " ", 3,
                {warning("Величина спуска не может быть меньше 3 мм")}, false,
                "Величина отступа в конце следа = 3 мм"},
        KeyCase{"DownToTheLimitWithoutMessage", SagObr, 0.5, 2, "1111", 0.1, {}, true, "Шаг обработки = 0,1 мм"},
        KeyCase{"FifthStepBelowTheLimit", SagObr, 0.5, 2, "11111", 0.1,
                {warning("Шаг обработки не может быть меньше 0,1 мм")}, true, "Шаг обработки = 0,1 мм"},
        // 0.3 - 0.1 is 0.19999999999999998: below the limit before rounding.
        KeyCase{"DifferenceJustBelowTheLimit", ProNah, 0.3, 2, "1", 0.2,
                {warning("Величина прогиба не может быть меньше 0,2 мм")}, true,
                "Величина прогиба в начале следа = 0,2 мм"},
        KeyCase{"SpaceFarBelowTheLimit", ProKon, 1.2, 2, " ", 0.2,
                {warning("Величина прогиба не может быть меньше 0,2 мм")}, true,
                "Величина прогиба в конце следа = 0,2 мм"},
        KeyCase{"ZeroDepthIsAccepted", Vrez, 0.1, 2, "1", 0, {}, true, "Глубина врезания в тело заготовки = 0 мм"},
        KeyCase{"BelowZeroDepth", Vrez, 0, 2, "1", 0,
                {warning("Величина врезания не может быть меньше 0 мм")}, false,
                "Глубина врезания в тело заготовки = 0 мм"},
        KeyCase{"ProgramStepBelowOne", SagDir, 1.5, 2, " ", 1,
                {warning("Шаг программы ограничен расстоянием в 1 мм")}, true, "Шаг в программе (max) = 1 мм"},
        // 15.25 from the file: 152.5 is halfway and goes to the even 152.
        KeyCase{"EqualsRoundsTieToEven", StNah, 15.25, 1, "=", 15.2, {contactBox()}, true,
                "Величина отступа в начале следа = 15,2 мм"},
        KeyCase{"SpaceRoundsTieToEven", ProNah, 2.25, 1, " ", 3.2, {}, true,
                "Величина прогиба в начале следа = 3,2 мм"},
        KeyCase{"EqualsLeavesAValueOnTheGrid", StNah, 15, 2, "=", 15, {contactBox()}, false,
                "Величина отступа в начале следа = 15 мм"},
        KeyCase{"EqualsCorrectsAValueBelowTheLimit", StNah, 2, 1, "=", 3,
                {contactBox(), warning("Величина спуска не может быть меньше 3 мм")}, true,
                "Величина отступа в начале следа = 3 мм"},
        KeyCase{"NotANumberFromTheFileBecomesTheLimit", SagObr, kNaN, 1, " ", 0.1,
                {warning("Шаг обработки не может быть меньше 0,1 мм")}, true, "Шаг обработки = 0,1 мм"},
        KeyCase{"TooLargeToRoundBecomesTheLargest", StKon, 3e9, 1, "1", kMaxParameter,
                {warning("Величина не может быть больше 214748364,7 мм")}, true,
                "Величина отступа в конце следа = 214748364,7 мм"},
        KeyCase{"InfinityBecomesTheLargest", ProKon, kInf, 2, " ", kMaxParameter,
                {warning("Величина не может быть больше 214748364,7 мм")}, true,
                "Величина прогиба в конце следа = 214748364,7 мм"},
        KeyCase{"LargestStillRounds", Vrez, 214748363.7, 1, " ", kMaxParameter, {}, true,
                "Глубина врезания в тело заготовки = 214748364,7 мм"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// An ignored key must return before any work: no box, no change of value or Sohr, and no refresh
// of the caption.
TEST(KeyPressIgnored, OtherKeysChangeNothingAndWriteNoCaption)
{
    ParObr par;
    ParamEditor editor(par);
    editor.sohrEnabled = false;
    ScriptedDialogs dialogs;
    // "=" counts on VotsNah only; "2", letters, Enter, Tab, Backspace and
    // Escape never.
    const std::vector<std::pair<Index, int>> presses = {
        {StKon, '='}, {SagDir, '='}, {StNah, '2'}, {ProNah, 'a'}, {ProKon, 'X'},
        {Vrez, 13},   {SagObr, 9},                          {SagDir, 8},   {StNah, 27},  {StNah, '+'},
    };
    // A marker no caption could have by itself. Without it, a key that rewrote the caption with
    // the same default text would go unnoticed.
    for (int i = 0; i < ParObr::kCount; ++i)
        editor.captions[i] = "unwritten";
    for (auto [param, code] : presses)
        editor.keyPress(param, code, dialogs);

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(editor.sohrEnabled);
    for (int i = 0; i < ParObr::kCount; ++i) {
        EXPECT_EQ(par[i], ParObr{}[i]);
        EXPECT_EQ(editor.captions[i], "unwritten");
    }
}

// Sohr records that a key changed something, not that the values differ from earlier ones. The
// value runs 20, 19, 18, then after Perebor 19, 20, and Sohr is still enabled although the
// parameter is back where it began.
TEST(KeyPressIgnored, KeyNeverDisablesSohr)
{
    ParObr par;
    ParamEditor editor(par);
    editor.Sost = kSostDecrease;
    ScriptedDialogs dialogs;
    editor.keyPress(StKon, ' ', dialogs); // 20 -> 19
    editor.keyPress(StKon, ' ', dialogs); // 19 -> 18
    editor.Perebor();
    editor.keyPress(StKon, ' ', dialogs); // 18 -> 19
    editor.keyPress(StKon, ' ', dialogs); // back at 20, Sohr stays enabled
    EXPECT_EQ(par.StKon, 20);
    EXPECT_TRUE(editor.sohrEnabled);
}

// ---------------------------------------------------------------------------
// Perebor, Stan and the captions.

const std::vector<std::string> kDefaultCaptions = {
    "Величина отступа в начале следа = 15 мм", "Величина отступа в конце следа = 20 мм",
    "Величина прогиба в начале следа = 2 мм",  "Величина прогиба в конце следа = 3 мм",
    "Глубина врезания в тело заготовки = 3 мм", "Шаг обработки = 0,5 мм",
    "Шаг в программе (max) = 5 мм",
};

// No update call is needed after construction: the constructor fills all seven captions from the
// values in par.
TEST(Editor, StartsInIncreaseModeWithTheDefaultCaptions)
{
    ParObr par;
    const ParamEditor editor(par);
    EXPECT_EQ(editor.Sost, 1);
    EXPECT_EQ(editor.pereborCaption, "Увеличить");
    EXPECT_TRUE(editor.sohrEnabled);
    EXPECT_EQ(std::vector<std::string>(editor.captions.begin(), editor.captions.end()), kDefaultCaptions);
}

// Sohr is disabled first to show that a change of mode does not count as a change of the
// parameters.
TEST(Editor, PereborTogglesModeAndCaptionOnly)
{
    ParObr par;
    ParamEditor editor(par);
    editor.sohrEnabled = false;
    editor.Perebor();
    EXPECT_EQ(editor.Sost, 2);
    EXPECT_EQ(editor.pereborCaption, "Уменьшить");
    editor.Perebor();
    EXPECT_EQ(editor.Sost, 1);
    EXPECT_EQ(editor.pereborCaption, "Увеличить");
    EXPECT_FALSE(editor.sohrEnabled);
}

// Stan is tried twice: on untouched defaults, where it still enables Sohr, and on seven altered
// values in decrease mode, where it restores values and captions but leaves the mode and its
// caption alone.
TEST(Editor, StanRestoresDefaultsAndEnablesSohrEvenWhenUnchanged)
{
    ParObr par;
    ParamEditor editor(par);
    editor.sohrEnabled = false;
    editor.Stan();
    EXPECT_TRUE(editor.sohrEnabled);

    // Assigning to par changes the values the editor sees but not its captions, so the update call
    // follows. The captions then differ from the defaults, and Stan has to rewrite them for the
    // check below to pass.
    par = {17.5, 3, 0.2, 9, 0, 1.5, 12};
    editor.Обновление_кнопок();
    editor.Perebor();
    editor.sohrEnabled = false;
    editor.Stan();
    for (int i = 0; i < ParObr::kCount; ++i)
        EXPECT_EQ(par[i], ParObr{}[i]);
    EXPECT_EQ(std::vector<std::string>(editor.captions.begin(), editor.captions.end()), kDefaultCaptions);
    EXPECT_TRUE(editor.sohrEnabled);
    EXPECT_EQ(editor.Sost, 2) << "Stan keeps the editing mode";
    EXPECT_EQ(editor.pereborCaption, "Уменьшить");
}

// The limits are applied by keyPress, not when captions are refreshed. Here 1 is below the limit
// of 3, -2 below 0.2 and 0.05 below 0.1, yet each is shown as it is and stays in par. 15.25 keeps
// both decimals, while a key press would round it to 15.2.
TEST(Editor, UpdateWritesValuesUncheckedAndUnrounded)
{
    ParObr par{15.25, 1, -2, 3, 3, 0.05, 5};
    ParamEditor editor(par);
    editor.Обновление_кнопок();
    EXPECT_EQ(editor.captions[StNah], "Величина отступа в начале следа = 15,25 мм");
    EXPECT_EQ(editor.captions[StKon], "Величина отступа в конце следа = 1 мм");
    EXPECT_EQ(editor.captions[ProNah], "Величина прогиба в начале следа = -2 мм");
    EXPECT_EQ(editor.captions[SagObr], "Шаг обработки = 0,05 мм");
    EXPECT_EQ(par.StKon, 1);
    EXPECT_EQ(par.SagObr, 0.05);
}

// NaN and either infinity have no decimal form, so the caption carries words in place of the
// number. The values are set before the editor is built, as the constructor writes these captions.
TEST(Editor, ValueFromTheFileThatIsNoNumberIsShownAsSuch)
{
    ParObr par;
    par.Vrez = kNaN;
    par.SagDir = -kInf;
    ParamEditor editor(par);
    EXPECT_EQ(editor.captions[Vrez], "Глубина врезания в тело заготовки = не число мм");
    EXPECT_EQ(editor.captions[SagDir], "Шаг в программе (max) = не число мм");
}

TEST(Editor, ContactBoxNamesTheProgramAndHasTheFixedMiddle)
{
    const std::string text = contactText();
    const std::string middle =
        "при профилировании замкнутого контура по окружности и для дальнейшей обработки на станке с ЧПУ. ";
    // The position is used as an index further down, so a missing middle part has to end the test
    // here.
    const auto at = text.find(middle);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, 0u);
    EXPECT_EQ(text[at - 1], ' ') << "the author line ends in a blank";
    EXPECT_LT(at + middle.size(), text.size()) << "a contact line follows";
    EXPECT_NE(text.find("Korvel"), std::string::npos);
    EXPECT_NE(text.find("TraceMachining"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

// ---------------------------------------------------------------------------
// The parameter file.

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so callers can read it at once. Opening it this way also empties an existing file. A
    // failure to open is silent.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets its own fixture and so its own folder; no parameter file is left over from
// another test. The file does not exist until a test writes it.
class ParamFile : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so it must stay declared after it: members are initialised in the
    // order of declaration.
    std::string path = parameterFilePath(dir.path());
    ScriptedDialogs dialogs;
};

TEST_F(ParamFile, LivesBesideTheProgram)
{
    EXPECT_EQ(parameterFilePath("/opt/korvel"), "/opt/korvel/Sohrp.kzx");
    EXPECT_EQ(parameterFilePath("/opt/korvel/"), "/opt/korvel/Sohrp.kzx");
}

// Fixes the layout on disk, so that files saved earlier stay readable: a mark of 2 bytes and 7
// doubles of 8 bytes, 2 + 7 * 8 = 58 in all. A successful save also disables Sohr.
TEST_F(ParamFile, DefaultsAreWrittenAsMarkAndSevenLittleEndianDoubles)
{
    bool sohr = true;
    ASSERT_TRUE(Сохранить_параметры(path, ParObr{}, sohr, dialogs));
    EXPECT_FALSE(sohr);
    EXPECT_TRUE(dialogs.shown.empty());

    // The lengths are given explicitly because the data contains zero bytes, at which a string
    // built from a bare literal would end.
    const std::string expected = std::string("\x01\x00", 2)
                                 + std::string("\x00\x00\x00\x00\x00\x00\x2E\x40", 8)  // 15
                                 + std::string("\x00\x00\x00\x00\x00\x00\x34\x40", 8)  // 20
                                 + std::string("\x00\x00\x00\x00\x00\x00\x00\x40", 8)  // 2
                                 + std::string("\x00\x00\x00\x00\x00\x00\x08\x40", 8)  // 3
                                 + std::string("\x00\x00\x00\x00\x00\x00\x08\x40", 8)  // 3
                                 + std::string("\x00\x00\x00\x00\x00\x00\xE0\x3F", 8)  // 0.5
                                 + std::string("\x00\x00\x00\x00\x00\x00\x14\x40", 8); // 5
    ASSERT_EQ(expected.size(), kParamFileSize);
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(encodeParameters(ParObr{}), expected);
}

// The values are chosen to expose any rounding, clamping or conversion through text: one off the
// tenths grid, a negative zero, the smallest subnormal double, and numbers far outside the limits
// that keys enforce. Saving and loading must pass them all through.
TEST_F(ParamFile, SaveAndLoadGiveTheValuesBackBitForBit)
{
    ParObr saved{15.25, 0.1 + 0.2, -0.0, 4.9406564584124654e-324, -1e300, 0.30000000000000004, 123456.7};
    bool sohr = true;
    ASSERT_TRUE(Сохранить_параметры(path, saved, sohr, dialogs));

    ParObr loaded;
    // Saving has just cleared the flag; it is set again so that the check below sees loading clear
    // it too.
    sohr = true;
    EXPECT_EQ(Загрузить_параметры(path, loaded, sohr, dialogs), ParamLoad::Loaded);
    for (int i = 0; i < ParObr::kCount; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(loaded[i]), std::bit_cast<std::uint64_t>(saved[i])) << i;
    EXPECT_FALSE(sohr);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Loading skips the first two bytes without checking them, so a file with another mark but the
// right length is accepted.
TEST_F(ParamFile, MarkIsIgnored)
{
    ParObr values{4, 5, 6, 7, 8, 9, 10};
    std::string bytes = encodeParameters(values);
    bytes[0] = '\x7F';
    bytes[1] = '\xFF';
    writeBytes(path, bytes);

    ParObr loaded;
    bool sohr = true;
    EXPECT_EQ(Загрузить_параметры(path, loaded, sohr, dialogs), ParamLoad::Loaded);
    for (int i = 0; i < ParObr::kCount; ++i)
        EXPECT_EQ(loaded[i], values[i]);
    EXPECT_FALSE(sohr);
}

// With no file the values already in par are kept, 99 here rather than the default 15. Sohr stays
// enabled and no box is shown, as this is the normal state before the first save.
TEST_F(ParamFile, MissingFileIsNoFailure)
{
    ParObr par;
    par.StNah = 99;
    bool sohr = true;
    EXPECT_EQ(Загрузить_параметры(path, par, sohr, dialogs), ParamLoad::Missing);
    EXPECT_EQ(par.StNah, 99);
    EXPECT_TRUE(sohr);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Loading is all or nothing and is decided by the size alone: only 58 bytes are accepted. The
// contents differ from the defaults, so a loader that filled par before noticing the wrong length
// would be caught, for instance by the 14-byte case, which holds a complete StNah of 7.5.
TEST_F(ParamFile, FileOfAnyOtherSizeKeepsEveryDefaultAndSaysItIsDamaged)
{
    const std::string whole = encodeParameters(ParObr{7.5, 8.5, 9.5, 1, 1, 1, 1});
    std::string program;
    for (int j = 1; program.size() < 76774; ++j)
        program += "N" + std::string(7 - std::to_string(j).size(), ' ') + std::to_string(j) + " X32.5 Y2.124 Z96.91\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the mark alone", whole.substr(0, 2)},
        {"the mark, StNah and half of StKon", whole.substr(0, 14)},
        {"one byte short", whole.substr(0, 57)},
        {"one byte more", whole + "x"},
        {"the values twice", whole + whole},
        {"a program saved over it", program},
    };
    for (const auto& c : cases) {
        writeBytes(path, c.bytes);
        ParObr par;
        bool sohr = true;
        // The dialogs object is shared by all cases of the loop; without clearing, the messages of
        // earlier cases would pile up in the comparison.
        dialogs.shown.clear();
        EXPECT_EQ(Загрузить_параметры(path, par, sohr, dialogs), ParamLoad::Failed) << c.name;
        for (int i = 0; i < ParObr::kCount; ++i)
            EXPECT_EQ(par[i], ParObr{}[i]) << c.name << ": value " << i;
        EXPECT_TRUE(sohr) << c.name;
        const std::vector<ShownMessage> expected = {
            {"Файл параметров " + path + " повреждён: в нём " + std::to_string(c.bytes.size())
                 + " байт вместо 58. Параметры остались по умолчанию.",
             MessageStyle::Plain, ""}};
        EXPECT_EQ(dialogs.shown, expected) << c.name;
    }
}

// Something exists at the path but cannot be read as a file, so the result is Failed with a
// message, unlike a missing file, which is silent. The values and Sohr stay as they were.
TEST_F(ParamFile, UnreadableFileNamesTheFileAndTheSystemsDescription)
{
    fs::create_directory(path); // a folder where the file should be
    ParObr par;
    bool sohr = true;
    EXPECT_EQ(Загрузить_параметры(path, par, sohr, dialogs), ParamLoad::Failed);
    EXPECT_TRUE(sohr);
    EXPECT_EQ(par.StNah, 15);
    const std::vector<ShownMessage> expected = {
        {"Не удалось прочитать файл параметров " + path + ": это каталог, а не обычный файл", MessageStyle::Plain, ""}};
    EXPECT_EQ(dialogs.shown, expected);
}

TEST_F(ParamFile, FolderThatCannotBeSearchedIsAFailureNotAMissingFile)
{
    const fs::path loop = fs::path(dir.path()) / "loop";
    // The link points to itself, so resolving any path through it fails for every user, root
    // included. A folder without permissions would not stop root.
    fs::create_symlink(loop, loop); // every look inside it fails with ELOOP
    ParObr par;
    bool sohr = true;
    const std::string inLoop = parameterFilePath(loop.string());
    EXPECT_EQ(Загрузить_параметры(inLoop, par, sohr, dialogs), ParamLoad::Failed);
    EXPECT_TRUE(sohr);
    const std::vector<ShownMessage> expected = {
        {"Не удалось прочитать файл параметров " + inLoop + ": Слишком много уровней символьных ссылок", MessageStyle::Plain, ""}};
    EXPECT_EQ(dialogs.shown, expected);
}

// The old file is longer than the new 58 bytes. If it were overwritten without being cut, its tail
// would remain and the next load would reject the file for its size.
TEST_F(ParamFile, SaveReplacesALongerOldFileWhole)
{
    writeBytes(path, std::string(200, 'x'));
    bool sohr = true;
    ASSERT_TRUE(Сохранить_параметры(path, ParObr{}, sohr, dialogs));
    EXPECT_EQ(readBytes(path), encodeParameters(ParObr{}));
}

// The create-folder argument is left out here, so the missing folder is not made and the save
// fails. Sohr is disabled all the same; the return value and the box are what tell the caller of
// the failure.
TEST_F(ParamFile, FailedSaveNamesTheFileAndTheSystemsDescriptionAndStillDisablesSohr)
{
    const std::string nowhere = dir.file("no such folder/Sohrp.kzx");
    bool sohr = true;
    EXPECT_FALSE(Сохранить_параметры(nowhere, ParObr{}, sohr, dialogs));
    EXPECT_FALSE(sohr);
    const std::vector<ShownMessage> expected = {
        {"Не удалось сохранить параметры в файл " + nowhere + ": Нет такого файла или каталога", MessageStyle::Plain, ""}};
    EXPECT_EQ(dialogs.shown, expected);
    EXPECT_FALSE(fs::exists(nowhere));
}

// With the last argument true, both missing levels, config and korvel, are made before the file is
// written.
TEST_F(ParamFile, SaveCreatesTheUserFolderWhenAsked)
{
    const std::string nested = dir.file("config/korvel/Sohrp.kzx");
    bool sohr = true;
    ASSERT_TRUE(Сохранить_параметры(nested, ParObr{}, sohr, dialogs, true));
    EXPECT_EQ(readBytes(nested), encodeParameters(ParObr{}));
    EXPECT_TRUE(dialogs.shown.empty());

    // A file where the folder should be: the folder cannot be made.
    const std::string blocked = dir.write("plain", "x") + "/korvel/Sohrp.kzx";
    EXPECT_FALSE(Сохранить_параметры(blocked, ParObr{}, sohr, dialogs, true));
    // Ends the test if there is no message, as the next line reads element 0.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Не удалось сохранить параметры в файл " + blocked + ": Это не каталог");
}

// Which file the window uses; "writable" is injected, since root may write
// into any folder.
TEST_F(ParamFile, WritableProgramFolderKeepsTheFileBesideTheProgram)
{
    const std::string program = dir.file("bin"), user = dir.file("config");
    fs::create_directory(program);
    // With a writable program folder the same file is read and written, and the user folder is not
    // used even though one was given.
    const ParamFileLocation here = chooseParameterFile(program, user, [](const std::string&) { return true; });
    EXPECT_EQ(here.readPath, parameterFilePath(program));
    EXPECT_EQ(here.writePath, parameterFilePath(program));
    EXPECT_FALSE(here.createFolder);

    // Without a user folder the file beside the program is all there is.
    const ParamFileLocation only = chooseParameterFile(program, "", [](const std::string&) { return false; });
    EXPECT_EQ(only.readPath, parameterFilePath(program));
    EXPECT_EQ(only.writePath, parameterFilePath(program));
}

// A folder counts as installed if it is a bin folder with a regular file
// share/applications/korvel.desktop beside it, or if it is the install prefix's bin folder. Each
// false case lacks one part of that. An installed program uses the user folder even when its own
// folder is writable, so root and ordinary users get the same behaviour.
TEST_F(ParamFile, InstalledProgramKeepsItsFileInTheUserFolderWhoeverRunsIt)
{
    const std::string d = dir.path();
    for (const char* folder : {"usr/bin", "usr/share/applications", "local/bin", "build/generator", "home/bin",
                               "opt/libexec", "opt/share/applications", "odd/bin", "odd/share/applications/korvel.desktop"})
        fs::create_directories(dir.file(folder));
    writeBytes(dir.file("usr/share/applications/korvel.desktop"), "[Desktop Entry]\n");
    writeBytes(dir.file("opt/share/applications/korvel.desktop"), "[Desktop Entry]\n");
    // The target of the link is relative and is resolved from the folder that holds the link, so
    // it leads to usr/bin inside the temporary folder.
    fs::create_directory_symlink("usr/bin", dir.file("usr-bin-link"));
    const std::string localBin = dir.file("local/bin"); // the build's own install prefix
    const struct {
        const char* name;
        std::string folder;
        bool installed;
    } cases[] = {
        {"a package or cmake --install: bin beside share/applications/korvel.desktop", d + "/usr/bin", true},
        {"the same folder through a link", d + "/usr-bin-link", true},
        {"the same folder spelt otherwise", d + "/usr/share/../bin/.", true},
        {"the install prefix the build was made for", localBin, true},
        {"a build folder", d + "/build/generator", false},
        {"a bin folder of the user's own", d + "/home/bin", false},
        {"beside a desktop entry, but no bin folder", d + "/opt/libexec", false},
        {"a desktop entry that is a folder", d + "/odd/bin", false},
        {"a folder that is not there", d + "/gone/bin", false},
    };
    const std::string user = dir.file("config/korvel");
    auto writable = [](const std::string&) { return true; }; // as for root
    for (const auto& c : cases) {
        EXPECT_EQ(installedProgramFolder(c.folder, localBin), c.installed) << c.name;
        // A valid file is placed beside the program to show that an installed program passes over
        // it. For the folder that is not there the write simply fails, and the removal at the end
        // of the loop finds nothing, which is no error.
        writeBytes(parameterFilePath(c.folder), encodeParameters(ParObr{}));
        const ParamFileLocation place = chooseParameterFile(c.folder, user, writable, localBin);
        if (c.installed) {
            // Neither written nor read beside the program, even where a file is there.
            EXPECT_EQ(place.readPath, parameterFilePath(user)) << c.name;
            EXPECT_EQ(place.writePath, parameterFilePath(user)) << c.name;
            EXPECT_TRUE(place.createFolder) << c.name;
        } else {
            EXPECT_EQ(place.readPath, parameterFilePath(c.folder)) << c.name;
            EXPECT_EQ(place.writePath, parameterFilePath(c.folder)) << c.name;
        }
        // Several cases name the same usr/bin folder, so the file is taken away before the next
        // one.
        fs::remove(parameterFilePath(c.folder));
    }
    // Without a user folder there is nowhere else.
    EXPECT_EQ(chooseParameterFile(d + "/usr/bin", "", writable, localBin).writePath, parameterFilePath(d + "/usr/bin"));
    // The folder compiled in is the install prefix's bin.
    EXPECT_TRUE(installBinFolder().ends_with("/bin")) << installBinFolder();
}

// Follows two starts of a program whose folder cannot be written. At first reading and writing use
// different files; once the user's file exists, both use that one.
TEST_F(ParamFile, ReadOnlyProgramFolderUsesTheUserFolder)
{
    const std::string program = dir.file("bin"), user = dir.file("config/korvel");
    fs::create_directory(program);
    std::vector<std::string> asked;
    // Records each folder it is asked about, to show that the program folder is checked once and
    // the user folder not at all.
    auto readOnly = [&asked](const std::string& folder) {
        asked.push_back(folder);
        return false;
    };

    // No user file yet: the installed file gives the starting values.
    ParamFileLocation first = chooseParameterFile(program, user, readOnly);
    EXPECT_EQ(asked, std::vector<std::string>{program});
    EXPECT_EQ(first.readPath, parameterFilePath(program));
    EXPECT_EQ(first.writePath, parameterFilePath(user));
    EXPECT_TRUE(first.createFolder);

    // The starting values are read from beside the program, saved into the
    // user folder, and read from there at the next start.
    writeBytes(parameterFilePath(program), encodeParameters(ParObr{16, 20, 2, 3, 3, 0.5, 5}));
    ParObr par;
    bool sohr = true;
    EXPECT_EQ(Загрузить_параметры(first.readPath, par, sohr, dialogs), ParamLoad::Loaded);
    EXPECT_EQ(par.StNah, 16);
    par.StNah = 17;
    // The user folder does not exist yet; passing on createFolder is what lets this first save
    // succeed.
    ASSERT_TRUE(Сохранить_параметры(first.writePath, par, sohr, dialogs, first.createFolder));

    const ParamFileLocation next = chooseParameterFile(program, user, readOnly);
    EXPECT_EQ(next.readPath, parameterFilePath(user));
    ParObr again;
    EXPECT_EQ(Загрузить_параметры(next.readPath, again, sohr, dialogs), ParamLoad::Loaded);
    EXPECT_EQ(again.StNah, 17);
    // The installed file still holds 16, so another user without a file would start from the same
    // values.
    EXPECT_EQ(readBytes(parameterFilePath(program)), encodeParameters(ParObr{16, 20, 2, 3, 3, 0.5, 5}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ParamFile, FolderWritableAsksTheSystem)
{
    EXPECT_TRUE(folderWritable(dir.path()));
    EXPECT_FALSE(folderWritable(dir.file("missing")));
    EXPECT_FALSE(folderWritable(dir.write("plain", "x"))); // a file is no folder

    // A read-only folder, seen by an ordinary user: root passes every
    // permission check, so a child process gives itself up to "nobody".
    const std::string readOnly = dir.file("installed"), open = dir.file("own");
    fs::create_directory(readOnly);
    fs::create_directory(open);
    // The child may run as another user, who needs search permission on the temporary folder to
    // reach the two folders inside. Without it the open folder would be refused as well, giving
    // exit code 2.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                    | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                  | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Set explicitly, because the mode given at creation is reduced by the process's umask.
    fs::permissions(open, fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path. Returning would run the rest of the tests a
    // second time and flush output buffers copied from the parent.
    if (child == 0) {
        // The group is given up before the user, since after setuid the process no longer has the
        // right to change its group. Exit code 3 means this failed. An ordinary user skips the
        // step and is refused by the missing owner write permission.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(folderWritable(readOnly) ? 1 : folderWritable(open) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code is meaningful only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read-only folder taken as writable, 2: open folder refused";
}

} // namespace
