/*
 * Implements brushes, custom line caps and pens as thin owners of native GDI+ handles.
 * Constructors create the handle and store the outcome as the object's status, and destructors
 * delete the handle if there is one. Most methods make a single flat API call and pass its result
 * to SetStatus, so a getter that returns a plain value starts from a preset fallback, and its
 * caller must look at the status to know whether the value is real. Handles of matrices, paths,
 * images and other brushes are borrowed from their wrappers for the length of a call.
 */
#include "fonts/GDIPLUSPenBrush.h"

#include "fonts/GDIPLUSImage.h"

#include <algorithm>
#include <vector>

// --- Brushes ---

TkvGDIPlusBrush::TkvGDIPlusBrush() {
  // A plain brush makes no native brush, so it starts in a failed state. The concrete brushes
  // start from the base constructor that takes a status, pass Ok, and then store the result of
  // their own creation call.
  FStatusOfFunction = NotImplemented;
}
// The one place where brushes of every kind are deleted; the derived classes only fill
// NativeBrush. The test covers a brush whose creation failed.
TkvGDIPlusBrush::~TkvGDIPlusBrush() {
  if (NativeBrush) GdipDeleteBrush(NativeBrush);
}
// The copy is always a plain TkvGDIPlusBrush object, even when made from a derived brush: the
// native handle keeps its kind, but the derived methods are not available on the result. An object
// also comes back after a failure, so check its status and not the pointer.
std::unique_ptr<TkvGDIPlusBrush> TkvGDIPlusBrush::Clone() {
  TNativeBrush* Copy = nullptr;
  SetStatus(GdipCloneBrush(NativeBrush, &Copy));
  return std::unique_ptr<TkvGDIPlusBrush>(new TkvGDIPlusBrush(Copy, FStatusOfFunction));
}
BrushType TkvGDIPlusBrush::GetType() {
  // The preset -1 matches no brush type, so a failed query cannot be mistaken for a solid brush,
  // whose type is 0.
  BrushType T = BrushType(-1);
  SetStatus(GdipGetBrushType(NativeBrush, &T));
  return T;
}

TkvGDIPlusSolidBrush::TkvGDIPlusSolidBrush(uint32_t Color) : TkvGDIPlusBrush(Ok) {
  // Creation writes the status directly, as there is no earlier result to consider in a new
  // object.
  FStatusOfFunction = GdipCreateSolidFill(Color, &NativeBrush);
}
Status TkvGDIPlusSolidBrush::GetColor(uint32_t& Color) {
  SetStatus(GdipGetSolidFillColor(NativeBrush, &Color));
  return FStatusOfFunction;
}
Status TkvGDIPlusSolidBrush::SetColor(uint32_t Color) {
  return SetStatus(GdipSetSolidFillColor(NativeBrush, Color));
}

TkvGDIPlusHatchBrush::TkvGDIPlusHatchBrush(HatchStyle AHatchStyle, uint32_t ForeColor,
                                           uint32_t BackColor)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction = GdipCreateHatchBrush(AHatchStyle, ForeColor, BackColor, &NativeBrush);
}
HatchStyle TkvGDIPlusHatchBrush::GetHatchStyle() {
  // A failed query returns this preset, which is also a real style. Only the status tells the two
  // apart.
  HatchStyle S = HatchStyleHorizontal;
  SetStatus(GdipGetHatchStyle(NativeBrush, &S));
  return S;
}
Status TkvGDIPlusHatchBrush::GetForegroundColor(uint32_t& Color) {
  return SetStatus(GdipGetHatchForegroundColor(NativeBrush, &Color));
}
Status TkvGDIPlusHatchBrush::GetBackgroundColor(uint32_t& Color) {
  return SetStatus(GdipGetHatchBackgroundColor(NativeBrush, &Color));
}

TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction = GdipCreateTexture(Image.NativeImage, AWrapMode, &NativeBrush);
}
// R selects the part of the image that is repeated as the tile, in the image's own coordinates,
// not the area to be painted.
TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode,
                                               const TkvGRectF& R)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction =
      GdipCreateTexture2(Image.NativeImage, AWrapMode, R.X, R.Y, R.Width, R.Height, &NativeBrush);
}
// Texture, linear gradient and path gradient brushes share the same native transform calls, so a
// change in how those calls treat a brush affects all three wrappers.
Status TkvGDIPlusTextureBrush::SetTransform(const TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipSetBrushTransform(NativeBrush, AMatrix.NativeMatrix));
}
Status TkvGDIPlusTextureBrush::ResetTransform() {
  return SetStatus(GdipResetBrushTransform(NativeBrush));
}
Status TkvGDIPlusTextureBrush::TranslateTransform(float Dx, float Dy, MatrixOrder Order) {
  return SetStatus(GdipTranslateBrushTransform(NativeBrush, Dx, Dy, Order));
}
Status TkvGDIPlusTextureBrush::ScaleTransform(float Sx, float Sy, MatrixOrder Order) {
  return SetStatus(GdipScaleBrushTransform(NativeBrush, Sx, Sy, Order));
}
Status TkvGDIPlusTextureBrush::SetWrapMode(WrapMode AWrapMode) {
  return SetStatus(GdipSetTextureWrapMode(NativeBrush, AWrapMode));
}
WrapMode TkvGDIPlusTextureBrush::GetWrapMode() {
  WrapMode W = WrapModeTile;
  SetStatus(GdipGetTextureWrapMode(NativeBrush, &W));
  return W;
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusTextureBrush::GetImage() {
  // Starts as null so that FromNative gets a defined handle even if the call fails before writing
  // one. The status goes along with it.
  TNativeImage* I = nullptr;
  SetStatus(GdipGetTextureImage(NativeBrush, &I));
  return TkvGDIPlusImage::FromNative(I, FStatusOfFunction);
}

TkvGDIPlusLinearGradientBrush::TkvGDIPlusLinearGradientBrush(const TkvGPointF& P1,
                                                             const TkvGPointF& P2, uint32_t C1,
                                                             uint32_t C2)
    : TkvGDIPlusBrush(Ok) {
  // The colour runs from C1 at P1 to C2 at P2. Tiling repeats the gradient beyond these points
  // until SetWrapMode changes it.
  FStatusOfFunction = GdipCreateLineBrush(&P1, &P2, C1, C2, WrapModeTile, &NativeBrush);
}
// Delegates to the float constructor, so the native call and its status are handled in one place
// for both point types.
TkvGDIPlusLinearGradientBrush::TkvGDIPlusLinearGradientBrush(const TkvGPoint& P1,
                                                             const TkvGPoint& P2, uint32_t C1,
                                                             uint32_t C2)
    : TkvGDIPlusLinearGradientBrush(GPointToGPointF(P1), GPointToGPointF(P2), C1, C2) {}
TkvGDIPlusLinearGradientBrush::TkvGDIPlusLinearGradientBrush(const TkvGRectF& Rect, uint32_t C1,
                                                             uint32_t C2, LinearGradientMode Mode)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction = GdipCreateLineBrushFromRect(&Rect, C1, C2, Mode, WrapModeTile, &NativeBrush);
}
// Angle is in degrees, clockwise from the x axis. With IsAngleScalable the angle is adapted to the
// proportions of the rectangle, so the slant follows its shape when it is not square.
TkvGDIPlusLinearGradientBrush::TkvGDIPlusLinearGradientBrush(const TkvGRectF& Rect, uint32_t C1,
                                                             uint32_t C2, float Angle,
                                                             bool IsAngleScalable)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction = GdipCreateLineBrushFromRectWithAngle(&Rect, C1, C2, Angle, IsAngleScalable,
                                                           WrapModeTile, &NativeBrush);
}
TkvGDIPlusLinearGradientBrush::TkvGDIPlusLinearGradientBrush(const TkvGRect& R, uint32_t C1,
                                                             uint32_t C2, float Angle,
                                                             bool IsAngleScalable)
    : TkvGDIPlusLinearGradientBrush(
          TkvGRectF{float(R.X), float(R.Y), float(R.Width), float(R.Height)}, C1, C2, Angle,
          IsAngleScalable) {}
