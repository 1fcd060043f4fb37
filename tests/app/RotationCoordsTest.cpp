// The view control's rotation of 3D drawings, its coordinate queries and its small helpers
// (system icons, view snapshot, the active viewport's box).
#include <gtest/gtest.h>

#include <cmath>

#include "NavigatorTestSupport.h"
#include "TestSupport.h"
#include "app/kvTools.h"
#include "app/kvToolsSnap.h"
#include "app/kvToolsViewHelpers.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "platform/Metafile.h"

using namespace kvtest;

namespace {

// Sends a drawing point through the view's current draw matrix and rounds to the nearest pixel.
// The answer holds only until the view turns or moves, so a position to compare against has to be
// taken before the call under test.
TPoint ScreenOf(TkvDrawingNavigator& N, const TFPoint& P) {
  const TFPoint S = TransformFPoint(P, N.GetTool()->GetDrawMatrix());
  return {int32_t(std::lround(S.X)), int32_t(std::lround(S.Y))};
}

} // namespace

TEST(NavigatorCoords, FractionsOfThePictureRectangle) {
  auto N = MakeNavigator(400, 300);
  SetCounting(*N, 400, 300);
  N->FitToSize();
  const TF2DRect R = N->GetPictureRect2D();
  double FX, FY;
  // Screen Y grows downward while the fraction grows upward, so the top edge gives FY = 1 and the
  // bottom edge gives 0.
  N->GetScaledCoords(R.Left, R.Top, FX, FY);
  EXPECT_NEAR(FX, 0, 1e-12);
  EXPECT_NEAR(FY, 1, 1e-12);
  N->GetScaledCoords(R.Right, R.Bottom, FX, FY);
  EXPECT_NEAR(FX, 1, 1e-12);
  EXPECT_NEAR(FY, 0, 1e-12);
  // Without a drawing picture: the graphic's pixels, Y from the bottom.
  TFPoint UCS{7, 7, 7};
  const TFPoint P = N->GetRealPoint(R.Left, R.Bottom, UCS);
  EXPECT_NEAR(P.X, 0, 1e-9);
  EXPECT_NEAR(P.Y, 0, 1e-9);
  // The 7 set beforehand is still there: without a drawing this query leaves the caller's UCS X
  // alone.
  EXPECT_EQ(UCS.X, 7);
}

TEST(NavigatorCoords, BordersOfADrawing) {
  auto N = MakeNavigator(400, 300);
  TkvCADImage* Img = SetDrawing(*N, true);
  Img->SetBorderType(btRatio);
  Img->SetBorderSize(0.1);
  N->FitToSize();
  const TF2DRect R = N->GetPictureRect2D();
  double FX, FY;
  N->GetScaledCoords(R.Left, R.Bottom, FX, FY);
  // The expected values fit (f + 0.1) / 1.2 for a fraction f across the rectangle, where 1.2 is
  // the full width plus a border of 0.1 on each side. The left edge, f = 0, gives 0.0833 and the
  // right edge, f = 1, gives 0.9167.
  EXPECT_NEAR(FX, 0.1 / 1.2, 1e-9);
  N->GetScaledCoords(R.Right, R.Top, FX, FY);
  EXPECT_NEAR(FX, 1.1 / 1.2, 1e-9);
  // A global border as wide as half the drawing leaves nothing to divide by.
  Img->SetBorderType(btGlobal);
  Img->SetBorderSize(1e6);
  N->GetScaledCoords(R.Left + 10, R.Top + 10, FX, FY);
  // FX still held 1.1 / 1.2 from the query before, so an exact zero shows that the call writes its
  // results even when it cannot divide.
  EXPECT_EQ(FX, 0);
  EXPECT_EQ(FY, 0);
}

TEST(NavigatorCoords, SnappedAndPlainQueries) {
  auto N = MakeNavigator(400, 300);
  TkvCADImage* Img = SetDrawing(*N, true);
  N->FitToSize();
  N->GetSnapControl()->SetSnapMask(TObjectSnapState{osEndPt});
  N->Repaint();
  // Grabbing the widget renders it without a shown window, so the snap queries below meet a view
  // that has already been painted.
  N->grab();
  const TPoint Corner = Img->GetPoint({400, 0, 0});
  std::string Units = "u";
  // The query point lies 3 pixels left of the corner and 2 below it. Getting exactly (400, 0) back
  // means the end point snap took over.
  const TFPoint Snapped = N->GetDrawingCoords(Corner.X - 3, Corner.Y + 2, Units);
  EXPECT_NEAR(Snapped.X, 400, 1e-9);
  EXPECT_NEAR(Snapped.Y, 0, 1e-9);
  EXPECT_EQ(Units, "u");
  const TFPoint UCS = N->GetDrawingUCSCoords(Corner.X - 3, Corner.Y + 2, Units);
  EXPECT_NEAR(UCS.X, 400, 1e-9);
  const TFPoint Plain = N->GetDrawingInternalCoordsWithoutSnap(Corner.X - 3, Corner.Y + 2);
  // The same pixel without the snap keeps its offset: left of the corner X falls short of 400, and
  // below it Y is negative because the drawing's Y points up.
  EXPECT_LT(Plain.X, 400 - 1e-3);
  EXPECT_LT(Plain.Y, -1e-3);
}

