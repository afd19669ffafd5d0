// The checks of a contour (closed, X out and back) and KorZ, the height on the outer contour.
#include "contourcheck.h"

#include "korvelmessages.h"
#include "numtext.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Level is a direction of its own, so leaving a level stretch counts as an extreme even when X
// goes on the same way: 0, 5, 5, 10, 0 gives one level run and two extremes.
enum Direction { Rising = 1, Level = 2, Falling = 3 };

Direction directionOf(double d)
{
    if (d > 0)
        return Rising;
    if (d == 0)
        return Level;
    return Falling;
}

std::string pointText(int point, double X, double Y)
{
    return std::to_string(point) + msg::kPointX + numberText(X) + msg::kPointY + numberText(Y);
}

} // namespace

ContourCheckResult checkContour(Dialogs& dialogs, const Contour& contour, const std::string& extremesPrefix,
                                double& runMax, double& runMin, const std::function<void()>& afterScan)
{
    ContourCheckResult result;
    const auto& X = contour.X;
    const auto& Y = contour.Y;
    const auto& Z = contour.Z;
    // The arrays are 0-based: point l is element l - 1.
    const int n = contour.count;
    // The sizes guard the indexing below: X[1] needs two points and the scan reads up to element n
    // - 1. This return and the next leave runMax and runMin as the caller set them.
    if (n < 2 || X.size() < std::size_t(n) || Y.size() < std::size_t(n) || Z.size() < std::size_t(n)) {
        dialogs.message(msg::kTooFewPoints, MessageStyle::Error, msg::kTitleBadInput);
        return result;
    }
    if (X[0] != X[n - 1] || Y[0] != Y[n - 1] || Z[0] != Z[n - 1]) {
        dialogs.message(msg::kNotClosed, MessageStyle::Error, msg::kTitleBadInput);
        return result;
    }

    runMax = X[0];
    runMin = X[0];
    // The tie counts do not restart when a new maximum or minimum is found: in 0, 5, 5, 10, 10, 0
    // the tie at 5 uses up the allowance and the tie at point 5 is refused. A start on a far end
    // needs that allowance, because the closing point ties with it.
    int maxTies = 0;
    int minTies = 0;
    int lastMinPoint = 1;
    int extremes = 0;
    int levelRuns = 0;
    Direction direction = directionOf(X[1] - X[0]);

    for (int l = 2; l <= n; ++l) {
        const double x = X[l - 1];
        if (l >= 3) {
            const Direction now = directionOf(x - X[l - 2]);
            if (now != direction) {
                if (now == Level)
                    ++levelRuns;
                else
                    ++extremes;
            }
            direction = now;
        }
        if (!(x < runMax)) {
            if (x == runMax) {
                if (maxTies == 1) {
                    dialogs.message(msg::kTieMax + std::to_string(l), MessageStyle::Information, msg::kTitleFix);
                    return result;
                }
                ++maxTies;
            }
            runMax = x;
        }
        if (!(x > runMin)) {
            if (x == runMin) {
                if (minTies == 1) {
                    dialogs.message(msg::kTieMin + std::to_string(l), MessageStyle::Information, msg::kTitleFix);
                    return result;
                }
                ++minTies;
            }
            runMin = x;
            lastMinPoint = l;
        }
    }

    // Filled in only here, so a refusal during the scan leaves these numbers at 0.
    result.extremes = extremes;
    result.levelRuns = levelRuns;
    result.lastMinPoint = lastMinPoint;
    if (afterScan)
        afterScan();

    const std::string numbers =
        extremesPrefix + std::to_string(extremes) + msg::kLevelRuns + std::to_string(levelRuns);
    // A start between the far ends gives two extremes: 5, 10, 0, 5 turns at 10 and at 0. A start
    // on a far end gives one.
    if (extremes > 2) {
        dialogs.message(numbers + msg::kExtremesRefusedEnd, MessageStyle::Information, msg::kTitleFix);
        result.outcome = ContourCheckOutcome::RefusedExtremes;
        return result;
    }
    dialogs.message(numbers + msg::kExtremesPassedEnd, MessageStyle::Information, msg::kTitleInfo);
    result.outcome = ContourCheckOutcome::Accepted;
    return result;
}

