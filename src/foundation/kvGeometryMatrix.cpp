/*
 * Builds, combines, inverts and takes apart row-vector matrices for placing blocks, images and
 * views. The Make functions return elementary matrices; MultiplyMatrices chains them left to right
 * and MultiplyMatrices2D right to left, so the argument order depends on which one is called.
 * GetArbitraryAxes is the common base of the object coordinate conversions, the extrusion and view
 * matrices and DecomposeMatrix, which therefore agree on the axes of a given normal.
 */
#include "foundation/kvGeometryMatrix.h"

#include "foundation/kvIntersections.h"

#include <cstdlib>
#include <numbers>

namespace {

// Applies the linear part of B alone, because the rows EX, EY and EZ are directions.
// MultiplyMatrices adds B.E0 itself for the offset row.
TFPoint MapRow(const TFPoint& R, const TFMatrix& B) {
  return {R.X * B.EX.X + R.Y * B.EY.X + R.Z * B.EZ.X, R.X * B.EX.Y + R.Y * B.EY.Y + R.Z * B.EZ.Y,
          R.X * B.EX.Z + R.Y * B.EY.Z + R.Z * B.EZ.Z};
}

double Sign(double X) {
  return X > 0 ? 1 : X < 0 ? -1 : 0;
}

} // namespace

void GetArbitraryAxes(const TFPoint& N, TFPoint& AX, TFPoint& AY, TFPoint& AZ) {
  AZ = NormalizeFPoint(N);
  constexpr double Limit = 1.0 / 64;
  // The helper axis must not be nearly parallel to N, or the cross product would vanish: world Y
  // when N is close to the Z axis, world Z elsewhere. N = (0,0,1) gives the world axes; N =
  // (0,0,-1) gives AX = (-1,0,0) and AY = (0,1,0).
  TFPoint W =
      (std::fabs(AZ.X) >= Limit || std::fabs(AZ.Y) >= Limit) ? TFPoint{0, 0, 1} : TFPoint{0, 1, 0};
  AX = NormalizeFPoint(CrossFPoint(W, N));
  AY = NormalizeFPoint(CrossFPoint(N, AX));
}

void WCSToOCS(TFPoint& P, const TFPoint& N) {
  TFPoint AX, AY, AZ;
  GetArbitraryAxes(N, AX, AY, AZ);
  P = {DotFPoint(P, AX), DotFPoint(P, AY), DotFPoint(P, AZ)};
}

void OCSToWCS(TFPoint& P, const TFPoint& N) {
  TFPoint AX, AY, AZ;
  GetArbitraryAxes(N, AX, AY, AZ);
  P = {P.X * AX.X + P.Y * AY.X + P.Z * AZ.X, P.X * AX.Y + P.Y * AY.Y + P.Z * AZ.Y,
       P.X * AX.Z + P.Y * AY.Z + P.Z * AZ.Z};
}

TFMatrix ExtrusionToMatrix(const TFPoint& N) {
  TFMatrix M;
  GetArbitraryAxes(NormalizeFPoint(N), M.EX, M.EY, M.EZ);
  M.E0 = {};
  return M;
}

TFMatrix ExtrusionRotationToMatrix(const TFPoint& N, double Angle) {
  return MultiplyMatrices(MakeRotationMatrixZ(Angle), ExtrusionToMatrix(N));
}

TFMatrix MultiplyMatrices(const TFMatrix& A, const TFMatrix& B) {
  TFMatrix R;
  R.EX = MapRow(A.EX, B);
  R.EY = MapRow(A.EY, B);
  R.EZ = MapRow(A.EZ, B);
  R.E0 = AddFPoint(MapRow(A.E0, B), B.E0);
  return R;
}

TFMatrix MultiplyMatrices2D(const TFMatrix& A, const TFMatrix& B) {
  TFMatrix R;
  R.EX.X = B.EX.X * A.EX.X + B.EX.Y * A.EY.X;
  R.EX.Y = B.EX.X * A.EX.Y + B.EX.Y * A.EY.Y;
  R.EY.X = B.EY.X * A.EX.X + B.EY.Y * A.EY.X;
  R.EY.Y = B.EY.X * A.EX.Y + B.EY.Y * A.EY.Y;
  R.E0.X = B.E0.X * A.EX.X + B.E0.Y * A.EY.X + A.E0.X;
  R.E0.Y = B.E0.X * A.EX.Y + B.E0.Y * A.EY.Y + A.E0.Y;
  return R;
}

