// W3D records that make nothing, read field by field with their version gates so that the stream
// stays in step: curves, text attributes, heuristics and rendering options.
#include <cstdint>

#include "readers/svg_dwf_stl/W3DParser.h"

namespace {

// The 64-bit parameter takes int32_t and uint32_t masks alike without changing bits 0 to 31.
constexpr bool W3DBit(int64_t AValue, int32_t ABit) {
  return ((AValue >> ABit) & 1) != 0;
}

} // namespace

// With N = 4, degree 3 and flags 3 this passes 48 bytes of points, 4 floats and then 4 + 3 + 1 = 8
// floats.
void Tw3dParser::SkipCurve() {
  const uint8_t Flags = ReadByte();
  const uint8_t Degree = ReadByte();
  const int32_t N = ReadInteger();
  SkipItems(N, 12);
  if (Flags & 1) SkipFloats(N);
  // Summed in 64 bits, since N near the int32_t limit would overflow.
  if (Flags & 2) SkipFloats(int64_t(N) + Degree + 1);
  if (Flags & 4) SkipFloats(1);
  if (Flags & 8) SkipFloats(1);
}

void Tw3dParser::SkipTextAttributes() {
  SkipShortOrLongString();
  SkipShortOrLongString();
  uint32_t W = ReadWord();
  // Bit 15 of the first word announces a second one, which supplies bits 16 to 31. Without it the
  // tests of bits 16 to 18 fail.
  if (W & 0x8000) W |= uint32_t(ReadWord()) << 16;
  for (int32_t Bit = 0; Bit <= 9; ++Bit)
    if (W3DBit(W, Bit)) Skip(1);
  // Bit 11 is handled before bit 10 because its floats stand first in the stream.
  if (W3DBit(W, 11)) SkipFloats(2);
  if (W3DBit(W, 10)) SkipByteString();
  // Bits 16 and 17 share one byte, even when both are set.
  if (W3DBit(W, 16) || W3DBit(W, 17)) Skip(1);
  if (W3DBit(W, 18)) Skip(1);
}

void Tw3dParser::SkipHeuristics() {
  uint32_t M = ReadWord();
  if (M & 0x8000) M |= uint32_t(ReadWord()) << 16;
  uint32_t V = ReadWord();
  // Whether V has a second word is decided by bit 15 of M, not by V's own bit.
  if (M & 0x8000) V |= uint32_t(ReadWord()) << 16;
  const uint32_t Both = M & V;
  const uint32_t B = Both & 0xFF;
  if (W3DBit(B, 6)) Skip(4);
  if (W3DBit(B, 7)) Skip(4);
  if (W3DBit(B, 2) || W3DBit(B, 3)) Skip(1);
  // X stays 0 when the version or bit 16 rules its field out, so the later tests of X skip
  // nothing.
  uint32_t X = 0;
  if (FVersionW3D > 705 && W3DBit(Both, 16)) X = uint32_t(ReadByteOrTwo());
  if (W3DBit(M, 16) && FVersionW3D > 1200) {
    if (W3DBit(X, 1)) Skip(4);
    if (W3DBit(X, 2)) Skip(4);
    if (W3DBit(X, 9)) Skip(4);
  }
  // Tested in M alone: the byte is there whatever V says, unlike the fields that need Both.
  if (W3DBit(M, 21)) {
    const uint8_t C = ReadByte();
    for (int32_t Bit = 0; Bit <= 5; ++Bit)
      if (W3DBit(C, Bit)) SkipFloats(1);
  }
  if (W3DBit(Both, 22)) Skip(4);
  if (W3DBit(Both, 24)) Skip(1);
  if (W3DBit(M, 16)) {
    if (W3DBit(X, 10)) SkipFloats(9);
    if (W3DBit(X, 11)) SkipFloats(1);
  }
}

// A negative A, that is bit 31 set, announces the second mask B and, after C, its counterpart D.
// Otherwise both are 0 and the sections that depend on B & D pass over nothing.
void Tw3dParser::SkipRendering() {
  const int32_t A = ReadInteger();
  const int32_t B = A < 0 ? ReadInteger() : 0;
  const int32_t C = ReadInteger();
  const int32_t D = A < 0 ? ReadInteger() : 0;
  SkipRenderingStyle(A, B, C, D);
}

