#include "model/entities/Polyline.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvPolygons.h"
#include "foundation/kvTessellator.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Arc.h"
#include "model/entities/CreatorSegments.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/ScratchPoints.h"
#include "model/entities/Vertex.h"

KV_ENTITY_CLASS_IMPL(TkvDXFPolyline, TkvCADBasePolyline)

TkvDXFPolyline::TkvDXFPolyline()
    : FEntities(std::make_unique<TListNotify>(
          [this](void* P, TListNotification A) { ChildNotify(static_cast<TkvDXFEntity*>(P), A); })),
      FPointsCounts(std::make_unique<TkvIntegerList>()) {}

TkvDXFPolyline::~TkvDXFPolyline() = default;

TFPointList& TkvDXFPolyline::ArrowsNeeded() {
  if (!FArrows) FArrows = std::make_unique<TFPointList>();
  return *FArrows;
}

void TkvDXFPolyline::SetPointsCounts(std::unique_ptr<TkvIntegerList> Value) {
  FPointsCounts = Value ? std::move(Value) : std::make_unique<TkvIntegerList>();
}

TkvDXFVertex* TkvDXFPolyline::GetVertex(int32_t I) const {
  return static_cast<TkvDXFVertex*>(static_cast<TkvDXFEntity*>(FEntities->GetItem(I)));
}

bool TkvDXFPolyline::UsesVertexList() const {
  return !FConverter || kvDoc::GetAllArcsAsCurves(FConverter);
}

int32_t TkvDXFPolyline::GetCount() const {
  return UsesVertexList() ? FEntities->GetCount() : int32_t(FPolyLineEntities.size());
}

TkvDXFEntity* TkvDXFPolyline::GetEntity(int32_t AIndex) const {
  if (UsesVertexList()) return static_cast<TkvDXFEntity*>(FEntities->GetItem(AIndex));
  if (AIndex < 0 || size_t(AIndex) >= FPolyLineEntities.size()) return nullptr;
  return FPolyLineEntities[size_t(AIndex)].get();
}

void TkvDXFPolyline::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  if (UsesVertexList()) {
    if (dynamic_cast<TkvDXFVertex*>(AEntity)) FEntities->SetItem(AIndex, AEntity);
  } else if (AIndex >= 0 && size_t(AIndex) < FPolyLineEntities.size())
    FPolyLineEntities[size_t(AIndex)].reset(AEntity);
}

int32_t TkvDXFPolyline::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  return FEntities->IndexOf(const_cast<TkvDXFEntity*>(AEntity));
}

bool TkvDXFPolyline::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  if (!AEntity || &AEntity->GetClass() != &TkvDXFVertex::StaticClass()) return false;
  auto V = static_cast<TkvDXFVertex*>(AEntity.get());
  if (GetPolyline3D()) V->SetIs3DVertex(true);
  FEntities->Insert(AIndex, V);
  AEntity.release();
  return true;
}

TkvDXFEntity* TkvDXFPolyline::DeleteEntity(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= FEntities->GetCount()) return nullptr;
  auto E = static_cast<TkvDXFEntity*>(FEntities->GetItem(AIndex));
  FEntities->Delete(AIndex);
  return E;
}

void TkvDXFPolyline::Clear(bool ADoFree) {
  TkvCADBasePolyline::Clear(ADoFree);
  while (FEntities->GetCount() > 0) {
    TkvDXFEntity* E = DeleteEntity(FEntities->GetCount() - 1);
    if (ADoFree && E) E->Free();
  }
}

bool TkvDXFPolyline::GetIsPolygonMesh() const {
  return FMeshM > 1 && FMeshN > 1 && int64_t(FMeshM) * FMeshN == PointCount();
}

bool TkvDXFPolyline::GetIsPolyFaceMesh() const {
  return FPolyFaceVertexIndexes && GetFlags() == cFlagPolyface &&
         ((FMeshM > 1 && FMeshN > 0) || FPolyFaceVertexIndexes->GetCount() > 1);
}

bool TkvDXFPolyline::HasExtrusion() const {
  if (GetFlags() & (cFlagMesh | cFlagPolyline3D)) return false;
  return TkvCADBasePolyline::HasExtrusion();
}

bool TkvDXFPolyline::HasWidth(bool AFull) const {
  if (FGlobalW != 0 || FStartW != 0 || FEndW != 0) return true;
  if (!AFull) return false;
  for (int32_t I = 0; I < FEntities->GetCount(); ++I) {
    const TkvDXFVertex* V = GetVertex(I);
    if (V->GetStartWidth() != 0 || V->GetEndWidth() != 0) return true;
  }
  return false;
}

const TFPointList* TkvDXFPolyline::GetArrows() const {
  if (!FArrows && HasWidth(true)) {
    // The outline the load would have kept; the width and pattern state it sets are the same.
    auto* Self = const_cast<TkvDXFPolyline*>(this);
    Self->CreateWidthSegments(nullptr, nullptr);
    if (FArrows && (GetZThick() != 0 || GetElevation() != 0) && !GetIsPolygonMesh())
      AddElevationAndThickness(*FArrows);
  }
  return FArrows.get();
}

