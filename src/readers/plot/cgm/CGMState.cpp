/*
 * Gives the CGM state its defaults, copies it and keeps its dependent values in step. A new VDC
 * type, VDC extent, colour selection mode or width mode set in TkvPrecisions travels through the
 * owning TkvContainer into the attribute bundles of the context, where it rewrites widths, unset
 * colours or the fill reference point. Reset relies on this path and so needs the context reset
 * before the precisions. Assign bypasses it and writes the fields directly, so a copy keeps the
 * widths and colours of its source.
 */
#include "readers/plot/cgm/CGMState.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvColors.h"

// ---- bundles ----

void TkvProperty::Assign(const TkvProperty& ASource) {
  // The flags travel with the values, so a colour that was a mere default in the source can still
  // be replaced in the copy by a later selection-mode change.
  FColour = ASource.FColour;
  FBundleIndex = ASource.FBundleIndex;
  FFlags = ASource.FFlags;
}

void TkvProperty::Reset() {
  // Clears the marks and writes the colour directly: SetColour would mark index 1 as an explicit
  // choice, and SetColourSelectionMode would then leave it alone.
  FFlags = 0;
  FColour = TkvCgmColor::Index(1);
}

void TkvProperty::SetColour(const TkvCgmColor& AColour) {
  FColour = AColour;
  FFlags |= pvColour;
}

void TkvProperty::SetBundleIndex(int32_t AIndex) {
  FBundleIndex = AIndex;
  FFlags |= pvBundleIndex;
}

void TkvPropertySpecMode::Assign(const TkvProperty& ASource) {
  TkvProperty::Assign(ASource);
  // The cast fails when the source is of a less derived class, and this object's own fields then
  // keep their values. Assigning a marker bundle to a line bundle, for instance, copies colour,
  // spec mode, type and width but leaves PenStyle as it was.
  if (auto* S = dynamic_cast<const TkvPropertySpecMode*>(&ASource)) FSpecMode = S->FSpecMode;
}

void TkvPropertySpecMode::Reset() {
  TkvProperty::Reset();
  FSpecMode = wsmAbsolute;
}

void TkvMarkerPropery::Assign(const TkvProperty& ASource) {
  TkvPropertySpecMode::Assign(ASource);
  if (auto* S = dynamic_cast<const TkvMarkerPropery*>(&ASource)) {
    ClippingMode = S->ClippingMode;
    EType = S->EType;
    Width = S->Width;
  }
}

void TkvMarkerPropery::Reset() {
  TkvPropertySpecMode::Reset();
  // Has to follow the base Reset, which clears the flags: the bundle index ends up marked as set,
  // the colour does not.
  SetBundleIndex(1);
  EType = 3;
  // Stands until TkvPrecisions::SetVDCExtents computes the real default, which it does because the
  // spec mode is absolute again.
  Width = 1.0;
  ClippingMode = 0;
}

void TkvLineProperty::Assign(const TkvProperty& ASource) {
  TkvMarkerPropery::Assign(ASource);
  if (auto* S = dynamic_cast<const TkvLineProperty*>(&ASource)) {
    PenStyle = S->PenStyle;
    TypeContinuation = S->TypeContinuation;
    TypeInitialOffset = S->TypeInitialOffset;
  }
}

void TkvLineProperty::Reset() {
  TkvMarkerPropery::Reset();
  // The marker's Reset has just stored 3 here, so the line's own type must be written after it.
  EType = 1;
  PenStyle = 0;
  TypeContinuation = 0;
  TypeInitialOffset = 0;
}

void TkvEdgeProperty::Assign(const TkvProperty& ASource) {
  TkvLineProperty::Assign(ASource);
  if (auto* S = dynamic_cast<const TkvEdgeProperty*>(&ASource)) Visibility = S->Visibility;
}

void TkvEdgeProperty::Reset() {
  TkvLineProperty::Reset();
  Visibility = false;
}

