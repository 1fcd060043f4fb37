#pragma once
// A LINE entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h). From
// R2000 on each end point's coordinate follows the start's as a default, and a bit leaves out
// the heights when both are zero.
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgLineFields {
  TFPoint Start, End;
  double Thickness = 0;
  TFPoint Extrusion{0, 0, 1};
};

template <class IO> void DescribeLine(IO& io, TdwgLineFields& F) {
  if (io.Until(acR14)) {
    io.BD3("Start", 10, F.Start);
    io.BD3("End", 11, F.End);
  } else {
    bool ZZero = F.Start.Z == 0 && F.End.Z == 0;
    io.B("ZZero", 0, ZZero);
    io.RD("StartX", 10, F.Start.X);
    io.DD("EndX", 11, F.End.X, F.Start.X);
    io.RD("StartY", 20, F.Start.Y);
    io.DD("EndY", 21, F.End.Y, F.Start.Y);
    if (!ZZero) {
      io.RD("StartZ", 30, F.Start.Z);
      io.DD("EndZ", 31, F.End.Z, F.Start.Z);
    }
  }
  io.BT("Thickness", 39, F.Thickness);
  io.BE("Extrusion", 210, F.Extrusion);
}
