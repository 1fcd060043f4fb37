#pragma once
// CIRCLE and ARC entities' data of a DWG file, in bit order (policies:
// formats/dwg/DWGRecordIO.h); an arc is a circle with its angles, in radians, after it.
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgCircleFields {
  TFPoint Center;
  double Radius = 0;
  double Thickness = 0;
  TFPoint Extrusion{0, 0, 1};
};

struct TdwgArcFields : TdwgCircleFields {
  double StartAngle = 0;
  double EndAngle = 0;
};

template <class IO> void DescribeCircle(IO& io, TdwgCircleFields& F) {
  io.BD3("Center", 10, F.Center);
  io.BD("Radius", 40, F.Radius);
  io.BT("Thickness", 39, F.Thickness);
  io.BE("Extrusion", 210, F.Extrusion);
}

template <class IO> void DescribeArc(IO& io, TdwgArcFields& F) {
  DescribeCircle(io, F);
  io.BD("StartAngle", 50, F.StartAngle);
  io.BD("EndAngle", 51, F.EndAngle);
}
