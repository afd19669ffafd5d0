// The word scan of one line of a program into a block.

#include "gcodescan.h"

#include "gcodemacro.h"

#include <cstring>

namespace gcode::detail {

namespace {

/// The word of each letter A to Z that bears on the path (kWordCount: none).
constexpr Word kByLetter[26] = {
    kWordCount, kWordCount, kWordCount, kWordCount, kWordCount, WF, kWordCount, kWordCount, WI, WJ, WK, WL,
    kWordCount, kWordCount, kWordCount, WP, WQ, WR, kWordCount, kWordCount, kWordCount, kWordCount,
    kWordCount, WX, WY, WZ,
};

/// A word that bears on the path into the block; false for another letter.
bool takePathWord(unsigned letterIndex, double value, Block& b)
{
    const Word w = kByLetter[letterIndex];
    if (w == kWordCount)
        return false;
    b.words |= bit(w);
    b.value[w] = value;
    return true;
}

/// Skips an optional word of the letter with its number at position i.
bool skipWord(std::string_view s, std::size_t& i, char letter)
{
    if (i >= s.size() || upper(s[i]) != letter)
        return false;
    std::size_t j = i + 1;
    while (j < s.size() && isBlank(s[j]))
        ++j;
    if (j >= s.size() || !isDigit(s[j]))
        return false;
    while (j < s.size() && isDigit(s[j]))
        ++j;
    i = j;
    return true;
}

/// Skips a bracketed expression from its '[' at i, noting its variables.
void skipExpression(std::string_view s, std::size_t& i, std::uint32_t number, Notes& notes)
{
    notes.meet(Unknown::Macros, number);
    int depth = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == '[')
            ++depth;
        else if (s[i] == ']' && --depth == 0)
            break;
        else if (s[i] == '#')
            notes.meet(Unknown::Variables, number);
    }
    ++i;
}

/// Skips a word of letters (IF, WHILE, GOTO, or O-word SUB and CALL) whose
/// first letter is at i.
void skipKeyword(std::string_view s, std::size_t& i, std::uint32_t number, Notes& notes)
{
    std::string word;
    while (i < s.size() && isLetter(s[i]))
        word.push_back(upper(s[i++]));
    const bool sub = word == "SUB" || word == "ENDSUB" || word == "CALL" || word == "RETURN";
    notes.meet(sub ? Unknown::Subprograms : Unknown::Macros, number);
}

/// What one G code sets, into the block.
void takeG(int code, Code c, std::uint32_t number, Block& b, Notes& notes)
{
    const auto v8 = static_cast<std::int8_t>(c.value);
    switch (c.group) {
    case Group::Motion:
        // G80 with another motion code on the line gives way to it.
        if (c.value != static_cast<int>(Motion::None) || b.motion < 0)
            b.motion = static_cast<std::int16_t>(c.value);
        break;
    case Group::Plane: b.plane = v8; break;
    case Group::Units: b.units = v8; break;
    case Group::Distance: b.distance = v8; break;
    case Group::ArcDistance: b.arcDistance = v8; break;
    case Group::Return: b.returnMode = v8; break;
    case Group::Diameter: b.diameter = v8; break;
    case Group::WorkSystem: b.workSystem = v8; break;
    case Group::FeedMode: b.feedMode = v8; break;
    case Group::NonModal: b.nonModal = static_cast<NonModal>(c.value); break;
    case Group::Silent: break;
    case Group::Compensation: notes.meet(Unknown::CutterCompensation, number); break;
    case Group::Rotation: notes.meet(Unknown::Rotation, number); break;
    case Group::Macro: notes.meet(Unknown::Macros, number); break;
    case Group::Unknown:
        b.other = true;
        notes.meetCode(code, number);
        break;
    }
}

void takeG(int code, std::uint32_t number, Block& b, Notes& notes)
{
    if (code < 0) {
        notes.meet(Unknown::Unreadable, number);
        b.other = true;
        return;
    }
    takeG(code, gCode(code), number, b, notes);
}

/// What a word turned out to be, beyond those taken into the block.
enum class WordKind { Taken, Subprogram, CallsSubprogram, LeavesSubprogram, OtherAxis, EndsProgram };

