#pragma once

// Kdob, the normaliser of the number after a coordinate letter.

#include <string>
#include <string_view>

/// Longest line the normaliser accepts: its scan positions are 16-bit.
inline constexpr std::size_t kMaxLineLength = 32766;

/// Finds the first letter zn ('X', 'Y' or 'Z') in the line and returns the
/// number written after it as normalised text ("-12,5", "3,", "0"), "-" for a
/// lone minus at the end of the line, or the empty text when the line has no
/// value for the letter. The line itself is not changed.
std::string Kdob(std::string_view wer, char zn);

/// The same, writing the result into out (reusing its storage).
void KdobInto(std::string_view wer, char zn, std::string& out);
