/*
 * Stores, copies and releases the data of undrawn document objects and enters their classes in the
 * type registry. The xrecord's values and the context's scale link sit behind unique_ptrs filled
 * in the constructors: ReleaseLinks empties them and FreeOwnedData destroys them, so the methods
 * here test the pointer before using it. Other code reads an xrecord either by copying its
 * container through GetExtData or as a flat item list through XRecordItems, which registration
 * installs as a function pointer.
 */
#include "model/entities/DocumentObjects.h"

#include "foundation/ExtData.h"
#include "foundation/Properties.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Material.h"
#include "model/kvEntitySupportObjects.h"

// ---- TkvDXFXRecord ----

KV_ENTITY_CLASS_IMPL(TkvDXFXRecord, TkvDXFOwneredItem)

TkvDXFXRecord::TkvDXFXRecord() : FData(std::make_unique<TkvCADExtendedData>()) {}

TkvDXFXRecord::~TkvDXFXRecord() = default;

void TkvDXFXRecord::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  if (FData) FData->ClearData();
}

void TkvDXFXRecord::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FData.reset();
}

void TkvDXFXRecord::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  // A source of another class leaves the values alone, and so does the record itself, which must
  // not be copied onto its own container.
  if (auto* S = dynamic_cast<const TkvDXFXRecord*>(Source); S && S != this && S->FData && FData)
    FData->AssignData(*S->FData);
}

bool TkvDXFXRecord::GetExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  // When AData is the record's own container there is nothing to copy. If FData is already freed,
  // AData keeps what it held and the result reports on that.
  if (FData && FData.get() != AData) AData->AssignData(*FData);
  return AData->GetDataCount() > 0;
}

void TkvDXFXRecord::SetExtData(TkvCADExtendedData* AData) {
  if (AData && FData && AData != FData.get()) FData->AssignData(*AData);
}

bool XRecordItems(TkvDXFEntity* AXRecord, std::vector<TkvXRecItem>& AItems) {
  auto* X = dynamic_cast<TkvDXFXRecord*>(AXRecord);
  // AItems stays untouched on False; past this point its former content is replaced.
  if (!X || !X->GetData()) return false;
  const TkvCADExtendedData& D = *X->GetData();
  AItems.clear();
  AItems.reserve(size_t(D.GetDataCount()));
  for (int32_t I = 0; I < D.GetDataCount(); ++I) {
    TkvXRecItem Item;
    Item.Code = D.GetDataCode(I);
    // Each entry yields one item. Byte and int64 values fill Value but leave Kind at its default,
    // and a type not listed here passes on only its code.
    switch (D.GetDataType(I)) {
    case edtString:
      Item.Kind = xkString;
      Item.Text = D.GetDataString(I);
      break;
    case edtInt16:
      Item.Kind = xkInt16;
      Item.Value = D.GetDataInt16(I);
      break;
    case edtInt:
      Item.Kind = xkInt;
      Item.Value = D.GetDataInt(I);
      break;
    case edtByte:
      Item.Value = D.GetDataByte(I);
      break;
    case edtInt64:
      Item.Value = D.GetDataInt64(I);
      break;
    default:
      break;
    }
    AItems.push_back(std::move(Item));
  }
  return true;
}

// ---- TkvDXFDictionaryVar ----

KV_ENTITY_CLASS_IMPL(TkvDXFDictionaryVar, TkvDXFDictionary)

void TkvDXFDictionaryVar::Init() {
  TkvDXFDictionary::Init();
  SetName("DICTIONARYVAR");
}

std::string TkvDXFDictionaryVar::EntName() const {
  std::string N = GetName();
  return N.empty() ? TkvDXFEntity::EntName() : N;
}

void TkvDXFDictionaryVar::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFDictionary::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFDictionaryVar*>(Source)) {
    FValue = S->FValue;
    FIntVal = S->FIntVal;
  }
}

// ---- TkvDXFScale ----

KV_ENTITY_CLASS_IMPL(TkvDXFScale, TkvDXFOwneredItem)

// ---- TkvDXFObjectContextData ----

KV_ENTITY_CLASS_IMPL(TkvDXFObjectContextData, TkvDXFOwneredItem)

namespace {

// The link to the scale: the scale belongs to another dictionary, which may free it first (as
// the objects section is emptied); a link to a freed scale is dropped without touching it.
class TContextScaleLink : public TkvTableItem {
public:
  void Drop() {
    // A stale pointer is overwritten directly; SetItem handles only a live or an empty link.
    if (FItem && !IsDXFEntityObject(FItem))
      FItem = nullptr;
    else
      SetItem(nullptr);
  }
};

} // namespace

TkvDXFObjectContextData::TkvDXFObjectContextData()
    : FScaleItem(std::make_unique<TContextScaleLink>()) {}

TkvDXFObjectContextData::~TkvDXFObjectContextData() = default;

TkvDXFScale* TkvDXFObjectContextData::GetScale() const {
  return FScaleItem ? dynamic_cast<TkvDXFScale*>(FScaleItem->GetItem()) : nullptr;
}

void TkvDXFObjectContextData::SetScale(TkvDXFScale* Value) {
  if (FScaleItem) FScaleItem->SetItem(Value);
}

void TkvDXFObjectContextData::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  // The cast holds because only the constructor fills FScaleItem, and with a TContextScaleLink.
  if (FScaleItem) static_cast<TContextScaleLink&>(*FScaleItem).Drop();
}

void TkvDXFObjectContextData::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  // From here on GetScale gives nullptr and SetScale does nothing.
  FScaleItem.reset();
}

// ---- registration ----

void RegisterDocumentObjectClasses() {
  // Callers that go through this pointer need no knowledge of the xrecord class.
  GetXRecordItems = &XRecordItems;
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  for (const TkvClassInfo* C :
       {&TkvDXFXRecord::StaticClassInfo(), &TkvDXFDictionaryVar::StaticClassInfo(),
        &TkvDXFScale::StaticClassInfo(), &TkvDXFObjectContextData::StaticClassInfo(),
        &TkvDXFMaterial::StaticClassInfo()})
    Types.AddClass(*C);
}
