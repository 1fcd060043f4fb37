// Input of the view control: mouse, wheel, keys, context menu, the rubber band of the zoom
// window, focus and the two scroll bars. Qt's events are converted to client device pixels once,
// here, and no exception leaves a Qt handler.
#include "app/kvDrawingNavigator.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include "app/kvCursors.h"
#include "app/kvGuarded.h"
#include "app/kvRectangle.h"
#include "app/kvTools.h"
#include "app/kvToolsViewHelpers.h"
#include "app/kvViewGeometry.h"
#include "platform/DC.h"
#include "platform/ScopeExit.h"

namespace {

// Turns Qt's input into pans, zooms, menus and scroll bar positions. A mouse or wheel event is
// converted to device pixels and a shift state, offered to the clients and the assigned handlers,
// and then acted on by the view itself; a shown orbit takes presses, moves and releases instead. A
// press picks a mode (pan, zoom band or zoom by moving), the moves carry it out and the release
// ends it. The scroll bars work both ways: the picture rectangle sets their ranges and values, and
// their actions move the picture.
constexpr int32_t WheelDelta = 120;
// Kept apart from 0, because KeyDown reports 0 as handled, while this code falls to its default
// branch and the key goes on to the base class.
constexpr uint16_t NoKeyCode = 0xFF;

bool ToMouseButton(Qt::MouseButton B, TMouseButton& Out) {
  switch (B) {
  case Qt::LeftButton:
    Out = mbLeft;
    return true;
  case Qt::RightButton:
    Out = mbRight;
    return true;
  case Qt::MiddleButton:
    Out = mbMiddle;
    return true;
  default:
    return false;
  }
}

uint16_t ToVirtualKey(const QKeyEvent* E) {
  const int K = E->key();
  const bool Keypad = E->modifiers().testFlag(Qt::KeypadModifier);
  if (K == 0) return 0;
  // For letters and main-row digits Qt's codes equal the virtual key codes. Keypad digits are kept
  // out and end as NoKeyCode.
  if ((K >= Qt::Key_A && K <= Qt::Key_Z) || (K >= Qt::Key_0 && K <= Qt::Key_9 && !Keypad))
    return uint16_t(K);
  // Both ranges are contiguous, so an offset is enough: F5 becomes VK_F1 + 4.
  if (K >= Qt::Key_F1 && K <= Qt::Key_F24) return uint16_t(VK_F1 + (K - Qt::Key_F1));
  switch (K) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  // KeyDown zooms on VK_ADD and VK_SUBTRACT, so only the keypad's plus and minus zoom, not those
  // of the main row.
  case Qt::Key_Plus:
    return Keypad ? uint16_t(VK_ADD) : NoKeyCode;
  case Qt::Key_Minus:
    return Keypad ? uint16_t(VK_SUBTRACT) : NoKeyCode;
  default:
    return NoKeyCode;
  }
}

} // namespace

// --- Conversions at the event edge ---

TPoint TkvDrawingNavigator::DevicePoint(const QPointF& P) const {
  // Qt gives logical pixels. At a ratio of 1.5 the point (100, 40) becomes (150, 60).
  const double R = GetDevicePixelRatio();
  return {RoundToInt(P.x() * R), RoundToInt(P.y() * R)};
}

TShiftState TkvDrawingNavigator::ShiftOf(const QInputEvent* Event) const {
  TShiftState S;
  // The keypad flag marks where a key sits, not a key held.
  const Qt::KeyboardModifiers M = Event->modifiers();
  if (M.testFlag(Qt::ShiftModifier)) S.Include(ssShift);
  if (M.testFlag(Qt::ControlModifier)) S.Include(ssCtrl);
  if (M.testFlag(Qt::AltModifier)) S.Include(ssAlt);
  // Key events carry no buttons and skip this part. In a press the pressed button is already among
  // them; in a release the released one is gone.
  if (const auto* P = dynamic_cast<const QSinglePointEvent*>(Event)) {
    const Qt::MouseButtons B = P->buttons();
    if (B.testFlag(Qt::LeftButton)) S.Include(ssLeft);
    if (B.testFlag(Qt::RightButton)) S.Include(ssRight);
    if (B.testFlag(Qt::MiddleButton)) S.Include(ssMiddle);
  }
  return S;
}

