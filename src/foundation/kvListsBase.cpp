/*
 * Implements a list that keeps fixed-size items as raw bytes in one block and knows their meaning
 * only through a comparison. The block is the list's own, room inside the list object, or one
 * shared with other holders, and FBlock decides how it is let go. Methods that write item bytes
 * call OwnItems first, so a shared block is never written. Growth runs from InsertItem or
 * AppendItems through SetCount to SetCapacity, which can move the block and so ends earlier item
 * pointers. Sort and Find both order by CompareItems, and FSorted tells Find whether it may search
 * by halves.
 */
#include "foundation/kvListsBase.h"

#include "foundation/kvComparer.h"
#include "platform/Exception.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

constexpr int32_t cSortThreshold = 13;

// The raw list compares the item addresses themselves.
int32_t CmpItemAddresses(const void* A, const void* B) {
  return TkvTypeComparer::CmpPointer(A, B);
}

// The list types whose items are exactly one pointer wide, which lets CopyFrom and CopyTo move
// whole arrays of void* with a single memcpy.
bool IsPointerListType(TkvListType AType) {
  return AType == ltNil || AType == ltList || AType == ltPointer;
}

} // namespace

void ListIndexError(int32_t Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int32_t GetListItemSize(TkvListType AType) {
  switch (AType) {
  case ltFPoint:
    return sizeof(TFPoint);
  case ltF2DPoint:
    return sizeof(TF2DPoint);
  case ltDouble:
  case ltFloat:
    return sizeof(double);
  case ltSingle:
    return sizeof(float);
  case ltInt64:
    return sizeof(int64_t);
  case ltInteger:
    return sizeof(int32_t);
  case ltHashItem:
    return sizeof(TkvHashItem);
  case ltNil:
  case ltList:
  case ltPointer:
  default:
    return sizeof(void*);
  }
}

namespace {

// Built on first use, so a list created during static initialization already finds it. Lists keep
// its address, not a copy.
const TkvObjProcCompare& ItemAddressesCompare() {
  static const TkvObjProcCompare C(CmpItemAddresses);
  return C;
}

} // namespace

TkvBaseList::TkvBaseList() : TkvBaseList(sizeof(void*), ItemAddressesCompare()) {}

TkvBaseList::TkvBaseList(int32_t InitialCount, int32_t ACapacity)
    : TkvBaseList(sizeof(void*), ItemAddressesCompare(), InitialCount, ACapacity) {}

TkvBaseList::TkvBaseList(int32_t AItemSize, const TkvObjProcCompare& ADefault)
    : FItemSize(AItemSize), FCompare(&ADefault) {
  // InsertItem copies an item into a stack buffer of cMaxItemSize bytes, so a larger item must
  // never get past this point.
  if (AItemSize <= 0 || AItemSize > cMaxItemSize) throw EListError("Unsupported list item size");
}

TkvBaseList::TkvBaseList(int32_t AItemSize, const TkvObjProcCompare& ADefault, int32_t InitialCount,
                         int32_t ACapacity)
    : TkvBaseList(AItemSize, ADefault) {
  if (InitialCount < 0) ListIndexError(InitialCount);
  SetCapacity(std::max(InitialCount, ACapacity));
  // The counted items need no writing, because a new block is zeroed: InitialCount 3 with
  // ACapacity 10 gives three zero items and room for seven more.
  FCount = InitialCount;
}

TkvBaseList::~TkvBaseList() {
  // Room inside the object needs no branch: it goes when the object's own memory is freed.
  if (FBlock == ibOwn)
    std::free(FRawData);
  else if (FBlock == ibShared)
    TkvSharedItems::OfItems(FRawData)->Release();
  ReleaseCompare();
}

void TkvBaseList::ReleaseCompare() {
  if (FCompareOwned) delete FCompare;
  FCompare = nullptr;
  FCompareOwned = false;
}

void* TkvBaseList::operator new(size_t ASize) {
  return ::operator new(ASize);
}

// Being a member without a size parameter, this keeps the object's size from reaching the
// allocator, which would be wrong for a block from NewWithRoom that is longer than the object.
void TkvBaseList::operator delete(void* P) {
  ::operator delete(P);
}

void* TkvBaseList::NewWithRoom(size_t ASize, size_t AItemSize, int32_t ACapacity, void*& ARoom) {
  constexpr size_t cAlign = alignof(std::max_align_t);
  // Rounds the object size up so the room starts at an address aligned for any ordinary type: with
  // an alignment of 16, 72 bytes become (72 + 15) / 16 * 16 = 80.
  const size_t At = (ASize + cAlign - 1) / cAlign * cAlign;
  const size_t Room = ACapacity > 0 ? size_t(ACapacity) * AItemSize : 0;
  auto* M = static_cast<std::byte*>(::operator new(At + Room));
  // Null when no room was asked for, which UseRoomInObject takes as nothing to do.
  ARoom = Room > 0 ? M + At : nullptr;
  return M;
}

void TkvBaseList::UseRoomInObject(void* AStorage, int32_t ACapacity) {
  if (FRawData || !AStorage || ACapacity <= 0) return;
  // Zeroed, as the allocator gives a new block.
  std::memset(AStorage, 0, size_t(ACapacity) * size_t(FItemSize));
  FRawData = static_cast<std::byte*>(AStorage);
  FCapacity = ACapacity;
  FBlock = ibRoom;
}

void TkvBaseList::UseSharedItems(TkvSharedItems& AItems, int32_t ACount) {
  if (FRawData || AItems.GetCount() <= 0 || ACount < 0 || ACount > AItems.GetCount()) return;
  // This hold is paired with one Release, either in MoveItemsOut or in the destructor.
  AItems.Hold();
  FRawData = static_cast<std::byte*>(AItems.Items());
  FCapacity = AItems.GetCount();
  FCount = ACount;
  FBlock = ibShared;
}

void TkvBaseList::MoveItemsOut(int32_t ACapacity) {
  // As a reallocation would: the items below the new capacity kept, those above zero.
  std::byte* New = nullptr;
  if (ACapacity > 0) {
    // Allocated before anything changes, so a failure leaves the list with its old block and
    // count.
    New = static_cast<std::byte*>(std::calloc(size_t(ACapacity), size_t(FItemSize)));
    if (!New) throw std::bad_alloc();
    std::memcpy(New, FRawData, size_t(std::min(ACapacity, FCapacity)) * size_t(FItemSize));
  }
  // Let go only after the copy, since the items are read from the shared block until then. Room in
  // the object is simply left behind.
  if (FBlock == ibShared) TkvSharedItems::OfItems(FRawData)->Release();
  FRawData = New;
  FBlock = ibOwn;
  FCapacity = ACapacity;
  if (FCount > ACapacity) FCount = ACapacity;
}

const TkvObjProcCompare& TkvBaseList::DefaultProcCompare() const {
  return ItemAddressesCompare();
}

void TkvBaseList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= FCount) ListIndexError(Index);
}

