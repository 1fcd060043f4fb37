/*
 * Decodes bit-packed values by moving one bit position through a byte span that the caller keeps
 * alive. Compound codes read a short prefix and then call the fixed-width reads, which end in
 * RawLE or RawRC. Bounds are checked before the position moves, so the raw helpers can index the
 * data directly. Wide reads take a whole 64-bit word where nine bytes remain in the data and go
 * byte by byte near its end, with the same result.
 */
#include "formats/dwg/kvDWGBitCursor.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/Exception.h"
#include "platform/Text.h"

namespace {

// Bit 19, for example, is shown with byte 2.
std::string DWGCursorBitText(uint64_t ABit) {
  return "bit " + std::to_string(ABit) + " (byte " + std::to_string(ABit >> 3) + ")";
}

// The copy allows any alignment; eight bytes must be readable at P.
uint64_t DWGCursorLoadBigEndian(const uint8_t* P) {
  uint64_t V;
  std::memcpy(&V, P, 8);
  if constexpr (std::endian::native == std::endian::little) V = __builtin_bswap64(V);
  return V;
}

// The 64 bits from bit APos on, the first the highest; the nine bytes from APos's are there.
uint64_t DWGCursorWord(const uint8_t* AData, uint64_t APos) {
  const uint8_t* P = AData + (APos >> 3);
  const unsigned S = unsigned(APos & 7);
  const uint64_t W = DWGCursorLoadBigEndian(P);
  // The shift empties the S lowest bits, and the ninth byte's top bits fill them: at S = 3, 61
  // bits come from W and 3 from P[8] >> 5.
  return S ? W << S | P[8] >> (8 - S) : W;
}

// Infinities exceed the limit too and give 0.0.
double DWGCursorCheckedDouble(uint64_t ABits) {
  const double D = std::bit_cast<double>(ABits);
  return std::isnan(D) || std::fabs(D) > 1e101 ? 0.0 : D;
}

} // namespace

TdwgBitCursor::TdwgBitCursor(std::span<const uint8_t> AData, uint64_t APosition)
    : FData(AData), FEnd(uint64_t(AData.size()) * 8) {
  // FEnd is already set by the initialiser, and the check in SetPosition depends on it.
  SetPosition(APosition);
}

void TdwgBitCursor::SetPosition(uint64_t ABit) {
  if (ABit > FEnd)
    throw EReadError("DWG data: " + DWGCursorBitText(ABit) + " lies past the end at " +
                     DWGCursorBitText(FEnd));
  FPos = ABit;
}

void TdwgBitCursor::SetEnd(uint64_t ABit) {
  if (ABit > uint64_t(FData.size()) * 8)
    throw EReadError("DWG data: an end at " + DWGCursorBitText(ABit) + " lies past the data (" +
                     std::to_string(FData.size()) + " bytes)");
  // The position stays where it is. If it now lies beyond the end, no bits are left and the next
  // read raises.
  FEnd = ABit;
}

void TdwgBitCursor::Skip(uint64_t ABits) {
  Need(ABits);
  FPos += ABits;
}

size_t TdwgBitCursor::CheckCount(int64_t ACount, uint64_t AItemBits) const {
  // Dividing avoids the overflow that count times size could have. With 100 bits left and 16-bit
  // items, 6 passes and 7 raises. An item size of 0 checks only the sign.
  if (ACount < 0 || (AItemBits != 0 && uint64_t(ACount) > GetBitsLeft() / AItemBits))
    throw EReadError("DWG data: a count of " + std::to_string(ACount) + " at " +
                     DWGCursorBitText(FPos) + " is larger than the " +
                     std::to_string(GetBitsLeft()) + " bits left");
  return size_t(ACount);
}

void TdwgBitCursor::Fail(uint64_t ABits) const {
  throw EReadError("DWG data: a read of " + std::to_string(ABits) + " bits at " +
                   DWGCursorBitText(FPos) + " passes the end at " + DWGCursorBitText(FEnd));
}

// Callers have checked the bits.
uint8_t TdwgBitCursor::RawRC() {
  const size_t B = size_t(FPos >> 3);
  const unsigned S = unsigned(FPos & 7);
  FPos += 8;
  if (S == 0) return FData[B];
  // At S = 3 the low five bits of this byte become the high five of the result. The eight checked
  // bits guarantee that the next byte exists.
  return uint8_t(FData[B] << S | FData[B + 1] >> (8 - S));
}

uint64_t TdwgBitCursor::RawLE(unsigned ABytes) {
  Need(uint64_t(ABytes) * 8);
  // For ABytes = 0 the unsigned subtraction wraps, so the loop below runs zero times and gives 0.
  // The test uses the data's size, not FEnd: the word may load bits past the end, but the mask
  // drops them.
  if (ABytes - 1 < 8 && (FPos >> 3) + 9 <= FData.size()) {
    // Away from the end: the first ABytes bytes of the next 64 bits, swapped, are the value.
    const uint64_t W = __builtin_bswap64(DWGCursorWord(FData.data(), FPos));
    FPos += uint64_t(ABytes) * 8;
    // Eight bytes are a case apart because shifting a 64-bit value by 64 is undefined.
    return ABytes == 8 ? W : W & ((uint64_t(1) << (8 * ABytes)) - 1);
  }
  uint64_t V = 0;
  for (unsigned I = 0; I < ABytes; ++I)
    V |= uint64_t(RawRC()) << (8 * I);
  return V;
}

