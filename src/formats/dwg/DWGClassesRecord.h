#pragma once
// The classes section of a DWG file: after its sentinel the size, the head (R2004 on), the
// classes one after another to the size's end, then the CRC (RS, seeded 0xC0C1, not read) and
// the end sentinel. From R2007 the texts lie in a string stream at the data's end (the head's
// Bits locate it); before they are in line.
#include <string>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgClassesHeadFields {
  uint32_t Size = 0; // the bytes after the size fields, to the CRC
  // R2010 files of a maintenance release after 3: a second RL, 0 in a readable file.
  bool LongSize = false;
  uint32_t SizeHigh = 0;
  uint32_t Bits = 0; // R2007 on: the bits from this field to the string stream's end
  int32_t MaxNumber = 0;
  uint8_t Unknown1 = 0, Unknown2 = 0;
  bool Unknown3 = false;
};

struct TdwgClassFields {
  int32_t Number = 0;
  int32_t Proxy = 0;
  std::string App;
  std::string ClassName;
  std::string DXFName;
  bool WasZombie = false;
  int32_t ItemClassId = 0; // dtClassEntityItem or dtClassObjectItem
  int32_t InstanceCount = 0;
  int32_t DwgVersion = 0;
  int32_t MaintenanceVersion = 0;
  int32_t Unknown1 = 0, Unknown2 = 0;
};

template <class IO> void DescribeDWGClassesSize(IO& io, TdwgClassesHeadFields& F) {
  io.RL("Size", 0, F.Size);
  if (F.LongSize) io.RL("SizeHigh", 0, F.SizeHigh);
}

// What comes between the size and the classes; the size and the string stream count from its
// start.
template <class IO> void DescribeDWGClassesHead(IO& io, TdwgClassesHeadFields& F) {
  if (io.From(acR2007)) io.RL("Bits", 0, F.Bits);
  if (io.From(acR2004)) {
    io.BS("MaxClassNumber", 0, F.MaxNumber);
    io.RC("", 0, F.Unknown1);
    io.RC("", 0, F.Unknown2);
    io.B("", 0, F.Unknown3);
  }
}

template <class IO> void DescribeDWGClass(IO& io, TdwgClassFields& F) {
  io.BS("ClassNumber", 0, F.Number);
  io.BS("ProxyFlags", 90, F.Proxy);
  io.T("AppName", 3, F.App);
  io.T("ClassName", 2, F.ClassName);
  io.T("DXFName", 1, F.DXFName);
  io.B("WasZombie", 280, F.WasZombie);
  io.BS("ItemClassId", 281, F.ItemClassId);
  if (io.From(acR2004)) {
    io.BL("InstanceCount", 91, F.InstanceCount);
    io.BS("DwgVersion", 0, F.DwgVersion);
    io.BS("MaintenanceVersion", 0, F.MaintenanceVersion);
    io.BL("", 0, F.Unknown1);
    io.BL("", 0, F.Unknown2);
  }
}
