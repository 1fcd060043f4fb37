// The less-used forms of pens, brushes and custom line caps: integer twins, transforms and
// getters.
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"

#include <algorithm>
#include <cmath>

namespace {
// Each value is clamped before rounding so that it fits int32_t: 3e9 becomes 2000000000 instead of
// overflowing. In the default rounding mode lrint takes halves to the even neighbour, so 2.5 gives
// 2 and 3.5 gives 4. Width and height are rounded on their own, not from the far edge: X 0.4 with
// Width 10.4 ends at 10.8, yet the result is 0 and 10.
TkvGRect RoundRect(const TkvGRectF& R) {
  auto C = [](double V) { return int32_t(std::lrint(std::clamp(V, -2e9, 2e9))); };
  return {C(R.X), C(R.Y), C(R.Width), C(R.Height)};
}
// Attributes are optional: a null wrapper becomes a null native pointer instead of being
// dereferenced.
TNativeImageAttr* AttrOf(const TkvGDIPlusImageAttributes* A) {
  return A ? A->NativeImageAttr : nullptr;
}
} // namespace

// --- Texture brushes ---

TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode,
                                               const TkvGRect& R)
    : TkvGDIPlusTextureBrush(Image, AWrapMode, GRectToF(R)) {}
TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode,
                                               float DstX, float DstY, float DstWidth,
                                               float DstHeight)
    : TkvGDIPlusTextureBrush(Image, AWrapMode, TkvGRectF{DstX, DstY, DstWidth, DstHeight}) {}
// Goes through two more constructors: the four integers form a TkvGRect, whose overload converts
// it with GRectToF and calls the TkvGRectF one. A change to the TkvGRectF form therefore reaches
// this one too.
TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode,
                                               int32_t DstX, int32_t DstY, int32_t DstWidth,
                                               int32_t DstHeight)
    : TkvGDIPlusTextureBrush(Image, AWrapMode, TkvGRect{DstX, DstY, DstWidth, DstHeight}) {}
TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, const TkvGRectF& R,
                                               const TkvGDIPlusImageAttributes* Attr)
    : TkvGDIPlusBrush(Ok) {
  // The base constructor has set Ok, and this assignment replaces it with the real outcome. A
  // constructor returns nothing, so the status is how a caller learns that creation failed.
  FStatusOfFunction = GdipCreateTextureIA(Image.NativeImage, AttrOf(Attr), R.X, R.Y, R.Width,
                                          R.Height, &NativeBrush);
}
TkvGDIPlusTextureBrush::TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, const TkvGRect& R,
                                               const TkvGDIPlusImageAttributes* Attr)
    : TkvGDIPlusTextureBrush(Image, GRectToF(R), Attr) {}
// The matrix handle is passed by value, so the call fills the native matrix AMatrix already holds
// and cannot give it a new one.
Status TkvGDIPlusTextureBrush::GetTransform(TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipGetBrushTransform(NativeBrush, AMatrix.NativeMatrix));
}
Status TkvGDIPlusTextureBrush::MultiplyTransform(const TkvGDIPlusMatrix& AMatrix,
                                                 MatrixOrder Order) {
  return SetStatus(GdipMultiplyBrushTransform(NativeBrush, AMatrix.NativeMatrix, Order));
}
// Angle is in degrees, as elsewhere in GDI+, not in radians.
Status TkvGDIPlusTextureBrush::RotateTransform(float Angle, MatrixOrder Order) {
  return SetStatus(GdipRotateBrushTransform(NativeBrush, Angle, Order));
}

// --- Linear gradients ---

TkvGDIPlusLinearGradientBrush::TkvGDIPlusLinearGradientBrush(const TkvGRect& Rect, uint32_t Color1,
                                                             uint32_t Color2,
                                                             LinearGradientMode Mode)
    : TkvGDIPlusLinearGradientBrush(GRectToF(Rect), Color1, Color2, Mode) {}
// The type of F selects the float overload, so this does not call itself. Rect is written only on
// Ok; after a failure the caller's old values remain.
Status TkvGDIPlusLinearGradientBrush::GetRectangle(TkvGRect& Rect) {
  TkvGRectF F;
  Status S = GetRectangle(F);
  if (S == Ok) Rect = RoundRect(F);
  return S;
}
bool TkvGDIPlusLinearGradientBrush::GetGammaCorrection() {
  // The native call writes an integer flag, not a bool, hence the local. It starts at 0, so a call
  // that fails without writing reads as false; only the status tells that apart from correction
  // being off.
  int32_t Use = 0;
  SetStatus(GdipGetLineGammaCorrection(NativeBrush, &Use));
  return Use != 0;
}

// --- Path gradients ---

