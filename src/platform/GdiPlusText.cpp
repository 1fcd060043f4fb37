// Text of the vector graphics stand-in: strings laid out in a rectangle by a string format and
// drawn as the glyph outlines of the font's face, through the same path fills as any figure.
// The outlines come from the face's glyph cache, which the device context's text uses too.
#include "platform/FontFaces.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace gpi;

namespace {

// Longest text read up to its terminating zero.
constexpr int32_t MaxTerminatedLength = 1 << 24;
constexpr char32_t EllipsisChar = 0x2026;
// A slant made up for a face without an italic of its own, as the device context makes it.
constexpr double FakeItalicShear = 0.2;

// One character to lay out, with the half-open range of UTF-16 units it came from: a surrogate
// pair at index 4 has Source 4 and SourceEnd 6.
struct TItem {
  char32_t Code = 0;
  int32_t Source = 0; // index of its first UTF-16 unit
  int32_t SourceEnd = 0;
  bool Hotkey = false; // underlined as the hotkey
};

// X does not include the line's alignment; the users of a layout add TLine::X to it.
struct TPlaced {
  TItem Item;
  double X = 0; // from the line's start
  double Advance = 0;
};

struct TLine {
  std::vector<TPlaced> Glyphs;
  // Leaves out trailing spaces unless the format asks to measure them.
  double Width = 0;
  double X = 0, Top = 0;
  int32_t End = 0; // the source index after the line, its break included
};

// The result shared by drawing, measuring and adding to a path, all in the units of the rectangle
// that was passed in.
struct TLayout {
  std::vector<TLine> Lines; // the visible ones
  double Em = 0, Ascent = 0, Descent = 0, LineHeight = 0;
  TkvGRectF Box;
  // Fitted counts UTF-16 units from the start of the text, not whole characters; Filled counts
  // lines.
  int32_t Fitted = 0, Filled = 0;
  bool Clip = false;
};

int32_t TextLength(const char16_t* Text, int32_t Length) {
  // Any negative length means the text ends at its first zero.
  if (Length >= 0) return Length;
  int32_t N = 0;
  while (N < MaxTerminatedLength && Text[N])
    ++N;
  return N;
}

std::vector<TItem> Decode(const char16_t* Text, int32_t Length, HotkeyPrefix Hotkey) {
  std::vector<TItem> Out;
  Out.reserve(size_t(Length));
  bool NextIsHotkey = false;
  for (int32_t I = 0; I < Length;) {
    TItem It;
    It.Source = I;
    char32_t C = Text[I++];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The bounds test
    // comes before the second unit is read, and half a pair becomes the replacement character
    // U+FFFD.
    if (C >= 0xD800 && C < 0xDC00 && I < Length && Text[I] >= 0xDC00 && Text[I] < 0xE000)
      C = 0x10000 + ((C - 0xD800) << 10) + (Text[I++] - 0xDC00);
    else if (C >= 0xD800 && C < 0xE000)
      C = 0xFFFD;
    It.Code = C;
    It.SourceEnd = I;
    // The prefix is dropped but its index is not reused, so the next item's Source points past it.
    // In "a&&b" the first ampersand is swallowed and the second kept, with Source 2. An ampersand
    // at the very end has nothing to mark and stays as text.
    if (Hotkey != HotkeyPrefixNone && C == '&' && !NextIsHotkey && I < Length) {
      // "&&" is one ampersand; "&x" marks x.
      NextIsHotkey = true;
      continue;
    }
    // When prefixes are hidden the ampersand still goes, but nothing is marked for underlining.
    It.Hotkey = NextIsHotkey && Hotkey == HotkeyPrefixShow && C != '&';
    NextIsHotkey = false;
    Out.push_back(It);
  }
  return Out;
}

bool IsBreakSpace(char32_t C) {
  // Lines break only after a plain or an ideographic space. Tabs and no-break spaces hold their
  // neighbours together.
  return C == ' ' || C == 0x3000;
}

double TabAdvance(double X, const TNativeFormat& F, double SpaceAdvance) {
  double Pos = F.FirstTabOffset;
  double Last = 0;
  // Stops are distances from one to the next, not positions: a first offset of 0 with stops 50 and
  // 30 puts them at 50 and 80, so a tab at 60 advances 20. The small margin sends a pen that
  // already stands on a stop to the next one.
  for (float Stop : F.TabStops) {
    Pos += Stop;
    Last = Stop;
    if (Pos > X + 1e-9) return Pos - X;
  }
  // Beyond the stops the last interval repeats; without stops every four spaces.
  double Step = F.TabStops.empty() ? 4 * SpaceAdvance : Last;
  // Written this way to catch NaN as well as zero and negative steps, with which the loop below
  // would not end.
  if (!(Step > 0)) return 0;
  // Continues the example: past 80 the step of 30 repeats, so a tab at 100 goes to 110 and
  // advances 10.
  double Next = std::floor((X - Pos) / Step + 1e-9) * Step + Pos + Step;
  while (Next <= X + 1e-9)
    Next += Step;
  return Next - X;
}

// Greedy lines of one paragraph: breaks after spaces, or inside a word that is wider than the
// line.
void BreakParagraph(const std::vector<TItem>& Items, size_t First, size_t Last, int32_t End,
                    const TFontFace& Face, double Em, const TNativeFormat& F, double MaxWidth,
                    std::vector<TLine>& Lines) {
  // A width of zero or less means no limit, so lines then end only at paragraph breaks.
  const bool Wrap = MaxWidth > 0 && !(F.Flags & StringFormatFlagsNoWrap);
  const double Space = Face.GetAdvance(' ', -Em);
  const bool Trailing = F.Flags & StringFormatFlagsMeasureTrailingSpaces;
  // The width is the farthest right edge among the counted glyphs. Spaces inside the line still
  // count through the position of what follows them. The line is moved out, so the caller must
  // reset its own before using it again.
  auto Finish = [&](TLine& L, int32_t LineEnd) {
    double W = 0;
    for (const TPlaced& P : L.Glyphs)
      if (Trailing || !IsBreakSpace(P.Item.Code)) W = std::max(W, P.X + P.Advance);
    L.Width = W;
    L.End = LineEnd;
    Lines.push_back(std::move(L));
  };
  TLine Line;
  double X = 0;
  size_t I = First;
  bool SoftStart = false;
  while (I < Last) {
    const TItem& It = Items[I];
    if (SoftStart && IsBreakSpace(It.Code)) {
      ++I; // a wrapped line does not start with the spaces of the break
      continue;
    }
    SoftStart = false;
    // Control characters other than the tab stay in the line with no width, and AddLayout skips
    // them when drawing.
    double Adv = It.Code == '\t'  ? TabAdvance(X, F, Space)
                 : It.Code < 0x20 ? 0
                                  : Face.GetAdvance(It.Code, -Em);
    // A line's first glyph is accepted however wide it is, which guarantees progress. Spaces may
    // hang over the edge rather than start a line.
    if (Wrap && !Line.Glyphs.empty() && X + Adv > MaxWidth && !IsBreakSpace(It.Code)) {
      // Back to the last space of the line, if there is one.
      size_t Keep = Line.Glyphs.size();
      while (Keep > 0 && !IsBreakSpace(Line.Glyphs[Keep - 1].Item.Code))
        --Keep;
      if (Keep > 0) {
        size_t Back = Line.Glyphs.size() - Keep;
        Line.Glyphs.resize(Keep);
        I -= Back;
      }
      int32_t LineEnd = Items[I].Source;
      Finish(Line, LineEnd);
      Line = {};
      X = 0;
      // Set only after a wrap, so spaces at the start of a paragraph are kept.
      SoftStart = true;
      continue;
    }
    Line.Glyphs.push_back({It, X, Adv});
    X += Adv;
    ++I;
  }
  // Runs for an empty paragraph too, which is how two line breaks in a row give a blank line.
  Finish(Line, End);
}

TLayout Layout(const char16_t* Text, int32_t Length, const TFontFace& Face, double Em,
               const TkvGRectF& R, const TNativeFormat& F) {
  TLayout L;
  // Metrics are read at the face's own design size and then scaled: an ascent of 1900 in 2048
  // units makes 14.84 at an Em of 16.
  const double Upm = Face.GetUnitsPerEm();
  TFaceMetrics M = Face.GetMetrics(-Upm);
  L.Em = Em;
  L.Ascent = Em * M.Ascent / Upm;
  L.Descent = Em * M.Descent / Upm;
  L.LineHeight = Em * LineSpacing(Face) / Upm;
  Length = TextLength(Text, Length);
  std::vector<TItem> Items = Decode(Text, Length, F.Hotkey);

  // Paragraphs end at line feeds, carriage returns or both.
  std::vector<TLine> All;
  const double MaxWidth = std::isfinite(R.Width) ? R.Width : 0;
  for (size_t Start = 0;;) {
    size_t J = Start;
    while (J < Items.size() && Items[J].Code != '\n' && Items[J].Code != '\r')
      ++J;
    // The last paragraph has no break of its own. Text ending in a line feed arrives here with
    // nothing left and gains an empty last line.
    if (J == Items.size()) {
      BreakParagraph(Items, Start, J, Length, Face, Em, F, MaxWidth, All);
      break;
    }
    size_t Next = J + 1;
    int32_t End = Items[J].SourceEnd;
    // A carriage return and line feed together are one break, and the line's End passes both.
    if (Items[J].Code == '\r' && Next < Items.size() && Items[Next].Code == '\n')
      End = Items[Next++].SourceEnd;
    BreakParagraph(Items, Start, J, End, Face, Em, F, MaxWidth, All);
    Start = Next;
  }
  // The loop has made one empty line even for no text at all; such a layout is to have none.
  if (Items.empty()) All.clear();

  // The lines that show in the rectangle's height.
  // An ellipsis marks the end of the last whole line.
  const bool WithEllipsis = F.Trimming == StringTrimmingEllipsisCharacter ||
                            F.Trimming == StringTrimmingEllipsisWord ||
                            F.Trimming == StringTrimmingEllipsisPath;
  size_t Visible = All.size();
  if (R.Height > 0 && L.LineHeight > 0) {
    // A height of 50 with lines of 20 gives 2.5: two lines when only whole ones may show,
    // otherwise three with the last cut. The margins keep rounding from dropping or adding a line
    // when the height is an exact multiple.
    double Fit = R.Height / L.LineHeight;
    size_t Max = (F.Flags & StringFormatFlagsLineLimit) || WithEllipsis
                     ? size_t(std::floor(Fit + 1e-6))
                     : size_t(std::ceil(Fit - 1e-6));
    Visible = std::min(Visible, Max);
  }
  const bool Trimmed = Visible < All.size();
  All.resize(Visible);
  if (Trimmed && !All.empty() && WithEllipsis) {
    TLine& Last = All.back();
    // From here room is made for the ellipsis: glyphs are taken off the end until it fits, and all
    // of them may go if the rectangle is very narrow.
    double Dots = Face.GetAdvance(EllipsisChar, -Em);
    auto Width = [&] {
      return Last.Glyphs.empty() ? 0 : Last.Glyphs.back().X + Last.Glyphs.back().Advance;
    };
    const size_t Whole = Last.Glyphs.size();
    while (!Last.Glyphs.empty() && MaxWidth > 0 && Width() + Dots > MaxWidth)
      Last.Glyphs.pop_back();
    // Word trimming takes back a word that was cut, unless it is the line's only one.
    if (F.Trimming == StringTrimmingEllipsisWord && Last.Glyphs.size() < Whole &&
        !IsBreakSpace(Last.Glyphs.empty() ? ' ' : Last.Glyphs.back().Item.Code)) {
      // Keep ends just after the last space; 0 means the cut word is the only one, and its remains
      // are left.
      size_t Keep = Last.Glyphs.size();
      while (Keep > 0 && !IsBreakSpace(Last.Glyphs[Keep - 1].Item.Code))
        --Keep;
      if (Keep > 0) Last.Glyphs.resize(Keep);
    }
    // Puts the ellipsis directly after the last letter and not behind a gap.
    while (!Last.Glyphs.empty() && IsBreakSpace(Last.Glyphs.back().Item.Code))
      Last.Glyphs.pop_back();
    TItem Dot;
    Dot.Code = EllipsisChar;
    // An empty source range: the ellipsis stands for no character, and GdipMeasureCharacterRanges
    // passes over it for that reason.
    Dot.Source = Dot.SourceEnd = Last.End;
    Last.Glyphs.push_back({Dot, Width(), Dots});
    Last.Width = Width();
  }
  L.Filled = int32_t(All.size());
  // Text hidden behind an ellipsis still counts as fitted up to the end of its line.
  L.Fitted = All.empty() ? 0 : (Trimmed ? All.back().End : Length);

  // Placing: alignment within the rectangle, or about its corner when it has no size.
  StringAlignment Align = F.Align;
  // Right-to-left swaps the near and far sides and leaves centred text centred.
  if (F.Flags & StringFormatFlagsDirectionRightToLeft)
    Align = Align == StringAlignmentNear  ? StringAlignmentFar
            : Align == StringAlignmentFar ? StringAlignmentNear
                                          : Align;
  auto Offset = [](StringAlignment A, double Room, double Size) {
    return A == StringAlignmentCenter ? (Room - Size) / 2
           : A == StringAlignmentFar  ? Room - Size
                                      : 0;
  };
  const double Total = double(All.size()) * L.LineHeight;
  const double RoomW = R.Width > 0 ? R.Width : 0, RoomH = R.Height > 0 ? R.Height : 0;
  double Top = R.Y + Offset(F.LineAlign, RoomH, Total);
  double MinX = std::numeric_limits<double>::infinity(), MaxW = 0;
  for (TLine& Line : All) {
    Line.X = R.X + Offset(Align, RoomW, Line.Width);
    Line.Top = Top;
    Top += L.LineHeight;
    MinX = std::min(MinX, Line.X);
    MaxW = std::max(MaxW, Line.Width);
  }
  // Without lines MinX would still be infinite and end up in the box.
  if (All.empty()) MinX = R.X + Offset(Align, RoomW, 0);
  L.Box = {float(MinX), float(All.empty() ? R.Y : All.front().Top), float(MaxW), float(Total)};
  // A rectangle lacking either dimension sets no bounds to clip to.
  L.Clip = R.Width > 0 && R.Height > 0 && !(F.Flags & StringFormatFlagsNoClip);
  L.Lines = std::move(All);
  return L;
}

// --- Outlines into paths ---

void CloseFigure(TNativePath& P) {
  // The closing mark goes on the type of the last point. Nothing is marked on an empty or already
  // closed path, so AddOutline can call this before each move, the first included.
  if (!P.Types.empty() && !P.StartNew) P.Types.back() |= PathPointTypeCloseSubpath;
  P.StartNew = true;
}

void AddRect(TNativePath& P, double X0, double Y0, double X1, double Y1) {
  AppendPoint(P, float(X0), float(Y0), PathPointTypeStart);
  AppendPoint(P, float(X1), float(Y0), PathPointTypeLine);
  AppendPoint(P, float(X1), float(Y1), PathPointTypeLine);
  AppendPoint(P, float(X0), float(Y1), PathPointTypeLine);
  CloseFigure(P);
}

// A glyph outline (y up) with its pen at (Ox, By) on the baseline, y down.
void AddOutline(TNativePath& P, const TGlyphOutline& O, double Ox, double By, double Shear) {
  // Flips y and slants: with the pen at (100, 50) and a shear of 0.2, the glyph point (3, 10)
  // lands at (105, 40). Points on the baseline do not shift.
  auto Pt = [&](double Gx, double Gy, uint8_t Type) {
    AppendPoint(P, float(Ox + Gx + Gy * Shear), float(By - Gy), Type);
  };
  // Walks the coordinates in step with the operations: a move or line takes 2 numbers, a quadratic
  // 4, a cubic 6. Each case must advance by exactly its share, or every later point is misread.
  const double* Q = O.Pts.data();
  double Cx = 0, Cy = 0;
  for (TOutlineOp Op : O.Ops) {
    switch (Op) {
    case okMove:
      CloseFigure(P);
      Pt(Q[0], Q[1], PathPointTypeStart);
      Cx = Q[0], Cy = Q[1];
      Q += 2;
      break;
    case okLine:
      Pt(Q[0], Q[1], PathPointTypeLine);
      Cx = Q[0], Cy = Q[1];
      Q += 2;
      break;
    case okQuad:
      // Paths know only cubic curves, so a quadratic is raised to one: each control point lies two
      // thirds of the way from an end to the quadratic's control. From (0, 0) by (3, 6) to (6, 0)
      // they are (2, 4) and (4, 4). This is why Cx and Cy follow the pen, unslanted.
      Pt(Cx + 2.0 / 3 * (Q[0] - Cx), Cy + 2.0 / 3 * (Q[1] - Cy), PathPointTypeBezier);
      Pt(Q[2] + 2.0 / 3 * (Q[0] - Q[2]), Q[3] + 2.0 / 3 * (Q[1] - Q[3]), PathPointTypeBezier);
      Pt(Q[2], Q[3], PathPointTypeBezier);
      Cx = Q[2], Cy = Q[3];
      Q += 4;
      break;
    case okCubic:
      Pt(Q[0], Q[1], PathPointTypeBezier);
      Pt(Q[2], Q[3], PathPointTypeBezier);
      Pt(Q[4], Q[5], PathPointTypeBezier);
      Cx = Q[4], Cy = Q[5];
      Q += 6;
      break;
    }
  }
  // Outlines have no closing operation, so the last contour is closed here and the earlier ones at
  // the next move.
  CloseFigure(P);
}

double ShearOf(const TFontFace& Face, int32_t Style) {
  return (Style & FontStyleItalic) && !Face.IsItalic() ? FakeItalicShear : 0;
}

// The glyphs, underlines and strike-outs of a layout.
void AddLayout(TNativePath& P, const TLayout& L, const TFontFace& Face, int32_t Style) {
  const double Shear = ShearOf(Face, Style);
  TFaceMetrics M = Face.GetMetrics(-L.Em);
  // At least a twentieth of the Em, so that thin rules stay visible at small sizes.
  const double Thick = std::max(M.UnderlineThickness, L.Em / 20);
  TGlyphOutline O;
  for (const TLine& Line : L.Lines) {
    const double Base = Line.Top + L.Ascent;
    for (const TPlaced& G : Line.Glyphs) {
      if (G.Item.Code < 0x20) continue;
      Face.GetGlyph(G.Item.Code, -L.Em, &O);
      AddOutline(P, O, Line.X + G.X, Base, Shear);
      if (G.Item.Hotkey)
        AddRect(P, Line.X + G.X, Base - M.UnderlinePosition, Line.X + G.X + G.Advance,
                Base - M.UnderlinePosition + Thick);
    }
    // A line with no width, such as a blank one, gets no underline or strike-out.
    if (Line.Width <= 0) continue;
    if (Style & FontStyleUnderline)
      AddRect(P, Line.X, Base - M.UnderlinePosition, Line.X + Line.Width,
              Base - M.UnderlinePosition + Thick);
    if (Style & FontStyleStrikeout)
      AddRect(P, Line.X, Base - M.StrikeoutPosition, Line.X + Line.Width,
              Base - M.StrikeoutPosition + std::max(M.StrikeoutSize, Thick));
  }
}

bool TextAntialiased(TextRenderingHint Hint) {
  return Hint != TextRenderingHintSingleBitPerPixelGridFit &&
         Hint != TextRenderingHintSingleBitPerPixel;
}

// Fills the text path with the brush under the text's antialiasing, clipped when asked; a face
// without a bold of its own is thickened by an outline, as the device context does.
Status FillText(TNativeGraphics* G, const TNativeBrush* Brush, const TNativePath& Path,
                const TkvGRectF* Clip, bool FakeBold, double Em) {
  // Smoothing and clip are changed only for this text. Later steps test S instead of returning
  // early, so the state is put back after a failure too.
  const TNativeGraphics::TState Keep = G->State;
  G->State.Smoothing =
      TextAntialiased(G->State.TextHint) ? SmoothingModeAntiAlias : SmoothingModeNone;
  Status S = Ok;
  if (Clip) {
    TNativePath R;
    AddRect(R, Clip->X, Clip->Y, double(Clip->X) + Clip->Width, double(Clip->Y) + Clip->Height);
    S = GdipSetClipPath(G, &R, CombineModeIntersect);
  }
  if (S == Ok) S = GdipFillPath(G, Brush, &Path);
  if (S == Ok && FakeBold) {
    TNativePen* Pen = nullptr;
    // The stroke is centred on the outline, so half its width falls outside: at an Em of 30 the
    // pen is 1 wide and letters grow by 0.5 on each side.
    S = GdipCreatePen2(Brush, float(Em / 30), UnitWorld, &Pen);
    if (S == Ok) S = GdipDrawPath(G, Pen, &Path);
    GdipDeletePen(Pen);
  }
  G->State = Keep;
  return S;
}

const TNativeFormat& FormatOr(const TNativeFormat* F) {
  // Static, because a reference to it is returned and outlives the call.
  static const TNativeFormat Default;
  return F ? *F : Default;
}

bool ValidRect(const TkvGRectF* R) {
  // Zero and negative sizes pass; Layout reads them as "no limit" in that direction.
  return R && std::isfinite(R->X) && std::isfinite(R->Y) && std::isfinite(R->Width) &&
         std::isfinite(R->Height);
}

} // namespace

