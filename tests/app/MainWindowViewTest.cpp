// The main window's view commands: the grid overlay, the part counts, "Snap All", the colour
// commands, the 3D axes and grid pair, and the two reopen commands.
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include "MainWindowTestSupport.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvToolsSnap.h"
#include "app/kvUpDown.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"

using namespace kvtest;

namespace {

// Vertical and horizontal lines of a grid list.
std::pair<int, int> CountGridLines(const std::vector<int32_t>& AList) {
  int V = 0, H = 0;
  for (size_t I = 0; I + 3 < AList.size(); I += 4) {
    if (AList[I] == AList[I + 2]) ++V;
    if (AList[I + 1] == AList[I + 3]) ++H;
  }
  return {V, H};
}

} // namespace

TEST(MainWindowGrid, LinesOverThePictureBoundedByTheClientArea) {
  std::vector<int32_t> List;
  TFormMain::BuildGridLines(List, 20, 400, 300, {0, 0, 400, 300});
  EXPECT_EQ(CountGridLines(List), std::make_pair(21, 16));
  // Every line spans the picture.
  EXPECT_EQ((std::vector<int32_t>(List.begin(), List.begin() + 4)),
            (std::vector<int32_t>{0, 0, 0, 300}));
  EXPECT_EQ((std::vector<int32_t>(List.end() - 4, List.end())),
            (std::vector<int32_t>{0, 300, 400, 300}));
  // A step below 1 counts as 1.
  TFormMain::BuildGridLines(List, 0, 3, 2, {0, 0, 10, 10});
  EXPECT_EQ(CountGridLines(List), std::make_pair(4, 3));
  // A tall narrow drawing zoomed in: only the rows within the client area (shifted into the
  // picture's coordinates) are kept.
  TFormMain::BuildGridLines(List, 1, 10, 2000000000, {-5, 1000000, 495, 1000400});
  EXPECT_EQ(CountGridLines(List), std::make_pair(11, 401));
  EXPECT_EQ(List[11 * 4 + 1], 1000000);
  // The client area beside the picture: nothing.
  TFormMain::BuildGridLines(List, 20, 400, 300, {500, 0, 900, 300});
  EXPECT_EQ(CountGridLines(List).first, 0);
}

TEST_F(MainWindowTest, GridIsPaintedOverAnEnginePicture) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan", "size 400 300"));
  W.sbDrid->trigger();
  ASSERT_TRUE(W.sbDrid->isChecked());
  const QImage Shown = W.GetkvPaintBox()->grab().toImage();
  const std::vector<int32_t>& Lines = W.GetGridLines();
  // The picture fills the client area: the last column may fall on its edge.
  const auto [V, H] = CountGridLines(Lines);
  EXPECT_GE(V, 20);
  EXPECT_LE(V, 21);
  EXPECT_GT(H, 10);
  // The second column is drawn in grey at its place on the screen.
  ASSERT_GE(Lines.size(), 8u);
  const TRect P = W.GetkvPaintBox()->GetPictureRect();
  const QColor C = Shown.pixelColor(P.Left + Lines[4], P.Top + (P.Bottom - P.Top) / 3);
  EXPECT_EQ(C, QColor(128, 128, 128)) << C.name().toStdString();
  // Letters count as 20.
  W.edtGridCount->setText("ab");
  EXPECT_EQ(W.GetGridCount(), 20);
}

TEST_F(MainWindowTest, CirclePartsEdit) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan"));
  TkvDXFConverter* Doc = W.GetImg()->GetConverter();
  struct TCase {
    const char* Typed;
    const char* Shown;
    int32_t Engine;
  };
  // Letters take the engine's current value (255 after the case before).
  for (const TCase& C : {TCase{"3", "5", 5}, TCase{"300", "300", 255}, TCase{"ab", "ab", 255},
                         TCase{"64", "64", 64}}) {
    W.edtNumPartsCircle->setText(C.Typed);
    EXPECT_EQ(W.edtNumPartsCircle->text().toStdString(), C.Shown) << C.Typed;
    EXPECT_EQ(GetDefaultNumberOfPartsInCircle(), C.Engine) << C.Typed;
    EXPECT_EQ(Doc->GetNumberOfPartsInCircle(), C.Engine) << C.Typed;
  }
  W.edtNumPartsSpline->setText("2");
  EXPECT_EQ(W.edtNumPartsSpline->text(), "5");
  EXPECT_EQ(GetDefaultNumberOfPartsInSpline(), 5);
  // The up-down steps within its range.
  W.udNumPartsCircle->SetPosition(255);
  W.udNumPartsCircle->Step(1);
  EXPECT_EQ(W.edtNumPartsCircle->text(), "255");
}

