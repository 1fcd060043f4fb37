#pragma once
// A DICTIONARY object of a DWG file after the common object data (policies:
// formats/dwg/DWGRecordIO.h). The entries' handles follow the owner's in the handle stream and
// stay with the caller, which reads them relative to the dictionary's own handle.
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgDictionaryFields {
  int32_t NumItems = 0;
  int32_t Cloning = 1;
  int32_t HardOwner = 0;
  // R14's byte, and the one after a cloning flag of 256.
  int32_t Unknown = 0;
  std::vector<std::string> Names;
};

template <class IO> void DescribeDictionary(IO& io, TdwgDictionaryFields& F) {
  io.BL("NumItems", 0, F.NumItems);
  if (io.Until(acR14) && io.From(acR14))
    io.RC("Unknown", 0, F.Unknown);
  else if (io.From(acR2000)) {
    io.BS("Cloning", 281, F.Cloning);
    io.RC("HardOwner", 280, F.HardOwner);
    if (F.Cloning == 256) io.RC("Unknown", 0, F.Unknown);
  }
  // Every entry takes a name and a handle behind the cursor (from R2007 a name alone 16 bits).
  if (F.NumItems > 0) io.Sized(F.Names, F.NumItems, 8);
  for (std::string& Name : F.Names)
    io.T("Name", 3, Name);
}
