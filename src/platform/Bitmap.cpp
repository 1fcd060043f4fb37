/*
 * Stores a picture as padded rows of bytes and converts them to and from straight
 * blue-green-red-alpha rows, the common form that every format change passes through. DecodeRow
 * and EncodeRow do the per-format work. The TBitmap methods find the row, keep the canvas in step
 * and report changes. Methods that read rows call FlushCanvas first, so that pending drawing is in
 * FData, and those that hand out or overwrite rows in place also call MarkRowsTouched. Operations
 * that replace the buffer drop the canvas instead. Loading decodes into a temporary bitmap and
 * then assigns it.
 */
#include "platform/Bitmap.h"

#include "platform/BitmapCanvas.h"
#include "platform/BmpCodec.h"
#include "platform/PictureClipboard.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// TBitmap::ClassInfo holds the address of this function, so a caller that has only the class
// record can make an empty bitmap.
std::unique_ptr<TGraphic> CreateBitmap() {
  return std::make_unique<TBitmap>();
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255
// and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
uint8_t Expand5(uint32_t V) {
  return uint8_t((V << 3) | (V >> 2));
}
// The same for six bits, where only two low bits are left to fill: 63 gives 252 | 3 = 255 and 32
// gives 128 | 2 = 130.
uint8_t Expand6(uint32_t V) {
  return uint8_t((V << 2) | (V >> 4));
}

// Nearest-colour lookups repeat the same few colours; remember them per conversion.
class TNearestCache {
public:
  // Keeps only a view of the table, so the table must outlive the cache and stay unchanged while
  // it is used; remembered indexes would otherwise be stale.
  explicit TNearestCache(std::span<const TRGBQuad> Table) : FTable(Table) {}
  uint8_t Find(uint8_t R, uint8_t G, uint8_t B) {
    uint32_t Key = uint32_t(R) | (uint32_t(G) << 8) | (uint32_t(B) << 16);
    auto It = FCache.find(Key);
    if (It != FCache.end()) return It->second;
    uint8_t Index = NearestColorIndex(FTable, R, G, B);
    // The limit bounds the memory used by pictures with very many colours. Once it is reached, new
    // colours are still looked up correctly but no longer remembered.
    if (FCache.size() < 65536) FCache.emplace(Key, Index);
    return Index;
  }

private:
  std::span<const TRGBQuad> FTable;
  std::unordered_map<uint32_t, uint8_t> FCache;
};

// Decodes one stored row into straight BGRA.
void DecodeRow(TPixelFormat Format, TAlphaFormat Alpha, const std::vector<TRGBQuad>& Table,
               const uint8_t* Src, int32_t Width, uint8_t* Dest) {
  // An index past the end of the table decodes as opaque black instead of reading outside it.
  auto PutIndex = [&](int32_t X, unsigned Index) {
    TRGBQuad Q = Index < Table.size() ? Table[Index] : TRGBQuad{};
    uint8_t* D = Dest + 4 * X;
    D[0] = Q.rgbBlue;
    D[1] = Q.rgbGreen;
    D[2] = Q.rgbRed;
    D[3] = 255;
  };
  switch (Format) {
  case pf1bit:
    // The leftmost pixel sits in the highest bit: X = 10 reads byte 1 and shifts by 5.
    for (int32_t X = 0; X < Width; ++X)
      PutIndex(X, (Src[X >> 3] >> (7 - (X & 7))) & 1);
    break;
  case pf4bit:
    for (int32_t X = 0; X < Width; ++X)
      PutIndex(X, (Src[X >> 1] >> ((X & 1) ? 0 : 4)) & 15);
    break;
  case pf8bit:
    for (int32_t X = 0; X < Width; ++X)
      PutIndex(X, Src[X]);
    break;
  case pf15bit:
  case pf16bit:
    for (int32_t X = 0; X < Width; ++X) {
      uint32_t W = uint32_t(Src[2 * X]) | (uint32_t(Src[2 * X + 1]) << 8);
      uint8_t* D = Dest + 4 * X;
      if (Format == pf15bit) {
        D[0] = Expand5(W & 31);
        D[1] = Expand5((W >> 5) & 31);
        D[2] = Expand5((W >> 10) & 31);
      } else {
        D[0] = Expand5(W & 31);
        D[1] = Expand6((W >> 5) & 63);
        D[2] = Expand5((W >> 11) & 31);
      }
      D[3] = 255;
    }
    break;
  case pf24bit:
    for (int32_t X = 0; X < Width; ++X) {
      uint8_t* D = Dest + 4 * X;
      D[0] = Src[3 * X];
      D[1] = Src[3 * X + 1];
      D[2] = Src[3 * X + 2];
      D[3] = 255;
    }
    break;
  default: // pf32bit
    std::memcpy(Dest, Src, size_t(Width) * 4);
    if (Alpha == afIgnored) {
      for (int32_t X = 0; X < Width; ++X)
        Dest[4 * X + 3] = 255;
    } else if (Alpha == afPremultiplied) {
      for (int32_t X = 0; X < Width; ++X) {
        uint8_t* D = Dest + 4 * X;
        unsigned A = D[3];
        // Alpha 0 would divide by zero, and at 255 the channels are already straight, so both keep
        // their bytes.
        if (A == 0 || A == 255) continue;
        // Undoes the multiplication with rounding: a channel of 64 under alpha 128 gives (16320 +
        // 64) / 128 = 128. The cap handles channels larger than their alpha, such as 200 under
        // 100, which would give 510 and wrap in a byte.
        for (int C = 0; C < 3; ++C)
          D[C] = uint8_t(std::min(255u, (D[C] * 255u + A / 2) / A));
      }
    }
    break;
  }
}

// Encodes straight BGRA into one stored row.
void EncodeRow(TPixelFormat Format, TAlphaFormat Alpha, TNearestCache* Nearest, const uint8_t* Src,
               int32_t Width, uint8_t* Dest) {
  switch (Format) {
  case pf1bit:
  case pf4bit:
  case pf8bit: {
    int Bits = PixelFormatBits(Format);
    // Pixels smaller than a byte are combined with OR below, so bits left from the old row would
    // mix with the new indexes.
    if (Bits < 8) std::memset(Dest, 0, size_t(BytesPerScanLine(Width, Bits)));
    for (int32_t X = 0; X < Width; ++X) {
      const uint8_t* S = Src + 4 * X;
      unsigned Index = Nearest->Find(S[2], S[1], S[0]);
      if (Bits == 8)
        Dest[X] = uint8_t(Index);
      else if (Bits == 4)
        Dest[X >> 1] |= uint8_t((Index & 15) << ((X & 1) ? 0 : 4));
      else
        Dest[X >> 3] |= uint8_t((Index & 1) << (7 - (X & 7)));
    }
    break;
  }
  case pf15bit:
  case pf16bit:
    for (int32_t X = 0; X < Width; ++X) {
      const uint8_t* S = Src + 4 * X;
      uint32_t W = Format == pf15bit
                       ? (uint32_t(S[2] >> 3) << 10) | (uint32_t(S[1] >> 3) << 5) | (S[0] >> 3)
                       : (uint32_t(S[2] >> 3) << 11) | (uint32_t(S[1] >> 2) << 5) | (S[0] >> 3);
      Dest[2 * X] = uint8_t(W);
      Dest[2 * X + 1] = uint8_t(W >> 8);
    }
    break;
  case pf24bit:
    for (int32_t X = 0; X < Width; ++X) {
      Dest[3 * X] = Src[4 * X];
      Dest[3 * X + 1] = Src[4 * X + 1];
      Dest[3 * X + 2] = Src[4 * X + 2];
    }
    break;
  default: // pf32bit
    std::memcpy(Dest, Src, size_t(Width) * 4);
    if (Alpha == afPremultiplied) {
      for (int32_t X = 0; X < Width; ++X) {
        uint8_t* D = Dest + 4 * X;
        unsigned A = D[3];
        // Rounds to nearest: 128 under alpha 128 gives (16384 + 127) / 255 = 64, which DecodeRow
        // turns back into 128. Low alphas keep fewer distinct levels, so the round trip is not
        // exact in general.
        for (int C = 0; C < 3; ++C)
          D[C] = uint8_t((D[C] * A + 127) / 255);
      }
    }
    break;
  }
}

} // namespace

