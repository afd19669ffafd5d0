// Rounding half to even through 32-bit integers, as the file formats need.
#include "rounding.h"

#include <cmath>

std::optional<std::int32_t> roundHalfEvenInt32(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Explicit ties-to-even, independent of the floating-point rounding mode.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::nullopt;
    const double r = std::floor(v);
    const double frac = v - r; // exact for every finite double
    auto n = static_cast<std::int64_t>(r);
    if (frac > 0.5 || (frac == 0.5 && (n & 1) != 0))
        ++n;
    if (n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

static std::optional<double> roundTo(double v, double scale)
{
    const auto n = roundHalfEvenInt32(v * scale);
    if (!n)
        return std::nullopt;
    return static_cast<double>(*n) / scale;
}

std::optional<double> roundThousandths(double v)
{
    return roundTo(v, 1000.0);
}

std::optional<double> roundTenths(double v)
{
    return roundTo(v, 10.0);
}
