#pragma once
// The one way readers walk file bytes in memory: a cursor that knows where its data ends. Every
// read checks the bytes left first; a short read raises EReadError naming the offset. Values are
// assembled byte by byte in the stated order, never copied in the host's order.
//
//   TByteCursor C(Bytes, "SHX file");
//   const uint16_t N = C.U16LE();
//   for (size_t I = 0, K = C.Count(N, 4); I < K; ++I) ...  // N records of 4 bytes must fit
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/Exception.h"

class TByteCursor {
public:
  // AWhat names the data in error messages ("SHX file").
  explicit TByteCursor(std::span<const uint8_t> AData, std::string_view AWhat = "data")
      : FData(AData), FWhat(AWhat) {}

  size_t Position() const { return FPos; }
  size_t Size() const { return FData.size(); }
  size_t Remaining() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos == FData.size(); }
  std::span<const uint8_t> Data() const { return FData; }
  // True when ACount bytes from AOffset lie inside the data.
  bool Has(uint64_t AOffset, uint64_t ACount) const {
    return AOffset <= FData.size() && ACount <= FData.size() - AOffset;
  }

  // Raises past the end (the end itself is a valid position).
  void Seek(uint64_t APos) {
    if (APos > FData.size())
      throw EReadError(FWhat + ": offset " + std::to_string(APos) + " is past the end (" +
                       std::to_string(FData.size()) + " bytes)");
    FPos = size_t(APos);
  }
  void Skip(uint64_t ACount) { FPos = Need(ACount) + size_t(ACount); }
  // The next ACount bytes.
  std::span<const uint8_t> Take(uint64_t ACount) {
    const size_t P = Need(ACount);
    FPos += size_t(ACount);
    return FData.subspan(P, size_t(ACount));
  }
  // ACount as a size, when ACount items of AItemSize bytes each fit in the bytes left; raises
  // otherwise, before anything is allocated for them.
  size_t Count(uint64_t ACount, size_t AItemSize) const {
    if (AItemSize != 0 && ACount > Remaining() / AItemSize)
      throw EReadError(FWhat + ": a count of " + std::to_string(ACount) + " at offset " +
                       std::to_string(FPos) + " is larger than the " + std::to_string(Remaining()) +
                       " bytes left");
    return size_t(ACount);
  }

  uint8_t U8() { return FData[Advance(1)]; }
  int8_t I8() { return int8_t(U8()); }
  uint16_t U16LE() { return uint16_t(LE(2)); }
  uint16_t U16BE() { return uint16_t(BE(2)); }
  int16_t I16LE() { return int16_t(U16LE()); }
  int16_t I16BE() { return int16_t(U16BE()); }
  uint32_t U32LE() { return uint32_t(LE(4)); }
  uint32_t U32BE() { return uint32_t(BE(4)); }
  int32_t I32LE() { return int32_t(U32LE()); }
  int32_t I32BE() { return int32_t(U32BE()); }
  uint64_t U64LE() { return LE(8); }
  uint64_t U64BE() { return BE(8); }
  int64_t I64LE() { return int64_t(U64LE()); }
  int64_t I64BE() { return int64_t(U64BE()); }
  float F32LE() { return std::bit_cast<float>(U32LE()); }
  float F32BE() { return std::bit_cast<float>(U32BE()); }
  double F64LE() { return std::bit_cast<double>(U64LE()); }
  double F64BE() { return std::bit_cast<double>(U64BE()); }

private:
  [[noreturn]] void Fail(uint64_t AOffset, uint64_t AWanted) const {
    throw EReadError(FWhat + " is truncated at offset " + std::to_string(AOffset) + " (" +
                     std::to_string(AWanted) + " bytes wanted, " +
                     std::to_string(AOffset <= FData.size() ? FData.size() - AOffset : 0) +
                     " left)");
  }
  size_t Need(uint64_t ACount) const {
    if (ACount > Remaining()) Fail(FPos, ACount);
    return FPos;
  }
  size_t Advance(size_t ACount) {
    const size_t P = Need(ACount);
    FPos += ACount;
    return P;
  }
  uint64_t LE(size_t ACount) {
    const size_t P = Advance(ACount);
    uint64_t V = 0;
    for (size_t I = ACount; I-- > 0;)
      V = V << 8 | FData[P + I];
    return V;
  }
  uint64_t BE(size_t ACount) {
    const size_t P = Advance(ACount);
    uint64_t V = 0;
    for (size_t I = 0; I < ACount; ++I)
      V = V << 8 | FData[P + I];
    return V;
  }

  std::span<const uint8_t> FData;
  std::string FWhat;
  size_t FPos = 0;
};
