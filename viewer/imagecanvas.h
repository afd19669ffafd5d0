#pragma once

#include "canvas.h"

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QRect>

#include <memory>
#include <vector>

/// The canvas over the window's backing image: no antialiasing, one-pixel
/// lines in the exact colours. Lines are collected and painted in batches;
/// end() paints what is pending and releases the image, so that it can be
/// shown, and the next call takes it up again with the same coordinates.
class ImageCanvas : public Canvas {
public:
    /// The image must outlive the canvas; its size is the drawing area.
    explicit ImageCanvas(QImage& image, QFont textFont = QFont());
    ~ImageCanvas() override;

    void clear() override;
    void setCoordinates(double left, double top, double right, double bottom) override;
    void line(double x1, double y1, double x2, double y2, Rgb colour) override;
    void setTextPosition(double x, double y) override;
    void textLine(const std::string& text) override;

    /// Paints the pending lines and releases the image.
    void end();
    /// The pixels changed since the last call (the whole area after a clear).
    QRect takeDirty();

private:
    QPainter& painter();
    void flushLines();
    double toPixelX(double x) const;
    double toPixelY(double y) const;

    QImage& image_;
    QFont font_;
    std::unique_ptr<QPainter> painter_;
    double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
    double textX_ = 0, textY_ = 0; ///< text position in pixels
    std::vector<QLine> pending_;
    Rgb pendingColour_{};
    QRect dirty_;
};
