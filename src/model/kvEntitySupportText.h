#pragma once
// Text and name helpers shared by the text entities, the dimension generator and the loaders.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/TTFGlyph.h"

class TkvDXFConverter;
class TkvSHXFontList;

// AText with the engine-wide name=value replacements applied (names ignore letter case), then
// "%%d", "%%p" and "%%c" (any case) turned into the degree, plus-minus and diameter signs.
void ReplaceTextSpecialCodes(std::string_view AText, std::string& AResult);
// Keeps dimension texts readable: 0 when AHasText <= 0; (90, 180) turns by +180 and [180, 270]
// by -180 (degrees); other angles stay.
double NormalizeTextAngle(int32_t AHasText, double AAngle);
// 1-based position of the first AChar (a 16-bit character) in the text, 0 when absent.
int32_t PosOfChar(std::string_view AText, char16_t AChar);
// The dimension kind: the low three bits of a dimension's flags.
uint8_t GetDimensionKind(int32_t AFlags);
// "BYLAYER", "CONTINUOUS" and "BYBLOCK" in any letter case become upper case (True); other
// names, and the empty name, stay (False).
bool NormalizeLineTypeName(std::string& AName);
// IndexOfStrInArray with the default comparison.
int32_t IndexOfString(std::string_view AText, const std::vector<std::string>& AArray,
                      int32_t ALast);
// Begins with "http://" or "www." (letter case ignored).
bool IsWebPath(std::string_view AFileName);
// A local file that exists; network names ("//..." or "\\...") are never looked for.
bool IsLocalFileExists(const std::string& AFileName);

// What GetTextPolylines reads of a text.
struct TkvTextPolylineSource {
  std::string Text;
  std::u16string TextW; // the wide text; used when not empty
  std::string FontName; // TrueType face and style (a TmvFontStyles byte)
  uint8_t FontStyle = 0;
  TFMatrix Matrix = IdentityMatrix; // glyph-cache units to world
  bool WinFont = true;              // drawn with a TrueType font
  // The text's SHX strokes for the document's font list and code page; unset: none.
  std::function<void(TkvSHXFontList* AFonts, int32_t ACodePage, TkvPolyPolyline& AList)> SHXLines;
};
// The outlines of a text: 1 when SHX strokes were appended (the document uses SHX fonts and the
// text has no TrueType font); otherwise (also when the strokes came out empty) 2 when the glyph
// cache holds the text's face and style and its outlines were appended, else 0.
int32_t GetTextPolylines(TkvDXFConverter* ADocument, const TkvTextPolylineSource& AText,
                         TkvPolyPolyline& AList);
