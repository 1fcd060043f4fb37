// The main window's creation, its controls and command table, the enabling of the commands,
// the keys it sees first, drops and closing.
#include "app/MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <exception>

#include "app/kvAppDialogs.h"
#include "app/kvAppIcons.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvUpDown.h"
#include "foundation/kvConsts.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "render/CADImage.h"

TFormMain* FormMain = nullptr;

namespace {

// The event loop runs at most this often while a load pumps it.
constexpr uint64_t PumpInterval = 30;
// A draw that runs this long gets its stop form: a shorter one is over before a hand could
// reach the button, and the form would only flicker.
constexpr uint64_t StopFormDelay = 300;

QAction* AddToggle(QToolBar* ABar, TkvToolIcon AIcon, const char* AHint, QActionGroup* AGroup) {
  auto* A = ABar->addAction(MakeToolIcon(AIcon), AHint);
  A->setCheckable(true);
  if (AGroup) AGroup->addAction(A);
  return A;
}

} // namespace

TFormMain::TFormMain(const std::vector<std::string>& AArguments, QWidget* AParent)
    : QMainWindow(AParent) {
  FormMain = this;
  CreateControls();
  // Drops and the keys the window sees before its controls.
  setAcceptDrops(true);
  qApp->installEventFilter(this);
  // Long loads and draws pump the event loop through the platform's hook, at most every
  // PumpInterval ms.
  FPumpHook = std::make_unique<TProcessMessagesHookScope>([this] {
    const uint64_t Now = GetTickCount64();
    if (Now - FLastPump < PumpInterval) return;
    FLastPump = Now;
    // A search has its stop on its dialog, where the user looks (Esc, Cancel).
    if (!FLoading && !FSearching && IsDrawing()) {
      if (FDrawSince == 0)
        FDrawSince = Now;
      else if (Now - FDrawSince >= StopFormDelay && !FBreakFormDraws)
        ShowBreakForm(true);
    }
    QCoreApplication::processEvents();
  });
  // The save dialog's filter: the designed entries, then the exporters' formats.
  FSaveFilter = "Bitmaps (*.bmp)|*.bmp|JPEG images (*.jpg)|*.jpg|Metafiles (*.emf)|*.emf|"
                "Metafiles (*.wmf)|*.wmf";
  for (const char* Entry :
       {"|PNG (*.png)|*.png", "|SVG (*.svg)|*.svg", "|CGM (*.cgm)|*.cgm", "|PDF (*.pdf)|*.pdf",
        "|HPGL (*.plt)|*.plt", "|SWF (*.swf)|*.swf", "|DXF (*.dxf)|*.dxf", "|DWG (*.dwg)|*.dwg"})
    FSaveFilter += Entry;
  // Split before anything can fail, so that the save command never meets a missing entry.
  ParseFilterToExtLists(FSaveFilter, FSaveDialogFilter);
  SHXSearchPaths = QDir::cleanPath(QDir::current().absoluteFilePath("../../../SHX")).toStdString();
  ShowLayoutControls(false);

  FkvPaintBox = TkvDrawingNavigator::Create(tbsImage);
  tbsImage->layout()->addWidget(FkvPaintBox);
  FkvPaintBox->SetAutoFocus(true);
  FkvPaintBox->SetRectZooming(true);
  FkvPaintBox->OnChangeScale = [this](TkvDrawingNavigator*) { NavigatorChangeScale(); };
  FkvPaintBox->OnPaint = [this](TkvDrawingNavigator*) { NavigatorPaint(); };
  FkvPaintBox->OnMouseMove = [this](TkvDrawingNavigator*, TShiftState, int32_t X, int32_t Y) {
    NavigatorMouseMove(X, Y);
  };
  FkvPaintBox->OnProgress = [this](TkvDrawingNavigator*, TProgressStage S, int32_t P,
                                   const std::string& M) { NavigatorProgress(S, P, M); };
  FkvPaintBox->SetColor(clWhite);
  FkvPaintBox->OnPictureChange = [this](TkvDrawingNavigator*) { NavigatorPictureChange(); };
  FkvPaintBox->OnDrawStart = [this](TkvDrawingNavigator*) { ShowDrawStopped(false); };
  FkvPaintBox->OnDrawEnd = [this](TkvDrawingNavigator*, bool Stopped) {
    NavigatorDrawEnd(Stopped);
  };

  // The window's own action: its caption is the title, its update the idle enabling.
  setWindowTitle(AppTitle);
  if (auto* Dispatcher = QAbstractEventDispatcher::instance())
    connect(Dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TFormMain::UpdateCommands);

  LoadSettings();
  // The open filter: every registered picture format, first all together, then one by one.
  std::string All, Entries;
  for (const TPictureFormat& F : TPicture::GetFileFormats()) {
    const std::string Pattern = "*." + F.Extension;
    All += (All.empty() ? "" : ";") + Pattern;
    Entries += "|" + F.Description + " (" + Pattern + ")|" + Pattern;
  }
  FOpenFilter = "All (" + All + ")|" + All + Entries;
  // The drop list, taken once from the filter's first entry.
  const size_t Open = FOpenFilter.find('('), Close = FOpenFilter.find(')', Open);
  AListe = FOpenFilter.substr(Open + 1, Close - Open - 1);
  for (const QString& Part : QString::fromStdString(AListe).split(';', Qt::SkipEmptyParts))
    LesExts.push_back(QString(Part).remove('*').toLower().toStdString());
  pnlLayouts->hide();
  UpdateRecentMenu();

  if (!AArguments.empty()) {
    // The window is up before the load starts, so that a long one shows its progress there.
    show();
    QCoreApplication::processEvents();
    // A failing open shows its error; the window is made all the same.
    try {
      OpenNamedDrawing(AArguments.front());
    } catch (const std::exception& E) {
      ShowException(this, E.what());
    }
  }
  SetCirclePartsEdit(GetDefaultNumberOfPartsInCircle());
  SetSplinePartsEdit(GetDefaultNumberOfPartsInSpline());
  SetGridCountEdit(20);
}

