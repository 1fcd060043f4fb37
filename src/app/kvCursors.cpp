#include "app/kvCursors.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// 32 x 32, hot spot (8, 8): a white open hand with a black outline, fingers up.
QCursor MakeHandFlat() {
  QPixmap Pix(32, 32);
  Pix.fill(Qt::transparent);
  QPainter P(&Pix);
  P.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath Hand;
  Hand.addRoundedRect(QRectF(6, 13, 16, 13), 4, 4); // palm
  const double FingerX[] = {6, 10, 14, 18};
  const double FingerTop[] = {6, 3, 4, 7};
  for (int i = 0; i < 4; ++i)
    Hand.addRoundedRect(QRectF(FingerX[i], FingerTop[i], 4, 18 - FingerTop[i]), 2, 2);
  QPainterPath Thumb;
  Thumb.moveTo(21, 19);
  Thumb.lineTo(26, 13);
  Thumb.lineTo(28, 15);
  Thumb.lineTo(22, 24);
  Thumb.closeSubpath();
  Hand = Hand.united(Thumb).simplified();
  P.setPen(QPen(Qt::black, 1));
  P.setBrush(Qt::white);
  P.drawPath(Hand);
  P.end();
  return QCursor(Pix, 8, 8);
}

// 32 x 32 monochrome, hot spot (15, 15): a thin cross-hair with a hollow 5 x 5 square.
QCursor MakeCross() {
  QBitmap Shape(32, 32), Mask(32, 32);
  Shape.fill(Qt::color0);
  Mask.fill(Qt::color0);
  for (QBitmap* B : {&Shape, &Mask}) {
    QPainter P(B);
    P.setPen(Qt::color1);
    P.drawLine(15, 0, 15, 12);
    P.drawLine(15, 18, 15, 30);
    P.drawLine(0, 15, 12, 15);
    P.drawLine(18, 15, 30, 15);
    P.drawRect(13, 13, 4, 4);
  }
  return QCursor(Shape, Mask, 15, 15);
}

} // namespace

const QCursor& GetNavigatorCursor(int ASlot) {
  static const QCursor HandFlat = MakeHandFlat();
  static const QCursor Cross = MakeCross();
  static const QCursor Arrow(Qt::ArrowCursor);
  switch (ASlot) {
  case crHandFlat:
    return HandFlat;
  case crCross:
    return Cross;
  default:
    return Arrow;
  }
}