void Tw3dParser::SkipRenderingStyle(int32_t A, int32_t B, int32_t C, int32_t D) {
  const int32_t V = FVersionW3D;
  // Just bits 16 to 31 are kept, in place. Tests of F need the bit in both A and C; tests of A
  // alone mark fields present whatever C holds.
  const uint32_t F = uint32_t(A & C) & 0xFFFF0000u;
  // 1, 2
  if (W3DBit(A, 12) || W3DBit(A, 13)) Skip(1);
  if (W3DBit(A, 18) || W3DBit(A, 19)) Skip(1);
  if (W3DBit(F, 21)) Skip(4);
  // 3: hidden-line options
  if (W3DBit(F, 20)) {
    const int32_t E = ReadInteger();
    const int32_t Fl = ReadInteger();
    if (W3DBit(E & Fl, 2)) {
      Skip(4);
      if (V >= 1106) {
        const int32_t G = ReadInteger();
        // Each true entry stands for one 4-byte field, so their number matters and their order
        // does not. G = 0x1003 gives two fields, as bits 0 and 12 share one. Bit 20 alone gives
        // two from version 1220 to 1554, but one before and after.
        const bool Conditions[] = {(G & 0x1001) != 0,
                                   (G & 0x2000) != 0,
                                   (G & 2) != 0,
                                   (G & 4) != 0,
                                   (G & 0x10) != 0,
                                   (G & 8) != 0,
                                   (G & 0x4000) != 0,
                                   (G & 0x20) != 0,
                                   (G & 0x400) != 0,
                                   W3DBit(G, 16),
                                   W3DBit(G, 17),
                                   W3DBit(G, 24) || (V < 1555 && W3DBit(G, 20)),
                                   W3DBit(G, 18),
                                   W3DBit(G, 19),
                                   (G & 0x800) != 0,
                                   W3DBit(G, 21) && V >= 1550,
                                   W3DBit(G, 22) && V >= 1220,
                                   W3DBit(G, 20) && V >= 1220};
        for (const bool Present : Conditions)
          if (Present) Skip(4);
      } else {
        Skip(4);
      }
    }
    if (W3DBit(E & Fl, 27)) Skip(8);
  }
  // 4, 5
  if (W3DBit(F, 22)) SkipFloats(2);
  if (W3DBit(F, 17)) Skip(4);
  if (W3DBit(F, 30)) SkipFloats(1);
  if (W3DBit(B & D, 17)) SkipFloats(1);
  if (W3DBit(F, 23)) {
    const uint8_t P = ReadByte(), Q = ReadByte();
    if (P & Q & 1) Skip(4);
  }
  // 6: level-of-detail options
  if (W3DBit(F, 24)) {
    // One to three bytes: bit 7 calls for the second and bit 15 for the third, so bits 16 to 20
    // can be set just in the longest form.
    uint32_t K = ReadByte();
    if (K & 0x80) {
      K |= uint32_t(ReadByte()) << 8;
      if (K & 0x8000) K |= uint32_t(ReadByte()) << 16;
    }
    if (W3DBit(K, 2)) Skip(4);
    if (W3DBit(K, 4)) SkipFloats(1);
    if (W3DBit(K, 3)) SkipFloats(1);
    if (W3DBit(K, 16)) SkipFloats(3);
    // The float is read when bit 17 is set, and a further byte follows it unless its value is -1.
    if (W3DBit(K, 17) && ReadFloat() != -1) Skip(1);
    if (W3DBit(K, 20)) Skip(1);
  }
  // 7: tessellation and contour options
  if (W3DBit(A, 27) || W3DBit(A, 28)) {
    uint32_t P = ReadByte();
    if (P & 0x80) P |= uint32_t(ReadByte()) << 8;
    uint32_t Q = ReadByte();
    // The length of Q follows bit 7 of P, as both masks are stored in the same width.
    if (P & 0x80) Q |= uint32_t(ReadByte()) << 8;
    const uint32_t H = P & Q;
    if (W3DBit(F, 27)) {
      if (W3DBit(H, 0)) Skip(4);
      if (W3DBit(H, 1)) Skip(4);
    }
    if (W3DBit(F, 28)) {
      if (W3DBit(H, 5)) Skip(4);
      for (const int32_t Bit : {10, 8, 9, 6, 12, 3, 13})
        if (W3DBit(H, Bit)) SkipFloats(1);
    }
  }
  // 8: geometry options
  if (W3DBit(F, 26)) {
    const int32_t P = ReadInteger();
    const int32_t Q = ReadInteger();
    const int32_t R = P & Q;
    // A count byte, then that many floats.
    auto FloatList = [this] { SkipFloats(ReadByte()); };
    if (W3DBit(R, 19)) Skip(1);
    if (W3DBit(R, 7)) SkipFloats(6);
    if (W3DBit(R, 16)) FloatList();
    if (W3DBit(R, 11)) Skip(1);
    if (W3DBit(R, 17)) Skip(1);
    if (W3DBit(R, 13)) Skip(4);
    // Bits 10, 12, 8 and 9 are tested in P alone, the others in both masks. The tests follow the
    // stream order, not the bit order.
    if (W3DBit(P, 10)) Skip(4);
    if (W3DBit(P, 12)) Skip(1);
    if (W3DBit(P, 8)) FloatList();
    if (W3DBit(P, 9)) {
      FloatList();
      if (V >= 908) Skip(1);
    }
    if (W3DBit(R, 15)) Skip(1);
  }
  const uint32_t BD = uint32_t(B & D);
  // 9: transparency and similar options
  const uint32_t S = BD & 0xFF;
  if (W3DBit(S, 0)) {
    const uint8_t H = ReadByte();
    if (H & 1) SkipItems(ReadByte(), 1);
    if (H & 2) SkipItems(ReadByte(), 1);
  }
  // Either bit brings the same single byte, so it is read once.
  if (W3DBit(BD, 1) || W3DBit(BD, 13)) {
    const uint8_t E = ReadByte();
    if (E & 0x10) Skip(5);
  }
  if (W3DBit(S, 3)) {
    const uint8_t H = ReadByte();
    if (H & 1) Skip(1);
    if (H & 2) SkipFloats(1);
    if (H & 4) Skip(1);
  }
  if (W3DBit(S, 4)) SkipFloats(2);
  if (W3DBit(S, 5)) Skip(1);
  if (W3DBit(S, 6)) SkipFloats(2);
  // 10: culling options
  const uint32_t T = (BD >> 8) & 0xFF;
  // Reads a mask of one or two bytes and also passes over the four floats of its bit 2, so callers
  // must not handle that bit again.
  auto CullingByte = [this]() -> uint32_t {
    uint32_t K = ReadByte();
    if (K & 0x80) K |= uint32_t(ReadByte()) << 8;
    if (K & 4) SkipFloats(4);
    return K;
  };
  // Stays 0 when the mask is absent, which turns off the five tests that follow.
  uint32_t K = 0;
  if (W3DBit(T, 0)) K = CullingByte();
  if (W3DBit(K, 3)) SkipFloats(3);
  if (W3DBit(K, 4)) Skip(3);
  if (W3DBit(K, 6)) Skip(1);
  if (W3DBit(K, 5)) Skip(2);
  if (W3DBit(K, 9)) SkipFloats(1);
  // 11
  const uint32_t U = BD & 0xFFFF00;
  // U keeps the bit positions of BD, whereas T is shifted down by 8: bit 1 of T is bit 9 of BD.
  if (W3DBit(U, 18)) {
    const uint8_t E = ReadByte();
    if (E & 4) Skip(2);
    if (E & 8) Skip(1);
  }
  if (W3DBit(U, 19)) {
    const uint32_t K2 = CullingByte();
    if (W3DBit(K2, 3)) SkipFloats(1);
    if (W3DBit(K2, 6)) Skip(4);
    if (W3DBit(K2, 8)) SkipFloats(2);
  }
  // 12, 13
  if (W3DBit(T, 1) && (ReadByte() & 1)) SkipFloats(1);
  if (W3DBit(T, 2)) Skip(3);
  if (W3DBit(T, 6) && V > 1334) Skip(4);
  if (W3DBit(BD, 15) && V > 1404) Skip(4);
  if (W3DBit(BD, 16)) SkipFloats(4);
  if (W3DBit(A & C, 16) && V > 1514) Skip(1);
}
