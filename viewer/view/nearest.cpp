// The picking of a point: an index of the drawn points' screen places and the readout text.
#include "nearest.h"

#include "loader.h"
#include "viewermessages.h"
#include "numtext.h"
#include "projection.h"
#include "prorisovka.h"
#include "textdecode.h"

#include <algorithm>
#include <cmath>

namespace {

// Indices come from a non-negative int32 and leave this bit free. As the top bit it also makes
// every id of file no. 2 greater than any of file no. 1, which the tie rule in nearest relies on.
constexpr std::uint32_t kFile2Bit = 0x80000000u;

} // namespace

// The copy is by value, so later changes to s do not reach it; PointIndex::update and pointPixel
// place points by this snapshot, not by the view in s.
DrawnView drawnViewOf(const ViewState& s)
{
    DrawnView d;
    d.Vid3D = s.Vid3D;
    d.SisKor = s.SisKor;
    d.Ns = s.Ns;
    d.Az = s.Az;
    d.El = s.El;
    d.Mah = s.Mah;
    d.SmeX = s.SmeX;
    d.SmeY = s.SmeY;
    d.Sir = s.Sir;
    d.Vys = s.Vys;
    return d;
}

void PointIndex::update(const ViewState& s, const DrawnView& drawn, int width, int height)
{
    // Points are compared by the read counter and the two counts, not by their coordinates; a
    // change to the contours that moves none of these would leave the old index in use.
    const Key key{drawn, s.Chteniya, s.KolSt1, s.KolSt2, width, height};
    if (key_ && *key_ == key)
        return;
    // The key is stored before the early returns below, so a view that cannot be indexed is not
    // tried again until something changes; cols_ and rows_ stay 0 and nearest then finds nothing.
    key_ = key;
    entries_.clear();
    cellStart_.clear();
    cols_ = rows_ = 0;
    if (width <= 0 || height <= 0)
        return;

    ViewState view; // the view drawn, without the points
    view.Vid3D = drawn.Vid3D;
    view.SisKor = drawn.SisKor;
    view.Az = drawn.Az;
    view.El = drawn.El;
    const ViewProjection project(view);
    // The renderer's coordinate system, as the canvas maps it to pixels.
    const double left = drawn.SmeX - drawn.Sir * drawn.Mah, right = drawn.SmeX + drawn.Sir * drawn.Mah;
    const double top = drawn.SmeY + drawn.Vys * drawn.Mah, bottom = drawn.SmeY - drawn.Vys * drawn.Mah;
    // Equal edges, as with Sir or Mah at 0, would make the mapping below divide by zero.
    if (!(right != left) || !(top != bottom))
        return;
    const double cell = kReadoutRadius;
    // Rounding up gives the leftover strip its own cells: a width of 805 makes 81 columns, the
    // last one 5 pixels wide.
    cols_ = static_cast<int>(std::ceil(width / cell));
    rows_ = static_cast<int>(std::ceil(height / cell));
    const auto cells = static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_);

    // Two passes over the points, projecting each twice rather than keeping
    // a second copy of a million positions: the count of every cell, then
    // the points sorted into their cells in the order they are drawn.
    const int files = drawn.Ns == 3 ? 2 : drawn.Ns == 2 ? 1 : 0;
    // Both passes must visit the same points in the same order, since the second fills exactly the
    // slots the first counted.
    auto eachPoint = [&](auto&& place) {
        for (int file = 1; file <= files; ++file) {
            const Contour& c = file == 1 ? s.Mas1 : s.Mas2;
            const std::int32_t n = drawablePoints(s, file);
            for (std::int32_t i = 0; i < n; ++i) {
                const auto k = static_cast<std::size_t>(i);
                double h, v;
                project(c.X[k], c.Y[k], c.Z[k], h, v);
                const double x = (h - left) / (right - left) * width;
                // top is the larger value for a positive Mah, so the quotient turns the axis over:
                // with top 100, bottom -100 and height 400, v = 50 lands at y = 100.
                const double y = (v - top) / (bottom - top) * height;
                // Written as a negation so that NaN positions are dropped too, before they reach
                // the integer casts.
                if (!(x >= 0 && x < width && y >= 0 && y < height))
                    continue;
                // The cap keeps the index inside the grid should the division round up to cols_.
                const int cx = std::min(static_cast<int>(x / cell), cols_ - 1);
                const int cy = std::min(static_cast<int>(y / cell), rows_ - 1);
                place(static_cast<std::size_t>(cy * cols_ + cx),
                      Entry{static_cast<float>(x), static_cast<float>(y),
                            static_cast<std::uint32_t>(i) | (file == 2 ? kFile2Bit : 0)});
            }
        }
    };
    // Counts go one place to the right, so that the running sum turns them into start offsets:
    // cells holding 2, 0 and 3 points give 0, 2, 2, 5, and cell c spans cellStart_[c] up to
    // cellStart_[c + 1].
    cellStart_.assign(cells + 1, 0);
    eachPoint([&](std::size_t c, const Entry&) { ++cellStart_[c + 1]; });
    for (std::size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    entries_.resize(cellStart_[cells]);
    // A separate copy serves as the write positions, because nearest still needs cellStart_
    // unchanged.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    eachPoint([&](std::size_t c, const Entry& e) { entries_[fill[c]++] = e; });
    entries_.shrink_to_fit();
}

