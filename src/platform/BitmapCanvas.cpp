#include "platform/BitmapCanvas.h"

#include <algorithm>
#include <cstring>

namespace {

// Straight blue-green-red-alpha to Cairo's premultiplied words, in place.
void Premultiply(uint8_t* Row, int32_t Width) {
  for (int32_t X = 0; X < Width; ++X) {
    uint8_t* P = Row + 4 * X;
    unsigned A = P[3];
    if (A == 255) continue;
    for (int C = 0; C < 3; ++C)
      P[C] = uint8_t((P[C] * A + 127) / 255);
  }
}

void Unpremultiply(uint8_t* Row, int32_t Width) {
  for (int32_t X = 0; X < Width; ++X) {
    uint8_t* P = Row + 4 * X;
    unsigned A = P[3];
    if (A == 255 || A == 0) continue;
    for (int C = 0; C < 3; ++C)
      P[C] = uint8_t(std::min(255u, (P[C] * 255u + A / 2) / A));
  }
}

} // namespace

TDC& TBitmap::GetCanvas() {
  if (!FCanvas) {
    auto Canvas = std::make_unique<TBitmapCanvas>();
    Canvas->Direct = FPixelFormat == pf32bit && FAlphaFormat == afIgnored && !FData.empty();
    Canvas->Surface = Canvas->Direct
                          ? cairo_image_surface_create_for_data(FData.data(), CAIRO_FORMAT_RGB24,
                                                                FWidth, FHeight, GetRowSize())
                          : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, FHeight);
    if (cairo_surface_status(Canvas->Surface) != CAIRO_STATUS_SUCCESS)
      throw EInvalidGraphic("Cannot make a canvas for the bitmap");
    Canvas->RowsTouched = !Canvas->Direct;
    Canvas->DC = std::unique_ptr<TDC>(new TDC(Canvas->Surface));
    FCanvas = std::move(Canvas);
  }
  TBitmapCanvas& C = *FCanvas;
  if (C.RowsTouched) {
    if (!C.Direct) {
      cairo_surface_flush(C.Surface);
      uint8_t* Data = cairo_image_surface_get_data(C.Surface);
      int Stride = cairo_image_surface_get_stride(C.Surface);
      for (int32_t Y = 0; Y < FHeight; ++Y) {
        uint8_t* Row = Data + int64_t(Y) * Stride;
        DecodeRowBGRA(Y, Row);
        Premultiply(Row, FWidth);
      }
    }
    C.DC->MarkDirty();
    C.RowsTouched = false;
  }
  C.Drawn = true;
  return *C.DC;
}

void TBitmap::FreeCanvas() {
  FlushCanvas();
  FCanvas.reset();
}

void TBitmap::FlushCanvas() const {
  if (!FCanvas || !FCanvas->Drawn) return;
  TBitmapCanvas& C = *FCanvas;
  cairo_surface_flush(C.Surface);
  C.Drawn = false;
  if (C.Direct) return;
  const uint8_t* Data = cairo_image_surface_get_data(C.Surface);
  int Stride = cairo_image_surface_get_stride(C.Surface);
  std::vector<uint8_t> Row(size_t(FWidth) * 4);
  auto* Self = const_cast<TBitmap*>(this);
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    std::memcpy(Row.data(), Data + int64_t(Y) * Stride, Row.size());
    Unpremultiply(Row.data(), FWidth);
    if (FAlphaFormat == afIgnored)
      for (int32_t X = 0; X < FWidth; ++X)
        Row[4 * X + 3] = 255;
    Self->EncodeRowBGRA(Y, Row.data());
  }
}

void TBitmap::MarkRowsTouched() const {
  if (FCanvas) FCanvas->RowsTouched = true;
}

void TBitmap::Draw(TDC& DC, const TRect& Rect) {
  if (GetEmpty()) return;
  FlushCanvas();
  const bool Transparent = GetTransparent();
  TPixelView View;
  View.Width = FWidth;
  View.Height = FHeight;
  std::vector<uint8_t> Converted;
  if (FPixelFormat == pf32bit && !Transparent &&
      (FAlphaFormat == afIgnored || FAlphaFormat == afPremultiplied)) {
    View.Bits = FData.data();
    View.Stride = GetRowSize();
    View.UseAlpha = FAlphaFormat == afPremultiplied;
  } else {
    Converted.resize(size_t(FWidth) * 4 * size_t(FHeight));
    const TColor Key = Transparent ? GetTransparentColor() : clNone;
    for (int32_t Y = 0; Y < FHeight; ++Y) {
      uint8_t* Row = Converted.data() + size_t(Y) * FWidth * 4;
      DecodeRowBGRA(Y, Row);
      if (Transparent)
        for (int32_t X = 0; X < FWidth; ++X) {
          uint8_t* P = Row + 4 * X;
          if (RGB(P[2], P[1], P[0]) == Key) P[3] = 0;
        }
      Premultiply(Row, FWidth);
    }
    View.Bits = Converted.data();
    View.Stride = FWidth * 4;
    View.UseAlpha = Transparent || FAlphaFormat != afIgnored;
  }
  DC.StretchPixels(Rect, View, TRect{0, 0, FWidth, FHeight}, SRCCOPY);
}
