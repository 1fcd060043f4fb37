/*
 * Turns the outlines of a font face into flattened contours at one fixed cell height, then
 * measures, outlines and draws texts from them. TkvGlyph::Build flattens a code's outline, and
 * TkvTextGlyph keeps the result and lays glyphs side by side, moving a pen by the width of each
 * box. Matrices are applied to the finished contours, so a change of scale or angle needs no new
 * flattening. The font parameters must be set before the first glyph is asked for, because a face
 * once found is kept. Flattening shares one generator under a mutex, and drawing goes through the
 * current GDI adapter.
 */
#include "fonts/TTFGlyph.h"

#include "fonts/MVFont.h"
#include "fonts/TTFGDIAdapter.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvTessellator.h"
#include "platform/DC.h"
#include "platform/FontFaces.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The flattening of outline curves, shared by every glyph set.
struct TCurveFlattener {
  // Guards Generator and Buffer. FlattenOutline takes it once for a whole outline, so Quad and
  // Cubic run with it held and must not lock it again: std::mutex is not recursive.
  std::mutex Lock;
  TkvGeneratorShapeEdge Generator;
  TF2DPointList Buffer;
  TCurveFlattener() {
    Generator.SetQualityApproximation(4);
    // The generator writes into Buffer from here on; the address holds because the one instance is
    // a function static and never moves.
    Generator.SetBaseList(&Buffer);
  }
};

TCurveFlattener& Flattener() {
  static TCurveFlattener flattener;
  return flattener;
}

// Faces the font configuration stands in for with faces of the same advance widths but capitals
// of another height: a text's height is that of the requested face's capitals, so the stand-in
// is scaled by the requested face's cap height (in em) to keep the widths of the original.
double RequestedCapHeight(const std::string& ARequested, const TFontFace& AFace) {
  static constexpr struct {
    const char* Name;
    double CapHeight;
  } Known[] = {{"Arial", 1467.0 / 2048}, {"Times New Roman", 1356.0 / 2048}};
  // 0 means no override: the face found is the one asked for, so InitKoef measures a letter of the
  // face itself.
  if (Utf8SameText(AFace.GetFamily(), ARequested)) return 0;
  for (const auto& K : Known)
    if (Utf8SameText(ARequested, K.Name)) return K.CapHeight;
  return 0;
}

// The codes of a text: the wide form when it is not empty, else the narrow one.
std::u32string TextCodes(std::string_view AText, std::u16string_view ATextW) {
  // Going through UTF-8 joins a surrogate pair into one code, so a character beyond the 16-bit
  // range takes one glyph and one advance.
  if (!ATextW.empty()) return Utf8ToUtf32(Utf16ToUtf8(ATextW));
  return Utf8ToUtf32(AText);
}

// Collects contours from the outline operations.
class TContourBuilder {
public:
  explicit TContourBuilder(std::vector<TkvGlyph::TContour>& AOut) : FOut(AOut) {}
  // The last contour has no Move after it to close it, so the end of the builder's life does.
  ~TContourBuilder() { Close(); }

