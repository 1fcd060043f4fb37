/*
 * Turns the text or shape of a line type element into polylines in pattern units, together with
 * their box. BuildLinesGlyph sends shapes to the SHX strokes and texts to SHX strokes or TrueType
 * outlines, depending on the style and the converter. Each path first works out the glyph's place,
 * then puts scale, rotation and offset into one matrix for the outlines. The result goes to the
 * engine in TkvLines::Loaded, so the builder has to be registered before patterns are prepared.
 */
#include "model/kvLinesGlyph.h"

#include <algorithm>
#include <cmath>

#include "fonts/SHXFontList.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFConv.h"
#include "model/entities/TextStyle.h"
#include "model/kvLinesGlyphSHX.h"
#include "model/kvLinesGlyphTTF.h"
#include "platform/Text.h"

namespace {

// Where and how a glyph sits: the element's offset, rotation and height, the style's mirror
// flags and the document's Y axis.
struct TGlyphPlace {
  TFPoint Offset;
  double Rotation = 0; // degrees
  double Height = 0;
  double XSign = 1, YSign = 1;
  // When false, TextMatrix flips the glyph's Y before turning it; without a converter it stays
  // true.
  bool Crossover = true;
};

// Glyph units scaled by AUnit, then the text's base matrix, turn, mirror and offset.
TFMatrix TextMatrix(const TGlyphPlace& P, double AUnit) {
  TFMatrix M = MakeScaleMatrix(AUnit, AUnit, 1);
  if (!P.Crossover) M = MultiplyMatrices(M, MakeScaleMatrix(1, -1, 1));
  // A mirror in one axis, applied afterwards, reverses the sense of a turn, so the angle is
  // negated beforehand: 30 degrees with only XSign at -1 turns by -30, and the mirrored text still
  // runs at 30. With both signs at -1 the angle stays.
  M = MultiplyMatrices(M, MakeRotationMatrixZ(P.XSign * P.YSign * P.Rotation));
  return MultiplyMatrices(M, MakeScaleOffsetMatrix({P.XSign, P.YSign, 1}, P.Offset));
}

TkvDXFStyle* StyleOf(const TkvLTypeElement& E) {
  // Also nullptr when the link leads to something other than a text style; TextGlyph tells that
  // case from a missing style by looking at E.Style.
  return E.Style ? dynamic_cast<TkvDXFStyle*>(E.Style) : nullptr;
}

TGlyphPlace PlaceOf(const TkvLTypeElement& E, const TkvDXFStyle* AStyle,
                    const TkvDXFConverter* AConverter) {
  TGlyphPlace P;
  P.Offset = {E.XOffset, E.YOffset, 0};
  P.Rotation = E.Rotation;
  // A style's fixed height is the glyph's height at scale 1.
  const double Fixed = AStyle ? double(AStyle->GetFixedHeight()) : 0;
  // A fixed height of 0.2 with scale 0.5 gives 0.1; without a fixed height the scale itself is the
  // height.
  P.Height = Fixed != 0 ? Fixed * E.Scale : E.Scale;
  if (AStyle) {
    P.YSign = AStyle->GetUpsideDown() ? -1 : 1;
    P.XSign = AStyle->GetBackward() ? -1 : 1;
  }
  if (AConverter) P.Crossover = AConverter->GetIsCrossoverMatrix();
  return P;
}

bool UsablePlace(const TGlyphPlace& P) {
  // Turns down a height of 0, which an element with scale 0 gets, and values that are not finite
  // before they reach a matrix.
  return std::isfinite(P.Height) && P.Height > 0 && std::isfinite(P.Rotation) &&
         std::isfinite(P.Offset.X) && std::isfinite(P.Offset.Y);
}

TkvSHXFontList* SHXFontsOf(TkvDXFConverter* AConverter) {
  return AConverter ? AConverter->GetSHXFonts() : nullptr;
}

uint32_t CodePageOf(const TkvDXFConverter* AConverter) {
  return AConverter ? uint32_t(std::max<int32_t>(AConverter->GetCodePage(), 0)) : 0;
}

bool ShapeGlyph(const TkvLTypeElement& E, TkvDXFConverter* AConverter, TkvGlyphPolylines& APolys,
                TFRect& ABox) {
  const TkvDXFStyle* Style = StyleOf(E);
  TkvSHXFontList* Fonts = SHXFontsOf(AConverter);
  // The style selects the shape's font and the converter supplies the fonts, so without a
  // converter no shape can be built.
  if (!Style || !Fonts) return false;
  const TGlyphPlace P = PlaceOf(E, Style, AConverter);
  if (!UsablePlace(P)) return false;
  TkvSHXPointList Strokes;
  TkvFontParams Params;
  if (!SHXShapeStrokes(*Fonts, *Style, E.ShapeNumber, Strokes, Params)) return false;
  // Shape units are drawing units at height 1; shapes are neither mirrored nor flipped.
  TFMatrix M = MakeScaleMatrix(P.Height, P.Height, 1);
  M = MultiplyMatrices(M, MakeRotationMatrixZ(P.Rotation));
  M = MultiplyMatrices(M, MakeTranslationMatrixByPoint(P.Offset));
  SHXStrokesToPolylines(Strokes, M, APolys);
  if (APolys.empty()) return false;
  // The box comes from the extents in Params, not from the strokes, and takes the same matrix to
  // stay in line with them.
  ABox = TransformBoxCopy({Params.Left, Params.Top, 0, Params.Right, Params.Bottom, 0}, M);
  return true;
}

bool SHXTextGlyph(const TkvLTypeElement& E, const TkvDXFStyle& AStyle, TkvDXFConverter* AConverter,
                  const TGlyphPlace& P, TkvGlyphPolylines& APolys, TFRect& ABox) {
  TkvSHXFontList* Fonts = SHXFontsOf(AConverter);
  if (!Fonts) return false;
  TkvSHXPointList Strokes;
  TkvFontParams Params;
  if (!SHXTextStrokes(*Fonts, AStyle, E.Text, CodePageOf(AConverter), Strokes, Params))
    return false;
  // Scales so that Params.Above comes out at the wanted height: Above 20 and height 0.1 give a
  // factor of 0.005.
  const TFMatrix M = TextMatrix(P, P.Height / Params.Above);
  SHXStrokesToPolylines(Strokes, M, APolys);
  if (APolys.empty()) return false;
  ABox = TransformBoxCopy({Params.Left, Params.Top, 0, Params.Right, Params.Bottom, 0}, M);
  return true;
}

bool TTFTextGlyph(const TkvLTypeElement& E, const TkvDXFStyle* AStyle, const TGlyphPlace& P,
                  TkvGlyphPolylines& APolys, TFRect& ABox) {
  std::string Face;
  uint8_t FontStyles = 0;
  TTFFaceOfStyle(AStyle, Face, FontStyles);
  const std::u16string Text = Utf8ToUtf16(E.Text);
  const double K = TTFUnitScale(Face, FontStyles, Text);
  if (K <= 0) return false;
  return TTFTextOutlines(Face, FontStyles, Text, TextMatrix(P, P.Height * K), APolys, ABox);
}

bool TextGlyph(const TkvLTypeElement& E, TkvDXFConverter* AConverter, TkvGlyphPolylines& APolys,
               TFRect& ABox, uint8_t& AKind) {
  const TkvDXFStyle* Style = StyleOf(E);
  // A style link that did not resolve to a text style names no font at all.
  if (E.Text.empty() || (E.Style && !Style)) return false;
  const TGlyphPlace P = PlaceOf(E, Style, AConverter);
  if (!UsablePlace(P)) return false;
  // An SHX text whose fonts cannot be had stays without glyph: a substitute face would show
  // another font than the line type asks for.
  if (Style && !StyleIsTrueType(Style) && AConverter && AConverter->GetUseSHXFonts()) {
    AKind = 1;
    return SHXTextGlyph(E, *Style, AConverter, P, APolys, ABox);
  }
  // Reached without a style, with a TrueType style, and with an SHX style when there is no
  // converter or it does not use SHX fonts.
  AKind = 2;
  return TTFTextGlyph(E, Style, P, APolys, ABox);
}

} // namespace

bool BuildLinesGlyph(const TkvLTypeElement& AElement, TkvDXFConverter* AConverter,
                     TkvGlyphPolylines& APolylines, TFRect& ABox, uint8_t& AKind) {
  // Works on locals, so the caller's arguments stay untouched when building fails. Kind starts at
  // 1 because shapes are SHX strokes and ShapeGlyph does not report a kind.
  TkvGlyphPolylines Polys;
  TFRect Box = BadFRect;
  uint8_t Kind = 1;
  bool Done = false;
  // Text wins when both bits are set.
  if (AElement.ComplexType & 2)
    Done = TextGlyph(AElement, AConverter, Polys, Box, Kind);
  else if (AElement.ComplexType & 4)
    Done = ShapeGlyph(AElement, AConverter, Polys, Box);
  if (!Done || Polys.empty() || IsBadFRect(Box)) return false;
  APolylines = std::move(Polys);
  ABox = Box;
  AKind = Kind;
  return true;
}

void kvLinesGlyphInitialize() {
  SetLinesGlyphBuilder(BuildLinesGlyph);
}
