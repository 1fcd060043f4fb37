// The HATCH and MPOLYGON reader: boundary paths built while the groups arrive, pattern lines,
// gradients, and the solid hatch read as a curve polygon.
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Hatch.h"
#include "model/kv2DCurve.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

TGroups Header(const char* AVersion) {
  return {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, AVersion}, {0, "ENDSEC"}};
}

TGroups Join(std::initializer_list<TGroups> AParts) {
  TGroups G;
  for (const TGroups& P : AParts)
    G.insert(G.end(), P.begin(), P.end());
  return G;
}

// A hatch with the given groups after its pattern name.
TGroups Hatch(const TGroups& ABody, const char* AName = "HATCH") {
  return Join({{{0, AName}, {2, "ANSI31"}}, ABody});
}

Tkv2DCurve* Edge(const TkvCADCurvePolygon* AHatch, int32_t APath, int32_t AEdge) {
  if (!AHatch || APath >= AHatch->GetBoundaryDataCount()) return nullptr;
  Tkv2DBoundaryList* L = AHatch->GetBoundaryData(APath);
  return AEdge < L->GetCount() ? L->GetItem(AEdge) : nullptr;
}

} // namespace

TEST(DXFHatch, PolylineAndEdgePaths) {
  TModel M(
      Hatch({{10, "0"},           {20, "0"},           {30, "5"},           {70, "0"},
             {91, "3"},           {92, "2"},           {72, "1"},           {73, "1"},
             {93, "4"},           {10, "0"},           {20, "0"},           {42, "0.5"},
             {10, "4"},           {20, "0"},           {42, "0"},           {10, "4"},
             {20, "3"},           {42, "0"},           {10, "0"},           {20, "3"},
             {42, "-1"},          {97, "0"},           {92, "1"},           {93, "1"},
             {72, "2"},           {10, "1"},           {20, "2"},           {40, "3"},
             {50, "10"},          {51, "80"},          {73, "0"},           {97, "0"},
             {92, "1"},           {93, "1"},           {72, "1"},           {10, "1.520944533"},
             {20, "4.954423259"}, {11, "3.954423259"}, {21, "2.520944533"}, {97, "0"},
             {75, "0"},           {76, "1"},           {98, "1"},           {10, "50"},
             {20, "60"}}));
  auto* H = M.At<TkvCADHatch>(0);
  ASSERT_NE(H, nullptr);
  // The point before 91 is the elevation.
  EXPECT_DOUBLE_EQ(H->GetElevation().Z, 5);
  ASSERT_EQ(H->GetBoundaryDataCount(), 3);
  auto* P = dynamic_cast<Tkv2DPolyline*>(Edge(H, 0, 0));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(H->GetBoundaryData(0)->GetCount(), 1);
  EXPECT_TRUE(P->GetClosed());
  ASSERT_EQ(P->GetVertexCount(), 4);
  EXPECT_EQ(P->GetBulgeCount(), 4);
  EXPECT_DOUBLE_EQ(P->GetVertex(2).X, 4);
  EXPECT_DOUBLE_EQ(P->GetVertex(2).Y, 3);
  EXPECT_DOUBLE_EQ(P->GetBulge(0), 0.5);
  EXPECT_DOUBLE_EQ(P->GetBulge(3), -1);
  auto* A = dynamic_cast<Tkv2DArc*>(Edge(H, 1, 0));
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetEdgeType(), Tkv2DCurve::etArc);
  EXPECT_DOUBLE_EQ(A->GetCenterPoint().X, 1);
  EXPECT_DOUBLE_EQ(A->GetCenterPoint().Y, 2);
  EXPECT_DOUBLE_EQ(A->GetRadius(), 3);
  EXPECT_DOUBLE_EQ(A->GetStartParam(), 10);
  EXPECT_DOUBLE_EQ(A->GetEndParam(), 80);
  EXPECT_FALSE(A->GetCounterClockWise());
  auto* L = dynamic_cast<Tkv2DLine*>(Edge(H, 2, 0));
  ASSERT_NE(L, nullptr);
  EXPECT_DOUBLE_EQ(L->GetStartPoint().X, 1.520944533);
  EXPECT_DOUBLE_EQ(L->GetEndPoint().Y, 2.520944533);
  // The seed point after 97 is no boundary point.
  EXPECT_EQ(H->GetBoundaryData(2)->GetCount(), 1);
  EXPECT_EQ(H->GetHatchName(), "ANSI31");
}

