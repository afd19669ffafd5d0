#pragma once

// What the window draws over the renderer's picture, on the screen only: the
// frame of the extents (key B), the marked segment and the measure line.

#include "canvas.h"
#include "nearest.h"
#include "viewstate.h"
#include "walk.h"

#include <optional>

struct Overlay {
    /// The extents of every file shown as a frame in the grid colour: a
    /// rectangle in the flat projections, the box's twelve edges in 3D.
    bool extents = false;
    /// The marked point: the segment from its previous point to it in white.
    std::optional<MarkedPoint> segmentTo;
    /// The two points of a measure: the line between them in white.
    std::optional<MarkedPoint> measureFrom, measureTo;

    bool empty() const { return !extents && !segmentTo && !(measureFrom && measureTo); }
};

/// Draws the overlay in the coordinate system of the picture drawn in view
/// `drawn` (not the view now set, which may differ until the next redraw):
/// the frames first, then the segment and the measure line.
void drawOverlay(const ViewState& s, const DrawnView& drawn, const Overlay& o, Canvas& canvas);

/// A canvas that only notes the pixels a drawing may touch: the box around
/// the ends of its lines on a drawing area of width x height pixels, a pixel
/// wider on each side and cut to the area.
class BoundsCanvas : public Canvas {
public:
    BoundsCanvas(int width, int height) : width_(width), height_(height) {}

    void clear() override {}
    void setCoordinates(double left, double top, double right, double bottom) override;
    void line(double x1, double y1, double x2, double y2, Rgb colour) override;
    void setTextPosition(double, double) override {}
    void textLine(const std::string&) override {}

    /// False when no line falls on the area; otherwise the box, pixels x0 to
    /// x1 and y0 to y1 inclusive.
    bool bounds(int& x0, int& y0, int& x1, int& y1) const;

private:
    int width_, height_;
    double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
    bool any_ = false;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};
