/*
 * Searches raw bytes for a pattern or a leading signature, and turns byte counts into bit counts.
 */
#include "foundation/kvBytePatterns.h"

#include <cstring>
#include <string_view>

// Multiplies by 8; the three bits shifted out of Lo become Hi, so 0x20000000 gives Lo 0 and Hi 1.
void BytesToBits64(uint32_t AN, TkvInt64& ABits) {
  ABits.Lo = static_cast<int32_t>(AN << 3);
  ABits.Hi = static_cast<int32_t>(AN >> 29);
}

const uint8_t* FindBytePattern(const uint8_t* ABuffer, const uint8_t* APattern, size_t ACount,
                               size_t APatternLength, size_t& AOffset) {
  AOffset = 0;
  if (!ABuffer || !APattern || APatternLength == 0 || ACount < APatternLength) return nullptr;
  for (size_t i = 0; i < ACount; ++i) {
    const void* hit = std::memchr(ABuffer + i, APattern[0], ACount - i);
    if (!hit) return nullptr;
    // After a mismatch the loop resumes one byte past this hit, so overlapping candidates are
    // still tried.
    i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - ABuffer);
    if (i + APatternLength > ACount) return nullptr;
    if (std::memcmp(ABuffer + i, APattern, APatternLength) == 0) {
      AOffset = i;
      return ABuffer + i;
    }
  }
  return nullptr;
}

bool IsACISBinary(const void* ABuffer, size_t ALength) {
  static constexpr std::string_view Sign = "ACIS BinaryFile";
  return ABuffer && ALength > Sign.size() && std::memcmp(ABuffer, Sign.data(), Sign.size()) == 0;
}
