// The main window's open road: settings, the open command, drops, loading with progress and a
// break button, closing, the status bar, recent files and the page changes.
#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/kvAppDialogs.h"
#include "app/kvDrawingNavigator.h"
#include "foundation/kvConsts.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "render/CADImage.h"

namespace {

constexpr const char* RecentSection = "Recent";
constexpr size_t RecentCount = 8;

QString UpperName(const std::string& APath) {
  return QString::fromStdString(ExtractFileName(APath)).toUpper();
}

// "%.2d:%.2d" of whole minutes and seconds.
std::string ElapsedText(uint32_t AMilliseconds) {
  const auto Two = [](uint32_t V) { return (V < 10 ? "0" : "") + std::to_string(V); };
  return Two(AMilliseconds / 60000) + ":" + Two((AMilliseconds / 1000) % 60);
}

} // namespace

// --- Settings ---

void TFormMain::LoadSettings() {
  if (!FOptions) {
    // The folder is made now: settings are written back into it later.
    const std::string Folder = GetConfigFolder() + "kvdraw";
    QDir().mkpath(QString::fromStdString(Folder));
    FOptions = std::make_unique<TIniFile>(Folder + "/Settings.ini");
  }
  DefaultUseSHXFonts = FOptions->ReadBool(SettingsSection, "Use SHX", DefaultUseSHXFonts);
  SHXSearchPaths = FOptions->ReadString(SettingsSection, "SHX search paths", SHXSearchPaths);
  SHXDefaultPath = FOptions->ReadString(SettingsSection, "SHX default path", SHXDefaultPath);
  SHXDefaultFont = FOptions->ReadString(SettingsSection, "SHX default font", SHXDefaultFont);
}

std::vector<std::string> TFormMain::GetRecentFiles() const {
  std::vector<std::string> Files;
  if (!FOptions) return Files;
  for (size_t I = 1; I <= RecentCount; ++I) {
    std::string Name = FOptions->ReadString(RecentSection, "File" + std::to_string(I), "");
    if (!Name.empty()) Files.push_back(std::move(Name));
  }
  return Files;
}

void TFormMain::AddRecentFile(const std::string& AFileName) {
  if (!FOptions) return;
  std::error_code Ec;
  std::string Full = std::filesystem::absolute(AFileName, Ec).lexically_normal().string();
  if (Ec) Full = AFileName;
  std::vector<std::string> Files = GetRecentFiles();
  std::erase(Files, Full);
  Files.insert(Files.begin(), Full);
  if (Files.size() > RecentCount) Files.resize(RecentCount);
  // The settings may live in a folder that does not exist yet; a list that cannot be written is
  // not worth an error.
  try {
    std::filesystem::create_directories(ExtractFileDir(FOptions->GetFileName()), Ec);
    for (size_t I = 0; I < RecentCount; ++I) {
      const std::string Key = "File" + std::to_string(I + 1);
      if (I < Files.size())
        FOptions->WriteString(RecentSection, Key, Files[I]);
      else if (FOptions->ValueExists(RecentSection, Key))
        FOptions->DeleteKey(RecentSection, Key);
    }
  } catch (const std::exception&) {
  }
  UpdateRecentMenu();
}

void TFormMain::UpdateRecentMenu() {
  mmiRecent->clear();
  for (const std::string& Name : GetRecentFiles()) {
    QAction* A = mmiRecent->addAction(QString::fromStdString(Name));
    connect(A, &QAction::triggered, this, [this, Name] {
      // Name by value: the open rebuilds this menu, and the handler may run after a draw.
      Guarded([this, Name] { OpenNamedDrawing(Name); });
    });
  }
  mmiRecent->setEnabled(!mmiRecent->actions().isEmpty());
}

// --- Open and drop ---

void TFormMain::MIOpenClick() {
  // The dialog has no preview pane, so no preview-only loads run while it is open. It starts
  // in the folder of the drawing shown last; a cancelled dialog leaves that drawing's names.
  std::string Name = ExtractFilePath(FFileName);
  if (!ExecuteOpenDialog(this, FOpenFilter, Name)) return;
  OpenNamedDrawing(Name);
}

void TFormMain::DropFiles(std::vector<std::string> AFileNames) {
  for (std::string& Name : AFileNames) {
    if (!Name.empty() && (Name.back() == '\\' || Name.back() == '/')) Name.pop_back();
    MICloseClick();
    if (LesExts.empty()) continue;
    const std::string Ext = QString::fromStdString(ExtractFileExt(Name)).toLower().toStdString();
    if (std::find(LesExts.begin(), LesExts.end(), Ext) == LesExts.end()) {
      ShowMessageBox(this, TkvMessageKind::Warning, "WARNING", "Supported formats: " + AListe);
      continue;
    }
    OpenNamedDrawing(Name);
  }
}

// The open command, a drop, the recent list and the command line remember the drawing's full name
// alike, also when its read fails: the saves beside the drawing write into its folder.
void TFormMain::OpenNamedDrawing(const std::string& AFileName) {
  LoadPreviewOnly = false;
  MICloseClick();
  FOpenDialogFileName = AFileName;
  FSaveFolder.clear();
  OpenDrawingFile(AFileName);
}

