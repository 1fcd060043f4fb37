#pragma once
// Ink comparison of two pictures of one size, as ../shared/tools/ink_iou.py measures it: a pixel
// is ink when a channel differs from white by more than the threshold; each mask is dilated by
// the tolerance; precision is our ink on the other's dilated ink, recall the other's ink on
// ours, and the score P R / (P + R - P R). Both masks empty score 1.
#include <cstdint>
#include <vector>

#include "platform/DC.h"

namespace kvtest {

struct TInkScore {
  double Precision = 1, Recall = 1, IoU = 1;
  int64_t OursInk = 0, RefInk = 0;
};

// One bit a pixel, rows top first, 64 pixels a word.
struct TInkMask {
  int32_t Width = 0, Height = 0;
  size_t Words = 0; // words a row
  std::vector<uint64_t> Bits;
  TInkMask(int32_t AWidth, int32_t AHeight)
      : Width(AWidth), Height(AHeight), Words((size_t(AWidth) + 63) / 64),
        Bits(Words * size_t(AHeight)) {}
  void Set(int32_t X, int32_t Y) { Bits[size_t(Y) * Words + size_t(X) / 64] |= 1ull << (X % 64); }
  uint64_t* Row(int32_t Y) { return &Bits[size_t(Y) * Words]; }
  const uint64_t* Row(int32_t Y) const { return &Bits[size_t(Y) * Words]; }
};

TInkMask InkMask(const TDC& C, int32_t AThreshold);
// Grown by T pixels in x and y (a square of side 2 T + 1).
TInkMask DilateMask(const TInkMask& M, int32_t T);
TInkScore InkIoU(const TInkMask& O, const TInkMask& R, int32_t ATolerance = 1);
TInkScore InkIoU(const TDC& AOurs, const TDC& ARef, int32_t ATolerance = 1,
                 int32_t AThreshold = 40);
// The two pictures (of one size) cut into ACells x ACells regions; each region's mean colour
// error (the difference of red, green and blue, 0 to 255, averaged over its pixels and the three
// channels); answers the largest, 255 for pictures of different sizes.
double MaxRegionColourError(const TDC& A, const TDC& B, int32_t ACells = 4);

} // namespace kvtest
