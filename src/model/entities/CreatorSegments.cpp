/*
 * Turns a polyline with widths into a flat list of quads, four points each. LoadSegments resets
 * the state and DoLoadSegments settles the global width, then walks the vertices; FPointsIndex
 * advances through the generated points by each vertex's count. BuildSegment collects one
 * segment's points, cuts them into dashes if the line type asks for it, lets MakeQuads widen them
 * and Join mitre the corner with the segment before. The work is done in object coordinates and
 * turned to world coordinates at the end. The result goes to the caller's list or, without one, to
 * the polyline.
 */
#include "model/entities/CreatorSegments.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvIntersections.h"
#include "foundation/kvPolygons.h"
#include "model/entities/Polyline.h"
#include "model/entities/ScratchPoints.h"
#include "model/entities/Vertex.h"
#include "model/kvLines.h"
#include "platform/ScopeExit.h"

namespace {

// A negative first index means that there is no quad, and Join ignores such an operand.
constexpr TkvIndexes4 EmptyMarker{-2, -2, -2, -2};

// The limit applies to the square, so distances up to about 0.00003 count as zero.
inline double CutDistance(const TFPoint& A, const TFPoint& B) {
  double D2 = SquaredDistanceFPoint(A, B);
  return D2 <= 1e-9 ? 0 : std::sqrt(D2);
}

inline TFPoint Offset(const TFPoint& P, const TFPoint& N, double W) {
  return {P.X + W * N.X, P.Y + W * N.Y, P.Z + W * N.Z};
}

// The normal points to the right of the direction of travel: going along +X gives (0, -1, 0).
inline TFPoint RightNormal(const TFPoint& P, const TFPoint& Q) {
  TFPoint D = GetDirectionVector(P, Q);
  return {D.Y, -D.X, 0};
}

} // namespace

TkvCreatorSegments::TkvCreatorSegments(TkvDXFPolyline* APolyline, TkvLines* ALines,
                                       const TFMatrix* AMatrix, TFPointList* ATarget,
                                       bool AOnlyRead, const TFPointList* APoints,
                                       const TkvIntegerList* ACounts)
    : FTarget(ATarget), FPolyLine(APolyline), FLines(ALines), FMatrix(AMatrix) {
  // Reading only makes sense with a target; without one the quads are stored in the polyline
  // itself.
  FOnlyRead = ATarget && AOnlyRead;
  if (!FPolyLine) return;
  if (APoints && ACounts) {
    FPolyPoints = APoints;
    FPolyCounts = ACounts;
  }
  // A caller's outline is a draw's: the points the polyline let go are made here, not kept.
  if (!FPolyPoints && FTarget && FPolyLine->PointsDropped()) {
    FMade.emplace();
    FMadeCounts.emplace();
    if (FPolyLine->MakePointsAndCounts(FMade->List(), &FMadeCounts->List())) {
      FPolyPoints = &FMade->List();
      FPolyCounts = &FMadeCounts->List();
    }
  }
  if (!FPolyPoints) {
    // The lists are borrowed, not copied, so the polyline must not remake its points while this
    // object works.
    FPolyPoints = &FPolyLine->GetPolyPoints();
    FPolyCounts = &FPolyLine->GetPointsCounts();
  }
  FIsPolylineClosed = FPolyLine->GetClosed();
  FMakeCrossSegments = (FPolyLine->GetFlags() & TkvCADBasePolyline::cFlagCrossSegments) != 0;
  FHasExtrusion = FPolyLine->HasExtrusion();
  FPolyExtrusion = FPolyLine->GetExtrusion();
  if (!FOnlyRead) FPolyLine->SetArrowsLines(ALines);
  if (ALines && !ALines->IsSolid()) FIsPolyLineSolid = false;
}

TkvCreatorSegments::~TkvCreatorSegments() = default;

int32_t TkvCreatorSegments::VertexCount() {
  // This is the index after the last usable vertex, not a number of vertices. Counts of -1, 1, 1,
  // -1 give VertexFirst 1 and VertexCount 3. A negative cache means not yet computed.
  if (FVertexCount < 0) {
    int32_t N = std::min(FPolyLine->VertexCount(), FPolyCounts->GetCount());
    while (N > 0 && (*FPolyCounts)[N - 1] == -1)
      --N;
    FVertexCount = N;
  }
  return FVertexCount;
}

