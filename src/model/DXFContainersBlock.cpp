#include "model/DXFContainersBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "foundation/kvGeometryBox.h"
#include "model/DXFBlockBoxes.h"
#include "model/DXFConv.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "platform/Paths.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

namespace {

TkvDXFEntityClass XrefClass = nullptr;

} // namespace

KV_ENTITY_CLASS_IMPL(TkvDXFXrefBase, TkvDXFOwneredItem)

TkvDXFConverter* TkvDXFXrefBase::GetXRefDocument() const {
  return FCADImage && XRefHooks.PictureDocument ? XRefHooks.PictureDocument(FCADImage.get())
                                                : nullptr;
}

void TkvDXFXrefBase::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FCADImage.reset();
}

void SetXrefClass(TkvDXFEntityClass AClass) {
  XrefClass = AClass;
}

TkvDXFEntityClass GetXrefClass() {
  return XrefClass;
}

// ---- TkvDXFBlock ----

KV_ENTITY_CLASS_IMPL(TkvDXFBlock, TkvDXFGroupName)

TkvDXFBlock::TkvDXFBlock() : FBlockRecord(new TkvDXFBlockRecord(this)) {
  FBlockRecord->Init();
}

TkvDXFBlock::TkvDXFBlock(TkvDXFBlockRecord* ARecord) : FBlockRecord(ARecord) {}

TkvDXFBlock::~TkvDXFBlock() = default;

bool TkvDXFBlock::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  if (!GetLayout() && GetIsLoaded()) return false;
  return TkvDXFGroupName::InsertEntity(AIndex, std::move(AEntity));
}

int32_t TkvDXFBlock::AddEntity(TkvEntityPtr<> AEntity) {
  int32_t N = GetCount();
  return InsertEntity(N, std::move(AEntity)) ? N : -1;
}

void TkvDXFBlock::Clear(bool ADoFree) {
  {
    FClearing = true;
    TScopeExit Done([this] { FClearing = false; });
    TkvDXFGroupName::Clear(ADoFree);
  }
  SetIsLoaded(false);
  FBox = BadFRect;
  if (FRare) FRare->Xref = nullptr;
  SetVariableAttribs(false);
}

void TkvDXFBlock::ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (AAction == lnAdded) {
    TkvDXFGroupName::ChildNotify(AEntity, AAction);
    switch (AEntity->GetEntType()) {
    case ceAttdef:
      // Kept exactly: set while some definition is not constant.
      if (IsConstantAttdef(AEntity))
        UpdateAttribFlag();
      else
        SetVariableAttribs(true);
      break;
    case ceViewport:
      AddViewPortOrder(AEntity);
      break;
    case ceXRef:
      if (auto* X = dynamic_cast<TkvDXFXrefBase*>(AEntity)) {
        Rare().Xref = X;
        if (TkvDXFConverter* Conv = GetConverter())
          if (auto* L = kvDoc::GetXRefs(kvDoc::GetRootConverter(Conv))) L->push_back(X);
      } else if (FRare)
        FRare->Xref = nullptr;
      break;
    default:
      break;
    }
    return;
  }
  switch (AEntity->GetEntType()) {
  case ceAttdef:
    // The child is still listed while this runs; the flag is settled again below.
    break;
  case ceViewport:
    if (GetViewPortWithMinIndex() == AEntity) SetViewPortWithMinIndex(nullptr);
    if (auto* V = dynamic_cast<IkvViewportOrder*>(AEntity)) V->SetOrdIndex(-1);
    break;
  case ceXRef:
    if (AEntity == GetXref()) {
      if (TkvDXFConverter* Conv = GetConverter()) {
        if (auto* L = kvDoc::GetXRefs(kvDoc::GetRootConverter(Conv))) {
          auto It = std::find(L->begin(), L->end(), FRare->Xref);
          if (It != L->end()) L->erase(It);
        }
      }
      FRare->Xref = nullptr;
    }
    break;
  default:
    break;
  }
  TkvDXFGroupName::ChildNotify(AEntity, AAction);
  if (AEntity->GetEntType() == ceAttdef && !FClearing) SettleAttribFlag(AEntity);
}

void TkvDXFBlock::UpdateAttribFlag() {
  SettleAttribFlag(nullptr);
}

