// Pixels, block transfers and stretched images of the device context.
#include "platform/DC.h"
#include "platform/DCBands.h"
#include "platform/Metafile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// Builds the 32-bit pixel of the surfaces, alpha 255 on top, then red, green and blue: a colour
// with red 1, green 2 and blue 3 becomes 0xFF010203.
uint32_t ToPixel(TColor C) {
  return 0xFF000000u | (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) |
         GetBValue(C);
}

// Drops the alpha byte, so an opaque pixel made by ToPixel turns back into the same red, green and
// blue.
TColor FromPixel(uint32_t P) {
  return RGB(uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P));
}

// Evaluates a ternary raster operation bit-wise on whole pixels: bit i of the code is the result
// for pattern bit (i >> 2), source bit (i >> 1) and destination bit (i & 1).
uint32_t Rop3(uint8_t Code, uint32_t P, uint32_t S, uint32_t D) {
  // Shortcuts for codes that reduce to a single operation; the loop below would give the same
  // results, bit by bit.
  switch (Code) {
  case 0xCC:
    return S;
  case 0x88:
    return S & D;
  case 0x66:
    return S ^ D;
  case 0xEE:
    return S | D;
  case 0x33:
    return ~S;
  case 0x55:
    return ~D;
  case 0xF0:
    return P;
  case 0x5A:
    return P ^ D;
  case 0x00:
    return 0;
  case 0xFF:
    return 0xFFFFFFFFu;
  }
  // Each set bit of the code adds the pixels' bits with that pattern, source and destination
  // combination. 0xB8 has bits 3, 4, 5 and 7 set, which gives (P & ~S) | (S & D): the destination
  // stays where the source is 1, the pattern shows where it is 0.
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (Code & (1 << i)) r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
  return r;
}

TRect Normalised(const TRect& R) {
  return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
}

TRect Intersect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
  // Empty on either axis gives the default rectangle, so callers need to compare only Left with
  // Right.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return {};
  return r;
}

// A surface holding the source rectangle of a view; alpha is forced opaque unless it is used.
cairo_surface_t* SurfaceOf(const TPixelView& View, const TRect& Src) {
  // Src must already lie within the view, as nothing here checks it. The caller owns the returned
  // surface and must destroy it; null means it could not be created.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Src.Width(), Src.Height());
  // Cairo reports failure through the status of a surface object rather than a null pointer, and
  // that object is destroyed as well.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  uint8_t* bits = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int32_t y = 0; y < Src.Height(); ++y) {
    const uint32_t* from =
        reinterpret_cast<const uint32_t*>(View.Bits + ptrdiff_t(Src.Top + y) * View.Stride) +
        Src.Left;
    uint32_t* to = reinterpret_cast<uint32_t*>(bits + ptrdiff_t(y) * stride);
    // Pixels whose alpha counts are copied unchanged, so they must already be premultiplied, as
    // cairo's ARGB32 format expects.
    if (View.UseAlpha)
      std::copy_n(from, Src.Width(), to);
    else
      for (int32_t x = 0; x < Src.Width(); ++x)
        to[x] = from[x] | 0xFF000000u;
  }
  cairo_surface_mark_dirty(s);
  return s;
}

} // namespace

TColor TDC::SetPixel(int32_t X, int32_t Y, TColor C) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->SetPixelV(X, Y, C);
    return C & 0xFFFFFF;
  }
  TPoint p{X, Y};
  LPtoDP(&p, 1);
  if (p.X < 0 || p.Y < 0 || p.X >= FWidth || p.Y >= FHeight) return CLR_INVALID;
  // The clip region is in device coordinates, so it is tested with the transformed point.
  if (FState.Clip && !FState.Clip->PtInRegion(p.X, p.Y)) return CLR_INVALID;
  if (FBands) {
    FBands->SetPixel(p.X, p.Y, ToPixel(C));
    return C & 0xFFFFFF;
  }
  // Cairo must finish its pending drawing before the pixels are touched directly, and be told
  // afterwards which ones changed.
  cairo_surface_flush(FSurface);
  uint8_t* bits = cairo_image_surface_get_data(FSurface);
  int stride = cairo_image_surface_get_stride(FSurface);
  reinterpret_cast<uint32_t*>(bits + ptrdiff_t(p.Y) * stride)[p.X] = ToPixel(C);
  cairo_surface_mark_dirty_rectangle(FSurface, p.X, p.Y, 1, 1);
  return C & 0xFFFFFF;
}

