// PCL raster rows: their compression methods, planes and the bitmap and image entity they make.
#include <algorithm>
#include <cmath>

#include "fonts/kvBitmap.h"
#include "model/DXFLayout.h"
#include "model/entities/ImageEnt.h"
#include "readers/plot/hpgl/PCLReader.h"

namespace {

// The decoded row: its bytes and how far decoding wrote.
struct TOutput {
  // Bytes can reach further than End: a seeded row starts as a copy of the row above, while End
  // counts only what decoding itself wrote.
  std::vector<uint8_t> Bytes;
  size_t End = 0;
  static constexpr size_t cCap = TpclReader::cWorkSize - 4;
  // Writes B at APos; False when the work buffer ends there.
  bool Put(size_t APos, uint8_t B) {
    if (APos >= cCap) return false;
    // A position beyond the end fills the gap before it with zeros, so bytes skipped past the
    // seed's end are blank.
    if (APos >= Bytes.size()) Bytes.resize(APos + 1, 0);
    Bytes[APos] = B;
    End = std::max(End, APos + 1);
    return true;
  }
};

// A count or offset extended by the bytes that follow while each is 255; False when the data
// ends inside it.
bool Extend(const std::vector<uint8_t>& D, size_t& I, size_t& AValue) {
  // A starting value of 31 followed by the bytes 255 and 10 gives 31 + 255 + 10 = 296. The byte
  // that ends the chain is added too, so a total that ends on 255 needs a 0 after it.
  for (;;) {
    if (I >= D.size()) return false;
    const uint8_t B = D[I++];
    AValue += B;
    if (B != 255) return true;
  }
}

// The data is pairs of count and value, each value written count + 1 times: 2, 65 gives three
// bytes of 65. A last byte without a partner is ignored.
void DecodeRunLength(const std::vector<uint8_t>& D, TOutput& O) {
  size_t P = 0;
  for (size_t I = 0; I + 1 < D.size(); I += 2)
    for (int32_t K = 0; K <= D[I]; ++K)
      if (!O.Put(P++, D[I + 1])) return;
}

// A control byte below 128 copies the next C + 1 bytes; one above 128 repeats the next byte 257 -
// C times, so 254, 7 gives three bytes of 7. 128 does nothing and takes no data.
void DecodePackedBits(const std::vector<uint8_t>& D, TOutput& O) {
  size_t P = 0;
  for (size_t I = 0; I < D.size();) {
    const uint8_t C = D[I++];
    if (C < 128) {
      // A literal run that the data cuts short is dropped whole; the bytes decoded before it stay.
      if (I + C + 1 > D.size()) return;
      for (int32_t K = 0; K <= C; ++K)
        if (!O.Put(P++, D[I + K])) return;
      I += C + 1;
    } else if (C > 128) {
      if (I >= D.size()) return;
      for (int32_t K = 0; K < 257 - C; ++K)
        if (!O.Put(P++, D[I])) return;
      ++I;
    }
  }
}

// Each command byte holds a count less one in its top three bits and an offset in the low five.
// 0x43 at the row's start skips 3 bytes and replaces bytes 3 to 5; the skipped ones keep the
// seed's values.
void DecodeDeltaRow(const std::vector<uint8_t>& D, TOutput& O) {
  size_t P = 0;
  for (size_t I = 0; I < D.size();) {
    const uint8_t C = D[I++];
    const size_t Count = (C >> 5) + 1;
    size_t Offset = C & 31;
    // 31 is the largest offset the field holds and means that more offset bytes follow, ahead of
    // the replacement data.
    if (Offset == 31 && !Extend(D, I, Offset)) return;
    P += Offset;
    if (I + Count > D.size()) return;
    for (size_t K = 0; K < Count; ++K)
      if (!O.Put(P++, D[I + K])) return;
    I += Count;
  }
}

// Replacement delta row: literal commands replace count + 1 bytes with the data that follows,
// runs write their byte count + 2 times; offsets count from the byte after the last written.
void DecodeReplacementDelta(const std::vector<uint8_t>& D, TOutput& O) {
  size_t P = 0, Offsets = 0;
  for (size_t I = 0; I < D.size();) {
    const uint8_t C = D[I++];
    const bool Run = C & 0x80;
    // A run has two offset bits and five count bits, a literal four and three. 0xA2 is a run that
    // skips 1 byte and writes 4 copies; 0x0A is a literal that skips 1 and copies 3 bytes.
    size_t Offset = Run ? (C >> 5) & 3 : (C >> 3) & 15;
    size_t Count = Run ? C & 31 : C & 7;
    // A field with all bits set is extended, the offset before the count; swapping the two would
    // read one's bytes as the other's.
    if (Offset == (Run ? 3u : 15u) && !Extend(D, I, Offset)) return;
    if (Count == (Run ? 31u : 7u) && !Extend(D, I, Count)) return;
    Offsets += Offset;
    // Only skipped bytes are summed here. Written bytes are bounded by Put, which also ends a run
    // with a huge extended count.
    if (Offsets > 32768) return;
    P += Offset;
    if (Run) {
      if (I >= D.size()) return;
      const uint8_t B = D[I++];
      for (size_t K = 0; K < Count + 2; ++K)
        if (!O.Put(P++, B)) return;
    } else {
      if (I + Count + 1 > D.size()) return;
      for (size_t K = 0; K <= Count; ++K)
        if (!O.Put(P++, D[I + K])) return;
      I += Count + 1;
    }
  }
}

// Near-lossless pixel delta: three bytes a pixel (red, green, blue), the row below 32768 bytes.
void DecodePixelDelta(const std::vector<uint8_t>& D, TOutput& O,
                      const std::vector<uint8_t>* ASeed) {
  constexpr size_t cRowCap = 32768;
  struct TPixel {
    uint8_t R = 255, G = 255, B = 255;
  };
  // The seed's bytes; 0 past its end, as in the zeroed work buffer.
  auto SeedAt = [&](size_t APixel) {
    // Reads the seed itself and not O.Bytes, which starts as its copy but is overwritten as the
    // row is decoded.
    auto Byte = [&](size_t I) { return ASeed && I < ASeed->size() ? (*ASeed)[I] : uint8_t(0); };
    return TPixel{Byte(3 * APixel), Byte(3 * APixel + 1), Byte(3 * APixel + 2)};
  };
  // Reads the row being built, so after an offset the pixel to the left may still be the seed's.
  // White when the row doesn't reach that far.
  auto At = [&](size_t APixel) {
    TPixel Px;
    if (3 * APixel + 2 < O.Bytes.size())
      Px = {O.Bytes[3 * APixel], O.Bytes[3 * APixel + 1], O.Bytes[3 * APixel + 2]};
    return Px;
  };
  // The last new pixel that a command began with. It lasts for the whole row, and the new pixels
  // that follow inside a literal don't change it.
  TPixel Cached;
  size_t Pos = 0, I = 0;
  // A new pixel from the data at the position; False when the data ends.
  auto NewPixel = [&](TPixel& Px) {
    if (I >= D.size()) return false;
    // A set top bit marks a two-byte difference from the seed pixel at the same position: three
    // signed five-bit fields of -16 to 15, with blue doubled. 0xFC01 holds -1, 0 and 1, so a seed
    // of 100, 100, 100 becomes 99, 100, 102. Sums wrap at 256.
    if (D[I] & 0x80) {
      if (I + 2 > D.size()) return false;
      const uint32_t V = (uint32_t(D[I]) << 8) | D[I + 1];
      I += 2;
      auto Field = [](uint32_t F) { return F & 16 ? int32_t(F) - 32 : int32_t(F); };
      const TPixel S = SeedAt(Pos);
      Px = {uint8_t(S.R + Field((V >> 10) & 31)), uint8_t(S.G + Field((V >> 5) & 31)),
            uint8_t(S.B + 2 * Field(V & 31))};
      return true;
    }
    if (I + 3 > D.size()) return false;
    const uint32_t V = (uint32_t(D[I]) << 16) | (uint32_t(D[I + 1]) << 8) | D[I + 2];
    I += 3;
    // Three bytes carry eight bits of red, eight of green and seven of blue. The missing low bit
    // of blue comes from green when the top seven bits of all three agree, so 129, 129 and 64 give
    // the gray 129, 129, 129; otherwise it repeats blue's top bit, and 127 becomes 255.
    const uint8_t R = uint8_t(V >> 15), G = uint8_t(V >> 7), B7 = uint8_t(V & 0x7F);
    const bool Gray = (R >> 1) == (G >> 1) && (G >> 1) == B7;
    Px = {R, G, uint8_t((B7 << 1) | (Gray ? (G & 1) : (B7 >> 6)))};
    return true;
  };
  auto Write = [&](const TPixel& Px) {
    // The last pixel that fits is number 10921, which ends at byte 32766. Pos moves on with each
    // pixel, so the next difference is taken against the next seed pixel.
    if (3 * Pos + 3 >= cRowCap) return false;
    O.Put(3 * Pos, Px.R);
    O.Put(3 * Pos + 1, Px.G);
    O.Put(3 * Pos + 2, Px.B);
    ++Pos;
    return true;
  };
  while (I < D.size()) {
    // The command byte holds, from the top, the run flag, two bits for the source of the first
    // pixel, two for the offset in pixels and three for the count.
    const uint8_t C = D[I++];
    size_t Offset = (C >> 3) & 3;
    if (Offset == 3 && !Extend(D, I, Offset)) return;
    // Checked before Pos moves, so a long extended offset ends the row and never becomes a
    // position.
    if (3 * (Pos + Offset) >= cRowCap) return;
    Pos += Offset;
    const bool Run = C & 0x80;
    size_t Count = C & 7;
    // A run's count is extended here, before its pixel data. A literal's extra counts come after
    // its first pixels and are read at the end of the loop.
    if (Run && Count == 7 && !Extend(D, I, Count)) return;
    TPixel First;
    switch ((C >> 5) & 3) {
    case 0:
      if (!NewPixel(First)) return;
      Cached = First;
      break;
    case 1:
      // The pixel to the left in this row, or white at the row's start.
      First = Pos > 0 ? At(Pos - 1) : TPixel{};
      break;
    case 2:
      // The pixel above and one to the right, black past the seed's end.
      First = SeedAt(Pos + 1);
      break;
    default:
      First = Cached;
    }
    if (Run) {
      for (size_t K = 0; K < Count + 2; ++K)
        if (!Write(First)) return;
      continue;
    }
    if (!Write(First)) return;
    TPixel Px;
    for (size_t K = 0; K < Count; ++K)
      if (!NewPixel(Px) || !Write(Px)) return;
    // A count of 7 means that another count follows the pixels, and each count of 255 announces
    // one more. With 7 and then 3 the literal has 1 + 7 + 3 = 11 pixels.
    if (Count < 7) continue;
    for (;;) {
      if (I >= D.size()) return;
      const uint8_t More = D[I++];
      for (size_t K = 0; K < More; ++K)
        if (!NewPixel(Px) || !Write(Px)) return;
      if (More != 255) break;
    }
  }
}

} // namespace