int32_t TkvCreatorSegments::VertexFirst() {
  if (FVertexFirst < 0) {
    const int32_t N = std::min(FPolyLine->VertexCount(), FPolyCounts->GetCount());
    FVertexFirst = 0;
    while (FVertexFirst < N && (*FPolyCounts)[FVertexFirst] == -1)
      ++FVertexFirst;
  }
  return FVertexFirst;
}

TFPoint TkvCreatorSegments::PolyPointWrapped(int32_t AIndex) const {
  const int32_t N = FPolyPoints->GetCount();
  // Any index outside the list goes to point 0, which closes the outline at its end. The list must
  // not be empty; LoadSegments checks that.
  if (AIndex < 0 || AIndex >= N) AIndex = 0;
  return FPolyPoints->List()[AIndex];
}

TFPoint TkvCreatorSegments::ToObject(const TFPoint& P) const {
  TFPoint R = P;
  if (FHasExtrusion) WCSToOCS(R, FPolyExtrusion);
  return R;
}

// Looks for one width that serves the whole polyline. If the first usable vertex has no positive
// start width, a zero global width falls back to the polyline's start width. Otherwise a width
// shared by the compared vertices replaces the global one: 2 at every start and end gives 2, while
// a single 3 among them leaves the global width as it was.
void TkvCreatorSegments::AdjustGlobalWidth() {
  FGlobalWidth = FPolyLine->GetGlobalWidth();
  // A drawn outline takes the width settling gives without keeping it: the load settled it.
  auto Settle = [this](double W) {
    FGlobalWidth = W;
    if (!FOnlyRead) FPolyLine->SetGlobalWidth(W);
  };
  const int32_t Count = VertexCount(), First = VertexFirst();
  if (Count == 0 || First >= Count || FPolyLine->VertexStartWidth(First) <= 0) {
    if (FGlobalWidth == 0) Settle(FPolyLine->GetStartWidth());
    return;
  }
  if (Count - First < 2) return;
  const double W = FPolyLine->VertexStartWidth(First);
  for (int32_t I = First; I <= Count - 2; ++I)
    if (FPolyLine->VertexStartWidth(I) != W || FPolyLine->VertexEndWidth(I) != W) return;
  Settle(W);
}

void TkvCreatorSegments::LoadSegments(bool AsSolid) {
  if (!FPolyLine || !FPolyPoints || !FPolyCounts || FPolyPoints->GetCount() == 0 ||
      FPolyLine->VertexCount() == 0)
    return;
  // If building throws, the list is emptied rather than left half filled.
  TScopeFail ClearArrows([&] {
    if (FTarget)
      FTarget->Clear();
    else
      FPolyLine->ArrowsNeeded().Clear(true);
  });
  // Forces solid quads from the start; BuildSegment sets the same flag when a pattern cannot be
  // used.
  FIsManyDottedPoints = AsSolid;
  FVertexCount = FVertexFirst = -1;
  DoLoadSegments();
}

