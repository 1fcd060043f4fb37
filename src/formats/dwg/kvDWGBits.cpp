/*
 * Encodes values as DWG bit codes into a growing byte buffer and decodes them again. Reads and
 * writes share one cursor (FByte, FBit), and FBitSize holds the length, so a write in mid-stream
 * overwrites bits and only one that passes the end lengthens the stream. The write methods come
 * down to WriteBits or WriteByteRun; the read methods hand a lambda to ReadWith, which runs it on
 * a TdwgBitCursor and takes its position back. To build a record that CreateFromDWGObjectData
 * accepts, write the contents, call InsertMS at byte 0, then WriteCRC8 with seed 0xC0C1, because
 * the checksum covers the size prefix too.
 */
#include "formats/dwg/kvDWGBits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "formats/dwg/kvDWGBitCursor.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvBytePatterns.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvColors.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvGeometryMatrix.h"

namespace {

uint64_t DoubleBits(double AValue) {
  uint64_t U;
  std::memcpy(&U, &AValue, 8);
  return U;
}

// Zero has no significant bytes, so a null handle gets length 0; 0xFF gives 1 and 0x100 gives 2.
int SignificantBytes(uint64_t AValue) {
  int N = 0;
  while (AValue) {
    ++N;
    AValue >>= 8;
  }
  return N;
}

} // namespace

TkvDWGBits::TkvDWGBits(uint32_t ASize, bool ASizeInByte) {
  // The spare FAllocBlock bytes mean that even an empty stream owns a buffer. A size given in bits
  // still reserves that many bytes, which is more than enough.
  FData.assign(size_t(ASize) + FAllocBlock, 0);
  FBitSize = ASizeInByte ? int64_t(ASize) * 8 : int64_t(ASize);
}

TkvDWGBits TkvDWGBits::CreateFromMemory(std::span<const uint8_t> AData) {
  TkvDWGBits B(uint32_t(AData.size()), true);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!AData.empty()) std::memcpy(B.FData.data(), AData.data(), AData.size());
  return B;
}

TkvDWGBits TkvDWGBits::CreateFromDWGObjectData(std::span<const uint8_t> AData) {
  // Eight bytes are enough for the size prefix: 15 bits per 16-bit word puts a 32-bit size in at
  // most three words, or 6 bytes. The probe avoids copying all of AData before the record's length
  // is known.
  TkvDWGBits Probe = CreateFromMemory(AData.first(std::min<size_t>(AData.size(), 8)));
  const uint32_t Size = Probe.ReadMS();
  const uint32_t MSBytes = Probe.CurByte();
  // The size counts neither its own prefix nor the CRC. With a 2-byte prefix and a size of 100,
  // the record takes 2 + 100 + 2 = 104 bytes. The sum is made in 64 bits so that a huge size
  // cannot wrap round and pass the test below.
  const uint64_t Total = uint64_t(MSBytes) + Size + 2;
  if (Total > AData.size()) throw EDWGBitsError("CRC does not match");
  TkvDWGBits B = CreateFromMemory(AData.first(size_t(Total)));
  // The CRC is stored low byte first and covers everything before it, the size prefix included.
  const uint16_t Stored = uint16_t(AData[Total - 2] | (AData[Total - 1] << 8));
  if (CalcCRC16(AData.data(), 0xC0C1, size_t(Total - 2)) != Stored)
    throw EDWGBitsError("CRC does not match");
  B.SetPosition(int64_t(MSBytes) * 8);
  return B;
}

TkvDWGBits TkvDWGBits::CreateFromMemoryAndSentinel(std::span<const uint8_t> AData, size_t AMaxSize,
                                                   std::span<const uint8_t> ABegin,
                                                   std::span<const uint8_t> AEnd) {
  if (ABegin.empty()) throw EDWGBitsError("Begin sentinel cannot be empty");
  size_t At = 0;
  // AMaxSize bounds the bytes searched, so the whole begin sentinel has to lie within them, not
  // merely start there.
  if (!FindBytePattern(AData.data(), ABegin.data(), std::min(AMaxSize, AData.size()), ABegin.size(),
                       At))
    throw EDWGBitsError("Begin sentinel cannot be found");
  const size_t Start = At + ABegin.size();
  size_t Length = AData.size() - Start;
  if (!AEnd.empty()) {
    size_t End = 0;
    if (!FindBytePattern(AData.data() + Start, AEnd.data(), AData.size() - Start, AEnd.size(), End))
      throw EDWGBitsError("End sentinel cannot be found");
    // The search began at Start, so the offset found is already the number of bytes between the
    // sentinels.
    Length = End;
  }
  return CreateFromMemory(AData.subspan(Start, Length));
}

