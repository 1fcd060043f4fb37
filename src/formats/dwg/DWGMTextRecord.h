#pragma once
// The data of an MTEXT record of a DWG file, described once in bit order (policies:
// formats/dwg/DWGRecordIO.h). The text style is a handle after the common ones, and the columns
// come in extended data: they stay with the caller.
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgMTextFields {
  TFPoint Insertion;
  TFPoint Extrusion{0, 0, 1};
  TFPoint XDirection{1, 0, 0};
  double RectWidth = 0;
  double RectHeight = 0; // R2007+
  double Height = 0;
  int16_t Attachment = 0;
  int16_t DrawingDir = 1;
  double ExtentsHeight = 0;
  double ExtentsWidth = 0;
  std::string Text;
  // R2000+
  int16_t LineSpacingStyle = 0;
  double LineSpacingFactor = 0;
  bool Unknown = false;
  // R2004+: the background, when bit 1 of its flags is set.
  int32_t BackgroundFlags = 0;
  double BackgroundScale = 0;
  TkvColorCAD BackgroundColor;
  int32_t BackgroundTransparency = 0;
};

template <class IO> void DescribeMText(IO& io, TdwgMTextFields& F) {
  io.BD3("Insertion", 10, F.Insertion);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.BD3("XDirection", 11, F.XDirection);
  io.BD("RectWidth", 41, F.RectWidth);
  if (io.From(acR2007)) io.BD("RectHeight", 46, F.RectHeight);
  io.BD("Height", 40, F.Height);
  io.BS("Attachment", 71, F.Attachment);
  io.BS("DrawingDir", 72, F.DrawingDir);
  io.BD("ExtentsHeight", 43, F.ExtentsHeight);
  io.BD("ExtentsWidth", 42, F.ExtentsWidth);
  io.T("Text", 1, F.Text);
  if (io.From(acR2000)) {
    io.BS("LineSpacingStyle", 73, F.LineSpacingStyle);
    io.BD("LineSpacingFactor", 44, F.LineSpacingFactor);
    io.B("Unknown", 0, F.Unknown);
  }
  if (io.From(acR2004)) {
    io.BL("BackgroundFlags", 90, F.BackgroundFlags);
    if (F.BackgroundFlags & 1) {
      io.BD("BackgroundScale", 45, F.BackgroundScale);
      io.CMC("BackgroundColor", 63, F.BackgroundColor);
      io.BL("BackgroundTransparency", 441, F.BackgroundTransparency);
    }
  }
}
