/*
 * Builds the boundary paths and pattern lines of a hatch or multi-polygon while the groups arrive.
 * ReadProperty lets the base class fill its slots first, then sends the value to the edge added
 * last, since one code is a radius for an arc and a knot for a spline. Group 92 starts a path, 72
 * adds an edge to it through AddEdge, and the groups after that fill the edge, so their order
 * decides where a value lands. Commit applies the values left in the slots and replaces a solid
 * hatch by a plain polygon.
 */
#include "readers/cad/dxf/DXFHatch.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/kvColors.h"
#include "foundation/kvConstsEnums.h"
#include "model/DXFConv.h"
#include "model/entities/Hatch.h"
#include "model/kv2DCurve.h"
#include "readers/cad/dxf/DXFReader.h"

// Goes by the entity's last boundary list, not by FCurType, so an edge is still found after
// FCurType was cleared; code that must stop at the end of a path has to test FCurType itself.
Tkv2DCurve* TdxfHatch::CurrentEdge() const {
  auto* P = dynamic_cast<TkvCADCurvePolygon*>(FEnt);
  Tkv2DBoundaryList* L = P ? P->GetBoundaryDataLast() : nullptr;
  return L && L->GetCount() > 0 ? L->GetItem(L->GetCount() - 1) : nullptr;
}

TkvHatchPatternData* TdxfHatch::CurrentPatternLine() const {
  auto* H = dynamic_cast<TkvCADHatch*>(FEnt);
  TkvCADHatchPatternData* D = H ? H->GetPatternData() : nullptr;
  return D && !D->GetPatterns().empty() ? D->Patterns().back().get() : nullptr;
}

void TdxfHatch::ReadPoint(TdxfReader& AReader, bool AIsX) {
  // FCurType is null once group 97 has ended a path. Without this test the seed points of a hatch,
  // which also come as 10 and 20, would be added to the last edge.
  if (!FCurType) return;
  const double V = AReader.FloatValue();
  auto Put = [AIsX, V](TF2DPoint& P) { (AIsX ? P.X : P.Y) = V; };
  Tkv2DCurve* E = CurrentEdge();
  if (auto* P = dynamic_cast<Tkv2DPolyline*>(E)) {
    // X makes the vertex and Y completes it: 10 = 5 adds (5, 0), then 20 = 3 turns it into (5, 3).
    // A Y with no vertex before it is dropped.
    if (AIsX)
      P->AddVertex({V, 0});
    else if (TF2DPoint* Last = P->GetLastVertex())
      Put(*Last);
  } else if (auto* S = dynamic_cast<Tkv2DSpline*>(E)) {
    if (AIsX)
      S->AddControl({V, 0});
    else if (TF2DPoint* Last = S->GetLastVertex())
      Put(*Last);
  } else if (auto* A = dynamic_cast<Tkv2DArc*>(E)) {
    // A new X starts from Y = 0, so nothing of an earlier centre remains; Y keeps the X just
    // stored.
    TF2DPoint C = AIsX ? TF2DPoint{V, 0} : A->GetCenterPoint();
    Put(C);
    A->SetCenterPoint(C);
  } else if (auto* L = dynamic_cast<Tkv2DLine*>(E)) {
    TF2DPoint S0 = AIsX ? TF2DPoint{V, 0} : L->GetStartPoint();
    Put(S0);
    L->SetStartPoint(S0);
  }
}

void TdxfHatch::AddEdge(TdxfReader& AReader, int32_t AKind) {
  auto* P = dynamic_cast<TkvCADCurvePolygon*>(FEnt);
  if (!P) return;
  // The list is made by the first 72 of a path and not by 92, so a path without edges leaves no
  // empty list behind.
  if (!FCurType) FCurType = P->AddBoundaryList(uint8_t(FBoundType));
  if (!FCurType) return;
  // In a multi-polygon each 72 gives a closed polyline, whatever its value; group 73 is therefore
  // ignored for it later.
  if (dynamic_cast<TkvCADMPolygon*>(FEnt)) {
    FCurType->AddNew<Tkv2DPolyline>()->SetClosed(true);
    return;
  }
  // -2 means that the next 97 ends the path, -1 that it is the spline's fit point count. Each edge
  // resets it, so a spline's state does not reach the edge after it.
  FNumberOfFitData = -2;
  switch (AKind) {
  case 0:
    FCurType->AddNew<Tkv2DPolyline>();
    break;
  case 1:
    // With bit 2 set the path is a polyline and 72 only tells whether it has bulges, so 0 and 1
    // both give a polyline. Without the bit, 1 is the edge kind for a line.
    if (FBoundType & 2)
      FCurType->AddNew<Tkv2DPolyline>();
    else
      FCurType->AddNew<Tkv2DLine>();
    break;
  case 2:
    FCurType->AddNew<Tkv2DArc>();
    break;
  case 3:
    FCurType->AddNew<Tkv2DEllipse>();
    break;
  case 4:
    FCurType->AddNew<Tkv2DSpline>();
    // From R2010 on a spline edge carries a 97 of its own, ahead of the 97 that ends the path.
    if (AReader.Version() >= acR2010) FNumberOfFitData = -1;
    break;
  default:
    break;
  }
}

