/*
 * Checks how TkvSHXFont reads, looks up, draws and saves SHX files, mainly with fonts that the
 * tests assemble byte by byte and write to disk first. A typical test builds the bytes with
 * NormSHX, BigSHX or UnicodeSHX, sometimes damages them, and calls Load before it asks for
 * metrics, indexes or strokes. The round trip goes the other way, from point lists through SaveAs
 * into a second font. A failed load is remembered by path for the whole process, so a path that
 * failed once cannot serve for a good file later.
 */
#include <gtest/gtest.h>

#include "SHXTestFonts.h"
#include "fonts/SHXFont.h"
#include "platform/Streams.h"

using namespace shxtest;

namespace {

// Shape number 0 carries the font information instead of a character: a name, then metric bytes
// whose count and meaning depend on the kind of file. A normal file without this record loads as a
// shape file, as the "box" and "Diamond" test shows.
ShapeDef Info(const std::string& name, Bytes tail) {
  return {0, name, std::move(tail)};
}

} // namespace

// The header must match in case and reach the end of the version number, while text after that is
// ignored.
TEST(SHXFont, HeaderTextDecidesTheKind) {
  struct Case {
    std::string Head;
    bool Ok;
    TkvSHXKinds Kind;
  } cases[] = {
      {"AutoCAD-86 shapes 1.1 and more", true, tkNormSHX},
      {"AutoCAD-86 shapes 1.0", true, tkNormSHX},
      {"AutoCAD-86 bigfont 1.0\r\n", true, tkBigSHX},
      {"AutoCAD-86 unifont 1.0", true, tkUnicodeSHX},
      {"autocad-86 shapes 1.0", false, tkUndefined},
      {"AutoCAD-86 shapes 1.", false, tkUndefined},
      {"", false, tkUndefined},
  };
  for (const auto& c : cases) {
    TStringStream s(c.Head);
    // Starts as a real kind, so the last check also proves that a refused header sets tkUndefined
    // instead of leaving the variable alone.
    TkvSHXKinds kind = tkNormSHX;
    EXPECT_EQ(ReadSHXKind(s, kind), c.Ok) << c.Head;
    EXPECT_EQ(kind, c.Kind) << c.Head;
  }
}

