#pragma once
// A LAYER table entry of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h): up to R14
// four bits, from R2000 one BS that adds plotting and the line weight's index.
#include "formats/dwg/DWGRecordIO.h"

struct TdwgLayerFields {
  bool Frozen = false;
  bool Off = false;
  bool FrozenInNew = false;
  bool Locked = false;
  bool Plotting = true;
  int32_t LineWeightIndex = 0;
  TkvColorCAD Color{acIndexColor, 7, {}};
};

template <class IO> void DescribeLayer(IO& io, TdwgLayerFields& F) {
  if (io.Until(acR14)) {
    io.B("Frozen", 70, F.Frozen);
    io.B("Off", 62, F.Off);
    io.B("FrozenInNew", 70, F.FrozenInNew);
    io.B("Locked", 70, F.Locked);
  } else {
    int32_t Bits = (F.Frozen ? 1 : 0) | (F.Off ? 2 : 0) | (F.FrozenInNew ? 4 : 0) |
                   (F.Locked ? 8 : 0) | (F.Plotting ? 16 : 0) | (F.LineWeightIndex & 0x1F) << 5;
    io.BS("Flags", 70, Bits);
    F.Frozen = Bits & 1;
    F.Off = Bits & 2;
    F.FrozenInNew = Bits & 4;
    F.Locked = Bits & 8;
    F.Plotting = Bits & 16;
    F.LineWeightIndex = (Bits >> 5) & 0x1F;
  }
  io.CMC("Color", 62, F.Color);
}
