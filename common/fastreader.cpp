// The fast contour reader: two passes over chunks on threads, in memory or straight from the file.
#include "fastreader.h"

#include "filewrite.h"
#include "kdob.h"
#include "largepages.h"
#include "linesplit.h"
#include "parallel.h"
#include "coordinatetext.h"
#include "readermessages.h"
#include "readprefix.h"
#include "systemerror.h"
#include "rounding.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint64_t kNone = UINT64_MAX;
/// Inputs from this size on are split across threads.
constexpr std::uint64_t kParallelFrom = 1 << 20;
/// Smallest piece of an input a thread takes at a time.
constexpr std::uint64_t kMinChunk = 256 << 10;
/// Block of a file read at a time by one thread.
constexpr std::size_t kBlock = 256 << 10;

void refuse(Dialogs& dialogs, const std::string& text)
{
    dialogs.message(text, MessageStyle::Error, readmsg::kTitleRefused);
}

// ---------------------------------------------------------------- numbers

constexpr std::int64_t kPow10Int[] = {1,           10,           100,           1000,           10000,
                                      100000,      1000000,      10000000,      100000000,      1000000000,
                                      10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
                                      1000000000000000};

enum class Word : std::uint8_t { Missing, Minus, Number, Long };

/// What the normaliser would return for one letter, as numbers: the sign,
/// the digits of the text as an integer, their count and the count of the
/// fractional ones (-1 without a comma).
struct Number {
    Word word = Word::Missing;
    bool negative = false;
    int digits = 0;
    int fraction = -1;
    std::int64_t mantissa = 0;
};

/// The normaliser's scan from the character after the letter, building the
/// number in place of its text. Returns where the scan stopped: the stop
/// character, or e. Word::Long: more than 15 digits, left to the text path.
inline __attribute__((always_inline)) const char* scanNumber(const char* p, const char* e, Number& out)
{
    enum class State { Start, AfterMinus, AfterPlus, LeadingZero, Integer, Fraction };
    // Locals, not out's fields: stores through out could alias the text.
    bool negative = false;
    int digits = 0, fraction = -1, pending = 0;
    std::int64_t mantissa = 0;
    Word word = Word::Number;
    State state = State::Start;
    auto result = [&](Word w) {
        out.word = w;
        out.negative = negative;
        out.digits = digits;
        out.fraction = fraction;
        out.mantissa = mantissa;
        return p;
    };
    for (; p < e; ++p) {
        const char c = *p;
        if (c == ' ')
            continue;
        switch (state) {
        case State::Start:
        case State::AfterMinus:
        case State::AfterPlus:
            if (state == State::Start && c == '-') {
                negative = true;
                state = State::AfterMinus;
            } else if (state == State::Start && c == '+') {
                state = State::AfterPlus;
            } else if (c == '0') {
                digits = 1;
                state = State::LeadingZero;
            } else if (c >= '1' && c <= '9') {
                digits = 1;
                mantissa = c - '0';
                state = State::Integer;
            } else if (c == '.' || c == ',') {
                digits = 1; // "0,"
                fraction = 0;
                state = State::Fraction;
            } else {
                negative = false;
                digits = 0;
                fraction = -1;
                mantissa = 0;
                return result(Word::Missing);
            }
            break;
        case State::LeadingZero:
            if (c != '.' && c != ',') {
                negative = false; // "0"
                return result(Word::Number);
            }
            fraction = 0;
            state = State::Fraction;
            break;
        case State::Integer:
            if (c >= '0' && c <= '9') {
                if (++digits > 15)
                    return result(Word::Long);
                mantissa = mantissa * 10 + (c - '0');
            } else if (c == '.' || c == ',') {
                fraction = 0;
                state = State::Fraction;
            } else {
                return result(Word::Number);
            }
            break;
        case State::Fraction:
            if (c == '0') {
                ++pending;
            } else if (c >= '1' && c <= '9') {
                if (digits + pending + 1 > 15)
                    return result(Word::Long);
                digits += pending + 1;
                fraction += pending + 1;
                // Mostly no zeros wait: a plain step, not a table load.
                mantissa = (pending == 0 ? mantissa * 10 : mantissa * kPow10Int[pending + 1]) + (c - '0');
                pending = 0;
            } else {
                return result(Word::Number);
            }
            break;
        }
    }
    switch (state) {
    case State::Start:
    case State::AfterPlus:
        negative = false;
        word = Word::Missing;
        break;
    case State::AfterMinus:
        word = Word::Minus;
        break;
    default:
        break;
    }
    return result(word);
}

