// Object snap: the points of each drawn entity go into the snap matrix cell of their pixel.
#include <cmath>

#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvIntersections.h"
#include "model/DXFLayout.h"
#include "model/Viewport.h"
#include "model/entities/Arc.h"
#include "model/entities/Ellipse.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Point.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/entities/Solid.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

bool TkvCADImage::IsSnapDisabled() const {
  // osDisabled outweighs the other modes, so a mask may keep its choices while snapping is off.
  return FObjectSnapMask.Empty() || FObjectSnapMask.Contains(osDisabled);
}

// Gives nullptr for a position outside the snap matrix, so callers can pass a cursor position
// unchecked.
TSnapData* TkvCADImage::GetSnapData(const TPoint& P) const {
  return FSnapMatrix->IsCellValid(P.X, P.Y) ? FSnapMatrix->GetCell(P.X, P.Y) : nullptr;
}

// Stores the mask and rebuilds the snap matrix by walking the current layout with FSnapOnlyIterate
// set. The reset comes before the early return, so points gathered under the former mask do not
// outlive a switch to disabled. An enabled mask needs a converter, which is used without a null
// check.
void TkvCADImage::SetObjectSnapMask(TObjectSnapState AValue) {
  FObjectSnapMask = AValue;
  ResetSnapMatrix();
  if (IsSnapDisabled() || !FConverter->GetParams() || !FCurrentLayout) return;
  constexpr uint64_t All = (1u << osInsert) | (1u << osEndPt) | (1u << osCenter) | (1u << osNode) |
                           (1u << osMiddle) | (1u << osNearest) | (1u << osIntersection);
  const bool AutoInsert = FConverter->GetAutoInsert();
  // Runs on each way out, also when the walk throws something other than EkvDrawStopped, so
  // neither the converter nor the image stays in the state meant for the snap walk.
  TScopeExit Back([this, AutoInsert] {
    FConverter->SetAutoInsert(AutoInsert);
    FSnapOnlyIterate = false;
  });
  FSnapOnlyIterate = true;
  // Auto insert is on when the mask holds all seven of the listed modes, and off if even one is
  // absent; further modes make no difference.
  FConverter->SetAutoInsert((AValue.Mask() & All) == All);
  FConverter->SetParams(&FDraw);
  TkvStoppableWalkScope Stoppable(*this);
  try {
    WalkCurrentLayout();
  } catch (const EkvDrawStopped&) {
    // The snap points found until the stop serve; snapping is an aid, not a result.
  }
}

void TkvCADImage::AddSnapPoint(const TFPoint& AWorld, const TPoint& AScreen,
                               TObjectSnapMode AMode) {
  // Checked before any data is created, so modes that are not asked for and points outside the
  // matrix cost nothing. Callers may therefore offer points without testing the mask.
  if (!FObjectSnapMask.Contains(AMode) || !FSnapMatrix->IsCellValid(AScreen.X, AScreen.Y)) return;
  TSnapData* D = FSnapMatrix->CreateNewData();
  // The entity comes from FSnapEntity, which AddSnapPoints sets before it offers points.
  D->Entity = FSnapEntity;
  D->EntityIntersected = nullptr;
  D->SnapMode = uint8_t(AMode);
  D->SnapType = AMode;
  D->Insert = FDraw.Insert;
  D->CADPoint = TransformFPoint(AWorld, FConverter->GetTransform3d());
  // Both fields hold the same coordinates at this stage; no UCS is applied here.
  D->CADPointInUCS = D->CADPoint;
  FSnapMatrix->SetCell(AScreen.X, AScreen.Y, D);
}

void TkvCADImage::AddSnapPointWorld(const TFPoint& AWorld, TObjectSnapMode AMode) {
  AddSnapPoint(AWorld, GetPoint(AWorld), AMode);
}

namespace {

// True for an extrusion along +Z of any length. An extrusion of (0, 0, -1) fails, because object
// coordinates are then mirrored against the world.
bool IsPlainExtrusion(const TFPoint& N) {
  return std::fabs(N.X) < 1e-9 && std::fabs(N.Y) < 1e-9 && N.Z > 0;
}

} // namespace

