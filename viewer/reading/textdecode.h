#pragma once

// The display text of a file line in either encoding.

#include <string>
#include <string_view>

/// True when the bytes are well-formed UTF-8 (no overlong forms, no
/// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

/// The text of one file line for the display, as UTF-8: the bytes themselves
/// when they are valid UTF-8, otherwise read as Windows-1251, the legacy
/// encoding of Russian text files.
std::string displayText(std::string_view bytes);
