/*
 * Checks decisions that depend on the kind and state of an entity: how an image is exported,
 * whether a polygon counts as a gradient fill, and how flat polygons store their points. The image
 * cases run from a table, while the polygon cases change one entity step by step. Flat polygons
 * are used through their base class, so the overridden accessors are what gets tested.
 */
#include <gtest/gtest.h>

#include "model/entities/FlatEntity.h"
#include "model/entities/GradientPolygon.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvEntitySupportPictures.h"
#include "platform/Exception.h"

TEST(EntitySupportKinds, ImageExportModeOfEntities) {
  auto Def = MakeEntity<TkvDXFImageDef>();
  struct {
    bool HasDef;
    TFPoint U, V;
    int32_t FileIndex;
    bool ToOLE;
    int32_t Mode;
  } rows[] = {
      {true, {1, 0, 0}, {0, 1, 0}, 3, true, 0},   {false, {1, 1, 0}, {-1, 1, 0}, -1, false, 1},
      {false, {0, 2, 0}, {-2, 0, 0}, 0, true, 1}, {false, {0, 2, 0}, {-2, 0, 0}, 0, false, 2},
      {false, {1, 1, 0}, {-1, 1, 0}, 0, true, 2},
  };
  for (const auto& r : rows) {
    auto I = MakeEntity<TkvDXFImageEnt>();
    I->SetPoint({5, 7, 0});
    I->SetSize({10, 20, 1});
    I->SetUVector(r.U);
    I->SetVVector(r.V);
    if (r.HasDef) I->SetImageDef(Def.get());
    // An image definition gives mode 0 despite a valid file index and the OLE flag. Without one,
    // index -1 gives 1. With index 0 the axes matter: a quarter turn gives 1 when OLE is wanted
    // and 2 otherwise, while a 45 degree turn gives 2 even with OLE.
    EXPECT_EQ(GetImageExportMode(I.get(), r.FileIndex, r.ToOLE), r.Mode)
        << r.HasDef << " " << r.FileIndex << " " << r.ToOLE;
  }
}

TEST(EntitySupportKinds, GradientFill) {
  auto G = MakeEntity<TkvCADGradientPolygon>();
  EXPECT_FALSE(IsGradientFill(G.get()));
  G->SetGradientName("linear");
  EXPECT_TRUE(IsGradientFill(G.get()));
  G->SetGradientName("");
  EXPECT_FALSE(IsGradientFill(G.get()));
  // The name is not checked against known gradients; having one is enough.
  G->SetGradientName("whatever");
  EXPECT_TRUE(IsGradientFill(G.get()));
  auto P = MakeEntity<TkvCADPolyPolygon>();
  EXPECT_FALSE(IsGradientFill(P.get()));
  EXPECT_FALSE(IsGradientFill(nullptr));
}

TEST(EntitySupportKinds, FlatPolyGetSetXY) {
  auto F = MakeEntity<TkvFlatPoly>();
  TkvFlatEntity* E = F.get(); // through the abstract base
  E->AddSegmentPoint({1, 2, 3}, true);
  E->AddSegmentPoint({4, 5, 6}, false);
  EXPECT_EQ(E->GetXY(1), (TFPoint{4, 5, 0}));
  E->SetXY(0, {1.1, -2.5, 9});
  // The flat polygon keeps X and Y in single precision and drops Z, so 1.1 comes back as the
  // nearest float and 9 as 0.
  EXPECT_EQ(E->GetXY(0), (TFPoint{double(1.1f), -2.5, 0}));
  EXPECT_NE(E->GetXY(0).X, 1.1);
  EXPECT_THROW(E->GetXY(2), EListError);
  EXPECT_THROW(E->SetXY(-1, {}), EListError);

  auto F3 = MakeEntity<TkvFlatPoly3D>();
  TkvFlatEntity* E3 = F3.get();
  E3->AddSegmentPoint({1.1, 2, 3}, true);
  E3->SetXY(0, {7, 8, 9.5});
  EXPECT_EQ(E3->GetXY(0), (TFPoint{7, 8, 9.5}));
  // The 3D variant keeps Z and has no flat point array to hand out.
  EXPECT_EQ(E3->GetPoints(), nullptr);
}
