// The threaded read of a program, with exactly the one-thread read's
// results, through the same core:
//  1. the bytes are cut at line starts into pieces; each piece's lines are
//     scanned into blocks, side by side, and laid out in an arena on large
//     pages;
//  2. one thread follows the modal state through the pieces' blocks as they
//     are scanned (scanning pieces itself while it waits), noting the state
//     and the first line each piece starts with; a piece that only moves in
//     the modes in force it takes at once from the summary its scan made;
//  3. each piece is stepped again from its start state, side by side,
//     counting its points (its arcs counted, not kept), and its entries of
//     the index of the lines noted; on one or two threads the follower
//     counts the points itself as it goes, and only the index is left;
//  4. the bytes and the memory freed meanwhile are given back, the arrays
//     are made, and each piece is stepped a third time, side by side,
//     working out its arcs again and putting its points into their places
//     with its figures.

#include "gcoderead.h"

#include "largepages.h"
#include "linesplit.h"
#include "parallel.h"
#include "readermessages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace gcode {

using namespace detail;

namespace {

/// Inputs from this size on are split across threads.
constexpr std::size_t kParallelFrom = std::size_t(1) << 20;
/// Smallest piece of an input a thread takes at a time.
constexpr std::size_t kMinPiece = std::size_t(256) << 10;
/// Pieces a thread takes at most, so that the stages overlap finely.
constexpr std::size_t kPiecesPerThread = 16;
/// Threads up to which the follower counts the points as it goes: a pass
/// less in all, where with more threads counting side by side is sooner.
constexpr unsigned kFollowerCountsUpTo = 2;

/// What a piece does to the modal state when each of its blocks only moves
/// (or sets the motion) in the modes in force, outside a cycle, from a state
/// of absolute distances and no cycle: the tool ends where the last word of
/// each axis puts it, in the last motion and feed set. The follower then
/// takes the piece at once instead of block by block.
struct Summary {
    bool plain = false;
    std::uint8_t axes = 0; ///< bits of the axes given
    double axis[3] = {0, 0, 0};
    std::int16_t motion = -1;
    bool feedGiven = false;
    double feed = 0;
};

/// Whether the summary gives the state after its piece from st.
bool summaryHolds(const Summary& s, const ModalState& st)
{
    return s.plain && !st.incremental && !st.ended && endsWhereWritten(st.motion);
}

/// The state after the piece of the summary, from st (summaryHolds).
void applySummary(const Summary& s, ModalState& st)
{
    for (int a = 0; a < 3; ++a)
        if (s.axes & (1u << a))
            st.pos[a] = st.absolute(a, s.axis[a]);
    if (s.feedGiven)
        st.feed = s.feed;
    if (s.motion >= 0)
        applyMotion(st, static_cast<Motion>(s.motion));
}

struct Piece {
    std::size_t begin = 0; ///< the lines starting in [begin, end)
    std::size_t end = 0;
    std::uint64_t lines = 0;
    std::uint64_t kept = 0;
    std::uint64_t firstLine = 0; ///< lines before the piece
    std::uint64_t keptBefore = 0;
    std::span<const std::uint32_t> blocks; ///< packed (packBlock); line: 0-based among the piece's lines
    std::span<const std::uint32_t> values; ///< the words' values of the blocks, those given, in the order of Word (packValue)
    std::vector<std::uint64_t> eighths; ///< where its lines 0, 8, 16 ... (among its own) start, until the index is made
    Summary summary; ///< made where the follower only follows
    Notes scanNotes;               ///< lines 0-based among the piece's lines
    Notes stepNotes;               ///< lines of the file
    bool failed = false;           ///< out of memory
    bool indexFailed = false;      ///< out of memory for the index entries (the follower counting)
    ModalState start;              ///< the state before the piece's first line
    std::vector<std::uint64_t> starts; ///< the index entries of its lines
    std::uint64_t points = 0;
    std::uint64_t firstPoint = 0;
    bool tooMany = false;
    Failure failure;
    FileFigures figures = programFigures();
};

/// Calls f(start, line) for the lines of the piece.
template <class F>
void forLines(std::string_view bytes, LineSplit split, const Piece& piece, F f)
{
    forEachLine(bytes, split, piece.begin, piece.end, f);
}

/// Elements written one after another into room kept from piece to piece:
/// where they end is held at hand, not read back from the vector at each one.
template <class T>
struct Filled {
    std::vector<T> room;
    std::size_t used = 0;

