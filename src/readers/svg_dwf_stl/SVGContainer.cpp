#include "readers/svg_dwf_stl/SVGContainer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "foundation/kvConstsTexts.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFNameIndex.h"
#include "model/DXFTableItems.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/Fill.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Polyline.h"
#include "model/kv2DCurve.h"
#include "readers/svg_dwf_stl/SVGContour.h"

#include "platform/Text.h"

KV_ENTITY_CLASS_IMPL(TkvSVGContainer, TkvDXFInsert)

namespace {

// Parent chains are short; a chain that loops is cut here rather than followed for ever.
constexpr int32_t cMaxDepth = 4096;

// Private blocks may leave BLOCKS while the document is not clearing (it frees them itself then).
bool SVGBlocksMayLeave(const TkvDXFConverter* C) {
  return !C || C->GetStatus() == stDefault || C->GetStatus() == stEditing ||
         C->GetStatus() == stLoading;
}

// Takes the private blocks of the elements AParent holds out of their section in one pass, so
// that each element frees its block without searching the section: freeing a large group would
// be quadratic otherwise. Only blocks that nothing but their element references.
void TakeOutChildBlocks(TkvDXFBlock* AParent) {
  TkvDXFGroup* Section = nullptr;
  std::unordered_set<const TkvDXFEntity*> Going;
  for (int32_t I = 0; I < AParent->GetCount(); ++I) {
    auto* E = dynamic_cast<TkvSVGContainer*>(AParent->GetEntity(I));
    TkvDXFBlock* B = E ? E->GetBlock() : nullptr;
    if (!B || !B->GetOwner()) continue;
    if (!Section) {
      Section = dynamic_cast<TkvDXFGroup*>(B->GetOwner());
      if (!Section || !SVGBlocksMayLeave(Section->GetConverter())) return;
    }
    const std::span<TkvDXFEntity* const> Refs = B->References();
    if (B->GetOwner() != Section || Refs.size() > 1 || (Refs.size() == 1 && Refs[0] != E)) continue;
    Going.insert(B);
  }
  if (Going.size() < 2) return;
  // The blocks that go move behind the others (whose order stays), then leave from the end.
  const int32_t N = Section->GetCount();
  std::vector<uint32_t> Order;
  Order.reserve(size_t(N));
  for (int32_t I = 0; I < N; ++I)
    if (!Going.contains(Section->GetEntity(I))) Order.push_back(uint32_t(I));
  const int32_t Kept = int32_t(Order.size());
  for (int32_t I = 0; I < N; ++I)
    if (Going.contains(Section->GetEntity(I))) Order.push_back(uint32_t(I));
  Section->SetEntityOrder(Order);
  for (int32_t I = N - 1; I >= Kept; --I)
    Section->DeleteEntity(I);
}

// A serial that starts from the block's identity, so names rarely need a second try.
uint64_t FirstBlockSerial(const TkvDXFBlock* B) {
  return uint64_t(reinterpret_cast<uintptr_t>(B)) & 0xFFFFFFFFu;
}

std::string PrivateBlockName(uint64_t ASerial) {
  char Name[24] = "*IB-";
  return {Name, std::to_chars(Name + 4, std::end(Name), ASerial).ptr};
}

bool IsIdentity(const TFMatrix& M) {
  const TFMatrix I;
  return M.EX == I.EX && M.EY == I.EY && M.EZ == I.EZ && M.E0 == I.E0;
}

// Bit for bit, so that a negative zero is set again as the load would set it.
template <class T> bool SameBits(const T& A, const T& B) {
  return std::memcmp(&A, &B, sizeof(T)) == 0;
}

} // namespace

TkvSVGContainer::TkvSVGContainer() = default;

TkvSVGContainer::~TkvSVGContainer() {
  ResetProperties();
}

void TkvSVGContainer::NewProperties() {
  ResetProperties();
  const int32_t Kind = GetPropertiesKind();
  if (TsvgPropertiesBase* P = NewSVGPropertiesIn(Kind, PropertiesRoom(Kind))) {
    FProperties = P;
    SetClassBit(cPropertiesInObject, true);
  } else
    FProperties = NewSVGProperties(Kind).release();
}

void TkvSVGContainer::ResetProperties() {
  if (ClassBit(cPropertiesInObject))
    FProperties->~TsvgPropertiesBase();
  else
    delete FProperties;
  FProperties = nullptr;
  SetClassBit(cPropertiesInObject, false);
}

void TkvSVGContainer::Init() {
  TkvDXFInsert::Init();
  SetLineWeight(-2.0);
  SetColor(svgDefaults::cByBlock);
  EnsureBlock();
  NewProperties();
  FProperties->SetStrokeColor(svgDefaults::cByBlock);
  FProperties->SetStrokeWidth(-2.0);
  FProperties->SetFillColor(TkvFillColor::OfColor(svgDefaults::cByBlock));
}

TkvEntClass TkvSVGContainer::GetEntClass() const {
  TkvEntClass C;
  C.EG = gtSVG;
  C.ET.Val = GetSVGType();
  return C;
}