Status GdipDrawString(TNativeGraphics* G, const char16_t* Text, int32_t Length,
                      const TNativeFont* Font, const TkvGRectF* Layout_,
                      const TNativeFormat* Format, const TNativeBrush* Brush) {
  if (!G || !Font || !Brush || !ValidRect(Layout_) || (!Text && Length != 0))
    return InvalidParameter;
  if (Length == 0) return Ok;
  const double Em = FontEmInWorld(*Font, *G);
  TLayout L = Layout(Text, Length, *Font->Face, Em, *Layout_, FormatOr(Format));
  TNativePath P;
  // Under the alternate rule an underline crossing a letter could leave holes where the two
  // overlap.
  P.Mode = FillModeWinding;
  AddLayout(P, L, *Font->Face, Font->Style);
  // Text of spaces alone has no outline, which is no error.
  if (P.Points.empty()) return Ok;
  const bool FakeBold = (Font->Style & FontStyleBold) && !Font->Face->IsBold();
  return FillText(G, Brush, P, L.Clip ? Layout_ : nullptr, FakeBold, Em);
}

Status GdipMeasureString(TNativeGraphics* G, const char16_t* Text, int32_t Length,
                         const TNativeFont* Font, const TkvGRectF* Layout_,
                         const TNativeFormat* Format, TkvGRectF* BoundingBox,
                         int32_t* CodepointsFitted, int32_t* LinesFilled) {
  if (!G || !Font || !ValidRect(Layout_) || !BoundingBox || (!Text && Length != 0))
    return InvalidParameter;
  // A null text has passed the check only with length 0, so the empty string merely gives Layout
  // something to point at.
  TLayout L = Layout(Text ? Text : u"", Length, *Font->Face, FontEmInWorld(*Font, *G), *Layout_,
                     FormatOr(Format));
  *BoundingBox = L.Box;
  if (CodepointsFitted) *CodepointsFitted = L.Fitted;
  if (LinesFilled) *LinesFilled = L.Filled;
  return Ok;
}

