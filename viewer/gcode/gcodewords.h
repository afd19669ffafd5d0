#pragma once

// The pieces of a G-code line that both readers of programs share: the
// character classes, the numbers and the G and M codes.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace gcode::detail {

/// The closing note of a read: for every kind of what was not understood the
/// number of lines and the first of them (0 lines: not met), and the other
/// codes met in order; empty when everything was understood.
std::string noteText(const std::uint64_t* lines, const std::uint64_t* first, const std::vector<std::string>& codes);

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// G and M codes in tenths: G1 is 10, G90.1 is 901; -1 when not of that form.
inline int codeTenths(double v)
{
    const double t = v * 10;
    if (!(t >= 0 && t < 100000) || t != std::floor(t))
        return -1;
    return static_cast<int>(t);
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

} // namespace gcode::detail