Status TkvGDIPlusLinearGradientBrush::SetLinearColors(uint32_t C1, uint32_t C2) {
  return SetStatus(GdipSetLineColors(NativeBrush, C1, C2));
}
Status TkvGDIPlusLinearGradientBrush::GetLinearColors(uint32_t& C1, uint32_t& C2) {
  // The native call writes both colours into one array. They are copied out only on success, so C1
  // and C2 keep the caller's values after a failure.
  uint32_t C[2] = {0, 0};
  SetStatus(GdipGetLineColors(NativeBrush, C));
  if (FStatusOfFunction == Ok) C1 = C[0], C2 = C[1];
  return FStatusOfFunction;
}
Status TkvGDIPlusLinearGradientBrush::GetRectangle(TkvGRectF& Rect) {
  return SetStatus(GdipGetLineRect(NativeBrush, &Rect));
}
Status TkvGDIPlusLinearGradientBrush::SetGammaCorrection(bool Use) {
  return SetStatus(GdipSetLineGammaCorrection(NativeBrush, Use));
}
// Gives the length that both arrays for GetBlend must have. Zero can also mean that the query
// failed.
int32_t TkvGDIPlusLinearGradientBrush::GetBlendCount() {
  int32_t N = 0;
  SetStatus(GdipGetLineBlendCount(NativeBrush, &N));
  return N;
}
// F and P run in parallel: F[i] is the share of the end colour at position P[i], with positions
// going from 0 to 1. The factors {0, 1, 0} at {0, 0.5, 1} give the start colour at both ends and
// the end colour in the middle.
Status TkvGDIPlusLinearGradientBrush::SetBlend(const float* F, const float* P, int32_t Count) {
  return SetStatus(GdipSetLineBlend(NativeBrush, F, P, Count));
}
Status TkvGDIPlusLinearGradientBrush::GetBlend(float* F, float* P, int32_t Count) {
  // Refused before the native call, but still passed through SetStatus, so the kept status agrees
  // with the returned one.
  if (Count <= 0 || !F || !P) return SetStatus(InvalidParameter);
  return SetStatus(GdipGetLineBlend(NativeBrush, F, P, Count));
}
// What the class calls interpolation colours is the preset blend of the flat API: a list of
// colours with positions, used in place of the two end colours and their blend factors.
int32_t TkvGDIPlusLinearGradientBrush::GetInterpolationColorCount() {
  int32_t N = 0;
  SetStatus(GdipGetLinePresetBlendCount(NativeBrush, &N));
  return N;
}
Status TkvGDIPlusLinearGradientBrush::SetInterpolationColors(const uint32_t* C, const float* P,
                                                             int32_t Count) {
  if (Count <= 0) return SetStatus(InvalidParameter);
  return SetStatus(GdipSetLinePresetBlend(NativeBrush, C, P, Count));
}
Status TkvGDIPlusLinearGradientBrush::GetInterpolationColors(uint32_t* C, float* P, int32_t Count) {
  if (Count <= 0) return SetStatus(InvalidParameter);
  return SetStatus(GdipGetLinePresetBlend(NativeBrush, C, P, Count));
}
// Focus is the position, from 0 to 1, where the end colour is strongest, and Scale says how strong
// it gets there. With Focus 0.5 the colour rises to the middle and falls off again along a bell
// curve; the triangular form below does the same in straight lines.
Status TkvGDIPlusLinearGradientBrush::SetBlendBellShape(float Focus, float Scale) {
  return SetStatus(GdipSetLineSigmaBlend(NativeBrush, Focus, Scale));
}
Status TkvGDIPlusLinearGradientBrush::SetBlendTriangularShape(float Focus, float Scale) {
  return SetStatus(GdipSetLineLinearBlend(NativeBrush, Focus, Scale));
}
Status TkvGDIPlusLinearGradientBrush::SetTransform(const TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipSetBrushTransform(NativeBrush, AMatrix.NativeMatrix));
}
// Fills the matrix that the caller already has. Its handle is not replaced, so AMatrix must have
// been constructed successfully beforehand.
Status TkvGDIPlusLinearGradientBrush::GetTransform(TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipGetBrushTransform(NativeBrush, AMatrix.NativeMatrix));
}
Status TkvGDIPlusLinearGradientBrush::ResetTransform() {
  return SetStatus(GdipResetBrushTransform(NativeBrush));
}
Status TkvGDIPlusLinearGradientBrush::MultiplyTransform(const TkvGDIPlusMatrix& AMatrix,
                                                        MatrixOrder Order) {
  return SetStatus(GdipMultiplyBrushTransform(NativeBrush, AMatrix.NativeMatrix, Order));
}
Status TkvGDIPlusLinearGradientBrush::TranslateTransform(float Dx, float Dy, MatrixOrder Order) {
  return SetStatus(GdipTranslateBrushTransform(NativeBrush, Dx, Dy, Order));
}
Status TkvGDIPlusLinearGradientBrush::ScaleTransform(float Sx, float Sy, MatrixOrder Order) {
  return SetStatus(GdipScaleBrushTransform(NativeBrush, Sx, Sy, Order));
}
Status TkvGDIPlusLinearGradientBrush::RotateTransform(float Angle, MatrixOrder Order) {
  return SetStatus(GdipRotateBrushTransform(NativeBrush, Angle, Order));
}
Status TkvGDIPlusLinearGradientBrush::SetWrapMode(WrapMode AWrapMode) {
  return SetStatus(GdipSetLineWrapMode(NativeBrush, AWrapMode));
}
WrapMode TkvGDIPlusLinearGradientBrush::GetWrapMode() {
  // Same mode as the constructors set, so a failed query looks like an unchanged brush unless the
  // status is read.
  WrapMode W = WrapModeTile;
  SetStatus(GdipGetLineWrapMode(NativeBrush, &W));
  return W;
}

