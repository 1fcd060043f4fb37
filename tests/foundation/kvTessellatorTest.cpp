#include "foundation/kvTessellator.h"
#include "TestSupportGeometry.h"
#include "foundation/kvIntersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void FillList(TFPointList& L, std::initializer_list<TFPoint> Points) {
  for (auto& P : Points)
    L.Add(P);
}

void FillList(TkvSingleList& L, std::initializer_list<float> Values) {
  for (float V : Values)
    L.Add(V);
}

TEST(Tessellator, SettingsAreClamped) {
  TkvGeneratorShapeEdge G;
  EXPECT_EQ(G.GetNumberCirclePart(), 48u);
  EXPECT_EQ(G.GetNumberSplinePart(), 24u);
  G.SetNumberCirclePart(2);
  EXPECT_EQ(G.GetNumberCirclePart(), 3u);
  G.SetNumberCirclePart(1000);
  EXPECT_EQ(G.GetNumberCirclePart(), 255u);
  G.SetNumberSplinePart(0);
  EXPECT_EQ(G.GetNumberSplinePart(), 3u);
  G.SetQualityApproximation(9);
  EXPECT_EQ(G.GetQualityApproximation(), 6u);
  for (int D : {1, 2, 4, 9})
    EXPECT_TRUE(TkvGeneratorShapeEdge::IsBSpline(D)) << D;
  for (int D : {-1, 0, 3, 10})
    EXPECT_FALSE(TkvGeneratorShapeEdge::IsBSpline(D)) << D;
}

