/*
 * Cuts clear-text CGM data into statements and answers the base reader's value requests from their
 * tokens. ReadTagHeader has ReadStatement fill FBuffer with one statement and looks up its first
 * token as the keyword; the value methods then walk the rest. They share FBufferIndex, which
 * stands on the token taken last, so a read moves it on first and looks afterwards. Text that does
 * not parse or lies beyond the list yields a fallback such as 0, -1 or an empty string, not an
 * error. BeginsMetafile and ElementPlace scan the raw data themselves and leave the read position
 * alone.
 */
#include "readers/plot/cgm/CGMReaderStr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Numbers.h"
#include "platform/ReadPlace.h"
#include "platform/Text.h"

namespace {

using TKeywords = std::span<const std::string_view>;

// In this list and those below, a word's position is the number ReadKeyword returns ("REAL" gives
// 1), so reordering a list changes results. The words must be in capitals, because only the token
// is upper-cased before the comparison.
constexpr std::string_view VDCTypeWords[] = {"INTEGER", "REAL"};
constexpr std::string_view TextPrecisionWords[] = {"STRING", "CHAR", "STROKE"};
constexpr std::string_view ColorModelWords[] = {"RGB", "CIELAB", "CIELUV", "CMYK", "RGB-RELATED"};
constexpr std::string_view ColorSelectionWords[] = {"INDEXED", "DIRECT"};
constexpr std::string_view ScalingModeWords[] = {"ABSTRACT", "METRIC"};
constexpr std::string_view WidthSpecModeWords[] = {"ABS", "SCALED", "FRACTIONAL", "MM"};
constexpr std::string_view VisibilityWords[] = {"OFF", "ON",         "INVIS",
                                                "VIS", "CLOSEINVIS", "CLOSEVIS"};
constexpr std::string_view InteriorStyleWords[] = {"HOLLOW", "SOLID",  "PAT",   "HATCH",
                                                   "EMPTY",  "GEOPAT", "INTERP"};
constexpr std::string_view ElementListWords[] = {
    "DRAWINGPLUS", "DRAWINGSET", "VERSION2", "EXTDPRIM", "VERSION2GKSM", "VERSION3", "VERSION4"};
constexpr std::string_view CloseSpecWords[] = {"PIE", "CHORD"};
constexpr std::string_view LineCapWords[] = {"UNSPECIFIED", "BUTT", "ROUND", "PROJECTING SQUARE",
                                             "TRIANGLE"};
constexpr std::string_view DashCapWords[] = {"UNSPECIFIED", "BUTT", "MATCH"};
constexpr std::string_view LineJoinWords[] = {"UNSPECIFIED", "MITRE", "ROUND", "BEVEL"};
constexpr std::string_view FinalFlagWords[] = {"NOTFINAL", "FINAL"};
constexpr std::string_view HorizontalAlignmentWords[] = {"NORMHORIZ", "LEFT", "CTR", "RIGHT",
                                                         "CONTHORIZ"};
constexpr std::string_view VerticalAlignmentWords[] = {"NORMVERT", "TOP",    "CAP",     "HALF",
                                                       "BASE",     "BOTTOM", "CONTVERT"};
constexpr std::string_view TextPathWords[] = {"RIGHT", "LEFT", "UP", "DOWN"};
constexpr std::string_view CodingAnnouncerWords[] = {"BASIC7BIT", "BASIC8BIT", "EXTD7BIT",
                                                     "EXTD8BIT"};
constexpr std::string_view CharacterSetTypeWords[] = {"STD94", "STD96", "STD94MULTIBYTE",
                                                      "STD96MULTIBYTE", "COMPLETECODE"};

struct TIntRange {
  std::string_view Min, Max;
  TkvCgmIntPrecision Precision;
  int32_t Bits;
};
// No two rows share a maximum; FindIntPrecisionRow depends on that when it gets no minimum.
constexpr TIntRange IntRanges[] = {
    {"0", "0", ip0, 0},
    {"-128", "127", ipShortInt, 8},
    {"0", "255", ipByte, 8},
    {"-32768", "32767", ipSmallInt, 16},
    {"0", "65535", ipWord, 16},
    {"0", "16777215", ipInt24, 24},
    {"-2147483648", "2147483647", ipInteger, 32},
    {"0", "4294967295", ipCardinal, 32},
};

// The limits are compared as text, not as numbers, so "255" is found but "0255" is not. The result
// points into the constant table and is null when no row fits.
const TIntRange* FindIntPrecisionRow(std::string_view AMin, std::string_view AMax) {
  for (const TIntRange& R : IntRanges)
    if (R.Max == AMax && (AMin.empty() || R.Min == AMin)) return &R;
  return nullptr;
}

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}
bool IsWhite(char C) {
  return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// A text file saved with the UTF-8 byte-order mark.
template <class TData> bool HasByteOrderMark(const TData& AData) {
  // The casts matter where char is signed: a byte 0xEF held in a char would be negative and never
  // equal 0xEF.
  return AData.size() >= 3 && uint8_t(AData[0]) == 0xEF && uint8_t(AData[1]) == 0xBB &&
         uint8_t(AData[2]) == 0xBF;
}

} // namespace

