// Values at the ends of their ranges, as hostile files deliver them: integer extents that
// overflow, pens wider than any surface, run-length pictures that claim more than their bytes
// can paint, region data that is not a number.
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/GdiPlusFlat.h"
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

int CountColor(const TDC& Dc, TColor C) {
  int N = 0;
  for (int Y = 0; Y < Dc.GetHeight(); ++Y)
    for (int X = 0; X < Dc.GetWidth(); ++X)
      N += Dc.GetPixel(X, Y) == C;
  return N;
}

TEST(ExtremeInput, RectangleExtentsSaturate) {
  struct {
    TRect R;
    int32_t Width, Height;
  } Rows[] = {{Rect(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX, 0},
              {Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), INT32_MIN, INT32_MIN},
              {Rect(-5, -7, 5, 7), 10, 14}};
  for (const auto& Row : Rows) {
    EXPECT_EQ(Row.R.Width(), Row.Width);
    EXPECT_EQ(Row.R.Height(), Row.Height);
  }
  EXPECT_EQ(Bounds(INT32_MAX - 1, INT32_MIN + 1, 10, -10),
            Rect(INT32_MAX - 1, INT32_MIN + 1, INT32_MAX, INT32_MIN));
  EXPECT_EQ(Bounds(1, 2, 3, 4), Rect(1, 2, 4, 6));
}

