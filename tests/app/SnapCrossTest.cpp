// The intersection snap's pair tests over entities built with the model API.
#include <gtest/gtest.h>

#include <cmath>

#include "SnapTestSupport.h"
#include "app/kvToolsCross.h"
#include "foundation/kvIntersections.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Solid.h"
#include "model/entities/Vertex.h"

using namespace kvtest;

// Follows two entities to an intersection snap: the kind each is classed as, the procedure looked
// up for that pair of kinds, and the point found inside a box. The tests lend raw pointers to
// TkvSnapCross::IsCross and read the result with GetCrossPoint, so the owning pointers must
// outlive the calls. Where a TSnapDoc is used it is declared first, so it is destroyed after the
// entities bound to its document. The last test calls CrossSegments directly, without entities.
TEST(SnapCross, Classification) {
  TSnapDoc D;
  auto S = MakeEntity<TkvDXFSolid>();
  auto A = MakeEntity<TkvDXFArc>();
  EXPECT_EQ(GetSnapType(S.get()), stSolid);
  EXPECT_EQ(GetSnapType(Line({0, 0, 0}, {1, 0, 0}).get()), stLine);
  EXPECT_EQ(GetSnapType(Circle({0, 0, 0}, 1).get()), stArc);
  EXPECT_EQ(GetSnapType(A.get()), stArc);
  // Extruded along Y, the circle stands on edge to the XY plane and is no longer round there, so
  // it is classed by its points, as a polyline.
  auto Tilted = Circle({0, 0, 0}, 1);
  Tilted->SetExtrusion({0, 1, 0});
  EXPECT_EQ(GetSnapType(Tilted.get()), stPolyline);
  EXPECT_EQ(GetSnapType(Poly(D.C, {{0, 0, 0}, {1, 0, 0}}).get()), stPolyline);
  auto I = MakeEntity<TkvDXFInsert>();
  EXPECT_EQ(GetSnapType(I.get()), stUndefined);
  // The table is symmetric and empty for undefined kinds.
  EXPECT_EQ(GetCrossProcClass(stLine, stArc), GetCrossProcClass(stArc, stLine));
  EXPECT_EQ(GetCrossProcClass(stUndefined, stLine), nullptr);
  EXPECT_NE(GetCrossProcClass(stObjects, stObjects), nullptr);
}

