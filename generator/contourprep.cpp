// The work steps that read the two contours: checks of the outer contour,
// checks and correction of the inner contour, export of the corrected contour.

#include "obrabotka.h"

#include "contourcheck.h"
#include "contourreader.h"
#include "kdob.h"
#include "korvelmessages.h"
#include "programfile.h"
#include "readermessages.h"

#include <cmath>

namespace {

/// Most lines a contour file may have: the lines array of 16-bit count grows
/// in steps of 1000 and must stay within 32767.
constexpr std::int64_t kMaxContourLines = 32031;
/// Most bytes a contour file may hold: its lines at their longest, 32766
/// characters and CR LF.
constexpr std::uint64_t kMaxContourBytes = std::uint64_t(kMaxContourLines) * (kMaxLineLength + 2);

/// Height of the approach and retract points of the export above the ends of
/// the corrected contour, mm.
constexpr double kExportLift = 60;

/// Asks whether to save the corrected contour and saves it on request.
/// True when the work step goes on: the answer was No or the file was written
/// (its name in written).
bool exportCorrectedContour(Dialogs& dialogs, const Contour& V, const WriteOptions& output, std::string& written)
{
    if (!dialogs.ask(msg::kExportQuestion, msg::kTitleQuestion))
        return true;

    const std::size_t n = std::size_t(V.count);
    std::vector<double> X(n + 2), Y(n + 2), Z(n + 2);
    X[0] = V.X[0];
    Y[0] = V.Y[0];
    Z[0] = V.Z[0] + kExportLift;
    for (std::size_t i = 0; i < n; ++i) {
        X[i + 1] = V.X[i];
        Y[i + 1] = V.Y[i];
        Z[i + 1] = V.Z[i];
    }
    X[n + 1] = V.X[n - 1];
    Y[n + 1] = V.Y[n - 1];
    Z[n + 1] = V.Z[n - 1] + kExportLift;

    std::vector<std::string> lines;
    if (!formatProgram(dialogs, X, Y, Z, lines))
        return false;
    return writeProgramFile(dialogs, lines, output, &written) == WriteOutcome::Written;
}

} // namespace

WriteOptions Obrabotka::writeOptions() const
{
    WriteOptions o;
    o.kept = kept;
    o.standardOutput = standardOutput;
    return o;
}

void Obrabotka::keep(const std::string& path, const std::string& sameAs)
{
    for (const KeptFile& k : kept)
        if (k.path == path && k.sameAs == sameAs)
            return;
    kept.push_back({path, sameAs});
}

void Obrabotka::ShFno1(Dialogs& dialogs)
{
    const ContourReadOptions options{msg::kOuterEmptyLines, msg::kOuterFormed, kMaxContourLines, true,
                                     kMaxContourBytes};
    const std::string path = dialogs.chooseFile();
    if (path.empty() || readContourPath(dialogs, path, options, StrN, N) != ReadOutcome::Read)
        return;
    keep(path, readmsg::kSameAsInput);

    double runMax = 0;
    double runMin = 0;
    if (checkContour(dialogs, N, msg::kOuterExtremes, runMax, runMin).outcome != ContourCheckOutcome::Accepted)
        return;

    shFno1Enabled = false;
    shFno2Enabled = true;
}

void Obrabotka::ShFno2(Dialogs& dialogs)
{
    // Only a parameter file can bring such values; the limits of the trace and
    // the corrected heights must not be formed from them.
    if (!std::isfinite(par.StNah) || !std::isfinite(par.StKon) || !std::isfinite(par.Vrez)) {
        dialogs.message(msg::kBadCorrectionParameters, MessageStyle::Error, msg::kTitleBadInput);
        return;
    }
    const ContourReadOptions options{msg::kInnerEmptyLines, msg::kInnerFormed, kMaxContourLines, true,
                                     kMaxContourBytes};
    const std::string path = dialogs.chooseFile();
    if (path.empty() || readContourPath(dialogs, path, options, StrV, V) != ReadOutcome::Read)
        return;
    keep(path, readmsg::kSameAsInput);

    // The limits of the trace are fixed after the scan even when the extremes
    // then refuse the contour.
    const ContourCheckResult check = checkContour(dialogs, V, msg::kInnerExtremes, VrMax, VrMin, [this] {
        KorXN = VrMin + par.StNah;
        KorXK = VrMax - par.StKon;
    });
    if (check.outcome != ContourCheckOutcome::Accepted)
        return;

    const SectionIndex outerSections(N.X, N.count);
    for (int i = 0; i < V.count; ++i) {
        const std::optional<double> height =
            KorZ(dialogs, V.X[i], V.Y[i], N.X, N.Y, N.Z, N.count, i + 1, &outerSections);
        if (!height)
            return;
        V.Z[i] = *height - par.Vrez;
    }
    VrZmin = V.Z[check.lastMinPoint - 1];

    std::string exported;
    if (!exportCorrectedContour(dialogs, V, writeOptions(), exported))
        return;
    if (!exported.empty() && !(exported == "-" && standardOutput))
        keep(exported, exportSameAs.empty() ? msg::kSameAsExport : exportSameAs);

    shFno2Enabled = false;
    vychProEnabled = true;
}
