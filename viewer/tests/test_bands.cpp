// Lines drawn in bands of rows: together exactly the line drawn step by step, no band outside its rows.
#include "raster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

/// An image of w x h pixels, all 0, with rows padded as a QImage's may be.
struct TestImage {
    int w, h;
    std::ptrdiff_t stride;
    std::vector<std::uint32_t> pixels;
    TestImage(int width, int height) : w(width), h(height), stride(width + 3), pixels(std::size_t(stride) * height) {}
    PixelImage view() { return {pixels.data(), stride, w, h}; }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y * stride + x)]; }
};

/// The line step by step (Bresenham with the error term of both axes), each
/// pixel set where it lies in the image: what the canvas has always drawn.
void stepByStep(TestImage& image, int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    int x = x1, y = y1;
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x >= 0 && x < image.w && y >= 0 && y < image.h)
            image.pixels[std::size_t(y * image.stride + x)] = colour;
        if (x == x2 && y == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

/// Counts the pixels where two images differ.
int differing(const TestImage& a, const TestImage& b)
{
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(LineBands, EveryLineFromOnePointEqualsTheStepByStepLine)
{
    // From a point near the middle to every pixel of the image and one pixel
    // around it, in bands of 1 to 9 rows and in the whole image at once.
    constexpr int w = 41, h = 37;
    for (const auto& [x1, y1] : {std::pair{20, 18}, std::pair{-1, -1}, std::pair{40, 36}, std::pair{0, 36}})
        for (int x2 = -1; x2 <= w; ++x2)
            for (int y2 = -1; y2 <= h; ++y2) {
                TestImage expected(w, h);
                stepByStep(expected, x1, y1, x2, y2, 7);
                for (int rows : {1, 2, 3, 5, 9, h}) {
                    TestImage banded(w, h);
                    for (int from = 0; from < h; from += rows) {
                        TestImage one(w, h);
                        setLinePixels(one.view(), x1, y1, x2, y2, 7, from, from + rows);
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                if (one.at(x, y)) {
                                    ASSERT_TRUE(y >= from && y < from + rows) << "a pixel outside the band";
                                    banded.pixels[std::size_t(y * banded.stride + x)] = one.at(x, y);
                                }
                    }
                    ASSERT_EQ(differing(banded, expected), 0) << "(" << x1 << ", " << y1 << ") to (" << x2 << ", "
                                                              << y2 << ") in bands of " << rows;
                }
            }
}

TEST(LineBands, LongLinesAcrossManyBands)
{
    // Long and steep lines of every slope near the diagonals and the axes,
    // where the band's first pixel is worked out rather than stepped to.
    constexpr int w = 700, h = 480;
    for (int k = 0; k < 400; ++k) {
        const int x1 = (k * 37) % (w + 2) - 1, y1 = (k * 91) % (h + 2) - 1;
        const int x2 = (k * 53 + 11) % (w + 2) - 1, y2 = (k * 17 + 5) % (h + 2) - 1;
        TestImage expected(w, h), banded(w, h);
        stepByStep(expected, x1, y1, x2, y2, 3);
        for (int from = 0; from < h; from += 7)
            setLinePixels(banded.view(), x1, y1, x2, y2, 3, from, from + 7);
        ASSERT_EQ(differing(banded, expected), 0) << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
}

TEST(LineBands, InsideLinesNeedNoTests)
{
    constexpr int w = 30, h = 20;
    for (int x2 = 0; x2 < w; ++x2)
        for (int y2 = 0; y2 < h; ++y2) {
            TestImage expected(w, h), inside(w, h);
            stepByStep(expected, 4, 17, x2, y2, 5);
            setLinePixelsInside(inside.view(), 4, 17, x2, y2, 5);
            ASSERT_EQ(differing(inside, expected), 0);
        }
}

TEST(LineBands, BesideTheImageOnlyMoreThanHalfAPixelLeftOrAboveAndHalfRightOrBelow)
{
    EXPECT_TRUE(besideImage(-0.51, 3, -7, 10, 20, 10));
    EXPECT_FALSE(besideImage(-0.5, 3, -7, 10, 20, 10));
    EXPECT_TRUE(besideImage(3, 10.5, 8, 11, 20, 10));
    EXPECT_FALSE(besideImage(3, 10.49, 8, 11, 20, 10));
    EXPECT_FALSE(besideImage(-3, 4, 25, 4, 20, 10)); // across the image
    EXPECT_FALSE(besideImage(-1e300, 4, -2, 4, 20, 10)); // too far to be sure
}

} // namespace