    /// Room for at least n more, from the end of those written.
    T* more(std::size_t n)
    {
        if (room.size() - used < n)
            room.resize(std::max(2 * room.size(), used + n));
        return room.data() + used;
    }
    void ended(const T* at) { used = static_cast<std::size_t>(at - room.data()); }
};

/// What a thread scans a piece into before it is laid out in the arena; a
/// cache line or more of its own, as it is written at every block.
struct alignas(64) ScanRoom {
    Filled<std::uint32_t> blocks;
    Filled<std::uint32_t> values;
};

/// Room in the arena for a copy of the n elements from data.
template <class T>
std::span<const T> laidOut(const T* data, std::size_t n, largepages::Arena& arena)
{
    if (n == 0)
        return {};
    auto* room = static_cast<T*>(arena.take(n * sizeof(T)));
    std::memcpy(room, data, n * sizeof(T));
    return {room, n};
}

/// A block's head as the arena keeps it, in one word where it only moves in
/// the modes in force (most blocks of a program): its words, its motion
/// and how many lines after the block before it it is; where it also sets
/// another mode, is not a plain move, holds a code not understood or lies
/// farther on, four more words with the rest.
constexpr std::uint32_t kMoreFollows = std::uint32_t(1) << kWordCount;
constexpr int kMotionShift = kWordCount + 1;
/// Motions from -1 (none set) to G89 one more than that in ten bits.
constexpr std::uint32_t kMotionBits = 1023;
static_assert(static_cast<int>(Motion::BoreDwell) + 1 <= static_cast<int>(kMotionBits));
constexpr int kLineShift = kMotionShift + 10;
constexpr std::uint32_t kMostLinesOn = (std::uint32_t(1) << (32 - kLineShift)) - 1;
static_assert(kLineShift < 32, "room for the lines on");

constexpr std::size_t kPackedMost = 5;

/// Packs the head at out (room for kPackedMost words), after a block of the
/// line before; where the next goes.
std::uint32_t* packBlock(const BlockHead& h, std::uint32_t before, std::uint32_t* out)
{
    const std::uint32_t on = h.line - before;
    const auto motion = static_cast<std::uint32_t>(h.motion + 1);
    const bool more = h.setsModes() || h.nonModal != NonModal::None || h.other || h.ends || h.closes || on > kMostLinesOn
                      || motion > kMotionBits;
    if (!more) {
        out[0] = std::uint32_t{h.words} | motion << kMotionShift | on << kLineShift;
        return out + 1;
    }
    const auto byte = [](std::int8_t v) { return std::uint32_t{static_cast<std::uint8_t>(v)}; };
    out[0] = std::uint32_t{h.words} | kMoreFollows;
    out[1] = h.line;
    out[2] = byte(h.plane) | byte(h.units) << 8 | byte(h.distance) << 16 | byte(h.arcDistance) << 24;
    out[3] = byte(h.returnMode) | byte(h.diameter) << 8 | byte(h.workSystem) << 16
             | std::uint32_t{static_cast<std::uint8_t>(h.nonModal)} << 24;
    out[4] = std::uint32_t{static_cast<std::uint16_t>(h.motion)} | (h.other ? std::uint32_t(1) << 16 : 0)
             | (h.ends ? std::uint32_t(1) << 17 : 0) | (h.closes ? std::uint32_t(1) << 18 : 0) | byte(h.feedMode) << 24;
    return out + kPackedMost;
}

/// The head packBlock packed from p after a block of the line before, and
/// where the next one starts.
[[gnu::always_inline]] inline const std::uint32_t* unpackBlock(const std::uint32_t* p, std::uint32_t before, BlockHead& h)
{
    h.words = static_cast<std::uint16_t>(p[0] & (kMoreFollows - 1));
    if (!(p[0] & kMoreFollows)) {
        h.line = before + (p[0] >> kLineShift);
        h.motion = static_cast<std::int16_t>(static_cast<int>((p[0] >> kMotionShift) & kMotionBits) - 1);
        h.plane = h.units = h.distance = h.arcDistance = h.returnMode = h.diameter = h.workSystem = h.feedMode = -1;
        h.nonModal = NonModal::None;
        h.other = false;
        h.ends = false;
        h.closes = false;
        return p + 1;
    }
    const auto byte = [](std::uint32_t w, int k) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(w >> (8 * k))); };
    h.line = p[1];
    h.plane = byte(p[2], 0);
    h.units = byte(p[2], 1);
    h.distance = byte(p[2], 2);
    h.arcDistance = byte(p[2], 3);
    h.returnMode = byte(p[3], 0);
    h.diameter = byte(p[3], 1);
    h.workSystem = byte(p[3], 2);
    h.nonModal = static_cast<NonModal>(static_cast<std::uint8_t>(p[3] >> 24));
    h.motion = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[4]));
    h.other = ((p[4] >> 16) & 1) != 0;
    h.ends = ((p[4] >> 17) & 1) != 0;
    h.closes = ((p[4] >> 18) & 1) != 0;
    h.feedMode = byte(p[4], 3);
    return p + kPackedMost;
}

