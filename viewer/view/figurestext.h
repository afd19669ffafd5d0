#pragma once

// The figures of the files read as the user reads them: Russian lines
// "name: value" with lengths in millimetres to 0,001 and times as ч:мм:сс.

#include "figures.h"

#include <cstdint>
#include <string>
#include <vector>

/// Rapid moves are timed at this rate (mm/min) unless the command line gives
/// another (--rapid).
inline constexpr double kRapidRateDefault = 5000;

/// v thousandths as a decimal with exactly three decimals and the separator
/// given: 40000 -> "40,000", -5 -> "-0,005", 0 -> "0,000".
std::string thousandthsText(std::int64_t v, char separator = ',');
/// Millimetres rounded to the nearest thousandth (halves away from zero), as
/// thousandths; 0 for a value that is not finite.
std::int64_t mmThousandths(double mm);
/// Whole nanometres rounded to the nearest micrometre, as thousandths of a millimetre.
std::int64_t nmThousandths(std::int64_t nm);
/// Millimetres to 0,001 with a decimal comma: 31.41592 -> "31,416".
std::string mmText(double mm);
/// Whole nanometres as millimetres to 0,001.
std::string nmText(std::int64_t nm);
/// A time in nanoseconds rounded to the nearest second, as ч:мм:сс
/// ("0:00:24", "12:05:00", "123:59:59").
std::string durationText(std::int64_t ns);

/// The time of the rapid moves at rapidRate mm/min, in nanoseconds (0 for a
/// rate that is not above 0).
std::int64_t rapidTimeNs(const FileFigures& f, double rapidRate);
/// Feed time and rapid time together (saturated).
std::int64_t totalTimeNs(const FileFigures& f, double rapidRate);

/// One line of the figures.
struct FigureLine {
    std::string name;
    std::string value;
    bool operator==(const FigureLine&) const = default;
};

/// The figures of file no. `file` read from `path`, with its kept line count
/// and point count: the file, lines, points, the extents along X, Y and Z,
/// then for a G-code program the feed and rapid lengths and times (the rapids
/// at rapidRate) and the feed before any F, for every other file its path length.
std::vector<FigureLine> figureLines(const FileFigures& f, int file, const std::string& path, std::int64_t lines,
                                    std::int64_t points, double rapidRate);

/// Lines joined as "name: value", each ended by a line feed.
std::string figuresText(const std::vector<FigureLine>& lines);
