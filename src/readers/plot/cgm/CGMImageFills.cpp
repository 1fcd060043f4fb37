// Attribute application, fill polygons (solid curve polygons and hatches), user hatch styles,
// clear hatches and figures.
#include <cmath>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "platform/ScopeExit.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

// Names of hatch indices 1 to 6, in the same order as the Styles table in ApplyHatchIndex. Index 3
// is "POSITIVE SLOPE" here and fsBDiagonal there, so a change to one table needs the same change
// in the other.
constexpr const char* HatchNames[] = {"HORIZONTAL",
                                      "VERTICAL",
                                      "POSITIVE SLOPE",
                                      "NEGATIVE SLOPE",
                                      "HORIZONTAL/VERTICAL CROSS",
                                      "HORIZONTAL/VERTICAL SLOPE CROSS"};

// Index -2 gives "Hatch Style 2"; 0 and indices above 6 give "HATCH". The widening to 64 bits
// comes before the negation, since the smallest 32-bit value has no positive counterpart in 32
// bits.
std::string HatchIndexToName(int32_t AIndex) {
  if (AIndex >= 1 && AIndex <= 6) return HatchNames[AIndex - 1];
  if (AIndex < 0) return "Hatch Style " + std::to_string(-int64_t(AIndex));
  return "HATCH";
}

// The widest line a spec mode takes as given.
double WidthLimit(TkvCgmWidthSpecMode AMode) {
  return AMode == wsmScaled ? 16 : 512;
}

// Shapes that form a complete boundary by themselves. Inside a figure SetTypeEntity gives such a
// shape its own region, while the other types are chained into the current one.
bool IsClosedType(TkvCgmTypeEntity AType) {
  switch (AType) {
  case cgmArc3PointClose:
  case cgmCircle:
  case cgmCircularArcCenterClose:
  case cgmEllipse:
  case cgmEllipticalArcClose:
  case cgmPolygone:
  case cgmRectangle:
  case cgmPolygonSet:
    return true;
  default:
    return false;
  }
}

TF2DPoint XY(const TFPoint& P) {
  return {P.X, P.Y};
}

// Grows ABox to take ARect in; an empty (inverted) ARect adds nothing.
void ExpandBoxByRect(TFRect& ABox, const TFRect& ARect) {
  if (IsBadFRect(ARect)) return;
  ExpandFRect(ABox, ARect.TopLeft());
  ExpandFRect(ABox, ARect.BottomRight());
}

// Compares each axis with a tolerance of 1e-9 and ignores Z. AddBoundaryEdges uses it to drop
// edges of no length.
bool SameXY(const TFPoint& A, const TFPoint& B) {
  return std::fabs(A.X - B.X) < 1e-9 && std::fabs(A.Y - B.Y) < 1e-9;
}

} // namespace

// Replaces the hatch's pattern data with a single line family whose angle is the direction of
// OffsetPoint. The scale and origin are set afterwards by ApplyHatchIndex.
void TcgmHatchStyle::Apply(TkvCADHatch* AHatch, TkvDXFConverter*) const {
  if (!AHatch) return;
  AHatch->ClearHatchPatternData();
  AHatch->AddPatternData({0, 0, 0}, -1, GetAngleOfVector({0, 0, 0}, OffsetPoint, 0, 1e-9));
}

// Maps the primitive being built to the attribute bundle it is drawn with. Closed shapes and
// connecting edges reach the default and count as edges, and it is this group that makes
// AddEntities fill a shape outside a figure.
TkvCgmGroupElements TkvCGMImage::GetBundleGroup() const {
  switch (FTypeEntity) {
  case cgmNone:
    return geNone;
  case cgmArc3Point:
  case cgmCircularArcCenter:
  case cgmCircularArcCenterReversed:
  case cgmEllipticalArc:
  case cgmPolyline:
  case cgmPolyBezier:
  case cgmDisjtPolyline:
  case cgmHyperbolicArc:
  case cgmParabolicArc:
  case cgmNonUniformBSpline:
  case cgmNonUniformRationalBSpline:
    return geLine;
  case cgmMarker:
  case cgmPolyMarker:
    return geMarker;
  case cgmText:
  case cgmRestrictedText:
  case cgmAppendText:
    return geText;
  default:
    return geEdge;
  }
}

