/*
 * Binds an entity to its document, layer and line type, and keeps its colour, line-type scale and
 * substitute group. Layer and line type may first be placeholders (link objects); ResolveLinks
 * swaps them for table entries, and until then GetLayer and GetLineType answer nullptr while the
 * Ref getters show the placeholder. Each level calls its parent's version first, and the line
 * type's teardown relies on that order. Rarely used values go to a block made on demand, so
 * setters avoid creating it for a default value.
 */
#include "model/DXFObjectEntity.h"

#include <cmath>
#include <utility>

#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"

// ---- TkvDXFObjectEntity ----

KV_ENTITY_CLASS_IMPL(TkvDXFObjectEntity, TkvDXFEntity)

TkvDXFObjectEntity::TkvDXFObjectEntity() = default;

TkvDXFObjectEntity::~TkvDXFObjectEntity() {
  // Free runs ClearGroup first; this only covers a group left by a failed construction.
  if (FExtra && FExtra->Group) FExtra->Group->Free();
}

TkvEntityExtra& TkvDXFObjectEntity::MakeExtra() {
  if (!FExtra) FExtra = std::make_unique<TkvEntityExtra>();
  return *FExtra;
}

// The entity's own binding wins; the inherited lookup is asked only while FConverter is null.
TkvDXFConverter* TkvDXFObjectEntity::GetConverter() const {
  return FConverter ? FConverter : TkvDXFEntity::GetConverter();
}

// Detaches the group before emptying it, so a nested call finds no group and returns. Members are
// freed only when IsGroupOwner says so; otherwise just the group itself goes.
void TkvDXFObjectEntity::ClearGroup() {
  if (!FExtra || !FExtra->Group) return;
  TkvDXFGroup* G = std::exchange(FExtra->Group, nullptr);
  std::vector<TkvDXFEntity*> Members;
  if (IsGroupOwner())
    for (TkvDXFEntity* E : *G)
      Members.push_back(E);
  // The members were copied out first because the group can no longer list them once it is
  // cleared.
  G->Clear(false);
  for (TkvDXFEntity* E : Members)
    E->Free();
  G->Free();
}

// False means either that no group is needed, where an existing group stays untouched, or that
// FillGroup found nothing to add.
bool TkvDXFObjectEntity::CreateGroup(TkvDXFConverter* AConverter) {
  if (!IsGroupNeeded()) return false;
  ClearGroup();
  MakeExtra().Group = NewEntity<TkvDXFGroup>();
  return FillGroup(AConverter);
}

// A group that already has members is left as it is, so repeated calls add no duplicates.
bool TkvDXFObjectEntity::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Group = GetGroup();
  if (!Group) return false;
  if (Group->GetCount() > 0) return true;
  for (int32_t I = 0, N = GetCount(); I < N; ++I) {
    TkvDXFEntity* E = GetEntity(I);
    // An entity that requires a handle but still has 0 is left out, as are null entries and those
    // of type ceEntity.
    if (E && E->GetEntType() != ceEntity && (E->GetHandle() != 0 || !E->IsHandleRequired()))
      Group->AddUnowned(E);
  }
  return Group->GetCount() > 0;
}

TkvDXFEntity* TkvDXFObjectEntity::GetLayerRef() const {
  return FLayer.Get();
}

// The static cast relies on SetLayer, which lets in only placeholders, null and what EntityCast
// takes for a layer.
TkvDXFLayer* TkvDXFObjectEntity::GetLayer() const {
  TkvDXFEntity* E = GetLayerRef();
  return E && !E->IsLinkObject() ? static_cast<TkvDXFLayer*>(E) : nullptr;
}

// An entity of the wrong class is ignored and the old layer stays; null clears the layer.
void TkvDXFObjectEntity::SetLayer(TkvDXFEntity* Value) {
  if (FOwnedDataFreed) return;
  if (Value && !Value->IsLinkObject() && !EntityCast<TkvDXFLayer>(Value)) return;
  FLayer.Set(Value);
}

void TkvDXFObjectEntity::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  FLayer.Set(nullptr);
}

void TkvDXFObjectEntity::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  // Set before the layer is dropped, so that SetLayer takes no new one from here on.
  FOwnedDataFreed = true;
  FLayer.Set(nullptr);
}

void TkvDXFObjectEntity::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFEntity::ResolveLinks(AConverter);
  SetConverter(AConverter);
  TkvDXFEntity* Ref = GetLayerRef();
  // Without a document the placeholder stays, to be resolved by a later call.
  if (!Ref || !Ref->IsLinkObject() || !AConverter) return;
  TkvLinkObject* Link = Ref->AsLinkObject();
  TkvDXFGroup* Layers = kvDoc::GetSection(AConverter, csLayers);
  TkvDXFEntity* Found = Layers ? Link->GetObject(Layers) : nullptr;
  if (!Found) {
    // A link that is not by name falls back to layer "0"; one by name is left to LayerByName,
    // which gets the wanted name.
    if (Link->GetLinkType() != lodtName)
      Found = Layers ? Layers->FindEntByName("0") : nullptr;
    else
      Found = kvDoc::LayerByName(AConverter, Link->GetName());
  }
  SetLayer(Found);
}

// Leaves the old document's generated list before joining the new one's. Only an entity that
// requires a handle and still has 0 is entered there.
void TkvDXFObjectEntity::SetConverter(TkvDXFConverter* AConverter) {
  if (AConverter == FConverter) return;
  if (FConverter) kvDoc::RemoveFromGeneratedList(FConverter, this);
  FConverter = AConverter;
  if (AConverter && IsHandleRequired() && FHandle == 0) kvDoc::AddToGeneratedList(AConverter, this);
}

