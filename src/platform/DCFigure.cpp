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

bool ClipToBox(double AX, double AY, double BX, double BY, double X0, double Y0, double X1,
               double Y1, double& T0, double& T1) {
  T0 = 0, T1 = 1;
  const double DX = BX - AX, DY = BY - AY;
  const double P[4] = {-DX, DX, -DY, DY};
  const double Q[4] = {AX - X0, X1 - AX, AY - Y0, Y1 - AY};
  for (int I = 0; I < 4; ++I) {
    if (!std::isfinite(P[I]) || !std::isfinite(Q[I])) return false;
    if (P[I] == 0) {
      if (Q[I] < 0) return false;
      continue;
    }
    const double R = Q[I] / P[I];
    if (P[I] < 0)
      T0 = std::max(T0, R);
    else
      T1 = std::min(T1, R);
  }
  return T0 <= T1;
}

namespace {

// Halvings of one curve at most when flattening: pieces a 65536th of it.
constexpr int kMaxFlatDepth = 16;

void FlattenCubic(cairo_t* Cr, const double (&X)[4], const double (&Y)[4], double Tolerance,
                  double Relative, int Depth) {
  double DX[4], DY[4];
  for (int I = 0; I < 4; ++I) {
    DX[I] = X[I], DY[I] = Y[I];
    cairo_user_to_device(Cr, &DX[I], &DY[I]);
  }
  if (Depth == 0 && Relative > 0) {
    const auto [X0, X1] = std::minmax({DX[0], DX[1], DX[2], DX[3]});
    const auto [Y0, Y1] = std::minmax({DY[0], DY[1], DY[2], DY[3]});
    Tolerance = std::max(Tolerance, Relative * std::hypot(X1 - X0, Y1 - Y0));
  }
  // The control points' distance from the chord bounds the curve's.
  const double CX = DX[3] - DX[0], CY = DY[3] - DY[0], Chord = std::hypot(CX, CY);
  auto Off = [&](int I) {
    const double PX = DX[I] - DX[0], PY = DY[I] - DY[0];
    return Chord > 0 ? std::fabs(PX * CY - PY * CX) / Chord : std::hypot(PX, PY);
  };
  const double Flatness = std::max(Off(1), Off(2));
  if (Depth >= kMaxFlatDepth || !(Flatness > Tolerance)) {
    cairo_line_to(Cr, X[3], Y[3]);
    return;
  }
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  FlattenCubic(Cr, L[0], L[1], Tolerance, Relative, Depth + 1);
  FlattenCubic(Cr, R[0], R[1], Tolerance, Relative, Depth + 1);
}

// Lines into the path of Cr, clipped to the box within kPathRange of the W x H device, one side
// after the other (Sutherland-Hodgman): the parts outside become lines along the box's sides,
// which a fill sees as the same polygon within the box and a stroke cannot show. Points given in
// user space; the clipping runs on the device.
class TRangeClip {
public:
  TRangeClip(cairo_t* Cr, int32_t W, int32_t H)
      : FCr(Cr), FBox{-kPathRange, -kPathRange, W + kPathRange, H + kPathRange} {
    cairo_get_matrix(Cr, &FMatrix);
  }

  void MoveTo(double X, double Y) { Begin(0, Point(X, Y)); }
  void LineTo(double X, double Y) {
    const TPt P = Point(X, Y);
    // The common case: a line within range, from a point within range.
    if (FStage[3].Started && AllInside(FStage[0].Prev) && AllInside(P)) {
      cairo_line_to(FCr, X, Y);
      for (TStage& S : FStage)
        S.Prev = P;
      return;
    }
    To(0, P);
  }
  void Close() { Close(0); }
  // Where a curve that lies within the box ends, its path added to cairo by the caller; false
  // (and nothing done) when the current point or the curve's end lies outside.
  bool CurveEnd(double X, double Y) {
    const TPt P = Point(X, Y);
    if (!FStage[0].Started || !AllInside(FStage[0].Prev) || !AllInside(P)) return false;
    for (TStage& S : FStage)
      S.Prev = P;
    return true;
  }

private:
  struct TPt {
    double DX, DY, UX, UY; // device and user coordinates
  };
  struct TStage {
    TPt First{}, Prev{};
    bool PrevIn = false, Started = false, Open = false;
  };

  TPt Point(double X, double Y) const {
    TPt P{X, Y, X, Y};
    cairo_matrix_transform_point(&FMatrix, &P.DX, &P.DY);
    return P;
  }
  // Side K of the box: left, top, right, bottom.
  bool In(int K, const TPt& P) const {
    switch (K) {
    case 0:
      return P.DX >= FBox[0];
    case 1:
      return P.DY >= FBox[1];
    case 2:
      return P.DX <= FBox[2];
    default:
      return P.DY <= FBox[3];
    }
  }
  bool AllInside(const TPt& P) const { return In(0, P) && In(1, P) && In(2, P) && In(3, P); }
  TPt Cross(int K, const TPt& A, const TPt& B) const {
    const bool Vertical = K % 2 == 0;
    const double From = Vertical ? A.DX : A.DY, To = Vertical ? B.DX : B.DY;
    const double T = std::clamp((FBox[K] - From) / (To - From), 0.0, 1.0);
    TPt P{A.DX + (B.DX - A.DX) * T, A.DY + (B.DY - A.DY) * T, A.UX + (B.UX - A.UX) * T,
          A.UY + (B.UY - A.UY) * T};
    (Vertical ? P.DX : P.DY) = FBox[K];
    return P;
  }

