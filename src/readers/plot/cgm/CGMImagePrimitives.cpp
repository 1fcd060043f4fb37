// The graphical primitives other than text and raster data: polylines, polygons, polygon sets,
// rectangles, markers, circles, circular and elliptic arcs, ellipses and Bezier curves.
#include <cmath>
#include <exception>

#include "foundation/kvGeometry.h"
#include "foundation/kvIntersections.h"
#include "foundation/kvTessellator.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportEntities.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

// The points of the element from the reader's position to its end.
std::vector<TFPoint> ReadPoints(TkvCGMReader& R) {
  // The reader's position is compared before and after each point. A read that consumes nothing
  // ends the loop, which would otherwise grow the vector without end on a damaged element. The
  // point from that last pass is still kept.
  std::vector<TFPoint> Points;
  while (!R.IsTagEOF()) {
    const int64_t Mark = R.ReadMark();
    Points.push_back(R.ReadP());
    if (R.ReadMark() == Mark) break;
  }
  return Points;
}

TkvEntityPtr<TkvDXFLWPolyline> PolylineOf(const std::vector<TFPoint>& APoints, bool AClosed) {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  for (const TFPoint& V : APoints)
    AddPolylineVertex(P.get(), V, 0);
  P->SetClosed(AClosed);
  return P;
}

// Needs at least one vertex, as does LastVertex, which would ask for index -1 on an empty
// polyline. DoRectangle calls both with the four corners of AddRectangle.
TFPoint FirstVertex(const TkvDXFPolyline& P) {
  return P.GetVertex(0)->GetPoint();
}
TFPoint LastVertex(const TkvDXFPolyline& P) {
  return P.GetVertex(P.VertexCount() - 1)->GetPoint();
}

// The angle is in degrees, as the callers' comparisons with 90 and 360 require.
double AngleOf(const TFPoint& AFrom, const TFPoint& ATo) {
  return GetAngleOfVector(AFrom, ATo, 0, 1e-9);
}

TFPoint PointOnCircle(const TFPoint& C, double R, double ADegrees) {
  TFPoint P;
  GetPointOnCircle(C, true, P, R, ADegrees);
  return P;
}

} // namespace

void TkvCGMImage::DoPolyline() {
  DoPolyOrPolygon(false);
}

void TkvCGMImage::DoPolygon() {
  DoPolyOrPolygon(true);
}

// An element without points returns before the entity type or the region ends change, so it leaves
// no trace. Polylines and polygons differ only in the closed flag and the type.
void TkvCGMImage::DoPolyOrPolygon(bool AClosed) {
  const std::vector<TFPoint> Points = ReadPoints(*FReader);
  if (Points.empty()) return;
  auto P = PolylineOf(Points, AClosed);
  SetTypeEntity(AClosed ? cgmPolygone : cgmPolyline);
  SetRegionEnds(Points.front(), Points.back());
  AddEntities(std::move(P));
}

void TkvCGMImage::DoDisjointPolyline() {
  std::vector<TkvEntityPtr<>> Lines;
  const std::vector<TFPoint> Points = ReadPoints(*FReader);
  for (size_t I = 0; I + 1 < Points.size(); I += 2) {
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint(Points[I]);
    L->SetPoint1(Points[I + 1]);
    Lines.push_back(std::move(L));
  }
  if (Lines.empty()) return;
  SetTypeEntity(cgmPolyline);
  AddEntities(std::move(Lines));
}

