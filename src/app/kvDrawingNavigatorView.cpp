// The view model of the control: the picture rectangle, zoom about a point, pan, fit, zoom to a
// rectangle, centring a point and the previous views.
#include "app/kvDrawingNavigator.h"

#include <algorithm>
#include <cmath>

#include "app/kvTools.h"
#include "app/kvViewGeometry.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/View.h"
#include "platform/SettingScope.h"

namespace {

// Turns a tiny extent into an exact zero, so that the callers' comparisons with 0 are enough to
// guard their divisions.
double ZeroBelow(double V, double Eps) {
  return std::fabs(V) < Eps ? 0 : V;
}

// Clears a state flag on every way out.
struct TStateScope {
  // Held by reference and cleared without regard to its earlier value, so an inner scope for the
  // same flag would end the outer one's state early.
  TkvDrawingNavigatorStateSet& State;
  TkvDrawingNavigatorStates Item;
  TStateScope(TkvDrawingNavigatorStateSet& S, TkvDrawingNavigatorStates I) : State(S), Item(I) {
    State.Include(Item);
  }
  ~TStateScope() { State.Exclude(Item); }
};

// Changes of the draw matrix each tell the control that the picture changed; within this scope
// none of them renders, and the one change of the picture rectangle that follows renders once.
struct TMatrixChangeScope {
  TkvDrawingNavigator& N;
  // ImgUnLock lowers the count without rendering, unlike EndUpdate. The ChangePictureRect that
  // should render must therefore come after this scope has closed; inside it DoPictureMove and
  // DoChangeScale would find the lock held and skip the rendering.
  explicit TMatrixChangeScope(TkvDrawingNavigator& AN) : N(AN) { N.ImgLock(); }
  ~TMatrixChangeScope() { N.ImgUnLock(); }
};

// Raises the update lock for a scope; the outermost release renders.
} // namespace

// --- The picture rectangle ---

bool TkvDrawingNavigator::ChangePictureRect(const TF2DRect& ARect) {
  FPictureRectChanged = false;
  // Measured once normalised: a reversed rectangle is no smaller than the same one upright.
  TF2DRect R = NormalizedViewRect(ARect);
  // Written as negated comparisons so that a NaN size is refused too. With a finite Left, an
  // infinite Right makes the width infinite and fails the size test, so only Left and Top need the
  // check for finiteness.
  if (!(FMaxDim > R.Right - R.Left) || !(FMaxDim > R.Bottom - R.Top) || !std::isfinite(R.Left) ||
      !std::isfinite(R.Top))
    return false;
  AdjustPictureRect(R);
  const TF2DRect Old = FPictureRect2D;
  // Sizes that differ by less than a pixel count as equal, which makes the change a pan and not a
  // zoom. Going from 800 to 800.4 wide while moving 5 pixels ends in DoPictureMove. If the
  // position is also within a pixel, nothing is stored and nobody is notified.
  const bool SameSize = std::fabs((R.Right - R.Left) - (Old.Right - Old.Left)) < 1 &&
                        std::fabs((R.Bottom - R.Top) - (Old.Bottom - Old.Top)) < 1;
  if (SameSize && std::fabs(R.Left - Old.Left) < 1 && std::fabs(R.Top - Old.Top) < 1) return false;
  // FitToSize raises FFitting around its own change; an accepted change from elsewhere means the
  // view is no longer fitted.
  if (FFitting == 0) FFitted = false;
  FPictureRect2D = R;
  // Must come before the notifications below: RenderNow skips a buffer that is still valid, and
  // this call is what makes it invalid.
  SetPictureRectChanged(true);
  UpdateScrollBars();
  if (SameSize)
    DoPictureMove();
  else
    DoChangeScale();
  return std::fabs(R.Left - Old.Left) > 1e-9 || std::fabs(R.Top - Old.Top) > 1e-9 ||
         std::fabs(R.Right - Old.Right) > 1e-9 || std::fabs(R.Bottom - Old.Bottom) > 1e-9;
}