void TdxfHatch::AddGradientIndexColor(int32_t AValue) {
  auto* H = dynamic_cast<TkvCADHatch*>(FEnt);
  if (!H) return;
  // A multi-polygon has a single fill colour here and uses no gradient slots, so it has to be
  // picked out before the slot is computed.
  if (auto* M = dynamic_cast<TkvCADMPolygon*>(H)) {
    M->SetFillColor(IndexToColorCAD(AValue));
    return;
  }
  H->SetGradientColorCAD(uint8_t(FCurentIndexColorCAD + FCurentIndexColor),
                         IndexToColorCAD(AValue));
  ++FCurentIndexColor;
}

void TdxfHatch::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  auto* P = dynamic_cast<TkvCADCurvePolygon*>(FEnt);
  if (!P) return;
  auto* H = dynamic_cast<TkvCADHatch*>(FEnt);
  const bool IsMPolygon = dynamic_cast<TkvCADMPolygon*>(FEnt) != nullptr;
  Tkv2DCurve* Edge = CurrentEdge();
  auto* Arc = dynamic_cast<Tkv2DArc*>(Edge);
  auto* Ellipse = dynamic_cast<Tkv2DEllipse*>(Edge);
  auto* Spline = dynamic_cast<Tkv2DSpline*>(Edge);
  auto* Poly = dynamic_cast<Tkv2DPolyline*>(Edge);
  auto* Line = dynamic_cast<Tkv2DLine*>(Edge);
  const int32_t Code = AReader.Code();
  switch (Code) {
  case 10:
  case 20:
  case 30:
    // Before group 91 has given the number of paths, 10, 20 and 30 are the elevation point, which
    // the base class has already put in slot 0; afterwards 10 and 20 belong to edges.
    if (FBoundNum == 0)
      P->SetElevation(FPoints[0]);
    else if (Code != 30)
      ReadPoint(AReader, Code == 10);
    break;
  case 11:
  case 21:
    // For a multi-polygon 11 and 21 are its offset, not edge data; they wait in slot 1 until
    // Commit.
    if (IsMPolygon) break;
    if (Line) {
      TF2DPoint E = Line->GetEndPoint();
      (Code == 11 ? E.X : E.Y) = AReader.FloatValue();
      Line->SetEndPoint(E);
    } else if (Ellipse) {
      TF2DPoint E = Ellipse->GetMajorPoint();
      (Code == 11 ? E.X : E.Y) = AReader.FloatValue();
      Ellipse->SetMajorPoint(E);
    }
    break;
  case 40:
    if (Arc)
      Arc->SetRadius(AReader.FloatValue());
    else if (Spline)
      Spline->AddKnot(float(AReader.FloatValue()));
    break;
  case 41:
    if (H) H->GetPatternData()->SetScale(AReader.FloatValue());
    break;
  case 52:
    if (H) H->GetPatternData()->SetAngle(AReader.FloatValue());
    break;
  case 42:
    if (Poly)
      Poly->AddBulge(float(AReader.FloatValue()));
    else if (Spline)
      Spline->AddWeight(float(AReader.FloatValue()));
    break;
  case 50:
    if (Arc) Arc->SetStartParam(AReader.FloatValue());
    break;
  case 51:
    if (Arc) Arc->SetEndParam(AReader.FloatValue());
    break;
  case 53:
    if (H) {
      // Each 53 opens a new pattern line; the base point, offset and dash groups that follow go to
      // it until the next 53.
      auto L = std::make_unique<TkvHatchPatternData>();
      L->LineAngle = AReader.FloatValue();
      H->GetPatternData()->Patterns().push_back(std::move(L));
    }
    break;
  case 43:
  case 44:
  case 45:
  case 46:
  case 49:
  case 79:
    // Pattern groups before the first line, and dashes without a dash list, have no target.
    if (TkvHatchPatternData* L = CurrentPatternLine()) {
      const double V = AReader.FloatValue();
      if (Code == 43)
        L->BaseP.X = V;
      else if (Code == 44)
        L->BaseP.Y = V;
      else if (Code == 45)
        L->Offset.X = V;
      else if (Code == 46)
        L->Offset.Y = V;
      else if (Code == 49) {
        if (L->IsDash) L->Lines.push_back(V);
      } else {
        L->DashNum = AReader.IntValue();
        // 79 = 2 with 49 = 0.5 and 49 = -0.25 gives two dashes. 79 = 0 marks an unbroken line, and
        // any 49 after it is skipped.
        L->IsDash = L->DashNum > 0;
        L->Lines.clear();
        // The count is the file's word: reserve no more than the data can hold.
        if (L->IsDash) L->Lines.reserve(size_t(std::min(L->DashNum, 4096)));
      }
    }
    break;
  case 72:
    AddEdge(AReader, AReader.IntValue());
    break;
  case 73:
    if (!Edge || IsMPolygon) break;
    if (Poly)
      Poly->SetClosed(AReader.IntValue() == 1);
    else if (Arc)
      Arc->SetCounterClockWise(AReader.IntValue() == 1);
    else if (Spline)
      Spline->SetRational(AReader.IntValue() == 1);
    break;
  case 74:
    if (Spline && !IsMPolygon) Spline->SetPeriodic(AReader.IntValue() == 1);
    break;
  case 94:
    if (Spline && !IsMPolygon)
      Spline->SetDegree(uint8_t(AReader.IntValue()));
    else
      AddGradientIndexColor(AReader.IntValue());
    break;
  case 63:
    AddGradientIndexColor(AReader.IntValue());
    break;
  case 421:
    if (H) {
      TkvColorCAD C;
      MakeColorCAD(acRGBColor, SwapRedBlue(TColor(uint32_t(AReader.IntValue()))), C);
      H->SetGradientColorCAD(FCurentIndexColorCAD, C);
    }
    ++FCurentIndexColorCAD;
    break;
  case 91:
    FBoundNum = AReader.IntValue();
    break;
  case 92:
    FBoundType = AReader.IntValue();
    // Makes the next 72 open a new list with the type just read.
    FCurType = nullptr;
    break;
  case 93:
    FPointCount = AReader.IntValue();
    break;
  case 97:
    // Storing the count also leaves the waiting state, so the second 97 after a spline takes the
    // other branch and ends the path.
    if (FNumberOfFitData == -1)
      FNumberOfFitData = AReader.IntValue();
    else
      FCurType = nullptr;
    break;
  case 450:
    // Has to arrive before 470: 0 means no gradient, and the name read there is then stored empty.
    FIsSolid = AReader.IntValue() == 0;
    break;
  case 460:
    // The file gives radians and the factor is 180 / pi: 0.785398 becomes 45 degrees.
    P->SetGradientAngle(AReader.FloatValue() * 57.295779513082320877);
    break;
  case 461:
    P->SetGradientUseCenter(std::abs(AReader.FloatValue()) < 1e-6);
    break;
  case 470:
    P->SetGradientName(FIsSolid ? std::string() : AReader.StrValue());
    break;
  default:
    break;
  }
}

void TdxfHatch::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* P = dynamic_cast<TkvCADCurvePolygon*>(FEnt);
  if (!P) return;
  P->SetExtrusion(FExtrusion);
  P->SetOffset(FPoints[1]);
  P->SetHatchName(FTexts[1]);
  P->SetIslandStyle(uint8_t(FInts[15]));
  if (auto* M = dynamic_cast<TkvCADMPolygon*>(P)) {
    M->SetSolidFill((FInts[11] & 1) != 0);
    return;
  }
  // Slot 10 holds group 70, the solid fill flag. Pattern hatches stop here and stay as they were
  // read.
  if ((FInts[10] & 1) == 0) return;
  // A solid hatch is a plain curve polygon with the same boundaries.
  auto* Copy = NewEntity<TkvCADCurvePolygon>();
  // Cloning comes before SetEnt, which puts the copy in P's place, and after the setters above, so
  // that the copy starts from the finished state.
  Copy->Clone(P);
  SetEnt(Copy, true);
  if (TkvDXFConverter* Conv = AReader.Conv()) Conv->DoCreate(Copy);
}
