#include "model/entities/Circle.h"

#include <cmath>
#include <vector>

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

int32_t TkvDXFCircle::CountPointsToMake() const {
  // Points are let go only without a thickness, whose dashes would change their number.
  return PointsDropped() ? PartsInCircle() + 1 : PointCount();
}

void TkvDXFCircle::GeneratePoints() {
  SetIsPLinegen(true);
  TFPointList& Points = PolyPoints();
  MakeArcPoints(Points);
  Points.SetCapacity(Points.GetCount());
  if (GetZThick() != 0) ApplyDashesToPoints(nullptr);
  ApplyExtrusionToPoints();
}

bool TkvDXFCircle::MakeDroppedPoints(TFPointList& AOut) const {
  // Without a thickness no dashes are made and no elevation is added: the arc and the extrusion.
  if (!CanDropPoints()) return false;
  MakeArcPoints(AOut);
  ExtrudePoints(AOut);
  return true;
}

// The parameters of the points, shared so that ArcEnds gives the very points of the list.
struct TkvDXFCircle::TArcFrame {
  double R1, R2, S, D, SinA, CosA;
  int32_t N;
  bool Whole;
  TFPoint C;
  TFPoint At(double T) const { return AtSinCos(std::sin(T), std::cos(T)); }
  TFPoint AtSinCos(double Sin, double Cos) const {
    const double X = R1 * Cos, Y = R2 * Sin;
    return {C.X + X * CosA - Y * SinA, C.Y + X * SinA + Y * CosA, C.Z};
  }
};

namespace {

// The sines and cosines of the angles of the last whole circle made on this thread (its start,
// step and parts): every circle of a drawing shares them, and they are the very values each
// angle, summed step by step from the start, gives.
struct TCircleAngles {
  double S = 0, D = 0;
  int32_t N = -1;
  std::vector<double> Sin, Cos;
};

const TCircleAngles& CircleAngles(double S, double D, int32_t N) {
  thread_local TCircleAngles A;
  if (A.N != N || A.S != S || A.D != D) {
    A.S = S;
    A.D = D;
    A.N = N;
    A.Sin.resize(size_t(N) + 1);
    A.Cos.resize(size_t(N) + 1);
    double T = S;
    for (int32_t K = 0; K <= N; ++K, T += D) {
      A.Sin[size_t(K)] = std::sin(T);
      A.Cos[size_t(K)] = std::cos(T);
    }
  }
  return A;
}

} // namespace

TkvDXFCircle::TArcFrame TkvDXFCircle::ArcFrame() const {
  TArcFrame F;
  double E;
  GetArcParams(F.R1, F.R2, F.S, E, F.SinA, F.CosA);
  F.Whole = F.S == 0 && E == 360;
  F.S = DegreesToRadians(F.S);
  E = DegreesToRadians(E);
  F.N = PartsInCircle();
  F.D = (E - F.S) / F.N;
  F.C = GetPoint();
  return F;
}

void TkvDXFCircle::MakeArcPoints(TFPointList& Points) const {
  Points.Clear();
  const TArcFrame F = ArcFrame();
  // A caller's list keeps the room it has: the draw reuses one list for every curve.
  if (Points.GetCapacity() < F.N + 1) Points.SetCapacity(F.N + 1);
  if (F.N < 2) {
    double T = F.S;
    for (int32_t K = 0; K <= F.N; ++K, T += F.D)
      Points.Add(F.At(T));
    return;
  }
  if (F.Whole) {
    // The angles of a whole circle are those of every other one.
    const TCircleAngles& A = CircleAngles(F.S, F.D, F.N);
    for (int32_t K = 0; K <= F.N; ++K)
      Points.Add(F.AtSinCos(A.Sin[size_t(K)], A.Cos[size_t(K)]));
    return;
  }
  // The ends exactly as ArcEnds gives them, the points between by turning the first.
  double T = F.S;
  Points.Add(F.At(T));
  double Sn = std::sin(T), Cs = std::cos(T);
  const double SD = std::sin(F.D), CD = std::cos(F.D);
  for (int32_t K = 1; K < F.N; ++K) {
    T += F.D;
    const double S2 = Sn * CD + Cs * SD;
    Cs = Cs * CD - Sn * SD;
    Sn = S2;
    Points.Add(F.AtSinCos(Sn, Cs));
  }
  Points.Add(F.At(T + F.D));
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