void TkvCreatorSegments::DoLoadSegments() {
  AdjustGlobalWidth();
  FPointsIndex = 0;
  FSegmentFirst = FSegmentLast = EmptyMarker;
  const int32_t Count = VertexCount(), First = VertexFirst();
  // Index of the last vertex that starts a segment. Four vertices give 2 when open and 3 when
  // closed, where the extra segment returns to the first vertex.
  const int32_t Last = Count + (FIsPolylineClosed ? 1 : 0) - 2;
  // A caller's list is reused from draw to draw; the polyline's own is copied at its exact size.
  TkvScratchPoints Scratch;
  FArrows = FTarget ? FTarget : &Scratch.List();
  FArrows->Clear();
  // A solid run makes at most one quad per piece of the path.
  const int64_t Room = std::min<int64_t>(4 * (int64_t(FPolyPoints->GetCount()) + 1), 1 << 24);
  FArrows->SetCapacity(std::max(FArrows->GetCapacity(), int32_t(Room)));
  if ((FIsPolyLineSolid || FIsManyDottedPoints) && !FOnlyRead) FPolyLine->SetArrowsLines(nullptr);
  const double GlobalW = FGlobalWidth;
  for (int32_t I = First; I <= Last; ++I) {
    // The count is the number of points this vertex contributes: -1 skips the vertex, and more
    // than 1 means an arc.
    const int32_t C = (*FPolyCounts)[I];
    if (C == -1) continue;
    const int32_t Next = I + 1 >= Count ? First : I + 1;
    const double SW = FPolyLine->VertexStartWidth(I), EW = FPolyLine->VertexEndWidth(I);
    if (GlobalW == 0 && SW == 0 && EW == 0) {
      // A segment without width makes no quad and breaks the chain, so the next one is not joined
      // across the gap. Its points must still be passed over, or later segments would read the
      // wrong ones.
      FSegmentLast[0] = -2;
      FPointsIndex += std::max(C, 0);
      continue;
    }
    // Half widths, because the quads extend to both sides of the path.
    FStartWidth = (GlobalW != 0 ? GlobalW : SW) / 2;
    FEndWidth = (GlobalW != 0 ? GlobalW : EW) / 2;
    TFPoint Center;
    const bool IsArc = C > 1;
    if (IsArc) {
      GetBulgeCenter(FPolyLine->VertexPoint(I), FPolyLine->VertexPoint(Next), Center,
                     FPolyLine->VertexBulge(I));
      // The vertices carry the elevation, the generated points do not: the centre lies in the
      // plane of the points, or the radial offsets would lean out of it and narrow the band.
      const TFPoint First = ToObject(PolyPointWrapped(FPointsIndex));
      Center.Z = First.Z;
      const double R = CutDistance(Center, First);
      if (R > 1e-9) {
        // Keeps the inner edge from crossing the centre: with radius 3 and width 10, the half
        // width 5 becomes 3.
        FStartWidth = std::min(FStartWidth, R);
        FEndWidth = std::min(FEndWidth, R);
      }
    }
    BuildSegment(I, std::max(C, 0), IsArc, Center);
    // The closing corner can be joined only now, when both the first and the last quad exist.
    if (I == Count - 1 && FIsPolylineClosed && (FIsPolyLineSolid || FIsManyDottedPoints))
      Join(FSegmentLast, FSegmentLastLinear, FSegmentFirst, FSegmentFirstLinear);
  }
  if (FHasExtrusion)
    for (TFPoint& P : *FArrows)
      OCSToWCS(P, FPolyExtrusion);
  if (FTarget) return;
  TFPointList& Target = FPolyLine->ArrowsNeeded();
  Scratch.CopyTo(Target);
  // Scratch ends with this method, so FArrows must not keep pointing into it.
  FArrows = &Target;
}