void TkvBaseList::SetCapacity(int32_t Value) {
  if (Value < 0) throw EListError("List capacity out of bounds (" + std::to_string(Value) + ")");
  if (Value == FCapacity) return;
  // Neither room in the object nor a shared block came from malloc on behalf of this list, so
  // neither may reach the free and realloc calls below.
  if (FBlock != ibOwn) {
    MoveItemsOut(Value);
    return;
  }
  if (Value == 0) {
    std::free(FRawData);
    FRawData = nullptr;
  } else if (!FRawData) {
    // Zeroed by the allocator: a large block then comes as fresh zero pages that nothing touches
    // before they are used.
    void* p = std::calloc(size_t(Value), size_t(FItemSize));
    if (!p) throw std::bad_alloc();
    FRawData = static_cast<std::byte*>(p);
  } else {
    void* p = std::realloc(FRawData, size_t(Value) * size_t(FItemSize));
    // A failed realloc leaves the old block valid, and FRawData still points to it because the
    // result went into p first.
    if (!p) throw std::bad_alloc();
    FRawData = static_cast<std::byte*>(p);
    // realloc leaves the added part undefined, so it is zeroed to match what calloc gives a first
    // block.
    if (Value > FCapacity)
      std::memset(ItemPtr(FCapacity), 0, size_t(Value - FCapacity) * size_t(FItemSize));
  }
  FCapacity = Value;
  if (FCount > Value) FCount = Value;
}