void TkvSVGContainer::AssignEntity(const TkvDXFEntity* Source) {
  SetIsLoaded(false);
  // The insert's assignment takes the source's block; a copy keeps its own private block.
  TkvDXFEntity* Own = GetBlockRecord();
  TkvDXFInsert::AssignEntity(Source);
  SetBlockRecord(Own);
  auto* S = dynamic_cast<const TkvSVGContainer*>(Source);
  if (!S || S == this) return;
  FID = S->FID ? std::make_unique<std::string>(*S->FID) : nullptr;
  FContainer = S->FContainer;
  if (!FProperties) NewProperties();
  if (S->FProperties) FProperties->Assign(*S->FProperties);
  FTMatrix = S->FTMatrix ? std::make_unique<TFMatrix>(*S->FTMatrix) : nullptr;
}

void TkvSVGContainer::ReleaseLinks() {
  // The insert lets go of its block here; the private block is freed with the element.
  FPrivateBlock = GetBlock();
  TkvDXFInsert::ReleaseLinks();
}

void TkvSVGContainer::FreeOwnedData() {
  TkvDXFBlock* B = GetBlock() ? GetBlock() : FPrivateBlock;
  FPrivateBlock = nullptr;
  if (B) {
    TkvDXFEntity* Owner = B->GetOwner();
    // An element freed with its parent's block has no owner any more (and let go of its
    // document in ReleaseLinks): the section holding its block still knows the document.
    TkvDXFConverter* C = GetConverter();
    if (!C && Owner) C = Owner->GetConverter();
    // While the document clears, its BLOCKS section frees the block itself: taking each block
    // out of the section one by one would cost a search of the section per element.
    if (!Owner || Owner == this || (SVGBlocksMayLeave(C) && B->ReferenceCount() <= 1)) {
      SetBlockRecord(nullptr);
      if (Owner && Owner != this) Owner->RemoveEntity(B);
      TakeOutChildBlocks(B);
      B->Free();
    }
  }
  TkvDXFInsert::FreeOwnedData();
  ResetProperties();
  FTMatrix.reset();
}

TkvDXFBlock* TkvSVGContainer::EnsureBlock() {
  if (TkvDXFBlock* B = GetBlock()) return B;
  auto B = MakeEntity<TkvDXFBlock>();
  B->SetFlags(1);
  TkvDXFBlock* Raw = B.release();
  SetBlock(Raw);
  return Raw;
}

TkvDXFNameKey TkvSVGContainer::NameBlockAhead() {
  TkvDXFBlock* B = GetBlock();
  if (!B || B->GetOwner() || !B->GetName().empty()) return {};
  std::string Name = PrivateBlockName(FirstBlockSerial(B));
  B->SetName(Name);
  // Made without folding the name again: "*IB-" and digits fold to "*ib-" and the same digits.
  Name[1] = 'i';
  Name[2] = 'b';
  return TkvDXFNameIndex::KeyOfFolded(std::move(Name));
}

void TkvSVGContainer::ClaimBlockName(const TkvDXFConverter& AConverter, TkvDXFTable& ABlocks,
                                     TkvDXFNameKey AKey) {
  TkvDXFBlock* B = GetBlock();
  if (!B || B->GetOwner()) return;
  // Taken, or not to be named: the block goes back to no name, and the load does as ever.
  if (AConverter.GetStatus() == stClearing || EntityCast<TkvDXFBlock>(ABlocks.FindEntByKey(AKey)))
    B->SetName({});
  else
    ABlocks.ExpectName(B, std::move(AKey));
}

std::string TkvSVGContainer::GetBlockName() const {
  if (TkvDXFBlock* B = GetBlock()) return B->GetName();
  if (TkvDXFEntity* R = GetBlockRecord()) return R->GetName();
  return {};
}

void TkvSVGContainer::Loaded(TkvDXFConverter* AConverter) {
  SetConverter(AConverter);
  // The block is placed by the element's own transform alone: point, scale and angle stay at
  // their defaults, which nearly every element has already.
  if (!SameBits(GetPoint(), TFPoint{0, 0, 0})) SetPoint({0, 0, 0});
  if (!SameBits(GetScale(), TFPoint{1, 1, 1})) SetScale({1, 1, 1});
  if (!SameBits(GetAngle(), 0.0f)) SetAngle(0);
  TkvDXFBlock* B = EnsureBlock();
  if (AConverter && AConverter->GetStatus() != stClearing) {
    // A block just loaded empty and filed has nothing to clear; one just loaded (its box walked)
    // and filed keeps that box while its children stay as they are.
    bool Filed = false, Walked = false;
    if (!B->GetOwner()) {
      if (B->GetName().empty()) {
        uint64_t N = FirstBlockSerial(B);
        std::string Name;
        do
          Name = PrivateBlockName(N++);
        while (AConverter->BlockByName(Name));
        B->SetName(Name);
      }
      B->SetFlags(1);
      // Whether its load walks its children now; an empty block's load settles its box and flags
      // as a clear would.
      const bool LoadsNow = !B->GetIsLoaded() && !B->GetIsLoading() && !B->GetXref() &&
                            !B->IsBlockByXRef() && !B->GetLayout();
      const bool LoadsEmpty = LoadsNow && B->GetCount() == 0;
      AConverter->Loads(B);
      if (TkvDXFGroup* Blocks = AConverter->GetSection(csBlocks)) {
        // The reference stays while the section takes the block: a refused block, freed by
        // the section, lets go of this element itself.
        if (Blocks->AddEntity(TkvEntityPtr<>(B)) >= 0) {
          if (GetBlockRecord() != B->GetBlockRecord()) SetBlock(B);
          Filed = LoadsEmpty && B->GetCount() == 0;
          Walked = LoadsNow && B->GetIsLoaded();
        }
        B = EnsureBlock();
      }
      B->SetIsLoaded(false);
    }
    if (!Filed) ClearEntities();
    BuildEntities();
    B->SetIsLoaded(false);
    // A group's children, thousands in a large drawing, need no second walk.
    const bool Keep = Walked && BuildKeepsChildren();
    if (Keep) B->KeepBoxOnce(true);
    AConverter->Loads(B);
    if (Keep) B->KeepBoxOnce(false);
  }
  // The block is placed by the element's own transform alone.
  LoadReference(AConverter, false);
  const TFMatrix M = GetTransform();
  SetMatrix(M);
  TFRect Box = B->GetBox();
  if (B->GetCount() > 0 && !IsBadFRect(Box))
    TransformBox(Box, M);
  else
    Box = BadFRect;
  BoxRef() = Box;
}