// Unlike Reset, this also puts the allocation block back to 250 and shrinks the buffer's size to
// it. FVersion survives both.
void TkvDWGBits::Clear() {
  FAllocBlock = 250;
  FData.assign(FAllocBlock, 0);
  FByte = 0;
  FBit = 0;
  FBitSize = 0;
}

void TkvDWGBits::Reset() {
  // Bytes past the end are zero (the last byte's padding is written out): those written go back.
  std::memset(FData.data(), 0, std::min(FData.size(), size_t(Size()) + 8));
  FByte = 0;
  FBit = 0;
  FBitSize = 0;
}

// No range check is made here. A write beyond the end grows the buffer and leaves zeros in the
// gap; a read there yields zeros through ReadWith. ABit must not be negative.
void TkvDWGBits::SetPosition(int64_t ABit) {
  FByte = uint32_t(ABit / 8);
  FBit = uint8_t(ABit % 8);
}

void TkvDWGBits::Seek(int64_t ABitOffset, TSeekOrigin AOrigin) {
  // An empty stream ignores every seek, whatever the origin.
  if (FBitSize == 0) return;
  switch (AOrigin) {
  case TSeekOrigin::soBeginning:
    if (ABitOffset >= 0 && ABitOffset <= FBitSize) SetPosition(ABitOffset);
    break;
  case TSeekOrigin::soCurrent:
    SetPosition(std::clamp<int64_t>(Position() + ABitOffset, 0, FBitSize));
    break;
  case TSeekOrigin::soEnd:
    // Offsets from the end are zero or negative: -16 in an 80-bit stream goes to bit 64.
    if (ABitOffset <= 0 && -ABitOffset <= FBitSize) SetPosition(FBitSize + ABitOffset);
    break;
  }
}

const uint8_t* TkvDWGBits::Data() const {
  if (FData.empty()) throw EDWGBitsError("Byte array access error");
  return FData.data();
}

int64_t TkvDWGBits::SaveToStream(TStream& S) const {
  // A partly filled last byte goes out whole, its unused low bits included.
  return Size() ? S.Write(FData.data(), Size()) : 0;
}

void TkvDWGBits::AppendTo(std::vector<uint8_t>& AOut) const {
  AOut.insert(AOut.end(), FData.begin(), FData.begin() + Size());
}

void TkvDWGBits::InsertBytes(uint32_t ABytePos, const void* ABytes, uint32_t ACount) {
  // The old length is rounded up to whole bytes and stays so: inserting 3 bytes into a 13-bit
  // stream gives (2 + 3) * 8 = 40 bits. Any bit offsets the caller holds beyond ABytePos must be
  // moved up by ACount * 8.
  const uint32_t Old = Size();
  if (ABytePos > Old) return;
  // Everything is copied into a separate buffer before FData is replaced, so ABytes may even point
  // into this stream.
  std::vector<uint8_t> D(size_t(Old) + ACount + FAllocBlock, 0);
  std::memcpy(D.data(), FData.data(), ABytePos);
  if (ACount) std::memcpy(D.data() + ABytePos, ABytes, ACount);
  std::memcpy(D.data() + ABytePos + ACount, FData.data() + ABytePos, Old - ABytePos);
  FData = std::move(D);
  FBitSize = (int64_t(Old) + ACount) * 8;
  GotoLastBit();
}

void TkvDWGBits::InsertMS(uint32_t ABytePos, uint32_t AValue) {
  // A scratch stream encodes the value first, as its length (2, 4 or 6 bytes) depends on the
  // value.
  TkvDWGBits M;
  M.WriteMS(AValue);
  InsertBytes(ABytePos, M.FData.data(), M.Size());
}

void TkvDWGBits::UpdateRC(int64_t AOffset, uint8_t AValue) {
  // WriteRC moves the cursor and may extend the size, so both are put back. The target should
  // therefore lie within the existing bits: a value placed past the end would not be counted.
  // AOffset need not fall on a byte boundary.
  const int64_t Keep = Position(), Bits = FBitSize;
  SetPosition(AOffset);
  WriteRC(AValue);
  SetPosition(Keep);
  FBitSize = Bits;
}

void TkvDWGBits::UpdateRS(int64_t AOffset, uint16_t AValue) {
  // Low byte first, matching WriteRS; UpdateRL does the same with its two halves.
  UpdateRC(AOffset, uint8_t(AValue));
  UpdateRC(AOffset + 8, uint8_t(AValue >> 8));
}

