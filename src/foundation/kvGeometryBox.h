#pragma once
// Axis-aligned boxes: Top is the largest Y of a TFRect and TF2DRect, the smallest of a TRect.
// An empty box is held inverted (BadFRect), so that growing it by a first point gives that point.
#include "foundation/kvGeometryMatrix.h"

inline void ExpandFRect(TFRect& R, const TFPoint& P) {
  if (P.X < R.Left) R.Left = P.X;
  if (P.Y > R.Top) R.Top = P.Y;
  if (P.Z < R.Z1) R.Z1 = P.Z;
  if (P.X > R.Right) R.Right = P.X;
  if (P.Y < R.Bottom) R.Bottom = P.Y;
  if (P.Z > R.Z2) R.Z2 = P.Z;
}
inline void ExpandFRect2D(TFRect& R, const TFPoint& P) {
  if (P.X < R.Left) R.Left = P.X;
  if (P.Y > R.Top) R.Top = P.Y;
  if (P.X > R.Right) R.Right = P.X;
  if (P.Y < R.Bottom) R.Bottom = P.Y;
}
inline void ExpandF2DRect(TF2DRect& R, const TF2DPoint& P) {
  if (P.X < R.Left) R.Left = P.X;
  if (P.Y > R.Top) R.Top = P.Y;
  if (P.X > R.Right) R.Right = P.X;
  if (P.Y < R.Bottom) R.Bottom = P.Y;
}
inline void ExpandTRect(TRect& R, const TPoint& P) {
  if (P.X < R.Left) R.Left = P.X;
  if (P.Y < R.Top) R.Top = P.Y;
  if (P.X > R.Right) R.Right = P.X;
  if (P.Y > R.Bottom) R.Bottom = P.Y;
}
void InflateFRect(TFRect& R, double DX, double DY, double DZ);
bool IsBadFRect(const TFRect& R);
// Grows R over the box B; a bad (empty) B adds nothing.
inline void ExpandFRectByBox(TFRect& R, const TFRect& B) {
  if (IsBadFRect(B)) return;
  ExpandFRect(R, B.TopLeft());
  ExpandFRect(R, B.BottomRight());
}
inline bool IsBadF2DRect(const TF2DRect& R) {
  return !(R.Right >= R.Left && R.Top >= R.Bottom);
}
inline bool IsBadTRect(const TRect& R) {
  return R.Right < R.Left || R.Bottom < R.Top;
}
TF2DPoint GetFRectSize2D(const TFRect& R);
inline bool IsLandscapeSize(const TF2DPoint& S) {
  return S.X >= S.Y;
}
TRect F2DRectToRect(const TF2DRect& R);
TFRect GetSegmentBox(const TkvLine& Line);
bool IsPointInBox2D(const TFRect& R, const TFPoint& P);
bool InRangeIncl(double V, double A, double B);
bool PtInTRectIncl(const TRect& R, const TPoint& P);
// -1 disjoint, 1 A contains B, 0 otherwise.
int GetBoxRelation2D(const TFRect& A, const TFRect& B);
void TransformBox(TFRect& R, const TFMatrix& M);
TFRect TransformBoxCopy(const TFRect& R, const TFMatrix& M);
// Codes 1..9: top, middle, bottom rows by left, centre, right; 10 centres Y less Offset at X = 0.
TFPoint GetBoxPointByPosition(int Position, const TFRect& Box, double Offset);
