/*
 * Turns left-button drags over the view into rotation steps. A press picks the state from the
 * circle under the pointer and captures it; later moves go through DragRotate and RotateByPixels
 * to the descendant's Rotate, and the release lets the state follow the pointer again. Painting
 * and hit testing share the same geometry getters, so what is drawn is what can be grabbed.
 * SetBounds has to come first, since an aligned orbit derives its centre and radius from the size.
 */
#include "app/kvOrbit3D.h"

#include <algorithm>
#include <cstdlib>

#include "platform/DC.h"
#include "platform/ScopeExit.h"

TkvCustomOrbit3D::TkvCustomOrbit3D() = default;
TkvCustomOrbit3D::~TkvCustomOrbit3D() = default;

void TkvCustomOrbit3D::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
}

// Hiding in mid-drag also ends the capture; otherwise moves arriving once it is shown again would
// go on turning the drawing.
void TkvCustomOrbit3D::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (!Value) FCaptured = false;
  Changed();
}

void TkvCustomOrbit3D::SetAlignToClientRect(bool Value) {
  if (Value == FAlignToClientRect) return;
  FAlignToClientRect = Value;
  Changed();
}

// An aligned 800 by 600 area gives 300 - 75 = 225, leaving 75 pixels outside the circle along the
// shorter side for rolling.
int32_t TkvCustomOrbit3D::GetBigRadius() const {
  if (!FAlignToClientRect) return FBigRadius;
  const int32_t A = std::min(FWidth, FHeight) / 2;
  return A - A / 4;
}

// While aligned the value is just stored: GetBigRadius ignores it until the alignment is turned
// off, so nothing drawn changes.
void TkvCustomOrbit3D::SetBigRadius(int32_t Value) {
  FBigRadius = Value;
  if (!FAlignToClientRect) Changed();
}

void TkvCustomOrbit3D::SetSmallRadius(int32_t Value) {
  if (Value == FSmallRadius) return;
  FSmallRadius = Value;
  Changed();
}

void TkvCustomOrbit3D::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

TPoint TkvCustomOrbit3D::GetCenter() const {
  return FAlignToClientRect ? TPoint{FWidth / 2, FHeight / 2} : FCenter;
}

TPoint TkvCustomOrbit3D::GetSmallCircleCenter(int32_t AIndex) const {
  const TPoint C = GetCenter();
  const int32_t R = GetBigRadius();
  switch (AIndex) {
  case 0:
    return {C.X + R, C.Y};
  case 1:
    return {C.X, C.Y - R};
  case 2:
    return {C.X - R, C.Y};
  default:
    return {C.X, C.Y + R};
  }
}

void TkvCustomOrbit3D::Paint(TDC& DC) {
  const TPenSpec OldPen = DC.GetPen();
  const TBrushSpec OldBrush = DC.GetBrush();
  TPenSpec Pen;
  Pen.Width = 1;
  Pen.Color = FColor;
  DC.SetPen(Pen);
  DC.SetBrush(TBrushSpec::Clear());
  const TPoint C = GetCenter();
  const int32_t R = GetBigRadius(), S = FSmallRadius;
  DC.Ellipse(C.X - R, C.Y - R, C.X + R, C.Y + R);
  for (int32_t I = 0; I < 4; ++I) {
    const TPoint P = GetSmallCircleCenter(I);
    DC.Ellipse(P.X - S, P.Y - S, P.X + S, P.Y + S);
  }
  DC.SetPen(OldPen);
  DC.SetBrush(OldBrush);
}

// The small circles are tested first because they sit on the rim and overlap both the inside and
// the outside of the big one.
void TkvCustomOrbit3D::UpdateState(int32_t X, int32_t Y) {
  const Tkv3DStates Old = FCurrentState;
  const auto Inside = [X, Y](const TPoint& C, int64_t R) {
    const int64_t DX = X - C.X, DY = Y - C.Y;
    return DX * DX + DY * DY < R * R;
  };
  bool Hit = false;
  for (int32_t I = 0; I < 4 && !Hit; ++I)
    if (Inside(GetSmallCircleCenter(I), FSmallRadius)) {
      FCurrentState = I % 2 == 1 ? stateX : stateY;
      Hit = true;
    }
  if (!Hit) FCurrentState = Inside(GetCenter(), GetBigRadius()) ? stateXY : stateZ;
  if (FCurrentState != Old) CursorChanged();
}

void TkvCustomOrbit3D::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FCaptured = true;
  FMouseCoord = {X, Y};
  UpdateState(X, Y);
}

// During a capture the state is left alone, so a drag that wanders into another circle keeps its
// axis.
void TkvCustomOrbit3D::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  if (!FCaptured) {
    UpdateState(X, Y);
    return;
  }
  if (X == FMouseCoord.X && Y == FMouseCoord.Y) return;
  DoBeforeCustomRotate();
  // The step ends (and the view renders once) whatever the rotation did.
  TScopeExit After([this] { DoAfterCustomRotate(); });
  // FMouseCoord must still hold the previous point while DragRotate runs, as a roll takes its
  // direction from it.
  const TPoint From = FMouseCoord;
  DragRotate(X - From.X, Y - From.Y);
  FMouseCoord = {X, Y};
}

void TkvCustomOrbit3D::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FCaptured = false;
  UpdateState(X, Y);
}

void TkvCustomOrbit3D::DragRotate(int32_t ADeltaX, int32_t ADeltaY) {
  const TPoint C = GetCenter();
  switch (FCurrentState) {
  case stateX:
    RotateByPixels(0, ADeltaY);
    break;
  case stateY:
    RotateByPixels(1, ADeltaX);
    break;
  // With the centre at (400, 300), moving 5 pixels right gives -5 above the centre and +5 below
  // it; moving 5 down gives +5 on the left and -5 on the right.
  case stateZ:
    // Circling around the centre rolls the drawing one way.
    if (std::abs(ADeltaX) > std::abs(ADeltaY))
      RotateByPixels(2, ADeltaX * (FMouseCoord.Y >= C.Y ? 1 : -1));
    else
      RotateByPixels(2, ADeltaY * (FMouseCoord.X < C.X ? 1 : -1));
    break;
  case stateXY:
    RotateByPixels(0, ADeltaY);
    RotateByPixels(1, ADeltaX);
    break;
  }
}

// A zero step fires no events, so a purely vertical drag inside the big circle reports a turn
// about X alone.
void TkvCustomOrbit3D::RotateByPixels(int32_t AAxis, double APixels) {
  if (APixels == 0) return;
  const double Angle = APixels * FDegreesPerPixel;
  DoBeforeRotate(AAxis, Angle);
  TScopeExit After([this, AAxis, Angle] { DoAfterRotate(AAxis, Angle); });
  Rotate(AAxis, Angle);
}

void TkvCustomOrbit3D::DoAfterCustomRotate() {
  if (OnAfterCustomRotate) OnAfterCustomRotate(this);
}

void TkvCustomOrbit3D::DoAfterRotate(int32_t AAxis, double AAngle) {
  if (OnAfterRotate) OnAfterRotate(this, AAxis, AAngle);
}

void TkvCustomOrbit3D::DoBeforeCustomRotate() {
  if (OnBeforeCustomRotate) OnBeforeCustomRotate(this);
}

void TkvCustomOrbit3D::DoBeforeRotate(int32_t AAxis, double AAngle) {
  if (OnBeforeRotate) OnBeforeRotate(this, AAxis, AAngle);
}
