#pragma once
// The glyphs of the text and shape elements of line-type patterns: SHX strokes or TrueType
// outlines, placed by the element's offset, rotation and size, in pattern units.
#include <cstdint>

#include "model/kvLines.h"

// The builder the pattern engine calls for a text or shape element (see TkvLinesGlyphBuilder).
// False, with nothing filled, when no font can give the glyph.
bool BuildLinesGlyph(const TkvLTypeElement& AElement, TkvDXFConverter* AConverter,
                     TkvGlyphPolylines& APolylines, TFRect& ABox, uint8_t& AKind);

// Registers BuildLinesGlyph with the pattern engine; the document-model start-up calls it.
void kvLinesGlyphInitialize();
