// The override object of a dimension or leader.
#include <algorithm>
#include <vector>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvHeaderFields.h"

// Keeps the dimension variables set on one object apart from those its style supplies, and writes
// the set ones as extended data. FPropertiesInit records which are set here, and GetPropsHolder
// uses it to send a lookup to this object or on to the owner style. SetOwnerStyleRef empties that
// record when it gives a style, while FollowStyle changes the owner and keeps it.
// TkvDimStyleHolder pairs the style with an override object made on demand and replaces
// placeholder links with real styles.
KV_ENTITY_CLASS_IMPL(TkvDXFDimensionProperties, TkvDXFDimensionStyle)

void TkvDXFDimensionProperties::Init() {
  TkvDXFDimensionStyle::Init();
  FOwnerStyleItem = std::make_unique<TkvTableItem>();
}

TkvDXFConverter* TkvDXFDimensionProperties::GetConverter() const {
  // The object's own converter wins; otherwise the owner's is asked. The test against this stops
  // the call from recursing into itself.
  if (FConverter) return FConverter;
  TkvDXFDimensionStyle* O = GetOwnerStyle();
  return O && O != this ? O->GetConverter() : nullptr;
}

TkvDXFEntity* TkvDXFDimensionProperties::GetOwnerStyleRef() const {
  return FOwnerStyleItem ? FOwnerStyleItem->GetItem() : nullptr;
}

TkvDXFDimensionStyle* TkvDXFDimensionProperties::GetOwnerStyle() const {
  return EntityCast<TkvDXFDimensionStyle>(GetOwnerStyleRef());
}

void TkvDXFDimensionProperties::SetOwnerStyle(TkvDXFDimensionStyle* AStyle) {
  SetOwnerStyleRef(AStyle);
}

void TkvDXFDimensionProperties::SetOwnerStyleRef(TkvDXFEntity* AStyle) {
  if (AStyle == this || !FOwnerStyleItem) return;
  FPropertiesInit = {};
  FOwnerStyleItem->SetItem(nullptr);
  // With no style the overrides are forgotten too, and lookups then stay on this object.
  if (!AStyle) return;
  AssignEntity(AStyle);
  // AssignEntity copies the style's values but also detaches the owner, and takes over the set of
  // a source that is itself an override object. So the set is emptied again and the owner attached
  // last.
  FPropertiesInit = {};
  FOwnerStyleItem->SetItem(AStyle);
}

// A write enters the variable in the set before the test, so it lands here. A read of a variable
// outside the set, say vnDIMTXSTY, goes to the owner with false, so the lookup does not mark it as
// changed there. Without an owner the object answers for itself.
TkvDXFDimensionStyle* TkvDXFDimensionProperties::GetPropsHolder(TkvDimNameVal AVal, bool AChanged) {
  if (AChanged && AVal < 32) FPropertiesInit.Include(AVal);
  if (!FPropertiesInit.Contains(AVal))
    if (TkvDXFDimensionStyle* O = GetOwnerStyle()) return O->GetPropsHolder(AVal, false);
  return this;
}

void TkvDXFDimensionProperties::ReleaseLinks() {
  TkvDXFDimensionStyle::ReleaseLinks();
  if (FOwnerStyleItem) FOwnerStyleItem->SetItem(nullptr);
}

void TkvDXFDimensionProperties::FreeOwnedData() {
  TkvDXFDimensionStyle::FreeOwnedData();
  FOwnerStyleItem.reset();
}

void TkvDXFDimensionProperties::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFDimensionStyle::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetOwnerStyleRef();
  if (!Ref || !Ref->IsLinkObject()) return;
  TkvDXFGroup* T = kvDoc::GetSection(AConverter, csDimStyles);
  TkvDXFEntity* Style = T ? Ref->AsLinkObject()->GetObject(T) : nullptr;
  // The values written while the owner was unknown stay; the others are read from the owner.
  FollowStyle(dynamic_cast<TkvDXFDimensionStyle*>(Style));
}

void TkvDXFDimensionProperties::FollowStyle(TkvDXFEntity* AStyle) {
  if (AStyle != this && FOwnerStyleItem) FOwnerStyleItem->SetItem(AStyle);
}

void TkvDXFDimensionProperties::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFDimensionStyle::AssignEntity(Source);
  if (Source == this) return;
  // Copying from a plain style ends here, with no owner and an empty set.
  FPropertiesInit = {};
  if (FOwnerStyleItem) FOwnerStyleItem->SetItem(nullptr);
  if (auto* S = dynamic_cast<const TkvDXFDimensionProperties*>(Source)) {
    // A source that has this object as its owner is copied without that owner, or GetPropsHolder
    // would call itself without end.
    if (FOwnerStyleItem && S->GetOwnerStyleRef() != this)
      FOwnerStyleItem->SetItem(S->GetOwnerStyleRef());
    FPropertiesInit = S->FPropertiesInit;
  }
}

namespace {

// A block is referred to by the handle of its block record, not its own. Null, a block with no
// record and an unresolved placeholder all give 0.
uint64_t HandleOf(TkvDXFEntity* E) {
  if (auto* B = dynamic_cast<TkvDXFBlock*>(E))
    return B->GetBlockRecord() ? B->GetBlockRecord()->GetHandle() : 0;
  return E && !E->IsLinkObject() ? E->GetHandle() : 0;
}

} // namespace

