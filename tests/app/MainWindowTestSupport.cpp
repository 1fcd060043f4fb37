/*
 * Gives the window tests a drawing picture built from a few words of text and an environment of
 * their own. SetUp empties the test's folder, points the settings there, registers the test format
 * and hooks the dialogs, whose calls end up in the fixture's fields. The window is made by the
 * first call of Window, so a test can write files and set engine values before it. A file from
 * WriteDrawing then reaches TTestDrawing::LoadFromStream, which reads the words and builds the
 * entities. TearDown removes the window before the hooks and the format it uses.
 */
#include "MainWindowTestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>

#include "TestSupportNested.h"
#include "app/kvDrawingNavigator.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Line.h"
#include "model/entities/Text.h"
#include "platform/MessagePump.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace kvtest {

KV_CADIMAGE_CLASS_IMPL(TTestDrawing, TkvCADImage)

int TTestDrawing::SlowLoads = 0;
// Counts slow loads ended by StopLoading, while SlowLoads counts every slow load that left its
// wait. Neither is set back between tests, so a test compares with an earlier value.
int TTestDrawing::StoppedLoads = 0;

// Reads all words first and builds afterwards, so their order in the file does not matter and
// "fail" throws before anything is added. Unknown words are skipped, and an empty file gives the
// default drawing.
void TTestDrawing::LoadFromStream(TStream& S) {
  std::string Text(size_t(S.GetSize() - S.GetPosition()), '\0');
  if (!Text.empty()) S.Read(Text.data(), int64_t(Text.size()));
  std::istringstream In(Text);
  double W = 400, H = 300;
  bool Slow = false, Is3D = false;
  int Nested = 0;
  std::string LayoutName = "Layout1";
  int Current = 0;
  std::vector<std::pair<std::string, bool>> Texts; // text, in the paper layout
  for (std::string Word; In >> Word;) {
    if (Word == "size")
      In >> W >> H;
    else if (Word == "space") {
      // Reuses the loop's variable for the value, so "2d" or "3d" is not taken for a keyword in
      // the next round.
      In >> Word;
      Is3D = Word == "3d";
    } else if (Word == "layout")
      In >> LayoutName;
    else if (Word == "current")
      In >> Current;
    else if (Word == "text" || Word == "papertext") {
      // A text ends at the first blank, so it can only be a single word.
      std::string T;
      In >> T;
      Texts.emplace_back(T, Word == "papertext");
    } else if (Word == "slow")
      Slow = true;
    else if (Word == "nested")
      In >> Nested;
    else if (Word == "fail")
      throw Exception("test drawing: read error");
  }
  // Taken after the parsing and held until the method returns, so it covers both the wait and the
  // building.
  TLoadingPictureSlot::TScope Loading(this);
  if (Slow) {
    QElapsedTimer Timer;
    Timer.start();
    // StopLoading is called from an event handled inside ProcessMessages, on this same thread, so
    // a plain bool is enough. The time limit ends the wait when nobody stops it.
    while (!Stopped && Timer.elapsed() < 10000) {
      ProcessMessages();
      QThread::msleep(2);
    }
    ++SlowLoads;
    // Adds 1 for a stopped load and 0 when the time ran out. Either way the building goes on, so a
    // stopped load still yields a picture.
    StoppedLoads += Stopped;
  }
  TkvDXFConverter* Doc = GetConverter();
  // The bottom and the right edge are enough to span the full size: with 400 x 300 they run from
  // (0, 0) to (400, 0) and on to (400, 300).
  for (const auto& [A, B] : {std::pair<TFPoint, TFPoint>{{0, 0, 0}, {W, 0, 0}},
                             std::pair<TFPoint, TFPoint>{{W, 0, 0}, {W, H, 0}}}) {
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint(A);
    L->SetPoint1(B);
    AddChild(Doc->GetModelSpaceBlock(), std::move(L));
  }
  if (Nested > 0) AddNestedBlocks(*Doc, Nested);
  GetLayout(0)->SetCADSpace(Is3D ? cs3D : cs2D);
  // Relies on a new converter having a model layout at 0 and a paper layout at 1.
  GetLayout(1)->SetName(LayoutName);
  // Both layouts share this position: a model text, a paper text and another model text stand at
  // 10, 50 and 90.
  double X = 10;
  for (const auto& [T, Paper] : Texts) {
    auto E = MakeEntity<TkvDXFText>();
    E->SetText(T);
    E->SetPoint({X, 10, 0});
    E->SetHeight(5);
    X += 40;
    TkvDXFEntity* Owner = Paper ? GetLayout(1)->GetPaperSpaceBlock() : Doc->GetModelSpaceBlock();
    // Loads runs only once the text has its owner, and not at all when AddChild answers null.
    if (TkvDXFText* Added = AddChild(Owner, std::move(E))) Doc->Loads(Added);
  }
  GetExtents();
  // 0 and numbers beyond the last layout are ignored, so the layout already current stays.
  if (Current > 0 && Current < GetLayoutsCount()) SetCurrentLayout(GetLayout(Current));
}

