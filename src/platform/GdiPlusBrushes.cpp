// Brushes, pens and line caps of the vector graphics stand-in.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <new>

using namespace gpi;

namespace {
// Combines the null check and the type check, so the accessors below answer InvalidParameter both
// for a missing brush and for one of another kind.
bool Is(const TNativeBrush* B, BrushType T) {
  return B && B->Type == T;
}
// Solid and hatch brushes take no transform; the transform functions at the end of the file refuse
// them through this test.
bool IsTransformable(const TNativeBrush* B) {
  return B && (B->Type == BrushTypeTextureFill || B->Type == BrushTypeLinearGradient ||
               B->Type == BrushTypePathGradient);
}

// Builds the matrix of a rotation given in degrees. Rounding leaves cos(90°) near 6e-17 instead of
// 0, so tiny values are snapped and 90 gives exactly {0, 1, -1, 0, 0, 0}.
TAffine Rotation(float Angle) {
  double R = double(Angle) * M_PI / 180, C = std::cos(R), S = std::sin(R);
  if (std::fabs(C) < 1e-15) C = 0;
  if (std::fabs(S) < 1e-15) S = 0;
  return {C, S, -S, C, 0, 0};
}

// A bell (sigma) or triangular falloff as blend factors.
void ShapeBlend(TNativeBrush& B, float Focus, float Scale, bool Bell) {
  // Preset colours are dropped along with the old factors, because the brush uses either a factor
  // blend or a preset blend and the new shape is a factor blend.
  B.BlendFactors.clear();
  B.BlendPositions.clear();
  B.PresetColors.clear();
  B.PresetPositions.clear();
  if (!Bell) {
    // A triangle that rises to Scale at Focus and falls back: Focus 0.5 and Scale 1 give factors
    // 0, 1, 0 at positions 0, 0.5, 1.
    B.BlendPositions = {0, Focus, 1};
    B.BlendFactors = {0, Scale, 0};
    // With the focus at an end, the three-point form would hold two entries at the same position,
    // so a two-point ramp replaces it. Focus 0 with Scale 0.8 falls from 0.8 to 0, and Focus 1
    // rises from 0 to 0.8.
    if (Focus == 0) B.BlendPositions = {0, 1}, B.BlendFactors = {Scale, 0};
    if (Focus == 1) B.BlendPositions = {0, 1}, B.BlendFactors = {0, Scale};
    return;
  }
  // The curve is sampled at 33 evenly spaced positions, so the first is exactly 0 and the last
  // exactly 1, as CheckBlend also demands of blends from callers.
  for (int i = 0; i <= 32; ++i) {
    float t = i / 32.0f;
    // d is the distance from the focus as a fraction of the side that t lies on, running from -1
    // at the start through 0 to 1 at the end. The inner conditions avoid dividing by zero when the
    // focus sits at an end.
    double d = t < Focus ? (Focus > 0 ? (t - Focus) / Focus : 0)
                         : (Focus < 1 ? (t - Focus) / (1 - Focus) : 0);
    B.BlendPositions.push_back(t);
    // With Focus 0.5 and Scale 1, t = 0.25 gives d = -0.5 and a factor of exp(-1), about 0.37. At
    // the ends exp(-4) leaves about 0.018, so the bell does not reach zero.
    B.BlendFactors.push_back(float(Scale * std::exp(-d * d * 4)));
  }
}

// A blend needs at least two entries, the first at exactly 0 and the last at exactly 1: positions
// {0, 0.3, 1} pass and {0.1, 1} fail.
Status CheckBlend(const float* F, const float* P, int32_t Count) {
  if (!F || !P || Count < 2) return InvalidParameter;
  if (P[0] != 0 || P[Count - 1] != 1) return InvalidParameter;
  return Ok;
}

// The plain mean of the stored points, control points included. The divisor is at least 1, so an
// empty path yields (0, 0) instead of a division by zero.
TkvGPointF Centroid(const TNativePath& P) {
  double X = 0, Y = 0;
  for (const auto& Pt : P.Points)
    X += Pt.X, Y += Pt.Y;
  size_t n = std::max<size_t>(1, P.Points.size());
  return {float(X / n), float(Y / n)};
}
} // namespace

Status GdipCloneBrush(TNativeBrush* Brush, TNativeBrush** Clone) {
  if (!Brush) return InvalidParameter;
  TNativeBrush Copy = *Brush;
  // The struct copy is followed by a deep copy of the texture, so that the clone has a surface of
  // its own. Brushes without a texture skip this.
  if (Copy.Texture.Get()) Copy.Texture = Copy.Texture.DeepCopy();
  return CreateObj(Clone, std::move(Copy));
}

