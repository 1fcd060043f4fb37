/*
 * Exercises helpers over vectors of raw pointers: comparison as multisets, sorting through
 * callbacks, nested counting and clean-up. Most lists point at local variables, so the
 * expectations can be written as addresses and show exactly which item landed where. The sort
 * checks go from three items to a shuffled run of 500 and then to index ranges within it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/kvRecords.h"
#include "foundation/kvStringListsPointers.h"

namespace {
bool SamePointer(const void* A, const void* B) {
  return A == B;
}
bool SameDouble(const void* A, const void* B) {
  return *static_cast<const double*>(A) == *static_cast<const double*>(B);
}
} // namespace

TEST(PointerLists, IsEqualListsAsCollections) {
  // These are never read, only their addresses are compared, so they need no values.
  int p, q, r;
  std::vector<int*> pp{&p, &p}, pq{&p, &q}, qp{&q, &p}, qpp{&q, &p, &p}, pqp{&p, &q, &p},
      pqq{&p, &q, &q}, pqr{&p, &q, &r};
  EXPECT_TRUE(IsEqualLists<int>(nullptr, nullptr));
  EXPECT_FALSE(IsEqualLists<int>(&pq, nullptr));
  EXPECT_TRUE(IsEqualLists(&pq, &qp));
  EXPECT_FALSE(IsEqualLists(&pp, &pq)); // multisets: p twice is not p and q
  EXPECT_FALSE(IsEqualLists(&pp, &pq, SamePointer));
  EXPECT_TRUE(IsEqualLists(&qpp, &pqp));
  EXPECT_FALSE(IsEqualLists(&pqp, &pqq));
  EXPECT_FALSE(IsEqualLists(&pqr, &pq));
  EXPECT_TRUE(IsEqualLists(&qpp, &pqp, SamePointer));
  // With a callback, equal values in distinct items pair up; nil items in B pair with nothing.
  double a = 1, b = 2, a2 = 1;
  // Here a and a2 are different addresses holding 1, so x and y match by value. In z the null has
  // no partner, which leaves a unmatched.
  std::vector<double*> x{&a, &b}, y{&b, &a2}, z{&b, nullptr};
  EXPECT_TRUE(IsEqualLists(&x, &y, SameDouble));
  EXPECT_FALSE(IsEqualLists(&x, &z, SameDouble));
}

TEST(PointerLists, SortWithCallbacks) {
  double d[] = {1.0, 1.0 + 1e-10, 0.5};
  std::vector<double*> l{&d[0], &d[1], &d[2]};
  SortListByProc(l, CompareDoubleProc);
  EXPECT_EQ(l[0], &d[2]);
  // The values 1.0 and 1.0 + 1e-10 may come out in either order; just 0.5 has a fixed place.
  EXPECT_TRUE((l[1] == &d[0] && l[2] == &d[1]) || (l[1] == &d[1] && l[2] == &d[0]));

  // A larger shuffled run, a sub-range, and ranges that do nothing.
  std::mt19937 rng(7);
  // The vector gets its full size at once, because growing it later would invalidate the pointers
  // collected in big.
  std::vector<double> values(500);
  for (auto& v : values)
    v = double(rng() % 100);
  std::vector<double*> big;
  for (auto& v : values)
    big.push_back(&v);
  SortListByProc(big, CompareDoubleProc);
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end(), [](double* a, double* b) { return *a < *b; }));
  std::vector<double*> before = big;
  // An end past the last index, a start above the end and a negative start must each leave the
  // list alone. Comparing pointers also reveals swaps between equal values, which are certain to
  // exist with 500 items and 100 possible values.
  QuickSortListRange(big, CompareDoubleProc, 10, 600);
  QuickSortListRange(big, CompareDoubleProc, 5, 4);
  QuickSortListRange(big, CompareDoubleProc, -1, 3);
  EXPECT_EQ(big, before);
  // The iterator end is exclusive, so this reverses indexes 100 to 200, the same items that the
  // inclusive range below sorts again.
  std::reverse(big.begin() + 100, big.begin() + 201);
  QuickSortListRange(big, CompareDoubleProc, 100, 200);
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end(), [](double* a, double* b) { return *a < *b; }));

  // Points by X then Y, by Y then X, by Y alone.
  TF2DPoint pts[] = {{2, 1}, {1, 3}, {1, 2}, {0, 3}};
  std::vector<TF2DPoint*> pl{&pts[0], &pts[1], &pts[2], &pts[3]};
  SortListByProc(pl, CompareF2DPointByXProc);
  EXPECT_EQ(pl, (std::vector<TF2DPoint*>{&pts[3], &pts[2], &pts[1], &pts[0]}));
  SortListByProc(pl, CompareF2DPointByYXProc);
  EXPECT_EQ(pl, (std::vector<TF2DPoint*>{&pts[0], &pts[2], &pts[3], &pts[1]}));
  EXPECT_EQ(CompareByYProc(&pts[1], &pts[3]), 0);
}

TEST(PointerLists, CompareValuesAndNaNSafety) {
  // The operands differ in the upper 32 bits, so cutting them to 32 bits or subtracting into a
  // signed result would give the wrong sign.
  EXPECT_EQ(CompareHandleValues(0xFFFFFFFF00000000ull, 1), 1);
  EXPECT_EQ(CompareHandleValues(1, 2), -1);
  EXPECT_EQ(CompareHandleValues(5, 5), 0);
  EXPECT_EQ(CompareCardinals(0xFFFFFFFFu, 0), 1);
  // A comparator that is not an order (NaN against anything is "equal") must not run away.
  double v[] = {3, NAN, 1, NAN, 2, 0, NAN};
  std::vector<double*> l;
  // The loop variable must be a reference, otherwise the list would hold the address of a
  // temporary copy.
  for (double& x : v)
    l.push_back(&x);
  SortListByProc(l, CompareDoubleProc);
  EXPECT_EQ(l.size(), 7u);
}

TEST(PointerLists, NestedCountsAndCleanUp) {
  std::vector<void*> inner1{nullptr, nullptr, nullptr}, inner2{nullptr};
  std::vector<void*> outer{&inner1, nullptr, &inner2};
  std::vector<void*> top{&outer, &outer};
  // Depth 0 counts the list's own slots, nulls included. Depth 1 adds up the lists below: 3 + 0 +
  // 1 = 4 for outer, and 3 + 3 = 6 for top.
  EXPECT_EQ(GetNestedListCount(outer, 0), 3);
  EXPECT_EQ(GetNestedListCount(outer, 1), 4);
  EXPECT_EQ(GetNestedListCount(top, 1), 6);
  EXPECT_EQ(GetNestedListCount(top, 2), 8);

  std::vector<TF2DPoint*> recs{new TF2DPoint{1, 2}, new TF2DPoint{3, 4}};
  ClearListRecords(recs);
  EXPECT_TRUE(recs.empty());
  int a;
  std::vector<int*> ptrs{&a, &a};
  // The slots are set to null but stay in the list. Both point at one stack variable, so deleting
  // the items here would be an error.
  ClearTListItems(ptrs);
  EXPECT_EQ(ptrs, (std::vector<int*>{nullptr, nullptr}));

  using TProc = int (*)(int);
  TProc f = [](int x) { return x * 2; };
  // The list stores the address of the variable f, not the function itself, so f has to outlive
  // the lookup.
  std::vector<void*> methods{&f};
  TProc g = nullptr;
  GetMethodFromList(methods, 0, g);
  EXPECT_EQ(g(21), 42);
}