std::vector<uint8_t> TpclReader::DecodeRow(int32_t AMethod, const std::vector<uint8_t>& AData,
                                           const std::vector<uint8_t>* ASeed) {
  const bool Seeded = AMethod == 3 || AMethod == 9 || AMethod == 10;
  TOutput O;
  // The delta methods write only what changes, so the row must begin as a copy of the one above.
  if (Seeded && ASeed)
    O.Bytes.assign(ASeed->begin(), ASeed->begin() + std::min(ASeed->size(), TOutput::cCap));
  switch (AMethod) {
  case 1:
    DecodeRunLength(AData, O);
    break;
  case 2:
    DecodePackedBits(AData, O);
    break;
  case 3:
    DecodeDeltaRow(AData, O);
    break;
  case 9:
    DecodeReplacementDelta(AData, O);
    break;
  case 10:
    DecodePixelDelta(AData, O, ASeed);
    break;
  default:
    return AData.size() > TOutput::cCap
               ? std::vector<uint8_t>(AData.begin(), AData.begin() + TOutput::cCap)
               : AData;
  }
  // A seeded row is never shorter than its seed: with a seed of 100 bytes and a change to bytes 3
  // to 5 it still has 100. Other rows end at the last byte written.
  const size_t Len =
      Seeded ? std::max(std::min(ASeed ? ASeed->size() : 0, TOutput::cCap), O.End) : O.End;
  O.Bytes.resize(Len, 0);
  // O.Bytes is a member of a local, which a plain return would copy.
  return std::move(O.Bytes);
}