/// The first X, Y and Z of a trimmed line, each read as the normaliser reads
/// it. False when a number is too long for the fused scan. Bytes from p up to
/// safe may be read (beyond e they are ignored).
bool scanLine(const char* p, const char* e, const char* safe, Number words[3])
{
    // The word alone: scanNumber sets every field of the letters it reads.
    // (A chained assignment of whole structs copies them through memory and
    // stalls on the stores just made.)
    words[0].word = Word::Missing;
    words[1].word = Word::Missing;
    words[2].word = Word::Missing;
    unsigned seen = 0;
#if defined(__SSE2__)
    // The letters' places 16 bytes at a time. A number never holds a letter,
    // so the first of each letter in the line is the one the normaliser
    // reads, wherever the numbers before it end; the three numbers are then
    // read independently of each other.
    const __m128i lower = _mm_set1_epi8(0x20), x = _mm_set1_epi8('x');
    const __m128i letterCode[3] = {_mm_setzero_si128(), _mm_set1_epi8(1), _mm_set1_epi8(2)};
    const char* at[3] = {nullptr, nullptr, nullptr};
    for (const char* block = p; block < e && seen != 7; block += 16) {
        __m128i v;
        if (safe - block >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        } else {
            alignas(16) char tail[16] = {};
            std::memcpy(tail, block, static_cast<std::size_t>(safe - block));
            v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        }
        // (byte | 0x20) - 'x' is 0, 1 or 2 for X, Y, Z in either case only.
        const __m128i u = _mm_sub_epi8(_mm_or_si128(v, lower), x);
        const unsigned inLine = e - block < 16 ? (1u << (e - block)) - 1 : 0xFFFFu;
        for (unsigned c = 0; c < 3; ++c) {
            if (seen & (1u << c))
                continue;
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(u, letterCode[c]))) & inLine;
            if (m) {
                seen |= 1u << c;
                at[c] = block + std::countr_zero(m);
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (!at[c])
            continue;
        scanNumber(at[c] + 1, e, words[c]);
        if (words[c].word == Word::Long)
            return false;
    }
#else
    (void)safe;
    while (p < e) {
        const unsigned letter = (static_cast<unsigned>(static_cast<unsigned char>(*p)) & 0xDFu) - 'X';
        if (letter < 3 && !(seen & (1u << letter))) {
            seen |= 1u << letter;
            p = scanNumber(p + 1, e, words[letter]);
            if (words[letter].word == Word::Long)
                return false;
            if (seen == 7)
                break;
        } else {
            ++p;
        }
    }
#endif
    return true;
}

// ---------------------------------------------------------------- lines

struct Line {
    std::uint64_t start = 0;    ///< offset of the line in the input
    const char* text = nullptr; ///< trimmed text; null for an overlong line not held
    std::uint64_t offset = 0;   ///< offset of the trimmed text
    std::uint64_t size = 0;     ///< length of the trimmed text
    const char* safe = nullptr; ///< bytes from text up to here may be read (beyond the line too)
    /// Of an overlong line not held: its first bytes, enough to tell a line of
    /// G-code (whose reading takes any length) from one that no reading takes.
    const char* head = nullptr;
    std::size_t headSize = 0;
};

/// Bytes of an overlong line read for its head.
constexpr std::size_t kHeadBytes = 4096;

void trimInto(const char* base, std::uint64_t baseOffset, std::size_t from, std::size_t to, std::uint64_t start,
              Line& line)
{
    while (from < to && base[from] == ' ')
        ++from;
    while (to > from && base[to - 1] == ' ')
        --to;
    line.start = start;
    line.text = base + from;
    line.offset = baseOffset + from;
    line.size = to - from;
    line.safe = base + to;
}

/// The lines of bytes in memory, from a line start on.
class MemoryCursor {
public:
    MemoryCursor(std::string_view bytes, bool crlf, std::uint64_t start)
        : b_(bytes.data()), n_(bytes.size()), split_{crlf}, pos_(start)
    {
    }
    bool next(Line& line)
    {
        if (done_)
            return false;
        const std::size_t t = split_.lineEnd(std::string_view(b_, n_), pos_);
        if (t == std::string_view::npos) {
            trimInto(b_, 0, pos_, n_, pos_, line);
            done_ = true;
            return true;
        }
        trimInto(b_, 0, pos_, t, pos_, line);
        line.safe = b_ + n_;
        pos_ = t + split_.endLength();
        return true;
    }
    int error() const { return 0; }

private:
    const char* b_;
    std::size_t n_;
    LineSplit split_;
    std::size_t pos_;
    bool done_ = false;
};

/// Reads up to n bytes at offset; the count read (short only at the end of
/// the file), or -1 with errno set.
long long readAt(int fd, std::uint64_t offset, char* to, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
}

