/*
 * Shows the export settings as a frame of four panels and wraps that frame in the PDF export
 * dialog. Settings come in from a parameter record through SetExportParams and from the stored
 * options through LoadOptions; GetExportParams and SaveOptions carry them back out. Nearly every
 * control reports to DoChange, which works out the page size in millimetres anew and then calls
 * OnChanged, by which the dialog enables its Apply button. FLoading silences these reports while
 * many controls are set at once. The dialog is run through ExecuteModalDialog, where a hook can
 * take the place of the usual modal loop.
 */
#include "app/ExportOptionsDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kvAppDialogs.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "platform/Types.h"

namespace {

// LoadOptions and SaveOptions share this section, and its keys are mostly the controls' names.
// Renaming the section or a key makes the stored choices unreadable.
constexpr const char* OptionsSection = "TfrmCustomExport";
// Index from 0 into StandardSizes: A4 297 x 210, the landscape sheet. The stored choice is such an
// index too, so a row added in the middle of the list shifts what users have saved.
constexpr int DefaultSizeItem = 9;
// The toolkit's default button width.
constexpr int ButtonWidth = 75;

// The one hook that SetModalDialogHook replaces and ExecuteModalDialog calls; it is empty until
// one is set.
TkvModalDialogHook& ModalDialogHook() {
  static TkvModalDialogHook Hook;
  return Hook;
}

// Fixed notation with four decimals and "." (precision 15).
QString FixedText(double AValue) {
  return QString::fromStdString(FloatToStrF(AValue, ffFixed, 15, 4, '.'));
}

QString Quoted(const std::string& S) {
  return QString::fromStdString(S);
}

// Color holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
struct TNamedColor {
  const char* Name;
  TColor Color;
};

// The colour boxes' list: the standard colours, no colour and the default colour.
constexpr TNamedColor ExportColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"None", clNone},     {"Default", clDefault}};
// The index of the "Custom..." entry, which FillColorBox adds right after the 18 named colours. It
// is right only while that entry comes directly after the table's.
constexpr int CustomColorItem = int(std::size(ExportColors));

QIcon SwatchOf(TColor C) {
  QPixmap Pix(12, 12);
  // No colour and the default colour draw as no colour.
  if (C == clNone || C == clDefault) {
    Pix.fill(Qt::transparent);
  } else {
    Pix.fill(QColor(GetRValue(C), GetGValue(C), GetBValue(C)));
  }
  return QIcon(Pix);
}

void FillColorBox(QComboBox* ABox) {
  for (const TNamedColor& N : ExportColors)
    ABox->addItem(SwatchOf(N.Color), N.Name, int(N.Color));
  ABox->addItem("Custom...", int(clBlack));
}

// Selects the named entry that has the colour, or else puts the colour into the "Custom..." entry
// and selects that. The search returns the first match, so black finds "Black" at index 0 even
// though the custom entry starts out black as well. A colour found only in the custom entry, such
// as one picked before, takes the second way.
void SetColorBox(QComboBox* ABox, int32_t AColor) {
  const int I = ABox->findData(int(AColor));
  if (I >= 0 && I < CustomColorItem) {
    ABox->setCurrentIndex(I);
    return;
  }
  ABox->setItemData(CustomColorItem, int(AColor));
  ABox->setItemIcon(CustomColorItem, SwatchOf(TColor(AColor)));
  ABox->setCurrentIndex(CustomColorItem);
}

// The value is the item's data, not its caption, so "Custom..." gives the colour last put into it.
int32_t ColorOfBox(const QComboBox* ABox) {
  return ABox->currentData().toInt();
}

} // namespace

