#pragma once
// The program's main window: the drawing view on its "Image" page and the entity tree on its
// "Structure" page, with the toolbar, the layout bar, the status bar and the menu. It opens
// drawings from the menu, from dropped files and from the command line, shows the load's
// progress with a break button, keeps every command's enabled state in step with the picture
// whenever the event loop is about to wait, and drives the view with the view commands.
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kvGuarded.h"
#include "foundation/kvFormatCodes.h"
#include "foundation/kvRecords.h"
#include "foundation/kvSet.h"
#include "model/kvIterate.h"
#include "platform/DC.h"
#include "platform/IniFile.h"
#include "platform/MessagePump.h"
#include "platform/Types.h"

class QAction;
class QActionGroup;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPrinter;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDC;
class TGraphic;
class TkvCADImage;
class TkvDrawingNavigator;
class TkvDXFEntity;
class TkvUpDown;
enum TProgressStage : uint8_t;

// How "Find text" marks what it finds.
enum TSelectionMode : uint8_t { smNone, smRectangle, smEllipse };

// The source bytes of an entity as the "Structure" page lists them: text decoded as the drawing's
// text (UTF-8, else ACodePage); binary bytes (DWG, binary DXF) as Latin-1 with control bytes
// masked.
QString SourceText(std::string_view ABytes, int32_t ACodePage);

class TFormMain : public QMainWindow {
public:
  // The window's creation: settings, the view, the command table, and the drawing named by the
  // first of AArguments (the program's arguments after its own name).
  explicit TFormMain(const std::vector<std::string>& AArguments = {}, QWidget* AParent = nullptr);
  ~TFormMain() override;

  // The coordinates panel's width at the start; it grows to the texts it shows.
  static constexpr int CoordsPanelWidth = 140;

  // --- Properties ---
  TkvDrawingNavigator* GetkvPaintBox() const { return FkvPaintBox; }
  TGraphic* GetGraphic() const { return FGraphic; }
  TkvCADImage* GetImg() const { return FImg; }
  const std::string& GetFileName() const { return FFileName; }
  // The name the open dialog proposes (and the save dialog will take).
  const std::string& GetOpenDialogFileName() const { return FOpenDialogFileName; }
  // The extensions a dropped file may have (".dxf") and their list as the open filter writes it.
  const std::vector<std::string>& GetLesExts() const { return LesExts; }
  const std::string& GetAListe() const { return AListe; }
  TIniFile* GetOptions() const { return FOptions.get(); }
  // A load is running (the open road pumps the event loop).
  bool IsLoading() const { return FLoading; }
  // A close of the window waits for the running walk to unwind, or has closed it: what was asked
  // for meanwhile (a search) does not begin.
  bool IsClosing() const { return FClosing; }
  // A draw of the picture is running (the view's, a print's, a save's, a search's or the snap
  // walk) and pumps the event loop: commands wait for its end, and those during the view's own
  // first stop it; Esc, closing the window and the stop button end it.
  bool IsDrawing() const;
  // The entry guard of every command that touches the drawing (the window's commands, its
  // dialogs' and the drops): refused during a load or a fill of the structure tree, which pump
  // the event loop over a document being made; during a draw it runs once the draw is over (the
  // view's own rendering stopped first), or not at all as AWhile says; an exception reaches the
  // user as an error box.
  void Guarded(std::function<void()> ACommand,
               TkvWhileDrawing AWhile = TkvWhileDrawing::StopViewAndWait);

  // --- The open road ---
  void MIOpenClick();
  // Opens AFileName as a drawing the user chose, remembering its name for the saves beside it.
  void OpenNamedDrawing(const std::string& AFileName);
  void OpenDrawingFile(const std::string& AFileName);
  void MICloseClick();
  void MIExitClick();
  // The drop of files on the window, in order.
  void DropFiles(std::vector<std::string> AFileNames);
  void BreakLoadingClick();
  // The stop button of a long draw (and Esc): ends the running draw at its next check.
  void StopDrawingClick();
  void UpdateCommands();
  void LoadSettings();
  // The open dialog's filter: all registered picture formats, then one entry per format.
  std::string GetOpenFilter() const { return FOpenFilter; }
  // Recent files, newest first.
  std::vector<std::string> GetRecentFiles() const;

