// The straightforward contour reader: lines kept, coordinates converted into points, every message.
#include "contourreader.h"

#include "coordinatetext.h"
#include "linesplit.h"
#include "filewrite.h"
#include "kdob.h"
#include "readermessages.h"
#include "readprefix.h"
#include "systemerror.h"

#include <cerrno>
#include <new>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view trimSpaces(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.substr(b, e - b);
}

void refuse(Dialogs& dialogs, const std::string& text)
{
    dialogs.message(text, MessageStyle::Error, readmsg::kTitleRefused);
}

/// The lines of a file kept for reading: trimmed, the empty ones left out,
/// each with its number in the file.
struct KeptText {
    TextLines lines;
    std::vector<std::uint32_t> numbers;
    std::int64_t empty = 0; ///< lines left out as empty
};

/// Cuts the bytes into lines by the one line rule (CR LF, or LF in a file
/// without a single CR LF; a lone CR or LF stays inside its line) and keeps
/// the non-empty ones; false when the file has too many lines (refused).
bool keepLines(Dialogs& dialogs, const std::string& path, std::string_view bytes, const ContourReadOptions& options,
               KeptText& kept)
{
    kept.lines.reserve(0, bytes.size());
    std::int64_t lineCount = 0;
    LineCursor cursor(bytes, LineSplit::of(bytes));
    for (std::string_view text; cursor.next(text);) {
        ++lineCount;
        if (lineCount > options.maxLines) {
            refuse(dialogs, readmsg::kTooManyLines1 + std::to_string(options.maxLines) + readmsg::kTooManyLines2 + path);
            return false;
        }
        const std::string_view line = trimSpaces(text);
        if (line.empty()) {
            ++kept.empty;
        } else {
            kept.lines.push_back(line);
            kept.numbers.push_back(static_cast<std::uint32_t>(lineCount));
        }
    }
    return true;
}

enum class PointsOutcome { Read, NotANumber, Refused };

/// Converts the coordinates of the kept lines into points (a coordinate
/// missing on a line keeps its previous value); lines without any coordinate
/// are skipped and counted. With pointNumbers, kept.numbers becomes the line
/// number of each point (on NotANumber: up to the point reached, 0 after).
PointsOutcome convertPoints(Dialogs& dialogs, KeptText& kept, bool pointNumbers, Contour& points,
                            std::size_t& skipped)
{
    const std::size_t n = kept.lines.size();
    std::string scratch;
    std::string texts[3];
    double* coords[3] = {points.X.data(), points.Y.data(), points.Z.data()};
    static const std::string* const conversionMessages[3] = {&readmsg::kConversionX, &readmsg::kConversionY,
                                                             &readmsg::kConversionZ};
    static const char* const letterNames[3] = {"Х", "Y", "Z"};
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = kept.lines[i];
        // Too long for the normaliser: refused where the reading reaches it,
        // after everything the lines before it gave.
        if (line.size() > kMaxLineLength) {
            refuse(dialogs, readmsg::kLineTooLong1 + std::to_string(kept.numbers[i]) + readmsg::kLineTooLong2);
            return PointsOutcome::Refused;
        }
        KdobInto(line, 'X', texts[0]);
        KdobInto(line, 'Y', texts[1]);
        KdobInto(line, 'Z', texts[2]);
        if (texts[0].empty() && texts[1].empty() && texts[2].empty()) {
            ++skipped;
            continue;
        }
        const std::size_t p = i - skipped; // 0-based point index
        if (pointNumbers)
            kept.numbers[p] = kept.numbers[i];
        for (int c = 0; c < 3; ++c) {
            if (texts[c].empty()) {
                coords[c][p] = p == 0 ? 0.0 : coords[c][p - 1];
                continue;
            }
            double value = 0;
            switch (convertCoordinateText(texts[c], scratch, value)) {
            case Conversion::Ok:
                coords[c][p] = value;
                break;
            case Conversion::NotANumber:
                dialogs.message(*conversionMessages[c] + std::to_string(i + 1), MessageStyle::Plain);
                if (pointNumbers) {
                    kept.numbers.resize(p + 1);
                    kept.numbers.resize(n, 0);
                }
                return PointsOutcome::NotANumber;
            case Conversion::OutOfRange:
                refuse(dialogs, readmsg::kOutOfRange1 + letterNames[c] + readmsg::kOutOfRange2 + std::to_string(i + 1)
                                    + readmsg::kOutOfRange3);
                return PointsOutcome::Refused;
            }
        }
    }
    return PointsOutcome::Read;
}

