/*
 * Checks path geometry by asking whether chosen points lie inside a shape, and region data by
 * writing it out and reading it back. Widen, Warp and Outline change the path they are called on,
 * so the queries after each call see the result and not the source figure. ASSERT guards the calls
 * that later checks depend on, since it ends the test at a failure, while EXPECT lets the
 * remaining probes run.
 */
#include "GDIPlusTestCanvas.h"

#include <vector>

using namespace gdiptest;

TEST(GDIPlusPathOps, WidenCoversThePenAndItsCaps) {
  struct {
    int32_t Cap;
    bool PastTheEnd;
  } Cases[] = {{LineCapFlat, false}, {LineCapSquare, true}, {LineCapRound, true}};
  for (auto C : Cases) {
    TkvGDIPlusGraphicsPath P;
    P.AddLine(10.f, 32.f, 54.f, 32.f);
    TkvGDIPlusPen Pen(0xFF000000, 8);
    Pen.SetLineCap(C.Cap, C.Cap, DashCapFlat);
    ASSERT_EQ(P.Widen(&Pen), Ok);
    EXPECT_EQ(P.GetFillMode(), FillModeWinding);
    // Width 8 reaches 4 to each side of y = 32, so the band is 28 to 36: 35 is inside, 37 outside.
    // A square or round cap also adds 4 before x = 10, which takes in x = 7.
    EXPECT_TRUE(P.IsVisible(32.f, 35.f)) << C.Cap;
    EXPECT_FALSE(P.IsVisible(32.f, 37.f)) << C.Cap;
    EXPECT_EQ(P.IsVisible(7.f, 32.f), C.PastTheEnd) << C.Cap;
  }
  // A right-angle corner with a miter join fills the outer corner; a bevel cuts it.
  for (LineJoin J : {LineJoinMiter, LineJoinBevel}) {
    TkvGDIPlusGraphicsPath P;
    TkvGPointF Pts[3] = {{10, 10}, {40, 10}, {40, 40}};
    P.AddLines(Pts, 3);
    TkvGDIPlusPen Pen(0xFF000000, 10);
    Pen.SetLineJoin(J);
    ASSERT_EQ(P.Widen(&Pen), Ok);
    EXPECT_TRUE(P.IsVisible(40.f, 10.f));
    // Half the width is 5, so the miter's tip is (45, 5). The bevel runs from (40, 5) to (45, 10),
    // leaving (44, 6) outside.
    EXPECT_EQ(P.IsVisible(44.f, 6.f), J == LineJoinMiter) << J;
  }
  TkvGDIPlusGraphicsPath P;
  P.AddLine(0.f, 0.f, 1.f, 1.f);
  EXPECT_EQ(P.Widen(nullptr), InvalidParameter);
}

TEST(GDIPlusPathOps, WidenedPathFillsLikeTheStroke) {
  TkvGDIPlusGraphicsPath P;
  P.AddEllipse(8.f, 8.f, 48.f, 48.f);
  TkvGDIPlusPen Pen(0xFF000000, 6);
  ASSERT_EQ(P.Widen(&Pen), Ok);
  TCanvas C;
  TkvGDIPlusSolidBrush Black(0xFF000000);
  ASSERT_EQ(C.G->FillPath(Black, P), Ok);
  // The radius is 24 and the pen 6 wide, so the ring lies between 21 and 27 from (32, 32); this
  // pixel is 24 away.
  EXPECT_EQ(C.At(32, 8), 0xFF000000u);  // on the ring
  EXPECT_EQ(C.At(32, 32), 0xFFFFFFFFu); // the hole stays
  EXPECT_EQ(C.At(1, 1), 0xFFFFFFFFu);
}

