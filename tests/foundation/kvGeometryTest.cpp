/*
 * Checks the vector, matrix, angle and box routines against hand-worked values and against
 * identities on random input. Rotations by whole quarter turns are compared exactly, most other
 * results within a tolerance. Several tests run a routine and its counterpart together, such as
 * building and decomposing a matrix or inverting and multiplying back. The random generators have
 * fixed seeds, so each run draws from the same engine sequence.
 */
#include "TestSupportGeometry.h"
#include "foundation/kvGeometryBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(Geometry, ArbitraryAxes) {
  TFPoint AX, AY, AZ;
  GetArbitraryAxes({0, 0, 1}, AX, AY, AZ);
  EXPECT_EQ(AX, (TFPoint{1, 0, 0}));
  EXPECT_EQ(AY, (TFPoint{0, 1, 0}));
  // The world Y axis crossed with (0,0,-1) gives (-1,0,0), so X flips while Y stays, and the axes
  // remain right-handed.
  GetArbitraryAxes({0, 0, -1}, AX, AY, AZ);
  EXPECT_EQ(AX, (TFPoint{-1, 0, 0}));
  EXPECT_EQ(AY, (TFPoint{0, 1, 0}));
  // Just below 1/64 in X and Y the world Y axis is crossed with N; at 1/64 the world Z axis.
  double Below = 1.0 / 64 - 1e-6;
  // The third component makes the length 1, so N sits just inside the limit in both X and Y.
  TFPoint N{Below, Below, std::sqrt(1 - 2 * Below * Below)};
  GetArbitraryAxes(N, AX, AY, AZ);
  ExpectNear(AX, NormalizeFPoint(CrossFPoint({0, 1, 0}, N)));
  // Here X is exactly 1/64, the first value past the limit, and 1/4096 is its square.
  N = {1.0 / 64, 0, std::sqrt(1 - 1.0 / 4096)};
  GetArbitraryAxes(N, AX, AY, AZ);
  ExpectNear(AX, NormalizeFPoint(CrossFPoint({0, 0, 1}, N)));
  // Zero normal: no NaN.
  GetArbitraryAxes({0, 0, 0}, AX, AY, AZ);
  EXPECT_EQ(AX, (TFPoint{0, 0, 0}));
}

TEST(Geometry, OCSRoundTrip) {
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int i = 0; i < 200; ++i) {
    TFPoint N{U(Rng), U(Rng), U(Rng)};
    // Every third normal is nearly vertical, with X and Y at most 0.01 and so under 1/64. This
    // makes sure that both choices of the world axis are exercised. The normals are not of unit
    // length, which the routines have to cope with.
    if (i % 3 == 0) N = {U(Rng) * 0.01, U(Rng) * 0.01, 1};
    TFPoint P{U(Rng) * 100, U(Rng) * 100, U(Rng) * 100}, Q = P;
    WCSToOCS(Q, N);
    OCSToWCS(Q, N);
    ExpectNear(Q, P, 1e-9);
    TFPoint AX, AY, AZ;
    GetArbitraryAxes(N, AX, AY, AZ);
    // The axes must be perpendicular, of unit length and right-handed for any of these normals;
    // otherwise the conversion above could not be undone by its counterpart.
    EXPECT_NEAR(DotFPoint(AX, AY), 0, 1e-12);
    EXPECT_NEAR(FPointLength(CrossFPoint(AX, AY)), 1, 1e-12);
    ExpectNear(CrossFPoint(AX, AY), AZ, 1e-12);
  }
}