int PixelFormatBits(TPixelFormat Format) {
  switch (Format) {
  case pf1bit:
    return 1;
  case pf4bit:
    return 4;
  case pf8bit:
    return 8;
  case pf15bit:
  case pf16bit:
    return 16;
  case pf24bit:
    return 24;
  case pf32bit:
    return 32;
  default:
    return 0;
  }
}

// Not a full inverse of PixelFormatBits: pf15bit reports 16 bits, which comes back as pf16bit.
// Unknown depths give pfCustom, which Reset and SetPixelFormat refuse.
TPixelFormat PixelFormatOfBits(int Bits) {
  switch (Bits) {
  case 1:
    return pf1bit;
  case 4:
    return pf4bit;
  case 8:
    return pf8bit;
  case 15:
    return pf15bit;
  case 16:
    return pf16bit;
  case 24:
    return pf24bit;
  case 32:
    return pf32bit;
  default:
    return pfCustom;
  }
}

// Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
// 16 bytes. The 64-bit arithmetic keeps large widths from overflowing.
int64_t BytesPerScanLine(int64_t Width, int Bits) {
  return (Width * Bits + 31) / 32 * 4;
}

std::vector<TRGBQuad> DefaultColorTable(TPixelFormat Format) {
  std::vector<TRGBQuad> T;
  switch (Format) {
  case pf1bit:
    T = {RGBQuadOf(clBlack), RGBQuadOf(clWhite)};
    break;
  case pf4bit: {
    static constexpr TColor Standard[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
        0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (TColor C : Standard)
      T.push_back(RGBQuadOf(C));
    break;
  }
  case pf8bit:
    // Red runs fastest, so a cube colour has index 36 * B + 6 * G + R in steps of 51; pure red is
    // entry 5. The cube fills 216 entries.
    for (int B = 0; B < 6; ++B)
      for (int G = 0; G < 6; ++G)
        for (int R = 0; R < 6; ++R)
          T.push_back({uint8_t(B * 51), uint8_t(G * 51), uint8_t(R * 51), 0});
    // The 40 greys complete the 256 entries. They run from 6 to 248, leaving out black and white,
    // which the cube already has.
    for (int I = 0; I < 40; ++I) {
      uint8_t V = uint8_t((I + 1) * 255 / 41);
      T.push_back({V, V, V, 0});
    }
    break;
  default:
    break;
  }
  return T;
}

uint8_t NearestColorIndex(std::span<const TRGBQuad> Table, uint8_t R, uint8_t G, uint8_t B) {
  int Best = 0;
  int BestDistance = 1 << 30;
  // Stops at 256 entries because the answer is one byte. The strict comparison below lets the
  // first of equally near entries win, and an empty table gives 0.
  for (size_t I = 0; I < Table.size() && I < 256; ++I) {
    int DR = int(Table[I].rgbRed) - R, DG = int(Table[I].rgbGreen) - G,
        DB = int(Table[I].rgbBlue) - B;
    int Distance = DR * DR + DG * DG + DB * DB;
    if (Distance < BestDistance) {
      BestDistance = Distance;
      Best = int(I);
      if (Distance == 0) break;
    }
  }
  return uint8_t(Best);
}

const TGraphicClassInfo TBitmap::ClassInfo{"TBitmap", &CreateBitmap};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight, TPixelFormat AFormat) {
  Reset(AFormat, AWidth, AHeight);
}

