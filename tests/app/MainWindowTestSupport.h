#pragma once
// Shared pieces of the main window's tests: a drawing picture read from a tiny text file (so the
// window's drawing paths run without a reader of a real format), and a fixture that makes the
// window with its settings, hooks and the engine's settings kept and put back, and fails the test
// when a walk of a drawing is entered from the event-loop turn of another.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/MainWindow.h"
#include "app/kvAppDialogs.h"
#include "foundation/kvConsts.h"
#include "platform/SettingScope.h"
#include "render/CADImage.h"

namespace kvtest {

// A drawing picture of files "*.kvtest", whose text holds words:
//   size W H     two lines spanning W x H units from (0, 0) (default 400 x 300)
//   space 2d|3d  the model layout's space (default 2d)
//   layout NAME  the name of the paper layout (default "Layout1")
//   current N    the layout shown first
//   text WORD    a text in the model layout (each next one 40 units to the right)
//   papertext W  a text in the paper layout
//   slow         pumps the event loop until it is stopped (at most about 10 seconds)
//   nested N     blocks N deep inserted once in the model layout (kvtest::AddNestedBlocks),
//                10^(N + 1) lines that take long to draw
//   fail         the read fails
class TTestDrawing : public TkvCADImage {
  KV_CADIMAGE_CLASS(TTestDrawing)
public:
  void LoadFromStream(TStream& S) override;
  void StopLoading() override { Stopped = true; }
  bool Stopped = false;
  // Loads that ran through to their end or were stopped, in this process.
  static int SlowLoads;
  static int StoppedLoads;
};

// Registers the test formats for the life of the scope.
class TTestFormatScope {
public:
  TTestFormatScope();
  ~TTestFormatScope();
};

struct TShownMessage {
  TkvMessageKind Kind;
  std::string Caption, Text;
};

class MainWindowTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The window, made on first use with AArguments.
  TFormMain& Window(const std::vector<std::string>& AArguments = {});
  void DestroyWindow();
  // A file in this test's folder with AText; answers its path.
  std::string WriteFile(const std::string& AName, const std::string& AText);
  // A W x H PNG in this test's folder.
  std::string WritePng(const std::string& AName, int W, int H);
  // The test drawing "AName.kvtest" with ASpec.
  std::string WriteDrawing(const std::string& AName, const std::string& ASpec = {}) {
    return WriteFile(AName + ".kvtest", ASpec);
  }
  // Opens through the window's open road; errors reach the test.
  void Open(const std::string& APath) { Window().OpenDrawingFile(APath); }
  // From 200 ms on, and once the window draws (a slow machine may still be loading), tries AAct
  // every 10 ms until it acts (answers True). A draw that nothing acted on within 20 s is
  // stopped, and the test fails rather than hangs.
  void ActOnTheDrawAfter200ms(std::function<bool()> AAct);

  std::vector<TShownMessage> Messages;
  // The questions asked, and the answer each gets (Yes: the tests that save over their own
  // files mean it).
  std::vector<std::string> Questions;
  bool QuestionAnswer = true;
  // The next answer of the open dialog (nullopt: cancelled) and the number of times it ran.
  std::optional<std::string> DialogAnswer;
  int DialogRuns = 0;
  std::filesystem::path Folder;

private:
  std::unique_ptr<TEnvironmentScope> FConfig;
  std::unique_ptr<TTestFormatScope> FFormats;
  std::unique_ptr<TkvMessageBoxHookScope> FMessages;
  std::unique_ptr<TkvOpenDialogHookScope> FDialog;
  std::unique_ptr<TkvQuestionHookScope> FQuestions;
  std::unique_ptr<TkvWalkInWalkHookScope> FWalkInWalk;
  TSettingScope<int32_t> FCircle{NumberOfPartsInCircleValue};
  TSettingScope<int32_t> FSpline{NumberOfPartsInSplineValue};
  TSettingScope<bool> FUseSHX{DefaultUseSHXFonts};
  TSettingScope<std::string> FSearchPaths{SHXSearchPaths};
  TSettingScope<std::string> FDefaultPath{SHXDefaultPath};
  TSettingScope<std::string> FDefaultFont{SHXDefaultFont};
  TSettingScope<bool> FPreviewOnly{LoadPreviewOnly};
  std::unique_ptr<TFormMain> FWindow;
};

} // namespace kvtest
