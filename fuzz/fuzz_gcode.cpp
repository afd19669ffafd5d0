// The G-code reading of the viewer: whatever the bytes, a program that is
// read has one line number and one kind for each point, every coordinate a
// whole number of thousandths within range, line numbers rising and within
// the file, and a refused program leaves everything as it was. The threaded
// read (cut into pieces of a size taken from the input, and as the viewer cuts
// it) gives exactly what the line-by-line reference gives.
#include "fuzzsupport.h"

#include "gcode.h"
#include "viewermessages.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

struct Read {
    ReadOutcome outcome = ReadOutcome::Refused;
    TextLines lines;
    Contour points;
    std::vector<std::uint32_t> pointLines{7};
    std::vector<std::uint8_t> kinds{1};
    std::vector<ShownMessage> shown;
    Read() { lines.push_back("before"); }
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

bool same(const Read& a, const Read& b)
{
    if (a.outcome != b.outcome || a.shown != b.shown || a.lines.size() != b.lines.size())
        return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (a.lines[i] != b.lines[i])
            return false;
    return a.points.count == b.points.count && sameBits(a.points.X, b.points.X) && sameBits(a.points.Y, b.points.Y)
           && sameBits(a.points.Z, b.points.Z) && a.pointLines == b.pointLines && a.kinds == b.kinds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzzBytes(data, size);
    (void)gcode::isGcodeText(bytes);

    ContourReadOptions options;
    options.emptyLinesPrefix = vmsg::kEmptyLines1;
    options.closingPrefix.reset();
    options.countBeforePoints = false;
    ScriptedDialogs dialogs;
    TextLines lines;
    lines.push_back("before");
    Contour points;
    std::vector<std::uint32_t> pointLines{7};
    std::vector<std::uint8_t> kinds{1};
    const ReadOutcome outcome =
        gcode::readBytesReference(dialogs, "fuzz", bytes, options, lines, points, pointLines, kinds);
    {
        Read reference;
        reference.outcome = outcome;
        reference.lines = lines;
        reference.points = points;
        reference.pointLines = pointLines;
        reference.kinds = kinds;
        reference.shown = dialogs.shown;
        const gcode::ReadSettings cuts[] = {{}, {3, size > 0 ? 1 + data[size - 1] % 97u : 1}};
        for (const gcode::ReadSettings& cut : cuts) {
            ScriptedDialogs d;
            Read fast;
            fast.outcome = gcode::readBytes(d, "fuzz", bytes, options, fast.lines, fast.points, fast.pointLines,
                                            fast.kinds, cut);
            fast.shown = d.shown;
            FUZZ_CHECK(same(fast, reference));
        }
    }
    if (outcome != ReadOutcome::Read) {
        FUZZ_CHECK(lines.size() == 1 && points.X.empty() && pointLines.size() == 1 && kinds.size() == 1);
        return 0;
    }
    const std::size_t n = points.X.size();
    FUZZ_CHECK(n >= 1 && std::size_t(points.count) == n);
    FUZZ_CHECK(points.Y.size() == n && points.Z.size() == n && pointLines.size() == n && kinds.size() == n);
    const std::size_t physicalLines = std::size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    for (std::size_t k = 0; k < n; ++k) {
        for (double c : {points.X[k], points.Y[k], points.Z[k]}) {
            double r = 0;
            FUZZ_CHECK(std::isfinite(c) && gcode::roundCoordinate(c, r) && r == c);
        }
        FUZZ_CHECK(kinds[k] <= 1);
        FUZZ_CHECK(pointLines[k] >= 1 && pointLines[k] <= physicalLines);
        FUZZ_CHECK(k == 0 || pointLines[k] >= pointLines[k - 1]);
    }
    // At most the information on empty lines and the note, both informative.
    FUZZ_CHECK(dialogs.shown.size() <= 2);
    for (const ShownMessage& m : dialogs.shown)
        FUZZ_CHECK(m.style == MessageStyle::Information);
    return 0;
}
