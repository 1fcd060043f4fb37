// The entity forms of the geometry helpers.
#include "model/kvEntitySupportEntities.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvGeometry.h"
#include "foundation/kvIntersections.h"
#include "foundation/kvLists.h"
#include "foundation/kvTessellator.h"
#include "model/DXFTableItems.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"

// Moves data between entities and plain geometry, in both directions. Circles, ellipses and
// polylines are read into points, on which the numeric helpers work, while points are turned into
// vertices, faces, ellipses and arc settings. New vertices come from one local maker, whether they
// go to a caller's list or to a polyline, which then owns them. The two arc builders append to a
// polyline vertex by vertex and stop at the first one refused. A null target entity is answered
// with an early return.
void GetArcDrawParams(const TkvDXFEntity* AEntity, const TkvCADIterate& AIterate,
                      TkvArcDrawParams& AParams) {
  // Cleared before the first test, so each early return below leaves the result marked as
  // unusable.
  AParams.Valid = false;
  const auto* C = dynamic_cast<const TkvDXFCircle*>(AEntity);
  if (!C) return;
  const TFPoint Ext = C->GetExtrusion();
  if (Ext.X != 0 || Ext.Y != 0 || Ext.Z != 1) return;
  const TFPoint Center = C->GetPoint();
  TFPoint A, B; // the two half axes
  if (const auto* E = dynamic_cast<const TkvDXFEllipse*>(C)) {
    A = E->GetRadPt();
    // A major axis oblique to X and Y is turned away, because the centre plus and minus the half
    // axes would then not be the extreme points of the curve.
    if (A.X != 0 && A.Y != 0) return;
    // The minor half axis is the major one turned by 90 degrees and scaled by the ratio: A = (4,
    // 0) with ratio 0.5 gives B = (0, 2).
    B = {-A.Y * E->GetRatio(), A.X * E->GetRatio(), 0};
  } else {
    A = {C->GetRadius(), 0, 0};
    B = {0, C->GetRadius(), 0};
  }
  TFPoint First, Last;
  if (C->PointsDropped()) {
    // Its points are not kept: the two ends are all that is needed here.
    C->ArcEnds(First, Last);
  } else {
    // A curve that should have points but has none offers no ends to read, so Valid stays False.
    if (C->PointCount() == 0) return;
    First = C->GetPolyPoint(0);
    Last = C->GetPolyPoint(C->PointCount() - 1);
  }
  const TFPoint Extremes[4] = {AddFPoint(Center, A), SubFPoint(Center, A), AddFPoint(Center, B),
                               SubFPoint(Center, B)};
  CalcArcDrawParams(Center, Extremes, First, Last, Ext.Z, AIterate, AParams);
}

bool AddArcThroughThreePoints(TkvDXFPolyline* AEntity, const TFPoint& AStart,
                              const TFPoint& AMiddle, bool AFullCircle, int32_t AParts,
                              const TFPoint& AEnd) {
  if (!AEntity) return false;
  std::vector<TFPoint> Points;
  // All points are computed before the polyline is touched, so unusable input adds no vertex. A
  // vertex refused later leaves the earlier ones in place.
  if (!CalcArcThroughThreePoints(AStart, AMiddle, AFullCircle, AParts, AEnd, Points)) return false;
  for (const TFPoint& P : Points)
    if (!AddPolylineVertex(AEntity, P, 0)) return false;
  return true;
}

bool AddArcByVectors(TkvDXFPolyline* APolyline, const TFPoint& ACenter, const TFPoint& ANormal,
                     int32_t AParts, const TFPoint& AStartDir, double ASweep, double ARadius) {
  if (!APolyline || AParts < 1) return false;
  // The normal crossed with the start direction points a quarter turn ahead: normal (0, 0, 1) and
  // start (1, 0, 0) give (0, 1, 0).
  const TFPoint Cross = CrossFPoint(ANormal, AStartDir);
  const double L = std::sqrt(DotFPoint(Cross, Cross));
  // Written as a negation so that a NaN length is refused too.
  if (!(L > 0) || !std::isfinite(L)) return false;
  // Only this axis is normalised. AStartDir is used as given, so it must be a unit vector
  // perpendicular to the normal for the points to lie on a circle of radius ARadius.
  const TFPoint V = ScaleFPoint(Cross, 1 / L);
  // Both ends are included: 4 parts over a sweep of pi give vertices at 0, 45, 90, 135 and 180
  // degrees.
  for (int32_t K = 0; K <= AParts; ++K) {
    const double T = K * ASweep / AParts;
    const double C = std::cos(T) * ARadius, S = std::sin(T) * ARadius;
    const TFPoint P{ACenter.X + C * AStartDir.X + S * V.X, ACenter.Y + C * AStartDir.Y + S * V.Y,
                    ACenter.Z + C * AStartDir.Z + S * V.Z};
    if (!AddPolylineVertex(APolyline, P, 0)) return false;
  }
  return true;
}

namespace {

TkvEntityPtr<TkvDXFVertex> NewVertex(const TFPoint& APoint, double ABulge) {
  TkvEntityPtr<TkvDXFVertex> V(NewEntity<TkvDXFVertex>());
  V->SetPoint(APoint);
  if (ABulge != 0) V->SetBulge(ABulge);
  return V;
}

} // namespace

