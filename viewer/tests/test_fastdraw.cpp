// The renderer's fast drawing of long contours against the plain drawing,
// segment by segment through ImageCanvas::line: the images must be equal
// pixel for pixel at every zoom, shift and projection, for contour files
// and for G-code programs drawn in bands of rows on several threads.

#include "controls.h"
#include "imagecanvas.h"
#include "pathbands.h"
#include "projection.h"
#include "prorisovka.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct View {
    const char* name;
    double Mah, SmeX, SmeY;
    std::int16_t SisKor;
};

/// The picture drawn the plain way: frame, then every segment alone.
QImage plainPicture(const ViewState& s)
{
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    drawFrame(s, canvas);
    for (int file = 1; file <= (s.Ns == 3 ? 2 : s.Ns == 2 ? 1 : 0); ++file)
        for (std::int32_t i = 2; i <= drawablePoints(s, file); ++i)
            drawSegment(s, canvas, file, i);
    return image;
}

QImage fastPicture(const ViewState& s, BandSettings bands = {})
{
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    canvas.setBands(bands);
    Prorisovka(s, canvas);
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

ViewState stateWith(const Contour& one, const Contour& two)
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    s.Mas1 = one;
    s.KolSt1 = one.count;
    s.Mas2 = two;
    s.KolSt2 = two.count;
    s.Ns = two.count > 0 ? 3 : 2;
    return s;
}

void add(Contour& c, double x, double y, double z)
{
    c.X.push_back(x);
    c.Y.push_back(y);
    c.Z.push_back(z);
    c.count = static_cast<std::int32_t>(c.X.size());
}

/// A machining path like the generator's: arcs across Y, stepping along X,
/// run alternately up and down; dense, so that many points share a pixel.
Contour machiningPath(int points, double step)
{
    Contour c;
    for (int i = 0; i < points; ++i) {
        const int section = i / 50;
        int k = i % 50;
        if (section % 2 == 1)
            k = 49 - k;
        const double y = -90 + k * 3.6;
        add(c, -150 + section * step, y, 15 + (y * y) / 400);
    }
    return c;
}

/// Random points: most within the initial view, some far outside, some on
/// the pixel edges of the initial view, a few huge or not finite.
Contour randomPoints(int points, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> near(-250, 250), far(-1e7, 1e7), unit(0, 1);
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    const double pixel = 2 * s.Sir / kRisWidth;
    Contour c;
    for (int i = 0; i < points; ++i) {
        const double r = unit(rng);
        double x, y, z;
        if (r < 0.7) {
            x = near(rng);
            y = near(rng);
            z = near(rng);
        } else if (r < 0.85) {
            // Exactly on pixel edges and just beside them.
            const int k = static_cast<int>(near(rng) / pixel);
            const double e = (rng() % 3 == 0) ? 0 : (rng() % 2 ? 1e-12 : -1e-12);
            x = k * pixel + e;
            y = static_cast<int>(near(rng) / pixel) * pixel - e;
            z = k * pixel;
        } else if (r < 0.97) {
            x = far(rng);
            y = far(rng);
            z = far(rng);
        } else if (r < 0.99) {
            x = (rng() % 2 ? 1 : -1) * 1e300;
            y = near(rng);
            z = 1e18;
        } else {
            x = std::numeric_limits<double>::quiet_NaN();
            y = std::numeric_limits<double>::infinity();
            z = near(rng);
        }
        add(c, x, y, z);
    }
    return c;
}

/// Points scattered around the pixel grid's edges of the initial view.
Contour smallSteps(int points, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.4);
    Contour c;
    double x = 0, y = 0, z = 0;
    for (int i = 0; i < points; ++i) {
        x += step(rng);
        y += step(rng);
        z += step(rng);
        add(c, x, y, z);
    }
    return c;
}

const View kViews[] = {
    {"initial", 1, 0, 0, 1},      {"fittedXZ", 1.3, 0, 40, 2}, {"wideYZ", 8, 30, -20, 3},
    {"zoomIn", 0.01, 3, 2, 1},    {"deepZoom", 1e-6, 0.5, 0.5, 1}, {"farOut", 1e4, 0, 0, 2},
    {"shifted", 0.3, -120, 60, 1}, {"offArea", 1, 5000, 5000, 3},
};

