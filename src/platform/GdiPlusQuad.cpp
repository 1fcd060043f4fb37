// Images drawn into a four-cornered destination of the vector graphics stand-in. A
// parallelogram is the affine case of three points; any other quadrilateral is a perspective
// mapping, which Cairo cannot draw, so its pixels are sampled here.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

using namespace gpi;

namespace {
// The inverse of a projective map up to a common factor (the adjugate of its matrix), whose sign
// the caller checks.
struct TInverse {
  // Row by row: the first two rows give the numerators of U and V, the last their common divisor.
  double M[9];
};

// Each entry is a 2x2 minor with its sign. Dividing by the determinant is left out, as the factor
// cancels when U and V are divided by W.
TInverse Adjugate(const THomography& T) {
  const double m[9] = {T.A, T.B, T.C, T.D, T.E, T.F, T.G, T.H, 1};
  return {{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
           m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
           m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]}};
}

// Y must lie within the surface, and the caller has to flush it before reading. The stride is in
// bytes, so it is added before the cast.
const uint32_t* PixelRow(cairo_surface_t* S, int32_t Y) {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(S) +
                                           size_t(Y) * size_t(cairo_image_surface_get_stride(S)));
}

// Premultiplied pixels mixed by weight.
uint32_t Mix(uint32_t P00, uint32_t P10, uint32_t P01, uint32_t P11, double Fx, double Fy) {
  uint32_t Out = 0;
  // Handles the four bytes alike, first across, then down. With Fx = 0.25, values 100 and 200 mix
  // to 125. As the colours are premultiplied, transparent neighbours add no tint.
  for (int S = 0; S < 32; S += 8) {
    const double Top = ((P00 >> S) & 255) * (1 - Fx) + ((P10 >> S) & 255) * Fx;
    const double Bottom = ((P01 >> S) & 255) * (1 - Fx) + ((P11 >> S) & 255) * Fx;
    Out |= uint32_t(std::lrint(Top * (1 - Fy) + Bottom * Fy)) << S;
  }
  return Out;
}

// The source to sample: the bitmap's pixels, or the metafile's source rectangle played at about
// the size it takes on the device; either with the colour adjustments applied.
struct TSource {
  cairo_surface_t* Surface = nullptr;
  // True when the destructor must destroy the surface, false when it is borrowed from the image.
  // Copying a struct that owns its surface would destroy it twice.
  bool Owned = false;
  // The part to show, in pixels of Surface.
  TkvGRectF Rect;
  ~TSource() {
    if (Owned) cairo_surface_destroy(Surface);
  }
};

Status PrepareSource(const TNativeGraphics& G, const TNativeImage& Image, const TkvGRectF& Src,
                     const TNativeImageAttr* Attr, const double X[4], const double Y[4],
                     TSource& Out) {
  if (!Image.Metafile) {
    Out.Rect = Src;
    // A null result means there is no adjusted copy, and the image's own surface is borrowed
    // instead.
    Out.Surface = AdjustedImage(Image.Surface.Get(), Attr);
    Out.Owned = Out.Surface != nullptr;
    if (!Out.Owned) Out.Surface = Image.Surface.Get();
    return Ok;
  }
  // Corners run top left, top right, bottom left, bottom right, so 0-1 and 2-3 are the horizontal
  // edges. The longer of two opposite edges sets the size: 300.2 gives 301 pixels, within 1 to
  // 8192.
  auto Len = [&](int I, int J) { return std::hypot(X[I] - X[J], Y[I] - Y[J]); };
  const int32_t W = int32_t(std::clamp(std::ceil(std::max(Len(0, 1), Len(2, 3))), 1.0, 8192.0));
  const int32_t H = int32_t(std::clamp(std::ceil(std::max(Len(0, 2), Len(1, 3))), 1.0, 8192.0));
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  Out.Surface = S;
  // Set before the status check, so the destructor frees the surface on the early returns too.
  Out.Owned = true;
  Out.Rect = {0, 0, float(W), float(H)};
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
  TNativeGraphics* T = nullptr;
  if (Status St = NewGraphics(&T, S); St != Ok) return St;
  T->State.Smoothing = G.State.Smoothing;
  TAffine M;
  // Maps the source rectangle onto the whole surface. With X = 10, Width = 50 and W = 100, A is 2
  // and E is -20, so 10 lands on 0 and 60 on 100.
  M.A = W / double(Src.Width), M.D = H / double(Src.Height);
  M.E = -Src.X * M.A, M.F = -Src.Y * M.D;
  Status St = DrawMetafile(*T, Image, M, Src, Attr);
  // Released whether or not the playback worked; the surface itself stays with Out.
  GdipDeleteGraphics(T);
  return St;
}
} // namespace

