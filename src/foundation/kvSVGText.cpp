/*
 * Turns SVG attribute text into values: attribute names into ids, colour text into TColor,
 * separated lists into string lists, and Base64 text into bytes and back. Colours take a quick
 * path for plain hex and plain words, and a slower one that lower-cases the text and looks for an
 * rgb function or the first usable run. Node references travel inside text as short marked
 * placeholders, which GetXMLNodeListText swaps for the text of the nodes they name. For lists,
 * SetXMLListSeparator chooses the separator that SetXMLListText then splits by.
 */
#include "foundation/kvSVGText.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "foundation/kvStringLists.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "platform/Exception.h"
#include "platform/Numbers.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

// The position of a name is its TkvTagID, so the order must match that enumeration, and an
// insertion shifts the ids after it. Names are lower-case because GetSVGTagID lower-cases the text
// it looks up.
constexpr std::array<std::string_view, 61> TagNames = {"",
                                                       "cx",
                                                       "cy",
                                                       "r",
                                                       "rx",
                                                       "ry",
                                                       "style",
                                                       "x1",
                                                       "y1",
                                                       "x2",
                                                       "y2",
                                                       "x",
                                                       "y",
                                                       "dx",
                                                       "dy",
                                                       "points",
                                                       "width",
                                                       "height",
                                                       "d",
                                                       "pathlength",
                                                       "id",
                                                       "href",
                                                       "transform",
                                                       "viewbox",
                                                       "preserveaspectratio",
                                                       "class",
                                                       "clip-path",
                                                       "stroke",
                                                       "stroke-width",
                                                       "stroke-linecap",
                                                       "stroke-linejoin",
                                                       "stroke-miterlimit",
                                                       "stroke-dasharray",
                                                       "stroke-dashoffset",
                                                       "stroke-opacity",
                                                       "vector-effect",
                                                       "fill",
                                                       "fill-opacity",
                                                       "fill-rule",
                                                       "gradientunits",
                                                       "gradienttransform",
                                                       "spreadmethod",
                                                       "fx",
                                                       "fy",
                                                       "stop-color",
                                                       "stop-opacity",
                                                       "offset",
                                                       "patternunits",
                                                       "patterncontentunits",
                                                       "font",
                                                       "font-family",
                                                       "font-style",
                                                       "font-weight",
                                                       "font-size",
                                                       "font-variant",
                                                       "font-stretch",
                                                       "text-anchor",
                                                       "text-decoration",
                                                       "display",
                                                       "visibility",
                                                       "opacity"};

// Red is in the high byte. The entry "none" holds a value wider than 24 bits and is recognised by
// its name, so that number never reaches FromRRGGBB.
struct TColorWord {
  std::string_view Name;
  uint32_t RRGGBB;
};
// Sorted by name: the words of one first letter follow one another.
constexpr TColorWord ColorWords[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"none", 0x1FFFFFFF},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// The words of each first letter, a run of the sorted table: [Begin, End) by letter.
struct TColorWordRange {
  // End is one past the last word, so a byte suffices only while the table has fewer than 256
  // entries, which the static_assert below enforces.
  uint8_t Begin = 0, End = 0;
};
// Worked out at compile time from the table. The five words in "a" give [0, 5) and the eight in
// "b" give [5, 13); a letter without words keeps the empty range [0, 0).
constexpr std::array<TColorWordRange, 26> ColorWordRanges = [] {
  static_assert(std::size(ColorWords) < 256);
  std::array<TColorWordRange, 26> R{};
  for (size_t I = 0; I < std::size(ColorWords); ++I) {
    TColorWordRange& L = R[size_t(ColorWords[I].Name[0] - 'a')];
    // End is 0 until a letter is first met, then points just past its latest word, so the next
    // word of that letter must sit exactly there. A throw during constant evaluation stops the
    // build. Order within one letter is not checked, and the linear search does not need it.
    if (L.End != 0 && L.End != I) throw "colour words out of order"; // not a constant then
    if (L.End == 0) L.Begin = uint8_t(I);
    L.End = uint8_t(I + 1);
  }
  return R;
}();