// The points are the corners of the boundary polygon; the colour runs from this edge to the centre
// point.
TkvGDIPlusPathGradientBrush::TkvGDIPlusPathGradientBrush(const TkvGPointF* Points, int32_t Count,
                                                         WrapMode AWrapMode)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction = GdipCreatePathGradient(Points, Count, AWrapMode, &NativeBrush);
}
TkvGDIPlusPathGradientBrush::TkvGDIPlusPathGradientBrush(const TkvGDIPlusGraphicsPath& Path)
    : TkvGDIPlusBrush(Ok) {
  FStatusOfFunction = GdipCreatePathGradientFromPath(Path.NativePath, &NativeBrush);
}
Status TkvGDIPlusPathGradientBrush::GetCenterColor(uint32_t& Color) {
  SetStatus(GdipGetPathGradientCenterColor(NativeBrush, &Color));
  return FStatusOfFunction;
}
Status TkvGDIPlusPathGradientBrush::SetCenterColor(uint32_t Color) {
  SetStatus(GdipSetPathGradientCenterColor(NativeBrush, Color));
  return FStatusOfFunction;
}
int32_t TkvGDIPlusPathGradientBrush::GetPointCount() {
  int32_t N = 0;
  SetStatus(GdipGetPathGradientPointCount(NativeBrush, &N));
  return N;
}
// Counts the colours in use along the boundary, which may be fewer than the points reported by
// GetPointCount.
int32_t TkvGDIPlusPathGradientBrush::GetSurroundColorCount() {
  int32_t N = 0;
  SetStatus(GdipGetPathGradientSurroundColorCount(NativeBrush, &N));
  return N;
}
// Count is both input and output: the number of colours offered, then on success the number the
// native call reports. The boundary cannot take more colours than it has points, so 5 colours for
// a polygon of 4 are refused with InvalidParameter and Count stays 5.
Status TkvGDIPlusPathGradientBrush::SetSurroundColors(const uint32_t* Colors, int32_t& Count) {
  if (!Colors) return SetStatus(InvalidParameter);
  // A failed query gives 0 here, which the P < 1 test below turns into InvalidParameter.
  int32_t P = GetPointCount();
  if (P < Count || P < 1) return SetStatus(InvalidParameter);
  int32_t Local = Count;
  SetStatus(GdipSetPathGradientSurroundColorsWithCount(NativeBrush, Colors, &Local));
  if (FStatusOfFunction == Ok) Count = Local;
  return FStatusOfFunction;
}
// On entry Count is the capacity of Colors, on success the number of entries reported. With 4
// colours set, a capacity of 8 is enough and the native call is told 4, while a capacity of 3 ends
// in InsufficientBuffer before anything is written.
Status TkvGDIPlusPathGradientBrush::GetSurroundColors(uint32_t* Colors, int32_t& Count) {
  if (!Colors) return SetStatus(InvalidParameter);
  int32_t C = 0;
  SetStatus(GdipGetPathGradientSurroundColorCount(NativeBrush, &C));
  if (FStatusOfFunction != Ok) return FStatusOfFunction;
  if (Count < C || C < 1) return SetStatus(InsufficientBuffer);
  // The native call gets the actual number and not the caller's capacity. Count is touched only on
  // success.
  int32_t Local = C;
  SetStatus(GdipGetPathGradientSurroundColorsWithCount(NativeBrush, Colors, &Local));
  if (FStatusOfFunction == Ok) Count = Local;
  return FStatusOfFunction;
}
Status TkvGDIPlusPathGradientBrush::GetCenterPoint(TkvGPointF& Point) {
  return SetStatus(GdipGetPathGradientCenterPoint(NativeBrush, &Point));
}
Status TkvGDIPlusPathGradientBrush::SetCenterPoint(const TkvGPointF& Point) {
  return SetStatus(GdipSetPathGradientCenterPoint(NativeBrush, &Point));
}
Status TkvGDIPlusPathGradientBrush::GetRectangle(TkvGRectF& Rect) {
  return SetStatus(GdipGetPathGradientRect(NativeBrush, &Rect));
}
Status TkvGDIPlusPathGradientBrush::SetBlend(const float* F, const float* P, int32_t Count) {
  return SetStatus(GdipSetPathGradientBlend(NativeBrush, F, P, Count));
}
Status TkvGDIPlusPathGradientBrush::SetInterpolationColors(const uint32_t* C, const float* P,
                                                           int32_t Count) {
  if (Count <= 0 || !C) return SetStatus(InvalidParameter);
  return SetStatus(GdipSetPathGradientPresetBlend(NativeBrush, C, P, Count));
}
Status TkvGDIPlusPathGradientBrush::GetInterpolationColors(uint32_t* C, float* P, int32_t Count) {
  // This test must come before the vector is made: converted to size_t, a negative Count would
  // become a huge size.
  if (Count <= 0 || !C) return SetStatus(InvalidParameter);
  std::vector<uint32_t> Tmp(static_cast<size_t>(Count));
  Status S = GdipGetPathGradientPresetBlend(NativeBrush, Tmp.data(), P, Count);
  // The colours go through a temporary so that C keeps its old content when the call fails. P is
  // filled by the native call directly.
  if (S == Ok) std::copy(Tmp.begin(), Tmp.end(), C);
  return SetStatus(S);
}
Status TkvGDIPlusPathGradientBrush::SetBlendBellShape(float Focus, float Scale) {
  return SetStatus(GdipSetPathGradientSigmaBlend(NativeBrush, Focus, Scale));
}
Status TkvGDIPlusPathGradientBrush::SetBlendTriangularShape(float Focus, float Scale) {
  return SetStatus(GdipSetPathGradientLinearBlend(NativeBrush, Focus, Scale));
}
Status TkvGDIPlusPathGradientBrush::SetTransform(const TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipSetBrushTransform(NativeBrush, AMatrix.NativeMatrix));
}
Status TkvGDIPlusPathGradientBrush::RotateTransform(float Angle, MatrixOrder Order) {
  return SetStatus(GdipRotateBrushTransform(NativeBrush, Angle, Order));
}
// The scales describe an inner shape that is filled wholly with the centre colour, as a fraction
// of the boundary. With 0.5 for both, the fading starts halfway out; with 0 it starts at the
// centre point.
Status TkvGDIPlusPathGradientBrush::GetFocusScales(float& X, float& Y) {
  return SetStatus(GdipGetPathGradientFocusScales(NativeBrush, &X, &Y));
}
Status TkvGDIPlusPathGradientBrush::SetFocusScales(float X, float Y) {
  return SetStatus(GdipSetPathGradientFocusScales(NativeBrush, X, Y));
}
WrapMode TkvGDIPlusPathGradientBrush::GetWrapMode() {
  // The fallback is clamp here, unlike the tile used by the other gradient brush.
  WrapMode W = WrapModeClamp;
  SetStatus(GdipGetPathGradientWrapMode(NativeBrush, &W));
  return W;
}
Status TkvGDIPlusPathGradientBrush::SetWrapMode(WrapMode AWrapMode) {
  return SetStatus(GdipSetPathGradientWrapMode(NativeBrush, AWrapMode));
}

