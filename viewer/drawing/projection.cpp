// Turning the view about a point, and the point it turns about.
#include "projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// The screen axes of the view shown: the flat projection's when it is flat.
ViewBasis basisOf(const ViewState& s)
{
    double az = s.Az, el = s.El;
    if (!s.Vid3D)
        flatAngles(s.SisKor, az, el);
    return viewBasis(az, el);
}

double dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

Point3 viewPivot(const ViewState& s)
{
    // The point of the last turn while it still lies at the centre (neither
    // shift nor zoom has moved the view since), so that turning there and
    // back returns to the same picture.
    const ViewBasis b = basisOf(s);
    const Point3 last{s.CentrX, s.CentrY, s.CentrZ};
    if (s.Centr && dot(last, b.right) == s.SmeX && dot(last, b.up) == s.SmeY)
        return last;
    Point3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
    Point3 hi{-lo.x, -lo.y, -lo.z};
    const int files = s.Ns == 3 ? 2 : s.Ns == 2 ? 1 : 0;
    for (int file = 1; file <= files; ++file) {
        const Contour& c = file == 1 ? s.Mas1 : s.Mas2;
        const std::int32_t n = drawablePoints(s, file);
        for (std::int32_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            lo = {std::min(lo.x, c.X[k]), std::min(lo.y, c.Y[k]), std::min(lo.z, c.Z[k])};
            hi = {std::max(hi.x, c.X[k]), std::max(hi.y, c.Y[k]), std::max(hi.z, c.Z[k])};
        }
    }
    const Point3 middle = lo.x <= hi.x ? Point3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2} : Point3{};
    const double d = dot(middle, b.depth);
    return {s.SmeX * b.right.x + s.SmeY * b.up.x + d * b.depth.x, s.SmeX * b.right.y + s.SmeY * b.up.y + d * b.depth.y,
            s.SmeX * b.right.z + s.SmeY * b.up.z + d * b.depth.z};
}

void turnView(ViewState& s, const Point3& pivot, bool vid3D, double az, double el)
{
    s.Vid3D = vid3D;
    if (vid3D) {
        s.Az = turnOf(az);
        const double e = turnOf(el);
        s.El = e > 180 ? e - 360 : e;
    }
    const ViewBasis b = basisOf(s);
    const double h = dot(pivot, b.right), v = dot(pivot, b.up);
    // A centre out of every sensible range keeps the old one.
    if (std::isfinite(h) && std::isfinite(v)) {
        s.SmeX = h;
        s.SmeY = v;
        s.Centr = true;
        s.CentrX = pivot.x;
        s.CentrY = pivot.y;
        s.CentrZ = pivot.z;
    }
}

void dragTurn(ViewState& s, const Point3& pivot, double az0, double el0, int dx, int dy)
{
    turnView(s, pivot, true, az0 - dx * kTurnDegreesPerPixel, el0 + dy * kTurnDegreesPerPixel);
}

void isometricView(ViewState& s) { turnView(s, viewPivot(s), true, kIsoAz, kIsoEl); }

bool flatView(ViewState& s)
{
    if (!s.Vid3D)
        return false;
    turnView(s, viewPivot(s), false, 0, 0);
    return true;
}
