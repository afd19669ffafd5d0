// The viewer's read of a G-code program in threads, with exactly the results
// of the line-by-line Reader:
//  1. the bytes are cut at line starts into pieces; each piece's lines are
//     split, trimmed and read into compact records of their words (what the
//     line sets and which coordinates it gives), side by side;
//  2. one thread follows the modal state through the pieces' records as they
//     are read, noting only the state each piece starts with;
//  3. each piece is run again from its start state, side by side, working out
//     its arcs' geometry (centre, radii, angle step, number of points) and
//     counting its points;
//  4. the arrays are made, and each piece is run a third time, side by side,
//     putting its points into their places, while the lines' text is copied
//     into the kept lines.
// Every point is computed by the same operations in the same order as the
// Reader computes it, so the doubles are the same.

#include "gcode.h"

#include "gcodearc.h"
#include "gcodewords.h"
#include "viewermessages.h"
#include "readermessages.h"
#include "systemerror.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <numbers>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace gcode {

using namespace detail;

namespace {

/// Inputs from this size on are split across threads.
constexpr std::size_t kParallelFrom = std::size_t(1) << 20;
/// Smallest piece of an input a thread takes at a time.
constexpr std::size_t kMinPiece = std::size_t(256) << 10;
/// Other codes: G codes by their tenths, address letters from here on.
constexpr int kLetterCode = 100000;
// The range sizes Piece::codeSeen, which is indexed by the code itself, so it must lie above every
// code given to meetCode. The highest letter code readLine makes is 100000 + 'W' = 100087.
constexpr int kCodeRange = kLetterCode + 128;

/// Runs task(k) for k = 0 to count - 1 on up to threads threads, the calling
/// one among them.
template <class Task>
void runParallel(unsigned threads, std::size_t count, const Task& task)
{
    // One shared counter hands out the indices, so each k goes to a single thread. Which thread
    // gets it, and in what order tasks finish, is not fixed; tasks must not depend on each other.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (;;) {
            const std::size_t k = next.fetch_add(1);
            if (k >= count)
                return;
            task(k);
        }
    };
    std::vector<std::thread> pool;
    // The calling thread makes up the difference, hence the minus one. threads must be at least 1:
    // with 0 and a count above zero the subtraction would wrap to a huge number.
    const unsigned extra = count == 0 ? 0 : static_cast<unsigned>(std::min<std::size_t>(threads, count)) - 1;
    for (unsigned t = 0; t < extra; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            break; // fewer threads do the same work
        }
    }
    // This call alone can finish the whole count, so the work is done even when no thread could be
    // started. A task must not throw on a pool thread, since an exception leaving a thread's
    // function ends the program.
    work();
    for (std::thread& t : pool)
        t.join();
}

/// The lines in which one kind of not-understood content was met (the lines
/// come in rising order, so a line counts once).
struct Tally {
    // Within a piece, first and last are 0-based line numbers of that piece; readBytes turns first
    // into a 1-based number of the whole program when it merges the pieces.
    std::uint64_t lines = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    void meet(std::uint64_t line)
    {
        // Comparing with the last line alone is enough because the numbers rise. The test of lines
        // is needed too: last starts as 0, which is also a valid line number.
        if (lines > 0 && last == line)
            return;
        if (lines == 0)
            first = line;
        ++lines;
        last = line;
    }
};

// What a line holds and sets: bits of LineRecord::flags.
enum : std::uint32_t {
    // The seven low bits double as the list of values stored for the line: X, Z and R give bits 0,
    // 2 and 6, that is 0x45, whose popcount says that three doubles follow. Code that steps
    // through the values relies on 0x7f covering exactly these bits.
    kAxis = 1u << 0,   ///< X, Y, Z: bits 0 to 2
    kCentre = 1u << 3, ///< I, J, K: bits 3 to 5
    kRadius = 1u << 6,
    kDwell = 1u << 7,
    kHome = 1u << 8,
    kOther = 1u << 9,
    kCancelCycle = 1u << 10,
    kPlaneSet = 1u << 11,
    // From here on modes come as a pair: the Set bit says the line names the mode, the other bit
    // which way. Without the Set bit the modal state keeps its value, so "not mentioned" is never
    // mistaken for "off".
    kInchesSet = 1u << 12,
    kInches = 1u << 13,
    kIncrementalSet = 1u << 14,
    kIncremental = 1u << 15,
    kAbsoluteCentreSet = 1u << 16,
    kAbsoluteCentre = 1u << 17,
    kReturnSet = 1u << 18,
    kReturnToStart = 1u << 19,
};

/// One line that bears on the picture; its values (X, Y, Z, I, J, K, R in
/// this order, those present) follow in the piece's values.
struct LineRecord {
    std::uint32_t line; ///< 0-based among the piece's lines
    std::uint32_t flags;
    // Holds 0 to 3 for moves and arcs, and 73 or 81 to 89 for drilling cycles. Code elsewhere
    // tests for a cycle with motion >= 73.
    std::int16_t motion; ///< the motion the line sets, -1 for none
    std::uint8_t plane;  ///< 17, 18 or 19 under kPlaneSet
};

/// The modal state (as Reader keeps it).
struct ModalState {
    // The position is kept in millimetres whatever the units in force, so a change between G20 and
    // G21 does not disturb it.
    double pos[3] = {0, 0, 0};
    int motion = 1;
    // Taken when a cycle is entered from a plain motion and put back by G80.
    int motionBeforeCycle = 1;
    int plane = 17;
    bool inches = false;
    bool incremental = false;
    bool absoluteCentre = false;
    bool returnToStart = false;
    double cycleStartZ = 0;
    double cycleBottom = 0;
    double cycleRetract = 0;
    // The two Set flags tell whether the cycle has been given a bottom or a retract height since
    // it was entered; until then runLine falls back on other heights and the stored numbers are
    // not used.
    bool cycleBottomSet = false;
    bool cycleRetractSet = false;

    double toMm(double v) const { return inches ? v * 25.4 : v; }
};

// Filled by PutSink when it stops. letter names the axis for OutOfRange and is 0 for
// TooManyPoints; line is the 1-based number in the whole program.
struct Failure {
    bool failed = false;
    LineResult result = LineResult::Ok;
    char letter = 0;
    std::uint32_t line = 0;
};

