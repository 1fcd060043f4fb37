// The orbit control over the view: created hidden, painted before the clients, handed the mouse
// first while shown.
#include "app/kvDrawingNavigator.h"

#include "app/kvCursors.h"
#include "foundation/kvConstsEnums.h"

// --- TkvNaviOrbit3D ---

void TkvNaviOrbit3D::SetVisible(bool Value) {
  // The test runs before the base call below because it needs the old visibility: only a change
  // from shown to hidden marks the picture as changed, and hiding an orbit that is already hidden
  // does nothing.
  if (!Value && GetVisible() && FNavigator) FNavigator->Repaint();
  TkvOrbit3D::SetVisible(Value);
}

void TkvNaviOrbit3D::Rotate(int32_t AAxis, double AAngle) {
  if (FNavigator) FNavigator->Rotate(TkvAxes(AAxis), AAngle);
}

void TkvNaviOrbit3D::DoBeforeCustomRotate() {
  TkvOrbit3D::DoBeforeCustomRotate();
  // Holds the view's update lock until DoAfterCustomRotate, so the Rotate calls in between do not
  // render one by one. The two calls must stay paired, or the count never returns to zero and the
  // view stops rendering.
  if (FNavigator) FNavigator->BeginUpdate();
}

void TkvNaviOrbit3D::DoAfterCustomRotate() {
  if (FNavigator) FNavigator->EndUpdate();
  TkvOrbit3D::DoAfterCustomRotate();
}

void TkvNaviOrbit3D::Changed() {
  if (FNavigator) FNavigator->Invalidate();
}

void TkvNaviOrbit3D::CursorChanged() {
  if (FNavigator && GetVisible()) FNavigator->SetNavigatorCursor(GetCursor());
}

// --- The view's side ---

std::unique_ptr<TkvNaviOrbit3D> TkvDrawingNavigator::CreateOrbit3D() {
  auto O = std::make_unique<TkvNaviOrbit3D>(this);
  // The handlers add the orbit's own corner to turn its coordinates into the view's: with the
  // orbit at Left 100, an X of 20 arrives as 120.
  O->OnMouseDown = [this](TkvCustomOrbit3D* S, TMouseButton B, TShiftState Sh, int32_t X,
                          int32_t Y) { OrbitMouseDown(B, Sh, X + S->GetLeft(), Y + S->GetTop()); };
  O->OnMouseMove = [this](TkvCustomOrbit3D* S, TShiftState Sh, int32_t X, int32_t Y) {
    OrbitMouseMove(Sh, X + S->GetLeft(), Y + S->GetTop());
  };
  O->OnMouseUp = [this](TkvCustomOrbit3D* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    OrbitMouseUp(B, Sh, X + S->GetLeft(), Y + S->GetTop());
  };
  O->SetAutoTarget(FOrbitAutoTarget);
  return O;
}

void TkvDrawingNavigator::OrbitMouseDown(TMouseButton Button, TShiftState Shift, int32_t X,
                                         int32_t Y) {
  // A left press stays with the orbit. OrbitMouseUp makes the same test, so each press passed to
  // the view is followed by its release.
  if (Button != mbLeft) MouseDown(Button, Shift, X, Y);
}

void TkvDrawingNavigator::OrbitMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!(Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle) &&
        !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)))
    MouseMove(Shift, X, Y);
}

void TkvDrawingNavigator::OrbitMouseUp(TMouseButton Button, TShiftState Shift, int32_t X,
                                       int32_t Y) {
  if (Button != mbLeft) MouseUp(Button, Shift, X, Y);
}

void TkvDrawingNavigator::SetNavigatorCursor(int32_t ASlot) {
  setCursor(GetNavigatorCursor(ASlot));
}