void TkvCGMImage::SetTypeEntity(TkvCgmTypeEntity AType) {
  FTypeEntity = AType;
  if (FCADCurvePolygon && FRegionParametrs && IsClosedType(AType)) {
    // The region left open by earlier elements is closed before the flag is set. In the other
    // order CloseRegionBoundary would take the flag as belonging to the old region and leave out
    // its closing edge.
    CloseRegionBoundary(true);
    if (FRegionParametrs) FRegionParametrs->IsCloseRegion = true;
  }
}

// Records where the current element begins and ends. The first call in a region also fixes the
// region's start, to which CloseRegionBoundary later draws back. Outside a figure it does nothing.
void TkvCGMImage::SetRegionEnds(const TFPoint& AFirst, const TFPoint& ALast) {
  if (!FRegionParametrs) return;
  TkvRegionParametrs& R = *FRegionParametrs;
  R.FirstPointElement = AFirst;
  R.LastPointElement = ALast;
  if (!R.IsInitStartPoint) {
    R.StartPointRegion = AFirst;
    R.IsInitStartPoint = true;
  }
}

bool TkvCGMImage::IsFilledInterior() const {
  const TkvCgmInteriorStyle S = FReader->Context().Hatch().InteriorStyle;
  return S == isSolid || S == isHatch;
}

double TkvCGMImage::GetPatternScale() const {
  const TFRect& R = FReader->Precision().GetVDCExtents();
  const double DX = R.Right - R.Left, DY = R.Bottom - R.Top;
  const double S = std::fabs(DY) > std::fabs(DX) ? DY : DX;
  // An extent 32767 wide and less high gives a scale of 297. An empty extent gives 0, which the
  // next line turns into 1.
  const double Result = 297 * S / 32767;
  return Result > 0 ? Result : 1.0;
}

void TkvCGMImage::AddEntities(TkvEntityPtr<> AEntity) {
  std::vector<TkvEntityPtr<>> L;
  if (AEntity) L.push_back(std::move(AEntity));
  AddEntities(std::move(L));
}

// The common end of the primitives: it draws a pending connecting edge, applies the attributes,
// feeds the fill and then hands the entities to the block. FTypeEntity must be set beforehand, as
// it selects the bundle, and is back to cgmNone on return. The list must hold no null pointers;
// the overload for a single entity filters them out.
void TkvCGMImage::AddEntities(std::vector<TkvEntityPtr<>> AList) {
  TScopeExit Done([this] { FTypeEntity = cgmNone; });
  if (FRegionParametrs && FRegionParametrs->IsConnectionEdge) {
    // The flag is cleared first because AddConnectingLine comes back into this method, which would
    // otherwise recurse without end.
    FRegionParametrs->IsConnectionEdge = false;
    // The nested call resets the type on its way out, so the type of the present primitive is
    // saved and restored around it.
    const TkvCgmTypeEntity Type = FTypeEntity;
    // The line ends at the first point of the present element, so SetRegionEnds has to run before
    // the entities are added.
    AddConnectingLine(FRegionParametrs->ConnectionPoint, FRegionParametrs->FirstPointElement);
    FTypeEntity = Type;
  }
  const TkvCgmGroupElements Group = GetBundleGroup();
  std::vector<TkvDXFEntity*> Raw;
  for (auto& E : AList) {
    ApplyAttributes(E.get(), Group);
    Raw.push_back(E.get());
  }
  // Filling comes before the entities are moved into the block, while the raw pointers are still
  // owned by AList. For a shape outside a figure it also puts the fill into the block ahead of its
  // outline. Within an open fill, lines of any group contribute to the boundary.
  if (IsFilledInterior() && (Group == geEdge || FCADCurvePolygon)) AddToFillPolygon(Raw);
  for (auto& E : AList)
    AddToCurrentBlock(std::move(E));
}