// ---- rows ----

size_t TpclReader::RowLimit() const {
  // An even Encode sends each plane as a row of its own, so a height of 600 with BitIndex 3 allows
  // 1800 rows.
  const size_t Planes = FPCLBitmap.Encode % 2 == 0 ? std::max<size_t>(FPCLBitmap.BitIndex, 1) : 1;
  const size_t Height = FRasterHeight > 0 ? std::min<size_t>(FRasterHeight, cMaxRows) : cMaxRows;
  return Height * Planes;
}

bool TpclReader::CanAddRows() const {
  // The bytes are tested before a row is added, so the total may pass the cap by the last row.
  return FRows.size() < RowLimit() && FRowBytes < cMaxRasterBytes;
}

bool TpclReader::AppendRow(TRow ARow) {
  // A row is a step of the read as a command is: a long raster keeps the window answering.
  FHPGLReader->Progress(1);
  if (!CanAddRows()) return false;
  // A null row is a blank one: it takes a place in FRows but adds no bytes. A row shared by
  // several places is counted each time.
  if (ARow) {
    FMaxLen = std::max(FMaxLen, ARow->size());
    FRowBytes += ARow->size();
  }
  FRows.push_back(std::move(ARow));
  return true;
}

void TpclReader::ClearRows() {
  // The two totals must go with the rows, as CanAddRows and the width of the next raster are
  // worked out from them.
  FRows.clear();
  FRowBytes = 0;
  FMaxLen = 0;
}

