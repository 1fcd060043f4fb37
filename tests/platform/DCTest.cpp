#include "platform/DC.h"
#include "platform/Bitmap.h"
#include "platform/DCFigure.h"
#include "platform/Exception.h"
#include "platform/FontFaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

int CountColor(const TDC& Dc, const TRect& R, TColor C) {
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      n += Dc.GetPixel(x, y) == C;
  return n;
}

int CountNot(const TDC& Dc, const TRect& R, TColor C) {
  return R.Width() * R.Height() - CountColor(Dc, R, C);
}

void WritePng(const TDC& Dc, const char* Name) {
  std::filesystem::create_directories(KV_TEST_OUTPUT_DIR);
  std::string path = std::string(KV_TEST_OUTPUT_DIR) + "/" + Name;
  EXPECT_TRUE(Dc.SaveToPngFile(path));
}

TEST(DC, Drawing200x200) {
  TDC dc(200, 200);
  dc.SetAntialias(false);
  dc.SetBkMode(TRANSPARENT);

  // 1-pixel polyline.
  TPoint line[] = {{10, 10}, {60, 10}, {60, 20}};
  dc.SetPen({PS_SOLID, 1, clBlack, {}});
  dc.Polyline(line, 3);
  EXPECT_EQ(dc.GetPixel(30, 10), clBlack);
  EXPECT_EQ(dc.GetPixel(30, 11), clWhite);
  EXPECT_EQ(dc.GetPixel(30, 9), clWhite);
  EXPECT_EQ(dc.GetPixel(60, 15), clBlack);

  // 5-pixel geometric pen with square caps reaches half its width past the ends.
  dc.SetPen({PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 5, clBlue, {}});
  dc.MoveToEx(80, 10);
  dc.LineTo(120, 10);
  EXPECT_EQ(dc.GetPixel(78, 10), clBlue);
  EXPECT_EQ(dc.GetPixel(100, 12), clBlue);
  EXPECT_EQ(dc.GetPixel(100, 14), clWhite);
  EXPECT_EQ(dc.GetPixel(124, 10), clWhite);
  EXPECT_EQ(dc.GetCurrentPosition(), Point(120, 10));

  // Dashed cosmetic pen: 18 on, 6 off.
  dc.SetPen({PS_DASH, 1, clRed, {}});
  dc.MoveToEx(10, 30);
  dc.LineTo(190, 30);
  EXPECT_EQ(dc.GetPixel(15, 30), clRed);
  EXPECT_EQ(dc.GetPixel(31, 30), clWhite);
  EXPECT_EQ(dc.GetPixel(40, 30), clRed);

  // Poly-polygons with a hole: winding fills it, alternate leaves it.
  dc.SetPen({PS_NULL, 0, clBlack, {}});
  dc.SetBrush(TBrushSpec::Solid(clGreen));
  for (int k = 0; k < 2; ++k) {
    int ox = 10 + 50 * k;
    TPoint pts[] = {{ox, 40},      {ox + 40, 40}, {ox + 40, 80}, {ox, 80},
                    {ox + 10, 50}, {ox + 30, 50}, {ox + 30, 70}, {ox + 10, 70}};
    int32_t counts[] = {4, 4};
    dc.SetPolyFillMode(k == 0 ? WINDING : ALTERNATE);
    dc.PolyPolygon(pts, counts, 2);
  }
  EXPECT_EQ(dc.GetPixel(30, 60), clGreen);
  EXPECT_EQ(dc.GetPixel(80, 60), clWhite);
  EXPECT_EQ(dc.GetPixel(62, 42), clGreen);

  // A contour of one point (a glyph part thinned to the pixel) leaves the other contours filled;
  // a negative count is corrupt and draws nothing.
  {
    TPoint pts[] = {{110, 90}, {112, 92}, {112, 100}, {102, 100}};
    int32_t counts[] = {1, 3};
    EXPECT_TRUE(dc.PolyPolygon(pts, counts, 2));
    EXPECT_EQ(dc.GetPixel(109, 98), clGreen);
    int32_t bad[] = {-1, 4};
    dc.SetBrush(TBrushSpec::Solid(clRed));
    EXPECT_FALSE(dc.PolyPolygon(pts, bad, 2));
    EXPECT_EQ(dc.GetPixel(109, 98), clGreen);
    dc.SetBrush(TBrushSpec::Solid(clGreen));
  }

  // Hatched rectangle over an opaque background.
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(clYellow);
  dc.SetBrush(TBrushSpec::Hatched(HS_CROSS, clRed));
  dc.Rectangle(120, 40, 160, 80);
  EXPECT_EQ(dc.GetPixel(128, 61), clRed);    // vertical line of the cross
  EXPECT_EQ(dc.GetPixel(129, 64), clRed);    // horizontal line
  EXPECT_EQ(dc.GetPixel(129, 61), clYellow); // between lines
  EXPECT_EQ(dc.GetPixel(165, 61), clWhite);
  dc.SetBkMode(TRANSPARENT);

  // An ellipse clipped to a rectangle; the clip goes away with the restore.
  int level = dc.SaveDC();
  dc.IntersectClipRect(150, 100, 190, 150);
  dc.SetBrush(TBrushSpec::Solid(clBlue));
  dc.SetPen({PS_SOLID, 1, clBlack, {}});
  dc.Ellipse(120, 90, 190, 150);
  EXPECT_EQ(dc.GetPixel(170, 120), clBlue);
  EXPECT_EQ(dc.GetPixel(140, 120), clWhite);
  EXPECT_TRUE(dc.RestoreDC(level));
  EXPECT_FALSE(dc.GetClipRgn().has_value());
  EXPECT_EQ(dc.GetBrush().Color, clRed);
  EXPECT_EQ(dc.GetBrush().Style, BS_HATCHED);

  // Text in an installed face and in one mapped from another family name.
  dc.SetAntialias(true);
  dc.SetTextColor(clBlack);
  dc.SetFont({-20, 0, 0, 0, 400, false, false, false, 1, "DejaVu Sans"});
  dc.TextOut(10, 90, "Hello");
  int dejavu = CountNot(dc, Rect(10, 90, 80, 115), clWhite);
  EXPECT_GT(dejavu, 50);
  EXPECT_EQ(CountNot(dc, Rect(10, 80, 80, 89), clWhite), 0);
  ASSERT_TRUE(TFontFaces::Default().Match("Arial").Substituted);
  TFontSpec arial{-20, 0, 0, 0, 700, false, true, false, 1, "Arial"};
  dc.SetFont(arial);
  dc.TextOut(10, 120, "Arial");
  EXPECT_EQ(dc.GetFontFace()->GetFamily(), "Liberation Sans");
  EXPECT_GT(CountNot(dc, Rect(10, 120, 80, 145), clWhite), 50);
  dc.SetAntialias(false);

  // An xor line drawn twice leaves the background as it was.
  dc.FillRect(Rect(10, 160, 190, 190), TBrushSpec::Solid(RGB(0x30, 0x60, 0x90)));
  dc.SetROP2(R2_XORPEN);
  dc.SetPen({PS_SOLID, 1, RGB(0xFF, 0x0F, 0x00), {}});
  dc.MoveToEx(20, 175);
  dc.LineTo(180, 175);
  EXPECT_EQ(dc.GetPixel(100, 175), RGB(0x30 ^ 0xFF, 0x60 ^ 0x0F, 0x90));
  EXPECT_EQ(dc.GetPixel(100, 174), RGB(0x30, 0x60, 0x90));
  WritePng(dc, "dc_drawing_xor_once.png");
  dc.MoveToEx(20, 175);
  dc.LineTo(180, 175);
  EXPECT_EQ(CountNot(dc, Rect(10, 160, 190, 190), RGB(0x30, 0x60, 0x90)), 0);
  // Not-copy draws the pen's inverse whatever lies below.
  dc.SetROP2(R2_NOTCOPYPEN);
  dc.MoveToEx(20, 175);
  dc.LineTo(180, 175);
  EXPECT_EQ(dc.GetPixel(100, 175), RGB(0x00, 0xF0, 0xFF));
  dc.SetROP2(R2_COPYPEN);

  WritePng(dc, "dc_drawing.png");
}

