// Dashed strokes that would hold millions of dashes. Cairo walks every dash of a path, wherever it
// lies and however small the dashes are on the device. Stretches of the path that stay out of the
// pen's reach of the device are replaced by a short way round, outside that reach, whose length
// leaves the dash phase where the long stretch would have left it. Lines and curves whose dashes
// are finer than a quarter pixel (a mapping that squeezes one direction) cannot show them: they
// are drawn solid, and the dashes after them keep their phase.
#include "platform/DCFigure.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Dashes a far stretch may hold before it is worth replacing.
constexpr double kFarDashes = 4096;
// An element with more dashes than this, and more than kFinePerPixel of them to a device pixel,
// is drawn solid.
constexpr double kFineDashes = 64, kFinePerPixel = 4;

struct TPoint2 {
  double X, Y;
};

TPoint2 Lerp(TPoint2 A, TPoint2 B, double T) {
  return {A.X + (B.X - A.X) * T, A.Y + (B.Y - A.Y) * T};
}

class TDashedReplay {
public:
  TDashedReplay(cairo_t* Cr, int32_t W, int32_t H, double Reach, double Period, bool DeviceDash,
                const cairo_matrix_t& DashMatrix, TFigure& Solid, double Flatten)
      : FCr(Cr), FPeriod(Period), FDeviceDash(DeviceDash), FFlatten(Flatten), FSolid(Solid) {
    // Cairo measures the dashes on the device path taken back through the stroke's matrix, which
    // may differ from the path's (a pen kept within the rasteriser's range): so are they here.
    cairo_matrix_t M;
    cairo_get_matrix(Cr, &M);
    FDeviceToDash = DashMatrix;
    if (cairo_matrix_invert(&FDeviceToDash) != CAIRO_STATUS_SUCCESS) {
      FDeviceToDash = M;
      cairo_matrix_invert(&FDeviceToDash);
    }
    FDeviceToDash.x0 = FDeviceToDash.y0 = 0;
    M.x0 = M.y0 = 0;
    cairo_matrix_multiply(&FUserToDash, &M, &FDeviceToDash);
    // Far elements lie beyond twice the reach; the way round runs in the ring beyond that.
    const double G = 2 * Reach;
    FNear = {-G, -G, W + G, H + G};
    FRing = {-2 * G, -2 * G, W + 2 * G, H + 2 * G};
    FSmall = std::max(65536.0, (double(W) + H + 4 * Reach) / 32);
    FRange = {-kPathRange, -kPathRange, W + kPathRange, H + kPathRange};
  }

  void Run(const TFigure& F);

private:
  struct TBox {
    double X0, Y0, X1, Y1;
  };

  TPoint2 Dev(TPoint2 U) const {
    cairo_user_to_device(FCr, &U.X, &U.Y);
    return U;
  }
  TPoint2 User(TPoint2 D) const {
    cairo_device_to_user(FCr, &D.X, &D.Y);
    return D;
  }
  // Length in the units of the dash pattern of a step given in device pixels.
  double DashLengthOfDevice(double DX, double DY) const {
    if (!FDeviceDash) cairo_matrix_transform_distance(&FDeviceToDash, &DX, &DY);
    return std::hypot(DX, DY);
  }
  double DashLength(TPoint2 UA, TPoint2 UB) const {
    if (FDeviceDash) {
      const TPoint2 A = Dev(UA), B = Dev(UB);
      return std::hypot(B.X - A.X, B.Y - A.Y);
    }
    double DX = UB.X - UA.X, DY = UB.Y - UA.Y;
    cairo_matrix_transform_distance(&FUserToDash, &DX, &DY);
    return std::hypot(DX, DY);
  }
  // The same for the cubic (X, Y) in user space, (DX, DY) on the device.
  double DashLength(const double (&X)[4], const double (&Y)[4], const double (&DX)[4],
                    const double (&DY)[4]) const {
    if (FDeviceDash) return CubicLength(DX, DY, 0);
    double CX[4], CY[4];
    for (int I = 0; I < 4; ++I) {
      CX[I] = X[I], CY[I] = Y[I];
      cairo_matrix_transform_point(&FUserToDash, &CX[I], &CY[I]);
    }
    return CubicLength(CX, CY, 0);
  }

