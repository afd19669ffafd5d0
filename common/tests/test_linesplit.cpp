// The one line rule: the lines of small texts with every kind of line end, and the line found from every cut.

#include "linesplit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Runs one table of small texts through LineSplit, LineCursor and forEachLine. The table gives
// each text's rule and lines by hand, and the cursor is checked against it first. The forEachLine
// test then takes the cursor's lines as its reference, while the nextLineStart test works the
// starts out from the table again and so does not lean on the cursor. A last test starts a cursor
// inside a text.
struct LineCase {
    const char* name;
    std::string text;
    bool crlf;                      ///< the rule the text must choose
    std::vector<std::string> lines; ///< its lines, without their ends
};

// One CR LF anywhere makes CR LF the line end of the whole text, and a lone LF or CR is then
// content: "a LF b CR LF c" is two lines. Without a CR LF each LF ends a line. A text with n ends
// has n + 1 lines, so the empty text has one, and a text that finishes with an end has an empty
// last line.
const LineCase kCases[] = {
    {"Empty", "", false, {""}},
    {"OneLineNoEnd", "X1", false, {"X1"}},
    {"CrLf", "a\r\nb", true, {"a", "b"}},
    {"CrLfAtEnd", "a\r\nb\r\n", true, {"a", "b", ""}},
    {"OnlyCrLfs", "\r\n\r\n", true, {"", "", ""}},
    {"LoneLfInsideCrLfLine", "a\nb\r\nc", true, {"a\nb", "c"}},
    {"LfAfterCrLfStaysInNextLine", "a\r\n\nb", true, {"a", "\nb"}},
    {"LfFirstThenCrLf", "\n\r\n", true, {"\n", ""}},
    {"CrBeforeCrLf", "a\r\r\nb", true, {"a\r", "b"}},
    {"LoneCrAtEndOfCrLfText", "a\r\nb\r", true, {"a", "b\r"}},
    {"Lf", "a\nb", false, {"a", "b"}},
    {"LfAtEnd", "a\n\n", false, {"a", "", ""}},
    {"LoneCrInsideLfLine", "a\rb\nc", false, {"a\rb", "c"}},
    {"CrThenLfApartIsNoCrLf", "a\r \nb", false, {"a\r ", "b"}},
    {"LoneCrOnly", "\r", false, {"\r"}},
    {"LfCr", "\n\r", false, {"", "\r"}},
    {"LongCrLfLines", "G1 X40.000 Y20.000\r\nG3 X45.000 Y25.000 R5.\r\n\nX1 (lone LF before)\r\n", true,
     {"G1 X40.000 Y20.000", "G3 X45.000 Y25.000 R5.", "\nX1 (lone LF before)", ""}},
    {"LfAcrossEightBytes", "1234567\n12345678\n123456789\n\n123456789012345\n1234567890123456\nend", false,
     {"1234567", "12345678", "123456789", "", "123456789012345", "1234567890123456", "end"}},
    // Bytes with the top bit set whose low bits are an LF's ("Њ" in UTF-8).
    {"TopBitBytes", "(\xD0\x8A\x8A\x8A\x8A\x8A\x8A\x8A\x8A\x8A)\nX1\x8A\n", false,
     {"(\xD0\x8A\x8A\x8A\x8A\x8A\x8A\x8A\x8A\x8A)", "X1\x8A", ""}},
};

class LineSplitTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineSplitTest, CutsLinesByTheRule)
{
    const LineCase& c = GetParam();
    const LineSplit split = LineSplit::of(c.text);
    ASSERT_EQ(split.crlf, c.crlf);
    ASSERT_EQ(split.endLength(), c.crlf ? 2u : 1u);