TEST(SHXFont, EveryKindLoadsWithItsMetrics) {
  // Normal font: above 21, below 7, modes 2.
  auto norm =
      WriteFont("kinds_norm.shx", NormSHX({Info("Test font", {21, 7, 2, 0}), {65, "", {0x14, 0}}}));
  TkvSHXFont n(norm);
  ASSERT_TRUE(n.Load());
  EXPECT_EQ(n.GetKind(), tkNormSHX);
  EXPECT_FALSE(n.GetIsShape());
  EXPECT_EQ(n.GetAbove(), 21);
  EXPECT_EQ(n.GetBelow(), 7);
  EXPECT_EQ(n.GetModes(), 2);
  // The information record counts as a shape and takes position 0, so the file holds 2 and
  // character 65 sits at 1.
  EXPECT_EQ(n.GetNumChars(), 2);
  EXPECT_EQ(n.FindShapeIndex(65), 1);
  EXPECT_EQ(n.GetShapes()[0].ShapeName, "Test font");

  // The newer header loads the same way.
  auto norm11 =
      WriteFont("kinds_norm11.shx",
                NormSHX({Info("F", {9, 3, 0, 0}), {65, "", {0x14, 0}}}, "AutoCAD-86 shapes 1.1"));
  TkvSHXFont n11(norm11);
  ASSERT_TRUE(n11.Load());
  EXPECT_EQ(n11.GetKind(), tkNormSHX);
  EXPECT_EQ(n11.GetAbove(), 9);

  // The shapes are passed as 0x8141 before 0x8140, so the index checks below would notice a lost
  // sort. Four bytes follow the name, one less than in the extended font further down, and the
  // first two are therefore Above and Below.
  auto big = WriteFont("kinds_big.shx", BigSHX(Info("Big", {12, 4, 0, 0}), {{0x81, 0x9F}},
                                               {{0x8141, "", {0x10, 0}}, {0x8140, "", {0}}}));
  TkvSHXFont b(big);
  ASSERT_TRUE(b.Load());
  EXPECT_EQ(b.GetKind(), tkBigSHX);
  EXPECT_FALSE(b.GetExtndBig());
  EXPECT_EQ(b.GetAbove(), 12);
  EXPECT_EQ(b.GetBelow(), 4);
  EXPECT_EQ(b.GetNumChars(), 3);
  EXPECT_EQ(b.FindShapeIndex(0x8140), 1); // sorted by number, the information first
  EXPECT_EQ(b.FindShapeIndex(0x8141), 2);
  // A lead byte only has to lie in a declared range, here 0x81 to 0x9F. A double-byte code also
  // needs a shape: 0x8142 has a valid lead byte but no definition.
  EXPECT_TRUE(b.IsLeadByte(0x81));
  EXPECT_FALSE(b.IsLeadByte(0xA0));
  EXPECT_TRUE(b.IsDoubleByteCode(0x81, 0x41));
  EXPECT_FALSE(b.IsDoubleByteCode(0x81, 0x42));
  EXPECT_FALSE(b.IsDoubleByteCode(uint16_t(0x4141)));

  // Exactly five bytes after the name: an extended big font, Above and Below stay 0.
  auto ext = WriteFont("kinds_ext.shx", BigSHX(Info("Ext", {24, 0, 5, 26, 0}), {{0x81, 0x82}}, {}));
  TkvSHXFont e(ext);
  ASSERT_TRUE(e.Load());
  EXPECT_TRUE(e.GetExtndBig());
  // With the tail {24, 0, 5, 26, 0} the height is the first byte, the modes the third and the
  // width the fourth.
  EXPECT_EQ(e.GetCharHeight(), 24);
  EXPECT_EQ(e.GetModes(), 5);
  EXPECT_EQ(e.GetCharWidth(), 26);
  EXPECT_EQ(e.GetAbove(), 0);
  EXPECT_EQ(e.GetBelow(), 0);

  // Five bytes after the name are the normal layout for this kind: above, below, modes, then the
  // values behind GetEncoding and GetEmbtype.
  auto uni = WriteFont("kinds_uni.shx", UnicodeSHX(Info("Uni", {30, 10, 0, 1, 2}),
                                                   {{0x4E01, "", {0x10, 0}}, {65, "", {0}}}));
  TkvSHXFont u(uni);
  ASSERT_TRUE(u.Load());
  EXPECT_EQ(u.GetKind(), tkUnicodeSHX);
  EXPECT_EQ(u.GetAbove(), 30);
  EXPECT_EQ(u.GetBelow(), 10);
  EXPECT_EQ(u.GetEncoding(), 1);
  EXPECT_EQ(u.GetEmbtype(), 2);
  EXPECT_GE(u.FindShapeIndex(0x4E01), 0);
  EXPECT_GE(u.FindShapeIndex(65), 0);
  EXPECT_EQ(u.FindShapeIndex(66), -1);
}

TEST(SHXFont, ShapeFileNamesAreUpperCasedAndFound) {
  auto path = WriteFont("shapefile.shx", NormSHX({{1, "box", {0x10, 0}}, {2, "Diamond", {0}}}));
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  EXPECT_TRUE(f.GetIsShape());
  EXPECT_EQ(f.GetAbove(), 0);
  EXPECT_EQ(f.GetBelow(), 0);
  // FindShapeByName works in both directions. A name that is filled in is looked up without regard
  // to case and sets the number, while an empty name is filled in from the number.
  uint16_t number = 0;
  std::string name = "diamond";
  EXPECT_TRUE(f.FindShapeByName(number, name));
  EXPECT_EQ(number, 2);
  std::string back;
  number = 1;
  EXPECT_TRUE(f.FindShapeByName(number, back));
  EXPECT_EQ(back, "BOX");
  name = "circle";
  EXPECT_FALSE(f.FindShapeByName(number, name));
}

