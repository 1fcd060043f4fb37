/*
 * Turns an offset into a line and column and builds the text that readers put into error messages.
 * The place strings are empty or begin with a space, so they can follow a message directly.
 */
#include "platform/ReadPlace.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/ReplacingFile.h"
#include "platform/Text.h"

namespace {

std::string InFile(std::string_view AName) {
  return AName.empty() ? std::string() : " in \"" + std::string(AName) + "\"";
}

} // namespace

TTextPlace TextPlaceAt(std::string_view AText, size_t AOffset) {
  AOffset = std::min(AOffset, AText.size());
  const std::string_view Before = AText.substr(0, AOffset);
  // LF ends a line, and so does a CR that no LF follows (searched for apart: most texts have none).
  TTextPlace P{1 + int64_t(std::count(Before.begin(), Before.end(), '\n')), 1};
  size_t LineStart = Before.rfind('\n') + 1; // 0 without one
  // The next byte is looked up in AText, not in Before: with an offset between CR and LF the CR
  // must not count as a line end of its own.
  for (size_t Cr = Before.find('\r'); Cr != std::string_view::npos; Cr = Before.find('\r', Cr + 1))
    if (Cr + 1 == AText.size() || AText[Cr + 1] != '\n') {
      ++P.Line;
      LineStart = std::max(LineStart, Cr + 1);
    }
  const std::string_view Line = Before.substr(LineStart);
  P.Column = int64_t(IsValidUtf8(Line) ? Utf8CharCount(Line) : Line.size()) + 1;
  return P;
}

std::string ReadSourceName(TStream& AStream) {
  return ExtractFileName(StreamFileName(AStream));
}

std::string LinePlace(std::string_view AName, TTextPlace APlace) {
  std::string S = InFile(AName);
  if (APlace.Line <= 0) return S;
  S += " at line " + std::to_string(APlace.Line);
  if (APlace.Column > 0) S += ", column " + std::to_string(APlace.Column);
  return S;
}

std::string OffsetPlace(std::string_view AName, int64_t AOffset, std::string_view APart) {
  std::string S = InFile(AName) + " at offset " + std::to_string(AOffset);
  if (!APart.empty()) S += " of \"" + std::string(APart) + "\"";
  return S;
}
