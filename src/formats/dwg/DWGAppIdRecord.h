#pragma once
// An APPID table entry of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h).
#include "formats/dwg/DWGRecordIO.h"

struct TdwgAppIdFields {
  int32_t Unknown = 0;
};

template <class IO> void DescribeAppId(IO& io, TdwgAppIdFields& F) {
  io.RC("Unknown", 71, F.Unknown);
}
