#pragma once
// A growable in-memory bit stream with the write and read operations of every DWG bit code. The
// DWG writer builds each object record and each small section of a file in one of these and
// copies the bytes out. Bits go most significant first (bit 0 of a byte is its 0x80 bit); RS, RL
// and RD are little-endian, L and the handle bytes big-endian.
//
//   TkvDWGBits B;
//   B.WriteBS(256);               // BB 11
//   B.WriteHandle(0x1234, 5);     // 52 12 34
//   B.WriteCRC8(0xC0C1, false);   // pads to a byte, then the CRC-16 of every byte before it
//
// Reads past the end yield zero bits; the writer's streams never fail a write (the buffer grows).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

class TdwgBitCursor;

class EDWGBitsError : public Exception {
public:
  using Exception::Exception;
};

class TkvDWGBits {
public:
  // An owned, empty stream (ASize bytes, or bits, of zeros when given).
  explicit TkvDWGBits(uint32_t ASize = 0, bool ASizeInByte = true);
  // A copy of AData; size AData.size() bytes, cursor at 0.
  static TkvDWGBits CreateFromMemory(std::span<const uint8_t> AData);
  // One object record as an objects section stores it (MS size, the record, CRC-16): raises
  // "CRC does not match" when the CRC (seed 0xC0C1) differs or the record does not fit in AData.
  // The cursor is left after the MS.
  static TkvDWGBits CreateFromDWGObjectData(std::span<const uint8_t> AData);
  // The bytes between the begin sentinel (searched in the first AMaxSize bytes) and the end
  // sentinel (searched after it, when not empty).
  static TkvDWGBits CreateFromMemoryAndSentinel(std::span<const uint8_t> AData, size_t AMaxSize,
                                                std::span<const uint8_t> ABegin,
                                                std::span<const uint8_t> AEnd);

  // ---- housekeeping
  void Clear();
  // Empty again, keeping the buffer: for a stream that serves one record after another.
  void Reset();
  bool Eof() const { return Position() >= FBitSize; }
  void GotoFirstBit() { SetPosition(0); }
  void GotoLastBit() { SetPosition(FBitSize); }
  // Out-of-range seeks are ignored (soCurrent stops at 0 and at the size).
  void Seek(int64_t ABitOffset, TSeekOrigin AOrigin);
  int64_t Position() const { return int64_t(FByte) * 8 + FBit; }
  void SetPosition(int64_t ABit);
  uint32_t CurByte() const { return FByte; }
  uint8_t CurBit() const { return FBit; }
  int64_t BitSize() const { return FBitSize; }
  // In bytes, rounded up.
  uint32_t Size() const { return uint32_t((FBitSize + 7) / 8); }
  // The bytes of the stream (Size() of them).
  const uint8_t* Data() const;
  std::span<const uint8_t> Bytes() const { return {FData.data(), Size()}; }
  uint32_t AllocBlock() const { return FAllocBlock; }
  // Values of 250 and below are ignored.
  void SetAllocBlock(uint32_t Value) {
    if (Value > 250) FAllocBlock = Value;
  }
  TkvDWGVersion Version() const { return FVersion; }
  void SetVersion(TkvDWGVersion Value) { FVersion = Value; }
  // Writes Size() bytes; answers the count written.
  int64_t SaveToStream(TStream& S) const;
  void AppendTo(std::vector<uint8_t>& AOut) const;
  // Inserts whole bytes at a byte position not beyond Size(); the cursor goes to the end.
  void InsertBytes(uint32_t ABytePos, const void* ABytes, uint32_t ACount);
  void InsertMS(uint32_t ABytePos, uint32_t AValue);
  // Overwrite a value whose first bit is at AOffset; the cursor and the size stay.
  void UpdateRC(int64_t AOffset, uint8_t AValue);
  void UpdateRS(int64_t AOffset, uint16_t AValue);
  void UpdateRL(int64_t AOffset, uint32_t AValue);