int32_t TkvDrawingNavigator::ScrollBarThickness() const {
  return RoundToInt(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) *
                    GetDevicePixelRatio());
}

bool TkvDrawingNavigator::event(QEvent* Event) {
  // Must come before the dispatch: when WaitForDraw takes the event, none of the handlers below
  // runs for it now.
  if (IsBusy() && WaitForDraw(Event)) return true;
  if (Event->type() == QEvent::CursorChange)
    Guarded([&] { BroadcastToClients([](TkvNavigatorClient& C) { return C.CursorChanged(); }); });
  return TkvCustomControl::event(Event);
}

// --- Mouse ---

void TkvDrawingNavigator::HandleMousePress(QMouseEvent* Event, bool ADouble) {
  TMouseButton Button;
  // Other buttons, such as back and forward, reach neither the clients nor the view.
  if (!ToMouseButton(Event->button(), Button)) return;
  Event->accept();
  const TPoint P = DevicePoint(Event->position());
  TShiftState Shift = ShiftOf(Event);
  if (ADouble) Shift.Include(ssDouble);
  if (IsOrbitShown()) {
    // The orbit lies over the view: it takes the mouse first.
    Guarded([&] {
      // The orbit expects positions relative to its own corner, hence the subtraction.
      FOrbit3D->MouseDown(Button, Shift, P.X - FOrbit3D->GetLeft(), P.Y - FOrbit3D->GetTop());
    });
    return;
  }
  Guarded([&] {
    const TkvMouseInput In{Button, Shift, P.X, P.Y, 0};
    // The order counts: clients hear of the press first, then the view takes the focus, then
    // OnMouseDown runs, and the view's own modes start last.
    BroadcastToClients([&In](TkvNavigatorClient& C) { return C.Mouse(TkvMouseAction::Down, In); });
    if (Button == mbLeft && focusPolicy() != Qt::NoFocus && !hasFocus())
      setFocus(Qt::MouseFocusReason);
    if (OnMouseDown) OnMouseDown(this, Button, Shift, P.X, P.Y);
    MouseDown(Button, Shift, P.X, P.Y);
  });
}

void TkvDrawingNavigator::mousePressEvent(QMouseEvent* Event) {
  HandleMousePress(Event, false);
}

void TkvDrawingNavigator::mouseDoubleClickEvent(QMouseEvent* Event) {
  HandleMousePress(Event, true);
}

void TkvDrawingNavigator::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Used until the release: as the centre for zooming by moves, and to tell a click from a drag.
  FMouseDownPt = {X, Y};
  FClipMenuShown = false;
  if (Button == mbRight && FClipRectPopupMenu && FRectangle->GetActive() &&
      !FRectangle->IsEmpty()) {
    const TRect R = FRectangle->GetRect();
    // Half-open as usual for rectangles: a press exactly on the right or bottom edge is outside.
    const bool Inside = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
    if (Inside || FRectangle->GetCapture()) {
      const double Ratio = GetDevicePixelRatio();
      // Tells mouseReleaseEvent that this right click has had its menu, so the ordinary one does
      // not follow.
      FClipMenuShown = true;
      // Qt places menus in logical pixels, so the device position is divided back: 300 at a ratio
      // of 2 becomes 150.
      FClipRectPopupMenu->popup(mapToGlobal(QPoint(RoundToInt(X / Ratio), RoundToInt(Y / Ratio))));
      EndMoveByMouse();
      return;
    }
  }
  // A press on the system icons is theirs.
  const bool OnIcons = FSysMenuIcons && FSysMenuIcons->PointInIcons({X, Y});
  if (Button == mbLeft && !IsOrbitShown() && !OnIcons) {
    if (FRectZooming) {
      // A press while the band is open moves its free corner and keeps the anchor.
      if (FRectZoomingProcess)
        UpdateZoomingRect(X, Y);
      else {
        // Nothing is drawn before the first move.
        FRectZoomingProcess = true;
        FZoomingRectShown = false;
        FZoomingRect = {X, Y, X, Y};
      }
    } else if (FMouseScaling) {
      FMouseMoveZoomingProcess = true;
      // Zooming follows the moves from here, not from an older position.
      FMouseMovePrevPoint = {X, Y};
    }
  }
  // Returns before a pan can begin, as the view has just been fitted.
  if (Button == mbMiddle && Shift.Contains(ssMiddle) && Shift.Contains(ssDouble)) {
    FitToSizeAndNotify();
    return;
  }
  if (Button == mbRight || Button == mbMiddle) {
    // Runs the left button's branch for the same point. The recursion ends after one level, since
    // mbLeft does not enter this block.
    if (FRectangle->GetActive()) MouseDown(mbLeft, {}, X, Y);
    BeginMoveByMouse(X, Y);
  }
}

