#pragma once
// Small byte routines: a pattern in a buffer, binary ACIS data, byte counts as bits.
#include "foundation/kvConsts.h"

#include <cstddef>
#include <cstdint>

void BytesToBits64(uint32_t AN, TkvInt64& ABits);
constexpr bool ByteToBool(uint8_t B) {
  return B != 0;
}
// The first occurrence of APattern in the first ACount bytes, with AOffset its position; nullptr
// (AOffset 0) when none, or when a first byte lies too close to the end for the whole pattern.
const uint8_t* FindBytePattern(const uint8_t* ABuffer, const uint8_t* APattern, size_t ACount,
                               size_t APatternLength, size_t& AOffset);
// Binary ACIS data: longer than "ACIS BinaryFile" and starting with it.
bool IsACISBinary(const void* ABuffer, size_t ALength);
