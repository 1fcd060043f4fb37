/*
 * Pins down the behaviour of the typed lists: how capacity grows, when a block is kept, shared or
 * replaced, and how the sorted flag and the duplicates rule steer Add, writes and searches.
 * Further tests cover the sort algorithms, geometric orders of points, copying between lists and
 * telling list kinds apart. Each test builds its own lists, usually from a table of cases, and
 * compares contents through Items. Value lists and pointer lists differ in several rules, above
 * all in what a write or a Sort does to the sorted flag.
 */
#include "foundation/kvLists.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Copies the items into a vector, so a comparison covers the count and the order together and a
// failure prints both.
template <class L> std::vector<typename L::TItem> Items(const L& AList) {
  return {AList.begin(), AList.end()};
}

TEST(kvLists, GrowthStepsDependOnTheNewCount) {
  struct Case {
    int32_t Count, Capacity;
  };
  // The spare room is 4 up to a count of 8, 16 from 9 to 64, and a quarter of the count above
  // that: 65 + 65 / 4 = 81 and 1000 + 250 = 1250. The cases sit on both sides of each border.
  for (const Case c :
       {Case{1, 5}, Case{8, 12}, Case{9, 25}, Case{64, 80}, Case{65, 81}, Case{1000, 1250}}) {
    TkvIntegerList list;
    list.SetCount(c.Count);
    EXPECT_EQ(list.GetCapacity(), c.Capacity) << c.Count;
    EXPECT_EQ(list.GetCount(), c.Count);
  }
  TkvIntegerList list;
  list.Add(1);
  const int32_t* block = list.List();
  // The first Add took capacity 5, so these four fill it exactly and the sixth item below is the
  // first that needs more memory.
  for (int i = 0; i < 4; ++i)
    list.Add(i);
  EXPECT_EQ(list.List(), block) << "growing within the capacity keeps the block";
  EXPECT_EQ(list.GetCapacity(), 5);
  list.Add(9);
  EXPECT_EQ(list.GetCapacity(), 6 + 4);
  EXPECT_THROW(list.SetCount(-1), EListError);
}

TEST(kvLists, ShrinkingKeepsMemoryAndOldItemsReappear) {
  TkvDoubleList list;
  list.AppendArray({1.0, 2.0, 3.0});
  list.SetCount(1);
  // Three appended items took 3 + 4 = 7, and lowering the count gives none of it back.
  EXPECT_EQ(list.GetCapacity(), 7);
  list.SetCount(3);
  EXPECT_EQ(Items(list), (std::vector<double>{1, 2, 3}));
  // A capacity below the count cuts the count as well, which drops the 3.0 for good.
  list.SetCapacity(2);
  EXPECT_EQ(list.GetCount(), 2);
  list.SetCount(3);
  EXPECT_EQ(list.GetItem(2), 0.0) << "items beyond a smaller capacity are zero again";
  // A capacity taken from nothing is zero too, small or large, also after the block was let go.
  for (int32_t Capacity : {3, 100000}) {
    TkvIntegerList L;
    // The second round takes memory again after Clear(true) released a block with 7 and 8 written
    // behind the zeros. Without zeroing on allocation, old values could show up in the count.
    for (int Round = 0; Round < 2; ++Round) {
      L.SetCapacity(Capacity);
      L.SetCount(Capacity);
      EXPECT_EQ(std::count(L.List(), L.List() + Capacity, 0), Capacity) << Capacity;
      L.AppendArray({7, 8});
      L.Clear(true);
    }
  }
}

