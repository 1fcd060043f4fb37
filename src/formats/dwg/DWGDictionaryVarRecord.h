#pragma once
// A DICTIONARYVAR object of a DWG file after the common object data (policies:
// formats/dwg/DWGRecordIO.h).
#include <string>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgDictionaryVarFields {
  int32_t Schema = 0;
  std::string Value;
};

template <class IO> void DescribeDictionaryVar(IO& io, TdwgDictionaryVarFields& F) {
  io.RC("Schema", 280, F.Schema);
  io.T("Value", 1, F.Value);
}
