// The clip rectangle over the view (drawing, resizing by its markers, turning with the view, the
// coordinate hint), the snapshot of what the view shows and the system icons, through Qt's events
// on a shown (offscreen) window.
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "NavigatorTestSupport.h"
#include "app/kvRectangle.h"
#include "app/kvToolsSnap.h"
#include "app/kvToolsViewHelpers.h"
#include "foundation/kvGeometry.h"
#include "platform/Metafile.h"

using namespace kvtest;

namespace {

constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();

class ClipRectangle : public testing::Test {
protected:
  void SetUp() override {
    N = MakeNavigator(400, 300);
    N->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(N.get()));
  }
  void TearDown() override { N.reset(); }

  // The drawing of SetDrawing (400 x 300 units, about a unit per pixel) with one more line from
  // (100, 100) to (150, 120), whose end snaps.
  TkvCADImage* ShowDrawing() {
    std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
    AddLine(*P, {0, 0, 0}, {400, 0, 0});
    AddLine(*P, {400, 0, 0}, {400, 300, 0});
    AddLine(*P, {100, 100, 0}, {150, 120, 0});
    P->GetExtents();
    P->SetCustomDraw(false);
    N->GetPicture()->TakeGraphic(std::move(P));
    N->FitToSize();
    return dynamic_cast<TkvCADImage*>(N->GetGraphic());
  }
  TkvRectangle& Clip() { return *N->GetRectangle(); }
  TPoint ScreenOf(const TFPoint& P) { return Clip().GetPoint(P); }
  void Press(TPoint P, Qt::MouseButton B = Qt::LeftButton) {
    QTest::mousePress(N.get(), B, Qt::NoModifier, QPoint(P.X, P.Y));
  }
  void Release(TPoint P, Qt::MouseButton B = Qt::LeftButton) {
    QTest::mouseRelease(N.get(), B, Qt::NoModifier, QPoint(P.X, P.Y));
  }
  void Move(TPoint P, Qt::MouseButtons Buttons = Qt::NoButton) {
    const QPoint At(P.X, P.Y);
    QMouseEvent E(QEvent::MouseMove, At, N->mapToGlobal(At), Qt::NoButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(N.get(), &E);
  }
  // A frame painted now, as shown.
  QImage Frame() { return N->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static void ExpectNearPoint(const TFPoint& P, double X, double Y, double Eps = 1e-6) {
    EXPECT_NEAR(P.X, X, Eps);
    EXPECT_NEAR(P.Y, Y, Eps);
  }
  static void ExpectNearScreenRect(const TRect& R, const TRect& Expected, int32_t Eps = 1) {
    EXPECT_NEAR(R.Left, Expected.Left, Eps);
    EXPECT_NEAR(R.Top, Expected.Top, Eps);
    EXPECT_NEAR(R.Right, Expected.Right, Eps);
    EXPECT_NEAR(R.Bottom, Expected.Bottom, Eps);
  }

  std::unique_ptr<TkvDrawingNavigator> N;
};

} // namespace

TEST_F(ClipRectangle, ActivationWithoutCornersDrawsNothingAndStaysInRange) {
  ShowDrawing();
  const QImage Before = Frame();
  EXPECT_TRUE(N->GetRectZooming());
  N->SetClipRectangle(true);
  EXPECT_TRUE(N->GetClipRectangle());
  EXPECT_FALSE(N->GetRectZooming());
  // No corners yet: the rectangle is the unusable one, and invalidating it takes the whole view.
  EXPECT_EQ(N->GetClipRectCoords(), Rect(MaxInt, MaxInt, MaxInt, MaxInt));
  EXPECT_TRUE(Clip().IsEmpty());
  Clip().InvalidateClipRect();
  EXPECT_EQ(Frame(), Before);
  for (TkvRectangleMarker M : {rmTL, rmBR, rmMM})
    EXPECT_EQ(Clip().GetMarkers(M)->GetBoundsRect(), TRect{});

  // Panned far off the 32-bit screen range and back, the rectangle stays in range too.
  Clip().SetRect({-100, -100, 500, 400});
  N->MovePictureRect2D(2.1e9, 2.1e9);
  EXPECT_GT(N->GetClipRectCoords().Left, 2000000000);
  Clip().InvalidateClipRect();
  Frame();
  N->MovePictureRect2D(1e9, 1e9);
  EXPECT_TRUE(Clip().IsEmpty());
  Clip().InvalidateClipRect();
  N->FitToSize();
  ExpectNearScreenRect(N->GetClipRectCoords(), {-100, -100, 500, 400});

  // Switching the rubber band on ends the rectangle; switching it on again starts afresh.
  Clip().SetRect({50, 60, 150, 120});
  N->SetRectZooming(true);
  EXPECT_FALSE(N->GetClipRectangle());
  EXPECT_EQ(Frame(), Before);
  N->SetClipRectangle(true);
  EXPECT_TRUE(Clip().IsEmpty());
}

TEST_F(ClipRectangle, PressOutsideStartsABoxAtTheSnappedPointDraggingTheLowerRightCorner) {
  ShowDrawing();
  N->GetSnapControl()->SetSnapMask(TObjectSnapState{osEndPt});
  Frame(); // records the snap points
  N->SetClipRectangle(true);
  int Entered = 0;
  N->SetOnEnterClipRect([&](TkvRectangle*) { ++Entered; });
  const TPoint End = ScreenOf({100, 100, 0});
  Press({End.X + 3, End.Y - 2});
  Release({End.X + 3, End.Y - 2});
  ASSERT_TRUE(Clip().GetCapture());
  EXPECT_FALSE(Clip().GetMarkerCaptured());
  // The box starts on the snapped end, not on the pixel pressed.
  ExpectNearPoint(Clip().GetMarkers(rmTL)->GetPosition(), 100, 100);
  EXPECT_EQ(Clip().GetMarker(), Clip().GetMarkers(rmBR));

  // Until the second press the lower right corner follows the mouse, buttons up.
  Move({End.X + 150, End.Y + 60});
  ExpectNearScreenRect(N->GetClipRectCoords(), {End.X, End.Y, End.X + 150, End.Y + 60});
  Move({End.X + 160, End.Y + 70});
  ExpectNearScreenRect(N->GetClipRectCoords(), {End.X, End.Y, End.X + 160, End.Y + 70});
  ExpectNearPoint(Clip().GetMarkers(rmTL)->GetPosition(), 100, 100);
  EXPECT_EQ(Entered, 0);
  Press({End.X + 160, End.Y + 70});
  EXPECT_EQ(Entered, 1);
  Release({End.X + 160, End.Y + 70});
  Frame();
  EXPECT_FALSE(Clip().GetCapture());
  EXPECT_FALSE(Clip().GetCapturePending());
  ExpectNearScreenRect(N->GetClipRectCoords(), {End.X, End.Y, End.X + 160, End.Y + 70});

  // The frame shows the outline and the nine blue markers (clip_rectangle.png in the build
  // folder's test output).
  const QImage F = Frame();
  const auto Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "clip_rectangle";
  std::filesystem::create_directories(Out);
  EXPECT_TRUE(F.save(QString::fromStdString((Out / "clip_rectangle.png").string())));
  const TRect R = N->GetClipRectCoords();
  const QRgb Blue = qRgb(0, 0, 255);
  EXPECT_EQ(F.pixel(R.Left + 2, R.Top + 2), Blue);
  EXPECT_EQ(F.pixel(R.Right - 2, R.Bottom - 2), Blue);
  EXPECT_EQ(F.pixel((R.Left + R.Right) / 2 + 2, (R.Top + R.Bottom) / 2 + 2), Blue);
  EXPECT_NE(F.pixel((R.Left + R.Right) / 2 + 20, (R.Top + R.Bottom) / 2 + 20), Blue);
  int Outline = 0;
  for (int X = R.Left + 10; X < R.Right - 10; ++X)
    Outline += F.pixel(X, R.Top) != qRgb(255, 255, 255);
  EXPECT_GT(Outline, 20);
}

TEST_F(ClipRectangle, DraggingACornerPastTheOppositeOneSwapsRoles) {
  ShowDrawing();
  N->SetClipRectangle(true);
  Clip().SetRect({100, 100, 200, 200});
  ExpectNearScreenRect(N->GetClipRectCoords(), {100, 100, 200, 200});
  Press({101, 99});
  Move({150, 150}, Qt::LeftButton);
  ASSERT_TRUE(Clip().GetMarkerCaptured());
  EXPECT_EQ(Clip().GetMarker(), Clip().GetMarkers(rmTL));
  ExpectNearScreenRect(N->GetClipRectCoords(), {150, 150, 200, 200});
  // Past both the right and the bottom side: the drag goes on as the lower right corner.
  Move({250, 260}, Qt::LeftButton);
  EXPECT_EQ(Clip().GetMarker(), Clip().GetMarkers(rmBR));
  ExpectNearScreenRect(N->GetClipRectCoords(), {200, 200, 250, 260});
  Move({230, 240}, Qt::LeftButton);
  ExpectNearScreenRect(N->GetClipRectCoords(), {200, 200, 230, 240});
  // An edge marker moves its side only, and across the opposite side it becomes that side's.
  Release({230, 240});
  Frame();
  EXPECT_FALSE(Clip().GetCapture());
  const TRect R = N->GetClipRectCoords();
  Press({(R.Left + R.Right) / 2, R.Top});
  Move({(R.Left + R.Right) / 2, R.Bottom + 30}, Qt::LeftButton);
  EXPECT_EQ(Clip().GetMarker(), Clip().GetMarkers(rmBM));
  ExpectNearScreenRect(N->GetClipRectCoords(), {R.Left, R.Bottom, R.Right, R.Bottom + 30});
  Release({(R.Left + R.Right) / 2, R.Bottom + 30});
  Frame();
  // The centre marker moves the whole box.
  const TRect S = N->GetClipRectCoords();
  const TPoint C{(S.Left + S.Right) / 2, (S.Top + S.Bottom) / 2};
  Press(C);
  Move({C.X - 40, C.Y - 20}, Qt::LeftButton);
  ExpectNearScreenRect(N->GetClipRectCoords(),
                       {S.Left - 40, S.Top - 20, S.Right - 40, S.Bottom - 20});
  Release({C.X - 40, C.Y - 20});
}

TEST_F(ClipRectangle, MarkersComeBackToTheScreenBoxAfterATurn) {
  ShowDrawing();
  N->SetClipRectangle(true);
  Clip().SetRect({100, 100, 200, 180});
  const TFPoint Before = Clip().GetMarkers(rmTL)->GetPosition();
  ASSERT_TRUE(N->Rotate(axisX, 30));
  Frame();
  EXPECT_FALSE(Clip().GetRotated());
  // Same place on the screen, other drawing positions, still aligned with the screen.
  ExpectNearScreenRect(N->GetClipRectCoords(), {100, 100, 200, 180});
  const TFPoint After = Clip().GetMarkers(rmTL)->GetPosition();
  EXPECT_GT(std::fabs(After.Y - Before.Y) + std::fabs(After.Z - Before.Z), 1);
  const TPoint TR = ScreenOf(Clip().GetMarkers(rmTR)->GetPosition());
  EXPECT_NEAR(TR.X, 200, 1);
  EXPECT_NEAR(TR.Y, 100, 1);
}

TEST_F(ClipRectangle, CoordinateHint) {
  ShowDrawing();
  N->SetClipRectangle(true);
  Clip().SetBox({1, 2, 0, 101, -48, 0});
  Clip().SetMarker(Clip().GetMarkers(rmTL));
  EXPECT_EQ(Clip().GetHintText(), "X: 1.000\nY: 2.000\nZ: 0.000");
  Clip().SetShowHint(true);
  const TPoint TL = ScreenOf({1, 2, 0});
  Move(TL);
  EXPECT_TRUE(Clip().GetHintShown());
  // Off every marker (between the upper left one and the centre) it goes.
  Move({TL.X + 20, TL.Y + 12});
  EXPECT_FALSE(Clip().GetHintShown());
}

TEST_F(ClipRectangle, OverAPictureThatIsNoDrawingNothingIsDrawn) {
  SetCounting(*N, 400, 300);
  N->FitToSize();
  const QImage Before = Frame();
  N->SetClipRectangle(true);
  Press({100, 100});
  Move({200, 200}, Qt::LeftButton);
  Release({200, 200});
  Press({200, 200});
  Release({200, 200});
  EXPECT_TRUE(Clip().IsEmpty());
  EXPECT_TRUE(IsBadPoint(Clip().GetCoord({100, 100})));
  EXPECT_EQ(Frame(), Before);
}

TEST_F(ClipRectangle, RightPressInsideShowsItsMenuAndPansNothing) {
  ShowDrawing();
  QMenu ClipMenu, ViewMenu;
  ClipMenu.addAction("Copy");
  ViewMenu.addAction("Fit");
  N->SetClipRectPopupMenu(&ClipMenu);
  N->SetPopupMenu(&ViewMenu);
  N->SetClipRectangle(true);
  Clip().SetRect({100, 100, 200, 200});
  const TF2DRect R = N->GetPictureRect2D();
  Press({150, 150}, Qt::RightButton);
  EXPECT_TRUE(ClipMenu.isVisible());
  EXPECT_FALSE(N->GetIsMovingByMouse());
  Release({150, 150}, Qt::RightButton);
  EXPECT_FALSE(ViewMenu.isVisible());
  ClipMenu.hide();
  // Outside it a right drag pans as always, and pushes no previous view while it is on.
  Press({300, 50}, Qt::RightButton);
  EXPECT_FALSE(ClipMenu.isVisible());
  Move({320, 60}, Qt::RightButton);
  Release({320, 60}, Qt::RightButton);
  EXPECT_NEAR(N->GetPictureRect2D().Left, R.Left + 20, 1e-9);
  EXPECT_FALSE(N->HasPreviousView());
  // With zooming by mouse movement, the right press starts it as a left one would; the release
  // ends it, so later moves leave the scale alone.
  N->SetMouseScaling(true);
  Press({300, 50}, Qt::RightButton);
  Release({300, 50}, Qt::RightButton);
  const double Scale = N->GetScale();
  Move({300, 90});
  Move({300, 130});
  EXPECT_DOUBLE_EQ(N->GetScale(), Scale);
}

TEST_F(ClipRectangle, SnapshotOfWhatTheViewShows) {
  TkvCADImage* Img = ShowDrawing();
  int Fired = 0;
  N->OnGetActualGraphic = [&](TkvDrawingNavigator*) { ++Fired; };
  // Without a cut: the whole drawing, printed in direct colour.
  auto* Whole = dynamic_cast<TkvCADImage*>(N->GetActualGraphic());
  ASSERT_NE(Whole, nullptr);
  EXPECT_EQ(Whole->GetClippingRect(), nullptr);
  EXPECT_EQ(Whole->GetPrinting(), pntDirectColor);
  EXPECT_EQ(Fired, 1);
  // An inactive rectangle with corners cuts nothing; an active one cuts its box.
  Clip().SetBox({100, 200, 0, 200, 100, 0});
  EXPECT_EQ(dynamic_cast<TkvCADImage*>(N->GetActualGraphic())->GetClippingRect(), nullptr);
  N->SetClipRectangle(true);
  Clip().SetBox({100, 200, 0, 200, 100, 0});
  auto* Cut = dynamic_cast<TkvCADImage*>(N->GetActualGraphic());
  ASSERT_NE(Cut, nullptr);
  ASSERT_NE(Cut->GetClippingRect(), nullptr);
  // The copy is fitted to its own extents (400 x 300, a unit per pixel): the cut is the box.
  const TFRect C = *Cut->GetClippingRect();
  EXPECT_NEAR(C.Right - C.Left, 100, 1);
  EXPECT_NEAR(C.Bottom - C.Top, 100, 1);
  EXPECT_NEAR(C.Left, 100, 1);
  // Drawn, it shows the part of the short line inside the box: from its lower left corner up to
  // the right.
  TDC Shot(100, 100);
  Shot.FillRect({0, 0, 100, 100}, TBrushSpec::Solid(clWhite));
  Cut->SetBackgroundColor(clWhite);
  Cut->SetDefaultColor(clBlack);
  Cut->Draw(Shot, {0, 0, 100, 100});
  const auto Inked = [&](int32_t X, int32_t Y) {
    for (int32_t DY = -2; DY <= 2; ++DY)
      if (Shot.GetPixel(X, Y + DY) != clWhite) return true;
    return false;
  };
  EXPECT_TRUE(Inked(25, 90));
  EXPECT_FALSE(Inked(25, 40));
  EXPECT_FALSE(Inked(75, 40));
  // The view's own rectangle mode cuts to the available client area.
  N->SetClipRectangle(false);
  N->SetViewRectMode(true);
  auto* View = dynamic_cast<TkvCADImage*>(N->GetActualGraphic());
  ASSERT_NE(View, nullptr);
  EXPECT_NE(View->GetClippingRect(), nullptr);
  EXPECT_EQ(Fired, 4);
  EXPECT_EQ(Img, N->GetGraphic());

  // Any other picture becomes a metafile, of the cut's size.
  N->SetViewRectMode(false);
  SetCounting(*N, 400, 300);
  N->FitToSize();
  N->SetClipRectangle(true);
  Clip().SetBox({0, 0, 0, 0, 0, 0});
  auto* M = dynamic_cast<TMetafile*>(N->GetActualGraphic());
  ASSERT_NE(M, nullptr);
  EXPECT_NEAR(M->GetWidth(), N->GetPictureRect().Right - N->GetPictureRect().Left, 1);
  N->SetActualGraphic(nullptr);
}

TEST_F(ClipRectangle, SystemIcons) {
  ShowDrawing();
  int Made = 0;
  N->OnGetSysMenuIcons = [&](TkvDrawingNavigator*) { ++Made; };
  EXPECT_FALSE(N->GetSysMenuIconsVisible());
  N->SetSysMenuIconsVisible(true);
  ASSERT_NE(N->GetSysMenuIcons(), nullptr);
  EXPECT_EQ(Made, 1);
  EXPECT_TRUE(N->GetSysMenuIcons()->PointInIcons({397, 2}));
  // A press on the icons starts no zoom window; next to them it does.
  Press({390, 5});
  EXPECT_FALSE(N->GetRectZoomingProcess());
  Release({390, 5});
  Press({300, 100});
  EXPECT_TRUE(N->GetRectZoomingProcess());
  Release({300, 100});
  N->SetSysMenuIconsVisible(false);
  EXPECT_EQ(N->GetSysMenuIcons(), nullptr);
  N->SetSysMenuIconsVisible(false);
  EXPECT_EQ(Made, 1);
}
