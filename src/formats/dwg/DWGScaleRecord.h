#pragma once
// A SCALE object of a DWG file after the common object data (policies:
// formats/dwg/DWGRecordIO.h).
#include <string>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgScaleFields {
  // Always 0.
  int32_t Unknown = 0;
  std::string Name;
  double PaperUnits = 1;
  double DrawingUnits = 1;
  bool UnitScale = false;
};

template <class IO> void DescribeScale(IO& io, TdwgScaleFields& F) {
  io.BS("Unknown", 70, F.Unknown);
  io.T("Name", 300, F.Name);
  io.BD("PaperUnits", 140, F.PaperUnits);
  io.BD("DrawingUnits", 141, F.DrawingUnits);
  io.B("UnitScale", 290, F.UnitScale);
}
