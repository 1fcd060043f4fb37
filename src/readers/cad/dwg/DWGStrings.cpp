/*
 * Turns length-prefixed text at a bit cursor into UTF-8. Each reader class takes the length first
 * and passes it to the 8-bit or the UTF-16 helper; the Parse classes send the result on through
 * the escape decoder. Every read moves the shared cursor, so the parts of a text must be read in
 * stored order.
 */
#include "readers/cad/dwg/DWGStrings.h"

#include <string_view>
#include <vector>

#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvNumberTextEdit.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGBits.h"

namespace {

void DropTrailingNul(std::string& S) {
  if (!S.empty() && S.back() == '\0') S.pop_back();
}

std::string ReadCodePageText(TdwgBitCursor& C, int32_t ALength, uint16_t ACodePage) {
  if (ALength <= 0) return {};
  const std::vector<uint8_t> Bytes = C.ReadBytes(ALength);
  std::string S;
  CodePageToWideString(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()),
                       ACodePage, S);
  DropTrailingNul(S);
  return S;
}

std::string ReadWideText(TdwgBitCursor& C, int32_t ALength) {
  if (ALength <= 0) return {};
  // ALength counts 16-bit units: 5 units are checked as 80 bits before the string is sized.
  std::u16string W(C.CheckCount(ALength, 16), u'\0');
  for (char16_t& Unit : W)
    Unit = char16_t(uint16_t(C.ReadRS()));
  if (W.back() == u'\0') W.pop_back();
  return Utf16ToUtf8(W);
}

std::string DecodeEscapes(const std::string& S) {
  std::string R;
  DecodeUnicodeEscapes(S, 3, R);
  return R;
}

} // namespace

uint16_t TdwgStringReader::GetCodePage() {
  return FCodePage;
}

int32_t TdwgStringReader::ReadShortLength() {
  return Cursor().ReadRS();
}

int32_t TdwgStringReader::ReadLength() {
  return Cursor().ReadBS();
}

// Not a plain getter: each call consumes a byte from the cursor.
uint16_t TdwgAnsiStringReader::GetCodePage() {
  return uint16_t(DWGCodePageIndexToCP(Cursor().ReadRC(), FCodePage));
}

std::string TdwgAnsiStringReader::ReadText() {
  const int32_t N = ReadLength();
  return ReadCodePageText(Cursor(), N, FCodePage);
}

std::string TdwgAnsiStringReader::ReadExtText() {
  // Length and code page go into locals because C++ leaves the order of argument evaluation open.
  const int32_t N = ReadShortLength();
  const uint16_t CodePage = GetCodePage();
  return ReadCodePageText(Cursor(), N, CodePage);
}

std::string TdwgWideStringReader::ReadText() {
  return ReadWideText(Cursor(), ReadLength());
}

std::string TdwgWideStringReader::ReadExtText() {
  return ReadWideText(Cursor(), ReadShortLength());
}

std::string TdwgAnsiStringReaderParse::ReadText() {
  return DecodeEscapes(TdwgAnsiStringReader::ReadText());
}

std::string TdwgWideStringReaderParse::ReadText() {
  return DecodeEscapes(TdwgWideStringReader::ReadText());
}

std::string ReadText(TdwgStringReader& AStrings) {
  std::string S = AStrings.ReadText();
  ReplaceTextCI(S, "\t", "^I");
  ReplaceTextCI(S, "\n", "^J");
  // The readers above drop one NUL themselves, so "AB" stored with two still comes out as "AB".
  DropTrailingNul(S);
  return S;
}