TkvGDIPlusPathGradientBrush::TkvGDIPlusPathGradientBrush(const TkvGPoint* Points, int32_t Count,
                                                         WrapMode AWrapMode)
    : TkvGDIPlusBrush(Ok) {
  // An empty result is passed as an explicit null, because data() of an empty vector need not be
  // null. Count goes along unchanged, leaving the native call to judge it. F lives only until the
  // constructor ends.
  auto F = GPointsToF(Points, Count);
  FStatusOfFunction =
      GdipCreatePathGradient(F.empty() ? nullptr : F.data(), Count, AWrapMode, &NativeBrush);
}
Status TkvGDIPlusPathGradientBrush::GetGraphicsPath(TkvGDIPlusGraphicsPath* Path) {
  // Checked first because reading Path->NativePath through a null pointer would crash. The null
  // case also goes through SetStatus, like a native failure.
  if (!Path) return SetStatus(InvalidParameter);
  return SetStatus(GdipGetPathGradientPath(NativeBrush, Path->NativePath));
}
Status TkvGDIPlusPathGradientBrush::SetGraphicsPath(const TkvGDIPlusGraphicsPath* Path) {
  if (!Path) return SetStatus(InvalidParameter);
  return SetStatus(GdipSetPathGradientPath(NativeBrush, Path->NativePath));
}
Status TkvGDIPlusPathGradientBrush::GetCenterPoint(TkvGPoint& Point) {
  TkvGPointF F;
  Status S = GetCenterPoint(F);
  if (S == Ok)
    Point = {int32_t(std::lrint(std::clamp(double(F.X), -2e9, 2e9))),
             int32_t(std::lrint(std::clamp(double(F.Y), -2e9, 2e9)))};
  return S;
}
Status TkvGDIPlusPathGradientBrush::GetRectangle(TkvGRect& Rect) {
  TkvGRectF F;
  Status S = GetRectangle(F);
  if (S == Ok) Rect = RoundRect(F);
  return S;
}
Status TkvGDIPlusPathGradientBrush::SetGammaCorrection(bool Use) {
  return SetStatus(GdipSetPathGradientGammaCorrection(NativeBrush, Use));
}
bool TkvGDIPlusPathGradientBrush::GetGammaCorrection() {
  int32_t Use = 0;
  SetStatus(GdipGetPathGradientGammaCorrection(NativeBrush, &Use));
  return Use != 0;
}
// Gives the number of entries to allocate for GetBlend. Zero can also mean that the call failed,
// so check the status before relying on it.
int32_t TkvGDIPlusPathGradientBrush::GetBlendCount() {
  int32_t N = 0;
  SetStatus(GdipGetPathGradientBlendCount(NativeBrush, &N));
  return N;
}
// F receives the factors and P the positions; each needs room for Count floats.
Status TkvGDIPlusPathGradientBrush::GetBlend(float* F, float* P, int32_t Count) {
  return SetStatus(GdipGetPathGradientBlend(NativeBrush, F, P, Count));
}
// Counts the preset colours, not the blend factors that GetBlendCount reports; it sizes the
// buffers for GetInterpolationColors.
int32_t TkvGDIPlusPathGradientBrush::GetInterpolationColorCount() {
  int32_t N = 0;
  SetStatus(GdipGetPathGradientPresetBlendCount(NativeBrush, &N));
  return N;
}
// The transform calls take a plain brush handle, so the path gradient uses the same native
// functions as the texture brush.
Status TkvGDIPlusPathGradientBrush::GetTransform(TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipGetBrushTransform(NativeBrush, AMatrix.NativeMatrix));
}
Status TkvGDIPlusPathGradientBrush::ResetTransform() {
  return SetStatus(GdipResetBrushTransform(NativeBrush));
}
Status TkvGDIPlusPathGradientBrush::MultiplyTransform(const TkvGDIPlusMatrix& AMatrix,
                                                      MatrixOrder Order) {
  return SetStatus(GdipMultiplyBrushTransform(NativeBrush, AMatrix.NativeMatrix, Order));
}
Status TkvGDIPlusPathGradientBrush::TranslateTransform(float Dx, float Dy, MatrixOrder Order) {
  return SetStatus(GdipTranslateBrushTransform(NativeBrush, Dx, Dy, Order));
}
Status TkvGDIPlusPathGradientBrush::ScaleTransform(float Sx, float Sy, MatrixOrder Order) {
  return SetStatus(GdipScaleBrushTransform(NativeBrush, Sx, Sy, Order));
}

// --- Custom line caps ---

