// Region data of the vector-graphics layer read and tested for a point.
#include "fuzz/FuzzEntry.h"
#include "platform/GdiPlusFlat.h"

#include <climits>

KV_FUZZ_ENTRY(fuzz_region) {
  TNativeRegion* Rgn = nullptr;
  if (GdipCreateRegionRgnData(Data, int32_t(std::min<size_t>(Size, INT_MAX)), &Rgn) != Ok) return 0;
  int32_t Inside = 0;
  GdipIsVisibleRegionPoint(Rgn, 1, 1, nullptr, &Inside);
  GdipDeleteRegion(Rgn);
  return 0;
}
