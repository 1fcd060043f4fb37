/*
 * Supplies the geometry of DXF figures: boundary points for path fills, outlines grown from
 * rectangles, hatch boundaries and the path container. A path collects its entities in groups;
 * GenereateData asks the members of each group for their points through the virtual
 * AddBoundaryPoints and joins them into one list per group, the form a hatch is built from.
 * Polylines keep their points in FPoints and clear the lists in their copy of the record. An
 * outline from rectangles needs BeginPolygonFromRect, AddRect and EndPolygonFromRect in that
 * order.
 */
#include "export/MetafileToDXFFigures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/kvConsts.h"
#include "platform/Exception.h"

void TkvExpDXFFigure::AddBoundaryPoints(TkvExpPointList& AList) const {
  if (FData.Count == 0) return;
  for (const TkvExpPointList& L : FData.Points)
    AList.insert(AList.end(), L.begin(), L.end());
}

void TkvExpDXFLine::AddBoundaryPoints(TkvExpPointList& AList) const {
  // A record without point lists has its two ends in Point and Point1; one with lists is handled
  // as in the base class.
  if (FData.Count != 0) return TkvExpDXFFigure::AddBoundaryPoints(AList);
  AList.push_back(FData.Point);
  AList.push_back(FData.Point1);
}

void TkvExpDXFArc::AddBoundaryPoints(TkvExpPointList& AList) const {
  if (FData.Count != 0) return TkvExpDXFFigure::AddBoundaryPoints(AList);
  // At least four parts to a circle, so that even a coarse setting leaves a full circle with some
  // area.
  const int32_t Parts = std::max(GetDefaultNumberOfPartsInCircle(), 4);
  const TFPoint C = FData.Point;
  if (FType == atEllipse) {
    // The ellipse's own points: parameter angles in radians on its major axis.
    const TFPoint M = FData.Point1;
    const double Ratio = FData.Radius;
    double A0 = FData.StartAngle, A1 = FData.EndAngle;
    // An end angle not beyond the start means that the arc passes through angle zero; equal angles
    // give a full turn.
    if (A1 <= A0) A1 += 2 * std::numbers::pi;
    const int32_t N = std::max(1, int32_t(std::ceil((A1 - A0) / (2 * std::numbers::pi) * Parts)));
    for (int32_t I = 0; I <= N; ++I) {
      const double T = A0 + (A1 - A0) * I / N;
      // Centre plus the major axis M times cos T plus the minor axis times sin T. The minor axis
      // is M turned by 90 degrees, (-M.Y, M.X), and shortened by Ratio.
      AList.push_back({C.X + M.X * std::cos(T) - Ratio * M.Y * std::sin(T),
                       C.Y + M.Y * std::cos(T) + Ratio * M.X * std::sin(T), 0});
    }
    return;
  }
  const double R = FData.Radius;
  double A0 = FData.StartAngle, A1 = FData.EndAngle;
  if (A1 <= A0) A1 += 360;
  // The number of parts follows the sweep. From 315 to 45 degrees A1 has become 405, the sweep is
  // 90, and with 72 parts to a circle N is 18, which gives 19 points. N is at least 1, since the
  // loop divides by it.
  const int32_t N = std::max(1, int32_t(std::ceil((A1 - A0) / 360.0 * Parts)));
  for (int32_t I = 0; I <= N; ++I) {
    const double A = (A0 + (A1 - A0) * I / N) * std::numbers::pi / 180;
    AList.push_back({C.X + R * std::cos(A), C.Y + R * std::sin(A), 0});
  }
}

TkvExpDXFPolyline::TkvExpDXFPolyline(const TdxfExportData& AData, int32_t AIndex)
    : TkvExpDXFFigure(AData) {
  FData.Points.clear();
  // An index outside the record, or a record without lists, leaves a polyline without points, its
  // Point and Point1 as copied.
  if (AData.Count == 0 || AIndex < 0 || size_t(AIndex) >= AData.Points.size()) return;
  FPoints = AData.Points[size_t(AIndex)];
  FData.Count = uint16_t(AData.Points.size());
  UpdateBox();
}