// "%s" is the unit; the inch mark is the double quote.
const std::array<const char*, 80> TfrmCustomExport::StandardSizes = {
    R"(A0 1189 x 841 %s (46.81 x 33.11 "))",
    R"(A0 841 x 1189 %s (33.11 x 46.81 "))",
    R"(A1 594 x 841 %s (23.39 x 33.11 "))",
    R"(A1 841 x 594 %s (33.11 x 23.39 "))",
    R"(A2 420 x 594 %s (16.54 x 23.39 "))",
    R"(A2 594 x 420 %s (23.39 x 16.54 "))",
    R"(A3 297 x 420 %s (11.69 x 16.54 "))",
    R"(A3 420 x 297 %s (16.54 x 11.69 "))",
    R"(A4 210 x 297 %s (8.27 x 11.69 "))",
    R"(A4 297 x 210 %s (11.69 x 8.27 "))",
    R"(A5 148 x 210 %s (5.83 x 8.27 "))",
    R"(A5 210 x 148 %s (8.27 x 5.83 "))",
    R"(A6 105 x 148 %s (4.13 x 5.83 "))",
    R"(A6 148 x 105 %s (5.83 x 4.13 "))",
    R"(A7 105 x 74 %s (4.13 x 2.91 "))",
    R"(A7 74 x 105 %s (2.91 x 4.13 "))",
    R"(ANSI A 11 x 8.5 " (279.4 x 215.9 %s))",
    R"(ANSI A 8.5 x 11 " (215.9 x 279.4 %s))",
    R"(ANSI B 11 x 17 " (279.4 x 431.8 %s))",
    R"(ANSI B 17 x 11 " (431.8 x 279.4 %s))",
    R"(ANSI C 17 x 22 " (431.8 x 558.8 %s))",
    R"(ANSI C 22 x 17 " (558.8 x 431.8 %s))",
    R"(ANSI D 22 x 34 " (558.8 x 863.6 %s))",
    R"(ANSI D 34 x 22 " (863.6 x 558.8 %s))",
    R"(ANSI E 34 x 44 " (863.6 x 1117.6 %s))",
    R"(ANSI E 44 x 34 " (1117.6 x 863.6 %s))",
    R"(ANSI E1 44 x 68 " (1117.6 x 1727.2 %s))",
    R"(ANSI E1 68 x 44 " (1727.2 x 1117.6 %s))",
    R"(ANSI F 28 x 40 " (711.2 x 1016 %s))",
    R"(ANSI F 40 x 28 " (1016 x 711.2 %s))",
    R"(ARCH A 12 x 9 " (304.8 x 228.6 %s))",
    R"(ARCH A 9 x 12 " (228.6 x 304.8 %s))",
    R"(ARCH B 12 x 18 " (304.8 x 457.2 %s))",
    R"(ARCH B 18 x 12 " (457.2 x 304.8 %s))",
    R"(ARCH C 18 x 24 " (457.2 x 609.6 %s))",
    R"(ARCH C 24 x 18 " (609.6 x 457.2 %s))",
    R"(ARCH D 24 x 36 " (609.6 x 914.4 %s))",
    R"(ARCH D 36 x 24 " (914.4 x 609.6 %s))",
    R"(ARCH E 36 x 48 " (914.4 x 1219.2 %s))",
    R"(ARCH E 48 x 36 " (1219.2 x 914.4 %s))",
    R"(B0 1000 x 1414 %s (39.37 x 55.67 "))",
    R"(B0 1414 x 1000 %s (55.67 x 39.37 "))",
    R"(B1 1000 x 707 %s (39.37 x 27.83 "))",
    R"(B1 707 x 1000 %s (27.83 x 39.37 "))",
    R"(B2 500 x 707 %s (19.69 x 27.83 "))",
    R"(B2 707 x 500 %s (27.83 x 19.69 "))",
    R"(B3 353 x 500 %s (13.90 x 19.69 "))",
    R"(B3 500 x 353 %s (19.69 x 13.90 "))",
    R"(B4 250 x 353 %s (9.84 x 13.90 "))",
    R"(B4 353 x 250 %s (13.90 x 9.84 "))",
    R"(B5 176 x 250 %s (6.93 x 9.84 "))",
    R"(B5 250 x 176 %s (9.84 x 6.93 "))",
    R"(B6 125 x 176 %s (4.92 x 6.93 "))",
    R"(B6 176 x 125 %s (6.93 x 4.92 "))",
    R"(C0 1297 x 917 %s (51.06 x 36 "))",
    R"(C0 917 x 1297 %s (36 x 51.06 "))",
    R"(C1 648 x 917 %s (25.60 x 36 "))",
    R"(C1 917 x 648 %s (36 x 25.60 "))",
    R"(C2 458 x 648 %s (18.03 x 25.51 "))",
    R"(C2 648 x 458 %s (25.51 x 18.03 "))",
    R"(C3 324 x 458 %s (12.75 x 18.03 "))",
    R"(C3 458 x 324 %s (18.03 x 12.75 "))",
    R"(C4 229 x 324 %s (9.02 x 12.76 "))",
    R"(C4 324 x 229 %s (12.76 x 9.02 "))",
    R"(C5 162 x 229 %s (6.38 x 9.02 "))",
    R"(C5 229 x 162 %s (9.02 x 6.38 "))",
    R"(C6 114 x 162 %s (4.49 x 6.38 "))",
    R"(C6 162 x 114 %s (6.38 x 4.49 "))",
    R"(Flsa 215.9 x 330.2 %s)",
    R"(Flsa 330.2 x 215.9 %s)",
    R"(Half Letter 5.5 x 8.5 " (139.7 x 215.9 %s))",
    R"(Half Letter 8.5 x 5.5 " (215.9 x 139.7 %s))",
    R"(Legal 14 x 8.50 " (355.6 x 215.9 %s))",
    R"(Legal 8.50 x 14 " (215.9 x 355.6 %s))",
    R"(Letter 11 x 8.50 " (279.4 x 215.9 %s))",
    R"(Letter 8.50 x 11 " (215.9 x 279.4 %s))",
    R"(Note 190.5 x 254 %s)",
    R"(Note 254 x 190.5 %s)",
    R"(Tabloid / Ledger 11 x 17 " (279.4 x 431.8 %s))",
    R"(Tabloid / Ledger 17 x 11 " (431.8 x 279.4 %s))",
};

// Reads a number written with the program's format separator or with ".". AText is changed in
// place: with "," as the separator "0,3" becomes "0.3", and the change stays even when the text
// proves to be no number. Callers pass a copy of the edit's text and may write the dotted form
// back, as NumberEditExit does.
bool ParseDecimal(std::string& AText, double& AValue) {
  // Read before the scope object with "." is made, since the text was typed with the separator in
  // force until then.
  const char Before = GetFormatDecimalSeparator();
  TDecimalSeparatorScope Dot('.');
  if (const size_t P = AText.find(Before); P != std::string::npos) AText[P] = '.';
  return TryStrToFloat(AText, AValue, '.');
}

// Takes the page size in millimetres from the text of a size entry. The first " x " counts, so the
// second size in brackets is ignored: "A4 297 x 210 mm (11.69 x 8.27 ")" gives 297 and 210. On
// failure it returns false and leaves both results as they were, which TakePageSizeFromControls
// relies on.
bool PageSizeOfText(const std::string& AText, double& AWidth, double& AHeight) {
  const size_t X = AText.find(" x ");
  if (X == std::string::npos) return false;
  // The width starts after the nearest space before it, so names of several words do no harm:
  // "Half Letter 5.5 x 8.5" yields 5.5.
  const size_t WStart = X == 0 ? 0 : AText.rfind(' ', X - 1);
  const size_t From = WStart == std::string::npos ? 0 : WStart + 1;
  const size_t HStart = X + 3;
  const size_t HEnd = AText.find(' ', HStart);
  const std::string W = AText.substr(From, X - From);
  const std::string H =
      AText.substr(HStart, HEnd == std::string::npos ? std::string::npos : HEnd - HStart);
  double WV = 0, HV = 0;
  if (!TryStrToFloat(W, WV, '.') || !TryStrToFloat(H, HV, '.')) return false;
  // Only the character after the height's space decides the unit. A double quote means inches, so
  // "Legal 14 x 8.50 "" becomes 355.6 x 215.9; whatever else stands there, "mm" or a "%s" not yet
  // replaced, means millimetres.
  const bool Inches =
      HEnd != std::string::npos && HEnd + 1 < AText.size() && AText[HEnd + 1] == '"';
  const double K = Inches ? 25.4 : 1.0;
  AWidth = WV * K;
  AHeight = HV * K;
  return true;
}

