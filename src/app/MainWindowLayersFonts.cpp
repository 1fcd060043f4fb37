// The main window's layers and fonts commands.
#include "app/MainWindow.h"

#include "app/FontsDialog.h"
#include "app/LayersDialog.h"
#include "app/kvDrawingNavigator.h"

void TFormMain::btnLayersClick() {
  ShowLayersDialog(FImg, FkvPaintBox);
}

void TFormMain::miFontsClick() {
  // A new document takes the settings: the open drawing is read again.
  if (ShowFontsDialog(FOptions.get(), this) && !FFileName.empty()) {
    // A copy: the open road clears FFileName before it reads the file.
    const std::string Name = FFileName;
    OpenDrawingFile(Name);
  } else
    FkvPaintBox->Repaint();
}