void TkvDWGBits::UpdateRL(int64_t AOffset, uint32_t AValue) {
  UpdateRS(AOffset, uint16_t(AValue));
  UpdateRS(AOffset + 16, uint16_t(AValue >> 16));
}

// ---- writing

void TkvDWGBits::Grow(size_t ABytes) {
  // Doubling keeps the cost of many small writes low. A resize may move the buffer, so pointers
  // into FData must be taken after this call, not before.
  if (ABytes > FData.size()) FData.resize(std::max(ABytes + FAllocBlock, FData.size() * 2), 0);
}

int TkvDWGBits::WriteLongBits(uint64_t AValue, int AWidth) {
  const int64_t End = Position() + AWidth;
  Grow(size_t((End + 7) / 8) + 1);
  // A byte's worth at most per step: the bits left in the current byte, or what remains.
  for (int Left = AWidth; Left > 0;) {
    // With 60 bits to write at bit 3, the steps take 5 bits, then six times 8, then the last 7
    // with a shift of 1. The mask leaves the neighbouring bits of each byte alone, which is what
    // makes overwriting in mid-stream work.
    const int Room = 8 - FBit;
    const int N = Left < Room ? Left : Room;
    const unsigned Ones = (1u << N) - 1;
    const unsigned Bits = unsigned(AValue >> (Left - N)) & Ones;
    const int Shift = Room - N;
    uint8_t& D = FData[FByte];
    D = uint8_t((D & ~(Ones << Shift)) | (Bits << Shift));
    Left -= N;
    FBit = uint8_t(FBit + N);
    if (FBit == 8) {
      FBit = 0;
      ++FByte;
    }
  }
  if (End > FBitSize) FBitSize = End;
  return AWidth;
}

int TkvDWGBits::WriteByteRun(const uint8_t* ABytes, size_t ACount) {
  if (ACount == 0) return 0;
  // Splitting at four bytes keeps each merge to 32 bits. Eight bytes at once would be 64 bits,
  // over the 56 that WriteBits can place in one word at any bit offset.
  if (FBit != 0 && ACount <= 8) {
    // Short runs (the RS, RL and RD values) as at most two merges of whole words.
    const size_t First = ACount > 4 ? 4 : ACount;
    uint64_t V = 0;
    for (size_t I = 0; I < First; ++I)
      V = V << 8 | ABytes[I];
    WriteBits(V, int(First * 8));
    if (First == ACount) return int(ACount * 8);
    V = 0;
    for (size_t I = First; I < ACount; ++I)
      V = V << 8 | ABytes[I];
    WriteBits(V, int((ACount - First) * 8));
    return int(ACount * 8);
  }
  const int64_t End = Position() + int64_t(ACount) * 8;
  // The extra byte matters when the cursor is off a boundary: the run then spills into D[ACount].
  Grow(size_t((End + 7) / 8) + 1);
  uint8_t* D = FData.data() + FByte;
  if (FBit == 0) {
    std::memcpy(D, ABytes, ACount);
  } else {
    // Each byte straddles two: its high bits end the current byte, its low bits start the next.
    const int S = FBit;
    // The carry starts as the bits already written in the current byte. For S = 3 the mask's low
    // byte is 0xE0, the top three bits.
    uint8_t Carry = uint8_t(D[0] & (0xFF00 >> S));
    size_t I = 0;
    // Eight bytes a step while they last.
    for (; I + 8 <= ACount; I += 8) {
      uint64_t W;
      std::memcpy(&W, ABytes + I, 8);
      // Swapped to big-endian, the word's bits stand in stream order, so a single shift moves them
      // across all eight bytes.
      if constexpr (std::endian::native == std::endian::little) W = __builtin_bswap64(W);
      uint64_t Out = uint64_t(Carry) << 56 | W >> S;
      if constexpr (std::endian::native == std::endian::little) Out = __builtin_bswap64(Out);
      std::memcpy(D + I, &Out, 8);
      // The low S bits did not fit in this word; they become the top bits of the next byte, where
      // the following step merges them.
      Carry = uint8_t(W << (8 - S));
    }
    for (; I < ACount; ++I) {
      D[I] = uint8_t(Carry | (ABytes[I] >> S));
      Carry = uint8_t(ABytes[I] << (8 - S));
    }
    // The byte after the run takes the last carry in its top S bits and keeps the rest, which may
    // be live data when overwriting.
    D[ACount] = uint8_t((D[ACount] & (0xFF >> S)) | Carry);
  }
  // Whole bytes were written, so FBit stays as it was.
  FByte += uint32_t(ACount);
  if (End > FBitSize) FBitSize = End;
  return int(ACount * 8);
}

