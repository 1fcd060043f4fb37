/*
 * Solves plane geometry on lines, circles, arcs and ellipses, mainly in X and Y: crossings,
 * perpendicular feet, tangents and angles. Functions returning int give a point count or a
 * position code, and pointer outputs may be null. The arc functions solve the full circle first,
 * then filter the points by angle range or segment and move the survivors forward, so that the
 * first outputs up to the count are the valid ones.
 */
#include "foundation/kvIntersections.h"

#include <algorithm>
#include <limits>

namespace {

// Marks a side without a crossing in ClipLineByRect; being the largest X, it sorts behind every
// real point.
constexpr double kMaxDouble = std::numeric_limits<double>::max();

bool InUnitRange(double T) {
  return T > -1e-9 && T < 1 + 1e-9;
}

// Crossing parameter of P1-P2 with P3-P4; false when parallel within Tol.
bool CrossParams(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                 double Tol, double& T, double& U) {
  // Den is the cross product of the two directions. For (0,0)-(2,0) and (1,-1)-(1,1) it is 4, and
  // T and U are both 0.5, the middle of each segment.
  double d1x = P2.X - P1.X, d1y = P2.Y - P1.Y, d2x = P4.X - P3.X, d2y = P4.Y - P3.Y;
  double Den = d1x * d2y - d2x * d1y;
  // The test for zero protects the division when Tol is 0; the negated comparison also rejects
  // NaN.
  if (Den == 0 || !(std::fabs(Den) >= Tol)) return false;
  T = (d2x * (P1.Y - P3.Y) - (P1.X - P3.X) * d2y) / Den;
  U = (d1x * (P1.Y - P3.Y) - (P1.X - P3.X) * d1y) / Den;
  return true;
}

TFPoint PointAt(const TFPoint& P1, const TFPoint& P2, double T) {
  return {P1.X + T * (P2.X - P1.X), P1.Y + T * (P2.Y - P1.Y), 0};
}

double Hypot2D(const TFPoint& A, const TFPoint& B) {
  return std::hypot(B.X - A.X, B.Y - A.Y);
}

// Arc angles outside [0, 360] are brought into it; 0..360 stays a full turn.
double ReduceOutsideTurn(double A) {
  if (A >= 0 && A <= 360) return A;
  A = FloatMod(A, 360);
  return A < 0 ? A + 360 : A;
}

// Tests the direction from the centre only; the distance is left to the caller.
bool AngleOnArc(const TkvArcR& Arc, const TFPoint& P) {
  return IsAngleInRange(GetAngleOfVector(Arc.Center, P), ReduceOutsideTurn(Arc.AngleS),
                        ReduceOutsideTurn(Arc.AngleE));
}

// Outputs beyond Count are left untouched.
void WritePoints(int Count, const TFPoint& P1, const TFPoint& P2, TFPoint* Out1, TFPoint* Out2) {
  if (Count >= 1 && Out1) *Out1 = P1;
  if (Count >= 2 && Out2) *Out2 = P2;
}

// Compacts P in place and keeps the order. N never runs ahead of i, so no point is overwritten
// before it is tested. Keep is a plain function pointer, so what it needs travels through Ctx.
int KeepPoints(int Count, TFPoint (&P)[2], bool (*Keep)(const void*, const TFPoint&),
               const void* Ctx) {
  int N = 0;
  for (int i = 0; i < Count && i < 2; ++i)
    if (Keep(Ctx, P[i])) P[N++] = P[i];
  return N;
}

} // namespace

// Cross is also written when the lines meet outside the segments and the result is false. It stays
// unwritten for parallel segments and for one of zero length.
bool IsCrossSegments(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                     TFPoint* Cross) {
  double T, U;
  // Parallel when the sine of the angle between them is below 1e-9, whatever their size.
  const double Tol = 1e-9 * Hypot2D(P1, P2) * Hypot2D(P3, P4);
  if (!CrossParams(P1, P2, P3, P4, Tol, T, U)) return false;
  if (Cross) *Cross = PointAt(P1, P2, T);
  return InUnitRange(T) && InUnitRange(U);
}

// Tol is compared with the cross product itself, so unlike in IsCrossSegments it depends on the
// lengths of the lines.
bool IsCrossLinesTol(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                     TFPoint* Cross, double Tol) {
  double T, U;
  if (!CrossParams(P1, P2, P3, P4, Tol, T, U)) return false;
  if (Cross) *Cross = PointAt(P1, P2, T);
  return true;
}

bool IsCrossLines(const TkvLine& Line1, const TkvLine& Line2, TFPoint* Cross) {
  return IsCrossLinesTol(Line1.Point1, Line1.Point2, Line2.Point1, Line2.Point2, Cross, 1e-9);
}

