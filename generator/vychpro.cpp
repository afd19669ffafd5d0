// VychPro, the computation of the machining program from the corrected contours.
#include "obrabotka.h"

#include "geometry.h"
#include "korvelmessages.h"
#include "numtext.h"
#include "programfile.h"
#include "rounding.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// Most frames a program may have: frame numbers and Nok are 16-bit.
constexpr std::int32_t kMaxFrames = 32767;

/// The number of a value in a message, rounded to thousandths like a coordinate of the program file.
std::string roundedText(double v)
{
    const auto r = roundThousandths(v);
    return numberText(r ? *r : v);
}

/// Stops the run with its message; false, for the caller to return.
bool stop(Dialogs& dialogs, const std::string& text, const std::string& title)
{
    dialogs.message(text, MessageStyle::Error, title);
    return false;
}

/// Checks the step and deflection values that only a parameter file can
/// bring (the key editing never does); false after the message of the first
/// that is wrong.
bool parametersUsable(Dialogs& dialogs, const ParObr& par, double VrMin, double VrMax)
{
    const double SagObr = par.SagObr;
    const double SagDir = par.SagDir;
    if (!(SagObr > 0) || !std::isfinite(SagObr))
        return stop(dialogs, msg::kGenBadSagObr, msg::kTitleBadInput);
    // A step below the resolution of X at the trace's coordinates would not
    // move the cross-sections on.
    if (!(VrMin + SagObr > VrMin) || !(VrMax + SagObr > VrMax))
        return stop(dialogs, msg::kGenTinySagObr1 + numberText(SagObr) + msg::kGenTinySagObr2, msg::kTitleBadInput);
    if (!(SagDir > 0) || !std::isfinite(SagDir))
        return stop(dialogs, msg::kGenBadSagDir, msg::kTitleBadInput);
    if (!std::isfinite(par.ProNah) || !std::isfinite(par.ProKon))
        return stop(dialogs, msg::kGenBadProgib, msg::kTitleBadInput);
    return true;
}

/// The tool path of one run: cross-sections every SagObr from VrMin on, each
/// an arc through the two side points of the corrected inner contour and the
/// deflected middle, walked there and back in turn, after an approach point
/// above the first and before a retract point above the last.
class PathWalk {
public:
    PathWalk(Dialogs& dialogs, const Obrabotka& o, const Contour& inner, const SectionIndex& sections)
        : dialogs_(dialogs), o_(o), inner_(inner), sections_(sections), ProNah(o.par.ProNah),
          ProKon(o.par.ProKon), SagObr(o.par.SagObr), SagDir(o.par.SagDir)
    {
        px.reserve(1000);
        py.reserve(1000);
        pz.reserve(1000);
    }

    /// Walks the cross-sections; false when the run stopped with a message.
    bool walk()
    {
        X = o_.VrMin;
        for (;;) {
            X = X + SagObr;
            if (X + 0.2 > o_.VrMax)
                break;
            if (!crossSection())
                return false;
            if (px.empty())
                append(X, Yn, o_.VrZmin + 60);
            const std::int32_t n = N;
            for (std::int32_t j = 0; j <= n; ++j)
                if (!arcPoint(j * Sh + Yn))
                    return false;
            if (!arcPoint(Yk))
                return false;

            X = X + SagObr;
            if (X + 0.2 > o_.VrMax)
                break;
            if (!crossSection())
                return false;
            const std::int32_t m = N;
            for (std::int32_t j = 0; j <= m; ++j)
                if (!arcPoint(Yk - j * Sh))
                    return false;
            if (!arcPoint(Yn))
                return false;
        }
        if (px.empty())
            return stop(dialogs_,
                        msg::kGenTooShort1 + numberText(SagObr) + msg::kGenTooShort2 + numberText(o_.VrMin) +
                            msg::kGenTooShort3 + numberText(o_.VrMax) + msg::kGenTooShort4,
                        msg::kTitleBadInput);
        append(px.back(), py.back(), pz.back() + 80);
        return true;
    }

    std::vector<double> px, py, pz;
    // The cross-sections whose deflection was too large: their count, the
    // largest deflection and its X.
    std::int16_t Kpro = 0;
    double Vpro = 0, Xpro = 0;

private:
    void append(double x, double y, double z)
    {
        px.push_back(x);
        py.push_back(y);
        pz.push_back(z);
    }