void expectSamePictures(const ViewState& base)
{
    for (const View& v : kViews) {
        ViewState s = base;
        s.Mah = v.Mah;
        s.SmeX = v.SmeX;
        s.SmeY = v.SmeY;
        s.SisKor = v.SisKor;
        const QImage plain = plainPicture(s);
        const QImage fast = fastPicture(s);
        EXPECT_EQ(differingPixels(plain, fast), 0) << "view " << v.name;
    }
}

TEST(FastDrawing, MachiningPathsEqualThePlainDrawing)
{
    expectSamePictures(stateWith(machiningPath(60000, 0.015), machiningPath(9000, 0.2)));
}

TEST(FastDrawing, RandomContoursEqualThePlainDrawing)
{
    for (std::uint32_t seed : {1u, 2u, 3u})
        expectSamePictures(stateWith(randomPoints(6000, seed), randomPoints(3000, seed + 100)));
}

TEST(FastDrawing, SmallStepsAcrossPixelEdgesEqualThePlainDrawing)
{
    expectSamePictures(stateWith(smallSteps(20000, 7), smallSteps(20000, 8)));
}

TEST(FastDrawing, ContoursAlongTheImageEdgesEqualThePlainDrawing)
{
    // Points within a few pixels of the edges, inside and outside, with
    // exact pixel edges among them: where cutting and skipping decide.
    for (const View& v : kViews) {
        ViewState s;
        s.nachalo(kRisWidth, kRisHeight);
        s.Mah = v.Mah;
        s.SmeX = v.SmeX;
        s.SmeY = v.SmeY;
        const double left = s.SmeX - s.Sir * s.Mah, right = s.SmeX + s.Sir * s.Mah;
        const double top = s.SmeY + s.Vys * s.Mah, bottom = s.SmeY - s.Vys * s.Mah;
        // Few points, so that one missing segment shows.
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> edge(-3, 3), along(-5, kRisWidth + 5), unit(0, 1);
        Contour c;
        for (int i = 0; i < 200; ++i) {
            double px = along(rng), py = along(rng) * kRisHeight / kRisWidth;
            const double d = unit(rng) < 0.3 ? std::round(edge(rng) * 2) / 2 : edge(rng);
            switch (rng() % 4) {
            case 0: px = d; break;
            case 1: px = kRisWidth + d; break;
            case 2: py = d; break;
            default: py = kRisHeight + d; break;
            }
            add(c, left + px / kRisWidth * (right - left), top + py / kRisHeight * (bottom - top), 0);
        }
        ViewState t = stateWith(c, Contour());
        t.Mah = s.Mah;
        t.SmeX = s.SmeX;
        t.SmeY = s.SmeY;
        EXPECT_EQ(differingPixels(plainPicture(t), fastPicture(t)), 0) << "view " << v.name << ", seed " << seed;
        }
    }
}

/// Kinds for every point of a contour, as a G-code program has them: runs
/// of feed moves and rapids of random lengths (point 0's kind is never used).
std::vector<std::uint8_t> kindRuns(std::size_t points, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> kinds(points);
    std::uint8_t kind = 0;
    for (std::size_t k = 0; k < points; ++k) {
        if (rng() % 7 == 0)
            kind ^= 1;
        kinds[k] = kind;
    }
    return kinds;
}

/// Both files as G-code programs: every point with its kind.
ViewState programState(const Contour& one, const Contour& two, std::uint32_t seed)
{
    ViewState s = stateWith(one, two);
    s.Kind1 = kindRuns(one.X.size(), seed);
    s.Kind2 = kindRuns(two.X.size(), seed + 1);
    return s;
}

/// Threads and rows a band: one band, bands of a row or a few rows (every
/// longer segment crosses band edges), more bands than threads and fewer,
/// and the canvas's own choice.
const BandSettings kBandings[] = {{1, 0}, {2, 0}, {3, 1}, {4, 7}, {5, 2}, {8, 61}, {16, 3}, {0, 0}};

void expectSameProgramPictures(const ViewState& base)
{
    for (const View& v : kViews) {
        ViewState s = base;
        s.Mah = v.Mah;
        s.SmeX = v.SmeX;
        s.SmeY = v.SmeY;
        s.SisKor = v.SisKor;
        const QImage plain = plainPicture(s);
        for (const BandSettings& b : kBandings)
            EXPECT_EQ(differingPixels(plain, fastPicture(s, b)), 0)
                << "view " << v.name << ", " << b.threads << " threads, rows " << b.rows;
    }
}

TEST(BandedDrawing, MachiningProgramsEqualTheSegmentsOneByOne)
{
    expectSameProgramPictures(programState(machiningPath(60000, 0.015), machiningPath(9000, 0.2), 1));
}

