// The path drawn in bands of rows: points into pixels side by side, then each band on its own thread.
#include "pathbands.h"

#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

/// Points turned into pixels at a time, and the tasks a block is split into.
constexpr std::size_t kBlock = std::size_t(1) << 18;
constexpr std::size_t kChunksABlock = 16;

/// An entry of a band's list: the segment's end point within its block, and
/// whether the segment is a rapid move.
constexpr std::uint32_t kRapidEntry = 0x80000000u;
/// Set on a segment whose every pixel in the band a later segment sets again.
constexpr std::uint32_t kCoveredEntry = 0x40000000u;
constexpr std::uint32_t kPointOf = 0x3FFFFFFFu;
static_assert(kBlock <= kPointOf);

/// Slots of a band's table of the segments met, a power of two: at least
/// the band's segments in a block, within these bounds, and all bands'
/// tables together within kSeenBytes (many bands share the room of a few).
constexpr unsigned kLeastSeenBits = 4, kMostSeenBits = 15;
constexpr std::size_t kSeenBytes = std::size_t(1) << 20;

/// The most bits of a band's table when there are `bands` of them.
constexpr unsigned mostSeenBits(std::size_t bands)
{
    unsigned bits = kMostSeenBits;
    while (bits > kLeastSeenBits && (std::size_t(1) << bits) * sizeof(std::uint64_t) * bands > kSeenBytes)
        --bits;
    return bits;
}
/// An empty slot: no segment inside the image has an end at x = -1.
constexpr std::uint64_t kNoSegment = ~std::uint64_t(0);

/// A point in pixels: inside the image its pixel; outside, x is kOutside and
/// y tells where it lies (the flags below).
using Pix = PathPixel;
constexpr std::int16_t kOutside = -1;
enum : std::int16_t {
    kLeft = 1,    ///< more than half a pixel left of the image
    kRight = 2,   ///< half a pixel or more right of it
    kTop = 4,     ///< more than half a pixel above it
    kBottom = 8,  ///< half a pixel or more below it
    kSides = 15,
    kNear = 16,   ///< both coordinates within kNearImage
};

/// Where a point outside the image lies (pixOf's rarer case, kept apart).
[[gnu::noinline]] Pix outsidePixOf(double px, double py, double w, double h)
{
    auto near = [](double v) { return v <= kNearImage && v >= -kNearImage; };
    int code = near(px) && near(py) ? kNear : 0;
    code |= px < -0.5 ? kLeft : 0;
    code |= px >= w + 0.5 ? kRight : 0;
    code |= py < -0.5 ? kTop : 0;
    code |= py >= h + 0.5 ? kBottom : 0;
    return {kOutside, static_cast<std::int16_t>(code)};
}

inline Pix pixOf(double px, double py, double w, double h)
{
    if (px >= 0 && px < w && py >= 0 && py < h) [[likely]]
        return {static_cast<std::int16_t>(px), static_cast<std::int16_t>(py)};
    return outsidePixOf(px, py, w, h);
}

bool bothInside(Pix a, Pix b) { return a.x != kOutside && b.x != kOutside; }

bool samePixel(Pix a, Pix b) { return a.x == b.x && a.y == b.y; }

/// A segment inside the image by its end pixels, in its direction.
std::uint64_t segmentKey(Pix a, Pix e)
{
    return std::uint64_t(std::uint16_t(a.x)) | std::uint64_t(std::uint16_t(a.y)) << 16
           | std::uint64_t(std::uint16_t(e.x)) << 32 | std::uint64_t(std::uint16_t(e.y)) << 48;
}

std::size_t slotOf(std::uint64_t key, unsigned bits)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

/// Both ends half a pixel or more beyond one edge: no pixel set (besideImage).
bool beside(Pix a, Pix b)
{
    return a.x == kOutside && b.x == kOutside && (a.y & b.y & kNear) && (a.y & b.y & kSides);
}

/// A band's turn: the blocks drawn in it so far, and whether a thread is
/// drawing it now (a cache line to each, as each is written by many threads).
struct alignas(64) BandTurn {
    std::atomic<std::size_t> drawn{0};
    std::atomic<bool> taken{false};
};

