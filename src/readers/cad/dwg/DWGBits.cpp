#include "readers/cad/dwg/DWGBits.h"

#include <bit>
#include <cmath>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

std::string BitText(uint64_t ABit) {
  return "bit " + std::to_string(ABit) + " (byte " + std::to_string(ABit >> 3) + ")";
}

double CheckedDouble(uint64_t ABits) {
  const double D = std::bit_cast<double>(ABits);
  return std::isnan(D) || std::fabs(D) > 1e101 ? 0.0 : D;
}

} // namespace

TdwgBitCursor::TdwgBitCursor(std::span<const uint8_t> AData, uint64_t APosition)
    : FData(AData), FEnd(uint64_t(AData.size()) * 8) {
  SetPosition(APosition);
}

void TdwgBitCursor::SetPosition(uint64_t ABit) {
  if (ABit > FEnd)
    throw EReadError("DWG data: " + BitText(ABit) + " lies past the end at " + BitText(FEnd));
  FPos = ABit;
}

void TdwgBitCursor::SetEnd(uint64_t ABit) {
  if (ABit > uint64_t(FData.size()) * 8)
    throw EReadError("DWG data: an end at " + BitText(ABit) + " lies past the data (" +
                     std::to_string(FData.size()) + " bytes)");
  FEnd = ABit;
}

void TdwgBitCursor::Skip(uint64_t ABits) {
  Need(ABits);
  FPos += ABits;
}

size_t TdwgBitCursor::CheckCount(int64_t ACount, uint64_t AItemBits) const {
  if (ACount < 0 || (AItemBits != 0 && uint64_t(ACount) > GetBitsLeft() / AItemBits))
    throw EReadError("DWG data: a count of " + std::to_string(ACount) + " at " + BitText(FPos) +
                     " is larger than the " + std::to_string(GetBitsLeft()) + " bits left");
  return size_t(ACount);
}

void TdwgBitCursor::Fail(uint64_t ABits) const {
  throw EReadError("DWG data: a read of " + std::to_string(ABits) + " bits at " + BitText(FPos) +
                   " passes the end at " + BitText(FEnd));
}

// Callers have checked the bits.
uint8_t TdwgBitCursor::RawRC() {
  const size_t B = size_t(FPos >> 3);
  const unsigned S = unsigned(FPos & 7);
  FPos += 8;
  if (S == 0) return FData[B];
  return uint8_t(FData[B] << S | FData[B + 1] >> (8 - S));
}

uint64_t TdwgBitCursor::RawLE(unsigned ABytes) {
  Need(uint64_t(ABytes) * 8);
  uint64_t V = 0;
  for (unsigned I = 0; I < ABytes; ++I)
    V |= uint64_t(RawRC()) << (8 * I);
  return V;
}

uint8_t TdwgBitCursor::ReadB() {
  Need(1);
  const uint8_t V = FData[size_t(FPos >> 3)] >> (7 - (FPos & 7)) & 1;
  ++FPos;
  return V;
}

uint8_t TdwgBitCursor::ReadBB() {
  Need(2);
  const uint8_t Hi = ReadB();
  return uint8_t(Hi << 1 | ReadB());
}

uint8_t TdwgBitCursor::Read3B() {
  Need(3);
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
  return CheckedDouble(RawLE(8));
}

void TdwgBitCursor::ReadRCs(std::span<uint8_t> ADest) {
  CheckCount(int64_t(ADest.size()), 8);
  for (uint8_t& B : ADest)
    B = RawRC();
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

int16_t TdwgBitCursor::ReadBS() {
  switch (ReadBB()) {
  case 0:
    return ReadRS();
  case 1:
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
  const unsigned N = Read3B();
  return RawLE(N);
}

double TdwgBitCursor::ReadDD(double ADefault) {
  uint64_t Bits = std::bit_cast<uint64_t>(ADefault);
  switch (ReadBB()) {
  case 0:
    break;
  case 1:
    Bits = (Bits & 0xFFFFFFFF00000000ull) | RawLE(4);
    break;
  case 2: {
    const uint64_t Middle = RawLE(2);
    const uint64_t Low = RawLE(4);
    Bits = (Bits & 0xFFFF000000000000ull) | Middle << 32 | Low;
    break;
  }
  default:
    Bits = RawLE(8);
  }
  return CheckedDouble(Bits);
}

double TdwgBitCursor::ReadBT(TkvDWGVersion AVersion) {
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
    return ReadRC() + 0x1F0;
  default:
    return uint16_t(ReadRS());
  }
}

TkvDWGHandle TdwgBitCursor::ReadH() {
  const uint8_t CodeCount = ReadRC();
  const unsigned N = CodeCount & 0x0F;
  Need(uint64_t(N) * 8);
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
    if (I < 3) V |= uint32_t(W & 0x7FFF) << (15 * I);
    if (!(W & 0x8000)) return V;
  }
}

