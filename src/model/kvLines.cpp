/*
 * Cuts segments, polylines and curves into dashes, dots and glyph strokes. The elements are
 * collected first; Loaded then turns them into the prepared list and the pattern length that the
 * cutting routines read, so it has to run again after the elements change. Cutting measures in
 * pattern units, dividing drawing lengths by the scale, and finds points as fractions of a
 * segment. Line lays the pattern out afresh on one segment, while CurveOf carries it across
 * vertices; Poly, Curve and Vertexes choose between these two. The hooks at the end give the table
 * items access to the engine without its type's methods.
 */
#include "model/kvLines.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"

int32_t MaxPatternRepeats = 8000;

namespace {

// Shared by all patterns. Loaded consults it, so registering another builder leaves patterns that
// are already prepared as they are.
TkvLinesGlyphBuilder GlyphBuilder = nullptr;

// Glyph output of one call stops past this many points.
constexpr size_t GlyphPointCap = 8 * 8000;

// A position d has reached a length A.
inline bool Reached(double D, double A) {
  // The tolerance is absolute: from about 8 upwards neighbouring doubles lie further apart than
  // 1e-15, and the test amounts to D >= A.
  return D > A || std::fabs(D - A) < 1e-15;
}

inline TFPoint PointAt(const TFPoint& P, const TFPoint& V, double T) {
  return {P.X + T * V.X, P.Y + T * V.Y, P.Z + T * V.Z};
}

inline double CutDistance(const TFPoint& A, const TFPoint& B) {
  // Compares the square, so points up to about 0.00003 apart count as coincident. CurveOf relies
  // on the exact 0 to drop them and never divides by such a length.
  double D2 = SquaredDistanceFPoint(A, B);
  return D2 <= 1e-9 ? 0 : std::sqrt(D2);
}

inline void AddPair(TFPointList& L, const TFPoint& A, const TFPoint& B) {
  L.Add(A);
  L.Add(B);
}

inline bool ExactEqual(const TFPoint& A, const TFPoint& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

} // namespace

double FloorTol(double X) {
  // 2.7 rounds to 3 and is lowered to 2, but a quotient that a rounding error left 4e-16 short of
  // 3 stays 3, so a line of exactly three patterns keeps its third repeat.
  double R = std::nearbyint(X);
  if (R > X && std::fabs(R - X) >= 1e-15) R -= 1;
  return R;
}

void SetLinesGlyphBuilder(TkvLinesGlyphBuilder ABuilder) {
  GlyphBuilder = ABuilder;
}

TkvLinesGlyphBuilder GetLinesGlyphBuilder() {
  return GlyphBuilder;
}

TkvLines::TkvLines() = default;
TkvLines::~TkvLines() = default;

void TkvLines::Add(std::unique_ptr<TkvLTypeElement> AElement) {
  if (AElement) FElements.push_back(std::move(AElement));
}

void TkvLines::AddTick(double AValue) {
  auto E = std::make_unique<TkvLTypeElement>();
  E->Dash = AValue;
  Add(std::move(E));
}

void TkvLines::Initialize(std::span<const double> AParts) {
  Clear();
  for (double V : AParts)
    AddTick(V);
}

void TkvLines::Clear() {
  FElements.clear();
}

void TkvLines::Assign(const TkvLines& ASource) {
  // Without this test Clear would empty the source before it is copied.
  if (&ASource == this) return;
  FIsUniform = ASource.FIsUniform;
  FIsAutocadMetod = ASource.FIsAutocadMetod;
  FPatternLength = ASource.FPatternLength;
  FScale = ASource.FScale;
  Clear();
  for (const auto& E : ASource.FElements)
    FElements.push_back(std::make_unique<TkvLTypeElement>(*E));
}

TkvLTypeElement* TkvLines::GetElement(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ElementsCount()) return nullptr;
  return FElements[size_t(AIndex)].get();
}

void TkvLines::SetScale(double AValue) {
  double V = std::fabs(AValue);
  // Keeps FScale positive and finite, which the divisions by it in Line and PrepareCurve depend
  // on.
  FScale = (V < 1e-6 || !std::isfinite(V)) ? 1.0 : V;
}

