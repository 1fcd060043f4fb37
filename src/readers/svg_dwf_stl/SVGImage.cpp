/*
 * Loads a plain or gzip-packed SVG stream into the converter's first layout and supplies the
 * drawing engine with what SVG does its own way: fill rule, pen caps and joins, colours inherited
 * through the chain of inserts, and group clips. Scope guards finish the picture whether or not
 * the parse succeeds. While drawing, DoDraw pushes a clip state for a clipped group and DoFinish
 * pops it, so the two calls must pair and nest.
 */
#include "readers/svg_dwf_stl/SVGImage.h"

#include <algorithm>

#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvZip.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/ExtensionRegistry.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGShapes.h"
#include "render/kvSelection.h"

KV_CADIMAGE_CLASS_IMPL(TkvSVGImage, TkvVectorImage)

namespace {

// Whether the data start as markup does: "<" after a byte-order mark and blanks. Data in UTF-16
// are not judged here.
bool SvgStartsWithMarkup(TStream& S) {
  // The position is put back after the look ahead, so the reader still gets the data from their
  // start.
  const int64_t Pos = S.GetPosition();
  uint8_t Head[512];
  const int64_t Got = S.Read(Head, sizeof Head);
  S.SetPosition(Pos);
  int64_t I = 0;
  if (Got >= 2 && ((Head[0] == 0xFF && Head[1] == 0xFE) || (Head[0] == 0xFE && Head[1] == 0xFF)))
    return true;
  if (Got >= 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF) I = 3;
  while (I < Got && (Head[I] == ' ' || Head[I] == '\t' || Head[I] == '\r' || Head[I] == '\n'))
    ++I;
  // Nothing but blanks in the bytes read also counts as markup, so such data are not refused here.
  return I >= Got || Head[I] == '<';
}

} // namespace

uint16_t SVGClipboardFormat() {
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor SVG Image");
  return Format;
}

void SVGImageInitialization() {
  TPicture::RegisterClipboardFormat(SVGClipboardFormat(), &TkvSVGImage::ClassInfo);
  TPicture::RegisterFileFormat("svg", "SVG image", &TkvSVGImage::ClassInfo);
  TPicture::RegisterFileFormat("svgz", "SVG image", &TkvSVGImage::ClassInfo);
  RegisterXRefFormat("svg", &TkvSVGImage::ImageClassInfo);
  RegisterXRefFormat("svgz", &TkvSVGImage::ImageClassInfo);
  RegisterSVGEntityClasses();
}

void SVGImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvSVGImage::ClassInfo);
}

void TkvSVGImage::Init() {
  TkvVectorImage::Init();
  SetCBFormat(SVGClipboardFormat());
  SetIsShowLineWeight(true);
}

TkvDXFConverter* TkvSVGImage::CreateConverter() {
  return TkvDXFConverter::CreateFromFile<TkvSVGConverter>("");
}

void TkvSVGImage::LoadFromStream(TStream& S) {
  TkvVectorImage::LoadFromStream(S);
  TkvDXFConverter* C = GetConverter();
  TLoadingPictureSlot::TScope Loading(this);
  // A stream with nothing left is no error: the extents are set and no reader is made.
  if (S.GetSize() - S.GetPosition() <= 0) {
    GetExtents();
    return;
  }
  C->SetLoading(true);
  TScopeExit LoadingEnd([C] { C->SetLoading(false); });
  TkvDXFLayout* Model = C->GetLayout(0);
  SetCurrentLayout(Model);
  // Locals go in reverse order of declaration: Finish runs first, while the reader still exists,
  // and LoadingEnd after it. LoadingEnd is what clears the flag if making the reader throws,
  // before Finish exists.
  std::unique_ptr<TsvgReader> Reader;
  const bool Gzip = IsGzipStream(S);
  // Packed data count as markup unseen, so their parse errors keep the reader's own message.
  const bool Markup = Gzip || SvgStartsWithMarkup(S);
  if (Gzip)
    Reader = std::make_unique<TsvgReaderZip>(C, S);
  else
    Reader = std::make_unique<TsvgReader>(C, S);
  Reader->SetOnProgress([this](TProgressStage AStage, int32_t ADone, int32_t ATotal) {
    DoProgress(AStage, ADone, ATotal);
  });
  // The picture is set up around what was built also when the read fails.
  TScopeExit Finish([this, C] {
    SetCurrentLayout(nullptr);
    C->SetLoading(false);
    ApplyViewTwist(C);
    GetExtents();
    InitPlotSettings(false);
  });
  const std::string NotSVG = ": the file is not an SVG file";
  try {
    Reader->ReadFile();
  } catch (EsvgParsedError& E) {
    // Where the parse of some other text stopped tells nothing.
    if (!Markup) E.SetMessage("Parsing error" + NotSVG);
    throw;
  }
  // The parser takes plain text for a document without elements.
  if (!Markup) throw EsvgParsedError("Parsing error" + NotSVG);
}

