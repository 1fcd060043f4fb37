#include "platform/DC.h"

#include "platform/Cores.h"
#include "platform/DCBands.h"
#include "platform/DCFigure.h"
#include "platform/DCPaint.h"
#include "platform/DCRecord.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <system_error>
#include <utility>

namespace {

cairo_matrix_t ToCairo(const TXForm& X) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy);
  return m;
}

void SetColor(cairo_t* Cr, TColor C) {
  cairo_set_source_rgb(Cr, GetRValue(C) / 255.0, GetGValue(C) / 255.0, GetBValue(C) / 255.0);
}

bool Finite(const TXForm& X) {
  return std::isfinite(X.eM11) && std::isfinite(X.eM12) && std::isfinite(X.eM21) &&
         std::isfinite(X.eM22) && std::isfinite(X.eDx) && std::isfinite(X.eDy);
}

// Width of a pen in device pixels when it is a hairline, or 0 when it scales with the mapping.
bool IsHairline(const TPenSpec& Pen) {
  return (Pen.Style & PS_TYPE_MASK) != PS_GEOMETRIC && Pen.Width <= 1;
}

// The dash pattern of a pen, in device pixels for hairlines and in Unit (the pen's width) for
// geometric pens; empty for a solid line.
std::vector<double> DashPattern(const TPenSpec& Pen, double Unit) {
  static const double dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6},
                      dashdotdot[] = {9, 3, 3, 3, 3, 3}, alternate[] = {1, 1};
  static const double gdash[] = {3, 1}, gdot[] = {1, 1}, gdashdot[] = {3, 1, 1, 1},
                      gdashdotdot[] = {3, 1, 1, 1, 1, 1};
  const bool hair = IsHairline(Pen);
  const double scale = hair ? 1 : Unit;
  std::vector<double> d;
  switch (Pen.Style & PS_STYLE_MASK) {
  case PS_DASH:
    d.assign(hair ? dash : gdash, (hair ? dash : gdash) + 2);
    break;
  case PS_DOT:
    d.assign(hair ? dot : gdot, (hair ? dot : gdot) + 2);
    break;
  case PS_DASHDOT:
    d.assign(hair ? dashdot : gdashdot, (hair ? dashdot : gdashdot) + 4);
    break;
  case PS_DASHDOTDOT:
    d.assign(hair ? dashdotdot : gdashdotdot, (hair ? dashdotdot : gdashdotdot) + 6);
    break;
  case PS_ALTERNATE:
    d.assign(alternate, alternate + 2);
    break;
  case PS_USERSTYLE:
    for (double v : Pen.UserDash)
      if (std::isfinite(v) && v >= 0) d.push_back(v);
    if (std::none_of(d.begin(), d.end(), [](double v) { return v > 0; })) d.clear();
    break;
  default:
    break;
  }
  for (double& v : d)
    v *= scale;
  return d;
}

void SetDash(cairo_t* Cr, const std::vector<double>& Dash) {
  cairo_set_dash(Cr, Dash.empty() ? nullptr : Dash.data(), int(Dash.size()), 0);
}

// The most a unit of length spans through M (its largest singular value).
double MaxScale(const cairo_matrix_t& M) {
  const double det = M.xx * M.yy - M.xy * M.yx;
  const double sum = M.xx * M.xx + M.xy * M.xy + M.yx * M.yx + M.yy * M.yy;
  return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
}

// The widest pen worth stroking the current path of Cr with (its matrix M maps the pen's units
// to device pixels): once the pen reaches from any point of the path across the whole surface,
// a wider one shows the same pixels and only costs time.
double VisibleLineWidth(cairo_t* Cr, const cairo_matrix_t& M, double Width, int32_t SurfaceW,
                        int32_t SurfaceH) {
  const double det = std::fabs(M.xx * M.yy - M.xy * M.yx);
  const double maxScale = MaxScale(M);
  if (!(det > 0) || !(maxScale > 0) || !std::isfinite(det)) return Width;
  const double minScale = det / maxScale; // the least a pen unit spans on the device
  double x0, y0, x1, y1;
  cairo_identity_matrix(Cr);
  cairo_path_extents(Cr, &x0, &y0, &x1, &y1);
  cairo_set_matrix(Cr, &M);
  const double dx = std::max<double>(x1, SurfaceW) - std::min(x0, 0.0);
  const double dy = std::max<double>(y1, SurfaceH) - std::min(y0, 0.0);
  // Twice over, for joins that bevel instead of reaching out.
  const double limit = 4 * std::hypot(dx, dy) + 4;
  return Width * minScale > limit ? limit / minScale : Width;
}

// How far outside the device the pen can still paint it, in device pixels: the half width through
// the mapping M (at its most stretching), with room for miters and caps. Paths go to cairo within
// kPathRange of the device, and the ways round far stretches of dashed strokes run out to four
// times the reach: a pen that reaches farther cannot be drawn exactly anyway.
double PenReach(const TPenSpec& Pen, bool Hair, const cairo_matrix_t& M, double MiterLimit) {
  if (Hair) return std::max(2.0, MiterLimit) / 2 + 2; // one pixel wide, mitered
  const double stretch = std::sqrt(M.xx * M.xx + M.xy * M.xy + M.yx * M.yx + M.yy * M.yy);
  return std::min(Pen.Width * stretch * std::max(2.0, MiterLimit) + 2, kPathRange / 4);
}

// True when a stroke of Figure covers a disc of the pen's width around one of its points at least:
// round and square caps do at every end, round joins at every point between two segments (or
// curve pieces). Caps and joins are read as PaintOn reads them (unknown values are round).
bool CoversFromEveryPoint(const TPenSpec& Pen, const TFigure& Figure) {
  if ((Pen.Style & PS_ENDCAP_MASK) != PS_ENDCAP_FLAT)
    return std::any_of(Figure.Ops.begin(), Figure.Ops.end(),
                       [](TFigure::TOp Op) { return Op != TFigure::opMove; });
  const uint32_t Join = Pen.Style & PS_JOIN_MASK;
  if (Join == PS_JOIN_BEVEL || Join == PS_JOIN_MITER) return false;
  int Drawn = 0; // segments of the current sub-path
  for (TFigure::TOp Op : Figure.Ops) {
    if (Op == TFigure::opMove)
      Drawn = 0;
    else if (Op == TFigure::opCurve || (Op == TFigure::opClose ? Drawn > 0 : ++Drawn >= 2))
      return true;
  }
  return false;
}