// Copies the colour, width, pen style and line type of the selected bundle to the entity and
// passes it to the converter's Loads. Group geNone leaves the entity untouched.
void TkvCGMImage::ApplyAttributes(TkvDXFEntity* AEntity, TkvCgmGroupElements AGroup) {
  TkvCgmContext& C = FReader->Context();
  const bool Hollow = C.Hatch().InteriorStyle == isHollow;
  TkvProperty* Bundle = nullptr;
  bool V = true, F = false;
  switch (AGroup) {
  case geLine:
    // Inside a figure, lines are the outline of the filled area and so follow the edge attributes,
    // including edge visibility.
    if (FRegionParametrs) {
      Bundle = &C.Edge();
      V = C.Edge().Visibility;
      // F marks a hollow shape whose edge is switched off. It is still shown, as an outline in the
      // fill colour with the default width and without a line type. With a solid or hatched
      // interior the hidden edge stays hidden.
      F = !V && Hollow;
    } else
      Bundle = &C.Line();
    break;
  case geMarker:
    Bundle = &C.Marker();
    break;
  case geEdge:
    Bundle = &C.Edge();
    V = C.Edge().Visibility;
    F = !V && Hollow;
    break;
  case geText:
    Bundle = &C.Text();
    break;
  default:
    return;
  }
  TkvDXFConverter* Doc = GetConverter();
  AEntity->SetVisible(true);
  AEntity->SetColorCAD(
      FReader->CgmColorToColorCAD(F ? C.Hatch().GetColour() : Bundle->GetColour()));
  const TkvCgmGroupElements Element = Bundle->GetGroupElement();
  if (Element == geLine || Element == geEdge) {
    auto* L = static_cast<TkvLineProperty*>(Bundle);
    const TkvPrecisions& P = FReader->Precision();
    const TFRect& VDC = P.GetVDCExtents();
    // A scaled width of 5 with a factor of 1 and an extent 100 wide gives 5 / 200 = 0.025. Widths
    // over the mode's limit take the default width instead.
    const double Divisor = P.ScalingModeFactor * (VDC.Right - VDC.Left) * 2;
    double Weight = L->Width;
    if (L->Width > WidthLimit(L->GetSpecMode()) || F)
      Weight = P.GetDefaultWidth(L);
    else if (L->GetSpecMode() == wsmScaled && P.ScalingModeFactor != 0)
      // A divisor of 0 (an empty VDC extent) leaves the default width.
      Weight = Divisor != 0 ? L->Width / Divisor : P.GetDefaultWidth(L);
    AEntity->SetLineWeight(Weight);
    AEntity->SetVisibility(F || V);
    AEntity->SetPenEndCap(uint16_t(L->PenStyle & 0x0F00));
    AEntity->SetPenJoin(uint16_t(L->PenStyle & 0xF000));
    if (L->EType != 0 && !F) {
      AEntity->SetLType(Doc->LTypeByName(LineTypeIndexToName(L->EType)));
      AEntity->SetLineTypeScale(GetPatternScale());
    }
    Doc->Loads(AEntity);
    return;
  }
  Doc->Loads(AEntity);
  if (Element == geText) {
    if (auto* T = EntityCast<TkvDXFCustomVertex>(AEntity)) {
      const TFPoint D = GetTextBoxOffset();
      if (D.X != 0 || D.Y != 0) {
        TFPoint P = T->GetPoint();
        T->SetPoint({P.X + D.X, P.Y + D.Y, P.Z});
        if (auto* Text = EntityCast<TkvDXFText>(AEntity)) {
          const TFPoint P1 = Text->GetPoint1();
          Text->SetPoint1({P1.X + D.X, P1.Y + D.Y, P1.Z});
        }
        // The entity is loaded a second time because its points have moved since the first load.
        Doc->Loads(AEntity);
      }
    }
  }
}

