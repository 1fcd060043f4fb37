#pragma once
// The export options frame (page size, margin, colours, quality, layouts, zero-width lines,
// line-weight scale, description) that edits an export-parameters record, and the PDF options
// dialog built around it with "OK", "Cancel" and "Apply".
#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "export/CADExport.h"
#include "platform/SettingScope.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TIniFile;

// The options store of the frame; the platform's INI file.
using TCustomIniFile = TIniFile;

// Reads a number the way the export options write it: the thread's separator is "." for the
// call, and the first occurrence of the separator in force before becomes "." in AText (AText is
// changed). The whole text must be a number.
bool ParseDecimal(std::string& AText, double& AValue);

// The page size in millimetres that a standard size text names: the numbers on both sides of the
// first " x ", in inches when the inch mark follows the second. False when there is no " x " or
// a number does not parse.
bool PageSizeOfText(const std::string& AText, double& AWidth, double& AHeight);

class TfrmCustomExport : public QWidget {
public:
  explicit TfrmCustomExport(QWidget* AOwner = nullptr);
  ~TfrmCustomExport() override;

  // The standard sizes with "%s" standing for the unit (as designed; the frame places "mm").
  static const std::array<const char*, 80> StandardSizes;

  // The record last given (not the controls).
  const TkvExportParams& GetExportParamsRecord() const { return FExportParams; }
  // Takes the record and fills the controls from it.
  void SetExportParams(const TkvExportParams& AValue);
  // The controls into AParams; fields the frame does not edit keep their values.
  void GetExportParams(TkvExportParams& AParams);

  double GetPageWidth() const { return FPageWidth; }
  double GetPageHeight() const { return FPageHeight; }
  void SetPageWidth(double AValue);
  void SetPageHeight(double AValue);
  // The page size from the size controls in force: the standard size chosen, the size typed, or
  // the plot settings' page. Fires nothing.
  void TakePageSizeFromControls();

  // Both do nothing without a store; saving flushes it.
  void LoadOptions(TCustomIniFile* AOptions);
  void SaveOptions(TCustomIniFile* AOptions);

  std::function<void()> OnChanged;

  // The leave check of a number edit: a text that is no number shows the invalid-number
  // message, a negative one the warning; the focus goes back to the edit. True when accepted.
  bool NumberEditExit(QLineEdit* AEdit);
  // One step of the zero-width line width's up-down (ADelta 1 up, -1 down).
  void udWidthNullClick(int ADelta);
  // The message routine: a box owned by the frame (ACaption empty: the program's title).
  void ShowMessage(const std::string& AText, const std::string& ACaption, int AKind);

  // --- Controls ---
  QTreeWidget* tvTabs = nullptr;
  QStackedWidget* FPanels = nullptr;
  QWidget *pnlSizes = nullptr, *pnlLayouts = nullptr, *pnlLineWidth = nullptr, *pnlProps = nullptr;
  QGroupBox *gbSizes = nullptr, *gbColors = nullptr, *gbQuality = nullptr, *gbLayouts = nullptr,
            *gbLineWidth = nullptr, *gbProps = nullptr;
  QRadioButton *rbStandard = nullptr, *rbCustom = nullptr, *rbPlotSetting = nullptr;
  QComboBox *cbSizes = nullptr, *cbUnits = nullptr;
  QLineEdit *edtWidth = nullptr, *edtHeight = nullptr, *edtMargin = nullptr;
  QLabel* lblMarginUnit = nullptr;
  QGroupBox* rgPalette = nullptr;
  QButtonGroup* FPaletteGroup = nullptr;
  QComboBox *ccbBackgroundColor = nullptr, *ccbDefaultColor = nullptr;
  QSlider* trbarQuality = nullptr;
  QRadioButton *rbModel = nullptr, *rbAllLayouts = nullptr, *rbLayoutByName = nullptr,
               *rbAllPaperSpaces = nullptr, *rbCurrentLayout = nullptr;
  QLineEdit* edtLayoutName = nullptr;
  QCheckBox* cbSaveLinewight = nullptr;
  QLineEdit* edtWidthNull = nullptr;
  QToolButton *udWidthNullUp = nullptr, *udWidthNullDown = nullptr;
  QLabel* lblLineWeightScale = nullptr;
  QLineEdit* edtLineWeightScale = nullptr;
  QLineEdit *edtTitle = nullptr, *edtAuthor = nullptr, *edtSubject = nullptr,
            *edtKeywords = nullptr;

private:
  void CreateControls();
  QWidget* CreateSizesPanel();
  QWidget* CreateLayoutsPanel();
  QWidget* CreateLineWidthPanel();
  QWidget* CreatePropsPanel();
  void AddNumberEdit(QLineEdit* AEdit);
  // Recomputes the page size from the size controls and fires OnChanged.
  void DoChange();
  void UpdateSizeEnabling();
  void UpdateLayoutEnabling();
  void TabChanged(QTreeWidgetItem* ANode);
  QRadioButton* LayoutButton(int AIndex) const;
  int CheckedLayoutIndex() const;

  double FPageWidth = 0, FPageHeight = 0;
  TkvExportParams FExportParams;
  std::string FInvalidFloating;
  bool FTranslated = false;
  bool FLoading = false;
};

// The dialog the save command shows before a PDF export.
class TfmPDFExport : public QDialog {
public:
  TfmPDFExport(QWidget* AOwner, TCustomIniFile* AOptions, const TkvExportParams* AExportParams);

  QPushButton *FbtnOk = nullptr, *FbtnCancel = nullptr, *FbtnApply = nullptr;
  TfrmCustomExport* FFrame = nullptr;
  TCustomIniFile* FOptions = nullptr;
};

// Builds the dialog over AExportParams (nullptr: the defaults) and loads the options of AOptions.
TfmPDFExport* CreatePDFExportDlg(QWidget* AOwner, TCustomIniFile* AOptions,
                                 const TkvExportParams* AExportParams);
// Shows the dialog modally; on "OK" the frame's values go into AExportParams. Answers whether
// "OK" was chosen.
bool ShowPDFExportDialog(TCustomIniFile* AOptions, TkvExportParams& AExportParams);

// Runs a modal dialog and answers its result; tests answer the dialog in place of a person.
using TkvModalDialogHook = std::function<int(QDialog& ADialog)>;
TkvModalDialogHook SetModalDialogHook(TkvModalDialogHook AHook);
using TkvModalDialogHookScope = TExchangeScope<SetModalDialogHook>;
int ExecuteModalDialog(QDialog& ADialog);
