#pragma once
// Geometry helpers of the entities and the renderer: small point and box routines, arcs through
// three points and by bulge, and the parameters of circles, arcs and ellipses drawn as platform
// arcs.
#include <cstdint>
#include <vector>

#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"
#include "foundation/kvTessellator.h"

struct TkvCADIterate;

// What the renderer needs to draw a circle, an arc or an ellipse as a platform arc.
struct TkvArcDrawParams {
  TFRect Box;
  TFPoint Center;
  TFPoint EndPoint;
  TFPoint StartPoint;
  double StartAngle = 0; // radians
  double EndAngle = 0;
  double RadiusX = 0;
  double RadiusY = 0;
  bool Valid = false;
};

// The part of GetArcDrawParams that needs no entity. AExtremes: the four extreme points of the
// curve (centre plus and minus each axis); AFirst and ALast: the first and last point of its
// polyline; AExtrusionZ: the Z of its extrusion. Valid stays False when the matrix has no X scale.
void CalcArcDrawParams(const TFPoint& ACenter, const TFPoint (&AExtremes)[4], const TFPoint& AFirst,
                       const TFPoint& ALast, double AExtrusionZ, const TkvCADIterate& AIterate,
                       TkvArcDrawParams& AParams);

// AParts + 1 points of the arc from AStart through AMiddle to AEnd (or the full circle through the
// three points), appended to APoints. False (nothing appended) when the points are collinear or
// coincide, or AParts is below 1.
bool CalcArcThroughThreePoints(const TFPoint& AStart, const TFPoint& AMiddle, bool AFullCircle,
                               int32_t AParts, const TFPoint& AEnd, std::vector<TFPoint>& APoints);

// The arc between P1 and P2 for the bulge, tessellated with AParts segments per circle into AList
// through ACreatePoint (the list's owner frees the points); AArc receives the arc (degrees).
void AddBulgeArc(const TFPoint& P1, const TFPoint& P2, TkvPPointList& AList, TkvArcR& AArc,
                 TkvCreatePPoint ACreatePoint, int32_t AParts, double ABulge);

double ArcSinOf(double X);
// False when all three coordinates differ by less than 1e-6.
bool IsPointDifferent(const TFPoint& P, const TFPoint& Q);
// X, or the largest single-precision value with X's sign when X does not fit.
float ClampToSingle(double X);
bool IsNonZeroPoint(const TFPoint& P);
TFPoint AddOrSubtractPoint(const TFPoint& A, const TFPoint& B, bool AAdd);
// OCSToWCS in place.
void DoExtrusion(TFPoint& APoint, const TFPoint& AExtrusion);

// The renderer's fallback box: (0, 1, 0) - (1, 0, 0).
void InitUnitFRect(TFRect& ARect);
void OffsetBox(TFRect& ABox, double DX, double DY, double DZ);
// Grows ABox by both corners of ARect, unless ARect is unusable.
void ExpandBoxByRect(TFRect& ABox, const TFRect& ARect);