/// One word with its number into the block: a path word's value, a G code
/// among the line's; a subprogram M word or another axis only told.
[[gnu::always_inline]] inline WordKind takeAnyWord(char letter, double value, Block& b, int* g, int& gCount)
{
    if (letter >= 'A' && letter <= 'Z' && takePathWord(static_cast<unsigned>(letter - 'A'), value, b))
        return WordKind::Taken;
    switch (letter) {
    case '@':
    case '^': {
        const Word w = letter == '@' ? WPolarDistance : WPolarAngle;
        b.words |= bit(w);
        b.value[w] = value;
        return WordKind::Taken;
    }
    case 'G':
        if (gCount < 16)
            g[gCount++] = codeTenths(value);
        return WordKind::Taken;
    case 'M': {
        const int t = codeTenths(value);
        if (t == tenths(98))
            return WordKind::CallsSubprogram;
        if (t == tenths(99))
            return WordKind::LeavesSubprogram;
        return isSubprogramM(t) ? WordKind::Subprogram : isProgramEndM(t) ? WordKind::EndsProgram : WordKind::Taken;
    }
    case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        return WordKind::OtherAxis;
    default:
        // N, O, S, T, H, D, E: no bearing on the path.
        return WordKind::Taken;
    }
}

/// One word with its number into the block, noting what is not understood.
/// running: for the read that runs the program, which follows M98's calls.
void takeWord(char letter, double value, std::uint32_t number, Block& b, Notes& notes, int* g, int& gCount,
              bool running)
{
    switch (takeAnyWord(letter, value, b, g, gCount)) {
    case WordKind::Subprogram:
        notes.meet(Unknown::Subprograms, number);
        break;
    case WordKind::CallsSubprogram:
        // The program is to be run, its calls followed.
        b.subprogram = kCallsSubprogram;
        notes.macros = true;
        break;
    case WordKind::LeavesSubprogram:
        // Outside a call, which only the run follows, M99 ends the program.
        b.subprogram = kLeavesSubprogram;
        b.ends = b.ends || !running;
        break;
    case WordKind::OtherAxis:
        notes.meetCode(kLetterCode + letter, number);
        break;
    case WordKind::EndsProgram:
        b.ends = true;
        break;
    case WordKind::Taken:
        break;
    }
}

/// What G10 sets that is not understood: rotation, and other L words.
void checkOffsets(std::uint32_t number, Block& b, Notes& notes)
{
    const int l = b.has(WL) && b.value[WL] >= 0 && b.value[WL] <= 100 ? static_cast<int>(b.value[WL]) : -1;
    if (l >= 0 && (l == kSetWorkOffset || l == kSetWorkOffsetHere) && b.value[WL] == l && workSystemOfP(b) >= -1) {
        if (b.has(WR))
            notes.meet(Unknown::Rotation, number);
        return;
    }
    if (l >= 0 && isToolTableL(l) && b.value[WL] == l)
        return;
    notes.meetCode(tenths(10), number);
}

/// The G codes of a line into the block when none of them is noted (false
/// otherwise, the block then partly set).
bool takeQuietG(const int* g, int gCount, std::uint32_t number, Block& b, Notes& notes)
{
    // Each code checked and taken in turn: where one would be noted, the long
    // way starts the block again.
    for (int k = 0; k < gCount; ++k) {
        if (g[k] < 0)
            return false;
        const Code c = gCode(g[k]);
        if (c.group >= Group::Compensation
            || (c.group == Group::NonModal && c.value == static_cast<int>(NonModal::SetOffsets)))
            return false;
        takeG(g[k], c, number, b, notes);
    }
    return true;
}

} // namespace