TkvCgmIntPrecision TkvCGMReaderStr::IntRangeToPrecision(std::string_view AMin,
                                                        std::string_view AMax) {
  const TIntRange* R = FindIntPrecisionRow(AMin, AMax);
  // An unlisted range gives ip0, the same answer as the listed range "0" to "0".
  return R ? R->Precision : ip0;
}

int32_t TkvCGMReaderStr::IntRangeToBits(std::string_view AMin, std::string_view AMax) {
  const TIntRange* R = FindIntPrecisionRow(AMin, AMax);
  return R ? R->Bits : 0;
}

void TkvCGMReaderStr::SavePosition() {
  TkvCGMReader::SavePosition();
  // Only the index is kept, not the tokens, so it can be restored only while the same statement is
  // still in FBuffer.
  FBufferIndexSave = FBufferIndex;
}

void TkvCGMReaderStr::RestorePosition() {
  TkvCGMReader::RestorePosition();
  FBufferIndex = FBufferIndexSave;
}

// ---- statements ----

void TkvCGMReaderStr::SplitParentheses(std::string_view AToken, std::vector<std::string>& AList) {
  // Each pass takes one piece off the front of AToken until nothing is left. ReadStatement has
  // already split at commas, so a point (10,20) arrives as "(10" and "20)" and gives "10" and
  // "20".
  while (!AToken.empty()) {
    size_t I = 0;
    std::string_view Piece;
    bool Found = false;
    for (; I < AToken.size(); ++I) {
      if (AToken[I] == '(') {
        AToken.remove_prefix(I + 1);
        I = size_t(-1); // scan again from the start
        continue;
      }
      if (AToken[I] == ')') {
        Piece = AToken.substr(0, I);
        AToken.remove_prefix(I + 1);
        Found = true;
        break;
      }
    }
    if (!Found) {
      Piece = AToken;
      AToken = {};
    }
    // Empty pieces are dropped, so "()" adds no token.
    if (!Piece.empty()) AList.emplace_back(Piece);
  }
}

void TkvCGMReaderStr::ReadStatement() {
  // Index 0 is the keyword, so the first value read after this takes token 1.
  FBufferIndex = 0;
  FBuffer.clear();
  const int64_t Size = int64_t(FData.size());
  std::string Pending;
  const auto Complete = [&] {
    SplitParentheses(Pending, FBuffer);
    Pending.clear();
  };
  // The mark is passed over only at the very start; otherwise its three bytes would become part of
  // the first keyword.
  if (FPosition == 0 && HasByteOrderMark(FData)) FPosition = 3;
  while (FPosition < Size) {
    const char C = char(FData[size_t(FPosition++)]);
    // Quoted text is stored as it stands, without SplitParentheses, so blanks, commas, semicolons
    // and parentheses inside it survive. Without a closing quote it runs to the end of the data.
    if (C == '"' || C == '\'') {
      Complete();
      std::string Quoted;
      while (FPosition < Size && char(FData[size_t(FPosition)]) != C)
        Quoted.push_back(char(FData[size_t(FPosition++)]));
      if (FPosition < Size) ++FPosition; // the closing quote
      // An empty string still becomes a token here, so the values after it keep their places.
      FBuffer.push_back(std::move(Quoted));
    } else if (C == '%') {
      // Pending is not completed here, so a comment in the middle of a word does not split the
      // word.
      while (FPosition < Size && char(FData[size_t(FPosition++)]) != '%') {
      }
    } else if (C == '$' || C == '_') {
    } else if (C == ';') {
      Complete();
      return;
    } else if (C == ',' || IsWhite(C)) {
      // Several separators in a row add nothing, because an empty Pending yields no piece.
      Complete();
    } else {
      Pending.push_back(C);
    }
  }
  // Data that ends without a semicolon still delivers its last tokens.
  Complete();
}

