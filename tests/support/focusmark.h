#pragma once

// What a window shows of the focus mark of its buttons (WrapButton).

#include "wrapbutton.h"

#include <QImage>
#include <QPixmap>

/// The share (0 to 1) of the pixels along the focus mark of button b that
/// show the highlight colour in a grab of b's whole window, the way the
/// window reaches the screen.
inline double focusMarkShare(const WrapButton& b)
{
    QWidget* window = b.window();
    const QRect place(b.mapTo(window, QPoint(0, 0)), b.size());
    const QImage picture = window->grab(place).toImage();
    const QRgb highlight = b.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const QRect mark = b.focusMarkRect();
    const int w = WrapButton::kFocusMarkWidth;
    int on = 0, all = 0;
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x) {
            const bool ring = x < mark.left() + w || x > mark.right() - w || y < mark.top() + w || y > mark.bottom() - w;
            if (!ring)
                continue;
            ++all;
            if (picture.pixel(x, y) == highlight)
                ++on;
        }
    return all ? double(on) / all : 0.0;
}
