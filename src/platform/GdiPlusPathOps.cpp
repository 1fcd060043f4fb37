// Reshaping paths in the vector graphics stand-in: widening by a pen, outlining and warping.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cmath>

using namespace gpi;

namespace {
using TPt = std::pair<double, double>;

// Appends a closed figure turning counter-clockwise (positive area in y-down coordinates
// reads clockwise on screen; what matters is that all figures turn the same way), so that the
// winding rule fills their union.
void AddFigure(TNativePath& Out, std::vector<TPt> P) {
  if (P.size() < 3) return;
  double A = 0;
  for (size_t i = 0; i < P.size(); ++i) {
    auto [X0, Y0] = P[i];
    auto [X1, Y1] = P[(i + 1) % P.size()];
    A += X0 * Y1 - X1 * Y0;
  }
  if (A == 0) return;
  if (A < 0) std::reverse(P.begin(), P.end());
  Out.StartNew = true;
  for (auto [X, Y] : P)
    AppendPoint(Out, float(X), float(Y), PathPointTypeLine);
  GdipClosePathFigure(&Out);
}

std::vector<TPt> Disc(double X, double Y, double R) {
  std::vector<TPt> P;
  int N = std::clamp(int(std::ceil(R * 2)), 8, 64);
  for (int i = 0; i < N; ++i) {
    double T = 2 * M_PI * i / N;
    P.emplace_back(X + R * std::cos(T), Y + R * std::sin(T));
  }
  return P;
}

// (Ux, Uy) points out of the line at End; H is the half width.
void AddCap(TNativePath& Out, int32_t Cap, TPt End, double Ux, double Uy, double H) {
  const double X = End.first, Y = End.second;
  auto At = [&](double Across, double Along) {
    return TPt{X - Uy * Across + Ux * Along, Y + Ux * Across + Uy * Along};
  };
  // Anchors are drawn bigger than the line and centred on its end.
  double A = std::max(2.0, 2 * H);
  switch (Cap) {
  case LineCapSquare:
    AddFigure(Out, {At(H, 0), At(H, H), At(-H, H), At(-H, 0)});
    break;
  case LineCapRound:
    AddFigure(Out, Disc(X, Y, H));
    break;
  case LineCapTriangle:
    AddFigure(Out, {At(H, 0), At(0, H), At(-H, 0)});
    break;
  case LineCapSquareAnchor:
    AddFigure(Out, {At(A * 0.75, -A * 0.75), At(A * 0.75, A * 0.75), At(-A * 0.75, A * 0.75),
                    At(-A * 0.75, -A * 0.75)});
    break;
  case LineCapRoundAnchor:
    AddFigure(Out, Disc(X, Y, A));
    break;
  case LineCapDiamondAnchor:
    AddFigure(Out, {At(0, -A), At(A, 0), At(0, A), At(-A, 0)});
    break;
  case LineCapArrowAnchor:
    AddFigure(Out, {At(0, 0), At(A, -2 * A), At(-A, -2 * A)});
    break;
  default:
    break;
  }
}

void AddJoin(TNativePath& Out, const TNativePen& Pen, TPt V, double Ax, double Ay, double Bx,
             double By, double H) {
  auto [X, Y] = V;
  if (Pen.Join == LineJoinRound) {
    AddFigure(Out, Disc(X, Y, H));
    return;
  }
  // Normals of the incoming (A) and outgoing (B) directions; the wedge sits on the outer side.
  double Cross = Ax * By - Ay * Bx;
  double S = Cross > 0 ? -1 : 1;
  TPt P1{X - Ay * H * S, Y + Ax * H * S}, P2{X - By * H * S, Y + Bx * H * S};
  if (Pen.Join == LineJoinMiter || Pen.Join == LineJoinMiterClipped) {
    double Mx = -Ay * S - By * S, My = Ax * S + Bx * S, L = std::hypot(Mx, My);
    double CosHalf = L / 2;
    if (L > 1e-9 && CosHalf > 1e-9 && 1 / CosHalf <= Pen.MiterLimit) {
      double D = H / CosHalf;
      AddFigure(Out, {{X, Y}, P1, {X + Mx / L * D, Y + My / L * D}, P2});
      return;
    }
  }
  AddFigure(Out, {{X, Y}, P1, P2});
}
} // namespace

