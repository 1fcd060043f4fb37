/*
 * Keeps a box over the drawing view that the user draws, resizes or drags by nine markers. The
 * markers' drawing coordinates are the state; GetRect derives the screen box from them, and
 * SetCorners places all nine together on the axes of the current view. While active, the rectangle
 * and its markers receive paint and mouse calls as separate clients of the view. A press just
 * records where it happened; a later event or paint turns it into a capture through RunPending.
 * When the view turns, the last screen box is kept and the markers are recomputed to fit it.
 */
#include "app/kvRectangle.h"

#include <QCursor>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/kvCursors.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvTools.h"
#include "app/kvToolsSnap.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

// MaxInt in a screen coordinate means that there is no point or rectangle; the tests below look
// for it in each coordinate.
constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();
constexpr TRect NoRect{MaxInt, MaxInt, MaxInt, MaxInt};
// Hit boxes derived from the screen rectangle are this much wider than their point.
constexpr int32_t DerivedMarkerReach = 5;
// Invalidation reaches the markers: half the default marker size and one pixel.
constexpr int32_t InvalidateReach = 10 / 2 + 1;

// Infinities and NaN are turned away along with the bad point, since they would spread through the
// matrix products to all nine markers.
bool IsUsablePoint(const TFPoint& P) {
  return !IsBadPoint(P) && std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
}

bool IsUsableScreenPoint(const TPoint& P) {
  return P.X != MaxInt && P.Y != MaxInt;
}

bool IsUsableRect(const TRect& R) {
  return R.Left != MaxInt && R.Top != MaxInt && R.Right != MaxInt && R.Bottom != MaxInt;
}