// True when a round pen of Width (user units) centred on any point of the current path of Cr
// covers the whole W x H surface: its user-space extent together with the surface's corners fits
// in the pen's radius.
bool PenCoversSurface(cairo_t* Cr, double Width, int32_t W, int32_t H) {
  if (!cairo_has_current_point(Cr)) return false;
  double x0, y0, x1, y1;
  cairo_path_extents(Cr, &x0, &y0, &x1, &y1);
  for (double cx : {0.0, double(W)})
    for (double cy : {0.0, double(H)}) {
      double x = cx, y = cy;
      cairo_device_to_user(Cr, &x, &y);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  return std::hypot(x1 - x0, y1 - y0) <= Width / 2;
}

// Cairo draws round caps and joins with a polygon for the pen whose sides grow with the square
// root of the pen's longest extent on the device: a pen the mapping stretches to millions of pixels
// one way would have millions. Past kPenSides, the pen keeps that many and is drawn within five
// millionths of its size, which no device shows. The tolerance that does it, for a pen of Width
// through M; 0 when the usual one does.
constexpr int kPenSides = 1024;
constexpr double kTolerance = 0.1; // cairo's own, in device pixels

double CoarsePenTolerance(double Width, const cairo_matrix_t& M) {
  const double T = Width / 2 * MaxScale(M) * (1 - std::cos(2 * std::numbers::pi / kPenSides));
  return T > kTolerance && std::isfinite(T) ? T : 0;
}

// Cairo keeps the pen, like the path, in fixed point within 2^23 pixels, and measures dashes by
// taking the path on the device back through the inverse of the matrix. So the stroke's matrix
// keeps the pen's axes within kMaxPenAxis on the device and one axis within 10^8 times the other:
// a longer pen is drawn that long (its reach is bounded the same way, PenReach), and one squeezed
// thinner is drawn as thin as no device shows anyway. The path, already on the device, stays.
constexpr double kMaxPenAxis = kPathRange / 4;
constexpr double kMaxPenRatio = 1e8;

cairo_matrix_t StrokeMatrix(const cairo_matrix_t& M, double Radius) {
  // The pen's axes through the singular vectors of M's linear part: U on the device, V in user
  // space.
  const double A = M.xx * M.xx + M.xy * M.xy, B = M.xx * M.yx + M.xy * M.yy,
               C = M.yx * M.yx + M.yy * M.yy;
  const double Mid = (A + C) / 2, Half = std::hypot((A - C) / 2, B);
  const double S1 = std::sqrt(Mid + Half);
  if (!(S1 > 0) || !(Radius > 0) || !std::isfinite(S1 * Radius)) return M;
  double UX = 1, UY = 0;
  if (B != 0) {
    UX = Mid + Half - C, UY = B;
    const double L = std::hypot(UX, UY);
    UX /= L, UY /= L;
  } else if (C > A) {
    UX = 0, UY = 1;
  }
  double VX = M.xx * UX + M.yx * UY, VY = M.xy * UX + M.yy * UY;
  const double LV = std::hypot(VX, VY);
  VX /= LV, VY /= LV;
  const double U2X = -UY, U2Y = UX, V2X = -VY, V2Y = VX;
  const double S2 = U2X * (M.xx * V2X + M.xy * V2Y) + U2Y * (M.yx * V2X + M.yy * V2Y);
  const double Axis = kMaxPenAxis / Radius;
  const double T1 = std::min(S1, Axis);
  const double T2 = std::copysign(std::max(std::min(std::fabs(S2), Axis), T1 / kMaxPenRatio), S2);
  if (T1 == S1 && T2 == S2) return M;
  cairo_matrix_t P = M;
  P.xx = T1 * UX * VX + T2 * U2X * V2X, P.xy = T1 * UX * VY + T2 * U2X * V2Y;
  P.yx = T1 * UY * VX + T2 * U2Y * V2X, P.yy = T1 * UY * VY + T2 * U2Y * V2Y;
  const double Det = P.xx * P.yy - P.xy * P.yx;
  return Det != 0 && std::isfinite(Det) ? P : M;
}

// Strokes the current path of Cr with a pen cairo can hold, coarse when Coarse (the path then
// holds no curves: they came as lines at the usual tolerance).
void StrokeWithPen(cairo_t* Cr, bool Preserve, bool Coarse) {
  cairo_matrix_t M;
  cairo_get_matrix(Cr, &M);
  const cairo_matrix_t P = StrokeMatrix(M, cairo_get_line_width(Cr) / 2);
  cairo_set_matrix(Cr, &P);
  const double T = Coarse ? CoarsePenTolerance(cairo_get_line_width(Cr), P) : 0;
  if (T > 0) cairo_set_tolerance(Cr, T);
  Preserve ? cairo_stroke_preserve(Cr) : cairo_stroke(Cr);
  cairo_set_tolerance(Cr, kTolerance);
  cairo_set_matrix(Cr, &M);
}

void FillSurface(cairo_t* Cr, int32_t W, int32_t H, TColor C) {
  cairo_new_path(Cr);
  cairo_identity_matrix(Cr);
  cairo_rectangle(Cr, 0, 0, W, H);
  SetColor(Cr, C);
  cairo_fill(Cr);
}

// True when stroking Figure (user space; M maps it to the device) with Pen of Width and the dash
// pattern Dash (user units) covers the whole W x H surface (TFigure::StrokeCovers). Where the pen
// holds its full disc: with round joins, at every point drawn (caps must not be flat); with other
// joins, within the caps of a whole dash.
bool StrokeCoversSurface(const TPenSpec& Pen, double Width, const std::vector<double>& Dash,
                         const TFigure& Figure, const cairo_matrix_t& M, int32_t W, int32_t H) {
  const uint32_t Cap = Pen.Style & PS_ENDCAP_MASK, Join = Pen.Style & PS_JOIN_MASK;
  const bool RoundJoin = Join != PS_JOIN_BEVEL && Join != PS_JOIN_MITER;
  if (Cap == PS_ENDCAP_FLAT || (Dash.empty() && !RoundJoin)) return false;
  // The longest run of the stroke without such a point.
  double Gap = 0;
  if (!Dash.empty()) {
    // A pattern of an odd count alternates its entries between dashes and gaps.
    const bool Odd = Dash.size() % 2 != 0;
    for (size_t I = Odd ? 0 : 1; I < Dash.size(); I += Odd ? 1 : 2)
      Gap = std::max(Gap, Dash[I]);
    if (!RoundJoin) Gap = 2 * (Odd ? 2 : 1) * std::accumulate(Dash.begin(), Dash.end(), 0.0);
  }
  cairo_matrix_t Inverse = M;
  if (cairo_matrix_invert(&Inverse) != CAIRO_STATUS_SUCCESS) return false;
  TFigure::TCorners Corners{{0, double(W), 0, double(W)}, {0, 0, double(H), double(H)}};
  for (int I = 0; I < 4; ++I)
    cairo_matrix_transform_point(&Inverse, &Corners.X[I], &Corners.Y[I]);
  return Figure.StrokeCovers(Corners, Width / 2, Gap);
}

bool IsStyled(const TPenSpec& Pen) {
  uint32_t s = Pen.Style & PS_STYLE_MASK;
  return s != PS_SOLID && s != PS_INSIDEFRAME && s != PS_NULL;
}

// One 8x8 tile of a hatch, in the brush colour over the background or transparent.
cairo_surface_t* HatchTile(THatchStyle H, TColor Fore, const TColor* Back) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  uint8_t* bits = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  uint32_t fore = 0xFF000000u | (GetRValue(Fore) << 16) | (GetGValue(Fore) << 8) | GetBValue(Fore);
  uint32_t back =
      Back ? 0xFF000000u | (GetRValue(*Back) << 16) | (GetGValue(*Back) << 8) | GetBValue(*Back)
           : 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (H) {
      case HS_HORIZONTAL:
        on = y == 0;
        break;
      case HS_VERTICAL:
        on = x == 0;
        break;
      case HS_FDIAGONAL:
        on = x == y;
        break;
      case HS_BDIAGONAL:
        on = x + y == 7;
        break;
      case HS_CROSS:
        on = x == 0 || y == 0;
        break;
      case HS_DIAGCROSS:
        on = x == y || x + y == 7;
        break;
      }
      reinterpret_cast<uint32_t*>(bits + y * stride)[x] = on ? fore : back;
    }
  cairo_surface_mark_dirty(s);
  return s;
}

} // namespace

