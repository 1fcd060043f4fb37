/*
 * Checks brushes by the pixels they leave: hatch patterns, path gradients with a colour for each
 * boundary point or with a replaced boundary, and a texture whose image attributes drop a colour.
 * A brush is set up, its fill is drawn on a small canvas that starts white, and single pixels are
 * read back. Hatch and texture pixels are compared exactly, gradient pixels within a margin.
 */
#include "GDIPlusTestCanvas.h"

#include <vector>

using namespace gdiptest;

TEST(GDIPlusBrushForms, EveryHatchStyleHasBothColours) {
  for (int32_t Style = HatchStyleHorizontal; Style < HatchStyleTotal; ++Style) {
    TCanvas C(8);
    TkvGDIPlusHatchBrush B(HatchStyle(Style), 0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(B.GetStatusOfFunction(), Ok) << Style;
    ASSERT_EQ(C.G->FillRectangle(B, 0, 0, 8, 8), Ok);
    // An 8 by 8 canvas holds one full repeat of a pattern, so a count strictly between 0 and 64
    // proves that both colours appear.
    int Fore = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        Fore += C.At(x, y) == 0xFF000000u;
    EXPECT_GT(Fore, 0) << "style " << Style;
    EXPECT_LT(Fore, 64) << "style " << Style;
  }
  // HatchStyleTotal is one past the last style of the loop above, the first value that must be
  // refused.
  TkvGDIPlusHatchBrush Bad(HatchStyle(HatchStyleTotal), 0xFF000000, 0xFFFFFFFF);
  EXPECT_EQ(Bad.GetStatusOfFunction(), InvalidParameter);

  struct {
    HatchStyle Style;
    int X, Y;
    bool Fore;
  } Spots[] = {
      {HatchStyleDarkVertical, 0, 3, true},      {HatchStyleDarkVertical, 2, 3, false},
      {HatchStyleLargeCheckerBoard, 0, 0, true}, {HatchStyleLargeCheckerBoard, 4, 0, false},
      {HatchStyleLargeCheckerBoard, 4, 4, true}, {HatchStyleSolidDiamond, 3, 3, true},
      {HatchStyleSolidDiamond, 0, 0, false},     {HatchStyleNarrowHorizontal, 5, 1, false}};
  for (auto S : Spots) {
    TCanvas C(16);
    TkvGDIPlusHatchBrush B(S.Style, 0xFF000000, 0xFFFFFFFF);
    C.G->FillRectangle(B, 0, 0, 16, 16);
    // The pattern repeats every eight pixels.
    for (int R : {0, 8})
      EXPECT_EQ(C.At(S.X + R, S.Y + R), S.Fore ? 0xFF000000u : 0xFFFFFFFFu)
          << "style " << S.Style << " at " << S.X + R << "," << S.Y + R;
  }
}

TEST(GDIPlusBrushForms, SurroundColoursFollowTheirPointsOnACurve) {
  TkvGDIPlusGraphicsPath Ellipse;
  Ellipse.AddEllipse(0.f, 0.f, 64.f, 64.f);
  // One start point plus three for each of four Bezier curves. Points 0, 3, 6, 9 and 12 lie on the
  // rim, with 12 back at the start.
  ASSERT_EQ(Ellipse.GetPointCount(), 13);
  TkvGDIPlusPathGradientBrush B(Ellipse);
  B.SetCenterColor(0xFFFFFFFF);
  // The right half of the rim (points 0 to 4, from the right through the bottom) red, the rest
  // blue.
  std::vector<uint32_t> Colours(13, 0xFF0000FF);
  for (int i = 0; i <= 3; ++i)
    Colours[i] = 0xFFFF0000;
  int32_t Count = 13;
  ASSERT_EQ(B.SetSurroundColors(Colours.data(), Count), Ok);
  TCanvas C;
  ASSERT_EQ(C.G->FillPath(B, Ellipse), Ok);
  // Taken two or three pixels inside the rim, where the white centre still adds a little to the
  // other channels; hence the bounds of 200 and 80.
  uint32_t Right = C.At(61, 32), Left = C.At(2, 32), Top = C.At(32, 2);
  EXPECT_GT(Chan(Right, 16), 200) << std::hex << Right;
  EXPECT_LT(Chan(Right, 0), 80) << std::hex << Right;
  EXPECT_GT(Chan(Left, 0), 200) << std::hex << Left;
  EXPECT_LT(Chan(Left, 16), 80) << std::hex << Left;
  EXPECT_GT(Chan(Top, 0), 200) << std::hex << Top;
  ExpectNear(C.At(32, 32), 0xFFFFFFFF, 24, "centre");
}

TEST(GDIPlusBrushForms, PathGradientBoundaryOutAndIn) {
  TkvGDIPlusGraphicsPath Ellipse;
  Ellipse.AddEllipse(0.f, 0.f, 64.f, 64.f);
  TkvGDIPlusPathGradientBrush B(Ellipse);
  // Centre and rim share one green, so the fill is flat and the corner check below depends on the
  // boundary alone.
  B.SetCenterColor(0xFF00FF00);
  int32_t One = 1;
  uint32_t Rim = 0xFF00FF00;
  B.SetSurroundColors(&Rim, One);

  TkvGDIPlusGraphicsPath Out;
  ASSERT_EQ(B.GetGraphicsPath(&Out), Ok);
  EXPECT_EQ(Out.GetPointCount(), 13);
  EXPECT_EQ(B.GetGraphicsPath(nullptr), InvalidParameter);
  EXPECT_EQ(B.GetStatusOfFunction(), InvalidParameter);

  // A square boundary paints its corners, which the ellipse left out.
  TkvGDIPlusGraphicsPath Square;
  Square.AddRectangle(TkvGRectF{0, 0, 64, 64});
  // Only the boundary is replaced: the green set for the ellipse must carry over to the square.
  ASSERT_EQ(B.SetGraphicsPath(&Square), Ok);
  EXPECT_EQ(B.GetPointCount(), 4);
  TCanvas C;
  ASSERT_EQ(C.G->FillRectangle(B, 0.f, 0.f, 64.f, 64.f), Ok);
  ExpectNear(C.At(1, 1), 0xFF00FF00, 8, "corner of the new boundary");
  EXPECT_EQ(B.SetGraphicsPath(nullptr), InvalidParameter);
}

TEST(GDIPlusBrushForms, TextureWithAttributesKeysAndTiles) {
  // Red on the left column, blue on the right.
  static std::vector<uint32_t> Px{0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF};
  TkvGDIPlusBitmap Img(2, 2, 8, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Px.data()));
  TkvGDIPlusImageAttributes Attr;
  ASSERT_EQ(Attr.SetColorKey(0xFFFF0000, 0xFFFF0000, ColorAdjustTypeBitmap), Ok);
  ASSERT_EQ(Attr.SetWrapMode(WrapModeTile), Ok);
  TkvGDIPlusTextureBrush B(Img, TkvGRect{0, 0, 2, 2}, &Attr);
  ASSERT_EQ(B.GetStatusOfFunction(), Ok);
  TCanvas C(8);
  ASSERT_EQ(C.G->FillRectangle(B, 0, 0, 8, 8), Ok);
  // The key removes the red column and the two-pixel tile repeats, so odd columns are blue and
  // even ones keep the canvas white.
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(C.At(x, 5), x % 2 ? 0xFF0000FFu : 0xFFFFFFFFu) << x;
}