// --- The frame ---

TfrmCustomExport::TfrmCustomExport(QWidget* AOwner) : QWidget(AOwner) {
  // Comes first, as all that follows works on the controls.
  CreateControls();
  cbSizes->setCurrentIndex(DefaultSizeItem);
  SetExportParams(DefaultExportParams);
  FInvalidFloating = "'%s' is not a valid floating point value";
  tvTabs->setCurrentItem(tvTabs->topLevelItem(0));
  // Called directly as well, because the tree reports only a change of its current item.
  TabChanged(tvTabs->topLevelItem(0));
  if (!FTranslated) {
    FTranslated = true;
    // Puts the margin label's unit in place of "%s" in each entry, as in "A5 148 x 210 mm". The
    // index stays, and PageSizeOfText reads the same numbers before and after.
    const QString Unit = lblMarginUnit->text();
    for (int I = 0; I < cbSizes->count(); ++I)
      cbSizes->setItemText(I, cbSizes->itemText(I).replace("%s", Unit));
  }
  // Fixed only now that the panels are filled; TfmPDFExport derives its own size from this one.
  adjustSize();
  setFixedSize(size());
  // The standard button is checked at this point, so the page size becomes the selected entry's
  // 297 x 210, whatever the default record holds.
  DoChange();
  cbSizes->setCurrentIndex(DefaultSizeItem);
}

TfrmCustomExport::~TfrmCustomExport() {
  // Nothing reports a change while the controls go.
  FLoading = true;
  OnChanged = nullptr;
}

void TfrmCustomExport::CreateControls() {
  auto* Row = new QHBoxLayout(this);
  Row->setContentsMargins(0, 0, 0, 0);
  tvTabs = new QTreeWidget;
  tvTabs->setHeaderHidden(true);
  tvTabs->setRootIsDecorated(false);
  tvTabs->setFixedWidth(190);
  // The order of these entries must match the order in which the panels are added below, as
  // TabChanged uses the entry's index as the panel's.
  for (const char* Text :
       {"Output sizes, colors, quality:", "Output layouts", "Line width", "Description"})
    tvTabs->addTopLevelItem(new QTreeWidgetItem(QStringList{Text}));
  Row->addWidget(tvTabs);
  // One place for the four panels: only the chosen node's panel is shown.
  FPanels = new QStackedWidget;
  FPanels->addWidget(pnlSizes = CreateSizesPanel());
  FPanels->addWidget(pnlLayouts = CreateLayoutsPanel());
  FPanels->addWidget(pnlLineWidth = CreateLineWidthPanel());
  FPanels->addWidget(pnlProps = CreatePropsPanel());
  Row->addWidget(FPanels, 1);
  // Connected after the panels are in place, since TabChanged works on FPanels.
  connect(tvTabs, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* ANode) { TabChanged(ANode); });
}

// Gives an edit the behaviour of a number field: typed separators become ".", leaving the field or
// pressing Enter checks it with NumberEditExit, and a change of the text, typed or set by code,
// goes to DoChange. The first handler hangs on textEdited, which setText does not raise, so its
// own correction does not call it again.
void TfrmCustomExport::AddNumberEdit(QLineEdit* AEdit) {
  connect(AEdit, &QLineEdit::textEdited, this, [AEdit](const QString& AText) {
    // A typed "," or the system's separator becomes ".".
    const QChar System = QLocale::system().decimalPoint().front();
    QString T = AText;
    T.replace(',', '.');
    if (System != '.') T.replace(System, '.');
    if (T != AText) {
      // Setting the text moves the cursor to the end. One character replaces one, so the old
      // position still fits: after typing the comma of "1,5" the cursor stays at 2.
      const int Cursor = AEdit->cursorPosition();
      AEdit->setText(T);
      AEdit->setCursorPosition(Cursor);
    }
  });
  connect(AEdit, &QLineEdit::editingFinished, this, [this, AEdit] { NumberEditExit(AEdit); });
  connect(AEdit, &QLineEdit::textChanged, this, [this] { DoChange(); });
}