TColor TDC::GetPixel(int32_t X, int32_t Y) const {
  TPoint p{X, Y};
  LPtoDP(&p, 1);
  if (p.X < 0 || p.Y < 0 || p.X >= FWidth || p.Y >= FHeight) return CLR_INVALID;
  // Work handed to the bands has to reach the surface before it is read, or the colour returned
  // could be out of date.
  SyncBands();
  cairo_surface_flush(FSurface);
  const uint8_t* bits = cairo_image_surface_get_data(FSurface);
  int stride = cairo_image_surface_get_stride(FSurface);
  return FromPixel(reinterpret_cast<const uint32_t*>(bits + ptrdiff_t(p.Y) * stride)[p.X]);
}

// Dest is in device pixels, and the top left pixel of Src falls on its top left corner without
// scaling. The result is cut to the surface and to each rectangle of the clip region.
void TDC::CombinePixels(const TRect& Dest, const TPixelView* Src, uint32_t Rop, TColor Pattern) {
  TRect d = Intersect(Normalised(Dest), Rect(0, 0, FWidth, FHeight));
  if (d.Left >= d.Right) return;
  std::vector<TRect> parts;
  if (FState.Clip) {
    for (const TRect& r : FState.Clip->GetRects()) {
      TRect x = Intersect(r, d);
      if (x.Left < x.Right) parts.push_back(x);
    }
  } else {
    parts.push_back(d);
  }
  // The operation index sits in bits 16 to 23 of the raster code: SRCCOPY, 0x00CC0020, gives 0xCC.
  uint8_t code = uint8_t(Rop >> 16);
  uint32_t pat = ToPixel(Pattern);
  SyncBands();
  cairo_surface_flush(FSurface);
  uint8_t* bits = cairo_image_surface_get_data(FSurface);
  int stride = cairo_image_surface_get_stride(FSurface);
  for (const TRect& r : parts)
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(bits + ptrdiff_t(y) * stride);
      // Source rows and columns count from Dest, not from the clipped part, so clipping does not
      // shift the image: with Dest.Left at -5, column 0 reads source pixel 5.
      const uint32_t* srow =
          Src ? reinterpret_cast<const uint32_t*>(Src->Bits + ptrdiff_t(y - Dest.Top) * Src->Stride)
              : nullptr;
      // Without a source, its bits count as 0. Alpha is set again after each operation, since
      // results such as S ^ D would clear it.
      for (int32_t x = r.Left; x < r.Right; ++x)
        row[x] = Rop3(code, pat, srow ? srow[x - Dest.Left] : 0, row[x]) | 0xFF000000u;
    }
  cairo_surface_mark_dirty(FSurface);
}

