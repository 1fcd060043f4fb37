/*
 * Lets the user edit an ordered list of folders and hands it back as one string. EditSearchPaths
 * fills the dialog from the string, runs it modally and reads the rows back only after OK, so the
 * list widget itself is the working copy and Cancel needs no undo. The edit line and the list are
 * linked by hand: clicking a row copies it to the edit, and Add or Replace copies the edit to the
 * list. Those two buttons are enabled once the edit has been changed by typing or browsing, and
 * disabled again when it has been used or reloaded from a row.
 */
#include "app/PathsDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/kvAppDialogs.h"
#include "foundation/kvStringLists.h"
#include "foundation/kvSupportPaths.h"

namespace {

// While this is empty, BrowseForFolder opens the Qt folder dialog; once set, it answers in its
// place.
TkvBrowseForFolderHook BrowseHook;

} // namespace

// Rows in black for existing folders, grey for missing ones, the selected one highlighted.
class TfmPaths::TDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws the whole row itself without calling the base class. The folder is looked up on each
  // paint of an unselected row, so its colour follows the disk at the next repaint.
  void paint(QPainter* P, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override {
    const bool Selected = AOption.state & QStyle::State_Selected;
    const QPalette& Pal = AOption.palette;
    P->fillRect(AOption.rect, Selected ? Pal.highlight() : Pal.base());
    const QString Text = AIndex.data().toString();
    // Selection is tested first: a selected row has the highlight text colour even when its folder
    // is missing, and the disk is not asked.
    P->setPen(Selected                               ? Pal.highlightedText().color()
              : IsExistingFolder(Text.toStdString()) ? QColor(Qt::black)
                                                     : QColor(Qt::gray));
    P->drawText(AOption.rect, Qt::AlignLeft | Qt::AlignTop, Text);
  }
  // Only the width comes from the base class. The fixed height of 16 gives all rows the same
  // height, which setUniformItemSizes relies on.
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    return {QStyledItemDelegate::sizeHint(AOption, AIndex).width(), 16};
  }
};

TkvBrowseForFolderHook SetBrowseForFolderHook(TkvBrowseForFolderHook AHook) {
  // After the swap AHook holds the previous hook. Returning it lets the caller, such as
  // TkvBrowseForFolderHookScope, put it back later.
  std::swap(BrowseHook, AHook);
  return AHook;
}

bool BrowseForFolder(const std::string& ATitle, const std::string& ARoot, std::string& APath) {
  // The hook gets the arguments as they came, so an empty ARoot is not yet replaced by the
  // desktop.
  if (BrowseHook) return BrowseHook(ATitle, ARoot, APath);
  const QString Root = ARoot.empty()
                           ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                           : QString::fromStdString(ARoot);
  // Without owner: the dialog is application modal, the active window comes back afterwards.
  QWidget* Active = QApplication::activeWindow();
  const QString Folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(ATitle),
                                                           Root, QFileDialog::ShowDirsOnly);
  if (Active) Active->activateWindow();
  // An empty result means the user cancelled; APath then keeps its old value.
  if (Folder.isEmpty()) return false;
  // Qt returns the path with forward slashes; on Windows "C:/Fonts" becomes "C:\Fonts".
  APath = QDir::toNativeSeparators(Folder).toStdString();
  return true;
}