// Shapes, blocks and text at the ends of the integer range draw (or not) without overflowing.
TEST(ExtremeInput, DrawingCallsTakeTheWholeIntegerRange) {
  TDC Dc(16, 16);
  Dc.SetAntialias(false);
  Dc.SetBrush(TBrushSpec::Solid(clRed));
  Dc.Ellipse(INT32_MAX - 20, INT32_MAX - 20, INT32_MAX, INT32_MAX);
  Dc.Ellipse(INT32_MIN, INT32_MIN, INT32_MIN + 20, INT32_MIN + 20);
  Dc.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  Dc.Arc(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, INT32_MAX, 0);
  Dc.Rectangle(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
  Dc.PatBlt(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, PATINVERT);
  Dc.StretchBlt(INT32_MAX - 1, 0, INT32_MAX, 16, Dc, INT32_MAX, 0, INT32_MAX, 16, SRCINVERT);
  const uint32_t Pixels[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
  const TPixelView View{reinterpret_cast<const uint8_t*>(Pixels), 2, 2, 8, false};
  EXPECT_TRUE(Dc.StretchPixels(Rect(INT32_MIN, 0, INT32_MAX, 16), View, Rect(0, 0, 2, 2), SRCCOPY));
  EXPECT_TRUE(
      Dc.StretchPixels(Rect(INT32_MAX, 16, INT32_MIN, 0), View, Rect(2, 2, 0, 0), SRCINVERT));

  // The current position after text saturates instead of wrapping round.
  Dc.SetTextAlign(TA_UPDATECP);
  Dc.MoveToEx(INT32_MAX - 10, 0);
  const int32_t Dx[2] = {INT32_MAX, INT32_MAX};
  Dc.ExtTextOutW(0, 0, 0, nullptr, u"ab", Dx);
  EXPECT_EQ(Dc.GetCurrentPosition().X, INT32_MAX);

  // A bitwise fill of an empty path paints nothing.
  TDC Xor(4, 4);
  Xor.SetROP2(R2_XORPEN);
  Xor.BeginPath();
  Xor.EndPath();
  Xor.FillPath();
  EXPECT_EQ(CountColor(Xor, clWhite), 16);
}

// A pen far wider than the surface shows what a pen just wide enough shows: all of it.
TEST(ExtremeInput, HugePensCoverTheSurface) {
  struct {
    const char* Name;
    uint32_t Style;
    TPoint From, To;
  } Rows[] = {
      {"round, inside", PS_GEOMETRIC | PS_SOLID, {2, 2}, {5, 3}},
      {"flat, beside", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, {-100, 8}, {100, 8}},
      {"square, far away", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, {5000, 5000}, {5001, 5000}},
      {"dashed", PS_GEOMETRIC | PS_DASH, {0, 0}, {3, 3}}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TDC Dc(16, 16);
    Dc.SetBkMode(TRANSPARENT);
    Dc.SetPen({Row.Style, 1.4e9, clRed, {}});
    Dc.MoveToEx(Row.From.X, Row.From.Y);
    Dc.LineTo(Row.To.X, Row.To.Y);
    EXPECT_EQ(CountColor(Dc, clRed), 256);
  }
}

// An ellipse a million times the size of the device, whose top runs across it: only the part
// near the device is flattened, and what shows is the same (the rows below the top are inside).
TEST(ExtremeInput, HugeCurvesShowWhatCrossesTheDevice) {
  TDC Dc(16, 16);
  Dc.SetAntialias(false);
  Dc.SetBrush(TBrushSpec::Solid(clRed));
  Dc.SetPen({PS_NULL, 0, clBlack, {}});
  const int32_t Half = 4000000, Top = 8;
  Dc.Ellipse(-Half, Top, Half, Top + 2 * Half);
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X : {0, 8, 15})
      EXPECT_EQ(Dc.GetPixel(X, Y), Y >= Top ? clRed : clWhite) << X << ", " << Y;
}

// Dashed lines that run millions of pixels outside the device show the dashes they would show
// if the part outside were drawn in full: each is compared with the same figure whose outside part
// is shorter by whole dash periods.
TEST(ExtremeInput, DashedStrokesFarOutsideKeepTheirPhase) {
  const int32_t Far = 4000000; // 4e6 - 40 and 5 * (800002 - 10) are whole periods of each pen
  auto Figures = [](int32_t Out) {
    const int32_t K = Out == 40 ? 10 : 800002; // 5 K apart by whole periods both ways
    return std::vector<std::vector<TPoint>>{
        {{-Out, 4}, {31, 4}},                     // starts far
        {{3, 3}, {3, -Out}, {20, -Out}, {20, 7}}, // leaves and comes back
        {{2, 2}, {16, 8}, {16 + 3 * K, 8 + 4 * K}, {19 + 3 * K, 8 + 4 * K}, {19, 8}, {28, 12}},
    };
  };
  const TPenSpec Pens[] = {
      {PS_DASH, 0, clBlack, {}},
      {PS_GEOMETRIC | PS_DASHDOT | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, clBlack, {}},
      {PS_GEOMETRIC | PS_DOT | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 2, clBlack, {}}};
  for (const TPenSpec& Pen : Pens)
    for (bool Closed : {false, true})
      for (size_t F = 0; F < Figures(0).size(); ++F) {
        SCOPED_TRACE(testing::Message()
                     << "pen " << Pen.Style << ", figure " << F << (Closed ? " closed" : " open"));
        auto Draw = [&](int32_t Out) {
          auto Dc = std::make_unique<TDC>(32, 16);
          Dc->SetPen(Pen);
          const std::vector<TPoint> P = Figures(Out)[F];
          Closed ? Dc->Polygon(P.data(), P.size()) : Dc->Polyline(P.data(), P.size());
          return Dc;
        };
        // 4 + 3 * 12 and 4e6: the same phase wherever the figure comes back.
        const auto Mended = Draw(Far), Plain = Draw(40);
        // The edges of slanted strokes may round a few levels apart (their far ends differ); a
        // dash out of phase differs by whole pixels.
        int Differ = 0, Ink = 0;
        for (int32_t Y = 0; Y < 16; ++Y)
          for (int32_t X = 0; X < 32; ++X) {
            const TColor M = Mended->GetPixel(X, Y), P = Plain->GetPixel(X, Y);
            Differ += std::abs(int(GetRValue(M)) - int(GetRValue(P))) > (F == 2 ? 16 : 0);
            Ink += P != clWhite;
          }
        EXPECT_EQ(Differ, 0);
        EXPECT_GT(Ink, 10);
      }
}

// A mapping that squeezes one direction a hundred million times puts millions of dashes into
// each pixel of a line along it: such a line is drawn solid, and one across keeps its dashes.
TEST(ExtremeInput, DashesFinerThanPixelsDrawSolid) {
  auto Draw = [](uint32_t Style) {
    auto Dc = std::make_unique<TDC>(16, 16);
    Dc->SetAntialias(false);
    EXPECT_TRUE(Dc->SetWorldTransform({1, 0, 0, 1e-8, 0, 0}));
    Dc->SetPen({PS_GEOMETRIC | Style | PS_ENDCAP_FLAT, 2, clBlack, {}});
    const TPoint Line[] = {{4, 0}, {4, 1200000000}};
    EXPECT_TRUE(Dc->Polyline(Line, 2));
    EXPECT_TRUE(Dc->ModifyWorldTransform({}, MWT_IDENTITY)); // pixels are read in device units
    return Dc;
  };
  const auto Dashed = Draw(PS_DASH), Solid = Draw(PS_SOLID);
  EXPECT_EQ(Dashed->GetPixel(4, 5), clBlack);
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 16; ++X)
      EXPECT_EQ(Dashed->GetPixel(X, Y), Solid->GetPixel(X, Y)) << X << ", " << Y;
}