  void Move(const TFPoint& P) {
    // Has to come before the new contour is opened, as Close looks only at the last one.
    Close();
    FOut.emplace_back();
    Add(P);
  }
  void Line(const TFPoint& P) { Add(P); }
  void Quad(const TFPoint& C, const TFPoint& P) {
    TCurveFlattener& f = Flattener();
    // The buffer is shared and still holds the points of the segment before.
    f.Buffer.Clear();
    f.Generator.CreateQuadraticSpline(FLast, C, P);
    for (int32_t i = 0; i < f.Buffer.GetCount(); ++i) {
      TF2DPoint q = f.Buffer.GetItem(i);
      Add({q.X, q.Y, 0});
    }
    // The end point is added exactly as given, so that the contour and FLast finish on it whatever
    // points the generator produced.
    Add(P);
  }
  // A cubic segment as quadratics over four equal parts of its parameter, each flattened as a
  // quadratic segment is.
  void Cubic(const TFPoint& C1, const TFPoint& C2, const TFPoint& P) {
    // A copy, because each Quad below moves FLast while the polynomial still needs the start of
    // the whole cubic.
    TFPoint p0 = FLast;
    auto at = [&](double t) {
      double u = 1 - t;
      double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
      return TFPoint{b0 * p0.X + b1 * C1.X + b2 * C2.X + b3 * P.X,
                     b0 * p0.Y + b1 * C1.Y + b2 * C2.Y + b3 * P.Y, 0};
    };
    constexpr int kParts = 4;
    TFPoint start = p0;
    for (int k = 1; k <= kParts; ++k) {
      // The parts run 0 to 1/4, 1/4 to 1/2 and so on, with the curve's middle points sampled at
      // 1/8, 3/8, 5/8 and 7/8.
      double t0 = double(k - 1) / kParts, t1 = double(k) / kParts;
      TFPoint end = k == kParts ? P : at(t1);
      // The quadratic through start, the curve's middle and end has control 2 M - (S + E) / 2.
      TFPoint mid = at((t0 + t1) / 2);
      // In one axis, with S = 0, M = 3 and E = 4 the control is 6 - 2 = 4, and the quadratic's
      // middle (0 + 2 * 4 + 4) / 4 is 3 again.
      TFPoint control{2 * mid.X - (start.X + end.X) / 2, 2 * mid.Y - (start.Y + end.Y) / 2, 0};
      Quad(control, end);
      start = end;
    }
  }

private:
  void Add(const TFPoint& P) {
    // A segment that comes before any move still needs a contour to go into.
    if (FOut.empty()) FOut.emplace_back();
    FOut.back().push_back({float(P.X), float(P.Y)});
    FLast = P;
  }
  void Close() {
    if (FOut.empty() || FOut.back().empty()) return;
    TkvGlyph::TContour& c = FOut.back();
    // The first point is repeated only when the last differs from it, so an outline that already
    // returns to its start gets no double point. The exact comparison works because both went
    // through the same narrowing to float. A contour of one point stays as it is.
    if (c.front().X != c.back().X || c.front().Y != c.back().Y) c.push_back(c.front());
  }

  std::vector<TkvGlyph::TContour>& FOut;
  // The current point before its narrowing to float, from which the next curve segment starts.
  TFPoint FLast;
};

} // namespace

// --- TkvGlyph ---

void TkvGlyph::FlattenOutline(const TGlyphOutline& AOutline, std::vector<TContour>& AContours) {
  const TGlyphOutline& o = AOutline;
  std::lock_guard lock(Flattener().Lock);
  TContourBuilder b(AContours);
  size_t k = 0;
  // Reads the i-th point of the current operation; k is captured by reference, so the same lambda
  // follows the position as it advances.
  auto pt = [&](size_t i) { return TFPoint{o.Pts[k + 2 * i], o.Pts[k + 2 * i + 1], 0}; };
  for (TOutlineOp op : o.Ops) {
    size_t n = op == okQuad ? 2 : op == okCubic ? 3 : 1;
    // Coordinates that run out end the outline here: a cubic at k = 4 needs 10 values in Pts. The
    // contours collected up to this point stay and are closed by the builder's destructor.
    if (k + 2 * n > o.Pts.size()) break;
    switch (op) {
    case okMove:
      b.Move(pt(0));
      break;
    case okLine:
      b.Line(pt(0));
      break;
    case okQuad:
      b.Quad(pt(0), pt(1));
      break;
    case okCubic:
      b.Cubic(pt(0), pt(1), pt(2));
      break;
    }
    k += 2 * n;
  }
}

std::unique_ptr<TkvGlyph> TkvGlyph::Build(const TFontFace& AFace, char32_t ACode) {
  auto g = std::make_unique<TkvGlyph>();
  TGlyphOutline o;
  TGlyphMetrics m = AFace.GetGlyph(ACode, kGlyphCellHeight, &o);
  FlattenOutline(o, g->FPolyPolyline);
  // Inverted starting values, with Y growing upwards: the first point replaces them all, and
  // without points l stays above r.
  float l = 1e20f, t = -1e20f, r = -1e20f, bottom = 1e20f;
  for (const TContour& c : g->FPolyPolyline)
    for (const TkvTTFPoint& p : c) {
      l = std::min(l, p.X);
      r = std::max(r, p.X);
      t = std::max(t, p.Y);
      bottom = std::min(bottom, p.Y);
    }
  // A glyph without points, such as a space, keeps 0 for its extents but still gets its advance
  // below.
  if (l <= r) {
    g->FRealLeft = l;
    g->FRealRight = r;
    g->FBox.Top = t;
    g->FBox.Bottom = bottom;
  }
  g->FBox.Left = 0;
  // The box is as wide as the advance, not the ink, since texts are laid out by box width. The ink
  // may reach past either side, which is why FRealLeft and FRealRight are kept apart.
  g->FBox.Right = float(m.CellIncX);
  return g;
}