// A piece carries everything one stretch of lines yields from pass to pass. The per-line numbers
// are relative to the piece until the counts of the pieces before it are known, which is why
// firstLine, keptBefore, bytesBefore and firstPoint are filled in later as running sums.
struct Piece {
    std::size_t begin = 0; ///< the lines starting in [begin, end)
    std::size_t end = 0;
    std::uint64_t lines = 0;
    std::uint64_t empty = 0;
    std::uint64_t kept = 0;
    std::uint64_t keptBytes = 0;
    std::uint64_t firstLine = 0; ///< lines before the piece
    std::uint64_t keptBefore = 0;
    std::uint64_t bytesBefore = 0;
    std::vector<LineRecord> records;
    std::vector<double> values;
    Tally tally[kUnknownKinds];
    std::vector<int> codes;       ///< other codes, each once, in the order met
    std::vector<bool> codeSeen;
    // Set when memory runs out while a thread works on the piece. The exception must not leave the
    // thread, so it is carried here and turned into a refusal after the join.
    bool failed = false;
    // The modal pass and the points.
    ModalState start; ///< the state before the piece's first line
    // One entry for each arc, in program order, bad ones included. The counting pass appends them
    // and the placing pass takes them by position, so both must meet the same arcs in the same
    // order.
    std::vector<ArcGeometry> arcs;
    std::uint64_t points = 0;
    std::uint64_t firstPoint = 0;
    std::uint64_t badArcs = 0;
    std::uint32_t firstBadArc = 0;
    bool tooMany = false;
    Failure failure;

    void meet(Unknown u, std::uint64_t line) { tally[static_cast<int>(u)].meet(line); }
    void meetCode(int code, std::uint64_t line)
    {
        meet(Unknown::OtherCodes, line);
        // The bits are made at the first such code, so pieces without one do not pay for them.
        if (codeSeen.empty())
            codeSeen.resize(kCodeRange);
        if (!codeSeen[static_cast<std::size_t>(code)]) {
            codeSeen[static_cast<std::size_t>(code)] = true;
            codes.push_back(code);
        }
    }
};

/// Calls f(start, end) for the lines starting in [begin, end) of bytes split
/// at CR LF (crlf) or LF; end beyond the bytes takes the lines to the last.
template <class F>
void forLines(std::string_view bytes, bool crlf, std::size_t begin, std::size_t end, F f)
{
    const char* d = bytes.data();
    const std::size_t size = bytes.size();
    // In CR LF mode a CR is searched for and the LF after it checked. An LF without a CR then
    // stays inside its line.
    const char separator = crlf ? '\r' : '\n';
    const std::size_t length = crlf ? 2 : 1;
    std::size_t pos = begin;
    while (pos < end) {
        std::size_t from = pos;
        std::size_t e = size;
        bool found = false;
        while (from < size) {
            const void* hit = std::memchr(d + from, separator, size - from);
            if (!hit)
                break;
            e = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
            if (!crlf || (e + 1 < size && d[e + 1] == '\n')) {
                found = true;
                break;
            }
            // A CR that no LF follows is part of the line, so the search goes on behind it. The
            // end is reset to size in case nothing further is found.
            from = e + 1;
            e = size;
        }
        // When no separator is left, e is size and this is the last line. For "a\n" with end = 3
        // the calls are f(0, 1) and then f(2, 2): the text after a closing separator counts as one
        // more, empty line.
        f(pos, e);
        if (!found)
            break;
        pos = e + length;
    }
}

/// The first line start at or after at; beyond the bytes when there is none.
std::size_t lineStartFrom(std::string_view bytes, bool crlf, std::size_t at)
{
    const std::size_t length = crlf ? 2 : 1;
    // Stepping back by one separator lets a line that starts exactly at the asked place be found.
    // In "ab\ncd", at = 3 searches from 2, hits the LF there and returns 3; without the step it
    // would miss that start.
    std::size_t from = at >= length ? at - length : 0;
    const char* d = bytes.data();
    const std::size_t size = bytes.size();
    const char separator = crlf ? '\r' : '\n';
    while (from < size) {
        const void* hit = std::memchr(d + from, separator, size - from);
        if (!hit)
            break;
        const auto e = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
        if (!crlf || (e + 1 < size && d[e + 1] == '\n'))
            return e + length;
        from = e + 1;
    }
    // size itself can be a real start, that of the empty line after a closing separator, so "none"
    // has to be one higher.
    return size + 1;
}

// Strips spaces only; tabs stay, so a line holding just a tab is not empty. The counting and the
// copying of kept lines both go through here, which keeps their byte counts equal.
std::string_view trimmed(std::string_view bytes, std::size_t start, std::size_t end)
{
    while (start < end && bytes[start] == ' ')
        ++start;
    while (end > start && bytes[end - 1] == ' ')
        --end;
    return bytes.substr(start, end - start);
}

