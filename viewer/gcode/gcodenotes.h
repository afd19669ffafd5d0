#pragma once

// What a program held that the reading did not understand: counted by kind,
// line by line, and put into the one closing note.

#include "gcode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gcode::detail {

/// The lines in which one kind was met (the lines come in rising order, so a
/// line counts once).
struct Tally {
    std::uint64_t lines = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    void meet(std::uint64_t line)
    {
        if (lines > 0 && last == line)
            return;
        if (lines == 0)
            first = line;
        ++lines;
        last = line;
    }
};

/// Other codes: G codes by their tenths, address letters from here on.
inline constexpr int kLetterCode = 100000;
/// Codes named in the closing note at most.
inline constexpr std::size_t kNamedCodes = 12;

/// What was not understood in a part of a program, kind by kind, with the
/// other codes in the order met (each once).
struct Notes {
    Tally tally[kUnknownKinds];
    std::vector<int> codes;
    /// The program has parameters, expressions or O-word control lines: it
    /// is to be read by the read that works them out (not a note itself).
    bool macros = false;

    void meet(Unknown u, std::uint64_t line) { tally[static_cast<int>(u)].meet(line); }
    bool empty() const
    {
        for (const Tally& t : tally)
            if (t.lines != 0)
                return false;
        return codes.empty();
    }
    void meetCode(int code, std::uint64_t line);

    /// Adds the notes of a later part whose line numbers count from lineBase.
    void append(const Notes& later, std::uint64_t lineBase);

    /// The closing note: the empty text when everything was understood.
    std::string text() const;
};

/// The name of another code in the closing note: "G92", "A".
std::string codeName(int code);

} // namespace gcode::detail