// 97 is a spline's fit count from R2010 on; before, it ends the path and the points after it
// are seed points.
TEST(DXFHatch, SplineFitCountByVersion) {
  const TGroups Body{{91, "1"}, {92, "1"},   {93, "1"}, {72, "4"}, {94, "3"}, {73, "1"},
                     {74, "0"}, {95, "2"},   {96, "1"}, {40, "0"}, {40, "1"}, {10, "1"},
                     {20, "2"}, {42, "0.5"}, {97, "3"}, {10, "5"}, {20, "6"}};
  for (const auto& [Version, Controls] : {std::pair{"AC1024", 2}, std::pair{"AC1018", 1}}) {
    SCOPED_TRACE(Version);
    TModel M(Hatch(Body), Header(Version));
    auto* H = M.At<TkvCADHatch>(0);
    ASSERT_NE(H, nullptr);
    ASSERT_EQ(H->GetBoundaryDataCount(), 1);
    auto* S = dynamic_cast<Tkv2DSpline*>(Edge(H, 0, 0));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetDegree(), 3);
    EXPECT_TRUE(S->GetRational());
    EXPECT_EQ(S->GetKnotCount(), 2);
    EXPECT_DOUBLE_EQ(S->GetControl(0).Y, 2);
    EXPECT_EQ(S->GetWeightCount(), 1);
    EXPECT_EQ(S->GetControlCount(), Controls);
  }
}