// The little-endian values as big-endian words of WriteBits.
int TkvDWGBits::WriteRS(uint16_t AValue) {
  // WriteBits sends the highest bit first, so the bytes are swapped beforehand: 0x1234 becomes
  // 0x3412 and lands as 34 12.
  return WriteBits(uint16_t(AValue << 8 | AValue >> 8), 16);
}

int TkvDWGBits::WriteRL(uint32_t AValue) {
  return WriteBits(__builtin_bswap32(AValue), 32);
}

int TkvDWGBits::WriteRD(double AValue) {
  return WriteUInt64(DoubleBits(AValue));
}

int TkvDWGBits::WriteL(uint32_t AValue) {
  return WriteBits(AValue, 32);
}

int TkvDWGBits::WriteUInt64(uint64_t AValue) {
  const uint64_t B = __builtin_bswap64(AValue);
  // Two halves, since 64 bits starting inside a byte would touch nine bytes.
  return WriteBits(B >> 32, 32) + WriteBits(B & 0xFFFFFFFF, 32);
}

int TkvDWGBits::WriteBytes(uint8_t AByte, uint32_t ACount) {
  int N = 0;
  for (uint32_t I = 0; I < ACount; ++I)
    N += WriteRC(AByte);
  return N;
}

// AFromBack reverses the byte order: 34 12 in memory is written as 12 34.
int TkvDWGBits::WriteBytes(const void* ABytes, uint32_t ACount, bool AFromBack) {
  const auto* P = static_cast<const uint8_t*>(ABytes);
  if (!AFromBack) return WriteByteRun(P, ACount);
  int N = 0;
  for (uint32_t I = 0; I < ACount; ++I)
    N += WriteRC(P[ACount - 1 - I]);
  return N;
}

// The prefix and its value in one run of bits (prefix 0 is two leading zeros).
int TkvDWGBits::WriteBS(uint16_t AValue) {
  if (AValue == 0) return WriteBB(2);
  if (AValue == 256) return WriteBB(3);
  // 0x100 puts the prefix 01 above the byte, so 5 goes out as 01 00000101. The values 0 and 256
  // were taken above by prefixes 10 and 11, which carry no data.
  if (AValue < 256) return WriteBits(0x100u | AValue, 10);
  return WriteBits(uint16_t(AValue << 8 | AValue >> 8), 18);
}

int TkvDWGBits::WriteBL(uint32_t AValue) {
  if (AValue == 0) return WriteBB(2);
  if (AValue < 256) return WriteBits(0x100u | AValue, 10);
  // There is no short form for 256 here, unlike WriteBS: it takes the full 34 bits, 00 and then
  // the bytes 00 01 00 00.
  return WriteBits(__builtin_bswap32(AValue), 34);
}

int TkvDWGBits::WriteBD(double AValue) {
  // The comparison is exact, but negative zero equals 0.0 too, so its sign is lost.
  if (AValue == 0.0) return WriteBB(2);
  if (AValue == 1.0) return WriteBB(1);
  const uint64_t B = __builtin_bswap64(DoubleBits(AValue));
  // The first 34 bits are the prefix 00 and the four low-order bytes; the high-order four follow.
  return WriteBits(B >> 32, 34) + WriteBits(B & 0xFFFFFFFF, 32);
}

int TkvDWGBits::WriteDD(double AValue, double ADefault) {
  const double Diff = AValue - ADefault;
  // Within 1e-9 of the default only the two-bit code is stored, so the value read back is the
  // default itself, not AValue.
  if (Diff > -1e-9 && Diff < 1e-9) return WriteBB(0);
  const uint64_t V = DoubleBits(AValue), D = DoubleBits(ADefault);
  // The code tells how many high-order bits come from the default. Against 1.0
  // (0x3FF0000000000000), 1.03125 (0x3FF0800000000000) shares the top 16 bits but not the next 16,
  // so it takes code 2 and 2 + 16 + 32 = 50 bits. 1.5 (0x3FF8000000000000) differs at the top and
  // needs code 3 with all 66.
  if ((V >> 48) != (D >> 48)) return WriteBB(3) + WriteRD(AValue);
  if (((V >> 32) & 0xFFFF) == ((D >> 32) & 0xFFFF)) return WriteBB(1) + WriteRL(uint32_t(V));
  return WriteBB(2) + WriteRS(uint16_t(V >> 32)) + WriteRL(uint32_t(V));
}

