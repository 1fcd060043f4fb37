/*
 * Checks that a drawing recorded between Begin and End on one device can be replayed on another
 * that holds the same pixels and state. The helpers paint a repeatable background and a drawing
 * that also alters the device state. The tests then compare a replay with the original, change one
 * thing at a time to make Matches refuse, and exceed the size cap.
 */
#include "platform/DCBandsKept.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

std::vector<uint8_t> KeptPixelsOf(const TDC& Dc) {
  const TPixelView V = Dc.GetPixels();
  // Copies padding too, so equal results need equal strides, and the stride must be positive.
  return std::vector<uint8_t>(V.Bits, V.Bits + size_t(V.Stride) * size_t(V.Height));
}

// Runs of one to five equal pixels, some across the end of a row, and rows of one colour.
void KeptUnderlay(TDC& Dc) {
  // The index runs on across rows: at width 37, row 1 starts with 18 once, then 19 twice.
  for (int32_t Y = 0; Y < Dc.GetHeight(); ++Y)
    for (int32_t X = 0; X < Dc.GetWidth(); ++X)
      Dc.SetPixel(X, Y,
                  Y % 4 == 3 ? 0x202020
                             : TColor(uint32_t((X + Y * Dc.GetWidth()) / (1 + Y % 5)) * 0x010305u));
}

void KeptDrawing(TDC& Dc) {
  const int32_t W = Dc.GetWidth(), H = Dc.GetHeight();
  TPenSpec Pen;
  Pen.Color = 0x0000FF;
  Pen.Width = 3;
  Dc.SetPen(Pen);
  // At 37 x 23 this clips to (2, 2)-(30, 20), leaving the device's edges undrawn.
  Dc.IntersectClipRect(2, 2, W * 30 / 37, H * 20 / 23);
  Dc.MoveToEx(0, 0);
  Dc.LineTo(W, H);
  // Set after the line, so it shows only in the state and in later drawing.
  Dc.SetROP2(R2_NOT);
}

// A small device, and a tall one whose rows are coded in several parts.
constexpr TSize kKeptSizes[] = {{37, 23}, {301, 700}};

} // namespace

TEST(KeptDeviceDraw, ReplayGivesThePixelsAndTheStateTheDrawingLeft) {
  for (const TSize Size : kKeptSizes) {
    SCOPED_TRACE(Size.cy);
    TDC A(Size.cx, Size.cy), B(Size.cx, Size.cy);
    KeptUnderlay(A), KeptUnderlay(B);
    TKeptDeviceDraw K;
    ASSERT_TRUE(K.Begin(A));
    KeptDrawing(A);
    ASSERT_TRUE(K.End(A));
    // B has only the underlay here, so the equality below comes from Replay.
    ASSERT_TRUE(K.Matches(B));
    K.Replay(B);
    EXPECT_EQ(KeptPixelsOf(B), KeptPixelsOf(A));
    EXPECT_TRUE(B.GetState() == A.GetState());
    // Drawing on goes on from the state put back.
    A.LineTo(5, 15), B.LineTo(5, 15);
    EXPECT_EQ(KeptPixelsOf(B), KeptPixelsOf(A));
  }
}

TEST(KeptDeviceDraw, OtherPixelsStateOrDeviceDoNotMatch) {
  for (const TSize Size : kKeptSizes) {
    const int32_t W = Size.cx, H = Size.cy;
    TDC A(W, H);
    KeptUnderlay(A);
    TKeptDeviceDraw K;
    ASSERT_TRUE(K.Begin(A));
    KeptDrawing(A);
    ASSERT_TRUE(K.End(A));
    // The last pixel lies outside the drawing's clip, so pixels the drawing never touched must
    // count too.
    const struct {
      const char* Name;
      int32_t W, H;
      std::function<void(TDC&)> Change;
    } Cases[] = {
        {"last pixel", W, H, [&](TDC& D) { D.SetPixel(W - 1, H - 1, 0x123456); }},
        {"a middle row", W, H, [&](TDC& D) { D.SetPixel(W / 2, H / 2, 0x123456); }},
        {"state", W, H, [](TDC& D) { D.SetTextColor(0x00FF00); }},
        {"clip", W, H, [](TDC& D) { D.ExcludeClipRect(0, 0, 1, 1); }},
        {"resolution", W, H, [](TDC& D) { D.SetResolution(300, 300); }},
        {"width", W + 1, H, [](TDC&) {}},
        {"height", W, H + 1, [](TDC&) {}},
        {"a saved state", W, H, [](TDC& D) { D.SaveDC(); }},
    };
    for (const auto& C : Cases) {
      TDC B(C.W, C.H);
      KeptUnderlay(B);
      C.Change(B);
      EXPECT_FALSE(K.Matches(B)) << C.Name << " of " << W << " x " << H;
    }
  }
}

TEST(KeptDeviceDraw, ImagesOverTheCapAreNotKept) {
  // Noise: every pixel a literal, two such images pass the cap.
  constexpr int32_t W = 4096, H = 2304;
  static_assert(size_t(W) * H * 4 * 2 > TKeptDeviceDraw::CapBytes);
  std::vector<uint32_t> Bits(size_t(W) * H);
  uint32_t S = 12345;
  // The low 24 bits repeat only after 2^24 steps, more than the 9437184 pixels, so no colour
  // occurs twice.
  for (uint32_t& P : Bits)
    P = (S = S * 1664525u + 1013904223u) | 0xFF000000u;
  TDC Dc(reinterpret_cast<uint8_t*>(Bits.data()), W, H, W * 4);
  TKeptDeviceDraw K;
  ASSERT_TRUE(K.Begin(Dc));
  // Nothing was drawn since Begin, yet End must refuse and leave nothing held.
  EXPECT_FALSE(K.End(Dc));
  EXPECT_FALSE(K.IsKept());
  EXPECT_FALSE(K.Matches(Dc));
  EXPECT_EQ(K.Bytes(), 0u);
}
