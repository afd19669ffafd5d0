/*
 * Turns the text of a G-code program into the points of a contour, each with its line number and
 * its kind, feed or rapid. The text is split into trimmed lines, which go in file order to one
 * Reader. For each line the Reader first gathers the words, then applies the modal codes, then
 * passes the motion on to a straight move, an arc or a drilling cycle, all of which append their
 * points through emit. Position, plane, units and cycle heights carry over between lines, so order
 * matters. The first failure ends the reading, while codes that are not understood are tallied for
 * a closing note.
 */
#include "gcode.h"

#include "gcodearc.h"
#include "gcodewords.h"

#include "viewermessages.h"
#include "readermessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace gcode {

using namespace detail;

namespace {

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
    // i moves only once both the letter and a digit are found; on false it still stands where it
    // was, so the caller can test the same place for something else.
    i = j;
    return true;
}

} // namespace

bool roundCoordinate(double v, double& out)
{
    // Adding and taking away 1.5 * 2^52 leaves v * 1000 rounded to an
    // integer, halves to even, in the default rounding mode (which nothing
    // here changes): below 2^51 the sum has no bits after the point.
    constexpr double kShift = 6755399441055744.0;
    const double t = v * 1000.0;
    const double n = (t + kShift) - kShift;
    out = n / 1000.0; // +0 for every value that rounds to 0
    // The thousandths must fit a 32-bit integer, so 2147483.648 is refused. NaN fails both
    // comparisons and is refused too. out is written even then, so callers must look at the
    // result. Within the range 0.0625 becomes 62.5, then 62 by the even rule, then 0.062.
    return n >= -2147483648.0 && n <= 2147483647.0;
}

bool isGcodeLine(std::string_view line)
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
    // The digit tells a code from a word: "N10 G1" and "m 6" pass, "GOTO 5" does not. The rest of
    // the line is not looked at, and a line that starts with a coordinate or a comment does not
    // count.
    return i < line.size() && isDigit(line[i]);
}

// Looks for the first line that isGcodeLine accepts and stops there. Lines are split by the rule
// of readBytesReference, so that both see the same lines: one CR LF anywhere makes CR LF the
// separator of the whole text.
bool isGcodeText(std::string_view bytes)
{
    const bool crlf = bytes.find("\r\n") != std::string_view::npos;
    std::size_t pos = 0;
    for (;;) {
        const void* lf = pos < bytes.size() ? std::memchr(bytes.data() + pos, '\n', bytes.size() - pos) : nullptr;
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) : bytes.size();
        if (crlf && lf && (end == 0 || bytes[end - 1] != '\r')) {
            // A lone LF inside a CR LF file belongs to its line: look on.
            std::size_t from = end + 1;
            for (;;) {
                const void* next = from < bytes.size() ? std::memchr(bytes.data() + from, '\n', bytes.size() - from) : nullptr;
                if (!next) {
                    end = bytes.size();
                    lf = nullptr;
                    break;
                }
                end = static_cast<std::size_t>(static_cast<const char*>(next) - bytes.data());
                // end is at least from, which is at least 1, so the byte before it exists.
                if (bytes[end - 1] == '\r')
                    break;
                from = end + 1;
            }
        }
        std::size_t lineEnd = end;
        if (crlf && lf)
            --lineEnd;
        if (isGcodeLine(bytes.substr(pos, lineEnd - pos)))
            return true;
        // Without a further separator this was the last line. After a closing line break it is an
        // empty one, with pos equal to the size.
        if (!lf)
            return false;
        pos = end + 1;
    }
}

/// The words of one line, comments left out.
struct Reader::Words {
    // The flags are kept apart from the values because X0 is a move to zero while a missing X
    // leaves the axis where it is. A letter repeated in a line overwrites its earlier value.
    bool axis[3] = {false, false, false};
    double axisValue[3] = {0, 0, 0};
    bool centre[3] = {false, false, false}; ///< I, J, K
    double centreValue[3] = {0, 0, 0};
    bool radius = false;
    double radiusValue = 0;
    bool programNumber = false; ///< an O word
    // Codes are held in tenths, so that G90.1 is 901 and G1 is 10. The array is not initialised:
    // only the first gCount entries may be read, and likewise for m and mCount.
    int g[16];
    int gCount = 0;
    int m[8];
    int mCount = 0;
};

