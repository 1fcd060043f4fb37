#pragma once
// "Directories": an ordered list of folders searched for shape fonts, edited with add, replace,
// delete, reorder and clean-up commands. A list travels as one string, each folder followed by
// ";".
#include <QDialog>

#include <functional>
#include <string>

#include "foundation/kvSpecialFolders.h"
#include "platform/SettingScope.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfmPaths : public QDialog {
public:
  explicit TfmPaths(QWidget* AOwner = nullptr);

  // Rows from a path string: empty parts are dropped.
  void SetPaths(const std::string& APaths);
  // Every row followed by ";".
  std::string GetPaths() const;

  void edPathChange();
  void lbPathsClick();
  void btnBrowseClick();
  void btnAddClick();
  void btnReplaceClick();
  void btnDeleteClick();
  void btnDeleteInvalidClick();
  void btnUpClick();
  void btnDownClick();
  void btnAddExternalClick();

  QListWidget* lbPaths = nullptr;
  QLineEdit* edPath = nullptr;
  QPushButton *btnBrowse = nullptr, *btnReplace = nullptr, *btnAdd = nullptr, *btnDelete = nullptr,
              *btnDeleteInvalid = nullptr, *btnUp = nullptr, *btnDown = nullptr,
              *btnAddExternal = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

private:
  class TDelegate;
  void SetEditButtons(bool AEnabled);
  void MoveSelected(int ADelta);
  bool HasPath(const QString& APath) const;
};

// Runs the dialog on APaths; on "OK" APaths takes the edited list and the answer is True.
bool EditSearchPaths(std::string& APaths);

// Asks for a folder (file-system folders only); ARoot empty means the desktop. True when one was
// chosen, then APath holds it.
using TkvBrowseForFolderHook =
    std::function<bool(const std::string& ATitle, const std::string& ARoot, std::string& APath)>;
TkvBrowseForFolderHook SetBrowseForFolderHook(TkvBrowseForFolderHook AHook);
using TkvBrowseForFolderHookScope = TExchangeScope<SetBrowseForFolderHook>;
bool BrowseForFolder(const std::string& ATitle, const std::string& ARoot, std::string& APath);

// IsExistingFolder (the path names an existing folder) is the engine's.