void TkvDrawingNavigator::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  const TPoint P = DevicePoint(Event->position());
  const TShiftState Shift = ShiftOf(Event);
  if (IsOrbitShown()) {
    Guarded(
        [&] { FOrbit3D->MouseMove(Shift, P.X - FOrbit3D->GetLeft(), P.Y - FOrbit3D->GetTop()); });
    return;
  }
  Guarded([&] {
    // While the application counts as inactive, clients are not told of moves; OnMouseMove below
    // still is.
    if (FAppActive) {
      const TkvMouseInput In{mbLeft, Shift, P.X, P.Y, 0};
      BroadcastToClients(
          [&In](TkvNavigatorClient& C) { return C.Mouse(TkvMouseAction::Move, In); });
    }
    if (FBlockFocusUpdate) return;
    if (OnMouseMove) OnMouseMove(this, Shift, P.X, P.Y);
    MouseMove(Shift, P.X, P.Y);
    // Comes after MouseMove, which does nothing while the flag is off. The first move over a
    // focused view thus only sets the flag, and the next one acts.
    if (hasFocus() && !FAppActive) FAppActive = true;
    if (FAutoFocus && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus && FAppActive &&
        !hasFocus())
      setFocus(Qt::MouseFocusReason);
  });
}

void TkvDrawingNavigator::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!FAppActive) return;
  const bool Dragging = Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
  // Ends a pan whose release never arrived: the first move without the right or middle button held
  // stops it.
  if (FMoveByMouse && !Dragging)
    EndMoveByMouse();
  else if (FMoveByMouse) {
    setCursor(GetNavigatorCursor(crHandFlat));
    // Each move pans by the step since the previous one: from (100, 50) to (110, 45) the picture
    // shifts by (10, -5).
    const TPoint Prev = FMouseMovePrevPoint;
    FMouseMovePrevPoint = {X, Y};
    MovePictureRect(X - Prev.X, Y - Prev.Y);
  } else if (FRectZoomingProcess)
    UpdateZoomingRect(X, Y);
  else if (FMouseMoveZoomingProcess && FZoomChangeByMouseMove != 0) {
    // Only the direction counts, not the distance. With a change of 2, a move down scales by 2 and
    // a move up by 0.5, both about the point of the press.
    if (Y > FMouseMovePrevPoint.Y)
      AlterScale(FZoomChangeByMouseMove, false, FMouseDownPt);
    else if (Y < FMouseMovePrevPoint.Y)
      AlterScale(1 / double(FZoomChangeByMouseMove), false, FMouseDownPt);
    FMouseMovePrevPoint.Y = Y;
  }
}

