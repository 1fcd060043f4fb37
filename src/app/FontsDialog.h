#pragma once
// "Fonts options": whether shape (SHX) fonts are used, the folders searched for them, a default
// folder and the default font. "OK" stores them in the engine's settings and the settings file.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TIniFile;

class TfmFonts : public QDialog {
public:
  TfmFonts(TIniFile* AOptions, QWidget* AOwner);

  // The controls inside the panel follow the check box.
  void cbUseSHXFontsClick();
  void btnSearchPathClick();
  void btnDefaultPathClick();
  void btnOKClick();
  // The engine's values into the controls.
  void FillControls();

  QCheckBox* cbUseSHXFonts = nullptr;
  QWidget* pnlPaths = nullptr;
  QLineEdit *edSHXSearchPath = nullptr, *edSHXDefaultPath = nullptr, *edSHXDefaultFont = nullptr;
  QPushButton *btnSearchPath = nullptr, *btnDefaultPath = nullptr, *btnOK = nullptr,
              *btnCancel = nullptr;

private:
  TIniFile* FOptions; // the main window's, not owned
};

// Shows the dialog; on "OK" the engine values and the four keys of "General" in AOptions take
// what was typed, and the answer is True.
bool ShowFontsDialog(TIniFile* AOptions, QWidget* AOwner);