void TkvDXFBlock::SettleAttribFlag(const TkvDXFEntity* AGoing) {
  bool Variable = false;
  for (TkvDXFEntity* E : *this)
    if (E != AGoing && E->GetEntType() == ceAttdef && !IsConstantAttdef(E)) {
      Variable = true;
      break;
    }
  SetVariableAttribs(Variable);
}

void TkvDXFBlock::SetVariableAttribs(bool AValue) {
  const int32_t F = GetFlags();
  SetFlags(AValue ? (F | 0x02) : (F & ~0x02));
}

void TkvDXFBlock::UpdateBox() {
  if (std::exchange(FKeepBox, false)) return;
  FBox = BadFRect;
  // A block is loaded empty first, before its children come (an SVG element's own block).
  if (!GetLayout() && GetCount() == 0) {
    SetVariableAttribs(false);
    return;
  }
  // The attribute flag is settled in the same walk, and the layout's box when the load pass
  // asks for it: a layout's children are many.
  bool Variable = false, LoadedBlocks = false;
  auto* L = dynamic_cast<TkvDXFLayout*>(GetLayout());
  if (L && (!L->SharesBlockWalk() || L->PeekPaperSpaceBlock() != this)) L = nullptr;
  TFRect LayoutBox = BadFRect;
  // Many children: their boxes are read on several threads, then taken in order as below.
  if (TkvChildBoxes Boxes; WalkChildBoxesOnThreads(*this, L, Boxes)) {
    FBox = Boxes.Box;
    SetVariableAttribs(Boxes.VariableAttribs);
    if (L) L->SetWalkedBox(Boxes.LayoutBox);
    return;
  }
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkvDXFEntity* E = GetEntity(I);
    const TkvCADEntities T = E->GetEntType();
    if (T == ceAttdef && !IsConstantAttdef(E)) Variable = true;
    bool InBlock = E->GetVisibility();
    // Only definitions that show up count.
    if (InBlock && T == ceAttdef && (E->GetFlags() == 0 || (E->GetFlags() & 0x01))) InBlock = false;
    if (InBlock && E->IsInsert()) {
      TkvDXFEntity* B = E->GetInsertBlock();
      if (!B || B->IsLinkObject()) E->ResolveLinks(GetConverter());
      auto* Blk = dynamic_cast<TkvDXFBlock*>(E->GetInsertBlock());
      if (Blk && !Blk->GetIsLoaded() && !Blk->GetIsLoading()) {
        TkvDXFConverter* Conv = Blk->GetConverter();
        if (!kvDoc::CallOnLoad(Conv, Blk)) Blk->BindAndLoad(Conv);
        E->Loaded(GetConverter());
        LoadedBlocks = true;
      }
    }
    const bool InLayout = L && !L->IsExcludedFromBox(E);
    if (!InBlock && !InLayout) continue;
    const TFRect Box = E->GetBox();
    if (InBlock) ExpandFRectByBox(FBox, Box);
    if (InLayout) ExpandFRectByBox(LayoutBox, Box);
  }
  SetVariableAttribs(Variable);
  if (L) L->SetWalkedBox(LoadedBlocks ? std::nullopt : std::optional<TFRect>(LayoutBox));
}

void TkvDXFBlock::Loaded(TkvDXFConverter* AConverter) {
  if (GetIsLoaded() || FLoading) return;
  FLoading = true;
  TScopeExit Done([this] { FLoading = false; });
  LoadXrefBlock(AConverter);
  // Its UpdateBox settles the attribute flag too.
  TkvDXFGroupName::Loaded(AConverter);
  SetIsLoaded(true);
  if (FBlockRecord) FBlockRecord->BindAndLoad(AConverter);
}

