#pragma once
// What objects drawn over the drawing view receive from it: input in client device pixels, the
// paint of each frame and the view's notifications. No toolkit header: overlays stay testable
// without a window.
#include <cstdint>

#include "foundation/kvSet.h"
#include "platform/Types.h"

class TDC;
class TGraphic;
class TkvDrawingNavigator;

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TkvSet<TShiftStateItem>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

enum class TkvMouseAction : uint8_t { Down, Up, Move, Wheel };

struct TkvMouseInput {
  TMouseButton Button = mbLeft; // Down and Up; a double click is a Down with ssDouble
  TShiftState Shift;
  int32_t X = 0; // client device pixels
  int32_t Y = 0;
  int32_t WheelDelta = 0; // Wheel: 120 per notch away from the user
};

// Key codes are the classic virtual-key numbers (letters and digits are their ASCII codes).
enum : uint16_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_F1 = 0x70,
};

struct TkvKeyInput {
  uint16_t Key = 0; // 0 when the key has no code here
  TShiftState Shift;
};

// A client of the view answers true when it handled a call; the call then reaches no later
// client, and for Paint the view's own OnPaint does not fire. Clients may add or remove clients
// (themselves included) while being called.
class TkvNavigatorClient {
public:
  virtual ~TkvNavigatorClient() = default;
  // The frame has been painted; DC draws over it (exclusive-or included) before it is shown.
  virtual bool Paint(TDC& DC) { return false; }
  virtual bool ScaleChanged() { return false; }
  virtual bool PictureMoved() { return false; }
  // Previous is only compared with: it may have been freed already.
  virtual bool PictureChanged(TkvDrawingNavigator& Sender, const TGraphic* Previous) {
    return false;
  }
  // Moves arrive only while the application is active.
  virtual bool Mouse(TkvMouseAction Action, const TkvMouseInput& Input) { return false; }
  virtual bool MouseEnter() { return false; }
  virtual bool MouseLeave() { return false; }
  virtual bool Key(bool Down, const TkvKeyInput& Input) { return false; }
  virtual bool FocusIn() { return false; }
  virtual bool CursorChanged() { return false; }
};
