/*
 * Checks the GDI+ wrapper classes from status handling up to drawn pixels: matrices, graphics on a
 * device context, brushes, pens and images. Most drawing tests fill a TCanvas through its graphics
 * G and read pixels back with At as 0xAARRGGBB, with a tolerance where colours are interpolated.
 * Objects remember a failed call until GetStatusOfFunction reads it, and that read clears it, so
 * the order of the status checks matters. The library state is global, and the start-up test
 * switches it through free functions.
 */
#include "GDIPlusTestCanvas.h"
#include "fonts/GDIPLUSFont.h"
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"
#include "platform/DC.h"
#include "platform/Streams.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using namespace gdiptest;

TEST(GDIPlusBase, StickyStatusKeepsFailureUntilRead) {
  TkvGDIPlusMatrix M(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(M.GetStatusOfFunction(), Ok);
  // The all-zero matrix has no inverse, so this fails, and the successful Translate after it must
  // not wipe the stored failure. The first read returns InvalidParameter and resets it, so the
  // second returns Ok.
  EXPECT_EQ(M.Invert(), InvalidParameter);
  EXPECT_EQ(M.Translate(1, 2), Ok);
  EXPECT_EQ(M.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(M.GetStatusOfFunction(), Ok);
}

TEST(GDIPlusBase, ColourAndRectangleHelpers) {
  struct {
    TColor In;
    uint32_t Out;
  } Colours[] = {{0x00336699, 0xFF996633}, {0x00FFFFFF, 0xFFFFFFFF}, {0x7F0000FF, 0xFFFF0000}};
  // TColor keeps red in its low byte, ARGB keeps blue there, so 0x00336699 turns into 0xFF996633.
  // The alpha is forced to FF, and the 7F on top of the last entry is dropped.
  for (auto C : Colours)
    EXPECT_EQ(GPColorFromRGB(C.In), C.Out);
  EXPECT_EQ(GPColorFromARGB(0x80, 1, 2, 3), 0x80010203u);
  TkvGRect R = GRectFromBounds({10, 20, 30, 50});
  EXPECT_EQ(R.X, 10);
  EXPECT_EQ(R.Y, 20);
  EXPECT_EQ(R.Width, 20);
  EXPECT_EQ(R.Height, 30);
  // Halving truncates toward zero: -3 / 2 gives -1 where rounding down would give -2, and 5 / 2
  // gives 2.
  TkvGPoint C = GRectCenter({0, 0, -3, 5});
  EXPECT_EQ(C.X, -1);
  EXPECT_EQ(C.Y, 2);
  TkvGRect M = MakeGRect(1, 2, 3, 4);
  EXPECT_EQ(M.Width + M.Height, 7);
  TkvGPointF F = GPointToGPointF({-7, 9});
  EXPECT_FLOAT_EQ(F.X, -7);
  EXPECT_FLOAT_EQ(F.Y, 9);
}

TEST(GDIPlusBase, LibrarySwitchAndStartUp) {
  TkvGDIPlusStateScope Keep;
  GdiPlusSetLibraryPresent(false);
  InitGDIPlus();
  // A start without the library leaves its own error code, and DoneGDIPlus brings the state back
  // to -1 from there just as after a good start.
  EXPECT_EQ(GetGDIPlusState(), GdiPlusErrorModuleNotFound);
  DoneGDIPlus();
  EXPECT_EQ(GetGDIPlusState(), -1);
  GdiPlusSetLibraryPresent(true);
  InitGDIPlus();
  EXPECT_EQ(GetGDIPlusState(), 0);
  EXPECT_EQ(TkvGDIPlusFontFamily::GenericSansSerif(), TkvGDIPlusFontFamily::GenericSansSerif());
  DoneGDIPlus();
  EXPECT_EQ(GetGDIPlusState(), -1);
}

TEST(GDIPlusMatrix, RotateAtAppendAndPrepend) {
  TkvGDIPlusMatrix Id;
  ASSERT_EQ(Id.RotateAt(90, {10, 0}, MatrixOrderAppend), Ok);
  TkvGPointF P[2] = {{10, 0}, {11, 0}};
  Id.TransformPoints(P, 2);
  EXPECT_NEAR(P[0].X, 10, 1e-4);
  EXPECT_NEAR(P[0].Y, 0, 1e-4);
  EXPECT_NEAR(P[1].X, 10, 1e-4);
  EXPECT_NEAR(P[1].Y, 1, 1e-4);

  // Append acts after the existing translation, prepend before it.
  TkvGDIPlusMatrix A(1, 0, 0, 1, 100, 0), B(1, 0, 0, 1, 100, 0);
  // A moves (-90, 0) by 100 onto the centre (10, 0), where the turn leaves it. B first turns (11,
  // 0) into (10, 1) and then moves it to (110, 1).
  A.RotateAt(90, {10, 0}, MatrixOrderAppend);
  B.RotateAt(90, {10, 0}, MatrixOrderPrepend);
  TkvGPointF PA{-90, 0}, PB{11, 0};
  A.TransformPoints(&PA);
  B.TransformPoints(&PB);
  EXPECT_NEAR(PA.X, 10, 1e-4);
  EXPECT_NEAR(PA.Y, 0, 1e-4);
  EXPECT_NEAR(PB.X, 110, 1e-4);
  EXPECT_NEAR(PB.Y, 1, 1e-4);
  auto C = A.Clone();
  ASSERT_TRUE(C);
  EXPECT_TRUE(C->EqualsMat(A));
}

TEST(GDIPlusGraphics, DeviceContextDefaultsAndPointCheck) {
  TDC DC(32, 32);
  TkvGDIPlusGraphics G(&DC);
  EXPECT_EQ(G.GetStatusOfFunction(), Ok);
  EXPECT_EQ(G.GetPageUnit(), UnitPixel);
  EXPECT_EQ(G.GetSrcUnit(), UnitPixel);
  G.InitParams();
  EXPECT_EQ(G.GetPixelOffsetMode(), PixelOffsetModeHalf);
  EXPECT_EQ(G.GetInterpolationMode(), InterpolationModeNearestNeighbor);
  EXPECT_EQ(G.SetPageUnit(99), InvalidParameter);
  EXPECT_EQ(G.GetSrcUnit(), UnitPixel);
  TkvGDIPlusBitmap Img(4, 4, 0, PixelFormat32bppARGB, nullptr);
  TkvGPoint Two[2] = {{0, 0}, {4, 0}};
  // This read clears the SetPageUnit failure; without it the check after DrawImage would pass even
  // if DrawImage stored nothing. Two points are too few for a parallelogram, which takes three.
  EXPECT_EQ(G.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(G.DrawImage(&Img, Two, 2), InvalidParameter);
  EXPECT_EQ(G.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(G.GetStatusOfFunction(), Ok);
  // A fill lands on the device context's pixels.
  TkvGDIPlusSolidBrush Red(0xFFFF0000);
  EXPECT_EQ(G.FillRectangle(Red, 4.0f, 4.0f, 8.0f, 8.0f), Ok);
  EXPECT_EQ(DC.GetPixel(5, 5), clRed);
  EXPECT_EQ(DC.GetPixel(20, 20), clWhite);
}

TEST(GDIPlusBrushes, LinearGradientEndsBlendAngleAndTiling) {
  {
    TCanvas C;
    TkvGDIPlusLinearGradientBrush B(TkvGRectF{0, 0, 64, 64}, 0xFFFF0000, 0xFF0000FF,
                                    LinearGradientModeHorizontal);
    ASSERT_EQ(B.GetStatusOfFunction(), Ok);
    C.G->FillRectangle(B, 0.0f, 0.0f, 64.0f, 64.0f);
    ExpectNear(C.At(0, 32), 0xFFFF0000, 8, "left end");
    ExpectNear(C.At(63, 32), 0xFF0000FF, 8, "right end");
    ExpectNear(C.At(32, 10), 0xFF7F007F, 8, "middle");
  }
  {
    // All of the second colour from the middle on.
    TCanvas C;
    TkvGDIPlusLinearGradientBrush B(TkvGRectF{0, 0, 64, 64}, 0xFFFF0000, 0xFF0000FF,
                                    LinearGradientModeHorizontal);
    // F is the share of the second colour at the positions P. Pixel 16 lies a quarter along,
    // halfway up the ramp from 0 to 0.5, so it is an even mix; pixel 40 is at about 0.63, on the
    // flat part.
    float F[3] = {0, 1, 1}, P[3] = {0, 0.5f, 1};
    ASSERT_EQ(B.SetBlend(F, P, 3), Ok);
    C.G->FillRectangle(B, 0.0f, 0.0f, 64.0f, 64.0f);
    ExpectNear(C.At(16, 32), 0xFF7F007F, 10, "blend quarter");
    ExpectNear(C.At(40, 32), 0xFF0000FF, 4, "blend past middle");
  }
  {
    TCanvas C;
    TkvGDIPlusLinearGradientBrush B(TkvGRectF{0, 0, 64, 64}, 0xFFFF0000, 0xFF0000FF, 90.0f);
    C.G->FillRectangle(B, 0.0f, 0.0f, 64.0f, 64.0f);
    ExpectNear(C.At(5, 0), 0xFFFF0000, 8, "top");
    ExpectNear(C.At(60, 0), 0xFFFF0000, 8, "top right");
    ExpectNear(C.At(5, 63), 0xFF0000FF, 8, "bottom");
  }
  {
    TCanvas C;
    // The gradient line is 32 long and the fill 64, so the pattern repeats: pixel 32 begins again
    // in red, and pixel 62 is about 30/32 of the way through the second run.
    TkvGDIPlusLinearGradientBrush B(TkvGPointF{0, 0}, TkvGPointF{32, 0}, 0xFFFF0000, 0xFF0000FF);
    C.G->FillRectangle(B, 0.0f, 0.0f, 64.0f, 64.0f);
    ExpectNear(C.At(32, 5), 0xFFFF0000, 12, "tile restarts");
    ExpectNear(C.At(62, 5), 0xFF0000FF, 16, "second tile end");
  }
  {
    TkvGDIPlusLinearGradientBrush B(TkvGRectF{0, 0, 8, 8}, 0xFF000000, 0xFFFFFFFF, 0.0f);
    uint32_t Col = 0;
    float Pos = 0;
    EXPECT_EQ(B.SetInterpolationColors(&Col, &Pos, 0), InvalidParameter);
    EXPECT_EQ(B.GetStatusOfFunction(), InvalidParameter);
    // The copy comes back as the plain brush class and not as a gradient brush, so it does not
    // offer the gradient's own methods.
    auto Copy = B.Clone();
    const TkvGDIPlusBrush& Copied = *Copy;
    EXPECT_EQ(typeid(Copied), typeid(TkvGDIPlusBrush));
  }
}

TEST(GDIPlusBrushes, PathGradientCentreAgainstRim) {
  TCanvas C;
  TkvGDIPlusGraphicsPath Ellipse;
  Ellipse.AddEllipse(0.0f, 0.0f, 64.0f, 64.0f);
  TkvGDIPlusPathGradientBrush B(Ellipse);
  ASSERT_EQ(B.GetStatusOfFunction(), Ok);
  B.SetCenterColor(0xFFFF0000);
  uint32_t Blue = 0xFF0000FF;
  int32_t N = 1;
  EXPECT_EQ(B.SetSurroundColors(&Blue, N), Ok);
  EXPECT_EQ(N, 1);
  int32_t Many = 1000;
  // Far more colours than the path has points are refused. The single blue set before stays in
  // force, as the rim check below shows.
  EXPECT_EQ(B.SetSurroundColors(&Blue, Many), InvalidParameter);
  C.G->FillPath(B, Ellipse);
  ExpectNear(C.At(32, 32), 0xFFFF0000, 16, "centre");
  uint32_t Rim = C.At(32, 2);
  EXPECT_GT(Chan(Rim, 0), 200) << std::hex << Rim;
  EXPECT_LT(Chan(Rim, 16), 40) << std::hex << Rim;
  ExpectNear(C.At(1, 1), 0xFFFFFFFF, 0, "outside the ellipse");

  // An off-centre centre point moves the centre colour with it.
  TCanvas D;
  B.SetCenterPoint(TkvGPointF{16, 32});
  D.G->FillPath(B, Ellipse);
  ExpectNear(D.At(16, 32), 0xFFFF0000, 20, "moved centre");
  // From the moved centre at X 16 to the right rim at 64, X 48 is two thirds of the way out, so it
  // must be bluer.
  EXPECT_GT(Chan(D.At(48, 32), 0), Chan(D.At(16, 32), 0));
}

TEST(GDIPlusBrushes, HatchAndTextureAndPens) {
  TCanvas C;
  TkvGDIPlusHatchBrush H(HatchStyleHorizontal, 0xFF000000, 0xFFFFFFFF);
  C.G->FillRectangle(H, 0.0f, 0.0f, 16.0f, 16.0f);
  EXPECT_EQ(C.At(3, 0), 0xFF000000u);
  EXPECT_EQ(C.At(3, 8), 0xFF000000u);
  EXPECT_EQ(C.At(3, 4), 0xFFFFFFFFu);

  TkvGDIPlusLinearGradientBrush L(TkvGRectF{0, 0, 8, 8}, 0xFF000000, 0xFFFFFFFF, 0.0f);
  TkvGDIPlusPen P(L, 2);
  uint32_t Out = 0x12345678;
  // A gradient pen has no single colour: the call returns WrongState, leaves Out as it was and
  // stores nothing for GetStatusOfFunction.
  EXPECT_EQ(P.GetColor(Out), WrongState);
  EXPECT_EQ(Out, 0x12345678u);
  EXPECT_EQ(P.GetStatusOfFunction(), Ok);

  TkvGDIPlusGraphicsPath E;
  E.AddEllipse(0, 0, 10, 10);
  TkvGDIPlusPathGradientBrush PG(E);
  TkvGDIPlusPen PP(PG, 1);
  auto Got = PP.GetBrush();
  ASSERT_TRUE(Got);
  const TkvGDIPlusBrush& GotBrush = *Got;
  EXPECT_EQ(typeid(GotBrush), typeid(TkvGDIPlusBrush));
  // A pen on a path gradient still hands out a brush object instead of null; that the kind is
  // unsupported shows in its status.
  EXPECT_EQ(Got->GetStatusOfFunction(), NotImplemented);

  TkvGDIPlusPen Red(0xFFFF0000, 3);
  C.G->DrawLine(Red, 20.0f, 40.0f, 60.0f, 40.0f);
  EXPECT_EQ(C.At(40, 40), 0xFFFF0000u);
  EXPECT_EQ(C.At(40, 45), 0xFFFFFFFFu);
}

TEST(GDIPlusImages, ThreePointQuarterTurn) {
  // 8x4: red on the left half, green on the right.
  std::vector<uint32_t> Px(32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      Px[y * 8 + x] = x < 4 ? 0xFFFF0000 : 0xFF00FF00;
  TkvGDIPlusBitmap Img(8, 4, 32, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Px.data()));
  ASSERT_EQ(Img.GetStatusOfFunction(), Ok);
  TCanvas C;
  // Upper-left, upper-right and lower-left: the image's width runs down, its height to the left.
  TkvGPoint Dest[3] = {{20, 10}, {20, 18}, {16, 10}};
  ASSERT_EQ(C.G->DrawImage(&Img, Dest, 3, 0, 0, 8, 4), Ok);
  // Source pixel (x, y) lands at (19 - y, 10 + x): (0, 0) at (19, 10), (7, 0) at (19, 17) and (0,
  // 3) at (16, 10). The last two checks sit just past the right and bottom edges.
  EXPECT_EQ(C.At(19, 10), 0xFFFF0000u);
  EXPECT_EQ(C.At(16, 10), 0xFFFF0000u);
  EXPECT_EQ(C.At(19, 17), 0xFF00FF00u);
  EXPECT_EQ(C.At(16, 17), 0xFF00FF00u);
  EXPECT_EQ(C.At(20, 10), 0xFFFFFFFFu);
  EXPECT_EQ(C.At(18, 18), 0xFFFFFFFFu);
}

TEST(GDIPlusImages, ColourKeyLeavesDestination) {
  std::vector<uint32_t> Px = {0xFFFF00FF, 0xFF0000FF, 0xFF0000FF, 0xFFFF00FF};
  TkvGDIPlusBitmap Img(2, 2, 8, PixelFormat32bppRGB, reinterpret_cast<uint8_t*>(Px.data()));
  TkvGDIPlusImageAttributes Attr;
  uint32_t Key = GPColorFromRGB(RGB(255, 0, 255));
  ASSERT_EQ(Attr.SetColorKey(Key, Key, ColorAdjustTypeBitmap), Ok);
  TCanvas C;
  TkvGDIPlusSolidBrush Grey(0xFF808080);
  C.G->FillRectangle(Grey, 0.0f, 0.0f, 64.0f, 64.0f);
  // A source pixel covers 10 by 10 here, and the checks read the middles. Magenta holds the
  // diagonal, so the grey shows through there and blue covers the other two quarters.
  ASSERT_EQ(C.G->DrawImage(&Img, TkvGRect{0, 0, 20, 20}, 0, 0, 2, 2, &Attr), Ok);
  EXPECT_EQ(C.At(5, 5), 0xFF808080u);
  EXPECT_EQ(C.At(15, 5), 0xFF0000FFu);
  EXPECT_EQ(C.At(5, 15), 0xFF0000FFu);
  EXPECT_EQ(C.At(15, 15), 0xFF808080u);
}

TEST(GDIPlusImages, GarbageBytesFail) {
  TMemoryStream S(std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  TkvGDIPlusBitmap B(S);
  EXPECT_NE(B.GetStatusOfFunction(), Ok);
  // Reading the failure has cleared it, so Ok here does not mean a usable image; the null
  // NativeImage is what still tells.
  EXPECT_EQ(B.GetStatusOfFunction(), Ok);
  EXPECT_EQ(B.NativeImage, nullptr);
  // A PNG signature with nothing behind it fails as well.
  TMemoryStream T(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  TkvGDIPlusBitmap Cut(T);
  EXPECT_NE(Cut.GetStatusOfFunction(), Ok);
  // Preset to -1 to show that the failed call still writes its output, setting the width to 0.
  TkvGSizeF Size{-1, -1};
  EXPECT_NE(Cut.GetPhysicalDimension(Size), Ok);
  EXPECT_EQ(Size.Width, 0);
}

TEST(GDIPlusImages, MetafileHeaderQueries) {
  TMetafileHeader H;
  H.Type_ = MetafileTypeEmfPlusOnly;
  EXPECT_TRUE(H.IsEmfOrEmfPlus());
  EXPECT_TRUE(H.IsEmfPlus());
  EXPECT_TRUE(H.IsEmfPlusOnly());
  // IsEmf stands for plain EMF alone, while IsEmfOrEmfPlus takes both families. GetEmfHeader
  // points into H itself, so the pointer lives no longer than H.
  EXPECT_FALSE(H.IsEmf() || H.IsWmf() || H.IsEmfPlusDual());
  EXPECT_EQ(H.GetWmfHeader(), nullptr);
  EXPECT_EQ(H.GetEmfHeader(), &H.Header.EmfHeader);
  EXPECT_FALSE(H.IsDisplay());
  H.EmfPlusFlags = 1;
  EXPECT_TRUE(H.IsDisplay());
}