// Points held in the list object's own block behave as a block of the list's own: zero at
// first, kept when the list grows or shrinks out of the room, and never freed by themselves.
TEST(kvLists, RoomInTheListObjectActsAsItsOwnBlock) {
  using TPoints = std::vector<TF2DPoint>;
  auto Of = [](const TF2DPointList& L) { return TPoints(L.begin(), L.end()); };
  auto L = TF2DPointList::MakeWithRoom(3);
  EXPECT_EQ(L->GetCapacity(), 3);
  EXPECT_EQ(L->GetCount(), 0);
  L->SetCount(3);
  EXPECT_EQ(Of(*L), TPoints(3));
  // Emptying the list keeps the room, so the first three points go back into it and the fourth
  // forces a move to a separate block. The comparison after the loop shows that the move copied
  // all of them.
  L->SetCount(0);
  for (double X : {1, 2, 3, 4})
    L->Add({X, -X});
  EXPECT_EQ(Of(*L), (TPoints{{1, -1}, {2, -2}, {3, -3}, {4, -4}}));
  EXPECT_GT(L->GetCapacity(), 4);
  // Out of the room by shrinking: the items below the new capacity stay, those above are zero.
  auto S = TF2DPointList::MakeWithRoom(4);
  S->AppendArray({{5, 5}, {6, 6}, {7, 7}});
  // Two of the four places are given up, so the third point is lost and must read as zero when the
  // count returns to 3.
  S->SetCapacity(2);
  EXPECT_EQ(Of(*S), (TPoints{{5, 5}, {6, 6}}));
  S->SetCount(3);
  EXPECT_EQ(S->GetItem(2), (TF2DPoint{0, 0}));
  S->Assign(*L);
  EXPECT_EQ(Of(*S), Of(*L));
  // Let go of entirely, then grown again.
  auto C = TF2DPointList::MakeWithRoom(2);
  C->AppendArray({{8, 8}});
  C->Clear(true);
  // Once let go, the room no longer counts as capacity; the next Add has to obtain a block of its
  // own.
  EXPECT_EQ(C->GetCapacity(), 0);
  C->Add({9, 9});
  EXPECT_EQ(Of(*C), (TPoints{{9, 9}}));
  EXPECT_EQ(TF2DPointList::MakeWithRoom(0)->GetCapacity(), 0);
}

