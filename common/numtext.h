#pragma once

// The text of a value shown to the user.

#include <string>

/// Text of a value shown to the user: at most 15 significant digits, no
/// trailing zeros, a comma as decimal separator with a digit before it, no
/// separator for whole numbers, never "-0", and no exponent for magnitudes
/// from 1e-15 to 1e15. Independent of the system's locale.
std::string numberText(double v);