// A pen a million units wide, stretched a hundred thousand times by the mapping, covers the
// surface from every point of its path when its caps are round or square (drawing it is not
// stroking ten million pen sides); a narrower one still shows its edge.
TEST(ExtremeInput, StretchedPensThatCoverTheSurfaceFillIt) {
  const TPoint Line[] = {{-20, 0}, {22, 100}};
  for (uint32_t Cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE})
    for (double Width : {1e6, 6.0})
      for (bool Ellipse : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "cap " << Cap << ", width " << Width << (Ellipse ? ", ellipse" : ", line"));
        TDC Dc(16, 16);
        Dc.SetAntialias(false);
        ASSERT_TRUE(Dc.SetWorldTransform({1, 0, 0, 1e5, 0, 0}));
        Dc.SetPen({PS_GEOMETRIC | PS_SOLID | Cap, Width, clRed, {}});
        Dc.SetBrush(TBrushSpec::Clear());
        ASSERT_TRUE(Ellipse ? Dc.Ellipse(-20, 0, 22, 100) : Dc.Polyline(Line, 2));
        ASSERT_TRUE(Dc.ModifyWorldTransform({}, MWT_IDENTITY)); // pixels are read in device units
        if (Width > 100)
          EXPECT_EQ(CountColor(Dc, clRed), 256);
        else
          EXPECT_LT(CountColor(Dc, clRed), 256);
      }
}

// A round pen that the mapping stretches to millions of pixels one way shows what it would show
// were it stretched a thousand times: the bounded pen loses nothing the device can show.
TEST(ExtremeInput, StretchedRoundPensShowTheirWidth) {
  for (double Stretch : {1e3, 1e6}) {
    SCOPED_TRACE(Stretch);
    TDC Dc(16, 16);
    Dc.SetAntialias(false);
    ASSERT_TRUE(Dc.SetWorldTransform({1, 0, 0, Stretch, 0, 0}));
    Dc.SetPen({PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, clRed, {}});
    Dc.SetBrush(TBrushSpec::Clear());
    const TPoint Line[] = {{3, 0}, {7, 0}, {11, 0}};
    ASSERT_TRUE(Dc.Polyline(Line, 3));
    ASSERT_TRUE(Dc.Ellipse(5, 0, 9, 0));
    ASSERT_TRUE(Dc.ModifyWorldTransform({}, MWT_IDENTITY)); // pixels are read in device units
    for (int32_t Y = 0; Y < 16; ++Y)
      for (int32_t X = 0; X < 16; ++X)
        EXPECT_EQ(Dc.GetPixel(X, Y), X >= 1 && X <= 13 ? clRed : clWhite) << X << ", " << Y;
  }
}

