#pragma once
// A small writer of DWG bit codes for building test records: bits most significant first,
// multi-byte values little-endian, every code in its shortest form unless a prefix is asked for.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvtest {

class TDWGBitWriter {
public:
  TDWGBitWriter& Bits(uint64_t AValue, unsigned ACount) {
    for (unsigned I = ACount; I-- > 0;)
      Bit((AValue >> I) & 1);
    return *this;
  }
  TDWGBitWriter& Bit(unsigned AValue) {
    if (FBits % 8 == 0) FBytes.push_back(0);
    if (AValue) FBytes.back() |= uint8_t(0x80 >> (FBits % 8));
    ++FBits;
    return *this;
  }
  TDWGBitWriter& B(unsigned AValue) { return Bit(AValue); }
  TDWGBitWriter& BB(unsigned AValue) { return Bits(AValue, 2); }
  TDWGBitWriter& RC(uint8_t AValue) { return Bits(AValue, 8); }
  TDWGBitWriter& LE(uint64_t AValue, unsigned ABytes) {
    for (unsigned I = 0; I < ABytes; ++I)
      RC(uint8_t(AValue >> (8 * I)));
    return *this;
  }
  TDWGBitWriter& RS(uint16_t AValue) { return LE(AValue, 2); }
  TDWGBitWriter& RL(uint32_t AValue) { return LE(AValue, 4); }
  TDWGBitWriter& RD(double AValue) { return LE(std::bit_cast<uint64_t>(AValue), 8); }
  TDWGBitWriter& BS(uint16_t AValue) {
    if (AValue == 0) return BB(2);
    if (AValue == 256) return BB(3);
    if (AValue < 256) return BB(1).RC(uint8_t(AValue));
    return BB(0).RS(AValue);
  }
  TDWGBitWriter& BL(uint32_t AValue) {
    if (AValue == 0) return BB(2);
    if (AValue < 256) return BB(1).RC(uint8_t(AValue));
    return BB(0).RL(AValue);
  }
  TDWGBitWriter& BD(double AValue) {
    if (AValue == 1.0) return BB(1);
    if (AValue == 0.0 && !std::signbit(AValue)) return BB(2);
    return BB(0).RD(AValue);
  }
  // Handle code and value, in as few bytes as the value needs.
  TDWGBitWriter& H(uint8_t ACode, uint64_t AValue) {
    unsigned N = 0;
    while (N < 8 && (AValue >> (8 * N)) != 0)
      ++N;
    RC(uint8_t(ACode << 4 | N));
    for (unsigned I = N; I-- > 0;)
      RC(uint8_t(AValue >> (8 * I)));
    return *this;
  }
  // BS length, then 8-bit characters.
  TDWGBitWriter& T(std::string_view AText) {
    BS(uint16_t(AText.size()));
    for (const char C : AText)
      RC(uint8_t(C));
    return *this;
  }
  // BS length, then UTF-16 units (ASCII text only).
  TDWGBitWriter& TU(std::u16string_view AText) {
    BS(uint16_t(AText.size()));
    for (const char16_t C : AText)
      RS(C);
    return *this;
  }

  // Where the record's handles start; the size fields (RL) get that bit count at PatchSizes.
  TDWGBitWriter& MarkHandles() {
    FHandlesAt = FBits;
    return *this;
  }
  TDWGBitWriter& SizeField() {
    FSizeFields.push_back(FBits);
    return RL(0);
  }
  void PatchSizes() {
    for (const uint64_t At : FSizeFields)
      for (unsigned K = 0; K < 32; ++K) {
        // Byte K / 8 of the little-endian value, its bits most significant first.
        const uint64_t Bit = At + K;
        const unsigned Shift = 8 * (K / 8) + 7 - K % 8;
        const uint8_t Mask = uint8_t(0x80 >> (Bit % 8));
        if ((FHandlesAt >> Shift) & 1)
          FBytes[Bit / 8] |= Mask;
        else
          FBytes[Bit / 8] &= uint8_t(~Mask);
      }
  }

  uint64_t BitCount() const { return FBits; }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
  std::vector<uint8_t> FBytes;
  uint64_t FBits = 0;
  uint64_t FHandlesAt = 0;
  std::vector<uint64_t> FSizeFields;
};

} // namespace kvtest
