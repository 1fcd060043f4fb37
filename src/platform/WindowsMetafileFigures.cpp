// Figures of the classic metafile writer: curves flattened, lines and rings cut to 16 bits.
#include "platform/WindowsMetafileFigures.h"

#include "platform/DCFigure.h"

#include <algorithm>
#include <cmath>

namespace {

// Halvings of one curve at most: pieces a 65536th of it.
constexpr int WmfMaxCurveDepth = 16;

void FlattenWmfCubic(wmf::TFigRing& Ring, const double (&X)[4], const double (&Y)[4],
                     double Tolerance, int Depth) {
  // The control points' distance from the chord bounds the curve's.
  const double CX = X[3] - X[0], CY = Y[3] - Y[0], Chord = std::hypot(CX, CY);
  auto Off = [&](int I) {
    const double PX = X[I] - X[0], PY = Y[I] - Y[0];
    return Chord > 0 ? std::fabs(PX * CY - PY * CX) / Chord : std::hypot(PX, PY);
  };
  if (Depth >= WmfMaxCurveDepth || !(std::max(Off(1), Off(2)) > Tolerance)) {
    Ring.push_back({X[3], Y[3]});
    return;
  }
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  FlattenWmfCubic(Ring, L[0], L[1], Tolerance, Depth + 1);
  FlattenWmfCubic(Ring, R[0], R[1], Tolerance, Depth + 1);
}

// The part of the segment A-B inside the guard box; false when none is.
bool ClipWmfSegment(wmf::TFigPoint& A, wmf::TFigPoint& B) {
  using wmf::FigGuard;
  double T0, T1;
  if (!ClipToBox(A.X, A.Y, B.X, B.Y, -FigGuard, -FigGuard, FigGuard, FigGuard, T0, T1))
    return false;
  const wmf::TFigPoint From = A;
  const double DX = B.X - A.X, DY = B.Y - A.Y;
  if (T1 < 1) B = {From.X + T1 * DX, From.Y + T1 * DY};
  if (T0 > 0) A = {From.X + T0 * DX, From.Y + T0 * DY};
  return true;
}

} // namespace

void wmf::AppendFlatCubic(TFigRing& Ring, const TFigPoint& C1, const TFigPoint& C2,
                          const TFigPoint& End) {
  const TFigPoint Start = Ring.empty() ? C1 : Ring.back();
  if (Ring.empty()) Ring.push_back(Start);
  const double X[4] = {Start.X, C1.X, C2.X, End.X}, Y[4] = {Start.Y, C1.Y, C2.Y, End.Y};
  const auto [X0, X1] = std::minmax({X[0], X[1], X[2], X[3]});
  const auto [Y0, Y1] = std::minmax({Y[0], Y[1], Y[2], Y[3]});
  // A curve far larger than the picture needs no finer steps than a few thousand of it.
  const double Tolerance = std::max(0.25, std::hypot(X1 - X0, Y1 - Y0) / 4096);
  if (!std::isfinite(Tolerance)) {
    Ring.push_back(End);
    return;
  }
  FlattenWmfCubic(Ring, X, Y, Tolerance, 0);
}

std::vector<wmf::TFigRing> wmf::ClipPolylineToGuard(const TFigRing& Line) {
  std::vector<TFigRing> Runs;
  if (Line.size() == 1) {
    if (InsideGuard(Line[0])) Runs.push_back(Line);
    return Runs;
  }
  bool Open = false; // the last run goes on from the previous segment's end
  for (size_t I = 1; I < Line.size(); ++I) {
    TFigPoint A = Line[I - 1], B = Line[I];
    if (!ClipWmfSegment(A, B)) {
      Open = false;
      continue;
    }
    if (!Open || Runs.back().back() != A) Runs.push_back({A});
    Runs.back().push_back(B);
    // A run ends where the segment left the box.
    Open = B == Line[I];
  }
  return Runs;
}

wmf::TFigRing wmf::ClipRingToGuard(const TFigRing& Ring) {
  if (std::all_of(Ring.begin(), Ring.end(), InsideGuard)) return Ring;
  // One side of the box after the other: Side 0 left, 1 right, 2 top, 3 bottom.
  auto Inside = [](const TFigPoint& P, int Side) {
    switch (Side) {
    case 0:
      return P.X >= -FigGuard;
    case 1:
      return P.X <= FigGuard;
    case 2:
      return P.Y >= -FigGuard;
    default:
      return P.Y <= FigGuard;
    }
  };
  auto Cross = [](const TFigPoint& A, const TFigPoint& B, int Side) {
    const double Edge = Side == 0 || Side == 2 ? -FigGuard : FigGuard;
    if (Side < 2) {
      const double T = (Edge - A.X) / (B.X - A.X);
      return TFigPoint{Edge, A.Y + T * (B.Y - A.Y)};
    }
    const double T = (Edge - A.Y) / (B.Y - A.Y);
    return TFigPoint{A.X + T * (B.X - A.X), Edge};
  };
  TFigRing In = Ring, Out;
  for (int Side = 0; Side < 4 && !In.empty(); ++Side) {
    Out.clear();
    for (size_t I = 0; I < In.size(); ++I) {
      const TFigPoint& Cur = In[I];
      const TFigPoint& Prev = In[(I + In.size() - 1) % In.size()];
      const bool CurIn = Inside(Cur, Side), PrevIn = Inside(Prev, Side);
      if (CurIn != PrevIn) Out.push_back(Cross(Prev, Cur, Side));
      if (CurIn) Out.push_back(Cur);
    }
    std::swap(In, Out);
  }
  return In;
}
