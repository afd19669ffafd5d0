#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Exit statuses of the command-line mode.
inline constexpr int kExitWritten = 0; ///< the program file was written
inline constexpr int kExitRefused = 1; ///< a refusal, a failure or a cancel ended the work
inline constexpr int kExitUsage = 2;   ///< the command line itself is wrong

/// A length given on the command line: digits with an optional sign and one
/// decimal point or comma; nullopt for anything else.
std::optional<double> parseLength(std::string_view text);

/// Runs the generator without a window on the arguments that follow the
/// program's name: reads the outer and the inner contour, computes the
/// program and writes it, with the same steps as the window's buttons. Every
/// message box becomes one line on err. Returns the exit status.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