bool TkvLines::IsDotted() const {
  return FSimpleElements.size() > 1 && FSimpleElements[0].Value == 0 &&
         FSimpleElements[1].Value < 0;
}

// Flattens the elements into the list the cutters walk. A glyph element yields up to two entries,
// its dash and then the glyph, so 0.5, -0.2 and a text with dash -0.1 become dash, gap, gap, glyph
// with a pattern length of 0.8. When no glyph can be built, its dash alone remains.
void TkvLines::Loaded(TkvDXFConverter* AConverter) {
  FPatternLength = 0;
  FMaxSizeOfPatterns = 0;
  FSimpleElements.clear();
  for (const auto& E : FElements) {
    TkvLTypeSimpleElement D;
    D.Value = E->Dash;
    FPatternLength += std::fabs(E->Dash);
    FMaxSizeOfPatterns += std::fabs(E->Dash);
    bool IsGlyph = (E->ComplexType & 2) != 0 || ((E->ComplexType & 4) != 0 && E->Style);
    if (!IsGlyph) {
      FSimpleElements.push_back(std::move(D));
      continue;
    }
    // A glyph element with dash 0 takes no room on the line and must not leave a dot either.
    if (E->Dash != 0) FSimpleElements.push_back(std::move(D));
    auto Glyphs = std::make_unique<TkvGlyphPolylines>();
    TFRect Box = BadFRect;
    uint8_t Kind = 0;
    if (!GlyphBuilder || !GlyphBuilder(*E, AConverter, *Glyphs, Box, Kind) || IsBadFRect(Box))
      continue;
    FMaxSizeOfPatterns += std::fabs(Box.Right - Box.Left) + std::fabs(Box.Top - Box.Bottom);
    if (Glyphs->empty() || (Kind != 1 && Kind != 2)) continue;
    TkvLTypeSimpleElement G;
    // Adding 4 marks a glyph that ignores the direction of the line: 5 is SHX strokes and 6
    // TrueType outlines at an absolute rotation.
    G.Kind = uint8_t(Kind + ((E->ComplexType & 1) ? 4 : 0));
    G.Glyphs = std::move(Glyphs);
    G.Value = E->Rotation;
    FSimpleElements.push_back(std::move(G));
  }
  // A pattern of dots or glyphs alone never advances along the line. With the list empty,
  // IsSolidFor answers true and the cutters draw plain lines.
  if (FPatternLength == 0) FSimpleElements.clear();
}

double TkvLines::GetStartOffset(double N, double A) const {
  double R = 0;
  if (!FSimpleElements.empty() && FSimpleElements[0].Kind == 0)
    R = std::fabs(FSimpleElements[0].Value);
  if (!FIsUniform) R = (A - N * FPatternLength + R) / 2;
  return R;
}

bool TkvLines::IsSolidFor(double N, double A) const {
  // RepeatCount caps at one above the limit, so a capped count fails the comparison here and the
  // geometry is drawn solid.
  return !(A != 0 && N != 0 && FPatternLength != 0 && N <= MaxPatternRepeats &&
           !FSimpleElements.empty());
}

// Counts beyond the repeat limit only need to say so; this keeps them finite.
double TkvLines::RepeatCount(double X) const {
  if (!std::isfinite(X) || X > double(MaxPatternRepeats) + 1) return double(MaxPatternRepeats) + 1;
  return X;
}

size_t TkvLines::PointCap() const {
  // An entry adds at most one pair per repeat on a straight line. Two entries at the limit of 8000
  // give 8002 * 6 + 16 = 48028 points; this bounds the loops should rounding keep them from
  // reaching the end.
  size_t Repeats = size_t(std::max<int32_t>(MaxPatternRepeats, 0)) + 2;
  return Repeats * (2 * FSimpleElements.size() + 2) + 16;
}

