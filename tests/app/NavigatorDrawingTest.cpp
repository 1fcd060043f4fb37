// The control with drawing pictures: in matrix mode the view is the picture's draw matrix; with
// the picture drawing itself into the rectangle the view is the rectangle, as for rasters.
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

#include "NavigatorTestSupport.h"
#include "app/kvTools.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "model/View.h"

using namespace kvtest;

namespace {

void ExpectSameMatrix(const TFMatrix& A, const TFMatrix& B) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 3; ++C)
      EXPECT_NEAR(A.M(R, C), B.M(R, C), 1e-9) << R << "," << C;
}

int ViewCount(TkvDrawingNavigator& N) {
  TkvView* V = N.GetLayoutView();
  return V ? V->GetViewCount() : 0;
}

} // namespace

TEST(NavigatorDrawing, ModesAndLimits) {
  for (bool Matrix : {true, false}) {
    SCOPED_TRACE(Matrix ? "matrix" : "rectangle");
    auto N = MakeNavigator(801, 601);
    TkvCADImage* Img = SetDrawing(*N, Matrix);
    EXPECT_EQ(N->GetTool()->GetImg(), Img);
    EXPECT_EQ(N->GetTool()->IsNotCustomDraw(), Matrix);
    EXPECT_EQ(N->GetMaxDim(), 551550975);
    EXPECT_FALSE(N->Empty());
    N->FitToSize();
    // The layout box (400 x 300) fits the client less a pixel, centred; the picture is drawn
    // with its border around it.
    const TF2DRect R = N->GetPictureRect2D();
    EXPECT_NEAR(R.Left + R.Right, 801, 1e-9);
    EXPECT_NEAR(R.Top + R.Bottom, 601, 1e-9);
    if (Matrix) ExpectNearRect(R, N->GetTool()->GetPictureRect2D());
  }
}

