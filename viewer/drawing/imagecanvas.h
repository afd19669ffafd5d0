// The canvas over the window's backing image (and the PNG mode's picture).
#pragma once

#include "canvas.h"
#include "pathbands.h"

#include <QFont>
#include <QImage>
#include <QRect>

/// Most pixels from one line of the text display to the next: 36 lines fit
/// the drawing area's 485 pixels.
inline constexpr int kTextPitchMax = 13;

/// The font of the text display, in the window and in the PNG mode alike: a
/// small sans whose line pitch is at most kTextPitchMax pixels.
QFont textDisplayFont();

/// The canvas over the window's backing image: no antialiasing, one-pixel
/// solid lines in the exact colours, text with QPainter in the given font.
/// Lines are set pixel by pixel into the image: a program of a million
/// frames must draw in a fraction of a second, and QPainter's stroker spends
/// several times that on a line of a few pixels.
class ImageCanvas : public Canvas {
public:
    /// The image (32-bit RGB) must outlive the canvas; its size is the
    /// drawing area.
    explicit ImageCanvas(QImage& image, QFont textFont = textDisplayFont());

    void clear() override;
    void setCoordinates(double left, double top, double right, double bottom) override;
    void line(double x1, double y1, double x2, double y2, Rgb colour) override;
    /// The same pixels as line() for every segment, in a fraction of its
    /// time: points are turned into pixels in one pass, a segment within one
    /// pixel sets that pixel, a segment between two pixels inside the image
    /// is rasterised without the cutting, and one wholly beside the image is
    /// skipped; everything else takes the way of line().
    void polyline(const double* x, const double* y, std::size_t count, Rgb colour) override;
    /// The same pixels as line() for every segment in order, drawn on
    /// several threads, each owning a band of rows (pathbands.h).
    void path(const PathPoints& p) override;
    void setTextPosition(double x, double y) override;
    void textLine(const std::string& text) override;

    /// The pixels changed since the last call (the whole area after a clear).
    QRect takeDirty();
    /// The threads and the rows a band of path(); 0 chooses (the default).
    void setBands(BandSettings bands) { bands_ = bands; }

private:
    double toPixelX(double x) const;
    double toPixelY(double y) const;
    /// line() from its ends in pixels.
    void pixelLine(double px1, double py1, double px2, double py2, QRgb colour);

    QImage& image_;
    QFont font_;
    double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
    double textX_ = 0, textY_ = 0; ///< text position in pixels
    QRect dirty_;
    BandSettings bands_;
    PathScratch pathScratch_;
};
