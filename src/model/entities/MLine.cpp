/*
 * Turns a vertex path and a style into geometry the insert base class can draw. Loaded empties the
 * private block, has BuildElement add polylines for each style element, and lets BuildFill put a
 * polygon ahead of them when the style asks for one. Element number E of the style reads list
 * number E of every vertex, so the two orders must agree. Links may be placeholders at first, and
 * ResolveLinks has to replace the style's before Loaded, which builds nothing without a real
 * style. Vertices and style elements sit in owning lists of raw pointers; the style itself is only
 * referenced.
 */
#include "model/entities/MLine.h"

#include <algorithm>
#include <utility>

#include "foundation/Properties.h"
#include "foundation/kvColors.h"
#include "foundation/kvListsBase.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Polyline.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/Exception.h"

KV_ENTITY_CLASS_IMPL(TkvMLineEntry, TkvDXFEntity)
KV_ENTITY_CLASS_IMPL(TkvMLineStyle, TkvDXFCustomColor)
KV_ENTITY_CLASS_IMPL(TkvMVertex, TkvDXFEntity)
KV_ENTITY_CLASS_IMPL(TkvCADMLine, TkvDXFInsert)

namespace {

// The target of a placeholder among AOwner's children; nullptr when it names nothing there.
TkvDXFEntity* Resolve(TkvDXFEntity* ALink, TkvDXFGroup* AOwner) {
  if (!AOwner) return nullptr;
  try {
    return ALink->AsLinkObject()->GetObject(AOwner);
  } catch (const EListError&) {
    return nullptr; // an index beyond the table
  }
}

// Callers index the vector straight after this check, so they rely on ListIndexError not
// returning.
void CheckLineIndex(int32_t AIndex, size_t ACount) {
  if (AIndex < 0 || size_t(AIndex) >= ACount) ListIndexError(AIndex);
}

// Frees the owned entities of a list from the last down, reporting each to AOwner.
template <class T> void FreeAll(std::vector<T*>& AList, TkvDXFEntity* AOwner, bool ADoFree) {
  while (!AList.empty()) {
    // The entity leaves the list before the notification and before it is freed, so code reached
    // from either finds no dying entry there. A null AOwner skips the notifications, as the
    // FreeOwnedData methods want; without ADoFree the entities live on and are no longer owned
    // here.
    T* E = AList.back();
    AList.pop_back();
    if (AOwner) AOwner->ChildNotify(E, lnDeleted);
    if (ADoFree) E->Free();
  }
}

// D counts in lengths of V, which is not normalised here: from (1, 0, 0), D = 2 along (0, 1, 0)
// gives (1, 2, 0), but along (0, 3, 0) it gives (1, 6, 0).
TFPoint Along(const TFPoint& P, double D, const TFPoint& V) {
  return {P.X + D * V.X, P.Y + D * V.Y, P.Z + D * V.Z};
}

} // namespace

// ---- TkvMLineEntry ----

TkvMLineEntry::TkvMLineEntry() : FLineTypeItem(std::make_unique<TkvTableItem>()) {}
TkvMLineEntry::~TkvMLineEntry() = default;

TkvDXFEntity* TkvMLineEntry::GetLineTypeRef() const {
  return FLineTypeItem ? FLineTypeItem->GetItem() : nullptr;
}

TkvDXFLineType* TkvMLineEntry::GetLineType() const {
  return dynamic_cast<TkvDXFLineType*>(GetLineTypeRef());
}

void TkvMLineEntry::SetLineType(TkvDXFEntity* Value) {
  if (!FLineTypeItem) return;
  if (Value && !Value->IsLinkObject() && !dynamic_cast<TkvDXFLineType*>(Value)) return;
  FLineTypeItem->SetItem(Value);
}

void TkvMLineEntry::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  if (FLineTypeItem) FLineTypeItem->SetItem(nullptr);
}

void TkvMLineEntry::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  // Unlike ReleaseLinks, which empties the item but keeps it for a later link, this destroys it.
  // From here on GetLineTypeRef gives nullptr and SetLineType does nothing, hence their null
  // checks.
  FLineTypeItem.reset();
}

