#pragma once
// The data of a DWG file's IMAGE and WIPEOUT entities, in bit order (policies:
// formats/dwg/DWGRecordIO.h). The class version of 500 and more that makes a record of group
// codes is the reader's to detect; the image definition and its reactor are handles after the
// common ones and stay with the caller.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgRasterFields {
  int32_t ClassVersion = 0;
  TFPoint Point;
  TFPoint UVector;
  TFPoint VVector;
  TFPoint Size;
  int16_t Flags = 0;
  bool UseClipping = false;
  uint8_t Brightness = 50;
  uint8_t Contrast = 50;
  uint8_t Fade = 0;
  bool ClipInverted = false;
  int16_t ClipBoundaryType = 0;
  int32_t NumClipVertices = 0;
  std::vector<TFPoint> ClipVertices;
};

template <class IO> void DescribeRaster(IO& io, TdwgRasterFields& F) {
  io.BL("ClassVersion", 90, F.ClassVersion);
  io.BD3("Point", 10, F.Point);
  io.BD3("UVector", 11, F.UVector);
  io.BD3("VVector", 12, F.VVector);
  io.RD2("Size", 13, F.Size);
  io.BS("Flags", 70, F.Flags);
  io.B("UseClipping", 280, F.UseClipping);
  io.RC("Brightness", 281, F.Brightness);
  io.RC("Contrast", 282, F.Contrast);
  io.RC("Fade", 283, F.Fade);
  if (io.From(acR2010)) io.B("ClipInverted", 290, F.ClipInverted);
  io.BS("ClipBoundaryType", 71, F.ClipBoundaryType);
  // A rectangle is its two corners; the writer keeps the points it holds.
  if (F.ClipBoundaryType == 1) {
    int32_t Corners = 2;
    io.Sized(F.ClipVertices, Corners, 128);
  } else if (F.ClipBoundaryType == 2) {
    io.BL("NumClipVertices", 91, F.NumClipVertices);
    io.Sized(F.ClipVertices, F.NumClipVertices, 128);
  }
  if (F.ClipBoundaryType == 1 || F.ClipBoundaryType == 2)
    for (TFPoint& P : F.ClipVertices)
      io.RD2("ClipVertex", 14, P);
}