/// Reads the words of one kept line (as Reader::line reads them) into a
/// record of the piece.
void readLine(std::string_view s, std::uint64_t number, Piece& piece)
{
    // A letter given twice on a line keeps its last value, since each slot is simply overwritten.
    bool axis[3] = {false, false, false};
    double axisValue[3] = {0, 0, 0};
    bool centre[3] = {false, false, false};
    double centreValue[3] = {0, 0, 0};
    bool radius = false;
    double radiusValue = 0;
    bool programNumber = false;
    // At most 16 G codes and 8 M codes of a line are taken; further ones are read past without
    // effect.
    int g[16];
    int gCount = 0;
    int m[8];
    int mCount = 0;
    std::string scratch;
    const std::size_t size = s.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = s[i];
        if (c == '(') {
            const std::size_t close = s.find(')', i + 1);
            // A comment that is never closed takes the rest of the line.
            i = close == std::string_view::npos ? size : close + 1;
            continue;
        }
        if (c == ';')
            break;
        if (c == '#') {
            piece.meet(Unknown::Variables, number);
            ++i;
            continue;
        }
        if (c == '[') {
            piece.meet(Unknown::Macros, number);
            // Counting depth makes nested brackets one expression: in [[#1+2]*3] the depth runs 1,
            // 2, 1, 0 and the scan stops at the outer bracket. Letters inside are not taken as
            // words. An unclosed bracket swallows the rest of the line.
            int depth = 0;
            for (; i < size; ++i) {
                if (s[i] == '[')
                    ++depth;
                else if (s[i] == ']' && --depth == 0)
                    break;
                else if (s[i] == '#')
                    piece.meet(Unknown::Variables, number);
            }
            ++i;
            continue;
        }
        if (!isLetter(c)) {
            ++i;
            continue;
        }
        const char letter = upper(c);
        ++i;
        // Two letters in a row cannot be an address with its number, so the whole run is taken as
        // a word. GOTO10 is noted as a macro, and its digits are then skipped as characters that
        // are not letters.
        if (i < size && isLetter(s[i])) {
            std::size_t j = i - 1;
            std::string word;
            while (j < size && isLetter(s[j]))
                word.push_back(upper(s[j++]));
            const bool sub = word == "SUB" || word == "ENDSUB" || word == "CALL" || word == "RETURN";
            piece.meet(sub ? Unknown::Subprograms : Unknown::Macros, number);
            i = j;
            continue;
        }
        if (letter == 'O') {
            // The line is still read to its end, so that what it contains gets noted, but it will
            // give no record.
            programNumber = true;
            if (i < size && s[i] == '<') {
                const std::size_t close = s.find('>', i + 1);
                i = close == std::string_view::npos ? size : close + 1;
                continue;
            }
        }
        double value = 0;
        if (!readNumber(s, i, value, scratch)) {
            // The character at which reading stopped decides the kind noted. If the loop then
            // meets the same # or [ and notes it again, Tally counts the line just once.
            if (letter != 'O')
                piece.meet(i < size && (s[i] == '#' || s[i] == '[')
                               ? (s[i] == '#' ? Unknown::Variables : Unknown::Macros)
                               : Unknown::Unreadable,
                           number);
            continue;
        }
        switch (letter) {
        case 'X':
        case 'Y':
        case 'Z': {
            // The letters are consecutive, so X, Y, Z become 0, 1, 2; I, J, K below are mapped the
            // same way.
            const int a = letter - 'X';
            axis[a] = true;
            axisValue[a] = value;
            break;
        }
        case 'I':
        case 'J':
        case 'K': {
            const int a = letter - 'I';
            centre[a] = true;
            centreValue[a] = value;
            break;
        }
        case 'R':
            radius = true;
            radiusValue = value;
            break;
        // Codes are kept as whole tenths so that a switch can tell G90 (900) from G90.1 (901)
        // without comparing doubles.
        case 'G':
            if (gCount < 16)
                g[gCount++] = codeTenths(value);
            break;
        case 'M':
            if (mCount < 8)
                m[mCount++] = codeTenths(value);
            break;
        case 'A':
        case 'B':
        case 'C':
        case 'U':
        case 'V':
        case 'W':
            piece.meetCode(kLetterCode + letter, number);
            break;
        default:
            break;
        }
    }
    // Coordinates and modes on a program number line are dropped here, and its G and M codes are
    // not looked at; what the scan above noted stays counted.
    if (programNumber)
        return;

    std::uint32_t flags = 0;
    int motion = -1;
    int plane = 0;
    // Clearing the bit as well as setting it makes the later of two opposing codes win: for G91
    // G90 the second call removes kIncremental again.
    const auto set = [&](std::uint32_t which, std::uint32_t bit, bool on) {
        flags |= which;
        flags = on ? flags | bit : flags & ~bit;
    };
    // Codes are taken from left to right, so the last motion or plane on the line is the one kept.
    for (int k = 0; k < gCount; ++k) {
        const int code = g[k];
        switch (code) {
        case 0: motion = 0; break;
        case 10: motion = 1; break;
        case 20: motion = 2; break;
        case 30: motion = 3; break;
        case 40: flags |= kDwell; break;
        case 170: plane = 17; flags |= kPlaneSet; break;
        case 180: plane = 18; flags |= kPlaneSet; break;
        case 190: plane = 19; flags |= kPlaneSet; break;
        case 200: set(kInchesSet, kInches, true); break;
        case 210: set(kInchesSet, kInches, false); break;
        case 280:
        case 300: flags |= kHome; break;
        case 800: flags |= kCancelCycle; break;
        case 900: set(kIncrementalSet, kIncremental, false); break;
        case 910: set(kIncrementalSet, kIncremental, true); break;
        case 901: set(kAbsoluteCentreSet, kAbsoluteCentre, true); break;
        case 911: set(kAbsoluteCentreSet, kAbsoluteCentre, false); break;
        case 980: set(kReturnSet, kReturnToStart, true); break;
        case 990: set(kReturnSet, kReturnToStart, false); break;
        case 730:
        case 810: case 820: case 830: case 840: case 850: case 860: case 870: case 880: case 890:
            // Back from tenths to the plain number: 810 becomes 81.
            motion = code / 10;
            break;
        case 410:
        // Compensation is noted but sets no flag, so the line's move is still followed, along the
        // programmed path.
        case 420: piece.meet(Unknown::CutterCompensation, number); break;
        case 680:
        case 681:
        case 682: piece.meet(Unknown::Rotation, number); break;
        case 650:
        case 660:
        case 661:
        case 670: piece.meet(Unknown::Macros, number); break;
        // These codes are accepted without a note and without kOther, so the line's coordinates
        // follow the motion in force.
        case 90: case 150: case 400: case 430: case 431: case 434: case 440: case 490: case 690:
        case 540: case 550: case 560: case 570: case 580: case 590: case 541:
        case 591: case 592: case 593: case 594: case 595: case 596: case 597: case 598: case 599:
        case 610: case 611: case 640: case 930: case 940: case 950: case 960: case 970:
            break;
        default:
            // kOther makes runLine treat any coordinates of the line as a straight move, whatever
            // motion is in force. A negative code goes to a tally because it could not index
            // codeSeen.
            flags |= kOther;
            if (code < 0)
                piece.meet(Unknown::Unreadable, number);
            else
                piece.meetCode(code, number);
            break;
        }
    }
    for (int k = 0; k < mCount; ++k)
        if (m[k] == 970 || m[k] == 980 || m[k] == 990)
            piece.meet(Unknown::Subprograms, number);

    for (int a = 0; a < 3; ++a) {
        if (axis[a])
            flags |= kAxis << a;
        if (centre[a])
            flags |= kCentre << a;
    }
    if (radius)
        flags |= kRadius;
    if (flags == 0 && motion < 0)
        return; // nothing that moves or changes a mode
    // The record and its values are appended together and in step; a reader of the piece finds a
    // line's values by adding up the value counts of the records before it.
    piece.records.push_back(LineRecord{static_cast<std::uint32_t>(number), flags, static_cast<std::int16_t>(motion),
                                       static_cast<std::uint8_t>(plane)});
    for (int a = 0; a < 3; ++a)
        if (axis[a])
            piece.values.push_back(axisValue[a]);
    for (int a = 0; a < 3; ++a)
        if (centre[a])
            piece.values.push_back(centreValue[a]);
    if (radius)
        piece.values.push_back(radiusValue);
}





