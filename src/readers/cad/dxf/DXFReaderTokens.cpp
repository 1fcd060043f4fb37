// The tokenizers: ASCII groups parsed in place, binary groups typed by code range, the typed value
// accessors, the text decoding of values, the 999 comments and the hexadecimal helpers.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/kvCodePages.h"
#include "foundation/kvConsts.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvNumberText.h"
#include "model/DXFConv.h"
#include "platform/Numbers.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/dxf/DXFTokenAhead.h"

namespace {

inline bool IsDigit(uint8_t C) {
  return C >= '0' && C <= '9';
}
inline bool IsEol(uint8_t C) {
  return C == '\r' || C == '\n';
}
inline bool IsBlank(uint8_t C) {
  return C == ' ' || C == '\t';
}
inline void SkipToEol(const uint8_t*& P) {
  while (!IsEol(*P))
    ++P;
}
// One line break: CR LF, a lone CR or a lone LF.
inline void SkipLineBreak(const uint8_t*& P) {
  if (*P == '\r') ++P;
  if (*P == '\n') ++P;
}
// The line breaks in [AFrom, ATo), which holds only CR and LF.
int32_t LineBreaks(const uint8_t* AFrom, const uint8_t* ATo) {
  int32_t N = 0;
  for (const uint8_t* P = AFrom; P < ATo; ++P)
    if (*P == '\n' || P + 1 == ATo || P[1] != '\n') ++N;
  return N;
}
// After a number: a line end, or a blank and whatever the line still holds, end it properly;
// anything else makes the number malformed (the rest of the line is skipped).
inline bool EndOfNumber(const uint8_t*& P) {
  if (IsEol(*P)) return true;
  const bool Blank = IsBlank(*P);
  SkipToEol(P);
  return Blank;
}

// An optional sign; True for "-".
inline bool ReadSign(const uint8_t*& P) {
  if (*P != '-' && *P != '+') return false;
  return *P++ == '-';
}

// Exponents and leading fraction zeros are counted no further than this: far beyond the double
// range.
constexpr int64_t MaxExp = 100000;

// After the decimal mark: whatever stands before the fraction's digits or the exponent is passed
// over.
inline void SkipToFractionDigits(const uint8_t*& P) {
  ++P;
  while (!IsDigit(*P) && *P != 'E' && *P != 'e' && !IsEol(*P))
    ++P;
}

// An optional "E" exponent, its size bounded by MaxExp.
inline int64_t ReadExponent(const uint8_t*& P) {
  if (*P != 'E' && *P != 'e') return 0;
  ++P;
  const bool Neg = ReadSign(P);
  int64_t E = 0;
  for (; IsDigit(*P); ++P)
    if (E < MaxExp) E = E * 10 + (*P - '0');
  return Neg ? -E : E;
}

// A whole number; the fraction of one written with a decimal mark is dropped. False when more
// than a number stands on the line.
bool ParseInt(const uint8_t*& P, int32_t& AValue) {
  uint32_t V = 0; // wraps like the 32-bit accumulator it stands for
  const bool Neg = ReadSign(P);
  while (IsDigit(*P))
    V = V * 10 + uint32_t(*P++ - '0');
  AValue = int32_t(Neg ? 0u - V : V);
  if (IsEol(*P)) return true;
  if (*P == '.' || *P == ',') {
    ++P;
    while (IsDigit(*P))
      ++P;
  }
  if (EndOfNumber(P)) return true;
  AValue = 0;
  return false;
}

// At most nine digits: more than any group code has, and far inside the int range.
constexpr ptrdiff_t MaxCodeDigits = 9;

// ParseCode for every line but spaces, digits and the line end.
bool ParseCodeSlowly(const uint8_t*& P, int32_t& ACode) {
  while (IsBlank(*P))
    ++P;
  const bool Neg = ReadSign(P);
  const uint8_t* const Digits = P;
  int32_t V = 0;
  while (IsDigit(*P) && P - Digits < MaxCodeDigits)
    V = V * 10 + (*P++ - '0');
  if (P == Digits) return false;
  while (IsBlank(*P))
    ++P;
  if (!IsEol(*P)) return false;
  ACode = Neg ? -V : V;
  return true;
}

// A group code line: a whole number alone on its line, blanks around it. False for anything else.
inline bool ParseCode(const uint8_t*& P, int32_t& ACode) {
  const uint8_t* const Start = P;
  while (*P == ' ')
    ++P;
  const uint8_t* const Digits = P;
  uint32_t V = 0;
  while (IsDigit(*P))
    V = V * 10 + uint32_t(*P++ - '0');
  if (P == Digits || P - Digits > MaxCodeDigits || !IsEol(*P)) [[unlikely]] {
    P = Start;
    return ParseCodeSlowly(P, ACode);
  }
  ACode = int32_t(V);
  return true;
}

// "nan" or "inf" of any case, signed or not, whatever follows ("-nan(ind)", "Infinity"): what
// programs write for a value that is not a finite number. Read as 0, not as damage.
bool IsNonFiniteWord(const uint8_t* P) {
  if (*P == '-' || *P == '+') ++P;
  auto Is = [](uint8_t C, char ALower) { return (C | 0x20) == ALower; };
  return (Is(P[0], 'n') && Is(P[1], 'a') && Is(P[2], 'n')) ||
         (Is(P[0], 'i') && Is(P[1], 'n') && Is(P[2], 'f'));
}

const double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The accepted digits scaled once, correctly rounded.
double DigitsToDouble(const char* ADigits, int32_t ACount, int64_t AExp10) {
  if (ACount == 0) return 0;
  if (ACount <= 15 && AExp10 >= -22 && AExp10 <= 22) {
    int64_t M = 0;
    for (int32_t I = 0; I < ACount; ++I)
      M = M * 10 + (ADigits[I] - '0');
    return AExp10 >= 0 ? double(M) * Pow10[AExp10] : double(M) / Pow10[-AExp10];
  }
  char Buf[900];
  std::memcpy(Buf, ADigits, size_t(ACount));
  Buf[ACount] = 'e';
  auto [End, Ec] = std::to_chars(Buf + ACount + 1, Buf + sizeof(Buf), AExp10);
  double V = 0;
  auto R = std::from_chars(Buf, End, V);
  // Beyond the double range the number counts as malformed.
  return R.ec == std::errc() ? V : 0;
}

bool ParseFloatDigits(const uint8_t*& P, double& AValue) {
  constexpr int32_t MaxDigits = 800;
  char Digits[MaxDigits];
  int32_t N = 0;
  int64_t Exp10 = 0;
  const bool Neg = ReadSign(P);
  for (; IsDigit(*P); ++P) {
    if (N == 0 && *P == '0') continue;
    if (N < MaxDigits)
      Digits[N++] = char(*P);
    else if (Exp10 < MaxExp)
      ++Exp10;
  }
  if (*P == '.' || *P == ',') {
    SkipToFractionDigits(P);
    for (; IsDigit(*P); ++P) {
      if (N == 0 && *P == '0') {
        if (Exp10 > -MaxExp) --Exp10;
      } else if (N < MaxDigits) {
        Digits[N++] = char(*P);
        --Exp10;
      }
    }
  }
  Exp10 += ReadExponent(P);
  if (!EndOfNumber(P)) {
    AValue = 0;
    return false;
  }
  const double V = DigitsToDouble(Digits, N, Exp10);
  AValue = Neg ? -V : V;
  return true;
}

const uint64_t Pow10Int[] = {1ull,
                             10ull,
                             100ull,
                             1000ull,
                             10000ull,
                             100000ull,
                             1000000ull,
                             10000000ull,
                             100000000ull,
                             1000000000ull,
                             10000000000ull,
                             100000000000ull,
                             1000000000000ull,
                             10000000000000ull,
                             100000000000000ull,
                             1000000000000000ull,
                             10000000000000000ull,
                             100000000000000000ull,
                             1000000000000000000ull,
                             10000000000000000000ull};

// M / 2^AShift rounded to the nearest double (ties to even), ASticky telling that the true value
// lies a little above M / 2^AShift; False when M has too few bits to round that right.
bool RoundScaled(unsigned __int128 M, int32_t AShift, bool ASticky, double& AValue) {
  const uint64_t High = uint64_t(M >> 64), Low = uint64_t(M);
  const int32_t Bits = High ? 128 - __builtin_clzll(High) : Low ? 64 - __builtin_clzll(Low) : 0;
  if (Bits <= 53) {
    if (ASticky) return false;
    AValue = std::ldexp(double(uint64_t(M)), -AShift);
    return true;
  }
  const int32_t Drop = Bits - 53;
  uint64_t Top = uint64_t(M >> Drop);
  const unsigned __int128 One = 1;
  const unsigned __int128 Rest = M & ((One << Drop) - 1);
  const unsigned __int128 Half = One << (Drop - 1);
  if (Rest > Half || (Rest == Half && (ASticky || (Top & 1)))) ++Top;
  AValue = std::ldexp(double(Top), Drop - AShift);
  return true;
}

// M x 10^AExp10 correctly rounded, for M of up to 19 digits and a scale within 19 places (the
// numbers of 16 and 17 digits other programs write); False where it cannot tell.
bool ScaleDigits(uint64_t M, int64_t AExp10, double& AValue) {
  if (AExp10 >= 0) {
    if (AExp10 > 19) return false;
    return RoundScaled((unsigned __int128)(M)*Pow10Int[AExp10], 0, false, AValue);
  }
  if (AExp10 < -19) return false;
  const uint64_t D = Pow10Int[-AExp10];
  const unsigned __int128 Num = (unsigned __int128)(M) << 64;
  const unsigned __int128 Q = Num / D;
  return RoundScaled(Q, 64, Num % D != 0, AValue);
}

// The common number of at most 19 significant digits and a small scale, in one pass: the same
// value as the general reader above, which takes every other number from the start again. False
// when more than a number stands on the line.
bool ParseFloat(const uint8_t*& P, double& AValue) {
  constexpr int32_t FastDigits = 19;
  const uint8_t* Start = P;
  auto Slow = [&]() {
    P = Start;
    return ParseFloatDigits(P, AValue);
  };
  uint64_t M = 0;
  int32_t N = 0;
  int64_t Exp10 = 0;
  const bool Neg = ReadSign(P);
  for (; IsDigit(*P); ++P) {
    if (N == 0 && *P == '0') continue;
    if (N == FastDigits) return Slow();
    M = M * 10 + uint64_t(*P - '0');
    ++N;
  }
  if (*P == '.' || *P == ',') {
    SkipToFractionDigits(P);
    for (; IsDigit(*P); ++P) {
      if (N == 0 && *P == '0') {
        if (Exp10 > -MaxExp) --Exp10;
      } else {
        if (N == FastDigits) return Slow();
        M = M * 10 + uint64_t(*P - '0');
        ++N;
        --Exp10;
      }
    }
  }
  Exp10 += ReadExponent(P);
  if (!EndOfNumber(P)) {
    AValue = 0;
    return false;
  }
  double V = 0;
  if (N == 0)
    V = 0;
  else if (N <= 15 && Exp10 >= -22 && Exp10 <= 22)
    // Digits and scale both exact as doubles: one correctly rounded operation.
    V = Exp10 >= 0 ? double(M) * Pow10[Exp10] : double(M) / Pow10[-Exp10];
  else if (!ScaleDigits(M, Exp10, V))
    return Slow();
  AValue = Neg ? -V : V;
  return true;
}

inline int32_t HexDigit(uint8_t C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

uint64_t ParseHex(const uint8_t*& P) {
  uint64_t V = 0;
  for (int32_t D; (D = HexDigit(*P)) >= 0; ++P)
    V = (V << 4) | uint64_t(D);
  if (!EndOfNumber(P)) return 0;
  return V;
}

// A faulty code line that is the start of one cut short by the end of the data: blanks and a
// sign at most, without a line break.
bool IsCutCodeLine(const TdxfGroupScan& AGroup, const uint8_t* ALimit) {
  const uint8_t* P = AGroup.Value;
  const uint8_t* const End = P + AGroup.ValueSize;
  if (End < ALimit) return false;
  while (P < End && IsBlank(*P))
    ++P;
  if (P < End && (*P == '-' || *P == '+')) ++P;
  return P == End;
}

bool IsAscii(std::string_view S) {
  for (char C : S)
    if (uint8_t(C) >= 0x80) return false;
  return true;
}

// ASCII without zero bytes and escapes (a backslash starts every escape).
bool IsPlainAscii(std::string_view S) {
  for (char C : S)
    if (uint8_t(C) >= 0x80 || C == '\\' || C == '\0') return false;
  return true;
}

// Binary value forms by group code.
enum TBinKind : uint8_t {
  bkIllegal,
  bkString,
  bkDouble,
  bkInt16,
  bkInt32,
  bkInt64,
  bkByte,
  bkChunk
};

constexpr int BinKindLast = 1071;
constexpr std::array<uint8_t, BinKindLast + 1> BuildBinKinds() {
  std::array<uint8_t, BinKindLast + 1> T{};
  auto Fill = [&T](int First, int Last, TBinKind K) {
    for (int C = First; C <= Last; ++C)
      T[size_t(C)] = K;
  };
  Fill(0, 9, bkString);
  Fill(100, 109, bkString);
  Fill(300, 309, bkString);
  Fill(320, 369, bkString);
  Fill(390, 399, bkString);
  Fill(410, 419, bkString);
  Fill(430, 439, bkString);
  Fill(470, 481, bkString);
  Fill(1000, 1003, bkString);
  Fill(1005, 1009, bkString);
  Fill(10, 59, bkDouble);
  Fill(110, 149, bkDouble);
  Fill(210, 249, bkDouble);
  Fill(460, 469, bkDouble);
  Fill(1010, 1059, bkDouble);
  Fill(60, 79, bkInt16);
  Fill(170, 179, bkInt16);
  Fill(270, 289, bkInt16);
  Fill(370, 389, bkInt16);
  Fill(400, 409, bkInt16);
  Fill(1060, 1070, bkInt16);
  Fill(90, 99, bkInt32);
  Fill(420, 429, bkInt32);
  Fill(440, 459, bkInt32);
  Fill(1071, 1071, bkInt32);
  Fill(160, 169, bkInt64);
  Fill(255, 257, bkByte);
  Fill(290, 299, bkByte);
  Fill(512, 512, bkByte);
  Fill(310, 319, bkChunk);
  Fill(1004, 1004, bkChunk);
  return T;
}
constexpr std::array<uint8_t, BinKindLast + 1> BinKinds = BuildBinKinds();

inline uint32_t ReadLE(const uint8_t* P, int N) {
  uint32_t V = 0;
  for (int I = N - 1; I >= 0; --I)
    V = (V << 8) | P[I];
  return V;
}

std::string FormatAt(const char* AFormat, int32_t ACode, int64_t AOffset) {
  char Buf[160];
  std::snprintf(Buf, sizeof(Buf), AFormat, ACode, static_cast<unsigned long long>(AOffset));
  return Buf;
}

} // namespace

// ---- ASCII tokenizer ----

bool ScanDXFGroup(const uint8_t* AStart, const uint8_t* ALimit, TdxfGroupScan& AGroup) {
  const uint8_t* P = AStart;
  AGroup.BlankLines = 0;
  AGroup.Fault = gfNone;
  if (!ParseCode(P, AGroup.Code)) [[unlikely]] {
    AGroup.Code = 0;
    AGroup.Fault = gfCode;
    AGroup.Value = AStart;
    SkipToEol(P);
    AGroup.ValueSize = P - AStart;
    SkipLineBreak(P);
    AGroup.End = std::min(P, ALimit);
    return true;
  }
  SkipLineBreak(P);
  AGroup.Value = P;
  if (P >= ALimit) return false;
  while (*P == ' ')
    ++P;
  if (*P == '\t')
    while (IsBlank(*P))
      ++P;
  switch (GroupCodeKind(AGroup.Code)) {
  case gckInteger:
    if (!ParseInt(P, AGroup.Number.Int)) AGroup.Fault = gfNumber;
    break;
  case gckFloat: {
    const uint8_t* Number = P;
    if (!ParseFloat(P, AGroup.Number.Double) && !IsNonFiniteWord(Number)) AGroup.Fault = gfNumber;
    break;
  }
  case gckHandle:
    // Read leniently: real files hold names, or nothing, in handle groups.
    AGroup.Number.Handle = ParseHex(P);
    break;
  default:
    SkipToEol(P);
    break;
  }
  AGroup.ValueSize = P - AGroup.Value;
  // One line break ends the value; empty lines after it are passed over, and counted.
  const uint8_t* const Break = P;
  SkipLineBreak(P);
  if (P < ALimit && IsEol(*P)) [[unlikely]] {
    while (P < ALimit && IsEol(*P))
      ++P;
    AGroup.BlankLines = LineBreaks(Break, P) - 1;
  }
  AGroup.End = std::min(P, ALimit);
  return true;
}

inline bool TdxfReader::IsStopped() const {
  // Pos() == 0, without the call: asked for every group. The source's first byte is asked of
  // the source only when the document has another source.
  TCustomMemoryStream* S = FConverter->GetSource();
  const uint8_t* P = FConverter->GetPosPtr();
  if (!S || !P) return true;
  if (S != FStopSource) {
    FStopSource = S;
    FStopBase = S->GetMemory();
  }
  return P == FStopBase;
}

inline void TdxfReader::SetNumber(const TdxfNumber& ANumber) {
  switch (GroupCodeKind(FCode)) {
  case gckInteger:
    FInt = ANumber.Int;
    break;
  case gckFloat:
    FDouble = ANumber.Double;
    break;
  case gckHandle:
    FHandle = ANumber.Handle;
    break;
  default:
    break;
  }
}

inline void TdxfReader::EndGroup() {
  if (IsStopped()) {
    FPos = FLimit;
    EndData(true);
  } else if (FPos >= FLimit)
    EndData(false);
}

void TdxfReader::EndData(bool AStopped) {
  if (!AStopped) NoteDataEnd(FCode, RawValue());
  FValueSize = -1;
  FCode = 0;
  SetValueText("SEQEND");
}

void TdxfReader::Next() {
  // Mostly a helper has read the group at the cursor already.
  const TdxfTokenAhead::TToken* T = nullptr;
  if (FPos >= FLimit || !FAhead || !(T = FAhead->TakeInChunk(FPos))) {
    NextScanned();
    return;
  }
  FPrev = FPos;
  if (uintptr_t(FPos) >= FReleaseAt) ReleaseBehind();
  FCode = T->Code;
  FLine += 2 + FBlankLines;
  FBlankLines = T->BlankLines;
  FValueStartPos = FPos + T->ValueAt;
  SetNumber(T->Number);
  FValueSize = T->ValueSize;
  FPos += T->Size;
  EndGroup();
}

void TdxfReader::NextScanned() {
  if (FPos >= FLimit) {
    FCode = 0;
    FValueSize = -1;
    SetValueText("SEQEND");
    return;
  }
  FPrev = FPos;
  TdxfGroupScan G;
  const bool Whole = (FAhead && FAhead->Take(FPos, G)) || ScanDXFGroup(FPos, FLimit, G);
  // After the take: the helpers are done with the chunks behind the cursor.
  if (uintptr_t(FPos) >= FReleaseAt) ReleaseBehind();
  FCode = G.Code;
  FValueStartPos = G.Value;
  if (!Whole || G.Fault != gfNone) [[unlikely]] {
    EndScan(G, Whole);
    return;
  }
  FLine += 2 + FBlankLines;
  FBlankLines = G.BlankLines;
  SetNumber(G.Number);
  FValueSize = G.ValueSize;
  FPos = G.End;
  EndGroup();
}

void TdxfReader::EndScan(const TdxfGroupScan& AGroup, bool AWhole) {
  FLine += 1 + FBlankLines;
  FBlankLines = 0;
  if (AGroup.Fault == gfCode) {
    if (!IsCutCodeLine(AGroup, FLimit)) Damaged(AGroup, "The line is not a group code");
    // The data end inside this object's next code line.
    FCut = ctInsideObject;
    FPos = FLimit;
    EndData(true);
    return;
  }
  if (!AWhole) {
    // A code line without value at the end of the data: nobody asks for the value.
    FPos = AGroup.Value;
    FValueSize = 0;
    if (!IsStopped()) NoteDataEnd(FCode, {});
    return;
  }
  ++FLine;
  Damaged(AGroup, "The value of group code " + std::to_string(FCode) + " is not a number");
}

void TdxfReader::SkipTextStart() {
  if (FLimit - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0) FPos += 3;
  const uint8_t* P = FPos;
  while (P < FLimit && IsEol(*P))
    ++P;
  FBlankLines = LineBreaks(FPos, P);
  FPos = P;
}

void TdxfReader::Damaged(const TdxfGroupScan& AGroup, const std::string& AMessage) {
  // The cursor stays on the group: the message shows the faulty line, not the end of the data.
  SetValueText({reinterpret_cast<const char*>(AGroup.Value), size_t(AGroup.ValueSize)});
  FValueSize = -1;
  throw EReadError(AMessage);
}

const std::string& TdxfReader::Value() {
  if (FValueSize >= 0) {
    SetValueText({reinterpret_cast<const char*>(FValueStartPos), size_t(FValueSize)});
    FValueSize = -1;
  }
  return FValue;
}

std::string_view TdxfReader::RawValue() const {
  if (FValueSize >= 0) return {reinterpret_cast<const char*>(FValueStartPos), size_t(FValueSize)};
  return FValue;
}

int32_t TdxfReader::IntFromText() {
  FInt = StrToIntDef(TrimView(UValue()), 0);
  return FInt;
}

double TdxfReader::FloatFromText() {
  FDouble = StrToFloatPrefix(TrimView(UValue()), 0);
  return FDouble;
}

uint64_t TdxfReader::HandleFromText() {
  // Binary handles come as their bytes, not decoded.
  FHandle =
      FTextGroups ? HexStrToHandle(TrimView(UValue()), 0) : HexStrToHandle(TrimView(RawValue()), 0);
  return FHandle;
}

uint8_t TdxfReader::Version() const {
  return FConverter->GetHeadVarStruct().Version;
}

uint32_t TdxfReader::CodePageOfText() const {
  const uint32_t CP = uint32_t(FConverter->GetCodePage());
  return CP != 0 ? CP : GetACP();
}

std::string TdxfReader::StrValue() {
  std::string_view V = Value();
  if (Version() >= acR2007) {
    if (size_t Z = V.find('\0'); Z != std::string_view::npos) V = V.substr(0, Z);
    return IsValidUtf8(V) ? std::string(V) : SanitizeUtf8(V);
  }
  const uint32_t CP = CodePageOfText();
  if (IsAsciiTransparent(CP) && IsAscii(V)) return std::string(V);
  std::string S;
  // A code page without a converter reads as the system's ANSI page rather than losing the text.
  if (!CodePageToUtf8(V, CP, S)) CodePageToUtf8(V, GetACP(), S);
  return S;
}

bool TdxfReader::IsPlainText(std::string_view AText) const {
  return IsPlainAscii(AText) && (Version() >= acR2007 || IsAsciiTransparent(CodePageOfText()));
}

void TdxfReader::KeepPlainText(std::string_view AText) {
  // A value still in the source is not copied to FValue: only a failure's message needs it.
  FLastText = FValueSize >= 0 ? AText : std::string_view();
}

std::string TdxfReader::UValue() {
  // Most values are plain ASCII without escapes: every decoding below leaves them as they are.
  if (const std::string_view V = RawValue(); IsPlainText(V)) {
    KeepPlainText(V);
    return std::string(V);
  }
  std::string S = StrValue();
  if (S.find('\\') == std::string::npos) return S;
  std::string R;
  DecodeUnicodeEscapes(S, 3, R);
  return R;
}

void TdxfReader::UValueTo(std::string& ADest) {
  if (const std::string_view V = RawValue(); IsPlainText(V)) {
    KeepPlainText(V);
    ADest.assign(V);
  } else
    ADest = UValue();
}

bool TdxfReader::IsEOF() const {
  return FPos >= FLimit || RawValue() == "EOF";
}

void TdxfReader::NoteDataEnd(int32_t ACode, std::string_view AValue) {
  const std::string_view V = TrimView(AValue);
  if (ACode != 0)
    FCut = ctInsideObject;
  else if (V != "EOF" && V != "ENDSEC")
    FCut = ctAfterObject;
}

void TdxfReader::ReleaseBehind() {
  // Nothing reads behind the current group, and the source is the document's own: a large file
  // is not held whole next to all that is made of it.
  FReleaseAt = uintptr_t(FPos) + DXFReleaseStep;
  if (FLastText.data()) SetValueText(FLastText);
  TCustomMemoryStream* S = FConverter->GetSource();
  if (!S) return;
  const size_t To = size_t(FPrev - S->GetMemory());
  // Only whole pages go: the page that holds the last range's end is all behind the reader now.
  const size_t From = S->PageStart(FReleasedTo);
  if (!FAhead || !FAhead->ReleaseLater(*S, From, To)) S->ReleasePages(From, To);
  FReleasedTo = To;
}

void TdxfReader::AddComment() {
  std::string S = Utf8UpperCase(UValue());
  if (S.find("INVENTORY") != std::string::npos)
    FConverter->SetCodePage(DWGCodePageToCodePage("ANSI_1251"));
  FFileInfo.push_back(std::move(S));
}

std::string TdxfReader::FileInfo() const {
  return FFileInfo.empty() ? std::string() : FFileInfo.back();
}

// ---- binary tokenizer ----

TdxfBinReader::TdxfBinReader(TkvDXFConverter* AConverter, int32_t AGroupCodeSize)
    : TdxfReader(AConverter), FGroupCodeSize(AGroupCodeSize == 1 ? 1 : 2) {
  FTextGroups = false;
  InitHexTable();
}

void TdxfBinReader::Need(int64_t ASize, bool ACode) const {
  if (FLimit - FPos >= ASize) return;
  if (ACode) {
    char Buf[100];
    std::snprintf(Buf, sizeof(Buf),
                  "The file is cut short: a group code runs past its end at %.8llx",
                  static_cast<unsigned long long>((FPos - FPrev) + 22));
    throw EReadError(Buf);
  }
  throw EReadError(FormatAt("The file is cut short: the value of group code %d runs past its end "
                            "at %.8llx",
                            FCode, (FPos - FPrev) + 22));
}

void TdxfBinReader::Next() {
  FCode = 0;
  FInt = 0;
  FDouble = 0;
  if (IsStopped()) FPos = FLimit;
  if (FPos >= FLimit) {
    FValueSize = -1;
    SetValueText("SEQEND");
    return;
  }
  Need(FGroupCodeSize, true);
  int32_t Code = int32_t(ReadLE(FPos, FGroupCodeSize));
  FPos += FGroupCodeSize;
  if (FGroupCodeSize == 1 && Code == 255) {
    // Codes above 254 follow the marker byte in two bytes.
    Need(2, true);
    Code = int32_t(ReadLE(FPos, 2));
    FPos += 2;
  }
  FCode = Code;
  FValueSize = -1;
  FValueStartPos = FPos;
  const uint8_t Kind = Code <= BinKindLast ? BinKinds[size_t(Code)] : uint8_t(bkIllegal);
  if (Kind != bkString && Kind != bkChunk) SetValueText({});
  switch (Kind) {
  case bkString: {
    const void* Z = std::memchr(FPos, 0, size_t(FLimit - FPos));
    if (!Z) Need(FLimit - FPos + 1);
    const auto* E = static_cast<const uint8_t*>(Z);
    FValueSize = E - FPos;
    FPos = E + 1;
    break;
  }
  case bkDouble:
    Need(8);
    std::memcpy(&FDouble, FPos, 8);
    FPos += 8;
    break;
  case bkInt16:
    Need(2);
    FInt = int16_t(uint16_t(ReadLE(FPos, 2)));
    FPos += 2;
    break;
  case bkInt32:
    Need(4);
    FInt = int32_t(ReadLE(FPos, 4));
    FPos += 4;
    break;
  case bkInt64: {
    Need(8);
    const int64_t V = int64_t(uint64_t(ReadLE(FPos, 4)) | (uint64_t(ReadLE(FPos + 4, 4)) << 32));
    FInt = V < INT32_MIN ? INT32_MIN : V > INT32_MAX ? INT32_MAX : int32_t(V);
    FPos += 8;
    break;
  }
  case bkByte:
    Need(1);
    FInt = *FPos++;
    break;
  case bkChunk: {
    Need(1);
    const int32_t N = *FPos++;
    Need(N);
    FInt = N;
    const uint16_t* Hex = InitHexTable();
    FLastText = {};
    FValue.resize(size_t(N) * 2);
    for (int32_t I = 0; I < N; ++I)
      std::memcpy(&FValue[size_t(I) * 2], &Hex[FPos[I]], 2);
    FPos += N;
    break;
  }
  default:
    throw EReadError(FormatAt("Illegal group code %d at %.8llx", Code, (FPos - FPrev) + 20));
  }
  // The object a last group 0 would start has nothing of its own.
  if (FPos >= FLimit && !IsStopped()) {
    NoteDataEnd(FCode, RawValue());
    if (FCut == ctAfterObject) FCut = ctInsideObject;
  }
}

// ---- hexadecimal text ----

void HexToBuffer(std::string_view AText, std::vector<uint8_t>& ABuffer) {
  const size_t N = AText.size() / 2;
  const size_t At = ABuffer.size();
  ABuffer.resize(At + N);
  for (size_t I = 0; I < N; ++I) {
    const int32_t Hi = HexDigit(uint8_t(AText[2 * I]));
    const int32_t Lo = HexDigit(uint8_t(AText[2 * I + 1]));
    ABuffer[At + I] = uint8_t(((Hi < 0 ? 0xFF : Hi) << 4) | (Lo < 0 ? 0xFF : Lo));
  }
}

std::string HexToBytes(std::string_view AText) {
  std::vector<uint8_t> B;
  HexToBuffer(AText, B);
  return std::string(B.begin(), B.end());
}
