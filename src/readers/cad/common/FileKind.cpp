/*
 * Names the format of a file from its first bytes and turns raw bytes into text fit for an error
 * message. FileKindOf tries fixed signatures first, then patterns that need a closer look, and
 * last the loosest test, a leading group code; NotAFileOf wraps its answer in a sentence. The
 * functions keep no state and look no further than the bytes they are given.
 */
#include "readers/cad/common/FileKind.h"

#include <algorithm>
#include <array>

#include "platform/Text.h"

namespace {

bool IsBlankByte(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// AText without a UTF-8 byte-order mark and leading blanks.
std::string_view SkipBomAndBlanks(std::string_view AText) {
  if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
  while (!AText.empty() && IsBlankByte(AText.front()))
    AText.remove_prefix(1);
  return AText;
}

bool IsDigitByte(char C) {
  return C >= '0' && C <= '9';
}

// "AC" and four digits or "AC2." and digits: the version every DWG file starts with.
bool StartsWithDWGVersion(std::string_view AHead) {
  if (AHead.size() < 6 || !AHead.starts_with("AC")) return false;
  // Dots count as digits here, so both "AC1015" and "AC2.10" pass.
  return std::all_of(AHead.begin() + 2, AHead.begin() + 6,
                     [](char C) { return IsDigitByte(C) || C == '.'; });
}

struct TSignature {
  std::string_view Start;
  std::string_view Kind;
};

constexpr std::array<TSignature, 8> Signatures{{
    {"\x89PNG", "a PNG picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"GIF8", "a GIF picture"},
    {"%PDF-", "a PDF document"},
    {"PK\x03\x04", "a ZIP archive"},
    {"\x1F\x8B", "a gzip archive"},
    {"(DWF V", "a DWF drawing"},
    {DXFBinarySentinel, "a DXF drawing"},
}};

} // namespace

bool StartsWithGroupCode(std::string_view AHead) {
  const std::string_view Text = SkipBomAndBlanks(AHead);
  if (Text.empty()) return true;
  size_t I = Text.front() == '-' || Text.front() == '+' ? 1 : 0;
  const size_t Digits = I;
  while (I < Text.size() && IsDigitByte(Text[I]))
    ++I;
  if (I == Digits) return false;
  while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t'))
    ++I;
  return I == Text.size() || Text[I] == '\r' || Text[I] == '\n';
}

std::string_view FileKindOf(std::string_view AHead) {
  for (const TSignature& S : Signatures)
    if (AHead.starts_with(S.Start)) return S.Kind;
  if (StartsWithDWGVersion(AHead)) return "a DWG drawing";
  // A bitmap file header keeps four zero bytes after its size.
  if (AHead.size() >= 10 && AHead.starts_with("BM") &&
      AHead.substr(6, 4) == std::string_view("\0\0\0\0", 4))
    return "a BMP picture";
  const std::string_view Text = SkipBomAndBlanks(AHead);
  if (Text.starts_with("<")) {
    // The tag is searched for in all the bytes given, because an XML declaration or a comment may
    // precede it.
    if (Text.find("<svg") != std::string_view::npos) return "an SVG drawing";
    if (Text.starts_with("<?xml")) return "an XML file";
  }
  // StartsWithGroupCode accepts blank data, so emptiness is ruled out first; a blank file has no
  // known kind.
  if (!Text.empty() && StartsWithGroupCode(Text)) return "a DXF drawing";
  return {};
}

std::string NotAFileOf(std::string_view AHead, std::string_view AFormat) {
  const std::string_view Kind = FileKindOf(AHead);
  if (Kind.empty()) return "the file is not a " + std::string(AFormat) + " file";
  return "the file is " + std::string(Kind) + ", not a " + std::string(AFormat) + " file";
}

std::string PrintableText(std::string_view AText, size_t AMax) {
  if (!IsValidUtf8(AText)) return {};
  size_t Count = 0, CutAt = AText.size();
  for (size_t Pos = 0; Pos < AText.size();) {
    // With AMax 3, "abcd" is cut at byte 3 and gives "abc...", while "abc" ends before the test is
    // met and stays whole. The loop goes on past the cut, so a control character further on still
    // rejects the text.
    if (Count++ == AMax) CutAt = Pos;
    const char32_t C = Utf8Next(AText, Pos);
    if ((C < 0x20 && C != '\t') || (C >= 0x7F && C < 0xA0) || C == 0xFFFD) return {};
  }
  if (CutAt == AText.size()) return std::string(AText);
  return std::string(AText.substr(0, CutAt)) + "...";
}

std::string QuotedOrHexBytes(std::string_view ABytes) {
  if (std::all_of(ABytes.begin(), ABytes.end(), [](char C) { return C >= 0x20 && C < 0x7F; }))
    return "\"" + std::string(ABytes) + "\"";
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string R = "bytes";
  for (const char C : ABytes.substr(0, 8)) {
    R += ' ';
    // The cast to unsigned keeps the table index in 0..15 for bytes above 7F: 89 gives "8" and
    // "9".
    R += Hex[uint8_t(C) >> 4];
    R += Hex[uint8_t(C) & 15];
  }
  return R;
}
