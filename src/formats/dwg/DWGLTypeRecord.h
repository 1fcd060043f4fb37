#pragma once
// An LTYPE table entry of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h): the
// elements' angles in radians, as stored. The text area holds the elements' texts; a text
// element's shape number is where its text starts. Each element's text style is a handle of the
// handle stream, which stays with the caller.
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

// The size of the text area before R2007, in bytes.
constexpr size_t cdwgLTypeTextAreaSize = 256;

struct TdwgLTypeElementFields {
  double Dash = 0;
  int32_t ShapeNumber = 0;
  double XOffset = 0, YOffset = 0;
  double Scale = 0;
  double Rotation = 0;
  int32_t ComplexType = 0;
};

struct TdwgLTypeFields {
  std::string Description;
  double PatternLength = 0;
  int32_t Alignment = 65;
  int32_t Count = 0;
  std::vector<TdwgLTypeElementFields> Elements;
  std::vector<uint8_t> TextArea;
};

template <class IO> void DescribeLType(IO& io, TdwgLTypeFields& F) {
  io.T("Description", 3, F.Description);
  io.BD("PatternLength", 40, F.PatternLength);
  io.RC("Alignment", 72, F.Alignment);
  io.RC("Count", 73, F.Count);
  // Each element takes at least 138 bits.
  io.Sized(F.Elements, F.Count, 138);
  bool Texts = !io.From(acR2007);
  for (TdwgLTypeElementFields& E : F.Elements) {
    io.BD("Dash", 49, E.Dash);
    io.BS("ShapeNumber", 75, E.ShapeNumber);
    io.RD("XOffset", 44, E.XOffset);
    io.RD("YOffset", 45, E.YOffset);
    io.BD("Scale", 46, E.Scale);
    io.BD("Rotation", 50, E.Rotation);
    io.BS("ComplexType", 74, E.ComplexType);
    Texts = Texts || (E.ComplexType & 2);
  }
  // 256 bytes before R2007; from R2007 512 bytes of UTF-16, only when an element has a text.
  if (Texts) io.Bytes("TextArea", 0, F.TextArea, io.From(acR2007) ? 512 : cdwgLTypeTextAreaSize);
}
