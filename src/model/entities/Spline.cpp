/*
 * Turns a spline definition into a list of points to draw. Loading clears the old points and takes
 * one of three paths: the fit points as they are, a smooth cubic through them, or an evaluation of
 * the control points over the knots; the base class then loads with the result in place. Weighted
 * cubics are computed here and other control splines go to the shared generator. A path that
 * cannot produce points leaves the list empty, and point generation may then fall back to the fit
 * points.
 */
#include "model/entities/Spline.h"

#include <cmath>
#include <vector>

#include "foundation/ExtData.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvTessellator.h"
#include "model/DXFEntityDocument.h"

KV_ENTITY_CLASS_IMPL(TkvDXFSpline, TkvCADBasePolyline)

namespace {

inline bool IsZeroPoint(const TFPoint& P) {
  return P.X == 0 && P.Y == 0 && P.Z == 0;
}

// The point at U of a rational B-spline by de Boor's scheme in homogeneous coordinates; False
// when the knots do not cover U for these controls.
bool RationalPoint(const TFPointList& C, const TkvSingleList& K, const TkvSingleList& W,
                   int32_t Degree, double U, TFPoint& Out) {
  const int32_t N = C.GetCount(), M = K.GetCount();
  int32_t S = -1;
  // Takes the last non-empty span that holds U, so a U on an inner knot belongs to the span on its
  // right, while the final knot still finds the last span. With knots 0 0 0 0 1 1 1 1 and four
  // controls of degree 3, U = 0.5 gives S = 3. The list must reach index N - 1 + Degree, which the
  // caller's check for N + 4 knots covers for cubics.
  for (int32_t I = Degree; I < N; ++I)
    if (double(K[I]) <= U && U <= double(K[I + 1]) && K[I] < K[I + 1]) S = I;
  if (S < 0) return false;
  (void)M;
  struct H {
    double X, Y, Z, W;
  };
  std::vector<H> D(size_t(Degree) + 1);
  for (int32_t J = 0; J <= Degree; ++J) {
    const TFPoint P = C[S - Degree + J];
    const double Wt = W[S - Degree + J];
    D[size_t(J)] = {P.X * Wt, P.Y * Wt, P.Z * Wt, Wt};
  }
  // J runs downward because each step overwrites D[J] but still needs D[J - 1] from the round
  // before.
  for (int32_t R = 1; R <= Degree; ++R)
    for (int32_t J = Degree; J >= R; --J) {
      const int32_t I = S - Degree + J;
      const double Den = double(K[I + Degree + 1 - R]) - K[I];
      const double A = Den == 0 ? 0 : (U - K[I]) / Den;
      H& Dj = D[size_t(J)];
      const H& Dp = D[size_t(J - 1)];
      Dj = {(1 - A) * Dp.X + A * Dj.X, (1 - A) * Dp.Y + A * Dj.Y, (1 - A) * Dp.Z + A * Dj.Z,
            (1 - A) * Dp.W + A * Dj.W};
    }
  const H& R = D[size_t(Degree)];
  // A weight sum of zero has no finite point, so the caller gets False instead of a division by
  // zero.
  if (R.W == 0 || !std::isfinite(R.W)) return false;
  Out = {R.X / R.W, R.Y / R.W, R.Z / R.W};
  return true;
}

} // namespace

TFPoint TkvDXFSpline::GetFitPoint(int32_t Index) const {
  // Index runs from 0 to the fit count inclusive, and the list must not be empty; there is no
  // range check as there is for knots and weights.
  return FFit.List()[Index == FFit.GetCount() ? 0 : Index];
}

float TkvDXFSpline::GetKnot(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < FKnots.GetCount() ? FKnots[AIndex] : 0;
}

float TkvDXFSpline::GetWeight(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < FWeights.GetCount() ? FWeights[AIndex] : 0;
}

void TkvDXFSpline::SetKnot(int32_t AIndex, float Value) {
  if (AIndex >= 0 && AIndex < FKnots.GetCount()) FKnots.SetItem(AIndex, Value);
}

void TkvDXFSpline::SetWeight(int32_t AIndex, float Value) {
  if (AIndex >= 0 && AIndex < FWeights.GetCount()) FWeights.SetItem(AIndex, Value);
}

