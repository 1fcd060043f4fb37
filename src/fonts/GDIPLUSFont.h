#pragma once
// Fonts, font families, font collections and string formats of the object layer. The engine
// draws its text through the drawing layer, so the calls beneath these answer NotImplemented.
#include "fonts/GDIPLUSBase.h"

#include <memory>
#include <string>
#include <vector>

class TDC;
class TkvGDIPlusGraphics;
class TkvGDIPlusFontCollection;

class TkvGDIPlusFontFamily : public TkvGDIPlusBase {
public:
  TkvGDIPlusFontFamily() = default;
  explicit TkvGDIPlusFontFamily(const std::u16string& Name, const void* FontCollection = nullptr);
  ~TkvGDIPlusFontFamily() override;
  // Shared families owned by the module until shutdown.
  static TkvGDIPlusFontFamily* GenericSansSerif();
  static TkvGDIPlusFontFamily* GenericSerif();
  static TkvGDIPlusFontFamily* GenericMonospace();
  std::unique_ptr<TkvGDIPlusFontFamily> Clone();
  Status GetFamilyName(std::string& Name, uint16_t Language = 0);
  uint16_t GetEmHeight(int32_t Style);
  uint16_t GetCellAscent(int32_t Style);
  uint16_t GetCellDescent(int32_t Style);
  uint16_t GetLineSpacing(int32_t Style);
  bool IsAvailable() const { return NativeFamily != nullptr; }
  bool IsStyleAvailable(int32_t Style);
  TNativeFamily* NativeFamily = nullptr;
  using TkvGDIPlusBase::SetStatus;
};

class TkvGDIPlusFont : public TkvGDIPlusBase {
public:
  // Falls back to the generic sans-serif family when the name is not installed.
  TkvGDIPlusFont(const std::u16string& FamilyName, float ASize, int32_t Style = FontStyleRegular,
                 int32_t Unit_ = UnitPoint);
  TkvGDIPlusFont(const TkvGDIPlusFontFamily* Family, float ASize, int32_t Style = FontStyleRegular,
                 int32_t Unit_ = UnitPoint);
  // The font selected into the device context, or the logical font given (null: the selected
  // one).
  explicit TkvGDIPlusFont(TDC* ADC, const void* ALogFont = nullptr);
  std::unique_ptr<TkvGDIPlusFont> Clone();
  Status GetLogFontW(TkvGDIPlusGraphics* Graph, void* LogFontW);
  int32_t GetStyle();
  float GetSize();
  int32_t GetUnit();
  float GetHeight(const TkvGDIPlusGraphics* Graphics);
  float GetHeight(float Dpi);
  ~TkvGDIPlusFont() override;
  // The kept status, not reset.
  Status GetStatusOfFunction() override { return FStatusOfFunction; }
  bool IsAvailable() const { return NativeFont != nullptr; }
  Status GetFamily(TkvGDIPlusFontFamily* Family);
  TNativeFont* NativeFont = nullptr;
};

class TkvGDIPlusFontCollection : public TkvGDIPlusBase {
public:
  TkvGDIPlusFontCollection() = default;
  Status GetStatusOfFunction() override { return FStatusOfFunction; }
  int32_t GetFamilyCount();
  Status GetFamilies(int32_t NumSought, std::vector<TkvGDIPlusFontFamily*>& AFamilies,
                     int32_t& NumFound);
  TNativeFontCollection* NativeFontCollection = nullptr;

protected:
  // Every status is kept, Ok included.
  Status SetStatus(Status S) override {
    FStatusOfFunction = S;
    return S;
  }
};

class TkvGDIPlusStringFormat : public TkvGDIPlusBase {
public:
  TkvGDIPlusStringFormat(int32_t FormatFlags = 0, uint16_t Language = 0);
  // A copy of the given format (none: a copy of nothing).
  explicit TkvGDIPlusStringFormat(const TkvGDIPlusStringFormat* Format);
  ~TkvGDIPlusStringFormat() override;
  static TkvGDIPlusStringFormat* GenericDefault();
  static TkvGDIPlusStringFormat* GenericTypographic();
  // Null when the copy fails; the status is kept whatever it is.
  std::unique_ptr<TkvGDIPlusStringFormat> Clone();
  Status SetFormatFlags(int32_t Flags);
  int32_t GetFormatFlags();
  Status SetAlignment(StringAlignment Align);
  StringAlignment GetAlignment();
  Status SetLineAlignment(StringAlignment Align);
  StringAlignment GetLineAlignment();
  Status SetHotkeyPrefix(HotkeyPrefix Prefix);
  HotkeyPrefix GetHotkeyPrefix();
  Status SetTabStops(float FirstTabOffset, int32_t Count, const float* TabStops);
  int32_t GetTabStopCount();
  Status GetTabStops(int32_t Count, float* FirstTabOffset, float* TabStops);
  Status SetDigitSubstitution(uint16_t Language, StringDigitSubstitute Substitute);
  uint16_t GetDigitSubstitutionLanguage();
  StringDigitSubstitute GetDigitSubstitutionMethod();
  Status SetTrimming(StringTrimming Trimming);
  StringTrimming GetTrimming();
  Status SetMeasurableCharacterRanges(int32_t RangeCount, const TCharacterRange* Ranges);
  int32_t GetMeasurableCharacterRangeCount();
  TNativeFormat* NativeFormat = nullptr;

private:
  struct TEmpty {};
  explicit TkvGDIPlusStringFormat(TEmpty) {}
};

// Frees the shared generic families and formats (module shutdown).
void FreeGDIPlusGenericObjects();
