#pragma once

// The figures of a contour file (extents and path length) from its points read.

#include "contour.h"
#include "figures.h"

#include <cstdint>

/// The figures of the first `count` points of a contour file: the extents of
/// its points and the length of its path from the first point to the last
/// (straight segments in space). Read side by side in pieces on up to
/// `threads` threads (0: the CPUs the process may use); the sums are whole
/// nanometres, so the result does not depend on how the work is split.
FileFigures contourFigures(const Contour& c, std::int32_t count, unsigned threads = 0);