TFMatrix MakeAxisRotationMatrix(TkvAxes Axis, double Angle, double Eps) {
  double S, C;
  SinCosQuarterExact(Angle, Eps, S, C);
  // The turn carries axis a toward axis b. For axisY the pair is X and Z, whose right-handed turn
  // runs from Z to X, hence the reversed sine.
  int a = 0, b = 1;
  if (Axis == axisX) {
    a = 1;
    b = 2;
  } else if (Axis == axisY) {
    a = 0;
    b = 2;
    S = -S;
  }
  TFMatrix M;
  M.M(a, a) = C;
  M.M(b, b) = C;
  M.M(a, b) = S;
  M.M(b, a) = -S;
  return M;
}

TFMatrix MakeRotationMatrixZ(double Angle) {
  return MakeAxisRotationMatrix(axisZ, Angle * DegToRadFactor, 1e-9);
}

TFMatrix MakeScaleMatrix(double SX, double SY, double SZ) {
  TFMatrix M;
  M.EX.X = SX;
  M.EY.Y = SY;
  M.EZ.Z = SZ;
  return M;
}

TFMatrix MakeUniformScaleMatrix(double S) {
  return MakeScaleMatrix(S, S, S);
}

// Only the offset is set, so this relies on a default TFMatrix being the identity.
TFMatrix MakeTranslationMatrix(double DX, double DY, double DZ) {
  TFMatrix M;
  M.E0 = {DX, DY, DZ};
  return M;
}

TFMatrix MakeTranslationMatrixByPoint(const TFPoint& P) {
  TFMatrix M;
  M.E0 = P;
  return M;
}

TFMatrix MakeScaleOffsetMatrix(const TFPoint& S, const TFPoint& P) {
  TFMatrix M{{S.X, 0, 0}, {0, S.Y, 0}, {0, 0, S.Z}, P};
  return M;
}

TFMatrix MakeAffineMatrix2D(double A, double B, double C, double D, double E, double F) {
  TFMatrix M;
  M.EX.X = A;
  M.EX.Y = B;
  M.EY.X = C;
  M.EY.Y = D;
  M.E0.X = E;
  M.E0.Y = F;
  return M;
}

// AngleX slides X in proportion to Y and AngleY slides Y in proportion to X, in degrees: AngleX =
// 45 takes (0,1) to (1,1).
TFMatrix MakeSkewMatrix(double AngleX, double AngleY) {
  double TX = std::tan(AngleX * DegToRadFactor);
  double TY = std::tan(AngleY * DegToRadFactor);
  TFMatrix M;
  if (!std::isfinite(TX) || !std::isfinite(TY)) return M;
  M.EY.X = TX;
  M.EX.Y = TY;
  return M;
}

TFMatrix TranslateMatrix(const TFMatrix& M, double DX, double DY, double DZ) {
  TFMatrix R = M;
  R.E0 = {M.E0.X + DX, M.E0.Y + DY, M.E0.Z + DZ};
  return R;
}

TFMatrix TranslateMatrixByPoint(const TFMatrix& M, const TFPoint& P) {
  return TranslateMatrix(M, P.X, P.Y, P.Z);
}

TFMatrix ScaleMatrix(const TFMatrix& M, const TFPoint& S) {
  return {MulFPoint(M.EX, S), MulFPoint(M.EY, S), MulFPoint(M.EZ, S), MulFPoint(M.E0, S)};
}

TFMatrix ScaleMatrixUniform(const TFMatrix& M, double S) {
  return ScaleMatrix(M, {S, S, S});
}