Status GdipDeleteBrush(TNativeBrush* Brush) {
  delete Brush;
  // Deleting null does nothing, so the pointer is tested only to choose the status.
  return Brush ? Ok : InvalidParameter;
}

Status GdipGetBrushType(TNativeBrush* Brush, BrushType* Type) {
  if (!Brush || !Type) return InvalidParameter;
  *Type = Brush->Type;
  return Ok;
}

Status GdipCreateSolidFill(uint32_t Color, TNativeBrush** Brush) {
  // The type is not set here, so the solid colour accessors depend on TNativeBrush starting out as
  // BrushTypeSolidColor.
  TNativeBrush B;
  B.Color = Color;
  return CreateObj(Brush, std::move(B));
}

Status GdipSetSolidFillColor(TNativeBrush* Brush, uint32_t Color) {
  if (!Is(Brush, BrushTypeSolidColor)) return InvalidParameter;
  Brush->Color = Color;
  return Ok;
}

Status GdipGetSolidFillColor(TNativeBrush* Brush, uint32_t* Color) {
  if (!Is(Brush, BrushTypeSolidColor) || !Color) return InvalidParameter;
  *Color = Brush->Color;
  return Ok;
}

Status GdipCreateHatchBrush(HatchStyle Style, uint32_t Fore, uint32_t Back, TNativeBrush** Brush) {
  // HatchStyleTotal is an end marker and not a style, so it is refused as well.
  if (Style < HatchStyleHorizontal || Style >= HatchStyleTotal) return InvalidParameter;
  TNativeBrush B;
  B.Type = BrushTypeHatchFill;
  B.Hatch = Style;
  B.Fore = Fore;
  B.Back = Back;
  return CreateObj(Brush, std::move(B));
}

Status GdipGetHatchStyle(TNativeBrush* Brush, HatchStyle* Style) {
  if (!Is(Brush, BrushTypeHatchFill) || !Style) return InvalidParameter;
  *Style = Brush->Hatch;
  return Ok;
}

Status GdipGetHatchForegroundColor(TNativeBrush* Brush, uint32_t* Color) {
  if (!Is(Brush, BrushTypeHatchFill) || !Color) return InvalidParameter;
  *Color = Brush->Fore;
  return Ok;
}

Status GdipGetHatchBackgroundColor(TNativeBrush* Brush, uint32_t* Color) {
  if (!Is(Brush, BrushTypeHatchFill) || !Color) return InvalidParameter;
  *Color = Brush->Back;
  return Ok;
}

Status GdipCreateTexture(TNativeImage* Image, WrapMode Wrap, TNativeBrush** Brush) {
  // The image's size is read on the next line, before GdipCreateTexture2 can make its own null
  // check.
  if (!Image) return InvalidParameter;
  return GdipCreateTexture2(Image, Wrap, 0, 0, float(Image->Width), float(Image->Height), Brush);
}

Status GdipCreateTexture2(TNativeImage* Image, WrapMode Wrap, float X, float Y, float W, float H,
                          TNativeBrush** Brush) {
  // The rectangle must have a positive size and lie wholly inside the image: in an image 100 wide,
  // X = 60 with W = 50 reaches 110 and is refused.
  if (!Image || !Image->Surface.Get() || W <= 0 || H <= 0 || X < 0 || Y < 0 ||
      X + W > Image->Width || Y + H > Image->Height || Wrap < WrapModeTile || Wrap > WrapModeClamp)
    return InvalidParameter;
  TNativeBrush B;
  B.Type = BrushTypeTextureFill;
  // The whole surface is copied and the chosen part is only recorded in TextureRect. The brush
  // therefore does not depend on the image staying alive or unchanged.
  B.Texture = Image->Surface.DeepCopy();
  B.TextureRect = {X, Y, W, H};
  B.Wrap = Wrap;
  return CreateObj(Brush, std::move(B));
}

// The attributes' colour adjustments are applied to the texture once, and their wrap mode tiles it.
Status GdipCreateTextureIA(TNativeImage* Image, const TNativeImageAttr* Attr, float X, float Y,
                           float W, float H, TNativeBrush** Brush) {
  // Without attributes the texture tiles. *Brush may be touched only after success, and the
  // texture is replaced only when AdjustedImage returns a surface; otherwise the plain copy stays.
  Status S = GdipCreateTexture2(Image, Attr ? Attr->Wrap : WrapModeTile, X, Y, W, H, Brush);
  if (S == Ok)
    if (cairo_surface_t* A = AdjustedImage((*Brush)->Texture.Get(), Attr))
      (*Brush)->Texture = TSurfaceRef(A);
  return S;
}