TEST(DXFHatch, PatternLinesAndGradient) {
  TModel M(Hatch({{41, "2"},   {52, "45"},     {78, "2"},      {53, "45"},   {43, "1"},
                  {44, "2"},   {45, "-1"},     {46, "1"},      {79, "0"},    {53, "135"},
                  {43, "0"},   {44, "0"},      {45, "1"},      {46, "1"},    {79, "2"},
                  {49, "0.5"}, {49, "-0.25"},  {450, "1"},     {453, "2"},   {460, "1.5707963"},
                  {461, "0"},  {463, "0"},     {63, "5"},      {421, "255"}, {463, "1"},
                  {63, "2"},   {421, "65280"}, {470, "LINEAR"}}));
  auto* H = M.At<TkvCADHatch>(0);
  ASSERT_NE(H, nullptr);
  const auto& Lines = H->GetHatchPatternData();
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_DOUBLE_EQ(Lines[0]->LineAngle, 45);
  EXPECT_DOUBLE_EQ(Lines[0]->BaseP.Y, 2);
  EXPECT_DOUBLE_EQ(Lines[0]->Offset.X, -1);
  EXPECT_EQ(Lines[0]->Lines.size(), 0u);
  EXPECT_FALSE(Lines[0]->IsDash);
  EXPECT_EQ(Lines[1]->DashNum, 2);
  ASSERT_EQ(Lines[1]->Lines.size(), 2u);
  EXPECT_DOUBLE_EQ(Lines[1]->Lines[1], -0.25);
  EXPECT_DOUBLE_EQ(H->GetPatternData()->GetScale(), 2);
  EXPECT_DOUBLE_EQ(H->GetPatternData()->GetAngle(), 45);
  EXPECT_NEAR(H->GetGradientAngle(), 90, 1e-5);
  EXPECT_TRUE(H->GetGradientUseCenter());
  EXPECT_EQ(H->GetGradientName(), "LINEAR");
  // The true colours (blue in the low byte as written) land in slots 0 and 1.
  EXPECT_EQ(H->GetGradientColorCAD(0).Active, acRGBColor);
  EXPECT_EQ(H->GetGradientColor(0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(H->GetGradientColor(1) & 0xFFFFFF, 0x00FF00u);
}

// Pattern groups before the first 53 and dashes without a dash list have no target: they are
// ignored instead of ending the load.
TEST(DXFHatch, PatternGroupsWithoutALineAreIgnored) {
  TModel M(Hatch({{78, "1"}, {43, "1"}, {79, "2"}, {49, "1"}, {53, "0"}, {49, "3"}, {44, "4"}}));
  auto* H = M.At<TkvCADHatch>(0);
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(H->GetHatchPatternData().size(), 1u);
  EXPECT_TRUE(H->GetHatchPatternData()[0]->Lines.empty());
  EXPECT_DOUBLE_EQ(H->GetHatchPatternData()[0]->BaseP.X, 0);
  EXPECT_DOUBLE_EQ(H->GetHatchPatternData()[0]->BaseP.Y, 4);
}

TEST(DXFHatch, SolidHatchIsACurvePolygonAndMPolygonKeepsItsKind) {
  const TGroups Path{{91, "1"}, {92, "2"}, {72, "0"}, {73, "1"}, {93, "3"}, {10, "0"},
                     {20, "0"}, {10, "1"}, {20, "0"}, {10, "1"}, {20, "1"}};
  TModel M(Join({Hatch(Join({{{70, "1"}, {62, "3"}}, Path})),
                 Hatch(Join({{{70, "1"}, {71, "1"}},
                             Path,
                             {{72, "7"}, {11, "2"}, {21, "3"}, {63, "4"}, {94, "2"}}}),
                       "MPOLYGON")}));
  auto* C = M.At<TkvCADCurvePolygon>(0);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetColorCAD().Color, 3u);
  ASSERT_EQ(C->GetBoundaryDataCount(), 1);
  auto* P = dynamic_cast<Tkv2DPolyline*>(Edge(C, 0, 0));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GetVertexCount(), 3);
  auto* G = M.At<TkvCADMPolygon>(0);
  ASSERT_NE(G, nullptr);
  EXPECT_TRUE(G->GetSolidFill());
  // Every 72 of an MPOLYGON adds a closed polyline, whatever its value.
  ASSERT_EQ(G->GetBoundaryData(0)->GetCount(), 2);
  EXPECT_TRUE(dynamic_cast<Tkv2DPolyline*>(Edge(G, 0, 1))->GetClosed());
  EXPECT_EQ(G->GetOffset(), (TFPoint{2, 3, 0}));
  // 63 and a 94 outside a spline give the fill colour.
  EXPECT_EQ(G->GetFillColor().Color, 2u);
}

// The hatch style of group 75 decides which nested areas are filled; a text box path inside a
// hole of a solid hatch fills nothing.
TEST(DXFHatch, HatchStyleAndTextBoxes) {
  auto Square = [](const char* AFlags, double AFrom, double ATo) {
    const std::string F = std::to_string(AFrom), T = std::to_string(ATo);
    return TGroups{{92, AFlags}, {72, "0"}, {73, "1"}, {93, "4"}, {10, F}, {20, F},  {10, T},
                   {20, F},      {10, T},   {20, T},   {10, F},   {20, T}, {97, "0"}};
  };
  for (const char* Style : {"0", "1", "2"}) {
    SCOPED_TRACE(Style);
    TModel M(Hatch(Join({{{70, "1"}, {91, "3"}},
                         Square("7", 0, 30),
                         Square("22", 5, 25),
                         Square("10", 10, 20),
                         {{75, Style}, {76, "1"}, {98, "0"}}})));
    auto* P = M.At<TkvCADCurvePolygon>(0);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->GetIslandStyle(), std::stoi(Style));
    // The text box lies in a hole: the fill is the ring, or all of the outer square.
    EXPECT_EQ(P->GetBoundaries().size(), Style[0] == '2' ? 1u : 2u);
  }
}

