#pragma once
// The vertices of the light-weight polyline a reader is reading, gathered before they are handed to
// the polyline packed; each reader keeps one per thread and reuses it from record to record.
#include <vector>

#include "foundation/kvRecords.h"

struct TkvLWVertexLists {
  std::vector<TFPoint> Points;
  std::vector<double> Bulges, StartWidths, EndWidths;
  void Clear() {
    Points.clear();
    Bulges.clear();
    StartWidths.clear();
    EndWidths.clear();
  }
};
