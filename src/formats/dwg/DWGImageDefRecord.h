#pragma once
// An IMAGEDEF object of a DWG file after the common object data (policies:
// formats/dwg/DWGRecordIO.h). The class version of 500 and more that makes a record of group
// codes is the reader's to detect.
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgImageDefFields {
  int32_t ClassVersion = 0;
  // In pixels.
  TFPoint Size;
  std::string FileName;
  bool Loaded = true;
  int32_t ResolutionUnits = 0;
  // The size of a pixel in drawing units.
  TFPoint PixelSize;
};

template <class IO> void DescribeImageDef(IO& io, TdwgImageDefFields& F) {
  io.BL("ClassVersion", 90, F.ClassVersion);
  io.RD2("Size", 10, F.Size);
  io.T("FileName", 1, F.FileName);
  io.B("Loaded", 280, F.Loaded);
  io.RC("ResolutionUnits", 281, F.ResolutionUnits);
  io.RD2("PixelSize", 11, F.PixelSize);
}
