#pragma once
// A small bitmap with a graphics object on it, set up as the renderer does, for pixel checks.
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"
#include "platform/Metafile.h"

#include <cstdlib>
#include <cstring>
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

// 40 x 30 pixels: a blue rectangle with a magenta one on it, a green ellipse and a red line.
inline std::unique_ptr<TMetafile> MetafileScene() {
  auto M = std::make_unique<TMetafile>();
  M->SetSize(40, 30);
  TMetafileCanvas C(*M);
  C.SetPen(TPenSpec{PS_NULL, 0, clBlack, {}});
  C.SetBrush(TBrushSpec::Solid(clBlue));
  C.Rectangle(2, 2, 30, 20);
  C.SetBrush(TBrushSpec::Solid(0xFF00FF));
  C.Rectangle(6, 6, 14, 14);
  C.SetBrush(TBrushSpec::Solid(clLime));
  C.Ellipse(20, 12, 38, 28);
  C.SetPen(TPenSpec{PS_SOLID, 1, clRed, {}});
  C.MoveToEx(0, 29);
  C.LineTo(39, 22);
  C.Finish();
  return M;
}

// Straight ARGB of a device context's pixel.
inline uint32_t DCPixel(const TDC& DC, int X, int Y) {
  const TPixelView V = DC.GetPixels();
  uint32_t P;
  std::memcpy(&P, V.Bits + int64_t(Y) * V.Stride + int64_t(X) * 4, 4);
  return P | 0xFF000000u;
}

inline void ExpectNear(uint32_t Got, uint32_t Want, int Tol, const char* What) {
  for (int S : {0, 8, 16, 24})
    EXPECT_LE(std::abs(int(Chan(Got, S)) - int(Chan(Want, S))), Tol)
        << What << ": got " << std::hex << Got << " want " << Want;
}
} // namespace gdiptest
