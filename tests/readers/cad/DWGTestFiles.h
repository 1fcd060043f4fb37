#pragma once
// Corpus DWG files as bytes, and the raw pages of their containers found without the reader: the
// page map of an R2004-family file (by its signature) and the compressed header of an R2007 file
// (its Reed-Solomon blocks taken apart without correcting anything).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "TestSupport.h"

namespace kvtest {

inline std::vector<uint8_t> CorpusBytes(std::string_view ARelative) {
  const std::filesystem::path P = CorpusFile(ARelative);
  if (P.empty()) return {};
  std::ifstream F(P, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

inline uint32_t LE32(const std::vector<uint8_t>& B, size_t At) {
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 |
         uint32_t(B[At + 3]) << 24;
}

struct TDWGSystemPage {
  std::vector<uint8_t> Compressed;
  uint32_t DecompressedSize = 0;
};

// The first plausible page map page of an R2004-family file: signature 0x41630E3B, sizes that
// fit, compression 2.
inline TDWGSystemPage FirstPageMap(std::string_view ARelative) {
  const std::vector<uint8_t> B = CorpusBytes(ARelative);
  for (size_t At = 0x100; At + 20 <= B.size(); ++At) {
    if (LE32(B, At) != 0x41630E3B || LE32(B, At + 12) != 2) continue;
    const uint32_t Size = LE32(B, At + 4), Packed = LE32(B, At + 8);
    if (Packed == 0 || Packed > B.size() - At - 20 || Size == 0 || Size > 0x100000) continue;
    return {std::vector<uint8_t>(B.begin() + At + 20, B.begin() + At + 20 + Packed), Size};
  }
  ADD_FAILURE() << "no page map in " << ARelative;
  return {};
}

// The data bytes of K interleaved 255-byte blocks at AAt, each block's first AData bytes.
inline std::vector<uint8_t> Deinterleave(const std::vector<uint8_t>& B, size_t AAt, size_t K,
                                         size_t AData) {
  std::vector<uint8_t> R;
  for (size_t J = 0; J < K; ++J)
    for (size_t I = 0; I < AData; ++I)
      R.push_back(B[AAt + J + I * K]);
  return R;
}

// The compressed header of an R2007 file: 3 blocks of RS(255,239) at 0x80, the length at 24,
// the data from 32.
inline std::vector<uint8_t> Header2007Compressed(std::string_view ARelative) {
  const std::vector<uint8_t> B = CorpusBytes(ARelative);
  if (B.size() < 0x80 + 3 * 255) return {};
  const std::vector<uint8_t> H = Deinterleave(B, 0x80, 3, 239);
  const uint32_t L = LE32(H, 24);
  if (L > H.size() - 32) return {};
  return std::vector<uint8_t>(H.begin() + 32, H.begin() + 32 + L);
}

} // namespace kvtest
