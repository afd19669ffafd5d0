// The section index against a plain walk of the contour. For any polyline
// (closed or not, any count, level runs, repeated points, values that cannot
// be ordered) and any plane of constant X, the index must give exactly the
// segments, the side points of the cross-section lookup and the surface
// height that the walk over every segment in point order gives, with the same
// messages.
#include "fuzzsupport.h"

#include "contourcheck.h"
#include "geometry.h"
#include "korvelmessages.h"
#include "rounding.h"
#include "sectionindex.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

/// The same value: equal bits, or both NaN.
bool same(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

/// The walk: for every segment i (point i to i + 1, 0-based) with i + 1 below
/// the usable count, in order, point i when it lies in the plane, else the
/// interpolated point when X lies strictly between the segment's ends; the
/// first two hits.
struct Walk {
    int F = 0;
    int segment[2] = {0, 0};
    double y[2] = {0, 0};
    double z[2] = {0, 0};
};

Walk walk(double X, const std::vector<double>& MasX, const std::vector<double>& MasY, const std::vector<double>& MasZ,
          int K)
{
    Walk w;
    const int n = std::clamp<int>(K, 0, int(MasX.size()));
    for (int i = 0; i + 1 < n && w.F < 2; ++i) {
        const double x1 = MasX[std::size_t(i)];
        const double x2 = MasX[std::size_t(i) + 1];
        if (x1 == X) {
            w.segment[w.F] = i;
            w.y[w.F] = MasY[std::size_t(i)];
            w.z[w.F] = MasZ[std::size_t(i)];
            ++w.F;
        } else if ((x1 < X && X < x2) || (x1 > X && X > x2)) {
            w.segment[w.F] = i;
            w.z[w.F] = (MasZ[std::size_t(i) + 1] - MasZ[std::size_t(i)]) * (X - x1) / (x2 - x1) + MasZ[std::size_t(i)];
            w.y[w.F] = (MasY[std::size_t(i) + 1] - MasY[std::size_t(i)]) * (X - x1) / (x2 - x1) + MasY[std::size_t(i)];
            ++w.F;
        }
    }
    return w;
}

/// A coordinate from the input: mostly from a coarse grid, so that equal
/// values, level runs and planes through points are common.
double coordinate(FuzzedDataProvider& in, int mode)
{
    switch (mode) {
    case 0:
        return in.ConsumeIntegral<std::int8_t>() / 2.0;
    case 1:
        return in.ConsumeIntegralInRange<int>(-8, 8);
    case 2:
        return in.ConsumeIntegral<std::int16_t>() / 1000.0;
    default: {
        // Any bits: NaN, infinities, huge and tiny values.
        const auto bits = in.ConsumeIntegral<std::uint64_t>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    }
}

void checkPlane(double X, const std::vector<double>& MasX, const std::vector<double>& MasY,
                const std::vector<double>& MasZ, int K, const SectionIndex& index)
{
    const Walk w = walk(X, MasX, MasY, MasZ, K);

    // The index itself: the first two segments the plane meets.
    int found[2] = {-1, -1};
    const int count = index.find(X, found);
    FUZZ_CHECK(count >= 0 && count <= 2);
    FUZZ_CHECK(count == w.F);
    for (int f = 0; f < count; ++f)
        FUZZ_CHECK(found[f] == w.segment[f]);

    // The cross-section lookup, with and without the index: outputs written
    // only for the points found, the message when fewer than two were found.
    constexpr double kUntouched = -123456.75;
    for (const SectionIndex* ix : {&index, static_cast<const SectionIndex*>(nullptr)}) {
        ScriptedDialogs dialogs;
        double Yvr1 = kUntouched, Zvr1 = kUntouched, Yvr2 = kUntouched, Zvr2 = kUntouched;
        const std::int32_t k32 = K;
        ВыдачаY1Z1Y2Z2(dialogs, X, Yvr1, Zvr1, Yvr2, Zvr2, MasX, MasY, MasZ, k32, ix);
        FUZZ_CHECK(same(Yvr1, w.F >= 1 ? w.y[0] : kUntouched));
        FUZZ_CHECK(same(Zvr1, w.F >= 1 ? w.z[0] : kUntouched));
        FUZZ_CHECK(same(Yvr2, w.F >= 2 ? w.y[1] : kUntouched));
        FUZZ_CHECK(same(Zvr2, w.F >= 2 ? w.z[1] : kUntouched));
        if (w.F == 2) {
            FUZZ_CHECK(dialogs.shown.empty());
        } else {
            FUZZ_CHECK(dialogs.shown.size() == 1);
            FUZZ_CHECK(dialogs.shown[0].text == msg::kLookupFailed + std::to_string(w.F));
        }
    }

    // The surface height: the two section points, the line between them in
    // Y, rounded to thousandths; Z1 or 0 with fewer than two.
    for (const double Y : {0.5, -3.25, w.F >= 1 ? w.y[0] : 1.0}) {
        std::optional<double> expected;
        bool sameY = false;
        std::string firstMessage;
        if (w.F == 2) {
            if (w.y[1] == w.y[0]) {
                sameY = true;
                firstMessage = msg::kSameY;
            } else {
                expected = roundThousandths(w.z[0] + (Y - w.y[0]) * (w.z[1] - w.z[0]) / (w.y[1] - w.y[0]));
            }
        } else {
            firstMessage = msg::kNoSecondSectionPoint + std::to_string(w.F);
            expected = roundThousandths(w.F == 1 ? w.z[0] : 0);
        }
        if (!sameY && !expected && firstMessage.empty())
            firstMessage = msg::kHeightOutOfRange;

        ScriptedDialogs withIndex, plain;
        const std::optional<double> a = KorZ(withIndex, X, Y, MasX, MasY, MasZ, K, 7, &index);
        const std::optional<double> b = KorZ(plain, X, Y, MasX, MasY, MasZ, K, 7, nullptr);
        FUZZ_CHECK(same(a, expected));
        FUZZ_CHECK(same(b, expected));
        FUZZ_CHECK(withIndex.shown == plain.shown);
        if (firstMessage.empty()) {
            FUZZ_CHECK(withIndex.shown.empty());
        } else {
            FUZZ_CHECK(!withIndex.shown.empty());
            FUZZ_CHECK(withIndex.shown[0].text.starts_with(firstMessage));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange<int>(0, 3);
    const int n = in.ConsumeIntegralInRange<int>(0, 32);
    const int K = n + in.ConsumeIntegralInRange<int>(-3, 2);
    const bool closed = in.ConsumeBool();

    std::vector<double> MasX, MasY, MasZ;
    for (int i = 0; i < n; ++i) {
        MasX.push_back(coordinate(in, mode));
        MasY.push_back(coordinate(in, mode));
        MasZ.push_back(coordinate(in, mode));
    }
    if (closed && n > 1) {
        MasX.back() = MasX.front();
        MasY.back() = MasY.front();
        MasZ.back() = MasZ.front();
    }
    const SectionIndex index(MasX, K);

    // Planes through every point, between neighbours, beyond the ends, and a
    // few from the input.
    std::vector<double> planes;
    for (int i = 0; i < n; ++i) {
        planes.push_back(MasX[std::size_t(i)]);
        if (i + 1 < n)
            planes.push_back((MasX[std::size_t(i)] + MasX[std::size_t(i) + 1]) / 2);
    }
    if (n > 0) {
        const auto [lo, hi] = std::minmax_element(MasX.begin(), MasX.end());
        planes.push_back(*lo - 1);
        planes.push_back(*hi + 1);
    }
    while (in.remaining_bytes() > 0 && planes.size() < 64)
        planes.push_back(coordinate(in, in.ConsumeIntegralInRange<int>(0, 3)));

    for (const double X : planes)
        checkPlane(X, MasX, MasY, MasZ, K, index);
    return 0;
}
