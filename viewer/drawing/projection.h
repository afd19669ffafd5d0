// Turning the view: the isometric and flat views, the turn by a drag and the point turned about.
#pragma once

#include "viewtransform.h"
#include "viewstate.h"

#include <cstdint>

/// Azimuth and elevation of the standard isometric view: seen from the front
/// right above, along (1, -1, 1), so that X runs right and down, Y right and
/// up into the picture and Z straight up.
inline constexpr double kIsoAz = 45;
inline constexpr double kIsoEl = 35.264389682754654; // atan(1 / sqrt(2)) in degrees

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