bool TDC::StretchPixels(const TRect& Dest, const TPixelView& View, const TRect& Src, uint32_t Rop) {
  if (FRecorder) {
    if (!View.Bits || View.Width <= 0 || View.Height <= 0) return false;
    SyncRecorder();
    FRecorder->StretchPixels(Dest, View, Src, Rop);
    return true;
  }
  if (!View.Bits || View.Width <= 0 || View.Height <= 0) return false;
  TRect src = Intersect(Normalised(Src), Rect(0, 0, View.Width, View.Height));
  // A destination without width or height is refused here, which also keeps the scale factors
  // below from dividing by zero.
  if (src.Left >= src.Right || Dest.Width() == 0 || Dest.Height() == 0) return false;
  // A source given right to left or bottom to top mirrors the image.
  bool flipX = (Src.Right < Src.Left) != (Dest.Right < Dest.Left);
  // Reversing both source and destination on the same axis cancels out, so only one reversed side
  // mirrors the image.
  bool flipY = (Src.Bottom < Src.Top) != (Dest.Bottom < Dest.Top);
  TRect dest = Normalised(Dest);
  cairo_surface_t* image = SurfaceOf(View, src);
  if (!image) return false;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  // Repeats the edge pixels beyond the image, so that filtering at its border does not mix in
  // transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, FState.StretchMode == HALFTONE ? CAIRO_FILTER_GOOD
                                                                   : CAIRO_FILTER_NEAREST);
  // Logical destination to source pixels.
  const double dw = double(dest.Right) - dest.Left, dh = double(dest.Bottom) - dest.Top;
  double sx = src.Width() / dw, sy = src.Height() / dh;
  cairo_matrix_t pm;
  // Cairo's pattern matrix runs from the destination to the image. With a destination of 10 to 30
  // and a source 10 wide, sx is 0.5: x = 10 reads column 0, or, when mirrored, x = 30 does and x =
  // 10 reaches column 10.
  cairo_matrix_init(&pm, flipX ? -sx : sx, 0, 0, flipY ? -sy : sy,
                    flipX ? double(dest.Right) * sx : -double(dest.Left) * sx,
                    flipY ? double(dest.Bottom) * sy : -double(dest.Top) * sy);
  cairo_pattern_set_matrix(pattern, &pm);
  TXForm l2d = GetLogicalToDevice();
  cairo_matrix_t m;
  cairo_matrix_init(&m, l2d.eM11, l2d.eM12, l2d.eM21, l2d.eM22, l2d.eDx, l2d.eDy);
  auto draw = [&](cairo_t* cr) {
    // The matrix has to be in place before the source is set, because cairo ties a pattern to the
    // user space in effect at that moment.
    cairo_set_matrix(cr, &m);
    cairo_set_source(cr, pattern);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, dest.Left, dest.Top, dw, dh);
    cairo_fill(cr);
    cairo_identity_matrix(cr);
  };
  bool ok = true;
  if (Rop == SRCCOPY) {
    LiveCairo();
    if (FClipDirty) {
      ApplyClip(FCairo);
      FClipDirty = false;
    }
    // OVER blends by the pixels' alpha, while SOURCE replaces the target. OVER is put back after
    // drawing because FCairo is shared with later calls.
    cairo_set_operator(FCairo, View.UseAlpha ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    draw(FCairo);
    cairo_set_operator(FCairo, CAIRO_OPERATOR_OVER);
  } else {
    // Other operations combine bit-wise with the target: the stretched image is made first.
    TPoint c[4] = {{dest.Left, dest.Top},
                   {dest.Right, dest.Top},
                   {dest.Right, dest.Bottom},
                   {dest.Left, dest.Bottom}};
    // All four corners are transformed, since under a rotation two opposite ones would not bound
    // the image.
    LPtoDP(c, 4);
    TRect box{c[0].X, c[0].Y, c[0].X, c[0].Y};
    for (const TPoint& p : c) {
      box.Left = std::min(box.Left, p.X), box.Right = std::max(box.Right, p.X);
      box.Top = std::min(box.Top, p.Y), box.Bottom = std::max(box.Bottom, p.Y);
    }
    // Limits the scratch surface to what can show. When nothing is left, no work is done and the
    // call still succeeds.
    box = Intersect(box, DeviceClipBox());
    if (box.Left < box.Right) {
      cairo_surface_t* scratch =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.Width(), box.Height());
      ok = cairo_surface_status(scratch) == CAIRO_STATUS_SUCCESS;
      if (ok) {
        // Lets draw use the same device coordinates as on the real target: device pixel (box.Left,
        // box.Top) lands on scratch pixel (0, 0).
        cairo_surface_set_device_offset(scratch, -box.Left, -box.Top);
        cairo_t* cr = cairo_create(scratch);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(scratch);
        TPixelView v{cairo_image_surface_get_data(scratch), box.Width(), box.Height(),
                     cairo_image_surface_get_stride(scratch), false};
        // Passing the same box as destination lines the scratch pixels up one to one with the
        // device.
        CombinePixels(box, &v, Rop, FState.Brush.Color);
      }
      cairo_surface_destroy(scratch);
    }
  }
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(image);
  return ok;
}

bool TDC::StretchBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TDC& Source, int32_t SX,
                     int32_t SY, int32_t SW, int32_t SH, uint32_t Rop) {
  TPixelView view = Source.GetPixels();
  // Copies between device contexts ignore the source's alpha; SurfaceOf then makes each pixel
  // opaque.
  view.UseAlpha = false;
  std::vector<uint8_t> copy;
  if (&Source == this) {
    // Source and target overlap: read from a snapshot.
    copy.assign(view.Bits, view.Bits + size_t(view.Stride) * size_t(view.Height));
    view.Bits = copy.data();
  }
  return StretchPixels(Bounds(X, Y, W, H), view, Bounds(SX, SY, SW, SH), Rop);
}

bool TDC::BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TDC& Source, int32_t SX,
                 int32_t SY, uint32_t Rop) {
  // The same width and height serve both sides, but the destination is in logical units and the
  // source in pixels, so a scaling transform still stretches the image.
  return StretchBlt(X, Y, W, H, Source, SX, SY, W, H, Rop);
}

bool TDC::PatBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop) {
  TRect r = Normalised(Bounds(X, Y, W, H));
  if (FRecorder) return RecordPatBlt(r, Rop);
  // Only PATCOPY paints with the whole brush; the other operations below use just its colour as
  // the pattern.
  if (Rop == PATCOPY) return FillRect(r, FState.Brush);
  TPoint c[2] = {{r.Left, r.Top}, {r.Right, r.Bottom}};
  // CombinePixels works on device pixels, so the logical corners are converted first and put in
  // order again, as the mapping may flip an axis.
  LPtoDP(c, 2);
  CombinePixels(Normalised(Rect(c[0].X, c[0].Y, c[1].X, c[1].Y)), nullptr, Rop, FState.Brush.Color);
  return true;
}