Status TkvGDIPlusCustomLineCap::SetStrokeJoin(LineJoin Join) {
  return SetStatus(GdipSetCustomLineCapStrokeJoin(NativeCap, Join));
}
LineJoin TkvGDIPlusCustomLineCap::GetStrokeJoin() {
  // Miter is what the caller sees if the native call fails without writing J.
  LineJoin J = LineJoinMiter;
  SetStatus(GdipGetCustomLineCapStrokeJoin(NativeCap, &J));
  return J;
}
Status TkvGDIPlusCustomLineCap::SetBaseCap(int32_t BaseCap) {
  return SetStatus(GdipSetCustomLineCapBaseCap(NativeCap, BaseCap));
}
int32_t TkvGDIPlusCustomLineCap::GetBaseCap() {
  int32_t C = 0;
  SetStatus(GdipGetCustomLineCapBaseCap(NativeCap, &C));
  return C;
}
Status TkvGDIPlusCustomLineCap::SetWidthScale(float WidthScale) {
  return SetStatus(GdipSetCustomLineCapWidthScale(NativeCap, WidthScale));
}
float TkvGDIPlusCustomLineCap::GetWidthScale() {
  float W = 0;
  SetStatus(GdipGetCustomLineCapWidthScale(NativeCap, &W));
  return W;
}

// --- Pens ---

Status TkvGDIPlusPen::SetDashCap(int32_t Cap) {
  // The digits belong to the name of the GDI+ function; the getter below uses the matching one.
  return SetStatus(GdipSetPenDashCap197819(NativePen, Cap));
}
int32_t TkvGDIPlusPen::GetDashCap() {
  int32_t C = 0;
  SetStatus(GdipGetPenDashCap197819(NativePen, &C));
  return C;
}
Status TkvGDIPlusPen::SetCustomEndCap(const TkvGDIPlusCustomLineCap* CustomCap) {
  // A null CustomCap is passed on as a null native cap rather than rejected here, so the native
  // call decides the outcome. GetCustomEndCap differs: it needs an object to write into and
  // answers InvalidParameter.
  return SetStatus(GdipSetPenCustomEndCap(NativePen, CustomCap ? CustomCap->NativeCap : nullptr));
}
Status TkvGDIPlusPen::GetCustomEndCap(TkvGDIPlusCustomLineCap* CustomCap) {
  if (!CustomCap) return SetStatus(InvalidParameter);
  // The address of NativeCap is passed, unlike the matrix getters, so the call writes a handle
  // into the caller's wrapper instead of filling an existing native object.
  return SetStatus(GdipGetPenCustomEndCap(NativePen, &CustomCap->NativeCap));
}
float TkvGDIPlusPen::GetMiterLimit() {
  float L = 0;
  SetStatus(GdipGetPenMiterLimit(NativePen, &L));
  return L;
}
PenAlignment TkvGDIPlusPen::GetAlignment() {
  // GDI+ names this property the pen mode in its flat functions. Centre is the answer when the
  // call fails without writing A.
  PenAlignment A = PenAlignmentCenter;
  SetStatus(GdipGetPenMode(NativePen, &A));
  return A;
}
Status TkvGDIPlusPen::GetTransform(TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipGetPenTransform(NativePen, AMatrix.NativeMatrix));
}
Status TkvGDIPlusPen::ResetTransform() {
  return SetStatus(GdipResetPenTransform(NativePen));
}
// Pens have native transform functions of their own, apart from the brush ones, so this changes
// the pen's transform and goes through no brush wrapper.
Status TkvGDIPlusPen::MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order) {
  return SetStatus(GdipMultiplyPenTransform(NativePen, AMatrix.NativeMatrix, Order));
}
Status TkvGDIPlusPen::TranslateTransform(float Dx, float Dy, MatrixOrder Order) {
  return SetStatus(GdipTranslatePenTransform(NativePen, Dx, Dy, Order));
}
Status TkvGDIPlusPen::ScaleTransform(float Sx, float Sy, MatrixOrder Order) {
  return SetStatus(GdipScalePenTransform(NativePen, Sx, Sy, Order));
}
Status TkvGDIPlusPen::RotateTransform(float Angle, MatrixOrder Order) {
  return SetStatus(GdipRotatePenTransform(NativePen, Angle, Order));
}
float TkvGDIPlusPen::GetDashOffset() {
  float O = 0;
  SetStatus(GdipGetPenDashOffset(NativePen, &O));
  return O;
}
// DashArray must have room for Count floats; GetDashPatternCount tells how many there are.
Status TkvGDIPlusPen::GetDashPattern(float* DashArray, int32_t Count) {
  return SetStatus(GdipGetPenDashArray(NativePen, DashArray, Count));
}
// Counts the floats in the compound array, and so sizes the buffer for GetCompoundArray. As with
// the other counts, 0 may also stand for a failed call.
int32_t TkvGDIPlusPen::GetCompoundArrayCount() {
  int32_t N = 0;
  SetStatus(GdipGetPenCompoundCount(NativePen, &N));
  return N;
}