int TkvDWGBits::WriteBT(double AValue) {
  // The flag bit is written whatever FVersion holds, whereas ReadBT and ReadBE pass FVersion on to
  // the cursor.
  if (std::fabs(AValue) <= 1e-12) return WriteBit(true);
  return WriteBit(false) + WriteBD(AValue);
}

int TkvDWGBits::WriteBE(const TFPoint& AValue) {
  // A direction within 1e-9 of (0, 0, 1) on each axis shrinks to a single 1 bit and is read back
  // without the small difference.
  if (std::fabs(AValue.X) <= 1e-9 && std::fabs(AValue.Y) <= 1e-9 && std::fabs(AValue.Z - 1) <= 1e-9)
    return WriteBit(true);
  return WriteBit(false) + Write3BD(AValue);
}

int TkvDWGBits::WriteMC(int32_t AValue) {
  // Zero needs its own branch: the loop below would produce no groups, and Groups[N - 1] would
  // index before the array. Each of the five bytes carries seven zero bits.
  if (AValue == 0) {
    static const uint8_t Zero[] = {0x80, 0x80, 0x80, 0x80, 0x00};
    return WriteBytes(Zero, 5);
  }
  const bool Negative = AValue < 0;
  // Negating in 64 bits keeps the lowest int32 valid; its magnitude, 2^31, fits in uint32_t and
  // needs five groups.
  uint32_t Mag = Negative ? uint32_t(-int64_t(AValue)) : uint32_t(AValue);
  uint8_t Groups[6];
  int N = 0;
  while (Mag) {
    Groups[N++] = uint8_t(Mag & 0x7F);
    Mag >>= 7;
  }
  // The sign takes bit 6 of the last byte: a top group that uses it needs one more byte.
  if (Groups[N - 1] & 0x40) Groups[N++] = 0;
  // For 100 (0x64) bit 6 is already in use, so a second group is added and the bytes are E4 00;
  // -100 sets the sign in that group and gives E4 40.
  if (Negative) Groups[N - 1] |= 0x40;
  int Bits = 0;
  for (int I = 0; I < N; ++I)
    Bits += WriteRC(uint8_t(Groups[I] | (I < N - 1 ? 0x80 : 0)));
  return Bits;
}

// Seven bits a byte, lowest group first, with 0x80 on all but the last. There is no sign bit here,
// so 300 is AC 02, and the loop runs at least once, so 0 is a single 00 byte.
int TkvDWGBits::WriteMCHandle(uint64_t AValue) {
  int Bits = 0;
  do {
    const uint8_t G = uint8_t(AValue & 0x7F);
    AValue >>= 7;
    Bits += WriteRC(uint8_t(G | (AValue ? 0x80 : 0)));
  } while (AValue);
  return Bits;
}

// Fifteen bits per RS, lowest first, with 0x8000 meaning that another follows: 0x7FFF fits in one
// word, while 0x8000 becomes the words 0x8000 and 0x0001.
int TkvDWGBits::WriteMS(uint32_t AValue) {
  int Bits = 0;
  do {
    const uint16_t W = uint16_t(AValue & 0x7FFF);
    AValue >>= 15;
    Bits += WriteRS(uint16_t(W | (AValue ? 0x8000 : 0)));
  } while (AValue);
  return Bits;
}

int TkvDWGBits::WriteCMC(const TkvColorCAD& AValue) {
  // Only an index is stored. A colour that is not an index colour is converted to one, and ReadCMC
  // then gives it back as an index colour.
  const int32_t Index =
      AValue.Active == acIndexColor ? int32_t(AValue.Color) : ColorCADToIndexEx(AValue, true);
  return WriteBS(uint16_t(Index));
}

int TkvDWGBits::WriteHandle(uint64_t AHandle, uint8_t ACode) {
  // The first byte holds the code in its high four bits and the byte count in the low four, so
  // ACode must be below 16. A null handle is that byte alone, with count 0.
  const int N = SignificantBytes(AHandle);
  uint8_t B[9];
  B[0] = uint8_t((ACode << 4) | N);
  // The usual handles of a few bytes in one run of bits.
  if (N < 7)
    return WriteBits(uint64_t(B[0]) << (8 * N) | (AHandle & ((uint64_t(1) << (8 * N)) - 1)),
                     8 * (N + 1));
  // Seven or eight handle bytes plus the first one exceed the 56 bits of a single merge, so they
  // are laid out in B, highest first, and written as a run.
  for (int I = 0; I < N; ++I)
    B[1 + I] = uint8_t(AHandle >> ((N - 1 - I) * 8));
  return WriteByteRun(B, size_t(N) + 1);
}