// Cuts the contour at X, which gives up to two section points, interpolates Y and Z on each cut
// segment, then follows the straight line between the two points to Y. Section points with Y 0, Z
// 10 and Y 20, Z 30 give 15 at Y 5. A Y outside the two points is extrapolated, not refused.
std::optional<double> KorZ(Dialogs& dialogs, double X, double Y, const std::vector<double>& MasX,
                           const std::vector<double>& MasY, const std::vector<double>& MasZ, int K, int point,
                           const SectionIndex* index)
{
    // Point K repeats point 1, so it is only ever the far end of the last
    // segment; testing it by itself would count the start twice.
    const std::size_t size = std::min({MasX.size(), MasY.size(), MasZ.size()});
    // A negative K counts as 0 and a K beyond the shortest array is cut to it, so element i + 1
    // exists for each segment used.
    const int last = int(std::min<std::size_t>(std::size_t(K > 0 ? K : 0), size));
    int segments[2] = {0, 0};
    int F = 0;
    if (index) {
        int found[2] = {0, 0};
        const int n = index->find(X, found);
        for (int f = 0; f < n; ++f) {
            if (found[f] + 1 < last)
                segments[F++] = found[f];
        }
    } else {
        for (int i = 0; i + 1 < last && F < 2; ++i) {
            // A point lying exactly on X is taken only as the start of its segment, so a corner
            // shared by two segments is not found twice.
            if (MasX[i] == X || (MasX[i] < X && X < MasX[i + 1]) || (MasX[i + 1] < X && X < MasX[i]))
                segments[F++] = i;
        }
    }

    double Ys[2] = {0, 0};
    double Zs[2] = {0, 0};
    for (int f = 0; f < F; ++f) {
        const std::size_t i = std::size_t(segments[f]);
        if (MasX[i] == X) {
            Ys[f] = MasY[i];
            Zs[f] = MasZ[i];
        } else {
            // In the search above X lies strictly between the ends here, so dx is not zero. Ends
            // at X 0 and 10 with Y 2 and 6 give Y 3 at X 2.5.
            const double dx = MasX[i + 1] - MasX[i];
            Ys[f] = (MasY[i + 1] - MasY[i]) * (X - MasX[i]) / dx + MasY[i];
            Zs[f] = (MasZ[i + 1] - MasZ[i]) * (X - MasX[i]) / dx + MasZ[i];
        }
    }

    double height = 0;
    if (F == 2) {
        if (Ys[1] == Ys[0]) {
            dialogs.message(msg::kSameY + pointText(point, X, Y) + msg::kSameYEnd, MessageStyle::Error,
                            msg::kTitleBadInput);
            return std::nullopt;
        }
        height = Zs[0] + (Y - Ys[0]) * (Zs[1] - Zs[0]) / (Ys[1] - Ys[0]);
    } else {
        // Fewer than two section points is reported but does not end the work: one point lends its
        // Z, none gives 0. On the command line this title counts as an error, so a run that still
        // writes its program ends with kExitWrittenWithErrors.
        dialogs.message(msg::kNoSecondSectionPoint + std::to_string(F), MessageStyle::Information,
                        msg::kTitleBoundary);
        height = F == 1 ? Zs[0] : 0;
    }

    const std::optional<double> rounded = roundThousandths(height);
    if (!rounded)
        dialogs.message(msg::kHeightOutOfRange + pointText(point, X, Y) + msg::kHeightOutOfRangeEnd,
                        MessageStyle::Error, msg::kTitleBoundary);
    return rounded;
}