  // ---- writing; each answers the number of bits written
  int WriteBit(bool AValue) { return WriteBits(AValue ? 1 : 0, 1); }
  int WriteBit(uint8_t AValue, uint8_t AMask) { return WriteBit((AValue & AMask) != 0); }
  int WriteBB(uint8_t AValue) { return WriteBits(AValue & 3, 2); }
  int Write3Bits(uint8_t AValue) { return WriteBits(AValue > 7 ? 7 : AValue, 3); }
  int WriteRC(uint8_t AValue) { return WriteBits(AValue, 8); }
  int WriteRS(uint16_t AValue);
  int WriteRL(uint32_t AValue);
  int WriteRL0() { return WriteRL(0); }
  int WriteRD(double AValue);
  int WriteL(uint32_t AValue);
  int WriteUInt64(uint64_t AValue);
  int WriteBytes(uint8_t AByte, uint32_t ACount);
  int WriteBytes(const void* ABytes, uint32_t ACount, bool AFromBack = false);
  int WriteBS(uint16_t AValue);
  int WriteBL(uint32_t AValue);
  int WriteBD(double AValue);
  int WriteDD(double AValue, double ADefault);
  int WriteBT(double AValue);
  int WriteBE(const TFPoint& AValue);
  int WriteMC(int32_t AValue);
  int WriteMCHandle(uint64_t AValue);
  int WriteMS(uint32_t AValue);
  int WriteOT(uint16_t AValue) { return WriteBS(AValue); }
  int WriteCMC(const TkvColorCAD& AValue);
  int WriteHandle(uint64_t AHandle, uint8_t ACode);
  int WriteHandle(const TkvDWGHandle& AHandle) { return WriteHandle(AHandle.Handle, AHandle.Code); }
  int WriteHandleRecord(uint64_t AHandle, uint8_t ACode);
  // BS byte count and the text's bytes in ACodePage ("\U+" escapes for what it lacks); with
  // ANullTerminator a non-empty text gets a counted 0 byte.
  int WriteT(std::string_view AText, uint32_t ACodePage, bool ANullTerminator = false);
  int WriteTV(std::string_view AText, uint32_t ACodePage, bool ANullTerminator = false) {
    return WriteT(AText, ACodePage, ANullTerminator);
  }
  // RS byte count, RC DWG code-page index, the bytes.
  int WriteXRecordText(std::string_view AText, uint32_t ACodePage, bool ANullTerminator = false);
  int WriteSentinel(std::span<const uint8_t> AValue);
  // Every bit of ASource, in order.
  int WriteBitsFrom(const TkvDWGBits& ASource);
  // Zero bits to the byte boundary, then the CRC-16 of every byte from the first, seeded AInit:
  // RS, or big-endian with ASwapBytes.
  int WriteCRC8(uint16_t AInit, bool ASwapBytes);
  int Write2RD(const TF2DPoint& P) { return WriteRD(P.X) + WriteRD(P.Y); }
  int Write2RD(const TFPoint& P) { return WriteRD(P.X) + WriteRD(P.Y); }
  int Write2BD(const TF2DPoint& P) { return WriteBD(P.X) + WriteBD(P.Y); }
  int Write2BD(const TFPoint& P) { return WriteBD(P.X) + WriteBD(P.Y); }
  int Write3RD(const TFPoint& P) { return WriteRD(P.X) + WriteRD(P.Y) + WriteRD(P.Z); }
  int Write3BD(const TFPoint& P) { return WriteBD(P.X) + WriteBD(P.Y) + WriteBD(P.Z); }
  int Write3BD(const TF2DPoint& P) { return WriteBD(P.X) + WriteBD(P.Y) + WriteBD(0); }
  int Write3DD(const TFPoint& AValue, const TFPoint& ADefault);

