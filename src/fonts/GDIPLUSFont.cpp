/*
 * Wraps native font families, fonts and font collections, and hands out the shared generic
 * families and string formats. A wrapper owns its native pointer, passes it to a flat Gdip call
 * and records the returned status, so a failed constructor still leaves an object whose status or
 * availability must be checked. Fonts are built from a device context, a logical font, a family or
 * a family name, the last with a fallback to the generic sans-serif family. The shared objects
 * live in two module arrays that FreeGDIPlusGenericObjects empties before the library is shut
 * down.
 */
#include "fonts/GDIPLUSFont.h"

#include "fonts/GDIPLUSGraphics.h"
#include "fonts/MVFont.h"
#include "platform/DC.h"
#include "platform/Text.h"

#include <algorithm>

namespace {
// The module's shared generic objects, made on first request and freed at shutdown.
std::unique_ptr<TkvGDIPlusFontFamily> GenericFamilies[3];
// Slot 0 holds the default format and slot 1 the typographic one.
std::unique_ptr<TkvGDIPlusStringFormat> GenericFormats[2];

// Makes the wrapper for a slot on first use and returns the same pointer afterwards. The wrapper
// is stored even if Get fails, so the failure stays with it and the call is not repeated until the
// slots are freed. An index must always come with the same getter, because Get is ignored once the
// slot is filled.
TkvGDIPlusFontFamily* Generic(int Index, Status (*Get)(TNativeFamily**)) {
  if (!GenericFamilies[Index]) {
    auto F = std::make_unique<TkvGDIPlusFontFamily>();
    F->SetStatus(Get(&F->NativeFamily));
    GenericFamilies[Index] = std::move(F);
  }
  return GenericFamilies[Index].get();
}

// Lets a null wrapper through as a null native family, so the flat call supplies the error status.
const TNativeFamily* NativeOf(const TkvGDIPlusFontFamily* F) {
  return F ? F->NativeFamily : nullptr;
}
} // namespace

// --- Families ---

TkvGDIPlusFontFamily::TkvGDIPlusFontFamily(const std::u16string& Name,
                                           const TkvGDIPlusFontCollection* FontCollection) {
  FStatusOfFunction = GdipCreateFontFamilyFromName(
      Name.c_str(), FontCollection ? FontCollection->NativeFontCollection : nullptr, &NativeFamily);
}
TkvGDIPlusFontFamily::~TkvGDIPlusFontFamily() {
  if (NativeFamily) GdipDeleteFontFamily(NativeFamily);
}
TkvGDIPlusFontFamily* TkvGDIPlusFontFamily::GenericSansSerif() {
  return Generic(0, GdipGetGenericFontFamilySansSerif);
}
TkvGDIPlusFontFamily* TkvGDIPlusFontFamily::GenericSerif() {
  return Generic(1, GdipGetGenericFontFamilySerif);
}
TkvGDIPlusFontFamily* TkvGDIPlusFontFamily::GenericMonospace() {
  return Generic(2, GdipGetGenericFontFamilyMonospace);
}
// The result is never null. A failed copy shows in the status of both wrappers, since the new one
// takes over the status kept here.
std::unique_ptr<TkvGDIPlusFontFamily> TkvGDIPlusFontFamily::Clone() {
  auto F = std::make_unique<TkvGDIPlusFontFamily>();
  SetStatus(GdipCloneFontFamily(NativeFamily, &F->NativeFamily));
  F->FStatusOfFunction = FStatusOfFunction;
  return F;
}
Status TkvGDIPlusFontFamily::GetFamilyName(std::string& Name, uint16_t Language) {
  // Zeroed so that the conversion below finds a terminator even if the call writes nothing.
  char16_t Buffer[32] = {};
  Status S = SetStatus(GdipGetFamilyName(NativeFamily, Buffer, Language));
  Name = Utf16ToUtf8(Buffer);
  return S;
}
bool TkvGDIPlusFontFamily::IsStyleAvailable(int32_t Style) {
  int32_t R = 0;
  return SetStatus(GdipIsStyleAvailable(NativeFamily, Style, &R)) == Ok && R;
}
// Defines one metric getter for each use below. V starts at 0, so a result of 0 can mean a failed
// call, and the kept status tells the difference.
#define KV_FAMILY_METRIC(Name, Call)                                                               \
  uint16_t TkvGDIPlusFontFamily::Name(int32_t Style) {                                             \
    uint16_t V = 0;                                                                                \
    SetStatus(Call(NativeFamily, Style, &V));                                                      \
    return V;                                                                                      \
  }
KV_FAMILY_METRIC(GetEmHeight, GdipGetEmHeight)
KV_FAMILY_METRIC(GetCellAscent, GdipGetCellAscent)
KV_FAMILY_METRIC(GetCellDescent, GdipGetCellDescent)
KV_FAMILY_METRIC(GetLineSpacing, GdipGetLineSpacing)
#undef KV_FAMILY_METRIC

// --- Fonts ---