TEST(GDIPlusPathOps, WarpAndOutline) {
  TkvGDIPlusGraphicsPath P;
  P.AddRectangle(TkvGRectF{0, 0, 10, 10});
  TkvGPointF To[4] = {{0, 0}, {20, 0}, {0, 20}, {40, 40}};
  ASSERT_EQ(P.Warp(To, 4, TkvGRectF{0, 0, 10, 10}), Ok);
  TkvGRectF B;
  ASSERT_EQ(P.GetBounds(B), Ok);
  EXPECT_NEAR(B.Width, 40, 1e-3);
  EXPECT_NEAR(B.Height, 40, 1e-3);
  // Inside only because the fourth point is (40, 40); a parallelogram of the first three would end
  // at (20, 20).
  EXPECT_TRUE(P.IsVisible(30.f, 30.f));

  // Three points make a parallelogram; the bilinear warp agrees with it.
  TkvGDIPlusGraphicsPath Q;
  Q.AddRectangle(TkvGRectF{0, 0, 10, 10});
  TkvGPointF Three[3] = {{0, 0}, {10, 10}, {0, 10}};
  ASSERT_EQ(Q.Warp(Three, 3, TkvGRectF{0, 0, 10, 10}, nullptr, WarpModeBilinear), Ok);
  TkvGPointF Pts[4];
  ASSERT_EQ(Q.GetPointCount(), 4);
  ASSERT_EQ(Q.GetPathPoints(Pts, 4), Ok);
  EXPECT_NEAR(Pts[1].Y, 10, 1e-4); // (10, 0) goes to the upper-right point
  // The implied corner is (10, 10) + (0, 10) - (0, 0) = (10, 20).
  EXPECT_NEAR(Pts[2].Y, 20, 1e-4); // (10, 10) to the corner the three points imply
  EXPECT_EQ(Q.Warp(Three, 2, TkvGRectF{0, 0, 10, 10}), InvalidParameter);

  TkvGDIPlusGraphicsPath E;
  E.AddEllipse(0.f, 0.f, 20.f, 20.f);
  ASSERT_EQ(E.Outline(), Ok);
  EXPECT_EQ(E.GetFillMode(), FillModeWinding);
  EXPECT_GT(E.GetPointCount(), 13);
  EXPECT_TRUE(E.IsVisible(10.f, 10.f));
}

TEST(GDIPlusPathOps, RegionDataRoundTrip) {
  TkvGDIPlusGraphicsPath Disc;
  Disc.AddEllipse(0.f, 0.f, 40.f, 40.f);
  TkvGDIPlusRegion R(Disc);
  R.Xor_(TkvGRectF{20, 20, 40, 40});
  TkvGDIPlusRegion Inner(TkvGRectF{50, 0, 5, 5});
  R.Union(Inner);
  uint32_t Size = R.GetDataSize();
  ASSERT_GT(Size, 8u);
  std::vector<uint8_t> Bytes(Size);
  uint32_t Filled = 0;
  ASSERT_EQ(R.GetData(Bytes.data(), Size, &Filled), Ok);
  EXPECT_EQ(Filled, Size);
  EXPECT_EQ(R.GetData(Bytes.data(), Size - 1), InsufficientBuffer);
  EXPECT_EQ(R.GetStatusOfFunction(), InsufficientBuffer);

  TkvGDIPlusRegion Back(Bytes.data(), int32_t(Size));
  ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
  // In order: disc only, the overlap Xor removes, rectangle only, the added square, outside
  // everything, and the disc's bounding box but not the disc.
  struct {
    float X, Y;
  } Probes[] = {{10, 10}, {30, 30}, {50, 50}, {52, 2}, {70, 70}, {35, 5}};
  for (auto P : Probes)
    EXPECT_EQ(Back.IsVisible(P.X, P.Y), R.IsVisible(P.X, P.Y)) << P.X << "," << P.Y;

  // Cut short, changed at the front or with a huge count: refused, nothing read past the end.
  TkvGDIPlusRegion Cut(Bytes.data(), int32_t(Size - 3));
  EXPECT_EQ(Cut.GetStatusOfFunction(), InvalidParameter);
  std::vector<uint8_t> Bad = Bytes;
  Bad[0] = 'X';
  TkvGDIPlusRegion Wrong(Bad.data(), int32_t(Bad.size()));
  EXPECT_EQ(Wrong.GetStatusOfFunction(), InvalidParameter);
  std::vector<uint8_t> Huge = Bytes;
  Huge[8] = Huge[9] = Huge[10] = Huge[11] = 0xFF;
  TkvGDIPlusRegion Big(Huge.data(), int32_t(Huge.size()));
  EXPECT_EQ(Big.GetStatusOfFunction(), InvalidParameter);
}
