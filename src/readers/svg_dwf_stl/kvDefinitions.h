#pragma once
// The style property records of SVG elements: the presentation values an element sets itself,
// and the mask of which ones it set (the rest are inherited from its parent element).
#include <cstdint>
#include <memory>
#include <string>

#include "fonts/MVFont.h"
#include "foundation/kvSet.h"
#include "platform/Types.h"

class TkvCADStyleFill;
class TkvDXFLineType;

// A fill: a colour ($1FFFFFFF none, $3FFFFFFF by block) or a gradient or pattern style.
struct TkvFillColor {
  bool IsStyle = false;
  TColor Color = 0;
  TkvCADStyleFill* Style = nullptr;

  static TkvFillColor OfColor(TColor AColor) { return {false, AColor, nullptr}; }
  static TkvFillColor OfStyle(TkvCADStyleFill* AStyle) { return {true, 0, AStyle}; }
  friend bool operator==(const TkvFillColor& A, const TkvFillColor& B) {
    return A.IsStyle == B.IsStyle && (A.IsStyle ? A.Style == B.Style : A.Color == B.Color);
  }
};

enum TkvPropertiesMask : uint8_t {
  pmDisplay,
  pmFillColor,
  pmFillRule,
  pmFillOpacity,
  pmTextAnchor,
  pmFontFamily,
  pmFontStyles,
  pmFontVariant,
  pmFontWeight,
  pmFontStretch,
  pmFontSize,
  pmStrokeColor,
  pmStrokeWidth,
  pmStrokeLineCap,
  pmStrokeLineJoin,
  pmVectorEffect,
  pmStrokeMiterlimit,
  pmStrokeDashArray,
  pmStrokeDashOffset,
  pmStrokeOpacity,
  pmVisibility,
  pmOpacity,
  pmTextDecoration
};
using TkvPropertiesMasks = TkvSet<TkvPropertiesMask>;

// The values of a property nobody set.
namespace svgDefaults {
constexpr TColor cNone = 0x1FFFFFFF;
constexpr TColor cByBlock = 0x3FFFFFFF;
constexpr float FillOpacity = 1.0f;
constexpr float FontSize = 12.0f;
constexpr TColor StrokeColor = cNone;
constexpr double StrokeWidth = 1.0;
constexpr float StrokeMiterlimit = 4.0f;
constexpr float StrokeOpacity = 1.0f;
constexpr float Opacity = 1.0f;
inline const char* const FontFamily = "Arial";
} // namespace svgDefaults

// The record of what every element stores: display, font size, vector effect, visibility and
// opacity. Getters of values a record kind does not store answer the defaults; their setters do
// nothing.
class TsvgPropertiesBase {
public:
  TsvgPropertiesBase() = default;
  virtual ~TsvgPropertiesBase() = default;
  TsvgPropertiesBase(const TsvgPropertiesBase&) = delete;
  TsvgPropertiesBase& operator=(const TsvgPropertiesBase&) = delete;

  virtual TkvPropertiesMasks GetAvailableMask() const;
  TkvPropertiesMasks GetMask() const { return FMask; }
  // Keeps only the bits of values this record stores.
  void SetMask(TkvPropertiesMasks Value) { FMask = Value * GetAvailableMask(); }
  // Copies the mask and the values both records store.
  virtual void Assign(const TsvgPropertiesBase& AProps);

  uint8_t GetDisplay() const { return FDisplay; }
  void SetDisplay(uint8_t Value) { FDisplay = Value & 31; }
  float GetFontSize() const { return FFontSize; }
  void SetFontSize(float Value) { FFontSize = Value; }
  float GetOpacity() const { return FOpacity; }
  void SetOpacity(float Value) { FOpacity = Value; }
  uint8_t GetVectorEffect() const { return FVectorEffect; }
  void SetVectorEffect(uint8_t Value) { FVectorEffect = Value & 1; }
  uint8_t GetVisibility() const { return FVisibility; }
  void SetVisibility(uint8_t Value) { FVisibility = Value; }