/// The most words packValue writes for a value.
constexpr std::size_t kValueMost = 3;

/// A block's value of word w at out: its short code where it has one,
/// otherwise kNoShortCode and the double's bits; where the next goes.
std::uint32_t* packValue(const Block& b, int w, std::uint32_t* out)
{
    if (b.coded & (1u << w)) {
        *out = b.code[w];
        return out + 1;
    }
    out[0] = kNoShortCode;
    std::memcpy(out + 1, &b.value[w], sizeof(double));
    return out + 3;
}

/// The value packValue packed from p, and where the next one starts.
[[gnu::always_inline]] inline const std::uint32_t* unpackValue(const std::uint32_t* p, double& value)
{
    if (!(*p & kNoShortCode)) {
        value = shortValue(*p);
        return p + 1;
    }
    std::memcpy(&value, p + 1, sizeof(double));
    return p + 3;
}

/// 1. A piece's lines scanned into blocks, then laid out in the arena: the
/// blocks of all pieces one after another, on large pages.
template <bool summarize>
void scanPiece(std::string_view bytes, LineSplit split, std::size_t closingFrom, Piece& piece, ScanRoom& room,
               largepages::Arena& arena)
{
    // Room for the blocks of usual lines, so that they are seldom moved.
    const std::size_t bytesHere = piece.end > piece.begin ? std::min(piece.end, bytes.size()) - std::min(piece.begin, bytes.size()) : 0;
    room.blocks.used = 0;
    room.values.used = 0;
    piece.eighths.reserve(bytesHere / 128);
    room.blocks.more(bytesHere / 16);
    room.values.more(bytesHere / 8);
    Block block;
    std::uint64_t lines = 0, kept = 0;
    std::uint32_t before = 0;
    // For the summary: whether every block is plain, and where the values
    // of the last block giving each axis and F start (none: kNone).
    constexpr std::size_t kNone = ~std::size_t(0);
    bool plain = true;
    std::size_t givenAt[4] = {kNone, kNone, kNone, kNone};
    std::uint16_t givenWords[4] = {0, 0, 0, 0};
    std::int16_t motion = -1;
    forLines(bytes, split, piece, [&](std::size_t start, std::string_view line) {
        const auto number = static_cast<std::uint32_t>(lines++);
        if (number % 8 == 0)
            piece.eighths.push_back(start);
        const std::string_view text = trimmed(line);
        if (text.empty())
            return;
        ++kept;
        scanLineCoded(text, number, block, piece.scanNotes);
        block.closes = closesProgram(text, start, closingFrom);
        if (block.idle())
            return;
        std::uint32_t* const head = room.blocks.more(kPackedMost);
        room.blocks.ended(packBlock(block, before, head));
        before = number;
        std::uint32_t* value = room.values.more(kValueMost * kWordCount);
        if constexpr (summarize) {
            plain = plain && room.blocks.room.data() + room.blocks.used - head == 1 && !(block.words & kPolarWords)
                    && !(block.motion >= 0 && !endsWhereWritten(static_cast<Motion>(block.motion)));
            motion = block.motion >= 0 ? block.motion : motion;
            const std::size_t at = room.values.used;
            for (int k = 0; k < 4; ++k) {
                const bool given = (block.words & bit(k < 3 ? static_cast<Word>(WX + k) : WF)) != 0;
                givenAt[k] = given ? at : givenAt[k];
                givenWords[k] = given ? block.words : givenWords[k];
            }
        }
        for (std::uint32_t words = block.words; words != 0; words &= words - 1)
            value = packValue(block, std::countr_zero(words), value);
        room.values.ended(value);
    });
    piece.lines = lines;
    piece.kept = kept;
    if constexpr (summarize) {
        Summary& s = piece.summary;
        s.plain = plain;
        s.motion = motion;
        // A value of the block whose values start at givenAt[k].
        const auto valueOf = [&](int k, Word w) {
            const std::uint32_t* p = room.values.room.data() + givenAt[k];
            double v = 0;
            for (std::uint32_t words = givenWords[k]; words != 0; words &= words - 1) {
                p = unpackValue(p, v);
                if (std::countr_zero(words) == w)
                    break;
            }
            return v;
        };
        for (int a = 0; a < 3; ++a) {
            if (givenAt[a] != kNone) {
                s.axes |= static_cast<std::uint8_t>(1u << a);
                s.axis[a] = valueOf(a, static_cast<Word>(WX + a));
            }
        }
        s.feedGiven = givenAt[3] != kNone;
        if (s.feedGiven)
            s.feed = valueOf(3, WF);
    }
    piece.blocks = laidOut(room.blocks.room.data(), room.blocks.used, arena);
    piece.values = laidOut(room.values.room.data(), room.values.used, arena);
}