TFormMain::~TFormMain() {
  qApp->removeEventFilter(this);
  if (auto* Dispatcher = QAbstractEventDispatcher::instance()) Dispatcher->disconnect(this);
  // The view goes first, so that no change of its picture reaches a half-destroyed window.
  delete FkvPaintBox;
  FkvPaintBox = nullptr;
  FPumpHook.reset();
  if (FormMain == this) FormMain = nullptr;
}

// --- Controls ---

void TFormMain::CreateControls() {
  CreateCommands();
  auto* Central = new QWidget(this);
  auto* Column = new QVBoxLayout(Central);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);
  CreateLayoutBar();
  Column->addWidget(pnlLayouts);
  CreatePages();
  Column->addWidget(pgcDrawing, 1);
  setCentralWidget(Central);
  CreateStatusBar();
  // The client area of the design, centred on the screen.
  resize(826, 424 + menuBar()->sizeHint().height() + Panel4->sizeHint().height() +
                  statusBar()->sizeHint().height());
  if (const QScreen* S = screen()) move(S->availableGeometry().center() - rect().center());
}

void TFormMain::CreateCommands() {
  QMenu* File = menuBar()->addMenu("&File");
  MIOpen = File->addAction("Open...");
  MIOpen->setShortcut(QKeySequence("Ctrl+O"));
  MIOpen->setIcon(MakeToolIcon(TkvToolIcon::Open));
  mmiRecent = File->addMenu("Recent files");
  mmiSaveAs = File->addAction("Save As...");
  mmiSaveAsJpg = File->addAction("Save As JPG");
  mmiSaveAsJpg->setVisible(false);
  mmiSavePDF = File->addAction("Save As PDF");
  mmiSavePDF->setVisible(false);
  mmiSaveAsBigEMF = File->addAction("Save as Big EMF");
  MIPrint = File->addAction("Print...");
  MIPrint->setIcon(MakeToolIcon(TkvToolIcon::Print));
  MIClose = File->addAction("Close");
  File->addSeparator();
  MIExit = File->addAction("Exit");

  QMenu* View = menuBar()->addMenu("&View");
  MIAuto = View->addAction("Auto");
  MIAuto->setShortcut(QKeySequence("Ctrl+A"));
  MIPrev = View->addAction("Previous");
  MIPrev->setShortcut(QKeySequence("Ctrl+P"));
  View->addSeparator();
  FScaleGroup = new QActionGroup(this);
  for (int Tag : {10, 25, 50, 100, 200, 400, 800}) {
    QAction* A = View->addAction(QString("%1%").arg(Tag));
    A->setCheckable(true);
    A->setData(Tag);
    FScaleGroup->addAction(A);
    mmiScales.push_back(A);
    connect(A, &QAction::triggered, this,
            [this, Tag] { Guarded([this, Tag] { mmiScaleClick(Tag); }); });
  }
  View->addSeparator();
  mmiShowpoint = View->addAction("Show point...");
  mmiReopenSameView = View->addAction("Reopen CAD file with same view");
  mmiFindtext = View->addAction("Find text...");
  mmiReopenSWIsometric = View->addAction("Reopen CAD file with SW isometric view");
  View->addSeparator();
  miFonts = View->addAction("Fonts");

  QMenu* Colors = menuBar()->addMenu("ImageColors");
  mmiDisabled = Colors->addAction("Disabled");
  mmiDisabled->setVisible(false);
  mmiBlack = Colors->addAction("Black");
  mmiNormal = Colors->addAction("Normal");
  QMenu* Snap = menuBar()->addMenu("Snap");
  mmiObjectSnapAll = Snap->addAction("Snap All");
  mmiObjectSnapAll->setCheckable(true);
  QMenu* Help = menuBar()->addMenu("?");
  MIAbout = Help->addAction("About");

  Panel4 = addToolBar("Toolbar");
  Panel4->setMovable(false);
  Panel4->setFloatable(false);
  Panel4->setIconSize(QSize(24, 24));
  Panel4->toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  Panel4->addAction(MIOpen);
  BtnSave = Panel4->addAction(MakeToolIcon(TkvToolIcon::Save), "Save As...");
  BtnPrint1 = Panel4->addAction(MakeToolIcon(TkvToolIcon::Print1), "Print 1:1");
  BtnPrint = Panel4->addAction(MakeToolIcon(TkvToolIcon::Print), "Print...");
  BtnPlus = Panel4->addAction(MakeToolIcon(TkvToolIcon::ZoomIn), "Zoom in");
  BtnMinus = Panel4->addAction(MakeToolIcon(TkvToolIcon::ZoomOut), "Zoom out");
  BtnReal = Panel4->addAction(MakeToolIcon(TkvToolIcon::RealSize), "1:1");
  btnLayers = Panel4->addAction(MakeToolIcon(TkvToolIcon::Layers), "Layers");
  btnFitToScreen = Panel4->addAction(MakeToolIcon(TkvToolIcon::Fit), "Fit to screen");
  btnIsWithoutBorder = Panel4->addAction(MakeToolIcon(TkvToolIcon::Border), "Border");
  Panel4->addSeparator();
  auto* Colour = new QActionGroup(this);
  btnDrawAllColor = AddToggle(Panel4, TkvToolIcon::AllColor, "All colors", Colour);
  btnBlackWhite = AddToggle(Panel4, TkvToolIcon::BlackWhite, "Black and white", Colour);
  btnDrawAllColor->setChecked(true);
  Panel4->addSeparator();
  auto* Background = new QActionGroup(this);
  btnWhiteBackground =
      AddToggle(Panel4, TkvToolIcon::WhiteBackground, "White background", Background);
  btnBlackBackground =
      AddToggle(Panel4, TkvToolIcon::BlackBackground, "Black background", Background);
  btnWhiteBackground->setChecked(true);
  Panel4->addSeparator();
  auto* Weights = new QActionGroup(this);
  btnShowLineWeight = AddToggle(Panel4, TkvToolIcon::ShowLineWeight, "Show lineweight", Weights);
  btnHideLineWeight = AddToggle(Panel4, TkvToolIcon::HideLineWeight, "Hide lineweight", Weights);
  btnShowLineWeight->setChecked(true);
  Panel4->addSeparator();
  auto* Arcs = new QActionGroup(this);
  btnSplittedArc = AddToggle(Panel4, TkvToolIcon::SplittedArc, "Arcs as polylines", Arcs);
  btnArcNormal = AddToggle(Panel4, TkvToolIcon::ArcNormal, "Arcs as arcs", Arcs);
  btnSplittedArc->setChecked(true);
  Panel4->addSeparator();
  sbFonts = Panel4->addAction(MakeToolIcon(TkvToolIcon::Fonts), "Fonts");
  // A toggle of its own, which may be up.
  sb3DOrbit = Panel4->addAction(MakeToolIcon(TkvToolIcon::Orbit3D), "3DOrbit");
  sb3DOrbit->setCheckable(true);
  FAxesGridGroup = new QActionGroup(this);
  FAxesGridGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  sb3DAxes = AddToggle(Panel4, TkvToolIcon::Axes3D, "3DAxes", FAxesGridGroup);
  sbDrid = AddToggle(Panel4, TkvToolIcon::Grid, "Grid", FAxesGridGroup);

  Bind(MIOpen, &TFormMain::MIOpenClick);
  Bind(MIClose, &TFormMain::MICloseClick);
  Bind(mmiSaveAs, &TFormMain::BtnSaveClick);
  Bind(BtnSave, &TFormMain::BtnSaveClick);
  Bind(mmiSaveAsJpg, &TFormMain::mmiSaveAsJpgClick);
  Bind(mmiSavePDF, &TFormMain::mmiSavePDFClick);
  Bind(mmiSaveAsBigEMF, &TFormMain::mmiSaveAsBigEMFClick);
  Bind(MIPrint, &TFormMain::MIPrintClick);
  Bind(BtnPrint, &TFormMain::MIPrintClick);
  Bind(BtnPrint1, &TFormMain::BtnPrint1Click);
  // Exit is never refused: during a load it stops the load and closes once the load is over.
  connect(MIExit, &QAction::triggered, this, [this] { MIExitClick(); });
  Bind(MIAuto, &TFormMain::MIAutoClick);
  Bind(MIPrev, &TFormMain::MIPrevClick);
  Bind(mmiShowpoint, &TFormMain::mmiShowpointClick);
  Bind(mmiReopenSameView, &TFormMain::mmiReopenSameViewClick);
  Bind(mmiReopenSWIsometric, &TFormMain::mmiReopenSWIsometricClick);
  Bind(mmiFindtext, &TFormMain::mmiFindtextClick);
  Bind(miFonts, &TFormMain::miFontsClick);
  Bind(sbFonts, &TFormMain::miFontsClick);
  Bind(btnLayers, &TFormMain::btnLayersClick);
  Bind(mmiDisabled, &TFormMain::mmiDisabledClick);
  Bind(mmiBlack, &TFormMain::mmiBlackClick);
  Bind(mmiNormal, &TFormMain::mmiNormalClick);
  Bind(mmiObjectSnapAll, &TFormMain::mmiObjectSnapAllClick);
  Bind(MIAbout, &TFormMain::MIAboutClick);
  Bind(BtnPlus, &TFormMain::BtnPlusClick);
  Bind(BtnMinus, &TFormMain::BtnMinusClick);
  Bind(BtnReal, &TFormMain::BtnRealClick);
  Bind(btnFitToScreen, &TFormMain::btnFitToScreenClick);
  Bind(btnIsWithoutBorder, &TFormMain::btnIsWithoutBorderClick);
  for (QAction* A : {btnDrawAllColor, btnBlackWhite})
    Bind(A, &TFormMain::btnDrawAllColorClick);
  for (QAction* A : {btnWhiteBackground, btnBlackBackground})
    Bind(A, &TFormMain::btnWhiteBackgroundClick);
  for (QAction* A : {btnShowLineWeight, btnHideLineWeight})
    Bind(A, &TFormMain::btnShowLineWeightClick);
  for (QAction* A : {btnSplittedArc, btnArcNormal})
    Bind(A, &TFormMain::btnSplittedArcClick);
  // On triggered only: the button that the group releases runs no handler.
  Bind(sb3DOrbit, &TFormMain::sb3DOrbitClick);
  Bind(sb3DAxes, &TFormMain::sb3DAxesClick);
  Bind(sbDrid, &TFormMain::sbDridClick);
}

