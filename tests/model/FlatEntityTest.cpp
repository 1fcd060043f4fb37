/*
 * Checks how flat entities pack many drawing objects into one point store plus a list of counts,
 * and how they unpack it again into a group of ordinary entities. Input goes in through Add or
 * segment by segment, and the tests read the counts, box, colour and line weight that result. The
 * counts are the key to the points: the plain kinds store one count per segment, while the hatch
 * kind stores a small record per polygon. CreateGroup walks those counts, so a wrong count loses
 * or shifts the entities that follow it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/Hatch.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/PolyPolygon.h"
#include "model/kv2DCurve.h"

namespace {

// A lightweight polyline of N points along X, loaded so that its points and box exist.
TkvEntityPtr<TkvDXFLWPolyline> MakePoly(int N, bool Closed, int ColorIndex = 1, double W = 0) {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  // Y alternates between 0 and 1, so a polyline of N points has X from 0 to N - 1.
  for (int i = 0; i < N; ++i)
    P->PolyPoints().Add(TFPoint{double(i), double(i % 2), 0});
  P->SetClosed(Closed);
  TkvColorCAD C;
  MakeColorCAD(acIndexColor, uint32_t(ColorIndex), C);
  P->SetColorCAD(C);
  P->SetLineWeight(W);
  P->CalcPolyBox();
  return P;
}

} // namespace

TEST(FlatEntity, AddsPolylinesLinesAndPolygons) {
  auto F = MakeEntity<TkvFlatPoly>();
  EXPECT_EQ(F->GetXYLast(), BadFPoint);
  auto P = MakePoly(4, true, 3, 0.5);
  ASSERT_TRUE(F->Add(P.get()));
  // Four vertices give five points, because a closed polyline is stored with its first point
  // repeated at the end. That is also why the last point is (0, 0, 0).
  EXPECT_EQ(F->PCount(), 5);
  ASSERT_EQ(F->GetCounts().GetCount(), 1);
  EXPECT_EQ(F->GetCounts()[0], 5);
  EXPECT_EQ(F->GetXYLast(), (TFPoint{0, 0, 0}));
  EXPECT_EQ(F->GetColorCAD().Color, 3u);
  EXPECT_EQ(F->GetLineWeight(), 0.5);
  EXPECT_EQ(F->GetBox().Right, 3);

  // The second entity lies partly outside the first, so the box must grow to the left (-2) and
  // upward (7) instead of being replaced.
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({-2, 7, 0});
  L->SetPoint1({1, 1, 0});
  ASSERT_TRUE(F->Add(L.get()));
  EXPECT_EQ(F->GetCounts().GetLast(), 2);
  EXPECT_EQ(F->GetBox().Left, -2);
  EXPECT_EQ(F->GetBox().Top, 7);

  auto G = MakeEntity<TkvCADPolyPolygon>();
  // The middle contour is empty and must leave no entry. The record reads: 2 contours, 3 points, 2
  // points, 5 points in total.
  G->AddBoundary().AppendArray({TF2DPoint{0, 0}, TF2DPoint{1, 0}, TF2DPoint{1, 1}});
  G->AddBoundary();
  G->AddBoundary().AppendArray({TF2DPoint{5, 5}, TF2DPoint{6, 5}});
  auto H = MakeEntity<TkvFlatPoly>();
  ASSERT_TRUE(H->Add(G.get()));
  const std::vector<int32_t> Counts(H->GetCounts().begin(), H->GetCounts().end());
  EXPECT_EQ(Counts, (std::vector<int32_t>{2, 3, 2, 5}));
  EXPECT_EQ(H->PCount(), 5);

  // An entity can't take itself in, and null is refused with false instead of a crash.
  EXPECT_FALSE(F->Add(F.get()));
  EXPECT_FALSE(F->Add(nullptr));
}

TEST(FlatEntity, Segments) {
  auto F = MakeEntity<TkvFlatPoly3D>();
  const TFPoint A[] = {{0, 0, 0}, {1, 0, 2}};
  // B starts 1e-10 above the end of A, which still counts as the same point. Merging therefore
  // gives 2 + 3 - 1 = 4 points in one segment.
  const TFPoint B[] = {{1, 0, 2 + 1e-10}, {1, 1, 2}, {0, 1, 2}};
  EXPECT_FALSE(F->AddSegment(A, true)); // nothing to merge with yet
  EXPECT_TRUE(F->AddSegment(B, true));
  ASSERT_EQ(F->GetCounts().GetCount(), 1);
  EXPECT_EQ(F->GetCounts()[0], 4);
  // With merging off the same points open a second segment, and 4 + 3 gives the 7 points checked
  // below.
  EXPECT_FALSE(F->AddSegment(B, false));
  EXPECT_EQ(F->GetCounts().GetCount(), 2);
  // An empty segment must not add a zero count.
  EXPECT_FALSE(F->AddSegment({}, true));
  EXPECT_EQ(F->GetCounts().GetCount(), 2);
  EXPECT_EQ(F->PCount(), 7);
  EXPECT_EQ(F->GetBox().Z2, 2 + 1e-10);

  // The result is the new length of the segment that took the point: the last one grows from 3 to
  // 4, then a new one starts with 1.
  EXPECT_EQ(F->AddSegmentPoint({9, 9, 9}, false), 4);
  EXPECT_EQ(F->AddSegmentPoint({8, 8, 8}, true), 1);
  EXPECT_EQ(F->GetXYLast(), (TFPoint{8, 8, 8}));

  auto C = MakeEntity<TkvFlatPoly3D>();
  C->AssignEntity(F.get());
  EXPECT_EQ(C->PCount(), F->PCount());
  auto D = MakeEntity<TkvFlatPoly>(); // other storage: counts and box only
  D->AssignEntity(F.get());
  EXPECT_EQ(D->PCount(), 0);
  EXPECT_EQ(D->GetCounts().GetCount(), F->GetCounts().GetCount());
}

TEST(FlatEntity, Accepts) {
  auto F = MakeEntity<TkvFlatPoly>();
  auto Big = MakePoly(16000, false, 1, 0.25);
  auto Small = MakePoly(400, false, 1, 0.25);
  EXPECT_FALSE(F->Accepts(Big.get())); // a new flat entity has another colour
  F->Add(Big.get());
  // The sum of points must stay below 16384: 16000 + 383 = 16383 fits, and one more does not.
  EXPECT_TRUE(F->Accepts(MakePoly(383, false, 1, 0.25).get()));
  EXPECT_FALSE(F->Accepts(MakePoly(384, false, 1, 0.25).get()));
  EXPECT_FALSE(F->Accepts(Small.get())); // 16400 points would not fit
  auto G = MakeEntity<TkvFlatPoly>();
  G->Add(MakePoly(3, false, 1, 0.25).get());
  EXPECT_TRUE(G->Accepts(MakePoly(3, false, 1, 0.25).get()));
  // Line weight and colour must both match, since one flat entity holds a single value of each for
  // its whole content.
  EXPECT_FALSE(G->Accepts(MakePoly(3, false, 1, 0.3).get()));
  EXPECT_FALSE(G->Accepts(MakePoly(3, false, 2, 0.25).get()));
  auto L = MakeEntity<TkvDXFLine>();
  // Accepts is stricter than Add: this line is refused here, though the first test adds a line
  // without trouble.
  EXPECT_FALSE(G->Accepts(L.get()));
  EXPECT_FALSE(G->IsHandleRequired());
  // Setting a handle has no effect on a flat entity, so it reads back as 0.
  G->SetHandle(0x55);
  EXPECT_EQ(G->GetHandle(), 0u);
}

TEST(FlatEntity, SubstituteGroup) {
  auto F = MakeEntity<TkvFlatPoly3D>(); // the 2D kinds drop Z
  F->SetLineWeight(0.7);
  // This point stays alone in its segment, because the next call starts a new one.
  F->AddSegmentPoint({0, 0, 0}, true);
  F->AddSegmentPoint({1, 1, 0}, true);
  F->AddSegmentPoint({2, 1, 0}, false);
  for (double X : {3.0, 4.0, 5.0})
    F->AddSegmentPoint({X, 0, 0}, X == 3.0);
  // Z is 0 twice, so the count test makes just the first of them open a segment. After it the list
  // holds four counts and the last point joins the same segment.
  for (double Z : {0.0, 1.0, 0.0})
    F->AddSegmentPoint({6, Z, Z}, Z == 0.0 && F->GetCounts().GetCount() == 3);
  ASSERT_TRUE(F->CreateGroup(nullptr));
  TkvDXFGroup* G = F->GetGroup();
  ASSERT_EQ(G->GetCount(), 3); // the single point gives nothing
  auto L = dynamic_cast<TkvDXFLine*>(G->GetEntity(0));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetPoint1(), (TFPoint{2, 1, 0}));
  EXPECT_EQ(L->GetLineWeight(), 0.7);
  // Three points at one height become a lightweight polyline. The last segment changes its Z and
  // needs a 3D polyline instead.
  auto P = dynamic_cast<TkvDXFLWPolyline*>(G->GetEntity(1));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->VertexCount(), 3);
  auto P3 = G->GetEntity(2);
  EXPECT_EQ(P3->GetEntType(), cePolyline);
  EXPECT_TRUE(static_cast<TkvDXFPolyline*>(P3)->GetPolyline3D());
  EXPECT_EQ(static_cast<TkvDXFPolyline*>(P3)->VertexCount(), 3);
}

TEST(FlatEntity, HatchCollectsPolygonsAndGivesSolidMPolygons) {
  // Makes a 4 by 4 square starting at X, with a triangle as the optional second contour. The hole
  // therefore adds 3 points to the 4 of the outer contour.
  auto Square = [](double X, int Color, bool WithHole) {
    auto G = MakeEntity<TkvCADPolyPolygon>();
    G->AddBoundary().AppendArray(
        {TF2DPoint{X, 0}, TF2DPoint{X + 4, 0}, TF2DPoint{X + 4, 4}, TF2DPoint{X, 4}});
    if (WithHole)
      G->AddBoundary().AppendArray({TF2DPoint{X + 1, 1}, TF2DPoint{X + 2, 1}, TF2DPoint{X + 2, 2}});
    TkvColorCAD C;
    MakeColorCAD(acIndexColor, uint32_t(Color), C);
    G->SetColorCAD(C);
    return G;
  };
  auto F = MakeEntity<TkvFlatHatch>();
  EXPECT_EQ(F->GetEntType(), ceFlatHatch);
  auto First = Square(0, 5, true);
  EXPECT_FALSE(F->Accepts(First.get())); // a new flat entity has another colour
  ASSERT_TRUE(F->Add(First.get()));
  EXPECT_TRUE(F->Accepts(Square(10, 5, false).get()));
  EXPECT_FALSE(F->Accepts(Square(10, 6, false).get()));
  EXPECT_FALSE(F->Accepts(MakePoly(3, false, 5).get()));
  // An empty polygon between two good ones adds nothing, so that the second one stays readable.
  auto Empty = MakeEntity<TkvCADPolyPolygon>();
  Empty->AddBoundary();
  ASSERT_TRUE(F->Add(Empty.get()));
  ASSERT_TRUE(F->Add(Square(10, 5, false).get()));
  const std::vector<int32_t> Counts(F->GetCounts().begin(), F->GetCounts().end());
  // Two records follow one another: 2 contours of 4 and 3 points, total 7, then 1 contour of 4
  // points, total 4. The empty polygon was accepted by Add but left no record.
  EXPECT_EQ(Counts, (std::vector<int32_t>{2, 4, 3, 7, 1, 4, 4}));
  EXPECT_EQ(F->PCount(), 11);

  ASSERT_TRUE(F->CreateGroup(nullptr));
  TkvDXFGroup* G = F->GetGroup();
  ASSERT_EQ(G->GetCount(), 2);
  auto* M = dynamic_cast<TkvCADMPolygon*>(G->GetEntity(0));
  ASSERT_NE(M, nullptr);
  EXPECT_TRUE(M->GetSolidFill());
  EXPECT_EQ(M->GetFillColor().Color, 5u);
  EXPECT_EQ(M->GetHatchName(), "SOLID");
  EXPECT_EQ(M->GetFillStyle(), fsSolid);
  EXPECT_EQ(M->GetHatchStyle(), hsSolid);
  ASSERT_EQ(M->GetBoundaryDataCount(), 2);
  // Three lines of the hole: point 0 to 1, 1 to 2 and the closing one back to 0.
  Tkv2DBoundaryList* Hole = M->GetBoundaryData(1);
  ASSERT_EQ(Hole->GetCount(), 3);
  EXPECT_EQ(Hole->GetItem(2)->GetStartPoint(), (TF2DPoint{2, 2}));
  EXPECT_EQ(Hole->GetItem(2)->GetEndPoint(), (TF2DPoint{1, 1}));
  auto* Second = dynamic_cast<TkvCADMPolygon*>(G->GetEntity(1));
  ASSERT_NE(Second, nullptr);
  ASSERT_EQ(Second->GetBoundaryDataCount(), 1);
  EXPECT_EQ(Second->GetBoundaryData(0)->GetItem(0)->GetStartPoint(), (TF2DPoint{10, 0}));

  // Room for the contours in the counts: below 4097 entries.
  auto Full = MakeEntity<TkvFlatHatch>();
  auto One = Square(0, 5, false), Two = Square(0, 5, true);
  // Each square adds three entries (1, 4, 4), so 1365 of them make 4095. One more contour gives
  // 4096 and fits, two give 4097 and do not.
  for (int I = 0; I < 1365; ++I)
    Full->Add(One.get());
  ASSERT_EQ(Full->GetCounts().GetCount(), 4095);
  EXPECT_TRUE(Full->Accepts(One.get()));
  EXPECT_FALSE(Full->Accepts(Two.get()));

  auto C = MakeEntity<TkvFlatHatch>();
  C->AssignEntity(F.get());
  EXPECT_EQ(C->PCount(), 11);
  EXPECT_EQ(C->GetColorCAD().Color, 5u);
}

TEST(FlatEntity, HatchCountsThatRunPastTheListEndTheGroup) {
  auto F = MakeEntity<TkvFlatHatch>();
  for (const TFPoint& P : {TFPoint{0, 0, 0}, TFPoint{1, 0, 0}, TFPoint{1, 1, 0}})
    F->AddSegmentPoint(P, false);
  // The one segment count (3) reads as a polygon of three contours whose counts are missing.
  EXPECT_FALSE(F->CreateGroup(nullptr));
  // The group object exists even after the failure, but nothing half-read was put into it.
  EXPECT_EQ(F->GetGroup()->GetCount(), 0);
}