Status GdipGetTextureImage(TNativeBrush* Brush, TNativeImage** Image) {
  if (!Is(Brush, BrushTypeTextureFill) || !Image) return InvalidParameter;
  TNativeImage I;
  // The result owns a separate copy of the surface, so drawing on it leaves the brush alone. Its
  // size reaches from the image origin to the far edges of the rectangle: {10, 20, 30, 40} gives
  // 40 by 60.
  I.Surface = Brush->Texture.DeepCopy();
  I.Width = int32_t(Brush->TextureRect.X + Brush->TextureRect.Width);
  I.Height = int32_t(Brush->TextureRect.Y + Brush->TextureRect.Height);
  return CreateObj(Image, std::move(I));
}

Status GdipSetTextureWrapMode(TNativeBrush* Brush, WrapMode Wrap) {
  // Textures accept WrapModeClamp, whereas linear gradients refuse it.
  if (!Is(Brush, BrushTypeTextureFill) || Wrap < WrapModeTile || Wrap > WrapModeClamp)
    return InvalidParameter;
  Brush->Wrap = Wrap;
  return Ok;
}

Status GdipGetTextureWrapMode(TNativeBrush* Brush, WrapMode* Wrap) {
  if (!Is(Brush, BrushTypeTextureFill) || !Wrap) return InvalidParameter;
  *Wrap = Brush->Wrap;
  return Ok;
}

Status GdipCreateLineBrush(const TkvGPointF* P1, const TkvGPointF* P2, uint32_t Color1,
                           uint32_t Color2, WrapMode Wrap, TNativeBrush** Brush) {
  // Two equal points would leave the gradient without a direction. Clamping is refused here and
  // again in GdipSetLineWrapMode, so a linear gradient cannot be given that mode by either route.
  if (!P1 || !P2 || (P1->X == P2->X && P1->Y == P2->Y) || Wrap == WrapModeClamp)
    return InvalidParameter;
  TNativeBrush B;
  B.Type = BrushTypeLinearGradient;
  B.P1 = *P1;
  B.P2 = *P2;
  // The rectangle is the box around the two points whatever their order: (10, 5) and (4, 9) give
  // {4, 5, 6, 4}. A horizontal or vertical line leaves one side at 0.
  B.Rect = {std::min(P1->X, P2->X), std::min(P1->Y, P2->Y), std::fabs(P2->X - P1->X),
            std::fabs(P2->Y - P1->Y)};
  B.Colors[0] = Color1;
  B.Colors[1] = Color2;
  B.Wrap = Wrap;
  return CreateObj(Brush, std::move(B));
}

Status GdipCreateLineBrushFromRectWithAngle(const TkvGRectF* Rect, uint32_t Color1, uint32_t Color2,
                                            float Angle, int32_t IsAngleScalable, WrapMode Wrap,
                                            TNativeBrush** Brush) {
  // Both sides must be positive; this also keeps L below from being zero when the direction is
  // normalised.
  if (!Rect || Rect->Width <= 0 || Rect->Height <= 0 || Wrap == WrapModeClamp)
    return InvalidParameter;
  double R = double(Angle) * M_PI / 180, Dx = std::cos(R), Dy = std::sin(R);
  // Snapping makes right angles exact. Otherwise two corners that should project to the same value
  // could differ by rounding, and the wrong one might become the start.
  if (std::fabs(Dx) < 1e-12) Dx = 0;
  if (std::fabs(Dy) < 1e-12) Dy = 0;
  // For 45 degrees on a 200 by 100 rectangle, (0.707, 0.707) becomes (70.7, 141.4) and, at unit
  // length, (0.447, 0.894). Lines of one colour run at right angles to that, parallel to the
  // diagonal between the top-right and bottom-left corners.
  if (IsAngleScalable) {
    // The angle holds in the unit square; the square is then stretched onto the rectangle, so
    // lines of one colour keep joining the same corners.
    double Nx = Dx * Rect->Height, Ny = Dy * Rect->Width, L = std::hypot(Nx, Ny);
    Dx = Nx / L;
    Dy = Ny / L;
  }
  // The gradient runs over the projection of the rectangle onto the direction, so that the
  // first and the last corner along it get the two colours exactly.
  double Lo = 1e300, Hi = -1e300, LoX = 0, LoY = 0;
  // Bit 0 of i picks the right side and bit 1 the bottom, so the loop visits all four corners.
  for (int i = 0; i < 4; ++i) {
    double X = Rect->X + (i & 1 ? Rect->Width : 0), Y = Rect->Y + (i & 2 ? Rect->Height : 0);
    double Pr = X * Dx + Y * Dy;
    // The strict comparison keeps the earlier corner on a tie. At 0 degrees both left corners
    // project equally, and the start stays at the top left.
    if (Pr < Lo) Lo = Pr, LoX = X, LoY = Y;
    Hi = std::max(Hi, Pr);
  }
  // The end point lies Hi - Lo along the direction from the start corner, which relies on the
  // direction having unit length. For the 200 by 100 rectangle at the origin and 45 scaled
  // degrees, the range is about 178.9 and the end is (80, 160), not a corner of the rectangle.
  TkvGPointF A{float(LoX), float(LoY)}, B{float(LoX + (Hi - Lo) * Dx), float(LoY + (Hi - Lo) * Dy)};
  Status S = GdipCreateLineBrush(&A, &B, Color1, Color2, Wrap, Brush);
  // GdipCreateLineBrush stored the box of the two computed points, 80 by 160 in that example.
  // GdipGetLineRect should return the caller's rectangle, so it is put back.
  if (S == Ok) (*Brush)->Rect = *Rect;
  return S;
}

