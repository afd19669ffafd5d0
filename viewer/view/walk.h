#pragma once

// The walk along a file from a marked point (keys, Ctrl+G) and the measure
// between two points: which point, where it lies on the screen, what the
// readout says.

#include "nearest.h"
#include "viewstate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// A point of file no. 1 or 2, numbered from 1.
struct MarkedPoint {
    int file = 1;
    std::int32_t point = 1;
    bool operator==(const MarkedPoint&) const = default;
};

/// The keys of the walk.
enum class WalkStep { Next, Previous, PageForward, PageBack, First, Last };
/// PageDown and PageUp move the mark by this many points.
inline constexpr std::int32_t kWalkPage = 100;

/// The point that `step` leads to from `from` (kept within the file's first
/// and last point); nothing when the file is not shown or has no point.
std::optional<MarkedPoint> walkStep(const ViewState& s, const MarkedPoint& from, WalkStep step);

/// Where a point lies in a picture drawn in view `drawn` on a drawing area of
/// width x height pixels (as the readout's index places it); false when it is
/// not shown or not inside the area.
bool pointPixel(const ViewState& s, const DrawnView& drawn, const MarkedPoint& p, int width, int height, double& x,
                double& y);

/// Moves the centre of the current view onto the point (the zoom and the
/// projection stay); false when the point is not there.
bool centreOnPoint(ViewState& s, const MarkedPoint& p);

/// The first point of file no. `file` that came from line `line` of the file
/// or, where that line gave none, from the next line that did.
std::optional<MarkedPoint> firstPointFromLine(const ViewState& s, int file, std::uint32_t line);

/// A line number typed by the user: digits alone (spaces around allowed),
/// from 1 to 4294967295.
std::optional<std::uint32_t> parseLineNumber(const std::string& text);

/// The text of a point's line, as pointLineText gives it (read back from the
/// file through its index, for programs as for contour files).
class LineTexts {
public:
    std::string text(const ViewState& s, int file, std::uint32_t line);
};

/// The readout of a point with its line's text from `texts`: readoutText's words.
std::string walkReadoutText(const ViewState& s, const MarkedPoint& p, LineTexts& texts);

/// The measure from point a to point b: both named as the readout names them
/// (file, point, line), then ΔX, ΔY, ΔZ and the distance in space, to 0,001 mm.
std::string measureText(const ViewState& s, const MarkedPoint& a, const MarkedPoint& b);