// Adds the outlines of the entities to the open fill, or makes a fill for this list alone when
// none is open. The entities are read and not taken over, so the caller keeps their ownership.
void TkvCGMImage::AddToFillPolygon(const std::vector<TkvDXFEntity*>& AList) {
  if (AList.empty()) return;
  const bool WasOpen = FCADCurvePolygon != nullptr;
  // Remembers whether the fill was open on entry: a fill started here is finished on each way out,
  // while a figure's fill stays open for its next elements.
  TScopeExit Finish([this, WasOpen] {
    if (!WasOpen) FinishFillPolygon(nullptr);
  });
  Tkv2DBoundaryList* Path = nullptr;
  if (WasOpen) {
    Path = FCADCurvePolygon->GetBoundaryDataLast();
  } else {
    const TFRect Box = AList[0]->GetBox();
    const TFPoint Offset = Box.TopLeft();
    StartFillPolygon(&Offset);
    if (FCADCurvePolygon) {
      CloseRegionBoundary(true);
      Path = FCADCurvePolygon->GetBoundaryDataLast();
      if (Path && AList.size() == 1)
        Path->SetBoundaryType(EntityCast<TkvDXFPolyline>(AList[0]) ? 7 : 1);
    }
  }
  if (!Path) return;
  for (TkvDXFEntity* E : AList)
    AddBoundaryEdges(E);
  // A closed shape inside a figure ends its region at once, so the next element starts on a fresh
  // boundary list.
  if (FRegionParametrs && FRegionParametrs->IsCloseRegion) CloseRegionBoundary(true);
}

// Makes a hatch or a solid curve polygon, puts it into the current block and leaves it open in
// FCADCurvePolygon. A null AOffset postpones the hatch pattern, since the box of a figure is not
// known until its end.
void TkvCGMImage::StartFillPolygon(const TFPoint* AOffset) {
  FBoxByCurvePolygon = BadFRect;
  TkvEntityPtr<TkvCADCurvePolygon> P;
  TkvCADHatch* Hatch = nullptr;
  if (FReader->Context().Hatch().InteriorStyle == isHatch) {
    auto H = MakeEntity<TkvCADHatch>();
    Hatch = H.get();
    if (AOffset) ApplyHatchIndex(Hatch, AOffset);
    P = std::move(H);
  } else {
    P = MakeEntity<TkvCADCurvePolygon>();
  }
  P->SetColorCAD(FReader->CgmColorToColorCAD(FReader->Context().Hatch().GetColour()));
  FCADCurvePolygon = static_cast<TkvCADCurvePolygon*>(AddToCurrentBlock(std::move(P)));
  // A figure's hatch is listed here because its pattern is still to come. FixClearHatches looks at
  // the pattern data again and passes over the hatches that have received one since.
  if (Hatch && FCADCurvePolygon && Hatch->GetHatchPatternData().empty())
    FClearHatches.push_back(Hatch);
}

// Closes the open fill, if there is one, and loads it with its complete boundary. A hatch still
// without a pattern gets it here when an offset is given.
void TkvCGMImage::FinishFillPolygon(const TFPoint* AOffset) {
  if (!FCADCurvePolygon) return;
  if (auto* H = EntityCast<TkvCADHatch>(FCADCurvePolygon);
      H && AOffset && H->GetHatchPatternData().empty())
    ApplyHatchIndex(H, AOffset);
  TkvCADCurvePolygon* P = FCADCurvePolygon;
  FCADCurvePolygon = nullptr;
  FBoxByCurvePolygon = BadFRect;
  GetConverter()->Loads(P);
}

void TkvCGMImage::ApplyHatchIndex(TkvCADHatch* AHatch, const TFPoint* AOffset) {
  const int32_t Index = FReader->Context().Hatch().HatchIndex;
  static constexpr TkvFillStyle Styles[] = {fsHorizontal, fsVertical, fsBDiagonal,
                                            fsFDiagonal,  fsCross,    fsDiagCross};
  bool Chosen = true;
  TkvFillStyle Style = fsClear;
  // Indices 1 to 6 pick a built-in style and a negative index looks for a user style. An index
  // that finds neither, such as 0 or an undefined -3, keeps fsClear.
  if (Index >= 1 && Index <= 6) {
    Style = Styles[Index - 1];
  } else if (Index < 0) {
    for (const TcgmHatchStyle& S : FHatchStyles)
      if (S.Index == Index) {
        S.Apply(AHatch, GetConverter());
        Chosen = false;
        break;
      }
  }
  if (Chosen) AHatch->SetFillStyle(Style);
  AHatch->SetPatternScale(GetPatternScale());
  if (AOffset) AHatch->SetOffset(*AOffset);
  // The scale made the pattern the hatch's own; the chosen style stays the fill style. A style
  // change starts the pattern data afresh, so the name comes last.
  if (Chosen) AHatch->SetFillStyle(Style);
  AHatch->SetHatchName(HatchIndexToName(Index));
}