TEST(DC, ExactColourWithoutAntialiasing) {
  TDC dc(120, 120);
  dc.SetAntialias(false);
  dc.SetPen({PS_NULL, 0, clBlack, {}});
  dc.SetBrush(TBrushSpec::Solid(0x00123456));
  TPoint poly[] = {{10, 5}, {110, 30}, {90, 110}, {40, 90}, {5, 60}};
  dc.Polygon(poly, 5);
  Region inside = Region::FromPolygon(poly, 5, ALTERNATE);
  int filled = 0, other = 0, mismatched = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) {
      TColor c = dc.GetPixel(x, y);
      if (c == 0x00123456)
        ++filled;
      else if (c != clWhite)
        ++other;
      if ((c == 0x00123456) != inside.PtInRegion(x, y)) ++mismatched;
    }
  EXPECT_EQ(other, 0);
  EXPECT_GT(filled, 4000);
  // The region and the painter decide pixel centres on the edge alike, give or take a few.
  EXPECT_LT(mismatched, 10);
}

TEST(DC, MappingAndWorldTransform) {
  TDC dc(100, 100);
  dc.SetAntialias(false);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExtEx(1000, -1000);
  dc.SetViewportExtEx(100, 100);
  dc.SetViewportOrgEx(0, 100); // y up
  TPoint p{500, 200};
  dc.LPtoDP(&p, 1);
  EXPECT_EQ(p, Point(50, 80));
  dc.DPtoLP(&p, 1);
  EXPECT_EQ(p, Point(500, 200));
  dc.FillRect(Rect(0, 0, 200, 200), TBrushSpec::Solid(clRed));
  dc.SetMapMode(MM_TEXT);
  dc.SetViewportOrgEx(0, 0);
  EXPECT_EQ(dc.GetPixel(0, 99), clRed); // the logical origin is bottom-left
  EXPECT_EQ(dc.GetPixel(19, 80), clRed);
  EXPECT_EQ(dc.GetPixel(19, 79), clWhite);
  EXPECT_EQ(dc.GetPixel(20, 99), clWhite);

  TDC w(100, 100);
  w.SetAntialias(false);
  EXPECT_FALSE(w.SetWorldTransform({0, 0, 0, 0, 0, 0}));
  w.SetWorldTransform({2, 0, 0, 2, 10, 10});
  w.SetPixel(5, 5, clBlue);
  EXPECT_EQ(w.GetPixel(5, 5), clBlue);
  TPoint q{5, 5};
  w.LPtoDP(&q, 1);
  EXPECT_EQ(q, Point(20, 20));
  w.ModifyWorldTransform({}, MWT_IDENTITY);
  EXPECT_EQ(w.GetPixel(20, 20), clBlue);
  EXPECT_EQ(w.GetDeviceCaps(HORZRES), 100);
  EXPECT_EQ(w.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(w.GetDeviceCaps(HORZSIZE), 26);
}

TEST(DC, SaveRestoreLevels) {
  TDC dc(10, 10);
  dc.SetTextColor(clRed);
  int a = dc.SaveDC();
  dc.SetTextColor(clBlue);
  dc.SaveDC();
  dc.SetTextColor(clGreen);
  EXPECT_TRUE(dc.RestoreDC(-1));
  EXPECT_EQ(dc.GetTextColor(), clBlue);
  dc.SaveDC();
  EXPECT_TRUE(dc.RestoreDC(a));
  EXPECT_EQ(dc.GetTextColor(), clRed);
  EXPECT_FALSE(dc.RestoreDC(-1));
  EXPECT_FALSE(dc.RestoreDC(5));
}

TEST(DC, BlocksStretchesAndRasterOperations) {
  uint32_t src[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}; // 2x2: red green / blue white
  TPixelView view{reinterpret_cast<const uint8_t*>(src), 2, 2, 8, false};
  TDC dc(40, 40);
  dc.SetStretchBltMode(COLORONCOLOR);
  EXPECT_TRUE(dc.StretchPixels(Rect(0, 0, 20, 20), view, Rect(0, 0, 2, 2), SRCCOPY));
  EXPECT_EQ(dc.GetPixel(0, 0), clRed);
  EXPECT_EQ(dc.GetPixel(9, 9), clRed);
  EXPECT_EQ(dc.GetPixel(10, 0), clLime);
  EXPECT_EQ(dc.GetPixel(0, 19), clBlue);
  EXPECT_EQ(dc.GetPixel(19, 19), clWhite);
  EXPECT_EQ(dc.GetPixel(20, 20), clWhite);
  // A bottom-up view of the same pixels, through a negative stride.
  TPixelView up{reinterpret_cast<const uint8_t*>(src + 2), 2, 2, -8, false};
  dc.StretchPixels(Rect(20, 0, 22, 2), up, Rect(0, 0, 2, 2), SRCCOPY);
  EXPECT_EQ(dc.GetPixel(20, 0), clBlue);
  // Mirrored by a reversed destination.
  dc.StretchPixels(Rect(24, 0, 22, 2), view, Rect(0, 0, 2, 2), SRCCOPY);
  EXPECT_EQ(dc.GetPixel(22, 0), clLime);
  EXPECT_EQ(dc.GetPixel(23, 0), clRed);

  // And: white keeps the target, red keeps only its red.
  dc.FillRect(Rect(0, 20, 40, 40), TBrushSpec::Solid(RGB(0x80, 0x80, 0x80)));
  dc.StretchPixels(Rect(0, 20, 20, 40), view, Rect(0, 0, 2, 2), SRCAND);
  EXPECT_EQ(dc.GetPixel(0, 20), RGB(0x80, 0, 0));
  EXPECT_EQ(dc.GetPixel(19, 39), RGB(0x80, 0x80, 0x80));
  // Invert the destination, twice.
  dc.PatBlt(20, 20, 20, 20, DSTINVERT);
  EXPECT_EQ(dc.GetPixel(25, 25), RGB(0x7F, 0x7F, 0x7F));
  dc.PatBlt(20, 20, 20, 20, DSTINVERT);
  EXPECT_EQ(dc.GetPixel(25, 25), RGB(0x80, 0x80, 0x80));
  // Xor with the source.
  dc.StretchPixels(Rect(20, 20, 22, 22), view, Rect(0, 0, 2, 2), SRCINVERT);
  EXPECT_EQ(dc.GetPixel(20, 20), RGB(0x7F, 0x80, 0x80));

  // Smooth filtering blends between neighbours; nearest never does.
  TDC smooth(40, 2);
  smooth.SetStretchBltMode(HALFTONE);
  uint32_t two[2] = {0xFF000000, 0xFFFFFFFF};
  TPixelView tv{reinterpret_cast<const uint8_t*>(two), 2, 1, 8, false};
  smooth.StretchPixels(Rect(0, 0, 40, 1), tv, Rect(0, 0, 2, 1), SRCCOPY);
  TColor mid = smooth.GetPixel(20, 0);
  EXPECT_GT(GetRValue(mid), 0x20);
  EXPECT_LT(GetRValue(mid), 0xE0);

  // Block transfer from another context, and from itself.
  TDC target(40, 40);
  target.BitBlt(5, 5, 10, 10, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(target.GetPixel(5, 5), clRed);
  EXPECT_EQ(target.GetPixel(4, 4), clWhite);
  dc.BitBlt(1, 0, 20, 20, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dc.GetPixel(10, 0), clRed);
  EXPECT_EQ(dc.GetPixel(11, 0), clLime);

  EXPECT_FALSE(dc.StretchPixels(Rect(0, 0, 5, 5), view, Rect(5, 5, 9, 9), SRCCOPY));
}

TEST(DC, BitmapSurfaceAndBadSizes) {
  // A bitmap's canvas draws on the bitmap's own surface.
  TBitmap B(16, 8, pf32bit);
  TDC& dc = B.GetCanvas();
  EXPECT_EQ(dc.GetWidth(), 16);
  dc.FillRect(Rect(0, 0, 16, 8), TBrushSpec::Solid(clRed));
  EXPECT_EQ(B.GetPixelColor(0, 0), clRed);
  EXPECT_THROW(TDC(0, 10), EInvalidGraphic);
  EXPECT_THROW(TDC(100000, 100000), EInvalidGraphic);
}

TEST(DC, CallerPixelMemoryWithStride) {
  // 5 pixels wide in rows of 8 pixels: the padding after each row stays untouched.
  constexpr int W = 5, H = 3, Stride = 32;
  std::vector<uint32_t> mem(Stride / 4 * H, 0x12345678u);
  auto* bits = reinterpret_cast<uint8_t*>(mem.data());
  {
    TDC dc(bits, W, H, Stride);
    EXPECT_EQ(dc.GetWidth(), W);
    EXPECT_EQ(dc.GetHeight(), H);
    dc.FillRect(Rect(0, 0, W, H), TBrushSpec::Solid(clBlue));
    dc.SetPixel(4, 2, clRed);
    dc.Flush();
    EXPECT_EQ(mem[0], 0xFF0000FFu);
    EXPECT_EQ(mem[2 * 8 + 4], 0xFFFF0000u);
    EXPECT_EQ(mem[5], 0x12345678u);
    EXPECT_EQ(mem[2 * 8 + 7], 0x12345678u);
    // The caller writes a pixel; after MarkDirty the context reads it back.
    mem[8 + 1] = 0xFF00FF00u;
    dc.MarkDirty();
    EXPECT_EQ(dc.GetPixel(1, 1), clLime);
    // XOR works on the caller's pixels.
    dc.SetROP2(R2_XORPEN);
    dc.SetPen({PS_SOLID, 1, clWhite, {}});
    dc.SetAntialias(false);
    dc.MoveToEx(0, 0);
    dc.LineTo(3, 0);
    dc.Flush();
    EXPECT_EQ(mem[0], 0xFFFFFF00u);
  }
  EXPECT_EQ(mem[5], 0x12345678u);
  struct TBad {
    uint8_t* Bits;
    int W, H, Stride;
  };
  const TBad bad[] = {{nullptr, 4, 4, 16}, {bits, 0, 4, 16}, {bits, 4, -1, 16},
                      {bits, 5, 3, 16},    {bits, 5, 3, 22}, {bits, 70000, 70000, 280000}};
  for (const TBad& b : bad) {
    SCOPED_TRACE(testing::Message() << b.W << "x" << b.H << " stride " << b.Stride);
    EXPECT_THROW(TDC(b.Bits, b.W, b.H, b.Stride), EInvalidGraphic);
  }
}

TEST(DC, PolylinesKeepTheWaitingPath) {
  TDC dc(60, 60);
  dc.SetAntialias(false);
  dc.SetPen({PS_SOLID, 1, clRed, {}});
  dc.SetBrush(TBrushSpec::Solid(clBlue));
  const TPoint Square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  const TPoint Line[] = {{40, 50}, {55, 50}};
  dc.BeginPath();
  dc.Polyline(Square, 4); // joins the open path
  EXPECT_EQ(dc.GetPixel(20, 10), clWhite);
  dc.CloseFigure();
  dc.EndPath();
  dc.Polyline(Line, 2); // drawn at once while the finished path waits
  EXPECT_EQ(dc.GetPixel(45, 50), clRed);
  EXPECT_EQ(dc.GetPixel(20, 20), clWhite);
  dc.FillPath();
  EXPECT_EQ(dc.GetPixel(20, 20), clBlue);

  // A polyline drawn with no path leaves none behind for the next fill.
  dc.FillRect(Rect(0, 0, 60, 60), TBrushSpec::Solid(clWhite));
  dc.Polyline(Square, 5);
  EXPECT_EQ(dc.GetPixel(20, 10), clRed);
  dc.FillPath();
  EXPECT_EQ(dc.GetPixel(20, 20), clWhite);
}

// Polylines added one by one to an open path reserve room each time: the room must grow by
// doubling, or a long path is copied once per polyline.
TEST(DC, FigureGrownCallByCallIsCopiedRarely) {
  TFigure F;
  int32_t Copies = 0;
  const double* Data = F.Pts.data();
  for (int32_t I = 0; I < 10000; ++I) {
    F.Reserve(2);
    F.MoveTo(I, 0);
    F.LineTo(I, 1);
    if (F.Pts.data() != Data) {
      ++Copies;
      Data = F.Pts.data();
    }
  }
  EXPECT_EQ(F.Ops.size(), 20000u);
  EXPECT_LE(Copies, 24);
}

TEST(DC, PathsGradientsAndRegions) {
  TDC dc(100, 100);
  dc.SetAntialias(false);
  dc.SetPen({PS_NULL, 0, clBlack, {}});
  dc.SetBrush(TBrushSpec::Solid(clBlue));
  dc.BeginPath();
  dc.MoveToEx(10, 10);
  dc.LineTo(40, 10);
  dc.LineTo(40, 40);
  dc.LineTo(10, 40);
  dc.CloseFigure();
  dc.EndPath();
  EXPECT_EQ(dc.GetPixel(20, 20), clWhite); // nothing drawn until the path is painted
  dc.FillPath();
  EXPECT_EQ(dc.GetPixel(20, 20), clBlue);
  EXPECT_FALSE(dc.FillPath() && dc.GetPixel(60, 60) != clWhite);

  dc.GradientFillRect(Rect(50, 0, 100, 10), clBlack, clWhite, false);
  EXPECT_LT(GetRValue(dc.GetPixel(51, 5)), GetRValue(dc.GetPixel(98, 5)));

  Region r = Region(Rect(0, 60, 10, 70)) | Region(Rect(20, 60, 30, 70));
  dc.FillRgn(r, TBrushSpec::Solid(clRed));
  EXPECT_EQ(dc.GetPixel(5, 65), clRed);
  EXPECT_EQ(dc.GetPixel(15, 65), clWhite);
  dc.SelectClipRgn(&r);
  dc.FillRect(Rect(0, 70, 30, 60), TBrushSpec::Solid(clGreen)); // reversed, empty: nothing
  dc.FillRect(Rect(0, 60, 30, 70), TBrushSpec::Solid(clGreen));
  EXPECT_EQ(dc.GetPixel(5, 65), clGreen);
  EXPECT_EQ(dc.GetPixel(15, 65), clWhite);
  EXPECT_EQ(dc.SetPixel(15, 65, clBlack), CLR_INVALID);
  TRect box;
  EXPECT_EQ(dc.GetClipBox(box), COMPLEXREGION);
  EXPECT_EQ(box, Rect(0, 60, 30, 70));
  dc.SelectClipRgn(nullptr);

  TFontSpec f;
  f.Height = 30;
  dc.SetFont(f);
  TTextMetric tm = dc.GetTextMetrics();
  EXPECT_EQ(tm.tmHeight, 30);
  TSize ext = dc.GetTextExtentPoint32W(u"WW");
  EXPECT_EQ(ext.cy, 30);
  EXPECT_GT(ext.cx, 30);
  // Advances given by the caller place every character.
  int32_t dx[] = {30, 30};
  dc.SetBkMode(TRANSPARENT);
  dc.ExtTextOutW(0, 70, 0, nullptr, u"ii", dx);
  EXPECT_GT(CountNot(dc, Rect(30, 70, 45, 100), clWhite), 0);
  EXPECT_EQ(CountNot(dc, Rect(12, 70, 28, 100), clWhite), 0);
}

} // namespace