// T is a fraction of V, counted from P. The element's own rotation is already in the polylines, so
// only the direction of the line is added here, and not for kinds with bit 4. Strokes are scaled
// by FScale, so fitting a closed curve changes the spacing but not the glyph size.
void TkvLines::AddGlyph(const TkvLTypeSimpleElement& E, double T, const TFPoint& V,
                        const TFPoint& P, TFPointList& ADottedPoints) const {
  if (!E.Glyphs) return;
  double A = 0;
  if ((E.Kind & 4) == 0) {
    if (std::fabs(V.X) < 1e-6)
      A = V.Y >= 0 ? M_PI / 2 : 3 * M_PI / 2;
    else {
      // Takes the angle in the first quadrant and moves it to that of V: (-1, -1) gives 45
      // degrees, then 180 + 45 = 225.
      A = std::atan(std::fabs(V.Y) / std::fabs(V.X));
      if (V.X < 0 && V.Y >= 0)
        A = M_PI - A;
      else if (V.X < 0)
        A = M_PI + A;
      else if (V.Y < 0)
        A = 2 * M_PI - A;
    }
  }
  double C = std::cos(A), S = std::sin(A);
  TFPoint Q = PointAt(P, V, T);
  auto Place = [&](const TFPoint& G) {
    return TFPoint{Q.X + FScale * (G.X * C - G.Y * S), Q.Y + FScale * (G.X * S + G.Y * C),
                   Q.Z + FScale * G.Z};
  };
  for (const auto& Poly : *E.Glyphs) {
    if (Poly.size() < 2) continue;
    TFPoint Prev = Place(Poly[0]);
    for (size_t I = 1; I < Poly.size(); ++I) {
      if (size_t(ADottedPoints.GetCount()) > GlyphPointCap) return;
      TFPoint Cur = Place(Poly[I]);
      AddPair(ADottedPoints, Prev, Cur);
      Prev = Cur;
    }
  }
}

void TkvLines::Line(const TFPoint& APoint1, const TFPoint& APoint2,
                    TFPointList& ADottedPoints) const {
  TFPoint V = SubFPoint(APoint2, APoint1);
  double A = 0, N = 0;
  if (FPatternLength != 0) {
    A = std::sqrt(DotFPoint(V, V)) / FScale;
    if (double(MaxPatternRepeats) * FPatternLength > A)
      N = RepeatCount(FloorTol(A / FPatternLength));
    else {
      // A stays 0 and N is non-zero, which makes IsSolidFor true while skipping the two-dot case
      // below: a line too long for the pattern is drawn as one piece.
      A = 0;
      N = double(MaxPatternRepeats) + 1;
    }
  }
  if (IsSolidFor(N, A)) {
    // Too short for one repeat: a dotted pattern marks both ends instead of joining them with a
    // stroke.
    if (IsDotted() && N == 0) {
      AddPair(ADottedPoints, APoint1, APoint1);
      AddPair(ADottedPoints, APoint2, APoint2);
    } else
      AddPair(ADottedPoints, APoint1, APoint2);
    return;
  }
  const double H = GetStartOffset(N, A);
  const size_t Cap = size_t(ADottedPoints.GetCount()) + PointCap();
  double D = 0, RepeatStart = -1;
  size_t K = 0;
  double I = 0;
  while (size_t(ADottedPoints.GetCount()) < Cap) {
    const TkvLTypeSimpleElement& E = FSimpleElements[K];
    const double Start = D;
    if (E.Kind == 0 && E.Value > 0) {
      ADottedPoints.Add(PointAt(APoint1, V, Start / A));
      // A dash starting at 0 takes the offset H, later ones their full length. In the last repeat
      // of a pattern that is not uniform the dash runs on to the end of the line.
      if (I < N || FIsUniform)
        D = Start == 0 ? H : Start + E.Value;
      else
        D = A;
      if (D > A) D = A;
      ADottedPoints.Add(PointAt(APoint1, V, D / A));
    } else if (E.Kind == 0 && E.Value < 0) {
      // After a leading dot the position is still 0, so the first gap is the one lengthened by H.
      // A dot with gap 0.25 on a length of 1.1 has N = 4 and H = 0.05: dots fall at 0, 0.3, 0.55,
      // 0.8 and, through the jump to A in the last repeat, at 1.1.
      D = Start + std::fabs(E.Value) + (Start == 0 ? H : 0);
    } else if (E.Kind == 0) {
      if (I == N) D = A;
      TFPoint Q = PointAt(APoint1, V, D / A);
      AddPair(ADottedPoints, Q, Q);
    } else if (E.Kind == 1 || E.Kind == 2 || E.Kind == 5 || E.Kind == 6)
      AddGlyph(E, Start / A, V, APoint1, ADottedPoints);
    if (Reached(D, A)) break;
    if (++K >= FSimpleElements.size()) {
      K = 0;
      I += 1;
      // A whole repetition that did not move the position would repeat for ever.
      if (D <= RepeatStart) break;
      RepeatStart = D;
    }
  }
}

