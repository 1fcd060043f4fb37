#pragma once
// Numbers to text and back with an explicit decimal separator, whatever the process-wide one is.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvRecords.h"

// Shortest general text, up to 15 significant digits ("1E20", "1.5E-7").
void FloatToStrWithSep(char Sep, std::string& S, double Value);
// Fixed-point text with Digits decimals and precision 7 (an 8-digit integer part gives the
// exponent form).
void FloatToStrFWithSep(int32_t Digits, char Sep, std::string& S, double Value);
// "X; Y; Z".
void FPointToStrWithSep(const TFPoint& P, char Sep, std::string& S);
// 0 when Text is not a number.
double StrToFloatWithSep(std::string_view Text, char Sep);

// The locale-free scanner with "." as separator: Code 0 on success, else the 1-based position of
// the first bad character (the value read so far is returned). An empty text returns 0 and leaves
// Code as it was.
double ValDouble(std::string_view Text, int32_t& Code);
// The number at the start of Text, or Default when there is none.
double StrToFloatPrefix(std::string_view Text, double Default);
// Text read as hexadecimal digits; Default (sign-extended) when it does not convert.
uint64_t HexStrToHandle(std::string_view Text, int64_t Default);

constexpr bool IsEven(int64_t N) {
  return (N & 1) == 0;
}

// Two upper-case hexadecimal characters per byte value, the high digit in the low byte of each
// word, so that a word stored little-endian reads as the two digits.
const uint16_t* InitHexTable();
void FreeHexTable();

void SwapWordBytes(uint32_t& X);
void SwapDWordBytes(uint32_t& X);