void TkvDXFBlock::LoadXrefBlock(TkvDXFConverter* AConverter) {
  if (OwnXrefPath().empty() || !IsBlockByXRef() || !AConverter) return;
  if (IsBlockXrefOverlay() && kvDoc::GetOwnerConverter(AConverter)) return;
  if (SameXrefFileName(OwnXrefPath(), kvDoc::GetFileName(AConverter))) return;
  TkvDXFXrefBase* Found = nullptr;
  {
    TkvXrefsLoading& Loading = GetXrefsLoading();
    std::lock_guard<std::recursive_mutex> Guard(Loading.Lock());
    for (TkvDXFXrefBase* X : Loading.Items())
      if (SameXrefFileName(X->GetPath(), OwnXrefPath())) {
        Found = X;
        break;
      }
    for (TkvDXFConverter* C = AConverter; !Found && C; C = kvDoc::GetOwnerConverter(C)) {
      std::vector<TkvDXFEntity*>* XRefs = kvDoc::GetXRefs(C);
      if (!XRefs) continue;
      for (TkvDXFEntity* E : *XRefs) {
        auto* X = dynamic_cast<TkvDXFXrefBase*>(E);
        if (X && SameXrefFileName(X->GetPath(), OwnXrefPath())) {
          Found = X;
          break;
        }
      }
    }
  }
  if (Found) {
    if (TkvDXFEntityClass C = GetXrefClass()) {
      TkvEntityPtr<> New(C->Create());
      if (auto* X = dynamic_cast<TkvDXFXrefBase*>(New.get())) {
        X->AdoptFrom(Found);
        TkvDXFGroupName::InsertEntity(GetCount(), std::move(New));
      }
    }
    return;
  }
  if (!SameXrefFileName(OwnXrefPath(), kvDoc::GetFileName(kvDoc::GetRootConverter(AConverter))))
    LoadXref(AConverter);
}

void TkvDXFBlock::LoadXref(TkvDXFConverter* AConverter) {
  TkvDXFEntityClass C = GetXrefClass();
  if (!C) return;
  Clear(true);
  TkvEntityPtr<> New(C->Create());
  auto* X = dynamic_cast<TkvDXFXrefBase*>(New.get());
  if (!X || !TkvDXFGroupName::InsertEntity(GetCount(), std::move(New))) return;
  SetOffset({0, 0, 0});
  bool Ok = false;
  try {
    Ok = X->LoadXRef(AConverter, OwnXrefPath(), kvDoc::GetXRefSearchPaths(AConverter));
  } catch (const std::exception&) {
    // An unreadable reference leaves the block empty; the host drawing still loads.
    Ok = false;
  }
  if (Ok) {
    X->Loaded(AConverter);
  } else {
    int32_t I = IndexOfEntity(X);
    if (I >= 0) DeleteEntity(I);
    X->Free();
  }
}

namespace {
// Up to this many references a walk over them is cheaper than a position map.
constexpr size_t FewReferences = 32;
} // namespace

// The positions of the references in their list, hashed by address with linear probing in one
// array: no allocation per reference. A slot holds a position plus one; 0 is free.
//
// Inserts are mostly made in rising address order: one above every address listed cannot be
// listed yet, so it is appended without a probe, and the entries so appended are indexed only
// when a probe or a removal needs them (a batch of independent writes, not one dependent cache
// miss per insert).
class TkvDXFBlock::TReferenceIndex {
public:
  static constexpr size_t NotFound = size_t(-1);

  explicit TReferenceIndex(const std::vector<TkvDXFEntity*>& AList) { Rebuild(AList); }
  // The list is the one this index follows: none of its changes went past the index.
  bool Follows(const std::vector<TkvDXFEntity*>& AList) const { return FListed == AList.size(); }
  // AEntity lies above every address listed, so it is not listed.
  bool IsAboveAll(const TkvDXFEntity* AEntity) const { return Address(AEntity) > FHighest; }
  // AList just had AEntity appended, above every address listed: indexed later.
  void AppendedAbove(const TkvDXFEntity* AEntity) {
    ++FListed;
    FHighest = Address(AEntity);
  }
  // Indexes what was appended without being indexed.
  void CatchUp(const std::vector<TkvDXFEntity*>& AList) {
    if (FCount == AList.size()) return;
    if (2 * AList.size() + 2 > FSlots.size()) {
      Rebuild(AList);
      return;
    }
    for (size_t I = FCount; I < AList.size(); ++I)
      Place(AList[I], uint32_t(I + 1));
    FCount = AList.size();
  }

