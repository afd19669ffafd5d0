// A G-code program's path drawn on several threads, each owning a band of rows, as if segment by segment.
#pragma once

#include "canvas.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// How drawing coordinates become pixel positions: term for term the sums
/// of ImageCanvas, so that every position is the same double.
struct PixelMapping {
    double left = 0, top = 0, spanX = 1, spanY = 1;
    double width = 0, height = 0;
    double x(double h) const { return (h - left) / spanX * width; }
    double y(double v) const { return (v - top) / spanY * height; }
};

/// Threads, rows a band and points turned into pixels at a time; 0 chooses:
/// the CPUs the process may use (fewer for a short path), two bands a
/// thread, and blocks of 256 K points.
struct BandSettings {
    unsigned threads = 0;
    int rows = 0;
    std::size_t points = 0;
};

/// A point in pixels as the bands take it: inside the image its pixel,
/// outside a mark of where it lies.
struct PathPixel {
    std::int16_t x, y;
};

/// The room a drawing of a path works in, kept from one drawing to the next
/// so that a redraw takes no fresh memory: the points of a block in pixels,
/// and for each chunk of them and each band the segments that may set
/// pixels in the band (a cache line to each chunk, as each chunk's lists are
/// filled by a thread of their own).
struct PathScratch {
    struct alignas(64) ChunkLists {
        std::vector<std::vector<std::uint32_t>> bands;
    };
    /// The room of a block: two of them, so that a block is turned into
    /// pixels while the one before it is drawn.
    struct Room {
        std::vector<PathPixel> pixels;
        std::vector<ChunkLists> chunks;
    };
    Room rooms[2];
    /// For each band the segments met so far going back from the last, as
    /// their end pixels (a table sized to the band's segments in a block,
    /// each one in its slot; all bands' tables within 1 MiB).
    std::vector<std::vector<std::uint64_t>> seen;
};

/// Draws every segment of the path into the image: each band of rows takes
/// every segment's part in it in the program's order, so that where two
/// segments meet the later one's colour stays, as drawing them one by one
/// would leave it. False when no segment can have set a pixel. The image is
/// at most 32767 pixels each way.
bool drawPathInBands(const PixelImage& image, const PixelMapping& map, const PathPoints& path, BandSettings settings,
                     PathScratch& scratch);
