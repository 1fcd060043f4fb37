#pragma once
// The data of the INSERT and MINSERT records of a DWG file, described once in bit order
// (policies: formats/dwg/DWGRecordIO.h). The block header and the attributes are handles after
// the common ones: they stay with the caller, as do the conversions to the model's values.
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgInsertFields {
  TFPoint Insertion;
  // From R2000 on: 3 all scales 1, 2 one scale for all, 1 the X scale 1, 0 three scales. Those
  // left out are the caller's to derive.
  uint8_t ScaleFlags = 0;
  TFPoint Scale{1, 1, 1};
  double Rotation = 0; // radians
  TFPoint Extrusion{0, 0, 1};
  bool HasAttribs = false;
  int32_t OwnedCount = 0; // R2004+, with attributes
};

struct TdwgMInsertFields : TdwgInsertFields {
  int16_t NumCols = 0;
  int16_t NumRows = 0;
  double ColSpacing = 0;
  double RowSpacing = 0;
};

template <class IO> void DescribeInsert(IO& io, TdwgInsertFields& F) {
  io.BD3("Insertion", 10, F.Insertion);
  if (io.Until(acR14))
    io.BD3("Scale", 41, F.Scale);
  else {
    io.BB("ScaleFlags", 0, F.ScaleFlags);
    if ((F.ScaleFlags & 1) == 0) io.RD("Scale", 41, F.Scale.X);
    if (F.ScaleFlags < 2) {
      io.DD("Scale", 42, F.Scale.Y, F.Scale.X);
      io.DD("Scale", 43, F.Scale.Z, F.Scale.X);
    }
  }
  io.BD("Rotation", 50, F.Rotation);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.B("HasAttribs", 66, F.HasAttribs);
  if (F.HasAttribs && io.From(acR2004)) io.BL("OwnedCount", 0, F.OwnedCount);
}

template <class IO> void DescribeMInsert(IO& io, TdwgMInsertFields& F) {
  DescribeInsert(io, F);
  io.BS("NumCols", 70, F.NumCols);
  io.BS("NumRows", 71, F.NumRows);
  io.BD("ColSpacing", 44, F.ColSpacing);
  io.BD("RowSpacing", 45, F.RowSpacing);
}