int32_t TkvSVGContainer::AddEntity(TkvEntityPtr<> AEntity) {
  auto* C = EntityCast<TkvSVGContainer>(AEntity.get());
  if (!C) return -1;
  TkvDXFBlock* B = EnsureBlock();
  B->SetIsLoaded(false);
  C->SetOwnerContainer(this);
  return B->AddEntity(std::move(AEntity));
}

// ---- stroke and fill ----

void TkvSVGContainer::ApplyStroke(TkvDXFEntity* AEntity) {
  ApplyStrokeLinks(AEntity);
  ApplyStrokeOwn(AEntity);
}

void TkvSVGContainer::ApplyStrokeLinks(TkvDXFEntity* AEntity) const {
  AEntity->SetLayer(GetLayer());
  AEntity->SetLineType(GetStrokeDashArray());
}

void TkvSVGContainer::ApplyStrokeOwn(TkvDXFEntity* AEntity) const {
  TkvColorCAD CAD;
  RGBToColorCAD(GetStrokeColor(), CAD);
  AEntity->SetColorCAD(CAD);
  AEntity->SetLineWeight(GetStrokeWidth());
  AEntity->SetLineTypeScale(GetLineTypeScale());
  bool Visible = IsVisible() && GetOpacity() > 0;
  if (Visible && AEntity->GetEntType() != ceText) Visible = GetStrokeWidth() != 0;
  AEntity->SetVisibility(Visible);
}

void TkvSVGContainer::AddGenerated(TkvEntityPtr<> AEntity, int32_t AIndex) {
  TkvDXFBlock* B = EnsureBlock();
  if (TkvDXFConverter* C = GetConverter()) C->Loads(AEntity.get());
  if (AIndex < 0)
    B->AddEntity(std::move(AEntity));
  else
    B->InsertEntity(AIndex, std::move(AEntity));
}

