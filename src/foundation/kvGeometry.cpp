/*
 * Measures lengths and angles on points and compares them within tolerances. Degenerate input such
 * as a zero-length vector gets a fixed answer or comes back unchanged instead of raising an error.
 * FloatMod does the reduction for the routines that wrap or compare angles, and SinCosQuarterExact
 * asks QuarterTurnSinCos for exact values before it turns to the library sine and cosine.
 */
#include "foundation/kvGeometry.h"

#include <limits>
#include <numbers>

namespace {

double EpsOrDefault(double Eps) {
  return Eps == 0 ? 1e-9 : Eps;
}

} // namespace

TPoint MiddleTPoint(const TPoint& A, const TPoint& B) {
  // Halves go to even, the engine's rounding.
  return {int32_t(std::nearbyint((double(A.X) + B.X) / 2)),
          int32_t(std::nearbyint((double(A.Y) + B.Y) / 2))};
}

TFPoint ReciprocalFPoint(const TFPoint& P) {
  // A single zero coordinate makes the whole result {1, 1, 1}: (2, 0, 4) does not give 0.5 and
  // 0.25 for the others.
  if (P.X == 0 || P.Y == 0 || P.Z == 0) return {1, 1, 1};
  return {1 / P.X, 1 / P.Y, 1 / P.Z};
}

TFPoint NormalizeFPoint(const TFPoint& P) {
  double L = std::sqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z);
  // The negated test also catches a NaN length; such vectors, zero ones and those whose squares
  // overflow come back as they are, so the result need not have length 1.
  if (!(L > 0) || !std::isfinite(L)) return P;
  return {P.X / L, P.Y / L, P.Z / L};
}

TFPoint GetDirectionVector(const TFPoint& A, const TFPoint& B) {
  TFPoint D = SubFPoint(B, A);
  double L2 = DotFPoint(D, D);
  if (!(L2 > 0)) return {};
  double L = std::sqrt(L2);
  return {D.X / L, D.Y / L, D.Z / L};
}

double DistanceFPoint2D(const TFPoint& A, const TFPoint& B) {
  double D2 = SquaredDistanceFPoint2D(A, B);
  // Since the cut is on the square, distances up to about 3.2e-5 come out as 0.
  return D2 <= 1e-9 ? 0 : std::sqrt(D2);
}

double DistanceTPoint(const TPoint& A, const TPoint& B) {
  double D2 = SquaredDistanceTPoint(A, B);
  return D2 <= 1e-9 ? 0 : std::sqrt(D2);
}

double FPointLength(const TFPoint& P) {
  double D2 = DotFPoint(P, P);
  return D2 <= 1e-9 ? 0 : std::sqrt(D2);
}

double HypotSafe(double A, double B) {
  double R = std::sqrt(std::fabs(A * A + B * B));
  return std::isfinite(R) ? R : 0;
}

double SafeSqrt(double X) {
  return X <= 1e-9 ? 0 : std::sqrt(X);
}

double ArcLength(double Radius, double A1, double A2) {
  return std::fabs(A2 - A1) * Radius * DegToRadFactor;
}

double CircleLength(double Radius) {
  return 2 * std::numbers::pi * Radius;
}

double FloatMod(double X, double Y) {
  if (Y == 0 || !std::isfinite(X) || !std::isfinite(Y)) return X;
  // Truncation goes toward zero, so a negative angle stays negative: -370 with 360 gives -10, not
  // 350.
  return X - Y * std::trunc(X / Y);
}

bool ReduceAngle(double& Angle, bool ARadians) {
  // Written as a negation so that NaN is refused too; Angle then keeps its value.
  if (!(std::fabs(Angle) < 2147483647.0)) return false;
  Angle = FloatMod(Angle, ARadians ? 2 * std::numbers::pi : 360);
  return true;
}

bool IsEqualAngles(double A1, double A2) {
  return FloatMod(std::fabs(A2 - A1), 360) < 1e-9;
}

TkvArcR ReduceArcAngles(const TkvArcR& Arc) {
  TkvArcR R = Arc;
  R.AngleS = FloatMod(R.AngleS, 360);
  // An end of exactly 360 is kept, so a full circle from 0 to 360 does not collapse to an empty
  // arc.
  if (R.AngleE > 360) R.AngleE = FloatMod(R.AngleE, 360);
  return R;
}

double SafeArcSin(double X) {
  // Rounding can push a sine slightly past 1, where asin would give NaN, so the ends are clamped
  // first.
  if (X >= 1) return std::numbers::pi / 2;
  if (X <= -1) return -std::numbers::pi / 2;
  if (std::isnan(X)) return 0;
  return std::asin(X);
}

int SignEps(double X) {
  if (X > 1e-9) return 1;
  if (X < -1e-9) return -1;
  return 0;
}