TEST(Geometry, QuarterTurnsAreExact) {
  TFMatrix M = MakeAxisRotationMatrix(axisZ, kPi / 2, 1e-9);
  EXPECT_EQ(M.EX, (TFPoint{0, 1, 0}));
  EXPECT_EQ(M.EY, (TFPoint{-1, 0, 0}));
  // The angle is off by 5e-10 of a quarter turn, inside the tolerance of 1e-9, so it must snap to
  // exact zeros and ones.
  M = MakeAxisRotationMatrix(axisZ, kPi / 2 + 5e-10 * kPi / 2, 1e-9);
  EXPECT_EQ(M.EX, (TFPoint{0, 1, 0}));
  M = MakeAxisRotationMatrix(axisZ, kPi / 2 - 5e-10 * kPi / 2, 1e-9);
  EXPECT_EQ(M.EX, (TFPoint{0, 1, 0}));
  // Angles in degrees outside one turn must reduce without losing exactness: -3600090 is -10000
  // full turns and -90 degrees, which gives (0,-1,0).
  struct {
    double Deg;
    TFPoint EX;
  } Rows[] = {{0, {1, 0, 0}},    {180, {-1, 0, 0}},  {270, {0, -1, 0}},
              {-90, {0, -1, 0}}, {-180, {-1, 0, 0}}, {-270, {0, 1, 0}},
              {450, {0, 1, 0}},  {720, {1, 0, 0}},   {-3600090, {0, -1, 0}}};
  for (auto& R : Rows)
    EXPECT_EQ(MakeRotationMatrixZ(R.Deg).EX, R.EX) << R.Deg;
  // Y turns X toward -Z (counter-clockwise looking down Y); X turns Y toward Z.
  EXPECT_EQ(MakeAxisRotationMatrix(axisY, kPi / 2).EX, (TFPoint{0, 0, -1}));
  EXPECT_EQ(MakeAxisRotationMatrix(axisX, kPi / 2).EY, (TFPoint{0, 0, 1}));
  EXPECT_EQ(RotateFPoint2D({1, 2, 3}, 90), (TFPoint{-2, 1, 3}));
  // The axis has length 2, so this also shows that the axis need not be normalized by the caller.
  EXPECT_EQ(RotateFPointAboutAxis({1, 0, 0}, {0, 0, 2}, kPi / 2), (TFPoint{0, 1, 0}));
  EXPECT_EQ(MakeViewMatrix({0, 0, 1}, 90).EX, (TFPoint{0, 1, 0}));
  // A non-finite angle gives the identity, never NaN.
  EXPECT_EQ(MakeAxisRotationMatrix(axisZ, std::numeric_limits<double>::quiet_NaN()), TFMatrix{});
}

// Turning by the step gives what a sine and cosine per angle give: exactly at whole quarter
// turns (which curves hit when they start or run through one), within a few units elsewhere.
TEST(Geometry, SinCosStepsFollowTheAngles) {
  struct {
    double Start, Step;
    int32_t Count;
  } Rows[] = {{0, kPi / 8, 64},          {-kPi, kPi / 36, 144},    {kPi / 2, -kPi / 6, 48},
              {0.3, 2 * kPi / 360, 720}, {1e3 * kPi, kPi / 4, 40}, {-2.5, 0.017, 1000}};
  for (auto& R : Rows) {
    // The stepper is advanced in the loop header, after the body, so the first pass checks the
    // start angle itself.
    TSinCosSteps SC(R.Start, R.Step);
    int32_t Quarter = 0;
    for (int32_t I = 0; I < R.Count; ++I, SC.Next()) {
      double S, C;
      // The reference is worked out from the index each time, so it does not gather the rounding
      // errors that repeated turning could.
      SinCosQuarterExact(R.Start + I * R.Step, 1e-12, S, C);
      // A zero sine or cosine marks a quarter turn, and there the stepper must agree to the last
      // bit.
      if (S == 0 || C == 0) {
        ++Quarter;
        EXPECT_EQ(SC.Sin(), S) << R.Start << " " << R.Step << " " << I;
        EXPECT_EQ(SC.Cos(), C) << R.Start << " " << R.Step << " " << I;
      }
      EXPECT_NEAR(SC.Sin(), S, 1e-12) << R.Start << " " << R.Step << " " << I;
      EXPECT_NEAR(SC.Cos(), C, 1e-12) << R.Start << " " << R.Step << " " << I;
    }
    // The rows of whole fractions of a turn pass through quarter turns.
    if (R.Step == kPi / 8 || R.Step == kPi / 36) {
      // Steps of pi/8 meet a quarter turn every 4 steps, 16 times in 64; steps of pi/36 every 18
      // steps, 8 times in 144. Without this check the exact comparisons above might never run.
      EXPECT_GT(Quarter, 4);
    }
  }
}