void TkvCreatorSegments::BuildSegment(int32_t AVertex, int32_t ACount, bool AIsArc,
                                      const TFPoint& ACenter) {
  FPoints.Clear();
  for (int32_t K = 0; K < ACount; ++K)
    FPoints.Add(ToObject(PolyPointWrapped(FPointsIndex + K)));
  FPointsIndex += ACount;
  // The end point belongs to the next segment and is read without advancing, so a count of 1 gives
  // two points and moves the index by one.
  FPoints.Add(ToObject(PolyPointWrapped(FPointsIndex)));
  // Only dashes step their width by the length.
  FSegmentLength = 0;
  if (!FIsPolyLineSolid && !FIsManyDottedPoints) {
    const TFPoint* P = FPoints.List();
    for (int32_t K = 0; K + 1 < FPoints.GetCount(); ++K)
      FSegmentLength += CutDistance(P[K], P[K + 1]);
  }
  // A two-point segment has a single direction, so its normal is taken once here; longer runs
  // leave zeros, which makes MakeQuads compute a normal for each piece.
  FSegmentSinCos = FPoints.GetCount() == 2 ? RightNormal(FPoints[0], FPoints[1]) : TFPoint{};
  TQuadRun Run;
  bool Made = false;
  if (!FIsPolyLineSolid && !FIsManyDottedPoints) {
    FCounts.Clear();
    FCounts.Add(FPoints.GetCount());
    FDottedSingPts.Clear();
    TFPoint Scale{1, 1, 1};
    if (FMatrix) {
      // The pattern is laid out on points scaled by the matrix, and both lists are scaled back
      // afterwards so that the quads stay in the polyline's own units.
      Scale = GetMatrixScale(*FMatrix, 1e-100);
      ScaleFPointList(FPoints, Scale);
    }
    FLines->Vertexes(FPoints, FCounts, FDottedSingPts, false);
    if (FMatrix) {
      const TFPoint Back = ReciprocalFPoint(Scale);
      ScaleFPointList(FPoints, Back);
      ScaleFPointList(FDottedSingPts, Back);
    }
    const int32_t N = FDottedSingPts.GetCount();
    // No dashes or too many of them switch to solid, for this segment and for the rest of this
    // load.
    if (N >= 1 && N <= MaxPatternRepeats) {
      Run = MakeQuads(FDottedSingPts, true, AIsArc, ACenter);
      Made = true;
    } else
      FIsManyDottedPoints = true;
  }
  if (!Made) Run = MakeQuads(FPoints, false, AIsArc, ACenter);
  FPoints.Clear();
  // Dashes are left unjoined unless the polyline asks for cross segments.
  if (FIsPolyLineSolid || FIsManyDottedPoints || FMakeCrossSegments)
    Join(FSegmentLast, FSegmentLastLinear, Run.First, !AIsArc);
  FSegmentLast = Run.Last;
  FSegmentLastLinear = !AIsArc;
  if (FSegmentFirst[0] == -2) {
    FSegmentFirst = Run.First;
    FSegmentFirstLinear = !AIsArc;
  }
  (void)AVertex;
}

TkvCreatorSegments::TQuadRun TkvCreatorSegments::MakeQuads(const TFPointList& W, bool ADashed,
                                                           bool AIsArc, const TFPoint& ACenter) {
  TQuadRun Run;
  const int32_t M = W.GetCount() - 1;
  if (M < 1) return Run;
  const TFPoint* Pts = W.List();
  const int32_t Stride = ADashed ? 2 : 1;
  // A solid run steps its width over the pieces it makes, so that it ends at the end width.
  int32_t Made = 0;
  // Repeated points make no quad, so they must not count as steps. Half widths 1 to 3 over four
  // pieces give a step of 0.5, from 1 to 1.5 in the first piece and from 2.5 to 3 in the last.
  if (!ADashed)
    for (int32_t K = 0; K < M; ++K)
      if (!IsEqualFPoints(Pts[K], Pts[K + 1], 1e-9)) ++Made;
  double Step = 0;
  if (ADashed)
    Step = FSegmentLength != 0 ? (FEndWidth - FStartWidth) / FSegmentLength : 0;
  else
    Step = Made > 0 ? (FEndWidth - FStartWidth) / Made : 0;
  const bool Linear = !AIsArc;
  const bool UseSinCos = FSegmentSinCos.X != FSegmentSinCos.Y;
  int32_t Piece = 0;
  for (int32_t K = 0; K + 1 <= M; K += Stride) {
    const TFPoint P = Pts[K], Q = Pts[K + 1];
    double S, E;
    if (ADashed) {
      S = FStartWidth + Step * CutDistance(Pts[0], P);
      E = FStartWidth + Step * CutDistance(Pts[0], Q);
    } else {
      if (IsEqualFPoints(P, Q, 1e-9)) continue;
      S = FStartWidth + Piece * Step;
      E = FStartWidth + (Piece + 1) * Step;
    }
    ++Piece;
    TFPoint C0, C1, C2, C3;
    if (Linear) {
      const TFPoint N = UseSinCos ? FSegmentSinCos : RightNormal(P, Q);
      // Join relies on this corner order: 0 to 1 and 3 to 2 are the long edges, 0 to 3 the start
      // and 1 to 2 the end. From (0,0) to (10,0) with half width 1 the corners are (0,-1),
      // (10,-1), (10,1), (0,1).
      C0 = Offset(P, N, S);
      C1 = Offset(Q, N, E);
      C2 = Offset(Q, N, -E);
      C3 = Offset(P, N, -S);
    } else {
      const TFPoint UP = GetDirectionVector(ACenter, P), UQ = GetDirectionVector(ACenter, Q);
      // On an arc, corners 0 and 1 lie on the side of the centre, 2 and 3 on the outside.
      C0 = Offset(P, UP, -S);
      C1 = Offset(Q, UQ, -E);
      C2 = Offset(Q, UQ, E);
      C3 = Offset(P, UP, S);
    }
    const int32_t Base = FArrows->GetCount();
    FArrows->Add(C0);
    FArrows->Add(C1);
    FArrows->Add(C2);
    FArrows->Add(C3);
    // Indexes stay valid when the list grows, which pointers to its points would not.
    const TkvIndexes4 Quad{Base, Base + 1, Base + 2, Base + 3};
    if (Run.First[0] < 0) Run.First = Quad;
    Run.Last = Quad;
  }
  return Run;
}