void TkvTextProperty::Assign(const TkvProperty& ASource) {
  TkvProperty::Assign(ASource);
  if (auto* S = dynamic_cast<const TkvTextProperty*>(&ASource)) {
    TextFontIndex = S->TextFontIndex;
    TextPrecision = S->TextPrecision;
    CharacterExpansionFactor = S->CharacterExpansionFactor;
    CharacterSpacing = S->CharacterSpacing;
    CharacterHeight = S->CharacterHeight;
    CharacterOrientationBase = S->CharacterOrientationBase;
    CharacterOrientationUp = S->CharacterOrientationUp;
    TextPath = S->TextPath;
    HorizontalAlignment = S->HorizontalAlignment;
    VerticalAlignment = S->VerticalAlignment;
    ContinuousHorizontalAlignment = S->ContinuousHorizontalAlignment;
    ContinuousVerticalAlignment = S->ContinuousVerticalAlignment;
    CharacterSetIndex = S->CharacterSetIndex;
    AlternateCharacterSetIndex = S->AlternateCharacterSetIndex;
    RestrictedTextType = S->RestrictedTextType;
    TextScoreType = S->TextScoreType;
    SymbolColour = S->SymbolColour;
    SymbolSize = S->SymbolSize;
    SymbolOrientationBase = S->SymbolOrientationBase;
    SymbolOrientationUp = S->SymbolOrientationUp;
  }
}

void TkvTextProperty::Reset() {
  TkvProperty::Reset();
  TextFontIndex = 1;
  TextPrecision = tpString;
  CharacterExpansionFactor = 1.0;
  CharacterSpacing = 0;
  CharacterHeight = 0.001;
  CharacterOrientationBase = {1, 0, 0};
  CharacterOrientationUp = {0, 1, 0};
  TextPath = 0;
  HorizontalAlignment = thaNormal;
  VerticalAlignment = tvaNormal;
  ContinuousHorizontalAlignment = 0;
  ContinuousVerticalAlignment = 0;
  CharacterSetIndex = 1;
  AlternateCharacterSetIndex = 1;
  TextScoreType = 1;
  // Takes the colour the base Reset has just restored, index 1; ahead of that call it would pick
  // up the previous text colour.
  SymbolColour = GetColour();
  SymbolSize = 0.01;
  SymbolOrientationBase = CharacterOrientationBase;
  SymbolOrientationUp = CharacterOrientationUp;
}

void TkvHatchProperty::Assign(const TkvProperty& ASource) {
  TkvPropertySpecMode::Assign(ASource);
  if (auto* S = dynamic_cast<const TkvHatchProperty*>(&ASource)) {
    InteriorStyle = S->InteriorStyle;
    HatchIndex = S->HatchIndex;
    PatternIndex = S->PatternIndex;
    InterpolatedInterior = S->InterpolatedInterior;
    PatternSize = S->PatternSize;
    PickIdentifier = S->PickIdentifier;
    FillReferencePoint = S->FillReferencePoint;
  }
}

void TkvHatchProperty::Reset() {
  TkvPropertySpecMode::Reset();
  InteriorStyle = isHollow;
  HatchIndex = 1;
  PatternIndex = 1;
  InterpolatedInterior = 0;
  FillReferencePoint = {};
  PatternSize = 0;
  PickIdentifier = 0;
}

// ---- context ----

TkvCgmContext::TkvCgmContext() {
  Reset(crtUnknown);
}

void TkvCgmContext::Reset(TkvCGMReaderType AReaderType) {
  FClipIndicator = true;
  FClipRectangle = {0, 0, 0, 32767, 32767, 0};
  FMitreLimit = 32767;
  FAuxiliaryColour = TkvCgmColor::Index(1);
  FTransparency = true;
  FProtectionRegionIndicator = 1;
  FAspectSourceFlags = 0;
  FSymbolLibraryIndex = -1;
  FLine.Reset();
  FEdge.Reset();
  FMarker.Reset();
  FText.Reset();
  // Overrides the 0.001 stored by the text bundle's Reset, so it must come after it: a thousandth
  // of the 32767 side of the integer VDC extent, 32.767.
  FText.CharacterHeight = 32767.0 / 1000.0;
  FHatch.Reset();
}