TEST(Tessellator, BulgeArcs) {
  TkvGeneratorShapeEdge G;
  TFPointList L;
  G.SetBaseList(&L);
  TkvArcR A = G.CreateBulgesArc({0, 0, 0}, {2, 0, 0}, 1);
  ExpectNear(A.Center, {1, 0, 0});
  EXPECT_DOUBLE_EQ(A.Radius, 1);
  EXPECT_DOUBLE_EQ(A.AngleS, -180);
  EXPECT_DOUBLE_EQ(A.AngleE, 0);
  ASSERT_EQ(L.GetCount(), 49);
  EXPECT_EQ(L[0], (TFPoint{0, 0, 0}));
  ExpectNear(L[24], {1, -1, 0});
  EXPECT_EQ(L[48], (TFPoint{2, 0, 0}));

  L.Clear(false);
  A = G.CreateBulgesArc({0, 0, 0}, {2, 0, 0}, -1);
  EXPECT_DOUBLE_EQ(A.AngleS, 0);
  EXPECT_DOUBLE_EQ(A.AngleE, 180);
  ExpectNear(L[24], {1, 1, 0});
  for (int i = 1; i < L.GetCount(); ++i)
    EXPECT_NEAR(std::hypot(L[i].X - 1, L[i].Y), 1, 1e-12);

  // Z runs evenly from P1.Z at the first intermediate point to P2.Z at P2.
  L.Clear(false);
  G.SetNumberCirclePart(4);
  G.CreateBulgesArc({0, 0, 0}, {2, 0, 3}, 0.5);
  ASSERT_EQ(L.GetCount(), 5);
  double Z[5] = {0, 0, 1, 2, 3};
  for (int i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(L[i].Z, Z[i]) << i;

  // A zero or non-finite bulge: the end points, nothing else, no NaN.
  for (double B : {0.0, std::nan(""), HUGE_VAL}) {
    L.Clear(false);
    A = G.CreateBulgesArc({0, 0, 0}, {2, 0, 0}, B);
    ASSERT_EQ(L.GetCount(), 2);
    EXPECT_EQ(L[1], (TFPoint{2, 0, 0}));
    ExpectNear(A.Center, {1, 0, 0});
  }
  // A huge bulge stays finite.
  L.Clear(false);
  A = G.CreateBulgesArc({0, 0, 0}, {2, 0, 0}, 1e200);
  for (int i = 0; i < L.GetCount(); ++i)
    EXPECT_TRUE(std::isfinite(L[i].X) && std::isfinite(L[i].Y));

  TkvGeneratorShapeEdge Nil;
  A = Nil.CreateBulgesArc({0, 0, 0}, {2, 0, 0}, 1);
  EXPECT_DOUBLE_EQ(A.Radius, 1);
  TkvArcR B;
  BulgeToArc({0, 0, 0}, {2, 0, 0}, true, B, 1);
  EXPECT_DOUBLE_EQ(B.AngleS, 180);
  EXPECT_DOUBLE_EQ(B.AngleE, 0);
}

TEST(Tessellator, CircularAndEllipticArcs) {
  TkvGeneratorShapeEdge G;
  TFPointList L;
  G.SetBaseList(&L);
  G.CreateCircularArc({1, 1, 2}, 2, 0, 90);
  ASSERT_EQ(L.GetCount(), 49);
  EXPECT_EQ(L[0], (TFPoint{3, 1, 2}));
  EXPECT_EQ(L[48], (TFPoint{1, 3, 2}));
  L.Clear(false);
  G.CreateCircularArc({0, 0, 0}, 1, 0, 360);
  ASSERT_EQ(L.GetCount(), 49);
  EXPECT_EQ(L[24], (TFPoint{-1, 0, 0}));
  EXPECT_EQ(L[48], L[0]);
  L.Clear(false);
  G.CreateCircularArc({0, 0, 0}, 1, 370, 10);
  ASSERT_EQ(L.GetCount(), 49);
  EXPECT_EQ(L[0], L[48]);
  L.Clear(false);
  G.CreateCircularArc({0, 0, 0}, 1, 270, 90);
  ExpectNear(L[24], {1, 0, 0});

  // Ellipse with its major axis along +Y: parameter 0 is the major end, 90 the minor end.
  L.Clear(false);
  G.CreateEllipticArc({0, 0, 0}, {0, 2, 0}, 0.5, 0, 90);
  ExpectNear(L[0], {0, 2, 0});
  ExpectNear(L[48], {-1, 0, 0});
  L.Clear(false);
  G.CreateEllipticArcByPoints({0, 0, 0}, {0, 1, 0}, {3, 0, 0}, nullptr, nullptr);
  ASSERT_EQ(L.GetCount(), 49);
  ExpectNear(L[0], {3, 0, 0});
  ExpectNear(L[12], {0, 1, 0});
  TFPoint Start{0, 1, 0}, End{-3, 0, 0};
  L.Clear(false);
  G.CreateEllipticArcByPoints({0, 0, 0}, {0, 1, 0}, {3, 0, 0}, &Start, &End);
  ExpectNear(L[0], {0, 1, 0});
  ExpectNear(L[48], {-3, 0, 0});
  L.Clear(false);
  G.CreateEllipticArcByPoints({0, 0, 0}, {0, 0, 0}, {3, 0, 0}, nullptr, nullptr);
  EXPECT_EQ(L.GetCount(), 0);

  // Other outputs: doubles take three items per point, 2D points drop Z, no output nothing.
  TkvDoubleList D;
  G.SetBaseList(&D);
  G.CreateCircularArc({0, 0, 5}, 1, 0, 90);
  EXPECT_EQ(D.GetCount(), 49 * 3);
  EXPECT_EQ(D[2], 5);
  TF2DPointList P2;
  G.SetBaseList(&P2);
  G.CreateCircularArc({0, 0, 5}, 1, 0, 90);
  EXPECT_EQ(P2.GetCount(), 49);
  TkvPPointList Ptrs;
  G.SetListAndProc(&Ptrs, nullptr, NewFPoint);
  G.CreateCircularArc({0, 0, 5}, 1, 0, 90);
  ASSERT_EQ(Ptrs.size(), 49u);
  EXPECT_EQ(*Ptrs[0], (TFPoint{1, 0, 5}));
  for (void* P : Ptrs)
    delete static_cast<TFPoint*>(P);
  Ptrs.clear();
  G.SetListAndProc(&Ptrs, nullptr, nullptr);
  G.CreateCircularArc({0, 0, 5}, 1, 0, 90);
  EXPECT_TRUE(Ptrs.empty());
}

TEST(Tessellator, QuadraticAndCubicSegments) {
  TkvGeneratorShapeEdge G;
  TFPointList L;
  G.SetBaseList(&L);
  G.CreateQuadraticSpline({0, 0, 0}, {1, 1, 0}, {2, 2, 0});
  ASSERT_EQ(L.GetCount(), 1);
  EXPECT_EQ(L[0], (TFPoint{1, 1, 0}));
  // Interior points lie on the parabola and run from start to end.
  L.Clear(false);
  G.SetQualityApproximation(6);
  G.CreateQuadraticSpline({0, 0, 0}, {50, 100, 0}, {100, 0, 0});
  ASSERT_GT(L.GetCount(), 8);
  for (int i = 0; i < L.GetCount(); ++i) {
    double T = L[i].X / 100;
    EXPECT_NEAR(L[i].Y, 200 * T * (1 - T), 1e-9);
    if (i > 0) {
      EXPECT_GT(L[i].X, L[i - 1].X);
    }
  }
  int Fine = L.GetCount();
  L.Clear(false);
  G.SetQualityApproximation(1);
  G.CreateQuadraticSpline({0, 0, 0}, {50, 100, 0}, {100, 0, 0});
  EXPECT_LT(L.GetCount(), Fine);
  // A curve far too sharp for the coarsest level still ends: at most 2^16 points.
  L.Clear(false);
  G.SetQualityApproximation(6);
  G.CreateQuadraticSpline({0, 0, 0}, {1e12, 1e12, 0}, {1, 0, 0});
  EXPECT_LE(L.GetCount(), 65536);

  L.Clear(false);
  G.SetNumberSplinePart(4);
  G.CreateCubicSpline({0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1});
  ASSERT_EQ(L.GetCount(), 6);
  EXPECT_EQ(L[0], L[1]);
  ExpectNear(L[3], {0.5, 0.75, 1});
  EXPECT_EQ(L[5], (TFPoint{1, 0, 1}));
}

TEST(Tessellator, RationalQuarterCircleStaysOnTheCircle) {
  TkvGeneratorShapeEdge G;
  TFPointList L, C;
  G.SetBaseList(&L);
  FillList(C, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  TkvSingleList K, W;
  FillList(K, {0, 0, 0, 1, 1, 1});
  // 470832 / 665857 is sqrt(2)/2 within 2e-12, and both are exact single-precision values.
  FillList(W, {665857, 470832, 665857});
  G.CreateBSpline(C, K, &W, 2);
  ASSERT_EQ(L.GetCount(), 25);
  ExpectNear(L[0], {1, 0, 0});
  ExpectNear(L[24], {0, 1, 0});
  for (int i = 0; i < L.GetCount(); ++i)
    EXPECT_NEAR(std::hypot(L[i].X, L[i].Y), 1, 1e-9) << i;

  // Without weights the same control points give the parabola through (0.75, 0.75).
  L.Clear(false);
  G.CreateBSpline(C, K, nullptr, 2);
  ExpectNear(L[12], {0.75, 0.75, 0});
  // Degree 3 is left to CreateSplineByKnots.
  L.Clear(false);
  G.CreateBSpline(C, K, nullptr, 3);
  EXPECT_EQ(L.GetCount(), 0);
}

TEST(Tessellator, BSplineOfHigherDegreeAndBadInput) {
  TkvGeneratorShapeEdge G;
  TFPointList L, C;
  G.SetBaseList(&L);
  G.SetNumberSplinePart(8);
  // Degree 4 on a clamped knot vector is the Bezier curve of its five points.
  FillList(C, {{0, 0, 0}, {1, 2, 0}, {2, -1, 0}, {3, 2, 0}, {4, 0, 0}});
  TkvSingleList K;
  FillList(K, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
  G.CreateBSpline(C, K, nullptr, 4);
  ASSERT_EQ(L.GetCount(), 9);
  ExpectNear(L[0], C[0]);
  ExpectNear(L[8], C[4]);
  double T = 0.25, U = 0.75;
  double Y = 4 * U * U * U * T * 2 + 6 * U * U * T * T * -1 + 4 * U * T * T * T * 2;
  ExpectNear(L[2], {4 * T, Y, 0});

  // Too few control points or knots for the degree define no curve: nothing is drawn, and
  // nothing is read past either list.
  L.Clear(false);
  TFPointList Short;
  FillList(Short, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  G.CreateBSpline(Short, K, nullptr, 4);
  EXPECT_EQ(L.GetCount(), 0);
  TkvSingleList FewKnots;
  FillList(FewKnots, {0, 1});
  G.CreateBSpline(C, FewKnots, nullptr, 4);
  EXPECT_EQ(L.GetCount(), 0);
}

// Unclamped (uniform) knot vectors define the curve only between knot p and knot n.
TEST(Tessellator, UnclampedSplinesStayInTheirDomain) {
  TkvGeneratorShapeEdge G;
  TFPointList L, C;
  G.SetBaseList(&L);
  FillList(C, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  TkvSingleList K;
  FillList(K, {0, 1, 2, 3, 4, 5});
  G.CreateBSpline(C, K, nullptr, 2);
  ASSERT_EQ(L.GetCount(), 25);
  ExpectNear(L[0], {0.5, 0.5, 0});
  ExpectNear(L[12], {1, 0.75, 0});
  ExpectNear(L[24], {1.5, 0.5, 0});
  for (int i = 0; i < L.GetCount(); ++i) {
    EXPECT_GE(L[i].X, 0.5 - 1e-12) << i;
    EXPECT_LE(L[i].X, 1.5 + 1e-12) << i;
    EXPECT_GE(L[i].Y, 0.5 - 1e-12) << i;
  }

  // The cubic through CreateSplineByKnots runs from its real start to its real end.
  L.Clear(false);
  TFPointList C3;
  FillList(C3, {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}});
  TkvSingleList K3;
  FillList(K3, {0, 1, 2, 3, 4, 5, 6, 7});
  G.CreateSplineByKnots(C3, K3, 0.25);
  ASSERT_GE(L.GetCount(), 3);
  ExpectNear(L[0], {1, 5.0 / 6, 0});
  ExpectNear(L[L.GetCount() - 1], {2, 5.0 / 6, 0});
  for (int i = 0; i < L.GetCount(); ++i) {
    EXPECT_GE(L[i].X, 1 - 1e-12) << i;
    EXPECT_LE(L[i].X, 2 + 1e-12) << i;
  }
}

// A quarter circle as a rational cubic (the rational quadratic raised by one degree).
TEST(Tessellator, RationalCubicKeepsItsWeights) {
  TkvGeneratorShapeEdge G;
  TFPointList L, C;
  G.SetBaseList(&L);
  const double W1 = std::sqrt(0.5), Q = 1.0 / 3 + 2.0 / 3 * W1;
  const double A = 2.0 / 3 * W1 / Q; // (1, A) and (A, 1) are the inner control points
  FillList(C, {{1, 0, 0}, {1, A, 0}, {A, 1, 0}, {0, 1, 0}});
  TkvSingleList K, W;
  FillList(K, {0, 0, 0, 0, 1, 1, 1, 1});
  FillList(W, {1, float(Q), float(Q), 1});
  G.CreateSplineByKnots(C, K, 0.125, &W);
  ASSERT_EQ(L.GetCount(), 10);
  for (int i = 0; i < L.GetCount(); ++i)
    EXPECT_NEAR(std::hypot(L[i].X, L[i].Y), 1, 1e-6) << i;
  // Without the weights the middle of the curve leaves the circle.
  L.Clear(false);
  G.CreateSplineByKnots(C, K, 0.125);
  EXPECT_GT(std::fabs(std::hypot(L[5].X, L[5].Y) - 1), 1e-3);
}

// Whatever turn the angles are given in, an arc runs counter-clockwise from its start angle to
// its end angle, at most once around.
TEST(Tessellator, ArcSweepsAreCounterClockwiseAndAtMostOneTurn) {
  TkvGeneratorShapeEdge G;
  TFPointList L;
  G.SetBaseList(&L);
  // The angle swept from point to point, unwrapped.
  auto Sweep = [&]() {
    double Total = 0;
    for (int i = 1; i < L.GetCount(); ++i) {
      double D = std::atan2(L[i].Y, L[i].X) - std::atan2(L[i - 1].Y, L[i - 1].X);
      D = std::remainder(D, 2 * M_PI);
      EXPECT_GE(D, -1e-9) << "clockwise step at " << i;
      Total += D;
    }
    return Total * 180 / M_PI;
  };
  struct {
    double Start, End, Expected;
  } Rows[] = {{90, -360, 270}, {-90, 360, 90},   {0, 400, 40},  {0, 360, 360},
              {370, 10, 0},    {10, 10, 0},      {0, 90, 90},   {270, 90, 180},
              {350, 10, 20},   {100, -300, 320}, {0, 720, 360}, {-720, 0, 360}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.Start << " to " << R.End);
    L.Clear(false);
    G.CreateCircularArc({0, 0, 0}, 1, R.Start, R.End);
    ASSERT_EQ(L.GetCount(), 49);
    EXPECT_NEAR(Sweep(), R.Expected, 1e-6);
    L.Clear(false);
    G.CreateEllipticArc({0, 0, 0}, {2, 0, 0}, 0.5, R.Start, R.End);
    Sweep(); // counter-clockwise
    const double End = (R.Start + R.Expected) * M_PI / 180;
    ExpectNear(L[48], {2 * std::cos(End), std::sin(End), 0}, 1e-9);
  }
  const double Angles[] = {-725, -360, -90, 0, 45, 90, 180, 359, 360, 361, 720, 1000};
  for (double S : Angles)
    for (double E : Angles) {
      SCOPED_TRACE(testing::Message() << S << " to " << E);
      L.Clear(false);
      G.CreateCircularArc({0, 0, 0}, 1, S, E);
      const double Swept = Sweep();
      EXPECT_GE(Swept, -1e-9);
      EXPECT_LE(Swept, 360 + 1e-9);
      ExpectNear(L[0], {std::cos(S * M_PI / 180), std::sin(S * M_PI / 180), 0}, 1e-9);
      if (Swept > 1e-9)
        ExpectNear(L[48], {std::cos(E * M_PI / 180), std::sin(E * M_PI / 180), 0}, 1e-9);
    }
}

TEST(Tessellator, SplineByKnots) {
  TkvGeneratorShapeEdge G;
  TFPointList L, C;
  G.SetBaseList(&L);
  FillList(C, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  TkvSingleList K;
  FillList(K, {0, 0, 0, 0, 1, 1, 1, 1});
  G.CreateSplineByKnots(C, K, 0.25);
  ASSERT_EQ(L.GetCount(), 6);
  EXPECT_EQ(L[0], C[0]);
  ExpectNear(L[1], C[0]);
  ExpectNear(L[3], {0.5, 0.75, 0});
  EXPECT_EQ(L[5], C[3]);

  // A short knot list is extended in place by its last knot.
  L.Clear(false);
  TkvSingleList Short;
  FillList(Short, {0, 0, 0, 0, 1});
  G.CreateSplineByKnots(C, Short, 0.25);
  EXPECT_EQ(Short.GetCount(), 8);
  EXPECT_EQ(Short[7], 1);
  EXPECT_EQ(L.GetCount(), 6);

  // Non-positive or non-finite steps, no knots or too few points: only the end points.
  for (double Inc : {0.0, -0.5, std::nan("")}) {
    L.Clear(false);
    G.CreateSplineByKnots(C, K, Inc);
    EXPECT_EQ(L.GetCount(), 2) << Inc;
  }
  L.Clear(false);
  TkvSingleList None;
  G.CreateSplineByKnots(C, None, 0.25);
  EXPECT_EQ(L.GetCount(), 2);
  L.Clear(false);
  TFPointList Three;
  FillList(Three, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  G.CreateSplineByKnots(Three, K, 0.25);
  ASSERT_EQ(L.GetCount(), 2);
  EXPECT_EQ(L[1], (TFPoint{2, 0, 0}));
  // A tiny step is bounded.
  L.Clear(false);
  G.CreateSplineByKnots(C, K, 1e-300);
  EXPECT_LE(L.GetCount(), 65540);
}

} // namespace
