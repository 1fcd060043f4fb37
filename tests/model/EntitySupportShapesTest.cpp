/*
 * Checks the engine's own SHX shape file: that it equals what AddEngineShapes builds, that its
 * shapes draw, and that its folder joins the font search paths once. The first test ties the
 * shipped file to the code, so a change to AddEngineShapes needs a regenerated file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "fonts/SHXFont.h"
#include "fonts/SHXFontList.h"
#include "foundation/kvConsts.h"
#include "model/kvEntitySupportShapes.h"
#include "platform/Paths.h"
#include "platform/SettingScope.h"
#include "platform/Streams.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& APath) {
  TMemoryStream S;
  S.LoadFromFile(APath);
  return S.GetData();
}

} // namespace

TEST(EntitySupportShapes, ShippedFileMatchesTheShapes) {
  const std::string folder = GetEngineShapesFolder();
  ASSERT_FALSE(folder.empty());
  const std::string dir = std::string(KV_TEST_OUTPUT_DIR) + "/shapes_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string generated = dir + "/kvShapes.shx";
  // The font is not loaded from this path; its content comes from AddEngineShapes, and SaveAs then
  // creates the file.
  TkvSHXFont font(generated);
  AddEngineShapes(font);
  font.SaveAs(generated);
  EXPECT_EQ(FileBytes(folder + EngineShapesFileName), FileBytes(generated))
      << "regenerate src/model/resources/kvShapes.shx from AddEngineShapes";
  std::filesystem::remove_all(dir);
}

TEST(EntitySupportShapes, EveryLineTypeShapeDraws) {
  TkvSHXFont font(GetEngineShapesFolder() + EngineShapesFileName);
  ASSERT_TRUE(font.Load());
  EXPECT_TRUE(font.GetIsShape());
  for (uint16_t n : {2, 3, 4, 5, 8, 9, 10, 11, 13}) {
    TkvSHXPointList strokes;
    double x = 0, y = 0, scale = 1;
    EXPECT_TRUE(font.DrawShape(n, x, y, strokes, false, scale)) << n;
    // Two points are the least that can form a visible stroke.
    EXPECT_GE(strokes.size(), 2u) << n;
  }
}

TEST(EntitySupportShapes, FolderGoesOnTheSearchPathOnce) {
  // The scope puts the global search path back when the test ends, so the added folder does not
  // reach other tests.
  TSettingScope<std::string> Paths(SHXSearchPaths, "/a;/b");
  TkvSHXFontList fonts("/a;", "simplex.shx");
  ASSERT_TRUE(AddEngineShapesToSearchPath(&fonts));
  ASSERT_TRUE(AddEngineShapesToSearchPath(&fonts));
  const std::string folder = GetEngineShapesFolder();
  // A separator is inserted after "/b", and the second call adds nothing. The font list keeps its
  // own path, which is checked separately.
  EXPECT_EQ(SHXSearchPaths, "/a;/b;" + folder);
  EXPECT_EQ(std::count(fonts.GetSearchPath().begin(), fonts.GetSearchPath().end(), folder), 1);
}
