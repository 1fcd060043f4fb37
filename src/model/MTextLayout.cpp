// The MText layout: wrapping, lines, indents and tab stops, stacked text, alignment, the strokes
// of diagonal fractions and the frames of cell mode. Positions are block coordinates: the first
// line at Y = 0, X = 0 at the left edge of the text rectangle.
#include <algorithm>
#include <cmath>

#include "foundation/kvGeometry.h"
#include "foundation/kvIntersections.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/MTextParser.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "platform/Text.h"

namespace {

using TPos = TkvDXFTextPos;

// A null run or one without a parse record reads one shared empty record, so FP and Role need no
// test before the call.
const TkvTextParse& TP(const TkvDXFText* R) {
  if (const TkvTextParse* P = R ? R->GetTextParse() : nullptr) return *P;
  static const TkvTextParse Empty;
  return Empty;
}

const TkvFontParams& FP(const TkvDXFText* R) {
  return TP(R).FontParams;
}

TPos Role(const TkvDXFText* R) {
  return TP(R).TextPos;
}

// Diagonal pairs are left out: csDivLow stands beside csDivHi, while these two have their
// denominator below them at the same X.
bool IsNumerator(TPos P) {
  return P == TPos::csFraction || P == TPos::csIndexes;
}

double LineHeight(const TkvDXFText* R) {
  return FP(R).Above + FP(R).Below;
}

double BoxHeight(const TkvDXFText* R) {
  const TFRect B = R->GetBox();
  return IsBadFRect(B) ? 0 : B.Top - B.Bottom;
}

// A run without a box answers its own insertion X, so the run after it continues from there.
double BoxRight(const TkvDXFText* R) {
  if (!R) return 0;
  const TFRect B = R->GetBox();
  return IsBadFRect(B) ? R->GetPoint1().X : B.Right;
}

// Room for A above B. With Top 8, Bottom -2 and Below 3 for both runs it is 10 + 10 + 3 = 23.
double StackHeight(const TkvDXFText* A, const TkvDXFText* B) {
  return (FP(A).Top - FP(B).Bottom) + (FP(B).Top - FP(B).Bottom) + FP(A).Below;
}

double DiagonalHeight(const TkvDXFText* R) {
  return 2 * (FP(R).Top - FP(R).Bottom);
}

// In UTF-32 every index is a whole character; a cut in the stored UTF-8 could fall inside one.
std::u32string RunText(const TkvDXFText* R) {
  return TkvMTextParser::ToUtf32(R->GetText());
}

// Only U' ' separates words, so a tab or no-break space belongs to a word. At the end of the text
// this and SkipWord answer S.size(), which callers use as a cut position.
size_t SkipSpaces(const std::u32string& S, size_t P) {
  while (P < S.size() && S[P] == U' ')
    ++P;
  return P;
}

size_t SkipWord(const std::u32string& S, size_t P) {
  while (P < S.size() && S[P] != U' ')
    ++P;
  return P;
}

std::u32string TrimLeft(const std::u32string& S) {
  return S.substr(SkipSpaces(S, 0));
}

// Looking at the last byte is enough, as no multi-byte UTF-8 character contains the byte of a
// space.
bool EndsWithSpace(const TkvDXFText* R) {
  const std::string& S = R->GetText();
  return !S.empty() && S.back() == ' ';
}

void SetPointX(TkvDXFText* R, double X) {
  TFPoint P1 = R->GetPoint1();
  P1.X = X;
  R->SetPoint1(P1);
}

void SetPointY(TkvDXFText* R, double Y) {
  TFPoint P1 = R->GetPoint1();
  P1.Y = Y;
  R->SetPoint1(P1);
}

} // namespace

// What CollectLine measures over a line and PlaceLine positions it by. LayOutLines uses the same
// record twice when a line moves on to the next column.
struct TkvMTextParser::TLineInfo {
  double DYmax = 0;
  int32_t VAlign = 0;
  TkvDXFText* Tallest = nullptr; // tallest ordinary run
  double Hm = 0;
  // 0 means no stack, and PlaceLine then aligns by Tallest alone. Otherwise the highest kind in
  // the line is kept, from 2 for a lone upper part to 6 for a lone diagonal part.
  int32_t Kind = 0; // stack kind
  double S = 0;     // largest stack measure
};

// Keeps the UTF-16 copy in step, but only for a run that already had one. Callers load the run
// afterwards before they measure it.
void TkvMTextParser::SetRunText(TkvDXFText* ARun, const std::u32string& AText) {
  std::string S;
  for (char32_t C : AText)
    AppendUtf8(S, C);
  const bool Wide = !ARun->GetUnicodeText().empty();
  ARun->SetRawText(S);
  if (Wide) ARun->SetUnicodeText(Utf8ToUtf16(S));
}

// The width a run takes on its line, from its insertion X to the right edge of its box; 0 without
// a box.
double TkvMTextParser::Advance(TkvDXFText* ARun) {
  const TFRect B = ARun->GetBox();
  return IsBadFRect(B) ? 0 : B.Right - ARun->GetPoint().X;
}

