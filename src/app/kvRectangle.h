#pragma once
// The clip rectangle over the drawing view: drawn with the left button (press, move, press),
// resized by nine markers (four corners, four edge midpoints, the centre) and moved. Its corners
// are drawing positions, so it follows zooming, panning and turning. Rectangle and markers are
// clients of the view while the rectangle is active and draw on each frame it paints.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/kvNavigatorClient.h"
#include "foundation/kvRecords.h"
#include "platform/DC.h"

class TkvDrawingNavigator;
class TkvRectangle;

enum TkvRectangleMarker : uint8_t { rmTL, rmTM, rmTR, rmMR, rmBR, rmBM, rmBL, rmML, rmMM };

// The cursors the rectangle shows: the view's own (a slot of the view) or a resize, move or drag
// cursor of the toolkit.
enum class TkvClipCursor : uint8_t {
  Cross,    // the view's resting cursor
  HandFlat, // the view's panning cursor
  SizeVer,
  SizeHor,
  SizeBDiag,
  SizeFDiag,
  SizeAll,
  Drag
};

// Something drawn over the view on the frame it paints.
class TkvCustomPaintItem {
public:
  TkvCustomPaintItem();
  virtual ~TkvCustomPaintItem();
  TkvCustomPaintItem(const TkvCustomPaintItem&) = delete;
  TkvCustomPaintItem& operator=(const TkvCustomPaintItem&) = delete;

  virtual void Draw(const TRect& ARect, TDC& ACanvas) = 0;
  // The frame being painted; nullptr outside a paint.
  virtual TDC* GetCanvas() const = 0;
  virtual void Paint() {}
  // Paints on ADC; the canvas goes back also when Paint fails.
  void PaintOn(TDC& ADC);

  // What the view hands the item while it is one of its clients.
  TkvNavigatorClient& GetClient();

protected:
  // The view's calls; each answers handled (none here does).
  virtual void ViewPaint(TDC& DC) {}
  virtual void ViewPictureChanged() {}
  virtual void ViewMouse(TkvMouseAction Action, const TkvMouseInput& Input) {}
  // Binds the canvas PaintOn draws on.
  virtual void SetPaintCanvas(TDC* ADC) {}

private:
  class TClient;
  std::unique_ptr<TClient> FClient;
};

// An item with its own pen, pen mode and brush, given to the canvas while it draws.
class TkvStyledItem : public TkvCustomPaintItem {
public:
  const TBrushSpec& GetBrush() const { return FBrush; }
  void SetBrush(const TBrushSpec& Value);
  const TPenSpec& GetPen() const { return FPen; }
  void SetPen(const TPenSpec& Value);
  TRop2 GetPenMode() const { return FPenMode; }
  void SetPenMode(TRop2 Value);
  // PrepareCanvas, the rectangle, RestoreCanvas (also on failure).
  void Draw(const TRect& ARect, TDC& ACanvas) override;

protected:
  // The pen or the brush changed.
  virtual void Changed() {}
  // Each leaf class calls its own from its constructor.
  virtual void InitStyle() {}
  virtual void RestoreCanvas(TDC& ACanvas);
  virtual void PrepareCanvas(TDC& ACanvas);

private:
  TBrushSpec FBrush;
  TPenSpec FPen;
  TRop2 FPenMode = R2_COPYPEN;
  TBrushSpec FBrushStore;
  TPenSpec FPenStore;
  TRop2 FPenModeStore = R2_COPYPEN;
  bool FAntialiasStore = true;
};

class TkvMarker : public TkvStyledItem {
public:
  TkvMarker(TkvRectangle* ARectangle, TkvRectangleMarker AID);

  TkvRectangleMarker GetID() const { return FID; }
  TkvRectangle* GetRectangle() const { return FRectangle; }
  // Drawing coordinates; the no-point value until the rectangle has corners.
  const TFPoint& GetPosition() const { return FPosition; }
  void SetPosition(const TFPoint& Value) { FPosition = Value; }
  bool HasPosition() const;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  // The position is usable and the marker was drawn on the last frame.
  bool GetVisibility() const { return FVisibility; }
  // The hit box in client pixels (left and top inside, right and bottom outside); empty when
  // there is nothing to hit.
  TRect GetBoundsRect() const;
  TkvClipCursor GetCursor() const;
  // The screen point of the position; (MaxInt, MaxInt) when unusable. Writing it drags the
  // marker there.
  TPoint GetPoint() const;
  void SetPoint(const TPoint& Value);
  // The position through the draw matrix; writing it stores the inverse image.
  TFPoint GetPoint3D() const;
  void SetPoint3D(const TFPoint& Value);

  void Draw(const TRect& ARect, TDC& ACanvas) override;
  TDC* GetCanvas() const override;
  void Paint() override;

protected:
  void Changed() override;
  void InitStyle() override;
  void PrepareCanvas(TDC& ACanvas) override;
  void ViewPaint(TDC& DC) override;
  void ViewMouse(TkvMouseAction Action, const TkvMouseInput& Input) override;

  void SetPaintCanvas(TDC* ADC) override;

private:
  TkvRectangleMarker FID;
  TFPoint FPosition;
  TkvRectangle* FRectangle;
  bool FVisible = true;
  bool FVisibility = false;
  bool FDrawn = false;
};