TBitmap::~TBitmap() = default;

// Checks format and size before changing anything. The canvas goes without a flush because its
// picture is discarded anyway. Listeners are not told here; callers such as SetPixelFormat do that
// once the pixels are in place.
void TBitmap::Reset(TPixelFormat AFormat, int32_t AWidth, int32_t AHeight) {
  if (AFormat == pfDevice) AFormat = pf32bit;
  if (PixelFormatBits(AFormat) == 0) throw EInvalidGraphic("Unsupported pixel format");
  CheckGraphicSize(AWidth, AHeight);
  FCanvas.reset();
  FPixelFormat = AFormat;
  FWidth = AWidth;
  FHeight = AHeight;
  FColorTable = DefaultColorTable(AFormat);
  FData.assign(size_t(BytesPerScanLine(AWidth, PixelFormatBits(AFormat)) * AHeight), 0);
  // The other formats have no alpha byte, so an old alpha setting must not linger. A 32-bit bitmap
  // keeps the setting it had.
  if (AFormat != pf32bit) FAlphaFormat = afIgnored;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  CheckGraphicSize(AWidth, AHeight);
  // Drawing still held by the canvas must reach the old rows before they are copied; the canvas is
  // then dropped because it belongs to the old size.
  FlushCanvas();
  FCanvas.reset();
  int Bits = GetBitsPerPixel();
  int64_t OldRow = BytesPerScanLine(FWidth, Bits), NewRow = BytesPerScanLine(AWidth, Bits);
  std::vector<uint8_t> Data(size_t(NewRow * AHeight), 0);
  int64_t Copy = std::min(OldRow, NewRow);
  // Rows are copied one at a time because the padded row length usually changes with the width,
  // which moves the start of every row but the first.
  for (int32_t Y = 0; Y < std::min(FHeight, AHeight); ++Y)
    std::memcpy(Data.data() + Y * NewRow, FData.data() + Y * OldRow, size_t(Copy));
  FData = std::move(Data);
  FWidth = AWidth;
  FHeight = AHeight;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == pfDevice) Value = pf32bit;
  if (Value == FPixelFormat) return;
  if (PixelFormatBits(Value) == 0) throw EInvalidGraphic("Unsupported pixel format");
  FlushCanvas();
  // Old takes over the rows, colour table and alpha setting, so it can decode the former pixels
  // while this bitmap is rebuilt by Reset.
  TBitmap Old;
  Old.FPixelFormat = FPixelFormat;
  Old.FAlphaFormat = FAlphaFormat;
  Old.FWidth = FWidth;
  Old.FHeight = FHeight;
  Old.FColorTable = std::move(FColorTable);
  Old.FData = std::move(FData);
  Reset(Value, Old.FWidth, Old.FHeight);
  if (Value == pf32bit && Old.FPixelFormat == pf32bit) FAlphaFormat = Old.FAlphaFormat;
  std::vector<uint8_t> Row(size_t(FWidth) * 4);
  // Must be made after Reset, which installs the new colour table. One cache serves all rows, so a
  // repeated colour is searched for once.
  TNearestCache Nearest(FColorTable);
  int64_t RowSize = GetRowSize();
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    Old.ReadRowBGRA(Y, Row.data());
    EncodeRow(FPixelFormat, FAlphaFormat, &Nearest, Row.data(), FWidth, FData.data() + Y * RowSize);
  }
  Changed();
}