void TkvGlyph::Draw(TDC* ADC, double AXOffset, const TFMatrix* APMatrix, bool AFill) const {
  const TFMatrix& M = APMatrix ? *APMatrix : IdentityMatrix;
  TkvGDIAdapter& adapter = GetGDIAdapter();
  // Set before IsOutside is asked, because the default adapter tests against the clip box of its
  // DC.
  adapter.SetDC(ADC);
  if (FRealLeft < FRealRight) {
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    // All four corners are mapped, since under a rotation or a shear any of them may become the
    // outermost one.
    for (double x : {FRealLeft + AXOffset, FRealRight + AXOffset})
      for (double y : {double(FBox.Bottom), double(FBox.Top)}) {
        const double dx = x * M.EX.X + y * M.EY.X + M.E0.X, dy = x * M.EX.Y + y * M.EY.Y + M.E0.Y;
        l = std::min(l, dx);
        r = std::max(r, dx);
        t = std::min(t, dy);
        b = std::max(b, dy);
      }
    // A pixel of room for the pen and the rounding of the points.
    if (adapter.IsOutside(l - 2, t - 2, r + 2, b + 2)) return;
  }
  // Kept per thread so that their capacity is reused from glyph to glyph; they must be cleared on
  // each call, as they still hold the last glyph.
  thread_local std::vector<TPoint> points;
  thread_local std::vector<int32_t> counts;
  points.clear();
  counts.clear();
  for (const TContour& c : FPolyPolyline) {
    // GDI's poly calls want at least two points in each part. Skipping the contour before its
    // points are stored keeps points and counts in step.
    if (c.size() < 2) continue;
    for (const TkvTTFPoint& p : c) {
      double x = p.X + AXOffset, y = p.Y;
      points.push_back({RoundToInt(x * M.EX.X + y * M.EY.X + M.E0.X),
                        RoundToInt(x * M.EX.Y + y * M.EY.Y + M.E0.Y)});
    }
    counts.push_back(int32_t(c.size()));
  }
  if (counts.empty()) return;
  if (AFill)
    adapter.PolyPolygon(points.data(), counts.data(), int32_t(counts.size()));
  else
    adapter.PolyPolyline(points.data(), counts.data(), int32_t(counts.size()));
}

// --- TkvTextGlyph ---

TkvTextGlyph::TkvTextGlyph() : FGlyphs(256) {}
TkvTextGlyph::~TkvTextGlyph() = default;

// Cuts the name at the first NUL; without one, find gives npos and the whole name is taken. Only
// the name and style change here: a face already found and glyphs already made stay as they are.
void TkvTextGlyph::SetFontParams(const std::string& AFontName, uint8_t AFontStyle) {
  FFontName = AFontName.substr(0, AFontName.find('\0'));
  FFontStyle = AFontStyle;
}

void TkvTextGlyph::SetFontParams(const TmvFont& AFont) {
  SetFontParams(AFont.GetName(), AFont.GetStyleByte());
}

// Looks the face up by name and style at the first need. FFaceTried remembers a failure too, so a
// missing font is not searched for again with every character.
const TFontFace* TkvTextGlyph::Face() {
  if (!FFace && !FFaceTried) {
    FFaceTried = true;
    TmvFontStyles s = TmvFontStyles::FromMask(FFontStyle);
    FFace =
        TFontFaces::Default().Find(FFontName, s.Contains(fmBold) ? 700 : 400, s.Contains(fmItalic));
  }
  return FFace.get();
}

// Codes below 256 are their own slot. Higher ones follow in order of first use: if the first such
// code is U+20AC, its position is 0 and its slot 256.
const TkvGlyph* TkvTextGlyph::FindGlyph(char32_t ACode) const {
  if (ACode < 256) return FGlyphs[ACode].get();
  auto it = FUniCodeIndex.find(ACode);
  return it == FUniCodeIndex.end() ? nullptr : FGlyphs[256 + it->second].get();
}