TEST(SHXFont, NormalFontLookupLimits) {
  // The information takes position 0 and codes 1000 to 1253 take 1 to 254. Code 1 (i = 254)
  // therefore lands at position 255 and code 45 (i = 298) at 299.
  std::vector<ShapeDef> shapes{Info("F", {10, 2, 0, 0})};
  // 300 records: the ones past position 255 must still be found by their codes.
  for (int i = 0; i < 299; ++i)
    shapes.push_back({uint16_t(i < 254 ? 1000 + i : i - 253), "", {0x10, 0}});
  auto path = WriteFont("many.shx", NormSHX(shapes));
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.GetNumChars(), 300);
  // Code 0 is not a character, although the information record is stored at position 0.
  EXPECT_EQ(f.FindShapeIndex(0), -1);
  EXPECT_EQ(f.FindShapeIndex(1000), -1); // above 255: never in a normal font
  EXPECT_EQ(f.FindShapeIndex(1), 255);
  EXPECT_EQ(f.FindShapeIndex(2), 256);
  EXPECT_EQ(f.FindShapeIndex(45), 300 - 1);
  EXPECT_EQ(f.FindShapeIndex(46), -1);
  double x = 0, y = 0, s = 1;
  TkvSHXPointList pts;
  EXPECT_TRUE(f.DrawShape(45, x, y, pts, false, s));
  EXPECT_DOUBLE_EQ(x, 1);
}

TEST(SHXFont, BigFontSkipsEmptySlotsAndKeepsSixtyFourRanges) {
  std::vector<Range> ranges;
  // Each range is one lead byte wide, from 0x80 to 0xC5. The 64 that are kept end at 0xBF, so
  // 0xC541 belongs to a range that is dropped and its shape must still be found by number.
  for (int i = 0; i < 70; ++i)
    ranges.push_back({uint16_t(0x80 + i), uint16_t(0x80 + i)});
  auto path = WriteFont("bigslots.shx", BigSHX(Info("B", {8, 2, 0}), ranges,
                                               {{0x8041, "", {0x10, 0}}, {0xC541, "", {0}}}, 3));
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.GetNumChars(), 3); // the information and two shapes; empty slots do not count
  EXPECT_EQ(f.GetNBigFontRanges(), 64);
  EXPECT_TRUE(f.IsLeadByte(0x80 + 63));
  EXPECT_FALSE(f.IsLeadByte(0x80 + 64)); // declared, but beyond what is kept
  EXPECT_GE(f.FindShapeIndex(0x8041), 0);
  EXPECT_GE(f.FindShapeIndex(0xC541), 0); // the index was found after all 70 ranges
}

TEST(SHXFont, BadFilesNeverReadOutOfBounds) {
  // Font information shorter than its header: the missing bytes count as 0.
  auto shortInfo =
      WriteFont(FreshName("short_info.shx"), NormSHX({Info("F", {5}), {65, "", {0x10}}}));
  TkvSHXFont a(shortInfo);
  ASSERT_TRUE(a.Load());
  EXPECT_EQ(a.GetAbove(), 5);
  EXPECT_EQ(a.GetBelow(), 0);

  // A name without its zero: cut where the definition ends, no byte code.
  Bytes noZero = NormSHX({Info("F", {5, 1, 0}), {65, "ABC", {}}});
  // Three bytes follow the last definition in the file, so the fourth from the end is the zero
  // that closes "ABC". With 'D' in its place the whole definition reads as a name, and drawing
  // gives just the pen-up start point.
  noZero[noZero.size() - 3 - 1] = 'D'; // overwrite the name's zero
  auto noZeroPath = WriteFont(FreshName("no_zero.shx"), noZero);
  TkvSHXFont b(noZeroPath);
  ASSERT_TRUE(b.Load());
  double x = 0, y = 0, s = 1;
  TkvSHXPointList pts;
  EXPECT_TRUE(b.DrawShape(65, x, y, pts, false, s));
  EXPECT_EQ(pts.size(), 1u);

  // A truncated index, a file shorter than a header, and a definition past the end.
  Bytes truncated = NormSHX({Info("F", {5, 1, 0}), {65, "", {0x10, 0}}});
  truncated.resize(33);
  auto truncPath = WriteFont(FreshName("truncated.shx"), truncated);
  TkvSHXFont c(truncPath);
  EXPECT_FALSE(c.Load());
  EXPECT_FALSE(c.GetLoaded());
  EXPECT_EQ(c.FindShapeIndex(65), -1);

  auto tiny = WriteFont(FreshName("tiny.shx"), Header("AutoCAD"));
  TkvSHXFont d(tiny);
  // Load returns true here although nothing was loaded, so its result alone does not tell whether
  // the font can be used. Check GetLoaded as well, as the mutation test does.
  EXPECT_TRUE(d.Load());
  EXPECT_FALSE(d.GetLoaded());

  Bytes big = BigSHX(Info("B", {8, 2, 0}), {{0x81, 0x81}}, {{0x8141, "", {0x10, 0}}});
  big.resize(big.size() - 2); // the last definition runs past the end
  auto bigPath = WriteFont(FreshName("big_cut.shx"), big);
  TkvSHXFont e(bigPath);
  // Loading does not fail over one definition that is cut short. It shows only when that shape is
  // drawn: DrawShape returns false and adds no points.
  ASSERT_TRUE(e.Load());
  x = y = 0;
  s = 1;
  pts.clear();
  EXPECT_FALSE(e.DrawShape(0x8141, x, y, pts, false, s));
  EXPECT_TRUE(pts.empty());

  Bytes uni = UnicodeSHX(Info("U", {8, 2, 0, 0, 0}), {{65, "", {0x10, 0}}});
  // The shape count sits in bytes 25 and 26. Load has to give up when the file cannot hold that
  // many records.
  uni[25] = 0xFF; // claims 65535 shapes
  uni[26] = 0xFF;
  auto uniPath = WriteFont(FreshName("uni_count.shx"), uni);
  TkvSHXFont g(uniPath);
  EXPECT_FALSE(g.Load());
}

