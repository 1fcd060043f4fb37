/*
 * Converts between the values DWG and DXF files store and the values the program works with: code
 * pages, version strings, checksums, handle references, dates, plot flags, lineweights and arrow
 * names. The functions keep no state between calls; what they share is constant tables, two of
 * them computed at compile time. LineWeights serves the lineweight conversions in both directions,
 * so its order fixes both the index written and the width read back.
 */
#include "foundation/kvDWGHelpers.h"

#include "foundation/kvCodePages.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The position is the DWG index. Entries not set here stay 0, which the lookups below treat as an
// ordinary value.
constexpr std::array<int32_t, 61> DWGCodePages = [] {
  std::array<int32_t, 61> t{};
  t[28] = 1250;
  t[29] = 1251;
  t[30] = 1252;
  t[32] = 1253;
  t[33] = 1254;
  t[34] = 1255;
  t[35] = 1256;
  t[36] = 1257;
  t[37] = 874;
  t[38] = 932;
  t[39] = 936;
  t[40] = 949;
  t[41] = 950;
  t[42] = 1361;
  t[43] = 1200;
  t[44] = 1258;
  return t;
}();

// Row 0 is the byte-wise table; row k advances a byte's remainder through k more zero bytes,
// so that eight bytes are taken per step.
constexpr std::array<std::array<uint16_t, 256>, 8> CRC16Tables = [] {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    // The remainder of the single byte i, taken low bit first with the reflected polynomial
    // 0xA001.
    uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    t[0][i] = static_cast<uint16_t>(c);
  }
  // Each row is computed from the row before it, so row 0 must be complete first.
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}();

} // namespace

// The order must stay ascending, because MMToLineWeight keeps the last entry that still fits.
const std::array<int32_t, 24> LineWeights{0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                          53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// ADefault covers only indexes outside the table: 61 gives ADefault, while 5, an entry without a
// page, gives 0.
int32_t DWGCodePageIndexToCP(int32_t AIndex, int32_t ADefault) {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(DWGCodePages.size())) return ADefault;
  return DWGCodePages[size_t(AIndex)];
}

int32_t CPToDWGCodePageIndex(int32_t ACodePage, bool AUseSystem) {
  int32_t sought = ACodePage;
  if (AUseSystem && sought == 0) sought = GetLocaleAnsiCodePage();
  // Without AUseSystem a code page of 0 matches the unset entry 0, so the answer is 0 as well.
  for (size_t i = 0; i < DWGCodePages.size(); ++i)
    if (DWGCodePages[i] == sought) return static_cast<int32_t>(i);
  // The second call passes 0, which fails this condition, so the fallback runs at most once.
  if (ACodePage != 0 && AUseSystem) return CPToDWGCodePageIndex(0, true);
  return 0;
}

std::string GetDWGCodePageName(int32_t ACodePage) {
  if (ACodePage == 0) ACodePage = GetLocaleAnsiCodePage();
  std::string name = CodePageToDWGCodePage(ACodePage);
  return name.empty() ? "ANSI_" + std::to_string(ACodePage) : name;
}

int32_t GetLocaleAnsiCodePage(uint32_t) {
  return static_cast<int32_t>(GetACP());
}

std::string DWGVersionToStr(TkvDWGVersion AVersion) {
  static constexpr std::string_view Digits[] = {"04", "06", "09", "09", "12", "14",
                                                "15", "18", "21", "24", "27"};
  // Versions past the end of the table share its last entry, "27".
  const size_t i = std::min<size_t>(size_t(AVersion), std::size(Digits) - 1);
  return "AC10" + std::string(Digits[i]);
}

uint16_t CalcCRC16(const void* AData, uint16_t ASeed, size_t ALength) {
  const auto* p = static_cast<const uint8_t*>(AData);
  const auto& T = CRC16Tables;
  uint32_t crc = ASeed;
  // Eight bytes per step: the first two are folded into the 16-bit remainder, and each byte uses
  // the row numbered by how many bytes follow it in the block. The result equals that of the
  // byte-wise loop below, which takes the last 0 to 7 bytes.
  for (; ALength >= 8; ALength -= 8, p += 8) {
    crc ^= uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    crc = T[7][crc & 0xFF] ^ T[6][crc >> 8] ^ T[5][p[2]] ^ T[4][p[3]] ^ T[3][p[4]] ^ T[2][p[5]] ^
          T[1][p[6]] ^ T[0][p[7]];
  }
  for (size_t i = 0; i < ALength; ++i)
    crc = (crc >> 8) ^ T[0][(crc ^ p[i]) & 0xFF];
  return static_cast<uint16_t>(crc);
}

void MakeDWGHandle(uint8_t ACode, TkvDWGHandle& AH, uint64_t AHandle) {
  AH.Handle = AHandle;
  AH.Code = ACode;
}

// The neighbours are tested first because the general offset forms would match them too. With
// reference 0x20, handle 0x21 gives code 6, 0x1F code 8, 0x10 code 12 with offset 0x10, and 0x25
// code 10 with offset 5. Equal handles give code 10 with offset 0.
void MakeRelativeDWGHandle(TkvDWGHandle& AH, uint64_t AHandle, uint64_t AReference) {
  if (AHandle == AReference + 1)
    AH = {0, 6};
  else if (AHandle == AReference - 1)
    AH = {0, 8};
  else if (AReference > AHandle)
    AH = {AReference - AHandle, 12};
  else
    AH = {AHandle - AReference, 10};
}

