#include "fonts/GDIPLUSFont.h"

namespace {
// The module's shared generic objects, made on first request and freed at shutdown.
std::unique_ptr<TkvGDIPlusFontFamily> GenericFamilies[3];
std::unique_ptr<TkvGDIPlusStringFormat> GenericFormats[2];

TkvGDIPlusFontFamily* Generic(int Index) {
  if (!GenericFamilies[Index]) {
    GenericFamilies[Index] = std::make_unique<TkvGDIPlusFontFamily>();
    GenericFamilies[Index]->SetStatus(GdipTextNotImplemented());
  }
  return GenericFamilies[Index].get();
}
} // namespace

TkvGDIPlusFontFamily::TkvGDIPlusFontFamily(const std::u16string&, const void*) {
  FStatusOfFunction = GdipTextNotImplemented();
}
TkvGDIPlusFontFamily::~TkvGDIPlusFontFamily() {
  if (NativeFamily) GdipDeleteFontFamily(NativeFamily);
}
TkvGDIPlusFontFamily* TkvGDIPlusFontFamily::GenericSansSerif() {
  return Generic(0);
}
TkvGDIPlusFontFamily* TkvGDIPlusFontFamily::GenericSerif() {
  return Generic(1);
}
TkvGDIPlusFontFamily* TkvGDIPlusFontFamily::GenericMonospace() {
  return Generic(2);
}
Status TkvGDIPlusFontFamily::GetFamilyName(std::string& Name, uint16_t) {
  Name.clear();
  return SetStatus(GdipTextNotImplemented());
}
bool TkvGDIPlusFontFamily::IsStyleAvailable(int32_t) {
  if (!NativeFamily) return false;
  return SetStatus(GdipTextNotImplemented()) == Ok;
}

TkvGDIPlusFont::TkvGDIPlusFont(const std::u16string& FamilyName, float ASize, int32_t Style,
                               int32_t Unit_) {
  TkvGDIPlusFontFamily Temp(FamilyName);
  FStatusOfFunction = Temp.GetStatusOfFunction();
  const TkvGDIPlusFontFamily* Chosen = &Temp;
  if (FStatusOfFunction != Ok) {
    Chosen = TkvGDIPlusFontFamily::GenericSansSerif();
    FStatusOfFunction = TkvGDIPlusFontFamily::GenericSansSerif()->GetStatusOfFunction();
    // The shared family keeps its failure for later callers.
    TkvGDIPlusFontFamily::GenericSansSerif()->SetStatus(FStatusOfFunction);
    if (FStatusOfFunction != Ok) return;
  }
  (void)Chosen;
  (void)ASize;
  (void)Style;
  (void)Unit_;
  FStatusOfFunction = GdipTextNotImplemented();
}
TkvGDIPlusFont::TkvGDIPlusFont(const TkvGDIPlusFontFamily*, float, int32_t, int32_t) {
  FStatusOfFunction = GdipTextNotImplemented();
}
TkvGDIPlusFont::~TkvGDIPlusFont() {
  if (NativeFont) GdipDeleteFont(NativeFont);
}
Status TkvGDIPlusFont::GetFamily(TkvGDIPlusFontFamily* Family) {
  if (!Family) return SetStatus(InvalidParameter);
  Status S = GdipTextNotImplemented();
  Family->SetStatus(S);
  return SetStatus(S);
}

int32_t TkvGDIPlusFontCollection::GetFamilyCount() {
  SetStatus(GdipTextNotImplemented());
  return 0;
}
Status TkvGDIPlusFontCollection::GetFamilies(int32_t NumSought,
                                             std::vector<TkvGDIPlusFontFamily*>& AFamilies,
                                             int32_t& NumFound) {
  if (NumSought < 1 || AFamilies.empty()) return SetStatus(InvalidParameter);
  NumFound = 0;
  return SetStatus(GdipTextNotImplemented());
}

TkvGDIPlusStringFormat::TkvGDIPlusStringFormat(int32_t, uint16_t) {
  FStatusOfFunction = GdipTextNotImplemented();
}
TkvGDIPlusStringFormat::~TkvGDIPlusStringFormat() {
  if (NativeFormat) GdipDeleteStringFormat(NativeFormat);
}
TkvGDIPlusStringFormat* TkvGDIPlusStringFormat::GenericDefault() {
  if (!GenericFormats[0]) {
    GenericFormats[0].reset(new TkvGDIPlusStringFormat(TEmpty{}));
    GenericFormats[0]->FStatusOfFunction = GdipTextNotImplemented();
  }
  return GenericFormats[0].get();
}
TkvGDIPlusStringFormat* TkvGDIPlusStringFormat::GenericTypographic() {
  if (!GenericFormats[1]) {
    GenericFormats[1].reset(new TkvGDIPlusStringFormat(TEmpty{}));
    GenericFormats[1]->FStatusOfFunction = GdipTextNotImplemented();
  }
  return GenericFormats[1].get();
}
Status TkvGDIPlusStringFormat::SetAlignment(StringAlignment) {
  return SetStatus(GdipTextNotImplemented());
}

void FreeGDIPlusGenericObjects() {
  for (auto& F : GenericFamilies)
    F.reset();
  GenericFormats[1].reset();
  GenericFormats[0].reset();
}
