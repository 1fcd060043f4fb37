#include "model/DXFObjectEntity.h"

#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"

// ---- TkvDXFObjectEntity ----

KV_ENTITY_CLASS_IMPL(TkvDXFObjectEntity, TkvDXFEntity)

TkvDXFObjectEntity::TkvDXFObjectEntity() = default;

TkvDXFObjectEntity::~TkvDXFObjectEntity() {
  // Free runs ClearGroup first; this only covers a group left by a failed construction.
  if (FGroup) FGroup->Free();
}

TkvDXFConverter* TkvDXFObjectEntity::GetConverter() const {
  return FConverter ? FConverter : TkvDXFEntity::GetConverter();
}

void TkvDXFObjectEntity::ClearGroup() {
  if (!FGroup) return;
  TkvDXFGroup* G = FGroup;
  FGroup = nullptr;
  std::vector<TkvDXFEntity*> Members;
  if (IsGroupOwner())
    for (TkvDXFEntity* E : *G)
      Members.push_back(E);
  G->Clear(false);
  for (TkvDXFEntity* E : Members)
    E->Free();
  G->Free();
}

bool TkvDXFObjectEntity::CreateGroup(TkvDXFConverter* AConverter) {
  if (!IsGroupNeeded()) return false;
  ClearGroup();
  FGroup = NewEntity<TkvDXFGroup>();
  return FillGroup(AConverter);
}

bool TkvDXFObjectEntity::FillGroup(TkvDXFConverter* AConverter) {
  if (!FGroup) return false;
  if (FGroup->GetCount() > 0) return true;
  for (int32_t I = 0, N = GetCount(); I < N; ++I) {
    TkvDXFEntity* E = GetEntity(I);
    if (E && E->GetEntType() != ceEntity && (E->GetHandle() != 0 || !E->IsHandleRequired()))
      FGroup->AddUnowned(E);
  }
  return FGroup->GetCount() > 0;
}

TkvDXFEntity* TkvDXFObjectEntity::GetLayerRef() const {
  return FLayerItem ? FLayerItem->GetItem() : nullptr;
}

TkvDXFLayer* TkvDXFObjectEntity::GetLayer() const {
  TkvDXFEntity* E = GetLayerRef();
  return E && !E->IsLinkObject() ? static_cast<TkvDXFLayer*>(E) : nullptr;
}

void TkvDXFObjectEntity::SetLayer(TkvDXFEntity* Value) {
  if (!FLayerItem) return;
  if (Value && !Value->IsLinkObject() && !EntityCast<TkvDXFLayer>(Value)) return;
  FLayerItem->SetItem(Value);
}

void TkvDXFObjectEntity::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  if (FLayerItem) FLayerItem->SetItem(nullptr);
}

void TkvDXFObjectEntity::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  FLayerItem.reset();
}

void TkvDXFObjectEntity::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFEntity::ResolveLinks(AConverter);
  SetConverter(AConverter);
  TkvDXFEntity* Ref = GetLayerRef();
  if (!Ref || !Ref->IsLinkObject() || !AConverter) return;
  TkvLinkObject* Link = Ref->AsLinkObject();
  TkvDXFGroup* Layers = kvDoc::GetSection(AConverter, csLayers);
  TkvDXFEntity* Found = Layers ? Link->GetObject(Layers) : nullptr;
  if (!Found) {
    if (Link->GetLinkType() != lodtName)
      Found = Layers ? Layers->FindEntByName("0") : nullptr;
    else
      Found = kvDoc::LayerByName(AConverter, Link->GetName());
  }
  SetLayer(Found);
}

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
    SetLayer(S->GetLayerRef());
    FFlag = S->FFlag;
    FPenStyle = S->FPenStyle;
  }
}

// ---- TkvDXFObjectEntityColor ----

KV_ENTITY_CLASS_IMPL(TkvDXFObjectEntityColor, TkvDXFObjectEntity)

TkvDXFObjectEntityColor::TkvDXFObjectEntityColor() {
  FColor.Color = 256;
}

void TkvDXFObjectEntityColor::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntity::AssignEntity(Source);
  if (dynamic_cast<const TkvDXFObjectEntityColor*>(Source)) FColor = Source->GetColorCAD();
}

// ---- TkvDXFPenEntity ----

KV_ENTITY_CLASS_IMPL(TkvDXFPenEntity, TkvDXFObjectEntityColor)

void TkvDXFPenEntity::SetLineTypeScale(double Value) {
  FLineTypeScale = std::abs(Value);
}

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
  return FLineTypeItem ? FLineTypeItem->GetItem() : nullptr;
}

TkvDXFLineType* TkvDXFObjectEntityLineType::GetLineType() const {
  TkvDXFEntity* E = GetLineTypeRef();
  return E && !E->IsLinkObject() ? static_cast<TkvDXFLineType*>(E) : nullptr;
}

void TkvDXFObjectEntityLineType::SetLineType(TkvDXFEntity* Value) {
  if (!FLineTypeItem) return;
  if (Value && !Value->IsLinkObject() && !EntityCast<TkvDXFLineType>(Value)) return;
  FLineTypeItem->SetItem(Value);
}

TkvLines* TkvDXFObjectEntityLineType::GetLines() const {
  TkvDXFLineType* LT = GetLineType();
  if (LT && LT->NameView() != "BYLAYER") return LT->GetLines();
  if (TkvDXFLayer* L = GetLayer()) return L->GetLines();
  return GetDefaultLines();
}

void TkvDXFObjectEntityLineType::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenEntity::Loaded(AConverter);
  if (!GetLineTypeRef() && AConverter) SetLineType(kvDoc::LTypeByName(AConverter, "BYLAYER"));
}

void TkvDXFObjectEntityLineType::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFPenEntity::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetLineTypeRef();
  if (!Ref || !Ref->IsLinkObject()) return;
  TkvDXFGroup* LTypes = AConverter ? kvDoc::GetSection(AConverter, csLTypes) : nullptr;
  SetLineType(LTypes ? Ref->AsLinkObject()->GetObject(LTypes) : nullptr);
}

void TkvDXFObjectEntityLineType::ReleaseLinks() {
  TkvDXFPenEntity::ReleaseLinks();
  if (FLineTypeItem) FLineTypeItem->SetItem(nullptr);
}

void TkvDXFObjectEntityLineType::FreeOwnedData() {
  TkvDXFPenEntity::FreeOwnedData();
  FLineTypeItem.reset();
}

void TkvDXFObjectEntityLineType::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFObjectEntityLineType*>(Source))
    SetLineType(S->GetLineTypeRef());
}