Status GdipCreateLineBrushFromRect(const TkvGRectF* Rect, uint32_t Color1, uint32_t Color2,
                                   LinearGradientMode Mode, WrapMode Wrap, TNativeBrush** Brush) {
  // Indexed by the mode, so the order must follow the LinearGradientMode values and the range
  // check must come before the lookup. The angles are passed as scalable, which fits the diagonal
  // modes to the rectangle's corners.
  static const float Angles[] = {0, 90, 45, 135};
  if (Mode < LinearGradientModeHorizontal || Mode > LinearGradientModeBackwardDiagonal)
    return InvalidParameter;
  return GdipCreateLineBrushFromRectWithAngle(Rect, Color1, Color2, Angles[Mode], 1, Wrap, Brush);
}

Status GdipSetLineColors(TNativeBrush* Brush, uint32_t Color1, uint32_t Color2) {
  if (!Is(Brush, BrushTypeLinearGradient)) return InvalidParameter;
  Brush->Colors[0] = Color1;
  Brush->Colors[1] = Color2;
  return Ok;
}

Status GdipGetLineColors(TNativeBrush* Brush, uint32_t* Colors2) {
  if (!Is(Brush, BrushTypeLinearGradient) || !Colors2) return InvalidParameter;
  Colors2[0] = Brush->Colors[0];
  Colors2[1] = Brush->Colors[1];
  return Ok;
}

Status GdipGetLineRect(TNativeBrush* Brush, TkvGRectF* Rect) {
  if (!Is(Brush, BrushTypeLinearGradient) || !Rect) return InvalidParameter;
  *Rect = Brush->Rect;
  return Ok;
}

Status GdipSetLineGammaCorrection(TNativeBrush* Brush, int32_t Use) {
  if (!Is(Brush, BrushTypeLinearGradient)) return InvalidParameter;
  // Any nonzero value counts as true, so the getter reports 1 even if 5 was passed.
  Brush->Gamma = Use != 0;
  return Ok;
}

Status GdipGetLineGammaCorrection(TNativeBrush* Brush, int32_t* Use) {
  if (!Is(Brush, BrushTypeLinearGradient) || !Use) return InvalidParameter;
  *Use = Brush->Gamma;
  return Ok;
}