  // Dash length L over DeviceLength pixels: too fine to show.
  bool IsFine(double L, double DeviceLength) const {
    return L > kFineDashes * FPeriod && DeviceLength * kFinePerPixel * FPeriod < L;
  }
  double Advance(double Phase, double L) const {
    const double R = std::fmod(Phase + L, FPeriod);
    return std::isfinite(R) ? R : 0;
  }
  void Line(TPoint2 B);
  void Curve(const double (&X)[4], const double (&Y)[4], int Depth);
  void Move(TPoint2 M);
  void ClosePath();
  void EndSubPath();

  // A far stretch begins at user point X: where the emitted path stands, or on the way there.
  void BeginFar(TPoint2 XUser, bool EmitX);
  // The far stretch ends at device point Y (user point YUser), where the path comes near again.
  void EndFar(TPoint2 YUser, double PhaseAtY);
  void StartOnStub(TPoint2 Y, double Phase);
  // Drawn as it stands when it holds few dashes and stays within the range of the rasteriser.
  bool FarIsCheap() const { return FFarLength <= kFarDashes * FPeriod && FFarInRange; }
  void FlushFar();
  // Keeps an element of the far stretch as it stands (TFigure's adders would start a sub-path).
  void Keep(TFigure::TOp Op, std::initializer_list<double> Pts) {
    FFarPath.Ops.push_back(Op);
    FFarPath.Pts.insert(FFarPath.Pts.end(), Pts);
    for (const double* P = Pts.begin(); P + 1 < Pts.end(); P += 2) {
      const TPoint2 D = Dev({P[0], P[1]});
      FFarInRange = FFarInRange && D.X >= FRange.X0 && D.X <= FRange.X1 && D.Y >= FRange.Y0 &&
                    D.Y <= FRange.Y1;
    }
  }
  // The way from X to Y outside the near box, phase included; empty when it is not short.
  std::vector<TPoint2> WayRound(TPoint2 X, TPoint2 Y) const;
  void LineToDevice(TPoint2 D) {
    const TPoint2 U = User(D);
    cairo_line_to(FCr, U.X, U.Y);
  }
  // P (beyond the near box) moved straight out, or in, onto the ring's outer edge, on the side
  // it lies farthest beyond; Normal is that side's outward direction.
  TPoint2 OntoRing(TPoint2 P, TPoint2& Normal) const;
  double DashLengthOfWay(const std::vector<TPoint2>& Way) const {
    double L = 0;
    for (size_t I = 1; I < Way.size(); ++I)
      L += DashLengthOfDevice(Way[I].X - Way[I - 1].X, Way[I].Y - Way[I - 1].Y);
    return L;
  }
  double RingPosition(TPoint2 P) const;
  TPoint2 RingCorner(int I) const;
  static double CubicLength(const double (&X)[4], const double (&Y)[4], int Depth);

  cairo_t* FCr;
  double FPeriod;
  bool FDeviceDash;
  cairo_matrix_t FDeviceToDash, FUserToDash; // linear parts only
  double FFlatten;   // > 0: curves go as lines within this many device pixels
  TFigure& FSolid;   // the elements drawn solid
  double FPhase = 0; // of the emitted path at the current point
  bool FLastFine = false;
  bool FSplit = false; // the sub-path was split out of reach: it is no longer closed
  TBox FNear{}, FRing{}, FRange{};
  double FSmall = 0;

  TPoint2 FCur{}, FStart{};  // user space, on the original path
  bool FPendingMove = false; // after a close: the next line starts a sub-path at FStart
  // The far stretch being collected.
  bool FFar = false;
  bool FHasX = false;  // false: the sub-path began far
  bool FEmitX = false; // X is not where the emitted path stands yet
  TPoint2 FXUser{}, FX{};
  double FFarLength = 0;
  bool FFarInRange = true;
  TFigure FFarPath; // the original elements of the stretch, drawn when it is cheap after all
};