// A pen far wider than the surface whose stroke runs within its reach of the surface covers it
// where a point it draws lies in reach, and only there: a gap of the dashes leaves it blank.
TEST(ExtremeInput, HugePensCoverTheSurfaceWhereTheyDraw) {
  std::vector<TPoint> Zigzag;
  for (int32_t I = 0; I < 10; ++I)
    Zigzag.push_back({I % 2 ? 30000 : -30000, 8 + I});
  const std::vector<TPoint> Across = {{-600000, 8}, {600000, 8}};
  struct {
    const char* Name;
    TPenSpec Pen;
    std::vector<TPoint> Path;
    bool Ellipse;
    int Red;
  } Rows[] = {
      {"dotted, running on in reach", {PS_GEOMETRIC | PS_DOT, 1e5, clRed, {}}, Zigzag, false, 256},
      // Dashes 1e5 long, gaps 1e6: the surface lies in the middle of a gap.
      {"dashed, a gap in reach",
       {PS_GEOMETRIC | PS_USERSTYLE, 1e5, clRed, {1, 10}},
       Across,
       false,
       0},
      {"solid, a curve in reach", {PS_GEOMETRIC | PS_SOLID, 1e5, clRed, {}}, {}, true, 256}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TDC Dc(16, 16);
    Dc.SetAntialias(false);
    Dc.SetBkMode(TRANSPARENT);
    Dc.SetPen(Row.Pen);
    Dc.SetBrush(TBrushSpec::Clear());
    if (Row.Ellipse)
      ASSERT_TRUE(Dc.Ellipse(-1000000, 8, 1000000, 2000008));
    else
      ASSERT_TRUE(Dc.Polyline(Row.Path.data(), Row.Path.size()));
    EXPECT_EQ(CountColor(Dc, clRed), Row.Red);
  }
}

// A pen stretched ten million times one way and thinned as much the other, far longer than the
// rasteriser can hold, draws what it can and leaves the device drawing what comes next.
TEST(ExtremeInput, PensLongerThanTheRasteriserHoldsLeaveTheDeviceDrawing) {
  TDC Dc(16, 16);
  Dc.SetAntialias(false);
  ASSERT_TRUE(Dc.SetWorldTransform({1e-7, 0, 0, -9.4e6, 0, 0}));
  Dc.SetPen({PS_GEOMETRIC | PS_SOLID, 16711680, clRed, {}});
  Dc.SetBrush(TBrushSpec::Clear());
  EXPECT_TRUE(Dc.Rectangle(5, 5, 60, 40));
  EXPECT_TRUE(Dc.Ellipse(0, 0, 80, 100));
  EXPECT_TRUE(Dc.Arc(0, 1073741824, 80, 80, 80, 40, 40, 0));
  ASSERT_TRUE(Dc.ModifyWorldTransform({}, MWT_IDENTITY));
  Dc.SetPen({PS_SOLID, 1, clBlue, {}});
  Dc.MoveToEx(0, 12);
  Dc.LineTo(16, 12);
  for (int32_t X = 0; X < 16; ++X)
    EXPECT_EQ(Dc.GetPixel(X, 12), clBlue) << X;
}

// Lines and fills whose corners lie billions of pixels away, beyond what the rasteriser holds,
// show where they cross the device.
TEST(ExtremeInput, PathsFarBeyondTheRasteriserShowWhereTheyPass) {
  TDC Dc(16, 16);
  Dc.SetAntialias(false);
  Dc.SetPen({PS_NULL, 0, clBlack, {}});
  Dc.SetBrush(TBrushSpec::Solid(clRed));
  // The band between y = x + 4 and y = x + 12.
  const TPoint Band[] = {{-2000000000, -1999999996},
                         {2000000000, 2000000004},
                         {2000000000, 2000000012},
                         {-2000000000, -1999999988}};
  ASSERT_TRUE(Dc.Polygon(Band, 4));
  Dc.SetPen({PS_SOLID, 0, clBlack, {}});
  Dc.MoveToEx(14, 0);
  ASSERT_TRUE(Dc.LineTo(15, 2000000000)); // down column 14
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 16; ++X) {
      const TColor Expected = X == 14                   ? clBlack
                              : Y - X > 5 && Y - X < 11 ? clRed
                              : Y - X < 3 || Y - X > 13 ? clWhite
                                                        : Dc.GetPixel(X, Y); // the band's edges
      EXPECT_EQ(Dc.GetPixel(X, Y), Expected) << X << ", " << Y;
    }
}

