// The "Find text" dialog as a user meets it: opened from the menu beside the window, the keys
// and the close of the window sent through the event loop to where the focus is, while a search
// runs or waits for the view's draw.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "MainWindowTestSupport.h"
#include "app/FindTextDialog.h"
#include "app/kvDrawingNavigator.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "platform/Clock.h"

using namespace kvtest;

namespace {

// Texts enough that a search or a draw lets the event loop run a few times on its way: with the
// clock of TTurnsScope every check of a walk (one per 64 entities) is a turn of the loop.
constexpr int Texts = 640;

// A clock that moves on 40 ms at every reading, for the scope's life.
class TTurnsScope {
public:
  TTurnsScope() : FTicks([this] { return FNow += 40; }) {}

private:
  uint64_t FNow = 1000;
  TTickSourceScope FTicks;
};

class FindKeysTest : public MainWindowTest {
protected:
  // The window with Texts texts "T", and its Find dialog opened from the menu, active, with
  // ANeedle typed; nullptr when there is none to use.
  TForm3* OpenFind(const char* ANeedle) {
    TFormMain& W = Window();
    W.show();
    std::string Spec;
    for (int I = 0; I < Texts; ++I)
      Spec += "text T ";
    Open(WriteDrawing("texts", Spec));
    // A modal dialog would hold the menu command here, and keep a close from the window system
    // away from the window.
    QTimer::singleShot(0, &W, [] {
      if (QWidget* Modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "the dialog is modal";
        Modal->close();
      }
    });
    W.mmiFindtext->trigger();
    TForm3* D = nullptr;
    for (QObject* Child : W.children())
      if (auto* F = dynamic_cast<TForm3*>(Child); F && F->isVisible()) D = F;
    if (!D) return nullptr;
    RunUntil([D] { return QApplication::activeWindow() == D; });
    EXPECT_EQ(QApplication::activeWindow(), D);
    EXPECT_EQ(QApplication::focusWidget(), D->Edit1);
    QTest::keyClicks(QApplication::focusWidget(), ANeedle);
    return D;
  }
  int32_t EntityCount() {
    return Window().GetImg()->GetConverter()->GetSection(csEntities)->GetCount();
  }
  // Runs AAct at each turn of the event loop where AWhen holds, until it answers true.
  static void ActWhen(QTimer& ATurns, std::function<bool()> AWhen, std::function<bool()> AAct) {
    QObject::connect(&ATurns, &QTimer::timeout, [AWhen, AAct, Done = false]() mutable {
      if (Done || !AWhen()) return;
      Done = AAct();
    });
    ATurns.start(0);
  }
  // Runs the event loop until APredicate holds (at most 20 s, which only a fault reaches).
  static void RunUntil(const std::function<bool()>& APredicate) {
    QElapsedTimer T;
    T.start();
    while (!APredicate() && T.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

} // namespace

// While a search runs Enter does nothing, wherever the focus is, and Esc or Cancel stops it and
// stays in the dialog. Find takes the focus when clicked; when it is disabled the focus goes to
// the text, also when the click came before the window system had made the dialog active.
TEST_F(FindKeysTest, EnterEscAndCancelWhileASearchRuns) {
  struct TCase {
    const char* Name;
    bool ClickedBeforeActive;
    std::function<void(TForm3&)> Press;
    bool Stops;
  } Cases[] = {
      {"Enter on the text", false,
       [](TForm3&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, false},
      {"Enter after a click before the dialog was active", true,
       [](TForm3&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, false},
      {"Enter on Cancel", false,
       [](TForm3& D) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from the text to Cancel
         EXPECT_EQ(QApplication::focusWidget(), D.Button2);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       false},
      {"Esc", false, [](TForm3&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
       true},
      {"Esc after a click before the dialog was active", true,
       [](TForm3&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, true},
      {"Cancel", false, [](TForm3& D) { QTest::mouseClick(D.Button2, Qt::LeftButton); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm3* Dialog = OpenFind("no such text");
    ASSERT_NE(Dialog, nullptr);
    TForm3& D = *Dialog;
    TFormMain& W = Window();
    if (C.ClickedBeforeActive) {
      // The window is active; the click on Find comes before the dialog's activation.
      W.activateWindow();
      RunUntil([&W] { return QApplication::activeWindow() == &W; });
      ASSERT_EQ(QApplication::activeWindow(), &W);
      D.Button1->setFocus();
    }
    QTimer Turns;
    bool Pressed = false;
    ActWhen(
        Turns, [&W] { return W.IsSearching(); },
        [&] {
          // The window system makes the dialog active, as after a click on it.
          if (QApplication::activeWindow() != &D) {
            D.activateWindow();
            return false;
          }
          EXPECT_FALSE(D.Button1->isEnabled());
          EXPECT_EQ(QApplication::focusWidget(), D.Edit1);
          C.Press(D);
          Pressed = true;
          return true;
        });
    {
      TTurnsScope Clock;
      QTest::mouseClick(D.Button1, Qt::LeftButton);
    }
    ASSERT_TRUE(Pressed);
    EXPECT_FALSE(W.IsSearching());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, C.Stops ? "The search was stopped" : "no such text not found");
    // Nothing reached the window, and the dialog stays for the next search.
    EXPECT_TRUE(W.isVisible());
    EXPECT_TRUE(D.isVisible());
    EXPECT_TRUE(D.Button1->isEnabled());
    EXPECT_EQ(D.windowTitle(), "Find text");
    Turns.stop();
    DestroyWindow();
    Messages.clear();
  }
}

// A close of the window during a search stops it, says nothing and closes the dialog and the
// window; a search that waited for the view's draw does not begin.
TEST_F(FindKeysTest, ClosingTheWindowStopsTheSearchAndCloses) {
  struct TCase {
    const char* Name;
    bool WhileTheViewDraws;
  } Cases[] = {{"while it runs", false}, {"while it waits for the view's draw", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    QPointer<TForm3> D = OpenFind("no such text");
    ASSERT_TRUE(D);
    TFormMain& W = Window();
    TkvDrawingNavigator& View = *W.GetkvPaintBox();
    int SearchTurns = 0;
    QTimer Turns;
    QObject::connect(&Turns, &QTimer::timeout, [&] { SearchTurns += W.IsSearching(); });
    const auto CloseFromTheWindowSystem = [&W] {
      QCoreApplication::postEvent(W.windowHandle(), new QCloseEvent);
      return true;
    };
    if (C.WhileTheViewDraws)
      ActWhen(
          Turns, [&View] { return View.IsRendering(); },
          [&] {
            QTest::mouseClick(D->Button1, Qt::LeftButton);
            EXPECT_TRUE(D->IsSearchAsked());
            return CloseFromTheWindowSystem();
          });
    else
      ActWhen(
          Turns, [&W] { return W.IsSearching(); }, CloseFromTheWindowSystem);
    {
      TTurnsScope Clock;
      if (C.WhileTheViewDraws)
        W.BtnPlus->trigger();
      else
        QTest::mouseClick(D->Button1, Qt::LeftButton);
      RunUntil([&] { return !W.isVisible(); });
    }
    EXPECT_FALSE(W.isVisible());
    EXPECT_FALSE(D && D->isVisible());
    EXPECT_TRUE(Messages.empty());
    if (C.WhileTheViewDraws) EXPECT_EQ(SearchTurns, 0);
    Turns.stop();
    DestroyWindow();
    Messages.clear();
  }
}

// Find pressed again while the search waits for the view's draw (a zoom, say) starts nothing,
// however it is pressed: one search runs, and marks each text once.
TEST_F(FindKeysTest, FindPressedTwiceWhileTheViewDrawsSearchesOnce) {
  struct TWay {
    const char* Name;
    std::function<void(TForm3&)> PressAgain;
  } Ways[] = {
      {"the button", [](TForm3& D) { QTest::mouseClick(D.Button1, Qt::LeftButton); }},
      {"Enter", [](TForm3&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
      {"its handler", [](TForm3& D) { D.Button1Click(); }},
  };
  for (const TWay& Way : Ways) {
    SCOPED_TRACE(Way.Name);
    QPointer<TForm3> D = OpenFind("T");
    ASSERT_TRUE(D);
    D->SetSelectionIndex(1);  // a rectangle around each
    D->SetSearchModeIndex(1); // every match
    TFormMain& W = Window();
    const int32_t Before = EntityCount();
    QTimer Turns;
    bool Pressed = false;
    ActWhen(
        Turns, [&W] { return W.GetkvPaintBox()->IsRendering(); },
        [&] {
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          EXPECT_TRUE(D->IsSearchAsked());
          EXPECT_FALSE(W.IsSearching());
          Way.PressAgain(*D);
          Pressed = true;
          return true;
        });
    {
      TTurnsScope Clock;
      W.BtnPlus->trigger();
      // Found: the dialog closes.
      RunUntil([&] { return !D || !D->isVisible(); });
    }
    ASSERT_TRUE(Pressed);
    EXPECT_FALSE(D && D->isVisible());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(EntityCount(), Before + Texts);
    Turns.stop();
    DestroyWindow();
  }
}

// Esc while the search waits for the view's draw stops it before it begins: the dialog says so,
// marks nothing and stays.
TEST_F(FindKeysTest, EscWhileTheSearchWaitsForTheViewStopsIt) {
  TForm3* D = OpenFind("T");
  ASSERT_NE(D, nullptr);
  D->SetSelectionIndex(1); // a rectangle around each
  TFormMain& W = Window();
  const int32_t Before = EntityCount();
  int SearchTurns = 0;
  QTimer Turns;
  QObject::connect(&Turns, &QTimer::timeout, [&] { SearchTurns += W.IsSearching(); });
  ActWhen(
      Turns, [&W] { return W.GetkvPaintBox()->IsRendering(); },
      [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return true;
      });
  {
    TTurnsScope Clock;
    W.BtnPlus->trigger();
    RunUntil([&] { return !Messages.empty(); });
  }
  Turns.stop();
  EXPECT_EQ(SearchTurns, 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "The search was stopped");
  EXPECT_EQ(EntityCount(), Before);
  EXPECT_TRUE(D->isVisible());
  EXPECT_TRUE(D->Button1->isEnabled());
}