void TkvLines::Poly(const TFPointList& APoints, TFPointList& ADottedPoints, bool AClose) const {
  int32_t Count = APoints.GetCount();
  for (int32_t I = 0; I + 1 < Count; ++I) {
    // The first segment is cut even when its points coincide, so a polyline collapsed to one place
    // still leaves a mark.
    if (I > 0 && IsEqualFPoints(APoints[I], APoints[I + 1], 1e-9)) continue;
    Line(APoints[I], APoints[I + 1], ADottedPoints);
  }
  if (AClose && Count >= 2 && !IsEqualFPoints(APoints[Count - 1], APoints[0], 1e-9))
    Line(APoints[Count - 1], APoints[0], ADottedPoints);
}

// Works out the repeats N, the scale S to use, the length T in units of S and the end piece H for
// a curve of drawing length T. Returning early leaves N and T at 0, which CurveOf draws solid.
TkvLines::TCurvePrep TkvLines::PrepareCurve(double T, bool AClosed) const {
  TCurvePrep R;
  R.S = FScale;
  if (FPatternLength == 0) return R;
  if (FIsAutocadMetod && !AClosed) {
    R.N = RepeatCount(std::trunc(T / (FPatternLength * FScale)));
    R.T = T / R.S;
    double First = !FSimpleElements.empty() && FSimpleElements[0].Kind == 0
                       ? std::fabs(FSimpleElements[0].Value)
                       : 0;
    R.H = (First + R.T - R.N * FPatternLength) / 2;
  } else if (FIsAutocadMetod) {
    double X = T / (FScale * FPatternLength);
    if (X < 1) return R;
    R.N = RepeatCount(std::max(2.0, std::nearbyint(X)));
    // Stretches the pattern so that whole repeats close the loop: length 10, pattern 0.75 and
    // scale 1 give 13.33, hence N = 13, S = 10 / 13 / 0.75 = 1.026 and T = 9.75.
    R.S = T / R.N / FPatternLength;
    R.T = R.N * FPatternLength;
    R.H = GetStartOffset(R.N, R.T);
  } else {
    R.N = RepeatCount(FloorTol(T / (FScale * FPatternLength)));
    if (AClosed && R.N != 0) {
      R.S = T / (R.N * FPatternLength);
      R.T = R.N * FPatternLength;
    } else
      R.T = T / R.S;
    R.H = GetStartOffset(R.N, R.T);
  }
  return R;
}

void TkvLines::Curve(const TFPointList& APoints, TFPointList* ADottedPoints, bool AClose) const {
  if (APoints.GetCount() == 0 || !ADottedPoints) return;
  // CurveOf may append the closing point, so it gets a copy.
  std::vector<TFPoint> W(APoints.begin(), APoints.end());
  CurveOf(W, *ADottedPoints, AClose);
}

