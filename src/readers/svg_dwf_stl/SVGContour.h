#pragma once
// The contour a fill takes from an outline: the outline's points with repeats left out, closed
// at the end. The path loader stores its outlines' points in this form, so that the fill holds
// the same block instead of a copy.
#include <cmath>

#include "foundation/kvRecords.h"

// Points a contour keeps once.
inline bool SameContourPoint(const TF2DPoint& A, const TF2DPoint& B) {
  return std::fabs(A.X - B.X) <= 1e-9 && std::fabs(A.Y - B.Y) <= 1e-9;
}