void TkvDrawingNavigator::mouseReleaseEvent(QMouseEvent* Event) {
  TMouseButton Button;
  if (!ToMouseButton(Event->button(), Button)) return;
  Event->accept();
  const TPoint P = DevicePoint(Event->position());
  const TShiftState Shift = ShiftOf(Event);
  if (IsOrbitShown()) {
    Guarded([&] {
      FOrbit3D->MouseUp(Button, Shift, P.X - FOrbit3D->GetLeft(), P.Y - FOrbit3D->GetTop());
    });
    return;
  }
  Guarded([&] {
    const TkvMouseInput In{Button, Shift, P.X, P.Y, 0};
    BroadcastToClients([&In](TkvNavigatorClient& C) { return C.Mouse(TkvMouseAction::Up, In); });
    if (OnMouseUp) OnMouseUp(this, Button, Shift, P.X, P.Y);
    // Has to run before the menu check, so that the pan begun by the right press is over when a
    // menu opens.
    MouseUp(Button, Shift, P.X, P.Y);
    // The menu of a right click comes with the release, as where the press would open it a
    // drag could not pan.
    if (Button == mbRight && P == FMouseDownPt && !FClipMenuShown) ContextMenu(P, false);
  });
}

void TkvDrawingNavigator::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!FRectangle->GetActive() && !IsOrbitShown()) {
    if (FRectZoomingProcess) {
      // Cleared before ZoomRect, so that whatever the zoom sets off finds no open band.
      FRectZoomingProcess = false;
      update();
      ZoomRect(ToF2DRect(FZoomingRect), FPictureRect2D);
    }
    // A drag with the right or middle button saves the view once, at its end. A click without
    // movement saves nothing.
    if (TPoint{X, Y} != FMouseDownPt && (Button == mbRight || Button == mbMiddle))
      SaveView(nullptr);
  }
  // Zooming by moving ends with the release, also over the clip rectangle.
  FMouseMoveZoomingProcess = false;
  EndMoveByMouse();
}

void TkvDrawingNavigator::BeginMoveByMouse(int32_t X, int32_t Y) {
  // With dragging disabled no pan starts, and the cursor stays as it is.
  if (!FMouseDragging) return;
  FMoveByMouse = true;
  FMouseMovePrevPoint = {X, Y};
  setCursor(GetNavigatorCursor(crHandFlat));
}

void TkvDrawingNavigator::EndMoveByMouse() {
  // Without a pan this returns at once, so callers may use it freely and the cursor is left alone.
  if (!FMoveByMouse) return;
  FMoveByMouse = false;
  setCursor(GetNavigatorCursor(IsOrbitShown() ? FOrbit3D->GetCursor() : int(crCross)));
}

// Unlike EndMoveByMouse this does not touch the cursor, and an open zoom band stays open.
void TkvDrawingNavigator::ResetMouseModes() {
  FMouseMoveZoomingProcess = false;
  FMoveByMouse = false;
}

void TkvDrawingNavigator::enterEvent(QEnterEvent*) {
  Guarded([&] { BroadcastToClients([](TkvNavigatorClient& C) { return C.MouseEnter(); }); });
}

void TkvDrawingNavigator::leaveEvent(QEvent*) {
  Guarded([&] {
    BroadcastToClients([](TkvNavigatorClient& C) { return C.MouseLeave(); });
    ResetMouseModes();
  });
}

void TkvDrawingNavigator::focusInEvent(QFocusEvent* Event) {
  TkvCustomControl::focusInEvent(Event);
  Guarded([&] { BroadcastToClients([](TkvNavigatorClient& C) { return C.FocusIn(); }); });
}

// --- Rubber band ---

void TkvDrawingNavigator::UpdateZoomingRect(int32_t X, int32_t Y) {
  if (!FRectZoomingProcess) return;
  const TRect A = GetAvailableClientRect();
  // A position outside the available area is ignored rather than clamped, so the free corner stays
  // at the last point that was inside.
  if (X >= A.Left && X < A.Right && Y >= A.Top && Y < A.Bottom) {
    FZoomingRect.Right = X;
    FZoomingRect.Bottom = Y;
  }
  // Set even when the corner did not change; until the first move after the press it stays false.
  FZoomingRectShown = true;
  update();
}

