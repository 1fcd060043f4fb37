#pragma once
// Turns curves into point sequences: bulge arcs, circular and elliptic arcs, quadratic and cubic
// Bezier segments, B-splines (optionally rational) and cubic splines given by knots.
#include "foundation/kvConsts.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvLists.h"
#include "foundation/kvRecords.h"

#include <cstdint>
#include <mutex>
#include <vector>

// A pointer list whose items are points allocated by the callbacks below; its owner frees them.
using TkvPPointList = std::vector<TFPoint*>;
using TkvProcAddPointInList = void (*)(TkvPPointList& AList, const TFPoint& APoint);
using TkvCreatePPoint = TFPoint* (*)(double X, double Y, double Z);

// The arc of a bulge from P1 to P2 (Arc, angles in degrees, counter-clockwise from AngleS to
// AngleE) and how its points run: from A1 (radians, at P1) in steps of Step. Straight for a zero
// or non-finite bulge, whose "arc" is the chord (Center its middle).
struct TkvBulgeArc {
  TkvArcR Arc;
  double A1 = 0, Step = 0;
  bool Straight = true;
};
TkvBulgeArc BulgeArcOf(const TFPoint& P1, const TFPoint& P2, double Bulge, int32_t AParts);

// The points of a bulge arc in AParts steps, each handed to AEmit: P1, the points between and P2
// (just P1 and P2 for a straight one).
template <class F>
void EmitBulgeArc(const TkvBulgeArc& A, const TFPoint& P1, const TFPoint& P2, int32_t AParts,
                  F&& AEmit) {
  AEmit(P1);
  if (!A.Straight) {
    const TFPoint& C = A.Arc.Center;
    const double R = A.Arc.Radius;
    const double DZ = (P2.Z - P1.Z) / (AParts - 1);
    TSinCosSteps SC(A.A1, A.Step);
    SC.Next();
    for (int32_t I = 1; I < AParts; ++I, SC.Next())
      AEmit(TFPoint{C.X + R * SC.Cos(), C.Y + R * SC.Sin(), P1.Z + (I - 1) * DZ});
  }
  AEmit(P2);
}

class TkvGeneratorShapeEdge {
public:
  TkvGeneratorShapeEdge();

  // The list's own item kind decides what one point adds; the list is not owned.
  void SetBaseList(TkvBaseList* AList);
  void SetListAndProc(TkvPPointList* AList, TkvProcAddPointInList AProc,
                      TkvCreatePPoint ACreatePoint);

  uint32_t GetNumberCirclePart() const { return FNumberCirclePart; }
  void SetNumberCirclePart(uint32_t Value);
  uint32_t GetNumberSplinePart() const { return FNumberSplinePart; }
  void SetNumberSplinePart(uint32_t Value);
  // 0 default, 1 coarsest .. 6 finest; applies to quadratic segments only.
  uint32_t GetQualityApproximation() const { return FQualityApproximation; }
  void SetQualityApproximation(uint32_t Value);

  int32_t Lock();
  void Unlock();

  // Degrees that CreateBSpline draws; cubics go through CreateSplineByKnots.
  static bool IsBSpline(int32_t ADegree);

  // Angles of the result in degrees, counter-clockwise from AngleS to AngleE. Emits P1, the
  // intermediate points and P2 unless there is no output; a zero bulge emits just P1 and P2.
  TkvArcR CreateBulgesArc(const TFPoint& P1, const TFPoint& P2, double Bulge);
  // Angles in degrees, counter-clockwise.
  void CreateCircularArc(const TFPoint& ACenter, double ARadius, double AStartAngle,
                         double AEndAngle);
  // ARatPoint: major-axis end relative to the centre; angles are ellipse parameters in degrees.
  void CreateEllipticArc(const TFPoint& ACenter, const TFPoint& ARatPoint, double ARation,
                         double AStartAngle, double AEndAngle);
  // Axis ends given as points; start and end, when given, are taken as they stand (as directions
  // from the centre); none gives the full ellipse.
  void CreateEllipticArcByPoints(const TFPoint& ACenter, const TFPoint& ARatPoint1,
                                 const TFPoint& ARatPoint2, const TFPoint* AStartPoint,
                                 const TFPoint* AEndPoint);
  // Emits the interior points only; the caller emits the end points.
  void CreateQuadraticSpline(const TFPoint& APoint1, const TFPoint& APoint2,
                             const TFPoint& APoint3);
  void CreateCubicSpline(const TFPoint& APoint1, const TFPoint& APoint2, const TFPoint& APoint3,
                         const TFPoint& APoint4);
  // AWeights nullptr: non-rational.
  void CreateBSpline(const IkvArrayFPoint& AControls, const TkvSingleList& AKnots,
                     const TkvSingleList* AWeights, int32_t ADegree);
  // Cubic; AIncT is the step per knot span as a fraction of the span. Short knot lists are
  // extended in place by repeating their last knot. AWeights nullptr: non-rational.
  void CreateSplineByKnots(const IkvArrayFPoint& AControls, TkvSingleList& AKnots, double AIncT,
                           const TkvSingleList* AWeights = nullptr);

private:
  bool HasOutput() const;
  void AddPointToList(const TFPoint& P);
  void GenerateArc(const TFPoint& C, double RX, double RY, double AStart, double AEnd, double CosR,
                   double SinR);
  void SubdivideQuadratic(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, int Level);

  TkvProcAddPointInList FAddPoint = nullptr;
  TkvCreatePPoint FCreatePoint = nullptr;
  double FDistanceToleranceManhattan = 0;
  double FDistanceToleranceSquare = 0;
  void* FList = nullptr;
  TkvListType FListType = ltNil;
  std::recursive_mutex FLock;
  int32_t FLockCount = 0;
  uint32_t FNumberCirclePart = 48;
  uint32_t FNumberSplinePart = 24;
  uint32_t FQualityApproximation = 0;
  uint8_t FRecursionLimit = 16;
};

// The arc record of a bulge segment; with ANormalize its angles are brought into [0, 360).
void BulgeToArc(const TFPoint& P1, const TFPoint& P2, bool ANormalize, TkvArcR& Arc, double Bulge);