void TkvMLineEntry::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFEntity::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetLineTypeRef();
  // A placeholder that names nothing is cleared to nullptr. One that leads to something other than
  // a line type stays, because SetLineType ignores such a value.
  if (Ref && Ref->IsLinkObject())
    SetLineType(Resolve(Ref, kvDoc::GetSection(AConverter, csLTypes)));
}

void TkvMLineEntry::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  auto S = dynamic_cast<const TkvMLineEntry*>(Source);
  if (!S || S == this) return;
  FColor = S->FColor;
  FOffset = S->FOffset;
  // The reference is copied, not the resolved line type, so a copy made before link resolution
  // keeps the placeholder and can resolve it itself.
  SetLineType(S->GetLineTypeRef());
}

// ---- TkvMLineStyle ----

TkvMLineStyle::TkvMLineStyle() = default;
TkvMLineStyle::~TkvMLineStyle() = default;

TkvMLineEntry* TkvMLineStyle::GetEntry(int32_t AIndex) const {
  CheckLineIndex(AIndex, FEntries.size());
  return FEntries[size_t(AIndex)];
}

TkvMLineEntry* TkvMLineStyle::NewEntry(double AOffset, const TkvColorCAD& AColor,
                                       TkvDXFEntity* ALType) {
  auto E = MakeEntity<TkvMLineEntry>();
  E->SetOffset(AOffset);
  E->SetColorCAD(AColor);
  E->SetLineType(ALType);
  return AddChild(this, std::move(E));
}

bool TkvMLineStyle::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  auto* E = dynamic_cast<TkvMLineEntry*>(AEntity.get());
  // An index equal to the size appends. On refusal AEntity still owns the entity; it lets go only
  // after the insertion has succeeded, so an exception there leaks nothing.
  if (!E || AIndex < 0 || size_t(AIndex) > FEntries.size()) return false;
  FEntries.insert(FEntries.begin() + AIndex, E);
  AEntity.release();
  ChildNotify(E, lnAdded);
  return true;
}

void TkvMLineStyle::Clear(bool ADoFree) {
  TkvDXFCustomColor::Clear(ADoFree);
  FreeAll(FEntries, this, ADoFree);
}

void TkvMLineStyle::FreeOwnedData() {
  TkvDXFCustomColor::FreeOwnedData();
  FreeAll(FEntries, nullptr, true);
}

void TkvMLineStyle::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomColor::AssignEntity(Source);
  auto S = dynamic_cast<const TkvMLineStyle*>(Source);
  // Assigning a style to itself must stop here: Clear would free the very elements the loop is
  // about to copy.
  if (!S || S == this) return;
  SetFlags(S->GetFlags());
  Clear(true);
  for (const TkvMLineEntry* E : S->FEntries)
    NewEntry(E->GetOffset(), E->GetColorCAD(), E->GetLineTypeRef());
}

// ---- TkvMVertex ----

void TkvMVertex::NewList() {
  // A list is padded only when the next one starts or Complete is called. NewList, NewList, Add(3)
  // leaves {0, 0} and {3}; a closing Complete makes the latter {3, 0}.
  Complete();
  FParams.emplace_back();
}

void TkvMVertex::Add(float Value) {
  if (FParams.empty()) FParams.emplace_back();
  FParams.back().push_back(Value);
}

void TkvMVertex::Complete() {
  if (!FParams.empty() && FParams.back().size() < 2) FParams.back().resize(2, 0.0f);
}

int32_t TkvMVertex::GetPCount(int32_t AIndex) const {
  CheckLineIndex(AIndex, FParams.size());
  return int32_t(FParams[size_t(AIndex)].size());
}

float TkvMVertex::GetParam(int32_t AList, int32_t AIndex) const {
  CheckLineIndex(AList, FParams.size());
  const auto& L = FParams[size_t(AList)];
  CheckLineIndex(AIndex, L.size());
  return L[size_t(AIndex)];
}

