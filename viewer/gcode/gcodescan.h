#pragma once

// The word scan of one line of a program into a block: the words it gives,
// what its G codes set by modal group, and what it holds that is not
// understood.

#include "gcodecodes.h"
#include "gcodenotes.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace gcode::detail {

/// The words of a line that bear on the path, as their bits in Block::words:
/// the letters', and the polar distance @ and angle ^ of the XY plane.
enum Word : int { WX, WY, WZ, WI, WJ, WK, WR, WP, WL, WF, WQ, WPolarDistance, WPolarAngle, kWordCount };
inline constexpr std::uint16_t bit(Word w) { return static_cast<std::uint16_t>(1u << w); }
inline constexpr std::uint16_t kPolarWords = bit(WPolarDistance) | bit(WPolarAngle);
/// The words that give where a move ends.
inline constexpr std::uint16_t kAxisWords = bit(WX) | bit(WY) | bit(WZ) | kPolarWords;

/// BlockHead::subprogram: M98 calls the subprogram O of its P (L times),
/// M99 goes back from it.
inline constexpr std::int8_t kCallsSubprogram = 1;
inline constexpr std::int8_t kLeavesSubprogram = 2;

/// One line read: its words and what its G codes set (-1: not set).
struct BlockHead {
    std::uint32_t line = 0;      ///< its line number (as the driver counts them)
    std::uint16_t words = 0;     ///< bits of the words given
    std::int16_t motion = -1;    ///< a Motion
    std::int8_t plane = -1;      ///< 17, 18, 19
    std::int8_t units = -1;      ///< 1 inches
    std::int8_t distance = -1;   ///< 1 incremental
    std::int8_t arcDistance = -1; ///< 1 absolute centres
    std::int8_t returnMode = -1; ///< 1 to the start height
    std::int8_t diameter = -1;   ///< 1 diameters
    std::int8_t workSystem = -1; ///< 0 to 8
    std::int8_t feedMode = -1;   ///< a FeedRate::Mode
    NonModal nonModal = NonModal::None;
    bool other = false;          ///< a code not understood: its coordinates are drawn straight
    bool ends = false;           ///< M2, M30 (M99 but where the program is run): the program ends after this block
    std::int8_t subprogram = 0;  ///< kCallsSubprogram (M98), kLeavesSubprogram (M99)
    bool closes = false;         ///< the program's closing % (closesProgram): it ends there
    std::uint16_t coded = 0;     ///< bits of the words whose value has a short code too (Block::code)

    bool has(Word w) const { return (words & bit(w)) != 0; }
    /// A mode other than the motion is set (the signs of all the modes
    /// together: negative only when none is set).
    bool setsModes() const
    {
        return (plane & units & distance & arcDistance & returnMode & diameter & workSystem & feedMode) >= 0;
    }
    /// Nothing that moves or changes a mode: the line need not be kept.
    bool idle() const
    {
        return words == 0 && motion < 0 && plane < 0 && units < 0 && distance < 0 && arcDistance < 0
               && returnMode < 0 && diameter < 0 && workSystem < 0 && feedMode < 0 && nonModal == NonModal::None
               && !other
               && !ends && subprogram == 0 && !closes;
    }
};

/// The values of the words given (the others are not read), and of those
/// of BlockHead::coded their short codes.
struct Block : BlockHead {
    double value[kWordCount];
    std::uint32_t code[kWordCount];
};

/// The work system G10's P word names: 0 to 8 for G54 to G59.3, -1 for the
/// one in force (P0), -2 when P is missing or names none.
inline int workSystemOfP(const BlockHead& b, const double* value)
{
    if (!b.has(WP))
        return -2;
    const double p = value[WP];
    for (int k = 0; k <= kWorkSystems; ++k)
        if (p == k)
            return k - 1;
    return -2;
}
inline int workSystemOfP(const Block& b) { return workSystemOfP(b, b.value); }

/// Reads the words of one line (trimmed, not empty) into block, noting in
/// notes under number what is not understood. A line of a program number
/// (O word) or a dwell gives an idle block.
void scanLine(std::string_view line, std::uint32_t number, Block& block, Notes& notes);

/// scanLine, but the values of the words of block.coded are left as their
/// short codes (block.code), for the read that keeps them so.
void scanLineCoded(std::string_view line, std::uint32_t number, Block& block, Notes& notes);

class Evaluator;

/// scanLine the long way, for every line. With an evaluator, the values of
/// parameters and expressions are worked out and the line's assignments
/// kept for it; without, they are noted (and Notes::macros set).
void scanLineFully(std::string_view line, std::uint32_t number, Block& block, Notes& notes,
                   Evaluator* evaluator = nullptr);

/// scanLine for the usual line, quickly: true when it read the line as
/// scanLine does, but for the values of the words of block.coded, given as
/// their short codes only; false, the block partly set, for a line with
/// anything the closing note names or a word not of the usual form, which
/// scanLine then reads the long way.
bool scanUsualLine(std::string_view line, std::uint32_t number, Block& block, Notes& notes);

/// The same head and, bit for bit, the same values of the words given.
bool sameBlock(const Block& a, const Block& b);

/// True when the line (leading spaces and tabs allowed) begins, after an
/// optional N word, with a G or M word.
bool startsWithCode(std::string_view line);

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// G and M codes in tenths: G1 is 10, G90.1 is 901; -1 when not of that form.
inline int codeTenths(double v)
{
    const double t = v * 10;
    if (!(t >= 0 && t < 100000))
        return -1;
    // In this range the whole part is the integer conversion's.
    const int whole = static_cast<int>(t);
    return t == whole ? whole : -1;
}

