#pragma once
// The typed-list base: items by value in one block of fixed-size items, optionally kept sorted by a
// replaceable comparison with binary search and a duplicates rule.
#include "foundation/kvConsts.h"
#include "foundation/kvListsShared.h"
#include "foundation/kvStringLists.h" // TDuplicates

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// What ClearTypeList does with the items before clearing: nothing, free records, destroy objects.
enum TkvPointerTypeValue : uint8_t { ptvValue, ptvRecord, ptvObject };

// Root of the objects that hand out interfaces. Interfaces are reached with dynamic_cast and never
// affect the lifetime: ownership is always explicit.
class TkvInterfacedObject {
public:
  virtual ~TkvInterfacedObject() = default;
};

// Bytes per item by list type. The "4-byte" raw and pointer items are pointer-sized here.
int32_t GetListItemSize(TkvListType AType);

class TkvBaseList : public TkvInterfacedObject {
public:
  static constexpr int32_t cMaxItemSize = 64;

  TkvBaseList();
  TkvBaseList(int32_t InitialCount, int32_t ACapacity);
  ~TkvBaseList() override;
  TkvBaseList(const TkvBaseList&) = delete;
  TkvBaseList& operator=(const TkvBaseList&) = delete;
  // A list may hold its first items in the block of the object itself (see MakeWithRoom of
  // the typed lists): it is freed as one block.
  static void* operator new(size_t ASize);
  static void operator delete(void* P);

  virtual TkvListType GetListType() const { return ltNil; }
  // The class's default comparison, made once for all its lists.
  virtual const TkvObjProcCompare& DefaultProcCompare() const;
  void GetDefaultProcCompare(TkvObjProcCompare& M) const { M = DefaultProcCompare(); }
  // Compares the items at two addresses (list item first where the list searches).
  virtual int32_t CompareItems(const void* A, const void* B) const { return (*FCompare)(A, B); }

  int32_t GetCount() const { return FCount; }
  void SetCount(int32_t Value);
  int32_t GetCapacity() const { return FCapacity; }
  void SetCapacity(int32_t Value);
  bool GetSorted() const { return FSorted; }
  virtual void SetSorted(bool Value);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  const TkvObjProcCompare& GetProcCompare() const { return *FCompare; }
  // An empty method restores the class's default comparison. Does not re-sort.
  void SetProcCompare(const TkvObjProcCompare& Value);
  int32_t GetItemSize() const { return FItemSize; }
  int32_t High() const { return FCount - 1; }
  // The items are a block other owners hold too (see UseSharedItems): read them through List(),
  // change them only through the list, which first makes them its own.
  bool SharesItems() const { return FBlock == ibShared; }
  // Before a change in place through List(): shared items become the list's own.
  void OwnItems() {
    if (FBlock == ibShared) MoveItemsOut(FCapacity);
  }

  void Assign(const TkvBaseList& Source);
  void AppendDynArray(const TkvBaseList& Arr);
  void AppendDynArray(const TkvBaseList& Arr, int32_t Index, int32_t ACount);
  void Clear(bool ClearCapacity = false);
  // Only for lists of pointers.
  bool CopyFrom(const std::vector<void*>& AList, TkvCopyMode AMode);
  bool CopyTo(std::vector<void*>& AList, TkvCopyMode AMode) const;
  void Delete(int32_t AIndex) { Delete(AIndex, 1); }
  void Delete(int32_t Index, int32_t DelCount);
  void SwapItems(int32_t Index1, int32_t Index2, void* ASwapItemsBuf = nullptr);
  void Flip();
  void FillChar(uint8_t FillValue);
  // Moves the last AValue items (modulo the count) to the front, keeping their order.
  void CyclicShiftLeft(int32_t AValue);
  void CyclicShiftRight(int32_t AValue);
  bool IsEqual(const TkvBaseList* AList, const TkvObjProcCompare& Compare = {}) const;
  // True when no two items are byte-wise identical.
  bool IsItemsUnique() const;
  void Sort(int32_t CountToUseSimpleSort = 13) { Sort(0, High(), CountToUseSimpleSort); }
  virtual void Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort);

  // Binary search on a sorted list, linear otherwise; Index is the match or the insertion place.
  bool Find(const void* Item, int32_t& Index) const;

protected:
  // For derived lists: their item size and default comparison (one that lives as long as the
  // program, DefaultProcCompare's), known before the block exists.
  TkvBaseList(int32_t AItemSize, const TkvObjProcCompare& ADefault);
  TkvBaseList(int32_t AItemSize, const TkvObjProcCompare& ADefault, int32_t InitialCount,
              int32_t ACapacity);

  std::byte* ItemPtr(int32_t Index) const { return FRawData + size_t(Index) * size_t(FItemSize); }
  void CheckIndex(int32_t Index) const;
  int32_t AddItem(const void* Item);
  // The slot of one more item at the end of an unsorted list with room to spare, or nullptr:
  // the fast way of AddItem for the lists that grow one item at a time.
  std::byte* AppendInPlace() {
    if (FSorted || FDuplicates == dupIgnore || FCount >= FCapacity || FBlock == ibShared)
      return nullptr;
    return ItemPtr(FCount++);
  }
  void InsertItem(int32_t Index, const void* Item);
  void AppendItems(const void* Items, int32_t ACount);
  int32_t IndexOfItem(const void* Item) const;
  int32_t RemoveItem(const void* Item);
  void* RawData() const { return FRawData; }
  // Takes AStorage, room for ACapacity items that lives as long as the list (the rest of the
  // list object's block), as the items' block of an empty list without one; the first change
  // of capacity moves the items out of it.
  void UseRoomInObject(void* AStorage, int32_t ACapacity);
  // The block of a list object of ASize bytes with room for ACapacity items after it, and
  // where that room starts.
  static void* NewWithRoom(size_t ASize, size_t AItemSize, int32_t ACapacity, void*& ARoom);
  // Holds AItems as the items of an empty list without a block, the first ACount of them
  // counted; the first change of the items or the capacity moves them into a block of the
  // list's own.
  void UseSharedItems(TkvSharedItems& AItems, int32_t ACount);

  bool FSorted = false;

private:
  void SortRange(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort,
                 std::byte* Temp, std::byte* Pivot);
  void ReleaseCompare();
  // Into a block of the list's own with room for ACapacity items, from room or shared items.
  void MoveItemsOut(int32_t ACapacity);

  // Whose the items' block is: the list's own, room in the list object's own block (never
  // freed on its own) or a shared block (let go, never freed, by the list).
  enum TItemsBlock : uint8_t { ibOwn, ibRoom, ibShared };

  // Small first, next to FSorted: lists are many, some a few points each.
  TItemsBlock FBlock = ibOwn;
  // FCompare was set by SetProcCompare and belongs to the list.
  bool FCompareOwned = false;
  TDuplicates FDuplicates = dupAccept;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FItemSize = 0;
  // The class's default, shared, or the list's own.
  const TkvObjProcCompare* FCompare = nullptr;
  std::byte* FRawData = nullptr;
};

[[noreturn]] void ListIndexError(int32_t Index);
