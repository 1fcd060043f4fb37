#include "platform/DCFigure.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

void TFigure::MoveTo(double X, double Y) {
  Ops.push_back(opMove);
  Pts.insert(Pts.end(), {X, Y});
}

void TFigure::LineTo(double X, double Y) {
  if (Ops.empty()) return MoveTo(X, Y);
  Ops.push_back(opLine);
  Pts.insert(Pts.end(), {X, Y});
}

void TFigure::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  if (Ops.empty()) MoveTo(X1, Y1);
  Ops.push_back(opCurve);
  Pts.insert(Pts.end(), {X1, Y1, X2, Y2, X3, Y3});
}

void TFigure::Close() {
  if (!Ops.empty() && Ops.back() != opClose) Ops.push_back(opClose);
}

void TFigure::Append(const TFigure& Other) {
  Ops.insert(Ops.end(), Other.Ops.begin(), Other.Ops.end());
  Pts.insert(Pts.end(), Other.Pts.begin(), Other.Pts.end());
}

void TFigure::AddEllipseArc(double CX, double CY, double RX, double RY, double A0, double A1,
                            bool Move) {
  double sweep = A1 - A0;
  int n = std::max(1, int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  double step = sweep / n;
  // Control distance of a cubic that follows a circular arc of this step.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double x0 = CX + RX * std::cos(A0), y0 = CY + RY * std::sin(A0);
  if (Move || Ops.empty())
    MoveTo(x0, y0);
  else
    LineTo(x0, y0);
  double a = A0;
  for (int i = 0; i < n; ++i) {
    double b = a + step;
    double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    CurveTo(CX + RX * (ca - k * sa), CY + RY * (sa + k * ca), CX + RX * (cb + k * sb),
            CY + RY * (sb - k * cb), CX + RX * cb, CY + RY * sb);
    a = b;
  }
}

void TFigure::AddPolygon(const double* XY, size_t Count) {
  for (size_t i = 0; i < Count; ++i)
    i == 0 ? MoveTo(XY[0], XY[1]) : LineTo(XY[2 * i], XY[2 * i + 1]);
  if (Count) Close();
}

void TFigure::Replay(cairo_t* Cr) const {
  const double* p = Pts.data();
  for (TOp op : Ops) {
    switch (op) {
    case opMove:
      cairo_move_to(Cr, p[0], p[1]);
      p += 2;
      break;
    case opLine:
      cairo_line_to(Cr, p[0], p[1]);
      p += 2;
      break;
    case opCurve:
      cairo_curve_to(Cr, p[0], p[1], p[2], p[3], p[4], p[5]);
      p += 6;
      break;
    case opClose:
      cairo_close_path(Cr);
      break;
    }
  }
}