QWidget* TfrmCustomExport::CreateSizesPanel() {
  auto* Panel = new QWidget;
  auto* Column = new QVBoxLayout(Panel);
  Column->setContentsMargins(0, 0, 0, 0);

  gbSizes = new QGroupBox("Page Sizes");
  auto* Grid = new QGridLayout(gbSizes);
  rbStandard = new QRadioButton("&Standard:");
  cbSizes = new QComboBox;
  // The entries keep the table's order, so DefaultSizeItem and the stored index can be used on the
  // box directly.
  for (const char* Text : StandardSizes)
    cbSizes->addItem(Text);
  rbCustom = new QRadioButton("&Custom size");
  edtWidth = new QLineEdit;
  edtHeight = new QLineEdit;
  cbUnits = new QComboBox;
  // TakePageSizeFromControls compares with the text "mm", and the stored option is the index 0 or
  // 1. Both must be kept in step with this list.
  cbUnits->addItems({"mm", "inches"});
  rbPlotSetting = new QRadioButton("Get sizes from layout's plot settings");
  edtMargin = new QLineEdit;
  lblMarginUnit = new QLabel("mm");
  Grid->addWidget(rbStandard, 0, 0);
  Grid->addWidget(cbSizes, 0, 1, 1, 4);
  Grid->addWidget(rbCustom, 1, 0);
  Grid->addWidget(edtWidth, 1, 1);
  Grid->addWidget(new QLabel("x"), 1, 2);
  Grid->addWidget(edtHeight, 1, 3);
  Grid->addWidget(cbUnits, 1, 4);
  Grid->addWidget(rbPlotSetting, 2, 0, 1, 5);
  auto* MarginLabel = new QLabel("&Margin:");
  MarginLabel->setBuddy(edtMargin);
  Grid->addWidget(MarginLabel, 3, 0);
  Grid->addWidget(edtMargin, 3, 1);
  Grid->addWidget(lblMarginUnit, 3, 2);
  // Checked before the handlers are connected, so that building the panel reports no change.
  rbStandard->setChecked(true);
  // Changing the choice makes one button report off and another on. Only the second is acted on,
  // so one choice counts as one change.
  for (QRadioButton* B : {rbStandard, rbCustom, rbPlotSetting})
    connect(B, &QRadioButton::toggled, this, [this](bool AOn) {
      if (!AOn) return;
      UpdateSizeEnabling();
      DoChange();
    });
  connect(cbSizes, &QComboBox::currentIndexChanged, this, [this] { DoChange(); });
  connect(cbUnits, &QComboBox::currentIndexChanged, this, [this] { DoChange(); });
  for (QLineEdit* E : {edtWidth, edtHeight, edtMargin})
    AddNumberEdit(E);
  Column->addWidget(gbSizes);

  gbColors = new QGroupBox("Colors");
  auto* Colors = new QGridLayout(gbColors);
  rgPalette = new QGroupBox("&Palette");
  auto* PaletteColumn = new QVBoxLayout(rgPalette);
  FPaletteGroup = new QButtonGroup(this);
  // The ids 0, 1 and 2 follow the order of the captions and serve directly as DrawMode in the
  // record and as the stored "rgPalette".
  int Id = 0;
  for (const char* Text : {"Color palette", "B&lack/White", "Gra&y"}) {
    auto* B = new QRadioButton(Text);
    FPaletteGroup->addButton(B, Id++);
    PaletteColumn->addWidget(B);
  }
  FPaletteGroup->button(0)->setChecked(true);
  connect(FPaletteGroup, &QButtonGroup::idToggled, this, [this](int, bool AOn) {
    if (AOn) DoChange();
  });
  Colors->addWidget(rgPalette, 0, 0, 2, 1);
  ccbBackgroundColor = new QComboBox;
  ccbDefaultColor = new QComboBox;
  int ColorRow = 0;
  for (auto [Box, Caption] : {std::pair{ccbBackgroundColor, "&Background color:"},
                              std::pair{ccbDefaultColor, "&Default color:"}}) {
    FillColorBox(Box);
    auto* L = new QLabel(Caption);
    L->setBuddy(Box);
    Colors->addWidget(L, ColorRow, 1);
    Colors->addWidget(Box, ColorRow++, 2);
    connect(Box, &QComboBox::currentIndexChanged, this, [this] { DoChange(); });
    // The signal activated comes on each choice by the user, even of the entry already selected,
    // so picking "Custom..." again reopens the colour dialog. A mere change of index by code does
    // not open it.
    connect(Box, &QComboBox::activated, this, [this, Box = Box](int AIndex) {
      if (AIndex != CustomColorItem) return;
      const int32_t Old = Box->itemData(CustomColorItem).toInt();
      // Opens on the colour the custom entry now holds. Cancelling gives an invalid colour, and
      // then the old one stays. A picked colour that has a name selects its named entry, since
      // SetColorBox searches the table first.
      const QColor C = QColorDialog::getColor(
          QColor(GetRValue(TColor(Old)), GetGValue(TColor(Old)), GetBValue(TColor(Old))), this);
      if (C.isValid())
        SetColorBox(Box, int32_t(RGB(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()))));
      // Needed besides the index signal: a new colour put into a custom entry that is already
      // selected changes no index.
      DoChange();
    });
  }
  Column->addWidget(gbColors);

  gbQuality = new QGroupBox("Quality");
  auto* QualityRow = new QHBoxLayout(gbQuality);
  trbarQuality = new QSlider(Qt::Horizontal);
  // The lower end must stay above 0, because GetExportParams divides 1.0 by the slider's value.
  trbarQuality->setRange(2, 100);
  trbarQuality->setPageStep(10);
  trbarQuality->setValue(40);
  QualityRow->addWidget(new QLabel("Low"));
  QualityRow->addWidget(trbarQuality, 1);
  QualityRow->addWidget(new QLabel("High"));
  connect(trbarQuality, &QSlider::valueChanged, this, [this] { DoChange(); });
  Column->addWidget(gbQuality);
  Column->addStretch(1);
  return Panel;
}

QWidget* TfrmCustomExport::CreateLayoutsPanel() {
  auto* Panel = new QWidget;
  auto* Column = new QVBoxLayout(Panel);
  Column->setContentsMargins(0, 0, 0, 0);
  gbLayouts = new QGroupBox("Output layouts");
  auto* Grid = new QGridLayout(gbLayouts);
  rbModel = new QRadioButton("Model");
  rbAllLayouts = new QRadioButton("All Layouts");
  rbLayoutByName = new QRadioButton("Layouts by &name:");
  edtLayoutName = new QLineEdit;
  rbAllPaperSpaces = new QRadioButton("All Layouts + model");
  rbCurrentLayout = new QRadioButton("Current layout");
  Grid->addWidget(rbModel, 0, 0);
  Grid->addWidget(rbAllLayouts, 1, 0);
  Grid->addWidget(rbLayoutByName, 2, 0);
  Grid->addWidget(edtLayoutName, 2, 1);
  Grid->addWidget(rbAllPaperSpaces, 3, 0);
  Grid->addWidget(rbCurrentLayout, 4, 0);
  for (int I = 0; I < 5; ++I) {
    QRadioButton* B = LayoutButton(I);
    connect(B, &QRadioButton::toggled, this, [this, I](bool AOn) {
      if (!AOn) return;
      // "Current layout" leaves the name edit as it is.
      if (I < 4) UpdateLayoutEnabling();
      DoChange();
    });
  }
  connect(edtLayoutName, &QLineEdit::textChanged, this, [this] { DoChange(); });
  Column->addWidget(gbLayouts);
  Column->addStretch(1);
  return Panel;
}

