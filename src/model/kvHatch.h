#pragma once
// Pattern lines cut to the inside of a hatch boundary. The boundary is a set of closed polygons
// taken together with the even-odd rule; a stretch that runs along a boundary edge is outside.
#include <memory>
#include <span>
#include <vector>

#include "foundation/kvLists.h"

// Boundary polygons as the fill entities hold them; empty slots and empty polygons are skipped.
using TkvHatchBoundaries = std::span<const std::unique_ptr<TF2DPointList>>;

class TkvParserLineHatch {
public:
  // Appends to AParsedLines the points where the segment AP1-AP2 enters and leaves the area, in
  // order from AP1 to AP2: consecutive pairs of the new points are the inside pieces, and a last
  // unpaired point is to be ignored. Points already in AParsedLines stay as they are.
  void Parse(TkvHatchBoundaries ABoundaryPolylines, const TF2DPoint& AP1, const TF2DPoint& AP2,
             std::vector<TF2DPoint>& AParsedLines);

  // The same in two steps for many lines against one boundary: SetBoundaries once (the polygons
  // must stay unchanged while they are in use), then ParseLine per line.
  void SetBoundaries(TkvHatchBoundaries ABoundaryPolylines);
  void ParseLine(const TF2DPoint& AP1, const TF2DPoint& AP2, std::vector<TF2DPoint>& AParsedLines);

private:
  struct TCrossing {
    double T; // parameter along the segment
    TF2DPoint P;
  };
  struct TEdge {
    TFPoint P1, P2;
  };

  void FindIntersections();
  bool ClassifyPoint(const TF2DPoint& P) const;

  TkvHatchBoundaries FBoundaryPolylines;

  TFPoint FPoint1{}, FPoint2{};
  // Working data of one Parse; kept between calls only for their capacity.
  std::vector<TCrossing> FCrossings;
  std::vector<TEdge> FBoundaryEdges;
  std::vector<const IkvArrayFPoint*> FPolygons;
  std::vector<TFRect> FBoxesBoundary;
};

// One clipper for one line: ALine[0]-ALine[1] cut as TkvParserLineHatch::Parse does.
void ClipHatchLine(TkvHatchBoundaries ABoundaryPolylines, const TF2DPoint (&ALine)[2],
                   std::vector<TF2DPoint>& AParsedLines);