// A list that holds a shared block reads its points in place; every change, however made,
// goes to a block of the list's own and leaves the other holders' points as they were.
TEST(kvLists, SharedPointsChangeOnlyInTheirOwnCopy) {
  using TPoints = std::vector<TF2DPoint>;
  const TPoints Start{{1, 1}, {3, 3}, {2, 2}};
  // One way of changing a list: Change is applied to the first of two lists on the same block, and
  // After is what that list must then hold.
  struct Case {
    const char* Name;
    void (*Change)(TF2DPointList&);
    TPoints After;
  };
  const Case Cases[] = {
      {"SetItem",
       [](TF2DPointList& L) {
         L.SetItem(1, {9, 9});
       },
       {{1, 1}, {9, 9}, {2, 2}}},
      {"Add",
       [](TF2DPointList& L) {
         L.Add({4, 4});
       },
       {{1, 1}, {3, 3}, {2, 2}, {4, 4}}},
      {"Add after Clear",
       [](TF2DPointList& L) {
         // Clear leaves a count of zero, but the block still belongs to the other list too. An Add
         // that reused its first slot would overwrite the {1, 1} seen there.
         L.Clear();
         L.Add({4, 4});
       },
       {{4, 4}}},
      {"SetCount and write",
       [](TF2DPointList& L) {
         // The write through List() goes straight to memory, so the list must have its own block
         // before that. Changing the count is what brings this about.
         L.SetCount(1);
         L.SetCount(2);
         L.List()[1] = {5, 5};
       },
       {{1, 1}, {5, 5}}},
      {"Delete", [](TF2DPointList& L) { L.Delete(0); }, {{3, 3}, {2, 2}}},
      {"Insert",
       [](TF2DPointList& L) {
         L.Insert(0, {0, 0});
       },
       {{0, 0}, {1, 1}, {3, 3}, {2, 2}}},
      {"Sort", [](TF2DPointList& L) { L.Sort(); }, {{1, 1}, {2, 2}, {3, 3}}},
      {"Flip", [](TF2DPointList& L) { L.Flip(); }, {{2, 2}, {3, 3}, {1, 1}}},
      {"FillChar", [](TF2DPointList& L) { L.FillChar(0); }, TPoints(3)},
      {"CyclicShiftLeft", [](TF2DPointList& L) { L.CyclicShiftLeft(1); }, {{2, 2}, {1, 1}, {3, 3}}},
      {"Assign",
       [](TF2DPointList& L) {
         TF2DPointList S;
         S.Add({7, 7});
         L.Assign(S);
       },
       {{7, 7}}},
      {"AppendArray",
       [](TF2DPointList& L) {
         L.AppendArray({{8, 8}});
       },
       {{1, 1}, {3, 3}, {2, 2}, {8, 8}}},
      {"SetCapacity", [](TF2DPointList& L) { L.SetCapacity(2); }, {{1, 1}, {3, 3}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The points are written before any list shares the block, since afterwards each holder
    // expects them to stay the same.
    TkvSharedItemsRef Block(TkvSharedItems::Make(3, sizeof(TF2DPoint)));
    std::copy(Start.begin(), Start.end(), Block->ItemsAs<TF2DPoint>());
    auto A = TF2DPointList::MakeSharing(*Block);
    auto B = TF2DPointList::MakeSharing(*Block);
    // The maker lets go first: the lists keep the block alive.
    Block.reset();
    ASSERT_TRUE(A->SharesItems());
    // Equal addresses prove that both lists read one block and that calling List() alone makes no
    // copy.
    EXPECT_EQ(A->List(), B->List());
    EXPECT_EQ(Items(*A), Start);
    C.Change(*A);
    EXPECT_FALSE(A->SharesItems());
    EXPECT_EQ(Items(*A), C.After);
    // The second list must still be on the shared block with the starting points, whatever was
    // done to the first.
    EXPECT_TRUE(B->SharesItems());
    EXPECT_EQ(Items(*B), Start);
  }
  // Nothing to share: the list stays empty and holds nothing.
  TkvSharedItemsRef None(TkvSharedItems::Make(0, sizeof(TF2DPoint)));
  auto E = TF2DPointList::MakeSharing(*None);
  EXPECT_EQ(E->GetCount(), 0);
  EXPECT_FALSE(E->SharesItems());
}

TEST(kvLists, SortedAddUnderEachDuplicatesRule) {
  struct Case {
    TDuplicates Dup;
    std::vector<int32_t> Items;
    int32_t LastIndex;
  };
  // The third Add returns 1 under each rule, for different reasons: the first two find the 5 at
  // index 1 and store nothing, while dupAccept inserts a new 5 in front of the old one. On a
  // sorted list dupError refuses the item without raising an exception.
  for (const Case& c :
       {Case{dupIgnore, {3, 5}, 1}, Case{dupError, {3, 5}, 1}, Case{dupAccept, {3, 5, 5}, 1}}) {
    TkvIntegerList list;
    list.SetDuplicates(c.Dup);
    list.SetSorted(true);
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(3), 0);
    EXPECT_EQ(list.Add(5), c.LastIndex) << int(c.Dup);
    EXPECT_EQ(Items(list), c.Items) << int(c.Dup);
    EXPECT_TRUE(list.GetSorted());
  }
  // With dupAccept the search gives the first of several equal items.
  TkvIntegerList list;
  list.SetSorted(true);
  for (int32_t v : {7, 5, 5, 5, 1, 5})
    list.Add(v);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 5, 5, 5, 5, 7}));
  EXPECT_EQ(list.IndexOf(5), 1);
  // A further equal item goes in at the start of its run, index 1. That makes seven items, which
  // is why the 7 is then removed from index 6.
  EXPECT_EQ(list.Add(5), 1);
  EXPECT_EQ(list.IndexOf(6), -1);
  EXPECT_EQ(list.Remove(7), 6);
  EXPECT_EQ(list.Remove(7), -1);
}

TEST(kvLists, UnsortedAddSearchesOnlyWithDupIgnore) {
  struct Case {
    TDuplicates Dup;
    int32_t Index, Count;
  };
  // With dupIgnore the 20 is found at index 1 and not added. The other two rules append at index 3
  // without looking for it.
  for (const Case c : {Case{dupIgnore, 1, 3}, Case{dupAccept, 3, 4}, Case{dupError, 3, 4}}) {
    TkvInt64List list;
    list.AppendArray({10, 20, 30});
    list.SetDuplicates(c.Dup);
    EXPECT_EQ(list.Add(20), c.Index);
    EXPECT_EQ(list.GetCount(), c.Count);
  }
}

