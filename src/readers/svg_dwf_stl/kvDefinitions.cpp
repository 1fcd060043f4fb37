/*
 * Tells which style values each kind of property record stores, copies one record into another and
 * makes records by kind number. GetAvailableMask answers a constant mask built up from the base's
 * five bits, and SetMask cuts a record's own mask down to it. Assign works down the class chain: a
 * derived class has its parent copy first, then copies its own values if the source is of that
 * same class or derived from it.
 */
#include "readers/svg_dwf_stl/kvDefinitions.h"

#include <new>

namespace {

constexpr TkvPropertiesMasks cBaseMask{pmDisplay, pmFontSize, pmVectorEffect, pmVisibility,
                                       pmOpacity};
// The sum holds 5 + 11 = 16 bits. A value the class stores needs its bit here, or SetMask drops it
// from the record's mask.
constexpr TkvPropertiesMasks cPenBrushMask =
    cBaseMask + TkvPropertiesMasks{pmFillColor,        pmFillOpacity,      pmFillRule,
                                   pmStrokeColor,      pmStrokeWidth,      pmStrokeLineCap,
                                   pmStrokeLineJoin,   pmStrokeMiterlimit, pmStrokeDashArray,
                                   pmStrokeDashOffset, pmStrokeOpacity};
constexpr TkvPropertiesMasks cFontValues{pmTextAnchor,    pmFontFamily, pmFontStyles,
                                         pmFontVariant,   pmFontWeight, pmFontStretch,
                                         pmTextDecoration};
constexpr TkvPropertiesMasks cPropertiesMask = cPenBrushMask + cFontValues;
// 5 + 7 + 3 = 15 bits: texts keep a fill colour, stroke colour and stroke width, but no dash, cap
// or join.
constexpr TkvPropertiesMasks cFontMask =
    cBaseMask + cFontValues + TkvPropertiesMasks{pmFillColor, pmStrokeColor, pmStrokeWidth};

} // namespace

TkvPropertiesMasks TsvgPropertiesBase::GetAvailableMask() const {
  return cBaseMask;
}

void TsvgPropertiesBase::Assign(const TsvgPropertiesBase& AProps) {
  if (&AProps == this) return;
  FMask = AProps.FMask;
  FDisplay = AProps.FDisplay;
  FVisibility = AProps.FVisibility;
  FFontSize = AProps.FFontSize;
  FOpacity = AProps.FOpacity;
  FVectorEffect = AProps.FVectorEffect;
}

TkvPropertiesMasks TsvgPropertiesPenBrush::GetAvailableMask() const {
  return cPenBrushMask;
}

void TsvgPropertiesPenBrush::Assign(const TsvgPropertiesBase& AProps) {
  TsvgPropertiesBase::Assign(AProps);
  // The parent call has already copied the mask and the base values, whatever kind the source is.
  // Only a pen-and-brush or full record passes the cast; with another source the stroke and fill
  // here stay as they were.
  if (!dynamic_cast<const TsvgPropertiesPenBrush*>(&AProps) || &AProps == this) return;
  FFillColor = AProps.GetFillColor();
  FFillOpacity = AProps.GetFillOpacity();
  FFillRule = AProps.GetFillRule();
  FStrokeColor = AProps.GetStrokeColor();
  // Copies the pointer alone, so both records then refer to the same line type.
  FStrokeDashArray = AProps.GetStrokeDashArray();
  FStrokeDashOffset = AProps.GetStrokeDashOffset();
  FStrokeLineCap = AProps.GetStrokeLineCap();
  FStrokeLineJoin = AProps.GetStrokeLineJoin();
  FStrokeMiterlimit = AProps.GetStrokeMiterlimit();
  FStrokeOpacity = AProps.GetStrokeOpacity();
  FStrokeWidth = AProps.GetStrokeWidth();
}

TkvPropertiesMasks TsvgProperties::GetAvailableMask() const {
  return cPropertiesMask;
}

void TsvgProperties::Assign(const TsvgPropertiesBase& AProps) {
  TsvgPropertiesPenBrush::Assign(AProps);
  if (!dynamic_cast<const TsvgProperties*>(&AProps) || &AProps == this) return;
  FFontFamily = AProps.GetFontFamily();
  FFontStretch = AProps.GetFontStretch();
  FFontStyles = AProps.GetFontStyles();
  FFontVariant = AProps.GetFontVariant();
  FFontWeight = AProps.GetFontWeight();
  FTextAnchor = AProps.GetTextAnchor();
  FTextDecoration = AProps.GetTextDecoration();
}

TkvPropertiesMasks TsvgPropertiesFont::GetAvailableMask() const {
  return cFontMask;
}

void TsvgPropertiesFont::Assign(const TsvgPropertiesBase& AProps) {
  TsvgPropertiesBase::Assign(AProps);
  if (!dynamic_cast<const TsvgPropertiesFont*>(&AProps) || &AProps == this) return;
  FFillColor = AProps.GetFillColor();
  FFontFamily = AProps.GetFontFamily();
  FFontStretch = AProps.GetFontStretch();
  FFontStyles = AProps.GetFontStyles();
  FFontVariant = AProps.GetFontVariant();
  FFontWeight = AProps.GetFontWeight();
  FStrokeColor = AProps.GetStrokeColor();
  FStrokeWidth = AProps.GetStrokeWidth();
  FTextAnchor = AProps.GetTextAnchor();
  FTextDecoration = AProps.GetTextDecoration();
}

// The record lives in the caller's memory: end it with a destructor call, not with delete, and
// before the room is reused. A null room gives nullptr, just as another kind does.
TsvgPropertiesBase* NewSVGPropertiesIn(int32_t AKind, void* ARoom) {
  return AKind == 1 && ARoom ? ::new (ARoom) TsvgPropertiesPenBrush() : nullptr;
}

std::unique_ptr<TsvgPropertiesBase> NewSVGProperties(int32_t AKind) {
  switch (AKind) {
  case 1:
    return std::make_unique<TsvgPropertiesPenBrush>();
  case 2:
    return std::make_unique<TsvgPropertiesFont>();
  default:
    return std::make_unique<TsvgProperties>();
  }
}
