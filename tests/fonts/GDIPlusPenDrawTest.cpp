#include "GDIPlusTestCanvas.h"

#include <functional>

using namespace gdiptest;

namespace {
constexpr uint32_t Black = 0xFF000000, White = 0xFFFFFFFF;

// A horizontal line from (16, 32) to (48, 32) drawn with the pen Setup makes.
std::unique_ptr<TCanvas> DrawLine(float Width, const std::function<void(TkvGDIPlusPen&)>& Setup) {
  auto C = std::make_unique<TCanvas>();
  TkvGDIPlusPen Pen(Black, Width);
  Setup(Pen);
  EXPECT_EQ(Pen.GetStatusOfFunction(), Ok);
  EXPECT_EQ(C->G->DrawLine(Pen, 16.f, 32.f, 48.f, 32.f), Ok);
  return C;
}
} // namespace

TEST(GDIPlusPenDraw, CapsJoinsAndBands) {
  struct {
    const char* What;
    float Width;
    std::function<void(TkvGDIPlusPen&)> Setup;
    int X, Y;
    uint32_t Want;
  } Cases[] = {
      {"plain pen, beside the line", 8, [](TkvGDIPlusPen&) {}, 36, 37, White},
      {"square end cap", 8, [](TkvGDIPlusPen& P) { P.SetEndCap(LineCapSquare); }, 50, 32, Black},
      {"flat start stays flat", 8, [](TkvGDIPlusPen& P) { P.SetEndCap(LineCapSquare); }, 14, 32,
       White},
      {"arrow anchor", 8, [](TkvGDIPlusPen& P) { P.SetEndCap(LineCapArrowAnchor); }, 36, 37, Black},
      {"diamond anchor", 4, [](TkvGDIPlusPen& P) { P.SetStartCap(LineCapDiamondAnchor); }, 13, 32,
       Black},
      {"compound: gap in the middle", 16,
       [](TkvGDIPlusPen& P) {
         float Bands[4] = {0, 0.25f, 0.75f, 1};
         P.SetCompoundArray(Bands, 4);
       },
       32, 32, White},
      {"compound: outer band", 16,
       [](TkvGDIPlusPen& P) {
         float Bands[4] = {0, 0.25f, 0.75f, 1};
         P.SetCompoundArray(Bands, 4);
       },
       32, 26, Black},
      {"pen stretched across the line", 4, [](TkvGDIPlusPen& P) { P.ScaleTransform(1, 4); }, 32, 38,
       Black},
      {"unstretched pen", 4, [](TkvGDIPlusPen&) {}, 32, 38, White},
  };
  for (auto& K : Cases) {
    EXPECT_EQ(DrawLine(K.Width, K.Setup)->At(K.X, K.Y), K.Want) << K.What;
  }
}

TEST(GDIPlusPenDraw, CustomCapsDrawTheirFigure) {
  TkvGDIPlusGraphicsPath Head;
  TkvGPointF Tri[3] = {{-1, 0}, {1, 0}, {0, 1}};
  Head.AddPolygon(Tri, 3);
  TkvGDIPlusCustomLineCap Cap(&Head, nullptr);
  ASSERT_EQ(Cap.GetStatusOfFunction(), Ok);

  EXPECT_EQ(DrawLine(4, [&](TkvGDIPlusPen& P) { P.SetCustomEndCap(&Cap); })->At(50, 32), Black);
  TkvGDIPlusCustomLineCap Got;
  TkvGDIPlusPen Pen(Black, 4);
  Pen.SetCustomEndCap(&Cap);
  EXPECT_EQ(Pen.GetEndCap(), LineCapCustom);
  EXPECT_EQ(Pen.GetCustomEndCap(&Got), Ok);
  EXPECT_NE(Got.NativeCap, nullptr);
  // Taking the cap away leaves a flat end.
  EXPECT_EQ(Pen.SetCustomEndCap(nullptr), Ok);
  EXPECT_EQ(Pen.GetEndCap(), LineCapFlat);

  EXPECT_EQ(DrawLine(4, [](TkvGDIPlusPen&) {})->At(50, 32), White);
}

TEST(GDIPlusPenDraw, DashesAndInsetWithWidenedPens) {
  // A dashed pen with an arrow at its end: dashes of 3 widths, gaps of 1 width (width 4), so
  // from x = 16: on 16-28, off 28-32, on 32-44, off 44-48; the arrow still sits at 48.
  auto C = DrawLine(4, [](TkvGDIPlusPen& P) {
    P.SetDashStyle(DashStyleDash);
    P.SetEndCap(LineCapArrowAnchor);
  });
  EXPECT_EQ(C->At(20, 32), Black);
  EXPECT_EQ(C->At(30, 32), White);
  EXPECT_EQ(C->At(36, 32), Black);
  EXPECT_EQ(C->At(42, 34), Black); // the arrow's wing, beside the last dash

  TkvGDIPlusPen Pen(Black, 4);
  Pen.SetStartCap(LineCapRoundAnchor);
  TkvGDIPlusGraphicsPath P;
  P.AddLine(16.f, 32.f, 48.f, 32.f);
  Pen.SetDashStyle(DashStyleDot);
  ASSERT_EQ(P.Widen(&Pen), Ok);
  EXPECT_TRUE(P.IsVisible(16.f, 35.f));  // the anchor of the line's start
  EXPECT_FALSE(P.IsVisible(22.f, 32.f)); // between the dots
}