TEST(kvLists, WritesOnSortedLists) {
  TkvIntegerList ints;
  ints.AppendArray({3, 1, 2});
  ints.SetSorted(true);
  EXPECT_EQ(Items(ints), (std::vector<int32_t>{1, 2, 3}));
  // Each of these three writes could break the order the binary search relies on, so they are
  // dropped without an exception.
  ints.SetItem(0, 9);
  ints.SetFirst(9);
  ints.SetAll(4);
  EXPECT_EQ(Items(ints), (std::vector<int32_t>{1, 2, 3})) << "value lists refuse writes";
  ints.AppendArray({7, 8});
  EXPECT_EQ(ints.GetCount(), 3) << "nothing is appended to a sorted list";
  // Assigning clears first and then appends, and the append is refused because the sorted flag
  // survives the clearing.
  ints.AssignArray({7, 8});
  EXPECT_EQ(ints.GetCount(), 0) << "assigning to a sorted list leaves it empty";

  int a = 0, b = 0;
  TkvPointerList ptrs;
  ptrs.Add(&a);
  ptrs.Add(&b);
  ptrs.SetSorted(true);
  // Unlike a value list, a pointer list accepts the write and gives up its sorted flag, because
  // the new pointer may be out of order.
  ptrs.SetItem(0, &b);
  EXPECT_EQ(ptrs.GetItem(0), &b);
  EXPECT_FALSE(ptrs.GetSorted()) << "a pointer-list write ends the sorted state";

  TkvSingleList singles;
  singles.SetSorted(true);
  singles.Insert(0, 2.0f);
  EXPECT_FALSE(singles.GetSorted()) << "Insert ends the sorted state";
}

// Items equal under the comparison, told apart by Y: the order shows which sort ran.
TEST(kvLists, SelectionSortUpTo13ItemsQuicksortFrom14) {
  // These two lengths lie on either side of the limit of 13 passed to Sort.
  for (int32_t n : {13, 14}) {
    TFPointList list;
    for (int32_t i = 0; i < n; ++i)
      list.Add({0, double(i), 0});
    int32_t comparisons = 0;
    // Every X is 0, so each comparison answers equal and just the algorithm decides the final
    // order.
    list.SetProcCompare([&](const void* A, const void* B) {
      ++comparisons;
      return TkvPointerTypeComparer::CmpFPointByX(A, B);
    });
    list.Sort(13);
    std::vector<double> ys;
    for (const TFPoint& p : list)
      ys.push_back(p.Y);
    std::vector<double> expected(size_t(n), 0);
    std::iota(expected.begin(), expected.end(), 0.0);
    if (n == 14) {
      // Hoare partitioning of equal keys exchanges every pair, then halves of 7 stay as they are.
      std::reverse(expected.begin(), expected.end());
    } else {
      // Selection sort compares each pair once, 13 * 12 / 2 = 78 times, and exchanges nothing when
      // all are equal.
      EXPECT_EQ(comparisons, 13 * 12 / 2);
    }
    EXPECT_EQ(ys, expected) << n;
  }
}

TEST(kvLists, SortMatchesStandardSortOnRandomData) {
  std::mt19937 rng(7);
  // The lengths cover empty and tiny lists, both sides of the change of algorithm, and long ones.
  // Just 50 different values make equal items frequent.
  for (int32_t n : {0, 1, 2, 13, 14, 15, 100, 5000}) {
    TkvIntegerList list;
    std::vector<int32_t> ref;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t v = int32_t(rng() % 50) - 25;
      list.Add(v);
      ref.push_back(v);
    }
    list.Sort();
    std::sort(ref.begin(), ref.end());
    EXPECT_EQ(Items(list), ref) << n;
    EXPECT_FALSE(list.GetSorted()) << "Sort leaves the flag alone";
  }
  TkvIntegerList extremes;
  // A comparison made by subtraction would overflow on these values and put them in the wrong
  // order.
  extremes.AppendArray({INT32_MAX, INT32_MIN, 0, -1, INT32_MAX});
  extremes.SetSorted(true);
  EXPECT_EQ(Items(extremes), (std::vector<int32_t>{INT32_MIN, -1, 0, INT32_MAX, INT32_MAX}));
  TkvIntegerList big;
  big.SetCount(200000);
  big.Sort(); // all equal: deep partitioning must not exhaust the stack
  // The second argument is the index of the last item, included in the range, so 200000 is one
  // past the end.
  EXPECT_THROW(big.Sort(0, 200000, 13), EListError);
}

