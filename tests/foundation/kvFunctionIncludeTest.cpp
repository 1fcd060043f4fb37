#include "foundation/kvFunction.h"

#include <gtest/gtest.h>

// The umbrella header must stand on its own and expose the routines together.
TEST(kvFunction, UmbrellaExposesGeometryAndColours) {
  TFPoint p = MakeFPoint(1, 2, 3);
  EXPECT_EQ(p.Y, 2);
  EXPECT_EQ(ACIPalette[1], TColor(0x0000FF));
}
