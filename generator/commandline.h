#pragma once

// Korvel's command-line mode: options, lengths and exit statuses.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Exit statuses of the command-line mode.
inline constexpr int kExitWritten = 0; ///< the program file was written
inline constexpr int kExitRefused = 1; ///< a refusal, a failure or a cancel ended the work
inline constexpr int kExitUsage = 2;   ///< the command line itself is wrong
/// The program file was written, but the computation reported errors on the
/// way (an error message was shown): the program may ignore the workpiece.
inline constexpr int kExitWrittenWithErrors = 3;

/// A length given on the command line: digits with an optional sign and one
/// decimal point or comma; nullopt for anything else. A number too large
/// for a double comes back as infinity (with its sign), one too small to
/// tell from zero as zero.
std::optional<double> parseLength(std::string_view text);

/// Runs the generator without a window on the arguments that follow the
/// program's name: reads the outer and the inner contour, computes the
/// program and writes it, with the same steps as the window's buttons. Every
/// message box becomes one line on err. The file name "-" of the program or the
/// export writes to out. Returns the exit status.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