// A line of zero length has a zero cross product and so counts as parallel to any other, for a Tol
// of 0 or more.
bool IsParallel(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                double Tol) {
  double d1x = P2.X - P1.X, d1y = P2.Y - P1.Y, d2x = P4.X - P3.X, d2y = P4.Y - P3.Y;
  return std::fabs(d1x * d2y - d2x * d1y) <= Tol;
}

bool IsParallelLines(const TkvLine& Line1, const TkvLine& Line2, double Tol) {
  return IsParallel(Line1.Point1, Line1.Point2, Line2.Point1, Line2.Point2, Tol);
}

// Code is 1 for a crossing, 0 for parallel lines apart and 2 for coincident lines; Cross holds a
// crossing only with 1. Vertical lines are handled separately because their slope would divide by
// zero.
void IntersectLines2D(const TkvLine& L1, const TkvLine& L2, int& Code, TFPoint& Cross) {
  Cross = {};
  Code = 1;
  bool V1 = IsEqualRelative(L1.Point1.X, L1.Point2.X, 1e-9);
  bool V2 = IsEqualRelative(L2.Point1.X, L2.Point2.X, 1e-9);
  auto Slope = [](const TkvLine& L) {
    return (L.Point2.Y - L.Point1.Y) / (L.Point2.X - L.Point1.X);
  };
  if (V1) {
    Cross.X = L1.Point2.X;
    if (V2) {
      Code = IsEqualRelative(L2.Point1.X, L1.Point1.X, 1e-9) ? 2 : 0;
      return;
    }
    double M2 = Slope(L2);
    Cross.Y = L2.Point1.Y + M2 * (Cross.X - L2.Point1.X);
  } else if (V2) {
    Cross.X = L2.Point1.X;
    double M1 = Slope(L1);
    Cross.Y = L1.Point1.Y + M1 * (Cross.X - L1.Point1.X);
  } else {
    double M1 = Slope(L1), M2 = Slope(L2);
    double K1 = L1.Point1.Y - M1 * L1.Point1.X, K2 = L2.Point1.Y - M2 * L2.Point1.X;
    // Equal slopes leave the intercepts to decide between apart and coincident. For y = x and y =
    // 2 - x the slopes differ, and X = (2 - 0) / (1 + 1) = 1.
    if (IsEqualRelativeExt(M1, M2, 1e-9)) {
      Code = IsEqualRelativeExt(K1, K2, 1e-9) ? 2 : 0;
      return;
    }
    Cross.X = (K2 - K1) / (M1 - M2);
    Cross.Y = K1 + M1 * Cross.X;
  }
}

TFPoint PerpendicularFoot2D(const TkvLine& Line, const TFPoint& Q) {
  const TFPoint &A = Line.Point1, &B = Line.Point2;
  // Also catches a line whose two points coincide, which would make the division below 0 by 0.
  if (IsEqualRelative(A.X, B.X, 1e-9)) return {A.X, Q.Y, A.Z};
  double dx = B.X - A.X, dy = B.Y - A.Y;
  // T is not limited to 0..1, so the foot may lie beyond the ends: for (0,0)-(4,0) and Q = (1,3)
  // it is 4/16, giving (1,0).
  double T = ((Q.X - A.X) * dx + (Q.Y - A.Y) * dy) / (dx * dx + dy * dy);
  return {A.X + T * dx, A.Y + T * dy, Q.Z};
}

// Foot is written even when it lies off the segment and the result is false.
bool PerpendicularFootOnSegment(const TkvLine& Line, const TFPoint& Q, TFPoint* Foot) {
  TFPoint F = PerpendicularFoot2D(Line, Q);
  if (Foot) *Foot = F;
  return IsPointInBox2D(GetSegmentBox(Line), F);
}

