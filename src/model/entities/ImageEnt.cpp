/*
 * Ties an image entity to the picture it shows, which is either shared from an image definition or
 * a copy the entity owns. FPicture is the one in use and owns nothing: it points at the
 * definition's picture or at FOwnPicture, and SetImageDef and TakeOwnPicture switch it, dropping
 * the caches first. A placeholder link may sit in FImageDef until ResolveLinks exchanges it for
 * the definition; Loaded then sets up the graphic's transparency before the base class loads.
 */
#include "model/entities/ImageEnt.h"

#include <cmath>

#include "fonts/GDIPLUSImage.h"
#include "fonts/kvBitmap.h"
#include "fonts/kvImageHelpers.h"
#include "foundation/kvColorsPng.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/ImageDef.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

KV_ENTITY_CLASS_IMPL(TkvDXFImageEnt, TkvCADWipeout)

TkvDXFImageEnt::TkvDXFImageEnt() = default;
TkvDXFImageEnt::~TkvDXFImageEnt() = default;

void TkvDXFImageEnt::Init() {
  TkvCADWipeout::Init();
  SetFlags(cShowImage | cShowUnaligned);
  FDirectExportConverImageToOLE = false;
  FDirectExportImageFileIndex = -1;
  // With neither a graphic nor a definition this only sets the colour to white.
  UpdateTransparentColor(nullptr, nullptr);
}

TkvDXFImageDef* TkvDXFImageEnt::GetImageDef() const {
  return dynamic_cast<TkvDXFImageDef*>(FImageDef);
}

void TkvDXFImageEnt::DropCaches() {
  ReleaseGDIData();
  FBitMap.reset();
  FScaleMode = 0;
}

void TkvDXFImageEnt::DropPicture() {
  DropCaches();
  FPicture = nullptr;
  FOwnPicture.reset();
}

void TkvDXFImageEnt::SetImageDef(TkvDXFEntity* Value) {
  // A link object is let through as a placeholder for ResolveLinks; any other kind of entity
  // counts as no definition.
  if (Value && !Value->IsLinkObject() && !dynamic_cast<TkvDXFImageDef*>(Value)) Value = nullptr;
  DropPicture();
  // GetImageDef still reads the old link here, so this must come before FImageDef is overwritten,
  // or the old definition would keep a pointer to this entity.
  if (TkvDXFImageDef* Old = GetImageDef()) Old->RemoveImageReference(this);
  FImageDef = Value;
  TkvDXFImageDef* Def = GetImageDef();
  if (Def) {
    Def->AddReference(this);
    TPicture* P = Def->GetPicture();
    // An empty graphic leaves FPicture null, which lets Loaded try again once the definition has
    // read its file.
    if (P && P->GetGraphic() && !P->GetGraphic()->GetEmpty()) FPicture = P;
  }
  UpdateMonochrome();
  UpdateTransparentColor(nullptr, Def);
}

void TkvDXFImageEnt::TakeOwnPicture(const TGraphic* AGraphic) {
  DropCaches();
  if (!FOwnPicture) {
    FPicture = nullptr; // a definition's picture is only dropped
    FOwnPicture = std::make_unique<TPicture>();
  }
  FOwnPicture->SetGraphic(AGraphic);
  FPicture = FOwnPicture.get();
}

void TkvDXFImageEnt::SetImage(const TGraphic* AImage) {
  TakeOwnPicture(AImage);
  UpdateMonochrome();
  UpdateTransparentColor(AImage, nullptr);
}

bool TkvDXFImageEnt::RotateQuarterTurns(TkvDXFConverter* AConverter, double AAngle) {
  if (std::isnan(AAngle)) return false;
  double R = std::fmod(AAngle, 360.0);
  // Integer division cuts to whole quarter turns towards zero: 100 gives 90, -200 gives -180 and
  // 89.6 first rounds to 90, while 80 gives 0 and nothing turns.
  const int32_t Q = int32_t(std::nearbyint(R)) / 90 * 90;
  if (Q == 0) return false;
  const double OldWidth = GetSize().X;
  if (TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr) {
    // The definition's picture stays as it is: the entity turns a bitmap of its own.
    std::unique_ptr<TGraphic> B = ConvertGraphicToBitmap(*G, false);
    auto* K = dynamic_cast<TkvBitmap*>(B.get());
    if (!K) return false; // pixels that cannot turn would leave the picture turned
    K->Rotate(Q);         // clockwise: the picture keeps its look while the vectors turn
    TakeOwnPicture(K);    // the definition's picture itself is not turned
  }
  auto Mid = [this] {
    TFPoint A = GetPoint1(), B = GetPoint2();
    return TFPoint{(A.X + B.X) / 2, (A.Y + B.Y) / 2, (A.Z + B.Z) / 2};
  };
  // The middle between Point1 and Point2 is noted before the turn, so that FPoint can be shifted
  // afterwards to leave it where it was.
  const TFPoint C0 = Mid();
  SetUVector(RotateFPoint2D(GetUVector(), Q));
  SetVVector(RotateFPoint2D(GetVVector(), Q));
  const TFPoint S = RotateFPoint2D(GetSize(), Q);
  // A size of (40, 30) turned by 90 becomes (-30, 40); dropping the signs leaves 30 by 40.
  SetSize({std::fabs(S.X), std::fabs(S.Y), std::fabs(S.Z)});
  const TFPoint C1 = Mid();
  FPoint = {FPoint.X + C0.X - C1.X, FPoint.Y + C0.Y - C1.Y, FPoint.Z + C0.Z - C1.Z};
  // A half turn keeps the width, so the two clip corners stay as they are; a quarter turn of a 40
  // by 30 image swaps X and Y in both.
  if (GetClippingBoundaryType() == 1 && GetClipPointsCount() >= 2 && GetSize().X != OldWidth)
    for (int32_t I = 0; I < 2; ++I) {
      TF2DPoint P = GetClipPoint(I);
      SetClipPoint(I, {P.Y, P.X});
    }
  if (AConverter) Loaded(AConverter);
  return true;
}