// Here length and code take a whole byte each, instead of sharing one as in WriteHandle. A null
// handle is a single 0 byte and its code is dropped.
int TkvDWGBits::WriteHandleRecord(uint64_t AHandle, uint8_t ACode) {
  const int N = SignificantBytes(AHandle);
  if (N == 0) return WriteRC(0);
  int Bits = WriteRC(uint8_t(N)) + WriteRC(ACode);
  for (int I = N - 1; I >= 0; --I)
    Bits += WriteRC(uint8_t(AHandle >> (I * 8)));
  return Bits;
}

namespace {

std::string EncodedText(std::string_view AText, uint32_t ACodePage) {
  // Pure ASCII text is copied as it is, without consulting the code page.
  std::string Bytes;
  if (std::all_of(AText.begin(), AText.end(), [](char C) { return uint8_t(C) < 0x80; }))
    Bytes.assign(AText);
  else
    EncodeUnicodeEscapes(AText, ACodePage, Bytes);
  return Bytes;
}

} // namespace

int TkvDWGBits::WriteT(std::string_view AText, uint32_t ACodePage, bool ANullTerminator) {
  std::string Bytes = EncodedText(AText, ACodePage);
  if (ANullTerminator && !Bytes.empty()) Bytes.push_back('\0');
  // The count is 16 bits wide, so longer text is cut at 65535 bytes. The cut counts encoded bytes,
  // with escapes and the terminator included.
  const uint16_t N = uint16_t(std::min<size_t>(Bytes.size(), 0xFFFF));
  return WriteBS(N) + WriteBytes(Bytes.data(), N);
}

int TkvDWGBits::WriteXRecordText(std::string_view AText, uint32_t ACodePage, bool ANullTerminator) {
  std::string Bytes = EncodedText(AText, ACodePage);
  if (ANullTerminator && !Bytes.empty()) Bytes.push_back('\0');
  const uint16_t N = uint16_t(std::min<size_t>(Bytes.size(), 0xFFFF));
  // The count covers the text bytes and any terminator, but not the code-page byte between them.
  return WriteRS(N) + WriteRC(uint8_t(CPToDWGCodePageIndex(int32_t(ACodePage), true))) +
         WriteBytes(Bytes.data(), N);
}

int TkvDWGBits::WriteSentinel(std::span<const uint8_t> AValue) {
  return WriteBytes(AValue.data(), uint32_t(AValue.size()));
}

int TkvDWGBits::WriteBitsFrom(const TkvDWGBits& ASource) {
  // A 13-bit source gives one whole byte, then 5 bits taken from the top of its second byte by a
  // shift of 3. ASource must be a different stream, because growing this one could move the bytes
  // being copied.
  const int64_t Whole = ASource.FBitSize / 8;
  WriteByteRun(ASource.FData.data(), size_t(Whole));
  if (const int Rest = int(ASource.FBitSize % 8))
    WriteBits(uint64_t(ASource.FData[size_t(Whole)] >> (8 - Rest)), Rest);
  return int(ASource.FBitSize);
}

int TkvDWGBits::WriteCRC8(uint16_t AInit, bool ASwapBytes) {
  int Bits = 0;
  if (FBit != 0) Bits += WriteBits(0, 8 - FBit);
  // The checksum runs up to the cursor, not to the end of the stream, so the cursor must stand
  // just after the last byte to be covered.
  const uint16_t CRC = CalcCRC16(FData.data(), AInit, FByte);
  if (ASwapBytes) return Bits + WriteRC(uint8_t(CRC >> 8)) + WriteRC(uint8_t(CRC));
  return Bits + WriteRS(CRC);
}

int TkvDWGBits::Write3DD(const TFPoint& AValue, const TFPoint& ADefault) {
  return WriteDD(AValue.X, ADefault.X) + WriteDD(AValue.Y, ADefault.Y) +
         WriteDD(AValue.Z, ADefault.Z);
}

TFPoint DWGWorldPoint(const TFPoint& AValue, const TFPoint& AExtrusion) {
  TFPoint P = AValue;
  // The default extrusion (0, 0, 1) leaves the point untouched. The test is exact, so any other
  // direction, however close, goes through OCSToWCS.
  if (AExtrusion.X != 0 || AExtrusion.Y != 0 || AExtrusion.Z != 1) OCSToWCS(P, AExtrusion);
  return P;
}

TFPoint DWGXDirection(double AAngle, const TFPoint& AExtrusion) {
  if (std::fabs(AAngle) <= 1e-12) return {1, 0, 0};
  const double R = AAngle * M_PI / 180.0;
  TFPoint P{std::cos(R), std::sin(R), 0};
  OCSToWCS(P, AExtrusion);
  return P;
}

