// A drawing that takes long to draw: the window answers while it draws, Esc, the stop button
// and closing the window end the draw, and what is asked for meanwhile runs after it; a search
// runs once at a time.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "MainWindowTestSupport.h"
#include "app/FindTextDialog.h"
#include "app/LayersDialog.h"
#include "app/ShowPointDialog.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvToolsSnap.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "platform/Clock.h"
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

  // Zoom in: a draw of its own, which the status bar no longer calls stopped. A wheel step over
  // the view stops it, and waits.
  ActAfter200ms([&] {
    EXPECT_FALSE(W.pnlFileName->text().endsWith(" (drawing stopped)"))
        << W.pnlFileName->text().toStdString();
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
  EXPECT_TRUE(W.pnlFileName->text().endsWith(" (drawing stopped)"));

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

// A command of every family given during a draw runs after it, never inside it: the window's
// commands and those of its dialogs, whose buttons stay within reach while the view draws.
TEST_F(LongDrawTest, ACommandGivenDuringADrawRunsAfterIt) {
  int SaveRuns = 0, PrintRuns = 0;
  TkvSaveDialogHookScope SaveDialog([&](QWidget*, const std::string&, std::string&, int&) {
    ++SaveRuns;
    return false;
  });
  TkvPrintDialogHookScope PrintDialog([&](QWidget*, QPrinter&) {
    ++PrintRuns;
    return false;
  });
  const std::string Drawing = WriteDrawing("nested", "nested 7 layout Sheet papertext P");
  std::unique_ptr<TForm3> Find;
  std::unique_ptr<TForm2> Point;
  std::unique_ptr<TfmLayers> Layers;
  double Scale = 0;
  struct TCase {
    const char* Family;
    std::function<void(TFormMain&)> Give;
    std::function<bool(TFormMain&)> Ran;
  } Cases[] = {
      {"open", [](TFormMain& W) { W.MIOpen->trigger(); },
       [this](TFormMain&) { return DialogRuns > 0; }},
      {"close", [](TFormMain& W) { W.MIClose->trigger(); },
       [](TFormMain& W) { return W.GetkvPaintBox()->Empty(); }},
      {"save", [](TFormMain& W) { W.BtnSave->trigger(); },
       [&](TFormMain&) { return SaveRuns > 0; }},
      {"print", [](TFormMain& W) { W.BtnPrint->trigger(); },
       [&](TFormMain&) { return PrintRuns > 0; }},
      {"layout switch", [](TFormMain& W) { W.cbLayouts->setCurrentIndex(1); },
       [](TFormMain& W) { return W.GetImg()->GetCurrentLayout() == W.GetImg()->GetLayout(1); }},
      {"snap", [](TFormMain& W) { W.mmiObjectSnapAll->trigger(); },
       [](TFormMain& W) {
         return W.GetkvPaintBox()->GetSnapControl()->GetSnapMask().Contains(osEndPt);
       }},
      {"orbit", [](TFormMain& W) { W.sb3DOrbit->trigger(); },
       [](TFormMain& W) { return W.GetkvPaintBox()->GetOrbit3D()->GetVisible(); }},
      {"zoom",
       [&](TFormMain& W) {
         Scale = W.GetkvPaintBox()->GetScale();
         W.BtnPlus->trigger();
       },
       [&](TFormMain& W) { return W.GetkvPaintBox()->GetScale() > Scale; }},
      {"display option", [](TFormMain& W) { W.btnBlackBackground->trigger(); },
       [](TFormMain& W) { return W.GetkvPaintBox()->GetColor() == clBlack; }},
      {"find",
       [&](TFormMain& W) {
         Find = std::make_unique<TForm3>(&W);
         Find->Edit1->setText("P");
         Find->show();
         Find->Button1->click();
       },
       // The search walks the nested blocks too, and is stopped below.
       [this](TFormMain&) { return !Messages.empty(); }},
      {"show point",
       [&](TFormMain& W) {
         Point = std::make_unique<TForm2>(&W);
         Point->edtScale->setText("400");
         Point->Button1->click();
       },
       [](TFormMain& W) { return std::fabs(W.GetkvPaintBox()->GetScale() - 4) < 1e-9; }},
      {"layers",
       [&](TFormMain& W) {
         Layers = std::make_unique<TfmLayers>();
         Layers->SetUp(W.GetImg(), W.GetkvPaintBox());
         Layers->lvLayersDblClick(0, TfmLayers::colOn);
       },
       [&](TFormMain&) { return !Layers->LayerOfRow(0)->GetVisible(); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Family);
    TFormMain& W = Window();
    W.show();
    bool RanInside = true;
    // Once the command is given every draw is stopped at once: what is left of this one, and
    // what the command draws once it runs.
    QTimer Stopper;
    QObject::connect(&Stopper, &QTimer::timeout, [&W] { W.StopDrawingClick(); });
    ActAfter200ms([&] {
      C.Give(W);
      RanInside = C.Ran(W);
      Stopper.start(10);
      return true;
    });
    Open(Drawing);
    ASSERT_GE(ActedAt, 0);
    EXPECT_FALSE(RanInside);
    RunUntil([&] { return C.Ran(W) && !W.IsDrawing(); });
    EXPECT_TRUE(C.Ran(W));
    Stopper.stop();
    Find.reset();
    Point.reset();
    Layers.reset();
    DestroyWindow();
    Messages.clear();
  }
}

// Find pressed again while a search runs starts nothing, however it is pressed: the button is
// disabled meanwhile, the marks are those of one search, and Esc still stops the search.
TEST_F(LongDrawTest, FindPressedAgainDuringASearchIsIgnored) {
  // Texts enough that the search lets the event loop run a few times on its way: with the clock
  // below, every check of the walk (one per 64 entities) is a turn of the loop.
  constexpr int Texts = 300;
  std::string Spec;
  for (int I = 0; I < Texts; ++I)
    Spec += "text T ";
  TFormMain& W = Window();
  W.show();
  Open(WriteDrawing("texts", Spec));
  const TkvDXFGroup* Entities = W.GetImg()->GetConverter()->GetSection(csEntities);
  struct TWay {
    const char* Name;
    std::function<void(TForm3&)> PressAgain;
  } Ways[] = {
      {"the button", [](TForm3& D) { D.Button1->click(); }},
      {"Enter", [](TForm3& D) { QTest::keyClick(D.Edit1, Qt::Key_Return); }},
      {"its handler", [](TForm3& D) { D.Button1Click(); }},
  };
  for (const TWay& Way : Ways)
    for (const bool ThenEsc : {false, true}) {
      SCOPED_TRACE(std::string(Way.Name) + (ThenEsc ? ", then Esc" : ""));
      Messages.clear();
      const int32_t Before = Entities->GetCount();
      TForm3 D(&W);
      D.Edit1->setText("T");
      D.SetSelectionIndex(1);  // a rectangle around each
      D.SetSearchModeIndex(1); // every match
      D.show();
      // At the search's first turn of the event loop Find is pressed again, at the next one Esc.
      int Step = 0;
      bool EnabledMeanwhile = true;
      QTimer Turns;
      QObject::connect(&Turns, &QTimer::timeout, &D, [&] {
        if (!W.IsSearching()) return;
        if (Step == 0) {
          EnabledMeanwhile = D.Button1->isEnabled();
          Way.PressAgain(D);
          ++Step;
        } else if (Step == 1 && ThenEsc) {
          QTest::keyClick(&D, Qt::Key_Escape);
          ++Step;
        }
      });
      Turns.start(0);
      {
        uint64_t Now = 1000;
        TTickSourceScope Ticks([&Now] { return Now += 40; });
        D.Button1->click();
      }
      ASSERT_EQ(Step, ThenEsc ? 2 : 1);
      EXPECT_FALSE(EnabledMeanwhile);
      EXPECT_TRUE(D.Button1->isEnabled());
      EXPECT_FALSE(W.IsSearching());
      if (ThenEsc) {
        // Stopped: it says so, marks nothing, and the dialog stays for the answer.
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, "The search was stopped");
        EXPECT_EQ(Entities->GetCount(), Before);
        EXPECT_TRUE(D.isVisible());
      } else {
        // Found: a rectangle around each text, once, and the dialog closes.
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(Entities->GetCount(), Before + Texts);
        EXPECT_FALSE(D.isVisible());
      }
    }
}
