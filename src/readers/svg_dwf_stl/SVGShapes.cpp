/*
 * Turns SVG shapes, images, groups and uses into CAD drawing entities. The leaves keep the
 * element's own numbers and generate a point, circle, ellipse, polyline or image from them in
 * BuildEntities; groups keep child containers in their block and add a view box and clip polygons.
 * A use finds its target by id and clones it through CloneElement and CloneBlockInto, which call
 * each other down the tree. Thread-local variables carry the state of that recursion: they stop
 * cycles and bound the depth and number of clones. AssignEntity, WriteExtData and ReadExtData pass
 * up the class chain, so a class handles just its own fields.
 */
#include "readers/svg_dwf_stl/SVGShapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Point.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/SVGPath.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGTextEnt.h"

KV_ENTITY_CLASS_IMPL(TkvSVGGroup, TkvSVGContainer)
KV_ENTITY_CLASS_IMPL(TkvSVGGroupDim, TkvSVGGroup)
KV_ENTITY_CLASS_IMPL(TkvSVGEntity, TkvSVGContainer)
KV_ENTITY_CLASS_IMPL(TkvSVGPoint, TkvSVGEntity)
KV_ENTITY_CLASS_IMPL(TkvSVGCircle, TkvSVGPoint)
KV_ENTITY_CLASS_IMPL(TkvSVGEllipse, TkvSVGCircle)
KV_ENTITY_CLASS_IMPL(TkvSVGLine, TkvSVGPoint)
KV_ENTITY_CLASS_IMPL(TkvSVGRect, TkvSVGPoint)
KV_ENTITY_CLASS_IMPL(TkvSVGImageEnt, TkvSVGRect)
KV_ENTITY_CLASS_IMPL(TkvSVGPoly, TkvSVGEntity)
KV_ENTITY_CLASS_IMPL(TkvSVGLink, TkvSVGEntity)
KV_ENTITY_CLASS_IMPL(TkvSVGUse, TkvSVGLink)

