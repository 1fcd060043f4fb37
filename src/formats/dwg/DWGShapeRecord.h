#pragma once
// A SHAPE entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h), angles
// in radians. The text style that holds the shape is a handle after it.
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgShapeFields {
  TFPoint Point;
  double Height = 0;
  double Rotation = 0;
  double Scale = 1;
  double ObliqueAngle = 0;
  double Thickness = 0;
  int32_t ShapeNumber = 0;
  TFPoint Extrusion{0, 0, 1};
};

template <class IO> void DescribeShape(IO& io, TdwgShapeFields& F) {
  io.BD3("Point", 10, F.Point);
  io.BD("Height", 40, F.Height);
  io.BD("Rotation", 50, F.Rotation);
  io.BD("Scale", 41, F.Scale);
  io.BD("ObliqueAngle", 51, F.ObliqueAngle);
  io.BD("Thickness", 39, F.Thickness);
  io.BS("ShapeNumber", 0, F.ShapeNumber);
  io.BD3("Extrusion", 210, F.Extrusion);
}
