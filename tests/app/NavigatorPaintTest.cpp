// Painting of the control: what renders the picture again, what only repaints the overlays, and
// how clients take part.
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <stdexcept>

#include "NavigatorTestSupport.h"

using namespace kvtest;

namespace {

class NavigatorPaint : public testing::Test {
protected:
  void SetUp() override {
    N = MakeNavigator(400, 300);
    N->SetColor(clWhite);
    N->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(N.get()));
    G = SetCounting(*N, 200, 100);
    N->OnPaint = [this](TkvDrawingNavigator* Sender) {
      ++OnPaints;
      EXPECT_NE(Sender->GetPaintDC(), nullptr);
    };
    N->AddClient(&Client);
    N->repaint();
    G->Draws = 0;
    OnPaints = 0;
    Client.Paints = 0;
  }
  void TearDown() override { N.reset(); }

  std::unique_ptr<TkvDrawingNavigator> N;
  TCountingGraphic* G = nullptr;
  TRecordingClient Client;
  int OnPaints = 0;
};

// Sets the application inactive for a scope, through Qt's own notification.
struct TInactiveApplicationScope {
  TInactiveApplicationScope() { emit qApp->applicationStateChanged(Qt::ApplicationInactive); }
  ~TInactiveApplicationScope() { emit qApp->applicationStateChanged(Qt::ApplicationActive); }
};

} // namespace