Status GdipMeasureCharacterRanges(TNativeGraphics* G, const char16_t* Text, int32_t Length,
                                  const TNativeFont* Font, const TkvGRectF* Layout_,
                                  const TNativeFormat* Format, int32_t RegionCount,
                                  TNativeRegion** Regions) {
  if (!G || !Font || !ValidRect(Layout_) || !Regions || (!Text && Length != 0))
    return InvalidParameter;
  const TNativeFormat& F = FormatOr(Format);
  if (RegionCount < int32_t(F.Ranges.size())) return InvalidParameter;
  // All are checked before any is written, so a refused call leaves the regions as they were.
  for (size_t I = 0; I < F.Ranges.size(); ++I)
    if (!Regions[I]) return InvalidParameter;
  TLayout L = Layout(Text ? Text : u"", Length, *Font->Face, FontEmInWorld(*Font, *G), *Layout_, F);
  for (size_t I = 0; I < F.Ranges.size(); ++I) {
    // In 64 bits, so a large start plus a large length cannot overflow.
    const int64_t First = F.Ranges[I].First, End = First + F.Ranges[I].Length;
    TNativePath P;
    P.Mode = FillModeWinding;
    // Each matching glyph adds a cell as tall as the line. A surrogate pair belongs to the range
    // that holds its first unit.
    for (const TLine& Line : L.Lines)
      for (const TPlaced& Gl : Line.Glyphs)
        if (Gl.Item.Source >= First && Gl.Item.Source < End && Gl.Item.SourceEnd > Gl.Item.Source)
          AddRect(P, Line.X + Gl.X, Line.Top, Line.X + Gl.X + Gl.Advance, Line.Top + L.LineHeight);
    TNativeRegion R;
    // A range whose characters are all trimmed away or past the text's end yields an empty region.
    R.Steps[0].Kind = P.Points.empty() ? TNativeRegion::rkEmpty : TNativeRegion::rkPath;
    R.Steps[0].Path = std::move(P);
    *Regions[I] = std::move(R);
  }
  return Ok;
}

