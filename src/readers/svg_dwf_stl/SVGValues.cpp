/*
 * Converts the text of SVG attributes and style sheets into codes, numbers, matrices, names and
 * path commands. Keyword attributes share one table lookup, and transforms and view boxes share
 * one lenient number scanner, while path data has its own single pass that feeds commands to a
 * path. Malformed input raises no error: unknown words give a fallback code, and unusable pieces
 * are skipped so the rest still counts. The functions keep no state between calls.
 */
#include "readers/svg_dwf_stl/SVGValues.h"

#include <array>
#include <cmath>
#include <memory_resource>

#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvXMLData.h"
#include "platform/Text.h"
#include "readers/svg_dwf_stl/SVGPath.h"

namespace {

std::string Keyword(std::string_view AValue) {
  return AsciiLowerCase(TrimView(AValue));
}

// The whole value has to match, after trimming and lowering its case, so the names in the tables
// must be lower case. Anything else gives AOtherwise.
uint8_t Exact(std::string_view AValue,
              std::initializer_list<std::pair<const char*, uint8_t>> ATable, uint8_t AOtherwise) {
  const std::string K = Keyword(AValue);
  for (const auto& [Name, Code] : ATable)
    if (K == Name) return Code;
  return AOtherwise;
}

bool IsSeparator(char C) {
  return C == ' ' || C == ',' || C == '\t' || C == '\n' || C == '\r';
}

// One number at APos (leading separators skipped); false at the end or before a character
// that cannot start a number (APos stays on it).
bool NextNumber(std::string_view S, size_t& APos, double& AValue) {
  while (APos < S.size() && IsSeparator(S[APos]))
    ++APos;
  // A lone sign or dot is no number.
  return APos < S.size() && ReadNumberAt(S, APos, AValue);
}

// A character of path data: its command's code (1 to 19), -1 for a separator, 0 for anything
// else (a number's start among them).
constexpr std::array<int8_t, 256> cPathChars = [] {
  std::array<int8_t, 256> T{};
  for (const char C : {' ', ',', '\t', '\n', '\r'})
    T[uint8_t(C)] = -1;
  T['Z'] = T['z'] = 1;
  // Codes go up in pairs, the absolute command even and the relative one odd: M 2, m 3, L 4, l 5,
  // up to T 18, t 19. ParsePathData tests for 2, 3, 10 and 11, so the order of the letters must
  // not change.
  int8_t Code = 2;
  for (const char C : {'M', 'L', 'C', 'Q', 'A', 'H', 'V', 'S', 'T'}) {
    T[uint8_t(C)] = Code++;
    T[uint8_t(C - 'A' + 'a')] = Code++;
  }
  return T;
}();

TFMatrix TranslationMatrix(double X, double Y) {
  return MakeTranslationMatrix(X, Y, 0);
}

// AName is expected in lower case, hence "skewx". A known name with the wrong number of arguments
// is refused like an unknown one, and M is then left untouched.
bool TransformFunction(const std::string& AName, const std::vector<double>& A, TFMatrix& M) {
  const size_t N = A.size();
  if (AName == "matrix" && N == 6) {
    M = MakeAffineMatrix2D(A[0], A[1], A[2], A[3], A[4], A[5]);
  } else if (AName == "rotate" && N == 1) {
    M = MakeRotationMatrixZ(A[0]);
  } else if (AName == "rotate" && N == 3) {
    // A turn about a point: move the point to the origin, turn, and move back, so rotate(90 10 0)
    // leaves (10, 0) where it is.
    M = MultiplyMatrices2D(
        TranslationMatrix(A[1], A[2]),
        MultiplyMatrices2D(MakeRotationMatrixZ(A[0]), TranslationMatrix(-A[1], -A[2])));
  } else if (AName == "scale" && N == 1) {
    M = MakeUniformScaleMatrix(A[0]);
  } else if (AName == "scale" && N == 2) {
    M = MakeScaleMatrix(A[0], A[1], 1);
  } else if (AName == "skewx" && N == 1) {
    M = MakeSkewMatrix(A[0], 0);
  } else if (AName == "skewy" && N == 1) {
    M = MakeSkewMatrix(0, A[0]);
  } else if (AName == "translate" && (N == 1 || N == 2)) {
    // A missing second value means no move in Y.
    M = TranslationMatrix(A[0], N == 2 ? A[1] : 0);
  } else
    return false;
  return true;
}

} // namespace

