#pragma once
// The head every table entry of a DWG file starts with: its name and flags (policies:
// formats/dwg/DWGRecordIO.h). Before R2007 the flags are two bits around the index of the entry's
// external reference; from R2007 one BS.
#include <string>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgTableEntryFields {
  std::string Name;
  // Of the bits before R2007 only 16 (from an external reference) and 64 (referenced).
  int32_t Flags = 0;
  int32_t XrefIndex = 0;
};

template <class IO> void DescribeTableEntry(IO& io, TdwgTableEntryFields& F) {
  io.T("Name", 2, F.Name);
  if (io.From(acR2007)) {
    io.BS("Flags", 70, F.Flags);
    return;
  }
  bool Referenced = (F.Flags & 64) != 0;
  io.B("Referenced", 70, Referenced);
  io.BS("XrefIndex", 0, F.XrefIndex);
  bool XrefDependent = (F.Flags & 16) != 0;
  io.B("XrefDependent", 70, XrefDependent);
  F.Flags = (Referenced ? 64 : 0) | (XrefDependent ? 16 : 0);
}
