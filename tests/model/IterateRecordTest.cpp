/*
 * Checks the calculations around the iterate record without needing a document. Scales and angle
 * are derived from the record's matrix unless a scale is already there, a box is transformed and
 * classed against a clip rectangle, and box corners are put in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/kvGeometryMatrix.h"
#include "model/kvIterate.h"

namespace {
TFMatrix Mat(TFPoint EX, TFPoint EY) {
  return TFMatrix{EX, EY, {0, 0, 1}, {0, 0, 0}};
}
} // namespace

// The angle follows the X axis, and a mirrored matrix puts its minus sign on XScale whichever axis
// was flipped: a Y mirror gives -1, 1 and angle 0.
TEST(IterateRecord, ScaleAndAngleFromMatrix) {
  struct Row {
    TFMatrix M;
    float XScale, YScale, Angle;
  } Rows[] = {
      {Mat({2, 0, 0}, {0, 2, 0}), 2, 2, 0},
      {Mat({-2, 0, 0}, {0, 2, 0}), -2, 2, 180}, // mirror in X
      {Mat({0, 1, 0}, {-1, 0, 0}), 1, 1, 90},   // rotation by 90
      {Mat({0, 0, 0}, {0, 3, 0}), 0, 3, 0},     // degenerate X axis
      {Mat({1, 0, 0}, {0, -1, 0}), -1, 1, 0},   // mirror in Y
  };
  for (const Row& R : Rows) {
    TkvCADIterate P;
    P.Matrix = R.M;
    CalcIterateScaleAngle(&P);
    EXPECT_FLOAT_EQ(P.XScale, R.XScale);
    EXPECT_FLOAT_EQ(P.YScale, R.YScale);
    EXPECT_NEAR(P.Angle, R.Angle, 1e-4);
  }
}

TEST(IterateRecord, ComputedScaleIsKept) {
  TkvCADIterate P;
  P.Matrix = Mat({5, 0, 0}, {0, 5, 0});
  // A non-zero XScale marks the record as already computed, so the matrix scale of 5 is ignored
  // and YScale stays 0.
  P.XScale = 1;
  P.Angle = 33;
  CalcIterateScaleAngle(&P);
  EXPECT_EQ(P.XScale, 1);
  EXPECT_EQ(P.YScale, 0);
  EXPECT_EQ(P.Angle, 33);
}

// The result is 1 for inside, 0 for partly inside and -1 for outside or unusable. Scaling 1..2 by
// 10 gives 10..20, which still touches the clip's edge at 10, hence 0.
TEST(IterateRecord, ClipRelationTable) {
  const TFRect Clip{0, 10, 0, 10, 0, 0};
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    TFRect Box;
    TFMatrix M;
    int32_t Expected;
  } Rows[] = {
      {{1, 2, 0, 2, 1, 0}, IdentityMatrix, 1},                 // inside
      {{5, 12, 0, 15, 5, 0}, IdentityMatrix, 0},               // overlaps
      {{20, 30, 0, 30, 20, 0}, IdentityMatrix, -1},            // outside
      {{1, 2, 0, 2, 1, 0}, MakeScaleMatrix(10, 10, 1), 0},     // scaled past the edge
      {{-2, -1, 0, -1, -2, 0}, MakeScaleMatrix(-1, -1, 1), 1}, // mirrored into the clip
      {{1, 2, 0, 2, 1, 1}, MakeScaleMatrix(1, 1, -1), 1},      // mirror in Z keeps it
      {BadFRect, IdentityMatrix, -1},                          // empty box
      {{NaN, 2, 0, 2, 1, 0}, IdentityMatrix, -1},              // unusable box
  };
  for (const Row& R : Rows)
    EXPECT_EQ(GetBoxClipRelation(R.Box, Clip, R.M), R.Expected);
  EXPECT_EQ(GetBoxClipRelation({1, 2, 0, 2, 1, 0}, BadFRect, IdentityMatrix), -1);
}

TEST(IterateRecord, NormalizeBox2DOrdersCornersOnly) {
  // Initialiser order is Left, Top, Z1, Right, Bottom, Z2, so here Left 5 and Right 2 trade places
  // while Z1 and Z2 stay reversed.
  TFRect B{5, 1, 3, 2, 4, 1};
  NormalizeBox2D(B);
  EXPECT_EQ(B.Left, 2);
  EXPECT_EQ(B.Right, 5);
  EXPECT_EQ(B.Bottom, 1);
  EXPECT_EQ(B.Top, 4);
  EXPECT_EQ(B.Z1, 3);
  EXPECT_EQ(B.Z2, 1);
}
