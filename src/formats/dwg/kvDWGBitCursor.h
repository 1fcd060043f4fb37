#pragma once
// The bounded bit cursor over DWG data, the one reader of the DWG bit codes: values packed without
// alignment, most significant bit first, with multi-byte values (RS, RL, RD) little-endian across
// bytes. The cursor knows where its data end: a read past the end raises EReadError naming the bit
// offset, and counts read from the data are checked against the bits left before anything is
// allocated for them. The DWG reader reads files through it; the DWG writer's stream reads its
// own bits back through it.
//
//   TdwgBitCursor C(Section);               // bit 0 of the section's first byte
//   const int16_t N = C.ReadBS();
//   C.CheckCount(N, 64);                    // N doubles must fit
//   const uint64_t Owner = ReadHandleRef(C, MyHandle);
//
// Positions are bit addresses counted from the start of the cursor's data (byte offset x 8 plus
// the bit index, 0 being a byte's most significant bit); readers keep them as uint64_t.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"

class TdwgBitCursor {
public:
  TdwgBitCursor() = default;
  // A cursor at bit APosition of AData, ending at the end of AData.
  explicit TdwgBitCursor(std::span<const uint8_t> AData, uint64_t APosition = 0);

  std::span<const uint8_t> GetData() const { return FData; }
  uint64_t GetPosition() const { return FPos; }
  // Raises EReadError past the end (the end itself is a valid position).
  void SetPosition(uint64_t ABit);
  uint64_t GetEnd() const { return FEnd; }
  // Raises EReadError past the end of the data.
  void SetEnd(uint64_t ABit);
  uint64_t GetBitsLeft() const { return FPos < FEnd ? FEnd - FPos : 0; }
  // Raises EReadError when fewer bits are left.
  void Skip(uint64_t ABits);
  // ACount as a size, when ACount items of AItemBits bits each fit in the bits left; raises
  // EReadError otherwise (negative counts included).
  size_t CheckCount(int64_t ACount, uint64_t AItemBits) const;

  // ---- fixed widths
  // The one- and two-bit codes lead most fields: inline.
  uint8_t ReadB() {
    Need(1);
    const uint8_t V = FData[size_t(FPos >> 3)] >> (7 - (FPos & 7)) & 1;
    ++FPos;
    return V;
  }
  uint8_t ReadBB() { // the first bit is the high bit
    Need(2);
    const size_t B = size_t(FPos >> 3);
    const unsigned S = unsigned(FPos & 7);
    // Only at a byte's last bit does the pair reach into the next byte (there, by Need).
    const unsigned W = unsigned(FData[B]) << 8 | (S == 7 ? FData[B + 1] : 0u);
    FPos += 2;
    return uint8_t(W >> (14 - S) & 3);
  }
  uint8_t Read3B(); // BB x 2 + B
  uint8_t ReadRC();
  int16_t ReadRS();
  int32_t ReadRL();
  double ReadRD(); // a NaN or a magnitude beyond 1e101 reads 0.0
  void ReadRCs(std::span<uint8_t> ADest);
  void ReadRSs(std::span<int16_t> ADest);
  void ReadRLs(std::span<int32_t> ADest);
  // ACount bytes (RC x n); the count is checked first.
  std::vector<uint8_t> ReadBytes(int64_t ACount);

  // ---- prefixed codes
  int16_t ReadBS();   // prefix 0 RS, 1 RC, 2 0, 3 256
  int32_t ReadBL();   // prefix 0 RL, 1 RC, 2 and 3 0
  double ReadBD();    // prefix 0 RD, 1 1.0, 2 and 3 0.0
  uint64_t ReadBLL(); // 3B byte count, then that many bytes little-endian
  double ReadDD(double ADefault);
  double ReadBT(TkvDWGVersion AVersion);
  TFPoint ReadBE(TkvDWGVersion AVersion);
  TFPoint Read2RD(double AZ = 0.0);
  TF2DPoint Read2RD2D();
  TFPoint Read3RD();
  TFPoint Read2BD(double AZ = 0.0);
  TF2DPoint Read2BD2D();
  TFPoint Read3BD();
  int32_t ReadOT(); // the object type of R2010 and later
  // A handle as stored: its code and its value (bytes most significant first).
  TkvDWGHandle ReadH();
  // BS length, then that many UTF-16 units; a length below 1 gives "".
  std::string ReadTU();

  // ---- byte-aligned codes, read byte by byte from the cursor
  uint32_t ReadMS(); // 15 bits a word, the first lowest; three words at most contribute
  int64_t ReadMC();  // signed: the last byte holds 6 value bits and the sign in bit 6
  uint64_t ReadUMC();

private:
  [[noreturn]] void Fail(uint64_t ABits) const;
  void Need(uint64_t ABits) const {
    if (FPos > FEnd || ABits > FEnd - FPos) Fail(ABits);
  }
  uint8_t RawRC();
  uint64_t RawLE(unsigned ABytes);

  std::span<const uint8_t> FData;
  uint64_t FPos = 0;
  uint64_t FEnd = 0;
};

// The reference a handle makes from the object AHandle: code 6 gives AHandle + 1 (whatever its
// value), 8 AHandle - 1, 10 AHandle + value, 12 AHandle - value, every other code the value.
uint64_t ReadHandleRef(TdwgBitCursor& ACursor, uint64_t AHandle);
// The same for a handle read as stored.
uint64_t ResolveHandleRef(const TkvDWGHandle& AStored, uint64_t AHandle);
uint64_t ReadHandleRefCode(TdwgBitCursor& ACursor, uint64_t AHandle, uint8_t& ACode);