void TkvBaseList::SetCount(int32_t Value) {
  if (Value < 0) throw EListError("List count out of bounds (" + std::to_string(Value) + ")");
  // Items counted again are written through List() next: shared ones become the list's own.
  if (Value > FCount) OwnItems();
  if (Value > FCount && Value > FCapacity) {
    // Spare room grows with the list to keep repeated adds cheap: a count of 5 gets capacity 9, 10
    // gets 26 and 100 gets 125. Near INT32_MAX the spare part is cut so the sum cannot overflow.
    int32_t delta = Value > 64 ? Value / 4 : Value > 8 ? 16 : 4;
    if (Value > INT32_MAX - delta) delta = INT32_MAX - Value;
    SetCapacity(Value + delta);
  }
  // Within the capacity this writes no items: slots that come back into the count hold whatever
  // bytes they had last.
  FCount = Value;
}

void TkvBaseList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sorts before the flag is set, since Find trusts the flag. Equal items all stay, whatever the
  // duplicates rule, and switching off leaves the order as it is.
  if (Value) Sort(cSortThreshold);
  FSorted = Value;
}

void TkvBaseList::SetProcCompare(const TkvObjProcCompare& Value) {
  // Copied before the old one goes: Value may be it.
  const TkvObjProcCompare* New = Value ? new TkvObjProcCompare(Value) : &DefaultProcCompare();
  ReleaseCompare();
  FCompare = New;
  FCompareOwned = bool(Value);
}

void TkvBaseList::Clear(bool ClearCapacity) {
  FCount = 0;
  // Otherwise the block stays for reuse, and a shared block stays held.
  if (ClearCapacity) SetCapacity(0);
}

// Lists of another type are ignored without an error. The comparison is not taken over, so a
// sorted source has to be in the order this list's own comparison gives.
void TkvBaseList::Assign(const TkvBaseList& Source) {
  if (&Source == this || Source.GetListType() != GetListType()) return;
  // SetCount makes shared items the list's own only when the count grows, but the memcpy below
  // writes for an equal or smaller count too.
  OwnItems();
  SetCount(Source.FCount);
  if (FCount > 0) std::memcpy(FRawData, Source.FRawData, size_t(FCount) * size_t(FItemSize));
  // The items arrive in the source's order, so switching on needs no sort here.
  FSorted = Source.FSorted;
  FDuplicates = Source.FDuplicates;
}

void TkvBaseList::AppendItems(const void* Items, int32_t ACount) {
  // A sorted list ignores the call, because items put at the end could break its order.
  if (FSorted || ACount <= 0) return;
  if (ACount > INT32_MAX - FCount) throw EListError("List count out of bounds");
  OwnItems();
  const int32_t old = FCount;
  SetCount(FCount + ACount);
  std::memmove(ItemPtr(old), Items, size_t(ACount) * size_t(FItemSize));
}

void TkvBaseList::AppendDynArray(const TkvBaseList& Arr) {
  if (Arr.GetListType() != GetListType()) return;
  // Growing could free the very block being read, so the list appends to itself through the
  // overload that copies the items first.
  if (&Arr == this) {
    AppendDynArray(Arr, 0, Arr.FCount);
    return;
  }
  AppendItems(Arr.FRawData, Arr.FCount);
}