bool scanUsualLine(std::string_view line, std::uint32_t number, Block& b, Notes& notes)
{
    static_cast<BlockHead&>(b) = BlockHead();
    b.line = number;
    int g[16];
    int gCount = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        const char c = *p;
        const unsigned letterIndex = static_cast<unsigned>((c | 0x20) - 'a');
        if (letterIndex >= 26) {
            if (c == '(') {
                const void* close = std::memchr(p + 1, ')', static_cast<std::size_t>(end - p - 1));
                p = close ? static_cast<const char*>(close) + 1 : end;
                continue;
            }
            if (c == ';')
                break;
            if (c == '#' || c == '[' || c == '@' || c == '^')
                return false;
            ++p; // spaces, %, a block-delete slash, stray digits
            continue;
        }
        // A letter: a keyword or an O word go the long way.
        const char letter = static_cast<char>('A' + letterIndex);
        ++p;
        if (letter == 'O' || (p < end && static_cast<unsigned>((*p | 0x20) - 'a') < 26))
            return false;
        // Its number as readNumber reads the usual one, written tight.
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        std::uint64_t m = 0;
        const char* digitsFrom = p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10)
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
        std::size_t digits = static_cast<std::size_t>(p - digitsFrom);
        std::size_t after = 0;
        // The digits up to the last one after the point that is not a zero,
        // and how many of them are after it: the value's short code.
        std::uint64_t significant = m;
        std::size_t significantAfter = 0;
        const bool point = p < end && (*p == '.' || *p == ',');
        if (point) {
            const char* from = ++p;
            while (p < end && static_cast<unsigned>(*p - '0') < 10) {
                const unsigned d = static_cast<unsigned>(*p++ - '0');
                m = m * 10 + d;
                if (d != 0) {
                    significant = m;
                    significantAfter = static_cast<std::size_t>(p - from);
                }
            }
            after = static_cast<std::size_t>(p - from);
            digits += after;
        }
        if (digits == 0 || digits > 15)
            return false;
        // What follows, past blanks, must end the number as readNumber sees it.
        const char* next = p;
        while (next < end && isBlank(*next))
            ++next;
        if (next < end && (isDigit(*next) || (!point && (*next == '.' || *next == ','))))
            return false;
        p = next; // the blanks skipped once
        // A word that bears on the path: its value as a short code where it
        // has one (fillCodedValues works the value out), otherwise the value.
        if (const Word w = kByLetter[letterIndex]; w != kWordCount) {
            b.words |= bit(w);
            if (shortCode(significant, significantAfter, negative, b.code[w])) {
                b.coded |= bit(w);
            } else {
                b.coded &= static_cast<std::uint16_t>(~bit(w));
                const double v = static_cast<double>(m) / kPow10[after];
                b.value[w] = negative ? -v : v;
            }
            continue;
        }
        const double v = static_cast<double>(m) / kPow10[after];
        // A word the long way would note goes the long way.
        if (takeAnyWord(letter, negative ? -v : v, b, g, gCount) != WordKind::Taken)
            return false;
    }
    return takeQuietG(g, gCount, number, b, notes);
}

void scanLine(std::string_view s, std::uint32_t number, Block& b, Notes& notes)
{
    if (scanUsualLine(s, number, b, notes))
        fillCodedValues(b);
    else
        scanLineFully(s, number, b, notes);
}

void scanLineCoded(std::string_view s, std::uint32_t number, Block& b, Notes& notes)
{
    if (!scanUsualLine(s, number, b, notes))
        scanLineFully(s, number, b, notes);
}

namespace {

/// Whether the value at s[i] (past blanks and signs) is a parameter or an
/// expression.
bool startsParameterOrExpression(std::string_view s, std::size_t i)
{
    while (i < s.size() && (isBlank(s[i]) || s[i] == '-' || s[i] == '+'))
        ++i;
    return i < s.size() && (s[i] == '#' || s[i] == '[');
}

Unknown unknownOf(ValueError e) { return e == ValueError::Parameter ? Unknown::Variables : Unknown::Macros; }

} // namespace

