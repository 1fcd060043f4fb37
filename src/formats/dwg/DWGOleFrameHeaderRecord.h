#pragma once
// The 128 bytes that open the data of an OLE2FRAME (formats/dwg/DWGOle2FrameRecord.h), in DWG and
// in DXF alike: the frame's four corners from the upper left, its number, whether it lies in
// paper space (stored inverted) and its aspect.
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgOleFrameHeaderFields {
  int32_t Signature = 0x5580;
  TFPoint Corners[4]; // upper left, upper right, lower right, lower left
  uint32_t FrameId = 0;
  uint32_t TileMode = 0; // the frame's tile-mode descriptor exclusive-or 1
  uint32_t Unknown1 = 256, Unknown2 = 2;
  int32_t Unknown3 = 1;
  uint32_t Unknown4 = 0;
  uint32_t Aspect = 0;
  uint32_t ObjectSize = 0; // the bytes after the header
};

template <class IO> void DescribeOleFrameHeader(IO& io, TdwgOleFrameHeaderFields& F) {
  io.RS("Signature", 0, F.Signature);
  for (TFPoint& P : F.Corners)
    io.RD3("Corner", 0, P);
  io.RL("FrameId", 0, F.FrameId);
  io.RL("TileMode", 0, F.TileMode);
  io.RL("", 0, F.Unknown1);
  io.RL("", 0, F.Unknown2);
  io.RS("", 0, F.Unknown3);
  io.RL("", 0, F.Unknown4);
  io.RL("Aspect", 0, F.Aspect);
  io.RL("ObjectSize", 0, F.ObjectSize);
}