// The quick test in front of QuarterTurnSinCos must let through every angle the exact one takes:
// whole quarter turns, their neighbours a few units in the last place off, and offsets just
// inside its tolerance, far from zero as well.
TEST(Geometry, MayBeQuarterTurnLetsEveryQuarterTurnThrough) {
  constexpr double Eps = 1e-12;
  int32_t Taken = 0;
  // Each quarter turn near zero is tried, and every seventh one further out to keep the run short.
  for (int32_t K = -5000; K <= 5000; K += (std::abs(K) < 64 ? 1 : 7)) {
    const double Whole = K * (kPi / 2);
    // The same angle is formed in several ways, since each rounds differently. The factor with Eps
    // divided by K shifts the angle by 0.99 Eps of one quarter turn whatever K is, and max keeps K
    // = 0 from dividing by zero. The last entry lies just outside the tolerance.
    std::vector<double> Near{Whole, Whole * (1 + 0.99 * Eps / std::max(1, std::abs(K))),
                             K * kPi / 2, (K * 0.5) * kPi, Whole + 0.99 * Eps * (kPi / 2),
                             Whole - 0.99 * Eps * (kPi / 2), Whole + 1.01 * Eps * (kPi / 2)};
    double Up = Whole, Down = Whole;
    // Walks 40 representable doubles away from the angle on either side.
    for (int32_t U = 0; U < 40; ++U) {
      Up = std::nextafter(Up, 1e300);
      Down = std::nextafter(Down, -1e300);
      Near.push_back(Up);
      Near.push_back(Down);
    }
    for (double A : Near) {
      double S, C;
      // The rule runs one way only: whatever the exact test takes, the quick test must let
      // through. It may let through more, so angles the exact test refuses say nothing.
      if (!QuarterTurnSinCos(A, Eps, S, C)) continue;
      ++Taken;
      EXPECT_TRUE(MayBeQuarterTurn(A, Eps)) << K << " " << A;
    }
  }
  // Guards against a loop that passes because the exact test took almost nothing.
  EXPECT_GT(Taken, 10000);
  EXPECT_TRUE(MayBeQuarterTurn(1e13 * kPi, Eps)); // too far out to judge: the exact test decides
  EXPECT_FALSE(MayBeQuarterTurn(0.3, Eps));
  // An offset of 1e-9 is far more than the tolerance of 1e-12, so the quick test has to refuse
  // here to be of use.
  EXPECT_FALSE(MayBeQuarterTurn(kPi / 2 + 1e-9, Eps));
}

TEST(Geometry, CompositionOrder) {
  // The origin tells the two orders apart: moved first and then turned it ends at (0,1,0), turned
  // first it stays put and then moves to (1,0,0). MultiplyMatrices applies its first argument
  // first.
  TFMatrix T = MakeTranslationMatrix(1, 0, 0), R = MakeRotationMatrixZ(90);
  ExpectNear(TransformFPoint({}, MultiplyMatrices(T, R)), {0, 1, 0}, 0);
  ExpectNear(TransformFPoint({}, MultiplyMatrices(R, T)), {1, 0, 0}, 0);
  // The 2D product applies its second argument first.
  ExpectNear(TransformFPoint({}, MultiplyMatrices2D(R, T)), {0, 1, 0}, 0);
  ExpectNear(TransformFPoint({}, MultiplyMatrices2D(T, R)), {1, 0, 0}, 0);
  // The scale acts after the matrix and so also stretches the offset: X goes from 1 to 2 by the
  // move and then to 4.
  TFMatrix S = ScaleMatrix(T, {2, 3, 4});
  ExpectNear(TransformFPoint({1, 1, 1}, S), {4, 3, 4}, 0);
  // The offset is negated as well, so for a pure translation the transpose is also the inverse.
  EXPECT_EQ(TransposeMatrix(MakeTranslationMatrix(1, 2, 3)).E0, (TFPoint{-1, -2, -3}));
  // The skew enters as the tangent of the angle, and the tangent of 45 degrees is 1.
  TFMatrix Sk = MakeSkewMatrix(45, 0);
  EXPECT_NEAR(Sk.EY.X, 1, 1e-15);
}