namespace {
// Shared by linear and path gradients; T names the kind the caller accepts, and a brush of another
// kind is refused before anything changes.
Status SetBlend(TNativeBrush* Brush, BrushType T, const float* F, const float* P, int32_t Count) {
  if (!Is(Brush, T)) return InvalidParameter;
  // A single factor skips CheckBlend, which needs two entries. It is stored at position 0, and P
  // is not read, so it may be null.
  if (Count == 1 && F) {
    Brush->BlendFactors = {F[0]};
    Brush->BlendPositions = {0};
    return Ok;
  }
  // Validation comes before the first assignment, so a refused call leaves the old blend whole.
  if (Status S = CheckBlend(F, P, Count); S != Ok) return S;
  Brush->BlendFactors.assign(F, F + Count);
  Brush->BlendPositions.assign(P, P + Count);
  // A factor blend of two or more entries replaces the preset colours, just as SetPreset clears
  // the factors.
  Brush->PresetColors.clear();
  Brush->PresetPositions.clear();
  return Ok;
}

Status GetBlend(TNativeBrush* Brush, BrushType T, float* F, float* P, int32_t Count) {
  if (!Is(Brush, T) || !F || !P) return InvalidParameter;
  // A brush without a blend answers with one factor of 1 at position 0. This agrees with the blend
  // count functions, which report 1 in that case.
  if (Brush->BlendFactors.empty()) {
    if (Count < 1) return InsufficientBuffer;
    F[0] = 1, P[0] = 0;
    return Ok;
  }
  // Count is the capacity of both arrays. If it is too small nothing is written, and entries past
  // the stored number are left untouched.
  if (Count < int32_t(Brush->BlendFactors.size())) return InsufficientBuffer;
  std::copy(Brush->BlendFactors.begin(), Brush->BlendFactors.end(), F);
  std::copy(Brush->BlendPositions.begin(), Brush->BlendPositions.end(), P);
  return Ok;
}

Status SetPreset(TNativeBrush* Brush, BrushType T, const uint32_t* C, const float* P,
                 int32_t Count) {
  if (!Is(Brush, T) || !C) return InvalidParameter;
  // Preset blends have no factors, so P fills both pointer arguments and only the position rules
  // are checked.
  if (Status S = CheckBlend(P, P, Count); S != Ok) return S;
  Brush->PresetColors.assign(C, C + Count);
  Brush->PresetPositions.assign(P, P + Count);
  Brush->BlendFactors.clear();
  Brush->BlendPositions.clear();
  return Ok;
}

Status GetPreset(TNativeBrush* Brush, BrushType T, uint32_t* C, float* P, int32_t Count) {
  if (!Is(Brush, T) || !C || !P) return InvalidParameter;
  // Unlike GetBlend there is no default to report, so an unset preset is an error. The count
  // functions return 0 then, which lets callers tell beforehand.
  if (Brush->PresetColors.empty()) return GenericError;
  if (Count < int32_t(Brush->PresetColors.size())) return InsufficientBuffer;
  std::copy(Brush->PresetColors.begin(), Brush->PresetColors.end(), C);
  std::copy(Brush->PresetPositions.begin(), Brush->PresetPositions.end(), P);
  return Ok;
}
} // namespace

Status GdipGetLineBlendCount(TNativeBrush* Brush, int32_t* Count) {
  if (!Is(Brush, BrushTypeLinearGradient) || !Count) return InvalidParameter;
  *Count = std::max<int32_t>(1, int32_t(Brush->BlendFactors.size()));
  return Ok;
}
Status GdipSetLineBlend(TNativeBrush* Brush, const float* F, const float* P, int32_t Count) {
  return SetBlend(Brush, BrushTypeLinearGradient, F, P, Count);
}
Status GdipGetLineBlend(TNativeBrush* Brush, float* F, float* P, int32_t Count) {
  return GetBlend(Brush, BrushTypeLinearGradient, F, P, Count);
}
Status GdipGetLinePresetBlendCount(TNativeBrush* Brush, int32_t* Count) {
  if (!Is(Brush, BrushTypeLinearGradient) || !Count) return InvalidParameter;
  *Count = int32_t(Brush->PresetColors.size());
  return Ok;
}
Status GdipSetLinePresetBlend(TNativeBrush* Brush, const uint32_t* C, const float* P,
                              int32_t Count) {
  return SetPreset(Brush, BrushTypeLinearGradient, C, P, Count);
}
Status GdipGetLinePresetBlend(TNativeBrush* Brush, uint32_t* C, float* P, int32_t Count) {
  return GetPreset(Brush, BrushTypeLinearGradient, C, P, Count);
}
Status GdipSetLineSigmaBlend(TNativeBrush* Brush, float Focus, float Scale) {
  // Focus is a position along the gradient and Scale the peak factor, both limited to 0 to 1. The
  // last argument of ShapeBlend picks the bell curve; GdipSetLineLinearBlend passes false for the
  // triangle.
  if (!Is(Brush, BrushTypeLinearGradient) || Focus < 0 || Focus > 1 || Scale < 0 || Scale > 1)
    return InvalidParameter;
  ShapeBlend(*Brush, Focus, Scale, true);
  return Ok;
}
Status GdipSetLineLinearBlend(TNativeBrush* Brush, float Focus, float Scale) {
  if (!Is(Brush, BrushTypeLinearGradient) || Focus < 0 || Focus > 1 || Scale < 0 || Scale > 1)
    return InvalidParameter;
  ShapeBlend(*Brush, Focus, Scale, false);
  return Ok;
}
Status GdipSetLineWrapMode(TNativeBrush* Brush, WrapMode Wrap) {
  // Here >= excludes WrapModeClamp, in keeping with the rule at creation.
  if (!Is(Brush, BrushTypeLinearGradient) || Wrap < WrapModeTile || Wrap >= WrapModeClamp)
    return InvalidParameter;
  Brush->Wrap = Wrap;
  return Ok;
}
Status GdipGetLineWrapMode(TNativeBrush* Brush, WrapMode* Wrap) {
  if (!Is(Brush, BrushTypeLinearGradient) || !Wrap) return InvalidParameter;
  *Wrap = Brush->Wrap;
  return Ok;
}

