// The geometry of a cross-section: side points, deflection, circle and steps.
#include "geometry.h"

#include "korvelmessages.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

/// Points of the contour that exist: a count larger than the arrays would
/// read past their ends.
std::int64_t usablePoints(std::int32_t K, const std::vector<double>& MasX, const std::vector<double>& MasY,
                          const std::vector<double>& MasZ)
{
    // A negative K gives 0, so the loops testing i + 1 < n do nothing. With K = 10 and a shortest
    // array of 8 the result is 8.
    return std::max<std::int64_t>(
        0, std::min<std::int64_t>({K, std::int64_t(MasX.size()), std::int64_t(MasY.size()), std::int64_t(MasZ.size())}));
}

/// The point where segment i (from point i to point i + 1) meets the plane of
/// X: point i itself when it lies in the plane, else the interpolated point
/// when X lies strictly between the segment's ends.
bool sectionPoint(std::int64_t i, double X, const std::vector<double>& MasX, const std::vector<double>& MasY,
                  const std::vector<double>& MasZ, double& y, double& z)
{
    const double x1 = MasX[i];
    const double x2 = MasX[i + 1];
    // A point in the plane counts only as the start of its segment, so a vertex shared by two
    // segments is reported once. The last point starts no segment, so the repeated end point of a
    // closed contour adds no hit.
    if (x1 == X) {
        y = MasY[i];
        z = MasZ[i];
        return true;
    }
    // The strict bounds keep x1 and x2 apart, so the division has a nonzero divisor. For X from 2
    // to 6, Z from 10 to 18 and X = 3, z = 8 * 1 / 4 + 10 = 12.
    if ((x1 < X && X < x2) || (x1 > X && X > x2)) {
        z = (MasZ[i + 1] - MasZ[i]) * (X - x1) / (x2 - x1) + MasZ[i];
        y = (MasY[i + 1] - MasY[i]) * (X - x1) / (x2 - x1) + MasY[i];
        return true;
    }
    return false;
}

/// The side points found so far; the first goes to (Yvr1, Zvr1), the second to (Yvr2, Zvr2).
struct Hits {
    double& Yvr1;
    double& Zvr1;
    double& Yvr2;
    double& Zvr2;
    int F = 0;

    void add(double y, double z)
    {
        if (F == 0) {
            Yvr1 = y;
            Zvr1 = z;
        } else {
            Yvr2 = y;
            Zvr2 = z;
        }
        ++F;
    }
};

void lookupFailed(Dialogs& dialogs, int F)
{
    // F is 0 or 1 here. With 1, the first pair is already written and only the second keeps the
    // caller's values.
    dialogs.message(msg::kLookupFailed + std::to_string(F), MessageStyle::Information, msg::kTitleProgramFault);
}

} // namespace

void ВыдачаY1Z1Y2Z2(Dialogs& dialogs, const double& X, double& Yvr1, double& Zvr1, double& Yvr2, double& Zvr2,
                    const std::vector<double>& MasX, const std::vector<double>& MasY, const std::vector<double>& MasZ,
                    const std::int32_t& K, const SectionIndex* index)
{
    const std::int64_t n = usablePoints(K, MasX, MasY, MasZ);
    Hits hits{Yvr1, Zvr1, Yvr2, Zvr2};
    double y = 0, z = 0;
    if (index) {
        int found[2] = {0, 0};
        const int count = index->find(X, found);
        for (int f = 0; f < count; ++f) {
            // Each segment named by the index is tested again, and the bound keeps the read of
            // point i + 1 inside the arrays.
            if (found[f] + 1 < n && sectionPoint(found[f], X, MasX, MasY, MasZ, y, z))
                hits.add(y, z);
        }
        if (hits.F < 2)
            lookupFailed(dialogs, hits.F);
        return;
    }
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        if (sectionPoint(i, X, MasX, MasY, MasZ, y, z))
            hits.add(y, z);
        // Stopping at the second hit matters because a third add would overwrite the second pair.
        if (hits.F == 2)
            return;
    }
    lookupFailed(dialogs, hits.F);
}