TfmPaths::TfmPaths(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle("Directories");
  resize(395, 283);
  auto* Grid = new QGridLayout(this);
  Grid->addWidget(new QLabel("Ordered list of Search paths:", this), 0, 0, 1, 3);
  lbPaths = new QListWidget(this);
  lbPaths->setItemDelegate(new TDelegate(lbPaths));
  lbPaths->setUniformItemSizes(true);
  Grid->addWidget(lbPaths, 1, 0, 1, 3);
  auto* Arrows = new QVBoxLayout;
  btnUp = new QPushButton(QString::fromUtf8("\u25B2"), this);
  btnDown = new QPushButton(QString::fromUtf8("\u25BC"), this);
  for (QPushButton* B : {btnUp, btnDown}) {
    B->setFixedWidth(28);
    Arrows->addWidget(B);
  }
  Arrows->addStretch(1);
  Grid->addLayout(Arrows, 1, 3);
  Grid->addWidget(new QLabel("Greyed items denote invalid path.", this), 2, 0, 1, 3);
  edPath = new QLineEdit(this);
  btnBrowse = new QPushButton("...", this);
  btnBrowse->setFixedWidth(28);
  Grid->addWidget(edPath, 3, 0, 1, 3);
  Grid->addWidget(btnBrowse, 3, 3);
  auto* Commands = new QHBoxLayout;
  btnReplace = new QPushButton("&Replace", this);
  btnAdd = new QPushButton("&Add", this);
  btnDelete = new QPushButton("&Delete", this);
  btnDeleteInvalid = new QPushButton("Delete Invalid &Paths", this);
  for (QPushButton* B : {btnReplace, btnAdd, btnDelete, btnDeleteInvalid})
    Commands->addWidget(B);
  Grid->addLayout(Commands, 4, 0, 1, 4);
  auto* Bottom = new QHBoxLayout;
  btnAddExternal = new QPushButton("Add AutoCAD paths", this);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  Bottom->addWidget(btnAddExternal);
  Bottom->addStretch(1);
  Bottom->addWidget(btnOK);
  Bottom->addWidget(btnCancel);
  Grid->addLayout(Bottom, 5, 0, 1, 4);
  // The edit starts empty, so there is nothing to add or replace yet.
  SetEditButtons(false);
  btnOK->setDefault(true);
  edPath->setFocus();

  // textEdited fires for the user's typing but not for setText. Filling the edit from a clicked
  // row therefore does not enable the buttons, and btnBrowseClick has to enable them itself.
  connect(edPath, &QLineEdit::textEdited, this, [this] { edPathChange(); });
  // itemClicked comes from the mouse only, so setCurrentRow calls in the code leave the edit line
  // alone.
  connect(lbPaths, &QListWidget::itemClicked, this, [this] { lbPathsClick(); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnReplace, &QPushButton::clicked, this, [this] { btnReplaceClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnDeleteInvalid, &QPushButton::clicked, this, [this] { btnDeleteInvalidClick(); });
  connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
  connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
  connect(btnAddExternal, &QPushButton::clicked, this, [this] { btnAddExternalClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmPaths::SetPaths(const std::string& APaths) {
  lbPaths->clear();
  // Each part up to the next ";" as it stands; empty parts are dropped.
  for (const QString& Part : QString::fromStdString(APaths).split(';', Qt::SkipEmptyParts))
    lbPaths->addItem(Part);
  // Selecting the first row makes the delete and move commands usable at once.
  if (lbPaths->count() > 0) lbPaths->setCurrentRow(0);
}

// The trailing ";" does no harm on the way back: "A;B;" splits into A and B, as SetPaths drops
// empty parts. An empty list gives an empty string.
std::string TfmPaths::GetPaths() const {
  std::string R;
  for (int I = 0; I < lbPaths->count(); ++I)
    R += lbPaths->item(I)->text().toStdString() + ";";
  return R;
}

void TfmPaths::SetEditButtons(bool AEnabled) {
  btnReplace->setEnabled(AEnabled);
  btnAdd->setEnabled(AEnabled);
}

// Compares the whole text without regard to case: "c:\fonts" matches "C:\Fonts", but a trailing
// separator makes a different path.
bool TfmPaths::HasPath(const QString& APath) const {
  for (int I = 0; I < lbPaths->count(); ++I)
    if (lbPaths->item(I)->text().compare(APath, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TfmPaths::edPathChange() {
  SetEditButtons(true);
}

void TfmPaths::lbPathsClick() {
  if (QListWidgetItem* I = lbPaths->currentItem()) edPath->setText(I->text());
  // The edit now equals the clicked row, so adding or replacing would change nothing.
  SetEditButtons(false);
}

void TfmPaths::btnBrowseClick() {
  std::string Folder;
  if (!BrowseForFolder("", "", Folder)) return;
  edPath->setText(QString::fromStdString(Folder));
  SetEditButtons(true);
}

void TfmPaths::btnAddClick() {
  const QString Path = edPath->text().trimmed();
  // A path already in the list is not added again; the buttons stay enabled so that the text can
  // be corrected.
  if (HasPath(Path)) return;
  lbPaths->addItem(Path);
  lbPaths->setCurrentRow(lbPaths->count() - 1);
  SetEditButtons(false);
}

void TfmPaths::btnReplaceClick() {
  QListWidgetItem* I = lbPaths->currentItem();
  // The current item can be unselected in Qt, so both are checked; otherwise a row that is not
  // highlighted would be overwritten.
  if (!I || !I->isSelected()) return;
  I->setText(edPath->text());
  SetEditButtons(false);
}

void TfmPaths::btnDeleteClick() {
  QListWidgetItem* I = lbPaths->currentItem();
  // takeItem only detaches the item and passes ownership to the caller, hence the delete.
  if (I && I->isSelected()) delete lbPaths->takeItem(lbPaths->row(I));
}

void TfmPaths::btnDeleteInvalidClick() {
  // Runs from the end so that a removal does not shift rows still to be checked. With rows 1 and 2
  // missing, a forward loop would remove 1, find the old 2 in its place and step past it.
  for (int I = lbPaths->count() - 1; I >= 0; --I)
    if (!IsExistingFolder(lbPaths->item(I)->text().toStdString())) delete lbPaths->takeItem(I);
}

void TfmPaths::MoveSelected(int ADelta) {
  const int Row = lbPaths->currentRow();
  if (Row < 0 || !lbPaths->currentItem()->isSelected()) return;
  const int To = Row + ADelta;
  // The target is checked before the row is taken out, so a move past either end leaves the list
  // untouched.
  if (To < 0 || To >= lbPaths->count()) return;
  QListWidgetItem* I = lbPaths->takeItem(Row);
  // To is the final index, valid after the removal without correction: moving A down in A, B, C
  // leaves B, C, and inserting at 1 gives B, A, C. Selecting To afterwards lets repeated clicks
  // carry the same row on.
  lbPaths->insertItem(To, I);
  lbPaths->setCurrentRow(To);
}

void TfmPaths::btnUpClick() {
  MoveSelected(-1);
}

void TfmPaths::btnDownClick() {
  MoveSelected(1);
}

void TfmPaths::btnAddExternalClick() {
  TkvStringList Found;
  if (!GetExternalSHXPaths(&Found) || Found.Count() == 0) {
    ShowMessageBox(this, TkvMessageKind::Information, "", "There are no AutoCAD SHX fonts paths");
    return;
  }
  for (int32_t I = 0; I < Found.Count(); ++I) {
    const QString Path = QString::fromStdString(Found[I]);
    // Each row added is seen by the next check, so duplicates within Found are dropped too.
    if (!HasPath(Path)) lbPaths->addItem(Path);
  }
}

bool EditSearchPaths(std::string& APaths) {
  TfmPaths Dialog(QApplication::activeWindow());
  Dialog.SetPaths(APaths);
  // On Cancel the caller's string is left as it was.
  if (Dialog.exec() != QDialog::Accepted) return false;
  APaths = Dialog.GetPaths();
  return true;
}