/// The work of one draw: the path, where its pixels go, and the bands. The
/// path is taken in blocks of points that share their end points, so that
/// every segment is drawn once and in order; small blocks keep the room they
/// take small. A block's chunks are turned into pixels in turn, as soon as
/// the block's room is free (two rooms, so that a block is turned into
/// pixels while the one before it is drawn); a band draws its blocks in
/// turn, each as soon as all its chunks are, on one thread at a time.
/// Threads take whichever of the two is there, so that none waits while
/// there is work, and fewer threads, down to one, do the same work.
class PathDrawing {
public:
    PathDrawing(const PixelImage& image, const PixelMapping& map, const PathPoints& path, int rows, std::size_t block,
                PathScratch& scratch)
        : image_(image)
        , map_(map)
        , path_(path)
        , rows_(rows)
        , bands_(static_cast<std::size_t>((image.height + rows - 1) / rows))
        , block_(std::min(block, path.count))
        , chunk_(std::max<std::size_t>(1, block_ / kChunksABlock))
        , chunksABlock_((block_ + chunk_ - 1) / chunk_)
        , blocks_((path.count - 2) / (block_ - 1) + 1)
        , bandOfRow_(static_cast<std::size_t>(image.height))
        , rooms_(scratch.rooms)
        , seen_(scratch.seen)
        , turns_(bands_)
    {
        for (std::size_t r = 0; r < std::min<std::size_t>(2, blocks_); ++r) {
            rooms_[r].pixels.resize(block_);
            rooms_[r].chunks.resize(chunksABlock_);
            for (PathScratch::ChunkLists& l : rooms_[r].chunks)
                l.bands.resize(bands_);
        }
        if (seen_.size() < bands_)
            seen_.resize(bands_);
        for (int y = 0; y < image.height; ++y)
            bandOfRow_[static_cast<std::size_t>(y)] = static_cast<std::uint32_t>(y / rows);
    }

    /// Turns chunks into pixels and draws bands until every band is drawn.
    /// A thread that finds neither waits until work comes about.
    void work(std::size_t worker)
    {
        for (;;) {
            const std::size_t before = progress_.load(std::memory_order_acquire);
            if (turnNextChunk() || drawSomeBand(worker))
                continue;
            if (bandsDone_.load(std::memory_order_acquire) == bands_)
                return;
            progress_.wait(before, std::memory_order_acquire);
        }
    }

private:
    /// Points first to first + count - 1 of the path, in the room of the
    /// block: their pixels, and each chunk's segments listed for the bands
    /// they may set pixels in (a segment by its end point within the block).
    struct Block {
        std::size_t first, count, chunks;
        Pix* pix;
        PathScratch::ChunkLists* lists;
    };

    /// The next chunk into pixels, when its block's room is free: the room's
    /// block before drawn in every band. False when there is none to turn.
    bool turnNextChunk()
    {
        std::size_t task = nextChunk_.load(std::memory_order_relaxed);
        do {
            const std::size_t n = task / chunksABlock_;
            if (n >= blocks_ || roomDrawn_[n % 2].load(std::memory_order_acquire) < bands_ * (n / 2))
                return false;
        } while (!nextChunk_.compare_exchange_weak(task, task + 1, std::memory_order_relaxed));
        const std::size_t n = task / chunksABlock_;
        turnIntoPixels(blockAt(n), task % chunksABlock_);
        // The block's last chunk lets its bands be drawn.
        if (roomTurned_[n % 2].fetch_add(1, std::memory_order_release) + 1 == chunksABlock_ * (n / 2 + 1))
            madeProgress();
        return true;
    }

    /// Block n with every chunk turned into pixels.
    bool turned(std::size_t n) const
    {
        return n < blocks_ && roomTurned_[n % 2].load(std::memory_order_acquire) >= chunksABlock_ * (n / 2 + 1);
    }

    /// Takes a band that no thread draws and whose next block is turned,
    /// the worker's own bands first (their rows may be in its cache), and
    /// draws its blocks while they are turned. False when there is none.
    bool drawSomeBand(std::size_t worker)
    {
        for (std::size_t k = 0; k < bands_; ++k) {
            const std::size_t b = (2 * worker + k) % bands_;
            BandTurn& turn = turns_[b];
            if (!turned(turn.drawn.load(std::memory_order_relaxed)) || turn.taken.load(std::memory_order_relaxed)
                || turn.taken.exchange(true, std::memory_order_acquire))
                continue;
            bool drew = false;
            for (std::size_t n = turn.drawn.load(std::memory_order_relaxed); turned(n); ++n) {
                drawBand(blockAt(n), b);
                turn.drawn.store(n + 1, std::memory_order_relaxed);
                if (n + 1 == blocks_)
                    bandsDone_.fetch_add(1, std::memory_order_release);
                // The block's last band frees its room for the block after
                // next (or, for the last block, ends the drawing).
                if (roomDrawn_[n % 2].fetch_add(1, std::memory_order_release) + 1 == bands_ * (n / 2 + 1))
                    madeProgress();
                drew = true;
            }
            turn.taken.store(false, std::memory_order_release);
            // A block turned since it was last looked at is there for others.
            if (turned(turn.drawn.load(std::memory_order_relaxed)))
                madeProgress();
            if (drew)
                return true;
        }
        return false;
    }

