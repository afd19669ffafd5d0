// The view controls: the buttons' steps, their captions, the wheel, the drag and the fit.
#pragma once

// The viewer's twelve buttons and what they change.

#include "viewstate.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The twelve buttons of the window.
enum class Knopka { ZagF1, ZagF2, PerY, PerX, Mash, SkrytKn, TekstProg, OsiXYZ, VrZam, VklZam, HagIzm, Napr };
inline constexpr int kKnopkaCount = 12;

/// Bounds that Mash, the wheel and the fit keep Mah within; a step that would
/// leave them changes nothing. Beyond them the picture shows nothing useful
/// and the view's arithmetic would run out of range.
inline constexpr double kMahMin = 1e-6;
inline constexpr double kMahMax = 1e6;
/// Req never goes above this: an increase at the top leaves it there.
inline constexpr std::int16_t kReqMax = 32767;

std::string naprCaption(const ViewState& s);
std::string hagCaption(const ViewState& s);
std::string osiCaption(const ViewState& s);
std::string tekstCaption(const ViewState& s);
std::string vrZamCaption(const ViewState& s);

/// Napr: turns the direction of the stepping controls.
void napr(ViewState& s);
/// HagIzm: Shag by a tenth within 1.1 to 2.0; false when it stops at a bound
/// (the caption is then not rewritten either).
bool hagIzm(ViewState& s);
/// Mash: magnifies (Sost 1) or reduces (Sost 2) by Shag.
void mash(ViewState& s);
/// PerX and PerY: the centre moves by a tenth of the visible half-height.
void perX(ViewState& s);
void perY(ViewState& s);
/// OsiXYZ: the next flat projection; it also leaves the 3D view, whose
/// picture stays until the next redraw as any projection's does.
void osiXYZ(ViewState& s);
/// TekstProg: text display on or off.
void tekstProg(ViewState& s);
/// VrZam: Req up or down by 1; below 0 it becomes 1, above kReqMax it stays.
void vrZam(ViewState& s);
/// A single click on the drawing area: hold or release the animated drawing.
void click(ViewState& s);
/// A double-click on the drawing area: stops an animated drawing and returns
/// the buttons to show (true) or hide (false), in order, for Ns.
std::vector<std::pair<Knopka, bool>> doubleClick(ViewState& s);
/// The buttons that an animated drawing hides before it starts, in order.
const std::vector<Knopka>& animationHides();

/// Wheel: steps notches up (magnify by Shag) or down (reduce), keeping the
/// drawing point under the pointer in place. fx and fy give the pointer as
/// fractions of the drawing area's width and height from its top left corner.
void wheelZoom(ViewState& s, double fx, double fy, int steps);
/// A press and its release make a drag, not a click, once the pointer has
/// moved more than this many pixels along either axis in between.
inline constexpr int kDragPixels = 3;
/// A left-button drag of dx, dy pixels on a drawing area of width x height
/// pixels: the picture follows the pointer from where the press found it
/// (centre smeX0, smeY0).
void dragShift(ViewState& s, double smeX0, double smeY0, int dx, int dy, int width, int height);

/// The key F: Mah, SmeX and SmeY so that the loaded contours fill the view
/// (flat or 3D)
/// with a small margin; a contour without extent is centred at Mah 1. False
/// when nothing is loaded (nothing changes).
bool fitToContours(ViewState& s);
