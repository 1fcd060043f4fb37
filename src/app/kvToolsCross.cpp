/*
 * Finds the point where two drawing entities cross inside a search box. SnapCross asks
 * TkvSnapCross, which classifies both entities, takes a factory for the pair of kinds from a
 * table, builds the pair object, lets CheckType put the entities in the order that class expects,
 * and only then calls FindCrossPoint. Simple pairs load an arc or segment from their entities and
 * intersect directly; compound pairs break one entity into segments and pass them to CrossLine,
 * often through a delegate that holds the other entity. A hit reaches FCrossPoint through Accept,
 * which tests the box, or is copied from a delegate that did so.
 */
#include "app/kvToolsCross.h"

#include "app/kvToolsPoints.h"
#include <array>
#include <cmath>
#include <vector>

#include "foundation/kvConsts.h"
#include "foundation/kvIntersections.h"
#include "foundation/kvLists.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Arc.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Solid.h"

namespace {

// Gives the constructors of the pair classes one common function signature, so that plain function
// pointers to them can sit in the constexpr table. The caller owns the object.
template <class C>
std::unique_ptr<TkvCrossProc> Make(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox) {
  return std::make_unique<C>(AEnt1, AEnt2, ABox);
}

// The first crossing of the segments of APoints with each other, in pair order; neighbouring
// segments meet in their shared vertex.
template <class TAccept> bool PointListSelfCross(const std::vector<TFPoint>& P, TAccept AAccept) {
  // Fewer than three points give no pair of segments. The bounds add to the index instead of
  // subtracting from N, because N is unsigned and N - 3 would wrap round on a short list. With N =
  // 4 the pairs (0,1), (0,2) and (1,2) are tried. A crossing that AAccept refuses, such as one
  // outside the box, does not end the search.
  const size_t N = P.size();
  for (size_t I = 0; I + 3 <= N; ++I)
    for (size_t J = I + 1; J + 2 <= N; ++J)
      if (AAccept(TkvLine{P[I], P[I + 1]}, TkvLine{P[J], P[J + 1]})) return true;
  return false;
}

} // namespace

// Tests by dynamic type, so subclasses share the kind of their base; null and unmatched entities
// give stUndefined, for which the table has no class.
TkvSnapType GetSnapType(const TkvDXFEntity* AEntity) {
  if (!AEntity) return stUndefined;
  if (dynamic_cast<const TkvDXFSolid*>(AEntity)) return stSolid;
  if (dynamic_cast<const TkvDXFLine*>(AEntity)) return stLine;
  if (const auto* P = dynamic_cast<const TkvCADBasePolyline*>(AEntity)) {
    const TkvCADEntities K = AEntity->GetEntType();
    const TFPoint E = P->GetExtrusion();
    // Arc formulas here work in the XY plane, so a circle or arc counts as stArc only with the
    // exact extrusion (0, 0, 1). With (0, 0, -1), for example, it is walked as a polyline over its
    // generated points.
    if ((K == ceCircle || K == ceArc) && E.X == 0 && E.Y == 0 && E.Z == 1) return stArc;
    return stPolyline;
  }
  return stUndefined;
}

// Row and column follow the numeric order of TkvSnapType, so a change to that enum means a change
// to the table. For (stPolyline, stLine) cell [4][2] is empty and the mirrored cell [2][4] yields
// TkvCrossPolylineAndLine; as the mirroring is not reported, the caller has to run CheckType with
// the same two kinds.
TkvCrossProcClass GetCrossProcClass(TkvSnapType AType1, TkvSnapType AType2) {
  constexpr int N = 7;
  using T = TkvCrossProcClass;
  // The upper triangle; the stUndefined row and column are empty.
  static constexpr std::array<std::array<T, N>, N> Table = {{
      {},
      {nullptr, Make<TkvCrossArcs>, Make<TkvCrossArcAndLine>, Make<TkvCrossSolidAndArc>,
       Make<TkvCrossPolylineAndArc>, Make<TkvCrossPolyPolylineAndArc>, Make<TkvCrossInsert>},
      {nullptr, nullptr, Make<TkvCrossLines>, Make<TkvCrossSolidAndLine>,
       Make<TkvCrossPolylineAndLine>, Make<TkvCrossPolyPolylineAndLine>, Make<TkvCrossInsert>},
      {nullptr, nullptr, nullptr, Make<TkvCrossSolids>, Make<TkvCrossPolylineAndSolid>,
       Make<TkvCrossPolyPolylineAndSolid>, Make<TkvCrossInsert>},
      {nullptr, nullptr, nullptr, nullptr, Make<TkvCrossPolylines>,
       Make<TkvCrossPolyPolylineAndPolyline>, Make<TkvCrossInsert>},
      {nullptr, nullptr, nullptr, nullptr, nullptr, Make<TkvCrossPolyPolylines>,
       Make<TkvCrossInsert>},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Make<TkvCrossInsert>},
  }};
  // Keeps values beyond the enum from indexing outside the table.
  if (AType1 >= N || AType2 >= N) return nullptr;
  if (T C = Table[AType1][AType2]) return C;
  return Table[AType2][AType1];
}

