/*
 * Holds the geometry of the 2D boundary edges and turns arcs, ellipses, polylines and splines into
 * lists of points. GeneratePoints first replaces the cache with an empty list and then fills it
 * from the edge's own data; an ellipse reuses the arc's loop and supplies only its radii, axis
 * direction and angle conversion. Setters leave the cache alone, so points have to be generated
 * again after a change, while AssignCurve drops them. Shape generators add the points of bulges
 * and splines straight to the cache.
 */
#include "model/kv2DCurve.h"

#include <cmath>
#include <cstdint>

#include "foundation/kvGeometry.h"
#include "foundation/kvTessellator.h"

KV_OBJECT_CLASS_IMPL(Tkv2DCurve, TkvListObject)
KV_OBJECT_CLASS_IMPL(Tkv2DLine, Tkv2DCurve)
KV_OBJECT_CLASS_IMPL(Tkv2DPoints, Tkv2DCurve)
KV_OBJECT_CLASS_IMPL(Tkv2DArc, Tkv2DPoints)
KV_OBJECT_CLASS_IMPL(Tkv2DEllipse, Tkv2DArc)
KV_OBJECT_CLASS_IMPL(Tkv2DPolyline, Tkv2DPoints)
KV_OBJECT_CLASS_IMPL(Tkv2DSpline, Tkv2DPoints)

namespace {

constexpr double cEqualEps = 1e-9;

bool SamePoint(const TF2DPoint& A, const TF2DPoint& B) {
  return IsEqualF2DPoints(A, B, cEqualEps);
}

bool SameNumber(double A, double B) {
  return IsEqualRelative(A, B, cEqualEps);
}

bool SameSingles(const TkvSingleList* A, const TkvSingleList* B) {
  // A missing list equals only another missing list, not an empty one.
  if (!A || !B) return !A && !B;
  if (A->GetCount() != B->GetCount()) return false;
  for (int32_t I = 0; I < A->GetCount(); ++I)
    if (!SameNumber(A->List()[I], B->List()[I])) return false;
  return true;
}

TFPoint To3D(const TF2DPoint& P) {
  return {P.X, P.Y, 0};
}

std::unique_ptr<TkvSingleList> CopySingles(const TkvSingleList* A) {
  if (!A) return nullptr;
  auto R = std::make_unique<TkvSingleList>();
  R->Assign(*A);
  return R;
}

} // namespace

// ---- Tkv2DCurve ----

TF2DPoint Tkv2DCurve::GetPoints(int32_t AIndex) const {
  // The base edge has no points, so any index is out of range.
  ListIndexError(AIndex);
}

bool Tkv2DCurve::IsEdgeEqual(const Tkv2DCurve* ACurve) const {
  return ACurve && ACurve->GetEdgeType() == GetEdgeType();
}

std::unique_ptr<Tkv2DCurve> Tkv2DCurve::CreateByClass(const TkvClassInfo& AClass) {
  // Other classes are not made at all: entities are freed through their owners, not deleted.
  if (!AClass.InheritsFrom(StaticClassInfo())) return nullptr;
  std::unique_ptr<TkvObject> O = AClass.Create();
  // The object stays owned by O until the cast has succeeded, so a failed cast frees it.
  if (auto* C = dynamic_cast<Tkv2DCurve*>(O.get())) {
    O.release();
    return std::unique_ptr<Tkv2DCurve>(C);
  }
  return nullptr;
}

std::unique_ptr<Tkv2DCurve> Tkv2DCurve::Clone() const {
  // The run-time class is used, so cloning through a base pointer still gives the full descendant.
  std::unique_ptr<Tkv2DCurve> C = CreateByClass(ClassInfo());
  if (C) C->AssignCurve(this);
  return C;
}

// ---- Tkv2DLine ----

void Tkv2DLine::AssignCurve(const Tkv2DCurve* ASource) {
  if (auto* S = dynamic_cast<const Tkv2DLine*>(ASource)) {
    FStartPoint = S->FStartPoint;
    FEndPoint = S->FEndPoint;
  }
}

TF2DPoint Tkv2DLine::GetPoints(int32_t AIndex) const {
  if (AIndex < 0 || AIndex > 1) ListIndexError(AIndex);
  return AIndex == 0 ? FStartPoint : FEndPoint;
}

bool Tkv2DLine::IsEdgeEqual(const Tkv2DCurve* ACurve) const {
  if (!Tkv2DCurve::IsEdgeEqual(ACurve)) return false;
  // The base check has found equal edge types, which is what permits the static cast here and in
  // the other overrides.
  auto* L = static_cast<const Tkv2DLine*>(ACurve);
  return SamePoint(FStartPoint, L->FStartPoint) && SamePoint(FEndPoint, L->FEndPoint);
}

