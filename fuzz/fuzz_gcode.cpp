// The G-code reading of the viewer: whatever the bytes, a program that is
// read has one line number and one kind for each point, every coordinate a
// whole number of thousandths within range, line numbers within the file and
// rising (but where O-word control lines run lines again), and a refused
// program leaves everything as it was. The threaded read (on one thread and
// on three, cut into pieces of a size taken from the input, and as the viewer
// cuts it) gives exactly what the one-thread read gives: lines, index, points
// bit for bit, figures and messages. Every line the quick scan takes scans
// the long way to the same block, noting nothing.
#include "fuzzsupport.h"

#include "figures.h"
#include "gcode.h"
#include "loader.h"
#include "gcodemacro.h"
#include "gcodescan.h"
#include "viewermessages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

struct Read {
    ReadOutcome outcome = ReadOutcome::Refused;
    KeptLines lines;
    Contour points;
    std::vector<std::uint32_t> pointLines{7};
    std::vector<std::uint8_t> kinds{1};
    FileFigures figures;
    std::vector<ShownMessage> shown;
    Read() { lines.first.push_back("before"); }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k]))
            return false;
    return true;
}

bool sameFigures(const FileFigures& a, const FileFigures& b)
{
    return a.gcode == b.gcode && a.anyPoint == b.anyPoint && std::memcmp(a.min, b.min, sizeof a.min) == 0
           && std::memcmp(a.max, b.max, sizeof a.max) == 0 && a.feedNm == b.feedNm && a.rapidNm == b.rapidNm
           && a.feedTimeNs == b.feedTimeNs && a.untimedFeedNm == b.untimedFeedNm
           && a.untimedFirstLine == b.untimedFirstLine;
}

bool same(const Read& a, const Read& b)
{
    if (a.outcome != b.outcome || a.shown != b.shown || a.lines.first.size() != b.lines.first.size())
        return false;
    for (std::size_t i = 0; i < a.lines.first.size(); ++i)
        if (a.lines.first[i] != b.lines.first[i])
            return false;
    return a.lines.count == b.lines.count && a.lines.index.starts == b.lines.index.starts
           && a.lines.index.lines == b.lines.index.lines && sameFigures(a.figures, b.figures)
           && a.points.count == b.points.count && sameBits(a.points.X, b.points.X) && sameBits(a.points.Y, b.points.Y)
           && sameBits(a.points.Z, b.points.Z) && a.pointLines == b.pointLines && a.kinds == b.kinds;
}

/// The options the viewer reads file no. 1 with.
ContourReadOptions fuzzOptions() { return viewerReadOptions(1); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzzBytes(data, size);
    (void)gcode::isGcodeText(bytes);

    for (std::size_t from = 0; from < bytes.size();) {
        std::size_t end = bytes.find('\n', from);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(from, end - from);
        gcode::detail::Block quick, full;
        gcode::detail::Notes quickNotes, fullNotes;
        if (gcode::detail::scanUsualLine(line, 1, quick, quickNotes)) {
            gcode::detail::fillCodedValues(quick);
            gcode::detail::scanLineFully(line, 1, full, fullNotes);
            FUZZ_CHECK(gcode::detail::sameBlock(quick, full) && fullNotes.empty() && quickNotes.empty());
        }
        from = end + 1;
    }

    const ContourReadOptions options = fuzzOptions();
    Read ref;
    {
        ScriptedDialogs d;
        ref.outcome = gcode::readBytesOneThread(d, "fuzz", bytes, options, ref.lines, ref.points, ref.pointLines,
                                                ref.kinds, {}, &ref.figures);
        ref.shown = d.shown;
    }
    const std::size_t piece = size > 0 ? 1 + data[size - 1] % 97u : 1;
    const gcode::ReadSettings cuts[] = {{}, {1, piece}, {3, piece}};
    for (const gcode::ReadSettings& cut : cuts) {
        ScriptedDialogs d;
        Read fast;
        fast.outcome = gcode::readBytes(d, "fuzz", bytes, options, fast.lines, fast.points, fast.pointLines,
                                        fast.kinds, cut, &fast.figures);
        fast.shown = d.shown;
        FUZZ_CHECK(same(fast, ref));
    }
    if (ref.outcome != ReadOutcome::Read) {
        FUZZ_CHECK(ref.lines.first.size() == 1 && ref.points.X.empty() && ref.pointLines.size() == 1
                   && ref.kinds.size() == 1 && ref.figures.feedNm == 0);
        return 0;
    }
    const Contour& points = ref.points;
    const std::size_t n = points.X.size();
    FUZZ_CHECK(n >= 1 && std::size_t(points.count) == n);
    FUZZ_CHECK(points.Y.size() == n && points.Z.size() == n && ref.pointLines.size() == n && ref.kinds.size() == n);
    const std::size_t physicalLines = std::size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    // Loops and calls run lines again, and a call goes back to its subroutine
    // or subprogram (M98).
    bool runsLinesAgain = false;
    for (std::size_t from = 0; from <= bytes.size() && !runsLinesAgain;) {
        std::size_t to = bytes.find('\n', from);
        to = to == std::string_view::npos ? bytes.size() : to;
        gcode::detail::ControlLine control;
        std::string_view line = bytes.substr(from, to - from);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        gcode::detail::Block block;
        gcode::detail::Notes notes;
        gcode::detail::scanLineFully(line, 1, block, notes);
        runsLinesAgain =
            gcode::detail::readControlLine(line, control) || block.subprogram == gcode::detail::kCallsSubprogram;
        from = to + 1;
    }
    for (std::size_t k = 0; k < n; ++k) {
        for (double c : {points.X[k], points.Y[k], points.Z[k]}) {
            double r = 0;
            FUZZ_CHECK(std::isfinite(c) && gcode::roundCoordinate(c, r) && r == c);
        }
        FUZZ_CHECK(ref.kinds[k] <= 1);
        FUZZ_CHECK(ref.pointLines[k] >= 1 && ref.pointLines[k] <= physicalLines);
        FUZZ_CHECK(k == 0 || ref.pointLines[k] >= ref.pointLines[k - 1] || runsLinesAgain);
    }
    // At most the note, informative (blank lines are not reported).
    FUZZ_CHECK(ref.shown.size() <= 1);
    for (const ShownMessage& m : ref.shown)
        FUZZ_CHECK(m.style == MessageStyle::Information);
    return 0;
}
