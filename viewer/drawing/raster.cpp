// The pixel rules of a one-pixel line: the cut at the image's edges and the Bresenham steps.
#include "raster.h"

#include <algorithm>
#include <cmath>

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

namespace {

/// The Bresenham steps of a line as setLinePixelsInside takes them: along
/// the longer axis one pixel a step, t from 0 to major, and along the other
/// after step t by the count of steps minorAt(t). Worked out from the error
/// term (err = a (1 + Y) - b (1 + X) after X steps across and Y down), so that
/// a band of rows starts where it is, not from the line's first pixel.
struct LineSteps {
    std::int64_t a = 0, b = 0; ///< |dx| and |dy|
    bool yMajor() const { return a <= b; }
    /// Steps along the shorter axis after t steps along the longer one.
    std::int64_t minorAt(std::int64_t t) const
    {
        if (yMajor())
            return b == 0 ? 0 : (2 * a * t + b) / (2 * b);
        return (2 * b * t + a) / (2 * a);
    }
    /// The first step t after which k steps have been made in y.
    std::int64_t firstWithRows(std::int64_t k) const
    {
        if (yMajor() || k == 0)
            return k;
        return (2 * a * k - a + 2 * b - 1) / (2 * b);
    }
};

} // namespace

void setLinePixels(const PixelImage& image, int x1, int y1, int x2, int y2, std::uint32_t colour, int rowFrom,
                   int rowTo)
{
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, image.height);
    const int ylo = std::min(y1, y2), yhi = std::max(y1, y2);
    if (rowFrom >= rowTo || yhi < rowFrom || ylo >= rowTo)
        return;
    const auto w = static_cast<unsigned>(image.width);
    if (ylo >= rowFrom && yhi < rowTo && static_cast<unsigned>(x1) < w && static_cast<unsigned>(x2) < w) {
        setLinePixelsInside(image, x1, y1, x2, y2, colour);
        return;
    }
    if (x1 == x2) {
        // Down a column: the rows of the band.
        if (static_cast<unsigned>(x1) < w)
            for (int y = std::max(ylo, rowFrom), end = std::min(yhi, rowTo - 1); y <= end; ++y)
                image.bits[y * image.stride + x1] = colour;
        return;
    }
    if (y1 == y2) {
        // Along a row of the band (the rows were tested above).
        for (int x = std::max(std::min(x1, x2), 0), end = std::min(std::max(x1, x2), image.width - 1); x <= end; ++x)
            image.bits[y1 * image.stride + x] = colour;
        return;
    }
    LineSteps line;
    line.a = std::abs(x2 - x1);
    line.b = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // The band's rows as steps in y from y1, then as steps along the line.
    const std::int64_t kFrom = std::max<std::int64_t>(0, sy > 0 ? rowFrom - y1 : y1 - (rowTo - 1));
    const std::int64_t kTo = std::min<std::int64_t>(line.b, sy > 0 ? rowTo - 1 - y1 : y1 - rowFrom);
    if (kFrom > kTo)
        return;
    const std::int64_t major = std::max(line.a, line.b);
    const std::int64_t t0 = line.firstWithRows(kFrom);
    const std::int64_t t1 = kTo == line.b ? major : line.firstWithRows(kTo + 1) - 1;
    const std::int64_t minor = line.minorAt(t0);
    const std::int64_t stepsX = line.yMajor() ? minor : t0, stepsY = line.yMajor() ? t0 : minor;
    int x = x1 + sx * static_cast<int>(stepsX), y = y1 + sy * static_cast<int>(stepsY);
    const int dx = static_cast<int>(line.a), dy = -static_cast<int>(line.b);
    int err = static_cast<int>(line.a * (1 + stepsY) - line.b * (1 + stepsX));
    for (std::int64_t t = t0;; ++t) {
        if (static_cast<unsigned>(x) < w)
            image.bits[y * image.stride + x] = colour;
        if (t >= t1)
            break;
        // The steps of setLinePixelsInside.
        const int e2 = 2 * err;
        const int across = -static_cast<int>(e2 >= dy), along = -static_cast<int>(e2 <= dx);
        err += (dy & across) + (dx & along);
        x += sx & across;
        y += sy & along;
    }
}
