// Brushes turned into Cairo patterns for the vector graphics stand-in.
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <iterator>

namespace gpi {
namespace {
// A colour with channels from 0 to 1, not multiplied by alpha, which is the form cairo's colour
// calls take.
struct TRgba {
  double R, G, B, A;
};
// Splits a colour with alpha in the top byte, then red, green and blue: 0x80FF0000 gives R 1 and A
// 128 / 255, about 0.5.
TRgba Unpack(uint32_t C) {
  return {((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0,
          (C >> 24) / 255.0};
}
// Mixes the four channels separately. t is not limited here, so a blend factor outside 0 to 1
// would go beyond the two colours.
TRgba Lerp(const TRgba& X, const TRgba& Y, double t) {
  return {X.R + (Y.R - X.R) * t, X.G + (Y.G - X.G) * t, X.B + (Y.B - X.B) * t,
          X.A + (Y.A - X.A) * t};
}
// The six values go over in the field order of cairo_matrix_t: xx, yx, xy, yy, x0, y0.
cairo_matrix_t ToCairo(const TAffine& M) {
  return {M.A, M.B, M.C, M.D, M.E, M.F};
}

// Colour at blend position t of a two-colour run with the brush's blend or preset colours;
// t = 0 is the first colour (Start), t = 1 the second (End).
TRgba BlendAt(const TNativeBrush& B, const TRgba& Start, const TRgba& End, double t) {
  // Preset colours take precedence over blend factors and leave Start and End unused. At least two
  // colours with matching positions are needed, because the search starts with the pair 0 and 1.
  if (!B.PresetColors.empty()) {
    const auto& P = B.PresetPositions;
    size_t i = 1;
    while (i + 1 < P.size() && P[i] < t)
      ++i;
    double Span = P[i] - P[i - 1];
    // The place of t between its two positions. With positions 0, 0.5, 1 and t 0.75, i is 2 and u
    // is 0.5. Two equal positions would divide by zero, so the later colour is taken.
    double u = Span > 0 ? std::clamp((t - P[i - 1]) / Span, 0.0, 1.0) : 1;
    return Lerp(Unpack(B.PresetColors[i - 1]), Unpack(B.PresetColors[i]), u);
  }
  if (B.BlendFactors.size() > 1) {
    const auto& P = B.BlendPositions;
    const auto& F = B.BlendFactors;
    size_t i = 1;
    while (i + 1 < P.size() && P[i] < t)
      ++i;
    double Span = P[i] - P[i - 1];
    double u = Span > 0 ? std::clamp((t - P[i - 1]) / Span, 0.0, 1.0) : 1;
    // The factor says how far to go from Start to End. Factors 0, 1, 0 at 0, 0.5, 1 give 0.5 for t
    // 0.75.
    return Lerp(Start, End, F[i - 1] + (F[i] - F[i - 1]) * u);
  }
  // A single factor scales the whole run: with 0.5, t 1 reaches only halfway to End.
  if (B.BlendFactors.size() == 1) return Lerp(Start, End, B.BlendFactors[0] * t);
  return Lerp(Start, End, t);
}

// The positions where the blend changes slope, 0 and 1 included.
std::vector<double> BlendStops(const TNativeBrush& B) {
  std::vector<double> T{0, 1};
  for (float P : B.PresetColors.empty() ? B.BlendPositions : B.PresetPositions)
    T.push_back(P);
  // std::unique removes only neighbouring duplicates, so sorting has to come first. Positions 0,
  // 0.5, 1 join the initial 0 and 1 and come out as 0, 0.5, 1.
  std::sort(T.begin(), T.end());
  T.erase(std::unique(T.begin(), T.end()), T.end());
  return T;
}

// Rows of the 8x8 cells of the patterned styles, bit 7 the leftmost pixel.
constexpr uint8_t PatternRows[][8] = {
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11}, // light downward diagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, // light upward diagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99}, // dark downward diagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99}, // dark upward diagonal
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1}, // wide downward diagonal
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83}, // wide upward diagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, // light vertical
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, // narrow vertical
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}, // narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, // dark vertical
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, // dark horizontal
    {0x00, 0x00, 0x00, 0x00, 0x88, 0x44, 0x22, 0x11}, // dashed downward diagonal
    {0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x44, 0x88}, // dashed upward diagonal
    {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00}, // dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08}, // dashed vertical
    {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04}, // small confetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D}, // large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18}, // zigzag
    {0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03}, // wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81}, // diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}, // horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51}, // weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0}, // plaid
    {0x00, 0x08, 0x04, 0x08, 0x00, 0x80, 0x40, 0x80}, // divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}, // dotted grid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00}, // dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01}, // shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99}, // trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8}, // sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, // small grid
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99}, // small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}, // large checker board
    {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}, // outlined diamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00}, // solid diamond
};
// HatchOn indexes the table by the distance from the first patterned style, so the row count must
// match the enum; a mismatch stops the build.
static_assert(std::size(PatternRows) == HatchStyleTotal - HatchStyleLightDownwardDiagonal);

