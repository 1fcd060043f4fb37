#pragma once
// The typed value lists (singles, doubles, 64-bit and 32-bit integers, 3D and 2D points) and the
// pointer lists, all built on TkvBaseList.
#include "foundation/kvComparer.h"
#include "foundation/kvListsBase.h"

#include <memory>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

// A sequence of points read by index (polygons, spline controls).
class IkvArrayFPoint {
public:
  virtual TFPoint GetFPoint(int32_t AIndex) const = 0;
  virtual int32_t GetCount() const = 0;

protected:
  ~IkvArrayFPoint() = default;
};

// A list of T by value. DefaultCmp compares two items by address.
template <class T, TkvListType LT, int32_t (*DefaultCmp)(const void*, const void*)>
class TkvTypedList : public TkvBaseList {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= cMaxItemSize);

  static const TkvObjProcCompare& Default() {
    static const TkvObjProcCompare C(DefaultCmp);
    return C;
  }

public:
  using TItem = T;

  TkvTypedList() : TkvBaseList(sizeof(T), Default()) {}
  TkvTypedList(int32_t InitialCount, int32_t ACapacity)
      : TkvBaseList(sizeof(T), Default(), InitialCount, ACapacity) {}
  explicit TkvTypedList(const TkvBaseList& Source) : TkvTypedList() { Assign(Source); }

  TkvListType GetListType() const override { return LT; }
  const TkvObjProcCompare& DefaultProcCompare() const override { return Default(); }

  int32_t Add(const T& Item) {
    if (std::byte* Slot = AppendInPlace()) {
      *reinterpret_cast<T*>(Slot) = Item;
      return High();
    }
    return AddItem(&Item);
  }
  // Ends the sorted state.
  void Insert(int32_t Index, const T& Item) { InsertItem(Index, &Item); }
  int32_t IndexOf(const T& Item) const { return IndexOfItem(&Item); }
  int32_t Remove(const T& Item) { return RemoveItem(&Item); }

  T GetItem(int32_t AIndex) const {
    CheckIndex(AIndex);
    return List()[AIndex];
  }
  // Refused while the list is sorted.
  void SetItem(int32_t AIndex, const T& Item) {
    CheckIndex(AIndex);
    if (FSorted) return;
    OwnItems();
    List()[AIndex] = Item;
  }
  T operator[](int32_t AIndex) const { return GetItem(AIndex); }
  T GetFirst() const { return GetItem(0); }
  T GetLast() const { return GetItem(High()); }
  void SetFirst(const T& Item) { SetItem(0, Item); }
  void SetLast(const T& Item) { SetItem(High(), Item); }

  // The item block, for direct indexing in hot loops.
  T* List() const { return static_cast<T*>(RawData()); }
  T* begin() const { return List(); }
  T* end() const { return List() + GetCount(); }

  // Nothing is appended to a sorted list.
  void AppendArray(std::span<const T> NewItems, int32_t NewItemsAddCount) {
    if (NewItemsAddCount < 0 || size_t(NewItemsAddCount) > NewItems.size())
      ListIndexError(NewItemsAddCount);
    AppendItems(NewItems.data(), NewItemsAddCount);
  }
  void AppendArray(std::span<const T> NewItems) {
    AppendArray(NewItems, int32_t(std::min<size_t>(NewItems.size(), INT32_MAX)));
  }
  void AppendArray(std::initializer_list<T> NewItems) {
    AppendArray(std::span<const T>(NewItems.begin(), NewItems.size()));
  }
  void AssignArray(std::span<const T> NewItems) {
    Clear();
    AppendArray(NewItems);
  }
  void AssignArray(std::initializer_list<T> NewItems) {
    AssignArray(std::span<const T>(NewItems.begin(), NewItems.size()));
  }
};

class TkvSingleList : public TkvTypedList<float, ltSingle, TkvPointerTypeComparer::CmpSingle> {
public:
  using TkvTypedList::TkvTypedList;
};

class TkvDoubleList : public TkvTypedList<double, ltDouble, TkvPointerTypeComparer::CmpDouble> {
public:
  using TkvTypedList::TkvTypedList;
  // The index of the item nearest to AValue, -1 when empty.
  int32_t GetNearestIndex(double AValue) const;
};

class TkvInt64List : public TkvTypedList<int64_t, ltInt64, TkvPointerTypeComparer::CmpInt64> {
public:
  using TkvTypedList::TkvTypedList;
  // Handle lists of the readers read these on possibly empty lists: 0 then.
  int64_t GetFirst() const { return GetCount() > 0 ? List()[0] : 0; }
  int64_t GetLast() const { return GetCount() > 0 ? List()[High()] : 0; }
};

class TkvIntegerList : public TkvTypedList<int32_t, ltInteger, TkvPointerTypeComparer::CmpInteger> {
public:
  using TkvTypedList::TkvTypedList;
  // Every item := Item, unless the list is sorted.
  void SetAll(int32_t Item);
};

