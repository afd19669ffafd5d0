// The figures of a contour file, from its points in threads.

#include "contourfigures.h"

#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// Points handled by one piece of the work.
constexpr std::size_t kPiece = std::size_t(1) << 17;

/// Points first to last - 1 (0-based) and the segments that end at them.
void gatherPiece(const Contour& c, std::size_t first, std::size_t last, FileFigures& f)
{
    for (std::size_t k = first; k < last; ++k) {
        f.addPoint(c.X[k], c.Y[k], c.Z[k]);
        if (k == 0)
            continue;
        const double dx = c.X[k] - c.X[k - 1];
        const double dy = c.Y[k] - c.Y[k - 1];
        const double dz = c.Z[k] - c.Z[k - 1];
        f.addMove(MoveKind::Feed, std::sqrt(dx * dx + dy * dy + dz * dz), 0, 0);
    }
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