void TDashedReplay::Run(const TFigure& F) {
  const double* P = F.Pts.data();
  for (TFigure::TOp Op : F.Ops) {
    if (FPendingMove && (Op == TFigure::opLine || Op == TFigure::opCurve)) Move(FStart);
    FPendingMove = false;
    switch (Op) {
    case TFigure::opMove:
      EndSubPath();
      Move({P[0], P[1]});
      P += 2;
      break;
    case TFigure::opLine:
      Line({P[0], P[1]});
      P += 2;
      break;
    case TFigure::opCurve: {
      const double X[4] = {FCur.X, P[0], P[2], P[4]}, Y[4] = {FCur.Y, P[1], P[3], P[5]};
      Curve(X, Y, 0);
      FCur = {P[4], P[5]};
      P += 6;
      break;
    }
    case TFigure::opClose:
      ClosePath();
      break;
    }
  }
  EndSubPath();
}

void TDashedReplay::Move(TPoint2 M) {
  FCur = FStart = M;
  FPhase = 0;
  FSplit = false;
  const TPoint2 D = Dev(M);
  if (D.X >= FNear.X0 && D.X <= FNear.X1 && D.Y >= FNear.Y0 && D.Y <= FNear.Y1) {
    cairo_move_to(FCr, M.X, M.Y);
    return;
  }
  FFar = true, FHasX = false, FEmitX = false;
  FFarLength = 0;
  FFarPath.Clear();
  FFarInRange = true;
  Keep(TFigure::opMove, {M.X, M.Y});
}

void TDashedReplay::BeginFar(TPoint2 XUser, bool EmitX) {
  if (FFar) return;
  FFar = true, FHasX = true, FEmitX = EmitX;
  FXUser = XUser;
  FX = Dev(FXUser);
  FFarLength = 0;
  FFarPath.Clear();
  FFarInRange = true;
}

void TDashedReplay::FlushFar() {
  const double* P = FFarPath.Pts.data();
  double CX = FXUser.X, CY = FXUser.Y; // where the stretch's elements start from
  for (TFigure::TOp Op : FFarPath.Ops) {
    switch (Op) {
    case TFigure::opMove:
      cairo_move_to(FCr, P[0], P[1]);
      CX = P[0], CY = P[1];
      P += 2;
      break;
    case TFigure::opLine:
      cairo_line_to(FCr, P[0], P[1]);
      CX = P[0], CY = P[1];
      P += 2;
      break;
    case TFigure::opCurve:
      if (FFlatten > 0) {
        // Out of reach only their length counts: a thousandth of their size is close enough.
        const double X[4] = {CX, P[0], P[2], P[4]}, Y[4] = {CY, P[1], P[3], P[5]};
        AddFlatCubic(FCr, X, Y, FFlatten, 1e-3);
      } else {
        cairo_curve_to(FCr, P[0], P[1], P[2], P[3], P[4], P[5]);
      }
      CX = P[4], CY = P[5];
      P += 6;
      break;
    case TFigure::opClose:
      break;
    }
  }
  FFar = false;
}

void TDashedReplay::EndFar(TPoint2 YUser, double PhaseAtY) {
  if (!FFar) return;
  if (FarIsCheap()) {
    // Drawn as it stands; the emitted path then stands at the stretch's end.
    FlushFar();
    return;
  }
  const TPoint2 Y = Dev(YUser);
  if (FHasX) {
    const std::vector<TPoint2> Way = WayRound(FX, Y);
    if (FEmitX) cairo_line_to(FCr, FXUser.X, FXUser.Y);
    if (!Way.empty()) {
      for (size_t I = 1; I < Way.size(); ++I)
        LineToDevice(Way[I]);
      cairo_line_to(FCr, YUser.X, YUser.Y);
      FFar = false;
      return;
    }
    // The way round holds many dashes (a mapping that squeezes one direction): the sub-path ends
    // out of reach, and another starts out of reach before Y.
    FSplit = true;
  }
  StartOnStub(Y, PhaseAtY);
  cairo_line_to(FCr, YUser.X, YUser.Y);
  FFar = false;
}

