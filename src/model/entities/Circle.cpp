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

// The parameters of the points, shared so that ArcEnds gives the very points of the list.
struct TkvDXFCircle::TArcFrame {
  double R1, R2, S, D, SinA, CosA;
  int32_t N;
  TFPoint C;
  TFPoint At(double T) const {
    const double X = R1 * std::cos(T), Y = R2 * std::sin(T);
    return {C.X + X * CosA - Y * SinA, C.Y + X * SinA + Y * CosA, C.Z};
  }
};

TkvDXFCircle::TArcFrame TkvDXFCircle::ArcFrame() const {
  TArcFrame F;
  double E;
  GetArcParams(F.R1, F.R2, F.S, E, F.SinA, F.CosA);
  F.S = DegreesToRadians(F.S);
  E = DegreesToRadians(E);
  F.N = PartsInCircle();
  F.D = (E - F.S) / F.N;
  F.C = GetPoint();
  return F;
}

void TkvDXFCircle::MakeArcPoints() {
  PolyPoints().Clear();
  SetIsPLinegen(true);
  const TArcFrame F = ArcFrame();
  TFPointList& Points = PolyPoints();
  Points.SetCapacity(F.N + 1);
  double T = F.S;
  for (int32_t K = 0; K <= F.N; ++K, T += F.D)
    Points.Add(F.At(T));
}

void TkvDXFCircle::ArcEnds(TFPoint& AFirst, TFPoint& ALast) const {
  const TArcFrame F = ArcFrame();
  // The last angle is summed step by step as the list sums it.
  double T = F.S;
  for (int32_t K = 0; K < F.N; ++K)
    T += F.D;
  AFirst = F.At(F.S);
  ALast = F.At(T);
}

void TkvDXFCircle::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADBasePolyline::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFCircle*>(Source)) FRadius = S->FRadius;
}