void TkvDXFObjectEntity::SetOwner(TkvDXFEntity* AOwner) {
  SetConverter(AOwner ? AOwner->GetConverter() : nullptr);
}

void TkvDXFObjectEntity::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFObjectEntity*>(Source)) {
    FInternalFlags = S->FInternalFlags;
    // Copies the reference, not GetLayer, so an unresolved placeholder carries over too.
    SetLayer(S->GetLayerRef());
    FFlag = S->FFlag;
    FPenStyle = S->FPenStyle;
  }
}

// ---- TkvDXFObjectEntityColor ----

KV_ENTITY_CLASS_IMPL(TkvDXFObjectEntityColor, TkvDXFObjectEntity)

void TkvDXFObjectEntityColor::SetColorCAD(const TkvColorCAD& Value) {
  FColor = Value.Color;
  FColorActive = Value.Active;
  if (!Value.AlbumString.empty())
    MakeExtra().ColorAlbum = Value.AlbumString;
  else if (TkvEntityExtra* X = Extra())
    X->ColorAlbum.clear();
}

void TkvDXFObjectEntityColor::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntity::AssignEntity(Source);
  // The qualified call bypasses overrides in descendants; the source's colour is still read
  // virtually.
  if (dynamic_cast<const TkvDXFObjectEntityColor*>(Source))
    TkvDXFObjectEntityColor::SetColorCAD(Source->GetColorCAD());
}

// ---- TkvDXFPenEntity ----

KV_ENTITY_CLASS_IMPL(TkvDXFPenEntity, TkvDXFObjectEntityColor)

void TkvDXFPenEntity::SetLineTypeScale(double Value) {
  // The sign is dropped: -0.5 is stored as 0.5. A scale of 1 creates no extra block and only
  // resets one that exists.
  const double Scale = std::abs(Value);
  if (Scale != 1.0)
    MakeExtra().LineTypeScale = Scale;
  else if (TkvEntityExtra* X = Extra())
    X->LineTypeScale = Scale;
}

// False only when there are lines, the IsSolid hook is set and it reports them as not solid.
bool TkvDXFPenEntity::IsOnePixelOptimisationValid() const {
  TkvLines* L = GetLines();
  return !(L && LinesHooks.IsSolid && !LinesHooks.IsSolid(L));
}

void TkvDXFPenEntity::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntityColor::AssignEntity(Source);
}

// ---- TkvDXFObjectEntityLineType ----

KV_ENTITY_CLASS_IMPL(TkvDXFObjectEntityLineType, TkvDXFPenEntity)

TkvDXFObjectEntityLineType::TkvDXFObjectEntityLineType() = default;

TkvDXFObjectEntityLineType::~TkvDXFObjectEntityLineType() = default;

TkvDXFEntity* TkvDXFObjectEntityLineType::GetLineTypeRef() const {
  return FLineType.Get();
}

TkvDXFLineType* TkvDXFObjectEntityLineType::GetLineType() const {
  TkvDXFEntity* E = GetLineTypeRef();
  return E && !E->IsLinkObject() ? static_cast<TkvDXFLineType*>(E) : nullptr;
}

void TkvDXFObjectEntityLineType::SetLineType(TkvDXFEntity* Value) {
  if (OwnedDataFreed()) return;
  if (Value && !Value->IsLinkObject() && !EntityCast<TkvDXFLineType>(Value)) return;
  FLineType.Set(Value);
}

// A line type of its own comes first, unless it is named BYLAYER or is still a placeholder; then
// the layer's lines, then the default ones.
TkvLines* TkvDXFObjectEntityLineType::GetLines() const {
  TkvDXFLineType* LT = GetLineType();
  if (LT && LT->NameView() != "BYLAYER") return LT->GetLines();
  if (TkvDXFLayer* L = GetLayer()) return L->GetLines();
  return GetDefaultLines();
}

void TkvDXFObjectEntityLineType::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenEntity::Loaded(AConverter);
  // A placeholder counts as set here, so it is not overwritten before ResolveLinks has looked it
  // up.
  if (!GetLineTypeRef() && AConverter) SetLineType(kvDoc::LTypeByName(AConverter, "BYLAYER"));
}

void TkvDXFObjectEntityLineType::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFPenEntity::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetLineTypeRef();
  if (!Ref || !Ref->IsLinkObject()) return;
  TkvDXFGroup* LTypes = AConverter ? kvDoc::GetSection(AConverter, csLTypes) : nullptr;
  // Unlike the layer, a missing document or table clears the placeholder; GetLines then goes on to
  // the layer.
  SetLineType(LTypes ? Ref->AsLinkObject()->GetObject(LTypes) : nullptr);
}

void TkvDXFObjectEntityLineType::ReleaseLinks() {
  TkvDXFPenEntity::ReleaseLinks();
  FLineType.Set(nullptr);
}

void TkvDXFObjectEntityLineType::FreeOwnedData() {
  TkvDXFPenEntity::FreeOwnedData();
  // Cleared directly: the inherited call has already set the freed flag, and SetLineType would
  // return without doing anything.
  FLineType.Set(nullptr);
}

void TkvDXFObjectEntityLineType::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFObjectEntityLineType*>(Source))
    SetLineType(S->GetLineTypeRef());
}
