// The text entity: data, properties, style binding, links and the load sequence.
#include "model/entities/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Properties.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvHeadVars.h"
#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/MText.h"
#include "model/entities/Shape.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportText.h"
#include "platform/SettingScope.h"
#include "platform/Text.h"

// Keeps a text's string, its own properties and its style link, and turns them into a measured box
// and matrix on load. Loading has two steps: LoadOwnText settles height, style, font and converted
// codes, then MeasureOwnText computes the geometry. Loaded runs both, unless PrepareText and
// PrepareMeasure did so ahead and left cGeometryReady set. The SHX text may be only a mark meaning
// "same as FText", so DetachSHXText has to run before FText is edited. Seldom used values sit in
// FRare, which is made on demand.
KV_ENTITY_CLASS_IMPL(TkvDXFText, TkvDXFCustomVertex)

namespace {

// Nothing but blanks and control characters.
template <class S> bool IsBlank(const S& AText) {
  // Bytes of multi-byte characters count as visible whether char is signed or not, since a
  // negative one becomes a huge unsigned value. An empty string is blank.
  return std::all_of(AText.begin(), AText.end(), [](auto C) { return uint32_t(C) <= 0x20; });
}

// "%%u" or "%%o" in any letter case: the text is drawn as an MText.
bool HasUnderOverCodes(const std::string& AText) {
  // The search moves on by one character, not two, so that overlapping signs are tried: in "%%%u"
  // the match at 0 is followed by "%", the one at 1 by "u". Setting bit 0x20 folds the letter to
  // lower case.
  for (size_t I = AText.find("%%"); I != std::string::npos; I = AText.find("%%", I + 1))
    if (I + 2 < AText.size() && ((AText[I + 2] | 0x20) == 'u' || (AText[I + 2] | 0x20) == 'o'))
      return true;
  return false;
}

} // namespace

TkvDXFText::TkvDXFText() = default;

TkvDXFText::~TkvDXFText() = default;

void TkvDXFText::Init() {
  TkvDXFCustomVertex::Init();
  SetOwnFontName("Arial");
  FFont.SetName("Arial");
  FFont.SetColor(ColorCADToColor(GetColorCAD()));
  SetWinFont(true);
}

// ---- the private record ----

const std::string& TkvDXFText::GetOwnFontName() const {
  return FProperties.FontName;
}

void TkvDXFText::SetOwnFontName(const std::string& AName) {
  FProperties.FontName = AName;
}

double TkvDXFText::GetHeight() const {
  return FProperties.FixedHeight;
}

void TkvDXFText::SetHeight(double Value) {
  FProperties.FixedHeight = float(Value);
}

double TkvDXFText::GetScale() const {
  return FProperties.WidthFactor;
}

void TkvDXFText::SetScale(double Value) {
  FProperties.WidthFactor = float(Value);
}

float TkvDXFText::GetObliqueAngle() const {
  return FProperties.ObliqueAngle;
}

void TkvDXFText::SetObliqueAngle(double Value) {
  // The usual angle, as the reduction below gives it.
  if (Value == 0) {
    FProperties.ObliqueAngle = 0;
    return;
  }
  // Brings the angle into 0 up to 180: 200 gives 20, and -15 gives -15 + 180 = 165. Both 90 and
  // 270 come out as 90, where the tangent has no finite value, and are stored as 0, as are
  // infinities and NaN.
  double B = Value - 180 * std::floor(Value / 180);
  if (std::abs(B) == 90 || !std::isfinite(B)) B = 0;
  FProperties.ObliqueAngle = float(B);
}

bool TkvDXFText::GetBackward() const {
  return (FProperties.TextGenFlags & 2) != 0;
}

void TkvDXFText::SetBackward(bool Value) {
  FProperties.TextGenFlags =
      uint8_t(Value ? (FProperties.TextGenFlags | 2) : (FProperties.TextGenFlags & ~2));
}

