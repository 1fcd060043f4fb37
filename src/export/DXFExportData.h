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

// One drawing record. The variant part of the record's layout is kept as separate fields: each
// operation reads those it names.
struct TdxfExportData {
  uint16_t Tag = 0;
  uint16_t Count = 0; // point lists in Points (polygons, boundaries)
  uint8_t Flags = 0;  // closed polyline, italic text, solid hatch
  uint8_t Style = 0;  // TkvHatchStyle
  uint8_t SelfType = 0;
  uint32_t Color = 0; // COLORREF or a special value of ColorToDXF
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
