/*
 * Releases what the representation's objects own and translates its surfaces and edge curves into
 * the mesh builder's plain records. Each FreeOwnedData runs its base class first and then drops
 * its own members. The two sending methods of TkvBrepRoot pick a record by BrepEntType, fill it on
 * the stack and pass it to the matching MeshAdd function. Number lists travel as borrowed pointers
 * and control points through a temporary converted array, so the model and these locals must stay
 * alive and unchanged during the call.
 */
#include "model/kvBrepModel.h"

#include <limits>

#include "foundation/kvGeometry.h"

KV_ENTITY_CLASS_IMPL(TkvEntityBrep, TkvDXFEntity)
KV_ENTITY_CLASS_IMPL(TkvEntityBrepTopology, TkvEntityBrep)
KV_ENTITY_CLASS_IMPL(TkvEntityBrepTwo, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvEntityBrepThree, TkvEntityBrepTwo)
KV_ENTITY_CLASS_IMPL(TkvBrepEntityGeometry, TkvEntityBrep)
KV_ENTITY_CLASS_IMPL(TkvBrepSurface, TkvBrepEntityGeometry)
KV_ENTITY_CLASS_IMPL(TkvBrepSplineSurface, TkvBrepSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepInterval, TkvBrepEntityGeometry)
KV_ENTITY_CLASS_IMPL(TkvBrepCurve, TkvBrepInterval)
KV_ENTITY_CLASS_IMPL(TkvBrepEllipsCurve, TkvBrepCurve)
KV_ENTITY_CLASS_IMPL(TkvBrepStraightCurve, TkvBrepCurve)
KV_ENTITY_CLASS_IMPL(TkvBrepBs3Curve, TkvBrepCurve)
KV_ENTITY_CLASS_IMPL(TkvBrepIntCurve, TkvBrepCurve)
KV_ENTITY_CLASS_IMPL(TkvBrepExactCurve, TkvBrepIntCurve)
KV_ENTITY_CLASS_IMPL(TkvBrepPlaneSurface, TkvBrepSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepConeSurface, TkvBrepSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepSphereSurface, TkvBrepSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepTorusSurface, TkvBrepSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepBs3Surface, TkvBrepSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepExactSplineSurface, TkvBrepSplineSurface)
KV_ENTITY_CLASS_IMPL(TkvBrepVertices, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBrepEdge, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBrepCoEdge, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBrepLoop, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBrepWire, TkvBrepLoop)
KV_ENTITY_CLASS_IMPL(TkvBrepFace, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBrepSubShell, TkvEntityBrepTwo)
KV_ENTITY_CLASS_IMPL(TkvBrepShell, TkvEntityBrepThree)
KV_ENTITY_CLASS_IMPL(TkvBrepLump, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBody, TkvEntityBrepTopology)
KV_ENTITY_CLASS_IMPL(TkvBrepRoot, TkvEntityBrep)

void TkvEntityBrepTopology::FreeOwnedData() {
  TkvEntityBrep::FreeOwnedData();
  // Clearing the list destroys the owned children, so pointers handed out earlier by the Add
  // methods dangle from here on.
  FChildren.clear();
}
void TkvEntityBrepTwo::FreeOwnedData() {
  TkvEntityBrepTopology::FreeOwnedData();
  FChildrenTwo.clear();
}
void TkvEntityBrepThree::FreeOwnedData() {
  TkvEntityBrepTwo::FreeOwnedData();
  FChildrenThree.clear();
}

TkvBrepExactCurve::TkvBrepExactCurve() : FBs3Curve(MakeEntity<TkvBrepBs3Curve>()) {}
void TkvBrepExactCurve::FreeOwnedData() {
  TkvBrepIntCurve::FreeOwnedData();
  // GetBs3Curve answers nullptr after this; only the constructor makes the inner curve.
  FBs3Curve.reset();
}

TkvBrepConeSurface::TkvBrepConeSurface() : FBase(MakeEntity<TkvBrepEllipsCurve>()) {}
void TkvBrepConeSurface::FreeOwnedData() {
  TkvBrepSurface::FreeOwnedData();
  // The base ellipse is not made again, so a cone in this state must not be sent to the builder,
  // which reads through GetBase without a test.
  FBase.reset();
}

TkvBrepExactSplineSurface::TkvBrepExactSplineSurface()
    : FBs3SurfaceU(MakeEntity<TkvBrepBs3Surface>()), FBs3SurfaceV(MakeEntity<TkvBrepBs3Surface>()) {
}
void TkvBrepExactSplineSurface::FreeOwnedData() {
  TkvBrepSplineSurface::FreeOwnedData();
  FBs3SurfaceU.reset();
  FBs3SurfaceV.reset();
}