  void Begin(int K, const TPt& P) {
    if (K == 4) {
      cairo_move_to(FCr, P.UX, P.UY);
      return;
    }
    TStage& S = FStage[K];
    S.First = S.Prev = P;
    S.PrevIn = S.Started = In(K, P);
    S.Open = true;
    if (S.Started) Begin(K + 1, P);
  }
  void Emit(int K, const TPt& P) {
    TStage& S = FStage[K];
    if (S.Started) {
      To(K + 1, P);
    } else {
      S.Started = true;
      Begin(K + 1, P);
    }
  }
  void To(int K, const TPt& P) {
    if (K == 4) {
      cairo_line_to(FCr, P.UX, P.UY);
      return;
    }
    TStage& S = FStage[K];
    if (!S.Open) return Begin(K, P);
    const bool InNow = In(K, P);
    if (S.PrevIn != InNow) Emit(K, Cross(K, S.Prev, P));
    if (InNow) Emit(K, P);
    S.Prev = P, S.PrevIn = InNow;
  }
  void Close(int K) {
    if (K == 4) {
      cairo_close_path(FCr);
      return;
    }
    TStage& S = FStage[K];
    if (!S.Open) return;
    To(K, S.First);
    if (S.Started) Close(K + 1);
    // What follows a close starts where the sub-path did.
    S.Prev = S.First;
    S.PrevIn = S.Started = In(K, S.First);
    if (S.Started) Begin(K + 1, S.First);
  }

  cairo_t* FCr;
  cairo_matrix_t FMatrix; // user to device
  double FBox[4];
  TStage FStage[4];
};

struct TNear {
  cairo_t* Cr;
  TRangeClip* Clip;
  double X0, Y0, X1, Y1; // device box within reach of the device
  double Small;          // extent below which a curve goes to cairo as it is
  double Flatten;        // > 0: curves go as lines within this many device pixels
};

void AddCubic(cairo_t* Cr, const double (&X)[4], const double (&Y)[4], double Flatten) {
  if (Flatten > 0)
    AddFlatCubic(Cr, X, Y, Flatten);
  else
    cairo_curve_to(Cr, X[1], Y[1], X[2], Y[2], X[3], Y[3]);
}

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
    N.Clip->LineTo(X[3], Y[3]);
    return;
  }
  if (Depth >= 48 || (MaxX - MinX <= N.Small && MaxY - MinY <= N.Small)) {
    // Near the device a curve lies within range; were it not, its chord stands in.
    if (N.Clip->CurveEnd(X[3], Y[3]))
      AddCubic(N.Cr, X, Y, N.Flatten);
    else
      N.Clip->LineTo(X[3], Y[3]);
    return;
  }
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  AddCurve(N, L[0], L[1], Depth + 1);
  AddCurve(N, R[0], R[1], Depth + 1);
}

} // namespace

void AddFlatCubic(cairo_t* Cr, const double (&X)[4], const double (&Y)[4], double Tolerance,
                  double Relative) {
  FlattenCubic(Cr, X, Y, Tolerance, Relative, 0);
}

void TFigure::Replay(cairo_t* Cr, int32_t W, int32_t H, double Margin, double Flatten) const {
  TRangeClip Clip(Cr, W, H);
  // Pieces a thirty-second of the reach in size: a few dozen per pass near the device.
  const double M = std::min(Margin, kPathRange / 2);
  const TNear Near{
      Cr, &Clip, -M, -M, W + M, H + M, std::max(65536.0, (double(W) + H + 2 * M) / 32), Flatten};
  const double* p = Pts.data();
  double CX = 0, CY = 0, SX = 0, SY = 0; // current point, start of the sub-path
  for (TOp op : Ops) {
    switch (op) {
    case opMove:
      Clip.MoveTo(p[0], p[1]);
      CX = SX = p[0], CY = SY = p[1];
      p += 2;
      break;
    case opLine:
      Clip.LineTo(p[0], p[1]);
      CX = p[0], CY = p[1];
      p += 2;
      break;
    case opCurve: {
      const double X[4] = {CX, p[0], p[2], p[4]}, Y[4] = {CY, p[1], p[3], p[5]};
      AddCurve(Near, X, Y, 0);
      CX = p[4], CY = p[5];
      p += 6;
      break;
    }
    case opClose:
      Clip.Close();
      CX = SX, CY = SY;
      break;
    }
  }
}
