/*
 * Names, copies, loads and releases symbol-table entries that are kept alive by counted
 * references. An entry's name holder carries both its owner and its count: the owner adds one, and
 * the holder that drops the last reference frees an entry that has no owner. Placeholders are held
 * uncounted until ResolveLinks swaps them for objects from the document's tables, and a layer's
 * Loaded can correct its line type only after that swap. Line types reach their dash pattern
 * through the shared LinesHooks table and test each hook before calling it.
 */
#include "model/DXFTableItems.h"

#include <utility>

#include "foundation/kvNumberTextEdit.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "platform/Text.h"

// The pointers are null from constant initialization, so hooks registered during static start-up
// are not overwritten later.
TkvLinesHooks LinesHooks;

// Only the steps between no owner and some owner change the count: null to A adds one, A to B
// keeps it, B to null takes one off. Nothing is freed here, even at zero.
void TkvOwneredItem::SetOwner(TkvDXFEntity* Value) {
  if (Value == FOwner) return;
  if (!FOwner) ++FRefCount;
  FOwner = Value;
  if (!Value) --FRefCount;
}

void TkvNamedItem::SetName(const std::string& Value) {
  if (Value == FName) return;
  TkvDXFEntity* O = GetOwner();
  // The owner drops the entry while GetName still answers the old name and adds it back under the
  // new one. Without an owner only the name changes.
  if (O) O->RemoveFromNameIndex(FAncestor);
  FName = Value;
  if (O) O->AddToNameIndex(FAncestor);
}

TkvOwneredItem* TkvTableItem::GetOwneredItem(const TkvDXFEntity* AObject) {
  if (!AObject || AObject->IsLinkObject()) return nullptr;
  return AObject->GetNamedItem();
}

TkvTableItem::~TkvTableItem() {
  ReleaseItem();
}

void TkvTableItem::ReleaseItem() {
  // FItem is cleared before the release, so code that runs while the item is being freed no longer
  // finds it in this holder.
  TkvTableRef::Release(std::exchange(FItem, nullptr));
}

void TkvTableItem::SetItem(TkvDXFEntity* Value) {
  // Setting the same item again must do nothing: releasing first could free the very object that
  // is about to be held.
  if (Value == FItem) return;
  ReleaseItem();
  FItem = Value;
  TkvTableRef::Hold(Value);
}

void TkvTableRef::Hold(TkvDXFEntity* AItem) {
  if (TkvOwneredItem* H = TkvTableItem::GetOwneredItem(AItem)) H->ObjAddRef();
}

// With two holders and no owner, the first release goes from 2 to 1 and keeps the entry; the
// second reaches 0 and frees it. An owned entry survives losing its last holder, since its owner's
// own reference remains.
void TkvTableRef::Release(TkvDXFEntity* AItem) {
  if (TkvOwneredItem* H = TkvTableItem::GetOwneredItem(AItem))
    if (H->ObjRelease() <= 0 && !H->GetOwner()) AItem->Free();
}

void TkvTableRef::Set(TkvDXFEntity* Value) {
  if (Value == FItem) return;
  Release(std::exchange(FItem, nullptr));
  FItem = Value;
  Hold(Value);
}

void TkvStyleItem::SetItem(TkvDXFEntity* Value) {
  if (Value == FItem) return;
  ReleaseItem();
  FItem = Value;
  // The listener finds the new item through GetItem, and runs before that item's reference is
  // counted. Destroying the holder releases the item without a notification.
  if (FNotifyChange) FNotifyChange(this);
  if (TkvOwneredItem* H = GetOwneredItem(Value)) H->ObjAddRef();
}

// ---- TkvDXFOwneredItem ----

KV_ENTITY_CLASS_IMPL(TkvDXFOwneredItem, TkvDXFEntity)

TkvDXFOwneredItem::TkvDXFOwneredItem() : FNamedItem(std::make_unique<TkvNamedItem>(this)) {}

std::string TkvDXFOwneredItem::GetName() const {
  return FNamedItem ? FNamedItem->GetName() : std::string();
}

void TkvDXFOwneredItem::SetName(const std::string& Value) {
  if (FNamedItem) FNamedItem->SetName(Value);
}

