#pragma once
// TrueType outlines of line-type text glyphs.
#include <cstdint>
#include <string>

#include "model/kvLines.h"

class TkvDXFStyle;

// The face a text of the style is drawn with when it is not drawn with SHX fonts, and the
// TmvFontStyles byte of that face. Without a style, texts use "Arial".
void TTFFaceOfStyle(const TkvDXFStyle* AStyle, std::string& AFace, uint8_t& AFontStyles);
// True when texts of the style are TrueType texts (a face, or a primary font file that is not
// SHX).
bool StyleIsTrueType(const TkvDXFStyle* AStyle);

// The glyph set's scale from its cell units to a text of height 1; 0 when the face cannot be
// opened. Makes the set and the text's glyphs on the way.
double TTFUnitScale(const std::string& AFace, uint8_t AFontStyles, const std::u16string& AText);
// Outlines of the text under AMatrix (glyph cell units to pattern units) and their box.
bool TTFTextOutlines(const std::string& AFace, uint8_t AFontStyles, const std::u16string& AText,
                     const TFMatrix& AMatrix, TkvGlyphPolylines& APolylines, TFRect& ABox);
