// Draw procedures of area entities: poly-polygons, curve polygons, hatches and gradient fills,
// MPOLYGONs and wipeouts. The area is one region built from the boundaries; it is filled on the
// canvas, painted into the picking bitmap, or handed to the export sinks.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSPenBrush.h"
#include "foundation/kvStringListsRegions.h"
#include "model/DXFConv.h"
#include "model/entities/Fill.h"
#include "model/entities/Hatch.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/kvEntitySupportObjects.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "render/DevicePoints.h"
#include "render/kvSelection.h"

namespace {

// Fills areas on three possible targets: the canvas, the picking bitmap and the export sinks.
// Boundaries are turned into device points in the shared FPoly and combined into one region, which
// then serves as a clip for gradients and solid colour or is sent out as a fill. MPOLYGONs run
// through the same fill before their outlines are drawn, and wipeouts cover their region with the
// background colour. FPoly is overwritten per boundary, so its points hold good just until the
// next one is converted.
bool IsInvertedGradient(TkvGradientType T) {
  return T == gtInvCurved || T == gtInvCylinder || T == gtInvHemiSpherical || T == gtInvSpherical;
}

TkvGRectF RectF(const TRect& R) {
  return {float(R.Left), float(R.Top), float(R.Right - R.Left), float(R.Bottom - R.Top)};
}

// A brush transform that turns by AAngle degrees about C.
void TurnAbout(TkvGDIPlusLinearGradientBrush& B, const TkvGPointF& C, float AAngle) {
  // GDI+ multiplies row vectors, so from an identity transform these calls give T(-C), R, T(C): a
  // point moves to the origin, turns and moves back. Swapping append and prepend would turn the
  // brush about the wrong point.
  B.TranslateTransform(C.X, C.Y, MatrixOrderAppend);
  B.RotateTransform(AAngle, MatrixOrderPrepend);
  B.TranslateTransform(-C.X, -C.Y, MatrixOrderPrepend);
}

// An elliptic path gradient from ACenter (colour AInner) to the rim of AEllipse (AOuter).
void FillEllipseGradient(TkvGDIPlusGraphics& G, const TkvGRectF& AEllipse,
                         const TkvGPointF& ACenter, uint32_t AInner, uint32_t AOuter) {
  // The same ellipse shapes the brush and the painted path, so nothing beyond the rim is touched.
  // Callers first lay down AOuter as a solid base for the rest of the box.
  TkvGDIPlusGraphicsPath Path;
  Path.AddEllipse(AEllipse);
  TkvGDIPlusPathGradientBrush Brush(Path);
  Brush.SetCenterPoint(ACenter);
  Brush.SetCenterColor(AInner);
  int32_t One = 1;
  Brush.SetSurroundColors(&AOuter, One);
  G.FillPath(Brush, Path);
}

// The box a gradient spans: the region's, unless rows of the area were left out of it (those
// beyond ADrawn), then the boundaries' box ABounds.
TRect GradientBoxOf(const Region& ARegion, const TRect& ABounds, const TRect& ADrawn) {
  // The one-row margin matches the one DeviceRegion leaves. With drawn rows 0 to 100, bounds from
  // -1 to 101 use the region's box, but a top of -50 selects ABounds; otherwise the gradient would
  // shift as the area scrolls out of view.
  const bool Whole = ADrawn.Left >= ADrawn.Right || ADrawn.Top >= ADrawn.Bottom ||
                     (int64_t(ABounds.Top) >= int64_t(ADrawn.Top) - 1 &&
                      int64_t(ABounds.Bottom) <= int64_t(ADrawn.Bottom) + 1);
  return Whole ? ARegion.GetBox() : ABounds;
}

} // namespace

// ---- regions of device polygons ----

Region TkvCADImage::DeviceRegion(const TPoint* APoints, const int32_t* ACounts, size_t APolyCount,
                                 TPolyFillMode AMode) const {
  // A pixel beyond the draw rectangle each way: nothing there can show. Outside a draw the
  // rectangle is empty, and the region is whole.
  const bool Drawn = FDrawRect.Left < FDrawRect.Right && FDrawRect.Top < FDrawRect.Bottom;
  // Just rows are limited here: a draw rectangle from 0 to 600 keeps rows -1 to 601. The sums are
  // made in 64 bits so that the margin cannot overflow.
  int64_t First = Drawn ? int64_t(FDrawRect.Top) - 1 : INT32_MIN;
  int64_t Last = Drawn ? int64_t(FDrawRect.Bottom) + 1 : INT32_MAX;
  // For an iterator a clip region narrows the rows further, again with one row to spare.
  if (FIsIterator && FClipRgn && !FClipRgn->IsEmpty()) {
    const TRect Clip = FClipRgn->GetBox();
    First = std::max<int64_t>(First, int64_t(Clip.Top) - 1);
    Last = std::min<int64_t>(Last, int64_t(Clip.Bottom) + 1);
  }
  return Region::FromPolyPolygon(APoints, ACounts, APolyCount, AMode,
                                 int32_t(std::clamp<int64_t>(First, INT32_MIN, INT32_MAX)),
                                 int32_t(std::clamp<int64_t>(Last, INT32_MIN, INT32_MAX)));
}

