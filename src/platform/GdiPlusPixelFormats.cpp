// Indexed and 16-bit-a-channel bitmaps of the vector graphics stand-in: their pixels are kept as
// the format lays them out, so that palette changes, turns and saving lose nothing, and the
// ARGB surface that everything draws from is made from them.
#include "platform/Bitmap.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/PngImage.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cmath>
#include <cstring>

namespace {
// Stores pixels in packed rows whose layout follows the pixel format, and derives the drawing
// surface from them. NewRaw allocates the rows, RawBitmap and RawFromPng16 fill them, and both
// finish in ShowRaw, which converts each pixel to premultiplied ARGB. Get and Put are the shared
// access to single pixels, and Channels unpacks the deep formats. The raw rows are the master
// copy: after they or the palette change, ShowRaw has to run again before the surface matches. An
// empty Raw marks an image that has no such rows.
bool Indexed(int32_t Format) {
  return Format == PixelFormat1bppIndexed || Format == PixelFormat4bppIndexed ||
         Format == PixelFormat8bppIndexed;
}

// Linear light (8192 full) to the sRGB curve.
double Encode(double Linear) {
  // Clamped first, so the result stays within 0 to 1. The curve is a straight line near black and
  // a power above it: 0.5 becomes about 0.735.
  Linear = std::clamp(Linear, 0.0, 1.0);
  return Linear <= 0.0031308 ? 12.92 * Linear : 1.055 * std::pow(Linear, 1 / 2.4) - 0.055;
}

uint8_t To8(uint32_t V) {
  // Built once, on the first call, because a power per channel and pixel would be slow. It has
  // 8193 entries since both 0 and 8192 are valid inputs; entry 4096 is 188.
  static const std::array<uint8_t, 8193> Table = [] {
    std::array<uint8_t, 8193> T{};
    for (size_t I = 0; I < T.size(); ++I)
      T[I] = uint8_t(std::lrint(255 * Encode(I / 8192.0)));
    return T;
  }();
  // The channels can hold up to 65535; everything above full light reads the last entry, 255.
  return Table[std::min<uint32_t>(V, 8192)];
}

// The 16-bit counterpart of To8, worked out on each call without a table. 8192 and above give
// 65535.
uint16_t To16(uint32_t V) {
  return uint16_t(std::lrint(65535 * Encode(std::min<uint32_t>(V, 8192) / 8192.0)));
}

// One pixel's value of a row: an index, or the 16-bit channels packed low first.
uint64_t Get(const uint8_t* Row, int32_t X, int32_t Bits) {
  switch (Bits) {
  case 1:
    // The leftmost pixel sits in the highest bit: X = 10 is in byte 1, shifted down by 5.
    return (Row[X >> 3] >> (7 - (X & 7))) & 1;
  case 4:
    // Even pixels are in the high half of the byte, odd ones in the low half.
    return (Row[X >> 1] >> (X & 1 ? 0 : 4)) & 15;
  case 8:
    return Row[X];
  default: {
    uint64_t V = 0;
    // Copies 6 or 8 bytes into a zeroed value, so a 48-bit pixel leaves the top 16 bits zero.
    // memcpy avoids a misaligned read, and the channel order relies on a little-endian machine.
    std::memcpy(&V, Row + size_t(X) * (Bits / 8), size_t(Bits / 8));
    return V;
  }
  }
}

// The reverse of Get. Below 8 bits a byte is shared between pixels, so it is read, changed and
// written back to keep the neighbours.
void Put(uint8_t* Row, int32_t X, int32_t Bits, uint64_t V) {
  switch (Bits) {
  case 1: {
    const uint8_t Mask = uint8_t(0x80 >> (X & 7));
    // Any value other than zero sets the bit.
    Row[X >> 3] = uint8_t(V ? Row[X >> 3] | Mask : Row[X >> 3] & ~Mask);
    return;
  }
  case 4: {
    const int Shift = X & 1 ? 0 : 4;
    Row[X >> 1] = uint8_t((Row[X >> 1] & ~(15 << Shift)) | (V & 15) << Shift);
    return;
  }
  case 8:
    Row[X] = uint8_t(V);
    return;
  default:
    std::memcpy(Row + size_t(X) * (Bits / 8), &V, size_t(Bits / 8));
  }
}

// The 16-bit channels of a pixel, straight: blue, green, red, alpha (8192 full).
std::array<uint32_t, 4> Channels(uint64_t V, int32_t Format) {
  std::array<uint32_t, 4> C{uint32_t(V & 0xFFFF), uint32_t(V >> 16 & 0xFFFF),
                            uint32_t(V >> 32 & 0xFFFF), 8192};
  // This format has no alpha, so the pixel counts as opaque. Its colours are returned unclipped,
  // and To8 and To16 limit them later.
  if (Format == PixelFormat48bppRGB) return C;
  C[3] = std::min<uint32_t>(uint32_t(V >> 48), 8192);
  // Divides the alpha back out with rounding: colour 2048 at alpha 4096 becomes 4096. Alpha 0
  // would divide by zero and gives black instead. The product of 65535 and 8192 still fits 32
  // bits.
  if (Format == PixelFormat64bppPARGB)
    for (int I = 0; I < 3; ++I)
      C[I] = C[3] ? std::min<uint32_t>(8192, (C[I] * 8192 + C[3] / 2) / C[3]) : 0;
  return C;
}

// Cairo's ARGB32 wants colours already multiplied by alpha. 0x80FF0000 becomes 0x80800000.
uint32_t Premultiplied(uint32_t Argb) {
  const uint32_t A = Argb >> 24;
  auto Mul = [A](uint32_t C) { return (C * A + 127) / 255; };
  return A << 24 | Mul(Argb >> 16 & 255) << 16 | Mul(Argb >> 8 & 255) << 8 | Mul(Argb & 255);
}

// The halftone palette of 8-bit bitmaps made in memory: the sixteen system colours, the 216 of
// the colour cube, the rest black.
std::vector<uint32_t> DefaultPalette(int32_t Format, uint32_t& Flags) {
  static constexpr uint32_t System[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000,
                                          0xFF000080, 0xFF800080, 0xFF008080, 0xFF808080,
                                          0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                          0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
  Flags = 0;
  if (Format == PixelFormat1bppIndexed) {
    Flags = PaletteFlagsGrayScale;
    return {0xFF000000, 0xFFFFFFFF};
  }
  std::vector<uint32_t> P(System, System + 16);
  if (Format == PixelFormat4bppIndexed) return P;
  Flags = PaletteFlagsHalftone;
  // Six levels per channel in steps of 0x33. A cube colour has the index 16 + 36R + 6G + B, so
  // pure red is 196. The cube ends at 231 and the resize below fills the last 24 entries.
  for (uint32_t R = 0; R < 6; ++R)
    for (uint32_t G = 0; G < 6; ++G)
      for (uint32_t B = 0; B < 6; ++B)
        P.push_back(0xFF000000u | R * 0x33 << 16 | G * 0x33 << 8 | B * 0x33);
  P.resize(256, 0xFF000000u);
  return P;
}
} // namespace

namespace gpi {
// The format number carries its bits per pixel in the second-lowest byte.
int32_t FormatBits(int32_t Format) {
  return Format >> 8 & 0xFF;
}

// Decides which formats keep raw rows. A further deep format would also need its layout handled in
// Channels.
bool KeepsRaw(int32_t Format) {
  return Indexed(Format) || Format == PixelFormat48bppRGB || Format == PixelFormat64bppARGB ||
         Format == PixelFormat64bppPARGB;
}

} // namespace gpi

namespace {
// A bitmap of zero pixels in the format, its surface not made yet.
Status NewRaw(int32_t Width, int32_t Height, int32_t Format, TNativeImage& I) {
  const int32_t Bits = gpi::FormatBits(Format);
  // Multiplied in 64 bits, as the product of two 32-bit sizes can overflow. The limit is 2^28
  // pixels.
  if (int64_t(Width) * Height > (int64_t(1) << 28)) return OutOfMemory;
  // Rows are padded to whole 4-byte units: 10 pixels of 1 bit take 4 bytes, 5 pixels of 48 bits
  // take 32 instead of 30.
  I.RawStride = int32_t((int64_t(Width) * Bits + 31) / 32 * 4);
  try {
    I.Raw.assign(size_t(I.RawStride) * size_t(Height), 0);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  I.Width = Width, I.Height = Height, I.PixelFormat = Format, I.Type = ImageTypeBitmap;
  if (Indexed(Format)) I.Palette = DefaultPalette(Format, I.PaletteFlags);
  return Ok;
}
} // namespace

namespace gpi {
Status RawBitmap(int32_t Width, int32_t Height, int32_t Stride, int32_t Format,
                 const uint8_t* Scan0, TNativeImage& I) {
  // The bytes that hold pixels, without padding: 10 pixels of 1 bit need 2.
  const int64_t RowBytes = (int64_t(Width) * FormatBits(Format) + 7) / 8;
  // The stride may be negative for rows stored bottom-up, so its size is what counts. Without
  // source pixels it is ignored and the bitmap stays zero.
  if (Scan0 && std::abs(int64_t(Stride)) < RowBytes) return InvalidParameter;
  if (Status S = NewRaw(Width, Height, Format, I); S != Ok) return S;
  // Scan0 is the top row, and a negative stride walks back from it. Just RowBytes are copied, so
  // the caller's padding is not read.
  if (Scan0)
    for (int32_t Y = 0; Y < Height; ++Y)
      std::memcpy(I.Raw.data() + size_t(Y) * I.RawStride, Scan0 + int64_t(Y) * Stride,
                  size_t(RowBytes));
  return ShowRaw(I);
}

Status ShowRaw(TNativeImage& I) {
  if (I.Raw.empty()) return Ok;
  // An existing surface is written in place; it must already have the image's current width and
  // height.
  cairo_surface_t* S = I.Surface.Get();
  if (!S) {
    S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, I.Width, I.Height);
    if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
      // Cairo reports failure through an error surface, not null, and that still has to be
      // destroyed.
      cairo_surface_destroy(S);
      return OutOfMemory;
    }
    I.Surface = TSurfaceRef(S);
  }
  // Cairo must finish pending drawing before its memory is written directly, and be told
  // afterwards by cairo_surface_mark_dirty.
  cairo_surface_flush(S);
  const int32_t Bits = FormatBits(I.PixelFormat);
  const bool Index = Indexed(I.PixelFormat);
  uint8_t* Data = cairo_image_surface_get_data(S);
  const int DS = cairo_image_surface_get_stride(S);
  for (int32_t Y = 0; Y < I.Height; ++Y) {
    const uint8_t* Src = I.Raw.data() + size_t(Y) * I.RawStride;
    auto* Dst = reinterpret_cast<uint32_t*>(Data + size_t(Y) * DS);
    for (int32_t X = 0; X < I.Width; ++X) {
      const uint64_t V = Get(Src, X, Bits);
      if (Index) {
        // An index beyond a short palette shows as opaque black.
        Dst[X] = Premultiplied(V < I.Palette.size() ? I.Palette[V] : 0xFF000000u);
        continue;
      }
      const auto C = Channels(V, I.PixelFormat);
      // Alpha is scaled without the sRGB curve: 4096 becomes 128. The colours go through the curve
      // first and are multiplied by alpha after it, since the curve is not linear.
      const uint32_t A = std::min<uint32_t>(255, (C[3] * 255 + 4096) / 8192);
      Dst[X] =
          Premultiplied(A << 24 | uint32_t(To8(C[2])) << 16 | uint32_t(To8(C[1])) << 8 | To8(C[0]));
    }
  }
  cairo_surface_mark_dirty(S);
  return Ok;
}

// The low two bits of Type count clockwise quarter turns, and bit 4 mirrors the turned result left
// to right. Width and Height must still be the old ones; neither they nor the surface are updated
// here.
void TurnRaw(TNativeImage& I, int32_t Type) {
  if (I.Raw.empty()) return;
  const int32_t Bits = FormatBits(I.PixelFormat), Turns = Type & 3, W = I.Width, H = I.Height;
  const bool FlipX = Type & 4;
  const int32_t NW = Turns & 1 ? H : W, NH = Turns & 1 ? W : H;
  const int32_t NS = int32_t((int64_t(NW) * Bits + 31) / 32 * 4);
  std::vector<uint8_t> Out(size_t(NS) * size_t(NH), 0);
  // Walks the destination and looks up the source of each pixel. With a 3 by 2 image and one turn,
  // destination (0, 0) takes source (0, 1), the bottom left corner.
  for (int32_t Y = 0; Y < NH; ++Y)
    for (int32_t X0 = 0; X0 < NW; ++X0) {
      const int32_t X = FlipX ? NW - 1 - X0 : X0;
      int32_t Sx = X, Sy = Y;
      if (Turns == 1) Sx = Y, Sy = H - 1 - X;
      if (Turns == 2) Sx = W - 1 - X, Sy = H - 1 - Y;
      if (Turns == 3) Sx = W - 1 - Y, Sy = X;
      Put(Out.data() + size_t(Y) * NS, X0, Bits,
          Get(I.Raw.data() + size_t(Sy) * I.RawStride, Sx, Bits));
    }
  // Replaced at the end, because the old rows are read until the last pixel.
  I.Raw = std::move(Out);
  I.RawStride = NS;
}

// Makes the surface the image's sole pixel store: ShowRaw, TurnRaw and RawToBitmap see the empty
// Raw and leave the image alone.
void ReleaseRaw(TNativeImage& I) {
  I.Raw.clear();
  I.Raw.shrink_to_fit();
  I.RawStride = 0;
}

bool RawToBitmap(const TNativeImage& I, TBitmap& B) {
  if (I.Raw.empty() || !Indexed(I.PixelFormat)) return false;
  // A bitmap's colour table has no alpha: a palette with some keeps the ARGB way.
  for (uint32_t C : I.Palette)
    if (C >> 24 != 255) return false;
  const int32_t Bits = FormatBits(I.PixelFormat);
  B.Reset(Bits == 1 ? pf1bit : Bits == 4 ? pf4bit : pf8bit, I.Width, I.Height);
  // The table has its full size, 2, 16 or 256; entries that the palette lacks stay black.
  std::vector<TRGBQuad> Table(size_t(1) << Bits, TRGBQuad{0, 0, 0, 0});
  for (size_t K = 0; K < std::min(Table.size(), I.Palette.size()); ++K)
    Table[K] =
        TRGBQuad{uint8_t(I.Palette[K]), uint8_t(I.Palette[K] >> 8), uint8_t(I.Palette[K] >> 16), 0};
  B.SetColorTable(Table);
  // The two row sizes may differ in padding, so the smaller one bounds the copy.
  const size_t RowBytes = std::min<size_t>(size_t(B.GetRowSize()), size_t(I.RawStride));
  for (int32_t Y = 0; Y < I.Height; ++Y)
    std::memcpy(B.GetScanLine(Y), I.Raw.data() + size_t(Y) * I.RawStride, RowBytes);
  // The rows were written straight into the bitmap's memory, so it is told once they are complete.
  B.PixelsChanged();
  return true;
}

Status RawFromPng16(const TPng16& P, TNativeImage& I) {
  const int32_t Format = P.Alpha ? PixelFormat64bppARGB : PixelFormat48bppRGB;
  if (Status S = NewRaw(P.Width, P.Height, Format, I); S != Ok) return S;
  const int32_t Bits = FormatBits(Format), N = P.Alpha ? 4 : 3;
  // The inverse of To16, exact for what it writes.
  static const std::vector<uint16_t> Table = [] {
    // One entry for each possible sample; 65535 maps to 8192.
    std::vector<uint16_t> T(65536);
    for (size_t V = 0; V < T.size(); ++V) {
      const double E = V / 65535.0;
      const double L = E <= 0.04045 ? E / 12.92 : std::pow((E + 0.055) / 1.055, 2.4);
      T[V] = uint16_t(std::lrint(L * 8192));
    }
    return T;
  }();
  auto Linear = [](uint16_t V) { return uint64_t(Table[V]); };
  for (int32_t Y = 0; Y < P.Height; ++Y)
    for (int32_t X = 0; X < P.Width; ++X) {
      const uint16_t* S = &P.Samples[(size_t(Y) * P.Width + X) * N];
      // Samples come as red, green, blue, while the raw pixel has blue in its lowest 16 bits.
      uint64_t V = Linear(S[2]) | Linear(S[1]) << 16 | Linear(S[0]) << 32;
      // Alpha is scaled linearly, not through the table. 65535 gives 8192, and the sum still fits
      // 32 bits.
      if (P.Alpha) V |= uint64_t((S[3] * 8192u + 32767) / 65535) << 48;
      Put(I.Raw.data() + size_t(Y) * I.RawStride, X, Bits, V);
    }
  return ShowRaw(I);
}

// Needs an image with raw rows in one of the deep formats, since Channels does not look up
// palettes. Premultiplied pixels leave as straight ones, because Channels divides the alpha out.
void WritePng16(const TNativeImage& I, TStream& Out) {
  const bool Alpha = I.PixelFormat != PixelFormat48bppRGB;
  const int32_t Bits = FormatBits(I.PixelFormat);
  std::vector<uint16_t> Samples;
  Samples.reserve(size_t(I.Width) * size_t(I.Height) * (Alpha ? 4 : 3));
  for (int32_t Y = 0; Y < I.Height; ++Y)
    for (int32_t X = 0; X < I.Width; ++X) {
      const auto C = Channels(Get(I.Raw.data() + size_t(Y) * I.RawStride, X, Bits), I.PixelFormat);
      Samples.insert(Samples.end(), {To16(C[2]), To16(C[1]), To16(C[0])});
      if (Alpha) Samples.push_back(uint16_t((C[3] * 65535 + 4096) / 8192));
    }
  ::WritePng16(Out, I.Width, I.Height, Alpha, Samples);
}
} // namespace gpi
