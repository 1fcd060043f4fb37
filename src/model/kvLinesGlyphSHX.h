#pragma once
// SHX strokes of line-type glyphs: texts in a style's fonts, shapes of a shape file, and stroke
// points turned into polylines.
#include <cstdint>
#include <string>

#include "fonts/SHXFont.h"
#include "model/kvLines.h"

class TkvDXFStyle;
class TkvSHXFontList;
struct TkvFontParams;

// Polylines of stroke points mapped by AMatrix; a bulged stroke becomes an arc of the engine's
// circle resolution; polylines of fewer than two points are dropped.
void SHXStrokesToPolylines(const TkvSHXPointList& AStrokes, const TFMatrix& AMatrix,
                           TkvGlyphPolylines& APolylines);

// Strokes of a UTF-8 text in the fonts of AStyle (its font-list record, else its primary font by
// name) and its box in font units (Above, Left, Top, Right, Bottom). False when no font or
// nothing drawn.
bool SHXTextStrokes(TkvSHXFontList& AFonts, const TkvDXFStyle& AStyle, const std::string& AText,
                    uint32_t ACodePage, TkvSHXPointList& AStrokes, TkvFontParams& AParams);

// Strokes of shape AShape of the style's shape file, and its box in shape units. False when the
// file itself cannot be had (no other font stands in for a shape file) or has no such shape.
bool SHXShapeStrokes(TkvSHXFontList& AFonts, const TkvDXFStyle& AStyle, uint16_t AShape,
                     TkvSHXPointList& AStrokes, TkvFontParams& AParams);
