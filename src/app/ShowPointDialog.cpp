/*
 * Moves the main window's view to a typed drawing point at a typed scale. Input is normalised on
 * two paths: key presses pass through the event filter, and other changes such as pasting reach
 * EditChange, so the text parsed on OK uses "." as its decimal separator. On OK the four edits are
 * parsed, the point is checked against the image's extents, and only then is the navigator called.
 */
#include "app/ShowPointDialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/MainWindow.h"
#include "app/kvAppDialogs.h"
#include "app/kvDrawingNavigator.h"
#include "platform/Numbers.h"
#include "render/CADImage.h"

namespace {

constexpr const char* Caption = "Show Point Dialog";

QChar SystemDecimalSeparator() {
  const QString S = QLocale::system().decimalPoint();
  return S.isEmpty() ? QChar('.') : S.front();
}

} // namespace

TForm2::TForm2(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle("Show point");
  setFixedSize(226, 168);
  auto* Grid = new QGridLayout(this);
  // The edit pointer is captured by copy in the slot, so the slot stays valid after AddRow
  // returns. The starting text is set before the connection and does not trigger EditChange.
  const auto AddRow = [&](int ARow, const char* ALabel, QLineEdit*& AEdit, const char* AText) {
    Grid->addWidget(new QLabel(ALabel), ARow, 0);
    AEdit = new QLineEdit(AText);
    Grid->addWidget(AEdit, ARow, 1);
    AEdit->installEventFilter(this);
    connect(AEdit, &QLineEdit::textChanged, this, [this, AEdit] { EditChange(AEdit); });
  };
  AddRow(0, "X coordinate:", edtCoordX, "0");
  AddRow(1, "Y coordinate:", edtCoordY, "0");
  AddRow(2, "Z coordinate:", edtCoordZ, "0");
  AddRow(3, "Scale:", edtScale, "100");
  Grid->addWidget(new QLabel("%"), 3, 2);
  Button1 = new QPushButton("OK");
  Button2 = new QPushButton("Cancel");
  Button1->setDefault(true);
  Grid->addWidget(Button1, 4, 0);
  Grid->addWidget(Button2, 4, 1);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TForm2::FormShow() {
  // The scale is a factor and the edit a percentage: 1.5 appears as "150.000". It is refreshed on
  // every show, while the coordinates keep their text.
  if (FormMain) edtScale->setText(QString::fromStdString(
                    FormatFixed(FormMain->GetkvPaintBox()->GetScale() * 100, 3, '.')));
}

bool TForm2::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress)
    for (QLineEdit* E : {edtCoordX, edtCoordY, edtCoordZ, edtScale})
      if (Watched == E) return EditKeyPress(E, static_cast<QKeyEvent*>(Event));
  return QDialog::eventFilter(Watched, Event);
}

bool TForm2::EditKeyPress(QLineEdit* AEdit, QKeyEvent* AKey) {
  const QString Text = AKey->text();
  // Keys that type nothing (arrows, Delete, shortcuts) and Backspace and Enter pass.
  if (Text.size() != 1 || !Text[0].isPrint()) return false;
  QChar C = Text[0];
  // The character is normalised before the test below, so a "," counts as a permitted "." there.
  if (C == ',' || C == SystemDecimalSeparator()) C = '.';
  if (C.isDigit() || C == '+' || C == '-' || C == '.' || C == 'E' || C == 'e') {
    if (C != Text[0]) {
      // The replacement is inserted here, over any selection, and true swallows the original key;
      // returning false would type the "," as well.
      AEdit->insert(QString(C));
      return true;
    }
    return false;
  }
  return true;
}

void TForm2::EditChange(QLineEdit* AEdit) {
  QString Text = AEdit->text();
  // Each replacement swaps one character for one, so the length is unchanged and the saved caret
  // position still fits.
  const QString Fixed = QString(Text).replace(',', '.').replace(SystemDecimalSeparator(), '.');
  if (Fixed == Text) return;
  const int Caret = AEdit->cursorPosition();
  // setText would otherwise emit textChanged and enter this method again.
  const QSignalBlocker Block(AEdit);
  AEdit->setText(Fixed);
  AEdit->setCursorPosition(Caret);
}

void TForm2::Button1Click() {
  TkvCADImage* Img = FormMain ? FormMain->GetImg() : nullptr;
  if (!Img) {
    ShowMessageBox(this, TkvMessageKind::Warning, Caption,
                   "This function don`t work for raster images");
    return;
  }
  double V[4];
  QLineEdit* const Edits[4] = {edtCoordX, edtCoordY, edtCoordZ, edtScale};
  // All four values must parse before the view moves; the first bad one is focused and selected
  // for retyping.
  for (int I = 0; I < 4; ++I)
    if (!TryStrToFloat(Edits[I]->text().toStdString(), V[I], '.')) {
      Edits[I]->setFocus();
      Edits[I]->selectAll();
      ShowMessageBox(this, TkvMessageKind::Warning, Caption, "Invalid floting point value.");
      return;
    }
  const TFRect& E = Img->Extents();
  // The borders count as inside, and Z is not tested. With extents 0 to 100 in X, 100 is accepted
  // and 100.1 is refused.
  if (E.Left <= V[0] && V[0] <= E.Right && E.Bottom <= V[1] && V[1] <= E.Top) {
    // The dialog stays open: a press while the last point's view still draws moves the view
    // after that draw, which it stops.
    TkvDrawingNavigator* View = FormMain->GetkvPaintBox();
    // Point and scale are captured by value, the percentage turned back into a factor: 250 gives
    // 2.5.
    FormMain->Guarded(
        [View, P = TFPoint{V[0], V[1], V[2]}, Scale = V[3] / 100] { View->ShowPoint(P, Scale); });
  } else
    ShowMessageBox(this, TkvMessageKind::Information, {}, "This point not in drawing extents.");
}

void TForm2::Button2Click() {
  reject();
}