void TkvMVertex::SetParam(int32_t AList, int32_t AIndex, float Value) {
  CheckLineIndex(AList, FParams.size());
  auto& L = FParams[size_t(AList)];
  CheckLineIndex(AIndex, L.size());
  L[size_t(AIndex)] = Value;
}

void TkvMVertex::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  FParams.clear();
}

void TkvMVertex::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  // Swapping with an empty vector gives the memory back, where the clear in ReleaseLinks may keep
  // the capacity.
  std::vector<std::vector<float>>().swap(FParams);
}

void TkvMVertex::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  auto S = dynamic_cast<const TkvMVertex*>(Source);
  if (!S || S == this) return;
  FPoint = S->FPoint;
  FMiter = S->FMiter;
  FDirection = S->FDirection;
  FParams = S->FParams;
}

// ---- TkvCADMLine ----

TkvCADMLine::TkvCADMLine() = default;
TkvCADMLine::~TkvCADMLine() = default;

void TkvCADMLine::Init() {
  TkvDXFInsert::Init();
  SetLineTypeScale(1.0);
  FStartPoint = {};
  // SetBlockRecord accepts only the record of FPrivateBlock, so the member is filled before the
  // block is referenced.
  FPrivateBlock = NewEntity<TkvDXFBlock>();
  SetBlock(FPrivateBlock);
}

TkvMLineStyle* TkvCADMLine::GetStyle() const {
  return dynamic_cast<TkvMLineStyle*>(FStyle);
}

void TkvCADMLine::SetStyle(TkvDXFEntity* Value) {
  // A value of the wrong class clears the style, whereas an element's SetLineType would keep the
  // old link.
  FStyle =
      Value && (Value->IsLinkObject() || dynamic_cast<TkvMLineStyle*>(Value)) ? Value : nullptr;
}

void TkvCADMLine::SetColorCAD(const TkvColorCAD& Value) {
  TkvDXFInsert::SetColorCAD(Value);
  FColorGiven = true;
}

void TkvCADMLine::SetBlockRecord(TkvDXFEntity* Value) {
  // Only the private block: a copy or a reader must not point the multiline elsewhere, since
  // every load rebuilds the block it references.
  if (!Value || (FPrivateBlock && Value == FPrivateBlock->GetBlockRecord()))
    TkvDXFInsert::SetBlockRecord(Value);
}

TkvMVertex* TkvCADMLine::GetItem(int32_t AIndex) const {
  CheckLineIndex(AIndex, FItems.size());
  return FItems[size_t(AIndex)];
}

void TkvCADMLine::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  auto* V = dynamic_cast<TkvMVertex*>(AEntity);
  CheckLineIndex(AIndex, FItems.size());
  // The index is checked even when AEntity is no vertex. The vertex replaced is taken off the list
  // but not freed, so a caller that must dispose of it has to fetch it first.
  if (!V || FItems[size_t(AIndex)] == V) return;
  ChildNotify(FItems[size_t(AIndex)], lnDeleted);
  FItems[size_t(AIndex)] = V;
  ChildNotify(V, lnAdded);
}

int32_t TkvCADMLine::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  auto It = std::find(FItems.begin(), FItems.end(), AEntity);
  return It == FItems.end() ? -1 : int32_t(It - FItems.begin());
}

// The vertex passes to the caller unfreed. A bad index gives nullptr here, not the list index
// error of GetItem.
TkvDXFEntity* TkvCADMLine::DeleteEntity(int32_t AIndex) {
  if (AIndex < 0 || size_t(AIndex) >= FItems.size()) return nullptr;
  TkvMVertex* V = FItems[size_t(AIndex)];
  FItems.erase(FItems.begin() + AIndex);
  ChildNotify(V, lnDeleted);
  return V;
}

bool TkvCADMLine::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  auto* V = dynamic_cast<TkvMVertex*>(AEntity.get());
  if (!V || AIndex < 0 || size_t(AIndex) > FItems.size()) return false;
  FItems.insert(FItems.begin() + AIndex, V);
  AEntity.release();
  ChildNotify(V, lnAdded);
  return true;
}

