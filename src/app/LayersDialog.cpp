/*
 * Lists a drawing's layers and changes them directly while the dialog is open. SetUp keeps each
 * layer's pointer, colour and flags in FRows, in the order of the list's items, so a row number is
 * enough to find a layer. The delegate reads the layer itself at each paint, so the items carry no
 * state to keep in step. A click passes through lvLayersDblClick to ChangeCell, after any running
 * draw, and Changed then refreshes the image, the view and the list. If the dialog is not
 * accepted, ShowLayersDialog has RestoreLayers write the kept values back. The layers are not
 * owned and must outlive the dialog.
 */
#include "app/LayersDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kvDrawingNavigator.h"
#include "foundation/kvColors.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "render/CADImage.h"

namespace {

TkvColorDialogHook ColorDialogHook;

// Kept for the whole run: the dialog opens at the size it had when last closed.
QRect LayersBounds(0, 0, 461, 359);

bool AskColor(QWidget* AParent, TColor& AColor) {
  if (ColorDialogHook) return ColorDialogHook(AParent, AColor);
  const QColor C = QColorDialog::getColor(ToQColor(AColor), AParent);
  // Cancelling the toolkit's dialog gives an invalid colour; AColor then keeps its value.
  if (!C.isValid()) return false;
  AColor = RGB(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()));
  return true;
}

// The state pictures, by index: 0 on, 2 off, 3 plotted, 4 not plotted, 5 frozen, 6 thawed.
QPixmap StatePicture(int AIndex) {
  QPixmap Pix(16, 16);
  Pix.fill(Qt::transparent);
  QPainter P(&Pix);
  P.setRenderHint(QPainter::Antialiasing);
  // An index without a case, 1 included, ends in the sun.
  switch (AIndex) {
  case 0:
  case 2: // a bulb, lit or dark
    P.setPen(QPen(QColor(80, 80, 80), 1));
    P.setBrush(AIndex == 0 ? QColor(255, 220, 40) : QColor(40, 50, 110));
    // With antialiasing on, half coordinates put a one pixel pen on whole pixels: a line at 3.5
    // covers 3 to 4 and stays sharp.
    P.drawEllipse(QRectF(3.5, 1.5, 9, 9));
    P.setBrush(QColor(150, 150, 150));
    P.drawRect(QRectF(5.5, 10.5, 5, 4));
    break;
  case 3:
  case 4: // a printer, struck through when not plotted
    P.setPen(QPen(QColor(60, 60, 60), 1));
    P.setBrush(Qt::white);
    P.drawRect(QRectF(4.5, 1.5, 7, 5));
    P.setBrush(QColor(170, 170, 170));
    P.drawRect(QRectF(1.5, 6.5, 13, 6));
    if (AIndex == 4) {
      P.setPen(QPen(QColor(220, 30, 30), 2));
      P.drawLine(2, 14, 14, 2);
    }
    break;
  case 5: // a snowflake
    P.setPen(QPen(QColor(40, 110, 220), 1.5));
    P.drawLine(8, 1, 8, 15);
    P.drawLine(2, 4, 14, 12);
    P.drawLine(2, 12, 14, 4);
    break;
  default: // a sun
    P.setPen(QPen(QColor(230, 150, 10), 1.5));
    P.setBrush(QColor(255, 200, 30));
    P.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    P.drawLine(8, 0, 8, 3);
    P.drawLine(8, 13, 8, 16);
    P.drawLine(0, 8, 3, 8);
    P.drawLine(13, 8, 16, 8);
    break;
  }
  return Pix;
}

} // namespace

TkvColorDialogHook SetColorDialogHook(TkvColorDialogHook AHook) {
  // After the swap AHook holds the hook that was installed before, which the caller needs to put
  // it back.
  std::swap(ColorDialogHook, AHook);
  return AHook;
}

// Draws the rows: the name as text, the states as pictures, the colour as a square.
class TfmLayers::TDelegate : public QStyledItemDelegate {
public:
  explicit TDelegate(TfmLayers* AOwner) : QStyledItemDelegate(AOwner), FOwner(AOwner) {}

