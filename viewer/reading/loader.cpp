// zagruzka: reading file no. 1 or 2 into the viewer, as contour or G-code.
#include "loader.h"

#include "contourfigures.h"
#include "fastreader.h"
#include "filewrite.h"
#include "figures.h"
#include "gcode.h"
#include "viewermessages.h"
#include "kdob.h"
#include "largepages.h"
#include "linesplit.h"
#include "parallel.h"
#include "prorisovka.h"
#include "readermessages.h"

#include <algorithm>
#include <memory>
#include <new>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// True when the first block of the file already shows a G-code line, split
/// as the reading splits it: a whole file that small, or whole lines of a
/// file whose block holds a CR LF (the whole file is then split at CR LF).
/// Such a file would stop the block reading at that line without showing or
/// changing anything, so it goes to the G-code reading straight away. False
/// for a file larger than the reading takes (the block reading refuses it).
bool startsAsGcode(const std::string& path, std::uint64_t maxBytes)
{
    struct stat st {};
    std::string error;
    const int fd = openRegularForReading(path, st, error);
    if (fd < 0)
        return false;
    std::string block(std::size_t(64) << 10, '\0');
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::size_t got = 0;
    while (got < block.size()) {
        const ssize_t n = ::pread(fd, block.data() + got, block.size() - got, static_cast<off_t>(got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (size == 0 || size > maxBytes)
        return false;
    block.resize(got);
    if (got == size)
        return gcode::isGcodeText(block);
    LineCursor cursor(block, LineSplit{true});
    for (std::string_view line; cursor.next(line) && cursor.ended();) {
        if (gcode::isGcodeLine(line))
            return true;
    }
    return false;
}

/// Reads the whole file with several threads side by side (each reads a
/// range of it into its place); false on any failure, for the caller to read
/// it the usual way, which reports the failure.
bool readInThreads(const std::string& path, std::unique_ptr<char[]>& data, std::size_t& size)
{
    struct stat st {};
    std::string error;
    const int fd = openRegularForReading(path, st, error);
    if (fd < 0)
        return false;
    size = static_cast<std::size_t>(st.st_size);
    bool ok = size > 0;
    if (ok) {
        try {
            data.reset(new char[size]);
            largepages::prefer(data.get(), size);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok) {
        constexpr std::size_t kPiece = std::size_t(1) << 20;
        const std::size_t count = std::min<std::size_t>((size + kPiece - 1) / kPiece, 8);
        std::vector<char> good(count, 0);
        const auto readRange = [&](std::size_t k) {
            std::size_t at = size * k / count;
            const std::size_t end = size * (k + 1) / count;
            while (at < end) {
                const ssize_t n = ::pread(fd, data.get() + at, end - at, static_cast<off_t>(at));
                if (n <= 0)
                    return;
                at += static_cast<std::size_t>(n);
            }
            good[k] = 1;
        };
        // No more threads than the CPUs the process may use: copying from the
        // system's cache is work for a CPU, and more threads only take turns.
        par::runParallel(std::min(static_cast<unsigned>(count), par::usableCpus()), count, readRange);
        struct stat after {};
        ok = std::all_of(good.begin(), good.end(), [](char g) { return g != 0; }) && ::fstat(fd, &after) == 0
             && after.st_size == st.st_size;
    }
    ::close(fd);
    if (!ok)
        data.reset();
    return ok;
}

/// Names the file the index was made from, with its size and age, so that
/// its lines are read back only while the file is unchanged; left nameless
/// (nothing read back) when the file is no longer the size read.
void identifyFile(const std::string& path, std::size_t size, LineIndex& index)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size)
        return;
    index.path = path;
    index.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

ContourReadOptions viewerReadOptions(int file)
{
    ContourReadOptions o;
    o.emptyLinesPrefix = file == 1 ? vmsg::kEmptyLines1 : vmsg::kEmptyLines2;
    o.closingPrefix.reset();
    o.maxLines = INT32_MAX;
    o.countBeforePoints = false;
    return o;
}

namespace {

/// The end of a read that succeeded: a file without a point is refused;
/// otherwise its point count is taken and Ns (and for file no. 1 Otob) set.
ReadOutcome acceptRead(ViewState& s, Dialogs& dialogs, int file, const std::string& chosen)
{
    const Contour& points = file == 1 ? s.Mas1 : s.Mas2;
    if (points.count < 1 || points.X.size() < static_cast<std::size_t>(points.count)) {
        dialogs.message(vmsg::kNoPoint + chosen, MessageStyle::Error, readmsg::kTitleRefused);
        return ReadOutcome::Refused;
    }
    (file == 1 ? s.KolSt1 : s.KolSt2) = points.count;
    if (file == 1) {
        s.Otob = 1;
        s.Ns = 2;
    } else {
        s.Ns = 3;
    }
    return ReadOutcome::Read;
}

/// zagruzka, which may run out of memory on the way.
ReadOutcome readInto(ViewState& s, Dialogs& dialogs, int file, const std::string& chosen)
{
    TextLines& lines = file == 1 ? s.Str1 : s.Str2;
    Contour& points = file == 1 ? s.Mas1 : s.Mas2;
    std::int32_t& lineCount = file == 1 ? s.Mas1Count : s.Mas2Count;
    std::int32_t& pointCount = file == 1 ? s.KolSt1 : s.KolSt2;
    std::vector<std::uint32_t>& pointLines = file == 1 ? s.Line1 : s.Line2;

    const ContourReadOptions options = viewerReadOptions(file);
    // The point count of the file is carried through the read: on a
    // conversion error it keeps its value, as the window's field does.
    points.count = pointCount;
    std::vector<std::uint8_t>& kinds = file == 1 ? s.Kind1 : s.Kind2;
    LineIndex& index = file == 1 ? s.Index1 : s.Index2;
    // A contour file or program is read in blocks, never held whole beside
    // the points, and only the lines that the text display can show are kept
    // as text; the others are found again in the file through the index. The
    // read stops, before it has shown or changed anything, at the first line
    // of G-code (a line too long for its blocks is told by its head): such a
    // file is read whole below.
    auto readContour = [&](bool stopAtGcode) {
        KeptLines kept;
        kept.first = std::move(lines);
        kept.count = lineCount;
        kept.index = std::move(index);
        FastReadSettings settings;
        settings.keepText = kTextLinesShown;
        bool stopped = false;
        if (stopAtGcode) {
            settings.stopAt = gcode::isGcodeLine;
            settings.stopped = &stopped;
        }
        const double* before = points.X.data();
        const ReadOutcome outcome = readContourPathFast(dialogs, chosen, options, settings, kept, points, &pointLines);
        // Lines stay as the read left them, also after a conversion error.
        lines = std::move(kept.first);
        index = std::move(kept.index);
        lineCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(kept.count, 0, INT32_MAX));
        // Its points have no kinds: all draw in the file's colour.
        if (outcome == ReadOutcome::Read || points.X.data() != before)
            kinds.clear();
        if (outcome == ReadOutcome::Read)
            (file == 1 ? s.Figures1 : s.Figures2) = contourFigures(points, points.count);
        return stopped ? std::optional<ReadOutcome>() : std::optional<ReadOutcome>(outcome);
    };
    std::optional<ReadOutcome> read;
    if (!startsAsGcode(chosen, options.maxBytes))
        read = readContour(true);
    if (!read) {
        // Read side by side in threads; the usual read where that fails.
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::string whole;
        std::string_view bytes;
        if (readInThreads(chosen, data, size)) {
            bytes = std::string_view(data.get(), size);
        } else {
            std::string error;
            if (!readWholeFile(chosen, whole, error)) {
                dialogs.message(readmsg::kCannotRead + chosen + ": " + error, MessageStyle::Error,
                                readmsg::kTitleRefused);
                return ReadOutcome::Refused;
            }
            bytes = whole;
        }
        if (gcode::isGcodeText(bytes)) {
            // Only the shown lines are kept as text, as for a plain file; the
            // readout finds the others again in the file through the index.
            gcode::ReadSettings settings;
            settings.keepText = kTextLinesShown;
            // The file's bytes go before the points are made: only their
            // count is needed after the read.
            const std::size_t byteCount = bytes.size();
            settings.bytesRead = [&] {
                data.reset();
                whole = std::string();
            };
            KeptLines kept;
            FileFigures figures;
            read = gcode::readBytes(dialogs, chosen, bytes, options, kept, points, pointLines, kinds, settings,
                                    &figures);
            if (*read == ReadOutcome::Read) {
                lines = std::move(kept.first);
                lineCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(kept.count, 0, INT32_MAX));
                index = std::move(kept.index);
                identifyFile(chosen, byteCount, index);
                (file == 1 ? s.Figures1 : s.Figures2) = figures;
            }
        } else {
            bytes = {};
            data.reset();
            whole = std::string();
            read = readContour(false);
        }
    }
    return *read == ReadOutcome::Read ? acceptRead(s, dialogs, file, chosen) : *read;
}

} // namespace

ReadOutcome zagruzka(ViewState& s, Dialogs& dialogs, int file, const std::string* path)
{
    // The file dialog as readContourFile shows it, keeping the name for the
    // messages.
    const std::string chosen = path ? *path : dialogs.chooseFile();
    if (chosen.empty())
        return ReadOutcome::Cancelled;
    ++s.Chteniya; // whatever the outcome, the file's arrays may change
    // A program of millions of points frees large buffers of its read before
    // it draws: their memory must go back to the system, not stay in a heap.
    largepages::mapLargeBlocksApart();
    try {
        return readInto(s, dialogs, file, chosen);
    } catch (const std::bad_alloc&) {
        // Whatever part of the read ran out of memory, the file is refused:
        // Ns stays as it was, so nothing half-read is drawn.
        dialogs.message(readmsg::kCannotRead + chosen + ": " + readmsg::kNoMemory, MessageStyle::Error,
                        readmsg::kTitleRefused);
        return ReadOutcome::Refused;
    }
}

std::string pointLineText(const ViewState& s, int file, std::uint32_t line)
{
    const std::vector<std::uint32_t>& numbers = file == 1 ? s.Line1 : s.Line2;
    const std::size_t points = std::min(numbers.size(), static_cast<std::size_t>(std::max(file == 1 ? s.KolSt1 : s.KolSt2, 0)));
    // A point of that line: the line numbers grow with the points, but
    // for a program whose loops and calls run lines again.
    const auto end = numbers.begin() + static_cast<std::ptrdiff_t>(points);
    const auto it = std::lower_bound(numbers.begin(), end, line);
    if ((it == end || *it != line) && std::find(numbers.begin(), end, line) == end)
        return {};
    // Read back from the file; nothing when it has changed since.
    const LineIndex& index = file == 1 ? s.Index1 : s.Index2;
    if (index.path.empty())
        return {};
    return indexedLineFromFile(index.path, index, line).value_or(std::string());
}