    /// Wakes the threads waiting for work: done only where work comes
    /// about, as each waking costs them time.
    void madeProgress()
    {
        progress_.fetch_add(1, std::memory_order_release);
        progress_.notify_all();
    }

    Block blockAt(std::size_t n) const
    {
        const std::size_t first = n * (block_ - 1), count = std::min(block_, path_.count - first);
        PathScratch::Room& room = rooms_[n % 2];
        return {first, count, (count + chunk_ - 1) / chunk_, room.pixels.data(), room.chunks.data()};
    }

    /// Chunk c: its points in pixels (and the one before it, for its first
    /// segment), its segments put on the lists of their bands.
    void turnIntoPixels(const Block& block, std::size_t c) const
    {
        if (c >= block.chunks)
            return;
        std::vector<std::uint32_t>* lists = block.lists[c].bands.data();
        for (std::size_t b = 0; b < bands_; ++b)
            lists[b].clear();
        const std::size_t from = c * chunk_, to = std::min(block.count, from + chunk_);
        Pix before = from > 0 ? pixAt(block.first + from - 1) : Pix{};
        // The point before that, for the segment that repeats the last
        // pixel of the one before it.
        Pix earlier = from > 1 ? pixAt(block.first + from - 2) : Pix{kOutside, 0};
        // A few points at a time: projected and turned into pixel positions
        // in loops of their own, then sorted into the bands.
        constexpr std::size_t kStep = 512;
        double px[kStep], py[kStep];
        BandRun run(lists);
        // At hand: the pixels written below could otherwise be taken to
        // change them.
        Pix* const pix = block.pix;
        const std::uint8_t* const kinds = path_.kinds + block.first;
        const double width = map_.width, height = map_.height;
        // Whether the segment before ended as a rapid move (point 0's kind is never used).
        bool rapidBefore = from > 0 && kinds[from - 1] == 1;
        for (std::size_t start = from; start < to; start += kStep) {
            const std::size_t n = std::min(kStep, to - start), i = block.first + start;
            path_.project(path_.x + i, path_.y + i, path_.z + i, n, px, py);
            for (std::size_t k = 0; k < n; ++k) {
                px[k] = map_.x(px[k]);
                py[k] = map_.y(py[k]);
            }
            for (std::size_t k = 0; k < n; ++k) {
                const Pix here = pixOf(px[k], py[k], width, height);
                pix[start + k] = here;
                const bool rapid = kinds[start + k] == 1;
                // A segment that stays in the pixel where the one before it,
                // inside the image and of the same colour, ended: that pixel
                // holds its colour already.
                const bool repeats = block.first + start + k >= 2 && samePixel(before, here)
                                     && bothInside(earlier, before) && rapid == rapidBefore;
                if (start + k > 0 && !repeats)
                    listSegment(run, block.first, start + k, before, here, rapid);
                earlier = before;
                before = here;
                rapidBefore = rapid;
            }
        }
        run.flush();
    }

    /// Band b's part of every segment listed for it, in the program's
    /// order, but for the segments that a later one draws over.
    void drawBand(const Block& block, std::size_t b) const
    {
        markCovered(block, b);
        const int rowFrom = static_cast<int>(b) * rows_, rowTo = std::min(rowFrom + rows_, image_.height);
        for (std::size_t c = 0; c < block.chunks; ++c)
            for (const std::uint32_t entry : block.lists[c].bands[b]) {
                if (entry & kCoveredEntry)
                    continue;
                const std::uint32_t k = entry & kPointOf;
                const Pix a = block.pix[k - 1], e = block.pix[k];
                const std::uint32_t colour = entry & kRapidEntry ? rapid_ : feed_;
                if (!bothInside(a, e))
                    cutSegment(block.first + k, colour, rowFrom, rowTo);
                else if (a.x == e.x && a.y == e.y)
                    image_.bits[a.y * image_.stride + a.x] = colour;
                else if (std::min(a.y, e.y) >= rowFrom && std::max(a.y, e.y) < rowTo)
                    setLinePixelsInside(image_, a.x, a.y, e.x, e.y, colour);
                else
                    setLinePixels(image_, a.x, a.y, e.x, e.y, colour, rowFrom, rowTo);
            }
    }

