// The snaps computed on one entity: projections (midpoint, perpendicular foot, nearest point)
// and tangent points.
#include "app/kvToolsPoints.h"
#include <algorithm>
#include <cmath>

#include "app/kvToolsSnap.h"
#include "foundation/kvConsts.h"
#include "foundation/kvIntersections.h"
#include "model/entities/Arc.h"
#include "model/entities/Ellipse.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Point.h"
#include "model/entities/Solid.h"
#include "model/entities/Vertex.h"

namespace {

// Entities with more generated points are not projected.
constexpr int32_t MaxProjectedPoints = 4096;

// The projection snap on one entity (the best segment and the modes it found).
class TProjection {
public:
  TProjection(TkvDXFEntity* AEntity, const TFPoint& AQ, const TFPoint* ABase, const TFRect& ABox,
              TObjectSnapState AComputed)
      : E(AEntity), Q(AQ), B(ABase), Box(ABox), M(AComputed) {}

  // Answers the state found; APoint takes the snapped point.
  TObjectSnapState Run(TFPoint& APoint);

private:
  void SegmentTest(const TFPoint& P1, const TFPoint& P2, int AKind);
  void SegmentResult(const TFPoint& P1, const TFPoint& P2, int AKind);
  void CircleTest(const TkvDXFCircle& C);
  void WalkPoints(const TFPoint* P, int32_t N, bool AClosed);
  void Finish();

