/*
 * Checks the edges that make up a hatch boundary and the list that owns them. An edge holds its
 * defining values, and curved ones turn these into points when GeneratePoints is called, so tests
 * set the values first, then generate, then read the points or compare edges. Boundary lists are
 * checked for comparison, deep copies and the handing over of ownership. The last test writes each
 * edge kind to XML and reads it back into a fresh object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/kvConsts.h"
#include "foundation/kvXMLNodes.h"
#include "model/kv2DCurve.h"
#include "platform/Exception.h"

namespace {

constexpr double cDeg = 3.14159265358979323846 / 180;

// The parts per circle for the length of a test.
class TPartsScope {
public:
  // The setting is shared by the whole program, so the old value is saved before the change and
  // put back by the destructor, even when an ASSERT leaves the test early.
  explicit TPartsScope(int32_t AParts) : FSaved(GetDefaultNumberOfPartsInCircle()) {
    SetDefaultNumberOfPartsInCircle(AParts);
  }
  ~TPartsScope() { SetDefaultNumberOfPartsInCircle(FSaved); }

private:
  int32_t FSaved;
};

// The result lies between -180 and 180 degrees, so a point at 210 degrees reads as -150.
double AngleOf(const TF2DPoint& P) {
  return std::atan2(P.Y, P.X) / cDeg;
}

std::unique_ptr<Tkv2DLine> Line(TF2DPoint A, TF2DPoint B) {
  auto L = std::make_unique<Tkv2DLine>();
  L->SetStartPoint(A);
  L->SetEndPoint(B);
  return L;
}

} // namespace

TEST(HatchEdges, ArcPointsRunInTheEdgeDirection) {
  TPartsScope Parts(48);
  Tkv2DArc A;
  A.SetRadius(1);
  A.SetStartParam(0);
  A.SetEndParam(90);
  A.SetCounterClockWise(true);
  // The number of points is the parts per circle plus one, whatever the sweep: a quarter arc also
  // gets 48 steps, and point 24 is its middle.
  EXPECT_EQ(A.GetCount(), 49);
  A.GeneratePoints();
  ASSERT_EQ(A.GetPointList()->GetCount(), 49);
  EXPECT_NEAR(AngleOf(A.GetPoints(0)), 0, 1e-9);
  EXPECT_NEAR(AngleOf(A.GetPoints(24)), 45, 1e-9);
  EXPECT_NEAR(AngleOf(A.GetPoints(48)), 90, 1e-9);

  // Clockwise takes the same 0 and 90 with the sign turned round, so the arc runs from 0 down to
  // -90 instead of back from 90 to 0.
  A.SetCounterClockWise(false);
  A.GeneratePoints();
  ASSERT_EQ(A.GetPointList()->GetCount(), 49);
  EXPECT_NEAR(AngleOf(A.GetStartPoint()), 0, 1e-9);
  EXPECT_NEAR(AngleOf(A.GetPoints(24)), -45, 1e-9);
  EXPECT_NEAR(AngleOf(A.GetEndPoint()), -90, 1e-9);

  // A zero sweep is a full turn.
  A.SetCounterClockWise(true);
  A.SetStartParam(30);
  A.SetEndParam(30);
  A.GeneratePoints();
  ASSERT_EQ(A.GetPointList()->GetCount(), 49);
  EXPECT_NEAR(AngleOf(A.GetPoints(0)), 30, 1e-9);
  EXPECT_NEAR(AngleOf(A.GetPoints(24)), -150, 1e-9);
  EXPECT_NEAR(AngleOf(A.GetPoints(48)), 30, 1e-9);
}

TEST(HatchEdges, EllipseConvertsPolarAnglesAndKeepsItsDirection) {
  TPartsScope Parts(48);
  Tkv2DEllipse E;
  EXPECT_TRUE(E.GetIsAngleInParam());
  EXPECT_EQ(E.GetEdgeType(), 3);
  E.SetRadius(0.5);
  E.SetMajorPoint({2, 0});
  // The radius is the ratio of the short axis to the long one. For 45 degrees the parameter has
  // the tangent 1 / 0.5 = 2, about 63.43 degrees. At 135 it is the mirrored 116.57, so the
  // quadrant must be kept.
  EXPECT_NEAR(E.ConvertAngle(45), std::atan(2.0) / cDeg, 1e-9);
  EXPECT_NEAR(E.ConvertAngle(135), 180 - std::atan(2.0) / cDeg, 1e-9);
  EXPECT_NEAR(E.ConvertAngle(-45), -std::atan(2.0) / cDeg, 1e-9); // stays negative
  EXPECT_EQ(E.ConvertAngle(90), 90);

  E.SetCounterClockWise(true);
  E.SetStartParam(0);
  E.SetEndParam(90);
  E.GeneratePoints();
  EXPECT_NEAR(E.GetStartPoint().X, 2, 1e-9);
  EXPECT_NEAR(E.GetEndPoint().X, 0, 1e-9);
  // The long axis is 2 and the ratio 0.5, so the quarter ends at height 1.
  EXPECT_NEAR(E.GetEndPoint().Y, 1, 1e-9);

  // Reversing an elliptic edge changes nothing.
  Tkv2DEllipse Before;
  Before.AssignCurve(&E);
  E.ReverseEdge(true);
  EXPECT_TRUE(E.IsEdgeEqual(&Before));
  EXPECT_TRUE(E.GetCounterClockWise());

  // A circular arc does reverse: direction, and start/end as 360 minus the swapped values.
  Tkv2DArc A;
  A.SetCounterClockWise(true);
  A.SetStartParam(10);
  A.SetEndParam(80);
  A.ReverseEdge(false);
  EXPECT_FALSE(A.GetCounterClockWise());
  // The old end 80 gives the new start 360 - 80 = 280, and the old start 10 gives the new end 350.
  EXPECT_EQ(A.GetStartParam(), 280);
  EXPECT_EQ(A.GetEndParam(), 350);
}

TEST(HatchEdges, PolylineBulgesBelongToTheirVertex) {
  TPartsScope Parts(48);
  Tkv2DPolyline P;
  P.AddVertex({0, 0});
  P.AddVertex({1, 0});
  P.AddVertex({1, 1});
  EXPECT_FALSE(P.HasBulge());
  // A bulge goes to the vertex added last, here number 2, and the vertices before it are filled up
  // with 0.
  P.AddBulge(0.5f);
  ASSERT_EQ(P.GetBulgeCount(), 3);
  EXPECT_EQ(P.GetBulge(0), 0);
  EXPECT_EQ(P.GetBulge(1), 0);
  EXPECT_EQ(P.GetBulge(2), 0.5);
  // Bulges and vertices outside the range read as zero values, unlike points, which raise below.
  EXPECT_EQ(P.GetBulge(7), 0);
  EXPECT_EQ(P.GetVertex(7), (TF2DPoint{0, 0}));

  // A, B, C, then the arc from C back to A (open or not), ending with A.
  P.GeneratePoints();
  // The count depends on how many points the arc gets, so the test looks at the fixed points at
  // both ends of the list.
  const int32_t N = P.GetPointList()->GetCount();
  ASSERT_GT(N, 5);
  EXPECT_EQ(P.GetPoints(0), (TF2DPoint{0, 0}));
  EXPECT_EQ(P.GetPoints(1), (TF2DPoint{1, 0}));
  EXPECT_EQ(P.GetPoints(2), (TF2DPoint{1, 1}));
  EXPECT_NE(P.GetPoints(3), (TF2DPoint{1, 1})); // the first point inside the arc
  EXPECT_EQ(P.GetPoints(N - 1), (TF2DPoint{0, 0}));
  EXPECT_EQ(P.GetEndPoint(), (TF2DPoint{1, 1})); // the last vertex, not the last point
  EXPECT_THROW(P.GetPoints(N), EListError);
  EXPECT_THROW(P.GetPoints(-1), EListError);

  Tkv2DPolyline Q;
  Q.AssignCurve(&P);
  // Equality of polylines looks at generated points, so even an exact copy differs until it has
  // its own.
  EXPECT_FALSE(Q.IsEdgeEqual(&P)); // no points generated yet
  Q.GeneratePoints();
  EXPECT_TRUE(Q.IsEdgeEqual(&P));
  Q.Clear();
  EXPECT_EQ(Q.GetVertexCount(), 0);
  EXPECT_EQ(Q.GetBulgeCount(), 0);
}

TEST(HatchEdges, IndexesOutsideThePointsRaise) {
  auto L = Line({1, 2}, {3, 4});
  // A line needs no generating: its two ends are its points.
  EXPECT_EQ(L->GetPoints(0), (TF2DPoint{1, 2}));
  EXPECT_EQ(L->GetPoints(1), (TF2DPoint{3, 4}));
  EXPECT_THROW(L->GetPoints(2), EListError);
  Tkv2DArc A; // nothing generated yet
  // The start point of an arc without points reads as the origin, while asking for point 0 by
  // index raises.
  EXPECT_EQ(A.GetStartPoint(), (TF2DPoint{0, 0}));
  EXPECT_THROW(A.GetPoints(0), EListError);
  Tkv2DCurve C;
  EXPECT_EQ(C.GetEdgeType(), 255);
  EXPECT_THROW(C.GetPoints(0), EListError);

  Tkv2DBoundaryList B;
  B.Add(Line({0, 0}, {1, 0}));
  EXPECT_THROW(B.GetItem(1), EListError);
  EXPECT_THROW(B.GetItem(-1), EListError);
}

TEST(HatchEdges, SplineKnotsStayAsStored) {
  Tkv2DSpline S;
  S.SetDegree(3);
  for (TF2DPoint P : {TF2DPoint{0, 0}, TF2DPoint{1, 2}, TF2DPoint{3, 2}, TF2DPoint{4, 0}})
    S.AddControl(P);
  // Four controls of degree 3 need 4 + 3 + 1 = 8 knots. The four equal knots at each end make the
  // curve start at the first control and end at the last.
  for (float K : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
    S.AddKnot(K);
  S.GeneratePoints();
  ASSERT_GT(S.GetPointList()->GetCount(), 2);
  EXPECT_NEAR(S.GetStartPoint().X, 0, 1e-6);
  EXPECT_NEAR(S.GetEndPoint().X, 4, 1e-6);
  // Generating points must not alter the stored knots or invent weights for a spline that has
  // none.
  EXPECT_EQ(S.GetKnotCount(), 8);
  EXPECT_EQ(S.GetWeightCount(), 0);
  EXPECT_EQ(S.GetKnot(99), 0);

  auto C = S.Clone();
  ASSERT_TRUE(C);
  EXPECT_EQ(C->GetEdgeType(), 4);
  EXPECT_TRUE(C->IsEdgeEqual(&S));
  // Changing the clone must show in the comparison.
  static_cast<Tkv2DSpline*>(C.get())->AddKnot(2);
  EXPECT_FALSE(C->IsEdgeEqual(&S));
}

TEST(HatchEdges, PathsCompareAsCollectionsAndCopiesAreDeep) {
  Tkv2DBoundaryList A, B;
  A.Add(Line({0, 0}, {1, 0}));
  A.Add(Line({1, 0}, {1, 1}));
  // The same two lines in the other order: the comparison ignores order, but not the boundary type
  // or the direction of a line.
  B.Add(Line({1, 0}, {1, 1}));
  B.Add(Line({0, 0}, {1, 0}));
  EXPECT_EQ(A.GetBoundaryType(), 1);
  EXPECT_TRUE(A.IsBoundaryEqual(B));
  B.SetBoundaryType(2);
  EXPECT_FALSE(A.IsBoundaryEqual(B));
  B.SetBoundaryType(1);
  B.GetItem(0)->ReverseEdge(false);
  EXPECT_FALSE(A.IsBoundaryEqual(B));

  Tkv2DBoundaryList C;
  C.AssignBoundary(A);
  ASSERT_EQ(C.GetCount(), 2);
  EXPECT_NE(C.GetItem(0), A.GetItem(0));
  EXPECT_TRUE(C.IsBoundaryEqual(A));
  // Building from loose edges resets the type to 0, whereas copying a whole list keeps it.
  C.AssignBoundary(std::vector<const Tkv2DCurve*>{A.GetItem(1)});
  EXPECT_EQ(C.GetBoundaryType(), 0);
  EXPECT_EQ(C.GetCount(), 1);

  // Taking edges moves them: each edge keeps one owner.
  Tkv2DBoundaryList D;
  Tkv2DCurve* Second = A.GetItem(1);
  // Takes one edge from index 1. The pointer itself moves, so D ends up with the very object A
  // held.
  D.CopyFrom(A, 1, 1);
  EXPECT_EQ(A.GetCount(), 1);
  ASSERT_EQ(D.GetCount(), 1);
  EXPECT_EQ(D.GetItem(0), Second);
  // A has a single edge left, so index 1 is now out of range.
  EXPECT_THROW(D.CopyFrom(A, 1, 1), EListError);

  // Delete hands the edge to the caller, who frees it through the returned pointer.
  std::unique_ptr<Tkv2DCurve> Taken = D.Delete(0);
  EXPECT_EQ(Taken.get(), Second);
  EXPECT_EQ(D.GetCount(), 0);
  // Growing the list fills it with null entries, so code that walks a list sized this way must
  // expect them.
  D.SetCount(2);
  EXPECT_EQ(D.GetItem(1), nullptr);
}

TEST(HatchEdges, XMLRoundTrip) {
  std::vector<std::unique_ptr<Tkv2DCurve>> Edges;
  Edges.push_back(Line({1.5, -2}, {3, 4.25}));
  auto A = std::make_unique<Tkv2DArc>();
  A->SetCenterPoint({1, 2});
  A->SetRadius(3);
  A->SetStartParam(10);
  A->SetEndParam(200); // the direction flag has no attribute of its own: the default direction
  Edges.push_back(std::move(A));
  auto E = std::make_unique<Tkv2DEllipse>();
  E->SetMajorPoint({4, 1});
  E->SetRadius(0.25);
  E->SetEndParam(90);
  Edges.push_back(std::move(E));
  auto P = std::make_unique<Tkv2DPolyline>();
  P->AddVertex({0, 0});
  P->AddVertex({2, 0});
  // The call order matters: made after the second vertex, the bulge belongs to vertex 1, which is
  // checked at the end.
  P->AddBulge(0.5f);
  P->AddVertex({2, 2});
  P->SetClosed(true);
  Edges.push_back(std::move(P));
  auto S = std::make_unique<Tkv2DSpline>();
  S->SetDegree(2);
  S->SetRational(true);
  for (TF2DPoint C : {TF2DPoint{0, 0}, TF2DPoint{1, 1}, TF2DPoint{2, 0}})
    S->AddControl(C);
  for (float K : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
    S->AddKnot(K);
  for (float W : {1.f, 0.5f, 1.f})
    S->AddWeight(W);
  Edges.push_back(std::move(S));

  for (const auto& Edge : Edges) {
    TkvNode Root;
    TkvNode* Node = Edge->ToXML(&Root, {});
    ASSERT_NE(Node, nullptr);
    // The edge is created from its class alone, so any equal value must have come through the XML.
    std::unique_ptr<Tkv2DCurve> Back = Tkv2DCurve::CreateByClass(Edge->ClassInfo());
    ASSERT_TRUE(Back);
    TkvNode Errors;
    TkvResultNode Result(&Errors);
    Back->FromXML(Node, &Result);
    EXPECT_EQ(Errors.GetChildNodesCount(), 0) << Node->GetName();
    // Both sides generate first, because the comparison may look at the points.
    Edge->GeneratePoints();
    Back->GeneratePoints();
    EXPECT_TRUE(Back->IsEdgeEqual(Edge.get())) << Node->GetName();
  }
  // These two casts rely on the order of filling above: the spline was added last and the polyline
  // is number 3. The fields are read one by one, and null in place of the error result must work
  // too.
  auto* Spline = static_cast<Tkv2DSpline*>(Edges.back().get());
  TkvNode Root;
  Tkv2DSpline Back;
  Back.FromXML(Spline->ToXML(&Root, {}), nullptr);
  EXPECT_EQ(Back.GetDegree(), 2);
  EXPECT_TRUE(Back.GetRational());
  ASSERT_EQ(Back.GetWeightCount(), 3);
  EXPECT_EQ(Back.GetWeight(1), 0.5);
  auto* Poly = static_cast<Tkv2DPolyline*>(Edges[3].get());
  Tkv2DPolyline PolyBack;
  PolyBack.FromXML(Poly->ToXML(&Root, {}), nullptr);
  EXPECT_TRUE(PolyBack.GetClosed());
  EXPECT_EQ(PolyBack.GetBulge(1), 0.5);
  EXPECT_EQ(PolyBack.GetVertexCount(), 3);
}