std::string TkvDXFOwneredItem::EntName() const {
  std::string N = GetName();
  return N.empty() ? TkvDXFEntity::EntName() : N;
}

TkvDXFEntity* TkvDXFOwneredItem::GetOwner() const {
  return FNamedItem ? FNamedItem->GetOwner() : nullptr;
}

void TkvDXFOwneredItem::SetOwner(TkvDXFEntity* AOwner) {
  if (FNamedItem) FNamedItem->SetOwner(AOwner);
}

void TkvDXFOwneredItem::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  // Gives back the owner's reference in the count; the owner's name index is not touched here.
  SetOwner(nullptr);
}

void TkvDXFOwneredItem::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  // From here on the name reads as empty, renames do nothing, and holders that still point here
  // neither count nor free the entry.
  FNamedItem.reset();
}

void TkvDXFOwneredItem::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  // SetName is virtual, so a copied layer name goes through the layer's check and may raise, and a
  // line type's name is normalized.
  if (dynamic_cast<const TkvDXFOwneredItem*>(Source)) SetName(Source->GetName());
}

// ---- TkvDXFPenTableItem, TkvDXFCustomColor ----

KV_ENTITY_CLASS_IMPL(TkvDXFPenTableItem, TkvDXFOwneredItem)

void TkvDXFPenTableItem::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  // Flags follow the name, so the source's flags replace a frozen bit that a layer's rename has
  // just set.
  if (dynamic_cast<const TkvDXFPenTableItem*>(Source)) FFlags = Source->GetFlags();
}

KV_ENTITY_CLASS_IMPL(TkvDXFCustomColor, TkvDXFPenTableItem)

void TkvDXFCustomColor::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenTableItem::AssignEntity(Source);
  if (dynamic_cast<const TkvDXFCustomColor*>(Source)) FColor = Source->GetColorCAD();
}

// ---- TkvDXFLayer ----

KV_ENTITY_CLASS_IMPL(TkvDXFLayer, TkvDXFCustomColor)

TkvDXFLayer::TkvDXFLayer()
    : FLineTypeItem(std::make_unique<TkvTableItem>()), FIsCheckName(IsCheckNameLayers) {
  TkvColorCAD C;
  C.Color = 7;
  SetColorCAD(C);
}

TkvDXFEntity* TkvDXFLayer::GetLineTypeRef() const {
  return FLineTypeItem ? FLineTypeItem->GetItem() : nullptr;
}

TkvDXFLineType* TkvDXFLayer::GetLineType() const {
  TkvDXFEntity* E = GetLineTypeRef();
  // The static cast relies on SetLineType, which admits nothing but null, placeholders and line
  // types.
  return E && !E->IsLinkObject() ? static_cast<TkvDXFLineType*>(E) : nullptr;
}

void TkvDXFLayer::SetLineType(TkvDXFEntity* Value) {
  if (!FLineTypeItem) return;
  if (Value && !Value->IsLinkObject() && !dynamic_cast<TkvDXFLineType*>(Value)) return;
  FLineTypeItem->SetItem(Value);
}

TkvLines* TkvDXFLayer::GetLines() const {
  if (TkvDXFLineType* LT = GetLineType()) return LT->GetLines();
  return GetDefaultLines();
}

void TkvDXFLayer::SetName(const std::string& Value) {
  // The check comes before the rename, so a refused name leaves the old one in place.
  if (FIsCheckName && !IsValidNameEx(Value, "*|"))
    throw EkvIncorrectNameLayer(std::string(sIncorrectLayerName));
  DoSetName(Value);
}

void TkvDXFLayer::DoSetName(const std::string& Value) {
  TkvDXFCustomColor::SetName(Value);
  if (Value == "*ADSK_CONSTRAINTS") SetFrozen(true);
}

// Sets or clears bits 0x10 and 0x20 together and keeps the rest of the low byte: 0x45 becomes 0x75
// when on, and 0x45 again when off.
void TkvDXFLayer::SetXrefLink(bool Value) {
  int32_t B = Value ? 0x30 : 0;
  SetFlags((GetFlags() & 0xCF) | B);
}