namespace {

// The points of an outline: X and Y of point I at XY[I * Stride].
struct TOutlineXY {
  const double* XY = nullptr;
  size_t Stride = 0;
  int32_t Count = 0;
  // The block of the points, when the outline holds them with repeats left out (the path
  // loader's outlines): its points from Count on are not the outline's.
  TkvSharedItems* Shared = nullptr;
  TF2DPoint operator[](int32_t I) const {
    const double* P = XY + size_t(I) * Stride;
    return {P[0], P[1]};
  }
};

static_assert(sizeof(TFPoint) == 3 * sizeof(double));

// AEntity's outline; false when it is no polyline or has no points. The packed vertices of a
// straight, flat polyline are its outline: reading them spares rebuilding the points the
// polyline dropped after its load.
bool OutlineOf(const TkvDXFEntity* AEntity, TOutlineXY& AOut) {
  auto* P = EntityCast<TkvCADBasePolyline>(AEntity);
  if (!P) return false;
  if (auto* L = EntityCast<TkvDXFPolyline>(P);
      L && L->HasPackedVertices() && !L->HasExtrusion() && L->GetElevation() == 0) {
    // Leaving out repeats changes no contour made of them.
    uint32_t Kept = 0;
    if (TkvSharedItems* S = L->SharedPackedPoints(Kept)) {
      AOut = {S->ItemsAs<double>(), 2, int32_t(Kept), S};
      return AOut.Count > 0;
    }
    // Packed bulges are kept only where one is not zero.
    double Z = 0;
    if (L->StraightPackedPoints(AOut.XY, AOut.Stride, Z)) {
      AOut.Count = L->VertexCount();
      return AOut.Count > 0;
    }
  }
  const TFPointList& Points = P->GetPolyPoints();
  AOut.Count = Points.GetCount();
  AOut.XY = AOut.Count > 0 ? &Points.List()[0].X : nullptr;
  AOut.Stride = 3;
  return AOut.Count > 0;
}

// AOutline's points with repeats left out, closed at the end, into AOut (room for one point
// more than AOutline has); the number written.
int32_t WriteContour(const TOutlineXY& AOutline, TF2DPoint* AOut) {
  int32_t K = 0;
  for (int32_t I = 0; I < AOutline.Count; ++I) {
    const TF2DPoint V = AOutline[I];
    if (K == 0 || !SameContourPoint(AOut[K - 1], V)) AOut[K++] = V;
  }
  if (!SameContourPoint(AOut[0], AOut[K - 1])) AOut[K++] = AOut[0];
  return K;
}

// What WriteContour writes, counted.
int32_t CountContour(const TOutlineXY& AOutline) {
  int32_t Kept = 1;
  TF2DPoint Last = AOutline[0];
  for (int32_t I = 1; I < AOutline.Count; ++I)
    if (const TF2DPoint V = AOutline[I]; !SameContourPoint(Last, V)) {
      Last = V;
      ++Kept;
    }
  return Kept + (SameContourPoint(AOutline[0], Last) ? 0 : 1);
}

// Whether AOutline's shared block is the contour WriteContour makes of it, which the path loader
// stores: its points, then the first again where the last is not the same.
bool HoldsContour(const TOutlineXY& AOutline) {
  const int32_t N = AOutline.Shared->GetCount();
  if (N == AOutline.Count) return SameContourPoint(AOutline[0], AOutline[N - 1]);
  if (N != AOutline.Count + 1) return false;
  const TF2DPoint First = AOutline[0], End = AOutline[N - 1];
  return !SameContourPoint(First, AOutline[N - 2]) && std::memcmp(&First, &End, sizeof End) == 0;
}

// The outline of a curve or polyline as a closed contour; false when it has no points. The
// contour's block holds just its points: most outlines are written on the stack first, longer
// ones counted first; an outline that holds its contour already shares it.
bool AddContour(TkvCADPolyPolygon& APolygon, const TkvDXFEntity* AEntity) {
  TOutlineXY O;
  if (!OutlineOf(AEntity, O)) return false;
  if (O.Shared && HoldsContour(O)) {
    APolygon.AddBoundary(*O.Shared);
    return true;
  }
  constexpr int32_t cOnStack = 128;
  if (O.Count < cOnStack) {
    alignas(TF2DPoint) std::byte Room[cOnStack * sizeof(TF2DPoint)];
    auto* Kept = reinterpret_cast<TF2DPoint*>(Room);
    const int32_t Count = WriteContour(O, Kept);
    TF2DPointList& L = APolygon.AddBoundary(Count);
    L.SetCount(Count);
    std::copy(Kept, Kept + Count, L.List());
    return true;
  }
  const int32_t Count = CountContour(O);
  TF2DPointList& L = APolygon.AddBoundary(Count);
  L.SetCount(Count);
  WriteContour(O, L.List());
  return true;
}

// The entity's outline as one boundary path of a style fill (generated points, repeats left out).
bool AddStyleFillBoundary(TkvCADFill& AFill, const TkvDXFEntity* AEntity) {
  TOutlineXY O;
  if (!OutlineOf(AEntity, O)) return false;
  Tkv2DBoundaryList* Path = AFill.AddBoundaryList(7);
  if (!Path) return false;
  auto* Edge = Path->AddNew<Tkv2DPolyline>();
  if (O.Shared && HoldsContour(O)) {
    // The outline's points without repeats already: the edge holds them as they are.
    Edge->ShareVertices(*O.Shared, O.Count);
    Edge->SetClosed(!SameContourPoint(O[0], O[O.Count - 1]));
    return true;
  }
  Edge->ReserveVertices(O.Count);
  TF2DPoint First = O[0], Last{};
  for (int32_t I = 0; I < O.Count; ++I) {
    const TF2DPoint V = O[I];
    if (I > 0 && SameContourPoint(Last, V)) continue;
    Edge->AddVertex(V);
    Last = V;
  }
  Edge->SetClosed(!SameContourPoint(First, Last));
  return true;
}

} // namespace

void TkvSVGContainer::CreateFill(TkvDXFEntity* AEntity) {
  if (!AEntity) return;
  if (AEntity->GetEntType() == cePoint || AEntity->GetEntType() == ceLine) {
    const TkvFillColor F = GetFillColor();
    if (IsVisible() && GetOpacity() != 0 && !F.IsStyle && F.Color != svgDefaults::cNone &&
        GetStrokeColor() == svgDefaults::cByBlock) {
      TkvColorCAD CAD;
      RGBToColorCAD(F.Color, CAD);
      AEntity->SetColorCAD(CAD);
    }
    return;
  }
  TkvDXFEntity* const One[1] = {AEntity};
  CreateFillByList(One);
  // A single outline's fill goes after what the block holds, a list's beneath it.
}

void TkvSVGContainer::CreateFillByList(std::span<TkvDXFEntity* const> AList) {
  if (TkvEntityPtr<> P = MakeFill(AList))
    AddGenerated(std::move(P), AList.size() == 1 && ClassBit(cSingleFillAppends) ? -1 : 0);
}

TkvEntityPtr<> TkvSVGContainer::MakeFill(std::span<TkvDXFEntity* const> AList) const {
  if (!IsVisible() || GetOpacity() == 0) return nullptr;
  const TkvFillColor F = GetFillColor();
  if (F.IsStyle) {
    // A gradient or pattern: one fill bounded by every outline of the list.
    if (!F.Style) return nullptr;
    auto Fill = MakeEntity<TkvCADFill>();
    Fill->SetSolidFill(true);
    Fill->SetStyleFill(F.Style);
    bool Any = false;
    for (TkvDXFEntity* E : AList)
      Any = AddStyleFillBoundary(*Fill, E) || Any;
    if (!Any) return nullptr;
    Fill->SetLayer(GetLayer());
    return TkvEntityPtr<>(Fill.release());
  }
  if (F.Color == svgDefaults::cNone) return nullptr;
  auto P = MakeEntity<TkvCADPolyPolygon>();
  bool Any = false;
  for (TkvDXFEntity* E : AList)
    Any = AddContour(*P, E) || Any;
  if (!Any) return nullptr;
  P->SetLayer(GetLayer());
  TkvColorCAD CAD;
  MakeColorCAD(acRGBColor,
               ApplyColorOpacity(F.Color == svgDefaults::cByBlock ? 0 : F.Color,
                                 double(GetOpacity()) * GetFillOpacity()),
               CAD);
  P->SetColorCAD(CAD);
  return TkvEntityPtr<>(P.release());
}