// The colour word, lower-case; nullptr for none.
const TColorWord* FindColorWord(std::string_view AName) {
  // Only 'a' to 'z' have a range, so anything else must be turned away before the subtraction
  // forms an index. Upper-case words are not found; callers lower-case first.
  if (AName.empty() || AName[0] < 'a' || AName[0] > 'z') return nullptr;
  const TColorWordRange L = ColorWordRanges[size_t(AName[0] - 'a')];
  for (size_t I = L.Begin; I < L.End; ++I)
    if (ColorWords[I].Name == AName) return &ColorWords[I];
  return nullptr;
}

TColor FromRRGGBB(uint32_t V) {
  return RGB(uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V));
}

constexpr std::array<int8_t, 256> HexDigits = [] {
  std::array<int8_t, 256> T{};
  // -1 marks characters that are no hex digit, since 0 is a valid digit value.
  T.fill(-1);
  for (int I = 0; I < 10; ++I)
    T[size_t('0' + I)] = int8_t(I);
  for (int I = 0; I < 6; ++I)
    T[size_t('a' + I)] = T[size_t('A' + I)] = int8_t(10 + I);
  return T;
}();

int SvgHexDigit(char C) {
  // The cast to an unsigned byte keeps characters above 127 from becoming negative indexes where
  // char is signed.
  return HexDigits[uint8_t(C)];
}

uint8_t ColorComponent(std::string_view Item) {
  Item = TrimView(Item);
  double V = StrToDoubleDot(Item);
  if (!Item.empty() && Item.back() == '%') V = V * 255 / 100; // 2.55 per percent
  // Clamping comes before the narrowing cast, which would otherwise wrap 300 round to 44. A
  // percentage is scaled first, so 20% becomes 51 and 120% ends at 255.
  V = std::clamp(V, 0.0, 255.0);
  return uint8_t(Round(V));
}

TColor ParseRGBFunction(std::string_view Text) {
  size_t Open = Text.find('(');
  // The text starts at "rgb"; without a parenthesis the arguments are taken from just after those
  // three letters. A missing closing parenthesis is accepted too, and the rest of the text is
  // used.
  std::string_view Args = Open == std::string_view::npos ? Text.substr(3) : Text.substr(Open + 1);
  size_t Close = Args.find(')');
  if (Close != std::string_view::npos) Args = Args.substr(0, Close);
  std::vector<std::string_view> Items;
  // A single comma anywhere makes commas the only separators; otherwise blanks, tabs and slashes
  // separate.
  const bool Commas = Args.find(',') != std::string_view::npos;
  size_t Start = 0;
  // The loop runs one step past the last character, so that the end of the text closes the last
  // item.
  for (size_t i = 0; i <= Args.size(); ++i) {
    bool Sep = i == Args.size() ||
               (Commas ? Args[i] == ',' : (Args[i] == ' ' || Args[i] == '\t' || Args[i] == '/'));
    if (!Sep) continue;
    std::string_view Item = TrimView(Args.substr(Start, i - Start));
    // Between commas an empty item holds its place, so in "1,,3" the 3 remains blue. Between
    // blanks an empty item only means a run of separators and is dropped.
    if (Commas || !Item.empty()) Items.push_back(Item);
    Start = i + 1;
  }
  // Missing components are filled with empty items, so the three reads below stay in range. A
  // fourth item is kept but not read: "10 20 30 / 50%" uses 10, 20 and 30, and the alpha is
  // dropped.
  Items.resize(std::max<size_t>(Items.size(), 3));
  return RGB(ColorComponent(Items[0]), ColorComponent(Items[1]), ColorComponent(Items[2]));
}

TColor ParseHexColor(std::string_view Digits) {
  // "#rgb" and "#rgba" stand for doubled digits; "#rrggbbaa" carries an alpha that a TColor
  // cannot hold.
  if (Digits.size() == 4) Digits = Digits.substr(0, 3);
  if (Digits.size() == 8) Digits = Digits.substr(0, 6);
  if (Digits.size() != 3 && Digits.size() != 6) return clBlack;
  uint32_t V = 0;
  for (char C : Digits) {
    int D = SvgHexDigit(C);
    // Reached for runs such as "#12g", which the slower path of ParseSVGColor can pass on because
    // its runs take any letter.
    if (D < 0) return clBlack;
    V = V * 16 + uint32_t(D);
    // Each short digit is pushed twice: "f80" grows through 0xFF and 0xFF88 to 0xFF8800.
    if (Digits.size() == 3) V = V * 16 + uint32_t(D);
  }
  return FromRRGGBB(V);
}

