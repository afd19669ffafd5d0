// The one-thread read of a program, line after line through the core, and
// what both drivers share.

#include "gcoderead.h"

#include "largepages.h"
#include "linesplit.h"
#include "readermessages.h"
#include "viewermessages.h"

#include <new>

namespace gcode {

using namespace detail;

// Recognizes G-code and reads a whole program on the calling thread into contour points, each with
// its source line and kind. The bytes are walked twice: once to count lines and apply the limits,
// then to scan each line that is not blank into a block and step it through the modal state into a
// sink. Results gather in a local ReadResult, which finishRead either refuses or hands to the
// caller. A program found to need parameters or control lines worked out is read again from the
// start by readRunning.
bool isGcodeLine(std::string_view line) { return startsWithCode(line); }

// One matching line is enough, and the walk stops there. "N10 G1 X5" matches, since startsWithCode
// skips the line number; a text of bare "X1 Y2" lines is walked to its end and gives false.
bool isGcodeText(std::string_view bytes)
{
    LineCursor cursor(bytes, LineSplit::of(bytes));
    std::string_view line;
    while (cursor.next(line))
        if (startsWithCode(line))
            return true;
    return false;
}

ReadOutcome detail::refuse(Dialogs& dialogs, const std::string& text)
{
    dialogs.message(text, MessageStyle::Error, readmsg::kTitleRefused);
    return ReadOutcome::Refused;
}

std::optional<ReadOutcome> detail::refuseLines(Dialogs& dialogs, const std::string& path,
                                               const ContourReadOptions& options, std::uint64_t lines,
                                               std::uint64_t kept)
{
    // A negative maxLines counts as 0, so it refuses a file of even one line. The second bound
    // holds whatever the options say, because line numbers are kept in 32 bits.
    if (lines > static_cast<std::uint64_t>(std::max<std::int64_t>(options.maxLines, 0)) || lines > UINT32_MAX)
        return refuse(dialogs,
                      readmsg::kTooManyLines1 + std::to_string(options.maxLines) + readmsg::kTooManyLines2 + path);
    if (kept == 0)
        return refuse(dialogs, readmsg::kNoNonEmptyLine + path);
    return std::nullopt;
}

// The caller's outputs are written only after every refusal has been passed, so a refused read
// leaves them as they were. On success r is moved from and must not be used again.
ReadOutcome detail::finishRead(Dialogs& dialogs, const std::string& path, ReadResult& r, KeptLines& lines,
                               Contour& contour, std::vector<std::uint32_t>& pointLines,
                               std::vector<std::uint8_t>& kinds, FileFigures* figures)
{
    if (r.failure.kind == Failure::OutOfRange)
        return refuse(dialogs, readmsg::kOutOfRange1
                                   + (r.failure.letter == 'X' ? std::string("Х") : std::string(1, r.failure.letter))
                                   + readmsg::kOutOfRange2 + std::to_string(r.failure.line) + readmsg::kOutOfRange3);
    if (r.failure.kind == Failure::TooManyPoints)
        return refuse(dialogs, vmsg::kTooManyPoints1 + std::to_string(kMaxPoints) + vmsg::kTooManyPoints2 + path);
    if (r.points.X.empty())
        return refuse(dialogs, readmsg::kNoCoordinates + path);
    const std::string note = r.notes.text();
    if (!note.empty())
        dialogs.message(note, MessageStyle::Information, vmsg::kGcodeTitle);
    // Taken from the vector before the move below empties it.
    r.points.count = static_cast<std::int32_t>(r.points.X.size());
    contour = std::move(r.points);
    pointLines = std::move(r.pointLines);
    kinds = std::move(r.kinds);
    lines = std::move(r.lines);
    if (figures)
        *figures = r.figures;
    return ReadOutcome::Read;
}

std::size_t detail::closingPercentFrom(std::string_view bytes, LineSplit split)
{
    LineCursor cursor(bytes, split);
    for (std::string_view line; cursor.next(line);) {
        const std::string_view text = trimmed(line);
        // Only the first line that is not blank decides. With the opening % on a line at offset 0
        // this gives 1, so closesProgram passes over that line and accepts a % line starting at
        // 40. Otherwise npos is beyond any line's start, and no % closes the program.
        if (!text.empty())
            return text.front() == '%' ? cursor.lineStart() + 1 : std::string_view::npos;
    }
    return std::string_view::npos;
}

namespace {

/// The lines and the kept lines of the bytes, counted.
void countLines(std::string_view bytes, LineSplit split, std::uint64_t& lines, std::uint64_t& kept)
{
    LineCursor cursor(bytes, split);
    std::string_view line;
    lines = kept = 0;
    while (cursor.next(line)) {
        ++lines;
        // Blank must mean the same here as in readLines, whose kept count comes from this total.
        // trimmed strips spaces only, so a line holding just a tab is kept.
        kept += !trimmed(line).empty();
    }
}

/// The lines through the core, one after another, and the end of the read.
ReadOutcome readLines(Dialogs& dialogs, const std::string& path, std::string_view bytes, LineSplit split,
                      std::uint64_t lineTotal, std::uint64_t keptTotal, const ReadSettings& settings, KeptLines& lines,
                      Contour& contour, std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                      FileFigures* figures)
{
    ReadResult r;
    r.lines.index.crlf = split.crlf;
    r.lines.index.lines = lineTotal;
    r.lines.index.size = bytes.size();
    r.lines.count = static_cast<std::int64_t>(keptTotal);
    // Arcs give several points a line: room for a few per line, of which
    // only what is written is touched.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(keptTotal * 6, kMaxPoints));
    for (auto* v : {&r.points.X, &r.points.Y, &r.points.Z}) {
        v->reserve(room);
        largepages::prefer(*v);
    }
    r.pointLines.reserve(room);
    r.kinds.reserve(room);
    largepages::prefer(r.pointLines);
    VectorPoints out{r.points, r.pointLines, r.kinds};
    FreshArcs arcs{r.notes};
    EmitSink<VectorPoints, FreshArcs> sink{out, arcs, figures ? &r.figures : nullptr, Failure()};
    ModalState st;
    Block block;
    const std::size_t closingFrom = closingPercentFrom(bytes, split);
    LineCursor cursor(bytes, split);
    std::string_view line;
    std::uint32_t number = 0;
    while (cursor.next(line)) {
        if (number % LineIndex::kStep == 0)
            r.lines.index.starts.push_back(cursor.lineStart());
        ++number;
        const std::string_view text = trimmed(line);
        if (text.empty())
            continue;
        if (r.lines.first.size() < settings.keepText)
            r.lines.first.push_back(text);
        scanLine(text, number, block, r.notes);
        // The scan sees only the line's text, not its offset, so this is worked out here. It must
        // be set before step, which ends the program by it.
        block.closes = closesProgram(text, cursor.lineStart(), closingFrom);
        if (!block.idle() && !step(st, block, sink))
            break;
    }
    // Tested before the sink's failure is looked at: this pass could not work out the parameters,
    // so its points and any refusal of them are dropped.
    if (r.notes.macros) {
        r = ReadResult(); // its room given back before the run takes its own
        return readRunning(dialogs, path, bytes, split, lineTotal, keptTotal, settings, lines, contour, pointLines,
                           kinds, figures);
    }
    sink.finish();
    // finishRead sees only r, so without this copy a refused point would pass for a complete read.
    r.failure = sink.failure;
    return finishRead(dialogs, path, r, lines, contour, pointLines, kinds, figures);
}

} // namespace

ReadOutcome readBytesOneThread(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                               const ContourReadOptions& options, KeptLines& lines, Contour& contour,
                               std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                               const ReadSettings& settings, FileFigures* figures)
{
    if (bytes.empty())
        return refuse(dialogs, readmsg::kEmptyFile + path);
    const LineSplit split = LineSplit::of(bytes);
    std::uint64_t lineTotal = 0, keptTotal = 0;
    countLines(bytes, split, lineTotal, keptTotal);
    if (const auto refused = refuseLines(dialogs, path, options, lineTotal, keptTotal))
        return *refused;
    // Also covers the second read, as readLines calls readRunning from within. Unwinding frees the
    // partial result before the message is shown.
    try {
        return readLines(dialogs, path, bytes, split, lineTotal, keptTotal, settings, lines, contour, pointLines,
                         kinds, figures);
    } catch (const std::bad_alloc&) {
        return refuse(dialogs, readmsg::kCannotRead + path + ": " + readmsg::kNoMemory);
    }
}

} // namespace gcode