// Centre and quadrant points of a circle, arc or ellipse (ACenter in world coordinates).
void TkvCADImage::AddCurveSnapPoints(TkvDXFCircle& ACurve, const TFPoint& ACenter) {
  AddSnapPointWorld(ACenter, osCenter);
  if (!FObjectSnapMask.Contains(osQuadrant) || !IsPlainExtrusion(ACurve.GetExtrusion())) return;
  double R1, R2, S, E, Sin, Cos;
  ACurve.GetArcParams(R1, R2, S, E, Sin, Cos);
  NormalizeArcAngles(S, E);
  for (int I = 0; I < 4; ++I) {
    const double A = I * 90.0;
    // The range of an arc may run past 360. One from 300 to 420 contains the quadrant at 0 as 360,
    // which the second test finds, while 90 fails both as 90 and as 450.
    if (!IsAngleInRange(A, S, E) && !IsAngleInRange(A + 360, S, E)) continue;
    TFPoint P;
    if ((ACurve.GetEntType() & 0x7F) == ceEllipse)
      GetPointOnEllipse(ACenter, P, R1, R2, Sin, Cos, A);
    else
      GetPointOnCircle(ACenter, true, P, R1, A);
    AddSnapPointWorld(P, osQuadrant);
  }
}

// Sorts the entity by type and offers its characteristic points; AddSnapPoint does the filtering
// by mode. Each cast is checked, so an entity whose class does not fit its type code adds nothing.
void TkvCADImage::AddSnapPoints(TkvDXFEntity* AEntity) {
  if (IsSnapDisabled()) return;
  FSnapEntity = AEntity;
  auto Points = [this](const TFPointList& L) {
    for (int32_t I = 0; I < L.GetCount(); ++I)
      AddSnapPointWorld(L[I], osEndPt);
  };
  switch (AEntity->GetEntType() & 0x7F) {
  case cePoint:
    if (auto* P = dynamic_cast<TkvDXFCustomVertex*>(AEntity))
      AddSnapPointWorld(P->GetPoint(), osEndPt);
    break;
  case ceLine:
    // FIPoints holds the pixels of the entity's points, and FIndex tells how many are filled. With
    // fewer than two the line adds no points. Reusing these pixels saves a second projection.
    if (auto* L = dynamic_cast<TkvDXFLine*>(AEntity); L && FIndex >= 2) {
      AddSnapPoint(L->GetPoint(), FIPoints[0], osEndPt);
      AddSnapPoint(L->GetPoint1(), FIPoints[1], osEndPt);
    }
    break;
  case ceSolid:
  case ceTrace:
  case ce3dFace:
    if (auto* S = dynamic_cast<TkvDXFSolid*>(AEntity); S && FIndex >= 4) {
      const TFPoint P[4] = {S->GetPoint(), S->GetPoint1(), S->GetPoint2(), S->GetPoint3()};
      for (int I = 0; I < 4; ++I)
        AddSnapPoint(P[I], FIPoints[I], osEndPt);
    }
    break;
  case ceCircle:
  case ceArc:
    if (auto* C = dynamic_cast<TkvDXFCircle*>(AEntity)) {
      TFPoint Center = C->GetPoint();
      // The centre is stored in object coordinates. For a plain extrusion these match the world's,
      // so the conversion is left out.
      if (!IsPlainExtrusion(C->GetExtrusion())) OCSToWCS(Center, C->GetExtrusion());
      AddCurveSnapPoints(*C, Center);
      if (auto* A = dynamic_cast<TkvDXFArc*>(AEntity)) {
        AddSnapPointWorld(A->GetStartPoint(), osEndPt);
        AddSnapPointWorld(A->GetEndPoint(), osEndPt);
      }
    }
    break;
  case ceEllipse:
    if (auto* E = dynamic_cast<TkvDXFEllipse*>(AEntity)) {
      TFPoint Center = E->GetPoint();
      OCSToWCS(Center, E->GetExtrusion());
      AddSnapPointWorld(Center, osCenter);
      // A full ellipse from 0 to 360 gives 0 here and gets no end points, as it has no ends. One
      // from 90 to 180 gives 270 and gets both.
      const double Sweep = E->GetStartAngle() - E->GetEndAngle() + 360;
      const TFPointList& L = E->GetPolyPoints();
      if (std::fabs(Sweep) >= 1e-6 && L.GetCount() > 0) {
        AddSnapPointWorld(L[0], osEndPt);
        AddSnapPointWorld(L[L.GetCount() - 1], osEndPt);
      }
      AddCurveSnapPoints(*E, Center);
    }
    break;
  case cePolyline:
  case ceLWPolyline:
    if (auto* P = dynamic_cast<TkvDXFPolyline*>(AEntity)) AddPolylineSnapPoints(*P);
    break;
  case ceSpline:
  case ceHelix:
    if (auto* S = dynamic_cast<TkvCADBasePolyline*>(AEntity); S && S->PointCount() > 0) {
      AddSnapPointWorld(S->GetPolyPoint(0), osEndPt);
      AddSnapPointWorld(S->GetPolyPoint(S->PointCount() - 1), osEndPt);
    }
    break;
  case ceInsert:
  case ceTolerance:
  case ceMText:
  case ceACADTable:
  case ceMLine:
  case ceDimension:
    // Contents of an insert are left out, so a nested block or text adds no insertion point of its
    // own.
    if (!FDraw.Insert && FObjectSnapMask.Contains(osInsert))
      if (auto* V = dynamic_cast<TkvDXFCustomVertex*>(AEntity))
        AddSnapPointWorld(V->GetPoint(), osInsert);
    break;
  case ceLeader:
  case cePath:
    if (auto* S = dynamic_cast<TkvCADBasePolyline*>(AEntity)) Points(S->GetPolyPoints());
    break;
  case ceViewport:
    if (auto* V = dynamic_cast<TkvDXFViewport*>(AEntity);
        V && !V->GetValidBoundary(FConverter) && !IsBadFRect(V->GetRect())) {
      const TFRect& R = V->GetRect();
      for (const TFPoint& P : {TFPoint{R.Left, R.Top, 0}, TFPoint{R.Right, R.Top, 0},
                               TFPoint{R.Right, R.Bottom, 0}, TFPoint{R.Left, R.Bottom, 0}})
        AddSnapPointWorld(P, osEndPt);
    }
    break;
  case ceImageEnt:
  case ceWipeOut:
    if (auto* W = dynamic_cast<TkvCADWipeout*>(AEntity)) {
      // A clipped image or wipeout offers its outline. Without clip points the four corners of the
      // full pixel area are mapped to the drawing instead.
      if (W->GetClipPointsCount() > 0) {
        Points(W->GetPolyPoints());
      } else {
        const TFPoint& S = W->GetSize();
        for (const TFPoint& P : {W->PixelToPoint(0, 0), W->PixelToPoint(S.X, 0),
                                 W->PixelToPoint(S.X, S.Y), W->PixelToPoint(0, S.Y)})
          AddSnapPointWorld(P, osEndPt);
      }
    }
    break;
  case ceOle2Frame:
    if (auto* O = dynamic_cast<TkvDXFOle2Frame*>(AEntity)) {
      AddSnapPointWorld(O->GetPoint(), osEndPt);
      AddSnapPointWorld(O->GetPoint1(), osEndPt);
    }
    break;
  case ceFlatHatch:
  case ceFlatPoly3D:
    if (auto* F = dynamic_cast<TkvFlatEntity*>(AEntity))
      for (int32_t I = 0; I < F->PCount(); ++I)
        AddSnapPointWorld(F->GetXY(I), osEndPt);
    break;
  default:
    break;
  }
}