// In this group of parsers 0 is the SVG default, here butt, and stands for unknown words as well.
uint8_t ParseLineCap(std::string_view AValue) {
  return Exact(AValue, {{"round", 1}, {"square", 2}}, 0);
}
uint8_t ParseLineJoin(std::string_view AValue) {
  return Exact(AValue, {{"round", 1}, {"bevel", 2}}, 0);
}
uint8_t ParseFillRule(std::string_view AValue) {
  return Exact(AValue, {{"evenodd", 1}}, 0);
}
uint8_t ParseVectorEffect(std::string_view AValue) {
  return Exact(AValue, {{"non-scaling-stroke", 1}}, 0);
}
uint8_t ParseVisibility(std::string_view AValue) {
  return Exact(AValue, {{"hidden", 1}, {"collapse", 2}}, 0);
}
// TkvSVGText::BuildEntities relies on these codes: 0 leaves the text in place, 1 shifts it by half
// its width and 2 by all of it.
uint8_t ParseTextAnchor(std::string_view AValue) {
  return Exact(AValue, {{"middle", 1}, {"end", 2}}, 0);
}
uint8_t ParseFontVariant(std::string_view AValue) {
  return Exact(AValue, {{"small-caps", 1}}, 0);
}
// 255 marks an unknown word, since 0 is already the code of "inline".
uint8_t ParseDisplay(std::string_view AValue) {
  return Exact(AValue,
               {{"inline", 0},
                {"block", 1},
                {"list-item", 2},
                {"run-in", 3},
                {"compact", 4},
                {"marker", 5},
                {"table", 6},
                {"inline-table", 7},
                {"table-row-group", 8},
                {"table-header-group", 9},
                {"table-footer-group", 10},
                {"table-row", 11},
                {"table-column-group", 12},
                {"table-column", 13},
                {"table-cell", 14},
                {"table-caption", 15},
                {"none", 16}},
               255);
}
uint8_t ParseFontStretch(std::string_view AValue) {
  return Exact(AValue,
               {{"normal", 0},
                {"wider", 1},
                {"narrower", 2},
                {"ultra-condensed", 3},
                {"extra-condensed", 4},
                {"condensed", 5},
                {"semi-condensed", 6},
                {"semi-expanded", 7},
                {"expanded", 8},
                {"extra-expanded", 9},
                {"ultra-expanded", 10}},
               255);
}

// The relative words get fixed weights and do not look at the parent's weight; any other value is
// read as a number.
double ParseFontWeight(std::string_view AValue) {
  const std::string K = Keyword(AValue);
  if (K == "normal") return 400;
  if (K == "bold") return 700;
  if (K == "bolder") return 900;
  if (K == "lighter") return 100; // lighter than normal, not the heaviest
  return StrToDoubleDot(K);
}

// The words are searched for inside the value, so "bold italic" sets both styles.
TmvFontStyles ParseFontStyle(std::string_view AValue) {
  const std::string K = Keyword(AValue);
  TmvFontStyles R;
  const std::pair<const char*, TmvFontStyle> Words[] = {
      {"bold", fmBold},           {"italic", fmItalic},       {"underline", fmUnderline},
      {"strikeout", fmStrikeOut}, {"condensed", fmCondensed}, {"upward", fmUpward},
      {"downward", fmDownward}};
  for (const auto& [W, S] : Words)
    if (K.find(W) != std::string::npos) R.Include(S);
  return R;
}

// A bit mask, as several words may stand together: "underline line-through" gives 1 + 4 = 5.
uint8_t ParseTextDecoration(std::string_view AValue) {
  const std::string K = Keyword(AValue);
  if (K == "none") return 0;
  uint8_t R = 0;
  if (K.find("underline") != std::string::npos) R |= 1;
  if (K.find("overline") != std::string::npos) R |= 2;
  if (K.find("line-through") != std::string::npos) R |= 4;
  if (K.find("blink") != std::string::npos) R |= 8;
  return R;
}