// --- Shared steps ---

TkvArcR EntityArc(const TkvDXFEntity* AEntity) {
  TkvArcR A;
  // The full turn stands for circles; a real arc replaces both angles below. An entity that is
  // neither, or null, keeps the default centre and radius.
  A.AngleE = 360;
  if (const auto* C = dynamic_cast<const TkvDXFCircle*>(AEntity)) {
    A.Center = C->GetPoint();
    A.Radius = C->GetRadius();
  }
  // The entity type is checked as well as the class, so an object of the arc class with another
  // type keeps the full turn.
  if (const auto* Arc = dynamic_cast<const TkvDXFArc*>(AEntity);
      Arc && AEntity->GetEntType() == ceArc) {
    A.AngleS = Arc->GetStartAngle();
    A.AngleE = Arc->GetEndAngle();
  }
  return A;
}

// Anything but a line, null included, gives a zero segment, not an error.
TkvLine EntityLine(const TkvDXFEntity* AEntity) {
  const auto* L = dynamic_cast<const TkvDXFLine*>(AEntity);
  return L ? TkvLine{L->GetPoint(), L->GetPoint1()} : TkvLine{};
}

TkvLine SolidEdge(const TkvDXFSolid* ASolid, int AIndex) {
  const TFPoint P[4] = {ASolid->GetPoint(), ASolid->GetPoint1(), ASolid->GetPoint2(),
                        ASolid->GetPoint3()};
  // The corners are stored in zigzag order, not around the outline. For corners (0,0), (1,0),
  // (0,1), (1,1) these pairs give the bottom, right, top and left edges; joining them in index
  // order would draw the diagonals. AIndex must be 0 to 3.
  static constexpr int Ends[4][2] = {{0, 1}, {1, 3}, {2, 3}, {0, 2}};
  return {P[Ends[AIndex][0]], P[Ends[AIndex][1]]};
}

// Solves both segments in parameter form. For (0,0)-(4,4) and (0,4)-(4,0), D is -32 and UA and UB
// are both 0.5, so the crossing is (2,2). ACross is written only on success.
bool CrossSegments(const TkvLine& L1, const TkvLine& L2, TFPoint& ACross) {
  const double X1 = L1.Point1.X, Y1 = L1.Point1.Y, X2 = L1.Point2.X, Y2 = L1.Point2.Y;
  const double X3 = L2.Point1.X, Y3 = L2.Point1.Y, X4 = L2.Point2.X, Y4 = L2.Point2.Y;
  const double D = (X2 - X1) * (Y4 - Y3) - (Y2 - Y1) * (X4 - X3);
  // Parallel and zero-length segments have D near 0. The negated comparison also turns away a NaN,
  // which a plain "less or equal" test would let through.
  if (!(std::fabs(D) > 1e-6)) return false;
  const double UA = ((Y1 - Y3) * (X4 - X3) - (X1 - X3) * (Y4 - Y3)) / D;
  const double UB = ((Y1 - Y3) * (X2 - X1) - (X1 - X3) * (Y2 - Y1)) / D;
  if (!std::isfinite(UA) || !std::isfinite(UB)) return false;
  // UA and UB are fractions of their segments, so the tolerance grows with the segment's length.
  if (UA < -1e-6 || UA > 1.000001 || UB < -1e-6 || UB > 1.000001) return false;
  ACross = {X1 + UA * (X2 - X1), Y1 + UA * (Y2 - Y1), L1.Point1.Z};
  return true;
}

// --- The base ---

