/*
 * Checks the bookkeeping around entities: which addresses belong to live objects, how children are
 * found by name, and who frees the items of a notifying list. Entities register themselves when
 * created and leave the registry when freed, so a bare address can be tested. The list tests watch
 * the handler calls to separate removing an item from destroying it. Null arguments are passed to
 * several lookups and must give false or nullptr.
 */
#include <gtest/gtest.h>

#include "foundation/kvListsNotify.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/kvEntitySupportObjects.h"

namespace {

// Returns a plain pointer that the caller must hand to an owner, here an entity pointer or a list
// cleared with freeing.
TkvDXFLayer* NamedLayer(const std::string& AName, uint64_t AHandle) {
  TkvDXFLayer* L = NewEntity<TkvDXFLayer>();
  L->DoSetName(AName);
  L->SetHandle(AHandle);
  return L;
}

} // namespace

TEST(EntitySupportObjects, LiveEntityRegistry) {
  TkvEntityPtr<TkvDXFLayer> layer = MakeEntity<TkvDXFLayer>();
  int notAnEntity = 0;
  EXPECT_TRUE(IsDXFEntityObject(layer.get()));
  EXPECT_FALSE(IsDXFEntityObject(&notAnEntity));
  EXPECT_FALSE(IsDXFEntityObject(nullptr));
  // Unregistering does not destroy the layer; it only makes its address unknown until it is
  // registered again.
  UnregisterLiveEntity(layer.get());
  EXPECT_FALSE(IsDXFEntityObject(layer.get()));
  RegisterLiveEntity(layer.get());
  EXPECT_TRUE(IsDXFEntityObject(layer.get()));
}

TEST(EntitySupportObjects, EntitiesAreLiveFromCreationUntilFreed) {
  // A block makes its block record without the factory; both count as live.
  TkvDXFEntity* block = TkvDXFBlock::StaticClass().Create();
  TkvDXFEntity* record = static_cast<TkvDXFBlock*>(block)->GetBlockRecord();
  // The address is saved because after Free it may only be looked up, not followed.
  const void* blockAddress = block;
  EXPECT_TRUE(IsDXFEntityObject(block));
  EXPECT_TRUE(IsDXFEntityObject(record));
  block->Free();
  EXPECT_FALSE(IsDXFEntityObject(blockAddress));
}

TEST(EntitySupportObjects, LastEquallyNamedChildWins) {
  TkvEntityPtr<TkvDXFGroup> group = MakeEntity<TkvDXFGroup>();
  group->AddEntity(TkvEntityPtr<>(NamedLayer("Walls", 1)));
  group->AddEntity(TkvEntityPtr<>(NamedLayer("Doors", 2)));
  group->AddEntity(TkvEntityPtr<>(NamedLayer("WALLS", 3)));
  int32_t index = 99;
  // Without case, Walls at 0 and WALLS at 2 both match and the later one wins. With case, only
  // index 0 matches Walls, and a miss sets the index to -1.
  EXPECT_TRUE(FindChildIndexByName(group.get(), "walls", false, index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(FindChildIndexByName(group.get(), "Walls", true, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(FindChildIndexByName(group.get(), "walls", true, index));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(FindChildIndexByName(nullptr, "walls", false, index));

  ClearEntityHandles(group.get(), nullptr);
  for (TkvDXFEntity* E : *group)
    EXPECT_EQ(E->GetHandle(), 0u);
}

TEST(EntitySupportObjects, ClearListNotifyFreesEachItemOnce) {
  std::vector<std::pair<void*, TListNotification>> seen;
  TListNotify list([&](void* P, TListNotification A) { seen.emplace_back(P, A); });
  TkvDXFLayer* a = NamedLayer("A", 1);
  TkvDXFLayer* b = NamedLayer("B", 2);
  list.Add(a);
  list.Add(b);
  list.Add(a); // held twice: freed once
  // Drops the notices from adding, so that the count below covers removals alone: three entries,
  // though only two objects are freed.
  seen.clear();
  ClearListNotify(&list, true);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(seen.size(), 3u); // the handler saw every removal (ASan checks the frees)

  TkvEntityPtr<TkvDXFLayer> kept(NamedLayer("C", 3));
  list.Add(kept.get());
  // With false the items are removed but not freed, so kept is still readable and its owner
  // remains the one to free it.
  ClearGroupListNotify(&list, false);
  EXPECT_EQ(kept->GetName(), "C");
}

TEST(EntitySupportObjects, XRefOwnerNeedsADependentName) {
  TkvEntityPtr<TkvDXFLayer> plain(NamedLayer("WALLS", 1));
  // The bar separates the name of an external reference from the layer's own name. Even such a
  // name finds nothing when the second argument is null.
  TkvEntityPtr<TkvDXFLayer> dependent(NamedLayer("SITE|WALLS", 2));
  EXPECT_EQ(FindXRefBlockRecord(plain.get(), nullptr), nullptr);
  EXPECT_EQ(FindXRefBlockRecord(dependent.get(), nullptr), nullptr);
  EXPECT_EQ(FindXRefBlockRecord(nullptr, nullptr), nullptr);
  EXPECT_FALSE(IsCurveOfFamily(plain.get(), true));
  EXPECT_FALSE(IsCurveOfFamily(nullptr, false));
}
