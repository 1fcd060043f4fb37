#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SHXTestFonts.h"
#include "fonts/SHXFileCache.h"
#include "fonts/SHXFontList.h"
#include "fonts/SHXText.h"
#include "foundation/kvConsts.h"
#include "platform/Text.h"

using namespace shxtest;

namespace {

// Fonts in a folder of their own; file names on disk are lower case, the list asks in upper case.
struct ListFolder {
  std::string Dir;
  ListFolder() {
    Dir = OutputDir() + "/list";
    std::filesystem::create_directories(Dir);
    auto put = [&](const std::string& name, const Bytes& data) { WriteFont("list/" + name, data); };
    put("simplex.shx", NormSHX({{0, "Simplex", {10, 3, 0}},
                                {10, "", {2, 8, 0, uint8_t(-16), 0}},
                                {32, "", {2, 8, 6, 0, 0}},
                                {63, "", {8, 2, 10, 2, 8, 4, uint8_t(-10), 0}},
                                {65, "", {8, 3, 10, 8, 3, uint8_t(-10), 2, 8, 2, 0, 0}},
                                {66, "", {8, 0, 10, 8, 5, uint8_t(-10), 2, 8, 2, 0, 0}}}));
    put("txt.shx", NormSHX({{0, "Txt", {6, 2, 0}}, {65, "", {8, 4, 6, 2, 8, 1, uint8_t(-6), 0}}}));
    put("noquestion.shx", NormSHX({{0, "NoQ", {8, 2, 0}}, {65, "", {0x10, 0}}}));
    put("bigf.shx", BigSHX({0, "Big", {20, 5, 0}}, {{0x81, 0x81}},
                           {{0x8141, "", {8, 10, 10, 2, 8, 0, uint8_t(-10), 0}}}));
    put("symbols.shx", NormSHX({{1, "box", {0x10, 0x14, 0}}, {2, "tri", {0x12, 0}}}));
    put("uni.shx", UnicodeSHX({0, "Uni", {8, 2, 0, 0, 0}}, {{0x4E01, "", {0x10, 0}}}));
  }
  std::string Upper() const {
    std::string u = Dir;
    std::transform(u.begin(), u.end(), u.begin(), ::toupper);
    return u;
  }
};

const ListFolder& Folder() {
  static ListFolder folder;
  return folder;
}

struct Drawn {
  TkvSHXPointList Poly;
  TkvFontParams Params;
};

} // namespace

TEST(SHXFontList, SearchPathAndDefaultFont) {
  const auto& f = Folder();
  TkvSHXFontList list("no-such-folder; " + f.Dir + " ;", "Simplex.shx");
  ASSERT_EQ(list.GetSearchPath().size(), 1u);
  EXPECT_EQ(list.GetSearchPath()[0], f.Upper() + "\\");
  EXPECT_EQ(list.GetDefaultFontPath(), f.Upper() + "\\SIMPLEX.SHX");
  TkvSHXFontList none("no-such-folder", "simplex.shx");
  EXPECT_TRUE(none.GetSearchPath().empty());
  EXPECT_TRUE(none.GetDefaultFontPath().empty());
  // A folder put first by the document, as written, is searched too.
  none.SearchPath().insert(none.SearchPath().begin(), f.Dir);
  PkvTextStyle s = none.AddStyle("S", "txt", "", false, false, false, 0, 1);
  EXPECT_TRUE(s->FontExists);
  // Nothing found and no default font: nothing is drawn.
  PkvTextStyle lost = none.AddStyle("L", "lost", "", false, false, false, 0, 1);
  EXPECT_TRUE(lost->FontPath.empty());
  Drawn d;
  EXPECT_FALSE(none.GetTextLinesByStyle(lost, "A", {}, 0, 0, d.Poly, d.Params));
  EXPECT_TRUE(d.Poly.empty());
}

