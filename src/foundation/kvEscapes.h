#pragma once
// Drawing texts between Unicode and 8-bit code pages, with the two escape forms for characters a
// code page lacks: "\U+" and four hexadecimal digits (a UTF-16 code unit) and "\M+" with a
// code-page digit and four hexadecimal digits (a two-byte character of an East-Asian code page).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Text.h"

// Decodes the code of one escape into R (empty R removes the escape).
using TkvDecodeEscapeProc = void (*)(std::string_view Code, std::string& R);

// Bit 0 of Flags decodes "\U+" escapes, bit 1 "\M+" escapes. A "\U+" surrogate pair gives one
// character, a lone surrogate U+FFFD.
void DecodeUnicodeEscapes(std::string_view Text, uint32_t Flags, std::string& S);
// Replaces every Prefix and the CodeLength characters after it (CodeLength < 1: the decimal
// digits after it) by what Decode makes of them; the search resumes after the inserted text.
// True when anything was decoded.
bool ReplaceEscapes(std::string_view Text, std::string_view Prefix, std::string& S,
                    int32_t CodeLength, TkvDecodeEscapeProc Decode);
void DecodeUEscapeProc(std::string_view Code, std::string& S);
void DecodeMEscapeProc(std::string_view Code, std::string& S);
// The character of two bytes in the code page of N (1: 932, 2: 950, 3: 949, 5: 936, else the
// system ANSI code page); 0 when they do not convert.
char32_t DBCSCharToWideChar(uint8_t Lead, uint8_t Trail, int32_t N);
uint32_t DBCSCodePageOfDigit(int32_t N);

// W (UTF-8) as bytes of CodePage, with "\U+" escapes for what the page lacks: also for a character
// that only an undefined byte or a one-way mapping would give (TCodePageBytes::Defined).
void EncodeUnicodeEscapes(std::string_view W, uint32_t CodePage, std::string& A);
void WideStringToCodePage(std::string_view W, uint32_t CodePage, std::string& A,
                          TCodePageBytes Kind = TCodePageBytes::Defined);
void CodePageToWideString(std::string_view A, uint32_t CodePage, std::string& W);

// A decimal digit: "0".."9" below code 256, the decimal-digit category above.
bool IsDigitChar(char32_t Ch);

inline void SwapBytes(uint8_t& A, uint8_t& B) {
  std::swap(A, B);
}
template <class T> void SwapObjectRefs(T*& A, T*& B) {
  std::swap(A, B);
}
inline void SwapPointerRefs(void*& A, void*& B) {
  std::swap(A, B);
}