void TkvSVGContainer::AddStrokeEntity(TkvEntityPtr<> AEntity) {
  ApplyStroke(AEntity.get());
  if (TkvDXFConverter* C = GetConverter()) C->Loads(AEntity.get());
  SetClassBit(cSingleFillAppends, true);
  CreateFill(AEntity.get());
  SetClassBit(cSingleFillAppends, false);
  if (GetStrokeColor() != svgDefaults::cNone && GetStrokeWidth() != 0)
    AddStrokeOutline(std::move(AEntity));
}

TkvDXFLayer* TkvSVGContainer::TakeDefaultLayer() {
  TkvDXFConverter* C = GetConverter();
  TkvDXFLayer* Layer = C ? C->LayerByName("0") : nullptr;
  if (C && !GetLayerRef()) SetLayer(Layer);
  return Layer;
}

void TkvSVGContainer::AddStrokeEntities(std::span<TkvEntityPtr<>> AList, bool AOwnStrokeApplied) {
  // The fill and the outlines go into the block in one growth.
  TkvDXFBlock* Block = EnsureBlock();
  Block->ReserveMore(int32_t(AList.size()) + 1);
  TkvDXFConverter* C = GetConverter();
  for (auto& E : AList) {
    if (AOwnStrokeApplied)
      ApplyStrokeLinks(E.get());
    else
      ApplyStroke(E.get());
    if (C) C->Loads(E.get());
  }
  CreateFillByList(TOutlines(AList).Get());
  const bool Stroked = GetStrokeColor() != svgDefaults::cNone;
  TkvDXFBlock* B = Stroked ? Block : nullptr;
  for (auto& E : AList)
    if (B && StrokesOwnWay(E.get()))
      AddStrokeOutline(std::move(E), true);
    else if (B)
      B->AddEntity(std::move(E));
    else
      E.reset();
}

TkvSVGContainer::TOutlines::TOutlines(std::span<const TkvEntityPtr<>> AList) {
  if (AList.size() == 1)
    FOne = AList[0].get();
  else
    for (const auto& E : AList)
      FMany.push_back(E.get());
}

std::span<TkvDXFEntity* const> TkvSVGContainer::TOutlines::Get() const {
  if (FOne) return {&FOne, 1};
  return FMany;
}

const std::string& TkvSVGContainer::GetID() const {
  static const std::string cNone;
  return FID ? *FID : cNone;
}

void TkvSVGContainer::SetID(const std::string& Value) {
  if (Value.empty())
    FID.reset();
  else if (FID)
    *FID = Value;
  else
    FID = std::make_unique<std::string>(Value);
}

TFMatrix TkvSVGContainer::GetTransformMatrix() const {
  return FTMatrix ? *FTMatrix : TFMatrix{};
}

void TkvSVGContainer::SetTransformMatrix(const TFMatrix& Value) {
  if (IsIdentity(Value))
    FTMatrix.reset();
  else
    FTMatrix = std::make_unique<TFMatrix>(Value);
}

// ---- resolving and setting style values ----

const TkvSVGContainer* TkvSVGContainer::Holder(TkvPropertiesMask AMask) const {
  const TkvSVGContainer* C = this;
  for (int32_t Depth = 0; Depth < cMaxDepth && C->FContainer; ++Depth) {
    if (C->FProperties && C->FProperties->GetMask().Contains(AMask)) break;
    C = C->FContainer;
  }
  return C;
}

void TkvSVGContainer::Mark(TkvPropertiesMask AMask) {
  FProperties->SetMask(FProperties->GetMask() + TkvPropertiesMasks{AMask});
}

template <class R>
R TkvSVGContainer::Resolved(TkvPropertiesMask AMask, R (TsvgPropertiesBase::*AGet)() const) const {
  const TkvSVGContainer* C = Holder(AMask);
  if (C->FProperties) return (C->FProperties->*AGet)();
  static const TsvgProperties cDefaults; // a freed element answers the defaults
  return (cDefaults.*AGet)();
}

template <class V>
void TkvSVGContainer::Store(TkvPropertiesMask AMask, void (TsvgPropertiesBase::*ASet)(V),
                            V AValue) {
  if (!FProperties) return;
  Mark(AMask);
  (FProperties->*ASet)(AValue);
}