void TkvCgmContext::Assign(const TkvCgmContext& AContext) {
  FLine.Assign(AContext.FLine);
  FEdge.Assign(AContext.FEdge);
  FMarker.Assign(AContext.FMarker);
  FText.Assign(AContext.FText);
  FHatch.Assign(AContext.FHatch);
  FClipIndicator = AContext.FClipIndicator;
  FClipRectangle = AContext.FClipRectangle;
  FMitreLimit = AContext.FMitreLimit;
  FAuxiliaryColour = AContext.FAuxiliaryColour;
  FTransparency = AContext.FTransparency;
  FProtectionRegionIndicator = AContext.FProtectionRegionIndicator;
  FAspectSourceFlags = AContext.FAspectSourceFlags;
  FSymbolLibraryIndex = AContext.FSymbolLibraryIndex;
}

// ---- precisions ----

namespace {

TkvCgmColor RGBColor(uint32_t AR, uint32_t AG, uint32_t AB) {
  TkvCgmColor C;
  C.Model = cmlRGB;
  C.Values[0] = AR;
  C.Values[1] = AG;
  C.Values[2] = AB;
  return C;
}

// 2^ABits - 1 within 32 bits.
uint32_t MaxOfBits(int32_t ABits) {
  // The two guards keep the shift within its defined range, since shifting a 32-bit value by 32 or
  // by a negative count is undefined. 8 bits give 255, 16 give 65535, 0 gives 0.
  if (ABits <= 0) return 0;
  if (ABits >= 32) return 0xFFFFFFFFu;
  return (uint32_t(1) << ABits) - 1;
}

} // namespace

void TkvPrecisions::Reset(TkvCGMReaderType AReaderType) {
  CharacterCodingAnnouncer = ccaBasic7;
  IntegerPrecision = ipSmallInt;
  IndexPrecision = ipSmallInt;
  NamePrecision = ipWord;
  ScalingMode = smAbstract;
  // Besides the type this stores the default extent and recomputes the absolute widths in the
  // owner's context, giving 3.2767 for line and edge and 32.767 for the marker.
  SetVDCType(vdcInteger);
  VDCIntPrecision = ipSmallInt;
  VDCRealPrecision = rpFixed;
  // Derives the value extent from the colour precision still in force, perhaps 16 bits from the
  // last metafile; the explicit 0 and 255 limits below must therefore come later.
  SetColourModel(cmlRGB);
  SetColourSelectionMode(cmIndexed);
  ColourPrecision = 8;
  ColourIndexPrecision = 8;
  // A default in its own right, not derived from the index precision: SetRangeColourByPrecision
  // would give 255 for 8 bits.
  ColourMaximumIndex = 63;
  ColourValueMin = RGBColor(0, 0, 0);
  ColourValueMax = RGBColor(255, 255, 255);
  if (AReaderType == crtBin) RealPrecision = rpFixed;
}

void TkvPrecisions::Assign(const TkvPrecisions& S) {
  CharacterCodingAnnouncer = S.CharacterCodingAnnouncer;
  CharacterSetList = S.CharacterSetList;
  std::copy(std::begin(S.ColourComponents), std::end(S.ColourComponents), ColourComponents);
  ColourIndexPrecision = S.ColourIndexPrecision;
  ColourMaximumIndex = S.ColourMaximumIndex;
  ColourPrecision = S.ColourPrecision;
  ColourValueMax = S.ColourValueMax;
  ColourValueMin = S.ColourValueMin;
  IndexPrecision = S.IndexPrecision;
  IntegerPrecision = S.IntegerPrecision;
  NamePrecision = S.NamePrecision;
  RealPrecision = S.RealPrecision;
  ScalingMode = S.ScalingMode;
  ScalingModeFactor = S.ScalingModeFactor;
  VDCIntPrecision = S.VDCIntPrecision;
  VDCRealPrecision = S.VDCRealPrecision;
  // Written to the fields rather than through the setters, which would derive the extents again
  // and overwrite widths, colours and the reference point in this owner's context.
  FColourModel = S.FColourModel;
  FColourSelectionMode = S.FColourSelectionMode;
  FVDCType = S.FVDCType;
  FVDCExtents = S.FVDCExtents;
}