// A dashed ellipse of millions of pixels shows its dots where it crosses the device.
TEST(ExtremeInput, HugeDashedCurvesShowTheirDashes) {
  TDC Dc(16, 16);
  Dc.SetAntialias(false);
  Dc.SetPen({PS_DOT, 0, clBlack, {}});
  const int32_t Half = 4000000, Top = 8;
  Dc.Ellipse(-Half, Top, Half, Top + 2 * Half);
  int Black = 0;
  for (int32_t X = 0; X < 16; ++X)
    Black += Dc.GetPixel(X, Top) == clBlack;
  EXPECT_GE(Black, 6);
  EXPECT_LE(Black, 10);
  EXPECT_EQ(CountColor(Dc, clBlack), Black);
}

std::vector<uint8_t> RleBmp(int32_t Width, int32_t Height, const std::vector<uint8_t>& Runs) {
  std::vector<uint8_t> B(14 + 40 + 8, 0);
  auto Put = [&](size_t At, uint32_t V) { std::memcpy(B.data() + At, &V, 4); };
  B[0] = 'B', B[1] = 'M';
  Put(10, 14 + 40 + 8);
  Put(14, 40);
  Put(18, uint32_t(Width));
  Put(22, uint32_t(Height));
  B[26] = 1, B[28] = 8;
  Put(30, 1); // run-length 8-bit
  Put(46, 2); // two colours
  Put(54, 0x000000), Put(58, 0xFF0000);
  B.insert(B.end(), Runs.begin(), Runs.end());
  Put(2, uint32_t(B.size()));
  return B;
}

TEST(ExtremeInput, RunLengthPicturesClaimOnlyWhatTheirBytesCanPaint) {
  std::vector<uint8_t> LineEnds;
  for (int I = 0; I < 2000; ++I)
    LineEnds.insert(LineEnds.end(), {1, 1, 0, 0}); // one red pixel, end of line
  struct {
    int32_t Width, Height;
    std::vector<uint8_t> Runs;
    bool Loads;
  } Rows[] = {{327680, 259, {0, 1}, false},  // 85 Mpixels from two bytes
              {4000, 2000, {0, 1}, false},   // 8 Mpixels from two bytes
              {2000, 1000, {0, 1}, true},    // a blank picture of moderate size
              {4000, 2000, LineEnds, true}}; // 8 Mpixels from 8000 bytes
  for (const auto& Row : Rows) {
    SCOPED_TRACE(testing::Message() << Row.Width << " x " << Row.Height);
    TMemoryStream S(RleBmp(Row.Width, Row.Height, Row.Runs));
    TBitmap B;
    if (!Row.Loads) {
      EXPECT_THROW(B.LoadFromStream(S), EInvalidGraphic);
      continue;
    }
    B.LoadFromStream(S);
    EXPECT_EQ(B.GetWidth(), Row.Width);
    EXPECT_EQ(B.GetPixelColor(0, Row.Height - 1), Row.Runs.size() > 2 ? clRed : clBlack);
  }
}