// A line start is recognised by Point.X being exactly 0, so wrapping and CollectLine must see the
// runs before AlignLines or PlaceColumns shifts them.
bool TkvMTextParser::IsLineStart(int32_t AIndex) const {
  const TkvDXFText* R = Run(AIndex);
  if (!R || R->GetPoint().X != 0) return false;
  // A denominator shares the place of its numerator.
  if (Role(R) == TPos::csDenominator)
    if (const TkvDXFText* P = Run(AIndex - 1); P && IsNumerator(Role(P))) return false;
  return true;
}

// The new run takes over the format and the position of ARun. Callers must still give it its own
// place and load or move it.
TkvDXFText* TkvMTextParser::SplitOff(TkvDXFText* ARun, const std::string& ARest, int32_t AAt) {
  auto* N = MakeEntity<TkvDXFText>().release();
  N->SetInsideMText(true);
  CopyRunFormat(N, ARun);
  N->SetRawText(ARest);
  if (!ARun->GetUnicodeText().empty()) N->SetUnicodeText(Utf8ToUtf16(ARest));
  N->SetPoint(ARun->GetPoint());
  N->SetPoint1(ARun->GetPoint1());
  InsertRun(AAt, N);
  return N;
}

// ---- wrapping ----

void TkvMTextParser::WrapRuns(TkvDXFText* ARun) {
  // FLenByRow is the width already used on the current line. Each run from ARun on adds its
  // advance; where the sum passes FDestWidth, a break is sought at a space and counting restarts
  // from 0.
  if (ARun->GetPoint().X == 0) FLenByRow = 0;
  if (TP(ARun).ParagraphParams.T > 0) FLenByRow = std::max(FLenByRow, GetTabStop(ARun));
  int32_t I = IndexOfRun(ARun);
  for (; I >= 0 && I < RunCount(); ++I) {
    TkvDXFText* R = Run(I);
    if (!R) continue;
    const double A = Advance(R);
    FLenByRow += A;
    if (FLenByRow <= FDestWidth) continue;
    // Taken back because SplitRunAtWidth adds its trial widths to the length before the run.
    FLenByRow -= A;
    TkvDXFText* Target = R;
    std::u32string T = RunText(R);
    size_t P = T.find(U' ');
    if (P == std::u32string::npos && !IsLineStart(I))
      if (TkvDXFText* Prev = Run(I - 1)) {
        // Without a space in R the break moves into the run before. "ab " followed by "cd" breaks
        // between the two, and "cd" starts the new line.
        const std::u32string PT = RunText(Prev);
        P = !PT.empty() && PT.back() == U' ' ? PT.size() - 1 : PT.find(U' ');
        if (P != std::u32string::npos) {
          Target = Prev;
          T = PT;
        }
      }
    if (P == std::u32string::npos) continue; // no break point: the run runs past the width
    const int32_t TI = IndexOfRun(Target);
    // The break falls behind the last character, so nothing is cut and the next run simply becomes
    // a line start.
    if (P + 1 == T.size()) {
      if (TkvDXFText* Next = Run(TI + 1)) {
        ResetLineStart(Next, false);
        MoveRun(Next);
      }
      FLenByRow = 0;
      // The run after the break is counted again on its new line.
      I = TI;
      continue;
    }
    // False means that the whole text stayed in Target, whose newly loaded width then counts on
    // the line.
    if (SplitRunAtWidth(Target)) {
      FLenByRow = 0;
      I = TI; // the continuation run is counted next
    } else
      FLenByRow += Advance(Target);
  }
}

// Keeps the first word in any case and adds further words while they fit; the rest starts the next
// line as a new run. With room for "one two", the text "one two three" leaves "three" to the new
// run.
bool TkvMTextParser::SplitRunAtWidth(TkvDXFText* ARun) {
  const std::u32string T = RunText(ARun);
  const size_t W = SkipWord(T, SkipSpaces(T, 0));
  const int32_t Index = IndexOfRun(ARun);
  bool MayMove;
  // A first word with more text behind it may move to a new line. A single word may only after a
  // space or at a line start, as it could be the tail of the previous run's word.
  if (W < T.size() && T[W] == U' ' && T.size() > W + 1)
    MayMove = true;
  else {
    const TkvDXFText* Prev = Run(Index - 1);
    MayMove = IsLineStart(Index) || (Prev && EndsWithSpace(Prev));
  }
  std::u32string Kept = T.substr(0, W);
  SetRunText(ARun, Kept);
  LoadRun(ARun);
  if (MayMove && Advance(ARun) + FLenByRow > FDestWidth && !IsLineStart(Index)) {
    ResetLineStart(ARun, true);
    FLenByRow = 0;
    MoveRun(ARun);
  }
  size_t P = W;
  while (P < T.size()) {
    const size_t Next = SkipWord(T, SkipSpaces(T, P));
    if (Next == SkipSpaces(T, P)) break; // only spaces follow
    // The trial text goes into the run itself, since the width comes from a loaded run. Kept holds
    // the last text that fitted and is put back after the loop.
    SetRunText(ARun, T.substr(0, Next));
    LoadRun(ARun);
    if (Advance(ARun) + FLenByRow >= FDestWidth) break;
    Kept = T.substr(0, Next);
    P = Next;
  }
  SetRunText(ARun, Kept);
  const std::u32string Rest = TrimLeft(T.substr(Kept.size()));
  // Only spaces were left over. One is kept, because WrapRuns looks for a trailing space when the
  // following run needs a break.
  if (Rest.empty()) {
    SetRunText(ARun, Kept + U" ");
    LoadRun(ARun);
    return false;
  }
  LoadRun(ARun);
  std::string S;
  for (char32_t C : Rest)
    AppendUtf8(S, C);
  TkvDXFText* N = SplitOff(ARun, S, Index + 1);
  N->GetTextParse()->ParagraphParams.IsFirstText = true;
  ResetLineStart(N, true);
  MoveRun(N);
  return true;
}