  // ---- reading, through the DWG bit cursor of foundation (zero bits past the end)
  bool ReadBit();
  uint8_t ReadBB();
  uint8_t ReadRC();
  uint16_t ReadRS();
  uint32_t ReadRL();
  double ReadRD();
  uint32_t ReadL();
  uint16_t ReadBS();
  uint32_t ReadBL();
  double ReadBD();
  double ReadDD(double ADefault);
  double ReadBT();
  TFPoint ReadBE();
  int32_t ReadMC();
  uint64_t ReadMCHandle();
  uint32_t ReadMS();
  uint16_t ReadOT() { return ReadBS(); }
  TkvColorCAD ReadCMC();
  // Relative codes 6, 8, 10 and 12 are resolved against ARef.
  uint64_t ReadHandle(uint8_t& ACode, uint64_t ARef);
  uint64_t ReadBytesHandle(uint32_t ACount);
  void ReadBytes(void* ABytes, uint32_t ACount);
  std::string ReadT(uint32_t ACodePage, bool AParseUnicode);
  std::string ReadTV(uint32_t ACodePage, bool AParseUnicode) {
    return ReadT(ACodePage, AParseUnicode);
  }
  std::string ReadXRecordText(bool AXRecordStringConv, bool AParseUnicode);
  uint16_t ReadCRC8(bool AReadFromEndPos, bool ASwapByte);
  TFPoint Read2RD();
  TFPoint Read2BD();
  TFPoint Read3RD();
  TFPoint Read3BD();
  TFPoint Read3DD(const TFPoint& ADefault);

private:
  // AWidth (at most 64) low bits of AValue, the highest first. Up to 56 bits, the eight bytes
  // from the cursor's as one big-endian word: the bits merged in one step (inline, as every
  // field's code passes here).
  int WriteBits(uint64_t AValue, int AWidth) {
    if (AWidth <= 0 || AWidth > 56) return WriteLongBits(AValue, AWidth);
    if (size_t(FByte) + 8 > FData.size()) Grow(size_t(FByte) + 8);
    uint8_t* D = FData.data() + FByte;
    const int Shift = 64 - FBit - AWidth;
    const uint64_t Mask = ((uint64_t(1) << AWidth) - 1) << Shift;
    uint64_t W;
    std::memcpy(&W, D, 8);
    if constexpr (std::endian::native == std::endian::little) W = __builtin_bswap64(W);
    W = (W & ~Mask) | ((AValue << Shift) & Mask);
    if constexpr (std::endian::native == std::endian::little) W = __builtin_bswap64(W);
    std::memcpy(D, &W, 8);
    const int Bit = FBit + AWidth;
    FByte += uint32_t(Bit >> 3);
    FBit = uint8_t(Bit & 7);
    if (Position() > FBitSize) FBitSize = Position();
    return AWidth;
  }
  int WriteLongBits(uint64_t AValue, int AWidth);
  // Whole bytes from the cursor on, at any bit offset.
  int WriteByteRun(const uint8_t* ABytes, size_t ACount);
  // Room for ABytes bytes at least (grown geometrically, new bytes zero).
  void Grow(size_t ABytes);
  // One read through a cursor over the stream's bits, with the stream's past-the-end rule.
  template <class TRead>
  auto ReadWith(TRead ARead) -> decltype(ARead(std::declval<TdwgBitCursor&>()));
  std::string Decode(std::string_view ABytes, uint32_t ACodePage, bool AParseUnicode) const;

  std::vector<uint8_t> FData;
  uint32_t FAllocBlock = 250;
  uint32_t FByte = 0;
  uint8_t FBit = 0;
  int64_t FBitSize = 0;
  TkvDWGVersion FVersion = acR2000;
};

// A point of the object coordinates of AExtrusion in world coordinates, as DWG records keep it.
TFPoint DWGWorldPoint(const TFPoint& AValue, const TFPoint& AExtrusion);
// An angle in degrees as the direction (cos, sin, 0) in world coordinates of AExtrusion.
TFPoint DWGXDirection(double AAngle, const TFPoint& AExtrusion);