// Lookups are remembered, but only as long as the folders and files they saw stay as they were.
TEST(SHXFontList, FontsAreLookedForAgainWhenTheFoldersChange) {
  TkvSHXFontList list("no-such-folder", "simplex.shx");
  EXPECT_FALSE(list.AddStyle("A", "txt", "", false, false, false, 0, 1)->FontExists);
  list.SearchPath().push_back(Folder().Dir);
  EXPECT_TRUE(list.AddStyle("B", "txt", "", false, false, false, 0, 1)->FontExists);
  // So is a font asked for by name that no file was read for.
  TkvSHXFontList named("no-such-folder", "simplex.shx");
  TkvFontParams e;
  EXPECT_FALSE(named.GetTextExtentByFontName("txt", "A", {}, 0, 0, false, e));
  EXPECT_FALSE(named.GetTextExtentByFontName("txt", "A", {}, 0, 0, false, e));
  named.SearchPath().push_back(Folder().Dir);
  EXPECT_TRUE(named.GetTextExtentByFontName("txt", "A", {}, 0, 0, false, e));
  EXPECT_GT(e.Above, 0);
  // A file that fails to read is missing for the process from then on: each run marks a file of its
  // own, so that repeated runs see a fresh one.
  static int Run = 0;
  const std::string Name = "broken" + std::to_string(Run++);
  std::filesystem::create_directories(OutputDir() + "/probe");
  WriteFont("probe/" + Name + ".shx", NormSHX({{0, "Broken", {8, 2, 0}}}));
  list.SearchPath().push_back(OutputDir() + "/probe");
  PkvTextStyle c = list.AddStyle("C", Name, "", false, false, false, 0, 1);
  EXPECT_TRUE(c->FontExists);
  MarkSHXFileMissing(c->FontPath);
  EXPECT_FALSE(list.AddStyle("D", Name, "", false, false, false, 0, 1)->FontExists);
}

TEST(SHXFontList, MissingFontFallsBackToTheDefaultOnce) {
  TkvSHXFontList list(Folder().Dir, "simplex.shx");
  PkvTextStyle a = list.AddStyle("Standard", "romans", "", false, false, false, 0, 1);
  PkvTextStyle b = list.AddStyle("Other", "ROMANS.SHX", "", false, false, false, 0, 1);
  EXPECT_FALSE(a->FontExists);
  EXPECT_EQ(a->Name, "STANDARD");
  EXPECT_EQ(a->FontPath, list.GetDefaultFontPath());
  EXPECT_EQ(a->FontIndex, b->FontIndex);
  ASSERT_EQ(list.GetMissedFonts().size(), 1u);
  EXPECT_EQ(list.GetMissedFonts()[0], "ROMANS.SHX");
  list.AddStyle("Tt", "arial.ttf", "", false, false, false, 0, 1);
  EXPECT_EQ(list.GetMissedFonts().size(), 1u); // only SHX names are reported

  Drawn d;
  ASSERT_TRUE(list.GetTextLinesByStyleName("standard", "AB", {}, 0, 0, d.Poly, d.Params));
  EXPECT_EQ(d.Params.Above, 10);
  EXPECT_EQ(d.Params.Below, 3);
  EXPECT_EQ(d.Params.Bottom, -3);
  EXPECT_EQ(d.Params.Top, 10);
  EXPECT_DOUBLE_EQ(d.Params.Right, 15); // advances 8 and 7
  EXPECT_EQ(d.Poly.size(), 8u);
  Drawn none;
  EXPECT_FALSE(list.GetTextLinesByStyleName("nostyle", "AB", {}, 0, 0, none.Poly, none.Params));
  EXPECT_TRUE(none.Poly.empty());
}

TEST(SHXFontList, StylesFindTheirFontsAndSubstitutes) {
  TkvSHXFontList list(Folder().Dir, "simplex.shx");
  list.SetSubstFonts({"ROMANC.SHX=txt.shx"});
  PkvTextStyle s = list.AddStyle("S", "romanc", "", false, false, false, 0, 1);
  EXPECT_TRUE(s->FontExists);
  EXPECT_EQ(s->FontPath, Folder().Upper() + "\\TXT.SHX");
  EXPECT_TRUE(list.GetMissedFonts().empty());
  // A full path that does not exist is searched for by its file name.
  PkvTextStyle p = list.AddStyle("P", "C:\\Fonts\\Txt.shx", "", false, false, false, 0, 1);
  EXPECT_TRUE(p->FontExists);
  EXPECT_EQ(p->FontIndex, s->FontIndex);
  PkvTextStyle full = list.AddStyle("F", Folder().Dir + "/txt.shx", "", false, false, false, 0, 1);
  EXPECT_TRUE(full->FontExists);
  Drawn d;
  ASSERT_TRUE(list.GetTextLinesByStyle(s, "A", {}, 0, 0, d.Poly, d.Params));
  EXPECT_EQ(d.Params.Above, 6);
  EXPECT_DOUBLE_EQ(d.Params.Right, 5);
}