namespace {

using TSvgShapeKey = TkvSVGContainer;

// The key goes out before its value, and it is the ACode that ReadExtData of the same class tests
// for: a key changed on one side must be changed on the other.
void PutPoint2D(TkvCADExtendedData* D, int16_t AKey, const TF2DPoint& P) {
  TSvgShapeKey::WriteKey(D, AKey);
  D->AddPoint2D(1010, P, 1010);
}

void PutDouble(TkvCADExtendedData* D, int16_t AKey, double V) {
  TSvgShapeKey::WriteKey(D, AKey);
  D->AddDouble(1040, V, 1040);
}

TF2DPoint ItemPoint2D(const TkvCADExtendedData* D, int32_t I) {
  const TFPoint P = TkvSVGContainer::ItemPoint(D, I);
  return {P.X, P.Y};
}

// With no points at all the result stays BadFRect, which TkvSVGGroup::BuildEntities takes as "no
// clip".
TFRect ClipPolygonsBox(const std::vector<TkvSVGGroup::TPolygon>& APolygons) {
  TFRect R = BadFRect;
  for (const auto& Poly : APolygons)
    for (const TFPoint& P : Poly)
      ExpandFRect(R, P);
  return R;
}

// The factor that brings length A to length B, without its sign: 200 to 100 gives 0.5. A length of
// nearly zero gives 1, so that an element without extent is neither scaled nor divided by.
double ScaleRatio(double A, double B) {
  return std::fabs(A) < 1e-9 ? 1.0 : std::fabs(B / A);
}

// A use chain that meets its own target again stops there.
thread_local std::vector<const TkvSVGContainer*> UseCloneChain;
// The document whose use is building now (the clones it makes count against its bound).
thread_local TkvSVGConverter* UseBuildDocument = nullptr;

// Declared ahead because CloneBlockInto calls it for the children, and it calls CloneBlockInto for
// theirs.
TkvSVGContainer* CloneElement(const TkvSVGContainer* ASource, TkvDXFBlock* ADest,
                              TkvSVGContainer* AOwner, TkvDXFConverter* AConverter);

// Replaces the content of AClone's block by clones of ASource's child containers. Other entities
// in the source's block are passed over, as generated geometry is not cloned but made by the
// clone's own build.
void CloneBlockInto(const TkvSVGContainer* ASource, TkvSVGContainer* AClone,
                    TkvDXFConverter* AConverter) {
  TkvDXFBlock* From = ASource->GetBlock();
  TkvDXFBlock* To = AClone->GetBlock();
  if (!From || !To) return;
  To->Clear(true);
  for (int32_t I = 0; I < From->GetCount(); ++I)
    if (auto* C = dynamic_cast<TkvSVGContainer*>(From->GetEntity(I)))
      CloneElement(C, To, AClone, AConverter);
}

// The clone being made on this thread and its level: while it is assigned, it has its source's
// owner, and the clones made inside it then would count their levels from the source's.
thread_local const TkvSVGContainer* CloneMaking = nullptr;
thread_local int32_t CloneMakingLevel = 0;

// The level of AContainer (the outermost element's is 1; 0 for none), counted to ALimit + 1.
int32_t NestingLevel(const TkvSVGContainer* AContainer, int32_t ALimit) {
  int32_t Level = 0;
  // The limit also bounds the walk itself: with ALimit 3 and ten owners it stops at 4, which is
  // enough for the caller to see that the limit is passed.
  for (; AContainer && Level <= ALimit; AContainer = AContainer->GetOwnerContainer()) {
    // From here up the owners are the source's, not the clone's, so the known level replaces the
    // rest of the walk. A container two below a clone of level 5 gets 2 + 5 = 7.
    if (AContainer == CloneMaking) return Level + CloneMakingLevel;
    ++Level;
  }
  return Level;
}

// Makes a copy of ASource under AOwner, hands it to ADest, which owns it from then on, and returns
// it as a borrowed pointer. The result is nullptr when the source is already being cloned further
// up, the level is too deep, the document's bound of clones is used up, or the class makes no
// container.
TkvSVGContainer* CloneElement(const TkvSVGContainer* ASource, TkvDXFBlock* ADest,
                              TkvSVGContainer* AOwner, TkvDXFConverter* AConverter) {
  if (std::find(UseCloneChain.begin(), UseCloneChain.end(), ASource) != UseCloneChain.end())
    return nullptr;
  // Uses of uses nest as deep as their chain goes: no clone past the document's deepest level.
  auto* Doc = dynamic_cast<TkvSVGConverter*>(AConverter);
  // Without an SVG document the class's own constant is the limit, so the recursion is bounded in
  // either case.
  const int32_t Limit = Doc ? Doc->GetNestingLimit() : TkvSVGConverter::MaxNesting;
  const int32_t Level = NestingLevel(AOwner, Limit) + 1;
  if (Level > Limit) {
    // Leaves a mark in the document that content was dropped here, since the nullptr alone does
    // not tell the caller why.
    if (Doc) Doc->SetNestingCut(true);
    return nullptr;
  }
  // Counted only while a use is building; a clone made by any other assignment does not touch the
  // bound. The test comes after the level check, so a clone refused for its depth takes nothing
  // from it.
  if (UseBuildDocument && !UseBuildDocument->TakeUseClone()) return nullptr;
  UseCloneChain.push_back(ASource);
  TkvEntityPtr<> New(ASource->GetClass().Create());
  auto* Clone = dynamic_cast<TkvSVGContainer*>(New.get());
  if (!Clone) {
    UseCloneChain.pop_back();
    return nullptr;
  }
  // The outer values are kept because clones nest: when an inner clone is finished, level counting
  // must go on from the one around it.
  const TkvSVGContainer* const OuterMaking = std::exchange(CloneMaking, Clone);
  const int32_t OuterLevel = std::exchange(CloneMakingLevel, Level);
  TScopeExit Made([OuterMaking, OuterLevel] {
    CloneMaking = OuterMaking;
    CloneMakingLevel = OuterLevel;
  });
  ADest->SetIsLoaded(false);
  // The converter must be set before AssignEntity: a group clones its children during assignment
  // only when it has one, and a link keeps its resolved target only then.
  Clone->SetConverter(AConverter);
  Clone->AssignEntity(ASource);
  // Set after the assignment, which would otherwise put the source's owner back.
  Clone->SetOwnerContainer(AOwner);
  Clone->SetVisibility(true);
  ADest->AddEntity(std::move(New));
  // A group bound to the document cloned its block as it was assigned: once is enough.
  const TsvgEntity T = ASource->GetSVGType();
  // What remains for this call is a plain container, or a group assigned without a converter.
  // Cloning a bound group's block again would clear it and make every child twice.
  if ((T == svgContainer || T == svgGroup || T == svgGroupDim) &&
      (!AConverter || !dynamic_cast<TkvSVGGroup*>(Clone)))
    CloneBlockInto(ASource, Clone, AConverter);
  // Loaded last, once the owner, the attributes and the children it builds from are in place.
  if (AConverter) AConverter->Loads(Clone);
  UseCloneChain.pop_back();
  return Clone;
}

} // namespace

// ---- unit routines ----

TkvSVGContainer* FindSVGEntityByID(const std::string& AID, const TkvDXFEntity* ABlock) {
  // Searches depth first in block order, so the first of several elements with the same id wins.
  // Only groups are entered: the clones inside a use, which is not a group, are never found in
  // place of their original.
  if (!ABlock) return nullptr;
  for (int32_t I = 0; I < ABlock->GetCount(); ++I) {
    auto* C = dynamic_cast<TkvSVGContainer*>(ABlock->GetEntity(I));
    if (!C) continue;
    if (C->GetID() == AID) return C;
    if (auto* G = dynamic_cast<TkvSVGGroup*>(C))
      if (TkvSVGContainer* R = FindSVGEntityByID(AID, G->GetBlock())) return R;
  }
  return nullptr;
}