// clang-format off
uint8_t TkvSVGContainer::GetDisplay() const { return Resolved(pmDisplay, &TsvgPropertiesBase::GetDisplay); }
uint8_t TkvSVGContainer::GetEntVis() const { return Resolved(pmVisibility, &TsvgPropertiesBase::GetVisibility); }
TkvFillColor TkvSVGContainer::GetFillColor() const { return Resolved(pmFillColor, &TsvgPropertiesBase::GetFillColor); }
float TkvSVGContainer::GetFillOpacity() const { return Resolved(pmFillOpacity, &TsvgPropertiesBase::GetFillOpacity); }
uint8_t TkvSVGContainer::GetFillRule() const { return Resolved(pmFillRule, &TsvgPropertiesBase::GetFillRule); }
std::string TkvSVGContainer::GetFontName() const { return Resolved(pmFontFamily, &TsvgPropertiesBase::GetFontFamily); }
float TkvSVGContainer::GetFontSize() const { return Resolved(pmFontSize, &TsvgPropertiesBase::GetFontSize); }
uint8_t TkvSVGContainer::GetFontStretch() const { return Resolved(pmFontStretch, &TsvgPropertiesBase::GetFontStretch); }
TmvFontStyles TkvSVGContainer::GetFontStyles() const { return Resolved(pmFontStyles, &TsvgPropertiesBase::GetFontStyles); }
uint8_t TkvSVGContainer::GetFontVariant() const { return Resolved(pmFontVariant, &TsvgPropertiesBase::GetFontVariant); }
float TkvSVGContainer::GetFontWeight() const { return Resolved(pmFontWeight, &TsvgPropertiesBase::GetFontWeight); }
float TkvSVGContainer::GetOpacity() const { return Resolved(pmOpacity, &TsvgPropertiesBase::GetOpacity); }
TColor TkvSVGContainer::GetStrokeColor() const { return Resolved(pmStrokeColor, &TsvgPropertiesBase::GetStrokeColor); }
TkvDXFLineType* TkvSVGContainer::GetStrokeDashArray() const { return Resolved(pmStrokeDashArray, &TsvgPropertiesBase::GetStrokeDashArray); }
float TkvSVGContainer::GetStrokeDashOffset() const { return Resolved(pmStrokeDashOffset, &TsvgPropertiesBase::GetStrokeDashOffset); }
uint8_t TkvSVGContainer::GetStrokeLineCap() const { return Resolved(pmStrokeLineCap, &TsvgPropertiesBase::GetStrokeLineCap); }
uint8_t TkvSVGContainer::GetStrokeLineJoin() const { return Resolved(pmStrokeLineJoin, &TsvgPropertiesBase::GetStrokeLineJoin); }
float TkvSVGContainer::GetStrokeMiterlimit() const { return Resolved(pmStrokeMiterlimit, &TsvgPropertiesBase::GetStrokeMiterlimit); }
float TkvSVGContainer::GetStrokeOpacity() const { return Resolved(pmStrokeOpacity, &TsvgPropertiesBase::GetStrokeOpacity); }
float TkvSVGContainer::GetStrokeWidth() const { return float(Resolved(pmStrokeWidth, &TsvgPropertiesBase::GetStrokeWidth)); }
uint8_t TkvSVGContainer::GetTextAnchor() const { return Resolved(pmTextAnchor, &TsvgPropertiesBase::GetTextAnchor); }
uint8_t TkvSVGContainer::GetTextDecoration() const { return Resolved(pmTextDecoration, &TsvgPropertiesBase::GetTextDecoration); }
uint8_t TkvSVGContainer::GetVectorEffect() const { return Resolved(pmVectorEffect, &TsvgPropertiesBase::GetVectorEffect); }

void TkvSVGContainer::SetDisplay(uint8_t Value) { Store(pmDisplay, &TsvgPropertiesBase::SetDisplay, Value); }
void TkvSVGContainer::SetEntVis(uint8_t Value) { Store(pmVisibility, &TsvgPropertiesBase::SetVisibility, Value); }
void TkvSVGContainer::SetFillColor(const TkvFillColor& Value) { Store<const TkvFillColor&>(pmFillColor, &TsvgPropertiesBase::SetFillColor, Value); }
void TkvSVGContainer::SetFillOpacity(float Value) { Store(pmFillOpacity, &TsvgPropertiesBase::SetFillOpacity, Value); }
void TkvSVGContainer::SetFillRule(uint8_t Value) { Store(pmFillRule, &TsvgPropertiesBase::SetFillRule, Value); }
void TkvSVGContainer::SetFontName(const std::string& Value) { Store<const std::string&>(pmFontFamily, &TsvgPropertiesBase::SetFontFamily, std::string(TrimView(Value))); }
void TkvSVGContainer::SetFontSize(float Value) { Store(pmFontSize, &TsvgPropertiesBase::SetFontSize, Value); }
void TkvSVGContainer::SetFontStretch(uint8_t Value) { Store(pmFontStretch, &TsvgPropertiesBase::SetFontStretch, Value); }
void TkvSVGContainer::SetFontStyles(TmvFontStyles Value) { Store(pmFontStyles, &TsvgPropertiesBase::SetFontStyles, Value); }
void TkvSVGContainer::SetFontVariant(uint8_t Value) { Store(pmFontVariant, &TsvgPropertiesBase::SetFontVariant, Value); }
void TkvSVGContainer::SetFontWeight(float Value) { Store(pmFontWeight, &TsvgPropertiesBase::SetFontWeight, Value); }
void TkvSVGContainer::SetOpacity(float Value) { Store(pmOpacity, &TsvgPropertiesBase::SetOpacity, Value); }
void TkvSVGContainer::SetStrokeColor(TColor Value) { Store(pmStrokeColor, &TsvgPropertiesBase::SetStrokeColor, Value); }
void TkvSVGContainer::SetStrokeDashArray(TkvDXFLineType* Value) { Store(pmStrokeDashArray, &TsvgPropertiesBase::SetStrokeDashArray, Value); }
void TkvSVGContainer::SetStrokeDashOffset(float Value) { Store(pmStrokeDashOffset, &TsvgPropertiesBase::SetStrokeDashOffset, Value); }
void TkvSVGContainer::SetStrokeLineCap(uint8_t Value) { Store(pmStrokeLineCap, &TsvgPropertiesBase::SetStrokeLineCap, Value); }
void TkvSVGContainer::SetStrokeLineJoin(uint8_t Value) { Store(pmStrokeLineJoin, &TsvgPropertiesBase::SetStrokeLineJoin, Value); }
void TkvSVGContainer::SetStrokeMiterlimit(float Value) { Store(pmStrokeMiterlimit, &TsvgPropertiesBase::SetStrokeMiterlimit, Value); }
void TkvSVGContainer::SetStrokeOpacity(float Value) { Store(pmStrokeOpacity, &TsvgPropertiesBase::SetStrokeOpacity, Value); }
void TkvSVGContainer::SetStrokeWidth(double Value) { Store(pmStrokeWidth, &TsvgPropertiesBase::SetStrokeWidth, Value); }
void TkvSVGContainer::SetTextAnchor(uint8_t Value) { Store(pmTextAnchor, &TsvgPropertiesBase::SetTextAnchor, Value); }
void TkvSVGContainer::SetTextDecoration(uint8_t Value) { Store(pmTextDecoration, &TsvgPropertiesBase::SetTextDecoration, Value); }
void TkvSVGContainer::SetVectorEffect(uint8_t Value) { Store(pmVectorEffect, &TsvgPropertiesBase::SetVectorEffect, Value); }
// clang-format on