// Treats Line as infinite: its ends do not limit the result. Code is the number of distinct points
// found, 0, 1 or 2, and an end of Seg that was not found holds kMaxDouble in X.
void ClipLineByRect(const TFRect& Box, const TkvLine& Line, int& Code, TkvLine& Seg) {
  TFRect B = Box;
  if (B.Top < B.Bottom) std::swap(B.Top, B.Bottom);
  TkvLine Sides[4] = {{{B.Left, B.Bottom, 0}, {B.Left, B.Top, 0}},
                      {{B.Right, B.Bottom, 0}, {B.Right, B.Top, 0}},
                      {{B.Left, B.Bottom, 0}, {B.Right, B.Bottom, 0}},
                      {{B.Left, B.Top, 0}, {B.Right, B.Top, 0}}};
  TFPoint C[4];
  for (int i = 0; i < 4; ++i) {
    int K;
    TFPoint P;
    IntersectLines2D(Line, Sides[i], K, P);
    // The first two sides are vertical and limit Y, the last two horizontal and limit X. A line
    // running along a side gets code 2 there and is dropped; the two sides across it still supply
    // the corners.
    bool Kept =
        K == 1 && (i < 2 ? (P.Y >= B.Bottom && P.Y <= B.Top) : (P.X >= B.Left && P.X <= B.Right));
    C[i] = Kept ? P : TFPoint{kMaxDouble, 0, 0};
  }
  // Sorts the four candidates by X, which moves the misses to the end.
  for (int Pass = 0; Pass < 3; ++Pass)
    for (int i = 0; i < 3; ++i)
      if (C[i + 1].X < C[i].X) std::swap(C[i], C[i + 1]);
  Seg.Point1 = C[0];
  Seg.Point2 = C[3];
  // A corner is found by two sides, so Point2 is the first candidate that differs from Point1. In
  // a box from 0 to 2 the line y = x gives (0,0), (0,0), (2,2), (2,2), and the third is taken.
  for (int i = 1; i < 4; ++i)
    if (std::fabs(C[i].X - C[0].X) >= 1e-6 || std::fabs(C[i].Y - C[0].Y) >= 1e-6) {
      Seg.Point2 = C[i];
      break;
    }
  bool Bad1 = Seg.Point1.X == kMaxDouble, Bad2 = Seg.Point2.X == kMaxDouble;
  Code = !Bad1 && !Bad2 ? 2 : (!Bad1 && Bad2 ? 1 : 0);
}

// Line starts at P and runs in the direction from A to B. Length 0 keeps the length of AB, a
// negative Length reverses the direction, and a nearly zero AB with a nonzero Length gives a line
// of no length.
void MakeParallelLine(const TFPoint& P, const TFPoint& A, const TFPoint& B, double Length,
                      TkvLine& Line) {
  Line.Point1 = P;
  TFPoint D = SubFPoint(B, A);
  if (Length == 0) {
    Line.Point2 = AddFPoint(P, D);
    return;
  }
  double L2 = DotFPoint(D, D);
  if (L2 <= 1e-9) {
    Line.Point2 = P;
    return;
  }
  Line.Point2 = AddFPoint(P, ScaleFPoint(D, Length / std::sqrt(L2)));
}

// With Y up: 0 left of A to B, 1 right, 2 beyond B, 3 behind A, 4 between, 5 at A, 6 at B. For A =
// (0,0) and B = (4,0), (1,1) gives 0, (5,0) gives 2 and (-1,0) gives 3. A Tol of 0 takes a
// tolerance scaled to the length for the side test and compares the ends exactly.
int ClassifyPointToSegment(const TFPoint& P, const TFPoint& A, const TFPoint& B, double Tol) {
  double L = Hypot2D(A, B);
  double T = Tol != 0 ? Tol : GetScaledEps(L);
  // Twice the signed area of the triangle A, B, P, that is the distance from the line times L, so
  // T is not a plain distance.
  double C = (B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X);
  if (C > T) return 0;
  if (C < -T) return 1;
  if ((B.X - A.X) * (P.X - A.X) < 0 || (B.Y - A.Y) * (P.Y - A.Y) < 0) return 3;
  double LP = Hypot2D(A, P);
  if (Tol != 0) {
    if (L <= LP && std::fabs(L - LP) >= Tol) return 2;
    if (std::fabs(P.X - A.X) < Tol && std::fabs(P.Y - A.Y) < Tol) return 5;
    if (std::fabs(B.X - P.X) < Tol && std::fabs(B.Y - P.Y) < Tol) return 6;
  } else {
    if (L < LP) return 2;
    if (P.X == A.X && P.Y == A.Y) return 5;
    if (P.X == B.X && P.Y == B.Y) return 6;
  }
  return 4;
}

// Codes from 2 up are the collinear ones, including points beyond either end.
bool IsPointOnLine(const TFPoint& P, const TFPoint& A, const TFPoint& B, double Tol) {
  return ClassifyPointToSegment(P, A, B, Tol) >= 2;
}

// The second test asks whether P1 lies on the line through P2 and P, since three points are
// collinear in whatever order they are taken. The box test keeps P between the ends.
bool IsPointOnSegmentEx(const TFPoint& P1, const TFPoint& P2, const TFPoint& P, double Tol) {
  return IsPointInBox2D(GetSegmentBox({P1, P2}), P) && IsPointOnLine(P1, P2, P, Tol);
}

bool IsPointOnSegmentRec(const TkvLine& Line, const TFPoint& P, double Tol) {
  return IsPointOnSegmentEx(Line.Point1, Line.Point2, P, Tol);
}

