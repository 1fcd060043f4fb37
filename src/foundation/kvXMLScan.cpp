/*
 * Walks XML text from one '<' to the next and reports elements, comments and processing
 * instructions to a visitor without building nodes. The main loop picks the kind of markup from
 * the characters after '<', and the tag helpers then move a shared position past attributes and
 * the closing '>'. A depth counter ties start and end tags together. Text the walk cannot follow
 * ends it with false, after the visitor may already have had calls.
 */
#include "foundation/kvXMLScan.h"

#include <cstring>

#include "foundation/kvXMLGrammarChars.h"
#include "foundation/kvXMLParser.h"
#include "platform/Text.h"

namespace {

using kvxml::IsLetter;
using kvxml::NameEnd;
using kvxml::SkipWhiteSpace;

// '=' and a quoted value after a name, as the parser reads them; false for a quote left open.
bool SkipAttributeValue(std::string_view B, size_t& Pos, std::string_view* AValue) {
  SkipWhiteSpace(B, Pos);
  if (Pos >= B.size() || B[Pos] != '=') return true;
  ++Pos;
  SkipWhiteSpace(B, Pos);
  // An unquoted value is no error: Pos stays on its first character and SkipTag steps through it.
  // For ="ab" with '=' at 0, Close is 4, the value is the two characters from 2, and Pos ends at
  // 5.
  if (Pos >= B.size() || !IsQuoteChar(B[Pos])) return true;
  const size_t Close = B.find(B[Pos], Pos + 1);
  if (Close == std::string_view::npos) return false;
  if (AValue) *AValue = B.substr(Pos + 1, Close - Pos - 1);
  Pos = Close + 1;
  return true;
}

// The rest of a tag from the end of its name, up to and past '>'. AClosed: a '/' in the tag.
// AEncoding receives the value of an "encoding" attribute.
bool SkipTag(std::string_view B, size_t& Pos, bool& AClosed, std::string_view* AEncoding) {
  AClosed = false;
  if (!SkipAttributeValue(B, Pos, nullptr)) return false;
  while (Pos < B.size()) {
    const char C = B[Pos];
    // A '/' counts anywhere in the tag outside a quoted value, so <a / b="1"> is closed but <a
    // b="x/y"> is not.
    if (C == '/') {
      AClosed = true;
      ++Pos;
    } else if (C == '>') {
      ++Pos;
      return true;
    } else if (IsLetter(C)) {
      const size_t Start = Pos;
      Pos = NameEnd(B, Pos + 1);
      const bool Encoding = AEncoding && Utf8SameText(B.substr(Start, Pos - Start), "encoding");
      if (!SkipAttributeValue(B, Pos, Encoding ? AEncoding : nullptr)) return false;
    } else {
      ++Pos;
    }
  }
  return false;
}

} // namespace

bool ScanXMLElements(std::string_view B, TkvXMLScanVisitor& AVisitor) {
  int32_t Depth = 0;
  size_t Pos = 0;
  bool Closed = false;
  while (Pos < B.size()) {
    const void* Lt = std::memchr(B.data() + Pos, '<', B.size() - Pos);
    if (!Lt) break;
    Pos = size_t(static_cast<const char*>(Lt) - B.data());
    // Two characters must follow '<', which lets the branches below read B[Pos + 2] unchecked.
    if (Pos + 2 >= B.size()) return false;
    const char C = B[Pos + 1];
    if (IsLetter(C)) {
      const size_t NameStop = NameEnd(B, Pos + 2);
      const std::string_view Name = B.substr(Pos + 1, NameStop - Pos - 1);
      Pos = NameStop;
      if (!SkipTag(B, Pos, Closed, nullptr)) return false;
      AVisitor.Element(Name, Depth);
      if (Closed) {
        AVisitor.ElementEnd(Depth);
      } else {
        if (Depth >= TkvParser::MaxNestingDepth) return false;
        ++Depth;
      }
    } else if (C == '/' && IsLetter(B[Pos + 2])) {
      // Any end tag ends the element open last.
      Pos = NameEnd(B, Pos + 3);
      if (Depth == 0 || !SkipTag(B, Pos, Closed, nullptr)) return false;
      // Decrementing first gives the end the depth its element was reported with: <a><b></b></a>
      // yields 0, 1, then ends 1, 0.
      AVisitor.ElementEnd(--Depth);
    } else if (C == '?' && IsLetter(B[Pos + 2])) {
      Pos = NameEnd(B, Pos + 3);
      std::string_view Encoding;
      if (!SkipTag(B, Pos, Closed, &Encoding)) return false;
      int32_t CodePage = 0;
      if (GetCodePageByName(Encoding, CodePage) && uint32_t(CodePage) != CP_UTF8) return false;
      AVisitor.OtherNode(Depth);
    } else if (C == '!' && B.compare(Pos + 2, 2, "--") == 0) {
      const size_t End = B.find("-->", Pos + 4);
      if (End == std::string_view::npos) return false;
      Pos = End + 3;
      AVisitor.OtherNode(Depth);
    } else {
      return false;
    }
  }
  return Depth == 0;
}