void TpclReader::PadPlanes() {
  if (FPCLBitmap.Encode % 2 != 0) return;
  const size_t Planes = std::max<size_t>(FPCLBitmap.BitIndex, 1);
  // Stops when the next row will be the last plane of its pixel row. With 4 planes and 1 row
  // stored, two blanks are added and the coming row is the fourth.
  while ((FRows.size() + 1) % Planes != 0)
    if (!AppendRow(nullptr)) return;
}

void TpclReader::AppendDecoded(int32_t AMethod, const std::vector<uint8_t>& AData) {
  if (AMethod != 0 && AMethod != 1 && AMethod != 2 && AMethod != 3 && AMethod != 9 && AMethod != 10)
    return;
  // Spares decoding a row that AppendRow would refuse.
  if (!CanAddRows()) return;
  const std::vector<uint8_t>* Seed = nullptr;
  // After a blank row there is no seed, and a delta row then builds on zeros.
  if (!FRows.empty() && FRows.back()) Seed = FRows.back().get();
  AppendRow(std::make_shared<const std::vector<uint8_t>>(DecodeRow(AMethod, AData, Seed)));
}

void TpclReader::TransferRow(int32_t ACount) {
  PadPlanes();
  ReadRasterData(ACount);
}

void TpclReader::ReadRasterData(int32_t ACount) {
  std::vector<uint8_t> Data;
  // The data is taken before the method is looked at, so the read position moves past it even when
  // no row comes of it.
  TakeBytes(ACount, &Data);
  if (FCompress == 4) {
    if (Data.size() < 4) return;
    // The block starts with the row length in bits, high byte first; 12 bits make rows of 2 bytes.
    // The last row may be shorter.
    const uint64_t Bits =
        (uint64_t(Data[0]) << 24) | (uint64_t(Data[1]) << 16) | (uint64_t(Data[2]) << 8) | Data[3];
    const uint64_t RowLen = (Bits + 7) / 8;
    // Rows of no bytes would never use the data up.
    if (RowLen == 0) return;
    for (size_t I = 4; I < Data.size() && CanAddRows(); I += RowLen) {
      PadPlanes();
      const size_t End = size_t(std::min<uint64_t>(Data.size(), I + RowLen));
      AppendDecoded(0, std::vector<uint8_t>(Data.begin() + I, Data.begin() + End));
    }
    return;
  }
  if (FCompress == 5) {
    // Each command has three bytes: a method and a 16-bit number, high byte first. For 0 to 3 the
    // number is the length of the row data that follows, for 4 and 5 a count of blank or repeated
    // rows.
    for (size_t I = 0; I + 2 < Data.size();) {
      const uint8_t C = Data[I];
      const size_t K = (size_t(Data[I + 1]) << 8) | Data[I + 2];
      I += 3;
      if (C <= 3) {
        PadPlanes();
        const size_t End = std::min(Data.size(), I + K);
        AppendDecoded(C, std::vector<uint8_t>(Data.begin() + I, Data.begin() + End));
        I = End;
      } else if (C == 4) {
        for (size_t R = 0; R < K && AppendRow(nullptr); ++R) {
        }
      } else if (C == 5) {
        // A copy of the shared pointer and not a reference, since AppendRow may move FRows'
        // storage. The repeats share one set of bytes.
        const TRow Last = FRows.empty() ? nullptr : FRows.back();
        for (size_t R = 0; R < K && AppendRow(Last); ++R) {
        }
      } else {
        // The length of an unknown command can't be told, so the rest of the block is given up.
        break;
      }
    }
    return;
  }
  AppendDecoded(FCompress, Data);
}