TEST(SnapCross, PairTable) {
  TSnapDoc D;
  // A and B are borrowed from the owners below. At is compared only when Crosses is true, so the
  // misses leave it empty.
  struct TCase {
    const char* Name;
    TkvDXFEntity *A, *B;
    TFRect Box;
    bool Crosses;
    TFPoint At;
  };
  // Lines that stop short of each other.
  auto H = Line({0, 0, 0}, {4, 0, 0}), V = Line({5, 1, 0}, {5, 3, 0});
  auto C = Circle({0, 0, 0}, 10);
  auto Across = Line({-20, 0, 0}, {20, 0, 0});
  // Centres 12 apart with radii of 10 meet at x = 6, y = ±sqrt(100 - 36) = ±8; the case's box
  // keeps the upper point.
  auto C2 = Circle({12, 0, 0}, 10);
  // Two touching segments of one polyline meet in their shared vertex.
  auto Corner = Poly(D.C, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  auto Zig = Poly(D.C, {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}});
  // The edge from (0, 10) back to (0, 0) exists only through the closed flag, and it is the one
  // that Crossing meets at (0, 5).
  auto Square = Poly(D.C, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
  auto Solid = MakeEntity<TkvDXFSolid>();
  // A solid's third and fourth corners are stored crosswise, so the outline runs point, point 1,
  // point 3, point 2 and forms a square.
  Solid->SetPoint({0, 0, 0});
  Solid->SetPoint1({10, 0, 0});
  Solid->SetPoint2({0, 10, 0});
  Solid->SetPoint3({10, 10, 0});
  Solid->Loaded(nullptr);
  auto Crossing = Line({-5, 5, 0}, {5, 5, 0});
  // The same plan as H and V but at Z = 1, so only the height can turn this hit into a miss.
  auto Lifted = Line({0, 0, 1}, {4, 0, 1});
  auto LiftedV = Line({5, 1, 1}, {5, 3, 1});
  // Parallel within the determinant's tolerance.
  auto Flat = Poly(D.C, {{0, 0, 0}, {10, 0, 0}});
  // The directions (10, 0) and (10, 2e-8) give a determinant of 2e-7, below 1e-6, so no crossing
  // is reported although the two meet at (5, 0), inside the box.
  auto Steep = Line({0, -1e-8, 0}, {10, 1e-8, 0});
  // With both crossings in the box the first the arc routine gives wins.
  TFPoint First, Second;
  ASSERT_EQ(IntersectArcSegment(EntityArc(C.get()), EntityLine(Across.get()), &First, &Second), 2);
  auto I = MakeEntity<TkvDXFInsert>();
  // Two plain lines are crossed as if they had no ends, and the box decides: H and V meet at (5,
  // 0), which is inside 4..6 but outside 0..4.9.
  const TCase Cases[] = {
      {"extensions cross inside", H.get(), V.get(), Box(4, -1, 6, 1), true, {5, 0, 0}},
      {"extensions cross outside", H.get(), V.get(), Box(0, -1, 4.9, 1), false, {}},
      {"a line with itself", H.get(), H.get(), Box(-10, -10, 10, 10), false, {}},
      {"circle and line, first in box", C.get(), Across.get(), Box(-11, -1, 11, 1), true, First},
      {"circle and line, second in box",
       C.get(),
       Across.get(),
       Box(-11, -1, -9, 1),
       true,
       {-10, 0, 0}},
      {"line and circle", Across.get(), C.get(), Box(9, -1, 11, 1), true, {10, 0, 0}},
      {"a circle with itself", C.get(), C.get(), Box(-11, -11, 11, 11), false, {}},
      {"two circles", C.get(), C2.get(), Box(5, 0, 7, 10), true, {6, 8, 0}},
      {"polyline touching itself", Corner.get(), Corner.get(), Box(9, -1, 11, 1), true, {10, 0, 0}},
      {"self crossing", Zig.get(), Zig.get(), Box(4, 4, 6, 6), true, {5, 5, 0}},
      {"closing segment with a line",
       Square.get(),
       Crossing.get(),
       Box(-1, 4, 1, 6),
       true,
       {0, 5, 0}},
      {"solid edge and line", Solid.get(), Across.get(), Box(9, -1, 11, 1), true, {10, 0, 0}},
      {"polyline and solid", Corner.get(), Solid.get(), Box(9, 9, 11, 11), true, {10, 10, 0}},
      {"Z off the plane", Lifted.get(), LiftedV.get(), Box(4, -1, 6, 1), false, {}},
      {"|d| within 1e-6", Flat.get(), Steep.get(), Box(4, -1, 6, 1), false, {}},
      {"an insert", I.get(), H.get(), Box(-10, -10, 10, 10), false, {}},
  };
  for (const TCase& T : Cases) {
    // A new object for each case keeps an earlier point from leaking into a miss, where X must
    // read 0.
    TkvSnapCross Cross;
    EXPECT_EQ(Cross.IsCross(T.A, T.B, T.Box), T.Crosses) << T.Name;
    const TFPoint P = Cross.GetCrossPoint();
    if (!T.Crosses) {
      EXPECT_EQ(P.X, 0) << T.Name;
      continue;
    }
    EXPECT_NEAR(P.X, T.At.X, 1e-6) << T.Name;
    EXPECT_NEAR(P.Y, T.At.Y, 1e-6) << T.Name;
    TFPoint Q;
    EXPECT_EQ(SnapCross(T.A, T.B, T.Box, Q), TkvSet<TObjectSnapMode>{osIntersection}) << T.Name;
  }
}

// Pins the point count at which a polyline stops being tested, both against a line and against
// itself.
TEST(SnapCross, LongPolylinesAreNotWalked) {
  TSnapDoc D;
  // 128 points crossing the line: not tested; 127: found.
  for (const int Count : {127, 128}) {
    auto P = MakeEntity<TkvDXFLWPolyline>();
    for (int K = 0; K < Count; ++K) {
      auto* V = NewEntity<TkvDXFVertex>();
      // Y alternates between -1 and 1, so the first segment crosses the line at x = 0.5, inside
      // the box 0..1.
      V->SetPoint({double(K), K % 2 ? 1.0 : -1.0, 0});
      P->InsertEntity(P->VertexCount(), TkvEntityPtr<>(V));
    }
    P->BindAndLoad(D.C);
    // Without bulges each vertex yields one point; this makes sure the limit is met with exactly
    // Count points.
    ASSERT_EQ(P->PointCount(), Count);
    auto L = Line({-1, 0, 0}, {200, 0, 0});
    TkvSnapCross Cross;
    EXPECT_EQ(Cross.IsCross(P.get(), L.get(), Box(0, -1, 1, 1)), Count < 128) << Count;
    // Segments of the zigzag meet only in shared vertices, so the hit for 127 points is a touching
    // one.
    EXPECT_EQ(Cross.IsCross(P.get(), P.get(), Box(-1, -2, 200, 2)), Count < 128) << Count;
  }
}

TEST(SnapCross, BulgedPolylineSelfCrossing) {
  TSnapDoc D;
  // A half circle below (0,0)-(10,0) (48 parts a circle: a vertex every 3.75 degrees), then a
  // straight run back up at x = 5.3, which crosses the arc between two of its vertices.
  auto P = Poly(D.C, {{0, 0, 0}, {10, 0, 0}, {5.3, -10, 0}, {5.3, 2, 0}}, false, 1);
  ASSERT_GT(P->GetPointsCounts()[0], 1);
  TkvSnapCross Cross;
  ASSERT_TRUE(Cross.IsCross(P.get(), P.get(), Box(5.28, -5, 5.32, -4.98)));
  EXPECT_NEAR(Cross.GetCrossPoint().X, 5.3, 1e-9);
  // The crossing lies on a chord, not on the true arc. With radius 5 and 7.5 degrees a part, the
  // chord is off by at most 5 * (1 - cos 3.75°), about 0.011, at its middle; here the tolerance is
  // 0.01.
  EXPECT_NEAR(Cross.GetCrossPoint().Y, -std::sqrt(25 - 0.09), 0.01);
}

// Unlike the line pairs above, these segments end: a touch at x = 10 counts, 0.001 beyond it does
// not. Z comes from the first segment, and one of zero length crosses nothing, even with its point
// on the other.
TEST(SnapCross, BoundedSegments) {
  TFPoint P;
  EXPECT_TRUE(CrossSegments({{0, 0, 3}, {10, 0, 3}}, {{10, -1, 0}, {10, 1, 0}}, P));
  EXPECT_DOUBLE_EQ(P.X, 10);
  EXPECT_EQ(P.Z, 3);
  EXPECT_FALSE(CrossSegments({{0, 0, 0}, {10, 0, 0}}, {{10.001, -1, 0}, {10.001, 1, 0}}, P));
  EXPECT_FALSE(CrossSegments({{0, 0, 0}, {0, 0, 0}}, {{0, -1, 0}, {0, 1, 0}}, P));
}
