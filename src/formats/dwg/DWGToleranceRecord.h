#pragma once
// A TOLERANCE entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h).
// The dimension style is a handle after the common ones and stays with the caller.
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgToleranceFields {
  // Up to R14.
  int16_t Unknown = 0;
  double Height = 0;
  double DimGap = 0;
  TFPoint Insertion;
  TFPoint XDirection{1, 0, 0};
  TFPoint Extrusion{0, 0, 1};
  std::string Text;
};

template <class IO> void DescribeTolerance(IO& io, TdwgToleranceFields& F) {
  if (io.Until(acR14)) {
    io.BS("Unknown", 0, F.Unknown);
    io.BD("Height", 0, F.Height);
    io.BD("DimGap", 0, F.DimGap);
  }
  io.BD3("Insertion", 10, F.Insertion);
  io.BD3("XDirection", 11, F.XDirection);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.T("Text", 1, F.Text);
}
