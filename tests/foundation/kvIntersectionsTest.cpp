/*
 * Checks the plane geometry routines: crossings of lines, segments, circles and arcs, tangents,
 * points on curves, and polygon tests. Many routines return a count or a small code and write
 * their points through references or pointers, so cases check the code first and then the points.
 * Expected values are worked by hand, while tangents and the point-in-polygon test are also run on
 * random input. There the results are held against a defining equation or a simple second method.
 */
#include "TestSupportGeometry.h"
#include "foundation/kvPolygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Appends in the order given and does not clear the list first.
void Fill(TFPointList& L, std::initializer_list<TFPoint> Points) {
  for (auto& P : Points)
    L.Add(P);
}

TEST(Intersections, Segments) {
  TFPoint C;
  // Segments that only share an end point count as crossing.
  EXPECT_TRUE(IsCrossSegments({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, &C));
  ExpectNear(C, {1, 0, 0});
  // Collinear overlapping segments count as parallel.
  EXPECT_FALSE(IsCrossSegments({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, &C));
  // Lines cross outside the segments: False, crossing still written.
  C = {9, 9, 9};
  EXPECT_FALSE(IsCrossSegments({0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, &C));
  ExpectNear(C, {2, 0, 0});
  // The crossing point is optional; with a null pointer only the answer is given.
  EXPECT_TRUE(IsCrossSegments({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, nullptr));
  // Here both pairs of points stand for endless lines, so a crossing at X = 5 counts although it
  // lies outside the first pair.
  EXPECT_TRUE(IsCrossLines({{0, 0, 0}, {1, 0, 0}}, {{5, 1, 0}, {5, 2, 0}}, &C));
  ExpectNear(C, {5, 0, 0});
  EXPECT_TRUE(IsParallelLines({{0, 0, 0}, {1, 1, 0}}, {{0, 1, 0}, {2, 3, 0}}, 1e-9));

  int Code;
  // Code 1 is a single crossing, 2 the same line and 0 parallel lines apart. This first case has a
  // vertical line, which has no slope: X = 0 meets Y = X - 1 at (0,-1).
  IntersectLines2D({{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {2, 1, 0}}, Code, C);
  EXPECT_EQ(Code, 1);
  ExpectNear(C, {0, -1, 0});
  IntersectLines2D({{0, 0, 0}, {0, 1, 0}}, {{0, 5, 0}, {0, 7, 0}}, Code, C);
  EXPECT_EQ(Code, 2);
  IntersectLines2D({{0, 0, 0}, {1, 1, 0}}, {{0, 1, 0}, {1, 2, 0}}, Code, C);
  EXPECT_EQ(Code, 0);
  IntersectLines2D({{0, 0, 0}, {1, 1, 0}}, {{0, 2, 0}, {2, 0, 0}}, Code, C);
  EXPECT_EQ(Code, 1);
  ExpectNear(C, {1, 1, 0});

  // Z depends on the branch: for a slanted line it comes from the point, here 5, and for the
  // vertical line below from the first point of the line, here 1.
  ExpectNear(PerpendicularFoot2D({{0, 0, 0}, {2, 2, 0}}, {0, 2, 5}), {1, 1, 5});
  ExpectNear(PerpendicularFoot2D({{3, 0, 1}, {3, 2, 0}}, {0, 7, 5}), {3, 7, 1});
  // The foot is written even when it falls outside the segment, so only the result tells whether
  // it may be used.
  EXPECT_FALSE(PerpendicularFootOnSegment({{0, 0, 0}, {1, 0, 0}}, {3, 1, 0}, &C));
  ExpectNear(C, {3, 0, 0});

  TkvLine L;
  MakeParallelLine({1, 1, 1}, {0, 0, 0}, {0, 3, 0}, 2, L);
  ExpectNear(L.Point2, {1, 3, 1});
  // A direction of zero length gives a line that ends where it starts.
  MakeParallelLine({1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 2, L);
  ExpectNear(L.Point2, {1, 1, 1});
}

TEST(Intersections, ClipLineByRect) {
  TFRect Box{0, 1, 0, 1, 0, 0};
  int Code;
  TkvLine Seg;
  // The line X + Y = 0 touches the box only at the corner (0,0). This corner belongs to two sides
  // but must be reported once.
  ClipLineByRect(Box, {{-1, 1, 0}, {1, -1, 0}}, Code, Seg);
  EXPECT_EQ(Code, 1);
  ExpectNear(Seg.Point1, {0, 0, 0});
  ClipLineByRect(Box, {{-1, 0.5, 0}, {2, 0.5, 0}}, Code, Seg);
  EXPECT_EQ(Code, 2);
  ExpectNear(Seg.Point1, {0, 0.5, 0});
  ExpectNear(Seg.Point2, {1, 0.5, 0});
  // Top and Bottom are given in swapped order, and the line X + Y = 3 passes outside the box.
  ClipLineByRect({0, 0, 0, 1, 1, 0}, {{3, 0, 0}, {2, 1, 0}}, Code, Seg);
  EXPECT_EQ(Code, 0);
  // The line runs through two corners, from right to left. The result still has two points,
  // ordered by rising X.
  ClipLineByRect(Box, {{1, 0, 0}, {0, 1, 0}}, Code, Seg);
  EXPECT_EQ(Code, 2);
  EXPECT_LT(Seg.Point1.X, Seg.Point2.X);
}

TEST(Intersections, ClassifyPointToSegment) {
  TFPoint A{0, 0, 0}, B{2, 0, 0};
  // Seen from A toward B: 0 is left, 1 right, 2 past B, 3 before A, 4 between them, 5 on A and 6
  // on B. The end points are matched within the tolerance: 2.05 counts as B at 0.1 while 2.5 stays
  // past it, and (0.01, 0.01) counts as A although it lies off the line.
  struct {
    TFPoint P;
    double Tol;
    int Code;
  } Rows[] = {{{1, 1, 0}, 0, 0},        {{1, -1, 0}, 0, 1},     {{3, 0, 0}, 0, 2},
              {{-1, 0, 0}, 0, 3},       {{1, 0, 0}, 0, 4},      {{0, 0, 0}, 0, 5},
              {{2, 0, 0}, 0, 6},        {{2.05, 0, 0}, 0.1, 6}, {{2.5, 0, 0}, 0.1, 2},
              {{0.01, 0.01, 0}, 0.1, 5}};
  for (auto& R : Rows)
    EXPECT_EQ(ClassifyPointToSegment(R.P, A, B, R.Tol), R.Code) << R.P.X << "," << R.P.Y;
  EXPECT_TRUE(IsPointOnSegmentEx(A, B, {1, 0, 0}, 0));
  // The same point is off the segment but on the endless line, which the next check confirms.
  EXPECT_FALSE(IsPointOnSegmentEx(A, B, {3, 0, 0}, 0));
  EXPECT_TRUE(IsPointOnLine({3, 0, 0}, A, B, 0));
}

TEST(Intersections, AnglesAndArcs) {
  // A range whose start is larger than its end runs through 0, so 300 to 30 holds 0 and 310 but
  // not 100. Both ends belong to the range, and equal ends hold just that one angle.
  struct {
    double A, S, E;
    bool In;
  } Rows[] = {{0, 300, 30, true}, {360, 300, 30, true}, {100, 300, 30, false},
              {50, 50, 50, true}, {51, 50, 50, false},  {45, 0, 90, true},
              {90, 0, 90, true},  {91, 0, 90, false},   {310, 300, 30, true}};
  for (auto& R : Rows)
    EXPECT_EQ(IsAngleInRange(R.A, R.S, R.E), R.In) << R.A;
  EXPECT_DOUBLE_EQ(GetArcMidAngle(350, 10), 0);
  // From 100 up to 10 the arc spans 270 degrees, and 100 + 135 = 235.
  EXPECT_DOUBLE_EQ(GetArcMidAngle(100, 10), 235);
  // Each angle is brought into one turn: -30 + 360 = 330 and -730 + 1080 = 350.
  double S = -30, E = -730;
  NormalizeArcAngles(S, E);
  EXPECT_DOUBLE_EQ(S, 330);
  EXPECT_DOUBLE_EQ(E, 350);
  S = 0;
  // A full circle must stay 0 to 360; turning 360 into 0 would shrink it to an arc of no length.
  E = 360;
  NormalizeArcAngles(S, E);
  EXPECT_EQ(S, 0);
  EXPECT_EQ(E, 360);
  EXPECT_TRUE(IsPointOnArc({{0, 0, 0}, 1, 0, 90}, {0, 1, 0}));
  EXPECT_FALSE(IsPointOnArc({{0, 0, 0}, 1, 0, 90}, {-1, 0, 0}));
  // Angles below zero, as bulge arcs give them.
  EXPECT_TRUE(IsPointOnArc({{0, 0, 0}, 1, -180, 0}, {0, -1, 0}));

  EXPECT_DOUBLE_EQ(GetAngleAtVertex({0, 0, 0}, {1, 0, 0}, {0, 5, 0}), 90);
  // With one arm of zero length there is no angle to measure, and 90 is the agreed answer.
  EXPECT_EQ(GetAngleAtVertex({0, 0, 0}, {0, 0, 0}, {0, 5, 0}), 90);
  EXPECT_EQ(GetAngleAtVertexProc({0, 0, 0}, {1, 0, 0}, {-2, 0, 0}, CopyFPointProc), 180);
  EXPECT_NEAR(GetAngleBetweenVectors({1, 0, 0}, {1, 1, 0}, false), 45, 1e-12);
  EXPECT_TRUE(IsAcuteAngle2D({1, 0, 0}, {1, 1, 0}, {0, 0, 0}));
  // The short half axis is 2 * 0.5 = 1, so the point one unit above the centre is its end, at 90
  // degrees.
  EXPECT_NEAR(GetEllipticAngle({1, 1, 0}, {2, 0, 0}, {1, 2, 0}, 0.5, true), 90, 1e-12);
  EXPECT_NEAR(GetEllipticAngle({0, 0, 0}, {0, 2, 0}, {-1, 0, 0}, 0.5, false), 90, 1e-12);
  EXPECT_EQ(GetEllipticAngle({0, 0, 0}, {0, 0, 0}, {-1, 0, 0}, 0.5, false), 90);

  TFPoint C;
  // Bulge 1 is a half circle, whose centre is the middle of the chord. Bulge 0, next, is a
  // straight line with no real centre; it gives the middle too. Z comes from the first point.
  GetBulgeCenter({0, 0, 3}, {2, 0, 0}, C, 1);
  ExpectNear(C, {1, 0, 3});
  GetBulgeCenter({0, 0, 3}, {2, 0, 0}, C, 0);
  ExpectNear(C, {1, 0, 3});
  double R;
  EXPECT_TRUE(CircleByThreePoints({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, C, R));
  ExpectNear(C, {0, 0, 0});
  EXPECT_DOUBLE_EQ(R, 1);
  // Three points on one line have no circle through them.
  EXPECT_FALSE(CircleByThreePoints({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, C, R));
}

TEST(Intersections, Circles) {
  TFPoint A, B;
  // The centres are 1 + 1 apart, so the circles touch from outside. In the next case the distance
  // equals 2 - 1 and they touch from inside.
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {2, 0, 0}, &A, 1, 1, &B), 1);
  ExpectNear(A, {1, 0, 0});
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {1, 0, 0}, &A, 2, 1, &B), 1);
  ExpectNear(A, {2, 0, 0});
  // No crossing in three ways: the same centre with different radii, too far apart, and one circle
  // well inside the other.
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {0, 0, 0}, &A, 2, 1, &B), 0);
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {5, 0, 0}, &A, 2, 1, &B), 0);
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {1, 0, 0}, &A, 5, 1, &B), 0);
  // The count is right even when the caller asks for no points.
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {1, 0, 0}, nullptr, 1, 1, nullptr), 2);
  EXPECT_EQ(IntersectCircles({0, 0, 0}, {1, 0, 0}, &A, 1, 1, &B), 2);
  // By symmetry X is 0.5, and Y is the root of 1 - 0.25, up or down. Which point comes first is
  // left open.
  EXPECT_NEAR(A.X, 0.5, 1e-12);
  EXPECT_NEAR(std::fabs(A.Y), std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(A.Y, -B.Y, 1e-12);

  double X1, X2;
  // The coefficients follow the two outputs, highest power first: x * x + 2x + 1 has the double
  // root -1 and counts as one.
  EXPECT_EQ(SolveQuadratic(X1, X2, 1, 2, 1), 1);
  EXPECT_EQ(X1, -1);
  EXPECT_EQ(SolveQuadratic(X1, X2, 1, 0, 1), 0);
  // With a leading 0 the equation is linear, 2x - 4 = 0. With the next coefficient also 0 there is
  // nothing to solve and the count is 0.
  EXPECT_EQ(SolveQuadratic(X1, X2, 0, 2, -4), 1);
  EXPECT_EQ(X1, 2);
  EXPECT_EQ(SolveQuadratic(X1, X2, 1, 0, -4), 2);
  EXPECT_EQ(SolveQuadratic(X1, X2, 0, 0, 1), 0);
  EXPECT_EQ(SolveQuadratic(X1, X2, 1, -3, 2), 2);
  // The roots are 2 and 1, the larger one first.
  EXPECT_DOUBLE_EQ(X1, 2);
  EXPECT_DOUBLE_EQ(X2, 1);

  TkvArcR Circle{{0, 0, 0}, 1, 0, 360};
  EXPECT_EQ(IntersectCircleLine(Circle, {{-2, 0, 0}, {2, 0, 0}}, &A, 1, &B), 2);
  EXPECT_NEAR(std::fabs(A.X), 1, 1e-12);
  EXPECT_NEAR(A.X, -B.X, 1e-12);
  // A vertical line has no slope, so it gets its own case.
  EXPECT_EQ(IntersectCircleLine(Circle, {{0.5, -2, 0}, {0.5, 2, 0}}, &A, 1, &B), 2);
  EXPECT_NEAR(A.X, 0.5, 1e-12);
  EXPECT_EQ(IntersectCircleLine(Circle, {{-2, 1, 0}, {2, 1, 0}}, &A, 1, &B), 1);
  ExpectNear(A, {0, 1, 0});
  EXPECT_EQ(IntersectCircleLine(Circle, {{-2, 3, 0}, {2, 3, 0}}, &A, 1, &B), 0);
  // Both points are the same, so there is no line even though the point lies inside the circle.
  EXPECT_EQ(IntersectCircleLine(Circle, {{0.5, 0, 0}, {0.5, 0, 0}}, &A, 1, &B), 0);

  // The line Y = 0.5 meets the circle at X of about -0.87 and 0.87. Both lie on the upper half,
  // only the right one on the quarter arc, and a segment starting at X = 0 reaches only the right
  // one as well.
  EXPECT_EQ(IntersectArcSegment({{0, 0, 0}, 1, 0, 180}, {{-2, 0.5, 0}, {2, 0.5, 0}}, &A, &B), 2);
  EXPECT_EQ(IntersectArcSegment({{0, 0, 0}, 1, 0, 90}, {{-2, 0.5, 0}, {2, 0.5, 0}}, &A, &B), 1);
  EXPECT_GT(A.X, 0);
  EXPECT_EQ(IntersectArcSegment({{0, 0, 0}, 1, 0, 180}, {{0, 0.5, 0}, {2, 0.5, 0}}, &A, &B), 1);
  // The full circles meet twice, but the first arc is just the upper half, so the lower point is
  // dropped.
  EXPECT_EQ(IntersectArcs({{0, 0, 0}, 1, 0, 180}, {{1, 0, 0}, 1, 0, 360}, &A, &B), 1);
  EXPECT_GT(A.Y, 0);
}

