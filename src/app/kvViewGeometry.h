#pragma once
// Small conversions of the view between pixel rectangles of doubles and integers. Rectangles of
// the view have their upper edge as Top.
#include <utility>

#include "foundation/kvRecords.h"
#include "platform/Numbers.h"
#include "platform/Types.h"

inline TF2DRect ToF2DRect(const TRect& R) {
  return {double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
}

// Left <= Right and Top <= Bottom.
inline TF2DRect NormalizedViewRect(TF2DRect R) {
  if (R.Right < R.Left) std::swap(R.Left, R.Right);
  if (R.Bottom < R.Top) std::swap(R.Top, R.Bottom);
  return R;
}

inline TF2DRect OffsetViewRect(TF2DRect R, double DX, double DY) {
  return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}