TEST(BandedDrawing, RandomProgramsWithCutAndSkippedSegmentsEqualTheSegmentsOneByOne)
{
    for (std::uint32_t seed : {11u, 12u})
        expectSameProgramPictures(programState(randomPoints(6000, seed), randomPoints(3000, seed + 100), seed));
}

TEST(BandedDrawing, LinesOfOnePixelEqualTheSegmentsOneByOne)
{
    expectSameProgramPictures(programState(smallSteps(20000, 17), smallSteps(20000, 18), 5));
}

TEST(BandedDrawing, TheLaterSegmentKeepsItsColourWhereSegmentsOverlap)
{
    // The same lines run over again and again in the other kind's colour,
    // across the image and down it, so that every pixel is set many times
    // by segments in different bands' turns.
    Contour c;
    for (int pass = 0; pass < 40; ++pass) {
        add(c, -200, 10, 0);
        add(c, 200, 10.5 + pass * 0.01, 0);
        add(c, 20, -90, 0);
        add(c, 20 + pass * 0.02, 90, 0);
        add(c, -150, -80, 0);
        add(c, 150, 80, 0);
    }
    ViewState s = stateWith(c, Contour());
    s.Kind1.resize(c.X.size());
    for (std::size_t k = 0; k < s.Kind1.size(); ++k)
        s.Kind1[k] = static_cast<std::uint8_t>((k / 3 + k) % 2);
    const QImage plain = plainPicture(s);
    for (const BandSettings& b : kBandings)
        EXPECT_EQ(differingPixels(plain, fastPicture(s, b)), 0) << b.threads << " threads, rows " << b.rows;
    // Both colours are left in the picture, and the last segment's pixels
    // are its colour.
    const QImage fast = fastPicture(s, {3, 5});
    bool rapid = false, feed = false;
    for (int y = 0; y < fast.height(); ++y)
        for (int x = 0; x < fast.width(); ++x) {
            rapid |= fast.pixel(x, y) == qRgb(kColourRapid1.r, kColourRapid1.g, kColourRapid1.b);
            feed |= fast.pixel(x, y) == qRgb(kColourFile1.r, kColourFile1.g, kColourFile1.b);
        }
    EXPECT_TRUE(rapid && feed);
}

/// Points drawn from a small pool again and again (the same segments in
/// both directions, and many more of them than a band remembers), points
/// repeated or moved by a sliver within their pixel, and now and then one
/// far off the image, so that a segment from outside ends in a pixel that
/// the next ones stay in.
Contour repeatedPoints(int points, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> near(-120, 120), far(-3000, 3000);
    std::vector<std::array<double, 3>> pool(static_cast<std::size_t>(rng() % 2 ? 40 : 60000));
    for (auto& p : pool)
        p = {std::round(near(rng)), std::round(near(rng)) * 0.5, near(rng)};
    Contour c;
    for (int i = 0; i < points; ++i) {
        const std::uint32_t r = rng() % 16;
        if (i > 0 && r < 4) {
            // The point again, or a sliver beside it.
            const double e = r < 2 ? 0 : 1e-9;
            add(c, c.X[c.count - 1] + e, c.Y[c.count - 1] - e, c.Z[c.count - 1] + 1);
        } else if (r == 4) {
            add(c, far(rng), far(rng), far(rng));
        } else {
            const auto& p = pool[rng() % pool.size()];
            add(c, p[0], p[1], p[2]);
        }
    }
    return c;
}

/// Kinds changing at every point, or at random, or staying for runs.
std::vector<std::uint8_t> mixedKinds(std::size_t points, std::uint32_t seed, int how)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> kinds = kindRuns(points, seed);
    for (std::size_t k = 0; k < points && how < 2; ++k)
        kinds[k] = static_cast<std::uint8_t>(how == 0 ? k % 2 : rng() % 2);
    return kinds;
}

TEST(BandedDrawing, RepeatedSegmentsAndPixelsInEitherColourEqualTheSegmentsOneByOne)
{
    for (std::uint32_t seed : {21u, 22u})
        for (int how : {0, 1, 2}) {
            ViewState s = stateWith(repeatedPoints(20000, seed), repeatedPoints(5000, seed + 50));
            s.Kind1 = mixedKinds(s.Mas1.X.size(), seed, how);
            s.Kind2 = mixedKinds(s.Mas2.X.size(), seed + 1, how);
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", kinds " << how);
            expectSameProgramPictures(s);
        }
}