void TkvDXFSpline::GetPoints(const TkvBoxPointProc& AProc, double, double) const {
  if (FFit.GetCount() >= 2 || !AProc) return;
  for (const TFPoint& P : FControls)
    AProc(P);
}

bool TkvDXFSpline::GetExtData(TkvCADExtendedData* AData) {
  // Flags of zero write nothing. Otherwise the braces enclose a pair, the number 70 and then the
  // flags value.
  if (FFlagsExtented == 0 || !AData) return false;
  AData->AddString(1001, "", 1001);
  AData->AddString(1002, "{", 1002);
  AData->AddInt16(1070, 70, 1070);
  AData->AddInt(1071, FFlagsExtented, 1071);
  AData->AddString(1002, "}", 1002);
  return AData->GetDataCount() > 0;
}

int32_t TkvDXFSpline::PartsInSpline() const {
  int32_t N = kvDoc::GetNumberOfPartsInSpline(FConverter);
  return N > 0 ? N : GetDefaultNumberOfPartsInSpline();
}

void TkvDXFSpline::Loaded(TkvDXFConverter* AConverter) {
  // The evaluations append or test for an empty list, so points of an earlier load must go first.
  PolyPoints().Clear();
  SetExtrusion(DefaultExtrusion);
  // With equal numbers of control and fit points the control points win, since IsByAngles asks for
  // strictly fewer controls.
  if (UsesFitPoints()) {
    TFPointList& Out = PolyPoints();
    for (const TFPoint& P : FFit)
      if (Out.GetCount() == 0 || !IsEqualFPoints(Out.GetLast(), P, 1e-9)) Out.Add(P);
  } else if (IsByAngles())
    FitInterpolation(PartsInSpline());
  else
    ControlEvaluation(PartsInSpline());
  TkvCADBasePolyline::Loaded(AConverter);
}

void TkvDXFSpline::GeneratePoints() {
  // Only for a fit-point spline whose evaluation gave nothing; the points are flattened to Z = 0.
  if (PolyPoints().GetCount() == 0 && FFit.GetCount() > FControls.GetCount())
    for (const TFPoint& P : FFit)
      PolyPoints().Add({P.X, P.Y, 0});
  ApplyExtrusionToPoints();
}

