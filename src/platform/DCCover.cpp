// Whether a stroke covers the whole surface, decided on the figure without stroking it: a pen
// many times larger than the surface need not be traced around a path of millions of pixels.
#include "platform/DCFigure.h"

#include <algorithm>
#include <cmath>

namespace {

// Halvings of the figure's curves at most; past them a curve counts as leaving the reach.
constexpr int kMaxHalvings = 65536;

class TCoverWalk {
public:
  TCoverWalk(const TFigure::TCorners& C, double Radius, double Gap)
      : FC(C), FR(Radius), FGap(Gap) {}

  // Each answers true once the pieces within reach prove the surface covered.
  bool Line(double X0, double Y0, double X1, double Y1);
  bool Curve(const double (&X)[4], const double (&Y)[4]);
  void Break() { FRun = 0; }

private:
  bool Inside(double X, double Y) const {
    for (int I = 0; I < 4; ++I)
      if (!(std::hypot(X - FC.X[I], Y - FC.Y[I]) <= FR)) return false;
    return true;
  }
  // True when the box of the points lies beyond the reach of some corner.
  bool Beyond(const double (&X)[4], const double (&Y)[4]) const;
  bool Add(double Length) {
    FRun += Length;
    return FRun > FGap;
  }
  bool Halve(const double (&X)[4], const double (&Y)[4], int Depth);

  const TFigure::TCorners& FC;
  double FR, FGap;
  double FRun = 0; // length of the pieces in reach, one after the other, up to here
  int FHalvings = 0;
};

bool TCoverWalk::Line(double X0, double Y0, double X1, double Y1) {
  // The part [T0, T1] of the segment within reach of every corner.
  const double DX = X1 - X0, DY = Y1 - Y0, A = DX * DX + DY * DY;
  double T0 = 0, T1 = 1;
  for (int I = 0; I < 4 && T0 <= T1; ++I) {
    const double EX = X0 - FC.X[I], EY = Y0 - FC.Y[I];
    const double B = EX * DX + EY * DY, C = EX * EX + EY * EY - FR * FR;
    if (A == 0) {
      if (!(C <= 0)) T0 = 2;
      continue;
    }
    const double D = B * B - A * C;
    if (!(D >= 0)) {
      T0 = 2;
      continue;
    }
    const double S = std::sqrt(D);
    T0 = std::max(T0, (-B - S) / A), T1 = std::min(T1, (-B + S) / A);
  }
  if (!(T0 <= T1)) {
    Break();
    return false;
  }
  if (T0 > 0) Break(); // the pieces before are not joined to this part
  const bool Covered = Add((T1 - T0) * std::sqrt(A));
  if (T1 < 1) Break();
  return Covered;
}

bool TCoverWalk::Beyond(const double (&X)[4], const double (&Y)[4]) const {
  const auto [X0, X1] = std::minmax({X[0], X[1], X[2], X[3]});
  const auto [Y0, Y1] = std::minmax({Y[0], Y[1], Y[2], Y[3]});
  for (int I = 0; I < 4; ++I) {
    const double DX = std::max({X0 - FC.X[I], FC.X[I] - X1, 0.0});
    const double DY = std::max({Y0 - FC.Y[I], FC.Y[I] - Y1, 0.0});
    if (std::hypot(DX, DY) > FR) return true;
  }
  return false;
}

bool TCoverWalk::Curve(const double (&X)[4], const double (&Y)[4]) {
  return Halve(X, Y, 0);
}

bool TCoverWalk::Halve(const double (&X)[4], const double (&Y)[4], int Depth) {
  // The reach is convex: a curve whose control points lie in it lies in it, no shorter than its
  // chord.
  if (Inside(X[0], Y[0]) && Inside(X[1], Y[1]) && Inside(X[2], Y[2]) && Inside(X[3], Y[3]))
    return Add(std::hypot(X[3] - X[0], Y[3] - Y[0]));
  if (Beyond(X, Y) || Depth >= 40 || ++FHalvings > kMaxHalvings) {
    Break();
    return false;
  }
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  return Halve(L[0], L[1], Depth + 1) || Halve(R[0], R[1], Depth + 1);
}

} // namespace

bool TFigure::StrokeCovers(const TCorners& Corners, double Radius, double Gap) const {
  if (!(Radius > 0) || !(Gap >= 0) || !std::isfinite(Gap)) return false;
  // A disc narrower than the surface's diagonals covers it from nowhere (the common case: pens
  // are thin).
  const double Diagonal =
      std::max(std::hypot(Corners.X[3] - Corners.X[0], Corners.Y[3] - Corners.Y[0]),
               std::hypot(Corners.X[2] - Corners.X[1], Corners.Y[2] - Corners.Y[1]));
  if (!(2 * Radius >= Diagonal)) return false;
  TCoverWalk Walk(Corners, Radius, Gap);
  const double* P = Pts.data();
  double CX = 0, CY = 0, SX = 0, SY = 0; // current point, start of the sub-path
  bool Covered = false;
  for (TOp Op : Ops) {
    switch (Op) {
    case opMove:
      Walk.Break();
      CX = SX = P[0], CY = SY = P[1];
      P += 2;
      break;
    case opLine:
      Covered = Walk.Line(CX, CY, P[0], P[1]);
      CX = P[0], CY = P[1];
      P += 2;
      break;
    case opCurve: {
      const double X[4] = {CX, P[0], P[2], P[4]}, Y[4] = {CY, P[1], P[3], P[5]};
      Covered = Walk.Curve(X, Y);
      CX = P[4], CY = P[5];
      P += 6;
      break;
    }
    case opClose:
      Covered = Walk.Line(CX, CY, SX, SY);
      CX = SX, CY = SY;
      break;
    }
    if (Covered) return true;
  }
  return false;
}
