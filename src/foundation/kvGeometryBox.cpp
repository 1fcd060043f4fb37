/*
 * Builds, tests and transforms axis-aligned boxes. In a well-formed TFRect Y grows upward, so Top
 * is not below Bottom, and Z1 does not exceed Z2. IsBadFRect checks that order and guards
 * TransformBox, while IsPointInBox2D sorts the sides itself and GetBoxRelation2D takes them as
 * they stand.
 */
#include "foundation/kvGeometryBox.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace {

// a <= b, a difference below 1e-9 counting as equal.
bool LessEq(double A, double B) {
  return A - B < 1e-9;
}

} // namespace

// Negative amounts shrink the box and may push its sides past each other, after which IsBadFRect
// answers true.
void InflateFRect(TFRect& R, double DX, double DY, double DZ) {
  R.Left -= DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom -= DY;
  R.Z1 -= DZ;
  R.Z2 += DZ;
}

bool IsBadFRect(const TFRect& R) {
  // NaN needs its own test, because the order comparisons below are false for it and would pass
  // the box as good.
  for (int i = 0; i < 6; ++i)
    if (std::isnan(R[i])) return true;
  return R.Right < R.Left || R.Top < R.Bottom || R.Z2 < R.Z1;
}

TF2DPoint GetFRectSize2D(const TFRect& R) {
  return {std::fabs(R.Right - R.Left), std::fabs(R.Top - R.Bottom)};
}

TRect F2DRectToRect(const TF2DRect& R) {
  TRect T{RoundToInt(R.Left), RoundToInt(R.Top), RoundToInt(R.Right), RoundToInt(R.Bottom)};
  // The integer rectangle is left with Top <= Bottom, so a box with Y growing upward has these two
  // exchanged.
  if (T.Left > T.Right) std::swap(T.Left, T.Right);
  if (T.Top > T.Bottom) std::swap(T.Top, T.Bottom);
  return T;
}

TFRect GetSegmentBox(const TkvLine& Line) {
  TFRect R;
  R.Left = std::min(Line.Point1.X, Line.Point2.X);
  R.Right = std::max(Line.Point1.X, Line.Point2.X);
  R.Bottom = std::min(Line.Point1.Y, Line.Point2.Y);
  R.Top = std::max(Line.Point1.Y, Line.Point2.Y);
  return R;
}

bool IsPointInBox2D(const TFRect& R, const TFPoint& P) {
  double L = R.Left, Rt = R.Right, T = R.Top, B = R.Bottom;
  if (L > Rt) std::swap(L, Rt);
  if (B > T) std::swap(B, T);
  return L - P.X < 1e-9 && P.X - Rt < 1e-9 && B - P.Y < 1e-9 && P.Y - T < 1e-9;
}

bool InRangeIncl(double V, double A, double B) {
  if (A > B) std::swap(A, B);
  return V >= A && V <= B;
}

bool PtInTRectIncl(const TRect& R, const TPoint& P) {
  return InRangeIncl(P.X, R.Left, R.Right) && InRangeIncl(P.Y, R.Top, R.Bottom);
}

// Answers -1 when the boxes lie apart, 1 when A contains B (equal boxes included) and 0 for other
// contact, such as a shared edge or A lying inside B.
int GetBoxRelation2D(const TFRect& A, const TFRect& B) {
  if (!(LessEq(A.Left, B.Right) && LessEq(B.Left, A.Right) && LessEq(A.Bottom, B.Top) &&
        LessEq(B.Bottom, A.Top)))
    return -1;
  if (LessEq(A.Left, B.Left) && LessEq(B.Right, A.Right) && LessEq(A.Bottom, B.Bottom) &&
      LessEq(B.Top, A.Top))
    return 1;
  return 0;
}

void TransformBox(TFRect& R, const TFMatrix& M) {
  // An empty box stays empty instead of turning into a huge one.
  if (IsBadFRect(R)) return;
  // Transforms the centre and sums the absolute contributions of the half sizes on each axis,
  // which gives the box around all eight turned corners without computing them. A quarter turn
  // about Z changes half sizes (2, 1) to (1, 2).
  TFPoint H{(R.Right - R.Left) / 2, (R.Top - R.Bottom) / 2, (R.Z2 - R.Z1) / 2};
  TFPoint C =
      TransformFPoint({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, (R.Z1 + R.Z2) / 2}, M);
  TFPoint E{std::fabs(H.X * M.EX.X) + std::fabs(H.Y * M.EY.X) + std::fabs(H.Z * M.EZ.X),
            std::fabs(H.X * M.EX.Y) + std::fabs(H.Y * M.EY.Y) + std::fabs(H.Z * M.EZ.Y),
            std::fabs(H.X * M.EX.Z) + std::fabs(H.Y * M.EY.Z) + std::fabs(H.Z * M.EZ.Z)};
  R.Left = C.X - E.X;
  R.Right = C.X + E.X;
  R.Bottom = C.Y - E.Y;
  R.Top = C.Y + E.Y;
  R.Z1 = C.Z - E.Z;
  R.Z2 = C.Z + E.Z;
}

TFRect TransformBoxCopy(const TFRect& R, const TFMatrix& M) {
  TFRect T = R;
  TransformBox(T, M);
  return T;
}

TFPoint GetBoxPointByPosition(int Position, const TFRect& Box, double Offset) {
  double MidX = (Box.Left + Box.Right) / 2, MidY = (Box.Top + Box.Bottom) / 2;
  TFPoint P{Box.Left, Box.Top, Box.Z1};
  // Positions 1 to 9 run row by row from the top left to the bottom right, with 1 and unknown
  // values keeping the preset corner. Only 10 uses Offset: Top 10, Bottom 0 and Offset 4 give X 0,
  // Y 3.
  switch (Position) {
  case 2:
    P.X = MidX;
    break;
  case 3:
    P.X = Box.Right;
    break;
  case 4:
    P.Y = MidY;
    break;
  case 5:
    P = {MidX, MidY, Box.Z1};
    break;
  case 6:
    P = {Box.Right, MidY, Box.Z1};
    break;
  case 7:
    P.Y = Box.Bottom;
    break;
  case 8:
    P = {MidX, Box.Bottom, Box.Z1};
    break;
  case 9:
    P = {Box.Right, Box.Bottom, Box.Z1};
    break;
  case 10:
    P = {0, (Box.Top + Box.Bottom - Offset) / 2, Box.Z1};
    break;
  default:
    break;
  }
  return P;
}