  // The slot of AEntity, or NotFound; the index has caught up.
  size_t Find(const std::vector<TkvDXFEntity*>& AList, const TkvDXFEntity* AEntity) const {
    for (size_t I = Home(AEntity);; I = (I + 1) & FMask) {
      const uint32_t S = FSlots[I];
      if (S == 0) return NotFound;
      if (AList[S - 1] == AEntity) return I;
    }
  }
  // Indexes the last entry of AList, which is not indexed yet; the rest has caught up.
  void AddLast(const std::vector<TkvDXFEntity*>& AList) {
    ++FListed;
    FHighest = std::max(FHighest, Address(AList.back()));
    if (2 * (FCount + 1) > FSlots.size()) {
      Rebuild(AList);
      return;
    }
    Place(AList.back(), uint32_t(AList.size()));
    ++FCount;
  }
  size_t PositionAt(size_t ASlot) const { return FSlots[ASlot] - 1; }
  void SetPosition(size_t ASlot, size_t APosition) { FSlots[ASlot] = uint32_t(APosition + 1); }
  // Frees ASlot and moves back the entries after it that would no longer be found; the entry
  // leaves the list too (the highest address stays a bound).
  void Erase(const std::vector<TkvDXFEntity*>& AList, size_t ASlot) {
    FSlots[ASlot] = 0;
    --FCount;
    --FListed;
    for (size_t Hole = ASlot, I = (ASlot + 1) & FMask; FSlots[I] != 0; I = (I + 1) & FMask) {
      const size_t H = Home(AList[FSlots[I] - 1]);
      // The entry stays when its home lies cyclically in (Hole, I].
      const bool Stays = Hole <= I ? (Hole < H && H <= I) : (Hole < H || H <= I);
      if (Stays) continue;
      FSlots[Hole] = FSlots[I];
      FSlots[I] = 0;
      Hole = I;
    }
  }

private:
  static uintptr_t Address(const TkvDXFEntity* AEntity) {
    return reinterpret_cast<uintptr_t>(AEntity);
  }
  size_t Home(const TkvDXFEntity* AEntity) const {
    return size_t((uint64_t(Address(AEntity)) * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  void Place(const TkvDXFEntity* AEntity, uint32_t ASlotValue) {
    size_t I = Home(AEntity);
    while (FSlots[I] != 0)
      I = (I + 1) & FMask;
    FSlots[I] = ASlotValue;
  }
  void Rebuild(const std::vector<TkvDXFEntity*>& AList) {
    size_t Size = 64;
    unsigned Bits = 6;
    while (Size < 2 * AList.size() + 2) {
      Size *= 2;
      ++Bits;
    }
    FSlots.assign(Size, 0);
    FMask = Size - 1;
    FShift = 64 - Bits;
    FHighest = 0;
    for (size_t I = 0; I < AList.size(); ++I) {
      Place(AList[I], uint32_t(I + 1));
      FHighest = std::max(FHighest, Address(AList[I]));
    }
    FCount = FListed = AList.size();
  }

  std::vector<uint32_t> FSlots;
  size_t FMask = 0;
  unsigned FShift = 64;
  // Entries indexed (the list's first ones), and entries the list holds.
  size_t FCount = 0;
  size_t FListed = 0;
  // No entry lies above this address.
  uintptr_t FHighest = 0;
};

std::span<TkvDXFEntity* const> TkvDXFBlock::References() const {
  if (HasReferenceList()) return FRare->References;
  return FOneReference ? std::span<TkvDXFEntity* const>(&FOneReference, 1)
                       : std::span<TkvDXFEntity* const>();
}

std::vector<TkvDXFEntity*>& TkvDXFBlock::MakeReferenceList() {
  TRare& R = Rare();
  if (!R.ReferenceList) {
    R.ReferenceList = true;
    if (FOneReference) R.References.push_back(std::exchange(FOneReference, nullptr));
  }
  return R.References;
}

std::vector<TkvDXFEntity*>& TkvDXFBlock::GetReferences() {
  return MakeReferenceList();
}

void TkvDXFBlock::AddReference(TkvDXFEntity* AInsert) {
  if (!HasReferenceList()) {
    if (FOneReference == AInsert) return;
    if (!FOneReference) {
      FOneReference = AInsert;
      return;
    }
  }
  auto& R = MakeReferenceList();
  std::unique_ptr<TReferenceIndex>& Index = FRare->ReferenceAt;
  // The list is handed out for changes too: an index that does not follow it is made again.
  if (Index && !Index->Follows(R)) Index.reset();
  if (Index) {
    if (Index->IsAboveAll(AInsert)) {
      R.push_back(AInsert);
      Index->AppendedAbove(AInsert);
      return;
    }
    Index->CatchUp(R);
    if (Index->Find(R, AInsert) != TReferenceIndex::NotFound) return;
    R.push_back(AInsert);
    Index->AddLast(R);
    return;
  }
  if (std::find(R.begin(), R.end(), AInsert) != R.end()) return;
  R.push_back(AInsert);
  if (R.size() > FewReferences) Index = std::make_unique<TReferenceIndex>(R);
}

void TkvDXFBlock::RemoveReferenceOf(TkvDXFEntity* AInsert) {
  if (!HasReferenceList()) {
    if (FOneReference == AInsert) FOneReference = nullptr;
    return;
  }
  auto& R = FRare->References;
  std::unique_ptr<TReferenceIndex>& Index = FRare->ReferenceAt;
  if (Index && Index->Follows(R)) {
    Index->CatchUp(R);
    if (const size_t Slot = Index->Find(R, AInsert); Slot != TReferenceIndex::NotFound) {
      // The last reference takes the place of the one that goes.
      const size_t At = Index->PositionAt(Slot), Last = R.size() - 1;
      Index->Erase(R, Slot);
      if (At != Last) {
        const size_t Moved = Index->Find(R, R[Last]);
        if (Moved != TReferenceIndex::NotFound)
          Index->SetPosition(Moved, At);
        else
          Index.reset(); // the list was changed through its owner's hands
        R[At] = R[Last];
      }
      R.pop_back();
      return;
    }
  }
  Index.reset();
  if (auto It = std::find(R.begin(), R.end(), AInsert); It != R.end()) R.erase(It);
}

void TkvDXFBlock::ReleaseLinks() {
  TkvDXFGroupName::ReleaseLinks();
  // A layout that outlives its block (one kept outside the layouts) must not reach it.
  if (auto* L = dynamic_cast<TkvDXFLayout*>(GetLayout()); L && L->PeekPaperSpaceBlock() == this)
    L->SetPaperSpaceBlock(nullptr);
  if (FRare) FRare->Layout = nullptr;
  if (const std::span<TkvDXFEntity* const> Now = References(); !Now.empty()) {
    const std::vector<TkvDXFEntity*> Refs(Now.begin(), Now.end());
    for (auto It = Refs.rbegin(); It != Refs.rend(); ++It)
      (*It)->RemoveReference(this);
  }
}

void TkvDXFBlock::FreeOwnedData() {
  TkvDXFGroupName::FreeOwnedData();
  if (FRare) {
    std::vector<TkvDXFEntity*>().swap(FRare->References);
    FRare->ReferenceAt.reset();
  }
  FOneReference = nullptr;
  if (FBlockRecord) {
    TkvDXFBlockRecord* R = FBlockRecord;
    FBlockRecord = nullptr;
    R->FBlock = nullptr;
    R->Free();
  }
}

void TkvDXFBlock::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFGroupName::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFBlock*>(Source);
  if (!S) return;
  if (TkvDXFXrefBase* X = GetXref()) {
    int32_t I = IndexOfEntity(X);
    if (I >= 0) DeleteEntity(I);
    if (FRare) FRare->Xref = nullptr;
    X->Free();
  }
  SetInternalFlags(S->GetInternalFlags());
  SetIsLoaded(false);
  SetOffset(S->GetOffset());
  SetXrefPath(S->OwnXrefPath());
  if (FBlockRecord && S->FBlockRecord) FBlockRecord->AssignEntity(S->FBlockRecord);
}

std::string TkvDXFBlock::GetXrefPath() const {
  if (OwnXrefPath().empty() && GetXref()) return GetXref()->GetPath();
  return OwnXrefPath();
}

void TkvDXFBlock::SetXrefPath(const std::string& Value) {
  if (FRare || !Value.empty()) Rare().XrefPath = Value;
}

TkvDXFBlock::TRare& TkvDXFBlock::Rare() {
  if (!FRare) FRare = std::make_unique<TRare>();
  return *FRare;
}

const TFPoint& TkvDXFBlock::GetOffset() const {
  static constexpr TFPoint cNone{};
  return FRare ? FRare->Offset : cNone;
}

void TkvDXFBlock::SetOffset(const TFPoint& Value) {
  // Bit for bit, so that a -0 is kept.
  static constexpr TFPoint cZero{};
  if (FRare || std::memcmp(&Value, &cZero, sizeof(TFPoint)) != 0) Rare().Offset = Value;
}

void TkvDXFBlock::SetLayout(TkvDXFEntity* Value) {
  if (FRare || Value) Rare().Layout = Value;
}

const std::string& TkvDXFBlock::OwnXrefPath() const {
  static const std::string None;
  return FRare ? FRare->XrefPath : None;
}

bool TkvDXFBlock::IsBlockIntetnal() const {
  if (GetFlags() & 0x01) return true;
  std::string N = GetName();
  return !N.empty() && N[0] == '*';
}

bool TkvDXFBlock::IsModalSpaceBlock() const {
  TkvDXFConverter* Conv = GetConverter();
  TkvDXFEntity* L = GetLayout();
  return L && Conv && L == kvDoc::GetModelLayout(Conv);
}

bool TkvDXFBlock::IsAcadTableBlock() const {
  if (!IsBlockIntetnal()) return false;
  std::string N = GetName();
  if (N.size() < 3 || (N[1] != 'T' && N[1] != 't')) return false;
  return (N[2] >= '0' && N[2] <= '9') || N.rfind("*TkvTbl", 0) == 0;
}

std::vector<TkvDXFEntity*> TkvDXFBlock::IterateNonAttdefs(TkvDXFConverter* AConverter,
                                                          const TkvCADEntityProc& Proc,
                                                          const TkvCADEntityProc& FinishProc) {
  std::vector<TkvDXFEntity*> Attdefs;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkvDXFEntity* E = GetEntity(I);
    if (EntityClassName(E) == "TkvDXFAttdef")
      Attdefs.push_back(E);
    else
      E->DoIterate(AConverter, Proc, FinishProc);
  }
  return Attdefs;
}

// ---- TkvDXFBlockRecord ----

KV_ENTITY_CLASS_IMPL(TkvDXFBlockRecord, TkvDXFObjectEntity)

TkvDXFBlockRecord::TkvDXFBlockRecord() : FBlock(new TkvDXFBlock(this)) {
  FBlock->Init();
}

int32_t TkvDXFBlockRecord::AddEntity(TkvEntityPtr<> AEntity) {
  return FBlock ? FBlock->AddEntity(std::move(AEntity)) : -1;
}

bool TkvDXFBlockRecord::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  return FBlock && FBlock->InsertEntity(AIndex, std::move(AEntity));
}

