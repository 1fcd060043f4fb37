#include <gtest/gtest.h>

#include <vector>

#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/PolyPolygon.h"

namespace {

// A lightweight polyline of N points along X, loaded so that its points and box exist.
TkvEntityPtr<TkvDXFLWPolyline> MakePoly(int N, bool Closed, int ColorIndex = 1, double W = 0) {
  auto P = MakeEntity<TkvDXFLWPolyline>();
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
  EXPECT_EQ(F->PCount(), 5);
  ASSERT_EQ(F->GetCounts().GetCount(), 1);
  EXPECT_EQ(F->GetCounts()[0], 5);
  EXPECT_EQ(F->GetXYLast(), (TFPoint{0, 0, 0}));
  EXPECT_EQ(F->GetColorCAD().Color, 3u);
  EXPECT_EQ(F->GetLineWeight(), 0.5);
  EXPECT_EQ(F->GetBox().Right, 3);

  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({-2, 7, 0});
  L->SetPoint1({1, 1, 0});
  ASSERT_TRUE(F->Add(L.get()));
  EXPECT_EQ(F->GetCounts().GetLast(), 2);
  EXPECT_EQ(F->GetBox().Left, -2);
  EXPECT_EQ(F->GetBox().Top, 7);

  auto G = MakeEntity<TkvCADPolyPolygon>();
  G->AddBoundary().AppendArray({TF2DPoint{0, 0}, TF2DPoint{1, 0}, TF2DPoint{1, 1}});
  G->AddBoundary();
  G->AddBoundary().AppendArray({TF2DPoint{5, 5}, TF2DPoint{6, 5}});
  auto H = MakeEntity<TkvFlatPoly>();
  ASSERT_TRUE(H->Add(G.get()));
  const std::vector<int32_t> Counts(H->GetCounts().begin(), H->GetCounts().end());
  EXPECT_EQ(Counts, (std::vector<int32_t>{2, 3, 2, 5}));
  EXPECT_EQ(H->PCount(), 5);

  EXPECT_FALSE(F->Add(F.get()));
  EXPECT_FALSE(F->Add(nullptr));
}

TEST(FlatEntity, Segments) {
  auto F = MakeEntity<TkvFlatPoly3D>();
  const TFPoint A[] = {{0, 0, 0}, {1, 0, 2}};
  const TFPoint B[] = {{1, 0, 2 + 1e-10}, {1, 1, 2}, {0, 1, 2}};
  EXPECT_FALSE(F->AddSegment(A, true)); // nothing to merge with yet
  EXPECT_TRUE(F->AddSegment(B, true));
  ASSERT_EQ(F->GetCounts().GetCount(), 1);
  EXPECT_EQ(F->GetCounts()[0], 4);
  EXPECT_FALSE(F->AddSegment(B, false));
  EXPECT_EQ(F->GetCounts().GetCount(), 2);
  EXPECT_FALSE(F->AddSegment({}, true));
  EXPECT_EQ(F->GetCounts().GetCount(), 2);
  EXPECT_EQ(F->PCount(), 7);
  EXPECT_EQ(F->GetBox().Z2, 2 + 1e-10);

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
  EXPECT_TRUE(F->Accepts(MakePoly(383, false, 1, 0.25).get()));
  EXPECT_FALSE(F->Accepts(MakePoly(384, false, 1, 0.25).get()));
  EXPECT_FALSE(F->Accepts(Small.get())); // 16400 points would not fit
  auto G = MakeEntity<TkvFlatPoly>();
  G->Add(MakePoly(3, false, 1, 0.25).get());
  EXPECT_TRUE(G->Accepts(MakePoly(3, false, 1, 0.25).get()));
  EXPECT_FALSE(G->Accepts(MakePoly(3, false, 1, 0.3).get()));
  EXPECT_FALSE(G->Accepts(MakePoly(3, false, 2, 0.25).get()));
  auto L = MakeEntity<TkvDXFLine>();
  EXPECT_FALSE(G->Accepts(L.get()));
  EXPECT_FALSE(G->IsHandleRequired());
  G->SetHandle(0x55);
  EXPECT_EQ(G->GetHandle(), 0u);
}

TEST(FlatEntity, SubstituteGroup) {
  auto F = MakeEntity<TkvFlatPoly3D>(); // the 2D kinds drop Z
  F->SetLineWeight(0.7);
  F->AddSegmentPoint({0, 0, 0}, true);
  F->AddSegmentPoint({1, 1, 0}, true);
  F->AddSegmentPoint({2, 1, 0}, false);
  for (double X : {3.0, 4.0, 5.0})
    F->AddSegmentPoint({X, 0, 0}, X == 3.0);
  for (double Z : {0.0, 1.0, 0.0})
    F->AddSegmentPoint({6, Z, Z}, Z == 0.0 && F->GetCounts().GetCount() == 3);
  ASSERT_TRUE(F->CreateGroup(nullptr));
  TkvDXFGroup* G = F->GetGroup();
  ASSERT_EQ(G->GetCount(), 3); // the single point gives nothing
  auto L = dynamic_cast<TkvDXFLine*>(G->GetEntity(0));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetPoint1(), (TFPoint{2, 1, 0}));
  EXPECT_EQ(L->GetLineWeight(), 0.7);
  auto P = dynamic_cast<TkvDXFLWPolyline*>(G->GetEntity(1));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->VertexCount(), 3);
  auto P3 = G->GetEntity(2);
  EXPECT_EQ(P3->GetEntType(), cePolyline);
  EXPECT_TRUE(static_cast<TkvDXFPolyline*>(P3)->GetPolyline3D());
  EXPECT_EQ(static_cast<TkvDXFPolyline*>(P3)->VertexCount(), 3);
}
