#pragma once
// The lists that the load's walks copy a block's children into. A walk takes one and gives it
// back when it ends, so that the next walk fills memory already mapped: a model space of millions
// of entities is copied by several walks, and every fresh copy would map and clear tens of MB.
#include <cstddef>
#include <utility>
#include <vector>

class TkvDXFEntity;

class TkvWalkLists {
public:
  using TList = std::vector<TkvDXFEntity*>;
  // An empty list: the smallest kept one with room for ANeeded items, else the largest kept one.
  TList Take(size_t ANeeded) {
    if (FLists.empty()) return {};
    size_t Best = 0;
    for (size_t I = 1; I < FLists.size(); ++I) {
      const size_t C = FLists[I].capacity(), B = FLists[Best].capacity();
      const bool Fits = C >= ANeeded, BestFits = B >= ANeeded;
      if (Fits != BestFits ? Fits : (Fits ? C < B : C > B)) Best = I;
    }
    TList L = std::move(FLists[Best]);
    FLists.erase(FLists.begin() + std::ptrdiff_t(Best));
    L.clear();
    return L;
  }
  // A list the pool has no room to keep is freed with AList.
  void Give(TList&& AList) noexcept {
    if (AList.capacity() == 0) return;
    try {
      FLists.push_back(std::move(AList));
    } catch (...) {
    }
  }
  void Release() noexcept { FLists = {}; }
  size_t KeptCount() const { return FLists.size(); }

private:
  std::vector<TList> FLists;
};

// One walk's list, given back to its pool when the walk ends, also on a failure.
class TkvWalkList {
public:
  TkvWalkList(TkvWalkLists& APool, size_t ANeeded) : FPool(APool), FItems(APool.Take(ANeeded)) {}
  ~TkvWalkList() { FPool.Give(std::move(FItems)); }
  TkvWalkList(const TkvWalkList&) = delete;
  TkvWalkList& operator=(const TkvWalkList&) = delete;
  TkvWalkLists::TList& Items() { return FItems; }

private:
  TkvWalkLists& FPool;
  TkvWalkLists::TList FItems;
};
