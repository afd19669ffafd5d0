// The picking of a point: the drawn point nearest a right-click and its readout.
#pragma once

// Finding the drawn point nearest to the pointer and its readout text.

#include "viewstate.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// A right-click shows the nearest drawn point within this many pixels.
inline constexpr double kReadoutRadius = 10;

/// The fields of the view that decide where a point lands on the screen: what
/// a picture was drawn with.
struct DrawnView {
    bool Vid3D = false;
    std::int16_t SisKor = 1;
    std::int16_t Ns = 1;
    double Az = 0, El = 90, Mah = 1, SmeX = 0, SmeY = 0, Sir = 0, Vys = 100;
    bool operator==(const DrawnView&) const = default;
};

DrawnView drawnViewOf(const ViewState& s);

/// A drawn point: its file (1 or 2), its number (from 1) and where it lies,
/// in pixels from the top left corner of the drawing area.
struct NearPoint {
    int file = 0;
    std::int32_t point = 0;
    double x = 0, y = 0;
};

/// The screen positions of every point drawn in a view, sorted into square
/// cells of the radius' size, so that the nearest point to the pointer is
/// found among the few cells around it, not by a scan of all points.
class PointIndex {
public:
    /// Builds the index for the points of s as the view drawn shows them on a
    /// drawing area of width x height pixels; nothing to do when neither the
    /// view nor the points changed since the last build.
    void update(const ViewState& s, const DrawnView& drawn, int width, int height);
    /// The drawn point nearest to (x, y) within radius pixels (pixel
    /// coordinates, pixel k covering [k, k + 1)); among equally near points
    /// the one drawn last, which is the one seen. Nothing when none is as near.
    std::optional<NearPoint> nearest(double x, double y, double radius = kReadoutRadius) const;
    /// Points held: those inside the drawing area.
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        float x, y;
        std::uint32_t id; ///< point index (0-based), with the top bit set for file no. 2
    };
    struct Key {
        DrawnView view;
        std::uint64_t reads = 0;
        std::int32_t points1 = 0, points2 = 0;
        int width = 0, height = 0;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key_;
    int cols_ = 0, rows_ = 0;
    std::vector<std::uint32_t> cellStart_; ///< cols * rows + 1 offsets into entries_
    std::vector<Entry> entries_;
};

/// What the readout says of a point: file, point number and the line of the
/// file it came from, the line's text as read, and its X, Y and Z.
std::string readoutText(const ViewState& s, int file, std::int32_t point);
/// The same with the text of the point's line from lineText (given the line
/// number, what pointLineText gives).
std::string readoutText(const ViewState& s, int file, std::int32_t point,
                        const std::function<std::string(std::uint32_t line)>& lineText);