    /// Going back from band b's last segment, marks each segment inside the
    /// image whose ends a later one of the band repeats in the same
    /// direction: the later one sets again every pixel it sets in the band,
    /// so its own colour never stays. A table slot holds one segment, the
    /// last met of those falling in it; a segment not found is drawn. The
    /// table has a slot for each of the band's segments in the block (up to
    /// a bound), so that it takes little room and little time to clear.
    void markCovered(const Block& block, std::size_t b) const
    {
        std::size_t segments = 0;
        for (std::size_t c = 0; c < block.chunks; ++c)
            segments += block.lists[c].bands[b].size();
        if (segments < 2)
            return;
        unsigned bits = kLeastSeenBits;
        while (bits < mostSeenBits_ && std::size_t(1) << bits < segments)
            ++bits;
        std::vector<std::uint64_t>& table = seen_[b];
        if (table.size() < std::size_t(1) << bits)
            table.resize(std::size_t(1) << bits);
        std::uint64_t* const seen = table.data();
        std::fill_n(seen, std::size_t(1) << bits, kNoSegment);
        for (std::size_t c = block.chunks; c-- > 0;) {
            std::vector<std::uint32_t>& list = block.lists[c].bands[b];
            for (std::size_t n = list.size(); n-- > 0;) {
                const std::uint32_t k = list[n] & kPointOf;
                const Pix a = block.pix[k - 1], e = block.pix[k];
                if (!bothInside(a, e))
                    continue;
                const std::uint64_t key = segmentKey(a, e);
                std::uint64_t& slot = seen[slotOf(key, bits)];
                if (slot == key)
                    list[n] |= kCoveredEntry;
                else
                    slot = key;
            }
        }
    }

    Pix pixAt(std::size_t i) const
    {
        double h, v;
        path_.project(path_.x[i], path_.y[i], path_.z[i], h, v);
        return pixOf(map_.x(h), map_.y(v), map_.width, map_.height);
    }

    /// The entries of the segments that follow each other in one band, held
    /// at hand and added to its list at once: the path mostly stays in a
    /// band for many segments. Each list keeps the program's order.
    struct BandRun {
        explicit BandRun(std::vector<std::uint32_t>* bandLists) : lists(bandLists) {}

        std::vector<std::uint32_t>* lists;
        std::uint32_t band = 0;
        unsigned size = 0;
        std::uint32_t entries[256];

        void add(std::uint32_t b, std::uint32_t entry)
        {
            if (b != band || size == std::size(entries)) {
                flush();
                band = b;
            }
            entries[size++] = entry;
        }
        /// To every band from first to last, after the entries held.
        void addToBands(std::uint32_t first, std::uint32_t last, std::uint32_t entry)
        {
            flush();
            for (std::uint32_t b = first; b <= last; ++b)
                lists[b].push_back(entry);
        }
        void flush()
        {
            if (size > 0)
                lists[band].insert(lists[band].end(), entries, entries + size);
            size = 0;
        }
    };

    /// The segment ending at point k of the block that starts at point
    /// blockFirst of the path.
    void listSegment(BandRun& run, std::size_t blockFirst, std::size_t k, Pix a, Pix b, bool rapid) const
    {
        int top = 0, bottom = 0;
        if (bothInside(a, b)) {
            top = std::min(a.y, b.y);
            bottom = std::max(a.y, b.y);
        } else if (beside(a, b)) {
            return;
        } else {
            double ax, ay, bx, by;
            if (!cutEnds(blockFirst + k, ax, ay, bx, by))
                return;
            top = std::max(0, static_cast<int>(std::floor(std::min(ay, by))));
            bottom = std::min(image_.height - 1, static_cast<int>(std::floor(std::max(ay, by))));
            if (top > bottom)
                return;
        }
        const std::uint32_t entry = static_cast<std::uint32_t>(k) | (rapid ? kRapidEntry : 0);
        const std::uint32_t first = bandOfRow_[static_cast<std::size_t>(top)];
        const std::uint32_t last = bandOfRow_[static_cast<std::size_t>(bottom)];
        if (first == last)
            run.add(first, entry);
        else
            run.addToBands(first, last, entry);
    }

