#pragma once
// The data of a TEXT record of a DWG file, described once in bit order (policies:
// formats/dwg/DWGRecordIO.h). The text style is a handle after the common ones: it stays with the
// caller, as do the conversions between the record's values and the model's (radians, the
// elevation as the points' height).
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgTextFields {
  // From R2000 on: a set bit leaves a field out (1 elevation, 2 alignment point, 4 oblique, 8
  // rotation, 16 width factor, 32 generation, 64 horizontal and 128 vertical alignment).
  uint8_t DataFlags = 0;
  double Elevation = 0;
  TFPoint Insertion; // X and Y
  TFPoint Alignment; // X and Y
  TFPoint Extrusion{0, 0, 1};
  double Thickness = 0;
  double Oblique = 0;  // radians
  double Rotation = 0; // radians
  double Height = 0;
  double WidthFactor = 1;
  std::string Text;
  int16_t Generation = 0;
  int16_t HAlign = 0;
  int16_t VAlign = 0;
};

template <class IO> void DescribeText(IO& io, TdwgTextFields& F) {
  if (io.Until(acR14)) {
    io.BD("Elevation", 30, F.Elevation);
    io.RD2("Insertion", 10, F.Insertion);
    io.RD2("Alignment", 11, F.Alignment);
    io.BD3("Extrusion", 210, F.Extrusion);
    io.BD("Thickness", 39, F.Thickness);
    io.BD("Oblique", 51, F.Oblique);
    io.BD("Rotation", 50, F.Rotation);
    io.BD("Height", 40, F.Height);
    io.BD("WidthFactor", 41, F.WidthFactor);
    io.T("Text", 1, F.Text);
    io.BS("Generation", 71, F.Generation);
    io.BS("HAlign", 72, F.HAlign);
    io.BS("VAlign", 73, F.VAlign);
    return;
  }
  const auto Has = [&](uint8_t ABit) { return (F.DataFlags & ABit) == 0; };
  io.RC("DataFlags", 0, F.DataFlags);
  if (Has(1)) io.RD("Elevation", 30, F.Elevation);
  io.RD2("Insertion", 10, F.Insertion);
  if (Has(2)) {
    io.DD("Alignment", 11, F.Alignment.X, F.Insertion.X);
    io.DD("Alignment", 21, F.Alignment.Y, F.Insertion.Y);
  }
  io.BE("Extrusion", 210, F.Extrusion);
  io.BT("Thickness", 39, F.Thickness);
  if (Has(4)) io.RD("Oblique", 51, F.Oblique);
  if (Has(8)) io.RD("Rotation", 50, F.Rotation);
  io.RD("Height", 40, F.Height);
  if (Has(16)) io.RD("WidthFactor", 41, F.WidthFactor);
  io.T("Text", 1, F.Text);
  if (Has(32)) io.BS("Generation", 71, F.Generation);
  if (Has(64)) io.BS("HAlign", 72, F.HAlign);
  if (Has(128)) io.BS("VAlign", 73, F.VAlign);
}