TFMatrix GetViewBoxMatrix(const TkvViewBox* AViewBox, const TF2DPoint* AOrigin,
                          const TF2DPoint* ASize, const TFRect& ABox) {
  // Without content there is nothing to fit, and the result drops the origin as well as the scale.
  if (IsBadFRect(ABox)) return IdentityMatrix;
  double S = 1;
  if (ASize) {
    // The smaller ratio serves both axes, so the content keeps its proportions and fits inside the
    // size: a view box of 200 by 100 in a size of 100 by 100 gives min(0.5, 1) = 0.5. Without a
    // view box the content's own box is fitted instead.
    if (AViewBox)
      S = std::min(ScaleRatio(AViewBox->Width, ASize->X), ScaleRatio(AViewBox->Height, ASize->Y));
    else
      S = std::min(ScaleRatio(ABox.Right - ABox.Left, ASize->X),
                   ScaleRatio(ABox.Top - ABox.Bottom, ASize->Y));
  }
  const TFPoint O = AOrigin ? TFPoint{AOrigin->X, AOrigin->Y, 0} : TFPoint{};
  return MakeScaleOffsetMatrix({S, S, S}, O);
}

// Loads the containers of a block from the inside out: a group's children are loaded before the
// group itself, so that it finds them ready.
void LoadSVGContainers(TkvDXFConverter* AConverter, TkvDXFEntity* ABlock) {
  if (!AConverter || !ABlock) return;
  for (int32_t I = 0; I < ABlock->GetCount(); ++I) {
    auto* C = dynamic_cast<TkvSVGContainer*>(ABlock->GetEntity(I));
    if (!C) continue;
    if (C->GetSVGType() == svgGroup || C->GetSVGType() == svgGroupDim)
      LoadSVGContainers(AConverter, C->GetBlock());
    AConverter->Loads(C);
  }
}

// The bulge of an arc is its height over half its chord, the tangent of a quarter of its angle.
// For radius 10 from (0, 0) to (10, 10), A is 7.071 and the height 10 - 7.071 = 2.929, giving
// 0.414, a quarter circle. Points that nearly coincide, or a chord too long for the radius, give
// 0, a straight segment.
double GetCornerBulge(const TFPoint& P1, const TFPoint& P2, double ARadius) {
  const double A = DistanceFPoint2D(P1, P2) / 2;
  if (A <= 1e-6) return 0;
  const double R = std::fabs(ARadius);
  if (A < R - 1e-6) return (R - std::sqrt(R * R - A * A)) / A;
  return 0;
}

void RegisterSVGEntityClasses() {
  // The position in this list gives the class its number, from 1 for TkvSVGContainer to 16 for
  // TkvSVGImageEnt. A class put in the middle renumbers those after it, and the loop's bound must
  // grow with the list.
  const TkvDXFEntityClass Classes[] = {
      &TkvSVGContainer::StaticClass(), &TkvSVGGroup::StaticClass(),
      &TkvSVGGroupDim::StaticClass(),  &TkvSVGEntity::StaticClass(),
      &TkvSVGPoint::StaticClass(),     &TkvSVGCircle::StaticClass(),
      &TkvSVGEllipse::StaticClass(),   &TkvSVGLine::StaticClass(),
      &TkvSVGLink::StaticClass(),      &TkvSVGPoly::StaticClass(),
      &TkvSVGRect::StaticClass(),      &TkvSVGPath::StaticClass(),
      &TkvSVGText::StaticClass(),      &TkvSVGTextPath::StaticClass(),
      &TkvSVGUse::StaticClass(),       &TkvSVGImageEnt::StaticClass()};
  for (int32_t I = 0; I < 16; ++I)
    RegisterEntityClass("SVG", I + 1, Classes[I]);
}

// ---- groups ----

void TkvSVGGroup::BuildEntities() {
  if (TkvDXFBlock* B = GetBlock()) B->SetIsLoaded(false);
  SetVisibility(IsVisible());
  // GetBox reads only FClipBox, never the points, so points added or assigned later have no effect
  // on the box until the group is built again.
  const TFRect R = ClipPolygonsBox(FClipPoints);
  FClipBox = IsBadFRect(R) ? nullptr : std::make_unique<TFRect>(R);
}

// Adds the shift that brings the view box's corner to the origin: a view box at (10, 20) is moved
// by (-10, -20). GetBox relies on it when it starts the view box at 0.
TFMatrix TkvSVGGroup::GetTransform() const {
  if (!FViewBox) return GetTransformMatrix();
  return MultiplyMatrices2D(GetTransformMatrix(),
                            MakeTranslationMatrix(-FViewBox->X, -FViewBox->Y, 0));
}

// A view box settles the group's extent alone, whatever the content or clip. Otherwise the content
// counts, cut by the clip box where there is one.
TFRect TkvSVGGroup::GetBox() const {
  if (FViewBox) return {0, FViewBox->Height, 0, FViewBox->Width, 0, 0};
  const TFRect Content = TkvSVGContainer::GetBox();
  if (!FClipBox) return Content;
  TFRect R = TransformBoxCopy(*FClipBox, GetMatrix());
  // A pattern tile's one rectangle is the tile, content or not.
  if (IsBadFRect(Content) || !FClipPolyPoints) return R;
  // A clip path larger than the content does not grow the group: the box is what shows.
  R.Left = std::max(R.Left, Content.Left);
  // From here each side takes the inner of the two values: content from 20 to 150 under a clip
  // from 0 to 100 shows from 20 to 100.
  R.Right = std::min(R.Right, Content.Right);
  R.Bottom = std::max(R.Bottom, Content.Bottom);
  R.Top = std::min(R.Top, Content.Top);
  // Boxes that do not meet leave the sides crossed, which means that nothing shows. Boxes that
  // just touch still count as meeting.
  return R.Left <= R.Right && R.Bottom <= R.Top ? R : BadFRect;
}

