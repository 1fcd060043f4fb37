#pragma once
// "Layers": the drawing's layers in a list with four clickable columns (on, frozen, colour,
// plotted). Every change is applied to the drawing at once; "Cancel" puts every layer back as it
// was when the dialog opened.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/kvRecords.h"
#include "platform/SettingScope.h"
#include "platform/Types.h"

class QPushButton;
class QTreeWidget;
class QWidget;
class TkvCADImage;
class TkvDrawingNavigator;
class TkvDXFLayer;

// Asks the user for a colour, starting from AColor; answers whether one was chosen.
using TkvColorDialogHook = std::function<bool(QWidget* AParent, TColor& AColor)>;
// Installs AHook (empty: the toolkit's colour dialog) and answers the one before.
TkvColorDialogHook SetColorDialogHook(TkvColorDialogHook AHook);
using TkvColorDialogHookScope = TExchangeScope<SetColorDialogHook>;

class TfmLayers : public QDialog {
public:
  // The list's columns.
  enum TColumn { colName, colOn, colFreeze, colColor, colPlot };

  TfmLayers();
  ~TfmLayers() override;

  // Fills the list with the layers of AImage's drawing; AControl is repainted on changes.
  void SetUp(TkvCADImage* AImage, TkvDrawingNavigator* AControl);
  // A click or double click on the cell of AColumn in ARow (the selected row); during a draw it
  // takes effect once the draw is over.
  void lvLayersDblClick(int ARow, int AColumn);
  // Puts every layer back as it was when the dialog was set up.
  void RestoreLayers();
  TkvDXFLayer* LayerOfRow(int ARow) const;

  QTreeWidget* lvLayers = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
  class TDelegate;
  struct TRow {
    TkvDXFLayer* Layer;
    // The full CAD colour: a colour index must come back as an index.
    TkvColorCAD Color;
    bool Frozen, IsPlotting, Visible;
  };
  // Toggles the state of the cell (asks for the colour) and applies it.
  void ChangeCell(int ARow, int AColumn);
  void Changed();

  TkvDrawingNavigator* FControl = nullptr;
  TkvCADImage* FImage = nullptr;
  std::vector<TRow> FRows;
};

// Shows the layers of AImage's drawing modally; False (nothing shown) without a picture, else
// whether it was closed with "OK".
bool ShowLayersDialog(TkvCADImage* AImage, TkvDrawingNavigator* AControl);
// The dialog's bounds, kept from one opening to the next.
QRect GetLayersDialogBounds();