/// Steps through a piece's blocks from its start state; its lines counted
/// from lineBase + 1.
template <class Sink>
void stepPiece(const Piece& piece, ModalState& st, std::uint64_t lineBase, Sink& sink, bool stopAtFailure)
{
    Block block;
    const std::uint32_t* values = piece.values.data();
    const std::uint32_t* const end = piece.blocks.data() + piece.blocks.size();
    std::uint32_t before = 0;
    for (const std::uint32_t* p = piece.blocks.data(); p != end;) {
        p = unpackBlock(p, before, block);
        before = block.line;
        block.line = static_cast<std::uint32_t>(lineBase + block.line + 1);
        for (std::uint32_t words = block.words; words != 0; words &= words - 1)
            values = unpackValue(values, block.value[std::countr_zero(words)]);
        if (!step(st, block, sink) && stopAtFailure)
            return;
    }
}

/// 3. The index entries of a piece's lines: where every kStep-th line of
/// the file starts, found from the nearest eighth line the scan noted.
void indexPiece(std::string_view bytes, LineSplit split, Piece& piece)
{
    static_assert(LineIndex::kStep % 8 == 0);
    const std::uint64_t first = (LineIndex::kStep - piece.firstLine % LineIndex::kStep) % LineIndex::kStep;
    for (std::uint64_t local = first; local < piece.lines; local += LineIndex::kStep) {
        std::size_t at = piece.eighths[local / 8];
        for (std::uint64_t k = local % 8; k > 0; --k)
            at = split.lineEnd(bytes, at) + split.endLength();
        piece.starts.push_back(at);
    }
    std::vector<std::uint64_t>().swap(piece.eighths);
}