std::optional<NearPoint> PointIndex::nearest(double x, double y, double radius) const
{
    if (cols_ == 0 || rows_ == 0 || !(radius >= 0) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const double cell = kReadoutRadius;
    // The range of cells covers the whole radius: x = 25 with radius 10 searches columns 1 to 3.
    // Clamping lets a pointer just outside the area still reach points in the edge cells.
    const int cx0 = std::clamp(static_cast<int>(std::floor((x - radius) / cell)), 0, cols_ - 1);
    const int cx1 = std::clamp(static_cast<int>(std::floor((x + radius) / cell)), 0, cols_ - 1);
    const int cy0 = std::clamp(static_cast<int>(std::floor((y - radius) / cell)), 0, rows_ - 1);
    const int cy1 = std::clamp(static_cast<int>(std::floor((y + radius) / cell)), 0, rows_ - 1);
    const Entry* best = nullptr;
    double bestD2 = radius * radius;
    // File no. 2 (top bit set) is drawn after file no. 1, later points after
    // earlier ones: of two points in one place the later one is the one seen.
    auto later = [](std::uint32_t a, std::uint32_t b) { return a > b; };
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            const auto c = static_cast<std::size_t>(cy * cols_ + cx);
            for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const Entry& e = entries_[k];
                const double dx = e.x - x, dy = e.y - y;
                const double d2 = dx * dx + dy * dy;
                // Equality is accepted while best is null, so a point exactly at the radius
                // counts. Cells are scanned in grid order, not drawing order, hence the comparison
                // of ids on a tie.
                if (d2 < bestD2 || (d2 == bestD2 && (!best || later(e.id, best->id)))) {
                    best = &e;
                    bestD2 = d2;
                }
            }
        }
    if (!best)
        return std::nullopt;
    return NearPoint{(best->id & kFile2Bit) ? 2 : 1, static_cast<std::int32_t>(best->id & ~kFile2Bit) + 1, best->x,
                     best->y};
}

std::string readoutText(const ViewState& s, int file, std::int32_t point)
{
    return readoutText(s, file, point, [&](std::uint32_t line) { return pointLineText(s, file, line); });
}

std::string readoutText(const ViewState& s, int file, std::int32_t point,
                        const std::function<std::string(std::uint32_t line)>& lineText)
{
    const Contour& c = file == 1 ? s.Mas1 : s.Mas2;
    const std::vector<std::uint32_t>& lines = file == 1 ? s.Line1 : s.Line2;
    // A point of 0 wraps to a huge index, fails the size checks below and leaves only the heading.
    const auto k = static_cast<std::size_t>(point - 1);
    std::string text = vmsg::kReadoutFile;
    text.append(std::to_string(file)).append(vmsg::kReadoutPoint).append(std::to_string(point));
    // A point without a recorded line skips both the line number and the text, and lineText is not
    // called.
    if (k < lines.size()) {
        text.append(vmsg::kReadoutLine).append(std::to_string(lines[k]));
        text.append(1, '\n').append(displayText(lineText(lines[k])));
    }
    if (k < c.X.size() && k < c.Y.size() && k < c.Z.size()) {
        text.append("\nX = ").append(numberText(c.X[k]));
        text.append("   Y = ").append(numberText(c.Y[k]));
        text.append("   Z = ").append(numberText(c.Z[k]));
    }
    return text;
}
