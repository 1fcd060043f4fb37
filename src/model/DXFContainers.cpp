/*
 * Keeps an entity's children in a notifying list and builds ownership, names and lookup on top of
 * it. A change reported by the list comes back to the group as a ChildNotify call, where a named
 * group sets or clears the child's owner and a table updates its name index. Lookups by name try
 * kept answers before the index, so code that changes the index must also forget those answers.
 * After FreeOwnedData the name holder and the index count as gone, and the methods that need them
 * return empty results.
 */
#include "model/DXFContainers.h"

#include <algorithm>
#include <cstdint>

#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFNameIndex.h"
#include "model/DXFTableItems.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

TkvDXFEntity* AsEntity(void* P) {
  return static_cast<TkvDXFEntity*>(P);
}

} // namespace

// ---- TkvDXFGroup ----

KV_ENTITY_CLASS_IMPL(TkvDXFGroup, TkvDXFObjectEntity)

void TkvDXFGroup::TChildren::Notify(void* Ptr, TListNotification Action) {
  // ChildNotify is virtual, so owner and name index follow the list without the list knowing which
  // kind of group holds it.
  FGroup->ChildNotify(AsEntity(Ptr), Action);
}

TkvDXFGroup::TkvDXFGroup() = default;

TkvDXFGroup::~TkvDXFGroup() = default;

// For example, an empty group asked for 6400 more reserves 6400 + 6400 / 64 = 6500 places; below
// 64 the extra is zero. The sum is made in 64 bits and then capped, so a huge count cannot wrap to
// a negative room.
void TkvDXFGroup::ReserveMore(int32_t ACount) {
  if (ACount <= 0) return;
  // A little more than asked for a long list: a load that sized it for its elements still adds
  // a few items of its own at the end (the document's standard blocks), each of which would
  // otherwise copy the whole list when it came just past the room.
  const int64_t Room = int64_t(FEntities.GetCount()) + ACount + ACount / 64;
  FEntities.Reserve(int32_t(std::min<int64_t>(Room, INT32_MAX)));
  // The room of a large list is mapped in here by one call, not page by page as the children
  // come: whoever sizes it spares the thread that adds them (the reading one) a fault per page.
  constexpr size_t cMinMapped = size_t(64) << 10;
  // Bytes of the unused places alone, as the used ones are mapped already. With 8-byte pointers
  // the 64 KB threshold is 8192 free places.
  const size_t Spare = (FEntities.GetCapacity() - size_t(FEntities.GetCount())) * sizeof(void*);
  if (Spare >= cMinMapped)
    PrefaultPages(const_cast<void**>(FEntities.List()) + FEntities.GetCount(), Spare);
}

TkvDXFEntity* TkvDXFGroup::GetEntity(int32_t AIndex) const {
  return AsEntity(FEntities.GetItem(AIndex));
}

bool TkvDXFGroup::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  if (!AEntity || AEntity->GetEntType() == ceSeqEnd) return false;
  FEntities.Insert(AIndex, AEntity.get());
  // Released after Insert has returned: if the list raises on a bad index, AEntity still owns the
  // entity.
  AEntity.release();
  return true;
}

int32_t TkvDXFGroup::AddUnowned(TkvDXFEntity* AEntity) {
  if (!AEntity || AEntity->GetEntType() == ceSeqEnd) return -1;
  return FEntities.Add(AEntity);
}

// Takes the child out without freeing it; the caller gets the pointer and decides what becomes of
// it.
TkvDXFEntity* TkvDXFGroup::DeleteEntity(int32_t AIndex) {
  TkvDXFEntity* E = GetEntity(AIndex);
  FEntities.Delete(AIndex);
  return E;
}

void TkvDXFGroup::ExchangeEntity(int32_t AIndex1, int32_t AIndex2) {
  if (AIndex1 != AIndex2) FEntities.Exchange(AIndex1, AIndex2);
}

// Setting the child that already stands there leaves the list untouched. A child that is replaced
// is not freed here.
void TkvDXFGroup::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  if (GetEntity(AIndex) != AEntity) FEntities.SetItem(AIndex, AEntity);
}

int32_t TkvDXFGroup::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  return FEntities.IndexOf(const_cast<TkvDXFEntity*>(AEntity));
}

// Searches from the end, so among equal names the last child wins, as in a table's FindEntByName.
// Case is ignored; -1 when no child matches.
int32_t TkvDXFGroup::IndexOfName(const std::string& AName) const {
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (Utf8SameText(GetEntity(I)->EntName(), AName)) return I;
  return -1;
}