void TkvTextGlyph::MakeGlyph(char32_t ACode) {
  if (FindGlyph(ACode)) return;
  const TFontFace* face = Face();
  if (!face) return;
  auto g = TkvGlyph::Build(*face, ACode);
  if (ACode < 256) {
    FGlyphs[ACode] = std::move(g);
    return;
  }
  // The size is read before the push, so it is the position the code is about to take.
  // FGlyphsUniCode and FGlyphs must grow together, or 256 + position would point at another glyph.
  FUniCodeIndex.emplace(ACode, FGlyphsUniCode.size());
  FGlyphsUniCode.push_back(ACode);
  FGlyphs.push_back(std::move(g));
}

// May add to the tables, so measuring and drawing change the set as well, and threads that share
// one need a common lock. The pointer outlives that growth: the vector moves only its unique_ptrs,
// not the glyphs.
const TkvGlyph* TkvTextGlyph::GetGlyph(char32_t ACode) {
  MakeGlyph(ACode);
  return FindGlyph(ACode);
}

void TkvTextGlyph::LoadedW(std::string_view AText, std::u16string_view ATextW,
                           const TmvFont& AFont) {
  LoadedCodes(TextCodes(AText, ATextW), AFont);
}

void TkvTextGlyph::LoadedCodes(std::u32string_view ACodes, const TmvFont& AFont) {
  // The face comes from the font's handle here, not from FFontName, and only while none is held.
  // Marking it as tried keeps Face() from a second search by name after a failure.
  if (!FFace) {
    const TFontSpec& spec = AFont.GetHandle();
    FFace = TFontFaces::Default().Find(spec.FaceName, spec.Weight, spec.Italic);
    FFaceTried = true;
  }
  // AddLines takes the heights of the underline and strike-out lines from these two letters,
  // whatever the text contains.
  MakeGlyph(U'Q');
  MakeGlyph(U'y');
  for (char32_t c : ACodes)
    MakeGlyph(c);
  if (!(FKoef > 0))
    if (const TFontFace* face = Face()) InitKoef(*face);
}

TkvTextGlyph::TMeasure TkvTextGlyph::LoadedMeasure(std::string_view AText,
                                                   std::u16string_view ATextW,
                                                   const TmvFont& AFont) {
  TMeasure M{TextCodes(AText, ATextW), BadFRect};
  // Comes before CodesBox, which would otherwise make the glyphs from the face that Face() finds
  // by name and style rather than from AFont's.
  LoadedCodes(M.Codes, AFont);
  M.Box = CodesBox(M.Codes);
  return M;
}

TFRect TkvTextGlyph::BoxOf(const TMeasure& AMeasure, const TFMatrix* APMatrix,
                           TkvFontParams* APFontParams) {
  return PlacedBox(AMeasure.Box, AMeasure.Codes.empty(), APMatrix, APFontParams);
}

void TkvTextGlyph::LoadedW(std::string_view AText, std::u16string_view ATextW,
                           const std::string& AFontName, uint8_t AFontStyle, uint8_t ACharSet) {
  // A temporary font carries the name, style and charset, so that this overload finds its face
  // through a font handle like the other one.
  TmvFont font;
  font.SetName(AFontName);
  font.SetStyle(TmvFontStyles::FromMask(AFontStyle));
  font.SetCharset(ACharSet);
  font.SetHeight(int32_t(kGlyphCellHeight));
  LoadedW(AText, ATextW, font);
}