// Corrects the requested rectangle in order of precedence. Stretching replaces it with the
// available area, matrix mode leaves it alone, and otherwise it gets the aspect of FExtents and is
// then centred. FExtents must already describe the drawing that the rectangle is meant for.
void TkvDrawingNavigator::AdjustPictureRect(TF2DRect& R) {
  if (FStretch) {
    R = ToF2DRect(GetAvailableClientRect());
    return;
  }
  if (IsMatrixMode()) return;
  const double MaxDim = FMaxDim;
  // A pan keeps its size untouched here, so that ChangePictureRect still sees it as a move.
  if (!FState.Contains(dnsLoading) && !FState.Contains(dnsMoving)) {
    const double W = R.Right - R.Left, H = R.Bottom - R.Top;
    const double EW = ZeroBelow(FExtents.Right - FExtents.Left, 1e-9);
    const double EH = ZeroBelow(FExtents.Top - FExtents.Bottom, 1e-9);
    if (EW != 0 && EH != 0) {
      // E is the width that suits the given height, G the height that suits the given width.
      // Extents of 200 by 100 and a height of 300 give E = 600. The height leads unless it is zero
      // or E passes the limit; then the width leads. No computed side goes below 2 pixels.
      const double E = EW * H / EH;
      const double G = EH * W / EW;
      if (H != 0) {
        if (E <= MaxDim)
          R.Right = R.Left + std::max(E, 2.0);
        else
          R.Bottom = R.Top + std::max(std::min(G, MaxDim), 2.0);
      } else if (G <= MaxDim)
        R.Bottom = R.Top + std::max(G, 2.0);
      else
        R.Right = R.Left + std::max(std::min(E, MaxDim), 2.0);
    }
  }
  if (FCenterAlignment) {
    const TRect A = GetAvailableClientRect();
    const double W = R.Right - R.Left, H = R.Bottom - R.Top;
    // Each axis is centred only if the picture fits along it: 600 pixels in an available 1000
    // leave 200 on the left. A longer side keeps its position, so it can still be panned.
    if (A.Width() >= W) R = OffsetViewRect(R, A.Left + (A.Width() - W) * 0.5 - R.Left, 0);
    if (A.Height() >= H) R = OffsetViewRect(R, 0, A.Top + (A.Height() - H) * 0.5 - R.Top);
  }
}

// --- Zoom and pan ---