// ---- the bitmap and its image ----

void TpclReader::BuildRaster() {
  // Runs on each way out, early returns included, so the next raster never starts with rows of
  // this one.
  struct TCleanUp {
    TpclReader* P;
    ~TCleanUp() {
      P->ClearRows();
      P->FPCLRasterData.clear();
    }
  } CleanUp{this};
  if (FRows.empty()) return;
  const uint8_t Encode = FPCLBitmap.Encode;
  const int32_t Planes = std::max<int32_t>(FPCLBitmap.BitIndex, 1);
  int32_t Bits = 24;
  TPixelFormat Format = pf24bit;
  if (Encode == 0 || Encode == 1 || Encode == 4) {
    if (Planes > 8) return; // no pixel format holds it
    Bits = Planes == 1 ? 1 : Planes <= 4 ? 4 : 8;
  } else if (Encode == 2) {
    Bits = 16;
  }
  const bool Planar = Encode % 2 == 0 && Planes > 1;
  size_t MaxLen = FMaxLen;
  size_t RowCount = FRows.size();
  // Planes of one bit a pixel are merged into one byte a pixel, so a plane of 100 bytes gives a
  // line of 800.
  if (Planar) {
    MaxLen *= 8;
    Bits = 8;
    // A pixel row whose last planes never came still draws the planes it has.
    RowCount = (RowCount + size_t(Planes) - 1) / size_t(Planes);
  }
  Format = Bits == 1    ? pf1bit
           : Bits == 4  ? pf4bit
           : Bits == 8  ? pf8bit
           : Bits == 16 ? pf16bit
                        : pf24bit;
  int64_t Width = FRasterWidth > 0 ? FRasterWidth : int64_t(MaxLen) * 8;
  // Cuts the width to what the longest row holds: 100 bytes at 24 bits make 33 pixels. If all rows
  // are blank this is 0 and no image is made.
  Width = std::min<int64_t>(Width, int64_t(MaxLen) * 8 / Bits);
  int64_t Height = FRasterHeight > 0 ? FRasterHeight : int64_t(RowCount);
  Height = std::min<int64_t>(Height, int64_t(RowCount));
  if (Width <= 0 || Height <= 0 || Width > 65535 || Height > 65535 ||
      Width * Height > (int64_t(1) << 28))
    return;
  TkvBitmap Bitmap;
  Bitmap.SetPixelFormat(Format);
  Bitmap.SetROP(FROP);
  Bitmap.SetSize(int32_t(Width), int32_t(Height));
  if (Bits <= 8) {
    std::vector<TRGBQuad> Colors(256);
    static constexpr TColor cFixed[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (size_t I = 0; I < Colors.size(); ++I) {
      // Encode 2 gets here only with several planes, as its 16-bit form has no colour table. The
      // eight colours repeat, so planes after the third don't change the colour.
      if (Encode == 2) {
        const TColor C = cFixed[I % 8];
        Colors[I] = {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), 0};
      } else {
        const TkvPCLPaletteEntry& E = FMaxLogPalette.Entries[I];
        Colors[I] = {E.Blue, E.Green, E.Red, 0};
      }
    }
    Bitmap.SetColors(Colors);
  }
  // Lines are padded to four bytes: 33 pixels of 24 bits need 99 bytes and take 100.
  const size_t ScanBytes = size_t((Width * Bits + 31) / 32) * 4;
  for (int64_t R = 0; R < Height; ++R) {
    uint8_t* Line = Bitmap.GetScanLine(int32_t(R));
    if (!Line) break;
    std::fill_n(Line, ScanBytes, 0);
    if (Planar) {
      const int32_t Used = std::min(Planes, 8);
      for (int32_t K = 0; K < Used; ++K) {
        // Plane K sets bit K of the pixel's index, so a pixel set in planes 0 and 2 gets colour 5.
        // The leftmost pixel is the top bit of a plane's byte.
        const size_t Index = size_t(R) * size_t(Planes) + size_t(K);
        if (Index >= FRows.size()) break;
        const TRow& Plane = FRows[Index];
        if (!Plane) continue;
        const size_t N = std::min<size_t>(Plane->size() * 8, size_t(Width));
        for (size_t X = 0; X < N; ++X)
          if (((*Plane)[X >> 3] >> (7 - (X & 7))) & 1) Line[X] |= uint8_t(1 << K);
      }
    } else if (const TRow& Row = FRows[size_t(R)]) {
      const size_t N = std::min(Row->size(), ScanBytes);
      std::copy_n(Row->begin(), N, Line);
      // The rows have red first and the bitmap blue first.
      if (Bits == 24)
        for (size_t X = 0; X + 2 < N; X += 3)
          std::swap(Line[X], Line[X + 2]);
    }
    FHPGLReader->Progress(1);
  }
  const double Factor = PlaceRaster(Bitmap);
  FPenPosition.Y =
      TkvHPGLReader::ClampCoord(FPenPosition.Y + Factor * double(Height) * FHPGLReader->FScale.Y);
}