// Leaves one word per run together with its spaces: "ab  cd e" becomes "ab  ", "cd " and "e". Each
// turn cuts the remainder that the turn before inserted, so RunCount grows during the loop.
void TkvMTextParser::SplitRunsAtSpaces(int32_t AFrom) {
  for (int32_t I = AFrom; I < RunCount(); ++I) {
    TkvDXFText* R = Run(I);
    if (!R) continue;
    const std::u32string T = RunText(R);
    const size_t P = SkipSpaces(T, SkipWord(T, SkipSpaces(T, 0)));
    if (P >= T.size()) continue;
    SetRunText(R, T.substr(0, P));
    LoadRun(R);
    std::string S;
    for (char32_t C : T.substr(P))
      AppendUtf8(S, C);
    TkvDXFText* N = SplitOff(R, S, I + 1);
    // The remainder still has R's position and must start at the right edge of the shortened R.
    const TFPoint Q{BoxRight(R), R->GetPoint().Y, R->GetPoint().Z};
    N->SetPoint(Q);
    N->SetPoint1({Q.X, R->GetPoint1().Y, R->GetPoint1().Z});
    MoveRun(N);
  }
}

void TkvMTextParser::StartNewLine(TkvDXFText* ARun) {
  FLenByRow = 0;
  ARun->GetTextParse()->ParagraphParams.IsFirstText = true;
  ResetLineStart(ARun, true);
  LoadRun(ARun);
}

// Handles the last run and the pieces cut from it; FLenByRow must already hold the width before
// it. A word too wide for the line first moves to a new one if a space precedes it, and is then
// cut between characters if it still does not fit.
void TkvMTextParser::WrapRunsByChars() {
  const int32_t First = RunCount() - 1;
  if (First < 0) return;
  SplitRunsAtSpaces(First);
  for (int32_t I = First; I < RunCount(); ++I) {
    TkvDXFText* R = Run(I);
    if (!R) continue;
    if (IsLineStart(I)) FLenByRow = 0;
    if (FLenByRow + Advance(R) > FDestWidth) {
      if (TkvDXFText* Prev = Run(I - 1); Prev && EndsWithSpace(Prev) && !IsLineStart(I)) {
        SetRunText(R, TrimLeft(RunText(R)));
        StartNewLine(R);
      }
      std::u32string T = RunText(R), Cut;
      // One character always stays, so the loop ends even if the width is smaller than a glyph.
      // "abcdef" with room for four leaves "abcd" and collects "ef" in Cut.
      while (FLenByRow + Advance(R) > FDestWidth && T.size() > 1) {
        Cut.insert(Cut.begin(), T.back());
        T.pop_back();
        SetRunText(R, T);
        LoadRun(R);
      }
      if (FLenByRow + Advance(R) > FDestWidth) {
        T = TrimLeft(T);
        if (T.empty()) {
          // The index steps back so that the run sliding into this place is not skipped.
          DeleteRun(I--);
          continue;
        }
        SetRunText(R, T);
        if (!IsLineStart(I)) StartNewLine(R);
        LoadRun(R);
      }
      if (!Cut.empty()) {
        // The space at the cut stays with this run, where EndsWithSpace finds it as a break point,
        // and the rest begins without it.
        if (Cut.front() == U' ') {
          SetRunText(R, RunText(R) + U" ");
          LoadRun(R);
        }
        const std::u32string Rest = TrimLeft(Cut);
        if (!Rest.empty()) {
          std::string S;
          for (char32_t C : Rest)
            AppendUtf8(S, C);
          // Counted when its turn comes: it starts a line.
          StartNewLine(SplitOff(R, S, I + 1));
        }
      }
    }
    FLenByRow += Advance(R);
  }
}

// ---- stacked text ----