void TFormMain::CreateLayoutBar() {
  pnlLayouts = new QWidget;
  pnlLayouts->setFixedHeight(28);
  auto* Row = new QHBoxLayout(pnlLayouts);
  Row->setContentsMargins(4, 2, 4, 2);
  lblLayouts = new QLabel("Layouts:");
  cbLayouts = new QComboBox;
  cbLayouts->setMinimumWidth(160);
  cbLayouts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Row->addWidget(lblLayouts);
  Row->addWidget(cbLayouts);
  Row->addStretch(1);
  const auto AddEdit = [&](QLabel*& ALabel, const char* ACaption, QLineEdit*& AEdit,
                           TkvUpDown*& AUpDown, int32_t AMin, int32_t AMax) {
    ALabel = new QLabel(ACaption);
    AEdit = new QLineEdit;
    AEdit->setFixedWidth(40);
    AUpDown = new TkvUpDown(AEdit, AMin, AMax);
    Row->addWidget(ALabel);
    Row->addWidget(AEdit);
    Row->addWidget(AUpDown);
    Row->addSpacing(8);
  };
  AddEdit(lblNumPartsCircle, "Circle parsing parts:", edtNumPartsCircle, udNumPartsCircle, 5, 255);
  AddEdit(lblNumPartsSpline, "Spline parsing parts:", edtNumPartsSpline, udNumPartsSpline, 5, 255);
  AddEdit(lblGridCount, "Columns count:", edtGridCount, udGridCount, 1, 255);
  connect(cbLayouts, &QComboBox::currentIndexChanged, this,
          [this](int) { Guarded([this] { cbLayoutsChange(); }); });
  connect(edtNumPartsCircle, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { speNumPartsCircleChange(); }); });
  connect(edtNumPartsSpline, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { speNumPartsSplineChange(); }); });
  connect(edtGridCount, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { speGridCountChange(); }); });
}

