#pragma once
// An ELLIPSE entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h):
// centre and major axis in world coordinates, the parameters in radians.
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgEllipseFields {
  TFPoint Center;
  TFPoint MajorAxis;
  TFPoint Extrusion{0, 0, 1};
  double Ratio = 1;
  double StartAngle = 0;
  double EndAngle = 0;
};

template <class IO> void DescribeEllipse(IO& io, TdwgEllipseFields& F) {
  io.BD3("Center", 10, F.Center);
  io.BD3("MajorAxis", 11, F.MajorAxis);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.BD("Ratio", 40, F.Ratio);
  io.BD("StartAngle", 41, F.StartAngle);
  io.BD("EndAngle", 42, F.EndAngle);
}
