// Recording device contexts, and the screen as the engine sees it.
#include "platform/DCRecord.h"
#include "platform/DC.h"
// A context under construction tears down its banded painter when the constructor throws.
#include "platform/DCBands.h"
#include "platform/DCFigure.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The static inside the function is built on the first call, so the metrics exist whenever a
// caller asks for them, even during static initialisation.
TDeviceMetrics& Screen() {
  static TDeviceMetrics S;
  return S;
}

} // namespace

TDeviceMetrics GetScreenMetrics() {
  return Screen();
}

TDeviceMetrics SetScreenMetrics(const TDeviceMetrics& AValue) {
  TDeviceMetrics Old = Screen();
  // A size with a zero or negative side is ignored as a whole: the old metrics stay in force and
  // are still returned.
  if (AValue.Pixels.cx > 0 && AValue.Pixels.cy > 0 && AValue.Millimetres.cx > 0 &&
      AValue.Millimetres.cy > 0)
    Screen() = AValue;
  return Old;
}

TDC::TDC(TMetafile& Dest, int32_t Width, int32_t Height, const TDeviceMetrics& Reference) {
  if (Width <= 0 || Height <= 0) throw EInvalidGraphic("Invalid device context size");
  // Nothing is painted: one pixel carries the drawing state's surface.
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    throw EInvalidGraphic("Out of memory for the device context");
  }
  Init();
  // The context keeps the size asked for, not that of the one-pixel surface.
  FWidth = Width;
  FHeight = Height;
  // There are 25.4 mm to the inch, so 0.25 mm per pixel gives 101.6 dots per inch. A reference
  // without a positive pixel size is passed over, which also avoids a division by zero.
  if (Reference.MmPerPixelX() > 0 && Reference.MmPerPixelY() > 0)
    SetResolution(25.4 / Reference.MmPerPixelX(), 25.4 / Reference.MmPerPixelY());
  // A non-null FRecorder is what switches the drawing methods to recording. SyncRecorder
  // dereferences both members unchecked, so they are created together.
  FRecorder = std::make_unique<TMetafileCanvas>(Dest, Reference);
  FRecorded = std::make_unique<TDCRecordState>();
}

void TDC::FinishRecording() {
  if (FRecorder) FRecorder->Finish();
}

// Brings the metafile up to date with FState just before something is drawn, so of several changes
// between two drawings only the last is written. Pen, brush and font are passed on at each call;
// the rest only when it differs from what FRecorded holds.
void TDC::SyncRecorder() {
  TMetafileCanvas& M = *FRecorder;
  TDCRecordState& R = *FRecorded;
  const TState& S = FState;
  // The first sync writes every value, so the initial values in TDCRecordState are never taken for
  // something the metafile already has.
  const bool All = !R.Synced;
  R.Synced = true;
  M.SetPen(S.Pen);
  M.SetBrush(S.Brush);
  M.SetFont(S.Font);
  auto Put = [All](auto& Held, const auto& Now, auto Write) {
    if (All || !(Held == Now)) {
      Held = Now;
      Write(Now);
    }
  };
  Put(R.TextColor, S.TextColor, [&](TColor C) { M.SetTextColor(C); });
  Put(R.BkColor, S.BkColor, [&](TColor C) { M.SetBkColor(C); });
  Put(R.BkMode, S.BkMode, [&](TBkMode V) { M.SetBkMode(V); });
  Put(R.TextAlign, S.TextAlign, [&](uint32_t V) { M.SetTextAlign(V); });
  Put(R.Rop2, S.Rop2, [&](TRop2 V) { M.SetROP2(V); });
  Put(R.FillMode, S.FillMode, [&](TPolyFillMode V) { M.SetPolyFillMode(V); });
  Put(R.StretchMode, S.StretchMode, [&](TStretchMode V) { M.SetStretchBltMode(V); });
  Put(R.MiterLimit, S.MiterLimit, [&](double V) { M.SetMiterLimit(V); });
  Put(R.ArcDir, S.ArcDir, [&](TArcDirection V) { M.SetArcDirection(V); });
  Put(R.BrushOrg, S.BrushOrg, [&](TPoint V) { M.SetBrushOrg(V.X, V.Y); });
  // The mapping mode goes ahead of the extents because GDI heeds extents only in the isotropic and
  // anisotropic modes.
  Put(R.MapMode, S.MapMode, [&](TMapMode V) { M.SetMapMode(V); });
  Put(R.WindowExt, S.WindowExt, [&](TSize V) { M.SetWindowExtEx(V.cx, V.cy); });
  Put(R.ViewportExt, S.ViewportExt, [&](TSize V) { M.SetViewportExtEx(V.cx, V.cy); });
  Put(R.WindowOrg, S.WindowOrg, [&](TPoint V) { M.SetWindowOrgEx(V.X, V.Y); });
  Put(R.ViewportOrg, S.ViewportOrg, [&](TPoint V) { M.SetViewportOrgEx(V.X, V.Y); });
  Put(R.World, S.World, [&](const TXForm& V) { M.SetWorldTransform(V); });
  if (All || R.Clip != S.Clip) {
    R.Clip = S.Clip;
    M.SelectClipRgn(S.Clip ? &*S.Clip : nullptr);
  }
}

