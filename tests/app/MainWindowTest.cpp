// The main window: command enabling, the open road (menu, drops, command line), load progress,
// breaking and closing during a load, pages and keys.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#include "MainWindowTestSupport.h"
#include "app/kvDrawingNavigator.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Clock.h"

using namespace kvtest;

namespace {

// One row of the enabling table: a command and whether it must be enabled in each of three picture
// states. The bool members serve as columns, which the test picks through a pointer to member.
struct TEnabling {
  const char* Name;
  // A pointer to a member, not an action, so a row needs no window; W.*E.Command gives the action
  // of the window under test.
  QAction* TFormMain::*Command;
  bool NoPicture, Raster, Engine;
};

} // namespace

// Takes one window through the three states in turn, then closes the drawing and expects the first
// state again. UpdateCommands is called before each round of checks, so the states read belong to
// the picture just opened.
TEST_F(MainWindowTest, EnablingFollowsThePicture) {
  // In each row the columns only switch on from left to right: what works with a raster also works
  // with an engine picture. A new command needs its own row here to be covered.
  const TEnabling Table[] = {
      {"Open", &TFormMain::MIOpen, true, true, true},
      {"Close", &TFormMain::MIClose, false, true, true},
      {"Exit", &TFormMain::MIExit, true, true, true},
      {"Auto", &TFormMain::MIAuto, false, true, true},
      {"Previous", &TFormMain::MIPrev, false, true, true},
      {"Zoom in", &TFormMain::BtnPlus, false, true, true},
      {"Zoom out", &TFormMain::BtnMinus, false, true, true},
      {"Fit", &TFormMain::btnFitToScreen, false, true, true},
      {"Show point", &TFormMain::mmiShowpoint, false, false, true},
      {"Reopen same", &TFormMain::mmiReopenSameView, false, false, true},
      {"Reopen SW", &TFormMain::mmiReopenSWIsometric, false, false, true},
      {"Black", &TFormMain::mmiBlack, false, false, true},
      {"Normal", &TFormMain::mmiNormal, false, false, true},
      {"Snap All", &TFormMain::mmiObjectSnapAll, false, false, true},
      {"About", &TFormMain::MIAbout, true, true, true},
      {"Border", &TFormMain::btnIsWithoutBorder, false, false, true},
      {"All colors", &TFormMain::btnDrawAllColor, false, false, true},
      {"Black and white", &TFormMain::btnBlackWhite, false, false, true},
      {"White background", &TFormMain::btnWhiteBackground, true, true, true},
      {"Black background", &TFormMain::btnBlackBackground, true, true, true},
      {"Show weights", &TFormMain::btnShowLineWeight, false, false, true},
      {"Hide weights", &TFormMain::btnHideLineWeight, false, false, true},
      {"Split arcs", &TFormMain::btnSplittedArc, false, false, true},
      {"Normal arcs", &TFormMain::btnArcNormal, false, false, true},
      {"3DAxes", &TFormMain::sb3DAxes, false, false, true},
      {"Grid", &TFormMain::sbDrid, false, false, true},
  };
  TFormMain& W = Window();
  // Column names the member of TEnabling that holds the expected values, so one loop serves all
  // three states.
  struct TState {
    const char* Name;
    std::string File;
    bool TEnabling::*Column;
  };
  const TState States[] = {{"no picture", "", &TEnabling::NoPicture},
                           {"raster", WritePng("r.png", 40, 30), &TEnabling::Raster},
                           {"engine", WriteDrawing("d"), &TEnabling::Engine}};
  for (const TState& S : States) {
    // An empty name means nothing is opened. That state has to come first, because nothing in the
    // loop closes a picture.
    if (!S.File.empty()) Open(S.File);
    W.UpdateCommands();
    // The scale commands need a picture of either kind, so a single flag stands in for table rows.
    const bool Picture = S.Column != &TEnabling::NoPicture;
    for (const TEnabling& E : Table)
      EXPECT_EQ((W.*E.Command)->isEnabled(), E.*S.Column) << S.Name << ": " << E.Name;
    for (QAction* A : W.mmiScales)
      EXPECT_EQ(A->isEnabled(), Picture) << S.Name;
    // Tab 1 is the structure page, which only an engine picture has.
    EXPECT_EQ(W.pgcDrawing->isTabVisible(1), S.Column == &TEnabling::Engine) << S.Name;
    // The window is not shown in this test, so isVisible() would be false in every state;
    // isVisibleTo() asks whether the box would show along with the window.
    EXPECT_EQ(W.cbLayouts->isVisibleTo(&W), S.Column == &TEnabling::Engine) << S.Name;
  }
  // Closing brings the first state back.
  W.MICloseClick();
  W.UpdateCommands();
  for (const TEnabling& E : Table)
    EXPECT_EQ((W.*E.Command)->isEnabled(), E.NoPicture) << "closed: " << E.Name;
  EXPECT_FALSE(W.pgcDrawing->isTabVisible(1));
}

