// The MText parser: reading the formatted text into runs, the formatting codes and how formats
// carry on from run to run.
#include "model/MTextParser.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvNumberText.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportText.h"
#include "platform/Paths.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

namespace {

// The factor that indents and tab stops are read with.
constexpr double cParagraphFactor = 0.999963199872;

// An empty string counts as all spaces, so RecordLevel also replaces a level whose run has no text
// yet.
bool IsAllSpaces(const std::string& S) {
  for (char C : S)
    if (C != ' ') return false;
  return true;
}

// Gives -1 for a character that is no hexadecimal digit; HexPair turns that into 0 for the whole
// pair.
int32_t HexDigit(char32_t C) {
  if (C >= U'0' && C <= U'9') return int32_t(C - U'0');
  if (C >= U'a' && C <= U'f') return int32_t(C - U'a' + 10);
  if (C >= U'A' && C <= U'F') return int32_t(C - U'A' + 10);
  return -1;
}

// A pair that is not hexadecimal counts 0.
uint8_t HexPair(char32_t A, char32_t B) {
  const int32_t H = HexDigit(A), L = HexDigit(B);
  return H < 0 || L < 0 ? 0 : uint8_t(H * 16 + L);
}

std::string ToUtf8(const std::u32string& S) {
  std::string R;
  for (char32_t C : S)
    AppendUtf8(R, C);
  return R;
}

// A run may hold its text in either form, so both must be empty before it counts as having none.
bool HasText(const TkvDXFText* T) {
  return !T->GetText().empty() || !T->GetUnicodeText().empty();
}

void AppendChar(TkvDXFText* T, char32_t C) {
  // Runs keep their text as it is: no special-code replacement.
  if (C < 0x80)
    T->RawText() += char(C);
  else
    AppendUtf8(T->RawText(), C);
}

} // namespace

TkvMTextParser::TkvMTextParser(TkvDXFConverter* AConv) : FConverter(AConv) {
  FCellColor.Color = 256;
}

// Breaks at the very end of a text have no run after them to take them, so their copies may still
// be waiting here.
TkvMTextParser::~TkvMTextParser() {
  for (TkvDXFText* T : FListCarry)
    T->Free();
}

std::u32string TkvMTextParser::ToUtf32(std::string_view AText) {
  // ASCII needs no decoding, and most texts are ASCII.
  if (std::all_of(AText.begin(), AText.end(), [](char C) { return uint8_t(C) < 0x80; }))
    return std::u32string(AText.begin(), AText.end());
  return Utf8ToUtf32(AText);
}

// Without a converter the direction is 1; with one it is -1 unless the converter reports a
// crossover matrix.
double TkvMTextParser::Direction() const {
  return FConverter && !FConverter->GetIsCrossoverMatrix() ? -1.0 : 1.0;
}

// Past the end this gives 0, which matches no code character, so callers can look ahead without
// checking the length themselves.
char32_t TkvMTextParser::Peek(int32_t AOffset) const {
  const size_t I = FIndex + size_t(AOffset);
  return I < FString.size() ? FString[I] : 0;
}

// ---- the block ----

int32_t TkvMTextParser::RunCount() const {
  return int32_t(FRuns.size());
}

// Gives null for an index outside the block. That is a normal case: RecordLevel stores the index a
// run will get once it is added, and until then no run stands there.
TkvDXFText* TkvMTextParser::Run(int32_t AIndex) const {
  return AIndex >= 0 && size_t(AIndex) < FRuns.size() ? FRuns[size_t(AIndex)] : nullptr;
}

int32_t TkvMTextParser::IndexOfRun(const TkvDXFText* ARun) const {
  // The runs being worked on are at the end of the block: searching from there keeps long texts
  // linear.
  for (int32_t I = RunCount() - 1; I >= 0; --I)
    if (FRuns[size_t(I)] == ARun) return I;
  return -1;
}

// FRuns mirrors the children of FDest index by index. The destination is asked first, and the
// mirror changes only when it took the entity; otherwise every later index would point at the
// wrong run.
bool TkvMTextParser::InsertChild(int32_t AIndex, TkvDXFEntity* AEntity) {
  if (!FDest || !FDest->InsertEntity(AIndex, TkvEntityPtr<>(AEntity))) return false;
  FRuns.insert(FRuns.begin() + AIndex, EntityCast<TkvDXFText>(AEntity));
  return true;
}

// The run is loaded only after it is in the block. The index returned is the run count from before
// the insertion, the same number RecordLevel noted while the run was being read; -1 means the
// destination refused it.
int32_t TkvMTextParser::AddRun(TkvDXFText* ARun) {
  if (FConverter) FConverter->DoCreate(ARun);
  const int32_t N = RunCount();
  if (!InsertChild(N, ARun)) return -1;
  LoadRun(ARun);
  return N;
}

void TkvMTextParser::InsertRun(int32_t AIndex, TkvDXFText* ARun) {
  if (FConverter) FConverter->DoCreate(ARun);
  if (!InsertChild(AIndex, ARun)) return;
  LoadRun(ARun);
}

// The runs behind the deleted one move down by one, so an index held across this call may point at
// another run.
void TkvMTextParser::DeleteRun(int32_t AIndex) {
  if (TkvDXFEntity* E = FDest ? FDest->DeleteEntity(AIndex) : nullptr) {
    FRuns.erase(FRuns.begin() + AIndex);
    E->Free();
  }
}