// Expects degrees from 0 to 360. S greater than E runs through 0, so 350 to 10 holds 355 and 5 but
// not 180. Equal ends mean that single direction, not a full turn.
bool IsAngleInRange(double Angle, double S, double E) {
  auto Eq = [](double A, double B) { return IsEqualRelative(A, B, 1e-9); };
  if (Eq(S, E)) return Eq(Angle, E);
  if (S < E) return (Angle >= S && Angle <= E) || Eq(Angle, S) || Eq(Angle, E);
  if ((Angle >= S && Angle <= 360) || (Angle >= 0 && Angle <= E)) return true;
  return Eq(Angle, S) || Eq(Angle, E) || Eq(Angle, 0) || Eq(Angle, 360);
}

bool IsPointOnArc(const TkvArcR& Arc, const TFPoint& P) {
  return IsEqualRelative(Hypot2D(Arc.Center, P), Arc.Radius, 1e-9) && AngleOnArc(Arc, P);
}

// V is the vertex. An arm of nearly zero length counts as acute, because CosAngle2D then returns
// 1.
bool IsAcuteAngle2D(const TFPoint& A, const TFPoint& B, const TFPoint& V) {
  return CosAngle2D(SubFPoint(A, V), SubFPoint(B, V)) > 0;
}

// Returns the number of common points. Circles with the same centre give 0, even when they are
// identical.
int IntersectCircles(const TFPoint& C1, const TFPoint& C2, TFPoint* Out1, double R1, double R2,
                     TFPoint* Out2) {
  double D2 = SquaredDistanceFPoint2D(C1, C2);
  if (D2 <= 1e-9) return 0;
  double D = std::sqrt(D2);
  double UX = (C2.X - C1.X) / D, UY = (C2.Y - C1.Y) / D;
  if (IsEqualRelativeExt(R1 + R2, D, 1e-9)) {
    if (Out1) *Out1 = {C1.X + R1 * UX, C1.Y + R1 * UY, 0};
    return 1;
  }
  if (D >= R1 + R2 || R1 > R2 + D || R2 > R1 + D) return 0;
  if (!Out1 || !Out2) return 2;
  // A is the distance from C1 to the common chord and H half the chord. Two radii of 5 with
  // centres 8 apart give A = 4 and H = 3, so from (0,0) to (8,0) the points are (4,-3) and (4,3).
  double A = (R1 * R1 - R2 * R2 + D2) / (2 * D);
  double H2 = R1 * R1 - A * A;
  // Otherwise one circle touches the other from inside, and the point is taken on the larger
  // circle along the line of centres.
  if (H2 > 1e-9) {
    double MX = C1.X + A * UX, MY = C1.Y + A * UY, H = std::sqrt(H2);
    *Out1 = {MX + UY * H, MY - UX * H, 0};
    *Out2 = {MX - UY * H, MY + UX * H, 0};
    return 2;
  }
  *Out1 = R1 >= R2 ? TFPoint{C1.X + R1 * UX, C1.Y + R1 * UY, 0}
                   : TFPoint{C2.X - R2 * UX, C2.Y - R2 * UY, 0};
  return 1;
}

// Returns the number of roots and leaves the outputs it has none for untouched. A nearly zero A
// makes the equation linear.
int SolveQuadratic(double& X1, double& X2, double A, double B, double C) {
  bool AZero = std::fabs(A) < 1e-9, BZero = std::fabs(B) < 1e-9;
  if (AZero && BZero) return 0;
  if (AZero) {
    X1 = -C / B;
    return 1;
  }
  if (BZero) {
    double Q = -C / A;
    if (!(Q > 0)) return 0;
    X1 = std::sqrt(Q);
    X2 = -X1;
    return 2;
  }
  double Delta = B * B - 4 * A * C;
  // The sign is taken with a tolerance, so a slightly negative discriminant still gives the double
  // root. For x^2 - 3x + 2 it is 1, and the roots are 2 and 1.
  int S = SignEps(Delta);
  if (S < 0) return 0;
  if (S == 0) {
    X1 = -B / (2 * A);
    return 1;
  }
  double R = std::sqrt(Delta);
  X1 = (-B + R) / (2 * A);
  X2 = (-B - R) / (2 * A);
  return 2;
}