TEST(SHXFontList, FontNamesAreRegisteredOnce) {
  TkvSHXFontList list(Folder().Dir, "simplex.shx");
  Drawn d;
  ASSERT_TRUE(list.GetTextLinesByFontName("txt", "A", {}, 0, 0, false, d.Poly, d.Params));
  int count = list.GetFontCount();
  for (const char* name : {"txt", "TXT.SHX", "Txt"}) {
    TkvFontParams e;
    ASSERT_TRUE(list.GetTextExtentByFontName(name, "A", {}, 0, 0, false, e)) << name;
    EXPECT_DOUBLE_EQ(e.Width, 5) << name;
  }
  EXPECT_EQ(list.GetFontCount(), count);
  EXPECT_EQ(list.FindSHXFontIndex("txt"), list.FindSHXFontIndex("TXT.SHX"));
  // An unknown name draws with the default font.
  ASSERT_TRUE(list.GetTextLinesByFontName("nosuch", "A", {}, 0, 0, false, d.Poly, d.Params));
  EXPECT_EQ(d.Params.Above, 10);
  EXPECT_FALSE(list.ResolveStyleFonts(nullptr, "txt"));
  EXPECT_TRUE(list.ResolveStyleFonts(nullptr, "uni"));
}

TEST(SHXFontList, MeasuringTexts) {
  TkvSHXFontList list(Folder().Dir, "simplex.shx");
  PkvTextStyle s = list.AddStyle("S", "simplex", "", false, false, false, 0, 1);
  PkvTextStyle noq = list.AddStyle("N", "noquestion", "", false, false, false, 0, 1);
  PkvTextStyle v = list.AddStyle("V", "simplex", "", true, false, false, 0, 1);
  struct Case {
    PkvTextStyle Style;
    std::string Text;
    uint8_t Styles;
    double Left, Right, Width, Bottom, Top, After;
  } cases[] = {
      // A: drawn 0..6, advance 8; B: drawn 0..5, advance 7.
      {s, "A", 0, 0, 6, 8, 0, 10, 8},
      {s, "AB", 0, 0, 13, 13, 0, 10, 15},
      // Unknown characters are measured as "?" (drawn 0..2, advance 6).
      {s, "AZ", 0, 0, 10, 10, 0, 10, 14},
      // Leading and trailing spaces count with their advance.
      {s, " A ", 0, 0, 20, 20, 0, 10, 20},
      {s, "A", kSHXStyleUnderline | kSHXStyleStrikeOut, 0, 6, 8, -2, 12, 8},
      // Nothing drawable: an empty box.
      {noq, "ZZ", 0, 0, 0, 0, 0, 0, 0},
      // Vertical: the line-feed-like advance is summed downwards.
      {v, "\n\n", 0, 0, 0, 0, -32, 0, 0},
  };
  for (const auto& c : cases) {
    TkvFontParams p;
    ASSERT_TRUE(list.GetTextExtentByStyle(c.Style, c.Text, {}, 0, c.Styles, p)) << c.Text;
    EXPECT_DOUBLE_EQ(p.Left, c.Left) << c.Text;
    EXPECT_DOUBLE_EQ(p.Right, c.Right) << c.Text;
    EXPECT_DOUBLE_EQ(p.Bottom, c.Bottom) << c.Text;
    EXPECT_DOUBLE_EQ(p.Top, c.Top) << c.Text;
    EXPECT_DOUBLE_EQ(p.Height, c.Top - c.Bottom) << c.Text;
    EXPECT_DOUBLE_EQ(p.Width, c.Width) << c.Text;
    EXPECT_DOUBLE_EQ(p.After, c.After) << c.Text;
  }
  // "?" stands in with its own strokes and advance.
  Drawn d;
  ASSERT_TRUE(list.GetTextLinesByStyle(s, "Z", {}, 0, 0, d.Poly, d.Params));
  EXPECT_DOUBLE_EQ(d.Params.Right, 6);
  ASSERT_EQ(d.Poly.size(), 3u);
  EXPECT_DOUBLE_EQ(d.Poly[1].X, 2);
  EXPECT_DOUBLE_EQ(d.Poly[1].Y, 10);
  // The line feed is measured downwards.
  EXPECT_DOUBLE_EQ(list.GetFont(s->FontIndex)->LineFeed(), 16);
}