// The result is the alignment's place in the table, plus 10 for slice: "xMidYMid slice" gives 5 +
// 10 = 15. Without a known alignment it is 5, and meet wins if both words occur.
uint8_t ParsePreserveAspectRatio(std::string_view AValue) {
  const std::string K = Keyword(AValue);
  static const char* const Aligns[] = {"none",     "xminymin", "xmidymin", "xmaxymin", "xminymid",
                                       "xmidymid", "xmaxymid", "xminymax", "xmidymax", "xmaxymax"};
  uint8_t Align = 5;
  for (uint8_t I = 0; I < 10; ++I)
    if (K.find(Aligns[I]) != std::string::npos) {
      Align = I;
      break;
    }
  const bool Slice = K.find("meet") == std::string::npos && K.find("slice") != std::string::npos;
  return uint8_t(Align + (Slice ? 10 : 0));
}

// Reads whatever numbers the text holds. A character that starts no number is stepped over one at
// a time, which also keeps the loop moving, so "10px,20" gives 10 and 20.
std::vector<double> ScanSVGNumbers(std::string_view AText) {
  std::vector<double> R;
  size_t Pos = 0;
  double V = 0;
  while (Pos < AText.size()) {
    if (NextNumber(AText, Pos, V))
      R.push_back(V);
    else if (Pos < AText.size())
      ++Pos;
  }
  return R;
}

std::string ParseURL(std::string_view AValue) {
  return std::string(URLTarget(AValue));
}

// The result is a view into AValue and lives no longer than that text; ParseURL makes a copy.
// "url('#g1') red" gives "g1", and a missing bracket gives an empty view.
std::string_view URLTarget(std::string_view AValue) {
  const size_t U = AValue.find("url");
  if (U == std::string_view::npos) return {};
  const size_t Open = AValue.find('(', U);
  if (Open == std::string_view::npos) return {};
  const size_t Close = AValue.find(')', Open);
  if (Close == std::string_view::npos) return {};
  std::string_view Id = TrimView(AValue.substr(Open + 1, Close - Open - 1));
  // The quotes have to go before the '#', which stands inside them.
  if (!Id.empty() && (Id.front() == '\'' || Id.front() == '"')) {
    Id.remove_prefix(1);
    if (!Id.empty() && (Id.back() == '\'' || Id.back() == '"')) Id.remove_suffix(1);
  }
  if (!Id.empty() && Id.front() == '#') Id.remove_prefix(1);
  return Id;
}

// "#a" and "a" give the same id; only one '#' is removed.
std::string HRefToID(std::string_view AValue) {
  AValue = TrimView(AValue);
  if (!AValue.empty() && AValue.front() == '#') AValue.remove_prefix(1);
  return std::string(AValue);
}

// Splits the list at each ')' and multiplies the functions from left to right, so the last one
// acts on a point first: "translate(10) scale(2)" takes x = 1 to 12. Pieces that are not
// understood are left out.
TFMatrix ParseTransform(std::string_view AValue) {
  TFMatrix Result = IdentityMatrix;
  size_t Pos = 0;
  while (Pos < AValue.size()) {
    const size_t Close = AValue.find(')', Pos);
    std::string_view Piece =
        AValue.substr(Pos, Close == std::string_view::npos ? std::string_view::npos : Close - Pos);
    // A last function without its closing bracket is still read, up to the end of the text.
    Pos = Close == std::string_view::npos ? AValue.size() : Close + 1;
    const size_t Open = Piece.find('(');
    if (Open == std::string_view::npos) continue;
    std::string Name = AsciiLowerCase(TrimView(Piece.substr(0, Open)));
    // A piece may start with the comma that separated it from the one before.
    while (!Name.empty() && (Name.front() == ',' || IsSeparator(Name.front())))
      Name.erase(Name.begin());
    TFMatrix M;
    if (TransformFunction(Name, ScanSVGNumbers(Piece.substr(Open + 1)), M))
      Result = MultiplyMatrices2D(Result, M);
  }
  return Result;
}