QWidget* TfrmCustomExport::CreateLineWidthPanel() {
  auto* Panel = new QWidget;
  auto* Column = new QVBoxLayout(Panel);
  Column->setContentsMargins(0, 0, 0, 0);
  gbLineWidth = new QGroupBox("Line width");
  auto* Grid = new QGridLayout(gbLineWidth);
  cbSaveLinewight = new QCheckBox("&Save lineweight");
  connect(cbSaveLinewight, &QCheckBox::toggled, this, [this] { DoChange(); });
  Grid->addWidget(cbSaveLinewight, 0, 0, 1, 4);
  auto* NullLabel = new QLabel("&Width of zero-width lines:");
  edtWidthNull = new QLineEdit;
  NullLabel->setBuddy(edtWidthNull);
  auto* UpDown = new QWidget;
  auto* Arrows = new QVBoxLayout(UpDown);
  Arrows->setContentsMargins(0, 0, 0, 0);
  Arrows->setSpacing(0);
  for (bool Up : {true, false}) {
    auto* B = new QToolButton;
    B->setArrowType(Up ? Qt::UpArrow : Qt::DownArrow);
    // Holding an arrow down repeats the click, and so the step of udWidthNullClick.
    B->setAutoRepeat(true);
    B->setFixedSize(16, 11);
    // Without focus of its own the arrow leaves the focus in the edit, so a click does not set off
    // the check made on leaving it.
    B->setFocusPolicy(Qt::NoFocus);
    connect(B, &QToolButton::clicked, this, [this, Up] { udWidthNullClick(Up ? 1 : -1); });
    Arrows->addWidget(B);
    (Up ? udWidthNullUp : udWidthNullDown) = B;
  }
  Grid->addWidget(NullLabel, 1, 0);
  Grid->addWidget(edtWidthNull, 1, 1);
  Grid->addWidget(UpDown, 1, 2);
  Grid->addWidget(new QLabel("mm"), 1, 3);
  lblLineWeightScale = new QLabel("&Lineweight scale:");
  edtLineWeightScale = new QLineEdit;
  lblLineWeightScale->setBuddy(edtLineWeightScale);
  Grid->addWidget(lblLineWeightScale, 2, 0);
  Grid->addWidget(edtLineWeightScale, 2, 1);
  AddNumberEdit(edtWidthNull);
  AddNumberEdit(edtLineWeightScale);
  Column->addWidget(gbLineWidth);
  Column->addStretch(1);
  return Panel;
}

QWidget* TfrmCustomExport::CreatePropsPanel() {
  auto* Panel = new QWidget;
  auto* Column = new QVBoxLayout(Panel);
  Column->setContentsMargins(0, 0, 0, 0);
  gbProps = new QGroupBox("Description");
  auto* Grid = new QGridLayout(gbProps);
  int R = 0;
  // The pairs hold the addresses of the members, because the edits are created in this loop and
  // stored through them.
  for (auto [Edit, Caption] :
       {std::pair{&edtTitle, "Title:"}, std::pair{&edtAuthor, "Author:"},
        std::pair{&edtSubject, "Subject:"}, std::pair{&edtKeywords, "Keywords:"}}) {
    *Edit = new QLineEdit;
    Grid->addWidget(new QLabel(Caption), R, 0);
    Grid->addWidget(*Edit, R++, 1);
    connect(*Edit, &QLineEdit::textChanged, this, [this] { DoChange(); });
  }
  Column->addWidget(gbProps);
  Column->addStretch(1);
  return Panel;
}

// Shows the panel with the node's index. No node, or one that is not at the top level (index -1),
// gives the first panel.
void TfrmCustomExport::TabChanged(QTreeWidgetItem* ANode) {
  const int I = ANode ? tvTabs->indexOfTopLevelItem(ANode) : 0;
  FPanels->setCurrentIndex(std::max(I, 0));
}

// Maps a layout mode to its button; the order is the meaning of the number in the record and in
// the stored options. A number out of range takes the nearest end: -1 gives "Model" and 9 gives
// "Current layout".
QRadioButton* TfrmCustomExport::LayoutButton(int AIndex) const {
  const std::array<QRadioButton*, 5> Buttons{rbModel, rbAllLayouts, rbLayoutByName,
                                             rbAllPaperSpaces, rbCurrentLayout};
  return Buttons[size_t(std::clamp(AIndex, 0, 4))];
}

// The reverse of LayoutButton; with no button checked it gives 0, "Model".
int TfrmCustomExport::CheckedLayoutIndex() const {
  for (int I = 0; I < 5; ++I)
    if (LayoutButton(I)->isChecked()) return I;
  return 0;
}

// The list is open only for a standard size and the edits with their unit only for a custom one,
// so with the plot settings chosen all of them are closed.
void TfrmCustomExport::UpdateSizeEnabling() {
  const bool Custom = rbCustom->isChecked();
  edtWidth->setEnabled(Custom);
  edtHeight->setEnabled(Custom);
  cbUnits->setEnabled(Custom);
  cbSizes->setEnabled(rbStandard->isChecked());
}

void TfrmCustomExport::UpdateLayoutEnabling() {
  edtLayoutName->setEnabled(rbLayoutByName->isChecked());
}

// The common end of the controls' change signals. The page size is taken first, so that an
// OnChanged handler finds it up to date. Nothing happens while FLoading is set or before the size
// buttons exist.
void TfrmCustomExport::DoChange() {
  if (FLoading || !rbStandard) return;
  TakePageSizeFromControls();
  if (OnChanged) OnChanged();
}