void TkvSVGContainer::CopyProps(const TkvSVGContainer& ASource) {
  SetFillColor(ASource.GetFillColor());
  SetFillRule(ASource.GetFillRule());
  SetFillOpacity(ASource.GetFillOpacity());
  SetFontVariant(ASource.GetFontVariant());
  SetFontWeight(ASource.GetFontWeight());
  SetFontStretch(ASource.GetFontStretch());
  SetFontName(ASource.GetFontName());
  SetFontSize(ASource.GetFontSize());
  SetFontStyles(ASource.GetFontStyles());
  SetTextAnchor(ASource.GetTextAnchor());
  SetTextDecoration(ASource.GetTextDecoration());
  SetStrokeColor(ASource.GetStrokeColor());
  SetStrokeWidth(ASource.GetStrokeWidth());
  SetStrokeLineCap(ASource.GetStrokeLineCap());
  SetStrokeLineJoin(ASource.GetStrokeLineJoin());
  SetStrokeMiterlimit(ASource.GetStrokeMiterlimit());
  SetStrokeDashArray(ASource.GetStrokeDashArray());
  SetStrokeDashOffset(ASource.GetStrokeDashOffset());
  SetStrokeOpacity(ASource.GetStrokeOpacity());
}

bool TkvSVGContainer::IsVisible() const {
  return GetEntVis() == 0 && GetDisplay() != 16;
}

TColor TkvSVGContainer::ApplyColorOpacity(TColor AColor, double AOpacity) {
  uint32_t Alpha = 0;
  if (!(AOpacity > 0)) // NaN counts as transparent
    Alpha = 255;
  else if (AOpacity < 1)
    Alpha = uint32_t(std::floor((1 - AOpacity) * 255));
  return (AColor & 0xFFFFFF) | (Alpha << 24);
}

// ---- extended data ----

namespace {

// A key, then its value item.
void Key(TkvCADExtendedData* D, int16_t AKey) {
  D->AddInt16(1070, AKey, 1070);
}

// Any numeric item as a double; 0 for other kinds.
double Number(const TkvCADExtendedData* D, int32_t I) {
  switch (D->GetDataType(I)) {
  case edtByte:
    return D->GetDataByte(I);
  case edtInt16:
    return D->GetDataInt16(I);
  case edtInt:
    return D->GetDataInt(I);
  case edtInt64:
    return double(D->GetDataInt64(I));
  case edtSingle:
    return D->GetDataSingle(I);
  case edtDouble:
    return D->GetDataDouble(I);
  default:
    return 0;
  }
}

// Whole values are taken modulo 2^32, as the integer items hold them.
uint32_t Whole(const TkvCADExtendedData* D, int32_t I) {
  if (D->GetDataType(I) == edtInt64) return uint32_t(D->GetDataInt64(I));
  if (D->GetDataType(I) == edtInt) return uint32_t(D->GetDataInt(I));
  const double V = Number(D, I);
  return std::isfinite(V) && std::fabs(V) < 4294967296.0 ? uint32_t(int64_t(V)) : 0;
}

} // namespace

void TkvSVGContainer::WriteKey(TkvCADExtendedData* AData, int16_t AKey) {
  Key(AData, AKey);
}

double TkvSVGContainer::ItemNumber(const TkvCADExtendedData* AData, int32_t AIndex) {
  return Number(AData, AIndex);
}

TFPoint TkvSVGContainer::ItemPoint(const TkvCADExtendedData* AData, int32_t AIndex) {
  if (AData->GetDataType(AIndex) == edtF2DPoint) {
    const TF2DPoint P = AData->GetDataPoint2D(AIndex);
    return {P.X, P.Y, 0};
  }
  return AData->GetDataPoint(AIndex);
}

bool TkvSVGContainer::BeginExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  std::string App;
  GetXDataAppName(App);
  AData->AddString(1001, App, 1001);
  AData->AddString(1000, EntityGroupNames[gtSVG], 1000);
  AData->AddString(1002, "{", 1002);
  AData->AddInt(1070, 70, 1071);
  AData->AddInt(1070, GetSVGType(), 1071);
  return true;
}

void TkvSVGContainer::EndExtData(TkvCADExtendedData* AData) {
  if (AData) AData->AddString(1002, "}", 1002);
}

