#include "model/entities/SortEntsTable.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "platform/Exception.h"

KV_ENTITY_CLASS_IMPL(TkvDXFSortEntsTable, TkvDXFOwneredItem)

namespace {

// A child with what orders it: the sort handle, then 0 for the slot's own entity or 1 plus the
// table entry that moved it there; then its place in the list. Table entries use the same record
// (old handle, -, entry index).
struct TSortItem {
  uint64_t Key;
  uint32_t Tie;
  uint32_t Pos;
};

// Stable sort by key of the ACount items at A, 8 bits a pass through ATmp (as large); passes in
// which every key has the same digit are skipped. Answers the buffer that holds the result.
// Linear in the count: large tables stay fast where comparison sorts and binary searches would
// wander through memory.
TSortItem* RadixSortByKey(TSortItem* A, TSortItem* ATmp, size_t ACount) {
  uint32_t Counts[8][256] = {};
  for (size_t I = 0; I < ACount; ++I)
    for (int D = 0; D < 8; ++D)
      ++Counts[D][(A[I].Key >> (8 * D)) & 0xFF];
  for (int D = 0; D < 8; ++D) {
    uint32_t* C = Counts[D];
    if (std::find(C, C + 256, uint32_t(ACount)) != C + 256) continue;
    uint32_t Sum = 0;
    for (int I = 0; I < 256; ++I)
      Sum += std::exchange(C[I], Sum);
    for (size_t I = 0; I < ACount; ++I)
      ATmp[C[(A[I].Key >> (8 * D)) & 0xFF]++] = A[I];
    std::swap(A, ATmp);
  }
  return A;
}

bool IsSortedByKey(const TSortItem* A, size_t ACount) {
  return std::is_sorted(A, A + ACount,
                        [](const TSortItem& X, const TSortItem& Y) { return X.Key < Y.Key; });
}

} // namespace

void TkvDXFSortEntsTable::AddEntry(uint64_t AOldHandle, uint64_t ANewHandle) {
  FHandlesOld.Add(int64_t(AOldHandle));
  FHandlesNew.Add(int64_t(ANewHandle));
}

bool TkvDXFSortEntsTable::SortEntities(TkvDXFEntity* AGroup) const {
  auto* G = dynamic_cast<TkvDXFGroup*>(AGroup);
  if (!G) return false;
  G->SetViewPortOrdIndex(-1);
  G->SetViewPortWithMinIndex(nullptr);
  const int32_t N = G->GetCount();
  const int32_t M = std::min(FHandlesOld.GetCount(), FHandlesNew.GetCount());
  if (N < 2 || M == 0) return true;

  // The entries by old handle, and the children by handle (mostly so already); both stable.
  // One block, never cleared (every item is written before it is read): the children, and two
  // areas that take the entries and the sorts' scratch in turn.
  const size_t NC = size_t(N), Area = std::max(NC, size_t(M));
  const auto Buffer = std::make_unique_for_overwrite<TSortItem[]>(NC + 2 * Area);
  TSortItem* Items = Buffer.get();
  TSortItem* Entries = Items + NC;
  TSortItem* Tmp = Entries + Area;
  size_t NE = 0;
  const int64_t* Old = FHandlesOld.List();
  for (int32_t I = 0; I < M; ++I)
    if (Old[I] != 0) Entries[NE++] = {uint64_t(Old[I]), 0, uint32_t(I)};
  for (int32_t I = 0; I < N; ++I) {
    TkvDXFEntity* E = G->GetEntity(I);
    if (E->GetEntType() == ceViewport)
      if (auto* V = dynamic_cast<IkvViewportOrder*>(E)) V->SetOrdIndex(-1);
    Items[I] = {E->GetHandle(), 0, uint32_t(I)};
  }
  if (!IsSortedByKey(Entries, NE))
    if (RadixSortByKey(Entries, Tmp, NE) == Tmp) std::swap(Entries, Tmp);
  if (!IsSortedByKey(Items, NC))
    if (TSortItem* R = RadixSortByKey(Items, Tmp, NC); R == Tmp) std::swap(Items, Tmp);

  // One walk through both gives each child its sort handle; among entries naming one handle the
  // last one counts.
  const int64_t* New = FHandlesNew.List();
  size_t J = 0;
  for (TSortItem& It : std::span(Items, NC)) {
    if (It.Key == 0) continue;
    while (J < NE && Entries[J].Key < It.Key)
      ++J;
    size_t Last = J;
    while (Last < NE && Entries[Last].Key == It.Key)
      ++Last;
    if (Last > J) {
      const uint32_t Entry = Entries[Last - 1].Pos;
      It.Key = uint64_t(New[Entry]);
      It.Tie = Entry + 1;
    }
  }
  Items = RadixSortByKey(Items, Tmp, NC);
  // Children that share a sort handle (few, as a rule): the slot's own first, then table order,
  // then list order.
  TSortItem* const ItemsEnd = Items + NC;
  for (TSortItem* Run = Items; Run != ItemsEnd;) {
    TSortItem* End = Run + 1;
    while (End != ItemsEnd && End->Key == Run->Key)
      ++End;
    if (End - Run > 1)
      std::sort(Run, End, [](const TSortItem& X, const TSortItem& Y) {
        return X.Tie != Y.Tie ? X.Tie < Y.Tie : X.Pos < Y.Pos;
      });
    Run = End;
  }
  const auto Order = std::make_unique_for_overwrite<uint32_t[]>(NC);
  for (size_t I = 0; I < NC; ++I)
    Order[I] = Items[I].Pos;
  G->SetEntityOrder(std::span<const uint32_t>(Order.get(), NC));
  return true;
}

bool TkvDXFSortEntsTable::ReplaceHandle(TkvDXFEntity* AEntity) const {
  if (!AEntity) return false;
  const int32_t I = FHandlesOld.IndexOf(int64_t(AEntity->GetHandle()));
  if (I < 0 || I >= FHandlesNew.GetCount()) return false;
  AEntity->SetHandle(uint64_t(FHandlesNew[I]));
  return true;
}

void TkvDXFSortEntsTable::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  FHandlesNew.Clear();
  FHandlesOld.Clear();
}

void TkvDXFSortEntsTable::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FHandlesNew.Clear(true);
  FHandlesOld.Clear(true);
}

void TkvDXFSortEntsTable::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFOwneredItem::ResolveLinks(AConverter);
  if (FObject && FObject->IsLinkObject()) {
    TkvDXFGroup* Records = kvDoc::GetSection(AConverter, csBlockRecords);
    // A document built without a reader has no record table; its blocks answer then.
    if (!Records && AConverter) Records = kvDoc::GetSection(AConverter, csBlocks);
    try {
      FObject = Records ? FObject->AsLinkObject()->GetObject(Records) : nullptr;
    } catch (const EListError&) {
      FObject = nullptr; // an index beyond the table names nothing
    }
  }
  if (FObject && &FObject->GetClass() == &TkvDXFBlockRecord::StaticClass())
    FObject = static_cast<TkvDXFBlockRecord*>(FObject)->GetBlock();
}

void RegisterSortEntsHooks() {
  SortEntsHooks.GetSortObject = [](TkvDXFEntity* ATable) -> TkvDXFEntity* {
    auto* T = dynamic_cast<TkvDXFSortEntsTable*>(ATable);
    return T ? T->GetSortObject() : nullptr;
  };
  SortEntsHooks.SortEntities = [](TkvDXFEntity* ATable, TkvDXFEntity* ABlock) {
    auto* T = dynamic_cast<TkvDXFSortEntsTable*>(ATable);
    return T && T->SortEntities(ABlock);
  };
}
