#pragma once
// A POINT entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h).
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgPointFields {
  TFPoint Point;
  double Thickness = 0;
  TFPoint Extrusion{0, 0, 1};
  // In radians; the document keeps none.
  double XAxisAngle = 0;
};

template <class IO> void DescribePoint(IO& io, TdwgPointFields& F) {
  io.BD3("Point", 10, F.Point);
  io.BT("Thickness", 39, F.Thickness);
  io.BE("Extrusion", 210, F.Extrusion);
  io.BD("XAxisAngle", 50, F.XAxisAngle);
}
