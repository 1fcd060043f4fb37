#pragma once
// SOLID and TRACE entities' data of a DWG file, in bit order (policies:
// formats/dwg/DWGRecordIO.h): the corners are two reals each, at the elevation before them.
#include <array>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgSolidFields {
  double Thickness = 0;
  double Elevation = 0;
  std::array<TFPoint, 4> Corners{};
  TFPoint Extrusion{0, 0, 1};
};

template <class IO> void DescribeSolid(IO& io, TdwgSolidFields& F) {
  io.BT("Thickness", 39, F.Thickness);
  io.BD("Elevation", 38, F.Elevation);
  io.RD2("Corner1", 10, F.Corners[0]);
  io.RD2("Corner2", 11, F.Corners[1]);
  io.RD2("Corner3", 12, F.Corners[2]);
  io.RD2("Corner4", 13, F.Corners[3]);
  io.BE("Extrusion", 210, F.Extrusion);
}
