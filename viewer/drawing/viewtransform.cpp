// The projections of the view and the points of a file that are drawn.
#include "viewtransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double turnOf(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360.0;
    // Adding 360 to a tiny negative remainder such as -1e-20 rounds to 360.0 itself, which lies
    // outside the range, so it is folded to 0.
    return r >= 360.0 ? 0.0 : r;
}

ViewBasis viewBasis(double az, double el)
{
    const double sa = sinDeg(az), ca = cosDeg(az), se = sinDeg(el), ce = cosDeg(el);
    ViewBasis b;
    // Three perpendicular unit vectors, depth being right x up. At az 0, el 90 they come to (1, 0,
    // 0), (0, 1, 0) and (0, 0, 1): the XY view.
    b.right = {ca, sa, 0};
    b.up = {-se * sa, se * ca, ce};
    b.depth = {ce * sa, -ce * ca, se};
    return b;
}

double sinDeg(double degrees)
{
    const double r = turnOf(degrees);
    // Pi in a double is not exact, so std::sin would give about 1.2e-16 at 180 instead of 0.
    if (r == 0 || r == 180)
        return 0;
    if (r == 90)
        return 1;
    if (r == 270)
        return -1;
    return std::sin(r * (std::numbers::pi / 180));
}

double cosDeg(double degrees)
{
    const double r = turnOf(degrees);
    if (r == 90 || r == 270)
        return 0;
    if (r == 0)
        return 1;
    if (r == 180)
        return -1;
    return std::cos(r * (std::numbers::pi / 180));
}

void flatAngles(std::int16_t sisKor, double& az, double& el)
{
    switch (sisKor) {
    case 2:
        az = 0;
        el = 0;
        break;
    case 3:
        az = 90;
        el = 0;
        break;
    // Every value other than 2 and 3 means XY. The constructor of ViewProjection falls back the
    // same way, and the two must agree for a pivot to fit the flat picture.
    default:
        az = 0;
        el = 90;
        break;
    }
}

ViewProjection::ViewProjection(const ViewState& s)
{
    if (!s.Vid3D) {
        mode_ = s.SisKor == 2 ? Mode::XZ : s.SisKor == 3 ? Mode::YZ : Mode::XY;
        return;
    }
    mode_ = Mode::Turned;
    const ViewBasis b = viewBasis(s.Az, s.El);
    hx_ = b.right.x;
    hy_ = b.right.y;
    vx_ = b.up.x;
    vy_ = b.up.y;
    vz_ = b.up.z;
}

void ViewProjection::operator()(const double* x, const double* y, const double* z, std::size_t count, double* h,
                                double* v) const
{
    // The sums of the single point's projection, one loop a mode.
    switch (mode_) {
    case Mode::XY:
        std::copy(x, x + count, h);
        std::copy(y, y + count, v);
        return;
    case Mode::XZ:
        std::copy(x, x + count, h);
        std::copy(z, z + count, v);
        return;
    case Mode::YZ:
        std::copy(y, y + count, h);
        std::copy(z, z + count, v);
        return;
    case Mode::Turned:
        for (std::size_t k = 0; k < count; ++k) {
            // h[k] is written before x[k] and y[k] are read again for v[k], so the outputs must
            // not share memory with the inputs.
            h[k] = hx_ * x[k] + hy_ * y[k];
            v[k] = vx_ * x[k] + vy_ * y[k] + vz_ * z[k];
        }
        return;
    }
}

void ViewProjection::axis(int k, double& h, double& v) const
{
    (*this)(k == 0 ? 1 : 0, k == 1 ? 1 : 0, k == 2 ? 1 : 0, h, v);
}

std::int32_t drawablePoints(const ViewState& s, int file)
{
    const Contour& c = file == 1 ? s.Mas1 : s.Mas2;
    const std::int32_t count = file == 1 ? s.KolSt1 : s.KolSt2;
    const std::size_t held = std::min({c.X.size(), c.Y.size(), c.Z.size()});
    // A negative count gives 0, and one beyond the shortest array gives that array's length: 10
    // with arrays of 8, 8 and 7 gives 7.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(held)));
}