void TkvDXFGroup::Clear(bool ADoFree) {
  bool Counted = (GetInternalFlags() & 0x02) != 0;
  // Children go last to first; each removal is reported before the child is (maybe) freed.
  while (FEntities.GetCount() > 0) {
    int32_t I = FEntities.GetCount() - 1;
    TkvDXFEntity* E = GetEntity(I);
    FEntities.Delete(I);
    if (!ADoFree || !E) continue;
    // With this flag a child is freed only if it has a named item whose reference count is zero.
    // One that is still referenced, or has no named item, leaves the list but stays alive.
    if (Counted) {
      TkvNamedItem* H = E->GetNamedItem();
      if (!H || H->GetRefCount() != 0) continue;
    }
    E->Free();
  }
}

void TkvDXFGroup::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFObjectEntity::Loaded(AConverter);
  // Virtual: a table overrides UpdateBox to do nothing, so loading one does not walk its children
  // for a box.
  UpdateBox();
}

void TkvDXFGroup::FreeOwnedData() {
  TkvDXFObjectEntity::FreeOwnedData();
  // Whatever children a subclass's Clear left belong elsewhere: dropped unreported.
  FEntities.Forget();
}

void TkvDXFGroup::UpdateBox() {
  // Starts from the empty box, so a group without visible children ends with BadFRect, not with
  // its previous box.
  FBox = BadFRect;
  for (TkvDXFEntity* E : *this)
    if (E->GetVisibility()) ExpandFRectByBox(FBox, E->GetBox());
}

void TkvDXFGroup::Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                          const TkvCADEntityProc& FinishProc) {
  // The count is read again at each step, so children that a callback appends are visited too.
  for (int32_t I = 0; I < GetCount(); ++I)
    GetEntity(I)->DoIterate(AConverter, Proc, FinishProc);
}

void TkvDXFGroup::SortByHandle() {
  FEntities.Sort([](void* A, void* B) -> int32_t {
    uint64_t HA = AsEntity(A)->GetHandle(), HB = AsEntity(B)->GetHandle();
    // Compared, not subtracted: the difference of two 64-bit handles may not fit the 32-bit
    // result. Handles 0x100000000 and 0 would come out equal once cut to 32 bits.
    return HA < HB ? -1 : HA > HB ? 1 : 0;
  });
}

void TkvDXFGroup::SetEntityOrder(std::span<const uint32_t> AFrom) {
  FEntities.Permute(AFrom);
}

void TkvDXFGroup::AddCopiesOf(const TkvDXFEntity* ASource, TkvDXFConverter* AConverter) {
  if (!ASource) return;
  TkvDXFConverter* Conv = AConverter ? AConverter : GetConverter();
  // The count is taken before the loop, so copying a group into itself ends after its original
  // children.
  for (int32_t I = 0, N = ASource->GetCount(); I < N; ++I) {
    TkvDXFEntity* Child = ASource->GetEntity(I);
    TkvEntityPtr<> Copy(Child->GetClass().Create());
    if (!Copy) continue;
    // Filled before it is added, because a table files a child under the name it has at that
    // moment.
    Copy->AssignEntity(Child);
    TkvDXFEntity* E = AddChild(this, std::move(Copy));
    if (E && Conv) kvDoc::Loads(Conv, E);
  }
}

// New viewports take the next number, and one with a smaller handle than the current minimum swaps
// numbers with it. Handles 30, 20, 25 in that order: 30 gets 0; 20 gets 1 and swaps, so 20 holds 0
// and 30 holds 1; 25 gets 2 and keeps it.
void TkvDXFGroup::AddViewPortOrder(TkvDXFEntity* AViewport) {
  auto* V = dynamic_cast<IkvViewportOrder*>(AViewport);
  if (!V) return;
  TViewportOrder& O = Viewports();
  V->SetOrdIndex(++O.OrdIndex);
  auto* Min = dynamic_cast<IkvViewportOrder*>(O.WithMinIndex);
  if (!Min) {
    O.WithMinIndex = AViewport;
    return;
  }
  if (AViewport->GetHandle() < O.WithMinIndex->GetHandle()) {
    int32_t Old = Min->GetOrdIndex();
    Min->SetOrdIndex(V->GetOrdIndex());
    V->SetOrdIndex(Old);
    O.WithMinIndex = AViewport;
  }
}

// ---- TkvDXFGroupName ----

KV_ENTITY_CLASS_IMPL(TkvDXFGroupName, TkvDXFGroup)

TkvDXFGroupName::TkvDXFGroupName() = default;

TkvDXFGroupName::~TkvDXFGroupName() = default;

std::string TkvDXFGroupName::GetName() const {
  return FNamedItemGone ? std::string() : FNamedItem.GetName();
}

void TkvDXFGroupName::SetName(const std::string& Value) {
  if (!FNamedItemGone) FNamedItem.SetName(Value);
}

std::string TkvDXFGroupName::EntName() const {
  std::string N = GetName();
  return N.empty() ? TkvDXFEntity::EntName() : N;
}