void TFormMain::CreatePages() {
  pgcDrawing = new QTabWidget;
  pgcDrawing->setFocusPolicy(Qt::NoFocus);
  tbsImage = new QWidget;
  auto* ImageLayout = new QVBoxLayout(tbsImage);
  ImageLayout->setContentsMargins(0, 0, 0, 0);
  tbsStructure = new QSplitter(Qt::Horizontal);
  TreeView1 = new QTreeWidget;
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1 = new QListWidget;
  tbsStructure->addWidget(TreeView1);
  tbsStructure->addWidget(ListBox1);
  tbsStructure->setStretchFactor(1, 1);
  pgcDrawing->addTab(tbsImage, "Image");
  pgcDrawing->addTab(tbsStructure, "Structure");
  SetStructureTabVisible(false);
  connect(pgcDrawing, &QTabWidget::currentChanged, this, [this](int I) { PageChanged(I); });
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this,
          [this] { TreeView1Change(TreeView1->currentItem()); });
}

void TFormMain::CreateStatusBar() {
  Panel2 = new QWidget;
  Panel2->setFixedHeight(20);
  auto* Row = new QHBoxLayout(Panel2);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(2);
  const auto AddPanel = [&](QLabel*& APanel, int AWidth, int AStretch) {
    APanel = new QLabel;
    APanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (AWidth > 0) APanel->setFixedWidth(AWidth);
    Row->addWidget(APanel, AStretch);
  };
  AddPanel(pnlFileName, 0, 1);
  AddPanel(pnlTime, 65, 0);
  AddPanel(pnlSize, 4, 0);
  AddPanel(pnlCoords, CoordsPanelWidth, 0);
  prbProgress = new QProgressBar;
  prbProgress->setFixedWidth(87);
  prbProgress->setRange(0, 100);
  prbProgress->setValue(0);
  prbProgress->setTextVisible(false);
  Row->addWidget(prbProgress);
  statusBar()->addWidget(Panel2, 1);
  statusBar()->setSizeGripEnabled(true);
}