// Each point carries a flag: bit 1 is the visibility and bit 2 ends the contour. A contour is cut
// into parts wherever the visibility changes. For A with flag 1, B with 0 and C with 3 the parts
// are A-B visible, B-C hidden and C-A visible.
void TkvCGMImage::DoPolygonSet() {
  std::vector<TkvEntityPtr<TkvDXFLWPolyline>> Parts;
  TkvDXFLWPolyline* Current = nullptr;
  bool HasFirst = false;
  TFPoint First;
  TkvCGMReader& R = *FReader;
  while (!R.IsTagEOF()) {
    const int64_t Mark = R.ReadMark();
    const TFPoint P = R.ReadP();
    const int32_t Flag = R.ReadVisibility();
    const bool Visible = (Flag & 1) != 0;
    // A null Current means that the next point opens a new contour. Its position is kept in First
    // for the closing edge.
    if (!Current) {
      Parts.push_back(MakeEntity<TkvDXFLWPolyline>());
      Current = Parts.back().get();
      Current->SetVisibility(Visible);
      AddPolylineVertex(Current, P, 0);
      First = P;
      HasFirst = true;
    } else {
      AddPolylineVertex(Current, P, 0);
      // The point has already gone to the old part and now also starts the new one, so the two
      // parts meet there without a gap.
      if (Visible != Current->GetVisibility()) {
        Parts.push_back(MakeEntity<TkvDXFLWPolyline>());
        Current = Parts.back().get();
        Current->SetVisibility(Visible);
        AddPolylineVertex(Current, P, 0);
      }
      // The contour is closed by repeating its first point. The closed flag would not do, since
      // after a split it would join the ends of the last part and not those of the contour.
      if (Flag & 2) {
        if (HasFirst) AddPolylineVertex(Current, First, 0);
        Current = nullptr;
        HasFirst = false;
      }
    }
    if (R.ReadMark() == Mark) break;
  }
  if (Parts.empty()) return;
  // The raw pointers are collected before ownership moves to List. Moving an owner does not move
  // the entity, so they still name the same parts after AddEntities.
  std::vector<TkvDXFLWPolyline*> Hidden;
  std::vector<TkvEntityPtr<>> List;
  for (auto& P : Parts) {
    if (!P->GetVisibility()) Hidden.push_back(P.get());
    List.push_back(std::move(P));
  }
  SetTypeEntity(cgmPolygone);
  AddEntities(std::move(List));
  // Attribute application made every part visible.
  for (TkvDXFLWPolyline* P : Hidden)
    P->SetVisibility(false);
}

// Only builds the outline; the caller adds it. The corners start at AP2 and go round by way of
// AP1: (0,0) and (4,3) give (4,3), (0,3), (0,0), (4,0). DoRectangle takes its region ends from the
// first and last of these.
TkvEntityPtr<TkvDXFLWPolyline> TkvCGMImage::AddRectangle(const TFPoint& AP1, const TFPoint& AP2) {
  return PolylineOf({AP2, {AP1.X, AP2.Y, 0}, AP1, {AP2.X, AP1.Y, 0}}, true);
}

void TkvCGMImage::DoRectangle() {
  const TFPoint P1 = FReader->ReadP();
  const TFPoint P2 = FReader->ReadP();
  auto P = AddRectangle(P1, P2);
  SetTypeEntity(cgmRectangle);
  SetRegionEnds(FirstVertex(*P), LastVertex(*P));
  AddEntities(std::move(P));
}

void TkvCGMImage::DoPolymarker() {
  const TkvMarkerPropery& M = FReader->Context().Marker();
  // H is half the marker's width, since it serves both as the circle radius and as the reach of a
  // line to either side of the point.
  double H = M.Width * 0.5;
  if (M.GetSpecMode() == wsmScaled) {
    const TFRect& V = FReader->Precision().GetVDCExtents();
    const double Side = std::max(V.Bottom - V.Top, V.Right - V.Left);
    if (std::fabs(Side) >= 1e-9) H /= Side;
  }
  std::vector<TkvEntityPtr<>> List;
  // Adds a line centred on P with a length of 2H. With H = 2 and 90 degrees it runs from 2 above
  // the point to 2 below it.
  const auto AddLine = [&](const TFPoint& P, double ADegrees) {
    const double A = ADegrees * M_PI / 180;
    const TFPoint D{H * std::cos(A), H * std::sin(A), 0};
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint({P.X + D.X, P.Y + D.Y, P.Z});
    L->SetPoint1({P.X - D.X, P.Y - D.Y, P.Z});
    List.push_back(std::move(L));
  };
  for (const TFPoint& P : ReadPoints(*FReader)) {
    switch (M.EType) {
    case 1:
    case 4: {
      auto C = MakeEntity<TkvDXFCircle>();
      C->SetPoint(P);
      C->SetRadius(H);
      List.push_back(std::move(C));
      break;
    }
    case 2:
      AddLine(P, 0);
      AddLine(P, 90);
      break;
    case 3:
      AddLine(P, 30);
      AddLine(P, -30);
      AddLine(P, 90);
      break;
    case 5:
      AddLine(P, 45);
      AddLine(P, 135);
      break;
    default:
      break;
    }
  }
  SetTypeEntity(cgmMarker);
  // The type was set in advance, so it is taken back when no marker was made.
  if (List.empty()) {
    FTypeEntity = cgmNone;
    return;
  }
  AddEntities(std::move(List));
}

