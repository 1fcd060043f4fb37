#pragma once
// A WIPEOUTVARIABLES object of a DWG file after the common object data (policies:
// formats/dwg/DWGRecordIO.h).
#include "formats/dwg/DWGRecordIO.h"

struct TdwgWipeoutVariablesFields {
  int32_t DisplayFrame = 1;
};

template <class IO> void DescribeWipeoutVariables(IO& io, TdwgWipeoutVariablesFields& F) {
  io.BL("DisplayFrame", 70, F.DisplayFrame);
}
