#include "imagecanvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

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
    // Far-off ends lose digits in the sums above; the cut ends belong inside.
    x1 = std::clamp(ax, xmin, xmax);
    y1 = std::clamp(ay, ymin, ymax);
    x2 = std::clamp(bx, xmin, xmax);
    y2 = std::clamp(by, ymin, ymax);
    return true;
}

/// Sets the pixels of the line from a to b, both ends included (Bresenham);
/// the ends lie at most one pixel outside the image.
void setLinePixels(QImage& image, QPoint a, QPoint b, QRgb colour)
{
    const int w = image.width(), h = image.height();
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(w) && static_cast<unsigned>(y) < static_cast<unsigned>(h))
            bits[y * stride + x] = colour;
        if (x == b.x() && y == b.y())
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

QFont textDisplayFont()
{
    // An 8-point sans at 96 dots per inch is about 11 pixels; sized in pixels
    // so that the 36 lines fit the 485 pixels of the area on any screen.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    for (int px = 11; px > 6; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() <= kTextPitchMax)
            break;
    }
    return f;
}

ImageCanvas::ImageCanvas(QImage& image, QFont textFont)
    : image_(image)
    , font_(std::move(textFont))
    , right_(image.width())
    , bottom_(image.height())
{
    if (image_.format() != QImage::Format_RGB32)
        image_ = image_.convertToFormat(QImage::Format_RGB32);
    // The text is drawn in its one colour only, as the lines are: the render
    // hint alone does not turn the font's smoothing off.
    font_.setStyleStrategy(QFont::StyleStrategy(font_.styleStrategy() | QFont::NoAntialias));
}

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
    image_.fill(toQColor(kColourBackground));
    dirty_ = image_.rect();
}

void ImageCanvas::setCoordinates(double left, double top, double right, double bottom)
{
    // A degenerate system would divide by zero; keep the previous one.
    if (!(right != left) || !(bottom != top) || !std::isfinite(right - left) || !std::isfinite(bottom - top))
        return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void ImageCanvas::line(double x1, double y1, double x2, double y2, Rgb colour)
{
    pixelLine(toPixelX(x1), toPixelY(y1), toPixelX(x2), toPixelY(y2), qRgb(colour.r, colour.g, colour.b));
}

void ImageCanvas::pixelLine(double px1, double py1, double px2, double py2, QRgb colour)
{
    const double w = image_.width(), h = image_.height();
    const bool inside = px1 >= 0 && px1 < w && py1 >= 0 && py1 < h && px2 >= 0 && px2 < w && py2 >= 0 && py2 < h;
    // Pixel k covers [k, k + 1); one pixel of margin keeps the clipped ends
    // just outside the image where the line leaves it.
    if (!inside && !clipSegment(px1, py1, px2, py2, -1.0, -1.0, w, h))
        return;
    const QPoint a(static_cast<int>(std::floor(px1)), static_cast<int>(std::floor(py1)));
    const QPoint b(static_cast<int>(std::floor(px2)), static_cast<int>(std::floor(py2)));
    setLinePixels(image_, a, b, colour);
    // Both end points inside: QRect(a, b) would be empty for a line running
    // left or up by one pixel and a pixel short for a longer one.
    dirty_ |= QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                    QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void ImageCanvas::polyline(const double* x, const double* y, std::size_t count, Rgb colour)
{
    if (count < 2)
        return;
    const QRgb c = qRgb(colour.r, colour.g, colour.b);
    const int wi = image_.width(), hi = image_.height();
    const double w = wi, h = hi;
    // toPixelX and toPixelY, term for term, so that every pixel position is
    // the same double.
    const double left = left_, top = top_, spanX = right_ - left_, spanY = bottom_ - top_;
    auto* bits = reinterpret_cast<QRgb*>(image_.bits());
    const qsizetype stride = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));

    // Within this bound the cut ends of line() stay within far less than a
    // pixel of the segment (the rounding of its sums is below 2^-26 pixels),
    // so a segment whose both ends lie half a pixel or more beyond one edge
    // of the image sets no pixel.
    constexpr double kNear = 16777216.0;
    auto beside = [w, h](double ax, double ay, double bx, double by) {
        if (!(std::fabs(ax) <= kNear && std::fabs(ay) <= kNear && std::fabs(bx) <= kNear && std::fabs(by) <= kNear))
            return false;
        return (ax < -0.5 && bx < -0.5) || (ay < -0.5 && by < -0.5) || (ax >= w + 0.5 && bx >= w + 0.5)
               || (ay >= h + 0.5 && by >= h + 0.5);
    };

    constexpr std::size_t kBlock = 1024;
    double px[kBlock + 1], py[kBlock + 1];
    px[0] = (x[0] - left) / spanX * w;
    py[0] = (y[0] - top) / spanY * h;
    bool drawn = false;
    for (std::size_t start = 1; start < count; start += kBlock) {
        const std::size_t m = std::min(kBlock, count - start);
        for (std::size_t k = 0; k < m; ++k) {
            px[k + 1] = (x[start + k] - left) / spanX * w;
            py[k + 1] = (y[start + k] - top) / spanY * h;
        }
        for (std::size_t k = 0; k < m; ++k) {
            const double ax = px[k], ay = py[k], bx = px[k + 1], by = py[k + 1];
            const bool inside = ax >= 0 && ax < w && ay >= 0 && ay < h && bx >= 0 && bx < w && by >= 0 && by < h;
            if (inside) {
                // Both ends inside: floor is the truncation, and every pixel
                // of the line lies between its ends, inside the image.
                const int x1 = static_cast<int>(ax), y1 = static_cast<int>(ay);
                const int x2 = static_cast<int>(bx), y2 = static_cast<int>(by);
                drawn = true;
                if (x1 == x2 && y1 == y2) {
                    bits[y1 * stride + x1] = c;
                    continue;
                }
                int px1 = x1, py1 = y1;
                const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
                const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
                int err = dx + dy;
                for (;;) {
                    bits[py1 * stride + px1] = c;
                    if (px1 == x2 && py1 == y2)
                        break;
                    const int e2 = 2 * err;
                    if (e2 >= dy) {
                        err += dy;
                        px1 += sx;
                    }
                    if (e2 <= dx) {
                        err += dx;
                        py1 += sy;
                    }
                }
            } else if (!beside(ax, ay, bx, by)) {
                pixelLine(ax, ay, bx, by, c);
            }
        }
        px[0] = px[m];
        py[0] = py[m];
    }
    if (drawn)
        dirty_ |= image_.rect();
}

void ImageCanvas::setTextPosition(double x, double y)
{
    textX_ = toPixelX(x);
    textY_ = toPixelY(y);
}

void ImageCanvas::textLine(const std::string& text)
{
    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font_);
    p.setPen(toQColor(kColourText));
    const QFontMetrics fm(font_, &image_);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QPointF at(std::floor(textX_), std::floor(textY_) + fm.ascent());
    p.drawText(at, s);
    dirty_ |= QRect(static_cast<int>(at.x()), static_cast<int>(std::floor(textY_)), fm.horizontalAdvance(s) + 2,
                    fm.height() + 1);
    textX_ = 0;
    textY_ += fm.height();
}
