/*
 * Computes the points, sagitta, area and length of a circle limited to two angles in degrees.
 * Points are found in object coordinates and only the two end point getters extrude them to world
 * ones. Area and length both take their angles from GetArcParams, which turns the stored pair into
 * a rising range, so neither has to handle an arc that crosses zero.
 */
#include "model/entities/Arc.h"

#include <cmath>

#include "foundation/kvIntersections.h"
#include "foundation/kvPolygons.h"

KV_ENTITY_CLASS_IMPL(TkvDXFArc, TkvDXFCircle)

TFPoint TkvDXFArc::PointAtAngle(double ADegrees) const {
  const TFPoint C = GetPoint();
  const double A = DegreesToRadians(ADegrees);
  return {C.X + FRadius * std::cos(A), C.Y + FRadius * std::sin(A), C.Z};
}

TFPoint TkvDXFArc::GetStartPoint() const {
  return DoExtrusion(PointAtAngle(FStartAngle));
}

TFPoint TkvDXFArc::GetEndPoint() const {
  return DoExtrusion(PointAtAngle(FEndAngle));
}

// The distance from the middle of the chord to the middle of the arc.
double TkvDXFArc::GetArcHeight() const {
  const TFPoint P1 = PointAtAngle(FStartAngle), P2 = PointAtAngle(FEndAngle);
  const TFPoint M = PointAtAngle(GetArcMidAngle(FStartAngle, FEndAngle));
  return std::sqrt(SquaredDistanceFPoint(MiddleFPoint(P1, P2), M));
}

void TkvDXFArc::GetArcParams(double& R1, double& R2, double& AStart, double& AEnd, double& ASin,
                             double& ACos) const {
  TkvDXFCircle::GetArcParams(R1, R2, AStart, AEnd, ASin, ACos);
  AStart = FStartAngle;
  AEnd = FEndAngle;
  // A start above the end means the arc passes zero. 350 to 10 becomes -10 to 10, a sweep of 20;
  // 100 to 50 keeps its start and ends at 410, a sweep of 310.
  if (AEnd < AStart) {
    AStart -= 360 * std::nearbyint(AStart / 360);
    if (AEnd < AStart) AEnd += 360;
  }
}

bool TkvDXFArc::GetClosed() const {
  return IsEqualAngles(FStartAngle, FEndAngle);
}

double TkvDXFArc::GetArea() const {
  double R1, R2, S, E, SinA, CosA;
  GetArcParams(R1, R2, S, E, SinA, CosA);
  TkvArcR A;
  A.Center = GetPoint();
  A.Radius = FRadius;
  A.AngleS = S;
  A.AngleE = E;
  return GetArcArea(A);
}

double TkvDXFArc::GetLength() const {
  double R1, R2, S, E, SinA, CosA;
  GetArcParams(R1, R2, S, E, SinA, CosA);
  return FRadius * (E - S) * M_PI / 180;
}

void TkvDXFArc::Loaded(TkvDXFConverter* AConverter) {
  SetClosed(false);
  TkvDXFCircle::Loaded(AConverter);
}

void TkvDXFArc::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCircle::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFArc*>(Source)) {
    FStartAngle = S->FStartAngle;
    FEndAngle = S->FEndAngle;
  }
}
