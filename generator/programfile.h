#pragma once

// Formatting and writing the machining program.

#include "dialogs.h"
#include "filewrite.h"

#include <string>
#include <vector>

/// The 8-character frame word of frame j ("N      1" ... "N  32767").
std::string frameWord(int j);

/// Rounds every point to thousandths in place and builds one frame line per
/// point ("N      1 X10.5 Y-12.3 Z75."), without line ends. A coordinate that
/// cannot be rounded gets an error box; then false, and nothing is trusted.
bool formatProgram(Dialogs& dialogs, std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z,
                   std::vector<std::string>& lines);

enum class WriteOutcome { Written, Cancelled, Failed };

/// Asks for a file name and writes the lines, each followed by CR LF,
/// replacing an existing file. Cancel writes nothing and shows nothing; a
/// failed write gets an error box with the reason and the path. A file that is
/// not a regular file, or one of output.inputs or output.kept, is refused the
/// same way and left as it is. The name chosen goes to chosenPath when given.
WriteOutcome writeProgramFile(Dialogs& dialogs, const std::vector<std::string>& lines,
                              const WriteOptions& output = {}, std::string* chosenPath = nullptr);
