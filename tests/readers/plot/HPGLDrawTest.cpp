// The drawing commands of the HPGL/2 reader: what each one adds to the page and where it leaves
// the pen.
#include <gtest/gtest.h>

#include <cmath>

#include "HPGLTestSupport.h"
#include "foundation/kvColors.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Spline.h"

using namespace kvplot;

namespace {

// The flat hatch points of a page, as contours after the flat set's count layout.
std::vector<std::vector<TFPoint>> HatchContours(const std::vector<TkvDXFEntity*>& APage) {
  std::vector<std::vector<TFPoint>> R;
  for (TkvFlatHatch* H : OfClass<TkvFlatHatch>(APage)) {
    const auto& C = H->GetCounts();
    int32_t I = 0, P = 0;
    while (I < C.GetCount() && C[I] > 0) {
      const int32_t N = C[I];
      for (int32_t K = 1; K <= N; ++K) {
        std::vector<TFPoint> Contour;
        for (int32_t J = 0; J < C[I + K]; ++J)
          Contour.push_back(H->GetXY(P++));
        R.push_back(std::move(Contour));
      }
      I += N + 2;
    }
  }
  return R;
}

} // namespace

TEST(HPGLDraw, PenMovesAndPolylines) {
  {
    TReaderRun R("IN;PA0,0;PD100,0,100,100;");
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ASSERT_EQ(S[0].size(), 3u);
    ExpectPoint(S[0][0], 0, 0);
    ExpectPoint(S[0][1], 2.5, 0);
    ExpectPoint(S[0][2], 2.5, 2.5);
  }
  {
    // PD without numbers draws nothing and leaves the pen down; an odd last number is dropped.
    TReaderRun R("IN;PA0,0;PD;PA40,0,7;");
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ExpectPoint(S[0].back(), 1, 0);
    // Pen-up moves draw nothing.
    TReaderRun Up("IN;PU40,0,80,80;PR40,0;");
    EXPECT_TRUE(Up.Page().empty());
    ExpectPoint(Up.Reader->GetPenPos(), 120, 80);
  }
}

TEST(HPGLDraw, ArcsEndWhereTheirPointsEnd) {
  struct {
    const char* Text;
    double X0, Y0, X1, Y1; // first and last point, millimetres
    double PenX, PenY;     // the pen afterwards, plotter units
  } Rows[] = {
      {"IN;PA100,0;AA0,0,90;", 2.5, 0, 0, 2.5, 0, 100},
      {"IN;PA100,0;AA0,0,-90;", 0, -2.5, 2.5, 0, 0, -100},
      {"IN;PA100,0;AR-100,0,90;", 2.5, 0, 0, 2.5, 0, 100},
      // Through three points: the half circle over the top, and three quarters the other way.
      {"IN;PA100,0;AT0,100,-100,0;", 2.5, 0, -2.5, 0, -100, 0},
      {"IN;PA100,0;AT0,-100,0,100;", 0, 2.5, 2.5, 0, 0, 100},
      // With user scaling the sweep keeps its degrees.
      {"IN;SC0,10,0,10;PA1,0;AA0,0,90;", 20.32, 0, 0, 20.32, 0, 812.8},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ExpectPoint(S[0].front(), Row.X0, Row.Y0, 1e-3);
    ExpectPoint(S[0].back(), Row.X1, Row.Y1, 1e-3);
    ExpectPoint(R.Reader->GetPenPos(), Row.PenX, Row.PenY, 1e-3);
  }
  {
    // The three-quarter arc passes through its middle point, left of the centre.
    TReaderRun R("IN;PA100,0;AT0,-100,0,100;");
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    double MinX = 0, MinY = 0;
    for (const TFPoint& P : S[0]) {
      EXPECT_NEAR(std::hypot(P.X, P.Y), 2.5, 1e-3);
      MinX = std::min(MinX, P.X);
      MinY = std::min(MinY, P.Y);
    }
    EXPECT_NEAR(MinX, -2.5, 0.05);
    EXPECT_NEAR(MinY, -2.5, 0.05);
  }
  // Collinear points, and a sweep of 0, draw nothing and leave the pen.
  for (const char* Text : {"IN;PA100,0;AT200,0,300,0;", "IN;PA100,0;AA0,0,0;"}) {
    SCOPED_TRACE(Text);
    TReaderRun R(Text);
    EXPECT_TRUE(R.Page().empty());
    ExpectPoint(R.Reader->GetPenPos(), 100, 0);
  }
}

TEST(HPGLDraw, CirclesLeaveThePenUp) {
  TReaderRun R("IN;PA400,0;PD;CI-100;PA800,0;");
  const auto S = PageSegments(R.Page());
  ASSERT_EQ(S.size(), 1u);
  for (const TFPoint& P : S[0])
    EXPECT_NEAR(std::hypot(P.X - 10, P.Y), 2.5, 1e-6);
  ExpectPoint(R.Reader->GetPenPos(), 800, 0);
}

TEST(HPGLDraw, Rectangles) {
  {
    TReaderRun R("IN;PA40,40;EA80,120;ER-40,-80;");
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 2u);
    ASSERT_EQ(S[0].size(), 5u); // closed
    ExpectPoint(S[0][1], 2, 1);
    ExpectPoint(S[0][2], 2, 3);
    ExpectPoint(S[0][4], 1, 1);
    ExpectPoint(S[1][2], 0, -1);
    ExpectPoint(R.Reader->GetPenPos(), 40, 40);
  }
  {
    TReaderRun R("IN;PA40,40;RA80,120;RR-40,-80;RA1;");
    const auto C = HatchContours(R.Page());
    ASSERT_EQ(C.size(), 2u);
    ExpectPoint(C[0][2], 2, 3);
    ExpectPoint(C[1][2], 0, -1);
    EXPECT_TRUE(PageSegments(R.Page()).empty());
  }
}

