#pragma once
// A LAYOUT object of a DWG file after its common part (policies: formats/dwg/DWGRecordIO.h): its
// plot settings (formats/dwg/DWGPlotSettingsRecord.h), then the layout's own fields. The handles
// (plot view, visual style, block record, active viewport, UCSs and from R2004 the viewports)
// stay with the caller.
#include <string>

#include "formats/dwg/DWGPlotSettingsRecord.h"
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgLayoutFields {
  TdwgPlotSettingsFields Plot;
  std::string Name;
  int32_t TabOrder = 0;
  int32_t Flags = 0;
  TFPoint UCSOrigin;
  TFPoint LimMin, LimMax;
  TFPoint InsBase;
  TFPoint UCSXDir{1, 0, 0}, UCSYDir{0, 1, 0};
  double Elevation = 0;
  int32_t OrthoType = 0;
  TFPoint ExtMin, ExtMax;
  int32_t ViewportCount = 0;
};

template <class IO> void DescribeLayout(IO& io, TdwgLayoutFields& F) {
  DescribePlotSettings(io, F.Plot);
  io.T("Name", 1, F.Name);
  io.BS("TabOrder", 71, F.TabOrder);
  io.BS("Flags", 70, F.Flags);
  io.BD3("UCSOrigin", 13, F.UCSOrigin);
  io.RD2("LimMin", 10, F.LimMin);
  io.RD2("LimMax", 11, F.LimMax);
  io.BD3("InsBase", 12, F.InsBase);
  io.BD3("UCSXDir", 16, F.UCSXDir);
  io.BD3("UCSYDir", 17, F.UCSYDir);
  io.BD("Elevation", 146, F.Elevation);
  io.BS("OrthoType", 76, F.OrthoType);
  io.BD3("ExtMin", 14, F.ExtMin);
  io.BD3("ExtMax", 15, F.ExtMax);
  if (io.From(acR2004)) io.BS("ViewportCount", 0, F.ViewportCount);
}
