/*
 * Checks how a sort table reorders the children of a block: an entry pairs an entity's handle with
 * a sort handle, and SortEntities lists the children by ascending sort handle, or by their own
 * handle where no entry names them. The tests build a block from bare handles, apply a table and
 * read the order back, as handles or, where handles repeat or are zero, as pointers. Expected
 * orders are written out by hand or, for random tables, come from a simple slot model. The last
 * two tests cover the viewport numbers that ordering resets and the links by which a table finds
 * its block.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DocTestSupport.h"
#include "model/Viewport.h"
#include "model/entities/SortEntsTable.h"

namespace {

// Repeated and zero handles are passed on unchecked, so a test can set up ties on purpose.
TkvEntityPtr<TkvDXFBlock> BlockOf(const std::vector<uint64_t>& AHandles) {
  auto B = MakeEntity<TkvDXFBlock>();
  for (uint64_t H : AHandles) {
    auto E = MakeEntity<TkvDXFObjectEntity>();
    E->SetHandle(H);
    B->AddEntity(std::move(E));
  }
  return B;
}

std::vector<TkvDXFEntity*> ChildrenOf(const TkvDXFGroup& G) {
  std::vector<TkvDXFEntity*> R;
  for (TkvDXFEntity* E : G)
    R.push_back(E);
  return R;
}

std::vector<uint64_t> HandlesOf(const TkvDXFGroup& G) {
  std::vector<uint64_t> R;
  for (TkvDXFEntity* E : G)
    R.push_back(E->GetHandle());
  return R;
}

// The ordering as slots and buckets, for distinct non-zero entity handles and tables that name
// each entity at most once: each entity sits at its own handle, moved entities are appended to
// the slot of their sort handle in table order.
std::vector<TkvDXFEntity*> SlotOrder(const TkvDXFGroup& G, const TkvDXFSortEntsTable& T) {
  std::map<uint64_t, TkvDXFEntity*> ByHandle;
  std::map<uint64_t, std::vector<TkvDXFEntity*>> Slots;
  for (TkvDXFEntity* E : G) {
    ByHandle[E->GetHandle()] = E;
    Slots[E->GetHandle()].push_back(E);
  }
  // With handles 5, 6, 7 and the entries 7 to 1 and 5 to 1, slot 1 receives 7 and then 5, so the
  // answer is 7, 5, 6.
  for (int32_t I = 0; I < T.GetHandlesOld().GetCount(); ++I) {
    auto It = ByHandle.find(uint64_t(T.GetHandlesOld()[I]));
    if (It == ByHandle.end()) continue;
    // The entity is still in its own slot because no earlier entry has moved it. A table naming it
    // twice would make find answer end() here, which erase must not get.
    auto& Own = Slots[It->first];
    Own.erase(std::find(Own.begin(), Own.end(), It->second));
    Slots[uint64_t(T.GetHandlesNew()[I])].push_back(It->second);
  }
  std::vector<TkvDXFEntity*> R;
  // The map walks its keys in ascending unsigned order, and that walk is the sort.
  for (auto& [Key, List] : Slots)
    R.insert(R.end(), List.begin(), List.end());
  return R;
}

} // namespace

TEST(SortEntsTable, OrdersByTheSortHandles) {
  constexpr uint64_t Far = 1ull << 40; // a handle range far beyond a slot array
  struct Row {
    const char* Name;
    std::vector<uint64_t> Handles;
    std::vector<std::pair<uint64_t, uint64_t>> Entries;
    // These are the entities' own handles, which sorting leaves alone: 10 moved to 13 still reads
    // as 10.
    std::vector<uint64_t> Expected;
  } Rows[] = {
      {"moved past the end", {10, 11, 12}, {{10, 13}}, {11, 12, 10}},
      {"onto an occupied slot", {10, 11, 12}, {{10, 12}}, {11, 12, 10}},
      {"spread range, past the end", {10, 11, 12 + Far}, {{10, 13 + Far}}, {11, 12 + Far, 10}},
      {"spread range, occupied slot", {10, 11, 12 + Far}, {{10, 12 + Far}}, {11, 12 + Far, 10}},
      {"unsigned compare", {~0ull, 1, 2}, {{1, ~0ull - 1}}, {2, 1, ~0ull}},
      {"chained moves", {10, 12, 13}, {{10, 12}, {12, 13}}, {10, 13, 12}},
      {"two onto one slot", {5, 6, 7}, {{7, 1}, {5, 1}}, {7, 5, 6}},
      {"unknown and empty entries", {3, 2, 1}, {{99, 0}, {0, 1}}, {1, 2, 3}},
      {"zero handles stay", {0, 5, 0, 3}, {{5, 1}}, {0, 0, 5, 3}},
      {"equal handles move together", {7, 4, 7}, {{7, 1}}, {7, 7, 4}},
      {"repeated old handle: the last counts", {1, 2, 3}, {{1, 9}, {1, 0x0}, {1, 2}}, {2, 1, 3}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto B = BlockOf(R.Handles);
    const auto Kids = ChildrenOf(*B);
    // Compared as a set after sorting, to show that no child was lost or swapped for another with
    // the same handle.
    std::set<TkvDXFEntity*> Before(Kids.begin(), Kids.end());
    auto T = MakeEntity<TkvDXFSortEntsTable>();
    for (auto [Old, New] : R.Entries)
      T->AddEntry(Old, New);
    ASSERT_TRUE(T->SortEntities(B.get()));
    EXPECT_EQ(HandlesOf(*B), R.Expected);
    const auto After = ChildrenOf(*B);
    EXPECT_EQ(std::set<TkvDXFEntity*>(After.begin(), After.end()), Before);
    // Applying it again keeps the order.
    const std::vector<TkvDXFEntity*> Once = ChildrenOf(*B);
    T->SortEntities(B.get());
    EXPECT_EQ(ChildrenOf(*B), Once);
  }
}

TEST(SortEntsTable, ZeroAndEqualHandlesKeepTheirListOrder) {
  auto B = BlockOf({0, 4, 0, 4});
  std::vector<TkvDXFEntity*> E = ChildrenOf(*B);
  auto T = MakeEntity<TkvDXFSortEntsTable>();
  // Names no child, but keeps the table from being empty, since a table without entries orders
  // nothing.
  T->AddEntry(2, 3);
  T->SortEntities(B.get());
  EXPECT_EQ(ChildrenOf(*B),
            (std::vector<TkvDXFEntity*>{E[0], E[2], E[1], E[3]}));
}

TEST(SortEntsTable, AgreesWithSlotsOnRandomTables) {
  std::mt19937_64 Rng(29);
  // 2000 handles lie densely below 3000 and thinly below 2^50, so both kinds of range are tried.
  for (uint64_t Range : {3000ull, 1ull << 50}) {
    SCOPED_TRACE(Range);
    std::set<uint64_t> Used;
    // Distinct handles from 1 up are what SlotOrder relies on. Range must be at least 2000, or
    // this loop would not end.
    while (Used.size() < 2000)
      Used.insert(1 + Rng() % Range);
    std::vector<uint64_t> Handles(Used.begin(), Used.end());
    std::shuffle(Handles.begin(), Handles.end(), Rng);
    auto B = BlockOf(Handles);
    auto T = MakeEntity<TkvDXFSortEntsTable>();
    std::vector<uint64_t> Named = Handles;
    std::shuffle(Named.begin(), Named.end(), Rng);
    for (size_t I = 0; I < 1500; ++I) {
      // Some sort handles hit existing handles, some entries name no entity.
      const uint64_t New = Rng() % 3 == 0 ? Handles[Rng() % Handles.size()] : 1 + Rng() % Range;
      // Every tenth entry takes a handle above Range, which no entity has. The others take
      // distinct elements of Named, so no entity is named twice.
      T->AddEntry(I % 10 == 0 ? Range + 7 + I : Named[I], New);
    }
    const std::vector<TkvDXFEntity*> Expected = SlotOrder(*B, *T);
    T->SortEntities(B.get());
    EXPECT_EQ(ChildrenOf(*B), Expected);
  }
}

TEST(SortEntsTable, ResetsViewportNumbers) {
  auto B = MakeEntity<TkvDXFBlock>();
  auto* V = AddChild(B.get(), MakeEntity<TkvDXFViewport>());
  V->SetHandle(8);
  ASSERT_GE(V->GetOrdIndex(), 0);
  auto T = MakeEntity<TkvDXFSortEntsTable>();
  // One child: nothing is ordered, but the block forgets its viewport numbering.
  EXPECT_TRUE(T->SortEntities(B.get()));
  EXPECT_EQ(B->GetViewPortOrdIndex(), -1);
  EXPECT_EQ(B->GetViewPortWithMinIndex(), nullptr);
  EXPECT_GE(V->GetOrdIndex(), 0);
  AddChild(B.get(), MakeEntity<TkvDXFObjectEntity>())->SetHandle(9);
  T->SortEntities(B.get()); // no entries: nothing is ordered
  EXPECT_GE(V->GetOrdIndex(), 0);
  T->AddEntry(8, 10);
  T->SortEntities(B.get());
  // The viewport loses its own number once there are two children and an entry, so that an
  // ordering really takes place.
  EXPECT_EQ(V->GetOrdIndex(), -1);
  EXPECT_EQ(HandlesOf(*B), (std::vector<uint64_t>{9, 8}));
  EXPECT_FALSE(T->SortEntities(V)); // no group
}

TEST(SortEntsTable, LinksResolveToTheBlock) {
  TDocPtr Doc = NewDoc();
  auto* Blk = static_cast<TkvDXFBlock*>(
      Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "B"));
  auto T = MakeEntity<TkvDXFSortEntsTable>();
  T->SetSortObject(Blk->GetBlockRecord());
  T->ResolveLinks(Doc.get());
  EXPECT_EQ(T->GetSortObject(), Blk);

  // The link lives on the stack, so the table may refer to it but must not free it.
  TkvLinkObject ByName("B");
  T->SetSortObject(&ByName);
  T->ResolveLinks(Doc.get());
  EXPECT_EQ(T->GetSortObject(), Blk);
  TkvLinkObject Bad(uint64_t(999), lodtIndex);
  T->SetSortObject(&Bad);
  T->ResolveLinks(Doc.get());
  // A link that finds nothing clears the target instead of leaving the block from the step before.
  EXPECT_EQ(T->GetSortObject(), nullptr);

  auto* E = NewEntity<TkvDXFObjectEntity>();
  E->SetHandle(4);
  Blk->AddEntity(TkvEntityPtr<>(E));
  T->AddEntry(4, 40);
  EXPECT_TRUE(T->ReplaceHandle(E));
  EXPECT_EQ(E->GetHandle(), 40u);
  // The entity now has handle 40, which no entry lists as an old handle, so a second call changes
  // nothing.
  EXPECT_FALSE(T->ReplaceHandle(E));
}