  // Replaces the base class's painting entirely, so the selection colours have to be applied here
  // as well.
  void paint(QPainter* P, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override {
    const bool Selected = AOption.state & QStyle::State_Selected;
    const QPalette& Pal = AOption.palette;
    const QColor Fill = Selected ? Pal.highlight().color() : Pal.base().color();
    const QColor Pen = Selected ? Pal.highlightedText().color() : Pal.text().color();
    const QRect Cell = AOption.rect;
    P->fillRect(Cell, Fill);
    const TkvDXFLayer* L = FOwner->LayerOfRow(AIndex.row());
    if (!L) return;
    const int Side = Cell.height();
    // A square as high as the row, centred across the cell: in a cell 56 wide and 20 high it
    // starts (56 - 20) / 2 = 18 from the left.
    const QRect Square(Cell.left() + (Cell.width() - Side) / 2, Cell.top(), Side, Side);
    switch (AIndex.column()) {
    case colName:
      P->setPen(Pen);
      P->drawText(Cell.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                  QString::fromStdString(L->GetName()));
      break;
    case colOn:
      P->drawPixmap(Square, StatePicture(L->GetVisible() ? 0 : 2));
      break;
    case colFreeze:
      P->drawPixmap(Square, StatePicture(L->GetFrozen() ? 5 : 6));
      break;
    case colPlot:
      P->drawPixmap(Square, StatePicture(L->GetIsPlotting() ? 3 : 4));
      break;
    case colColor:
      P->setPen(Pen);
      P->setBrush(ToQColor(ColorCADToColor(L->GetColorCAD())));
      // The outline reaches one pixel past the rectangle's width and height, hence 2 off at the
      // far sides: a square of 20 gives a rectangle at 1 with width 17, drawn over pixels 1 to 18,
      // with one pixel free on each side.
      P->drawRect(Square.adjusted(1, 1, -2, -2));
      break;
    default:
      break;
    }
  }

private:
  TfmLayers* FOwner;
};

TfmLayers::TfmLayers() {
  setWindowTitle("Layers");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  lvLayers = new QTreeWidget(this);
  lvLayers->setRootIsDecorated(false);
  lvLayers->setUniformRowHeights(true);
  lvLayers->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLayers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLayers->setHeaderLabels({"Name", "On", "Freeze", "Color", "Plot"});
  lvLayers->setColumnWidth(colName, 150);
  // The four state columns fit beside the name in the dialog's width.
  for (int C = colOn; C <= colPlot; ++C)
    lvLayers->setColumnWidth(C, 56);
  // The view does not take ownership of a delegate; the dialog does, as its parent.
  lvLayers->setItemDelegate(new TDelegate(this));
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  auto* Column = new QVBoxLayout(this);
  Column->addWidget(lvLayers, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(btnOK);
  Buttons->addWidget(btnCancel);
  Column->addLayout(Buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // A double click is a click and a double click: it toggles twice.
  const auto Clicked = [this](const QModelIndex& I) {
    if (I.isValid()) lvLayersDblClick(I.row(), I.column());
  };
  connect(lvLayers, &QAbstractItemView::clicked, this, Clicked);
  connect(lvLayers, &QAbstractItemView::doubleClicked, this, Clicked);
}

TfmLayers::~TfmLayers() = default;

// Can be called again: the old rows go, and the layers' state at that moment becomes the one
// RestoreLayers returns to. Without an image or a converter the list stays empty.
void TfmLayers::SetUp(TkvCADImage* AImage, TkvDrawingNavigator* AControl) {
  FControl = AControl;
  FImage = AImage;
  FRows.clear();
  lvLayers->clear();
  TkvDXFConverter* Doc = AImage ? AImage->GetConverter() : nullptr;
  if (!Doc) return;
  QList<QTreeWidgetItem*> Items;
  for (int32_t I = 0; I < Doc->GetCount(csLayers); ++I) {
    auto* L = dynamic_cast<TkvDXFLayer*>(Doc->GetLayer(I));
    // A skipped entry gets neither a row nor an item, so both lists keep the same numbering even
    // where it differs from the document's.
    if (!L) continue;
    FRows.push_back({L, L->GetColorCAD(), L->GetFrozen(), L->GetIsPlotting(), L->GetVisible()});
    Items.append(new QTreeWidgetItem(QStringList{QString::fromStdString(L->GetName())}));
  }
  lvLayers->addTopLevelItems(Items);
}

TkvDXFLayer* TfmLayers::LayerOfRow(int ARow) const {
  // The sign is tested before the cast, as a negative row would turn into a huge index.
  return ARow >= 0 && size_t(ARow) < FRows.size() ? FRows[size_t(ARow)].Layer : nullptr;
}

void TfmLayers::lvLayersDblClick(int ARow, int AColumn) {
  // The layers are the drawing's: a click while a draw runs (the last click's, say) waits for its
  // end, and stops it when it is the view's own.
  if (!FControl) return ChangeCell(ARow, AColumn);
  // The change may run later, when the dialog is already gone, so it holds a guarded pointer and
  // does nothing once that is null. It carries the row, not the layer, which ChangeCell looks up
  // when it runs.
  FControl->RunWhenIdle(
      [Self = QPointer<TfmLayers>(this), ARow, AColumn] {
        if (Self) Self->ChangeCell(ARow, AColumn);
      },
      TkvWhileDrawing::StopViewAndWait);
}

void TfmLayers::ChangeCell(int ARow, int AColumn) {
  TkvDXFLayer* L = LayerOfRow(ARow);
  // A click on the name only selects the row.
  if (!L || AColumn < colOn || AColumn > colPlot) return;
  switch (AColumn) {
  case colOn:
    L->SetVisible(!L->GetVisible());
    break;
  case colFreeze:
    L->SetFrozen(!L->GetFrozen());
    break;
  case colColor: {
    TColor C = ColorCADToColor(L->GetColorCAD());
    // A cancelled choice leaves before Changed, so nothing is recalculated or redrawn.
    if (!AskColor(this, C)) return;
    L->SetColor(C);
    break;
  }
  case colPlot:
    L->SetIsPlotting(!L->GetIsPlotting());
    break;
  default:
    return;
  }
  Changed();
}

void TfmLayers::Changed() {
  if (FImage) {
    // The layout is set again after the extents, so the view draws the change.
    TkvDXFLayout* Layout = FImage->GetCurrentLayout();
    // Called for its effect on the image; the result is not used. The layout has to be read before
    // this call so that the same one can be set after it.
    FImage->GetExtents();
    FImage->SetCurrentLayout(Layout);
  }
  if (FControl) FControl->Repaint();
  // The items' own data did not change, so the list would not redraw its pictures by itself.
  lvLayers->viewport()->update();
}

void TfmLayers::RestoreLayers() {
  // Every row is written back, changed or not, and Changed runs once at the end instead of once
  // per layer. The colour goes through SetColorCAD, because the row holds the full CAD colour and
  // not the plain one that ChangeCell sets.
  for (const TRow& R : FRows) {
    R.Layer->SetColorCAD(R.Color);
    R.Layer->SetFrozen(R.Frozen);
    R.Layer->SetIsPlotting(R.IsPlotting);
    R.Layer->SetVisible(R.Visible);
  }
  // The extents follow the layers back, as they followed each change.
  Changed();
}

QRect GetLayersDialogBounds() {
  return LayersBounds;
}

bool ShowLayersDialog(TkvCADImage* AImage, TkvDrawingNavigator* AControl) {
  if (!AImage) return false;
  TfmLayers Dialog;
  Dialog.resize(LayersBounds.size());
  if (const QScreen* S = QGuiApplication::primaryScreen())
    Dialog.move(S->availableGeometry().center() - Dialog.rect().center());
  Dialog.SetUp(AImage, AControl);
  const bool OK = Dialog.exec() == QDialog::Accepted;
  // Esc and the window's close button reject the dialog as Cancel does, so they undo the changes
  // too.
  if (!OK) Dialog.RestoreLayers();
  // Stored after OK and Cancel alike. The next opening takes only the size from it, as the dialog
  // is centred on the primary screen; the position is there for GetLayersDialogBounds.
  LayersBounds = QRect(Dialog.pos(), Dialog.size());
  return OK;
}
