#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "model/DXFConv.h"
#include "model/entities/Dimension.h"
#include "model/entities/Leader.h"

// A rotated dimension draws its generated block, and a leader its path and its arrowhead.
TEST(DrawDimensions, RotatedDimensionAndLeader) {
  TPicturePtr P = NewPicture();
  TkvDXFConverter* Doc = P->GetConverter();
  auto* Style = Doc->DimensionStyleByName("STANDARD");
  auto D = MakeEntity<TkvDXFDimension>();
  D->SetStyle(Style);
  D->SetLinDefPoint1({0, 0, 0});
  D->SetLinDefPoint2({10, 0, 0});
  D->SetDefPoint({10, 5, 0});
  D->SetMiddlePoint({5, 5, 0});
  D->SetArrowSize(0.5);
  D->SetTextHeight(0.5);
  TkvDXFDimension* Dim = AddChild(Doc->GetModelSpaceBlock(), std::move(D));
  Doc->Loads(Dim);
  auto L = MakeEntity<TkvDXFLeader>();
  L->SetDimStyle(Style);
  for (const TFPoint& V : {TFPoint{2, 8, 0}, TFPoint{5, 10, 0}, TFPoint{8, 10, 0}})
    L->Controls().Add(V);
  TkvDXFLeader* Leader = AddChild(Doc->GetModelSpaceBlock(), std::move(L));
  Leader->SetArrowSize(0.5);
  Doc->Loads(Leader);
  ASSERT_NE(Dim->GetBlock(), nullptr);
  ASSERT_NE(Leader->GetInsert()->GetBlock(), nullptr);
  P->GetExtents();
  auto C = NewCanvas(300, 300);
  P->Draw(*C, {0, 0, 300, 300});
  SaveForLooking(*C, "dimension_and_leader");
  // Ink along the dimension line (Y 4.82 of 0..10) and along the leader's last segment.
  EXPECT_GT(CountInked(*C), 300);
}
