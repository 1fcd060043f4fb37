#pragma once
// The characters of the tolerant grammar, shared by the parser and the quick scan of a text.
#include <cstddef>
#include <string_view>

#include "foundation/kvXMLData.h"

namespace kvxml {

inline bool IsLetter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

inline bool IsNameChar(char C) {
  return IsLetter(C) || (C >= '0' && C <= '9') || C == '-' || C == ':' || C == '_';
}

// The end of the name that starts at Pos.
inline size_t NameEnd(std::string_view B, size_t Pos) {
  while (Pos < B.size() && IsNameChar(B[Pos]))
    ++Pos;
  return Pos;
}

inline void SkipWhiteSpace(std::string_view B, size_t& Pos) {
  while (Pos < B.size() && IsWhiteSpaceChar(B[Pos]))
    ++Pos;
}

} // namespace kvxml