// --- Loading ---

void TFormMain::OpenDrawingFile(const std::string& AFileName) {
  FkvPaintBox->BeginUpdate();
  // What runs after the load, also when it failed.
  const auto Finish = [this] {
    FLoading = false;
    ShowLayoutControls(FImg != nullptr);
    HideBreakForm();
    UpdateCommands();
    prbProgress->setValue(0);
    while (QApplication::overrideCursor())
      QApplication::restoreOverrideCursor();
    FkvPaintBox->EndUpdate();
    if (FCloseRequested) {
      FCloseRequested = false;
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
  };
  try {
    ShowLayoutControls(false);
    TreeView1->clear();
    FStart = GetTickCount();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ShowBreakForm();
    sb3DAxes->setChecked(false);
    sb3DOrbit->setChecked(false);
    MICloseClick();
    // While the picture loads it pumps the event loop: every command but Break and closing is
    // refused until it is back.
    FLoading = true;
    UpdateCommands();
    FLastPump = 0;
    // A read that fails part way keeps what it read: that is shown like a whole drawing, the
    // status bar says it is incomplete, and the error is reported last.
    std::exception_ptr Failure;
    try {
      FkvPaintBox->LoadFromFile(AFileName);
    } catch (...) {
      Failure = std::current_exception();
    }
    FLoading = false;
    // A drawing without a single entity would be a blank window that looks like a fault.
    if (!Failure && FImg && !HoldsEntities(*FImg)) {
      FkvPaintBox->SetPicture(nullptr);
      Failure = std::make_exception_ptr(
          EReadError(ExtractFileName(AFileName) + " holds nothing to draw"));
    }
    if (Failure && !FkvPaintBox->GetGraphic()) std::rethrow_exception(Failure);
    FFileName = AFileName;
    SetStatusText(pnlFileName, UpperName(AFileName) + (Failure ? " (incomplete)" : ""));
    pnlLayouts->hide();
    if (FImg) {
      ApplyViewButtons();
      SetStructureTabVisible(true);
      FillLayouts();
      SetCirclePartsEdit(GetDefaultNumberOfPartsInCircle());
      SetSplinePartsEdit(GetDefaultNumberOfPartsInSpline());
    }
    FkvPaintBox->FitToSize();
    AddRecentFile(AFileName);
    if (Failure) std::rethrow_exception(Failure);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TFormMain::ShowBreakForm(bool ADrawing) {
  if (!fmBreakForm) {
    // Made once and kept: closing it only hides it.
    fmBreakForm = new QDialog(this, Qt::Dialog | Qt::WindowStaysOnTopHint);
    fmBreakForm->setObjectName("fmBreakForm");
    // Keys stay with the window the user works in (Esc stops there as well).
    fmBreakForm->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* Button = new QPushButton(fmBreakForm);
    Button->setObjectName("btnBreak");
    Button->setGeometry(8, 8, 125, 23);
    connect(Button, &QPushButton::clicked, this,
            [this] { FBreakFormDraws ? StopDrawingClick() : BreakLoadingClick(); });
    // The load's progress also where the user looks while waiting.
    auto* Bar = new QProgressBar(fmBreakForm);
    Bar->setObjectName("prbBreakProgress");
    Bar->setGeometry(8, 40, 135, 16);
    Bar->setRange(0, 100);
    Bar->setTextVisible(false);
  }
  FBreakFormDraws = ADrawing;
  fmBreakForm->setWindowTitle(ADrawing ? "Drawing..." : "Loading...");
  if (auto* Button = fmBreakForm->findChild<QPushButton*>())
    Button->setText(ADrawing ? "Stop drawing" : "Break loading");
  // A draw does not know how far it is.
  if (auto* Bar = fmBreakForm->findChild<QProgressBar*>()) {
    Bar->setValue(0);
    Bar->setVisible(!ADrawing);
  }
  fmBreakForm->show();
  const QRect G = geometry();
  fmBreakForm->setGeometry(G.left() + G.width() / 2 - 75, G.top() + G.height() / 2 - 38, 151, 76);
}

void TFormMain::HideBreakForm() {
  if (fmBreakForm) fmBreakForm->hide();
}

void TFormMain::BreakLoadingClick() {
  if (TkvCADImage* Loading = TLoadingPictureSlot::Get()) Loading->StopLoading();
  // The load may be over and its picture being drawn (snap points, say).
  StopDrawingClick();
}

void TFormMain::StopDrawingClick() {
  if (IsDrawing()) FkvPaintBox->StopDraw();
}

void TFormMain::EndDrawForm() {
  FDrawSince = 0;
  if (FBreakFormDraws) {
    FBreakFormDraws = false;
    HideBreakForm();
  }
}

void TFormMain::NavigatorProgress(TProgressStage AStage, int32_t APercentDone,
                                  const std::string& AMsg) {
  if (AStage == psStarting) {
    SetStatusText(pnlFileName, QString::fromStdString(AMsg));
    pnlFileName->repaint();
  }
  const int Percent = std::clamp(APercentDone, 0, 100);
  prbProgress->setValue(Percent);
  // Painted now: the event loop runs only now and then while a load goes on.
  prbProgress->repaint();
  if (QProgressBar* Bar = fmBreakForm ? fmBreakForm->findChild<QProgressBar*>() : nullptr;
      Bar && fmBreakForm->isVisible()) {
    Bar->setValue(Percent);
    Bar->repaint();
  }
  UpdateElapsedTime();
  if (AStage == psEnding) {
    prbProgress->setValue(0);
    SetStatusText(pnlFileName, UpperName(FOpenDialogFileName));
  }
}

void TFormMain::UpdateElapsedTime() {
  SetStatusText(pnlTime, QString::fromStdString(ElapsedText(GetTickCount() - FStart)));
  pnlTime->repaint();
}

// --- Closing the drawing ---

void TFormMain::MICloseClick() {
  ListBox1->clear();
  TreeView1->clear();
  FkvPaintBox->SetPicture(nullptr);
  FFileName.clear();
  for (QLabel* P : {pnlFileName, pnlCoords, pnlTime})
    SetStatusText(P, {});
  pnlCoords->setFixedWidth(CoordsPanelWidth);
  MIClose->setEnabled(false);
  FPageGuard = true;
  pgcDrawing->setCurrentWidget(tbsImage);
  FCurrentPage = pgcDrawing->currentIndex();
  FPageGuard = false;
  SetStructureTabVisible(false);
  prbProgress->setMaximum(100);
  UpdateCommands();
  cbLayouts->blockSignals(true);
  cbLayouts->clear();
  cbLayouts->blockSignals(false);
  pnlLayouts->hide();
}

// --- The view's events ---

void TFormMain::NavigatorPictureChange() {
  TGraphic* G = FkvPaintBox->GetGraphic();
  if (G != FGraphic) {
    FGraphic = G;
    FImg = dynamic_cast<TkvCADImage*>(G);
  }
  std::string Size;
  if (FImg) {
    const TFRect& E = FImg->Extents();
    Size = FormatFixed(E.Right - E.Left, 3) + " x " + FormatFixed(E.Top - E.Bottom, 3) + " x " +
           FormatFixed(E.Z2 - E.Z1, 3);
  } else if (FGraphic)
    Size = std::to_string(FGraphic->GetWidth()) + " x " + std::to_string(FGraphic->GetHeight());
  const QString Text = QString::fromStdString(Size);
  pnlSize->setFixedWidth(pnlSize->fontMetrics().horizontalAdvance(Text) + 4 +
                         2 * pnlSize->frameWidth());
  SetStatusText(pnlSize, Text);
}

void TFormMain::NavigatorDrawEnd(bool AStopped) {
  EndDrawForm();
  ShowDrawStopped(AStopped);
}

void TFormMain::ShowDrawStopped(bool AStopped) {
  const QString Note = QStringLiteral(" (drawing stopped)");
  const QString Text = pnlFileName->text();
  if (AStopped && !Text.endsWith(Note))
    SetStatusText(pnlFileName, Text + Note);
  else if (!AStopped && Text.endsWith(Note))
    SetStatusText(pnlFileName, Text.chopped(Note.size()));
}

void TFormMain::NavigatorMouseMove(int32_t X, int32_t Y) {
  std::string Units;
  const TFPoint P = FkvPaintBox->GetDrawingCoords(X, Y, Units);
  const QString Text = QString::fromStdString(FormatFixed(P.X, 3) + "; " + FormatFixed(P.Y, 3) +
                                              "; " + FormatFixed(P.Z, 3));
  // The panel grows to the widest text it showed, so that Z is never cut off and the panel
  // does not jump back and forth while the mouse moves.
  const int Need =
      pnlCoords->fontMetrics().horizontalAdvance(Text) + 4 + 2 * pnlCoords->frameWidth();
  if (Need > pnlCoords->minimumWidth()) pnlCoords->setFixedWidth(Need);
  SetStatusText(pnlCoords, Text);
}

void TFormMain::NavigatorChangeScale() {
  MIPrev->setEnabled(FkvPaintBox->HasPreviousView());
}

void TFormMain::SetStatusText(QLabel* APanel, const QString& AText) {
  APanel->setText(AText);
}

// --- Pages ---

bool TFormMain::CanChangePage() const {
  return FImg && !IsLoadingOrFilling();
}

void TFormMain::SetStructureTabVisible(bool AVisible) {
  pgcDrawing->setTabVisible(pgcDrawing->indexOf(tbsStructure), AVisible);
}

void TFormMain::PageChanged(int AIndex) {
  if (FPageGuard) return;
  if (AIndex == FCurrentPage) return;
  if (!CanChangePage()) {
    FPageGuard = true;
    pgcDrawing->setCurrentIndex(FCurrentPage);
    FPageGuard = false;
    return;
  }
  FCurrentPage = AIndex;
  if (TreeView1->topLevelItemCount() == 0) Guarded([this] { FillStructureTree(); });
  if (pgcDrawing->currentWidget() == tbsImage)
    SetStatusText(pnlFileName, QString::fromStdString(ExtractFileName(FFileName)));
}