bool TkvDXFDimensionProperties::GetExtData(TkvCADExtendedData* AData) {
  if (!AData || FPropertiesInit.Empty()) return false;
  // The variables in the order of their group codes.
  static const std::vector<const TkvDimVarField*> ByCode = [] {
    std::vector<const TkvDimVarField*> V;
    for (const TkvDimVarField& F : DimVarFields().Rows())
      if (F.Code != 0 && F.Val >= 0) V.push_back(&F);
    std::sort(V.begin(), V.end(),
              [](const TkvDimVarField* A, const TkvDimVarField* B) { return A->Code < B->Code; });
    return V;
  }();
  for (const TkvDimVarField* F : ByCode) {
    const TkvDimNameVal Val = TkvDimNameVal(F->Val);
    if (!FPropertiesInit.Contains(Val)) continue;
    // Each override becomes a pair: its group code as a 1070 integer, then the value under 1005,
    // 1040 or 1070 depending on its kind.
    AData->AddInt16(1070, F->Code, 1070);
    if (F->Kind == fkHandle) {
      TkvDXFEntity* E = Val == vnDIMTXSTY ? GetTextStyle() : GetArrowBlock(Val);
      AData->AddInt64(1005, int64_t(HandleOf(E)), 1005);
    } else if (F->Kind == fkDouble) {
      AData->AddDouble(1040, std::get<double>(F->Get(GetDimProps())), 1040);
    } else {
      const TkvDXFValue V = FieldToDXF(F->Kind, F->Get(GetDimProps()));
      // std::get throws when the converted value is not an int32_t, so a kind of field that
      // converts to something else needs a branch of its own.
      AData->AddInt16(1070, int16_t(std::get<int32_t>(V)), 1070);
    }
  }
  return true;
}

// ---- TkvDimStyleHolder ----

TkvDimStyleHolder::TkvDimStyleHolder()
    : FDimStyleItem(std::make_unique<TkvStyleItem>()),
      FPropertiesItem(std::make_unique<TkvTableItem>()) {}

TkvDimStyleHolder::~TkvDimStyleHolder() = default;

TkvDXFEntity* TkvDimStyleHolder::GetStyleRef() const {
  return FDimStyleItem->GetItem();
}

TkvDXFDimensionStyle* TkvDimStyleHolder::GetStyle() const {
  return dynamic_cast<TkvDXFDimensionStyle*>(GetStyleRef());
}

void TkvDimStyleHolder::SetStyle(TkvDXFEntity* Value) {
  FDimStyleItem->SetItem(Value);
  if (TkvDXFDimensionProperties* P = GetPropertiesIfAny()) P->SetOwnerStyleRef(Value);
}

TkvDXFDimensionProperties* TkvDimStyleHolder::GetPropertiesIfAny() const {
  return EntityCast<TkvDXFDimensionProperties>(FPropertiesItem->GetItem());
}

TkvDXFDimensionProperties* TkvDimStyleHolder::GetProperties(TkvDXFConverter* AConverter) {
  if (TkvDXFDimensionProperties* P = GetPropertiesIfAny()) return P;
  auto* P = NewEntity<TkvDXFDimensionProperties>();
  FPropertiesItem->SetItem(P);
  P->SetConverter(AConverter);
  P->SetOwnerStyleRef(GetStyleRef());
  return P;
}

void TkvDimStyleHolder::ClearProperties() {
  FPropertiesItem->SetItem(nullptr);
}

void TkvDimStyleHolder::Release() {
  ClearProperties();
  FDimStyleItem->SetItem(nullptr);
}

void TkvDimStyleHolder::SetConverter(TkvDXFConverter* AConverter) {
  if (TkvDXFDimensionProperties* P = GetPropertiesIfAny()) P->SetConverter(AConverter);
}

void TkvDimStyleHolder::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFDimensionProperties* P = GetPropertiesIfAny();
  if (P) P->ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetStyleRef();
  if (!Ref || !Ref->IsLinkObject()) return;
  TkvDXFGroup* T = kvDoc::GetSection(AConverter, csDimStyles);
  auto* Found =
      dynamic_cast<TkvDXFDimensionStyle*>(T ? Ref->AsLinkObject()->GetObject(T) : nullptr);
  // A style the drawing lacks reads as STANDARD, and the overrides read meanwhile stay: giving
  // the style anew would forget them.
  const bool Missing = !Found;
  if (Missing && T) Found = dynamic_cast<TkvDXFDimensionStyle*>(T->FindEntByName("STANDARD"));
  // Say style X is not in the table: resolving P above left it without an owner, Found becomes
  // STANDARD, and P follows that with its overrides intact. With neither style found,
  // SetStyle(nullptr) empties both the style and the set of overrides.
  if (P && Found && (P->GetOwnerStyle() == Found || Missing)) {
    FDimStyleItem->SetItem(Found);
    P->FollowStyle(Found);
  } else
    SetStyle(Found);
}

void TkvDimStyleHolder::Assign(const TkvDimStyleHolder& ASource, TkvDXFConverter* AConverter) {
  if (&ASource == this) return;
  // The style goes first because SetStyle clears the overrides of an existing object; AssignEntity
  // then brings in the source's set and owner.
  SetStyle(ASource.GetStyleRef());
  if (TkvDXFDimensionProperties* SP = ASource.GetPropertiesIfAny())
    GetProperties(AConverter)->AssignEntity(SP);
  else
    ClearProperties();
}

bool TkvDimStyleHolder::BeginExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  AData->AddString(1001, "ACAD", 1001);
  AData->AddString(1000, "DSTYLE", 1000);
  AData->AddString(1002, "{", 1002);
  return true;
}

void TkvDimStyleHolder::EndExtData(TkvCADExtendedData* AData) {
  if (AData) AData->AddString(1002, "}", 1002);
}