// Follows the status bar through a raster, an engine picture and a failed load on the same window,
// so each step also checks that the texts of the step before are replaced.
TEST_F(MainWindowTest, StatusBarAfterALoad) {
  TFormMain& W = Window();
  Open(WritePng("small.png", 40, 30));
  EXPECT_EQ(W.pnlFileName->text(), "SMALL.PNG");
  EXPECT_EQ(W.pnlSize->text(), "40 x 30");
  // GetImg() answers only an engine picture; for a raster it is null although a graphic is loaded.
  EXPECT_EQ(W.GetImg(), nullptr);
  // With the border the size is 400 + 2 * 50 = 500 by 300 + 2 * 37.5 = 375.
  Open(WriteDrawing("plan", "size 400 300"));
  ASSERT_NE(W.GetImg(), nullptr);
  EXPECT_EQ(W.pnlFileName->text(), "PLAN.KVTEST");
  // The bordered extents: a ratio border of 12.5 % on each side.
  EXPECT_EQ(W.pnlSize->text(), "500.000 x 375.000 x 0.000");
  EXPECT_EQ(W.prbProgress->value(), 0);
  // Only the panel shows the name in capitals; the stored path keeps its case.
  EXPECT_EQ(W.GetFileName(), (Folder / "plan.kvtest").string());
  // A failed open leaves no drawing and shows no stale name.
  EXPECT_THROW(Open(WriteDrawing("broken", "fail")), std::exception);
  // The previous drawing is gone too: a failed open does not fall back to it.
  EXPECT_EQ(W.GetGraphic(), nullptr);
  EXPECT_EQ(W.pnlFileName->text(), "");
  EXPECT_EQ(W.pnlSize->text(), "");
  // The loading state must also end when the load leaves by an exception, or the window would go
  // on refusing commands.
  EXPECT_FALSE(W.IsLoading());
}

TEST_F(MainWindowTest, RealSizeButtonAroundScaleOne) {
  TFormMain& W = Window();
  // Wide enough that each scale moves the picture's edges by whole pixels.
  Open(WritePng("r.png", 2000, 300));
  // The button treats scales close to 1 as 1. A deviation of 0.002 is still within the tolerance
  // and 0.004 is not, on either side. At 2000 pixels these are widths of 2004, 2008 and 1992.
  for (const auto& [Scale, Enabled] : {std::pair{1.002, false}, std::pair{1.004, true},
                                       std::pair{0.996, true}, std::pair{1.0, false}}) {
    W.GetkvPaintBox()->SetScale(Scale);
    W.UpdateCommands();
    EXPECT_EQ(W.BtnReal->isEnabled(), Enabled) << Scale;
  }
  // Starts far from 1, so the trigger has a visible effect.
  W.GetkvPaintBox()->SetScale(3);
  W.UpdateCommands();
  W.BtnReal->trigger();
  EXPECT_NEAR(W.GetkvPaintBox()->GetScale(), 1, 1e-9);
  // UpdateCommands is not called after the trigger, so the command itself has to bring the
  // button's state up to date.
  EXPECT_FALSE(W.BtnReal->isEnabled());
}

