// The frame of the extents, the marked segment and the measure line over the picture.

#include "overlay.h"

#include "projection.h"
#include "prorisovka.h"

#include <algorithm>
#include <cmath>

namespace {

/// The projection of the view drawn.
ViewProjection projectionOf(const DrawnView& drawn)
{
    // Only these four fields are carried over and the rest of the ViewState keeps its defaults, so
    // a field the projection comes to depend on must be copied here too.
    ViewState view;
    view.Vid3D = drawn.Vid3D;
    view.SisKor = drawn.SisKor;
    view.Az = drawn.Az;
    view.El = drawn.El;
    return ViewProjection(view);
}

/// The frame of one file's extents.
void drawExtents(const FileFigures& f, const ViewProjection& p, Canvas& canvas)
{
    if (!f.anyPoint)
        return;
    if (!p.turned()) {
        // The two coordinates of the flat projection pick their range.
        double h0, v0, h1, v1;
        p(f.min[0], f.min[1], f.min[2], h0, v0);
        p(f.max[0], f.max[1], f.max[2], h1, v1);
        canvas.line(h0, v0, h1, v0, kColourGrid);
        canvas.line(h1, v0, h1, v1, kColourGrid);
        canvas.line(h1, v1, h0, v1, kColourGrid);
        canvas.line(h0, v1, h0, v0, kColourGrid);
        return;
    }
    // Corner k takes the largest coordinate along axis a where bit a is set;
    // an edge joins two corners that differ in one bit.
    double h[8], v[8];
    // For example, corner 5 (binary 101) takes the largest X, the smallest Y and the largest Z.
    for (int k = 0; k < 8; ++k)
        p((k & 1) ? f.max[0] : f.min[0], (k & 2) ? f.max[1] : f.min[1], (k & 4) ? f.max[2] : f.min[2], h[k], v[k]);
    // Drawing only from the corner where the bit is clear gives each edge once: corner 5 has just
    // bit 2 clear and draws to corner 7.
    for (int k = 0; k < 8; ++k)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit))
                canvas.line(h[k], v[k], h[k | bit], v[k | bit], kColourGrid);
}

// File 1 needs Ns of at least 2 and file 2 at least 3, as for the extents. Points count from 1.
// This must hold before project(), which indexes the contour unchecked.
bool drawable(const ViewState& s, const DrawnView& drawn, const MarkedPoint& m)
{
    return m.file >= 1 && m.file <= 2 && drawn.Ns >= m.file + 1 && m.point >= 1 && m.point <= drawablePoints(s, m.file);
}

void project(const ViewState& s, const ViewProjection& p, const MarkedPoint& m, double& h, double& v)
{
    const Contour& c = m.file == 1 ? s.Mas1 : s.Mas2;
    const auto k = static_cast<std::size_t>(m.point - 1);
    p(c.X[k], c.Y[k], c.Z[k], h, v);
}

} // namespace

void drawOverlay(const ViewState& s, const DrawnView& drawn, const Overlay& o, Canvas& canvas)
{
    if (o.empty())
        return;
    // SmeX and SmeY are the centre, and the larger v is passed as the top. With SmeX 10, Sir 4 and
    // Mah 2, h runs from 2 to 18.
    canvas.setCoordinates(drawn.SmeX - drawn.Sir * drawn.Mah, drawn.SmeY + drawn.Vys * drawn.Mah,
                          drawn.SmeX + drawn.Sir * drawn.Mah, drawn.SmeY - drawn.Vys * drawn.Mah);
    const ViewProjection p = projectionOf(drawn);
    if (o.extents) {
        if (drawn.Ns >= 2)
            drawExtents(s.Figures1, p, canvas);
        if (drawn.Ns >= 3)
            drawExtents(s.Figures2, p, canvas);
    }
    // Point 1 has no previous point; its index in project() would wrap round to a huge number.
    // Checking the end point covers the previous one too.
    if (o.segmentTo && o.segmentTo->point >= 2 && drawable(s, drawn, *o.segmentTo)) {
        double h1, v1, h2, v2;
        project(s, p, MarkedPoint{o.segmentTo->file, o.segmentTo->point - 1}, h1, v1);
        project(s, p, *o.segmentTo, h2, v2);
        canvas.line(h1, v1, h2, v2, kColourMark);
    }
    if (o.measureFrom && o.measureTo && drawable(s, drawn, *o.measureFrom) && drawable(s, drawn, *o.measureTo)) {
        double h1, v1, h2, v2;
        project(s, p, *o.measureFrom, h1, v1);
        project(s, p, *o.measureTo, h2, v2);
        canvas.line(h1, v1, h2, v2, kColourMark);
    }
}

// A zero or non-finite span keeps the former coordinates, since line() divides by it. A reversed
// range is accepted, as drawOverlay() passes a top above the bottom.
void BoundsCanvas::setCoordinates(double left, double top, double right, double bottom)
{
    if (!(right != left) || !(bottom != top) || !std::isfinite(right - left) || !std::isfinite(bottom - top))
        return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void BoundsCanvas::line(double x1, double y1, double x2, double y2, Rgb)
{
    const double px[2] = {(x1 - left_) / (right_ - left_) * width_, (x2 - left_) / (right_ - left_) * width_};
    const double py[2] = {(y1 - top_) / (bottom_ - top_) * height_, (y2 - top_) / (bottom_ - top_) * height_};
    for (int k = 0; k < 2; ++k) {
        // An end that is not finite is skipped alone; the other end still widens the box.
        if (!std::isfinite(px[k]) || !std::isfinite(py[k]))
            continue;
        // The first end seeds the box, or the initial zeros would stretch it to pixel 0.
        if (!any_) {
            minX_ = maxX_ = px[k];
            minY_ = maxY_ = py[k];
            any_ = true;
        }
        minX_ = std::min(minX_, px[k]);
        maxX_ = std::max(maxX_, px[k]);
        minY_ = std::min(minY_, py[k]);
        maxY_ = std::max(maxY_, py[k]);
    }
}

bool BoundsCanvas::bounds(int& x0, int& y0, int& x1, int& y1) const
{
    if (!any_ || maxX_ < -1 || maxY_ < -1 || minX_ > width_ + 1 || minY_ > height_ + 1)
        return false;
    // Limiting before the cast keeps huge positions within int. A minX_ of 12.7 gives 11, and a
    // maxX_ of 20.2 gives 21.
    x0 = static_cast<int>(std::floor(std::max(minX_, -1.0))) - 1;
    y0 = static_cast<int>(std::floor(std::max(minY_, -1.0))) - 1;
    x1 = static_cast<int>(std::floor(std::min(maxX_, width_ + 1.0))) + 1;
    y1 = static_cast<int>(std::floor(std::min(maxY_, height_ + 1.0))) + 1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    // The box can still be empty here: a minX_ of exactly width_ + 1 gives x0 = width_, past x1.
    return x0 <= x1 && y0 <= y1;
}
