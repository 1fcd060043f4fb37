// HATCH and MPOLYGON records: gradient, boundary paths, pattern lines and the fill's tail.
#include "readers/cad/dwg/DWGHatch.h"

#include <cmath>
#include <numbers>

#include "formats/dwg/DWGHatchRecord.h"
#include "model/DXFConv.h"
#include "model/entities/Hatch.h"
#include "model/kv2DCurve.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

constexpr double HatchRadToDeg = 180.0 / std::numbers::pi;

} // namespace

// Casts FEntity afresh at each call, since SetSolidFill may have put another object there. Null
// when the entity is no curve polygon.
TkvCADCurvePolygon* TdwgHatch::Polygon() const {
  return dynamic_cast<TkvCADCurvePolygon*>(FEntity);
}

// The order matters: name, elevation and gradient are set first so that the copy made for a solid
// fill takes them along, and the paths are added afterwards to whichever object is then current.
void TdwgHatch::ReadEntityData(TdwgBitCursor& C) {
  TdwgHatchFields F;
  // Set before the read because DescribeHatch gets the record kind through these same fields.
  F.MPolygon = IsMPolygon();
  TdwgRecordReadIO IO(C, C, Strings(), Version(), true);
  const bool Complete = DescribeHatch(IO, F);
  if (TkvCADCurvePolygon* P = Polygon()) {
    if (Version() >= acR2004) ApplyGradient(F, *P);
    P->SetHatchName(F.Name);
    P->SetElevation({0, 0, F.Elevation});
    P->SetExtrusion(F.Extrusion);
    P->SetIslandStyle(uint8_t(F.Style));
  }
  SetSolidFill(F.Solid);
  // Fetched again, as the earlier pointer may now name the object that the solid copy replaced.
  TkvCADCurvePolygon* P = Polygon();
  for (const TdwgHatchPath& Path : F.Paths)
    if (P) AddPath(Path, F.MPolygon, *P);
  // The paths decoded up to that point are kept; only the pattern and the MPOLYGON tail are left
  // out.
  if (!Complete) {
    // Nothing after an edge of unknown size can be read in step.
    SetIncorrect();
    return;
  }
  if (!F.Solid) ApplyPattern(F);
  if (F.MPolygon && P) {
    P->SetFillColor(F.FillColor);
    P->SetOffset({F.Offset.X, F.Offset.Y, 0});
  }
}

void TdwgHatch::ApplyGradient(const TdwgHatchFields& F, TkvCADCurvePolygon& P) {
  // The model is given two gradient colours at most; further ones in the record are passed over.
  for (size_t I = 0; I < F.GradientColors.size() && I < 2; ++I)
    P.SetGradientColorCAD(uint8_t(I), F.GradientColors[I].Color);
  P.SetGradientAngle(F.GradientAngle * HatchRadToDeg);
  // A shift of practically zero means a centred gradient; the tolerance absorbs rounding, so 1e-9
  // still counts as centred.
  P.SetGradientUseCenter(std::fabs(F.GradientShift) < 1e-6);
  P.SetGradientName(F.IsGradient != 0 ? F.GradientName : std::string());
  // A gradient fill keeps its colours: the entity's colour word does not apply to it.
  if (F.IsGradient != 0) FColor = P.GetColorCAD();
}

// Does nothing for a pattern fill. For a solid one it swaps the entity for a copy, and FEntity,
// the object map and the handle must all end up on that copy.
void TdwgHatch::SetSolidFill(bool AValue) {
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
  // The map element is changed only if it still holds the old object, so an element that belongs
  // to something else under this handle is left alone.
  if (I >= 0 && Map.GetMapElement(I).Obj == P) Map.SetObject(I, Copy);
  FEntity = Copy;
  // The old object is handed over for a later release, after FEntity and the map have let go of
  // it; the image frees the deferred objects once reading is over.
  Conv->DeferFree(P);
}