// The counter lets Parse see whether wrapping touched anything: if it has not changed, the run's
// last load still holds.
void TkvMTextParser::LoadRun(TkvDXFText* ARun) {
  ++FLoads;
  ARun->BindAndLoad(FConverter);
}

// For a run of which only the position changed: it can reuse its kept placement. It counts as a
// load like LoadRun.
void TkvMTextParser::MoveRun(TkvDXFText* ARun) {
  ++FLoads;
  ARun->LoadMoved(FConverter);
}

// Moves both points to the left edge. Only the second point's Y can be cleared, and only on
// request; the first keeps its Y.
void TkvMTextParser::ResetLineStart(TkvDXFText* ARun, bool AY) {
  TFPoint P = ARun->GetPoint();
  P.X = 0;
  ARun->SetPoint(P);
  TFPoint P1 = ARun->GetPoint1();
  P1.X = 0;
  if (AY) P1.Y = 0;
  ARun->SetPoint1(P1);
}

// ---- runs ----

TkvDXFText* TkvMTextParser::NewTextRun() {
  // Starts a run from the format of the MText itself. Codes and the enclosing group change it
  // afterwards, so everything set here is only the starting value.
  auto* T = MakeEntity<TkvDXFText>().release();
  T->SetInsideMText(true);
  TkvDXFStyle* S = FSource->GetStyle();
  SetRunStyleAndFont(T, S);
  if (S) T->SetScale(S->GetWidthFactor());
  T->SetLayer(FSource->GetLayerRef());
  T->SetHeight(FSource->GetHeight());
  T->SetVAlign(3);
  T->SetHAlign(0);
  // FPos.X is the right edge of the last run's box, so the new run continues the line there.
  T->SetPoint({FPos.X, 0, 0});
  T->SetPoint1({FPos.X, 0, 0});
  T->SetColorCAD(FSource->GetColorCAD());
  // The record passed in carries the paragraph settings on from the run before. The gap and the
  // stack role belong to a single run and are cleared again below.
  T->InitTextParse(FTextParse);
  TkvTextParse& P = *T->GetTextParse();
  P.Offset = {};
  P.TextPos = TkvDXFTextPos::csNone;
  T->SetLineWeight(FSource->GetLineWeight());
  return T;
}

// What both the inherited format of a group and the format of a split run take.
void TkvMTextParser::CopyCommonFormat(TkvDXFText* ADest, const TkvDXFText* ASource) {
  ADest->SetHeight(ASource->GetHeight());
  ADest->SetScale(ASource->GetScale());
  ADest->SetLayer(ASource->GetLayerRef());
  ADest->SetVAlign(ASource->GetVAlign());
  ADest->SetHAlign(ASource->GetHAlign());
  ADest->SetColorCAD(ASource->GetColorCAD());
  ADest->Font().SetName(ASource->GetFont().GetName());
  ADest->SetOwnFontName(ASource->GetOwnFontName());
  ADest->Font().SetStyle(ASource->GetFont().GetStyle());
}

// Takes over the format of the run on top of FLevels, at most once per run. It has to happen
// before the run's own codes are applied, since a later copy would overwrite them; AApplied guards
// against that.
void TkvMTextParser::ApplyGroupFormat(TkvDXFText* ARun, bool& AApplied) {
  if (AApplied) return;
  AApplied = true;
  if (FLevels.empty()) return;
  const TkvDXFText* P = Run(FLevels.back());
  if (!P) return;
  CopyCommonFormat(ARun, P);
  ARun->SetWinFont(P->GetWinFont());
  ARun->SetObliqueAngle(P->GetObliqueAngle());
  ARun->SetUseDefaultFont(P->GetUseDefaultFont());
}

// Consecutive runs mostly share one style, so the font derived from it is kept until another style
// comes. Parse forgets it at the start of each text. Without a style the run stays as it is.
void TkvMTextParser::SetRunStyleAndFont(TkvDXFText* ARun, TkvDXFStyle* AStyle) {
  if (!AStyle) return;
  if (AStyle != FRunFontStyle) {
    FRunFont = TkvDXFText::StyleFont(*AStyle, true);
    FRunFontStyle = AStyle;
  }
  ARun->SetStyleAndFont(AStyle, FRunFont);
}

// Copies the text along with the format, then clears the parts of the layout record that belong to
// one run only: its non-breaking spaces, gap, stack role, first-line mark and column break.
void TkvMTextParser::CopyRunFormat(TkvDXFText* ADest, const TkvDXFText* ASource) {
  SetRunStyleAndFont(ADest, ASource->GetStyle());
  CopyCommonFormat(ADest, ASource);
  ADest->SetRawText(ASource->GetText());
  ADest->SetUnicodeText(ASource->GetUnicodeText());
  ADest->SetInternalTextFlags(ASource->GetInternalTextFlags());
  ADest->InitTextParse();
  if (const TkvTextParse* S = ASource->GetTextParse()) *ADest->GetTextParse() = *S;
  TkvTextParse& P = *ADest->GetTextParse();
  P.TwiddleCount = 0;
  P.Offset = {};
  P.TextPos = TkvDXFTextPos::csNone;
  P.ParagraphParams.IsFirstLine = false;
  P.NewColumn = false;
  ADest->SetLineWeight(ASource->GetLineWeight());
  ADest->SetObliqueAngle(ASource->GetObliqueAngle());
  // A shape font gets its italics by slanting, so the angle copied above gives way to 15 degrees.
  // Parse does the same for the runs it reads.
  if (!ADest->GetWinFont() && ADest->GetFont().GetStyle().Contains(fmItalic))
    ADest->SetObliqueAngle(15);
}

