// The snaps computed on one entity: the projection (midpoint, perpendicular foot, nearest point,
// circle), the tangent and the kind a state reports.
#include <gtest/gtest.h>

#include <cmath>

#include "SnapTestSupport.h"
#include "app/kvToolsSnap.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Vertex.h"

using namespace kvtest;

namespace {

// Checks the snap a single entity offers for a query position. ProjectOnEntity returns the set of
// modes that applied, empty when nothing snaps, while TangentOnEntity returns a bool; both give
// the point through their last argument. The box shared here is wide enough to hold every point
// the tests expect, so where it is passed, a miss has another cause.
constexpr TFRect Everywhere = Box(-1000, -1000, 1000, 1000);
// Asks for three kinds at once, so the returned state shows which one takes precedence.
const TObjectSnapState Projections{osMiddle, osNormal, osNearest};

} // namespace

// A state can hold several modes but reports one kind: an insertion point gives way to an end
// point or a tangent, and a midpoint goes before a nearest point.
TEST(SnapPoints, KindOfAState) {
  EXPECT_EQ(SnapKindOf({}), osDisabled);
  EXPECT_EQ(SnapKindOf({osInsert}), osInsert);
  EXPECT_EQ(SnapKindOf({osInsert, osEndPt}), osEndPt);
  EXPECT_EQ(SnapKindOf({osNearest, osMiddle}), osMiddle);
  EXPECT_EQ(SnapKindOf({osInsert, osTangent}), osTangent);
}

TEST(SnapPoints, SegmentOfOneHundred) {
  auto L = Line({0, 0, 0}, {100, 0, 0});
  struct TCase {
    const char* Name;
    TFPoint Q;
    TFRect Box;
    TObjectSnapState Modes;
    TObjectSnapState State;
    TFPoint Point;
  };
  // The midpoint (50, 0) wins for queries 20 away from it, at 30 and 70, but not for one 30 away,
  // at 20. A box ending at x = 45 shuts it out, and the nearest point takes over. Asking for a
  // foot without a base point also falls back to the nearest point.
  const TCase Cases[] = {
      {"30 from the start", {30, 0, 0}, Everywhere, Projections, {osMiddle}, {50, 0, 0}},
      {"70 from the start", {70, 0, 0}, Everywhere, Projections, {osMiddle}, {50, 0, 0}},
      {"20 from the start", {20, 0, 0}, Everywhere, Projections, {osNearest}, {20, 0, 0}},
      {"midpoint outside the box",
       {30, 0, 0},
       Box(10, -5, 45, 5),
       Projections,
       {osNearest},
       {30, 0, 0}},
      {"nearest only", {40, 0, 0}, Everywhere, {osNearest}, {osNearest}, {40, 0, 0}},
      {"no base point: no foot", {30, 0, 0}, Everywhere, {osNormal}, {osNearest}, {30, 0, 0}},
  };
  for (const TCase& C : Cases) {
    TFPoint P{};
    EXPECT_EQ(ProjectOnEntity(L.get(), C.Q, nullptr, C.Box, C.Modes, P), C.State) << C.Name;
    EXPECT_NEAR(P.X, C.Point.X, 1e-9) << C.Name;
    EXPECT_NEAR(P.Y, C.Point.Y, 1e-9) << C.Name;
  }
  // With a base point the perpendicular foot wins.
  const TFPoint Base{40, 50, 0};
  TFPoint P{};
  EXPECT_EQ(ProjectOnEntity(L.get(), {30, 0, 0}, &Base, Everywhere, Projections, P),
            TObjectSnapState{osNormal});
  EXPECT_NEAR(P.X, 40, 1e-9);
  // Off the plane Z = 0: nothing.
  auto Lifted = Line({0, 0, 1}, {100, 0, 1});
  EXPECT_TRUE(
      ProjectOnEntity(Lifted.get(), {30, 0, 1}, nullptr, Everywhere, Projections, P).Empty());
}

TEST(SnapPoints, PointEntityIsAnEndPoint) {
  auto E = MakeEntity<TkvDXFPoint>();
  E->SetPoint({5, 5, 0});
  E->Loaded(nullptr);
  TFPoint P{};
  // The point's own position is reported as an end point, even though only the nearest mode was
  // asked for.
  EXPECT_EQ(ProjectOnEntity(E.get(), {6, 5, 0}, nullptr, Everywhere, {osNearest}, P),
            TObjectSnapState{osEndPt});
  EXPECT_EQ(P.X, 5);
}

