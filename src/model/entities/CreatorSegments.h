#pragma once
// Builds the band of a polyline with widths: quads whose widths run linearly along every
// segment (straight or a tessellated bulge arc), cut into dashes for a dashed pattern, with
// joins between consecutive segments. The result goes into the polyline's Arrows, or into
// ATarget when given, in world coordinates; with AOnlyRead too the polyline is only read.
// APoints and ACounts, when given, stand for the polyline's points and counts per vertex. A
// short-lived worker around one LoadSegments call.
#include <array>
#include <optional>

#include "foundation/kvLists.h"
#include "model/entities/ScratchPoints.h"

class TkvDXFPolyline;
class TkvLines;

// Indexes of the four corners of a quad in Arrows; -2 no quad yet, -1 a quad that was not made.
using TkvIndexes4 = std::array<int32_t, 4>;

class TkvCreatorSegments {
public:
  TkvCreatorSegments(TkvDXFPolyline* APolyline, TkvLines* ALines, const TFMatrix* AMatrix,
                     TFPointList* ATarget = nullptr, bool AOnlyRead = false,
                     const TFPointList* APoints = nullptr, const TkvIntegerList* ACounts = nullptr);
  ~TkvCreatorSegments();
  TkvCreatorSegments(const TkvCreatorSegments&) = delete;
  TkvCreatorSegments& operator=(const TkvCreatorSegments&) = delete;
  // AsSolid ignores the pattern. On an error the result is emptied and the error passes on.
  void LoadSegments(bool AsSolid);

private:
  struct TQuadRun {
    TkvIndexes4 First{-1, -1, -1, -1};
    TkvIndexes4 Last{-1, -1, -1, -1};
  };
  void DoLoadSegments();
  int32_t VertexCount();
  int32_t VertexFirst();
  void AdjustGlobalWidth();
  void BuildSegment(int32_t AVertex, int32_t ACount, bool AIsArc, const TFPoint& ACenter);
  TQuadRun MakeQuads(const TFPointList& W, bool ADashed, bool AIsArc, const TFPoint& ACenter);
  void Join(const TkvIndexes4& A, bool ALinearA, const TkvIndexes4& B, bool ALinearB);
  TFPoint PolyPointWrapped(int32_t AIndex) const;
  TFPoint ToObject(const TFPoint& P) const;

  TFPointList* FArrows = nullptr;
  TFPointList* FTarget = nullptr;
  TkvIntegerList FCounts;
  TFPointList FDottedSingPts;
  TFPointList FPoints;
  TkvDXFPolyline* FPolyLine = nullptr;
  const TFPointList* FPolyPoints = nullptr;
  const TkvIntegerList* FPolyCounts = nullptr;
  // The points and counts made for a caller's outline where the polyline let its own go: the
  // draw that asks holds the thread's first list.
  std::optional<TkvScratchList<TFPointList, 1>> FMade;
  std::optional<TkvScratchList<TkvIntegerList, 1>> FMadeCounts;
  double FGlobalWidth = 0;
  bool FOnlyRead = false;
  bool FHasExtrusion = false;
  TFPoint FPolyExtrusion;
  TkvLines* FLines = nullptr;
  int32_t FPointsIndex = 0;
  bool FIsPolylineClosed = false;
  bool FIsPolyLineSolid = true;
  bool FMakeCrossSegments = false;
  bool FIsManyDottedPoints = false;
  double FStartWidth = 0;
  TFPoint FSegmentSinCos;
  double FSegmentLength = 0;
  double FEndWidth = 0;
  TkvIndexes4 FSegmentFirst{-2, -2, -2, -2};
  bool FSegmentFirstLinear = false;
  TkvIndexes4 FSegmentLast{-2, -2, -2, -2};
  bool FSegmentLastLinear = false;
  int32_t FVertexCount = -1;
  int32_t FVertexFirst = -1;
  const TFMatrix* FMatrix = nullptr;
};