// The layout of APoints depends on ACount: the centre comes first, then the start, the end and a
// point the arc must pass through. One point makes a circle. ACenter is the origin from which the
// angles are measured: the centre itself for real points, zero for points that are direction
// vectors. The test !(ARadius > 0) also turns away a radius that is not a number.
TkvEntityPtr<> TkvCGMImage::CreateCircleOrArc(const TFPoint* APoints, int32_t ACount,
                                              double ARadius, const TFPoint& ACenter) {
  if (ACount < 1 || !(ARadius > 0)) return nullptr;
  if (ACount == 1) {
    auto C = MakeEntity<TkvDXFCircle>();
    C->SetPoint(APoints[0]);
    C->SetRadius(ARadius);
    return C;
  }
  auto A = MakeEntity<TkvDXFArc>();
  A->SetPoint(APoints[0]);
  A->SetRadius(ARadius);
  if (ACount >= 3) {
    double Start = AngleOf(ACenter, APoints[1]);
    double End = AngleOf(ACenter, APoints[2]);
    // The region ends are set before a possible swap of the angles, so they keep the order in
    // which the element gives its start and end.
    SetRegionEnds(PointOnCircle(APoints[0], ARadius, Start),
                  PointOnCircle(APoints[0], ARadius, End));
    // The arc runs from Start to End, so the fourth point decides which of the two possible arcs
    // is meant. With a start at 0, an end at 180 and a passing point at 270, the angles are
    // swapped and the arc runs from 180 through 270 to 0.
    if (ACount >= 4 && !IsAngleInRange(AngleOf(ACenter, APoints[3]), Start, End))
      std::swap(Start, End);
    // Equal angles stand for a full turn, not for an empty arc: 90 and 90 become 90 and 450.
    if (IsEqualRelative(Start, End, 1e-9)) End += 360;
    A->SetStartAngle(Start);
    A->SetEndAngle(End);
  }
  return A;
}

void TkvCGMImage::DoCircle() {
  const TFPoint P = FReader->ReadP();
  const double R = FReader->ReadVDC();
  SetTypeEntity(cgmCircle);
  if (auto C = CreateCircleOrArc(&P, 1, R, {0, 0, 0}))
    AddEntities(std::move(C));
  else
    FTypeEntity = cgmNone;
}

// Builds the part that closes an arc. Close type 0 goes from the first arc point through the
// centre to the last, another non-negative type goes straight across, and a negative one gives
// nothing. The polyline stays open because the arc itself forms the remaining side.
TkvEntityPtr<> TkvCGMImage::MakeArcClosure(TkvDXFEntity* AArc, int32_t ACloseType) {
  auto* A = EntityCast<TkvDXFArc>(AArc);
  if (ACloseType < 0 || !A) return nullptr;
  // The arc is loaded before its flattened points are asked for; the first and last of them are
  // the ends of the closure.
  GetConverter()->Loads(A);
  const TFPointList& Points = A->GetPolyPoints();
  if (Points.GetCount() == 0) return nullptr;
  std::vector<TFPoint> V{Points.List()[0]};
  if (ACloseType == 0) V.push_back(A->GetPoint());
  V.push_back(Points.List()[Points.GetCount() - 1]);
  return PolylineOf(V, false);
}

