// Circles, arcs and ellipses drawn as platform arcs: box, centre, radii and end angles.
#include <cmath>
#include <numbers>
#include <utility>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/kvEntitySupportGeometry.h"
#include "model/kvIterate.h"

namespace {

// fmod keeps the sign of its first argument, so a negative remainder is lifted by one turn: -pi/2
// becomes 3pi/2.
double ArcAngleIn2Pi(double A) {
  A = std::fmod(A, 2 * std::numbers::pi);
  if (A < 0) A += 2 * std::numbers::pi;
  return A;
}

} // namespace

void CalcArcDrawParams(const TFPoint& ACenter, const TFPoint (&AExtremes)[4], const TFPoint& AFirst,
                       const TFPoint& ALast, double AExtrusionZ, const TkvCADIterate& AIterate,
                       TkvArcDrawParams& AParams) {
  // Cleared first, so the early return below leaves the result marked invalid even though the box
  // and end points are already filled in.
  AParams.Valid = false;
  AParams.Box = BadFRect;
  for (const TFPoint& P : AExtremes)
    ExpandFRect(AParams.Box, TransformFPoint(P, AIterate.Matrix));
  AParams.EndPoint = TransformFPoint(ALast, AIterate.Matrix);
  AParams.StartPoint = TransformFPoint(AFirst, AIterate.Matrix);
  TkvCADIterate scales = AIterate;
  // The scales are recomputed on a copy because AIterate is const. An X scale still zero
  // afterwards ends the calculation.
  scales.XScale = 0;
  scales.YScale = 0;
  CalcIterateScaleAngle(&scales);
  if (scales.XScale == 0) return;
  // A mirrored drawing runs the arc the other way round.
  if ((AExtrusionZ < 0) != (scales.XScale < 0)) std::swap(AParams.StartPoint, AParams.EndPoint);
  AParams.Center = TransformFPoint(ACenter, AIterate.Matrix);
  // The radii are half the sides of the box around the transformed extremes, so Left 2 and Right
  // 10 give 4.
  AParams.RadiusX = std::fabs(AParams.Box.Right - AParams.Box.Left) / 2;
  AParams.RadiusY = std::fabs(AParams.Box.Bottom - AParams.Box.Top) / 2;
  // Both angles are directions from the centre, taken after the swap so that they follow the
  // exchanged end points.
  AParams.StartAngle = ArcAngleIn2Pi(
      std::atan2(AParams.StartPoint.Y - AParams.Center.Y, AParams.StartPoint.X - AParams.Center.X));
  AParams.EndAngle = ArcAngleIn2Pi(
      std::atan2(AParams.EndPoint.Y - AParams.Center.Y, AParams.EndPoint.X - AParams.Center.X));
  AParams.Valid = true;
}
