// Draw procedures of paper space: viewports (their frame, picking area and the clip of the model
// walk inside them), dimensions before their block is walked, and the paper sheet under a
// layout.
#include <algorithm>

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "render/DevicePoints.h"
#include "render/kvSelection.h"

// Prepares and finishes the paper-space items that need more than plain drawing. A dimension
// returns 1 when its block should be walked and 0 when it is hidden or has no block. A viewport is
// a pair of calls: DrawViewport saves the output state, builds FViewPortRegion from the boundary
// and clips to it, and EndViewport undoes this after the contents are drawn. DrawPlotSheet stands
// apart and paints the paper, plot window and margins straight to the canvas.
int32_t TkvCADImage::BeginDimension(TkvDXFEntity* AEntity) {
  auto* D = dynamic_cast<TkvDXFInsert*>(AEntity);
  if (!FDimensionsVisible || !D || !D->GetBlock()) return 0;
  if (FSelectionMatrix && !FIsIterator) {
    AddToSelectionMatrix(AEntity);
    FSelectionMatrix->Changed();
  }
  return 1;
}

// ---- viewports ----

bool TkvCADImage::DrawViewport(TkvDXFEntity* AEntity) {
  auto* V = dynamic_cast<TkvDXFViewport*>(AEntity);
  if (!V || !V->IsDraw()) return false;
  TkvSelectionMatrix* Sel = UsableMatrix();
  // The picking clip is saved before anything else and restored last in EndViewport, so the two
  // calls nest around all other state.
  if (Sel) Sel->SaveClipRGN();
  // A non-null FViewPortCanvasParams also marks an open viewport: EndViewport does nothing without
  // it.
  FViewPortCanvasParams = std::make_unique<TkvViewPortCanvasParams>();
  FViewPortCanvasParams->HDC = SaveOutputState(AEntity);
  if (!FIsIterator && FCanvas)
    FViewPortCanvasParams->CanvasParams = {FCanvas->GetPen(), FCanvas->GetBrush(),
                                           FCanvas->GetFont(), FCanvas->GetTextColor()};
  const TFRect& S = V->GetRect();
  const TPoint TL = GetPoint({S.Left, S.Top, 0}), TR = GetPoint({S.Right, S.Top, 0}),
               BR = GetPoint({S.Right, S.Bottom, 0}), BL = GetPoint({S.Left, S.Bottom, 0});
  FPoly.Clear();
  if (Sel && !FIsIterator) AddToSelectionMatrix(AEntity);
  // The boundary picks one of three shapes: a polyline, a group of region loops, or, for null and
  // other types, the viewport's own rectangle.
  TkvDXFEntity* Valid = V->GetValidBoundary(FConverter);
  auto* Boundary = dynamic_cast<TkvCADBasePolyline*>(Valid);
  auto* RegionBoundary = Boundary ? nullptr : dynamic_cast<TkvDXFGroup*>(Valid);
  if (RegionBoundary) {
    FViewPortRegion = Region();
    AddRegionLoops(*RegionBoundary, V->GetVisibleBoundary());
  } else if (!Boundary) {
    // The first corner is repeated to close the outline, which is why five points are passed on.
    for (const TPoint& P : {TL, TR, BR, BL, TL})
      AddTPointToList(&FPoly, P);
    const int32_t Five = 5;
    FViewPortRegion = DeviceRegion(PointsOf(FPoly), &Five, 1, ALTERNATE);
    if (V->GetVisibleBoundary()) {
      if (FkvExpPolyline) {
        FkvExpPolyline(PointsOf(FPoly), 5);
      } else if (TDC* C = DrawCanvas()) {
        SetOutputColor(FDraw.Color, ctBrushClear);
        C->Polyline(PointsOf(FPoly), 5);
      }
    }
  } else {
    const TFPointList& L = Boundary->GetPolyPoints();
    for (int32_t I = 0; I < L.GetCount(); ++I)
      AddTPointToList(&FPoly, GetPoint(L[I]));
    // FPoly holds X and Y as separate integers, so ten numbers make five points.
    const int32_t N = FPoly.GetCount() / 2;
    if (FkvExpPolyline) FkvExpPolyline(PointsOf(FPoly), N);
    FViewPortRegion = DeviceRegion(PointsOf(FPoly), &N, 1, ALTERNATE);
  }
  // A region boundary leaves FPoly empty, so this step is skipped for it; AddRegionLoops draws its
  // outlines itself.
  if (FPoly.GetCount() > 0 && !FkvExpPolyline && Sel) {
    const size_t N = size_t(FPoly.GetCount() / 2);
    // Fill mode makes the whole interior pickable, the other mode only the outline.
    if (Sel->GetViewPortMode() == vmFill) {
      Sel->GetBrush().SetStyle(bsSolid);
      Sel->Changed();
      Sel->GetHandle().Polygon(PointsOf(FPoly), N);
    } else {
      Sel->GetBrush().SetStyle(bsClear);
      Sel->Changed();
      Sel->GetHandle().Polyline(PointsOf(FPoly), N);
    }
    Sel->GetBrush().SetStyle(bsClear);
  }
  return ClipByRegion(AEntity, *FViewPortRegion);
}

