/*
 * Lets callers draw on a bitmap through Cairo and paints the bitmap onto a device. The rows and
 * the canvas surface can each be newer than the other, and two flags track this: GetCanvas decodes
 * the rows into the surface copy when RowsTouched is set, and FlushCanvas encodes the copy back
 * when Drawn is set. A direct surface shares the row memory, so it needs no conversion either way.
 * Draw flushes first and then reads only the rows.
 */
#include "platform/BitmapCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Straight blue-green-red-alpha to Cairo's premultiplied words, in place.
void Premultiply(uint8_t* Row, int32_t Width) {
  for (int32_t X = 0; X < Width; ++X) {
    uint8_t* P = Row + 4 * X;
    unsigned A = P[3];
    if (A == 255) continue;
    // Adding 127 rounds to nearest: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
    for (int C = 0; C < 3; ++C)
      P[C] = uint8_t((P[C] * A + 127) / 255);
  }
}

void Unpremultiply(uint8_t* Row, int32_t Width) {
  for (int32_t X = 0; X < Width; ++X) {
    uint8_t* P = Row + 4 * X;
    unsigned A = P[3];
    // Alpha 0 would divide by zero, and its colour is already lost.
    if (A == 255 || A == 0) continue;
    // The cap handles a channel larger than its alpha. Rounding can cost a step: the 100 at alpha
    // 128 comes back as 199, not 200.
    for (int C = 0; C < 3; ++C)
      P[C] = uint8_t(std::min(255u, (P[C] * 255u + A / 2) / A));
  }
}

} // namespace

TDC& TBitmap::GetCanvas() {
  if (!FCanvas) {
    // Until the last step the local pointer owns the half-built canvas, so a throw destroys the
    // surface and leaves FCanvas empty.
    auto Canvas = std::make_unique<TBitmapCanvas>();
    Canvas->Direct = FPixelFormat == pf32bit && FAlphaFormat == afIgnored && !FData.empty();
    Canvas->Surface = Canvas->Direct
                          ? cairo_image_surface_create_for_data(FData.data(), CAIRO_FORMAT_RGB24,
                                                                FWidth, FHeight, GetRowSize())
                          : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, FHeight);
    if (cairo_surface_status(Canvas->Surface) != CAIRO_STATUS_SUCCESS)
      throw EInvalidGraphic("Cannot make a canvas for the bitmap");
    // A new copy is blank and must be filled below; a direct surface already shows the rows.
    Canvas->RowsTouched = !Canvas->Direct;
    Canvas->DC = std::unique_ptr<TDC>(new TDC(Canvas->Surface));
    FCanvas = std::move(Canvas);
  }
  TBitmapCanvas& C = *FCanvas;
  if (C.RowsTouched) {
    if (!C.Direct) {
      // Cairo must finish pending drawing before its pixels are written from outside.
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
  // Set on every call, because the caller may draw through the reference at any time after it.
  C.Drawn = true;
  return *C.DC;
}

void TBitmap::FreeCanvas() {
  // Without this, drawing that exists only in the copy would be lost with the surface.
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
    // Works on a scratch row, so the surface keeps its premultiplied pixels for further drawing.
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
  // A picture much larger than its place on the device is sampled down first (to twice the
  // device size, so that smoothing still has pixels to mix): only what can show is converted.
  const TXForm M = DC.GetLogicalToDevice();
  // The length of the transformed axis gives the device size even under rotation, and fabs accepts
  // mirrored rectangles.
  const double DevW = std::fabs(double(Rect.Right) - Rect.Left) * std::hypot(M.eM11, M.eM12);
  const double DevH = std::fabs(double(Rect.Bottom) - Rect.Top) * std::hypot(M.eM21, M.eM22);
  auto SampleCount = [](int32_t Size, double Device) {
    // 1000 pixels shown on 100 device pixels give 200 samples; on 600 they stay at 1000.
    return Device * 2 < Size ? std::max(1, int32_t(std::ceil(Device * 2))) : Size;
  };
  const int32_t W = SampleCount(FWidth, DevW), H = SampleCount(FHeight, DevH);
  const bool Sampled = W != FWidth || H != FHeight;
  TPixelView View;
  View.Width = W;
  View.Height = H;
  // Every byte is decoded into: not zeroed first.
  std::unique_ptr<uint8_t[]> Converted;
  if (!Sampled && FPixelFormat == pf32bit && !Transparent &&
      (FAlphaFormat == afIgnored || FAlphaFormat == afPremultiplied)) {
    View.Bits = FData.data();
    View.Stride = GetRowSize();
    View.UseAlpha = FAlphaFormat == afPremultiplied;
  } else {
    Converted = std::make_unique_for_overwrite<uint8_t[]>(size_t(W) * 4 * size_t(H));
    const TColor Key = Transparent ? GetTransparentColor() : clNone;
    // Sample centres: pixel I of the sampled picture shows source pixel (I + 0.5) * Size / Count.
    auto Source = [](int32_t I, int32_t Count, int32_t Size) {
      // With Size 1000 and Count 200, sample 0 reads pixel 2 and sample 199 reads pixel 997.
      return Count == Size ? I : int32_t((int64_t(2 * I + 1) * Size) / (2 * int64_t(Count)));
    };
    for (int32_t Y = 0; Y < H; ++Y) {
      uint8_t* Row = Converted.get() + size_t(Y) * W * 4;
      const int32_t SY = Source(Y, H, FHeight);
      if (W == FWidth) {
        DecodeRowBGRA(SY, Row);
      } else {
        for (int32_t X = 0; X < W; ++X)
          DecodePixelBGRA(Source(X, W, FWidth), SY, Row + 4 * X);
      }
      // The key is compared before premultiplying, which would alter the colours; matching pixels
      // then become all zero.
      if (Transparent)
        for (int32_t X = 0; X < W; ++X) {
          uint8_t* P = Row + 4 * X;
          if (RGB(P[2], P[1], P[0]) == Key) P[3] = 0;
        }
      Premultiply(Row, W);
    }
    View.Bits = Converted.get();
    View.Stride = W * 4;
    View.UseAlpha = Transparent || FAlphaFormat != afIgnored;
  }
  DC.StretchPixels(Rect, View, TRect{0, 0, W, H}, SRCCOPY);
}
