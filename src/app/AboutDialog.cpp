#include "app/AboutDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QUrl>

#include <cmath>

#include "app/kvAppDialogs.h"

namespace {

constexpr int Width = 664, Height = 442;

#ifndef KV_HOME_PAGE
#define KV_HOME_PAGE ""
#endif

// A drawing sheet: a blueprint grid with a few parts of a machine drawing.
QPixmap AboutPicture() {
  QPixmap Pix(Width, Height);
  Pix.fill(QColor(18, 52, 96));
  QPainter P(&Pix);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(QColor(40, 84, 136), 1));
  for (int X = 0; X < Width; X += 16) P.drawLine(X, 0, X, Height);
  for (int Y = 0; Y < Height; Y += 16) P.drawLine(0, Y, Width, Y);
  P.setPen(QPen(QColor(200, 225, 255), 2));
  P.setBrush(Qt::NoBrush);
  const QPointF C(430, 220);
  P.drawEllipse(C, 120, 120);
  P.drawEllipse(C, 46, 46);
  // Six holes at steps of 60 degrees on a circle of radius 84. With their radius of 12 they cover
  // 72 to 96, between the inner circle of 46 and the outer one of 120.
  for (int I = 0; I < 6; ++I) {
    const double A = I * M_PI / 3;
    P.drawEllipse(C + QPointF(84 * std::cos(A), 84 * std::sin(A)), 12, 12);
  }
  P.setPen(QPen(QColor(200, 225, 255), 1, Qt::DashDotLine));
  P.drawLine(QPointF(280, 220), QPointF(580, 220));
  P.drawLine(QPointF(430, 70), QPointF(430, 370));
  // The dimension line runs from 310 to 550, the 240 units of the outer circle's diameter.
  P.setPen(QPen(QColor(255, 210, 120), 1));
  P.drawLine(QPointF(310, 380), QPointF(550, 380));
  P.drawLine(QPointF(310, 372), QPointF(310, 388));
  P.drawLine(QPointF(550, 372), QPointF(550, 388));
  return Pix;
}

} // namespace

void GetVersionText(std::string& S) {
  S.clear();
  const QStringList Parts =
      QCoreApplication::applicationVersion().split('.', Qt::SkipEmptyParts);
  if (Parts.isEmpty()) return;
  QStringList Four;
  for (int I = 0; I < 4; ++I) Four << QString::number(I < Parts.size() ? Parts[I].toUShort() : 0);
  S = "Version " + Four.join('.').toStdString();
}

TFormAbout::TFormAbout(QWidget* AOwner, QDate AToday) : QDialog(AOwner) {
  setWindowTitle("About");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(Width, Height);
  QFont F("Tahoma");
  setFont(F);
  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, Width, Height);
  Image1->setPixmap(AboutPicture());
  Image1->setScaledContents(true);
  Image1->setCursor(Qt::CrossCursor);
  Image1->installEventFilter(this);
  const auto AddLabel = [this](int X, int Y, const QString& AText) {
    auto* L = new QLabel(AText, this);
    QFont Bold = font();
    Bold.setBold(true);
    L->setFont(Bold);
    L->setStyleSheet("color: white;");
    L->move(X, Y);
    return L;
  };
  Label1 = AddLabel(16, 14, AppTitle);
  LabelVersion = AddLabel(16, 34, {});
  LabelCopy = AddLabel(16, 54, {});
  Label4 = AddLabel(240, 418, "Vorel softwares website");
  QFont Link = Label4->font();
  Link.setPointSize(13);
  Label4->setFont(Link);
  // Replaces the white that AddLabel has set.
  Label4->setStyleSheet(
      QString("color: %1;").arg(palette().color(QPalette::HighlightedText).name()));
  Label4->setCursor(Qt::PointingHandCursor);
  Label4->installEventFilter(this);
  // Must follow the creation of LabelCopy, whose text it sets.
  FormCreate(AToday);
  for (QLabel* L : {Label1, LabelVersion, LabelCopy, Label4}) L->adjustSize();
}

void TFormAbout::FormCreate(QDate AToday) {
  CurrYear = uint16_t(AToday.year());
  CurrMonth = uint16_t(AToday.month());
  CurrDay = uint16_t(AToday.day());
  // The year does not go below 2018, even with a clock set to 1970 or an invalid date, whose year
  // is 0.
  const int Year = CurrYear < 2018 ? 2018 : CurrYear;
  LabelCopy->setText(QString("Copyright \u00A9 %1 the Vistrel developers").arg(Year));
  LabelCopy->adjustSize();
}

void TFormAbout::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TFormAbout::FormShow() {
  std::string S;
  GetVersionText(S);
  LabelVersion->setText(QString::fromStdString(S));
  LabelVersion->adjustSize();
}

// Acts on the release of whichever mouse button was pressed. Returning true ends the event here,
// so the label itself does not get it.
bool TFormAbout::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonRelease) {
    if (Watched == Image1) {
      Image1Click();
      return true;
    }
    if (Watched == Label4) {
      Label4Click();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TFormAbout::Image1Click() {
  accept();
}

void TFormAbout::Label4Click() {
  QDesktopServices::openUrl(QUrl(KV_HOME_PAGE));
}
