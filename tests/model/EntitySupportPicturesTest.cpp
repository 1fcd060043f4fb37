/*
 * Checks the picture helpers: reduced bitmap sizes, loading pictures from disk or the web, unit
 * conversion and the export mode rule. RedPng builds its PNG bytes in memory, and the disk and web
 * tests feed them to the loaders, so a known width tells which picture was loaded. The disk test
 * works in a folder named after the process id and changes the working folder for one call. The
 * web test replaces the URL loader with a lambda, so no network is needed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "model/kvEntitySupportPictures.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/URLLoader.h"

namespace {

// A small PNG of solid red, as bytes.
std::string RedPng(int W, int H) {
  TBitmap B(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      B.SetPixelColor(x, y, clRed);
  TPngImage png;
  png.Assign(B);
  TMemoryStream S;
  png.SaveToStream(S);
  const auto& d = S.GetData();
  return std::string(d.begin(), d.end());
}

} // namespace

TEST(EntitySupportPictures, ReducedSizes) {
  struct {
    int W, H, Div, RW, RH;
  } rows[] = {{100, 40, 4, 25, 10},   {100, 40, 8, 12, 5},       {3, 2, 8, 1, 1},
              {0, 0, 4, 1, 1},        {40000, 100, 4, 4096, 10}, {20000, 40000, 4, 2048, 4096},
              {32768, 16, 8, 4096, 2}};
  for (const auto& r : rows) {
    // Sizes are divided and rounded down, never below 1, and the longer side is capped at 4096
    // with the ratio kept. For 40000x100 by 4 the width 10000 is cut to 4096, and the height
    // becomes 25 * 4096 / 10000 = 10.24, so 10. The last row lands exactly on 4096 and is not
    // scaled further.
    TPoint s = GetReducedBitmapSize(r.W, r.H, r.Div);
    EXPECT_EQ(s.X, r.RW) << r.W << "x" << r.H << "/" << r.Div;
    EXPECT_EQ(s.Y, r.RH) << r.W << "x" << r.H << "/" << r.Div;
  }
}

TEST(EntitySupportPictures, ReducedBitmapKeepsFormatAndColour) {
  TBitmap source(40, 24, pf24bit);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x)
      source.SetPixelColor(x, y, clBlue);
  auto reduced = CreateReducedPlatformBitmap(source, 4);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->GetWidth(), 10);
  EXPECT_EQ(reduced->GetHeight(), 6);
  EXPECT_EQ(reduced->GetPixelFormat(), pf24bit);
  EXPECT_EQ(reduced->GetPixelColor(5, 3), clBlue);
  TBitmap empty;
  // A bitmap without pixels gives a null result, although the size rule alone would answer 1x1 for
  // it.
  EXPECT_FALSE(CreateReducedPlatformBitmap(empty, 8));
}

TEST(EntitySupportPictures, LoadPictureFileFallsBackToBareName) {
  TPicture pic;
  EXPECT_FALSE(LoadPictureFile(pic, "/no/such/folder/none.png"));
  EXPECT_TRUE(LoadPictureFile(pic, std::string(KV_TEST_DATA_DIR) + "/platform/rgb24.bmp"));
  const int w = pic.GetWidth();
  EXPECT_GT(w, 0);
  // A picture under a folder that does not exist is found by its bare name in the working folder.
  const std::string dir = std::string(KV_TEST_OUTPUT_DIR) + "/pictures_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string old = std::filesystem::current_path();
  TMemoryStream S;
  const std::string png = RedPng(3, 2);
  S.Write(png.data(), int64_t(png.size()));
  S.SaveToFile(dir + "/found.png");
  std::filesystem::current_path(dir);
  TPicture other;
  const bool found = LoadPictureFile(other, "C:\\drawings\\img\\FOUND.PNG");
  // Restored before dir is used again, because a relative KV_TEST_OUTPUT_DIR would not resolve
  // from inside the new folder.
  std::filesystem::current_path(old);
  EXPECT_TRUE(found);
  EXPECT_EQ(other.GetWidth(), 3);
  // A broken file keeps what the picture held.
  TMemoryStream bad;
  bad.Write("not a png", 9);
  bad.SaveToFile(dir + "/bad.png");
  // True here means that the file was found, not that it was decoded, so callers cannot take it as
  // proof of a new picture.
  EXPECT_TRUE(LoadPictureFile(pic, dir + "/bad.png"));
  EXPECT_EQ(pic.GetWidth(), w);
  std::filesystem::remove_all(dir);
}

TEST(EntitySupportPictures, LoadPictureFromWebDecodesInMemory) {
  std::vector<std::string> asked;
  const std::string png = RedPng(4, 3);
  // The lambda holds asked and png by reference, so both are declared before the scope that keeps
  // it installed.
  TURLLoaderScope Loader([&](const TURLRequest& R, std::string& D, std::string& E) {
    asked.push_back(R.URL);
    if (R.URL.find("missing") != std::string::npos) {
      E = "404";
      return false;
    }
    if (R.URL.find("junk") != std::string::npos)
      D = "junk bytes";
    else
      D = png;
    return true;
  });
  TPicture pic;
  // The server's name would be a hostile file name; nothing is written, so it cannot harm.
  EXPECT_TRUE(LoadPictureFromWeb(pic, "http://host/..%2F..%2Fetc%2Fpasswd"));
  // This URL has no picture extension, so the format is recognised from the bytes.
  EXPECT_EQ(pic.GetWidth(), 4);
  EXPECT_TRUE(LoadPictureFromWeb(pic, "www.host.com/pics/a.png"));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "http://www.host.com/pics/a.png");
  EXPECT_FALSE(LoadPictureFromWeb(pic, "http://host/missing.png"));
  // Here the download succeeds and the decoding fails, with and without an extension in the URL.
  EXPECT_FALSE(LoadPictureFromWeb(pic, "http://host/junk.png"));
  EXPECT_FALSE(LoadPictureFromWeb(pic, "http://host/junk"));
  EXPECT_EQ(pic.GetWidth(), 4); // failures keep what was loaded
  TURLLoaderScope NoLoader(nullptr);
  TPicture none;
  EXPECT_FALSE(LoadPictureFromWeb(none, "http://host/a.png"));
  EXPECT_EQ(none.GetGraphic(), nullptr);
}

TEST(EntitySupportPictures, HimetricToScreenPixels) {
  // 2540 himetric units make one inch, so at 96 dots per inch 5080 gives 192. One unit is about
  // 0.04 pixel and rounds to 0.
  EXPECT_EQ(HimetricToPixels(2540, 5080, 96), (TPoint{96, 192}));
  EXPECT_EQ(HimetricToPixels(0, 1, 96), (TPoint{0, 0}));
}

TEST(EntitySupportPictures, ImageExportModeRule) {
  // X and Y are perpendicular, X and D are not: their dot product is 2*1 + 0*1 = 2. With the
  // second argument 0, mode 1 needs perpendicular directions and a true last argument; otherwise
  // the answer is 2.
  const TFPoint O{0, 0, 0}, X{2, 0, 0}, Y{0, 3, 0}, D{1, 1, 0};
  EXPECT_EQ(GetImageExportModeOf(true, -1, O, D, D, false), 0);
  EXPECT_EQ(GetImageExportModeOf(false, -1, O, D, D, false), 1);
  EXPECT_EQ(GetImageExportModeOf(false, 0, O, X, Y, true), 1);
  EXPECT_EQ(GetImageExportModeOf(false, 0, O, Y, TFPoint{-2, 0, 0}, true), 1);
  EXPECT_EQ(GetImageExportModeOf(false, 0, O, X, Y, false), 2);
  EXPECT_EQ(GetImageExportModeOf(false, 0, O, X, D, true), 2);
}

#include "fonts/kvBitmap.h"

TEST(EntitySupportPictures, ReducedEngineBitmapSizes) {
  TBitmap source(100, 30, pf24bit);
  auto by4 = CreateReducedBitmap(source, 4);
  ASSERT_TRUE(by4);
  EXPECT_EQ(by4->GetWidth(), 25);
  // 30 / 4 = 7.5 is rounded down, as is 30 / 8 = 3.75 below.
  EXPECT_EQ(by4->GetHeight(), 7);
  auto by8 = CreateReducedBitmap(source, 8);
  ASSERT_TRUE(by8);
  EXPECT_EQ(by8->GetWidth(), 12);
  EXPECT_EQ(by8->GetHeight(), 3);
  TBitmap thin(3, 2, pf24bit);
  auto tiny = CreateReducedBitmap(thin, 8);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->GetWidth(), 1);
  EXPECT_EQ(tiny->GetHeight(), 1);
  TBitmap empty;
  EXPECT_FALSE(CreateReducedBitmap(empty, 4));
}
