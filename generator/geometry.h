#pragma once

// Geometry of one cross-section of the trace (a plane of constant X): the two
// side points on the inner contour, the deflection of the arc, the third point,
// the circle and the Y steps. Every procedure takes its arguments by reference;
// on a degenerate input it shows its message box and returns without writing
// its outputs, and the caller goes on with the values its variables hold.

#include "dialogs.h"
#include "sectionindex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The first two points, in point order, where the plane of constant X meets the polyline MasX/MasY/MasZ of K points.
/// index, when given, must index MasX and K; it speeds up the search only.
void ВыдачаY1Z1Y2Z2(Dialogs& dialogs, const double& X, double& Yvr1, double& Zvr1, double& Yvr2, double& Zvr2,
                    const std::vector<double>& MasX, const std::vector<double>& MasY, const std::vector<double>& MasZ,
                    const std::int32_t& K, const SectionIndex* index = nullptr);

/// The deflection V at Xt: 0 at Xmin, a parabola up to Zn at Xn, linear to Zk at Xk, a parabola down to 0 at Xmax.
void Вычисление_прогиба(Dialogs& dialogs, double& V, const double& Xmin, const double& Xmax, const double& Xn,
                        const double& Zn, const double& Xk, const double& Zk, const double& Xt);

/// The third point of the arc: V away from the middle of the chord (Y1, Z1)-(Y2, Z2), on the side of larger Z.
void Выч3Точки(Dialogs& dialogs, double& Ys, double& Zs, const double& Y1, const double& Z1, const double& Y2,
               const double& Z2, const double& V);

/// The centre (Y0, Z0) and the squared radius R of the circle through (Y1, Z1), (Y2, Z2) and (Yc, Zc).
void ВычпарамОкружности(Dialogs& dialogs, double& R, double& Y0, double& Z0, const double& Y1, const double& Z1,
                        const double& Y2, const double& Z2, const double& Yc, const double& Zc);

/// The Y step Sh and last step index N that cut the extent from Y1 to Y2 into N + 1 equal steps shorter than Zad.
void ВычШагаТек(double& Sh, std::int16_t& N, const double& Y1, const double& Y2, const double& Zad);

/// Largest Y extent / Zad that ВычШагаТек can divide: floor of it plus 2 intervals must fit 16 bits.
inline constexpr double kMaxStepRatio = 32766;