void TkvCADMLine::Clear(bool ADoFree) {
  TkvDXFInsert::Clear(ADoFree);
  FreeAll(FItems, this, ADoFree);
}

void TkvCADMLine::AssignAttribs(const TkvDXFInsert* ASource) {
  TkvDXFInsert::AssignAttribs(ASource);
  auto S = dynamic_cast<const TkvCADMLine*>(ASource);
  // Copying from itself would append to FItems while the loop walks it, which invalidates the
  // iterators.
  if (!S || S == this) return;
  for (const TkvMVertex* V : S->FItems) {
    TkvEntityPtr<> Copy(V->GetClass().Create());
    Copy->AssignEntity(V);
    AddEntity(std::move(Copy));
  }
}

void TkvCADMLine::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFInsert::AssignEntity(Source);
  auto S = dynamic_cast<const TkvCADMLine*>(Source);
  if (!S || S == this) return;
  FStyle = S->FStyle;
  FFlags = S->FFlags;
  FJustify = S->FJustify;
  // Copied after the base assignment, so the source's flag wins even if a colour set on the way
  // raised it.
  FColorGiven = S->FColorGiven;
}

void TkvCADMLine::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFInsert::ResolveLinks(AConverter);
  if (FStyle && FStyle->IsLinkObject())
    SetStyle(Resolve(FStyle, kvDoc::GetSection(AConverter, csMLineStyles)));
}

void TkvCADMLine::ReleaseLinks() {
  TkvDXFInsert::ReleaseLinks();
  FStyle = nullptr;
}

void TkvCADMLine::FreeOwnedData() {
  // The reference to the block goes first and the block itself last, so the insert never points at
  // a freed block. The exchange clears the member before Free runs.
  TkvDXFInsert::SetBlockRecord(nullptr);
  TkvDXFInsert::FreeOwnedData();
  FreeAll(FItems, nullptr, true);
  if (FPrivateBlock) std::exchange(FPrivateBlock, nullptr)->Free();
}

void TkvCADMLine::BuildElement(TkvDXFConverter* AConverter, int32_t AElement,
                               const TkvMLineEntry* AEntry) {
  TkvDXFPolyline* Poly = nullptr;
  auto Start = [&] {
    auto P = MakeEntity<TkvDXFPolyline>();
    P->SetColorCAD(AEntry->GetColorCAD());
    P->SetLineType(AEntry->GetLineTypeRef());
    P->SetLayer(GetLayerRef());
    P->SetExtrusion(GetExtrusion());
    P->SetLineTypeScale(GetLineTypeScale());
    P->SetLineWeight(GetLineWeight());
    P->SetClosed((FFlags & cClosed) != 0);
    P->SetIsPLinegen(true);
    P->SetPolyline3D(true);
    Poly = AddChild(FPrivateBlock, std::move(P));
  };
  Start();
  for (const TkvMVertex* V : FItems) {
    // A vertex that holds no list for this element adds nothing to it.
    if (AElement >= V->ParamsCount() || V->GetPCount(AElement) == 0) continue;
    // The index of the last item, not the count: a list holding only the miter distance gives 0
    // and adds no point.
    const int32_t M = V->GetPCount(AElement) - 1;
    const TFPoint B = Along(V->GetPoint(), V->GetParam(AElement, 0), V->GetMiter());
    // For {0.5, 0, 10, 12, 20} the base lies 0.5 along the miter and M is 4. Points at 0 and 10
    // end one polyline, 12 and 20 go to the next. No break follows the last item, so that polyline
    // runs on to the coming vertex. A plain {0.5, 0} adds one point, and such vertices join into
    // one unbroken line.
    for (int32_t I = 1; I <= M; ++I) {
      AddPolylineVertex(Poly, Along(B, V->GetParam(AElement, I), V->GetDirection()), 0);
      // Items 1 and 2 bound a visible run; the next run starts a new polyline.
      if (I < M && I % 2 == 0) {
        // Loading waits until the polyline has its vertices; Start then points Poly at a new one
        // in the block.
        Poly->BindAndLoad(AConverter);
        Start();
      }
    }
  }
  Poly->BindAndLoad(AConverter);
}