namespace {
// A custom cap's figures sit in a frame at the line's end: x across the line, y along it
// outwards, one unit being the pen's width times the cap's scale.
void AddCustomCap(TNativePath& Out, const TNativeCap& Cap, TPt End, double Ux, double Uy,
                  double W) {
  double S = W * Cap.WidthScale;
  TAffine F{-Uy * S, Ux * S, Ux * S, Uy * S, End.first, End.second};
  TNativePath Fill = Cap.FillPath;
  for (auto& Poly : Flatten(Fill, F, 0.1))
    AddFigure(Out, Poly.Points);
  if (!Cap.StrokePath.Points.empty()) {
    TNativePen Thin;
    Thin.Width = float(W);
    Thin.Join = Cap.Join;
    Thin.StartCap = Cap.StartCap, Thin.EndCap = Cap.EndCap;
    TNativePath Stroke = Cap.StrokePath;
    TNativeMatrix M = FromAffine(F);
    GdipTransformPath(&Stroke, &M);
    TNativePath Band = WidenPath(Stroke, Thin, TAffine{}, 0.25);
    for (size_t i = 0; i < Band.Points.size(); ++i) {
      Out.StartNew = Band.Types[i] == PathPointTypeStart ? true : Out.StartNew;
      AppendPoint(Out, Band.Points[i].X, Band.Points[i].Y, Band.Types[i]);
    }
  }
}
} // namespace