// Uses the Radius argument, not Circle.Radius, and ignores the arc angles and the ends of the
// line.
int IntersectCircleLine(const TkvArcR& Circle, const TkvLine& Line, TFPoint* Out1, double Radius,
                        TFPoint* Out2) {
  const TFPoint& C = Circle.Center;
  TFPoint F = PerpendicularFoot2D(Line, C);
  double E = Hypot2D(F, C);
  if (IsEqualRelative(E, Radius, 1e-9)) {
    if (Out1) *Out1 = {F.X, F.Y, 0};
    return 1;
  }
  if (Radius <= E) return 0;
  TFPoint D = SubFPoint(Line.Point2, Line.Point1);
  int K, O;
  // K is the coordinate solved for and O the one that follows from it. Vertical lines swap the
  // two, so that the slope M stays finite.
  if (std::fabs(D.X) >= 1e-9) {
    K = 0;
    O = 1;
  } else if (std::fabs(D.Y) >= 1e-9) {
    K = 1;
    O = 0;
  } else {
    return 0;
  }
  // The line is O = M * K + B, put into the circle equation. For radius 5 about the origin and y =
  // 3 this leaves x^2 - 16 = 0, hence (4,3) and (-4,3).
  double M = D[O] / D[K];
  double B = Line.Point1[O] - M * Line.Point1[K];
  double G = B - C[O];
  double T1 = 0, T2 = 0;
  int N =
      SolveQuadratic(T1, T2, M * M + 1, 2 * (M * G - C[K]), G * G + C[K] * C[K] - Radius * Radius);
  if (N == 0 || !Out1 || !Out2) return N;
  TFPoint P1, P2;
  P1[K] = T1;
  P1[O] = M * T1 + B;
  if (N == 1) {
    P2 = P1;
  } else {
    P2[K] = T2;
    P2[O] = M * T2 + B;
  }
  *Out1 = P1;
  *Out2 = P2;
  return N;
}

// A point of the two full circles is kept only if it lies within both arcs.
int IntersectArcs(const TkvArcR& Arc1, const TkvArcR& Arc2, TFPoint* Out1, TFPoint* Out2) {
  TFPoint P[2];
  int N = IntersectCircles(Arc1.Center, Arc2.Center, &P[0], Arc1.Radius, Arc2.Radius, &P[1]);
  const TkvArcR* Arcs[2] = {&Arc1, &Arc2};
  N = KeepPoints(
      N, P,
      [](const void* Ctx, const TFPoint& Q) {
        auto A = static_cast<const TkvArcR* const*>(Ctx);
        return IsPointOnArc(*A[0], Q) && IsPointOnArc(*A[1], Q);
      },
      Arcs);
  WritePoints(N, P[0], P[1], Out1, Out2);
  return N;
}

int IntersectArcSegment(const TkvArcR& Arc, const TkvLine& Line, TFPoint* Out1, TFPoint* Out2) {
  TFPoint P[2];
  int N = IntersectCircleLine(Arc, Line, &P[0], Arc.Radius, &P[1]);
  if (N == 1) P[1] = P[0];
  std::pair<const TkvArcR*, const TkvLine*> Ctx{&Arc, &Line};
  N = KeepPoints(
      N, P,
      [](const void* C, const TFPoint& Q) {
        auto X = static_cast<const std::pair<const TkvArcR*, const TkvLine*>*>(C);
        // The points already lie on the circle, so the direction alone is tested against the arc.
        return IsPointOnSegmentRec(*X->second, Q, 0) && AngleOnArc(*X->first, Q);
      },
      &Ctx);
  WritePoints(N, P[0], P[1], Out1, Out2);
  return N;
}

// The tangent points also lie on a circle about P whose radius is the tangent length: Radius 3 and
// distance 5 give 4. A P inside or on the circle has none.
int TangentPointsToCircle(const TFPoint& Center, const TFPoint& P, TFPoint* Out1, double Radius,
                          TFPoint* Out2) {
  double D = DistanceFPoint(P, Center, 1e-9);
  if (Radius <= 1e-9 || D <= Radius) return 0;
  TFPoint Q1, Q2;
  int N = IntersectCircles(Center, P, &Q1, Radius, std::sqrt(D * D - Radius * Radius), &Q2);
  WritePoints(N, Q1, Q2, Out1, Out2);
  if (N == 1 && Out2) *Out2 = Q1;
  return N;
}

// Count goes in as the number found and comes out as the number kept. If only Out2 survives it is
// copied to Out1, so callers read the first Count points. The angles are normalised in local
// copies.
void FilterPointsByArcRange(const TFPoint& Center, int& Count, TFPoint& Out1, double StartAngle,
                            double EndAngle, TFPoint& Out2) {
  if (Count <= 0) return;
  NormalizeArcAngles(StartAngle, EndAngle);
  auto Kept = [&](const TFPoint& Q) {
    return IsAngleInRange(GetAngleOfVector(Center, Q), StartAngle, EndAngle);
  };
  if (Kept(Out1)) {
    if (Count >= 2 && !Kept(Out2)) --Count;
    return;
  }
  --Count;
  if (Count > 0 && Kept(Out2))
    Out1 = Out2;
  else if (Count > 0)
    --Count;
}