void TkvTextGlyph::InitKoef(const TFontFace& AFace) {
  TFaceMetrics m = AFace.GetMetrics(kGlyphCellHeight);
  const uint8_t family = m.Panose[0], arm = m.Panose[6], xHeight = m.Panose[9];
  // The PANOSE bytes choose the reference letter whose height sets the scale. Families not listed
  // keep W, and 0 means that no letter is measured and the ascent is used.
  char32_t letter = U'W';
  switch (family) {
  case 2:
    letter = xHeight == 1 ? U'Q' : U'W';
    break;
  case 3:
    letter = arm == 6 ? U'H' : U'W';
    break;
  case 4:
    letter = arm == 7 ? U'X' : U'h';
    break;
  case 5:
    letter = arm == 1 ? 0 : U'h';
    break;
  }
  // A reference height of nothing would blow every text up: the ascent stands in for it.
  double ascent = std::fabs(m.Ascent);
  // An ascent of 4560 gives 5472 / 4560 = 1.2; with practically no ascent the factor is 1.
  double byAscent = ascent > 1e-6 ? kGlyphCellHeight / ascent : 1;
  const double capHeight = RequestedCapHeight(FFontName, AFace);
  if (letter != 0 && capHeight > 0 && m.EmHeight > 0) {
    // With Arial requested, another face found and an em height of 4096, the capitals count as
    // 1467 / 2048 * 4096 = 2934 units, so the factor is about 1.865. The letter is not measured in
    // this case.
    FKoef = kGlyphCellHeight / (capHeight * m.EmHeight);
  } else if (letter == 0) {
    FKoef = byAscent;
  } else {
    double h = AFace.GetGlyph(letter, kGlyphCellHeight, nullptr).BlackBoxY;
    // Metrics without a black box height fall back to the extent of the flattened outline.
    if (h == 0)
      if (const TkvGlyph* g = GetGlyph(letter)) h = g->GetBox().Top - g->GetBox().Bottom;
    FKoef = std::fabs(h) < 1e-6 ? byAscent : kGlyphCellHeight / h;
  }
  // The sign is dropped, so FAbove and FBelow are both distances from the baseline; the bounds in
  // GetPolyPolylineW negate FBelow again.
  FAbove = std::abs(RoundToInt(m.Ascent));
  FBelow = std::abs(RoundToInt(m.Descent));
}

TFRect TkvTextGlyph::GetBox(std::string_view AText, const TFMatrix* APMatrix,
                            TkvFontParams* APFontParams) {
  return GetBoxW(AText, {}, APMatrix, APFontParams);
}

TFRect TkvTextGlyph::GetBoxW(std::string_view AText, std::u16string_view ATextW,
                             const TFMatrix* APMatrix, TkvFontParams* APFontParams) {
  const std::u32string codes = TextCodes(AText, ATextW);
  return PlacedBox(CodesBox(codes), codes.empty(), APMatrix, APFontParams);
}

// Joins the advance boxes, not the ink: advances of 3000 and 2500 give 0 to 5500, and a trailing
// space widens the box. A glyph without outline has Top and Bottom 0, so it brings the baseline
// into the height. With no glyph at all the answer is BadFRect.
TFRect TkvTextGlyph::CodesBox(std::u32string_view ACodes) {
  double l = 1e20, t = -1e20, r = -1e20, b = 1e20, pen = 0;
  for (char32_t c : ACodes) {
    const TkvGlyph* g = GetGlyph(c);
    if (!g) continue;
    const TkvTTFRect& box = g->GetBox();
    l = std::min({l, box.Left + pen, box.Right + pen});
    r = std::max({r, box.Left + pen, box.Right + pen});
    t = std::max<double>({t, box.Top, box.Bottom});
    b = std::min<double>({b, box.Top, box.Bottom});
    pen += double(box.Right) - box.Left;
  }
  return l <= r ? TFRect{l, t, 0, r, b, 0} : BadFRect;
}

TFRect TkvTextGlyph::PlacedBox(const TFRect& ABox, bool ANoCodes, const TFMatrix* APMatrix,
                               TkvFontParams* APFontParams) const {
  const TFMatrix& M = APMatrix ? *APMatrix : IdentityMatrix;
  TFRect result = ABox;
  TransformBox(result, M);
  if (APFontParams) {
    *APFontParams = TkvFontParams{};
    if (!ANoCodes) {
      // The length of a vertical stretch after mapping. Subtracting the mapped origin cancels the
      // translation, and a rotation does not alter the length: 4000 units at a uniform scale of
      // 0.01 give 40 at any angle.
      auto distance = [&](double Y) {
        TFPoint a = TransformFPoint({0, 0, 0}, M), c = TransformFPoint({0, Y, 0}, M);
        double d2 =
            (c.X - a.X) * (c.X - a.X) + (c.Y - a.Y) * (c.Y - a.Y) + (c.Z - a.Z) * (c.Z - a.Z);
        return d2 <= 1e-9 ? 0.0 : std::sqrt(d2);
      };
      APFontParams->Above = distance(FAbove);
      APFontParams->Below = distance(FBelow);
    }
  }
  return result;
}