namespace gpi {
bool NeedsWidening(const TNativePen& Pen) {
  auto Plain = [](int32_t C) {
    return C == LineCapFlat || C == LineCapSquare || C == LineCapRound;
  };
  TAffine T = ToAffine(Pen.Transform);
  bool Identity = T.A == 1 && T.B == 0 && T.C == 0 && T.D == 1;
  return Pen.StartCap != Pen.EndCap || !Plain(Pen.StartCap) || !Plain(Pen.EndCap) ||
         !Pen.Compound.empty() || !Identity || Pen.CustomStart || Pen.CustomEnd;
}

namespace {
struct TPiece {
  std::vector<TPt> Points;
  bool Closed = false;
  bool LineStart = true, LineEnd = true; // ends of the line (not of a dash)
  bool Body = true;                      // false: only the line's cap at a gap
};

// A stub along the first (or last) segment that carries only the line's cap.
TPiece CapStub(const std::vector<TPt>& P, bool AtStart) {
  TPt A = AtStart ? P[0] : P[P.size() - 1], B = AtStart ? P[1] : P[P.size() - 2];
  TPt Near{A.first + (B.first - A.first) * 1e-3, A.second + (B.second - A.second) * 1e-3};
  TPiece S;
  S.Points = AtStart ? std::vector<TPt>{A, Near} : std::vector<TPt>{Near, A};
  S.LineStart = AtStart, S.LineEnd = !AtStart, S.Body = false;
  return S;
}

// The "on" stretches of a dash pattern along each figure, as open pieces.
std::vector<TPiece> Dashed(std::vector<TPiece> Figures, const TNativePen& Pen) {
  double Unit = std::max(1.0, double(Pen.Width));
  std::vector<double> D;
  double Period = 0;
  for (float V : Pen.DashArray)
    D.push_back(V * Unit), Period += V * Unit;
  if (D.empty() || !(Period > 0)) return Figures;
  std::vector<TPiece> Out;
  for (auto& F : Figures) {
    auto P = F.Points;
    if (F.Closed && P.size() > 2) P.push_back(P.front());
    double Pos = std::fmod(std::max(0.0, double(Pen.DashOffset) * Unit), Period);
    size_t k = 0;
    while (Pos >= D[k])
      Pos -= D[k], k = (k + 1) % D.size();
    double Left = D[k] - Pos; // of the current dash or gap
    bool On = k % 2 == 0, First = On;
    TPiece Cur;
    if (On) Cur.Points.push_back(P.front());
    if (!On && !F.Closed) Out.push_back(CapStub(P, true));
    for (size_t i = 0; i + 1 < P.size(); ++i) {
      auto [X0, Y0] = P[i];
      auto [X1, Y1] = P[i + 1];
      double L = std::hypot(X1 - X0, Y1 - Y0), Done = 0;
      // Dashes shorter than a hundredth of a pixel would never end.
      size_t Guard = 0;
      while (L - Done > Left && Guard++ < 100000) {
        Done += Left;
        TPt At{X0 + (X1 - X0) * Done / L, Y0 + (Y1 - Y0) * Done / L};
        if (On) {
          Cur.Points.push_back(At);
          Cur.LineStart = First, Cur.LineEnd = false;
          Out.push_back(std::move(Cur));
          Cur = TPiece{};
          First = false;
        } else {
          Cur.Points = {At};
        }
        On = !On;
        k = (k + 1) % D.size();
        Left = std::max(D[k], 0.01);
      }
      Left -= L - Done;
      if (On) Cur.Points.push_back(P[i + 1]);
    }
    if (On && Cur.Points.size() > 1) {
      Cur.LineStart = First, Cur.LineEnd = true;
      Out.push_back(std::move(Cur));
    } else if (!F.Closed) {
      Out.push_back(CapStub(P, false));
    }
  }
  return Out;
}
} // namespace

TNativePath WidenPath(const TNativePath& Path, const TNativePen& Pen, const TAffine& M,
                      double Tolerance) {
  double H = std::max(0.5, double(Pen.Width) / 2);
  // The pen's transform shapes its nib: across a direction with unit normal N the half width
  // is H times the length of the transposed transform applied to N.
  TAffine T = ToAffine(Pen.Transform);
  auto HalfAcross = [&](double Nx, double Ny) {
    return H * std::hypot(T.A * Nx + T.B * Ny, T.C * Nx + T.D * Ny);
  };
  std::vector<TPiece> Pieces;
  for (auto& Poly : Flatten(Path, M, Tolerance)) {
    auto& P = Poly.Points;
    P.erase(std::unique(P.begin(), P.end()), P.end());
    if (Poly.Closed && P.size() > 2 && P.front() == P.back()) P.pop_back();
    if (P.size() >= 2) Pieces.push_back({std::move(P), Poly.Closed});
  }
  if (Pen.Dash != DashStyleSolid) Pieces = Dashed(std::move(Pieces), Pen);
  TNativePath Out;
  Out.Mode = FillModeWinding;
  for (auto& Piece : Pieces) {
    auto& P = Piece.Points;
    P.erase(std::unique(P.begin(), P.end()), P.end());
    size_t n = P.size();
    if (n < 2) continue;
    bool Closed = Piece.Closed;
    // A custom end cap's inset shortens the line before the cap sits on it.
    const TNativeCap* CapS =
        Piece.LineStart && Pen.StartCap == LineCapCustom ? Pen.CustomStart.get() : nullptr;
    const TNativeCap* CapE =
        Piece.LineEnd && Pen.EndCap == LineCapCustom ? Pen.CustomEnd.get() : nullptr;
    auto Inset = [&](TPt& End, const TPt& Next, const TNativeCap* Cap) {
      if (Closed || !Cap || !(Cap->BaseInset > 0)) return;
      double Dx = Next.first - End.first, Dy = Next.second - End.second, L = std::hypot(Dx, Dy);
      double By = std::min(L * 0.999, double(Cap->BaseInset) * Pen.Width);
      if (L > 0) End = {End.first + Dx / L * By, End.second + Dy / L * By};
    };
    Inset(P.front(), P[1], CapS);
    Inset(P.back(), P[n - 2], CapE);
    size_t Segs = Closed ? n : n - 1;
    std::vector<std::pair<double, double>> Dir(Segs);
    for (size_t i = 0; i < Segs; ++i) {
      auto [X0, Y0] = P[i];
      auto [X1, Y1] = P[(i + 1) % n];
      double L = std::max(1e-12, std::hypot(X1 - X0, Y1 - Y0));
      Dir[i] = {(X1 - X0) / L, (Y1 - Y0) / L};
      double Nx = -Dir[i].second, Ny = Dir[i].first, Hs = HalfAcross(Nx, Ny);
      if (!Piece.Body) continue;
      if (Pen.Compound.empty()) {
        AddFigure(Out, {{X0 + Nx * Hs, Y0 + Ny * Hs},
                        {X1 + Nx * Hs, Y1 + Ny * Hs},
                        {X1 - Nx * Hs, Y1 - Ny * Hs},
                        {X0 - Nx * Hs, Y0 - Ny * Hs}});
        continue;
      }
      // Compound lines: bands across the width, each pair of values one band.
      for (size_t k = 0; k + 1 < Pen.Compound.size(); k += 2) {
        double A = -Hs + 2 * Hs * Pen.Compound[k], B = -Hs + 2 * Hs * Pen.Compound[k + 1];
        AddFigure(Out, {{X0 + Nx * A, Y0 + Ny * A},
                        {X1 + Nx * A, Y1 + Ny * A},
                        {X1 + Nx * B, Y1 + Ny * B},
                        {X0 + Nx * B, Y0 + Ny * B}});
      }
    }
    if (Pen.Compound.empty() && Piece.Body)
      for (size_t i = Closed ? 0 : 1; i < (Closed ? n : n - 1); ++i) {
        auto [Ax, Ay] = Dir[(i + Segs - 1) % Segs];
        auto [Bx, By] = Dir[i % Segs];
        AddJoin(Out, Pen, P[i], Ax, Ay, Bx, By, HalfAcross(-Ay, Ax));
      }
    if (Closed) continue;
    auto [Sx, Sy] = Dir.front();
    auto [Ex, Ey] = Dir.back();
    double Hs = HalfAcross(-Sy, Sx), He = HalfAcross(-Ey, Ex);
    if (CapS)
      AddCustomCap(Out, *CapS, P.front(), -Sx, -Sy, 2 * Hs);
    else if (Piece.Body || Piece.LineStart)
      AddCap(Out, Piece.LineStart ? Pen.StartCap : Pen.DashCap, P.front(), -Sx, -Sy, Hs);
    if (CapE)
      AddCustomCap(Out, *CapE, P.back(), Ex, Ey, 2 * He);
    else if (Piece.Body || Piece.LineEnd)
      AddCap(Out, Piece.LineEnd ? Pen.EndCap : Pen.DashCap, P.back(), Ex, Ey, He);
  }
  return Out;
}
} // namespace gpi

