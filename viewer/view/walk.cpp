// The walk along a file from a marked point, and the measure between two points.

#include "walk.h"

#include "figurestext.h"
#include "loader.h"
#include "projection.h"
#include "prorisovka.h"
#include "viewermessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Any number but 1 selects the second file, so callers check the file number first.
const Contour& contourOf(const ViewState& s, int file) { return file == 1 ? s.Mas1 : s.Mas2; }
const std::vector<std::uint32_t>& linesOf(const ViewState& s, int file) { return file == 1 ? s.Line1 : s.Line2; }

/// The file is drawn (Ns includes it) and has the point.
bool shown(const ViewState& s, const MarkedPoint& p)
{
    // File no. 1 needs Ns of at least 2 and file no. 2 at least 3.
    if (p.file < 1 || p.file > 2 || s.Ns < p.file + 1)
        return false;
    return p.point >= 1 && p.point <= drawablePoints(s, p.file);
}

/// "Файл №1, точка 12, строка 14": how the readout names a point.
std::string pointName(const ViewState& s, const MarkedPoint& p)
{
    std::string text = vmsg::kReadoutFile + std::to_string(p.file) + vmsg::kReadoutPoint + std::to_string(p.point);
    const std::vector<std::uint32_t>& lines = linesOf(s, p.file);
    const auto k = static_cast<std::size_t>(p.point - 1);
    if (k < lines.size())
        text += vmsg::kReadoutLine + std::to_string(lines[k]);
    return text;
}

} // namespace

std::optional<MarkedPoint> walkStep(const ViewState& s, const MarkedPoint& from, WalkStep step)
{
    // Only the file is checked, not from.point: a mark left beyond the end of a file that became
    // shorter is brought back by the clamp below.
    if (from.file < 1 || from.file > 2 || s.Ns < from.file + 1)
        return std::nullopt;
    const std::int32_t n = drawablePoints(s, from.file);
    if (n < 1)
        return std::nullopt;
    // Held in 64 bits so that adding a page near the int32 limit cannot overflow.
    std::int64_t to = from.point;
    switch (step) {
    case WalkStep::Next: to += 1; break;
    case WalkStep::Previous: to -= 1; break;
    case WalkStep::PageForward: to += kWalkPage; break;
    case WalkStep::PageBack: to -= kWalkPage; break;
    case WalkStep::First: to = 1; break;
    case WalkStep::Last: to = n; break;
    }
    // With n = 250, PageForward from 200 aims at 300 and stops at 250. The clamp needs n >= 1,
    // which the test above ensures.
    return MarkedPoint{from.file, static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 1, n))};
}

bool pointPixel(const ViewState& s, const DrawnView& drawn, const MarkedPoint& p, int width, int height, double& x,
                double& y)
{
    // Whether the file is visible is taken from the picture drawn, but the point count from s as
    // it is now.
    if (p.file < 1 || p.file > 2 || drawn.Ns < p.file + 1 || p.point < 1 || p.point > drawablePoints(s, p.file))
        return false;
    ViewState view; // the view drawn, as the readout's index makes it
    view.Vid3D = drawn.Vid3D;
    view.SisKor = drawn.SisKor;
    view.Az = drawn.Az;
    view.El = drawn.El;
    const ViewProjection project(view);
    // The same mapping as in PointIndex::update; the two must change together, or a mark would be
    // placed away from the point that the index finds.
    const double left = drawn.SmeX - drawn.Sir * drawn.Mah, right = drawn.SmeX + drawn.Sir * drawn.Mah;
    const double top = drawn.SmeY + drawn.Vys * drawn.Mah, bottom = drawn.SmeY - drawn.Vys * drawn.Mah;
    if (!(right != left) || !(top != bottom))
        return false;
    const Contour& c = contourOf(s, p.file);
    const auto k = static_cast<std::size_t>(p.point - 1);
    double h, v;
    project(c.X[k], c.Y[k], c.Z[k], h, v);
    x = (h - left) / (right - left) * width;
    y = (v - top) / (bottom - top) * height;
    // x and y are written even when the result is false, and the earlier returns leave them
    // untouched, so they count only when the result is true.
    return x >= 0 && x < width && y >= 0 && y < height;
}