// ---- poly-polygons, curve polygons, hatches ----

void TkvCADImage::DrawPolyPolygon(TkvDXFEntity* AEntity) {
  auto* PP = dynamic_cast<TkvCADPolyPolygon*>(AEntity);
  if (!PP) return;
  // Either target is enough to go on: an entity can be painted for picking with no canvas to draw
  // on.
  const bool ToCanvas = CanDrawOnCanvas();
  TkvSelectionMatrix* Sel = UsableMatrix();
  if (!ToCanvas && !Sel) return;
  auto* Hatch = dynamic_cast<TkvCADHatch*>(AEntity);
  const bool Solid = PP->GetSolidFill();
  // A pattern hatch without parsed lines has nothing to draw, so it leaves before any output state
  // is saved.
  if (!Solid && Hatch && Hatch->GetFillStyle() == fsCAD && Hatch->GetParsedLines().GetCount() == 0)
    return;

  const int32_t Saved = SaveOutputState(AEntity);
  // Runs on every return below, which pairs the restore with the save and leaves the brush clear
  // for the next entity.
  TScopeExit Back([this, AEntity, Saved] {
    RestoreOutputState(AEntity, Saved);
    SetOutputColor(FDraw.Color, ctBrushClear);
  });

  // Nested boundaries combine by exclusive or, so that they make holes. Under the winding rule
  // they make one region instead: a hole is wound against its outline.
  Region R;
  int32_t Boundaries = 0;
  const TPolyFillMode Mode = GetPolyFillMode();
  std::vector<TPoint> Winding;
  std::vector<int32_t> WindingCounts;
  // The boundaries' box: a gradient spans the whole area, also where the region leaves rows out.
  TRect Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const auto& B : PP->GetBoundaries()) {
    if (!B || B->GetCount() == 0) continue;
    // FPoly holds X and Y as separate integers, hence half its count in points.
    FPoly.Clear();
    AddF2DPointsToPoly(*B);
    const int32_t N = FPoly.GetCount() / 2;
    for (const TPoint& P : std::span(PointsOf(FPoly), size_t(N)))
      Box = {std::min(Box.Left, P.X), std::min(Box.Top, P.Y), std::max(Box.Right, P.X),
             std::max(Box.Bottom, P.Y)};
    // Winding needs all rings at once, because the direction of one ring counts against another.
    // They are collected here and built into a region after the loop.
    if (Mode == WINDING) {
      Winding.insert(Winding.end(), PointsOf(FPoly), PointsOf(FPoly) + N);
      WindingCounts.push_back(N);
    } else
      R = R ^ DeviceRegion(PointsOf(FPoly), &N, 1, Mode);
    ++Boundaries;
  }
  if (Boundaries == 0) return;
  if (Mode == WINDING)
    R = DeviceRegion(Winding.data(), WindingCounts.data(), WindingCounts.size(), Mode);
  // While recording, the canvas clip is cut into the region itself, so that the recorded fill
  // carries it.
  if (FCanvas && FCanvas->IsRecording() && FCanvas->GetClipRgn() &&
      !FCanvas->GetClipRgn()->IsEmpty())
    R = R & *FCanvas->GetClipRgn();
  // FPoly keeps the device points of the single boundary for the polygon forms.
  const bool OnePolygon = Boundaries == 1;

  // Paints the area into the picking bitmap under this entity's mark. A single boundary goes in as
  // a polygon from FPoly, several as the region so that holes stay unpickable. The brush is solid
  // just for the fill and is set clear again afterwards.
  auto PaintIntoMatrix = [&] {
    if (!Sel) return;
    AddToSelectionMatrix(AEntity);
    Sel->GetBrush().SetStyle(bsSolid);
    Sel->Changed();
    if (OnePolygon)
      Sel->GetHandle().Polygon(PointsOf(FPoly), size_t(FPoly.GetCount() / 2));
    else
      Sel->GetHandle().PaintRgn(R);
    Sel->GetBrush().SetStyle(bsClear);
  };
  // The region as the canvas clip; answers the canvas when it can be drawn on.
  auto ClipCanvasTo = [&]() -> TDC* {
    TDC* C = ToCanvas ? FCanvas : nullptr;
    if (!C) return nullptr;
    // The offset is applied to a copy, since R is still needed in picture coordinates. RGN_AND
    // narrows the clip already on the canvas instead of replacing it.
    Region Clip = R;
    OffsetRgnByCanvasOrigin(*C, Clip);
    C->ExtSelectClipRgn(&Clip, RGN_AND);
    return C;
  };

  if (Solid) {
    const bool Gradient = IsGradientFill(AEntity);
    auto* Fill = dynamic_cast<TkvCADFill*>(AEntity);
    // On-screen gradients mark the picking bitmap first, then paint through the clip.
    // GradientBoxOf supplies the box so that colours keep their place when rows were left out.
    if (Gradient && !FIsIterator) {
      PaintIntoMatrix();
      if (TDC* C = ClipCanvasTo()) {
        if (Fill)
          DrawStyleFill(*Fill);
        else if (auto* G = dynamic_cast<TkvCADGradientPolygon*>(AEntity))
          DrawGradientPolygonFill(*C, *G, GradientBoxOf(R, Box, FDrawRect));
      }
      return;
    }
    // Without GDI+, for an iterator or while converting, the fill goes through the output methods
    // instead of being painted here.
    if (!FLibraryGDIPlusExists || FIsIterator || FConverting) {
      auto* StyleGradient =
          Fill ? dynamic_cast<TkvCADStyleGradient*>(Fill->GetStyleFill()) : nullptr;
      // A style other than a gradient draws itself inside the clipped region.
      if (Fill && Fill->GetStyleFill() && !StyleGradient) {
        ClipByRegion(AEntity, R);
        DrawStyleFill(*Fill);
        return;
      }
      // Exports and recordings receive a gradient as a plain fill in its first colour; a
      // gradient style without stops sends nothing.
      if (StyleGradient) {
        const auto* Stops = StyleGradient->GetEffectiveStops();
        if (!Stops || Stops->empty()) return;
        FDraw.Color = TColor(Stops->front().Color);
      } else if (Gradient) {
        if (auto* G = dynamic_cast<TkvCADGradientPolygon*>(AEntity))
          FDraw.Color = G->GetGradientColor(0);
      }
      SetOutputColor(FDraw.Color, ctBrush);
      // One boundary keeps its outline as a polygon; several need the region, which already has
      // the holes cut out.
      if (OnePolygon)
        OutPolygon(AEntity, PointsOf(FPoly), FPoly.GetCount() / 2);
      else
        OutFillRegion(AEntity, R);
      return;
    }
    PaintIntoMatrix();
    // The clip gives the fill its shape, so a rectangle over the region's box is enough.
    if (TDC* C = ClipCanvasTo()) {
      auto G = TkvGDIPlusGraphics::FromHDC(C);
      if (G) {
        TkvGDIPlusSolidBrush Brush(GetDrawModeColor(FDraw.Color));
        G->FillRectangle(Brush, RectF(R.GetBox()));
      }
    }
    return;
  }

  // A poly-polygon that is no hatch takes the fsSolid case and ends in the plain brush fill below.
  const TkvFillStyle Style = Hatch ? Hatch->GetFillStyle() : fsSolid;
  switch (Style) {
  case fsClear:
    return;
  case fsCAD:
    OutPolyPoints(AEntity, Hatch->GetParsedLines(), false);
    return;
  default:
    SetOutputColor(FDraw.Color, ctBrush);
    // The remaining fill styles are passed on by number as brush styles, so the two numberings
    // must stay in step.
    SetOutputStyle(int32_t(Style), ctBrush);
    OutFillRegion(AEntity, R);
    return;
  }
}

