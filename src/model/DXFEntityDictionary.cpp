/*
 * Keeps the dictionary links in an ordered map that owns them, so removing or replacing a link
 * frees it.
 */
#include "model/DXFEntityDictionary.h"

TkvDictionaryItem* TkvEntityDictionary::Find(uint64_t AHandle) const {
  auto It = FItems.find(AHandle);
  return It == FItems.end() ? nullptr : It->second.get();
}

TkvDictionaryItem* TkvEntityDictionary::Add(uint64_t AHandle,
                                            std::unique_ptr<TkvDictionaryItem> AItem) {
  // Indexing enters an empty slot for a new handle; the assignment then frees any link held
  // before.
  std::unique_ptr<TkvDictionaryItem>& Slot = FItems[AHandle];
  Slot = std::move(AItem);
  return Slot.get();
}

void TkvEntityDictionary::Remove(uint64_t AHandle) {
  FItems.erase(AHandle);
}

void TkvEntityDictionary::Filter(
    const std::function<bool(uint64_t AHandle, TkvDictionaryItem& AItem)>& AKeep) {
  // Erasing hands back the next position.
  for (auto It = FItems.begin(); It != FItems.end();)
    It = AKeep(It->first, *It->second) ? std::next(It) : FItems.erase(It);
}