bool TkvDrawingNavigator::AlterScale(double AFactor, bool AIsAbsolute, TPoint APosition) {
  // The negated test refuses NaN along with zero, negative and tiny factors.
  if (!(AFactor > 1e-6)) return false;
  // An absolute scale becomes a factor relative to the current one: asking for 2 at a scale of 0.5
  // gives 4.
  if (AIsAbsolute) AFactor /= GetScale();
  double W = std::fabs(FPictureRect2D.Right - FPictureRect2D.Left);
  double H = std::fabs(FPictureRect2D.Bottom - FPictureRect2D.Top);
  if (W <= 0) W = 2;
  if (H <= 0) H = 2;
  const double K = std::min({1.0, FMaxDim / (W * AFactor), FMaxDim / (H * AFactor)});
  const double C = AFactor * K;
  if (IsMatrixMode()) {
    TFMatrix M = FTool->GetDrawMatrix();
    for (int Row = 0; Row < 4; ++Row)
      for (int Col = 0; Col < 3; ++Col)
        M.M(Row, Col) *= C;
    for (int Row = 0; Row < 3; ++Row)
      if (!(DotFPoint(M.V(Row), M.V(Row)) > 1e-100)) return false; // a degenerate matrix
    if (std::fabs(C - 1) < 1e-9 || std::fabs(C) < 1e-9) return false;
    TkvUpdateScope Update(*this);
    const TFPoint Ctr = FTool->GetPictureCenter();
    const TFPoint O = TransformFPoint(Ctr, FTool->GetDrawMatrix());
    const TFPoint V = TransformVector(Ctr, M);
    const TFPoint P{double(APosition.X), double(APosition.Y), 0};
    // Keeps the point under APosition fixed. The centre O has to move to P + C * (O - P), and V,
    // its scaled and rotated vector, is subtracted to get the translation. With O.X = 300, P.X =
    // 100 and C = 2 the centre goes to 500.
    M.E0 = {O.X - V.X - (1 - C) * (O.X - P.X), O.Y - V.Y - (1 - C) * (O.Y - P.Y),
            O.Z - V.Z - (1 - C) * (O.Z - P.Z)};
    FTool->SetDrawMatrix(M);
    FTool->ResetRotCenter(Center());
    return ChangePictureRect(FTool->GetPictureRect2D());
  }
  const double PX = APosition.X, PY = APosition.Y;
  const TF2DRect& O = FPictureRect2D;
  // Each edge's distance from the fixed point grows by C: with PX = 300, Left = 100 and C = 2 the
  // new left edge is -100.
  TF2DRect R{PX - C * (PX - O.Left), PY - C * (PY - O.Top), PX + C * (O.Right - PX),
             PY + C * (O.Bottom - PY)};
  if (R.Right - R.Left < 2) R.Right = R.Left + 2;
  if (R.Bottom - R.Top < 2) R.Bottom = R.Top + 2;
  return ChangePictureRect(R);
}

bool TkvDrawingNavigator::MovePictureRect(int32_t ADeltaX, int32_t ADeltaY) {
  return MovePictureRect2D(ADeltaX, ADeltaY);
}

bool TkvDrawingNavigator::MovePictureRect2D(double ADeltaX, double ADeltaY) {
  // DoPictureMove calls clients and OnPictureMove while the flag is set, so a handler that tries
  // to pan again is turned away here instead of recursing.
  if (FState.Contains(dnsMoving)) return false;
  TStateScope Moving(FState, dnsMoving);
  TF2DRect R;
  if (IsMatrixMode()) {
    TMatrixChangeScope Change(*this);
    FTool->TranslateDrawMatrix(ADeltaX, ADeltaY, 0);
    FTool->ResetRotCenter(Center());
    R = FTool->GetPictureRect2D();
  } else
    R = OffsetViewRect(FPictureRect2D, ADeltaX, ADeltaY);
  return ChangePictureRect(R);
}

// --- Fit ---

TF2DRect TkvDrawingNavigator::GetFitRect(double AWidth, double AHeight) {
  const TF2DRect Default{0, 0, AWidth, AHeight};
  TFRect Box = GetLayoutBox();
  if (IsBadFRect(Box)) return Default;
  // The box is measured after the image's rotation, so a turned drawing is fitted by the outline
  // it has on the screen.
  TransformBox(Box, FTool->GetRealImageMatrix());
  const double DW = Box.Right - Box.Left, DH = Box.Top - Box.Bottom;
  if (DW == 0 || DH == 0) return Default;
  // The smaller of the two scales wins, and one pixel is left free along the tighter side. For an
  // area of 801 by 401 and a box of 200 by 200, K starts at 4, needs a height of 800 and drops to
  // 2; the result is 400 by 400 at (200.5, 0.5).
  double K = (AWidth - 1) / DW;
  if (AHeight - 1 < DH * K) K = (AHeight - 1) / DH;
  const double W = K * DW, H = K * DH;
  const double L = (AWidth - W) * 0.5, T = (AHeight - H) * 0.5;
  return {L, T, L + W, T + H};
}