int TangentPointsToArc(const TFPoint& Center, const TFPoint& P, TFPoint* Out1, double Radius,
                       double StartAngle, double EndAngle, TFPoint* Out2) {
  TFPoint Q1, Q2;
  int N = TangentPointsToCircle(Center, P, &Q1, Radius, &Q2);
  FilterPointsByArcRange(Center, N, Q1, StartAngle, EndAngle, Q2);
  WritePoints(N, Q1, Q2, Out1, Out2);
  return N;
}

int TangentPointsToEllipticArc(const TFPoint& Center, const TFPoint& MajorAxis, const TFPoint& P,
                               double Ratio, double StartAngle, double EndAngle, TFPoint* Out1,
                               TFPoint* Out2) {
  double A = std::sqrt(DotFPoint(MajorAxis, MajorAxis));
  TFPoint Q[2];
  int N = 0;
  if (Ratio == 1) {
    N = TangentPointsToCircle(Center, P, &Q[0], A, &Q[1]);
  } else {
    double B = A * Ratio;
    double Phi = GetAngleOfVector({}, MajorAxis);
    // Brings P into the frame of the ellipse, centred and with the major axis along X. Phi is in
    // degrees, as RotateFPoint2D expects.
    TFPoint L = RotateFPoint2D(SubFPoint(P, Center), -Phi);
    double M = L.X, O = L.Y;
    double Den = M * M - A * A;
    if (Den != 0) {
      // A quarter of the discriminant for the slopes of the tangents through P. With half axes 2
      // and 1 and P = (0,2) it is 12, and the slopes are 0.866 and -0.866.
      double Delta = A * A * O * O + B * B * M * M - A * A * B * B;
      double K[2];
      int NK = 0;
      if (Delta > 0) {
        double R = std::sqrt(Delta);
        K[NK++] = (M * O - R) / Den;
        K[NK++] = (M * O + R) / Den;
      } else if (Delta == 0) {
        K[NK++] = M * O / Den;
      }
      for (int i = 0; i < NK; ++i) {
        double Q2 = (A * K[i]) * (A * K[i]) + B * B;
        if (Q2 == 0) continue;
        double E = O - K[i] * M;
        // The touching point of y = K * x + E. For slope 0.866 and E = 2 in that example, Q2 is 4
        // and the point is (-1.732, 0.5).
        double X = -A * A * K[i] * E / Q2;
        TFPoint T = RotateFPoint2D({X, K[i] * X + E, 0}, Phi);
        Q[N++] = {T.X + Center.X, T.Y + Center.Y, Center.Z};
      }
    }
  }
  if (N == 1) Q[1] = Q[0];
  FilterPointsByArcRange(Center, N, Q[0], StartAngle, EndAngle, Q[1]);
  WritePoints(N, Q[0], Q[1], Out1, Out2);
  if (N == 1 && Out2) *Out2 = Q[0];
  return N;
}

bool CircleByThreePoints(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, TFPoint& Center,
                         double& Radius) {
  TFPoint U = SubFPoint(P2, P1), V = SubFPoint(P3, P1);
  // Four times the signed area of the triangle, nearly 0 for collinear points, which leave the
  // outputs untouched. For (0,0), (2,0), (0,2) it is 8 and the centre is (1,1).
  double Den = 2 * ((P3.Y - P2.Y) * U.X - (P3.X - P2.X) * U.Y);
  if (std::fabs(Den) < 1e-9) return false;
  double T = U.X * (P2.X + P1.X) + U.Y * (P2.Y + P1.Y);
  double S = V.X * (P3.X + P1.X) + V.Y * (P3.Y + P1.Y);
  Center = {(T * V.Y - S * U.Y) / Den, (S * U.X - T * V.X) / Den, P1.Z};
  Radius = DistanceFPoint(P1, Center, 1e-9);
  return true;
}

void GetBulgeCenter(const TFPoint& P1, const TFPoint& P2, TFPoint& Center, double Bulge) {
  double MX = (P1.X + P2.X) / 2, MY = (P1.Y + P2.Y) / 2;
  if (Bulge == 0) {
    Center = {MX, MY, P1.Z};
    return;
  }
  double HX = (P2.X - P1.X) / 2, HY = (P2.Y - P1.Y) / 2;
  double U = (1 - Bulge * Bulge) / (2 * Bulge);
  Center = {MX - U * HY, MY + U * HX, P1.Z};
}