// --- Custom line caps ---

TkvGDIPlusCustomLineCap::TkvGDIPlusCustomLineCap(const TkvGDIPlusGraphicsPath* FillPath,
                                                 const TkvGDIPlusGraphicsPath* StrokePath,
                                                 int32_t BaseCap, float BaseInset) {
  // Either path may be null and is then passed on as a null handle, which lets a cap be described
  // by a filled shape or by a stroked one alone.
  FStatusOfFunction = GdipCreateCustomLineCap(FillPath ? FillPath->NativePath : nullptr,
                                              StrokePath ? StrokePath->NativePath : nullptr,
                                              BaseCap, BaseInset, &NativeCap);
}
TkvGDIPlusCustomLineCap::~TkvGDIPlusCustomLineCap() {
  if (NativeCap) GdipDeleteCustomLineCap(NativeCap);
}
// Unlike the clones of brushes and pens, this one returns null on failure, and a handle that was
// produced all the same is deleted first. On success the new object takes over Copy and deletes it
// in its destructor.
std::unique_ptr<TkvGDIPlusCustomLineCap> TkvGDIPlusCustomLineCap::Clone() {
  TNativeCap* Copy = nullptr;
  SetStatus(GdipCloneCustomLineCap(NativeCap, &Copy));
  if (FStatusOfFunction != Ok) {
    if (Copy) GdipDeleteCustomLineCap(Copy);
    return nullptr;
  }
  auto C = std::make_unique<TkvGDIPlusCustomLineCap>();
  C->NativeCap = Copy;
  return C;
}
Status TkvGDIPlusCustomLineCap::SetStrokeCaps(int32_t StartCap, int32_t EndCap) {
  return SetStatus(GdipSetCustomLineCapStrokeCaps(NativeCap, StartCap, EndCap));
}
Status TkvGDIPlusCustomLineCap::GetStrokeCaps(int32_t& StartCap, int32_t& EndCap) {
  return SetStatus(GdipGetCustomLineCapStrokeCaps(NativeCap, &StartCap, &EndCap));
}
Status TkvGDIPlusCustomLineCap::SetBaseInset(float Inset) {
  return SetStatus(GdipSetCustomLineCapBaseInset(NativeCap, Inset));
}
float TkvGDIPlusCustomLineCap::GetBaseInset() {
  float I = 0;
  SetStatus(GdipGetCustomLineCapBaseInset(NativeCap, &I));
  return I;
}

