#pragma once
// The platform font of a text entity: face, height, style set (bold ... downward), and in the
// extended form an explicit width, weight, escapement and orientation. The "handle" is the
// TFontSpec value that the drawing layer draws with; it is built once per distinct font data.
#include "foundation/kvSet.h"
#include "platform/DC.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Bits 0 to 6 of the style byte; the first four mean what the toolkit's font styles mean.
enum TmvFontStyle : uint8_t {
  fmBold,
  fmItalic,
  fmUnderline,
  fmStrikeOut,
  fmCondensed,
  fmUpward,
  fmDownward
};
using TmvFontStyles = TkvSet<TmvFontStyle>;

// The styles held in an integer (its low byte, masked with 127), and back.
TmvFontStyles IntToFontStyles(int32_t AFlags);
int32_t FontStylesToInt(TmvFontStyles AStyle);
inline uint8_t FontStylesToByte(TmvFontStyles AStyle) {
  return uint8_t(AStyle.Mask() & 0x7F);
}

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// A platform logical font.
struct TLogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  std::string lfFaceName;
  friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

// What the drawing layer draws with for a logical font.
TFontSpec LogFontToFontSpec(const TLogFont& ALogFont);

class TmvFont {
public:
  TmvFont() = default;
  virtual ~TmvFont() = default;
  TmvFont(const TmvFont& Source) { *this = Source; }
  TmvFont& operator=(const TmvFont& Source);

  // Copies the font data and colour (the handle goes along: it is a value).
  void Assign(const TmvFont& Source) { *this = Source; }

  virtual std::string GetName() const { return FData.Name; }
  // An empty name is ignored.
  virtual void SetName(const std::string& Value);
  // > 0 cell height, < 0 em height.
  int32_t GetHeight() const { return FData.Height; }
  void SetHeight(int32_t Value);
  // Points at 96 pixels per inch.
  int32_t GetSize() const;
  void SetSize(int32_t Value);
  TFontPitch GetPitch() const { return FData.Pitch; }
  void SetPitch(TFontPitch Value);
  uint8_t GetCharset() const { return FData.Charset; }
  void SetCharset(uint8_t Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }

  TmvFontStyles GetStyle() const { return TmvFontStyles::FromMask(FData.Style); }
  uint8_t GetStyleByte() const { return FData.Style; }
  // Upward and downward exclude each other: the one newly asked for wins.
  void SetStyle(TmvFontStyles Value);

  // The platform font, built when missing.
  const TFontSpec& GetHandle() const;
  // Takes over face, height, weight, italic, underline, strike-out and character set.
  void SetHandle(const TFontSpec& Value);
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() const { (void)GetHandle(); }

  virtual void FillLogFont(TLogFont& ALogFont) const;

protected:
  struct TFontData {
    int32_t Height = -11;
    TFontPitch Pitch = fpDefault;
    uint8_t Style = 0;
    uint8_t Charset = 1;
    std::string Name = "Arial";
    // Width, weight, escapement, orientation of the extended font: part of the font data, so
    // that every combination is a font of its own.
    std::array<uint16_t, 4> Values{};
    friend bool operator==(const TFontData&, const TFontData&) = default;
  };
  const TFontData& Data() const { return FData; }
  // Stores changed data and drops the handle built for the old one.
  void SetData(const TFontData& Value);
  // The logical font of the data with the given style byte.
  void FillLogFontStyled(TLogFont& ALogFont, uint8_t AStyle) const;

private:
  TFontData FData;
  TColor FColor = clBlack;
  // Made on first use: most fonts (one in every text) are never drawn with it.
  mutable std::unique_ptr<TFontSpec> FHandle;
};

class TmvExtFont : public TmvFont {
public:
  // Cut to 115 characters; the four values go back to 0.
  void SetName(const std::string& Value) override;

  uint16_t GetWidth() const { return Data().Values[0]; }
  void SetWidth(uint16_t Value) { SetValue(0, Value); }
  uint16_t GetWeight() const { return Data().Values[1]; }
  void SetWeight(uint16_t Value) { SetValue(1, Value); }
  // Tenths of a degree; magnitudes of 3600 and more are reduced modulo 3600.
  int16_t GetEscapement() const { return int16_t(Data().Values[2]); }
  void SetEscapement(int16_t Value) { SetValue(2, uint16_t(Reduce(Value))); }
  int16_t GetOrientation() const { return int16_t(Data().Values[3]); }
  void SetOrientation(int16_t Value) { SetValue(3, uint16_t(Reduce(Value))); }

  void FillLogFont(TLogFont& ALogFont) const override;

private:
  static int16_t Reduce(int16_t V) { return int16_t(V % 3600); }
  void SetValue(int Index, uint16_t Value);
};

// Grows an integer rectangle so that it holds the point.
void ExpandRectByPoint(TRect& Rect, const TPoint& Point);

class TGraphic;
class TBitmap;
class TMetafile;
// Stretch-draws any graphic into the bitmap. Dest keeps a size it has; a missing side follows
// the source's aspect ratio. An empty source leaves Dest alone.
void AssignGraphicToBitmap(TGraphic& Source, TBitmap& Dest);
// The same into a metafile: a metafile source keeps its records (stretched to Dest's size); any
// other graphic is recorded as its image at that size (the larger side at most 4096 pixels).
void AssignGraphicToMetafile(TGraphic& Source, TMetafile& Dest);
