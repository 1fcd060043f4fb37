#pragma once
// Private to the classic metafile writer: classic records being written and the file around
// them, bitmaps as their records take them, and the picture made one bitmap.
#include "platform/DC.h"
#include "platform/WindowsMetafile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace wmf {

inline int16_t ClampI16(double V) {
  if (!(V == V)) return 0;
  return int16_t(std::lrint(std::clamp(V, -32768.0, 32767.0)));
}

// Appends a bottom-up 24-bit device-independent bitmap of the pixels: its header, then its rows.
void AppendDib24(std::vector<uint8_t>& Out, const TPixelView& V);

class TWmfRecordWriter {
public:
  void Begin(uint16_t Function);
  // A 16-bit signed value, rounded and held to its range.
  TWmfRecordWriter& I16(double V);
  TWmfRecordWriter& U16(uint16_t V);
  TWmfRecordWriter& U32(uint32_t V);
  TWmfRecordWriter& Raw(const void* P, size_t N);
  std::vector<uint8_t>& Bytes() { return FBytes; }
  // Pads the record and puts its size in; throws EInvalidGraphic when the file grows too large.
  void End();
  // A record of 16-bit signed words, one of one unsigned word, one of one double word.
  void Record(uint16_t Function, std::initializer_list<double> Words);
  void RecordU16(uint16_t Function, uint16_t A);
  void RecordU32(uint16_t Function, uint32_t A);
  // The placeable header (when asked), the header, the records and the end record.
  std::vector<uint8_t> Finish(bool Placeable, const TWmfPlaceable& Box, uint32_t Objects);

private:
  std::vector<uint8_t> FBytes;
  size_t FAt = 0;
  uint32_t FMaxRecord = 3;
};

// The enhanced picture as one bitmap record over its frame at 96 units per inch, over white; the
// bitmap holds at most MaxBitmapSide pixels a side, stretched over the frame.
std::vector<uint8_t> WmfOfBitmap(std::span<const uint8_t> Emf, int32_t MapMode, bool Placeable);
constexpr int32_t MaxBitmapSide = 4096;

} // namespace wmf