void TkvCADImage::AddPolylineSnapPoints(TkvDXFPolyline& APolyline) {
  const bool Transformed =
      APolyline.HasExtrusion() || APolyline.GetZThick() != 0 || APolyline.GetElevation() != 0;
  // Vertices of 2D polylines lie at the elevation in the object coordinates of the extrusion.
  auto ToWorld = [&APolyline](TFPoint P) {
    // The elevation is measured along the extrusion, so it has to be added before the turn into
    // world coordinates.
    P.Z += APolyline.GetElevation();
    if (APolyline.HasExtrusion()) OCSToWCS(P, APolyline.GetExtrusion());
    return P;
  };
  const int32_t N = APolyline.VertexCount();
  for (int32_t I = 0; I < N; ++I)
    if (TkvDXFVertex* V = APolyline.GetVertex(I))
      AddSnapPointWorld(Transformed ? ToWorld(V->GetPoint()) : V->GetPoint(), osEndPt);
  const bool Arcs = FObjectSnapMask.Contains(osCenter) || FObjectSnapMask.Contains(osQuadrant);
  // The arcs below are built straight from the vertex coordinates, which suits a lightweight
  // polyline lying in the world's plane but not one with an extrusion.
  if (!Arcs || (APolyline.GetEntType() & 0x7F) != ceLWPolyline || APolyline.HasExtrusion()) return;
  for (int32_t I = 0; I < N; ++I) {
    TkvDXFVertex* A = APolyline.GetVertex(I);
    // The index wraps, so with four vertices the last is paired with the first.
    TkvDXFVertex* B = APolyline.GetVertex((I + 1) % N);
    if (!A || !B || A->GetBulge() == 0) continue;
    const TFPoint P1 = A->GetPoint(), P2 = B->GetPoint();
    // Without a chord between its ends a bulge defines no arc, so coinciding points are skipped.
    // This also covers a polyline of one vertex, which is paired with itself.
    if (std::fabs(P1.X - P2.X) < 1e-9 && std::fabs(P1.Y - P2.Y) < 1e-9) continue;
    // The arc is a temporary that lends its geometry. FSnapEntity still names the polyline, so the
    // snap data does not refer to an object that is gone after this pass.
    auto Arc = MakeEntity<TkvDXFArc>();
    SetArcByBulge(Arc.get(), P1, P2, A->GetBulge());
    AddCurveSnapPoints(*Arc, Arc->GetPoint());
  }
}
