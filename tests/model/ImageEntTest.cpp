/*
 * Checks how an image entity and its definition share a picture. A definition lends its picture to
 * the entities linked to it and lists them as references, while an entity given an image directly
 * owns its picture. Links must stay correct when either side is copied or freed first. The
 * remaining tests cover corner points, names, a file that cannot be read and the registration of
 * the definition class.
 */
#include <gtest/gtest.h>

#include "model/DXFConv.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/kvModelInitialize.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"

TEST(ImageEnt, DefaultsAndCorners) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  EXPECT_EQ(I->GetEntType(), ceImageEnt);
  EXPECT_EQ(I->GetFlags(), 3);
  EXPECT_EQ(I->GetTransparentColor(), clWhite);
  EXPECT_EQ(I->GetDirectExportImageFileIndex(), -1);
  EXPECT_FALSE(I->GetDirectExportConvertImageToOLE());
  EXPECT_EQ(I->GetPicture(), nullptr);
  EXPECT_EQ(I->EntName(), "IMAGEENT");

  I->SetPoint({1, 1, 0});
  I->SetSize({4, 2, 1});
  I->SetUVector({0, 1, 0});
  I->SetVVector({-1, 0, 0});
  // Each corner is the point plus an axis vector times its size: U gives (1,1) + 4 x (0,1) =
  // (1,5), V gives (1,1) + 2 x (-1,0) = (-1,1), and both together give (-1,5). The box made by
  // Loaded spans these, with Top above Bottom.
  EXPECT_EQ(I->GetPoint1(), (TFPoint{1, 5, 0}));
  EXPECT_EQ(I->GetPoint2(), (TFPoint{-1, 1, 0}));
  EXPECT_EQ(I->GetPoint3(), (TFPoint{-1, 5, 0}));
  I->Loaded(nullptr);
  const TFRect B = I->GetBox();
  EXPECT_EQ(B.Left, -1);
  EXPECT_EQ(B.Right, 1);
  EXPECT_EQ(B.Bottom, 1);
  EXPECT_EQ(B.Top, 5);
}

TEST(ImageEnt, DefinitionNames) {
  struct {
    const char* File;
    const char* Name;
  } rows[] = {{"C:\\plans\\plan.png", "plan"},
              {"http://example.test/x/b.jpg", "b"},
              {"rel/dir/c.d.bmp", "c.d"},
              {"", "IMAGEDEF"}};
  for (const auto& r : rows) {
    auto D = MakeEntity<TkvDXFImageDef>();
    D->SetFileName(r.File);
    // The name is the last path part up to its last dot, for either kind of slash, so c.d.bmp
    // gives c.d; an empty file name falls back to the type name.
    EXPECT_EQ(D->EntName(), r.Name) << r.File;
  }
}

TEST(ImageEnt, DefinitionLinksBothWays) {
  auto D = MakeEntity<TkvDXFImageDef>();
  auto I = MakeEntity<TkvDXFImageEnt>();
  I->SetImageDef(D.get());
  // An empty picture is not lent, but the reference stands.
  EXPECT_EQ(I->GetPicture(), nullptr);
  ASSERT_EQ(D->GetReferences().size(), 1u);
  // Linking the same definition again must not list the entity twice.
  I->SetImageDef(D.get());
  EXPECT_EQ(D->GetReferences().size(), 1u);

  TBitmap Bmp(640, 480, pf24bit);
  D->GetPicture()->SetGraphic(&Bmp);
  EXPECT_EQ(D->GetSize(), (TFPoint{640, 480, 0}));
  I->Loaded(nullptr); // the definition's picture arrived after the link
  EXPECT_EQ(I->GetPicture(), D->GetPicture());
  EXPECT_FALSE(I->OwnsPicture());
  EXPECT_EQ(I->EntName(), "IMAGEENT 640 x 480");

  auto C = MakeEntity<TkvDXFImageEnt>();
  // The copy links to the same definition and registers itself there as a second reference.
  C->AssignEntity(I.get());
  EXPECT_EQ(C->GetImageDef(), D.get());
  EXPECT_EQ(D->GetReferences().size(), 2u);

  D.reset(); // freeing the definition leaves its entities without it
  EXPECT_EQ(I->GetImageDef(), nullptr);
  EXPECT_EQ(I->GetPicture(), nullptr);
  EXPECT_EQ(C->GetImageDefRef(), nullptr);
}

TEST(ImageEnt, OwnPicture) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  TBitmap Mono(8, 4, pf1bit);
  I->SetImage(&Mono);
  ASSERT_NE(I->GetPicture(), nullptr);
  EXPECT_TRUE(I->OwnsPicture());
  EXPECT_TRUE(I->GetIsMonoChrome());
  EXPECT_EQ(I->GetPicture()->GetWidth(), 8);

  auto D = MakeEntity<TkvDXFImageDef>();
  auto C = MakeEntity<TkvDXFImageEnt>();
  I->SetImageDef(D.get()); // drops the own picture
  EXPECT_EQ(I->GetPicture(), nullptr);
  // The entity now has both a definition and a picture of its own; setting an image does not break
  // the link, as the single reference counted below shows.
  I->SetImage(&Mono);
  C->AssignEntity(I.get()); // the definition lends nothing: the copy owns a picture instead
  EXPECT_EQ(C->GetImageDefRef(), nullptr);
  ASSERT_TRUE(C->OwnsPicture());
  EXPECT_NE(C->GetPicture(), I->GetPicture());
  EXPECT_EQ(D->GetReferences().size(), 1u);
  C.reset();
  I.reset(); // the entity leaves the definition's list
  EXPECT_TRUE(D->GetReferences().empty());
}

TEST(ImageEnt, MissingFileLeavesPictureEmpty) {
  auto D = MakeEntity<TkvDXFImageDef>();
  D->SetFileName("/nonexistent/dir/nothing-here.png");
  // A failed read does not throw: the picture object exists but holds no graphic, and the size is
  // zero.
  D->Loaded(nullptr);
  EXPECT_EQ(D->GetPicture()->GetGraphic(), nullptr);
  EXPECT_EQ(D->GetSize(), (TFPoint{0, 0, 0}));
}

TEST(ImageEnt, StartUpRegistersTheDefinitionClass) {
  kvModelInitialize();
  EXPECT_EQ(GetConvSectionItemClass(csImageDefs), &TkvDXFImageDef::StaticClass());
}