TEST_F(MainWindowTest, SnapAllMasksInTurn) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan"));
  TSnapControl* Snap = W.GetkvPaintBox()->GetSnapControl();
  EXPECT_FALSE(W.mmiObjectSnapAll->isChecked());
  W.mmiObjectSnapAll->trigger();
  EXPECT_EQ(Snap->GetSnapMask(),
            (TObjectSnapState{osInsert, osEndPt, osCenter, osNode, osMiddle, osNormal, osNearest,
                              osIntersection, osParallel}));
  // The picture records the points of that mask.
  EXPECT_EQ(W.GetImg()->GetObjectSnapMask(), Snap->GetSnapMask());
  W.mmiObjectSnapAll->trigger();
  EXPECT_EQ(Snap->GetSnapMask(), TObjectSnapState{osDisabled});
  EXPECT_EQ(W.GetImg()->GetObjectSnapMask(), TObjectSnapState{osDisabled});
}

TEST_F(MainWindowTest, ColourCommandsAndToolbarState) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan"));
  EXPECT_EQ(W.GetImg()->GetDrawMode(), dmNormal);
  W.mmiBlack->trigger();
  EXPECT_EQ(W.GetImg()->GetDrawMode(), dmBlack);
  // The menu leaves the toolbar's buttons; the next load takes the toolbar's state again.
  EXPECT_TRUE(W.btnDrawAllColor->isChecked());
  Open(WriteDrawing("plan"));
  EXPECT_EQ(W.GetImg()->GetDrawMode(), dmNormal);
  W.btnBlackWhite->trigger();
  EXPECT_EQ(W.GetImg()->GetDrawMode(), dmBlack);
  W.btnBlackBackground->trigger();
  EXPECT_EQ(W.GetImg()->GetBackgroundColor(), clBlack);
  EXPECT_EQ(W.GetImg()->GetDefaultColor(), clWhite);
  EXPECT_EQ(W.GetkvPaintBox()->GetColor(), clBlack);
  W.btnHideLineWeight->trigger();
  EXPECT_FALSE(W.GetImg()->GetIsShowLineWeight());
  W.btnArcNormal->trigger();
  EXPECT_TRUE(W.GetImg()->GetUseWinEllipse());
  // A new load takes all of them.
  Open(WriteDrawing("plan"));
  EXPECT_EQ(W.GetImg()->GetDrawMode(), dmBlack);
  EXPECT_EQ(W.GetImg()->GetBackgroundColor(), clBlack);
  EXPECT_FALSE(W.GetImg()->GetIsShowLineWeight());
  EXPECT_TRUE(W.GetImg()->GetUseWinEllipse());
  const bool Border = W.GetImg()->GetIsWithoutBorder();
  W.btnIsWithoutBorder->trigger();
  EXPECT_NE(W.GetImg()->GetIsWithoutBorder(), Border);
}

TEST_F(MainWindowTest, GridReleasesTheAxesButtonWithoutClearingTheAxes) {
  TFormMain& W = Window();
  Open(WriteDrawing("cube", "space 3d"));
  ASSERT_TRUE(W.sb3DAxes->isEnabled());
  W.sb3DAxes->trigger();
  EXPECT_TRUE(W.GetImg()->GetIsDraw3DAxes());
  W.sbDrid->trigger();
  EXPECT_FALSE(W.sb3DAxes->isChecked());
  EXPECT_TRUE(W.GetImg()->GetIsDraw3DAxes());
  W.sb3DAxes->trigger();
  EXPECT_TRUE(W.GetImg()->GetIsDraw3DAxes());
  EXPECT_FALSE(W.sbDrid->isChecked());
  W.sb3DAxes->trigger();
  EXPECT_FALSE(W.GetImg()->GetIsDraw3DAxes());
}

