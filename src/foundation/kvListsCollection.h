#pragma once
// The sorted hash collection (64-bit key and pointer pairs) and the sorted pair list.
#include "foundation/kvLists.h"

#include <string>

// Always sorted by key; the duplicates rule decides what a repeated key does.
class TkvCollection
    : public TkvTypedList<TkvHashItem, ltHashItem, TkvPointerTypeComparer::CmpHashItem> {
public:
  TkvCollection() { FSorted = true; }
  void SetSorted(bool Value) override {}
  // HashString sign-extended to 64 bits.
  static uint64_t CalcHash(const std::string& AStr);

  using TkvTypedList::Add;
  int32_t Add(uint64_t AHashCode, void* AData) { return Add(TkvHashItem{AHashCode, AData}); }
  int32_t IndexOf(uint64_t AHashCode) const {
    return TkvTypedList::IndexOf(TkvHashItem{AHashCode});
  }
  // Would end the order.
  void Insert(int32_t, const TkvHashItem&) = delete;

  // ptvRecord and ptvObject delete every item's Data as a T; the list is then cleared.
  template <class T> void ClearTypeList(TkvPointerTypeValue ATypeValue, bool AClearCapacity) {
    if (ATypeValue != ptvValue)
      for (const TkvHashItem& item : *this)
        delete static_cast<T*>(item.Data);
    Clear(AClearCapacity);
  }
};

struct TkvUInt64Pair {
  uint64_t First = 0;
  uint64_t Second = 0;
};
using PkvUInt64Pair = TkvUInt64Pair*;

enum TkvActivePairValue : uint8_t { apFirst, apSecond };

// Pairs kept sorted and unique by the active member, which is also the one searched.
class TkvUInt64Pairs {
public:
  TkvUInt64Pairs();
  ~TkvUInt64Pairs();
  TkvUInt64Pairs(const TkvUInt64Pairs&) = delete;
  TkvUInt64Pairs& operator=(const TkvUInt64Pairs&) = delete;

  // The index of the new pair, or of the present pair with an equal active member.
  int32_t AddPair(uint64_t AFirst, uint64_t ASecond);
  int32_t IndexOf(uint64_t Value) const;
  TkvUInt64Pair GetPair(int32_t AIndex) const { return *Pair(AIndex); }
  uint64_t GetFirst(int32_t AIndex) const { return Pair(AIndex)->First; }
  uint64_t GetSecond(int32_t AIndex) const { return Pair(AIndex)->Second; }
  int32_t GetCount() const { return FPairs.GetCount(); }
  TkvActivePairValue GetActivePairValue() const { return FActivePairValue; }
  void SetActivePairValue(TkvActivePairValue Value);
  void Clear();

private:
  const TkvUInt64Pair* Pair(int32_t AIndex) const {
    return static_cast<const TkvUInt64Pair*>(FPairs.GetItem(AIndex));
  }
  int32_t ComparePairs(const void* A, const void* B) const;

  TkvList FPairs;
  TkvActivePairValue FActivePairValue = apFirst;
};