// FLevels is a stack of run indexes; the run on top lends its format to the runs that follow. The
// index stored is that of the run being read, which is not in the block yet. Without APush, a top
// whose run is missing or only spaces is replaced instead of buried. ARecorded keeps a run from
// being recorded twice.
void TkvMTextParser::RecordLevel(bool& ARecorded, bool APush) {
  if (ARecorded) return;
  ARecorded = true;
  const int32_t Index = RunCount();
  if (!APush && !FLevels.empty()) {
    const TkvDXFText* Top = Run(FLevels.back());
    if (!Top || IsAllSpaces(Top->GetText())) {
      FLevels.back() = Index;
      return;
    }
  }
  FLevels.push_back(Index);
}

// Reads one stretch of text in a single format. Codes are applied while the run is still empty; a
// code met after text ends the run and stays unread for the next one. So "ab\H5;cd" gives "ab",
// recorded as a level, and then "cd", which takes the format of "ab" and changes its height. The
// run returned may have no text; Parse then drops it.
TkvDXFText* TkvMTextParser::ReadRun() {
  TkvDXFText* R = NewTextRun();
  TkvTextParse& TP = *R->GetTextParse();
  bool Applied = false, Recorded = false, PendingSemicolon = false, EndRun = false;
  // After a character escape the format is taken at once. Left to the call at the end of this
  // function, it could come too late: a closing brace pops the level before that call is reached.
  if (!FLevels.empty() && Run(FLevels.back()) && FNeedSetupOptions) {
    ApplyGroupFormat(R, Applied);
    FNeedSetupOptions = false;
  }
  const size_t Len = FString.size();
  // Stacked text fills a run of its own, so a stack role ends the loop.
  while (FIndex < Len && !EndRun && TP.TextPos == TkvDXFTextPos::csNone) {
    const char32_t C = FString[FIndex];
    const bool Empty = !HasText(R);
    switch (C) {
    case U'\\':
    case U'|':
      if (Empty) {
        ApplyGroupFormat(R, Applied);
        bool Recognised = false;
        // Looked up before ProcessFormatCode runs, because that moves FIndex past the escape.
        const bool WasUnicode =
            C == U'\\' &&
            (Peek(1) == U'U' || Peek(1) == U'u' || Peek(1) == U'M' || Peek(1) == U'm') &&
            Peek(2) == U'+';
        ProcessFormatCode(R, C == U'|', Recognised);
        // Many codes leave their ";" unread. This flag makes the loop drop that one semicolon
        // instead of taking it as text.
        if (Recognised) PendingSemicolon = true;
        if (WasUnicode && HasText(R)) {
          // A character escape ends the run; the next one carries its format on.
          FNeedSetupOptions = true;
          RecordLevel(Recorded, false);
          EndRun = true;
        }
        if (TP.TextPos != TkvDXFTextPos::csNone) RecordLevel(Recorded, false);
      } else if (C == U'\\' && (FIndex + 1 == Len || Peek(1) == U'\\')) {
        // Within text a doubled backslash is one literal backslash and does not break the run. A
        // single one at the very end is kept as well.
        AppendChar(R, U'\\');
        FIndex += FIndex + 1 == Len ? 1 : 2;
      } else {
        RecordLevel(Recorded, false);
        EndRun = true;
      }
      break;
    case U'{':
      if (!Empty) {
        // The brace stays unread, so that the next run starts with it and opens the group.
        EndRun = true;
        break;
      }
      // A brace that opens the whole text records no level, as there is no earlier run to inherit
      // from. Its closing brace finds the stack empty and pops nothing.
      if (FIndex != 0) {
        ApplyGroupFormat(R, Applied);
        RecordLevel(Recorded, true);
      }
      ++FIndex;
      break;
    case U'}':
      ++FIndex;
      if (!FLevels.empty()) FLevels.pop_back();
      // A closing brace ends the run even when it is empty, because the text after it may have
      // another format.
      EndRun = true;
      break;
    case U';':
      if (!PendingSemicolon) AppendChar(R, C);
      PendingSemicolon = false;
      ++FIndex;
      break;
    case U'^': {
      const char32_t N = Peek(1);
      if (N == U'I' || N == U'J' || N == U'i' || N == U'j') {
        // Both codes affect where a run begins, so they are only taken by a run without text;
        // otherwise the run ends and the next one reads them.
        if (!Empty) {
          EndRun = true;
          break;
        }
        FIndex += 2;
        if (N == U'J' || N == U'j')
          ResetLineStart(R, false);
        else
          ++TP.ParagraphParams.T;
      } else if (FIndex + 1 == Len)
        ++FIndex; // a caret as the last character is dropped
      else if (TP.TwiddleCount > 0)
        EndRun = true;
      else {
        AppendChar(R, C);
        ++FIndex;
      }
      break;
    }
    case U'%':
      // In a cell "%%v" starts a new cell. It is consumed only by an empty run, which Parse drops;
      // FHasLine stays set until the next run that has text.
      if (IsCellMode() && Peek(1) == U'%' && (Peek(2) == U'v' || Peek(2) == U'V')) {
        if (Empty) {
          FHasLine = true;
          FIndex += 3;
        }
        EndRun = true;
        break;
      }
      [[fallthrough]];
    default:
      // A run with a non-breaking space takes no further characters: "\~b" gives a run holding one
      // space and then a run "b".
      if (TP.TwiddleCount > 0)
        EndRun = true;
      else {
        AppendChar(R, C);
        ++FIndex;
      }
      break;
    }
  }
  // Runs of plain text meet no code that would have applied the group's format, so it is done
  // here.
  ApplyGroupFormat(R, Applied);
  return R;
}