    /// C1 to C7 for the cross-section at X, then the checks that its points
    /// can be formed and still fit the program with its retract point.
    bool crossSection()
    {
        ВыдачаY1Z1Y2Z2(dialogs_, X, Yvr1, Zvr1, Yvr2, Zvr2, inner_.X, inner_.Y, inner_.Z, inner_.count, &sections_);
        Вычисление_прогиба(dialogs_, V, o_.VrMin, o_.VrMax, o_.KorXN, ProNah, o_.KorXK, ProKon, X);
        if (V > ProNah + 0.001 && V > ProKon + 0.001) {
            if (Kpro == 0)
                dialogs_.message(msg::kDeflectionTooLarge + numberText(V), MessageStyle::Information,
                                 msg::kTitleBadWork);
            // The first failing cross-section sets the maximum; a later one
            // replaces it only with a larger deflection.
            if (Kpro == 0 || V > Vpro) {
                Vpro = V;
                Xpro = X;
            }
            ++Kpro;
        }
        Выч3Точки(dialogs_, Ys, Zs, Yvr1, Zvr1, Yvr2, Zvr2, V);
        ВычпарамОкружности(dialogs_, R, Y0, Z0, Yvr1, Zvr1, Yvr2, Zvr2, Ys, Zs);
        const double a = std::fabs(Yvr1 - Yvr2);
        if (!(a / SagDir < kMaxStepRatio))
            return stop(dialogs_,
                        msg::kGenTooManySteps1 + numberText(X) + msg::kGenTooManySteps2 + numberText(a) +
                            msg::kGenTooManySteps3 + numberText(SagDir) + msg::kGenTooManySteps4,
                        msg::kTitleBoundary);
        ВычШагаТек(Sh, N, Yvr1, Yvr2, SagDir);
        if (Yvr2 > Yvr1) {
            Yn = Yvr1;
            Yk = Yvr2;
        } else {
            Yn = Yvr2;
            Yk = Yvr1;
        }
        const std::int32_t frames = std::int32_t(px.size()) + (px.empty() ? 1 : 0) + N + 2 + 1;
        if (frames > kMaxFrames)
            return stop(dialogs_, msg::kGenTooManyFrames, msg::kTitleBoundary);
        return true;
    }

    /// Z of the arc above Y. A root of a tiny negative, left by rounding where
    /// the arc meets the chord's ends, is taken as zero; a larger one means
    /// the circle does not pass through this cross-section.
    double arcZ(double Y)
    {
        double q = R - (Y - Y0) * (Y - Y0);
        if (q < 0 && q >= -1e-9 * R)
            q = 0;
        if (!(q >= 0)) {
            arcFailed_ = true;
            if (std::isnan(q))
                stop(dialogs_, msg::kGenArcUndefined1 + numberText(X) + msg::kGenArcUndefined2,
                     msg::kTitleProgramFault);
            else
                stop(dialogs_, msg::kGenRootNegative1 + numberText(X) + msg::kGenRootNegative2,
                     msg::kTitleProgramFault);
            return 0.0;
        }
        const double Z = Z0 + std::sqrt(q);
        if (!std::isfinite(Z)) {
            arcFailed_ = true;
            stop(dialogs_, msg::kGenArcUndefined1 + numberText(X) + msg::kGenArcUndefined2, msg::kTitleProgramFault);
        }
        return Z;
    }

    bool arcPoint(double Y)
    {
        const double Z = arcZ(Y);
        if (arcFailed_)
            return false;
        append(X, Y, Z);
        return true;
    }

    Dialogs& dialogs_;
    const Obrabotka& o_;
    const Contour& inner_;
    const SectionIndex& sections_;
    // Parameters as they are now; StNah and StKon took effect through KorXN
    // and KorXK when file no. 2 was read.
    const double ProNah, ProKon, SagObr, SagDir;
    // Working values of the run, carried from one cross-section to the next:
    // a failed lookup or circle leaves those of the cross-section before.
    double X = 0, Yvr1 = 0, Zvr1 = 0, Yvr2 = 0, Zvr2 = 0, V = 0;
    double Ys = 0, Zs = 0, R = 0, Y0 = 0, Z0 = 0, Sh = 0, Yn = 0, Yk = 0;
    std::int16_t N = 0;
    bool arcFailed_ = false;
};

} // namespace

bool Obrabotka::VychPro(Dialogs& dialogs)
{
    // A run that stops leaves no program behind, only its message.
    Nok = 0;
    MasPX.clear();
    MasPY.clear();
    MasPZ.clear();
    StrP.clear();
    if (!parametersUsable(dialogs, par, VrMin, VrMax))
        return false;

    // The corrected inner contour (MasVX, MasVY, MasVZ, KVo); the name V
    // belongs to the deflection.
    const Contour& inner = this->V;
    // ВыдачаY1Z1Y2Z2 through an index: the same side points without walking
    // the whole contour for each of thousands of cross-sections.
    const SectionIndex sections(inner.X, inner.count);
    PathWalk path(dialogs, *this, inner, sections);
    if (!path.walk())
        return false;

    const auto count = static_cast<std::int16_t>(path.px.size());
    MasPX = std::move(path.px);
    MasPY = std::move(path.py);
    MasPZ = std::move(path.pz);
    MasPX.shrink_to_fit();
    MasPY.shrink_to_fit();
    MasPZ.shrink_to_fit();
    if (!formatProgram(dialogs, MasPX, MasPY, MasPZ, StrP)) {
        MasPX.clear();
        MasPY.clear();
        MasPZ.clear();
        StrP.clear();
        return false;
    }
    Nok = count;

    if (path.Kpro != 0)
        dialogs.message(msg::kSummary1 + std::to_string(path.Kpro) + msg::kSummary2 + roundedText(path.Xpro) +
                            msg::kSummary3 + roundedText(path.Vpro),
                        MessageStyle::Information, msg::kTitleBadWork);

    return writeProgramFile(dialogs, StrP, writeOptions()) == WriteOutcome::Written;
}
