#pragma once
// A Reed-Solomon encoder for tests, by polynomial division with GF(2^8) arithmetic of its own (no
// tables shared with the decoder): codewords of 255 bytes whose roots are alpha^1 .. alpha^2t.
#include <array>
#include <cstdint>
#include <vector>

namespace kvtest {

using TRSBlock = std::array<uint8_t, 255>;

// A field polynomial with bit n the coefficient of x^n (bit 8 set).
inline uint8_t GFMul(uint8_t A, uint8_t B, uint32_t APoly) {
  uint32_t R = 0, X = A;
  for (; B; B >>= 1) {
    if (B & 1) R ^= X;
    X <<= 1;
    if (X & 0x100) X ^= APoly;
  }
  return uint8_t(R);
}

inline uint8_t GFPow(uint8_t A, unsigned N, uint32_t APoly) {
  uint8_t R = 1;
  for (unsigned I = 0; I < N; ++I)
    R = GFMul(R, A, APoly);
  return R;
}

// The 255 - 2t data bytes become the first bytes of the block (as the files keep them) and the
// parity the last 2t; with ADataFirst false the data go last and the parity first.
inline TRSBlock RSEncode(uint32_t APoly, int AT, const std::vector<uint8_t>& AData,
                         bool ADataFirst = true) {
  const size_t P = size_t(2 * AT), K = 255 - P;
  // Data first: encode the reversed block, whose roots are alpha^-1 .. alpha^-2t.
  const uint8_t Step = ADataFirst ? GFPow(2, 254, APoly) : 2;
  std::vector<uint8_t> G = {1}; // g(x), lowest coefficient first
  uint8_t Root = 1;
  for (size_t I = 0; I < P; ++I) {
    Root = GFMul(Root, Step, APoly);
    std::vector<uint8_t> N(G.size() + 1, 0);
    for (size_t J = 0; J < G.size(); ++J) {
      N[J + 1] ^= G[J];
      N[J] ^= GFMul(G[J], Root, APoly);
    }
    G = N;
  }
  TRSBlock B{};
  for (size_t N = 0; N < K && N < AData.size(); ++N)
    B[ADataFirst ? 254 - N : P + N] = AData[N];
  std::vector<uint8_t> Rem(B.begin(), B.end());
  for (size_t I = 255; I-- > P;) {
    const uint8_t F = Rem[I];
    if (F == 0) continue;
    for (size_t J = 0; J <= P; ++J)
      Rem[I - P + J] ^= GFMul(G[J], F, APoly);
  }
  for (size_t I = 0; I < P; ++I)
    B[I] = Rem[I];
  if (ADataFirst) {
    TRSBlock R;
    for (size_t J = 0; J < 255; ++J)
      R[J] = B[254 - J];
    return R;
  }
  return B;
}

// Whether alpha^1 .. alpha^2t are roots of the block.
inline bool IsRSCodeword(uint32_t APoly, int AT, const TRSBlock& B) {
  uint8_t Root = 1;
  for (int I = 0; I < 2 * AT; ++I) {
    Root = GFMul(Root, 2, APoly);
    uint8_t V = 0;
    for (size_t J = 255; J-- > 0;)
      V = uint8_t(GFMul(V, Root, APoly) ^ B[J]);
    if (V != 0) return false;
  }
  return true;
}

} // namespace kvtest