TEST(Intersections, TangentPointsArePerpendicularToTheirRadius) {
  std::mt19937 Rng(9);
  std::uniform_real_distribution<double> U(-10, 10);
  int Found = 0;
  for (int i = 0; i < 500; ++i) {
    TFPoint C{U(Rng), U(Rng), 0}, P{U(Rng), U(Rng), 0};
    double R = std::fabs(U(Rng)) + 0.1;
    TFPoint T[2];
    int N = TangentPointsToCircle(C, P, &T[0], R, &T[1]);
    // From a point inside or on the circle no tangent points are reported.
    if (DistanceFPoint(C, P, 0) <= R) {
      EXPECT_EQ(N, 0);
    }
    for (int k = 0; k < N; ++k) {
      ++Found;
      EXPECT_NEAR(std::hypot(T[k].X - C.X, T[k].Y - C.Y), R, 1e-9);
      // The radius and the tangent meet at a right angle, so their product is 0. The tolerance
      // grows with R * R because rounding errors grow with the lengths.
      EXPECT_NEAR(DotFPoint(SubFPoint(T[k], C), SubFPoint(T[k], P)), 0, 1e-9 * (1 + R * R));
    }
    // Tangents to an ellipse: the gradient at the touch point is perpendicular to P - T.
    double Ratio = 0.2 + std::fabs(U(Rng)) / 15;
    TFPoint Major{U(Rng), U(Rng), 0};
    N = TangentPointsToEllipticArc(C, Major, P, Ratio, 0, 360, &T[0], &T[1]);
    double A = FPointLength(Major), B = A * Ratio, Phi = GetAngleOfVector({}, Major);
    for (int k = 0; k < N; ++k) {
      // Both points are shifted and turned so that the ellipse lies with its centre at the origin
      // and its long axis on X; the plain ellipse equation then applies.
      TFPoint L = RotateFPoint2D(SubFPoint(T[k], C), -Phi),
              Q = RotateFPoint2D(SubFPoint(P, C), -Phi);
      EXPECT_NEAR(L.X * L.X / (A * A) + L.Y * L.Y / (B * B), 1, 1e-7);
      EXPECT_NEAR(L.X / (A * A) * (Q.X - L.X) + L.Y / (B * B) * (Q.Y - L.Y), 0, 1e-7);
    }
  }
  // Most checks sit in loops over N, so this makes sure that enough tangents were really found.
  EXPECT_GT(Found, 100);
  TFPoint T1, T2;
  EXPECT_EQ(TangentPointsToCircle({0, 0, 0}, {1, 0, 0}, &T1, 1, &T2), 0);
  // At distance 2 from a unit circle the touch points lie at 60 and 300 degrees, since the cosine
  // is 1/2. The arc cases below follow from this.
  EXPECT_EQ(TangentPointsToCircle({0, 0, 0}, {2, 0, 0}, &T1, 1, &T2), 2);
  // The arc keeps only the upper tangent point.
  EXPECT_EQ(TangentPointsToArc({0, 0, 0}, {2, 0, 0}, &T1, 1, 0, 180, &T2), 1);
  EXPECT_GT(T1.Y, 0);
  EXPECT_EQ(TangentPointsToArc({0, 0, 0}, {2, 0, 0}, &T1, 1, 100, 200, &T2), 0);
}