// Ends the current region in one of three ways: a requested connecting edge is drawn as a real
// line, a closed shape needs nothing, and an open chain gets an edge that belongs to the fill
// alone. A region without elements is not closed. AStartNew then opens the next boundary list.
void TkvCGMImage::CloseRegionBoundary(bool AStartNew) {
  if (FRegionParametrs && FRegionParametrs->IsInitStartPoint) {
    TkvRegionParametrs& R = *FRegionParametrs;
    if (R.IsConnectionEdge) {
      // Cleared before the line is added, or AddEntities would draw the same connection once more.
      R.IsConnectionEdge = false;
      AddConnectingLine(R.LastPointElement, R.StartPointRegion);
    } else if (R.IsCloseRegion) {
      R.IsCloseRegion = false;
    } else {
      AddClosingEdge(R.LastPointElement, R.StartPointRegion);
    }
    if (FRegionParametrs) FRegionParametrs->IsInitStartPoint = false;
  }
  // The new list is added last, so that the closing line still lands in the boundary it closes.
  if (AStartNew && FCADCurvePolygon) FCADCurvePolygon->AddBoundaryList(1);
}

void TkvCGMImage::AddConnectingLine(const TFPoint& AP1, const TFPoint& AP2) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(AP1);
  L->SetPoint1(AP2);
  FTypeEntity = cgmConnectingEdge;
  AddEntities(std::move(L));
}

// The line serves just to extend the fill boundary. It is not put into a block, so it is not
// drawn, and it is freed on return.
void TkvCGMImage::AddClosingEdge(const TFPoint& AP1, const TFPoint& AP2) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(AP1);
  L->SetPoint1(AP2);
  AddToFillPolygon({L.get()});
}

void TkvCGMImage::AddBoundaryEdges(TkvDXFEntity* AEntity) {
  if (!FCADCurvePolygon) return;
  Tkv2DBoundaryList* Path = FCADCurvePolygon->GetBoundaryDataLast();
  if (!Path) return;
  // The box grows with the edges because DoEndFigure takes the hatch origin from its top left
  // corner.
  ExpandBoxByRect(FBoxByCurvePolygon, AEntity->GetBox());
  // Arcs and ellipses first: they derive from the circle.
  if (auto* E = EntityCast<TkvDXFEllipse>(AEntity)) {
    auto* C = Path->AddNew<Tkv2DEllipse>();
    C->SetCenterPoint(XY(E->GetPoint()));
    C->SetMajorPoint(XY(E->GetRadPt()));
    // For an ellipse the radius setter receives the ratio of the axes, while the length of the
    // major axis is in the major point.
    C->SetRadius(E->GetRatio());
    C->SetStartParam(E->GetStartAngle());
    C->SetEndParam(E->GetEndAngle());
    C->SetIsAngleInParam(false);
    C->SetCounterClockWise(true);
  } else if (auto* A = EntityCast<TkvDXFArc>(AEntity)) {
    auto* C = Path->AddNew<Tkv2DArc>();
    C->SetCenterPoint(XY(A->GetPoint()));
    C->SetRadius(A->GetRadius());
    C->SetStartParam(A->GetStartAngle());
    C->SetEndParam(A->GetEndAngle());
    C->SetCounterClockWise(true);
  } else if (auto* Ci = EntityCast<TkvDXFCircle>(AEntity)) {
    auto* C = Path->AddNew<Tkv2DArc>();
    C->SetCenterPoint(XY(Ci->GetPoint()));
    C->SetRadius(Ci->GetRadius());
    C->SetStartParam(0);
    C->SetEndParam(360);
    C->SetCounterClockWise(true);
  } else if (auto* L = EntityCast<TkvDXFLine>(AEntity)) {
    if (!SameXY(L->GetPoint(), L->GetPoint1())) {
      auto* C = Path->AddNew<Tkv2DLine>();
      C->SetStartPoint(XY(L->GetPoint()));
      C->SetEndPoint(XY(L->GetPoint1()));
    }
  } else if (auto* P = EntityCast<TkvDXFPolyline>(AEntity)) {
    std::vector<TFPoint> Points;
    const TFPointList& Poly = P->GetPolyPoints();
    // The polyline's computed points are preferred; its vertices serve when that list is empty.
    if (Poly.GetCount() > 0) {
      for (int32_t I = 0; I < Poly.GetCount(); ++I)
        Points.push_back(Poly.List()[I]);
    } else {
      for (int32_t I = 0; I < P->VertexCount(); ++I)
        Points.push_back(P->GetVertex(I)->GetPoint());
    }
    // In a list of type 1 the polyline is split into lines. Points (0,0), (0,0), (5,0) give one
    // line, as the repeated point adds none.
    if (Path->GetBoundaryType() == 1) {
      for (size_t I = 1; I < Points.size(); ++I)
        if (!SameXY(Points[I - 1], Points[I])) {
          auto* C = Path->AddNew<Tkv2DLine>();
          C->SetStartPoint(XY(Points[I - 1]));
          C->SetEndPoint(XY(Points[I]));
        }
    } else if (!Points.empty()) {
      auto* C = Path->AddNew<Tkv2DPolyline>();
      C->AddVertex(XY(Points[0]));
      for (size_t I = 1; I < Points.size(); ++I)
        if (!SameXY(Points[I - 1], Points[I])) C->AddVertex(XY(Points[I]));
      // Four corners of a square are marked closed. Five points ending on the first one already
      // complete the loop and leave the flag off.
      C->SetClosed(!SameXY(Points.front(), Points.back()));
    }
  }
}

