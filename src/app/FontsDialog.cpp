/*
 * Edits the four font settings in a modal dialog. The constructor builds the controls and then
 * fills them from the engine's values. The check box and the browse buttons change only the
 * controls, so nothing outside the dialog changes before OK. OK copies the controls into the
 * engine's values first and then writes those to the settings file, if one was given. Cancel
 * leaves both as they were.
 */
#include "app/FontsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/PathsDialog.h"
#include "app/kvAppDialogs.h"
#include "foundation/kvConsts.h"
#include "platform/IniFile.h"

TfmFonts::TfmFonts(TIniFile* AOptions, QWidget* AOwner) : QDialog(AOwner), FOptions(AOptions) {
  setWindowTitle("Fonts options");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* Column = new QVBoxLayout(this);
  cbUseSHXFonts = new QCheckBox("Use SHX fonts", this);
  Column->addWidget(cbUseSHXFonts);
  pnlPaths = new QWidget(this);
  auto* Grid = new QGridLayout(pnlPaths);
  Grid->setContentsMargins(0, 0, 0, 0);
  // Hands the new edit and button back through the members passed in. A null AButton gives a row
  // without a browse button, as the default font has.
  const auto AddRow = [&](int ARow, const char* ALabel, QLineEdit*& AEdit, QPushButton** AButton) {
    Grid->addWidget(new QLabel(ALabel, pnlPaths), ARow, 0);
    AEdit = new QLineEdit(pnlPaths);
    Grid->addWidget(AEdit, ARow, 1);
    if (!AButton) return;
    *AButton = new QPushButton("...", pnlPaths);
    (*AButton)->setFixedWidth(28);
    Grid->addWidget(*AButton, ARow, 2);
  };
  AddRow(0, "Search path:", edSHXSearchPath, &btnSearchPath);
  AddRow(1, "Default path:", edSHXDefaultPath, &btnDefaultPath);
  AddRow(2, "Default font:", edSHXDefaultFont, nullptr);
  Column->addWidget(pnlPaths);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  btnOK->setDefault(true);
  Buttons->addWidget(btnOK);
  Buttons->addWidget(btnCancel);
  Column->addLayout(Buttons);
  resize(264, 181);
  // The clicked signal comes from the user only, not from setChecked, so FillControls has to call
  // the handler itself.
  connect(cbUseSHXFonts, &QCheckBox::clicked, this, [this] { cbUseSHXFontsClick(); });
  connect(btnSearchPath, &QPushButton::clicked, this, [this] { btnSearchPathClick(); });
  connect(btnDefaultPath, &QPushButton::clicked, this, [this] { btnDefaultPathClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Must come last, since it writes to the controls made above.
  FillControls();
}

void TfmFonts::FillControls() {
  cbUseSHXFonts->setChecked(DefaultUseSHXFonts);
  edSHXSearchPath->setText(QString::fromStdString(SHXSearchPaths));
  edSHXDefaultPath->setText(QString::fromStdString(SHXDefaultPath));
  edSHXDefaultFont->setText(QString::fromStdString(SHXDefaultFont));
  cbUseSHXFontsClick();
}

void TfmFonts::cbUseSHXFontsClick() {
  // The search goes through the panel's children at every depth, so labels, edits and browse
  // buttons are greyed together; the texts in them stay.
  for (QWidget* W : pnlPaths->findChildren<QWidget*>())
    W->setEnabled(cbUseSHXFonts->isChecked());
}

void TfmFonts::btnSearchPathClick() {
  std::string Paths = edSHXSearchPath->text().toStdString();
  // The edit takes the list only when the answer is true, so a cancelled edit leaves the typed
  // text.
  if (EditSearchPaths(Paths)) edSHXSearchPath->setText(QString::fromStdString(Paths));
}

void TfmFonts::btnDefaultPathClick() {
  std::string Folder;
  if (BrowseForFolder("", "", Folder)) edSHXDefaultPath->setText(QString::fromStdString(Folder));
}

void TfmFonts::btnOKClick() {
  // Stored whatever the check box says: the values typed before stay.
  DefaultUseSHXFonts = cbUseSHXFonts->isChecked();
  SHXSearchPaths = edSHXSearchPath->text().toStdString();
  SHXDefaultPath = edSHXDefaultPath->text().toStdString();
  SHXDefaultFont = edSHXDefaultFont->text().toStdString();
  if (FOptions) try {
      FOptions->WriteBool(SettingsSection, "Use SHX", DefaultUseSHXFonts);
      FOptions->WriteString(SettingsSection, "SHX search paths", SHXSearchPaths);
      FOptions->WriteString(SettingsSection, "SHX default path", SHXDefaultPath);
      FOptions->WriteString(SettingsSection, "SHX default font", SHXDefaultFont);
    } catch (const std::exception& E) {
      // The settings hold for this run all the same.
      ShowException(this, E.what());
    }
  // Reached after a failed write too, so the dialog still closes as accepted and ShowFontsDialog
  // answers true.
  accept();
}

bool ShowFontsDialog(TIniFile* AOptions, QWidget* AOwner) {
  TfmFonts Dialog(AOptions, AOwner);
  return Dialog.exec() == QDialog::Accepted;
}
