#pragma once
// The data every DWG entity record holds before its own fields, in bit order (policies:
// formats/dwg/DWGRecordIO.h), from the bit that says whether graphics follow, which the
// caller's AGraphics reads over, and up to R14 the record's size in bits; the handles it announces
// (owner, reactors, links, colour book, layer, line type, plot style, material) follow the entity's
// own data (DWGHandleStreamRecord.h). Only the visual styles of R2010 on are read where their bits
// stand.
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgEntityCommonFields {
  bool HasGraphics = false;
  uint32_t BitSize = 0; // up to R14: where the handles start
  uint8_t Mode = 0;     // 0 owned by handle, 1 paper space, 2 model space
  int32_t ReactorsCount = 0;
  bool ByLayerLType = false; // up to R14: no line-type handle follows
  bool NoLinks = false;
  bool HasDSData = false;
  TkvColorCAD Color{acIndexColor, 256, {}};
  bool BookColor = false; // from R2004: a colour-book handle follows
  double LineTypeScale = 1;
  uint8_t LTypeFlags = 0;
  uint8_t MaterialFlags = 0;
  uint8_t ShadowFlags = 0;
  uint8_t PlotStyleFlags = 0;
  bool HasFullVisualStyle = false, HasFaceVisualStyle = false, HasEdgeVisualStyle = false;
  uint64_t FullVisualStyle = 0, FaceVisualStyle = 0, EdgeVisualStyle = 0;
  int16_t Invisibility = 0;
  uint8_t LineWeight = 29; // an index of the line-weight table
};

template <class IO, class G>
void DescribeEntityCommon(IO& io, TdwgEntityCommonFields& F, G AGraphics) {
  io.B("HasGraphics", 0, F.HasGraphics);
  if (F.HasGraphics) AGraphics();
  if (io.Until(acR14)) io.RL("BitSize", 0, F.BitSize);
  io.BB("Mode", 0, F.Mode);
  io.BL("ReactorsCount", 0, F.ReactorsCount);
  if (io.Until(acR14)) io.B("ByLayerLType", 0, F.ByLayerLType);
  io.B("NoLinks", 0, F.NoLinks);
  if (io.From(acR2013)) io.B("HasDSData", 0, F.HasDSData);
  io.ENC("Color", 62, F.Color, F.BookColor);
  io.BD("LineTypeScale", 48, F.LineTypeScale);
  if (io.From(acR2000)) io.BB("LTypeFlags", 0, F.LTypeFlags);
  if (io.From(acR2007)) {
    io.BB("MaterialFlags", 0, F.MaterialFlags);
    io.RC("ShadowFlags", 284, F.ShadowFlags);
  }
  if (io.From(acR2000)) io.BB("PlotStyleFlags", 0, F.PlotStyleFlags);
  if (io.From(acR2010)) {
    io.B("HasFullVisualStyle", 0, F.HasFullVisualStyle);
    if (F.HasFullVisualStyle) io.H("FullVisualStyle", 348, F.FullVisualStyle, 5);
    io.B("HasFaceVisualStyle", 0, F.HasFaceVisualStyle);
    if (F.HasFaceVisualStyle) io.H("FaceVisualStyle", 0, F.FaceVisualStyle, 5);
    io.B("HasEdgeVisualStyle", 0, F.HasEdgeVisualStyle);
    if (F.HasEdgeVisualStyle) io.H("EdgeVisualStyle", 0, F.EdgeVisualStyle, 5);
  }
  io.BS("Invisibility", 60, F.Invisibility);
  if (io.From(acR2000)) io.RC("LineWeight", 370, F.LineWeight);
}