TPolyFillMode TkvSVGImage::GetPolyFillMode() const {
  for (const TkvDXFInsert* I = FDraw.Insert; I; I = I->GetOwnerInsert()) {
    if (auto* Svg = dynamic_cast<const TkvSVGContainer*>(I))
      return Svg->GetFillRule() == 1 ? ALTERNATE : WINDING;
    // An insert that is its own owner ends the chain; without this test the loop would not end.
    if (I->GetOwnerInsert() == I) break;
  }
  return WINDING;
}

void TkvSVGImage::ApplyLineWeight(TkvDXFEntity* AEntity) {
  TkvVectorImage::ApplyLineWeight(AEntity);
  const TkvSVGContainer* Svg = dynamic_cast<const TkvSVGContainer*>(AEntity);
  // The element itself decides first; only when it is no SVG container are the inserts around it
  // tried, nearest first.
  for (TkvDXFInsert* I = GetDrawParams().Insert; !Svg && I; I = I->GetOwnerInsert()) {
    Svg = dynamic_cast<const TkvSVGContainer*>(I);
    if (I->GetOwnerInsert() == I) break;
  }
  if (!Svg) return;
  if (ApplyScaledLineWeight(AEntity, Svg->GetVectorEffect() == 0, 1.0) <= 1) return;
  // Wide strokes end and join as the element says: butt, round, square; miter, round, bevel.
  static constexpr uint32_t cCaps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE};
  static constexpr uint32_t cJoins[] = {PS_JOIN_MITER, PS_JOIN_ROUND, PS_JOIN_BEVEL};
  // Values past the tables fall to the last entry, a square cap or a bevel join.
  ApplyPenStyle(cCaps[std::min<uint8_t>(Svg->GetStrokeLineCap(), 2)] |
                    cJoins[std::min<uint8_t>(Svg->GetStrokeLineJoin(), 2)],
                Svg->GetStrokeMiterlimit());
}

namespace {

bool IsDefaultSVGColor(TColor C) {
  return C == 0x1FFFFFFF || C == 0x2FFFFFFF || C == 0x3FFFFFFF;
}

} // namespace

TColor TkvSVGImage::GetEntityColor(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert) {
  TColor C = AEntity->GetColor();
  if (IsDefaultSVGColor(C)) {
    // Whichever of the default values the element had, a search that finds no colour ends with
    // this one, which then becomes black.
    C = 0x1FFFFFFF;
    for (TkvDXFInsert* I = AInsert; I; I = I->GetOwnerInsert()) {
      if (const TColor Own = I->GetColor(); !IsDefaultSVGColor(Own)) {
        C = Own;
        break;
      }
      if (I->GetOwnerInsert() == I) break;
    }
  }
  if (C == 0x1FFFFFFF) C = 0;
  // The top byte is a transparency, which the substitutes keep.
  const TColor Alpha = C & 0xFF000000u, RGB = C & 0xFFFFFF;
  if (RGB == 0) return Alpha | (GetEffectiveDefaultColor() & 0xFFFFFF);
  if (RGB == 0xFFFFFF) return Alpha | (GetEffectiveBackgroundColor() & 0xFFFFFF);
  return GetDrawMode() == dmBlack ? GetEffectiveDefaultColor() : C;
}

