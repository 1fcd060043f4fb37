// The control's tool: client pixels to drawing positions and back, the layout box on the screen
// and the units of layouts.
#include <gtest/gtest.h>

#include <cmath>

#include "NavigatorTestSupport.h"
#include "app/kvTools.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"

using namespace kvtest;

// Drives a navigator's control tool and compares its answers with the image's own mapping and with
// the units set on layouts and in the header. A drawing is bound first, then zoomed and shifted,
// before pixels are turned into positions and back. The unit tests go from GetLayoutUnits to
// CoordinateParameters, which also depends on the navigator's dimension mode and scale. Those
// settings persist within a test, so its steps build on one another.
TEST(Tool, ScreenToDrawingAndBackIn2D) {
  auto N = MakeNavigator(801, 601);
  TkvCADImage* Img = SetDrawing(*N, true);
  TkvControlTool* T = N->GetTool();
  N->FitToSize();
  N->AlterScale(3.7, false, {123, 321});
  N->MovePictureRect(-41, 17);
  // One point lies outside the client area, since the mapping must hold there too and not clamp.
  for (TPoint P : {TPoint{0, 0}, TPoint{400, 300}, TPoint{-250, 977}, TPoint{800, 1}}) {
    SCOPED_TRACE(testing::Message() << P.X << ", " << P.Y);
    const TFPoint D = T->PointToPosition(P);
    EXPECT_EQ(D.Z, 0);
    const TFPoint S = Img->GetPointF(D);
    EXPECT_NEAR(S.X, P.X, 1e-9);
    EXPECT_NEAR(S.Y, P.Y, 1e-9);
    EXPECT_EQ(Img->GetPoint(D), P);
  }
  // The layout box as seen on the screen, its upper edge first.
  const TFRect Box = Img->GetCurrentLayout()->GetBox();
  const TFPoint A = Img->GetPointF(Box.TopLeft()), B = Img->GetPointF(Box.BottomRight());
  const TF2DRect R = T->GetPictureRect2D();
  // Drawing Y grows upwards and screen Y downwards, so the corners swap vertically; min and max
  // put the upper screen edge in Top.
  EXPECT_NEAR(R.Left, std::min(A.X, B.X), 1e-9);
  EXPECT_NEAR(R.Right, std::max(A.X, B.X), 1e-9);
  EXPECT_NEAR(R.Top, std::min(A.Y, B.Y), 1e-9);
  EXPECT_NEAR(R.Bottom, std::max(A.Y, B.Y), 1e-9);
  EXPECT_GT(T->GetFPictureRect().Top, T->GetFPictureRect().Bottom);
  // A drawing position moved onto a pixel lands there.
  T->MovePositionToPoint({400, 300, 0}, {10, 20});
  EXPECT_EQ(Img->GetPoint({400, 300, 0}), Point(10, 20));
}

// Without a drawing the tool must still answer: no image, an identity matrix and unconverted
// points.
TEST(Tool, UnboundAnswersNeutrally) {
  auto N = MakeNavigator(200, 100);
  SetCounting(*N);
  TkvControlTool* T = N->GetTool();
  EXPECT_EQ(T->GetImg(), nullptr);
  EXPECT_FALSE(T->IsNotCustomDraw());
  EXPECT_EQ(T->GetDrawMatrix(), IdentityMatrix);
  EXPECT_EQ(T->GetLayoutView(-1), nullptr);
  EXPECT_EQ(T->ConvertUnits({1, 2, 3}), (TFPoint{1, 2, 3}));
  std::string Name = "x", AltName;
  double Alt = 0, Factor = 0;
  EXPECT_EQ(GetLayoutUnits(nullptr, nullptr, Name, Alt, AltName, Factor), duNone);
  // Both outputs start at 0, so reading 1 and -1 shows that they are written even when there are
  // no units.
  EXPECT_EQ(Factor, 1);
  EXPECT_EQ(Alt, -1);
}

