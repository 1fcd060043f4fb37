/*
 * Checks the data an image entity derives from its picture: the transparent colour, a reduced
 * display bitmap, a GDI+ image and the tiles used for export. A picture arrives directly through
 * SetImage or from an image definition that reads a file or asks the URL loader. The tests then
 * request the derived object and check when it exists and what drops it, such as a new picture, a
 * load or an explicit release. Several pictures are sized around the limits that decide whether a
 * reduction or tiles are made.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "DocTestSupport.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/kvBitmap.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"
#include "platform/Picture.h"
#include "platform/URLLoader.h"

namespace {

const std::string cGreenKeyPng = std::string(KV_TEST_DATA_DIR) + "/model/green_key.png";

std::string FileText(const std::string& APath) {
  // Binary mode keeps the PNG bytes unaltered on platforms that translate line ends; a file that
  // cannot be opened gives an empty string.
  std::ifstream F(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

// A metafile of the given size in pixels: large pictures that cost no memory.
std::unique_ptr<TMetafile> Metafile(int32_t AWidth, int32_t AHeight) {
  auto M = std::make_unique<TMetafile>();
  M->SetWidth(AWidth);
  M->SetHeight(AHeight);
  TMetafileCanvas C(*M);
  C.MoveToEx(0, 0);
  C.LineTo(AWidth, AHeight);
  C.Finish();
  return M;
}

} // namespace

TEST(ImageEntCaches, PngTransparencyComesFromTheDefinition) {
  auto D = MakeEntity<TkvDXFImageDef>();
  D->SetFileName(cGreenKeyPng);
  D->Loaded(nullptr);
  ASSERT_NE(D->GetPicture()->GetGraphic(), nullptr);
  EXPECT_EQ(D->GetSize(), (TFPoint{4, 2, 0}));
  auto I = MakeEntity<TkvDXFImageEnt>();
  // The definition is loaded before it is linked, so the entity has the key colour at once,
  // without a Loaded call of its own.
  I->SetImageDef(D.get());
  EXPECT_TRUE(I->GetTransparency());
  EXPECT_EQ(I->GetTransparentColor(), clLime);

  TBitmap Bmp(4, 2, pf24bit);
  I->SetImage(&Bmp); // a bitmap names no colour: white again
  EXPECT_EQ(I->GetTransparentColor(), clWhite);
}

TEST(ImageEntCaches, WebAddressesGoThroughTheURLLoader) {
  auto D = MakeEntity<TkvDXFImageDef>();
  D->SetFileName("http://example.test/plans/key.png");
  {
    // With an empty loader the load fails quietly and the picture stays without a graphic. The
    // braces end this scope before the serving loader is installed.
    TURLLoaderScope None(TURLLoader{});
    D->Loaded(nullptr);
    EXPECT_EQ(D->GetPicture()->GetGraphic(), nullptr);
  }
  std::string Asked;
  TURLLoaderScope Served([&](const TURLRequest& R, std::string& AData, std::string&) {
    Asked = R.URL;
    AData = FileText(cGreenKeyPng);
    return true;
  });
  // Loading the same definition again succeeds: the earlier failure is not remembered.
  D->Loaded(nullptr);
  EXPECT_EQ(Asked, "http://example.test/plans/key.png");
  EXPECT_EQ(D->GetSize(), (TFPoint{4, 2, 0}));
  EXPECT_EQ(D->EntName(), "key");
}

TEST(ImageEntCaches, DisplayBitmapOnlyForVeryLargePictures) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  I->UpdateDisplayBitmap(0);
  EXPECT_EQ(I->GetDisplayBitmap(), nullptr);

  auto Small = Metafile(5000, 4000); // 1.19 x 16777216 pixels
  I->SetImage(Small.get());
  ASSERT_EQ(I->GetPicture()->GetWidth(), 5000);
  I->UpdateDisplayBitmap(0);
  EXPECT_EQ(I->GetDisplayBitmap(), nullptr);

  // 5000 x 5000 is 25,000,000 pixels, 1.49 x 16777216, so a reduced bitmap is made; its 4096 x
  // 4096 is exactly 16777216 pixels.
  auto Large = Metafile(5000, 5000);
  I->SetImage(Large.get());
  I->SetTransparency(true);
  I->UpdateDisplayBitmap(0);
  ASSERT_NE(I->GetDisplayBitmap(), nullptr);
  EXPECT_EQ(I->GetDisplayBitmap()->GetWidth(), 4096);
  EXPECT_EQ(I->GetDisplayBitmap()->GetHeight(), 4096);
  EXPECT_TRUE(I->GetDisplayBitmap()->GetTransparent());
  EXPECT_EQ(I->GetScaleMode(), 0);
  I->Loaded(nullptr); // a cache: every load drops it
  EXPECT_EQ(I->GetDisplayBitmap(), nullptr);
}

TEST(ImageEntCaches, MonochromeDisplayBitmapsAreReductions) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  TBitmap Mono(4500, 4500, pf1bit); // just over 1.2 x 16777216 pixels
  I->SetImage(&Mono);
  for (const int32_t Mode : {0, 8}) {
    I->UpdateDisplayBitmap(Mode);
    // The mode is recorded even when, as for 0, no bitmap results.
    EXPECT_EQ(I->GetScaleMode(), Mode);
    if (Mode == 0) {
      EXPECT_EQ(I->GetDisplayBitmap(), nullptr);
      continue;
    }
    ASSERT_NE(I->GetDisplayBitmap(), nullptr);
    // Integer division: 4500 / 8 gives 562, dropping the half pixel.
    EXPECT_EQ(I->GetDisplayBitmap()->GetWidth(), 4500 / Mode);
  }
  // The picture itself became an engine bitmap on the way.
  EXPECT_NE(dynamic_cast<TkvBitmap*>(I->GetPicture()->GetGraphic()), nullptr);
}

TEST(ImageEntCaches, GDIPlusImageOfBitmapsAndMetafiles) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  I->CreateGDIPImage();
  EXPECT_EQ(I->GetGDIPImage(), nullptr);
  TBitmap Bmp(6, 3, pf24bit);
  I->SetImage(&Bmp);
  I->CreateGDIPImage();
  ASSERT_NE(I->GetGDIPImage(), nullptr);
  EXPECT_EQ(I->GetGDIPImage()->GetWidth(), 6u);
  I->ReleaseGDIData();
  EXPECT_EQ(I->GetGDIPImage(), nullptr);

  auto M = Metafile(40, 20);
  I->SetImage(M.get());
  EXPECT_EQ(I->GetGDIPImage(), nullptr); // a new picture drops the old image
  I->CreateGDIPImage();
  ASSERT_NE(dynamic_cast<TkvGDIPlusMetaFile*>(I->GetGDIPImage()), nullptr);
}

TEST(ImageEntCaches, LargeOwnPicturesAreExportedInTiles) {
  auto Doc = NewDoc();
  Doc->InitializeSectionsBegin();
  Doc->InitializeSectionsEnd();
  auto I = MakeEntity<TkvDXFImageEnt>();
  EXPECT_EQ(I->GetExportTileCount(), 0);
  TBitmap Small(100, 100, pf24bit);
  I->SetImage(&Small);
  EXPECT_EQ(I->GetExportTileCount(), 1);
  EXPECT_FALSE(I->IsGroupNeeded());

  TBitmap Large(2000, 2000, pf24bit); // 12 MB: over the 7 MB a tile may hold
  I->SetImage(&Large);
  // 2000 x 2000 x 3 bytes is 12,000,000, too much for one tile. The count is kept to compare with
  // the group, which gets one child per tile.
  const int32_t N = I->GetExportTileCount();
  EXPECT_GT(N, 1);
  EXPECT_TRUE(I->IsGroupNeeded());
  I->SetDirectExportImageFileIndex(0); // a file of its own: written whole
  EXPECT_FALSE(I->IsGroupNeeded());
  // Back to the default of -1, so that tiles apply again before the group is built.
  I->SetDirectExportImageFileIndex(-1);
  ASSERT_TRUE(I->CreateGroup(Doc.get()));
  ASSERT_NE(I->GetGroup(), nullptr);
  EXPECT_EQ(I->GetGroup()->GetCount(), N);

  auto Small2 = Metafile(100, 100); // metafiles under the limit need no tiles
  I->SetImage(Small2.get());
  EXPECT_EQ(I->GetExportTileCount(), 0);
}