// Leaves the stop character unread. Without one the argument reaches to the end of the text.
std::string TkvMTextParser::ReadArgument(const char* AStops) {
  std::u32string A;
  while (FIndex < FString.size()) {
    const char32_t C = FString[FIndex];
    bool Stop = false;
    for (const char* S = AStops; *S; ++S)
      if (C == char32_t(uint8_t(*S))) Stop = true;
    if (Stop) break;
    A += C;
    ++FIndex;
  }
  return ToUtf8(A);
}

std::string TkvMTextParser::ReadColorArgument(bool& ATerminated) {
  // "\C1;ab" reads 1 and reports a terminator, so ReadRun drops the semicolon. "\C1ab" reads 1 as
  // well but reports none, and a semicolon later in the text is kept.
  size_t End = FIndex;
  while (End < FString.size() && FString[End] >= U'0' && FString[End] <= U'9')
    ++End;
  // Written without its ";", the number ends at its first non-digit: the text after it stays.
  ATerminated = End == FString.size() || FString[End] == U';' || FString[End] == U'|';
  std::u32string A = FString.substr(FIndex, End - FIndex);
  FIndex = End;
  return ToUtf8(A);
}

// Applies the single code at FIndex to a run that is still empty. ABar marks the codes introduced
// by a bar, which continue a font code. ARecognised tells ReadRun whether a ";" that follows
// belongs to the code.
void TkvMTextParser::ProcessFormatCode(TkvDXFText* R, bool ABar, bool& ARecognised) {
  TkvTextParse& TP = *R->GetTextParse();
  if (FIndex + 1 >= FString.size()) {
    // A code sign as the last character: a backslash stays as text.
    if (!ABar) AppendChar(R, U'\\');
    FIndex = FString.size();
    return;
  }
  const char32_t Code = FString[FIndex + 1];
  FIndex += 2;
  ARecognised = true;
  // At the end of the text this gives 0, so a switch without its digit reads as off and an
  // alignment as the default.
  auto OneChar = [this]() -> char32_t {
    if (FIndex >= FString.size()) return 0;
    return FString[FIndex++];
  };
  auto SetStyleBit = [R](TmvFontStyle ABit, bool AOn) {
    TmvFontStyles S = R->GetFont().GetStyle();
    if (AOn)
      S.Include(ABit);
    else
      S.Exclude(ABit);
    R->Font().SetStyle(S);
  };
  // In "\fArial|b1|i0|c0|p34;" the font code stops at the first bar, and ReadRun sends each
  // following part here in turn. The "p34" holds no paragraph settings and is skipped.
  if (ABar) {
    switch (Code) {
    case U'b':
      SetStyleBit(fmBold, OneChar() == U'1');
      return;
    case U'i':
      SetStyleBit(fmItalic, OneChar() == U'1');
      return;
    case U'c': {
      const std::string A = ReadArgument(";|");
      R->Font().SetCharset(uint8_t(StrToFloatPrefix(A, 1)));
      return;
    }
    case U'p':
      ReadParagraphOrSkip(R);
      return;
    case U'P':
      return;
    default:
      // After a bar an unknown character is dropped.
      ARecognised = false;
      return;
    }
  }
  switch (Code) {
  case U'P':
  case U'N': {
    // A column break ends the line as a paragraph break does; the layout starts the next
    // column with the text after it.
    auto* Copy = MakeEntity<TkvDXFText>().release();
    Copy->SetInsideMText(true);
    CopyRunFormat(Copy, R);
    // CopyRunFormat has cleared the per-run parts of the record; the break keeps them as the run
    // has them.
    if (const TkvTextParse* S = R->GetTextParse()) *Copy->GetTextParse() = *S;
    // The run itself goes on being read. The copy only preserves the format at the break, from
    // which ApplyParagraphBreaks works out the height of the gap.
    FListCarry.push_back(Copy);
    if (Code == U'N') FColumnBreak = true;
    return;
  }
  case U'A':
  case U'a': {
    const char32_t A = OneChar();
    // "1" gives 4, "2" gives 5 and anything else 3. ReadHeightCode depends on these values when it
    // shifts the run.
    R->SetVAlign(A == U'1' ? 4 : A == U'2' ? 5 : 3);
    return;
  }
  case U'B':
  case U'b':
    SetStyleBit(fmBold, OneChar() == U'1');
    return;
  case U'I':
  case U'i':
    SetStyleBit(fmItalic, OneChar() == U'1');
    return;
  case U'L':
    SetStyleBit(fmUnderline, true);
    return;
  case U'l':
    SetStyleBit(fmUnderline, false);
    return;
  case U'O':
    SetStyleBit(fmStrikeOut, true);
    return;
  case U'o':
    SetStyleBit(fmStrikeOut, false);
    return;
  // Strike-through of newer files: shown as text it would spoil the line.
  case U'K':
    SetStyleBit(fmStrikeOut, true);
    return;
  case U'k':
    SetStyleBit(fmStrikeOut, false);
    return;
  case U'C': {
    TkvColorCAD Col;
    Col.Active = acIndexColor;
    Col.Color = uint32_t(
        std::lrint(std::clamp(StrToFloatPrefix(ReadColorArgument(ARecognised), 0), 0.0, 257.0)));
    R->SetColorCAD(Col);
    return;
  }
  case U'c': {
    TkvColorCAD Col;
    Col.Active = acRGBColor;
    const double V = StrToFloatPrefix(ReadColorArgument(ARecognised), 0);
    // The value is held within 24 bits, and one that is not finite becomes 0 because converting it
    // to an integer would be undefined.
    Col.Color = std::isfinite(V) ? uint32_t(std::clamp(V, 0.0, 16777215.0)) : 0;
    R->SetColorCAD(Col);
    return;
  }
  case U'F':
  case U'f':
    ReadFontCode(R, Code == U'f');
    return;
  case U'H':
  case U'h':
    ReadHeightCode(R);
    return;
  case U'W':
  case U'w': {
    const std::string A = ReadArgument("\\;");
    if (!A.empty()) {
      const double V = StrToFloatPrefix(A, R->GetScale());
      if (std::isfinite(V)) R->SetScale(V);
    }
    return;
  }
  case U'Q': {
    // Only characters of a number are taken, so text after an angle written without its ";" is not
    // swallowed.
    std::u32string A;
    while (FIndex < FString.size() && ((FString[FIndex] >= U'0' && FString[FIndex] <= U'9') ||
                                       FString[FIndex] == U'-' || FString[FIndex] == U'.'))
      A += FString[FIndex++];
    if (A.empty()) return;
    double V = StrToFloatPrefix(ToUtf8(A), 0);
    if (!std::isfinite(V)) return;
    // Takes off whole turns: 350 becomes -10 and 360 becomes 0, while 90 is less than half a turn
    // and stays 90.
    if (V < -85 || V > 85) V -= 360 * std::nearbyint(V / 360);
    R->SetObliqueAngle(V);
    return;
  }
  case U'T':
  case U't':
    ReadArgument("\\;"); // tracking is not used
    return;
  case U'S':
  case U's': {
    // Remembered because a missing terminator is only noticed once the rest of the text has been
    // read; that rest is then put back as plain text.
    const size_t From = FIndex;
    const std::string A = ReadArgument(";");
    if (FIndex < FString.size()) {
      ++FIndex; // the terminator
      R->SetRawText(A);
      // The role ends the loop in ReadRun. The raw argument stays in the run until Parse hands it
      // to StackRun.
      TP.TextPos = TkvDXFTextPos::csFraction;
    } else {
      // Without terminator the code stays as text.
      R->SetRawText("\\S" + ToUtf8(FString.substr(From)));
      ARecognised = false;
    }
    return;
  }
  case U'U':
  case U'u':
  case U'M':
  case U'm':
    if (Peek() != U'+') {
      AppendChar(R, U'\\');
      AppendChar(R, Code);
      ARecognised = false;
      return;
    }
    ReadCharCode(R, Code == U'M' || Code == U'm');
    return;
  case U'p':
    ReadParagraphOrSkip(R);
    return;
  case U'~':
    AppendChar(R, U' ');
    ++TP.TwiddleCount;
    return;
  case U'$':
    // Takes height and font from the run on top of the level stack and lowers the point by that
    // height. Without such a run the code does nothing.
    if (const TkvDXFText* Top = FLevels.empty() ? nullptr : Run(FLevels.back())) {
      const double H = Top->GetHeight();
      R->SetHeight(H);
      R->Font().SetName(Top->GetFont().GetName());
      R->SetOwnFontName(Top->GetOwnFontName());
      R->SetPoint({Top->GetPoint().X, R->GetPoint().Y - H, R->GetPoint().Z});
    }
    return;
  case U'\\':
    AppendChar(R, U'\\');
    return;
  default:
    // Not a code: the backslash is text and the character after it is read again.
    AppendChar(R, U'\\');
    --FIndex;
    ARecognised = false;
    return;
  }
}