void TkvDrawingNavigator::DrawZoomingRect(TDC& DC) const {
  // With this mode and a black pen each drawn pixel inverts what lies below, so the band shows on
  // light and dark drawings alike. All settings changed here are put back at the end, because the
  // DC belongs to the caller.
  const TRop2 Rop = DC.SetROP2(R2_NOTXORPEN);
  const TBkMode Bk = DC.SetBkMode(TRANSPARENT);
  const TPenSpec Pen = DC.GetPen();
  const TBrushSpec Brush = DC.GetBrush();
  const bool Antialias = DC.GetAntialias();
  DC.SetAntialias(false);
  DC.SetPen({PS_DOT, 1, clBlack, {}});
  DC.SetBrush(TBrushSpec::Clear());
  const TRect& R = FZoomingRect;
  // The band may be dragged in any direction, so its corners are sorted first: an anchor of (200,
  // 200) and a free corner of (100, 150) give 100, 150, 200, 200.
  DC.Rectangle(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
               std::max(R.Top, R.Bottom));
  DC.SetAntialias(Antialias);
  DC.SetBrush(Brush);
  DC.SetPen(Pen);
  DC.SetBkMode(Bk);
  DC.SetROP2(Rop);
}

// --- Wheel ---

void TkvDrawingNavigator::wheelEvent(QWheelEvent* Event) {
  // Some platforms turn Shift with the wheel into a horizontal delta.
  const QPoint Angle = Event->angleDelta();
  const int32_t Delta = Angle.y() != 0 ? Angle.y() : Angle.x();
  const TPoint P = DevicePoint(Event->position());
  const TShiftState Shift = ShiftOf(Event);
  // Stays false if an exception ends the guarded block early, and the event is then left
  // unaccepted.
  bool Handled = false;
  Guarded([&] {
    const TkvMouseInput In{mbLeft, Shift, P.X, P.Y, Delta};
    BroadcastToClients([&In](TkvNavigatorClient& C) { return C.Mouse(TkvMouseAction::Wheel, In); });
    Handled = MouseWheel(Shift, Delta, P);
  });
  Event->setAccepted(Handled);
}

bool TkvDrawingNavigator::MouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) {
  // Unless each step is to be drawn, all steps of one event are bracketed by BeginUpdate and
  // EndUpdate. The catch block keeps the two paired when a handler throws.
  const bool Bracket = !FDrawOnEveryMouseWheel;
  if (Bracket) BeginUpdate();
  bool Handled = false;
  try {
    // Fine wheels send parts of a notch, which add up here across events. Three deltas of 50 make
    // 150: one step up, with 30 kept for later. A delta of -250 from zero makes two steps down and
    // keeps -10.
    FWheelAccumulator += Delta;
    while (std::abs(FWheelAccumulator) >= WheelDelta) {
      const bool Down = FWheelAccumulator < 0;
      FWheelAccumulator = std::abs(FWheelAccumulator) - WheelDelta;
      if (Down && FWheelAccumulator != 0) FWheelAccumulator = -FWheelAccumulator;
      // The step stands before the || so that it runs even when an earlier one was already
      // handled.
      Handled =
          (Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos)) || Handled;
    }
  } catch (...) {
    if (Bracket) EndUpdate();
    throw;
  }
  if (Bracket) EndUpdate();
  return Handled;
}

namespace {

// The wheel's factor by the exact shift state; 0 for no zoom.
double WheelFactor(TShiftState Shift, bool ScalingOnMouseWheel, double ZoomChange, bool Up) {
  // The states are compared as a whole, so Shift with Ctrl matches nothing and does not zoom. The
  // plain wheel zooms only if ScalingOnMouseWheel is set; Shift or a held left button zooms
  // regardless.
  if (Shift == TShiftState{ssShift} || (Shift.Empty() && ScalingOnMouseWheel) ||
      Shift == TShiftState{ssLeft})
    return ZoomChange;
  // Ctrl gives fine steps of one percent, independent of the configured change.
  if (Shift == TShiftState{ssCtrl}) return Up ? 1.01 : 0.99;
  return 0;
}

} // namespace

bool TkvDrawingNavigator::WheelStep(bool AUp, TShiftState Shift, TPoint MousePos) {
  bool Handled = false;
  const TkvMouseWheelUpDownEvent& Event = AUp ? OnMouseWheelUp : OnMouseWheelDown;
  if (Event) Event(this, Shift, MousePos, Handled);
  // A handler that took the step, or a zoom already under way, keeps the view from scaling.
  if (Handled || FState.Contains(dnsZooming)) return Handled;
  const double F =
      WheelFactor(Shift, FScalingOnMouseWheel, AUp ? FZoomInChange : FZoomOutChange, AUp);
  // A factor of 0 means that no zoom is bound to this shift state; the step then counts as
  // unhandled and AlterScale is not called.
  return F != 0 && AlterScale(F, false, MousePos);
}

