// Classic records written, and an enhanced picture made one classic bitmap record.
#include "platform/WindowsMetafileOut.h"

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/WindowsMetafileRecords.h"

// Builds classic records in memory and puts the headers in front once their totals are known.
// Begin opens a record, the chained appenders or Bytes fill it, and End closes it by patching in
// the length; FAt keeps a single start, so records cannot nest. Finish adds the end record and
// needs the total size and the largest record for the header. WmfOfBitmap takes this whole path
// for a picture replayed into one bitmap, whose pixels AppendDib24 appends to the open record.
void wmf::AppendDib24(std::vector<uint8_t>& Out, const TPixelView& V) {
  // Rows are padded to four bytes: a width of 5 gives 15 bytes, stored as 16.
  const uint64_t Row = (uint64_t(V.Width) * 3 + 3) / 4 * 4;
  PutU32(Out, 40);
  PutU32(Out, uint32_t(V.Width));
  PutU32(Out, uint32_t(V.Height));
  PutU16(Out, 1);
  PutU16(Out, 24);
  for (uint32_t F : {0u, uint32_t(Row * uint64_t(V.Height)), 3780u, 3780u, 0u, 0u})
    PutU32(Out, F);
  // Sized once (the row padding zeroed with it): a fallback bitmap holds millions of pixels.
  const size_t At = Out.size();
  Out.resize(At + size_t(Row * uint64_t(V.Height)));
  uint8_t* D = Out.data() + At;
  // The positive height in the header means bottom-up rows, so the last row goes first.
  for (int32_t Y = V.Height - 1; Y >= 0; --Y, D += Row) {
    const auto* P = reinterpret_cast<const uint32_t*>(V.Bits + int64_t(Y) * V.Stride);
    for (int32_t X = 0; X < V.Width; ++X) {
      D[3 * X] = uint8_t(P[X]);
      D[3 * X + 1] = uint8_t(P[X] >> 8);
      D[3 * X + 2] = uint8_t(P[X] >> 16);
    }
  }
}

using wmf::TWmfRecordWriter;

void TWmfRecordWriter::Begin(uint16_t Function) {
  FAt = FBytes.size();
  PutU32(FBytes, 0);
  PutU16(FBytes, Function);
}

// NaN is written as 0, and negative values keep their two's complement bits: -1 becomes 0xFFFF.
TWmfRecordWriter& TWmfRecordWriter::I16(double V) {
  PutU16(FBytes, uint16_t(ClampI16(V)));
  return *this;
}

TWmfRecordWriter& TWmfRecordWriter::U16(uint16_t V) {
  PutU16(FBytes, V);
  return *this;
}

TWmfRecordWriter& TWmfRecordWriter::U32(uint32_t V) {
  PutU32(FBytes, V);
  return *this;
}

// P must not point into FBytes, which may move as it grows. An odd N leaves the next field
// misaligned unless the caller pads it; End pads only the record's tail.
TWmfRecordWriter& TWmfRecordWriter::Raw(const void* P, size_t N) {
  auto* B = static_cast<const uint8_t*>(P);
  FBytes.insert(FBytes.end(), B, B + N);
  return *this;
}

void TWmfRecordWriter::End() {
  // Sizes count 16-bit words, including the size field and function: a record with one word
  // parameter has 8 bytes, so 4 words.
  if ((FBytes.size() - FAt) % 2) FBytes.push_back(0);
  const uint64_t Words = (FBytes.size() - FAt) / 2;
  // The 64 bytes spare cover both headers (22 + 18) and the end record (6).
  if (int64_t(FBytes.size()) + 64 > MaxMetafileBytes) throw EInvalidGraphic("Metafile too large");
  for (size_t I = 0; I < 4; ++I)
    FBytes[FAt + I] = uint8_t(Words >> (8 * I));
  FMaxRecord = std::max(FMaxRecord, uint32_t(Words));
}

void TWmfRecordWriter::Record(uint16_t Function, std::initializer_list<double> Words) {
  Begin(Function);
  for (double W : Words)
    I16(W);
  End();
}

void TWmfRecordWriter::RecordU16(uint16_t Function, uint16_t A) {
  Begin(Function);
  U16(A);
  End();
}

void TWmfRecordWriter::RecordU32(uint16_t Function, uint32_t A) {
  Begin(Function);
  U32(A);
  End();
}