class TFPointList : public TkvTypedList<TFPoint, ltFPoint, TkvPointerTypeComparer::CmpFPoint>,
                    public IkvArrayFPoint {
public:
  using TkvTypedList::TkvTypedList;
  TFPoint GetFPoint(int32_t AIndex) const override { return GetItem(AIndex); }
  int32_t GetCount() const override { return TkvBaseList::GetCount(); }

  using TkvTypedList::AppendArray;
  // Adds every point of the source in its order.
  void AppendArray(const IkvArrayFPoint& NewItems);
  int32_t GetNearestIndex(const TFPoint& AValue) const;
  // Orders the points by their angle around ACenter, starting at the first angle >= AAngle.
  void SortOnAngle(const TFPoint& ACenter, double AAngle);
  // Orders the points along the quadrant of AVector; the comparison and Sorted are kept.
  void SortOnVector(const TFPoint& AVector);
};

class TF2DPointList
    : public TkvTypedList<TF2DPoint, ltF2DPoint, TkvPointerTypeComparer::CmpF2DPoint>,
      public IkvArrayFPoint {
public:
  using TkvTypedList::TkvTypedList;
  // An empty list whose first ACapacity points live in the block of the list object itself.
  static std::unique_ptr<TF2DPointList> MakeWithRoom(int32_t ACapacity);
  // A list of APoints' points (TF2DPoint items), held with them instead of copied.
  static std::unique_ptr<TF2DPointList> MakeSharing(TkvSharedItems& APoints);
  // The first ACount points of APoints as the points of this list, which must be empty and
  // without a block: held with them instead of copied.
  void ShareItems(TkvSharedItems& APoints, int32_t ACount) { UseSharedItems(APoints, ACount); }
  TFPoint GetFPoint(int32_t AIndex) const override {
    const TF2DPoint p = GetItem(AIndex);
    return {p.X, p.Y, 0};
  }
  int32_t GetCount() const override { return TkvBaseList::GetCount(); }
};

// A list of pointers (not owned unless ClearTypeList frees them).
class TkvPointerList : public TkvTypedList<void*, ltPointer, TkvPointerTypeComparer::CmpPointer> {
public:
  using TkvTypedList::TkvTypedList;

  // Stores the item and ends the sorted state.
  void SetItem(int32_t AIndex, void* Item) {
    CheckIndex(AIndex);
    OwnItems();
    List()[AIndex] = Item;
    FSorted = false;
  }
  void SetFirst(void* Item) { SetItem(0, Item); }
  void SetLast(void* Item) { SetItem(High(), Item); }
  using TkvTypedList::AppendArray;
  // Replaces the items with those of AList.
  void AppendArray(const std::vector<void*>& AList) { CopyFrom(AList, cmCopy); }
  using TkvBaseList::Sort;
  void Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort) override {
    FSorted = true;
    TkvBaseList::Sort(FirstIndex, LastIndex, CountToUseSimpleSort);
  }

  // ptvRecord and ptvObject delete every item as a T; ptvValue leaves them.
  template <class T>
  void ClearTypeList(TkvPointerTypeValue ATypeValue, bool AClearCapacity, bool ACallClear = true) {
    if (ATypeValue != ptvValue)
      for (void* p : *this)
        delete static_cast<T*>(p);
    if (ACallClear) Clear(AClearCapacity);
  }

  const TkvObjProcGetFPoint& GetFPointProc() const { return FFPointProc; }
  void SetFPointProc(TkvObjProcGetFPoint Value) { FFPointProc = std::move(Value); }
  // The points that FPointProc gives for the items; empty while no FPointProc is set.
  const IkvArrayFPoint& ArrayFPoint() const { return FArrayFPoint; }

private:
  class TArrayFPoint final : public IkvArrayFPoint {
  public:
    explicit TArrayFPoint(const TkvPointerList& AOwner) : FOwner(AOwner) {}
    TFPoint GetFPoint(int32_t AIndex) const override {
      return FOwner.FFPointProc(FOwner.GetItem(AIndex));
    }
    int32_t GetCount() const override { return FOwner.FFPointProc ? FOwner.GetCount() : 0; }

  private:
    const TkvPointerList& FOwner;
  };

  TkvObjProcGetFPoint FFPointProc;
  TArrayFPoint FArrayFPoint{*this};
};

// A pointer list whose comparison receives the stored pointers themselves.
class TkvList : public TkvPointerList {
public:
  // The comparison given to the base at its construction is the pointer lists' one, which reads
  // item addresses; this list's own compares the stored pointers.
  TkvList() {
    SetCapacity(4);
    SetProcCompare({});
  }
  explicit TkvList(const TkvBaseList& Source) : TkvList() { Assign(Source); }
  const TkvObjProcCompare& DefaultProcCompare() const override {
    static const TkvObjProcCompare C(TkvTypeComparer::CmpPointer);
    return C;
  }
  int32_t CompareItems(const void* A, const void* B) const override {
    return GetProcCompare()(*static_cast<void* const*>(A), *static_cast<void* const*>(B));
  }
};

// An object that may hold a list of either kind: a plain pointer list or a TkvList.
using TkvAnyList = std::variant<std::monostate, std::vector<void*>*, TkvList*>;
// 1 with AList set for a plain pointer list, 2 with AKvList set for a TkvList, 0 otherwise (a
// null list included); the other out is null.
int32_t GetListKind(const TkvAnyList& AObject, std::vector<void*>*& AList, TkvList*& AKvList);