// The offset is merely negated, not mapped through the transpose, so callers here clear E0 when
// they want a pure turn.
TFMatrix TransposeMatrix(const TFMatrix& M) {
  return {{M.EX.X, M.EY.X, M.EZ.X},
          {M.EX.Y, M.EY.Y, M.EZ.Y},
          {M.EX.Z, M.EY.Z, M.EZ.Z},
          {-M.E0.X, -M.E0.Y, -M.E0.Z}};
}

// Needs mutually perpendicular rows, which may differ in length. With EX = (2,0,0) and an offset
// of 6 in X, D.X is 1/4, the new EX is (0.5,0,0) and the new offset is -3, which takes 6 back to
// 0.
void InvertOrthoMatrix(TFMatrix& M) {
  TFPoint OldE0 = M.E0;
  TFPoint D =
      ReciprocalFPoint({DotFPoint(M.EX, M.EX), DotFPoint(M.EY, M.EY), DotFPoint(M.EZ, M.EZ)});
  M.E0 = {};
  // Scaling row i by 1/|row i|^2 before the transpose divides column i of the result.
  TFMatrix S = M;
  S.EX = ScaleFPoint(M.EX, D.X);
  S.EY = ScaleFPoint(M.EY, D.Y);
  S.EZ = ScaleFPoint(M.EZ, D.Z);
  M = TransposeMatrix(S);
  M.E0 = {};
  M.E0 = NegateFPoint(TransformVector(OldE0, M));
}

TFMatrix GetInvertedOrthoMatrix(const TFMatrix& M) {
  TFMatrix R = M;
  InvertOrthoMatrix(R);
  return R;
}

TFPoint RotateFPoint2D(const TFPoint& P, double Angle) {
  double S, C;
  SinCosQuarterExact(Angle * DegToRadFactor, 1e-12, S, C);
  return {C * P.X - S * P.Y, S * P.X + C * P.Y, P.Z};
}

// Keeps the distance from C and the Z of P. A point within about 3e-5 of C has no usable direction
// and comes back unmoved.
TFPoint RotateFPointAround(const TFPoint& P, const TFPoint& C, bool AAbsolute, double Angle) {
  double D2 = SquaredDistanceFPoint2D(P, C);
  if (D2 <= 1e-9) return P;
  double D = std::sqrt(D2);
  if (!AAbsolute) Angle += GetAngleOfVector(C, P, 1, 1e-9, 1, 1);
  double S, Co;
  SinCosQuarterExact(Angle, 1e-12, S, Co);
  return {C.X + D * Co, C.Y + D * S, P.Z};
}

// The Rodrigues rotation written out. A zero axis or an angle below 1e-6 returns P as it is.
TFPoint RotateFPointAboutAxis(const TFPoint& P, const TFPoint& Axis, double Angle) {
  double L2 = DotFPoint(Axis, Axis);
  if (std::fabs(Angle) < 1e-6 || L2 == 0) return P;
  TFPoint A = L2 == 1 ? Axis : NormalizeFPoint(Axis);
  double u = A.X, v = A.Y, w = A.Z, s, c;
  SinCosQuarterExact(Angle, 1e-12, s, c);
  double t = 1 - c;
  return {P.X * (c + u * u * t) + P.Y * (u * v * t - w * s) + P.Z * (u * w * t + v * s),
          P.X * (u * v * t + w * s) + P.Y * (c + v * v * t) + P.Z * (v * w * t - u * s),
          P.X * (u * w * t - v * s) + P.Y * (v * w * t + u * s) + P.Z * (c + w * w * t)};
}

TFMatrix BuildInsertMatrix(const TFMatrix& Start, const TFPoint& Offset, const TFPoint& Scale,
                           const TFPoint& N, double Angle, const TFPoint& Position) {
  TFMatrix M = MultiplyMatrices(Start, MakeTranslationMatrixByPoint(Offset));
  M = ScaleMatrix(M, Scale);
  M = MultiplyMatrices(M, ExtrusionRotationToMatrix(N, Angle));
  // Position is in object coordinates but is added last, in world coordinates. With an identity
  // Start, N = (0,0,1), Offset -1 in X, Scale 2, Angle 90 and Position (5,5), the point (2,0) goes
  // through (1,0), (2,0) and (0,2) to (5,7).
  TFPoint P = Position;
  OCSToWCS(P, N);
  return TranslateMatrixByPoint(M, P);
}