void TkvCADImage::AddRegionLoops(TkvDXFGroup& ARegion, bool AVisible) {
  TkvSelectionMatrix* Sel = UsableMatrix();
  TDC* C = DrawCanvas();
  TkvIntegerList Loop;
  // Ends the loop collected so far and empties the list for the next. An empty list passes through
  // without effect, so separators in a row do no harm.
  auto CloseLoop = [&] {
    const int32_t Count = Loop.GetCount() / 2;
    const size_t N = size_t(Count);
    // Fewer than three points enclose no area. Combining by exclusive or turns a loop inside
    // another into a hole, and a third one inside that hole into clipped-in area again.
    if (N >= 3)
      *FViewPortRegion = *FViewPortRegion ^ DeviceRegion(PointsOf(Loop), &Count, 1, ALTERNATE);
    if (N >= 2 && AVisible) {
      if (Sel) Sel->GetHandle().Polyline(PointsOf(Loop), N);
      if (C) C->Polyline(PointsOf(Loop), N);
    }
    Loop.Clear();
  };
  if (AVisible && C) SetOutputColor(FDraw.Color, ctBrushClear);
  for (TkvDXFEntity* Child : ARegion) {
    if (!Child) continue;
    // A child of this type carries no points here; it separates one loop from the next.
    if ((Child->GetEntType() & 0x7F) == ceEntity) {
      CloseLoop();
    } else if (auto* L = dynamic_cast<TkvDXFLine*>(Child)) {
      AddTPointToList(&Loop, GetPoint(L->GetPoint()));
      AddTPointToList(&Loop, GetPoint(L->GetPoint1()));
    } else if (auto* P = dynamic_cast<TkvCADBasePolyline*>(Child)) {
      const TFPointList& Pts = P->GetPolyPoints();
      const int32_t N = Pts.GetCount();
      // Flag 8 walks the points backwards, so that they join the previous piece end to end: four
      // points are added as 3, 2, 1, 0.
      const bool Reverse = (P->GetFlags() & 8) != 0;
      for (int32_t I = 0; I < N; ++I)
        AddTPointToList(&Loop, GetPoint(Pts[Reverse ? N - 1 - I : I]));
    }
  }
  // The last loop need not have a separator after it, so it is closed here.
  CloseLoop();
}