void TkvDrawingNavigator::FitToSize() {
  TkvUpdateScope Update(*this);
  {
    const TSettingScope<int32_t> Fitting(FFitting, FFitting + 1);
    if (IsMatrixMode()) FTool->RefreshCurrentLayout();
    const TF2DRect R = GetFitRect(ClientWidth(), ClientHeight());
    FTool->ApplyScale(R);
    ChangePictureRect(IsMatrixMode() ? FTool->GetPictureRect2D() : R);
  }
  // Set after the change and not by it, because ChangePictureRect returns early when the rectangle
  // is already the fitted one. The update lock is still held here, so the rendering on its release
  // sees the final state.
  FFitted = true;
}

void TkvDrawingNavigator::FitToSizeAndNotify() {
  FitToSize();
  for (const TNotifyEvent& E : FOnFitToSize)
    if (E) E(this);
}

// --- Zoom to a rectangle, show a point ---

bool TkvDrawingNavigator::ZoomRect(TF2DRect ARect, const TF2DRect& APictureRect) {
  TStateScope Zooming(FState, dnsZooming);
  ARect = NormalizedViewRect(ARect);
  const double W = ARect.Right - ARect.Left, H = ARect.Bottom - ARect.Top;
  if (std::fabs(W) < 1e-9 || std::fabs(H) < 1e-9) return false;
  const double CW = ClientWidth(), CH = ClientHeight();
  const double KX = CW / W, KY = CH / H;
  double K, DX = 0, DY = 0;
  // Takes the scale at which the whole rectangle fits and centres it along the other axis. A 100
  // by 100 rectangle in an 800 by 600 client has KX = 8, which would need 800 rows, so K is 6 and
  // DX is 100.
  if (KX * H > CH) {
    K = KY;
    DX = (CW - K * W) / 2;
  } else {
    K = KX;
    DY = (CH - K * H) / 2;
  }
  if (IsMatrixMode()) {
    TF2DRect R;
    {
      TMatrixChangeScope Change(*this);
      const TF2DPoint Mid{(ARect.Left + ARect.Right) * 0.5, (ARect.Top + ARect.Bottom) * 0.5};
      // The drawing point in the middle of the rectangle has to be read before the matrix is
      // scaled, since afterwards another point lies there.
      const TFPoint Position = FTool->Point2DToPosition(Mid);
      FTool->ScaleDrawMatrix(K, K, K);
      FTool->MovePositionToPoint(Position, Center());
      FTool->ResetRotCenter(Center());
      R = FTool->GetPictureRect2D();
    }
    return ChangePictureRect(R);
  }
  // The picture is measured from the rectangle's corner, scaled and then shifted. With a picture
  // left of 0, a rectangle left of 50, K = 6 and DX = 100, the new left is -200, and the
  // rectangle's edge lands at pixel 100.
  const TF2DRect P = OffsetViewRect(APictureRect, -ARect.Left, -ARect.Top);
  const double PW = APictureRect.Right - APictureRect.Left;
  const double PH = APictureRect.Bottom - APictureRect.Top;
  const TF2DRect R{K * P.Left, K * P.Top, K * P.Left + K * PW, K * P.Top + K * PH};
  return ChangePictureRect(OffsetViewRect(R, DX, DY));
}

