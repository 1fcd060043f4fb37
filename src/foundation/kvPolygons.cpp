/*
 * Tests points against polygons by counting edge crossings, and measures areas and lengths. The
 * single-polygon test walks the edges through ClassifyEdgeCrossing and flips a parity bit; the
 * test over several polygons adds up those answers and takes the parity again. Arc areas are built
 * from a sector and a triangle. The remaining functions edit point lists, some of which hold
 * pointers that the caller must free.
 */
#include "foundation/kvPolygons.h"

#include <memory>
#include <numbers>

int ClassifyEdgeCrossing(const TFPoint& P, const TkvLine& Edge, double Tol) {
  const TFPoint &A = Edge.Point1, &B = Edge.Point2;
  int K = ClassifyPointToSegment(P, A, B, Tol);
  // Half-open in Y so that a vertex on the ray is counted once.
  if (K == 0 && A.Y < P.Y && P.Y <= B.Y) return 1;
  // A falling edge needs the opposite side code and the mirrored range. With P.Y = 5, an edge
  // rising from 0 to 5 counts, and one rising from 5 to 10 does not.
  if (K == 1 && B.Y < P.Y && P.Y <= A.Y) return 1;
  if (K == 4 || K == 5 || K == 6) return 0;
  return 2;
}

int IsPointInPolygon(const IkvArrayFPoint& Points, const TFPoint& P, const TFRect* Box,
                     double Tol) {
  int N = Points.GetCount();
  if (N < 2) return 0;
  TFRect R;
  if (Box) {
    R = *Box;
  } else {
    R = BadFRect;
    for (int i = 0; i < N; ++i)
      ExpandFRect2D(R, Points.GetFPoint(i));
    R.Z1 = R.Z2 = 0;
  }
  // The box is a quick rejection, so a box passed in must enclose the whole polygon, or points
  // beyond it are reported as outside.
  if (!IsPointInBox2D(R, P)) return 0;
  bool Odd = false;
  TFPoint Prev = Points.GetFPoint(N - 1);
  for (int i = 0; i < N; ++i) {
    TFPoint Cur = Points.GetFPoint(i);
    // The edge from the last point back to point 0 comes first; parity does not mind.
    int C = ClassifyEdgeCrossing(P, {Prev, Cur}, Tol);
    if (C == 0) return 2;
    if (C == 1) Odd = !Odd;
    Prev = Cur;
  }
  return Odd ? 1 : 0;
}

bool IsPointInPolygons(const std::vector<const IkvArrayFPoint*>& Polygons, const TFPoint& P,
                       const std::vector<TFRect>* Boxes, double Tol) {
  int Count = 0;
  for (size_t i = 0; i < Polygons.size(); ++i) {
    const IkvArrayFPoint* Poly = Polygons[i];
    // Skipped entries still use up their index, which keeps Boxes in step with Polygons.
    if (!Poly || Poly->GetCount() <= 2) continue;
    const TFRect* Box = Boxes && i < Boxes->size() ? &(*Boxes)[i] : nullptr;
    // A boundary hit (2) is not counted. On the edge of a hole only the outer polygon counts,
    // giving true; on the outer edge nothing does, giving false.
    if (IsPointInPolygon(*Poly, P, Box, Tol) == 1) ++Count;
  }
  return Count % 2 == 1;
}

double GetPolygonArea(const IkvArrayFPoint& Points, int LastIndex) {
  int N = Points.GetCount();
  if (LastIndex < 0 || LastIndex >= N) LastIndex = N - 1;
  if (LastIndex <= 1) return 0;
  double S = 0;
  TFPoint Prev = Points.GetFPoint(LastIndex);
  for (int i = 0; i <= LastIndex; ++i) {
    TFPoint Cur = Points.GetFPoint(i);
    // Sums doubled trapezoids between each edge and the Y axis. The unit square gives 2, halved to
    // 1; the sign depends on direction, hence the fabs at the end.
    S += (Cur.X + Prev.X) * (Cur.Y - Prev.Y);
    Prev = Cur;
  }
  return std::fabs(S) / 2;
}

double GetPolylineLength(const IkvArrayFPoint& Points, bool AClosed, int Count) {
  int N = Points.GetCount();
  if (Count < 0 || Count > N) Count = N;
  double L = 0;
  for (int i = 1; i < Count; ++i)
    L += DistanceFPoint(Points.GetFPoint(i - 1), Points.GetFPoint(i), 1e-9);
  // Two points have no separate closing edge, so their distance is not added twice.
  if (AClosed && Count > 2)
    L += DistanceFPoint(Points.GetFPoint(Count - 1), Points.GetFPoint(0), 1e-9);
  return L;
}

double HeronArea(double A, double B, double C) {
  double S = (A + B + C) / 2;
  // Sides 3, 4, 5 give S = 6 and the root of 36, which is 6. For a flat triangle rounding can push
  // the product just below zero, hence SafeSqrt.
  return SafeSqrt(S * (S - A) * (S - B) * (S - C));
}

double GetTriangleArea(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3) {
  return HeronArea(DistanceFPoint2D(P1, P2), DistanceFPoint2D(P2, P3), DistanceFPoint2D(P3, P1));
}

double GetCircleArea(double Radius) {
  return std::numbers::pi * Radius * Radius;
}

double GetArcArea(const TkvArcR& Arc) {
  TkvArcR R = ReduceArcAngles(Arc);
  // An arc may run through zero: reduced angles 350 and 10 become 350 and 370, a sweep of 20.
  if (R.AngleE < R.AngleS) R.AngleE += 360;
  double W = std::fabs(R.AngleE - R.AngleS);
  double Sector = DegToRadFactor * W * Arc.Radius * Arc.Radius / 2;
  TFPoint PS, PE;
  GetPointOnCircle(Arc.Center, true, PS, Arc.Radius, Arc.AngleS);
  GetPointOnCircle(Arc.Center, true, PE, Arc.Radius, Arc.AngleE);
  double T = GetTriangleArea(Arc.Center, PS, PE);
  // Beyond a half circle the centre lies on the arc's side of the chord, so the triangle is added
  // instead of removed.
  return W <= 180 ? Sector - T : Sector + T;
}

void AddFPointIfNotLast(TFPointList& List, const TFPoint& P) {
  if (List.GetCount() > 0 && IsEqualFPoints(List.GetLast(), P, 1e-9)) return;
  List.Add(P);
}

void ScaleFPointList(TFPointList& List, const TFPoint& S) {
  for (int i = 0; i < List.GetCount(); ++i)
    List.SetItem(i, MulFPoint(List.GetItem(i), S));
}

TFPoint* AddFPointToList(std::vector<TFPoint*>& List, const TFPoint& P) {
  // The unique_ptr keeps the point until push_back has succeeded, so an exception there leaks
  // nothing; release then leaves it to the list's owner.
  auto Item = std::make_unique<TFPoint>(P);
  List.push_back(Item.get());
  return Item.release();
}

TF2DPoint* AddF2DPointToList(std::vector<TF2DPoint*>& List, const TF2DPoint& P) {
  auto Item = std::make_unique<TF2DPoint>(P);
  List.push_back(Item.get());
  return Item.release();
}

void GetLastFPointOfList(const std::vector<TFPoint*>& List, TFPoint& P) {
  P = List.empty() || !List.back() ? TFPoint{} : *List.back();
}
