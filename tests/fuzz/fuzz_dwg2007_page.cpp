// One page of an R2007 DWG file as it lies in the file: its 255-byte blocks Reed-Solomon decoded
// (as a data page and as a system page) and what they hold decompressed.
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGDecompress.h"
#include "readers/cad/dwg/DWGRSCoder.h"

#include <array>
#include <span>
#include <vector>

namespace {

const TkvRSCoder& Coder(bool ASystem) {
  static const TkvRSCoder Codes[2] = {[] {
                                        TkvRSCoder C;
                                        static constexpr uint8_t P[8] = {1, 0, 1, 1, 1, 0, 0, 0};
                                        C.Init(P, 2);
                                        return C;
                                      }(),
                                      [] {
                                        TkvRSCoder C;
                                        static constexpr uint8_t P[8] = {1, 0, 0, 1, 0, 1, 1, 0};
                                        C.Init(P, 8);
                                        return C;
                                      }()};
  return Codes[ASystem ? 1 : 0];
}

} // namespace

KV_FUZZ_ENTRY(fuzz_dwg2007_page) {
  const size_t K = Size / 255;
  for (const bool System : {false, true}) {
    const TkvRSCoder& C = Coder(System);
    std::vector<uint8_t> Decoded;
    std::array<uint8_t, 255> Block;
    for (size_t J = 0; J < K; ++J) {
      for (size_t I = 0; I < 255; ++I)
        Block[I] = Data[J + I * K];
      C.Decode(Block);
      Decoded.insert(Decoded.end(), Block.begin(), Block.begin() + C.GetDSize());
    }
    std::vector<uint8_t> Page(0x7400);
    TkvDWG2007Decompressor().Decompress(Decoded, Page);
  }
  std::vector<uint8_t> Plain(0x7400);
  TkvDWG2007Decompressor().Decompress(std::span<const uint8_t>(Data, Size), Plain);
  return 0;
}