// Sets FPageWidth and FPageHeight, in millimetres, from the checked size button. It starts from
// the present values, so a text that cannot be read keeps the last good size.
void TfrmCustomExport::TakePageSizeFromControls() {
  double W = FPageWidth, H = FPageHeight;
  if (rbStandard->isChecked()) {
    PageSizeOfText(cbSizes->currentText().toStdString(), W, H);
  } else if (rbCustom->isChecked()) {
    std::string WT = edtWidth->text().toStdString(), HT = edtHeight->text().toStdString();
    double WV = 0, HV = 0;
    // Both numbers must be readable, so a half-typed height does not leave a new width beside an
    // old height. With inches chosen, 8.5 and 11 give 215.9 and 279.4. The texts are copies, so
    // the edits stay as typed.
    if (ParseDecimal(WT, WV) && ParseDecimal(HT, HV)) {
      const double K = cbUnits->currentText() == "mm" ? 1.0 : 25.4;
      W = WV * K;
      H = HV * K;
    }
  } else if (rbPlotSetting->isChecked()) {
    // A4 upright fills the size here; that the layout's plot settings are wanted is told
    // separately by UseExtentsFromPlotSettings in GetExportParams.
    W = 210;
    H = 297;
  }
  FPageWidth = W;
  FPageHeight = H;
}

// A new text in the edit raises DoChange, which works the size out again from the checked button.
// With a standard size chosen, the list's size therefore replaces AValue at once; the edit still
// shows AValue.
void TfrmCustomExport::SetPageWidth(double AValue) {
  FPageWidth = AValue;
  edtWidth->setText(FixedText(AValue));
}

void TfrmCustomExport::SetPageHeight(double AValue) {
  FPageHeight = AValue;
  edtHeight->setText(FixedText(AValue));
}

// Spreads a record over the controls. FLoading is not set here, so each control that changes
// reports through DoChange, and a caller that wants silence must set OnChanged afterwards, as
// TfmPDFExport does.
void TfrmCustomExport::SetExportParams(const TkvExportParams& AValue) {
  FExportParams = AValue;
  SetPageWidth(AValue.PageWidth);
  SetPageHeight(AValue.PageHeight);
  edtMargin->setText(FixedText(AValue.Margin));
  if (QAbstractButton* B = FPaletteGroup->button(std::clamp(AValue.DrawMode, 0, 2)))
    B->setChecked(true);
  SetColorBox(ccbBackgroundColor, AValue.BackgroundColor);
  SetColorBox(ccbDefaultColor, AValue.DefaultColor);
  cbSaveLinewight->setChecked(AValue.SaveLineWeight);
  edtWidthNull->setText(FixedText(AValue.NullWidth));
  edtLineWeightScale->setText(FixedText(AValue.LineWeightScale));
  // The slider shows the inverse of Quality: 0.025 gives 40. Zero, negative and non-finite values
  // leave it alone. Clamping to 1000 before rounding keeps a tiny Quality within int, and the
  // slider's own range then cuts the value to 100.
  if (AValue.Quality > 0 && std::isfinite(AValue.Quality))
    trbarQuality->setValue(int(std::lround(std::clamp(1.0 / AValue.Quality, 0.0, 1000.0))));
  LayoutButton(AValue.LayoutExportMode)->setChecked(true);
  if (AValue.LayoutExportMode < lemCurrentLayout) UpdateLayoutEnabling();
  edtLayoutName->setText(Quoted(AValue.LayoutNameExportMode));
  edtTitle->setText(Quoted(AValue.Title));
  edtAuthor->setText(Quoted(AValue.Author));
  edtSubject->setText(Quoted(AValue.Subjct));
  edtKeywords->setText(Quoted(AValue.Keywords));
  UpdateSizeEnabling();
}

// Writes the controls into AParams. The record is also the fallback: a number edit that cannot be
// read keeps the value AParams came with, and members without a control here are not touched. The
// page size is the one DoChange last worked out, not the text of the edits.
void TfrmCustomExport::GetExportParams(TkvExportParams& AParams) {
  const auto Number = [](QLineEdit* AEdit, double ADefault) {
    std::string T = AEdit->text().toStdString();
    double V = 0;
    return ParseDecimal(T, V) ? V : ADefault;
  };
  AParams.PageWidth = FPageWidth;
  AParams.PageHeight = FPageHeight;
  AParams.Margin = Number(edtMargin, AParams.Margin);
  // The group gives -1 when no button is checked, which becomes 0, the colour palette.
  AParams.DrawMode = std::max(FPaletteGroup->checkedId(), 0);
  AParams.BackgroundColor = ColorOfBox(ccbBackgroundColor);
  AParams.DefaultColor = ColorOfBox(ccbDefaultColor);
  AParams.SaveLineWeight = cbSaveLinewight->isChecked();
  AParams.NullWidth = Number(edtWidthNull, AParams.NullWidth);
  AParams.LineWeightScale = Number(edtLineWeightScale, AParams.LineWeightScale);
  // The inverse of the step in SetExportParams: a slider at 40 gives 0.025.
  AParams.Quality = 1.0 / trbarQuality->value();
  AParams.LayoutExportMode = CheckedLayoutIndex();
  AParams.LayoutNameExportMode = edtLayoutName->text().toStdString();
  AParams.Title = edtTitle->text().toStdString();
  AParams.Author = edtAuthor->text().toStdString();
  AParams.Subjct = edtSubject->text().toStdString();
  AParams.Keywords = edtKeywords->text().toStdString();
  AParams.UseExtentsFromPlotSettings = rbPlotSetting->isChecked();
}

void TfrmCustomExport::ShowMessage(const std::string& AText, const std::string& ACaption,
                                   int AKind) {
  ShowMessageBox(this, TkvMessageKind(AKind), ACaption, AText);
}