bool TkvDXFPolyline::KeepsBuiltArrows() const {
  return GetZThick() != 0 || GetElevation() != 0;
}

void TkvDXFPolyline::CreateWidthSegments(TkvLines* ALines, const TFMatrix* AMatrix) {
  FArrows.reset();
  if (!HasWidth(true)) return;
  TkvCreatorSegments Creator(this, ALines, AMatrix);
  Creator.LoadSegments(false);
}

void TkvDXFPolyline::BuildWidthOutline(TkvLines* ALines, const TFMatrix* AMatrix,
                                       TFPointList& AOut) {
  AOut.Clear();
  if (!HasWidth(true)) return;
  TkvCreatorSegments Creator(this, ALines, AMatrix, &AOut);
  Creator.LoadSegments(false);
}

void TkvDXFPolyline::Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                             const TkvCADEntityProc& FinishProc) {
  if (AConverter && kvDoc::GetAllArcsAsCurves(AConverter)) return;
  for (auto& E : FPolyLineEntities)
    E->DoIterate(AConverter, Proc, FinishProc);
}

double TkvDXFPolyline::GetArea() const {
  int32_t Last = PointCount() - 1;
  if (GetZThick() != 0) Last = PointCount() / 2;
  return GetPolygonArea(GetPolyPoints(), Last);
}

double TkvDXFPolyline::GetLength() const {
  int32_t Count = PointCount();
  if (GetZThick() != 0) Count /= 2;
  return GetPolylineLength(GetPolyPoints(), GetClosed(), Count);
}

void TkvDXFPolyline::ApplyElevation() {
  TkvCADBasePolyline::ApplyElevation();
  if (FArrows && (GetZThick() != 0 || GetElevation() != 0) && !GetIsPolygonMesh())
    AddElevationAndThickness(*FArrows);
}

void TkvDXFPolyline::CalcPolyBox() {
  TkvCADBasePolyline::CalcPolyBox();
  if (FArrows) {
    for (const TFPoint& P : *FArrows)
      ExpandFRect(FBox, P);
  } else if (HasWidth(true)) {
    TkvScratchPoints Scratch;
    BuildWidthOutline(nullptr, nullptr, Scratch.List());
    for (const TFPoint& P : Scratch.List())
      ExpandFRect(FBox, P);
  }
}

TFPoint TkvDXFPolyline::AdjustPoint(const TFPoint& P) const {
  TFPoint R = P;
  if (GetEntType() != ceLWPolyline && GetElevation() != 0) {
    if (GetPolyline3D())
      R.Z -= GetElevation();
    else
      R.Z = 0;
  }
  return HasExtrusion() ? DoExtrusion(R) : R;
}

template <class T> T* TkvDXFPolyline::NewImportEntity() {
  T* E = NewEntity<T>();
  FPolyLineEntities.emplace_back(E);
  E->AssignEntity(this);
  E->SetFlags(0);
  E->SetVisibility(GetVisibility());
  return E;
}

void TkvDXFPolyline::FinishImportEntity(TkvDXFEntity* E) {
  kvDoc::DoCreate(FConverter, E);
  E->BindAndLoad(FConverter);
}

bool TkvDXFPolyline::CanPrepareGeometry(const TkvDXFConverter* AConverter) const {
  return typeid(*this) == typeid(TkvDXFPolyline) && CanPrepareOwnGeometry(AConverter);
}

bool TkvDXFPolyline::CanDropPoints() const {
  // Meshes, kept bands and the entities of import stay as the load made them.
  const std::type_info& T = typeid(*this);
  if (T != typeid(TkvDXFPolyline) && T != typeid(TkvDXFLWPolyline)) return false;
  return !FArrows && !KeepsBuiltArrows() && FPolyLineEntities.empty() && !FPolyFaceVertexIndexes &&
         (GetFlags() & (cFlagMesh | cFlagPolyface)) == 0 &&
         !(FConverter && kvDoc::GetImportMode(FConverter) == imImport);
}

bool TkvDXFPolyline::CanPrepareOwnGeometry(const TkvDXFConverter* AConverter) const {
  return kvDoc::GetImportMode(AConverter) != imImport && FPolyLineEntities.empty();
}

void TkvDXFPolyline::GeneratePoints() {
  PolyPoints().Clear();
  FPolyFaceVertexIndexes.reset();
  FPolyLineEntities.clear();
  if (FEntities->GetCount() == 0) return;
  BuildPoints();
  ApplyDashesToPoints(FPointsCounts.get());
  PolyPoints().SetCapacity(PolyPoints().GetCount());
  FArrows.reset();
  // Without elevation or thickness the outline is what drawing builds: only its box is kept.
  if (KeepsBuiltArrows()) CreateWidthSegments(nullptr, nullptr);
}

