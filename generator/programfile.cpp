// The program file: frames rounded to thousandths and written with CR LF.
#include "programfile.h"

#include "filewrite.h"
#include "korvelmessages.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

/// Appends the decimal digits of m >= 0.
void appendDigits(std::string& out, std::int64_t m)
{
    char buf[24];
    char* p = buf + sizeof buf;
    do {
        *--p = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    out.append(p, std::size_t(buf + sizeof buf - p));
}

/// Appends the coordinate word of the value n / 1000: " X12.5", " X100.",
/// " Y-3.25", " Z0.".
///
/// This is the user's number text of the value (at most 15 significant digits,
/// no trailing zeros, a minus sign for negatives, never "-0") with the point
/// for the comma, and a point appended to a whole number. It is made from the
/// integer n because the value n / 1000 in double precision always prints as
/// the exact decimal n / 1000 at 15 significant digits; the tests compare
/// the two for a wide range of n.
void appendWord(std::string& out, char letter, std::int32_t n)
{
    out += ' ';
    out += letter;
    std::int64_t m = n;
    if (m < 0) {
        out += '-';
        m = -m;
    }
    appendDigits(out, m / 1000);
    out += '.';
    const int fraction = int(m % 1000);
    if (fraction != 0) {
        const char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
        const std::size_t length = digits[2] != '0' ? 3 : digits[1] != '0' ? 2 : 1;
        out.append(digits, length);
    }
}

} // namespace

std::string frameWord(int j)
{
    std::string digits;
    appendDigits(digits, j < 0 ? -std::int64_t(j) : j);
    if (j < 0)
        digits.insert(digits.begin(), '-');
    std::string word = "N";
    word.append(digits.size() < 7 ? 7 - digits.size() : 1, ' ');
    return word + digits;
}

bool formatProgram(Dialogs& dialogs, std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z,
                   std::vector<std::string>& lines)
{
    const std::size_t count = std::min({X.size(), Y.size(), Z.size()});
    lines.assign(count, std::string());
    std::string line;  // built here, so that every stored line is allocated once
    line.reserve(64);
    for (std::size_t i = 0; i < count; ++i) {
        const int j = int(i) + 1;
        double* const values[3] = {&X[i], &Y[i], &Z[i]};
        const char letters[3] = {'X', 'Y', 'Z'};
        std::int32_t thousandths[3] = {0, 0, 0};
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
            thousandths[k] = std::int32_t(std::lround(*rounded * 1000.0));
        }

        line = frameWord(j);
        for (int k = 0; k < 3; ++k)
            appendWord(line, letters[k], thousandths[k]);
        lines[i] = line;
    }
    return true;
}

WriteOutcome writeProgramFile(Dialogs& dialogs, const std::vector<std::string>& lines, const WriteOptions& output,
                              std::string* chosenPath)
{
    const std::string path = dialogs.chooseFile(FileMode::Save);
    if (chosenPath)
        *chosenPath = path;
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
    if (!writeFile(path, bytes, output, error)) {
        dialogs.message(msg::kWriteFailed + path + msg::kWriteFailedReason + error, MessageStyle::Error,
                        msg::kTitleWriteFailed);
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}