TEST(Geometry, InvertOrthoMatrixOnRandomRotations) {
  std::mt19937 Rng(11);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int i = 0; i < 300; ++i) {
    TFPoint N{U(Rng), U(Rng), U(Rng)};
    double S = 0.1 + 10 * std::fabs(U(Rng));
    // Odd rounds mirror X, so the inverse is tested for left-handed matrices too. All three
    // factors have the same size, between 0.1 and 10.1.
    double Mirror = i % 2 ? -1 : 1;
    TFMatrix M = BuildInsertMatrix(TFMatrix{}, {U(Rng), U(Rng), U(Rng)}, {S * Mirror, S, S}, N,
                                   U(Rng) * 360, {U(Rng) * 50, U(Rng) * 50, U(Rng) * 50});
    // The product is checked in both orders, because an offset handled wrongly could cancel in one
    // of them.
    TFMatrix I = MultiplyMatrices(GetInvertedOrthoMatrix(M), M);
    ExpectNear(I, TFMatrix{}, 1e-9);
    I = MultiplyMatrices(M, GetInvertedOrthoMatrix(M));
    ExpectNear(I, TFMatrix{}, 1e-9);
  }
  // A zero row falls back to ones instead of dividing by zero.
  TFMatrix Z = MakeScaleMatrix(0, 1, 1);
  InvertOrthoMatrix(Z);
  EXPECT_TRUE(std::isfinite(Z.EX.X));
}

TEST(Geometry, DecomposeThenRebuild) {
  std::mt19937 Rng(5);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int i = 0; i < 300; ++i) {
    TFPoint N{U(Rng), U(Rng), U(Rng)};
    if (i % 4 == 0) N = {0, 0, 1};
    // A normal close to zero has no dependable direction, so such draws are left out.
    if (FPointLength(N) < 0.1) continue;
    // Sizes run from 0.2 to 5.2 with either sign; zero is kept out because a flattened axis could
    // not be recovered.
    auto Factor = [&] {
      double F = 0.2 + 5 * std::fabs(U(Rng));
      return U(Rng) < 0 ? -F : F;
    };
    TFPoint Scale{Factor(), Factor(), Factor()};
    TFMatrix M = BuildInsertMatrix(TFMatrix{}, {}, Scale, N, U(Rng) * 180,
                                   {U(Rng) * 50, U(Rng) * 50, U(Rng) * 50});
    TFPoint Offset, S, Ext;
    double Angle;
    DecomposeMatrix(M, Offset, S, Ext, Angle);
    // The angle stays within half a turn, and the signs of the scale carry the rest: a turn of -90
    // degrees equals one of 90 with X and Y both negated.
    EXPECT_GE(Angle, 0);
    EXPECT_LE(Angle, 180);
    // Only the rebuilt matrix is compared, not the parts, since different scales, normals and
    // angles can describe the same matrix.
    TFMatrix R = BuildInsertMatrix(TFMatrix{}, {}, S, Ext, Angle, Offset);
    ExpectNear(R, M, 1e-8);
  }
}

