/*
 * Converts values to and from the forms DWG data uses: a 16-bit checksum, handle references, a day
 * number with milliseconds, and lineweight indexes. The functions keep no state between calls, and
 * the checksum tables are built at compile time. Both lineweight functions go by position in
 * LineWeights, so reordering that table changes the indexes.
 */
#include "formats/dwg/kvDWGHelpers.h"

#include "foundation/kvLineWeights.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Row 0 is the byte-wise table; row k advances a byte's remainder through k more zero bytes,
// so that eight bytes are taken per step.
constexpr std::array<std::array<uint16_t, 256>, 8> CRC16Tables = [] {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    t[0][i] = static_cast<uint16_t>(c);
  }
  // Row k is built from row k - 1, so the rows must be filled in rising order.
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}();

} // namespace

uint16_t CalcCRC16(const void* AData, uint16_t ASeed, size_t ALength) {
  const auto* p = static_cast<const uint8_t*>(AData);
  const auto& T = CRC16Tables;
  uint32_t crc = ASeed;
  for (; ALength >= 8; ALength -= 8, p += 8) {
    // The 16-bit remainder reaches only the first two bytes. p[0] has seven bytes after it, hence
    // row 7; p[7] has none, hence row 0.
    crc ^= uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    crc = T[7][crc & 0xFF] ^ T[6][crc >> 8] ^ T[5][p[2]] ^ T[4][p[3]] ^ T[3][p[4]] ^ T[2][p[5]] ^
          T[1][p[6]] ^ T[0][p[7]];
  }
  for (size_t i = 0; i < ALength; ++i)
    crc = (crc >> 8) ^ T[0][(crc ^ p[i]) & 0xFF];
  return static_cast<uint16_t>(crc);
}

void MakeDWGHandle(uint8_t ACode, TkvDWGHandle& AH, uint64_t AHandle) {
  AH.Handle = AHandle;
  AH.Code = ACode;
}

// With reference 80, handle 81 gives code 6, 79 code 8, 64 offset 16 with code 12, and 80 itself
// offset 0 with code 10.
void MakeRelativeDWGHandle(TkvDWGHandle& AH, uint64_t AHandle, uint64_t AReference) {
  if (AHandle == AReference + 1)
    AH = {0, 6};
  else if (AHandle == AReference - 1)
    AH = {0, 8};
  else if (AReference > AHandle)
    AH = {AReference - AHandle, 12};
  else
    AH = {AHandle - AReference, 10};
}

void DateTimeToJulian(double ADateTime, int32_t& ADay, int32_t& AMilliseconds) {
  // Day 0 of the timestamp (1899-12-30) is Julian day 2415019; before it the fraction still
  // counts forward from midnight.
  if (!std::isfinite(ADateTime) || std::fabs(ADateTime) > 1e8) {
    ADay = 0;
    AMilliseconds = 0;
    return;
  }
  const double whole = std::trunc(ADateTime);
  ADay = static_cast<int32_t>(whole) + 2415019;
  // -1.25 gives day 2415018 and 21600000 ms (06:00). The cap keeps a fraction that rounds up to
  // 86400000 inside its day.
  int64_t ms = Round(std::fabs(ADateTime - whole) * 86400000.0);
  AMilliseconds = static_cast<int32_t>(std::min<int64_t>(ms, 86399999));
}

double DWGIndexToLineWeight(int32_t AIndex) {
  if (AIndex >= 0 && AIndex < int32_t(LineWeights.size()))
    return HundredthsToMillimetres(LineWeights[size_t(AIndex)]);
  return AIndex == 30 ? -2.0 : AIndex == 31 ? -3.0 : -1.0;
}

int32_t LineWeightToDWGIndex(double AWidth) {
  if (AWidth > 0) {
    const int32_t w = MMToLineWeight(AWidth);
    return static_cast<int32_t>(std::find(LineWeights.begin(), LineWeights.end(), w) -
                                LineWeights.begin());
  }
  // NaN fails the test above and counts as 0, so by layer; the lower bound keeps minus infinity
  // within integer range.
  const int64_t k = std::isnan(AWidth) ? 0 : std::llabs(Round(std::max(AWidth, -1e9)));
  switch (k) {
  case 2:
    return 30;
  case 3:
    return 31;
  default:
    return 29;
  }
}