bool TkvDrawingNavigator::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return WheelStep(false, Shift, MousePos);
}

bool TkvDrawingNavigator::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return WheelStep(true, Shift, MousePos);
}

// --- Keys ---

void TkvDrawingNavigator::keyPressEvent(QKeyEvent* Event) {
  const TkvKeyInput In{ToVirtualKey(Event), ShiftOf(Event)};
  bool Handled = false;
  Guarded([&] {
    BroadcastToClients([&In](TkvNavigatorClient& C) { return C.Key(true, In); });
    // Combinations with Shift, Ctrl or Alt go to the clients but never to the view's own keys, so
    // they also reach the base class below.
    if (!In.Shift.Contains(ssShift) && !In.Shift.Contains(ssCtrl) && !In.Shift.Contains(ssAlt))
      Handled = KeyDown(In.Key, In.Shift);
  });
  if (Handled)
    Event->accept();
  else
    TkvCustomControl::keyPressEvent(Event);
}

void TkvDrawingNavigator::keyReleaseEvent(QKeyEvent* Event) {
  const TkvKeyInput In{ToVirtualKey(Event), ShiftOf(Event)};
  // The view has no action of its own on release: clients are told, and the base class gets the
  // event in any case.
  Guarded([&] { BroadcastToClients([&In](TkvNavigatorClient& C) { return C.Key(false, In); }); });
  TkvCustomControl::keyReleaseEvent(Event);
}

bool TkvDrawingNavigator::KeyDown(uint16_t Key, TShiftState Shift) {
  // The arrow keys move by the same steps as the scroll bars, so UpdateScrollRanges decides their
  // size too.
  const double HSmall = FHorzScrollBar->singleStep(), VSmall = FVertScrollBar->singleStep();
  switch (Key) {
  case 0:
    return true;
  case VK_LEFT:
    // The picture moves against the arrow: to look further left, it is shifted right.
    MovePictureRect2D(HSmall, 0);
    return true;
  case VK_RIGHT:
    MovePictureRect2D(-HSmall, 0);
    return true;
  case VK_UP:
    MovePictureRect2D(0, VSmall);
    return true;
  case VK_DOWN:
    MovePictureRect2D(0, -VSmall);
    return true;
  case VK_HOME:
    // Brings the picture's top left corner to the client's origin: with Left -300 and Top -200 it
    // shifts by (300, 200).
    MovePictureRect2D(-FPictureRect2D.Left, -FPictureRect2D.Top);
    return true;
  case VK_END:
    // The counterpart of Home: the picture's bottom right corner lands on that of the client area.
    MovePictureRect2D(ClientWidth() - FPictureRect2D.Right, ClientHeight() - FPictureRect2D.Bottom);
    return true;
  case VK_ADD:
    AlterScale(2.0, false, Center());
    return true;
  case VK_SUBTRACT:
    AlterScale(0.5, false, Center());
    return true;
  case VK_PRIOR:
    MovePictureRect2D(0, FVertScrollBar->pageStep());
    return true;
  case VK_NEXT:
    MovePictureRect2D(0, -FVertScrollBar->pageStep());
    return true;
  default:
    return false;
  }
}

// --- Context menu ---

void TkvDrawingNavigator::contextMenuEvent(QContextMenuEvent* Event) {
  // A mouse's menu opens on the right button's release (see mouseReleaseEvent).
  if (Event->reason() == QContextMenuEvent::Mouse) {
    // Accepted without opening anything, so that the event does not travel on to the parent.
    Event->accept();
    return;
  }
  bool Handled = false;
  Guarded([&] { Handled = ContextMenu({-1, -1}, true); });
  Event->setAccepted(Handled);
}