void scanLineFully(std::string_view s, std::uint32_t number, Block& b, Notes& notes, Evaluator* evaluator)
{
    static_cast<BlockHead&>(b) = BlockHead();
    b.line = number;
    int g[16];
    int gCount = 0;
    bool programNumber = false;
    std::string scratch;
    const std::size_t size = s.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = s[i];
        if ((isLetter(c) && !(i + 1 < size && isLetter(s[i + 1])) && upper(c) != 'O') || c == '@' || c == '^') {
            // The usual word: a letter (or @, ^) and its number.
            const char letter = upper(c);
            ++i;
            double value = 0;
            if (!readNumber(s, i, value, scratch)) {
                if (startsParameterOrExpression(s, i)) {
                    notes.macros = true;
                    if (evaluator) {
                        ValueError error;
                        if (evaluator->value(s, i, value, error))
                            takeWord(letter, value, number, b, notes, g, gCount, evaluator != nullptr);
                        else
                            notes.meet(unknownOf(error), number);
                        continue;
                    }
                }
                notes.meet(i < size && (s[i] == '#' || s[i] == '[')
                               ? (s[i] == '#' ? Unknown::Variables : Unknown::Macros)
                               : Unknown::Unreadable,
                           number);
                continue;
            }
            takeWord(letter, value, number, b, notes, g, gCount, evaluator != nullptr);
            continue;
        }
        if (c == '(') {
            const std::size_t close = s.find(')', i + 1);
            i = close == std::string_view::npos ? size : close + 1;
            continue;
        }
        if (c == ';')
            break;
        if (c == '#') {
            notes.macros = true;
            if (evaluator) {
                ValueError error;
                if (!evaluator->assignment(s, i, error))
                    notes.meet(unknownOf(error), number);
                continue;
            }
            notes.meet(Unknown::Variables, number);
            ++i;
            continue;
        }
        if (c == '[') {
            notes.macros = true;
            skipExpression(s, i, number, notes);
            continue;
        }
        if (!isLetter(c)) {
            // Spaces, %, a block-delete slash, stray digits after a keyword.
            ++i;
            continue;
        }
        if (i + 1 < size && isLetter(s[i + 1])) {
            skipKeyword(s, i, number, notes);
            continue;
        }
        const char letter = upper(c);
        ++i;
        if (letter == 'O') {
            programNumber = true;
            if (ControlLine control; !evaluator && readControlLine(s, control))
                notes.macros = true;
            if (i < size && s[i] == '<') {
                const std::size_t close = s.find('>', i + 1);
                i = close == std::string_view::npos ? size : close + 1;
                continue;
            }
        }
        double value = 0;
        if (!readNumber(s, i, value, scratch)) {
            if (letter != 'O')
                notes.meet(i < size && (s[i] == '#' || s[i] == '[')
                               ? (s[i] == '#' ? Unknown::Variables : Unknown::Macros)
                               : Unknown::Unreadable,
                           number);
            continue;
        }
        takeWord(letter, value, number, b, notes, g, gCount, evaluator != nullptr);
    }
    if (programNumber) {
        static_cast<BlockHead&>(b) = BlockHead();
        b.line = number;
        return;
    }
    for (int k = 0; k < gCount; ++k)
        takeG(g[k], number, b, notes);
    if (b.nonModal == NonModal::SetOffsets)
        checkOffsets(number, b, notes);
}

bool sameBlock(const Block& a, const Block& b)
{
    if (a.line != b.line || a.words != b.words || a.motion != b.motion || a.plane != b.plane || a.units != b.units
        || a.distance != b.distance || a.arcDistance != b.arcDistance || a.returnMode != b.returnMode
        || a.diameter != b.diameter || a.workSystem != b.workSystem || a.feedMode != b.feedMode
        || a.nonModal != b.nonModal
        || a.other != b.other || a.ends != b.ends || a.subprogram != b.subprogram || a.closes != b.closes)
        return false;
    for (int w = 0; w < kWordCount; ++w)
        if (a.has(static_cast<Word>(w)) && std::memcmp(&a.value[w], &b.value[w], sizeof(double)) != 0)
            return false;
    return true;
}

bool startsWithCode(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (skipWord(line, i, 'N'))
        while (i < line.size() && isBlank(line[i]))
            ++i;
    if (i >= line.size() || (upper(line[i]) != 'G' && upper(line[i]) != 'M'))
        return false;
    ++i;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return i < line.size() && isDigit(line[i]);
}

} // namespace gcode::detail
