#include "loader.h"

#include "filewrite.h"
#include "gcode.h"
#include "messages.h"
#include "readermessages.h"

#include <climits>

ContourReadOptions viewerReadOptions(int file)
{
    ContourReadOptions o;
    o.emptyLinesPrefix = file == 1 ? vmsg::kEmptyLines1 : vmsg::kEmptyLines2;
    o.closingPrefix.reset();
    o.maxLines = INT32_MAX;
    o.countBeforePoints = false;
    return o;
}

ReadOutcome zagruzka(ViewState& s, Dialogs& dialogs, int file, const std::string* path)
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
    // The file dialog as readContourFile shows it, keeping the name for the
    // message below.
    const std::string chosen = path ? *path : dialogs.chooseFile();
    if (chosen.empty())
        return ReadOutcome::Cancelled;
    std::vector<std::uint8_t>& kinds = file == 1 ? s.Kind1 : s.Kind2;
    // The file is read whole here, as readContourPath would, to see whether
    // it is a G-code program before its lines are read.
    std::string bytes;
    std::string error;
    if (!readWholeFile(chosen, bytes, error)) {
        dialogs.message(readmsg::kCannotRead + chosen + ": " + error, MessageStyle::Error, readmsg::kTitleRefused);
        return ReadOutcome::Refused;
    }
    ReadOutcome outcome;
    if (gcode::isGcodeText(bytes)) {
        outcome = gcode::readBytes(dialogs, chosen, bytes, options, lines, points, pointLines, kinds);
    } else {
        // Every other file reads exactly as a contour file, and its points
        // have no kinds: all draw in the file's colour.
        const double* before = points.X.data();
        outcome = readContourBytes(dialogs, chosen, bytes, options, lines, points, &pointLines);
        if (outcome == ReadOutcome::Read || points.X.data() != before)
            kinds.clear();
    }
    // Lines stay as the read left them, also after a conversion error.
    lineCount = static_cast<std::int32_t>(lines.size());
    if (outcome != ReadOutcome::Read)
        return outcome;
    if (points.count < 1 || points.X.size() < static_cast<std::size_t>(points.count)) {
        dialogs.message(vmsg::kNoPoint + chosen, MessageStyle::Error, readmsg::kTitleRefused);
        return ReadOutcome::Refused;
    }
    pointCount = points.count;
    if (file == 1) {
        s.Otob = 1;
        s.Ns = 2;
    } else {
        s.Ns = 3;
    }
    return ReadOutcome::Read;
}