// Starts a sub-path on a straight stub out from Y (beyond the near box) whose dash length brings
// the phase at Y to Phase; of the directions that lead away from the box, the one in which the
// dashes are densest keeps the stub shortest.
void TDashedReplay::StartOnStub(TPoint2 Y, double Phase) {
  TPoint2 N;
  OntoRing(Y, N);
  const double R = std::sqrt(0.5);
  const TPoint2 Ways[3] = {
      N, {(N.X - N.Y) * R, (N.Y + N.X) * R}, {(N.X + N.Y) * R, (N.Y - N.X) * R}};
  TPoint2 D = N;
  double Step = 0;
  for (const TPoint2& W : Ways)
    if (const double L = DashLengthOfDevice(W.X, W.Y); L > Step) Step = L, D = W;
  double E = std::fmod(Phase, FPeriod);
  if (!std::isfinite(E) || E < 0) E = 0;
  double K = Step > 0 ? E / Step : 0;
  if (!(K <= 4e6)) K = 0; // past what the rasteriser holds exactly: the phase is let go
  const TPoint2 S = User({Y.X + D.X * K, Y.Y + D.Y * K});
  cairo_move_to(FCr, S.X, S.Y);
}

TPoint2 TDashedReplay::OntoRing(TPoint2 P, TPoint2& Normal) const {
  const double Beyond[4] = {FNear.Y0 - P.Y, P.X - FNear.X1, P.Y - FNear.Y1, FNear.X0 - P.X};
  const int Side = int(std::max_element(Beyond, Beyond + 4) - Beyond);
  const double X = std::clamp(P.X, FRing.X0, FRing.X1), Y = std::clamp(P.Y, FRing.Y0, FRing.Y1);
  switch (Side) {
  case 0:
    Normal = {0, -1};
    return {X, FRing.Y0};
  case 1:
    Normal = {1, 0};
    return {FRing.X1, Y};
  case 2:
    Normal = {0, 1};
    return {X, FRing.Y1};
  default:
    Normal = {-1, 0};
    return {FRing.X0, Y};
  }
}

// Distance along the ring's edge from its top left corner, clockwise on a y-down device.
double TDashedReplay::RingPosition(TPoint2 P) const {
  const double W = FRing.X1 - FRing.X0, H = FRing.Y1 - FRing.Y0;
  const double DTop = std::fabs(P.Y - FRing.Y0), DRight = std::fabs(P.X - FRing.X1),
               DBottom = std::fabs(P.Y - FRing.Y1), DLeft = std::fabs(P.X - FRing.X0);
  const double M = std::min({DTop, DRight, DBottom, DLeft});
  if (M == DTop) return P.X - FRing.X0;
  if (M == DRight) return W + (P.Y - FRing.Y0);
  if (M == DBottom) return W + H + (FRing.X1 - P.X);
  return 2 * W + H + (FRing.Y1 - P.Y);
}

TPoint2 TDashedReplay::RingCorner(int I) const {
  switch (I & 3) {
  case 0:
    return {FRing.X0, FRing.Y0};
  case 1:
    return {FRing.X1, FRing.Y0};
  case 2:
    return {FRing.X1, FRing.Y1};
  default:
    return {FRing.X0, FRing.Y1};
  }
}

// From X to Y (device points beyond the near box) outside it: straight out to the ring, along
// the ring the shorter way, round a square loop that makes up the phase, and straight in to Y.
// Every turn is a right angle or less, so no join reaches farther than the pen's reach.
std::vector<TPoint2> TDashedReplay::WayRound(TPoint2 X, TPoint2 Y) const {
  const double W = FRing.X1 - FRing.X0, H = FRing.Y1 - FRing.Y0, Perimeter = 2 * (W + H);
  const double Corners[4] = {0, W, W + H, 2 * W + H};
  TPoint2 NX, NY;
  std::vector<TPoint2> Way{X, OntoRing(X, NX)};
  const TPoint2 YR = OntoRing(Y, NY);
  const double U0 = RingPosition(Way.back()), U1 = RingPosition(YR);
  double Forward = U1 - U0;
  if (Forward < 0) Forward += Perimeter;
  const bool Clockwise = Forward <= Perimeter / 2;
  const double Distance = Clockwise ? Forward : Perimeter - Forward;
  std::pair<double, int> Passed[4];
  int Count = 0;
  for (int K = 0; K < 4; ++K) {
    double D = std::fmod(Clockwise ? Corners[K] - U0 : U0 - Corners[K], Perimeter);
    if (D < 0) D += Perimeter;
    if (D > 0 && D < Distance) Passed[Count++] = {D, K};
  }
  // At most four: sorted by insertion (std::sort's small-array path trips an array-bounds warning).
  for (int I = 1; I < Count; ++I)
    std::rotate(std::upper_bound(Passed, Passed + I, Passed[I]), Passed + I, Passed + I + 1);
  for (int I = 0; I < Count; ++I)
    Way.push_back(RingCorner(Passed[I].second));
  Way.push_back(YR);
  const double Length = DashLengthOfWay(Way) + DashLengthOfWay({YR, Y});
  // Not when it would hold many dashes itself (one direction squeezed by the mapping).
  if (!(Length + FPeriod < FFarLength) || Length > kFarDashes * FPeriod) return {};
  double E = std::fmod(FFarLength - Length, FPeriod);
  if (!std::isfinite(E)) E = 0;
  if (E < 0) E += FPeriod;
  const TPoint2 T{-NY.Y, NY.X};
  const double Round = 2 * (DashLengthOfDevice(NY.X, NY.Y) + DashLengthOfDevice(T.X, T.Y));
  if (E > 0 && Round > 0) {
    const double A = E / Round;
    Way.push_back({YR.X + NY.X * A, YR.Y + NY.Y * A});
    Way.push_back({YR.X + (NY.X + T.X) * A, YR.Y + (NY.Y + T.Y) * A});
    Way.push_back({YR.X + T.X * A, YR.Y + T.Y * A});
    Way.push_back(YR);
  }
  return Way;
}

