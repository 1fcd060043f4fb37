#pragma once
// Glyph outlines of a font and style, taken once at a cell height of 5472 font units and
// flattened into closed contours; texts are measured, outlined and drawn from them.
#include "foundation/kvConsts.h"
#include "foundation/kvConstsRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDC;
class TFontFace;
struct TGlyphOutline;
class TmvFont;
class TmvExtFont;

constexpr double kGlyphCellHeight = 5472;

struct TkvTTFPoint {
  float X = 0;
  float Y = 0;
};

// Top is the largest Y.
struct TkvTTFRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// Outlines handed to callers: one point list per contour.
using TkvPolyPolyline = std::vector<std::vector<TFPoint>>;

class TkvGlyph {
public:
  using TContour = std::vector<TkvTTFPoint>;

  // Left 0, Right the advance, Top and Bottom the outline's extent in Y (0 without outline).
  const TkvTTFRect& GetBox() const { return FBox; }
  float GetRealLeft() const { return FRealLeft; }
  float GetRealRight() const { return FRealRight; }
  const std::vector<TContour>& GetPolyPolyline() const { return FPolyPolyline; }
  void ClearPoints() { std::vector<TContour>().swap(FPolyPolyline); }

  // Through the current adapter, the contours moved right by AXOffset and mapped by the matrix
  // (X and Y only): one filled poly-polygon, or one poly-polyline.
  void Draw(TDC* ADC, double AXOffset, const TFMatrix* APMatrix, bool AFill) const;

  // The glyph of a code from a face sized to the glyph cell height.
  static std::unique_ptr<TkvGlyph> Build(const TFontFace& AFace, char32_t ACode);
  // Closed contours of an outline, its quadratic and cubic segments flattened.
  static void FlattenOutline(const TGlyphOutline& AOutline, std::vector<TContour>& AContours);

private:
  TkvTTFRect FBox;
  std::vector<TContour> FPolyPolyline;
  float FRealLeft = 0;
  float FRealRight = 0;
};

class TkvTextGlyph {
public:
  TkvTextGlyph();
  ~TkvTextGlyph();
  TkvTextGlyph(const TkvTextGlyph&) = delete;
  TkvTextGlyph& operator=(const TkvTextGlyph&) = delete;

  const std::string& GetFontName() const { return FFontName; }
  uint8_t GetFontStyle() const { return FFontStyle; }
  bool GetFillText() const { return FFillText; }
  void SetFillText(bool Value) { FFillText = Value; }
  // 5472 over the height of the font's reference letter; 0 until computed.
  double GetHKoef() const { return FKoef; }
  int32_t GetAbove() const { return FAbove; }
  int32_t GetBelow() const { return FBelow; }

  // AFontStyle: a TmvFontStyles byte.
  void SetFontParams(const std::string& AFontName, uint8_t AFontStyle);
  void SetFontParams(const TmvFont& AFont);

  // Makes the glyphs of "Q", "y" and of the text (ATextW when not empty, else AText) and the
  // scale factor.
  void LoadedW(std::string_view AText, std::u16string_view ATextW, const TmvFont& AFont);
  void LoadedW(std::string_view AText, std::u16string_view ATextW, const std::string& AFontName,
               uint8_t AFontStyle, uint8_t ACharSet);
  void InitKoef(const TFontFace& AFace);

  // A text measured more than once (placing it needs its width first): its codes decoded once,
  // its glyphs made as LoadedW makes them, and its box before any matrix. BoxOf gives what
  // GetBoxW would for the same text and matrix.
  struct TMeasure {
    std::u32string Codes;
    TFRect Box;
  };
  TMeasure LoadedMeasure(std::string_view AText, std::u16string_view ATextW, const TmvFont& AFont);
  TFRect BoxOf(const TMeasure& AMeasure, const TFMatrix* APMatrix, TkvFontParams* APFontParams);

  // Glyphs that were not made yet are made on the way.
  TFRect GetBox(std::string_view AText, const TFMatrix* APMatrix, TkvFontParams* APFontParams);
  TFRect GetBoxW(std::string_view AText, std::u16string_view ATextW, const TFMatrix* APMatrix,
                 TkvFontParams* APFontParams);
  bool GetGlyphParams(char32_t AChar, uint8_t AFontStyles, const TFMatrix* APMatrix,
                      TkvPolyPolyline* AList, TFRect* APBox);
  // Appends the contours of the text's glyphs (and the underline and strike-out lines, which are
  // not counted; with ABounds a closed box per glyph) to AList; answers the contours appended.
  // AEpsilon: per-axis tolerance under which a repeated point of a contour is dropped.
  int32_t GetPolyPolylineW(std::string_view AText, std::u16string_view ATextW, uint8_t AFontStyles,
                           const TFMatrix* APMatrix, TkvPolyPolyline& AList, bool ABounds,
                           const TFPoint* AEpsilon);
  void DrawTextW(TDC* ADC, std::string_view AText, std::u16string_view ATextW,
                 const TFMatrix* APMatrix);
  // AFill: filled glyphs, else their outlines; given per call, so that draws share the set.
  void DrawTextExtW(TDC* ADC, uint8_t AFontStyles, std::string_view AText,
                    std::u16string_view ATextW, const TFMatrix* AMatrix, bool AFill = true);
  void ClearPointsInGplyphs();

  // The glyph of a code, nullptr when it was not made.
  const TkvGlyph* FindGlyph(char32_t ACode) const;
  // The glyph of a code, made when missing; nullptr only when the font cannot be opened.
  const TkvGlyph* GetGlyph(char32_t ACode);

private:
  const TFontFace* Face();
  void MakeGlyph(char32_t ACode);
  void LoadedCodes(std::u32string_view ACodes, const TmvFont& AFont);
  // The box of the codes' glyphs side by side, before any matrix (the glyphs made on the way).
  TFRect CodesBox(std::u32string_view ACodes);
  TFRect PlacedBox(const TFRect& ABox, bool ANoCodes, const TFMatrix* APMatrix,
                   TkvFontParams* APFontParams) const;
  void AddLines(uint8_t AFontStyles, double APenX, const TFMatrix& AMatrix, TkvPolyPolyline& AList);
  void DrawLines(uint8_t AFontStyles, double APenX, const TFMatrix& AMatrix);

  int32_t FAbove = 0;
  int32_t FBelow = 0;
  bool FFillText = true;
  std::string FFontName;
  uint8_t FFontStyle = 0;
  std::vector<std::unique_ptr<TkvGlyph>> FGlyphs; // 256 slots, then higher codes in first-use order
  std::vector<char32_t> FGlyphsUniCode;
  std::unordered_map<char32_t, size_t> FUniCodeIndex; // code -> position in FGlyphsUniCode
  double FKoef = 0;
  std::shared_ptr<TFontFace> FFace;
  bool FFaceTried = false;
};

// Whether the font has an outline of its own for the character.
bool HasGlyphOutlines(const TmvFont& AFont, char32_t AChar);