// ---- the gradient polygon fill ----

void TkvCADImage::DrawGradientPolygonFill(TDC& DC, const TkvCADGradientPolygon& AEntity,
                                          const TRect& ABox) {
  TRect B = ABox;
  if (!FLibraryGDIPlusExists) {
    TTriVertex V[2];
    auto Put = [](TTriVertex& T, int32_t X, int32_t Y, TColor C) {
      T.X = X;
      T.Y = Y;
      // A TColor keeps red in its low byte. Vertex colours are 16 bits wide, so each byte moves to
      // the high half: 0xFF becomes 0xFF00.
      T.Red = uint16_t((C & 0xFF) << 8);
      T.Green = uint16_t(((C >> 8) & 0xFF) << 8);
      T.Blue = uint16_t(((C >> 16) & 0xFF) << 8);
    };
    Put(V[0], B.Left, B.Top, AEntity.GetGradientColor(0));
    Put(V[1], B.Right, B.Bottom, AEntity.GetGradientColor(1));
    const TGradientRect Mesh{0, 1};
    // Without GDI+ the type and angle are ignored: the colours run from the first at the top to
    // the second at the bottom.
    GradientFill(DC, V, 2, &Mesh, 1, GRADIENT_FILL_RECT_V);
    return;
  }
  auto G = TkvGDIPlusGraphics::FromHDC(&DC);
  if (!G) return;
  const TkvGradientType Type = AEntity.GetGradientType();
  uint32_t C0 = GetDrawModeColor(AEntity.GetGradientColor(0));
  uint32_t C1 = GetDrawModeColor(AEntity.GetGradientColor(1));
  // An inverted type has the shape of its plain counterpart with the two colours exchanged, so the
  // cases below handle both together.
  if (IsInvertedGradient(Type)) std::swap(C0, C1);
  const double Angle = AEntity.GetGradientAngle();
  const bool Centred = AEntity.GetGradientUseCenter();
  // The box also holds its corners turned against the gradient angle.
  const TPoint Mid{(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2};
  TPoint Turned[4];
  const TPoint Corners[4] = {
      {B.Left, B.Top}, {B.Right, B.Top}, {B.Right, B.Bottom}, {B.Left, B.Bottom}};
  // Growing the box keeps the turned gradient from running out at the corners. A 100 by 100 box at
  // 45 degrees becomes about 141 on a side. The surplus falls outside the clip that
  // DrawPolyPolygon has set.
  for (int I = 0; I < 4; ++I)
    RotateTPoint(Corners[I], Mid, Turned[I], 360 - Angle);
  ExpandRectBy4Points(B, Turned);
  const TkvGRectF F = RectF(B);
  const TkvGPointF Centre{F.X + F.Width / 2, F.Y + F.Height / 2};

  // Draws a horizontal ramp from C0 to C1, turned about the box centre. Null factors leave the
  // ramp even; otherwise three factors say how much of C1 is mixed in at three positions.
  auto LinearBand = [&](const float* AFactors, const float* APositions) {
    TkvGDIPlusLinearGradientBrush Brush(F, C0, C1, LinearGradientModeHorizontal);
    if (std::fabs(Angle) > 1e-6) TurnAbout(Brush, Centre, float(360 - Angle));
    if (AFactors) Brush.SetBlend(AFactors, APositions, 3);
    G->FillRectangle(Brush, F);
  };
  switch (Type) {
  case gtCurved:
  case gtInvCurved: {
    TkvGDIPlusLinearGradientBrush Brush(F, C0, C1, float(Angle + 90));
    G->FillRectangle(Brush, F);
    break;
  }
  case gtCylinder:
  case gtInvCylinder: {
    // The band starts and ends in C0 and reaches C1 at the middle, or at a fifth of the way when
    // not centred.
    static const float Factors[3] = {0, 1, 0};
    static const float Centre3[3] = {0, 0.5f, 1};
    static const float Side3[3] = {0, 0.2f, 1};
    LinearBand(Factors, Centred ? Centre3 : Side3);
    break;
  }
  case gtLinear: {
    static const float Factors[3] = {0, 0.5f, 1};
    static const float Side3[3] = {0, 0.2f, 1};
    // Centred gives an even ramp. Otherwise the half mix is already reached at 0.2, so the first
    // colour fades faster.
    LinearBand(Centred ? nullptr : Factors, Side3);
    break;
  }
  case gtHemiSpherical:
  case gtInvHemiSpherical: {
    // The base colour fills what the ellipse misses. In a 100 by 60 box the radius is 100, but
    // from the lower left corner the far corner is about 117 away.
    G->FillRectangle(TkvGDIPlusSolidBrush(C0), F);
    const float D = 2 * std::max(F.Width, F.Height);
    // Y grows downwards, so this puts the centre on the bottom edge, in its middle or at its left
    // end.
    const TkvGPointF At{Centred ? Centre.X : F.X, F.Y + F.Height};
    FillEllipseGradient(*G, {At.X - D / 2, At.Y - D / 2, D, D}, At, C1, C0);
    break;
  }
  case gtSpherical:
  case gtInvSpherical: {
    G->FillRectangle(TkvGDIPlusSolidBrush(C0), F);
    TkvGRectF E{0, 0, std::max(F.Width, F.Height), F.Width};
    E.X = Centre.X - E.Width / 2;
    E.Y = Centre.Y - E.Height / 2;
    TkvGPointF At{E.X + E.Width / 2, E.Y + E.Height / 2};
    if (!Centred) {
      // Off centre, the bright point sits a fifth in from the top left and the ellipse moves with
      // it. For a 100 by 100 box at the origin that is (20, 20), with the ellipse spanning -30 to
      // 70.
      At = {E.X + 0.2f * E.Width, E.Y + 0.2f * E.Height};
      E.X = At.X - E.Width / 2;
      E.Y = At.Y - E.Height / 2;
    }
    FillEllipseGradient(*G, E, At, C1, C0);
    break;
  }
  default: // gtNone, gtOther
    break;
  }
}

// ---- MPOLYGONs ----

void TkvCADImage::DrawMPolygon(TkvDXFEntity* AEntity) {
  auto* M = dynamic_cast<TkvCADMPolygon*>(AEntity);
  if (!M) return;
  const TkvColorCAD Saved = M->GetColorCAD();
  const TkvColorCAD Fill = M->GetFillColor();
  // The fill methods read the colour from the entity, so it is lent the fill colour for the time
  // of the fill. The scope puts the saved colour back before the outline is drawn, also if drawing
  // throws.
  M->SetColorCAD(Fill);
  {
    TScopeExit ColorBack([M, Saved] { M->SetColorCAD(Saved); });
    FDraw.Color = GetEntityColor(M, FDraw.Insert);
    SetOutputColor(FDraw.Color, ctPen);
    DrawPolyPolygon(AEntity);
  }
  // With the entity's own colour back in place, pen and line weight are set anew for the outline;
  // equal colours need no change.
  if (!(Saved == Fill)) {
    FDraw.Color = GetEntityColor(M, FDraw.Insert);
    SetOutputColor(FDraw.Color, ctPen);
    ApplyLineWeight(M);
  }
  // The boundaries as polylines.
  const bool ToSink = FIsIterator;
  if (ToSink && !FkvExpPolyline) return;
  TkvSelectionMatrix* Sel = ToSink ? nullptr : UsableMatrix();
  if (Sel) {
    AddToSelectionMatrix(AEntity);
    // A clear brush means that just the boundary lines are marked in this pass; the fill was
    // marked by DrawPolyPolygon.
    Sel->GetBrush().SetStyle(bsClear);
    Sel->Changed();
  }
  TDC* C = ToSink ? nullptr : DrawCanvas();
  for (const auto& B : M->GetBoundaries()) {
    // A single point makes no line.
    if (!B || B->GetCount() < 2) continue;
    FPoly.Clear();
    AddF2DPointsToPoly(*B);
    const TPoint* P = PointsOf(FPoly);
    const size_t N = size_t(FPoly.GetCount() / 2);
    if (ToSink) {
      FkvExpPolyline(P, int32_t(N));
      continue;
    }
    if (Sel) Sel->GetHandle().Polyline(P, N);
    if (C) C->Polyline(P, N);
  }
}

// ---- wipeouts ----

void TkvCADImage::DrawWipeout(TkvDXFEntity* AEntity) {
  auto* W = dynamic_cast<TkvCADWipeout*>(AEntity);
  if (!W) return;
  if (CanDrawOnCanvas()) {
    const Region R = CreateEntityRegion(*W);
    const TColor Back = GetEffectiveBackgroundColor();
    if (FIsIterator) {
      if (FkvExpFillRgn) {
        SetOutputColor(Back, ctBrush);
        // The sink gets the region as a list of rectangles, which belong to R and are valid just
        // while R lives.
        const std::vector<TRect>& Rects = R.GetRects();
        FkvExpFillRgn(Rects.data(), int32_t(Rects.size()));
      }
    } else if (FCanvas) {
      FCanvas->FillRgn(R, TBrushSpec::Solid(Back));
    }
  }
  // The switch hides the outline alone: the area above is covered either way.
  if (!FConverter->GetHideWipeouts()) DrawPolyline(AEntity);
}