TEST(Intersections, FilterPointsByArcRange) {
  int Count = 2;
  TFPoint A{0, -1, 0}, B{0, 1, 0};
  // A lies at 270 degrees and drops out, so B has to move up into A: the kept points fill the
  // places from the first on.
  FilterPointsByArcRange({}, Count, A, 0, 180, B);
  EXPECT_EQ(Count, 1);
  ExpectNear(A, {0, 1, 0});
  Count = 1;
  A = {0, -1, 0};
  // With Count 1 only A is a result, so nothing may be moved up from B.
  FilterPointsByArcRange({}, Count, A, 0, 180, B);
  EXPECT_EQ(Count, 0);
  Count = 0;
  FilterPointsByArcRange({}, Count, A, 0, 180, B);
  EXPECT_EQ(Count, 0);
}

TEST(Intersections, PointsOnCurvesAndEllipses) {
  TFPoint P;
  // The flag decides on Z: true keeps the 5 of the centre, false in the next case gives 0.
  GetPointOnCircle({1, 1, 5}, true, P, 2, 90);
  EXPECT_EQ(P, (TFPoint{1, 3, 5}));
  GetPointOnCircle({1, 1, 5}, false, P, 2, 180);
  EXPECT_EQ(P, (TFPoint{-1, 1, 0}));
  TPoint I;
  // 5 * cos 45 is about 3.54, which rounds to 4.
  GetPointOnCircleInt({10, 10}, I, 5, 45);
  EXPECT_EQ(I, (TPoint{14, 14}));
  GetPointAtDistanceInt({0, 0}, {10, 10}, I, 1);
  EXPECT_EQ(I, (TPoint{1, 1}));
  GetPointOnEllipse({0, 0, 2}, P, 2, 1, 1, 0, 0);
  EXPECT_EQ(P, (TFPoint{0, 2, 2}));
  // Two equal points give no direction, so the start comes back.
  GetPointAtDistance({1, 1, 1}, {1, 1, 1}, P, 5);
  EXPECT_EQ(P, (TFPoint{1, 1, 1}));
  GetPointAtDistance({0, 0, 0}, {0, 0, 10}, P, 5);
  EXPECT_EQ(P, (TFPoint{0, 0, 5}));
  // The point moves to the right of the line's direction: along +X that is -Y, from 5 to 3.
  OffsetPointPerpendicular({0, 0, 0}, {1, 0, 0}, {5, 5, 1}, 2, P);
  ExpectNear(P, {5, 3, 1});

  double Ratio;
  TFPoint Major;
  EXPECT_TRUE(GetEllipseMajorAxisAndRatio({1, 1, 0}, {3, 1, 0}, {1, 2, 0}, Ratio, Major));
  EXPECT_EQ(Major, (TFPoint{2, 0, 0}));
  EXPECT_DOUBLE_EQ(Ratio, 0.5);
  // With equal radii neither axis is longer, and the Y axis is taken.
  EXPECT_TRUE(GetEllipseAxisByRadii(Ratio, Major, 2, 2));
  EXPECT_EQ(Major, (TFPoint{0, 2, 0}));
  EXPECT_FALSE(GetEllipseAxisByRadii(Ratio, Major, 0, 2));

  // Conjugate diameters of the ellipse x = 3 cos t, y = 1 sin t at t = 30 and t = 120 degrees.
  double T = std::numbers::pi / 6;
  TFPoint A1, A2;
  // The two half diameters are neither perpendicular nor the axes themselves; the routine must
  // find the half axes 3 and 1 from them.
  ASSERT_TRUE(ConjugateDiametersToAxes({0, 0, 0}, {3 * std::cos(T), std::sin(T), 0},
                                       {-3 * std::sin(T), std::cos(T), 0}, A1, A2));
  double R1 = FPointLength(A1), R2 = FPointLength(A2);
  // The order of the two axes is left open, so the longer and shorter are picked out first.
  EXPECT_NEAR(std::max(R1, R2), 3, 1e-9);
  EXPECT_NEAR(std::min(R1, R2), 1, 1e-9);
  EXPECT_FALSE(ConjugateDiametersToAxes({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, A1, A2));
}

TEST(Polygons, PointInPolygonMatchesBruteForce) {
  // Concave polygon whose vertices lie on the rows y = 0, 1, 2, 3: rays through vertices.
  TFPointList Poly;
  Fill(Poly,
       {{0, 0, 0}, {6, 0, 0}, {6, 3, 0}, {4, 1, 0}, {3, 3, 0}, {2, 1, 0}, {0, 3, 0}, {1, 2, 0}});
  auto BruteForce = [&](const TFPoint& P) {
    // Even-odd count of crossings with the ray toward +X, half-open in Y.
    bool Odd = false;
    int N = Poly.GetCount();
    for (int i = 0; i < N; ++i) {
      TFPoint A = Poly[i], B = Poly[(i + 1) % N];
      // An end exactly at the height of the point counts as below. A vertex where the outline
      // passes through the ray is thus counted once, and one where it turns back twice or not at
      // all.
      if ((A.Y > P.Y) != (B.Y > P.Y)) {
        double X = A.X + (P.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y);
        if (X > P.X) Odd = !Odd;
      }
    }
    return Odd ? 1 : 0;
  };
  std::mt19937 Rng(1);
  std::uniform_int_distribution<int> U(-4, 28);
  int Inside = 0;
  for (int i = 0; i < 3000; ++i) {
    // Quarter steps put many points on the rows of the vertices.
    TFPoint P{U(Rng) / 4.0 + 0.125 * (i % 2), (U(Rng) % 13) / 4.0, 0};
    int R = IsPointInPolygon(Poly, P);
    // Result 2 means on the outline, where the even-odd count gives no reliable answer, so those
    // points are skipped.
    if (R == 2) continue;
    EXPECT_EQ(R, BruteForce(P)) << P.X << "," << P.Y;
    Inside += R;
  }
  EXPECT_GT(Inside, 100);
  EXPECT_EQ(IsPointInPolygon(Poly, {3, 3, 0}), 2);
  EXPECT_EQ(IsPointInPolygon(Poly, {3, 0, 0}), 2);
  // At Y = 2 the middle spike reaches from X = 2.5 to 3.5, so this point is inside it; (4, 2.5),
  // two checks on, lies in the notch beside it.
  EXPECT_EQ(IsPointInPolygon(Poly, {3, 2, 0}), 1);
  EXPECT_EQ(IsPointInPolygon(Poly, {5.8, 2.5, 0}), 1);
  EXPECT_EQ(IsPointInPolygon(Poly, {4, 2.5, 0}), 0);
  // Ray through a vertex of a convex polygon counts it once.
  TFPointList Diamond;
  Fill(Diamond, {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
  EXPECT_EQ(IsPointInPolygon(Diamond, {0, 0, 0}), 1);
  EXPECT_EQ(IsPointInPolygon(Diamond, {1, 0, 0}), 2);
  // The ray from this point passes through two vertices, left and right, which must cancel out.
  EXPECT_EQ(IsPointInPolygon(Diamond, {-2, 0, 0}), 0);
  TFPointList One;
  Fill(One, {{0, 0, 0}});
  // A single point is no polygon, so even the point itself is not on it.
  EXPECT_EQ(IsPointInPolygon(One, {0, 0, 0}), 0);
}

TEST(Polygons, NestedBoundariesAndAreas) {
  TFPointList Outer;
  Fill(Outer, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  TFPointList Hole;
  Fill(Hole, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
  // The order does not mark a hole: a point within both outlines is counted twice and is therefore
  // outside.
  std::vector<const IkvArrayFPoint*> Polys{&Outer, &Hole};
  EXPECT_FALSE(IsPointInPolygons(Polys, {3, 3, 0}));
  EXPECT_TRUE(IsPointInPolygons(Polys, {5, 5, 0}));
  // The boxes go with the polygons index by index and must not change the answer.
  std::vector<TFRect> Boxes{{0, 10, 0, 10, 0, 0}, {2, 4, 0, 4, 2, 0}};
  EXPECT_FALSE(IsPointInPolygons(Polys, {3, 3, 0}, &Boxes));

  TFPointList Square;
  Fill(Square, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_DOUBLE_EQ(GetPolygonArea(Square), 1);
  // Reversing the order of the points must not turn the area negative.
  Square.Flip();
  EXPECT_DOUBLE_EQ(GetPolygonArea(Square), 1);
  // The extra argument is the last index used: points 0 to 1 enclose nothing, points 0 to 2 half
  // the square.
  EXPECT_EQ(GetPolygonArea(Square, 1), 0);
  EXPECT_DOUBLE_EQ(GetPolygonArea(Square, 2), 0.5);
  EXPECT_DOUBLE_EQ(GetPolylineLength(Square, false), 3);
  EXPECT_DOUBLE_EQ(GetPolylineLength(Square, true), 4);
  EXPECT_DOUBLE_EQ(GetPolylineLength(Square, true, 2), 1);
  EXPECT_DOUBLE_EQ(GetTriangleArea({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), 2);
  // Sides 1, 1 and 3 cannot close a triangle; the answer is 0, not the root of a negative number.
  EXPECT_EQ(HeronArea(1, 1, 3), 0);
  // Half a unit circle: the segment area is the half disc; three quarters adds the triangle.
  EXPECT_NEAR(GetArcArea({{0, 0, 0}, 1, 0, 180}), std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(GetArcArea({{0, 0, 0}, 1, 0, 270}), 3 * std::numbers::pi / 4 + 0.5, 1e-9);
  // From 270 to 0 the arc runs through 0 and spans 90 degrees, so the triangle is taken off the
  // quarter disc.
  EXPECT_NEAR(GetArcArea({{0, 0, 0}, 1, 270, 0}), std::numbers::pi / 4 - 0.5, 1e-9);

  TFPointList L;
  AddFPointIfNotLast(L, {1, 1, 1});
  // The point differs from the last one by only 1e-10 and is not added again.
  AddFPointIfNotLast(L, {1, 1, 1 + 1e-10});
  AddFPointIfNotLast(L, {2, 1, 1});
  EXPECT_EQ(L.GetCount(), 2);
  ScaleFPointList(L, {2, 3, 4});
  EXPECT_EQ(L[1], (TFPoint{4, 3, 4}));

  std::vector<TFPoint*> Ptrs;
  TFPoint Last{9, 9, 9};
  // An empty list must reset Last to zero and not leave the old 9s.
  GetLastFPointOfList(Ptrs, Last);
  EXPECT_EQ(Last, (TFPoint{}));
  AddFPointToList(Ptrs, {1, 2, 3});
  GetLastFPointOfList(Ptrs, Last);
  EXPECT_EQ(Last, (TFPoint{1, 2, 3}));
  // The list holds plain pointers to points made by AddFPointToList, so the caller has to delete
  // them.
  for (TFPoint* P : Ptrs)
    delete P;
  std::vector<TF2DPoint*> Ptrs2D;
  // The returned pointer is the one stored in the list, so it must not be deleted a second time.
  EXPECT_EQ(*AddF2DPointToList(Ptrs2D, {4, 5}), (TF2DPoint{4, 5}));
  for (TF2DPoint* P : Ptrs2D)
    delete P;
}

} // namespace
