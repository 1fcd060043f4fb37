#include "platform/DCFigure.h"

#include <cairo.h>

#include <algorithm>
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

void HalveCubic(const double (&X)[4], const double (&Y)[4], double (&L)[2][4], double (&R)[2][4]) {
  const double* C[2] = {X, Y};
  for (int K = 0; K < 2; ++K) {
    const double* P = C[K];
    const double P01 = (P[0] + P[1]) / 2, P12 = (P[1] + P[2]) / 2, P23 = (P[2] + P[3]) / 2;
    const double P012 = (P01 + P12) / 2, P123 = (P12 + P23) / 2, M = (P012 + P123) / 2;
    L[K][0] = P[0], L[K][1] = P01, L[K][2] = P012, L[K][3] = M;
    R[K][0] = M, R[K][1] = P123, R[K][2] = P23, R[K][3] = P[3];
  }
}

namespace {

struct TNear {
  cairo_t* Cr;
  double X0, Y0, X1, Y1; // device box within reach of the device
  double Small;          // extent below which a curve goes to cairo as it is
};

// The cubic from (X[0], Y[0]) through (X[1..3], Y[1..3]) in user space. Its control points bound
// it: wholly outside the reach of the device, its chord shows the same pixels (fill and stroke
// change only within the control hull). Large curves near the device are halved until small.
void AddCurve(const TNear& N, const double (&X)[4], const double (&Y)[4], int Depth) {
  double DX[4], DY[4];
  for (int I = 0; I < 4; ++I) {
    DX[I] = X[I], DY[I] = Y[I];
    cairo_user_to_device(N.Cr, &DX[I], &DY[I]);
  }
  const auto [MinX, MaxX] = std::minmax({DX[0], DX[1], DX[2], DX[3]});
  const auto [MinY, MaxY] = std::minmax({DY[0], DY[1], DY[2], DY[3]});
  if (MaxX < N.X0 || MinX > N.X1 || MaxY < N.Y0 || MinY > N.Y1) {
    cairo_line_to(N.Cr, X[3], Y[3]);
    return;
  }
  if (Depth >= 48 || (MaxX - MinX <= N.Small && MaxY - MinY <= N.Small)) {
    cairo_curve_to(N.Cr, X[1], Y[1], X[2], Y[2], X[3], Y[3]);
    return;
  }
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  AddCurve(N, L[0], L[1], Depth + 1);
  AddCurve(N, R[0], R[1], Depth + 1);
}

} // namespace

void TFigure::Replay(cairo_t* Cr, int32_t W, int32_t H, double Margin) const {
  // Pieces a thirty-second of the reach in size: a few dozen per pass near the device.
  const TNear Near{Cr,         -Margin,    -Margin,
                   W + Margin, H + Margin, std::max(65536.0, (double(W) + H + 2 * Margin) / 32)};
  const bool Simplify = std::isfinite(Margin);
  const double* p = Pts.data();
  double CX = 0, CY = 0, SX = 0, SY = 0; // current point, start of the sub-path
  for (TOp op : Ops) {
    switch (op) {
    case opMove:
      cairo_move_to(Cr, p[0], p[1]);
      CX = SX = p[0], CY = SY = p[1];
      p += 2;
      break;
    case opLine:
      cairo_line_to(Cr, p[0], p[1]);
      CX = p[0], CY = p[1];
      p += 2;
      break;
    case opCurve: {
      const double X[4] = {CX, p[0], p[2], p[4]}, Y[4] = {CY, p[1], p[3], p[5]};
      if (Simplify)
        AddCurve(Near, X, Y, 0);
      else
        cairo_curve_to(Cr, p[0], p[1], p[2], p[3], p[4], p[5]);
      CX = p[4], CY = p[5];
      p += 6;
      break;
    }
    case opClose:
      cairo_close_path(Cr);
      CX = SX, CY = SY;
      break;
    }
  }
}