TkvDXFEntity* TkvDXFGroupName::GetOwner() const {
  return FNamedItemGone ? nullptr : FNamedItem.GetOwner();
}

void TkvDXFGroupName::SetOwner(TkvDXFEntity* AOwner) {
  if (!FNamedItemGone) FNamedItem.SetOwner(AOwner);
}

// Holds one callback at a time; an empty one removes the hook.
void TkvDXFGroupName::SetOnListNotify(TkvObjProcEntityNotify ACallback) {
  if (ACallback)
    FOnListNotify = std::make_unique<TkvObjProcEntityNotify>(std::move(ACallback));
  else
    FOnListNotify.reset();
}

void TkvDXFGroupName::DoListNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (FOnListNotify) (*FOnListNotify)(AEntity, AAction);
}

// Removal undoes the steps of adding in reverse order, so the listener sees the child with its
// owner set in both cases.
void TkvDXFGroupName::ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  switch (AAction) {
  case lnAdded:
    TkvDXFGroup::ChildNotify(AEntity, AAction);
    AEntity->SetOwner(this);
    DoListNotify(AEntity, AAction);
    break;
  case lnExtracted:
  case lnDeleted:
    DoListNotify(AEntity, AAction);
    AEntity->SetOwner(nullptr);
    TkvDXFGroup::ChildNotify(AEntity, AAction);
    break;
  }
}

void TkvDXFGroupName::FreeOwnedData() {
  TkvDXFGroup::FreeOwnedData();
  // Raised after the inherited step, which can still read the name and owner. From here on the
  // name reads as empty, the owner as nullptr, and setting either is ignored.
  FNamedItemGone = true;
}

void TkvDXFGroupName::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFGroup::AssignEntity(Source);
  if (dynamic_cast<const TkvDXFGroupName*>(Source)) SetName(Source->GetName());
}

// ---- TkvDXFTable ----

KV_ENTITY_CLASS_IMPL(TkvDXFTable, TkvDXFGroupName)

TkvDXFTable::TkvDXFTable() : FNames(std::make_unique<TkvDXFNameIndex>()) {}

TkvDXFTable::~TkvDXFTable() = default;

int32_t TkvDXFTable::GetNameIndexCount() const {
  return FNames ? FNames->Count() : 0;
}

void TkvDXFTable::ReserveNames(int32_t ACount) {
  if (FNames) FNames->Reserve(ACount);
}

void TkvDXFTable::PrefetchName(uint64_t AHash) const {
  if (FNames) FNames->Prefetch(AHash);
}

TkvDXFTable::TLookups& TkvDXFTable::Lookups() const {
  if (!FLookups) FLookups = std::make_unique<TLookups>();
  return *FLookups;
}

void TkvDXFTable::ExpectName(const TkvDXFEntity* AEntity, TkvDXFNameKey AKey) {
  FExpectedOf = AEntity;
  // Clearing an expectation does not create the lookup data of a table that has none.
  if (AEntity || FLookups) Lookups().Expected = std::move(AKey);
}

int32_t TkvDXFTable::AddToNameIndex(TkvDXFEntity* AEntity) {
  if (!FNames || !AEntity) return -1;
  ForgetFound();
  if (AEntity == FExpectedOf) {
    // The expectation serves one add: the key is moved out in the next line and must not be used
    // again. A later add of the same entity files it by GetName.
    FExpectedOf = nullptr;
    FNames->Add(std::move(Lookups().Expected), AEntity);
  } else
    FNames->Add(AEntity->GetName(), AEntity);
  return 0;
}

int32_t TkvDXFTable::RemoveFromNameIndex(TkvDXFEntity* AEntity) {
  if (!FNames) return -1;
  ForgetFound();
  // The entry sits under the object's current name unless a rename is in progress.
  return AEntity && FNames->Remove(AEntity->GetName(), AEntity) ? 0 : -1;
}

// Tries the last answer, then the kept hits, then the index. The first two compare the name
// exactly as asked, so "Wall" and "WALL" are kept apart although the index finds the same entity
// for both.
TkvDXFEntity* TkvDXFTable::FindEntByName(const std::string& AName) const {
  if (!FNames) return nullptr;
  TLookups& L = Lookups();
  if (L.LastKnown && AName == L.LastName) return L.LastFound;
  TkvDXFEntity* E = nullptr;
  if (auto It = L.Found.find(AName); It != L.Found.end()) E = It->second;
  // Limits the kept hits to 4096: the next name not among them empties the map, which then starts
  // again from that name if the index finds it.
  if (!E && L.Found.size() >= 4096) L.Found.clear();
  if (!E) {
    E = FNames->Find(AName);
    // A miss is mostly a name about to be added, which would drop the cache again at once.
    if (E) L.Found.emplace(AName, E);
  }
  // A miss is remembered here as nullptr, so asking again for a missing name skips the index until
  // the table changes.
  L.LastName = AName;
  L.LastFound = E;
  L.LastKnown = true;
  return E;
}