// Lower-case letters without "rgb" among them.
bool IsPlainColorWord(std::string_view AText) {
  if (AText.empty()) return false;
  for (size_t I = 0; I < AText.size(); ++I) {
    const char C = AText[I];
    if (C < 'a' || C > 'z') return false;
    // Looks back from each 'b', so "rgb" is found anywhere in the text. Such text must go to
    // ParseRGBFunction, which this quick path would otherwise bypass.
    if (C == 'b' && I >= 2 && AText[I - 1] == 'g' && AText[I - 2] == 'r') return false;
  }
  return true;
}

// A lower-case run of letters and digits: a colour word, with or without "cl" before it.
TColor ColorOfWord(std::string_view ARun) {
  // "clred" is looked up as "red". No word in the table starts with "cl", so removing the prefix
  // cannot damage a plain colour word.
  if (ARun.size() > 2 && ARun.starts_with("cl")) ARun.remove_prefix(2);
  const TColorWord* W = FindColorWord(ARun);
  // An unknown word gives black, the same answer as malformed hex digits and text with no usable
  // run.
  if (!W) return clBlack;
  return W->Name == "none" ? clNone : FromRRGGBB(W->RRGGBB);
}

// The position of each character is its six-bit value. EnCode indexes this string directly and
// Decode builds its reverse table from it, so the two always agree.
const std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string_view GetSVGTagName(TkvTagID AID) {
  // The cast to size_t turns a negative id into a huge one, so a single comparison rejects ids
  // beyond either end and returns an empty view.
  return size_t(AID) < TagNames.size() ? TagNames[AID] : std::string_view();
}

TkvTagID GetSVGTagID(std::string_view AName) {
  // The table is in id order, so a copy sorted by name is built on the first call and kept for
  // binary searches. Each pair carries its id along through the sort.
  static const std::vector<std::pair<std::string_view, TkvTagID>> Sorted = [] {
    std::vector<std::pair<std::string_view, TkvTagID>> V;
    for (size_t i = 0; i < TagNames.size(); ++i)
      V.emplace_back(TagNames[i], TkvTagID(i));
    std::sort(V.begin(), V.end());
    return V;
  }();
  // No name in the table comes near 32 characters, so longer text is refused before a lower-cased
  // copy is made.
  if (AName.size() > 32) return idUndefined;
  std::string Key = AsciiLowerCase(AName);
  auto It = std::lower_bound(Sorted.begin(), Sorted.end(), std::string_view(Key),
                             [](const auto& E, std::string_view K) { return E.first < K; });
  // lower_bound returns the first name not below the key, which may be a different one, so
  // equality must still be checked. "viewBox" matches "viewbox".
  return It != Sorted.end() && It->first == Key ? It->second : idUndefined;
}

