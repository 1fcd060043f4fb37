#pragma once
// Helpers on pointer lists (std::vector of pointers): comparison as collections, sorting with a
// compare callback, nested counts and clean-up, and the compare callbacks the sorting callers pass.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// Compares the two items a list holds: negative, 0 or positive.
using TkvListSortCompare = int (*)(const void* A, const void* B);
using TkvListItemMatch = bool (*)(const void* A, const void* B);

// Sets every item to nullptr; the count stays.
template <class T> void ClearTListItems(std::vector<T*>& List) {
  for (T*& p : List)
    p = nullptr;
}

namespace kvListDetail {
bool IsEqualLists(const std::vector<const void*>& A, const std::vector<const void*>& B,
                  TkvListItemMatch Match);
void QuickSortListRange(void** Items, int32_t L, int32_t R, TkvListSortCompare Compare);
} // namespace kvListDetail

// Compares two lists as unordered collections: without Match by pointer identity (as multisets),
// with Match by pairing every item of A with its own partner in B. Absent lists equal each other.
template <class T>
bool IsEqualLists(const std::vector<T*>* A, const std::vector<T*>* B,
                  TkvListItemMatch Match = nullptr) {
  if (!A || !B) return !A && !B;
  if (A->size() != B->size()) return false;
  return kvListDetail::IsEqualLists(std::vector<const void*>(A->begin(), A->end()),
                                    std::vector<const void*>(B->begin(), B->end()), Match);
}

// Depth <= 0: the count; otherwise the sum over the non-null items, each a nested list.
int64_t GetNestedListCount(const std::vector<void*>& List, int32_t Depth);

// Copies the callable that item Index points to.
template <class M>
void GetMethodFromList(const std::vector<void*>& List, int32_t Index, M& Method) {
  Method = *static_cast<const M*>(List.at(size_t(Index)));
}

// Frees every item as a T and empties the list.
template <class T> void ClearListRecords(std::vector<T*>& List) {
  for (T* p : List)
    delete p;
  List.clear();
}

// Sorts items L..R (not stable); nothing when the range is empty or outside the list.
template <class T>
void QuickSortListRange(std::vector<T*>& List, TkvListSortCompare Compare, int32_t L, int32_t R) {
  if (List.empty() || R < L || L < 0 || size_t(R) >= List.size() || !Compare) return;
  static_assert(sizeof(T*) == sizeof(void*));
  std::vector<void*> items(List.begin(), List.end());
  kvListDetail::QuickSortListRange(items.data(), L, R, Compare);
  for (size_t i = size_t(L); i <= size_t(R); ++i)
    List[i] = static_cast<T*>(const_cast<void*>(static_cast<const void*>(items[i])));
}

template <class T> void SortListByProc(std::vector<T*>& List, TkvListSortCompare Compare) {
  QuickSortListRange(List, Compare, 0, int32_t(List.size()) - 1);
}

// Callbacks over item addresses.
int CompareDoubleProc(const void* A, const void* B);       // doubles, 1e-9 tolerance
int CompareByYProc(const void* A, const void* B);          // TF2DPoint by Y (tolerant) only
int CompareF2DPointByXProc(const void* A, const void* B);  // TF2DPoint by X, then Y
int CompareF2DPointByYXProc(const void* A, const void* B); // TF2DPoint by Y, then X
// Values.
int CompareHandleValues(uint64_t A, uint64_t B);
int CompareCardinals(uint32_t A, uint32_t B);