/// The lines of a file read in blocks, from a line start on. A line longer
/// than a block is streamed: only its trimmed length is learnt, and its text
/// is read on its own when the normaliser can take it.
class FileCursor {
public:
    FileCursor(int fd, std::uint64_t size, bool crlf, std::uint64_t start, std::size_t capacity)
        : fd_(fd), size_(size), crlf_(crlf), buf_(capacity), bufOff_(start), pos_(start)
    {
    }
    bool next(Line& line)
    {
        if (done_ || error_)
            return false;
        for (;;) {
            const std::size_t rel = static_cast<std::size_t>(pos_ - bufOff_);
            const std::size_t t = LineSplit{crlf_}.lineEnd(std::string_view(buf_.data(), bufLen_), rel);
            if (t != std::string_view::npos) {
                trimInto(buf_.data(), bufOff_, rel, t, pos_, line);
                line.safe = buf_.data() + bufLen_;
                pos_ = bufOff_ + t + LineSplit{crlf_}.endLength();
                return true;
            }
            if (bufOff_ + bufLen_ >= size_) {
                trimInto(buf_.data(), bufOff_, rel, bufLen_, pos_, line);
                done_ = true;
                return true;
            }
            if (rel > 0 || bufLen_ < buf_.size()) {
                if (!refill())
                    return false;
                continue;
            }
            return streamLine(line);
        }
    }
    /// errno of a failed read, or EIO when the file ended early.
    int error() const { return error_; }

private:
    bool refill()
    {
        const std::size_t rel = static_cast<std::size_t>(pos_ - bufOff_);
        const std::size_t keep = bufLen_ - rel;
        if (rel > 0)
            std::memmove(buf_.data(), buf_.data() + rel, keep);
        bufOff_ = pos_;
        bufLen_ = keep;
        return fill();
    }
    /// Reads what fits after the bytes held, up to the end of the file.
    bool fill()
    {
        const std::uint64_t at = bufOff_ + bufLen_;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf_.size() - bufLen_, size_ - at));
        const long long got = readAt(fd_, at, buf_.data() + bufLen_, want);
        if (got < 0) {
            error_ = errno ? errno : EIO;
            return false;
        }
        if (static_cast<std::size_t>(got) < want) {
            error_ = EIO; // the file got shorter while it was read
            return false;
        }
        bufLen_ += want;
        return true;
    }
    bool streamLine(Line& line)
    {
        const std::uint64_t start = pos_;
        std::uint64_t first = kNone, last = kNone, lastBefore = kNone, end = kNone;
        char prev = 0;
        bool terminated = false;
        std::size_t i = 0;
        for (;;) {
            for (i = 0; i < bufLen_; ++i) {
                const char c = buf_[i];
                const std::uint64_t o = bufOff_ + i;
                if (c == '\n' && (!crlf_ || (o > start && prev == '\r'))) {
                    end = crlf_ ? o - 1 : o;
                    terminated = true;
                    break;
                }
                if (c != ' ') {
                    if (first == kNone)
                        first = o;
                    lastBefore = last;
                    last = o;
                }
                prev = c;
            }
            if (terminated)
                break;
            if (bufOff_ + bufLen_ >= size_) {
                end = size_;
                break;
            }
            bufOff_ += bufLen_;
            bufLen_ = 0;
            if (!fill())
                return false;
        }
        const std::uint64_t lastInside = last != kNone && last < end ? last : lastBefore;
        line.start = start;
        line.text = nullptr;
        line.head = nullptr;
        line.headSize = 0;
        if (first == kNone || first >= end || lastInside == kNone) {
            line.offset = end;
            line.size = 0;
        } else {
            line.offset = first;
            line.size = lastInside - first + 1;
            if (line.size <= kMaxLineLength) {
                scratch_.resize(static_cast<std::size_t>(line.size));
                if (readAt(fd_, first, scratch_.data(), scratch_.size()) != static_cast<long long>(scratch_.size())) {
                    error_ = errno ? errno : EIO;
                    return false;
                }
                line.text = scratch_.data();
                line.safe = line.text + line.size;
            } else {
                scratch_.resize(kHeadBytes);
                if (readAt(fd_, first, scratch_.data(), scratch_.size()) != static_cast<long long>(scratch_.size())) {
                    error_ = errno ? errno : EIO;
                    return false;
                }
                line.head = scratch_.data();
                line.headSize = scratch_.size();
            }
        }
        if (!terminated) {
            done_ = true;
            return true;
        }
        // Keep what follows the line end in the buffer.
        const std::size_t keep = bufLen_ - (i + 1);
        std::memmove(buf_.data(), buf_.data() + i + 1, keep);
        bufOff_ += i + 1;
        bufLen_ = keep;
        pos_ = bufOff_;
        return true;
    }

    int fd_;
    std::uint64_t size_;
    bool crlf_;
    std::vector<char> buf_;
    std::uint64_t bufOff_;
    std::size_t bufLen_ = 0;
    std::uint64_t pos_;
    bool done_ = false;
    int error_ = 0;
    std::string scratch_;
};

// ---------------------------------------------------------------- chunks

/// Line ends of a piece of the input: every LF, and those after a CR.
struct Ends {
    std::uint64_t lf = 0, crlf = 0;
    std::uint64_t firstLf = kNone, firstCrlf = kNone;
};

/// Counts the line ends at p[0, n), offset base in the input; prev is the
/// byte before p[0] (0 at the start of the input).
void countEnds(const char* p, std::size_t n, char prev, std::uint64_t base, Ends& e)
{
    auto one = [&](std::size_t i, bool cr) {
        ++e.lf;
        if (e.firstLf == kNone)
            e.firstLf = base + i;
        if (cr) {
            ++e.crlf;
            if (e.firstCrlf == kNone)
                e.firstCrlf = base + i;
        }
    };
    std::size_t i = 0;
    if (n > 0 && p[0] == '\n')
        one(0, prev == '\r');
    i = 1;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    // Until the first line end of both kinds is known, one at a time.
    for (; i + 16 <= n && (e.firstLf == kNone || e.firstCrlf == kNone); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        if (m == 0)
            continue;
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        const unsigned c = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, cr)));
        if (e.firstLf != kNone && (m & c) == 0) {
            e.lf += static_cast<unsigned>(std::bitset<16>(m).count());
            continue;
        }
        for (; m; m &= m - 1) {
            const int bit = std::countr_zero(m);
            one(i + static_cast<std::size_t>(bit), (c >> bit) & 1u);
        }
    }
    // Then counted in byte lanes (a compare gives -1), summed every 255 blocks.
    while (i + 16 <= n) {
        __m128i lfs = zero, crlfs = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i isLf = _mm_cmpeq_epi8(v, lf);
            lfs = _mm_sub_epi8(lfs, isLf);
            crlfs = _mm_sub_epi8(crlfs, _mm_and_si128(isLf, _mm_cmpeq_epi8(before, cr)));
        }
        const __m128i a = _mm_sad_epu8(lfs, zero), b = _mm_sad_epu8(crlfs, zero);
        e.lf += static_cast<std::uint64_t>(_mm_cvtsi128_si32(a)) + static_cast<std::uint64_t>(_mm_extract_epi16(a, 4));
        e.crlf += static_cast<std::uint64_t>(_mm_cvtsi128_si32(b)) + static_cast<std::uint64_t>(_mm_extract_epi16(b, 4));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\n')
            one(i, p[i - 1] == '\r');
}

enum class Event : std::uint8_t { None, NotANumber, OutOfRange, LineTooLong };