// Replaces the clock with a variable, so the elapsed time is exact and the test does not wait.
TEST_F(MainWindowTest, ElapsedTimeShowsMinutesBeyondNinetyNine) {
  // A start other than 0 shows that the window subtracts its start time instead of printing the
  // raw tick count.
  uint64_t Now = 5000;
  // Must be in place before the window is made and the file opened, so that the start time comes
  // from this clock. The lambda reads Now by reference and sees each later change.
  TTickSourceScope Ticks([&Now] { return Now; });
  TFormMain& W = Window();
  Open(WritePng("r.png", 4, 3));
  // Parts of a second are cut off: 61500 ms is 61 s, shown as 01:01. Minutes are not turned into
  // hours: 6005400 ms is 6005 s, which is 100 * 60 + 5, shown as 100:05.
  for (const auto& [Elapsed, Text] : {std::pair<uint64_t, const char*>{0, "00:00"},
                                      {61500, "01:01"},
                                      {(100 * 60 + 5) * 1000 + 400, "100:05"}}) {
    Now = 5000 + Elapsed;
    W.UpdateElapsedTime();
    EXPECT_EQ(W.pnlTime->text().toStdString(), Text);
  }
}

// Calls the progress handler directly, one stage at a time, so the outcome does not depend on how
// many reports a real load sends.
TEST_F(MainWindowTest, ProgressStagesWriteTheStatusBar) {
  TFormMain& W = Window();
  Open(WritePng("r.png", 4, 3));
  W.NavigatorProgress(psStarting, 0, "Loading entities...");
  EXPECT_EQ(W.pnlFileName->text(), "Loading entities...");
  W.NavigatorProgress(psRunning, 40, "");
  EXPECT_EQ(W.prbProgress->value(), 40);
  // The ending stage empties the bar even though it carries 100, so a finished load does not leave
  // a full bar behind.
  W.NavigatorProgress(psEnding, 100, "");
  EXPECT_EQ(W.prbProgress->value(), 0);
}

// The steps build on each other: the message count runs through the whole test, and each drop
// starts from the drawing the previous one left.
TEST_F(MainWindowTest, Drops) {
  TFormMain& W = Window();
  const std::string A = WritePng("a.png", 40, 30), B = WritePng("b.png", 50, 30);
  ASSERT_FALSE(W.GetLesExts().empty());
  // The same registered format appears in two forms: as a bare extension for testing names, and as
  // a mask in the text shown to the user.
  EXPECT_NE(std::find(W.GetLesExts().begin(), W.GetLesExts().end(), ".kvtest"),
            W.GetLesExts().end());
  EXPECT_NE(W.GetAListe().find("*.kvtest"), std::string::npos);

  // Several files open in turn; the last one stays.
  W.DropFiles({A, B});
  EXPECT_EQ(W.GetFileName(), B);
  // A drop also sets the name the open dialog starts with.
  EXPECT_EQ(W.GetOpenDialogFileName(), B);
  EXPECT_TRUE(Messages.empty());

  // An unsupported file closes the drawing and tells what is supported.
  W.DropFiles({WriteFile("notes.txt", "x")});
  EXPECT_EQ(W.GetGraphic(), nullptr);
  // An ASSERT, because the next lines index the list and must not run when it is empty.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Warning);
  EXPECT_EQ(Messages[0].Caption, "WARNING");
  EXPECT_EQ(Messages[0].Text, "Supported formats: " + W.GetAListe());

  // One trailing separator is dropped before the test; the extension's case does not matter.
  W.DropFiles({A + "\\"});
  // The unsupported file closed the drawing before, so this name can only come from a new load.
  EXPECT_EQ(W.GetFileName(), A);
  const std::string Upper = WritePng("C.PNG", 10, 10);
  W.DropFiles({Upper});
  EXPECT_EQ(W.GetFileName(), Upper);
  // Still the one warning from notes.txt: neither of the last two drops was refused.
  EXPECT_EQ(Messages.size(), 1u);
}

