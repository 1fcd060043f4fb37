/*
 * Checks how a line pattern of dashes, gaps and dots is cut along straight lines and polylines. A
 * test fills a TkvLines with parts, calls Loaded to turn them into simple elements, then has Line
 * or Curve put the drawn pieces into a point list. That list holds pairs, the start and the end of
 * each piece, so its count is even and a dot is a pair of equal points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/kvLines.h"

namespace {

// The caller owns the result and wraps it in a unique_ptr. Loaded runs last because it works out
// the simple elements from the parts given before it.
TkvLines* MakePattern(std::initializer_list<double> Parts, bool AUniform = false) {
  auto* L = new TkvLines();
  L->Initialize(Parts);
  L->SetIsUniform(AUniform);
  L->Loaded(nullptr);
  return L;
}

// Drops Y and Z, so it suits lines laid along the X axis.
std::vector<double> XsOf(const TFPointList& L) {
  std::vector<double> R;
  for (const TFPoint& P : L)
    R.push_back(P.X);
  return R;
}

} // namespace

TEST(Lines, ScaleAndSolidity) {
  TkvLines L;
  L.SetScale(0);
  EXPECT_EQ(L.GetScale(), 1.0);
  L.SetScale(-2.5);
  EXPECT_EQ(L.GetScale(), 2.5);
  EXPECT_TRUE(L.IsSolid());
  // Two zero parts give a pattern that has elements but no length. It does not count as solid, yet
  // there is nothing to repeat, so the line comes out as one whole piece.
  L.Initialize({0, 0});
  L.Loaded(nullptr);
  EXPECT_FALSE(L.IsSolid());
  EXPECT_EQ(L.GetPatternLength(), 0);
  EXPECT_TRUE(L.SimpleElements().empty());
  TFPointList Out;
  L.Line({0, 0, 0}, {5, 0, 0}, Out);
  EXPECT_EQ(XsOf(Out), (std::vector<double>{0, 5}));
}

TEST(Lines, LineCuttingTable) {
  struct TCase {
    std::initializer_list<double> Pattern;
    double Length;
    std::vector<double> Expected;
  };
  // In the last row the pattern is 2 long and fits three times into 6. The first dash is cut to
  // 0.5, then gaps and dashes of 1 alternate up to 5.5, and the other half dash fills 5.5 to 6.
  const TCase Cases[] = {
      // Shorter than one pattern: one solid piece.
      {{1, -1}, 1.5, {0, 1.5}},
      // Dotted and shorter: a dot at each end.
      {{0, -1}, 0.5, {0, 0, 0.5, 0.5}},
      // Three pattern lengths: half a dash first, the last dash runs to the end.
      {{1, -1}, 6, {0, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6}},
  };
  for (const TCase& C : Cases) {
    std::unique_ptr<TkvLines> L(MakePattern(C.Pattern));
    TFPointList Out;
    L->Line({0, 0, 0}, {C.Length, 0, 0}, Out);
    std::vector<double> Got = XsOf(Out);
    ASSERT_EQ(Got.size(), C.Expected.size()) << C.Length;
    for (size_t I = 0; I < Got.size(); ++I)
      EXPECT_NEAR(Got[I], C.Expected[I], 1e-12) << C.Length << " #" << I;
  }
}

TEST(Lines, TooManyRepetitionsDrawSolid) {
  std::unique_ptr<TkvLines> L(MakePattern({1, -1}));
  TFPointList Out;
  // The pattern is 2 long, so this line would need 8000 repetitions.
  L->Line({0, 0, 0}, {16000, 0, 0}, Out);
  EXPECT_EQ(XsOf(Out), (std::vector<double>{0, 16000}));
  Out.Clear();
  // At this scale the pattern shrinks to 0.002, which makes 50000 repetitions on a line of 100.
  // The scale is changed after Loaded and still counts: unscaled, 50 repetitions would be cut into
  // dashes.
  L->SetScale(1e-3);
  L->Line({0, 0, 0}, {100, 0, 0}, Out);
  EXPECT_EQ(Out.GetCount(), 2);
  Out.Clear();
  TFPointList Poly;
  Poly.AppendArray({{0, 0, 0}, {100, 0, 0}});
  L->Curve(Poly, &Out, false);
  EXPECT_EQ(Out.GetCount(), 2);
}

TEST(Lines, RunawayPatternsEnd) {
  // A dot then a dash on an exact multiple: the start offset is 0 and nothing advances.
  for (bool Uniform : {false, true}) {
    // The line of 4 is an exact multiple of the pattern length 1. The bounds below are loose on
    // purpose, since the point is that cutting ends at all.
    std::unique_ptr<TkvLines> L(MakePattern({0, 1}, Uniform));
    TFPointList Out;
    L->Line({0, 0, 0}, {4, 0, 0}, Out);
    EXPECT_GT(Out.GetCount(), 0);
    EXPECT_LT(Out.GetCount(), 100000);
    TFPointList Poly;
    Poly.AppendArray({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    Out.Clear();
    L->Curve(Poly, &Out, false);
    EXPECT_LT(Out.GetCount(), 100000);
    EXPECT_EQ(Out.GetCount() % 2, 0);
  }
}

TEST(Lines, CurveRunsOverVertices) {
  std::unique_ptr<TkvLines> L(MakePattern({1, -1}));
  TFPointList Poly, Out;
  Poly.AppendArray({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}});
  L->Curve(Poly, &Out, false);
  ASSERT_EQ(Out.GetCount() % 2, 0);
  // Pairs are pieces of the polyline, never leaving it; the run covers both ends.
  EXPECT_EQ(Out.GetFirst().X, 0);
  EXPECT_NEAR(Out.GetLast().Y, 3, 1e-12);
  for (const TFPoint& P : Out)
    EXPECT_TRUE(std::fabs(P.Y) < 1e-12 || std::fabs(P.X - 3) < 1e-12);
  // Coinciding points give one pair at the first point.
  TFPointList Same, Out2;
  // A polyline without length has no direction to cut along, but must still leave a mark.
  Same.AppendArray({{1, 1, 0}, {1, 1, 0}});
  L->Curve(Same, &Out2, false);
  EXPECT_EQ(Out2.GetCount(), 2);
}

TEST(Lines, GlyphElementsArePlaced) {
  TkvLines L;
  L.AddTick(1);
  auto E = std::make_unique<TkvLTypeElement>();
  E->ComplexType = 2;
  E->Text = "A";
  L.Add(std::move(E));
  L.AddTick(-1);
  {
    // The builder is needed only while Loaded runs. The polylines it returns are kept in the
    // simple elements, so Line can draw them after the scope has ended.
    TkvLinesGlyphBuilderScope Builder([](const TkvLTypeElement&, TkvDXFConverter*,
                                         TkvGlyphPolylines& APolys, TFRect& ABox, uint8_t& AKind) {
      APolys.push_back({{0, 0, 0}, {0, 1, 0}});
      ABox = {0, 1, 0, 0.1, 0, 0};
      AKind = 1;
      return true;
    });
    L.Loaded(nullptr);
  }
  ASSERT_EQ(L.SimpleElements().size(), 3u);
  EXPECT_EQ(L.SimpleElements()[1].Kind, 1);
  TFPointList Out;
  // Along +Y the glyph turns a quarter: its stroke runs along -X.
  L.Line({0, 0, 0}, {0, 2, 0}, Out);
  // The stroke (0, 0)-(0, 1) turned by a quarter ends one unit to the left of the line, so the
  // second point of its pair has X = -1.
  bool Found = false;
  for (int32_t I = 0; I + 1 < Out.GetCount(); I += 2)
    if (std::fabs(Out[I + 1].X + 1) < 1e-9) Found = true;
  EXPECT_TRUE(Found);
}

TEST(Lines, HooksFillLineTypes) {
  kvLinesInitialize();
  TkvLines Src;
  Src.Initialize({2, -1});
  Src.SetScale(3);
  TkvLines Copy;
  // Src was never loaded, so the copy carries the two parts and the scale but no simple elements.
  Copy.Assign(Src);
  EXPECT_EQ(Copy.ElementsCount(), 2);
  EXPECT_EQ(Copy.GetScale(), 3);
  EXPECT_TRUE(Copy.SimpleElements().empty());
}
