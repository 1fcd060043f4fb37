/*
 * Allocates a counted header and its items as one raw block, and frees both with the last hold.
 */
#include "foundation/kvListsShared.h"

#include <new>

TkvSharedItems* TkvSharedItems::Make(int32_t ACount, size_t AItemSize) {
  const size_t Count = ACount > 0 ? size_t(ACount) : 0;
  // Dividing the limit keeps the test itself from overflowing.
  if (AItemSize != 0 && Count > (SIZE_MAX - sizeof(TkvSharedItems)) / AItemSize)
    throw std::bad_alloc();
  void* M = ::operator new(sizeof(TkvSharedItems) + Count * AItemSize);
  return ::new (M) TkvSharedItems(int32_t(Count));
}

void TkvSharedItems::Release() const {
  if (FHolds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  this->~TkvSharedItems();
  ::operator delete(const_cast<TkvSharedItems*>(this));
}