void Вычисление_прогиба(Dialogs& dialogs, double& V, const double& Xmin, const double& Xmax, const double& Xn,
                        const double& Zn, const double& Xk, const double& Zk, const double& Xt)
{
    if (Xt == Xmin) {
        V = 0;
    } else if (Xmin < Xt && Xt < Xn) {
        // The parabola equals Zn * (1 - (Xt - Xn)² / d), with its vertex at Xn, so it joins the
        // linear part at height Zn. For Xmin = 0, Xn = 10, Zn = 2 and Xt = 5, V = -0.5 + 2 + 0 =
        // 1.5.
        const double d = (Xmin - Xn) * (Xmin - Xn);
        const double A = (-1 * Zn) / d;
        const double B = ((Xmin - 2 * Xn) * (Zn * Xmin)) / d;
        const double C = (2 * Xn * Zn) / d;
        V = A * Xt * Xt + C * Xt + B;
    } else if (Xt == Xn) {
        V = Zn;
    } else if (Xn < Xt && Xt < Xk) {
        V = Zn + (Xt - Xn) * (Zk - Zn) / (Xk - Xn);
    } else if (Xt == Xk) {
        V = Zk;
    } else if (Xk < Xt && Xt < Xmax) {
        // Mirror of the first parabola, with its vertex at Xk. For Xk = 30, Xmax = 50, Zk = 3 and
        // Xt = 40, V = -12 + 18 - 3.75 = 2.25.
        const double e = (Xk - Xmax) * (Xk - Xmax);
        const double A = (-1 * Zk) / e;
        const double B = ((Xmax - 2 * Xk) * (Xmax * Zk)) / e;
        const double C = (2 * Zk * Xk) / e;
        V = A * Xt * Xt + C * Xt + B;
    } else if (Xt == Xmax) {
        V = 0;
    } else {
        // A NaN Xt also ends here, since every comparison with it is false; V keeps its old value.
        dialogs.message(msg::kDeflectionOutside, MessageStyle::Information, msg::kTitleErrorMessage);
    }
}

void Выч3Точки(Dialogs& dialogs, double& Ys, double& Zs, const double& Y1, const double& Z1, const double& Y2,
               const double& Z2, const double& V)
{
    const double mY = (Y1 + Y2) / 2;
    const double mZ = (Z1 + Z2) / 2;
    const double d = std::sqrt((Y2 - Y1) * (Y2 - Y1) + (Z2 - Z1) * (Z2 - Z1));
    // Coinciding points give the chord no direction, so no perpendicular exists.
    if (d == 0) {
        dialogs.message(msg::kThirdPointZero, MessageStyle::Information, msg::kTitleProgramFaultNoMark);
        return;
    }
    // s and t are the Y and Z parts of a vector of length V across the chord. For (0, 0)-(8, 6)
    // and V = 5, d = 10, s = 3 and t = 4, giving the point (1, 7).
    const double s = std::fabs(Z2 - Z1) * V / d;
    const double t = std::fabs(Y2 - Y1) * V / d;
    Ys = Z2 > Z1 ? mY - s : mY + s;
    Zs = mZ + t;
}

void ВычпарамОкружности(Dialogs& dialogs, double& R, double& Y0, double& Z0, const double& Y1, const double& Z1,
                        const double& Y2, const double& Z2, const double& Yc, const double& Zc)
{
    // D1 is zero when the three points lie on one line or two coincide. For (0, 0), (8, 0) and (4,
    // 2), D1 = -32 and y0 = -128 / -32 = 4.
    const double D1 = (Z2 - Z1) * (2 * Yc) + (Zc - Z2) * (2 * Y1) + (Z1 - Zc) * (2 * Y2);
    if (D1 == 0) {
        dialogs.message(msg::kCircleZero1, MessageStyle::Information, msg::kTitleProgramError);
        return;
    }
    const double q2 = Z2 * Z2 + Y2 * Y2;
    const double qc = Yc * Yc + Zc * Zc;
    const double q1 = Y1 * Y1 + Z1 * Z1;
    const double y0 = (q2 * (Z1 - Zc) + qc * (Z2 - Z1) + q1 * (Zc - Z2)) / D1;
    // Y0 is stored before D2 is tested, so a zero D2 leaves Y0 new while Z0 and R keep their old
    // values.
    Y0 = y0;
    const double D2 = (Y2 - Y1) * (2 * Zc) + (Yc - Y2) * (2 * Z1) + (Y1 - Yc) * (2 * Z2);
    if (D2 == 0) {
        dialogs.message(msg::kCircleZero2, MessageStyle::Information, msg::kTitleProgramError);
        return;
    }
    const double z0 = (q2 * (Y1 - Yc) + qc * (Y2 - Y1) + q1 * (Yc - Y2)) / D2;
    Z0 = z0;
    // No root is taken: the example above has z0 = -3 and R = 9 + 16 = 25.
    R = (Z1 - z0) * (Z1 - z0) + (Y1 - y0) * (Y1 - y0);
}

void ВычШагаТек(double& Sh, std::int16_t& N, const double& Y1, const double& Y2, const double& Zad)
{
    const double a = std::fabs(Y1 - Y2);
    const double b = a / Zad;
    if (b >= 5) {
        // A count that leaves 16 bits is not formed at all; the generator
        // refuses such a cross-section before it gets here.
        if (!(b < kMaxStepRatio))
            return;
        // b is below 32766, so c is at most 32765 and c + 2 still fits 16 bits.
        const auto c = static_cast<std::int16_t>(std::floor(b));
        N = static_cast<std::int16_t>(c + 1);
        // c + 2 exceeds b, which keeps Sh below Zad. For a = 23 and Zad = 4, c = 5, N = 6 and Sh =
        // 23 / 7.
        Sh = a / (c + 2);
    } else {
        // Five steps are the minimum, even for a narrow section: a = 10 and Zad = 5 give Sh = 2.
        N = 4;
        Sh = a / 5;
    }
}