TEST(BandedDrawing, ALineDrawnBackAndForthInTurnsOfColourKeepsTheLastOne)
{
    // Between two and three points, over and over, each way in turn and the
    // kinds in a rhythm of their own: a line drawn back (its pixels may
    // differ from the line drawn forth) or a later copy in the other colour
    // decides every pixel, and a pixel stayed in after a segment of the
    // other colour is set again.
    for (int corners : {2, 3})
        for (int rhythm : {2, 3, 5}) {
            Contour c;
            const double xs[] = {-100, 97, 13}, ys[] = {-31, 40, 77};
            for (int k = 0; k < 301; ++k) {
                add(c, xs[k % corners], ys[k % corners], 0);
                if (k % 7 == 0)
                    add(c, xs[k % corners], ys[k % corners], 1);
            }
            ViewState s = stateWith(c, Contour());
            s.Kind1.resize(c.X.size());
            for (std::size_t k = 0; k < s.Kind1.size(); ++k)
                s.Kind1[k] = static_cast<std::uint8_t>((k / static_cast<std::size_t>(rhythm)) % 2);
            const QImage plain = plainPicture(s);
            for (const BandSettings& b : kBandings)
                EXPECT_EQ(differingPixels(plain, fastPicture(s, b)), 0)
                    << corners << " corners, rhythm " << rhythm << ", " << b.threads << " threads, rows " << b.rows;
        }
}

TEST(BandedDrawing, APixelStayedInAfterASegmentFromFarOffIsSetAgain)
{
    // A segment from far off the image is cut at its edge, and its cut end
    // may fall in the pixel beside its end point's: the segment that then
    // stays in that point's pixel still sets it. Each segment comes along a
    // row of its own from far right (or far below, down a column of its own)
    // to a sliver before a pixel edge of the initial view.
    ViewState initial;
    initial.nachalo(kRisWidth, kRisHeight);
    const double pixel = 2 * initial.Sir / kRisWidth;
    for (const double distance : {1e6, 1e8, 1e10})
        for (const double sliver : {1e-7, 1e-9, 1e-11})
            for (const bool rows : {true, false}) {
                std::mt19937 rng(31);
                std::uniform_int_distribution<int> edge(-200, 200);
                Contour c;
                for (int k = -200; k < 200; k += 2) {
                    const double along = edge(rng) * pixel - sliver * pixel, across = (k + 0.5) * pixel;
                    const double x = rows ? along : across, y = rows ? across : along;
                    add(c, rows ? distance : x, rows ? y : -distance, 0);
                    add(c, x, y, 0);
                    add(c, x, y, 1);
                }
                ViewState s = stateWith(c, Contour());
                s.Kind1.assign(c.X.size(), 0);
                const QImage plain = plainPicture(s);
                for (const BandSettings& b : kBandings)
                    EXPECT_EQ(differingPixels(plain, fastPicture(s, b)), 0) << distance << " away, sliver " << sliver
                                                                            << (rows ? ", rows, " : ", columns, ")
                                                                            << b.threads << " threads, rows " << b.rows;
            }
}

TEST(BandedDrawing, BlockAndChunkEdges)
{
    // Programs around the lengths in which the points are turned into
    // pixels (chunks of 2^14, blocks of 2^18 sharing their end points).
    for (int n : {0, 1, 2, 16383, 16384, 16385, 32769, 262143, 262144, 262145, 262146}) {
        ViewState s = programState(smallSteps(n, static_cast<std::uint32_t>(n)), Contour(), 3);
        fitToContours(s);
        const QImage plain = plainPicture(s);
        for (const BandSettings& b : {BandSettings{1, 0}, BandSettings{6, 5}})
            EXPECT_EQ(differingPixels(plain, fastPicture(s, b)), 0) << n << " points, " << b.threads << " threads";
    }
}