// --- Commands ---

bool TFormMain::IsDrawing() const {
  return FkvPaintBox && FkvPaintBox->IsBusy();
}

void TFormMain::Guarded(std::function<void()> ACommand, TkvWhileDrawing AWhile) {
  // Never inside a draw: the command changes or needs the picture the draw walks. The load is
  // asked after the draw too, as a command that waited may follow one that opened a drawing.
  FkvPaintBox->RunWhenIdle(
      [this, ACommand] {
        if (IsLoadingOrFilling()) return;
        try {
          ACommand();
        } catch (const std::exception& E) {
          ShowException(this, E.what());
        }
        // A print or a save the command ran is over.
        EndDrawForm();
      },
      AWhile);
}

void TFormMain::Bind(QAction* AAction, void (TFormMain::*AHandler)()) {
  connect(AAction, &QAction::triggered, this,
          [this, AHandler] { Guarded([this, AHandler] { (this->*AHandler)(); }); });
}

void TFormMain::UpdateCommands() {
  // The loop is about to wait: no draw runs any more.
  if (!FLoading && !IsDrawing()) EndDrawForm();
  const bool Busy = IsLoadingOrFilling();
  const bool Picture = !Busy && FkvPaintBox && !FkvPaintBox->Empty();
  const bool Engine = Picture && FImg;
  MIOpen->setEnabled(!Busy);
  mmiRecent->setEnabled(!Busy && !mmiRecent->actions().isEmpty());
  MIClose->setEnabled(Picture);
  for (QAction* A : {mmiSaveAs, BtnSave, mmiSaveAsJpg, mmiSavePDF, mmiSaveAsBigEMF, MIPrint,
                     BtnPrint, BtnPrint1})
    A->setEnabled(Picture);
  MIExit->setEnabled(true);
  MIAuto->setEnabled(Picture);
  MIPrev->setEnabled(Picture);
  for (QAction* A : mmiScales)
    A->setEnabled(Picture);
  BtnPlus->setEnabled(Picture);
  BtnMinus->setEnabled(Picture);
  BtnReal->setEnabled(Picture && std::fabs(1 - FkvPaintBox->GetScale()) > 0.003);
  btnFitToScreen->setEnabled(Picture);
  miFonts->setEnabled(!Busy);
  sbFonts->setEnabled(!Busy);
  for (QAction* A :
       {mmiShowpoint, mmiFindtext, btnLayers, mmiReopenSameView, mmiReopenSWIsometric, mmiDisabled,
        mmiBlack, mmiNormal, mmiObjectSnapAll, btnIsWithoutBorder, btnDrawAllColor, btnBlackWhite,
        btnShowLineWeight, btnHideLineWeight, btnSplittedArc, btnArcNormal, sb3DAxes, sbDrid})
    A->setEnabled(Engine);
  sb3DOrbit->setEnabled(Engine && FImg->GetCurrentLayout() &&
                        FImg->GetCurrentLayout() == FImg->GetLayout(0));
  MIAbout->setEnabled(!Busy);
  btnWhiteBackground->setEnabled(!Busy);
  btnBlackBackground->setEnabled(!Busy);
  if (pnlLayouts) pnlLayouts->setEnabled(!Busy);
}