bool TkvCGMReaderStr::BeginsMetafile() const {
  constexpr std::string_view Keyword = "BEGMF";
  size_t I = HasByteOrderMark(FData) ? 3 : 0;
  const size_t Size = FData.size();
  // Word may grow one letter longer than the keyword, which is enough to tell "BEGMFX" from
  // "BEGMF" without reading further.
  std::string Word;
  // As statements are read: comments and the characters '$' and '_' are no part of a keyword.
  for (; I < Size && Word.size() <= Keyword.size(); ++I) {
    const char C = char(FData[I]);
    if (C == '%') {
      while (++I < Size && char(FData[I]) != '%') {
      }
    } else if (C == '$' || C == '_') {
    } else if (IsWhite(C)) {
      if (!Word.empty()) break;
    } else if (C >= 'a' && C <= 'z') {
      Word.push_back(char(C - 'a' + 'A'));
    } else if (C >= 'A' && C <= 'Z') {
      Word.push_back(C);
    } else {
      break;
    }
  }
  return Word == Keyword;
}

std::string TkvCGMReaderStr::ElementPlace(std::string_view AFileName, int64_t AElementStart) const {
  std::string_view Text(reinterpret_cast<const char*>(FData.data()), FData.size());
  // Clamping keeps a start outside the data from indexing beyond the text.
  size_t I = size_t(std::clamp<int64_t>(AElementStart, 0, int64_t(Text.size())));
  // Columns count from the text's first character.
  if (HasByteOrderMark(Text)) {
    Text.remove_prefix(3);
    // The offset counted the mark's three bytes, so it moves back with the text; an offset inside
    // the mark becomes 0.
    I = I < 3 ? 0 : I - 3;
  }
  // What ReadStatement passes over before the keyword.
  while (I < Text.size()) {
    const char C = Text[I];
    if (C == '%') {
      const size_t End = Text.find('%', I + 1);
      // A comment that is never closed reaches to the end of the text.
      I = End == std::string_view::npos ? Text.size() : End + 1;
    } else if (C == '$' || C == '_' || C == ',' || IsWhite(C)) {
      ++I;
    } else {
      break;
    }
  }
  return LinePlace(AFileName, TextPlaceAt(Text, I));
}

int32_t TkvCGMReaderStr::ReadTagHeader() {
  ReadStatement();
  // No tokens means either an empty statement or the end of the data; both give -1.
  if (FBuffer.empty()) return -1;
  return FindElementByKeyword(FBuffer[0]);
}

// ---- tokens ----

std::string_view TkvCGMReaderStr::GetCurrentToken() const {
  return FBufferIndex >= 0 && FBufferIndex < int32_t(FBuffer.size())
             ? std::string_view(FBuffer[size_t(FBufferIndex)])
             : std::string_view();
}

// Cuts off whatever surrounds the number: "x-12y" gives "-12", and "10." gives "10" because the
// end must be a digit. A token without digits, such as "-", gives an empty view.
std::string_view TkvCGMReaderStr::GetNumericToken() const {
  const std::string_view T = GetCurrentToken();
  size_t First = std::string_view::npos;
  for (size_t I = 0; I < T.size(); ++I)
    if (IsDigit(T[I]) || T[I] == '-' || (T[I] == '.' && I + 1 < T.size() && IsDigit(T[I + 1]))) {
      First = I;
      break;
    }
  if (First == std::string_view::npos) return {};
  size_t Last = std::string_view::npos;
  for (size_t I = T.size(); I-- > First;)
    if (IsDigit(T[I])) {
      Last = I;
      break;
    }
  if (Last == std::string_view::npos) return {};
  return T.substr(First, Last - First + 1);
}

