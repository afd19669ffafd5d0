// How the view maps a model point to drawing coordinates, and which points of a file are drawn.
#pragma once

#include "viewstate.h"

#include <cstddef>
#include <cstdint>

/// A point in model coordinates, millimetres.
struct Point3 {
    double x = 0, y = 0, z = 0;
};

/// The angle within [0, 360); 0 for one not finite.
double turnOf(double degrees);

/// Sine and cosine of an angle in degrees; exact at the multiples of 90, so
/// that a turned view at the angles of a flat projection gives exactly its
/// coordinates.
double sinDeg(double degrees);
double cosDeg(double degrees);

/// Azimuth and elevation at which the 3D view shows the flat projection
/// sisKor: XY (0, 90), XZ (0, 0), YZ (90, 0).
void flatAngles(std::int16_t sisKor, double& az, double& el);

/// Screen axes of the view at azimuth az and elevation el in model
/// coordinates: right (h), up (v) and the depth towards the viewer.
struct ViewBasis {
    Point3 right, up, depth;
};
ViewBasis viewBasis(double az, double el);

/// How the current view maps a point of a contour to a pair (h, v) of
/// drawing coordinates: one of the flat projections of SisKor or, in the 3D
/// view, the orthographic view at azimuth Az and elevation El:
///   h = X cos Az + Y sin Az
///   v = -X sin El sin Az + Y sin El cos Az + Z cos El
/// Made once per drawing; the flat projections just pick two coordinates.
class ViewProjection {
public:
    /// The flat projection XY.
    ViewProjection() = default;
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

    /// The same for count points at once: point k into h[k] and v[k].
    void operator()(const double* x, const double* y, const double* z, std::size_t count, double* h, double* v) const;

    bool turned() const { return mode_ == Mode::Turned; }
    /// The screen direction (h, v) of a unit step along a model axis (0 X, 1 Y, 2 Z).
    void axis(int k, double& h, double& v) const;

private:
    enum class Mode : std::uint8_t { XY, XZ, YZ, Turned };
    Mode mode_ = Mode::XY;
    double hx_ = 1, hy_ = 0, vx_ = 0, vy_ = 1, vz_ = 0;
};

/// Points of file no. 1 or 2 that can be drawn: its point count, never more
/// than its arrays hold. Every point is drawn, however many there are.
std::int32_t drawablePoints(const ViewState& s, int file);
