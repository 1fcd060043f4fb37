// Graphics objects of the vector graphics stand-in: state, drawing and clipping on Cairo.
#include "platform/DC.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/IccProfile.h"

#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <new>

using namespace gpi;

namespace {
// One flag for the whole process, atomic so that one thread may change it while others read it.
std::atomic<bool> LibraryPresent{true};
} // namespace

void GdiPlusSetLibraryPresent(bool Present) {
  LibraryPresent = Present;
}
bool GdiPlusLibraryPresent() {
  return LibraryPresent;
}

// Keeps no state per start: each success hands out the same token, and GdiplusShutdown has nothing
// to undo.
Status GdiplusStartup(uintptr_t* Token, const GdiplusStartupInput* Input, GdiplusStartupOutput*) {
  if (!Token || !Input) return InvalidParameter;
  if (Input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  *Token = 1;
  return Ok;
}
void GdiplusShutdown(uintptr_t) {}

namespace gpi {
// Size of one page unit in pixels. WorldToDevice applies this single factor to both axes.
double PageToPixels(const TNativeGraphics& G) {
  return UnitToPixels(G.State.PageUnit, G.DpiX) * G.State.PageScale;
}

// Applies the world matrix, then the page scale, then the pixel offset. With a world shift of 10,
// a page factor of 2 and the default 0.5 offset, x = 1 becomes 11, then 22, then 22.5.
TAffine WorldToDevice(const TNativeGraphics& G) {
  const double U = PageToPixels(G);
  // Without a half-pixel offset, integer coordinates name pixel centres.
  int32_t O = G.State.PixelOffset;
  double Off = O == PixelOffsetModeHalf || O == PixelOffsetModeHighQuality ? 0 : 0.5;
  return Then(ToAffine(G.State.World), {U, 0, 0, U, Off, Off});
}

// Prepares Cairo for one drawing operation and must be paired with End, which undoes the save.
// Clips are stored in device pixels, so they are set under the identity matrix before the world
// matrix is installed.
void Begin(TNativeGraphics& G) {
  cairo_t* Cr = G.Cr;
  cairo_save(Cr);
  cairo_identity_matrix(Cr);
  for (const auto* C : {&G.BaseClip, &G.State.Clip})
    if (*C) {
      // A clip that is present but empty adds no rectangles, and clipping to an empty path hides
      // all drawing. An unset clip is skipped and restricts nothing. Successive clips intersect,
      // and each cairo_clip empties the path for the next one.
      for (const TRect& R : (*C)->GetRects())
        cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
      cairo_clip(Cr);
    }
  TAffine M = WorldToDevice(G);
  cairo_matrix_t CM{M.A, M.B, M.C, M.D, M.E, M.F};
  // A singular matrix would put the Cairo context into a lasting error state; GdipDrawPath,
  // GdipFillPath and the image drawing test Invertible before they come here.
  cairo_set_matrix(Cr, &CM);
  int32_t S = G.State.Smoothing;
  cairo_set_antialias(Cr, S == SmoothingModeAntiAlias || S == SmoothingModeHighQuality
                              ? CAIRO_ANTIALIAS_DEFAULT
                              : CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(Cr, G.State.Compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                          : CAIRO_OPERATOR_OVER);
}

// Finishes pending Cairo work so that the pixels can be read directly, then tells the device
// context, if there is one, that they changed.
void End(TNativeGraphics& G) {
  cairo_restore(G.Cr);
  cairo_surface_flush(G.Surface.Get());
  if (G.DC) G.DC->MarkDirty();
}

// Expects an image surface, since the size is read from it. An extra reference is taken before the
// wrapper receives the pointer, so the caller's own reference remains valid.
Status NewGraphics(TNativeGraphics** Out, cairo_surface_t* Surface) {
  if (!Out) return InvalidParameter;
  auto* G = new (std::nothrow) TNativeGraphics();
  if (!G) return OutOfMemory;
  cairo_surface_reference(Surface);
  G->Surface = TSurfaceRef(Surface);
  G->Cr = cairo_create(Surface);
  G->Width = cairo_image_surface_get_width(Surface);
  G->Height = cairo_image_surface_get_height(Surface);
  *Out = G;
  return Ok;
}

} // namespace gpi

namespace {
bool Invertible(const TNativeGraphics& G) {
  TAffine Inv;
  return Invert(WorldToDevice(G), Inv);
}

// Shared range check for the integer modes; F selects the field. Both limits are inclusive, and a
// refused value leaves the old mode in place.
Status SetMode(TNativeGraphics* G, int32_t V, int32_t Lo, int32_t Hi,
               int32_t TNativeGraphics::TState::*F) {
  if (!G || V < Lo || V > Hi) return InvalidParameter;
  G->State.*F = V;
  return Ok;
}

// World matrix counterpart of the matrix functions: with Prepend the new operation acts on points
// before the current transform, otherwise after it.
Status Transform(TNativeGraphics* G, const TAffine& Op, MatrixOrder O) {
  if (!G) return InvalidParameter;
  TAffine Cur = ToAffine(G->State.World);
  G->State.World = FromAffine(O == MatrixOrderPrepend ? Then(Op, Cur) : Then(Cur, Op));
  return Ok;
}

// Device is in pixels, and so is the stored clip; later changes to the world transform therefore
// do not move it. An unset clip counts as InfinitePixels, so excluding a shape from it leaves
// everything around that shape. BaseClip is not changed here.
Status Clip(TNativeGraphics* G, const Region& Device, CombineMode Mode) {
  if (!G || Mode < CombineModeReplace || Mode > CombineModeComplement) return InvalidParameter;
  Region Cur = G->State.Clip ? *G->State.Clip : InfinitePixels();
  switch (Mode) {
  case CombineModeReplace:
    Cur = Device;
    break;
  case CombineModeIntersect:
    Cur = Cur & Device;
    break;
  case CombineModeUnion:
    Cur = Cur | Device;
    break;
  case CombineModeXor:
    Cur = Cur ^ Device;
    break;
  case CombineModeExclude:
    Cur = Cur - Device;
    break;
  case CombineModeComplement:
    Cur = Device - Cur;
    break;
  }
  G->State.Clip = Cur;
  return Ok;
}

// What drawing can reach: the surface, cut by the clip that came with the device context and by
// the caller's own clip.
Region VisibleDevice(const TNativeGraphics& G) {
  Region R(TRect{0, 0, G.Width, G.Height});
  if (G.BaseClip) R = R & *G.BaseClip;
  if (G.State.Clip) R = R & *G.State.Clip;
  return R;
}

// Maps all four corners back and takes their bounds, because a rotation tilts the box: a 10 by 10
// box under a 45 degree turn needs about 14.14 by 14.14. A singular transform gives an empty
// rectangle.
TkvGRectF DeviceBoxToWorld(const TNativeGraphics& G, const TRect& B) {
  TAffine Inv;
  if (!Invert(WorldToDevice(G), Inv)) return {};
  double X[4] = {double(B.Left), double(B.Right), double(B.Left), double(B.Right)};
  double Y[4] = {double(B.Top), double(B.Top), double(B.Bottom), double(B.Bottom)};
  for (int i = 0; i < 4; ++i)
    Apply(Inv, X[i], Y[i]);
  // The braced lists make std::minmax return values; the two-argument form would return
  // references.
  auto [L, R] = std::minmax({X[0], X[1], X[2], X[3]});
  auto [T, Bt] = std::minmax({Y[0], Y[1], Y[2], Y[3]});
  return {float(L), float(T), float(R - L), float(Bt - T)};
}
} // namespace

// The graphics borrows the device context: GdipDeleteGraphics does not delete it, so it must stay
// alive as long as the graphics is used. The resolution is read once, here.
Status GdipCreateFromHDC(TDC* DC, TNativeGraphics** G) {
  if (!DC || !DC->GetSurface()) return OutOfMemory;
  Status S = NewGraphics(G, DC->GetSurface());
  if (S != Ok) return S;
  (*G)->DC = DC;
  (*G)->BaseClip = DC->GetClipRgn();
  (*G)->DpiX = DC->GetDeviceCaps(LOGPIXELSX);
  (*G)->DpiY = DC->GetDeviceCaps(LOGPIXELSY);
  return Ok;
}

Status GdipGetImageGraphicsContext(TNativeImage* Image, TNativeGraphics** G) {
  if (!Image) return InvalidParameter;
  if (!G) return InvalidParameter;
  // A metafile takes drawing calls only while it is recorded.
  if (Image->Recording) return RecordingGraphics(*Image, G);
  if (Image->Type != ImageTypeBitmap) return WrongState;
  if (!Image->Surface.Get()) return InvalidParameter;
  // Drawing makes ARGB pixels, which an index cannot hold; 16-bit channels become the surface's.
  if (Image->PixelFormat & PixelFormatIndexed) return WrongState;
  // ReleaseRaw runs only after the graphics exists, so a failed creation leaves the image as it
  // was.
  Status S = NewGraphics(G, Image->Surface.Get());
  if (S == Ok) ReleaseRaw(*Image);
  if (S == Ok) {
    (*G)->Image = Image;
    (*G)->DpiX = Image->DpiX;
    (*G)->DpiY = Image->DpiY;
  }
  return S;
}

// A device context still on loan is released first, because it works on the pixels of the surface.
// Recording is told while G still exists, and its status becomes the result; G is deleted even if
// that status is an error.
Status GdipDeleteGraphics(TNativeGraphics* G) {
  if (!G) return InvalidParameter;
  if (G->LentDC) GdipReleaseDC(G, G->LentDC);
  cairo_destroy(G->Cr);
  cairo_surface_flush(G->Surface.Get());
  Status S = Ok;
  if (G->Recording) S = RecordingGraphicsDeleted(*G->Recording);
  delete G;
  return S;
}

// A graphics made from a device context simply returns that one. On an image a temporary one is
// created over the surface's own memory, and at most one can be out at a time. It must go back
// through GdipReleaseDC.
Status GdipGetDC(TNativeGraphics* G, TDC** DC) {
  if (!G || !DC) return InvalidParameter;
  if (G->DC) {
    *DC = G->DC;
    return Ok;
  }
  // On an image the device context draws on the same pixels, until it is released.
  if (G->LentDC) return ObjectBusy;
  cairo_surface_t* S = G->Surface.Get();
  // Cairo has to finish its pending drawing before other code writes to the pixel memory.
  cairo_surface_flush(S);
  try {
    G->LentDC = new TDC(cairo_image_surface_get_data(S), G->Width, G->Height,
                        cairo_image_surface_get_stride(S));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  G->LentDC->SetResolution(G->DpiX, G->DpiY);
  *DC = G->LentDC;
  return Ok;
}
// For a graphics made from a device context this only checks that the right one came back. A lent
// one is flushed, deleted and forgotten, which allows the next GdipGetDC.
Status GdipReleaseDC(TNativeGraphics* G, TDC* DC) {
  if (!G || !DC) return InvalidParameter;
  if (G->DC) return DC == G->DC ? Ok : InvalidParameter;
  if (DC != G->LentDC) return InvalidParameter;
  DC->Flush();
  delete DC;
  G->LentDC = nullptr;
  // The pixels changed behind Cairo's back, so anything it cached about the surface must be
  // dropped.
  cairo_surface_mark_dirty(G->Surface.Get());
  return Ok;
}
Status GdipFlush(TNativeGraphics* G, FlushIntention) {
  if (!G) return InvalidParameter;
  cairo_surface_flush(G->Surface.Get());
  return Ok;
}

Status GdipSetRenderingOrigin(TNativeGraphics* G, int32_t X, int32_t Y) {
  if (!G) return InvalidParameter;
  G->State.OriginX = X, G->State.OriginY = Y;
  return Ok;
}
Status GdipGetRenderingOrigin(TNativeGraphics* G, int32_t* X, int32_t* Y) {
  if (!G || !X || !Y) return InvalidParameter;
  *X = G->State.OriginX, *Y = G->State.OriginY;
  return Ok;
}
Status GdipSetCompositingMode(TNativeGraphics* G, CompositingMode Mode) {
  if (!G || Mode < 0 || Mode > 1) return InvalidParameter;
  G->State.Compositing = Mode;
  return Ok;
}
Status GdipGetCompositingMode(TNativeGraphics* G, CompositingMode* Mode) {
  if (!G || !Mode) return InvalidParameter;
  *Mode = G->State.Compositing;
  return Ok;
}
Status GdipSetCompositingQuality(TNativeGraphics* G, int32_t Q) {
  return SetMode(G, Q, 0, 4, &TNativeGraphics::TState::CompositingQuality);
}
Status GdipGetCompositingQuality(TNativeGraphics* G, int32_t* Q) {
  if (!G || !Q) return InvalidParameter;
  *Q = G->State.CompositingQuality;
  return Ok;
}
Status GdipSetTextRenderingHint(TNativeGraphics* G, TextRenderingHint Hint) {
  if (!G || Hint < 0 || Hint > 5) return InvalidParameter;
  G->State.TextHint = Hint;
  return Ok;
}
Status GdipGetTextRenderingHint(TNativeGraphics* G, TextRenderingHint* Hint) {
  if (!G || !Hint) return InvalidParameter;
  *Hint = G->State.TextHint;
  return Ok;
}
Status GdipSetTextContrast(TNativeGraphics* G, uint32_t Contrast) {
  if (!G || Contrast > 12) return InvalidParameter;
  G->State.TextContrast = Contrast;
  return Ok;
}
Status GdipGetTextContrast(TNativeGraphics* G, uint32_t* Contrast) {
  if (!G || !Contrast) return InvalidParameter;
  *Contrast = G->State.TextContrast;
  return Ok;
}
Status GdipSetInterpolationMode(TNativeGraphics* G, int32_t Mode) {
  return SetMode(G, Mode, 0, 7, &TNativeGraphics::TState::Interpolation);
}
Status GdipGetInterpolationMode(TNativeGraphics* G, int32_t* Mode) {
  if (!G || !Mode) return InvalidParameter;
  *Mode = G->State.Interpolation;
  return Ok;
}
Status GdipSetSmoothingMode(TNativeGraphics* G, int32_t Mode) {
  return SetMode(G, Mode, 0, 4, &TNativeGraphics::TState::Smoothing);
}
Status GdipGetSmoothingMode(TNativeGraphics* G, int32_t* Mode) {
  if (!G || !Mode) return InvalidParameter;
  *Mode = G->State.Smoothing;
  return Ok;
}
Status GdipSetPixelOffsetMode(TNativeGraphics* G, int32_t Mode) {
  return SetMode(G, Mode, 0, 4, &TNativeGraphics::TState::PixelOffset);
}
Status GdipGetPixelOffsetMode(TNativeGraphics* G, int32_t* Mode) {
  if (!G || !Mode) return InvalidParameter;
  *Mode = G->State.PixelOffset;
  return Ok;
}

// Copies the matrix, so later changes to the caller's object have no effect. The current clip
// stays where it is.
Status GdipSetWorldTransform(TNativeGraphics* G, const TNativeMatrix* Matrix) {
  if (!G || !Matrix) return InvalidParameter;
  G->State.World = *Matrix;
  return Ok;
}
Status GdipResetWorldTransform(TNativeGraphics* G) {
  if (!G) return InvalidParameter;
  G->State.World = {};
  return Ok;
}
Status GdipMultiplyWorldTransform(TNativeGraphics* G, const TNativeMatrix* Matrix, MatrixOrder O) {
  if (!Matrix) return InvalidParameter;
  return Transform(G, ToAffine(*Matrix), O);
}
Status GdipTranslateWorldTransform(TNativeGraphics* G, float Dx, float Dy, MatrixOrder O) {
  return Transform(G, {1, 0, 0, 1, Dx, Dy}, O);
}
Status GdipScaleWorldTransform(TNativeGraphics* G, float Sx, float Sy, MatrixOrder O) {
  return Transform(G, {Sx, 0, 0, Sy, 0, 0}, O);
}
Status GdipRotateWorldTransform(TNativeGraphics* G, float Angle, MatrixOrder O) {
  double R = double(Angle) * M_PI / 180, C = std::cos(R), S = std::sin(R);
  // Same snapping as in GdipRotateMatrix: the cosine of 90 degrees comes out near 6e-17 and would
  // leave a trace in the matrix.
  if (std::fabs(C) < 1e-15) C = 0;
  if (std::fabs(S) < 1e-15) S = 0;
  return Transform(G, {C, S, -S, C, 0, 0}, O);
}
Status GdipGetWorldTransform(TNativeGraphics* G, TNativeMatrix* Matrix) {
  if (!G || !Matrix) return InvalidParameter;
  *Matrix = G->State.World;
  return Ok;
}

// UnitWorld lies below the accepted range and is refused.
Status GdipSetPageUnit(TNativeGraphics* G, int32_t Unit) {
  if (!G || Unit < UnitDisplay || Unit > UnitMillimeter) return InvalidParameter;
  G->State.PageUnit = Unit;
  return Ok;
}
Status GdipGetPageUnit(TNativeGraphics* G, int32_t* Unit) {
  if (!G || !Unit) return InvalidParameter;
  *Unit = G->State.PageUnit;
  return Ok;
}
Status GdipSetPageScale(TNativeGraphics* G, float Scale) {
  // Written as a negated comparison so that NaN is refused along with zero and negative scales. A
  // zero scale would make every transform singular.
  if (!G || !(Scale > 0) || Scale > 1e9f) return InvalidParameter;
  G->State.PageScale = Scale;
  return Ok;
}
Status GdipGetPageScale(TNativeGraphics* G, float* Scale) {
  if (!G || !Scale) return InvalidParameter;
  *Scale = G->State.PageScale;
  return Ok;
}
Status GdipGetDpiX(TNativeGraphics* G, float* Dpi) {
  if (!G || !Dpi) return InvalidParameter;
  *Dpi = float(G->DpiX);
  return Ok;
}
Status GdipGetDpiY(TNativeGraphics* G, float* Dpi) {
  if (!G || !Dpi) return InvalidParameter;
  *Dpi = float(G->DpiY);
  return Ok;
}

Status GdipTransformPoints(TNativeGraphics* G, CoordinateSpace Dest, CoordinateSpace Src,
                           TkvGPointF* Points, int32_t Count) {
  if (!G || !Points || Count <= 0) return InvalidParameter;
  // Each space mapped to device: world through everything, page through the page scale only.
  TNativeGraphics PageOnly = *G;
  // The copy serves only to compute a matrix; clearing Cr keeps the real drawing context out of
  // it.
  PageOnly.Cr = nullptr;
  PageOnly.State.World = {};
  auto ToDevice = [&](CoordinateSpace S) {
    return S == CoordinateSpaceWorld  ? WorldToDevice(*G)
           : S == CoordinateSpacePage ? WorldToDevice(PageOnly)
                                      : TAffine{};
  };
  TAffine Inv;
  // Fails before any point is written, so the caller's points stay intact.
  if (!Invert(ToDevice(Dest), Inv)) return InvalidParameter;
  TAffine M = Then(ToDevice(Src), Inv);
  for (int32_t i = 0; i < Count; ++i) {
    double X = Points[i].X, Y = Points[i].Y;
    Apply(M, X, Y);
    Points[i] = {float(X), float(Y)};
  }
  return Ok;
}

// Works on a float copy and writes back only on success, so an error leaves the integers
// untouched. Integers beyond 2^24 may lose their lowest bits on the way.
Status GdipTransformPointsI(TNativeGraphics* G, CoordinateSpace Dest, CoordinateSpace Src,
                            TkvGPoint* Points, int32_t Count) {
  if (!Points || Count <= 0) return InvalidParameter;
  std::vector<TkvGPointF> F(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i)
    F[i] = {float(Points[i].X), float(Points[i].Y)};
  Status S = GdipTransformPoints(G, Dest, Src, F.data(), Count);
  if (S == Ok)
    for (int32_t i = 0; i < Count; ++i)
      Points[i] = {int32_t(std::lrint(std::clamp<double>(F[i].X, -2e9, 2e9))),
                   int32_t(std::lrint(std::clamp<double>(F[i].Y, -2e9, 2e9)))};
  return S;
}

// The colour goes back unchanged.
Status GdipGetNearestColor(TNativeGraphics* G, uint32_t* Color) {
  if (!G || !Color) return InvalidParameter;
  return Ok;
}

// Fills within the current clip. The source operator is set after Begin, overriding the
// compositing mode, so that a translucent colour replaces the old pixels instead of blending.
// Cairo takes straight components: 0x80FF0000 gives red 1 and alpha about 0.502.
Status GdipGraphicsClear(TNativeGraphics* G, uint32_t Color) {
  if (!G) return InvalidParameter;
  Begin(*G);
  cairo_set_operator(G->Cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(G->Cr, ((Color >> 16) & 255) / 255.0, ((Color >> 8) & 255) / 255.0,
                        (Color & 255) / 255.0, (Color >> 24) / 255.0);
  cairo_paint(G->Cr);
  End(*G);
  return Ok;
}

// Strokes with Cairo directly, or, for pens that need it, turns the stroke into an outline and
// fills that with the pen's brush. A singular transform draws nothing and still reports success.
Status GdipDrawPath(TNativeGraphics* G, const TNativePen* Pen, const TNativePath* Path) {
  if (!G || !Pen || !Path) return InvalidParameter;
  if (!Invertible(*G)) return Ok;
  if (NeedsWidening(*Pen)) {
    TNativePath Band = WidenPath(*Path, *Pen, TAffine{}, 0.1);
    return GdipFillPath(G, &Pen->Brush, &Band);
  }
  Begin(*G);
  cairo_t* Cr = G->Cr;
  AddPathToCairo(Cr, *Path);
  cairo_pattern_t* P = MakePattern(Cr, Pen->Brush, G);
  // The source is set while the world matrix is active. Cairo fixes a pattern's position at this
  // call, so the switch to the identity matrix for thin pens does not shift the brush. Cairo holds
  // its own reference, and ours can go at once.
  cairo_set_source(Cr, P);
  cairo_pattern_destroy(P);
  // The width as a device vector, measured along the X axis. A pen of width 0, or one shrunk below
  // a pixel by the transform, counts as thin.
  double W = Pen->Width, DX = W, DY = 0;
  cairo_user_to_device_distance(Cr, &DX, &DY);
  bool Thin = std::hypot(DX, DY) < 1;
  auto Cap = [](int32_t C) {
    return C == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
           : C == LineCapRound || C == LineCapTriangle || C == LineCapRoundAnchor
               ? CAIRO_LINE_CAP_ROUND
               : CAIRO_LINE_CAP_BUTT;
  };
  cairo_set_line_cap(Cr, Cap(Pen->StartCap));
  cairo_set_line_join(Cr, Pen->Join == LineJoinBevel   ? CAIRO_LINE_JOIN_BEVEL
                          : Pen->Join == LineJoinRound ? CAIRO_LINE_JOIN_ROUND
                                                       : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(Cr, Pen->MiterLimit);
  if (Thin) {
    // Pens thinner than a pixel draw one pixel wide.
    cairo_path_t* Dev = nullptr;
    cairo_matrix_t Keep;
    // Cairo applies the matrix to the line width when stroking, so a width of exactly one pixel
    // needs the identity matrix. The path is copied in user coordinates, and its points are then
    // converted by hand with the saved matrix.
    cairo_get_matrix(Cr, &Keep);
    Dev = cairo_copy_path(Cr);
    cairo_new_path(Cr);
    cairo_identity_matrix(Cr);
    // Each element is a header followed by its points, and length counts both. A close element has
    // length 1, so the inner loop skips it.
    for (int i = 0; i < Dev->num_data; i += Dev->data[i].header.length)
      for (int j = 1; j < Dev->data[i].header.length; ++j)
        cairo_matrix_transform_point(&Keep, &Dev->data[i + j].point.x, &Dev->data[i + j].point.y);
    cairo_append_path(Cr, Dev);
    cairo_path_destroy(Dev);
    W = 1;
  }
  cairo_set_line_width(Cr, W);
  // Dash lengths are multiples of the pen width, with widths under 1 counted as 1: the pattern 3,
  // 1 with width 2 becomes 6, 2. For thin pens W is already one pixel here.
  if (Pen->Dash != DashStyleSolid && !Pen->DashArray.empty()) {
    std::vector<double> D;
    for (float V : Pen->DashArray)
      D.push_back(V * std::max(1.0, W));
    cairo_set_dash(Cr, D.data(), int(D.size()), Pen->DashOffset * std::max(1.0, W));
  }
  cairo_stroke(Cr);
  End(*G);
  return Ok;
}

// The brush pattern is made and set after Begin, so it follows the same transform as the path.
// Cairo closes open subpaths for filling by itself.
Status GdipFillPath(TNativeGraphics* G, const TNativeBrush* Brush, const TNativePath* Path) {
  if (!G || !Brush || !Path) return InvalidParameter;
  if (!Invertible(*G)) return Ok;
  Begin(*G);
  cairo_t* Cr = G->Cr;
  AddPathToCairo(Cr, *Path);
  cairo_set_fill_rule(Cr, Path->Mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                        : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_pattern_t* P = MakePattern(Cr, *Brush, G);
  cairo_set_source(Cr, P);
  cairo_pattern_destroy(P);
  cairo_fill(Cr);
  End(*G);
  return Ok;
}

// Resolves the region to whole pixels first and cuts it to the surface, so its edges follow pixel
// borders even when smoothing is on.
Status GdipFillRegion(TNativeGraphics* G, const TNativeBrush* Brush, const TNativeRegion* Rgn) {
  if (!G || !Brush || !Rgn) return InvalidParameter;
  Region Dev =
      Rasterize(*Rgn, WorldToDevice(*G), 0, G->Height) & Region(TRect{0, 0, G->Width, G->Height});
  Begin(*G);
  cairo_t* Cr = G->Cr;
  cairo_pattern_t* P = MakePattern(Cr, *Brush, G);
  // The rectangles are in device pixels and need the identity matrix, while the brush needs the
  // world matrix. Cairo keeps the path in device space, so restoring the matrix before setting the
  // source does not move the rectangles.
  cairo_matrix_t Keep;
  cairo_get_matrix(Cr, &Keep);
  cairo_identity_matrix(Cr);
  for (const TRect& R : Dev.GetRects())
    cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
  cairo_set_matrix(Cr, &Keep);
  cairo_set_source(Cr, P);
  cairo_pattern_destroy(P);
  cairo_fill(Cr);
  End(*G);
  return Ok;
}

namespace {
// Picks one set of adjustments as a whole; the two are not merged. If the bitmap set has any
// settings, the default set is not consulted, even when NoOp then switches the adjustments off.
// Null means the image is drawn unchanged.
const TNativeImageAttr::TSettings* ImageSettings(const TNativeImageAttr* A) {
  if (!A) return nullptr;
  const auto& B = A->Types[ColorAdjustTypeBitmap];
  const auto* S = B.Any() ? &B : &A->Types[ColorAdjustTypeDefault];
  return S->Any() && !S->NoOp ? S : nullptr;
}

// Threshold, gamma and output channel on one straight colour.
uint32_t Tone(uint32_t C, const TNativeImageAttr::TSettings& S) {
  double V[3] = {((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0};
  for (double& X : V) {
    // The comparison is strict. With a threshold of 0.5 the level 128 (0.502) becomes 1 and 127
    // (0.498) becomes 0. Gamma then works on the result, not on the original colour.
    if (S.ThresholdOn) X = X > S.Threshold ? 1 : 0;
    if (S.GammaOn) X = std::pow(X, double(S.Gamma));
  }
  if (S.ChannelOn) {
    // The ink of one printing channel, shown as grey: no ink is white.
    double Ink = 0;
    if (S.Profile) {
      Ink = S.Profile->FromSRGB(V[0], V[1], V[2])[S.Channel];
    } else {
      // Without a profile the inks are plain complements, with the channel number indexing red,
      // green or blue. Pure red has no cyan ink and shows white in channel 0, but full magenta ink
      // and shows black in channel 1.
      double K = 1 - std::max({V[0], V[1], V[2]});
      Ink = S.Channel == ColorChannelFlagsK ? K : 1 - V[S.Channel];
    }
    V[0] = V[1] = V[2] = 1 - Ink;
  }
  auto B = [](double v) { return uint32_t(std::lrint(std::clamp(v, 0.0, 1.0) * 255)); };
  return (C & 0xFF000000u) | B(V[0]) << 16 | B(V[1]) << 8 | B(V[2]);
}

// A copy of the source with the colour adjustments applied (straight colours, then back).
cairo_surface_t* Adjusted(cairo_surface_t* Src, const TNativeImageAttr::TSettings& S) {
  // The caller must destroy the returned surface. Each pixel passes a fixed order: remap, matrix,
  // Tone, colour key. Later steps see the result of earlier ones, so reordering them changes the
  // picture.
  int W = cairo_image_surface_get_width(Src), H = cairo_image_surface_get_height(Src);
  cairo_surface_flush(Src);
  cairo_surface_t* D = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_surface_flush(D);
  int SS = cairo_image_surface_get_stride(Src), DS = cairo_image_surface_get_stride(D);
  const uint8_t* SD = cairo_image_surface_get_data(Src);
  uint8_t* DD = cairo_image_surface_get_data(D);
  for (int y = 0; y < H; ++y) {
    const auto* SR = reinterpret_cast<const uint32_t*>(SD + size_t(y) * SS);
    auto* DR = reinterpret_cast<uint32_t*>(DD + size_t(y) * DS);
    for (int x = 0; x < W; ++x) {
      uint32_t Px = SR[x], A = Px >> 24;
      // Fully transparent pixels hold no colour to recover and would divide by zero below. They
      // skip all adjustments, so a matrix that adds alpha does not make them visible.
      if (A == 0) {
        DR[x] = 0;
        continue;
      }
      // Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. The minimum catches channels larger than their alpha.
      auto Un = [A](uint32_t C) { return std::min<uint32_t>(255, (C * 255 + A / 2) / A); };
      uint32_t C = A << 24 | Un((Px >> 16) & 255) << 16 | Un((Px >> 8) & 255) << 8 | Un(Px & 255);
      // The first match wins, and the new colour is not looked up again. Alpha takes part in the
      // comparison, so an opaque old colour does not match a translucent pixel.
      for (const auto& M : S.Remap)
        if (M.ColorOld == C) {
          C = M.ColorNew;
          break;
        }
      // Judged after remapping, so a pixel remapped to grey is treated as grey.
      bool Grey = ((C >> 16) & 255) == ((C >> 8) & 255) && ((C >> 8) & 255) == (C & 255);
      if (S.MatrixOn && !(Grey && S.SkipGrays)) {
        const ColorMatrix& Mx = Grey && S.GrayOn ? S.GrayMatrix : S.Matrix;
        double V[4] = {((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0,
                       (C >> 24) / 255.0};
        double O[4];
        for (int k = 0; k < 4; ++k) {
          // Row 4 of the matrix is a constant added to each output channel; rows 0 to 3 weight
          // red, green, blue and alpha. A value of 0.2 in m[4][0] raises red by 51 levels.
          O[k] = Mx.m[4][k];
          for (int j = 0; j < 4; ++j)
            O[k] += V[j] * Mx.m[j][k];
        }
        auto B = [](double v) { return uint32_t(std::lrint(std::clamp(v, 0.0, 1.0) * 255)); };
        C = B(O[3]) << 24 | B(O[0]) << 16 | B(O[1]) << 8 | B(O[2]);
      }
      if (S.ThresholdOn || S.GammaOn || S.ChannelOn) C = Tone(C, S);
      // Clears the pixel when blue, green and red all lie within their own limits, ends included.
      // Alpha is not compared.
      if (S.KeyOn) {
        bool In = true;
        for (int Sh = 0; Sh <= 16; Sh += 8) {
          uint32_t V = (C >> Sh) & 255;
          In = In && V >= ((S.KeyLow >> Sh) & 255) && V <= ((S.KeyHigh >> Sh) & 255);
        }
        if (In) C = 0;
      }
      uint32_t NA = C >> 24;
      // Multiplies by alpha again, as the surface format requires; 128 at alpha 128 returns to 64.
      auto Pm = [NA](uint32_t V) { return (V * NA + 127) / 255; };
      DR[x] = NA << 24 | Pm((C >> 16) & 255) << 16 | Pm((C >> 8) & 255) << 8 | Pm(C & 255);
    }
  }
  cairo_surface_mark_dirty(D);
  return D;
}
} // namespace

namespace gpi {
// Null means that Src can be used as it is. Any other result belongs to the caller, who must
// destroy it.
cairo_surface_t* AdjustedImage(cairo_surface_t* Src, const TNativeImageAttr* Attr) {
  const auto* S = ImageSettings(Attr);
  return S ? Adjusted(Src, *S) : nullptr;
}
} // namespace gpi

// Three routes: a true quadrilateral goes to DrawImageQuad, a metafile to DrawMetafile, and a
// bitmap is filled here through a Cairo pattern. The callback is asked once, before anything is
// drawn.
Status GdipDrawImagePointsRect(TNativeGraphics* G, TNativeImage* Image, const TkvGPointF* Points,
                               int32_t Count, float SrcX, float SrcY, float SrcW, float SrcH,
                               int32_t, const TNativeImageAttr* Attr, ImageAbort Callback,
                               void* Data) {
  if (!G || !Image || !Points) return InvalidParameter;
  if ((Count != 3 && Count != 4) || !(SrcW != 0) || !(SrcH != 0)) return InvalidParameter;
  if (!Image->Surface.Get() && !Image->Metafile) return InvalidParameter;
  if (Callback && Callback(Data)) return Aborted;
  // Four points that form a parallelogram are fully described by the first three, so they take the
  // ordinary route below.
  if (Count == 4 && !IsParallelogram(Points)) {
    if (!Invertible(*G)) return Ok;
    return DrawImageQuad(*G, *Image, Points, {SrcX, SrcY, SrcW, SrcH}, Attr);
  }
  // Source rectangle onto the parallelogram: its corners go to upper-left, upper-right and
  // lower-left.
  TAffine M;
  // A source of (0, 0, 100, 50) onto (10, 10), (210, 10), (10, 110) gives scale 2 on both axes and
  // offset (10, 10), so the corner (100, 50) lands on (210, 110). The zero checks above protect
  // these divisions.
  M.A = (Points[1].X - Points[0].X) / SrcW;
  M.B = (Points[1].Y - Points[0].Y) / SrcW;
  M.C = (Points[2].X - Points[0].X) / SrcH;
  M.D = (Points[2].Y - Points[0].Y) / SrcH;
  M.E = Points[0].X - SrcX * M.A - SrcY * M.C;
  M.F = Points[0].Y - SrcX * M.B - SrcY * M.D;
  TAffine Inv;
  // A flattened target or a singular world transform covers no area, so nothing is drawn and the
  // call succeeds.
  if (!Invert(M, Inv) || !Invertible(*G)) return Ok;
  if (Image->Metafile) return DrawMetafile(*G, *Image, M, {SrcX, SrcY, SrcW, SrcH}, Attr);
  cairo_surface_t* Src = Image->Surface.Get();
  cairo_surface_t* Owned = AdjustedImage(Src, Attr);
  Begin(*G);
  cairo_t* Cr = G->Cr;
  cairo_matrix_t CM{M.A, M.B, M.C, M.D, M.E, M.F};
  // Places M in front of the world transform. From here on user coordinates are source pixels,
  // which is why both the rectangle and the surface origin are given in source terms.
  cairo_transform(Cr, &CM);
  cairo_rectangle(Cr, SrcX, SrcY, SrcW, SrcH);
  cairo_set_source_surface(Cr, Owned ? Owned : Src, 0, 0);
  cairo_pattern_t* P = cairo_get_source(Cr);
  int32_t Mode = G->State.Interpolation;
  cairo_pattern_set_filter(P, Mode == InterpolationModeNearestNeighbor ? CAIRO_FILTER_NEAREST
                              : Mode == InterpolationModeHighQualityBicubic ||
                                      Mode == InterpolationModeHighQuality ||
                                      Mode == InterpolationModeBicubic
                                  ? CAIRO_FILTER_BEST
                                  : CAIRO_FILTER_BILINEAR);
  // Repeats the edge pixels outward; otherwise filtering at the image border would mix in
  // transparency and fade the edges.
  cairo_pattern_set_extend(P, CAIRO_EXTEND_PAD);
  cairo_fill(Cr);
  End(*G);
  if (Owned) cairo_surface_destroy(Owned);
  return Ok;
}

// Takes the other graphics' clip in device pixels, without converting between the two transforms.
// Its BaseClip is not included.
Status GdipSetClipGraphics(TNativeGraphics* G, TNativeGraphics* Src, CombineMode Mode) {
  if (!Src) return InvalidParameter;
  return Clip(G, Src->State.Clip ? *Src->State.Clip : InfinitePixels(), Mode);
}
Status GdipSetClipPath(TNativeGraphics* G, const TNativePath* Path, CombineMode Mode) {
  if (!G || !Path) return InvalidParameter;
  return Clip(G, PathToPixels(*Path, WorldToDevice(*G)), Mode);
}
Status GdipSetClipRegion(TNativeGraphics* G, const TNativeRegion* Rgn, CombineMode Mode) {
  if (!G || !Rgn) return InvalidParameter;
  return Clip(G, Rasterize(*Rgn, WorldToDevice(*G)), Mode);
}
// The region is taken as device pixels, so unlike a path or region object it ignores the world
// transform.
Status GdipSetClipHrgn(TNativeGraphics* G, const Region* HRgn, CombineMode Mode) {
  if (!HRgn) return InvalidParameter;
  return Clip(G, *HRgn, Mode);
}
Status GdipResetClip(TNativeGraphics* G) {
  if (!G) return InvalidParameter;
  G->State.Clip.reset();
  return Ok;
}
// The shift is a direction, so only the linear part of the transform applies, and the result is
// rounded to whole pixels: 1.3 under a scale of 2 moves the clip by 3. An unset clip has nothing
// to move.
Status GdipTranslateClip(TNativeGraphics* G, float Dx, float Dy) {
  if (!G) return InvalidParameter;
  if (G->State.Clip) {
    TAffine M = WorldToDevice(*G);
    double X = Dx * M.A + Dy * M.C, Y = Dx * M.B + Dy * M.D;
    G->State.Clip->Offset(int32_t(std::lrint(std::clamp(X, -1e6, 1e6))),
                          int32_t(std::lrint(std::clamp(Y, -1e6, 1e6))));
  }
  return Ok;
}
// Returns the pixel clip converted back to world coordinates; under a singular transform it stays
// in device pixels. The temporary region is copied into the caller's object and then deleted. If
// creating it fails, Rgn is not touched.
Status GdipGetClip(TNativeGraphics* G, TNativeRegion* Rgn) {
  if (!G || !Rgn) return InvalidParameter;
  TNativeRegion* R = nullptr;
  if (G->State.Clip) {
    if (Status S = GdipCreateRegionHrgn(&*G->State.Clip, &R); S != Ok) return S;
    TAffine Inv;
    if (Invert(WorldToDevice(*G), Inv)) {
      TNativeMatrix M = FromAffine(Inv);
      GdipTransformRegion(R, &M);
    }
    *Rgn = *R;
    GdipDeleteRegion(R);
  } else {
    *Rgn = TNativeRegion{};
  }
  return Ok;
}
Status GdipGetClipBounds(TNativeGraphics* G, TkvGRectF* Rect) {
  if (!G || !Rect) return InvalidParameter;
  *Rect = DeviceBoxToWorld(*G, (G->State.Clip ? *G->State.Clip : InfinitePixels()).GetBox());
  return Ok;
}
// An unset clip counts as not empty.
Status GdipIsClipEmpty(TNativeGraphics* G, int32_t* Result) {
  if (!G || !Result) return InvalidParameter;
  *Result = G->State.Clip && G->State.Clip->IsEmpty();
  return Ok;
}
Status GdipGetVisibleClipBounds(TNativeGraphics* G, TkvGRectF* Rect) {
  if (!G || !Rect) return InvalidParameter;
  *Rect = DeviceBoxToWorld(*G, VisibleDevice(*G).GetBox());
  return Ok;
}
Status GdipIsVisibleClipEmpty(TNativeGraphics* G, int32_t* Result) {
  if (!G || !Result) return InvalidParameter;
  *Result = VisibleDevice(*G).IsEmpty();
  return Ok;
}
// Rounds down to find the pixel that holds the point. A plain cast would move -0.5 to pixel 0 and
// report a point outside the surface as visible.
Status GdipIsVisiblePoint(TNativeGraphics* G, float X, float Y, int32_t* Result) {
  if (!G || !Result) return InvalidParameter;
  double DX = X, DY = Y;
  Apply(WorldToDevice(*G), DX, DY);
  *Result = VisibleDevice(*G).PtInRegion(int32_t(std::floor(DX)), int32_t(std::floor(DY)));
  return Ok;
}
// Only the rows of the visible box are passed to the rasterizer, since other rows could not change
// the answer.
Status GdipIsVisibleRect(TNativeGraphics* G, float X, float Y, float W, float H, int32_t* Result) {
  if (!G || !Result) return InvalidParameter;
  TNativePath P;
  GdipAddPathRectangle(&P, X, Y, W, H);
  const Region Visible = VisibleDevice(*G);
  const TRect Box = Visible.GetBox();
  *Result = !(Visible & PathToPixels(P, WorldToDevice(*G), Box.Top, Box.Bottom)).IsEmpty();
  return Ok;
}

// Stores a copy of the whole state, clip and transform included. Numbers increase with each save,
// so Saved stays ordered from oldest to newest.
Status GdipSaveGraphics(TNativeGraphics* G, uint32_t* State) {
  if (!G || !State) return InvalidParameter;
  *State = G->NextSave++;
  G->Saved.emplace_back(*State, G->State);
  return Ok;
}
// Returns to the given save and drops it together with all later ones: with 1, 2 and 3 stored,
// restoring 2 leaves only 1. An unknown number changes nothing and still reports success.
Status GdipRestoreGraphics(TNativeGraphics* G, uint32_t State) {
  if (!G) return InvalidParameter;
  auto It = std::find_if(G->Saved.begin(), G->Saved.end(),
                         [State](const auto& S) { return S.first == State; });
  if (It == G->Saved.end()) return Ok;
  // The state must be copied out before the erase destroys the entry.
  G->State = It->second;
  G->Saved.erase(It, G->Saved.end());
  return Ok;
}
// Saves first, so that GdipEndContainer also undoes the scaling added here. Mapping (0, 0, 100,
// 100) onto (10, 10, 200, 100) gives scales 2 and 1 and offset (10, 10), applied before the
// current world transform.
Status GdipBeginContainer(TNativeGraphics* G, const TkvGRectF* Dst, const TkvGRectF* Src, int32_t,
                          uint32_t* State) {
  if (!Dst || !Src || Src->Width == 0 || Src->Height == 0) return InvalidParameter;
  if (Status S = GdipSaveGraphics(G, State); S != Ok) return S;
  double Sx = Dst->Width / Src->Width, Sy = Dst->Height / Src->Height;
  return Transform(G, {Sx, 0, 0, Sy, Dst->X - Src->X * Sx, Dst->Y - Src->Y * Sy},
                   MatrixOrderPrepend);
}
// Containers and plain saves share one stack and one numbering, so restoring an older save also
// ends the containers opened after it.
Status GdipBeginContainer2(TNativeGraphics* G, uint32_t* State) {
  return GdipSaveGraphics(G, State);
}
Status GdipEndContainer(TNativeGraphics* G, uint32_t State) {
  return GdipRestoreGraphics(G, State);
}
// Has an effect only while a metafile is being recorded. Null data is accepted when Size is zero.
Status GdipComment(TNativeGraphics* G, uint32_t Size, const uint8_t* Data) {
  if (!G || (Size && !Data)) return InvalidParameter;
  return G->Recording ? AddRecordingComment(*G->Recording, Data, Size) : Ok;
}