// A width or height of zero or less removes the view box, so the group falls back to its content's
// box and plain transform.
void TkvSVGGroup::SetViewBox(const TkvViewBox& Value) {
  if (Value.Width <= 0 || Value.Height <= 0)
    FViewBox.reset();
  else
    FViewBox = std::make_unique<TkvViewBox>(Value);
}

void TkvSVGGroup::CreateClipPoints(bool APolyPoints, const std::vector<TPolygon>* ALink) {
  // Clearing comes first because it also resets the flag set on the next line.
  ClearClipPoints();
  FClipPolyPoints = APolyPoints;
  if (ALink) FClipPoints = *ALink;
}

// Points join the last polygon, and the first point opens one. No later call starts another:
// several polygons come from CreateClipPoints or ReadExtData.
void TkvSVGGroup::AddClipPoint(double AX, double AY, double AZ) {
  if (FClipPoints.empty() || !FClipPolyPoints) {
    if (FClipPoints.empty()) FClipPoints.emplace_back();
  }
  FClipPoints.back().push_back({AX, AY, AZ});
}

void TkvSVGGroup::ClearClipPoints() {
  FClipPoints.clear();
  FClipPolyPoints = false;
  FClipBox.reset();
}

void TkvSVGGroup::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGContainer::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvSVGGroup*>(Source);
  // Assigning a group to itself must stop here, as CloneBlockInto would clear the block it is
  // about to read.
  if (!S || S == this) return;
  // Without a converter the children are left out, and CloneElement clones them after the
  // assignment.
  if (TkvDXFConverter* C = GetConverter())
    if (GetBlock() && S->GetBlock()) {
      CloneBlockInto(S, this, C);
      C->Loads(GetBlock());
    }
  FViewBox = S->FViewBox ? std::make_unique<TkvViewBox>(*S->FViewBox) : nullptr;
  // The clip box is not copied with the points: BuildEntities derives it for the copy.
  FClipPoints = S->FClipPoints;
  FClipPolyPoints = S->FClipPolyPoints;
}

void TkvSVGGroup::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGContainer::WriteExtData(AData);
  if (FViewBox) {
    WriteKey(AData, 72);
    AData->AddByte(1070, FViewBox->Mode, 1070);
    PutPoint2D(AData, 18, FViewBox->Point());
    PutPoint2D(AData, 19, FViewBox->Size());
  }
  // The flag must go out before the polygons: on reading, it decides whether a 444 item opens a
  // new polygon or belongs to the one there is.
  WriteKey(AData, 73);
  AData->AddByte(1070, FClipPolyPoints ? 1 : 0, 1070);
  auto Polygon = [&](const TPolygon& P) {
    // The count also marks where a polygon begins. Polygons of 4 and 3 points are written as 444
    // with 4, four points, 444 with 3, three points, and are read back as two.
    AData->AddInt(444, int32_t(P.size()), 1071);
    for (const TFPoint& Q : P)
      AData->AddPoint(14, Q, 1010);
  };
  if (FClipPolyPoints) {
    WriteKey(AData, 448);
    AData->AddInt(1071, int32_t(FClipPoints.size()), 1071);
    for (const TPolygon& P : FClipPoints)
      Polygon(P);
  } else if (!FClipPoints.empty())
    Polygon(FClipPoints.front());
}

void TkvSVGGroup::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  // The fields arrive one item at a time, and whichever comes first makes the view box. SetViewBox
  // would not do here, as it drops a box whose size has not been read yet.
  auto Box = [&]() -> TkvViewBox& {
    if (!FViewBox) FViewBox = std::make_unique<TkvViewBox>();
    return *FViewBox;
  };
  switch (ACode) {
  case 72:
    Box().Mode = uint8_t(ItemNumber(AData, AIndex));
    break;
  case 18: {
    const TF2DPoint P = ItemPoint2D(AData, AIndex);
    Box().X = P.X;
    Box().Y = P.Y;
    break;
  }
  case 19: {
    const TF2DPoint P = ItemPoint2D(AData, AIndex);
    Box().Width = P.X;
    Box().Height = P.Y;
    break;
  }
  case 73:
    FClipPolyPoints = (int32_t(ItemNumber(AData, AIndex)) & 1) != 0;
    break;
  case 444:
    // A capacity hint: the polygon grows with the points present.
    if (FClipPolyPoints || FClipPoints.empty()) FClipPoints.emplace_back();
    break;
  case 14:
    // Points that come without a count before them still get a polygon.
    if (FClipPoints.empty()) FClipPoints.emplace_back();
    FClipPoints.back().push_back(ItemPoint(AData, AIndex));
    break;
  default:
    TkvSVGContainer::ReadExtData(ACode, AData, AIndex);
  }
}

