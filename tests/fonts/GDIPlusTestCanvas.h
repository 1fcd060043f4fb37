#pragma once
// A small bitmap with a graphics object on it, set up as the renderer does, for pixel checks.
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace gdiptest {
inline uint8_t Chan(uint32_t C, int Shift) {
  return uint8_t((C >> Shift) & 255);
}

struct TCanvas {
  TkvGDIPlusBitmap Bitmap;
  std::unique_ptr<TkvGDIPlusGraphics> G;
  explicit TCanvas(int Size = 64) : Bitmap(Size, Size, 0, PixelFormat32bppARGB, nullptr) {
    G = TkvGDIPlusGraphics::FromImage(&Bitmap);
    G->InitParams();
    G->Clear(0xFFFFFFFF);
  }
  uint32_t At(int X, int Y) {
    uint32_t C = 0;
    EXPECT_EQ(Bitmap.GetPixel(X, Y, C), Ok);
    return C;
  }
};

inline void ExpectNear(uint32_t Got, uint32_t Want, int Tol, const char* What) {
  for (int S : {0, 8, 16, 24})
    EXPECT_LE(std::abs(int(Chan(Got, S)) - int(Chan(Want, S))), Tol)
        << What << ": got " << std::hex << Got << " want " << Want;
}
} // namespace gdiptest
