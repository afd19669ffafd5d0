#pragma once

// Reads the same bytes with the straightforward reader and the fast one and
// describes the first difference in what they leave: outcome, messages in
// order, points bit for bit, counts, lines kept, the points' line numbers,
// and the fast reader's index of the lines. Used by the tests and the fuzz
// target.

#include "contourreader.h"
#include "fastreader.h"

#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace readerdiff {

/// What the caller held before the read: a read that is refused must leave
/// it, one that fails on a conversion replaces it.
inline void seed(Contour& c, std::vector<std::uint32_t>& numbers)
{
    c.resize(2);
    c.X = {1.5, 2.5};
    c.Y = {3.5, 4.5};
    c.Z = {5.5, 6.5};
    c.count = 7;
    numbers = {99, 98};
}

inline bool sameDoubles(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

/// Empty when both readers agree; otherwise what differs. With filePath the
/// fast reader reads that file (holding bytes) instead of the bytes.
inline std::string compare(std::string_view bytes, const ContourReadOptions& options,
                           const FastReadSettings& settings, const std::string* filePath = nullptr)
{
    const std::string name = filePath ? *filePath : std::string("/data/contour.txt");
    ScriptedDialogs refDialogs, fastDialogs;
    TextLines refLines;
    refLines.push_back("seed");
    Contour refContour, fastContour;
    std::vector<std::uint32_t> refNumbers, fastNumbers;
    seed(refContour, refNumbers);
    seed(fastContour, fastNumbers);
    KeptLines fastLines;
    fastLines.first.push_back("seed");
    fastLines.count = 1;

    const ReadOutcome ref = readContourBytes(refDialogs, name, bytes, options, refLines, refContour, &refNumbers);
    const ReadOutcome fast =
        filePath ? readContourPathFast(fastDialogs, name, options, settings, fastLines, fastContour, &fastNumbers)
                 : readContourBytesFast(fastDialogs, name, bytes, options, settings, fastLines, fastContour,
                                        &fastNumbers);
    std::ostringstream out;
    if (ref != fast)
        out << "outcome " << static_cast<int>(ref) << " vs " << static_cast<int>(fast) << "; ";
    if (refDialogs.shown != fastDialogs.shown) {
        out << "messages:";
        for (const auto& m : refDialogs.shown)
            out << " [" << m.text << "]";
        out << " vs";
        for (const auto& m : fastDialogs.shown)
            out << " [" << m.text << "]";
        out << "; ";
    }
    if (refContour.count != fastContour.count)
        out << "count " << refContour.count << " vs " << fastContour.count << "; ";
    if (!sameDoubles(refContour.X, fastContour.X) || !sameDoubles(refContour.Y, fastContour.Y)
        || !sameDoubles(refContour.Z, fastContour.Z))
        out << "points differ (" << refContour.X.size() << " vs " << fastContour.X.size() << "); ";
    if (refNumbers != fastNumbers)
        out << "line numbers differ (" << refNumbers.size() << " vs " << fastNumbers.size() << "); ";
    if (static_cast<std::int64_t>(refLines.size()) != fastLines.count)
        out << "kept " << refLines.size() << " vs " << fastLines.count << "; ";
    const std::size_t shown = std::min<std::size_t>(refLines.size(), settings.keepText);
    bool sameText = fastLines.first.size() == shown;
    for (std::size_t i = 0; sameText && i < shown; ++i)
        sameText = refLines[i] == fastLines.first[i];
    if (!sameText)
        out << "kept text differs; ";

    // The index finds every line again: its non-empty lines, in order, are
    // the kept lines.
    if (out.str().empty() && fast != ReadOutcome::Cancelled && fastLines.index.lines > 0) {
        std::size_t k = 0;
        for (std::uint64_t line = 1; line <= fastLines.index.lines; ++line) {
            const auto text = filePath ? indexedLineFromFile(*filePath, fastLines.index, line)
                                       : indexedLine(bytes, fastLines.index, line);
            if (!text) {
                out << "index misses line " << line << "; ";
                break;
            }
            if (text->empty())
                continue;
            if (k >= refLines.size() || refLines[k] != *text) {
                out << "index gives another text for line " << line << "; ";
                break;
            }
            ++k;
        }
        if (out.str().empty() && k != refLines.size())
            out << "index gives " << k << " kept lines; ";
        if (indexedLine(bytes, fastLines.index, fastLines.index.lines + 1))
            out << "index gives a line beyond the last; ";
    }
    return out.str();
}

} // namespace readerdiff