bool TkvDrawingNavigator::ShowPoint(const TFPoint& APoint, double AScale) {
  // A negative scale means keeping the current one.
  if (AScale < 0) AScale = GetScale();
  if (Empty()) return false;
  if (IsMatrixMode()) {
    const TFPoint A = FTool->ConvertUnits(FExtents.TopLeft());
    const TFPoint B = FTool->ConvertUnits(FExtents.BottomRight());
    const double WD = B.X - A.X;
    const double SX = std::fabs(GetMatrixScale(FTool->GetDrawMatrix(), 1e-100).X);
    // A one-point drawing or a degenerate matrix gives no scale to reach.
    if (!(std::fabs(SX * WD) > 1e-12) || !(FWidthInPixels > 0)) return false;
    // SX * WD is the present width in pixels, so F is the wanted width over the present one: a
    // scale of 2 on 500 pixels with 250 now shown gives 4.
    const double F = AScale * FWidthInPixels / (SX * WD);
    if (!(F > 0) || !std::isfinite(F)) return false;
    TkvUpdateScope Update(*this);
    FTool->ScaleDrawMatrix(F, F, F);
    FTool->MovePositionToPoint(APoint, Center());
    FTool->SetPictureOffset(APoint);
    return ChangePictureRect(FTool->GetPictureRect2D());
  }
  const double EW = FExtents.Right - FExtents.Left, EH = FExtents.Top - FExtents.Bottom;
  const bool HasW = std::fabs(EW) >= 1e-9, HasH = std::fabs(EH) >= 1e-9;
  const double W = AScale * FWidthInPixels;
  // Without a size to show, the view would collapse to two pixels: keep it.
  if ((!HasW && !HasH) || !(W > 0)) return false;
  TF2DRect R{0, 0, 2, 2};
  if (HasW && HasH) {
    R.Right = W;
    R.Bottom = W * EH / EW;
  } else if (HasH)
    R.Bottom = W;
  else
    R.Right = W;
  // Shifts the rectangle so that the point falls on the middle of the client. With R.Right = 1000,
  // extents from 0 to 200 and a point at 50, the point lies at 250; a client width of 800 makes DX
  // 150. Y is measured from the top of the extents because drawing Y grows upwards. A flat axis is
  // not shifted.
  const double DX =
      std::fabs(EW) > 1e-6 ? (ClientWidth() / 2) - R.Right * (APoint.X - FExtents.Left) / EW : 0;
  const double DY =
      std::fabs(EH) > 1e-6 ? (ClientHeight() / 2) - R.Bottom * (FExtents.Top - APoint.Y) / EH : 0;
  return ChangePictureRect(OffsetViewRect(R, DX, DY));
}

