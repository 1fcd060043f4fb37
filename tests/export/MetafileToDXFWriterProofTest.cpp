// A converter fed with every figure kind writes R14 and R2000 files that python3-ezdxf reads and
// audits without error, that our DXF reader reads back with the same kinds, layers and
// coordinates, and whose drawing matches the figures drawn directly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "MetafileToDXFTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "export/MetafileToDXF.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// Fills a converter from two builders, saves it as DXF and judges the result three ways: by the
// project's own reader, by the peer's report and by comparing rasters. ProofGeometry adds what
// DrawFigures can also draw, and ProofAnnotations adds what is only read back, so the raster test
// uses the first builder alone. Records are in pixels with Y running down to -300, which is why
// the page constants serve as both canvas size and frame. The counts expected in the first test
// are tied to the figures the builders add, so a new figure means new counts there.
constexpr int32_t ProofW = 400, ProofH = 300;
// A coordinate with more digits than the file keeps: it comes back to 15 digits.
constexpr double ProofX = 10.123456789012345, ProofY = -20.987654321098765;

// Starting from a fresh record for every figure keeps an angle or a radius of the previous one
// from leaking into the next. Colours hold red in the low byte: 0x0000FF is red, 0xFF0000 blue.
TdxfExportData ProofRecord(uint32_t AColor = 0) {
  TdxfExportData D;
  D.Color = AColor;
  D.Thickness = 0.2f;
  return D;
}

// Points is a list of point lists and Count tells how many lists there are, so it is 1 here
// however many points AList has.
TdxfExportData ProofPoints(TkvExpPointList AList, uint32_t AColor = 0) {
  TdxfExportData D = ProofRecord(AColor);
  D.Points = {std::move(AList)};
  D.Count = 1;
  return D;
}

// The kinds drawn the same way directly and read back: in drawing units = pixels, Y down to -300.
void ProofGeometry(TkvDXFExport& X) {
  TdxfExportData D = ProofRecord();
  D.Point = {ProofX, ProofY, 0};
  D.Point1 = {390, -20, 0};
  X.AddLine(D);
  D = ProofRecord(0x0000FF);
  D.Point = {20, -40, 0};
  D.Point1 = {120, -100, 0};
  X.AddRectangle(D);
  D = ProofRecord();
  D.Point = {200, -80, 0};
  D.Radius = 30;
  X.AddCircle(D);
  D = ProofRecord(0x00A000);
  D.Point = {300, -80, 0};
  D.Radius = 30;
  D.StartAngle = 30;
  D.EndAngle = 200;
  X.AddArc(D);
  D = ProofRecord();
  D.Point = {70, -170, 0};
  // For an ellipse Point1 is the major axis as a vector from the centre, and Radius is the ratio
  // of the axes: (50, 10) is about 51 long, so the minor half-axis is about 25.5.
  D.Point1 = {50, 10, 0};
  D.Radius = 0.5f;
  X.AddEllipse(D);
  D = ProofRecord(0xFF0000);
  D.Point = {200, -170, 0};
  D.Point1 = {40, 0, 0};
  D.Radius = 0.5f;
  D.SelfType = atEllipse;
  // Elliptic arcs take radians where the circular arc above takes degrees: 0.5 to 4 is roughly 29
  // to 229 degrees.
  D.StartAngle = 0.5f;
  D.EndAngle = 4;
  X.AddArc(D);
  D = ProofPoints({{20, -220, 0}, {60, -280, 0}, {100, -230, 0}, {140, -290, 0}});
  X.AddPolyLine(D, 0);
  // Seven points are one start plus two cubic segments of three. Any count that is not 3n + 1
  // would be drawn as a straight polyline by DrawFigures.
  D = ProofPoints({{160, -220, 0},
                   {180, -290, 0},
                   {220, -290, 0},
                   {240, -250, 0},
                   {260, -210, 0},
                   {300, -210, 0},
                   {320, -280, 0}});
  X.AddPolyBezier(D, 0);
  D = ProofPoints({{300, -140, 0}, {360, -140, 0}, {360, -190, 0}, {300, -190, 0}}, 0x0000FF);
  D.Style = hsSolid;
  X.AddHatch(D);
  D = ProofRecord(0x808000);
  D.Point = {340, -220, 0};
  D.Point1 = {390, -220, 0};
  // The third and fourth corners coincide, so the solid is a triangle and the swapped order of its
  // last two corners cannot twist it.
  D.Point2 = {340, -280, 0};
  D.Point3 = {340, -280, 0};
  X.AddSolid(D);
  D = ProofRecord();
  D.Point = {380, -100, 0};
  X.AddPixel(D);
}