void TkvExpDXFPolyline::UpdateBox() {
  if (FPoints.empty()) return;
  TFPoint Min = FPoints.front(), Max = FPoints.front();
  Min.Z = Max.Z = 0;
  for (const TFPoint& P : FPoints) {
    Min = {std::min(Min.X, P.X), std::min(Min.Y, P.Y), 0};
    Max = {std::max(Max.X, P.X), std::max(Max.Y, P.Y), 0};
  }
  FData.Point = Min;
  FData.Point1 = Max;
}

// ---- outlines from rectangles ----

void TkvExpDXFPolyline::BeginPolygonFromRect() {
  FList = std::make_unique<std::vector<TRect>>();
}

bool TkvExpDXFPolyline::MergeRect(const TRect& R) {
  const double L = std::min(R.Left, R.Right), Rt = std::max(R.Left, R.Right),
               T = std::min(R.Top, R.Bottom), B = std::max(R.Top, R.Bottom);
  for (size_t I = 0; I + 1 < FPoints.size(); ++I) {
    const TFPoint P = FPoints[I], Q = FPoints[I + 1];
    // The edge on a line through one of the rectangle's sides, sharing a stretch of it: the
    // outline goes from the edge round the rectangle's far sides and back, in the edge's
    // direction.
    const bool Vertical = P.X == Q.X && (P.X == L || P.X == Rt) && P.Y != Q.Y;
    const bool Horizontal = P.Y == Q.Y && (P.Y == T || P.Y == B) && P.X != Q.X;
    if (!Vertical && !Horizontal) continue;
    const double E0 = Vertical ? P.Y : P.X, E1 = Vertical ? Q.Y : Q.X;
    const double S0 = Vertical ? T : L, S1 = Vertical ? B : Rt;
    // Touching at a corner is not enough: the shared stretch must have a length.
    if (std::min(std::max(E0, E1), S1) <= std::max(std::min(E0, E1), S0)) continue;
    const bool Up = E1 > E0;
    const double A = Up ? S0 : S1, Z = Up ? S1 : S0;
    TkvExpPointList Ins;
    if (Vertical) {
      const double Far = P.X == L ? Rt : L;
      Ins = {{P.X, A, 0}, {Far, A, 0}, {Far, Z, 0}, {P.X, Z, 0}};
    } else {
      const double Far = P.Y == T ? B : T;
      Ins = {{A, P.Y, 0}, {A, Far, 0}, {Z, Far, 0}, {Z, P.Y, 0}};
    }
    // For an outline (0,0), (10,0), (10,10), (0,10) and a rectangle from (10,0) to (20,10), the
    // first edge shares just a corner. The second runs along X = 10, so (10,0), (20,0), (20,10),
    // (10,10) go between its two ends. Where side and edge match exactly, the joint points stand
    // twice.
    FPoints.insert(FPoints.begin() + ptrdiff_t(I) + 1, Ins.begin(), Ins.end());
    return true;
  }
  return false;
}

void TkvExpDXFPolyline::AddRect(const TRect& R) {
  if (!FList) throw Exception("BeginPolygonFromRect method has not called before");
  if (FPoints.empty()) {
    const double L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    FPoints = {{L, T, 0}, {Rt, T, 0}, {Rt, B, 0}, {L, B, 0}};
  } else if (!MergeRect(R)) {
    FList->push_back(R);
  }
  UpdateBox();
}

void TkvExpDXFPolyline::EndPolygonFromRect() {
  if (!FList) throw Exception("BeginPolygonFromRect method has not called before");
  // Taking the list out ends the collection: a further AddRect raises until BeginPolygonFromRect
  // is called again.
  const std::unique_ptr<std::vector<TRect>> Pending = std::move(FList);
  for (auto It = Pending->rbegin(); It != Pending->rend(); ++It)
    MergeRect(*It);
  UpdateBox();
}

void TkvExpDXFPolyline::AppendFirstPoint() {
  if (FPoints.empty()) return;
  FPoints.push_back(FPoints.front());
  // The count has 16 bits, so it is capped instead of wrapping round to a small number.
  FData.Count = uint16_t(std::min<size_t>(FPoints.size(), UINT16_MAX));
}