// Tells whether a cell of the 8x8 tile shows the foreground colour; x and y must be from 0 to 7. A
// style outside the known ranges gives plain background.
bool HatchOn(HatchStyle S, int x, int y) {
  static const int Bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  // Indexed by the distance from HatchStyle05Percent, so the order must follow the enum.
  static const int Percent[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
  switch (S) {
  case HatchStyleHorizontal:
    return y == 0;
  case HatchStyleVertical:
    return x == 0;
  case HatchStyleForwardDiagonal:
    return x == y;
  case HatchStyleBackwardDiagonal:
    return x + y == 7;
  case HatchStyleCross:
    return x == 0 || y == 0;
  case HatchStyleDiagonalCross:
    return x == y || x + y == 7;
  default:
    // The matrix holds 0 to 63 once each, so the threshold sets how many cells light up. For 25
    // percent the limit is 1600, which the values 0 to 15 stay below: 16 of 64 cells.
    if (S >= HatchStyle05Percent && S <= HatchStyle90Percent)
      return Bayer[y][x] * 100 < Percent[S - HatchStyle05Percent] * 64;
    if (S >= HatchStyleLightDownwardDiagonal && S < HatchStyleTotal)
      return (PatternRows[S - HatchStyleLightDownwardDiagonal][y] >> (7 - x)) & 1;
    return false;
  }
}

// Builds a tile that is doubled along the flipped axes, with the second half mirrored, so that
// plain repetition looks like flipping. The caller owns the result and still owns Src.
cairo_surface_t* Mirrored(cairo_surface_t* Src, bool FlipX, bool FlipY) {
  int W = cairo_image_surface_get_width(Src), H = cairo_image_surface_get_height(Src);
  cairo_surface_t* S =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FlipX ? 2 * W : W, FlipY ? 2 * H : H);
  cairo_t* Cr = cairo_create(S);
  for (int q = 0; q < 4; ++q) {
    bool MX = q & 1, MY = q & 2;
    // Bit 0 of q picks the right half and bit 1 the lower half; halves along an axis that is not
    // flipped do not exist in the surface.
    if ((MX && !FlipX) || (MY && !FlipY)) continue;
    cairo_save(Cr);
    // After the scale by -1 a source x lands at 2 * W - x. With W 10, the columns 0 to 10 run from
    // 20 back to 10, which fills the second half mirrored.
    cairo_translate(Cr, MX ? 2.0 * W : 0, MY ? 2.0 * H : 0);
    cairo_scale(Cr, MX ? -1 : 1, MY ? -1 : 1);
    cairo_set_source_surface(Cr, Src, 0, 0);
    cairo_paint(Cr);
    cairo_restore(Cr);
  }
  cairo_destroy(Cr);
  return S;
}

