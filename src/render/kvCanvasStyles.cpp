/*
 * Translates canvas pen, brush and font style numbers into device specs and back. Pen and brush
 * numbers without a counterpart come out solid in either direction.
 */
#include "render/kvCanvasStyles.h"

uint32_t PenStyleToDevice(int32_t AStyle) {
  return (AStyle >= psSolid && AStyle <= psUserStyle) ? uint32_t(AStyle) : PS_SOLID;
}

TCanvasPenStyle PenStyleFromDevice(uint32_t AStyle) {
  uint32_t S = AStyle & PS_STYLE_MASK;
  return S <= PS_USERSTYLE ? TCanvasPenStyle(S) : psSolid;
}

TBrushSpec BrushOfStyle(int32_t AStyle, TColor AColor) {
  switch (AStyle) {
  case bsClear: {
    TBrushSpec B = TBrushSpec::Clear();
    B.Color = AColor;
    return B;
  }
  case bsHorizontal:
  case bsVertical:
  case bsFDiagonal:
  case bsBDiagonal:
  case bsCross:
  case bsDiagCross:
    return TBrushSpec::Hatched(THatchStyle(AStyle - bsHorizontal), AColor);
  default:
    return TBrushSpec::Solid(AColor);
  }
}

TCanvasBrushStyle BrushStyleOf(const TBrushSpec& ABrush) {
  switch (ABrush.Style) {
  case BS_NULL:
    return bsClear;
  case BS_HATCHED:
    // Reverses the subtraction in BrushOfStyle: bsFDiagonal is 4, less bsHorizontal (2) gives
    // hatch 2, and 2 + 2 here gives bsFDiagonal again.
    return TCanvasBrushStyle(int(bsHorizontal) + int(ABrush.Hatch));
  default:
    return bsSolid;
  }
}

void ApplyFontStyle(TFontSpec& AFont, int32_t AStyle) {
  // Both weights are written, so a font that was bold loses it when the bit is absent.
  AFont.Weight = (AStyle & fsBoldBit) ? 700 : 400;
  AFont.Italic = (AStyle & fsItalicBit) != 0;
  AFont.Underline = (AStyle & fsUnderlineBit) != 0;
  AFont.StrikeOut = (AStyle & fsStrikeOutBit) != 0;
}