bool TkvSVGContainer::GetExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  const int32_t Before = AData->GetDataCount();
  BeginExtData(AData);
  WriteExtData(AData);
  EndExtData(AData);
  return AData->GetDataCount() > Before;
}

void TkvSVGContainer::WriteExtData(TkvCADExtendedData* AData) {
  auto Byte = [&](int16_t K, uint8_t V) {
    Key(AData, K);
    AData->AddByte(1070, V, 1070);
  };
  auto Int = [&](int16_t K, uint32_t V) {
    Key(AData, K);
    AData->AddInt(1071, int32_t(V), 1071);
  };
  auto Single = [&](int16_t K, float V) {
    Key(AData, K);
    AData->AddSingle(1040, V, 1040);
  };
  auto String = [&](int16_t K, const std::string& V) {
    Key(AData, K);
    AData->AddString(1000, V, 1000);
  };
  if (FID) String(472, *FID);
  Byte(61, FTMatrix ? 1 : 0);
  if (FTMatrix) {
    const TFPoint* Rows[] = {&FTMatrix->EX, &FTMatrix->EY, &FTMatrix->EZ, &FTMatrix->E0};
    for (int16_t I = 0; I < 4; ++I) {
      Key(AData, int16_t(10 + I));
      AData->AddPoint(1010, *Rows[I], 1010);
    }
  }
  const TkvFillColor Fill = GetFillColor();
  Byte(62, Fill.IsStyle ? 1 : 0);
  if (!Fill.IsStyle) Int(440, Fill.Color);
  Byte(63, GetFillRule());
  Byte(64, GetFontVariant());
  Byte(65, GetFontStretch());
  Byte(66, GetTextAnchor());
  Byte(67, GetTextDecoration());
  Byte(68, GetStrokeLineCap());
  Byte(69, GetStrokeLineJoin());
  Byte(60, GetDisplay());
  Byte(71, GetEntVis());
  Int(441, GetStrokeColor());
  Int(442, uint32_t(FontStylesToInt(GetFontStyles())));
  Single(120, GetFillOpacity());
  Single(121, GetFontWeight());
  Single(122, GetFontSize());
  Single(123, GetStrokeWidth());
  Single(124, GetStrokeMiterlimit());
  Single(125, GetStrokeOpacity());
  Single(126, GetOpacity());
  Single(127, GetStrokeDashOffset());
  String(470, GetFontName());
  if (TkvDXFLineType* L = GetStrokeDashArray()) String(471, L->GetName());
}

void TkvSVGContainer::SetExtData(TkvCADExtendedData* AData) {
  if (!AData) return;
  FID.reset();
  TFMatrix Matrix;
  TkvFillColor Fill = TkvFillColor::OfColor(0);
  bool HasMatrix = false;
  const bool UseCode = AData->GetUseCode();
  AData->SetUseCode(false);
  for (int32_t I = 0; I < AData->GetDataCount(); ++I) {
    const int32_t Code = AData->GetDataCode(I);
    auto B = [&] { return uint8_t(Whole(AData, I)); };
    auto F = [&] { return float(Number(AData, I)); };
    switch (Code) {
    case 10:
    case 11:
    case 12:
    case 13: {
      TFPoint* Rows[] = {&Matrix.EX, &Matrix.EY, &Matrix.EZ, &Matrix.E0};
      *Rows[Code - 10] = ItemPoint(AData, I);
      break;
    }
    case 61:
      HasMatrix = Whole(AData, I) == 1;
      break;
    case 62:
      Fill.IsStyle = Whole(AData, I) == 1;
      break;
    case 440:
    case 443:
      Fill.Color = Whole(AData, I);
      break;
    case 60:
      SetDisplay(B());
      break;
    case 63:
      SetFillRule(B());
      break;
    case 64:
      SetFontVariant(B());
      break;
    case 65:
      SetFontStretch(B());
      break;
    case 66:
      SetTextAnchor(B());
      break;
    case 67:
      SetTextDecoration(B());
      break;
    case 68:
      SetStrokeLineCap(B());
      break;
    case 69:
      SetStrokeLineJoin(B());
      break;
    case 71:
      SetEntVis(B());
      break;
    case 441:
      SetStrokeColor(Whole(AData, I));
      break;
    case 442:
      SetFontStyles(IntToFontStyles(int32_t(Whole(AData, I))));
      break;
    case 120:
      SetFillOpacity(F());
      break;
    case 121:
      SetFontWeight(F());
      break;
    case 122:
      SetFontSize(F());
      break;
    case 123:
      SetStrokeWidth(F());
      break;
    case 124:
      SetStrokeMiterlimit(F());
      break;
    case 125:
      SetStrokeOpacity(F());
      break;
    case 126:
      SetOpacity(F());
      break;
    case 127:
      SetStrokeDashOffset(F());
      break;
    case 470:
      SetFontName(AData->GetDataString(I));
      break;
    case 471:
      if (TkvDXFConverter* C = GetConverter())
        SetStrokeDashArray(C->LTypeByName(AData->GetDataString(I)));
      break;
    case 472:
      SetID(AData->GetDataString(I));
      break;
    default:
      ReadExtData(Code, AData, I);
    }
  }
  AData->SetUseCode(UseCode);
  // A style flag read back carries no style: the fill is a plain black one.
  if (Fill.IsStyle) Fill = TkvFillColor::OfColor(0);
  SetFillColor(Fill);
  SetTransformMatrix(HasMatrix ? Matrix : TFMatrix{});
}