void TDashedReplay::Line(TPoint2 B) {
  const TPoint2 A = FCur, DA = Dev(A), DB = Dev(B);
  FCur = B;
  double T0, T1;
  const bool Inside =
      ClipToBox(DA.X, DA.Y, DB.X, DB.Y, FNear.X0, FNear.Y0, FNear.X1, FNear.Y1, T0, T1);
  const double L = DashLength(A, B), Phase0 = FPhase;
  FPhase = Advance(FPhase, L);
  if (!Inside) {
    BeginFar(A, false);
    FFarLength += std::isfinite(L) ? L : HUGE_VAL;
    Keep(TFigure::opLine, {B.X, B.Y});
    return;
  }
  if (T0 > 0) {
    BeginFar(A, false);
    FFarLength += T0 * L;
    EndFar(Lerp(A, B, T0), Phase0 + T0 * L);
  } else if (FFar) {
    EndFar(A, Phase0);
  }
  if (IsFine(L, std::hypot(DB.X - DA.X, DB.Y - DA.Y))) {
    // Solid; the dashes start again at the end, run up to their phase along the line's last bit.
    FLastFine = true;
    const TPoint2 Q = Lerp(A, B, T0), E = T1 < 1 ? Lerp(A, B, T1) : B;
    FSolid.MoveTo(Q.X, Q.Y);
    FSolid.LineTo(E.X, E.Y);
    const TPoint2 R = Lerp(A, B, T1 - Advance(Phase0, T1 * L) / L);
    cairo_move_to(FCr, R.X, R.Y);
    cairo_line_to(FCr, E.X, E.Y);
    if (T1 < 1) {
      BeginFar(E, false);
      FFarLength += (1 - T1) * L;
      Keep(TFigure::opLine, {B.X, B.Y});
    }
    return;
  }
  if (T1 < 1) {
    BeginFar(Lerp(A, B, T1), true);
    FFarLength += (1 - T1) * L;
    Keep(TFigure::opLine, {B.X, B.Y});
    return;
  }
  cairo_line_to(FCr, B.X, B.Y);
}

double TDashedReplay::CubicLength(const double (&X)[4], const double (&Y)[4], int Depth) {
  const double Chord = std::hypot(X[3] - X[0], Y[3] - Y[0]);
  const double Polygon = std::hypot(X[1] - X[0], Y[1] - Y[0]) +
                         std::hypot(X[2] - X[1], Y[2] - Y[1]) +
                         std::hypot(X[3] - X[2], Y[3] - Y[2]);
  if (Depth >= 10 || !(Polygon - Chord > 1e-4 * Polygon)) return (Chord + Polygon) / 2;
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  return CubicLength(L[0], L[1], Depth + 1) + CubicLength(R[0], R[1], Depth + 1);
}