void TBitmap::SetAlphaFormat(TAlphaFormat Value) {
  if (Value == FAlphaFormat) return;
  FlushCanvas();
  // Whether the canvas draws in place or through a copy depends on the alpha format, so the next
  // GetCanvas has to start anew.
  FCanvas.reset();
  // Changes to or from afIgnored only alter how the bytes are read; the stored pixels stay as they
  // are.
  if (FPixelFormat == pf32bit && FAlphaFormat != afIgnored && Value != afIgnored) {
    // Both read the alpha byte: convert the colour channels between the two conventions.
    std::vector<uint8_t> Row(size_t(FWidth) * 4);
    for (int32_t Y = 0; Y < FHeight; ++Y) {
      uint8_t* Line = FData.data() + Y * int64_t(GetRowSize());
      DecodeRow(pf32bit, FAlphaFormat, FColorTable, Line, FWidth, Row.data());
      EncodeRow(pf32bit, Value, nullptr, Row.data(), FWidth, Line);
    }
  }
  FAlphaFormat = Value;
  Changed();
}

// The pointer leads into FData, so it must not be kept across a size or format change, an
// assignment or a load. Ask again after drawing on the canvas, since that drawing is written to
// the rows only by a flush.
uint8_t* TBitmap::GetScanLine(int32_t ARow) {
  if (FData.empty()) return nullptr;
  FlushCanvas();
  MarkRowsTouched();
  return FData.data() + int64_t(ARow) * GetRowSize();
}