TColor ParseSVGColor(std::string_view AText) {
  // The usual forms read straight: "#" and hex digits, and a lower-case word. Either is its own
  // lower-cased run and holds no "rgb" (a hex digit is no 'r' or 'g').
  if (!AText.empty() && AText.front() == '#') {
    // Text with anything else after the "#", such as "#fff;", falls through to the slower path,
    // which cuts out the run "#fff". A lone "#" passes this test and comes back black, having no
    // digits.
    if (std::all_of(AText.begin() + 1, AText.end(), [](char C) { return SvgHexDigit(C) >= 0; }))
      return ParseHexColor(AText.substr(1));
  } else if (IsPlainColorWord(AText))
    return ColorOfWord(AText);
  // Colour values are short: lower-cased on the stack.
  char Buffer[64];
  // Declared outside the branch because Lower is only a view and would dangle if the string ended
  // with the else block.
  std::string Long;
  std::string_view Lower;
  if (AText.size() <= sizeof(Buffer)) {
    // Only the letters A to Z change and the length stays the same, so a position found in Lower
    // is also valid in AText.
    std::transform(AText.begin(), AText.end(), Buffer,
                   [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; });
    Lower = std::string_view(Buffer, AText.size());
  } else {
    Long = AsciiLowerCase(AText);
    Lower = Long;
  }
  size_t RGBPos = Lower.find("rgb");
  // The function form is looked for before any run is cut, since in "rgb(1,2,3)" the first run
  // would be just "rgb", which is no colour word and would give black.
  if (RGBPos != std::string::npos) return ParseRGBFunction(std::string_view(AText).substr(RGBPos));
  size_t B = 0;
  auto InRun = [](char C) { return C == '#' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z'); };
  // Skips quotes, blanks and other leading marks, so that "'Red'" yields the run "red". What
  // follows the first run is ignored.
  while (B < Lower.size() && !InRun(Lower[B]))
    ++B;
  size_t E = B;
  while (E < Lower.size() && InRun(Lower[E]))
    ++E;
  std::string_view Run = Lower.substr(B, E - B);
  if (Run.empty()) return clBlack;
  if (Run.front() == '#') return ParseHexColor(Run.substr(1));
  return ColorOfWord(Run);
}

void SetXMLListSeparator(TkvStringList& AList, std::string_view AText,
                         std::string_view ASeparator) {
  // Empty text keeps the requested separator. Otherwise a separator that does not occur gives way
  // to a comma if there is one, and then to a blank: with ";" requested, "10,20" splits at the
  // comma and "10 20" at the blank.
  if (AText.empty() || AText.find(ASeparator) != std::string_view::npos)
    AList.SetLineBreak(std::string(ASeparator));
  else if (ASeparator != "," && AText.find(',') != std::string_view::npos)
    AList.SetLineBreak(",");
  else
    AList.SetLineBreak(" ");
}

void SetXMLListText(TkvStringList& AList, std::string_view AText) {
  AList.Clear();
  // The list's own line break serves as the separator, so SetXMLListSeparator or another caller
  // must have set it beforehand. An empty one would match at every position and never move the
  // loop below forward, so that case stores the text whole.
  const std::string Sep = AList.GetLineBreak();
  if (AText.empty()) return;
  const bool Space = Sep == " ";
  if (Sep.empty()) {
    AList.Add(std::string(AText));
    return;
  }
  size_t Start = 0;
  while (true) {
    size_t P = AText.find(Sep, Start);
    std::string_view Item = AText.substr(Start, P == std::string_view::npos ? P : P - Start);
    // Blanks may repeat, so empty items between them are dropped. With other separators they are
    // kept: "a,,b" gives three items, and "a," gives "a" and an empty one.
    if (!(Space && Item.empty())) AList.Add(std::string(Item));
    if (P == std::string_view::npos) break;
    Start = P + Sep.size();
  }
}

void XMLNodeRefPlaceholder(uint64_t AIndex, std::string& S) {
  // Id 255 becomes \x01 \x02 F F \x01. Splitting text at \x01 leaves an item that starts with
  // \x02, which is the mark IsXMLNodeRefPlaceholder tests for; the complete string, still with its
  // leading \x01, does not pass that test.
  S = "\x01\x02" + IntToHex(AIndex, 1) + "\x01";
}

std::string XMLNodeRefPlaceholder(const TkvNodeSample* ANode) {
  std::string S;
  // A null node is written as id 0 rather than being refused.
  XMLNodeRefPlaceholder(ANode ? ANode->GetRefId() : 0, S);
  return S;
}

bool IsXMLNodeRefPlaceholder(std::string_view AText) {
  return !AText.empty() && AText.front() == '\x02';
}

TkvNodeSample* FindXMLNodeByRef(std::string_view AText) {
  // GetXMLNodeListText hands over items that still start with \x02, so the trimming must take that
  // mark off before the digits can be read.
  std::string_view T = TrimView(AText);
  if (T.empty()) return nullptr;
  uint64_t Id = 0;
  // The "$" makes the digits read as hexadecimal, matching the IntToHex that wrote them. Text that
  // is no number gives nullptr.
  if (!TryStrToUInt64("$" + std::string(T), Id)) return nullptr;
  // The cast is unchecked, so an id looked up here must come from a TkvNodeSample and not from
  // some other registered object.
  return static_cast<TkvNodeSample*>(FindPointerByRefId(Id));
}

void GetXMLNodeListText(const TkvStringList& AList, std::string& AText) {
  AText.clear();
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const std::string& Item = AList[i];
    if (IsXMLNodeRefPlaceholder(Item)) {
      // A placeholder whose node cannot be found falls through and is appended as it stands, mark
      // included. Items are joined without any separator.
      if (TkvNodeSample* Node = FindXMLNodeByRef(Item)) {
        AText += Node->GetText();
        continue;
      }
    }
    AText += Item;
  }
}

