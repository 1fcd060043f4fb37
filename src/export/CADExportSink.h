#pragma once
// The one seam between the renderer's export walk and an exporter: a backend overrides the
// primitives it writes; the binding fills the picture's export hooks with calls into it for the
// length of a scope and empties every hook when the scope ends, also when the walk raised.
#include <cstdint>

#include "platform/Types.h"
#include "render/CADImageTypes.h"

class TGraphic;
class TkvCADImage;
class TmvFont;

// Points are device integers; Counts hold one point count per figure.
class TkvExportSink {
public:
  virtual ~TkvExportSink() = default;

  virtual void ExpPolyline(const TPoint* Points, int32_t Count) {}
  virtual void ExpPolygon(const TPoint* Points, int32_t Count) {}
  virtual void ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {}
  virtual void ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {}
  virtual void ExpPixel(const TPoint& APoint, TColor AColor) {}
  // A region as its rectangles.
  virtual void ExpFillRgn(const TRect* P, int32_t Count) {}
  virtual void ExpClipRgn(const TRect* P, int32_t Count) {}
  virtual void ExpCloseFigure() {}
  virtual void ExpImage(const TRect& R, TGraphic& AImage) {}
  // Corners lower-left, lower-right, upper-right, upper-left of the image.
  virtual void ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                          const TPoint& APoint4, TGraphic& AImage) {}
  virtual void ExpSaveDC() {}
  virtual void ExpRestoreDC() {}
  // Once per entity drawn.
  virtual void ExpProgress() {}
  virtual void ExpSetColor(TColor AColor, TkvColorType AColorType) {}
  virtual void ExpSetPenWidth(double AWidth) {}
  virtual void ExpSetFont(const TmvFont& AFont) {}
  virtual void ExpSetPenMiterLimit(float ANewLimit) {}
  // The pen style with the geometric flag.
  virtual void ExpSetPenGeometric(uint32_t AStyle) {}
};

// Attaches the sink to the picture's eighteen export hooks of the drawing route (text, arcs and
// styles stay unattached, so that text and curves arrive as polygons and polylines); the
// destructor clears every export hook of the picture.
class TkvExportSinkBinding {
public:
  TkvExportSinkBinding(TkvCADImage& APicture, TkvExportSink& ASink);
  ~TkvExportSinkBinding();
  TkvExportSinkBinding(const TkvExportSinkBinding&) = delete;
  TkvExportSinkBinding& operator=(const TkvExportSinkBinding&) = delete;

private:
  TkvCADImage& FPicture;
};

// Empties every export hook of the picture.
void ClearExportHooks(TkvCADImage& APicture);