struct Chunk {
    // Pass one: the line ends whose LF lies in [endsFrom, endsTo).
    std::uint64_t endsFrom = 0, endsTo = 0;
    Ends ends;
    // Pass two.
    std::uint64_t firstLine = 0; ///< index (from 0) of its first line in the file
    std::uint64_t lineCount = 0; ///< lines that start in the chunk
    std::uint64_t start = 0;     ///< offset of its first line
    std::uint64_t empty = 0, kept = 0, skipped = 0, points = 0;
    std::uint64_t firstPresent[3] = {kNone, kNone, kNone}; ///< first point (in the chunk) giving each coordinate
    Event event = Event::None;
    bool stop = false; ///< a line where the read stops
    int eventCoordinate = 0;
    std::uint64_t eventKept = 0, eventPoint = 0, eventLine = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> text; ///< offset and length of its first kept lines
    int error = 0;
};

/// Where the points go: arrays of one entry per line of the file, chunk k
/// writing from its first line's index on.
struct Output {
    double* coords[3];
    std::uint32_t* lineNumbers; ///< null when not asked for
    std::uint64_t* starts;      ///< the line index
    std::size_t keepText;
    bool (*stopAt)(std::string_view);
};

/// Converts the coordinates of one line, remembering the numbers of the line
/// before: the same number again gives the same value without converting it
/// (programs repeat a coordinate over many frames).
class LineConverter {
public:
    /// Per coordinate: 0 missing, 1 a value in v, 2 not a number, 3 out of range.
    void convert(const Line& line, int (&kind)[3], double (&v)[3])
    {
        static const char letters[3] = {'X', 'Y', 'Z'};
        const char* const p = line.text;
        const char* const e = p + line.size;
        if (scanLine(p, e, line.safe, words_)) {
            for (int c = 0; c < 3; ++c) {
                switch (words_[c].word) {
                case Word::Missing:
                    kind[c] = 0;
                    break;
                case Word::Minus:
                    kind[c] = 2;
                    break;
                default: {
                    const Number& w = words_[c];
                    Memo& m = memo_[c];
                    if (m.valid && m.mantissa == w.mantissa && m.fraction == w.fraction && m.negative == w.negative) {
                        v[c] = m.value;
                        kind[c] = 1;
                        break;
                    }
                    kind[c] = convertDigits(w.negative, w.mantissa, w.fraction, v[c]) == Conversion::Ok ? 1 : 3;
                    m = Memo{kind[c] == 1, w.negative, w.fraction, w.mantissa, v[c]};
                    break;
                }
                }
            }
        } else {
            const std::string_view text(p, static_cast<std::size_t>(line.size));
            for (int c = 0; c < 3; ++c) {
                KdobInto(text, letters[c], texts_[c]);
                if (texts_[c].empty()) {
                    kind[c] = 0;
                    continue;
                }
                const Conversion r = convertCoordinateText(texts_[c], scratch_, v[c]);
                kind[c] = r == Conversion::Ok ? 1 : r == Conversion::NotANumber ? 2 : 3;
            }
        }
    }

private:
    struct Memo {
        bool valid = false;
        bool negative = false;
        int fraction = 0;
        std::int64_t mantissa = 0;
        double value = 0;
    };
    Number words_[3];
    Memo memo_[3];
    std::string texts_[3];
    std::string scratch_;
};

/// Pass two over one chunk: its lines into points at its place in the
/// arrays, the index of its line starts, the offsets of its first kept lines,
/// and the first event (a conversion error, a line too long) with where it lies.
template <class Cursor>
void parseChunk(Cursor& cursor, Chunk& ck, const Output& out)
{
    double* const x = out.coords[0] + ck.firstLine;
    double* const y = out.coords[1] + ck.firstLine;
    double* const z = out.coords[2] + ck.firstLine;
    double* const coords[3] = {x, y, z};
    std::uint32_t* const numbers = out.lineNumbers ? out.lineNumbers + ck.firstLine : nullptr;
    double last[3] = {0, 0, 0};
    bool have[3] = {false, false, false};
    LineConverter converter;
    Line line;
    for (std::uint64_t j = 0; j < ck.lineCount; ++j) {
        if (!cursor.next(line)) {
            ck.error = cursor.error() ? cursor.error() : EIO;
            return;
        }
        const std::uint64_t index = ck.firstLine + j;
        if (index % LineIndex::kStep == 0)
            out.starts[index / LineIndex::kStep] = line.start;
        if (line.size == 0) {
            ++ck.empty;
            continue;
        }
        if (out.stopAt) {
            // An overlong line not held is told by its head.
            const char* shown = line.text ? line.text : line.head;
            const std::size_t n = line.text ? static_cast<std::size_t>(line.size) : line.headSize;
            if (!shown || out.stopAt(std::string_view(shown, n))) {
                ck.stop = true;
                return;
            }
        }
        const std::uint64_t keptIndex = ck.kept++;
        if (ck.text.size() < out.keepText)
            ck.text.emplace_back(line.offset, line.size);
        if (ck.event != Event::None)
            continue;
        if (line.size > kMaxLineLength) {
            ck.event = Event::LineTooLong;
            ck.eventKept = keptIndex;
            ck.eventLine = index + 1;
            continue;
        }
        int kind[3];
        double v[3] = {0, 0, 0};
        converter.convert(line, kind, v);
        if (kind[0] == 0 && kind[1] == 0 && kind[2] == 0) {
            ++ck.skipped;
            continue;
        }
        const std::uint64_t point = ck.points++;
        if (numbers)
            numbers[point] = static_cast<std::uint32_t>(index + 1);
        for (int c = 0; c < 3; ++c) {
            if (kind[c] == 0) {
                coords[c][point] = have[c] ? last[c] : 0.0; // the carry from earlier chunks comes later
                continue;
            }
            if (kind[c] != 1) {
                ck.event = kind[c] == 2 ? Event::NotANumber : Event::OutOfRange;
                ck.eventCoordinate = c;
                ck.eventKept = keptIndex;
                ck.eventPoint = point;
                ck.eventLine = index + 1;
                break;
            }
            if (!have[c]) {
                have[c] = true;
                ck.firstPresent[c] = point;
            }
            last[c] = v[c];
            coords[c][point] = v[c];
        }
    }
}

