/*
 * Paints the view state onto a canvas in layers: the grid, the path of file 1, the path of file 2,
 * then the text lines of file 1. The grid step comes first because it clears the canvas and sets
 * the coordinates that the segments rely on. The text comes last because it switches the canvas to
 * a 0 to 100 coordinate system.
 */
#include "prorisovka.h"

#include "textdecode.h"

#include <algorithm>
#include <cmath>

namespace {

const Contour& contourOf(const ViewState& s, int file) { return file == 1 ? s.Mas1 : s.Mas2; }

/// Horizontal and vertical drawing coordinate of point k (0-based).
void project(const Contour& c, std::int16_t sisKor, std::size_t k, double& h, double& v)
{
    switch (sisKor) {
    case 2:
        h = c.X[k];
        v = c.Z[k];
        break;
    case 3:
        h = c.Y[k];
        v = c.Z[k];
        break;
    default:
        h = c.X[k];
        v = c.Y[k];
        break;
    }
}

} // namespace

// Limits the stored count to the shortest coordinate array, so that the segment loops stay in
// range: a count of 5 with 3 points held gives 3, a negative count 0.
std::int32_t drawablePoints(const ViewState& s, int file)
{
    const Contour& c = contourOf(s, file);
    const std::int32_t count = file == 1 ? s.KolSt1 : s.KolSt2;
    const std::size_t held = std::min({c.X.size(), c.Y.size(), c.Z.size()});
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(held)));
}

void drawFrame(const ViewState& s, Canvas& canvas)
{
    canvas.clear();
    const double left = s.SmeX - s.Sir * s.Mah;
    const double right = s.SmeX + s.Sir * s.Mah;
    const double top = s.SmeY + s.Vys * s.Mah;
    const double bottom = s.SmeY - s.Vys * s.Mah;
    canvas.setCoordinates(left, top, right, bottom);

    // A quarter of the half height: i = 1 lies three steps above SmeY, i = 4 on it, i = 7 three
    // below.
    const double step = s.Vys * s.Mah / 4;
    for (int i = 1; i <= 7; ++i) {
        const double v = s.SmeY + (4 - i) * step;
        canvas.line(left, v, right, v, kColourGrid);
    }
    canvas.line(s.SmeX, bottom, s.SmeX, top, kColourGrid);
    // With a zero or negative step d would never reach halfWidth.
    if (!(step > 0) || !std::isfinite(step))
        return;
    const double halfWidth = s.Sir * s.Mah;
    // The pairs run out to the first one at or beyond the side edges; the
    // bound on the count only guards against a step lost in rounding.
    double d = 0;
    // With Sir and Vys 100 and Mah 1, step is 25 and halfWidth 100, so four pairs are drawn, the
    // last on the edges.
    for (int pairs = 0; pairs < 100000; ++pairs) {
        d = d + step;
        canvas.line(s.SmeX + d, bottom, s.SmeX + d, top, kColourGrid);
        canvas.line(s.SmeX - d, bottom, s.SmeX - d, top, kColourGrid);
        if (!(d < halfWidth))
            break;
    }
}

// i is the 1-based number of the end point and must be at least 2: i = 2 joins elements 0 and 1.
void drawSegment(const ViewState& s, Canvas& canvas, int file, std::int32_t i)
{
    const Contour& c = contourOf(s, file);
    double h1, v1, h2, v2;
    project(c, s.SisKor, static_cast<std::size_t>(i - 2), h1, v1);
    project(c, s.SisKor, static_cast<std::size_t>(i - 1), h2, v2);
    const std::vector<std::uint8_t>& kinds = file == 1 ? s.Kind1 : s.Kind2;
    // The kind belongs to the segment's end point; where kinds is empty or too short, the file's
    // plain colour is used.
    const bool rapid = static_cast<std::size_t>(i - 1) < kinds.size() && kinds[static_cast<std::size_t>(i - 1)] == 1;
    const Rgb colour = file == 1 ? (rapid ? kColourRapid1 : kColourFile1) : (rapid ? kColourRapid2 : kColourFile2);
    canvas.line(h1, v1, h2, v2, colour);
}

void drawText(const ViewState& s, Canvas& canvas)
{
    const std::int32_t held = static_cast<std::int32_t>(std::min<std::size_t>(s.Str1.size(), INT32_MAX));
    const std::int32_t n = std::min({s.Mas1Count, kTextLinesShown, held});
    canvas.setCoordinates(0, 0, 100, 100);
    canvas.setTextPosition(0, 0);
    for (std::int32_t i = 0; i < n; ++i)
        canvas.textLine(displayText(s.Str1[static_cast<std::size_t>(i)]));
}

void Prorisovka(const ViewState& s, Canvas& canvas)
{
    drawFrame(s, canvas);
    if (s.Ns == 2 || s.Ns == 3) {
        const std::int32_t n = drawablePoints(s, 1);
        for (std::int32_t i = 2; i <= n; ++i)
            drawSegment(s, canvas, 1, i);
    }
    if (s.Ns == 3) {
        const std::int32_t n = drawablePoints(s, 2);
        for (std::int32_t i = 2; i <= n; ++i)
            drawSegment(s, canvas, 2, i);
    }
    if (s.Otob == 2)
        drawText(s, canvas);
}
