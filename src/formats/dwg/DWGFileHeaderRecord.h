#pragma once
// The file header of a DWG file up to R2000 (25 bytes), then its section locators, 9 bytes
// each. From R2004 the header only shares its first 21 bytes; byte 0x18 starts the security
// flags, and the locators come from the container (readers/cad/dwg/DWG2004Container.cpp), laid
// out as here. The header's CRC and end sentinel follow the locators; the reader reads neither.
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgLocatorFields {
  uint8_t Number = 0;
  uint32_t Address = 0;
  uint32_t Size = 0;
};

struct TdwgFileHeaderFields {
  std::vector<uint8_t> Version;  // "AC1015"
  std::vector<uint8_t> Reserved; // five zeros
  uint8_t Maintenance = 0;
  uint8_t One = 1;
  uint32_t PreviewAddress = 0;
  uint8_t AppVersion = 0;
  uint8_t AppMaintenance = 0;
  uint16_t CodePage = 0;
  int32_t LocatorCount = 0;
  std::vector<uint8_t> Gap; // R2004 on: three bytes
  uint8_t Security = 0;     // R2004 on: the flags' first byte, not 0 when a password locks the file
};

// The 25 bytes before the locators.
template <class IO> void DescribeDWGFileHeader(IO& io, TdwgFileHeaderFields& F) {
  io.Bytes("Version", 0, F.Version, 6);
  io.Bytes("", 0, F.Reserved, 5);
  io.RC("MaintenanceVersion", 0, F.Maintenance);
  io.RC("", 0, F.One);
  io.RL("PreviewAddress", 0, F.PreviewAddress);
  io.RC("AppVersion", 0, F.AppVersion);
  io.RC("AppMaintenanceVersion", 0, F.AppMaintenance);
  io.RS("CodePage", 0, F.CodePage);
  if (io.Until(acR2000)) {
    io.RL("LocatorCount", 0, F.LocatorCount);
  } else {
    io.Bytes("", 0, F.Gap, 3);
    io.RC("SecurityFlags", 0, F.Security);
  }
}

template <class IO> void DescribeDWGLocator(IO& io, TdwgLocatorFields& L) {
  io.RC("Number", 0, L.Number);
  io.RL("Address", 0, L.Address);
  io.RL("Size", 0, L.Size);
}
