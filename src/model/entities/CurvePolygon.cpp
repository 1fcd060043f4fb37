#include "model/entities/CurvePolygon.h"

#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/kvIterate.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvCADCurvePolygon, TkvCADGradientPolygon)

TkvCADCurvePolygon::TkvCADCurvePolygon() : FBoundaryData(NewEntity<TkvCADBoundaryData>()) {}

Tkv2DBoundaryList* TkvCADCurvePolygon::AddBoundaryList(uint8_t AFlags) {
  if (!FBoundaryData) FBoundaryData.reset(NewEntity<TkvCADBoundaryData>());
  return FBoundaryData->AddBoundaryList(AFlags);
}

Tkv2DBoundaryList* TkvCADCurvePolygon::GetBoundaryData(int32_t AIndex) const {
  if (!FBoundaryData || AIndex < 0 || size_t(AIndex) >= FBoundaryData->GetBoundaries().size())
    ListIndexError(AIndex);
  return FBoundaryData->GetBoundaries()[size_t(AIndex)].get();
}

int32_t TkvCADCurvePolygon::GetBoundaryDataCount() const {
  return FBoundaryData ? int32_t(FBoundaryData->GetBoundaries().size()) : -1;
}

Tkv2DBoundaryList* TkvCADCurvePolygon::GetBoundaryDataLast() const {
  if (!FBoundaryData || FBoundaryData->GetBoundaries().empty()) return nullptr;
  return FBoundaryData->GetBoundaries().back().get();
}

bool TkvCADCurvePolygon::NeedsOCSMatrix() const {
  return FExtrusion.X != 0 || FExtrusion.Y != 0 || FExtrusion.Z != 1 || FElevation.X != 0 ||
         FElevation.Y != 0 || FElevation.Z != 0;
}

void TkvCADCurvePolygon::CalcMatrix() {
  if (!NeedsOCSMatrix()) {
    FMatrix = IdentityMatrix;
    return;
  }
  // Lifted by the elevation first, then carried into the plane of the extrusion.
  FMatrix = MultiplyMatrices(MakeScaleOffsetMatrix({1, 1, 1}, FElevation),
                             ExtrusionRotationToMatrix(FExtrusion, 0));
}

void TkvCADCurvePolygon::GetTransformedBox(TkvDXFConverter* AConverter, const TFRect& ABox,
                                           TFRect& AResult) const {
  AResult = ABox;
  if (AConverter && kvDoc::GetImportMode(AConverter) != imImport && NeedsOCSMatrix() &&
      !IsBadFRect(ABox))
    TransformBox(AResult, FMatrix);
}

int32_t TkvCADCurvePolygon::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                      const TkvCADEntityProc& FinishProc) {
  PkvCADIterate P = kvDoc::GetParams(AConverter);
  if (!NeedsOCSMatrix() || !P)
    return TkvCADGradientPolygon::DoIterate(AConverter, Proc, FinishProc);
  const TkvCADIterate Saved = *P;
  TScopeExit Restore([&] { *P = Saved; });
  P->Matrix = MultiplyMatrices(FMatrix, Saved.Matrix);
  // Recomputed from the new matrix.
  P->XScale = 0;
  P->YScale = 0;
  return TkvCADGradientPolygon::DoIterate(AConverter, Proc, FinishProc);
}

bool TkvCADCurvePolygon::IsInClipArea(TkvDXFConverter* AConverter) const {
  TFRect R;
  TFMatrix M;
  if (!kvDoc::GetImportViewPortCut(AConverter, R, M)) return true;
  return GetBoxClipRelation(FBox, R, M) != -1;
}

void TkvCADCurvePolygon::ReleaseLinks() {
  TkvCADGradientPolygon::ReleaseLinks();
  ClearBoundaryData();
}

void TkvCADCurvePolygon::FreeOwnedData() {
  TkvCADGradientPolygon::FreeOwnedData();
  FBoundaryData.reset();
}

void TkvCADCurvePolygon::ClearBoundaryData() {
  if (FBoundaryData) FBoundaryData->ClearBoundaries(true);
}

bool TkvCADCurvePolygon::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  TkvDXFEntity* E = AEntity.get();
  if (!E) return false;
  // Taking what is held already would free it.
  if (E == FBoundaryData.get()) {
    (void)AEntity.release();
    return true;
  }
  if (!dynamic_cast<TkvCADBoundaryData*>(E)) return false;
  ChildNotify(E, lnAdded);
  FBoundaryData.reset(static_cast<TkvCADBoundaryData*>(AEntity.release()));
  return true;
}

void TkvCADCurvePolygon::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADGradientPolygon::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvCADCurvePolygon*>(Source);
  if (!S || S == this) return;
  ClearBoundaryData();
  if (S->FBoundaryData) {
    if (!FBoundaryData) FBoundaryData.reset(NewEntity<TkvCADBoundaryData>());
    FBoundaryData->CopyBoundaries(*S->FBoundaryData);
  }
  FElevation = S->FElevation;
  FExtrusion = S->FExtrusion;
  FMatrix = S->FMatrix;
}

bool TkvCADCurvePolygon::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  if (IsBadFRect(FBox) || !AProc) return false;
  AProc({FBox.Left, FBox.Top, FBox.Z1});
  AProc({FBox.Right, FBox.Bottom, FBox.Z2});
  if (AFull) {
    AProc({FBox.Left, FBox.Top, FBox.Z2});
    AProc({FBox.Left, FBox.Bottom, FBox.Z1});
    AProc({FBox.Left, FBox.Bottom, FBox.Z2});
    AProc({FBox.Right, FBox.Top, FBox.Z1});
    AProc({FBox.Right, FBox.Top, FBox.Z2});
    AProc({FBox.Right, FBox.Bottom, FBox.Z1});
  }
  return false;
}

void TkvCADCurvePolygon::GenerateBoundaries(TkvDXFConverter* AConverter) {
  if (FBoundaryData) FBoundaryData->BuildPolylines(AConverter, &Boundaries(), GetSolidFill());
}