// A picture much larger than its place on the device is sampled; the sample shows each half of
// it where it belongs, in every pixel format.
TEST(ExtremeInput, LargePicturesDrawSampledIntoSmallPlaces) {
  struct {
    TPixelFormat Format;
    TColor Left, Right;
  } Rows[] = {{pf1bit, clBlack, clWhite},
              {pf4bit, clRed, clBlue},
              {pf8bit, clRed, clBlue},
              {pf24bit, clRed, clBlue},
              {pf32bit, clRed, clBlue}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(int(Row.Format));
    TBitmap B(3000, 40, Row.Format);
    for (int32_t Y = 0; Y < 40; ++Y)
      for (int32_t X = 0; X < 3000; ++X)
        B.SetPixelColor(X, Y, X < 1500 ? Row.Left : Row.Right);
    TDC Dc(16, 16);
    B.Draw(Dc, Rect(0, 0, 16, 16));
    for (int32_t Y = 0; Y < 16; ++Y) {
      EXPECT_EQ(Dc.GetPixel(2, Y), Row.Left) << Y;
      EXPECT_EQ(Dc.GetPixel(13, Y), Row.Right) << Y;
    }
  }
}

TEST(ExtremeInput, RegionDataWithoutNumbersIsRefused) {
  // One step: a path of three points (a triangle below the diagonal) replaces the region.
  auto Data = [](float X) {
    std::vector<uint8_t> D = {'K', 'V', 'R', 'G', 1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0};
    const float Points[3][2] = {{0, 0}, {X, 0}, {X, X}};
    const uint8_t Types[3] = {0, 1, 0x81};
    for (int I = 0; I < 3; ++I) {
      uint8_t B[8];
      std::memcpy(B, Points[I], 8);
      D.insert(D.end(), B, B + 8);
      D.push_back(Types[I]);
    }
    return D;
  };
  struct {
    float X;
    Status Expected;
  } Rows[] = {{10, Ok},
              {1e7f, Ok}, // millions of rows: a point test rasterises only its own
              {std::numeric_limits<float>::quiet_NaN(), InvalidParameter},
              {std::numeric_limits<float>::infinity(), InvalidParameter}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.X);
    const std::vector<uint8_t> D = Data(Row.X);
    TNativeRegion* Rgn = nullptr;
    EXPECT_EQ(GdipCreateRegionRgnData(D.data(), int32_t(D.size()), &Rgn), Row.Expected);
    if (Rgn) {
      int32_t Inside = 0;
      EXPECT_EQ(GdipIsVisibleRegionPoint(Rgn, 7, 2, nullptr, &Inside), Ok);
      EXPECT_TRUE(Inside);
      EXPECT_EQ(GdipIsVisibleRegionPoint(Rgn, 2, 7, nullptr, &Inside), Ok);
      EXPECT_FALSE(Inside);
      EXPECT_EQ(GdipIsVisibleRegionRect(Rgn, 1, 3, 2, 2, nullptr, &Inside), Ok);
      EXPECT_FALSE(Inside);
      EXPECT_EQ(GdipIsVisibleRegionRect(Rgn, 1, 3, 4, 2, nullptr, &Inside), Ok);
      EXPECT_TRUE(Inside);
      GdipDeleteRegion(Rgn);
    }
  }
}

// Rasterising some rows of a polygon gives those rows of the whole.
TEST(ExtremeInput, PolygonRowsMatchTheWhole) {
  const TPoint Star[] = {{10, 0}, {13, 20}, {0, 7}, {20, 7}, {7, 20}};
  const int32_t Count = 5;
  for (TPolyFillMode Mode : {ALTERNATE, WINDING}) {
    const Region Whole = Region::FromPolyPolygon(Star, &Count, 1, Mode);
    for (auto [First, Last] : {std::pair{-5, 3}, {6, 8}, {7, 9}, {12, 30}, {19, 20}, {25, 40}}) {
      SCOPED_TRACE(testing::Message() << Mode << ": rows " << First << " to " << Last);
      const Region Rows = Region::FromPolyPolygon(Star, &Count, 1, Mode, First, Last);
      const Region Band = Region::Combine(Whole, Region(TRect{-100, First, 100, Last}), RGN_AND);
      EXPECT_TRUE(Region::Combine(Rows, Band, RGN_XOR).IsEmpty());
    }
  }
}

} // namespace
