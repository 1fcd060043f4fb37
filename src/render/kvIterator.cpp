/*
 * Walks the entities of each layout through a visitor, and supplies one visitor that turns image
 * pixels. Iterate lends the document its own iteration record, fills that record's matrix for each
 * layout and lets the layout call BeginProc. The visitor reaches the same record through its
 * owner, so GetPoint gives positions as the current walk places them. BeginIterate and EndIterate
 * must stay paired, since between them the document points at a member of the iterator.
 */
#include "render/kvIterator.h"

#include <cmath>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/ImageEnt.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

TkvDXFConverter* TkvIteratorProc::GetConverter() const {
  return FOwner ? FOwner->GetConverter() : nullptr;
}

TkvCADIterate* TkvIteratorProc::GetIterateParams() const {
  return FOwner ? &FOwner->GetIterateParams() : nullptr;
}

TFPoint TkvIteratorProc::GetPoint(const TFPoint& APoint) const {
  const TkvCADIterate* P = GetIterateParams();
  return P ? TransformFPoint(APoint, P->Matrix) : APoint;
}

TkvIteratorBase::TkvIteratorBase(std::unique_ptr<TkvIteratorProc> AProc)
    : FIterateProc(std::move(AProc)) {
  if (FIterateProc) FIterateProc->FOwner = this;
}

TkvIteratorBase::~TkvIteratorBase() = default;

void TkvIteratorBase::BeginIterate(TkvCADImage* AImage) {
  FConverter = AImage->GetConverter();
  FDrawParams = FConverter ? FConverter->GetParams() : nullptr;
  // From here the document works on the iterator's record; the pointer saved above is what
  // EndIterate puts back.
  if (FConverter) FConverter->SetParams(&FIterateParams);
}

void TkvIteratorBase::EndIterate(TkvCADImage* AImage) {
  if (FConverter) FConverter->SetParams(FDrawParams);
  FConverter = nullptr;
}

bool TkvIteratorBase::Iterate(TGraphic* ACadImage) {
  auto* Image = dynamic_cast<TkvCADImage*>(ACadImage);
  if (!Image || !FIterateProc) return false;
  BeginIterate(Image);
  TScopeExit End([this, Image] { EndIterate(Image); });
  TkvIteratorProc* Proc = FIterateProc.get();
  const TkvCADEntityProc Begin = [Proc](TkvDXFEntity* E) { return Proc->BeginProc(E); };
  const TkvCADEntityProc Finish = [](TkvDXFEntity*) { return 1; };
  for (int32_t I = 0; I < Image->GetLayoutsCount(); ++I) {
    TkvDXFLayout* L = Image->GetLayout(I);
    if (!L) continue;
    // The record starts empty for every layout.
    FIterateParams = TkvCADIterate{};
    FIterateParams.Matrix = TFMatrix{};
    FIterateParams.DrawMatrix = TFMatrix{};
    FIterateParams.ConvertMatrixCurrentIndertToWCS = TFMatrix{};
    FIterateParams.Color = 0;
    TFMatrix Base;
    GetMatrix(Base);
    FIterateParams.Matrix = MultiplyMatrices(Image->GetRotMatrix(), Base);
    FIterateParams.Additional = IsComplexMatrix(FIterateParams.Matrix, false) ? 1 : 0;
    L->Iterate(FConverter, Begin, Finish);
  }
  return true;
}

int32_t TkvRotateImage::BeginProc(TkvDXFEntity* Entity) {
  auto* Image = dynamic_cast<TkvDXFImageEnt*>(Entity);
  // The cast also accepts classes derived from the image entity, so the type code is checked as
  // well.
  if (!Image || Entity->GetEntType() != ceImageEnt) return TkvIteratorProc::BeginProc(Entity);
  // Angles in the drawing's own orientation (Y up): an upright image has U at 0, V at 90.
  const TFPoint Origin = GetPoint(Image->GetPoint());
  auto AngleTo = [&](const TFPoint& AEnd) {
    return GetAngleOfVector(Origin, GetPoint(AEnd), 0, 1e-9);
  };
  double U = AngleTo(Image->GetPoint1()), V = AngleTo(Image->GetPoint2());
  if (SnapZeroAndRightAngle(U, V)) return 1;
  // Rounding comes before the integer division: 89.9999999999 becomes 90 and K is 90, while plain
  // truncation would give 89 and K = 0. An angle of 45 gives K = 0 and fails the next test, so the
  // image stays as it is.
  const double K = double(int32_t(std::nearbyint(U)) / 90 * 90);
  // The turn completes the circle: an image at 270 is turned by 90.
  if (std::fabs(U - K) < 1e-9) RotateImageEnt90(Image, GetConverter(), 360 - U);
  return 1;
}