Status GdipCreatePathGradient(const TkvGPointF* Points, int32_t Count, WrapMode Wrap,
                              TNativeBrush** Brush) {
  if (!Points || Count < 2) return InvalidParameter;
  // The points become a closed polygon in a temporary path. The brush stores its own copy as
  // Boundary, so the path may go out of scope on return.
  TNativePath P;
  GdipAddPathLine2(&P, Points, Count);
  GdipClosePathFigure(&P);
  Status S = GdipCreatePathGradientFromPath(&P, Brush);
  // GdipCreatePathGradientFromPath sets clamping, so the caller's mode has to be applied
  // afterwards, and only once *Brush exists.
  if (S == Ok) (*Brush)->Wrap = Wrap;
  return S;
}

Status GdipCreatePathGradientFromPath(const TNativePath* Path, TNativeBrush** Brush) {
  if (!Path || Path->Points.size() < 2) return InvalidParameter;
  TNativeBrush B;
  B.Type = BrushTypePathGradient;
  B.Boundary = *Path;
  B.Wrap = WrapModeClamp;
  // The centre of an ellipse path is the centre of its box; otherwise the mean of the points.
  TkvGRectF R;
  GdipGetPathWorldBounds(&B.Boundary, &R, nullptr, nullptr);
  // Four cubic curves take 1 + 4 * 3 = 13 points, and that count alone selects the box centre. The
  // mean would be off, since the closing point repeats the start: a circle of radius 10 around the
  // origin that starts at (10, 0) would get 10 / 13, about 0.77, as its X.
  B.Center = Path->Points.size() == 13 ? TkvGPointF{R.X + R.Width / 2, R.Y + R.Height / 2}
                                       : Centroid(*Path);
  B.Rect = R;
  // Starts with a single opaque white surround colour, so the surround count of a new brush is 1.
  B.Surround = {0xFFFFFFFF};
  return CreateObj(Brush, std::move(B));
}

