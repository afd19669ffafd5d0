#pragma once

// The conversion of a coordinate's normalised text ("-12,5", "3,", "0") into
// millimetres rounded to thousandths, shared by the contour readers.

#include "rounding.h"

#include <cstdint>
#include <string>

enum class Conversion { Ok, NotANumber, OutOfRange };

// Up to 15 digits make an integer below 2^53, and one division by an exact
// power of ten is correctly rounded: the same double as the general
// conversion.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

/// The value of a normalised number of at most 15 digits, given by its sign,
/// its digits as an integer and the count of its fractional digits (-1
/// without a comma); exact: the same double as the general conversion.
inline __attribute__((always_inline)) Conversion convertDigits(bool negative, std::int64_t mantissa, int fractionDigits, double& value)
{
    if (fractionDigits <= 3 && mantissa <= 2147483647) {
        const int scale = fractionDigits <= 0 ? 1000 : fractionDigits == 1 ? 100 : fractionDigits == 2 ? 10 : 1;
        const std::int64_t thousandths = mantissa * scale;
        if (thousandths > 2147483647 + static_cast<std::int64_t>(negative))
            return Conversion::OutOfRange;
        const double v = static_cast<double>(thousandths) / 1000.0;
        value = negative && thousandths != 0 ? -v : v;
        return Conversion::Ok;
    }
    double v = static_cast<double>(mantissa);
    if (fractionDigits > 0)
        v /= kPow10[fractionDigits];
    if (negative)
        v = -v;
    const auto rounded = roundThousandths(v);
    if (!rounded)
        return Conversion::OutOfRange;
    value = *rounded;
    return Conversion::Ok;
}

/// The conversion of a whole normalised text, locale-independent.
Conversion convertCoordinateText(const std::string& text, std::string& scratch, double& value);
