/*
 * Checks the arrow geometry as plain primitives, before entities are made of them, and the rules
 * by which a dimension style stores its arrow types. GetArrowPrimitives maps a type number to an
 * ordered list of primitives, which is compared with a table of kinds and tail positions. The
 * style tests call SetArrow1Type and SetArrow2Type in sequence on one style, so each step starts
 * from the state the previous one left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/kvHeadVars.h"
#include "model/kvEntitySupportArrows.h"

namespace {

// A tail lies on the X axis and runs away from the tip, from X1 to X2. The comparison is exact and
// depends on direction, so a line with swapped ends is not accepted.
bool IsTail(const TkvArrowPrimitive& P, double X1, double X2) {
  return P.Kind == apLine && P.P[0].X == X1 && P.P[1].X == X2 && P.P[0].Y == 0 && P.P[1].Y == 0;
}

} // namespace

TEST(EntitySupportArrows, ClosedFilledForDefaultTypes) {
  // 255 has no row of its own in the table below and gets the same closed filled head as 0, 19 and
  // 25.
  for (int type : {0, 19, 25, 255}) {
    auto L = GetArrowPrimitives(uint8_t(type));
    ASSERT_EQ(L.size(), 2u) << type;
    EXPECT_EQ(L[0].Kind, apSolid);
    EXPECT_DOUBLE_EQ(L[0].P[0].X, -1);
    EXPECT_DOUBLE_EQ(L[0].P[0].Y, 1.0 / 6);
    EXPECT_EQ(L[0].P[1].X, 0);
    EXPECT_DOUBLE_EQ(L[0].P[3].Y, -1.0 / 6);
    EXPECT_TRUE(IsTail(L[1], -1, -2)) << type;
  }
}

TEST(EntitySupportArrows, TableOfKindsAndTails) {
  struct {
    int Type;
    std::vector<TkvArrowPrimitiveKind> Kinds;
    double TailFrom; // NaN: no tail
  } rows[] = {
      {1, {apLine, apLine, apLine}, NAN},
      {2, {apLine, apLine, apLine, apLine}, 0},
      {3, {apPolyline, apLine}, -0.5},
      {4, {apPolyline}, NAN},
      {5, {apLine}, NAN},
      {6, {apLine, apLine, apLine}, 0},
      {7, {apCircle, apLine}, 0},
      {8, {apCircle, apCircle, apLine}, -0.5},
      {9, {apLine, apLine, apLine}, 0},
      {10, {apLine, apLine, apLine}, 0},
      {11, {apPolyline}, NAN},
      {12, {apCircle, apLine}, -0.5},
      {13, {apCircle}, NAN},
      {14, {apLine, apLine, apLine, apLine, apLine}, -0.5},
      {15, {apSolid, apLine}, -0.5},
      {16, {apLine, apLine, apLine}, NAN},
      {17, {apSolid}, NAN},
      {18, {apArc, apArc}, NAN},
      {20, {}, NAN},
  };
  for (const auto& r : rows) {
    auto L = GetArrowPrimitives(uint8_t(r.Type));
    // Equal sizes are required before the loop, which uses the index of L to read r.Kinds as well.
    ASSERT_EQ(L.size(), r.Kinds.size()) << r.Type;
    for (size_t i = 0; i < L.size(); ++i)
      EXPECT_EQ(L[i].Kind, r.Kinds[i]) << r.Type << " #" << i;
    // NaN compares unequal even to itself, so the marker needs isnan. Where a tail is expected it
    // is the last primitive and ends at -1: for type 3 it runs from -0.5 to -1.
    if (!std::isnan(r.TailFrom)) {
      EXPECT_TRUE(IsTail(L.back(), r.TailFrom, -1)) << r.Type;
    }
  }
  // Type 1 is the closed blank head: its third line closes it and no tail follows.
  auto L1 = GetArrowPrimitives(1);
  EXPECT_DOUBLE_EQ(L1[2].P[0].X, -1);
  EXPECT_DOUBLE_EQ(L1[2].P[1].X, -1);
  auto L3 = GetArrowPrimitives(3);
  EXPECT_EQ(L3[0].Width, 0.5);
  EXPECT_EQ(L3[0].Bulge, 1);
  auto L18 = GetArrowPrimitives(18);
  EXPECT_EQ(L18[1].StartAngle, 282);
  EXPECT_EQ(L18[1].EndAngle, 348);
}

TEST(EntitySupportArrows, SetArrowTypeSequences) {
  TkvDimStyle S;
  S.Sah = false;
  S.Arrows.Blk = 0;
  // The style starts with one common arrow 0. Setting the second arrow to 3 splits it: Sah becomes
  // true, Blk1 keeps the common 0, Blk2 becomes 3, and the call returns 0, not 3. Setting the
  // first arrow to 3 as well makes both equal, so Sah drops back to false and Blk becomes 3.
  EXPECT_EQ(SetArrow2Type(3, S), 0);
  EXPECT_TRUE(S.Sah);
  EXPECT_EQ(S.Arrows.Blk1, 0);
  EXPECT_EQ(S.Arrows.Blk2, 3);
  EXPECT_EQ(SetArrow1Type(3, S), 3);
  EXPECT_FALSE(S.Sah);
  EXPECT_EQ(S.Arrows.Blk, 3);

  // Without separate arrows the first arrow sets all three.
  EXPECT_EQ(SetArrow1Type(5, S), 5);
  EXPECT_EQ(S.Arrows, (TkvArrows{5, 5, 5, 0}));
  // The second arrow set to the first again goes back to one common arrow.
  SetArrow2Type(7, S);
  EXPECT_TRUE(S.Sah);
  EXPECT_EQ(SetArrow2Type(5, S), 5);
  EXPECT_FALSE(S.Sah);
  EXPECT_EQ(S.Arrows.Blk, 5);

  // The flag picks between the two types: true gives the last argument, false the one before it.
  EXPECT_EQ(SelectArrowType(true, 1, 2), 2);
  EXPECT_EQ(SelectArrowType(false, 1, 2), 1);
}
