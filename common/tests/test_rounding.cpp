// Rounding of coordinates and the number texts shown to the user.
#include "numtext.h"
#include "rounding.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the rounding of coordinates to thousandths and tenths, and the texts numberText makes of
// doubles. The rounding functions scale the value, round it half to even and give an empty result
// when the whole number does not fit in 32 bits, so a result must be tested before it is read. The
// number texts use a decimal comma whatever the locale.
TEST(Rounding, ThousandthsGoHalfToEven)
{
    // 0.0625 and 0.1875 are exact in binary and so are true ties: 62.5 goes down to 62 and 187.5
    // up to 188, both even.
    const struct {
        double in, out;
    } cases[] = {
        {0.0625, 0.062},  {0.1875, 0.188},  {1.23456, 1.235}, {-1.23449, -1.234},
        {59.9996, 60.0},  {-0.0625, -0.062}, {2.5e-4, 0.0},    {2147483.647, 2147483.647},
        {-2147483.648, -2147483.648},
    };
    for (const auto& c : cases) {
        const auto r = roundThousandths(c.in);
        ASSERT_TRUE(r) << c.in;
        EXPECT_EQ(*r, c.out) << c.in;
    }
}

TEST(Rounding, NegativeValueRoundingToZeroGivesPositiveZero)
{
    const auto r = roundThousandths(-0.0004);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 0.0);
    // The sign needs its own check because -0.0 == 0.0 holds, so the comparison above would accept
    // a negative zero.
    EXPECT_FALSE(std::signbit(*r));
    EXPECT_FALSE(std::signbit(*roundTenths(-0.04)));
}

TEST(Rounding, TenthsGoHalfToEven)
{
    EXPECT_EQ(*roundTenths(15.25), 15.2);
    EXPECT_EQ(*roundTenths(3.25), 3.2);
    EXPECT_EQ(*roundTenths(0.3 - 0.1), 0.2);
}

TEST(Rounding, RefusesWhatLeavesTheThirtyTwoBitRange)
{
    // The limit applies to the scaled value: 2147483.648 becomes 2147483648, one more than a
    // 32-bit integer holds.
    EXPECT_FALSE(roundThousandths(2147483.648));
    EXPECT_FALSE(roundThousandths(-2147483.649));
    EXPECT_FALSE(roundThousandths(1e300));
    EXPECT_FALSE(roundThousandths(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(roundThousandths(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(roundTenths(214748364.8));
    // The range is judged after rounding. 2147483647.4 comes down to the largest value and fits,
    // while 2147483647.5 is a tie whose even neighbour, 2147483648, does not.
    EXPECT_EQ(roundHalfEvenInt32(2147483647.4), 2147483647);
    EXPECT_EQ(roundHalfEvenInt32(-2147483648.5), -2147483648); // the tie goes to the even end
    EXPECT_FALSE(roundHalfEvenInt32(2147483647.5));
}

TEST(NumberText, FollowsTheDisplayRule)
{
    // At most fifteen significant digits are kept, which turns 0.1 + 0.2 into "0,3". 1e15 and
    // 1e-15 are still written out; 1e16 and -1.5e-16 take an exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {15, "15"},
        {0.5, "0,5"},
        {1.1, "1,1"},
        {-3.25, "-3,25"},
        {-0.0, "0"},
        {0.0, "0"},
        {0.1 + 0.2, "0,3"},
        {2.250000000000007, "2,25000000000001"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1000000000000000"},
        {1e-15, "0,000000000000001"},
        {-0.001, "-0,001"},
        {1e16, "1E+16"},
        {-1.5e-16, "-1,5E-16"},
        {2147483.647, "2147483,647"},
        {100, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, IgnoresTheSystemLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the pointer.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8") && !std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(numberText(1234.5), "1234,5");
    EXPECT_EQ(numberText(0.25), "0,25");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
