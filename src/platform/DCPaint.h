#pragma once
// A fill or stroke of the device context painted on a cairo context, from the state it was asked
// in (internal): the device context paints through it at once, the band workers later.
#include "platform/DC.h"

#include <cstdint>

struct TFigure;

struct TPaintState {
  TPenSpec Pen;
  TBrushSpec Brush;
  TXForm ToDevice; // logical to device
  TPolyFillMode FillMode = ALTERNATE;
  double MiterLimit = 10;
  TBkMode BkMode = OPAQUE;
  TColor BkColor = clWhite;
  TPoint BrushOrg;
  bool Antialias = true;
  friend bool operator==(const TPaintState&, const TPaintState&) = default;
};

// Paints on Cr, a context over a W x H surface, leaving it under the identity matrix.
void PaintFigure(cairo_t* Cr, const TPaintState& S, int32_t W, int32_t H, const TFigure& Fill,
                 const TFigure& Stroke, bool DoFill, bool DoStroke);

// Device rows [Top, Bottom) that PaintFigure can change; All when that cannot be bounded.
struct TPaintRows {
  int32_t Top = 0, Bottom = 0;
  bool All = false;
};
TPaintRows PaintedRows(const TPaintState& S, const TFigure& Fill, const TFigure& Stroke,
                       bool DoFill, bool DoStroke);
// The same from the device rows [Lo, Hi] that the points reach (strokes already half a row down).
TPaintRows PaintedRowsOf(const TPaintState& S, double Lo, double Hi, bool DoFill, bool DoStroke);

// Clips Cr to the rectangles of Clip (device), or lifts the clip when there is none.
void ClipToRegion(cairo_t* Cr, const Region* Clip);
