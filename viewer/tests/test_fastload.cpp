// The viewer's loading of large files: only the lines the text display shows
// are kept as text, the readout finds any point's line in the file, and
// files the block reading hands on (G-code, lines longer than a block) read
// as before.

#include "testfiles.h"
#include "loader.h"
#include "prorisovka.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ViewState startState()
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    return s;
}

TEST(FastLoad, KeepsTheShownLinesAndFindsEveryPointsLineInTheFile)
{
    TempDir dir;
    std::string text = "% heading\r\n\r\n";
    for (int i = 1; i <= 100; ++i)
        text += "N" + std::to_string(i) + " X" + std::to_string(i) + " Y-" + std::to_string(i) + ".5\r\n";
    const std::string path = dir.write("program.txt", text);
    ViewState s = startState();
    ScriptedDialogs dialogs;
    ASSERT_EQ(zagruzka(s, dialogs, 1, &path), ReadOutcome::Read);

    EXPECT_EQ(s.KolSt1, 100);
    EXPECT_EQ(s.Mas1Count, 101); // the heading and the frames
    ASSERT_EQ(s.Str1.size(), static_cast<std::size_t>(kTextLinesShown));
    EXPECT_EQ(s.Str1[0], "% heading");
    EXPECT_EQ(s.Str1[35], "N35 X35 Y-35.5");
    ASSERT_EQ(s.Line1.size(), 100u);
    EXPECT_EQ(s.Line1[99], 102u);
    EXPECT_EQ(pointLineText(s, 1, 102), "N100 X100 Y-100.5");
    EXPECT_EQ(pointLineText(s, 1, 40), "N38 X38 Y-38.5");
    EXPECT_EQ(pointLineText(s, 1, 1), ""); // the heading gave no point

    // A file changed since its read gives no text rather than another line.
    dir.write("program.txt", text + "X1\r\n");
    EXPECT_EQ(pointLineText(s, 1, 102), "");
}

TEST(FastLoad, AFileWithALineLongerThanABlockReadsAsBefore)
{
    TempDir dir;
    const std::string text = "X1 Y2\r\n" + std::string(300000, ' ') + "Z3\r\nX4\r\n";
    const std::string path = dir.write("long.txt", text);
    ViewState s = startState();
    ScriptedDialogs dialogs;
    ASSERT_EQ(zagruzka(s, dialogs, 1, &path), ReadOutcome::Read);
    ASSERT_EQ(s.KolSt1, 3);
    EXPECT_EQ(s.Mas1.Z[1], 3.0);
    EXPECT_EQ(s.Mas1.X[2], 4.0);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"В первом файле было убрано 1 пустых строчек."});
    EXPECT_EQ(pointLineText(s, 1, 2), "Z3");
    EXPECT_TRUE(s.Kind1.empty());
}

TEST(FastLoad, AProgramWithGcodeFarDownIsReadAsGcode)
{
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 120000; ++i)
        text += "X" + std::to_string(i) + " Y1\n";
    text += "G0 X0 Y0\nG1 X5 Y5\n";
    ASSERT_GT(text.size(), 1u << 20); // read by several threads
    const std::string path = dir.write("mixed.nc", text);
    ViewState s = startState();
    ScriptedDialogs dialogs;
    ASSERT_EQ(zagruzka(s, dialogs, 1, &path), ReadOutcome::Read);
    EXPECT_FALSE(s.Kind1.empty()); // read by the G-code reader
    // Kept as a plain file is: the shown lines as text, the others found
    // again in the file.
    EXPECT_EQ(s.Mas1Count, 120002);
    EXPECT_EQ(static_cast<std::int32_t>(s.Str1.size()), kTextLinesShown);
    EXPECT_EQ(pointLineText(s, 1, 120002), "G1 X5 Y5");
    EXPECT_EQ(pointLineText(s, 1, 70001), "X70001 Y1");
}

TEST(FastLoad, AProgramThatRunsLinesAgainShowsTheirTextAndFindsThem)
{
    TempDir dir;
    const std::string path = dir.write("sub.nc", "G21 G90 F100\no<s> sub\n  G1 X#1\no<s> endsub\nG0 X0\n"
                                                 "o<s> call [1]\no<s> call [2]\nG1 Y5\n");
    ViewState s = startState();
    ScriptedDialogs dialogs;
    ASSERT_EQ(zagruzka(s, dialogs, 1, &path), ReadOutcome::Read);
    EXPECT_EQ(s.Line1, (std::vector<std::uint32_t>{5, 3, 3, 8}));
    EXPECT_EQ(pointLineText(s, 1, 3), "G1 X#1");
    EXPECT_EQ(pointLineText(s, 1, 8), "G1 Y5");
    EXPECT_EQ(pointLineText(s, 1, 6), ""); // the call made no point itself
    // Ctrl+G: the first point a line made, else the first of the nearest
    // line after it that made one.
    EXPECT_EQ(firstPointFromLine(s, 1, 3), (MarkedPoint{1, 2}));
    EXPECT_EQ(firstPointFromLine(s, 1, 1), (MarkedPoint{1, 2}));
    EXPECT_EQ(firstPointFromLine(s, 1, 4), (MarkedPoint{1, 1}));
    EXPECT_EQ(firstPointFromLine(s, 1, 6), (MarkedPoint{1, 4}));
    EXPECT_FALSE(firstPointFromLine(s, 1, 9));
}

} // namespace