namespace {

/// Asks the system to back a large array's room with huge pages where it can:
/// millions of arc points would otherwise cost a page fault every 4 KiB.
template <typename T>
void preferHugePages(const std::vector<T>& v)
{
#ifdef __linux__
    constexpr std::uintptr_t kPage = 4096;
    // Goes by the capacity, not the size, so it must be called after reserve and before the points
    // are written.
    const std::size_t bytes = v.capacity() * sizeof(T);
    if (bytes < (std::size_t(8) << 20))
        return;
    // madvise needs an address at a page boundary. The start is rounded up and the end down, so
    // that the advice covers no memory outside the array.
    const auto first = (reinterpret_cast<std::uintptr_t>(v.data()) + kPage - 1) & ~(kPage - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(v.data()) + bytes) & ~(kPage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // a hint: failure changes nothing
#else
    (void)v;
#endif
}

} // namespace

Reader::Reader(std::size_t expectedPoints, bool countOnly)
    : countOnly_(countOnly)
{
    // The estimate is capped at the number of points emit accepts. A reader that only counts
    // stores nothing and reserves nothing.
    const std::size_t room = countOnly ? 0 : std::min(expectedPoints, kMaxPoints);
    points_.X.reserve(room);
    points_.Y.reserve(room);
    points_.Z.reserve(room);
    pointLines_.reserve(room);
    kinds_.reserve(room);
    preferHugePages(points_.X);
    preferHugePages(points_.Y);
    preferHugePages(points_.Z);
    preferHugePages(pointLines_);
}

// Hands over the points and empties the arrays and the count. The position, the modal state and
// the tallies for the note stay as they are.
void Reader::take(Contour& points, std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds)
{
    // Shrinks when the room is more than about one and a half times what is used: with room for
    // 600, 300 points shrink (200 > 150) and 400 do not (200 > 200 fails). X decides for all five
    // arrays, because emit fills them in step.
    if (points_.X.capacity() / 3 > points_.X.size() / 2) {
        points_.X.shrink_to_fit();
        points_.Y.shrink_to_fit();
        points_.Z.shrink_to_fit();
        pointLines_.shrink_to_fit();
        kinds_.shrink_to_fit();
    }
    points_.count = static_cast<std::int32_t>(count_);
    points = std::move(points_);
    pointLines = std::move(pointLines_);
    kinds = std::move(kinds_);
    points_ = Contour();
    pointLines_.clear();
    kinds_.clear();
    count_ = 0;
}

void Reader::meet(Unknown u, std::uint32_t number)
{
    Seen& s = unknown_[static_cast<int>(u)];
    if (s.lastLine == number && s.lines > 0)
        return;
    if (s.lines == 0)
        s.first = number;
    ++s.lines;
    s.lastLine = number;
}

void Reader::meetCode(const std::string& code, std::uint32_t number)
{
    meet(Unknown::OtherCodes, number);
    // Up to 12 different codes are kept for the note, in the order they were met. Later ones still
    // add to the count of lines.
    if (otherCodes_.size() < 12 && std::find(otherCodes_.begin(), otherCodes_.end(), code) == otherCodes_.end())
        otherCodes_.push_back(code);
}

// Appends one point, in millimetres, or sets failure_ and returns false with nothing appended.
// Kind 1 is a rapid move, 0 a feed move.
bool Reader::emit(const double p[3], std::uint8_t kind, std::uint32_t number)
{
    static const char kLetters[3] = {'X', 'Y', 'Z'};
    // The three roundings side by side, so that their divisions overlap.
    double r[3];
    const bool okX = roundCoordinate(p[0], r[0]);
    const bool okY = roundCoordinate(p[1], r[1]);
    const bool okZ = roundCoordinate(p[2], r[2]);
    if (!(okX & okY & okZ)) {
        failure_ = LineResult::OutOfRange;
        // Names the first axis out of range in the order X, Y, Z, even when several are.
        failedLetter_ = kLetters[okX ? (okY ? 2 : 1) : 0];
        return false;
    }
    if (count_ >= kMaxPoints) {
        failure_ = LineResult::TooManyPoints;
        return false;
    }
    // Comes after both checks, so a counting run fails at the same point as a storing one.
    if (countOnly_) {
        ++count_;
        return true;
    }
    points_.X.push_back(r[0]);
    points_.Y.push_back(r[1]);
    points_.Z.push_back(r[2]);
    pointLines_.push_back(number);
    kinds_.push_back(kind);
    ++count_;
    return true;
}

bool Reader::straight(const double target[3], std::uint8_t kind, std::uint32_t number)
{
    if (!emit(target, kind, number))
        return false;
    // The position keeps the unrounded target, so that small incremental steps add up: three steps
    // of 0.0004 give points at 0, 0.001 and 0.001, while a rounded position would stay at 0 for
    // good. It moves only when the point was accepted.
    std::copy(target, target + 3, pos_);
    return true;
}

bool Reader::arc(const Words& w, const double target[3], bool clockwise, std::uint32_t number)
{
    ArcWords aw{};
    std::copy(pos_, pos_ + 3, aw.s);
    aw.plane = plane_;
    // R wins over I, J and K when a line has both.
    if (w.radius) {
        aw.flags |= kArcRadius;
        aw.v0 = toMm(w.radiusValue);
    } else {
        // The centre words along the plane's two axes.
        int ca, cb, n;
        planeAxes(plane_, ca, cb, n);
        // A missing centre word counts as 0 but leaves its flag unset, so that shapeArc can tell
        // it from a written 0. The word of the axis across the plane is ignored.
        if (w.centre[ca])
            aw.flags |= kArcCentreA;
        if (w.centre[cb])
            aw.flags |= kArcCentreB;
        aw.v0 = toMm(w.centreValue[ca]);
        aw.v1 = toMm(w.centreValue[cb]);
    }
    if (absoluteCentre_)
        aw.flags |= kArcAbsolute;
    if (clockwise)
        aw.flags |= kArcClockwise;
    const ArcGeometry g = shapeArc(aw, target);
    // An arc that cannot be shaped does not stop the reading: it is noted and drawn as a straight
    // feed move to its end, so the following lines still start from the right place.
    if (g.bad) {
        meet(Unknown::BadArcs, number);
        return straight(target, 0, number);
    }
    if (g.shape == ArcShape::TooManyPoints) {
        failure_ = LineResult::TooManyPoints;
        return false;
    }
    // A false here comes from emit, which has already set failure_.
    if (g.shape == ArcShape::Points
        && !putArcPoints(g, aw.s, target, plane_, [&](const double p[3]) { return emit(p, 0, number); }))
        return false;
    // The programmed end is put last, so the arc finishes exactly on it and the next line starts
    // there.
    return straight(target, 0, number);
}

// Draws one hole as up to four points. With Z at 50, X10 Y20 R2 Z-10 gives a rapid to (10, 20,
// 50), a rapid to height 2, a feed to -10 and a rapid back to 50 after G98 or to 2 after G99.
bool Reader::cycle(const Words& w, std::uint32_t number)
{
    double xy[2] = {pos_[0], pos_[1]};
    for (int a = 0; a < 2; ++a)
        if (w.axis[a])
            xy[a] = incremental_ ? pos_[a] + toMm(w.axisValue[a]) : toMm(w.axisValue[a]);
    // Incremental R counts from the start height, incremental Z from R.
    if (w.radius) {
        // R and Z are remembered for the next holes, which may give X and Y alone. From a start
        // height of 50, an incremental R-40 gives 10 and an incremental Z-15 then gives -5.
        cycleRetract_ = incremental_ ? cycleStartZ_ + toMm(w.radiusValue) : toMm(w.radiusValue);
        cycleRetractSet_ = true;
    }
    // Until an R is given the start height stands in for it, and until a Z is given the hole has
    // no depth.
    const double retract = cycleRetractSet_ ? cycleRetract_ : cycleStartZ_;
    if (w.axis[2]) {
        cycleBottom_ = incremental_ ? retract + toMm(w.axisValue[2]) : toMm(w.axisValue[2]);
        cycleBottomSet_ = true;
    }
    const double bottom = cycleBottomSet_ ? cycleBottom_ : retract;
    const double height = pos_[2];
    const double over[3] = {xy[0], xy[1], height};
    if (!emit(over, 1, number))
        return false;
    // The second hole after G99 already starts at the retract height; the point is left out so
    // that it is not put twice.
    if (height != retract) {
        const double down[3] = {xy[0], xy[1], retract};
        if (!emit(down, 1, number))
            return false;
    }
    const double hole[3] = {xy[0], xy[1], bottom};
    if (!emit(hole, 0, number))
        return false;
    const double back[3] = {xy[0], xy[1], returnToStart_ ? cycleStartZ_ : retract};
    return straight(back, 1, number);
}

// Reads one line in three stages: words, modal codes, motion. Nothing is drawn until the whole
// line is read, so the order of the words does not matter: "X1 G91" is incremental just like "G91
// X1".
LineResult Reader::line(std::string_view s, std::uint32_t number)
{
    Words w;
    std::string scratch;
    const std::size_t size = s.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = s[i];
        if (c == '(') {
            const std::size_t close = s.find(')', i + 1);
            // An unclosed comment takes the rest of the line.
            i = close == std::string_view::npos ? size : close + 1;
            continue;
        }
        if (c == ';')
            break;
        if (c == '#') {
            meet(Unknown::Variables, number);
            ++i;
            continue;
        }
        if (c == '[') {
            meet(Unknown::Macros, number);
            // Skips the whole expression, nested brackets included, so that the letters and
            // numbers in it are not taken for words. An unclosed one runs to the end of the line.
            int depth = 0;
            for (; i < size; ++i) {
                if (s[i] == '[')
                    ++depth;
                else if (s[i] == ']' && --depth == 0)
                    break;
                else if (s[i] == '#')
                    meet(Unknown::Variables, number);
            }
            ++i;
            continue;
        }
        if (!isLetter(c)) {
            // Spaces, %, a block-delete slash, stray digits after a keyword.
            ++i;
            continue;
        }
        const char letter = upper(c);
        ++i;
        // Two letters in a row make a keyword, since a code or coordinate letter is followed by
        // something else. The word is skipped as a whole; the 100 of "GOTO 100" is then passed
        // over as stray digits.
        if (i < size && isLetter(s[i])) {
            // A word of letters: IF, WHILE, GOTO, or O-word SUB and CALL.
            std::size_t j = i - 1;
            std::string word;
            while (j < size && isLetter(s[j]))
                word.push_back(upper(s[j++]));
            const bool sub = word == "SUB" || word == "ENDSUB" || word == "CALL" || word == "RETURN";
            meet(sub ? Unknown::Subprograms : Unknown::Macros, number);
            i = j;
            continue;
        }
        if (letter == 'O') {
            w.programNumber = true;
            if (i < size && s[i] == '<') {
                const std::size_t close = s.find('>', i + 1);
                i = close == std::string_view::npos ? size : close + 1;
                continue;
            }
        }
        double value = 0;
        if (!readNumber(s, i, value, scratch)) {
            // A letter without a number is dropped and noted by what stands in place of the
            // number: a variable, an expression or something unreadable. A bare O is not noted.
            if (letter != 'O')
                meet(i < size && (s[i] == '#' || s[i] == '[') ? (s[i] == '#' ? Unknown::Variables : Unknown::Macros)
                                                               : Unknown::Unreadable,
                     number);
            continue;
        }
        switch (letter) {
        case 'X':
        case 'Y':
        case 'Z': {
            const int a = letter - 'X';
            w.axis[a] = true;
            w.axisValue[a] = value;
            break;
        }
        case 'I':
        case 'J':
        case 'K': {
            const int a = letter - 'I';
            w.centre[a] = true;
            w.centreValue[a] = value;
            break;
        }
        case 'R':
            w.radius = true;
            w.radiusValue = value;
            break;
        case 'G':
            // Codes beyond the sixteenth in a line are dropped, as are M codes beyond the eighth,
            // to stay within the arrays.
            if (w.gCount < 16)
                w.g[w.gCount++] = codeTenths(value);
            break;
        case 'M':
            if (w.mCount < 8)
                w.m[w.mCount++] = codeTenths(value);
            break;
        case 'A':
        case 'B':
        case 'C':
        case 'U':
        case 'V':
        case 'W':
            // These axes are noted by their letter and do not change the target.
            meetCode(std::string(1, letter), number);
            break;
        default:
            // N, O, F, S, T, H, D, P, Q, L, E: no bearing on the picture.
            break;
        }
    }
    // A line with an O word draws nothing and changes no mode, whatever else it holds; what was
    // noted above stays noted.
    if (w.programNumber)
        return LineResult::Ok;

