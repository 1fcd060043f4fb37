#include "render/BlockPoints.h"

#include "model/entities/BasePolyline.h"

const TkvMadePoints* TkvBlockPoints::Find(const TkvCADBasePolyline& APolyline) {
  if (const auto It = FMade.find(&APolyline); It != FMade.end()) return It->second.get();
  // Once the room is taken, entities met for the first time are not even noted.
  if (FKept >= FRoom || FMade.size() >= size_t(FRoom) / 2) return nullptr;
  auto& Slot = FMade[&APolyline];
  const int32_t ToMake = APolyline.CountPointsToMake();
  // A class that cannot count makes its points in the entity: left to the walk's own road.
  if (ToMake < 0 || FKept + ToMake > FRoom) return nullptr;
  auto Made = std::make_unique<TkvMadePoints>();
  if (!APolyline.MakeLetGoPoints(Made->Points)) return nullptr;
  Made->ToMake = ToMake;
  FKept += Made->Points.GetCount();
  Slot = std::move(Made);
  return Slot.get();
}

void TkvBlockPoints::Clear() {
  FMade.clear();
  FKept = 0;
}