bool TkvDXFLayer::GetIsPlotting() const {
  // The name overrides the stored flag in any letter case; the flag itself is kept and counts
  // again after a rename.
  if (Utf8UpperCase(GetName()) == "DEFPOINTS") return false;
  return FIsPlotting;
}

bool TkvDXFLayer::GetUsed() const {
  TkvNamedItem* H = GetNamedItem();
  return H && H->GetRefCount() > 0;
}

namespace {
// The host block that holds an external-reference entity.
TkvDXFEntity* XRefBlockOf(TkvDXFConverter* AHost, TkvDXFEntity* AXRef) {
  // An external reference without an owner is looked for in the blocks, either as a block's
  // reference or among its entities.
  if (TkvDXFEntity* Owner = AXRef->GetOwner()) return Owner;
  TkvDXFGroup* Blocks = kvDoc::GetSection(AHost, csBlocks);
  if (!Blocks) return nullptr;
  for (int32_t I = 0; I < Blocks->GetCount(); ++I) {
    auto* B = dynamic_cast<TkvDXFBlock*>(Blocks->GetEntity(I));
    if (B && (B->GetXref() == AXRef || B->IndexOfEntity(AXRef) >= 0)) return B;
  }
  return nullptr;
}
} // namespace

// The block comes from the direct host, the layer from the root document. Layer "Walls" attached
// through block "Plan" is looked up as "Plan|Walls".
TkvDXFLayer* TkvDXFLayer::GetHostLayer() const {
  TkvDXFConverter* Conv = GetConverter();
  TkvDXFConverter* Host = kvDoc::GetOwnerConverter(Conv);
  TkvDXFEntity* XRef = kvDoc::GetContainerXref(Conv);
  if (!Host || !XRef || Host == Conv) return nullptr;
  TkvDXFEntity* Block = XRefBlockOf(Host, XRef);
  TkvDXFGroup* Layers = kvDoc::GetSection(kvDoc::GetRootConverter(Conv), csLayers);
  if (!Block || !Layers) return nullptr;
  const std::string Name = GetName() == "0" ? GetName() : Block->GetName() + "|" + GetName();
  return dynamic_cast<TkvDXFLayer*>(Layers->FindEntByName(Name));
}

void TkvDXFLayer::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFCustomColor::Loaded(AConverter);
  TkvColorCAD C = GetColorCAD();
  // A negative colour marks a layer that is switched off: -7 becomes colour 7 with the layer
  // invisible. Widening to 64 bits keeps the negation from overflowing.
  if (int32_t(C.Color) < 0) {
    C.Color = uint32_t(-int64_t(int32_t(C.Color)));
    SetColorCAD(C);
    SetVisible(false);
  }
  if (TkvDXFLineType* LT = GetLineType()) {
    std::string N = Utf8UpperCase(LT->GetName());
    // A layer has nothing further to inherit a line type from, so these two names are replaced by
    // CONTINUOUS, or by none without a document.
    if (N == "BYLAYER" || N == "BYBLOCK")
      SetLineType(AConverter ? kvDoc::LTypeByName(AConverter, "CONTINUOUS") : nullptr);
  }
  // Flags assigned after the name overwrite the bit set by DoSetName, so it is set again.
  if (GetName() == "*ADSK_CONSTRAINTS") SetFrozen(true);
}

void TkvDXFLayer::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFCustomColor::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetLineTypeRef();
  if (Ref && Ref->IsLinkObject()) {
    TkvDXFEntity* Target = nullptr;
    if (AConverter)
      if (TkvDXFGroup* T = kvDoc::GetSection(AConverter, csLTypes))
        Target = Ref->AsLinkObject()->GetObject(T);
    // Without a document or a line-type table the placeholder is replaced by null, and GetLines
    // then answers the default pattern.
    SetLineType(Target);
  }
}

void TkvDXFLayer::FreeOwnedData() {
  TkvDXFCustomColor::FreeOwnedData();
  FLineTypeItem.reset();
}

void TkvDXFLayer::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomColor::AssignEntity(Source);
  if (auto* L = dynamic_cast<const TkvDXFLayer*>(Source)) {
    // Copies the raw reference, so a placeholder not yet resolved is carried over too.
    SetLineType(L->GetLineTypeRef());
    FVisible = L->FVisible;
    FIsPlotting = L->GetIsPlotting();
  }
}