// Works out the view with the draw matrix as scratch space, under a scope that prevents rendering,
// and applies the result only after that scope has closed. Every refusal inside the scope goes
// through Refuse, which puts the saved matrix back.
bool TkvDrawingNavigator::ShowRect(TFRect ARect) {
  if (!IsDrawingBound()) return false;
  const TFPoint A = FTool->ConvertUnits(ARect.TopLeft());
  const TFPoint B = FTool->ConvertUnits(ARect.BottomRight());
  ARect.SetTopLeft(A);
  ARect.SetBottomRight(B);
  const double CW = ClientWidth(), CH = ClientHeight();
  TF2DRect Result;
  // Set when the rectangle is zoomed to on the screen at the fit scale.
  bool ZoomOnScreen = false;
  TF2DRect ZoomBand, ZoomPicture;
  {
    TMatrixChangeScope Change(*this);
    const TFMatrix Saved = FTool->GetDrawMatrix();
    // A rectangle that cannot be shown leaves the view as it was.
    const auto Refuse = [&] {
      FTool->SetDrawMatrix(Saved);
      return false;
    };
    if (IsMatrixMode() && std::fabs(ARect.Right - ARect.Left) >= 1e-9 &&
        std::fabs(ARect.Top - ARect.Bottom) >= 1e-9) {
      const TFRect Box = TransformBoxCopy(ARect, FTool->GetDrawMatrix());
      const double BW = Box.Right - Box.Left, BH = Box.Top - Box.Bottom;
      if (!(BW > 1e-12) || !(BH > 1e-12)) return Refuse();
      double K = CW / BW;
      // Reduces to CH / BH, the scale at which the height just fits.
      if (CH < BH * K) K = CH * K / (BH * K);
      FTool->ScaleDrawMatrix(K, K, K);
      const TFPoint Mid{(ARect.Left + ARect.Right) * 0.5, (ARect.Top + ARect.Bottom) * 0.5,
                        (ARect.Z1 + ARect.Z2) * 0.5};
      FTool->MovePositionToPoint(Mid, Center());
      FTool->ResetRotCenter(Center());
      Result = FTool->GetPictureRect2D();
    } else {
      // The picture is laid out at the largest allowed size first. GetScreenPoint gives whole
      // pixels, so a small rectangle is still distinguishable here when it would vanish at the
      // client's size.
      const TF2DRect F = GetFitRect(FMaxDim, FMaxDim);
      FTool->ApplyScale(F);
      const TPoint P1 = FTool->GetScreenPoint(ARect.TopLeft());
      const TPoint P2 = FTool->GetScreenPoint(ARect.BottomRight());
      const TRect S{std::min(P1.X, P2.X), std::min(P1.Y, P2.Y), std::max(P1.X, P2.X),
                    std::max(P1.Y, P2.Y)};
      if (S.Left < S.Right && S.Top < S.Bottom) {
        // The draw matrix is deliberately not restored on this path: in matrix mode ZoomRect reads
        // the middle of the band through it, and otherwise it works from ZoomPicture.
        ZoomOnScreen = true;
        ZoomBand = ToF2DRect(S);
        ZoomPicture = F;
      } else if (CW < 1 || CH < 1)
        return Refuse();
      // Below one pixel at the fit scale: scale from the extents instead.
      if (!ZoomOnScreen) {
        const double DW = FExtents.Right - FExtents.Left, DH = FExtents.Top - FExtents.Bottom;
        const double PW = std::fabs(ARect.Right - ARect.Left);
        const double PH = std::fabs(ARect.Top - ARect.Bottom);
        if (!(DW > 1e-6) || !(DH > 1e-6) || !(PW > 1e-6) || !(PH > 1e-6)) return Refuse();
        const double Max = FMaxDim;
        double D = std::min(CH / PH, CW / PW);
        TF2DRect R{0, 0, std::min(DW * D, Max), std::min(DH * D, Max)};
        // If the whole picture would be two pixels high or less, the larger of the two scales is
        // used instead, and the rectangle may then overflow the client along one axis.
        if (R.Bottom - R.Top <= 2) {
          D = std::max(CH / PH, CW / PW);
          R = {0, 0, std::min(DW * D, Max), std::min(DH * D, Max)};
        }
        const auto Limit = [Max](double V) {
          return std::copysign(std::min(std::fabs(V), Max), V);
        };
        // Brings the rectangle's top left corner to the client's origin: with the extents starting
        // at 10, the rectangle at 60 and D = 4, the picture shifts by -200. Limit caps the
        // distance at FMaxDim and keeps its sign.
        R = OffsetViewRect(R, Limit(RoundToInt((FExtents.Left - ARect.Left) * D)),
                           Limit(-(D * (FExtents.Top - ARect.Top))));
        const TRect Rounded = F2DRectToRect(R);
        if (Rounded.Left >= Rounded.Right || Rounded.Top >= Rounded.Bottom) return Refuse();
        FTool->ApplyScale(R);
        if (IsMatrixMode()) {
          FTool->ResetRotCenter(Center());
          R = FTool->GetPictureRect2D();
        }
        Result = R;
      }
    }
  }
  if (ZoomOnScreen) return ZoomRect(ZoomBand, ZoomPicture);
  return ChangePictureRect(Result);
}

// --- Extents changed ---

