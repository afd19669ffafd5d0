// The drawing surface as the renderer sees it, its colours, and two canvases for tests.
#pragma once

#include "viewtransform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// A colour as red, green and blue from 0 to 255.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kColourGrid{0, 100, 0};
inline constexpr Rgb kColourFile1{255, 0, 0};
inline constexpr Rgb kColourFile2{0, 150, 255};
/// Rapid moves of G-code programs: the file's hue at half intensity.
inline constexpr Rgb kColourRapid1{128, 0, 0};
inline constexpr Rgb kColourRapid2{0, 75, 128};
inline constexpr Rgb kColourText{128, 255, 128};
inline constexpr Rgb kColourBackground{0, 0, 0};
/// The mark of the point that a readout names (drawn on the screen only).
inline constexpr Rgb kColourMark{255, 255, 255};

/// The points of a G-code program as the renderer hands them to the canvas:
/// count points in model coordinates, projected to drawing coordinates by
/// `project`; the segment from point k - 1 to point k (from 0) is a rapid
/// move drawn in `rapid` where kinds[k] is 1, else drawn in `feed`.
struct PathPoints {
    const double* x = nullptr;
    const double* y = nullptr;
    const double* z = nullptr;
    const std::uint8_t* kinds = nullptr;
    std::size_t count = 0;
    ViewProjection project;
    Rgb feed{}, rapid{};

    Rgb colour(std::size_t k) const { return kinds[k] == 1 ? rapid : feed; }
};

/// The drawing surface of the window as the renderer sees it.
class Canvas {
public:
    virtual ~Canvas() = default;
    /// Clears the drawing area to the background colour.
    virtual void clear() = 0;
    /// Names the drawing coordinates of the four edges; top above bottom turns
    /// the vertical axis upwards.
    virtual void setCoordinates(double left, double top, double right, double bottom) = 0;
    /// A solid one-pixel line between two points in drawing coordinates.
    virtual void line(double x1, double y1, double x2, double y2, Rgb colour) = 0;
    /// The lines from point k to point k + 1 for k = 0 to count - 2, all in
    /// one colour: the same picture as those lines drawn one by one, which is
    /// what this default does.
    virtual void polyline(const double* x, const double* y, std::size_t count, Rgb colour)
    {
        for (std::size_t k = 1; k < count; ++k)
            line(x[k - 1], y[k - 1], x[k], y[k], colour);
    }
    /// Every segment of the path in its colour: the same picture as the
    /// segments drawn by line() one by one in order, which is what this
    /// default does.
    virtual void path(const PathPoints& p)
    {
        double h1 = 0, v1 = 0, h2 = 0, v2 = 0;
        if (p.count > 0)
            p.project(p.x[0], p.y[0], p.z[0], h2, v2);
        for (std::size_t k = 1; k < p.count; ++k) {
            h1 = h2;
            v1 = v2;
            p.project(p.x[k], p.y[k], p.z[k], h2, v2);
            line(h1, v1, h2, v2, p.colour(k));
        }
    }
    /// Moves the text position to a point in drawing coordinates.
    virtual void setTextPosition(double x, double y) = 0;
    /// Writes one line (UTF-8) at the text position in the foreground colour;
    /// the position then moves to the left edge one text line lower.
    virtual void textLine(const std::string& text) = 0;
};

/// A canvas that only records the calls, for tests.
class RecordingCanvas : public Canvas {
public:
    enum class Kind { Clear, Coordinates, Line, TextPosition, Text };
    struct Op {
        Kind kind = Kind::Clear;
        double a = 0, b = 0, c = 0, d = 0; ///< edges (left, top, right, bottom), line ends or position
        Rgb colour{};
        std::string text;
    };
    std::vector<Op> ops;

    void clear() override { add(Kind::Clear); }
    void setCoordinates(double left, double top, double right, double bottom) override
    {
        add(Kind::Coordinates, left, top, right, bottom);
    }
    void line(double x1, double y1, double x2, double y2, Rgb colour) override
    {
        add(Kind::Line, x1, y1, x2, y2).colour = colour;
    }
    void setTextPosition(double x, double y) override { add(Kind::TextPosition, x, y); }
    void textLine(const std::string& text) override { add(Kind::Text).text = text; }

    /// The lines recorded in one colour, in order.
    std::vector<Op> lines(Rgb colour) const
    {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == Kind::Line && op.colour == colour)
                out.push_back(op);
        return out;
    }
    /// The texts written, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Op& op : ops)
            if (op.kind == Kind::Text)
                out.push_back(op.text);
        return out;
    }

private:
    Op& add(Kind kind, double a = 0, double b = 0, double c = 0, double d = 0)
    {
        Op op;
        op.kind = kind;
        op.a = a;
        op.b = b;
        op.c = c;
        op.d = d;
        ops.push_back(std::move(op));
        return ops.back();
    }
};

/// Sends every call to two canvases: the window's picture and a recorder.
class TeeCanvas : public Canvas {
public:
    TeeCanvas(Canvas& first, Canvas& second) : first_(first), second_(second) {}
    void clear() override { first_.clear(); second_.clear(); }
    void setCoordinates(double l, double t, double r, double b) override
    {
        first_.setCoordinates(l, t, r, b);
        second_.setCoordinates(l, t, r, b);
    }
    void line(double x1, double y1, double x2, double y2, Rgb c) override
    {
        first_.line(x1, y1, x2, y2, c);
        second_.line(x1, y1, x2, y2, c);
    }
    void polyline(const double* x, const double* y, std::size_t count, Rgb c) override
    {
        first_.polyline(x, y, count, c);
        second_.polyline(x, y, count, c);
    }
    void path(const PathPoints& p) override
    {
        first_.path(p);
        second_.path(p);
    }
    void setTextPosition(double x, double y) override { first_.setTextPosition(x, y); second_.setTextPosition(x, y); }
    void textLine(const std::string& t) override { first_.textLine(t); second_.textLine(t); }

private:
    Canvas& first_;
    Canvas& second_;
};
