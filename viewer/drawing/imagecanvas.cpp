// The canvas over a QImage: lines set pixel by pixel, text with QPainter.
#include "imagecanvas.h"

#include "pathbands.h"
#include "raster.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

PixelImage pixelsOf(QImage& image)
{
    return {reinterpret_cast<std::uint32_t*>(image.bits()),
            image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb)), image.width(), image.height()};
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
    setLinePixels(pixelsOf(image_), a.x(), a.y(), b.x(), b.y(), colour, 0, image_.height());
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
    const PixelImage image = pixelsOf(image_);
    std::uint32_t* const bits = image.bits;
    const std::ptrdiff_t stride = image.stride;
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
                if (x1 == x2 && y1 == y2)
                    bits[y1 * stride + x1] = c;
                else
                    setLinePixelsInside(image, x1, y1, x2, y2, c);
            } else if (!besideImage(ax, ay, bx, by, w, h)) {
                pixelLine(ax, ay, bx, by, c);
            }
        }
        px[0] = px[m];
        py[0] = py[m];
    }
    if (drawn)
        dirty_ |= image_.rect();
}

void ImageCanvas::path(const PathPoints& p)
{
    // The band's pixel positions fit 16 bits.
    if (image_.width() > 32767 || image_.height() > 32767) {
        Canvas::path(p);
        return;
    }
    PixelMapping map;
    map.left = left_;
    map.top = top_;
    map.spanX = right_ - left_;
    map.spanY = bottom_ - top_;
    map.width = image_.width();
    map.height = image_.height();
    if (drawPathInBands(pixelsOf(image_), map, p, bands_, pathScratch_))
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