// Interpolates with a C2 cubic whose parameter runs from 0 to 1 in proportion to chord length. It
// solves for the derivative at each fit point, then samples P points per span. The stored tangents
// and fit list are themselves corrected on the way.
void TkvDXFSpline::FitInterpolation(int32_t P) {
  for (TFPoint* T : {&FBeginningTangent, &FEndingTangent}) {
    // End tangents are expected as unit directions. A component outside -1 to 1 becomes 0, so (5,
    // 0, 0) turns into the zero vector, which means a free end further down.
    if (T->X < -1 || T->X > 1) T->X = 0;
    if (T->Y < -1 || T->Y > 1) T->Y = 0;
  }
  FLen = 0;
  for (int32_t I = 1; I < FFit.GetCount();) {
    const double D = std::sqrt(SquaredDistanceFPoint(FFit[I], FFit[I - 1]));
    if (D == 0)
      FFit.Delete(I);
    else {
      FLen += D;
      ++I;
    }
  }
  const int32_t N = FFit.GetCount();
  // Written as !(FLen > 0) so that a NaN length is refused as well.
  if (N < 2 || !(FLen > 0) || !std::isfinite(FLen) || P < 1) return;
  const TFPoint* F = FFit.List();
  std::vector<double> Par(static_cast<size_t>(N)), Hs(static_cast<size_t>(N - 1));
  for (int32_t I = 1; I < N; ++I)
    Par[size_t(I)] = Par[size_t(I - 1)] + std::sqrt(SquaredDistanceFPoint(F[I], F[I - 1])) / FLen;
  // Set outright, since the summed fractions may miss 1 by rounding.
  Par[size_t(N - 1)] = 1;
  for (int32_t I = 0; I + 1 < N; ++I)
    Hs[size_t(I)] = Par[size_t(I + 1)] - Par[size_t(I)];
  const bool FreeStart = IsZeroPoint(FBeginningTangent), FreeEnd = IsZeroPoint(FEndingTangent);
  std::vector<TFPoint> D(static_cast<size_t>(N));
  // One axis at a time: the tridiagonal system of a C2 cubic spline, by one forward sweep.
  for (int Axis = 0; Axis < 3; ++Axis) {
    auto V = [&](int32_t I) { return Axis == 0 ? F[I].X : Axis == 1 ? F[I].Y : F[I].Z; };
    auto Tan = [&](const TFPoint& Q) { return Axis == 0 ? Q.X : Axis == 1 ? Q.Y : Q.Z; };
    std::vector<double> Ac(static_cast<size_t>(N)), Bc(static_cast<size_t>(N)),
        Cc(static_cast<size_t>(N)), Rc(static_cast<size_t>(N));
    // A free end asks for zero second derivative, giving 2*D0 + D1 = 3 * slope. A given tangent
    // fixes D0 directly; it is multiplied by FLen because the parameter covers the whole length in
    // one unit.
    if (FreeStart) {
      Bc[0] = 2;
      Cc[0] = 1;
      Rc[0] = 3 * (V(1) - V(0)) / Hs[0];
    } else {
      Bc[0] = 1;
      Rc[0] = Tan(FBeginningTangent) * FLen;
    }
    for (int32_t I = 1; I + 1 < N; ++I) {
      const double Span = Par[size_t(I + 1)] - Par[size_t(I - 1)];
      // The shorter neighbouring span gets the larger weight: with spans 0.25 and 0.75, Ai is 0.75
      // for the left slope and Ci is 0.25 for the right.
      const double Ai = Hs[size_t(I)] / Span, Ci = Hs[size_t(I - 1)] / Span;
      Ac[size_t(I)] = Ai;
      Bc[size_t(I)] = 2;
      Cc[size_t(I)] = Ci;
      Rc[size_t(I)] =
          3 * (Ci * (V(I + 1) - V(I)) / Hs[size_t(I)] + Ai * (V(I) - V(I - 1)) / Hs[size_t(I - 1)]);
    }
    if (FreeEnd) {
      Ac[size_t(N - 1)] = 1;
      Bc[size_t(N - 1)] = 2;
      Rc[size_t(N - 1)] = 3 * (V(N - 1) - V(N - 2)) / Hs[size_t(N - 2)];
    } else {
      Ac[size_t(N - 1)] = 0;
      Bc[size_t(N - 1)] = 1;
      Rc[size_t(N - 1)] = Tan(FEndingTangent) * FLen;
    }
    for (int32_t I = 1; I < N; ++I) {
      const double Den = Bc[size_t(I - 1)];
      const double Mul = Den == 0 ? 0 : Ac[size_t(I)] / Den;
      Bc[size_t(I)] -= Mul * Cc[size_t(I - 1)];
      Rc[size_t(I)] -= Mul * Rc[size_t(I - 1)];
    }
    std::vector<double> Xs(static_cast<size_t>(N));
    // Back substitution from the last row, since each row needs the derivative after it.
    for (int32_t I = N - 1; I >= 0; --I) {
      const double Num = Rc[size_t(I)] - (I + 1 < N ? Cc[size_t(I)] * Xs[size_t(I + 1)] : 0);
      Xs[size_t(I)] = Bc[size_t(I)] == 0 ? 0 : Num / Bc[size_t(I)];
    }
    for (int32_t I = 0; I < N; ++I)
      (Axis == 0 ? D[size_t(I)].X : Axis == 1 ? D[size_t(I)].Y : D[size_t(I)].Z) = Xs[size_t(I)];
  }
  TFPointList& Out = PolyPoints();
  Out.SetCapacity((N - 1) * P);
  for (int32_t J = 0; J + 1 < N; ++J) {
    const double Hj = Hs[size_t(J)];
    for (int32_t K = 0; K < P; ++K) {
      // S stays below 1, so a joint is produced once, as the start of the next span. At K = 0 the
      // weights are 1, 0, 0, 0 and the fit point itself comes out. Hj scales the derivatives from
      // the whole parameter range to this span.
      const double S = Hj * K / P / Hj, U = 1 - S;
      const double C0 = U * U * (1 + 2 * S), C1 = S * S * (3 - 2 * S);
      const double C2 = Hj * S * U * U, C3 = -Hj * S * S * U;
      const TFPoint &A = F[J], &B = F[J + 1], &DA = D[size_t(J)], &DB = D[size_t(J + 1)];
      Out.Add({A.X * C0 + B.X * C1 + DA.X * C2 + DB.X * C3,
               A.Y * C0 + B.Y * C1 + DA.Y * C2 + DB.Y * C3,
               A.Z * C0 + B.Z * C1 + DA.Z * C2 + DB.Z * C3});
    }
  }
  // Replaces the last sample rather than adding one, so the curve ends on the last fit point and
  // the count stays (N - 1) * P.
  Out.SetLast(F[N - 1]);
}