    int newMotion = -1;
    bool cancelCycle = false;
    bool dwell = false;
    bool home = false;
    bool other = false;
    // The codes take effect from left to right, so of two motion codes in a line the last one
    // holds.
    for (int k = 0; k < w.gCount; ++k) {
        const int g = w.g[k];
        switch (g) {
        case 0: newMotion = 0; break;
        case 10: newMotion = 1; break;
        case 20: newMotion = 2; break;
        case 30: newMotion = 3; break;
        case 40: dwell = true; break;
        case 170: plane_ = 17; break;
        case 180: plane_ = 18; break;
        case 190: plane_ = 19; break;
        case 200: inches_ = true; break;
        case 210: inches_ = false; break;
        case 280:
        // G28 and G30 draw a rapid to the point named in their line, and nothing when no axis is
        // given.
        case 300: home = true; break;
        case 800: cancelCycle = true; break;
        case 900: incremental_ = false; break;
        case 910: incremental_ = true; break;
        case 901: absoluteCentre_ = true; break;
        case 911: absoluteCentre_ = false; break;
        case 980: returnToStart_ = true; break;
        case 990: returnToStart_ = false; break;
        case 730:
        case 810: case 820: case 830: case 840: case 850: case 860: case 870: case 880: case 890:
            // Cycles are held by their number, 73 and 81 to 89, and plain motions as 0 to 3, so
            // motion_ >= 73 means a cycle is active.
            newMotion = g / 10;
            break;
        case 410:
        case 420: meet(Unknown::CutterCompensation, number); break;
        case 680:
        case 681:
        case 682: meet(Unknown::Rotation, number); break;
        case 650:
        case 660:
        case 661:
        case 670: meet(Unknown::Macros, number); break;
        // Exact stop, polar and rotation cancel, compensation and tool length,
        // work offsets, path modes, feed and spindle modes: nothing to draw.
        case 90: case 150: case 400: case 430: case 431: case 434: case 440: case 490: case 690:
        case 540: case 550: case 560: case 570: case 580: case 590: case 541:
        case 591: case 592: case 593: case 594: case 595: case 596: case 597: case 598: case 599:
        case 610: case 611: case 640: case 930: case 940: case 950: case 960: case 970:
            break;
        default:
            // The meaning of the axis words is not known for such a code, so the line is drawn as
            // a straight move instead of an arc or a cycle.
            other = true;
            if (g < 0)
                meet(Unknown::Unreadable, number);
            else
                meetCode(codeText('G', g), number);
            break;
        }
    }
    for (int k = 0; k < w.mCount; ++k)
        if (w.m[k] == 970 || w.m[k] == 980 || w.m[k] == 990)
            meet(Unknown::Subprograms, number);