uint8_t TdwgBitCursor::Read3B() {
  Need(3);
  // Read on its own line because the operands of | have no fixed order of evaluation, and the pair
  // must come before the single bit.
  const uint8_t BB = ReadBB();
  return uint8_t(BB << 1 | ReadB());
}

uint8_t TdwgBitCursor::ReadRC() {
  Need(8);
  return RawRC();
}

int16_t TdwgBitCursor::ReadRS() {
  return int16_t(uint16_t(RawLE(2)));
}

int32_t TdwgBitCursor::ReadRL() {
  return int32_t(uint32_t(RawLE(4)));
}

double TdwgBitCursor::ReadRD() {
  return DWGCursorCheckedDouble(RawLE(8));
}

void TdwgBitCursor::ReadRCs(std::span<uint8_t> ADest) {
  CheckCount(int64_t(ADest.size()), 8);
  const size_t N = ADest.size();
  if ((FPos & 7) == 0) {
    if (N) std::memcpy(ADest.data(), FData.data() + (FPos >> 3), N);
    FPos += uint64_t(N) * 8;
    return;
  }
  // Eight bytes a step while a whole word and its next byte lie in the data.
  size_t I = 0;
  // An unaligned run leaves its last bytes to the loop below when fewer than eight remain or no
  // ninth byte follows.
  for (; I + 8 <= N && (FPos >> 3) + 9 <= FData.size(); I += 8, FPos += 64) {
    uint64_t W = DWGCursorWord(FData.data(), FPos);
    if constexpr (std::endian::native == std::endian::little) W = __builtin_bswap64(W);
    std::memcpy(ADest.data() + I, &W, 8);
  }
  for (; I < N; ++I)
    ADest[I] = RawRC();
}

void TdwgBitCursor::ReadRSs(std::span<int16_t> ADest) {
  CheckCount(int64_t(ADest.size()), 16);
  for (int16_t& V : ADest)
    V = ReadRS();
}

void TdwgBitCursor::ReadRLs(std::span<int32_t> ADest) {
  CheckCount(int64_t(ADest.size()), 32);
  for (int32_t& V : ADest)
    V = ReadRL();
}

std::vector<uint8_t> TdwgBitCursor::ReadBytes(int64_t ACount) {
  std::vector<uint8_t> R(CheckCount(ACount, 8));
  ReadRCs(R);
  return R;
}

// If the value after the prefix does not fit, the error leaves the cursor two bits on, past the
// prefix.
int16_t TdwgBitCursor::ReadBS() {
  switch (ReadBB()) {
  case 0:
    return ReadRS();
  case 1:
    // The byte is not sign-extended: 0xFF gives 255. Negative values need the full 16-bit form.
    return ReadRC();
  case 2:
    return 0;
  default:
    return 256;
  }
}

int32_t TdwgBitCursor::ReadBL() {
  switch (ReadBB()) {
  case 0:
    return ReadRL();
  case 1:
    return ReadRC();
  default:
    return 0;
  }
}

double TdwgBitCursor::ReadBD() {
  switch (ReadBB()) {
  case 0:
    return ReadRD();
  case 1:
    return 1.0;
  default:
    return 0.0;
  }
}

uint64_t TdwgBitCursor::ReadBLL() {
  // Three bits give 0 to 7 bytes; 0 reads nothing more and gives 0.
  const unsigned N = Read3B();
  return RawLE(N);
}

double TdwgBitCursor::ReadDD(double ADefault) {
  // The default's bit pattern is patched from the low end, so a value close to it needs only its
  // low four or six bytes stored.
  uint64_t Bits = std::bit_cast<uint64_t>(ADefault);
  switch (ReadBB()) {
  case 0:
    break;
  case 1:
    Bits = (Bits & 0xFFFFFFFF00000000ull) | RawLE(4);
    break;
  case 2: {
    // These two bytes are bits 32 to 47 and are stored ahead of the low four, so the two reads
    // must keep this order.
    const uint64_t Middle = RawLE(2);
    const uint64_t Low = RawLE(4);
    Bits = (Bits & 0xFFFF000000000000ull) | Middle << 32 | Low;
    break;
  }
  default:
    Bits = RawLE(8);
  }
  return DWGCursorCheckedDouble(Bits);
}

double TdwgBitCursor::ReadBT(TkvDWGVersion AVersion) {
  // Before R2000 there is no flag bit, and the short circuit keeps one from being consumed.
  if (AVersion >= acR2000 && ReadB()) return 0.0;
  return ReadBD();
}

TFPoint TdwgBitCursor::ReadBE(TkvDWGVersion AVersion) {
  if (AVersion >= acR2000 && ReadB()) return {0, 0, 1};
  return Read3BD();
}