  // --- Save and export ---
  void BtnSaveClick();
  void mmiSaveAsBigEMFClick();
  void mmiSaveAsJpgClick();
  void mmiSavePDFClick();
  // Writes AGraphic (when it is a drawing picture) under AFileName, whose extension becomes
  // ACode's when it names another format; asks before it replaces a file. Always false.
  bool ExportToFile(TGraphic* AGraphic, std::string AFileName, int32_t ACode);
  // True when a file was written.
  bool ExportToRasterFormat(TGraphic* AGraphic, int32_t ACode, const std::string& AFileName);
  // True when an exporter ran.
  bool ExportToCADFormat(TGraphic* AGraphic, int32_t ACode, const std::string& AFileName);
  // The save dialog's filter and its entries.
  const std::string& GetSaveDialogFilterText() const { return FSaveFilter; }
  const std::vector<TkvFilterItem>& GetSaveDialogFilter() const { return FSaveDialogFilter; }

  // --- Printing ---
  void MIPrintClick();
  void BtnPrint1Click();
  // Orientation, the print dialog, the job title and the zero-width line width; True when the
  // user confirmed.
  bool PrintPrologue(const std::string& ATitle);
  void SetPrintNullWidth(TGraphic* AGraphic, double AValue);
  void RestoreNullWidth(TGraphic* AGraphic);
  void EndPrinting();
  // The printer the print commands use (made on first use).
  QPrinter& GetPrinter();
  // The rectangle "Print..." fills on a page of APageWidth x APageHeight device pixels: the
  // picture as large as the page allows, centred.
  static TRect PrintFitRect(int32_t APageWidth, int32_t APageHeight, int32_t AWidth,
                            int32_t AHeight);

  // --- View commands ---
  void MIAutoClick();
  void MIPrevClick();
  void mmiScaleClick(int32_t ATag);
  void BtnPlusClick();
  void BtnMinusClick();
  void BtnRealClick();
  void btnFitToScreenClick();
  void btnIsWithoutBorderClick();
  void btnDrawAllColorClick();
  void btnWhiteBackgroundClick();
  void btnShowLineWeightClick();
  void btnSplittedArcClick();
  void mmiNormalClick();
  void mmiBlackClick();
  void mmiDisabledClick();
  void sb3DAxesClick();
  void sbDridClick();
  void cbLayoutsChange();
  void speNumPartsCircleChange();
  void speNumPartsSplineChange();
  void speGridCountChange();
  void mmiObjectSnapAllClick();
  void mmiReopenSameViewClick();
  void mmiReopenSWIsometricClick();
  void mmiShowpointClick();
  void MIAboutClick();

  void ApplyViewButtons();
  void FillLayouts();
  void ShowLayoutControls(bool AVisible);
  void Enable3DAxesButton(bool AEnabled);
  void Enable3DOrbitButton(bool AEnabled);
  void sb3DOrbitClick();
  void SetCirclePartsEdit(int32_t AValue);
  void SetSplinePartsEdit(int32_t AValue);
  void SetGridCountEdit(int32_t AValue);
  int32_t GetGridCount() const;
  int32_t GetCirclePartsCount() const;
  int32_t GetSplinePartsCount() const;
  // End points (x1, y1, x2, y2) of the grid lines over a W x H picture, relative to its top left
  // corner; only the lines that cross AClip (the client area in the same coordinates) are kept.
  static void BuildGridLines(std::vector<int32_t>& AList, int32_t AStep, int32_t AWidth,
                             int32_t AHeight, const TRect& AClip);
  static void DrawGridLines(TDC& DC, const std::vector<int32_t>& AList);
  const std::vector<int32_t>& GetGridLines() const { return FIntPoints; }

  // --- Event handlers of the view ---
  void NavigatorProgress(TProgressStage AStage, int32_t APercentDone, const std::string& AMsg);
  void NavigatorPictureChange();
  void NavigatorMouseMove(int32_t X, int32_t Y);
  void NavigatorChangeScale();
  void NavigatorPaint();
  // After each rendering of the view: the status bar says whether it was stopped, until the
  // next rendering starts.
  void NavigatorDrawEnd(bool AStopped);
  void UpdateElapsedTime();

