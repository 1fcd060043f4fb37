#pragma once
// Private to the bitmap: the canvas it keeps beside its rows.
#include "platform/Bitmap.h"
#include "platform/DC.h"

#include <cairo.h>

struct TBitmapCanvas {
  // 32-bit bitmaps without alpha are drawn on in place (the surface reads the rows); the others
  // through a 32-bit copy that is written back on the next pixel access.
  cairo_surface_t* Surface = nullptr;
  std::unique_ptr<TDC> DC;
  bool Direct = false;
  bool Drawn = false;       // handed out since the rows were last brought up to date
  bool RowsTouched = false; // rows handed out since the copy was last brought up to date
  TBitmapCanvas() = default;
  TBitmapCanvas(const TBitmapCanvas&) = delete;
  TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;
  ~TBitmapCanvas() {
    DC.reset();
    if (Surface) cairo_surface_destroy(Surface);
  }
};