TkvCrossProc::TkvCrossProc(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox)
    : FBox(ABox), FDistance(MaxDouble), FEntity1(AEnt1), FEntity2(AEnt2) {}

TkvCrossProc::~TkvCrossProc() = default;

// FCrossPoint changes only for a point inside the box, so a refused candidate leaves an earlier
// hit in place.
bool TkvCrossProc::Accept(const TFPoint& P) {
  if (!SnapInBox(FBox, P)) return false;
  FCrossPoint = P;
  return true;
}

bool TkvCrossProc::AcceptOne(int ACount, const TFPoint& P1, const TFPoint& P2) {
  if (ACount == 1) return Accept(P1);
  if (ACount == 2) return Accept(P1) || Accept(P2);
  return false;
}

bool TkvCrossProc::AcceptSegments(const TkvLine& L1, const TkvLine& L2) {
  TFPoint P;
  return CrossSegments(L1, L2, P) && Accept(P);
}

// The delegate's second entity is null, so its FindCrossPoint keeps the arc set here instead of
// loading one from an entity. Without a delegate there is no crossing.
bool TkvCrossProc::CrossArc(const TkvArcR& AArc) {
  if (!FCrossProcArc) return false;
  FCrossProcArc->SetArc(AArc);
  if (!FCrossProcArc->FindCrossPoint()) return false;
  FCrossPoint = FCrossProcArc->GetCrossPoint();
  return true;
}

// Works like CrossArc, with the segment. Polyline classes that intersect a segment directly
// override it; the others must create the line delegate before their walk starts.
bool TkvCrossProc::CrossLine(const TkvLine& ALine) {
  if (!FCrossProcLine) return false;
  FCrossProcLine->SetLine(ALine);
  if (!FCrossProcLine->FindCrossPoint()) return false;
  FCrossPoint = FCrossProcLine->GetCrossPoint();
  return true;
}

// --- Arcs, lines and solids ---

bool TkvCrossArcs::FindCrossPoint() {
  // An arc coincides with itself everywhere and has no single crossing point.
  if (FEntity1 == FEntity2) return false;
  if (FEntity1) FArc = EntityArc(FEntity1);
  if (FEntity2) FArc2 = EntityArc(FEntity2);
  TFPoint P1, P2;
  return AcceptOne(IntersectArcs(FArc, FArc2, &P1, &P2), P1, P2);
}

// The class is found for (stLine, stArc) too; FindCrossPoint reads the arc from FEntity1 and the
// segment from FEntity2.
void TkvCrossArcAndLine::CheckType(TkvSnapType AType1, TkvSnapType) {
  if (AType1 != stArc) Swap();
}

bool TkvCrossArcAndLine::FindCrossPoint() {
  if (FEntity1) FArc = EntityArc(FEntity1);
  if (FEntity2) FLine = EntityLine(FEntity2);
  TFPoint P1, P2;
  return AcceptOne(IntersectArcSegment(FArc, FLine, &P1, &P2), P1, P2);
}

bool TkvCrossLines::FindCrossPoint() {
  if (FEntity1 == FEntity2) return false;
  if (FEntity1) FLine = EntityLine(FEntity1);
  if (FEntity2) FLine2 = EntityLine(FEntity2);
  // The extensions cross when their crossing lies in the box.
  TFPoint P;
  return IsCrossLines(FLine, FLine2, &P) && Accept(P);
}

void TkvCrossSolidAndLine::CheckType(TkvSnapType AType1, TkvSnapType) {
  if (AType1 != stSolid) Swap();
}

bool TkvCrossSolidAndLine::FindCrossPoint() {
  const auto* Solid = dynamic_cast<const TkvDXFSolid*>(FEntity1);
  if (!Solid) return false;
  // With a null second entity the segment given by SetLine stays in use; this is how the class
  // serves as a delegate.
  if (FEntity2) FLine = EntityLine(FEntity2);
  for (int I = 0; I < 4; ++I) {
    TFPoint P;
    if (IsCrossLines(FLine, SolidEdge(Solid, I), &P) && Accept(P)) return true;
  }
  return false;
}

void TkvCrossSolidAndArc::CheckType(TkvSnapType AType1, TkvSnapType) {
  if (AType1 != stSolid) Swap();
}

