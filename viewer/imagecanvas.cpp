/*
 * Draws coloured lines and text into a QImage, mapping the caller's coordinate system to pixels.
 * Lines are mapped and clipped at once but queued, then drawn in batches of one colour; text is
 * drawn immediately, after the queue has been flushed. Both add to a dirty rectangle that the
 * caller collects. The painter is created on first use and lives until end(), which draws what is
 * still queued and releases it.
 */
#include "imagecanvas.h"

#include <QFontMetrics>
#include <QPen>

#include <cmath>

namespace {

constexpr std::size_t kBatch = 4096;

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

/// Cuts the segment to the rectangle [xmin, xmax] x [ymin, ymax]; false when
/// nothing of it is inside or a coordinate is not finite.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax, double ymax)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this edge: there is no crossing to compute, so the segment is either wholly
        // outside or not limited by it.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    const double bx = x1 + t1 * dx, by = y1 + t1 * dy;
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    return true;
}

} // namespace

ImageCanvas::ImageCanvas(QImage& image, QFont textFont)
    : image_(image)
    , font_(std::move(textFont))
    , right_(image.width())
    , bottom_(image.height())
{
    pending_.reserve(kBatch);
}

ImageCanvas::~ImageCanvas() { end(); }

QPainter& ImageCanvas::painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, false);
        painter_->setFont(font_);
    }
    return *painter_;
}

void ImageCanvas::flushLines()
{
    if (pending_.empty())
        return;
    QPainter& p = painter();
    p.setPen(QPen(toQColor(pendingColour_), 0)); // cosmetic: one pixel whatever the scale
    p.drawLines(pending_.data(), static_cast<int>(pending_.size()));
    pending_.clear();
}

void ImageCanvas::end()
{
    flushLines();
    painter_.reset();
}

// Lines count as dirty once queued, so call end() first if their pixels must already be in the
// image.
QRect ImageCanvas::takeDirty()
{
    const QRect r = dirty_ & image_.rect();
    dirty_ = QRect();
    return r;
}

double ImageCanvas::toPixelX(double x) const { return (x - left_) / (right_ - left_) * image_.width(); }
double ImageCanvas::toPixelY(double y) const { return (y - top_) / (bottom_ - top_) * image_.height(); }

void ImageCanvas::clear()
{
    // The fill would cover the queued lines anyway, so they are dropped undrawn.
    pending_.clear();
    painter().fillRect(image_.rect(), toQColor(kColourBackground));
    dirty_ = image_.rect();
}

void ImageCanvas::setCoordinates(double left, double top, double right, double bottom)
{
    // A degenerate system would divide by zero; keep the previous one.
    if (!(right != left) || !(bottom != top) || !std::isfinite(right - left) || !std::isfinite(bottom - top))
        return;
    // Queued lines and the text position are already in pixels, so the change affects later calls
    // only.
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void ImageCanvas::line(double x1, double y1, double x2, double y2, Rgb colour)
{
    double px1 = toPixelX(x1), py1 = toPixelY(y1), px2 = toPixelX(x2), py2 = toPixelY(y2);
    // Pixel k covers [k, k + 1); one pixel of margin keeps the clipped ends
    // just outside the image where the line leaves it.
    if (!clipSegment(px1, py1, px2, py2, -1.0, -1.0, image_.width(), image_.height()))
        return;
    // Clipping has bounded the values, so the casts to int cannot overflow; floor sends -0.5 to
    // -1, where a bare cast would give 0.
    const QPoint a(static_cast<int>(std::floor(px1)), static_cast<int>(std::floor(py1)));
    const QPoint b(static_cast<int>(std::floor(px2)), static_cast<int>(std::floor(py2)));
    // A batch is drawn with a single pen, so a new colour must first flush the old one.
    if (!pending_.empty() && !(colour == pendingColour_))
        flushLines();
    pendingColour_ = colour;
    pending_.emplace_back(a, b);
    dirty_ |= QRect(a, b).normalized().adjusted(0, 0, 1, 1);
    if (pending_.size() >= kBatch)
        flushLines();
}

void ImageCanvas::setTextPosition(double x, double y)
{
    textX_ = toPixelX(x);
    textY_ = toPixelY(y);
}

void ImageCanvas::textLine(const std::string& text)
{
    // Keeps drawing order: lines queued earlier must end up beneath the text.
    flushLines();
    QPainter& p = painter();
    const QFontMetrics fm(font_, &image_);
    p.setPen(toQColor(kColourText));
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // drawText expects the baseline, while textY_ is the top of the line.
    const QPointF at(std::floor(textX_), std::floor(textY_) + fm.ascent());
    p.drawText(at, s);
    dirty_ |= QRect(static_cast<int>(at.x()), static_cast<int>(std::floor(textY_)),
                    fm.horizontalAdvance(s) + 2, fm.height() + 1);
    // The next line starts at the image's left edge, not at the x last set.
    textX_ = 0;
    textY_ += fm.height();
}