// Reads a character escape, and those of the same kind directly behind it, into one run, stored
// both as UTF-16 and as UTF-8.
void TkvMTextParser::ReadCharCode(TkvDXFText* R, bool AMultibyte) {
  // FIndex is at the "+".
  std::u16string W = R->GetUnicodeText();
  const bool Plain = FConverter && FConverter->IsPlainTextMode();
  bool First = true;
  while (true) {
    // "\U+00E9" has four digits after the plus, 00 for the high byte and E9 for the low one. The
    // "\M+" form has one digit and two byte pairs.
    const size_t Need = AMultibyte ? 6 : 5; // "+" and the digits
    if (FIndex + Need > FString.size()) {
      // An escape cut short stays as text.
      if (First) {
        AppendChar(R, U'\\');
        AppendChar(R, AMultibyte ? U'M' : U'U');
        for (; FIndex < FString.size(); ++FIndex)
          AppendChar(R, FString[FIndex]);
      }
      break;
    }
    char16_t Ch;
    if (AMultibyte) {
      const char32_t D = FString[FIndex + 1];
      // The digit is passed on with the two bytes to GetDBCSChar; anything but a decimal digit
      // counts 0.
      const int32_t Digit = D >= U'0' && D <= U'9' ? int32_t(D - U'0') : 0;
      Ch =
          char16_t(R->GetDBCSChar(FConverter, HexPair(FString[FIndex + 2], FString[FIndex + 3]),
                                  false, Digit, HexPair(FString[FIndex + 4], FString[FIndex + 5])));
    } else
      Ch = char16_t((HexPair(FString[FIndex + 1], FString[FIndex + 2]) << 8) |
                    HexPair(FString[FIndex + 3], FString[FIndex + 4]));
    // Each escape gives one UTF-16 unit. A character outside the basic plane takes two, which is
    // why the units are gathered first and converted to UTF-8 together.
    W += Ch;
    FIndex += Need;
    First = false;
    // Further escapes of the same kind that follow at once join the run.
    if (!(Peek() == U'\\' && Peek(2) == U'+')) break;
    const char32_t K = Peek(1);
    const bool Same = AMultibyte ? (K == U'M' || K == U'm') : (K == U'U' || K == U'u');
    if (!Same || FIndex + 2 + Need - 1 > FString.size()) break;
    // In plain text mode these two characters do not join the run before them. The digits are
    // upper-cased first, so "00d8" is found too.
    if (Plain && !AMultibyte) {
      std::u32string H = FString.substr(FIndex + 3, 4);
      for (char32_t& C : H)
        if (C >= U'a' && C <= U'z') C -= 32;
      if (H == U"2205" || H == U"00D8") break;
    }
    FIndex += 2;
  }
  if (W.empty()) return;
  R->SetUnicodeText(W);
  R->SetRawText(Utf16ToUtf8(W));
}

