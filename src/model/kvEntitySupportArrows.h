#pragma once
// Dimension arrowheads: the geometry of each arrow type and the arrow fields of a dimension
// style.
#include <cstdint>
#include <vector>

#include "foundation/kvRecords.h"

struct TkvDimStyle;

// One entity of an arrow block, in arrow units: tip at the origin, pointing towards +X.
enum TkvArrowPrimitiveKind : uint8_t { apLine, apCircle, apArc, apPolyline, apSolid };
struct TkvArrowPrimitive {
  TkvArrowPrimitiveKind Kind = apLine;
  // Line: P[0]-P[1]. Solid: P[0..3] in the order of its four points. Circle and arc: centre P[0].
  // Polyline: closed, P[0..Count-1] each with Bulge.
  TFPoint P[4];
  int32_t Count = 0;
  double Radius = 0;
  double StartAngle = 0; // degrees
  double EndAngle = 0;
  double Width = 0; // constant width of a polyline
  double Bulge = 0;
};

// The head of the arrow type followed by its tail line, if it has one. Types above 20 and 19
// give the closed filled head; 20 gives nothing.
std::vector<TkvArrowPrimitive> GetArrowPrimitives(uint8_t AArrowType);

// ASeparate when the style draws separate arrows ($DIMSAH), else ACommon ($DIMBLK).
uint8_t SelectArrowType(bool ASeparateArrows, uint8_t ACommon, uint8_t ASeparate);
// Keep Sah, Arrows.Blk, Blk1 and Blk2 consistent when one arrow changes: equal arrows mean one
// common arrow.
uint8_t SetArrow1Type(uint8_t AType, TkvDimStyle& ADimStyle);
uint8_t SetArrow2Type(uint8_t AType, TkvDimStyle& ADimStyle);

class TkvDXFConverter;
class TkvDXFBlock;
// Fills ABlock with the arrowhead of that type as entities (colour and line weight by block),
// each announced through the document's OnCreate and loaded.
void AddArrowEntities(TkvDXFConverter* AConverter, TkvDXFBlock* ABlock, uint8_t AArrowType);