bool TkvDXFText::GetUpsideDown() const {
  // The style can turn the text over as well, so clearing the own flag does not make this false
  // while the style has it set. GetBackward looks at the own flag only.
  if (FProperties.TextGenFlags & 4) return true;
  const TkvDXFStyle* S = GetStyle();
  return S && S->GetUpsideDown();
}

void TkvDXFText::SetUpsideDown(bool Value) {
  FProperties.TextGenFlags =
      uint8_t(Value ? (FProperties.TextGenFlags | 4) : (FProperties.TextGenFlags & ~4));
}

uint8_t TkvDXFText::GetGeneration() const {
  return uint8_t((GetBackward() ? 2 : 0) + (GetUpsideDown() ? 4 : 0));
}

// Stores the byte whole, but GetGeneration reports only bits 2 and 4 and adds the style's
// upside-down state, so the value read back can differ from the one set.
void TkvDXFText::SetGeneration(uint8_t Value) {
  FProperties.TextGenFlags = Value;
}

std::string TkvDXFText::GetFontName() const {
  const TkvDXFStyle* S = GetStyle();
  if (!S || GetInsideMText()) return FFont.GetName();
  return S->GetPrimaryFontName();
}

std::string TkvDXFText::GetSHXFont() const {
  if (GetWinFont() || GetOwnFontName().empty()) return {};
  return GetOwnFontName() + ".shx";
}

bool TkvDXFText::GetIsEmpty() const {
  return IsBlank(FText) && IsBlank(FUnicodeText);
}

bool TkvDXFText::IsOnePixelOptimisationValid() const {
  return !GetIsEmpty() && GetScale() != 0;
}

void TkvDXFText::SetText(const std::string& Value) {
  // Has to come before FText changes: an SHX text kept as a mark would otherwise change along with
  // it.
  DetachSHXText();
  ReplaceTextSpecialCodes(Value, FText);
  FUnicodeText.clear();
}

namespace {

// Compared bit for bit, so that a default kept in place of a value is that value.
bool SameBits(const TFPoint& A, const TFPoint& B) {
  return std::memcmp(&A, &B, sizeof(TFPoint)) == 0;
}

bool SameBits(double A, double B) {
  return std::memcmp(&A, &B, sizeof(double)) == 0;
}

} // namespace

// A new record holds the defaults, so making it for one value leaves the others reading as before.
TkvDXFText::TRare& TkvDXFText::Rare() {
  if (!FRare) FRare = std::make_unique<TRare>();
  return *FRare;
}

void TkvDXFText::SetPoint1(const TFPoint& Value) {
  // A default value makes no record, but once there is one it must be written too, or the earlier
  // value would stay in force.
  if (FRare || !SameBits(Value, UndefinedFPoint)) Rare().Point1 = Value;
}

void TkvDXFText::SetExtrusion(const TFPoint& Value) {
  const TFPoint& E = (Value.X == 0 && Value.Y == 0 && Value.Z == 0) ? DefaultExtrusion : Value;
  if (FRare || !SameBits(E, DefaultExtrusion)) Rare().Extrusion = E;
}

void TkvDXFText::SetLineWeight(double Value) {
  if (FRare || !SameBits(Value, -1.0)) Rare().LineWeight = Value;
}

void TkvDXFText::SetLWeight(int32_t Value) {
  const double W = GetLineWeight();
  // A value of 25 is stored as 0.25, and a later call with 50 is then ignored. After a stored 0
  // the next call still counts.
  if (W == -1.0 || W == 0) SetLineWeight(Value / 100.0);
}

const std::string& TkvDXFText::GetSHXText() const {
  static const std::string None;
  if (FInternalFlags & cSHXTextIsText) return FText;
  return FRare ? FRare->SHXText : None;
}