/// readFileUpTo, but of a file that its first limit refuses only the part
/// up to it (neededPrefix): a file refused for a line too long or for too
/// many lines costs a bounded part of it, not all of it.
ReadStatus readNeededPart(const std::string& path, const ContourReadOptions& options, std::string& bytes,
                          std::string& error)
{
    struct stat st {};
    const int fd = openRegularForReading(path, st, error);
    if (fd < 0)
        return ReadStatus::Failed;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t needed = size > options.maxBytes ? size : neededPrefix(fd, size, options.maxLines);
    ::close(fd);
    if (needed >= size)
        return readFileUpTo(path, options.maxBytes, bytes, error);
    return readWholeFile(path, bytes, error, needed) ? ReadStatus::Read : ReadStatus::Failed;
}

} // namespace

ReadOutcome readContourFile(Dialogs& dialogs, const ContourReadOptions& options, TextLines& lines, Contour& contour)
{
    const std::string path = dialogs.chooseFile();
    if (path.empty())
        return ReadOutcome::Cancelled;
    return readContourPath(dialogs, path, options, lines, contour);
}

ReadOutcome readContourPath(Dialogs& dialogs, const std::string& path, const ContourReadOptions& options,
                            TextLines& lines, Contour& contour, std::vector<std::uint32_t>* pointLines)
{
    std::string bytes;
    std::string error;
    try {
        switch (readNeededPart(path, options, bytes, error)) {
        case ReadStatus::Read:
            break;
        case ReadStatus::TooLarge:
            refuse(dialogs, readmsg::kTooLarge1 + std::to_string(options.maxBytes) + readmsg::kTooLarge2 + path);
            return ReadOutcome::Refused;
        case ReadStatus::Failed:
            refuse(dialogs, readmsg::kCannotRead + path + ": " + error);
            return ReadOutcome::Refused;
        }
        return readContourBytes(dialogs, path, bytes, options, lines, contour, pointLines);
    } catch (const std::bad_alloc&) {
        // Lines and contour are only replaced at the end of a read.
        refuse(dialogs, readmsg::kCannotRead + path + ": " + readmsg::kNoMemory);
        return ReadOutcome::Refused;
    }
}

ReadOutcome readContourBytes(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                             const ContourReadOptions& options, TextLines& lines, Contour& contour,
                             std::vector<std::uint32_t>* pointLines)
{
    if (bytes.empty()) {
        refuse(dialogs, readmsg::kEmptyFile + path);
        return ReadOutcome::Refused;
    }
    KeptText kept;
    if (!keepLines(dialogs, path, bytes, options, kept))
        return ReadOutcome::Refused;
    if (kept.lines.empty()) {
        refuse(dialogs, readmsg::kNoNonEmptyLine + path);
        return ReadOutcome::Refused;
    }
    if (kept.empty > 0)
        dialogs.message(options.emptyLinesPrefix + std::to_string(kept.empty) + " пустых строчек.",
                        MessageStyle::Information, readmsg::kTitleInfo);

    const std::size_t n = kept.lines.size();
    Contour points;
    points.resize(n);
    points.count = options.countBeforePoints ? static_cast<std::int32_t>(n) : contour.count;
    std::size_t skipped = 0;
    switch (convertPoints(dialogs, kept, pointLines != nullptr, points, skipped)) {
    case PointsOutcome::Read:
        break;
    case PointsOutcome::NotANumber:
        // What was read up to the faulty line stays, as the window shows it.
        if (pointLines)
            *pointLines = std::move(kept.numbers);
        lines = std::move(kept.lines);
        contour = std::move(points);
        return ReadOutcome::Refused;
    case PointsOutcome::Refused:
        return ReadOutcome::Refused;
    }

    if (skipped == n) {
        refuse(dialogs, readmsg::kNoCoordinates + path);
        return ReadOutcome::Refused;
    }
    points.count = static_cast<std::int32_t>(n - skipped);
    if (skipped > 0) {
        points.resize(n - skipped);
        points.X.shrink_to_fit();
        points.Y.shrink_to_fit();
        points.Z.shrink_to_fit();
        dialogs.message(readmsg::kRedefined + std::to_string(skipped) + readmsg::kRedefinedEnd, MessageStyle::Plain);
    }
    if (options.closingPrefix)
        dialogs.message(*options.closingPrefix + std::to_string(points.count) + " строчек.", MessageStyle::Plain);

    if (pointLines) {
        kept.numbers.resize(n - skipped);
        kept.numbers.shrink_to_fit();
        *pointLines = std::move(kept.numbers);
    }
    lines = std::move(kept.lines);
    contour = std::move(points);
    return ReadOutcome::Read;
}
