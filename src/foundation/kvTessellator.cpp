/*
 * Turns arcs, bulge segments, Bezier curves and B-splines into points that are appended to a list
 * the caller has chosen. SetBaseList or SetListAndProc must name that target first; the generators
 * then compute points and hand them to AddPointToList, which stores them in the form FListType
 * calls for. Circular and elliptic arcs meet in GenerateArc, while the knot-based splines share
 * the basis functions and TWeightedSum. A generator holds the lock for its whole run, but the
 * setters do not take it, so target, part counts and quality must not be changed during a run on
 * another thread.
 */
#include "foundation/kvTessellator.h"

#include "foundation/kvIntersections.h"

#include <algorithm>
#include <numbers>

namespace {

// Indexed by the quality setting; a larger entry gives tighter flatness limits.
// SetQualityApproximation caps the index at 6, so the table and that cap must change together.
constexpr double kQuality[7] = {1.0, 1e-6, 0.005, 0.1, 1.0, 5.0, 10.0};
// Sizes the stack arrays of the basis functions, so no higher degree may reach them: IsBSpline
// checks this for CreateBSpline, and CreateSplineByKnots passes 3.
constexpr int kMaxDegree = 9;
// Smallest step per knot span: bounds the points of one span whatever the caller passes.
constexpr double kMinSplineStep = 1.0 / 65536;

// The lower bound also keeps the part counts usable as divisors when step sizes are computed.
uint32_t ClampParts(uint32_t V) {
  return V > 255 ? 255 : V < 3 ? 3 : V;
}

// Ties the lock to a scope, so it is released on early returns and when a point callback throws.
class TLockGuard {
public:
  explicit TLockGuard(TkvGeneratorShapeEdge& G) : FG(G) { FG.Lock(); }
  ~TLockGuard() { FG.Unlock(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

private:
  TkvGeneratorShapeEdge& FG;
};

// Angle of P about C in [0, 2pi).
double AngleAbout(const TFPoint& C, const TFPoint& P) {
  double A = std::atan2(P.Y - C.Y, P.X - C.X);
  if (A < 0) A += 2 * std::numbers::pi;
  // Adding 2pi to a tiny negative angle can round to 2pi itself, which lies outside the half-open
  // range.
  return A >= 2 * std::numbers::pi ? 0 : A;
}

// Recursive Cox-de Boor basis of degree D at T over half-open spans; zero denominators give 0.
double BasisByKnots(const TkvSingleList& K, int J, int D, double T) {
  // With rising knots, a knot shared by two spans belongs to the later one, and at the very last
  // knot every basis is 0. That is why CreateSplineByKnots adds its end point separately.
  if (D == 0) return (K[J] <= T && T < K[J + 1]) ? 1 : 0;
  double R = 0;
  double Den1 = double(K[J + D]) - K[J];
  if (Den1 != 0) R += (T - K[J]) / Den1 * BasisByKnots(K, J, D - 1, T);
  double Den2 = double(K[J + D + 1]) - K[J + 1];
  if (Den2 != 0) R += (K[J + D + 1] - T) / Den2 * BasisByKnots(K, J + 1, D - 1, T);
  return R;
}

// The P + 1 non-zero basis functions of span S at U (triangular scheme).
void ComputeBasisFunctions(const TkvSingleList& K, int S, double U, int P, double* N) {
  double Left[kMaxDegree + 1], Right[kMaxDegree + 1];
  N[0] = 1;
  // Each pass raises the degree by one in place, with Saved carrying the left share of an entry on
  // to the next. For P = 1, span 0..1 and U = 0.25 this gives N[0] = 0.75 and N[1] = 0.25. Knots S
  // + 1 - P to S + P are read, so all of them must exist.
  for (int J = 1; J <= P; ++J) {
    Left[J] = U - K[S + 1 - J];
    Right[J] = K[S + J] - U;
    double Saved = 0;
    for (int R = 0; R < J; ++R) {
      double Den = Right[R + 1] + Left[J - R];
      // Repeated knots can make the denominator 0; the term then counts as 0.
      double Temp = Den != 0 ? N[R] / Den : 0;
      N[R] = Saved + Right[R + 1] * Temp;
      Saved = Left[J - R] * Temp;
    }
    N[J] = Saved;
  }
}

// Sums basis-weighted control points; control points with a weight are weighted, and the sum is
// divided by the weighted basis unless that is within 1e-9 of zero.
class TWeightedSum {
public:
  TWeightedSum(const IkvArrayFPoint& C, const TkvSingleList* W) : FC(C), FW(W) {}
  void Add(int I, double B) {
    TFPoint Q = FC.GetFPoint(I);
    if (FW && I < FW->GetCount()) {
      double Wi = (*FW)[I];
      Q = {Q.X * Wi, Q.Y * Wi, Q.Z * Wi};
      FWSum += B * Wi;
    }
    FSum = {FSum.X + B * Q.X, FSum.Y + B * Q.Y, FSum.Z + B * Q.Z};
  }
  TFPoint Result() const {
    if (FW && std::fabs(FWSum) >= 1e-9) return {FSum.X / FWSum, FSum.Y / FWSum, FSum.Z / FWSum};
    return FSum;
  }

private:
  const IkvArrayFPoint& FC;
  const TkvSingleList* FW;
  TFPoint FSum;
  double FWSum = 0;
};

// The point at U of the polynomial piece of span S (control points S - P .. S), U in
// [K[S], K[S + 1]] with both ends included.
TFPoint SpanPoint(const IkvArrayFPoint& C, const TkvSingleList& K, const TkvSingleList* W, int P,
                  int S, double U) {
  double B[kMaxDegree + 1];
  // The span is given, not looked up from U, so the end knot K[S + 1] still yields the end of this
  // piece.
  ComputeBasisFunctions(K, S, U, P, B);
  TWeightedSum Sum(C, W);
  for (int R = 0; R <= P; ++R)
    Sum.Add(S - P + R, B[R]);
  return Sum.Result();
}

} // namespace

TkvGeneratorShapeEdge::TkvGeneratorShapeEdge() {
  SetNumberCirclePart(48);
  SetNumberSplinePart(24);
  // Called instead of setting the field because it also derives the tolerances and the recursion
  // limit that SubdivideQuadratic reads.
  SetQualityApproximation(0);
}

void TkvGeneratorShapeEdge::SetBaseList(TkvBaseList* AList) {
  FList = AList;
  FAddPoint = nullptr;
  // AddPointToList casts FList by this type, so the two must be set together.
  FListType = AList ? AList->GetListType() : ltNil;
}

void TkvGeneratorShapeEdge::SetListAndProc(TkvPPointList* AList, TkvProcAddPointInList AProc,
                                           TkvCreatePPoint ACreatePoint) {
  FList = AList;
  FAddPoint = AProc;
  FCreatePoint = ACreatePoint;
  FListType = AList ? ltList : ltNil;
}

void TkvGeneratorShapeEdge::SetNumberCirclePart(uint32_t Value) {
  FNumberCirclePart = ClampParts(Value);
}

void TkvGeneratorShapeEdge::SetNumberSplinePart(uint32_t Value) {
  FNumberSplinePart = ClampParts(Value);
}

void TkvGeneratorShapeEdge::SetQualityApproximation(uint32_t Value) {
  FQualityApproximation = Value > 6 ? 6 : Value;
  double Q = kQuality[FQualityApproximation];
  // Setting 5 has Q = 5, giving 0.5 / 25 = 0.02 for the squared distance and 4 / 5 = 0.8 for the
  // Manhattan test; setting 0 has Q = 1, giving 0.5 and 4.
  FDistanceToleranceSquare = 0.5 / (Q * Q);
  FDistanceToleranceManhattan = 4 / Q;
  FRecursionLimit = 16;
}

int32_t TkvGeneratorShapeEdge::Lock() {
  FLock.lock();
  return ++FLockCount;
}

void TkvGeneratorShapeEdge::Unlock() {
  // Counted down while the lock is still held, as Lock counts up after taking it, so two threads
  // never change FLockCount at once.
  --FLockCount;
  FLock.unlock();
}

bool TkvGeneratorShapeEdge::IsBSpline(int32_t ADegree) {
  // Degree 3 answers False; cubic curves with knots have their own method, CreateSplineByKnots.
  return ADegree >= 1 && ADegree <= kMaxDegree && ADegree != 3;
}

bool TkvGeneratorShapeEdge::HasOutput() const {
  if (!FList) return false;
  switch (FListType) {
  case ltList:
    // A plain pointer list needs a callback to make its items; without one no point could be
    // stored, and the callers that ask here stop before computing any.
    return FAddPoint || FCreatePoint;
  case ltFPoint:
  case ltF2DPoint:
  case ltDouble:
    return true;
  default:
    return false;
  }
}

// Every generator holds the lock around its whole run: none is taken again per point.
void TkvGeneratorShapeEdge::AddPointToList(const TFPoint& P) {
  if (!FList) return;
  switch (FListType) {
  case ltList: {
    auto& L = *static_cast<TkvPPointList*>(FList);
    // When both callbacks are set, FCreatePoint wins and FAddPoint is not called.
    if (FCreatePoint)
      L.push_back(FCreatePoint(P.X, P.Y, P.Z));
    else if (FAddPoint)
      FAddPoint(L, P);
    break;
  }
  case ltFPoint:
    static_cast<TFPointList*>(FList)->Add(P);
    break;
  case ltF2DPoint:
    static_cast<TF2DPointList*>(FList)->Add({P.X, P.Y});
    break;
  case ltDouble: {
    // Each point takes three consecutive values, so the count grows by 3 per point.
    auto* L = static_cast<TkvDoubleList*>(FList);
    L->Add(P.X);
    L->Add(P.Y);
    L->Add(P.Z);
    break;
  }
  default:
    break;
  }
}

TkvBulgeArc BulgeArcOf(const TFPoint& P1, const TFPoint& P2, double Bulge, int32_t AParts) {
  TkvBulgeArc A;
  double MX = (P1.X + P2.X) / 2, MY = (P1.Y + P2.Y) / 2;
  double DX = P1.X - MX, DY = P1.Y - MY;
  double B = Bulge;
  if (B == 0 || !std::isfinite(B)) {
    // A straight segment: no arc to describe.
    A.Arc.Center = {MX, MY, P1.Z};
    return A;
  }
  // (1 - b^2) / (2b) written so that a huge bulge does not overflow.
  double K = (1 / B - B) / 2;
  // C lies on the perpendicular through the chord's middle, and the radius is measured from C to
  // the arc's midpoint. From (1, 0) to (-1, 0) with bulge 0.5, K is 0.75, C is (0, -0.75), the
  // arc's midpoint is (0, 0.5) and R is 1.25.
  TFPoint C{MX + K * DY, MY - K * DX, P1.Z};
  double R = std::hypot(MX - B * DY - C.X, MY + B * DX - C.Y);
  double A1 = AngleAbout(C, P1), A2 = AngleAbout(C, P2);
  // An arc that crosses angle 0 has one end moved back a turn, so that A2 - A1 has the sign of
  // Bulge: 350 to 10 degrees with a positive bulge becomes -10 to 10, a sweep of 20.
  if (B > 0 && A1 > A2) A1 -= 2 * std::numbers::pi;
  if (B < 0 && A1 < A2) A2 -= 2 * std::numbers::pi;
  A.Arc.Center = C;
  A.Arc.Radius = R;
  A.Arc.AngleS = A2 * RadToDegFactor;
  A.Arc.AngleE = A1 * RadToDegFactor;
  // The description runs from the smaller to the larger angle whatever the direction; A1 and Step
  // keep the way from P1 to P2.
  if (A.Arc.AngleS > A.Arc.AngleE) std::swap(A.Arc.AngleS, A.Arc.AngleE);
  A.A1 = A1;
  A.Step = (A2 - A1) / AParts;
  A.Straight = false;
  return A;
}

TkvArcR TkvGeneratorShapeEdge::CreateBulgesArc(const TFPoint& P1, const TFPoint& P2, double Bulge) {
  const int32_t N = int32_t(FNumberCirclePart);
  const TkvBulgeArc A = BulgeArcOf(P1, P2, Bulge, N);
  // Without a target the arc data is still returned, but no lock is taken and no point is made.
  if (FListType == ltNil) return A.Arc;
  TLockGuard G(*this);
  EmitBulgeArc(A, P1, P2, N, [this](const TFPoint& P) { AddPointToList(P); });
  return A.Arc;
}

void TkvGeneratorShapeEdge::GenerateArc(const TFPoint& C, double RX, double RY, double AStart,
                                        double AEnd, double CosR, double SinR) {
  double S = AStart, E = AEnd;
  if (!std::isfinite(S) || !std::isfinite(E)) return;
  // Takes whole turns off the start: 350 to 10 becomes -10 to 10. 100 to 50 has none to take off,
  // so the next line makes it 100 to 410.
  if (S > E) S -= 360 * std::nearbyint(S / 360);
  if (S > E) E += 360;
  // Angles given in other turns still make a counter-clockwise arc of at most one turn: whole
  // turns forward count as one, whole turns back as none (370 to 10 stays a zero sweep).
  if (E - S > 360 || E < S) {
    // 0 to 800 keeps a sweep of 80. For 10 to -800, E is already -440 here; fmod gives -90, which
    // becomes 270, so the arc ends at 280.
    double Sweep = std::fmod(E - S, 360.0);
    if (Sweep < 0) Sweep += 360;
    if (Sweep == 0 && E > S) Sweep = 360;
    E = S + Sweep;
  }
  S *= DegToRadFactor;
  E *= DegToRadFactor;
  int N = int(FNumberCirclePart);
  double Step = (E - S) / N;
  TLockGuard G(*this);
  // Places a point on an ellipse with radii RX and RY along the axes, turns it by CosR and SinR,
  // and moves it to C; Z is that of the centre.
  auto Add = [&](double Sn, double Cs) {
    AddPointToList(
        {C.X + RX * Cs * CosR - RY * Sn * SinR, C.Y + RX * Cs * SinR + RY * Sn * CosR, C.Z});
  };
  TSinCosSteps SC(S, Step);
  // Adds the start of each of the N steps; with the end point below, an arc has N + 1 points.
  for (int I = 0; I < N; ++I, SC.Next())
    Add(SC.Sin(), SC.Cos());
  // The end exactly, so that a whole turn closes on its first point.
  double Sn, Cs;
  SinCosQuarterExact(S + N * Step, 1e-12, Sn, Cs);
  Add(Sn, Cs);
}

void TkvGeneratorShapeEdge::CreateCircularArc(const TFPoint& ACenter, double ARadius,
                                              double AStartAngle, double AEndAngle) {
  if (!HasOutput()) return;
  GenerateArc(ACenter, ARadius, ARadius, AStartAngle, AEndAngle, 1, 0);
}

void TkvGeneratorShapeEdge::CreateEllipticArc(const TFPoint& ACenter, const TFPoint& ARatPoint,
                                              double ARation, double AStartAngle,
                                              double AEndAngle) {
  if (!HasOutput()) return;
  double L2 = ARatPoint.X * ARatPoint.X + ARatPoint.Y * ARatPoint.Y;
  double L = L2 <= 1e-9 ? 0 : std::sqrt(L2);
  // Kept when ARatPoint is too short to give a direction. L is then 0, so both radii are 0 and
  // every point falls on the centre.
  double CosR = 0, SinR = 1;
  if (std::fabs(L) >= 1e-9) {
    CosR = ARatPoint.X / L;
    SinR = ARatPoint.Y / L;
  }
  GenerateArc(ACenter, L, L * ARation, AStartAngle, AEndAngle, CosR, SinR);
}

void TkvGeneratorShapeEdge::CreateEllipticArcByPoints(const TFPoint& ACenter,
                                                      const TFPoint& ARatPoint1,
                                                      const TFPoint& ARatPoint2,
                                                      const TFPoint* AStartPoint,
                                                      const TFPoint* AEndPoint) {
  double Ratio = 0;
  TFPoint Major;
  if (!GetEllipseMajorAxisAndRatio(ACenter, ARatPoint1, ARatPoint2, Ratio, Major)) return;
  // A missing start or end point keeps its default, so with both null the whole ellipse is drawn.
  double S = 0, E = 360;
  if (AStartPoint) S = GetEllipticAngle(ACenter, Major, *AStartPoint, Ratio, false);
  if (AEndPoint) E = GetEllipticAngle(ACenter, Major, *AEndPoint, Ratio, false);
  CreateEllipticArc(ACenter, Major, Ratio, S, E);
}

void TkvGeneratorShapeEdge::SubdivideQuadratic(const TFPoint& P1, const TFPoint& P2,
                                               const TFPoint& P3, int Level) {
  // Halves the curve: M is its point at the middle parameter, and P1, M12, M and M, M23, P3 are
  // the control points of the two halves. Only middles of flat pieces are stored, with Z = 0, so
  // the outer end points are not among the output.
  TFPoint M12{(P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2, 0};
  TFPoint M23{(P2.X + P3.X) / 2, (P2.Y + P3.Y) / 2, 0};
  TFPoint M{(M12.X + M23.X) / 2, (M12.Y + M23.Y) / 2, 0};
  double DX = P3.X - P1.X, DY = P3.Y - P1.Y;
  // D is the distance of P2 from the chord times the chord's length, so the test below needs
  // neither root nor division. For (0, 0), (1, 1), (2, 0) at setting 0, D * D = 4 exceeds 4 * 0.5
  // = 2 and the curve is split; both halves are flat and give (0.5, 0.375) and (1.5, 0.375).
  double D = std::fabs((P2.X - P3.X) * DY - (P2.Y - P3.Y) * DX);
  bool Flat;
  // Near 0 the points lie on one line or the ends coincide, so the distance cannot show a control
  // point beyond the ends. The other test measures how far P2 is from the chord's middle.
  if (D > 1e-30)
    Flat = D * D <= (DX * DX + DY * DY) * FDistanceToleranceSquare;
  else
    Flat = std::fabs(2 * P2.X - P1.X - P3.X) + std::fabs(2 * P2.Y - P1.Y - P3.Y) <=
           FDistanceToleranceManhattan;
  if (Flat) {
    AddPointToList(M);
    return;
  }
  // Ends pieces that never pass as flat, such as those with NaN coordinates, whose comparisons are
  // False; they add no point.
  if (Level + 1 > FRecursionLimit) return;
  SubdivideQuadratic(P1, M12, M, Level + 1);
  SubdivideQuadratic(M, M23, P3, Level + 1);
}

void TkvGeneratorShapeEdge::CreateQuadraticSpline(const TFPoint& APoint1, const TFPoint& APoint2,
                                                  const TFPoint& APoint3) {
  if (!HasOutput()) return;
  TLockGuard G(*this);
  SubdivideQuadratic(APoint1, APoint2, APoint3, 0);
}

void TkvGeneratorShapeEdge::CreateCubicSpline(const TFPoint& APoint1, const TFPoint& APoint2,
                                              const TFPoint& APoint3, const TFPoint& APoint4) {
  if (!HasOutput()) return;
  TLockGuard G(*this);
  AddPointToList(APoint1);
  // On the clamped knots 0,0,0,0,1,1,1,1 the B-spline basis is the Bernstein basis for t < 1.
  double Dt = 1.0 / FNumberSplinePart;
  // T is summed up, so rounding may leave a last value just below 1; the end point is added on its
  // own whatever the loop reached.
  for (double T = 0; T < 1; T += Dt) {
    double U = 1 - T;
    double B0 = U * U * U, B1 = 3 * U * U * T, B2 = 3 * U * T * T, B3 = T * T * T;
    AddPointToList({B0 * APoint1.X + B1 * APoint2.X + B2 * APoint3.X + B3 * APoint4.X,
                    B0 * APoint1.Y + B1 * APoint2.Y + B2 * APoint3.Y + B3 * APoint4.Y,
                    B0 * APoint1.Z + B1 * APoint2.Z + B2 * APoint3.Z + B3 * APoint4.Z});
  }
  AddPointToList(APoint4);
}

void TkvGeneratorShapeEdge::CreateBSpline(const IkvArrayFPoint& AControls,
                                          const TkvSingleList& AKnots,
                                          const TkvSingleList* AWeights, int32_t ADegree) {
  if (!IsBSpline(ADegree)) return;
  TLockGuard G(*this);
  const int M = AKnots.GetCount(), N = int(FNumberSplinePart), P = ADegree;
  // The curve lives on the spans P .. n - 1 (n control points); spans outside lack control
  // points or knots, so unclamped knot vectors are drawn only where they define the curve.
  const int Last = std::min(AControls.GetCount(), M - P);
  // Degree 2 with 4 control points and 7 knots gives Last = min(4, 5) = 4, so spans 2 and 3 are
  // drawn. The bound M - P keeps knot I + P inside the list.
  for (int I = P; I < Last; ++I) {
    double Du = (double(AKnots[I + 1]) - AKnots[I]) / N;
    if (Du == 0 || !std::isfinite(Du)) continue;
    // Both ends of the span are included, so the knot between two neighbouring spans yields a
    // point from each of them.
    for (int J = 0; J <= N; ++J)
      AddPointToList(SpanPoint(AControls, AKnots, AWeights, P, I, AKnots[I] + J * Du));
  }
}

void TkvGeneratorShapeEdge::CreateSplineByKnots(const IkvArrayFPoint& AControls,
                                                TkvSingleList& AKnots, double AIncT,
                                                const TkvSingleList* AWeights) {
  int N = AControls.GetCount();
  if (N == 0) return;
  TLockGuard G(*this);
  // Without knots or a forward step there is no curve to follow: the end points stand for it.
  if (N < 4 || AKnots.GetCount() == 0 || !(AIncT > 0) || !std::isfinite(AIncT)) {
    AddPointToList(AControls.GetFPoint(0));
    AddPointToList(AControls.GetFPoint(N - 1));
    return;
  }
  // The basis of the last control point reads knot N + 3, so a short list is filled up with its
  // last value. This changes the caller's list.
  while (AKnots.GetCount() < N + 4)
    AKnots.Add(AKnots.GetLast());
  // A clamped end is the end control point; an unclamped one is where the curve really ends.
  int First = 3, Final = N - 1;
  // Empty spans are passed over at both ends; when all are empty, First meets Final and AnySpan
  // below is False.
  while (First < Final && !(AKnots[First] < AKnots[First + 1]))
    ++First;
  while (Final > First && !(AKnots[Final] < AKnots[Final + 1]))
    --Final;
  const bool AnySpan = AKnots[First] < AKnots[First + 1];
  // Three equal knots are enough to put the start on control point 0; knot 0 plays no part in the
  // curve there.
  const bool ClampedStart = !AnySpan || (AKnots[1] == AKnots[2] && AKnots[2] == AKnots[3]);
  const bool ClampedEnd =
      !AnySpan || (AKnots[N] == AKnots[N + 1] && AKnots[N + 1] == AKnots[N + 2]);
  AddPointToList(ClampedStart ? AControls.GetFPoint(0)
                              : SpanPoint(AControls, AKnots, AWeights, 3, First, AKnots[First]));
  double Inc = std::max(AIncT, kMinSplineStep);
  for (int I = 3; I <= N - 1; ++I) {
    double K0 = AKnots[I], K1 = AKnots[I + 1];
    // The step is a fraction of the span: 0.25 on knots 2 to 4 moves by 0.5 and gives points at 2,
    // 2.5, 3 and 3.5. Knot 4 is left to the next span or the end point.
    double Dt = std::fabs(K1 - K0) * Inc;
    if (!(Dt > 0) || !std::isfinite(Dt)) continue;
    // Counted steps: an accumulated t that stops growing cannot loop.
    int Steps = int(std::ceil(1 / Inc)) + 1;
    double T = K0;
    for (int S = 0; S <= Steps && K1 > T; ++S, T += Dt) {
      TWeightedSum Sum(AControls, AWeights);
      for (int J = I - 3; J <= I; ++J) {
        double B = BasisByKnots(AKnots, J, 3, T);
        if (B != 0) Sum.Add(J, B);
      }
      AddPointToList(Sum.Result());
    }
  }
  AddPointToList(ClampedEnd ? AControls.GetFPoint(N - 1)
                            : SpanPoint(AControls, AKnots, AWeights, 3, Final, AKnots[Final + 1]));
}

void BulgeToArc(const TFPoint& P1, const TFPoint& P2, bool ANormalize, TkvArcR& Arc, double Bulge) {
  TkvGeneratorShapeEdge G;
  G.SetNumberCirclePart(uint32_t(GetDefaultNumberOfPartsInCircle()));
  // The generator has been given no target list, as only the returned arc data is wanted.
  Arc = G.CreateBulgesArc(P1, P2, Bulge);
  // AngleS can be negative before this, such as -10 for an arc across angle 0.
  if (ANormalize) NormalizeArcAngles(Arc.AngleS, Arc.AngleE);
}