// Written as polygons of the region's rectangles under a null pen; the next drawing call writes
// the state's own pen, brush, fill mode and raster operation again.
bool TDC::RecordFill(const Region& Rgn, const TBrushSpec& Brush, TRop2 Rop) {
  // Nothing to fill counts as success, and the metafile is left untouched.
  if (Brush.Style == BS_NULL || Rgn.IsEmpty()) return true;
  SyncRecorder();
  TMetafileCanvas& M = *FRecorder;
  TDCRecordState& R = *FRecorded;
  TPenSpec Null;
  Null.Style = PS_NULL;
  // This pen and brush need no note in FRecorded, since SyncRecorder passes the state's own ones
  // again regardless.
  M.SetPen(Null);
  M.SetBrush(Brush);
  // Fill mode and raster operation are stored in R as they are written. The next SyncRecorder then
  // sees that they differ from FState and puts them back; without the store the fill's settings
  // would stay in force.
  if (R.FillMode != WINDING) M.SetPolyFillMode(R.FillMode = WINDING);
  if (R.Rop2 != Rop) M.SetROP2(R.Rop2 = Rop);
  std::vector<TPoint> Points;
  std::vector<int32_t> Counts;
  for (const TRect& Q : Rgn.GetRects()) {
    Points.insert(Points.end(),
                  {{Q.Left, Q.Top}, {Q.Right, Q.Top}, {Q.Right, Q.Bottom}, {Q.Left, Q.Bottom}});
    Counts.push_back(4);
  }
  M.PolyPolygon(Points.data(), Counts.data(), Counts.size());
  return true;
}

// Bands of the interpolated colours, one per device pixel up to 256 of them.
bool TDC::RecordGradient(const TRect& R, TColor From, TColor To, bool Vertical) {
  if (R.Left >= R.Right || R.Top >= R.Bottom) return false;
  // Taken in 64 bits, as the distance between two 32-bit edges may not fit in 32.
  const int64_t Extent = Vertical ? int64_t(R.Bottom) - R.Top : int64_t(R.Right) - R.Left;
  const int32_t Bands = int32_t(std::min<int64_t>(Extent, 256));
  for (int32_t I = 0; I < Bands; ++I) {
    // T runs from 0 to 1 inclusive, so the first band has exactly From and the last exactly To:
    // five bands from 0 to 200 give 0, 50, 100, 150, 200. A single band takes From.
    const double T = Bands > 1 ? double(I) / (Bands - 1) : 0;
    auto Mix = [T](int32_t A, int32_t B) { return uint8_t(std::lrint(A + (B - A) * T)); };
    const TColor C = RGB(Mix(GetRValue(From), GetRValue(To)), Mix(GetGValue(From), GetGValue(To)),
                         Mix(GetBValue(From), GetBValue(To)));
    // Both edges come from one formula, so each band starts where the one before ended and the
    // last ends at Extent. With 1000 pixels in 256 bands, the first covers 0 to 3 and the second 3
    // to 7.
    const int32_t A = int32_t((Extent * I) / Bands), B = int32_t((Extent * (I + 1)) / Bands);
    const TRect Band = Vertical ? TRect{R.Left, R.Top + A, R.Right, R.Top + B}
                                : TRect{R.Left + A, R.Top, R.Left + B, R.Bottom};
    RecordFill(Region(Band), TBrushSpec::Solid(C));
  }
  return true;
}

bool TDC::RecordPatBlt(const TRect& R, uint32_t Rop) {
  switch (Rop) {
  case PATCOPY:
    return RecordFill(Region(R), FState.Brush);
  case BLACKNESS:
    return RecordFill(Region(R), TBrushSpec::Solid(clBlack));
  case WHITENESS:
    return RecordFill(Region(R), TBrushSpec::Solid(clWhite));
  case DSTINVERT:
    // R2_NOT inverts the target whatever the brush colour. A solid brush is given because
    // RecordFill would skip a null one.
    return RecordFill(Region(R), TBrushSpec::Solid(clWhite), R2_NOT);
  case PATINVERT:
    return RecordFill(Region(R), FState.Brush, R2_XORPEN);
  default:
    return false; // other operations have no recorded form here
  }
}