TkvDXFEntity* TkvDXFBlockRecord::DeleteEntity(int32_t AIndex) {
  return FBlock ? FBlock->DeleteEntity(AIndex) : nullptr;
}

void TkvDXFBlockRecord::ExchangeEntity(int32_t AIndex1, int32_t AIndex2) {
  if (FBlock) FBlock->ExchangeEntity(AIndex1, AIndex2);
}

int32_t TkvDXFBlockRecord::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  return FBlock ? FBlock->IndexOfEntity(AEntity) : -1;
}

int32_t TkvDXFBlockRecord::IndexOfName(const std::string& AName) const {
  return FBlock ? FBlock->IndexOfName(AName) : -1;
}

std::string TkvDXFBlockRecord::GetName() const {
  return FBlock ? FBlock->GetName() : std::string();
}

void TkvDXFBlockRecord::SetName(const std::string& Value) {
  if (FBlock) FBlock->SetName(Value);
}

std::string TkvDXFBlockRecord::EntName() const {
  std::string N = GetName();
  return N.empty() ? TkvDXFEntity::EntName() : N;
}

void TkvDXFBlockRecord::ReleaseLinks() {
  TkvDXFObjectEntity::ReleaseLinks();
  // A block outliving its record must not keep a dangling link to it.
  if (FBlock && FBlock->FBlockRecord == this) FBlock->FBlockRecord = nullptr;
  FBlock = nullptr;
}