TEST(kvLists, DeleteAndRangeChecks) {
  TkvIntegerList list;
  list.AppendArray({0, 1, 2, 3, 4, 5, 6, 7});
  // A ranged delete that starts at the count removes nothing and raises nothing.
  list.Delete(8, 1);
  EXPECT_EQ(list.GetCount(), 8);
  // The length is cut to what is there: items 5, 6 and 7 go, and the capacity stays at 8 + 4 = 12.
  list.Delete(5, 10);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.GetCapacity(), 12);
  list.Delete(1);
  // A negative length is ignored, whereas a negative index in the single-item form below raises
  // EListError.
  list.Delete(0, -3);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.GetItem(4), EListError);
  EXPECT_THROW(list.GetItem(-1), EListError);
  EXPECT_THROW(list.SetItem(4, 0), EListError);
  EXPECT_THROW(list.Insert(5, 0), EListError);
  EXPECT_THROW(list.SwapItems(0, 4), EListError);
  // Inserting at the count is allowed and appends; one further, as tried above with 5, is out of
  // range.
  list.Insert(4, 9);
  EXPECT_EQ(list.GetLast(), 9);
  TkvIntegerList empty;
  EXPECT_THROW(empty.GetFirst(), EListError);
  EXPECT_THROW(empty.GetLast(), EListError);
}