void TkvBase64::EnCode(TStream& AInStream, TStream& AOutStream) {
  // 510 is a multiple of 3, so a full block turns into 680 characters without padding and the next
  // block can continue directly after it.
  uint8_t In[510];
  std::string Out;
  // The column count lives outside the read loop, so lines stay 76 characters long across blocks.
  // The break follows the 76th character at once, so 57 input bytes end with a line break.
  int Col = 0;
  auto Put = [&](char C) {
    Out += C;
    if (++Col == 76) {
      Out += "\r\n";
      Col = 0;
    }
  };
  while (true) {
    int64_t N = AInStream.Read(In, sizeof(In));
    if (N <= 0) break;
    Out.clear();
    for (int64_t i = 0; i < N; i += 3) {
      // Three bytes are packed into 24 bits and cut into four six-bit values: "Man" becomes
      // "TWFu". Bytes past the end count as zero bits and their characters become "=", so "M"
      // alone gives "TQ==".
      uint32_t B = uint32_t(In[i]) << 16;
      if (i + 1 < N) B |= uint32_t(In[i + 1]) << 8;
      if (i + 2 < N) B |= In[i + 2];
      Put(Base64Alphabet[(B >> 18) & 63]);
      Put(Base64Alphabet[(B >> 12) & 63]);
      Put(i + 1 < N ? Base64Alphabet[(B >> 6) & 63] : '=');
      Put(i + 2 < N ? Base64Alphabet[B & 63] : '=');
    }
    AOutStream.WriteString(Out);
    // A short read is taken as the end of the input. Only a short block can produce padding, so
    // "=" appears nowhere but at the end.
    if (N < int64_t(sizeof(In))) break;
  }
}

void TkvBase64::Decode(std::string_view AStr, const TkvStringList* AStrs, TStream* S) {
  static const std::array<int8_t, 256> Values = [] {
    std::array<int8_t, 256> V;
    V.fill(-1);
    for (size_t i = 0; i < Base64Alphabet.size(); ++i)
      V[uint8_t(Base64Alphabet[i])] = int8_t(i);
    return V;
  }();
  std::vector<uint8_t> Bytes;
  uint32_t Acc = 0;
  int Have = 0;
  auto Feed = [&](std::string_view Text) {
    for (char C : Text) {
      int8_t V = Values[uint8_t(C)];
      // Line breaks, blanks and "=" are all skipped, so padding does not stop the decoding; the
      // leftover count after the loop decides the last bytes.
      if (V < 0) continue;
      // Acc and Have persist between calls of Feed, so a group of four characters may be split
      // across two strings of the list.
      Acc = (Acc << 6) | uint32_t(V);
      if (++Have == 4) {
        Bytes.push_back(uint8_t(Acc >> 16));
        Bytes.push_back(uint8_t(Acc >> 8));
        Bytes.push_back(uint8_t(Acc));
        Acc = 0;
        Have = 0;
      }
      // Bytes arrive in threes, so the buffer is written out at exactly 3072 and stays small
      // however long the text is.
      if (S && Bytes.size() >= 3072) {
        S->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        Bytes.clear();
      }
    }
  };
  // A list with at least one string takes precedence and AStr is then ignored; a null or empty
  // list makes AStr the source.
  if (AStrs && AStrs->Count() > 0)
    for (int32_t i = 0; i < AStrs->Count(); ++i)
      Feed((*AStrs)[i]);
  else
    Feed(AStr);
  if (Have == 2 || Have == 1) {
    // Two characters hold 12 bits, of which the top 8 are the byte: "TQ" gives 1232, and shifted
    // right by 4 that is 77, "M". A single character supplies only the upper six bits of a byte.
    Bytes.push_back(uint8_t(Have == 2 ? Acc >> 4 : Acc << 2));
  } else if (Have == 3) {
    // Three characters hold 18 bits, that is two bytes and two spare bits: "TWE" gives 77 and 97,
    // "Ma". The casts cut off the higher bits.
    Bytes.push_back(uint8_t(Acc >> 10));
    Bytes.push_back(uint8_t(Acc >> 2));
  }
  // Writes what remained below the 3072 mark, together with the bytes of an incomplete last group.
  if (S && !Bytes.empty()) S->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

void Base64EncodeStream(TStream& AInStream, TStream& AOutStream) {
  TkvBase64().EnCode(AInStream, AOutStream);
}

void DecodeBase64ToStream(std::string_view AStr, const TkvStringList* AStrs, TStream* AStream) {
  TkvBase64().Decode(AStr, AStrs, AStream);
}