void TkvCGMImage::DoArc3Point() {
  DoArc3PointWith(false);
}
void TkvCGMImage::DoArc3PointClose() {
  DoArc3PointWith(true);
}

void TkvCGMImage::DoArc3PointWith(bool AClose) {
  const TFPoint A = FReader->ReadP();
  const TFPoint B = FReader->ReadP();
  const TFPoint E = FReader->ReadP();
  // The close specification follows the points only in the closing form of the element. The value
  // -1 stands for no closure.
  const int32_t Close = AClose ? FReader->ReadCloseSpec() : -1;
  TFPoint M;
  double R = 0;
  // Three points that determine no circle drop the element before its type is set.
  if (!CircleByThreePoints(A, B, E, M, R)) return;
  SetTypeEntity(AClose ? cgmArc3PointClose : cgmArc3Point);
  // The element gives start, intermediate point and end, while CreateCircleOrArc wants centre,
  // start, end and then the intermediate point.
  const TFPoint Points[4] = {M, A, E, B};
  std::vector<TkvEntityPtr<>> List;
  if (auto Arc = CreateCircleOrArc(Points, 4, R, M)) {
    // The pointer is taken before the arc moves into the list, because the closure still has to be
    // computed from it.
    TkvDXFEntity* ArcE = Arc.get();
    List.push_back(std::move(Arc));
    if (AClose)
      if (auto Closure = MakeArcClosure(ArcE, Close)) List.push_back(std::move(Closure));
  }
  if (List.empty()) {
    FTypeEntity = cgmNone;
    return;
  }
  AddEntities(std::move(List));
}

void TkvCGMImage::DoArcCentre() {
  DoArcCentreWith(false);
}
void TkvCGMImage::DoArcCentreClose() {
  DoArcCentreWith(true);
}

void TkvCGMImage::DoArcCentreWith(bool AClose) {
  TFPoint Points[3];
  for (TFPoint& P : Points)
    P = FReader->ReadP();
  const double R = FReader->ReadVDC();
  const int32_t Close = AClose ? FReader->ReadCloseSpec() : -1;
  SetTypeEntity(AClose ? cgmCircularArcCenterClose : cgmCircularArcCenter);
  std::vector<TkvEntityPtr<>> List;
  // The second and third points are vectors from the centre, so their angles are measured from
  // zero. With the centre at (10,10), a start vector of (0,5) gives 90 degrees. Having only three
  // points, the arc always runs from the start angle to the end angle.
  if (auto Arc = CreateCircleOrArc(Points, 3, R, {0, 0, 0})) {
    TkvDXFEntity* ArcE = Arc.get();
    List.push_back(std::move(Arc));
    if (AClose)
      if (auto Closure = MakeArcClosure(ArcE, Close)) List.push_back(std::move(Closure));
  }
  if (List.empty()) {
    FTypeEntity = cgmNone;
    return;
  }
  AddEntities(std::move(List));
}