/// The input seen by the two passes: bytes in memory or a file.
struct MemorySource {
    std::string_view bytes;

    std::uint64_t size() const { return bytes.size(); }
    void countChunk(Chunk& ck) const
    {
        if (ck.endsTo <= ck.endsFrom)
            return;
        const char prev = ck.endsFrom > 0 ? bytes[ck.endsFrom - 1] : 0;
        countEnds(bytes.data() + ck.endsFrom, static_cast<std::size_t>(ck.endsTo - ck.endsFrom), prev, ck.endsFrom,
                  ck.ends);
    }
    void parse(Chunk& ck, bool crlf, const Output& out) const
    {
        if (ck.lineCount == 0)
            return;
        MemoryCursor cursor(bytes, crlf, ck.start);
        parseChunk(cursor, ck, out);
    }
    bool text(std::uint64_t offset, std::uint64_t length, std::string& to, int&) const
    {
        to.assign(bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
        return true;
    }
};

struct FileSource {
    int fd;
    std::uint64_t bytes;
    std::size_t block;

    std::uint64_t size() const { return bytes; }
    void countChunk(Chunk& ck) const
    {
        if (ck.endsTo <= ck.endsFrom)
            return;
        std::vector<char> buf(block + 1);
        std::uint64_t at = ck.endsFrom > 0 ? ck.endsFrom - 1 : 0;
        char prev = 0;
        bool first = ck.endsFrom > 0; // the byte before the chunk is read first
        while (at < ck.endsTo) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block + 1, ck.endsTo - at));
            const long long got = readAt(fd, at, buf.data(), want);
            if (got != static_cast<long long>(want)) {
                ck.error = got < 0 && errno ? errno : EIO;
                return;
            }
            std::size_t from = 0;
            if (first) {
                prev = buf[0];
                from = 1;
                first = false;
            }
            countEnds(buf.data() + from, want - from, prev, at + from, ck.ends);
            prev = buf[want - 1];
            at += want;
        }
    }
    void parse(Chunk& ck, bool crlf, const Output& out) const
    {
        if (ck.lineCount == 0)
            return;
        FileCursor cursor(fd, bytes, crlf, ck.start, block);
        parseChunk(cursor, ck, out);
    }
    bool text(std::uint64_t offset, std::uint64_t length, std::string& to, int& error) const
    {
        to.resize(static_cast<std::size_t>(length));
        if (readAt(fd, offset, to.data(), to.size()) != static_cast<long long>(length)) {
            error = errno ? errno : EIO;
            return false;
        }
        return true;
    }
};

/// Fills n entries at p with value.
template <class T>
void fillWith(T* p, std::uint64_t n, T value)
{
    std::fill(p, p + n, value);
}

/// How many chunks the input is cut into, and on how many threads they are
/// read (lowered to 1 for a small input cut by size).
std::size_t chunksFor(std::uint64_t size, const FastReadSettings& settings, unsigned& threads)
{
    if (settings.pieceBytes > 0)
        return static_cast<std::size_t>((size + settings.pieceBytes - 1) / settings.pieceBytes);
    if (size < kParallelFrom)
        threads = 1;
    return threads == 1 ? 1 : static_cast<std::size_t>(std::clamp<std::uint64_t>(size / kMinChunk, 1, 4ull * threads));
}

/// Pass one: the line ends of every chunk, counted on the threads. Chunk k
/// holds the lines that start in [a_k, a_k+1), whose line ends before them
/// lie in [a_k - 1, a_k+1 - 1). The errno of a failed read, or 0.
template <class Source>
int countChunks(const Source& src, unsigned threads, std::vector<Chunk>& chunks)
{
    const std::uint64_t size = src.size();
    const std::size_t chunkCount = chunks.size();
    for (std::size_t k = 0; k < chunkCount; ++k) {
        const std::uint64_t a = size * k / chunkCount;
        const std::uint64_t b = k + 1 == chunkCount ? size + 1 : size * (k + 1) / chunkCount;
        chunks[k].endsFrom = a == 0 ? 0 : a - 1;
        chunks[k].endsTo = b - 1;
    }
    par::runParallel(threads, chunkCount, [&](std::size_t k) {
        try {
            src.countChunk(chunks[k]);
        } catch (const std::bad_alloc&) {
            chunks[k].error = ENOMEM;
        }
    });
    for (const Chunk& ck : chunks)
        if (ck.error)
            return ck.error;
    return 0;
}

/// The line rule of the whole input from the chunks' counts (CR LF when there
/// is one anywhere), and by it each chunk's first line, line count and start;
/// the number of lines of the input.
std::uint64_t numberLines(std::vector<Chunk>& chunks, bool& crlf)
{
    std::uint64_t crlfEnds = 0;
    for (const Chunk& ck : chunks)
        crlfEnds += ck.ends.crlf;
    crlf = crlfEnds > 0;
    std::uint64_t lineTotal = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        Chunk& ck = chunks[k];
        const std::uint64_t endsHere = crlf ? ck.ends.crlf : ck.ends.lf;
        const std::uint64_t firstEnd = crlf ? ck.ends.firstCrlf : ck.ends.firstLf;
        ck.firstLine = lineTotal;
        ck.lineCount = endsHere + (k == 0 ? 1 : 0);
        ck.start = k == 0 ? 0 : firstEnd + 1;
        lineTotal += ck.lineCount;
    }
    return lineTotal;
}

