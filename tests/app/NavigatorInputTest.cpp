// Mouse, wheel, keys, context menu, rubber band and scroll bars of the control, through Qt's
// events on a shown (offscreen) window.
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "NavigatorTestSupport.h"

using namespace kvtest;

namespace {

class NavigatorInput : public testing::Test {
protected:
  void SetUp() override {
    N = MakeNavigator(801, 601);
    N->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(N.get()));
    G = SetCounting(*N, 400, 300);
    N->FitToSize();
  }
  void TearDown() override { N.reset(); }

  void Wheel(int Delta, Qt::KeyboardModifiers Mods, QPoint At = {300, 200},
             Qt::MouseButtons Buttons = Qt::NoButton) {
    QWheelEvent E(At, N->mapToGlobal(At), QPoint(), QPoint(0, Delta), Buttons, Mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(N.get(), &E);
  }
  void MoveMouse(QPoint At, Qt::MouseButtons Buttons) {
    QMouseEvent E(QEvent::MouseMove, At, N->mapToGlobal(At), Qt::NoButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(N.get(), &E);
  }

  std::unique_ptr<TkvDrawingNavigator> N;
  TCountingGraphic* G = nullptr;
};

} // namespace

TEST_F(NavigatorInput, ClickChangesNothing) {
  const TF2DRect R = N->GetPictureRect2D();
  QTest::mouseClick(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  EXPECT_EQ(N->GetPictureRect2D().Left, R.Left);
  EXPECT_EQ(N->GetPictureRect2D().Right, R.Right);
  EXPECT_FALSE(N->GetRectZoomingProcess());
  EXPECT_TRUE(N->hasFocus());
}

TEST_F(NavigatorInput, RightClickOpensTheMenuAndDragPans) {
  QMenu Menu;
  Menu.addAction("Fit");
  N->SetPopupMenu(&Menu);
  const TF2DRect R = N->GetPictureRect2D();
  QTest::mouseClick(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(Menu.isVisible());
  Menu.hide();
  EXPECT_EQ(N->GetPictureRect2D().Left, R.Left);

  // A right drag pans and opens no menu.
  QTest::mousePress(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(N->GetIsMovingByMouse());
  MoveMouse({130, 90}, Qt::RightButton);
  MoveMouse({150, 80}, Qt::RightButton);
  QTest::mouseRelease(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(150, 80));
  EXPECT_FALSE(N->GetIsMovingByMouse());
  EXPECT_FALSE(Menu.isVisible());
  EXPECT_NEAR(N->GetPictureRect2D().Left, R.Left + 50, 1e-9);
  EXPECT_NEAR(N->GetPictureRect2D().Top, R.Top - 20, 1e-9);

  // The handler of the popup event may take the click over.
  int Popups = 0;
  N->OnContextPopup = [&](TkvDrawingNavigator*, TPoint P, bool& Handled) {
    ++Popups;
    EXPECT_EQ(P, Point(40, 50));
    Handled = true;
  };
  QTest::mouseClick(N.get(), Qt::RightButton, Qt::NoModifier, QPoint(40, 50));
  EXPECT_EQ(Popups, 1);
  EXPECT_FALSE(Menu.isVisible());
}

TEST_F(NavigatorInput, WheelFactorsByShiftState) {
  struct TCase {
    const char* Name;
    int Delta;
    Qt::KeyboardModifiers Mods;
    Qt::MouseButtons Buttons;
    double Factor;
  } Cases[] = {{"plain up", 120, Qt::NoModifier, Qt::NoButton, 1.25},
               {"plain down", -120, Qt::NoModifier, Qt::NoButton, 0.8f},
               {"shift up", 120, Qt::ShiftModifier, Qt::NoButton, 1.25},
               {"shift down", -120, Qt::ShiftModifier, Qt::NoButton, 0.8f},
               {"left button up", 120, Qt::NoModifier, Qt::LeftButton, 1.25},
               {"ctrl up", 120, Qt::ControlModifier, Qt::NoButton, 1.01},
               {"ctrl down", -120, Qt::ControlModifier, Qt::NoButton, 0.99},
               {"alt up", 120, Qt::AltModifier, Qt::NoButton, 1.0},
               {"ctrl shift up", 120, Qt::ControlModifier | Qt::ShiftModifier, Qt::NoButton, 1.0},
               {"half a notch", 60, Qt::NoModifier, Qt::NoButton, 1.0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    N->SetScale(2.0);
    const double Before = N->GetScale();
    Wheel(C.Delta, C.Mods, {300, 200}, C.Buttons);
    EXPECT_NEAR(N->GetScale() / Before, C.Factor, 1e-9);
    Wheel(-C.Delta, C.Mods, {300, 200}, C.Buttons); // leaves the accumulator at 0
  }
  // Two half notches make one.
  double Before = N->GetScale();
  Wheel(60, Qt::NoModifier);
  Wheel(60, Qt::NoModifier);
  EXPECT_NEAR(N->GetScale() / Before, 1.25, 1e-9);
  // Without scaling on the wheel, the plain wheel does nothing but Shift still zooms.
  Before = N->GetScale();
  N->SetScalingOnMouseWheel(false);
  Wheel(120, Qt::NoModifier);
  EXPECT_NEAR(N->GetScale() / Before, 1.0, 1e-9);
  Wheel(120, Qt::ShiftModifier);
  EXPECT_NEAR(N->GetScale() / Before, 1.25, 1e-9);
}

TEST_F(NavigatorInput, ShiftWheelGivenAsHorizontalDelta) {
  const double Before = N->GetScale();
  QWheelEvent E(QPointF(300, 200), N->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(120, 0),
                Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(N.get(), &E);
  EXPECT_NEAR(N->GetScale() / Before, 1.25, 1e-9);
}

TEST_F(NavigatorInput, KeysPanAndZoom) {
  const TF2DRect R = N->GetPictureRect2D();
  const int Small = N->GetHorzScrollBar()->singleStep();
  QTest::keyClick(N.get(), Qt::Key_Left);
  EXPECT_NEAR(N->GetPictureRect2D().Left, R.Left + Small, 1e-9);
  // Keypad arrows count as plain arrows.
  QTest::keyClick(N.get(), Qt::Key_Right, Qt::KeypadModifier);
  EXPECT_NEAR(N->GetPictureRect2D().Left, R.Left, 1e-9);
  // With Shift, Ctrl or Alt held the control leaves the keys alone.
  for (Qt::KeyboardModifier M : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    QTest::keyClick(N.get(), Qt::Key_Left, M);
    EXPECT_NEAR(N->GetPictureRect2D().Left, R.Left, 1e-9);
  }
  // Keypad plus and minus zoom by 2 and 0.5 about the centre; the main keyboard's do not.
  QTest::keyClick(N.get(), Qt::Key_Plus);
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-9);
  QTest::keyClick(N.get(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_NEAR(N->GetScale(), 4.0, 1e-9);
  QTest::keyClick(N.get(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-9);
  // Home and End align the picture with the client's corners.
  N->AlterScale(2, false, N->Center());
  QTest::keyClick(N.get(), Qt::Key_Home);
  EXPECT_NEAR(N->GetPictureRect2D().Left, 0, 1e-9);
  EXPECT_NEAR(N->GetPictureRect2D().Top, 0, 1e-9);
  QTest::keyClick(N.get(), Qt::Key_End);
  EXPECT_NEAR(N->GetPictureRect2D().Right, 801, 1e-9);
  EXPECT_NEAR(N->GetPictureRect2D().Bottom, 601, 1e-9);
  // Page Up and Page Down move by the vertical page step.
  const double Top = N->GetPictureRect2D().Top;
  QTest::keyClick(N.get(), Qt::Key_PageUp);
  EXPECT_NEAR(N->GetPictureRect2D().Top, Top + N->GetVertScrollBar()->pageStep(), 1e-9);
}

TEST_F(NavigatorInput, RubberBandStaysInsideTheAvailableArea) {
  QTest::mousePress(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(N->GetRectZoomingProcess());
  MoveMouse({300, 250}, Qt::LeftButton);
  EXPECT_EQ(N->GetZoomingRect(), Rect(100, 100, 300, 250));
  // Leaving the area keeps the last corner inside it.
  MoveMouse({2000, 260}, Qt::LeftButton);
  MoveMouse({310, 601}, Qt::LeftButton);
  EXPECT_EQ(N->GetZoomingRect(), Rect(100, 100, 300, 250));
  MoveMouse({800, 600}, Qt::LeftButton);
  EXPECT_EQ(N->GetZoomingRect(), Rect(100, 100, 800, 600));
  MoveMouse({500, 400}, Qt::LeftButton);
  // The release zooms to the band.
  const TF2DRect Before = N->GetPictureRect2D();
  QTest::mouseRelease(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
  EXPECT_FALSE(N->GetRectZoomingProcess());
  EXPECT_NEAR(N->GetPictureRectWidth(), (Before.Right - Before.Left) * 801 / 400.0, 1e-6);
}

TEST_F(NavigatorInput, MiddleDoubleClickFits) {
  int Fits = 0;
  N->AddOnFitToSize([&](TkvDrawingNavigator*) { ++Fits; });
  N->AlterScale(3, false, {10, 10});
  QTest::mouseDClick(N.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_EQ(Fits, 1);
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-9);
}

TEST_F(NavigatorInput, ScrollBarsFollowThePicture) {
  SetCounting(*N, 800, 200);
  QScrollBar* H = N->GetHorzScrollBar();
  QScrollBar* V = N->GetVertScrollBar();
  // Fitted: nothing sticks out.
  EXPECT_FALSE(H->isVisible());
  EXPECT_FALSE(V->isVisible());
  // Wider than the client only.
  N->SetPictureRect2D({-100, 100, 900, 350});
  EXPECT_TRUE(H->isVisible());
  EXPECT_FALSE(V->isVisible());
  EXPECT_EQ(H->maximum(), 1000 - 801);
  EXPECT_EQ(H->value(), 100);
  EXPECT_EQ(H->pageStep(), 801 - 48);
  EXPECT_EQ(H->singleStep(), (801 - 48) / 48);
  // Both: the page step is the available width less 48.
  N->AlterScale(2, false, {400, 300});
  ASSERT_TRUE(V->isVisible());
  EXPECT_EQ(H->pageStep(), N->GetAvailableClientRect().Width() - 48);
  EXPECT_EQ(N->GetAvailableClientRect().Width(), 801 - V->width());
  // Dragging the thumb to the right end puts the picture's right edge at the client's.
  H->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_NEAR(N->GetPictureRect2D().Right, 801, 1e-9);
  H->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_NEAR(N->GetPictureRect2D().Left, 0, 1e-9);
  const double L = N->GetPictureRect2D().Left;
  H->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_NEAR(N->GetPictureRect2D().Left, L - H->singleStep(), 1e-9);
  // A tiny client: the page step stays at least 48.
  N->resize(60, 60);
  EXPECT_EQ(H->pageStep(), 48);
}

TEST_F(NavigatorInput, MouseMoveZoomingFollowsThePress) {
  N->SetRectZooming(false);
  N->SetMouseScaling(true);
  const double Before = N->GetScale();
  // The first move up from the press zooms out, whatever moves came before the press.
  MoveMouse({100, 500}, Qt::NoButton);
  QTest::mousePress(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  MoveMouse({100, 90}, Qt::LeftButton);
  EXPECT_NEAR(N->GetScale() / Before, 1 / 1.1, 1e-6);
  MoveMouse({100, 95}, Qt::LeftButton);
  EXPECT_NEAR(N->GetScale() / Before, 1.0, 1e-6);
  QTest::mouseRelease(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 95));
  MoveMouse({100, 300}, Qt::NoButton);
  EXPECT_NEAR(N->GetScale() / Before, 1.0, 1e-6);
}