    const bool inCycle = motion_ >= 73;
    // G80 brings back the motion from before the cycle, and must do so before a new code is
    // applied: "G80 G1" ends in G1, and "G80 G81" starts a fresh cycle with a new start height.
    if (cancelCycle && inCycle)
        motion_ = motionBeforeCycle_;
    if (newMotion >= 73) {
        // Only the step from a plain motion into a cycle takes a new start height and forgets R
        // and Z. Going from G81 straight to G83 keeps them.
        if (motion_ < 73) {
            motionBeforeCycle_ = motion_;
            cycleStartZ_ = pos_[2];
            cycleBottomSet_ = false;
            cycleRetractSet_ = false;
        }
        motion_ = newMotion;
    } else if (newMotion >= 0) {
        motion_ = newMotion;
    }
    // Stands after the modal codes, so a G90 or G21 beside the G4 still takes effect.
    if (dwell)
        return LineResult::Ok; // its X and P are times, not coordinates

    const bool anyAxis = w.axis[0] || w.axis[1] || w.axis[2];
    // An axis without a word stays at its current position.
    double target[3] = {pos_[0], pos_[1], pos_[2]};
    for (int a = 0; a < 3; ++a)
        if (w.axis[a])
            target[a] = incremental_ ? pos_[a] + toMm(w.axisValue[a]) : toMm(w.axisValue[a]);