void TkvDXFBlockRecord::FreeOwnedData() {
  TkvDXFObjectEntity::FreeOwnedData();
  if (FBlock) {
    TkvDXFBlock* B = FBlock;
    FBlock = nullptr;
    B->FBlockRecord = nullptr;
    B->Free();
  }
}

// ---- TkvDXFBlockRecords ----

KV_ENTITY_CLASS_IMPL(TkvDXFBlockRecords, TkvDXFTable)

void TkvDXFBlockRecords::Init() {
  TkvDXFTable::Init();
  SetName("BLOCK_RECORD");
}

TkvDXFGroup* TkvDXFBlockRecords::GetBlocks() const {
  if (!FBlocks)
    if (TkvDXFConverter* Conv = GetConverter()) FBlocks = kvDoc::GetSection(Conv, csBlocks);
  return FBlocks;
}

namespace {
TkvDXFBlock* BlockOfRecord(TkvDXFEntity* ARecord) {
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(ARecord);
  return R ? R->GetBlock() : nullptr;
}
TkvDXFEntity* RecordOfBlock(TkvDXFEntity* ABlock) {
  auto* B = dynamic_cast<TkvDXFBlock*>(ABlock);
  return B ? B->GetBlockRecord() : nullptr;
}
} // namespace

int32_t TkvDXFBlockRecords::GetCount() const {
  TkvDXFGroup* B = GetBlocks();
  return B ? B->GetCount() : 0;
}

