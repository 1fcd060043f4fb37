/*
 * Compares pointer lists as unordered collections, sorts a range of one through a callback and
 * adds up nested lists. The header's templates copy typed lists into untyped vectors and check
 * sizes and bounds before they call into kvListDetail, so nothing here tests them again. The sort
 * needs only the sign that a callback such as CompareByYProc returns.
 */
#include "foundation/kvStringListsPointers.h"

#include <algorithm>

#include "foundation/kvComparer.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvRecords.h"

namespace kvListDetail {

bool IsEqualLists(const std::vector<const void*>& A, const std::vector<const void*>& B,
                  TkvListItemMatch Match) {
  if (!Match) {
    // Multisets: every pointer must occur as often in B as in A.
    std::vector<const void*> a(A), b(B);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
  }
  std::vector<const void*> c(B);
  std::vector<bool> taken(c.size(), false);
  for (const void* a : A) {
    bool found = false;
    for (size_t i = 0; i < c.size(); ++i) {
      // A null in B is never paired; as both lists have the same size, one such null makes the
      // result False.
      if (taken[i] || !c[i] || !Match(a, c[i])) continue;
      taken[i] = true;
      found = true;
      break;
    }
    if (!found) return false;
  }
  return true;
}

void QuickSortListRange(void** Items, int32_t L, int32_t R, TkvListSortCompare Compare) {
  while (L < R) {
    // The pivot is kept as an item pointer, so swaps that move its slot do not change it.
    void* pivot = Items[L + (R - L) / 2];
    int32_t i = L, j = R;
    do {
      while (i <= R && Compare(Items[i], pivot) < 0)
        ++i;
      while (j >= L && Compare(Items[j], pivot) > 0)
        --j;
      if (i <= j) {
        std::swap(Items[i], Items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // A comparator that is not a strict order must not stall the sort.
    if (j >= R) j = R - 1;
    if (i <= L) i = L + 1;
    // Recurse into the smaller part so the depth stays logarithmic.
    if (j - L < R - i) {
      QuickSortListRange(Items, L, j, Compare);
      L = i;
    } else {
      QuickSortListRange(Items, i, R, Compare);
      R = j;
    }
  }
}

} // namespace kvListDetail

int64_t GetNestedListCount(const std::vector<void*>& List, int32_t Depth) {
  if (Depth <= 0) return int64_t(List.size());
  int64_t n = 0;
  // With Depth 1, inner lists of 2 and 3 items around a null give 5.
  for (void* item : List)
    if (item) n += GetNestedListCount(*static_cast<const std::vector<void*>*>(item), Depth - 1);
  return n;
}

int CompareDoubleProc(const void* A, const void* B) {
  return SignEps(*static_cast<const double*>(A) - *static_cast<const double*>(B));
}

int CompareByYProc(const void* A, const void* B) {
  return SignEps(static_cast<const TF2DPoint*>(A)->Y - static_cast<const TF2DPoint*>(B)->Y);
}

int CompareF2DPointByXProc(const void* A, const void* B) {
  return TkvPointerTypeComparer::CmpF2DPointByX(A, B);
}

int CompareF2DPointByYXProc(const void* A, const void* B) {
  return TkvPointerTypeComparer::CmpF2DPointByYX(A, B);
}

int CompareHandleValues(uint64_t A, uint64_t B) {
  // Compares instead of subtracting: a 64-bit unsigned difference would not fit the int result.
  return A < B ? -1 : A > B ? 1 : 0;
}

int CompareCardinals(uint32_t A, uint32_t B) {
  return A < B ? -1 : A > B ? 1 : 0;
}