    bool ok = true;
    if (home || other) {
        if (anyAxis)
            ok = straight(target, home || motion_ == 0 ? 1 : 0, number);
    } else if (motion_ == 0 || motion_ == 1) {
        if (anyAxis)
            ok = straight(target, motion_ == 0 ? 1 : 0, number);
    } else if (motion_ == 2 || motion_ == 3) {
        // Centre words alone are enough: the target is then the start itself, which is how a full
        // circle is written.
        if (anyAxis || w.centre[0] || w.centre[1] || w.centre[2] || w.radius)
            ok = arc(w, target, motion_ == 2, number);
    } else if (anyAxis || w.radius) {
        ok = cycle(w, number);
    }
    return ok ? LineResult::Ok : failure_;
}

std::string detail::noteText(const std::uint64_t* lines, const std::uint64_t* first,
                             const std::vector<std::string>& codes)
{
    // The names must stand in the order of the values of Unknown, because k indexes both these and
    // the tallies.
    static const std::string* const kNames[kUnknownKinds] = {
        &vmsg::kGcodeCompensation, &vmsg::kGcodeRotation, &vmsg::kGcodeSubprograms, &vmsg::kGcodeMacros,
        &vmsg::kGcodeVariables,    &vmsg::kGcodeBadArcs,  &vmsg::kGcodeOther,       &vmsg::kGcodeUnreadable,
    };
    std::string text;
    for (int k = 0; k < kUnknownKinds; ++k) {
        if (lines[k] == 0)
            continue;
        text += text.empty() ? vmsg::kGcodeNotePrefix : vmsg::kGcodeNoteJoin;
        text += *kNames[k];
        if (static_cast<Unknown>(k) == Unknown::OtherCodes) {
            for (std::size_t c = 0; c < codes.size(); ++c) {
                text += c == 0 ? " " : ", ";
                text += codes[c];
            }
        }
        text += vmsg::kGcodeNoteLines + std::to_string(lines[k]) + vmsg::kGcodeNoteFirst + std::to_string(first[k]) + ")";
    }
    if (!text.empty())
        text += ".";
    // Empty when nothing was met; readBytesReference then shows no message.
    return text;
}

