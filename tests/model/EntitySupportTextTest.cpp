/*
 * Checks the text helpers: special codes and the user replacement list, text angles, line type
 * names, path checks and the conversion of text into polylines. Most tests are tables of inputs
 * and expected results. The replacement list and the glyph cache are shared by the whole process,
 * so the tests that use them clear or release them afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/kvStringLists.h"
#include "model/DXFLinks.h"
#include "model/kvEntitySupportText.h"

TEST(EntitySupportText, SpecialCodesAnyCase) {
  // Degree and plus-minus come out as UTF-8 bytes, while the diameter code becomes the spelled-out
  // escape \U+2205. The literal after \xB1 is split because a hex escape would otherwise swallow
  // the following 0.
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"%%D", "\xC2\xB0"},
      {"45%%d", "45\xC2\xB0"},
      {"%%p0.5", "\xC2\xB1"
                 "0.5"},
      {"%%c20", "\\U+2205"
                "20"},
      {"%%C%%P%%d", "\\U+2205\xC2\xB1\xC2\xB0"},
      {"%%u stays", "%%u stays"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Old content shows that the result is overwritten, even when the input is empty.
    std::string r = "old";
    ReplaceTextSpecialCodes(c.In, r);
    EXPECT_EQ(r, c.Out) << c.In;
  }
}

TEST(EntitySupportText, ReplacementListRunsFirst) {
  DXFConvInitialization();
  TkvStringList* list = GetTextReplacementList();
  ASSERT_NE(list, nullptr);
  list->Add("$DIA=%%c");
  list->Add("no equals sign");
  list->Add("MM=mm=x");
  std::string r;
  // Names match in any letter case and an entry splits at its first equals sign. The text becomes
  // "%%c10 mm=x", and then %%c turns into the diameter escape. The entry without an equals sign
  // has no effect.
  ReplaceTextSpecialCodes("$dia10 MM", r);
  // The list outlives the test, so it is emptied before the check.
  list->Clear();
  EXPECT_EQ(r, "\\U+2205"
               "10 mm=x");
}

TEST(EntitySupportText, NormalizeTextAngleTable) {
  struct {
    int32_t Has;
    // With 1 as the first argument, angles above 90 and up to 270 are turned by 180 to keep text
    // readable: 270 gives 90, while 90 and 271 stay. The 0 and -1 rows give 0 whatever the angle.
    double In, Out;
  } cases[] = {{1, 135, 315}, {1, 200, 20}, {0, 135, 0},   {-1, 30, 0}, {1, 90, 90},
               {1, 180, 0},   {1, 270, 90}, {1, 271, 271}, {1, 45, 45}, {1, 179.5, 359.5}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NormalizeTextAngle(c.Has, c.In), c.Out) << c.Has << " " << c.In;
}

TEST(EntitySupportText, LineTypeNamesAndSmallHelpers) {
  struct {
    const char* In;
    const char* Out;
    bool Result;
  } names[] = {{"bylayer", "BYLAYER", true}, {"Continuous", "CONTINUOUS", true},
               {"ByBlock", "BYBLOCK", true}, {"", "", false},
               {"DASHED", "DASHED", false},  {"bylayerx", "bylayerx", false}};
  // A known name is matched as a whole in any case and rewritten in capitals; any other string is
  // left untouched.
  for (const auto& n : names) {
    std::string s = n.In;
    EXPECT_EQ(NormalizeLineTypeName(s), n.Result) << n.In;
    EXPECT_EQ(s, n.Out);
  }
  // Positions start at 1, and 0 means not found.
  EXPECT_EQ(PosOfChar("ab\xC2\xB0x", u'x'), 4); // counted in characters, not bytes
  EXPECT_EQ(PosOfChar("abc", u'z'), 0);
  // The low three bits hold the kind: 0x26 & 7 = 6.
  EXPECT_EQ(GetDimensionKind(0x20 | 6), 6);
  EXPECT_EQ(GetDimensionKind(0xFF), 7);
  EXPECT_EQ(IndexOfString("b", {"a", "b", "c"}, 2), 1);
  // "c" sits at index 2, beyond the limit of 1 given as the last argument.
  EXPECT_EQ(IndexOfString("c", {"a", "b", "c"}, 1), -1);
}

TEST(EntitySupportText, WebPathsAndLocalFiles) {
  EXPECT_TRUE(IsWebPath("www.example.com/a.png"));
  EXPECT_TRUE(IsWebPath("HTTP://host/a.png"));
  EXPECT_FALSE(IsWebPath("images/www.example.com/a.png"));
  EXPECT_FALSE(IsWebPath("c:\\pics\\http://x"));
  EXPECT_FALSE(IsWebPath("https://host/a.png")); // the secure scheme is not a web path here
  EXPECT_FALSE(IsLocalFileExists("//server/share/a.dxf"));
  EXPECT_FALSE(IsLocalFileExists("\\\\server\\share\\a.dxf"));
  EXPECT_TRUE(IsLocalFileExists(std::string(KV_TEST_DATA_DIR) + "/platform/rgb24.bmp"));
  EXPECT_FALSE(IsLocalFileExists(std::string(KV_TEST_DATA_DIR) + "/platform/missing.bmp"));
}

#include "fonts/TTFGlyphCache.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"

TEST(EntitySupportText, TextPolylinesBySHXStrokesOrGlyphOutlines) {
  TkvDXFConverter* doc = TkvDXFConverter::New();
  TkvPolyPolyline list;
  TkvTextPolylineSource text;
  text.Text = "H";
  text.FontName = "DejaVu Sans";
  text.WinFont = false;
  int32_t codePage = -1;
  bool giveStroke = true;
  // The callback stands in for the SHX stroke source; giveStroke lets one document go through both
  // the stroke path and the outline path.
  text.SHXLines = [&](TkvSHXFontList* AFonts, int32_t ACodePage, TkvPolyPolyline& AList) {
    EXPECT_EQ(AFonts, doc->GetSHXFonts());
    codePage = ACodePage;
    if (giveStroke) AList.push_back({{0, 0, 0}, {1, 0, 0}});
  };
  doc->SetUseSHXFonts(true);
  doc->SetCodePage(1251);
  // The result names the source used: 1 for SHX strokes, 2 for glyph outlines, 0 for nothing.
  EXPECT_EQ(GetTextPolylines(doc, text, list), 1);
  EXPECT_EQ(codePage, 1251);
  EXPECT_EQ(list.size(), 1u);

  // No strokes and no cached face: nothing; with the face cached: its outlines.
  giveStroke = false;
  list.clear();
  TkvContainerOfTextGlyphs& cache = GetTextGlyphs();
  cache.Reference();
  // Another test in the same process may have cached the face already, and then the empty result
  // cannot be expected.
  if (cache.IndexOf("DejaVu Sans", 0) < 0) {
    EXPECT_EQ(GetTextPolylines(doc, text, list), 0);
  }
  ASSERT_NE(cache.FindOrAdd("DejaVu Sans", 0, 1), nullptr);
  text.Matrix = MakeScaleMatrix(0.001, 0.001, 1);
  EXPECT_EQ(GetTextPolylines(doc, text, list), 2);
  EXPECT_GE(list.size(), 1u); // "H" is one closed contour
  cache.Release();
  EXPECT_EQ(GetTextPolylines(nullptr, text, list), 0);
  doc->Release();
}