TXForm MultiplyXForm(const TXForm& A, const TXForm& B) {
  return {A.eM11 * B.eM11 + A.eM12 * B.eM21,       A.eM11 * B.eM12 + A.eM12 * B.eM22,
          A.eM21 * B.eM11 + A.eM22 * B.eM21,       A.eM21 * B.eM12 + A.eM22 * B.eM22,
          A.eDx * B.eM11 + A.eDy * B.eM21 + B.eDx, A.eDx * B.eM12 + A.eDy * B.eM22 + B.eDy};
}

TBrushSpec TBrushSpec::FromPattern(const TPixelView& View) {
  auto img = std::make_shared<TPatternImage>();
  if (View.Bits && View.Width > 0 && View.Height > 0) {
    img->Width = View.Width;
    img->Height = View.Height;
    img->Pixels.resize(size_t(View.Width) * size_t(View.Height));
    for (int32_t y = 0; y < View.Height; ++y) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(View.Bits + ptrdiff_t(y) * View.Stride);
      std::copy(row, row + View.Width, img->Pixels.begin() + ptrdiff_t(y) * View.Width);
    }
  }
  TBrushSpec b;
  b.Style = img->Pixels.empty() ? BS_NULL : BS_PATTERN;
  b.Pattern = std::move(img);
  return b;
}

// --- Construction ---

TDC::TDC(int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0 || int64_t(Width) * Height > (int64_t(1) << 28))
    throw EInvalidGraphic("Invalid device context size");
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    throw EInvalidGraphic("Out of memory for the device context");
  }
  Init();
  cairo_set_source_rgb(FCairo, 1, 1, 1);
  cairo_paint(FCairo);
}

TDC::TDC(cairo_surface_t* Surface) {
  if (!Surface || cairo_surface_get_type(Surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(Surface) != CAIRO_FORMAT_ARGB32 &&
       cairo_image_surface_get_format(Surface) != CAIRO_FORMAT_RGB24))
    throw EInvalidGraphic("A device context needs a 32-bit image surface");
  FSurface = cairo_surface_reference(Surface);
  Init();
}

TDC::TDC(uint8_t* Bits, int32_t Width, int32_t Height, int32_t Stride) {
  if (!Bits || Width <= 0 || Height <= 0 || int64_t(Width) * Height > (int64_t(1) << 28) ||
      Stride % 4 != 0 || int64_t(Stride) < int64_t(Width) * 4)
    throw EInvalidGraphic("Invalid pixel memory for a device context");
  FSurface = cairo_image_surface_create_for_data(Bits, CAIRO_FORMAT_ARGB32, Width, Height, Stride);
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    throw EInvalidGraphic("Invalid pixel memory for a device context");
  }
  Init();
}

bool TDC::SaveToPngFile(const std::string& AFileName) const {
  SyncBands();
  cairo_surface_flush(FSurface);
  return cairo_surface_write_to_png(FSurface, AFileName.c_str()) == CAIRO_STATUS_SUCCESS;
}

void TDC::Init() {
  FWidth = cairo_image_surface_get_width(FSurface);
  FHeight = cairo_image_surface_get_height(FSurface);
  FCairo = cairo_create(FSurface);
}

cairo_t* TDC::LiveCairo() {
  SyncBands();
  if (cairo_status(FCairo) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(FCairo);
    FCairo = cairo_create(FSurface);
    FClipDirty = true;
  }
  return FCairo;
}

TDC::~TDC() {
  try {
    StopBands();
  } catch (...) {
    // the pixels die with the context; a worker's failure has no one left to tell
  }
  cairo_destroy(FCairo);
  cairo_surface_destroy(FSurface);
}

cairo_surface_t* TDC::GetSurface() const {
  StopBands();
  return FSurface;
}

void TDC::StartBands(int32_t Bands) {
  if (FRecorder || FBands) return;
  if (Bands <= 0) Bands = int32_t(std::min(UsableCores(), 8u));
  // Bands thinner than this cost more in calls painted twice than they save.
  Bands = std::min(Bands, FHeight / 16);
  if (Bands < 2) return;
  cairo_surface_flush(FSurface);
  try {
    FBands = std::make_unique<TBandRaster>(FSurface, Bands);
  } catch (const std::system_error&) {
    // no threads to be had: the calls are painted as they come
  }
}

void TDC::SyncBands() const {
  if (!FBands) return;
  TScopeExit Dirty([this] { cairo_surface_mark_dirty(FSurface); });
  FBands->Sync();
}

void TDC::AbandonBands(uint32_t AGraceMs) const {
  if (!FBands) return;
  FBands->Abandon(AGraceMs);
  try {
    StopBands();
  } catch (...) {
    // what was dropped cannot have failed to paint in a way that matters
  }
}

void TDC::StopBands() const {
  if (!FBands) return;
  const std::unique_ptr<TBandRaster> Bands = std::move(FBands);
  TScopeExit Dirty([this] { cairo_surface_mark_dirty(FSurface); });
  Bands->Sync();
}

TBandedPaintScope::TBandedPaintScope(TDC& DC, int32_t Bands) : FDC(DC) {
  FDC.StartBands(Bands);
}

TBandedPaintScope::~TBandedPaintScope() {
  try {
    FDC.StopBands();
  } catch (...) {
    // Finish reports a failure; leaving a scope cannot
  }
}

void TBandedPaintScope::Finish() {
  FDC.StopBands();
}

void TBandedPaintScope::Abandon(uint32_t AGraceMs) {
  FDC.AbandonBands(AGraceMs);
}

TPixelView TDC::GetPixels() const {
  SyncBands();
  cairo_surface_flush(FSurface);
  return {cairo_image_surface_get_data(FSurface), FWidth, FHeight,
          cairo_image_surface_get_stride(FSurface),
          cairo_image_surface_get_format(FSurface) == CAIRO_FORMAT_ARGB32};
}

void TDC::MarkDirty() {
  SyncBands();
  cairo_surface_mark_dirty(FSurface);
}

void TDC::Flush() {
  SyncBands();
  cairo_surface_flush(FSurface);
}

// --- Simple state ---

TColor TDC::SetTextColor(TColor C) {
  return std::exchange(FState.TextColor, C);
}
TColor TDC::SetBkColor(TColor C) {
  return std::exchange(FState.BkColor, C);
}
TBkMode TDC::SetBkMode(TBkMode M) {
  return std::exchange(FState.BkMode, M);
}
uint32_t TDC::SetTextAlign(uint32_t A) {
  return std::exchange(FState.TextAlign, A);
}
TRop2 TDC::SetROP2(TRop2 R) {
  return std::exchange(FState.Rop2, R);
}
TPolyFillMode TDC::SetPolyFillMode(TPolyFillMode M) {
  return std::exchange(FState.FillMode, M);
}
TArcDirection TDC::SetArcDirection(TArcDirection D) {
  return std::exchange(FState.ArcDir, D);
}
TStretchMode TDC::SetStretchBltMode(TStretchMode M) {
  return std::exchange(FState.StretchMode, M);
}
double TDC::SetMiterLimit(double L) {
  return std::exchange(FState.MiterLimit, std::isfinite(L) && L >= 1 ? L : FState.MiterLimit);
}

// --- Coordinate spaces ---

TMapMode TDC::SetMapMode(TMapMode M) {
  TMapMode old = FState.MapMode;
  FState.MapMode = M;
  if (M == MM_TEXT) {
    FState.WindowExt = {1, 1};
    FState.ViewportExt = {1, 1};
  }
  return old;
}