TFMatrix MakeViewMatrix(const TFPoint& Direction, double Twist) {
  TFMatrix M;
  GetArbitraryAxes(Direction, M.EX, M.EY, M.EZ);
  double A = -Twist * DegToRadFactor;
  M.EX = RotateFPointAboutAxis(M.EX, M.EZ, A);
  M.EY = RotateFPointAboutAxis(M.EY, M.EZ, A);
  M.E0 = {};
  // The view axes stand in the rows; transposed they become columns, so that a row vector times M
  // yields its dot products with them.
  M = TransposeMatrix(M);
  M.E0 = {};
  return M;
}

TFMatrix MakeImageMatrix(const TFPoint& Position, const TFPoint& V, const TFPoint& U, double Width,
                         double Height) {
  double LU = std::sqrt(U.X * U.X + U.Y * U.Y);
  double LV = std::sqrt(V.X * V.X + V.Y * V.Y);
  // A zero-sized image or axis collapses instead of dividing by zero.
  TFMatrix S = MakeScaleMatrix(Width != 0 ? LU / Width : 0, Height != 0 ? LV / Height : 0, 1);
  TFMatrix R;
  if (LU > 0) R.EX = {U.X / LU, U.Y / LU, 0};
  if (LV > 0) R.EY = {V.X / LV, V.Y / LV, 0};
  TFMatrix T = MakeTranslationMatrix(Position.X, Position.Y, 0);
  // Applied right to left: scale, turn to the image axes, move. With Width 200 and U = (4,0) the
  // factor is 0.02, so X = 200 lands at Position + U.
  return MultiplyMatrices2D(T, MultiplyMatrices2D(R, S));
}

// Row lengths, with replacements for vanished rows so that DecomposeMatrix has nonzero factors to
// divide by: lengths 2, 4, 0 give 2, 4, 3, and a single remaining length is used for all three.
TFPoint GetMatrixScale(const TFMatrix& M, double Eps) {
  double L[3];
  bool Z[3];
  int Zeros = 0;
  for (int i = 0; i < 3; ++i) {
    double L2 = DotFPoint(M.V(i), M.V(i));
    L[i] = L2 > Eps ? std::sqrt(L2) : 0;
    Z[i] = IsZeroEps(L[i], Eps);
    Zeros += Z[i];
  }
  if (Zeros == 3) {
    // Never a zero factor, also when Eps is 0.
    double F = 10 * (Eps == 0 ? 1e-9 : Eps);
    return {F, F, F};
  }
  if (Zeros == 2) {
    double V = !Z[0] ? L[0] : !Z[1] ? L[1] : L[2];
    return {V, V, V};
  }
  if (Zeros == 1) {
    int k = Z[0] ? 0 : Z[1] ? 1 : 2;
    L[k] = (L[(k + 1) % 3] + L[(k + 2) % 3]) / 2;
  }
  return {L[0], L[1], L[2]};
}

void DecomposeMatrix(const TFMatrix& M, TFPoint& Offset, TFPoint& Scale, TFPoint& Extrusion,
                     double& Angle) {
  TFMatrix W = M;
  W.E0 = {};
  Scale = GetMatrixScale(M, 1e-100);
  // Each row carries its own scale factor, so the rows (not the columns) are divided.
  TFPoint R = ReciprocalFPoint(Scale);
  W.EX = ScaleFPoint(W.EX, R.X);
  W.EY = ScaleFPoint(W.EY, R.Y);
  W.EZ = ScaleFPoint(W.EZ, R.Z);
  Extrusion = W.EZ;
  TFMatrix Q;
  // Q becomes the world-to-object turn of the extrusion. It puts Offset into object coordinates,
  // as BuildInsertMatrix expects, and leaves W with the turn about Z.
  GetArbitraryAxes(Extrusion, Q.EX, Q.EY, Q.EZ);
  Q.E0 = {};
  Q = TransposeMatrix(Q);
  Q.E0 = {};
  Offset = TransformVector(M.E0, Q);
  W = MultiplyMatrices(W, Q);
  double A = std::fabs(W.EX.X);
  double Rad = 0;
  if (A <= 1 && 1 - A > 1e-9) {
    Rad = std::acos(W.EX.X);
    // Here the angle comes out 180 degrees short and the signs below make up for it: a turn of 270
    // gives Angle 90, after which both diagonal elements are -1 and Scale.X and Scale.Y change
    // sign.
    if (W.EX.Y < 0) Rad = std::numbers::pi - Rad;
  }
  Angle = Rad * RadToDegFactor;
  W = MultiplyMatrices(W, MakeRotationMatrixZ(-Angle));
  Scale.X *= Sign(W.EX.X);
  Scale.Y *= Sign(W.EY.Y);
  Scale.Z *= Sign(W.EZ.Z);
}

