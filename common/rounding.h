#pragma once

// Rounding of coordinates to thousandths and parameters to tenths.

#include <cstdint>
#include <optional>

/// Rounds v to the nearest integer, halves to even, when the result fits a
/// signed 32-bit integer; nullopt for NaN, infinities and anything outside.
std::optional<std::int32_t> roundHalfEvenInt32(double v);

/// v rounded to a whole number of thousandths (v * 1000 rounded half to even
/// through a 32-bit integer, then / 1000); nullopt where v * 1000 leaves the
/// 32-bit range. A value that rounds to zero gives +0.
std::optional<double> roundThousandths(double v);

/// The same with tenths: v * 10 rounded half to even, / 10.
std::optional<double> roundTenths(double v);
