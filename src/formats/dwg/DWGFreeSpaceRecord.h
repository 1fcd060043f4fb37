#pragma once
// The object free-space section of an R2000 DWG file. The reader skips it: this lists its layout
// for the writer and for the list policy.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgFreeSpaceFields {
  uint32_t Unknown1 = 0;
  uint32_t ObjectCount = 0; // about as many as the objects
  uint32_t UpdatedDay = 0, UpdatedMs = 0;
  uint32_t ObjectsAddress = 0; // the objects section's offset in the file
  int32_t ChunkCount = 4;
  std::vector<uint8_t> Chunks; // four RL pairs
};

template <class IO> void DescribeDWGFreeSpace(IO& io, TdwgFreeSpaceFields& F) {
  io.RL("", 0, F.Unknown1);
  io.RL("ObjectCount", 0, F.ObjectCount);
  io.RL("TDUPDATE", 40, F.UpdatedDay);
  io.RL("TDUPDATE", 40, F.UpdatedMs);
  io.RL("ObjectsAddress", 0, F.ObjectsAddress);
  io.RC("ChunkCount", 0, F.ChunkCount);
  io.Bytes("Chunks", 0, F.Chunks, 32);
}