double TpclReader::PlaceRaster(TkvBitmap& ABitmap) {
  TkvHPGLReader& R = *FHPGLReader;
  const int32_t R0 = R.FRotation;
  // FRotation belongs to the reader and is changed below only for this image; it is put back on
  // return.
  struct TRestore {
    TkvHPGLReader& R;
    int32_t Rotation;
    ~TRestore() { R.FRotation = Rotation; }
  } Restore{R, R0};
  const double Res = R.FRTLRes != 0 ? R.FRTLRes : 300;
  const TFPoint S = R.FScaling ? R.FScale : TFPoint{R.FMeasure / Res, -R.FMeasure / Res, 1};
  TFPoint P = FPenPosition;
  if (R0 == 0 && !R.FIsPCL && FRotationPage >= 0 && !FUseHPGLCAP) {
    R.FRotation = 270 - FRotationPage;
    P.X = P.X - R.FRealP2.X + R.FRealP1.X;
  }
  // Without bit 1 of the start mode, and in PCL, the image goes to the origin; this also discards
  // the shift made just above.
  if (R.FIsPCL || !(FStartGraphicMode & 1)) P = {};
  auto Image = MakeEntity<TkvDXFImageEnt>();
  TFPoint Insertion, Running;
  R.TransformPoint(false, P, Insertion, Running);
  Insertion.Z = 0;
  const double W = ABitmap.GetWidth(), H = ABitmap.GetHeight();
  double A = 1, B = 1;
  if (FStartGraphicMode & 2) {
    A = FScaledRasterWidth / W * Res / 720;
    B = FScaledRasterHeight / H * Res / 720;
    // One missing size takes the other's factor, and with neither the image keeps its own size. A
    // must be settled before B copies it.
    if (A == 0) A = B;
    if (A == 0) A = 1;
    if (B == 0) B = A;
  }
  // Tests the rotation on entry, so it also replaces the page rotation set above. That one serves
  // the insertion point, this one the angle.
  if (R0 == 0 && !R.FIsPCL) R.FRotation = 90;
  const TFPoint Size{std::fabs(W * S.X * 0.025) * A, std::fabs(H * S.Y * 0.025) * B, 1};
  Image->SetSize(Size);
  if (std::abs(R.FRotation) >= 1) {
    const double Angle = R.FRotation * M_PI / 180, C = std::cos(Angle), Sn = std::sin(Angle);
    Image->SetUVector({C, Sn, 0});
    Image->SetVVector({-Sn, C, 0});
    // Moves the insertion point against the V vector by the image's height; at 90 degrees that
    // adds Size.Y to X.
    Insertion.X -= -Sn * Size.Y;
    Insertion.Y -= C * Size.Y;
  }
  Image->SetPoint(Insertion);
  Image->SetImage(&ABitmap);
  R.EmitEntity(std::move(Image));
  // Fills made later lie above the image.
  if (R.FLayout) R.FHatchIndex = R.FLayout->GetCount();
  // The sign agrees with GroupPosition, which also negates vertical moves in PCL. BuildRaster
  // multiplies the result by the height to move the cursor.
  if (R.FIsPCL) return -B;
  if (R.FScaling) return B;
  return R.FMeasure / Res;
}
