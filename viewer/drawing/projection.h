#pragma once

#include "viewstate.h"

#include <cstdint>

/// Azimuth and elevation of the standard isometric view: seen from the front
/// right above, along (1, -1, 1), so that X runs right and down, Y right and
/// up into the picture and Z straight up.
inline constexpr double kIsoAz = 45;
inline constexpr double kIsoEl = 35.264389682754654; // atan(1 / sqrt(2)) in degrees

/// A point in model coordinates, millimetres.
struct Point3 {
    double x = 0, y = 0, z = 0;
};

/// Sine and cosine of an angle in degrees; exact at the multiples of 90, so
/// that a turned view at the angles of a flat projection gives exactly its
/// coordinates.
double sinDeg(double degrees);
double cosDeg(double degrees);

/// Azimuth and elevation at which the 3D view shows the flat projection
/// sisKor: XY (0, 90), XZ (0, 0), YZ (90, 0).
void flatAngles(std::int16_t sisKor, double& az, double& el);

/// How the current view maps a point of a contour to a pair (h, v) of
/// drawing coordinates: one of the flat projections of SisKor or, in the 3D
/// view, the orthographic view at azimuth Az and elevation El:
///   h = X cos Az + Y sin Az
///   v = -X sin El sin Az + Y sin El cos Az + Z cos El
/// Made once per drawing; the flat projections just pick two coordinates.
class ViewProjection {
public:
    explicit ViewProjection(const ViewState& s);

    void operator()(double x, double y, double z, double& h, double& v) const
    {
        switch (mode_) {
        case Mode::XZ:
            h = x;
            v = z;
            return;
        case Mode::YZ:
            h = y;
            v = z;
            return;
        case Mode::Turned:
            h = hx_ * x + hy_ * y;
            v = vx_ * x + vy_ * y + vz_ * z;
            return;
        case Mode::XY:
            break;
        }
        h = x;
        v = y;
    }

    bool turned() const { return mode_ == Mode::Turned; }
    /// The screen direction (h, v) of a unit step along a model axis (0 X, 1 Y, 2 Z).
    void axis(int k, double& h, double& v) const;

private:
    enum class Mode : std::uint8_t { XY, XZ, YZ, Turned };
    Mode mode_ = Mode::XY;
    double hx_ = 1, hy_ = 0, vx_ = 0, vy_ = 1, vz_ = 0;
};

/// The point that the view shows at its centre, the point the picture turns
/// about: the point of the last turn while it is still at the centre, else
/// the one at the depth of the middle of the loaded contours (of the origin
/// when nothing is read).
Point3 viewPivot(const ViewState& s);

/// Shows the 3D view at az and el (degrees; when vid3D is false, the flat
/// projection of SisKor instead) with pivot at the centre of the view: sets
/// Vid3D, Az, El, SmeX, SmeY and the remembered pivot. Az is kept within [0, 360) and El within
/// (-180, 180]: beyond 90 the view passes over the top and the picture comes
/// upside down, as turning the part by hand would show it.
void turnView(ViewState& s, const Point3& pivot, bool vid3D, double az, double el);

/// A right-button drag turns the picture by this many degrees per pixel.
inline constexpr double kTurnDegreesPerPixel = 0.5;
/// A right-button drag of dx, dy pixels from the press, where the view stood
/// at az0, el0 (the angles of the flat projection when it was flat): across
/// turns about Z, up and down tilts, about pivot, as if the part were held
/// and turned by the point under the pointer.
void dragTurn(ViewState& s, const Point3& pivot, double az0, double el0, int dx, int dy);

/// The key I: the standard isometric view, turned about the centre of the view.
void isometricView(ViewState& s);
/// The keys 0 and Escape: back to the flat projection of SisKor, turned about
/// the centre of the view; false (nothing changes) when it is shown already.
bool flatView(ViewState& s);