// ---- reading: the foundation's cursor reads every code; this stream only adds its own rule that
// bits past the end read as zeros.

template <class TRead>
auto TkvDWGBits::ReadWith(TRead ARead) -> decltype(ARead(std::declval<TdwgBitCursor&>())) {
  using TValue = decltype(ARead(std::declval<TdwgBitCursor&>()));
  // ARead may run twice, first on the real bits and then on the zero-padded copy, so a lambda must
  // start afresh on each call and keep no state from a failed attempt.
  const std::span<const uint8_t> Bytes(FData.data(), Size());
  const uint64_t End = uint64_t(FBitSize), At = uint64_t(Position());
  if (At <= End) {
    try {
      TdwgBitCursor C(Bytes);
      // Size() rounds up to bytes, so the exact bit end is set as well; otherwise the unused bits
      // of the last byte would pass for data.
      C.SetEnd(End);
      C.SetPosition(At);
      TValue V = ARead(C);
      // Reached only when the whole read succeeded. After a failure the cursor still stands at At,
      // where the padded read begins.
      SetPosition(int64_t(C.GetPosition()));
      return V;
    } catch (const EReadError&) {
      // Read again below over zeros.
    }
  }
  // Past the end: the bits there read as zeros, and the cursor parks on the last byte's bit 7.
  std::vector<uint8_t> Padded(Bytes.begin(), Bytes.end());
  // Clears what lies beyond the end in the last byte: with 3 bits in use the mask is 0xE0.
  if (End % 8) Padded.back() &= uint8_t(0xFF00 >> (End % 8));
  // Sixteen zero bytes cover an overrun in the scalar codes. Three RD values need 24 bytes, so
  // Read3RD from the very end gives an empty point by way of the catch.
  Padded.resize(Padded.size() + 16, 0);
  TValue V{};
  try {
    TdwgBitCursor C(Padded, At);
    V = ARead(C);
  } catch (const EReadError&) {
    // A count larger than the padding: the value stays empty.
  }
  // After an overrun in a 16-bit stream the position is 15, so Eof() answers false and the next
  // read starts with that last bit again.
  FByte = Size() ? Size() - 1 : 0;
  FBit = 7;
  return V;
}

bool TkvDWGBits::ReadBit() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadB() != 0; });
}

uint8_t TkvDWGBits::ReadBB() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadBB(); });
}

uint8_t TkvDWGBits::ReadRC() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadRC(); });
}

uint16_t TkvDWGBits::ReadRS() {
  return ReadWith([](TdwgBitCursor& C) { return uint16_t(C.ReadRS()); });
}

uint32_t TkvDWGBits::ReadRL() {
  return ReadWith([](TdwgBitCursor& C) { return uint32_t(C.ReadRL()); });
}

double TkvDWGBits::ReadRD() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadRD(); });
}

uint32_t TkvDWGBits::ReadL() {
  // L is big-endian, so it shares the byte loop of ReadBytesHandle instead of the cursor's RL.
  return uint32_t(ReadBytesHandle(4));
}

uint16_t TkvDWGBits::ReadBS() {
  return ReadWith([](TdwgBitCursor& C) { return uint16_t(C.ReadBS()); });
}

uint32_t TkvDWGBits::ReadBL() {
  return ReadWith([](TdwgBitCursor& C) { return uint32_t(C.ReadBL()); });
}

double TkvDWGBits::ReadBD() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadBD(); });
}

double TkvDWGBits::ReadDD(double ADefault) {
  return ReadWith([ADefault](TdwgBitCursor& C) { return C.ReadDD(ADefault); });
}

double TkvDWGBits::ReadBT() {
  // The form read depends on FVersion, so SetVersion must come first when the data is not of the
  // default version.
  return ReadWith([this](TdwgBitCursor& C) { return C.ReadBT(FVersion); });
}

TFPoint TkvDWGBits::ReadBE() {
  return ReadWith([this](TdwgBitCursor& C) { return C.ReadBE(FVersion); });
}

int32_t TkvDWGBits::ReadMC() {
  return ReadWith([](TdwgBitCursor& C) { return int32_t(C.ReadMC()); });
}

uint64_t TkvDWGBits::ReadMCHandle() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadUMC(); });
}

uint32_t TkvDWGBits::ReadMS() {
  return ReadWith([](TdwgBitCursor& C) { return C.ReadMS(); });
}

TkvColorCAD TkvDWGBits::ReadCMC() {
  TkvColorCAD C;
  C.Active = acIndexColor;
  C.Color = ReadBS();
  return C;
}