// Runs the menu command through the fixture's dialog hook with an accepted, a cancelled and a
// failing answer.
TEST_F(MainWindowTest, OpenCommand) {
  TFormMain& W = Window();
  const std::string File = WriteDrawing("plan");
  DialogAnswer = File;
  // Set to true only to see the command clear it. It is a global engine setting, which the fixture
  // puts back after the test.
  LoadPreviewOnly = true;
  W.MIOpen->trigger();
  EXPECT_EQ(DialogRuns, 1);
  EXPECT_EQ(W.GetFileName(), File);
  EXPECT_EQ(W.GetOpenDialogFileName(), File);
  EXPECT_FALSE(LoadPreviewOnly);
  // The newest file stands at the front of the list.
  EXPECT_EQ(W.GetRecentFiles().front(), File);
  // A cancelled dialog changes nothing.
  DialogAnswer.reset();
  // The hook now answers false, so the command must stop before it touches the open drawing.
  W.MIOpen->trigger();
  EXPECT_EQ(W.GetFileName(), File);
  // An error reaches the user as an error box; the window stays without a drawing.
  DialogAnswer = WriteDrawing("broken", "fail");
  // Unlike the fixture's Open, which lets the exception reach the test, the command catches it and
  // shows its text.
  W.MIOpen->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Error);
  EXPECT_EQ(Messages[0].Text, "test drawing: read error");
  EXPECT_EQ(W.GetGraphic(), nullptr);
}

TEST_F(MainWindowTest, CommandLineArgumentOpensAndStaysInTheOpenDialog) {
  // Set before the window is made, because the window fills its edit from this engine value.
  NumberOfPartsInCircleValue = 60;
  const std::string File = WriteDrawing("plan");
  // The arguments count only in the first call of Window, so the file has to be written before it.
  TFormMain& W = Window({File});
  EXPECT_EQ(W.GetFileName(), File);
  EXPECT_EQ(W.GetOpenDialogFileName(), File);
  EXPECT_NE(W.GetImg(), nullptr);
  EXPECT_EQ(W.edtNumPartsCircle->text(), "60");
  EXPECT_EQ(W.edtGridCount->text(), "20");
  EXPECT_TRUE(Messages.empty());
}

// An error from the argument must not leave the constructor or cut the set-up short: the edits
// checked below still have to be filled.
TEST_F(MainWindowTest, FailingCommandLineArgumentStillSetsUpTheWindow) {
  NumberOfPartsInCircleValue = 60;
  NumberOfPartsInSplineValue = 30;
  const std::string Missing = (Folder / "missing.kvtest").string();
  TFormMain& W = Window({Missing});
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Error);
  EXPECT_EQ(W.GetGraphic(), nullptr);
  // The name is kept for the dialog even though the file could not be opened.
  EXPECT_EQ(W.GetOpenDialogFileName(), Missing);
  EXPECT_EQ(W.edtNumPartsCircle->text(), "60");
  EXPECT_EQ(W.edtNumPartsSpline->text(), "30");
  EXPECT_EQ(W.edtGridCount->text(), "20");
}

TEST_F(MainWindowTest, SettingsFileGivesTheShapeFontSettings) {
  // SetUp points XDG_CONFIG_HOME at this config folder. The file must exist before the window is
  // made, since the window reads its settings then.
  std::filesystem::create_directories(Folder / "config" / "kvdraw");
  WriteFile("config/kvdraw/Settings.ini", "[General]\nUse SHX=0\nSHX search paths=/a;/b\n"
                                          "SHX default font=romans.shx\n");
  // The file has no key for this setting, so the value set here has to survive the reading.
  SHXDefaultPath = "kept";
  TFormMain& W = Window();
  EXPECT_FALSE(DefaultUseSHXFonts);
  // The list is taken over as written, separators included.
  EXPECT_EQ(SHXSearchPaths, "/a;/b");
  EXPECT_EQ(SHXDefaultFont, "romans.shx");
  EXPECT_EQ(SHXDefaultPath, "kept");
  ASSERT_NE(W.GetOptions(), nullptr);
}

TEST_F(MainWindowTest, MissingSettingsLeaveTheDefaultSearchPath) {
  // Made only for its effect on the engine's settings. SetUp has just emptied the config folder,
  // so there is no settings file to read.
  Window();
  EXPECT_TRUE(DefaultUseSHXFonts);
  // Compares only the ending, so the test does not depend on the folder in front of it.
  EXPECT_EQ(SHXSearchPaths.substr(SHXSearchPaths.size() - 4), "/SHX");
}