// Checks a number edit and returns whether it holds a number of 0 or more. Otherwise it shows a
// message, puts the focus back into the edit and leaves the text for the user to correct.
bool TfrmCustomExport::NumberEditExit(QLineEdit* AEdit) {
  std::string T = AEdit->text().toStdString();
  double V = 0;
  if (!ParseDecimal(T, V)) {
    // The text as typed takes the place of "%s": "abc" gives "'abc' is not a valid floating point
    // value".
    std::string Msg = FInvalidFloating;
    if (const size_t P = Msg.find("%s"); P != std::string::npos)
      Msg.replace(P, 2, AEdit->text().toStdString());
    ShowMessage(Msg, {}, int(TkvMessageKind::Error));
    AEdit->setFocus();
    return false;
  }
  if (V < 0) {
    ShowMessage("The value must be greater than zero", {}, int(TkvMessageKind::Warning));
    AEdit->setFocus();
    return false;
  }
  // ParseDecimal has put "." into T. The edit is set only when that made a difference, which
  // spares a needless change report.
  const QString Dotted = QString::fromStdString(T);
  if (Dotted != AEdit->text()) AEdit->setText(Dotted);
  return true;
}

// Only the sign of ADelta counts; the step is 0.3 and the result stays within 0 to 1000. From
// "0.3000" one step up gives "0.6000", and from 0.2 one step down gives 0. A text that cannot be
// read counts as 0.
void TfrmCustomExport::udWidthNullClick(int ADelta) {
  std::string T = edtWidthNull->text().toStdString();
  double V = 0;
  if (!ParseDecimal(T, V)) V = 0;
  V = std::clamp(V + (ADelta > 0 ? 0.3 : -0.3), 0.0, 1000.0);
  edtWidthNull->setText(FixedText(V));
  NumberEditExit(edtWidthNull);
}

// Fills the controls from the stored options; without a store they stay as they are. Where a key
// is missing, the width, height and description edits keep their present text, so a record set
// before shows through, while the others fall back to the fixed values given here.
void TfrmCustomExport::LoadOptions(TCustomIniFile* AOptions) {
  if (!AOptions) return;
  const std::string S = OptionsSection;
  const auto Text = [&](QLineEdit* AEdit, const char* AKey, const std::string& ADefault) {
    AEdit->setText(QString::fromStdString(AOptions->ReadString(S, AKey, ADefault)));
  };
  const auto Current = [](QLineEdit* AEdit) { return AEdit->text().toStdString(); };
  // Dozens of signals would follow from the settings below. They are held back, and one DoChange
  // at the end reports them together; the flag is cleared after a failed read too.
  FLoading = true;
  try {
    Text(edtWidth, "edtWidth", Current(edtWidth));
    Text(edtHeight, "edtHeight", Current(edtHeight));
    cbUnits->setCurrentIndex(std::clamp(AOptions->ReadInteger(S, "cbUnits", 0), 0, 1));
    // Two stored flags stand for three buttons: the standard one wins when both are set, and
    // neither means a custom size.
    const bool Standard = AOptions->ReadBool(S, "rbStandard", true);
    const bool Plot = AOptions->ReadBool(S, "rbPlotSetting", false);
    (Standard ? rbStandard : Plot ? rbPlotSetting : rbCustom)->setChecked(true);
    const int Size = AOptions->ReadInteger(S, "cbSizes", DefaultSizeItem);
    // An index outside the list, such as -1 or 80, gives the default entry instead of an empty
    // box.
    cbSizes->setCurrentIndex(Size >= 0 && Size < cbSizes->count() ? Size : DefaultSizeItem);
    Text(edtMargin, "edtMargin", "5");
    if (QAbstractButton* B =
            FPaletteGroup->button(std::clamp(AOptions->ReadInteger(S, "rgPalette", 0), 0, 2)))
      B->setChecked(true);
    // The fallback 16777215 is 0xFFFFFF, white; the default colour's fallback 0 is black.
    SetColorBox(ccbBackgroundColor, AOptions->ReadInteger(S, "ccbBackgroundColor", 16777215));
    SetColorBox(ccbDefaultColor, AOptions->ReadInteger(S, "ccbDefaultColor", 0));
    cbSaveLinewight->setChecked(AOptions->ReadBool(S, "cbSaveLinewight", true));
    Text(edtLineWeightScale, "edtLineWeightScale", "1.0");
    Text(edtWidthNull, "edtWidthNull", "0.3");
    trbarQuality->setValue(AOptions->ReadInteger(S, "trbarQuality", 40));
    // The fallback 3 is "All Layouts + model".
    LayoutButton(AOptions->ReadInteger(S, "gbLayouts", 3))->setChecked(true);
    // Called here as well because the button's own handler skips "Current layout" and does not run
    // at all when the button was already checked.
    UpdateLayoutEnabling();
    Text(edtLayoutName, "edtLayoutName", "");
    Text(edtTitle, "edtTitle", Current(edtTitle));
    Text(edtAuthor, "edtAuthor", Current(edtAuthor));
    Text(edtSubject, "edtSubject", Current(edtSubject));
    Text(edtKeywords, "edtKeywords", Current(edtKeywords));
  } catch (const std::exception&) {
    // A store that cannot be read leaves the controls as they are.
  }
  FLoading = false;
  // The size buttons' handler runs only for a button that was not checked before, so the enabling
  // is brought into line here in any case.
  UpdateSizeEnabling();
  DoChange();
}

