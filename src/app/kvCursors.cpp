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

// 32 x 32 monochrome, hot spot (15, 15): the orbit's circular arrow, crossed by a horizontal line
// (about X), a vertical one (about Y), plain (about Z), or two crossed arrows (X and Y).
QCursor MakeOrbit(int ASlot) {
  QBitmap Shape(32, 32), Mask(32, 32);
  Shape.fill(Qt::color0);
  Mask.fill(Qt::color0);
  for (QBitmap* B : {&Shape, &Mask}) {
    QPainter P(B);
    P.setPen(QPen(Qt::color1, 1));
    const auto Arrow = [&P](const QRect& R) {
      P.drawArc(R, 30 * 16, 300 * 16);
      const QPoint Tip(R.right(), R.center().y() - R.height() / 4);
      P.drawLine(Tip, Tip + QPoint(-4, -1));
      P.drawLine(Tip, Tip + QPoint(1, -4));
    };
    if (ASlot == 4) {
      Arrow(QRect(5, 9, 20, 12));
      Arrow(QRect(9, 5, 12, 20));
    } else
      Arrow(QRect(7, 7, 16, 16));
    if (ASlot == 1) P.drawLine(2, 15, 28, 15);
    if (ASlot == 2) P.drawLine(15, 2, 15, 28);
  }
  return QCursor(Shape, Mask, 15, 15);
}

} // namespace

const QCursor& GetNavigatorCursor(int ASlot) {
  static const QCursor Orbit[4] = {MakeOrbit(1), MakeOrbit(2), MakeOrbit(3), MakeOrbit(4)};
  if (ASlot >= crOrbitX && ASlot <= crOrbitXY) return Orbit[ASlot - crOrbitX];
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