void TkvTextGlyph::AddLines(uint8_t AFontStyles, double APenX, const TFMatrix& M,
                            TkvPolyPolyline& AList) {
  TmvFontStyles s = TmvFontStyles::FromMask(AFontStyles);
  if (!s.Contains(fmUnderline) && !s.Contains(fmStrikeOut)) return;
  const TkvGlyph* y = GetGlyph(U'y');
  const TkvGlyph* q = GetGlyph(U'Q');
  if (!y || !q) return;
  auto line = [&](double Y) {
    TFPoint a = TransformFPoint({0, Y, 0}, M), b = TransformFPoint({APenX, Y, 0}, M);
    // Both ends take the matrix's own Z offset, which keeps the line level in Z.
    a.Z = b.Z = M.E0.Z;
    AList.push_back({a, b});
  };
  if (s.Contains(fmUnderline)) line(y->GetBox().Bottom);
  // Halfway between the top of Q and the bottom of y: with 3900 and -1100 the line lies at 1400.
  if (s.Contains(fmStrikeOut)) line((double(q->GetBox().Top) + y->GetBox().Bottom) / 2);
}

int32_t TkvTextGlyph::GetPolyPolylineW(std::string_view AText, std::u16string_view ATextW,
                                       uint8_t AFontStyles, const TFMatrix* APMatrix,
                                       TkvPolyPolyline& AList, bool ABounds,
                                       const TFPoint* AEpsilon) {
  const TFMatrix& M = APMatrix ? *APMatrix : IdentityMatrix;
  struct TDrawn {
    const TkvGlyph* Glyph;
    double Pen;
  };
  // Remembered for a second pass, since the bounds share one top and bottom that are known only
  // after the last glyph.
  std::vector<TDrawn> drawn;
  int32_t count = 0;
  double pen = 0;
  for (char32_t c : TextCodes(AText, ATextW)) {
    const TkvGlyph* g = GetGlyph(c);
    if (!g) continue;
    for (const TkvGlyph::TContour& contour : g->GetPolyPolyline()) {
      // Every point is stored and counted only when kept: the test is a coin toss for small
      // text, which a branch would mispredict half the time.
      std::vector<TFPoint> list(contour.size());
      size_t n = 0;
      for (const TkvTTFPoint& p : contour) {
        const TFPoint P = TransformFPoint({p.X + pen, p.Y, 0}, M);
        bool keep = true;
        if (AEpsilon && n > 0) {
          const TFPoint& last = list[n - 1];
          // Compares with the last point kept, not the last one seen, so small steps add up: with
          // a tolerance of 0.5, X values 0, 0.3 and 0.6 keep 0 and 0.6. The single & evaluates all
          // three tests without a branch.
          keep = !((std::fabs(P.X - last.X) <= AEpsilon->X) &
                   (std::fabs(P.Y - last.Y) <= AEpsilon->Y) &
                   (std::fabs(P.Z - last.Z) <= AEpsilon->Z));
        }
        list[n] = P;
        // A dropped point does not advance n, so the next point overwrites it. The first is always
        // kept, and a contour wholly within the tolerance ends as one point that still counts.
        n += keep;
      }
      list.resize(n);
      AList.push_back(std::move(list));
      ++count;
    }
    drawn.push_back({g, pen});
    pen += double(g->GetBox().Right) - g->GetBox().Left;
  }
  AddLines(AFontStyles, pen, M, AList);
  if (ABounds && !drawn.empty()) {
    // Starts from the font's own height and grows for glyphs that reach further, so all boxes of a
    // text are equally high.
    double top = FAbove, bottom = -double(FBelow);
    for (const TDrawn& d : drawn) {
      top = std::max<double>(top, d.Glyph->GetBox().Top);
      bottom = std::min<double>(bottom, d.Glyph->GetBox().Bottom);
    }
    for (const TDrawn& d : drawn) {
      // The sides follow the ink, unlike the pen's advance; a space gives a box of no width at its
      // pen position.
      double l = d.Glyph->GetRealLeft() + d.Pen, r = d.Glyph->GetRealRight() + d.Pen;
      AList.push_back({TransformFPoint({l, top, 0}, M), TransformFPoint({r, top, 0}, M),
                       TransformFPoint({r, bottom, 0}, M), TransformFPoint({l, bottom, 0}, M),
                       TransformFPoint({l, top, 0}, M)});
    }
  }
  return count;
}