TEST(SHXFontList, BigFontTextScalesPrimaryCharacters) {
  TkvSHXFontList list(Folder().Dir, "simplex.shx");
  PkvTextStyle s = list.AddStyle("Asian", "simplex", "bigf", false, false, false, 0, 1);
  ASSERT_GE(s->BigFontIndex, 0);
  EXPECT_EQ(s->BigFontPath, Folder().Upper() + "\\BIGF.SHX");
  Drawn d;
  ASSERT_TRUE(list.GetTextLinesByStyle(s,
                                       "\x81\x41"
                                       "A",
                                       {}, 0, 0, d.Poly, d.Params));
  // The big character advances 10; "A" is scaled by 20 / 10.
  EXPECT_DOUBLE_EQ(d.Params.Above, 20);
  EXPECT_DOUBLE_EQ(d.Params.Below, 5);
  EXPECT_DOUBLE_EQ(d.Params.Right, 10 + 2 * 8);
  ASSERT_EQ(d.Poly.size(), 3u + 4u);
  EXPECT_DOUBLE_EQ(d.Poly[4].X, 10 + 2 * 3);
  EXPECT_DOUBLE_EQ(d.Poly[4].Y, 20);
  TkvFontParams p;
  ASSERT_TRUE(list.GetTextExtentByStyle(s,
                                        "\x81\x41"
                                        "A",
                                        {}, 0, 0, p));
  EXPECT_DOUBLE_EQ(p.Top, 20);
  EXPECT_DOUBLE_EQ(p.Width, 10 + 2 * 6);
  // Without big-font codes the primary font is not scaled.
  Drawn plain;
  ASSERT_TRUE(list.GetTextLinesByStyle(s, "A", {}, 0, 0, plain.Poly, plain.Params));
  EXPECT_DOUBLE_EQ(plain.Params.Right, 8);
  EXPECT_DOUBLE_EQ(plain.Params.Above, 10);
  // Wide text whose characters are big-font codes already.
  Drawn wide;
  ASSERT_TRUE(list.GetTextLinesByStyle(s, "", u"\x8141", 0, 0, wide.Poly, wide.Params));
  EXPECT_DOUBLE_EQ(wide.Params.Right, 10);
}

TEST(SHXFontList, ShapeFilesAreSearchedByName) {
  TkvSHXFontList list(Folder().Dir, "simplex.shx");
  // The file is loaded by a text style first; the shape-file style still finds its shapes.
  list.AddStyle("Symbols", "symbols.shx", "", false, false, false, 0, 1);
  list.AddStyle("", "symbols.shx", "", false, false, false, 0, 1);
  list.AddStyle("", "symbols.shx", "", false, false, false, 0, 1);
  uint16_t number = 0;
  std::string path;
  ASSERT_TRUE(list.FindShape(number, "Tri", path));
  EXPECT_EQ(number, 2);
  EXPECT_EQ(path, Folder().Upper() + "\\SYMBOLS.SHX");
  EXPECT_FALSE(list.FindShape(number, "circle", path));
}

TEST(SHXFontList, WideTextGoesThroughTheCodePage) {
  if (!IsCodePageSupported(932)) GTEST_SKIP() << "code page 932 is not available";
  const std::string dir = Folder().Dir; // creates the folder the font goes into
  WriteFont("list/jis.shx", BigSHX({0, "Jis", {20, 5, 0}}, {{0x82, 0x82}},
                                   {{0x82A0, "", {8, 10, 10, 2, 8, 0, uint8_t(-10), 0}}}));
  TkvSHXFontList list(dir, "simplex.shx");
  PkvTextStyle s = list.AddStyle("J", "simplex", "jis", false, false, false, 0, 1);
  EXPECT_FALSE(list.ResolveStyleFonts(s, ""));
  Drawn d;
  // HIRAGANA A is 0x82 0xA0 in code page 932; "é" is not in the code page and shows "?".
  ASSERT_TRUE(list.GetTextLinesByStyle(s, "", u"\u3042A\u00e9", 932, 0, d.Poly, d.Params));
  EXPECT_DOUBLE_EQ(d.Params.Above, 20);
  EXPECT_DOUBLE_EQ(d.Params.Right, 10 + 2 * 8 + 2 * 6);
}