double AngleOfXY(double X, double Y) {
  if (std::fabs(X) < 1e-9) return Y >= 0 ? 90 : 270;
  // The absolute values give an angle in the first quadrant, which the signs then mirror into
  // place: (-1, -1) gives 45, then 225.
  double R = std::atan(std::fabs(Y) / std::fabs(X)) * RadToDegFactor;
  if (X >= 0) return Y >= 0 ? R : 360 - R;
  return Y >= 0 ? 180 - R : 180 + R;
}

double GetAngleOfVector(const TFPoint& P1, const TFPoint& P2, int Unit, double Eps, int SignX,
                        int SignY) {
  static constexpr double HalfTurn[2] = {180, std::numbers::pi};
  static constexpr double QuarterTurn[2] = {90, std::numbers::pi / 2};
  static constexpr double Factor[2] = {180 / std::numbers::pi, 1};
  static constexpr double FullTurn[2] = {360, 2 * std::numbers::pi};
  int U = Unit == 1 ? 1 : 0;
  double dX = SignX * (P2.X - P1.X);
  double dY = SignY * (P2.Y - P1.Y);
  // Avoids dividing by a tiny dX. Coincident points land here as well and answer a quarter turn.
  if (std::fabs(dX) <= Eps) return dY < 0 ? QuarterTurn[U] + HalfTurn[U] : QuarterTurn[U];
  double R = std::atan(std::fabs(dY) / std::fabs(dX)) * Factor[U];
  if (dX >= 0 && dY < 0) {
    R = FullTurn[U] - R;
    // A dY just below zero makes R round to a full turn; folding it to 0 keeps the result below
    // 360 degrees or 2pi.
    if (R > FullTurn[U] || IsEqualRelative(R, FullTurn[U], 1e-9)) R = 0;
  } else if (dX < 0 && dY >= 0) {
    R = HalfTurn[U] - R;
  } else if (dX < 0 && dY < 0) {
    R = HalfTurn[U] + R;
  }
  return R;
}

bool QuarterTurnSinCos(double AngleRad, double Eps, double& Sin, double& Cos) {
  double Q = AngleRad / (std::numbers::pi / 2);
  double N = std::trunc(Q);
  double F = Q - N;
  bool Exact;
  // An angle just short of a quarter turn truncates to the number before it: Q = 0.9999999999999
  // gives N = 0 and F near 1, so N moves one step away from zero.
  if (std::fabs(1 - std::fabs(F)) < Eps) {
    N += F < 0 ? -1 : 1;
    Exact = true;
  } else {
    Exact = std::fabs(F) < Eps;
  }
  if (!Exact) return false;
  // fmod keeps the sign of N, hence the negative cases; 3 and -1 share the default. Taking it
  // before the cast keeps large turn counts within int.
  switch (int(std::fmod(N, 4.0))) {
  case 0:
    Sin = 0;
    Cos = 1;
    break;
  case 1:
  case -3:
    Sin = 1;
    Cos = 0;
    break;
  case 2:
  case -2:
    Sin = 0;
    Cos = -1;
    break;
  default:
    Sin = -1;
    Cos = 0;
    break;
  }
  return true;
}

void SinCosQuarterExact(double AngleRad, double Eps, double& Sin, double& Cos) {
  if (!std::isfinite(AngleRad)) {
    Sin = 0;
    Cos = 1;
    return;
  }
  if (QuarterTurnSinCos(AngleRad, Eps, Sin, Cos)) return;
  Sin = std::sin(AngleRad);
  Cos = std::cos(AngleRad);
}

bool IsEqualFPoints(const TFPoint& A, const TFPoint& B, double Eps) {
  Eps = EpsOrDefault(Eps);
  // A difference of exactly Eps counts as equal here, while the 2D comparisons below are strict.
  return std::fabs(A.X - B.X) <= Eps && std::fabs(A.Y - B.Y) <= Eps && std::fabs(A.Z - B.Z) <= Eps;
}

bool IsEqualFPoints2D(const TFPoint& A, const TFPoint& B, double Eps) {
  Eps = EpsOrDefault(Eps);
  return std::fabs(A.X - B.X) < Eps && std::fabs(A.Y - B.Y) < Eps;
}

bool IsEqualF2DPoints(const TF2DPoint& A, const TF2DPoint& B, double Eps) {
  Eps = EpsOrDefault(Eps);
  return std::fabs(A.X - B.X) < Eps && std::fabs(A.Y - B.Y) < Eps;
}

bool IsEqualFPointsTol(const TFPoint& A, const TFPoint& B, const TFPoint& Tol) {
  return std::fabs(A.X - B.X) < Tol.X && std::fabs(A.Y - B.Y) < Tol.Y &&
         std::fabs(A.Z - B.Z) < Tol.Z;
}

bool IsMaxDouble(double X) {
  return IsEqualRelativeExt(std::numeric_limits<double>::max(), X, 1e-9);
}

bool IsBadPoint(const TFPoint& P) {
  return IsMaxDouble(P.X) && IsMaxDouble(P.Y) && IsMaxDouble(P.Z);
}

bool IsBadPoint2D(const TFPoint& P) {
  return IsMaxDouble(P.X) && IsMaxDouble(P.Y);
}
