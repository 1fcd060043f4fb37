/*
 * Cuts a segment against closed polygons and appends the points where it passes between outside
 * and inside. SetBoundaries stores a box for each polygon; ParseLine then has FindIntersections
 * gather crossings and parallel edges, sorts and merges the crossings, and asks ClassifyPoint
 * about the midpoint of each gap between neighbours. The segment and the working lists are
 * members, so one object handles one line at a time.
 */
#include "model/kvHatch.h"

#include <algorithm>

#include "foundation/kvGeometry.h"
#include "foundation/kvIntersections.h"
#include "foundation/kvPolygons.h"

namespace {

// An absolute distance, not scaled to the drawing, shared by the box test, repeated points, the
// parallel test and the merging of crossings.
constexpr double cPointEps = 1e-6;

TFPoint PointTo3D(const TF2DPoint& P) {
  return {P.X, P.Y, 0};
}

} // namespace

void TkvParserLineHatch::FindIntersections() {
  const double DX = FPoint2.X - FPoint1.X, DY = FPoint2.Y - FPoint1.Y;
  const double Len2 = DX * DX + DY * DY;
  TFRect Seg = BadFRect;
  ExpandFRect2D(Seg, FPoint1);
  ExpandFRect2D(Seg, FPoint2);
  for (size_t I = 0; I < FBoundaryPolylines.size(); ++I) {
    const TF2DPointList* Poly = FBoundaryPolylines[I].get();
    const TFRect& Box = FBoxesBoundary[I];
    if (!Poly || Poly->GetCount() == 0) continue;
    // A polygon whose box the segment's box misses has nothing to cross or run along.
    if (Box.Right < Seg.Left - cPointEps || Box.Left > Seg.Right + cPointEps ||
        Box.Top < Seg.Bottom - cPointEps || Box.Bottom > Seg.Top + cPointEps)
      continue;
    const TF2DPoint* Pts = Poly->List();
    const int32_t N = Poly->GetCount();
    TFPoint Prev = PointTo3D(Pts[0]);
    // J runs up to N and wraps, so the closing edge is included without the first point being
    // stored twice: with N = 4 the last step ends at Pts[0].
    for (int32_t J = 1; J <= N; ++J) {
      const TFPoint Cur = PointTo3D(Pts[J % N]);
      // Repeated points make no zero-length edge.
      if (IsEqualFPoints2D(Cur, Prev, cPointEps)) continue;
      TFPoint X;
      if (IsCrossSegments(FPoint1, FPoint2, Prev, Cur, &X)) {
        // T is the projection on the segment, 0 at FPoint1 and 1 at FPoint2: from (0,0) to (10,0),
        // a crossing at (4,0) gives 4 * 10 / 100 = 0.4. A zero-length segment gets 0 instead of a
        // division by zero.
        const double T = Len2 > 0 ? ((X.X - FPoint1.X) * DX + (X.Y - FPoint1.Y) * DY) / Len2 : 0;
        FCrossings.push_back({T, {X.X, X.Y}});
      } else if (IsParallel(FPoint1, FPoint2, Prev, Cur, cPointEps)) {
        // A parallel edge is kept even if it lies off the segment; ClassifyPoint tests later
        // whether a midpoint is on it.
        FBoundaryEdges.push_back({Prev, Cur});
      }
      // A skipped point leaves Prev alone, so the next edge still starts where the last one ended.
      Prev = Cur;
    }
  }
}

void TkvParserLineHatch::SetBoundaries(TkvHatchBoundaries ABoundaryPolylines) {
  FBoundaryPolylines = ABoundaryPolylines;
  FPolygons.clear();
  FBoxesBoundary.clear();
  for (const auto& Poly : ABoundaryPolylines) {
    // A null or empty polygon gets an entry too, which keeps one index valid across the polygons,
    // FPolygons and the boxes.
    TFRect Box = BadFRect;
    if (Poly && Poly->GetCount() > 0) {
      for (const TF2DPoint& P : *Poly)
        ExpandFRect2D(Box, PointTo3D(P));
      Box.Z1 = Box.Z2 = 0;
    }
    FPolygons.push_back(Poly.get());
    FBoxesBoundary.push_back(Box);
  }
}

bool TkvParserLineHatch::ClassifyPoint(const TF2DPoint& P) const {
  const TFPoint M = PointTo3D(P);
  // Edges are tested first because a point on an edge must count as outside, whatever the polygon
  // test would say.
  for (const TEdge& E : FBoundaryEdges)
    if (IsPointOnSegmentEx(E.P1, E.P2, M, 1e-9)) return false;
  return IsPointInPolygons(FPolygons, M, &FBoxesBoundary, 1e-15);
}

void TkvParserLineHatch::Parse(TkvHatchBoundaries ABoundaryPolylines, const TF2DPoint& AP1,
                               const TF2DPoint& AP2, std::vector<TF2DPoint>& AParsedLines) {
  SetBoundaries(ABoundaryPolylines);
  ParseLine(AP1, AP2, AParsedLines);
}

void TkvParserLineHatch::ParseLine(const TF2DPoint& AP1, const TF2DPoint& AP2,
                                   std::vector<TF2DPoint>& AParsedLines) {
  if (FBoundaryPolylines.empty()) return;
  FPoint1 = PointTo3D(AP1);
  FPoint2 = PointTo3D(AP2);
  FCrossings.clear();
  FBoundaryEdges.clear();

  FindIntersections();
  // The output consists of crossings alone, so a segment without one adds nothing, wherever it
  // lies.
  if (FCrossings.empty()) return;
  // Along the line: an order by coordinates misplaces crossings of steep lines.
  std::sort(FCrossings.begin(), FCrossings.end(),
            [](const TCrossing& A, const TCrossing& B) { return A.T < B.T; });
  // A line through a boundary vertex meets it once.
  size_t N = 0;
  // Keeps the last crossing of each run of equal ones. N never passes I, so compacting in place
  // overwrites no entry still to be read.
  for (size_t I = 0; I < FCrossings.size(); ++I) {
    if (I + 1 < FCrossings.size() &&
        IsEqualF2DPoints(FCrossings[I].P, FCrossings[I + 1].P, cPointEps))
      continue;
    FCrossings[N++] = FCrossings[I];
  }
  FCrossings.resize(N);

  // Keep the points where the state changes along the line, starting from outside; the last
  // point always stays.
  bool Before = false;
  // With crossings at X = 0, 10, 20 and 30 through two separate squares, the midpoints 5, 15 and
  // 25 are inside, outside and inside, so 0, 10 and 20 are added here and 30 after the loop.
  for (size_t I = 0; I + 1 < N; ++I) {
    const TF2DPoint& A = FCrossings[I].P;
    const TF2DPoint& B = FCrossings[I + 1].P;
    const bool Inside = ClassifyPoint({(A.X + B.X) / 2, (A.Y + B.Y) / 2});
    if (Inside != Before) AParsedLines.push_back(A);
    Before = Inside;
  }
  // N is at least 1 here, because an empty list has already returned.
  AParsedLines.push_back(FCrossings[N - 1].P);
}

void ClipHatchLine(TkvHatchBoundaries ABoundaryPolylines, const TF2DPoint (&ALine)[2],
                   std::vector<TF2DPoint>& AParsedLines) {
  TkvParserLineHatch Clipper;
  Clipper.Parse(ABoundaryPolylines, ALine[0], ALine[1], AParsedLines);
}