void TkvPrecisions::SetColourModel(TkvCgmColorModel AModel) {
  FColourModel = AModel;
  if (AModel == cmlRGB || AModel == cmlCMYK)
    SetColourValueExtentByPrecision();
  else
    for (auto& C : ColourComponents)
      C = {};
}

void TkvPrecisions::SetColourValueExtentByPrecision() {
  const uint32_t L = MaxOfBits(ColourPrecision);
  ColourValueMin = RGBColor(0, 0, 0);
  ColourValueMax = RGBColor(L, L, L);
}

void TkvPrecisions::SetRangeColourByPrecision() {
  // 32 bits give 0xFFFFFFFF, which does not fit the signed maximum index, so the result is capped
  // at 2147483647; 8 bits give 255.
  if (FColourSelectionMode == cmIndexed)
    ColourMaximumIndex = int32_t(std::min<uint32_t>(MaxOfBits(ColourIndexPrecision), INT32_MAX));
  else
    SetColourValueExtentByPrecision();
}

void TkvPrecisions::SetColourSelectionMode(TkvCgmColorMode AMode) {
  FColourSelectionMode = AMode;
  TkvCgmContext& C = FOwner->Context();
  TkvProperty* Bundles[] = {&C.Line(), &C.Edge(), &C.Marker(), &C.Hatch(), &C.Text()};
  // SetDefaultColour leaves the mark off, so a bundle without an explicit colour is reset again at
  // the next mode change, while one given a colour by SetColour keeps it.
  for (TkvProperty* P : Bundles)
    if (!P->IsInitValue(pvColour)) P->SetDefaultColour(TkvCgmColor::Index(1));
}

void TkvPrecisions::SetVDCType(TkvCgmVDCType AType) {
  // The type has to be stored first, because GetDefaultVDCExtents reads it to choose the extent.
  FVDCType = AType;
  SetVDCExtents(GetDefaultVDCExtents());
}

TFRect TkvPrecisions::GetDefaultVDCExtents() const {
  return FVDCType == vdcInteger ? TFRect{0, 0, 0, 32767, 32767, 0} : TFRect{0, 0, 0, 1, 1, 0};
}

void TkvPrecisions::SetVDCExtents(const TFRect& AValue) {
  FVDCExtents = AValue;
  TkvCgmContext& C = FOwner->Context();
  TkvMarkerPropery* Bundles[] = {&C.Line(), &C.Marker(), &C.Edge()};
  // Overwrites the stored width of a bundle in absolute mode, even one given explicitly, so widths
  // must be set after the extent. The other modes do not depend on the extent and are left alone.
  for (TkvMarkerPropery* P : Bundles)
    if (P->GetSpecMode() == wsmAbsolute) SetWidthSpecMode(*P, wsmAbsolute);
  C.Hatch().FillReferencePoint = AValue.TopLeft();
}

double TkvPrecisions::CalcDefaultWidth(const TkvMarkerPropery& AProperty) const {
  switch (AProperty.GetSpecMode()) {
  case wsmAbsolute: {
    const TFRect R = GetDefaultVDCExtents();
    // The longer side of the type's default extent, not of the current one. A line gets 0.0001 *
    // 32767 = 3.2767 with integer VDC and 0.0001 with real; a marker gets 32.767 and 0.001.
    const double Side = std::max(std::fabs(R.Right - R.Left), std::fabs(R.Bottom - R.Top));
    return AProperty.GetDefaultScaleFactor() * Side;
  }
  // A scaled width is a multiplier, so its neutral value is 1.
  case wsmScaled:
    return 1.0;
  case wsmFractional:
    return AProperty.GetDefaultScaleFactor();
  case wsmMM:
    return AProperty.GetDefaultWidthMM();
  }
  return 1.0;
}

double TkvPrecisions::GetDefaultWidth(const TkvMarkerPropery* AProperty) const {
  return CalcDefaultWidth(AProperty ? *AProperty : FOwner->Context().Line());
}

