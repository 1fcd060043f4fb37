#pragma once
// The document's entity dictionary: for an entity's handle, the link to the entity's extension
// dictionary. It owns the links; a link holds its dictionary through a counted reference.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "model/DXFTableItems.h"

class TkvEntityDictionary {
public:
  int32_t GetCount() const { return int32_t(FItems.size()); }
  // nullptr when AHandle has no link.
  TkvDictionaryItem* Find(uint64_t AHandle) const;
  // Enters AItem for AHandle (a link entered before is freed) and answers it.
  TkvDictionaryItem* Add(uint64_t AHandle, std::unique_ptr<TkvDictionaryItem> AItem);
  void Remove(uint64_t AHandle);
  void Clear() { FItems.clear(); }
  // Visits the links by ascending handle; a link for which AKeep answers False is freed.
  void Filter(const std::function<bool(uint64_t AHandle, TkvDictionaryItem& AItem)>& AKeep);

private:
  std::map<uint64_t, std::unique_ptr<TkvDictionaryItem>> FItems;
};