/// The pieces of the bytes, cut at line starts.
std::vector<Piece> cutPieces(std::string_view bytes, LineSplit split, std::size_t count)
{
    std::vector<Piece> pieces(count);
    const std::size_t size = bytes.size();
    for (std::size_t k = 0; k < count; ++k) {
        pieces[k].begin = k == 0 ? 0 : pieces[k - 1].end;
        if (k + 1 == count) {
            pieces[k].end = size + 1;
            continue;
        }
        const std::size_t at = split.nextLineStart(bytes, size * (k + 1) / count);
        pieces[k].end = std::max(pieces[k].begin, at == std::string_view::npos ? size + 1 : at);
    }
    return pieces;
}

/// Stages 1 to 3 side by side on the threads.
class Pipeline {
public:
    Pipeline(std::string_view bytes, LineSplit split, std::vector<Piece>& pieces, largepages::Arena& arena)
        : bytes_(bytes), split_(split), closingFrom_(closingPercentFrom(bytes, split)), pieces_(pieces),
          arena_(arena), stage_(pieces.size())
    {
    }

    void run(unsigned threads)
    {
        followerCounts_ = threads <= kFollowerCountsUpTo;
        rooms_.resize(threads);
        par::runParallel(threads, threads, [&](std::size_t task) {
            if (task == 0)
                follow(rooms_[0]);
            else
                scanWork(rooms_[task]);
            countWork();
        });
        rooms_.clear();
        arena_.giveBackRest();
    }

private:
    void reach(std::size_t k, int s)
    {
        stage_[k].store(s, std::memory_order_release);
        stage_[k].notify_all();
    }
    void waitFor(std::size_t k, int s)
    {
        for (int now = stage_[k].load(std::memory_order_acquire); now < s; now = stage_[k].load(std::memory_order_acquire))
            stage_[k].wait(now, std::memory_order_acquire);
    }
    /// Scans the next piece not yet taken; false when all are taken.
    bool scanNext(ScanRoom& room)
    {
        const std::size_t k = nextScan_.fetch_add(1);
        if (k >= pieces_.size())
            return false;
        try {
            if (followerCounts_)
                scanPiece<false>(bytes_, split_, closingFrom_, pieces_[k], room, arena_);
            else
                scanPiece<true>(bytes_, split_, closingFrom_, pieces_[k], room, arena_);
        } catch (const std::bad_alloc&) {
            pieces_[k].failed = true;
        }
        reach(k, 1);
        return true;
    }
    void scanWork(ScanRoom& room)
    {
        while (scanNext(room)) {
        }
    }
    /// 2. The modal state through the pieces in order.
    void follow(ScanRoom& room)
    {
        ModalState st;
        std::uint64_t lines = 0;
        for (std::size_t k = 0; k < pieces_.size(); ++k) {
            // Scanning the next piece left rather than waiting: on few
            // cores the follower reads too.
            while (stage_[k].load(std::memory_order_acquire) < 1 && scanNext(room)) {
            }
            waitFor(k, 1);
            Piece& piece = pieces_[k];
            piece.start = st;
            piece.firstLine = lines;
            lines += piece.lines;
            reach(k, 2);
            if (piece.failed) {
                reach(k, 3);
                continue;
            }
            if (followerCounts_) {
                try {
                    CountingFollower sink{CountSink{piece.stepNotes}};
                    stepPiece(piece, st, piece.firstLine, sink, false);
                    piece.points = sink.count.points;
                    piece.tooMany = sink.count.tooManyPoints;
                } catch (const std::bad_alloc&) {
                    piece.failed = true; // the read is refused: the state after it no longer matters
                }
            } else if (summaryHolds(piece.summary, st)) {
                applySummary(piece.summary, st);
            } else {
                FollowSink sink;
                stepPiece(piece, st, 0, sink, false);
            }
            reach(k, 3);
        }
    }
    /// 3. The arcs and points of the pieces whose start is known.
    void countWork()
    {
        for (;;) {
            const std::size_t k = nextCount_.fetch_add(1);
            if (k >= pieces_.size())
                return;
            waitFor(k, 2);
            Piece& piece = pieces_[k];
            if (followerCounts_) {
                // Only the index: the follower counts.
                try {
                    indexPiece(bytes_, split_, piece);
                } catch (const std::bad_alloc&) {
                    piece.indexFailed = true;
                }
                continue;
            }
            if (piece.failed)
                continue;
            try {
                ModalState st = piece.start;
                CountSink sink{piece.stepNotes};
                stepPiece(piece, st, piece.firstLine, sink, true);
                piece.points = sink.points;
                piece.tooMany = sink.tooManyPoints;
                indexPiece(bytes_, split_, piece);
            } catch (const std::bad_alloc&) {
                piece.failed = true;
            }
        }
    }

