/*
 * Computes string hash keys for the collection and keeps pairs of 64-bit numbers as heap records
 * that a sorted pointer list refers to. Adding, searching and sorting all compare through
 * FActivePairValue, so the list has to be sorted again whenever that changes.
 */
#include "foundation/kvListsCollection.h"

#include "foundation/kvHash.h"

#include <memory>

uint64_t TkvCollection::CalcHash(const std::string& AStr) {
  return uint64_t(int64_t(HashString(AStr)));
}

TkvUInt64Pairs::TkvUInt64Pairs() {
  FPairs.SetDuplicates(dupIgnore);
  // The comparison captures this, so the object must stay at its address while the list lives.
  FPairs.SetProcCompare([this](const void* A, const void* B) { return ComparePairs(A, B); });
  FPairs.SetSorted(true);
  FPairs.SetCapacity(1024);
}

TkvUInt64Pairs::~TkvUInt64Pairs() {
  Clear();
}

int32_t TkvUInt64Pairs::ComparePairs(const void* A, const void* B) const {
  const auto* a = static_cast<const TkvUInt64Pair*>(A);
  const auto* b = static_cast<const TkvUInt64Pair*>(B);
  return FActivePairValue == apFirst ? TkvTypeComparer::CmpUInt64(a->First, b->First)
                                     : TkvTypeComparer::CmpUInt64(a->Second, b->Second);
}

int32_t TkvUInt64Pairs::AddPair(uint64_t AFirst, uint64_t ASecond) {
  auto pair = std::make_unique<TkvUInt64Pair>(TkvUInt64Pair{AFirst, ASecond});
  const int32_t count = FPairs.GetCount();
  const int32_t index = FPairs.Add(pair.get());
  // Not added: a pair with an equal key keeps its place.
  if (FPairs.GetCount() != count) pair.release();
  return index;
}

int32_t TkvUInt64Pairs::IndexOf(uint64_t Value) const {
  // Both members get the value, so the search works whichever one is active.
  TkvUInt64Pair search{Value, Value};
  return FPairs.IndexOf(&search);
}

void TkvUInt64Pairs::SetActivePairValue(TkvActivePairValue Value) {
  if (Value == FActivePairValue) return;
  // Set before sorting, because the sort already compares by it.
  FActivePairValue = Value;
  FPairs.Sort(13);
}

void TkvUInt64Pairs::Clear() {
  FPairs.ClearTypeList<TkvUInt64Pair>(ptvRecord, false);
}
