// Kdob, the normaliser, over a table of lines.
#include "kdob.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct KdobCase {
    const char* line;
    char letter;
    const char* expected;
};

// The line with its control characters spelled out, and the letter.
void PrintTo(const KdobCase& c, std::ostream* os)
{
    *os << '"';
    for (const char* p = c.line; *p; ++p) {
        if (*p == '\t')
            *os << "\\t";
        else if (*p == '\r')
            *os << "\\r";
        else
            *os << *p;
    }
    *os << "\" " << c.letter;
}

// "Case07_X_X_5_Y1": the number, the letter and the line's letters and digits.
std::string kdobCaseName(const testing::TestParamInfo<KdobCase>& info)
{
    std::string name = "Case" + std::string(info.index < 10 ? "0" : "") + std::to_string(info.index) + "_" + info.param.letter + "_";
    for (const char* p = info.param.line; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

const KdobCase kCases[] = {
    {"X12.5 Y-3,25 Z0", 'X', "12,5"},
    {"X12.5 Y-3,25 Z0", 'Y', "-3,25"},
    {"X12.5 Y-3,25 Z0", 'Z', "0"},
    {"x12.5 y1", 'X', "12,5"},
    {"N10 X 1 000.50 Y2", 'X', "1000,5"},
    {"X-.5", 'X', "-0,5"},
    {"X.5", 'X', "0,5"},
    {"X+.5", 'X', "0,5"},
    {"X+7", 'X', "7"},
    {"X+0.25", 'X', "0,25"},
    {"X1.050", 'X', "1,05"},
    {"X1.055", 'X', "1,055"},
    {"X2.0012", 'X', "2,0012"},
    {"X2.0100", 'X', "2,01"},
    {"X3.", 'X', "3,"},
    {"X3.000", 'X', "3,"},
    {"X-0", 'X', "-0"},
    {"X-0 Y1", 'X', "0"},
    {"X05", 'X', "0"},
    {"X-05", 'X', "0"},
    {"X00.5", 'X', "0"},
    {"X-", 'X', "-"},
    {"X-A", 'X', ""},
    {"X+", 'X', ""},
    {"XA5", 'X', ""},
    {"X5-3", 'X', "5"},
    {"X1,2,3", 'X', "1,2"},
    {"X1E5", 'X', "1"},
    {"Y5 Z1", 'X', ""},
    {"X", 'X', ""},
    {"MAX X5", 'X', ""},
    {"X\t5", 'X', ""},
    // Beyond the table: spaces anywhere, signs after the first character,
    // pending zeros kept only before a later digit, trailing spaces.
    {"  X - 1 2 . 0 3 0   ", 'X', "-12,03"},
    {"X--5", 'X', ""},
    {"X+-5", 'X', ""},
    {"X-+5", 'X', ""},
    {"X0.000", 'X', "0,"},
    {"X-0.", 'X', "-0,"},
    {"X5\rY1", 'X', "5"},
    {"z-7.5x1", 'Z', "-7,5"},
};

class KdobTable : public ::testing::TestWithParam<KdobCase> {};

TEST_P(KdobTable, NormalisesTheNumberAfterTheFirstLetter)
{
    const KdobCase& c = GetParam();
    EXPECT_EQ(Kdob(c.line, c.letter), c.expected) << "line: " << c.line << ", letter " << c.letter;
}

INSTANTIATE_TEST_SUITE_P(Lines, KdobTable, ::testing::ValuesIn(kCases), kdobCaseName);

TEST(Kdob, AcceptsTheLongestLineAndScansToItsEnd)
{
    std::string line = "X1.";
    line.append(kMaxLineLength - line.size() - 1, '0');
    line += '7';
    ASSERT_EQ(line.size(), kMaxLineLength);
    const std::string text = Kdob(line, 'X');
    ASSERT_EQ(text.size(), kMaxLineLength - 1); // "1," and the digits, the point turned into a comma
    EXPECT_EQ(text.substr(0, 2), "1,");
    EXPECT_EQ(text.back(), '7');
}

} // namespace
