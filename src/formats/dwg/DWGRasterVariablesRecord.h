#pragma once
// A RASTERVARIABLES object of a DWG file after the common object data (policies:
// formats/dwg/DWGRecordIO.h).
#include "formats/dwg/DWGRecordIO.h"

struct TdwgRasterVariablesFields {
  int32_t ClassVersion = 0;
  int32_t DisplayFrame = 0;
  // 1 for high quality.
  int32_t Quality = 1;
  int32_t Units = 0;
};

template <class IO> void DescribeRasterVariables(IO& io, TdwgRasterVariablesFields& F) {
  io.BL("ClassVersion", 90, F.ClassVersion);
  io.BS("DisplayFrame", 70, F.DisplayFrame);
  io.BS("Quality", 71, F.Quality);
  io.BS("Units", 72, F.Units);
}
