#pragma once
// A VIEWPORT entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h).
// Up to R14 the record holds the paper-space frame only; the view is in its extended data. The
// frozen layers and the clipping boundary are handles after the common ones: they stay with the
// caller, as do the conversions to the model's units.
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgViewportFields {
  TFPoint Center;
  double Width = 0;
  double Height = 0;
  // From R2000 on.
  TFPoint ViewTarget;
  TFPoint ViewDirection{0, 0, 1};
  double TwistAngle = 0; // radians
  double ViewHeight = 0;
  double LensLength = 50;
  double FrontClip = 0;
  double BackClip = 0;
  double SnapAngle = 0;
  TFPoint ViewCenter;
  TFPoint SnapBase;
  TFPoint SnapSpacing{0.5, 0.5, 0};
  TFPoint GridSpacing;
  int16_t CircleZoom = 100;
  int16_t GridMajor = 0; // R2007+
  int32_t FrozenLayerCount = 0;
  int32_t StatusFlags = 0;
  std::string StyleSheet;
  uint8_t RenderMode = 0;
  bool UcsAtOrigin = false;
  bool UcsPerViewport = true;
  TFPoint UcsOrigin;
  TFPoint UcsXAxis{1, 0, 0};
  TFPoint UcsYAxis{0, 1, 0};
  double UcsElevation = 0;
  int16_t UcsOrthoType = 0;
  int16_t ShadePlotMode = 0; // R2004+
};

template <class IO> void DescribeViewport(IO& io, TdwgViewportFields& F) {
  io.BD3("Center", 10, F.Center);
  io.BD("Width", 40, F.Width);
  io.BD("Height", 41, F.Height);
  if (io.Until(acR14)) return;
  io.BD3("ViewTarget", 17, F.ViewTarget);
  io.BD3("ViewDirection", 16, F.ViewDirection);
  io.BD("TwistAngle", 51, F.TwistAngle);
  io.BD("ViewHeight", 45, F.ViewHeight);
  io.BD("LensLength", 42, F.LensLength);
  io.BD("FrontClip", 43, F.FrontClip);
  io.BD("BackClip", 44, F.BackClip);
  io.BD("SnapAngle", 50, F.SnapAngle);
  io.RD2("ViewCenter", 12, F.ViewCenter);
  io.RD2("SnapBase", 13, F.SnapBase);
  io.RD2("SnapSpacing", 14, F.SnapSpacing);
  io.RD2("GridSpacing", 15, F.GridSpacing);
  io.BS("CircleZoom", 72, F.CircleZoom);
  if (io.From(acR2007)) io.BS("GridMajor", 61, F.GridMajor);
  io.BL("FrozenLayerCount", 0, F.FrozenLayerCount);
  io.BL("StatusFlags", 90, F.StatusFlags);
  io.T("StyleSheet", 1, F.StyleSheet);
  io.RC("RenderMode", 281, F.RenderMode);
  io.B("UcsAtOrigin", 74, F.UcsAtOrigin);
  io.B("UcsPerViewport", 71, F.UcsPerViewport);
  io.BD3("UcsOrigin", 110, F.UcsOrigin);
  io.BD3("UcsXAxis", 111, F.UcsXAxis);
  io.BD3("UcsYAxis", 112, F.UcsYAxis);
  io.BD("UcsElevation", 146, F.UcsElevation);
  io.BS("UcsOrthoType", 79, F.UcsOrthoType);
  if (io.From(acR2004)) io.BS("ShadePlotMode", 170, F.ShadePlotMode);
}