// The kinds only read back: texts, a leader, a dimension, pattern and round hatches, an insert.
void ProofAnnotations(TkvDXFExport& X) {
  // The layer stays current for the figures that follow, which is what puts the eight entities
  // below on "Notes" in the expected layer counts.
  X.SetCurrentLayer(std::make_unique<TkvExpDXFLayer>("Notes"));
  TdxfExportData D = ProofRecord();
  D.Text = "Plain";
  D.Point = {10, -10, 0};
  // HAlign 7 is written with a second alignment point, group 11, so both points get the same
  // place.
  D.Point1 = D.Point;
  D.FHeight = 8;
  D.HAlign = 7;
  D.StyleObject = X.FindOrAddFontStyle("Arial");
  X.AddText(D);
  D = ProofRecord();
  D.Text = "{\\fArial|b1|i0;Multi}";
  D.Point = {10, -30, 0};
  D.FHeight = 8;
  D.FScale = 0.8f;
  X.AddMText(D);
  D = ProofPoints({{10, -50, 0}, {30, -60, 0}, {60, -60, 0}});
  D.Rotation = 2.5f;
  X.AddLeader(D, 0);
  D = ProofRecord();
  D.Point = {100, -40, 0};
  D.Point1 = {80, -60, 0};
  D.Point2 = {140, -60, 0};
  TkvDimensionStyle Style;
  Style.ArrowSize = 3;
  Style.TextHeight = 4;
  D.StyleObject = &Style;
  X.AddDimension(D);
  D = ProofPoints({{200, -40, 0}, {260, -40, 0}, {260, -90, 0}, {200, -90, 0}});
  // The cross pattern is the one hatch that comes back as ceHatch; the solid ones come back as
  // ceCurvePolygon.
  D.Style = hsCross;
  D.Scale = {0.05, 0.05, 0};
  X.AddHatch(D);
  D = ProofRecord();
  // A round boundary is described by Point and Radius, with no point list.
  D.SelfType = hbtCircle;
  D.Style = hsSolid;
  D.Point = {300, -60, 0};
  D.Radius = 10;
  D.EndAngle = 360;
  X.AddHatch(D);
  D = ProofPoints({{300, -100, 0}, {310, -120, 0}, {330, -120, 0}, {340, -100, 0}});
  D.SelfType = hbtSpline;
  D.Style = hsSolid;
  X.AddHatch(D);
  // Figures added before EndBlock belong to the block, so this line is not among the 19 entities
  // of the model.
  X.BeginBlock("Mark");
  D = ProofRecord();
  D.Point = {0, 0, 0};
  D.Point1 = {5, 5, 0};
  X.AddLine(D);
  X.EndBlock();
  D = ProofRecord();
  // An insert names its block through Text.
  D.Text = "Mark";
  D.Point = {350, -250, 0};
  D.Scale = {2, 2, 1};
  D.Rotation = 30;
  X.Insert(D);
}

std::unique_ptr<TkvCADImage> ProofRead(const std::string& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  P->LoadFromFile(AFile);
  return P;
}

} // namespace