void TkvDXFText::SetSHXText(const std::string& AText) {
  // The address test spares a comparison of the strings when FText itself is passed. Equal
  // contents from elsewhere also end up as the mark, and the separate copy is emptied.
  if (&AText != &FText && AText != FText) {
    FInternalFlags &= uint8_t(~cSHXTextIsText);
    if (FRare || !AText.empty()) Rare().SHXText = AText;
    return;
  }
  FInternalFlags |= cSHXTextIsText;
  if (FRare) FRare->SHXText.clear();
}

void TkvDXFText::KeepSHXTextCopy() {
  FInternalFlags &= uint8_t(~cSHXTextIsText);
  // No record is made for an empty text, because GetSHXText answers an empty string without one.
  if (FRare || !FText.empty()) Rare().SHXText = FText;
}

const std::u16string& TkvDXFText::GetSHXUnicodeText() const {
  static const std::u16string None;
  return FRare ? FRare->SHXUnicodeText : None;
}

void TkvDXFText::SetColorCAD(const TkvColorCAD& Value) {
  TkvDXFCustomVertex::SetColorCAD(Value);
  FFont.SetColor(ColorCADToColor(Value));
}

// ---- style ----

TkvDXFEntity* TkvDXFText::GetStyleRef() const {
  return FStyle.Get();
}

TkvDXFStyle* TkvDXFText::GetStyle() const {
  return EntityCast<TkvDXFStyle>(GetStyleRef());
}

void TkvDXFText::SetStyle(TkvDXFEntity* Value) {
  // A text whose data was freed must not bind again. Setting the style already bound does nothing,
  // so it does not apply the parameters again; UpdateStyle does that.
  if (OwnedDataFreed() || Value == FStyle.Get()) return;
  if (Value && !Value->IsLinkObject() && !EntityCast<TkvDXFStyle>(Value)) return;
  FStyle.Set(Value);
  StyleChanged();
}

void TkvDXFText::SetStyleWithoutNotify(TkvDXFEntity* AStyle) {
  // The style is bound without writing its angle, width factor and height over the text's own.
  // ResolveLinks relies on this to swap a placeholder for the real style and keep the values
  // already set.
  TSettingScope<bool> Quiet(FNotifyStyle, false);
  SetStyle(AStyle);
}

void TkvDXFText::StyleChanged() {
  if (FNotifyStyle && GetStyleRef()) ApplyStyleParams(GetStyleRef());
}

void TkvDXFText::ApplyStyleParams(TkvDXFEntity* AStyle) {
  auto* S = dynamic_cast<TkvDXFStyle*>(AStyle);
  if (!S) return; // nil or a placeholder
  SetObliqueAngle(S->GetObliqueAngle());
  SetScale(S->GetWidthFactor());
  // A fixed height of 0 in the style leaves the text's height alone, and a run inside an MText
  // keeps its own height in either case. Angle and width factor are taken over regardless.
  if (!GetInsideMText() && S->GetFixedHeight() != 0) SetHeight(S->GetFixedHeight());
}

void TkvDXFText::UpdateStyle(TkvDXFStyle* AStyle) {
  // SetStyle returns early for the style already bound, so changes made inside that style are
  // applied directly here.
  if (AStyle && AStyle == GetStyleRef())
    ApplyStyleParams(AStyle);
  else
    SetStyle(AStyle);
}

// ---- copy, links, lifetime ----

void TkvDXFText::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomVertex::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFText*>(Source);
  if (!S || S == this) return;
  // Comes before the copy of FProperties: binding a new style writes its parameters into that
  // record, and the copy then puts the source's own values back.
  SetStyle(S->GetStyleRef());
  // The inner MText and the SHX text are made again by a load.
  FRare.reset();
  if (S->FRare) {
    Rare().Extrusion = S->FRare->Extrusion;
    Rare().LineWeight = S->FRare->LineWeight;
  }
  FFont.Assign(S->FFont);
  FHAlign = S->FHAlign;
  FProperties = S->FProperties;
  // Neither private bit may be carried over: the SHX text is not copied, and geometry prepared for
  // the source is not this text's.
  FInternalFlags = uint8_t(S->FInternalFlags & ~cPrivateBits);
  FMatrix = S->FMatrix;
  SetPoint1(S->GetPoint1());
  FRotation = S->FRotation;
  FText = S->FText;
  FVAlign = S->FVAlign;
  FUnicodeText.clear();
}