void TkvCreatorSegments::Join(const TkvIndexes4& A, bool ALinearA, const TkvIndexes4& B,
                              bool ALinearB) {
  // Both operands are the same quad when a closed outline produced only one.
  if (A[0] < 0 || B[0] < 0 || A[0] == B[0]) return;
  TFPoint* L = FArrows->List();
  TFPoint &A0 = L[A[0]], &A1 = L[A[1]], &A2 = L[A[2]], &A3 = L[A[3]];
  TFPoint &B0 = L[B[0]], &B1 = L[B[1]], &B2 = L[B[2]], &B3 = L[B[3]];
  auto SetXY = [](TFPoint& P, const TFPoint& X) {
    P.X = X.X;
    P.Y = X.Y;
  };
  // Both crossings are found and tested before any corner moves, so a rejected joint leaves the
  // quads as they were. Only X and Y change.
  TFPoint X0, X1;
  if (ALinearA && ALinearB) {
    // Parallel centre lines have no corner to mitre.
    const TkvLine CA{MiddleFPoint(A0, A3), MiddleFPoint(A1, A2)};
    const TkvLine CB{MiddleFPoint(B0, B3), MiddleFPoint(B1, B2)};
    if (IsParallelLines(CA, CB, 1e-6)) return;
    if (!IsCrossLinesTol(A0, A1, B0, B1, &X0, 1e-15)) return;
    if (!IsCrossLinesTol(A3, A2, B3, B2, &X1, 1e-15)) return;
    // Sharp corners stay unjoined, since their mitre would run out into a long spike. The negated
    // comparison also rejects an angle that is not a number.
    if (!(GetAngleAtVertex(X0, A0, B1) > 29) || !(GetAngleAtVertex(X1, A3, B2) > 29)) return;
    if (IsEqualFPoints2D(A0, X0, 1e-9) || IsEqualFPoints2D(A3, X1, 1e-9)) return;
    // With half width 1, a path (0,0), (10,0), (10,10) crosses at (11,-1) and (9,1); the end of A
    // and the start of B both move there, which closes the corner without a gap.
    SetXY(A1, X0);
    SetXY(A2, X1);
    SetXY(B0, X0);
    SetXY(B3, X1);
  } else if (ALinearA) {
    // Where a line runs into an arc, only the line's end moves, onto the arc's starting edge; the
    // arc's quad is kept.
    if (!IsCrossLinesTol(A1, A0, B0, B3, &X0, 1e-15)) return;
    if (!IsCrossLinesTol(A2, A3, B0, B3, &X1, 1e-15)) return;
    if (GetAngleAtVertex(X0, A1, B0) < 14.5) return;
    if (GetAngleAtVertex(X1, A2, B3) >= 14.5) {
      SetXY(A1, X0);
      SetXY(A2, X1);
    }
  } else if (ALinearB) {
    // The mirrored case: the line's start moves onto the arc's end edge. Two arcs are left as they
    // are.
    if (!IsCrossLinesTol(A1, A2, B0, B1, &X0, 1e-15)) return;
    if (!IsCrossLinesTol(A1, A2, B3, B2, &X1, 1e-15)) return;
    if (GetAngleAtVertex(X0, B0, A1) < 14.5) return;
    if (GetAngleAtVertex(X1, B3, A2) >= 14.5) {
      SetXY(B0, X0);
      SetXY(B3, X1);
    }
  }
}