// --- Keys, drops and closing ---

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
    return QMainWindow::eventFilter(Watched, Event);
  const QWidget* Window = static_cast<QWidget*>(Watched)->window();
  const auto* Key = static_cast<QKeyEvent*>(Event);
  if (Window && Window == fmBreakForm && Key->key() == Qt::Key_Escape) {
    // Esc on the form is its button, not the dialog's own Esc, which would only hide it.
    FBreakFormDraws ? StopDrawingClick() : BreakLoadingClick();
    return true;
  }
  if (Window != this) return QMainWindow::eventFilter(Watched, Event);
  if (Key->key() == Qt::Key_Escape) {
    // Esc stops a running draw; otherwise it closes the window.
    if (IsDrawing())
      StopDrawingClick();
    else
      close();
    return true;
  }
  if (KeyPreview(Key->key(), Key->modifiers())) return true;
  return QMainWindow::eventFilter(Watched, Event);
}

bool TFormMain::KeyPreview(int AKey, Qt::KeyboardModifiers AModifiers) {
  if (!AModifiers.testFlag(Qt::KeypadModifier)) return false;
  const Qt::KeyboardModifiers Others = AModifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
  if (Others != Qt::NoModifier && Others != Qt::ControlModifier) return false;
  if (pgcDrawing->currentWidget() != tbsImage) return false;
  const bool Ctrl = Others == Qt::ControlModifier;
  switch (AKey) {
  case Qt::Key_Asterisk:
    Guarded([this, Ctrl] { Ctrl ? BtnRealClick() : btnFitToScreenClick(); });
    return true;
  case Qt::Key_Plus:
    Guarded([this] { BtnPlusClick(); });
    return true;
  case Qt::Key_Minus:
    Guarded([this] { BtnMinusClick(); });
    return true;
  default:
    return false;
  }
}