void TkvBrepEdge::FreeOwnedData() {
  TkvEntityBrepTopology::FreeOwnedData();
  FCurve.reset();
}

void TkvBrepFace::FreeOwnedData() {
  TkvEntityBrepTopology::FreeOwnedData();
  FSufface.reset();
  // The handle test and the reset to an empty context belong together: a second call finds no
  // handle and does not free the context twice.
  if (FContext.Context) {
    MeshFreeContext(&FContext);
    FContext = TkvContext{};
  }
}

TkvBody* TkvBrepRoot::AddBody() {
  FBody.push_back(MakeEntity<TkvBody>());
  // The pointer stays good when more bodies are added, because a growing vector moves the owning
  // pointers and not the bodies themselves.
  return FBody.back().get();
}

void TkvBrepRoot::FreeOwnedData() {
  TkvEntityBrep::FreeOwnedData();
  FBody.clear();
}

// ---- sending faces and edges to the builder ----

namespace {

// The index of "periodic" among the closure words marks a periodic direction.
int32_t PeriodicFlag(int32_t AIdentClosere) {
  // The parser stores the word's position, so "periodic" (2) gives 1, while "open" (0), "closed"
  // (1) and "unknown" (3) give 0.
  return AIdentClosere == 2 ? 1 : 0;
}

// Borrows the list's storage without copying: the result is good only while the list lives and is
// not changed. An empty list is sent as a null pointer with count 0.
template <class T> TkvMeshArrayRef ArrayRef(const T& AList, int32_t AItemSize) {
  return {AList.GetCount(), AItemSize, AList.GetCount() ? AList.List() : nullptr};
}

// Control points cross the boundary as record points.
struct TMeshPoints {
  // Owns the converted points that Ref points into, so an object of this type must outlive the
  // record that uses its Ref.
  std::vector<TkvMeshPoint> Items;
  explicit TMeshPoints(const TFPointList& AList) {
    Items.reserve(size_t(AList.GetCount()));
    for (const TFPoint& P : AList)
      Items.push_back(ToMeshPoint(P));
  }
  TkvMeshArrayRef Ref() const {
    return {int32_t(Items.size()), int32_t(sizeof(TkvMeshPoint)),
            Items.empty() ? nullptr : Items.data()};
  }
};

// Fills one parametric direction. Knots and multiplicities are parallel lists borrowed from S; the
// control points are not part of it, since both directions share one net.
void FillDirection(TkvMeshSplineDirection& D, const TkvBrepBs3Surface& S) {
  D.Degree = S.Degree;
  D.Periodic = PeriodicFlag(S.IdentClosere);
  D.Knots = ArrayRef(S.Knots, sizeof(double));
  D.Multiplicities = ArrayRef(S.Multiplicities, sizeof(int32_t));
}

} // namespace

bool TkvBrepRoot::AddSurfaceToBrepBuilder(PkvContext AContext, TkvBrepFace* AFace) {
  TkvBrepSurface* S = AFace ? AFace->GetSufface() : nullptr;
  // A face without a surface is an ordinary case: the parser takes the surface away when one of
  // the face's edges has a curve kind it cannot read.
  if (!S) return false;
  const int32_t O = AFace->GetOrientation();
  switch (S->BrepEntType()) {
  case seConeSurface: {
    auto* C = static_cast<TkvBrepConeSurface*>(S);
    // The base is never null between the cone's construction and its FreeOwnedData, so it is used
    // without a test.
    const TkvBrepEllipsCurve* B = C->GetBase();
    TkvMeshCone R;
    R.BaseCenter = ToMeshPoint(B->Center);
    R.BaseNormal = ToMeshPoint(B->Normal);
    R.BaseMajorAxis = ToMeshPoint(B->MajorAxis);
    R.BaseRadiusRatio = B->RadiusRatio;
    R.SineAngle = C->SineAngle;
    R.CosineAngle = C->CosineAngle;
    R.ReverseU = C->ReverseU;
    R.Orientation = O;
    return MeshAddConeSurface(AContext, &R) == 0;
  }
  case sePlaneSurface: {
    auto* P = static_cast<TkvBrepPlaneSurface*>(S);
    TkvMeshPlane R{ToMeshPoint(P->RootPoint), ToMeshPoint(P->Normal), ToMeshPoint(P->UDeriv),
                   P->ReverseV, O};
    return MeshAddPlaneSurface(AContext, &R) == 0;
  }
  case seSphereSurface: {
    auto* P = static_cast<TkvBrepSphereSurface*>(S);
    TkvMeshSphere R{ToMeshPoint(P->Center),  P->Radius,   ToMeshPoint(P->UVOridir),
                    ToMeshPoint(P->PoleDir), P->ReverseV, O};
    return MeshAddSphereSurface(AContext, &R) == 0;
  }
  case seTorusSurface: {
    auto* P = static_cast<TkvBrepTorusSurface*>(S);
    TkvMeshTorus R{ToMeshPoint(P->Center),
                   ToMeshPoint(P->Normal),
                   P->MajorRadius,
                   P->MinorRadius,
                   ToMeshPoint(P->UVOridir),
                   P->ReverseV,
                   O};
    return MeshAddTorusSurface(AContext, &R) == 0;
  }
  case seExactSplineSurface: {
    auto* P = static_cast<TkvBrepExactSplineSurface*>(S);
    TkvMeshSplineSurface R;
    FillDirection(R.U, *P->GetBs3SurfaceU());
    FillDirection(R.V, *P->GetBs3SurfaceV());
    // A named local, because a temporary would be gone at the end of the statement and leave
    // R.ControlPoints dangling before the call.
    const TMeshPoints Points(P->ControlPointsUV);
    R.ControlPoints = Points.Ref();
    // Empty for a surface that is not rational, which then goes out as count 0 with a null
    // pointer.
    R.Weights = ArrayRef(P->WeightsUV, sizeof(double));
    R.Orientation = O;
    return MeshAddSplineSurface(AContext, &R) == 0;
  }
  // Surface classes that do not override BrepEntType land here too, as they answer seBrepEntity.
  default:
    return false;
  }
}