// ---- nested viewports ----

void TkvSVGGroupDim::SetPoint1(const TF2DPoint& Value) {
  // The origin is stored as no point at all. GetViewBoxMatrix takes a missing point as a zero
  // offset, so the result is the same, and WriteExtData leaves the item out.
  FPoint1 = std::fabs(Value.X) <= 1e-9 && std::fabs(Value.Y) <= 1e-9
                ? nullptr
                : std::make_unique<TF2DPoint>(Value);
}

// Only a size with both parts near zero counts as not given; GetViewBoxMatrix then keeps the scale
// at 1.
void TkvSVGGroupDim::SetSize(const TF2DPoint& Value) {
  FSize = std::fabs(Value.X) <= 1e-9 && std::fabs(Value.Y) <= 1e-9
              ? nullptr
              : std::make_unique<TF2DPoint>(Value);
}

// Combines the group's own transform, with its view box shift, with the fit into the viewport. The
// block's box gives the scale only where there is no view box, but an empty block turns the fit
// off in both cases.
TFMatrix TkvSVGGroupDim::GetTransform() const {
  TFRect Box = BadFRect;
  if (TkvDXFBlock* B = GetBlock()) Box = B->GetBox();
  const TkvViewBox VB = GetViewBox();
  const TFMatrix Map =
      GetViewBoxMatrix(HasViewBox() ? &VB : nullptr, FPoint1.get(), FSize.get(), Box);
  return MultiplyMatrices2D(TkvSVGGroup::GetTransform(), Map);
}

void TkvSVGGroupDim::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGGroup::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvSVGGroupDim*>(Source);
  if (!S || S == this) return;
  FPoint1 = S->FPoint1 ? std::make_unique<TF2DPoint>(*S->FPoint1) : nullptr;
  FSize = S->FSize ? std::make_unique<TF2DPoint>(*S->FSize) : nullptr;
}

void TkvSVGGroupDim::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGGroup::WriteExtData(AData);
  if (FPoint1) PutPoint2D(AData, 16, *FPoint1);
  if (FSize) PutPoint2D(AData, 17, *FSize);
}

// The same code has different meanings along the classes: 17 is the size here and in a rectangle,
// but the end point in a line. A class that takes a code hides it from its base class.
void TkvSVGGroupDim::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 16)
    SetPoint1(ItemPoint2D(AData, AIndex));
  else if (ACode == 17)
    SetSize(ItemPoint2D(AData, AIndex));
  else
    TkvSVGGroup::ReadExtData(ACode, AData, AIndex);
}

// ---- leaves ----

void TkvSVGEntity::ClearEntities() {
  if (TkvDXFBlock* B = GetBlock()) {
    B->Clear(true);
    B->SetIsLoaded(false);
  }
}

// Derived shapes reuse FPoint1 in their own sense: the centre of a circle or ellipse, the start of
// a line, the corner of a rectangle or image.
void TkvSVGPoint::BuildEntities() {
  auto P = MakeEntity<TkvDXFPoint>();
  P->SetPoint({FPoint1.X, FPoint1.Y, 0});
  AddStrokeEntity(std::move(P));
}

void TkvSVGPoint::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGPoint*>(Source)) FPoint1 = S->FPoint1;
}

void TkvSVGPoint::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGEntity::WriteExtData(AData);
  PutPoint2D(AData, 16, FPoint1);
}

void TkvSVGPoint::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 16)
    FPoint1 = ItemPoint2D(AData, AIndex);
  else
    TkvSVGEntity::ReadExtData(ACode, AData, AIndex);
}

void TkvSVGCircle::BuildEntities() {
  auto C = MakeEntity<TkvDXFCircle>();
  C->SetPoint({GetX1(), GetY1(), 0});
  C->SetRadius(FRadius);
  AddStrokeEntity(std::move(C));
}

void TkvSVGCircle::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGPoint::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGCircle*>(Source)) FRadius = S->FRadius;
}

void TkvSVGCircle::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGPoint::WriteExtData(AData);
  PutDouble(AData, 130, FRadius);
}

void TkvSVGCircle::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 130)
    FRadius = ItemNumber(AData, AIndex);
  else
    TkvSVGPoint::ReadExtData(ACode, AData, AIndex);
}

void TkvSVGEllipse::BuildEntities() {
  const TFPoint C{GetX1(), GetY1(), 0};
  // The two points are the ends of the half axes. The inherited circle radius serves as the
  // horizontal one, and FRY is the vertical one.
  auto E = CreateEllipseByConjugatePoints(C, {C.X + FRadius, C.Y, 0}, {C.X, C.Y + FRY, 0}, nullptr,
                                          nullptr);
  // The helper may give no ellipse, and then the element stays empty.
  if (E) AddStrokeEntity(TkvEntityPtr<>(E.release()));
}

void TkvSVGEllipse::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGCircle::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGEllipse*>(Source)) FRY = S->FRY;
}

