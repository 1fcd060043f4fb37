#pragma once
// A 3DFACE entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h).
// From R2000 on each corner defaults to the one before it, a bit leaves out the first corner's
// height when it is zero and another the invisible-edge flags when there are none.
#include <array>
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgFace3DFields {
  std::array<TFPoint, 4> Corners{};
  int32_t Flags = 0;
};

template <class IO> void DescribeFace3D(IO& io, TdwgFace3DFields& F) {
  if (io.Until(acR14)) {
    io.BD3("Corner1", 10, F.Corners[0]);
    io.BD3("Corner2", 11, F.Corners[1]);
    io.BD3("Corner3", 12, F.Corners[2]);
    io.BD3("Corner4", 13, F.Corners[3]);
    io.BS("Flags", 70, F.Flags);
    return;
  }
  bool NoFlags = F.Flags == 0;
  io.B("NoFlags", 0, NoFlags);
  bool ZZero = F.Corners[0].Z == 0;
  io.B("ZZero", 0, ZZero);
  io.RD2("Corner1", 10, F.Corners[0]);
  if (!ZZero) io.RD("Corner1Z", 30, F.Corners[0].Z);
  io.DD3("Corner2", 11, F.Corners[1], F.Corners[0]);
  io.DD3("Corner3", 12, F.Corners[2], F.Corners[1]);
  io.DD3("Corner4", 13, F.Corners[3], F.Corners[2]);
  if (!NoFlags) io.BS("Flags", 70, F.Flags);
}
