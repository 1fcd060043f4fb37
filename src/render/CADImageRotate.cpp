// Rotations and preset 3D views of the current layout, positions on the picture back to drawing
// coordinates, and the current view described as a viewport and as a VPORT entry.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/BasePolyline.h"
#include "platform/SettingScope.h"
#include "render/CADImage.h"
#include "render/DevicePoints.h"
#include "render/kvIterator.h"

namespace {

// The isometric views' tilt: arctan(sqrt 2).
constexpr double IsometricTilt = 54.735610317245345688;

double Dot(const TFPoint& A, const TFPoint& B) {
  return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// The turns that make each preset view from the plan view (an angle of 0: no turn).
struct TViewTurn {
  TkvAxes Axis;
  double Angle;
};
// The rows are indexed by the TkvDXFViewDirection value, so their order must follow that
// enumeration. RotToView runs the two turns of a row from left to right, and swapping them would
// give another view, since turns about different axes do not commute.
constexpr TViewTurn ViewTurns[11][2] = {
    {{axisZ, 0}, {axisZ, 0}},                 // default
    {{axisZ, 0}, {axisZ, 0}},                 // top
    {{axisY, 180}, {axisZ, 0}},               // bottom
    {{axisY, 90}, {axisZ, 90}},               // left
    {{axisY, -90}, {axisZ, -90}},             // right
    {{axisX, -90}, {axisZ, 0}},               // front
    {{axisX, 90}, {axisZ, 180}},              // back
    {{axisZ, 45}, {axisX, -IsometricTilt}},   // south-west
    {{axisZ, -45}, {axisX, -IsometricTilt}},  // south-east
    {{axisZ, 135}, {axisX, -IsometricTilt}},  // north-west
    {{axisZ, -135}, {axisX, -IsometricTilt}}, // north-east
};

// Runs EndRotate when it leaves, also by an exception.
struct TRotateBracket {
  TkvCADImage* Image;
  explicit TRotateBracket(TkvCADImage* AImage) : Image(AImage) { Image->BeginRotate(); }
  ~TRotateBracket() { Image->EndRotate(); }
  // A copy would run EndRotate a second time for one BeginRotate and upset the nesting count, so
  // copying is ruled out.
  TRotateBracket(const TRotateBracket&) = delete;
  TRotateBracket& operator=(const TRotateBracket&) = delete;
};

} // namespace

// ---- points ----

void TkvCADImage::ApplyUCS(TFPoint& P) const {
  if (!FConverter) return;
  const TFMatrix M = FConverter->GetUCS(FCurrentLayout);
  // The rows of the UCS matrix are dotted with P here, and E0 is added afterwards. The three sums
  // are complete before P is overwritten, so each reads the old coordinates.
  P = {Dot(P, M.EX) + M.E0.X, Dot(P, M.EY) + M.E0.Y, Dot(P, M.EZ) + M.E0.Z};
}

TFPoint TkvCADImage::GetRealImagePoint(const TFPoint& P) const {
  return TransformFPoint(P, GetRotMatrix());
}

// Gives two opposite corners of the layout's box as (U, V, W) triples for GetCADCoords, where U
// and V span the view plane and W is the depth. Mode 1 takes U from Z, V from Y and W from X; mode
// 2 takes U from X, V from Z and W from Y. V runs from its high end to its low end in both, so the
// caller subtracts VB from VA.
void TkvCADImage::GetBoxCorners(int32_t AMode, double (&ABox)[6]) const {
  const TFRect B = FCurrentLayout ? FCurrentLayout->GetBox() : BadFRect;
  switch (AMode) {
  case 1:
    ABox[0] = B.Z1, ABox[1] = B.Top, ABox[2] = B.Left;
    ABox[3] = B.Z2, ABox[4] = B.Bottom, ABox[5] = B.Right;
    break;
  case 2:
    ABox[0] = B.Left, ABox[1] = B.Z2, ABox[2] = B.Bottom;
    ABox[3] = B.Right, ABox[4] = B.Z1, ABox[5] = B.Top;
    break;
  default:
    for (int I = 0; I < 6; ++I)
      ABox[I] = B[I];
  }
}

// Turns a position, given as fractions of the picture with the vertical one counted upward, into a
// point on a main plane of the drawing. It takes off the border, picks the plane, converts the
// fractions to distances from the centre of the projected box and then undoes the rotation. The
// origin is the answer when there is no usable box or the view has no extent.
TFPoint TkvCADImage::GetCADCoords(double AXScaled, double AYScaled) {
  if (!FCurrentLayout || IsBadFRect(FCurrentLayout->GetBox())) return ZeroFPoint;
  // The fractions of the bordered picture become fractions of the drawing's own box.
  if (!FIsWithoutBorder) {
    double BX, BY;
    if (FBorderType == btRatio) {
      BX = FBorderSize + FXDisproportionateShift;
      BY = FBorderSize + FYDisproportionateShift;
    } else {
      const TFRect E = GetDrawingExtents();
      // The drawing extents include the border on both sides. Extents 120 wide with a border of 10
      // leave DX = 100, so BX = 0.1 without a shift.
      const double DX = (E.Right - E.Left) - 2 * FBorderSize;
      const double DY = (E.Top - E.Bottom) - 2 * FBorderSize;
      if (DX == 0 || DY == 0) return ZeroFPoint;
      BX = FBorderSize / DX + FXDisproportionateShift;
      BY = FBorderSize / DY + FYDisproportionateShift;
    }
    // With BX = 0.1 a fraction of 0 becomes -0.1, 0.5 stays 0.5 and 1 becomes 1.1, so positions on
    // the border fall outside the range 0 to 1 of the box.
    AXScaled = (2 * BX + 1) * AXScaled - BX;
    AYScaled = (2 * BY + 1) * AYScaled - BY;
  }
  // The view plane: XY, or XZ / YZ when the view lies in one of them.
  const TFMatrix M = GetRotMatrix();
  int32_t Plane = 0;
  TFMatrix P = M;
  // When the drawing's Y axis points along the line of sight, the XY plane is seen edge-on and
  // cannot be hit. X and Z then take the roles of U and V, matching mode 2 of GetBoxCorners; the
  // branch below does the same with Z and Y for mode 1.
  if (std::fabs(std::fabs(M.EY.Z) - 1) <= 1e-6) {
    Plane = 2;
    P.EX = {M.EX.X, M.EX.Y, 0};
    P.EY = {M.EZ.X, M.EZ.Y, 0};
    P.EZ = ZeroFPoint;
  } else if (std::fabs(std::fabs(M.EX.Z) - 1) <= 1e-6) {
    Plane = 1;
    P.EX = {M.EZ.X, M.EZ.Y, 0};
    P.EY = {M.EY.X, M.EY.Y, 0};
    P.EZ = ZeroFPoint;
  }
  double C[6];
  GetBoxCorners(Plane, C);
  const double UA = C[0], VA = C[1], WA = C[2], UB = C[3], VB = C[4], WB = C[5];
  const double DU = UB - UA, DV = VA - VB;
  // Size of the rotated U-V rectangle on the screen. A box of 100 by 50 turned by 90 degrees about
  // Z gives SW = 50 and SH = 100.
  const double SW = std::fabs(DU * P.EX.X) + std::fabs(DV * P.EY.X);
  const double SH = std::fabs(DV * P.EY.Y) + std::fabs(DU * P.EX.Y);
  if (SW == 0 || SH == 0) return ZeroFPoint;
  // The depth of the box shifts the projected plane.
  const double CX = std::fabs((WB - WA) * P.EZ.X), CY = std::fabs((WB - WA) * P.EZ.Y);
  // The near edge used for the fractions belongs to the face at depth WA. KX and KY move the
  // result to the plane at depth zero, as shares of the full projected size.
  const double KX = WA * P.EZ.X / (SW + CX), KY = WA * P.EZ.Y / (SH + CY);
  // Turns a fraction A of the full projected size, S plus Depth, into a signed distance from the
  // centre of the S part. When the depth extends to the negative side, its share comes off first:
  // with S = 100, Depth = 25 and K = 0, A = 0.2 gives -50, the edge of the face. For a positive
  // Dir that edge is at A = 0.
  auto Along = [](double A, double S, double Depth, double K, double Dir) {
    if (Dir > 0) return S * ((A + K) * (Depth + S) / S - 0.5);
    return S * ((A - Depth / (Depth + S) + K) * (Depth + S) / S - 0.5);
  };
  const double X2 = Along(AXScaled, SW, CX, KX, P.EZ.X);
  const double Y2 = Along(AYScaled, SH, CY, KY, P.EZ.Y);
  const double CU = (UA + UB) / 2, CV = (VA + VB) / 2;
  // The view ray through (X2, Y2) meets the plane through the origin.
  const TFPoint N = P.EZ;
  const double Den = Dot(N, {0, 0, -1});
  // Den is zero when the normal has no component along the line of sight, as in the XZ and YZ
  // cases where P.EZ was cleared. The point then keeps a depth of 0.
  const double T = Den != 0 ? Dot(N, {-X2, -Y2, 0}) / Den : 0;
  const TFPoint Q{X2, Y2, -T};
  // Dotting with the rotated axes undoes the rotation, because the axes of a pure rotation are
  // unit vectors at right angles. The results are offsets from the box centre, so CU and CV are
  // added back below.
  const double Q1 = Dot(Q, P.EX), Q2 = Dot(Q, P.EY);
  switch (Plane) {
  case 1:
    return {0, Q2 + CV, Q1 + CU};
  case 2:
    return {Q1 + CU, 0, Q2 + CV};
  default:
    return {Q1 + CU, Q2 + CV, 0};
  }
}

TFPoint TkvCADImage::GetCADCoords(double AXScaled, double AYScaled, TFPoint& CoordsInUCS) {
  TFPoint R = GetCADCoords(AXScaled, AYScaled);
  CoordsInUCS = R;
  ApplyUCS(CoordsInUCS);
  return R;
}

// ---- rotation ----

void TkvCADImage::BeginRotate() {
  // The event fires for the outermost call and before the count goes up. If the handler throws,
  // the count is unchanged, which suits TRotateBracket, whose destructor does not run after a
  // failed constructor.
  if (FRotCount == 0 && FOnBeforeRotate) FOnBeforeRotate(this);
  ++FRotCount;
}

void TkvCADImage::EndRotate() {
  if (FRotCount > 0) --FRotCount;
  // Inner brackets leave here, so a view made of several turns refreshes the layout and raises the
  // event once, when the outermost bracket closes.
  if (FRotCount != 0) return;
  RefreshCurrentLayout();
  if (FOnAfterRotate) FOnAfterRotate(this);
}

void TkvCADImage::Rotate(TkvAxes Axis, double Angle) {
  if (!std::isfinite(Angle)) return;
  // Whole turns are dropped and the sign is kept: 450 becomes 90 and -450 becomes -90.
  Angle -= std::trunc(Angle / 360) * 360;
  // A tilt about X or Y marks the rotation as bad at any nonzero angle. About Z the angle is
  // rounded to a whole degree first, so 90.3 passes and 45 does not. The mark stays until
  // RotToView is called with vdDefault.
  if (Axis != axisZ ? Angle != 0 : int64_t(std::nearbyint(std::fabs(Angle))) % 90 != 0)
    FBadRotation = true;
  TRotateBracket Bracket(this);
  const TFMatrix R = MakeAxisRotationMatrix(Axis, Angle * std::numbers::pi / 180, 1e-15);
  if (FCurrentLayout)
    FCurrentLayout->SetRotMatrix(MultiplyMatrices(FCurrentLayout->RotMatrix(), R));
  if (Axis == axisZ) FZRotate += Angle;
}

void TkvCADImage::RotToView(TkvDXFViewDirection A3DView) {
  TSettingScope<bool> Flag(FRotToView, true);
  TFMatrix M = IdentityMatrix;
  if (A3DView == vdDefault) {
    FBadRotation = false;
    if (FConverter) M = FConverter->ViewTwistMatrix();
  }
  // This bracket encloses the nested Rotate calls. It is declared after Flag and so destroyed
  // before it, which means the refresh and the after-rotate event still run with FRotToView set.
  TRotateBracket Bracket(this);
  if (FConverter) FConverter->DoExtents();
  if (FCurrentLayout) FCurrentLayout->SetRotMatrix(M);
  if (A3DView == vdDefault || A3DView == vdTop) {
    FZRotate = FCurrentLayout ? -FCurrentLayout->GetRotZAngle() : 0;
    return;
  }
  // Values past the last preset keep the plan view set above and must not reach the table, which
  // has no row for them.
  if (A3DView > vdNEIsometric) return;
  for (const TViewTurn& T : ViewTurns[A3DView])
    if (T.Angle != 0) Rotate(T.Axis, T.Angle);
}

void TkvCADImage::ApplyViewTwist(TkvDXFConverter* ADocument) {
  if (!ADocument) return;
  TSettingScope<bool> Flag(FRotToView, true);
  TRotateBracket Bracket(this);
  if (TkvDXFLayout* L = ADocument->GetModelLayout()) L->SetRotMatrix(ADocument->ViewTwistMatrix());
}

void TkvCADImage::RotateImagesToView() {
  TkvIteratorBase Iterator(std::make_unique<TkvRotateImage>());
  Iterator.Iterate(this);
}

// Reports through AFlat whether both Z limits of the box are practically zero. A flat drawing
// keeps its rotation; others are turned to the default view.
void TkvCADImage::ApplyDefaultView(const TFRect& ABox, bool& AFlat) {
  AFlat = std::fabs(ABox.Z1) < 1e-12 && std::fabs(ABox.Z2) < 1e-12;
  if (!AFlat) RotToView(GetDefaultView());
}

bool TkvCADImage::IsRightAngleRotation(double AAngle) const {
  if (FBadRotation || !std::isfinite(AAngle)) return false;
  // The clamp keeps the value inside the int64_t range, since converting a larger double would be
  // undefined. Rounding comes before the truncating division: 179.9999999999 becomes 180 and
  // compares with 180, where truncation alone would compare it with 90. An angle of 45 compares
  // with 0 and fails.
  const double R = std::nearbyint(std::clamp(AAngle, -9.2e18, 9.2e18));
  const double K = double(int64_t(R) / 90 * 90);
  return IsEqualRelative(AAngle, K, 1e-9);
}

// ---- text orientation ----

bool IsTextMirrored(const TkvTextOrientation& AText, const TFMatrix& AMatrix) {
  if (AText.FontHeight > 8192) return true;
  if (std::fabs(AText.WidthFactor - 1) > 1e-6) return true;
  if (AText.PointZ + (AText.HasPoint1 ? AText.Point1Z : 0) != 0) return true;
  return IsComplexMatrix(AMatrix, true);
}

bool TkvCADImage::IsTextReversed(const TkvTextOrientation& AText, const TFMatrix& AMatrix) const {
  return AText.UpsideDown || AText.Backward || IsTextMirrored(AText, AMatrix);
}

// ---- the view as viewport and VPORT ----

TkvEntityPtr<TkvDXFViewport> TkvCADImage::CreateViewportOfView(uint64_t AHandle) {
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetHandle(AHandle);
  TkvDXFLayout* Model = FConverter ? FConverter->GetModelLayout() : nullptr;
  const TFMatrix R = Model ? Model->RotMatrix() : IdentityMatrix;
  const TFRect B = Model ? Model->GetBox() : BadFRect;
  const TFRect B1 = TransformBoxCopy(B, R);
  double W = B1.Right - B1.Left, H = B1.Top - B1.Bottom;
  // C stays in unrotated drawing coordinates, as does the result of GetCADCoords below, until R is
  // applied when the centre is stored.
  TFPoint C{(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2, (B.Z1 + B.Z2) / 2};
  if (FCurrentLayout && FCurrentLayout == Model && FVisibleArea.X != 0 && FVisibleArea.Y != 0) {
    const TFRect B2 = TransformBoxCopy(B, FDraw.Matrix);
    const double SW = B2.Right - B2.Left, SH = B2.Top - B2.Bottom;
    if (SW != 0 && SH != 0) {
      // The size shrinks or grows by the visible share of the box. A box 100 wide drawn over 400
      // pixels in an area of 200 pixels gives a width of 50.
      W *= FVisibleArea.X / SW;
      H *= FVisibleArea.Y / SH;
      C = GetCADCoords((FVisibleArea.X / 2.0 - B2.Left) / SW,
                       1 - (FVisibleArea.Y / 2.0 - B2.Bottom) / SH);
    }
  }
  if (H == 0) H = 1;
  if (W == 0) W = 1;
  V->SetPSpaceWidth(W);
  V->SetPSpaceHeight(H);
  V->SetPSpaceCenter(TransformFPoint(C, R));
  V->SetMSpaceCenter(V->GetPSpaceCenter());
  V->SetViewTarget(ZeroFPoint);
  V->SetViewDirection({R.EX.Z, R.EY.Z, R.EZ.Z});
  TFPoint AX, AY, AZ;
  GetArbitraryAxes(V->GetViewDirection(), AX, AY, AZ);
  // The twist turns the arbitrary X axis of the direction into the screen's X axis (the first
  // column of R), as the view matrix of a VPORT entry is made: the angle between the two.
  const TFPoint Screen{R.EX.X, R.EY.X, R.EZ.X};
  double Twist = -std::atan2(DotFPoint(CrossFPoint(AX, Screen), AZ), DotFPoint(AX, Screen));
  // The angle is brought into 0 to 360 degrees. In plan view a screen axis of (0, -1, 0) gives 90
  // and (0, 1, 0) gives -90, stored as 270. A tiny negative angle lands next to a full turn and is
  // snapped to 0 below.
  if (Twist < 0) Twist += 2 * std::numbers::pi;
  if (std::fabs(Twist - 2 * std::numbers::pi) < 1e-12) Twist = 0;
  V->SetViewTwistAngle(float(Twist * 180 / std::numbers::pi));
  V->SetFrontClipPlane(0);
  V->SetBackClipPlane(0);
  V->SetMSpaceHeight(V->GetPSpaceHeight());
  return V;
}

TkvEntityPtr<TkvDXFVport> TkvCADImage::CreateActiveVPort(uint64_t AHandle) {
  auto P = MakeEntity<TkvDXFVport>();
  P->SetName("*ACTIVE");
  P->SetHandle(AHandle);
  // The viewport serves as a temporary source of values, hence the handle 0. It replaces a zero
  // height by 1, and a view 200 wide and 100 high gives an aspect ratio of 2.
  TkvEntityPtr<TkvDXFViewport> V = CreateViewportOfView(0);
  const double H = V->GetPSpaceHeight();
  P->SetViewHeight(H);
  P->SetViewAspectRatio(H == 0 ? 1 : V->GetPSpaceWidth() / H);
  P->SetViewCenterPoint(V->GetMSpaceCenter());
  P->SetViewTarget(V->GetViewTarget());
  P->SetViewDirection(V->GetViewDirection());
  P->SetViewTwistAngle(V->GetViewTwistAngle());
  P->SetCircleZoomPercent(100);
  P->SetUCSOrigin(ZeroFPoint);
  P->SetUCSXDir({1, 0, 0});
  P->SetUCSYDir({0, 1, 0});
  P->SetUCSVP(false);
  return P;
}

Region TkvCADImage::CreateEntityRegion(const TkvCADBasePolyline& APolyline) {
  FPoly.Clear();
  const TFPointList& L = APolyline.GetPolyPoints();
  for (int32_t I = 0; I < L.GetCount(); ++I)
    AddTPointToList(&FPoly, GetPoint(L.List()[I]));
  // FPoly holds X and Y as separate integers, so the number of points is half its length. With
  // WINDING, parts that the outline circles twice in the same direction stay filled.
  const int32_t Count = FPoly.GetCount() / 2;
  return DeviceRegion(PointsOf(FPoly), &Count, 1, WINDING);
}

// ---- unit routines ----

void RotateTPoint(const TPoint& A, const TPoint& B, TPoint& R, double AAngle) {
  const double DX = double(A.X) - B.X, DY = double(A.Y) - B.Y;
  const double D2 = DX * DX + DY * DY;
  const double D = D2 <= 1e-6 ? 0 : std::sqrt(D2);
  const double Theta = GetAngleOfVector(TPointToFPoint(B), TPointToFPoint(A), 0, 1e-9);
  const double Rad = (AAngle + Theta) * std::numbers::pi / 180;
  auto Round = [](double V) {
    return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
  };
  R = {Round(B.X + std::nearbyint(D * std::cos(Rad))),
       Round(B.Y + std::nearbyint(D * std::sin(Rad)))};
}

// Cleans rounding noise from a pair expected to be 0 and 90, and tells whether it is exactly that
// pair. Each value is snapped on its own, so one may change even when the answer is false.
bool SnapZeroAndRightAngle(double& A, double& B) {
  if (std::fabs(A) < 1e-9) A = 0;
  if (std::fabs(B - 90) < 1e-9) B = 90;
  return A == 0 && B == 90;
}

// For a pure rotation the transpose is also the inverse. The translation E0 is left as it is.
void TransposeMatrix3x3(TFMatrix& M) {
  std::swap(M.EX.Y, M.EY.X);
  std::swap(M.EX.Z, M.EZ.X);
  std::swap(M.EY.Z, M.EZ.Y);
}