TkvEntityPtr<TkvDXFEllipse>
TkvCGMImage::CreateEllipseByThreePoints(const TFPoint& AM, const TFPoint& AA, const TFPoint& AB,
                                        const TFPoint* AS, const TFPoint* AT) {
  // A length below 1e-9 counts as exactly zero, so that the comparisons with 0 below catch axes
  // that have collapsed.
  const auto Length = [&AM](const TFPoint& P) {
    const double D = std::hypot(P.X - AM.X, P.Y - AM.Y);
    return D < 1e-9 ? 0.0 : D;
  };
  double D1 = Length(AA), D2 = Length(AB);
  if (D1 == 0 && D2 == 0) return nullptr;
  // An axis without length takes that of the other, which makes a circle. Only when both are
  // missing is there no ellipse.
  if (D1 == 0) D1 = D2;
  if (D2 == 0) D2 = D1;
  const bool AIsMajor = D1 >= D2;
  const TFPoint& Far = AIsMajor ? AA : AB;
  TFPoint Major{Far.X - AM.X, Far.Y - AM.Y, 0};
  // Happens when AA coincides with the centre: its borrowed length makes it the major axis, but it
  // has no direction. With AB at a distance of 3 the axis becomes (3,0).
  if (Major.X == 0 && Major.Y == 0) Major = {std::max(D1, D2), 0, 0};
  // The shorter axis is divided by the longer one, so the ratio stays above 0 and at most 1.
  const double Ratio = std::min(D1, D2) / std::max(D1, D2);
  auto E = MakeEntity<TkvDXFEllipse>();
  E->SetPoint(AM);
  E->SetRadPt(Major);
  E->SetRatio(Ratio);
  E->SetStartAngle(0);
  E->SetEndAngle(360);
  if (AS && AT) {
    const bool SFirst = AngleOf(AM, *AS) > AngleOf(AM, *AT);
    const TFPoint& Larger = SFirst ? *AS : *AT;
    const TFPoint& Other = SFirst ? *AT : *AS;
    E->SetStartAngle(GetEllipticAngle(AM, Major, Larger, Ratio, true));
    E->SetEndAngle(GetEllipticAngle(AM, Major, Other, Ratio, true));
  }
  return E;
}

TkvEntityPtr<TkvDXFEllipse> TkvCGMImage::CreateEllipseFromPoints(const TFPoint* APoints,
                                                                 int32_t ACount) {
  // Three points, the centre and the ends of two conjugate diameters, are the least that make an
  // ellipse. With five, the last two are the start and end vectors.
  if (ACount <= 2) return nullptr;
  const TFPoint& M = APoints[0];
  // The start and end vectors run from the centre.
  const TFPoint SP{M.X + APoints[ACount >= 5 ? 3 : 0].X, M.Y + APoints[ACount >= 5 ? 3 : 0].Y, 0};
  // With fewer than five points index 0 is used merely to stay inside the array. S and T are then
  // null and the ellipse stays whole.
  const TFPoint TP{M.X + APoints[ACount >= 5 ? 4 : 0].X, M.Y + APoints[ACount >= 5 ? 4 : 0].Y, 0};
  const TFPoint* S = ACount >= 5 ? &SP : nullptr;
  const TFPoint* T = ACount >= 5 ? &TP : nullptr;
  TFPoint Axis1 = APoints[1], Axis2 = APoints[2];
  // The remainder by 90 is near zero for diameters at right angles, and rounding can also leave it
  // just below 90, hence the two tests. Angles of 10 and 100 pass as right, while 10 and 70 leave
  // 60 and are first converted to axes.
  double Between = std::fmod(std::fabs(AngleOf(M, Axis1) - AngleOf(M, Axis2)), 90.0);
  const bool Right = Between < 1e-9 || 90.0 - Between < 1e-9;
  // If the conversion fails, the ellipse is built from the diameters as they stand and returned at
  // once, without the loading and region ends below.
  if (!Right && !ConjugateDiametersToAxes(M, APoints[1], APoints[2], Axis1, Axis2))
    return CreateEllipseByThreePoints(M, APoints[1], APoints[2], S, T);
  auto E = CreateEllipseByConjugatePoints(M, Axis1, Axis2, S, T);
  if (!E) return nullptr;
  // Loading comes first, because the region ends are read from the flattened points.
  GetConverter()->Loads(E.get());
  const TFPointList& Points = E->GetPolyPoints();
  if (Points.GetCount() > 0) SetRegionEnds(Points.List()[0], Points.List()[Points.GetCount() - 1]);
  if (ACount >= 4) {
    const TFPoint D1{APoints[1].X - M.X, APoints[1].Y - M.Y, 0};
    // The first diameter end turned a quarter turn counter-clockwise about M: with M at zero,
    // (2,0) becomes (0,2). Comparing it with the second diameter end tells to which side the
    // second diameter lies.
    const TFPoint Turned{M.X - D1.Y, M.Y + D1.X, 0};
    if (!IsAcuteAngle2D(Turned, APoints[2], M)) {
      const double Start = E->GetStartAngle();
      E->SetStartAngle(E->GetEndAngle());
      E->SetEndAngle(Start);
    }
  }
  return E;
}

