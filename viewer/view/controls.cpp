// The view controls: what each button, key, wheel turn and drag changes in the view.
#include "controls.h"

#include "viewermessages.h"
#include "numtext.h"
#include "projection.h"
#include "prorisovka.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The negated cases matter too: a NaN or infinite scale fails here, and mash and wheelZoom then
// keep the last good Mah instead of clamping.
bool mahAllowed(double mah) { return std::isfinite(mah) && mah >= kMahMin && mah <= kMahMax; }

/// The fit leaves this much room around the contours.
constexpr double kFitMargin = 1.05;

} // namespace

std::string naprCaption(const ViewState& s) { return s.Sost == 2 ? vmsg::kNaprDown : vmsg::kNaprUp; }
std::string hagCaption(const ViewState& s) { return vmsg::kHagPrefix + numberText(s.Shag); }
std::string osiCaption(const ViewState& s)
{
    switch (s.SisKor) {
    case 2:
        return vmsg::kOsiXZ;
    case 3:
        return vmsg::kOsiYZ;
    default:
        return vmsg::kOsiXY;
    }
}
std::string tekstCaption(const ViewState& s) { return s.Otob == 2 ? vmsg::kTekstOn : vmsg::kTekstOff; }
std::string vrZamCaption(const ViewState& s) { return vmsg::kVrZamPrefix + std::to_string(s.Req); }

void napr(ViewState& s) { s.Sost = s.Sost == 1 ? 2 : 1; }

// Steps Shag by 0.1 in the direction of Sost and returns false, with Shag untouched, at the end of
// the range. Going up, 1.9 becomes 2.0 and stops there; going down, 1.2 becomes 1.1 and stops, so
// Shag stays above 1 and still changes the scale in mash.
bool hagIzm(ViewState& s)
{
    if (s.Sost == 1) {
        if (s.Shag >= 2.0)
            return false;
        s.Shag = s.Shag + 0.1;
    }
    if (s.Sost == 2) {
        if (s.Shag < 1.2)
            return false;
        s.Shag = s.Shag - 0.1;
    }
    // 0.1 has no exact binary form; without the rounding, repeated steps would drift and miss the
    // limits above.
    if (const auto r = roundTenths(s.Shag))
        s.Shag = *r;
    return true;
}

void mash(ViewState& s)
{
    // Half the view's width is Sir * Mah, so dividing by Shag zooms in: Mah 1 with Shag 1.25 gives
    // 0.8.
    const double mah = s.Sost == 1 ? s.Mah / s.Shag : s.Mah * s.Shag;
    if (mahAllowed(mah))
        s.Mah = mah;
}

void perX(ViewState& s)
{
    // A twentieth of the visible height; perY uses the same measure, so both shifts are equally
    // long.
    if (s.Sost == 1)
        s.SmeX = s.SmeX + s.Vys * s.Mah * 0.1;
    else
        s.SmeX = s.SmeX - s.Vys * s.Mah * 0.1;
}

void perY(ViewState& s)
{
    if (s.Sost == 1)
        s.SmeY = s.SmeY + s.Vys * s.Mah * 0.1;
    else
        s.SmeY = s.SmeY - s.Vys * s.Mah * 0.1;
}

void osiXYZ(ViewState& s)
{
    // From the 3D view the next flat projection is shown, turned about the
    // centre of the view as the key 0 does.
    const bool leaving3D = s.Vid3D;
    // Taken before SisKor changes, while the state still describes the 3D view.
    const Point3 pivot = leaving3D ? viewPivot(s) : Point3{};
    s.SisKor = s.SisKor == 1 ? 2 : s.SisKor == 2 ? 3 : 1;
    if (leaving3D)
        turnView(s, pivot, false, 0, 0);
}

void tekstProg(ViewState& s) { s.Otob = s.Otob == 1 ? 2 : 1; }

void vrZam(ViewState& s)
{
    if (s.Sost == 1) {
        if (s.Req < kReqMax)
            s.Req = static_cast<std::int16_t>(s.Req + 1);
    } else {
        // Below 0 the value jumps to 1, so going on down alternates 1, 0, 1.
        s.Req = static_cast<std::int16_t>(s.Req - 1);
        if (s.Req < 0)
            s.Req = 1;
    }
}

void click(ViewState& s)
{
    if (s.Peryv == 1)
        s.Peryv = 2;
    else if (s.Peryv == 2)
        s.Peryv = 1;
}