TEST(BandedDrawing, BlocksOfAFewPointsEqualTheSegmentsOneByOne)
{
    // Blocks of a few points, so that segments across bands, cut at the
    // image's edge, repeated or staying in a pixel fall on block and chunk
    // edges again and again, and the rooms of blocks are taken in turn many
    // times: the two files of a machining program, random points far off and
    // near, and points drawn again and again from a small pool.
    ViewState s = programState(machiningPath(3000, 0.2), randomPoints(3000, 41), 7);
    ViewState pool = stateWith(repeatedPoints(4000, 42), Contour());
    pool.Kind1 = mixedKinds(pool.Mas1.X.size(), 42, 1);
    for (ViewState* state : {&s, &pool})
        for (const char* name : {"initial", "zoomIn", "shifted"}) {
            const View& v = *std::find_if(std::begin(kViews), std::end(kViews),
                                          [&](const View& w) { return std::string(w.name) == name; });
            state->Mah = v.Mah;
            state->SmeX = v.SmeX;
            state->SmeY = v.SmeY;
            state->SisKor = v.SisKor;
            const QImage plain = plainPicture(*state);
            // (Blocks of a few points with a few bands: more bands would
            // mostly wait for each other.)
            for (const BandSettings& b : {BandSettings{1, 0, 2}, BandSettings{2, 0, 2}, BandSettings{3, 7, 3},
                                          BandSettings{4, 5, 5}, BandSettings{3, 1, 64}, BandSettings{16, 3, 64},
                                          BandSettings{5, 2, 1000}, BandSettings{16, 3, 1000}})
                EXPECT_EQ(differingPixels(plain, fastPicture(*state, b)), 0)
                    << "view " << name << ", blocks of " << b.points << " points, " << b.threads << " threads, rows "
                    << b.rows;
        }
}

TEST(BandedDrawing, ManyBandsShareTheRoomOfTheirTablesOfSegmentsDrawnOver)
{
    // Random segments across the image, each met by many bands in one block,
    // drawn straight into images by two threads and by sixteen (four bands
    // and thirty-two): the same picture, and the tables of the segments a
    // later one draws over take no more room with many bands than with few.
    constexpr std::size_t kPoints = 200000;
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> across(-5, kRisWidth + 5), down(-5, kRisHeight + 5);
    std::vector<double> x(kPoints), y(kPoints), z(kPoints, 0.0);
    for (std::size_t k = 0; k < kPoints; ++k) {
        x[k] = across(rng);
        y[k] = down(rng);
    }
    const std::vector<std::uint8_t> kinds = kindRuns(kPoints, 77);
    PathPoints path;
    path.x = x.data();
    path.y = y.data();
    path.z = z.data();
    path.kinds = kinds.data();
    path.count = kPoints;
    path.feed = {0, 0, 255};
    path.rapid = {255, 0, 0};
    PixelMapping map;
    map.spanX = map.width = kRisWidth;
    map.spanY = map.height = kRisHeight;
    QImage pictures[2];
    int k = 0;
    for (unsigned threads : {2u, 16u}) {
        pictures[k] = QImage(kRisWidth, kRisHeight, QImage::Format_RGB32);
        pictures[k].fill(Qt::white);
        PixelImage image{reinterpret_cast<std::uint32_t*>(pictures[k].bits()), pictures[k].bytesPerLine() / 4,
                         kRisWidth, kRisHeight};
        PathScratch scratch;
        ASSERT_TRUE(drawPathInBands(image, map, path, BandSettings{threads, 0, 0}, scratch));
        std::size_t tables = 0;
        for (const std::vector<std::uint64_t>& table : scratch.seen)
            tables += table.capacity() * sizeof(std::uint64_t);
        EXPECT_GE(scratch.seen.size(), threads); // two bands a thread, the last one maybe cut
        EXPECT_LE(tables, std::size_t(1) << 20) << threads << " threads";
        ++k;
    }
    EXPECT_EQ(differingPixels(pictures[0], pictures[1]), 0);
}

TEST(BandedDrawing, TheTurnedViewEqualsTheSegmentsOneByOne)
{
    ViewState s = programState(machiningPath(30000, 0.03), randomPoints(2000, 4), 9);
    isometricView(s);
    fitToContours(s);
    const QImage plain = plainPicture(s);
    for (const BandSettings& b : kBandings)
        EXPECT_EQ(differingPixels(plain, fastPicture(s, b)), 0) << b.threads << " threads, rows " << b.rows;
}

TEST(FastDrawing, BlockEdgesAndShortContours)
{
    // Lengths around the renderer's and the canvas's block sizes.
    for (int n : {0, 1, 2, 3, 1023, 1024, 1025, 1026, 4095, 4096, 4097, 8192, 8193}) {
        const Contour c = randomPoints(n, static_cast<std::uint32_t>(n));
        ViewState s = stateWith(c, Contour());
        const QImage plain = plainPicture(s);
        EXPECT_EQ(differingPixels(plain, fastPicture(s)), 0) << n << " points";
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