namespace {

// Glyphs of a driver string at their baseline points.
struct TDriverGlyph {
  // A character when the flags ask for the character map, otherwise a glyph index of the face.
  uint32_t Code = 0;
  double X = 0, Y = 0, Advance = 0;
};

bool DriverGlyphs(const uint16_t* Text, int32_t Length, const TNativeFont& Font, double Em,
                  const TkvGPointF* Positions, int32_t Flags, std::vector<TDriverGlyph>& Out) {
  if (!Text || !Positions || Length < 0) return false;
  const bool Cmap = Flags & DriverStringOptionsCmapLookup;
  // Reads a position before the loop starts, so callers return on length 0 before coming here.
  double X = Positions[0].X, Y = Positions[0].Y;
  for (int32_t I = 0; I < Length; ++I) {
    TDriverGlyph D;
    D.Code = Text[I];
    D.Advance = Cmap ? Font.Face->GetAdvance(D.Code, -Em)
                     : Font.Face->GetGlyphByIndex(D.Code, -Em, nullptr).CellIncX;
    // With realized advances only the first point is used and the pen moves on: advances of 10 and
    // 12 from x = 5 place glyphs at 5, 15 and 27. Otherwise Positions must hold one point for each
    // glyph.
    if (Flags & DriverStringOptionsRealizedAdvance) {
      D.X = X, D.Y = Y;
      X += D.Advance;
    } else {
      D.X = Positions[I].X, D.Y = Positions[I].Y;
    }
    if (!std::isfinite(D.X) || !std::isfinite(D.Y)) return false;
    Out.push_back(D);
  }
  return true;
}

} // namespace

