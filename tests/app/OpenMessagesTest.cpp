// The open road as the user meets it: a read that stops at damaged data shows what it read, says
// "(incomplete)" and reports the reader's error; a file with nothing to draw, or of another format
// than its extension's, says so; a plot file opens on its page; a long load shows the window and
// its progress while it runs.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "MainWindowTestSupport.h"
#include "app/kvDrawingNavigator.h"
#include "model/DXFLayout.h"
#include "platform/Clock.h"

namespace kvtest {
namespace {

std::string FileBytes(const std::string& APath) {
  std::ifstream In(APath, std::ios::binary);
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(Bytes.empty()) << APath;
  return Bytes;
}

std::string CorpusBytes(std::string_view ARelative) {
  return FileBytes(CorpusFile(ARelative));
}

// The first AFraction of a corpus file's bytes.
std::string CorpusPrefix(std::string_view ARelative, double AFraction) {
  const std::string Bytes = CorpusBytes(ARelative);
  return Bytes.substr(0, size_t(double(Bytes.size()) * AFraction));
}

// A corpus file with 64 bytes overwritten from AFraction of its size on.
std::string CorpusDamaged(std::string_view ARelative, double AFraction) {
  std::string Bytes = CorpusBytes(ARelative);
  const size_t From = size_t(double(Bytes.size()) * AFraction);
  Bytes.replace(From, std::min<size_t>(64, Bytes.size() - From), 64, 'Z');
  return Bytes;
}

// An ASCII STL whose second facet is cut off after its first vertex.
const std::string CutSTL = "solid cut\n"
                           " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n"
                           "   vertex 0 10 0\n  endloop\n endfacet\n"
                           " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n";

// A DXF of ACount lines in model space, some megabytes of text for a few hundred thousand.
std::string LinesDXF(int ACount) {
  std::ostringstream S;
  S << "0\nSECTION\n2\nENTITIES\n";
  for (int I = 0; I < ACount; ++I)
    S << "0\nLINE\n8\n0\n10\n"
      << I << ".0\n20\n0.0\n30\n0.0\n11\n"
      << I << ".5\n21\n10.0\n31\n0.0\n";
  S << "0\nENDSEC\n0\nEOF\n";
  return S.str();
}

// Calls its function with each object painted while it lives.
class TPaintWatch : public QObject {
public:
  explicit TPaintWatch(std::function<void(QObject*)> AOnPaint) : FOnPaint(std::move(AOnPaint)) {
    qApp->installEventFilter(this);
  }
  ~TPaintWatch() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Paint) FOnPaint(AObject);
    return false;
  }

private:
  std::function<void(QObject*)> FOnPaint;
};

class OpenMessagesTest : public MainWindowTest {
protected:
  // Opens APath with the open command, as the user does; answers the last message shown.
  std::string OpenCommand(const std::string& APath) {
    Messages.clear();
    DialogAnswer = APath;
    Window().MIOpen->trigger();
    return Messages.empty() ? std::string() : Messages.back().Text;
  }
  // Opens a file of the data: one error message is shown, and it holds APart.
  void ExpectOneError(const char* AName, const std::string& AData, const char* APart) {
    const std::string Message = OpenCommand(WriteFile(AName, AData));
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages.empty() || Messages[0].Kind == TkvMessageKind::Error);
    EXPECT_NE(Message.find(APart), std::string::npos) << Message;
  }
};

TEST_F(OpenMessagesTest, DamagedFilesShowWhatWasReadAsIncompleteAndTheError) {
  struct TCase {
    const char* Name;
    std::string Data;
    const char* Error; // a part of the message
  } Cases[] = {
      {"cut.cgm", CorpusPrefix("cgm/sheet1_nav.cgm", 0.5), "CGM read error"},
      {"bad.plt", "IN;SP1;PU0,0;PD1000,1000;PD1-2,3;PD2000,0;", "parameter of PD"},
      {"cut.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
       "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\" stroke=\"black\"/><line x1=",
       "Parsing error"},
      {"cut.dwf", "(DWF V00.55)L9,0 10,1 (Color 1,2 3)", "ExtASCII error code"},
      {"cut.stl", CutSTL, "Invalid Vertex"},
      {"damaged.dwg", CorpusDamaged("dwg/sample_2000.dwg", 0.9), "Entity handle"},
      {"cut.dxf", CorpusPrefix("dxf/AC1003_LINE_Example.dxf", 0.7), "The file is cut short"},
      // Reads to its end, but leaves an image it cannot decode out: the user is told.
      {"skipped.dwf", FileBytes(KV_TEST_DATA_DIR "/readers/dwf/classic.dwf"), "do not decode"},
  };
  TFormMain& W = Window();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectOneError(C.Name, C.Data, C.Error);
    EXPECT_TRUE(W.GetImg() && HoldsEntities(*W.GetImg()));
    EXPECT_EQ(W.pnlFileName->text().toStdString(),
              QString(C.Name).toUpper().toStdString() + " (incomplete)");
  }
}