void TkvSVGEllipse::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGCircle::WriteExtData(AData);
  PutDouble(AData, 131, FRY);
}

void TkvSVGEllipse::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 131)
    FRY = ItemNumber(AData, AIndex);
  else
    TkvSVGCircle::ReadExtData(ACode, AData, AIndex);
}

void TkvSVGLine::BuildEntities() {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  AddPolylineVertex(P.get(), {GetX1(), GetY1(), 0}, 0);
  AddPolylineVertex(P.get(), {FPoint2.X, FPoint2.Y, 0}, 0);
  ApplyStroke(P.get());
  // A line without a stroke is still drawn when it has a plain fill colour, as a line of weight 1
  // in that colour. With no fill, or a fill that is a style, nothing is added and the polyline is
  // freed on return.
  if (GetStrokeColor() == svgDefaults::cNone) {
    const TkvFillColor F = GetFillColor();
    if (F.IsStyle || F.Color == svgDefaults::cNone) return;
    TkvColorCAD CAD;
    RGBToColorCAD(F.Color, CAD);
    // These settings follow ApplyStroke on purpose, as they replace what it chose for the missing
    // stroke.
    P->SetColorCAD(CAD);
    P->SetLineWeight(1.0);
    P->SetVisibility(IsVisible() && GetOpacity() > 0);
  }
  AddStrokeOutline(std::move(P));
}

void TkvSVGLine::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGPoint::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGLine*>(Source)) FPoint2 = S->FPoint2;
}

void TkvSVGLine::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGPoint::WriteExtData(AData);
  PutPoint2D(AData, 17, FPoint2);
}

void TkvSVGLine::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 17)
    FPoint2 = ItemPoint2D(AData, AIndex);
  else
    TkvSVGPoint::ReadExtData(ACode, AData, AIndex);
}

TkvEntityPtr<> TkvSVGRect::MakeOutline() const {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  const double X = GetX1(), Y = GetY1(), X2 = X + FSize.X, Y2 = Y + FSize.Y;
  double RX = std::fabs(FRX), RY = std::fabs(FRY);
  // As in SVG, a radius that is not given takes the other's value: 5 and 0 become 5 and 5. Both
  // stay 0 only for square corners.
  if (RX == 0) RX = RY;
  if (RY == 0) RY = RX;
  // Radii beyond half the sides would run the straight edges backwards.
  RX = std::min(RX, std::fabs(FSize.X) / 2);
  // The two radii are limited separately. A rectangle of 40 by 10 with radii of 8 keeps RX =
  // min(8, 20) = 8, but gets RY = min(8, 5) = 5.
  RY = std::min(RY, std::fabs(FSize.Y) / 2);
  if (RX == 0 || RY == 0) {
    // Along the top first, as SVG runs a rectangle: dash patterns start there.
    for (const TFPoint& V :
         {TFPoint{X, Y, 0}, TFPoint{X2, Y, 0}, TFPoint{X2, Y2, 0}, TFPoint{X, Y2, 0}})
      AddPolylineVertex(P.get(), V, 0);
  } else {
    // Two points a side, in the order of the square case. With Y up this runs counter-clockwise,
    // so the positive bulge bows each corner outwards.
    const TFPoint V[8] = {{X + RX, Y, 0},   {X2 - RX, Y, 0}, {X2, Y + RY, 0}, {X2, Y2 - RY, 0},
                          {X2 - RX, Y2, 0}, {X + RX, Y2, 0}, {X, Y2 - RY, 0}, {X, Y + RY, 0}};
    // Odd indices carry the arcs. The corner from V[7] runs back to V[0], which is why the next
    // index wraps at 8. Corners are circular arcs of radius RX, even where RY differs.
    for (int32_t I = 0; I < 8; ++I) {
      // Vertices 2, 4, 6 and 8 start a corner; the arc runs to the next vertex.
      const double B = I % 2 == 1 ? GetCornerBulge(V[I], V[(I + 1) % 8], RX) : 0;
      AddPolylineVertex(P.get(), V[I], B);
    }
  }
  // Supplies the side from the last vertex back to the first, which in the rounded case is the
  // fourth corner's arc.
  P->SetClosed(true);
  return TkvEntityPtr<>(P.release());
}

void TkvSVGRect::BuildEntities() {
  AddStrokeEntity(MakeOutline());
}

void TkvSVGRect::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGPoint::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGRect*>(Source)) {
    FRX = S->FRX;
    FRY = S->FRY;
    FSize = S->FSize;
  }
}

void TkvSVGRect::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGPoint::WriteExtData(AData);
  PutPoint2D(AData, 17, FSize);
  // Radii of zero are left out, and a reader that meets no such item leaves the field as it was.
  if (FRX != 0) PutDouble(AData, 130, FRX);
  if (FRY != 0) PutDouble(AData, 131, FRY);
}

void TkvSVGRect::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 17)
    FSize = ItemPoint2D(AData, AIndex);
  else if (ACode == 130)
    FRX = ItemNumber(AData, AIndex);
  else if (ACode == 131)
    FRY = ItemNumber(AData, AIndex);
  else
    TkvSVGPoint::ReadExtData(ACode, AData, AIndex);
}

