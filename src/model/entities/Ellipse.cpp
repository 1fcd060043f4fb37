/*
 * Turns the stored major axis and ratio into the radii, angles and rotation that the arc base
 * works with. Loaded must run first, as it sets FRadius from the axis.
 */
#include "model/entities/Ellipse.h"

#include <cmath>

#include "foundation/kvGeometryMatrix.h"

KV_ENTITY_CLASS_IMPL(TkvDXFEllipse, TkvDXFArc)

double TkvDXFEllipse::GetAngle() const {
  double A;
  // A vertical axis gives 90 or 270 degrees; a zero axis counts as 90.
  if (FRadPt.X != 0)
    A = RadiansToDegrees(std::atan2(FRadPt.Y, FRadPt.X));
  else
    A = FRadPt.Y < 0 ? 270 : 90;
  return DegreesToRadians(A);
}

void TkvDXFEllipse::GetArcParams(double& R1, double& R2, double& AStart, double& AEnd, double& ASin,
                                 double& ACos) const {
  TkvDXFArc::GetArcParams(R1, R2, AStart, AEnd, ASin, ACos);
  // Ascending angles that reach 360 are kept as stored, up to one turn: 30 to 400 becomes 30 to
  // 390.
  if (FStartAngle < FEndAngle && FEndAngle >= 360) {
    AStart = FStartAngle;
    AEnd = FEndAngle;
    if (AEnd > AStart + 360) AEnd = AStart + 360;
  }
  R2 = R1 * FRatio;
  // Avoids dividing by a vanishing radius.
  if (std::fabs(R1) <= 1e-10) {
    ACos = 0;
    ASin = 1;
  } else {
    ACos = FRadPt.X / R1;
    ASin = FRadPt.Y / R1;
  }
}

void TkvDXFEllipse::Loaded(TkvDXFConverter* AConverter) {
  if (FIsExtruded && HasExtrusion()) {
    // Cleared so that a second load does not convert the points again.
    FIsExtruded = false;
    const TFPoint N = GetExtrusion();
    TFPoint C = GetPoint();
    WCSToOCS(C, N);
    SetPoint(C);
    WCSToOCS(FRadPt, N);
  }
  FRadius = std::sqrt(FRadPt.X * FRadPt.X + FRadPt.Y * FRadPt.Y);
  TkvDXFArc::Loaded(AConverter);
}

void TkvDXFEllipse::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFArc::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFEllipse*>(Source)) {
    FIsExtruded = S->FIsExtruded;
    FRadPt = S->FRadPt;
    FRatio = S->FRatio;
  }
}
