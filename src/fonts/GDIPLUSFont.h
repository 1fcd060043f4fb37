#pragma once
// Fonts, font families, font collections and string formats of the object layer. The engine
// draws its text through the drawing layer, so the calls beneath these answer NotImplemented.
#include "fonts/GDIPLUSBase.h"

#include <memory>
#include <string>
#include <vector>

class TkvGDIPlusFontFamily : public TkvGDIPlusBase {
public:
  TkvGDIPlusFontFamily() = default;
  explicit TkvGDIPlusFontFamily(const std::u16string& Name, const void* FontCollection = nullptr);
  ~TkvGDIPlusFontFamily() override;
  // Shared families owned by the module until shutdown.
  static TkvGDIPlusFontFamily* GenericSansSerif();
  static TkvGDIPlusFontFamily* GenericSerif();
  static TkvGDIPlusFontFamily* GenericMonospace();
  Status GetFamilyName(std::string& Name, uint16_t Language = 0);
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
  ~TkvGDIPlusStringFormat() override;
  static TkvGDIPlusStringFormat* GenericDefault();
  static TkvGDIPlusStringFormat* GenericTypographic();
  Status SetAlignment(StringAlignment Align);
  TNativeFormat* NativeFormat = nullptr;

private:
  struct TEmpty {};
  explicit TkvGDIPlusStringFormat(TEmpty) {}
};

// Frees the shared generic families and formats (module shutdown).
void FreeGDIPlusGenericObjects();
