#pragma once
// Private to the device context: what a recording context has written of its state so far.
#include "platform/DC.h"

#include <optional>

struct TDCRecordState {
  bool Synced = false;
  TColor TextColor = 0;
  TColor BkColor = 0;
  TBkMode BkMode = OPAQUE;
  uint32_t TextAlign = 0;
  TRop2 Rop2 = R2_COPYPEN;
  TPolyFillMode FillMode = ALTERNATE;
  TStretchMode StretchMode = COLORONCOLOR;
  double MiterLimit = 10;
  TArcDirection ArcDir = AD_COUNTERCLOCKWISE;
  TPoint BrushOrg;
  TMapMode MapMode = MM_TEXT;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt{1, 1}, ViewportExt{1, 1};
  TXForm World;
  std::optional<Region> Clip;
};
