#pragma once
// The points of the curves and polylines of blocks, made once a walk (internal to the
// renderer): a block's children are drawn again for every insert of it, and a curve that let
// its points go would make them again each time, for its box and for its draw.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/kvLists.h"

class TkvCADBasePolyline;

struct TkvMadePoints {
  TFPointList Points; // as MakeLetGoPoints made them
  int32_t ToMake = 0; // as CountPointsToMake gave it
};

class TkvBlockPoints {
public:
  // At most APoints points are kept (below 1: none).
  explicit TkvBlockPoints(int32_t APoints) : FRoom(APoints) {}
  // The points of APolyline (IsAheadKind, its points let go), made at the first ask of this
  // walk; nullptr where it cannot make them or they would pass the room left.
  const TkvMadePoints* Find(const TkvCADBasePolyline& APolyline);
  // Lets every point go: the next walk makes them again, from the entities as they are then.
  void Clear();

private:
  int32_t FRoom;
  int64_t FKept = 0;
  // nullptr marks an entity whose points are not kept.
  std::unordered_map<const TkvCADBasePolyline*, std::unique_ptr<TkvMadePoints>> FMade;
};