inline std::string codeText(char letter, int tenths)
{
    std::string s(1, letter);
    s += std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        s += '.';
        s += static_cast<char>('0' + tenths % 10);
    }
    return s;
}

inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

/// A value in four bytes where it is a decimal of few digits: its digits m
/// (below 2^27), the count of them after the point (at most 7) and its
/// sign. shortValue works it out as the quick scan does, m / 10^after
/// negated; given without the zeros that end the digits after the point,
/// the same exact quotient is the very same double, and with no digit
/// after the point it is m itself.
inline constexpr std::uint32_t kShortDigits = (std::uint32_t(1) << 27) - 1;
inline constexpr std::uint32_t kShortNegative = std::uint32_t(1) << 30;
/// Never set in a short code: a value without one.
inline constexpr std::uint32_t kNoShortCode = std::uint32_t(1) << 31;

inline bool shortCode(std::uint64_t m, std::size_t after, bool negative, std::uint32_t& code)
{
    if (m > kShortDigits || after > 7)
        return false;
    code = static_cast<std::uint32_t>(m) | static_cast<std::uint32_t>(after) << 27 | (negative ? kShortNegative : 0);
    return true;
}

inline double shortValue(std::uint32_t code)
{
    const std::uint32_t after = (code >> 27) & 7;
    double v = static_cast<double>(code & kShortDigits);
    if (after > 0)
        v /= kPow10[after];
    return code & kShortNegative ? -v : v;
}

/// The values of the words of b.coded from their short codes.
inline void fillCodedValues(Block& b)
{
    for (std::uint32_t words = b.coded; words != 0; words &= words - 1) {
        const int w = std::countr_zero(words);
        b.value[w] = shortValue(b.code[w]);
    }
}

/// readNumber from its first digit or separator at j (past the blanks and
/// the sign), for every form of number.
[[gnu::noinline]] inline bool readNumberFrom(std::string_view s, std::size_t& i, std::size_t j, bool negative,
                                             double& value, std::string& scratch)
{
    const std::size_t first = j;
    std::int64_t mantissa = 0;
    int significant = 0;
    int fraction = 0;
    bool separator = false;
    bool anyDigit = false;
    for (; j < s.size(); ++j) {
        const char c = s[j];
        if (isDigit(c)) {
            anyDigit = true;
            fraction += separator;
            if (significant > 0 || c != '0')
                ++significant;
            if (significant <= 15)
                mantissa = mantissa * 10 + (c - '0');
            continue;
        }
        if ((c == '.' || c == ',') && !separator) {
            separator = true;
            continue;
        }
        if (!isBlank(c))
            break;
    }
    if (!anyDigit)
        return false;
    const std::size_t last = j;
    // Blanks that trailed the number are not part of it.
    while (j > i && isBlank(s[j - 1]))
        --j;
    i = j;
    double v = 0;
    if (significant <= 15 && fraction <= 15) {
        // Exact: an integer below 2^53 divided once by an exact power of ten
        // is the correctly rounded value, as the general conversion gives.
        v = static_cast<double>(mantissa) / kPow10[fraction];
    } else {
        scratch.clear();
        for (std::size_t k = first; k < last; ++k) {
            if (isDigit(s[k]))
                scratch.push_back(s[k]);
            else if (s[k] == '.' || s[k] == ',')
                scratch.push_back('.');
        }
        const auto res = std::from_chars(scratch.data(), scratch.data() + scratch.size(), v);
        if (res.ec == std::errc::result_out_of_range)
            v = significant > fraction ? HUGE_VAL : 0.0;
    }
    value = negative ? -v : v;
    return true;
}

/// Reads a number at position i (spaces and tabs allowed before the sign and
/// between the digits, a point or a comma as the decimal separator). On
/// success i is past the number.
inline bool readNumber(std::string_view s, std::size_t& i, double& value, std::string& scratch)
{
    std::size_t j = i;
    while (j < s.size() && isBlank(s[j]))
        ++j;
    bool negative = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) {
        negative = s[j] == '-';
        ++j;
    }
    // The usual number (at most 15 digits with no blanks between them, one
    // separator among them) read straight; readNumberFrom reads every other
    // the same way.
    {
        std::size_t k = j;
        std::uint64_t m = 0;
        while (k < s.size() && isDigit(s[k]))
            m = m * 10 + static_cast<unsigned>(s[k++] - '0');
        std::size_t digits = k - j;
        std::size_t after = 0;
        const bool point = k < s.size() && (s[k] == '.' || s[k] == ',');
        if (point) {
            const std::size_t from = ++k;
            while (k < s.size() && isDigit(s[k]))
                m = m * 10 + static_cast<unsigned>(s[k++] - '0');
            after = k - from;
            digits += after;
        }
        // Blanks after it end it unless a digit (or a first separator) follows.
        std::size_t next = k;
        while (next < s.size() && isBlank(s[next]))
            ++next;
        const bool ends = next >= s.size()
                          || (!isDigit(s[next]) && (point || (s[next] != '.' && s[next] != ',')));
        if (digits > 0 && digits <= 15 && ends) {
            i = k;
            const double v = static_cast<double>(m) / kPow10[after];
            value = negative ? -v : v;
            return true;
        }
    }
    return readNumberFrom(s, i, j, negative, value, scratch);
}

} // namespace gcode::detail