void TkvMTextParser::StackRun(TkvDXFText* ARun) {
  // The separators are tried in the order slash, caret, hash, whatever their positions: "1#2/3" is
  // split at the slash. Text without any of them becomes an ordinary run again.
  const std::u32string T = RunText(ARun);
  TkvTextParse& P = *ARun->GetTextParse();
  char32_t Sep = U'/';
  size_t S = T.find(U'/');
  if (S == std::u32string::npos) {
    Sep = U'^';
    S = T.find(U'^');
  }
  if (S == std::u32string::npos) {
    Sep = U'#';
    S = T.find(U'#');
  }
  if (S == std::u32string::npos) {
    P.TextPos = TPos::csNone;
    LoadRun(ARun);
    FPos.X = BoxRight(ARun);
    return;
  }
  if (Sep == U'#') FDiagonal = true;
  std::u32string Num, Den;
  bool HasDen = false;
  // A leading slash has nothing above it, so "/2" becomes the low word "2". An empty upper part
  // before the other separators is handled below: "^2" turns into a denominator, while "2^" stays
  // a high word.
  if (Sep != U'/' || S > 0) {
    Num = T.substr(0, S);
    Den = TrimLeft(T.substr(S + 1));
    HasDen = !Den.empty();
    P.TextPos = Sep == U'#' ? TPos::csDivision : TPos::csHiWord;
  } else {
    size_t K = 0;
    while (K < T.size() && (T[K] == U' ' || T[K] == U'#' || T[K] == U'/' || T[K] == U'^'))
      ++K;
    Num = T.substr(K);
    P.TextPos = TPos::csLowWord;
  }
  const int32_t Index = IndexOfRun(ARun);
  const bool Blank = Num.find_first_not_of(U' ') == std::u32string::npos;
  if (Blank && HasDen) {
    SetRunText(ARun, Den);
    P.TextPos = Sep == U'#' ? TPos::csDivend : TPos::csDenominator;
    LoadRun(ARun);
    FPos.X = BoxRight(ARun);
    return;
  }
  if (Num.empty()) {
    DeleteRun(Index);
    return;
  }
  SetRunText(ARun, Num);
  if (!HasDen) {
    LoadRun(ARun);
    if (P.TextPos == TPos::csDivision) FPos.X = BoxRight(ARun) + FP(ARun).DX;
    return;
  }
  std::string DS;
  for (char32_t C : Den)
    AppendUtf8(DS, C);
  TkvDXFText* D = SplitOff(ARun, DS, Index + 1);
  TkvTextParse& DP = *D->GetTextParse();
  if (Sep == U'/') {
    P.TextPos = TPos::csFraction;
    DP.TextPos = TPos::csDenominator;
  } else if (Sep == U'^') {
    P.TextPos = TPos::csIndexes;
    DP.TextPos = TPos::csDenominator;
  } else {
    P.TextPos = TPos::csDivHi;
    DP.TextPos = TPos::csDivLow;
    // The first part must be loaded before its right edge is known, and the second part starts
    // there.
    LoadRun(ARun);
    TFPoint Q = D->GetPoint();
    Q.X = BoxRight(ARun);
    D->SetPoint(Q);
    SetPointX(D, Q.X);
  }
  if (IsNumerator(P.TextPos)) {
    // Centres a short numerator over a longer denominator with spaces. One character over four
    // gives 1.5 - 0.5 = 1, so two spaces go on each side; one over two gives 0 and no padding. The
    // sizes are converted to double because an unsigned difference would wrap for a longer
    // numerator.
    const double N = std::nearbyint((double(Den.size()) - double(Num.size())) / 2 - 0.5);
    if (N > 0) {
      const std::u32string Pad(size_t(N) + 1, U' ');
      SetRunText(ARun, Pad + Num + Pad);
    }
  }
  LoadRun(ARun);
  MoveRun(D);
  // The next run must clear the wider of the two parts.
  FPos.X = std::max(BoxRight(ARun), BoxRight(D));
}

// ---- tab stops ----

double TkvMTextParser::GetTabStop(TkvDXFText* ARun) const {
  // Answers the X that PP.T tabs lead to from Point1.X. The indent comes first among the stops,
  // then the paragraph's own tabs; they are searched in this order without sorting.
  const TkvParagraphParams& PP = TP(ARun).ParagraphParams;
  const double X = ARun->GetPoint1().X;
  double H = FSource->GetHeight();
  if (H <= 0) H = ARun->GetHeight();
  const double S = 4 * H;
  if (S <= 0) return X;
  std::vector<double> Stops;
  const double A = PP.I < 0 ? std::abs(PP.I) : std::abs(PP.L);
  if (A > 0) Stops.push_back(A);
  const int32_t Count = std::clamp(PP.TabsCount, 0, 15);
  for (int32_t I = 0; I < Count; ++I)
    Stops.push_back(PP.Tabs[size_t(I)]);
  for (size_t I = 0; I < Stops.size(); ++I)
    if (Stops[I] >= X) {
      // The first stop at or beyond X counts as the first tab. With stops 5 and 12 and X = 6, one
      // tab leads to 12.
      const size_t K = I + size_t(std::max(PP.T, 1)) - 1;
      if (K < Stops.size()) return Stops[K];
      break;
    }
  if (Count > 0 && PP.Tabs[size_t(Count - 1)] > X) {
    const int32_t M = PP.T - Count - (A > 0 ? 1 : 0);
    return (M == 0 ? 1 : M) * S + S * std::nearbyint(PP.Tabs[size_t(Count - 1)] / S);
  }
  // Default stops lie 4 text heights apart and strictly beyond X. Height 2.5 gives a step of 10:
  // one tab from 23 leads to 30, two lead to 40, and one from 20 leads to 30.
  return (std::floor(X / S) + PP.T) * S;
}

// ---- lines ----

double TkvMTextParser::GetTextExtentWidth() const {
  double L = 1e300, R = -1e300;
  for (int32_t I = 0; I < RunCount(); ++I)
    if (const TkvDXFText* T = Run(I)) {
      const TFRect B = T->GetBox();
      if (IsBadFRect(B)) continue;
      // Both edges enter both limits, so a box whose Left exceeds its Right is measured correctly
      // too.
      L = std::min({L, B.Left, B.Right});
      R = std::max({R, B.Left, B.Right});
    }
  return R >= L ? R - L : 0;
}