TEST(DXFHatch, NinetyFourOutsideASplineIsAGradientColour) {
  TModel M(Hatch({{91, "0"}, {450, "1"}, {94, "3"}, {63, "6"}}));
  auto* H = M.At<TkvCADHatch>(0);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->GetGradientColorCAD(0).Color, 3u);
  EXPECT_EQ(H->GetGradientColorCAD(1).Color, 6u);
}

namespace {

// A pattern hatch of horizontal lines ASpacing apart over a square ASide wide.
TGroups DenseHatch(const std::string& ASpacing, const std::string& ASide = "1000") {
  return {{0, "HATCH"}, {2, "LINES"},   {10, "0"},   {20, "0"}, {30, "0"},   {70, "0"},
          {71, "0"},    {91, "1"},      {92, "2"},   {72, "0"}, {73, "1"},   {93, "4"},
          {10, "0"},    {20, "0"},      {10, ASide}, {20, "0"}, {10, ASide}, {20, ASide},
          {10, "0"},    {20, ASide},    {97, "0"},   {75, "0"}, {76, "1"},   {52, "0"},
          {41, "1"},    {77, "0"},      {78, "1"},   {53, "0"}, {43, "0"},   {44, "0"},
          {45, "0"},    {46, ASpacing}, {79, "0"},   {98, "0"}};
}

std::unique_ptr<TkvCADdxfImage> LoadHatches(std::initializer_list<TGroups> AHatches) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(DxfEntitiesFile(Join(AHatches)));
  P->LoadFromStream(S);
  return P;
}

} // namespace

// Lines closer than the generation's memory allows leave the hatch empty, and the picture says
// so once for all such hatches; lines just far enough apart are all drawn.
TEST(DXFHatch, PatternTooDenseToDrawIsLeftEmptyAndReported) {
  const std::string One = "1 pattern hatch is left empty: its pattern lines lie too close together "
                          "to draw (a larger pattern scale draws them)";
  {
    auto P = LoadHatches({DenseHatch("0.0045")});
    auto* H = dynamic_cast<TkvCADHatch*>(P->GetConverter()->GetModelSpaceBlock()->GetEntity(0));
    ASSERT_NE(H, nullptr);
    EXPECT_TRUE(H->GetFillOverLimit());
    EXPECT_EQ(H->GetParsedLines().GetCount(), 0);
    EXPECT_EQ(P->GetLoadWarnings(), std::vector<std::string>{One});
  }
  {
    auto P = LoadHatches({DenseHatch("0.005")});
    auto* H = dynamic_cast<TkvCADHatch*>(P->GetConverter()->GetModelSpaceBlock()->GetEntity(0));
    ASSERT_NE(H, nullptr);
    EXPECT_FALSE(H->GetFillOverLimit());
    // 200,000 lines inside the square, each a pair of points.
    EXPECT_EQ(H->GetParsedLines().GetCount(), 2 * 200000);
    EXPECT_TRUE(P->GetLoadWarnings().empty());
  }
  // Two such hatches beside one that draws: one message counts them.
  auto P = LoadHatches({DenseHatch("0.0045"), DenseHatch("1"), DenseHatch("0.00001", "10")});
  EXPECT_EQ(P->GetLoadWarnings(),
            std::vector<std::string>{"2 pattern hatches are left empty: their pattern lines lie "
                                     "too close together to draw (a larger pattern scale draws "
                                     "them)"});
  // A load that follows counts its own.
  TStringStream S(DxfEntitiesFile(DenseHatch("1")));
  P->LoadFromStream(S);
  EXPECT_TRUE(P->GetLoadWarnings().empty());
}