void TkvCADMLine::BuildFill(TkvDXFConverter* AConverter, const TkvMLineStyle* AStyle) {
  auto P = MakeEntity<TkvCADPolyPolygon>();
  P->SetColorCAD(AStyle->GetColorCAD());
  TF2DPointList& Boundary = P->AddBoundary();
  int32_t K = 0;
  for (const TkvMVertex* V : FItems) {
    if (V->ParamsCount() == 0) continue;
    // Hi starts below Lo so that the first distance read sets both. Lists starting with 0.5, 0 and
    // -0.5 end with Hi 0.5 and Lo -0.5, the edges of the band at this vertex.
    double Hi = -1e30, Lo = 1e30;
    for (int32_t L = 0; L < V->ParamsCount(); ++L) {
      if (V->GetPCount(L) == 0) continue;
      Hi = std::max(Hi, double(V->GetParam(L, 0)));
      Lo = std::min(Lo, double(V->GetParam(L, 0)));
    }
    if (Hi < Lo) continue; // only empty lists
    // Along the high side forward, back along the low side.
    const TFPoint H = Along(V->GetPoint(), Hi, V->GetMiter());
    const TFPoint L = Along(V->GetPoint(), Lo, V->GetMiter());
    // Inserting each pair in the middle keeps the outline in order: H0 L0 becomes H0 H1 L1 L0,
    // then H0 H1 H2 L2 L1 L0. Vertices skipped above do not advance K, so no gap arises.
    Boundary.Insert(K, TF2DPoint{H.X, H.Y});
    Boundary.Insert(K + 1, TF2DPoint{L.X, L.Y});
    ++K;
  }
  // Taken before the move empties P, and used only if the block accepted the polygon. Index 0 puts
  // the fill ahead of the polylines, so a walk in order reaches it first.
  TkvCADPolyPolygon* Fill = P.get();
  if (FPrivateBlock->InsertEntity(0, std::move(P))) Fill->BindAndLoad(AConverter);
}

void TkvCADMLine::Loaded(TkvDXFConverter* AConverter) {
  TkvMLineStyle* Style = GetStyle();
  if (!Style || !FPrivateBlock) return;
  // The by-block defaults apply only while no line type is set; with one, the colour stays as it
  // is. The colour goes through the base setter because the override would raise FColorGiven and
  // make this default look like a colour that was read.
  if (!GetLineTypeRef()) {
    if (AConverter) SetLineType(kvDoc::TableItemByName(AConverter, "BYBLOCK", csLTypes));
    if (!FColorGiven) {
      TkvColorCAD ByBlock;
      MakeColorCAD(acIndexColor, 0, ByBlock);
      TkvDXFInsert::SetColorCAD(ByBlock);
    }
  }
  if (!GetBlock()) SetBlock(FPrivateBlock); // links released meanwhile
  // Emptying the block first lets Loaded run again after a change without doubling the lines.
  FPrivateBlock->Clear(true);
  for (int32_t E = 0; E < Style->GetCount(); ++E)
    BuildElement(AConverter, E, Style->GetEntry(E));
  if (Style->GetFlags() & TkvMLineStyle::cFillOn) BuildFill(AConverter, Style);
  // The box is taken once all content is in, and the base class loads last, when the block it
  // references is complete.
  FPrivateBlock->UpdateBox();
  FPrivateBlock->SetIsLoaded(true);
  TkvDXFInsert::Loaded(AConverter);
}

// Call this before a document creates entries in its multiline-style collection, since the class
// set here decides what they are.
void RegisterMLineClasses() {
  SetConvSectionItemClass(csMLineStyles, &TkvMLineStyle::StaticClass());
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  for (const TkvClassInfo* C : {&TkvCADMLine::StaticClassInfo(), &TkvMLineStyle::StaticClassInfo(),
                                &TkvMLineEntry::StaticClassInfo(), &TkvMVertex::StaticClassInfo()})
    Types.AddClass(*C);
}