bool TkvSVGImage::IsTextReversed(const TkvTextOrientation& AText, const TFMatrix& AMatrix) const {
  return AMatrix.EX.X < 0 || AMatrix.EY.Y > 0 || IsTextMirrored(AText, AMatrix);
}

namespace {

// DoDraw and DoFinish both ask this, so the group that pushed a clip state is also the one that
// pops it.
TkvSVGGroup* ClippedSVGGroup(TkvDXFEntity* AEntity) {
  auto* G = dynamic_cast<TkvSVGGroup*>(AEntity);
  return G && G->HasClip() ? G : nullptr;
}

} // namespace

Region TkvSVGImage::GroupClipRegion(const TkvSVGGroup& AGroup) {
  const TFMatrix Saved = FDraw.Matrix;
  TScopeExit Back([this, Saved] { FDraw.Matrix = Saved; });
  auto PolygonRegion = [this](const std::vector<TFPoint>& APolygon) {
    std::vector<TPoint> Pts;
    Pts.reserve(APolygon.size());
    for (const TFPoint& P : APolygon)
      Pts.push_back(GetPoint(P));
    return Region::FromPolygon(Pts.data(), Pts.size(), WINDING);
  };
  if (AGroup.HasViewBox()) {
    const TkvViewBox V = AGroup.GetViewBox();
    return PolygonRegion({{0, 0, 0}, {V.Width, 0, 0}, {V.Width, V.Height, 0}, {0, V.Height, 0}});
  }
  // The outlines are in the group's own units.
  FDraw.Matrix = MultiplyMatrices(AGroup.GetMatrix(), Saved);
  Region R;
  // Exclusive or makes a hole of an outline inside another: a point in both is out, a point in
  // three nested ones is in again. Without outlines the region is empty.
  for (const std::vector<TFPoint>& P : AGroup.GetClipPoints())
    R = R ^ PolygonRegion(P);
  return R;
}

int32_t TkvSVGImage::DoDraw(TkvDXFEntity* AEntity) {
  TkvSVGGroup* G = ClippedSVGGroup(AEntity);
  if (!G) return TkvVectorImage::DoDraw(AEntity);
  // The group itself is handled before the clip is set, so the clip bears on what is drawn after
  // this call.
  const int32_t R = TkvVectorImage::DoDraw(AEntity);
  TSVGClipState S;
  S.SavedDC = SaveOutputState(AEntity);
  // Applied stays false on this way, so DoFinish only restores the saved output state.
  if (FIsIterator)
    ClipByRegion(AEntity, GroupClipRegion(*G));
  else if (CanUseSelectionMatrix() || DrawCanvas()) {
    S.Previous = ApplyClipRegion(AEntity, GroupClipRegion(*G), false);
    S.Applied = true;
  }
  // Pushed even if no clip was applied: DoFinish pops one state for each clipped group, and
  // SavedDC has to be restored in that case too.
  FRegions.push_back(std::move(S));
  return R;
}

int32_t TkvSVGImage::DoFinish(TkvDXFEntity* AEntity) {
  if (!ClippedSVGGroup(AEntity)) return TkvVectorImage::DoFinish(AEntity);
  const int32_t R = TkvVectorImage::DoFinish(AEntity);
  if (FRegions.empty()) return R;
  TSVGClipState S = std::move(FRegions.back());
  FRegions.pop_back();
  RestoreOutputState(AEntity, S.SavedDC);
  if (S.Applied && !FIsIterator) {
    const Region* Previous = S.Previous ? &*S.Previous : nullptr;
    if (TkvSelectionMatrix* Sel = UsableMatrix()) {
      Sel->GetHandle().SelectClipRgn(Previous);
      // FDrawRect has to follow the clip that is back in force, not the group's.
      Sel->GetHandle().GetClipBox(FDrawRect);
    }
    if (DrawCanvas()) SelectCanvasClipRegion(Previous);
  }
  return R;
}