TPoint TDC::SetWindowOrgEx(int32_t X, int32_t Y) {
  return std::exchange(FState.WindowOrg, {X, Y});
}
TPoint TDC::SetViewportOrgEx(int32_t X, int32_t Y) {
  return std::exchange(FState.ViewportOrg, {X, Y});
}

TSize TDC::SetWindowExtEx(int32_t X, int32_t Y) {
  TSize old = FState.WindowExt;
  if (FState.MapMode != MM_TEXT && X != 0 && Y != 0) {
    FState.WindowExt = {X, Y};
    AdjustIsotropic();
  }
  return old;
}

TSize TDC::SetViewportExtEx(int32_t X, int32_t Y) {
  TSize old = FState.ViewportExt;
  if (FState.MapMode != MM_TEXT && X != 0 && Y != 0) {
    FState.ViewportExt = {X, Y};
    AdjustIsotropic();
  }
  return old;
}

void TDC::AdjustIsotropic() {
  if (FState.MapMode != MM_ISOTROPIC) return;
  // Equal units on both axes: the viewport shrinks on the axis that would stretch more.
  TSize& v = FState.ViewportExt;
  const TSize& w = FState.WindowExt;
  double sx = double(v.cx) / w.cx, sy = double(v.cy) / w.cy;
  if (std::fabs(sx) > std::fabs(sy))
    v.cx = int32_t(std::lrint(std::copysign(std::fabs(sy) * w.cx, sx)));
  else
    v.cy = int32_t(std::lrint(std::copysign(std::fabs(sx) * w.cy, sy)));
  if (v.cx == 0) v.cx = sx < 0 ? -1 : 1;
  if (v.cy == 0) v.cy = sy < 0 ? -1 : 1;
}

bool TDC::SetWorldTransform(const TXForm& X) {
  if (!Finite(X) || X.eM11 * X.eM22 - X.eM12 * X.eM21 == 0) return false;
  FState.World = X;
  return true;
}

bool TDC::ModifyWorldTransform(const TXForm& X, TWorldTransformMode Mode) {
  switch (Mode) {
  case MWT_IDENTITY:
    FState.World = TXForm{};
    return true;
  case MWT_LEFTMULTIPLY:
    return SetWorldTransform(MultiplyXForm(X, FState.World));
  case MWT_RIGHTMULTIPLY:
    return SetWorldTransform(MultiplyXForm(FState.World, X));
  }
  return false;
}

TXForm TDC::GetLogicalToDevice() const {
  const TState& s = FState;
  double sx = double(s.ViewportExt.cx) / s.WindowExt.cx;
  double sy = double(s.ViewportExt.cy) / s.WindowExt.cy;
  TXForm page{
      sx, 0, 0, sy, s.ViewportOrg.X - s.WindowOrg.X * sx, s.ViewportOrg.Y - s.WindowOrg.Y * sy};
  return MultiplyXForm(s.World, page);
}

void TDC::LPtoDP(TPoint* P, size_t Count) const {
  // Most canvases take logical units as pixels: every point would map onto itself.
  const TState& s = FState;
  if (s.World == TXForm{} && s.WindowExt.cx != 0 && s.WindowExt.cy != 0 &&
      s.ViewportExt.cx == s.WindowExt.cx && s.ViewportExt.cy == s.WindowExt.cy &&
      s.ViewportOrg.X == s.WindowOrg.X && s.ViewportOrg.Y == s.WindowOrg.Y)
    return;
  TXForm m = GetLogicalToDevice();
  for (size_t i = 0; i < Count; ++i) {
    double x = P[i].X, y = P[i].Y;
    P[i] = {RoundToInt(x * m.eM11 + y * m.eM21 + m.eDx),
            RoundToInt(x * m.eM12 + y * m.eM22 + m.eDy)};
  }
}

void TDC::DPtoLP(TPoint* P, size_t Count) const {
  TXForm m = GetLogicalToDevice();
  double det = m.eM11 * m.eM22 - m.eM12 * m.eM21;
  if (det == 0) return;
  for (size_t i = 0; i < Count; ++i) {
    double x = P[i].X - m.eDx, y = P[i].Y - m.eDy;
    P[i] = {RoundToInt((x * m.eM22 - y * m.eM21) / det),
            RoundToInt((y * m.eM11 - x * m.eM12) / det)};
  }
}

// --- Save and restore ---

int32_t TDC::SaveDC() {
  FSaved.push_back(FState);
  return int32_t(FSaved.size());
}

bool TDC::RestoreDC(int32_t Level) {
  int32_t depth = int32_t(FSaved.size());
  int32_t target = Level < 0 ? depth + Level + 1 : Level;
  if (Level == 0 || target < 1 || target > depth) return false;
  FState = std::move(FSaved[size_t(target - 1)]);
  FSaved.resize(size_t(target - 1));
  FClipDirty = true;
  ++FClipSerial;
  return true;
}

void TDC::SetState(const TState& AState) {
  FState = AState;
  FClipDirty = true;
  ++FClipSerial;
}

// --- Clipping ---

TRegionKind TDC::SelectClipRgn(const Region* Rgn) {
  return ExtSelectClipRgn(Rgn, RGN_COPY);
}

TRegionKind TDC::ExtSelectClipRgn(const Region* Rgn, TRegionOp Op) {
  FClipDirty = true;
  ++FClipSerial;
  if (!Rgn) {
    if (Op != RGN_COPY) return RGN_ERROR;
    FState.Clip.reset();
    return SIMPLEREGION;
  }
  if (Op == RGN_COPY || !FState.Clip) {
    Region open(Rect(0, 0, FWidth, FHeight));
    const Region& current = FState.Clip ? *FState.Clip : open;
    FState.Clip = Op == RGN_COPY ? *Rgn : Region::Combine(current, *Rgn, Op);
  } else {
    FState.Clip = Region::Combine(*FState.Clip, *Rgn, Op);
  }
  return FState.Clip->GetKind();
}