// ---- Tkv2DPoints ----

TF2DPoint Tkv2DPoints::GetEndPoint() const {
  return FPoints && FPoints->GetCount() > 0 ? FPoints->GetLast() : TF2DPoint{};
}

TF2DPoint Tkv2DPoints::GetStartPoint() const {
  return FPoints && FPoints->GetCount() > 0 ? FPoints->GetFirst() : TF2DPoint{};
}

TF2DPoint Tkv2DPoints::GetPoints(int32_t AIndex) const {
  if (!FPoints) ListIndexError(AIndex);
  return FPoints->GetItem(AIndex);
}

void Tkv2DPoints::GeneratePoints() {
  FPoints.reset();
  auto L = std::make_unique<TF2DPointList>();
  // The old cache is already gone, so an edge that counts its cached points answers 0 and gets
  // room for 4. An arc answers its parts plus one, which is the number of points it will add.
  L->SetCapacity(std::max(GetCount(), 4));
  FPoints = std::move(L);
}

// ---- Tkv2DArc ----

void Tkv2DArc::AssignCurve(const Tkv2DCurve* ASource) {
  // The base drops the cached points even when the source turns out to be of another class.
  Tkv2DPoints::AssignCurve(ASource);
  if (auto* S = dynamic_cast<const Tkv2DArc*>(ASource)) {
    FCenterPoint = S->FCenterPoint;
    FFlag = S->FFlag;
    FRadius = S->FRadius;
    FStartParam = S->FStartParam;
    FEndParam = S->FEndParam;
  }
}

int32_t Tkv2DArc::GetCount() const {
  return GetDefaultNumberOfPartsInCircle() + 1;
}

void Tkv2DArc::GetEllipseParams(double& AMajor, double& AMinor, double& ASin, double& ACos) const {
  AMajor = FRadius;
  AMinor = FRadius;
  ASin = 0;
  ACos = 1;
}

// Walks the sweep in N equal steps and adds N + 1 points, both ends included. A clockwise arc has
// its angles negated and swapped, so that S to E still rises, and is then walked from E down to S.
// For a clockwise arc from 0 to 90, S is -90 and E is 0, and the points run from 0 to -90.
void Tkv2DArc::GeneratePoints() {
  const int32_t N = GetCount() - 1;
  Tkv2DPoints::GeneratePoints();
  double S = FStartParam, E = FEndParam;
  if (!GetCounterClockWise()) {
    S = -FEndParam;
    E = -FStartParam;
  }
  S = FloatMod(S, 360);
  E = FloatMod(E, 360);
  double Major, Minor, Sin, Cos;
  GetEllipseParams(Major, Minor, Sin, Cos);
  S = ConvertAngle(S);
  E = ConvertAngle(E);
  // A zero sweep is a full turn.
  if (E < S || IsEqualRelativeExt(E, S, 1e-9)) E += 360;
  // Leaves an empty cache when there are no parts or an angle is not finite.
  if (N <= 0 || !std::isfinite(S) || !std::isfinite(E)) return;
  S = DegreesToRadians(S);
  E = DegreesToRadians(E);
  const double Step = (E - S) / N;
  const bool CCW = GetCounterClockWise();
  TF2DPointList& L = Cache();
  for (int32_t I = 0; I <= N; ++I) {
    const double T = CCW ? S + I * Step : E - I * Step;
    const double CT = std::cos(T), ST = std::sin(T);
    // The point is taken on an ellipse lying along the X axis, turned by the axis direction and
    // moved to the centre. With centre (0, 0), radii 2 and 1 and the major axis pointing up, T = 0
    // gives (0, 2) and a quarter turn gives (-1, 0).
    L.Add({FCenterPoint.X + Major * CT * Cos - Minor * ST * Sin,
           FCenterPoint.Y + Major * CT * Sin + Minor * ST * Cos});
  }
}

void Tkv2DArc::ReverseEdge(bool ARegenerate) {
  SetCounterClockWise(!GetCounterClockWise());
  const double S = FStartParam;
  // A counterclockwise arc from 0 to 90 becomes a clockwise one from 270 to 360, which
  // GeneratePoints walks from 90 down to 0: the same curve backwards. Without ARegenerate the
  // cache keeps the old order.
  FStartParam = 360 - FEndParam;
  FEndParam = 360 - S;
  if (ARegenerate) GeneratePoints();
}