void DateTimeToJulian(double ADateTime, int32_t& ADay, int32_t& AMilliseconds) {
  // Day 0 of the timestamp (1899-12-30) is Julian day 2415019; before it the fraction still
  // counts forward from midnight.
  if (!std::isfinite(ADateTime) || std::fabs(ADateTime) > 1e8) {
    ADay = 0;
    AMilliseconds = 0;
    return;
  }
  // Truncation, not floor, keeps the day of a negative timestamp: -1.25 gives day 2415018 and 0.25
  // of a day, 21600000 ms, which is 06:00.
  const double whole = std::trunc(ADateTime);
  ADay = static_cast<int32_t>(whole) + 2415019;
  int64_t ms = Round(std::fabs(ADateTime - whole) * 86400000.0);
  // A fraction just under one day can round up to 86400000. It is held at the last millisecond,
  // since the day has already been set.
  AMilliseconds = static_cast<int32_t>(std::min<int64_t>(ms, 86399999));
}

// The bit count is AN * 8, up to 35 bits, split into two halves: 0x20000000 bytes give Lo 0 and Hi
// 1.
void BytesToBits64(uint32_t AN, TkvInt64& ABits) {
  ABits.Lo = static_cast<int32_t>(AN << 3);
  ABits.Hi = static_cast<int32_t>(AN >> 29);
}

const uint8_t* FindBytePattern(const uint8_t* ABuffer, const uint8_t* APattern, size_t ACount,
                               size_t APatternLength, size_t& AOffset) {
  AOffset = 0;
  if (!ABuffer || !APattern || APatternLength == 0 || ACount < APatternLength) return nullptr;
  for (size_t i = 0; i < ACount; ++i) {
    const void* hit = std::memchr(ABuffer + i, APattern[0], ACount - i);
    if (!hit) return nullptr;
    // Jumps to the candidate; if the comparison fails, the loop resumes one byte after it, so
    // overlapping candidates are still tried.
    i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - ABuffer);
    if (i + APatternLength > ACount) return nullptr;
    if (std::memcmp(ABuffer + i, APattern, APatternLength) == 0) {
      AOffset = i;
      return ABuffer + i;
    }
  }
  return nullptr;
}

bool IsACISBinary(const void* ABuffer, size_t ALength) {
  static constexpr std::string_view Sign = "ACIS BinaryFile";
  return ABuffer && ALength > Sign.size() && std::memcmp(ABuffer, Sign.data(), Sign.size()) == 0;
}

// Only the low 15 bits take part, here and in PlotLayoutFlagsToInt; higher bits are dropped.
TkvPlotLayoutFlags IntToPlotLayoutFlags(int32_t AN) {
  return TkvPlotLayoutFlags::FromMask(static_cast<uint32_t>(AN) & 0x7FFF);
}

int32_t PlotLayoutFlagsToInt(TkvPlotLayoutFlags AFlags) {
  return static_cast<int32_t>(AFlags.Mask() & 0x7FFF);
}

// The match is exact: 25 gives 0.25, while 27 returns false and leaves AMM untouched.
bool LineWeightToMM(int32_t AValue, double& AMM) {
  if (AValue >= -3 && AValue <= -1) {
    AMM = AValue;
    return true;
  }
  if (std::find(LineWeights.begin(), LineWeights.end(), AValue) == LineWeights.end()) return false;
  AMM = AValue / 100.0;
  return true;
}

double HundredthsToMillimetres(double AValue) {
  return AValue <= 0 ? AValue : AValue * 0.01;
}

int32_t MMToLineWeight(double AWidth) {
  if (std::isnan(AWidth)) return 0;
  // The lower bound keeps the rounded value inside int32_t.
  if (AWidth <= 0) return static_cast<int32_t>(Round(std::max(AWidth, -1e9)));
  // Rounds to hundredths before choosing: 0.27 mm gives 27, and the largest entry not above it is
  // 25. Widths over 2.11 mm end at 211.
  const int64_t r = std::min<int64_t>(Round(std::min(AWidth, 1e9) * 100), 211);
  int32_t result = 0;
  for (int32_t w : LineWeights)
    if (w <= r) result = w;
  return result;
}

double DWGIndexToLineWeight(int32_t AIndex) {
  if (AIndex >= 0 && AIndex < int32_t(LineWeights.size()))
    return HundredthsToMillimetres(LineWeights[size_t(AIndex)]);
  return AIndex == 30 ? -2.0 : AIndex == 31 ? -3.0 : -1.0;
}

int32_t LineWeightToDWGIndex(double AWidth) {
  if (AWidth > 0) {
    const int32_t w = MMToLineWeight(AWidth);
    // The search always succeeds, because MMToLineWeight returns a table entry for a positive
    // width.
    return static_cast<int32_t>(std::find(LineWeights.begin(), LineWeights.end(), w) -
                                LineWeights.begin());
  }
  const int64_t k = std::isnan(AWidth) ? 0 : std::llabs(Round(std::max(AWidth, -1e9)));
  switch (k) {
  case 2:
    return 30;
  case 3:
    return 31;
  default:
    return 29;
  }
}

int32_t GetArrowTypeByName(std::string_view AName, int32_t ADefault) {
  if (AName.empty()) return ADefault;
  std::string name = Utf8UpperCase(AName);
  // The comparison below expects upper case with a leading underscore, so "dot" becomes "_DOT".
  if (name[0] != '_') name.insert(name.begin(), '_');
  for (int32_t k = TkvArrowBlockNames::First; k <= TkvArrowBlockNames::Last; ++k)
    if (ArrowBlockNames[k] == name) return k;
  return 19;
}

// AKind is used as the index without a check, so the caller must pass a kind the list holds.
std::string GetArrowBlockName(int32_t AKind) {
  return std::string(ArrowBlockNames[AKind]);
}