/// Room for one point (and line number) per line of the input, made present
/// by the threads, and the line index; throws std::bad_alloc.
void allocatePoints(std::uint64_t lineTotal, unsigned threads, bool withNumbers, Contour& points,
                    std::vector<std::uint32_t>& numbers, LineIndex& index)
{
    const auto n = static_cast<std::size_t>(lineTotal);
    points.X.reserve(n);
    points.Y.reserve(n);
    points.Z.reserve(n);
    if (withNumbers)
        numbers.reserve(n);
    // Fresh memory costs a page fault a page, the bulk of the time of
    // filling it on one thread: the threads make it present first.
    if (threads > 1 && n * sizeof(double) >= kParallelFrom) {
        std::vector<std::pair<char*, std::size_t>> areas;
        for (double* a : {points.X.data(), points.Y.data(), points.Z.data()})
            areas.emplace_back(reinterpret_cast<char*>(a), n * sizeof(double));
        if (withNumbers)
            areas.emplace_back(reinterpret_cast<char*>(numbers.data()), n * sizeof(std::uint32_t));
        largepages::prefault(threads, areas);
    }
    points.resize(n);
    if (withNumbers)
        numbers.resize(n);
    index.starts.resize(static_cast<std::size_t>((lineTotal + LineIndex::kStep - 1) / LineIndex::kStep));
}

/// What pass two found over all chunks.
struct Totals {
    std::uint64_t kept = 0, empty = 0, skipped = 0;
    std::uint64_t keptBefore = 0, pointsBefore = 0; ///< kept lines and points before the event's chunk
    std::size_t eventChunk = 0;                     ///< the first chunk with an event, or the chunk count
};

Totals totalsOf(const std::vector<Chunk>& chunks)
{
    const std::size_t chunkCount = chunks.size();
    Totals t;
    t.eventChunk = chunkCount;
    for (std::size_t k = 0; k < chunkCount; ++k) {
        t.kept += chunks[k].kept;
        t.empty += chunks[k].empty;
        if (t.eventChunk == chunkCount && chunks[k].event != Event::None)
            t.eventChunk = k;
    }
    for (std::size_t k = 0; k < std::min(t.eventChunk, chunkCount); ++k) {
        t.keptBefore += chunks[k].kept;
        t.pointsBefore += chunks[k].points;
    }
    for (const Chunk& ck : chunks)
        t.skipped += ck.skipped;
    return t;
}

/// The message of the event, where the reading met one; false when the read
/// is refused there (a line too long, a value out of range), true after a
/// conversion error's message or without an event.
bool reportEvent(Dialogs& dialogs, const std::vector<Chunk>& chunks, const Totals& t)
{
    if (t.eventChunk >= chunks.size())
        return true;
    static const std::string* const conversionMessages[3] = {&readmsg::kConversionX, &readmsg::kConversionY,
                                                             &readmsg::kConversionZ};
    static const char* const letterNames[3] = {"Х", "Y", "Z"};
    const Chunk& ck = chunks[t.eventChunk];
    const std::uint64_t i = t.keptBefore + ck.eventKept; // 0-based among the kept lines
    if (ck.event == Event::LineTooLong) {
        refuse(dialogs, readmsg::kLineTooLong1 + std::to_string(ck.eventLine) + readmsg::kLineTooLong2);
        return false;
    }
    if (ck.event == Event::OutOfRange) {
        refuse(dialogs, readmsg::kOutOfRange1 + letterNames[ck.eventCoordinate] + readmsg::kOutOfRange2
                            + std::to_string(i + 1) + readmsg::kOutOfRange3);
        return false;
    }
    dialogs.message(*conversionMessages[ck.eventCoordinate] + std::to_string(i + 1), MessageStyle::Plain);
    return true;
}

/// The points of the chunks up to the last one (the event's, or the final
/// chunk) move down to follow each other, and the coordinates that a chunk's
/// first points carry over from earlier lines are filled in.
void joinChunks(const std::vector<Chunk>& chunks, std::size_t last, Contour& points, std::uint32_t* numbers)
{
    std::uint64_t at = 0;
    for (std::size_t k = 0; k <= last; ++k) {
        const Chunk& ck = chunks[k];
        if (ck.points > 0 && at != ck.firstLine) {
            for (int c = 0; c < 3; ++c) {
                double* a = c == 0 ? points.X.data() : c == 1 ? points.Y.data() : points.Z.data();
                std::memmove(a + at, a + ck.firstLine, static_cast<std::size_t>(ck.points) * sizeof(double));
            }
            if (numbers)
                std::memmove(numbers + at, numbers + ck.firstLine,
                             static_cast<std::size_t>(ck.points) * sizeof(std::uint32_t));
        }
        if (at > 0) {
            for (int c = 0; c < 3; ++c) {
                double* a = c == 0 ? points.X.data() : c == 1 ? points.Y.data() : points.Z.data();
                fillWith(a + at, std::min(ck.firstPresent[c], ck.points), a[at - 1]);
            }
        }
        at += ck.points;
    }
}

