/*
 * Checks the pure geometry beneath the entity helpers: arcs through three points, bulge arcs, box
 * arithmetic and the parameters for drawing an arc under a matrix. No document or entity is
 * involved; points go in and points, boxes or parameter records come out. Arc results are tested
 * by their properties, such as distance from the centre and matching ends, so the tests do not
 * depend on how the points are computed. Most comparisons allow a small tolerance for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/kvGeometry.h"
#include "model/kvEntitySupportGeometry.h"
#include "model/kvIterate.h"

namespace {

double Dist(const TFPoint& A, const TFPoint& B) {
  return std::sqrt(SquaredDistanceFPoint(A, B));
}

// The smallest distance from P to the polyline's vertices.
double NearestVertex(const std::vector<TFPoint>& L, const TFPoint& P) {
  // The start value is larger than any distance used here, so the first vertex replaces it; an
  // empty list would return 1e300.
  double d = 1e300;
  for (const auto& Q : L)
    d = std::min(d, Dist(P, Q));
  return d;
}

} // namespace

TEST(EntitySupportGeometry, ThreePointArcRejectsDegenerateInput) {
  // The list starts with one point to show that a rejected call leaves existing content alone.
  // Rejected are points on one line, also when a full circle is asked for, a start equal to the
  // middle point, and zero parts.
  std::vector<TFPoint> pts{{9, 9, 9}};
  EXPECT_FALSE(CalcArcThroughThreePoints({0, 0, 0}, {1, 1, 1}, false, 8, {2, 2, 2}, pts));
  EXPECT_FALSE(CalcArcThroughThreePoints({0, 0, 0}, {1, 0, 0}, true, 8, {5, 0, 0}, pts));
  EXPECT_FALSE(CalcArcThroughThreePoints({0, 0, 0}, {0, 0, 0}, false, 8, {1, 1, 0}, pts));
  EXPECT_FALSE(CalcArcThroughThreePoints({0, 0, 0}, {1, 1, 0}, false, 0, {2, 0, 0}, pts));
  EXPECT_EQ(pts.size(), 1u); // nothing added
}

TEST(EntitySupportGeometry, OpenArcPassesTheMiddlePoint) {
  // Both turning directions, a sweep above 180 degrees, and a tilted plane.
  struct {
    // Start, middle and end point, then the expected centre and radius. The middle point decides
    // the direction: from (2, 0) over (-2, 0) to (0, -2) the arc has to take the long way of 270
    // degrees.
    TFPoint S, M, E, C;
    double R;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, 1},
      {{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}, 1},
      {{2, 0, 0}, {-2, 0, 0}, {0, -2, 0}, {0, 0, 0}, 2}, // 270 degrees counter-clockwise
      {{0, 2, 0}, {2, 0, 0}, {-2, 0, 0}, {0, 0, 0}, 2},  // 270 degrees clockwise
      {{5, 1, 1}, {4, 1, 2}, {3, 1, 1}, {4, 1, 1}, 1},   // in the XZ plane
  };
  // parts counts segments over the whole sweep, so the list gets one point more than that, 361.
  const int parts = 360;
  for (const auto& c : cases) {
    std::vector<TFPoint> pts;
    ASSERT_TRUE(CalcArcThroughThreePoints(c.S, c.M, false, parts, c.E, pts));
    ASSERT_EQ(pts.size(), size_t(parts + 1));
    EXPECT_LT(Dist(pts.front(), c.S), 1e-9);
    EXPECT_LT(Dist(pts.back(), c.E), 1e-9);
    for (const auto& P : pts)
      EXPECT_NEAR(Dist(P, c.C), c.R, 1e-9);
    // Steps of one degree: the middle point lies within half a step of a vertex.
    EXPECT_LT(NearestVertex(pts, c.M), c.R * 0.02) << c.M.X << "," << c.M.Y << "," << c.M.Z;
  }
}

TEST(EntitySupportGeometry, FullCircleThroughThreePoints) {
  std::vector<TFPoint> pts;
  // With the full circle flag the curve goes on past the end point back to its start. Four parts
  // give five points, the last repeating the first.
  ASSERT_TRUE(CalcArcThroughThreePoints({3, 0, 0}, {0, 3, 0}, true, 4, {-3, 0, 0}, pts));
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_LT(Dist(pts.front(), pts.back()), 1e-9);
  for (const auto& P : pts)
    EXPECT_NEAR(Dist(P, {0, 0, 0}), 3, 1e-9);
}

TEST(EntitySupportGeometry, SmallPointAndBoxHelpers) {
  EXPECT_NEAR(ArcSinOf(0.5), std::asin(0.5), 1e-15);
  EXPECT_NEAR(ArcSinOf(1), std::numbers::pi / 2, 1e-15);
  // The tolerance applies to each coordinate: 5e-7 still counts as the same point, 2e-6 does not.
  EXPECT_FALSE(IsPointDifferent({1, 2, 3}, {1 + 5e-7, 2, 3 - 5e-7}));
  EXPECT_TRUE(IsPointDifferent({1, 2, 3}, {1, 2, 3 + 2e-6}));
  EXPECT_EQ(ClampToSingle(1.5), 1.5f);
  // 1e300 is beyond the range of float and is cut to the largest finite value instead of becoming
  // infinity.
  EXPECT_EQ(ClampToSingle(1e300), std::numeric_limits<float>::max());
  EXPECT_EQ(ClampToSingle(-1e39), -std::numeric_limits<float>::max());
  EXPECT_FALSE(IsNonZeroPoint({0, 0, 0}));
  EXPECT_TRUE(IsNonZeroPoint({0, 0, -1}));
  EXPECT_EQ(AddOrSubtractPoint({1, 2, 3}, {1, 1, 1}, true), (TFPoint{2, 3, 4}));
  EXPECT_EQ(AddOrSubtractPoint({1, 2, 3}, {1, 1, 1}, false), (TFPoint{0, 1, 2}));
  TFPoint p{1, 2, 3};
  DoExtrusion(p, {0, 0, 1});
  EXPECT_EQ(p, (TFPoint{1, 2, 3}));
  // The point is changed in place. By the DXF arbitrary axis rule the extrusion (0, 0, -1) has X
  // axis (-1, 0, 0) and Y axis (0, 1, 0), so (1, 2, 3) turns into (-1, 2, -3).
  DoExtrusion(p, {0, 0, -1}); // the mirrored plane turns X round
  EXPECT_NEAR(p.X, -1, 1e-12);
  EXPECT_NEAR(p.Z, -3, 1e-12);

  TFRect r;
  // Top is larger than Bottom in these boxes: the unit box has Top 1 and Bottom 0.
  InitUnitFRect(r);
  EXPECT_EQ(r.TopLeft(), (TFPoint{0, 1, 0}));
  EXPECT_EQ(r.BottomRight(), (TFPoint{1, 0, 0}));
  OffsetBox(r, 2, 3, 4);
  EXPECT_EQ(r.TopLeft(), (TFPoint{2, 4, 4}));
  EXPECT_EQ(r.BottomRight(), (TFPoint{3, 3, 4}));
  ExpandBoxByRect(r, BadFRect); // unusable: no change
  EXPECT_EQ(r.Left, 2);
  // The box grows only where the other one reaches further: Left goes from 2 to -1 and Top from 4
  // to 10, while Right 0 and Bottom 5 lie inside the present limits and leave 3 and 3.
  ExpandBoxByRect(r, TFRect{-1, 10, 0, 0, 5, 0});
  EXPECT_EQ(r.Left, -1);
  EXPECT_EQ(r.Top, 10);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Bottom, 3);
}

TEST(EntitySupportGeometry, BulgeArcFillsListAndArc) {
  TkvPPointList list;
  TkvArcR arc;
  AddBulgeArc(
      {1, 0, 0}, {-1, 0, 0}, list, arc,
      [](double X, double Y, double Z) {
        // The callback allocates the points and the list holds plain pointers, so the caller has
        // to free them, as the loop below does.
        return new TFPoint{X, Y, Z};
      },
      16, 1);
  EXPECT_NEAR(arc.Radius, 1, 1e-12);
  EXPECT_NEAR(arc.Center.X, 0, 1e-12);
  ASSERT_GE(list.size(), 3u);
  EXPECT_LT(Dist(*list.front(), {1, 0, 0}), 1e-9);
  EXPECT_LT(Dist(*list.back(), {-1, 0, 0}), 1e-9);
  for (TFPoint* P : list) {
    EXPECT_NEAR(Dist(*P, {0, 0, 0}), 1, 1e-9);
    delete P;
  }
}

TEST(EntitySupportGeometry, ArcDrawParamsFollowTheMatrix) {
  const TFPoint C{1, 1, 0};
  // The extreme points right, left, above and below the centre, each 2 away; they supply the two
  // radii.
  const TFPoint ext[4] = {{3, 1, 0}, {-1, 1, 0}, {1, 3, 0}, {1, -1, 0}};
  TkvCADIterate it;
  TkvArcDrawParams p;
  CalcArcDrawParams(C, ext, {3, 1, 0}, {1, 3, 0}, 1, it, p);
  ASSERT_TRUE(p.Valid);
  EXPECT_EQ(p.Center, C);
  EXPECT_DOUBLE_EQ(p.RadiusX, 2);
  EXPECT_DOUBLE_EQ(p.RadiusY, 2);
  EXPECT_NEAR(p.StartAngle, 0, 1e-12);
  EXPECT_NEAR(p.EndAngle, std::numbers::pi / 2, 1e-12);

  // Mirrored in X: the ends change places so that the arc still runs counter-clockwise.
  it.Matrix.EX = {-1, 0, 0};
  // The mirror sends the start (3, 1) to (-3, 1) and the end (1, 3) to (-1, 3). Seen from the new
  // centre (-1, 1) these lie at 180 and 90 degrees, so they are exchanged to run from 90 to 180.
  CalcArcDrawParams(C, ext, {3, 1, 0}, {1, 3, 0}, 1, it, p);
  ASSERT_TRUE(p.Valid);
  EXPECT_EQ(p.StartPoint, (TFPoint{-1, 3, 0}));
  EXPECT_NEAR(p.StartAngle, std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(p.EndAngle, std::numbers::pi, 1e-12);
  // A mirrored extrusion under a mirrored matrix draws as given.
  CalcArcDrawParams(C, ext, {3, 1, 0}, {1, 3, 0}, -1, it, p);
  EXPECT_EQ(p.StartPoint, (TFPoint{-3, 1, 0}));

  // A zero X axis squeezes the arc into a line, which has no usable X radius.
  it.Matrix.EX = {0, 0, 0};
  CalcArcDrawParams(C, ext, {3, 1, 0}, {1, 3, 0}, 1, it, p);
  EXPECT_FALSE(p.Valid);
}