// Covers the area between the boundary and its focus copy with mesh patches, one ring for each
// stretch between blend stops, and fills the inside of the focus copy with triangles. The caller
// owns the pattern.
cairo_pattern_t* PathGradient(const TNativeBrush& B) {
  cairo_pattern_t* P = cairo_pattern_create_mesh();
  TRgba Centre = Unpack(B.CenterColor);
  std::vector<double> Ts = BlendStops(B);
  for (const auto& Poly : Flatten(B.Boundary, TAffine{}, 0.1)) {
    size_t n = Poly.Points.size();
    if (n < 2) continue;
    // The surround colours belong to the path's points (the last one repeats); points made
    // from a curve take the colour by their place between the curve's points.
    auto Surround = [&](size_t i) {
      if (B.Surround.empty()) return Unpack(0xFFFFFFFF);
      size_t Last = B.Surround.size() - 1;
      // Source 2.25 gives three quarters of colour 2 and one quarter of colour 3. Indices past the
      // end stay on the last colour.
      double Src = i < Poly.Source.size() ? Poly.Source[i] : 0;
      double Lo = std::floor(Src);
      size_t A = std::min(size_t(std::max(0.0, Lo)), Last), C = std::min(A + 1, Last);
      return Lerp(Unpack(B.Surround[A]), Unpack(B.Surround[C]), Src - Lo);
    };
    // Moves from the boundary point at t 0 to its focus copy at t 1, which is the boundary scaled
    // about the centre. With centre 50, X 100 and FocusX 0.2 the copy lies at 60, and t 0.5 gives
    // 80. The index wraps, so the last edge closes the figure.
    auto At = [&](size_t i, double t) {
      auto [X, Y] = Poly.Points[i % n];
      double QX = B.Center.X + (X - B.Center.X) * B.FocusX;
      double QY = B.Center.Y + (Y - B.Center.Y) * B.FocusY;
      return std::pair{X + (QX - X) * t, Y + (QY - Y) * t};
    };
    for (size_t i = 0; i < n; ++i) {
      size_t j = i + 1;
      TRgba Si = Surround(i), Sj = Surround(j % n);
      // Cairo blends the corner colours smoothly across a patch, so a patch must not span a stop
      // where the blend changes slope.
      for (size_t k = 0; k + 1 < Ts.size(); ++k) {
        double T0 = Ts[k], T1 = Ts[k + 1];
        auto [AX, AY] = At(i, T0);
        auto [BX, BY] = At(j, T0);
        auto [CX, CY] = At(j, T1);
        auto [DX, DY] = At(i, T1);
        // The colours are in the order in which the corners are drawn below, since cairo numbers
        // corners along the outline.
        TRgba Cs[4] = {BlendAt(B, Si, Centre, T0), BlendAt(B, Sj, Centre, T0),
                       BlendAt(B, Sj, Centre, T1), BlendAt(B, Si, Centre, T1)};
        cairo_mesh_pattern_begin_patch(P);
        cairo_mesh_pattern_move_to(P, AX, AY);
        cairo_mesh_pattern_line_to(P, BX, BY);
        cairo_mesh_pattern_line_to(P, CX, CY);
        cairo_mesh_pattern_line_to(P, DX, DY);
        for (unsigned c = 0; c < 4; ++c)
          cairo_mesh_pattern_set_corner_color_rgba(P, c, Cs[c].R, Cs[c].G, Cs[c].B, Cs[c].A);
        cairo_mesh_pattern_end_patch(P);
      }
      // With both focus scales 0 the rings already shrink to the centre and nothing is left to
      // fill.
      if (B.FocusX > 0 || B.FocusY > 0) {
        auto [QiX, QiY] = At(i, 1);
        auto [QjX, QjY] = At(j, 1);
        cairo_mesh_pattern_begin_patch(P);
        cairo_mesh_pattern_move_to(P, B.Center.X, B.Center.Y);
        cairo_mesh_pattern_line_to(P, QiX, QiY);
        cairo_mesh_pattern_line_to(P, QjX, QjY);
        TRgba C = BlendAt(B, Si, Centre, 1);
        for (unsigned c = 0; c < 3; ++c)
          cairo_mesh_pattern_set_corner_color_rgba(P, c, C.R, C.G, C.B, C.A);
        cairo_mesh_pattern_end_patch(P);
      }
    }
  }
  return P;
}
} // namespace