// Lays one pattern along the whole chain of points, letting dashes bend round vertices. W must
// hold at least one point and is changed when the curve is closed.
void TkvLines::CurveOf(std::vector<TFPoint>& W, TFPointList& Out, bool AClose) const {
  const bool F = !FIsUniform || FIsAutocadMetod;
  const TFPoint First = W.front();
  if (AClose && !IsEqualFPoints(W.back(), W.front(), 1e-9)) W.push_back(W.front());
  // Lengths from the end backwards; points at no distance from the next kept one are dropped.
  std::vector<TFPoint> Kept{W.back()};
  std::vector<double> Lens;
  double T = 0;
  bool TooLong = false;
  const double LongLimit = double(MaxPatternRepeats) * FScale * FPatternLength;
  for (size_t I = W.size() - 1; I-- > 0;) {
    double L = CutDistance(W[I], Kept.back());
    if (L == 0) continue;
    Kept.push_back(W[I]);
    Lens.push_back(L);
    T += L;
    // One overlong segment turns the whole curve solid, even if the other segments are short.
    if (L > LongLimit) TooLong = true;
  }
  if (T == 0) {
    AddPair(Out, First, First);
    return;
  }
  std::reverse(Kept.begin(), Kept.end());
  std::reverse(Lens.begin(), Lens.end());
  const TCurvePrep Prep = PrepareCurve(T, AClose);
  const double N = Prep.N, S = Prep.S, H = Prep.H;
  T = Prep.T;
  const size_t LastSeg = Lens.size() - 1;
  if (IsSolidFor(N, T) || TooLong) {
    if (IsDotted() && N == 0 && Kept.size() >= 2) {
      AddPair(Out, Kept.front(), Kept.front());
      AddPair(Out, Kept.back(), Kept.back());
    } else
      for (size_t I = 0; I + 1 < Kept.size(); ++I)
        AddPair(Out, Kept[I], Kept[I + 1]);
    return;
  }
  size_t B = 0;
  TFPoint P = Kept[0], V = SubFPoint(Kept[1], Kept[0]);
  // In units of S: L is the length of segment B, Pos the position inside it and Done the length of
  // the segments already left. J counts finished repeats.
  double L = Lens[0] / S, Pos = 0, Done = 0, J = 0;
  size_t K = 0;
  // Set while the next dash or gap is an end piece that takes H. A dot does not clear it, so after
  // a leading dot the gap receives H.
  bool Sflag = F;
  const size_t Cap = size_t(Out.GetCount()) + PointCap() + 2 * Kept.size();
  size_t RepeatB = SIZE_MAX;
  double RepeatPos = -1;
  auto NextSegment = [&]() {
    // Carries the overshoot into the next segment. The caller must have ruled out the last
    // segment, since Kept[B + 1] is read.
    Pos -= L;
    ++B;
    P = Kept[B];
    V = SubFPoint(Kept[B + 1], Kept[B]);
    L = Lens[B] / S;
  };
  while (size_t(Out.GetCount()) < Cap) {
    const TkvLTypeSimpleElement& E = FSimpleElements[K];
    if (E.Kind == 0 && E.Value == 0) {
      if (J == N && (FIsAutocadMetod || !FIsUniform)) {
        // Puts the dot of the last repeat exactly on the end of the curve and makes the test below
        // finish.
        P = Kept.back();
        Pos = 0;
        Done = T;
      }
      TFPoint Q = PointAt(P, V, Pos / L);
      AddPair(Out, Q, Q);
      if (Reached(Done, T)) return;
    } else if (E.Kind == 0) {
      const bool IsDash = E.Value > 0;
      if (IsDash) {
        Out.Add(PointAt(P, V, Pos / L));
        Pos += Sflag ? H : E.Value;
      } else
        Pos += std::fabs(E.Value) + (Sflag ? H : 0);
      // A dash that crosses a vertex is closed there and reopened as a new pair: on a segment of
      // length 1, a dash of 0.5 from 0.8 gives 0.8 to 1 and then 0 to 0.3 on the next. In the last
      // repeat of a pattern that is not uniform the loop follows the segments to the end whatever
      // Pos is.
      while (Reached(Pos, L) || (!FIsUniform && J == N)) {
        if (IsDash) Out.Add(Kept[B + 1]);
        Done += L;
        // The segment test ends the walk even when the summed lengths fall a rounding error short
        // of T.
        if (Reached(Done, T) || B == LastSeg) return;
        if (IsDash) Out.Add(Kept[B + 1]);
        NextSegment();
      }
      if (IsDash) Out.Add(PointAt(P, V, Pos / L));
      if (F && J < N) Sflag = false;
    } else if (E.Kind == 1 || E.Kind == 2 || E.Kind == 5 || E.Kind == 6)
      AddGlyph(E, Pos / L, V, P, Out);
    if (++K >= FSimpleElements.size()) {
      K = 0;
      J += 1;
      if (F && J == N) Sflag = true;
      // A whole repetition that left the position where it was would repeat for ever.
      if (B == RepeatB && Pos <= RepeatPos) return;
      RepeatB = B;
      RepeatPos = Pos;
    }
  }
}

