// The pixel rules of a one-pixel line in a 32-bit image: the cut at its edges and the Bresenham steps.
#pragma once

#include <cstddef>
#include <cstdint>

/// The pixels of a 32-bit image: width x height, rows `stride` pixels apart.
struct PixelImage {
    std::uint32_t* bits = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

/// The pixel value of a colour in a 32-bit RGB image (opaque, as qRgb gives it).
constexpr std::uint32_t pixelOf(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

/// Cuts the segment to the rectangle [xmin, xmax] x [ymin, ymax]; false when
/// nothing of it is inside or a coordinate is not finite.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax, double ymax);

/// Beyond this distance from the image (in pixels) the cut ends of a segment
/// may lose more than a sliver of a pixel to rounding.
inline constexpr double kNearImage = 16777216.0;

/// True when the segment between two pixel positions sets no pixel of an
/// image of w x h pixels for certain: both ends lie within kNearImage and half
/// a pixel or more beyond one and the same edge. Within that bound the cut
/// ends stay within far less than a pixel of the segment (the rounding of the
/// cut's sums is below 2^-26 pixels).
inline bool besideImage(double ax, double ay, double bx, double by, double w, double h)
{
    auto near = [](double v) { return v <= kNearImage && v >= -kNearImage; };
    if (!(near(ax) && near(ay) && near(bx) && near(by)))
        return false;
    return (ax < -0.5 && bx < -0.5) || (ay < -0.5 && by < -0.5) || (ax >= w + 0.5 && bx >= w + 0.5)
           || (ay >= h + 0.5 && by >= h + 0.5);
}

/// Sets the pixels of the line from (x1, y1) to (x2, y2), both ends included
/// (Bresenham), that lie in the image and in the rows from rowFrom to
/// rowTo - 1. The ends may lie at most one pixel outside the image. The same
/// line drawn over several bands of rows sets exactly the pixels it sets
/// drawn over the whole image.
void setLinePixels(const PixelImage& image, int x1, int y1, int x2, int y2, std::uint32_t colour, int rowFrom,
                   int rowTo);

/// The same for a line whose both ends (and so every pixel) lie in the image
/// and in the rows to be drawn: no test per pixel.
inline void setLinePixelsInside(const PixelImage& image, int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    std::uint32_t* const bits = image.bits;
    const std::ptrdiff_t stride = image.stride;
    // Along a row or a column every pixel between the ends.
    if (y1 == y2) {
        std::uint32_t* row = bits + y1 * stride;
        for (int x = x1 < x2 ? x1 : x2, end = x1 < x2 ? x2 : x1; x <= end; ++x)
            row[x] = colour;
        return;
    }
    if (x1 == x2) {
        for (int y = y1 < y2 ? y1 : y2, end = y1 < y2 ? y2 : y1; y <= end; ++y)
            bits[y * stride + x1] = colour;
        return;
    }
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y1 - y2 : y2 - y1;
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Every step moves one pixel along the longer axis; the steps are taken
    // without branches, the error term deciding by masks.
    const int steps = dx > -dy ? dx : -dy;
    int err = dx + dy;
    std::uint32_t* at = bits + y1 * stride + x1;
    const std::ptrdiff_t down = sy * stride;
    for (int k = 0;; ++k) {
        *at = colour;
        if (k == steps)
            break;
        const int e2 = 2 * err;
        const int across = -static_cast<int>(e2 >= dy), along = -static_cast<int>(e2 <= dx);
        err += (dy & across) + (dx & along);
        at += (sx & across) + (down & static_cast<std::ptrdiff_t>(along));
    }
}
