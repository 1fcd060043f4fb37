#pragma once
// Comparisons of the engine's geometry records shared by the tests.
#include <gtest/gtest.h>

#include "foundation/kvRecords.h"

inline void ExpectNear(const TFPoint& A, const TFPoint& B, double Eps = 1e-9) {
  EXPECT_NEAR(A.X, B.X, Eps);
  EXPECT_NEAR(A.Y, B.Y, Eps);
  EXPECT_NEAR(A.Z, B.Z, Eps);
}

inline void ExpectNear(const TFMatrix& A, const TFMatrix& B, double Eps = 1e-9) {
  for (int I = 0; I < 4; ++I)
    ExpectNear(A.V(I), B.V(I), Eps);
}
