/*
 * Implements a line from FPoint to FPoint1. Angle and length are not stored but computed from the
 * two points, and their setters move FPoint1 while FPoint stays fixed.
 */
#include "model/entities/Line.h"

#include <cmath>

#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"

KV_ENTITY_CLASS_IMPL(TkvDXFLine, TkvDXFPenLine)

double TkvDXFLine::GetAngle() const {
  return GetAngleOfVector(FPoint, FPoint1, 0, 1e-9);
}

void TkvDXFLine::SetAngle(double Value) {
  double A = Value;
  if (!ReduceAngle(A)) return;
  double L = DistanceFPoint2D(FPoint, FPoint1);
  // A line this short in plan has no length to turn.
  if (L <= 1e-6) return;
  A = DegreesToRadians(A);
  // Z is kept. From (1, 1) with length 2, 90 degrees gives (1, 3).
  FPoint1.X = FPoint.X + L * std::cos(A);
  FPoint1.Y = FPoint.Y + L * std::sin(A);
}

double TkvDXFLine::GetLength() const {
  double D2 = SquaredDistanceFPoint(FPoint, FPoint1);
  return D2 <= 1e-9 ? 0 : std::sqrt(D2);
}

void TkvDXFLine::SetLength(double Value) {
  // Coinciding points give no direction to extend.
  if (IsEqualFPoints(FPoint, FPoint1, 1e-9)) return;
  double D2 = SquaredDistanceFPoint(FPoint, FPoint1);
  if (std::fabs(Value) <= 1e-9 || D2 <= 1e-6) {
    FPoint1 = FPoint;
    return;
  }
  // From (0, 0) to (3, 4), length 10 scales by 2 and gives (6, 8). A negative value reverses the
  // direction.
  FPoint1 = AddFPoint(FPoint, ScaleFPoint(SubFPoint(FPoint1, FPoint), Value / std::sqrt(D2)));
}

void TkvDXFLine::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenLine::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFLine*>(Source)) FPoint1 = S->FPoint1;
}

TFRect TkvDXFLine::GetBox() const {
  TFRect R = BadFRect;
  ExpandFRect(R, FPoint);
  ExpandFRect(R, FPoint1);
  if (GetZThick() != 0) {
    ExpandFRect(R, {FPoint.X, FPoint.Y, FPoint.Z + GetZThick()});
    ExpandFRect(R, {FPoint1.X, FPoint1.Y, FPoint1.Z + GetZThick()});
  }
  return R;
}

bool TkvDXFLine::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  // A line with thickness needs more than its two ends.
  if (GetZThick() != 0) return TkvDXFPenLine::GetBoxPoints(AProc, AFull);
  AProc(FPoint);
  AProc(FPoint1);
  return true;
}

void TkvDXFLine::Loaded(TkvDXFConverter* AConverter) {
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
}
