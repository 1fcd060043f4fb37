#pragma once
// "Find text": the text to search for in the model layout, how the finds are marked (nothing, a
// red rectangle added to the drawing, a red ellipse over the view) and whether the first or every
// match is taken.
#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFormMain;

class TForm3 : public QDialog {
public:
  explicit TForm3(TFormMain* AOwner);

  // Find: asks for the search, through the window's guard; nothing while one is asked for.
  void Button1Click();
  void Button2Click();
  // Esc, Cancel and the dialog's close: while a search is asked for they stop it, and the dialog
  // stays for the answer.
  void reject() override;
  void rgSelectionClick();
  void rgSearchModeClick();
  // The chosen item of each radio group.
  int SelectionIndex() const;
  int SearchModeIndex() const;
  void SetSelectionIndex(int AIndex);
  void SetSearchModeIndex(int AIndex);
  // A search was asked for and has not ended: it waits for a draw's end, or runs.
  bool IsSearchAsked() const { return FAsked; }

  QLineEdit* Edit1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;
  QButtonGroup *rgSelection = nullptr, *rgSearchMode = nullptr;

private:
  struct TAsked;
  // Searches for the edit's text as the radio groups say, and reports what came of it.
  void Search();
  // The dialog while a search is asked for (AOn) or after.
  void ShowSearching(bool AOn);

  TFormMain* FOwner;
  bool FAsked = false, FRunning = false, FStopAsked = false;
};
