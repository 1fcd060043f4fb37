// The rest of the text objects. The engine draws its text through the drawing layer and no part
// of it reaches these, so every call beneath them answers NotImplemented.
#include "fonts/GDIPLUSFont.h"

TkvGDIPlusFont::TkvGDIPlusFont(TDC*, const void*) {
  FStatusOfFunction = GdipTextNotImplemented();
}
std::unique_ptr<TkvGDIPlusFont> TkvGDIPlusFont::Clone() {
  SetStatus(GdipTextNotImplemented());
  auto F = std::unique_ptr<TkvGDIPlusFont>(new TkvGDIPlusFont(nullptr));
  F->FStatusOfFunction = FStatusOfFunction;
  return F;
}
Status TkvGDIPlusFont::GetLogFontW(TkvGDIPlusGraphics*, void*) {
  return SetStatus(GdipTextNotImplemented());
}
int32_t TkvGDIPlusFont::GetStyle() {
  SetStatus(GdipTextNotImplemented());
  return 0;
}
float TkvGDIPlusFont::GetSize() {
  SetStatus(GdipTextNotImplemented());
  return 0;
}
int32_t TkvGDIPlusFont::GetUnit() {
  SetStatus(GdipTextNotImplemented());
  return 0;
}
float TkvGDIPlusFont::GetHeight(const TkvGDIPlusGraphics*) {
  SetStatus(GdipTextNotImplemented());
  return 0;
}
float TkvGDIPlusFont::GetHeight(float) {
  SetStatus(GdipTextNotImplemented());
  return 0;
}

std::unique_ptr<TkvGDIPlusFontFamily> TkvGDIPlusFontFamily::Clone() {
  SetStatus(GdipTextNotImplemented());
  auto F = std::make_unique<TkvGDIPlusFontFamily>();
  F->FStatusOfFunction = FStatusOfFunction;
  return F;
}
#define KV_FAMILY_METRIC(Name)                                                                     \
  uint16_t TkvGDIPlusFontFamily::Name(int32_t) {                                                   \
    SetStatus(GdipTextNotImplemented());                                                           \
    return 0;                                                                                      \
  }
KV_FAMILY_METRIC(GetEmHeight)
KV_FAMILY_METRIC(GetCellAscent)
KV_FAMILY_METRIC(GetCellDescent)
KV_FAMILY_METRIC(GetLineSpacing)
#undef KV_FAMILY_METRIC

TkvGDIPlusStringFormat::TkvGDIPlusStringFormat(const TkvGDIPlusStringFormat*) {
  FStatusOfFunction = GdipTextNotImplemented();
}
std::unique_ptr<TkvGDIPlusStringFormat> TkvGDIPlusStringFormat::Clone() {
  FStatusOfFunction = GdipTextNotImplemented();
  return nullptr;
}

#define KV_FORMAT_SET(Name, ...)                                                                   \
  Status TkvGDIPlusStringFormat::Name(__VA_ARGS__) {                                               \
    return SetStatus(GdipTextNotImplemented());                                                    \
  }
#define KV_FORMAT_GET(Type, Name, Default)                                                         \
  Type TkvGDIPlusStringFormat::Name() {                                                            \
    SetStatus(GdipTextNotImplemented());                                                           \
    return Default;                                                                                \
  }
KV_FORMAT_SET(SetFormatFlags, int32_t)
KV_FORMAT_GET(int32_t, GetFormatFlags, 0)
KV_FORMAT_GET(StringAlignment, GetAlignment, StringAlignmentNear)
KV_FORMAT_SET(SetLineAlignment, StringAlignment)
KV_FORMAT_GET(StringAlignment, GetLineAlignment, StringAlignmentNear)
KV_FORMAT_SET(SetHotkeyPrefix, HotkeyPrefix)
KV_FORMAT_GET(HotkeyPrefix, GetHotkeyPrefix, HotkeyPrefixNone)
KV_FORMAT_SET(SetTabStops, float, int32_t, const float*)
KV_FORMAT_GET(int32_t, GetTabStopCount, 0)
KV_FORMAT_SET(GetTabStops, int32_t, float*, float*)
KV_FORMAT_SET(SetDigitSubstitution, uint16_t, StringDigitSubstitute)
KV_FORMAT_GET(uint16_t, GetDigitSubstitutionLanguage, 0)
KV_FORMAT_GET(StringDigitSubstitute, GetDigitSubstitutionMethod, StringDigitSubstituteUser)
KV_FORMAT_SET(SetTrimming, StringTrimming)
KV_FORMAT_GET(StringTrimming, GetTrimming, StringTrimmingNone)
KV_FORMAT_SET(SetMeasurableCharacterRanges, int32_t, const TCharacterRange*)
KV_FORMAT_GET(int32_t, GetMeasurableCharacterRangeCount, 0)
#undef KV_FORMAT_SET
#undef KV_FORMAT_GET
