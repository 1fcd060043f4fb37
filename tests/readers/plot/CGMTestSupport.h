#pragma once
// Binary CGM for the tests, written from the binary encoding's rules (ISO/IEC 8632-3) without
// the reader: parameter lists, elements in the short and the long (partitioned) form, and a
// walker that counts a file's elements by class and id.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cgmtest {

using TBytes = std::vector<uint8_t>;

// A parameter list, big-endian.
struct TParams {
  TBytes B;
  TParams& U8(uint32_t V) {
    B.push_back(uint8_t(V));
    return *this;
  }
  TParams& I16(int32_t V) { return U8(uint32_t(V) >> 8).U8(uint32_t(V)); }
  TParams& U16(uint32_t V) { return U8(V >> 8).U8(V); }
  TParams& U24(uint32_t V) { return U8(V >> 16).U16(V); }
  TParams& I32(int32_t V) { return U16(uint32_t(V) >> 16).U16(uint32_t(V)); }
  TParams& F32(float V) {
    uint32_t U;
    std::memcpy(&U, &V, 4);
    return I32(int32_t(U));
  }
  TParams& F64(double V) {
    uint64_t U;
    std::memcpy(&U, &V, 8);
    return I32(int32_t(U >> 32)).I32(int32_t(U));
  }
  // 16.16 fixed point: signed whole part, unsigned fraction.
  TParams& Fixed(double V) {
    const double W = std::floor(V);
    return I16(int32_t(W)).U16(uint32_t((V - W) * 65536.0));
  }
  // A string: short length byte, or segments each of 255 and a 15-bit length (bit 15: another
  // segment follows).
  TParams& Str(const std::string& S, size_t ASegment = 0x7FFF) {
    if (S.size() < 255) {
      U8(uint32_t(S.size()));
      for (char C : S)
        U8(uint8_t(C));
      return *this;
    }
    size_t At = 0;
    do {
      const size_t N = std::min(ASegment, S.size() - At);
      const bool More = At + N < S.size();
      U8(255);
      U16(uint32_t(N) | (More ? 0x8000u : 0));
      for (size_t I = 0; I < N; ++I)
        U8(uint8_t(S[At + I]));
      At += N;
    } while (At < S.size());
    return *this;
  }
  TParams& Raw(const TBytes& R) {
    B.insert(B.end(), R.begin(), R.end());
    return *this;
  }
};

// A file of elements.
struct TWriter {
  TBytes B;
  void Header(int AClass, int AId, int ALength) {
    const uint16_t H = uint16_t((AClass << 12) | (AId << 5) | ALength);
    B.push_back(uint8_t(H >> 8));
    B.push_back(uint8_t(H));
  }
  void Pad() {
    if (B.size() & 1) B.push_back(0);
  }
  // The short form up to 30 bytes, partitions of at most 32767 bytes beyond.
  TWriter& Element(int AClass, int AId, const TBytes& AData = {}) {
    if (AData.size() <= 30) {
      Header(AClass, AId, int(AData.size()));
      B.insert(B.end(), AData.begin(), AData.end());
      Pad();
      return *this;
    }
    std::vector<TBytes> Parts;
    for (size_t At = 0; At < AData.size(); At += 0x7FFF)
      Parts.emplace_back(AData.begin() + long(At),
                         AData.begin() + long(std::min(AData.size(), At + 0x7FFF)));
    return Partitioned(AClass, AId, Parts);
  }
  TWriter& Element(int AClass, int AId, const TParams& AParams) {
    return Element(AClass, AId, AParams.B);
  }
  // The long form with the given partitions.
  TWriter& Partitioned(int AClass, int AId, const std::vector<TBytes>& AParts) {
    Header(AClass, AId, 31);
    for (size_t I = 0; I < AParts.size(); ++I) {
      const uint16_t W = uint16_t(AParts[I].size() | (I + 1 < AParts.size() ? 0x8000u : 0));
      B.push_back(uint8_t(W >> 8));
      B.push_back(uint8_t(W));
      B.insert(B.end(), AParts[I].begin(), AParts[I].end());
    }
    Pad();
    return *this;
  }
};

// The elements of a binary file: counts by (class, id), the end of the last whole element and
// the last element's class and id.
struct TWalk {
  std::map<std::pair<int, int>, int> Counts;
  size_t End = 0;
  std::pair<int, int> Last{-1, -1};
};

inline TWalk WalkElements(const TBytes& AData) {
  TWalk W;
  size_t P = 0;
  while (P + 2 <= AData.size()) {
    const unsigned H = unsigned(AData[P] << 8 | AData[P + 1]);
    P += 2;
    const int Class = int(H >> 12), Id = int((H >> 5) & 0x7F);
    size_t Length = H & 31;
    if (Length < 31) {
      P += Length;
    } else {
      bool More = true;
      while (More && P + 2 <= AData.size()) {
        const unsigned L = unsigned(AData[P] << 8 | AData[P + 1]);
        P += 2 + (L & 0x7FFF);
        More = (L & 0x8000) != 0;
      }
    }
    if (P & 1) ++P;
    if (P > AData.size()) break;
    W.Counts[{Class, Id}]++;
    W.Last = {Class, Id};
    W.End = P;
  }
  return W;
}

} // namespace cgmtest