TEST(SnapPoints, CircleWithinAQuarterOfItsRadius) {
  auto C = MakeEntity<TkvDXFCircle>();
  C->SetRadius(10);
  C->Loaded(nullptr);
  // A quarter of the radius is 2.5, and the limit itself is excluded: 12.4 and 7.6 are 2.4 off the
  // circle and snap, 12.5 and 7.5 are exactly 2.5 off and do not.
  for (const auto& [Q, Snaps] : {std::pair<TFPoint, bool>{{12.4, 0, 0}, true},
                                 {{12.5, 0, 0}, false},
                                 {{0, -7.6, 0}, true},
                                 {{7.5, 0, 0}, false}}) {
    TFPoint P{};
    const TObjectSnapState S = ProjectOnEntity(C.get(), Q, nullptr, Everywhere, Projections, P);
    EXPECT_EQ(S, Snaps ? TObjectSnapState{osNearest} : TObjectSnapState{}) << Q.X << " " << Q.Y;
    if (Snaps) {
      EXPECT_NEAR(std::hypot(P.X, P.Y), 10, 1e-9);
    }
  }
  // An arc takes only its own angles.
  auto A = MakeEntity<TkvDXFArc>();
  A->SetRadius(10);
  A->SetStartAngle(0);
  A->SetEndAngle(90);
  A->Loaded(nullptr);
  TFPoint P{};
  // Both queries are 0.5 off the full circle, so only the angle differs: 270 degrees is outside
  // the arc, while 90, its end angle, still counts.
  EXPECT_TRUE(ProjectOnEntity(A.get(), {0, -10.5, 0}, nullptr, Everywhere, Projections, P).Empty());
  EXPECT_FALSE(ProjectOnEntity(A.get(), {0, 10.5, 0}, nullptr, Everywhere, Projections, P).Empty());
}

TEST(SnapPoints, NearlyCollinearSegmentsGiveFinitePoints) {
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  Doc->SetNumberOfPartsInCircle(48);
  auto Poly = MakeEntity<TkvDXFLWPolyline>();
  for (const TFPoint& Q : {TFPoint{0, 0, 0}, TFPoint{1, 0, 0}, TFPoint{1, 1, 0}}) {
    auto* V = NewEntity<TkvDXFVertex>();
    V->SetPoint(Q);
    Poly->InsertEntity(Poly->VertexCount(), TkvEntityPtr<>(V));
  }
  Poly->BindAndLoad(Doc);
  int Found = 0;
  // Y shrinks from 1e-3 towards 1e-13 in 21 steps, bringing the query ever closer to the first
  // vertex, where a division by a vanishing length would show up as a non-finite point.
  for (double Y = 1e-3; Y > 1e-13; Y /= 3) {
    TFPoint P{BadFPoint};
    const TObjectSnapState S =
        ProjectOnEntity(Poly.get(), {1e-12, Y, 0}, nullptr, Everywhere, {osNearest}, P);
    if (S.Empty()) continue;
    ++Found;
    EXPECT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y)) << Y;
    EXPECT_NEAR(P.X, 0, 1e-3) << Y;
  }
  // Steps without a snap are skipped above, so this keeps the test from passing on skips alone.
  EXPECT_GT(Found, 10);
  // The polyline was loaded against the document, so it goes first; left to the end of the scope
  // it would outlive the release.
  Poly.reset();
  Doc->Release();
}

TEST(SnapPoints, TangentFromABasePoint) {
  auto C = MakeEntity<TkvDXFCircle>();
  C->SetRadius(10);
  C->Loaded(nullptr);
  TFPoint P{};
  // With the base 20 from the centre and radius 10, the tangent points have x = 100 / 20 = 5 and y
  // = ±sqrt(75). The third argument picks the one on its side.
  ASSERT_TRUE(TangentOnEntity(C.get(), {20, 0, 0}, {5, 9, 0}, P));
  EXPECT_NEAR(P.X, 5, 1e-9);
  EXPECT_NEAR(P.Y, std::sqrt(75.0), 1e-9);
  ASSERT_TRUE(TangentOnEntity(C.get(), {20, 0, 0}, {5, -9, 0}, P));
  EXPECT_LT(P.Y, 0);
  // From inside there is none; nor for a line.
  EXPECT_FALSE(TangentOnEntity(C.get(), {1, 0, 0}, {5, 9, 0}, P));
  auto L = Line({0, 0, 0}, {1, 0, 0});
  EXPECT_FALSE(TangentOnEntity(L.get(), {20, 0, 0}, {5, 9, 0}, P));
}