  TkvDXFEntity* E;
  TFPoint Q;
  const TFPoint* B;
  TFRect Box;
  TObjectSnapState M;
  TObjectSnapState State;
  TFPoint Point = BadFPoint;
  // Distance from Q to the closest segment so far; Best1, Best2 and BestKind describe that
  // segment.
  double Best = MaxDouble;
  TFPoint Best1{}, Best2{};
  // 0 for a straight segment, 1 for a piece of a polyline arc, which offers no midpoint.
  int BestKind = 0;
};

// Keeps the segment if it is closer to Q than the best so far. Heron's formula gives the height H
// over the segment, and T is the distance from P1 to its foot. With P1 (0, 0), P2 (14, 0) and Q
// (9, 12) the sides are 14, 15 and 13, S is 21, Area 7056, H = 2 * 84 / 14 = 12 and T = 9, so the
// foot (9, 0) is tested against the box.
void TProjection::SegmentTest(const TFPoint& P1, const TFPoint& P2, int AKind) {
  const double A = SnapDistance(P1, P2);
  double H = 0;
  // A segment without length has no direction and is treated as a single point.
  if (A <= 1e-9) {
    if (!SnapInBox(Box, P1)) return;
    H = SnapDistance(P1, Q);
  } else {
    const double C = SnapDistance(P1, Q), Ed = SnapDistance(P2, Q);
    const double S = (A + C + Ed) / 2;
    const double Area = S * (S - A) * (S - C) * (S - Ed);
    TFPoint Trial = Q;
    // Zero means that the three points lie in one line; H stays 0 and Q itself is tested against
    // the box.
    if (Area > 0) {
      H = 2 * std::sqrt(Area) / A;
      // Rounding can put h a hair above c: no negative under the root.
      const double T = std::sqrt(std::max(0.0, C * C - H * H));
      if (T > A) return;
      GetPointAtDistance(P1, P2, Trial, T);
    }
    if (!SnapInBox(Box, Trial)) return;
  }
  // Strictly less, so of equally near segments the first one tested is kept. osNearest here only
  // records that some segment was found, whether or not the mask contains it.
  if (H < Best) {
    Best = H;
    Best1 = P1;
    Best2 = P2;
    BestKind = AKind;
    State += TObjectSnapState{osNearest};
  }
}

// Picks the snap on the chosen segment in fixed order: perpendicular foot, midpoint, nearest
// point. The first two need their mode in M; the last is the fallback and ignores M.
void TProjection::SegmentResult(const TFPoint& P1, const TFPoint& P2, int AKind) {
  if (B && M.Contains(osNormal)) {
    TFPoint Foot;
    if (PerpendicularFootOnSegment({P1, P2}, *B, &Foot) && !SnapSamePoint(Foot, *B) &&
        SnapInBox(Box, Foot) && SnapInBox(Box, Q)) {
      Point = Foot;
      State += TObjectSnapState{osNormal};
      return;
    }
  }
  const double C = SnapDistance(P1, Q), A = SnapDistance(P1, P2);
  // The midpoint attracts Q over the middle half of the segment: on a length of 8, Q must be more
  // than 2 and less than 6 from P1.
  if (AKind == 0 && !IsCurveKind(E) && M.Contains(osMiddle) && std::fabs(C - A / 2) < A / 4) {
    const TFPoint Mid{(P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2, (P1.Z + P2.Z) / 2};
    if (SnapInBox(Box, Mid)) {
      Point = Mid;
      State += TObjectSnapState{osMiddle};
      return;
    }
  }
  State += TObjectSnapState{osNearest};
  // A segment this short gives no usable direction, so P1 stands for all of it.
  if (A <= 1e-6)
    Point = P1;
  else
    GetPointAtDistance(P1, P2, Point, C);
}

void TProjection::CircleTest(const TkvDXFCircle& C) {
  const double R = C.GetRadius();
  if (R <= 1e-9) return;
  double S = 0, En = 360;
  if (const auto* A = dynamic_cast<const TkvDXFArc*>(&C); A && C.GetEntType() == ceArc) {
    S = A->GetStartAngle();
    En = A->GetEndAngle();
  }
  const TFPoint Ctr = C.GetPoint();
  // Q may miss the radius by less than a quarter: for R = 10 its distance from the centre must lie
  // between 7.5 and 12.5.
  if (!(std::fabs(SnapDistance(Ctr, Q) / R - 1) < 0.25)) return;
  double Angle = std::atan2(Q.Y - Ctr.Y, Q.X - Ctr.X) * 180 / M_PI;
  if (Angle < 0) Angle += 360;
  // Adding 360 to a tiny negative angle can round to exactly 360, which has to become 0 before the
  // range test.
  if (Angle >= 360) Angle -= 360;
  if (!IsAngleInRange(Angle, S, En)) return;
  GetPointOnCircle(Ctr, true, Point, R, Angle);
  State = {osNearest};
}

void TProjection::WalkPoints(const TFPoint* P, int32_t N, bool AClosed) {
  for (int32_t I = 0; I + 1 < N; ++I)
    SegmentTest(P[I], P[I + 1], 0);
  if (AClosed && N > 1) SegmentTest(P[0], P[N - 1], 0);
}

void TProjection::Finish() {
  if (!State.Contains(osNearest)) return;
  // SegmentResult adds to State, so the comparison shows whether it found a foot or a midpoint. If
  // it did, osNearest is removed and the more specific mode stands alone; otherwise osNearest
  // stays.
  const TObjectSnapState Before = State;
  SegmentResult(Best1, Best2, BestKind);
  if (!((State - Before) - TObjectSnapState{osNearest}).Empty()) State -= {osNearest};
}

TObjectSnapState TProjection::Run(TFPoint& APoint) {
  const TFRect EB = E->GetBox();
  // Only entities lying entirely in the plane Z = 0 are projected.
  if (EB.Z1 != 0 || EB.Z2 != 0) return {};
  if (const auto* Pt = dynamic_cast<const TkvDXFPoint*>(E)) {
    APoint = Pt->GetPoint();
    // Answered without looking at M, so the caller has to filter the state by its own mask.
    return {osEndPt};
  }
  if (const auto* S = dynamic_cast<const TkvDXFSolid*>(E)) {
    const TFPoint P0 = S->GetPoint(), P1 = S->GetPoint1(), P2 = S->GetPoint2(), P3 = S->GetPoint3();
    // The third and fourth corners of a DXF solid are stored crosswise, so the outline runs 0, 1,
    // 3, 2 and back to 0.
    SegmentTest(P0, P1, 0);
    SegmentTest(P1, P3, 0);
    SegmentTest(P2, P3, 0);
    SegmentTest(P2, P0, 0);
    if (State.Contains(osNearest)) SegmentResult(Best1, Best2, BestKind);
  } else if (const auto* L = dynamic_cast<const TkvDXFLine*>(E)) {
    // A line has a single segment, so there is nothing to compare and SegmentTest is skipped.
    SegmentResult(L->GetPoint(), L->GetPoint1(), 0);
  } else if (const auto* Poly = dynamic_cast<const TkvCADBasePolyline*>(E)) {
    const TkvCADEntities K = E->GetEntType();
    const TFPoint Ext = Poly->GetExtrusion();
    // With the extrusion along +Z the circle lies in the drawing plane and can be solved exactly.
    // With any other extrusion its generated points are walked as segments.
    if ((K == ceCircle || K == ceArc) && Ext.X == 0 && Ext.Y == 0 && Ext.Z == 1) {
      CircleTest(static_cast<const TkvDXFCircle&>(*Poly));
    } else {
      const TFPointList& Pts = Poly->GetPolyPoints();
      const TFPoint* P = Pts.List();
      const int32_t N = Pts.GetCount();
      if (const auto* LW = dynamic_cast<const TkvDXFLWPolyline*>(Poly)) {
        const TkvIntegerList& Counts = LW->GetPointsCounts();
        const int32_t NC = Counts.GetCount();
        // Index of the first point that belongs to the current count. A count of 1 is a straight
        // segment to the next point; a larger one covers the generated points of an arc, whose
        // pieces are tested as kind 1.
        int32_t K0 = 0;
        for (int32_t I = 0; I + 1 < NC && K0 < N; ++I) {
          const int32_t C = Counts[I];
          if (C == 1) {
            if (K0 + 1 < N) SegmentTest(P[K0], P[K0 + 1], 0);
          } else if (C > 1)
            for (int32_t J = K0; J + 1 < K0 + C && J + 1 < N; ++J)
              SegmentTest(P[J], P[J + 1], 1);
          // A count below 1 still moves on by one point, so K0 advances on every turn.
          K0 += std::max(C, 1);
        }
        if (Poly->GetClosed() && NC > 1 && N > 1)
          SegmentTest(P[0], P[N - 1], Counts[NC - 1] != 1 ? 1 : 0);
      } else if (N >= 1 && N < MaxProjectedPoints)
        WalkPoints(P, N, Poly->GetClosed());
      Finish();
    }
  } else if (const auto* Flat = dynamic_cast<const TkvFlatPoly*>(E)) {
    const TkvIntegerList& Counts = Flat->GetCounts();
    // Counts can be negative and only their size matters here. The sum is 64 bits wide so that
    // many large counts can't overflow before the limit is checked.
    int64_t Total = 0;
    for (int32_t C : Counts)
      Total += std::abs(C);
    if (Total >= MaxProjectedPoints) return {};
    int32_t K0 = 0;
    for (int32_t C : Counts) {
      const int32_t N = std::abs(C);
      for (int32_t I = K0; I + 1 < K0 + N; ++I)
        SegmentTest(Flat->GetXY(I), Flat->GetXY(I + 1), 0);
      // Each count is a run of its own, with no segment joining it to the next: counts 3 and -2
      // give the segments 0-1, 1-2 and 3-4.
      K0 += N;
    }
    Finish();
  }
  // With an empty state APoint is left untouched.
  if (!State.Empty()) APoint = Point;
  return State;
}

} // namespace

// Works in the XY plane only. Callers must go by the return value, because the polyline branch
// writes APoint even when it finds nothing.
bool TangentOnEntity(TkvDXFEntity* E, const TFPoint& B, const TFPoint& Q, TFPoint& APoint) {
  const auto* Pen = dynamic_cast<const TkvDXFPenLine*>(E);
  if (!Pen || Pen->HasExtrusion() || Q.Z != 0) return false;
  bool Found = false;
  double BestD = MaxDouble;
  // Takes the number of tangent points a helper found and keeps the one nearest to Q. The first
  // candidate is accepted whatever BestD holds, as long as Found is false.
  const auto Consider = [&](int N, const TFPoint& A, const TFPoint& C) {
    for (int I = 0; I < N && I < 2; ++I) {
      const TFPoint& P = I == 0 ? A : C;
      const double D = (P.X - Q.X) * (P.X - Q.X) + (P.Y - Q.Y) * (P.Y - Q.Y);
      if (!Found || D < BestD) {
        Found = true;
        BestD = D;
        APoint = P;
      }
    }
  };
  TFPoint O1{}, O2{};
  switch (E->GetEntType()) {
  case ceCircle: {
    const auto& C = static_cast<const TkvDXFCircle&>(*E);
    if (C.GetRadius() > 1e-9)
      Consider(TangentPointsToCircle(C.GetPoint(), B, &O1, C.GetRadius(), &O2), O1, O2);
    break;
  }
  case ceArc: {
    const auto& A = static_cast<const TkvDXFArc&>(*E);
    if (A.GetRadius() > 1e-9)
      Consider(TangentPointsToArc(A.GetPoint(), B, &O1, A.GetRadius(), A.GetStartAngle(),
                                  A.GetEndAngle(), &O2),
               O1, O2);
    break;
  }
  case ceEllipse: {
    const auto& El = static_cast<const TkvDXFEllipse&>(*E);
    Consider(TangentPointsToEllipticArc(El.GetPoint(), El.GetEndPoint(), B, El.GetRatio(),
                                        El.GetStartAngle(), El.GetEndAngle(), &O1, &O2),
             O1, O2);
    break;
  }
  case ceLWPolyline: {
    const auto& P = static_cast<const TkvDXFPolyline&>(*E);
    const int32_t N = P.VertexCount();
    // Over all bulge arcs one point, the nearest to Q.
    bool Kept = false;
    double KeptD = MaxDouble;
    TFPoint KeptP{};
    for (int32_t I = 0; I < N; ++I) {
      const TkvDXFVertex* V = P.GetVertex(I);
      // The last vertex is paired with the first one.
      const TkvDXFVertex* Next = P.GetVertex(I + 1 < N ? I + 1 : 0);
      if (!V || !Next || V->GetBulge() == 0 || SnapSamePoint(V->GetPoint(), Next->GetPoint()))
        continue;
      TFPoint Ctr;
      GetBulgeCenter(V->GetPoint(), Next->GetPoint(), Ctr, V->GetBulge());
      const double R = SnapDistance(Ctr, V->GetPoint());
      double S = std::atan2(V->GetPoint().Y - Ctr.Y, V->GetPoint().X - Ctr.X) * 180 / M_PI;
      double En = std::atan2(Next->GetPoint().Y - Ctr.Y, Next->GetPoint().X - Ctr.X) * 180 / M_PI;
      // A negative bulge runs clockwise, while the arc angles are meant counter-clockwise, so the
      // ends change places. From (0, 0) to (2, 0) with bulge -1 the centre is (1, 0); S = 180 and
      // En = 0 become 0 and 180, the upper half circle.
      if (V->GetBulge() < 0) std::swap(S, En);
      NormalizeArcAngles(S, En);
      // Cleared for each arc so that Consider starts afresh; the best over all arcs is held in
      // KeptD and KeptP.
      Found = false;
      Consider(TangentPointsToArc(Ctr, B, &O1, R, S, En, &O2), O1, O2);
      if (Found && (!Kept || BestD < KeptD)) {
        Kept = true;
        KeptD = BestD;
        KeptP = APoint;
      }
    }
    Found = Kept;
    BestD = KeptD;
    APoint = KeptP;
    break;
  }
  default:
    break;
  }
  return Found;
}

TObjectSnapState ProjectOnEntity(TkvDXFEntity* AEntity, const TFPoint& AQ, const TFPoint* ABase,
                                 const TFRect& ABox, TObjectSnapState AModes, TFPoint& APoint) {
  TProjection P(AEntity, AQ, ABase, ABox, AModes);
  return P.Run(APoint);
}

// The kind a state reports: osInsert yields to every other member.
TObjectSnapMode SnapKindOf(TObjectSnapState AState) {
  // The numeric order of the modes is the priority, so reordering the enumeration would change
  // which kind is reported. {osInsert, osEndPt} reports osEndPt.
  for (int M = osEndPt; M <= osTangent; ++M)
    if (AState.Contains(TObjectSnapMode(M))) return TObjectSnapMode(M);
  return AState.Contains(osInsert) ? osInsert : osDisabled;
}
