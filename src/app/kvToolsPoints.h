#pragma once
// Point tests shared by the snap, the tracking and the crossings. No toolkit header here.
#include <cmath>

#include "foundation/kvRecords.h"
#include "model/DXFEntity.h"

// Equal within 1e-9 per axis.
inline bool SnapSamePoint(const TFPoint& A, const TFPoint& B) {
  return std::fabs(A.X - B.X) <= 1e-9 && std::fabs(A.Y - B.Y) <= 1e-9 &&
         std::fabs(A.Z - B.Z) <= 1e-9;
}

// The 3D distance, 0 when its square is at most 1e-9.
inline double SnapDistance(const TFPoint& A, const TFPoint& B) {
  const double DX = A.X - B.X, DY = A.Y - B.Y, DZ = A.Z - B.Z;
  const double S = DX * DX + DY * DY + DZ * DZ;
  return S <= 1e-9 ? 0 : std::sqrt(S);
}

// Inside the box, edges included (Top is the larger Y).
inline bool SnapInBox(const TFRect& B, const TFPoint& P) {
  return B.Left <= P.X && P.X <= B.Right && B.Bottom <= P.Y && P.Y <= B.Top && B.Z1 <= P.Z &&
         P.Z <= B.Z2;
}

// Circles, arcs, ellipses and splines: the entities whose points lie on a curve.
inline bool IsCurveKind(const TkvDXFEntity* E) {
  const TkvCADEntities K = E->GetEntType();
  return K == ceCircle || K == ceArc || K == ceEllipse || K == ceSpline;
}