namespace {
TRect DeviceBoxOf(const TDC& Dc, int32_t L, int32_t T, int32_t R, int32_t B) {
  TPoint p[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
  Dc.LPtoDP(p, 4);
  TRect r{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TPoint& q : p) {
    r.Left = std::min(r.Left, q.X);
    r.Right = std::max(r.Right, q.X);
    r.Top = std::min(r.Top, q.Y);
    r.Bottom = std::max(r.Bottom, q.Y);
  }
  return r;
}
} // namespace

TRegionKind TDC::IntersectClipRect(int32_t L, int32_t T, int32_t R, int32_t B) {
  Region r(DeviceBoxOf(*this, L, T, R, B));
  return ExtSelectClipRgn(&r, RGN_AND);
}

TRegionKind TDC::ExcludeClipRect(int32_t L, int32_t T, int32_t R, int32_t B) {
  Region r(DeviceBoxOf(*this, L, T, R, B));
  return ExtSelectClipRgn(&r, RGN_DIFF);
}

TRegionKind TDC::OffsetClipRgn(int32_t DX, int32_t DY) {
  if (!FState.Clip) return SIMPLEREGION;
  FState.Clip->Offset(DX, DY);
  FClipDirty = true;
  ++FClipSerial;
  return FState.Clip->GetKind();
}

TRect TDC::DeviceClipBox() const {
  TRect all = Rect(0, 0, FWidth, FHeight);
  if (!FState.Clip) return all;
  TRect b = FState.Clip->GetBox();
  TRect r{std::max(b.Left, 0), std::max(b.Top, 0), std::min(b.Right, FWidth),
          std::min(b.Bottom, FHeight)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return {};
  return r;
}

TRegionKind TDC::GetClipBox(TRect& Box) const {
  TRect d = DeviceClipBox();
  if (d.Left >= d.Right) {
    Box = {};
    return NULLREGION;
  }
  TPoint p[2] = {{d.Left, d.Top}, {d.Right, d.Bottom}};
  DPtoLP(p, 2);
  Box = {std::min(p[0].X, p[1].X), std::min(p[0].Y, p[1].Y), std::max(p[0].X, p[1].X),
         std::max(p[0].Y, p[1].Y)};
  return FState.Clip ? FState.Clip->GetKind() : SIMPLEREGION;
}

void ClipToRegion(cairo_t* Cr, const Region* Clip) {
  cairo_reset_clip(Cr);
  if (!Clip) return;
  cairo_save(Cr);
  cairo_identity_matrix(Cr);
  cairo_new_path(Cr);
  for (const TRect& r : Clip->GetRects())
    cairo_rectangle(Cr, r.Left, r.Top, r.Width(), r.Height());
  cairo_restore(Cr);
  // An empty region leaves an empty path: clipping to it hides everything, as it should.
  cairo_clip(Cr);
}

void TDC::ApplyClip(cairo_t* Cr) const {
  ClipToRegion(Cr, FState.Clip ? &*FState.Clip : nullptr);
}

// --- Painting ---

namespace {

void SetBrushSource(cairo_t* Cr, const TPaintState& S) {
  const TBrushSpec& Brush = S.Brush;
  cairo_pattern_t* pattern = nullptr;
  cairo_surface_t* tile = nullptr;
  if (Brush.Style == BS_HATCHED) {
    tile = HatchTile(Brush.Hatch, Brush.Color, S.BkMode == OPAQUE ? &S.BkColor : nullptr);
  } else if (Brush.Style == BS_PATTERN && Brush.Pattern && !Brush.Pattern->Pixels.empty()) {
    const TPatternImage& img = *Brush.Pattern;
    tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.Width, img.Height);
    uint8_t* bits = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    for (int32_t y = 0; y < img.Height; ++y)
      std::copy_n(img.Pixels.begin() + ptrdiff_t(y) * img.Width, img.Width,
                  reinterpret_cast<uint32_t*>(bits + y * stride));
    cairo_surface_mark_dirty(tile);
  }
  // Called under the identity matrix, so that tiles are anchored in device space.
  if (tile) {
    pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -S.BrushOrg.X, -S.BrushOrg.Y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(Cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
  } else {
    SetColor(Cr, Brush.Color);
  }
}

} // namespace

void PaintFigure(cairo_t* Cr, const TPaintState& S, int32_t W, int32_t H, const TFigure& Fill,
                 const TFigure& Stroke, bool DoFill, bool DoStroke) {
  cairo_set_antialias(Cr, S.Antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_matrix_t m = ToCairo(S.ToDevice);
  if (DoFill) {
    cairo_identity_matrix(Cr);
    SetBrushSource(Cr, S);
    cairo_set_matrix(Cr, &m);
    cairo_new_path(Cr);
    Fill.Replay(Cr, W, H, 1);
    cairo_set_fill_rule(Cr,
                        S.FillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(Cr);
  }
  if (DoStroke) {
    const TPenSpec& pen = S.Pen;
    // Pen centre lines run through pixel centres.
    cairo_matrix_t shifted = m;
    shifted.x0 += 0.5;
    shifted.y0 += 0.5;
    cairo_set_matrix(Cr, &shifted);
    cairo_new_path(Cr);
    bool hair = IsHairline(pen);
    double width = hair ? 1 : std::max(pen.Width, 1e-9);
    const std::vector<double> dash = DashPattern(pen, width);
    if (!hair && StrokeCoversSurface(pen, width, dash, Stroke, shifted, W, H)) {
      // Stroking would only cost time (a round pen that wide, stretched by the mapping, has
      // millions of sides, and a path as large is flattened into millions of pieces).
      FillSurface(Cr, W, H, pen.Color);
      return;
    }
    // A pen drawn coarse takes curves as lines at the usual tolerance.
    const bool coarse = !hair && CoarsePenTolerance(width, shifted) > 0;
    const double flatten = coarse ? kTolerance : 0;
    TFigure solid; // parts whose dashes are too fine to show
    if (dash.empty())
      Stroke.Replay(Cr, W, H, PenReach(pen, hair, shifted, S.MiterLimit), flatten);
    else // miters longer than 32 widths out there are let go, or everything would be near
      // The dashes are counted through the pen's matrix at the full width: the width drawn is
      // no wider (VisibleLineWidth), and its matrix stretches no less, so its dashes are no more.
      Stroke.ReplayDashed(Cr, W, H, PenReach(pen, hair, shifted, std::min(S.MiterLimit, 64.0)),
                          std::accumulate(dash.begin(), dash.end(), 0.0), hair,
                          StrokeMatrix(shifted, width / 2), solid, flatten);
    if (hair) {
      cairo_identity_matrix(Cr);
      cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(Cr, CAIRO_LINE_JOIN_MITER);
    } else {
      uint32_t cap = pen.Style & PS_ENDCAP_MASK, join = pen.Style & PS_JOIN_MASK;
      cairo_set_line_cap(Cr, cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                             : cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                                                     : CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(Cr, join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                              : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                      : CAIRO_LINE_JOIN_ROUND);
    }
    cairo_set_miter_limit(Cr, S.MiterLimit);
    if (!hair && CoversFromEveryPoint(pen, Stroke) && PenCoversSurface(Cr, width, W, H)) {
      // The pen covers the surface from any point of the path.
      FillSurface(Cr, W, H, pen.Color);
      return;
    }
    cairo_set_line_width(Cr, hair ? width : VisibleLineWidth(Cr, shifted, width, W, H));
    if (IsStyled(pen) && S.BkMode == OPAQUE) {
      // The gaps of a styled pen show the background colour.
      cairo_set_dash(Cr, nullptr, 0, 0);
      SetColor(Cr, S.BkColor);
      StrokeWithPen(Cr, true, coarse);
    }
    SetDash(Cr, dash);
    SetColor(Cr, pen.Color);
    StrokeWithPen(Cr, false, coarse);
    cairo_set_dash(Cr, nullptr, 0, 0);
    if (!solid.Empty()) {
      cairo_set_matrix(Cr, &shifted);
      solid.Replay(Cr, W, H, PenReach(pen, hair, shifted, S.MiterLimit), flatten);
      if (hair)
        cairo_identity_matrix(Cr);
      else
        cairo_set_line_width(Cr, VisibleLineWidth(Cr, shifted, width, W, H));
      StrokeWithPen(Cr, false, coarse);
    }
  }
  cairo_identity_matrix(Cr);
}

TPaintRows PaintedRows(const TPaintState& S, const TFigure& Fill, const TFigure& Stroke,
                       bool DoFill, bool DoStroke) {
  const TXForm& M = S.ToDevice;
  double Lo = HUGE_VAL, Hi = -HUGE_VAL;
  // Curves lie within their control points, so every point counts.
  auto Span = [&](const TFigure& F, double Shift) {
    for (size_t I = 0; I + 1 < F.Pts.size(); I += 2) {
      const double Y = F.Pts[I] * M.eM12 + F.Pts[I + 1] * M.eM22 + M.eDy + Shift;
      Lo = std::min(Lo, Y), Hi = std::max(Hi, Y);
    }
  };
  if (DoFill) Span(Fill, 0);
  if (DoStroke) Span(Stroke, 0.5);
  return PaintedRowsOf(S, Lo, Hi, DoFill, DoStroke);
}

TPaintRows PaintedRowsOf(const TPaintState& S, double Lo, double Hi, bool DoFill, bool DoStroke) {
  const TPaintRows All{0, 0, true};
  const TXForm& M = S.ToDevice;
  double Pad = 2; // antialiasing reaches into the next pixel
  if (DoStroke) {
    const TPenSpec& Pen = S.Pen;
    const bool Hair = IsHairline(Pen);
    cairo_matrix_t m = ToCairo(M);
    // As PenReach, unbounded: a pen so wide that it covers the surface paints every row.
    const double Reach =
        Hair ? PenReach(Pen, true, m, S.MiterLimit)
             : Pen.Width * std::sqrt(m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy) *
                       std::max(2.0, S.MiterLimit) +
                   2;
    Pad = std::max(Pad, Reach + 2);
  }
  if (!(Lo <= Hi)) return DoFill || DoStroke ? All : TPaintRows{};
  Lo = std::floor(Lo - Pad), Hi = std::ceil(Hi + Pad) + 1;
  if (!std::isfinite(Lo) || !std::isfinite(Hi) || Lo < -kPathRange || Hi > kPathRange) return All;
  return {int32_t(Lo), int32_t(Hi), false};
}

TPaintState TDC::PaintStateOf(const TBrushSpec& Brush) const {
  return {FState.Pen,    Brush,          GetLogicalToDevice(), FState.FillMode, FState.MiterLimit,
          FState.BkMode, FState.BkColor, FState.BrushOrg,      FAntialias};
}

void TDC::PaintOn(cairo_t* Cr, const TFigure& Fill, const TFigure& Stroke, bool DoFill,
                  bool DoStroke, const TBrushSpec& Brush) const {
  PaintFigure(Cr, PaintStateOf(Brush), FWidth, FHeight, Fill, Stroke, DoFill, DoStroke);
}

void TDC::Paint(const TFigure& Fill, const TFigure& Stroke, bool DoFill, bool DoStroke,
                const TBrushSpec& Brush, bool UseRop2) {
  if (!DoFill && !DoStroke) return;
  TRop2 rop = UseRop2 ? FState.Rop2 : R2_COPYPEN;
  if (FBands && rop == R2_COPYPEN) {
    FBands->Paint(PaintStateOf(Brush), FClipSerial, FState.Clip, Fill, Stroke, DoFill, DoStroke);
    return;
  }
  LiveCairo();
  if (FClipDirty) {
    ApplyClip(FCairo);
    FClipDirty = false;
  }
  if (rop == R2_NOP) return;
  if (rop == R2_COPYPEN) {
    PaintOn(FCairo, Fill, Stroke, DoFill, DoStroke, Brush);
    return;
  }
  // Bitwise operations: the figure goes to a transparent scratch surface covering its extents,
  // whose covered pixels are then combined with the target byte by byte.
  TRect clip = DeviceClipBox();
  if (clip.Left >= clip.Right) return;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* pc = cairo_create(probe);
  cairo_surface_t* scratch = nullptr;
  {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](double a, double b, double c, double d) {
      if (c <= a || d <= b) return;
      x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
    };
    cairo_matrix_t m = ToCairo(GetLogicalToDevice());
    double a, b, c, d;
    if (DoFill) {
      cairo_set_matrix(pc, &m);
      Fill.Replay(pc, FWidth, FHeight, 1);
      cairo_identity_matrix(pc);
      cairo_path_extents(pc, &a, &b, &c, &d);
      grow(a, b, c, d);
      cairo_new_path(pc);
    }
    if (DoStroke) {
      cairo_set_matrix(pc, &m);
      Stroke.Replay(pc, FWidth, FHeight,
                    PenReach(FState.Pen, IsHairline(FState.Pen), m, FState.MiterLimit));
      cairo_identity_matrix(pc);
      cairo_path_extents(pc, &a, &b, &c, &d);
      // Room for the pen: its width through the mapping, plus caps and miters.
      double w = IsHairline(FState.Pen) ? 1 : FState.Pen.Width;
      double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
      double pad = w * std::max(1.0, scale) * std::max(2.0, FState.MiterLimit) + 2;
      grow(a - pad, b - pad, c + pad, d + pad);
      cairo_new_path(pc);
    }
    cairo_destroy(pc);
    cairo_surface_destroy(probe);
    // Nothing grew the box (or it is not a number): nothing to paint.
    if (!(x0 <= x1) || !(y0 <= y1)) return;
    auto within = [](double v, int32_t lo, int32_t hi) {
      return int32_t(std::clamp<double>(v, lo, hi));
    };
    TRect r{within(std::floor(x0) - 1, clip.Left, clip.Right),
            within(std::floor(y0) - 1, clip.Top, clip.Bottom),
            within(std::ceil(x1) + 2, clip.Left, clip.Right),
            within(std::ceil(y1) + 2, clip.Top, clip.Bottom)};
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.Width(), r.Height());
    cairo_surface_set_device_offset(scratch, -r.Left, -r.Top);
    cairo_t* sc = cairo_create(scratch);
    ApplyClip(sc);
    PaintOn(sc, Fill, Stroke, DoFill, DoStroke, Brush);
    cairo_destroy(sc);
    cairo_surface_flush(scratch);
    cairo_surface_flush(FSurface);
    const uint8_t* sbits = cairo_image_surface_get_data(scratch);
    int sstride = cairo_image_surface_get_stride(scratch);
    uint8_t* dbits = cairo_image_surface_get_data(FSurface);
    int dstride = cairo_image_surface_get_stride(FSurface);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      const uint32_t* s = reinterpret_cast<const uint32_t*>(sbits + (y - r.Top) * sstride);
      uint32_t* d = reinterpret_cast<uint32_t*>(dbits + ptrdiff_t(y) * dstride) + r.Left;
      for (int32_t x = 0; x < r.Width(); ++x) {
        uint32_t p = s[x];
        if ((p >> 24) < 128) continue;
        uint32_t v = d[x];
        switch (rop) {
        case R2_XORPEN:
          v ^= p;
          break;
        case R2_NOTXORPEN:
          v = ~(v ^ p);
          break;
        case R2_NOT:
          v = ~v;
          break;
        case R2_NOTCOPYPEN:
          v = ~p;
          break;
        case R2_BLACK:
          v = 0;
          break;
        case R2_WHITE:
          v = 0xFFFFFF;
          break;
        default:
          v = p;
          break;
        }
        d[x] = v | 0xFF000000u;
      }
    }
    cairo_surface_destroy(scratch);
    cairo_surface_mark_dirty(FSurface);
  }
}

bool TDC::Emit(const TFigure& Fill, const TFigure& Stroke, bool DoFill, bool DoStroke) {
  if (FPathOpen) {
    FPath->Append(Fill);
    return true;
  }
  bool fill = DoFill && FState.Brush.Style != BS_NULL;
  bool stroke = DoStroke && (FState.Pen.Style & PS_STYLE_MASK) != PS_NULL;
  Paint(Fill, Stroke, fill, stroke, FState.Brush, true);
  return true;
}

// --- Lines and shapes ---

TPoint TDC::MoveToEx(int32_t X, int32_t Y) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->MoveToEx(X, Y);
    return std::exchange(FState.Pos, {X, Y});
  }
  TPoint old = FState.Pos;
  FState.Pos = {X, Y};
  if (FPathOpen) FPath->MoveTo(X, Y);
  return old;
}

