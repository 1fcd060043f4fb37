#pragma once
// An OLE2FRAME entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h).
// The data open with a header of 128 bytes (the frame's corners, its aspect) that the callers
// make and take apart; a size short of the header leaves out everything after it.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgOle2FrameFields {
  int16_t Type = 0;
  int16_t Mode = 0;
  int32_t DataSize = 0;
  std::vector<uint8_t> Data;
  uint8_t Trailer = 1;
};

constexpr int32_t cOle2FrameHeaderSize = 128;

template <class IO> void DescribeOle2Frame(IO& io, TdwgOle2FrameFields& F) {
  io.BS("Type", 71, F.Type);
  if (io.From(acR2000)) io.BS("Mode", 72, F.Mode);
  io.BL("DataSize", 90, F.DataSize);
  if (F.DataSize < cOle2FrameHeaderSize) return;
  io.Sized(F.Data, F.DataSize, 8);
  for (uint8_t& B : F.Data)
    io.RC("Data", 310, B);
  if (io.From(acR2000)) io.RC("Trailer", 0, F.Trailer);
}