TkvGDIPlusFont::TkvGDIPlusFont(TDC* ADC) {
  FStatusOfFunction = GdipCreateFontFromDC(ADC, &NativeFont);
}
TkvGDIPlusFont::TkvGDIPlusFont(TDC* ADC, const TLogFont* ALogFont) {
  if (!ALogFont) {
    FStatusOfFunction = GdipCreateFontFromDC(ADC, &NativeFont);
    return;
  }
  // The flat call takes the drawing layer's font description, so the logical font is converted
  // first.
  const TFontSpec Spec = LogFontToFontSpec(*ALogFont);
  FStatusOfFunction = GdipCreateFontFromLogfont(ADC, &Spec, &NativeFont);
}
TkvGDIPlusFont::TkvGDIPlusFont(TDC* ADC, const TFontSpec* AFont) {
  FStatusOfFunction = AFont ? GdipCreateFontFromLogfont(ADC, AFont, &NativeFont)
                            : GdipCreateFontFromDC(ADC, &NativeFont);
}
TkvGDIPlusFont::TkvGDIPlusFont(const TkvGDIPlusFontFamily* Family, float ASize, int32_t Style,
                               int32_t Unit_) {
  FStatusOfFunction = GdipCreateFont(NativeOf(Family), ASize, Style, Unit_, &NativeFont);
}
// Tries the named family first and turns to the generic sans-serif one at two points: when the
// family cannot be created, and when the family exists but no font can be made from it, for
// instance in the requested style. The status left at the end is that of the last step tried.
TkvGDIPlusFont::TkvGDIPlusFont(const std::u16string& FamilyName, float ASize, int32_t Style,
                               int32_t Unit_, const TkvGDIPlusFontCollection* FontCollection) {
  TkvGDIPlusFontFamily Temp(FamilyName, FontCollection);
  FStatusOfFunction = Temp.GetStatusOfFunction();
  const TkvGDIPlusFontFamily* Chosen = &Temp;
  TkvGDIPlusFontFamily* Sans = nullptr;
  // The shared family's status is read without being reset, so that every later caller sees it.
  auto SansStatus = [&Sans] {
    // Reading the status of a family resets it to Ok, so it is put back at once. The lambda also
    // sets Sans, which is null until it has run; the code below uses Sans after calling it.
    Sans = TkvGDIPlusFontFamily::GenericSansSerif();
    Status S = Sans->GetStatusOfFunction();
    Sans->SetStatus(S);
    return S;
  };
  if (FStatusOfFunction != Ok) {
    FStatusOfFunction = SansStatus();
    if (FStatusOfFunction != Ok) return;
    Chosen = Sans;
  }
  FStatusOfFunction = GdipCreateFont(NativeOf(Chosen), ASize, Style, Unit_, &NativeFont);
  if (FStatusOfFunction != Ok) {
    FStatusOfFunction = SansStatus();
    if (FStatusOfFunction == Ok)
      FStatusOfFunction = GdipCreateFont(NativeOf(Sans), ASize, Style, Unit_, &NativeFont);
  }
}
TkvGDIPlusFont::~TkvGDIPlusFont() {
  if (NativeFont) GdipDeleteFont(NativeFont);
}
// The result is never null; when the copy fails it holds a null native font, which IsAvailable
// reveals.
std::unique_ptr<TkvGDIPlusFont> TkvGDIPlusFont::Clone() {
  TNativeFont* Copy = nullptr;
  SetStatus(GdipCloneFont(NativeFont, &Copy));
  return std::unique_ptr<TkvGDIPlusFont>(new TkvGDIPlusFont(Copy, FStatusOfFunction));
}
Status TkvGDIPlusFont::GetLogFontW(const TkvGDIPlusGraphics* Graph, TLogFont& LogFontW) {
  TFontSpec Spec;
  Status S = SetStatus(GdipGetLogFont(NativeFont, Graph ? Graph->NativeGraphics : nullptr, &Spec));
  // On failure the caller's structure is left untouched. On success it is cleared first, so fields
  // without a counterpart in Spec do not keep old values.
  if (S != Ok) return S;
  LogFontW = {};
  LogFontW.lfHeight = Spec.Height;
  LogFontW.lfWeight = Spec.Weight;
  LogFontW.lfItalic = Spec.Italic;
  LogFontW.lfUnderline = Spec.Underline;
  LogFontW.lfStrikeOut = Spec.StrikeOut;
  LogFontW.lfCharSet = Spec.CharSet;
  LogFontW.lfFaceName = Spec.FaceName;
  return S;
}
int32_t TkvGDIPlusFont::GetStyle() {
  int32_t V = 0;
  SetStatus(GdipGetFontStyle(NativeFont, &V));
  return V;
}
float TkvGDIPlusFont::GetSize() {
  float V = 0;
  SetStatus(GdipGetFontSize(NativeFont, &V));
  return V;
}
int32_t TkvGDIPlusFont::GetUnit() {
  int32_t V = 0;
  SetStatus(GdipGetFontUnit(NativeFont, &V));
  return V;
}
float TkvGDIPlusFont::GetHeight(const TkvGDIPlusGraphics* Graphics) {
  float V = 0;
  SetStatus(GdipGetFontHeight(NativeFont, Graphics ? Graphics->NativeGraphics : nullptr, &V));
  return V;
}
float TkvGDIPlusFont::GetHeight(float Dpi) {
  float V = 0;
  SetStatus(GdipGetFontHeightGivenDPI(NativeFont, Dpi, &V));
  return V;
}
Status TkvGDIPlusFont::GetFamily(TkvGDIPlusFontFamily* Family) {
  if (!Family) return SetStatus(InvalidParameter);
  // Stays null if the call fails, in which case the wrapper ends up empty. On success the wrapper
  // owns the family and deletes it in its destructor.
  TNativeFamily* Native = nullptr;
  Status S = GdipGetFamily(NativeFont, &Native);
  // The wrapper passed in holds no family of its own; one it does hold would be lost.
  if (Family->NativeFamily) GdipDeleteFontFamily(Family->NativeFamily);
  Family->NativeFamily = Native;
  Family->SetStatus(S);
  return SetStatus(S);
}

