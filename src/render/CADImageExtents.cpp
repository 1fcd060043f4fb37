// Extents, borders, zoom, the current layout, the drawing box, the clipping window and the
// visible area of the drawing picture.
#include <algorithm>
#include <cmath>

#include "fonts/MVFont.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "platform/Numbers.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

namespace {

// Works out which part of the drawing the picture covers and how large it appears. A layout, a
// drawing box or plot settings supply a box; SetExtents turns it into limits with rotation and
// border, and UpdateExtentsAndZoom derives FExtents and FZoom from those limits. The size methods
// and the clipping window then read that shared state, so the limits must be set before they are
// asked. In the extents Top is the larger Y, while the clipping window runs Y down.
constexpr TFRect UnitFRect{0, 1, 0, 1, 0, 0};

} // namespace

// ---- size and zoom ----

TF2DPoint TkvCADImage::AbsSize() const {
  // Plot paper goes before the clipping window, and the window before the limits. The paper height
  // is taken as an absolute value because GetDrawingExtents exchanges Top and Bottom.
  if (FUsePlotSetting) {
    TFRect E = GetDrawingExtents();
    return {std::fabs(E.Right - E.Left), std::fabs(E.Top - E.Bottom)};
  }
  if (FClippingRect)
    return {FClippingRect->Right - FClippingRect->Left, FClippingRect->Bottom - FClippingRect->Top};
  return {FXMax - FXMin, FYMax - FYMin};
}

int32_t TkvCADImage::GetWidth() const {
  // Half a pixel is added before rounding, which pushes fractions upward: 10.2 units at zoom 1
  // become 10.7 and then 11. A result of 0 becomes 1, so that a flat drawing still has a side.
  int32_t W = RoundToInt(AbsWidth() * FZoom + 0.5);
  return W == 0 ? 1 : W;
}

int32_t TkvCADImage::GetHeight() const {
  int32_t H = RoundToInt(AbsHeight() * FZoom + 0.5);
  return H == 0 ? 1 : H;
}

void TkvCADImage::UpdateExtentsAndZoom() {
  // FExtents is refreshed before AbsSize, which can read it back through GetDrawingExtents when
  // plot settings are on but no layout supplies them.
  FExtents = {FXMin, FYMax, FZMin, FXMax, FYMin, FZMax};
  const TF2DPoint S2 = AbsSize();
  double L = std::max(S2.X, S2.Y), S = std::min(S2.X, S2.Y);
  if (L == 0) L = 1e-20;
  if (S == 0) S = 1e-20;
  // The zoom base of the engine is 0, so the lower bound of 1 is what remains of it.
  constexpr double ZoomBase = 0;
  // From 10 units up the zoom is 1, or less where the longer side would exceed MaxPictureSide.
  // Smaller drawings are enlarged tenfold, so a side of 4 units gives about 40 pixels.
  if (L >= 10)
    FZoom = std::min(std::max(ZoomBase / S, 1.0), MaxPictureSide / L);
  else
    FZoom = 10;
}

// ---- extents ----

void TkvCADImage::SetLimits(const TFRect& B) {
  FXMin = B.Left;
  FXMax = B.Right;
  FYMin = B.Bottom;
  FYMax = B.Top;
  FZMin = B.Z1;
  FZMax = B.Z2;
}

