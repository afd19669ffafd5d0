#include "programfile.h"

#include "filewrite.h"
#include "messages.h"
#include "numtext.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

/// The coordinate word of a rounded value: " X12.5", " X100.", " Z0.".
void appendWord(std::string& line, char letter, double v)
{
    line += ' ';
    line += letter;
    const std::size_t start = line.size();
    line += numberText(v);
    // The number text writes the user's comma; the file always holds points.
    std::replace(line.begin() + std::ptrdiff_t(start), line.end(), ',', '.');
    if (!(std::fabs(v - std::floor(v)) > 0))
        line += '.';
}

} // namespace

std::string frameWord(int j)
{
    const std::string digits = std::to_string(j);
    const std::size_t spaces = digits.size() < 7 ? 7 - digits.size() : 1;
    return "N" + std::string(spaces, ' ') + digits;
}

bool formatProgram(Dialogs& dialogs, std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z,
                   std::vector<std::string>& lines)
{
    const std::size_t count = std::min({X.size(), Y.size(), Z.size()});
    lines.assign(count, std::string());
    for (std::size_t i = 0; i < count; ++i) {
        const int j = int(i) + 1;
        double* const values[3] = {&X[i], &Y[i], &Z[i]};
        const char letters[3] = {'X', 'Y', 'Z'};
        for (int k = 0; k < 3; ++k) {
            const std::optional<double> rounded = roundThousandths(*values[k]);
            if (!rounded) {
                dialogs.message(msg::kCoordinate + letters[k] + msg::kCoordinateFrame + std::to_string(j) +
                                    msg::kCoordinateNotRoundable,
                                MessageStyle::Error, msg::kTitleBoundary);
                lines.clear();
                return false;
            }
            *values[k] = *rounded;
        }

        std::string& line = lines[i];
        line.reserve(48);
        line = frameWord(j);
        for (int k = 0; k < 3; ++k)
            appendWord(line, letters[k], *values[k]);
    }
    return true;
}

WriteOutcome writeProgramFile(Dialogs& dialogs, const std::vector<std::string>& lines)
{
    const std::string path = dialogs.chooseFile();
    if (path.empty())
        return WriteOutcome::Cancelled;

    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }

    std::string error;
    if (!replaceFile(path, bytes, error)) {
        dialogs.message(msg::kWriteFailed + path + msg::kWriteFailedReason + error, MessageStyle::Error,
                        msg::kTitleWriteFailed);
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}
