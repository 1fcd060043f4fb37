/*
 * Drawing through a bitmap's canvas must end in the bitmap's own pixel rows, and rows written
 * directly must show on the canvas; the first test alternates the two in six formats. The second
 * goes the other way, drawing bitmaps and a PNG onto separate device contexts and reading single
 * pixels back. Antialiasing is off wherever shapes are filled or pictures stretched, so exact
 * colours can be expected there.
 */
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/PictureFixtures.h"
#include "platform/PngImage.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(BitmapCanvas, DrawingReachesTheRowsOfEveryFormat) {
  for (TPixelFormat F : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(F));
    TBitmap B(20, 10, F);
    B.GetCanvas().SetAntialias(false);
    B.GetCanvas().FillRect(Rect(2, 3, 6, 8), TBrushSpec::Solid(clWhite));
    // The right and bottom edges are exclusive: a fill from 2 to 6 covers columns 2 to 5, so
    // column 6 stays black.
    EXPECT_EQ(B.GetPixelColor(2, 3), clWhite);
    EXPECT_EQ(B.GetPixelColor(5, 7), clWhite);
    EXPECT_EQ(B.GetPixelColor(6, 7), clBlack);
    EXPECT_EQ(B.GetPixelColor(1, 3), clBlack);
    // Rows written directly are seen by the next drawing, which keeps them.
    B.SetPixelColor(15, 1, clWhite);
    B.GetCanvas().FillRect(Rect(10, 5, 12, 6), TBrushSpec::Solid(clWhite));
    EXPECT_EQ(B.GetPixelColor(15, 1), clWhite);
    EXPECT_EQ(B.GetPixelColor(11, 5), clWhite);
    EXPECT_EQ(B.GetCanvas().GetPixel(15, 1), clWhite);
  }
  // Indexed formats store the nearest table colour.
  TBitmap I(4, 4, pf8bit);
  I.GetCanvas().SetAntialias(false);
  I.GetCanvas().FillRect(Rect(0, 0, 4, 4), TBrushSpec::Solid(RGB(250, 2, 1)));
  EXPECT_EQ(I.GetPixelColor(1, 1), clRed);
  // A size change keeps what was drawn.
  I.SetSize(8, 8);
  EXPECT_EQ(I.GetPixelColor(3, 3), clRed);
  EXPECT_EQ(I.GetCanvas().GetWidth(), 8);
}

TEST(BitmapCanvas, BitmapsDrawStretchedWithTheirTransparency) {
  TBitmap B(2, 2, pf24bit);
  B.SetPixelColor(0, 0, clRed);
  B.SetPixelColor(1, 0, clLime);
  B.SetPixelColor(0, 1, clBlue);
  B.SetPixelColor(1, 1, clYellow);
  TDC DC(40, 40);
  DC.SetAntialias(false);
  // Each source pixel covers a 10 x 10 block, so x = 15 falls in source column 15 / 10 = 1; (25,
  // 25) lies outside the target and stays white.
  B.Draw(DC, Rect(0, 0, 20, 20));
  EXPECT_EQ(DC.GetPixel(4, 4), clRed);
  EXPECT_EQ(DC.GetPixel(15, 4), clLime);
  EXPECT_EQ(DC.GetPixel(4, 15), clBlue);
  EXPECT_EQ(DC.GetPixel(15, 15), clYellow);
  EXPECT_EQ(DC.GetPixel(25, 25), clWhite);

  // A transparent bitmap leaves the background where its transparent colour is.
  B.SetTransparent(true);
  B.SetTransparentColor(clLime);
  B.Draw(DC, Rect(20, 20, 40, 40));
  EXPECT_EQ(DC.GetPixel(24, 24), clRed);
  EXPECT_EQ(DC.GetPixel(35, 24), clWhite);

  // PNG alpha blends over what is there.
  TPngImage Png;
  Png.LoadFromFile(Path("rgba.png"));
  TDC Over(W, H);
  Over.SetAntialias(false);
  Png.Draw(Over, Rect(0, 0, W, H));
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const TColor C = Rgb(X, Y);
      const unsigned A = Alpha(X, Y);
      // The context starts white, hence the 255; adding 127 rounds to nearest. For V = 200 and A =
      // 128: (25600 + 32385 + 127) / 255 = 227.
      auto Blend = [&](uint8_t V) { return uint8_t((V * A + 255 * (255 - A) + 127) / 255); };
      TColor Expected = RGB(Blend(GetRValue(C)), Blend(GetGValue(C)), Blend(GetBValue(C)));
      EXPECT_LE(ColorDistance(Over.GetPixel(X, Y), Expected), 2) << X << "," << Y;
    }

  // The drawn picture, for a person to look at.
  TBitmap Out(40, 40, pf32bit);
  Out.GetCanvas().BitBlt(0, 0, 40, 40, DC, 0, 0, SRCCOPY);
  TPngImage Saved;
  Saved.Assign(Out);
  Saved.SaveToFile(OutputPath("bitmap-draw.png"));
  EXPECT_EQ(Out.GetPixelColor(4, 15), clBlue);
}