bool TkvDrawingNavigator::ContextMenu(TPoint P, bool AFromKeyboard) {
  // A right button released outside the client area opens no menu. The keyboard's (-1, -1) is
  // exempt from this test.
  if (!AFromKeyboard && (P.X < 0 || P.Y < 0 || P.X >= ClientWidth() || P.Y >= ClientHeight()))
    return false;
  bool Handled = false;
  // The handler comes before FPopupMenu and can suppress it by setting Handled. For the keyboard
  // it receives (-1, -1) as the position.
  if (OnContextPopup) OnContextPopup(this, P, Handled);
  if (Handled) return true;
  if (!FPopupMenu) return false;
  if (AFromKeyboard) P = {0, 0};
  if (P == FMouseDownPt) {
    const double R = GetDevicePixelRatio();
    FPopupMenu->popup(mapToGlobal(QPoint(RoundToInt(P.X / R), RoundToInt(P.Y / R))));
  }
  return true;
}

// --- Scroll bars ---

void TkvDrawingNavigator::UpdateScrollBars() {
  if (FState.Contains(dnsSclollChanging)) return;
  // Changing the bars can lead back here or into Scroll; both return at once while this flag is
  // set. The scope guard clears it on an exception as well.
  FState.Include(dnsSclollChanging);
  TScopeExit Guard([this] { FState.Exclude(dnsSclollChanging); });
  const int32_t CW = ClientWidth(), CH = ClientHeight();
  // In 64 bits: a picture panned far away spans more than the 32-bit range with the client.
  const TRect PR = GetPictureRect();
  // The bars span the client area together with the picture. For a client width of 800 and a
  // picture from -200 to 1000 that is 1200, so the horizontal bar shows; a picture wholly inside
  // the client needs none.
  const TScrollUnion U{std::min<int64_t>(0, PR.Left), std::min<int64_t>(0, PR.Top),
                       std::max<int64_t>(CW, PR.Right), std::max<int64_t>(CH, PR.Bottom)};
  const bool ShowH = CW < U.Right - U.Left && !Empty() && FHorzScrollBarVisibility;
  const bool ShowV = CH < U.Bottom - U.Top && !Empty() && FVertScrollBarVisibility;
  const int32_t Thick = ScrollBarThickness();
  // A visible bar shortens the other by its thickness, which keeps the corner free where they
  // would overlap.
  const int32_t HT = ShowH ? Thick : 0, VT = ShowV ? Thick : 0;
  const double R = GetDevicePixelRatio();
  const auto Logical = [R](int32_t V) { return RoundToInt(V / R); };
  FHorzScrollBar->setGeometry(0, Logical(CH - HT), Logical(CW - VT), Logical(Thick));
  FVertScrollBar->setGeometry(Logical(CW - VT), 0, Logical(Thick), Logical(CH - HT));
  FHorzScrollBar->setVisible(ShowH);
  FVertScrollBar->setVisible(ShowV);
  // Ranges go first, because a QScrollBar clamps a new value to the range it has at that moment.
  UpdateScrollRanges(U);
  UpdateScrollPositions(U);
  // During a move or while a view is being set nothing is saved here; for a drag MouseUp does it
  // at the end.
  if (!FState.Contains(dnsMoving) && !FState.Contains(dnsSetView)) SaveView(nullptr);
}

void TkvDrawingNavigator::UpdateScrollRanges(const TScrollUnion& U) {
  const TRect A = GetAvailableClientRect();
  const auto Apply = [this](QScrollBar* Bar, int32_t Client, int64_t Low, int64_t High,
                            int32_t Avail) {
    // X is minus the hidden length. A client of 800 and a span from -200 to 1000 give -400, hence
    // a range of 0 to 400. Lengths beyond FMaxDim are capped to it.
    double X = double(Client) + Low - High;
    if (std::fabs(X) > FMaxDim) X = -FMaxDim;
    const int32_t Max = std::min(RoundToInt(-X), FMaxDim);
    // A page is the available length less 48, so some of the old view stays visible. The lower
    // bound of 48 also keeps the single step at 1 or more: 848 gives a page of 800 and a step of
    // 16.
    const int32_t Large = std::clamp(Avail - 48, 48, 32767);
    // Without the blocker the changed range could send signals to the bar's listeners, although no
    // user scrolled.
    QSignalBlocker Block(Bar);
    Bar->setRange(0, std::max(Max, 0));
    Bar->setPageStep(Large);
    Bar->setSingleStep(Large / 48);
  };
  Apply(FHorzScrollBar, ClientWidth(), U.Left, U.Right, A.Width());
  Apply(FVertScrollBar, ClientHeight(), U.Top, U.Bottom, A.Height());
}