void TkvBaseList::AppendDynArray(const TkvBaseList& Arr, int32_t Index, int32_t ACount) {
  if (Arr.GetListType() != GetListType() || ACount <= 0) return;
  // Written as a subtraction so that Index + ACount cannot overflow. With 5 items and ACount 2 the
  // last valid Index is 3; an ACount above the count makes the right side negative and rejects
  // every Index.
  if (Index < 0 || Index > Arr.FCount - ACount) ListIndexError(Index);
  if (FSorted) return;
  // Appending from this very list: the block may move while growing.
  std::vector<std::byte> copy(Arr.ItemPtr(Index), Arr.ItemPtr(Index + ACount));
  AppendItems(copy.data(), ACount);
}

bool TkvBaseList::CopyFrom(const std::vector<void*>& AList, TkvCopyMode AMode) {
  if (!IsPointerListType(GetListType())) return false;
  const size_t n = AList.size();
  if (n > size_t(INT32_MAX - (AMode == cmAppend ? FCount : 0)))
    throw EListError("List count out of bounds");
  const int32_t start = AMode == cmAppend ? FCount : 0;
  OwnItems();
  SetCount(start + int32_t(n));
  // An empty AList returns false, yet the count is already set by then: in any mode but cmAppend
  // the list has been emptied.
  if (!FRawData || n == 0) return false;
  std::memcpy(ItemPtr(start), AList.data(), n * sizeof(void*));
  // The whole list is sorted again, but the duplicates rule is not applied to the new items.
  if (FSorted) Sort(cSortThreshold);
  return true;
}

bool TkvBaseList::CopyTo(std::vector<void*>& AList, TkvCopyMode AMode) const {
  if (!IsPointerListType(GetListType())) return false;
  const size_t start = AMode == cmAppend ? AList.size() : 0;
  // AList is resized even when the result is false, so outside cmAppend an empty list leaves it
  // empty.
  AList.resize(start + size_t(FCount));
  if (!FRawData || FCount == 0) return false;
  std::memcpy(AList.data() + start, FRawData, size_t(FCount) * sizeof(void*));
  return true;
}

// A negative Index throws, while one past the end does nothing. The rest closes up in order, so a
// sorted list stays sorted. Items that are pointers are dropped without freeing what they point
// to.
void TkvBaseList::Delete(int32_t Index, int32_t DelCount) {
  if (Index < 0) ListIndexError(Index);
  if (Index >= FCount || DelCount <= 0) return;
  OwnItems();
  // Cuts the run at the end of the list: with 10 items, Index 8 and DelCount 5 remove two.
  DelCount = std::min(DelCount, FCount - Index);
  std::memmove(ItemPtr(Index), ItemPtr(Index + DelCount),
               size_t(FCount - Index - DelCount) * size_t(FItemSize));
  FCount -= DelCount;
}

void TkvBaseList::SwapItems(int32_t Index1, int32_t Index2, void* ASwapItemsBuf) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  if (Index1 == Index2) return;
  OwnItems();
  std::unique_ptr<std::byte[]> own;
  // A caller's buffer must hold at least one item; Flip passes the same one to every swap to avoid
  // an allocation each time.
  void* temp = ASwapItemsBuf;
  if (!temp) {
    own = std::make_unique<std::byte[]>(size_t(FItemSize));
    temp = own.get();
  }
  std::memcpy(temp, ItemPtr(Index1), size_t(FItemSize));
  std::memcpy(ItemPtr(Index1), ItemPtr(Index2), size_t(FItemSize));
  std::memcpy(ItemPtr(Index2), temp, size_t(FItemSize));
}

void TkvBaseList::Flip() {
  if (FCount < 2) return;
  auto temp = std::make_unique<std::byte[]>(size_t(FItemSize));
  for (int32_t i = 0, j = FCount - 1; i < j; ++i, --j)
    SwapItems(i, j, temp.get());
}

void TkvBaseList::FillChar(uint8_t FillValue) {
  OwnItems();
  // Sets bytes, not items: FillValue 1 in a list of 32-bit integers makes each item 0x01010101.
  if (FCount > 0) std::memset(FRawData, FillValue, size_t(FCount) * size_t(FItemSize));
}

