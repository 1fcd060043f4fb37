#pragma once
// The grammars of SVG attribute values: keywords, numbers and number lists, transforms, view
// boxes, references, font families, style sheets and path data.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/MVFont.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"

class TkvSVGPath;

// Keyword codes (values lower-cased and trimmed first).
uint8_t ParseLineCap(std::string_view AValue);
uint8_t ParseLineJoin(std::string_view AValue);
uint8_t ParseFillRule(std::string_view AValue);
uint8_t ParseVectorEffect(std::string_view AValue);
uint8_t ParseVisibility(std::string_view AValue);
uint8_t ParseTextAnchor(std::string_view AValue);
uint8_t ParseFontVariant(std::string_view AValue);
// 255 for a word outside the table.
uint8_t ParseDisplay(std::string_view AValue);
uint8_t ParseFontStretch(std::string_view AValue);
// normal 400, bold 700, bolder 900, lighter 100, else the number.
double ParseFontWeight(std::string_view AValue);
TmvFontStyles ParseFontStyle(std::string_view AValue);
// Bits: underline 1, overline 2, line-through 4, blink 8.
uint8_t ParseTextDecoration(std::string_view AValue);
// Align (0 none, 1 xMinYMin .. 9 xMaxYMax; 5 by default) + 10 for slice.
uint8_t ParsePreserveAspectRatio(std::string_view AValue);

// The numbers of a list: separated by white space or commas, or by the sign that starts the
// next number ("1-2" is 1, -2); "1E3" is 1000. Characters that cannot start a number are
// skipped.
std::vector<double> ScanSVGNumbers(std::string_view AText);
// The id inside url(#id); empty without one.
std::string ParseURL(std::string_view AValue);
// The same id as a view into AValue.
std::string_view URLTarget(std::string_view AValue);
// "#id" gives "id"; anything else stays.
std::string HRefToID(std::string_view AValue);
// The transform list combined (the first function acts last, as SVG writes them); unknown
// functions and wrong argument counts leave the result unchanged.
TFMatrix ParseTransform(std::string_view AValue);
// "w h" or "x y w h"; all zero for another count.
TkvViewBox ParseViewBox(std::string_view AValue);
// The first family, without quotes, XML entities replaced.
std::string ParseFontFamily(std::string_view AValue);

// Removes XML and C comments from a style sheet.
void StripStyleComments(std::string& AText);
// Every rule of the sheet: one call per selector of a rule's list, in sheet order. "rect.red"
// is the class selector ".red".
void ParseStyleSheet(std::string_view AText,
                     const std::function<void(const std::string& ASelector,
                                              const std::string& ADeclarations)>& AProc);

// The commands of path data appended to the path. Numbers before the first command feed it;
// numbers after a close are dropped; arc flags are single characters.
void ParsePathData(std::string_view AData, TkvSVGPath& APath);