Status GdipGetPathGradientCenterColor(TNativeBrush* Brush, uint32_t* Color) {
  if (!Is(Brush, BrushTypePathGradient) || !Color) return InvalidParameter;
  *Color = Brush->CenterColor;
  return Ok;
}
Status GdipSetPathGradientCenterColor(TNativeBrush* Brush, uint32_t Color) {
  if (!Is(Brush, BrushTypePathGradient)) return InvalidParameter;
  Brush->CenterColor = Color;
  return Ok;
}
Status GdipGetPathGradientPointCount(TNativeBrush* Brush, int32_t* Count) {
  if (!Is(Brush, BrushTypePathGradient) || !Count) return InvalidParameter;
  *Count = int32_t(Brush->Boundary.Points.size());
  return Ok;
}
Status GdipGetPathGradientSurroundColorCount(TNativeBrush* Brush, int32_t* Count) {
  if (!Is(Brush, BrushTypePathGradient) || !Count) return InvalidParameter;
  *Count = int32_t(Brush->Surround.size());
  return Ok;
}
Status GdipSetPathGradientSurroundColorsWithCount(TNativeBrush* Brush, const uint32_t* Colors,
                                                  int32_t* Count) {
  // There may be no more colours than boundary points. Count is a pointer but is only read here;
  // the shortened number is visible through GdipGetPathGradientSurroundColorCount.
  if (!Is(Brush, BrushTypePathGradient) || !Colors || !Count || *Count < 1 ||
      *Count > int32_t(Brush->Boundary.Points.size()))
    return InvalidParameter;
  // Red, blue, blue, blue is kept as red, blue, while red, blue, red stays as it is. At least one
  // colour remains.
  Brush->Surround.assign(Colors, Colors + *Count);
  // Trailing repeats of one colour count as one.
  while (Brush->Surround.size() > 1 &&
         Brush->Surround.back() == Brush->Surround[Brush->Surround.size() - 2])
    Brush->Surround.pop_back();
  return Ok;
}
Status GdipGetPathGradientSurroundColorsWithCount(TNativeBrush* Brush, uint32_t* Colors,
                                                  int32_t* Count) {
  if (!Is(Brush, BrushTypePathGradient) || !Colors || !Count) return InvalidParameter;
  // Count goes in as the capacity of Colors and comes back as the number written; when the buffer
  // is too small it is left as it was.
  if (*Count < int32_t(Brush->Surround.size())) return InsufficientBuffer;
  std::copy(Brush->Surround.begin(), Brush->Surround.end(), Colors);
  *Count = int32_t(Brush->Surround.size());
  return Ok;
}
Status GdipGetPathGradientPath(TNativeBrush* Brush, TNativePath* Path) {
  if (!Is(Brush, BrushTypePathGradient) || !Path) return InvalidParameter;
  *Path = Brush->Boundary;
  return Ok;
}
// A new boundary keeps the colours, the centre colour and the blend; the centre point and the
// bounds follow the new figure.
Status GdipSetPathGradientPath(TNativeBrush* Brush, const TNativePath* Path) {
  if (!Is(Brush, BrushTypePathGradient) || !Path || Path->Points.size() < 2)
    return InvalidParameter;
  // A temporary brush is built so that the centre and bounds follow the same rules as at creation.
  // If that fails, the existing brush has not been touched.
  TNativeBrush* Fresh = nullptr;
  if (Status S = GdipCreatePathGradientFromPath(Path, &Fresh); S != Ok) return S;
  Brush->Boundary = Fresh->Boundary;
  Brush->Center = Fresh->Center;
  Brush->Rect = Fresh->Rect;
  // Keeps the rule that there are no more surround colours than points: five colours on a new
  // three-point figure are cut to the first three.
  if (Brush->Surround.size() > Brush->Boundary.Points.size())
    Brush->Surround.resize(Brush->Boundary.Points.size());
  delete Fresh;
  return Ok;
}
Status GdipGetPathGradientCenterPoint(TNativeBrush* Brush, TkvGPointF* Point) {
  if (!Is(Brush, BrushTypePathGradient) || !Point) return InvalidParameter;
  *Point = Brush->Center;
  return Ok;
}
Status GdipSetPathGradientCenterPoint(TNativeBrush* Brush, const TkvGPointF* Point) {
  if (!Is(Brush, BrushTypePathGradient) || !Point) return InvalidParameter;
  // Any point is accepted, inside the boundary or not. It holds until GdipSetPathGradientPath
  // computes a new centre.
  Brush->Center = *Point;
  return Ok;
}
Status GdipGetPathGradientRect(TNativeBrush* Brush, TkvGRectF* Rect) {
  if (!Is(Brush, BrushTypePathGradient) || !Rect) return InvalidParameter;
  *Rect = Brush->Rect;
  return Ok;
}
Status GdipSetPathGradientGammaCorrection(TNativeBrush* Brush, int32_t Use) {
  if (!Is(Brush, BrushTypePathGradient)) return InvalidParameter;
  Brush->Gamma = Use != 0;
  return Ok;
}
Status GdipGetPathGradientGammaCorrection(TNativeBrush* Brush, int32_t* Use) {
  if (!Is(Brush, BrushTypePathGradient) || !Use) return InvalidParameter;
  *Use = Brush->Gamma;
  return Ok;
}
Status GdipGetPathGradientBlendCount(TNativeBrush* Brush, int32_t* Count) {
  // Follows the same convention as the linear gradient: 1 for an unset blend, matching the default
  // entry from GetBlend.
  if (!Is(Brush, BrushTypePathGradient) || !Count) return InvalidParameter;
  *Count = std::max<int32_t>(1, int32_t(Brush->BlendFactors.size()));
  return Ok;
}
Status GdipGetPathGradientBlend(TNativeBrush* Brush, float* F, float* P, int32_t Count) {
  return GetBlend(Brush, BrushTypePathGradient, F, P, Count);
}
Status GdipSetPathGradientBlend(TNativeBrush* Brush, const float* F, const float* P,
                                int32_t Count) {
  return SetBlend(Brush, BrushTypePathGradient, F, P, Count);
}
Status GdipGetPathGradientPresetBlendCount(TNativeBrush* Brush, int32_t* Count) {
  if (!Is(Brush, BrushTypePathGradient) || !Count) return InvalidParameter;
  *Count = int32_t(Brush->PresetColors.size());
  return Ok;
}
Status GdipSetPathGradientPresetBlend(TNativeBrush* Brush, const uint32_t* C, const float* P,
                                      int32_t Count) {
  return SetPreset(Brush, BrushTypePathGradient, C, P, Count);
}
Status GdipGetPathGradientPresetBlend(TNativeBrush* Brush, uint32_t* C, float* P, int32_t Count) {
  return GetPreset(Brush, BrushTypePathGradient, C, P, Count);
}
Status GdipSetPathGradientSigmaBlend(TNativeBrush* Brush, float Focus, float Scale) {
  // Uses the same limits and the same ShapeBlend curve as the linear gradient, so any preset
  // colours are cleared here too.
  if (!Is(Brush, BrushTypePathGradient) || Focus < 0 || Focus > 1 || Scale < 0 || Scale > 1)
    return InvalidParameter;
  ShapeBlend(*Brush, Focus, Scale, true);
  return Ok;
}
Status GdipSetPathGradientLinearBlend(TNativeBrush* Brush, float Focus, float Scale) {
  if (!Is(Brush, BrushTypePathGradient) || Focus < 0 || Focus > 1 || Scale < 0 || Scale > 1)
    return InvalidParameter;
  ShapeBlend(*Brush, Focus, Scale, false);
  return Ok;
}
Status GdipGetPathGradientFocusScales(TNativeBrush* Brush, float* X, float* Y) {
  if (!Is(Brush, BrushTypePathGradient) || !X || !Y) return InvalidParameter;
  *X = Brush->FocusX;
  *Y = Brush->FocusY;
  return Ok;
}
Status GdipSetPathGradientFocusScales(TNativeBrush* Brush, float X, float Y) {
  if (!Is(Brush, BrushTypePathGradient)) return InvalidParameter;
  // Out-of-range scales are clamped instead of refused, so 1.5 is stored as 1 and -0.2 as 0, and
  // the call still returns Ok.
  Brush->FocusX = std::clamp(X, 0.0f, 1.0f);
  Brush->FocusY = std::clamp(Y, 0.0f, 1.0f);
  return Ok;
}
Status GdipGetPathGradientWrapMode(TNativeBrush* Brush, WrapMode* Wrap) {
  if (!Is(Brush, BrushTypePathGradient) || !Wrap) return InvalidParameter;
  *Wrap = Brush->Wrap;
  return Ok;
}
Status GdipSetPathGradientWrapMode(TNativeBrush* Brush, WrapMode Wrap) {
  // A path gradient may clamp, and does so by default when built from a path, so the upper limit
  // is inclusive here.
  if (!Is(Brush, BrushTypePathGradient) || Wrap < WrapModeTile || Wrap > WrapModeClamp)
    return InvalidParameter;
  Brush->Wrap = Wrap;
  return Ok;
}

