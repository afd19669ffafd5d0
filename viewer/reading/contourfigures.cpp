// The figures of a contour file, from its points in threads.

#include "contourfigures.h"

#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// Points handled by one piece of the work.
constexpr std::size_t kPiece = std::size_t(1) << 16;

/// Points first to last - 1 (0-based) and the segments that end at them:
/// what FileFigures::addPoint and addMove (a feed without a feed rate) sum,
/// each segment rounded to whole nanometres as addMove rounds it, in one
/// tight loop. A piece's segments sum to far below the range of int64
/// (coordinates lie within 2147483.647 mm).
void gatherPiece(const Contour& c, std::size_t first, std::size_t last, FileFigures& f)
{
    if (first >= last)
        return;
    const double* x = c.X.data();
    const double* y = c.Y.data();
    const double* z = c.Z.data();
    double lo[3] = {x[first], y[first], z[first]}, hi[3] = {x[first], y[first], z[first]};
    std::int64_t nm = 0;
    for (std::size_t k = first; k < last; ++k) {
        lo[0] = std::min(lo[0], x[k]);
        hi[0] = std::max(hi[0], x[k]);
        lo[1] = std::min(lo[1], y[k]);
        hi[1] = std::max(hi[1], y[k]);
        lo[2] = std::min(lo[2], z[k]);
        hi[2] = std::max(hi[2], z[k]);
        if (k == 0)
            continue;
        const double dx = x[k] - x[k - 1];
        const double dy = y[k] - y[k - 1];
        const double dz = z[k] - z[k - 1];
        const double v = std::sqrt(dx * dx + dy * dy + dz * dz) * 1e6;
        if (!(v < 9e18))
            continue; // not a length of coordinates in range
        // Halves away from zero, as llround: v is at least 0 and v - trunc(v)
        // exact. Without a branch: the fraction is as often above a half as below.
        const auto whole = static_cast<std::int64_t>(v);
        nm += whole + static_cast<std::int64_t>(v - static_cast<double>(whole) >= 0.5);
    }
    f.anyPoint = true;
    for (int a = 0; a < 3; ++a) {
        f.min[a] = lo[a];
        f.max[a] = hi[a];
    }
    f.feedNm = nm;
}

} // namespace

FileFigures contourFigures(const Contour& c, std::int32_t count, unsigned threads)
{
    FileFigures out;
    const std::size_t n = std::min({static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), c.X.size(),
                                    c.Y.size(), c.Z.size()});
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    if (pieces <= 1) {
        gatherPiece(c, 0, n, out);
        return out;
    }
    std::vector<FileFigures> parts(pieces);
    par::runParallel(par::threadsFor(threads), pieces, [&](std::size_t p) {
        gatherPiece(c, p * kPiece, std::min(n, (p + 1) * kPiece), parts[p]);
    });
    for (const FileFigures& part : parts)
        out.append(part);
    return out;
}