    std::string_view bytes_;
    LineSplit split_;
    std::size_t closingFrom_;
    std::vector<Piece>& pieces_;
    largepages::Arena& arena_;
    std::vector<ScanRoom> rooms_; ///< one for each thread
    bool followerCounts_ = false;
    std::vector<std::atomic<int>> stage_; // 1 scanned, 2 its start known, 3 followed
    std::atomic<std::size_t> nextScan_{0}, nextCount_{0};
};

/// The memory freed so far given back to the system, where the heap can: so
/// that what the pieces grew through is not held beside the arrays.
void giveBackFreed()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

/// The arrays of n points made, their pages present, side by side.
void makePoints(unsigned threads, std::size_t n, ReadResult& r)
{
    r.points.X.reserve(n);
    r.points.Y.reserve(n);
    r.points.Z.reserve(n);
    r.pointLines.reserve(n);
    r.kinds.reserve(n);
    largepages::prefer(r.points.X);
    largepages::prefer(r.points.Y);
    largepages::prefer(r.points.Z);
    largepages::prefer(r.pointLines);
    largepages::prefer(r.kinds);
    par::runParallel(threads, 5, [&](std::size_t k) {
        switch (k) {
        case 0: r.points.X.resize(n); break;
        case 1: r.points.Y.resize(n); break;
        case 2: r.points.Z.resize(n); break;
        case 3: r.pointLines.resize(n); break;
        default: r.kinds.resize(n); break;
        }
    });
}

/// 4. A piece's points into their places (null arrays only check them).
void putPiece(Piece& piece, ReadResult& r, bool check, bool withFigures)
{
    ArrayPoints out;
    if (!check)
        out = ArrayPoints{r.points.X.data(), r.points.Y.data(), r.points.Z.data(), r.pointLines.data(),
                          r.kinds.data(), 0};
    out.at = piece.firstPoint;
    // What is not drawn as written was noted when the piece was counted.
    Notes again;
    FreshArcs arcs{again};
    EmitSink<ArrayPoints, FreshArcs> sink{out, arcs, withFigures ? &piece.figures : nullptr, Failure()};
    ModalState st = piece.start;
    stepPiece(piece, st, piece.firstLine, sink, true);
    sink.finish();
    piece.failure = sink.failure;
}

/// The first kept lines' text, from the pieces in order.
void keepFirstLines(std::string_view bytes, LineSplit split, const std::vector<Piece>& pieces, std::size_t limit,
                    TextLines& first)
{
    for (const Piece& piece : pieces) {
        if (first.size() >= limit)
            return;
        forLines(bytes, split, piece, [&](std::size_t, std::string_view line) {
            const std::string_view text = trimmed(line);
            if (!text.empty() && first.size() < limit)
                first.push_back(text);
        });
    }
}

std::size_t pieceCountFor(const ReadSettings& settings, std::size_t size, unsigned& threads)
{
    if (settings.pieceBytes > 0)
        return (size + settings.pieceBytes - 1) / settings.pieceBytes;
    if (size < kParallelFrom)
        threads = 1;
    return threads == 1 ? 1 : std::clamp<std::size_t>(size / kMinPiece, 1, kPiecesPerThread * std::size_t(threads));
}