// Parses the token the index stands on without moving it, so ReadToBuffer has to come first. The
// whole numeric part must be an integer that fits 64 bits; "1.5" stops at the point and gives 0.
int64_t TkvCGMReaderStr::BufferToInteger(TkvCgmIntPrecision) {
  const std::string_view N = GetNumericToken();
  int64_t V = 0;
  const auto R = std::from_chars(N.data(), N.data() + N.size(), V);
  return R.ec == std::errc() && R.ptr == N.data() + N.size() ? V : 0;
}

double TkvCGMReaderStr::BufferToReal(TkvCgmRealPrecision) {
  double V = 0;
  if (!TryStrToFloat(GetNumericToken(), V, '.') || !std::isfinite(V)) return 0;
  return V;
}

// The index moves on even when the word is unknown, so the following values stay in step.
int32_t TkvCGMReaderStr::ReadKeyword(TKeywords AKeywords) {
  ++FBufferIndex;
  const std::string Upper = Utf8UpperCase(GetCurrentToken());
  for (size_t I = 0; I < AKeywords.size(); ++I)
    if (AKeywords[I] == Upper) return int32_t(I);
  return -1;
}

uint32_t TkvCGMReaderStr::ReadByteCount(int32_t ASize) {
  uint32_t Result = 0;
  for (int32_t I = 0; I < ASize; ++I) {
    ++FBufferIndex;
    const std::string_view T = GetCurrentToken();
    // The missing token ends the number early, and the bytes read so far are kept without padding.
    if (T.empty()) break;
    uint32_t V = 0;
    const auto R = std::from_chars(T.data(), T.data() + T.size(), V, 16);
    if (R.ec != std::errc() || R.ptr != T.data() + T.size()) V = 0;
    // The first token is the highest byte: "01" and "FF" give 1 * 256 + 255 = 511.
    Result = (Result << 8) | V;
  }
  return Result;
}

// The length of the next token sets N, the bytes taken from each remaining token: "0A1B2C" gives N
// = 3 and the tokens "0A", "1B" and "2C". Tokens up to FBufferIndex are copied unchanged, so the
// index stays valid. A token of one character gives N = 0 and leaves the list as it is.
void TkvCGMReaderStr::BeginReadBits() {
  const int32_t Next = FBufferIndex + 1;
  const int32_t N = Next < int32_t(FBuffer.size()) ? int32_t(FBuffer[size_t(Next)].size() / 2) : 0;
  if (N >= 1) {
    std::vector<std::string> Tokens(FBuffer.begin(), FBuffer.begin() + Next);
    for (size_t T = size_t(Next); T < FBuffer.size(); ++T)
      for (int32_t K = 0; K < N; ++K) {
        const size_t At = size_t(K) * 2;
        // A shorter token is filled up with empty ones, so that each source token takes exactly N
        // places.
        Tokens.push_back(At < FBuffer[T].size() ? FBuffer[T].substr(At, 2) : std::string());
      }
    FBuffer = std::move(Tokens);
  }
  TkvCGMReader::BeginReadBits();
}

void TkvCGMReaderStr::EndReadBits() {
  if (FReadBitsCount > 0) ++FBufferIndex;
  FReadBitsCount = 0;
  FReadBitsBuffer = 0;
}

// The record's content is not interpreted; its one token is passed over to keep the index in step.
int32_t TkvCGMReaderStr::ReadSDR() {
  ++FBufferIndex;
  return 0;
}

// ---- values ----