// Call it once, with no record open: it appends the end record to FBytes itself.
std::vector<uint8_t> TWmfRecordWriter::Finish(bool Placeable, const TWmfPlaceable& Box,
                                              uint32_t Objects) {
  Record(META_EOF, {});
  std::vector<uint8_t> Out;
  if (Placeable) {
    PutU32(Out, WmfPlaceableKey);
    PutU16(Out, 0);
    for (int16_t C : {Box.Left, Box.Top, Box.Right, Box.Bottom})
      PutU16(Out, uint16_t(C));
    PutU16(Out, Box.Inch);
    PutU32(Out, 0);
    uint16_t Sum = 0;
    // The checksum is the XOR of the ten words before it; Out held nothing earlier, so they start
    // at index 0.
    for (size_t I = 0; I < 20; I += 2)
      Sum ^= uint16_t(Out[I] | Out[I + 1] << 8);
    PutU16(Out, Sum);
  }
  // A memory metafile of version 3.
  PutU16(Out, 1);
  PutU16(Out, 9);
  PutU16(Out, 0x0300);
  // The size is in words and leaves out the placeable header.
  PutU32(Out, uint32_t((WmfHeaderSize + FBytes.size()) / 2));
  PutU16(Out, uint16_t(std::min<uint32_t>(Objects, 0xFFFF)));
  PutU32(Out, FMaxRecord);
  PutU16(Out, 0);
  Out.insert(Out.end(), FBytes.begin(), FBytes.end());
  return Out;
}

std::vector<uint8_t> wmf::WmfOfBitmap(std::span<const uint8_t> Emf, int32_t MapMode,
                                      bool Placeable) {
  using namespace emf;
  // The frame is in hundredths of a millimetre: 21000 gives 794 units. Subtracting as doubles
  // keeps extreme corners from overflowing.
  const double W =
      std::round((double(I32(Emf, HeaderFrame + 8)) - I32(Emf, HeaderFrame)) * 96 / 2540);
  const double H =
      std::round((double(I32(Emf, HeaderFrame + 12)) - I32(Emf, HeaderFrame + 4)) * 96 / 2540);
  if (!(W >= 1 && H >= 1 && W <= INT16_MAX && H <= INT16_MAX))
    throw EInvalidGraphic("Metafile frame out of range");
  const int32_t Wi = int32_t(W), Hi = int32_t(H);
  // A frame of metres (a file may claim any) would make a bitmap of hundreds of megabytes that
  // takes seconds to draw: the picture is drawn smaller and stretched over its frame.
  const double Scale = std::min(1.0, double(MaxBitmapSide) / std::max(Wi, Hi));
  // A frame of 8192 by 1000 gets a bitmap of 4096 by 500; a very thin one keeps at least one
  // pixel.
  const int32_t Bw = std::max(1, int32_t(std::lround(Wi * Scale)));
  const int32_t Bh = std::max(1, int32_t(std::lround(Hi * Scale)));
  const uint64_t Row = (uint64_t(Bw) * 3 + 3) / 4 * 4;
  // The bitmap must fit a metafile before anything is drawn.
  if (Row * uint64_t(Bh) + 4096 > uint64_t(MaxMetafileBytes)) throw EInvalidGraphic("Too large");
  CheckGraphicSize(Bw, Bh);
  TDC DC(Bw, Bh);
  PlayEnhMetafile(DC, Emf, TRect{0, 0, Bw, Bh});
  DC.Flush();
  TWmfRecordWriter Out;
  Out.RecordU16(META_SETMAPMODE, uint16_t(MapMode));
  Out.Record(META_SETWINDOWORG, {0, 0});
  Out.Record(META_SETWINDOWEXT, {double(Hi), double(Wi)});
  Out.Begin(META_STRETCHDIB);
  // Classic parameters run backwards, height before width and y before x: first the source size in
  // pixels, then the destination in frame units.
  Out.U32(SRCCOPY).U16(0).I16(Bh).I16(Bw).I16(0).I16(0).I16(Hi).I16(Wi).I16(0).I16(0);
  AppendDib24(Out.Bytes(), DC.GetPixels());
  Out.End();
  return Out.Finish(Placeable, TWmfPlaceable{0, 0, int16_t(Wi), int16_t(Hi), 96}, 0);
}
