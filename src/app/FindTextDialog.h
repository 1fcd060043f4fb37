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

  // Find: the search, through the window's guard.
  void Button1Click();
  void Button2Click();
  void reject() override;
  void rgSelectionClick();
  void rgSearchModeClick();
  // The chosen item of each radio group.
  int SelectionIndex() const;
  int SearchModeIndex() const;
  void SetSelectionIndex(int AIndex);
  void SetSearchModeIndex(int AIndex);

  QLineEdit* Edit1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;
  QButtonGroup *rgSelection = nullptr, *rgSearchMode = nullptr;

private:
  // Searches for the edit's text as the radio groups say, and reports what came of it.
  void Search();

  TFormMain* FOwner;
};
