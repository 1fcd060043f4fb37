// HATCH and MPOLYGON records: gradient, boundary paths, pattern lines and the fill's tail.
#include "readers/cad/dwg/DWGHatch.h"

#include <cmath>
#include <numbers>

#include "model/DXFConv.h"
#include "model/entities/Hatch.h"
#include "model/kv2DCurve.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

constexpr double HatchRadToDeg = 180.0 / std::numbers::pi;

} // namespace

TkvCADCurvePolygon* TdwgHatch::Polygon() const {
  return dynamic_cast<TkvCADCurvePolygon*>(FEntity);
}

bool TdwgHatch::IsSolidFilled() const {
  return FSolid;
}

void TdwgHatch::ReadEntityData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  if (V >= acR2004) ReadGradient(C);
  std::string Name;
  if (V >= acR2007) Name = Strings().ReadText();
  const double Elevation = C.ReadBD();
  const TFPoint Extrusion = C.Read3BD();
  if (V < acR2007) Name = Strings().ReadText();
  if (TkvCADCurvePolygon* P = Polygon()) {
    P->SetHatchName(Name);
    P->SetElevation({0, 0, Elevation});
    P->SetExtrusion(Extrusion);
  }
  SetSolidFill(C.ReadB());
  SkipAssociative(C);
  const bool Pixel = ReadBoundaryPaths(C);
  if (!FCorrectData) return;
  SkipPatternHeader(C);
  if (!IsSolidFilled()) ReadPattern(C);
  if (Pixel) C.ReadBD();
  ReadFillTail(C);
  const size_t Seeds = C.CheckCount(C.ReadBL(), 128);
  C.Skip(128 * uint64_t(Seeds));
}

void TdwgHatch::ReadGradient(TdwgBitCursor& C) {
  TkvCADCurvePolygon* P = Polygon();
  const int32_t IsGradient = C.ReadBL();
  C.ReadBL();
  const double Angle = C.ReadBD() * HatchRadToDeg;
  const double Shift = C.ReadBD();
  C.ReadBL(); // single colour
  C.ReadBD(); // tint
  const size_t N = C.CheckCount(C.ReadBL(), 4);
  for (size_t I = 0; I < N; ++I) {
    C.ReadBD();
    TkvColorCAD Color;
    ReadCMC(C, Version(), Strings(), Color);
    if (P && I < 2) P->SetGradientColorCAD(uint8_t(I), Color);
  }
  const std::string Name = Strings().ReadText();
  if (!P) return;
  P->SetGradientAngle(Angle);
  P->SetGradientUseCenter(std::fabs(Shift) < 1e-6);
  P->SetGradientName(IsGradient != 0 ? Name : std::string());
  // A gradient fill keeps its colours: the entity's colour word does not apply to it.
  if (IsGradient != 0) FColor = P->GetColorCAD();
}

void TdwgHatch::SetSolidFill(bool AValue) {
  FSolid = AValue;
  TkvCADCurvePolygon* P = Polygon();
  if (!AValue || !P) return;
  // A solid hatch is a plain curve polygon with the same data and handle.
  TkvDXFConverter* Conv = FReader->Conv();
  auto* Copy = NewEntity<TkvCADCurvePolygon>();
  Conv->DoCreate(Copy);
  Copy->Clone(P);
  Copy->SetHandle(FHandle);
  TkvObjectsMap& Map = FReader->ObjectMap();
  const int32_t I = Map.IndexOfHandle(FHandle);
  if (I >= 0 && Map.GetMapElement(I).Obj == P) Map.SetObject(I, Copy);
  FEntity = Copy;
  Conv->DeferFree(P);
}

void TdwgHatch::ReadPolylineEdge(TdwgBitCursor& C, Tkv2DBoundaryList& APath, bool AClosedFirst) {
  bool Bulges, Closed;
  if (AClosedFirst) {
    Closed = C.ReadB();
    Bulges = C.ReadB();
  } else {
    Bulges = C.ReadB();
    Closed = C.ReadB();
  }
  auto* E = APath.AddNew<Tkv2DPolyline>();
  E->SetClosed(Closed);
  const size_t N = C.CheckCount(C.ReadBL(), Bulges ? 130 : 128);
  for (size_t I = 0; I < N; ++I) {
    E->AddVertex(C.Read2RD2D());
    if (Bulges) E->AddBulge(float(C.ReadBD()));
  }
}

