#include "app/FindTextDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "app/MainWindow.h"
#include "app/kvAppDialogs.h"
#include "app/kvDrawingNavigator.h"
#include "platform/ScopeExit.h"

namespace {

QButtonGroup* AddRadioGroup(QWidget* AParent, QGridLayout* AGrid, int AColumn, const char* ATitle,
                            std::initializer_list<const char*> AItems) {
  auto* Box = new QGroupBox(ATitle, AParent);
  auto* Column = new QVBoxLayout(Box);
  auto* Group = new QButtonGroup(Box);
  int Id = 0;
  for (const char* Item : AItems) {
    auto* Button = new QRadioButton(Item, Box);
    Column->addWidget(Button);
    Group->addButton(Button, Id++);
  }
  Group->button(0)->setChecked(true);
  AGrid->addWidget(Box, 2, AColumn);
  return Group;
}

} // namespace

TForm3::TForm3(TFormMain* AOwner) : QDialog(AOwner), FOwner(AOwner) {
  setWindowTitle("Find text");
  resize(380, 170);
  auto* Grid = new QGridLayout(this);
  Grid->addWidget(new QLabel("Input text", this), 0, 0);
  Edit1 = new QLineEdit(this);
  Grid->addWidget(Edit1, 1, 0, 1, 2);
  Button1 = new QPushButton("Find", this);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Grid->addWidget(Button1, 1, 2);
  Grid->addWidget(Button2, 2, 2, Qt::AlignTop);
  rgSelection = AddRadioGroup(this, Grid, 0, "Selection",
                              {"No selection", "Rectangle around", "Ellipse around"});
  rgSearchMode = AddRadioGroup(this, Grid, 1, "Search Mode", {"Find first", "Find all"});
  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
  connect(rgSelection, &QButtonGroup::idClicked, this, [this] { rgSelectionClick(); });
  connect(rgSearchMode, &QButtonGroup::idClicked, this, [this] { rgSearchModeClick(); });
}

int TForm3::SelectionIndex() const {
  return rgSelection->checkedId();
}

int TForm3::SearchModeIndex() const {
  return rgSearchMode->checkedId();
}

void TForm3::SetSelectionIndex(int AIndex) {
  if (QAbstractButton* B = rgSelection->button(AIndex)) B->setChecked(true);
}

void TForm3::SetSearchModeIndex(int AIndex) {
  if (QAbstractButton* B = rgSearchMode->button(AIndex)) B->setChecked(true);
}

// The search asked for, carried by the window's guard until it runs. Dropped unrun (the window
// refuses commands during a load), it gives the dialog its Find button back.
struct TForm3::TAsked {
  explicit TAsked(TForm3* ADialog) : Dialog(ADialog) {}
  ~TAsked() {
    if (Dialog && !Ran) Dialog->ShowSearching(false);
  }
  QPointer<TForm3> Dialog;
  bool Ran = false;
};

void TForm3::Button1Click() {
  // One search at a time: pressed again while one waits for a draw's end or runs, Find starts
  // nothing. A draw of the view makes the search wait for its end.
  if (FAsked) return;
  ShowSearching(true);
  auto Asked = std::make_shared<TAsked>(this);
  FOwner->Guarded(
      [Asked] {
        if (!Asked->Dialog) return;
        Asked->Ran = true;
        Asked->Dialog->Search();
      },
      TkvWhileDrawing::StopViewAndWait);
}

void TForm3::ShowSearching(bool AOn) {
  FAsked = AOn;
  if (AOn) FStopAsked = false;
  // A search through many inserts takes long: the dialog says how to stop it meanwhile.
  setWindowTitle(AOn ? "Find text: searching (Esc stops)" : "Find text");
  // The focus of the window, left on the disabled button, would pass on to Cancel.
  if (AOn && focusWidget() == Button1) Edit1->setFocus();
  Button1->setEnabled(!AOn);
  // Enter presses nothing meanwhile: Cancel, given the focus, would take it as its own.
  Button2->setAutoDefault(!AOn);
  Button1->setDefault(true);
}

void TForm3::Search() {
  TSelectionMode Mode = smNone;
  switch (SelectionIndex()) {
  case 1:
    Mode = smRectangle;
    break;
  case 2:
    Mode = smEllipse;
    break;
  default:
    break;
  }
  const bool All = SearchModeIndex() == 1;
  bool Found = false, Ran = false;
  {
    TScopeExit Over([this] {
      FRunning = false;
      ShowSearching(false);
    });
    // Not begun when stopped while it waited, or when the window closes.
    if (!FStopAsked && !FOwner->IsClosing()) {
      FRunning = Ran = true;
      Found = FOwner->FindText(Edit1->text().toStdString(), Mode, All);
    }
  }
  if (Found) {
    FOwner->GetkvPaintBox()->Repaint();
    accept();
  } else if (FOwner->IsClosing()) {
    // Stopped by the window's close: nobody is left to answer.
    QDialog::reject();
  } else if (!Ran || FOwner->IsSearchStopped()) {
    ShowMessageBox(this, TkvMessageKind::Information, "", "The search was stopped");
  } else {
    ShowMessageBox(this, TkvMessageKind::Information, "",
                   Edit1->text().toStdString() + " not found");
  }
}

void TForm3::reject() {
  if (FAsked) {
    FStopAsked = true;
    if (FRunning) FOwner->StopDrawingClick();
    return;
  }
  QDialog::reject();
}

void TForm3::Button2Click() {
  reject();
}

void TForm3::rgSelectionClick() {
  // Only one find can carry the ellipse.
  if (SelectionIndex() == 2) SetSearchModeIndex(0);
}

void TForm3::rgSearchModeClick() {
  if (SearchModeIndex() == 1 && SelectionIndex() == 2) SetSelectionIndex(1);
}