/// Follows one line's record through the modal state as Reader::line does,
/// handing its points and arcs to the sink; false when the sink stops.
template <class Sink>
bool runLine(ModalState& st, const LineRecord& r, const double* values, std::uint32_t number, Sink& sink)
{
    const std::uint32_t f = r.flags;
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    // Absent words stay 0 in v. The pointer moved here is a local copy; the caller steps its own
    // by the popcount of the seven bits.
    for (int k = 0; k < 7; ++k)
        if (f & (1u << k))
            v[k] = *values++;
    // Modes take effect before the line's coordinates are used: in G91 X5 the 5 is already a
    // distance, and in G20 X1 the 1 is already an inch.
    if (f & kPlaneSet)
        st.plane = r.plane;
    if (f & kInchesSet)
        st.inches = (f & kInches) != 0;
    if (f & kIncrementalSet)
        st.incremental = (f & kIncremental) != 0;
    if (f & kAbsoluteCentreSet)
        st.absoluteCentre = (f & kAbsoluteCentre) != 0;
    if (f & kReturnSet)
        st.returnToStart = (f & kReturnToStart) != 0;

    const int newMotion = r.motion;
    // Read before G80 changes the motion, so that G80 outside a cycle leaves the motion alone.
    // With G80 G0 on one line the old motion is put back first and then replaced by 0.
    const bool inCycle = st.motion >= 73;
    if ((f & kCancelCycle) && inCycle)
        st.motion = st.motionBeforeCycle;
    if (newMotion >= 73) {
        // The start height and the cleared flags belong to entering a cycle. Going from G81
        // straight to G83 keeps the start, retract and bottom in force, while G80 G81 on one line
        // counts as a fresh entry.
        if (st.motion < 73) {
            st.motionBeforeCycle = st.motion;
            st.cycleStartZ = st.pos[2];
            st.cycleBottomSet = false;
            st.cycleRetractSet = false;
        }
        st.motion = newMotion;
    } else if (newMotion >= 0) {
        st.motion = newMotion;
    }
    // The line's modes and motion have been taken by now, but its X, Y and Z are not: on a dwell
    // line they are no coordinates to move to.
    if (f & kDwell)
        return true;

    const bool axis[3] = {(f & kAxis) != 0, (f & (kAxis << 1)) != 0, (f & (kAxis << 2)) != 0};
    const bool anyAxis = axis[0] || axis[1] || axis[2];
    const bool radius = (f & kRadius) != 0;
    // Axes not named keep their place. From X 10 mm, X5 leads to 5 in absolute mode and to 15 in
    // incremental mode; in inches the incremental move leads to 10 + 127 = 137.
    double target[3] = {st.pos[0], st.pos[1], st.pos[2]};
    for (int a = 0; a < 3; ++a)
        if (axis[a])
            target[a] = st.incremental ? st.pos[a] + st.toMm(v[a]) : st.toMm(v[a]);

    // The position moves only after the sink has accepted the point.
    const auto straight = [&](const double p[3], std::uint8_t kind) {
        if (!sink.point(p, kind, number))
            return false;
        std::copy(p, p + 3, st.pos);
        return true;
    };
    if ((f & kHome) || (f & kOther)) {
        // Home lines and unknown codes go straight to the target even while an arc or a cycle is
        // in force. Kind 1 marks home moves and those under G0, kind 0 the others.
        if (anyAxis)
            return straight(target, (f & kHome) || st.motion == 0 ? 1 : 0);
    } else if (st.motion == 0 || st.motion == 1) {
        if (anyAxis)
            return straight(target, st.motion == 0 ? 1 : 0);
    } else if (st.motion == 2 || st.motion == 3) {
        // 7u * kCentre covers the bits of I, J and K. Centre words without X, Y or Z are enough
        // for an arc; its target is then its own start. A line that gives none of these, for
        // example one that only sets a mode, draws nothing.
        if (anyAxis || (f & (7u * kCentre)) || radius) {
            ArcWords w{};
            std::copy(st.pos, st.pos + 3, w.s);
            w.plane = st.plane;
            // ca and cb are the plane's two axes in order: X, Y for 17, Z, X for 18 and Y, Z for
            // 19. The order matters, because it fixes which way round is clockwise. The same
            // indices pick the centre words, so plane 18 takes K (v[5]) first and I (v[3]) second.
            int ca = 0, cb = 1;
            if (st.plane == 18) {
                ca = 2, cb = 0;
            } else if (st.plane == 19) {
                ca = 1, cb = 2;
            }
            // A radius wins over centre words on the same line, which are then ignored.
            if (radius) {
                w.flags |= kArcRadius;
                w.v0 = st.toMm(v[6]);
            } else {
                if (f & (kCentre << ca))
                    w.flags |= kArcCentreA;
                if (f & (kCentre << cb))
                    w.flags |= kArcCentreB;
                w.v0 = st.toMm(v[3 + ca]);
                w.v1 = st.toMm(v[3 + cb]);
            }
            if (st.absoluteCentre)
                w.flags |= kArcAbsolute;
            if (st.motion == 2)
                w.flags |= kArcClockwise;
            if (!sink.arc(w, target, number))
                return false;
            // The end is the programmed target and not a computed point, so rounding in the arc's
            // geometry does not carry over into later moves.
            std::copy(target, target + 3, st.pos);
        }
    } else if (anyAxis || radius) {
        // A drilling cycle.
        double xy[2] = {st.pos[0], st.pos[1]};
        for (int a = 0; a < 2; ++a)
            if (axis[a])
                xy[a] = st.incremental ? st.pos[a] + st.toMm(v[a]) : st.toMm(v[a]);
        // R must be settled before Z, because an incremental Z is measured from the retract
        // height. Entered at Z 10 with G91 R-8 Z-5, the retract is 10 - 8 = 2 and the bottom 2 - 5
        // = -3. Both values are kept for the following holes.
        if (radius) {
            st.cycleRetract = st.incremental ? st.cycleStartZ + st.toMm(v[6]) : st.toMm(v[6]);
            st.cycleRetractSet = true;
        }
        const double retract = st.cycleRetractSet ? st.cycleRetract : st.cycleStartZ;
        if (axis[2]) {
            st.cycleBottom = st.incremental ? retract + st.toMm(v[2]) : st.toMm(v[2]);
            st.cycleBottomSet = true;
        }
        // A cycle that has not been given a Z yet goes no deeper than the retract height.
        const double bottom = st.cycleBottomSet ? st.cycleBottom : retract;
        const double height = st.pos[2];
        const double over[3] = {xy[0], xy[1], height};
        if (!sink.point(over, 1, number))
            return false;
        // After a return to the retract height the tool is already there, so the next hole gets
        // three points instead of four and no point is doubled.
        if (height != retract) {
            const double down[3] = {xy[0], xy[1], retract};
            if (!sink.point(down, 1, number))
                return false;
        }
        const double hole[3] = {xy[0], xy[1], bottom};
        if (!sink.point(hole, 0, number))
            return false;
        // G98 returns to the height at which the cycle was entered, G99 to the retract height.
        // straight also makes this the position from which the next hole starts.
        const double back[3] = {xy[0], xy[1], st.returnToStart ? st.cycleStartZ : retract};
        return straight(back, 1);
    }
    return true;
}