void TkvCADImage::EndViewport(TkvDXFEntity* AEntity) {
  auto* V = dynamic_cast<TkvDXFViewport*>(AEntity);
  if (!V || !V->IsDraw() || !FViewPortCanvasParams) return;
  FViewPortRegion.reset();
  RestoreOutputState(AEntity, FViewPortCanvasParams->HDC);
  // The same condition as in DrawViewport, since the canvas tools were stored only then.
  if (!FIsIterator && FCanvas) {
    const TkvCanvasParams& P = FViewPortCanvasParams->CanvasParams;
    FCanvas->SetBrush(P.Brush);
    FCanvas->SetPen(P.Pen);
    FCanvas->SetFont(P.Font);
    FCanvas->SetTextColor(P.FontColor);
    // The cached colours must follow the restored tools, or later colour changes would be compared
    // with what the viewport's contents left behind.
    FColorPen = P.Pen.Color;
    FColorBrush = P.Brush.Color;
    FColorFont = P.FontColor;
  }
  SetPenWidth(1);
  FViewPortCanvasParams.reset();
  if (TkvSelectionMatrix* Sel = UsableMatrix()) Sel->RestoreClipRGN();
}

// ---- the paper sheet ----

void TkvCADImage::DrawPlotSheet() {
  TDC* C = FCanvas;
  if (!C || FIsIterator || !FCurrentLayout) return;
  if (FCurrentLayout->IsModel() && !FShowPlotForModel) return;
  const TkvDXFPlotSettings* PS = FCurrentLayout->GetPlotSettings();
  if (!PS) return;
  // Runs on leaving the method and resets only the line style to solid; colour and width stay as
  // the last outline set them.
  TScopeExit PenBack([C] {
    TPenSpec P = C->GetPen();
    P.Style = (P.Style & ~PS_STYLE_MASK) | PS_SOLID;
    C->SetPen(P);
  });
  auto Corners = [this](const TFRect& A, TPoint(&Q)[4]) {
    Q[0] = GetPoint({A.Left, A.Top, 0});
    Q[1] = GetPoint({A.Right, A.Top, 0});
    Q[2] = GetPoint({A.Right, A.Bottom, 0});
    Q[3] = GetPoint({A.Left, A.Bottom, 0});
  };
  // One outline with the pen style and colour and the brush given.
  auto Outline = [C](const TPoint(&Q)[4], uint32_t AStyle, TColor AColor,
                     const TBrushSpec& ABrush) {
    TPenSpec P = C->GetPen();
    P.Style = (P.Style & ~PS_STYLE_MASK) | AStyle;
    P.Color = AColor;
    P.Width = 1;
    C->SetPen(P);
    C->SetBrush(ABrush);
    C->Polygon(Q, 4);
  };
  const TColor Back = GetEffectiveBackgroundColor();
  const TFRect Paper = PS->GetPlotPaperArea();
  TPoint Q[4];
  Corners(Paper, Q);
  Outline(Q, PS_SOLID, Back, TBrushSpec::Solid(Back));
  if (PS->GetPlotType() == ptWindowSpecified && FShowPlotFrame) {
    const TFRect Frame = PS->GetPlotFrameArea();
    TPoint F[4];
    Corners(Frame, F);
    // Two passes, as the fill and the border differ in colour: first the area without a border,
    // then a dotted border with a clear brush.
    Outline(F, PS_NULL, FPlotWindowAreaColor, TBrushSpec::Solid(FPlotWindowAreaColor));
    Outline(F, PS_DOT, 0xA0A0A0, TBrushSpec::Clear());
    if (Paper.Left > Frame.Left && Paper.Top > Frame.Top && Paper.Right < Frame.Right &&
        Paper.Bottom < Frame.Bottom)
      Outline(Q, PS_SOLID, Back, TBrushSpec::Solid(Back));
  }
  if (FShowPlotMargins) {
    TPoint M[4];
    Corners(PS->GetPlotMarginsArea(), M);
    // White margins on a black background, black on any other, so the dashes stay visible.
    Outline(M, PS_DASH, Back == 0 ? TColor(0xFFFFFF) : TColor(0), TBrushSpec::Clear());
  }
  // Outline sets the canvas tools directly, so the cached colours are read back from it here.
  FColorPen = C->GetPen().Color;
  FColorBrush = C->GetBrush().Color;
}