void TFormMain::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls())
    for (const QUrl& U : Event->mimeData()->urls())
      if (U.isLocalFile()) {
        Event->acceptProposedAction();
        return;
      }
}

void TFormMain::dropEvent(QDropEvent* Event) {
  // Refused as the guard would, but before the drop is taken.
  if (IsLoadingOrFilling()) return;
  std::vector<std::string> Names;
  for (const QUrl& U : Event->mimeData()->urls())
    if (U.isLocalFile()) Names.push_back(QDir::toNativeSeparators(U.toLocalFile()).toStdString());
  Event->acceptProposedAction();
  Guarded([this, Names] { DropFiles(Names); });
}

void TFormMain::closeEvent(QCloseEvent* Event) {
  if (IsLoadingOrFilling()) {
    // The picture under load stops; the window closes once the open road has unwound.
    FCloseRequested = true;
    BreakLoadingClick();
    Event->ignore();
    return;
  }
  // From here on what waits for the walk (a search asked for meanwhile) does not begin.
  FClosing = true;
  if (IsDrawing()) {
    // The draw (a search too) stops; the window closes once it has unwound.
    StopDrawingClick();
    FkvPaintBox->RunWhenIdle([this] { close(); });
    Event->ignore();
    return;
  }
  QMainWindow::closeEvent(Event);
}

void TFormMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  FClosing = false;
  if (FShownOnce) return;
  FShownOnce = true;
  // The engine sizes line weights, snapshots and metafiles by the screen the window is on.
  StateScreenMetrics();
  if (QWindow* W = windowHandle())
    connect(W, &QWindow::screenChanged, this, [this](QScreen*) { StateScreenMetrics(); });
  // A drawing opened while the window was being made was fitted before the view had its size.
  Guarded([this] {
    if (FkvPaintBox->Empty()) return;
    FkvPaintBox->FitToSize();
    NavigatorChangeScale();
  });
}

void TFormMain::StateScreenMetrics() {
  FScreenMetrics.reset();
  FScreenMetrics.emplace(ScreenMetricsOf(screen()));
}

void TFormMain::MIExitClick() {
  close();
}
