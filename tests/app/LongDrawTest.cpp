// A drawing that takes long to draw: the window answers while it draws, Esc, the stop button
// and closing the window end the draw, and what is asked for meanwhile runs after it.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <string>

#include "MainWindowTestSupport.h"
#include "app/FindTextDialog.h"
#include "app/kvDrawingNavigator.h"
#include "platform/MessagePump.h"

using namespace kvtest;

namespace {

// Blocks seven deep, each inserting the next ten times: 10^8 lines, which no test sees drawn.
const std::string NestedBlocks = KV_TEST_DATA_DIR "/render/nested_blocks_7.dxf";

class LongDrawTest : public MainWindowTest {
protected:
  // ActOnTheDrawAfter200ms, noting in ActedAt the time on Clock (which starts now) of the act.
  void ActAfter200ms(std::function<bool()> AAct) {
    ActedAt = -1;
    Clock.start();
    ActOnTheDrawAfter200ms([this, AAct] {
      if (!AAct()) return false;
      ActedAt = Clock.elapsed();
      return true;
    });
  }
  void PressEscape() { QTest::keyClick(Window().GetkvPaintBox(), Qt::Key_Escape); }
  // Counts in LateRuns the runs of the event loop a walk asks for after the act while ARunning
  // holds: a walk ends at the check that follows the act (which ran inside such a run) without
  // another, however long its unwinding takes on a busy machine. Calls the window's pump in turn.
  TProcessMessagesHookScope WatchLateRuns(std::function<bool()> ARunning) {
    LateRuns = 0;
    return TProcessMessagesHookScope([this, ARunning, Pump = GetProcessMessagesHook()] {
      if (ActedAt >= 0 && ARunning()) ++LateRuns;
      if (Pump) Pump();
    });
  }
  // Runs the event loop until APredicate holds (at most 20 s).
  static void RunUntil(const std::function<bool()>& APredicate) {
    QElapsedTimer T;
    T.start();
    while (!APredicate() && T.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  QElapsedTimer Clock;
  qint64 ActedAt = -1;
  int LateRuns = 0;
};

} // namespace

TEST_F(LongDrawTest, EscTheStopButtonOrClosingEndTheDrawWhileTheWindowAnswers) {
  struct TCase {
    const char* Name;
    std::function<bool(TFormMain&)> Act;
    bool Closes;
  } Cases[] = {
      {"Esc",
       [](TFormMain& W) {
         QTest::keyClick(W.GetkvPaintBox(), Qt::Key_Escape);
         return true;
       },
       false},
      {"the stop button",
       [](TFormMain& W) {
         // The form shows once the draw has run a while.
         if (!W.fmBreakForm || !W.fmBreakForm->isVisible()) return false;
         auto* Button = W.fmBreakForm->findChild<QPushButton*>("btnBreak");
         if (Button->text() != "Stop drawing") return false;
         Button->click();
         return true;
       },
       false},
      {"Esc on the stop form",
       [](TFormMain& W) {
         // The form's own Esc would only hide it: there it stops the draw as its button does.
         if (!W.fmBreakForm || !W.fmBreakForm->isVisible()) return false;
         QTest::keyClick(W.fmBreakForm, Qt::Key_Escape);
         return true;
       },
       false},
      {"closing the window",
       [](TFormMain& W) {
         W.close();
         return true;
       },
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFormMain& W = Window();
    W.show();
    // A timer started before the draw: it fires while the draw runs.
    int TicksWhileDrawing = 0;
    QTimer Beat;
    QObject::connect(&Beat, &QTimer::timeout, &W, [&] { TicksWhileDrawing += W.IsDrawing(); });
    Beat.start(20);
    ActAfter200ms([&] { return C.Act(W); });
    {
      // Put back before the window goes, whose pump it calls.
      const TProcessMessagesHookScope Watch = WatchLateRuns([&W] { return W.IsDrawing(); });
      Open(NestedBlocks);
    }
    ASSERT_GE(ActedAt, 200);
    EXPECT_GT(TicksWhileDrawing, 0);
    EXPECT_EQ(LateRuns, 0);
    EXPECT_TRUE(W.GetkvPaintBox()->GetDrawStopped());
    EXPECT_FALSE(W.IsDrawing());
    EXPECT_TRUE(W.pnlFileName->text().endsWith(" (drawing stopped)"))
        << W.pnlFileName->text().toStdString();
    EXPECT_FALSE(W.fmBreakForm && W.fmBreakForm->isVisible());
    // Esc during a draw only stops it; closing closes once the draw has unwound.
    QCoreApplication::processEvents();
    EXPECT_EQ(W.isVisible(), !C.Closes);
    DestroyWindow();
  }
}

TEST_F(LongDrawTest, WhatIsAskedForDuringADrawRunsAfterItAndDrawsAgain) {
  TFormMain& W = Window();
  W.show();
  TkvDrawingNavigator& View = *W.GetkvPaintBox();
  ActAfter200ms([this] {
    PressEscape();
    return true;
  });
  Open(NestedBlocks);
  ASSERT_TRUE(View.GetDrawStopped());
  const double Fitted = View.GetScale();

  // Zoom in: a draw of its own. A wheel step over the view stops it, and waits.
  ActAfter200ms([&] {
    QWheelEvent E(QPointF(100, 100), View.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const double Before = View.GetScale();
    QApplication::sendEvent(&View, &E);
    // Nothing of it ran inside the draw.
    EXPECT_DOUBLE_EQ(View.GetScale(), Before);
    return true;
  });
  W.BtnPlus->trigger();
  const double ZoomedByPlus = View.GetScale();
  EXPECT_GT(ZoomedByPlus, Fitted);
  EXPECT_GE(ActedAt, 200);
  EXPECT_TRUE(View.GetDrawStopped());

  // Once the event loop is back, the wheel step zooms and draws again, and Esc stops that draw
  // as well.
  ActAfter200ms([this] {
    PressEscape();
    return true;
  });
  RunUntil([&] { return ActedAt >= 0 && !W.IsDrawing(); });
  EXPECT_NE(View.GetScale(), ZoomedByPlus);
  EXPECT_TRUE(View.GetDrawStopped());
  EXPECT_TRUE(W.isVisible());
}

// "Find text" walks every insert as a draw does: Esc on its dialog stops the search, which says
// so and marks nothing, and the dialog stays open; the window answers meanwhile.
TEST_F(LongDrawTest, ASearchThroughTheNestedBlocksIsStoppedByEsc) {
  TFormMain& W = Window();
  W.show();
  ActAfter200ms([this] {
    PressEscape();
    return true;
  });
  Open(NestedBlocks);
  ASSERT_FALSE(W.IsDrawing());

  TForm3 D(&W);
  D.Edit1->setText("no such text");
  D.show();
  int TicksWhileSearching = 0;
  QTimer Beat;
  QObject::connect(&Beat, &QTimer::timeout, &W, [&] { TicksWhileSearching += W.IsSearching(); });
  Beat.start(20);
  ActedAt = -1;
  Clock.start();
  QTimer::singleShot(200, &D, [&] {
    EXPECT_TRUE(W.IsSearching());
    QTest::keyClick(&D, Qt::Key_Escape);
    ActedAt = Clock.elapsed();
  });
  {
    const TProcessMessagesHookScope Watch = WatchLateRuns([&W] { return W.IsSearching(); });
    D.Button1Click();
  }
  ASSERT_GE(ActedAt, 200);
  EXPECT_EQ(LateRuns, 0);
  EXPECT_GT(TicksWhileSearching, 0);
  EXPECT_TRUE(W.IsSearchStopped());
  EXPECT_FALSE(W.IsSearching());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "The search was stopped");
  EXPECT_TRUE(D.isVisible());
  EXPECT_EQ(D.windowTitle(), "Find text");
}
