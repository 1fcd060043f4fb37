/*
 * Pops clip regions last in, first out, and shifts a region by the canvas origin's device
 * position.
 */
#include "foundation/kvStringListsRegions.h"

#include "platform/DC.h"

Region TkvStackRegions::Pop() {
  if (FItems.empty()) return Region();
  Region r = std::move(FItems.back());
  FItems.pop_back();
  return r;
}

void OffsetRgnByCanvasOrigin(const TDC& Canvas, Region& Rgn) {
  TPoint origin{0, 0};
  Canvas.LPtoDP(&origin, 1);
  Rgn.Offset(origin.X, origin.Y);
}