// ---- images ----

TkvSVGImageEnt::TkvSVGImageEnt() = default;
// Defined here, where Picture.h is included, because deleting the owned TPicture needs its full
// type.
TkvSVGImageEnt::~TkvSVGImageEnt() = default;

void TkvSVGImageEnt::SetImage(const TGraphic* AImg) {
  if (!AImg) {
    FPicture.reset();
    return;
  }
  if (!FPicture) FPicture = std::make_unique<TPicture>();
  FPicture->SetGraphic(AImg);
}

// The pointer is borrowed from FPicture: it must not be kept across SetImage, ConvertToBitmap or
// FreeOwnedData, which replace or free the graphic.
TGraphic* TkvSVGImageEnt::GetImg() const {
  return FPicture ? FPicture->GetGraphic() : nullptr;
}

void TkvSVGImageEnt::ConvertToBitmap() {
  if (!FPicture || !FPicture->GetGraphic()) return;
  try {
    TBitmap& B = FPicture->GetBitmap();
    // The bitmap belongs to the picture, so a separate copy is made before TakeGraphic replaces
    // the picture's graphic. The image entities already built are then given the new graphic.
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(B);
    FPicture->TakeGraphic(std::move(Copy));
    if (TkvDXFBlock* Blk = GetBlock())
      for (int32_t I = 0; I < Blk->GetCount(); ++I)
        if (auto* E = dynamic_cast<TkvDXFImageEnt*>(Blk->GetEntity(I)))
          E->SetImage(FPicture->GetGraphic());
  } catch (...) {
    // A failed conversion is not reported. The picture is dropped, and the next build draws the
    // outline in place of the image.
    FPicture.reset();
  }
}

void TkvSVGImageEnt::BuildEntities() {
  // Without a picture the element shows as its frame, and only where it has a stroke of some
  // width.
  if (!GetImg()) {
    auto P = MakeOutline();
    ApplyStroke(P.get());
    if (GetStrokeColor() != svgDefaults::cNone && GetStrokeWidth() != 0) AddGenerated(std::move(P));
    return;
  }
  auto I = MakeEntity<TkvDXFImageEnt>();
  I->SetImage(GetImg());
  // The image is anchored at Y plus the height, and its V vector runs back from there. For x 10, y
  // 20 and a size of 100 by 50, the anchor is (10, 70) and the opposite corner (110, 20). The
  // vectors carry the whole extent, so the size is 1 by 1.
  I->SetPoint({GetX1(), GetY1() + GetHeight(), 0});
  I->SetUVector({GetWidth(), 0, 0});
  I->SetVVector({0, -GetHeight(), 0});
  I->SetSize({1, 1, 0});
  ApplyStroke(I.get());
  // Set after ApplyStroke, so that an image shows by its own visibility and opacity, whether or
  // not it has a stroke.
  I->SetVisibility(IsVisible() && GetOpacity() > 0);
  AddGenerated(TkvEntityPtr<>(I.release()));
}

void TkvSVGImageEnt::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGRect::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGImageEnt*>(Source); S && S != this) SetImage(S->GetImg());
}

void TkvSVGImageEnt::FreeOwnedData() {
  TkvSVGRect::FreeOwnedData();
  FPicture.reset();
}

// ---- polylines ----

void TkvSVGPoly::BuildEntities() {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  for (const TF2DPoint& Q : FPoints)
    AddPolylineVertex(P.get(), {Q.X, Q.Y, 0}, 0);
  P->SetClosed(GetClosed());
  AddStrokeEntity(TkvEntityPtr<>(P.release()));
}

void TkvSVGPoly::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGPoly*>(Source); S && S != this) {
    FPoints = S->FPoints;
    FSVGFlags = S->FSVGFlags;
  }
}

void TkvSVGPoly::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGEntity::WriteExtData(AData);
  WriteKey(AData, 73);
  AData->AddByte(1070, FSVGFlags, 1070);
  // The count goes before the points so that the reader can reserve room for them.
  AData->AddInt(444, int32_t(FPoints.size()), 1071);
  for (const TF2DPoint& P : FPoints)
    AData->AddPoint2D(16, P, 1010);
}

void TkvSVGPoly::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 73)
    FSVGFlags = uint8_t(ItemNumber(AData, AIndex));
  else if (ACode == 444) {
    // A capacity hint, bounded by the items present.
    const double N = ItemNumber(AData, AIndex);
    // A count of zero or less reserves nothing, and one of a million in data of 50 items reserves
    // 50. Points are appended as they come, so reading expects an empty list.
    if (N > 0) FPoints.reserve(size_t(std::min<double>(N, AData->GetDataCount())));
  } else if (ACode == 16)
    FPoints.push_back(ItemPoint2D(AData, AIndex));
  else
    TkvSVGEntity::ReadExtData(ACode, AData, AIndex);
}

// ---- links ----