bool TkvCrossSolidAndArc::FindCrossPoint() {
  const auto* Solid = dynamic_cast<const TkvDXFSolid*>(FEntity1);
  if (!Solid) return false;
  if (FEntity2) FArc = EntityArc(FEntity2);
  for (int I = 0; I < 4; ++I) {
    TFPoint P1, P2;
    if (AcceptOne(IntersectArcSegment(FArc, SolidEdge(Solid, I), &P1, &P2), P1, P2)) return true;
  }
  return false;
}

bool TkvCrossSolids::FindCrossPoint() {
  const auto* Solid = dynamic_cast<const TkvDXFSolid*>(FEntity1);
  if (!Solid) return false;
  // The second solid becomes the first entity of a solid-and-line test, and the edges of the first
  // solid are fed to it one at a time, which makes up to 4 x 4 edge pairs.
  TkvCrossSolidAndLine Other(FEntity2, nullptr, FBox);
  for (int I = 0; I < 4; ++I) {
    Other.SetLine(SolidEdge(Solid, I));
    if (Other.FindCrossPoint()) {
      FCrossPoint = Other.GetCrossPoint();
      return true;
    }
  }
  return false;
}

// --- Polylines ---

void TkvCrossPolyline::CheckType(TkvSnapType AType1, TkvSnapType) {
  if (AType1 != stPolyline) Swap();
}

// Two different entities: each segment goes to the virtual CrossLine, which the subclass or its
// delegate answers. The same entity given twice: the polyline is searched for a crossing with
// itself, without CrossLine.
bool TkvCrossPolyline::FindCrossPoint() {
  const auto* Poly = dynamic_cast<const TkvCADBasePolyline*>(FEntity1);
  if (!Poly) return false;
  FPoints = &Poly->GetPolyPoints();
  FClosed = Poly->GetClosed();
  const auto* LW = dynamic_cast<const TkvDXFLWPolyline*>(Poly);
  FPointsCounts = LW ? &LW->GetPointsCounts() : nullptr;
  const int32_t N = FPoints->GetCount();
  // A single point has no segment, and the upper limit bounds the cost, since pairs of polylines
  // and self crossings grow with the square of the count.
  if (N <= 1 || N >= 128) return false;
  const TFPoint* P = FPoints->List();
  if (FEntity1 != FEntity2) {
    bool Found = false;
    // The walk does not stop at a hit, so with several crossings in the box the last segment that
    // hits sets FCrossPoint.
    for (int32_t I = 0; I + 1 < N; ++I)
      Found |= CrossLine({P[I], P[I + 1]});
    // The closing segment is tried only when no stored segment crossed, so it never replaces their
    // result.
    if (!Found && FClosed) Found = CrossLine({P[0], P[N - 1]});
    return Found;
  }
  if (IsCurveKind(FEntity1)) return false;
  const auto Accept2 = [this](const TkvLine& A, const TkvLine& B) { return AcceptSegments(A, B); };
  std::vector<TFPoint> Points(P, P + N);
  bool Straight = true;
  // Each count tells how many generated points belong to a vertex; above 1 means a bulge arc.
  // Without a count list the points are taken as straight segments.
  if (FPointsCounts)
    for (int32_t C : *FPointsCounts)
      Straight &= C <= 1;
  if (Straight) {
    if (FClosed) Points.push_back(P[0]);
    return PointListSelfCross(Points, Accept2);
  }
  // Light-weight self crossing: the points cut into straight runs and bulge-arc runs.
  std::vector<int32_t> Counts(FPointsCounts->begin(), FPointsCounts->end());
  // The start point is repeated at the end with a count of its own, so the closing segment goes
  // through the same splitting as the rest.
  if (FClosed) {
    Points.push_back(P[0]);
    Counts.push_back(1);
  }
  std::vector<std::vector<TFPoint>> Runs;
  std::vector<TFPoint> Run;
  const auto AddTo = [](std::vector<TFPoint>& R, const TFPoint& Q) {
    if (R.empty() || !SnapSamePoint(R.back(), Q)) R.push_back(Q);
  };
  size_t K = 0;
  // Counts {1, 3, 1} over P0 to P4 give the runs P0-P1, P1-P2-P3 and P3-P4. Neighbouring runs
  // share their end point, so no segment is lost between them.
  for (int32_t C : Counts) {
    // The counts may add up to more than the points there are.
    if (K >= Points.size()) break;
    if (C == 1) {
      AddTo(Run, Points[K]);
    } else if (C > 1) {
      std::vector<TFPoint> Arc;
      if (Run.empty())
        Arc = std::move(Run);
      else {
        // The straight run is carried on to the arc's first point before it is stored.
        AddTo(Run, Points[K]);
        Runs.push_back(std::move(Run));
      }
      for (size_t I = K; I < K + size_t(C) && I < Points.size(); ++I)
        AddTo(Arc, Points[I]);
      // Brings the moved-from vector back to a known empty state before it is filled again from
      // the arc's last point.
      Run.clear();
      if (!Arc.empty()) Run.push_back(Arc.back());
      Runs.push_back(std::move(Arc));
    }
    // A count below 1 adds no point but still steps over one, so K moves on in each round.
    K += size_t(std::max(C, 1));
  }
  Runs.push_back(std::move(Run));
  // Runs of one point hold no segment, such as the rest left behind when the polyline ends in an
  // arc.
  std::erase_if(Runs, [](const std::vector<TFPoint>& R) { return R.size() < 2; });
  // The closing point is already part of the runs, so the closed flag must not add it again.
  FClosed = false;
  FPointsCounts = nullptr;
  // Each run is first searched on its own, then against the later runs, so a pair of runs is
  // compared once.
  for (const std::vector<TFPoint>& R : Runs)
    if (PointListSelfCross(R, Accept2)) return true;
  for (size_t A = 0; A < Runs.size(); ++A)
    for (size_t B = A + 1; B < Runs.size(); ++B)
      for (size_t I = 0; I + 1 < Runs[A].size(); ++I)
        for (size_t J = 0; J + 1 < Runs[B].size(); ++J)
          if (AcceptSegments({Runs[A][I], Runs[A][I + 1]}, {Runs[B][J], Runs[B][J + 1]}))
            return true;
  return false;
}

