// The closing note of a program's read: what was not understood, by kind.

#include "gcodenotes.h"

#include "gcodescan.h"
#include "viewermessages.h"

#include <algorithm>

namespace gcode::detail {

// Gathers what a read did not understand into one Notes and words it as a single sentence. The
// scan and the sink call meet and meetCode line by line; append joins the notes of a later part,
// and text is called once at the end. The tally counts lines by kind, while codes holds the
// distinct codes behind the OtherCodes kind.
void Notes::meetCode(int code, std::uint64_t line)
{
    meet(Unknown::OtherCodes, line);
    // A short list: the note names a few of them.
    if (codes.size() < 4 * kNamedCodes && std::find(codes.begin(), codes.end(), code) == codes.end())
        codes.push_back(code);
}

// Parts must be appended in file order: an existing first is kept and last is overwritten. With
// lineBase 1000, a first of 5 in the later part becomes 1005.
void Notes::append(const Notes& later, std::uint64_t lineBase)
{
    macros = macros || later.macros;
    for (int u = 0; u < kUnknownKinds; ++u) {
        const Tally& t = later.tally[u];
        if (t.lines == 0)
            continue;
        Tally& mine = tally[u];
        if (mine.lines == 0)
            mine.first = lineBase + t.first;
        mine.lines += t.lines;
        mine.last = lineBase + t.last;
    }
    for (const int code : later.codes)
        if (codes.size() < 4 * kNamedCodes && std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
}

std::string codeName(int code)
{
    // Letters were stored as kLetterCode plus the character, so 100065 gives "A"; smaller values
    // are G codes in tenths.
    return code >= kLetterCode ? std::string(1, static_cast<char>(code - kLetterCode)) : codeText('G', code);
}

std::string Notes::text() const
{
    // Indexed by the same k as tally, so the order here must follow the numbering of Unknown.
    static const std::string* const kNames[kUnknownKinds] = {
        &vmsg::kGcodeCompensation, &vmsg::kGcodeRotation,  &vmsg::kGcodeSubprograms, &vmsg::kGcodeMacros,
        &vmsg::kGcodeVariables,    &vmsg::kGcodeBadArcs,   &vmsg::kGcodeArcNoCentre, &vmsg::kGcodePeckNoStep,
        &vmsg::kGcodeNoMotion,     &vmsg::kGcodeHome,      &vmsg::kGcodePolar,       &vmsg::kGcodeAfterEnd,
        &vmsg::kGcodeOther,        &vmsg::kGcodeUnreadable,
    };
    std::string text;
    for (int k = 0; k < kUnknownKinds; ++k) {
        if (tally[k].lines == 0)
            continue;
        text += text.empty() ? vmsg::kGcodeNotePrefix : vmsg::kGcodeNoteJoin;
        text += *kNames[k];
        if (static_cast<Unknown>(k) == Unknown::OtherCodes) {
            // Up to 48 codes are kept but only the first 12 are named; the line count below still
            // covers all.
            for (std::size_t c = 0; c < codes.size() && c < kNamedCodes; ++c) {
                text += c == 0 ? " " : ", ";
                text += codeName(codes[c]);
            }
        }
        text += vmsg::kGcodeNoteLines + std::to_string(tally[k].lines) + vmsg::kGcodeNoteFirst
                + std::to_string(tally[k].first) + ")";
    }
    if (!text.empty())
        text += ".";
    return text;
}

} // namespace gcode::detail