void TkvExpDXFPolyline::AddBoundaryPoints(TkvExpPointList& AList) const {
  AList.insert(AList.end(), FPoints.begin(), FPoints.end());
}

TkvExpDXFHatch::TkvExpDXFHatch(const TdxfExportData& AData)
    : TkvExpDXFFigure(AData), FBoundaryType(TkvHatchBoundaryType(AData.SelfType)),
      FStyle(TkvHatchStyle(AData.Style)), FPatternAngle(AData.Rotation),
      FPatternScale(float(AData.Scale.X)) {
  FData.Points.clear();
  FData.Flags = FStyle == hsSolid ? 1 : 0;
  switch (FStyle) {
  case hsSolid:
    FPatternName = "SOLID";
    break;
  case hsPatternData:
    FPatternName = "UserDefined";
    break;
  case hsHorizontal:
  case hsVertical:
    FPatternName = "LINE";
    break;
  case hsFDiagonal:
  case hsBDiagonal:
    FPatternName = "ANSI31";
    break;
  case hsCross:
    FPatternName = "NET";
    break;
  case hsDiagCross:
    FPatternName = "ANSI37";
    break;
  }
  // The record's centre, axis and radius describe such a boundary, so it counts as one without any
  // point list.
  if (FBoundaryType == hbtCircle || FBoundaryType == hbtEllipse) {
    FBndAmount = 1;
    return;
  }
  if (AData.Count == 0) return;
  // The amount counts the record's lists, also those dropped below for having too few points;
  // GetPointsNumber answers 0 for an index past the kept ones.
  FBndAmount = AData.Count;
  for (const TkvExpPointList& L : AData.Points) {
    if (L.size() <= 2) continue;
    TkvExpPointList B;
    for (size_t I = 0; I < L.size(); ++I) {
      // A point that comes back to the one two places before it folds the outline on itself.
      if (FBoundaryType == hbtPolyPolyline && I >= 2 && L[I].X == L[I - 2].X &&
          L[I].Y == L[I - 2].Y)
        continue;
      B.push_back(L[I]);
    }
    // Leaving out folded points can shrink a list below a triangle: of A, B, A, B only A and B
    // remain.
    if (B.size() >= 3) FBoundaries.push_back(std::move(B));
  }
}

int32_t TkvExpDXFHatch::GetPointsNumber(int32_t ABnd) const {
  return ABnd >= 0 && size_t(ABnd) < FBoundaries.size() ? int32_t(FBoundaries[size_t(ABnd)].size())
                                                        : 0;
}

const TFPoint& TkvExpDXFHatch::GetPoint(int32_t ABnd, int32_t AIndex) const {
  return FBoundaries.at(size_t(ABnd)).at(size_t(AIndex));
}

TkvExpDXFPath::TkvExpDXFPath(const TdxfExportData& AData) : TkvExpDXFFigure(AData) {
  FData.Points.clear();
  // One figure is open from the start, so entities can arrive without BeginFigure.
  FFigureList.emplace_back();
}

void TkvExpDXFPath::AddEntity(std::unique_ptr<TkvExpDXFFigure> AFigure) {
  // The list can be empty again once its user has cleared it through FigureList, as stroking does.
  if (FFigureList.empty()) FFigureList.emplace_back();
  FFigureList.back().push_back(std::move(AFigure));
}

void TkvExpDXFPath::GenereateData(TdxfExportData& AData) const {
  AData.Points.clear();
  AData.SelfType = 0;
  for (const TFigure& F : FFigureList) {
    // BeginFigure and CloseFigure both open a new figure, so empty ones are ordinary and must not
    // become boundaries.
    if (F.empty()) continue;
    TkvExpPointList L;
    for (const auto& E : F)
      E->AddBoundaryPoints(L);
    AData.Points.push_back(std::move(L));
  }
  AData.Count = uint16_t(std::min<size_t>(AData.Points.size(), UINT16_MAX));
}