int32_t TkvCGMReaderStr::ReadCodingAnnouncerValue() {
  return ReadKeyword(CodingAnnouncerWords);
}
int32_t TkvCGMReaderStr::ReadCharacterSetType() {
  return ReadKeyword(CharacterSetTypeWords);
}
int32_t TkvCGMReaderStr::ReadColorModelValue() {
  // These values count from 1: "RGB" gives 1, and an unknown word gives -1 + 1 = 0. The cap and
  // join readers below shift in the same way.
  return ReadKeyword(ColorModelWords) + 1;
}
int32_t TkvCGMReaderStr::ReadColorSelectionModeValue() {
  return ReadKeyword(ColorSelectionWords);
}
int32_t TkvCGMReaderStr::ReadInteriorStyleValue() {
  return ReadKeyword(InteriorStyleWords);
}
int32_t TkvCGMReaderStr::ReadElementListItem() {
  ++FBufferIndex;
  return ReadKeyword(ElementListWords);
}
int32_t TkvCGMReaderStr::ReadScalingModeValue() {
  return ReadKeyword(ScalingModeWords);
}
int32_t TkvCGMReaderStr::ReadFinalFlagValue() {
  return ReadKeyword(FinalFlagWords);
}
int32_t TkvCGMReaderStr::ReadHorizontalAlignmentValue() {
  return ReadKeyword(HorizontalAlignmentWords);
}
int32_t TkvCGMReaderStr::ReadTextPathValue() {
  return ReadKeyword(TextPathWords);
}
int32_t TkvCGMReaderStr::ReadVerticalAlignmentValue() {
  return ReadKeyword(VerticalAlignmentWords);
}
int32_t TkvCGMReaderStr::ReadVDCTypeValue() {
  return ReadKeyword(VDCTypeWords);
}
int32_t TkvCGMReaderStr::ReadWidthSpecModeValue() {
  return ReadKeyword(WidthSpecModeWords);
}
int32_t TkvCGMReaderStr::ReadCloseSpec() {
  return ReadKeyword(CloseSpecWords);
}
int32_t TkvCGMReaderStr::ReadDashCap() {
  return ReadKeyword(DashCapWords) + 1;
}
int32_t TkvCGMReaderStr::ReadLineCap() {
  return ReadKeyword(LineCapWords) + 1;
}
int32_t TkvCGMReaderStr::ReadLineJoin() {
  return ReadKeyword(LineJoinWords) + 1;
}

int32_t TkvCGMReaderStr::ReadVisibility() {
  const int32_t P = ReadKeyword(VisibilityWords);
  // The list holds two vocabularies for one value: "INVIS" (2) and "VIS" (3) fold onto "OFF" (0)
  // and "ON" (1), while "CLOSEINVIS" and "CLOSEVIS" become 2 and 3. An unknown word stays -1.
  return P < 2 ? P : P - 2;
}

// The point carries two codes, not coordinates. The first angle becomes its quarter turn, 0 to 3,
// and the second becomes 1 for 270 and 0 otherwise, so 90 and 270 give (1, 1). The two reads must
// stay in this order.
TPoint TkvCGMReaderStr::ReadDirection() {
  TPoint P;
  switch (ReadE()) {
  case 90:
    P.X = 1;
    break;
  case 180:
    P.X = 2;
    break;
  case 270:
    P.X = 3;
    break;
  default:
    P.X = 0;
  }
  P.Y = ReadE() == 270 ? 1 : 0;
  return P;
}

TkvCgmIntPrecision TkvCGMReaderStr::ReadIntPrecisionValue() {
  ++FBufferIndex;
  const std::string Min(GetCurrentToken());
  ++FBufferIndex;
  return IntRangeToPrecision(Min, GetCurrentToken());
}

int32_t TkvCGMReaderStr::ReadColourPrecisionValue() {
  ++FBufferIndex;
  // Only a maximum is given here, so the minimum is left open: "255" gives 8 bits.
  return IntRangeToBits({}, GetCurrentToken());
}

TkvCgmRealPrecision TkvCGMReaderStr::ReadRealPrecisionValue() {
  // The three tokens are skipped unread, since BufferToReal parses text and ignores its precision
  // argument.
  FBufferIndex += 3;
  return rp0;
}

void TkvCGMReaderStr::ReadSF_Precision() {
  // The keyword's value is dropped; the call serves to move past the token.
  ReadKeyword(TextPrecisionWords);
}

std::string TkvCGMReaderStr::ReadSF() {
  ++FBufferIndex;
  return CodePageToUtf8(GetCurrentToken(), GetCodePage());
}
