/*
 * Builds a filled area from a list of 2D contours and keeps the box around them. Contours come in
 * through AddBoundary or the mutable list; Loaded then closes them, measures the box and lets a
 * derived class add its own geometry through virtual steps. PrepareBox can do the closing and
 * measuring earlier: cBoxReady carries that result to the next Loaded, and adding, replacing or
 * releasing contours clears it.
 */
#include "model/entities/PolyPolygon.h"

#include <typeinfo>
#include <utility>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"

KV_ENTITY_CLASS_IMPL(TkvCADPolyPolygon, TkvDXFObjectEntityLineType)

TF2DPointList& TkvCADPolyPolygon::AddBoundary() {
  // Contours sit behind unique_ptr, so the answered reference stays good when later calls grow the
  // vector.
  SetClassBit(cBoxReady, false);
  FBoundaryPolylines.push_back(std::make_unique<TF2DPointList>());
  return *FBoundaryPolylines.back();
}

TF2DPointList& TkvCADPolyPolygon::AddBoundary(int32_t ACapacity) {
  SetClassBit(cBoxReady, false);
  FBoundaryPolylines.push_back(TF2DPointList::MakeWithRoom(ACapacity));
  return *FBoundaryPolylines.back();
}

TF2DPointList& TkvCADPolyPolygon::AddBoundary(TkvSharedItems& APoints) {
  SetClassBit(cBoxReady, false);
  FBoundaryPolylines.push_back(TF2DPointList::MakeSharing(APoints));
  return *FBoundaryPolylines.back();
}

TFRect TkvCADPolyPolygon::GetBox() const {
  TFRect R;
  GetTransformedBox(FConverter, FBox, R);
  return R;
}

void TkvCADPolyPolygon::ReleaseLinks() {
  TkvDXFObjectEntityLineType::ReleaseLinks();
  FBoundaryPolylines.clear();
  SetClassBit(cBoxReady, false);
}

void TkvCADPolyPolygon::FreeOwnedData() {
  TkvDXFObjectEntityLineType::FreeOwnedData();
  TBoundaries().swap(FBoundaryPolylines);
  SetClassBit(cBoxReady, false);
}

void TkvCADPolyPolygon::CloseBoundaries() {
  for (auto& B : FBoundaryPolylines) {
    if (!B || B->GetCount() == 0) continue;
    const TF2DPoint First = B->GetFirst();
    // Ends within 1e-9 count as closed: (0,0), (4,0), (4,3) gains a fourth point (0,0), while a
    // single point gains nothing.
    if (!IsEqualF2DPoints(B->GetLast(), First, 1e-9)) B->Add(First);
  }
}

void TkvCADPolyPolygon::BoxOfBoundaries() {
  FBox = BadFRect;
  // As widening by each point at Z 0, with the sides in registers.
  double L = FBox.Left, T = FBox.Top, R = FBox.Right, B = FBox.Bottom;
  bool Any = false;
  for (const auto& List : FBoundaryPolylines)
    if (List)
      for (const TF2DPoint& P : *List) {
        L = P.X < L ? P.X : L;
        T = P.Y > T ? P.Y : T;
        R = P.X > R ? P.X : R;
        B = P.Y < B ? P.Y : B;
        Any = true;
      }
  // Without a point FBox stays BadFRect, and Loaded then skips GenerateFill.
  if (!Any) return;
  FBox.Left = L;
  FBox.Top = T;
  FBox.Right = R;
  FBox.Bottom = B;
  if (0 < FBox.Z1) FBox.Z1 = 0;
  if (0 > FBox.Z2) FBox.Z2 = 0;
}

void TkvCADPolyPolygon::PrepareBox() {
  SetClassBit(cBoxReady, false);
  // An object of a derived class leaves with the bit clear, so its Loaded closes and measures
  // after GenerateBoundaries.
  if (typeid(*this) != typeid(TkvCADPolyPolygon)) return;
  CloseBoundaries();
  BoxOfBoundaries();
  SetClassBit(cBoxReady, true);
}

void TkvCADPolyPolygon::Loaded(TkvDXFConverter* AConverter) {
  // Read before it is cleared: a prepared box serves one load, and a second Loaded measures again.
  const bool Ready = ClassBit(cBoxReady);
  SetClassBit(cBoxReady, false);
  // The fill classes rely on this order: matrix, layer, base load, boundaries, closing, box.
  CalcMatrix();
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
  TkvDXFObjectEntityLineType::Loaded(AConverter);
  GenerateBoundaries(AConverter);
  if (!Ready) {
    CloseBoundaries();
    BoxOfBoundaries();
  }
  if (FBox.Bottom != BadFRect.Bottom) GenerateFill();
}

void TkvCADPolyPolygon::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntityLineType::AssignEntity(Source);
  auto S = dynamic_cast<const TkvCADPolyPolygon*>(Source);
  if (!S || S == this) return;
  FBoundaryPolylines.clear();
  SetClassBit(cBoxReady, false);
  // Null and empty contours are left out, so indexes may differ from the source's.
  for (const auto& B : S->FBoundaryPolylines)
    if (B && B->GetCount() > 0) AddBoundary().Assign(*B);
}