void TkvCGMImage::DoEllipse() {
  TFPoint Points[3];
  for (TFPoint& P : Points)
    P = FReader->ReadP();
  SetTypeEntity(cgmEllipse);
  TkvEntityPtr<TkvDXFEllipse> E;
  // An exception from the geometry becomes a read error for this element and goes no further. E is
  // declared outside so that the result outlives the block.
  try {
    E = CreateEllipseFromPoints(Points, 3);
  } catch (const std::exception&) {
    FTypeEntity = cgmNone;
    FReader->DoReadError();
    return;
  }
  if (!E) {
    FTypeEntity = cgmNone;
    return;
  }
  AddEntities(std::move(E));
}

void TkvCGMImage::DoEllipseArc() {
  DoEllipseArcWith(false);
}
void TkvCGMImage::DoEllipseArcClose() {
  DoEllipseArcWith(true);
}

void TkvCGMImage::DoEllipseArcWith(bool AClose) {
  TFPoint Points[5];
  for (TFPoint& P : Points)
    P = FReader->ReadP();
  const int32_t Close = AClose ? FReader->ReadCloseSpec() : -1;
  SetTypeEntity(AClose ? cgmEllipticalArcClose : cgmEllipticalArc);
  std::vector<TkvEntityPtr<>> List;
  // The five points are the centre, two diameter ends, and the start and end vectors, in the order
  // in which CreateEllipseFromPoints expects them.
  if (auto E = CreateEllipseFromPoints(Points, 5)) {
    TkvDXFEntity* Arc = E.get();
    List.push_back(std::move(E));
    if (AClose)
      if (auto Closure = MakeArcClosure(Arc, Close)) List.push_back(std::move(Closure));
  }
  if (List.empty()) {
    FTypeEntity = cgmNone;
    return;
  }
  AddEntities(std::move(List));
}

void TkvCGMImage::DoPolyBezier() {
  const int32_t Continuity = FReader->ReadIX();
  const std::vector<TFPoint> Points = ReadPoints(*FReader);
  if (Points.empty()) return;
  // Groups of four: continuous curves share each group's last point with the next.
  std::vector<const TFPoint*> Groups;
  // With shared ends the step is 3, so seven points make groups at 0 and 3. Otherwise it is 4, and
  // eight points make groups at 0 and 4. Points that do not fill a group are dropped. The groups
  // point into Points, which must therefore stay unchanged until the curves are made.
  if (Continuity == 2) {
    for (size_t I = 0; I + 3 < Points.size(); I += 3)
      Groups.push_back(&Points[I]);
  } else {
    for (size_t I = 0; I + 3 < Points.size(); I += 4)
      Groups.push_back(&Points[I]);
  }
  if (Groups.empty()) return;
  TFPointList Flat;
  TkvGeneratorShapeEdge G;
  // A negative setting is raised to 0 before the cast, which would turn it into a huge unsigned
  // count.
  G.SetNumberSplinePart(uint32_t(std::max(GetConverter()->GetNumberOfPartsInSpline(), 0)));
  G.SetQualityApproximation(4);
  // All groups share this one list, so the whole element becomes a single open polyline.
  G.SetBaseList(&Flat);
  for (const TFPoint* P : Groups)
    G.CreateCubicSpline(P[0], P[1], P[2], P[3]);
  std::vector<TFPoint> V(Flat.List(), Flat.List() + Flat.GetCount());
  auto P = PolylineOf(V, false);
  SetTypeEntity(cgmPolyBezier);
  AddEntities(std::move(P));
}
