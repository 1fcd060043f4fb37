#include "readers/cad/dwg/DWGGeometry.h"

#include <numbers>

#include "formats/dwg/DWGSplineRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"

namespace {

constexpr double GeometryRadToDeg = 180.0 / std::numbers::pi;

// Three DD codes, each defaulted by the matching coordinate of ADefault.
TFPoint ReadDDPoint(TdwgBitCursor& C, const TFPoint& ADefault) {
  TFPoint P;
  P.X = C.ReadDD(ADefault.X);
  P.Y = C.ReadDD(ADefault.Y);
  P.Z = C.ReadDD(ADefault.Z);
  return P;
}

} // namespace

// ---- lines ----

void TdwgLine::ReadEntityData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TFPoint Start, End;
  if (V <= acR14) {
    Start = C.Read3BD();
    End = C.Read3BD();
  } else {
    const bool ZZero = C.ReadB();
    Start.X = C.ReadRD();
    End.X = C.ReadDD(Start.X);
    Start.Y = C.ReadRD();
    End.Y = C.ReadDD(Start.Y);
    if (!ZZero) {
      Start.Z = C.ReadRD();
      End.Z = C.ReadDD(Start.Z);
    }
  }
  auto* L = EntityCast<TkvDXFLine>(FEntity);
  const double Thick = C.ReadBT(V);
  const TFPoint Extrusion = C.ReadBE(V);
  if (!L) return;
  L->SetPoint(Start);
  L->SetPoint1(End);
  L->SetZThick(Thick);
  L->SetExtrusion(Extrusion);
}

bool TdwgLine::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgEntity::AcceptsExtData(AAppHandle) ||
         (AAppHandle != 0 && FReader->IsExtDataOwnerApp(AAppHandle));
}

bool TdwgLine::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (TdwgEntity::ApplyExtData(AData, AAppHandle)) return true;
  if (!FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  for (int32_t I = 1; I < AData.GetDataCount(); ++I)
    if (AData.GetDataCode(I) == 1071) {
      FColor = {acRGBColor, uint32_t(SwapRedBlue(TColor(AData.GetDataInt(I)))), {}};
      break;
    }
  return true;
}

// ---- points, circles, arcs, ellipses ----

void TdwgPoint::ReadEntityData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  const TFPoint P = C.Read3BD();
  const double Thick = C.ReadBT(V);
  const TFPoint Extrusion = C.ReadBE(V);
  C.ReadBD(); // the x-axis angle
  if (auto* X = EntityCast<TkvDXFPoint>(FEntity)) {
    X->SetPoint(P);
    X->SetZThick(Thick);
    X->SetExtrusion(Extrusion);
  }
}

void TdwgCircle::ReadEntityData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  const TFPoint P = C.Read3BD();
  const double Radius = C.ReadBD();
  const double Thick = C.ReadBT(V);
  const TFPoint Extrusion = C.ReadBE(V);
  if (auto* X = EntityCast<TkvDXFCircle>(FEntity)) {
    X->SetPoint(P);
    X->SetRadius(Radius);
    X->SetZThick(Thick);
    X->SetExtrusion(Extrusion);
  }
}

void TdwgArc::ReadEntityData(TdwgBitCursor& C) {
  TdwgCircle::ReadEntityData(C);
  const double Start = C.ReadBD() * GeometryRadToDeg;
  const double End = C.ReadBD() * GeometryRadToDeg;
  if (auto* A = EntityCast<TkvDXFArc>(FEntity)) {
    A->SetStartAngle(Start);
    A->SetEndAngle(End);
  }
}

void TdwgEllipse::ReadEntityData(TdwgBitCursor& C) {
  const TFPoint P = C.Read3BD();
  const TFPoint Axis = C.Read3BD();
  const TFPoint Extrusion = C.Read3BD();
  const double Ratio = C.ReadBD();
  const double Start = C.ReadBD() * GeometryRadToDeg;
  const double End = C.ReadBD() * GeometryRadToDeg;
  if (auto* E = EntityCast<TkvDXFEllipse>(FEntity)) {
    E->SetPoint(P);
    E->SetEndPoint(Axis);
    E->SetExtrusion(Extrusion);
    E->SetRatio(Ratio);
    E->SetStartAngle(Start);
    E->SetEndAngle(End);
  }
}

// ---- faces, solids, traces ----

void Tdwg3DFace::ReadEntityData(TdwgBitCursor& C) {
  TFPoint P[4];
  int32_t Flags = 0;
  if (Version() <= acR14) {
    for (TFPoint& X : P)
      X = C.Read3BD();
    Flags = C.ReadBS();
  } else {
    const bool NoFlags = C.ReadB();
    const bool ZZero = C.ReadB();
    P[0] = C.Read2RD();
    if (!ZZero) P[0].Z = C.ReadRD();
    for (int I = 1; I < 4; ++I)
      P[I] = ReadDDPoint(C, P[I - 1]);
    if (!NoFlags) Flags = C.ReadBS();
  }
  if (auto* F = EntityCast<TkvDXF3dFace>(FEntity)) {
    F->SetPoint(P[0]);
    F->SetPoint1(P[1]);
    F->SetPoint2(P[2]);
    F->SetPoint3(P[3]);
    F->SetFlags(Flags);
  }
}

void TdwgSolid::ReadEntityData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  const double Thick = C.ReadBT(V);
  const double Elevation = C.ReadBD();
  TFPoint P[4];
  for (TFPoint& X : P)
    X = C.Read2RD(Elevation);
  const TFPoint Extrusion = C.ReadBE(V);
  if (auto* S = EntityCast<TkvDXFSolid>(FEntity)) {
    S->SetZThick(Thick);
    S->SetPoint(P[0]);
    S->SetPoint1(P[1]);
    S->SetPoint2(P[2]);
    S->SetPoint3(P[3]);
    S->SetExtrusion(Extrusion);
  }
}

// ---- splines ----

void TdwgSpline::ReadEntityData(TdwgBitCursor& C) {
  auto* S = EntityCast<TkvDXFSpline>(FEntity);
  if (!S) {
    SetIncorrect();
    return;
  }
  TdwgSplineFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeSpline(IO, F);
  const int32_t Scenario = SplineScenario(IO, F);
  S->SetDegree(uint8_t(F.Degree));
  if (Scenario & 2) {
    S->SetBeginningTangent(F.BeginTangent);
    S->SetEndingTangent(F.EndTangent);
  }
  if (Scenario & 1) {
    S->SetFlags((F.Rational ? 4 : 0) | (F.Periodic ? 1 : 0));
    S->SetClosed(F.Closed);
  }
  for (double K : F.Knots)
    S->AddKnot(float(K));
  for (const TdwgSplineControl& P : F.Controls) {
    S->Controls().Add(P.Point);
    if (F.Weighted) S->AddWeight(float(P.Weight));
  }
  for (const TFPoint& P : F.Fits)
    S->Fit().Add(P);
}