Status GdipSetBrushTransform(TNativeBrush* Brush, const TNativeMatrix* Matrix) {
  if (!IsTransformable(Brush) || !Matrix) return InvalidParameter;
  TAffine Inv;
  // The inverse serves only as a test and is then dropped. A matrix that cannot be inverted, such
  // as one scaling X by 0, is refused and the previous transform stays.
  if (!Invert(ToAffine(*Matrix), Inv)) return InvalidParameter;
  Brush->Transform = *Matrix;
  return Ok;
}
Status GdipGetBrushTransform(TNativeBrush* Brush, TNativeMatrix* Matrix) {
  if (!IsTransformable(Brush) || !Matrix) return InvalidParameter;
  *Matrix = Brush->Transform;
  return Ok;
}
Status GdipResetBrushTransform(TNativeBrush* Brush) {
  if (!IsTransformable(Brush)) return InvalidParameter;
  Brush->Transform = {};
  return Ok;
}
Status GdipMultiplyBrushTransform(TNativeBrush* Brush, const TNativeMatrix* Matrix, MatrixOrder O) {
  if (!IsTransformable(Brush) || !Matrix) return InvalidParameter;
  // Order combines the matrix with the current transform according to O, and its status is passed
  // on. The translate, scale and rotate functions below differ only in the matrix they build.
  return Order(Brush->Transform, ToAffine(*Matrix), O);
}
Status GdipTranslateBrushTransform(TNativeBrush* Brush, float Dx, float Dy, MatrixOrder O) {
  if (!IsTransformable(Brush)) return InvalidParameter;
  // The first four values are the identity and the offset sits in the last two, the same layout
  // that Rotation returns.
  return Order(Brush->Transform, {1, 0, 0, 1, Dx, Dy}, O);
}
Status GdipScaleBrushTransform(TNativeBrush* Brush, float Sx, float Sy, MatrixOrder O) {
  if (!IsTransformable(Brush)) return InvalidParameter;
  return Order(Brush->Transform, {Sx, 0, 0, Sy, 0, 0}, O);
}
Status GdipRotateBrushTransform(TNativeBrush* Brush, float Angle, MatrixOrder O) {
  if (!IsTransformable(Brush)) return InvalidParameter;
  // Angle is in degrees; Rotation converts it and keeps quarter turns exact.
  return Order(Brush->Transform, Rotation(Angle), O);
}
