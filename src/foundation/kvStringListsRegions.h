#pragma once
// The stack of clip regions that saving and restoring a clip goes through.
#include <cstdint>
#include <vector>

#include "platform/Region.h"

class TDC;

class TkvStackRegions {
public:
  void Push(Region Rgn) { FItems.push_back(std::move(Rgn)); }
  // The last region pushed, now the caller's; an empty region when the stack is empty.
  Region Pop();
  virtual void Clear() { FItems.clear(); }
  virtual ~TkvStackRegions() = default;
  int32_t Count() const { return int32_t(FItems.size()); }
  const Region& Get(int32_t Index) const { return FItems.at(size_t(Index)); }

private:
  std::vector<Region> FItems;
};

// Moves Rgn by the device position of the canvas's logical origin.
void OffsetRgnByCanvasOrigin(const TDC& Canvas, Region& Rgn);