void TkvDrawingNavigator::CorrectPictureRectByExtents() {
  const TFRect E = GetPictureExtents();
  if (IsMatrixMode()) {
    FTool->ResetRotCenter(Center());
    ChangePictureRect(FTool->GetPictureRect2D());
    FExtents = E;
    return;
  }
  const TFRect Old = FExtents;
  TF2DRect R = FPictureRect2D;
  if (!IsBadFRect(Old) && !IsBadFRect(E)) {
    const double OW = ZeroBelow(Old.Right - Old.Left, 1e-6);
    if (OW != 0) {
      // Keeps the pixels per unit, so that what was already drawn stays in place. Extents growing
      // from 0..100 to -20..100 over a picture of 0..500 give B = 5, Left = -100 and Right = 500;
      // drawing point 0 remains at pixel 0.
      const double B = (R.Right - R.Left) / OW;
      R.Left = R.Left - (Old.Left - E.Left) * B;
      R.Right = R.Left + B * (E.Right - E.Left);
    }
    const double OH = ZeroBelow(Old.Top - Old.Bottom, 1e-6);
    if (OH != 0) {
      const double B = (R.Bottom - R.Top) / OH;
      R.Top = R.Top - (E.Top - Old.Top) * B;
      R.Bottom = R.Top + B * (E.Top - E.Bottom);
    }
  }
  // After a rotation the old extents say nothing about where points lie now, so only the new size
  // is kept and it is centred on the old picture.
  if (FState.Contains(dnsAfterRotate)) {
    const TF2DPoint C = GetPictureRectCenter2D();
    const double W = R.Right - R.Left, H = R.Bottom - R.Top;
    R = {C.X - W * 0.5, C.Y - H * 0.5, C.X + W * 0.5, C.Y + H * 0.5};
  }
  // The new rectangle has the new extents' aspect: keep that aspect while it is written.
  FExtents = E;
  ImgLock();
  ChangePictureRect(R);
  ImgUnLock();
  // Set again because DoChangeScale and DoPictureMove replace FExtents with a fresh
  // GetPictureExtents while the rectangle is written.
  FExtents = E;
}

// --- Previous views ---

TkvView* TkvDrawingNavigator::GetLayoutView(int32_t AIndex) {
  return FTool->GetLayoutView(AIndex);
}

void TkvDrawingNavigator::SaveView(const TRect* ARect) {
  if (!IsDrawingBound()) return;
  TkvView* V = GetLayoutView();
  if (!V) return;
  V->SetDrawMatrix(FTool->GetDrawMatrix());
  const TRect R = ARect ? *ARect : GetPictureRect();
  if (R.Left == R.Right && R.Top == R.Bottom) return;
  // A view equal to the latest stored one is not pushed, so going back does not stop twice at the
  // same place.
  if (V->HasView() && V->GetActiveView() == R) return;
  V->PushView(R);
}

bool TkvDrawingNavigator::HasPreviousView() {
  TkvView* V = GetLayoutView();
  return V && V->HasView();
}

void TkvDrawingNavigator::CallPreviousView() {
  TkvView* V = GetLayoutView();
  if (!V || !(V->HasBaseView() || V->HasView())) return;
  TStateScope SetView(FState, dnsSetView);
  V->PopView();
  const TRect A = V->GetActiveView();
  if (!IsMatrixMode()) {
    SetPictureRect(A);
    return;
  }
  if (A == GetPictureRect()) {
    SetPictureRect(A);
    return;
  }
  const double PW = GetPictureRectWidth();
  // The ratio of the saved width to the current one: 1600 over 800 doubles the scale. A current
  // width of zero gives infinity or NaN, which the next test refuses.
  const double F = double(A.Right - A.Left) / PW;
  // A view of no width cannot be scaled to.
  if (!(F > 0) || !std::isfinite(F)) return;
  TkvUpdateScope Update(*this);
  const TRect Cur = GetPictureRect();
  // Read before the scaling, like the middle in ZoomRect; this point is then moved to the middle
  // of the saved rectangle.
  const TFPoint Position =
      FTool->Point2DToPosition({(Cur.Left + Cur.Right) * 0.5, (Cur.Top + Cur.Bottom) * 0.5});
  FTool->SetPictureOffset(FTool->GetPictureCenter());
  FTool->ScaleDrawMatrix(F, F, F);
  FTool->MovePositionToPoint(
      Position, {RoundToInt((A.Left + A.Right) * 0.5), RoundToInt((A.Top + A.Bottom) * 0.5)});
  FTool->ResetRotCenter(Center());
  ChangePictureRect(FTool->GetPictureRect2D());
}