/// The text of the first kept lines into result.first; the errno of a failed
/// read, or 0.
template <class Source>
int keepFirstTexts(const Source& src, const std::vector<Chunk>& chunks, std::size_t keepText, KeptLines& result)
{
    std::string text;
    int error = 0;
    for (const Chunk& ck : chunks) {
        for (const auto& [offset, length] : ck.text) {
            if (result.first.size() >= keepText)
                break;
            if (!src.text(offset, length, text, error))
                return error;
            result.first.push_back(text);
        }
    }
    return 0;
}

/// After a conversion error: the points before it and the coordinates of its
/// point before the one that failed; the rest of the kept lines' room stays zero.
void keepUpToEvent(const Chunk& ck, const Totals& t, Contour& points, std::vector<std::uint32_t>* numbers)
{
    const std::uint64_t p = t.pointsBefore + ck.eventPoint;
    double* arrays[3] = {points.X.data(), points.Y.data(), points.Z.data()};
    for (int c = 0; c < 3; ++c) {
        if (c >= ck.eventCoordinate)
            arrays[c][p] = 0.0;
        fillWith(arrays[c] + p + 1, t.kept - (p + 1), 0.0);
    }
    points.resize(static_cast<std::size_t>(t.kept));
    if (numbers) {
        fillWith(numbers->data() + p + 1, t.kept - (p + 1), std::uint32_t{0});
        numbers->resize(static_cast<std::size_t>(t.kept));
    }
}

/// A read without an event: the points cut to their count (their room given
/// back when many lines made no point), and the closing messages.
void finishPoints(Dialogs& dialogs, const ContourReadOptions& options, std::uint64_t lineTotal, const Totals& t,
                  Contour& points, std::vector<std::uint32_t>* numbers)
{
    const std::uint64_t pointTotal = t.kept - t.skipped;
    points.resize(static_cast<std::size_t>(pointTotal));
    points.count = static_cast<std::int32_t>(pointTotal);
    // Give back the room of the lines that made no point when it is worth it.
    const bool shrink = lineTotal - pointTotal > lineTotal / 8;
    if (shrink) {
        points.X.shrink_to_fit();
        points.Y.shrink_to_fit();
        points.Z.shrink_to_fit();
    }
    if (t.skipped > 0)
        dialogs.message(readmsg::kRedefined + std::to_string(t.skipped) + readmsg::kRedefinedEnd, MessageStyle::Plain);
    if (options.closingPrefix)
        dialogs.message(*options.closingPrefix + std::to_string(points.count) + " строчек.", MessageStyle::Plain);
    if (numbers) {
        numbers->resize(static_cast<std::size_t>(pointTotal));
        if (shrink)
            numbers->shrink_to_fit();
    }
}

/// Pass two: every chunk's lines into points, on the threads.
template <class Source>
void parseChunks(const Source& src, unsigned threads, bool crlf, const Output& out, std::vector<Chunk>& chunks)
{
    par::runParallel(threads, chunks.size(), [&](std::size_t k) {
        try {
            src.parse(chunks[k], crlf, out);
        } catch (const std::bad_alloc&) {
            chunks[k].error = ENOMEM;
        }
    });
}

/// The read's stages: cut the input into chunks, count their line ends on the
/// threads (pass one), number the lines, make room, read the points on the
/// threads (pass two), report, join the chunks' points, keep the first texts.
template <class Source>
ReadOutcome readSource(Dialogs& dialogs, const std::string& path, const Source& src,
                       const ContourReadOptions& options, const FastReadSettings& settings, KeptLines& lines,
                       Contour& contour, std::vector<std::uint32_t>* pointLines, LineIndex index)
{
    const std::uint64_t size = src.size();
    if (size == 0) {
        refuse(dialogs, readmsg::kEmptyFile + path);
        return ReadOutcome::Refused;
    }
    auto cannotRead = [&](int err) {
        refuse(dialogs, readmsg::kCannotRead + path + ": " + (err == ENOMEM ? readmsg::kNoMemory : systemErrorText(err)));
        return ReadOutcome::Refused;
    };

    unsigned threads = par::threadsFor(settings.threads);
    const std::size_t chunkCount = chunksFor(size, settings, threads);
    std::vector<Chunk> chunks;
    try {
        chunks.resize(chunkCount);
    } catch (const std::bad_alloc&) {
        return cannotRead(ENOMEM);
    }
    if (const int err = countChunks(src, threads, chunks))
        return cannotRead(err);
    bool crlf = false;
    const std::uint64_t lineTotal = numberLines(chunks, crlf);
    if (lineTotal > static_cast<std::uint64_t>(std::max<std::int64_t>(options.maxLines, 0))) {
        refuse(dialogs, readmsg::kTooManyLines1 + std::to_string(options.maxLines) + readmsg::kTooManyLines2 + path);
        return ReadOutcome::Refused;
    }

    Contour points;
    std::vector<std::uint32_t> numbers;
    try {
        allocatePoints(lineTotal, threads, pointLines != nullptr, points, numbers, index);
    } catch (const std::bad_alloc&) {
        return cannotRead(ENOMEM);
    }
    index.crlf = crlf;
    index.lines = lineTotal;
    index.size = size;
    const Output out{{points.X.data(), points.Y.data(), points.Z.data()},
                     pointLines ? numbers.data() : nullptr,
                     index.starts.data(),
                     settings.keepText,
                     settings.stopAt};
    parseChunks(src, threads, crlf, out, chunks);

    for (const Chunk& ck : chunks) {
        if (ck.stop) {
            if (settings.stopped)
                *settings.stopped = true;
            return ReadOutcome::Cancelled;
        }
    }
    for (const Chunk& ck : chunks)
        if (ck.error)
            return cannotRead(ck.error);
    const Totals t = totalsOf(chunks);
    if (t.kept == 0) {
        refuse(dialogs, readmsg::kNoNonEmptyLine + path);
        return ReadOutcome::Refused;
    }
    if (t.empty > 0)
        dialogs.message(options.emptyLinesPrefix + std::to_string(t.empty) + " пустых строчек.",
                        MessageStyle::Information, readmsg::kTitleInfo);
    const bool event = t.eventChunk < chunkCount;
    if (!reportEvent(dialogs, chunks, t))
        return ReadOutcome::Refused;
    if (!event && t.skipped == t.kept) {
        refuse(dialogs, readmsg::kNoCoordinates + path);
        return ReadOutcome::Refused;
    }

    joinChunks(chunks, event ? t.eventChunk : chunkCount - 1, points, pointLines ? numbers.data() : nullptr);
    KeptLines result;
    if (const int err = keepFirstTexts(src, chunks, settings.keepText, result))
        return cannotRead(err);
    result.count = static_cast<std::int64_t>(t.kept);
    result.index = std::move(index);

    if (event) {
        keepUpToEvent(chunks[t.eventChunk], t, points, pointLines ? &numbers : nullptr);
        points.count = options.countBeforePoints ? static_cast<std::int32_t>(t.kept) : contour.count;
        if (pointLines)
            *pointLines = std::move(numbers);
        lines = std::move(result);
        contour = std::move(points);
        return ReadOutcome::Refused;
    }

    finishPoints(dialogs, options, lineTotal, t, points, pointLines ? &numbers : nullptr);
    if (pointLines)
        *pointLines = std::move(numbers);
    lines = std::move(result);
    contour = std::move(points);
    return ReadOutcome::Read;
}

