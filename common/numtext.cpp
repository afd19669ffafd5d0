// Numbers as the user sees them in messages and captions.
#include "numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

// Formats a double by taking its rounded decimal digits and exponent from to_chars, then placing
// the comma itself. NaN, infinities and zero return early, so the digit code sees only finite
// nonzero values.
std::string numberText(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0.0)
        return "0"; // also for -0

    // 15 significant digits, correctly rounded: d.dddddddddddddde±XX.
    char buf[64];
    // Rounding may carry into the exponent: 999999999999999.9 becomes 1 with exponent 15 and
    // prints as 1000000000000000.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    digits += sci[0];
    digits.append(sci.substr(2, ePos - 2));
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = v < 0 ? "-" : "";
    if (exponent < -15 || exponent > 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += ',';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent < 0) {
        out += "0,";
        // 0.00125 has digits "125" and exponent -3, so two zeros go in: "0,00125".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // 1200 has digits "12" and four integer places, so two zeros are appended; 12.5 has two places
    // and splits into "12,5".
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out += ',';
        out.append(digits, intDigits);
    }
    return out;
}