uint64_t TkvDWGBits::ReadBytesHandle(uint32_t ACount) {
  // All the bytes are read in one ReadWith call, so an overrun zeroes only the missing ones: 12 34
  // at the end, read with a count of 4, gives 0x12340000. Beyond eight bytes the first ones are
  // shifted out.
  return ReadWith([ACount](TdwgBitCursor& C) {
    uint64_t V = 0;
    for (uint32_t I = 0; I < ACount; ++I)
      V = (V << 8) | C.ReadRC();
    return V;
  });
}

uint64_t TkvDWGBits::ReadHandle(uint8_t& ACode, uint64_t ARef) {
  ACode = 0;
  return ReadWith([&ACode, ARef](TdwgBitCursor& C) { return ReadHandleRefCode(C, ARef, ACode); });
}

void TkvDWGBits::ReadBytes(void* ABytes, uint32_t ACount) {
  const std::vector<uint8_t> V =
      ReadWith([ACount](TdwgBitCursor& C) { return C.ReadBytes(ACount); });
  // The result is empty when the request passes the end by more than the padding. With 10 bytes
  // left, asking for 20 gives those 10 and then zeros, but asking for 40 gives 40 zeros.
  std::memset(ABytes, 0, ACount);
  if (!V.empty()) std::memcpy(ABytes, V.data(), V.size());
}

std::string TkvDWGBits::Decode(std::string_view ABytes, uint32_t ACodePage,
                               bool AParseUnicode) const {
  // Drops one trailing zero byte, the terminator that WriteT can count in; further zeros stay in
  // the text.
  if (!ABytes.empty() && ABytes.back() == '\0') ABytes.remove_suffix(1);
  std::string W;
  CodePageToWideString(ABytes, ACodePage, W);
  if (!AParseUnicode) return W;
  std::string R;
  DecodeUnicodeEscapes(W, 3, R);
  return R;
}

std::string TkvDWGBits::ReadT(uint32_t ACodePage, bool AParseUnicode) {
  std::string Bytes(ReadBS(), '\0');
  ReadBytes(Bytes.data(), uint32_t(Bytes.size()));
  return Decode(Bytes, ACodePage, AParseUnicode);
}

std::string TkvDWGBits::ReadXRecordText(bool AXRecordStringConv, bool AParseUnicode) {
  uint32_t Count = 0;
  int32_t Index = 0;
  // The two layouts swap the widths of count and code-page index. WriteXRecordText writes the
  // 16-bit count with the 8-bit index, so its output is read with AXRecordStringConv false.
  if (AXRecordStringConv) {
    Count = ReadRC();
    Index = ReadRS();
  } else {
    Count = ReadRS();
    Index = ReadRC();
  }
  std::string Bytes(Count, '\0');
  ReadBytes(Bytes.data(), Count);
  return Decode(Bytes, uint32_t(DWGCodePageIndexToCP(Index, 0)), AParseUnicode);
}

uint16_t TkvDWGBits::ReadCRC8(bool AReadFromEndPos, bool ASwapByte) {
  // Either takes the last 16 bits of the stream or skips to the next byte boundary, as WriteCRC8
  // pads to one. The value is only returned; comparing it is left to the caller.
  if (AReadFromEndPos)
    SetPosition(std::max<int64_t>(0, FBitSize - 16));
  else if (FBit != 0)
    SetPosition(int64_t(FByte + 1) * 8);
  const uint16_t V = ReadRS();
  return ASwapByte ? uint16_t((V >> 8) | (V << 8)) : V;
}

TFPoint TkvDWGBits::Read2RD() {
  return ReadWith([](TdwgBitCursor& C) { return C.Read2RD(); });
}

TFPoint TkvDWGBits::Read2BD() {
  return ReadWith([](TdwgBitCursor& C) { return C.Read2BD(); });
}

TFPoint TkvDWGBits::Read3RD() {
  return ReadWith([](TdwgBitCursor& C) { return C.Read3RD(); });
}

TFPoint TkvDWGBits::Read3BD() {
  return ReadWith([](TdwgBitCursor& C) { return C.Read3BD(); });
}

TFPoint TkvDWGBits::Read3DD(const TFPoint& ADefault) {
  // One ReadWith call covers all three coordinates, so if Z overruns, X and Y are read again from
  // the same starting bit.
  return ReadWith([&ADefault](TdwgBitCursor& C) {
    const double X = C.ReadDD(ADefault.X);
    const double Y = C.ReadDD(ADefault.Y);
    return TFPoint{X, Y, C.ReadDD(ADefault.Z)};
  });
}