// Left and top edges inside, right and bottom outside.
bool RectContains(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// R widened by D on each side, saturating at the ends of the 32-bit range.
TRect Widened(const TRect& R, int32_t D) {
  return {SaturateToInt32(int64_t(R.Left) - D), SaturateToInt32(int64_t(R.Top) - D),
          SaturateToInt32(int64_t(R.Right) + D), SaturateToInt32(int64_t(R.Bottom) + D)};
}

// As the right and bottom edges are outside, a reach of 5 around X = 100 covers the pixels 95 to
// 104.
TRect AroundPoint(const TPoint& P, int32_t D) {
  return Widened({P.X, P.Y, P.X, P.Y}, D);
}

// The point of a marker's role on a screen rectangle (Top is the upper edge).
TPoint RolePoint(TkvRectangleMarker ARole, const TRect& R) {
  // The sum is taken in 64 bits, as two large coordinates could overflow 32.
  const int32_t MX = int32_t((int64_t(R.Left) + R.Right) / 2);
  const int32_t MY = int32_t((int64_t(R.Top) + R.Bottom) / 2);
  switch (ARole) {
  case rmTL:
    return {R.Left, R.Top};
  case rmTM:
    return {MX, R.Top};
  case rmTR:
    return {R.Right, R.Top};
  case rmMR:
    return {R.Right, MY};
  case rmBR:
    return {R.Right, R.Bottom};
  case rmBM:
    return {MX, R.Bottom};
  case rmBL:
    return {R.Left, R.Bottom};
  case rmML:
    return {R.Left, MY};
  default:
    return {MX, MY};
  }
}

TFPoint Sub(const TFPoint& A, const TFPoint& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

TFPoint Add(const TFPoint& A, const TFPoint& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}

const QCursor& ToQCursor(TkvClipCursor C) {
  // Function statics are built on the first call; at namespace scope they would be built at load,
  // before the GUI application that QCursor needs exists.
  static const QCursor SizeVer(Qt::SizeVerCursor), SizeHor(Qt::SizeHorCursor),
      SizeBDiag(Qt::SizeBDiagCursor), SizeFDiag(Qt::SizeFDiagCursor), SizeAll(Qt::SizeAllCursor),
      Drag(Qt::ClosedHandCursor);
  switch (C) {
  case TkvClipCursor::HandFlat:
    return GetNavigatorCursor(crHandFlat);
  case TkvClipCursor::SizeVer:
    return SizeVer;
  case TkvClipCursor::SizeHor:
    return SizeHor;
  case TkvClipCursor::SizeBDiag:
    return SizeBDiag;
  case TkvClipCursor::SizeFDiag:
    return SizeFDiag;
  case TkvClipCursor::SizeAll:
    return SizeAll;
  case TkvClipCursor::Drag:
    return Drag;
  default:
    return GetNavigatorCursor(crCross);
  }
}

} // namespace

// --- TkvCustomPaintItem ---

class TkvCustomPaintItem::TClient : public TkvNavigatorClient {
public:
  // Forwards the view's calls to the item. The overrides answer false so that the call goes on to
  // the other clients: the rectangle and its markers need to see the same events.
  explicit TClient(TkvCustomPaintItem* AItem) : FItem(AItem) {}
  bool Paint(TDC& DC) override {
    FItem->ViewPaint(DC);
    return false;
  }
  bool PictureChanged(TkvDrawingNavigator&, const TGraphic*) override {
    FItem->ViewPictureChanged();
    return false;
  }
  bool Mouse(TkvMouseAction Action, const TkvMouseInput& Input) override {
    FItem->ViewMouse(Action, Input);
    return false;
  }

private:
  TkvCustomPaintItem* FItem;
};

// The client holds a bare pointer back to its item and is freed with it, so it has to leave the
// view's list before the item goes.
TkvCustomPaintItem::TkvCustomPaintItem() : FClient(std::make_unique<TClient>(this)) {}

TkvCustomPaintItem::~TkvCustomPaintItem() = default;

TkvNavigatorClient& TkvCustomPaintItem::GetClient() {
  return *FClient;
}

// Lends the canvas for one Paint and puts the former one back even if painting throws. For a
// marker it is the rectangle's canvas that is swapped, since its SetPaintCanvas forwards there.
void TkvCustomPaintItem::PaintOn(TDC& ADC) {
  TDC* Old = GetCanvas();
  SetPaintCanvas(&ADC);
  TScopeExit Restore([this, Old] { SetPaintCanvas(Old); });
  Paint();
}

// --- TkvStyledItem ---

void TkvStyledItem::SetBrush(const TBrushSpec& Value) {
  FBrush = Value;
  Changed();
}

void TkvStyledItem::SetPen(const TPenSpec& Value) {
  FPen = Value;
  Changed();
}

// The early return matters: ViewMouse sets the mode of all markers on each move, and without it
// every move would ask for repaints.
void TkvStyledItem::SetPenMode(TRop2 Value) {
  if (FPenMode == Value) return;
  FPenMode = Value;
  Changed();
}

// The former state goes into members, one level deep, so a call needs its RestoreCanvas before the
// next one on the same item.
void TkvStyledItem::PrepareCanvas(TDC& ACanvas) {
  FBrushStore = ACanvas.GetBrush();
  FPenStore = ACanvas.GetPen();
  FPenModeStore = ACanvas.SetROP2(FPenMode);
  // Overlays are drawn on whole pixels, so that drawing twice in exclusive-or restores them.
  FAntialiasStore = ACanvas.GetAntialias();
  ACanvas.SetAntialias(false);
  ACanvas.SetBrush(FBrush);
  ACanvas.SetPen(FPen);
}

void TkvStyledItem::RestoreCanvas(TDC& ACanvas) {
  ACanvas.SetPen(FPenStore);
  ACanvas.SetBrush(FBrushStore);
  ACanvas.SetROP2(FPenModeStore);
  ACanvas.SetAntialias(FAntialiasStore);
}

void TkvStyledItem::Draw(const TRect& ARect, TDC& ACanvas) {
  PrepareCanvas(ACanvas);
  TScopeExit Restore([this, &ACanvas] { RestoreCanvas(ACanvas); });
  ACanvas.Rectangle(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
}

// --- TkvMarker ---

TkvMarker::TkvMarker(TkvRectangle* ARectangle, TkvRectangleMarker AID)
    : FID(AID), FPosition(BadFPoint), FRectangle(ARectangle) {
  InitStyle();
}

void TkvMarker::InitStyle() {
  SetBrush(TBrushSpec::Solid(clBlue));
  SetPen({PS_SOLID, 1, clYellow, {}});
}

bool TkvMarker::HasPosition() const {
  return IsUsablePoint(FPosition);
}

TPoint TkvMarker::GetPoint() const {
  return FRectangle->GetPoint(FPosition);
}

// Acts like a drag of this marker: the rectangle is reshaped or moved with it.
void TkvMarker::SetPoint(const TPoint& Value) {
  FRectangle->MoveMarker(this, Value);
}

TFPoint TkvMarker::GetPoint3D() const {
  TkvControlTool* Tool = FRectangle->GetControl() ? FRectangle->GetControl()->GetTool() : nullptr;
  if (!Tool || !Tool->GetImg() || !HasPosition()) return BadFPoint;
  return TransformFPoint(FPosition, Tool->GetDrawMatrix());
}

// The inverse of GetPoint3D. An unusable value or a view without an image clears the position
// instead of keeping the old one. Just this marker is set; the other eight stay where they are.
void TkvMarker::SetPoint3D(const TFPoint& Value) {
  TkvControlTool* Tool = FRectangle->GetControl() ? FRectangle->GetControl()->GetTool() : nullptr;
  if (!Tool || !Tool->GetImg() || !IsUsablePoint(Value)) {
    FPosition = BadFPoint;
    return;
  }
  FPosition = TransformFPoint(Value, Tool->GetInvertDrawMatrix());
}

// Serves both drawing and hit testing. Normally the box surrounds the marker's own position; after
// a turn, until ApplyRotation has run, or without a position, it is derived from the rectangle's
// screen box. If that is missing too, the empty result contains no point and draws nothing.
TRect TkvMarker::GetBoundsRect() const {
  if (!FRectangle->GetRotated() && HasPosition()) {
    const TPoint P = GetPoint();
    if (!IsUsableScreenPoint(P)) return {};
    return AroundPoint(P, FRectangle->GetMarkerSize() / 2);
  }
  const TRect R = FRectangle->GetRect();
  if (!IsUsableRect(R)) return {};
  return AroundPoint(RolePoint(FID, R), DerivedMarkerReach);
}

TkvClipCursor TkvMarker::GetCursor() const {
  // A fixed-size rectangle moves as a whole whichever marker is held, so a resize arrow would
  // mislead.
  if (FRectangle->GetNoResize() && FRectangle->GetMarkerCaptured()) return TkvClipCursor::Drag;
  if (!FVisible || !HasPosition()) return TkvClipCursor::Cross;
  switch (FID) {
  case rmTM:
  case rmBM:
    return TkvClipCursor::SizeVer;
  case rmTR:
  case rmBL:
    return TkvClipCursor::SizeBDiag;
  case rmMR:
  case rmML:
    return TkvClipCursor::SizeHor;
  case rmTL:
  case rmBR:
    return TkvClipCursor::SizeFDiag;
  default:
    return TkvClipCursor::SizeAll;
  }
}

TDC* TkvMarker::GetCanvas() const {
  return FRectangle->GetCanvas();
}

void TkvMarker::SetPaintCanvas(TDC* ADC) {
  FRectangle->SetPaintCanvas(ADC);
}

// FDrawn records that drawing really took place: Draw derives FVisibility from it, and Changed
// asks for no repaint without it.
void TkvMarker::PrepareCanvas(TDC& ACanvas) {
  TkvStyledItem::PrepareCanvas(ACanvas);
  FDrawn = true;
}

void TkvMarker::Draw(const TRect& ARect, TDC& ACanvas) {
  if (ARect.Right > ARect.Left && ARect.Bottom > ARect.Top && FVisible &&
      FRectangle->GetMarkersVisible())
    TkvStyledItem::Draw(ARect, ACanvas);
  FVisibility = FDrawn && HasPosition();
}

// During a capture the markers are left out and just the rectangle is drawn. The first marker
// painted after a turn still uses the derived box; ApplyRotation then gives all nine their new
// positions, and the markers painted after it draw from those.
void TkvMarker::Paint() {
  FVisibility = false;
  FDrawn = false;
  if (TDC* C = GetCanvas(); C && !FRectangle->GetCapture()) Draw(GetBoundsRect(), *C);
  // After a turn of the view the rectangle keeps its place on the screen.
  if (FRectangle->GetRotated()) FRectangle->ApplyRotation();
}

void TkvMarker::Changed() {
  if (FDrawn) FRectangle->InvalidateClipRect();
}

void TkvMarker::ViewPaint(TDC& DC) {
  PaintOn(DC);
}

// The rectangle's own ViewMouse handles the same press, but that sets FCaptureStarted and not yet
// FCapture. The marker under the pointer therefore still passes the check below and can name
// itself through SetMarker before StartCapture decides what was grabbed.
void TkvMarker::ViewMouse(TkvMouseAction Action, const TkvMouseInput& Input) {
  const TPoint P{Input.X, Input.Y};
  if (FRectangle->GetCapture() || !RectContains(GetBoundsRect(), P)) return;
  switch (Action) {
  case TkvMouseAction::Move:
    FRectangle->SetMarker(this);
    FRectangle->SetCursor(GetCursor());
    FRectangle->MouseMoveRect(this, P);
    break;
  case TkvMouseAction::Down:
    if (Input.Button != mbLeft) break;
    FRectangle->SetMarker(this);
    FRectangle->MouseDownRect(P);
    break;
  case TkvMouseAction::Up:
    if (Input.Button == mbLeft) FRectangle->SetMarker(nullptr);
    break;
  default:
    break;
  }
}

// --- TkvRectangle ---

TkvRectangle::TkvRectangle(TkvDrawingNavigator* AControl)
    : FControl(AControl), FDownPosition(BadFPoint), FDownPositionNoResize(BadFPoint),
      FRect(NoRect) {
  // The loop and the indexing of FMarkers need the roles from rmTL to rmMM to be consecutive, with
  // rmMM last.
  for (int I = rmTL; I <= rmMM; ++I)
    FMarkers[size_t(I)] = std::make_unique<TkvMarker>(this, TkvRectangleMarker(I));
  FMarker = FMarkers[rmBR].get();
  FMatrix = RotationMatrix();
  InitStyle();
}

// The clients leave the view here, while the markers that own them still exist; the view would
// otherwise be left with pointers to freed objects.
TkvRectangle::~TkvRectangle() {
  if (FActive && FControl) {
    FControl->RemoveClient(&GetClient());
    for (auto& M : FMarkers)
      FControl->RemoveClient(&M->GetClient());
  }
  if (FHintShown) QToolTip::hideText();
}

// A white pen in exclusive-or inverts what lies under it, so the dotted frame shows on black and
// on white alike.
void TkvRectangle::InitStyle() {
  SetBrush({BS_NULL, HS_HORIZONTAL, clBlack, nullptr});
  SetPen({PS_DOT, 1, clWhite, {}});
  SetPenMode(R2_XORPEN);
}

TFMatrix TkvRectangle::RotationMatrix() const {
  return FControl ? FControl->GetTool()->GetRealImageMatrix() : IdentityMatrix;
}

// Both directions start from an empty state: no capture, no corners, no remembered screen box. The
// old area is invalidated first, while GetRect can still compute it.
void TkvRectangle::SetActive(bool Value) {
  if (FActive == Value) return;
  if (FActive) {
    FCapture = FCaptureStarted = FCaptureStop = FMarkerCaptured = false;
    InvalidateClipRect();
  }
  FActive = Value;
  // Taking the matrix now keeps the next CheckRotation from reporting a turn made while the
  // rectangle was inactive.
  FMatrix = RotationMatrix();
  FRotated = false;
  FDownPosition = BadFPoint;
  FDownPositionNoResize = BadFPoint;
  FRect = NoRect;
  SetCorners(BadFPoint, BadFPoint);
  if (!FControl) return;
  static constexpr TkvRectangleMarker Order[] = {rmBR, rmBM, rmMR, rmBL, rmTR,
                                                 rmML, rmTM, rmTL, rmMM};
  if (FActive) {
    FControl->AddClient(&GetClient());
    for (TkvRectangleMarker M : Order)
      FControl->AddClient(&FMarkers[M]->GetClient());
    FControl->Invalidate();
  } else {
    FControl->RemoveClient(&GetClient());
    for (TkvRectangleMarker M : Order)
      FControl->RemoveClient(&FMarkers[M]->GetClient());
    HideHintWindow();
  }
}

// The box runs from the top left to the bottom right marker as the view had them, so after a half
// turn about Z its first corner holds the larger X and the smaller Y.
TFRect TkvRectangle::GetBox() const {
  const TFPoint& A = FMarkers[rmTL]->GetPosition();
  const TFPoint& B = FMarkers[rmBR]->GetPosition();
  return {A.X, A.Y, A.Z, B.X, B.Y, B.Z};
}

// Invalidated twice: once for the area left behind, once for the new one.
void TkvRectangle::SetBox(const TFRect& Value) {
  InvalidateClipRect();
  SetCorners(Value.TopLeft(), Value.BottomRight());
  InvalidateClipRect();
}

// Also refreshes FRect, although const: this cache is what survives a turn. While FRotated is set
// it is returned untouched, because the markers still hold positions from before the turn and
// would project somewhere else.
TRect TkvRectangle::GetRect() const {
  if (FRotated) return FRect;
  const TPoint A = GetPoint(FMarkers[rmTL]->GetPosition());
  const TPoint B = GetPoint(FMarkers[rmBR]->GetPosition());
  if (!IsUsableScreenPoint(A) || !IsUsableScreenPoint(B))
    FRect = NoRect;
  else
    FRect = {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
  return FRect;
}

// Takes screen pixels. Without an image GetCoord yields bad points, so the markers end up cleared
// just as for an unusable rectangle.
void TkvRectangle::SetRect(const TRect& Value) {
  InvalidateClipRect();
  if (!IsUsableRect(Value))
    SetCorners(BadFPoint, BadFPoint);
  else
    SetCorners(GetCoord({Value.Left, Value.Top}), GetCoord({Value.Right, Value.Bottom}));
  InvalidateClipRect();
}

bool TkvRectangle::IsEmpty() const {
  const TRect R = GetRect();
  return !IsUsableRect(R) || R.Right <= R.Left || R.Bottom <= R.Top;
}

void TkvRectangle::SetCursor(TkvClipCursor ACursor) {
  if (FControl) FControl->setCursor(ToQCursor(ACursor));
}

TFPoint TkvRectangle::GetCoord(const TPoint& APoint) const {
  if (!FControl || !FControl->GetTool()->GetImg()) return BadFPoint;
  return FControl->GetDrawingInternalCoordsWithoutSnap(APoint.X, APoint.Y);
}

TFPoint TkvRectangle::GetSnapedCoord(const TPoint& APoint) const {
  if (!FControl || !FControl->GetTool()->GetImg()) return BadFPoint;
  return FControl->GetDrawingInternalCoords(APoint.X, APoint.Y);
}

// The range tests are written negated so that a NaN fails them too and ends as an absent point.
TPoint TkvRectangle::GetPoint(const TFPoint& ACoord) const {
  TkvCADImage* Img = FControl ? FControl->GetTool()->GetImg() : nullptr;
  if (!Img || !IsUsablePoint(ACoord)) return {MaxInt, MaxInt};
  const TFPoint S = Img->GetPointF(ACoord);
  // Beyond the 32-bit range the point is as good as absent.
  if (!(std::fabs(S.X) < MaxInt) || !(std::fabs(S.Y) < MaxInt)) return {MaxInt, MaxInt};
  return {RoundToInt(S.X), RoundToInt(S.Y)};
}

// Unlike GetCoord it takes fractions, so a point from GetPointF can go back without being rounded
// to whole pixels.
TFPoint TkvRectangle::ScreenToDrawing(const TFPoint& S) const {
  TkvControlTool* Tool = FControl ? FControl->GetTool() : nullptr;
  if (!Tool || !Tool->GetImg()) return BadFPoint;
  return TransformFPoint(S, Tool->GetInvertDrawMatrix());
}

bool TkvRectangle::IsPointInMarker(const TPoint& APoint) const {
  return std::any_of(FMarkers.begin(), FMarkers.end(), [&](const std::unique_ptr<TkvMarker>& M) {
    return RectContains(M->GetBoundsRect(), APoint);
  });
}

// Without a usable box the changed area is unknown, so the whole view is repainted.
void TkvRectangle::InvalidateClipRect() {
  if (!FControl) return;
  const TRect R = GetRect();
  if (!IsUsableRect(R))
    FControl->Invalidate();
  else
    FControl->InvalidateRect(Widened(R, InvalidateReach));
}

// Sets all nine markers, or clears all nine if either point is unusable. The points are turned
// into view axes, sorted there and turned back, so left and top refer to the screen and not to the
// order of the arguments. With no rotation, (10, 5) and (2, 9) give L = 2, Rt = 10, Bt = 5, T = 9
// and the centre (6, 7); rmTL becomes (2, 9), which was the second argument.
void TkvRectangle::SetCorners(const TFPoint& P1, const TFPoint& P2) {
  if (!IsUsablePoint(P1) || !IsUsablePoint(P2)) {
    for (auto& M : FMarkers)
      M->SetPosition(BadFPoint);
    return;
  }
  const TFMatrix R = RotationMatrix();
  const TFPoint A = TransformFPoint(P1, R), B = TransformFPoint(P2, R);
  const double L = std::min(A.X, B.X), Rt = std::max(A.X, B.X);
  const double Bt = std::min(A.Y, B.Y), T = std::max(A.Y, B.Y);
  // All nine share the mean depth CZ, which keeps them in one plane of the view; a difference in
  // depth between the two corners is given up.
  const double CX = (L + Rt) / 2, CY = (Bt + T) / 2, CZ = (A.Z + B.Z) / 2;
  TFMatrix Inv = R;
  InvertOrthoMatrix(Inv);
  const auto Put = [&](TkvRectangleMarker M, double X, double Y) {
    FMarkers[M]->SetPosition(TransformFPoint({X, Y, CZ}, Inv));
  };
  Put(rmTL, L, T);
  Put(rmTR, Rt, T);
  Put(rmBL, L, Bt);
  Put(rmBR, Rt, Bt);
  Put(rmTM, CX, T);
  Put(rmBM, CX, Bt);
  Put(rmML, L, CY);
  Put(rmMR, Rt, CY);
  Put(rmMM, CX, CY);
}

std::string TkvRectangle::GetHintText() const {
  if (!FMarker) return {};
  const TFPoint& P = FMarker->GetPosition();
  const char Sep = GetFormatDecimalSeparator();
  return "X: " + FormatFixed(P.X, 3, Sep) + "\nY: " + FormatFixed(P.Y, 3, Sep) +
         "\nZ: " + FormatFixed(P.Z, 3, Sep);
}

void TkvRectangle::ShowHintWindow() {
  if (!FControl || !FMarker) return;
  const TRect B = FMarker->GetBoundsRect();
  // The bounds are in device pixels while Qt's widget coordinates are logical: at a ratio of 2,
  // B.Right = 195 gives 200 / 2 = 100.
  const double Ratio = FControl->GetDevicePixelRatio();
  const QPoint At(RoundToInt((B.Right + 5) / Ratio), RoundToInt((B.Bottom + 5) / Ratio));
  QToolTip::showText(FControl->mapToGlobal(At), QString::fromStdString(GetHintText()), FControl);
  FHintShown = true;
}

void TkvRectangle::HideHintWindow() {
  // QToolTip has one window for the whole application, so a tip that was not shown from here is
  // left alone.
  if (!FHintShown) return;
  QToolTip::hideText();
  FHintShown = false;
}

// Has to run before GetRect in a call from the view: once FRotated is set, GetRect keeps the old
// box, while otherwise it would project the old positions through the new view and overwrite it.
// The comparison is bitwise, so the slightest difference counts as a turn.
void TkvRectangle::CheckRotation() {
  const TFMatrix M = RotationMatrix();
  if (std::memcmp(&M, &FMatrix, sizeof(TFMatrix)) == 0) return;
  // The markers come back to the screen box last seen (FRect), taken before the turn.
  FMatrix = M;
  FRotated = true;
}

// Ends the state begun by CheckRotation: the kept screen box is mapped back through the new view,
// and from then on GetRect computes from the markers again.
void TkvRectangle::ApplyRotation() {
  if (!FRotated) return;
  const TRect R = FRect;
  FRotated = false;
  if (IsUsableRect(R))
    SetCorners(GetCoord({R.Left, R.Top}), GetCoord({R.Right, R.Bottom}));
  else
    SetCorners(BadFPoint, BadFPoint);
}

void TkvRectangle::Draw(const TRect& ARect, TDC& ACanvas) {
  if (!IsUsableRect(ARect)) return;
  TkvStyledItem::Draw(ARect, ACanvas);
}

void TkvRectangle::Paint() {
  TDC* C = GetCanvas();
  if (!C) return;
  Draw(GetRect(), *C);
}

void TkvRectangle::ViewPaint(TDC& DC) {
  CheckRotation();
  // What a press or release left for the next frame is done first.
  RunPending(FLastMouse);
  PaintOn(DC);
}

void TkvRectangle::ViewPictureChanged() {
  CheckRotation();
}

void TkvRectangle::ViewMouse(TkvMouseAction Action, const TkvMouseInput& Input) {
  const TPoint P{Input.X, Input.Y};
  FLastMouse = P;
  CheckRotation();
  switch (Action) {
  case TkvMouseAction::Move: {
    // The marker under the pointer is drawn with its pen colour inverted, as a highlight.
    for (auto& M : FMarkers)
      M->SetPenMode(RectContains(M->GetBoundsRect(), P) ? R2_NOTCOPYPEN : R2_COPYPEN);
    const bool OnMarker = IsPointInMarker(P);
    const bool Panning = Input.Shift.Contains(ssRight) || Input.Shift.Contains(ssMiddle);
    if (FCapture || OnMarker) {
      if (FShowHint) ShowHintWindow();
      if (!Panning && FMarker) SetCursor(FMarker->GetCursor());
    } else if (FShowHint)
      HideHintWindow();
    // The hand and the cross are left to moves outside a capture; within one, the cursor of the
    // held marker stays even where the pointer is off it.
    if (!FCapture) {
      if (Panning)
        SetCursor(TkvClipCursor::HandFlat);
      else if (!OnMarker)
        SetCursor(TkvClipCursor::Cross);
    }
    MouseMoveRect(FMarker, P);
    break;
  }
  case TkvMouseAction::Down:
    if (Input.Button != mbLeft) break;
    // A release may have left FCaptureStop set with no move or paint since. Finishing it first
    // lets this press begin a new capture instead of being taken for the second press of the old
    // one.
    RunPending(P);
    MouseDownRect(P);
    break;
  case TkvMouseAction::Up:
    if (Input.Button != mbLeft) break;
    // Completes a press that no move or paint has followed, so that MouseUpRect knows whether a
    // marker was captured.
    RunPending(P);
    MouseUpRect();
    break;
  default:
    break;
  }
}

// At most one step runs per call, and a start goes before a stop.
void TkvRectangle::RunPending(const TPoint& P) {
  if (FCaptureStarted)
    StartCapture(P);
  else if (FCaptureStop)
    StopCapture();
}

void TkvRectangle::MouseDownRect(const TPoint& P) {
  // A press that misses a fixed-size rectangle and its markers changes nothing on the screen yet,
  // so no repaint is asked for; the press is still recorded below.
  const bool Quiet = FNoResize && FMarkers[rmTL]->HasPosition() && !RectContains(GetRect(), P) &&
                     !IsPointInMarker(P);
  if (!Quiet) InvalidateClipRect();
  if (FCapture) {
    // The second press ends the rectangle.
    if (!FCaptureStop) {
      FCaptureStop = true;
      if (OnEnterRect) OnEnterRect(this);
    }
    return;
  }
  // The snapped point becomes the first corner of a new rectangle; the plain one serves hit tests
  // and as the anchor of a fixed-size drag. Both are in drawing coordinates, so they stay on the
  // same spot of the drawing if the view pans before StartCapture runs.
  FDownPosition = GetSnapedCoord(P);
  FDownPositionNoResize = GetCoord(P);
  FCaptureStarted = true;
}

void TkvRectangle::MouseMoveRect(TkvMarker* AMarker, const TPoint& P) {
  if (FCaptureStarted || FCaptureStop)
    RunPending(P);
  else if (FCapture && AMarker)
    MoveMarker(AMarker, P);
}

// A drag by a marker ends with the release. A new rectangle does not: FMarkerCaptured is false
// there, so it follows the pointer until a second press.
void TkvRectangle::MouseUpRect() {
  if (!FMarkerCaptured || FCaptureStop) return;
  FCaptureStop = true;
  InvalidateClipRect();
}

// Decides what the recorded press meant: seizing a marker, dragging the box or beginning a new
// rectangle. P is where the pointer is now, which may be some way from the press.
void TkvRectangle::StartCapture(const TPoint& P) {
  FCaptureStarted = false;
  const TPoint D1 = GetPoint(FDownPosition), D2 = GetPoint(FDownPositionNoResize);
  const TRect R = GetRect();
  const bool InRect = IsUsableRect(R) && RectContains(R, D2);
  const bool OnMarker = FMarker && RectContains(FMarker->GetBoundsRect(), D1);
  TkvMarker* Hit = nullptr;
  for (int I = rmTL; I < rmMM && !Hit; ++I)
    if (RectContains(FMarkers[size_t(I)]->GetBoundsRect(), D2)) Hit = FMarkers[size_t(I)].get();
  const bool InCurrentBox =
      FMarker && IsUsableRect(R) &&
      RectContains(AroundPoint(RolePoint(FMarker->GetID(), R), DerivedMarkerReach), P);
  // The rectangle starts with no size, both corners on the press; the MoveMarker at the end then
  // pulls rmBR to P.
  const auto NewRectangle = [&] {
    SetCorners(FDownPosition, FDownPosition);
    FMarker = FMarkers[rmBR].get();
    FCapture = true;
    FMarkerCaptured = false;
  };
  const auto CaptureMarker = [&] {
    FCapture = true;
    FMarkerCaptured = true;
    if (FNoResize) SetCursor(TkvClipCursor::Drag);
  };
  const auto Resizing = [&] {
    if (OnMarker || InCurrentBox)
      CaptureMarker();
    else
      NewRectangle();
  };
  // With a fixed size, a press inside the box drags it, a first press begins a rectangle, and one
  // on a marker beyond the box's edges drags by that marker. What remains goes through the
  // resizing test, which begins a new rectangle unless the current marker is close.
  if (!FNoResize)
    Resizing();
  else if (InRect && (!FMarker || FMarker->HasPosition()))
    CaptureMarker();
  else if (!Hit && !InRect && !FMarkers[rmTL]->HasPosition())
    NewRectangle();
  else if (Hit) {
    // Moving from the marker's own position.
    FMarker = Hit;
    // With the marker at X = 100 and the pointer at 103, the first move shifts the box by 3 and
    // brings the marker under the pointer; the press point as anchor would keep them apart.
    FDownPositionNoResize = Hit->GetPosition();
    CaptureMarker();
  } else
    Resizing();
  if (FCapture && FMarker) MoveMarker(FMarker, P);
  InvalidateClipRect();
}

void TkvRectangle::StopCapture() {
  // FMarkerCaptured has to be cleared before the MoveMarker below, which would otherwise take its
  // fixed-size branch and shift the box instead of rebuilding it.
  FCapture = FCaptureStarted = FCaptureStop = FMarkerCaptured = false;
  // Dragging the marker onto its own point normalises the box.
  if (FMarker && FMarker->HasPosition()) {
    const TPoint P = FMarker->GetPoint();
    if (IsUsableScreenPoint(P)) MoveMarker(FMarker, P);
  }
  InvalidateClipRect();
}

void TkvRectangle::MoveBy(const TFPoint& D) {
  SetCorners(Add(FMarkers[rmTL]->GetPosition(), D), Add(FMarkers[rmBR]->GetPosition(), D));
}

// Brings a marker to the screen point P and rebuilds the box against the opposite corner or edge,
// which stays put. The centre marker and a fixed-size drag shift the whole box instead.
void TkvRectangle::MoveMarker(TkvMarker* M, const TPoint& P) {
  if (!M || !FControl) return;
  InvalidateClipRect();
  // The snapped point is kept just when the snap data names an entity; otherwise the pixel itself
  // goes back through the inverse draw matrix.
  TFPoint Q = GetSnapedCoord(P);
  if (!FControl->GetSnapControl() || !FControl->GetSnapControl()->GetSnapData().Entity)
    Q = ScreenToDrawing({double(P.X), double(P.Y), 0});
  const auto Pos = [this](TkvRectangleMarker R) { return FMarkers[R]->GetPosition(); };
  // A corner's screen point with one coordinate replaced, back in drawing coordinates.
  const auto Edge = [&](TkvRectangleMarker R, bool AX, int32_t V) {
    TkvCADImage* Img = FControl->GetTool()->GetImg();
    if (!Img || !FMarkers[R]->HasPosition()) return BadFPoint;
    TFPoint S = Img->GetPointF(Pos(R));
    (AX ? S.X : S.Y) = V;
    return ScreenToDrawing(S);
  };
  if (FNoResize && FMarkerCaptured) {
    if (IsUsablePoint(Q) && IsUsablePoint(FDownPositionNoResize)) {
      // The anchor advances with each step, so the shifts add up without repeating: from an anchor
      // at 10, a pointer at 14 shifts by 4, and one at 15 then by 1.
      MoveBy(Sub(Q, FDownPositionNoResize));
      FDownPositionNoResize = Q;
    }
    InvalidateClipRect();
    return;
  }
  switch (M->GetID()) {
  case rmTL:
    SetCorners(Q, Pos(rmBR));
    break;
  case rmTR:
    SetCorners(Q, Pos(rmBL));
    break;
  case rmBR:
    SetCorners(Pos(rmTL), Q);
    break;
  case rmBL:
    SetCorners(Pos(rmTR), Q);
    break;
  // An edge moves along one screen axis and ignores snapping. With rmTL at (100, 80) and rmBR at
  // (300, 200) on the screen, dragging the top to Y = 40 makes the new corner (100, 40), and the
  // width is kept.
  case rmTM:
    SetCorners(Edge(rmTL, false, P.Y), Pos(rmBR));
    break;
  case rmBM:
    SetCorners(Pos(rmTL), Edge(rmBR, false, P.Y));
    break;
  case rmML:
    SetCorners(Edge(rmBL, true, P.X), Pos(rmTR));
    break;
  case rmMR:
    SetCorners(Pos(rmTL), Edge(rmBR, true, P.X));
    break;
  case rmMM:
    if (IsUsablePoint(Q) && M->HasPosition()) MoveBy(Sub(Q, M->GetPosition()));
    break;
  }
  FollowCrossing(M, P);
  InvalidateClipRect();
}

// SetCorners sorts, so a marker dragged across the opposite side lands in another role. A box from
// X = 100 to 300 whose rmBR is dragged to 50 becomes 50 to 100, with the pointer at its bottom
// left. FMarker then switches to rmBL, whose opposite corner at 100 is the one that must stay
// fixed; keeping rmBR would pin the side at 50 on the next move.
void TkvRectangle::FollowCrossing(TkvMarker* M, const TPoint& P) {
  if (M != FMarker || M->GetID() == rmMM) return;
  // The markers that can take the dragged role: the four corners, or the two opposite edges.
  std::vector<TkvRectangleMarker> Roles;
  bool ByX = true, ByY = true;
  switch (M->GetID()) {
  case rmTM:
  case rmBM:
    Roles = {rmTM, rmBM};
    ByX = false;
    break;
  case rmML:
  case rmMR:
    Roles = {rmML, rmMR};
    ByY = false;
    break;
  default:
    Roles = {rmTL, rmTR, rmBR, rmBL};
    break;
  }
  // A marker with no place on the screen gets the greatest distance, so it cannot take over the
  // role.
  const auto Distance = [&](TkvRectangleMarker R) {
    const TPoint S = FMarkers[R]->GetPoint();
    if (!IsUsableScreenPoint(S)) return std::numeric_limits<double>::max();
    // Edge markers are compared along the axis they move on, as the pointer may be far from the
    // middle of the edge along the other.
    const double DX = ByX ? double(S.X) - P.X : 0, DY = ByY ? double(S.Y) - P.Y : 0;
    return DX * DX + DY * DY;
  };
  // Ties keep the marker being dragged.
  TkvRectangleMarker Best = M->GetID();
  double BestDistance = Distance(Best);
  for (TkvRectangleMarker R : Roles)
    if (const double D = Distance(R); D < BestDistance) {
      Best = R;
      BestDistance = D;
    }
  FMarker = FMarkers[Best].get();
}
