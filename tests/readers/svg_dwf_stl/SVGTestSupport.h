#pragma once
// Gzip members for the SVGZ tests.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Deflate.h"

namespace kvtest {

inline std::string Gzip(const std::string& AText) {
  const std::span<const uint8_t> In(reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
  std::string Out("\x1F\x8B\x08\0\0\0\0\0\0\xFF", 10);
  const std::vector<uint8_t> Body = DeflateRaw(In);
  Out.append(Body.begin(), Body.end());
  auto Le32 = [&](uint32_t V) {
    for (int I = 0; I < 4; ++I)
      Out += char((V >> (8 * I)) & 0xFF);
  };
  Le32(Crc32(In));
  Le32(uint32_t(AText.size()));
  return Out;
}

} // namespace kvtest