// For each line CollectLine finds the end and the measures, then PlaceLine sets the positions and
// leaves FPos.Y ready for the next line. A new column only restarts Y here; PlaceColumns does the
// shift in X from the Column stored in the runs.
void TkvMTextParser::LayOutLines() {
  const bool R14 = FConverter && FConverter->GetHeadVarStruct().Version == acR14;
  FGap1 = R14 ? 2 * FCellSize : 0.5 * FCellSize;
  FGap2 = R14 ? FCellSize : 0.25 * FCellSize;
  FPos.Y = 0;
  FColumn = 0;
  int32_t I = 0;
  while (I < RunCount()) {
    TLineInfo Info;
    const int32_t End = CollectLine(I, Info);
    const TkvDXFText* First = Run(I);
    const bool Break = FColumns && First && TP(First).NewColumn && FColumn + 1 < FColumns->Limit();
    if (Break) {
      ++FColumn;
      FPos.Y = 0;
    }
    PlaceLine(I, End, Info, Break);
    if (FColumns && I > 0 && !Break && FColumn + 1 < FColumns->Limit()) {
      // A line reaching below a column of a fixed height starts the next one.
      const double H = FColumns->HeightOf(FColumn);
      // The tolerance keeps a line that fills the column exactly from moving on through rounding.
      // A line moved here is not tested again, so one taller than the column stays in the next.
      if (H > 0 && LineBottom(I, End) < -H * (1 + 1e-9)) {
        ++FColumn;
        FPos.Y = 0;
        PlaceLine(I, End, Info, true);
      }
    }
    for (int32_t K = I; K < End; ++K)
      if (TkvDXFText* R = Run(K); R && R->GetTextParse()) R->GetTextParse()->Column = FColumn;
    I = End;
  }
}

// The result is never above 0, so a line without boxes does not overflow a column.
double TkvMTextParser::LineBottom(int32_t AFirst, int32_t AEnd) const {
  double B = 0;
  for (int32_t K = AFirst; K < AEnd; ++K)
    if (const TkvDXFText* R = Run(K); R && !IsBadFRect(R->GetBox()))
      B = std::min(B, R->GetBox().Bottom);
  return B;
}

void TkvMTextParser::PlaceColumns() {
  const double Step = FColumns->Width + FColumns->Gutter;
  for (int32_t I = 0; I < RunCount(); ++I) {
    TkvDXFText* R = Run(I);
    const int32_t Column = R ? TP(R).Column : 0;
    if (Column <= 0) continue;
    // With width 50 and gutter 5, column 2 moves right by 110; column 0 stays.
    const double D = Column * Step;
    TFPoint P = R->GetPoint();
    P.X += D;
    R->SetPoint(P);
    SetPointX(R, R->GetPoint1().X + D);
    MoveRun(R);
  }
}

// Answers the index behind the line's last run. The run at AFirst belongs to the line without a
// test, so the caller always advances.
int32_t TkvMTextParser::CollectLine(int32_t AFirst, TLineInfo& AInfo) {
  int32_t End = AFirst + 1;
  while (End < RunCount() && !IsLineStart(End))
    ++End;
  for (int32_t I = AFirst; I < End; ++I) {
    TkvDXFText* R = Run(I);
    if (!R || !R->GetTextParse()) continue;
    // TrimLineEnds, AlignLines and BuildCellFrames find the lines by this flag, so they depend on
    // this pass.
    R->GetTextParse()->ParagraphParams.IsFirstText = I == AFirst;
    AInfo.DYmax = std::max(AInfo.DYmax, FP(R).DY);
    AInfo.VAlign = std::max<int32_t>(AInfo.VAlign, R->GetVAlign());
    const TPos P = Role(R);
    double Measure = 0;
    int32_t Kind = 0;
    switch (P) {
    case TPos::csNone:
      if (!AInfo.Tallest || LineHeight(R) > AInfo.Hm) {
        AInfo.Tallest = R;
        AInfo.Hm = LineHeight(R);
      }
      break;
    case TPos::csFraction:
    case TPos::csIndexes: {
      Kind = 4;
      TkvDXFText* D = Run(I + 1);
      // A pair is measured as one stack and its denominator skipped, or it would count again as a
      // lone lower part.
      if (D && I + 1 < End && Role(D) == TPos::csDenominator) {
        Measure = StackHeight(R, D);
        ++I;
      } else
        Measure = StackHeight(R, R);
      if (P == TPos::csFraction) {
        // The underline of the numerator serves as the fraction bar, and the padding from StackRun
        // lengthens it.
        TmvFontStyles S = R->GetFont().GetStyle();
        S.Include(fmUnderline);
        R->Font().SetStyle(S);
      }
      break;
    }
    case TPos::csDenominator:
    case TPos::csLowWord:
      Kind = 3;
      Measure = StackHeight(R, R);
      break;
    case TPos::csHiWord:
      Kind = 2;
      Measure = StackHeight(R, R);
      break;
    case TPos::csDivision:
    case TPos::csDivend:
      Kind = 6;
      Measure = FP(R).Above;
      break;
    case TPos::csDivHi:
    case TPos::csDivLow:
      Kind = 5;
      Measure = DiagonalHeight(R);
      break;
    default:
      break;
    }
    AInfo.Kind = std::max(AInfo.Kind, Kind);
    if (Kind) AInfo.S = std::max(AInfo.S, Measure);
  }
  return End;
}