// The name ends at ";", "|", a brace or a backslash, except a backslash that starts a character
// escape: that one is read as part of the name.
void TkvMTextParser::ReadFontCode(TkvDXFText* R, bool AWinFont) {
  std::u32string A;
  while (FIndex < FString.size()) {
    const char32_t C = FString[FIndex];
    if (C == U';' || C == U'{' || C == U'|' || C == U'}') break;
    if (C == U'\\') {
      const char32_t K = Peek(1);
      if (!((K == U'U' || K == U'u' || K == U'M' || K == U'm') && Peek(2) == U'+')) break;
    }
    A += C;
    ++FIndex;
  }
  std::string Name = ToUtf8(A);
  // A name containing such an escape is not decoded but replaced by a standard font of the kind
  // the code asks for.
  if (Name.find("\\U+") != std::string::npos || Name.find("\\u+") != std::string::npos)
    Name = AWinFont ? "Arial" : "simplex.shx";
  const std::string Ext = Utf8UpperCase(ExtractFileExt(Name));
  std::string Face = Name, File;
  // "arial.ttf" is passed on as a file name whichever code was used. "\Ftxt" and "\Ftxt.shx" both
  // give the shape font "txt.shx", while "\fArial" gives the face "Arial".
  if (!Ext.empty() && Ext != ".SHX") {
    Face = Name.substr(0, Name.size() - Ext.size());
    File = Name;
  } else if (!AWinFont) {
    Face = Name.substr(0, Name.size() - Ext.size());
    File = Face + ".shx";
  } else
    Face = Name.substr(0, Name.size() - Ext.size());
  if (!File.empty() && Utf8UpperCase(ExtractFileExt(File)) == ".SHX")
    R->SetSHXFontFileName(File);
  else {
    // A Windows font: the face, or the face recorded for a font file.
    R->SetTrueTypeFontName(File.empty() ? Face : File);
  }
  // A new font starts upright and not bold; the "|b" and "|i" parts come after this and switch
  // them on again. Underline and strike-out stay.
  TmvFontStyles S = R->GetFont().GetStyle();
  S.Exclude(fmBold);
  S.Exclude(fmItalic);
  R->Font().SetStyle(S);
}

// Reads an absolute height or, with an "x" behind the number, a factor: "\H1.5x;" on a run of
// height 2 gives 3. A comma counts as the decimal point. Without a number the height is unchanged.
void TkvMTextParser::ReadHeightCode(TkvDXFText* R) {
  std::string A;
  const size_t Len = FString.size();
  // The last character of the text is never part of the number.
  while (FIndex + 1 < Len) {
    const char32_t C = FString[FIndex];
    if (!((C >= U'0' && C <= U'9') || C == U'.' || C == U',')) break;
    A += char(C == U',' ? '.' : char(C));
    ++FIndex;
  }
  bool Relative = false;
  if (FIndex < Len && (FString[FIndex] == U'x' || FString[FIndex] == U'X')) {
    Relative = true;
    ++FIndex;
  }
  if (A.empty()) return;
  double V = StrToFloatPrefix(A, 1.0);
  if (!std::isfinite(V)) return;
  const double Current = R->GetHeight();
  if (Relative) V *= Current;
  // The insertion point moves with the change in height: from 2 to 3 it rises by 1 at alignment 3,
  // by 0.5 at alignment 4 and not at all otherwise.
  const double D = V - Current;
  TFPoint P = R->GetPoint();
  if (R->GetVAlign() == 3)
    P.Y += D;
  else if (R->GetVAlign() == 4)
    P.Y += D / 2;
  R->SetPoint(P);
  R->SetHeight(V);
}

void TkvMTextParser::ReadParagraphOrSkip(TkvDXFText* R) {
  const char32_t N = Peek();
  if (N == U'i' || N == U'l' || N == U't' || N == U'I' || N == U'L' || N == U'T')
    ReadParagraphCode(R);
  else
    ReadArgument(";|"); // not paragraph settings: the argument is skipped
}