TFPoint TdwgBitCursor::Read2RD(double AZ) {
  const double X = ReadRD();
  const double Y = ReadRD();
  return {X, Y, AZ};
}

TF2DPoint TdwgBitCursor::Read2RD2D() {
  const double X = ReadRD();
  return {X, ReadRD()};
}

TFPoint TdwgBitCursor::Read3RD() {
  const double X = ReadRD();
  const double Y = ReadRD();
  return {X, Y, ReadRD()};
}

TFPoint TdwgBitCursor::Read2BD(double AZ) {
  const double X = ReadBD();
  const double Y = ReadBD();
  return {X, Y, AZ};
}

TF2DPoint TdwgBitCursor::Read2BD2D() {
  const double X = ReadBD();
  return {X, ReadBD()};
}

TFPoint TdwgBitCursor::Read3BD() {
  const double X = ReadBD();
  const double Y = ReadBD();
  return {X, Y, ReadBD()};
}

int32_t TdwgBitCursor::ReadOT() {
  switch (ReadBB()) {
  case 0:
    return ReadRC();
  case 1:
    // The byte form covers 496 to 751.
    return ReadRC() + 0x1F0;
  default:
    return uint16_t(ReadRS());
  }
}

TkvDWGHandle TdwgBitCursor::ReadH() {
  const uint8_t CodeCount = ReadRC();
  // The low four bits count the value's bytes and the high four are the code: 0x52 is code 5 with
  // two bytes following.
  const unsigned N = CodeCount & 0x0F;
  Need(uint64_t(N) * 8);
  // N = 0 wraps and skips this path, where the shift would be by 64. Counts of 9 to 15 go to the
  // loop, which keeps the last eight bytes.
  if (N - 1 < 8 && (FPos >> 3) + 9 <= FData.size()) {
    const uint64_t V = DWGCursorWord(FData.data(), FPos) >> (64 - 8 * N);
    FPos += uint64_t(N) * 8;
    return {V, uint8_t(CodeCount >> 4)};
  }
  uint64_t V = 0;
  for (unsigned I = 0; I < N; ++I)
    V = V << 8 | RawRC();
  return {V, uint8_t(CodeCount >> 4)};
}

std::string TdwgBitCursor::ReadTU() {
  const int16_t N = ReadBS();
  if (N <= 0) return {};
  std::u16string W(CheckCount(N, 16), u'\0');
  for (char16_t& C : W)
    C = char16_t(RawLE(2));
  return Utf16ToUtf8(W);
}

uint32_t TdwgBitCursor::ReadMS() {
  uint32_t V = 0;
  for (unsigned I = 0;; ++I) {
    const uint16_t W = uint16_t(RawLE(2));
    // Words 0x8001 and 0x0002 give 1 + (2 << 15) = 65537. Words after the third are still
    // consumed, so the cursor ends behind the whole code.
    if (I < 3) V |= uint32_t(W & 0x7FFF) << (15 * I);
    if (!(W & 0x8000)) return V;
  }
}

int64_t TdwgBitCursor::ReadMC() {
  uint64_t V = 0;
  for (unsigned Shift = 0;; Shift += 7) {
    const uint8_t B = ReadRC();
    if (B & 0x80) {
      // Bytes 0x82 and 0x41 give 2 + (1 << 7) = 130, negated by bit 6 to -130. The guard avoids an
      // undefined shift on long runs, which end at the latest when ReadRC raises at the end.
      if (Shift < 64) V |= uint64_t(B & 0x7F) << Shift;
      continue;
    }
    if (Shift < 64) V |= uint64_t(B & 0x3F) << Shift;
    return B & 0x40 ? -int64_t(V) : int64_t(V);
  }
}

uint64_t TdwgBitCursor::ReadUMC() {
  uint64_t V = 0;
  for (unsigned Shift = 0;; Shift += 7) {
    const uint8_t B = ReadRC();
    // With no sign bit, 0x82 and 0x41 give 2 + (65 << 7) = 8322.
    if (Shift < 64) V |= uint64_t(B & 0x7F) << Shift;
    if (!(B & 0x80)) return V;
  }
}

uint64_t ReadHandleRefCode(TdwgBitCursor& ACursor, uint64_t AHandle, uint8_t& ACode) {
  const TkvDWGHandle H = ACursor.ReadH();
  ACode = H.Code;
  return ResolveHandleRef(H, AHandle);
}

uint64_t ResolveHandleRef(const TkvDWGHandle& H, uint64_t AHandle) {
  // With AHandle 0x50, code 12 and value 3 give 0x4D. The arithmetic is unsigned and wraps, so
  // code 8 on handle 0 gives the largest 64-bit value.
  switch (H.Code) {
  case 6:
    return AHandle + 1;
  case 8:
    return AHandle - 1;
  case 10:
    return AHandle + H.Handle;
  case 12:
    return AHandle - H.Handle;
  default:
    return H.Handle;
  }
}

uint64_t ReadHandleRef(TdwgBitCursor& ACursor, uint64_t AHandle) {
  uint8_t Code;
  return ReadHandleRefCode(ACursor, AHandle, Code);
}