/// The state after one line's record, without its points: runLine's effect on
/// the state, on a short way for the lines outside drilling cycles (their
/// moves and arcs all end at the target).
inline void advance(ModalState& st, const LineRecord& r, const double* values)
{
    const std::uint32_t f = r.flags;
    // Cycles have too many effects on the state to repeat here, so they go through runLine with a
    // sink that accepts everything. Any change to how runLine treats the state outside cycles must
    // be made below as well, or pieces would start from a wrong state.
    if (st.motion >= 73 || r.motion >= 73) {
        struct None {
            bool point(const double*, std::uint8_t, std::uint32_t) { return true; }
            bool arc(const ArcWords&, const double*, std::uint32_t) { return true; }
        } none;
        runLine(st, r, values, 0, none);
        return;
    }
    // One test lets the many lines that only move skip the five separate ones.
    if (f & (kPlaneSet | kInchesSet | kIncrementalSet | kAbsoluteCentreSet | kReturnSet)) {
        if (f & kPlaneSet)
            st.plane = r.plane;
        if (f & kInchesSet)
            st.inches = (f & kInches) != 0;
        if (f & kIncrementalSet)
            st.incremental = (f & kIncremental) != 0;
        if (f & kAbsoluteCentreSet)
            st.absoluteCentre = (f & kAbsoluteCentre) != 0;
        if (f & kReturnSet)
            st.returnToStart = (f & kReturnToStart) != 0;
    }
    // G80 needs no step here: outside a cycle it changes nothing in runLine either.
    if (r.motion >= 0)
        st.motion = r.motion;
    if (f & kDwell)
        return;
    // X, Y and Z come first among the values.
    for (int a = 0; a < 3; ++a) {
        // The sum is written exactly as in runLine, so that the position is the same to the last
        // bit. I, J, K and R may stay unread, as the caller steps past them by the record's flags.
        if (f & (kAxis << a)) {
            const double v = *values++;
            st.pos[a] = st.incremental ? st.pos[a] + st.toMm(v) : st.toMm(v);
        }
    }
}



/// The arcs' geometry and the points of a piece.
struct CountSink {
    // Belongs to the piece and is filled through the reference, so the geometry outlives the sink
    // and is there for the placing pass.
    std::vector<ArcGeometry>& arcs;
    std::uint64_t points = 0;
    std::uint64_t badArcs = 0;
    std::uint32_t firstBadArc = 0;
    bool tooMany = false;

    bool point(const double*, std::uint8_t, std::uint32_t)
    {
        ++points;
        return true;
    }
    bool arc(const ArcWords& w, const double* target, std::uint32_t number)
    {
        // Stored for every arc whatever its shape, because PutSink finds its arcs by counting.
        arcs.push_back(shapeArc(w, target));
        const ArcGeometry& g = arcs.back();
        // The increment runs for bad arcs only, and its old value 0 marks the first of them, whose
        // line is kept.
        if (g.bad && badArcs++ == 0)
            firstBadArc = number;
        if (g.shape == ArcShape::TooManyPoints)
            tooMany = true;
        // This count fixes where the next piece's points begin, so it must equal the number
        // PutSink places for the arc, target included.
        points += static_cast<std::uint64_t>(g.count);
        return true;
    }
};

/// Where the points go; null arrays only check them.
struct PointOutput {
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
    std::uint32_t* lines = nullptr;
    std::uint8_t* kinds = nullptr;
};

/// Puts a piece's points into their places (as Reader::emit puts them),
/// stopping at the first that the Reader would refuse.
struct PutSink {
    // Both references must outlive the sink; many sinks share one PointOutput, while the arcs
    // belong to the sink's own piece.
    const PointOutput& out;
    const std::vector<ArcGeometry>& arcs;
    // Index among the points of the whole program, starting at the piece's firstPoint. That keeps
    // the pieces' writes apart without locks.
    std::uint64_t at;
    std::size_t arcIndex = 0;
    Failure failure;