// Reads a list such as "i-2,l4,t8,16": first-line indent -2, left indent 4 and tab stops 8 and 16,
// each times cParagraphFactor. Settings not named keep what the run inherited. The ";" stays
// unread for ReadRun.
void TkvMTextParser::ReadParagraphCode(TkvDXFText* R) {
  TkvParagraphParams& PP = R->GetTextParse()->ParagraphParams;
  char Kind = 0;
  bool TabsCleared = false;
  std::string Number;
  // Stores the number gathered so far under the current letter. It runs at a comma, at the next
  // letter and once after the loop, since the last number has nothing behind it.
  auto Flush = [&]() {
    if (Number.empty()) return;
    const double V = StrToFloatPrefix(Number, 0) * cParagraphFactor;
    Number.clear();
    if (!std::isfinite(V)) return;
    if (Kind == 'i')
      PP.I = V;
    else if (Kind == 'l')
      PP.L = V;
    else if (Kind == 't') {
      if (!TabsCleared) {
        PP.TabsCount = 0;
        TabsCleared = true;
      }
      // Stops past the fifteenth are dropped.
      if (PP.TabsCount < 15) PP.Tabs[size_t(PP.TabsCount++)] = float(V);
    }
  };
  while (FIndex < FString.size() && FString[FIndex] != U';') {
    const char32_t C = FString[FIndex++];
    const char32_t L = C >= U'A' && C <= U'Z' ? C + 32 : C;
    if (L == U'i' || L == U'l' || L == U't') {
      Flush();
      Kind = char(L);
      // The first "t" of a code discards the inherited stops, so a "t" without numbers leaves
      // none. A second "t" in the same code adds to the list.
      if (Kind == 't' && !TabsCleared) {
        PP.TabsCount = 0;
        TabsCleared = true;
      }
    } else if ((C >= U'0' && C <= U'9') || C == U'-' || C == U'.')
      Number += char(C);
    else if (C == U',')
      Flush();
  }
  Flush();
}

// Gives the run the gap of all breaks waiting before it. A run without text leaves them waiting
// for the next one, as Parse will drop it.
void TkvMTextParser::ApplyParagraphBreaks(TkvDXFText* ARun) {
  TkvTextParse& TP = *ARun->GetTextParse();
  TP.ParagraphParams.IsFirstLine = !FListCarry.empty() || RunCount() == 0;
  if (FListCarry.empty() || !HasText(ARun)) return;
  ResetLineStart(ARun, false);
  TP.NewColumn = FColumnBreak;
  FColumnBreak = false;
  double Gap = 0;
  bool First = true;
  for (TkvDXFText* C : FListCarry) {
    // With text before it, the first break only ends that line, and each further one adds an empty
    // line. Two breaks after text give DY + (height + Below + DY); at the start of the text every
    // break counts in full.
    if (First && RunCount() > 0) {
      // Its height is not used: it takes a handle as a load would.
      C->RegisterInConverter(FConverter);
      C->SetConverter(FConverter);
      Gap = FFontParams.DY;
    } else
      Gap += BreakHeight(C) + FFontParams.Below + FFontParams.DY;
    First = false;
    C->Free();
  }
  FListCarry.clear();
  TP.Offset.Y = Gap;
}

// Two breaks share a measured height only if they agree in all of these, so whatever influences
// the height of "@" has to be among them.
TkvMTextParser::TBreakFormat::TBreakFormat(const TkvDXFText& T)
    : Style(T.GetStyleRef()), FontName(T.GetFont().GetName()), OwnFontName(T.GetOwnFontName()),
      FontStyle(T.GetFont().GetStyleByte()), Flags(uint8_t(T.GetInternalTextFlags().Mask())),
      GenFlags(T.Properties().TextGenFlags), Height(T.Properties().FixedHeight),
      Scale(T.Properties().WidthFactor), Oblique(T.Properties().ObliqueAngle) {}

// The line height of a paragraph break in the format before it, as "@" measures; breaks in
// one format are measured once.
double TkvMTextParser::BreakHeight(TkvDXFText* ACarry) {
  // The copy still holds the text of the run it came from. A fixed character takes its place, so
  // that the height depends on the format alone.
  ACarry->SetRawText("@");
  ACarry->SetUnicodeText({});
  const TBreakFormat Format(*ACarry);
  for (const auto& [F, H] : FBreakHeights)
    if (F == Format) {
      // A load would take a handle.
      ACarry->RegisterInConverter(FConverter);
      ACarry->SetConverter(FConverter);
      return H;
    }
  ACarry->BindAndLoad(FConverter);
  const TkvFontParams& F = ACarry->GetTextParse()->FontParams;
  FBreakHeights.emplace_back(Format, F.Above + F.Below);
  return F.Above + F.Below;
}

