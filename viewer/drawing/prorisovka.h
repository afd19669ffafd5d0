// The renderer: the whole picture of the viewer from the view state, in stages.
#pragma once

#include "canvas.h"
#include "viewtransform.h"
#include "viewstate.h"

#include <cstdint>

/// Most lines of file no. 1 that the text display writes.
inline constexpr std::int32_t kTextLinesShown = 36;

/// The axis cross of the 3D view: its centre in pixels from the left and
/// from the top edge of the drawing area. It sits at the upper right of the
/// part of the window that the buttons leave free, left of the column of
/// buttons, where the text display's lines 1 to 8 reach only when they run
/// wider than about 80 characters, and where a fitted picture, centred,
/// leaves a corner.
inline constexpr int kAxisCrossCentreX = 570;
inline constexpr int kAxisCrossCentreY = 50;
inline constexpr double kAxisCrossArm = 28;
/// How far from the centre, in pixels across and down, the cross and its
/// letters can reach at any turn.
inline constexpr int kAxisCrossReach = 46;

/// Clears the area, sets the coordinate system of the current view and draws
/// the grid; in the 3D view also the axis cross (kAxisCrossCentreX, kAxisCrossCentreY).
void drawFrame(const ViewState& s, Canvas& canvas);

/// The segment from point i - 1 to point i (1-based) of file no. 1 or 2 in
/// the current projection (flat or 3D, drawing/projection.h) and the file's
/// colour.
void drawSegment(const ViewState& s, Canvas& canvas, int file, std::int32_t i);

/// Every segment of file no. 1 or 2, from the first point to the last, in
/// the current projection and the file's colour: the picture of drawSegment
/// for i = 2 to the drawable points.
void drawContour(const ViewState& s, Canvas& canvas, int file);

/// The first lines of file no. 1 as text over the picture, in a coordinate
/// system of 0 to 100 from the top left corner.
void drawText(const ViewState& s, Canvas& canvas);

/// The whole picture from the view state: frame and grid, file no. 1, file
/// no. 2 over it, and the text when the display is on.
void Prorisovka(const ViewState& s, Canvas& canvas);
