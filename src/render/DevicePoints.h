#pragma once
// Device points kept as X, Y pairs in an integer list, the form the output layer draws from.
#include <cstdint>

#include "foundation/kvLists.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

inline const TPoint* PointsOf(const TkvIntegerList& AList) {
  return reinterpret_cast<const TPoint*>(AList.List());
}

// The pixel below P, or right of it: a point the transform saturated at the largest coordinate
// stays where it is, where one more would wrap to the far side of the device.
inline TPoint PixelBelow(const TPoint& P) {
  return {P.X, P.Y < INT32_MAX ? P.Y + 1 : P.Y};
}
inline TPoint PixelRight(const TPoint& P) {
  return {P.X < INT32_MAX ? P.X + 1 : P.X, P.Y};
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