namespace {

TF2DPoint Point2D(const TFPoint& P) {
  return {P.X, P.Y};
}

void AddPolyline(const TdwgHatchPath& APath, Tkv2DBoundaryList& AList) {
  auto* E = AList.AddNew<Tkv2DPolyline>();
  E->SetClosed(APath.Closed);
  for (const TdwgHatchVertex& V : APath.Vertices) {
    E->AddVertex(Point2D(V.Point));
    // One bulge per vertex or none at all, so the indices of both lists agree.
    if (APath.Bulges) E->AddBulge(float(V.Bulge));
  }
}

// Adds one edge to the boundary list by its type number; an unknown number adds nothing.
void AddEdge(const TdwgHatchEdge& AEdge, Tkv2DBoundaryList& AList) {
  switch (AEdge.Type) {
  case 1: {
    auto* E = AList.AddNew<Tkv2DLine>();
    E->SetStartPoint(Point2D(AEdge.Start));
    E->SetEndPoint(Point2D(AEdge.End));
    break;
  }
  case 2: {
    auto* E = AList.AddNew<Tkv2DArc>();
    E->SetCenterPoint(Point2D(AEdge.Start));
    E->SetRadius(AEdge.Radius);
    E->SetStartParam(AEdge.StartAngle * HatchRadToDeg);
    E->SetEndParam(AEdge.EndAngle * HatchRadToDeg);
    E->SetCounterClockWise(AEdge.CounterClockWise);
    break;
  }
  case 3: {
    auto* E = AList.AddNew<Tkv2DEllipse>();
    E->SetCenterPoint(Point2D(AEdge.Start));
    // For an ellipse the edge's End field carries the major point, and Start the centre, as for an
    // arc.
    E->SetMajorPoint(Point2D(AEdge.End));
    E->SetIsAngleInParam(false);
    E->SetRadius(AEdge.Radius);
    E->SetStartParam(AEdge.StartAngle * HatchRadToDeg);
    E->SetEndParam(AEdge.EndAngle * HatchRadToDeg);
    E->SetCounterClockWise(AEdge.CounterClockWise);
    break;
  }
  case 4: {
    auto* E = AList.AddNew<Tkv2DSpline>();
    E->SetDegree(uint8_t(AEdge.Degree));
    E->SetRational(AEdge.Rational);
    E->SetPeriodic(AEdge.Periodic);
    for (double K : AEdge.Knots)
      E->AddKnot(float(K));
    for (const TdwgHatchControl& C : AEdge.Controls) {
      E->AddControl(Point2D(C.Point));
      // Only a rational spline gets weights, one beside each control point.
      if (AEdge.Rational) E->AddWeight(float(C.Weight));
    }
    break;
  }
  default:
    break;
  }
}

} // namespace

void TdwgHatch::AddPath(const TdwgHatchPath& APath, bool AMPolygon, TkvCADCurvePolygon& P) {
  // MPOLYGON paths are closed polylines with no flags of their own.
  const uint8_t Type = AMPolygon ? 7 : uint8_t(APath.Flags);
  Tkv2DBoundaryList* List = P.AddBoundaryList(Type);
  List->SetBoundaryType(Type);
  // Bit 2 marks a polyline: flags 3 give one, flags 1 a list of edges. The 7 used for MPOLYGON
  // contains that bit too.
  if (AMPolygon || (APath.Flags & 2))
    AddPolyline(APath, *List);
  else
    for (const TdwgHatchEdge& E : APath.Edges)
      AddEdge(E, *List);
}

// Needs an entity that is a real hatch with pattern data; any other class is left without pattern
// lines.
void TdwgHatch::ApplyPattern(const TdwgHatchFields& F) {
  auto* H = dynamic_cast<TkvCADHatch*>(FEntity);
  TkvCADHatchPatternData* D = H ? H->GetPatternData() : nullptr;
  if (!D) return;
  D->SetAngle(F.PatternAngle * HatchRadToDeg);
  D->SetScale(F.PatternScale);
  for (const TdwgHatchPatternLine& Line : F.PatternLines) {
    auto L = std::make_unique<TkvHatchPatternData>();
    L->LineAngle = Line.Angle * HatchRadToDeg;
    L->BaseP = {Line.Base.X, Line.Base.Y, 0};
    L->Offset = {Line.Offset.X, Line.Offset.Y, 0};
    L->DashNum = Line.NumDashes;
    // A line with no dashes is continuous.
    L->IsDash = L->DashNum > 0;
    L->Lines = Line.Dashes;
    D->Patterns().push_back(std::move(L));
  }
}

// ---- MPOLYGON ----

void TdwgMPolygon::SetSolidFill(bool AValue) {
  // The fill is set in place, for false as well as true, so the object and its map element stay as
  // they are.
  if (TkvCADCurvePolygon* P = Polygon()) P->SetSolidFill(AValue);
}