// Writes the same keys that LoadOptions reads; a control added to one must be added to the other.
// The edits are stored as text, unchecked, and without a store nothing happens.
void TfrmCustomExport::SaveOptions(TCustomIniFile* AOptions) {
  if (!AOptions) return;
  const std::string S = OptionsSection;
  const auto Text = [&](QLineEdit* AEdit, const char* AKey) {
    AOptions->WriteString(S, AKey, AEdit->text().toStdString());
  };
  Text(edtWidth, "edtWidth");
  Text(edtHeight, "edtHeight");
  AOptions->WriteInteger(S, "cbUnits", cbUnits->currentIndex());
  AOptions->WriteBool(S, "rbStandard", rbStandard->isChecked());
  AOptions->WriteBool(S, "rbPlotSetting", rbPlotSetting->isChecked());
  AOptions->WriteInteger(S, "cbSizes", cbSizes->currentIndex());
  Text(edtMargin, "edtMargin");
  AOptions->WriteInteger(S, "rgPalette", std::max(FPaletteGroup->checkedId(), 0));
  AOptions->WriteInteger(S, "ccbBackgroundColor", ColorOfBox(ccbBackgroundColor));
  AOptions->WriteInteger(S, "ccbDefaultColor", ColorOfBox(ccbDefaultColor));
  AOptions->WriteBool(S, "cbSaveLinewight", cbSaveLinewight->isChecked());
  // A disabled scale edit holds the fixed value TfmPDFExport puts there for vector line weights.
  // Leaving it out keeps the user's own scale in the store.
  if (edtLineWeightScale->isEnabled()) Text(edtLineWeightScale, "edtLineWeightScale");
  Text(edtWidthNull, "edtWidthNull");
  AOptions->WriteInteger(S, "trbarQuality", trbarQuality->value());
  AOptions->WriteInteger(S, "gbLayouts", CheckedLayoutIndex());
  Text(edtLayoutName, "edtLayoutName");
  Text(edtTitle, "edtTitle");
  Text(edtAuthor, "edtAuthor");
  Text(edtSubject, "edtSubject");
  Text(edtKeywords, "edtKeywords");
  AOptions->UpdateFile();
}

// --- The PDF dialog ---

TfmPDFExport::TfmPDFExport(QWidget* AOwner, TCustomIniFile* AOptions,
                           const TkvExportParams* AExportParams)
    : QDialog(AOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  FFrame = new TfrmCustomExport(this);
  FFrame->move(8, 8);
  // The record goes in first and the stored options follow further down, so where both have a
  // value the stored one is shown.
  FFrame->SetExportParams(AExportParams ? *AExportParams : DefaultExportParams);
  // The frame has 8 units on each side. Below it come a gap of 8, the buttons' 23 and another 8,
  // which with the 8 on top make 47.
  const int W = FFrame->width() + 16, H = FFrame->height() + 47;
  setFixedSize(W, H);
  // N counts the places from the right edge, each 75 + 8 = 83 wide: Apply starts at W - 83, Cancel
  // at W - 166 and OK at W - 249.
  const auto AddButton = [&](const char* ACaption, int N) {
    auto* B = new QPushButton(ACaption, this);
    B->setGeometry(W - N * (ButtonWidth + 8), H - 31, ButtonWidth, 23);
    return B;
  };
  FbtnOk = AddButton("OK", 3);
  FbtnCancel = AddButton("Cancel", 2);
  FbtnApply = AddButton("Apply", 1);
  FbtnOk->setDefault(true);
  FbtnApply->setEnabled(false);
  // OK stores the settings and closes; Apply stores them and stays open. Cancel stores nothing,
  // but does not take back what Apply has stored.
  connect(FbtnOk, &QPushButton::clicked, this, [this] {
    FFrame->SaveOptions(FOptions);
    accept();
  });
  connect(FbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FbtnApply, &QPushButton::clicked, this, [this] {
    FFrame->SaveOptions(FOptions);
    FbtnApply->setEnabled(false);
  });
  // Set after SetExportParams, so filling in the record does not touch the Apply button.
  FFrame->OnChanged = [this] { FbtnApply->setEnabled(true); };
  // Only the pointer is kept, and the buttons use it later, so the store must live as long as the
  // dialog can be used.
  FOptions = AOptions;
  FFrame->LoadOptions(AOptions);
  // The record's page size would otherwise stand behind a size box that shows another one: the
  // page written is the one the dialog shows.
  FFrame->TakePageSizeFromControls();
  if (AExportParams && AExportParams->UseVectorLineWeight) {
    // Done after LoadOptions, which would otherwise put the stored scale over the fixed one.
    // Disabling the edit also makes SaveOptions pass it over.
    FFrame->lblLineWeightScale->setEnabled(false);
    FFrame->edtLineWeightScale->setEnabled(false);
    FFrame->edtLineWeightScale->setText(QString("0") + QLocale::system().decimalPoint() +
                                        QString("0254"));
  }
}

// The caller gets a new dialog and must delete it when AOwner is null, as ShowPDFExportDialog does
// through its unique_ptr.
TfmPDFExport* CreatePDFExportDlg(QWidget* AOwner, TCustomIniFile* AOptions,
                                 const TkvExportParams* AExportParams) {
  return new TfmPDFExport(AOwner, AOptions, AExportParams);
}

// Runs the dialog and returns true when it was accepted. AExportParams is changed only then;
// settings stored with Apply before a Cancel reach the store but not the record.
bool ShowPDFExportDialog(TCustomIniFile* AOptions, TkvExportParams& AExportParams) {
  std::unique_ptr<TfmPDFExport> D(CreatePDFExportDlg(nullptr, AOptions, &AExportParams));
  // Loading the options ends in DoChange, which has enabled the button although the user has
  // changed nothing yet.
  D->FbtnApply->setEnabled(false);
  const bool Ok = ExecuteModalDialog(*D) == QDialog::Accepted;
  if (Ok) D->FFrame->GetExportParams(AExportParams);
  return Ok;
}

// Returns the hook that was set before, so a caller can put it back afterwards. An empty AHook
// restores the plain modal loop.
TkvModalDialogHook SetModalDialogHook(TkvModalDialogHook AHook) {
  return std::exchange(ModalDialogHook(), std::move(AHook));
}

// With a hook set, the hook is called instead of exec, and its return value counts as the dialog's
// result: QDialog::Accepted from it means OK to ShowPDFExportDialog.
int ExecuteModalDialog(QDialog& ADialog) {
  if (ModalDialogHook()) return ModalDialogHook()(ADialog);
  return ADialog.exec();
}
