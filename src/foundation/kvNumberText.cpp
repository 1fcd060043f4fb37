/*
 * Converts numbers to text and back with the decimal separator given by the caller or fixed by the
 * scanner, and rearranges bytes for hexadecimal output. StrToFloatPrefix builds on ValDouble,
 * using the error position of a first scan to cut the text for a second.
 */
#include "foundation/kvNumberText.h"

#include <array>

#include "platform/Numbers.h"

void FloatToStrWithSep(char Sep, std::string& S, double Value) {
  S = FloatToStr(Value, Sep);
}

void FloatToStrFWithSep(int32_t Digits, char Sep, std::string& S, double Value) {
  S = FloatToStrF(Value, ffFixed, 7, Digits, Sep);
}

void FPointToStrWithSep(const TFPoint& P, char Sep, std::string& S) {
  S = FloatToStr(P.X, Sep) + "; " + FloatToStr(P.Y, Sep) + "; " + FloatToStr(P.Z, Sep);
}

double StrToFloatWithSep(std::string_view Text, char Sep) {
  return StrToFloatDef(Text, 0, Sep);
}

double ValDouble(std::string_view Text, int32_t& Code) {
  if (Text.empty()) return 0;
  int code = 0;
  double v = ValFloat(Text, code);
  Code = code;
  return v;
}

double StrToFloatPrefix(std::string_view Text, double Default) {
  if (Text.empty()) return Default;
  int32_t code = 0;
  double v = ValDouble(Text, code);
  if (code == 0) return v;
  // The first character is already bad, so there is no number to cut out.
  if (code <= 1) return Default;
  int32_t code2 = 0;
  // For "12abc" the first scan stops at position 3, so the first 2 characters are scanned again
  // and give 12.
  v = ValDouble(Text.substr(0, size_t(code - 1)), code2);
  return code2 != 0 && v == 0 ? Default : v;
}

uint64_t HexStrToHandle(std::string_view Text, int64_t Default) {
  uint64_t v;
  std::string t = "$";
  t += Text;
  return TryStrToUInt64(t, v) ? v : uint64_t(Default);
}

namespace {

constexpr std::array<uint16_t, 256> MakeHexTable() {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<uint16_t, 256> t{};
  // Byte 0x2F becomes 0x4632: '2' (0x32) low, 'F' (0x46) high.
  for (int i = 0; i < 256; ++i)
    t[size_t(i)] = uint16_t(uint8_t(digits[i >> 4]) | (uint8_t(digits[i & 15]) << 8));
  return t;
}

// Constant, so building it once is the compiler's work and there is nothing to free.
constexpr std::array<uint16_t, 256> HexTable = MakeHexTable();

} // namespace

const uint16_t* InitHexTable() {
  return HexTable.data();
}

void FreeHexTable() {}

void SwapWordBytes(uint32_t& X) {
  // Swaps the low two bytes only: 0x11223344 becomes 0x11224433.
  X = (X & 0xFFFF0000u) | ((X & 0xFF) << 8) | ((X >> 8) & 0xFF);
}

void SwapDWordBytes(uint32_t& X) {
  X = (X >> 24) | ((X >> 8) & 0xFF00u) | ((X << 8) & 0xFF0000u) | (X << 24);
}