// Two numbers are a size alone, four an origin and a size; any other count leaves the box as
// constructed.
TkvViewBox ParseViewBox(std::string_view AValue) {
  const std::vector<double> N = ScanSVGNumbers(AValue);
  TkvViewBox B;
  if (N.size() == 2) {
    B.Width = N[0];
    B.Height = N[1];
  } else if (N.size() == 4) {
    B.X = N[0];
    B.Y = N[1];
    B.Width = N[2];
    B.Height = N[3];
  }
  return B;
}

std::string ParseFontFamily(std::string_view AValue) {
  std::string_view First;
  size_t Pos = 0;
  // Looks for the first entry that is not empty. Pos may equal the size, where the substring is
  // empty; after the last entry it goes one past and ends the loop.
  while (Pos <= AValue.size()) {
    size_t Comma = AValue.find(',', Pos);
    if (Comma == std::string_view::npos) Comma = AValue.size();
    std::string_view Item = TrimView(AValue.substr(Pos, Comma - Pos));
    Pos = Comma + 1;
    if (!Item.empty()) {
      First = Item;
      break;
    }
  }
  // Repeated because trimming can bring another quote to the edge. Each round removes at least one
  // character, so it ends.
  while (First.size() >= 1 && (First.front() == '"' || First.back() == '"')) {
    if (First.front() == '"') First.remove_prefix(1);
    if (!First.empty() && First.back() == '"') First.remove_suffix(1);
    First = TrimView(First);
  }
  std::string R(First);
  ReplaceXMLEntities(true, R);
  return R;
}

// Each removal starts the search again from the beginning, so a marker that forms when the text
// closes up is found too.
void StripStyleComments(std::string& AText) {
  for (;;) {
    // The markers of a sheet wrapped in an XML comment go, the rules inside stay.
    size_t P = AText.find("<!--");
    if (P != std::string::npos) {
      AText.erase(P, 4);
      continue;
    }
    P = AText.find("-->");
    if (P != std::string::npos) {
      AText.erase(P, 3);
      continue;
    }
    P = AText.find("/*");
    if (P == std::string::npos) return;
    const size_t E = AText.find("*/", P + 2);
    AText.erase(P, E == std::string::npos ? std::string::npos : E + 2 - P);
  }
}

// Calls AProc once per selector, in the order of the text: "rect.a, .b {fill:red}" gives ".a" and
// ".b", each with "fill:red". Comments should be stripped beforehand, as a brace inside one would
// be taken for a rule's. An unclosed block ends the parsing, with the earlier rules already
// reported.
void ParseStyleSheet(std::string_view AText,
                     const std::function<void(const std::string&, const std::string&)>& AProc) {
  size_t Pos = 0;
  while (Pos < AText.size()) {
    const size_t Open = AText.find('{', Pos);
    if (Open == std::string_view::npos) return;
    const size_t Close = AText.find('}', Open);
    if (Close == std::string_view::npos) return;
    const std::string_view Selectors = TrimView(AText.substr(Pos, Open - Pos));
    const std::string Decls(AText.substr(Open + 1, Close - Open - 1));
    Pos = Close + 1;
    if (Selectors.empty() || TrimView(Decls).empty()) continue;
    size_t S = 0;
    while (S <= Selectors.size()) {
      size_t Comma = Selectors.find(',', S);
      if (Comma == std::string_view::npos) Comma = Selectors.size();
      std::string Sel(TrimView(Selectors.substr(S, Comma - S)));
      S = Comma + 1;
      const size_t Dot = Sel.find('.');
      // What stands before the first dot is cut off, so the rule is reported under its class part.
      if (Dot != std::string::npos && Dot > 0) Sel.erase(0, Dot);
      if (!Sel.empty()) AProc(Sel, Decls);
    }
  }
}