bool Tkv2DArc::IsEdgeEqual(const Tkv2DCurve* ACurve) const {
  if (!Tkv2DCurve::IsEdgeEqual(ACurve)) return false;
  auto* A = static_cast<const Tkv2DArc*>(ACurve);
  // The flags take part, so an arc and its reverse are not equal even though they cover the same
  // curve.
  return FFlag == A->FFlag && SamePoint(FCenterPoint, A->FCenterPoint) &&
         SameNumber(FRadius, A->FRadius) && SameNumber(FStartParam, A->FStartParam) &&
         SameNumber(FEndParam, A->FEndParam);
}

// ---- Tkv2DEllipse ----

void Tkv2DEllipse::AssignCurve(const Tkv2DCurve* ASource) {
  Tkv2DArc::AssignCurve(ASource);
  if (auto* S = dynamic_cast<const Tkv2DEllipse*>(ASource)) FMajorPoint = S->FMajorPoint;
}

bool Tkv2DEllipse::IsEdgeEqual(const Tkv2DCurve* ACurve) const {
  return Tkv2DArc::IsEdgeEqual(ACurve) &&
         SamePoint(FMajorPoint, static_cast<const Tkv2DEllipse*>(ACurve)->FMajorPoint);
}

void Tkv2DEllipse::GetEllipseParams(double& AMajor, double& AMinor, double& ASin,
                                    double& ACos) const {
  // The radius field holds the axis ratio here. A major point of (3, 4) with ratio 0.5 gives radii
  // 5 and 2.5, sine 0.8 and cosine 0.6.
  AMajor = std::hypot(FMajorPoint.X, FMajorPoint.Y);
  AMinor = AMajor * GetRadius();
  const double A = std::atan2(FMajorPoint.Y, FMajorPoint.X);
  ASin = std::sin(A);
  ACos = std::cos(A);
}

double Tkv2DEllipse::ConvertAngle(double AValue) const {
  if (!GetIsAngleInParam()) return AValue;
  const double V = DegreesToRadians(AValue);
  const double C = std::cos(V);
  // At 90 and 270 degrees the tangent has no bound, and the polar angle and the parameter coincide
  // there, so the angle is returned as it is.
  if (std::fabs(C) <= 1e-6) return AValue;
  double T = RadiansToDegrees(std::atan(std::tan(V) / GetRadius()));
  // The arctangent covers only -90 to 90, so angles on the left half need half a turn more. With
  // ratio 0.5, 45 degrees becomes about 63.43, while 135 first gives -63.43 and then 116.57.
  if (C < 0) {
    T += 180;
    T -= 360 * std::floor(T / 360);
  }
  return T;
}

// ---- Tkv2DPolyline ----

void Tkv2DPolyline::AddBulge(float AVal) {
  if (!FBulges) {
    FBulges = std::make_unique<TkvSingleList>();
    FBulges->SetCapacity(FVertexes.GetCount());
  }
  // Add the vertex before its bulge. With three vertices and no bulges so far, two zeros go in
  // first and the value lands at index 2.
  while (FBulges->GetCount() < FVertexes.GetCount() - 1)
    FBulges->Add(0.0f);
  FBulges->Add(AVal);
}

double Tkv2DPolyline::GetBulge(int32_t AIndex) const {
  if (!FBulges || AIndex < 0 || AIndex >= FBulges->GetCount()) return 0;
  return FBulges->List()[AIndex];
}

TF2DPoint Tkv2DPolyline::GetVertex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= FVertexes.GetCount()) return {};
  return FVertexes.List()[AIndex];
}

TF2DPoint* Tkv2DPolyline::GetLastVertex() {
  // The caller can write through the pointer, so vertices shared with other holders must first
  // become this edge's own.
  FVertexes.OwnItems();
  return FVertexes.GetCount() > 0 ? FVertexes.List() + FVertexes.High() : nullptr;
}

void Tkv2DPolyline::Clear() {
  FVertexes.SetCount(0);
  FBulges.reset();
}

void Tkv2DPolyline::AssignCurve(const Tkv2DCurve* ASource) {
  Tkv2DPoints::AssignCurve(ASource);
  if (auto* S = dynamic_cast<const Tkv2DPolyline*>(ASource)) {
    FProps = S->FProps;
    FVertexes.Assign(S->FVertexes);
    FBulges = CopySingles(S->FBulges.get());
  }
}

TF2DPoint Tkv2DPolyline::GetEndPoint() const {
  // Answers from the vertices, so the end is known before any points are generated.
  if (FVertexes.GetCount() > 0) return FVertexes.GetLast();
  return Tkv2DPoints::GetEndPoint();
}