const uint8_t* TBitmap::GetScanLine(int32_t ARow) const {
  if (FData.empty()) return nullptr;
  FlushCanvas();
  return FData.data() + int64_t(ARow) * GetRowSize();
}

std::span<uint8_t> TBitmap::GetPixels() {
  FlushCanvas();
  MarkRowsTouched();
  return FData;
}

std::span<const uint8_t> TBitmap::GetPixels() const {
  FlushCanvas();
  return FData;
}

// Pixels keep their indexes, so they take on the new colours without being matched again. The
// flush comes first so that finished drawing is stored under the table it was made with.
void TBitmap::SetColorTable(std::span<const TRGBQuad> Colors) {
  FlushCanvas();
  MarkRowsTouched();
  size_t Count = std::min(Colors.size(), FColorTable.size());
  std::copy_n(Colors.begin(), Count, FColorTable.begin());
  Changed();
}

void TBitmap::ReadRowBGRA(int32_t ARow, uint8_t* Dest) const {
  FlushCanvas();
  DecodeRowBGRA(ARow, Dest);
}

void TBitmap::WriteRowBGRA(int32_t ARow, const uint8_t* Source) {
  FlushCanvas();
  MarkRowsTouched();
  EncodeRowBGRA(ARow, Source);
}

void TBitmap::DecodeRowBGRA(int32_t ARow, uint8_t* Dest) const {
  DecodeRow(FPixelFormat, FAlphaFormat, FColorTable, FData.data() + int64_t(ARow) * GetRowSize(),
            FWidth, Dest);
}

void TBitmap::EncodeRowBGRA(int32_t ARow, const uint8_t* Source) {
  uint8_t* Line = FData.data() + int64_t(ARow) * GetRowSize();
  // Only the indexed formats search the colour table. The cache lasts for this one row, unlike the
  // one SetPixelFormat shares across the picture.
  if (GetBitsPerPixel() <= 8) {
    TNearestCache Nearest(FColorTable);
    EncodeRow(FPixelFormat, FAlphaFormat, &Nearest, Source, FWidth, Line);
  } else {
    EncodeRow(FPixelFormat, FAlphaFormat, nullptr, Source, FWidth, Line);
  }
}

// Does not check X and Y; the callers do.
void TBitmap::DecodePixelBGRA(int32_t X, int32_t Y, uint8_t* Dest) const {
  FlushCanvas();
  const uint8_t* Line = FData.data() + int64_t(Y) * GetRowSize();
  const int Bits = GetBitsPerPixel();
  // Such a pixel need not start on a byte boundary, so its index is taken out first and decoded as
  // a one-pixel 8-bit row. At 4 bits, X = 5 reads the low half of byte 2.
  if (Bits < 8) {
    unsigned Index =
        Bits == 1 ? (Line[X >> 3] >> (7 - (X & 7))) & 1 : (Line[X >> 1] >> ((X & 1) ? 0 : 4)) & 15;
    uint8_t One = uint8_t(Index);
    DecodeRow(pf8bit, FAlphaFormat, FColorTable, &One, 1, Dest);
  } else {
    DecodeRow(FPixelFormat, FAlphaFormat, FColorTable, Line + int64_t(X) * (Bits / 8), 1, Dest);
  }
}

TColor TBitmap::GetPixelColor(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
  uint8_t P[4];
  DecodePixelBGRA(X, Y, P);
  return RGB(P[2], P[1], P[0]);
}

uint8_t TBitmap::GetPixelAlpha(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  uint8_t P[4];
  DecodePixelBGRA(X, Y, P);
  return P[3];
}

