/*
 * Paints the toolbar pictures with QPainter on a transparent 24 by 24 pixmap and returns each as a
 * QIcon. MakeToolIcon prepares the pixmap and an antialiased painter, and its switch draws the
 * shapes, partly through helpers that set their own pen and brush. Variants of one picture share a
 * branch and test the enumerator again for the detail that differs. Coordinates are pixels from
 * the top left with y growing downwards, and later shapes cover earlier ones. Nothing is cached,
 * and as QPixmap needs it, the GUI application must exist before the first call.
 */
#include "app/kvAppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace {

// Sizes only the pixmap and the box of centred text; the other coordinates are literals for 24, so
// they have to change along with it.
constexpr int Side = 24;

// Both variants get the horizontal bar; APlus adds the upright, crossing it at (9.5, 9.5), the
// centre of the lens (3 + 13 / 2).
void DrawMagnifier(QPainter& P, bool APlus) {
  P.setPen(QPen(QColor(40, 40, 40), 2));
  P.setBrush(QColor(220, 235, 255));
  P.drawEllipse(QRectF(3, 3, 13, 13));
  P.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
  P.drawLine(QPointF(15, 15), QPointF(21, 21));
  P.setPen(QPen(QColor(20, 20, 120), 2));
  P.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
  if (APlus) P.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

void DrawArc(QPainter& P, bool ASplit) {
  P.setPen(QPen(QColor(20, 20, 120), 2));
  if (!ASplit) {
    // Qt counts arc angles in sixteenths of a degree: this is the upper half of an ellipse centred
    // on (12, 18) with radii 9 and 12.
    P.drawArc(QRectF(3, 6, 18, 24), 0, 180 * 16);
    return;
  }
  QPolygonF Poly;
  // Six points, 36 degrees apart, on the same half ellipse as the smooth arc: I = 0 gives (21, 18)
  // and I = 5 gives (3, 18). The sine is subtracted because y grows downwards.
  for (int I = 0; I <= 5; ++I) {
    const double A = M_PI * I / 5;
    Poly << QPointF(12 + 9 * std::cos(A), 18 - 12 * std::sin(A));
  }
  P.drawPolyline(Poly);
  P.setBrush(QColor(20, 20, 120));
  for (const QPointF& V : Poly)
    P.drawEllipse(V, 1.2, 1.2);
}

// Bold dark blue text centred on the icon.
void DrawIconText(QPainter& P, QFont AFont, int APixelSize, const char* AText) {
  AFont.setPixelSize(APixelSize);
  AFont.setBold(true);
  P.setFont(AFont);
  P.setPen(QColor(20, 20, 120));
  P.drawText(QRect(0, 0, Side, Side), Qt::AlignCenter, AText);
}

} // namespace

