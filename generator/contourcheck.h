#pragma once

// Checks of a contour read, and the height of the outer contour's surface at a point.

#include "contour.h"
#include "dialogs.h"
#include "sectionindex.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// How the check of a contour ended.
enum class ContourCheckOutcome {
    RefusedEarly,     ///< too few points, not closed or a second tie: the scan did not finish
    RefusedExtremes,  ///< the scan finished, but the contour has more than two extremes
    Accepted,         ///< the scan finished and the extremes message was shown
};

/// Numbers gathered by the scan of a contour; valid once the scan finished.
struct ContourCheckResult {
    ContourCheckOutcome outcome = ContourCheckOutcome::RefusedEarly;
    int extremes = 0;      ///< changes of direction in X into rising or falling
    int levelRuns = 0;     ///< changes of direction in X into level
    int lastMinPoint = 0;  ///< 1-based number of the last point that set or tied the running minimum
};

/// Checks that a contour is closed and that its X runs out to one far end and
/// back: at most one tie with the running maximum and one with the running
/// minimum, at most two extremes. runMax and runMin are the running maximum and
/// minimum of X; they are set to X(1) once the closure passed and updated in
/// place during the scan (the inner contour keeps them as its limits). Every
/// refusal and the final information go to the user with extremesPrefix
/// ("Количество экстремумов в наружном контуре - " or its inner twin) where the
/// extremes are reported. afterScan, when given, runs after the scan finished
/// and before the extremes are judged.
ContourCheckResult checkContour(Dialogs& dialogs, const Contour& contour, const std::string& extremesPrefix,
                                double& runMax, double& runMin, const std::function<void()>& afterScan = {});

/// Height of the outer contour's surface (MasX, MasY, MasZ with K points) at
/// the plan point (X, Y), rounded to thousandths. point is the 1-based number
/// of the inner point, named in the refusals. nullopt, after an error box,
/// when the two section points share one Y or the height cannot be rounded.
/// index, when given, must index MasX and K; it speeds up the search only.
std::optional<double> KorZ(Dialogs& dialogs, double X, double Y, const std::vector<double>& MasX,
                           const std::vector<double>& MasY, const std::vector<double>& MasZ, int K, int point,
                           const SectionIndex* index = nullptr);
