/*
 * Checks how a picture's view is built and used. Rotate and RotToView change the rotation matrix,
 * FitToRect and the draw matrix calls set the mapping to device pixels, and GetPoint applies that
 * mapping with rounding and clamping. GetCADCoords goes the other way, from fractions of the
 * picture back to drawing coordinates. The current view is also exported as a viewport and as a
 * VPORT entry. Most tests use one line whose box is 10 by 10 by 4, so that the depth can be told
 * from the other two sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"

namespace {

// Takes degrees, as Rotate does, while MakeAxisRotationMatrix works in radians.
TFMatrix Turn(TkvAxes Axis, double Degrees) {
  return MakeAxisRotationMatrix(Axis, Degrees * std::numbers::pi / 180, 1e-15);
}

// Exact comparison would fail on right angles, since the computed cosine of 90 degrees is about
// 6e-17 and not 0. The fourth row is compared as well as the three rotation rows.
void ExpectMatrixNear(const TFMatrix& A, const TFMatrix& B) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 3; ++C)
      EXPECT_NEAR(A.M(R, C), B.M(R, C), 1e-12) << R << "," << C;
}

void ExpectPointNear(const TFPoint& A, const TFPoint& B, double Eps = 1e-9) {
  EXPECT_NEAR(A.X, B.X, Eps);
  EXPECT_NEAR(A.Y, B.Y, Eps);
  EXPECT_NEAR(A.Z, B.Z, Eps);
}

// A picture of one line from (0, 0, 0) to (10, 10, 4), model layout current, no border.
TPicturePtr BoxPicture(bool ABorder = false) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(!ABorder);
  AddLine(*P, {0, 0, 0}, {10, 10, 4});
  return P;
}

} // namespace

TEST(View, RotateReducesTheAngleAndTracksBadRotation) {
  TPicturePtr P = BoxPicture();
  P->Rotate(axisX, 0);
  EXPECT_FALSE(P->GetBadRotation());
  // Whole turns are dropped: 450 becomes 90, and -450 below becomes -90, so the two cancel.
  P->Rotate(axisZ, 450);
  EXPECT_FALSE(P->GetBadRotation());
  ExpectMatrixNear(P->GetRotMatrix(), Turn(axisZ, 90));
  EXPECT_EQ(P->GetZRotate(), 90);
  P->Rotate(axisZ, -450); // the sign stays: back to the plan view
  ExpectMatrixNear(P->GetRotMatrix(), IdentityMatrix);
  EXPECT_EQ(P->GetZRotate(), 0);
  P->Rotate(axisZ, 45);
  EXPECT_TRUE(P->GetBadRotation());
  // The answer depends on the state of the picture as well as on the argument: 90 is refused after
  // the 45 degree turn, while -270 is accepted once vdDefault has reset the view.
  EXPECT_FALSE(P->IsRightAngleRotation(90));
  P->Rotate(axisZ, -45);
  EXPECT_TRUE(P->GetBadRotation()); // never cleared by turning back
  P->RotToView(vdTop);
  ExpectMatrixNear(P->GetRotMatrix(), IdentityMatrix);
  EXPECT_TRUE(P->GetBadRotation());
  // vdTop and vdDefault give the same matrix, but of the two only vdDefault clears the bad
  // rotation flag.
  P->RotToView(vdDefault);
  EXPECT_FALSE(P->GetBadRotation());
  EXPECT_TRUE(P->IsRightAngleRotation(-270));
  EXPECT_FALSE(P->IsRightAngleRotation(89.5));
}

TEST(View, PresetViewsAreComposedTurns) {
  // The angle between the Z axis and the diagonal (1, 1, 1) of a cube, whose tangent is the square
  // root of 2. Tilting by it shows all three axes equally shortened.
  const double T = 54.735610317245345688;
  struct TCase {
    TkvDXFViewDirection View;
    std::vector<std::pair<TkvAxes, double>> Turns;
  };
  const std::vector<TCase> Cases = {
      {vdDefault, {}},
      {vdTop, {}},
      {vdBottom, {{axisY, 180}}},
      {vdLeft, {{axisY, 90}, {axisZ, 90}}},
      {vdRight, {{axisY, -90}, {axisZ, -90}}},
      {vdFront, {{axisX, -90}}},
      {vdBack, {{axisX, 90}, {axisZ, 180}}},
      {vdSWIsometric, {{axisZ, 45}, {axisX, -T}}},
      {vdSEIsometric, {{axisZ, -45}, {axisX, -T}}},
      {vdNWIsometric, {{axisZ, 135}, {axisX, -T}}},
      {vdNEIsometric, {{axisZ, -135}, {axisX, -T}}},
  };
  TPicturePtr P = BoxPicture();
  int Before = 0, After = 0;
  P->SetOnBeforeRotate([&](TkvCADImage*) { ++Before; });
  P->SetOnAfterRotate([&](TkvCADImage*) { ++After; });
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.View));
    P->Rotate(axisY, 30); // whatever was there before is replaced
    // Reset after the extra turn, so that events of that Rotate are not counted for RotToView.
    Before = After = 0;
    P->RotToView(C.View);
    TFMatrix Expected = IdentityMatrix;
    // Each turn is multiplied on the right and so acts on the result of the turns before it. The
    // order in the table matters: Y 90 then Z 90 is not the same view as Z 90 then Y 90.
    for (const auto& [Axis, Angle] : C.Turns)
      Expected = MultiplyMatrices(Expected, Turn(Axis, Angle));
    ExpectMatrixNear(P->GetRotMatrix(), Expected);
    EXPECT_EQ(Before, 1); // the nested turns raise no events of their own
    EXPECT_EQ(After, 1);
    // The nesting counter and the flag must be back at rest, or later turns would be taken for
    // nested ones.
    EXPECT_EQ(P->GetRotCount(), 0);
    EXPECT_FALSE(P->GetRotToView());
  }
}

TEST(View, DefaultViewOnlyForBoxesWithDepth) {
  TPicturePtr P = BoxPicture();
  bool Flat = false;
  P->ApplyDefaultView({0, 1, 0, 1, 0, 0}, Flat);
  EXPECT_TRUE(Flat);
  ExpectMatrixNear(P->GetRotMatrix(), IdentityMatrix);
  // Only the last pair, the Z range, differs from the flat box. A depth of 2 brings the same turns
  // as vdSEIsometric.
  P->ApplyDefaultView({0, 1, 0, 1, 0, 2}, Flat);
  EXPECT_FALSE(Flat);
  ExpectMatrixNear(P->GetRotMatrix(),
                   MultiplyMatrices(Turn(axisZ, -45), Turn(axisX, -54.735610317245345688)));
}

TEST(View, FitToRectScalesAndCentres) {
  struct TCase {
    bool Stretch, Exporting;
    double SX, SY;
  };
  // The 10 by 10 drawing could grow 20 times in width but only 10 times in height. Without
  // stretching the smaller factor serves both axes; with stretching each axis keeps its own. Y is
  // negative where the image is flipped for a device whose Y grows downwards.
  for (const TCase& C :
       {TCase{false, false, 10, -10}, TCase{true, false, 20, -10}, TCase{false, true, 10, 10}}) {
    SCOPED_TRACE(std::to_string(C.Stretch) + std::to_string(C.Exporting));
    TPicturePtr P = NewPicture();
    P->SetIsWithoutBorder(true);
    AddLine(*P, {0, 0, 0}, {10, 10, 0});
    P->SetStretch(C.Stretch);
    P->SetIsIterator(C.Exporting); // exports of a crossover document are not flipped
    P->FitToRect(0, 0, 200, 100);
    EXPECT_EQ(P->GetDrawMatrix().EX.X, C.SX);
    EXPECT_EQ(P->GetDrawMatrix().EY.Y, C.SY);
    EXPECT_EQ(P->GetPoint({5, 5, 0}), (TPoint{100, 50})); // the offset lands at the centre
  }
}

TEST(View, DrawMatrixOperations) {
  TPicturePtr P = NewPicture();
  int Changes = 0, MatrixChanges = 0;
  P->SetOnChange([&](TGraphic*) { ++Changes; });
  P->SetOnMatrixChanged([&](TkvCADImage*) { ++MatrixChanges; });
  P->SetDrawMatrix(Turn(axisZ, 30));
  EXPECT_EQ(P->GetDrawParams().Additional, 1);
  EXPECT_EQ(Changes + MatrixChanges, 0); // CustomDraw: no events
  // With CustomDraw off, the same call raises one change event and one matrix event.
  P->SetCustomDraw(false);
  P->SetDrawMatrix(IdentityMatrix);
  EXPECT_EQ(P->GetDrawParams().Additional, 0);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(MatrixChanges, 1);
  // The translation comes after the scale and is not scaled by it: (1, 1, 1) becomes (2, 3, 1) and
  // then (7, 9, 1).
  P->ScaleDrawMatrix(2, 3, 1);
  P->TranslateDrawMatrix(5, 6, 0);
  ExpectPointNear(P->GetPointF({1, 1, 1}), {7, 9, 1});
  EXPECT_EQ(P->GetDrawParams().DrawMatrix.E0.Y, 6);
}

TEST(View, GetPointClampsWithItsSign) {
  TPicturePtr P = NewPicture();
  P->SetDrawMatrix(MakeUniformScaleMatrix(1e12));
  // 1e12 does not fit into 32 bits. The limits are symmetric, so the negative side ends at
  // -2147483647 and not one lower. A coordinate that is not a number gives 0.
  EXPECT_EQ(P->GetPoint({1, 1, 0}), (TPoint{2147483647, 2147483647}));
  EXPECT_EQ(P->GetPoint({-1, -3, 0}), (TPoint{-2147483647, -2147483647}));
  EXPECT_EQ(P->GetPoint({std::nan(""), 1e-300, 0}).X, 0);
  P->SetDrawMatrix(IdentityMatrix);
  // Halves round up, so that moving by whole units keeps sizes.
  EXPECT_EQ(P->GetPoint({2.5, -2.5, 0}), (TPoint{3, -2}));
  // With rounding to even, 2.5 would give 2 and 3.5 would give 4, and a length of one unit would
  // be drawn as two pixels.
  EXPECT_EQ(P->GetPoint({3.5, -3.5, 0}), (TPoint{4, -3}));
}

TEST(View, PictureFractionsToDrawingCoordinates) {
  TPicturePtr P = BoxPicture();
  ExpectPointNear(P->GetCADCoords(0.5, 0.5), {5, 5, 0});
  ExpectPointNear(P->GetCADCoords(0, 0), {0, 0, 0}); // Y runs up from the bottom edge
  ExpectPointNear(P->GetCADCoords(1, 1), {10, 10, 0});
  // The front view shows the XZ plane.
  P->Rotate(axisX, -90);
  // A quarter of the width 10 is 2.5, and half of the visible height, now the depth 4, is 2.
  TFPoint Q = P->GetCADCoords(0.25, 0.5);
  EXPECT_EQ(Q.Y, 0);
  ExpectPointNear(Q, {2.5, 0, 2});
  // The side view the YZ plane.
  P->RotToView(vdLeft);
  // X is the axis along the line of sight here and is returned as exactly 0, as Y was in the front
  // view.
  EXPECT_EQ(P->GetCADCoords(0.3, 0.6).X, 0);
  // A border of 1/8 on each side is taken off the fractions.
  TPicturePtr B = BoxPicture(true);
  // An eighth of the box size 10 is 1.25, so the lower left corner of the picture lies that far
  // outside the box.
  ExpectPointNear(B->GetCADCoords(0, 0), {-1.25, -1.25, 0});
  // Without a usable box there is no answer.
  TPicturePtr E = NewPicture();
  E->GetExtents();
  ExpectPointNear(E->GetCADCoords(0.5, 0.5), {0, 0, 0});
}

TEST(View, UserCoordinateSystem) {
  TPicturePtr P = BoxPicture();
  TkvHeadVarStruct H = P->GetConverter()->GetHeadVarStruct();
  // The origin is moved and the axes are turned by 90 degrees. (5, 5) less the origin (1, 2) is
  // (4, 3); along the new X axis that is 3 and along the new Y axis -4.
  H.UCSORG = {1, 2, 0};
  H.UCSXDir = {0, 1, 0};
  H.UCSYDir = {-1, 0, 0};
  // H is a copy, so the converter sees the new axes only after this call.
  P->GetConverter()->SetHeadVarStruct(H);
  TFPoint InUCS;
  TFPoint W = P->GetCADCoords(0.5, 0.5, InUCS);
  ExpectPointNear(W, {5, 5, 0});
  ExpectPointNear(InUCS, {3, -4, 0});
  EXPECT_EQ(P->GetPointUCS({1, 1, 0}), P->GetPoint({1, 1, 0}));
}

// The argument picks the plane, and the axis across it goes last: X, Y, Z for 0, then X, Z, Y for
// 1. For 2 the depth 4 comes first.
TEST(View, BoxCornersForEachPlane) {
  TPicturePtr P = BoxPicture();
  double C[6];
  P->GetBoxCorners(0, C);
  EXPECT_EQ(std::vector<double>(C, C + 6), (std::vector<double>{0, 10, 0, 10, 0, 4}));
  P->GetBoxCorners(1, C);
  EXPECT_EQ(std::vector<double>(C, C + 6), (std::vector<double>{0, 10, 0, 4, 0, 10}));
  P->GetBoxCorners(2, C);
  EXPECT_EQ(std::vector<double>(C, C + 6), (std::vector<double>{0, 4, 0, 10, 0, 10}));
}

TEST(View, TheViewAsViewportAndVPort) {
  TPicturePtr P = BoxPicture();
  TkvEntityPtr<TkvDXFViewport> V = P->CreateViewportOfView(0x2A);
  EXPECT_EQ(V->GetHandle(), 0x2Au);
  EXPECT_EQ(V->GetPSpaceWidth(), 10);
  EXPECT_EQ(V->GetPSpaceHeight(), 10);
  ExpectPointNear(V->GetPSpaceCenter(), {5, 5, 2});
  ExpectPointNear(V->GetViewDirection(), {0, 0, 1});
  EXPECT_EQ(V->GetViewTwistAngle(), 0);
  P->RotToView(vdFront);
  V = P->CreateViewportOfView(0);
  // The direction points from the drawing towards the viewer: the front view looks from negative
  // Y, the plan view above from positive Z.
  ExpectPointNear(V->GetViewDirection(), {0, -1, 0});
  // A view a VPORT entry gave (direction and twist) is described by the same two values.
  struct TRow {
    TFPoint Direction;
    double Twist;
  };
  for (const TRow& R : {TRow{{0.34, 0.43, 0.83}, 356.75}, TRow{{0, 0, 1}, 30}, TRow{{1, 1, 1}, 0},
                        TRow{{-0.2, 0.5, -1}, 180}}) {
    // The matrix is set directly on the layout, so direction and twist have to be recovered from
    // it alone. The direction comes back with length 1, hence the division by L; the twist comes
    // back as 356.75 and not as -3.25.
    P->GetConverter()->GetModelLayout()->SetRotMatrix(MakeViewMatrix(R.Direction, R.Twist));
    V = P->CreateViewportOfView(0);
    const double L = std::sqrt(R.Direction.X * R.Direction.X + R.Direction.Y * R.Direction.Y +
                               R.Direction.Z * R.Direction.Z);
    ExpectPointNear(V->GetViewDirection(),
                    {R.Direction.X / L, R.Direction.Y / L, R.Direction.Z / L});
    EXPECT_NEAR(V->GetViewTwistAngle(), R.Twist, 1e-3) << R.Twist;
  }

  // A drawing of one point has no height: the VPORT gets aspect 1.
  TPicturePtr Q = NewPicture();
  AddLine(*Q, {3, 3, 0}, {3, 3, 0});
  TkvEntityPtr<TkvDXFVport> A = Q->CreateActiveVPort(7);
  EXPECT_EQ(A->GetName(), "*ACTIVE");
  EXPECT_EQ(A->GetHandle(), 7u);
  EXPECT_EQ(A->GetViewAspectRatio(), 1);
  EXPECT_EQ(A->GetViewHeight(), 1);
  ExpectPointNear(A->GetViewCenterPoint(), {3, 3, 0});
  EXPECT_EQ(A->GetCircleZoomPercent(), 100);
  ExpectPointNear(A->GetUCSXDir(), {1, 0, 0});
  // A flat drawing 10 wide and 0 high is shown 10 by 1.
  TPicturePtr L = NewPicture();
  AddLine(*L, {0, 3, 0}, {10, 3, 0});
  // The missing height is replaced by 1, and 10 / 1 gives the ratio.
  EXPECT_EQ(L->CreateActiveVPort(0)->GetViewAspectRatio(), 10);
}

TEST(View, TextOrientation) {
  TPicturePtr P = NewPicture();
  const TFMatrix Screen = MirrorYMatrix; // device Y grows downwards
  struct TCase {
    std::string Name;
    TkvTextOrientation Text;
    TFMatrix M;
    bool Reversed;
  };
  TkvTextOrientation Plain;
  // Changes one property of a copy of Plain, so each row shows the effect of that property by
  // itself.
  auto With = [&](auto Change) {
    TkvTextOrientation T = Plain;
    Change(T);
    return T;
  };
  // Reversed covers more than mirrored text: a narrow width factor, a huge font or a raised point
  // also give true. A raised PointZ of 1 gives false again when a second point has Z -1.
  const std::vector<TCase> Cases = {
      {"plain", Plain, Screen, false},
      {"upside down", With([](auto& T) { T.UpsideDown = true; }), Screen, true},
      {"backward", With([](auto& T) { T.Backward = true; }), Screen, true},
      {"huge font", With([](auto& T) { T.FontHeight = 8193; }), Screen, true},
      {"narrow", With([](auto& T) { T.WidthFactor = 0.8; }), Screen, true},
      {"raised", With([](auto& T) { T.PointZ = 1; }), Screen, true},
      {"second point balances", With([](auto& T) {
         T.PointZ = 1;
         T.HasPoint1 = true;
         T.Point1Z = -1;
       }),
       Screen, false},
      {"unflipped matrix", Plain, IdentityMatrix, true},
      {"rotated matrix", Plain, MultiplyMatrices(Turn(axisZ, 30), Screen), true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(P->IsTextReversed(C.Text, C.M), C.Reversed);
  }
}

TEST(View, UnitRoutines) {
  TPoint R;
  RotateTPoint({10, 0}, {0, 0}, R, 90);
  EXPECT_EQ(R, (TPoint{0, 10}));
  RotateTPoint({5, 5}, {5, 5}, R, 30);
  EXPECT_EQ(R, (TPoint{5, 5}));
  // Both arguments are changed in place when they lie close enough to 0 and 90.
  double A = 1e-10, B = 90 - 1e-10;
  EXPECT_TRUE(SnapZeroAndRightAngle(A, B));
  EXPECT_EQ(A, 0);
  EXPECT_EQ(B, 90);
  // One value out of tolerance is enough for false, even though B is exactly 90.
  A = 0.1;
  EXPECT_FALSE(SnapZeroAndRightAngle(A, B));
  // The rows are EX, EY, EZ and E0. Transposing swaps entries among the first three, such as EX.Y
  // with EY.X, and leaves the offset E0 as it was.
  TFMatrix M{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  TransposeMatrix3x3(M);
  EXPECT_EQ(M.EX.Y, 4);
  EXPECT_EQ(M.EZ.X, 3);
  EXPECT_EQ(M.EY.Z, 8);
  EXPECT_EQ(M.E0.X, 10);
}