TEST(Geometry, MatrixScaleAndInsertParams) {
  TFMatrix M{{2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {}};
  // Rows of zero length borrow from the others: with only X present all three become 2. With X = 2
  // and Y = 4 below, the missing Z becomes their mean, 3.
  EXPECT_EQ(GetMatrixScale(M, 1e-9), (TFPoint{2, 2, 2}));
  M.EY = {0, 4, 0};
  EXPECT_EQ(GetMatrixScale(M, 1e-9), (TFPoint{2, 4, 3}));
  // With no usable row the scale is small but not zero, so it can still be divided by.
  EXPECT_EQ(GetMatrixScale(TFMatrix{{}, {}, {}, {}}, 1e-9), (TFPoint{1e-8, 1e-8, 1e-8}));

  TFMatrix I = BuildInsertMatrix(TFMatrix{}, {}, {2, -3, 1}, {0, 0, 1}, 30, {5, 6, 0});
  TFPoint Pos, Sc;
  double A;
  EXPECT_TRUE(ExtractInsertParams(I, Pos, Sc, A));
  ExpectNear(Pos, {5, 6, 0});
  ExpectNear(Sc, {2, -3, 1});
  EXPECT_NEAR(A, 30, 1e-9);
  // A skewed matrix has axes that are not perpendicular, so no position, scale and angle can stand
  // for it.
  EXPECT_FALSE(ExtractInsertParams(MakeSkewMatrix(30, 0), Pos, Sc, A));

  // With the flag true, scales of 2 and -2 count as simple while 2 and 2 do not.
  EXPECT_FALSE(IsComplexMatrix(MakeScaleMatrix(2, -2, 1), true));
  EXPECT_TRUE(IsComplexMatrix(MakeScaleMatrix(2, 2, 1), true));
  EXPECT_TRUE(IsComplexMatrix(MakeRotationMatrixZ(10), false));
  // The sign is dropped: -8 / 4 gives 2. For an all-zero matrix, below, the size 8 is returned
  // undivided.
  EXPECT_DOUBLE_EQ(DivideByMatrixScale(MakeUniformScaleMatrix(4), -8), 2);
  EXPECT_DOUBLE_EQ(DivideByMatrixScale(TFMatrix{{}, {}, {}, {}}, -8), 8);
}

TEST(Geometry, ImageMatrix) {
  // 100 x 50 pixels, rows along +Y, columns along -X, each pixel 0.5 units.
  TFMatrix M = MakeImageMatrix({10, 20, 0}, {-25, 0, 0}, {0, 50, 0}, 100, 50);
  // The second vector spans the 50 rows and the third the 100 columns, so a pixel step is 50 / 100
  // = 0.5 along Y and -25 / 50 = -0.5 along X.
  ExpectNear(TransformFPoint({0, 0, 0}, M), {10, 20, 0});
  ExpectNear(TransformFPoint({100, 0, 0}, M), {10, 70, 0});
  ExpectNear(TransformFPoint({0, 50, 0}, M), {-15, 20, 0});
  // A picture of zero by zero pixels must not divide by its size.
  TFMatrix Z = MakeImageMatrix({}, {}, {}, 0, 0);
  EXPECT_TRUE(std::isfinite(Z.EX.X) && std::isfinite(Z.EY.Y));
}

TEST(Geometry, DistancesAnglesAndPredicates) {
  // Very short distances collapse to exactly 0; the limit lies between 3e-5 and 4e-5.
  EXPECT_EQ(DistanceFPoint2D({0, 0, 0}, {3e-5, 0, 0}), 0);
  EXPECT_DOUBLE_EQ(DistanceFPoint2D({0, 0, 0}, {4e-5, 0, 0}), 4e-5);
  double A = 725;
  EXPECT_TRUE(ReduceAngle(A));
  EXPECT_DOUBLE_EQ(A, 5);
  A = -30;
  // Whole turns are removed but the sign is kept, so -30 does not become 330.
  EXPECT_TRUE(ReduceAngle(A));
  EXPECT_DOUBLE_EQ(A, -30);
  A = 3e9;
  // An angle this large is refused and left as it was, so callers have to look at the result.
  EXPECT_FALSE(ReduceAngle(A));
  EXPECT_EQ(A, 3e9);
  EXPECT_EQ(FloatMod(5, 0), 5);
  EXPECT_EQ(AngleOfXY(-1, 0), 180);
  EXPECT_EQ(AngleOfXY(0, -1), 270);
  EXPECT_NEAR(AngleOfXY(-1, -1), 225, 1e-12);
  // The vector points 1e-13 degrees below the X axis. Its angle must come out as 0 and not as
  // almost 360.
  double Tiny = std::tan(1e-13 * kPi / 180);
  EXPECT_EQ(GetAngleOfVector({}, {1, -Tiny, 0}), 0);
  // With the last argument 1 the angle is in radians, still counted from 0 up to a full turn.
  EXPECT_NEAR(GetAngleOfVector({}, {-1, -1, 0}, 1), 1.25 * kPi, 1e-15);
  EXPECT_EQ(GetAngleOfVector({}, {0, -1, 0}, 1), 1.5 * kPi);
  EXPECT_TRUE(IsEqualAngles(10, 730));
  EXPECT_EQ(SafeArcSin(2), kPi / 2);
  // The squares overflow a double, and the answer is then 0, not infinity.
  EXPECT_EQ(HypotSafe(1e200, 1e200), 0);
  EXPECT_EQ(SafeSqrt(-1), 0);
  // One zero component makes the whole result ones, not only that component.
  EXPECT_EQ(ReciprocalFPoint({2, 0, 4}), (TFPoint{1, 1, 1}));
  EXPECT_EQ(NormalizeFPoint({}), (TFPoint{}));
  EXPECT_EQ(GetDirectionVector({1, 1, 1}, {1, 1, 1}), (TFPoint{}));
  // Halves round to the even number: 0.5 becomes 0 and 1.5 becomes 2.
  EXPECT_EQ(MiddleTPoint({0, 0}, {1, 3}), (TPoint{0, 2}));
  EXPECT_TRUE(IsBadPoint(BadFPoint));
  EXPECT_FALSE(IsBadPoint({1e308, 1e308, 1e308}));
  // The 3D comparison allows a difference of 1e-9, the 2D one does not.
  EXPECT_TRUE(IsEqualFPoints({0, 0, 0}, {1e-9, 0, 0}));
  EXPECT_FALSE(IsEqualFPoints2D({0, 0, 0}, {1e-9, 0, 0}));
  // Values beyond 32 bits are clamped to plus or minus 2147483647, and halves go away from zero
  // here: 2.5 becomes 3. A NaN in one coordinate, next line, zeroes both.
  EXPECT_EQ(TransformFPointToTPoint({-3e9, 2.5, 0}, TFMatrix{}), (TPoint{-2147483647, 3}));
  EXPECT_EQ(TransformFPointToTPoint({3.5, std::nan(""), 0}, TFMatrix{}), (TPoint{0, 0}));
  EXPECT_EQ(TransformFPointToTPoint({3.5, 3e9, 0}, TFMatrix{}), (TPoint{4, 2147483647}));
  TkvArcR Arc = ReduceArcAngles({{}, 1, 370, 380});
  EXPECT_DOUBLE_EQ(Arc.AngleS, 10);
  EXPECT_DOUBLE_EQ(Arc.AngleE, 20);
  EXPECT_DOUBLE_EQ(RotateFPointAround({2, 0, 7}, {1, 0, 0}, false, kPi / 2).Y, 1);
  EXPECT_EQ(RotateFPointAround({2, 0, 7}, {1, 0, 0}, true, 0), (TFPoint{2, 0, 7}));
}

TEST(GeometryBox, GrowAndRelations) {
  // BadFRect is the empty box to start growing from: the first point added becomes the whole box.
  TFRect R = BadFRect;
  ExpandFRect(R, {1, 2, 3});
  EXPECT_EQ(R, (TFRect{1, 2, 3, 1, 2, 3}));
  EXPECT_FALSE(IsBadFRect(R));
  EXPECT_TRUE(IsBadFRect(BadFRect));
  EXPECT_TRUE(IsBadFRect({std::nan(""), 1, 0, 2, 0, 0}));
  // Fields run Left, Top, Z1, Right, Bottom, Z2. The two boxes share only the edge X = 1, which
  // counts as 0, partly overlapping; 1 means contained and -1 apart.
  TFRect A{0, 1, 0, 1, 0, 0}, B{1, 1, 0, 2, 0, 0};
  EXPECT_EQ(GetBoxRelation2D(A, B), 0);
  EXPECT_EQ(GetBoxRelation2D(A, A), 1);
  EXPECT_EQ(GetBoxRelation2D(A, {3, 1, 0, 4, 0, 0}), -1);
  EXPECT_EQ(GetBoxRelation2D({0, 10, 0, 10, 0, 0}, {1, 2, 0, 2, 1, 0}), 1);
  // Left and Right are swapped here, and the point still counts as inside.
  EXPECT_TRUE(IsPointInBox2D({1, 0, 0, 0, 1, 0}, {0.5, 0.5, 0}));
  EXPECT_TRUE(IsPointInBox2D(A, {1 + 5e-10, 0, 0}));
  EXPECT_FALSE(IsPointInBox2D(A, {1 + 2e-9, 0, 0}));
  // The sides come in reversed and leave in order. Halves go to the even number: 2.5 to 2 and 0.5
  // to 0.
  EXPECT_EQ(F2DRectToRect({2.5, 1.4, 0.5, 3.6}), (TRect{0, 1, 2, 4}));
  EXPECT_TRUE(InRangeIncl(3, 5, 1));
  EXPECT_TRUE(PtInTRectIncl({0, 0, 2, 2}, {2, 2}));
  // Position 0 is the top left corner and 6 the middle of the right edge, while 10 lies outside,
  // left of the box.
  EXPECT_EQ(GetBoxPointByPosition(10, {2, 4, 1, 6, 0, 1}, 1), (TFPoint{0, 1.5, 1}));
  EXPECT_EQ(GetBoxPointByPosition(6, {2, 4, 1, 6, 0, 1}, 1), (TFPoint{6, 2, 1}));
  EXPECT_EQ(GetBoxPointByPosition(0, {2, 4, 1, 6, 0, 1}, 1), (TFPoint{2, 4, 1}));
}

TEST(GeometryBox, TransformBoxIsTheBoxOfTheCorners) {
  std::mt19937 Rng(3);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int i = 0; i < 300; ++i) {
    TFMatrix M{{U(Rng), U(Rng), U(Rng)},
               {U(Rng), U(Rng), U(Rng)},
               {U(Rng), U(Rng), U(Rng)},
               {U(Rng) * 10, U(Rng) * 10, U(Rng) * 10}};
    TFRect R = BadFRect;
    // Growing from two random points yields a box with ordered sides whatever the draw.
    ExpandFRect(R, {U(Rng) * 5, U(Rng) * 5, U(Rng) * 5});
    ExpandFRect(R, {U(Rng) * 5, U(Rng) * 5, U(Rng) * 5});
    TFRect Expected = BadFRect;
    // Bits 0, 1 and 2 of c pick the side in X, Y and Z, so the eight values visit each corner
    // once.
    for (int c = 0; c < 8; ++c)
      ExpandFRect(Expected, TransformFPoint({c & 1 ? R.Right : R.Left, c & 2 ? R.Top : R.Bottom,
                                             c & 4 ? R.Z2 : R.Z1},
                                            M));
    TFRect T = TransformBoxCopy(R, M);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(T[k], Expected[k], 1e-9);
  }
  // An empty box has no corners to turn, so it must come back unchanged and still be recognised as
  // empty.
  TFRect Empty = BadFRect;
  TransformBox(Empty, MakeRotationMatrixZ(30));
  EXPECT_EQ(Empty, BadFRect);
}

} // namespace