// Sets X only; PlaceLine adds Y and calls MoveRun. Runs must be placed from left to right, because
// each one starts from the box of the run before it.
void TkvMTextParser::PlaceLineX(int32_t AIndex, int32_t AFirst) {
  TkvDXFText* R = Run(AIndex);
  R->SetPoint({0, 0, 0});
  const TkvTextParse& P = TP(R);
  double X = R->GetPoint1().X;
  const TkvDXFText* Prev = AIndex > AFirst ? Run(AIndex - 1) : nullptr;
  if (Prev) {
    const TkvDXFText* Q = Prev;
    // Behind a stacked pair the text starts from the wider part, which may be the numerator two
    // runs back.
    if (Role(Prev) == TPos::csDenominator && AIndex - 2 >= AFirst)
      if (const TkvDXFText* N = Run(AIndex - 2); N && IsNumerator(Role(N)))
        if (BoxRight(N) > BoxRight(Prev)) Q = N;
    X = P.HasLine ? BoxRight(Q) + FGap1 - P.FontParams.Left : BoxRight(Q) + FP(Q).DX;
  } else if (IsCellMode())
    X = FGap2;
  if (P.TextPos == TPos::csDivend) X += P.FontParams.DX;
  if (Prev && Role(Prev) == TPos::csDivision) X += FP(Prev).DX;
  if (P.TextPos == TPos::csDenominator && Prev && IsNumerator(Role(Prev)))
    X = Prev->GetPoint1().X;
  else if (!IsCellMode()) {
    const TkvParagraphParams& PP = P.ParagraphParams;
    if (!Prev) {
      X = (PP.IsFirstLine ? PP.I : 0) + PP.L;
      // A hanging indent cannot start the first line left of the rectangle: I = -5 with L = 3
      // gives 0 instead of -2.
      if (PP.IsFirstLine && PP.I < 0 && X < 0) X = 0;
    }
    if (PP.T > 0) {
      // GetTabStop measures from Point1.X, so the position reached so far is stored first.
      SetPointX(R, X);
      X = GetTabStop(R);
    }
  }
  // FTextParse is the record of the line's first run, set by PlaceLine before this call.
  if (!Prev) X -= FTextParse.FontParams.Left;
  SetPointX(R, X);
}

// Places one line from FPos.Y. Without stacks the runs align by the tallest one; with stacks, text
// and stacks are fitted to each other. The run chosen as Ref then decides where the next line
// begins.
void TkvMTextParser::PlaceLine(int32_t AFirst, int32_t AEnd, const TLineInfo& AInfo,
                               bool AColumnTop) {
  const double D = Direction();
  const double F = FSource->GetLineSpacingFactor();
  if (const TkvDXFText* First = Run(AFirst)) FTextParse = TP(First);
  // Empty paragraphs are lines too: they follow the line spacing. A column begins with its
  // first line.
  if (!AColumnTop) FPos.Y -= D * F * FTextParse.Offset.Y;
  TkvDXFText* Ref = nullptr;
  double RefMeasure = 0;
  const TkvDXFText* T = AInfo.Tallest;
  if (AInfo.Kind == 0) {
    const double DYmax = FSource->GetLineSpacingStyle() == 2 ? 0 : AInfo.DYmax;
    if (!T) return;
    for (int32_t I = AFirst; I < AEnd; ++I) {
      TkvDXFText* R = Run(I);
      if (!R) continue;
      PlaceLineX(I, AFirst);
      // Smaller runs sit lower by the difference in height. With heights 5 and 3, DYmax 1 and D
      // and F both 1, the tall run goes 1 below FPos.Y and the small one 3.
      SetPointY(R, FPos.Y - (T->GetHeight() - R->GetHeight() + DYmax) * D * F);
      MoveRun(R);
    }
    Ref = AInfo.Tallest;
    RefMeasure = AInfo.Hm;
  } else {
    double S = AInfo.S;
    if (S < 1e-6) S = T ? T->GetHeight() : FSource->GetHeight();
    // True when the stack is the taller part: the ordinary text then moves by Lift and the stacks
    // centre within S. Otherwise the text stays and the stacks move.
    const bool C = !T || S >= FP(T).Above;
    const int32_t V = AInfo.VAlign;
    // The offset between text and stack. For text height 10 and S = 6 it is 4 with alignment 3, 2
    // with alignment 4, and 0 with others.
    const double Lift = T ? (V == 3   ? T->GetHeight() - S
                             : V == 4 ? (T->GetHeight() - S) / 2
                                      : 0)
                          : 0;
    double Best = -1;
    // Picks the run that reaches lowest: Y = -10 with measure 5 gives 15 and beats Y = -12 with
    // measure 2, which gives 14. Best starts at -1, so the first run considered is taken.
    auto Consider = [&](TkvDXFText* R, double AMeasure) {
      const double K = std::abs(R->GetPoint1().Y - AMeasure);
      if (K > Best) {
        Best = K;
        Ref = R;
        RefMeasure = AMeasure;
      }
    };
    auto StackY = [&](TkvDXFText* R, double H) {
      R->SetVAlign(3);
      SetPointY(R, C ? FPos.Y - (S - H) / 2 : FPos.Y - D * Lift);
    };
    for (int32_t I = AFirst; I < AEnd; ++I) {
      TkvDXFText* R = Run(I);
      if (!R) continue;
      PlaceLineX(I, AFirst);
      const TPos P = Role(R);
      TkvDXFText* Den = I + 1 < AEnd ? Run(I + 1) : nullptr;
      if (IsNumerator(P) && Den && Role(Den) == TPos::csDenominator) {
        StackY(R, StackHeight(Den, Den));
        MoveRun(R);
        PlaceLineX(I + 1, AFirst);
        Den->SetVAlign(3);
        // The denominator hangs from the numerator's final Y, so the numerator has to be placed
        // first.
        SetPointY(Den, R->GetPoint1().Y - (FP(R).Top - FP(R).Bottom) - FP(R).Below);
        MoveRun(Den);
        Consider(Den, BoxHeight(Den));
        ++I;
        continue;
      }
      switch (P) {
      case TPos::csNone: {
        double Y = FPos.Y - (FP(T).Above - FP(R).Above + FP(R).DY);
        if (C) Y += Lift;
        SetPointY(R, Y);
        R->SetVAlign(3);
        break;
      }
      case TPos::csDenominator:
      case TPos::csLowWord:
        StackY(R, StackHeight(R, R));
        MoveRun(R);
        // A lone lower part takes the upper place first and then drops by its own height, which
        // leaves the upper half empty.
        SetPointY(R, R->GetPoint1().Y - D * (BoxHeight(R) + FP(R).Below));
        break;
      case TPos::csDivLow:
      case TPos::csDivend:
        StackY(R, DiagonalHeight(R));
        MoveRun(R);
        SetPointY(R, R->GetPoint1().Y - D * BoxHeight(R));
        break;
      case TPos::csDivision:
      case TPos::csDivHi:
        StackY(R, DiagonalHeight(R));
        break;
      default: // csHiWord and a numerator standing alone
        StackY(R, StackHeight(R, R));
        break;
      }
      MoveRun(R);
      Consider(R, P == TPos::csNone ? LineHeight(R) : BoxHeight(R));
    }
  }
  if (Ref) FPos.Y = Ref->GetPoint1().Y - D * F * (RefMeasure + FFontParams.Below);
}

