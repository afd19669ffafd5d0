// The renderer: frame and grid, the contours of both files, the text display.
#include "prorisovka.h"

#include "textdecode.h"

#include <algorithm>
#include <cmath>

namespace {

const Contour& contourOf(const ViewState& s, int file) { return file == 1 ? s.Mas1 : s.Mas2; }

/// The segment from point i - 1 to point i (1-based) in the given projection.
void segment(const Contour& c, const ViewProjection& p, Canvas& canvas, std::int32_t i, Rgb colour)
{
    const auto a = static_cast<std::size_t>(i - 2), b = static_cast<std::size_t>(i - 1);
    double h1, v1, h2, v2;
    p(c.X[a], c.Y[a], c.Z[a], h1, v1);
    p(c.X[b], c.Y[b], c.Z[b], h2, v2);
    canvas.line(h1, v1, h2, v2, colour);
}

/// The kinds of a file's points when there is one for each point drawn
/// (G-code programs), else nullptr: all its segments take the file's colour.
const std::vector<std::uint8_t>* kindsOf(const ViewState& s, int file, std::size_t points)
{
    const std::vector<std::uint8_t>& k = file == 1 ? s.Kind1 : s.Kind2;
    return k.size() >= points && !k.empty() ? &k : nullptr;
}

/// The colour of a file's segments: rapid moves of a G-code program in the
/// file's hue at half intensity.
Rgb colourOf(int file, bool rapid)
{
    if (file == 1)
        return rapid ? kColourRapid1 : kColourFile1;
    return rapid ? kColourRapid2 : kColourFile2;
}

/// The colour of the segment that ends at point k (0-based).
Rgb colourOf(const ViewState& s, int file, std::int32_t k)
{
    const std::vector<std::uint8_t>& kinds = file == 1 ? s.Kind1 : s.Kind2;
    return colourOf(file, k >= 0 && static_cast<std::size_t>(k) < kinds.size() && kinds[static_cast<std::size_t>(k)] == 1);
}

/// The small cross of the 3D view (prorisovka.h): a line in the
/// grid colour from one centre along each model axis and its letter in the
/// text colour beyond the end, all in the view's own coordinates.
void drawAxisCross(const ViewState& s, Canvas& canvas, const ViewProjection& p)
{
    const double unitX = 2 * s.Sir * s.Mah / kRisWidth; // drawing units per pixel
    const double unitY = 2 * s.Vys * s.Mah / kRisHeight;
    const double h0 = s.SmeX - s.Sir * s.Mah + kAxisCrossCentreX * unitX;
    const double v0 = s.SmeY + s.Vys * s.Mah - kAxisCrossCentreY * unitY;
    static const char* const letters[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        double dh, dv;
        p.axis(k, dh, dv);
        canvas.line(h0, v0, h0 + dh * kAxisCrossArm * unitX, v0 + dv * kAxisCrossArm * unitY, kColourGrid);
        // The letter's box (about 8 x 14 pixels) centred a little beyond the end.
        const double reach = kAxisCrossArm + 9;
        canvas.setTextPosition(h0 + (dh * reach - 4) * unitX, v0 + (dv * reach + 7) * unitY);
        canvas.textLine(letters[k]);
    }
}

} // namespace

void drawFrame(const ViewState& s, Canvas& canvas)
{
    canvas.clear();
    const double left = s.SmeX - s.Sir * s.Mah;
    const double right = s.SmeX + s.Sir * s.Mah;
    const double top = s.SmeY + s.Vys * s.Mah;
    const double bottom = s.SmeY - s.Vys * s.Mah;
    canvas.setCoordinates(left, top, right, bottom);

    const double step = s.Vys * s.Mah / 4;
    for (int i = 1; i <= 7; ++i) {
        const double v = s.SmeY + (4 - i) * step;
        canvas.line(left, v, right, v, kColourGrid);
    }
    canvas.line(s.SmeX, bottom, s.SmeX, top, kColourGrid);
    if (!(step > 0) || !std::isfinite(step))
        return;
    const double halfWidth = s.Sir * s.Mah;
    // The pairs run out to the first one at or beyond the side edges; the
    // bound on the count only guards against a step lost in rounding.
    double d = 0;
    for (int pairs = 0; pairs < 100000; ++pairs) {
        d = d + step;
        canvas.line(s.SmeX + d, bottom, s.SmeX + d, top, kColourGrid);
        canvas.line(s.SmeX - d, bottom, s.SmeX - d, top, kColourGrid);
        if (!(d < halfWidth))
            break;
    }
    if (s.Vid3D)
        drawAxisCross(s, canvas, ViewProjection(s));
}

void drawSegment(const ViewState& s, Canvas& canvas, int file, std::int32_t i)
{
    segment(contourOf(s, file), ViewProjection(s), canvas, i, colourOf(s, file, i - 1));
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

void drawContour(const ViewState& s, Canvas& canvas, int file)
{
    const Contour& c = contourOf(s, file);
    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(drawablePoints(s, file), 0));
    if (const std::vector<std::uint8_t>* kinds = kindsOf(s, file, n)) {
        // A G-code program: its feed moves and rapids in one path, each
        // segment in the colour of its kind.
        PathPoints path;
        path.x = c.X.data();
        path.y = c.Y.data();
        path.z = c.Z.data();
        path.kinds = kinds->data();
        path.count = n;
        path.project = ViewProjection(s);
        path.feed = colourOf(file, false);
        path.rapid = colourOf(file, true);
        canvas.path(path);
        return;
    }
    // The segments from point 1 to point n in blocks that share their end
    // points, so that the canvas sees every segment once and in order.
    const ViewProjection project(s);
    const Rgb colour = colourOf(file, false);
    constexpr std::size_t kBlock = 4096;
    double h[kBlock], v[kBlock];
    for (std::size_t start = 0; start + 1 < n; start += kBlock - 1) {
        const std::size_t m = std::min(kBlock, n - start);
        for (std::size_t k = 0; k < m; ++k)
            project(c.X[start + k], c.Y[start + k], c.Z[start + k], h[k], v[k]);
        canvas.polyline(h, v, m, colour);
    }
}

void Prorisovka(const ViewState& s, Canvas& canvas)
{
    drawFrame(s, canvas);
    if (s.Ns == 2 || s.Ns == 3)
        drawContour(s, canvas, 1);
    if (s.Ns == 3)
        drawContour(s, canvas, 2);
    // What is drawn over the contours and under the text belongs here.
    if (s.Otob == 2)
        drawText(s, canvas);
}