void TkvDXFPolyline::BuildPoints() {
  TkvIntegerList& Counts = *FPointsCounts;
  Counts.Clear();
  const int32_t Count = FEntities->GetCount();
  if (int64_t(FMeshM) * FMeshN == Count) {
    for (int32_t I = 0; I < Count; ++I) {
      const TkvDXFVertex* V = GetVertex(I);
      if (V->IsSplineFrameControlPoint())
        Counts.Add(-1);
      else if (V->IsPolyfaceMeshVertex()) {
        if (!FPolyFaceVertexIndexes) FPolyFaceVertexIndexes = std::make_unique<TkvIntegerList>();
        for (int32_t K = 1; K <= 4; ++K)
          FPolyFaceVertexIndexes->Add(V->GetPolyFaceVertexIndex(K));
        Counts.Add(4);
      } else {
        PolyPoints().Add(V->GetPoint());
        Counts.Add(1);
      }
    }
    return;
  }
  TkvScratchPoints Scratch;
  TFPointList& Points = Scratch.List();
  Points.Assign(PolyPoints());
  const int32_t N = PartsInCircle();
  const bool Import = FConverter && kvDoc::GetImportMode(FConverter) == imImport;
  const bool ClosedLoop = GetClosed() || GetIsMeshNClosed();
  // Room for the points at once: an arc of a bulge up to 1 is at most half a circle.
  int64_t Room = Points.GetCount();
  for (int32_t I = 0; I < Count; ++I) {
    const double B = std::fabs(GetVertex(I)->GetBulge());
    Room += B == 0 ? 1 : B <= 1 ? N / 2 + 3 : N + 3;
  }
  Points.SetCapacity(
      int32_t(std::max<int64_t>(Points.GetCount(), std::min<int64_t>(Room, 1 << 24))));
  Counts.SetCapacity(Count + 1);
  TFPointList Arc;
  TkvGeneratorShapeEdge Gen;
  Gen.SetNumberCirclePart(uint32_t(N));
  for (int32_t I = 0; I < Count; ++I) {
    const TkvDXFVertex* V = GetVertex(I);
    if (V->IsSplineFrameControlPoint()) {
      Counts.Add(-1);
      continue;
    }
    if (V->IsPolyfaceMeshVertex()) {
      if (!FPolyFaceVertexIndexes) FPolyFaceVertexIndexes = std::make_unique<TkvIntegerList>();
      for (int32_t K = 1; K <= 4; ++K)
        FPolyFaceVertexIndexes->Add(V->GetPolyFaceVertexIndex(K));
      Counts.Add(4);
      continue;
    }
    const TFPoint P = V->GetPoint();
    if (I == Count - 1 && !ClosedLoop) {
      Points.Add(AdjustPoint(P));
      Counts.Add(1);
      continue;
    }
    const TFPoint Q = GetVertex(I == Count - 1 ? 0 : I + 1)->GetPoint();
    if (IsEqualFPoints(P, Q, 1e-6)) {
      Points.Add(AdjustPoint(P));
      Counts.Add(1);
    } else if (V->GetBulge() != 0) {
      Arc.Clear();
      Gen.SetBaseList(&Arc);
      const TkvArcR R = Gen.CreateBulgesArc(P, Q, V->GetBulge());
      for (const TFPoint& A : Arc)
        Points.Add(AdjustPoint(A));
      Counts.Add(Arc.GetCount());
      if (Import) {
        auto E = NewImportEntity<TkvDXFArc>();
        E->SetPoint(R.Center);
        E->SetRadius(R.Radius);
        E->SetStartAngle(R.AngleS);
        E->SetEndAngle(R.AngleE);
        FinishImportEntity(E);
      }
    } else {
      if (Import) {
        auto E = NewImportEntity<TkvDXFLine>();
        E->SetPoint(HasExtrusion() ? DoExtrusion(P) : P);
        E->SetPoint1(HasExtrusion() ? DoExtrusion(Q) : Q);
        FinishImportEntity(E);
      }
      Points.Add(AdjustPoint(P));
      Counts.Add(1);
    }
  }
  Scratch.CopyTo(PolyPoints());
}

void TkvDXFPolyline::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADBasePolyline::AssignEntity(Source);
  auto S = dynamic_cast<const TkvDXFPolyline*>(Source);
  if (!S || S == this) return;
  FArrows.reset();
  Clear(true);
  for (int32_t I = 0; I < S->FEntities->GetCount(); ++I) {
    auto V = NewEntity<TkvDXFVertex>();
    V->AssignEntity(S->GetVertex(I));
    FEntities->Add(V);
  }
  FMeshM = S->FMeshM;
  FMeshN = S->FMeshN;
  FStartW = S->FStartW;
  FEndW = S->FEndW;
  FGlobalW = S->FGlobalW;
}

void TkvDXFPolyline::ReleaseLinks() {
  TkvCADBasePolyline::ReleaseLinks();
  if (FArrows) FArrows->Clear();
  if (FPolyFaceVertexIndexes) FPolyFaceVertexIndexes->Clear();
  FPointsCounts->Clear();
  FPolyLineEntities.clear();
}

void TkvDXFPolyline::FreeOwnedData() {
  TkvCADBasePolyline::FreeOwnedData();
  Clear(true);
  FArrows.reset();
  FPolyFaceVertexIndexes.reset();
  FPointsCounts->Clear(true);
  FPolyLineEntities.clear();
}