QIcon MakeToolIcon(TkvToolIcon AIcon) {
  QPixmap Pix(Side, Side);
  Pix.fill(Qt::transparent);
  QPainter P(&Pix);
  P.setRenderHint(QPainter::Antialiasing);
  // There is no default branch: an enumerator without a case comes back as a fully transparent
  // icon.
  switch (AIcon) {
  case TkvToolIcon::Open:
    P.setPen(QPen(QColor(120, 80, 10), 1.5));
    P.setBrush(QColor(250, 205, 90));
    P.drawPolygon(QPolygonF({{2, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 20}, {2, 20}}));
    P.setBrush(QColor(255, 225, 130));
    P.drawPolygon(QPolygonF({{4, 11}, {23, 11}, {20, 20}, {2, 20}}));
    break;
  case TkvToolIcon::Save:
    P.setPen(QPen(QColor(30, 40, 90), 1.5));
    P.setBrush(QColor(70, 100, 180));
    P.drawRect(QRectF(3.5, 3.5, 17, 17));
    P.setBrush(QColor(235, 235, 235));
    P.drawRect(QRectF(7.5, 3.5, 9, 6));
    P.drawRect(QRectF(6.5, 13.5, 11, 7));
    break;
  case TkvToolIcon::Print:
  case TkvToolIcon::Print1:
    P.setPen(QPen(QColor(60, 60, 60), 1.5));
    P.setBrush(Qt::white);
    P.drawRect(QRectF(6.5, 2.5, 11, 8));
    P.setBrush(QColor(170, 170, 170));
    // The body is painted after the upper sheet and before the lower one, so it hides the foot of
    // the first and lies behind the second.
    P.drawRect(QRectF(2.5, 9.5, 19, 9));
    P.setBrush(Qt::white);
    P.drawRect(QRectF(6.5, 15.5, 11, 6));
    if (AIcon == TkvToolIcon::Print1) {
      // DrawIconText centres on the whole icon; this label has to fit the 11 by 6 lower sheet, so
      // its font is set here.
      QFont F = P.font();
      F.setPixelSize(7);
      F.setBold(true);
      P.setFont(F);
      P.setPen(QColor(20, 20, 120));
      P.drawText(QRectF(6.5, 15.5, 11, 6), Qt::AlignCenter, "1:1");
    }
    break;
  case TkvToolIcon::ZoomIn:
  case TkvToolIcon::ZoomOut:
    DrawMagnifier(P, AIcon == TkvToolIcon::ZoomIn);
    break;
  case TkvToolIcon::RealSize:
    DrawIconText(P, P.font(), 11, "1:1");
    break;
  case TkvToolIcon::Fit:
    P.setPen(QPen(QColor(40, 40, 40), 1.5));
    P.drawRect(QRectF(2.5, 2.5, 19, 19));
    P.setPen(QPen(QColor(20, 20, 120), 2));
    P.drawLine(QPointF(7, 7), QPointF(17, 17));
    P.drawLine(QPointF(17, 7), QPointF(7, 17));
    break;
  case TkvToolIcon::Border:
    P.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::DashLine));
    P.drawRect(QRectF(2.5, 2.5, 19, 19));
    P.setPen(QPen(QColor(20, 20, 120), 2));
    P.drawRect(QRectF(7, 7, 10, 10));
    break;
  case TkvToolIcon::AllColor:
    P.setPen(QPen(QColor(220, 30, 30), 3));
    P.drawLine(4, 6, 20, 6);
    P.setPen(QPen(QColor(30, 160, 30), 3));
    P.drawLine(4, 12, 20, 12);
    P.setPen(QPen(QColor(30, 60, 220), 3));
    P.drawLine(4, 18, 20, 18);
    break;
  case TkvToolIcon::BlackWhite:
    P.setPen(QPen(Qt::black, 3));
    for (int Y : {6, 12, 18})
      P.drawLine(4, Y, 20, Y);
    break;
  case TkvToolIcon::WhiteBackground:
  case TkvToolIcon::BlackBackground:
    P.setPen(QPen(QColor(90, 90, 90), 1));
    P.setBrush(AIcon == TkvToolIcon::WhiteBackground ? Qt::white : Qt::black);
    // A pen 1 wide centred on 3.5 covers exactly 3 to 4, which keeps the frame sharp under
    // antialiasing.
    P.drawRect(QRectF(3.5, 3.5, 17, 17));
    break;
  case TkvToolIcon::ShowLineWeight:
    // The flat cap ends the line at 3 and 21; the default square cap would add half the pen's
    // width, 2.5, at both ends.
    P.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap));
    P.drawLine(3, 12, 21, 12);
    break;
  case TkvToolIcon::HideLineWeight:
    P.setPen(QPen(Qt::black, 1));
    P.drawLine(3, 12, 21, 12);
    break;
  case TkvToolIcon::SplittedArc:
  case TkvToolIcon::ArcNormal:
    DrawArc(P, AIcon == TkvToolIcon::SplittedArc);
    break;
  case TkvToolIcon::Axes3D:
    P.setPen(QPen(QColor(220, 30, 30), 2));
    P.drawLine(9, 15, 21, 15);
    P.setPen(QPen(QColor(30, 160, 30), 2));
    P.drawLine(9, 15, 9, 3);
    P.setPen(QPen(QColor(30, 60, 220), 2));
    P.drawLine(9, 15, 3, 21);
    break;
  case TkvToolIcon::Grid:
    P.setPen(QPen(QColor(110, 110, 110), 1));
    // V takes 3, 9, 15 and 21: four lines each way, three by three cells.
    for (int V = 3; V <= 21; V += 6) {
      P.drawLine(V, 3, V, 21);
      P.drawLine(3, V, 21, V);
    }
    break;
  case TkvToolIcon::Layers:
    P.setPen(QPen(QColor(40, 40, 40), 1));
    // Lowest sheet first, so that each higher one overlaps it: the sheets are 8 high but only 5
    // apart.
    for (const auto& [Y, Colour] :
         {std::pair{14.0, QColor(120, 170, 240)}, std::pair{9.0, QColor(140, 210, 140)},
          std::pair{4.0, QColor(250, 205, 90)}}) {
      P.setBrush(Colour);
      P.drawPolygon(QPolygonF({{12, Y}, {22, Y + 4}, {12, Y + 8}, {2, Y + 4}}));
    }
    break;
  case TkvToolIcon::Orbit3D:
    P.setPen(QPen(QColor(68, 160, 100), 1.5));
    P.drawEllipse(QRectF(3, 3, 18, 18));
    // The handles sit where the circle of radius 9 around (12, 12) meets its axes, at 3 and 21. No
    // brush is set, so they stay hollow.
    for (const QPointF& C : {QPointF(21, 12), QPointF(12, 3), QPointF(3, 12), QPointF(12, 21)})
      P.drawEllipse(C, 2.5, 2.5);
    break;
  case TkvToolIcon::Fonts:
    DrawIconText(P, QFont("Serif"), 18, "A");
    break;
  }
  return QIcon(Pix);
}
