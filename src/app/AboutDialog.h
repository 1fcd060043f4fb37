#pragma once
// The about box: a picture with the product's name, its version, a notice with the year and a
// link to the web page.
#include <QDate>
#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;

// "Version " and the four parts of the program's version joined by "."; empty when the program
// carries no version.
void GetVersionText(std::string& S);

class TFormAbout : public QDialog {
public:
  // AToday stands for the system date.
  explicit TFormAbout(QWidget* AOwner, QDate AToday = QDate::currentDate());

  void FormCreate(QDate AToday);
  void FormShow();
  void Image1Click();
  void Label4Click();

  QLabel* Image1 = nullptr;
  QLabel *Label1 = nullptr, *LabelVersion = nullptr, *LabelCopy = nullptr, *Label4 = nullptr;
  uint16_t CurrYear = 0, CurrMonth = 0, CurrDay = 0;

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
