#pragma once
// The drawing view control: shows the current picture scaled into a picture rectangle and keeps
// the view (zoom about a point, pan, fit, zoom to a rectangle, previous views per layout). Drawing
// pictures whose draw matrix the control owns are viewed through that matrix; every other picture
// is stretched into the rectangle. Coordinates of the control are client device pixels.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kvGuarded.h"
#include "app/kvNavigatorClient.h"
#include "app/kvOrbit3D.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "foundation/kvSet.h"
#include "foundation/kvXMLParser.h"
#include "model/kvIterate.h"
#include "platform/DC.h"
#include "platform/Picture.h"
#include "render/CADImageTypes.h"

// Device pixels per inch of a screen as the engine counts them: its logical resolution times its
// device pixel ratio (96 without a screen).
double ScreenDotsPerInch(const QScreen* AScreen);
// The screen in device pixels and the millimetres they cover at that resolution.
TDeviceMetrics ScreenMetricsOf(const QScreen* AScreen);
class TkvCADImage;
// Whether an entity reached model or paper space: a drawing whose read failed is worth showing
// then, and one without any holds nothing to draw.
bool HoldsEntities(const TkvCADImage& AImg);

// An engine colour (red in the low byte) as a toolkit colour.
inline QColor ToQColor(TColor C) {
  return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

class QInputEvent;
class QMenu;
class QPainter;
class QTimer;
class QScreen;
class QScrollBar;
class TkvCADImage;
class TkvControlTool;
class TkvDXFConverter;
class TkvDrawingNavigator;
class TkvDXFEntity;
class TkvDXFLayout;
class TkvRectangle;
class TkvSysMenuIcons;
class TkvView;
class TSnapControl;

class TkvCustomControl : public QWidget {
public:
  using QWidget::QWidget;
};

// The control's picture: a picture that knows the control showing it.
class TkvPicture : public TPicture {
public:
  explicit TkvPicture(TkvDrawingNavigator* AOwner) : FOwner(AOwner) {}
  TkvDrawingNavigator* GetOwner() const { return FOwner; }

private:
  TkvDrawingNavigator* FOwner;
};

enum TkvDrawingNavigatorStates : uint8_t {
  dnsLoading,
  dnsZooming,
  dnsMoving,
  dnsDrawing,
  dnsSclollChanging, // so spelled
  dnsSetView,
  dnsWheel,
  dnsAfterRotate,
  dnsPictureChanging
};
using TkvDrawingNavigatorStateSet = TkvSet<TkvDrawingNavigatorStates>;

using TNotifyEvent = std::function<void(TkvDrawingNavigator* Sender)>;
// The six fields of the extents, which the handler may change; the answer is not used.
using TGetImageExtents = std::function<bool(double& ALeft, double& ATop, double& AZ1,
                                            double& ARight, double& ABottom, double& AZ2)>;
using TkvMouseEvent = std::function<void(TkvDrawingNavigator* Sender, TMouseButton Button,
                                         TShiftState Shift, int32_t X, int32_t Y)>;
using TkvMouseMoveEvent =
    std::function<void(TkvDrawingNavigator* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TkvMouseWheelUpDownEvent = std::function<void(TkvDrawingNavigator* Sender, TShiftState Shift,
                                                    TPoint MousePos, bool& Handled)>;
using TkvContextPopupEvent =
    std::function<void(TkvDrawingNavigator* Sender, TPoint MousePos, bool& Handled)>;
using TkvNavigatorProgressEvent =
    std::function<void(TkvDrawingNavigator* Sender, TProgressStage Stage, int32_t PercentDone,
                       const std::string& Msg)>;

// The orbit control bound to a view: its rotations are the view's, and each drag step renders
// once.
class TkvNaviOrbit3D : public TkvOrbit3D {
public:
  explicit TkvNaviOrbit3D(TkvDrawingNavigator* ANavigator) : FNavigator(ANavigator) {}
  TkvDrawingNavigator* GetNavigator() const { return FNavigator; }
  void SetNavigator(TkvDrawingNavigator* Value) { FNavigator = Value; }
  // Hiding it marks the picture changed: the next paint renders without the circles.
  void SetVisible(bool Value) override;

protected:
  void Rotate(int32_t AAxis, double AAngle) override;
  void DoBeforeCustomRotate() override;
  void DoAfterCustomRotate() override;
  void Changed() override;
  void CursorChanged() override;

private:
  TkvDrawingNavigator* FNavigator;
};

class TkvDrawingNavigator : public TkvCustomControl {
public:
  // Construction runs in two steps so that the creation steps that call virtual operations
  // reach the final class: T's constructor, then InitControl.
  template <class T = TkvDrawingNavigator> static T* Create(QWidget* AParent = nullptr) {
    T* Result = new T(AParent);
    Result->InitControl();
    return Result;
  }
  ~TkvDrawingNavigator() override;

  // --- Picture ---
  TkvPicture* GetPicture() const { return FPicture.get(); }
  // Takes a copy of the picture's graphic.
  void SetPicture(const TPicture* Value);
  TGraphic* GetGraphic() const;
  TkvControlTool* GetTool() const { return FTool.get(); }
  // The object snap's controller.
  TSnapControl* GetSnapControl() const { return FSnapControl.get(); }
  // Replaces the snap controller by a new one bound to this control.
  void UpdateSnap();
  // The mouse cursor in client device pixels; false when the platform does not tell.
  bool GetCursorClientPos(TPoint& APos) const;
  virtual bool Empty() const;
  // Loads through the picture-format registry; errors reach the caller after the update lock
  // is released.
  virtual void LoadFromFile(const std::string& AFileName);
  // Clears LoadedFromConverter.
  virtual void Clear();
  bool GetLoadedFromConverter() const { return FLoadedFromConverter; }
  // Walks the document's model space once with the control's iteration procedures (which do
  // nothing) and marks the control loaded from it; APicture is not used.
  virtual void LoadFromConverter(TkvDXFConverter* AConverter, TkvCADImage* APicture);
  // A zero-filled iteration record with the identity matrix.
  virtual PkvCADIterate GetIterateParam();
  virtual bool GetHasTriangledMesh() const { return false; }
  virtual std::string GetSizesAsString() const { return {}; }
  virtual bool IsCanBeEdited() const { return true; }
  virtual bool IsCanShowCoords() const { return true; }
  virtual bool IsCanShowSizes() const { return true; }
  virtual bool IsUseGraphic() const { return true; }

  // --- View ---
  const TF2DRect& GetPictureRect2D() const { return FPictureRect2D; }
  void SetPictureRect2D(const TF2DRect& Value) { ChangePictureRect(Value); }
  // The rectangle rounded: Left and Top rounded, width and height rounded and added.
  TRect GetPictureRect() const;
  void SetPictureRect(const TRect& Value);
  // Writes the picture rectangle; answers whether either corner moved by more than 1e-9.
  bool ChangePictureRect(const TF2DRect& ARect);
  double GetPictureRectWidth() const { return FPictureRect2D.Right - FPictureRect2D.Left; }
  double GetPictureRectHeight() const { return FPictureRect2D.Bottom - FPictureRect2D.Top; }
  int32_t GetPictureWidth() const;
  int32_t GetPictureHeight() const;
  TF2DPoint GetPictureRectCenter2D() const;
  TPoint GetPictureRectCenter() const;
  double GetScale() const;
  void SetScale(double Value);
  const TFRect& GetExtents() const { return FExtents; }
  int32_t GetMaxDim() const { return FMaxDim; }
  double GetWidthInPixels() const { return FWidthInPixels; }
  TkvDrawingNavigatorStateSet GetState() const { return FState; }

  virtual bool AlterScale(double AFactor, bool AIsAbsolute, TPoint APosition);
  virtual bool MovePictureRect(int32_t ADeltaX, int32_t ADeltaY);
  virtual bool MovePictureRect2D(double ADeltaX, double ADeltaY);
  virtual void FitToSize();
  // FitToSize, then every method of the fit list.
  void FitToSizeAndNotify();
  void AddOnFitToSize(TNotifyEvent AEvent) { FOnFitToSize.push_back(std::move(AEvent)); }
  bool ZoomRect(TF2DRect ARect, const TF2DRect& APictureRect);
  bool ShowPoint(const TFPoint& APoint, double AScale);
  bool ShowRect(TFRect ARect);
  // The fit rectangle of the layout box in a W x H area, less one pixel, centred.
  TF2DRect GetFitRect(double AWidth, double AHeight);
  TFRect GetPictureExtents();
  TFRect GetLayoutBox();
  void CorrectPictureRectByExtents();

  // --- Drawing positions under client pixels ---
  // The fractions of the picture rectangle at (X, Y), X from the left and Y from the bottom (0
  // and 0 for an empty rectangle); in matrix mode the fractions of the bordered picture.
  void GetScaledCoords(double X, double Y, double& AXScaled, double& AYScaled) const;
  // The drawing point under (X, Y), and the same point in the UCS; without a drawing picture
  // the graphic's own pixels (Y from the bottom), APointInUCS left as it was.
  TFPoint GetRealPoint(double ACoordX, double ACoordY, TFPoint& APointInUCS);
  // The point under (X, Y) in drawing and UCS coordinates (snapped once snapping exists).
  virtual void GetDrawingPoint(int32_t X, int32_t Y, TFPoint& APoint, TFPoint& AUCSPoint);
  // The drawing point under a client pixel (snapped); AUnits is left as the caller passed it.
  TFPoint GetDrawingCoords(int32_t ACoordX, int32_t ACoordY, std::string& AUnits);
  TFPoint GetDrawingInternalCoords(int32_t ACoordX, int32_t ACoordY);
  // Never snapped.
  TFPoint GetDrawingInternalCoordsWithoutSnap(int32_t ACoordX, int32_t ACoordY);
  // The UCS point under a client pixel (snapped).
  TFPoint GetDrawingUCSCoords(int32_t ACoordX, int32_t ACoordY, std::string& AUnits);

  // --- Rotation of 3D drawings (matrix mode) ---
  // Turns the drawing picture by Angle degrees about a screen axis; False without a drawing
  // picture, with an empty one, or when the rotation failed.
  bool Rotate(TkvAxes Axis, double Angle);
  // A standard view; it ends fitted.
  void RotToView(TkvDXFViewDirection A3DView);
  // Shows what the drawing's active viewport shows; False when it gives no usable box.
  virtual bool ShowActiveVPort();

  // --- The orbit control (hidden until shown; hidden again on every new picture or layout) ---
  TkvNaviOrbit3D* GetOrbit3D() const { return FOrbit3D.get(); }
  // Sets the cursor of a cursor slot (1 to 4 the orbit's, 5 and 6 the view's).
  void SetNavigatorCursor(int32_t ASlot);

  // --- The clip rectangle (inactive until switched on; switching RectZooming on ends it) ---
  TkvRectangle* GetRectangle() const { return FRectangle.get(); }
  bool GetClipRectangle() const;
  // On: the rubber band ends and RectZooming goes off. Off: the mouse modes end.
  void SetClipRectangle(bool Value);
  // Its screen rectangle.
  TRect GetClipRectCoords() const;
  // Shown by a right press inside the active clip rectangle (not owned).
  QMenu* GetClipRectPopupMenu() const { return FClipRectPopupMenu; }
  void SetClipRectPopupMenu(QMenu* Value) { FClipRectPopupMenu = Value; }
  // Fires on the press that ends a clip rectangle.
  void SetOnEnterClipRect(std::function<void(TkvRectangle* Sender)> AEvent);

  // --- Snapshot of the visible part ---
  // A new graphic of what the view shows: cut to the active clip rectangle, or to the available
  // client area with ViewRectMode; a drawing picture prints in direct colour. The view keeps it
  // until the next call; OnGetActualGraphic fires.
  virtual TGraphic* GetActualGraphic();
  // Keeps a copy of Value (nullptr: none).
  virtual void SetActualGraphic(const TGraphic* Value);

  // --- System icons (minimize, restore, close) at the top right corner ---
  bool GetSysMenuIconsVisible() const;
  // On: the strip is made, OnGetSysMenuIcons fires and the view repaints. Off: it goes.
  void SetSysMenuIconsVisible(bool Value);
  TkvSysMenuIcons* GetSysMenuIcons() const { return FSysMenuIcons.get(); }

  // --- Previous views (drawing pictures) ---
  virtual void SaveView(const TRect* ARect);
  virtual void CallPreviousView();
  bool HasPreviousView();
  // The current layout's view (or layout AIndex's when it is 0 or more); nullptr without a
  // drawing picture.
  TkvView* GetLayoutView(int32_t AIndex = -1);

  // --- Client area (device pixels) ---
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  TRect GetClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  // The client rectangle less the visible scroll bars.
  TRect GetAvailableClientRect() const;
  TPoint Center() const;
  double GetDevicePixelRatio() const;
  // Device pixels per inch of the control's screen, what the back buffer is drawn at.
  virtual double GetScreenDotsPerInch() const;

  // --- Painting ---
  int32_t BeginUpdate();
  int32_t EndUpdate();
  void ImgLock();
  void ImgUnLock();
  int32_t GetUpdateCount() const { return FUpdateCount; }
  // Schedules a paint unless locked.
  void Invalidate();
  // Schedules a paint of a client rectangle (device pixels) unless locked.
  void InvalidateRect(const TRect& ARect);
  // Re-renders at the next paint.
  void Repaint();
  // The device context of the frame being painted (for OnPaint handlers); nullptr otherwise.
  TDC* GetPaintDC() const { return FPaintDC; }
  // A copy of the back buffer, rendered first when stale.
  std::unique_ptr<TGraphic> GetBufferBitmap();
  // The rendered picture as shown (without overlays).
  const QImage& GetBuffer() const { return FBuffer; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);

  // --- Long draws ---
  // A draw of the picture runs and lets the event loop run: the control's rendering, or a walk of
  // its drawing picture or of a copy (a print, an export, a search, the snap walk). Until it ends
  // the control shows its last frame, renders nothing, and keeps its input (and the renderings
  // asked for) for after.
  bool IsBusy() const;
  // The control's own rendering runs.
  bool IsRendering() const { return FRendering; }
  // Ends the running walk of the drawing picture, or of a copy of it, at its next check.
  void StopDraw();
  // The entry guard of everything that draws or changes the picture or its view: runs ACommand
  // now when no draw runs, else as AWhile says. Waiting commands run in the order they came, each
  // only when no draw runs. What a command raises, now or later, goes no further than a warning.
  void RunWhenIdle(std::function<void()> ACommand, TkvWhileDrawing AWhile = TkvWhileDrawing::Wait);
  // The last rendering was stopped before its end: the buffer shows what it drew.
  bool GetDrawStopped() const { return FDrawStopped; }

  // --- Clients ---
  int32_t AddClient(TkvNavigatorClient* AClient);
  int32_t RemoveClient(TkvNavigatorClient* AClient);

  // --- Input settings ---
  bool GetAutoFocus() const { return FAutoFocus; }
  void SetAutoFocus(bool Value) { FAutoFocus = Value; }
  bool GetBlockFocusUpdate() const { return FBlockFocusUpdate; }
  void SetBlockFocusUpdate(bool Value) { FBlockFocusUpdate = Value; }
  bool GetCenterAlignment() const { return FCenterAlignment; }
  void SetCenterAlignment(bool Value) { FCenterAlignment = Value; }
  bool GetDrawOnEveryMouseWheel() const { return FDrawOnEveryMouseWheel; }
  // Changes only while the update lock is 0.
  void SetDrawOnEveryMouseWheel(bool Value);
  bool GetHorzScrollBarVisibility() const { return FHorzScrollBarVisibility; }
  void SetHorzScrollBarVisibility(bool Value);
  bool GetVertScrollBarVisibility() const { return FVertScrollBarVisibility; }
  void SetVertScrollBarVisibility(bool Value);
  TkvDistUnitsMode GetLinearDimensionsMode() const { return FLinearDimensionsMode; }
  void SetLinearDimensionsMode(TkvDistUnitsMode Value) { FLinearDimensionsMode = Value; }
  double GetLinearDimensionsScale() const { return FLinearDimensionsScale; }
  void SetLinearDimensionsScale(double Value);
  bool GetMouseDragging() const { return FMouseDragging; }
  void SetMouseDragging(bool Value) { FMouseDragging = Value; }
  bool GetMouseScaling() const { return FMouseScaling; }
  void SetMouseScaling(bool Value) { FMouseScaling = Value; }
  bool GetRectZooming() const { return FRectZooming; }
  // On ends the clip rectangle.
  void SetRectZooming(bool Value);
  bool GetScalingOnMouseWheel() const { return FScalingOnMouseWheel; }
  void SetScalingOnMouseWheel(bool Value) { FScalingOnMouseWheel = Value; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetViewRectMode() const { return FViewRectMode; }
  void SetViewRectMode(bool Value) { FViewRectMode = Value; }
  float GetZoomInChange() const { return FZoomInChange; }
  void SetZoomInChange(float Value) { FZoomInChange = Value; }
  float GetZoomOutChange() const { return FZoomOutChange; }
  void SetZoomOutChange(float Value) { FZoomOutChange = Value; }
  bool GetZoomInEnable() const;
  bool GetZoomOutEnable() const;
  bool GetAppActive() const { return FAppActive; }
  // Rotations and fits turn about the drawing's centre (else about the point under the view's
  // centre).
  bool GetOrbitAutoTarget() const {
    return FOrbit3D ? FOrbit3D->GetAutoTarget() : FOrbitAutoTarget;
  }
  void SetOrbitAutoTarget(bool Value) {
    FOrbitAutoTarget = Value;
    if (FOrbit3D) FOrbit3D->SetAutoTarget(Value);
  }
  QMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }
  QScrollBar* GetHorzScrollBar() const { return FHorzScrollBar; }
  QScrollBar* GetVertScrollBar() const { return FVertScrollBar; }
  // The rubber band in progress, if any.
  bool GetRectZoomingProcess() const { return FRectZoomingProcess; }
  const TRect& GetZoomingRect() const { return FZoomingRect; }
  bool GetIsMovingByMouse() const { return FMoveByMouse; }

  // --- Events ---
  TNotifyEvent OnChangeScale, OnPictureMove, OnPictureChange, OnPaint;
  TNotifyEvent OnGetActualGraphic, OnGetSysMenuIcons;
  TGetImageExtents OnGetImageExtents;
  TkvNavigatorProgressEvent OnProgress;
  TkvMouseEvent OnMouseDown, OnMouseUp;
  TkvMouseMoveEvent OnMouseMove;
  TkvMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  TkvContextPopupEvent OnContextPopup;
  // Before and after every rendering of the picture; AStopped when its walk was stopped before
  // the end.
  TNotifyEvent OnDrawStart;
  std::function<void(TkvDrawingNavigator* Sender, bool AStopped)> OnDrawEnd;

  // Forwards a load's progress to OnProgress.
  void PictureProgress(TProgressStage Stage, int32_t PercentDone, const std::string& Msg);
  // Follows the picture after its graphic was replaced or changed.
  virtual void PictureChanged();
  virtual void ResetMouseModes();
  // The application became active or inactive.
  void SetAppActive(bool Value) { FAppActive = Value; }
  // The display changed: the back buffer is made again at the client size.
  void RecreateBuffer();

protected:
  explicit TkvDrawingNavigator(QWidget* AParent);
  // Bound to the drawing picture's rotation events: the rotation centre is kept on the screen.
  virtual void BeforeImageRotate();
  virtual void AfterImageRotate();
  // The creation steps after construction.
  virtual void InitControl();
  // Makes the orbit control (hidden).
  virtual std::unique_ptr<TkvNaviOrbit3D> CreateOrbit3D();
  // The orbit control's mouse events: every button but the left one reaches the view.
  void OrbitMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void OrbitMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void OrbitMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool IsOrbitShown() const { return FOrbit3D && FOrbit3D->GetVisible(); }
  virtual bool IsBufferValid() const;
  virtual void DoChangeScale();
  virtual void DoPictureMove();
  // Draws the picture into the back buffer.
  virtual void PaintPicture();
  // Sends the paint to the clients, or fires OnPaint.
  virtual void BroadcastPaint(TDC& DC);

  // The iteration procedures of LoadFromConverter; both answer 0.
  virtual int32_t IterateProc(TkvDXFEntity* AEntity) { return 0; }
  virtual int32_t IterateFinishProc(TkvDXFEntity* AEntity) { return 0; }

  // Qt's events, converted once to device pixels and handed to the handlers below.
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // One wheel step; answers whether it was handled.
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  // Answers whether the key was handled.
  virtual bool KeyDown(uint16_t Key, TShiftState Shift);
  // P in client device pixels; from the keyboard's menu key it is (-1, -1). Answers whether
  // the menu was handled.
  virtual bool ContextMenu(TPoint P, bool AFromKeyboard);

private:
  void AdjustPictureRect(TF2DRect& R);
  // The drawing picture changed: a new one is fitted, another layout gets its own last view,
  // changed extents keep the scale.
  void DrawingChanged(bool ANewGraphic);
  double ScreenMillimetresPerPixel() const;
  void UpdateWidthInPixels();
  void ResetMaxDim();
  void SetPictureRectChanged(bool Value);
  bool IsMatrixMode() const;
  bool IsDrawingBound() const;
  // Offers a call to the clients in order; answers whether one handled it.
  bool BroadcastToClients(const std::function<bool(TkvNavigatorClient&)>& Call);
  bool NotifyClientsOrFire(TDC& DC);

  // Input helpers (device pixels).
  void BeginMoveByMouse(int32_t X, int32_t Y);
  void EndMoveByMouse();
  void UpdateZoomingRect(int32_t X, int32_t Y);
  void DrawZoomingRect(TDC& DC) const;
  void UpdateScrollBars();
  // The client rectangle united with the picture rectangle.
  struct TScrollUnion {
    int64_t Left, Top, Right, Bottom;
  };
  void UpdateScrollRanges(const TScrollUnion& U);
  void UpdateScrollPositions(const TScrollUnion& U);
  // A scroll bar's action (QAbstractSlider::SliderAction), which pans; the guard, then the pan.
  void ScrollBarAction(bool AHorizontal, int AAction);
  void Scroll(bool AHorizontal, int AAction);
  int32_t ScrollBarThickness() const;
  TShiftState ShiftOf(const QInputEvent* Event) const;
  TPoint DevicePoint(const QPointF& P) const;
  void HandleMousePress(QMouseEvent* Event, bool ADouble);
  bool MouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos);
  // One wheel step: the event first, then the zoom its shift state asks for.
  bool WheelStep(bool AUp, TShiftState Shift, TPoint MousePos);

  // Back buffer.
  bool PrepareBuffer();
  void EraseBuffer();
  // Renders into the back buffer when it is stale ("repaint at once").
  void RenderNow();
  // Renders once at the next turn of the event loop.
  void PostRender();
  // Input that arrives while a draw runs waits for its end (answers True); a press, a wheel
  // step, a key or a resize first stops the control's own rendering, which it makes obsolete.
  bool WaitForDraw(QEvent* Event);
  // Runs what waited, once no draw runs.
  void RunWaiting();
  // The frame as last shown, while a draw runs.
  void PaintWhileBusy(QPainter& APainter);

  std::unique_ptr<TkvPicture> FPicture;
  std::unique_ptr<TkvControlTool> FTool;
  std::unique_ptr<TSnapControl> FSnapControl;
  std::unique_ptr<TkvNaviOrbit3D> FOrbit3D;
  std::unique_ptr<TkvRectangle> FRectangle;
  std::unique_ptr<TkvSysMenuIcons> FSysMenuIcons;
  std::unique_ptr<TGraphic> FActualGraphic;
  QMenu* FClipRectPopupMenu = nullptr; // not owned
  bool FClipMenuShown = false;         // the press showed it: the release shows no other menu
  TF2DRect FPictureRect2D{0, 0, 2, 2};
  TFRect FExtents;
  int32_t FMaxDim = 32767;
  double FWidthInPixels = 0;
  TkvDrawingNavigatorStateSet FState;
  int32_t FUpdateCount = 0;
  const TGraphic* FTmpGraphic = nullptr;    // compared only
  const TkvDXFLayout* FTmpLayout = nullptr; // compared only
  std::vector<TkvNavigatorClient*> FClients;
  int32_t FBroadcastDepth = 0;
  bool FClientsRemoved = false;
  std::vector<TNotifyEvent> FOnFitToSize;
  TkvCADIterate FIterateParam;

  bool FAutoFocus = false;
  bool FBlockFocusUpdate = false;
  bool FCenterAlignment = false;
  bool FDrawOnEveryMouseWheel = false;
  bool FHorzScrollBarVisibility = true;
  bool FVertScrollBarVisibility = true;
  TkvDistUnitsMode FLinearDimensionsMode = umDrawing;
  double FLinearDimensionsScale = 1.0;
  bool FMouseDragging = true;
  bool FMouseScaling = false;
  bool FRectZooming = true;
  bool FScalingOnMouseWheel = true;
  bool FStretch = false;
  bool FViewRectMode = false;
  float FZoomInChange = 1.25f;
  float FZoomOutChange = 0.8f;
  float FZoomChangeByMouseMove = 1.1f;
  bool FLoadedFromConverter = false;
  bool FOrbitAutoTarget = true;
  bool FVPortOpened = false;
  TFPoint FRotOffs{}; // the rotation's fixed point: screen (auto target) or drawing position

  // Input state.
  TPoint FMouseDownPt;
  TPoint FMouseMovePrevPoint;
  bool FMoveByMouse = false;
  bool FMouseMoveZoomingProcess = false;
  bool FRectZoomingProcess = false;
  bool FZoomingRectShown = false;
  TRect FZoomingRect;
  bool FAppActive = true;
  int32_t FWheelAccumulator = 0;
  QScrollBar* FHorzScrollBar = nullptr; // children of the control
  QScrollBar* FVertScrollBar = nullptr;
  QMenu* FPopupMenu = nullptr; // not owned

  // Painting state.
  QImage FBuffer; // the last rendering, client size
  QImage FFrame;  // the buffer with the overlays, as shown
  bool FBufferSaved = false;
  bool FPictureChanged = false;
  bool FPictureRectChanged = false;
  bool FRenderPosted = false;
  bool FRendering = false;
  TF2DRect FRenderedRect{}; // the picture rectangle the buffer holds
  bool FScreenHooked = false;
  // The view shows the fit of the client area (no zoom or pan since): a resize fits it again.
  bool FFitted = false;
  int32_t FFitting = 0;
  TDC* FPaintDC = nullptr;
  TColor FColor;
  // What waits for the running draw's end, and whether its last entry replays a mouse move
  // (moves are merged); the timer looks for the end at every turn of the event loop.
  std::vector<std::function<void()>> FWaiting;
  bool FLastWaitingIsMove = false;
  bool FRenderWaits = false;
  QTimer* FIdleTimer = nullptr;
  bool FDrawStopped = false;
};

// Holds the view's update lock for its lifetime.
class TkvUpdateScope {
public:
  explicit TkvUpdateScope(TkvDrawingNavigator& AView) : FView(AView) { FView.BeginUpdate(); }
  ~TkvUpdateScope() { FView.EndUpdate(); }
  TkvUpdateScope(const TkvUpdateScope&) = delete;
  TkvUpdateScope& operator=(const TkvUpdateScope&) = delete;

private:
  TkvDrawingNavigator& FView;
};
