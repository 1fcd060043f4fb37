#include "model/entities/Circle.h"

#include <cmath>

#include "foundation/kvGeometry.h"
#include "model/entities/Arc.h"

KV_ENTITY_CLASS_IMPL(TkvDXFCircle, TkvCADBasePolyline)

void TkvDXFCircle::GetArcParams(double& R1, double& R2, double& AStart, double& AEnd, double& ASin,
                                double& ACos) const {
  R1 = R2 = FRadius;
  AStart = 0;
  AEnd = 360;
  ASin = 0;
  ACos = 1;
}

double TkvDXFCircle::GetArea() const {
  return M_PI * FRadius * FRadius;
}

double TkvDXFCircle::GetLength() const {
  return 2 * M_PI * FRadius;
}

bool TkvDXFCircle::CanDropPoints() const {
  if (GetZThick() != 0) return false;
  const std::type_info& T = typeid(*this);
  return T == typeid(TkvDXFCircle) || T == typeid(TkvDXFArc);
}

void TkvDXFCircle::GeneratePoints() {
  MakeArcPoints();
  if (GetZThick() != 0) ApplyDashesToPoints(nullptr);
  ApplyExtrusionToPoints();
}

void TkvDXFCircle::MakeArcPoints() {
  PolyPoints().Clear();
  SetIsPLinegen(true);
  double R1, R2, S, E, SinA, CosA;
  GetArcParams(R1, R2, S, E, SinA, CosA);
  S = DegreesToRadians(S);
  E = DegreesToRadians(E);
  const int32_t N = PartsInCircle();
  const double D = (E - S) / N;
  const TFPoint C = GetPoint();
  TFPointList& Points = PolyPoints();
  Points.SetCapacity(N + 1);
  double T = S;
  for (int32_t K = 0; K <= N; ++K, T += D) {
    const double X = R1 * std::cos(T), Y = R2 * std::sin(T);
    Points.Add({C.X + X * CosA - Y * SinA, C.Y + X * SinA + Y * CosA, C.Z});
  }
}

void TkvDXFCircle::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADBasePolyline::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFCircle*>(Source)) FRadius = S->FRadius;
}
