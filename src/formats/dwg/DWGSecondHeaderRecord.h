#pragma once
// The second file header of an R2000 DWG file, between its sentinels near the file's end. The
// reader skips it: this lists its layout for the writer and for the list policy. Its locators
// are those of the file header (DWGFileHeaderRecord.h) in other codes; the handles are those of
// the table controls and the main dictionaries.
#include <string_view>
#include <vector>

#include "formats/dwg/DWGFileHeaderRecord.h"
#include "formats/dwg/DWGRecordIO.h"

inline constexpr std::string_view cDWGSecondHeaderHandles[] = {
    "HANDSEED",     "BLOCK_CONTROL", "LAYER_CONTROL",   "STYLE_CONTROL", "LTYPE_CONTROL",
    "VIEW_CONTROL", "UCS_CONTROL",   "VPORT_CONTROL",   "APPID_CONTROL", "DIMSTYLE_CONTROL",
    "VX_CONTROL",   "NAMED_OBJECTS", "ACAD_MLINESTYLE", "ACAD_GROUP"};

struct TdwgSecondHeaderFields {
  uint32_t Size = 0;             // the bytes to the CRC, and 14 more
  uint32_t Address = 0;          // of the begin sentinel
  std::vector<uint8_t> Version;  // "AC1015"
  std::vector<uint8_t> Reserved; // five zeros
  uint8_t Maintenance = 0;
  uint8_t One = 1;
  int32_t Unknown = 0x0617;
  uint16_t CodePage = 0;
  int32_t LocatorCount = 0;
  std::vector<TdwgLocatorFields> Locators;
  int32_t HandleCount = 0;
  std::vector<uint64_t> Handles; // each with its index for code
  std::vector<uint8_t> Junk;     // eight zeros
};

template <class IO> void DescribeDWGSecondHeader(IO& io, TdwgSecondHeaderFields& F) {
  io.RL("Size", 0, F.Size);
  io.BL("Address", 0, F.Address);
  io.Bytes("Version", 0, F.Version, 6);
  io.Bytes("", 0, F.Reserved, 5);
  io.RC("MaintenanceVersion", 0, F.Maintenance);
  io.RC("", 0, F.One);
  io.BS("", 0, F.Unknown);
  io.RS("CodePage", 0, F.CodePage);
  io.BS("LocatorCount", 0, F.LocatorCount);
  io.Sized(F.Locators, F.LocatorCount, 10);
  for (TdwgLocatorFields& L : F.Locators) {
    io.RC("Number", 0, L.Number);
    io.BL("Address", 0, L.Address);
    io.BL("Size", 0, L.Size);
  }
  io.BS("HandleCount", 0, F.HandleCount);
  io.Sized(F.Handles, F.HandleCount, 8);
  for (size_t I = 0; I < F.Handles.size(); ++I)
    io.HR(I < std::size(cDWGSecondHeaderHandles) ? cDWGSecondHeaderHandles[I] : "", 0, F.Handles[I],
          uint8_t(I));
  io.CRC("CRC", 0xC0C1, false);
  io.Bytes("", 0, F.Junk, 8);
}