void TkvSVGLink::FindEref(TkvDXFConverter* AConverter) {
  // Definitions are searched before the layouts, and the first accepted element wins. Each block
  // offers only its first element with the id: if that is this link itself or an unsuitable
  // target, the search goes on to the next block, not to a second element of the same id.
  if (!AConverter || FHref.empty()) return;
  auto Accept = [&](TkvSVGContainer* C) {
    if (C && C != this && AcceptsTarget(C)) {
      FEref = C;
      return true;
    }
    return false;
  };
  if (TkvDXFBlock* Defs = AConverter->BlockByName("*DEFS"))
    if (Accept(FindSVGEntityByID(FHref, Defs))) return;
  for (int32_t I = 0; I < AConverter->GetLayoutsCount(); ++I)
    if (TkvDXFLayout* L = AConverter->GetLayout(I))
      if (Accept(FindSVGEntityByID(FHref, L->GetPaperSpaceBlock()))) return;
}

void TkvSVGLink::BuildEntities() {
  // A target once found is kept for later builds; a failed search is repeated at the next one.
  if (!FEref) FindEref(GetConverter());
}

void TkvSVGLink::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvSVGLink*>(Source);
  if (!S || S == this) return;
  FHref = S->FHref;
  // A copy without a converter forgets the target and looks it up by FHref when it is built in a
  // document.
  FEref = GetConverter() ? S->FEref : nullptr;
}

void TkvSVGLink::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGEntity::WriteExtData(AData);
  WriteKey(AData, 473);
  AData->AddString(1000, FHref, 1000);
}

void TkvSVGLink::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 473)
    SetHref(AData->GetDataString(AIndex));
  else
    TkvSVGEntity::ReadExtData(ACode, AData, AIndex);
}

void TkvSVGUse::BuildEntities() {
  TkvSVGLink::BuildEntities();
  TkvSVGContainer* Target = GetEref();
  TkvDXFBlock* B = GetBlock();
  // A reference that leads nowhere is no error: the use just stays empty.
  if (!Target || !B) return;
  // A use met again on its own clone chain (itself, or through the targets it clones) stops.
  if (std::find(UseCloneChain.begin(), UseCloneChain.end(), this) != UseCloneChain.end()) return;
  auto* Doc = dynamic_cast<TkvSVGConverter*>(GetConverter());
  // The clones of the last build were freed with the block.
  if (Doc) Doc->GiveBackUseClones(std::exchange(FCloned, 0));
  // Read after the old clones are given back, so that the difference covers this build alone, with
  // the clones taken inside it at any depth. If the count goes from 40 to 47, FCloned is 7, and
  // the next build gives back 7.
  const int64_t Before = Doc ? Doc->UseClonesTaken() : 0;
  TkvSVGConverter* const Outer = UseBuildDocument;
  UseCloneChain.push_back(this);
  UseBuildDocument = Doc;
  // Runs on an exception too, so the chain and the building document are restored for an outer use
  // that goes on after this one.
  TScopeExit Done([this, Doc, Before, Outer] {
    UseCloneChain.pop_back();
    UseBuildDocument = Outer;
    if (Doc) FCloned = Doc->UseClonesTaken() - Before;
  });
  CloneElement(Target, B, this, GetConverter());
}

TFMatrix TkvSVGUse::GetTransform() const {
  double S = 1;
  TkvSVGContainer* Target = GetEref();
  TkvDXFBlock* B = GetBlock();
  // The scale is measured on the clones, so before the use is built it stays 1. A width or height
  // of 0 also leaves it at 1.
  if (Target && B && B->GetCount() > 0 && FSize.X * FSize.Y > 0) {
    bool Fits = false;
    // As in SVG, the size of a use matters only for a target with a viewport of its own: a group
    // with a view box, or a nested viewport with an area. A plain shape or group keeps its size.
    if (auto* G = dynamic_cast<TkvSVGGroup*>(Target)) {
      Fits = G->HasViewBox();
      if (auto* D = dynamic_cast<TkvSVGGroupDim*>(Target))
        Fits = Fits || D->GetWidth() * D->GetHeight() > 0;
    }
    if (Fits) {
      const TFRect Box = B->GetBox();
      // The smaller ratio keeps the proportions: clones of 50 by 20 in a size of 100 by 100 give
      // min(2, 5) = 2.
      if (!IsBadFRect(Box))
        S = std::min(ScaleRatio(Box.Right - Box.Left, FSize.X),
                     ScaleRatio(Box.Top - Box.Bottom, FSize.Y));
    }
  }
  return MultiplyMatrices2D(GetTransformMatrix(),
                            MakeScaleOffsetMatrix({S, S, S}, {FPoint1.X, FPoint1.Y, 0}));
}

void TkvSVGUse::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGLink::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGUse*>(Source)) {
    FPoint1 = S->FPoint1;
    FSize = S->FSize;
  }
}

void TkvSVGUse::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGLink::WriteExtData(AData);
  PutPoint2D(AData, 16, FPoint1);
  PutPoint2D(AData, 17, FSize);
}

void TkvSVGUse::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 16)
    FPoint1 = ItemPoint2D(AData, AIndex);
  else if (ACode == 17)
    FSize = ItemPoint2D(AData, AIndex);
  else
    TkvSVGLink::ReadExtData(ACode, AData, AIndex);
}