class TkvRectangle : public TkvStyledItem {
public:
  explicit TkvRectangle(TkvDrawingNavigator* AControl);
  ~TkvRectangle() override;

  TkvDrawingNavigator* GetControl() const { return FControl; }
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  // The box of the rmTL and rmBR positions; writing it sets the corners and invalidates.
  TFRect GetBox() const;
  void SetBox(const TFRect& Value);
  // The screen rectangle; (MaxInt, MaxInt, MaxInt, MaxInt) while there are no corners. Writing it
  // takes both corners to drawing coordinates.
  TRect GetRect() const;
  void SetRect(const TRect& Value);
  // No usable screen rectangle, or one without area.
  bool IsEmpty() const;
  TkvMarker* GetMarker() const { return FMarker; }
  void SetMarker(TkvMarker* Value) { FMarker = Value; }
  TkvMarker* GetMarkers(TkvRectangleMarker AIndex) const { return FMarkers[AIndex].get(); }
  int32_t GetMarkerSize() const { return FMarkerSize; }
  void SetMarkerSize(int32_t Value) { FMarkerSize = Value; }
  bool GetMarkersVisible() const { return FMarkersVisible; }
  void SetMarkersVisible(bool Value) { FMarkersVisible = Value; }
  // Moved, not resized.
  bool GetNoResize() const { return FNoResize; }
  void SetNoResize(bool Value) { FNoResize = Value; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  // Sets the view's cursor.
  void SetCursor(TkvClipCursor ACursor);
  bool GetCapture() const { return FCapture; }
  bool GetCapturePending() const { return FCaptureStarted || FCaptureStop; }
  bool GetMarkerCaptured() const { return FMarkerCaptured; }
  // Fires on the press that ends a capture.
  std::function<void(TkvRectangle* Sender)> OnEnterRect;

  // Unsnapped and snapped drawing points under a client pixel; the no-point value without a
  // drawing picture.
  TFPoint GetCoord(const TPoint& APoint) const;
  TFPoint GetSnapedCoord(const TPoint& APoint) const;
  // The client pixel of a drawing position; (MaxInt, MaxInt) without a drawing picture or for
  // the no-point value.
  TPoint GetPoint(const TFPoint& ACoord) const;
  bool IsPointInMarker(const TPoint& APoint) const;
  // Schedules a paint of the rectangle widened by 6, or of the whole view when it has none.
  void InvalidateClipRect();
  // Every marker positioned on the box of P1 and P2 seen in the view's rotation, so that it stays
  // aligned with the screen.
  void SetCorners(const TFPoint& P1, const TFPoint& P2);
  // The coordinate hint of the current marker: "X: %.3f", "Y: %.3f", "Z: %.3f" on three lines.
  std::string GetHintText() const;
  bool GetHintShown() const { return FHintShown; }
  // The view's rotation changed since the rectangle took its screen box.
  bool GetRotated() const { return FRotated; }

  void Draw(const TRect& ARect, TDC& ACanvas) override;
  TDC* GetCanvas() const override { return FCanvas; }
  void Paint() override;

  // Used by the markers.
  void MouseMoveRect(TkvMarker* AMarker, const TPoint& P);
  void MouseDownRect(const TPoint& P);
  // Re-derives the box from the last screen rectangle after a turn of the view.
  void ApplyRotation();

protected:
  void InitStyle() override;
  void ViewPaint(TDC& DC) override;
  void ViewPictureChanged() override;
  void ViewMouse(TkvMouseAction Action, const TkvMouseInput& Input) override;
  void SetPaintCanvas(TDC* ADC) override { FCanvas = ADC; }

private:
  friend class TkvMarker;
  void MouseUpRect();
  void StartCapture(const TPoint& P);
  void StopCapture();
  // Runs a start or stop that waits for the next frame.
  void RunPending(const TPoint& P);
  void MoveMarker(TkvMarker* M, const TPoint& P);
  void MoveBy(const TFPoint& D);
  // The marker whose role lies under P after a drag crossed the opposite side.
  void FollowCrossing(TkvMarker* M, const TPoint& P);
  // The drawing point of a client pixel with Z 0 through the inverse draw matrix.
  TFPoint ScreenToDrawing(const TFPoint& S) const;
  TFMatrix RotationMatrix() const;
  void CheckRotation();
  void ShowHintWindow();
  void HideHintWindow();
  bool IsCapturing() const { return FCapture || FCaptureStarted || FCaptureStop; }

  bool FActive = false;
  TDC* FCanvas = nullptr;
  TkvDrawingNavigator* FControl;
  bool FCapture = false;
  bool FCaptureStarted = false;
  bool FCaptureStop = false;
  bool FMarkerCaptured = false;
  TFPoint FDownPosition;
  TFPoint FDownPositionNoResize;
  bool FHintShown = false;
  TkvMarker* FMarker = nullptr;
  std::array<std::unique_ptr<TkvMarker>, 9> FMarkers;
  int32_t FMarkerSize = 10;
  bool FMarkersVisible = true;
  TFMatrix FMatrix{};
  bool FNoResize = false;
  mutable TRect FRect;
  TPoint FLastMouse{};
  bool FRotated = false;
  bool FShowHint = false;
};
