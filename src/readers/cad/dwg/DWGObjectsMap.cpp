/*
 * Keeps two parallel vectors, the elements and their store counters, which grow, clear and reorder
 * together so that one index serves both. Elements may be appended in any order while a flag notes
 * whether their handles still ascend, and sorting then permutes both vectors alike. Lookups by
 * handle rely on that sort, and an index taken before it may point to another element afterwards.
 */
#include "readers/cad/dwg/DWGObjectsMap.h"

#include <algorithm>
#include <numeric>

TkvObjectsMap::TkvObjectsMap() {
  FMap.reserve(1024);
  FObjectLoadedIndexes.reserve(1024);
}

void TkvObjectsMap::Clear() {
  FMap.clear();
  FObjectLoadedIndexes.clear();
  FObjectsLoaded = 0;
  FSorted = true;
}

void TkvObjectsMap::AddDwgElement(uint64_t AHandle, int64_t ALocation, TkvDXFEntity* AObj) {
  // Only a step down, such as 5 after 9, makes Sort work; an equal handle keeps the map sorted.
  if (!FMap.empty() && AHandle < FMap.back().Handle) FSorted = false;
  FMap.push_back({AHandle, ALocation, AObj});
  FObjectLoadedIndexes.push_back(-1);
}

void TkvObjectsMap::Reserve(size_t ACount) {
  FMap.reserve(FMap.size() + ACount);
  FObjectLoadedIndexes.reserve(FObjectLoadedIndexes.size() + ACount);
}

void TkvObjectsMap::Sort() {
  if (FSorted) return;
  std::vector<uint32_t> Order(FMap.size());
  std::iota(Order.begin(), Order.end(), 0u);
  // Sorting indexes gives one order for both vectors, and stability makes IndexOfHandle find the
  // first added of equal handles.
  std::stable_sort(Order.begin(), Order.end(),
                   [this](uint32_t A, uint32_t B) { return FMap[A].Handle < FMap[B].Handle; });
  std::vector<TdwgMapElementList> Map(FMap.size());
  std::vector<int32_t> Loaded(FMap.size());
  for (size_t I = 0; I < Order.size(); ++I) {
    Map[I] = FMap[Order[I]];
    Loaded[I] = FObjectLoadedIndexes[Order[I]];
  }
  FMap.swap(Map);
  FObjectLoadedIndexes.swap(Loaded);
  FSorted = true;
}

int32_t TkvObjectsMap::IndexOfHandle(uint64_t AHandle) const {
  auto It = std::lower_bound(FMap.begin(), FMap.end(), AHandle,
                             [](const TdwgMapElementList& E, uint64_t H) { return E.Handle < H; });
  return It != FMap.end() && It->Handle == AHandle ? int32_t(It - FMap.begin()) : -1;
}

void TkvObjectsMap::SetObject(int32_t AIndex, TkvDXFEntity* AValue) {
  if (AIndex < 0 || size_t(AIndex) >= FMap.size()) return;
  FMap[size_t(AIndex)].Obj = AValue;
  // Must test before the mark below is set, or a first store would go uncounted.
  if (!GetObjectLoaded(AIndex)) ++FObjectsLoaded;
  SetObjectLoaded(AIndex, true);
}

bool TkvObjectsMap::GetObjectLoaded(int32_t AIndex) const {
  return AIndex >= 0 && size_t(AIndex) < FObjectLoadedIndexes.size() &&
         FObjectLoadedIndexes[size_t(AIndex)] >= 0;
}

void TkvObjectsMap::SetObjectLoaded(int32_t AIndex, bool AValue) {
  if (AIndex < 0 || size_t(AIndex) >= FObjectLoadedIndexes.size()) return;
  int32_t& L = FObjectLoadedIndexes[size_t(AIndex)];
  L = AValue ? L + 1 : -1;
}

int32_t TkvObjectsMap::GetObjectLoadedCount(int32_t AIndex) const {
  return GetObjectLoaded(AIndex) ? FObjectLoadedIndexes[size_t(AIndex)] : 0;
}