bool TDC::LineTo(int32_t X, int32_t Y) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->LineTo(X, Y);
    FState.Pos = {X, Y};
    return true;
  }
  TPoint p[2] = {FState.Pos, {X, Y}};
  if (FPathOpen) {
    if (FPath->Empty()) FPath->MoveTo(p[0].X, p[0].Y);
    FPath->LineTo(X, Y);
    FState.Pos = {X, Y};
    return true;
  }
  FState.Pos = {X, Y};
  return Polyline(p, 2);
}

bool TDC::Polyline(const TPoint* P, size_t Count) {
  if (FRecorder && P && Count >= 2) {
    SyncRecorder();
    FRecorder->Polyline(P, Count);
    return true;
  }
  if (!P || Count < 2) return Count == 0 ? false : true;
  if (FBands && !FPathOpen && FState.Rop2 == R2_COPYPEN) {
    // Straight into the bands' records, without a figure of its own first.
    if ((FState.Pen.Style & PS_STYLE_MASK) != PS_NULL)
      FBands->Polyline(PaintStateOf(FState.Brush), FClipSerial, FState.Clip, P, Count);
    return true;
  }
  auto Add = [P, Count](TFigure& f) {
    f.Reserve(Count);
    for (size_t i = 0; i < Count; ++i)
      i == 0 ? f.MoveTo(P[i].X, P[i].Y) : f.LineTo(P[i].X, P[i].Y);
  };
  if (!FPath) FPath = std::make_unique<TFigure>();
  if (FPathOpen) {
    Add(*FPath);
    return true;
  }
  if (!FPath->Empty()) { // a finished path waits to be painted
    TFigure f;
    Add(f);
    return Emit(f, f, false, true);
  }
  // The path's storage, empty again afterwards, spares a figure of its own for each call.
  TScopeExit Empty([this] { FPath->Clear(); });
  Add(*FPath);
  return Emit(*FPath, *FPath, false, true);
}