bool TkvCrossPolylineAndLine::CrossLine(const TkvLine& ALine) {
  return AcceptSegments(FLine, ALine);
}

// As a delegate the class has no second entity and keeps the segment from SetLine; the base walk
// then calls the CrossLine above.
bool TkvCrossPolylineAndLine::FindCrossPoint() {
  if (FEntity2) FLine = EntityLine(FEntity2);
  return TkvCrossPolyline::FindCrossPoint();
}

bool TkvCrossPolylineAndArc::CrossLine(const TkvLine& ALine) {
  TFPoint P1, P2;
  return AcceptOne(IntersectArcSegment(FArc, ALine, &P1, &P2), P1, P2);
}

bool TkvCrossPolylineAndArc::FindCrossPoint() {
  if (FEntity2) FArc = EntityArc(FEntity2);
  return TkvCrossPolyline::FindCrossPoint();
}

// The solid is the second entity after CheckType. It must be bound to the delegate before the
// walk, as the inherited CrossLine finds nothing without one.
bool TkvCrossPolylineAndSolid::FindCrossPoint() {
  LineDelegate<TkvCrossSolidAndLine>();
  return TkvCrossPolyline::FindCrossPoint();
}

// Each segment of the first polyline starts a full walk over the second one, so the point limit
// holds for both. For an entity paired with itself the base takes its self-crossing branch and
// leaves the delegate unused.
bool TkvCrossPolylines::FindCrossPoint() {
  LineDelegate<TkvCrossPolylineAndLine>();
  return TkvCrossPolyline::FindCrossPoint();
}

// --- Poly-polylines ---

void TkvCrossPolyPolyline::CheckType(TkvSnapType AType1, TkvSnapType) {
  if (AType1 != stPolyPolyline) Swap();
}

// FArc is the pair's own arc, and the argument is the one to be tested against it.
bool TkvCrossPolyPolylineAndArc::CrossArc(const TkvArcR& AArc) {
  TFPoint P1, P2;
  return AcceptOne(IntersectArcs(FArc, AArc, &P1, &P2), P1, P2);
}

bool TkvCrossPolyPolylineAndArc::CrossLine(const TkvLine& ALine) {
  TFPoint P1, P2;
  return AcceptOne(IntersectArcSegment(FArc, ALine, &P1, &P2), P1, P2);
}