// Changes only the state; the buttons are returned for the caller to apply. Ns is one more than
// the number of files read, so the load button of a file already read is paired with false.
std::vector<std::pair<Knopka, bool>> doubleClick(ViewState& s)
{
    s.VyhodZ = 2;
    s.Peryv = 1;
    using K = Knopka;
    switch (s.Ns) {
    case 1:
        return {{K::ZagF1, true}};
    case 2:
        return {{K::PerY, true},   {K::PerX, true},   {K::Mash, true},   {K::SkrytKn, true},
                {K::Napr, true},   {K::HagIzm, true}, {K::ZagF2, true},  {K::VrZam, true},
                {K::VklZam, true}, {K::ZagF1, false}, {K::OsiXYZ, true}, {K::TekstProg, true}};
    case 3:
        return {{K::PerY, true},   {K::PerX, true},   {K::Mash, true},   {K::SkrytKn, true},
                {K::Napr, true},   {K::HagIzm, true}, {K::VrZam, true},  {K::VklZam, true},
                {K::ZagF2, false}, {K::OsiXYZ, true}, {K::TekstProg, true}};
    default:
        return {};
    }
}

const std::vector<Knopka>& animationHides()
{
    using K = Knopka;
    static const std::vector<Knopka> order = {K::PerY,   K::PerX,  K::Mash,  K::SkrytKn, K::Napr,   K::HagIzm,
                                              K::ZagF1,  K::ZagF2, K::VrZam, K::VklZam,  K::OsiXYZ, K::TekstProg};
    return order;
}

// Keeps the model point under the pointer in place. fx and fy are fractions of the window from its
// top left corner. With Sir 100, SmeX 0, Mah 1, Shag 2 and fx 0.75, ox is 50 and h is 50; one step
// in gives Mah 0.5 and SmeX 25, and 25 + 50 * 0.5 is 50 again.
void wheelZoom(ViewState& s, double fx, double fy, int steps)
{
    for (int k = 0; k < std::abs(steps); ++k) {
        const double mah = steps > 0 ? s.Mah / s.Shag : s.Mah * s.Shag;
        // Steps already made stay in force.
        if (!mahAllowed(mah))
            return;
        const double ox = (2 * fx - 1) * s.Sir; // pointer from the centre, per unit of Mah
        // Window rows grow downwards but v grows upwards, hence the opposite sign to ox.
        const double oy = (1 - 2 * fy) * s.Vys;
        const double h = s.SmeX + ox * s.Mah;
        const double v = s.SmeY + oy * s.Mah;
        s.Mah = mah;
        s.SmeX = h - ox * s.Mah;
        s.SmeY = v - oy * s.Mah;
    }
}

// Counts from the shift passed in, not the current one, so repeated calls with a growing dx do not
// add up. With Sir * Mah 100 and width 800 a pixel is 0.25, and dx 40 lowers SmeX by 10.
void dragShift(ViewState& s, double smeX0, double smeY0, int dx, int dy, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const double smeX = smeX0 - dx * (2 * s.Sir * s.Mah / width);
    const double smeY = smeY0 + dy * (2 * s.Vys * s.Mah / height);
    if (std::isfinite(smeX) && std::isfinite(smeY)) {
        s.SmeX = smeX;
        s.SmeY = smeY;
    }
}

bool fitToContours(ViewState& s)
{
    if (s.Ns != 2 && s.Ns != 3)
        return false;
    // An inverted range: it stays so if no point is drawable, which the check after the loops
    // detects before the state is touched.
    double hmin = std::numeric_limits<double>::infinity(), hmax = -hmin;
    double vmin = hmin, vmax = -hmin;
    const ViewProjection p(s);
    for (int file = 1; file <= (s.Ns == 3 ? 2 : 1); ++file) {
        const Contour& c = file == 1 ? s.Mas1 : s.Mas2;
        const std::int32_t n = drawablePoints(s, file);
        for (std::int32_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            double h, v;
            p(c.X[k], c.Y[k], c.Z[k], h, v);
            hmin = std::min(hmin, h);
            hmax = std::max(hmax, h);
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
    }
    if (!(hmin <= hmax))
        return false;
    s.SmeX = (hmin + hmax) / 2;
    s.SmeY = (vmin + vmax) / 2;
    // The scale at which each half-spread just fills its half of the view; the larger one fits
    // both. A 50 by 50 contour with Sir 100 and Vys 50 needs 0.5, with the margin 0.525.
    const double need = std::max((hmax - hmin) / 2 / s.Sir, (vmax - vmin) / 2 / s.Vys) * kFitMargin;
    // A single point has no spread and gives need 0, hence the plain scale 1.
    s.Mah = need > 0 ? std::clamp(need, kMahMin, kMahMax) : 1.0;
    return true;
}
