// String formats of the object layer.
#include "fonts/GDIPLUSFont.h"

// On failure the object still exists with its error status, so callers should read the status
// before using the format.
TkvGDIPlusStringFormat::TkvGDIPlusStringFormat(int32_t FormatFlags, uint16_t Language) {
  FStatusOfFunction = GdipCreateStringFormat(FormatFlags, Language, &NativeFormat);
}
TkvGDIPlusStringFormat::TkvGDIPlusStringFormat(const TkvGDIPlusStringFormat* Format) {
  FStatusOfFunction = GdipCloneStringFormat(Format ? Format->NativeFormat : nullptr, &NativeFormat);
}
TkvGDIPlusStringFormat::~TkvGDIPlusStringFormat() {
  if (NativeFormat) GdipDeleteStringFormat(NativeFormat);
}
std::unique_ptr<TkvGDIPlusStringFormat> TkvGDIPlusStringFormat::Clone() {
  TNativeFormat* Copy = nullptr;
  // Assigned directly instead of through SetStatus, so a successful copy also clears an earlier
  // failure that nobody has read yet.
  FStatusOfFunction = GdipCloneStringFormat(NativeFormat, &Copy);
  if (FStatusOfFunction != Ok) return nullptr;
  // Starts without a native format, so the wrapper can take ownership of Copy and has nothing of
  // its own to lose. Its own status is Ok.
  std::unique_ptr<TkvGDIPlusStringFormat> F(new TkvGDIPlusStringFormat(TEmpty{}));
  F->NativeFormat = Copy;
  return F;
}

// Defines a setter and a getter for one property. The getter starts from the zero value of the
// type and returns that if the call fails without writing, so the kept status is what separates a
// failure from a real zero. SetStatus ignores Ok, so an earlier failure survives later successful
// calls until it is read.
#define KV_FORMAT_PAIR(Set, Get, Type, SetCall, GetCall)                                           \
  Status TkvGDIPlusStringFormat::Set(Type Value) {                                                 \
    return SetStatus(SetCall(NativeFormat, Value));                                                \
  }                                                                                                \
  Type TkvGDIPlusStringFormat::Get() {                                                             \
    Type V{};                                                                                      \
    SetStatus(GetCall(NativeFormat, &V));                                                          \
    return V;                                                                                      \
  }
KV_FORMAT_PAIR(SetFormatFlags, GetFormatFlags, int32_t, GdipSetStringFormatFlags,
               GdipGetStringFormatFlags)
KV_FORMAT_PAIR(SetAlignment, GetAlignment, StringAlignment, GdipSetStringFormatAlign,
               GdipGetStringFormatAlign)
KV_FORMAT_PAIR(SetLineAlignment, GetLineAlignment, StringAlignment, GdipSetStringFormatLineAlign,
               GdipGetStringFormatLineAlign)
KV_FORMAT_PAIR(SetHotkeyPrefix, GetHotkeyPrefix, HotkeyPrefix, GdipSetStringFormatHotkeyPrefix,
               GdipGetStringFormatHotkeyPrefix)
KV_FORMAT_PAIR(SetTrimming, GetTrimming, StringTrimming, GdipSetStringFormatTrimming,
               GdipGetStringFormatTrimming)
#undef KV_FORMAT_PAIR

Status TkvGDIPlusStringFormat::SetTabStops(float FirstTabOffset, int32_t Count,
                                           const float* TabStops) {
  // TabStops must hold Count entries; the flat call judges both.
  return SetStatus(GdipSetStringFormatTabStops(NativeFormat, FirstTabOffset, Count, TabStops));
}
int32_t TkvGDIPlusStringFormat::GetTabStopCount() {
  int32_t N = 0;
  SetStatus(GdipGetStringFormatTabStopCount(NativeFormat, &N));
  return N;
}
// The caller provides room for Count stops, usually the number from GetTabStopCount. The flat
// getter takes Count before the first offset, while the flat setter takes them the other way
// round.
Status TkvGDIPlusStringFormat::GetTabStops(int32_t Count, float* FirstTabOffset, float* TabStops) {
  return SetStatus(GdipGetStringFormatTabStops(NativeFormat, Count, FirstTabOffset, TabStops));
}
Status TkvGDIPlusStringFormat::SetDigitSubstitution(uint16_t Language,
                                                    StringDigitSubstitute Substitute) {
  return SetStatus(GdipSetStringFormatDigitSubstitution(NativeFormat, Language, Substitute));
}
uint16_t TkvGDIPlusStringFormat::GetDigitSubstitutionLanguage() {
  uint16_t L = 0;
  // One flat call reports both language and method; the null pointer marks the part that is not
  // wanted here.
  SetStatus(GdipGetStringFormatDigitSubstitution(NativeFormat, &L, nullptr));
  return L;
}
StringDigitSubstitute TkvGDIPlusStringFormat::GetDigitSubstitutionMethod() {
  // This value is returned if the call fails without writing.
  StringDigitSubstitute M = StringDigitSubstituteUser;
  SetStatus(GdipGetStringFormatDigitSubstitution(NativeFormat, nullptr, &M));
  return M;
}
Status TkvGDIPlusStringFormat::SetMeasurableCharacterRanges(int32_t RangeCount,
                                                            const TCharacterRange* Ranges) {
  // Ranges must hold RangeCount entries. The number stored can be read back with the method below.
  return SetStatus(GdipSetStringFormatMeasurableCharacterRanges(NativeFormat, RangeCount, Ranges));
}
int32_t TkvGDIPlusStringFormat::GetMeasurableCharacterRangeCount() {
  int32_t N = 0;
  SetStatus(GdipGetStringFormatMeasurableCharacterRangeCount(NativeFormat, &N));
  return N;
}
