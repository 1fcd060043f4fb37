#include "model/entities/SortEntsTable.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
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

// Stable sort by key, 8 bits a pass through ATmp; passes in which every key has the same digit
// are skipped. Linear in the count: large tables stay fast where comparison sorts and binary
// searches would wander through memory.
void RadixSortByKey(std::vector<TSortItem>& A, std::vector<TSortItem>& ATmp) {
  uint32_t Counts[8][256] = {};
  for (const TSortItem& X : A)
    for (int D = 0; D < 8; ++D)
      ++Counts[D][(X.Key >> (8 * D)) & 0xFF];
  ATmp.resize(A.size());
  for (int D = 0; D < 8; ++D) {
    uint32_t* C = Counts[D];
    if (std::find(C, C + 256, uint32_t(A.size())) != C + 256) continue;
    uint32_t Sum = 0;
    for (int I = 0; I < 256; ++I)
      Sum += std::exchange(C[I], Sum);
    for (const TSortItem& X : A)
      ATmp[C[(X.Key >> (8 * D)) & 0xFF]++] = X;
    A.swap(ATmp);
  }
}

bool IsSortedByKey(const std::vector<TSortItem>& A) {
  return std::is_sorted(A.begin(), A.end(),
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
  std::vector<TSortItem> Entries;
  Entries.reserve(size_t(M));
  const int64_t* Old = FHandlesOld.List();
  for (int32_t I = 0; I < M; ++I)
    if (Old[I] != 0) Entries.push_back({uint64_t(Old[I]), 0, uint32_t(I)});
  std::vector<TSortItem> Items(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) {
    TkvDXFEntity* E = G->GetEntity(I);
    if (E->GetEntType() == ceViewport)
      if (auto* V = dynamic_cast<IkvViewportOrder*>(E)) V->SetOrdIndex(-1);
    Items[size_t(I)] = {E->GetHandle(), 0, uint32_t(I)};
  }
  std::vector<TSortItem> Tmp;
  Tmp.reserve(std::max(Entries.size(), Items.size()));
  if (!IsSortedByKey(Entries)) RadixSortByKey(Entries, Tmp);
  if (!IsSortedByKey(Items)) RadixSortByKey(Items, Tmp);

  // One walk through both gives each child its sort handle; among entries naming one handle the
  // last one counts.
  const int64_t* New = FHandlesNew.List();
  size_t J = 0;
  for (TSortItem& It : Items) {
    if (It.Key == 0) continue;
    while (J < Entries.size() && Entries[J].Key < It.Key)
      ++J;
    size_t Last = J;
    while (Last < Entries.size() && Entries[Last].Key == It.Key)
      ++Last;
    if (Last > J) {
      const uint32_t Entry = Entries[Last - 1].Pos;
      It.Key = uint64_t(New[Entry]);
      It.Tie = Entry + 1;
    }
  }
  RadixSortByKey(Items, Tmp);
  // Children that share a sort handle (few, as a rule): the slot's own first, then table order,
  // then list order.
  for (auto Run = Items.begin(); Run != Items.end();) {
    auto End = Run + 1;
    while (End != Items.end() && End->Key == Run->Key)
      ++End;
    if (End - Run > 1)
      std::sort(Run, End, [](const TSortItem& X, const TSortItem& Y) {
        return X.Tie != Y.Tie ? X.Tie < Y.Tie : X.Pos < Y.Pos;
      });
    Run = End;
  }
  std::vector<uint32_t> Order(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I)
    Order[size_t(I)] = Items[size_t(I)].Pos;
  G->SetEntityOrder(Order);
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
    TkvDXFGroup* Records = AConverter ? AConverter->GetSection(csBlockRecords) : nullptr;
    // A document built without a reader has no record table; its blocks answer then.
    if (!Records && AConverter) Records = AConverter->GetSection(csBlocks);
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