bool TdwgHatch::ReadBoundaryPaths(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TkvCADCurvePolygon* P = Polygon();
  bool Pixel = false;
  const size_t Paths = C.CheckCount(C.ReadBL(), 6);
  for (size_t I = 0; I < Paths; ++I) {
    const int32_t Flags = C.ReadBL();
    if (Flags & 4) Pixel = true;
    // Edges are read into a scratch path when there is no polygon to hold them.
    Tkv2DBoundaryList Scratch;
    Tkv2DBoundaryList* Path = P ? P->AddBoundaryList(uint8_t(Flags)) : &Scratch;
    Path->SetBoundaryType(uint8_t(Flags));
    if (Flags & 2)
      ReadPolylineEdge(C, *Path, false);
    else {
      const size_t Edges = C.CheckCount(C.ReadBL(), 8);
      for (size_t J = 0; J < Edges; ++J) {
        switch (C.ReadRC()) {
        case 1: {
          auto* E = Path->AddNew<Tkv2DLine>();
          E->SetStartPoint(C.Read2RD2D());
          E->SetEndPoint(C.Read2RD2D());
          break;
        }
        case 2: {
          auto* E = Path->AddNew<Tkv2DArc>();
          E->SetCenterPoint(C.Read2RD2D());
          E->SetRadius(C.ReadBD());
          E->SetStartParam(C.ReadBD() * HatchRadToDeg);
          E->SetEndParam(C.ReadBD() * HatchRadToDeg);
          E->SetCounterClockWise(C.ReadB());
          break;
        }
        case 3: {
          auto* E = Path->AddNew<Tkv2DEllipse>();
          E->SetCenterPoint(C.Read2RD2D());
          E->SetMajorPoint(C.Read2RD2D());
          E->SetIsAngleInParam(false);
          E->SetRadius(C.ReadBD());
          E->SetStartParam(C.ReadBD() * HatchRadToDeg);
          E->SetEndParam(C.ReadBD() * HatchRadToDeg);
          E->SetCounterClockWise(C.ReadB());
          break;
        }
        case 4: {
          auto* E = Path->AddNew<Tkv2DSpline>();
          E->SetDegree(uint8_t(C.ReadBL()));
          const bool Rational = C.ReadB();
          E->SetRational(Rational);
          E->SetPeriodic(C.ReadB());
          const int32_t Knots = C.ReadBL();
          const int32_t Controls = C.ReadBL();
          const size_t NK = C.CheckCount(Knots, 2);
          for (size_t K = 0; K < NK; ++K)
            E->AddKnot(float(C.ReadBD()));
          const size_t NC = C.CheckCount(Controls, Rational ? 130 : 128);
          for (size_t K = 0; K < NC; ++K) {
            E->AddControl(C.Read2RD2D());
            if (Rational) E->AddWeight(float(C.ReadBD()));
          }
          if (V >= acR2010) {
            const int32_t Fit = C.ReadBL();
            if (Fit > 0) C.Skip(128 * uint64_t(C.CheckCount(Fit, 128)) + 256);
          }
          break;
        }
        default:
          // Nothing after an edge of unknown size can be read in step.
          SetIncorrect();
          return Pixel;
        }
      }
    }
    C.ReadBL(); // source boundary objects (their handles are not read)
  }
  return Pixel;
}

void TdwgHatch::SkipPatternHeader(TdwgBitCursor& C) {
  C.ReadBS(); // hatch style
  C.ReadBS(); // pattern type
}

void TdwgHatch::ReadPattern(TdwgBitCursor& C) {
  auto* H = dynamic_cast<TkvCADHatch*>(FEntity);
  const double Angle = C.ReadBD() * HatchRadToDeg;
  const double Scale = C.ReadBD();
  C.ReadB(); // double
  TkvCADHatchPatternData* D = H ? H->GetPatternData() : nullptr;
  if (D) {
    D->SetAngle(Angle);
    D->SetScale(Scale);
  }
  const size_t N = C.CheckCount(uint16_t(C.ReadBS()), 12);
  for (size_t I = 0; I < N; ++I) {
    auto L = std::make_unique<TkvHatchPatternData>();
    L->LineAngle = C.ReadBD() * HatchRadToDeg;
    L->BaseP = C.Read2BD();
    L->Offset = C.Read2BD();
    L->DashNum = uint16_t(C.ReadBS());
    L->IsDash = L->DashNum > 0;
    const size_t Dashes = C.CheckCount(L->DashNum, 2);
    L->Lines.reserve(Dashes);
    for (size_t J = 0; J < Dashes; ++J)
      L->Lines.push_back(C.ReadBD());
    if (D) D->Patterns().push_back(std::move(L));
  }
}

// ---- MPOLYGON ----

void TdwgMPolygon::ReadEntityData(TdwgBitCursor& C) {
  C.ReadBL();
  TdwgHatch::ReadEntityData(C);
}

void TdwgMPolygon::SetSolidFill(bool AValue) {
  if (TkvCADCurvePolygon* P = Polygon()) P->SetSolidFill(AValue);
}

bool TdwgMPolygon::IsSolidFilled() const {
  TkvCADCurvePolygon* P = Polygon();
  return P && P->GetSolidFill();
}

bool TdwgMPolygon::ReadBoundaryPaths(TdwgBitCursor& C) {
  TkvCADCurvePolygon* P = Polygon();
  const size_t Paths = C.CheckCount(C.ReadBL(), 4);
  for (size_t I = 0; I < Paths; ++I) {
    Tkv2DBoundaryList Scratch;
    Tkv2DBoundaryList* Path = P ? P->AddBoundaryList(7) : &Scratch;
    Path->SetBoundaryType(7);
    ReadPolylineEdge(C, *Path, true);
  }
  return false;
}

void TdwgMPolygon::ReadFillTail(TdwgBitCursor& C) {
  TkvColorCAD Fill;
  ReadCMC(C, Version(), Strings(), Fill);
  const TF2DPoint Offset = C.Read2RD2D();
  if (TkvCADCurvePolygon* P = Polygon()) {
    P->SetFillColor(Fill);
    P->SetOffset({Offset.X, Offset.Y, 0});
  }
}