void TkvDXFSpline::ControlEvaluation(int32_t P) {
  if (FControls.GetCount() < FFit.GetCount()) return;
  TFPointList& Out = PolyPoints();
  // Without knots there is nothing to evaluate, and the control polygon itself is drawn.
  if (FKnots.GetCount() == 0) {
    Out.Assign(FControls);
    return;
  }
  const bool Rational =
      (GetFlags() & cFlagRational) != 0 && FWeights.GetCount() >= FControls.GetCount();
  // Weighted cubics are evaluated here, so that a rational circle stays a circle.
  if (Rational && FDegree == 3 && FKnots.GetCount() >= FControls.GetCount() + 4) {
    const int32_t N = std::max(P, 1);
    for (int32_t I = 3; I < FControls.GetCount(); ++I) {
      const double K0 = FKnots[I], K1 = FKnots[I + 1];
      // Repeated knots make empty spans, which hold no curve. Both ends of a real span are
      // sampled, so two spans with N = 4 give 10 points, the joint appearing twice.
      if (!(K1 > K0)) continue;
      for (int32_t J = 0; J <= N; ++J) {
        TFPoint Q;
        if (RationalPoint(FControls, FKnots, FWeights, 3, K0 + (K1 - K0) * J / N, Q)) Out.Add(Q);
      }
    }
    // If no point could be computed, the generator below gets its turn.
    if (Out.GetCount() > 0) return;
  }
  TkvGeneratorShapeEdge Gen;
  Gen.SetNumberSplinePart(uint32_t(std::max(P, 1)));
  Gen.SetBaseList(&Out);
  if (TkvGeneratorShapeEdge::IsBSpline(FDegree))
    Gen.CreateBSpline(FControls, FKnots, Rational ? &FWeights : nullptr, FDegree);
  else {
    double Step = 1.0 / Gen.GetNumberSplinePart();
    if (FFit.GetCount() < 2 && FControls.GetCount() > 4 && FControls[3].X == FControls[4].X &&
        FControls[3].Y == FControls[4].Y)
      Step = 0.01;
    TkvSingleList Knots;
    // The generator gets a copy, so the spline's own knots stay as they were read.
    Knots.Assign(FKnots);
    Gen.CreateSplineByKnots(FControls, Knots, Step);
  }
}

void TkvDXFSpline::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADBasePolyline::AssignEntity(Source);
  auto S = dynamic_cast<const TkvDXFSpline*>(Source);
  // The fit length is not copied; the next fit interpolation computes it anew.
  if (!S || S == this) return;
  FFlagsExtented = S->FFlagsExtented;
  FDegree = S->FDegree;
  FBeginningTangent = S->FBeginningTangent;
  FEndingTangent = S->FEndingTangent;
  FControls.Assign(S->FControls);
  FFit.Assign(S->FFit);
  FKnots.Assign(S->FKnots);
  FWeights.Assign(S->FWeights);
}

void TkvDXFSpline::ReleaseLinks() {
  TkvCADBasePolyline::ReleaseLinks();
  FControls.Clear();
  FFit.Clear();
  FKnots.Clear();
  FWeights.Clear();
}

void TkvDXFSpline::FreeOwnedData() {
  TkvCADBasePolyline::FreeOwnedData();
  FControls.Clear(true);
  FFit.Clear(true);
  FKnots.Clear(true);
  FWeights.Clear(true);
}