TEST_F(NavigatorPaint, ExposureCopiesTheBufferAndRepaintsOverlays) {
  N->repaint();
  N->repaint();
  EXPECT_EQ(G->Draws, 0);
  EXPECT_EQ(Client.Paints, 2);
  EXPECT_EQ(OnPaints, 2);
  // The picture is on the screen as rendered.
  const QImage Shot = N->grab().toImage();
  EXPECT_EQ(Shot.pixelColor(200, 150), QColor(Qt::blue));
  EXPECT_EQ(Shot.pixelColor(200, 20), QColor(Qt::white));
  EXPECT_EQ(G->Draws, 0);
  // A change of the picture renders it again, at the next turn of the event loop: the paint
  // event itself only shows the buffer.
  N->Repaint();
  N->repaint();
  EXPECT_EQ(G->Draws, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(G->Draws, 1);
}

TEST_F(NavigatorPaint, HandlingClientSuppressesOnPaint) {
  Client.HandlePaint = true;
  TRecordingClient Later;
  N->AddClient(&Later);
  N->repaint();
  EXPECT_EQ(Client.Paints, 1);
  EXPECT_EQ(Later.Paints, 0);
  EXPECT_EQ(OnPaints, 0);
  N->RemoveClient(&Later);
}

TEST_F(NavigatorPaint, UpdatesNestAndRenderOnce) {
  EXPECT_EQ(N->BeginUpdate(), 1);
  EXPECT_EQ(N->BeginUpdate(), 2);
  N->AlterScale(1.5, false, {10, 10});
  N->MovePictureRect(3, 4);
  N->repaint(); // locked: nothing is rendered
  EXPECT_EQ(N->EndUpdate(), 1);
  EXPECT_EQ(G->Draws, 0);
  EXPECT_EQ(N->EndUpdate(), 0);
  EXPECT_EQ(G->Draws, 1);
  // An extra EndUpdate stays at 0 and renders nothing.
  EXPECT_EQ(N->EndUpdate(), 0);
  EXPECT_EQ(N->GetUpdateCount(), 0);
  N->repaint();
  EXPECT_EQ(G->Draws, 1);
}

TEST_F(NavigatorPaint, WheelNotchRendersOnce) {
  const double Before = N->GetScale();
  QWheelEvent E(QPointF(100, 100), N->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 360),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(N.get(), &E);
  EXPECT_EQ(G->Draws, 1);
  EXPECT_NEAR(N->GetScale() / Before, 1.953125, 1e-9); // one event of three notches
  N->repaint();
  EXPECT_EQ(G->Draws, 1);
}

TEST_F(NavigatorPaint, PanRendersOncePerTurnShowingTheOldBufferMeanwhile) {
  for (int i = 0; i < 5; ++i)
    N->MovePictureRect(10, 0);
  EXPECT_EQ(G->Draws, 0);
  // Painted before the rendering: the old picture, shifted.
  const QImage Shifted = N->grab().toImage();
  EXPECT_EQ(G->Draws, 0);
  const int Left = G->LastRect.Left + 50;
  EXPECT_EQ(Shifted.pixelColor(Left + 1, 150), QColor(Qt::blue));
  EXPECT_EQ(Shifted.pixelColor(Left - 2, 150), QColor(Qt::white));
  QCoreApplication::processEvents();
  EXPECT_EQ(G->Draws, 1);
  EXPECT_EQ(G->LastRect.Left, Left);
}

TEST_F(NavigatorPaint, InactiveApplicationSendsNoMovesToClients) {
  {
    TInactiveApplicationScope Inactive;
    EXPECT_FALSE(N->GetAppActive());
    QMouseEvent E(QEvent::MouseMove, QPointF(50, 50), N->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(N.get(), &E);
    EXPECT_EQ(Client.MouseMoves, 0);
  }
  EXPECT_TRUE(N->GetAppActive());
  QMouseEvent E(QEvent::MouseMove, QPointF(60, 50), N->mapToGlobal(QPointF(60, 50)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(N.get(), &E);
  EXPECT_EQ(Client.MouseMoves, 1);
}

namespace {

// Removes itself, or another client, on the first scale change; or throws.
class TUnruly : public TkvNavigatorClient {
public:
  TkvDrawingNavigator* Nav = nullptr;
  TkvNavigatorClient* Victim = nullptr;
  bool Throw = false;
  int Calls = 0;
  bool ScaleChanged() override {
    ++Calls;
    if (Throw) throw std::runtime_error("client failure");
    if (Victim) Nav->RemoveClient(Victim);
    return false;
  }
};

} // namespace

TEST_F(NavigatorPaint, ClientsMayLeaveOrFailDuringABroadcast) {
  TUnruly Self, Thrower, Other;
  TRecordingClient Last;
  Self.Nav = N.get();
  Self.Victim = &Self;
  Thrower.Throw = true;
  Other.Nav = N.get();
  Other.Victim = &Last; // removed before its turn: not called
  TRecordingClient Kept;
  N->RemoveClient(&Client);
  for (TkvNavigatorClient* C :
       {(TkvNavigatorClient*)&Self, (TkvNavigatorClient*)&Thrower, (TkvNavigatorClient*)&Other,
        (TkvNavigatorClient*)&Last, (TkvNavigatorClient*)&Kept})
    N->AddClient(C);
  N->AlterScale(2, false, {0, 0});
  EXPECT_EQ(Self.Calls, 1);
  EXPECT_EQ(Thrower.Calls, 1);
  EXPECT_EQ(Other.Calls, 1);
  EXPECT_EQ(Last.Scales, 0);
  EXPECT_EQ(Kept.Scales, 1);
  // The holes are gone: the remaining clients keep their order (after the snap controller, the
  // control's own first client).
  EXPECT_EQ(N->AddClient(&Thrower), 1);
  EXPECT_EQ(N->AddClient(&Kept), 3);
  N->AlterScale(2, false, {0, 0});
  EXPECT_EQ(Self.Calls, 1);
  EXPECT_EQ(Kept.Scales, 2);
  for (TkvNavigatorClient* C :
       {(TkvNavigatorClient*)&Thrower, (TkvNavigatorClient*)&Other, (TkvNavigatorClient*)&Kept})
    N->RemoveClient(C);
}

TEST_F(NavigatorPaint, ResizingRecreatesTheBuffer) {
  N->resize(500, 350);
  N->repaint();
  EXPECT_EQ(N->GetBuffer().size(), QSize(500, 350));
  EXPECT_EQ(G->Draws, 1);
  std::unique_ptr<TGraphic> Copy = N->GetBufferBitmap();
  EXPECT_EQ(Copy->GetWidth(), 500);
  EXPECT_EQ(Copy->GetHeight(), 350);
  N->RecreateBuffer();
  N->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(G->Draws, 2);
}

TEST_F(NavigatorPaint, RubberBandIsAnOverlay) {
  QTest::mousePress(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  QMouseEvent Move(QEvent::MouseMove, QPointF(120, 90), N->mapToGlobal(QPointF(120, 90)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(N.get(), &Move);
  const QImage Shot = N->grab().toImage();
  // Dots along the band's edges, inverted against what lies below; the buffer keeps none.
  int Dots = 0;
  for (int X = 20; X <= 120; ++X)
    Dots += Shot.pixelColor(X, 20) == QColor(Qt::black);
  EXPECT_GT(Dots, 20);
  EXPECT_LT(Dots, 90);
  // Over the blue picture the dots turn yellow.
  int Yellow = 0;
  for (int X = 20; X <= 120; ++X)
    Yellow += Shot.pixelColor(X, 89) == QColor(Qt::yellow); // the lower edge is inside
  EXPECT_GT(Yellow, 20);
  EXPECT_EQ(N->GetBuffer().pixelColor(60, 20), QColor(Qt::white));
  EXPECT_EQ(G->Draws, 0);
  QTest::mouseRelease(N.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
  EXPECT_EQ(G->Draws, 1);
  const QImage After = N->grab().toImage();
  EXPECT_NE(After.pixelColor(60, 20), QColor(Qt::black));
}