std::string TkvDXFText::EntName() const {
  return TkvDXFCustomVertex::EntName() + " " + FText;
}

void TkvDXFText::ReleaseLinks() {
  TkvDXFCustomVertex::ReleaseLinks();
  SetStyleWithoutNotify(nullptr);
}

void TkvDXFText::FreeOwnedData() {
  TkvDXFCustomVertex::FreeOwnedData();
  if (FRare) FRare->MText.reset();
  FTextParse.reset();
  FStyle.Set(nullptr);
}

void TkvDXFText::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFCustomVertex::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetStyleRef();
  if (!Ref || !Ref->IsLinkObject()) return;
  TkvDXFGroup* Styles = kvDoc::GetSection(AConverter, csStyles);
  TkvDXFEntity* Found = Styles ? Ref->AsLinkObject()->GetObject(Styles) : nullptr;
  // A style that cannot be found stays a placeholder.
  if (Found) SetStyleWithoutNotify(Found);
}

int32_t TkvDXFText::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                              const TkvCADEntityProc& FinishProc) {
  if (!IsInClipArea(AConverter)) return 0;
  // An inner MText is iterated in place of this text, so Proc does not receive the text itself.
  if (TkvDXFMText* M = GetMText()) return M->DoIterate(AConverter, Proc, FinishProc);
  return Proc ? Proc(this) : 0;
}

TkvDXFMText* TkvDXFText::GetMText() const {
  return FRare ? static_cast<TkvDXFMText*>(FRare->MText.get()) : nullptr;
}

void TkvDXFText::InitTextParse() {
  if (!FTextParse) FTextParse = std::make_unique<TkvTextParse>();
  *FTextParse = TkvTextParse{};
}

void TkvDXFText::InitTextParse(const TkvTextParse& ARecord) {
  if (FTextParse)
    *FTextParse = ARecord;
  else
    FTextParse = std::make_unique<TkvTextParse>(ARecord);
}

void TkvDXFText::DoNewText(const std::string& ANewText) {
  TkvDXFConverter* C = GetConverter();
  if (!C || ANewText == FText) return;
  DetachSHXText();
  FText = ANewText;
  BindAndLoad(C);
}

// ---- load ----

void TkvDXFText::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFCustomVertex::Loaded(AConverter);
  if (FInternalFlags & cGeometryReady) {
    // The mark serves one load only; the next one computes everything again.
    FInternalFlags &= uint8_t(~cGeometryReady);
    return;
  }
  LoadOwnData(AConverter);
}

bool TkvDXFText::PrepareText(TkvDXFConverter* AConverter) {
  // Cleared first, so that a text refused below is loaded in full by Loaded. Only PrepareMeasure
  // sets the mark again, so success here alone does not shorten the load.
  FInternalFlags &= uint8_t(~cGeometryReady);
  // Whatever would bind a style, a layer or an inner MText, free one, or call out of the
  // document stays with the serial load; shapes, attributes and MText runs load their own way.
  if (!AConverter || GetConverter() != AConverter || &GetClass() != &StaticClass() || FTextParse ||
      GetMText() || !GetStyle() || !GetLayerRef() || GetInsideMText() ||
      kvDoc::IsPlainTextMode(AConverter) || kvDoc::HasFindFontHook(AConverter) ||
      HasUnderOverCodes(FText))
    return false;
  return LoadOwnText(AConverter);
}