void TkvCADImage::SetExtents(const TFRect& ABox, bool AIs3D) {
  // Without a usable box the handler may supply one, which counts if it answers true; otherwise
  // the unit square stands in. This path leaves the centre, the offset and the disproportionate
  // shifts as they were.
  if (IsBadFRect(ABox)) {
    TFRect B = UnitFRect;
    if (FOnGetBox) {
      TFRect Copy = ABox;
      if (FOnGetBox(this, Copy)) B = Copy;
    }
    FPureExtents = B;
    SetLimits(B);
    UpdateExtentsAndZoom();
    Changed();
    return;
  }
  // A valid FDrawingBox overrides the box passed in. Here the handler edits B in place and its
  // answer is ignored.
  TFRect B = IsBadFRect(FDrawingBox) ? ABox : FDrawingBox;
  if (FOnGetBox) FOnGetBox(this, B);
  // The centre is taken before the rotation, so it stays in unrotated drawing coordinates.
  FCenter = {(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2, (B.Z1 + B.Z2) / 2};
  FOffset = FCenter;
  TransformBox(B, GetRotMatrix());
  FPureExtents = B;
  double BX = 0, BY = 0;
  if (!FIsWithoutBorder) {
    if (FBorderType == btGlobal) {
      BX = BY = std::fabs(FBorderSize);
    } else {
      // Outside btGlobal the border is a share of the box: 0.05 of a width of 200 adds 10 on
      // either side. A negative result falls back to 1 unit.
      BX = FBorderSize * (B.Right - B.Left);
      BY = FBorderSize * (B.Top - B.Bottom);
    }
    if (BX < 0) BX = 1;
    if (BY < 0) BY = 1;
  }
  if (IsBadFRect(B))
    SetLimits(UnitFRect);
  else
    SetLimits({B.Left - BX, B.Top + BY, B.Z1, B.Right + BX, B.Bottom - BY, B.Z2});
  FXDisproportionateShift = FYDisproportionateShift = 0;
  if (FResizeDisproportionateDrawing) {
    const double W = std::fabs(FXMax - FXMin), H = std::fabs(FYMax - FYMin);
    // A box more than 16 times longer than wide is padded to a square about its middle. With W = 1
    // and H = 100 the shift is 49.5 and the width becomes 100. Testing for zero first keeps the
    // division valid.
    if (W == 0 || H / W > 16) {
      FXDisproportionateShift = (H - W) / 2;
      FXMin -= FXDisproportionateShift;
      FXMax += FXDisproportionateShift;
    } else if (H == 0 || W / H > 16) {
      FYDisproportionateShift = (W - H) / 2;
      FYMin -= FYDisproportionateShift;
      FYMax += FYDisproportionateShift;
    }
  }
  UpdateExtentsAndZoom();
  Changed();
}

void TkvCADImage::GetExtents() {
  if (FConverter) FConverter->DoExtents();
  SetCurrentLayout(FCurrentLayout ? FCurrentLayout : GetLayout(0));
}

void TkvCADImage::GetExtentsAfterRead() {
  if (FConverter) FConverter->DoExtentsAfterRead();
  SetCurrentLayout(FCurrentLayout ? FCurrentLayout : GetLayout(0));
}

void TkvCADImage::RefreshCurrentLayout() {
  if (!FCurrentLayout) return;
  SetExtents(FUsePlotSetting ? GetDrawingExtents() : FCurrentLayout->GetBox(),
             FCurrentLayout->GetCADSpace() != csUndefined);
}

void TkvCADImage::SetCurrentLayout(TkvDXFLayout* ALayout) {
  const bool LayoutChanged = ALayout && ALayout != FCurrentLayout;
  FCurrentLayout = ALayout;
  if (ALayout) {
    // The matrix is loaded from the layout just on a real change, so selecting the same layout
    // again keeps the current view rotation.
    if (!FCustomDraw && LayoutChanged) FDraw.Matrix = ALayout->RotMatrix();
    SetExtents(FUsePlotSetting ? GetDrawingExtents() : ALayout->GetBox(),
               ALayout->GetCADSpace() != csUndefined);
  } else {
    FDraw.Matrix = IdentityMatrix;
    SetExtents(BadFRect, false);
  }
  if (FOnLayoutChange) FOnLayoutChange(this);
}

TFRect TkvCADImage::GetDrawingExtents() const {
  if (FUsePlotSetting && FCurrentLayout)
    if (const TkvDXFPlotSettings* P = FCurrentLayout->GetPlotSettings()) {
      TFRect R = P->GetPlotPaperArea();
      std::swap(R.Top, R.Bottom);
      return R;
    }
  return FExtents;
}

void TkvCADImage::SetDrawingBox(const TFRect& ABox) {
  // Stored first, because SetExtents reads FDrawingBox and prefers it to its argument.
  FDrawingBox = ABox;
  if (IsBadFRect(ABox)) {
    if (FCurrentLayout) {
      SetExtents(FCurrentLayout->GetBox(), FCurrentLayout->GetCADSpace() != csUndefined);
    } else {
      // A converter without layouts gets an empty one, so that GetLayout(0) has something to find.
      if (FConverter && FConverter->GetLayoutsCount() == 0)
        FConverter->AddLayout(MakeEntity<TkvDXFLayout>());
      FCurrentLayout = GetLayout(0);
      SetExtents(TFRect{0, 0, 0, 0, 0, 0}, false);
    }
  } else {
    SetExtents(FDrawingBox, true);
  }
  Changed();
}

// ---- clipping window ----

void TkvCADImage::SetClippingRect(const TFRect* AValue) {
  if (!AValue)
    FClippingRect.reset();
  else if (FClippingRect)
    *FClippingRect = *AValue;
  else
    FClippingRect = std::make_unique<TFRect>(*AValue);
  Changed();
}

void TkvCADImage::SetClippingRectExt(const TFRect& AValue) {
  // The window is kept in drawing units from the extents' upper left corner, Y down: fitted onto
  // a rectangle of the extents' own size at the origin, the draw matrix maps the box straight
  // into that frame (the extents' Top is their larger Y, not an upper screen edge).
  const TFRect E = FExtents;
  // This refits the draw matrix as a side effect, and the transform below depends on it.
  FitToRect(0, 0, E.Right - E.Left, E.Top - E.Bottom);
  TFRect A = TransformBoxCopy(AValue, FDraw.Matrix);
  std::swap(A.Top, A.Bottom);
  TFRect R;
  R.Left = A.Left;
  R.Top = A.Top;
  R.Right = A.Right - A.Left + R.Left;
  R.Bottom = A.Bottom - A.Top + R.Top;
  R.Z1 = R.Z2 = 0;
  SetClippingRect(&R);
}

void MapExtentsToRect(const TRect& Rect, const TFRect& AExtents, const TFRect* AClip, TRect& R) {
  // Finds where the whole extents must lie for the clip window to fill Rect. With Rect 0 to 100, a
  // window from 50 to 100 and extents 200 wide, the scale is 2, Left is -100 and Right is -100 +
  // 100 * 4 = 300.
  R = Rect;
  if (!AClip) return;
  const double CW = AClip->Right - AClip->Left, CH = AClip->Bottom - AClip->Top;
  const double RW = double(Rect.Right) - Rect.Left, RH = double(Rect.Bottom) - Rect.Top;
  double S = CW != 0 ? RW / CW : 1;
  R.Left = RoundToInt(Rect.Left - std::nearbyint(AClip->Left * S));
  if (CW != 0) S = (AExtents.Right - AExtents.Left) / CW;
  R.Right = RoundToInt(R.Left + std::nearbyint(RW * S));
  if (CH != 0) S = RH / CH;
  R.Top = RoundToInt(Rect.Top - std::nearbyint(AClip->Top * S));
  if (CH != 0) S = (AExtents.Top - AExtents.Bottom) / std::fabs(CH);
  R.Bottom = RoundToInt(R.Top + std::nearbyint(RH * S));
}

// ---- visible area and screen boxes ----

void TkvCADImage::SetVisibleArea(const TPoint& AValue) {
  if (AValue.X != FVisibleArea.X && AValue.Y != FVisibleArea.Y) ResetSnapMatrix();
  FVisibleArea = AValue;
}

void TkvCADImage::ResetSnapMatrix() {
  FSnapMatrix->Clear();
  FSnapMatrix->Resize(FVisibleArea.X, FVisibleArea.Y);
}

void TkvCADImage::GetBoxScreenRect(const TFRect& ABox, TRect& R) const {
  // Starts inside out, so that the first corner sets both sides.
  R = {2147483647, 2147483647, -2147483647, -2147483647};
  for (int I = 0; I < 8; ++I) {
    TFPoint P{(I & 1) ? ABox.Right : ABox.Left, (I & 2) ? ABox.Bottom : ABox.Top,
              (I & 4) ? ABox.Z2 : ABox.Z1};
    ExpandRectByPoint(R, GetPoint(P));
  }
}

std::optional<Region> TkvCADImage::GetPlotAreaRegion() const {
  if (!FUsePlotSetting || !FCurrentLayout) return std::nullopt;
  const TkvDXFPlotSettings* P = FCurrentLayout->GetPlotSettings();
  if (!P) return std::nullopt;
  TFRect Area =
      P->GetPlotType() == ptWindowSpecified ? P->GetPlotPrintableArea() : P->GetPlotMarginsArea();
  TRect R;
  GetBoxScreenRect(Area, R);
  auto Grow = [](int32_t V, int32_t D) {
    // Added in 64 bits and clamped, since a side already at the limit would overflow.
    return int32_t(std::clamp<int64_t>(int64_t(V) + D, -2147483647, 2147483647));
  };
  return Region(TRect{Grow(R.Left, -1), Grow(R.Top, -1), Grow(R.Right, 1), Grow(R.Bottom, 1)});
}
