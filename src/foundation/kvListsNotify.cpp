/*
 * Keeps raw pointers in a vector and reports through the virtual Notify which non-null ones enter
 * or leave. Each reporting method changes FList first and calls Notify afterwards, so an override
 * sees the list in its new state. Calls that only reorder, and null items, pass without a report.
 * Index checks come before any change, so a rejected index leaves the list as it was.
 */
#include "foundation/kvListsNotify.h"

#include "foundation/kvListsBase.h"

#include <algorithm>

TkvNotificationList::~TkvNotificationList() = default;

void TkvNotificationList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
}

void TkvNotificationList::SetCount(int32_t Value) {
  if (Value < 0) ListIndexError(Value);
  if (Value >= GetCount()) {
    FList.resize(size_t(Value), nullptr);
    return;
  }
  // Deletes from the end so no remaining item has to shift: from 5 items to 3, index 4 goes, then
  // 3. The count is read again on each pass because Notify may itself shorten the list.
  for (int32_t i = GetCount() - 1; i >= Value && i < GetCount(); --i)
    Delete(i);
}

void* TkvNotificationList::GetItem(int32_t Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)];
}

void TkvNotificationList::SetItem(int32_t Index, void* Item) {
  CheckIndex(Index);
  void* old = FList[size_t(Index)];
  // Storing the same pointer again must not report it deleted while it is still held.
  if (old == Item) return;
  FList[size_t(Index)] = Item;
  if (old) Notify(old, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

int32_t TkvNotificationList::Add(void* Item) {
  const int32_t index = GetCount();
  FList.push_back(Item);
  if (Item) Notify(Item, lnAdded);
  return index;
}

void TkvNotificationList::Insert(int32_t Index, void* Item) {
  // An Index equal to the count is valid and appends.
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  FList.insert(FList.begin() + Index, Item);
  if (Item) Notify(Item, lnAdded);
}

void TkvNotificationList::Delete(int32_t Index) {
  CheckIndex(Index);
  void* item = FList[size_t(Index)];
  FList.erase(FList.begin() + Index);
  if (item) Notify(item, lnDeleted);
}

int32_t TkvNotificationList::IndexOf(void* Item) const {
  const auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : int32_t(it - FList.begin());
}

int32_t TkvNotificationList::Remove(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TkvNotificationList::Extract(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  void* item = FList[size_t(index)];
  FList.erase(FList.begin() + index);
  if (item) Notify(item, lnExtracted);
  return item;
}

void TkvNotificationList::Clear() {
  SetCount(0);
  FList.shrink_to_fit();
}

void TkvNotificationList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

void TkvNotificationList::Move(int32_t CurIndex, int32_t NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // From a b c d, Move(0, 2) gives b c a d and Move(2, 0) gives c a b d; only the items between
  // the two indexes shift.
  if (CurIndex < NewIndex)
    std::rotate(FList.begin() + CurIndex, FList.begin() + CurIndex + 1,
                FList.begin() + NewIndex + 1);
  else if (CurIndex > NewIndex)
    std::rotate(FList.begin() + NewIndex, FList.begin() + CurIndex, FList.begin() + CurIndex + 1);
}

void TkvNotificationList::Sort(const std::function<int32_t(void*, void*)>& Compare) {
  std::stable_sort(FList.begin(), FList.end(), [&](void* A, void* B) { return Compare(A, B) < 0; });
}

void TkvNotificationList::Permute(std::span<const uint32_t> AFrom) {
  if (AFrom.size() != FList.size()) ListIndexError(int32_t(AFrom.size()));
  // With equal sizes, every index in range and none seen twice, AFrom must be a permutation. On a
  // b c, {2, 0, 1} gives c a b.
  std::vector<bool> Seen(FList.size());
  for (uint32_t I : AFrom) {
    if (I >= FList.size() || Seen[I]) ListIndexError(int32_t(I));
    Seen[I] = true;
  }
  std::vector<void*> Items(FList.size());
  for (size_t I = 0; I < AFrom.size(); ++I)
    Items[I] = FList[AFrom[I]];
  FList.swap(Items);
}

void TkvNotificationList::Pack() {
  std::erase(FList, nullptr);
}