// --- Collections ---

int32_t TkvGDIPlusFontCollection::GetFamilyCount() {
  int32_t N = 0;
  SetStatus(GdipGetFontCollectionFamilyCount(NativeFontCollection, &N));
  return N;
}
// Fetches native families into a temporary list, clones them into the caller's wrappers and then
// deletes the temporary ones. A null entry in AFamilies is skipped but still counted in NumFound.
// With NumSought 10 and room for 4 wrappers, 4 families are requested.
Status TkvGDIPlusFontCollection::GetFamilies(int32_t NumSought,
                                             std::vector<TkvGDIPlusFontFamily*>& AFamilies,
                                             int32_t& NumFound) {
  if (NumSought < 1 || AFamilies.empty()) return SetStatus(InvalidParameter);
  NumFound = 0;
  // Never more than the caller has room for.
  NumSought = std::min<int32_t>(NumSought, int32_t(AFamilies.size()));
  std::vector<TNativeFamily*> Temp;
  try {
    Temp.assign(size_t(NumSought), nullptr);
  } catch (const std::bad_alloc&) {
    return SetStatus(OutOfMemory);
  }
  Status S = SetStatus(
      GdipGetFontCollectionFamilyList(NativeFontCollection, NumSought, Temp.data(), &NumFound));
  if (S == Ok)
    for (int32_t I = 0; I < NumFound; ++I)
      if (TkvGDIPlusFontFamily* F = AFamilies[size_t(I)]) {
        if (F->NativeFamily) GdipDeleteFontFamily(F->NativeFamily);
        // Cleared before cloning, so a clone that fails cannot leave the deleted pointer behind.
        F->NativeFamily = nullptr;
        GdipCloneFontFamily(Temp[size_t(I)], &F->NativeFamily);
      }
  // Runs after a failed call too, to release whatever entries were filled in. The wrappers hold
  // their own clones and are not affected.
  for (TNativeFamily* F : Temp)
    if (F) GdipDeleteFontFamily(F);
  return S;
}

TkvGDIPlusInstalledFontCollection::TkvGDIPlusInstalledFontCollection() {
  // Inside this constructor the virtual call reaches the override of the collection base class,
  // which records Ok as well as failures.
  SetStatus(GdipNewInstalledFontCollection(&NativeFontCollection));
}
TkvGDIPlusPrivateFontCollection::TkvGDIPlusPrivateFontCollection() {
  SetStatus(GdipNewPrivateFontCollection(&NativeFontCollection));
}
TkvGDIPlusPrivateFontCollection::~TkvGDIPlusPrivateFontCollection() {
  if (NativeFontCollection) GdipDeletePrivateFontCollection(&NativeFontCollection);
}
Status TkvGDIPlusPrivateFontCollection::AddFontFile(const std::u16string& FileName) {
  return SetStatus(GdipPrivateAddFontFile(NativeFontCollection, FileName.c_str()));
}

// --- Shared string formats ---

TkvGDIPlusStringFormat* TkvGDIPlusStringFormat::GenericDefault() {
  if (!GenericFormats[0]) {
    // The empty constructor creates no native format; the ordinary one would create a format whose
    // pointer the next call overwrites.
    GenericFormats[0].reset(new TkvGDIPlusStringFormat(TEmpty{}));
    GenericFormats[0]->FStatusOfFunction =
        GdipStringFormatGetGenericDefault(&GenericFormats[0]->NativeFormat);
  }
  return GenericFormats[0].get();
}
TkvGDIPlusStringFormat* TkvGDIPlusStringFormat::GenericTypographic() {
  if (!GenericFormats[1]) {
    GenericFormats[1].reset(new TkvGDIPlusStringFormat(TEmpty{}));
    GenericFormats[1]->FStatusOfFunction =
        GdipStringFormatGetGenericTypographic(&GenericFormats[1]->NativeFormat);
  }
  return GenericFormats[1].get();
}

// Pointers handed out earlier by the Generic functions are dangling after this. A later request
// makes new objects.
void FreeGDIPlusGenericObjects() {
  for (auto& F : GenericFamilies)
    F.reset();
  GenericFormats[1].reset();
  GenericFormats[0].reset();
}