  // --- Structure page ---
  // The page may change: only with an engine picture shown and no load running.
  bool CanChangePage() const;
  void FillStructureTree();
  void TreeView1Change(QTreeWidgetItem* ANode);
  // Lists the source bytes from AStart up to AEnd, a line per list line; clears the list when
  // either bound is missing. No reader of this system keeps source bounds in the entities (the
  // model answers none), so for read drawings the list stays empty.
  void ShowSourceText(const char* AStart, const char* AEnd);

  // --- Find text, layers, fonts ---
  // Searches the model layout's texts for S (any letter case); True when anything matched. The
  // search is a walk of the picture: it lets the event loop run, and a stop ends it
  // (IsSearchStopped).
  bool FindText(const std::string& S, TSelectionMode ASelection, bool ASearch);
  bool IsSearching() const { return FSearching; }
  bool IsSearchStopped() const { return FSearchStopped; }
  // The step of the search walk for one entity; always 0.
  int32_t ReadCADEntities(TkvDXFEntity* AEntity);
  void mmiFindtextClick();
  void btnLayersClick();
  void miFontsClick();
  TSelectionMode GetSelectionMode() const { return FSelectionMode; }
  const TFRect& GetTextBox() const { return FTextBox; }

  // --- Controls (as the window lays them out) ---
  QToolBar* Panel4 = nullptr;
  QWidget* pnlLayouts = nullptr;
  QLabel* lblLayouts = nullptr;
  QComboBox* cbLayouts = nullptr;
  QLabel *lblNumPartsCircle = nullptr, *lblNumPartsSpline = nullptr, *lblGridCount = nullptr;
  QLineEdit *edtNumPartsCircle = nullptr, *edtNumPartsSpline = nullptr, *edtGridCount = nullptr;
  TkvUpDown *udNumPartsCircle = nullptr, *udNumPartsSpline = nullptr, *udGridCount = nullptr;
  QTabWidget* pgcDrawing = nullptr;
  QWidget* tbsImage = nullptr;
  QSplitter* tbsStructure = nullptr;
  QTreeWidget* TreeView1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel *pnlFileName = nullptr, *pnlTime = nullptr, *pnlSize = nullptr, *pnlCoords = nullptr;
  QProgressBar* prbProgress = nullptr;
  QDialog* fmBreakForm = nullptr;

