#pragma once

// A program's text read as the viewer reads it, into results that held
// something before (so that a refusal shows it left them), with the
// messages the read showed.

#include "dialogs.h"
#include "figures.h"
#include "gcode.h"
#include "loader.h"

#include <array>
#include <string>
#include <vector>

struct GcodeRead {
    ReadOutcome outcome = ReadOutcome::Refused;
    KeptLines lines;
    Contour points;
    std::vector<std::uint32_t> pointLines;
    std::vector<std::uint8_t> kinds;
    FileFigures figures;
    std::vector<ShownMessage> shown;

    std::size_t size() const { return points.X.size(); }
    std::array<double, 3> at(std::size_t k) const { return {points.X[k], points.Y[k], points.Z[k]}; }
};

inline GcodeRead readGcode(const std::string& text, const gcode::ReadSettings& settings = {})
{
    GcodeRead r;
    r.lines.first.push_back("old");
    r.points.resize(1);
    r.points.count = 1;
    ScriptedDialogs d;
    r.outcome = gcode::readBytes(d, "p.nc", text, viewerReadOptions(1), r.lines, r.points, r.pointLines, r.kinds,
                                 settings, &r.figures);
    r.shown = d.shown;
    return r;
}
