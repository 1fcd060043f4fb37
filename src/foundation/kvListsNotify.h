#pragma once
// Pointer lists that report their changes, and the container of the glyph cache.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// The engine's pointer list with a change hook: every item that enters or leaves the list (nil
// items aside) passes through Notify. Indexes are checked (EListError).
class TkvNotificationList {
public:
  TkvNotificationList() = default;
  virtual ~TkvNotificationList();
  TkvNotificationList(const TkvNotificationList&) = delete;
  TkvNotificationList& operator=(const TkvNotificationList&) = delete;

  int32_t GetCount() const { return int32_t(FList.size()); }
  // Items the list holds without growing.
  size_t GetCapacity() const { return FList.capacity(); }
  // Shrinking deletes the items from the last one down.
  void SetCount(int32_t Value);
  void* GetItem(int32_t Index) const;
  // The old item is reported deleted and the new one added.
  void SetItem(int32_t Index, void* Item);
  void* operator[](int32_t Index) const { return GetItem(Index); }
  void* First() const { return GetItem(0); }
  void* Last() const { return GetItem(GetCount() - 1); }
  void* const* List() const { return FList.data(); }
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

  int32_t Add(void* Item);
  void Insert(int32_t Index, void* Item);
  // Room for ACount items in all, so that adding them moves nothing; grows at least twofold, so
  // that many small reserves move the items a few times only.
  void Reserve(int32_t ACount) {
    if (ACount > 0 && size_t(ACount) > FList.capacity())
      FList.reserve(std::max(size_t(ACount), FList.capacity() * 2));
  }
  void Delete(int32_t Index);
  // Removes the first occurrence; its former index or -1.
  int32_t Remove(void* Item);
  // Removes the first occurrence and reports it extracted; the item or nil.
  void* Extract(void* Item);
  void Clear();
  // Empties the list without reporting anything: for an owner tearing down whose items belong
  // elsewhere.
  void Forget() { std::vector<void*>().swap(FList); }
  int32_t IndexOf(void* Item) const;
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Orders the items by Compare (negative, zero, positive); no notifications.
  void Sort(const std::function<int32_t(void*, void*)>& Compare);
  // Item i becomes the item that stood at AFrom[i]; no notifications. The list index error,
  // nothing changed, when AFrom is no permutation of the indexes.
  void Permute(std::span<const uint32_t> AFrom);
  void Pack();

protected:
  virtual void Notify(void* Ptr, TListNotification Action) {}

private:
  void CheckIndex(int32_t Index) const;
  std::vector<void*> FList;
};

using TkvObjProcListNotify = std::function<void(void* Ptr, TListNotification Action)>;

// A notifying list that hands every change to OnNotify. Destruction reports nothing: the owner it
// would call may be half destroyed by then, so owners that need the reports Clear first.
class TListNotify : public TkvNotificationList {
public:
  TListNotify() = default;
  explicit TListNotify(TkvObjProcListNotify AProc) : FOnNotify(std::move(AProc)) {}
  static TkvNotificationList* CreateList(const TkvObjProcListNotify& AProc) {
    return new TListNotify(AProc);
  }
  const TkvObjProcListNotify& GetOnNotify() const { return FOnNotify; }
  void SetOnNotify(TkvObjProcListNotify Value) { FOnNotify = std::move(Value); }

protected:
  void Notify(void* Ptr, TListNotification Action) override {
    if (FOnNotify) FOnNotify(Ptr, Action);
  }

private:
  TkvObjProcListNotify FOnNotify;
};

// Bracket every access with LockList and UnlockList; neither locks, so sharers bring their own
// lock.
class TkvThreadContainerList {
public:
  std::vector<void*>& LockList() { return FList; }
  void UnlockList() {}

private:
  std::vector<void*> FList;
};