void TkvPrecisions::SetWidthSpecMode(TkvMarkerPropery& AProperty, TkvCgmWidthSpecMode AMode) {
  // CalcDefaultWidth reads the mode from the bundle, so the mode must be stored before the width
  // is computed.
  AProperty.SetSpecMode(AMode);
  AProperty.Width = CalcDefaultWidth(AProperty);
}

TkvCgmWidthSpecMode TkvPrecisions::GetLineWidthSpecMode() const {
  return FOwner->Context().Line().GetSpecMode();
}
TkvCgmWidthSpecMode TkvPrecisions::GetMarkerWidthSpecMode() const {
  return FOwner->Context().Marker().GetSpecMode();
}
TkvCgmWidthSpecMode TkvPrecisions::GetEdgeWidthSpecMode() const {
  return FOwner->Context().Edge().GetSpecMode();
}
TkvCgmWidthSpecMode TkvPrecisions::GetInteriorStyleSpecMode() const {
  return FOwner->Context().Hatch().GetSpecMode();
}
void TkvPrecisions::SetLineWidthSpecMode(TkvCgmWidthSpecMode AMode) {
  SetWidthSpecMode(FOwner->Context().Line(), AMode);
}
void TkvPrecisions::SetMarkerWidthSpecMode(TkvCgmWidthSpecMode AMode) {
  SetWidthSpecMode(FOwner->Context().Marker(), AMode);
}
void TkvPrecisions::SetEdgeWidthSpecMode(TkvCgmWidthSpecMode AMode) {
  SetWidthSpecMode(FOwner->Context().Edge(), AMode);
}
void TkvPrecisions::SetInteriorStyleSpecMode(TkvCgmWidthSpecMode AMode) {
  // The fill bundle has no width, so here the mode is stored alone.
  FOwner->Context().Hatch().SetSpecMode(AMode);
}

// ---- container ----

TkvContainer::TkvContainer() {
  FTableColor.push_back(0xFFFFFF);
}

void TkvContainer::Reset(TkvCGMReaderType AReaderType) {
  // The order matters: the context's Reset leaves widths of 1.0 and the colours unmarked, and the
  // precisions' Reset then computes the widths from the VDC extent. The other way round, the
  // widths would stay at 1.0.
  FContext.Reset(AReaderType);
  FPrecision.Reset(AReaderType);
  // Works for an empty table as well as a long one. An existing entry 0 survives resize, hence the
  // separate assignment of white.
  FTableColor.resize(1);
  FTableColor[0] = 0xFFFFFF;
}

void TkvContainer::Assign(const TkvContainer& ASource) {
  // Neither call touches the other's object, as both copy plain fields; explicit widths of the
  // source are therefore not recomputed here.
  FPrecision.Assign(ASource.FPrecision);
  FContext.Assign(ASource.FContext);
  FTableColor = ASource.FTableColor;
}

TkvColorCAD TkvContainer::GetBackgroundColour() const {
  // The mask drops the top byte of the entry, and an empty table counts as white.
  return {acRGBColor, FTableColor.empty() ? 0xFFFFFFu : FTableColor[0] & 0xFFFFFF, {}};
}

void TkvContainer::SetBackgroundColour(const TkvColorCAD& AColour) {
  if (FTableColor.empty()) FTableColor.push_back(0xFFFFFF);
  FTableColor[0] = ColorCADToColor(AColour, nullptr) & 0xFFFFFF;
}

TkvColorCAD TkvContainer::GetForegroundColour() const {
  // The complement also sets the top byte, which the mask removes again: white 0xFFFFFF gives
  // black 0, and 0x0000FF gives 0xFFFF00.
  return {acRGBColor, ~GetBackgroundColour().Color & 0xFFFFFF, {}};
}

uint32_t TkvContainer::GetColorByIndex(int64_t AIndex) const {
  // The sign is tested before the conversion to size_t, where a negative index would turn into a
  // huge one. Index 0 returns the background entry itself.
  if (AIndex >= 0 && AIndex < int64_t(FTableColor.size())) return FTableColor[size_t(AIndex)];
  return GetForegroundColour().Color;
}