void TkvDrawingNavigator::UpdateScrollPositions(const TScrollUnion& U) {
  QSignalBlocker BlockH(FHorzScrollBar), BlockV(FVertScrollBar);
  // Low ends of the span are at most 0, so the value is never negative: a picture starting at -200
  // puts the bar at 200. The cap is applied in 64 bits, before the cast narrows the value.
  FHorzScrollBar->setValue(int32_t(std::min<int64_t>(-U.Left, FMaxDim)));
  FVertScrollBar->setValue(int32_t(std::min<int64_t>(-U.Top, FMaxDim)));
}

void TkvDrawingNavigator::ScrollBarAction(bool AHorizontal, int AAction) {
  // A scroll is a pan: as any input, it waits for a draw (and ends the view's own).
  RunWhenIdle([this, AHorizontal, AAction] { Scroll(AHorizontal, AAction); },
              TkvWhileDrawing::StopViewAndWait);
}

void TkvDrawingNavigator::Scroll(bool AHorizontal, int AAction) {
  // Ignores actions that arrive while the bars are being updated or the picture is already moving.
  if (FState.Contains(dnsSclollChanging) || FState.Contains(dnsMoving)) return;
  QScrollBar* Bar = AHorizontal ? FHorzScrollBar : FVertScrollBar;
  const int32_t Small = Bar->singleStep();
  const auto Move = [&](double D) {
    if (AHorizontal)
      MovePictureRect2D(D, 0);
    else
      MovePictureRect2D(0, D);
  };
  switch (AAction) {
  case QAbstractSlider::SliderNoAction:
    break;
  case QAbstractSlider::SliderSingleStepSub:
    // As with the arrow keys, the picture moves against the bar: a step back shifts it right or
    // down.
    Move(Small);
    break;
  case QAbstractSlider::SliderSingleStepAdd:
    Move(-Small);
    break;
  default:
    // Page steps, jumps and dragging all end here. Qt has already set the slider position but not
    // yet the value, so the picture is moved to minus that position: with Left at -200 and the
    // slider at 300 the shift is -100, which puts Left at -300.
    Move(-Bar->sliderPosition() - (AHorizontal ? FPictureRect2D.Left : FPictureRect2D.Top));
    break;
  }
}

// --- Size and display ---

void TkvDrawingNavigator::resizeEvent(QResizeEvent* Event) {
  TkvCustomControl::resizeEvent(Event);
  // The orbit covers the whole client area and has to follow its size.
  if (FOrbit3D) FOrbit3D->SetBounds(0, 0, ClientWidth(), ClientHeight());
  // A fitted view stays fitted (and centred) in the new size.
  Guarded([&] {
    if (FFitted && !Empty())
      FitToSize();
    else
      UpdateScrollBars();
  });
}

void TkvDrawingNavigator::showEvent(QShowEvent* Event) {
  TkvCustomControl::showEvent(Event);
  QWindow* W = window()->windowHandle();
  // The native window may not exist before the first show, so the connections are made here. The
  // flag keeps later shows from connecting again.
  if (!W || FScreenHooked) return;
  FScreenHooked = true;
  // Another screen may have a different pixel ratio, so the buffer is rebuilt. With this as
  // context, Qt drops the connection when the control is destroyed.
  connect(W, &QWindow::screenChanged, this, [this](QScreen*) { RecreateBuffer(); });
  if (QScreen* S = W->screen())
    connect(S, &QScreen::geometryChanged, this, [this](const QRect&) { RecreateBuffer(); });
}