    bool point(const double p[3], std::uint8_t kind, std::uint32_t line)
    {
        static const char kLetters[3] = {'X', 'Y', 'Z'};
        double r[3];
        const bool okX = roundCoordinate(p[0], r[0]);
        const bool okY = roundCoordinate(p[1], r[1]);
        const bool okZ = roundCoordinate(p[2], r[2]);
        if (!(okX & okY & okZ)) {
            // With several axes out of range the first in the order X, Y, Z is reported.
            failure = Failure{true, LineResult::OutOfRange, kLetters[okX ? (okY ? 2 : 1) : 0], line};
            return false;
        }
        // Without arrays the limit is tested point by point, to find the line at which it is
        // passed. With arrays the total has already been compared with the limit, so no test is
        // needed.
        if (out.x == nullptr) {
            if (at >= kMaxPoints) {
                failure = Failure{true, LineResult::TooManyPoints, 0, line};
                return false;
            }
        } else {
            out.x[at] = r[0];
            out.y[at] = r[1];
            out.z[at] = r[2];
            out.lines[at] = line;
            out.kinds[at] = kind;
        }
        ++at;
        return true;
    }
    bool arc(const ArcWords& w, const double target[3], std::uint32_t line)
    {
        const ArcGeometry& g = arcs[arcIndex++];
        if (g.shape == ArcShape::TooManyPoints) {
            failure = Failure{true, LineResult::TooManyPoints, 0, line};
            return false;
        }
        // Intermediate points go through point like any other, so one that is out of range stops
        // the arc and leaves its failure behind. The target is put last, from the programmed
        // values.
        if (g.shape == ArcShape::Points
            && !putArcPoints(g, w.s, target, w.plane, [&](const double p[3]) { return point(p, 0, line); }))
            return false;
        return point(target, 0, line);
    }
};

/// Asks the system for large pages behind the areas where it offers them on
/// request (a hint: far fewer page faults when they are first written).
void preferLargePages(const std::vector<std::pair<char*, std::size_t>>& areas)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (const auto& [start, length] : areas) {
        // Whole pages inside the area only.
        const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
        // madvise works on whole pages, so the start is rounded up and the end down. With
        // 4096-byte pages an area from 5000 to 15000 gives 8192 to 12288; an area without a whole
        // page gives nothing and is passed over.
        const auto last = (reinterpret_cast<std::uintptr_t>(start) + length) / page * page;
        if (last > first)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)areas;
#endif
}

} // namespace