void ParsePathData(std::string_view AData, TkvSVGPath& APath) {
  // Code: the command the numbers feed (0 before the first, -1 after a close, whose numbers are
  // dropped); Emitted: its code for the next group (a move goes on as lines). Each group goes
  // to the path as soon as it is complete; an incomplete one is dropped at the next command.
  int32_t Code = 0, Emitted = 0;
  // Size is the count of numbers in one group of the current command, Have how many of them have
  // come.
  size_t Size = 0, Have = 0;
  // Seven is the largest group, that of an arc.
  double Group[7];
  // Numbers before the first command feed it: kept until it comes (rare).
  std::vector<double> Early;
  // The commands are gathered apart (most paths fit on the stack) and handed to the path at
  // their exact size: the path keeps them for as long as it lives.
  std::array<uint32_t, 256> Room;
  // Room, Arena and Data must stay in this order: each uses the one before it and is destroyed
  // ahead of it. Once Room is full, the arena takes memory from the heap.
  std::pmr::monotonic_buffer_resource Arena(Room.data(), sizeof(Room));
  std::pmr::vector<uint32_t> Data(&Arena);
  // A number takes two characters at least with its separator: one growth for the list.
  Data.reserve(AData.size() / 2 + 2);
  // Takes one number and, when it completes a group, appends the command and starts the next group
  // with the same command.
  auto Take = [&](double V) {
    if (Code <= 0) {
      if (Code == 0) Early.push_back(V);
      return;
    }
    Group[Have++] = V;
    if (Have < Size) return;
    Have = 0;
    float A[7];
    for (size_t K = 0; K < Size; ++K)
      A[K] = float(Group[K]);
    if (Emitted == 10 || Emitted == 11) {
      // The path stores an arc in another order than the text: "A5 6 0 1 0 20 30" becomes the
      // flags made of 1 and 0, the rotation 0, the end 20 30 and last the radii 5 6.
      const float Arc[6] = {
          float(TkvSVGPath::GetArcFlags(A[3] != 0, A[4] != 0)), A[2], A[5], A[6], A[0], A[1]};
      TkvSVGPath::AppendCommand(Data, Emitted, Arc, 6);
    } else
      TkvSVGPath::AppendCommand(Data, Emitted, A, int32_t(Size));
    // "M0 0 10 10" is a move and then a line; the relative form goes on as relative lines. Code
    // keeps the letter read, only Emitted changes.
    if (Emitted == 2) Emitted = 4;
    if (Emitted == 3) Emitted = 5;
  };
  auto Start = [&](int32_t C) {
    // Drops the numbers of a group that the previous command left incomplete.
    Have = 0;
    if (C == 1) {
      TkvSVGPath::AppendCommand(Data, 1, nullptr, 0);
      Code = -1;
      Early.clear();
      return;
    }
    // Has to be read before Code is overwritten in the next line.
    const bool First = Code == 0;
    Code = Emitted = C;
    // Arcs read seven numbers per group (rx ry rotation large-arc sweep x y).
    Size = C == 10 || C == 11 ? 7 : size_t(PathArgumentCount(C));
    if (First) {
      // Code is already positive here, so Take does not add to the list being read. "10 20 M 30
      // 40" thus moves to 10 20 and draws a line to 30 40.
      for (double V : Early)
        Take(V);
      Early.clear();
    }
  };
  size_t Pos = 0;
  while (Pos < AData.size()) {
    const char Ch = AData[Pos];
    // Separators and commands are both nonzero in the table; only commands are positive and start
    // something.
    if (const int8_t Kind = cPathChars[uint8_t(Ch)]) {
      ++Pos;
      if (Kind > 0) Start(Kind);
      continue;
    }
    // An arc's two flags are single characters: "1125" after the rotation is 1, 1, 25.
    if ((Code == 10 || Code == 11) && (Have == 3 || Have == 4) && (Ch == '0' || Ch == '1')) {
      Take(Ch - '0');
      ++Pos;
      continue;
    }
    double V = 0;
    if (!ReadNumberAt(AData, Pos, V)) {
      ++Pos; // neither a command nor a number: counts as 0
      V = 0;
    }
    Take(V);
  }
  // Handed over in one piece at the end; a group still incomplete here was never appended and is
  // lost.
  APath.AppendData(Data);
}