std::int64_t modifiedNs(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

ReadOutcome readContourBytesFast(Dialogs& dialogs, const std::string& path, std::string_view bytes,
                                 const ContourReadOptions& options, const FastReadSettings& settings,
                                 KeptLines& lines, Contour& contour, std::vector<std::uint32_t>* pointLines)
{
    return readSource(dialogs, path, MemorySource{bytes}, options, settings, lines, contour, pointLines, LineIndex());
}

ReadOutcome readContourPathFast(Dialogs& dialogs, const std::string& path, const ContourReadOptions& options,
                                const FastReadSettings& settings, KeptLines& lines, Contour& contour,
                                std::vector<std::uint32_t>* pointLines)
{
    struct stat st {};
    std::string error;
    const int fd = openRegularForReading(path, st, error);
    if (fd < 0) {
        refuse(dialogs, readmsg::kCannotRead + path + ": " + error);
        return ReadOutcome::Refused;
    }
    if (static_cast<std::uint64_t>(st.st_size) > options.maxBytes) {
        ::close(fd);
        refuse(dialogs, readmsg::kTooLarge1 + std::to_string(options.maxBytes) + readmsg::kTooLarge2 + path);
        return ReadOutcome::Refused;
    }
    LineIndex index;
    index.path = path;
    index.modified = modifiedNs(st);
    ReadOutcome outcome;
    try {
        // A file that a line too long refuses is read up to that line only.
        const std::uint64_t needed = neededPrefix(fd, static_cast<std::uint64_t>(st.st_size), options.maxLines);
        outcome = readSource(dialogs, path, FileSource{fd, needed,
                                                  settings.blockBytes ? std::max<std::size_t>(settings.blockBytes, 2) : kBlock}, options, settings,
                             lines, contour, pointLines, std::move(index));
    } catch (const std::bad_alloc&) {
        refuse(dialogs, readmsg::kCannotRead + path + ": " + readmsg::kNoMemory);
        outcome = ReadOutcome::Refused;
    }
    ::close(fd);
    return outcome;
}

std::optional<std::string> indexedLine(std::string_view bytes, const LineIndex& index, std::uint64_t line)
{
    if (line == 0 || line > index.lines || (line - 1) / LineIndex::kStep >= index.starts.size())
        return std::nullopt;
    const std::uint64_t start = index.starts[(line - 1) / LineIndex::kStep];
    if (start > bytes.size())
        return std::nullopt;
    MemoryCursor cursor(bytes, index.crlf, start);
    Line l;
    for (std::uint64_t k = 0; k <= (line - 1) % LineIndex::kStep; ++k)
        if (!cursor.next(l))
            return std::nullopt;
    return std::string(l.text, static_cast<std::size_t>(l.size));
}

std::optional<std::string> indexedLineFromFile(const std::string& path, const LineIndex& index, std::uint64_t line)
{
    if (line == 0 || line > index.lines || (line - 1) / LineIndex::kStep >= index.starts.size())
        return std::nullopt;
    struct stat st {};
    std::string error;
    const int fd = openRegularForReading(path, st, error);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> result;
    if (static_cast<std::uint64_t>(st.st_size) == index.size && modifiedNs(st) == index.modified) {
        try {
            FileCursor cursor(fd, index.size, index.crlf, index.starts[(line - 1) / LineIndex::kStep], 64 << 10);
            Line l;
            bool ok = true;
            for (std::uint64_t k = 0; ok && k <= (line - 1) % LineIndex::kStep; ++k)
                ok = cursor.next(l);
            if (ok) {
                std::string text(static_cast<std::size_t>(l.size), '\0');
                if (l.text)
                    std::memcpy(text.data(), l.text, text.size());
                else if (readAt(fd, l.offset, text.data(), text.size()) != static_cast<long long>(text.size()))
                    ok = false;
                if (ok)
                    result = std::move(text);
            }
        } catch (const std::bad_alloc&) {
            result.reset();
        }
    }
    ::close(fd);
    return result;
}