TEST(NavigatorDrawing, ZoomAboutCursorKeepsTheDrawingPoint) {
  auto N = MakeNavigator(801, 601);
  TkvCADImage* Img = SetDrawing(*N, true);
  N->FitToSize();
  const TPoint Cursor{300, 170};
  const TFPoint D = N->GetTool()->PointToPosition(Cursor);
  const double Scale = N->GetScale();
  EXPECT_TRUE(N->AlterScale(2, false, Cursor));
  const TFPoint S = Img->GetPointF(D);
  EXPECT_NEAR(S.X, Cursor.X, 1e-9);
  EXPECT_NEAR(S.Y, Cursor.Y, 1e-9);
  EXPECT_NEAR(N->GetScale() / Scale, 2, 1e-9);
  ExpectNearRect(N->GetPictureRect2D(), N->GetTool()->GetPictureRect2D());
  // A pan moves the drawing by whole pixels.
  EXPECT_TRUE(N->MovePictureRect(-15, 7));
  const TFPoint T = Img->GetPointF(D);
  EXPECT_NEAR(T.X, Cursor.X - 15, 1e-9);
  EXPECT_NEAR(T.Y, Cursor.Y + 7, 1e-9);
  // A degenerate matrix cannot be scaled.
  Img->SetDrawMatrix(TFMatrix{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_FALSE(N->AlterScale(2, false, Cursor));
}

TEST(NavigatorDrawing, PreviousViews) {
  auto N = MakeNavigator(801, 601);
  N->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(N.get()));
  SetDrawing(*N, true);
  N->FitToSize();
  const TF2DRect Fitted = N->GetPictureRect2D();
  const int Base = ViewCount(*N);
  ASSERT_GE(Base, 1);
  EXPECT_EQ(N->GetLayoutView()->GetActiveView(), N->GetPictureRect());
  // A zoom pushes one view, a pan none.
  N->AlterScale(2, false, {200, 200});
  const TF2DRect Zoomed = N->GetPictureRect2D();
  EXPECT_EQ(ViewCount(*N), Base + 1);
  EXPECT_TRUE(N->HasPreviousView());
  N->MovePictureRect(30, 30);
  QTest::keyClick(N.get(), Qt::Key_Left);
  EXPECT_EQ(ViewCount(*N), Base + 1);
  // A right drag pushes one on release.
  QTest::mousePress(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  for (int X : {110, 120, 130}) {
    QMouseEvent E(QEvent::MouseMove, QPointF(X, 100), N->mapToGlobal(QPointF(X, 100)), Qt::NoButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(N.get(), &E);
  }
  EXPECT_EQ(ViewCount(*N), Base + 1);
  QTest::mouseRelease(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(130, 100));
  EXPECT_EQ(ViewCount(*N), Base + 2);
  // A right click without moving pushes none.
  QTest::mouseClick(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_EQ(ViewCount(*N), Base + 2);
  // Back through the views; the base view stays.
  const TRect Dragged = N->GetPictureRect();
  N->CallPreviousView();
  EXPECT_EQ(ViewCount(*N), Base + 1);
  EXPECT_EQ(N->GetPictureRect(), N->GetLayoutView()->GetActiveView());
  EXPECT_NE(N->GetPictureRect(), Dragged);
  EXPECT_NEAR(N->GetPictureRectWidth(), Zoomed.Right - Zoomed.Left, 1);
  N->CallPreviousView();
  EXPECT_EQ(ViewCount(*N), Base);
  EXPECT_NEAR(N->GetPictureRect2D().Left, Fitted.Left, 1);
  EXPECT_NEAR(N->GetPictureRectWidth(), Fitted.Right - Fitted.Left, 1);
  N->CallPreviousView();
  EXPECT_EQ(ViewCount(*N), Base == 1 ? 1 : Base - 1);
  EXPECT_GE(ViewCount(*N), 1);
}

TEST(NavigatorDrawing, LayoutsKeepTheirViews) {
  auto N = MakeNavigator(801, 601);
  std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
  AddLine(*P, {0, 0, 0}, {400, 300, 0});
  AddLine(*P, {0, 0, 0}, {10, 20, 0}, 1);
  P->GetExtents();
  P->SetCustomDraw(false);
  N->GetPicture()->TakeGraphic(std::move(P));
  auto* Img = dynamic_cast<TkvCADImage*>(N->GetGraphic());
  N->FitToSize();
  N->AlterScale(3, false, {100, 100});
  const TFMatrix ModelMatrix = Img->GetDrawMatrix();
  // A layout never visited is fitted.
  Img->SetCurrentLayout(Img->GetLayout(1));
  const TF2DRect R = N->GetPictureRect2D();
  EXPECT_NEAR(R.Left + R.Right, 801, 1e-6);
  EXPECT_NEAR(R.Top + R.Bottom, 601, 1e-6);
  EXPECT_NEAR((R.Bottom - R.Top) / (R.Right - R.Left), 2.0, 1e-9);
  EXPECT_GT(R.Top, 0);
  N->AlterScale(0.5, false, {0, 0});
  // Back in model space: its matrix as it was left.
  Img->SetCurrentLayout(Img->GetLayout(0));
  ExpectSameMatrix(Img->GetDrawMatrix(), ModelMatrix);
  ExpectNearRect(N->GetPictureRect2D(), N->GetTool()->GetPictureRect2D());
}

TEST(NavigatorDrawing, ExtentsChangeKeepsPixelsPerUnit) {
  for (bool Matrix : {false, true}) {
    SCOPED_TRACE(Matrix ? "matrix" : "rectangle");
    auto N = MakeNavigator(801, 601);
    TkvCADImage* Img = SetDrawing(*N, Matrix);
    N->FitToSize();
    N->AlterScale(1.5, false, {300, 200});
    const auto PixelsPerUnit = [&] {
      return Matrix ? std::fabs(GetMatrixScale(Img->GetDrawMatrix(), 1e-100).X)
                    : N->GetPictureRectWidth() / (Img->Extents().Right - Img->Extents().Left);
    };
    const double Before = PixelsPerUnit();
    const double Left = N->GetPictureRect2D().Left;
    AddLine(*Img, {0, 0, 0}, {-400, -100, 0});
    Img->GetExtents(); // regenerated: the picture tells the control
    EXPECT_NEAR(PixelsPerUnit(), Before, 1e-9 * Before);
    EXPECT_NEAR(N->GetExtents().Left, Img->Extents().Left, 1e-9);
    if (!Matrix) {
      EXPECT_LT(N->GetPictureRect2D().Left, Left);
    }
  }
}

TEST(NavigatorDrawing, NothingToShowLeavesTheView) {
  for (bool Matrix : {true, false}) {
    SCOPED_TRACE(Matrix ? "matrix" : "rectangle");
    auto N = MakeNavigator(801, 601);
    std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
    AddLine(*P, {5, 5, 0}, {5, 5, 0}); // a drawing of one point
    P->GetExtents();
    P->SetCustomDraw(!Matrix);
    N->GetPicture()->TakeGraphic(std::move(P));
    auto* Img = dynamic_cast<TkvCADImage*>(N->GetGraphic());
    N->FitToSize();
    const TF2DRect R = N->GetPictureRect2D();
    const TFMatrix M = Img->GetDrawMatrix();
    EXPECT_FALSE(N->ShowPoint({5, 5, 0}, 1.0));
    EXPECT_FALSE(N->ShowRect({5, 5, 0, 5, 5, 0}));
    ExpectNearRect(N->GetPictureRect2D(), R);
    ExpectSameMatrix(Img->GetDrawMatrix(), M);
  }
}

TEST(NavigatorDrawing, ShowRectAndShowPoint) {
  auto N = MakeNavigator(801, 601);
  TkvCADImage* Img = SetDrawing(*N, true);
  N->FitToSize();
  // 100 x 50 units fill the client's width; its centre comes to the client's centre.
  EXPECT_TRUE(N->ShowRect({100, 150, 0, 200, 100, 0}));
  const TFPoint C = Img->GetPointF({150, 125, 0});
  EXPECT_NEAR(C.X, 400, 1e-6);
  EXPECT_NEAR(C.Y, 300, 1e-6);
  EXPECT_NEAR(Img->GetPointF({200, 125, 0}).X - Img->GetPointF({100, 125, 0}).X, 801, 1e-6);
  // A point at twice the scale of 1: the drawing's extents twice as wide as at scale 1.
  EXPECT_TRUE(N->ShowPoint({300, 30, 0}, 2.0));
  const TFPoint P = Img->GetPointF({300, 30, 0});
  EXPECT_NEAR(P.X, 400, 1e-6);
  EXPECT_NEAR(P.Y, 300, 1e-6);
  const TFRect E = Img->Extents();
  EXPECT_NEAR(Img->GetPointF(E.BottomRight()).X - Img->GetPointF(E.TopLeft()).X,
              2 * N->GetWidthInPixels(), 1e-6);
  EXPECT_EQ(Img->GetOffset(), (TFPoint{300, 30, 0}));
}

TEST(NavigatorDrawing, EmptyLayoutStandsForTheUnitBox) {
  auto N = MakeNavigator(801, 601);
  TkvCADImage* Img = SetDrawing(*N, true);
  N->FitToSize();
  Img->SetCurrentLayout(Img->GetLayout(1)); // a layout with nothing in it
  // Fitted like the picture's unit extents (where the picture puts them), not like an empty box
  // spanning everything.
  const TF2DRect R = N->GetPictureRect2D();
  EXPECT_TRUE(std::isfinite(R.Left) && std::isfinite(R.Top));
  EXPECT_LE(R.Right - R.Left, 801);
  EXPECT_LE(R.Bottom - R.Top, 601);
  EXPECT_GT(R.Right - R.Left, 100);
}