TEST(DXFExportWriterProof, EveryKindReadByThePeerAndByOurReader) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_export";
  std::filesystem::create_directories(Out);
  struct TVer {
    TkvAutoCADVersion Ver;
    const char* Tag;
  };
  std::vector<std::string> Files;
  for (TVer V : {TVer{TkvAutoCADVersion::R2000, "r2000"}, TVer{TkvAutoCADVersion::R14, "r14"}}) {
    SCOPED_TRACE(V.Tag);
    TkvDXFExport X;
    X.SetAutoCADVer(V.Ver);
    ProofGeometry(X);
    ProofAnnotations(X);
    const std::string File = (Out / (std::string("every_kind_") + V.Tag + ".dxf")).string();
    X.SaveToFile(File);
    Files.push_back(File);

    std::unique_ptr<TkvCADImage> P;
    // ProofRead lets a loading error through, and without an image the checks below would have
    // nothing to work on, so the test stops here.
    ASSERT_NO_THROW(P = ProofRead(File));
    TkvDXFBlock* Model = P->GetConverter()->GetModelLayout()->GetPaperSpaceBlock();
    std::map<int, int> Kinds;
    std::map<std::string, int> Layers;
    const TkvDXFLine* First = nullptr;
    for (TkvDXFEntity* E : *Model) {
      // Only the low seven bits are compared with the ce* codes.
      ++Kinds[E->GetEntType() & 0x7F];
      // An entity without a layer is counted under "?", so it shows up as a wrong map and not as a
      // crash.
      ++Layers[E->GetLayer() ? E->GetLayer()->GetName() : "?"];
      if (!First) First = dynamic_cast<const TkvDXFLine*>(E);
    }
    // The rectangle and the polyline make the two ceLWPolyline, the ellipse and the elliptic arc
    // the two ceEllipse, and the solid polygon, circle and spline hatches the three
    // ceCurvePolygon. The sum is 19.
    const std::map<int, int> Expected{
        {ceInsert, 1}, {ceLine, 1},      {ceLWPolyline, 2},  {ceCircle, 1},
        {ceArc, 1},    {ceEllipse, 2},   {ceSpline, 1},      {ceHatch, 1},
        {ceSolid, 1},  {cePoint, 1},     {ceText, 1},        {ceMText, 1},
        {ceLeader, 1}, {ceDimension, 1}, {ceCurvePolygon, 3}}; // the reader keeps solid hatches as
                                                               // filled outlines
    EXPECT_EQ(Kinds, Expected);
    EXPECT_EQ(Layers, (std::map<std::string, int>{{"0", 11}, {"Notes", 8}}));
    ASSERT_TRUE(First);
    // Fifteen significant digits of a number between 10 and 100 leave 13 decimals, so rounding is
    // off by at most about 5e-14.
    EXPECT_NEAR(First->GetPoint().X, ProofX, 1e-13);
    EXPECT_NEAR(First->GetPoint().Y, ProofY, 1e-13);
    EXPECT_EQ(First->GetPoint1().X, 390);
  }

  const std::vector<std::string> Report = kvtest::DXFPeerCheck(Files);
  for (const std::string& Line : Report) {
    EXPECT_NE(Line.find("\"mode\": \"readfile\""), std::string::npos) << Line;
    EXPECT_NE(Line.find("\"errors\": []"), std::string::npos) << Line;
    EXPECT_NE(Line.find("\"Model\": 19"), std::string::npos) << Line;
  }
  // The loop above checks nothing when the report is empty; comparing the sizes catches that.
  EXPECT_EQ(Report.size(), Files.size());
}

TEST(DXFExportWriterProof, ReadBackDrawingMatchesTheFiguresDrawnDirectly) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_export";
  std::filesystem::create_directories(Out);
  TkvDXFExport X;
  ProofGeometry(X);
  TDC Direct(ProofW, ProofH);
  // Without smoothing a pixel is either inked or not, which keeps the comparison from depending on
  // blended edges.
  Direct.SetAntialias(false);
  kvtest::DrawFigures(X, Direct);
  for (TkvAutoCADVersion V : {TkvAutoCADVersion::R2000, TkvAutoCADVersion::R14}) {
    // The figures stay the same and only the version changes, so one direct drawing serves both
    // passes.
    X.SetAutoCADVer(V);
    const std::string Tag = V == TkvAutoCADVersion::R14 ? "r14" : "r2000";
    SCOPED_TRACE(Tag);
    const std::filesystem::path File = Out / ("geometry_" + Tag + ".dxf");
    X.SaveToFile(File.string());
    kvtest::TFrame F;
    // The frame is 400 by 300 units on as many pixels, so one unit is one pixel, and its top is Y
    // = 0, matching the sign change in Pixel.
    F.XMin = 0;
    F.XMax = ProofW;
    F.YMin = -ProofH;
    F.YMax = 0;
    F.Width = ProofW;
    F.Height = ProofH;
    std::unique_ptr<TDC> Read = kvtest::DrawInFrame<TkvCADdxfImage>(File, F);
    const kvtest::TInkScore Score = kvtest::InkIoU(*Read, Direct, 1);
    // Both pictures are kept in the output folder, so a low score can be looked at.
    Read->SaveToPngFile((Out / ("geometry_" + Tag + "_read.png")).string());
    Direct.SaveToPngFile((Out / "geometry_direct.png").string());
    EXPECT_GE(Score.IoU, 0.9) << "precision " << Score.Precision << " recall " << Score.Recall;
  }
}