void Tkv2DPolyline::GeneratePoints() {
  Tkv2DPoints::GeneratePoints();
  TF2DPointList& L = Cache();
  const int32_t N = FVertexes.GetCount();
  // A vertex a point, where no bulge adds more.
  if (int64_t(L.GetCount()) + N > L.GetCapacity() && int64_t(L.GetCount()) + N <= INT32_MAX)
    L.SetCapacity(L.GetCount() + N);
  std::unique_ptr<TkvGeneratorShapeEdge> Gen;
  for (int32_t I = 0; I < N; ++I) {
    const float B = float(GetBulge(I));
    const TF2DPoint V = FVertexes.List()[I];
    // A straight segment needs only its starting vertex; the next vertex adds its own point.
    if (B == 0) {
      L.Add(V);
      continue;
    }
    if (!Gen) {
      // Made at the first bulge only, then reused, so a polyline without bulges needs no
      // generator. It writes to the same cache, which keeps arcs and plain vertices in path order.
      Gen = std::make_unique<TkvGeneratorShapeEdge>();
      Gen->SetBaseList(&L);
      Gen->SetNumberCirclePart(uint32_t(GetDefaultNumberOfPartsInCircle()));
    }
    // The next vertex is the first one after the last, closed or not.
    Gen->CreateBulgesArc(To3D(V), To3D(FVertexes.List()[(I + 1) % N]), B);
  }
}

bool Tkv2DPolyline::IsEdgeEqual(const Tkv2DCurve* ACurve) const {
  if (!Tkv2DCurve::IsEdgeEqual(ACurve)) return false;
  auto* P = static_cast<const Tkv2DPolyline*>(ACurve);
  if (FProps != P->FProps || !SameSingles(FBulges.get(), P->FBulges.get())) return false;
  // Compares the generated points, not the vertices, so generate both edges before comparing them.
  const TF2DPointList *A = GetPointList(), *B = P->GetPointList();
  return A && B && A->IsEqual(B);
}

// ---- Tkv2DSpline ----

void Tkv2DSpline::AddWeight(float AVal) {
  if (!FWeights) FWeights = std::make_unique<TkvSingleList>();
  FWeights->Add(AVal);
}

double Tkv2DSpline::GetKnot(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= FKnots.GetCount()) return 0;
  return FKnots.List()[AIndex];
}

double Tkv2DSpline::GetWeight(int32_t AIndex) const {
  // A weight of 0 also answers a missing list, so use GetWeightCount to tell the cases apart.
  if (!FWeights || AIndex < 0 || AIndex >= FWeights->GetCount()) return 0;
  return FWeights->List()[AIndex];
}

TF2DPoint Tkv2DSpline::GetControl(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= FControls.GetCount()) return {};
  return FControls.List()[AIndex];
}

TF2DPoint* Tkv2DSpline::GetLastVertex() {
  return FControls.GetCount() > 0 ? FControls.List() + FControls.High() : nullptr;
}

void Tkv2DSpline::AssignCurve(const Tkv2DCurve* ASource) {
  Tkv2DPoints::AssignCurve(ASource);
  if (auto* S = dynamic_cast<const Tkv2DSpline*>(ASource)) {
    FParams = S->FParams;
    FControls.Assign(S->FControls);
    FKnots.Assign(S->FKnots);
    FWeights = CopySingles(S->FWeights.get());
  }
}

void Tkv2DSpline::GeneratePoints() {
  Tkv2DPoints::GeneratePoints();
  TkvGeneratorShapeEdge Gen;
  Gen.SetBaseList(&Cache());
  Gen.SetNumberSplinePart(uint32_t(GetDefaultNumberOfPartsInSpline()));
  // The degree chooses the generator routine. Either way the weights are passed on only when the
  // rational flag is set, even if some are stored.
  if (TkvGeneratorShapeEdge::IsBSpline(GetDegree())) {
    Gen.CreateBSpline(FControls, FKnots, GetRational() ? FWeights.get() : nullptr, GetDegree());
  } else {
    // The generator pads short knot lists in place: it gets a copy, so that the stored knots
    // stay as read for the writers.
    TkvSingleList Knots;
    Knots.Assign(FKnots);
    // The step is one over the number of parts, so 50 parts would give 0.02.
    Gen.CreateSplineByKnots(FControls, Knots, 1.0 / Gen.GetNumberSplinePart(),
                            GetRational() ? FWeights.get() : nullptr);
  }
}

bool Tkv2DSpline::IsEdgeEqual(const Tkv2DCurve* ACurve) const {
  if (!Tkv2DCurve::IsEdgeEqual(ACurve)) return false;
  auto* S = static_cast<const Tkv2DSpline*>(ACurve);
  if (!SameSingles(&FKnots, &S->FKnots)) return false;
  // Equal counts keep the loop below within both control lists.
  if (FControls.GetCount() != S->FControls.GetCount()) return false;
  for (int32_t I = 0; I < FControls.GetCount(); ++I)
    if (!SamePoint(FControls.List()[I], S->FControls.List()[I])) return false;
  return true;
}