void TkvBaseList::CyclicShiftLeft(int32_t AValue) {
  if (AValue < 0 || FCount == 0) return;
  const int32_t k = AValue % FCount;
  if (k == 0) return;
  OwnItems();
  const size_t sz = size_t(FItemSize);
  // The last k items are saved before the move overwrites them. For 1 2 3 4 5 and AValue 2, the
  // tail 4 5 is kept, 1 2 3 moves up two places, and the result is 4 5 1 2 3.
  std::vector<std::byte> tail(ItemPtr(FCount - k), ItemPtr(FCount));
  std::memmove(ItemPtr(k), FRawData, size_t(FCount - k) * sz);
  std::memcpy(FRawData, tail.data(), tail.size());
}

void TkvBaseList::CyclicShiftRight(int32_t AValue) {
  // Wrap here too, so that shifting right by more than the count is not silently ignored.
  if (AValue < 0 || FCount == 0) return;
  // With 5 items and AValue 7 this passes 5 - 2 = 3, turning 1 2 3 4 5 into 3 4 5 1 2. A multiple
  // of the count passes the count itself, which wraps to no shift.
  CyclicShiftLeft(FCount - AValue % FCount);
}

bool TkvBaseList::IsEqual(const TkvBaseList* AList, const TkvObjProcCompare& Compare) const {
  if (!AList || AList->FCount != FCount || AList->GetListType() != GetListType()) return false;
  for (int32_t i = 0; i < FCount; ++i) {
    // An empty Compare, the default argument, falls back to this list's own comparison, not
    // AList's.
    const int32_t c = Compare ? Compare(ItemPtr(i), AList->ItemPtr(i))
                              : CompareItems(ItemPtr(i), AList->ItemPtr(i));
    if (c != 0) return false;
  }
  return true;
}

// The set holds views into the block, so no item is copied. Bytes decide, not the comparison: the
// doubles 0.0 and -0.0 count as different.
bool TkvBaseList::IsItemsUnique() const {
  std::unordered_set<std::string_view> seen;
  seen.reserve(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i)
    if (!seen.emplace(reinterpret_cast<const char*>(ItemPtr(i)), size_t(FItemSize)).second)
      return false;
  return true;
}

void TkvBaseList::Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort) {
  // LastIndex is inclusive. An empty list arrives with LastIndex -1 and leaves here, before the
  // index checks could throw.
  if (FirstIndex >= LastIndex) return;
  CheckIndex(FirstIndex);
  CheckIndex(LastIndex);
  OwnItems();
  // One allocation gives a swap slot and a pivot slot to all levels of the recursion. A deeper
  // call may overwrite the pivot, because its caller has finished partitioning and copies a new
  // one on its next pass.
  auto buf = std::make_unique<std::byte[]>(2 * size_t(FItemSize));
  SortRange(FirstIndex, LastIndex, CountToUseSimpleSort, buf.get(), buf.get() + FItemSize);
}

