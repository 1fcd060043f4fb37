/*
 * Holds the boundary paths of a filled area, turns them into closed contours and carries the area
 * from object to world coordinates. The paths sit in one owned boundary data object, made by the
 * constructor and made again by AddBoundaryList or AssignEntity once it was freed. CalcMatrix
 * folds elevation and extrusion into FMatrix, which DoIterate and GetTransformedBox then use, so
 * it has to run after either of them changes. GenerateBoundaries lets the data object build the
 * contours and then drops those that the island style leaves out, so that a plain odd-even fill of
 * the rest gives the right areas.
 */
#include "model/entities/CurvePolygon.h"

#include <algorithm>
#include <vector>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvPolygons.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/BoundaryData.h"
#include "model/kvIterate.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvCADCurvePolygon, TkvCADGradientPolygon)

namespace {

// Drops the boundaries that the island style and the text boxes leave out of the odd-even
// fill: a boundary's depth is the number of other boundaries (text boxes aside) around it.
// Style 1 keeps depths 0 and 1, style 2 depth 0; a text box stays only where it lies in a
// filled area, so that it can only take fill away.
void KeepFilledIslands(TkvCADPolyPolygon::TBoundaries& APolylines,
                       const std::vector<uint8_t>& ATypes, uint8_t AStyle) {
  // Boundaries beyond the end of ATypes have no type to judge by; they take no part in the depths
  // and are kept.
  const size_t N = std::min(APolylines.size(), ATypes.size());
  auto IsTextBox = [&](size_t I) { return (ATypes[I] & TkvCADBoundaryData::cPathTextBox) != 0; };
  // Style 0 without text boxes is the plain odd-even fill, so the pairwise tests are skipped.
  bool Any = AStyle != 0;
  for (size_t I = 0; I < N && !Any; ++I)
    Any = IsTextBox(I);
  if (!Any) return;
  std::vector<TFRect> Boxes(N, BadFRect);
  for (size_t I = 0; I < N; ++I) {
    // A missing or empty boundary keeps the bad box, which Inside refuses before it reads any
    // points.
    if (APolylines[I])
      for (const TF2DPoint& P : *APolylines[I])
        ExpandFRect2D(Boxes[I], {P.X, P.Y, 0});
    Boxes[I].Z1 = Boxes[I].Z2 = 0;
  }
  // Inside: a point of A that is not on B's boundary lies within B.
  auto Inside = [&](size_t A, size_t B) {
    const TFRect &Ba = Boxes[A], &Bb = Boxes[B];
    if (IsBadFRect(Ba) || IsBadFRect(Bb) || Ba.Left < Bb.Left || Ba.Right > Bb.Right ||
        Ba.Bottom < Bb.Bottom || Ba.Top > Bb.Top)
      return false;
    // Points on B's boundary (answer 2) decide nothing, so the first point off it does. When every
    // point of A lies on B, as with two identical contours, neither counts as inside the other and
    // their depths don't rise.
    for (const TF2DPoint& P : *APolylines[A])
      if (const int R = IsPointInPolygon(*APolylines[B], {P.X, P.Y, 0}, &Bb); R != 2) return R == 1;
    return false;
  };
  // All decisions are made before anything is moved, because Inside still reads the boundaries
  // that will be dropped.
  std::vector<bool> Keep(APolylines.size(), true);
  for (size_t I = 0; I < N; ++I) {
    if (!APolylines[I]) continue;
    int32_t Depth = 0;
    for (size_t J = 0; J < N; ++J)
      if (J != I && APolylines[J] && !IsTextBox(J) && Inside(I, J)) ++Depth;
    // An odd depth means filled ground. In style 0 a text box within an outer contour (depth 1)
    // stays and cuts a hole, while one within an island of it (depth 2) goes, since it would add
    // fill there. Style 1 fills only at depth 1; style 2 drops every text box.
    if (IsTextBox(I))
      Keep[I] = AStyle != 2 && Depth % 2 == 1 && (AStyle == 0 || Depth == 1);
    else
      Keep[I] = AStyle == 0 || Depth <= 2 - AStyle;
  }
  size_t W = 0;
  // Closes the gaps in place and keeps the order of the remaining boundaries.
  for (size_t I = 0; I < APolylines.size(); ++I)
    if (Keep[I]) APolylines[W++] = std::move(APolylines[I]);
  APolylines.resize(W);
}

} // namespace

TkvCADCurvePolygon::TkvCADCurvePolygon() : FBoundaryData(NewEntity<TkvCADBoundaryData>()) {}

Tkv2DBoundaryList* TkvCADCurvePolygon::AddBoundaryList(uint8_t AFlags) {
  if (!FBoundaryData) FBoundaryData.reset(NewEntity<TkvCADBoundaryData>());
  return FBoundaryData->AddBoundaryList(AFlags);
}

Tkv2DBoundaryList* TkvCADCurvePolygon::GetBoundaryData(int32_t AIndex) const {
  // ListIndexError must not return, as the lines after it use the index unchecked.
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

// The identity is written too, so that no matrix from an earlier extrusion stays behind. The order
// of the product matters: with elevation 5 and extrusion (0, 0, -1) a point at Z 0 is lifted to 5
// and then turned to world Z -5.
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
  // The walk changes the shared record, so it is saved whole and put back on every way out, an
  // exception included.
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

// Empties the boundary data object but keeps it, whereas FreeOwnedData drops the object itself.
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

// AEntity owns the object during the call, so a refused one is not taken over; ownership passes
// only with the release in the final reset.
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
  // Assigning to itself has to stop here, or clearing the boundaries would empty the source as
  // well.
  if (!S || S == this) return;
  ClearBoundaryData();
  if (S->FBoundaryData) {
    if (!FBoundaryData) FBoundaryData.reset(NewEntity<TkvCADBoundaryData>());
    FBoundaryData->CopyBoundaries(*S->FBoundaryData);
  }
  FElevation = S->FElevation;
  FExtrusion = S->FExtrusion;
  FMatrix = S->FMatrix;
  FIslandStyle = S->FIslandStyle;
}

bool TkvCADCurvePolygon::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  if (IsBadFRect(FBox) || !AProc) return false;
  // These two opposite corners alone span the box; AFull adds the other six. A bad box hands out
  // no points.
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
  if (!FBoundaryData) return;
  std::vector<uint8_t> Types;
  // Types is read by the same index as the contours, so the islands have to be sorted out before
  // anything else reorders or removes contours.
  FBoundaryData->BuildPolylines(AConverter, &Boundaries(), GetSolidFill(), &Types);
  KeepFilledIslands(Boundaries(), Types, FIslandStyle);
}