    /// The ends of the segment ending at point k in pixels, cut at the
    /// image's edges as a line of the canvas is; false when nothing is left.
    bool cutEnds(std::size_t k, double& ax, double& ay, double& bx, double& by) const
    {
        double h, v;
        path_.project(path_.x[k - 1], path_.y[k - 1], path_.z[k - 1], h, v);
        ax = map_.x(h);
        ay = map_.y(v);
        path_.project(path_.x[k], path_.y[k], path_.z[k], h, v);
        bx = map_.x(h);
        by = map_.y(v);
        // Pixel k covers [k, k + 1); one pixel of margin keeps the cut ends
        // just outside the image where the line leaves it.
        return clipSegment(ax, ay, bx, by, -1.0, -1.0, map_.width, map_.height);
    }

    void cutSegment(std::size_t k, std::uint32_t colour, int rowFrom, int rowTo) const
    {
        double ax, ay, bx, by;
        if (cutEnds(k, ax, ay, bx, by))
            setLinePixels(image_, static_cast<int>(std::floor(ax)), static_cast<int>(std::floor(ay)),
                          static_cast<int>(std::floor(bx)), static_cast<int>(std::floor(by)), colour, rowFrom, rowTo);
    }

    const PixelImage& image_;
    const PixelMapping& map_;
    const PathPoints& path_;
    const int rows_;
    const std::size_t bands_;
    const unsigned mostSeenBits_ = mostSeenBits(bands_);
    /// Points a block (the last one may have fewer), points a chunk, chunks
    /// a block and blocks of the path.
    const std::size_t block_, chunk_, chunksABlock_, blocks_;
    /// The band of each row of the image.
    std::vector<std::uint32_t> bandOfRow_;
    const std::uint32_t feed_ = pixelOf(path_.feed.r, path_.feed.g, path_.feed.b);
    const std::uint32_t rapid_ = pixelOf(path_.rapid.r, path_.rapid.g, path_.rapid.b);
    /// Block n is in room n % 2 (a block's pixels and lists).
    PathScratch::Room* const rooms_;
    std::vector<std::vector<std::uint64_t>>& seen_;
    /// The chunks taken (all blocks' in turn), the chunks turned and the
    /// bands drawn in each room, the bands drawn to the end, each band's
    /// turn, and a count of all of these that a thread without work waits on.
    alignas(64) std::atomic<std::size_t> nextChunk_{0};
    alignas(64) std::atomic<std::size_t> roomTurned_[2] = {0, 0};
    alignas(64) std::atomic<std::size_t> roomDrawn_[2] = {0, 0};
    alignas(64) std::atomic<std::size_t> bandsDone_{0};
    std::vector<BandTurn> turns_;
    alignas(64) std::atomic<std::size_t> progress_{0};
};

} // namespace

bool drawPathInBands(const PixelImage& image, const PixelMapping& map, const PathPoints& path, BandSettings settings,
                     PathScratch& scratch)
{
    if (path.count < 2 || image.width <= 0 || image.height <= 0)
        return false;
    // A short path is drawn sooner than threads are started: unless the
    // threads are given, a thread for every 64 K points at most.
    const unsigned usable = par::threadsFor(settings.threads);
    const unsigned threads =
        settings.threads ? usable : static_cast<unsigned>(std::min<std::size_t>(usable, 1 + path.count / 65536));
    // Two bands a thread, so that a thread whose band has more to draw
    // holds up the others less, and a band's rows stay in the thread's cache.
    const int bands = threads == 1 ? 1 : static_cast<int>(2 * threads);
    const int rows = settings.rows > 0 ? settings.rows : std::max(4, (image.height + bands - 1) / bands);
    std::size_t block = settings.points ? std::clamp<std::size_t>(settings.points, 2, kPointOf) : kBlock;
    PathDrawing drawing(image, map, path, rows, block, scratch);
    // A thread that could not be started leaves its share to the others.
    par::runParallel(threads, threads, [&](std::size_t worker) { drawing.work(worker); });
    return true;
}