TEST_F(MainWindowTest, LayoutChoiceAndLayoutBar) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan", "layout Sheet current 1"));
  ASSERT_EQ(W.cbLayouts->count(), W.GetImg()->GetLayoutsCount());
  EXPECT_EQ(W.cbLayouts->itemText(1), "Sheet");
  W.cbLayouts->setCurrentIndex(1);
  EXPECT_EQ(W.GetImg()->GetCurrentLayout()->GetName(), "Sheet");
  W.cbLayouts->setCurrentIndex(0);
  EXPECT_EQ(W.GetImg()->GetCurrentLayout(), W.GetImg()->GetLayout(0));
}

TEST_F(MainWindowTest, ReopenWithTheSameView) {
  TFormMain& W = Window();
  const std::string File = WriteDrawing("plan", "layout Sheet");
  Open(File);
  TkvDrawingNavigator* View = W.GetkvPaintBox();
  View->SetScale(2.5);
  const TRect R = View->GetClientRect();
  std::string Units;
  const TFPoint Centre =
      View->GetDrawingCoords((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, Units);
  W.mmiReopenSameView->trigger();
  EXPECT_EQ(W.GetImg()->GetCurrentLayout(), W.GetImg()->GetLayout(0));
  EXPECT_NEAR(View->GetScale(), 2.5, 1e-6);
  const TFPoint Back =
      View->GetDrawingCoords((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, Units);
  EXPECT_NEAR(Back.X, Centre.X, 1);
  EXPECT_NEAR(Back.Y, Centre.Y, 1);
  // The layout shown is found by its name.
  W.cbLayouts->setCurrentIndex(1);
  W.mmiReopenSameView->trigger();
  EXPECT_EQ(W.GetImg()->GetCurrentLayout()->GetName(), "Sheet");
  EXPECT_EQ(W.cbLayouts->currentIndex(), 1);

  // The file changed and lost that layout: the load's layout stays and the point and scale
  // are still shown.
  const double Scale = View->GetScale();
  const TFPoint Point =
      View->GetDrawingCoords((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, Units);
  WriteDrawing("plan", "layout Other");
  W.mmiReopenSameView->trigger();
  EXPECT_EQ(W.GetImg()->GetCurrentLayout(), W.GetImg()->GetLayout(0));
  EXPECT_NEAR(View->GetScale(), Scale, 1e-6);
  const TFPoint Now = View->GetDrawingCoords((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, Units);
  EXPECT_NEAR(Now.X, Point.X, 1);
  EXPECT_NEAR(Now.Y, Point.Y, 1);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(W.GetFileName(), File);
}

TEST_F(MainWindowTest, ReopenWithASouthWestIsometricView) {
  TFormMain& W = Window();
  Open(WriteDrawing("flat"));
  W.mmiReopenSWIsometric->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "The current layout of this file is not model. This operation does not work.");
  EXPECT_NE(W.GetImg(), nullptr);

  Messages.clear();
  Open(WriteDrawing("cube", "space 3d"));
  W.mmiReopenSWIsometric->trigger();
  EXPECT_TRUE(Messages.empty());
  // Looking down the diagonal: Z turned 45 degrees, then tilted about X.
  const TFMatrix M = W.GetImg()->GetCurrentLayout()->RotMatrix();
  EXPECT_NEAR(M.V(0).X, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(M.V(2).Z, std::cos(54.735610317245346 * M_PI / 180), 1e-9);

  // Without a drawing picture both reopen commands say so.
  Messages.clear();
  Open(WritePng("r.png", 4, 3));
  W.mmiReopenSameViewClick();
  W.mmiReopenSWIsometricClick();
  ASSERT_EQ(Messages.size(), 2u);
  for (const TShownMessage& M : Messages)
    EXPECT_EQ(M.Text, "It is not CAD file. This operation does not work.");
}
