#pragma once
// The handles every DWG object and entity record starts its handle stream with, in stream order
// (policies: formats/dwg/DWGRecordIO.h); each record's own handles follow them. The flags that
// choose them come from the record's common data (DWGObjectCommonRecord.h,
// DWGEntityCommonRecord.h). Handles are kept as stored, with their reference codes: the reader
// resolves the relative ones against the record's handle.
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsRecords.h"

struct TdwgObjectHandleFields {
  TkvDWGHandle Owner{0, 4};
  std::vector<TkvDWGHandle> Reactors; // code 4 each
  // Up to R2000 the handles before the dictionary run up to its code 3, which the writer keeps.
  TkvDWGHandle XDictionary{0, 3};
  // What the common data announced.
  int32_t ReactorsCount = 0;  // from R2004
  bool NoXDictionary = false; // from R2004
};

struct TdwgEntityHandleFields : TdwgObjectHandleFields {
  TkvDWGHandle Layer{0, 5};
  TkvDWGHandle LineType{0, 5};
  TkvDWGHandle Previous{0, 4}, Next{0, 4};
  TkvDWGHandle ColorBook{0, 5};
  TkvDWGHandle PlotStyle{0, 5};
  TkvDWGHandle Material{0, 5};
  // What the common data announced.
  uint8_t Mode = 0;          // only an entity owned by handle (0) stores its owner
  bool ByLayerLType = false; // up to R14
  bool NoLinks = false;
  bool BookColor = false;     // from R2004
  uint8_t LTypeFlags = 0;     // from R2000
  uint8_t PlotStyleFlags = 0; // from R2000
  uint8_t MaterialFlags = 0;  // from R2007
};

// The reactors and the extension dictionary. Up to R2000 the count is not trusted: every handle
// before the first of code 3 lands in Reactors, whatever its code.
template <class IO> void DescribeReactorHandles(IO& io, TdwgObjectHandleFields& F) {
  if (io.Until(acR2000)) {
    for (TkvDWGHandle& R : F.Reactors)
      io.HCode("Reactor", 330, R);
    for (;;) {
      io.HCode("XDictionary", 360, F.XDictionary);
      if (F.XDictionary.Code == 3) break;
      F.Reactors.push_back(F.XDictionary);
      // A writer given a dictionary of another code still ends the run.
      F.XDictionary = {0, 3};
    }
    return;
  }
  io.HSized(F.Reactors, F.ReactorsCount, 8);
  for (TkvDWGHandle& R : F.Reactors)
    io.HCode("Reactor", 330, R);
  if (!F.NoXDictionary) io.HCode("XDictionary", 360, F.XDictionary);
}

template <class IO> void DescribeObjectHandles(IO& io, TdwgObjectHandleFields& F) {
  io.HCode("Owner", 330, F.Owner);
  DescribeReactorHandles(io, F);
}

// Up to R14 layer and line type come before the links, from R2000 after them.
template <class IO> void DescribeEntityHandles(IO& io, TdwgEntityHandleFields& F) {
  if (F.Mode == 0) io.HCode("Owner", 330, F.Owner);
  DescribeReactorHandles(io, F);
  if (io.Until(acR14)) {
    io.HCode("Layer", 8, F.Layer);
    if (!F.ByLayerLType) io.HCode("LineType", 6, F.LineType);
  }
  if (!F.NoLinks) {
    if (io.Until(acR2000)) io.HCode("Previous", 0, F.Previous);
    io.HCode("Next", 0, F.Next);
  }
  if (io.From(acR2004) && F.BookColor) io.HCode("ColorBook", 0, F.ColorBook);
  if (io.From(acR2000)) {
    io.HCode("Layer", 8, F.Layer);
    if (F.LTypeFlags == 3) io.HCode("LineType", 6, F.LineType);
    if (F.PlotStyleFlags == 3) io.HCode("PlotStyle", 390, F.PlotStyle);
  }
  if (io.From(acR2007) && F.MaterialFlags == 3) io.HCode("Material", 347, F.Material);
}