int64_t TdwgBitCursor::ReadMC() {
  uint64_t V = 0;
  for (unsigned Shift = 0;; Shift += 7) {
    const uint8_t B = ReadRC();
    if (B & 0x80) {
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
    if (Shift < 64) V |= uint64_t(B & 0x7F) << Shift;
    if (!(B & 0x80)) return V;
  }
}

// ---- handles and colours

uint64_t ReadHandleRefCode(TdwgBitCursor& ACursor, uint64_t AHandle, uint8_t& ACode) {
  const TkvDWGHandle H = ACursor.ReadH();
  ACode = H.Code;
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

void ReadCMC(TdwgBitCursor& ACursor, TkvDWGVersion AVersion, TdwgStringReader& AStrings,
             TkvColorCAD& AColor) {
  const uint16_t N = uint16_t(ACursor.ReadBS());
  if (AVersion < acR2004 || (N >= 1 && N <= 4095)) {
    AColor = {acIndexColor, N, {}};
  } else if (N > 4095) {
    ReadENC(N, ACursor, AColor);
  } else {
    ReadTrueColor(ACursor, AStrings, AColor);
  }
}

void ReadENC(uint16_t AFlags, TdwgBitCursor& ACursor, TkvColorCAD& AColor) {
  AColor = {acIndexColor, uint32_t(AFlags & 0xFFF), {}};
  if ((AFlags & 0x8000) && !(AFlags & 0x4000))
    AColor = {acRGBColor, SwapRedBlue(TColor(ACursor.ReadBL())), {}};
  if (AFlags & 0x2000) ACursor.ReadBL(); // transparency
}

void ReadTrueColor(TdwgBitCursor& ACursor, TdwgStringReader& AStrings, TkvColorCAD& AColor) {
  const uint32_t Value = uint32_t(ACursor.ReadBL());
  const uint8_t Flags = ACursor.ReadRC();
  std::string Name;
  if (Flags & 1) Name = AStrings.ReadText();
  if (Flags & 2) AStrings.ReadText(); // the colour book's name
  switch (Value >> 24) {
  case 0xC1:
    AColor = {acIndexColor, 0, {}};
    break;
  case 0xC2:
    AColor = {acRGBColor, SwapRedBlue(Value & 0xFFFFFF), {}};
    break;
  case 0xC3:
    AColor = {acIndexColor, Value & 0xFFFFFF, {}};
    break;
  default:
    AColor = {acIndexColor, 256, {}};
  }
  AColor.AlbumString = std::move(Name);
}

int32_t ReadCMCAsInt(TdwgBitCursor& ACursor, TkvDWGVersion AVersion, TdwgStringReader& AStrings) {
  TkvColorCAD C;
  ReadCMC(ACursor, AVersion, AStrings, C);
  switch (C.Active) {
  case acIndexColor:
    return ColorIndexToRGB(int32_t(C.Color));
  case acRGBColor:
    return int32_t(C.Color);
  default:
    return 0x1FFFFFFF;
  }
}

void ReadEEDBinary(TdwgBitCursor& ACursor, TkvCADExtendedData& AData) {
  const uint8_t N = ACursor.ReadRC();
  const std::vector<uint8_t> Bytes = ACursor.ReadBytes(N);
  AData.AddBinary(1004, N, Bytes.data(), 1004);
}

// ---- skipping

void SkipFields(TdwgBitCursor& ACursor, std::span<const TdwgSkipCode> ATemplate) {
  static constexpr uint8_t FixedBits[] = {1, 2, 0, 0, 0, 128, 192, 0, 0, 16, 8, 32, 0, 0};
  uint64_t Pending = 0; // fixed-width bits not stepped over yet
  for (const TdwgSkipCode Code : ATemplate) {
    if (Code < std::size(FixedBits) && FixedBits[Code] != 0) {
      Pending += FixedBits[Code];
      continue;
    }
    ACursor.Skip(Pending);
    Pending = 0;
    switch (Code) {
    case skBS:
      ACursor.ReadBS();
      break;
    case skBL:
      ACursor.ReadBL();
      break;
    case skBD:
      ACursor.ReadBD();
      break;
    case sk2BD:
      ACursor.Read2BD();
      break;
    case sk3BD:
      ACursor.Read3BD();
      break;
    case skCMC:
      ACursor.ReadBS();
      ACursor.ReadBL();
      Pending = 8;
      break;
    case skBLL:
      ACursor.ReadBLL();
      break;
    default:
      break; // not a code of the template
    }
  }
  ACursor.Skip(Pending);
}

// ---- string streams

TdwgStringStream LocateStringStreamAt(const TdwgBitCursor& ACursor, uint64_t AStart,
                                      uint64_t ASize) {
  TdwgBitCursor C = ACursor;
  if (AStart > UINT64_MAX - ASize)
    throw EReadError("DWG data: a string stream of " + std::to_string(ASize) + " bits at " +
                     BitText(AStart) + " lies past the end");
  TdwgStringStream R;
  R.Handles = AStart + ASize;
  if (ASize == 0) { // no room even for the flag
    C.SetPosition(AStart);
    C.SetEnd(AStart);
    R.Strings = C;
    return R;
  }
  uint64_t Flag = AStart + ASize - 1;
  C.SetPosition(Flag);
  if (!C.ReadB()) {
    C.SetPosition(Flag);
    C.SetEnd(Flag);
    R.Strings = C;
    return R;
  }
  auto SizeWordAt = [&](uint64_t AEndBit) -> uint16_t {
    if (AEndBit < AStart + 16)
      throw EReadError("DWG data: the string stream's size at " + BitText(AEndBit) +
                       " lies before its data at " + BitText(AStart));
    C.SetPosition(AEndBit - 16);
    return uint16_t(C.ReadRS());
  };
  uint64_t End = Flag;
  uint64_t Size = SizeWordAt(End);
  End -= 16;
  if (Size & 0x8000) {
    const uint64_t High = SizeWordAt(End);
    End -= 16;
    Size = (Size & 0x7FFF) + High * 0x8000;
  }
  if (Size > End - AStart)
    throw EReadError("DWG data: a string stream of " + std::to_string(Size) + " bits at " +
                     BitText(End) + " starts before its data at " + BitText(AStart));
  C.SetPosition(End - Size);
  C.SetEnd(End);
  R.Strings = C;
  return R;
}

TdwgStringStream LocateStringStream(TdwgBitCursor& ACursor, uint64_t AStart) {
  const uint32_t Size = uint32_t(ACursor.ReadRL());
  return LocateStringStreamAt(ACursor, AStart, Size);
}