namespace gpi {
// Finds the map that takes (0,0), (1,0), (0,1), (1,1) to Q[0] to Q[3], with x = (Au + Bv + C) /
// (Gu + Hv + 1) and y likewise. Corners (0,0), (4,0), (1,2), (3,2) give G = 0, H = 1, A = 4, B =
// 2, and (1,1) lands on x = 6 / 2 = 3.
bool SquareToQuad(const double Q[4][2], THomography& Out) {
  const double Sx = Q[0][0] - Q[1][0] + Q[3][0] - Q[2][0],
               Sy = Q[0][1] - Q[1][1] + Q[3][1] - Q[2][1];
  Out = {};
  // Both sums vanish for a parallelogram. The divisor is then 1 everywhere and the edges give the
  // map directly.
  if (std::fabs(Sx) < 1e-12 && std::fabs(Sy) < 1e-12) {
    Out.A = Q[1][0] - Q[0][0], Out.B = Q[2][0] - Q[0][0], Out.C = Q[0][0];
    Out.D = Q[1][1] - Q[0][1], Out.E = Q[2][1] - Q[0][1], Out.F = Q[0][1];
    return true;
  }
  const double Dx1 = Q[1][0] - Q[3][0], Dx2 = Q[2][0] - Q[3][0];
  const double Dy1 = Q[1][1] - Q[3][1], Dy2 = Q[2][1] - Q[3][1];
  const double Den = Dx1 * Dy2 - Dx2 * Dy1;
  // Zero when corners 1, 2 and 3 lie on one line; G and H could not be solved.
  if (std::fabs(Den) < 1e-12) return false;
  Out.G = (Sx * Dy2 - Dx2 * Sy) / Den;
  Out.H = (Dx1 * Sy - Sx * Dy1) / Den;
  Out.A = Q[1][0] - Q[0][0] + Out.G * Q[1][0], Out.B = Q[2][0] - Q[0][0] + Out.H * Q[2][0];
  Out.C = Q[0][0];
  Out.D = Q[1][1] - Q[0][1] + Out.G * Q[1][1], Out.E = Q[2][1] - Q[0][1] + Out.H * Q[2][1];
  Out.F = Q[0][1];
  return true;
}

// In a parallelogram P[1] + P[2] equals P[0] + P[3]. The tolerance grows with the size, about
// 0.002 for a 100 by 100 square, and the added 1 keeps it above zero for tiny shapes.
bool IsParallelogram(const TkvGPointF* P) {
  const double Ex = double(P[1].X) + P[2].X - P[0].X - P[3].X;
  const double Ey = double(P[1].Y) + P[2].Y - P[0].Y - P[3].Y;
  const double Scale = std::abs(P[1].X - P[0].X) + std::abs(P[1].Y - P[0].Y) +
                       std::abs(P[2].X - P[0].X) + std::abs(P[2].Y - P[0].Y) + 1;
  return std::abs(Ex) <= 1e-5 * Scale && std::abs(Ey) <= 1e-5 * Scale;
}

Status DrawImageQuad(TNativeGraphics& G, const TNativeImage& Image, const TkvGPointF* Points,
                     const TkvGRectF& Src, const TNativeImageAttr* Attr) {
  // The corners are moved to device space first, so everything after this works in device pixels.
  const TAffine D = WorldToDevice(G);
  double X[4], Y[4];
  for (int I = 0; I < 4; ++I) {
    X[I] = Points[I].X, Y[I] = Points[I].Y;
    Apply(D, X[I], Y[I]);
  }
  int32_t L, T, R, B;
  // Nothing to paint counts as success, and the source is not prepared for it.
  if (!DevicePixelsUnder(G, X, Y, L, T, R, B)) return Ok;
  TSource S;
  if (Status St = PrepareSource(G, Image, Src, Attr, X, Y, S); St != Ok) return St;
  cairo_surface_t* In = S.Surface;
  cairo_surface_flush(In);
  const int32_t IW = cairo_image_surface_get_width(In), IH = cairo_image_surface_get_height(In);
  const double Q[4][2] = {{X[0], Y[0]}, {X[1], Y[1]}, {X[2], Y[2]}, {X[3], Y[3]}};
  THomography Map;
  if (!SquareToQuad(Q, Map)) return Ok; // corners on one line cover nothing
  const TInverse Inv = Adjugate(Map);
  const double* m = Inv.M;
  // Points beyond the horizon map to the square too, with the other sign of the common factor.
  const double Cx = (X[0] + X[1] + X[2] + X[3]) / 4, Cy = (Y[0] + Y[1] + Y[2] + Y[3]) / 4;
  // The centre of the corners serves as the reference: its sign marks the visible side of the
  // horizon.
  const bool Positive = m[6] * Cx + m[7] * Cy + m[8] > 0;
  const bool Nearest = G.State.Interpolation == InterpolationModeNearestNeighbor;
  // Covers just the box of device pixels from L, T to R, B.
  cairo_surface_t* Patch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, R - L, B - T);
  if (cairo_surface_status(Patch) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Patch);
    return OutOfMemory;
  }
  cairo_surface_flush(Patch);
  auto Pixel = [&](int32_t Px, int32_t Py) {
    // Coordinates are clamped, so mixing at the border repeats the edge pixel instead of reading
    // outside the image.
    return PixelRow(In, std::clamp(Py, 0, IH - 1))[std::clamp(Px, 0, IW - 1)];
  };
  for (int32_t y = T; y < B; ++y) {
    auto* Dst = const_cast<uint32_t*>(PixelRow(Patch, y - T));
    for (int32_t x = L; x < R; ++x) {
      // Sampled at the pixel's centre.
      const double Dx = x + 0.5, Dy = y + 0.5;
      const double W = m[6] * Dx + m[7] * Dy + m[8];
      uint32_t& Out = Dst[x - L];
      Out = 0;
      // W = 0 is the horizon itself, where the division has no result.
      if (W == 0 || (W > 0) != Positive) continue;
      const double U = (m[0] * Dx + m[1] * Dy + m[2]) / W, V = (m[3] * Dx + m[4] * Dy + m[5]) / W;
      // The upper bounds are excluded. Written as a negation so that NaN is skipped too.
      if (!(U >= 0 && U < 1 && V >= 0 && V < 1)) continue;
      const double Sx = S.Rect.X + U * S.Rect.Width, Sy = S.Rect.Y + V * S.Rect.Height;
      if (Nearest) {
        Out = Pixel(int32_t(std::floor(Sx)), int32_t(std::floor(Sy)));
        continue;
      }
      // Pixel centres lie at halves, hence the shift. Sx = 2.75 gives Ix = 2 and a fraction of
      // 0.25: three quarters of pixel 2 and one quarter of pixel 3.
      const double Fx = Sx - 0.5, Fy = Sy - 0.5;
      const int32_t Ix = int32_t(std::floor(Fx)), Iy = int32_t(std::floor(Fy));
      Out = Mix(Pixel(Ix, Iy), Pixel(Ix + 1, Iy), Pixel(Ix, Iy + 1), Pixel(Ix + 1, Iy + 1), Fx - Ix,
                Fy - Iy);
    }
  }
  cairo_surface_mark_dirty(Patch);
  Begin(G);
  cairo_t* Cr = G.Cr;
  // The corners and the patch are already in device pixels; another transform would move them
  // twice.
  cairo_identity_matrix(Cr);
  // The quadrilateral, not its box, so that a copying compositing mode keeps what lies beside it.
  for (int I : {0, 1, 3, 2})
    cairo_line_to(Cr, X[I], Y[I]);
  // Corner 3 was visited before 2, so the outline runs round the shape instead of crossing itself.
  cairo_close_path(Cr);
  // The offset puts the patch's first pixel on device pixel L, T.
  cairo_set_source_surface(Cr, Patch, L, T);
  cairo_fill(Cr);
  End(G);
  cairo_surface_destroy(Patch);
  return Ok;
}
} // namespace gpi
