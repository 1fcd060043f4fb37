#pragma once
// A block of list items that several owners read and the last of them frees: two owners of the
// same points keep them once. Its items never change once it is held by more than its
// maker; a list that holds it makes a block of its own before any change.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TkvSharedItems {
public:
  TkvSharedItems(const TkvSharedItems&) = delete;
  TkvSharedItems& operator=(const TkvSharedItems&) = delete;

  // Room for ACount items of AItemSize bytes each (at most 8-byte aligned), not initialised, held
  // once by the caller.
  static TkvSharedItems* Make(int32_t ACount, size_t AItemSize);
  // The block whose items start at AItems.
  static TkvSharedItems* OfItems(void* AItems) {
    return reinterpret_cast<TkvSharedItems*>(static_cast<std::byte*>(AItems) -
                                             sizeof(TkvSharedItems));
  }
  void Hold() const { FHolds.fetch_add(1, std::memory_order_relaxed); }
  // Frees the block when this was the last hold.
  void Release() const;
  int32_t GetCount() const { return FCount; }
  void* Items() { return this + 1; }
  const void* Items() const { return this + 1; }
  template <class T> const T* ItemsAs() const { return static_cast<const T*>(Items()); }
  template <class T> T* ItemsAs() { return static_cast<T*>(Items()); }

private:
  explicit TkvSharedItems(int32_t ACount) : FCount(ACount) {}
  mutable std::atomic<uint32_t> FHolds{1};
  int32_t FCount;
};
static_assert(sizeof(TkvSharedItems) == 8, "the items follow at 8-byte alignment");

struct TkvSharedItemsRelease {
  void operator()(const TkvSharedItems* P) const { P->Release(); }
};
// One hold of a block, let go with the pointer.
using TkvSharedItemsRef = std::unique_ptr<TkvSharedItems, TkvSharedItemsRelease>;
