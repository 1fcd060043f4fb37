#pragma once
// Fonts, font families, font collections and string formats of the object layer, on the
// platform's installed faces. The font and font-collection wrappers keep returning their status
// from GetStatusOfFunction; the collection keeps every status, Ok included.
#include "fonts/GDIPLUSBase.h"

#include <memory>
#include <string>
#include <vector>

class TDC;
class TkvGDIPlusGraphics;
class TkvGDIPlusFontCollection;
struct TFontSpec;
struct TLogFont;

class TkvGDIPlusFontFamily : public TkvGDIPlusBase {
public:
  // No native family.
  TkvGDIPlusFontFamily() = default;
  // A family of the installed fonts (no collection) or of the collection.
  explicit TkvGDIPlusFontFamily(const std::u16string& Name,
                                const TkvGDIPlusFontCollection* FontCollection = nullptr);
  ~TkvGDIPlusFontFamily() override;
  // Shared families owned by the module until shutdown.
  static TkvGDIPlusFontFamily* GenericSansSerif();
  static TkvGDIPlusFontFamily* GenericSerif();
  static TkvGDIPlusFontFamily* GenericMonospace();
  std::unique_ptr<TkvGDIPlusFontFamily> Clone();
  // At most 31 characters of the name.
  Status GetFamilyName(std::string& Name, uint16_t Language = 0);
  // Design units.
  uint16_t GetEmHeight(int32_t Style);
  uint16_t GetCellAscent(int32_t Style);
  uint16_t GetCellDescent(int32_t Style);
  uint16_t GetLineSpacing(int32_t Style);
  bool IsAvailable() const { return NativeFamily != nullptr; }
  // False also when the call fails.
  bool IsStyleAvailable(int32_t Style);
  TNativeFamily* NativeFamily = nullptr;
  using TkvGDIPlusBase::SetStatus;
};

class TkvGDIPlusFont : public TkvGDIPlusBase {
public:
  // The font selected into the device context.
  explicit TkvGDIPlusFont(TDC* ADC);
  // A logical font (null: the selected one).
  TkvGDIPlusFont(TDC* ADC, const TLogFont* ALogFont);
  // A font of the drawing layer (null: the selected one).
  TkvGDIPlusFont(TDC* ADC, const TFontSpec* AFont);
  TkvGDIPlusFont(const TkvGDIPlusFontFamily* Family, float ASize, int32_t Style = FontStyleRegular,
                 int32_t Unit_ = UnitPoint);
  // Falls back to the generic sans-serif family when the name is not installed.
  TkvGDIPlusFont(const std::u16string& FamilyName, float ASize, int32_t Style = FontStyleRegular,
                 int32_t Unit_ = UnitPoint,
                 const TkvGDIPlusFontCollection* FontCollection = nullptr);
  ~TkvGDIPlusFont() override;
  std::unique_ptr<TkvGDIPlusFont> Clone();
  // The logical font at the graphics' resolution (graphics optional).
  Status GetLogFontW(const TkvGDIPlusGraphics* Graph, TLogFont& LogFontW);
  int32_t GetStyle();
  float GetSize();
  int32_t GetUnit();
  // Line spacing in the graphics' unit (graphics optional), or in pixels at a resolution.
  float GetHeight(const TkvGDIPlusGraphics* Graphics);
  float GetHeight(float Dpi);
  // The kept status, not reset.
  Status GetStatusOfFunction() override { return FStatusOfFunction; }
  bool IsAvailable() const { return NativeFont != nullptr; }
  // Fills a family wrapper that holds no native family of its own.
  Status GetFamily(TkvGDIPlusFontFamily* Family);
  TNativeFont* NativeFont = nullptr;

private:
  TkvGDIPlusFont(TNativeFont* Native, Status S) : NativeFont(Native) { FStatusOfFunction = S; }
};

class TkvGDIPlusFontCollection : public TkvGDIPlusBase {
public:
  // No native collection.
  TkvGDIPlusFontCollection() = default;
  Status GetStatusOfFunction() override { return FStatusOfFunction; }
  int32_t GetFamilyCount();
  // Fills the native families of the caller's empty family wrappers.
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

// The families of the installed fonts.
class TkvGDIPlusInstalledFontCollection : public TkvGDIPlusFontCollection {
public:
  TkvGDIPlusInstalledFontCollection();
};

// The families of font files added to it.
class TkvGDIPlusPrivateFontCollection : public TkvGDIPlusFontCollection {
public:
  TkvGDIPlusPrivateFontCollection();
  ~TkvGDIPlusPrivateFontCollection() override;
  Status AddFontFile(const std::u16string& FileName);
};

class TkvGDIPlusStringFormat : public TkvGDIPlusBase {
public:
  explicit TkvGDIPlusStringFormat(int32_t FormatFlags = 0, uint16_t Language = 0);
  // A copy of the given format (none: a copy of nothing, which fails).
  explicit TkvGDIPlusStringFormat(const TkvGDIPlusStringFormat* Format);
  ~TkvGDIPlusStringFormat() override;
  // Shared formats owned by the module until shutdown.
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
