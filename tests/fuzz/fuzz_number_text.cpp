// Number text and the "\U+" / "\M+" escapes of drawing text.
#include "foundation/kvEscapes.h"
#include "foundation/kvNumberText.h"
#include "fuzz/FuzzEntry.h"

#include <string>

// Feeds the same raw bytes to each parser and drops the results; the decoded text in S is encoded
// again. Nothing is caught, so an exception from these calls leaves the entry.
KV_FUZZ_ENTRY(fuzz_number_text) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  int32_t Code = 0;
  (void)ValDouble(Text, Code);
  (void)StrToFloatWithSep(Text, ',');
  (void)StrToFloatPrefix(Text, 0);
  (void)HexStrToHandle(Text, -1);
  std::string S;
  DecodeUnicodeEscapes(Text, 3, S);
  std::string Back;
  EncodeUnicodeEscapes(S, 1252, Back);
  CodePageToWideString(Text, 932, S);
  return 0;
}