// The contour, point lines, kinds and kept lines are filled first in local arrays and handed over
// in the last steps, so a refusal before that leaves the caller's as they were. Messages are shown
// from this thread alone.
ReadOutcome readBytes(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                      const ContourReadOptions& options, TextLines& lines, Contour& contour,
                      std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                      const ReadSettings& settings)
{
    const auto refuse = [&](const std::string& text) {
        dialogs.message(text, MessageStyle::Error, readmsg::kTitleRefused);
        return ReadOutcome::Refused;
    };
    if (bytes.empty())
        return refuse(readmsg::kEmptyFile + path);
    const auto outOfMemory = [&] {
        return refuse(readmsg::kCannotRead + path + ": " + systemErrorText(ENOMEM));
    };

    try {
        // The pieces, cut at line starts.
        const bool crlf = bytes.find("\r\n") != std::string_view::npos;
        const std::size_t size = bytes.size();
        // A setting of 0 means as many threads as the machine offers; hardware_concurrency may
        // itself answer 0, hence the floor of 1.
        unsigned threads = settings.threads ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
        std::size_t pieceCount;
        // A given piece size is rounded up to whole pieces, so 10 bytes at 4 a piece make 3, and
        // it applies to small inputs too.
        if (settings.pieceBytes > 0) {
            pieceCount = (size + settings.pieceBytes - 1) / settings.pieceBytes;
        } else {
            if (size < kParallelFrom)
                threads = 1;
            // Up to four pieces a thread even out pieces that take longer than others. 10 MiB on 4
            // threads would make 40 pieces of 256 KiB and is held to 16.
            pieceCount = threads == 1 ? 1 : std::clamp<std::size_t>(size / kMinPiece, 1, 4 * std::size_t(threads));
        }
        std::vector<Piece> pieces(pieceCount);
        for (std::size_t k = 0; k < pieceCount; ++k) {
            // Each piece begins where the one before ends, so no line is lost or read twice. A
            // line longer than a piece leaves the pieces it covers empty, with begin equal to end.
            // The last end is size + 1, so that an empty line starting at size is still taken.
            pieces[k].begin = k == 0 ? 0 : pieces[k - 1].end;
            pieces[k].end = k + 1 == pieceCount ? size + 1
                                                : std::max(pieces[k].begin, lineStartFrom(bytes, crlf, size * (k + 1) / pieceCount));
        }

        // 1-3 as a pipeline: the threads read the pieces' lines and words;
        // this thread follows the modal state through the pieces as they
        // are read, giving each piece the state it starts with; then the
        // threads work out each piece's arcs and count its points.
        const auto runPiece = [&](Piece& piece, auto& sink, std::uint64_t lineBase) {
            // A copy, because the same start state is needed again by the placing pass.
            ModalState st = piece.start;
            const double* values = piece.values.data();
            for (const LineRecord& r : piece.records) {
                // Records count from 0 and reported lines from 1, hence the plus one.
                if (!runLine(st, r, values, static_cast<std::uint32_t>(lineBase + r.line + 1), sink))
                    return;
                values += std::popcount(r.flags & 0x7fu);
            }
        };
        std::vector<std::atomic<int>> stage(pieceCount); // 1 read, 2 its start known
        std::atomic<std::size_t> nextRead{0}, nextShape{0};
        const auto waitFor = [&](std::size_t k, int s) {
            // wait can return as soon as the value differs from now, so the stage is tested again.
            // The acquire here pairs with the release in reach: what was written to the piece
            // before the stage rose is visible after the wait.
            for (int now = stage[k].load(std::memory_order_acquire); now < s; now = stage[k].load(std::memory_order_acquire))
                stage[k].wait(now, std::memory_order_acquire);
        };
        const auto reach = [&](std::size_t k, int s) {
            stage[k].store(s, std::memory_order_release);
            stage[k].notify_all();
        };
        const auto shapeWork = [&] {
            for (;;) {
                const std::size_t k = nextShape.fetch_add(1);
                if (k >= pieceCount)
                    return;
                // Threads come here after the last piece has been handed out for reading, and the
                // start states are supplied by the thread that follows the modal state, which does
                // so before it shapes anything itself.
                waitFor(k, 2);
                Piece& piece = pieces[k];
                if (piece.failed)
                    continue;
                try {
                    CountSink sink{piece.arcs};
                    // The base is 0 because the number of lines before the piece is not known
                    // until every piece has been read.
                    runPiece(piece, sink, 0); // line numbers within the piece
                    piece.points = sink.points;
                    piece.badArcs = sink.badArcs;
                    piece.firstBadArc = sink.firstBadArc;
                    piece.tooMany = sink.tooMany;
                } catch (const std::bad_alloc&) {
                    piece.failed = true;
                }
            }
        };
        const auto readPiece = [&](std::size_t k) {
            Piece& piece = pieces[k];
            try {
                forLines(bytes, crlf, piece.begin, piece.end, [&](std::size_t start, std::size_t end) {
                    // Empty lines take a number too, so that the lines named in messages agree
                    // with the file.
                    const std::uint64_t number = piece.lines++;
                    const std::string_view line = trimmed(bytes, start, end);
                    if (line.empty()) {
                        ++piece.empty;
                        return;
                    }
                    ++piece.kept;
                    piece.keptBytes += line.size();
                    readLine(line, number, piece);
                });
            } catch (const std::bad_alloc&) {
                piece.failed = true;
            }
            // Reached after a failure as well; otherwise the thread that follows the state would
            // wait for this piece for ever.
            reach(k, 1);
        };
        const auto readWork = [&] {
            for (;;) {
                const std::size_t k = nextRead.fetch_add(1);
                if (k >= pieceCount)
                    break;
                readPiece(k);
            }
            shapeWork();
        };
        {
            std::vector<std::thread> pool;
            const unsigned extra = static_cast<unsigned>(std::min<std::size_t>(threads, pieceCount)) - 1;
            for (unsigned t = 0; t < extra; ++t) {
                try {
                    pool.emplace_back(readWork);
                } catch (const std::exception&) {
                    break; // fewer threads do the same work
                }
            }
            if (pool.empty()) {
                // Alone: every piece read first, then followed.
                for (std::size_t k = nextRead.fetch_add(pieceCount); k < pieceCount; ++k)
                    readPiece(k);
            }
            ModalState st;
            for (std::size_t k = 0; k < pieceCount; ++k) {
                waitFor(k, 1);
                Piece& piece = pieces[k];
                piece.start = st;
                // The start state is all that shaping still lacks, so the piece is released before
                // this thread walks through its records to find the next start.
                reach(k, 2);
                if (piece.failed)
                    continue;
                const double* values = piece.values.data();
                for (const LineRecord& r : piece.records) {
                    advance(st, r, values);
                    values += std::popcount(r.flags & 0x7fu);
                }
            }
            shapeWork();
            for (std::thread& t : pool)
                t.join();
        }

        std::uint64_t lineTotal = 0, keptTotal = 0, emptyTotal = 0, bytesTotal = 0;
        for (Piece& piece : pieces) {
            if (piece.failed)
                return outOfMemory();
            // Running sums over the pieces in order: each takes the totals before its own counts
            // are added, which gives the places where its lines, kept lines and text begin.
            piece.firstLine = lineTotal;
            piece.keptBefore = keptTotal;
            piece.bytesBefore = bytesTotal;
            lineTotal += piece.lines;
            keptTotal += piece.kept;
            emptyTotal += piece.empty;
            bytesTotal += piece.keptBytes;
        }
        // Empty lines count towards the limit, and a negative limit is taken as 0. Line numbers
        // are stored in 32 bits, so a higher total is refused whatever the option says.
        if (lineTotal > static_cast<std::uint64_t>(std::max<std::int64_t>(options.maxLines, 0)) || lineTotal > UINT32_MAX)
            return refuse(readmsg::kTooManyLines1 + std::to_string(options.maxLines) + readmsg::kTooManyLines2 + path);
        if (keptTotal == 0)
            return refuse(readmsg::kNoNonEmptyLine + path);
        if (emptyTotal > 0)
            dialogs.message(options.emptyLinesPrefix + std::to_string(emptyTotal) + " пустых строчек.",
                            MessageStyle::Information, readmsg::kTitleInfo);

        std::uint64_t pointTotal = 0;
        bool tooMany = false;
        for (Piece& piece : pieces) {
            piece.firstPoint = pointTotal;
            pointTotal += piece.points;
            tooMany = tooMany || piece.tooMany;
            if (piece.badArcs > 0)
                piece.firstBadArc += static_cast<std::uint32_t>(piece.firstLine);
        }
        tooMany = tooMany || pointTotal > kMaxPoints;

        // 4. The points into their places (only checked when there are too
        // many: the first refusal is then looked for).
        Contour points;
        std::vector<std::uint32_t> numbers;
        std::vector<std::uint8_t> pointKinds;
        std::string text;
        std::vector<std::size_t> starts;
        PointOutput out;
        if (!tooMany) {
            const auto n = static_cast<std::size_t>(pointTotal);
            // Fresh memory costs a page fault a page: large pages where the
            // system offers them, and the seven arrays filled side by side.
            points.X.reserve(n);
            // All the memory is asked for here, on the calling thread, where a failure ends in the
            // catch below. The resizes that follow stay within it and so do not allocate on the
            // pool threads.
            points.Y.reserve(n);
            points.Z.reserve(n);
            numbers.reserve(n);
            pointKinds.reserve(n);
            text.reserve(static_cast<std::size_t>(bytesTotal));
            starts.reserve(static_cast<std::size_t>(keptTotal) + 1);
            // The request has to stand between reserve and resize: the areas must exist, but not
            // have been written to yet.
            preferLargePages({{reinterpret_cast<char*>(points.X.data()), n * sizeof(double)},
                              {reinterpret_cast<char*>(points.Y.data()), n * sizeof(double)},
                              {reinterpret_cast<char*>(points.Z.data()), n * sizeof(double)},
                              {reinterpret_cast<char*>(numbers.data()), n * sizeof(std::uint32_t)},
                              {reinterpret_cast<char*>(pointKinds.data()), n},
                              {text.data(), text.capacity()},
                              {reinterpret_cast<char*>(starts.data()), starts.capacity() * sizeof(std::size_t)}});
            // resize writes zeros to the whole array, and it is this first writing that brings in
            // the pages; one task an array shares that cost out.
            runParallel(threads, 7, [&](std::size_t k) {
                switch (k) {
                case 0: points.X.resize(n); break;
                case 1: points.Y.resize(n); break;
                case 2: points.Z.resize(n); break;
                case 3: numbers.resize(n); break;
                case 4: pointKinds.resize(n); break;
                case 5: text.resize(static_cast<std::size_t>(bytesTotal)); break;
                default: starts.resize(static_cast<std::size_t>(keptTotal) + 1); break;
                }
            });
            out = PointOutput{points.X.data(), points.Y.data(), points.Z.data(), numbers.data(), pointKinds.data()};
        }
        // With the points, the kept lines' text into its place.
        runParallel(threads, tooMany ? pieceCount : 2 * pieceCount, [&](std::size_t k) {
            // The upper half of the indices copies text, the lower half places points. With too
            // many points there are no text tasks, as neither text nor starts has been given its
            // size.
            if (k >= pieceCount) {
                const Piece& piece = pieces[k - pieceCount];
                // bytesBefore and keptBefore give the piece its own stretch of text and starts, so
                // the copies run side by side without touching each other. The lines are split and
                // trimmed exactly as in the first pass, which is what makes them fit.
                std::size_t at = static_cast<std::size_t>(piece.bytesBefore);
                std::size_t* start = starts.data() + piece.keptBefore;
                forLines(bytes, crlf, piece.begin, piece.end, [&](std::size_t from, std::size_t end) {
                    const std::string_view line = trimmed(bytes, from, end);
                    if (line.empty())
                        return;
                    *start++ = at;
                    std::memcpy(text.data() + at, line.data(), line.size());
                    at += line.size();
                });
                return;
            }
            Piece& piece = pieces[k];
            // The piece's points go from firstPoint on, and its arcs are taken from index 0.
            PutSink sink{out, piece.arcs, piece.firstPoint, 0, Failure()};
            runPiece(piece, sink, piece.firstLine);
            piece.failure = sink.failure;
        });
        // Each piece stops at its own first failure, so going through the pieces in order finds
        // the earliest one in the program, whichever thread finished first.
        for (const Piece& piece : pieces) {
            if (!piece.failure.failed)
                continue;
            if (piece.failure.result == LineResult::OutOfRange)
                return refuse(readmsg::kOutOfRange1
                              + (piece.failure.letter == 'X' ? std::string("Х") : std::string(1, piece.failure.letter))
                              + readmsg::kOutOfRange2 + std::to_string(piece.failure.line) + readmsg::kOutOfRange3);
            return refuse(vmsg::kTooManyPoints1 + std::to_string(kMaxPoints) + vmsg::kTooManyPoints2 + path);
        }
        if (pointTotal == 0)
            return refuse(readmsg::kNoCoordinates + path);

        // The extra entry closes the list, so that kept line i runs from starts[i] to starts[i +
        // 1]. For the lines G0 and X10 the entries are 0, 2 and 5.
        starts.back() = text.size();

        // The closing note.
        Tally tally[kUnknownKinds];
        std::vector<std::string> codes;
        std::vector<bool> seen(kCodeRange);
        for (const Piece& piece : pieces) {
            for (int u = 0; u < kUnknownKinds; ++u) {
                const Tally& t = piece.tally[u];
                if (t.lines == 0)
                    continue;
                // The first piece in program order that met the kind has its earliest line;
                // firstLine and the plus one turn it into the program's 1-based number. The counts
                // can simply be added, as a line belongs to one piece.
                if (tally[u].lines == 0)
                    tally[u].first = piece.firstLine + t.first + 1;
                tally[u].lines += t.lines;
            }
            for (const int code : piece.codes) {
                // Pieces come in order and each lists its codes in the order met, so the note
                // names the first 12 different codes of the program.
                if (codes.size() >= 12 || seen[static_cast<std::size_t>(code)])
                    continue;
                seen[static_cast<std::size_t>(code)] = true;
                // Letter codes turn back into their letter, 100065 into A; the rest are G codes in
                // tenths.
                codes.push_back(code >= kLetterCode ? std::string(1, static_cast<char>(code - kLetterCode))
                                                    : codeText('G', code));
            }
        }
        for (const Piece& piece : pieces) {
            // Bad arcs come from the shaping pass and not from the words, so they are merged
            // apart. firstBadArc is already a line number of the whole program and needs no
            // further shift.
            Tally& t = tally[static_cast<int>(Unknown::BadArcs)];
            if (piece.badArcs == 0)
                continue;
            if (t.lines == 0)
                t.first = piece.firstBadArc;
            t.lines += piece.badArcs;
        }
        std::uint64_t noteLines[kUnknownKinds];
        std::uint64_t noteFirst[kUnknownKinds];
        for (int k = 0; k < kUnknownKinds; ++k) {
            noteLines[k] = tally[k].lines;
            noteFirst[k] = tally[k].first;
        }
        const std::string note = detail::noteText(noteLines, noteFirst, codes);
        if (!note.empty())
            dialogs.message(note, MessageStyle::Information, vmsg::kGcodeTitle);

        points.count = static_cast<std::int32_t>(pointTotal);
        // The arrays are moved and not copied, so the pointers held in out must not be used for
        // writing from here on.
        contour = std::move(points);
        pointLines = std::move(numbers);
        kinds = std::move(pointKinds);
        lines.adopt(std::move(text), std::move(starts));
        return ReadOutcome::Read;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

} // namespace gcode
