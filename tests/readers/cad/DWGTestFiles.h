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
#include "readers/cad/dwg/DWGDecompress.h"

namespace kvtest {

inline std::vector<uint8_t> CorpusBytes(std::string_view ARelative) {
  const std::filesystem::path P = CorpusFile(ARelative);
  if (P.empty()) return {};
  return ReadFileBytes(P);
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

inline uint64_t LE64(const std::vector<uint8_t>& B, size_t At) {
  return LE32(B, At) | uint64_t(LE32(B, At + 4)) << 32;
}

// The data pages of an R2004-family file, found by their scrambled signature at 32-byte steps.
struct TDWG2004DataPage {
  size_t At;
  uint32_t Section;
  uint32_t StartOffset;
};
inline std::vector<TDWG2004DataPage> DataPages2004(const std::vector<uint8_t>& AFile) {
  std::vector<TDWG2004DataPage> R;
  for (size_t At = 0x100; At + 32 <= AFile.size(); At += 32) {
    const uint32_t Mask = 0x4164536B ^ uint32_t(At);
    if ((LE32(AFile, At) ^ Mask) == 0x4163043B)
      R.push_back({At, LE32(AFile, At + 4) ^ Mask, LE32(AFile, At + 16) ^ Mask});
  }
  return R;
}

// The decompressed header of an R2007 file (0x110 bytes).
inline std::vector<uint8_t> Header2007(const std::vector<uint8_t>& AFile) {
  const std::vector<uint8_t> H = Deinterleave(AFile, 0x80, 3, 239);
  const uint32_t L = LE32(H, 24);
  std::vector<uint8_t> R(0x110);
  TkvDWG2007Decompressor().Decompress(std::span<const uint8_t>(H.data() + 32, L), R);
  return R;
}

// The pages of an R2007 file as its page map lists them: file position and size.
struct TDWG2007Page {
  size_t At;
  size_t Size;
};
inline std::vector<TDWG2007Page> Pages2007(const std::vector<uint8_t>& AFile) {
  const std::vector<uint8_t> H = Header2007(AFile);
  const uint64_t F = LE64(H, 0x18), O = LE64(H, 0x38), C = LE64(H, 0x50), U = LE64(H, 0x58);
  const uint64_t E = ((C + 7) & ~uint64_t(7)) * F, K = (E + 238) / 239;
  std::vector<uint8_t> Data = Deinterleave(AFile, 0x480 + O, K, 239);
  std::vector<uint8_t> Map(U);
  TkvDWG2007Decompressor().Decompress(std::span<const uint8_t>(Data.data(), C), Map);
  std::vector<TDWG2007Page> R;
  uint64_t Offset = 0;
  for (size_t At = 0; At + 16 <= Map.size(); At += 16) {
    const uint64_t Size = LE64(Map, At);
    R.push_back({size_t(0x480 + Offset), size_t(Size)});
    Offset += Size;
  }
  return R;
}

} // namespace kvtest