  virtual TkvFillColor GetFillColor() const { return {}; }
  virtual float GetFillOpacity() const { return svgDefaults::FillOpacity; }
  virtual uint8_t GetFillRule() const { return 0; }
  virtual std::string GetFontFamily() const { return svgDefaults::FontFamily; }
  virtual uint8_t GetFontStretch() const { return 0; }
  virtual TmvFontStyles GetFontStyles() const { return {}; }
  virtual uint8_t GetFontVariant() const { return 0; }
  virtual float GetFontWeight() const { return 0; }
  virtual TColor GetStrokeColor() const { return svgDefaults::StrokeColor; }
  virtual TkvDXFLineType* GetStrokeDashArray() const { return nullptr; }
  virtual float GetStrokeDashOffset() const { return 0; }
  virtual uint8_t GetStrokeLineCap() const { return 0; }
  virtual uint8_t GetStrokeLineJoin() const { return 0; }
  virtual float GetStrokeMiterlimit() const { return svgDefaults::StrokeMiterlimit; }
  virtual float GetStrokeOpacity() const { return svgDefaults::StrokeOpacity; }
  virtual double GetStrokeWidth() const { return svgDefaults::StrokeWidth; }
  virtual uint8_t GetTextAnchor() const { return 0; }
  virtual uint8_t GetTextDecoration() const { return 0; }

  virtual void SetFillColor(const TkvFillColor&) {}
  virtual void SetFillOpacity(float) {}
  virtual void SetFillRule(uint8_t) {}
  virtual void SetFontFamily(const std::string&) {}
  virtual void SetFontStretch(uint8_t) {}
  virtual void SetFontStyles(TmvFontStyles) {}
  virtual void SetFontVariant(uint8_t) {}
  virtual void SetFontWeight(float) {}
  virtual void SetStrokeColor(TColor) {}
  virtual void SetStrokeDashArray(TkvDXFLineType*) {}
  virtual void SetStrokeDashOffset(float) {}
  virtual void SetStrokeLineCap(uint8_t) {}
  virtual void SetStrokeLineJoin(uint8_t) {}
  virtual void SetStrokeMiterlimit(float) {}
  virtual void SetStrokeOpacity(float) {}
  virtual void SetStrokeWidth(double) {}
  virtual void SetTextAnchor(uint8_t) {}
  virtual void SetTextDecoration(uint8_t) {}

private:
  // Widest first: the records of the classes below start in this one's tail padding.
  TkvPropertiesMasks FMask;
  float FFontSize = svgDefaults::FontSize;
  float FOpacity = svgDefaults::Opacity;
  uint8_t FDisplay = 0;
  uint8_t FVectorEffect = 0;
  uint8_t FVisibility = 0;
};

// Shapes: the base's values and the stroke and fill. The fill rule, miter limit and stroke
// opacity are stored here too, so that they inherit and travel with the element.
class TsvgPropertiesPenBrush : public TsvgPropertiesBase {
public:
  TkvPropertiesMasks GetAvailableMask() const override;
  void Assign(const TsvgPropertiesBase& AProps) override;

  TkvFillColor GetFillColor() const override { return FFillColor; }
  float GetFillOpacity() const override { return FFillOpacity; }
  uint8_t GetFillRule() const override { return FFillRule; }
  TColor GetStrokeColor() const override { return FStrokeColor; }
  TkvDXFLineType* GetStrokeDashArray() const override { return FStrokeDashArray; }
  float GetStrokeDashOffset() const override { return FStrokeDashOffset; }
  uint8_t GetStrokeLineCap() const override { return FStrokeLineCap; }
  uint8_t GetStrokeLineJoin() const override { return FStrokeLineJoin; }
  float GetStrokeMiterlimit() const override { return FStrokeMiterlimit; }
  float GetStrokeOpacity() const override { return FStrokeOpacity; }
  double GetStrokeWidth() const override { return FStrokeWidth; }

  void SetFillColor(const TkvFillColor& Value) override { FFillColor = Value; }
  void SetFillOpacity(float Value) override { FFillOpacity = Value; }
  void SetFillRule(uint8_t Value) override { FFillRule = Value; }
  void SetStrokeColor(TColor Value) override { FStrokeColor = Value; }
  void SetStrokeDashArray(TkvDXFLineType* Value) override { FStrokeDashArray = Value; }
  void SetStrokeDashOffset(float Value) override { FStrokeDashOffset = Value; }
  void SetStrokeLineCap(uint8_t Value) override { FStrokeLineCap = Value; }
  void SetStrokeLineJoin(uint8_t Value) override { FStrokeLineJoin = Value; }
  void SetStrokeMiterlimit(float Value) override { FStrokeMiterlimit = Value; }
  void SetStrokeOpacity(float Value) override { FStrokeOpacity = Value; }
  void SetStrokeWidth(double Value) override { FStrokeWidth = Value; }

private:
  // Bytes first, into the base's tail padding, then by width: one of these per shape.
  uint8_t FFillRule = 0;
  uint8_t FStrokeLineCap = 0;
  uint8_t FStrokeLineJoin = 0;
  float FFillOpacity = svgDefaults::FillOpacity;
  TColor FStrokeColor = svgDefaults::StrokeColor;
  float FStrokeDashOffset = 0;
  float FStrokeMiterlimit = svgDefaults::StrokeMiterlimit;
  float FStrokeOpacity = svgDefaults::StrokeOpacity;
  TkvDXFLineType* FStrokeDashArray = nullptr;
  double FStrokeWidth = svgDefaults::StrokeWidth;
  TkvFillColor FFillColor;
};

