#pragma once
// Text: UTF-8 (the engine's string form), UTF-16 and code points; simple Unicode case mapping;
// conversion between UTF-8 and Windows code pages on iconv; the system ANSI code page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SettingScope.h"

constexpr char32_t kReplacementChar = 0xFFFD;

// ---- UTF-8
// ----------------------------------------------------------------------------------------
// Malformed UTF-8 (stray continuation bytes, overlong forms, surrogates, values above U+10FFFF,
// truncated sequences) decodes as U+FFFD per maximal ill-formed subpart, as the Unicode standard
// recommends; encoding a surrogate or a value above U+10FFFF writes U+FFFD.

// Decodes the character at byte offset Pos and moves Pos past it (Pos must be < S.size()).
char32_t Utf8Next(std::string_view S, size_t& Pos);
// Appends the UTF-8 form of C.
void AppendUtf8(std::string& S, char32_t C);
std::string CodePointToUtf8(char32_t C);
bool IsValidUtf8(std::string_view S);
// S with every malformed part replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view S);

// Characters (code points) of UTF-8 text, for the places where a Part counts or indexes characters.
size_t Utf8CharCount(std::string_view S);
// Byte offset of the character with the 0-based index CharIndex; S.size() when beyond the end.
size_t Utf8CharOffset(std::string_view S, size_t CharIndex);
// The character with the 0-based index CharIndex; 0 when beyond the end.
char32_t Utf8CharAt(std::string_view S, size_t CharIndex);
// CharCount characters from CharIndex (fewer at the end; empty beyond it). Never cuts a sequence.
std::string Utf8Copy(std::string_view S, size_t CharIndex, size_t CharCount = std::string::npos);
// The longest prefix of S with at most MaxBytes bytes that ends on a character boundary.
std::string_view Utf8TruncateBytes(std::string_view S, size_t MaxBytes);

// ---- UTF-16 and UTF-32
// ---------------------------------------------------------------------------- Lone surrogates in
// UTF-16 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view S);
std::string Utf16ToUtf8(std::u16string_view S);
std::u32string Utf8ToUtf32(std::string_view S);
std::string Utf32ToUtf8(std::u32string_view S);
// Number of UTF-16 code units of the UTF-8 text (lengths and hashes defined over UTF-16).
size_t Utf16Length(std::string_view S);

// ---- case
// ----------------------------------------------------------------------------------------- Simple
// one-to-one Unicode case mappings (no locale, no expansion: "ß" stays "ß").
char32_t UnicodeToLower(char32_t C);
char32_t UnicodeToUpper(char32_t C);
// Simple case folding (upper, then lower): the key for case-insensitive comparison.
char32_t UnicodeFoldCase(char32_t C);
// The code points of S folded: two texts are Utf8SameText exactly when their keys are equal,
// so the key can be hashed.
std::u32string Utf8FoldKey(std::string_view S);
std::string Utf8LowerCase(std::string_view S);
std::string Utf8UpperCase(std::string_view S);
// Lower-cases A-Z only: for keywords and names of file syntax, where other bytes stay as they are.
std::string AsciiLowerCase(std::string_view S);
// The toolkit's Trim: the characters up to the space (blanks and controls) removed at both ends.
std::string_view TrimView(std::string_view S);
// Case-insensitive comparison of the folded code points in code-point order: <0, 0, >0.
int Utf8CompareText(std::string_view A, std::string_view B);
bool Utf8SameText(std::string_view A, std::string_view B);

// ---- code pages
// ----------------------------------------------------------------------------------- Windows
// code-page numbers. Supported (where the C library's iconv has them): single-byte 874, 1250-1258,
// 437, 737, 775, 850, 852, 855, 857, 858, 860-866, 869, 28591-28606 (ISO 8859), 20127, 20866,
// 21866, 10000, 10007; multi-byte 932, 936, 949, 950, 1361, 20932, 51932, 51949, 54936,
// 50220-50222, 50225; Unicode 65000, 65001, 1200, 1201, 12000, 12001. 0 (CP_ACP) and 3
// (CP_THREAD_ACP) mean the system ANSI code page, 1 (CP_OEMCP) 437, 2 10000.
constexpr uint32_t CP_ACP = 0;
constexpr uint32_t CP_UTF8 = 65001;

// The configured "system ANSI code page": 1252 unless set.
uint32_t GetACP();
void SetACP(uint32_t CodePage);
using TACPScope = TGetSetScope<GetACP, SetACP>;

bool IsCodePageSupported(uint32_t CodePage);
// False for the pages whose bytes below 0x80 are not the ASCII text they look like: UTF-16 and
// UTF-32, and the 7-bit forms UTF-7, ISO-2022 and HZ.
bool IsAsciiTransparent(uint32_t CodePage);
// True when Byte starts a two-byte character in the DBCS code page (932, 936, 949, 950, 1361).
bool IsDBCSLeadByte(uint32_t CodePage, uint8_t Byte);

// Bytes in CodePage to UTF-8. False (Text empty) when the code page is not supported. A byte or
// sequence that the code page does not define becomes U+FFFD and sets *HadUnmapped; in the
// single-byte Windows pages (874, 1250-1258) an undefined byte in 0x80-0x9F becomes the C1 control
// of the same value, as on Windows (so the text keeps what the file held).
bool CodePageToUtf8(std::string_view Bytes, uint32_t CodePage, std::string& Text,
                    bool* HadUnmapped = nullptr);

// Which bytes Utf8ToCodePage may give a character.
enum class TCodePageBytes {
  // What a file holds: only bytes that the page defines and that read back as the character. A
  // C1 control (U+0080..U+009F) never becomes the byte of its value: most pages leave that byte
  // undefined (0x81 in 1252, 0x80 in 950), and where it is a control (ISO 8859, EUC) readers
  // that take the file for a Windows page fail on it. Nor does a character that the platform
  // maps one way only (U+00A5 to 0x5C, the backslash, in 932).
  Defined,
  // For finding glyphs by the bytes a file held: the C1 control that CodePageToUtf8 made of an
  // undefined byte becomes that byte again, and one-way mappings stand.
  AsRead,
};

// UTF-8 to bytes in CodePage, without best-fit mappings (no transliteration: "é" is not "e" in
// a page that lacks it). A character the page cannot hold becomes the default character "?" and
// sets *UsedDefaultChar. False (Bytes empty) when the code page is not supported.
bool Utf8ToCodePage(std::string_view Text, uint32_t CodePage, std::string& Bytes,
                    bool* UsedDefaultChar = nullptr, TCodePageBytes Kind = TCodePageBytes::Defined);
// The same, answering an empty string when the code page is not supported.
std::string CodePageToUtf8(std::string_view Bytes, uint32_t CodePage);
std::string Utf8ToCodePage(std::string_view Text, uint32_t CodePage,
                           TCodePageBytes Kind = TCodePageBytes::Defined);