void TkvLines::Vertexes(const TFPointList& APoints, const TkvIntegerList& ACounts,
                        TFPointList& ADottedPoints, bool Close) const {
  const int32_t Count = APoints.GetCount();
  // A uniform pattern runs through all vertices as one curve, so ACounts is not used.
  if (FIsUniform) {
    std::vector<TFPoint> W;
    W.reserve(size_t(Count) + 1);
    for (const TFPoint& Q : APoints)
      if (W.empty() || !ExactEqual(W.back(), Q)) W.push_back(Q);
    if (Close && W.size() >= 2 && !ExactEqual(W.back(), W.front())) W.push_back(W.front());
    if (!W.empty()) CurveOf(W, ADottedPoints, Close && FIsAutocadMetod);
    return;
  }
  int32_t J = 0;
  // An entry of 1 is a straight edge with a pattern of its own, a larger one a run of that many
  // points cut as one curve. Counts 1 and 4 cut the edge from point 0 to 1 and then a curve
  // through points 1 to 4; the next entry would start at point 5.
  for (int32_t C : ACounts) {
    if (J >= Count - 1) break;
    if (J > 0 && ExactEqual(APoints[J], APoints[J + 1])) {
      ++J;
      continue;
    }
    if (C == 1) {
      Line(APoints[J], APoints[J + 1], ADottedPoints);
      ++J;
    } else if (C > 1) {
      int32_t Last = std::min(J + C, Count) - 1;
      std::vector<TFPoint> W(APoints.begin() + J, APoints.begin() + Last + 1);
      J += C;
      CurveOf(W, ADottedPoints, false);
    }
  }
  if (Close && Count >= 2 && !ExactEqual(APoints[Count - 1], APoints[0]))
    Line(APoints[Count - 1], APoints[0], ADottedPoints);
}

// ---- the table items' hooks ----

namespace {

TkvLines* HookCreate() {
  // The caller owns the object and has to give it back through HookFree.
  return new TkvLines();
}
void HookFree(TkvLines* L) {
  delete L;
}
void HookAssign(TkvLines* D, const TkvLines* S) {
  if (D && S) D->Assign(*S);
}
void HookClear(TkvLines* L) {
  L->Clear();
}
void HookLoaded(TkvLines* L, TkvDXFConverter* C) {
  L->Loaded(C);
}
void HookSetScale(TkvLines* L, double V) {
  L->SetScale(V);
}
bool HookIsSolid(const TkvLines* L) {
  return !L || L->IsSolid();
}
void HookAddElement(TkvLines* L, uint8_t AComplexType, double ADash, double ARotation,
                    double AScale, double AXOffset, double AYOffset, TkvDXFEntity* AStyle,
                    uint8_t AShapeNumber, const std::string& AText) {
  auto E = std::make_unique<TkvLTypeElement>();
  E->ComplexType = AComplexType;
  E->Dash = ADash;
  E->Rotation = ARotation;
  E->Scale = AScale;
  E->XOffset = AXOffset;
  E->YOffset = AYOffset;
  E->Style = AStyle;
  E->ShapeNumber = AShapeNumber;
  E->Text = AText;
  L->Add(std::move(E));
}
// Replaces placeholder styles with the resolved ones. Has to run before Loaded, which hands the
// elements with their styles to the glyph builder.
void HookResolveStyles(TkvLines* L,
                       const std::function<TkvDXFEntity*(TkvDXFEntity* ALink)>& AResolve) {
  for (int32_t I = 0; I < L->ElementsCount(); ++I) {
    TkvLTypeElement* E = L->GetElement(I);
    if (E->Style && E->Style->IsLinkObject()) E->Style = AResolve(E->Style);
  }
}

} // namespace

void kvLinesInitialize() {
  LinesHooks.Create = HookCreate;
  LinesHooks.Free = HookFree;
  LinesHooks.Assign = HookAssign;
  LinesHooks.Clear = HookClear;
  LinesHooks.Loaded = HookLoaded;
  LinesHooks.SetScale = HookSetScale;
  LinesHooks.IsSolid = HookIsSolid;
  LinesHooks.AddElement = HookAddElement;
  LinesHooks.ResolveStyles = HookResolveStyles;
}