// Works only when the destination is a block. The runs " ", " ab" and "cd " of one line become
// "ab" and "cd".
void TkvMTextParser::TrimLineEnds() {
  if (!dynamic_cast<TkvDXFBlock*>(FDest)) return;
  int32_t I = 0;
  while (I < RunCount()) {
    int32_t End = I + 1;
    while (End < RunCount() && !TP(Run(End)).ParagraphParams.IsFirstText)
      ++End;
    auto Blank = [this](int32_t K) {
      const TkvDXFText* R = Run(K);
      return R && TrimView(R->GetText()).empty();
    };
    while (End > I && Blank(I)) {
      const bool First = TP(Run(I)).ParagraphParams.IsFirstText;
      DeleteRun(I);
      --End;
      // The deleted run marked the line start; without passing the mark on, this line would merge
      // with the one before.
      if (First && End > I) Run(I)->GetTextParse()->ParagraphParams.IsFirstText = true;
    }
    while (End > I && Blank(End - 1))
      DeleteRun(--End);
    if (End > I) {
      TkvDXFText* A = Run(I);
      std::u32string S = TrimLeft(RunText(A));
      // In a line of one run both ends are in that run; otherwise the last run is trimmed
      // separately below.
      if (End - 1 == I)
        while (!S.empty() && S.back() == U' ')
          S.pop_back();
      if (S != RunText(A)) {
        SetRunText(A, S);
        LoadRun(A);
      }
      if (End - 1 > I) {
        TkvDXFText* B = Run(End - 1);
        std::u32string E = RunText(B);
        while (!E.empty() && E.back() == U' ')
          E.pop_back();
        if (E != RunText(B)) {
          SetRunText(B, E);
          LoadRun(B);
        }
      }
    }
    I = std::max(End, I + 1);
  }
}

// Alignments 2, 5 and 8 centre, and all other values push the line fully right, so left-aligned
// text must not come here. A line ending at 60 in a width of 100 moves by 20 or 40.
void TkvMTextParser::AlignLines() {
  FDestWidth = std::max(FDestWidth, GetTextExtentWidth());
  const uint8_t Align = FSource->GetAlign();
  const bool Centre = Align == 2 || Align == 5 || Align == 8;
  int32_t I = 0;
  while (I < RunCount()) {
    int32_t End = I + 1;
    while (End < RunCount() && !TP(Run(End)).ParagraphParams.IsFirstText)
      ++End;
    float Shift = float(FDestWidth - BoxRight(Run(End - 1)));
    if (Centre) Shift /= 2;
    // A line that already fills the width stays where it is.
    if (Shift > 0)
      for (int32_t K = I; K < End; ++K) {
        TkvDXFText* R = Run(K);
        if (!R) continue;
        TFPoint P = R->GetPoint();
        P.X += Shift;
        R->SetPoint(P);
        SetPointX(R, R->GetPoint1().X + Shift);
        MoveRun(R);
      }
    I = End;
  }
}

// ---- extra entities ----