// Returns a new pattern that the caller must destroy. Solid and hatch brushes return straight from
// their cases and so skip the brush transform set at the end; the other kinds break out to it.
cairo_pattern_t* MakePattern(cairo_t* Cr, const TNativeBrush& B, const TNativeGraphics* G) {
  cairo_pattern_t* P = nullptr;
  TAffine Inv;
  bool HasInv = Invert(ToAffine(B.Transform), Inv);
  switch (B.Type) {
  case BrushTypeSolidColor: {
    TRgba C = Unpack(B.Color);
    return cairo_pattern_create_rgba(C.R, C.G, C.B, C.A);
  }
  case BrushTypeHatchFill: {
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may work with stale contents.
    cairo_surface_flush(S);
    uint8_t* D = cairo_image_surface_get_data(S);
    int Stride = cairo_image_surface_get_stride(S);
    // ARGB32 surfaces hold colours multiplied by alpha; adding 127 rounds the division. 0x80FF0000
    // becomes 0x80800000.
    auto Pm = [](uint32_t C) {
      uint32_t A = C >> 24;
      auto M = [A](uint32_t V) { return (V * A + 127) / 255; };
      return A << 24 | M((C >> 16) & 255) << 16 | M((C >> 8) & 255) << 8 | M(C & 255);
    };
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        reinterpret_cast<uint32_t*>(D + y * Stride)[x] =
            Pm(HatchOn(B.Hatch, x, y) ? B.Fore : B.Back);
    cairo_surface_mark_dirty(S);
    P = cairo_pattern_create_for_surface(S);
    // The pattern keeps its own reference to the surface, so this one can be released.
    cairo_surface_destroy(S);
    cairo_pattern_set_extend(P, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);
    // Hatches stay on the device grid, from the rendering origin.
    cairo_matrix_t Ctm, Org;
    cairo_get_matrix(Cr, &Ctm);
    cairo_matrix_init_translate(&Org, G ? -G->State.OriginX : 0, G ? -G->State.OriginY : 0);
    // The pattern matrix leads from user space to the tile: first to the device, then back by the
    // origin. With OriginX 3, device column 11 gives 8, which is tile column 0 again.
    cairo_matrix_multiply(&Ctm, &Ctm, &Org);
    cairo_pattern_set_matrix(P, &Ctm);
    return P;
  }
  case BrushTypeTextureFill: {
    const auto& R = B.TextureRect;
    cairo_surface_t* Sub =
        cairo_surface_create_for_rectangle(B.Texture.Get(), R.X, R.Y, R.Width, R.Height);
    // The chosen part of the texture is copied to an image of its own, so that tiling repeats just
    // that part.
    cairo_surface_t* Img =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(R.Width), int(R.Height));
    cairo_t* C2 = cairo_create(Img);
    cairo_set_source_surface(C2, Sub, 0, 0);
    cairo_set_operator(C2, CAIRO_OPERATOR_SOURCE);
    cairo_paint(C2);
    cairo_destroy(C2);
    cairo_surface_destroy(Sub);
    // Flipping along both axes is what cairo's reflect mode does, so only the one-axis modes need
    // a mirrored tile, which is then simply repeated.
    bool FX = B.Wrap == WrapModeTileFlipX, FY = B.Wrap == WrapModeTileFlipY;
    if (FX || FY) {
      cairo_surface_t* M = Mirrored(Img, FX, FY);
      cairo_surface_destroy(Img);
      Img = M;
    }
    P = cairo_pattern_create_for_surface(Img);
    cairo_surface_destroy(Img);
    cairo_pattern_set_extend(P, B.Wrap == WrapModeClamp        ? CAIRO_EXTEND_NONE
                                : B.Wrap == WrapModeTileFlipXY ? CAIRO_EXTEND_REFLECT
                                                               : CAIRO_EXTEND_REPEAT);
    break;
  }
  case BrushTypeLinearGradient: {
    P = cairo_pattern_create_linear(B.P1.X, B.P1.Y, B.P2.X, B.P2.Y);
    TRgba C1 = Unpack(B.Colors[0]), C2 = Unpack(B.Colors[1]);
    std::vector<double> Ts = BlendStops(B);
    // Cairo blends linearly between stops, so colours are needed only where the slope changes.
    // Without a blend the two end colours are enough.
    if (B.BlendFactors.size() > 1 || !B.PresetColors.empty() || B.BlendFactors.size() == 1)
      for (double t : Ts) {
        TRgba C = BlendAt(B, C1, C2, t);
        cairo_pattern_add_color_stop_rgba(P, t, C.R, C.G, C.B, C.A);
      }
    else {
      cairo_pattern_add_color_stop_rgba(P, 0, C1.R, C1.G, C1.B, C1.A);
      cairo_pattern_add_color_stop_rgba(P, 1, C2.R, C2.G, C2.B, C2.A);
    }
    // Tiling repeats the run; the flipping modes mirror every second copy.
    cairo_pattern_set_extend(P,
                             B.Wrap == WrapModeTile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_REFLECT);
    break;
  }
  case BrushTypePathGradient:
    P = PathGradient(B);
    break;
  }
  // A cairo pattern matrix maps user space to pattern space, the reverse of the brush transform,
  // hence the inverse. A transform that has none is left out.
  if (P && HasInv) {
    cairo_matrix_t M = ToCairo(Inv);
    cairo_pattern_set_matrix(P, &M);
  }
  return P;
}

} // namespace gpi