/// Stage 4 and the results, once the pieces are counted.
void putPieces(std::vector<Piece>& pieces, unsigned threads,
               std::uint64_t pointTotal, bool tooMany, bool withFigures, ReadResult& r)
{
    if (!tooMany)
        makePoints(threads, static_cast<std::size_t>(pointTotal), r);
    const std::uint64_t lines = r.lines.index.lines;
    r.lines.index.starts.reserve(static_cast<std::size_t>((lines + LineIndex::kStep - 1) / LineIndex::kStep));
    for (const Piece& piece : pieces)
        r.lines.index.starts.insert(r.lines.index.starts.end(), piece.starts.begin(), piece.starts.end());
    par::runParallel(threads, pieces.size(), [&](std::size_t k) { putPiece(pieces[k], r, tooMany, withFigures); });
    for (const Piece& piece : pieces) {
        if (piece.failure.failed()) {
            r.failure = piece.failure;
            break;
        }
    }
    for (const Piece& piece : pieces) {
        r.notes.append(piece.scanNotes, piece.firstLine + 1);
        r.notes.append(piece.stepNotes, 0);
        r.figures.append(piece.figures);
    }
}

} // namespace

ReadOutcome readBytes(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                      const ContourReadOptions& options, KeptLines& lines, Contour& contour,
                      std::vector<std::uint32_t>& pointLines, std::vector<std::uint8_t>& kinds,
                      const ReadSettings& settings, FileFigures* figures)
{
    if (bytes.empty())
        return refuse(dialogs, readmsg::kEmptyFile + path);
    unsigned threads = par::threadsFor(settings.threads);
    const std::size_t pieceCount = pieceCountFor(settings, bytes.size(), threads);
    if (pieceCount == 1 && settings.pieceBytes == 0)
        return readBytesOneThread(dialogs, path, bytes, options, lines, contour, pointLines, kinds, settings, figures);
    try {
        const LineSplit split = LineSplit::of(bytes);
        std::vector<Piece> pieces = cutPieces(bytes, split, pieceCount);
        auto arena = std::make_unique<largepages::Arena>();
        Pipeline(bytes, split, pieces, *arena).run(std::min<std::size_t>(threads, pieceCount));
        // Parameters and control lines are worked out as the lines run, one
        // after another.
        if (std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.scanNotes.macros; })) {
            std::vector<Piece>().swap(pieces);
            arena.reset();
            return readBytesOneThread(dialogs, path, bytes, options, lines, contour, pointLines, kinds, settings,
                                      figures);
        }
        std::uint64_t lineTotal = 0, keptTotal = 0, pointTotal = 0;
        bool tooMany = false;
        for (Piece& piece : pieces) {
            if (piece.failed || piece.indexFailed)
                return refuse(dialogs, readmsg::kCannotRead + path + ": " + readmsg::kNoMemory);
            piece.keptBefore = keptTotal;
            piece.firstPoint = pointTotal;
            lineTotal += piece.lines;
            keptTotal += piece.kept;
            pointTotal += piece.points;
            tooMany = tooMany || piece.tooMany;
        }
        if (const auto refused = refuseLines(dialogs, path, options, lineTotal, keptTotal))
            return *refused;
        ReadResult r;
        r.lines.index.crlf = split.crlf;
        r.lines.index.lines = lineTotal;
        r.lines.index.size = bytes.size();
        r.lines.count = static_cast<std::int64_t>(keptTotal);
        keepFirstLines(bytes, split, pieces, settings.keepText, r.lines.first);
        if (settings.bytesRead)
            settings.bytesRead();
        giveBackFreed();
        putPieces(pieces, threads, pointTotal, tooMany || pointTotal > kMaxPoints, figures != nullptr, r);
        std::vector<Piece>().swap(pieces);
        arena.reset();
        giveBackFreed();
        return finishRead(dialogs, path, r, lines, contour, pointLines, kinds, figures);
    } catch (const std::bad_alloc&) {
        return refuse(dialogs, readmsg::kCannotRead + path + ": " + readmsg::kNoMemory);
    }
}

} // namespace gcode