// Containers, groups and the like: everything.
class TsvgProperties : public TsvgPropertiesPenBrush {
public:
  TkvPropertiesMasks GetAvailableMask() const override;
  void Assign(const TsvgPropertiesBase& AProps) override;

  std::string GetFontFamily() const override { return FFontFamily; }
  uint8_t GetFontStretch() const override { return FFontStretch; }
  TmvFontStyles GetFontStyles() const override { return FFontStyles; }
  uint8_t GetFontVariant() const override { return FFontVariant; }
  float GetFontWeight() const override { return FFontWeight; }
  uint8_t GetTextAnchor() const override { return FTextAnchor; }
  uint8_t GetTextDecoration() const override { return FTextDecoration; }

  void SetFontFamily(const std::string& Value) override { FFontFamily = Value; }
  void SetFontStretch(uint8_t Value) override { FFontStretch = Value; }
  void SetFontStyles(TmvFontStyles Value) override { FFontStyles = Value; }
  void SetFontVariant(uint8_t Value) override { FFontVariant = Value; }
  void SetFontWeight(float Value) override { FFontWeight = Value; }
  void SetTextAnchor(uint8_t Value) override { FTextAnchor = Value; }
  void SetTextDecoration(uint8_t Value) override { FTextDecoration = Value; }

private:
  std::string FFontFamily = svgDefaults::FontFamily;
  uint8_t FFontStretch = 0;
  TmvFontStyles FFontStyles;
  uint8_t FFontVariant = 0;
  float FFontWeight = 0;
  uint8_t FTextAnchor = 0;
  uint8_t FTextDecoration = 0;
};

// Texts: the base's values, fill and stroke colour, stroke width and the font values.
class TsvgPropertiesFont : public TsvgPropertiesBase {
public:
  TkvPropertiesMasks GetAvailableMask() const override;
  void Assign(const TsvgPropertiesBase& AProps) override;

  TkvFillColor GetFillColor() const override { return FFillColor; }
  std::string GetFontFamily() const override { return FFontFamily; }
  uint8_t GetFontStretch() const override { return FFontStretch; }
  TmvFontStyles GetFontStyles() const override { return FFontStyles; }
  uint8_t GetFontVariant() const override { return FFontVariant; }
  float GetFontWeight() const override { return FFontWeight; }
  TColor GetStrokeColor() const override { return FStrokeColor; }
  double GetStrokeWidth() const override { return FStrokeWidth; }
  uint8_t GetTextAnchor() const override { return FTextAnchor; }
  uint8_t GetTextDecoration() const override { return FTextDecoration; }

  void SetFillColor(const TkvFillColor& Value) override { FFillColor = Value; }
  void SetFontFamily(const std::string& Value) override { FFontFamily = Value; }
  void SetFontStretch(uint8_t Value) override { FFontStretch = Value; }
  void SetFontStyles(TmvFontStyles Value) override { FFontStyles = Value; }
  void SetFontVariant(uint8_t Value) override { FFontVariant = Value; }
  void SetFontWeight(float Value) override { FFontWeight = Value; }
  void SetStrokeColor(TColor Value) override { FStrokeColor = Value; }
  void SetStrokeWidth(double Value) override { FStrokeWidth = Value; }
  void SetTextAnchor(uint8_t Value) override { FTextAnchor = Value; }
  void SetTextDecoration(uint8_t Value) override { FTextDecoration = Value; }

private:
  TkvFillColor FFillColor;
  std::string FFontFamily = svgDefaults::FontFamily;
  uint8_t FFontStretch = 0;
  TmvFontStyles FFontStyles;
  uint8_t FFontVariant = 0;
  float FFontWeight = 0;
  TColor FStrokeColor = svgDefaults::StrokeColor;
  double FStrokeWidth = svgDefaults::StrokeWidth;
  uint8_t FTextAnchor = 0;
  uint8_t FTextDecoration = 0;
};

// The record of kind AKind: 1 pen and brush, 2 font, anything else the full record.
std::unique_ptr<TsvgPropertiesBase> NewSVGProperties(int32_t AKind);
// The record NewSVGProperties makes for AKind, made in ARoom (the size and alignment of a
// TsvgPropertiesPenBrush) when it is a pen-and-brush one; nullptr otherwise.
TsvgPropertiesBase* NewSVGPropertiesIn(int32_t AKind, void* ARoom);