TEST(HPGLDraw, BezierCurves) {
  {
    TReaderRun R("IN;PA0,0;BZ0,100,100,100,100,0;");
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ExpectPoint(S[0].front(), 0, 0);
    ExpectPoint(S[0].back(), 2.5, 0);
    ExpectPoint(R.Reader->GetPenPos(), 100, 0);
  }
  {
    // Two segments, relative to their starts; with a dash the spline stays an entity.
    TReaderRun R("IN;LT2;PA0,0;BR0,100,100,100,100,0,0,-100,100,-100,100,0;");
    const auto Splines = OfClass<TkvDXFSpline>(R.Page());
    ASSERT_EQ(Splines.size(), 1u);
    EXPECT_EQ(Splines[0]->ControlCount(), 8);
    EXPECT_EQ(Splines[0]->KnotCount(), 12);
    EXPECT_FLOAT_EQ(Splines[0]->GetKnot(4), 0.125f);
    ExpectPoint(Splines[0]->GetControlPoint(7), 5, 0);
    ExpectPoint(R.Reader->GetPenPos(), 200, 0);
  }
  // Three points with the pen's draw nothing, but the pen may move.
  TReaderRun R("IN;PA0,0;BZ10,10,20,20;");
  EXPECT_TRUE(R.Page().empty());
}

TEST(HPGLDraw, PolygonModeFillsAndEdges) {
  {
    TReaderRun R("IN;PA0,0;PM0;PD400,0,400,400;PM2;FP;EP;");
    const auto C = HatchContours(R.Page());
    ASSERT_EQ(C.size(), 1u);
    EXPECT_EQ(C[0].size(), 4u); // closed by PM2: one polyline in the buffer
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ASSERT_EQ(S[0].size(), 4u);
    ExpectPoint(S[0][3], 0, 0);
    // The pen goes back to where polygon mode began.
    ExpectPoint(R.Reader->GetPenPos(), 0, 0);
  }
  {
    // PM1 starts a sub-polygon; pen-up moves are edges of the fill but not of the outline.
    TReaderRun R("IN;PA0,0;PM0;PD400,0,400,400,0,0;PM1;PU100,100;PD200,100,200,200,100,100;"
                 "PM2;FP;EP;");
    const auto C = HatchContours(R.Page());
    ASSERT_EQ(C.size(), 2u);
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 2u);
    EXPECT_EQ(S[0].size(), 4u);
    EXPECT_EQ(S[1].size(), 4u);
    ExpectPoint(S[1][0], 2.5, 2.5);
    ExpectPoint(S[1][1], 5, 2.5);
  }
  {
    // A circle is a sub-polygon of its own, outlined whatever the pen.
    TReaderRun R("IN;PA400,400;PM0;CI100;PM2;EP;");
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    EXPECT_GT(S[0].size(), 8u);
  }
  // Nothing in the buffer: nothing to fill.
  TReaderRun Empty("IN;FP;EP;PM0;PM2;FP;");
  EXPECT_TRUE(Empty.Page().empty());
}

TEST(HPGLDraw, FillShading) {
  struct {
    const char* Text;
    TColor Color;
  } Rows[] = {
      {"IN;PC1,0,0,255;FT10,50;RA40,40;", 0xFF7F7F},
      {"IN;PC1,0,0,255;FT10,0;RA40,40;", 0xFFFFFF},
      {"IN;PC1,0,0,255;FT10,50;FT;RA40,40;", 0xFF0000},
      {"IN;PC1,0,0,255;FT1;RA40,40;", 0xFF0000},
      // No colour chosen shades like white.
      {"IN;FT10,50;RA40,40;", 0xFFFFFF},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    const auto H = OfClass<TkvFlatHatch>(R.Page());
    ASSERT_EQ(H.size(), 1u);
    EXPECT_EQ(ColorCADToColor(H[0]->GetColorCAD()), Row.Color);
  }
  // Lines are not shaded.
  TReaderRun R("IN;PC1,0,0,255;FT10,50;PD40,40;");
  ASSERT_EQ(R.Page().size(), 1u);
  EXPECT_EQ(R.Page()[0]->GetColorCAD(), (TkvColorCAD{acIndexColor, 5, ""}));
}

TEST(HPGLDraw, FillsOfOneBufferAreBounded) {
  // Each FP draws the whole buffer again: thousands of them on a large buffer stop at a bound.
  std::string Text = "IN;PA0,0;PM0;PD";
  for (int32_t I = 1; I <= 4000; ++I)
    Text += std::to_string(I % 97) + "," + std::to_string(I) + (I < 4000 ? "," : ";");
  Text += "PM2;";
  for (int32_t I = 0; I < 2000; ++I)
    Text += "FP;";
  TReaderRun R(Text);
  int64_t Points = 0;
  for (TkvFlatHatch* H : OfClass<TkvFlatHatch>(R.Page()))
    Points += H->PCount();
  EXPECT_GE(Points, 4 * 4001);
  EXPECT_LE(Points, (int64_t(1) << 20) + 4 * 4002);
  // A few fills are always drawn.
  TReaderRun Few("IN;PA0,0;PM0;PD40,0,40,40;PM2;FP;FP;FT10,50;FP;EP;");
  EXPECT_EQ(OfClass<TkvFlatHatch>(Few.Page()).size(), 2u); // the shaded one is another colour
  EXPECT_EQ(PageSegments(Few.Page()).size(), 1u);
}