bool ExtractInsertParams(const TFMatrix& M, TFPoint& Position, TFPoint& Scale, double& Angle) {
  TFMatrix W = M;
  W.EX.Z = 0;
  W.EY.Z = 0;
  W.E0.Z = 0;
  W.EZ.Z = 1;
  TFPoint O = TransformFPoint({0, 0, 0}, W);
  TFPoint X1 = TransformFPoint({1, 0, 0}, W);
  TFPoint Y1 = TransformFPoint({0, 1, 0}, W);
  double Between = std::acos(CosAngle2D(SubFPoint(X1, O), SubFPoint(Y1, O))) * RadToDegFactor;
  // False when the images of the X and Y axes are not perpendicular; the outputs are filled in all
  // the same.
  bool Result = IsEqualRelative(Between, 90, 1e-9);
  Angle = GetAngleOfVector(O, X1, 0, 1e-9, 1, 1);
  Position = {O.X, O.Y, 0};
  Scale = {DistanceFPoint(O, X1, 1e-9), DistanceFPoint(O, Y1, 1e-9), 1};
  // A trial matrix without mirroring is compared with the real axes, and an opposed axis negates
  // its scale: EX = (1,0) with EY = (0,-1) gives Angle 0 and Scale.Y = -1.
  TFMatrix R = MakeScaleOffsetMatrix(Scale, {});
  R = MultiplyMatrices(R, MakeRotationMatrixZ(Angle));
  R = TranslateMatrixByPoint(R, Position);
  TFPoint RX = TransformFPoint({1, 0, 0}, R);
  TFPoint RY = TransformFPoint({0, 1, 0}, R);
  if (!(CosAngle2D(SubFPoint(RX, O), SubFPoint(X1, O)) > 0)) Scale.X = -Scale.X;
  if (!(CosAngle2D(SubFPoint(RY, O), SubFPoint(Y1, O)) > 0)) Scale.Y = -Scale.Y;
  return Result;
}

// With ACheckScales a simple matrix needs a positive X scale and a negative Y scale of nearly
// equal size: 2 and -2.2 pass with a deviation of 0.09, 2 and -3 fail with 0.33. The offset is not
// looked at.
bool IsComplexMatrix(const TFMatrix& M, bool ACheckScales) {
  if (ACheckScales) {
    if (M.EX.X <= 1e-6 || M.EY.Y >= 1e-6) return true;
    if (std::fabs(M.EY.Y) <= 1e-6) {
      if (std::fabs(M.EX.X) > 1e-6) return true;
    } else if (std::fabs(std::fabs(M.EX.X / M.EY.Y) - 1) > 0.15) {
      return true;
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && std::fabs(M.M(i, j)) > 1e-6) return true;
  return false;
}

// The divisor is the largest absolute component of (1,1,1) mapped without the offset. The result
// is never negative: a uniform scale of 2 takes -10 to 5.
double DivideByMatrixScale(const TFMatrix& M, double X) {
  double A = std::fabs(M.EX.X + M.EY.X + M.EZ.X);
  double B = std::fabs(M.EX.Y + M.EY.Y + M.EZ.Y);
  double C = std::fabs(M.EX.Z + M.EY.Z + M.EZ.Z);
  double Mx = std::max(A, std::max(B, C));
  if (Mx == 0) return std::fabs(X);
  return std::fabs(X / Mx);
}
