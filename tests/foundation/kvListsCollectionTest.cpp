/*
 * Checks containers that keep 64-bit keys ordered, pairs searchable by either member, and pointer
 * lists that report changes to a handler. The tests build a small container, change it step by
 * step and compare indexes, counts or the recorded notifications, so most expectations depend on
 * the steps before them. Index -1 means not found, and an index past the end raises EListError.
 */
#include "foundation/kvListsCollection.h"
#include "foundation/kvListsNotify.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

TEST(kvCollection, StaysOrderedByKey) {
  TkvCollection c;
  EXPECT_TRUE(c.GetSorted());
  // Asking for an unsorted collection has no effect, since the binary order of the keys is
  // permanent here.
  c.SetSorted(false);
  EXPECT_TRUE(c.GetSorted());
  std::mt19937_64 rng(3);
  int data = 0;
  // 500 draws from 300 possible keys must repeat some, so the run of equal keys is really
  // exercised.
  for (int i = 0; i < 500; ++i)
    c.Add(rng() % 300, &data);
  for (int32_t i = 1; i < c.GetCount(); ++i)
    ASSERT_LE(c.GetItem(i - 1).HashCode, c.GetItem(i).HashCode);
  EXPECT_EQ(c.GetCount(), 500) << "the collection accepts repeated keys by default";
  const uint64_t key = c.GetItem(250).HashCode;
  const int32_t at = c.IndexOf(key);
  EXPECT_EQ(c.GetItem(at).HashCode, key);
  EXPECT_TRUE(at == 0 || c.GetItem(at - 1).HashCode < key) << "the first item of the key";
  EXPECT_EQ(c.IndexOf(UINT64_MAX), -1);
  EXPECT_THROW(c.GetItem(500), EListError);
}

TEST(kvCollection, IgnoredDuplicatesKeepTheFirstData) {
  TkvCollection c;
  c.SetDuplicates(dupIgnore);
  int a = 0, b = 0;
  // Keys compare as full unsigned 64-bit values: 7 goes in front of this one. A signed or 32-bit
  // comparison would reverse them. The third Add returns 1, the place of the item already there.
  EXPECT_EQ(c.Add(0xFFFFFFFF00000001ull, &a), 0);
  EXPECT_EQ(c.Add(7, &b), 0);
  EXPECT_EQ(c.Add(0xFFFFFFFF00000001ull, &b), 1);
  EXPECT_EQ(c.GetCount(), 2);
  EXPECT_EQ(c.GetLast().Data, &a);
  EXPECT_EQ(c.GetFirst().HashCode, 7u);
  c.Delete(0);
  EXPECT_EQ(c.IndexOf(7), -1);

  TkvCollection owned;
  owned.Add(1, new std::string("one"));
  owned.Add(2, new std::string("two"));
  // The strings come from new and are not deleted here, so the typed clear has to release them.
  owned.ClearTypeList<std::string>(ptvObject, false);
  EXPECT_EQ(owned.GetCount(), 0);
}

TEST(kvUInt64Pairs, SearchesByTheActiveMember) {
  TkvUInt64Pairs pairs;
  EXPECT_EQ(pairs.AddPair(5, 100), 0);
  // The repeated first member stores nothing and returns the existing index, so 200 is dropped.
  EXPECT_EQ(pairs.AddPair(5, 200), 0);
  EXPECT_EQ(pairs.GetCount(), 1);
  EXPECT_EQ(pairs.GetSecond(0), 100u);
  EXPECT_EQ(pairs.AddPair(3, 300), 0);
  EXPECT_EQ(pairs.AddPair(UINT64_MAX, 50), 2);
  EXPECT_EQ(pairs.IndexOf(5), 1);
  EXPECT_EQ(pairs.IndexOf(100), -1);
  // Switching the member reorders the pairs by Second: 50, 100, 300. So 100 is at 1 and the pair
  // with First 3 moves to index 2.
  pairs.SetActivePairValue(apSecond);
  EXPECT_EQ(pairs.IndexOf(100), 1);
  EXPECT_EQ(pairs.GetFirst(0), UINT64_MAX);
  EXPECT_EQ(pairs.GetPair(2).First, 3u);
  EXPECT_THROW(pairs.GetPair(3), EListError);
  pairs.Clear();
  EXPECT_EQ(pairs.GetCount(), 0);
  EXPECT_EQ(pairs.AddPair(1, 2), 0);
}

TEST(kvListNotify, ReportsEveryChange) {
  std::vector<std::pair<void*, TListNotification>> log;
  std::unique_ptr<TkvNotificationList> list(
      TListNotify::CreateList([&](void* P, TListNotification A) { log.emplace_back(P, A); }));
  int a = 0, b = 0, c = 0;
  list->Add(&a);
  list->Add(nullptr);
  list->Insert(0, &b);
  // The list is b, a, null here; the null replaced by c gives no report, nor did adding it.
  list->SetItem(2, &c);
  EXPECT_EQ(list->Extract(&a), &a);
  EXPECT_EQ(list->Extract(&a), nullptr);
  list->Add(&a);
  EXPECT_EQ(list->Remove(&b), 0);
  list->Clear();
  // Clear reports from the end: the list was c, a, and a comes first.
  const std::vector<std::pair<void*, TListNotification>> expected{
      {&a, lnAdded}, {&b, lnAdded},   {&c, lnAdded},   {&a, lnExtracted},
      {&a, lnAdded}, {&b, lnDeleted}, {&a, lnDeleted}, {&c, lnDeleted}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_THROW(list->Delete(0), EListError);
}

TEST(kvListNotify, ForgetDropsItemsUnreported) {
  int Reports = 0;
  TListNotify list([&](void*, TListNotification) { ++Reports; });
  int a = 0, b = 0;
  list.Add(&a);
  list.Add(&b);
  Reports = 0;
  list.Forget();
  EXPECT_EQ(Reports, 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 0u);
  list.Add(&a);
  EXPECT_EQ(list.First(), &a);
}

TEST(kvListNotify, WithoutHandlerItIsAPlainList) {
  TListNotify list;
  int v[4] = {};
  for (int& x : v)
    list.Add(&x);
  list.Move(0, 3);
  EXPECT_EQ(list.Last(), &v[0]);
  list.Exchange(0, 3);
  EXPECT_EQ(list.First(), &v[0]);
  list.Sort([](void* A, void* B) { return TkvTypeComparer::CmpPointer(B, A); });
  EXPECT_EQ(list.First(), &v[3]);
  // After the descending sort the order is v[3], v[2], v[1], v[0], so v[0] is cut off. Growing to
  // 3 then adds an empty slot, which Pack removes.
  list.SetCount(2);
  EXPECT_EQ(list.IndexOf(&v[0]), -1);
  list.SetCount(3);
  list.Pack();
  EXPECT_EQ(list.GetCount(), 2);

  TkvThreadContainerList container;
  container.LockList().push_back(&v[0]);
  container.UnlockList();
  EXPECT_EQ(container.LockList().size(), 1u);
}

} // namespace