Status GdipDrawDriverString(TNativeGraphics* G, const uint16_t* Text, int32_t Length,
                            const TNativeFont* Font, const TNativeBrush* Brush,
                            const TkvGPointF* Positions, int32_t Flags,
                            const TNativeMatrix* Matrix) {
  if (!G || !Font || !Brush) return InvalidParameter;
  if (Length == 0) return Ok;
  const double Em = FontEmInWorld(*Font, *G);
  std::vector<TDriverGlyph> Glyphs;
  if (!DriverGlyphs(Text, Length, *Font, Em, Positions, Flags, Glyphs)) return InvalidParameter;
  const bool Cmap = Flags & DriverStringOptionsCmapLookup;
  const double Shear = ShearOf(*Font->Face, Font->Style);
  TNativePath P;
  P.Mode = FillModeWinding;
  TGlyphOutline O;
  for (const TDriverGlyph& D : Glyphs) {
    if (Cmap)
      Font->Face->GetGlyph(D.Code, -Em, &O);
    else
      Font->Face->GetGlyphByIndex(D.Code, -Em, &O);
    AddOutline(P, O, D.X, D.Y, Shear);
  }
  // Applied after placing, so the matrix moves the glyph positions as well as their shapes.
  if (Matrix) GdipTransformPath(&P, Matrix);
  if (P.Points.empty()) return Ok;
  const bool FakeBold = (Font->Style & FontStyleBold) && !Font->Face->IsBold();
  return FillText(G, Brush, P, nullptr, FakeBold, Em);
}