TTestFormatScope::TTestFormatScope() {
  TPicture::RegisterFileFormat("kvtest", "Test drawing", &TTestDrawing::ClassInfo);
}

TTestFormatScope::~TTestFormatScope() {
  TPicture::UnregisterGraphicClass(&TTestDrawing::ClassInfo);
}

void MainWindowTest::SetUp() {
  // The test's own name goes into the folder, as in "MainWindowTest.Drops", so tests do not share
  // files.
  const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
  Folder = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "mainwindow" /
           (std::string(Info->test_suite_name()) + "." + Info->name());
  // Clears what an earlier run left; TearDown keeps the files, so they can be looked at after a
  // failure.
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder / "config");
  FConfig =
      std::make_unique<TEnvironmentScope>("XDG_CONFIG_HOME", (Folder / "config").string().c_str());
  FFormats = std::make_unique<TTestFormatScope>();
  FMessages = std::make_unique<TkvMessageBoxHookScope>(
      [this](QWidget*, TkvMessageKind K, const std::string& C, const std::string& T) {
        Messages.push_back({K, C, T});
      });
  FQuestions = std::make_unique<TkvQuestionHookScope>([this](QWidget*, const std::string& AText) {
    Questions.push_back(AText);
    return QuestionAnswer;
  });
  FDialog = std::make_unique<TkvOpenDialogHookScope>(
      [this](QWidget*, const std::string&, std::string& AName) {
        ++DialogRuns;
        // Answering false stands for a cancelled dialog and leaves AName as it was.
        if (!DialogAnswer) return false;
        AName = *DialogAnswer;
        return true;
      });
  // A command that ran inside a draw's turn of the event loop, missing the guard, in any build.
  FWalkInWalk = std::make_unique<TkvWalkInWalkHookScope>(
      [] { ADD_FAILURE() << "a walk was entered from the event-loop turn of another walk"; });
}

// The window goes first, because its closing may still use the hooks and the format. The rest is
// released in the reverse order of SetUp.
void MainWindowTest::TearDown() {
  DestroyWindow();
  FWalkInWalk.reset();
  FDialog.reset();
  FQuestions.reset();
  FMessages.reset();
  FFormats.reset();
  FConfig.reset();
}

// AArguments count only when the window is made; later calls ignore them and answer the same
// window.
TFormMain& MainWindowTest::Window(const std::vector<std::string>& AArguments) {
  if (!FWindow) {
    FWindow = std::make_unique<TFormMain>(AArguments);
    // A fixed view size keeps fitted scales and pixel positions the same from run to run.
    FWindow->GetkvPaintBox()->resize(500, 400);
  }
  return *FWindow;
}

// Deferred deletions are sent explicitly, because processEvents does not deliver them by itself.
void MainWindowTest::DestroyWindow() {
  FWindow.reset();
  // Deferred deletions and queued calls of the window go with it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void MainWindowTest::ActOnTheDrawAfter200ms(std::function<bool()> AAct) {
  // Shared by both lambdas, which run after this method has returned.
  auto Since = std::make_shared<QElapsedTimer>();
  Since->start();
  // The window is the context of the timer and the parent of Poll, so neither fires after the
  // window is gone.
  QTimer::singleShot(200, &Window(), [this, AAct, Since] {
    auto* Poll = new QTimer(&Window());
    QObject::connect(Poll, &QTimer::timeout, [this, Poll, AAct, Since] {
      TFormMain& W = Window();
      // Counted from the call of this method, so the time spent loading is part of the 20 s.
      if (Since->elapsed() > 20000) {
        ADD_FAILURE() << "nothing acted on the draw";
        W.StopDrawingClick();
      } else if (!W.IsDrawing() || !AAct()) {
        return;
      }
      Poll->stop();
      // Not a plain delete, since this code runs inside the timer's own signal.
      Poll->deleteLater();
    });
    Poll->start(10);
  });
}

std::string MainWindowTest::WriteFile(const std::string& AName, const std::string& AText) {
  const std::filesystem::path P = Folder / AName;
  // Binary mode keeps line ends as given. The temporary stream closes at the end of the statement,
  // so the file is complete when its path is returned.
  std::ofstream(P, std::ios::binary) << AText;
  return P.string();
}

std::string MainWindowTest::WritePng(const std::string& AName, int W, int H) {
  QImage Image(W, H, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  Image.fill(Qt::darkCyan);
  const std::filesystem::path P = Folder / AName;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(Image.save(QString::fromStdString(P.string()), "PNG"));
  return P.string();
}

} // namespace kvtest
