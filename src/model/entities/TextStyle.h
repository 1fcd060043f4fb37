#pragma once
// A text style: an entry of the STYLE table with its primary font file (an SHX name or a
// TrueType file), big font, TrueType face, fixed height, width factor, oblique angle and
// generation flags. On load it registers itself with the document's SHX font list.
#include <cstdint>
#include <memory>
#include <string>

#include "fonts/MVFont.h"
#include "model/DXFTableItems.h"

struct TkvRunMemos;
struct TkvTextStyle;

class TkvDXFStyle : public TkvDXFPenTableItem {
  KV_ENTITY_CLASS(TkvDXFStyle)
public:
  KV_ENTITY_XML_FORM
  // Table-item flags.
  static constexpr int32_t cFlagShapeFile = 0x1;
  static constexpr int32_t cFlagVertical = 0x4;

  TkvDXFStyle();
  ~TkvDXFStyle() override;
  void Init() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Appends the application name "ACAD" (1001).
  bool BeginExtData(TkvCADExtendedData* AData) override;
  // The TrueType face (1000) and its bold and italic bits (1071) that writers store with a style
  // of a TrueType font; False, with nothing added, for an SHX style.
  bool GetExtData(TkvCADExtendedData* AData) override;

  const std::string& GetBigFont() const { return FBigFont; }
  void SetBigFont(const std::string& Value) { FBigFont = Value; }
  float GetFixedHeight() const { return FFixedHeight; }
  void SetFixedHeight(double Value) { FFixedHeight = float(Value); }
  const std::string& GetFontName() const { return FFontName; }
  void SetFontName(const std::string& Value) { FFontName = Value; }
  TmvFontStyles GetFontStyle() const { return FFontStyle; }
  void SetFontStyle(TmvFontStyles Value) { FFontStyle = Value; }
  float GetLastHeightUsed() const { return FLastHeightUsed; }
  void SetLastHeightUsed(double Value) { FLastHeightUsed = float(Value); }
  float GetObliqueAngle() const { return FObliqueAngle; }
  void SetObliqueAngle(double Value) { FObliqueAngle = float(Value); }
  const std::string& GetPrimaryFont() const { return FPrimaryFont; }
  void SetPrimaryFont(const std::string& Value) { FPrimaryFont = Value; }
  // The file-name part of the primary font.
  std::string GetPrimaryFontName() const;
  // The style's record in the document's SHX font list (owned by that list); nullptr until
  // loaded.
  TkvTextStyle* GetSHXStyle() const { return FSHXStyle; }
  uint8_t GetTextGenFlags() const { return FTextGenFlags; }
  void SetTextGenFlags(uint8_t Value) { FTextGenFlags = Value; }
  bool GetBackward() const { return (FTextGenFlags & 2) != 0; }
  void SetBackward(bool Value) {
    FTextGenFlags = Value ? (FTextGenFlags | 2) : (FTextGenFlags & ~2);
  }
  bool GetUpsideDown() const { return (FTextGenFlags & 4) != 0; }
  void SetUpsideDown(bool Value) {
    FTextGenFlags = Value ? (FTextGenFlags | 4) : (FTextGenFlags & ~4);
  }
  float GetWidthFactor() const { return FWidthFactor; }
  void SetWidthFactor(double Value) { FWidthFactor = float(Value); }
  // What the MText runs drawn in this style measured, shared by the texts of the document;
  // emptied when the style has changed since.
  TkvRunMemos& RunMemos();

private:
  std::string FBigFont;
  float FFixedHeight = 0;
  std::string FFontName;
  TmvFontStyles FFontStyle;
  float FLastHeightUsed = 2.5f;
  float FObliqueAngle = 0;
  std::string FPrimaryFont = "txt";
  TkvTextStyle* FSHXStyle = nullptr;
  uint8_t FTextGenFlags = 0;
  float FWidthFactor = 1;
  std::unique_ptr<TkvRunMemos> FRunMemos;
};

// Makes the STYLE table create text styles for missing names.
void RegisterTextStyleClass();
