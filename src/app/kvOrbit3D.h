#pragma once
// The 3D orbit control: a big circle with four small ones laid over the whole view while the user
// turns a 3D drawing. Where the left button goes down decides how a drag turns it: about the
// screen's X axis (top and bottom circles), its Y axis (left and right), freely about both
// (inside the big circle) or about Z (outside, a roll). It has no window of its own: the view
// paints it and hands it the mouse. No toolkit header here.
#include <cstdint>
#include <functional>

#include "app/kvNavigatorClient.h"
#include "platform/Types.h"

class TDC;

enum Tkv3DStates : uint8_t { stateX, stateY, stateZ, stateXY };

class TkvCustomOrbit3D;
// AAxis: 0 X, 1 Y, 2 Z; AAngle in degrees.
using TRotateEvent = std::function<void(TkvCustomOrbit3D* Sender, int32_t AAxis, double AAngle)>;
using TOrbitNotifyEvent = std::function<void(TkvCustomOrbit3D* Sender)>;
using TOrbitMouseEvent = std::function<void(TkvCustomOrbit3D* Sender, TMouseButton Button,
                                            TShiftState Shift, int32_t X, int32_t Y)>;
using TOrbitMouseMoveEvent =
    std::function<void(TkvCustomOrbit3D* Sender, TShiftState Shift, int32_t X, int32_t Y)>;

class TkvCustomOrbit3D {
public:
  TkvCustomOrbit3D();
  virtual ~TkvCustomOrbit3D();
  TkvCustomOrbit3D(const TkvCustomOrbit3D&) = delete;
  TkvCustomOrbit3D& operator=(const TkvCustomOrbit3D&) = delete;

  // The area it covers (the view's client area), in pixels.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  int32_t GetLeft() const { return FLeft; }
  int32_t GetTop() const { return FTop; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  bool GetVisible() const { return FVisible; }
  virtual void SetVisible(bool Value);

  bool GetAlignToClientRect() const { return FAlignToClientRect; }
  void SetAlignToClientRect(bool Value);
  // With AlignToClientRect: a - a div 4, a being half the smaller side.
  int32_t GetBigRadius() const;
  void SetBigRadius(int32_t Value);
  int32_t GetSmallRadius() const { return FSmallRadius; }
  void SetSmallRadius(int32_t Value);
  TPoint GetCenter() const;
  // 0 right, 1 top, 2 left, 3 bottom.
  TPoint GetSmallCircleCenter(int32_t AIndex) const;
  Tkv3DStates GetCurrentState() const { return FCurrentState; }
  double GetDegreesPerPixel() const { return FDegreesPerPixel; }
  void SetDegreesPerPixel(double Value) { FDegreesPerPixel = Value; }
  bool GetAutoTarget() const { return FAutoTarget; }
  void SetAutoTarget(bool Value) { FAutoTarget = Value; }
  // $8CEB44: red 68, green 235, blue 140 (red in the low byte).
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  // The cursor slot of the state: 1 X, 2 Y, 3 Z, 4 XY.
  int32_t GetCursor() const { return int32_t(FCurrentState) + 1; }
  bool GetCaptured() const { return FCaptured; }

  // Draws the circles in a one-pixel pen of Color, nothing filled.
  virtual void Paint(TDC& DC);
  // Picks the state under (X, Y) and the cursor with it.
  void UpdateState(int32_t X, int32_t Y);

  // Mouse input in the orbit's own pixels.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

  TRotateEvent OnBeforeRotate, OnAfterRotate;
  TOrbitNotifyEvent OnBeforeCustomRotate, OnAfterCustomRotate;
  TOrbitMouseEvent OnMouseDown, OnMouseUp;
  TOrbitMouseMoveEvent OnMouseMove;

protected:
  virtual void DragRotate(int32_t ADeltaX, int32_t ADeltaY);
  virtual void Rotate(int32_t AAxis, double AAngle) = 0;
  virtual void DoAfterCustomRotate();
  virtual void DoAfterRotate(int32_t AAxis, double AAngle);
  virtual void DoBeforeCustomRotate();
  virtual void DoBeforeRotate(int32_t AAxis, double AAngle);
  virtual void RotateByPixels(int32_t AAxis, double APixels);
  // Something drawn changed.
  virtual void Changed() {}
  // The cursor slot changed.
  virtual void CursorChanged() {}

private:
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = false;
  bool FAlignToClientRect = true;
  int32_t FBigRadius = 100;
  int32_t FSmallRadius = 10;
  TPoint FCenter{0, 0};
  Tkv3DStates FCurrentState = stateX;
  double FDegreesPerPixel = 1.0;
  TPoint FMouseCoord{0, 0};
  bool FAutoTarget = true;
  TColor FColor = 0x8CEB44;
  bool FCaptured = false;
};

// The control with its properties public; rotating is still left to a descendant.
class TkvOrbit3D : public TkvCustomOrbit3D {};
