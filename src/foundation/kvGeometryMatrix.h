#pragma once
// Object coordinate systems and 4x3 affine matrices in the row-vector convention:
// P' = P.X*EX + P.Y*EY + P.Z*EZ + E0; "A then B" maps P to (P*A)*B.
#include <cmath>

#include "foundation/kvGeometry.h"

// Object coordinate systems of a normal (extrusion) N; the axes switch at 1/64.
void GetArbitraryAxes(const TFPoint& N, TFPoint& AX, TFPoint& AY, TFPoint& AZ);
void WCSToOCS(TFPoint& P, const TFPoint& N);
void OCSToWCS(TFPoint& P, const TFPoint& N);
TFMatrix ExtrusionToMatrix(const TFPoint& N);
TFMatrix ExtrusionRotationToMatrix(const TFPoint& N, double Angle);

// A then B.
TFMatrix MultiplyMatrices(const TFMatrix& A, const TFMatrix& B);
// B then A, in X and Y only.
TFMatrix MultiplyMatrices2D(const TFMatrix& A, const TFMatrix& B);
// Angle in radians; exact at quarter turns within Eps quarter turns.
TFMatrix MakeAxisRotationMatrix(TkvAxes Axis, double Angle, double Eps = 1e-9);
TFMatrix MakeRotationMatrixZ(double Angle);
TFMatrix MakeScaleMatrix(double SX, double SY, double SZ);
TFMatrix MakeUniformScaleMatrix(double S);
TFMatrix MakeTranslationMatrix(double DX, double DY, double DZ);
TFMatrix MakeTranslationMatrixByPoint(const TFPoint& P);
TFMatrix MakeScaleOffsetMatrix(const TFPoint& S, const TFPoint& P);
TFMatrix MakeAffineMatrix2D(double A, double B, double C, double D, double E, double F);
TFMatrix MakeSkewMatrix(double AngleX, double AngleY);
inline void SetMatrixOffset(TFMatrix& M, const TFPoint& P) {
  M.E0 = P;
}
TFMatrix TranslateMatrix(const TFMatrix& M, double DX, double DY, double DZ);
TFMatrix TranslateMatrixByPoint(const TFMatrix& M, const TFPoint& P);
TFMatrix ScaleMatrix(const TFMatrix& M, const TFPoint& S);
TFMatrix ScaleMatrixUniform(const TFMatrix& M, double S);
TFMatrix TransposeMatrix(const TFMatrix& M);
void InvertOrthoMatrix(TFMatrix& M);
TFMatrix GetInvertedOrthoMatrix(const TFMatrix& M);

inline TFPoint TransformFPoint(const TFPoint& P, const TFMatrix& M) {
  return {P.X * M.EX.X + P.Y * M.EY.X + P.Z * M.EZ.X + M.E0.X,
          P.X * M.EX.Y + P.Y * M.EY.Y + P.Z * M.EZ.Y + M.E0.Y,
          P.X * M.EX.Z + P.Y * M.EY.Z + P.Z * M.EZ.Z + M.E0.Z};
}
inline TFPoint TransformVector(const TFPoint& P, const TFMatrix& M) {
  return {P.X * M.EX.X + P.Y * M.EY.X + P.Z * M.EZ.X, P.X * M.EX.Y + P.Y * M.EY.Y + P.Z * M.EZ.Y,
          P.X * M.EX.Z + P.Y * M.EY.Z + P.Z * M.EZ.Z};
}
// Halves round up, never to even: a shape moved by whole pixels keeps its pixel size. Frames
// that map whole drawing units onto pixel edges put every vertex on a half, and rounding to
// even there took the width of every other one-pixel stem.
inline int32_t ClampRoundToInt(double V) {
  if (std::fabs(V) < 2147483647.0) {
    // floor(W) by truncation, one down below zero: W is within the int32 range here.
    const double W = V + 0.5;
    const int32_t T = int32_t(W);
    return T - int32_t(double(T) > W);
  }
  if (std::isnan(V)) return 0;
  return V < 0 ? -2147483647 : 2147483647;
}
// Inline: the draw walk maps every box corner through it.
inline TPoint TransformFPointToTPoint(const TFPoint& P, const TFMatrix& M) {
  const double X = P.X * M.EX.X + P.Y * M.EY.X + P.Z * M.EZ.X + M.E0.X;
  const double Y = P.X * M.EX.Y + P.Y * M.EY.Y + P.Z * M.EZ.Y + M.E0.Y;
  return {ClampRoundToInt(X), ClampRoundToInt(Y)};
}

// Angle in degrees.
TFPoint RotateFPoint2D(const TFPoint& P, double Angle);
// Angle in radians; absolute, or added to the current direction of P about C.
TFPoint RotateFPointAround(const TFPoint& P, const TFPoint& C, bool AAbsolute, double Angle);
// Right-handed turn about an axis through the origin, Angle in radians.
TFPoint RotateFPointAboutAxis(const TFPoint& P, const TFPoint& Axis, double Angle);

// Block reference placement: Start, then the Offset translation, the Scale, the extrusion with
// the rotation Angle (degrees), then the translation to Position given in object coordinates.
TFMatrix BuildInsertMatrix(const TFMatrix& Start, const TFPoint& Offset, const TFPoint& Scale,
                           const TFPoint& N, double Angle, const TFPoint& Position);
// World to view; Twist in degrees.
TFMatrix MakeViewMatrix(const TFPoint& Direction, double Twist);
TFMatrix MakeImageMatrix(const TFPoint& Position, const TFPoint& V, const TFPoint& U, double Width,
                         double Height);
TFPoint GetMatrixScale(const TFMatrix& M, double Eps);
// Angle in degrees. BuildInsertMatrix(IdentityMatrix, ZeroFPoint, Scale, Extrusion, Angle,
// Offset) rebuilds M.
void DecomposeMatrix(const TFMatrix& M, TFPoint& Offset, TFPoint& Scale, TFPoint& Extrusion,
                     double& Angle);
bool ExtractInsertParams(const TFMatrix& M, TFPoint& Position, TFPoint& Scale, double& Angle);
bool IsComplexMatrix(const TFMatrix& M, bool ACheckScales);
double DivideByMatrixScale(const TFMatrix& M, double X);