bool TkvCrossPolyPolylineAndArc::FindCrossPoint() {
  if (FEntity2) FArc = EntityArc(FEntity2);
  return false;
}

bool TkvCrossPolyPolylineAndLine::CrossArc(const TkvArcR& AArc) {
  TFPoint P1, P2;
  return AcceptOne(IntersectArcSegment(AArc, FLine, &P1, &P2), P1, P2);
}

bool TkvCrossPolyPolylineAndLine::CrossLine(const TkvLine& ALine) {
  return AcceptSegments(FLine, ALine);
}

bool TkvCrossPolyPolylineAndLine::FindCrossPoint() {
  if (FEntity2) FLine = EntityLine(FEntity2);
  return false;
}

bool TkvCrossPolyPolylineAndSolid::FindCrossPoint() {
  ArcDelegate<TkvCrossSolidAndArc>();
  LineDelegate<TkvCrossSolidAndLine>();
  return false;
}

bool TkvCrossPolyPolylineAndPolyline::FindCrossPoint() {
  ArcDelegate<TkvCrossPolylineAndArc>();
  LineDelegate<TkvCrossPolylineAndLine>();
  return false;
}

bool TkvCrossPolyPolylines::FindCrossPoint() {
  ArcDelegate<TkvCrossPolyPolylineAndArc>();
  LineDelegate<TkvCrossPolyPolylineAndLine>();
  return false;
}

// --- Inserts ---

void TkvCrossInsert::CheckType(TkvSnapType AType1, TkvSnapType AType2) {
  if (AType1 != stObjects) Swap();
  FSnapType2 = AType1 != stObjects ? AType1 : AType2;
}

// Tries the block's entities in stored order and stops at the first crossing. It relies on
// FSnapType2 from CheckType: while that is stUndefined the table gives no class and each entity is
// skipped.
bool TkvCrossInsert::FindCrossPoint() {
  const auto* Insert = dynamic_cast<const TkvDXFInsert*>(FEntity1);
  FObjects = Insert ? Insert->GetBlock() : nullptr;
  if (!FObjects) return false;
  for (int32_t I = 0; I < FObjects->GetCount(); ++I) {
    TkvDXFEntity* E = FObjects->GetEntity(I);
    const TkvSnapType Kind = GetSnapType(E);
    const TkvCrossProcClass Class = GetCrossProcClass(FSnapType2, Kind);
    if (!Class) continue;
    // The arguments stand in the same order as the kinds used for the lookup, which CheckType
    // needs to decide on a swap. The pair lives for one round, so its point is copied out.
    const std::unique_ptr<TkvCrossProc> Pair = Class(FEntity2, E, FBox);
    Pair->CheckType(FSnapType2, Kind);
    if (Pair->FindCrossPoint()) {
      FCrossPoint = Pair->GetCrossPoint();
      return true;
    }
  }
  return false;
}

// --- The entry ---

bool TkvSnapCross::IsCross(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox) {
  // Clears the result of an earlier call, so a failed one does not leave an old point behind.
  FCrossPoint = {0, 0, 0};
  if (!AEnt1 || !AEnt2) return false;
  for (const TkvDXFEntity* E : {AEnt1, AEnt2}) {
    const TFRect B = E->GetBox();
    // The pair classes calculate in X and Y alone; entities at different heights would seem to
    // meet.
    if (B.Z1 != 0 || B.Z2 != 0) return false;
  }
  const TkvSnapType T1 = GetSnapType(AEnt1), T2 = GetSnapType(AEnt2);
  if (T1 == stUndefined) return false;
  const TkvCrossProcClass Class = GetCrossProcClass(T1, T2);
  if (!Class) return false;
  const std::unique_ptr<TkvCrossProc> Pair = Class(AEnt1, AEnt2, ABox);
  // Must come before FindCrossPoint, which takes its entities by position.
  Pair->CheckType(T1, T2);
  if (!Pair->FindCrossPoint()) return false;
  FCrossPoint = Pair->GetCrossPoint();
  return true;
}

// ACross keeps its value when there is no crossing, so the returned set has to be checked first.
TkvSet<TObjectSnapMode> SnapCross(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox,
                                  TFPoint& ACross) {
  TkvSnapCross Cross;
  if (!Cross.IsCross(AEnt1, AEnt2, ABox)) return {};
  ACross = Cross.GetCrossPoint();
  return {osIntersection};
}