// AOrientation is the coedge's direction and travels beside the edge's own one, so the builder
// gets both and can combine them.
bool TkvBrepRoot::AddCurveToBrepBuilder(PkvContext AContext, TkvBrepEdge* AEdge,
                                        int32_t AOrientation) {
  TkvBrepCurve* C = AEdge ? AEdge->GetCurve() : nullptr;
  if (!C) return false;
  TkvMeshEdgeData E;
  E.StartParam = AEdge->FStartParam;
  E.EndParam = AEdge->FEndParam;
  E.StartPoint = ToMeshPoint(AEdge->FPointA);
  E.EndPoint = ToMeshPoint(AEdge->FPointB);
  E.EdgeOrientation = AEdge->GetOrientation();
  E.CoEdgeOrientation = AOrientation;
  // An exact comparison with the two limit values the parser uses for open bounds; one match is
  // enough. Parameters 0 and 1 give 0, while an end equal to the largest double gives 1.
  const int32_t Unbounded = E.StartParam == std::numeric_limits<double>::denorm_min() ||
                            E.EndParam == std::numeric_limits<double>::max();
  switch (C->BrepEntType()) {
  case seEllipsCurve: {
    auto* P = static_cast<TkvBrepEllipsCurve*>(C);
    TkvMeshEllipse R{ToMeshPoint(P->Center),
                     ToMeshPoint(ScaleFPoint(P->Normal, 1.0)),
                     ToMeshPoint(P->MajorAxis),
                     P->RadiusRatio,
                     Unbounded,
                     E};
    MeshAddEllipse(AContext, &R);
    return true;
  }
  case seExactCurve: {
    // The outer curve is only a wrapper; degree, knots and points all come from the inner one.
    const TkvBrepBs3Curve& B = *static_cast<TkvBrepExactCurve*>(C)->GetBs3Curve();
    const TMeshPoints Points(B.ControlPoints);
    TkvMeshBSpline R;
    R.Degree = B.Degree;
    R.Periodic = PeriodicFlag(B.IdentClosere);
    R.ControlPoints = Points.Ref();
    R.Weights = ArrayRef(B.Weights, sizeof(double));
    R.Knots = ArrayRef(B.Knots, sizeof(double));
    R.Multiplicities = ArrayRef(B.Multiplicities, sizeof(int32_t));
    R.Unbounded = Unbounded;
    R.Edge = E;
    MeshAddBSpline(AContext, &R);
    return true;
  }
  case seStraightCurve: {
    auto* P = static_cast<TkvBrepStraightCurve*>(C);
    TkvMeshStraight R{ToMeshPoint(ScaleFPoint(P->Direction, 1.0)), ToMeshPoint(P->Root), Unbounded,
                      E};
    MeshAddStraight(AContext, &R);
    return true;
  }
  // A seBs3Curve on its own ends here as well: spline data reaches the builder only inside an
  // exact curve.
  default:
    return false;
  }
}
