#pragma once
// The DWG reader's handle map: every object's handle with the location of its record in the
// source and, once read, the model object made from it. Filled from the object map section,
// sorted once by handle, then searched by binary search.
#include <cstddef>
#include <cstdint>
#include <vector>

class TkvDXFEntity;

struct TdwgMapElementList {
  uint64_t Handle = 0;
  // Byte offset of the record's size word in the source.
  int64_t Location = 0;
  // The model object once read; nullptr before and when the record was dropped.
  TkvDXFEntity* Obj = nullptr;
};

class TkvObjectsMap {
public:
  TkvObjectsMap();

  void Clear();
  void AddDwgElement(uint64_t AHandle, int64_t ALocation, TkvDXFEntity* AObj = nullptr);
  // Room for ACount elements more.
  void Reserve(size_t ACount);
  // By ascending handle (unsigned); equal handles keep their order. Nothing when sorted already.
  void Sort();
  // The index of the element with that handle, -1 when absent (the map must be sorted).
  int32_t IndexOfHandle(uint64_t AHandle) const;
  const TdwgMapElementList& GetMapElement(int32_t AIndex) const { return FMap[size_t(AIndex)]; }
  // Stores the object and marks the element loaded; the first store counts in ObjectsLoaded.
  void SetObject(int32_t AIndex, TkvDXFEntity* AValue);
  // Clears the object without touching the loaded marks (a dropped record).
  void ClearObject(int32_t AIndex) { FMap[size_t(AIndex)].Obj = nullptr; }
  bool GetObjectLoaded(int32_t AIndex) const;
  // True counts one store more (the first makes it 0), False forgets the stores; indexes outside
  // the map are ignored.
  void SetObjectLoaded(int32_t AIndex, bool AValue);
  // The stores beyond the first; 0 when not loaded.
  int32_t GetObjectLoadedCount(int32_t AIndex) const;
  // The highest index: the number of elements minus one, -1 for an empty map.
  int32_t Count() const { return int32_t(FMap.size()) - 1; }
  int32_t ObjectsLoaded() const { return FObjectsLoaded; }

private:
  std::vector<TdwgMapElementList> FMap;
  std::vector<int32_t> FObjectLoadedIndexes;
  int32_t FObjectsLoaded = 0;
  bool FSorted = true;
};
