/*
 * Checks region algebra by the exact rectangle lists it yields. Regions are built from rectangles,
 * polygons or an ellipse, combined, and compared through GetRects, so the order of the list
 * counts: horizontal bands from top to bottom, and from left to right within a band. Right and
 * bottom edges lie outside a rectangle, and equal areas must give equal lists however they were
 * put together.
 */
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rects = std::vector<TRect>;

TEST(Region, CombineTwoRectangles) {
  Region a(Rect(0, 0, 10, 10)), b(Rect(5, 5, 15, 15));
  // The squares overlap in 5..10 both ways, so y = 0, 5, 10 and 15 cut the union into three bands.
  // XOR leaves the overlap out, which splits the middle band into x 0..5 and 10..15. RGN_COPY
  // takes the first operand and ignores the second.
  struct Case {
    TRegionOp Op;
    Rects Expected;
  } cases[] = {
      {RGN_OR, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_XOR, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_AND, {{5, 5, 10, 10}}},
      {RGN_DIFF, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_COPY, {{0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Region::Combine(a, b, c.Op).GetRects(), c.Expected) << "op " << c.Op;
  }
  EXPECT_EQ((a | b).GetBox(), Rect(0, 0, 15, 15));
  EXPECT_EQ((a | b).GetKind(), COMPLEXREGION);
  EXPECT_EQ((a & b).GetKind(), SIMPLEREGION);
  EXPECT_EQ((a - a).GetKind(), NULLREGION);
  // Joining the pieces back gives the same canonical form.
  EXPECT_EQ((a ^ b) | (a & b), a | b);
}

TEST(Region, DisjointAndTouchingRectangles) {
  Region left(Rect(0, 0, 5, 5)), right(Rect(5, 0, 10, 5)), below(Rect(0, 5, 5, 8));
  EXPECT_EQ((left | right).GetRects(), Rects({{0, 0, 10, 5}}));
  EXPECT_EQ((left | below).GetRects(), Rects({{0, 0, 5, 8}}));
  // The two share only the edge x = 5, which belongs to the right one alone.
  EXPECT_TRUE((left & right).IsEmpty());
  Region far(Rect(20, 20, 30, 30));
  EXPECT_EQ((left | far).GetRects(), Rects({{0, 0, 5, 5}, {20, 20, 30, 30}}));
  // Zero width makes an empty region, while swapped corners, as in the next check, are put in
  // order first.
  EXPECT_TRUE(Region(Rect(3, 3, 3, 9)).IsEmpty());
  EXPECT_EQ(Region(Rect(10, 10, 0, 0)).GetRects(), Rects({{0, 0, 10, 10}}));
}

TEST(Region, LShapeRectangleList) {
  TPoint l[] = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  Region r = Region::FromPolygon(l, 6, ALTERNATE);
  EXPECT_EQ(r.GetRects(), Rects({{0, 0, 10, 5}, {0, 5, 5, 10}}));
  // These pieces overlap in 0..5 both ways, yet must give the same two bands as the polygon.
  TRect pieces[] = {{0, 0, 10, 5}, {0, 0, 5, 10}};
  EXPECT_EQ(Region::FromRects(pieces, 2), r);
}

TEST(Region, SelfIntersectingStarByFillMode) {
  // A five-pointed star drawn in one stroke: its centre is wound twice.
  TPoint star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  Region winding = Region::FromPolygon(star, 5, WINDING);
  Region alternate = Region::FromPolygon(star, 5, ALTERNATE);
  EXPECT_TRUE(winding.PtInRegion(50, 50));
  EXPECT_FALSE(alternate.PtInRegion(50, 50));
  // The points of the star are filled by both.
  EXPECT_TRUE(winding.PtInRegion(50, 20));
  EXPECT_TRUE(alternate.PtInRegion(50, 20));
  EXPECT_FALSE(winding.PtInRegion(5, 80));
  // Winding covers exactly alternate plus the inner pentagon.
  EXPECT_TRUE((alternate - winding).IsEmpty());
  EXPECT_FALSE((winding - alternate).IsEmpty());
}

TEST(Region, PolygonWithHoleAndEmptyInput) {
  // Both squares run in the same direction, so the centre is wound twice: a hole when crossings
  // are counted in pairs, filled when any nonzero winding counts.
  TPoint pts[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
  int32_t counts[] = {4, 4};
  Region alt = Region::FromPolyPolygon(pts, counts, 2, ALTERNATE);
  Region wind = Region::FromPolyPolygon(pts, counts, 2, WINDING);
  EXPECT_FALSE(alt.PtInRegion(10, 10));
  EXPECT_TRUE(wind.PtInRegion(10, 10));
  EXPECT_EQ(wind.GetRects(), Rects({{0, 0, 20, 20}}));
  // Fewer than three points enclose no area.
  EXPECT_TRUE(Region::FromPolygon(pts, 0, WINDING).IsEmpty());
  EXPECT_TRUE(Region::FromPolygon(pts, 2, WINDING).IsEmpty());
  // Far-out coordinates are limited instead of counting billions of rows.
  TPoint huge[] = {{0, -2000000000}, {1, -2000000000}, {1, 2000000000}, {0, 2000000000}};
  Region h = Region::FromPolygon(huge, 4, WINDING);
  // Each row spans x 0..1, so the rows merge into one rectangle wherever the limit falls.
  EXPECT_EQ(h.GetRects().size(), 1u);
}

TEST(Region, TestsAndOffset) {
  Region r = Region(Rect(0, 0, 10, 10)) | Region(Rect(20, 0, 30, 10));
  EXPECT_TRUE(r.PtInRegion(0, 0));
  EXPECT_FALSE(r.PtInRegion(10, 0)); // right edge is outside
  EXPECT_FALSE(r.PtInRegion(15, 5));
  // One shared corner is enough here, whereas ContainsRect fails as soon as part of the rectangle
  // lies in the gap at x 10..20.
  EXPECT_TRUE(r.RectInRegion(Rect(9, 9, 21, 21)));
  EXPECT_FALSE(r.RectInRegion(Rect(10, 0, 20, 10)));
  EXPECT_TRUE(r.ContainsRect(Rect(2, 2, 8, 8)));
  EXPECT_FALSE(r.ContainsRect(Rect(2, 2, 22, 8)));
  // Moves the region in place: the second square's corner (20, 0) becomes (25, -5).
  r.Offset(5, -5);
  EXPECT_EQ(r.GetBox(), Rect(5, -5, 35, 5));
  EXPECT_TRUE(r.PtInRegion(25, -5));
  Region e = Region::FromEllipse(Rect(0, 0, 20, 10));
  EXPECT_TRUE(e.PtInRegion(10, 5));
  EXPECT_FALSE(e.PtInRegion(0, 0));
  EXPECT_EQ(e.GetBox(), Rect(0, 0, 20, 10));
}

} // namespace