TkvDXFEntity* TkvDXFTable::FindEntByKey(const TkvDXFNameKey& AKey) const {
  // The answers kept by name are the index's own: the index answers alike.
  return FNames ? FNames->Find(AKey) : nullptr;
}

void TkvDXFTable::ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  switch (AAction) {
  case lnAdded:
    TkvDXFGroupName::ChildNotify(AEntity, AAction);
    // Runs after the inherited step, so the child already has its owner when it is numbered and
    // filed.
    if (AEntity->GetEntType() == ceViewport) AddViewPortOrder(AEntity);
    AddToNameIndex(AEntity);
    break;
  case lnExtracted:
  case lnDeleted:
    RemoveFromNameIndex(AEntity);
    TkvDXFGroupName::ChildNotify(AEntity, AAction);
    break;
  }
}

void TkvDXFTable::Clear(bool ADoFree) {
  ForgetFound();
  // Emptied in one go before the children leave, so their removals find an empty index and their
  // failed results are ignored.
  if (FNames) FNames->Clear();
  TkvDXFGroupName::Clear(ADoFree);
}

void TkvDXFTable::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFGroupName::ResolveLinks(AConverter);
  // A differing count shows that the index is out of step, as after ReleaseLinks: 5 children
  // against 0 names. Refilling in list order lets the later of two equal names win again.
  if (FNames && FNames->Count() != GetCount()) {
    ForgetFound();
    FNames->Clear();
    for (TkvDXFEntity* E : *this)
      AddToNameIndex(E);
  }
}

void TkvDXFTable::ReleaseLinks() {
  TkvDXFGroupName::ReleaseLinks();
  ForgetFound();
  if (FNames) FNames->Clear();
}

void TkvDXFTable::FreeOwnedData() {
  TkvDXFGroupName::FreeOwnedData();
  FLookups.reset();
  // Reset together with FLookups, which held the expected key. With FNames null, lookups return
  // nullptr, adding and removing return -1, and the name count is 0.
  FExpectedOf = nullptr;
  FNames.reset();
}

// ---- dictionaries and sections ----

KV_ENTITY_CLASS_IMPL(TkvDXFDictionary, TkvDXFTable)
KV_ENTITY_CLASS_IMPL(TkvDXFSection, TkvDXFTable)
KV_ENTITY_CLASS_IMPL(TkvDXFSectionTables, TkvDXFSection)
KV_ENTITY_CLASS_IMPL(TkvDXFSectionObjects, TkvDXFSection)
KV_ENTITY_CLASS_IMPL(TkvDXFSectionBlocks, TkvDXFSection)
KV_ENTITY_CLASS_IMPL(TkvDXFSeqend, TkvDXFObjectEntity)

void TkvDXFSection::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFTable::Loaded(AConverter);
  // The header's end in the source is not kept: nothing here reads from the source text.
}

void TkvDXFSectionTables::Init() {
  TkvDXFSection::Init();
  // The same text stands in the table of GetSectionInfo; the two must agree, here and in the two
  // sections below.
  SetName("TABLES");
}

void TkvDXFSectionObjects::Init() {
  TkvDXFSection::Init();
  SetName("OBJECTS");
}

void TkvDXFSectionBlocks::Init() {
  TkvDXFSection::Init();
  SetName("BLOCKS");
}

// The kind is the row number, so the rows must keep the order of TConvSection, and a new kind
// needs its row at the same place. A kind out of range gets row 0, "TABLES".
const TkvSectionInfo& GetSectionInfo(TConvSection AKind) {
  static const TkvSectionInfo Infos[ConvSectionCount] = {
      {"TABLES", &TkvDXFSectionTables::StaticClass()},
      {"BLOCKS", &TkvDXFSectionBlocks::StaticClass()},
      {"ENTITIES", &TkvDXFBlock::StaticClass()},
      {"LTYPE", &TkvDXFTable::StaticClass()},
      {"LAYER", &TkvDXFTable::StaticClass()},
      {"STYLE", &TkvDXFTable::StaticClass()},
      {"DIMSTYLE", &TkvDXFTable::StaticClass()},
      {"BLOCK_RECORD", &TkvDXFBlockRecords::StaticClass()},
      {"VPORT", &TkvDXFTable::StaticClass()},
      {"MLINESTYLES", &TkvDXFDictionary::StaticClass()},
      {"IMAGEDEFS", &TkvDXFDictionary::StaticClass()},
      {"LAYOUTS", &TkvDXFDictionary::StaticClass()},
      {"TABLESTYLES", &TkvDXFDictionary::StaticClass()},
      {"OBJECTS", &TkvDXFSectionObjects::StaticClass()}};
  return Infos[AKind < ConvSectionCount ? AKind : 0];
}