  // --- Commands ---
  QAction *MIOpen = nullptr, *MIClose = nullptr, *MIExit = nullptr;
  QAction *mmiSaveAs = nullptr, *mmiSaveAsJpg = nullptr, *mmiSavePDF = nullptr,
          *mmiSaveAsBigEMF = nullptr, *MIPrint = nullptr;
  QAction *BtnSave = nullptr, *BtnPrint = nullptr, *BtnPrint1 = nullptr;
  QMenu* mmiRecent = nullptr;
  QAction *MIAuto = nullptr, *MIPrev = nullptr;
  std::vector<QAction*> mmiScales;
  QAction *BtnPlus = nullptr, *BtnMinus = nullptr, *BtnReal = nullptr, *btnFitToScreen = nullptr;
  QAction *mmiShowpoint = nullptr, *mmiReopenSameView = nullptr, *mmiReopenSWIsometric = nullptr;
  QAction *mmiDisabled = nullptr, *mmiBlack = nullptr, *mmiNormal = nullptr;
  QAction* mmiObjectSnapAll = nullptr;
  QAction *mmiFindtext = nullptr, *miFonts = nullptr, *sbFonts = nullptr, *btnLayers = nullptr;
  QAction* MIAbout = nullptr;
  QAction* btnIsWithoutBorder = nullptr;
  QAction *btnDrawAllColor = nullptr, *btnBlackWhite = nullptr;
  QAction *btnWhiteBackground = nullptr, *btnBlackBackground = nullptr;
  QAction *btnShowLineWeight = nullptr, *btnHideLineWeight = nullptr;
  QAction *btnSplittedArc = nullptr, *btnArcNormal = nullptr;
  QAction *sb3DOrbit = nullptr, *sb3DAxes = nullptr, *sbDrid = nullptr;

protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // Tells the engine the screen the window is on, for as long as the window lives.
  void StateScreenMetrics();
  void CreateControls();
  void CreateCommands();
  void CreateStatusBar();
  void CreateLayoutBar();
  void CreatePages();
  // Connects a command's trigger to its handler through the entry guard.
  void Bind(QAction* AAction, void (TFormMain::*AHandler)());
  // A load or a fill of the structure tree runs: commands are refused.
  bool IsLoadingOrFilling() const { return FLoading || FFillingTree; }
  // The four keypad keys; answers whether the key was taken.
  bool KeyPreview(int AKey, Qt::KeyboardModifiers AModifiers);
  // The break form of a load, or with ADrawing the stop form of a long draw (its button stops
  // the draw; no progress).
  void ShowBreakForm(bool ADrawing = false);
  void HideBreakForm();
  // A draw is over: its stop form goes.
  void EndDrawForm();
  void SetStatusText(QLabel* APanel, const QString& AText);
  // The file name panel with or without " (drawing stopped)".
  void ShowDrawStopped(bool AStopped);
  void AddRecentFile(const std::string& AFileName);
  void UpdateRecentMenu();
  void PageChanged(int AIndex);
  void SetStructureTabVisible(bool AVisible);
  struct TTreeFill;
  // The node of AEntity and its children under AParent (none: a node of the top level, not yet
  // in the tree).
  QTreeWidgetItem* AddStructureNode(TkvDXFEntity* AEntity, QTreeWidgetItem* AParent,
                                    TTreeFill& AFill);
  void AddRectangleMarks();
  void DrawFoundTextEllipse(TDC& DC);
  void ReopenAndShow(const std::string& ALayoutName);
  // The name a save dialog proposes: the drawing's own name with AExt, in the folder last saved
  // into, else in the drawing's folder.
  std::string SaveDialogProposal(const std::string& AExt) const;
  void RememberSaveFolder(const std::string& AChosen);
  // The layout named ALayoutName becomes current when the picture has one; answers whether.
  bool SelectLayoutByName(const std::string& ALayoutName);

  std::string FFileName;
  std::string FOpenDialogFileName;
  std::string FOpenFilter;
  std::unique_ptr<TIniFile> FOptions;
  TkvDrawingNavigator* FkvPaintBox = nullptr; // a child of the "Image" page
  TGraphic* FGraphic = nullptr;
  TkvCADImage* FImg = nullptr;
  uint32_t FStart = 0;
  std::vector<std::string> LesExts;
  std::string AListe;
  std::vector<int32_t> FIntPoints;
  // The save dialog: its filter, the filter's entries, the entry chosen last (1-based).
  std::string FSaveFilter;
  std::vector<TkvFilterItem> FSaveDialogFilter;
  int FSaveFilterIndex = 1;
  // The folder a save dialog last wrote into for the drawing shown; empty until then.
  std::string FSaveFolder;
  // The picture's zero-width line width while a print job runs.
  double FStoredNullWidth = 0;
  std::unique_ptr<QPrinter> FPrinter;
  bool FLoading = false;
  bool FCloseRequested = false;
  bool FClosing = false;
  bool FFillingTree = false;
  int FCurrentPage = 0;
  bool FPageGuard = false;
  bool FShownOnce = false;
  std::optional<TScreenMetricsScope> FScreenMetrics;
  uint64_t FLastPump = 0;
  // When the running draw was first seen pumping (0: none runs), and whether the break form
  // shows for a draw.
  uint64_t FDrawSince = 0;
  bool FBreakFormDraws = false;
  std::unique_ptr<TProcessMessagesHookScope> FPumpHook;
  // Find text.
  struct TRectangleMark {
    TFPoint P1, P2;
    bool PaperSpace; // the current layout was not the model layout
  };
  std::string FSearchingText, FNeedle;
  TSelectionMode FSelectionMode = smNone;
  bool FSearchModeIsAll = false, FSearchResult = false, FFindFlag = false;
  bool FSearching = false, FSearchStopped = false;
  TkvCADIterate FCADParams;
  TFRect FTextBox{};
  std::vector<TRectangleMark> FSelectedEntities;
  QActionGroup* FScaleGroup = nullptr;
  QActionGroup* FAxesGridGroup = nullptr;
};

// The main window while it exists.
extern TFormMain* FormMain;