// Gives hatches that ended without pattern data a substitute pattern and moves them to a hidden,
// frozen layer. The layer is looked up when the first such hatch turns up. FClearHatches holds
// plain pointers, so the hatches must still exist when this runs.
void TkvCGMImage::FixClearHatches() {
  TkvDXFConverter* C = GetConverter();
  TkvDXFLayer* Layer = nullptr;
  for (TkvCADHatch* H : FClearHatches) {
    if (!H->GetHatchPatternData().empty()) continue;
    if (!Layer) {
      Layer = C->LayerByName("clearhatches");
      Layer->SetVisible(false);
      Layer->SetFrozen(true);
    }
    H->SetLayer(Layer);
    if (PkvHatchPatternData D = H->AddPatternData({0, 0, 0}, 1, 0)) {
      const TFRect B = H->GetBox();
      // The line offset is twice the larger side of the box: a hatch of 10 by 4 gets 20, which is
      // wider than the hatch itself. An empty box keeps the offset AddPatternData gave.
      const double Side = 2 * std::max(B.Right - B.Left, B.Top - B.Bottom);
      if (!IsBadFRect(B) && Side > 0) D->Offset = {Side, Side, 0};
    }
    H->SetFillStyle(fsCAD);
    C->Loads(H);
  }
  FClearHatches.clear();
}

// ---- figures ----

void TkvCGMImage::DoBeginFigure() {
  // A fill left open is finished first, since StartFillPolygon overwrites the pointer to it.
  FinishFillPolygon(nullptr);
  StartFillPolygon(nullptr);
  FRegionParametrs = std::make_unique<TkvRegionParametrs>();
  // The region record is new and has no start point, so this closes nothing and just adds the
  // figure's first boundary list.
  CloseRegionBoundary(true);
}

void TkvCGMImage::DoNewRegion() {
  CloseRegionBoundary(true);
}

void TkvCGMImage::DoConnectingEdge() {
  if (!FRegionParametrs) return;
  FRegionParametrs->IsConnectionEdge = true;
  // The end of the last element is kept now, because SetRegionEnds overwrites it before the
  // connecting line is drawn. The line itself waits for the next element or the end of the region.
  FRegionParametrs->ConnectionPoint = FRegionParametrs->LastPointElement;
}

void TkvCGMImage::DoEndFigure() {
  // The last region is closed while its record still exists, and no new boundary list is opened
  // after it.
  CloseRegionBoundary(false);
  FRegionParametrs.reset();
  const TFRect& B = FBoxByCurvePolygon;
  // The corner is copied because FinishFillPolygon resets the box that B refers to. A figure
  // without edges has an empty box and uses the origin.
  const TFPoint Offset = IsBadFRect(B) ? TFPoint{0, 0, 0} : B.TopLeft();
  FinishFillPolygon(&Offset);
}