TkvDXFEntity* TkvDXFBlockRecords::GetEntity(int32_t AIndex) const {
  TkvDXFGroup* B = GetBlocks();
  return B ? RecordOfBlock(B->GetEntity(AIndex)) : nullptr;
}

int32_t TkvDXFBlockRecords::IndexOfName(const std::string& AName) const {
  TkvDXFGroup* B = GetBlocks();
  return B ? B->IndexOfName(AName) : -1;
}

TkvDXFEntity* TkvDXFBlockRecords::FindEntByName(const std::string& AName) const {
  TkvDXFGroup* B = GetBlocks();
  return B ? RecordOfBlock(B->FindEntByName(AName)) : nullptr;
}

namespace {
// A record and its block own each other: handing over the record hands over its block.
TkvEntityPtr<> BlockInsteadOfRecord(TkvEntityPtr<> ARecord) {
  TkvDXFBlock* Blk = BlockOfRecord(ARecord.get());
  if (!Blk) return nullptr;
  ARecord.release();
  return TkvEntityPtr<>(Blk);
}
} // namespace

int32_t TkvDXFBlockRecords::AddEntity(TkvEntityPtr<> AEntity) {
  TkvDXFGroup* B = GetBlocks();
  TkvEntityPtr<> Blk = BlockInsteadOfRecord(std::move(AEntity));
  return B && Blk ? B->AddEntity(std::move(Blk)) : -1;
}

bool TkvDXFBlockRecords::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  TkvDXFGroup* B = GetBlocks();
  TkvEntityPtr<> Blk = BlockInsteadOfRecord(std::move(AEntity));
  return B && Blk && B->InsertEntity(AIndex, std::move(Blk));
}

void TkvDXFBlockRecords::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  TkvDXFGroup* B = GetBlocks();
  TkvDXFBlock* Blk = BlockOfRecord(AEntity);
  if (B && Blk) B->SetEntity(AIndex, Blk);
}

int32_t TkvDXFBlockRecords::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  TkvDXFGroup* B = GetBlocks();
  TkvDXFBlock* Blk = BlockOfRecord(const_cast<TkvDXFEntity*>(AEntity));
  return B && Blk ? B->IndexOfEntity(Blk) : -1;
}

TkvDXFEntity* TkvDXFBlockRecords::DeleteEntity(int32_t AIndex) {
  TkvDXFGroup* B = GetBlocks();
  return B ? RecordOfBlock(B->DeleteEntity(AIndex)) : nullptr;
}

void TkvDXFBlockRecords::ExchangeEntity(int32_t AIndex1, int32_t AIndex2) {
  if (TkvDXFGroup* B = GetBlocks()) B->ExchangeEntity(AIndex1, AIndex2);
}

void TkvDXFBlockRecords::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFTable::ResolveLinks(AConverter);
  FBlocks = AConverter ? kvDoc::GetSection(AConverter, csBlocks) : nullptr;
}