TEST_F(OpenMessagesTest, NothingToDrawAndFilesOfAnotherFormatSaySo) {
  const std::string Notes = "# kvdraw notes\nsome words here\n";
  struct TCase {
    const char* Name;
    std::string Data;
    const char* Message; // a part of the message
  } Cases[] = {
      {"empty.dwg", "", "empty.dwg holds nothing to draw"},
      {"empty.dxf", "", "empty.dxf holds nothing to draw"},
      {"empty.svg", "", "empty.svg holds nothing to draw"},
      {"empty.stl", "", "empty.stl holds nothing to draw"},
      {"empty.plt", "", "empty.plt holds nothing to draw"},
      {"notes.dwg", Notes,
       "Unsupported old DWG version ID: \"# kvdr\": the file is not a DWG file"},
      {"notes.dxf", Notes, "\r\nThe file is not a DXF file"},
      {"notes.svg", Notes, "Parsing error: the file is not an SVG file"},
      {"notes.stl", Notes, "The file is not an STL file"},
      {"notes.plt", Notes, "notes.plt holds nothing to draw"},
      // The words of the CGM reader's own complaint are its own; a message comes all the same.
      {"notes.cgm", Notes, ""},
  };
  TFormMain& W = Window();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectOneError(C.Name, C.Data, C.Message);
    EXPECT_EQ(W.GetGraphic(), nullptr);
  }
  // A real version the reader does not know is not called another format.
  EXPECT_EQ(OpenCommand(WriteFile("future.dwg", "AC1099" + std::string(200, '\0'))),
            "Unsupported new DWG version ID: \"AC1099\"");
}

TEST_F(OpenMessagesTest, PlotFileOpensOnItsPage) {
  TFormMain& W = Window();
  EXPECT_EQ(OpenCommand(WriteFile("page.plt", "IN;SP1;PU0,0;PD1000,1000,2000,0;")), "");
  ASSERT_NE(W.GetImg(), nullptr);
  const TkvDXFLayout* Shown = W.GetImg()->GetCurrentLayout();
  ASSERT_NE(Shown, nullptr);
  EXPECT_FALSE(Shown->IsModel());
  EXPECT_EQ(W.cbLayouts->currentText().toStdString(), Shown->GetName());
  // A drawing with something in model space still opens there.
  EXPECT_EQ(OpenCommand(CorpusFile("dxf/AC1003_LINE_Example.dxf").string()), "");
  ASSERT_NE(W.GetImg(), nullptr);
  EXPECT_TRUE(W.GetImg()->GetCurrentLayout()->IsModel());
}

// The load reports its progress at most once per quarter second of the clock: here every reading
// of the clock is a millisecond on, so that the reports come at the same lines on any machine,
// however fast it reads them.
TEST_F(OpenMessagesTest, LongLoadShowsItsProgressWhileItRuns) {
  const std::string File = WriteFile("lines.dxf", LinesDXF(20000));
  TFormMain& W = Window();
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  // What the bars show the user while the load runs: each value they are painted with.
  std::set<int> Seen, SeenInBreakForm;
  bool BreakFormShown = false;
  TPaintWatch Watch([&](QObject* AObject) {
    auto* Bar = qobject_cast<QProgressBar*>(AObject);
    if (!Bar || !W.IsLoading()) return;
    if (Bar == W.prbProgress) Seen.insert(Bar->value());
    if (W.fmBreakForm && Bar->parent() == W.fmBreakForm) {
      SeenInBreakForm.insert(Bar->value());
      BreakFormShown = BreakFormShown || W.fmBreakForm->isVisible();
    }
  });
  {
    std::atomic<uint64_t> Now{1000};
    TTickSourceScope Clock([&Now] { return ++Now; });
    EXPECT_EQ(OpenCommand(File), "");
  }
  EXPECT_TRUE(BreakFormShown);
  Seen.erase(0);
  SeenInBreakForm.erase(0);
  EXPECT_GE(Seen.size(), 2u) << "the progress did not move while the load ran";
  EXPECT_GE(SeenInBreakForm.size(), 2u) << "the loading window showed no progress";
  EXPECT_NE(W.GetImg(), nullptr);
  EXPECT_EQ(W.prbProgress->value(), 0);
}

TEST_F(OpenMessagesTest, WindowIsUpBeforeACommandLineLoadEnds) {
  const std::string File = WriteDrawing("slow", "slow");
  bool LoadSeen = false, VisibleWhileLoading = false;
  // Looks at the window once its load runs, then stops the load.
  QTimer Look;
  Look.setInterval(5);
  QObject::connect(&Look, &QTimer::timeout, [&] {
    if (LoadSeen || !FormMain || !FormMain->IsLoading()) return;
    LoadSeen = true;
    VisibleWhileLoading = FormMain->isVisible();
    FormMain->BreakLoadingClick();
  });
  Look.start();
  TFormMain& W = Window({File});
  Look.stop();
  EXPECT_TRUE(LoadSeen);
  EXPECT_TRUE(VisibleWhileLoading);
  EXPECT_NE(W.GetImg(), nullptr);
}

} // namespace
} // namespace kvtest