// Empties a destination block, reads the text run by run with adding and wrapping as it goes, then
// lays out the lines, aligns them and places columns, stacks and cells. The result is true if at
// least one run is not empty; a missing source or destination, or a blank text, gives false.
bool TkvMTextParser::Parse(TkvDXFMText* ASource, TkvDXFEntity* ADest) {
  FRuns.clear();
  FHasLine = false;
  FDest = ADest;
  FSource = ASource;
  if (!ASource || !ADest) return false;
  // The runs' layout records point into the parser: none outlives the parse.
  TScopeExit FreeRecords([this] {
    for (int32_t I = RunCount() - 1; I >= 0; --I)
      if (TkvDXFText* T = Run(I)) T->FreeTextParse();
  });
  if (auto* B = dynamic_cast<TkvDXFBlock*>(ADest)) {
    B->Clear(true);
    B->SetIsLoaded(false);
  }
  // A destination that is not a block keeps its children, and FRuns has to start with them for the
  // indexes to match.
  for (int32_t I = 0; I < ADest->GetCount(); ++I)
    FRuns.push_back(EntityCast<TkvDXFText>(ADest->GetEntity(I)));
  // Stands for a text without columns and for the early return below; with columns the real count
  // is set after the layout.
  ASource->SetFilledColumnCount(1);
  FColumns = ASource->GetColumns();
  if (FColumns && (!FColumns->Active() || IsCellMode())) FColumns = nullptr;
  FColumnBreak = false;
  FColumn = 0;
  // Columns wrap at their own width.
  FDestWidth = FColumns ? FColumns->Width : ASource->GetRectWidth();
  const bool Wraps = FDestWidth > 0;
  std::string S;
  ReplaceTextSpecialCodes(ASource->GetText(), S);
  FString = ToUtf32(S);
  if (TrimView(S).empty()) return false;
  // The parser may be used for several texts, so whatever the last one left behind is dropped
  // here, waiting breaks included.
  FLevels.clear();
  for (TkvDXFText* T : FListCarry)
    T->Free();
  FListCarry.clear();
  FIndex = 0;
  FLenByRow = 0;
  FPos = {};
  FTextParse = {};
  FMemos.Clear();
  FBreakHeights.clear();
  // Runs of the style's other texts measured before are not measured again.
  TkvDXFStyle* Style = ASource->GetStyle();
  FTextParse.Memos = Style ? &Style->RunMemos() : &FMemos;
  FRunFontStyle = nullptr; // the style may have changed since the last text
  FDiagonal = false;
  {
    // A "0" in the text's own format gives the metrics from which the gaps between paragraphs are
    // reckoned. It is never added to the block and needs FTextParse.Memos set beforehand.
    TkvEntityPtr<TkvDXFText> Ref(NewTextRun());
    Ref->SetRawText("0");
    Ref->BindAndLoad(FConverter);
    FFontParams = Ref->GetTextParse()->FontParams;
  }
  while (FIndex < FString.size()) {
    const size_t Before = FIndex;
    TkvDXFText* R = ReadRun();
    if (!R->GetWinFont() && R->GetFont().GetStyle().Contains(fmItalic)) R->SetObliqueAngle(15);
    ApplyParagraphBreaks(R);
    // Saved before the run may be freed, because NewTextRun starts the next run from it.
    // Non-breaking spaces and a column break belong to this run alone.
    FTextParse = *R->GetTextParse();
    FTextParse.TwiddleCount = 0;
    FTextParse.NewColumn = false;
    if (!HasText(R)) {
      R->Free();
      // A run that read nothing would read nothing again.
      if (FIndex == Before) ++FIndex;
      continue;
    }
    // Cleared only once a run has text: tabs read by a run that was dropped pass on to the next
    // one.
    FTextParse.ParagraphParams.T = 0;
    TkvTextParse& TP = *R->GetTextParse();
    TP.HasLine = FHasLine && IsCellMode();
    TP.IsEmpty = R->GetIsEmpty();
    FHasLine = false;
    if (AddRun(R) < 0) {
      R->Free();
      continue;
    }
    // StackRun takes the stack from here, so the wrapping and the position update below are
    // skipped.
    if (TP.TextPos != TkvDXFTextPos::csNone) {
      StackRun(R);
      continue;
    }
    const uint64_t Loads = FLoads;
    if (Wraps) {
      // With hyphenation lines break at characters, but only in a block destination; otherwise
      // WrapRuns does the work.
      if (ASource->GetHyphenation() && dynamic_cast<TkvDXFBlock*>(FDest))
        WrapRunsByChars();
      else
        WrapRuns(R);
    }
    if (TkvDXFText* Last = Run(RunCount() - 1)) {
      // Wrapping loads every run it changes: a run it left alone was loaded by AddRun.
      if (Last != R || FLoads != Loads) MoveRun(Last);
      // The next run starts at the right edge of this box. A box without valid bounds leaves the
      // position where it was.
      if (!IsBadFRect(Last->GetBox())) FPos.X = Last->GetBox().Right;
    }
  }
  LayOutLines();
  // FColumn counts from 0, so the number of columns used is one more.
  if (FColumns) ASource->SetFilledColumnCount(FColumn + 1);
  const uint8_t Align = ASource->GetAlign();
  // 1, 4 and 7 are the left attachments, and 0 is treated like them: their lines already start at
  // the left edge.
  if (RunCount() > 0 && Align != 0 && Align != 1 && Align != 4 && Align != 7) {
    // A text without a wrapping width, or with a line wider than it, is aligned within its actual
    // extent.
    FDestWidth = std::max(FDestWidth, GetTextExtentWidth());
    if (FDestWidth > 0) {
      if (ASource->GetHyphenation()) TrimLineEnds();
      AlignLines();
    }
  }
  // Comes after the alignment, which works within the width of a single column.
  if (FColumns) PlaceColumns();
  if (FDiagonal) DrawStackSlashes();
  if (IsCellMode()) BuildCellFrames();
  bool Result = false;
  // Runs can exist and still all be empty, so the run count alone would not answer whether there
  // is anything to draw.
  for (int32_t I = RunCount() - 1; I >= 0 && !Result; --I)
    if (TkvDXFText* T = Run(I)) Result = !T->GetIsEmpty();
  return Result;
}