TEST(Tool, LayoutUnits) {
  auto N = MakeNavigator(200, 100);
  TkvCADImage* Img = SetDrawing(*N, true);
  TkvDXFLayout* Paper = Img->GetLayout(1);
  TkvDXFPlotSettings* PS = Paper->GetPlotSettings();
  struct TCase {
    TkvPlotPaperUnits Units;
    double Denominator;
    TkvDistanceUnits Expected;
    const char* Name;
    double Factor;
  } Cases[] = {{ppuMM, 2, duMM, "MM", 0.5},
               {ppuMM, 0, duMM, "MM", 1},
               {ppuInches, 4, duInch, "Inches", 0.25},
               {ppuPixels, 1e-7, duMM, "MM", 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    PS->SetPlotPaperUnits(C.Units);
    PS->SetDenominatorOfCustomPrintScale(C.Denominator);
    std::string Name, AltName;
    double Alt = 0, Factor = 0;
    EXPECT_EQ(GetLayoutUnits(Img, Paper, Name, Alt, AltName, Factor), C.Expected);
    EXPECT_EQ(Name, C.Name);
    EXPECT_DOUBLE_EQ(Factor, C.Factor);
  }

  // Model space: the drawing's units with the header's dimension suffix and factor.
  TkvHeadVarStruct H = Img->GetConverter()->GetHeadVarStruct();
  H.Measurement = true;
  H.DimProps.Post = "mm";
  H.DimProps.LFac = 2;
  H.DimProps.Alt = true;
  H.DimProps.APost = "in";
  H.DimProps.AltF = 0.25;
  Img->GetConverter()->SetHeadVarStruct(H);
  std::string Name, AltName;
  double Alt = 0, Factor = 0;
  EXPECT_EQ(GetLayoutUnits(Img, Img->GetLayout(0), Name, Alt, AltName, Factor), duMM);
  EXPECT_EQ(Name, "mm");
  EXPECT_EQ(Factor, 2);
  EXPECT_EQ(AltName, "in");
  EXPECT_EQ(Alt, 0.25);

  // What the coordinates show, by mode.
  TkvControlTool* T = N->GetTool();
  // The default mode ignores the header's suffix and factor and shows the plain unit.
  T->CoordinateParameters(Name, Factor);
  EXPECT_EQ(Name, "MM");
  EXPECT_EQ(Factor, 1);
  N->SetLinearDimensionsMode(umUser);
  T->CoordinateParameters(Name, Factor);
  EXPECT_EQ(Name, "mm");
  EXPECT_EQ(Factor, 2);
  N->SetLinearDimensionsMode(umAltUser);
  N->SetLinearDimensionsScale(10);
  T->CoordinateParameters(Name, Factor);
  EXPECT_EQ(Name, "in");
  // The alternate factor multiplies up from the header and the navigator: LFac 2 * AltF 0.25 *
  // scale 10 = 5.
  EXPECT_EQ(Factor, 5);
  // A paper layout at a custom scale shows no unit name.
  N->SetLinearDimensionsMode(umDrawing);
  // The scale of 10 set above would otherwise carry over into the factor checked below.
  N->SetLinearDimensionsScale(1);
  PS->SetPlotPaperUnits(ppuMM);
  PS->SetDenominatorOfCustomPrintScale(2);
  Img->SetCurrentLayout(Paper);
  T->CoordinateParameters(Name, Factor);
  EXPECT_EQ(Name, "");
  // GetLayoutUnits gives 0.5 for these settings, but the coordinates keep a factor of 1 and drop
  // the name.
  EXPECT_EQ(Factor, 1);
}

TEST(Tool, ScaleOneShowsRealSize) {
  // Inches count 25.4 times as many pixels as millimetres at scale 1.
  auto N = MakeNavigator(200, 100);
  TkvCADImage* Img = SetDrawing(*N, true);
  // The ratio at the end only holds if the first drawing really is in inches.
  ASSERT_EQ(Img->Measurement().DistanceUnits, duInch);
  // Read now, because TakeGraphic below replaces the picture this width belongs to.
  const double Inches = N->GetWidthInPixels();
  // The same drawing in millimetres.
  std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
  AddLine(*P, {0, 0, 0}, {400, 0, 0});
  AddLine(*P, {400, 0, 0}, {400, 300, 0});
  TkvHeadVarStruct H = P->GetConverter()->GetHeadVarStruct();
  // Measurement switches the new drawing to millimetres, so equal coordinates stand for lengths
  // 25.4 times smaller.
  H.Measurement = true;
  P->GetConverter()->SetHeadVarStruct(H);
  P->GetExtents();
  N->GetPicture()->TakeGraphic(std::move(P));
  const double MM = N->GetWidthInPixels();
  EXPECT_GT(MM, 0);
  EXPECT_NEAR(Inches / MM, 25.4, 1e-9);
}