// --- Pens ---

TkvGDIPlusPen::TkvGDIPlusPen(uint32_t Color, float Width) {
  // The width is in world units, so it grows and shrinks with the transform of the graphics
  // object. At a scale of 3, a pen of width 2 draws 6 units wide.
  FStatusOfFunction = GdipCreatePen1(Color, Width, UnitWorld, &NativePen);
}
// The pen takes its fill from the brush, and GetPenType and GetBrush later report that kind.
TkvGDIPlusPen::TkvGDIPlusPen(const TkvGDIPlusBrush& Brush, float Width) {
  FStatusOfFunction = GdipCreatePen2(Brush.NativeBrush, Width, UnitWorld, &NativePen);
}
TkvGDIPlusPen::~TkvGDIPlusPen() {
  if (NativePen) GdipDeletePen(NativePen);
}
// The status of the copy is kept both here and in the new pen. The pointer is not null even after
// a failure, so test the status of the result.
std::unique_ptr<TkvGDIPlusPen> TkvGDIPlusPen::Clone() {
  TNativePen* Copy = nullptr;
  FStatusOfFunction = GdipClonePen(NativePen, &Copy);
  return std::unique_ptr<TkvGDIPlusPen>(new TkvGDIPlusPen(Copy, FStatusOfFunction));
}
Status TkvGDIPlusPen::SetWidth(float Width) {
  return SetStatus(GdipSetPenWidth(NativePen, Width));
}
float TkvGDIPlusPen::GetWidth() {
  float W = 0;
  SetStatus(GdipGetPenWidth(NativePen, &W));
  return W;
}
// DashCap shapes the ends of the dashes inside a line, while the other two shape only the ends of
// the whole line.
Status TkvGDIPlusPen::SetLineCap(int32_t StartCap, int32_t EndCap, int32_t DashCap) {
  return SetStatus(GdipSetPenLineCap197819(NativePen, StartCap, EndCap, DashCap));
}
Status TkvGDIPlusPen::SetStartCap(int32_t Cap) {
  return SetStatus(GdipSetPenStartCap(NativePen, Cap));
}
Status TkvGDIPlusPen::SetEndCap(int32_t Cap) {
  return SetStatus(GdipSetPenEndCap(NativePen, Cap));
}
int32_t TkvGDIPlusPen::GetStartCap() {
  // Zero is the flat cap, so a failed query reads like a pen with plain ends. GetEndCap behaves
  // the same way.
  int32_t C = 0;
  SetStatus(GdipGetPenStartCap(NativePen, &C));
  return C;
}
int32_t TkvGDIPlusPen::GetEndCap() {
  int32_t C = 0;
  SetStatus(GdipGetPenEndCap(NativePen, &C));
  return C;
}
Status TkvGDIPlusPen::SetLineJoin(LineJoin Join) {
  return SetStatus(GdipSetPenLineJoin(NativePen, Join));
}
LineJoin TkvGDIPlusPen::GetLineJoin() {
  LineJoin J = LineJoinMiter;
  SetStatus(GdipGetPenLineJoin(NativePen, &J));
  return J;
}
Status TkvGDIPlusPen::SetCustomStartCap(const TkvGDIPlusCustomLineCap* CustomCap) {
  // A null wrapper is passed on as a null handle, so the native call decides what that means and
  // its answer becomes the status.
  return SetStatus(GdipSetPenCustomStartCap(NativePen, CustomCap ? CustomCap->NativeCap : nullptr));
}
Status TkvGDIPlusPen::GetCustomStartCap(TkvGDIPlusCustomLineCap* CustomCap) {
  if (!CustomCap) return SetStatus(InvalidParameter);
  return SetStatus(GdipGetPenCustomStartCap(NativePen, &CustomCap->NativeCap));
}
// The limit is the ratio of miter length to pen width. Corners sharper than it allows are cut off
// instead of running out into a long spike.
Status TkvGDIPlusPen::SetMiterLimit(float MiterLimit) {
  return SetStatus(GdipSetPenMiterLimit(NativePen, MiterLimit));
}
Status TkvGDIPlusPen::SetAlignment(PenAlignment Alignment) {
  return SetStatus(GdipSetPenMode(NativePen, Alignment));
}
Status TkvGDIPlusPen::SetTransform(const TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipSetPenTransform(NativePen, AMatrix.NativeMatrix));
}
int32_t TkvGDIPlusPen::GetPenType() {
  // The preset -1 matches none of the brush types, so after a failed query GetColor refuses and
  // GetBrush takes its default branch.
  int32_t T = -1;
  SetStatus(GdipGetPenFillType(NativePen, &T));
  return T;
}
Status TkvGDIPlusPen::SetColor(uint32_t Color) {
  return SetStatus(GdipSetPenColor(NativePen, Color));
}
Status TkvGDIPlusPen::SetBrush(const TkvGDIPlusBrush& Brush) {
  return SetStatus(GdipSetPenBrushFill(NativePen, Brush.NativeBrush));
}
Status TkvGDIPlusPen::GetColor(uint32_t& Color) {
  if (GetPenType() != BrushTypeSolidColor) return WrongState;
  // Read into a local first, so that Color changes only on success.
  uint32_t Local = 0;
  SetStatus(GdipGetPenColor(NativePen, &Local));
  if (FStatusOfFunction == Ok) Color = Local;
  return FStatusOfFunction;
}
// The native call returns a bare handle without a C++ type, so the pen's type decides first which
// wrapper to build, and the handle is put in afterwards. Each type handled here needs a wrapper
// that can be built without arguments. An unknown type, or a failed type query, gives null.
std::unique_ptr<TkvGDIPlusBrush> TkvGDIPlusPen::GetBrush() {
  std::unique_ptr<TkvGDIPlusBrush> B;
  switch (GetPenType()) {
  case BrushTypeSolidColor:
    B = std::make_unique<TkvGDIPlusSolidBrush>();
    break;
  case BrushTypeHatchFill:
    B = std::make_unique<TkvGDIPlusHatchBrush>();
    break;
  case BrushTypeTextureFill:
    B = std::make_unique<TkvGDIPlusTextureBrush>();
    break;
  case BrushTypePathGradient:
    // A path gradient comes back as a plain brush: it can be cloned or handed to another pen, but
    // it lacks the path gradient methods.
    B = std::make_unique<TkvGDIPlusBrush>();
    break;
  case BrushTypeLinearGradient:
    B = std::make_unique<TkvGDIPlusLinearGradientBrush>();
    break;
  default:
    return nullptr;
  }
  TNativeBrush* N = nullptr;
  SetStatus(GdipGetPenBrushFill(NativePen, &N));
  // From here on the wrapper owns the handle and deletes it in its destructor, so the caller only
  // has to keep the returned object.
  B->NativeBrush = N;
  return B;
}
DashStyle TkvGDIPlusPen::GetDashStyle() {
  DashStyle S = DashStyleSolid;
  SetStatus(GdipGetPenDashStyle(NativePen, &S));
  return S;
}
Status TkvGDIPlusPen::SetDashStyle(DashStyle Style) {
  return SetStatus(GdipSetPenDashStyle(NativePen, Style));
}
Status TkvGDIPlusPen::SetDashOffset(float DashOffset) {
  return SetStatus(GdipSetPenDashOffset(NativePen, DashOffset));
}
// Dashes and gaps alternate, and their lengths are multiples of the pen width. The pattern {3, 1}
// on a pen of width 2 draws dashes of 6 with gaps of 2.
Status TkvGDIPlusPen::SetDashPattern(const float* DashArray, int32_t Count) {
  return SetStatus(GdipSetPenDashArray(NativePen, DashArray, Count));
}
int32_t TkvGDIPlusPen::GetDashPatternCount() {
  int32_t N = 0;
  SetStatus(GdipGetPenDashCount(NativePen, &N));
  return N;
}
// Splits the line lengthwise into parallel stripes. The values are pairs of start and end across
// the width, rising from 0 to 1, so Count must be even. For a pen of width 10, {0, 0.2, 0.8, 1}
// draws two stripes of 2 with a gap of 6 between them.
Status TkvGDIPlusPen::SetCompoundArray(const float* CompoundArray, int32_t Count) {
  return SetStatus(GdipSetPenCompoundArray(NativePen, CompoundArray, Count));
}
Status TkvGDIPlusPen::GetCompoundArray(float* CompoundArray, int32_t Count) {
  // An array without room is refused here, and the refusal is kept as the status like a native
  // failure.
  if (Count <= 0) return SetStatus(InvalidParameter);
  return SetStatus(GdipGetPenCompoundArray(NativePen, CompoundArray, Count));
}