TEST(kvLists, CyclicShiftsFlipAndSwap) {
  struct Case {
    bool Left;
    int32_t By;
    const char* Result;
  };
  // Left moves the last item to the front and right moves the first to the end. The distance is
  // taken modulo the count, so 4 acts as 1 and 3 as 0 on three items, while negative distances do
  // nothing.
  for (const Case& c : {Case{true, 1, "CAB"}, Case{false, 1, "BCA"}, Case{true, -1, "ABC"},
                        Case{true, 4, "CAB"}, Case{true, 3, "ABC"}, Case{false, 4, "BCA"},
                        Case{false, -2, "ABC"}, Case{false, 0, "ABC"}}) {
    TkvIntegerList list;
    list.AppendArray({'A', 'B', 'C'});
    c.Left ? list.CyclicShiftLeft(c.By) : list.CyclicShiftRight(c.By);
    std::string s;
    for (int32_t v : list)
      s += char(v);
    EXPECT_EQ(s, c.Result) << (c.Left ? "left " : "right ") << c.By;
  }
  TkvIntegerList empty;
  // With no items there is no count to reduce the distance by, and both shifts must simply return.
  empty.CyclicShiftLeft(2);
  empty.CyclicShiftRight(2);
  EXPECT_EQ(empty.GetCount(), 0);

  TF2DPointList pts;
  pts.AppendArray({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  // With five points the middle one has no partner and stays where it is.
  pts.Flip();
  EXPECT_EQ(pts.GetFirst(), (TF2DPoint{5, 5}));
  EXPECT_EQ(pts.GetItem(2), (TF2DPoint{3, 3}));
  pts.SwapItems(0, 4);
  EXPECT_EQ(pts.GetFirst(), (TF2DPoint{1, 1}));
  pts.FillChar(0);
  EXPECT_EQ(pts.GetLast(), (TF2DPoint{0, 0}));
}

TEST(kvLists, IsEqualAssignAndAppendDynArray) {
  TFPointList a, b;
  a.AppendArray({{1, 2, 3}, {4, 5, 6}});
  // The difference of 1e-12 lies within the tolerance of the point comparison, so the lists count
  // as equal.
  b.AppendArray({{1, 2, 3 + 1e-12}, {4, 5, 6}});
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsEqual(nullptr));
  TF2DPointList c;
  c.AppendArray({{1, 2}, {4, 5}});
  EXPECT_FALSE(a.IsEqual(&c)) << "different list types";
  // A caller's comparison replaces the default, and a nonzero answer means different even for
  // equal points.
  EXPECT_FALSE(a.IsEqual(&b, [](const void*, const void*) { return 1; }));

  TFPointList d;
  d.Assign(c);
  EXPECT_EQ(d.GetCount(), 0) << "Assign between list types does nothing";
  b.SetSorted(true);
  b.SetDuplicates(dupIgnore);
  // Assign takes over the sorted flag and the duplicates rule along with the items.
  d.Assign(b);
  EXPECT_TRUE(d.GetSorted());
  EXPECT_EQ(d.GetDuplicates(), dupIgnore);
  EXPECT_TRUE(d.IsEqual(&a));

  TFPointList e;
  e.AppendDynArray(a);
  // Source and target are the same list: one item from index 1 is appended again. This repeated
  // point is what IsItemsUnique finds below.
  e.AppendDynArray(e, 1, 1);
  EXPECT_EQ(e.GetCount(), 3);
  EXPECT_EQ(e.GetLast(), (TFPoint{4, 5, 6}));
  // Two items from index 1 would reach past the end of a two-item source, and such a range raises
  // instead of being shortened.
  EXPECT_THROW(e.AppendDynArray(a, 1, 2), EListError);
  e.AppendDynArray(c);
  EXPECT_EQ(e.GetCount(), 3);
  EXPECT_FALSE(e.IsItemsUnique());
  EXPECT_TRUE(a.IsItemsUnique());
}

TEST(kvLists, CountedConstructorZeroesItems) {
  // The second argument is a capacity; zero does not stop the list from holding the five items
  // asked for.
  TkvInt64List handles(5, 0);
  EXPECT_EQ(handles.GetCount(), 5);
  EXPECT_EQ(Items(handles), std::vector<int64_t>(5, 0));
  TkvDoubleList doubles(2, 10);
  EXPECT_EQ(doubles.GetCapacity(), 10);
  EXPECT_EQ(doubles.GetItem(1), 0.0);
  TkvInt64List empty;
  // This list type answers 0 for the ends of an empty list, where TkvIntegerList raises
  // EListError.
  EXPECT_EQ(empty.GetFirst(), 0);
  EXPECT_EQ(empty.GetLast(), 0);
}

TEST(kvLists, GetNearestIndex) {
  TkvDoubleList list;
  EXPECT_EQ(list.GetNearestIndex(1), -1);
  list.AppendArray({5, 1, 3});
  // An unsorted list is searched item by item, and the index refers to the order of adding: 3 is
  // nearest and stands at 2.
  EXPECT_EQ(list.GetNearestIndex(2.9), 2);
  EXPECT_EQ(list.GetNearestIndex(5), 0);
  EXPECT_EQ(list.GetNearestIndex(-7), 1);

  TkvDoubleList sorted;
  sorted.AppendArray({0, 5, 6, 7, 8});
  sorted.SetSorted(true);
  struct Case {
    double Value;
    int32_t Index;
  };
  // In a sorted list the value falls between two neighbours and the closer one wins: between 0 and
  // 5, a 2 goes to index 0 and a 3 to index 1. Values outside the range give the first or last
  // item.
  for (const Case c : {Case{4.9, 1}, Case{-3, 0}, Case{100, 4}, Case{6.4, 2}, Case{6.6, 3},
                       Case{2, 0}, Case{3, 1}}) {
    EXPECT_EQ(sorted.GetNearestIndex(c.Value), c.Index) << c.Value;
  }

  TFPointList pts;
  pts.AppendArray({{0, 10, 0}, {1, 0, 0}, {5, 5, 0}});
  pts.SetSorted(true);
  EXPECT_EQ(pts.GetNearestIndex({0, 9, 0}), 0);
  EXPECT_EQ(pts.GetNearestIndex({1, 0.00001, 0}), 1);
}

TEST(kvLists, SortOnAngle) {
  const std::vector<TFPoint> input{{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  struct Case {
    double Angle;
    std::vector<TFPoint> Result;
  };
  // The input lies at 270, 0, 90 and 180 degrees. The order begins with the first angle not below
  // the start and wraps round, so 100 begins at 180. No angle reaches 400, which is not reduced to
  // 40, so that order begins at 0.
  for (const Case& c : {Case{0, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}},
                        Case{180, {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}}},
                        Case{100, {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}}},
                        Case{400, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}}}) {
    TFPointList list;
    list.AppendArray(input);
    list.SortOnAngle({0, 0, 0}, c.Angle);
    EXPECT_EQ(Items(list), c.Result) << c.Angle;
  }
  // Angles around another centre, a point just below the X axis counts as 0 degrees.
  TFPointList list;
  list.AppendArray({{12, 5, 0}, {11, 6, 0}, {12, 4.999999999999, 0}, {9, 4, 0}});
  list.SetDuplicates(dupIgnore);
  list.SetSorted(true);
  // Seen from {10, 5} the angles are 0, 45, about 0 and 225. From 90 onwards 225 comes first, then
  // the rest from 0. The sorted flag is cleared because this is not the order of the list's own
  // comparison.
  list.SortOnAngle({10, 5, 0}, 90);
  EXPECT_EQ(Items(list),
            (std::vector<TFPoint>{{9, 4, 0}, {12, 4.999999999999, 0}, {12, 5, 0}, {11, 6, 0}}))
      << "no point is lost, though two are equal under the list's comparison";
  EXPECT_FALSE(list.GetSorted());
}