TEST(NavigatorRotation, TurnsAboutTheRightPoint) {
  auto Empty = MakeNavigator(400, 300);
  // With no picture loaded there is nothing to turn, and Rotate reports that by returning false.
  EXPECT_FALSE(Empty->Rotate(axisX, 10));

  auto N = MakeNavigator(400, 300);
  TkvCADImage* Img = SetDrawing(*N, true);
  N->FitToSize();
  const TF2DRect Fitted = N->GetPictureRect2D();
  // Auto target: the drawing's centre keeps its screen position.
  const TFPoint Centre = Img->GetCenter();
  const TPoint Before = ScreenOf(*N, Centre);
  ASSERT_TRUE(N->Rotate(axisX, 30));
  const TPoint After = ScreenOf(*N, Centre);
  // Both positions were rounded to whole pixels, so one pixel of difference is allowed.
  EXPECT_NEAR(After.X, Before.X, 1);
  EXPECT_NEAR(After.Y, Before.Y, 1);
  EXPECT_TRUE(Img->IsDrawingRotated());
  // Off: the drawing point under the view's centre stays under it.
  N->SetOrbitAutoTarget(false);
  // Moves the picture off centre first. Otherwise the drawing's centre and the point under the
  // view's centre would coincide, and the two targeting modes could not be told apart.
  N->MovePictureRect(37, -21);
  const TFPoint Under = N->GetTool()->PointToPosition(N->Center());
  ASSERT_TRUE(N->Rotate(axisY, 20));
  const TPoint Still = ScreenOf(*N, Under);
  EXPECT_NEAR(Still.X, N->Center().X, 1);
  EXPECT_NEAR(Still.Y, N->Center().Y, 1);
  // A standard view ends fitted.
  N->RotToView(vdTop);
  const TF2DRect R = N->GetPictureRect2D();
  // The top view undoes both turns and the move, so the rectangle matches the one fitted before
  // any rotation.
  EXPECT_NEAR(R.Left, Fitted.Left, 1);
  EXPECT_NEAR(R.Right, Fitted.Right, 1);
  EXPECT_NEAR(R.Top, Fitted.Top, 1);
}

TEST(ViewHelpers, SystemIconsAtTheTopRightCorner) {
  auto N = MakeNavigator(400, 300);
  TkvSysMenuIcons Icons(N.get());
  const TRect Close = Icons.GetSysMenuIconRect(smiClose);
  // In a view 400 wide the close icon is 16 by 12 pixels, 2 pixels in from the top and right
  // edges. The others follow leftward without a gap: 382, 366, 350.
  EXPECT_EQ(Close.Left, 382);
  EXPECT_EQ(Close.Top, 2);
  EXPECT_EQ(Close.Right, 398);
  EXPECT_EQ(Close.Bottom, 14);
  EXPECT_EQ(Icons.GetSysMenuIconRect(smiRestore).Left, 366);
  EXPECT_EQ(Icons.GetSysMenuIconRect(smiMinimize).Left, 350);
  EXPECT_TRUE(Icons.PointInIcons({397, 2}));
  // Right and bottom edges are exclusive: column 397 and row 13 still hit an icon, column 398 and
  // row 14 do not.
  EXPECT_FALSE(Icons.PointInIcons({398, 2}));
  EXPECT_FALSE(Icons.PointInIcons({397, 14}));
  EXPECT_TRUE(Icons.PointInIcons({350, 13}));
  EXPECT_EQ(Icons.GetHints(smiClose), "Close");
  EXPECT_EQ(Icons.GetHints(7), "");
}