TEST_F(MainWindowTest, RecentFilesNewestFirstWithoutRepeats) {
  TFormMain& W = Window();
  const std::string A = WritePng("a.png", 4, 3), B = WritePng("b.png", 4, 3);
  Open(A);
  Open(B);
  // Opening A again moves it to the front instead of adding a third entry, which gives A, B.
  Open(A);
  EXPECT_EQ(W.GetRecentFiles(), (std::vector<std::string>{A, B}));
  ASSERT_EQ(W.mmiRecent->actions().size(), 2);
  // Closes A first, so the name checked at the end shows that the menu entry really opened B.
  W.MICloseClick();
  // The menu follows the order of the list, so entry 1 is B, the older file.
  W.mmiRecent->actions()[1]->trigger();
  EXPECT_EQ(W.GetFileName(), B);
}

TEST_F(MainWindowTest, StructurePageOnlyWithAnEnginePicture) {
  TFormMain& W = Window();
  // The request for the hidden page is ignored, and the current index stays 0.
  W.pgcDrawing->setCurrentIndex(1);
  EXPECT_EQ(W.pgcDrawing->currentIndex(), 0);
  Open(WritePng("r.png", 4, 3));
  W.pgcDrawing->setCurrentIndex(1);
  EXPECT_EQ(W.pgcDrawing->currentIndex(), 0);
  EXPECT_FALSE(W.CanChangePage());

  Open(WriteDrawing("Plan"));
  EXPECT_EQ(W.pnlFileName->text(), "PLAN.KVTEST");
  // Loading does not fill the tree; that waits until the page is first shown.
  EXPECT_EQ(W.TreeView1->topLevelItemCount(), 0);
  W.pgcDrawing->setCurrentIndex(1);
  EXPECT_EQ(W.pgcDrawing->currentIndex(), 1);
  // The first switch fills the tree: the document's sections at the top, the lines inside.
  EXPECT_EQ(W.TreeView1->topLevelItemCount(), W.GetImg()->GetConverter()->GetMain()->GetCount());
  int Lines = 0;
  // The iterator visits items at every depth, which is needed because the lines lie below the
  // top-level sections. At least two are expected, as the test drawing always adds two lines to
  // the model space.
  for (QTreeWidgetItemIterator It(W.TreeView1); *It; ++It)
    Lines += (*It)->text(0) == "LINE";
  EXPECT_GE(Lines, 2);
  // While the structure page is shown, the file name panel carries the page's title.
  EXPECT_EQ(W.pnlFileName->text(), "Structure");
  W.pgcDrawing->setCurrentIndex(0);
  // Coming back from the page shows the name in its own case, while a load shows it in capitals.
  EXPECT_EQ(W.pnlFileName->text(), "Plan.kvtest");
  // Choosing a node without source text leaves the list empty.
  W.TreeView1->setCurrentItem(W.TreeView1->topLevelItem(0));
  EXPECT_EQ(W.ListBox1->count(), 0);
}