void TkvDXFImageEnt::SetTransparency(bool Value) {
  SetFlagBit(cTransparencyOn, Value);
}

void TkvDXFImageEnt::SetImageProperties(const TkvImageProperties* Value) {
  if (Value)
    FImageProperties = std::make_unique<TkvImageProperties>(*Value);
  else
    FImageProperties.reset();
}

void TkvDXFImageEnt::UpdateMonochrome() {
  const TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr;
  auto B = dynamic_cast<const TBitmap*>(G);
  auto K = dynamic_cast<const TkvBitmap*>(G);
  const bool Mono = (B && B->GetMonochrome()) || (K && K->GetPixelFormat() == pf1bit);
  // Bit 0 follows the current graphic; the other bits of FFlagsEx are kept.
  FFlagsEx = uint8_t(Mono ? (FFlagsEx | 1) : (FFlagsEx & ~1));
}

void TkvDXFImageEnt::UpdateTransparentColor(const TGraphic* AGraphic, const TkvDXFImageDef* ADef) {
  FTransparentColor = clWhite;
  if (!AGraphic && !ADef) return;
  const TGraphic* G = AGraphic;
  // A definition takes precedence over AGraphic, and one without a picture passes null on.
  if (ADef) G = ADef->GetPicture() ? ADef->GetPicture()->GetGraphic() : nullptr;
  bool Transparent = GetTransparency();
  FTransparentColor = GetPngTransparentColor(G, Transparent, clWhite);
  SetTransparency(Transparent);
}

void TkvDXFImageEnt::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvCADWipeout::ResolveLinks(AConverter);
  if (!FImageDef || !FImageDef->IsLinkObject()) return;
  TkvDXFGroup* Defs = kvDoc::GetSection(AConverter, csImageDefs);
  // Without a section of image definitions the placeholder is dropped rather than kept.
  SetImageDef(Defs ? FImageDef->AsLinkObject()->GetObject(Defs) : nullptr);
}

void TkvDXFImageEnt::Loaded(TkvDXFConverter* AConverter) {
  DropCaches();
  // The definition may have read its file after the link was made.
  if (!FPicture)
    if (TkvDXFImageDef* Def = GetImageDef())
      if (Def->GetPicture() && Def->GetPicture()->GetGraphic()) SetImageDef(Def);
  if (TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr) {
    G->SetTransparent(GetTransparency());
    if (auto B = dynamic_cast<TBitmap*>(G)) B->SetTransparentColor(FTransparentColor);
  }
  TkvCADWipeout::Loaded(AConverter);
}

void TkvDXFImageEnt::RemoveReference(TkvDXFEntity* AEntity) {
  TkvCADWipeout::RemoveReference(AEntity);
  // SetImageDef also takes this entity off the definition's list, which lets the loop in
  // TkvDXFImageDef::ReleaseLinks advance.
  if (AEntity && AEntity == FImageDef) SetImageDef(nullptr);
  if (AEntity && AEntity == FImageDefExport) FImageDefExport = nullptr;
}

void TkvDXFImageEnt::ReleaseLinks() {
  TkvCADWipeout::ReleaseLinks();
  FImageDefExport = nullptr;
  SetImageDef(nullptr);
}

void TkvDXFImageEnt::FreeOwnedData() {
  TkvCADWipeout::FreeOwnedData();
  FImageProperties.reset();
  DropPicture();
}

void TkvDXFImageEnt::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADWipeout::AssignEntity(Source);
  auto S = dynamic_cast<const TkvDXFImageEnt*>(Source);
  if (!S || S == this) return;
  SetImageProperties(S->FImageProperties.get());
  FFlagsEx = S->FFlagsEx;
  SetImageDef(S->FImageDef);
  // Reached when the source's definition gives no usable picture: the entity leaves that
  // definition and takes the source's own graphic instead.
  if (!FPicture && S->FOwnPicture) {
    if (TkvDXFImageDef* Def = GetImageDef()) Def->RemoveImageReference(this);
    FImageDef = nullptr;
    TakeOwnPicture(S->FOwnPicture->GetGraphic());
  }
  // SetImageDef may have recomputed the flag and the colour from the definition, so the source's
  // values are put back after it.
  SetTransparency(S->GetTransparency());
  FTransparentColor = S->FTransparentColor;
  DropCaches();
}

std::string TkvDXFImageEnt::EntName() const {
  std::string N = TkvDXFEntity::EntName();
  if (FPicture)
    N += " " + std::to_string(FPicture->GetWidth()) + " x " + std::to_string(FPicture->GetHeight());
  return N;
}

bool TkvDXFImageEnt::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  if (AProc) {
    AProc(GetPoint());
    AProc(GetPoint1());
    AProc(GetPoint2());
    AProc(GetPoint3());
  }
  return false;
}

void TkvDXFImageEnt::CalcPolyBox() {
  TkvCADWipeout::CalcPolyBox();
  // The base class's box is widened to take in all four corners, whatever part of the frame it
  // covered.
  ExpandFRect(FBox, GetPoint());
  ExpandFRect(FBox, GetPoint1());
  ExpandFRect(FBox, GetPoint2());
  ExpandFRect(FBox, GetPoint3());
}
