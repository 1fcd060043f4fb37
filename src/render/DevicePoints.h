#pragma once
// Device points kept as X, Y pairs in an integer list, the form the output layer draws from.
#include "foundation/kvLists.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

inline const TPoint* PointsOf(const TkvIntegerList& AList) {
  return reinterpret_cast<const TPoint*>(AList.List());
}

inline void AddPoint(TkvIntegerList& AList, const TPoint& P) {
  AList.Add(P.X);
  AList.Add(P.Y);
}

// Appends the device points of N >= 1 drawing points through M, thinned: a point within TX, TY
// (Z within TX) of the last one kept is left out, but the corner before the next far point
// stays. The first point always; no closing point and no tail.
void AddThinnedDevicePoints(const TFPoint* APoints, int32_t N, double TX, double TY,
                            const TFMatrix& M, TkvIntegerList& AOut);