// ---- TkvDXFLineType ----

KV_ENTITY_CLASS_IMPL(TkvDXFLineType, TkvDXFPenTableItem)

TkvDXFLineType::TkvDXFLineType() {
  // The pattern is created only here, so a line type built before the hooks are registered stays
  // without one.
  if (LinesHooks.Create) FLines = LinesHooks.Create();
}

TkvDXFLineType::~TkvDXFLineType() {
  if (FLines && LinesHooks.Free) LinesHooks.Free(FLines);
}

void TkvDXFLineType::AddDashElement(double ADash, double AScaleFactor) {
  if (FLines && LinesHooks.AddElement)
    LinesHooks.AddElement(FLines, 0, ADash * AScaleFactor, 0, 0, 0, 0, nullptr, 0, {});
}

void TkvDXFLineType::AddComplexElement(uint8_t AComplexType, double ADash, double ARotation,
                                       double AScale, double AXOffset, double AYOffset,
                                       TkvDXFEntity* AStyle, uint8_t AShapeNumber,
                                       const std::string& AText, double AScaleFactor) {
  // Lengths, the element's scale and its offsets are multiplied by the factor; the rotation is
  // not. With a factor of 25.4, a dash of 0.5 becomes 12.7 and a scale of 0.1 becomes 2.54.
  if (FLines && LinesHooks.AddElement)
    LinesHooks.AddElement(FLines, AComplexType, ADash * AScaleFactor, ARotation,
                          AScale * AScaleFactor, AXOffset * AScaleFactor, AYOffset * AScaleFactor,
                          AStyle, AShapeNumber, AText);
}

void TkvDXFLineType::SetLineTypeScale(double Value) {
  if (FLines && LinesHooks.SetScale) LinesHooks.SetScale(FLines, std::abs(Value));
}

void TkvDXFLineType::SetName(const std::string& Value) {
  std::string N = Value;
  NormalizeStdLineTypeName(N);
  TkvDXFPenTableItem::SetName(N);
}

void TkvDXFLineType::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFPenTableItem::ResolveLinks(AConverter);
  if (!FLines || !LinesHooks.ResolveStyles) return;
  TkvDXFGroup* Styles = AConverter ? kvDoc::GetSection(AConverter, csStyles) : nullptr;
  // Without a styles table each placeholder passed in resolves to null.
  LinesHooks.ResolveStyles(FLines, [Styles](TkvDXFEntity* ALink) -> TkvDXFEntity* {
    TkvLinkObject* L = ALink ? ALink->AsLinkObject() : nullptr;
    return L && Styles ? L->GetObject(Styles) : nullptr;
  });
}

void TkvDXFLineType::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenTableItem::Loaded(AConverter);
  if (FLines && LinesHooks.Loaded) LinesHooks.Loaded(FLines, AConverter);
  // CONTINUOUS must have no dashes, so elements read for it are dropped once the engine's own load
  // step has run.
  if (Utf8UpperCase(GetName()) == "CONTINUOUS" && FLines && LinesHooks.Clear)
    LinesHooks.Clear(FLines);
}

void TkvDXFLineType::FreeOwnedData() {
  TkvDXFPenTableItem::FreeOwnedData();
  if (FLines && LinesHooks.Free) LinesHooks.Free(FLines);
  // The destructor frees FLines as well; null keeps it from doing so twice.
  FLines = nullptr;
}

void TkvDXFLineType::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenTableItem::AssignEntity(Source);
  if (auto* LT = dynamic_cast<const TkvDXFLineType*>(Source))
    if (FLines && LT->FLines && LinesHooks.Assign) LinesHooks.Assign(FLines, LT->FLines);
}

// ---- free routines ----

bool NormalizeStdLineTypeName(std::string& AName) {
  // "ByLayer" becomes "BYLAYER", while a name such as "Dashed" is left unchanged and answers
  // false.
  for (std::string_view N : StdLineTypeNames)
    if (Utf8SameText(AName, N)) {
      AName = std::string(N);
      return true;
    }
  return false;
}

void GetLinkObjectName(const TkvDXFEntity* AObject, std::string& AName) {
  AName = AObject ? AObject->GetName() : std::string();
}