void NormalizeArcAngles(double& StartAngle, double& EndAngle) {
  // Reduced first, so that angles below -360 also land in [0, 360).
  auto Norm = [](double A) {
    A = FloatMod(A, 360);
    if (A < 0) A += 360;
    // A tiny negative angle plus 360 can round to 360 itself, which must become 0.
    return A >= 360 ? 0.0 : A;
  };
  StartAngle = Norm(StartAngle);
  EndAngle = Norm(EndAngle);
  // Equal ends stand for a full turn, so 0 and 360 come out as 0 and 360 again.
  if (StartAngle == EndAngle) EndAngle = StartAngle + 360;
}

double GetArcMidAngle(double S, double E) {
  // Takes S back by the nearest whole turn: 350 to 10 becomes -10 to 10 with the middle 0. An S
  // such as 100 with E = 20 stays and is handled below, giving 240. The result may be negative.
  if (S > E) S -= 360 * std::nearbyint(S / 360);
  if (E >= S) return (S + E) / 2;
  double R = (S + E + 360) / 2;
  return R > 360 ? R - 360 : R;
}

// Vectors too short to have a direction give 1, as if parallel. The limits keep rounding errors
// out of the domain of acos.
double CosAngle2D(const TFPoint& U, const TFPoint& V) {
  double P = (U.X * U.X + U.Y * U.Y) * (V.X * V.X + V.Y * V.Y);
  if (!(P > 1e-9)) return 1;
  double C = (U.X * V.X + U.Y * V.Y) / std::sqrt(P);
  return C > 1 ? 1 : C < -1 ? -1 : C;
}

double GetAngleBetweenVectors(const TFPoint& U, const TFPoint& V, bool ARadians) {
  double A = std::acos(CosAngle2D(U, V));
  return ARadians ? A : A * RadToDegFactor;
}

// Uses the law of cosines on squared distances. A vanishing arm gives 90, unlike
// GetAngleBetweenVectors, which gives 0.
double GetAngleAtVertex(const TFPoint& V, const TFPoint& A, const TFPoint& B) {
  double VA = SquaredDistanceFPoint2D(V, A), VB = SquaredDistanceFPoint2D(V, B);
  double AB = SquaredDistanceFPoint2D(A, B);
  double Den = 2 * std::sqrt(VA * VB);
  if (!(Den > 1e-9)) return 90;
  double C = (VA + VB - AB) / Den;
  if (C >= 1) return 0;
  if (C <= -1) return 180;
  return std::acos(C) * RadToDegFactor;
}

// Converts the points first, since Convert need not keep angles.
double GetAngleAtVertexProc(const TFPoint& V, const TFPoint& A, const TFPoint& B,
                            TkvConvertFPointProc Convert) {
  TFPoint CV, CA, CB;
  Convert(V, CV);
  Convert(A, CA);
  Convert(B, CB);
  return GetAngleAtVertex(CV, CA, CB);
}

// The ellipse parameter of P, not its direction: with half axes 2 and 1, (1.414, 0.707) gives 45
// although it is seen at 26.6 degrees. Center is subtracted only with ARelative.
double GetEllipticAngle(const TFPoint& Center, const TFPoint& MajorAxis, const TFPoint& P,
                        double Ratio, bool ARelative) {
  double L2 = MajorAxis.X * MajorAxis.X + MajorAxis.Y * MajorAxis.Y;
  if (L2 <= 1e-9 || std::fabs(Ratio) < 1e-9) return 90;
  double A = std::sqrt(L2), C = MajorAxis.X / A, S = MajorAxis.Y / A;
  double X = P.X, Y = P.Y;
  if (ARelative) {
    X -= Center.X;
    Y -= Center.Y;
  }
  return AngleOfXY((C * X + S * Y) * 1024 / A, (C * Y - S * X) * 1024 / (Ratio * A));
}

void GetPointOnCircle(const TFPoint& Center, bool AKeepZ, TFPoint& Out, double Radius,
                      double Angle) {
  double S, C;
  SinCosQuarterExact(Angle * DegToRadFactor, 1e-12, S, C);
  Out = {Center.X + Radius * C, Center.Y + Radius * S, AKeepZ ? Center.Z : 0};
}

void GetPointOnCircleInt(const TPoint& Center, TPoint& Out, double Radius, double Angle) {
  TFPoint P;
  GetPointOnCircle({double(Center.X), double(Center.Y), 0}, false, P, Radius, Angle);
  auto R = [](double V) {
    if (std::isnan(V)) return 0;
    // Limited before the conversion, because casting a double outside the int32 range is
    // undefined.
    return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
  };
  Out = {R(P.X), R(P.Y)};
}

// Angle is the ellipse parameter in degrees; SinR and CosR turn the major axis.
void GetPointOnEllipse(const TFPoint& Center, TFPoint& Out, double RX, double RY, double SinR,
                       double CosR, double Angle) {
  double S, C;
  SinCosQuarterExact(Angle * DegToRadFactor, 1e-12, S, C);
  Out = {Center.X + RX * C * CosR - RY * S * SinR, Center.Y + RX * C * SinR + RY * S * CosR,
         Center.Z};
}