void TkvDXFText::PrepareMeasure(TkvDXFConverter* AConverter) {
  MeasureOwnText(AConverter);
  FInternalFlags |= cGeometryReady;
}

void TkvDXFText::LoadOwnData(TkvDXFConverter* AConverter) {
  if (LoadOwnText(AConverter)) MeasureOwnText(AConverter);
}

bool TkvDXFText::LoadOwnText(TkvDXFConverter* AConverter) {
  if (FRare) FRare->MText.reset();
  if (FTextParse) FTextParse->Placement.Valid = false;
  // The run is measured as a row of dots and blanked by MeasureOwnText afterwards: a count of 3 is
  // measured as "..." and ends as three spaces, keeping the width of the dots.
  if (FTextParse && FTextParse->TwiddleCount != 0) {
    DetachSHXText();
    FText.assign(FTextParse->TwiddleCount, '.');
    FUnicodeText.clear();
  }
  // Done before a missing style is bound, so that a fixed height in that style replaces this
  // default.
  if (GetHeight() <= 0)
    SetHeight(AConverter ? kvDoc::GetHeadVarStruct(AConverter)->TextSize
                         : DefaultHeadVarStruct.TextSize);
  // A placeholder counts as a style here and is not replaced by the standard one.
  if (!GetStyleRef() && AConverter) SetStyle(kvDoc::StyleByName(AConverter, "STANDARD"));
  if (!GetInsideMText()) {
    FUnicodeText.clear();
    if (!GetSetFontName()) SetStyleAndFont(GetStyle());
  }
  bool Diameter = false;
  if (AConverter && kvDoc::IsPlainTextMode(AConverter)) Diameter = ReplacePlainTextCodes();
  // A diameter text tries for an inner MText even as a run of another; the other codes do so only
  // outside one. If none is built, the text goes on as an ordinary one.
  if ((Diameter || (!GetInsideMText() && HasUnderOverCodes(FText))) && BuildInnerMText(AConverter))
    return false;
  if (!GetInsideMText()) {
    ConvertTextCodes(AConverter);
    if (FUnicodeText.empty()) FUnicodeText = Utf8ToUtf16(FText);
  }
  // Without a second alignment point there is nothing to justify against, so both alignments fall
  // back to 0.
  if (!HasPoint1()) {
    FHAlign = 0;
    FVAlign = 0;
  }
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
  return true;
}

void TkvDXFText::MeasureOwnText(TkvDXFConverter* AConverter) {
  // CalcGeometry tells from a bad box that the SHX branch gave no result, so a box from an earlier
  // load must not remain.
  FBox = BadFRect;
  // A blank run inside an MText is still measured, while a blank text standing alone keeps the bad
  // box.
  if ((!FText.empty() || !FUnicodeText.empty()) && (GetInsideMText() || !GetIsEmpty())) {
    CalcGeometry(AConverter);
    if (FTextParse && FTextParse->TwiddleCount != 0) {
      const size_t N = FTextParse->TwiddleCount;
      DetachSHXText();
      // The text may have become shorter than the count, and the fill below would then write past
      // its end.
      if (FText.size() < N) FText.resize(N, ' ');
      std::fill_n(FText.begin(), N, ' ');
      FUnicodeText.clear();
    }
  }
}

void TkvDXFText::CalcGeometry(TkvDXFConverter* AConverter) {
  if (GetStyle() && !GetWinFont() && AConverter && kvDoc::GetUseSHXFonts(AConverter))
    CalcSHXGeometry(AConverter);
  // Also the fallback for an SHX text whose branch was skipped or left the box bad.
  if (GetWinFont() || IsBadFRect(FBox)) CalcTrueTypeGeometry(AConverter);
}

void RegisterTextClasses() {
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  Types.AddClass(TkvDXFText::StaticClassInfo());
  Types.AddClass(TkvDXFShape::StaticClassInfo());
  Types.AddClass(TkvDXFMText::StaticClassInfo());
}