TEST(SHXFont, FailureIsRememberedForTheProcess) {
  Bytes good = NormSHX({Info("F", {5, 1, 0}), {65, "", {0x10, 0}}});
  Bytes bad = good;
  bad.resize(31);
  auto path = WriteFont("remembered.shx", bad);
  TkvSHXFont f(path);
  EXPECT_FALSE(f.Load());
  // A valid file now lies at the same path, yet Load and SHXFileExists still answer from the
  // remembered failure. A font file repaired while the process runs is not picked up.
  WriteFont("remembered.shx", good);
  EXPECT_FALSE(f.Load());
  EXPECT_FALSE(SHXFileExists(path));
  MarkSHXFileMissing(path + ".never-asked"); // an uncached path stays uncached
  EXPECT_FALSE(SHXFileExists(path + ".never-asked"));
  EXPECT_TRUE(SHXFolderExists(OutputDir()));
  EXPECT_FALSE(SHXFolderExists(OutputDir() + "/no-such-folder"));
  TkvSHXFont missing(OutputDir() + "/no-such-font.shx");
  EXPECT_FALSE(missing.Load());
}

TEST(SHXFont, AddNewShapeSaveAsLoadRoundTrip) {
  TkvSHXFont f(OutputDir() + "/unused.shx");
  // The last point is a pen-up move to (12, 0), so the pen ends two units to the right of the
  // square. Such a move must survive saving like a stroke.
  TkvSHXPointList square{{0, 0, 0, false}, {10, 0, 0, true}, {10, 10, 0, true},
                         {0, 10, 0, true}, {0, 0, 0, true},  {12, 0, 0, false}};
  // Bulge 1 between (2, 0) and (6, 0) is a half circle of radius 2.
  TkvSHXPointList arc{{0, 0, 0, false}, {2, 0, 0, false}, {6, 0, 1, true}, {8, 0, 0, false}};
  // A displacement is stored in a signed byte, so 1000 cannot be written as it stands. The loaded
  // shape must still have three points, but the comparison below allows it 10 units instead of
  // 0.1.
  TkvSHXPointList big{{0, 0, 0, false}, {1000, 0, 0, true}, {1000, 500, 0, true}};
  f.AddNewShape(1, "square", square);
  f.AddNewShape(2, "halfcircle", arc);
  f.AddNewShape(3, "big", big);
  TkvSHXPointList many{{0, 0, 0, false}};
  // For i = 0 the stroke goes from the origin to the origin. It must come back too, since the
  // loaded shape is expected to have the same 1501 points.
  for (int i = 0; i < 1500; ++i)
    many.push_back({double(i % 2), double(i), 0, true});
  f.AddNewShape(4, "long", many); // longer than any fixed work buffer
  EXPECT_EQ(f.GetNumChars(), 4);
  auto path = OutputDir() + "/roundtrip.shx";
  f.SaveAs(path);

  TkvSHXFont g(path);
  ASSERT_TRUE(g.Load());
  EXPECT_EQ(g.GetKind(), tkNormSHX);
  EXPECT_TRUE(g.GetIsShape());
  EXPECT_EQ(g.GetNumChars(), 4);
  uint16_t number = 0;
  std::string name = "HalfCircle";
  EXPECT_TRUE(g.FindShapeByName(number, name));
  EXPECT_EQ(number, 2);
  for (auto [code, source] : {std::pair{1, &square}, {2, &arc}, {3, &big}, {4, &many}}) {
    // DrawShape reads these values as the start and changes them, so they are set afresh for each
    // shape.
    double x = 0, y = 0, s = 1;
    TkvSHXPointList pts;
    ASSERT_TRUE(g.DrawShape(uint32_t(code), x, y, pts, false, s)) << code;
    ASSERT_EQ(pts.size(), source->size()) << code;
    double tol = code == 3 ? 1000 * 0.01 : 0.1;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i].X, (*source)[i].X, tol) << code << " " << i;
      EXPECT_NEAR(pts[i].Y, (*source)[i].Y, tol) << code << " " << i;
      EXPECT_NEAR(pts[i].Bulge, (*source)[i].Bulge, 0.01) << code << " " << i;
      if (i > 0) {
        EXPECT_EQ(pts[i].PenDown, (*source)[i].PenDown) << code << " " << i;
      }
    }
  }
  // A loaded font saved again copies its definitions from its file.
  auto again = OutputDir() + "/roundtrip2.shx";
  g.SaveAs(again);
  TkvSHXFont h(again);
  ASSERT_TRUE(h.Load());
  EXPECT_EQ(h.GetNumChars(), 4);
}