TkvDXFVertex* AddVertexWithBulge(std::vector<TkvEntityPtr<TkvDXFVertex>>& AList,
                                 const TFPoint& APoint, double ABulge) {
  AList.push_back(NewVertex(APoint, ABulge));
  // The list keeps ownership; the caller only borrows this pointer.
  return AList.back().get();
}

TkvDXFVertex* AddPointAsVertex(std::vector<TkvEntityPtr<TkvDXFVertex>>& AList,
                               const TFPoint& APoint) {
  return AddVertexWithBulge(AList, APoint, 0);
}

TkvDXFVertex* AddPolylineVertex(TkvDXFPolyline* APolyline, const TFPoint& APoint, double ABulge) {
  if (!APolyline) return nullptr;
  return AddChild(APolyline, NewVertex(APoint, ABulge));
}

int32_t AddMeshFaces(TkvDXFEntity* AMesh, const TFPointList& AVertices,
                     const TkvIntegerList& AFaces) {
  if (!AMesh) return 0;
  const int32_t VCount = AVertices.GetCount();
  const int32_t FCount = AFaces.GetCount();
  int32_t Added = 0;
  int32_t I = 0;
  while (I < FCount) {
    const int32_t N = AFaces.GetItem(I++);
    // Comparing with what is left avoids overflow in I + N. For 3, 0, 1, 2, 4, 0, 1 the first face
    // is taken, then the count 4 exceeds the 2 remaining entries and the loop ends.
    if (N < 0 || N > FCount - I) break; // truncated or corrupt: no further faces
    const int32_t First = I;
    // Steps over the whole record before any check can skip the face, so the next pass starts at a
    // count.
    I += N;
    if (N < 3) continue;
    TFPoint P[4];
    bool Valid = true;
    for (int32_t K = 0; K < std::min<int32_t>(N, 4); ++K) {
      const int32_t Index = AFaces.GetItem(First + K);
      if (Index < 0 || Index >= VCount) {
        Valid = false;
        break;
      }
      P[K] = AVertices.GetItem(Index);
    }
    if (!Valid) continue;
    if (N == 3) P[3] = P[2];
    TkvEntityPtr<TkvDXF3dFace> F(NewEntity<TkvDXF3dFace>());
    F->SetFlags(16);
    F->SetPoint(P[0]);
    F->SetPoint1(P[1]);
    F->SetPoint2(P[2]);
    F->SetPoint3(P[3]);
    F->SetColorCAD(AMesh->GetColorCAD());
    if (TkvDXFLineType* LT = AMesh->GetLineType()) F->SetLineType(LT);
    if (TkvDXFLayer* L = AMesh->GetLayer()) F->SetLayer(L);
    // Only faces the mesh accepts are counted.
    if (AMesh->AddEntity(std::move(F)) >= 0) ++Added;
  }
  return Added;
}

TkvEntityPtr<TkvDXFEllipse>
CreateEllipseByConjugatePoints(const TFPoint& ACenter, const TFPoint& AEnd1, const TFPoint& AEnd2,
                               const TFPoint* AFirst, const TFPoint* ASecond) {
  double Ratio = 0;
  TFPoint Major;
  if (!GetEllipseMajorAxisAndRatio(ACenter, AEnd1, AEnd2, Ratio, Major)) return nullptr;
  TkvEntityPtr<TkvDXFEllipse> E(NewEntity<TkvDXFEllipse>());
  E->SetPoint(ACenter);
  E->SetRadPt(Major);
  E->SetRatio(Ratio);
  // A full ellipse is the default; each given point then replaces its own end, independently of
  // the other.
  E->SetStartAngle(0);
  E->SetEndAngle(360);
  if (AFirst) E->SetStartAngle(GetEllipticAngle(ACenter, Major, *AFirst, Ratio, true));
  if (ASecond) E->SetEndAngle(GetEllipticAngle(ACenter, Major, *ASecond, Ratio, true));
  return E;
}

void SetArcByBulge(TkvDXFArc* AArc, const TFPoint& P1, const TFPoint& P2, double ABulge) {
  if (!AArc) return;
  TkvArcR R;
  BulgeToArc(P1, P2, true, R, ABulge);
  AArc->SetPoint(R.Center);
  AArc->SetRadius(R.Radius);
  AArc->SetStartAngle(R.AngleS);
  AArc->SetEndAngle(R.AngleE);
}

void AddPolylinePointList(std::vector<std::vector<TFPoint>>& AList,
                          const TkvCADBasePolyline* APolyline, bool AClose, bool AReverse) {
  // The test for no points also protects the front() call below.
  if (!APolyline || APolyline->PointCount() == 0) return;
  const int32_t N = APolyline->PointCount();
  std::vector<TFPoint> L;
  L.reserve(size_t(N) + 1);
  for (int32_t I = 0; I < N; ++I)
    L.push_back(APolyline->GetPolyPoint(AReverse ? N - 1 - I : I));
  // Taken after any reversal: points 1, 2, 3 with both options become 3, 2, 1, 3.
  if (AClose) L.push_back(L.front());
  AList.push_back(std::move(L));
}