bool TDC::PolylineTo(const TPoint* P, size_t Count) {
  if (FRecorder && P && Count > 0) {
    SyncRecorder();
    FRecorder->PolylineTo(P, Count);
    FState.Pos = P[Count - 1];
    return true;
  }
  if (!P || Count == 0) return false;
  TFigure f;
  f.Reserve(Count + 1);
  f.MoveTo(FState.Pos.X, FState.Pos.Y);
  for (size_t i = 0; i < Count; ++i)
    f.LineTo(P[i].X, P[i].Y);
  FState.Pos = P[Count - 1];
  return Emit(f, f, false, true);
}

bool TDC::PolyPolyline(const TPoint* P, const int32_t* Counts, size_t PolyCount) {
  if (FRecorder && P && Counts) {
    for (size_t k = 0; k < PolyCount; ++k)
      if (Counts[k] < 2) return false;
    SyncRecorder();
    FRecorder->PolyPolyline(P, Counts, PolyCount);
    return true;
  }
  if (!P || !Counts) return false;
  TFigure f;
  size_t base = 0;
  for (size_t k = 0; k < PolyCount; ++k) {
    if (Counts[k] < 2) return false;
    for (int32_t i = 0; i < Counts[k]; ++i) {
      const TPoint& q = P[base + size_t(i)];
      i == 0 ? f.MoveTo(q.X, q.Y) : f.LineTo(q.X, q.Y);
    }
    base += size_t(Counts[k]);
  }
  return Emit(f, f, false, true);
}

bool TDC::Polygon(const TPoint* P, size_t Count) {
  if (FRecorder && P && Count >= 2) {
    SyncRecorder();
    FRecorder->Polygon(P, Count);
    return true;
  }
  if (!P || Count < 2) return false;
  int32_t c = int32_t(Count);
  return PolyPolygon(P, &c, 1);
}

bool TDC::PolyPolygon(const TPoint* P, const int32_t* Counts, size_t PolyCount) {
  if (!P || !Counts) return false;
  // A contour of fewer than two points has no area: it is left out rather than losing the
  // whole fill (glyph outlines thinned to the pixel often end with such a contour).
  bool Degenerate = false;
  for (size_t k = 0; k < PolyCount; ++k) {
    if (Counts[k] < 0) return false;
    Degenerate = Degenerate || Counts[k] < 2;
  }
  if (Degenerate) {
    std::vector<TPoint> Kept;
    std::vector<int32_t> KeptCounts;
    size_t base = 0;
    for (size_t k = 0; k < PolyCount; base += size_t(Counts[k]), ++k)
      if (Counts[k] >= 2) {
        Kept.insert(Kept.end(), P + base, P + base + size_t(Counts[k]));
        KeptCounts.push_back(Counts[k]);
      }
    return !KeptCounts.empty() && PolyPolygon(Kept.data(), KeptCounts.data(), KeptCounts.size());
  }
  if (FRecorder) {
    SyncRecorder();
    FRecorder->PolyPolygon(P, Counts, PolyCount);
    return true;
  }
  TFigure f;
  size_t base = 0;
  for (size_t k = 0; k < PolyCount; ++k) {
    for (int32_t i = 0; i < Counts[k]; ++i) {
      const TPoint& q = P[base + size_t(i)];
      i == 0 ? f.MoveTo(q.X, q.Y) : f.LineTo(q.X, q.Y);
    }
    f.Close();
    base += size_t(Counts[k]);
  }
  return Emit(f, f, true, true);
}

bool TDC::PolyBezier(const TPoint* P, size_t Count) {
  if (FRecorder && P && Count >= 1 && (Count - 1) % 3 == 0) {
    SyncRecorder();
    FRecorder->PolyBezier(P, Count);
    return true;
  }
  if (!P || Count < 1 || (Count - 1) % 3 != 0) return false;
  TFigure f;
  f.MoveTo(P[0].X, P[0].Y);
  for (size_t i = 1; i + 2 < Count; i += 3)
    f.CurveTo(P[i].X, P[i].Y, P[i + 1].X, P[i + 1].Y, P[i + 2].X, P[i + 2].Y);
  return Emit(f, f, false, true);
}

bool TDC::PolyBezierTo(const TPoint* P, size_t Count) {
  if (FRecorder && P && Count >= 3 && Count % 3 == 0) {
    SyncRecorder();
    FRecorder->PolyBezierTo(P, Count);
    FState.Pos = P[Count - 1];
    return true;
  }
  if (!P || Count < 3 || Count % 3 != 0) return false;
  TFigure f;
  f.MoveTo(FState.Pos.X, FState.Pos.Y);
  for (size_t i = 0; i + 2 < Count; i += 3)
    f.CurveTo(P[i].X, P[i].Y, P[i + 1].X, P[i + 1].Y, P[i + 2].X, P[i + 2].Y);
  FState.Pos = P[Count - 1];
  return Emit(f, f, false, true);
}

bool TDC::Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->Rectangle(L, T, R, B);
    return true;
  }
  if (L > R) std::swap(L, R);
  if (T > B) std::swap(T, B);
  TFigure fill, stroke;
  double box[] = {double(L), double(T), double(R), double(T),
                  double(R), double(B), double(L), double(B)};
  fill.AddPolygon(box, 4);
  // The outline lies inside the box: its last row and column are R - 1 and B - 1.
  double r = std::max<double>(L, double(R) - 1), b = std::max<double>(T, double(B) - 1);
  double inner[] = {double(L), double(T), r, double(T), r, b, double(L), b};
  stroke.AddPolygon(inner, 4);
  return Emit(fill, stroke, true, true);
}

