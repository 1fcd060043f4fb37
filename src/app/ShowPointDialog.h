#pragma once
// "Show point": the user types a drawing point and a scale in percent, and the view centres that
// point at that scale; the dialog stays open for the next point.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TForm2 : public QDialog {
public:
  explicit TForm2(QWidget* AOwner);

  void FormShow();
  void Button1Click();
  void Button2Click();

  QLineEdit *edtCoordX = nullptr, *edtCoordY = nullptr, *edtCoordZ = nullptr,
            *edtScale = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // Typing: "," and the system's decimal separator become "."; other characters than digits,
  // signs, "." and the exponent letters are dropped.
  bool EditKeyPress(QLineEdit* AEdit, QKeyEvent* AKey);
  // Any change of the text: "," and the system's decimal separator become ".", the caret stays.
  void EditChange(QLineEdit* AEdit);
};
