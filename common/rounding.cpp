#include "rounding.h"

#include <cmath>

std::optional<std::int32_t> roundHalfEvenInt32(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Explicit ties-to-even, independent of the floating-point rounding mode.
    double r = std::floor(v);
    const double frac = v - r; // exact for every finite double
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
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