Status GdipWidenPath(TNativePath* Path, const TNativePen* Pen, const TNativeMatrix* Matrix,
                     float Flatness) {
  if (!Path || !Pen) return InvalidParameter;
  TAffine M = Matrix ? ToAffine(*Matrix) : TAffine{};
  *Path = WidenPath(*Path, *Pen, M, std::max(0.01f, Flatness) / 4);
  return Ok;
}

// The area the winding rule fills stays the same: flattened figures under the winding rule.
Status GdipWindingModeOutline(TNativePath* Path, const TNativeMatrix* Matrix, float Flatness) {
  if (!Path) return InvalidParameter;
  if (Status S = GdipFlattenPath(Path, Matrix, Flatness); S != Ok) return S;
  Path->Mode = FillModeWinding;
  return GdipClosePathFigures(Path);
}

Status GdipWarpPath(TNativePath* Path, const TNativeMatrix* Matrix, const TkvGPointF* Points,
                    int32_t Count, float SrcX, float SrcY, float SrcW, float SrcH, WarpMode Mode,
                    float Flatness) {
  if (!Path || !Points || (Count != 3 && Count != 4) || !(SrcW != 0) || !(SrcH != 0) ||
      (Mode != WarpModePerspective && Mode != WarpModeBilinear))
    return InvalidParameter;
  if (Path->Points.empty()) return Ok;
  // Corners: upper-left, upper-right, lower-left, lower-right (made from the other three when
  // only three are given).
  double Q[4][2];
  for (int i = 0; i < 3; ++i)
    Q[i][0] = Points[i].X, Q[i][1] = Points[i].Y;
  Q[3][0] = Count == 4 ? Points[3].X : Points[1].X + Points[2].X - Points[0].X;
  Q[3][1] = Count == 4 ? Points[3].Y : Points[1].Y + Points[2].Y - Points[0].Y;
  THomography Map;
  if (!SquareToQuad(Q, Map)) return InvalidParameter;
  if (Status S = GdipFlattenPath(Path, Matrix, Flatness); S != Ok) return S;
  for (auto& P : Path->Points) {
    double U = (P.X - SrcX) / SrcW, V = (P.Y - SrcY) / SrcH, X, Y;
    if (Mode == WarpModeBilinear) {
      X = (1 - U) * (1 - V) * Q[0][0] + U * (1 - V) * Q[1][0] + (1 - U) * V * Q[2][0] +
          U * V * Q[3][0];
      Y = (1 - U) * (1 - V) * Q[0][1] + U * (1 - V) * Q[1][1] + (1 - U) * V * Q[2][1] +
          U * V * Q[3][1];
    } else {
      double W = Map.G * U + Map.H * V + 1;
      if (std::fabs(W) < 1e-12) W = 1e-12;
      X = (Map.A * U + Map.B * V + Map.C) / W;
      Y = (Map.D * U + Map.E * V + Map.F) / W;
    }
    P = {float(X), float(Y)};
  }
  return Ok;
}