// The pixel is stored with alpha 255, so it becomes opaque where the alpha byte counts.
void TBitmap::SetPixelColor(int32_t X, int32_t Y, TColor Color) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  FlushCanvas();
  MarkRowsTouched();
  uint8_t* Line = FData.data() + int64_t(Y) * GetRowSize();
  const uint8_t P[4] = {GetBValue(Color), GetGValue(Color), GetRValue(Color), 255};
  const int Bits = GetBitsPerPixel();
  // EncodeRow cannot store one small pixel, as it would clear a padded row of 4 bytes and the
  // neighbours with it. Here only the pixel's own bits are replaced: at 4 bits, X = 3 keeps the
  // high half of byte 1.
  if (Bits <= 8) {
    unsigned Index = NearestColorIndex(FColorTable, P[2], P[1], P[0]);
    if (Bits == 8)
      Line[X] = uint8_t(Index);
    else if (Bits == 4)
      Line[X >> 1] =
          uint8_t((Line[X >> 1] & ((X & 1) ? 0xF0 : 0x0F)) | ((Index & 15) << ((X & 1) ? 0 : 4)));
    else
      Line[X >> 3] =
          uint8_t((Line[X >> 3] & ~(1u << (7 - (X & 7)))) | ((Index & 1) << (7 - (X & 7))));
  } else {
    EncodeRow(FPixelFormat, FAlphaFormat, nullptr, P, 1, Line + int64_t(X) * (Bits / 8));
  }
  Changed();
}

TColor TBitmap::GetTransparentColor() const {
  if (FTransparentColor != clDefault) return FTransparentColor;
  // Without this test an empty bitmap would answer clNone, the result of reading outside the
  // picture.
  if (GetEmpty()) return clDefault;
  return GetPixelColor(0, FHeight - 1);
}

void TBitmap::Assign(const TGraphic& Source) {
  if (&Source == this) return;
  if (auto* B = dynamic_cast<const TBitmap*>(&Source)) {
    // The source's canvas may hold drawing that its rows lack, so it is flushed before they are
    // copied. This bitmap's own canvas is dropped, as its picture is being replaced.
    B->FlushCanvas();
    FCanvas.reset();
    FWidth = B->FWidth;
    FHeight = B->FHeight;
    FPixelFormat = B->FPixelFormat;
    FAlphaFormat = B->FAlphaFormat;
    FHandleType = B->FHandleType;
    FTransparentColor = B->FTransparentColor;
    FColorTable = B->FColorTable;
    FData = B->FData;
    if (GetTransparent() != B->GetTransparent()) SetTransparent(B->GetTransparent());
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

// Leaves the copying to Assign of the target when that is a bitmap; other targets go to the base
// class.
void TBitmap::AssignTo(TGraphic& Dest) const {
  if (auto* B = dynamic_cast<TBitmap*>(&Dest)) {
    B->Assign(*this);
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  std::vector<uint8_t> Storage;
  int64_t Position = 0;
  std::span<const uint8_t> Bytes = RemainingStreamBytes(Stream, Storage, Position);
  // Decoding into a separate bitmap leaves this one untouched if ReadBmp throws.
  TBitmap Loaded;
  size_t Used = ReadBmp(Bytes, Loaded);
  // Leaves the stream just behind the bytes the decoder used, so data that follows the picture can
  // be read next.
  Stream.SetPosition(Position + int64_t(Used));
  Assign(Loaded);
}

void TBitmap::SaveToStream(TStream& Stream) {
  WriteBmp(*this, Stream);
}

void TBitmap::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  if (AFormat != CF_DIB) {
    TGraphic::LoadFromClipboardFormat(AFormat, AData);
    return;
  }
  // As with streams, the present picture is replaced only after the data has been decoded.
  TBitmap Loaded;
  ReadDib(AData, Loaded);
  Assign(Loaded);
}

void TBitmap::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  TMemoryStream Stream;
  WriteDib(*this, Stream);
  AFormat = CF_DIB;
  AData = std::move(Stream.Data());
}