bool TDC::Ellipse(int32_t L, int32_t T, int32_t R, int32_t B) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->Ellipse(L, T, R, B);
    return true;
  }
  if (L > R) std::swap(L, R);
  if (T > B) std::swap(T, B);
  TFigure fill, stroke;
  // In doubles: the box may span the whole integer range.
  const double l = L, t = T, r = R, b = B;
  double cx = (l + r) / 2, cy = (t + b) / 2;
  fill.AddEllipseArc(cx, cy, (r - l) / 2, (b - t) / 2, 0, 2 * std::numbers::pi, true);
  fill.Close();
  stroke.AddEllipseArc(cx - 0.5, cy - 0.5, std::max(0.0, (r - l - 1) / 2),
                       std::max(0.0, (b - t - 1) / 2), 0, 2 * std::numbers::pi, true);
  stroke.Close();
  return Emit(fill, stroke, true, true);
}

bool TDC::Arc(int32_t L, int32_t T, int32_t R, int32_t B, int32_t XS, int32_t YS, int32_t XE,
              int32_t YE) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->Arc(L, T, R, B, XS, YS, XE, YE);
    return true;
  }
  if (L > R) std::swap(L, R);
  if (T > B) std::swap(T, B);
  const double l = L, t = T, r = R, b = B;
  double cx = (l + r - 1) / 2, cy = (t + b - 1) / 2;
  double rx = std::max(0.0, (r - l - 1) / 2), ry = std::max(0.0, (b - t - 1) / 2);
  if (rx == 0 || ry == 0) return true;
  double a0 = std::atan2((YS - cy) / ry, (XS - cx) / rx);
  double a1 = std::atan2((YE - cy) / ry, (XE - cx) / rx);
  const double full = 2 * std::numbers::pi;
  // Counter-clockwise on a y-down device means decreasing angles.
  if (FState.ArcDir == AD_COUNTERCLOCKWISE) {
    if (a1 >= a0) a1 -= full;
  } else {
    if (a1 <= a0) a1 += full;
  }
  TFigure f;
  f.AddEllipseArc(cx, cy, rx, ry, a0, a1, true);
  if (FPathOpen) {
    FPath->Append(f);
    return true;
  }
  return Emit(f, f, false, true);
}

// --- Paths ---

bool TDC::BeginPath() {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->BeginPath();
  }
  if (!FPath) FPath = std::make_unique<TFigure>();
  FPath->Clear();
  FPathOpen = true;
  return true;
}

bool TDC::EndPath() {
  if (FRecorder && FPathOpen) FRecorder->EndPath();
  if (!FPathOpen) return false;
  FPathOpen = false;
  return true;
}

bool TDC::AbortPath() {
  if (FRecorder) FRecorder->AbortPath();
  FPathOpen = false;
  if (FPath) FPath->Clear();
  return true;
}

bool TDC::CloseFigure() {
  if (FRecorder && FPathOpen) FRecorder->CloseFigure();
  if (!FPathOpen || !FPath) return false;
  FPath->Close();
  return true;
}

bool TDC::StrokePath() {
  return EmitPath(false, true);
}
bool TDC::FillPath() {
  return EmitPath(true, false);
}
bool TDC::StrokeAndFillPath() {
  return EmitPath(true, true);
}

bool TDC::EmitPath(bool Fill, bool Stroke) {
  if (FRecorder) {
    if (FPathOpen || !FPath) return false;
    SyncRecorder();
    if (Fill && Stroke)
      FRecorder->StrokeAndFillPath();
    else if (Fill)
      FRecorder->FillPath();
    else
      FRecorder->StrokePath();
    FPath->Clear();
    return true;
  }
  if (FPathOpen || !FPath) return false;
  // Emptied afterwards, keeping its room for the next path.
  TScopeExit Empty([this] { FPath->Clear(); });
  Emit(*FPath, *FPath, Fill, Stroke);
  return true;
}

// --- Fills ---

bool TDC::FillRect(const TRect& R, const TBrushSpec& Brush) {
  if (FRecorder) return RecordFill(Region(R), Brush);
  if (Brush.Style == BS_NULL) return true;
  TFigure f;
  double box[] = {double(R.Left),  double(R.Top),    double(R.Right), double(R.Top),
                  double(R.Right), double(R.Bottom), double(R.Left),  double(R.Bottom)};
  f.AddPolygon(box, 4);
  Paint(f, f, true, false, Brush, false);
  return true;
}

bool TDC::FillRgn(const Region& Rgn, const TBrushSpec& Brush) {
  if (FRecorder) return RecordFill(Rgn, Brush);
  if (Brush.Style == BS_NULL || Rgn.IsEmpty()) return true;
  TFigure f;
  for (const TRect& r : Rgn.GetRects()) {
    double box[] = {double(r.Left),  double(r.Top),    double(r.Right), double(r.Top),
                    double(r.Right), double(r.Bottom), double(r.Left),  double(r.Bottom)};
    f.AddPolygon(box, 4);
  }
  TPolyFillMode keep = std::exchange(FState.FillMode, WINDING);
  Paint(f, f, true, false, Brush, false);
  FState.FillMode = keep;
  return true;
}

bool TDC::GradientFillRect(const TRect& R, TColor From, TColor To, bool Vertical) {
  if (FRecorder) return RecordGradient(R, From, To, Vertical);
  if (R.Left >= R.Right || R.Top >= R.Bottom) return false;
  LiveCairo();
  if (FClipDirty) {
    ApplyClip(FCairo);
    FClipDirty = false;
  }
  cairo_matrix_t m = ToCairo(GetLogicalToDevice());
  cairo_set_matrix(FCairo, &m);
  cairo_pattern_t* g = Vertical ? cairo_pattern_create_linear(0, R.Top, 0, R.Bottom)
                                : cairo_pattern_create_linear(R.Left, 0, R.Right, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, GetRValue(From) / 255.0, GetGValue(From) / 255.0,
                                   GetBValue(From) / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 1, GetRValue(To) / 255.0, GetGValue(To) / 255.0,
                                   GetBValue(To) / 255.0);
  cairo_set_source(FCairo, g);
  cairo_set_antialias(FCairo, FAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(FCairo);
  cairo_rectangle(FCairo, R.Left, R.Top, double(R.Right) - R.Left, double(R.Bottom) - R.Top);
  cairo_fill(FCairo);
  cairo_pattern_destroy(g);
  cairo_identity_matrix(FCairo);
  return true;
}

// --- Device ---

void TDC::SetResolution(double DpiX, double DpiY) {
  if (std::isfinite(DpiX) && DpiX > 0) FDpiX = DpiX;
  if (std::isfinite(DpiY) && DpiY > 0) FDpiY = DpiY;
}

int32_t TDC::GetDeviceCaps(TDeviceCap Index) const {
  switch (Index) {
  case TECHNOLOGY:
    return DT_RASDISPLAY;
  case HORZSIZE:
    return int32_t(std::lrint(FWidth * 25.4 / FDpiX));
  case VERTSIZE:
    return int32_t(std::lrint(FHeight * 25.4 / FDpiY));
  case HORZRES:
  case PHYSICALWIDTH:
    return FWidth;
  case VERTRES:
  case PHYSICALHEIGHT:
    return FHeight;
  case BITSPIXEL:
    return 32;
  case PLANES:
    return 1;
  case NUMCOLORS:
    return -1;
  case LOGPIXELSX:
    return int32_t(std::lrint(FDpiX));
  case LOGPIXELSY:
    return int32_t(std::lrint(FDpiY));
  case PHYSICALOFFSETX:
  case PHYSICALOFFSETY:
    return 0;
  }
  return 0;
}