TEST(SHXFont, MutatedFilesLoadOrFailCleanly) {
  // Together the seeds cover the four layouts and use vectors, displacements, arcs, bulge lists
  // and sub-shape calls, so a changed byte can hit arguments, counts and shape numbers.
  std::vector<std::pair<std::string, Bytes>> seeds{
      {"norm", NormSHX({Info("F", {10, 2, 0}),
                        {65, "A", {0x14, 8, 3, 4, 10, 2, 0x12, 7, 66, 0}},
                        {66, "B", {11, 0, 0, 0, 1, 1, 13, 1, 1, 5, 0, 0, 0}}})},
      {"big", BigSHX(Info("B", {8, 2, 0}), {{0x81, 0x82}},
                     {{0x8141, "", {7, 0x81, 0x42, 0x10, 0}}, {0x8142, "", {9, 1, 1, 0, 0, 0}}})},
      {"ext", BigSHX(Info("E", {8, 0, 0, 8, 0}), {{0x81, 0x81}},
                     {{0x8141, "", {7, 0, 0x81, 0x42, 1, 1, 2, 2, 0}}, {0x8142, "", {0x10, 0}}})},
      {"uni",
       UnicodeSHX(Info("U", {8, 2, 0, 0, 0}), {{65, "", {0x10, 7, 0, 66, 0}}, {66, "", {0}}})},
  };
  // A fixed start value gives the same files on each run, so a failing round can be repeated.
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  int loaded = 0;
  for (int round = 0; round < 150; ++round) {
    for (const auto& [kind, seed] : seeds) {
      Bytes data = seed;
      int changes = 1 + int(next() % 4);
      // The right side of the assignment is evaluated first, so the new value is drawn before the
      // position. Splitting the statement in the other order would change the files. Truncation
      // comes after this loop because it can leave no bytes to pick from.
      for (int i = 0; i < changes; ++i)
        data[(next() >> 8) % data.size()] = uint8_t(next() >> 16);
      if (next() % 5 == 0) data.resize((next() >> 8) % data.size());
      // Kind and round give each file a path of its own. With a shared path, the first failed load
      // would make the later ones fail unread.
      auto path = WriteFont("mutated_" + kind + "_" + std::to_string(round) + ".shx", data);
      TkvSHXFont f(path);
      if (f.Load() && f.GetLoaded()) ++loaded;
      for (uint32_t code : {65u, 66u, 0x8141u, 0x8142u, 1u, 255u}) {
        double x = 0, y = 0, s = 1;
        TkvSHXPointList pts;
        // The result is ignored because a damaged shape may fail. What counts is that the call
        // returns and the output stays within 2097152 points.
        f.DrawShape(code, x, y, pts, code % 2 == 0, s);
        EXPECT_LE(pts.size(), size_t(1) << 21);
      }
    }
  }
  // Without this check the test would also pass if Load refused every file.
  EXPECT_GT(loaded, 0);
}
