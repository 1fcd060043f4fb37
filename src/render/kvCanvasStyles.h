#pragma once
// The pen, brush and font styles of a drawing canvas as the renderer and its exporters number
// them, and their device-context form. The style numbers are what SetOutputStyle and the export
// sinks carry.
#include <cstdint>

#include "platform/DC.h"

enum TCanvasPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
  psUserStyle
};

enum TCanvasBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// Bits of a canvas font style.
enum : uint8_t { fsBoldBit = 1, fsItalicBit = 2, fsUnderlineBit = 4, fsStrikeOutBit = 8 };

// Pen styles 0 to 7 are the device pen styles of the same number; others draw solid.
uint32_t PenStyleToDevice(int32_t AStyle);
// The device pen style back as a canvas style (the style bits only).
TCanvasPenStyle PenStyleFromDevice(uint32_t AStyle);
// Clear gives a hollow brush, the hatch styles hatched brushes, anything else a solid one.
TBrushSpec BrushOfStyle(int32_t AStyle, TColor AColor);
// The canvas style of a device brush.
TCanvasBrushStyle BrushStyleOf(const TBrushSpec& ABrush);
// Applies the style bits to a font.
void ApplyFontStyle(TFontSpec& AFont, int32_t AStyle);