void TkvMTextParser::DrawStackSlashes() {
  for (int32_t I = 0; I < FDest->GetCount(); ++I) {
    TkvDXFText* R = dynamic_cast<TkvDXFText*>(FDest->GetEntity(I));
    if (!R || !R->GetTextParse()) continue;
    const TFRect B = R->GetBox();
    if (IsBadFRect(B)) continue;
    TFPoint C;
    const TPos P = Role(R);
    TkvDXFText* Next =
        dynamic_cast<TkvDXFText*>(I + 1 < FDest->GetCount() ? FDest->GetEntity(I + 1) : nullptr);
    if (P == TPos::csDivHi && Next && !IsBadFRect(Next->GetBox())) {
      const TFRect N = Next->GetBox();
      // The stroke is centred between the lower right corner of the first part and the upper left
      // corner of the second: right 10, left 12 and both heights 5 give (11, 5).
      C = {(B.Right + N.Left) / 2, (B.Bottom + N.Top) / 2, R->GetPoint1().Z};
      ++I;
    } else if (P == TPos::csDivision || P == TPos::csDivHi)
      C = {B.Right + FP(R).DX / 2, B.Bottom, R->GetPoint1().Z};
    else if (P == TPos::csDivend)
      C = {B.Left - FP(R).DX / 2, B.Top, R->GetPoint1().Z};
    else
      continue;
    auto L = MakeEntity<TkvDXFLine>();
    L->AssignEntity(R); // layer, line type, weight and colour of the run
    L->SetColorCAD(R->GetColorCAD());
    TFPoint A, E;
    // The angles differ by 180 degrees, so the two ends lie opposite each other around C.
    GetPointOnCircle(C, true, A, R->GetHeight(), 55);
    GetPointOnCircle(C, true, E, R->GetHeight(), 235);
    L->SetPoint(A);
    L->SetPoint1(E);
    // The plain pointer is taken before release, which leaves L empty.
    TkvDXFLine* Line = L.get();
    if (InsertChild(I + 1, L.release())) {
      ++I;
      if (FConverter)
        FConverter->Loads(Line);
      else
        Line->Loaded(nullptr);
    }
  }
}

// Draws a closed frame around each line and a vertical stroke before each run with HasLine, and
// moves the runs to their cell's height. B carries the bottom of one frame to the top of the next
// in the R14 form.
void TkvMTextParser::BuildCellFrames() {
  const bool R14 = FConverter && FConverter->GetHeadVarStruct().Version == acR14;
  double B = -FSource->GetHeight();
  int32_t Line = 0;
  int32_t I = 0;
  while (I < RunCount()) {
    int32_t End = I + 1;
    while (End < RunCount() && !TP(Run(End)).ParagraphParams.IsFirstText)
      ++End;
    double LH = 0;
    for (int32_t K = I; K < End; ++K)
      if (const TkvDXFText* R = Run(K)) LH = std::max(LH, BoxHeight(R));
    double Top, O;
    if (R14) {
      // With text height 10, cell size 4 and line height 6 the first frame runs from -3 to -17 and
      // its middle O is -10; the next one starts at -17.
      Top = Line == 0 ? FCellSize + B + LH / 2 : B;
      O = Top - FCellSize - LH / 2;
      B = Top - 2 * FCellSize - LH;
    } else {
      // Here the rows have a fixed height: for cell size 4 the second line runs from -4 to -8,
      // with its text at -5.
      Top = -FCellSize * Line;
      O = Top - FCellSize / 4;
      B = Top - FCellSize;
    }
    auto Keep = [this](TkvEntityPtr<> E) {
      E->SetColorCAD(FCellColor);
      if (FConverter)
        FConverter->Loads(E.get());
      else
        E->Loaded(nullptr);
      // After release only FCells refers to the entity, so freeing it falls to the holder of that
      // list.
      FCells->push_back(E.release());
    };
    for (int32_t K = I; K < End; ++K) {
      TkvDXFText* R = Run(K);
      if (!R) continue;
      if (K > I && TP(R).HasLine) {
        const TkvDXFText* Prev = Run(K - 1);
        // The stroke stands halfway between the neighbouring runs, or at the run's left edge when
        // there is no run object before it.
        const double X = Prev ? (BoxRight(Prev) + R->GetBox().Left) / 2 : R->GetBox().Left;
        auto V = MakeEntity<TkvDXFLine>();
        V->SetPoint({X, B, 0});
        V->SetPoint1({X, Top, 0});
        Keep(std::move(V));
      }
      const TFRect RB = R->GetBox();
      // In the R14 form the middle of the run's box is brought to O; otherwise O is the insertion
      // height itself.
      SetPointY(R, R14 && !IsBadFRect(RB) ? O + R->GetPoint1().Y - (RB.Top + RB.Bottom) / 2 : O);
      MoveRun(R);
    }
    // The frame begins at X = 0 and ends a margin behind the last run, so its width follows each
    // line's own text.
    const double W = BoxRight(Run(End - 1)) + (R14 ? FCellSize : FCellSize / 4);
    auto Frame = MakeEntity<TkvDXFPolyline>();
    Frame->SetPolyline3D(true);
    Frame->SetClosed(true);
    for (const TFPoint& P :
         {TFPoint{0, Top, 0}, TFPoint{W, Top, 0}, TFPoint{W, B, 0}, TFPoint{0, B, 0}}) {
      auto Vx = MakeEntity<TkvDXFVertex>();
      Vx->SetPoint(P);
      Frame->AddEntity(std::move(Vx));
    }
    Keep(std::move(Frame));
    ++Line;
    I = End;
  }
}