bool centreOnPoint(ViewState& s, const MarkedPoint& p)
{
    if (!shown(s, p))
        return false;
    const Contour& c = contourOf(s, p.file);
    const auto k = static_cast<std::size_t>(p.point - 1);
    double h, v;
    // Built from s itself, not from a drawn snapshot, since the current view is the one being
    // moved.
    const ViewProjection project(s);
    project(c.X[k], c.Y[k], c.Z[k], h, v);
    // Both values are checked before either is stored, so a refusal leaves the view as it was.
    if (!std::isfinite(h) || !std::isfinite(v))
        return false;
    // The edges lie at equal distances from SmeX and SmeY, so the projected point itself, taken as
    // centre, lands in the middle of the area.
    s.SmeX = h;
    s.SmeY = v;
    return true;
}

std::optional<MarkedPoint> firstPointFromLine(const ViewState& s, int file, std::uint32_t line)
{
    if (file < 1 || file > 2 || s.Ns < file + 1)
        return std::nullopt;
    const std::vector<std::uint32_t>& lines = linesOf(s, file);
    // The smaller count keeps the search to points that can be drawn and also have a line number.
    const std::size_t n = std::min(lines.size(), static_cast<std::size_t>(drawablePoints(s, file)));
    const auto end = lines.begin() + static_cast<std::ptrdiff_t>(n);
    const auto marked = [&](auto it) { return MarkedPoint{file, static_cast<std::int32_t>(it - lines.begin()) + 1}; };
    if (std::is_sorted(lines.begin(), end)) {
        // The line numbers grow with the points.
        const auto it = std::lower_bound(lines.begin(), end, line);
        if (it == end)
            return std::nullopt;
        return marked(it);
    }
    // A program whose loops and calls run lines again: the first point the
    // line made, else the first of the nearest line after it that made any.
    auto best = end;
    for (auto it = lines.begin(); it != end; ++it) {
        if (*it == line)
            return marked(it);
        if (*it > line && (best == end || *it < *best))
            best = it;
    }
    if (best == end)
        return std::nullopt;
    return marked(best);
}

std::optional<std::uint32_t> parseLineNumber(const std::string& text)
{
    // Only spaces are trimmed; a tab is refused by the digit test. Text that is empty or all
    // spaces leaves a at npos.
    std::size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a == std::string::npos)
        return std::nullopt;
    const std::string_view digits = std::string_view(text).substr(a, b - a + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // from_chars reports a number too large for 32 bits, so 4294967296 is refused and does not
    // wrap; 0 is refused because lines count from 1.
    if (ec != std::errc() || end != digits.data() + digits.size() || v == 0)
        return std::nullopt;
    return v;
}

std::string LineTexts::text(const ViewState& s, int file, std::uint32_t line)
{
    // A program keeps its lines' index as a contour file does: every line is
    // read back from the file.
    return pointLineText(s, file, line);
}

std::string walkReadoutText(const ViewState& s, const MarkedPoint& p, LineTexts& texts)
{
    // Capturing by reference is enough, as readoutText calls the function before it returns and
    // does not keep it.
    return readoutText(s, p.file, p.point, [&](std::uint32_t line) { return texts.text(s, p.file, line); });
}

std::string measureText(const ViewState& s, const MarkedPoint& a, const MarkedPoint& b)
{
    // This also guards the indexing below; the caller gets an empty string when either point is
    // not shown.
    if (!shown(s, a) || !shown(s, b))
        return {};
    const Contour& ca = contourOf(s, a.file);
    const Contour& cb = contourOf(s, b.file);
    const auto i = static_cast<std::size_t>(a.point - 1), j = static_cast<std::size_t>(b.point - 1);
    // Taken from the stored coordinates, not the projected ones, so the view does not affect the
    // measure. Swapping a and b flips the signs but keeps the distance.
    const double dx = cb.X[j] - ca.X[i], dy = cb.Y[j] - ca.Y[i], dz = cb.Z[j] - ca.Z[i];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    std::string text = vmsg::kMeasureFrom + pointName(s, a) + '\n' + vmsg::kMeasureTo + pointName(s, b) + '\n';
    text += vmsg::kMeasureDx + mmText(dx) + vmsg::kMeasureDy + mmText(dy) + vmsg::kMeasureDz + mmText(dz) + '\n';
    // The distance comes from the unrounded differences: 1, -2.5 and 0 give the root of 7.25,
    // shown as 2,693.
    text += vmsg::kMeasureDistance + mmText(distance) + vmsg::kMillimetres;
    return text;
}
