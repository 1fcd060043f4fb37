#include "platform/DC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

constexpr int32_t kW = 173, kH = 131; // bands of uneven heights

std::vector<uint8_t> PixelsOf(const TDC& Dc) {
  const TPixelView V = Dc.GetPixels();
  std::vector<uint8_t> R;
  for (int32_t Y = 0; Y < V.Height; ++Y)
    R.insert(R.end(), V.Bits + ptrdiff_t(Y) * V.Stride, V.Bits + ptrdiff_t(Y) * V.Stride + 4 * kW);
  return R;
}

// Calls of every kind a drawing makes, many of them across the bands' edges: antialiased and
// aliased strokes of thin, wide and dashed pens, fills with solid, hatched and pattern brushes,
// text, pixels, clip and mapping changes, and calls that read or combine the pixels in between.
void Scene(TDC& Dc) {
  Dc.SetBkMode(TRANSPARENT);
  for (int32_t I = 0; I < 60; ++I) {
    const TPoint P[] = {{(I * 37) % kW, (I * 53) % kH},
                        {(I * 71 + 11) % kW, (I * 29 + 7) % kH},
                        {(I * 13 + 90) % kW, (I * 17 + 40) % kH}};
    const uint32_t Cap = I % 3 == 0   ? uint32_t(PS_ENDCAP_SQUARE)
                         : I % 3 == 1 ? uint32_t(PS_ENDCAP_FLAT)
                                      : 0u;
    const uint32_t Style = I % 5 == 0 ? PS_DASH : I % 7 == 0 ? PS_DASHDOT : PS_SOLID;
    const bool Geometric = I % 2 == 0;
    Dc.SetPen({Style | Cap | (Geometric ? uint32_t(PS_GEOMETRIC) : 0u),
               Geometric ? 1.0 + I % 9 : 1.0,
               TColor(0x10203 * I),
               {}});
    Dc.SetAntialias(I % 4 != 3);
    Dc.Polyline(P, 3);
  }
  Dc.SetAntialias(true);
  Dc.SetPen({PS_SOLID, 1, clBlack, {}});
  Dc.SetBrush(TBrushSpec::Hatched(HS_DIAGCROSS, clBlue));
  Dc.Ellipse(20, 10, 150, 120);
  const uint32_t Tile[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  Dc.SetBrush(TBrushSpec::FromPattern({reinterpret_cast<const uint8_t*>(Tile), 2, 2, 8, false}));
  const TPoint Star[] = {{86, 2}, {110, 128}, {4, 50}, {168, 50}, {60, 128}};
  Dc.SetPolyFillMode(WINDING);
  Dc.Polygon(Star, 5);
  // A pixel read in the middle sees what came before it.
  Dc.SetPixel(5, 64, clRed);
  const TColor Read = Dc.GetPixel(5, 64);
  Dc.SetBrush(TBrushSpec::Solid(Read));
  Dc.SaveDC();
  Dc.IntersectClipRect(30, 33, 140, 97);
  Dc.ExcludeClipRect(60, 60, 80, 70);
  Dc.Rectangle(0, 0, kW, kH / 2 + 3);
  Dc.SetWorldTransform({0.8, 0.3, -0.3, 0.8, 20, -10});
  Dc.SetTextColor(clGreen);
  Dc.TextOut(40, 66, "Bands 0123");
  Dc.RestoreDC(-1);
  Dc.SetROP2(R2_XORPEN);
  Dc.SetPen({PS_GEOMETRIC | PS_SOLID, 7, clYellow, {}});
  const TPoint X[] = {{0, 0}, {kW, kH}};
  Dc.Polyline(X, 2);
  Dc.SetROP2(R2_COPYPEN);
  // A pen that covers the surface from a path far outside it.
  Dc.SetPen({PS_GEOMETRIC | PS_SOLID, 8e6, 0x00EEEEEE, {}});
  const TPoint Far[] = {{0, 3000000}, {50, 3000000}};
  Dc.Polyline(Far, 2);
  // Enough calls and points for several chunks of work, so that chunks are used again.
  for (int32_t I = 0; I < 6000; ++I) {
    Dc.SetPen({PS_SOLID, 1, TColor(I * 2654435761u & 0xFFFFFF), {}});
    const TPoint L[] = {{I % kW, (I / 7) % kH}, {(I * 3) % kW, (I / 5 + 9) % kH}};
    Dc.Polyline(L, 2);
    if (I % 1000 == 0) Dc.SetPixel(I % kW, I % kH, clBlack);
  }
  std::vector<TPoint> Wave(20000);
  for (size_t I = 0; I < Wave.size(); ++I)
    Wave[I] = {int32_t(I * kW / Wave.size()), int32_t(kH / 2 + std::sin(I * 0.01) * kH / 2)};
  Dc.SetPen({PS_SOLID, 1, TColor(0xFF00FF), {}});
  Dc.Polyline(Wave.data(), Wave.size());
  // Lines into an open path become part of it; a null pen draws none.
  Dc.SetPen({PS_GEOMETRIC | PS_SOLID, 5, TColor(0x800000), {}});
  Dc.BeginPath();
  const TPoint Zig[] = {{10, 120}, {40, 20}, {70, 120}, {100, 20}};
  Dc.Polyline(Zig, 4);
  Dc.EndPath();
  Dc.SetPen({PS_NULL, 5, clRed, {}});
  Dc.Polyline(X, 2);
  // The finished path waits while lines are drawn.
  Dc.SetPen({PS_SOLID, 1, clGray, {}});
  const TPoint Vee[] = {{5, 5}, {160, 60}, {20, 110}};
  Dc.Polyline(Vee, 3);
  Dc.SetPen({PS_GEOMETRIC | PS_SOLID, 3, TColor(0x000080), {}});
  Dc.StrokePath();
  Dc.StretchPixels({10, 100, 30, 120}, {reinterpret_cast<const uint8_t*>(Tile), 2, 2, 8, false},
                   {0, 0, 2, 2}, SRCINVERT);
  Dc.SetPen({PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, 3, TColor(0x800000), {}});
  Dc.Arc(-40, -30, 200, 160, 0, 0, 170, 130);
}

// ADraw painted in bands, for each count of bands, gives the pixels of ADraw painted plainly.
void ExpectBandsPaintAsPlain(const std::function<void(TDC&)>& ADraw,
                             std::initializer_list<int32_t> ABands) {
  TDC Plain(kW, kH);
  ADraw(Plain);
  const std::vector<uint8_t> Expected = PixelsOf(Plain);
  for (int32_t Bands : ABands) {
    SCOPED_TRACE(Bands);
    TDC Dc(kW, kH);
    {
      TBandedPaintScope Scope(Dc, Bands);
      ADraw(Dc);
      Scope.Finish();
    }
    EXPECT_TRUE(PixelsOf(Dc) == Expected);
  }
}

TEST(DCBands, PixelsAsPaintedOneCallAtATime) {
  ExpectBandsPaintAsPlain(Scene, {2, 3, 8});
}

TEST(DCBands, ReadsAndDirectSurfaceUseWaitForThePainting) {
  std::vector<uint32_t> Memory(64 * 64);
  auto At = [&Memory](int32_t X, int32_t Y) {
    return Memory[size_t(Y) * 64 + size_t(X)] & 0xFFFFFF;
  };
  TDC Dc(reinterpret_cast<uint8_t*>(Memory.data()), 64, 64, 256);
  TBandedPaintScope Scope(Dc, 4);
  Dc.SetPen({PS_NULL, 0, clBlack, {}});
  auto Paint = [&Dc](TColor C) {
    Dc.SetBrush(TBrushSpec::Solid(C));
    Dc.Rectangle(0, 0, 64, 64);
  };
  Paint(clRed);
  EXPECT_EQ(Dc.GetPixel(10, 50), clRed);
  Paint(clBlue);
  Dc.Flush();
  EXPECT_EQ(At(63, 63), 0x0000FFu);
  // The surface handed out is drawn on at once: the calls before it are painted, and banding
  // ends, so that later calls are painted before they return.
  Paint(clLime);
  ASSERT_NE(Dc.GetSurface(), nullptr);
  EXPECT_EQ(At(0, 0), 0x00FF00u);
  Paint(clYellow);
  EXPECT_EQ(At(0, 63), 0xFFFF00u);
}

// An abandoned banding paints what it was asked within its grace, drops what it has not painted
// by then, and leaves the context painting plainly.
TEST(DCBands, AbandonedBandsPaintWhatTheirGraceAllowsAndDropTheRest) {
  auto Fill = [](TDC& Dc, TColor C) {
    Dc.SetPen({PS_NULL, 0, clBlack, {}});
    Dc.SetBrush(TBrushSpec::Solid(C));
    Dc.Rectangle(0, 0, kW, kH);
  };
  {
    // A few calls, all still in the chunk being filled: painted.
    TDC Dc(kW, kH);
    TBandedPaintScope Scope(Dc, 4);
    Fill(Dc, clBlue);
    Scope.Abandon(60000);
    EXPECT_EQ(Dc.GetPixel(kW / 2, kH / 2), clBlue);
  }
  // The painters lag behind the caller as on a busy machine: they paint only what it waits for.
  TBandPaintersLagScope Lag(true);
  {
    // Enough calls to fill the workers' queue, then one the queue has no room for: dropped,
    // while the queue is painted within the grace.
    TDC Dc(kW, kH);
    TBandedPaintScope Scope(Dc, 4);
    for (int32_t I = 0; I < 40000; ++I)
      Fill(Dc, clRed);
    Fill(Dc, clBlue);
    Scope.Abandon(60000);
    EXPECT_EQ(Dc.GetPixel(kW / 2, kH / 2), clRed);
  }
  // Without a grace, what the queue holds is dropped as well.
  TDC Dc(kW, kH);
  const TColor Before = Dc.GetPixel(kW / 2, kH / 2);
  TBandedPaintScope Scope(Dc, 4);
  for (int32_t I = 0; I < 5000; ++I)
    Fill(Dc, clRed);
  Scope.Abandon(0);
  EXPECT_EQ(Dc.GetPixel(kW / 2, kH / 2), Before);
  Fill(Dc, clLime);
  EXPECT_EQ(Dc.GetPixel(kW - 1, kH - 1), clLime);
}

// A chunk keeps one copy of each paint state, found again by its colours; a state met again
// under another clip is another entry, and one met again after the clip is lifted is the same.
TEST(DCBands, StatesMetAgainKeepTheirClip) {
  auto Draw = [](TDC& Dc) {
    const TColor Colors[] = {clRed, clBlue, clRed, clGreen};
    for (int32_t Round = 0; Round < 3; ++Round) {
      if (Round == 1) {
        Dc.SaveDC();
        Dc.IntersectClipRect(20, 0, 90, kH);
      }
      if (Round == 2) Dc.RestoreDC(-1);
      for (int32_t I = 0; I < 40; ++I) {
        Dc.SetPen({PS_SOLID, 1, Colors[I % 4], {}});
        const int32_t Y = Round * 40 + I;
        const TPoint L[] = {{0, Y}, {kW - 1, Y + 7}};
        Dc.Polyline(L, 2);
      }
    }
  };
  ExpectBandsPaintAsPlain(Draw, {2, 5});
}

} // namespace
