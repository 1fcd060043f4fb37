#pragma once
// The auxiliary header of an R2000 DWG file, which follows the file header. The reader skips it:
// this lists its layout for the writer and for the list policy.
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgAuxHeaderFields {
  std::vector<uint8_t> Signature; // FF 77 01
  int32_t Version = 0;            // 23 for R2000
  int32_t Maintenance = 0;
  uint32_t Saves = 1;
  uint32_t Unknown1 = 0xFFFFFFFF;
  int32_t SavesPart1 = 1, SavesPart2 = 0;
  uint32_t Unknown2 = 0;
  int32_t WrittenVersion = 0, WrittenMaintenance = 0;
  int32_t SavedVersion = 0, SavedMaintenance = 0;
  int32_t Unknown3 = 5, Unknown4 = 2195, Unknown5 = 5, Unknown6 = 2195, Unknown7 = 0, Unknown8 = 1;
  std::vector<uint8_t> Reserved1; // five RL of 0
  uint32_t CreatedDay = 0, CreatedMs = 0;
  uint32_t UpdatedDay = 0, UpdatedMs = 0;
  uint32_t HandSeed = 0; // 0xFFFFFFFF when it does not fit
  uint32_t PlotStamp = 0;
  int32_t Unknown9 = 0, Unknown10 = 1;
  std::vector<uint8_t> Reserved2; // three RL of 0
  uint32_t Unknown11 = 1;
  std::vector<uint8_t> Reserved3; // four RL of 0
};

template <class IO> void DescribeDWGAuxHeader(IO& io, TdwgAuxHeaderFields& F) {
  io.Bytes("Signature", 0, F.Signature, 3);
  io.RS("Version", 0, F.Version);
  io.RS("MaintenanceVersion", 0, F.Maintenance);
  io.RL("Saves", 0, F.Saves);
  io.RL("", 0, F.Unknown1);
  io.RS("SavesPart1", 0, F.SavesPart1);
  io.RS("SavesPart2", 0, F.SavesPart2);
  io.RL("", 0, F.Unknown2);
  io.RS("WrittenVersion", 0, F.WrittenVersion);
  io.RS("WrittenMaintenanceVersion", 0, F.WrittenMaintenance);
  io.RS("SavedVersion", 0, F.SavedVersion);
  io.RS("SavedMaintenanceVersion", 0, F.SavedMaintenance);
  io.RS("", 0, F.Unknown3);
  io.RS("", 0, F.Unknown4);
  io.RS("", 0, F.Unknown5);
  io.RS("", 0, F.Unknown6);
  io.RS("", 0, F.Unknown7);
  io.RS("", 0, F.Unknown8);
  io.Bytes("", 0, F.Reserved1, 20);
  io.RL("TDCREATE", 40, F.CreatedDay);
  io.RL("TDCREATE", 40, F.CreatedMs);
  io.RL("TDUPDATE", 40, F.UpdatedDay);
  io.RL("TDUPDATE", 40, F.UpdatedMs);
  io.RL("HANDSEED", 5, F.HandSeed);
  io.RL("PlotStamp", 0, F.PlotStamp);
  io.RS("", 0, F.Unknown9);
  io.RS("", 0, F.Unknown10);
  io.Bytes("", 0, F.Reserved2, 12);
  io.RL("", 0, F.Unknown11);
  io.Bytes("", 0, F.Reserved3, 16);
}