bool TkvTextGlyph::GetGlyphParams(char32_t AChar, uint8_t AFontStyles, const TFMatrix* APMatrix,
                                  TkvPolyPolyline* AList, TFRect* APBox) {
  const TFMatrix& M = APMatrix ? *APMatrix : IdentityMatrix;
  const TkvGlyph* g = GetGlyph(AChar);
  if (!g) return false;
  // Stays valid while AddLines makes further glyphs, as the glyph itself does not move.
  const TkvTTFRect& box = g->GetBox();
  if (AList) {
    for (const TkvGlyph::TContour& contour : g->GetPolyPolyline()) {
      std::vector<TFPoint> list;
      list.reserve(contour.size());
      for (const TkvTTFPoint& p : contour)
        list.push_back(TransformFPoint({p.X, p.Y, 0}, M));
      AList->push_back(std::move(list));
    }
    AddLines(AFontStyles, double(box.Right) - box.Left, M, *AList);
  }
  if (APBox) {
    *APBox = TFRect{box.Left, box.Top, 0, box.Right, box.Bottom, 0};
    TransformBox(*APBox, M);
  }
  return true;
}

// Draws on the DC the adapter holds already, so the caller sets it first. Each line from AddLines
// has exactly two points.
void TkvTextGlyph::DrawLines(uint8_t AFontStyles, double APenX, const TFMatrix& M) {
  TkvPolyPolyline lines;
  AddLines(AFontStyles, APenX, M, lines);
  TkvGDIAdapter& adapter = GetGDIAdapter();
  for (const auto& line : lines) {
    TPoint pts[2] = {{RoundToInt(line[0].X), RoundToInt(line[0].Y)},
                     {RoundToInt(line[1].X), RoundToInt(line[1].Y)}};
    adapter.Polyline(pts, 2);
  }
}

void TkvTextGlyph::DrawTextExtW(TDC* ADC, uint8_t AFontStyles, std::string_view AText,
                                std::u16string_view ATextW, const TFMatrix* AMatrix, bool AFill) {
  const TFMatrix& M = AMatrix ? *AMatrix : IdentityMatrix;
  TkvGDIAdapter& adapter = GetGDIAdapter();
  adapter.SetDC(ADC);
  // Set after the DC, on which the mode acts. Winding keeps overlapping contours that run the same
  // way filled, where the alternate mode would leave holes.
  adapter.SetPolyFillMode(WINDING);
  double pen = 0;
  for (char32_t c : TextCodes(AText, ATextW)) {
    const TkvGlyph* g = GetGlyph(c);
    if (!g) continue;
    g->Draw(ADC, pen, &M, AFill);
    pen += double(g->GetBox().Right) - g->GetBox().Left;
  }
  adapter.SetDC(ADC);
  DrawLines(AFontStyles, pen, M);
}

void TkvTextGlyph::DrawTextW(TDC* ADC, std::string_view AText, std::u16string_view ATextW,
                             const TFMatrix* APMatrix) {
  // The mode is set on the DC itself here, so a null one has to be ruled out first. This variant
  // takes the fill from FFillText and draws no underline or strike-out.
  if (ADC) ADC->SetPolyFillMode(WINDING);
  double pen = 0;
  for (char32_t c : TextCodes(AText, ATextW)) {
    const TkvGlyph* g = GetGlyph(c);
    if (!g) continue;
    g->Draw(ADC, pen, APMatrix, FFillText);
    pen += double(g->GetBox().Right) - g->GetBox().Left;
  }
}

// Frees the contours but keeps the glyphs with their boxes, so texts can still be measured.
// MakeGlyph finds these codes present and does not build them again, so they add no contours to
// later drawing or outlining.
void TkvTextGlyph::ClearPointsInGplyphs() {
  for (auto& g : FGlyphs)
    if (g) g->ClearPoints();
}

// Asks the face directly, without building a glyph or touching a glyph set; false also when no
// face is found.
bool HasGlyphOutlines(const TmvFont& AFont, char32_t AChar) {
  const TFontSpec& spec = AFont.GetHandle();
  auto face = TFontFaces::Default().Find(spec.FaceName, spec.Weight, spec.Italic);
  return face && face->HasGlyph(AChar);
}
