#pragma once
// A text STYLE table entry of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h); the
// oblique angle in radians, as stored.
#include <string>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgStyleFields {
  bool Shape = false;
  bool Vertical = false;
  double FixedHeight = 0;
  double WidthFactor = 1;
  double ObliqueAngle = 0;
  int32_t TextGenFlags = 0;
  double LastHeightUsed = 0;
  std::string PrimaryFont, BigFont;
};

template <class IO> void DescribeStyle(IO& io, TdwgStyleFields& F) {
  io.B("Shape", 70, F.Shape);
  io.B("Vertical", 70, F.Vertical);
  io.BD("FixedHeight", 40, F.FixedHeight);
  io.BD("WidthFactor", 41, F.WidthFactor);
  io.BD("ObliqueAngle", 50, F.ObliqueAngle);
  io.RC("TextGenFlags", 71, F.TextGenFlags);
  io.BD("LastHeightUsed", 42, F.LastHeightUsed);
  io.T("PrimaryFont", 3, F.PrimaryFont);
  io.T("BigFont", 4, F.BigFont);
}