// Eps is compared with the squared length. Distance is not limited to the segment, and a negative
// one goes away from P2.
void GetPointAtDistance(const TFPoint& P1, const TFPoint& P2, TFPoint& Out, double Distance,
                        double Eps) {
  TFPoint D = SubFPoint(P2, P1);
  double L2 = DotFPoint(D, D);
  if (L2 <= Eps || L2 == 0) {
    Out = P1;
    return;
  }
  Out = AddFPoint(P1, ScaleFPoint(D, Distance / std::sqrt(L2)));
}

void GetPointAtDistanceInt(const TPoint& P1, const TPoint& P2, TPoint& Out, double Distance) {
  TFPoint P;
  GetPointAtDistance({double(P1.X), double(P1.Y), 0}, {double(P2.X), double(P2.Y), 0}, P, Distance,
                     1e-9);
  auto Up = [](double V) {
    if (std::isnan(V)) return 0;
    // Rounds up, not to nearest: 2.1 becomes 3 and -2.9 becomes -2.
    return int32_t(std::ceil(std::clamp(V, -2147483647.0, 2147483647.0)));
  };
  Out = {Up(P.X), Up(P.Y)};
}

void OffsetPointPerpendicular(const TFPoint& P1, const TFPoint& P2, const TFPoint& Base,
                              double Distance, TFPoint& Out) {
  double A = GetAngleOfVector(P1, P2, 1);
  // A positive Distance goes to the right of P1 to P2 with Y up: along +X, Base moves down.
  Out = {Base.X + Distance * std::sin(A), Base.Y - Distance * std::cos(A), Base.Z};
}

// The longer arm becomes Major, so Ratio does not exceed 1; with equal arms it is A2.
bool GetEllipseMajorAxisAndRatio(const TFPoint& Center, const TFPoint& A1, const TFPoint& A2,
                                 double& Ratio, TFPoint& Major) {
  double D1 = std::sqrt(SquaredDistanceFPoint(Center, A1));
  double D2 = std::sqrt(SquaredDistanceFPoint(Center, A2));
  if (D1 <= 1e-9 || D2 <= 1e-9) return false;
  if (D1 > D2) {
    Major = SubFPoint(A1, Center);
    Ratio = D2 / D1;
  } else {
    Major = SubFPoint(A2, Center);
    Ratio = D1 / D2;
  }
  return true;
}

bool GetEllipseAxisByRadii(double& Ratio, TFPoint& Major, double RX, double RY) {
  return GetEllipseMajorAxisAndRatio({}, {RX, 0, 0}, {0, RY, 0}, Ratio, Major);
}

// The Rytz construction: from two conjugate half diameters to the half axes. False where a step
// would divide by nearly zero, with A1 and A2 untouched; P1 = (3,0) and P2 = (0,2) about the
// origin, already the axes, give Q = 0.
bool ConjugateDiametersToAxes(const TFPoint& Center, const TFPoint& P1, const TFPoint& P2,
                              TFPoint& A1, TFPoint& A2) {
  auto Zero = [](double V) { return std::fabs(V) < 1e-9; };
  TFPoint U = SubFPoint(P1, Center), V = SubFPoint(P2, Center);
  // (Q, P) is the middle between V and U turned by -90 degrees. The circle about it through the
  // centre cuts the line of those two points in the directions of the axes.
  double P = (V.Y - U.X) / 2, Q = (V.X + U.Y) / 2;
  if (Zero(Q)) return false;
  double Th = std::atan(P / Q);
  if (Zero(std::cos(Th))) return false;
  double R = Q / std::cos(Th);
  if (Zero(V.X - Q)) return false;
  double Th2 = std::atan((P - V.Y) / (V.X - Q));
  double X1 = std::cos(Th2) * R + Q, Y1 = P - std::sin(Th2) * R, Y2 = std::sin(Th2) * R + P;
  if (Zero(X1)) return false;
  double Alpha = std::atan(Y1 / X1) * RadToDegFactor;
  if (Zero(std::sin(Th2))) return false;
  // The half axes are the distances from V to the two cuts, each belonging to the direction of the
  // other cut.
  double RA = (Y2 - V.Y) / std::sin(Th2), RB = (V.Y - Y1) / std::sin(Th2);
  A1 = AddFPoint(RotateFPoint2D({RA, 0, 0}, Alpha), Center);
  A2 = AddFPoint(RotateFPoint2D({0, RB, 0}, Alpha), Center);
  return true;
}
