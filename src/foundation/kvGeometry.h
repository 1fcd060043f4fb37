#pragma once
// Point and vector arithmetic, distances, angles and tolerance predicates on the geometry records.
// Nothing here keeps state, allocates or raises.
#include "foundation/kvConsts.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

// Point and vector arithmetic.
inline TFPoint AddFPoint(const TFPoint& A, const TFPoint& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
inline TFPoint SubFPoint(const TFPoint& A, const TFPoint& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
inline TFPoint MulFPoint(const TFPoint& A, const TFPoint& B) {
  return {A.X * B.X, A.Y * B.Y, A.Z * B.Z};
}
inline TFPoint AddFPoint2D(const TFPoint& A, const TFPoint& B) {
  return {A.X + B.X, A.Y + B.Y, 0};
}
inline TFPoint SubFPoint2D(const TFPoint& A, const TFPoint& B) {
  return {A.X - B.X, A.Y - B.Y, 0};
}
inline TFPoint MiddleFPoint2D(const TFPoint& A, const TFPoint& B) {
  return {(A.X + B.X) / 2, (A.Y + B.Y) / 2, 0};
}
inline TFPoint MiddleFPoint(const TFPoint& A, const TFPoint& B) {
  return {(A.X + B.X) / 2, (A.Y + B.Y) / 2, (A.Z + B.Z) / 2};
}
inline TF2DPoint AddF2DPoint(const TF2DPoint& A, const TF2DPoint& B) {
  return {A.X + B.X, A.Y + B.Y};
}
inline TPoint AddTPoint(const TPoint& A, const TPoint& B) {
  return {A.X + B.X, A.Y + B.Y};
}
inline TPoint SubTPoint(const TPoint& A, const TPoint& B) {
  return {A.X - B.X, A.Y - B.Y};
}
TPoint MiddleTPoint(const TPoint& A, const TPoint& B);
inline TFPoint AbsFPoint(const TFPoint& P) {
  return {std::fabs(P.X), std::fabs(P.Y), std::fabs(P.Z)};
}
inline TFPoint NegateFPoint(const TFPoint& P) {
  return {-P.X, -P.Y, -P.Z};
}
inline TFPoint ReflectFPoint(const TFPoint& P, const TFPoint& C) {
  return {C.X + (C.X - P.X), C.Y + (C.Y - P.Y), C.Z + (C.Z - P.Z)};
}
TFPoint ReciprocalFPoint(const TFPoint& P);
inline TFPoint ScaleFPoint(const TFPoint& P, double S) {
  return {P.X * S, P.Y * S, P.Z * S};
}
inline TF2DPoint ScaleF2DPoint(const TF2DPoint& P, double S) {
  return {P.X * S, P.Y * S};
}
inline double DotFPoint(const TFPoint& A, const TFPoint& B) {
  return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
inline TFPoint CrossFPoint(const TFPoint& A, const TFPoint& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline double CrossFPoint2D(const TFPoint& A, const TFPoint& B) {
  return A.X * B.Y - A.Y * B.X;
}
TFPoint NormalizeFPoint(const TFPoint& P);
TFPoint GetDirectionVector(const TFPoint& A, const TFPoint& B);
inline void RotateF2DPointCW90(TF2DPoint& P) {
  double X = P.X;
  P.X = P.Y;
  P.Y = -X;
}
inline bool IsScaled(const TFPoint& S) {
  return S.X != 1 || S.Y != 1 || S.Z != 1;
}
inline bool IsNonDefaultExtrusion(const TFPoint& N) {
  return N.X != 0 || N.Y != 0 || N.Z != 1;
}
inline void SwapFPoints(TFPoint& A, TFPoint& B) {
  std::swap(A, B);
}
inline void SwapF2DPoints(TF2DPoint& A, TF2DPoint& B) {
  std::swap(A, B);
}
inline void SwapDoubles(double& A, double& B) {
  std::swap(A, B);
}
inline void SwapValues64(int64_t& A, int64_t& B) {
  std::swap(A, B);
}
inline double MaxOfDoubles(double A, double B) {
  return A > B ? A : B;
}
inline double MinOfDoubles(double A, double B) {
  return A < B ? A : B;
}
inline int32_t MaxOfIntegers(int32_t A, int32_t B) {
  return A > B ? A : B;
}
inline int32_t MinOfIntegers(int32_t A, int32_t B) {
  return A < B ? A : B;
}

// Distances and lengths. The cut at 1e-9 applies to the squared value.
inline double SquaredDistanceFPoint(const TFPoint& A, const TFPoint& B) {
  double dX = A.X - B.X, dY = A.Y - B.Y, dZ = A.Z - B.Z;
  return dX * dX + dY * dY + dZ * dZ;
}
inline double SquaredDistanceFPoint2D(const TFPoint& A, const TFPoint& B) {
  double dX = A.X - B.X, dY = A.Y - B.Y;
  return dX * dX + dY * dY;
}
inline double SquaredDistanceF2DPoint(const TF2DPoint& A, const TF2DPoint& B) {
  double dX = A.X - B.X, dY = A.Y - B.Y;
  return dX * dX + dY * dY;
}
inline double SquaredDistanceTPoint(const TPoint& A, const TPoint& B) {
  double dX = double(A.X) - B.X, dY = double(A.Y) - B.Y;
  return dX * dX + dY * dY;
}
double DistanceFPoint2D(const TFPoint& A, const TFPoint& B);
double DistanceTPoint(const TPoint& A, const TPoint& B);
double FPointLength(const TFPoint& P);
double HypotSafe(double A, double B);
double SafeSqrt(double X);

// Angles; degrees unless a name or argument says radians.
inline double DegreesToRadians(double A) {
  return A * DegToRadFactor;
}
inline double RadiansToDegrees(double A) {
  return A * RadToDegFactor;
}
double ArcLength(double Radius, double A1, double A2);
double CircleLength(double Radius);
// X - Y*Trunc(X/Y): keeps the sign of X. A zero Y answers X.
double FloatMod(double X, double Y);
bool ReduceAngle(double& Angle, bool ARadians = false);
bool IsEqualAngles(double A1, double A2);
TkvArcR ReduceArcAngles(const TkvArcR& Arc);
double SafeArcSin(double X);
int SignEps(double X);
double AngleOfXY(double X, double Y);
// Unit 0: degrees in [0, 360); Unit 1: radians in [0, 2pi).
double GetAngleOfVector(const TFPoint& P1, const TFPoint& P2, int Unit = 0, double Eps = 1e-9,
                        int SignX = 1, int SignY = 1);
// Sine and cosine with exact values at whole quarter turns (within Eps quarter turns).
void SinCosQuarterExact(double AngleRad, double Eps, double& Sin, double& Cos);
// The exact sine and cosine when the finite AngleRad is a whole quarter turn within Eps quarter
// turns; False otherwise (Sin and Cos untouched).
bool QuarterTurnSinCos(double AngleRad, double Eps, double& Sin, double& Cos);
// False only where QuarterTurnSinCos would answer False: a product by the reciprocal of a
// quarter turn stands in for its quotient (the two differ by a few units in the last place,
// far inside the margin), so that only angles near a quarter turn pay for the exact test.
inline bool MayBeQuarterTurn(double AngleRad, double Eps) {
  const double Q = AngleRad * (2 / std::numbers::pi);
  if (!(std::fabs(Q) < 1e12)) return true;
  // Q to the nearest whole number as std::nearbyint gives it (below 2^51 the sum has no
  // fraction bits left), without its library call and rounding-mode switch on every point.
  constexpr double Shift = 0x1.8p52;
  const double Off = std::fabs(Q - ((Q + Shift) - Shift));
  return Off < 2 * Eps + 1e-15 * (1 + std::fabs(Q));
}

// The sines and cosines SinCosQuarterExact gives the angles Start + I * Step, I = 0, 1, 2 ...,
// made by turning the last pair by the step: two sines and cosines for a whole run instead of
// one per angle. Quarter turns come out exact as there; every other step adds an error of a
// few units in the last place, far below anything a drawing or a box can show.
// The members are set through locals only: their addresses never escape, so a run kept on the
// stack stays in registers.
class TSinCosSteps {
public:
  TSinCosSteps(double AStart, double AStep) : FStart(AStart), FStep(AStep) {
    double S, C;
    SinCosQuarterExact(AStart, Eps, S, C);
    FSin = S;
    FCos = C;
    SinCosQuarterExact(AStep, Eps, S, C);
    FSinD = S;
    FCosD = C;
  }
  double Sin() const { return FSin; }
  double Cos() const { return FCos; }
  void Next() {
    ++FIndex;
    const double A = FStart + FIndex * FStep;
    double QS, QC;
    if (std::isfinite(A) && MayBeQuarterTurn(A, Eps) && QuarterTurnSinCos(A, Eps, QS, QC)) {
      FSin = QS;
      FCos = QC;
      return;
    }
    const double S = FSin * FCosD + FCos * FSinD;
    FCos = FCos * FCosD - FSin * FSinD;
    FSin = S;
  }

private:
  static constexpr double Eps = 1e-12;
  double FStart, FStep;
  int32_t FIndex = 0;
  double FSin, FCos, FSinD, FCosD;
};

// Tolerance predicates. An Eps of 0 means 1e-9.
inline bool IsAlmostZero(double X) {
  return std::fabs(X) < 1e-9;
}
inline bool IsAbsLess(double X, double Tol) {
  return std::fabs(X) < Tol;
}
bool IsEqualFPoints(const TFPoint& A, const TFPoint& B, double Eps = 0);
bool IsEqualFPoints2D(const TFPoint& A, const TFPoint& B, double Eps = 0);
bool IsEqualF2DPoints(const TF2DPoint& A, const TF2DPoint& B, double Eps = 0);
bool IsEqualFPointsTol(const TFPoint& A, const TFPoint& B, const TFPoint& Tol);
inline bool IsEqualTPoints(const TPoint& A, const TPoint& B) {
  return A.X == B.X && A.Y == B.Y;
}
bool IsMaxDouble(double X);
bool IsBadPoint(const TFPoint& P);
bool IsBadPoint2D(const TFPoint& P);
inline double GetScaledEps(double X) {
  return X * 1e-9 > 1e-9 ? X * 1e-9 : 1e-9;
}
