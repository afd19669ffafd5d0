// The normalised text of a coordinate into its value, with the range check.
#include "coordinatetext.h"

#include <charconv>
#include <system_error>

// Converts one normalised text by one of two routes: up to 15 digits are gathered into an integer
// for convertDigits, while longer numbers go through std::from_chars and roundThousandths. value
// is written only when the result is Ok, and scratch is used only on the longer route.
Conversion convertCoordinateText(const std::string& text, std::string& scratch, double& value)
{
    if (text == "-")
        return Conversion::NotANumber;
    {
        std::size_t i = text[0] == '-' ? 1 : 0;
        std::int64_t mantissa = 0;
        int digits = 0;
        // For "-12,5" the loop leaves mantissa 125 and one fractional digit, which convertDigits
        // scales by 100 to 12500 thousandths, giving -12.5.
        int fractionDigits = -1;
        for (; i < text.size() && digits <= 15; ++i) {
            const char c = text[i];
            if (c == ',') {
                fractionDigits = 0;
                continue;
            }
            mantissa = mantissa * 10 + (c - '0');
            ++digits;
            if (fractionDigits >= 0)
                ++fractionDigits;
        }
        // A sixteenth digit may also be the last character, so reaching the end does not by itself
        // prove that the number fits.
        if (i == text.size() && digits <= 15)
            return convertDigits(text[0] == '-', mantissa, fractionDigits, value);
    }
    scratch.assign(text);
    const std::size_t comma = scratch.find(',');
    // std::from_chars accepts only a point as decimal separator, whatever the locale.
    if (comma != std::string::npos)
        scratch[comma] = '.';
    const char* first = scratch.data();
    const char* last = first + scratch.size();
    double v = 0;
    const auto res = std::from_chars(first, last, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Only an integer part other than "0" can overflow; anything else is
        // a fraction too small to survive the rounding.
        const std::size_t digit = scratch[0] == '-' ? 1 : 0;
        if (scratch[digit] != '0')
            return Conversion::OutOfRange;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != last) {
        return Conversion::NotANumber;
    }
    const auto rounded = roundThousandths(v);
    if (!rounded)
        return Conversion::OutOfRange;
    value = *rounded;
    return Conversion::Ok;
}

