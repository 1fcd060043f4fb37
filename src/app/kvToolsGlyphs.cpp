/*
 * Draws the snap figures and keeps the marker that shows one of them. Snap stores a drawing point,
 * derives its client pixel from the bound picture and reports the old and new boxes for
 * repainting; the later paint calls Redraw or DrawGlyph, which work out the pixel again and draw
 * in exclusive-or mode. Since a second drawing erases the first, the figures avoid painting a
 * pixel twice, and FVisible flips with each drawing.
 */
#include "app/kvToolsGlyphs.h"

#include <cmath>

#include "foundation/kvConsts.h"
#include "platform/DC.h"
#include "render/CADImage.h"

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double V) {
  return int32_t(std::nearbyint(V));
}

void Poly(TDC& DC, std::initializer_list<TPoint> APoints) {
  DC.Polyline(APoints.begin(), APoints.size());
}

// The clear brush keeps the inside unpainted; the caller's brush is put back afterwards.
void Circle(TDC& DC, int32_t X, int32_t Y, int32_t S) {
  const TBrushSpec Old = DC.GetBrush();
  DC.SetBrush(TBrushSpec::Clear());
  DC.Ellipse(X - S, Y - S, X + S, Y + S);
  DC.SetBrush(Old);
}

// Restores what a glyph draw changes on the context, also when drawing fails.
struct TDCStateScope {
  // Must stay the first member: the ones below read their initial values from it, in order of
  // declaration.
  TDC& DC;
  TPenSpec Pen = DC.GetPen();
  TBrushSpec Brush = DC.GetBrush();
  TRop2 Rop = DC.GetROP2();
  bool Antialias = DC.GetAntialias();
  ~TDCStateScope() {
    DC.SetPen(Pen);
    DC.SetBrush(Brush);
    DC.SetROP2(Rop);
    DC.SetAntialias(Antialias);
  }
};

} // namespace

void DrawSnapGlyph(TDC& DC, TObjectSnapMode AKind, int32_t X, int32_t Y, int32_t S) {
  switch (AKind) {
  case osInsert: {
    const int32_t R = RoundEven(0.2 * S);
    Poly(DC, {{X - S, Y - S},
              {X - S, Y + R},
              {X, Y + R},
              {X, Y + S},
              {X + S, Y + S},
              {X + S, Y - R},
              {X, Y - R},
              {X, Y - S},
              {X - S, Y - S}});
    break;
  }
  case osEndPt:
    // One figure, so that no corner is painted twice by the exclusive-or pen.
    Poly(DC, {{X - S, Y - S}, {X + S, Y - S}, {X + S, Y + S}, {X - S, Y + S}, {X - S, Y - S}});
    break;
  case osCenter:
    Circle(DC, X, Y, S);
    break;
  case osMiddle: {
    // An equilateral triangle of height 2S with its centroid on the point. For S = 8, H is 16, B
    // is 9 and C is 5, so the tip is at Y - 11 and the base at Y + 5.
    const int32_t H = 2 * S, B = RoundEven(H / std::sqrt(3.0)), C = RoundEven(H / 3.0);
    Poly(DC, {{X, Y + C - H}, {X + B, Y + C}, {X - B, Y + C}, {X, Y + C - H}});
    break;
  }
  case osNormal:
    Poly(DC, {{X - S, Y - S}, {X - S, Y + S}, {X + S, Y + S}});
    // Starts and ends one pixel short of the two legs, so the exclusive-or pen does not erase the
    // pixels where they would meet.
    Poly(DC, {{X - S + 1, Y}, {X, Y}, {X, Y + S - 1}});
    break;
  case osNearest:
    Poly(DC, {{X - S, Y - S}, {X + S, Y - S}, {X - S, Y + S}, {X + S, Y + S}, {X - S, Y - S}});
    break;
  case osIntersection: {
    TPenSpec Pen = DC.GetPen();
    Pen.Width = 3;
    DC.SetPen(Pen);
    Poly(DC, {{X - S, Y - S}, {X + S, Y + S}});
    Poly(DC, {{X - S, Y + S}, {X + S, Y - S}});
    Pen.Width = 0;
    DC.SetPen(Pen);
    break;
  }
  case osQuadrant:
    Poly(DC, {{X + S, Y}, {X, Y - S}, {X - S, Y}, {X, Y + S}, {X + S, Y}});
    break;
  case osTangent:
    // The bar lies one pixel above the circle's top, so the two do not cancel out.
    Poly(DC, {{X - S, Y - S - 1}, {X + S, Y - S - 1}});
    Circle(DC, X, Y, S);
    break;
  default:
    break;
  }
}

TSnapMarker::TSnapMarker() {
  ClearPoint();
}

void TSnapMarker::ClearPoint() {
  FPoint.X = NoPoint;
  FRealPoint = BadFPoint;
  FBaseMatrixSnapType = osDisabled;
}

// With the half-size 8, M is 11, and a glyph at (100, 50) gives (89, 39, 112, 62); the extra 1 is
// for the exclusive right and bottom edges.
TRect TSnapMarker::GlyphBox() const {
  if (FPoint.X == NoPoint) return {};
  // The tangent's bar and the wide pen of the crossing reach past the half-size.
  const int32_t M = FDrawAreaSize + 3;
  return {FPoint.X - M, FPoint.Y - M, FPoint.X + M + 1, FPoint.Y + M + 1};
}

void TSnapMarker::UpdateScreenPoint() {
  if (!FImg || FRealPoint.X == MaxDouble) return;
  FPoint = FImg->GetPoint(FRealPoint);
}

void TSnapMarker::Snap(const TFPoint& APoint, TObjectSnapMode ASnap) {
  // Taken before the point moves, or the old glyph's area could not be repainted.
  const TRect Old = GlyphBox();
  FRealPoint = APoint;
  FDestinationSnap = ASnap;
  if (FImg) {
    FPoint = FImg->GetPoint(APoint);
  }
  if (ASnap == osDisabled) ClearPoint();
  if (FOnInvalidate) {
    if (Old.Right > Old.Left) FOnInvalidate(Old);
    const TRect New = GlyphBox();
    if (New.Right > New.Left) FOnInvalidate(New);
  }
}

void TSnapMarker::DrawGlyph(TDC& DC) {
  if (FPoint.X == NoPoint || !FImg) return;
  FVisible = !FVisible;
  // The view may have been zoomed or panned since Snap, so the pixel is worked out again from the
  // drawing point.
  UpdateScreenPoint();
  TDCStateScope Keep{DC};
  TPenSpec Pen;
  Pen.Style = PS_SOLID;
  Pen.Width = 1;
  Pen.Color = clWhite;
  DC.SetPen(Pen);
  DC.SetROP2(R2_XORPEN);
  DC.SetAntialias(false);
  DrawSnapGlyph(DC, FDestinationSnap, FPoint.X, FPoint.Y, FDrawAreaSize);
}

void TSnapMarker::Redraw(TDC& DC) {
  // Reset first, so that the flip in DrawGlyph ends at true.
  FVisible = false;
  DrawGlyph(DC);
}
