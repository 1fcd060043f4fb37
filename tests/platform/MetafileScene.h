#pragma once
// For the metafile tests: a drawing that uses most of what a device context records (shapes,
// pens, brushes, fill modes, a clip, a raster operation, a path, a bitmap, text, a curve, a
// mapping), and a metafile recorded by a drawing function.
#include "platform/DC.h"
#include "platform/Metafile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The same calls on a device context or on a recorder.
template <class TTarget> void DrawScene(TTarget& C, const std::vector<uint32_t>& Pixels) {
  C.SetPen(TPenSpec{});
  C.SetBrush(TBrushSpec::Solid(clRed));
  C.Rectangle(5, 5, 40, 30);
  C.SetBrush(TBrushSpec::Hatched(HS_CROSS, clBlue));
  C.Ellipse(45, 5, 90, 35);
  C.SetPen(TPenSpec{PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 3, clGreen, {}});
  const TPoint Line[] = {{5, 40}, {30, 60}, {60, 42}, {95, 70}};
  C.Polyline(Line, 4);
  C.SetPen(TPenSpec{PS_NULL, 0, clBlack, {}});
  C.SetBrush(TBrushSpec::Solid(RGB(200, 100, 0)));
  C.SetPolyFillMode(WINDING);
  const TPoint Star[] = {{10, 75}, {20, 45}, {30, 75}, {5, 57}, {35, 57}};
  C.Polygon(Star, 5);
  const TPoint Two[] = {{60, 60}, {75, 60}, {75, 75}, {60, 75}, {64, 64}, {71, 64}, {71, 71}};
  const int32_t Counts[] = {4, 3};
  C.SetPolyFillMode(ALTERNATE);
  C.PolyPolygon(Two, Counts, 2);
  C.SaveDC();
  C.IntersectClipRect(80, 40, 95, 55);
  C.SetBrush(TBrushSpec::Solid(clYellow));
  C.SetPen(TPenSpec{PS_SOLID, 0, clBlack, {}});
  C.Rectangle(75, 35, 100, 60);
  C.RestoreDC(-1);
  C.SetROP2(R2_XORPEN);
  C.MoveToEx(0, 79);
  C.LineTo(99, 50);
  C.SetROP2(R2_COPYPEN);
  C.BeginPath();
  C.MoveToEx(40, 76);
  C.LineTo(55, 62);
  C.LineTo(58, 78);
  C.CloseFigure();
  C.EndPath();
  C.FillPath();
  const TPixelView View{reinterpret_cast<const uint8_t*>(Pixels.data()), 4, 3, 16, false};
  C.StretchPixels(TRect{82, 72, 98, 78}, View, TRect{1, 1, 4, 3}, SRCCOPY);
  C.SetTextColor(clBlue);
  C.SetBkMode(TRANSPARENT);
  C.SetFont(TFontSpec{12, 0, 0, 0, 700, false, false, false, 1, "DejaVu Sans"});
  C.ExtTextOutW(2, 2, 0, nullptr, u"Ab", nullptr);
  const TPoint Curve[] = {{50, 2}, {60, 30}, {70, -10}, {80, 12}};
  C.PolyBezier(Curve, 4);
  // Half scale, shifted: the player's mapping must agree with the device context's own.
  C.SetMapMode(MM_ANISOTROPIC);
  C.SetWindowExtEx(200, 200);
  C.SetViewportExtEx(100, 100);
  C.SetWindowOrgEx(-20, 0);
  C.SetViewportOrgEx(0, 3);
  C.SetBrush(TBrushSpec::Solid(clLime));
  C.Ellipse(60, 60, 110, 100);
}

inline std::vector<uint32_t> SmallPixels() {
  std::vector<uint32_t> P(12);
  for (size_t I = 0; I < P.size(); ++I)
    P[I] = 0xFF000000u | uint32_t(I * 0x151515);
  return P;
}

inline std::unique_ptr<TMetafile> Record(int32_t W, int32_t H,
                                         const std::function<void(TMetafileCanvas&)>& Draw) {
  auto M = std::make_unique<TMetafile>();
  M->SetSize(W, H);
  TMetafileCanvas C(*M);
  Draw(C);
  C.Finish();
  return M;
}

} // namespace
