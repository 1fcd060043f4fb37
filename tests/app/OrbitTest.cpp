// The 3D orbit control: its circles, how a drag turns the drawing, and its place over the view.
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "NavigatorTestSupport.h"
#include "app/kvOrbit3D.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"

using namespace kvtest;

namespace {

// Records the rotations a drag asks for and the events around them.
class TRecordingOrbit : public TkvOrbit3D {
public:
  struct TTurn {
    int32_t Axis;
    double Angle;
  };
  std::vector<TTurn> Turns;
  int Before = 0, After = 0, CustomBefore = 0, CustomAfter = 0;
  TRecordingOrbit() {
    SetBounds(0, 0, 400, 300);
    OnBeforeRotate = [this](TkvCustomOrbit3D*, int32_t, double) { ++Before; };
    OnAfterRotate = [this](TkvCustomOrbit3D*, int32_t, double) { ++After; };
    OnBeforeCustomRotate = [this](TkvCustomOrbit3D*) { ++CustomBefore; };
    OnAfterCustomRotate = [this](TkvCustomOrbit3D*) { ++CustomAfter; };
  }
  // Answers the state the press chose.
  Tkv3DStates Drag(TPoint AFrom, TPoint ATo) {
    MouseDown(mbLeft, {ssLeft}, AFrom.X, AFrom.Y);
    const Tkv3DStates Pressed = GetCurrentState();
    MouseMove({ssLeft}, ATo.X, ATo.Y);
    MouseUp(mbLeft, {}, ATo.X, ATo.Y);
    return Pressed;
  }

protected:
  void Rotate(int32_t AAxis, double AAngle) override { Turns.push_back({AAxis, AAngle}); }
};

} // namespace

TEST(Orbit, CirclesFollowTheControl) {
  TRecordingOrbit O;
  EXPECT_EQ(O.GetBigRadius(), 113);
  EXPECT_EQ(O.GetCenter(), (TPoint{200, 150}));
  const TPoint Expected[] = {{313, 150}, {200, 37}, {87, 150}, {200, 263}};
  for (int I = 0; I < 4; ++I)
    EXPECT_EQ(O.GetSmallCircleCenter(I), Expected[I]) << I;
  // Red in the low byte: red 68, green 235, blue 140.
  EXPECT_EQ(GetRValue(O.GetColor()), 68);
  EXPECT_EQ(GetGValue(O.GetColor()), 235);
  EXPECT_EQ(GetBValue(O.GetColor()), 140);
  O.SetAlignToClientRect(false);
  EXPECT_EQ(O.GetBigRadius(), 100);
  EXPECT_EQ(O.GetCenter(), (TPoint{0, 0}));
}

TEST(Orbit, DragsTurnAboutTheChosenAxis) {
  struct {
    TPoint From, To;
    Tkv3DStates State;
    int32_t Axis;
    double Angle;
  } Cases[] = {
      {{200, 37}, {200, 47}, stateX, 0, 10},   // top circle, 10 px down
      {{313, 150}, {323, 150}, stateY, 1, 10}, // right circle, 10 px right
      {{200, 10}, {205, 10}, stateZ, 2, -5},   // outside, above the centre: a roll one way
      {{200, 290}, {205, 290}, stateZ, 2, 5},  // below it the other way
      {{30, 150}, {30, 157}, stateZ, 2, 7},    // left of the centre, downwards
  };
  for (const auto& C : Cases) {
    TRecordingOrbit O;
    EXPECT_EQ(int(O.Drag(C.From, C.To)), int(C.State));
    ASSERT_EQ(O.Turns.size(), 1u) << C.From.X << "," << C.From.Y;
    EXPECT_EQ(O.Turns[0].Axis, C.Axis);
    EXPECT_DOUBLE_EQ(O.Turns[0].Angle, C.Angle);
  }
  // Inside the big circle: X by the vertical step, then Y by the horizontal one.
  TRecordingOrbit Free;
  Free.Drag({200, 150}, {203, 146});
  ASSERT_EQ(Free.Turns.size(), 2u);
  EXPECT_EQ(Free.Turns[0].Axis, 0);
  EXPECT_DOUBLE_EQ(Free.Turns[0].Angle, -4);
  EXPECT_EQ(Free.Turns[1].Axis, 1);
  EXPECT_DOUBLE_EQ(Free.Turns[1].Angle, 3);
  EXPECT_EQ(Free.Before, 2);
  EXPECT_EQ(Free.After, 2);
}

TEST(Orbit, NoTurnForAZeroStep) {
  TRecordingOrbit O;
  // The top circle turns about X by vertical steps only.
  O.Drag({200, 37}, {215, 37});
  EXPECT_TRUE(O.Turns.empty());
  EXPECT_EQ(O.Before, 0);
  EXPECT_EQ(O.After, 0);
  EXPECT_EQ(O.CustomBefore, 1);
  EXPECT_EQ(O.CustomAfter, 1);
  // Moves without the button pressed only follow the state.
  O.MouseMove({}, 313, 150);
  EXPECT_EQ(O.GetCurrentState(), stateY);
  EXPECT_EQ(O.GetCursor(), 2);
  EXPECT_EQ(O.CustomBefore, 1);
}

TEST(Orbit, OverTheView) {
  auto N = MakeNavigator(400, 300);
  N->show();
  TkvCADImage* Img = SetDrawing(*N, true);
  N->FitToSize();
  QCoreApplication::processEvents();
  TkvNaviOrbit3D* O = N->GetOrbit3D();
  ASSERT_NE(O, nullptr);
  EXPECT_FALSE(O->GetVisible());
  O->SetVisible(true);
  EXPECT_EQ(O->GetBigRadius(), 113);
  // A left drag from the top circle turns the drawing about X.
  const TFMatrix Before =
      Img->GetCurrentLayout() ? Img->GetCurrentLayout()->RotMatrix() : IdentityMatrix;
  QTest::mousePress(N.get(), Qt::LeftButton, {}, QPoint(200, 37));
  QTest::mouseMove(N.get(), QPoint(200, 57));
  QTest::mouseRelease(N.get(), Qt::LeftButton, {}, QPoint(200, 57));
  EXPECT_TRUE(Img->IsDrawingRotated());
  EXPECT_NE(Img->GetCurrentLayout()->RotMatrix().EY.Z, Before.EY.Z);
  // A right drag over it pans.
  const TF2DRect R = N->GetPictureRect2D();
  QTest::mousePress(N.get(), Qt::RightButton, {}, QPoint(100, 100));
  QMouseEvent Move(QEvent::MouseMove, QPointF(130, 110), N->mapToGlobal(QPointF(130, 110)),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(N.get(), &Move);
  QTest::mouseRelease(N.get(), Qt::RightButton, {}, QPoint(130, 110));
  EXPECT_NEAR(N->GetPictureRect2D().Left - R.Left, 30, 1);
  EXPECT_NEAR(N->GetPictureRect2D().Top - R.Top, 10, 1);
  // A new picture hides it.
  SetDrawing(*N, true);
  EXPECT_FALSE(O->GetVisible());
}
