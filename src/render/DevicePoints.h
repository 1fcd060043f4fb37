#pragma once
// Device points kept as X, Y pairs in an integer list, the form the output layer draws from.
#include "foundation/kvLists.h"
#include "platform/Types.h"

inline const TPoint* PointsOf(const TkvIntegerList& AList) {
  return reinterpret_cast<const TPoint*>(AList.List());
}

inline void AddPoint(TkvIntegerList& AList, const TPoint& P) {
  AList.Add(P.X);
  AList.Add(P.Y);
}