void TkvBaseList::SortRange(int32_t L, int32_t R, int32_t CountToUseSimpleSort, std::byte* Temp,
                            std::byte* Pivot) {
  const size_t sz = size_t(FItemSize);
  auto exchange = [&](int32_t a, int32_t b) {
    std::memcpy(Temp, ItemPtr(a), sz);
    std::memcpy(ItemPtr(a), ItemPtr(b), sz);
    std::memcpy(ItemPtr(b), Temp, sz);
  };
  // The two halves are independent, so recursing into the smaller one and looping on the larger
  // gives the same order as sorting them in turn, with a stack depth of log n.
  while (L < R) {
    // Ranges of up to CountToUseSimpleSort items get a selection sort: with 13, R - L may be at
    // most 12. The 64-bit arithmetic keeps extreme arguments from overflowing.
    if (int64_t(R) - L <= int64_t(CountToUseSimpleSort) - 1) {
      for (int32_t p = L; p < R; ++p) {
        int32_t m = p;
        for (int32_t q = p + 1; q <= R; ++q)
          if (CompareItems(ItemPtr(q), ItemPtr(m)) < 0) m = q;
        exchange(p, m);
      }
      return;
    }
    // A copy, since the exchanges below may move the middle item while it is still being compared
    // with.
    std::memcpy(Pivot, ItemPtr(L + (R - L) / 2), sz);
    int32_t i = L, j = R;
    // Items equal to the pivot stop both scans and are exchanged too, so equal items may change
    // their relative order. With pivot 1, the range 3 1 2 becomes 1 3 2 with i = 1 and j = 0, and
    // the loop goes on with 3 2.
    do {
      // The bounds only matter for a comparison that contradicts itself.
      while (i < R && CompareItems(ItemPtr(i), Pivot) < 0)
        ++i;
      while (j > L && CompareItems(Pivot, ItemPtr(j)) < 0)
        --j;
      if (i <= j) {
        exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i) {
      SortRange(L, j, CountToUseSimpleSort, Temp, Pivot);
      L = i;
    } else {
      SortRange(i, R, CountToUseSimpleSort, Temp, Pivot);
      R = j;
    }
  }
}

// A sorted list must really be in the order of the current comparison, so a caller that changes
// how items compare has to call Sort again, as SetActivePairValue does.
bool TkvBaseList::Find(const void* Item, int32_t& Index) const {
  if (!FSorted) {
    for (int32_t i = 0; i < FCount; ++i)
      if (CompareItems(ItemPtr(i), Item) == 0) {
        Index = i;
        return true;
      }
    Index = FCount;
    return false;
  }
  bool found = false;
  int32_t l = 0, h = FCount - 1;
  while (l <= h) {
    const int32_t i = l + (h - l) / 2;
    const int32_t c = CompareItems(ItemPtr(i), Item);
    if (c < 0) {
      l = i + 1;
    } else {
      // The search goes on to the left after a match, so under dupAccept Index ends at the first
      // equal item: in 10 20 20 30, 20 gives 1. A missing 25 gives 3, the place that keeps the
      // order.
      h = i - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates one match is enough: l = i now exceeds h, which ends the
        // loop with Index on the match.
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  Index = l;
  return found;
}

void TkvBaseList::InsertItem(int32_t Index, const void* Item) {
  if (Index < 0 || Index > FCount) ListIndexError(Index);
  if (FCount == INT32_MAX) throw EListError("List count out of bounds");
  // Item may live inside this block, which can move while growing.
  alignas(std::max_align_t) std::byte copy[cMaxItemSize];
  std::memcpy(copy, Item, size_t(FItemSize));
  OwnItems();
  // An arbitrary Index may break the order, so the list stops counting as sorted. AddItem sets the
  // flag again after inserting at the place Find gave.
  FSorted = false;
  SetCount(FCount + 1);
  // FCount already includes the new item, so FCount - 1 - Index is the number of items that move
  // up.
  std::memmove(ItemPtr(Index + 1), ItemPtr(Index), size_t(FCount - 1 - Index) * size_t(FItemSize));
  std::memcpy(ItemPtr(Index), copy, size_t(FItemSize));
}

int32_t TkvBaseList::AddItem(const void* Item) {
  int32_t index = 0;
  if (FSorted) {
    // A refused duplicate returns the index of the item already there, so a caller learns whether
    // anything was added only by comparing the counts.
    if (Find(Item, index) && FDuplicates != dupAccept) return index;
    InsertItem(index, Item);
    FSorted = true;
    return index;
  }
  // On an unsorted list this search is linear, which makes each add under dupIgnore slower as the
  // list grows.
  if (FDuplicates == dupIgnore && Find(Item, index)) return index;
  index = FCount;
  InsertItem(index, Item);
  return index;
}

int32_t TkvBaseList::IndexOfItem(const void* Item) const {
  int32_t index = -1;
  // On a miss Find leaves the insertion place in index, which must not pass for a match.
  return Find(Item, index) ? index : -1;
}

// Removes one item only, the first of several equal ones under dupAccept.
int32_t TkvBaseList::RemoveItem(const void* Item) {
  int32_t index = -1;
  if (!Find(Item, index)) return -1;
  Delete(index);
  return index;
}