    std::vector<std::string> lines;
    std::vector<std::size_t> starts;
    LineCursor cursor(c.text, split);
    for (std::string_view line; cursor.next(line);) {
        lines.emplace_back(line);
        starts.push_back(cursor.lineStart());
        // ended() tells whether a line end follows the line just given, so it is true for all
        // lines but the last.
        EXPECT_EQ(cursor.ended(), lines.size() < c.lines.size()) << "line " << lines.size();
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(cursor.position(), c.text.size());
    std::string_view more;
    EXPECT_FALSE(cursor.next(more));
}

TEST_P(LineSplitTest, EachLineFromEveryLineStartToEveryCutIsTheCursors)
{
    const LineCase& c = GetParam();
    const LineSplit split = LineSplit::of(c.text);
    std::vector<std::pair<std::size_t, std::string>> all;
    LineCursor cursor(c.text, split);
    for (std::string_view line; cursor.next(line);)
        all.emplace_back(cursor.lineStart(), std::string(line));
    for (std::size_t first = 0; first < all.size(); ++first) {
        // The cut goes one past the text because an empty last line starts at the text's size. "a
        // CR LF b CR LF" has 6 bytes and its third line starts at 6, so the cut at 7 is the one
        // that takes it in.
        for (std::size_t to = all[first].first; to <= c.text.size() + 1; ++to) {
            std::vector<std::pair<std::size_t, std::string>> expected, got;
            // A line belongs to the range when its start lies before the cut, and it then comes
            // whole even if the cut falls inside it. With the cut on the first start nothing is
            // expected.
            for (std::size_t k = first; k < all.size() && all[k].first < to; ++k)
                expected.push_back(all[k]);
            forEachLine(c.text, split, all[first].first, to,
                        [&](std::size_t start, std::string_view line) { got.emplace_back(start, std::string(line)); });
            EXPECT_EQ(got, expected) << "from " << all[first].first << " to " << to;
        }
    }
}

TEST_P(LineSplitTest, FindsTheNextLineFromEveryCut)
{
    const LineCase& c = GetParam();
    const LineSplit split{c.crlf};
    // Where the lines start, worked out from the expected lines alone.
    std::set<std::size_t> starts;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
        starts.insert(at);
        // For "a CR LF b" this gives the starts 0 and 3. The sum after the last line lies past the
        // text and is not inserted.
        at += line.size() + split.endLength();
    }
    for (std::size_t from = 0; from <= c.text.size() + 1; ++from) {
        // A start exactly at the cut counts as found. "a LF b" has the starts 0 and 2: cut 0 gives
        // 0, cuts 1 and 2 give 2, cuts 3 and 4 give npos.
        const auto next = starts.lower_bound(from);
        const std::size_t expected = next == starts.end() ? std::string_view::npos : *next;
        EXPECT_EQ(split.nextLineStart(c.text, from), expected) << "cut at " << from;
        // The line end the cursor finds from a line start is the next start's.
        if (starts.count(from) && expected != std::string_view::npos) {
            // The cut is itself a start here, so the following one needs upper_bound. In "a CR LF
            // b" the line from 0 ends at 1, and 1 + 2 is the next start, 3.
            const auto after = starts.upper_bound(from);
            const std::size_t end = split.lineEnd(c.text, from);
            if (after == starts.end())
                EXPECT_EQ(end, std::string_view::npos) << "line at " << from;
            else
                EXPECT_EQ(end + split.endLength(), *after) << "line at " << from;
        }
    }
}

// GoogleTest wants test names that are unique and made of letters, digits and underscores, so the
// names in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Texts, LineSplitTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(LineCursorTest, StartsAtAGivenLineStart)
{
    const std::string text = "a\r\nbc\r\nd";
    LineCursor cursor(text, LineSplit::of(text), 3);
    std::string_view line;
    ASSERT_TRUE(cursor.next(line));
    EXPECT_EQ(line, "bc");
    // The start is counted from the beginning of the text, not from where the cursor was set.
    EXPECT_EQ(cursor.lineStart(), 3u);
    ASSERT_TRUE(cursor.next(line));
    EXPECT_EQ(line, "d");
    EXPECT_FALSE(cursor.ended());
    EXPECT_FALSE(cursor.next(line));
}

} // namespace