Status GdipMeasureDriverString(TNativeGraphics* G, const uint16_t* Text, int32_t Length,
                               const TNativeFont* Font, const TkvGPointF* Positions, int32_t Flags,
                               const TNativeMatrix* Matrix, TkvGRectF* BoundingBox) {
  if (!G || !Font || !BoundingBox) return InvalidParameter;
  *BoundingBox = {};
  if (Length == 0) return Ok;
  const double Em = FontEmInWorld(*Font, *G);
  std::vector<TDriverGlyph> Glyphs;
  if (!DriverGlyphs(Text, Length, *Font, Em, Positions, Flags, Glyphs)) return InvalidParameter;
  const double Upm = Font->Face->GetUnitsPerEm();
  TFaceMetrics M = Font->Face->GetMetrics(-Upm);
  const double Asc = Em * M.Ascent / Upm, Desc = Em * M.Descent / Upm;
  TAffine T = Matrix ? ToAffine(*Matrix) : TAffine{};
  // Inside out at first; at least one glyph is there by now, so the infinities are replaced.
  double X0 = std::numeric_limits<double>::infinity(), Y0 = X0, X1 = -X0, Y1 = -X0;
  // All four corners of each cell go through the matrix, because under rotation any of them may be
  // the outermost.
  for (const TDriverGlyph& D : Glyphs)
    for (double X : {D.X, D.X + D.Advance})
      for (double Y : {D.Y - Asc, D.Y + Desc}) {
        double Px = X, Py = Y;
        Apply(T, Px, Py);
        X0 = std::min(X0, Px), X1 = std::max(X1, Px), Y0 = std::min(Y0, Py), Y1 = std::max(Y1, Py);
      }
  *BoundingBox = {float(X0), float(Y0), float(X1 - X0), float(Y1 - Y0)};
  return Ok;
}