std::string Reader::note() const
{
    std::uint64_t lines[kUnknownKinds];
    std::uint64_t first[kUnknownKinds];
    for (int k = 0; k < kUnknownKinds; ++k) {
        lines[k] = unknown_[k].lines;
        first[k] = unknown_[k].first;
    }
    return detail::noteText(lines, first, otherCodes_);
}

// The four outputs are written only at the very end, so a refusal leaves them as they were. Each
// refusal shows its own message first.
ReadOutcome readBytesReference(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                      const ContourReadOptions& options, TextLines& lines, Contour& contour,
                      std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds)
{
    const auto refuse = [&](const std::string& text) {
        dialogs.message(text, MessageStyle::Error, readmsg::kTitleRefused);
        return ReadOutcome::Refused;
    };
    if (bytes.empty())
        return refuse(readmsg::kEmptyFile + path);

    // The contour reader's split: at CR LF, or at LF in a file without CR LF;
    // lines trimmed of spaces, empty ones dropped and counted.
    const bool crlf = bytes.find("\r\n") != std::string_view::npos;
    const char separator = crlf ? '\r' : '\n';
    const std::size_t separatorLength = crlf ? 2 : 1;
    TextLines kept;
    kept.reserve(0, bytes.size());
    std::vector<std::uint32_t> numbers;
    std::int64_t lineCount = 0;
    std::int64_t emptyCount = 0;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = pos;
        bool found = false;
        while (end < bytes.size()) {
            const void* hit = std::memchr(bytes.data() + end, separator, bytes.size() - end);
            if (!hit) {
                end = bytes.size();
                break;
            }
            end = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
            // In a CR LF text the search is for CR, and one without LF behind it stays part of the
            // line.
            if (!crlf || (end + 1 < bytes.size() && bytes[end + 1] == '\n')) {
                found = true;
                break;
            }
            ++end;
        }
        if (!found)
            end = bytes.size();
        // Counts empty lines too, also the one after a closing line break: "G0", LF, "G1", LF
        // makes three lines, one of them empty.
        ++lineCount;
        if (lineCount > options.maxLines || lineCount > UINT32_MAX)
            return refuse(readmsg::kTooManyLines1 + std::to_string(options.maxLines) + readmsg::kTooManyLines2 + path);
        std::string_view line = bytes.substr(pos, end - pos);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        if (line.empty()) {
            ++emptyCount;
        } else {
            kept.push_back(line);
            // Keeps the number the line has in the file, so that messages and pointLines stay
            // right although empty lines are dropped. The limit above ensures that it fits 32
            // bits.
            numbers.push_back(static_cast<std::uint32_t>(lineCount));
        }
        if (!found)
            break;
        pos = end + separatorLength;
    }
    if (kept.empty())
        return refuse(readmsg::kNoNonEmptyLine + path);
    if (emptyCount > 0)
        dialogs.message(options.emptyLinesPrefix + std::to_string(emptyCount) + " пустых строчек.",
                        MessageStyle::Information, readmsg::kTitleInfo);

    // Arcs give several points a line: room for a few per line, of which
    // only what is written is touched.
    Reader reader(kept.size() * 6);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        switch (reader.line(kept[i], numbers[i])) {
        case LineResult::Ok:
            break;
        case LineResult::OutOfRange:
            return refuse(readmsg::kOutOfRange1 + (reader.failedLetter() == 'X' ? std::string("Х")
                                                                                : std::string(1, reader.failedLetter()))
                          + readmsg::kOutOfRange2 + std::to_string(numbers[i]) + readmsg::kOutOfRange3);
        case LineResult::TooManyPoints:
            return refuse(vmsg::kTooManyPoints1 + std::to_string(kMaxPoints) + vmsg::kTooManyPoints2 + path);
        }
    }
    // Must come before take, which sets the count back to 0.
    if (reader.pointCount() == 0)
        return refuse(readmsg::kNoCoordinates + path);
    const std::string note = reader.note();
    if (!note.empty())
        dialogs.message(note, MessageStyle::Information, vmsg::kGcodeTitle);

    reader.take(contour, pointLines, kinds);
    // The reader was fed from kept, so it can be given away only after the last line is read.
    lines = std::move(kept);
    return ReadOutcome::Read;
}

} // namespace gcode
