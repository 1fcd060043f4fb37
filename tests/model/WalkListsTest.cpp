#include <gtest/gtest.h>

#include <vector>

#include "model/DXFWalkLists.h"

namespace {

TkvWalkLists::TList WithRoom(size_t ACapacity) {
  TkvWalkLists::TList L;
  L.reserve(ACapacity);
  L.push_back(nullptr);
  return L;
}

} // namespace

// A walk gets an empty list: the smallest kept one with room enough, else the largest kept one
// (it grows the least); a list without room is not kept.
TEST(WalkLists, TakeGivesTheSmallestListWithRoomElseTheLargest) {
  struct TCase {
    std::vector<size_t> Kept;
    size_t Needed, Room;
  } Cases[] = {
      {{}, 10, 0},
      {{10, 100, 1000}, 50, 100},
      {{1000, 100, 10}, 50, 100},
      {{10, 100, 1000}, 100, 100},
      {{10, 100, 1000}, 5000, 1000},
      {{1000, 10}, 0, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Kept) + " for " + std::to_string(C.Needed));
    TkvWalkLists Pool;
    for (size_t K : C.Kept)
      Pool.Give(WithRoom(K));
    const TkvWalkLists::TList L = Pool.Take(C.Needed);
    EXPECT_TRUE(L.empty());
    EXPECT_EQ(L.capacity(), C.Room);
    EXPECT_EQ(Pool.KeptCount(), C.Kept.empty() ? 0 : C.Kept.size() - 1);
  }
  TkvWalkLists Pool;
  Pool.Give({});
  EXPECT_EQ(Pool.KeptCount(), 0u);
}

// A walk's list goes back to the pool when the walk ends, also when it fails, and nested walks
// hold lists of their own.
TEST(WalkLists, AWalksListReturnsWhenItEnds) {
  TkvWalkLists Pool;
  Pool.Give(WithRoom(64));
  try {
    TkvWalkList Outer(Pool, 64);
    Outer.Items().assign(64, nullptr);
    EXPECT_EQ(Pool.KeptCount(), 0u);
    TkvWalkList Inner(Pool, 8);
    Inner.Items().push_back(nullptr);
    EXPECT_NE(Inner.Items().data(), Outer.Items().data());
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(Pool.KeptCount(), 2u);
  EXPECT_GE(Pool.Take(64).capacity(), 64u);
  Pool.Release();
  EXPECT_EQ(Pool.KeptCount(), 0u);
}