// The cubic in user space from (X[0], Y[0]). Wholly beyond the near box it is far; a large one
// that comes near is halved until its pieces are small or far.
void TDashedReplay::Curve(const double (&X)[4], const double (&Y)[4], int Depth) {
  double DX[4], DY[4];
  for (int I = 0; I < 4; ++I) {
    const TPoint2 D = Dev({X[I], Y[I]});
    DX[I] = D.X, DY[I] = D.Y;
  }
  const auto [MinX, MaxX] = std::minmax({DX[0], DX[1], DX[2], DX[3]});
  const auto [MinY, MaxY] = std::minmax({DY[0], DY[1], DY[2], DY[3]});
  if (!(MaxX >= FNear.X0 && MinX <= FNear.X1 && MaxY >= FNear.Y0 && MinY <= FNear.Y1)) {
    BeginFar({X[0], Y[0]}, false);
    const double L = DashLength(X, Y, DX, DY);
    FFarLength += std::isfinite(L) ? L : HUGE_VAL;
    FPhase = Advance(FPhase, L);
    Keep(TFigure::opCurve, {X[1], Y[1], X[2], Y[2], X[3], Y[3]});
    return;
  }
  const bool Small = MaxX - MinX <= FSmall && MaxY - MinY <= FSmall;
  if (!Small && Depth >= 48) {
    // Still huge after all the halvings (a mapping that stretches past what the rasteriser
    // holds): its chord stands in, kept within range like any line.
    FCur = {X[0], Y[0]};
    Line({X[3], Y[3]});
    return;
  }
  if (Small) {
    EndFar({X[0], Y[0]}, FPhase);
    const double DeviceLength = CubicLength(DX, DY, 0);
    const double L = FDeviceDash ? DeviceLength : DashLength(X, Y, DX, DY);
    if (IsFine(L, DeviceLength)) {
      // Solid; the dashes after it start afresh.
      FSolid.MoveTo(X[0], Y[0]);
      FSolid.CurveTo(X[1], Y[1], X[2], Y[2], X[3], Y[3]);
      cairo_move_to(FCr, X[3], Y[3]);
      FPhase = 0;
      return;
    }
    if (FFlatten > 0)
      AddFlatCubic(FCr, X, Y, FFlatten);
    else
      cairo_curve_to(FCr, X[1], Y[1], X[2], Y[2], X[3], Y[3]);
    FPhase = Advance(FPhase, L);
    return;
  }
  double L[2][4], R[2][4];
  HalveCubic(X, Y, L, R);
  Curve(L[0], L[1], Depth + 1);
  Curve(R[0], R[1], Depth + 1);
}

void TDashedReplay::ClosePath() {
  const TPoint2 A = FCur, DA = Dev(A), DS = Dev(FStart);
  double T0, T1;
  if (!FFar && !FSplit &&
      ClipToBox(DA.X, DA.Y, DS.X, DS.Y, FNear.X0, FNear.Y0, FNear.X1, FNear.Y1, T0, T1) &&
      T0 == 0 && T1 == 1 && !IsFine(DashLength(A, FStart), std::hypot(DS.X - DA.X, DS.Y - DA.Y))) {
    cairo_close_path(FCr);
  } else {
    FLastFine = false;
    Line(FStart);
    if (FFar && FarIsCheap()) FlushFar();
    if (!FFar) {
      if (!FLastFine && !FSplit) cairo_close_path(FCr);
    } else {
      // The start lies far: the closing join cannot show, so the sub-path stays open.
      if (FEmitX) cairo_line_to(FCr, FXUser.X, FXUser.Y);
      FFar = false;
    }
  }
  FCur = FStart;
  FPendingMove = true;
}

void TDashedReplay::EndSubPath() {
  if (!FFar) return;
  if (FarIsCheap()) {
    FlushFar();
    return;
  }
  if (FEmitX) cairo_line_to(FCr, FXUser.X, FXUser.Y);
  FFar = false;
}

} // namespace

void TFigure::ReplayDashed(cairo_t* Cr, int32_t W, int32_t H, double Reach, double Period,
                           bool DeviceDash, const cairo_matrix_t& DashMatrix, TFigure& Solid,
                           double Flatten) const {
  if (!(Period > 0) || !std::isfinite(Period) || !std::isfinite(Reach))
    return Replay(Cr, W, H, HUGE_VAL, Flatten);
  TDashedReplay(Cr, W, H, std::max(Reach, 1.0), Period, DeviceDash, DashMatrix, Solid, Flatten)
      .Run(*this);
}
