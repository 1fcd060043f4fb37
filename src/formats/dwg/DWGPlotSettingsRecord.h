#pragma once
// The plot settings of a DWG file, all of a PLOTSETTINGS object and the head of a LAYOUT object
// (policies: formats/dwg/DWGRecordIO.h), enumerations as stored. Up to R2000 the plot view is a
// name; from R2004 a handle, which stays with the caller.
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgPlotSettingsFields {
  std::string PageSetupName;
  std::string PrinterName;
  int32_t Flags = 0;
  TF2DRect Margins;
  TF2DPoint PaperSize;
  std::string PaperName;
  TF2DPoint Origin;
  int32_t PaperUnits = 0;
  int32_t Rotation = 0;
  int32_t PlotType = 0;
  TF2DPoint WindowMin, WindowMax;
  std::string ViewName;
  double Numerator = 0, Denominator = 0;
  std::string StyleSheet;
  int32_t StandardScale = 0;
  double ScaleFactor = 0;
  TF2DPoint ImageOrigin;
  int32_t ShadeMode = 0, ShadeResolution = 0, ShadeDPI = 0;
};

template <class IO> void DescribePlotSettings(IO& io, TdwgPlotSettingsFields& F) {
  io.T("PageSetupName", 1, F.PageSetupName);
  io.T("PrinterName", 2, F.PrinterName);
  io.BS("Flags", 70, F.Flags);
  io.BD("MarginLeft", 40, F.Margins.Left);
  io.BD("MarginBottom", 41, F.Margins.Bottom);
  io.BD("MarginRight", 42, F.Margins.Right);
  io.BD("MarginTop", 43, F.Margins.Top);
  io.BD("PaperWidth", 44, F.PaperSize.X);
  io.BD("PaperHeight", 45, F.PaperSize.Y);
  io.T("PaperName", 4, F.PaperName);
  io.BD2("Origin", 46, F.Origin);
  io.BS("PaperUnits", 72, F.PaperUnits);
  io.BS("Rotation", 73, F.Rotation);
  io.BS("PlotType", 74, F.PlotType);
  io.BD2("WindowMin", 48, F.WindowMin);
  io.BD2("WindowMax", 140, F.WindowMax);
  if (io.Until(acR2000)) io.T("ViewName", 6, F.ViewName);
  io.BD("Numerator", 142, F.Numerator);
  io.BD("Denominator", 143, F.Denominator);
  io.T("StyleSheet", 7, F.StyleSheet);
  io.BS("StandardScale", 75, F.StandardScale);
  io.BD("ScaleFactor", 147, F.ScaleFactor);
  io.BD2("ImageOrigin", 148, F.ImageOrigin);
  if (io.From(acR2004)) {
    io.BS("ShadeMode", 76, F.ShadeMode);
    io.BS("ShadeResolution", 77, F.ShadeResolution);
    io.BS("ShadeDPI", 78, F.ShadeDPI);
  }
}