TEST(kvLists, SortOnVectorUsesTheQuadrantAndRestoresTheComparison) {
  TFPointList list;
  list.AppendArray({{1, 5, 0}, {2, 1, 0}, {2, 3, 0}});
  // The sign of each component sets the direction for that axis: X falls and Y rises here. The
  // zero vector further down sorts both falling, so zero counts as negative.
  list.SortOnVector({-1, 1, 0});
  EXPECT_EQ(Items(list), (std::vector<TFPoint>{{2, 1, 0}, {2, 3, 0}, {1, 5, 0}}));
  list.SortOnVector({1, -1, 0});
  EXPECT_EQ(Items(list), (std::vector<TFPoint>{{1, 5, 0}, {2, 3, 0}, {2, 1, 0}}));
  list.SortOnVector({0, 0, 0});
  EXPECT_EQ(Items(list), (std::vector<TFPoint>{{2, 3, 0}, {2, 1, 0}, {1, 5, 0}}));
  EXPECT_FALSE(list.GetSorted());
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<TFPoint>{{1, 5, 0}, {2, 1, 0}, {2, 3, 0}}))
      << "the default comparison is back";
}

TEST(kvLists, PointListsAsPointSequences) {
  TF2DPointList flat;
  flat.AppendArray({{1, 2}, {3, 4}});
  // Through this interface a flat point reads as a 3D point with Z 0, which lets a TFPointList
  // append it although the item types differ.
  const IkvArrayFPoint& seq = flat;
  EXPECT_EQ(seq.GetCount(), 2);
  EXPECT_EQ(seq.GetFPoint(1), (TFPoint{3, 4, 0}));
  TFPointList pts;
  pts.Add({9, 9, 9});
  pts.AppendArray(seq);
  EXPECT_EQ(Items(pts), (std::vector<TFPoint>{{9, 9, 9}, {1, 2, 0}, {3, 4, 0}}));

  TFPoint stored[2] = {{1, 1, 1}, {2, 2, 2}};
  TkvPointerList ptrs;
  ptrs.Add(&stored[1]);
  ptrs.Add(&stored[0]);
  // The view needs the procedure to turn a pointer into a point, so it reports no points until one
  // is set, even with two pointers stored.
  EXPECT_EQ(ptrs.ArrayFPoint().GetCount(), 0) << "no point procedure yet";
  ptrs.SetFPointProc([](const void* P) { return *static_cast<const TFPoint*>(P); });
  EXPECT_EQ(ptrs.ArrayFPoint().GetCount(), 2);
  EXPECT_EQ(ptrs.ArrayFPoint().GetFPoint(0), (TFPoint{2, 2, 2}));
}