TEST(ViewHelpers, SnapshotsAndViewportBoxes) {
  auto N = MakeNavigator(400, 300);
  TkvCADImage* Img = SetDrawing(*N, false);
  N->FitToSize();
  // A drawing without the cut: a plain copy.
  std::unique_ptr<TGraphic> Copy =
      GetViewSnapshot(*Img, N->GetPictureRect(), {0, 0}, {100, 100}, nullptr, false);
  auto* C = dynamic_cast<TkvCADImage*>(Copy.get());
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetClippingRect(), nullptr);
  EXPECT_DOUBLE_EQ(C->Extents().Right, Img->Extents().Right);
  // With it: a clipping rectangle.
  Copy = GetViewSnapshot(*Img, N->GetPictureRect(), {10, 10}, {110, 60}, nullptr, true);
  ASSERT_NE(dynamic_cast<TkvCADImage*>(Copy.get())->GetClippingRect(), nullptr);

  // Another graphic: a metafile of the picture rectangle's size, or of the cut's.
  SetCounting(*N, 200, 100);
  N->FitToSize();
  const TRect R = N->GetPictureRect();
  Copy = GetViewSnapshot(*N->GetGraphic(), R, {0, 0}, {0, 0}, nullptr, false);
  auto* M = dynamic_cast<TMetafile*>(Copy.get());
  ASSERT_NE(M, nullptr);
  // With the cut off, the two corner points play no part and the whole picture rectangle sets the
  // size.
  EXPECT_NEAR(M->GetWidth(), R.Right - R.Left, 1);
  EXPECT_NEAR(M->GetHeight(), R.Bottom - R.Top, 1);
  Copy = GetViewSnapshot(*N->GetGraphic(), R, {5, 5}, {55, 35}, nullptr, true);
  // The cut from (5, 5) to (55, 35) gives 55 - 5 = 50 by 35 - 5 = 30.
  EXPECT_NEAR(Copy->GetWidth(), 50, 1);
  EXPECT_NEAR(Copy->GetHeight(), 30, 1);
  // The viewport box of a graphic that is no drawing is the empty box.
  const TFRect B = GetActiveVPortViewBox(N->GetGraphic());
  // The empty box is inverted, Left greater than Right, so callers can tell it from a real box by
  // comparing the edges.
  EXPECT_GT(B.Left, B.Right);
}

TEST(ViewHelpers, ActiveViewportOfARealDrawing) {
  const auto File = CorpusFile("dxf/VP4.dxf");
  ASSERT_FALSE(File.empty());
  auto N = MakeNavigator(400, 300);
  N->LoadFromFile(File.string());
  // "*Active": centre (323.2977, 269.5655), height 458.2568, aspect 1.9271, no twist.
  const TFRect B = GetActiveVPortViewBox(N->GetGraphic());
  // The aspect is width over height, so the half width is the half height times it: 229.128 *
  // 1.92715 = 441.564. Around the centre that puts Left near -118.266 and Right near 764.862.
  const double HH = 458.256844259613 / 2, HW = HH * 1.927145708583;
  EXPECT_NEAR(B.Left, 323.297664052215 - HW, 1e-6);
  EXPECT_NEAR(B.Right, 323.297664052215 + HW, 1e-6);
  EXPECT_NEAR(B.Bottom, 269.565531643677 - HH, 1e-6);
  EXPECT_NEAR(B.Top, 269.565531643677 + HH, 1e-6);
  // The view shows that box.
  EXPECT_TRUE(N->ShowActiveVPort());
}

TEST(NavigatorRotation, RealThreeDimensionalDrawingTurnedAndFitted) {
  const auto File = CorpusFile("dxf/3dface.dxf");
  ASSERT_FALSE(File.empty());
  auto N = MakeNavigator(400, 300);
  N->LoadFromFile(File.string());
  auto* Img = dynamic_cast<TkvCADImage*>(N->GetGraphic());
  ASSERT_NE(Img, nullptr);
  Img->SetCustomDraw(false);
  N->FitToSize();
  ASSERT_TRUE(N->Rotate(axisX, 45));
  ASSERT_TRUE(N->Rotate(axisY, 30));
  // Fitting again after the turns has to use the extents of the drawing as rotated, since the
  // earlier fit was made for the unturned one.
  N->FitToSize();
  // Centred and inside the view.
  const TF2DRect R = N->GetPictureRect2D();
  // The view is 400 by 300, so its centre is (200, 150); the bounds below allow the same one pixel
  // of slack.
  EXPECT_NEAR((R.Left + R.Right) / 2, 200, 1);
  EXPECT_NEAR((R.Top + R.Bottom) / 2, 150, 1);
  EXPECT_GE(R.Left, -1);
  EXPECT_LE(R.Right, 401);
  EXPECT_GE(R.Top, -1);
  EXPECT_LE(R.Bottom, 301);
  // Paints the turned drawing once; no pixels are compared, the paint only has to finish.
  N->grab();
}