Status GdipAddPathString(TNativePath* Path, const char16_t* Text, int32_t Length,
                         const TNativeFamily* Family, int32_t Style, float Size,
                         const TkvGRectF* Layout_, const TNativeFormat* Format) {
  // The negated comparison also turns away a NaN size.
  if (!Path || !Family || !ValidRect(Layout_) || !(Size > 0) || !std::isfinite(Size) ||
      (!Text && Length != 0))
    return InvalidParameter;
  if (Length == 0) return Ok;
  auto Face = FaceOf(*Family, Style);
  if (!Face) return FontFamilyNotFound;
  TLayout L = Layout(Text, Length, *Face, Size, *Layout_, FormatOr(Format));
  // Built apart from the caller's path, which therefore stays unchanged when the text has no
  // outline.
  TNativePath Glyphs;
  AddLayout(Glyphs, L, *Face, Style);
  if (Glyphs.Points.empty()) return Ok;
  Path->StartNew = true;
  Path->Points.insert(Path->Points.end(), Glyphs.Points.begin(), Glyphs.Points.end());
  Path->Types.insert(Path->Types.end(), Glyphs.Types.begin(), Glyphs.Types.end());
  // Points added later begin a figure of their own instead of continuing the last glyph.
  Path->StartNew = true;
  return Ok;
}