TEST(kvLists, PointerListsCopyAndCompare) {
  int x[4] = {};
  std::vector<void*> source{&x[2], &x[0], &x[1]};
  TkvPointerList ptrs;
  ptrs.Add(&x[3]);
  EXPECT_TRUE(ptrs.CopyFrom(source, cmAppend));
  EXPECT_EQ(ptrs.GetCount(), 4);
  EXPECT_TRUE(ptrs.CopyFrom(source, cmCopy));
  EXPECT_EQ(ptrs.GetCount(), 3);
  // Pointers are ordered by address, so the result follows the array x. A value list keeps its
  // flag unset after the same call.
  ptrs.Sort();
  EXPECT_TRUE(ptrs.GetSorted()) << "sorting a pointer list makes it sorted";
  EXPECT_EQ(ptrs.GetFirst(), &x[0]);
  EXPECT_EQ(ptrs.IndexOf(&x[2]), 2);
  // An empty source makes the copy report false, yet the old contents are gone all the same.
  EXPECT_FALSE(ptrs.CopyFrom({}, cmCopy));
  EXPECT_EQ(ptrs.GetCount(), 0);
  std::vector<void*> out{&x[3]};
  ptrs.AppendArray(source);
  EXPECT_TRUE(ptrs.CopyTo(out, cmAppend));
  EXPECT_EQ(out.size(), 4u);
  TkvDoubleList doubles;
  EXPECT_FALSE(doubles.CopyFrom(source, cmCopy)) << "only pointer lists take pointers";
  EXPECT_EQ(doubles.GetCount(), 0);

  // TkvList hands the stored pointers to its comparison.
  struct Rec {
    int Key;
  };
  Rec r[3] = {{3}, {1}, {2}};
  TkvList recs;
  EXPECT_EQ(recs.GetCapacity(), 4);
  recs.SetProcCompare([](const void* A, const void* B) {
    return TkvTypeComparer::CmpInteger(static_cast<const Rec*>(A)->Key,
                                       static_cast<const Rec*>(B)->Key);
  });
  for (Rec& rec : r)
    recs.Add(&rec);
  recs.SetSorted(true);
  EXPECT_EQ(recs.GetFirst(), &r[1]);
  // A different address with an equal Key: the search and Remove go by the comparison and find the
  // stored record with Key 2 at index 1.
  Rec probe{2};
  EXPECT_EQ(recs.IndexOf(&probe), 1);
  EXPECT_EQ(recs.Remove(&probe), 1);
  EXPECT_EQ(recs.GetCount(), 2);

  auto* owned = new TkvList;
  owned->Add(new Rec{1});
  owned->Add(new Rec{2});
  // The records come from new, so the clear must delete them as Rec. True also releases the list's
  // block, hence capacity 0.
  owned->ClearTypeList<Rec>(ptvRecord, true);
  EXPECT_EQ(owned->GetCapacity(), 0);
  delete owned;
}

TEST(kvLists, ListKindTellsPlainFromEngineLists) {
  std::vector<void*> Plain;
  TkvList Engine;
  // Both results start out non-null, so the test notices if the one that does not apply is left
  // unset.
  std::vector<void*>* A = &Plain;
  TkvList* B = &Engine;
  EXPECT_EQ(GetListKind(&Plain, A, B), 1);
  EXPECT_EQ(A, &Plain);
  EXPECT_EQ(B, nullptr);
  EXPECT_EQ(GetListKind(&Engine, A, B), 2);
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(B, &Engine);
  // An empty holder and a null pointer of either list type all count as no list, and both results
  // become null.
  for (const TkvAnyList& None : {TkvAnyList{}, TkvAnyList{static_cast<TkvList*>(nullptr)},
                                 TkvAnyList{static_cast<std::vector<void*>*>(nullptr)}}) {
    // The previous round set both to null, so they are filled again to keep the check meaningful.
    A = &Plain, B = &Engine;
    EXPECT_EQ(GetListKind(None, A, B), 0);
    EXPECT_EQ(A, nullptr);
    EXPECT_EQ(B, nullptr);
  }
}

} // namespace
