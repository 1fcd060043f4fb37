#pragma once
// The drawing record of the metafile-to-DXF converter and its enumerations: every Add* caller
// (the metafile player or a program) fills one and the converter copies it into a figure.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"

enum class TkvAutoCADVersion : uint8_t { R14, R2000 };

enum TkvArcType : uint8_t { atCircle, atEllipse };

// Hatch boundary types of the record's SelfType.
enum TkvHatchBoundaryType : uint8_t { hbtPolyPolyline, hbtSpline, hbtCircle, hbtEllipse };

using TkvExpPointList = std::vector<TFPoint>;

enum TkvHatchIslandDetectionStyle : uint8_t { hidsNormal, hidsOuter, hidsIgnore };
enum TkvHatchPatternType : uint8_t { hptUserDefined, hptPredefined, hptCustom };

// One line of a hatch pattern: angle in degrees, base point, offset and the dash lengths.
struct TkvExpHatchPatternLine {
  float Angle = 0;
  float BaseX = 0, BaseY = 0, OffsetX = 0, OffsetY = 0;
  std::vector<float> Dashes;
};

// The dimension kinds a caller may give in SelfType; every dimension is written aligned.
enum TkvExpDimensionType : uint8_t {
  dtRotated,
  dtAligned,
  dtAngular,
  dtDiameter,
  dtRadius,
  dtAngular3Point,
  dtOrdinate
};

// The look of a dimension: arrow kinds (indexes of the arrow block names), the arrow blocks'
// record handles and the sizes.
struct TkvDimensionStyle {
  uint8_t Arrow1 = 0, Arrow2 = 0;
  int32_t ArrowBlock1 = 0, ArrowBlock2 = 0;
  float ArrowSize = 0.18f, ExtLineExt = 0.18f, ExtLineOffset = 0.0625f, TextHeight = 0.18f,
        TextOffset = 0.09f;
};

// One drawing record. The variant part of the record's layout is kept as separate fields: each
// operation reads those it names.
struct TdxfExportData {
  uint16_t Tag = 0;
  uint16_t Count = 0; // point lists in Points (polygons, boundaries)
  uint8_t Flags = 0;  // closed polyline, italic text, solid hatch
  uint8_t Style = 0;  // TkvHatchStyle
  uint8_t SelfType = 0;
  uint32_t Color = 0; // COLORREF or a special value of ColorToDXF
  // a TkvExpDXFTextStyle of a text, a TkvDimensionStyle of a dimension
  void* StyleObject = nullptr;
  float Thickness = 0;
  float Rotation = 0;
  float GlobalWidth = 0;
  std::string Text;
  TFPoint Point, Point1, Point2, Point3;
  // arcs and circles
  float Radius = 0, StartAngle = 0, EndAngle = 0;
  // inserts and hatches
  uintptr_t Block = 0;
  TFPoint Scale;
  // texts
  uint8_t HAlign = 0, VAlign = 0;
  float RWidth = 0, RHeight = 0, FHeight = 0, FScale = 0;
  // point lists
  std::vector<TkvExpPointList> Points;
};