TEST_F(MainWindowTest, KeypadKeysWithoutModifierOrWithCtrlOnly) {
  TFormMain& W = Window();
  // Without this the last check would pass for nothing, as a window never shown is not visible.
  W.show();
  Open(WritePng("r.png", 400, 300));
  TkvDrawingNavigator* View = W.GetkvPaintBox();
  // The scale after a load fits the picture to the view; the later checks are relative to it.
  const double Fit = View->GetScale();
  // Qt marks keys of the numeric pad with KeypadModifier, which is what tells them from the same
  // keys on the main keyboard.
  QTest::keyClick(&W, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_NEAR(View->GetScale(), 2 * Fit, 1e-9);
  QTest::keyClick(&W, Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier);
  // Shift makes the key a different one for the window, so the scale stays at twice the fit.
  EXPECT_NEAR(View->GetScale(), 2 * Fit, 1e-9);
  // Sent to the view, keypad minus zooms out once: the window takes it first.
  QTest::keyClick(View, Qt::Key_Minus, Qt::KeypadModifier);
  // From 2 * Fit one step gives Fit. If both the window and the view acted on the key, it would be
  // Fit / 2.
  EXPECT_NEAR(View->GetScale(), Fit, 1e-9);
  // With Ctrl the asterisk goes to scale 1, without it back to the fitted scale.
  QTest::keyClick(&W, Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_NEAR(View->GetScale(), 1, 1e-9);
  QTest::keyClick(&W, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_NEAR(View->GetScale(), Fit, 1e-9);
  // The main keyboard's plus is not the keypad's.
  QTest::keyClick(&W, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_NEAR(View->GetScale(), Fit, 1e-9);
  QTest::keyClick(&W, Qt::Key_Escape);
  EXPECT_FALSE(W.isVisible());
}

TEST_F(MainWindowTest, BreakDuringASlowLoad) {
  TFormMain& W = Window();
  W.show();
  // The counter runs on through the whole process, so the test compares with its value at the
  // start.
  const int Stopped = TTestDrawing::StoppedLoads;
  bool Refused = true;
  // Open below does not return until the load ends, so these checks run from a timer while the
  // load pumps events. The captured locals are still alive then, because the test is waiting
  // inside Open.
  QTimer::singleShot(50, &W, [&] {
    // Meanwhile every command is refused.
    EXPECT_TRUE(W.IsLoading());
    // Gives the dialog a valid answer, so a command that was wrongly accepted would show up as a
    // dialog run.
    DialogAnswer = WritePng("other.png", 4, 3);
    W.MIOpen->trigger();
    W.MIClose->trigger();
    W.DropFiles({});
    Refused = DialogRuns == 0;
    EXPECT_FALSE(W.MIOpen->isEnabled());
    // In a lambda ASSERT leaves only the lambda. The load would then go on to its own limit of
    // about 10 seconds, and the count below would fail.
    ASSERT_NE(W.fmBreakForm, nullptr);
    EXPECT_TRUE(W.fmBreakForm->isVisible());
    // The form's button stops the load, which lets Open return.
    W.fmBreakForm->findChild<QPushButton*>()->click();
  });
  Open(WriteDrawing("slow", "slow"));
  EXPECT_TRUE(Refused);
  // Also proves that the timer's lambda ran, since Refused starts as true and would not show it.
  EXPECT_EQ(TTestDrawing::StoppedLoads, Stopped + 1);
  // What was read is kept.
  EXPECT_NE(W.GetImg(), nullptr);
  EXPECT_FALSE(W.IsLoading());
  EXPECT_FALSE(W.fmBreakForm->isVisible());
  W.UpdateCommands();
  EXPECT_TRUE(W.MIOpen->isEnabled());
  EXPECT_TRUE(W.isVisible());
}

TEST_F(MainWindowTest, ClosingDuringASlowLoadStopsItAndClosesAfterwards) {
  TFormMain& W = Window();
  W.show();
  const int Stopped = TTestDrawing::StoppedLoads;
  QTimer::singleShot(50, &W, [&] {
    // The window refuses to close while the load is still on the stack, but remembers the wish and
    // stops the load.
    EXPECT_FALSE(W.close());
    EXPECT_TRUE(W.isVisible());
  });
  Open(WriteDrawing("slow", "slow"));
  EXPECT_EQ(TTestDrawing::StoppedLoads, Stopped + 1);
  // Open has returned, yet the window is still there: the close is queued, not made inside the
  // load.
  EXPECT_TRUE(W.isVisible());
  // Gives the queued close its turn of the event loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(W.isVisible());
}

// Opens every corpus drawing in the same window, so each load also has to replace what the last
// one left, whether that load succeeded or failed.
TEST_F(MainWindowTest, CorpusDrawingsShowLayoutsAndSize) {
  TFormMain& W = Window();
  int Opened = 0;
  std::vector<std::filesystem::path> Files = CorpusFiles("dxf", {".dxf"});
  for (const std::filesystem::path& P : CorpusFiles("dwg", {".dxf", ".dwg"}))
    Files.push_back(P);
  for (const std::filesystem::path& Path : Files) {
    SCOPED_TRACE(Path.string());
    // Open passes on the reader's exception; without the catch the first refused file would end
    // the test.
    try {
      Open(Path.string());
    } catch (const std::exception&) {
      // Files the reader refuses are the reader's tests' concern; the window stays usable.
      EXPECT_EQ(W.GetGraphic(), nullptr);
      continue;
    }
    ++Opened;
    ASSERT_NE(W.GetImg(), nullptr);
    EXPECT_EQ(W.cbLayouts->count(), W.GetImg()->GetLayoutsCount());
    EXPECT_GT(W.cbLayouts->count(), 0);
    EXPECT_TRUE(W.cbLayouts->isVisibleTo(&W));
    EXPECT_TRUE(W.pgcDrawing->isTabVisible(1));
    // An engine picture shows width, height and depth, so the text splits into three parts.
    const QStringList Size = W.pnlSize->text().split(" x ");
    EXPECT_EQ(Size.size(), 3) << W.pnlSize->text().toStdString();
    EXPECT_EQ(W.pnlFileName->text().toStdString(),
              QString::fromStdString(Path.filename().string()).toUpper().toStdString());
  }
  // Keeps the test from passing when no drawing was found or all were refused, as the checks in
  // the loop would then never run.
  EXPECT_GT(Opened, 0);
  const std::vector<std::filesystem::path> Pictures = CorpusFiles("svg", {".png"});
  ASSERT_FALSE(Pictures.empty());
  // Opened after the drawings, so the structure page has to disappear again.
  Open(Pictures.front().string());
  EXPECT_EQ(W.GetImg(), nullptr);
  EXPECT_NE(W.GetGraphic(), nullptr);
  EXPECT_FALSE(W.pgcDrawing->isTabVisible(1));
}

TEST_F(MainWindowTest, BundledSampleDrawing) {
  TFormMain& W = Window();
  const std::string Sample = std::string(KV_TEST_DATA_DIR) + "/../../samples/sample.dxf";
  // A real load reports its stages to the window (and so pumps the event loop).
  std::vector<TProgressStage> Stages;
  // Keeps the window's own handler, so that the wrapper can pass each report on and the status bar
  // still works during the load.
  auto WindowProgress = W.GetkvPaintBox()->OnProgress;
  W.GetkvPaintBox()->OnProgress = [&](TkvDrawingNavigator* N, TProgressStage S, int32_t P,
                                      const std::string& M) {
    Stages.push_back(S);
    WindowProgress(N, S, P, M);
  };
  Open(Sample);
  // The wrapper refers to locals of this test, while the window lives until TearDown, so the
  // handler goes back before the test ends.
  W.GetkvPaintBox()->OnProgress = WindowProgress;
  // Must be an ASSERT, as front() on an empty vector is undefined.
  ASSERT_GE(Stages.size(), 2u);
  EXPECT_EQ(Stages.front(), psStarting);
  // The ending stage is looked for anywhere, since its place among the reports is not part of the
  // check.
  EXPECT_NE(std::find(Stages.begin(), Stages.end(), psEnding), Stages.end());
  ASSERT_NE(W.GetImg(), nullptr);
  // The sample's two layouts, in the file's order, in the picture and in the layout bar.
  const std::vector<std::string> Layouts{"Model", "Sheet"};
  // Both counts are asserted first, because the loop below indexes the layouts and the bar's items
  // by the same number.
  ASSERT_EQ(W.GetImg()->GetLayoutsCount(), int32_t(Layouts.size()));
  ASSERT_EQ(W.cbLayouts->count(), int(Layouts.size()));
  for (int I = 0; I < int(Layouts.size()); ++I) {
    EXPECT_EQ(W.GetImg()->GetLayout(I)->GetName(), Layouts[I]);
    EXPECT_EQ(W.cbLayouts->itemText(I).toStdString(), Layouts[I]);
  }
  EXPECT_EQ(W.pnlFileName->text(), "SAMPLE.DXF");
  EXPECT_EQ(W.pnlSize->text().split(" x ").size(), 3);
}
