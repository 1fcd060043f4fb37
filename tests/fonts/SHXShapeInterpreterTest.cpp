/*
 * Runs small SHX byte programs through the shape interpreter and compares the resulting points,
 * pen states, bulges and end positions. The programs come from one table, which ProgramFont writes
 * into a single font that three tests share, together with the strokes it has cached. The later
 * tests build fonts of their own for sub-shape calls, whose argument layout differs between
 * normal, big and extended big fonts. They also check that cycles and huge repetitions are refused
 * without handing over points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "SHXTestFonts.h"
#include "fonts/SHXFont.h"

using namespace shxtest;

namespace {

// An expected point in font units. Bulge is the tangent of a quarter of the arc's angle, positive
// for counter-clockwise and 0 for a straight line, so a half circle has 1 or -1.
struct P {
  double X, Y, Bulge;
  bool Down;
};

struct ProgramCase {
  const char* Name;
  Bytes Code;
  // Passed to DrawShape as the drawing mode. Code 14 depends on it: the command that follows is
  // carried out in vertical mode and skipped in horizontal mode.
  bool Vertical;
  std::vector<P> Expected; // after the pen-up start point at the origin
  // Where the pen must stand after the program, which is also the advance because drawing starts
  // at the origin.
  double EndX, EndY;
};

const double r2 = std::sqrt(2.0);
const double kPi = std::numbers::pi;

double Rad(double d) {
  return d * kPi / 180;
}

// A program's position in this table plus one is its shape number in ProgramFont. Other tests use
// the numbers 1, 3, 4, 8, 14 and 21 directly, so new programs belong at the end.
std::vector<ProgramCase> Programs() {
  // These angles serve "fractional arc clockwise with offsets". An offset of 128 is half of 256
  // and so half an octant, 22.5 degrees, expected here as 23. The arc spans two octants and ends
  // halfway through the second, at 67.5, expected as 68. Its end relative to its start is the
  // difference of the two points on a circle of radius 2, and the bulge follows from the 45
  // degrees between them.
  double a0 = Rad(-23), a1 = Rad(-68); // code 11, clockwise from 23 to 68 degrees below
  double fx = 2 * (std::cos(a1) - std::cos(a0)), fy = 2 * (std::sin(a1) - std::sin(a0));
  // In a vector byte the high half is the length and the low half the direction, so 0x14 is one
  // unit up and 0x23 goes to (1, 2). "scale codes" multiplies by 2, then divides by 4, which
  // leaves 0.5, and ignores the division by 0; its steps are 2, 0.5 and 0.5 long. In "fifth push
  // is ignored" four pushes at the origin fill the stack, so four pops return there with the pen
  // up and the fifth does nothing.
  return {
      {"vector up", {0x14, 0}, false, {{0, 1, 0, true}}, 0, 1},
      {"vector three down", {0x3C, 0}, false, {{0, -3, 0, true}}, 0, -3},
      {"vector 2,1", {0x21, 0}, false, {{2, 1, 0, true}}, 2, 1},
      {"vector half steps", {0x23, 0x2D, 0}, false, {{1, 2, 0, true}, {2, 0, 0, true}}, 2, 0},
      {"pen up and down", {2, 0x10, 1, 0x14, 0}, false, {{1, 0, 0, false}, {1, 1, 0, true}}, 1, 1},
      {"code 8", {8, 5, uint8_t(-3), 0}, false, {{5, -3, 0, true}}, 5, -3},
      {"code 9",
       {9, 1, 2, 3, 4, 0, 0, 0x10, 0},
       false,
       {{1, 2, 0, true}, {4, 6, 0, true}, {5, 6, 0, true}},
       5,
       6},
      {"scale codes",
       {4, 2, 0x10, 3, 4, 0x10, 3, 0, 0x10, 0},
       false,
       {{2, 0, 0, true}, {2.5, 0, 0, true}, {3, 0, 0, true}},
       3,
       0},
      {"pop on an empty stack", {6, 0x10, 0}, false, {{1, 0, 0, true}}, 1, 0},
      {"push and pop",
       {5, 0x10, 6, 0x14, 0},
       false,
       {{1, 0, 0, true}, {0, 0, 0, false}, {0, 1, 0, true}},
       0,
       1},
      {"fifth push is ignored",
       {5, 5, 5, 5, 0x10, 5, 0x10, 6, 6, 6, 6, 6, 0},
       false,
       {{1, 0, 0, true},
        {2, 0, 0, true},
        {0, 0, 0, false},
        {0, 0, 0, false},
        {0, 0, 0, false},
        {0, 0, 0, false}},
       0,
       0},
      {"octant arc", {10, 2, 0x12, 0}, false, {{-2 * r2, 0, std::tan(kPi / 8), true}}, -2 * r2, 0},
      {"octant arc clockwise",
       {10, 1, 0x91, 0},
       false,
       {{1 - r2 / 2, -r2 / 2, -std::tan(kPi / 16), true}},
       1 - r2 / 2,
       -r2 / 2},
      {"full circle counter-clockwise",
       {10, 1, 0x20, 0},
       false,
       {{0, -2, 1, true}, {0, 0, 1, true}},
       0,
       0},
      {"full circle clockwise",
       {10, 1, 0xA0, 0},
       false,
       {{0, -2, -1, true}, {0, 0, -1, true}},
       0,
       0},
      {"fractional arc",
       {11, 0, 0, 0, 1, 0x01, 0},
       false,
       {{std::cos(Rad(45)) - 1, std::sin(Rad(45)), std::tan(Rad(45) / 4), true}},
       std::cos(Rad(45)) - 1,
       std::sin(Rad(45))},
      {"fractional arc clockwise with offsets",
       {11, 128, 128, 0, 2, 0x82, 0},
       false,
       {{fx, fy, std::tan(Rad(-45) / 4), true}},
       fx,
       fy},
      {"code 12", {12, 4, 0, 127, 0}, false, {{4, 0, 1, true}}, 4, 0},
      {"code 13",
       {13, 2, 0, 64, 0, 2, uint8_t(-127), 0, 0, 0x10, 0},
       false,
       {{2, 0, 64 / 127.0, true}, {2, 2, -1, true}, {3, 2, 0, true}},
       3,
       2},
      {"code 14 horizontal skips a move", {14, 8, 3, 4, 0x10, 0}, false, {{1, 0, 0, true}}, 1, 0},
      {"code 14 vertical moves",
       {14, 8, 3, 4, 0x10, 0},
       true,
       {{3, 4, 0, true}, {4, 4, 0, true}},
       4,
       4},
      {"code 14 skips arcs and lists",
       {14, 10, 1,  0x20, 14, 9, 1, 1, 0,  0,  14, 13, 1, 1,    5, 0,
        0,  14, 11, 0,    0,  0, 1, 1, 14, 12, 1,  1,  1, 0x10, 0},
       false,
       {{1, 0, 0, true}},
       1,
       0},
      {"code 14 skips scale and pen", {14, 4, 5, 14, 2, 0x10, 0}, false, {{1, 0, 0, true}}, 1, 0},
      {"skipped end still ends", {14, 0, 0x10}, false, {}, 0, 0},
      {"no end code", {0x10}, false, {{1, 0, 0, true}}, 1, 0},
      {"arguments past the end", {0x10, 8, 5}, false, {{1, 0, 0, true}}, 1, 0},
      {"list past the end", {9, 1, 1, 2}, false, {{1, 1, 0, true}}, 1, 1},
      // Repaired: a count of eight octants or more is a whole circle (and the rest), not an
      // arc with an endless bulge.
      {"octant count of a whole circle",
       {10, 1, 0x08, 0},
       false,
       {{-2, 0, 1, true}, {0, 0, 1, true}},
       0,
       0},
      {"octant count past a whole circle",
       {10, 1, 0x0A, 0},
       false,
       {{-2, 0, 1, true}, {0, 0, 1, true}, {-1, 1, std::tan(kPi / 8), true}},
       -1,
       1},
      // Repaired: a fractional arc all the way round is drawn as two halves.
      {"fractional arc over a whole circle",
       {11, 0, 0, 0, 1, 0x00, 0},
       false,
       {{-2, 0, 1, true}, {0, 0, 1, true}},
       0,
       0}};
}

// Builds the font on first use and keeps it for the process, so strokes cached by one test are
// still there for the next. The result of Load is not checked here; the first test does that
// through GetLoaded.
TkvSHXFont& ProgramFont() {
  static std::unique_ptr<TkvSHXFont> font;
  if (!font) {
    std::vector<ShapeDef> shapes{{0, "Programs", {10, 2, 0}}};
    auto programs = Programs();
    // Numbering starts at 1 because number 0 is the font information.
    for (size_t i = 0; i < programs.size(); ++i)
      shapes.push_back({uint16_t(i + 1), "", programs[i].Code});
    font = std::make_unique<TkvSHXFont>(WriteFont("programs.shx", NormSHX(shapes)));
    font->Load();
  }
  return *font;
}

} // namespace

TEST(SHXShapeInterpreter, ByteProgramsGiveTheirStrokes) {
  auto& font = ProgramFont();
  ASSERT_TRUE(font.GetLoaded());
  auto programs = Programs();
  for (size_t i = 0; i < programs.size(); ++i) {
    const auto& c = programs[i];
    double x = 0, y = 0, s = 1;
    TkvSHXPointList pts;
    ASSERT_TRUE(font.DrawShape(uint32_t(i + 1), x, y, pts, c.Vertical, s)) << c.Name;
    // The extra point is the pen-up start. This must stop the test on a mismatch, since the loop
    // below reads pts[k + 1] unchecked.
    ASSERT_EQ(pts.size(), c.Expected.size() + 1) << c.Name;
    EXPECT_FALSE(pts[0].PenDown) << c.Name;
    for (size_t k = 0; k < c.Expected.size(); ++k) {
      const auto& e = c.Expected[k];
      const auto& p = pts[k + 1];
      EXPECT_NEAR(p.X, e.X, 1e-9) << c.Name << " point " << k;
      EXPECT_NEAR(p.Y, e.Y, 1e-9) << c.Name << " point " << k;
      EXPECT_NEAR(p.Bulge, e.Bulge, 1e-9) << c.Name << " point " << k;
      EXPECT_EQ(p.PenDown, e.Down) << c.Name << " point " << k;
    }
    EXPECT_NEAR(x, c.EndX, 1e-9) << c.Name;
    EXPECT_NEAR(y, c.EndY, 1e-9) << c.Name;
  }
}

TEST(SHXShapeInterpreter, CachedStrokesArePlacedScaledAndMeasured) {
  auto& font = ProgramFont();
  // Shape 4: 0x23, 0x2D: up to (1, 2), then down to (2, 0).
  double x = 10, y = 20, s = 2;
  TkvSHXPointList pts;
  // The cached points are multiplied by the scale and then moved to the start: (1, 2) becomes (10
  // + 2, 20 + 4) and the end (2, 0) becomes (14, 20).
  ASSERT_TRUE(font.DrawShape(4, x, y, pts, false, s));
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_DOUBLE_EQ(pts[1].X, 12);
  EXPECT_DOUBLE_EQ(pts[1].Y, 24);
  EXPECT_DOUBLE_EQ(x, 14);
  EXPECT_DOUBLE_EQ(y, 20);
  EXPECT_DOUBLE_EQ(s, 2);
  // ShapeStrokes takes a position in the font, not a shape number, hence the lookup. Its
  // measurements stay in font units, untouched by the scale of 2 used above.
  const auto* m = font.ShapeStrokes(font.FindShapeIndex(4), false);
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->FirstDown, 0);
  EXPECT_DOUBLE_EQ(m->LastDown, 2);
  EXPECT_DOUBLE_EQ(m->Top, 2);
  EXPECT_DOUBLE_EQ(m->Bottom, 0);
  EXPECT_FALSE(font.GetShapes()[size_t(font.FindShapeIndex(4))].ShapeBytes); // bytes dropped

  // The scale shape leaves its end scale to the caller.
  x = y = 0;
  s = 1;
  pts.clear();
  ASSERT_TRUE(font.DrawShape(8, x, y, pts, false, s));
  // 1 * 2 / 4, with the division by 0 left out. A caller that draws several shapes has to reset
  // the scale itself if it does not want this carried over.
  EXPECT_DOUBLE_EQ(s, 0.5);

  // A full circle widens the box by its arc, both modes cache on their own.
  const auto* circle = font.ShapeStrokes(font.FindShapeIndex(14), false);
  // The arc starts at the top of a circle of radius 1 around (0, -1). Its two stored end points
  // both have X = 0, so the width from -1 to 1 can only come from the bulges.
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->Bottom, -2, 0.05);
  EXPECT_NEAR(circle->FirstDown, -1, 0.05);
  EXPECT_NEAR(circle->LastDown, 1, 0.05);
  // Program 21 is {14, 8, 3, 4, 0x10, 0}: horizontally only the unit vector counts, vertically the
  // move by (3, 4) comes first. h is read after the vertical strokes were requested, so that
  // request must not invalidate it.
  const auto* h = font.ShapeStrokes(font.FindShapeIndex(21), false);
  const auto* v = font.ShapeStrokes(font.FindShapeIndex(21), true);
  ASSERT_TRUE(h && v);
  EXPECT_DOUBLE_EQ(h->Xoff, 1);
  EXPECT_DOUBLE_EQ(v->Xoff, 4);
  EXPECT_DOUBLE_EQ(v->Yoff, 4);
  EXPECT_FALSE(font.DrawShape(200, x, y, pts, false, s));
}

TEST(SHXShapeInterpreter, SymbolsWithScores) {
  auto& font = ProgramFont(); // Above is 10
  TkvSHXPointList pts;
  double ox = 0, oy = 0;
  ASSERT_TRUE(font.GetSymbol(1, 5, 0, false, false, true, true, pts, ox, oy)); // up one
  EXPECT_DOUBLE_EQ(ox, 5);
  pts.clear();
  ASSERT_TRUE(font.GetSymbol(3, 5, 0, false, false, true, true, pts, ox, oy)); // (2, 1)
  // Two points for the stroke and two for each of the score lines.
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_DOUBLE_EQ(ox, 7);
  EXPECT_DOUBLE_EQ(oy, 1);
  // The advance is 2, so the shift is 0.3 and the lower line runs from 4.7 to 6.7. It lies 2 below
  // the baseline, and the upper one 2 above the font's Above of 10.
  EXPECT_DOUBLE_EQ(pts[2].X, 5 - 0.3); // shifted left by 15 % of the advance
  EXPECT_DOUBLE_EQ(pts[2].Y, -2);
  EXPECT_DOUBLE_EQ(pts[3].X, 7 - 0.3);
  EXPECT_TRUE(pts[3].PenDown);
  EXPECT_DOUBLE_EQ(pts[4].Y, 12);
  pts.clear();
  // The last argument is the scale: the end point (2, 1) becomes (5 + 3 * 2, 1 + 3 * 1). The
  // position handed back is scaled as well.
  ASSERT_TRUE(font.GetScaledSymbol(3, 5, 1, false, false, false, false, pts, ox, oy, 3));
  EXPECT_DOUBLE_EQ(pts[1].X, 11);
  EXPECT_DOUBLE_EQ(pts[1].Y, 4);
  EXPECT_DOUBLE_EQ(ox, 11);
  EXPECT_DOUBLE_EQ(oy, 4);
  EXPECT_FALSE(font.GetSymbol(222, 0, 0, false, false, false, false, pts, ox, oy));
}

TEST(SHXShapeInterpreter, SubShapesAndCycles) {
  // Normal font: code 7 takes one byte.
  auto path =
      WriteFont("subshapes.shx", NormSHX({{0, "F", {10, 2, 0}},
                                          {1, "", {0x10, 0}},
                                          {2, "", {7, 1, 7, 1, 0x14, 0}}, // two sub-shapes then up
                                          {3, "", {0x10, 7, 3, 0}},       // itself
                                          {4, "", {7, 5, 0}},             // through 5 back to 4
                                          {5, "", {7, 4, 0}},
                                          {6, "", {7, 99, 0x10, 0}},       // a missing sub-shape
                                          {7, "", {14, 7, 1, 0x10, 0}}})); // a skipped sub-shape
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  double x = 0, y = 0, s = 1;
  TkvSHXPointList pts;
  ASSERT_TRUE(f.DrawShape(2, x, y, pts, false, s));
  EXPECT_DOUBLE_EQ(x, 2);
  EXPECT_DOUBLE_EQ(y, 1);
  // The start point, then a pen-up start and a stroke for each of the two sub-shapes, then the
  // final vector.
  EXPECT_EQ(pts.size(), 1u + 2 + 2 + 1);
  // Shape 3 calls itself, 4 and 5 call each other, and 6 calls number 99, which does not exist.
  // One failing call fails the whole shape, even the stroke that shape 3 drew before it.
  for (uint32_t bad : {3u, 4u, 5u, 6u}) {
    x = y = 0;
    s = 1;
    pts.clear();
    EXPECT_FALSE(f.DrawShape(bad, x, y, pts, false, s)) << bad;
    EXPECT_TRUE(pts.empty()) << bad;
    int idx = f.FindShapeIndex(bad);
    EXPECT_FALSE(f.GetShapes()[size_t(idx)].ShapePoly) << bad; // nothing cached
    EXPECT_FALSE(f.GetShapes()[size_t(idx)].Interpreting) << bad;
  }
  pts.clear();
  x = 0;
  // Code 14 has to skip the 7 together with its argument. Otherwise the 1 would be run as a
  // command of its own.
  ASSERT_TRUE(f.DrawShape(7, x, y, pts, false, s));
  EXPECT_DOUBLE_EQ(x, 1);
}

TEST(SHXShapeInterpreter, BigFontSubShapesTakeTwoBytes) {
  auto path = WriteFont("big_sub.shx", BigSHX({0, "B", {10, 2, 0}}, {{0x81, 0x81}},
                                              {{0x8141, "", {0x10, 0}},
                                               {0x8142, "", {7, 0x81, 0x41, 7, 0x81, 0x41, 0}},
                                               {0x8143, "", {7, 0x81, 0x43, 0}}}));
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  double x = 0, y = 0, s = 1;
  TkvSHXPointList pts;
  // The shape number follows code 7 with the high byte first, so 0x81, 0x41 calls 0x8141. Two
  // calls of one unit each end at x = 2.
  ASSERT_TRUE(f.DrawShape(0x8142, x, y, pts, false, s));
  EXPECT_DOUBLE_EQ(x, 2);
  EXPECT_FALSE(f.DrawShape(0x8143, x, y, pts, false, s));
}

TEST(SHXShapeInterpreter, ExtendedBigFontSubShapesHaveTheirOwnLayout) {
  // Five information bytes make this an extended big font. Here code 7 is followed by seven bytes:
  // a 0, the two-byte shape number, the origin X and Y, and two more. Shape 0x8143 checks that
  // code 14 steps over exactly these seven before it runs 0x10.
  auto path =
      WriteFont("ext_sub.shx",
                BigSHX({0, "E", {8, 0, 0, 8, 0}}, {{0x81, 0x81}},
                       {{0x8140, "", {7, 0, 0x81, 0x41, 2, 3, 10, 10, 0x14, 0}},
                        {0x8141, "", {0x10, 0}},
                        {0x8142, "", {7, 0, 0x81, 0x42, 0, 0, 1, 1, 0}},              // itself
                        {0x8143, "", {14, 7, 0, 0x81, 0x41, 2, 3, 1, 1, 0x10, 0}}})); // skipped
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(f.GetExtndBig());
  double x = 0, y = 0, s = 1;
  TkvSHXPointList pts;
  ASSERT_TRUE(f.DrawShape(0x8140, x, y, pts, false, s));
  // The start, the sub-shape's start at (2, 3), its stroke to (3, 3), and the vector up to (3, 4).
  // The caller goes on from where the sub-shape ended, not from where it was called.
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_FALSE(pts[1].PenDown); // the sub-shape starts at its origin with the pen up
  EXPECT_DOUBLE_EQ(pts[1].X, 2);
  EXPECT_DOUBLE_EQ(pts[1].Y, 3);
  EXPECT_DOUBLE_EQ(pts[2].X, 3);
  EXPECT_DOUBLE_EQ(pts[3].Y, 4);
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 4);
  x = y = 0;
  EXPECT_FALSE(f.DrawShape(0x8142, x, y, pts, false, s));
  x = y = 0;
  pts.clear();
  ASSERT_TRUE(f.DrawShape(0x8143, x, y, pts, false, s));
  EXPECT_EQ(pts.size(), 2u);
  EXPECT_DOUBLE_EQ(x, 1);
}

TEST(SHXShapeInterpreter, RepeatedSubShapesCannotGrowWithoutBound) {
  // Code 9 with 20000 pairs of (1, 1). The first two zeros end the list and the third ends the
  // shape.
  Bytes many{9};
  for (int i = 0; i < 20000; ++i)
    many.insert(many.end(), {1, 1});
  many.insert(many.end(), {0, 0, 0});
  Bytes repeat;
  for (int i = 0; i < 20000; ++i)
    repeat.insert(repeat.end(), {7, 1});
  repeat.push_back(0);
  auto path =
      WriteFont("multiply.shx", NormSHX({{0, "F", {10, 2, 0}}, {1, "", many}, {2, "", repeat}}));
  TkvSHXFont f(path);
  ASSERT_TRUE(f.Load());
  double x = 0, y = 0, s = 1;
  TkvSHXPointList pts;
  ASSERT_TRUE(f.DrawShape(1, x, y, pts, false, s));
  EXPECT_EQ(pts.size(), 20001u);
  pts.clear();
  // Shape 1 alone is accepted, but 20000 calls of its 20001 points would give about 400 million
  // from a file of some 80 KB. The interpreter has to stop with a failure and hand over nothing.
  EXPECT_FALSE(f.DrawShape(2, x, y, pts, false, s));
  EXPECT_TRUE(pts.empty());
}
