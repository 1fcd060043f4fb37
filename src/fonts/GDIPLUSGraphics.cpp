/*
 * Wraps a native drawing surface made from a device context or an image. Drawing settings,
 * transforms and clipping pass straight to flat Gdip calls, and SetStatus keeps a failure until it
 * is read. Lines, rectangles, ellipses and polygons are first turned into a temporary path, which
 * Stroke or Fill then draws. The DrawImage overloads reduce their arguments to three or four
 * destination points plus a source rectangle. The page unit set through SetPageUnit is also
 * remembered, because it becomes the unit of source rectangles given by the caller.
 */
#include "fonts/GDIPLUSGraphics.h"

#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"

#include <algorithm>

TkvGDIPlusGraphics::TkvGDIPlusGraphics(TDC* ADC) {
  FStatusOfFunction = GdipCreateFromHDC(ADC, &NativeGraphics);
  AfterCreate();
}

// The unnamed second argument is ignored; the result is the same as with the constructor above.
TkvGDIPlusGraphics::TkvGDIPlusGraphics(TDC* ADC, void*) {
  FStatusOfFunction = GdipCreateFromHDC(ADC, &NativeGraphics);
  AfterCreate();
}

TkvGDIPlusGraphics::TkvGDIPlusGraphics(TkvGDIPlusImage* Image) {
  // A null image counts as Ok here, so AfterCreate still runs with a null native surface, and the
  // status of its page unit call becomes the result.
  FStatusOfFunction = Image ? GdipGetImageGraphicsContext(Image->NativeImage, &NativeGraphics) : Ok;
  AfterCreate();
}

// Sets pixels as the page unit and, through SetPageUnit, as the remembered source unit. After a
// failed creation it does nothing, so the original error is not replaced by a later one.
void TkvGDIPlusGraphics::AfterCreate() {
  if (FStatusOfFunction == Ok) FStatusOfFunction = SetPageUnit(UnitPixel);
}

TkvGDIPlusGraphics::~TkvGDIPlusGraphics() {
  if (NativeGraphics) GdipDeleteGraphics(NativeGraphics);
}

// The result is never null, even when the surface could not be created, so the caller has to check
// the status.
std::unique_ptr<TkvGDIPlusGraphics> TkvGDIPlusGraphics::FromHDC(TDC* ADC) {
  return std::make_unique<TkvGDIPlusGraphics>(ADC);
}
std::unique_ptr<TkvGDIPlusGraphics> TkvGDIPlusGraphics::FromImage(TkvGDIPlusImage* Image) {
  return std::make_unique<TkvGDIPlusGraphics>(Image);
}

// Prepares for enlarging images into sharp blocks. Nearest-neighbour sampling takes colours from
// single source pixels, and the half-pixel offset lines the sampling up with pixel edges; without
// it an enlarged image appears shifted by half a source pixel.
void TkvGDIPlusGraphics::InitParams() {
  SetPixelOffsetMode(PixelOffsetModeHalf);
  SetInterpolationMode(InterpolationModeNearestNeighbor);
}

// Returns null on failure. The context must be given back with ReleaseHDC before this surface is
// used again, because the library refuses other calls on it in the meantime.
TDC* TkvGDIPlusGraphics::GetHDC() {
  TDC* DC = nullptr;
  SetStatus(GdipGetDC(NativeGraphics, &DC));
  return DC;
}
void TkvGDIPlusGraphics::ReleaseHDC(TDC* ADC) {
  SetStatus(GdipReleaseDC(NativeGraphics, ADC));
}
// The result of this call is not recorded, so a failed flush does not show in the kept status.
void TkvGDIPlusGraphics::Flush(FlushIntention Intention) {
  GdipFlush(NativeGraphics, Intention);
}
Status TkvGDIPlusGraphics::SetRenderingOrigin(int32_t X, int32_t Y) {
  return SetStatus(GdipSetRenderingOrigin(NativeGraphics, X, Y));
}
Status TkvGDIPlusGraphics::GetRenderingOrigin(int32_t& X, int32_t& Y) {
  return SetStatus(GdipGetRenderingOrigin(NativeGraphics, &X, &Y));
}
Status TkvGDIPlusGraphics::SetCompositingQuality(int32_t Quality) {
  return SetStatus(GdipSetCompositingQuality(NativeGraphics, Quality));
}
int32_t TkvGDIPlusGraphics::GetCompositingQuality() {
  int32_t Q = 0;
  SetStatus(GdipGetCompositingQuality(NativeGraphics, &Q));
  return Q;
}
Status TkvGDIPlusGraphics::SetTextRenderingHint(TextRenderingHint NewMode) {
  return SetStatus(GdipSetTextRenderingHint(NativeGraphics, NewMode));
}
TextRenderingHint TkvGDIPlusGraphics::GetTextRenderingHint() {
  // The fallback answer if the query fails without writing.
  TextRenderingHint H = TextRenderingHintSystemDefault;
  SetStatus(GdipGetTextRenderingHint(NativeGraphics, &H));
  return H;
}
Status TkvGDIPlusGraphics::SetTextContrast(uint32_t Contrast) {
  return SetStatus(GdipSetTextContrast(NativeGraphics, Contrast));
}
uint32_t TkvGDIPlusGraphics::GetTextContrast() {
  uint32_t C = 0;
  SetStatus(GdipGetTextContrast(NativeGraphics, &C));
  return C;
}
Status TkvGDIPlusGraphics::SetCompositingMode(CompositingMode Mode) {
  return SetStatus(GdipSetCompositingMode(NativeGraphics, Mode));
}
CompositingMode TkvGDIPlusGraphics::GetCompositingMode() {
  CompositingMode M = CompositingModeSourceOver;
  SetStatus(GdipGetCompositingMode(NativeGraphics, &M));
  return M;
}
Status TkvGDIPlusGraphics::SetInterpolationMode(int32_t Mode) {
  return SetStatus(GdipSetInterpolationMode(NativeGraphics, Mode));
}
int32_t TkvGDIPlusGraphics::GetInterpolationMode() {
  // The library uses -1 for an invalid mode, so a failed query cannot be taken for a real setting.
  // The smoothing and pixel offset getters below start from the same value.
  int32_t M = -1;
  SetStatus(GdipGetInterpolationMode(NativeGraphics, &M));
  return M;
}
Status TkvGDIPlusGraphics::SetSmoothingMode(int32_t Mode) {
  return SetStatus(GdipSetSmoothingMode(NativeGraphics, Mode));
}
int32_t TkvGDIPlusGraphics::GetSmoothingMode() {
  int32_t M = -1;
  SetStatus(GdipGetSmoothingMode(NativeGraphics, &M));
  return M;
}
Status TkvGDIPlusGraphics::SetPixelOffsetMode(int32_t Mode) {
  return SetStatus(GdipSetPixelOffsetMode(NativeGraphics, Mode));
}
int32_t TkvGDIPlusGraphics::GetPixelOffsetMode() {
  int32_t M = -1;
  SetStatus(GdipGetPixelOffsetMode(NativeGraphics, &M));
  return M;
}
Status TkvGDIPlusGraphics::SetTransform(const TkvGDIPlusMatrix& AMatrix) {
  // Replaces the current world transform, whereas the multiply, translate, scale and rotate
  // methods below combine with it.
  return SetStatus(GdipSetWorldTransform(NativeGraphics, AMatrix.NativeMatrix));
}
Status TkvGDIPlusGraphics::ResetTransform() {
  return SetStatus(GdipResetWorldTransform(NativeGraphics));
}
Status TkvGDIPlusGraphics::MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order) {
  return SetStatus(GdipMultiplyWorldTransform(NativeGraphics, AMatrix.NativeMatrix, Order));
}
// Order decides which step a point goes through first. With a scale of 2 already set, a prepended
// move by 10 shifts the drawing by 20, because the move is scaled too; an appended one shifts it
// by 10.
Status TkvGDIPlusGraphics::TranslateTransform(float Dx, float Dy, MatrixOrder Order) {
  return SetStatus(GdipTranslateWorldTransform(NativeGraphics, Dx, Dy, Order));
}
Status TkvGDIPlusGraphics::ScaleTransform(float Sx, float Sy, MatrixOrder Order) {
  return SetStatus(GdipScaleWorldTransform(NativeGraphics, Sx, Sy, Order));
}
// Angle is in degrees, and positive values turn clockwise on a surface whose Y axis points down.
Status TkvGDIPlusGraphics::RotateTransform(float Angle, MatrixOrder Order) {
  return SetStatus(GdipRotateWorldTransform(NativeGraphics, Angle, Order));
}
// Writes into the native matrix that AMatrix already holds; no new one is created.
Status TkvGDIPlusGraphics::GetTransform(TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipGetWorldTransform(NativeGraphics, AMatrix.NativeMatrix));
}
Status TkvGDIPlusGraphics::SetPageUnit(int32_t Unit_) {
  Status S = SetStatus(GdipSetPageUnit(NativeGraphics, Unit_));
  // Updated after success only, so the remembered unit matches what the surface accepted.
  // DrawImage overloads with a caller's source rectangle read it.
  if (S == Ok) FSrcUnit = Unit_;
  return S;
}
int32_t TkvGDIPlusGraphics::GetPageUnit() {
  int32_t U = 0;
  SetStatus(GdipGetPageUnit(NativeGraphics, &U));
  return U;
}
Status TkvGDIPlusGraphics::SetPageScale(float Scale) {
  return SetStatus(GdipSetPageScale(NativeGraphics, Scale));
}
float TkvGDIPlusGraphics::GetPageScale() {
  float S = 0;
  SetStatus(GdipGetPageScale(NativeGraphics, &S));
  return S;
}
float TkvGDIPlusGraphics::GetDpiX() {
  // A failed query can return 0, so check before dividing by the result. The same goes for
  // GetDpiY.
  float D = 0;
  SetStatus(GdipGetDpiX(NativeGraphics, &D));
  return D;
}
float TkvGDIPlusGraphics::GetDpiY() {
  float D = 0;
  SetStatus(GdipGetDpiY(NativeGraphics, &D));
  return D;
}
// Converts the points in place, from SrcSpace to DestSpace, so the caller's original coordinates
// are overwritten.
Status TkvGDIPlusGraphics::TransformPoints(CoordinateSpace DestSpace, CoordinateSpace SrcSpace,
                                           TkvGPointF* Pts, int32_t Count) {
  return SetStatus(GdipTransformPoints(NativeGraphics, DestSpace, SrcSpace, Pts, Count));
}

// Color has alpha in its top byte, as GPColorFromARGB builds it.
Status TkvGDIPlusGraphics::Clear(uint32_t Color) {
  return SetStatus(GdipGraphicsClear(NativeGraphics, Color));
}
// The outline methods that build a temporary path end here, as the filling ones end in Fill, so
// the drawing status is recorded in one place for each.
Status TkvGDIPlusGraphics::Stroke(const TkvGDIPlusPen& Pen, const TkvGDIPlusGraphicsPath& Path) {
  return SetStatus(GdipDrawPath(NativeGraphics, Pen.NativePen, Path.NativePath));
}
Status TkvGDIPlusGraphics::Fill(const TkvGDIPlusBrush& Brush, const TkvGDIPlusGraphicsPath& Path) {
  return SetStatus(GdipFillPath(NativeGraphics, Brush.NativeBrush, Path.NativePath));
}
Status TkvGDIPlusGraphics::DrawLine(const TkvGDIPlusPen& Pen, float X1, float Y1, float X2,
                                    float Y2) {
  TkvGDIPlusGraphicsPath P;
  P.AddLine(X1, Y1, X2, Y2);
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawLines(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                     int32_t Count) {
  TkvGDIPlusGraphicsPath P;
  // The failure belongs to the temporary path and would vanish with it, so it is copied to this
  // object, and nothing is drawn. DrawPolygon and FillPolygon do the same.
  if (Status S = P.AddLines(Points, Count); S != Ok) return SetStatus(S);
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawRectangle(const TkvGDIPlusPen& Pen, float X, float Y, float Width,
                                         float Height) {
  TkvGDIPlusGraphicsPath P;
  P.AddRectangle(TkvGRectF{X, Y, Width, Height});
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawEllipse(const TkvGDIPlusPen& Pen, float X, float Y, float Width,
                                       float Height) {
  TkvGDIPlusGraphicsPath P;
  P.AddEllipse(X, Y, Width, Height);
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawPolygon(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                       int32_t Count) {
  TkvGDIPlusGraphicsPath P;
  if (Status S = P.AddPolygon(Points, Count); S != Ok) return SetStatus(S);
  return Stroke(Pen, P);
}
// Takes pointers, unlike Stroke, and passes a null one on as a null native handle for the library
// to judge.
Status TkvGDIPlusGraphics::DrawPath(const TkvGDIPlusPen* Pen, const TkvGDIPlusGraphicsPath* Path) {
  return SetStatus(GdipDrawPath(NativeGraphics, Pen ? Pen->NativePen : nullptr,
                                Path ? Path->NativePath : nullptr));
}
Status TkvGDIPlusGraphics::FillRectangle(const TkvGDIPlusBrush& Brush, float X, float Y,
                                         float Width, float Height) {
  TkvGDIPlusGraphicsPath P;
  P.AddRectangle(TkvGRectF{X, Y, Width, Height});
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillPolygon(const TkvGDIPlusBrush& Brush, const TkvGPointF* Points,
                                       int32_t Count, FillMode Mode) {
  // The fill mode belongs to the path, so it has to be given when the path is made. It matters
  // where outlines cross: for a five-pointed star drawn in one stroke, alternate mode leaves the
  // centre empty and winding mode fills it.
  TkvGDIPlusGraphicsPath P(Mode);
  if (Status S = P.AddPolygon(Points, Count); S != Ok) return SetStatus(S);
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillEllipse(const TkvGDIPlusBrush& Brush, float X, float Y, float Width,
                                       float Height) {
  TkvGDIPlusGraphicsPath P;
  P.AddEllipse(X, Y, Width, Height);
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillPath(const TkvGDIPlusBrush& Brush,
                                    const TkvGDIPlusGraphicsPath& Path) {
  return Fill(Brush, Path);
}
Status TkvGDIPlusGraphics::FillRegion(const TkvGDIPlusBrush& Brush,
                                      const TkvGDIPlusRegion& ARegion) {
  // A region has its own flat call and does not go through a path.
  return SetStatus(GdipFillRegion(NativeGraphics, Brush.NativeBrush, ARegion.NativeRegion));
}

namespace {
TNativeImage* ImageOf(TkvGDIPlusImage* I) {
  return I ? I->NativeImage : nullptr;
}
TNativeImageAttr* AttrOf(TkvGDIPlusImageAttributes* A) {
  return A ? A->NativeImageAttr : nullptr;
}
// The whole image in its own pixels (a metafile's bounds need not start at 0, 0).
TkvGRectF ImageBounds(TkvGDIPlusImage* I) {
  TkvGRectF R;
  // The call needs somewhere to report the unit of the bounds; the answer is not used further.
  int32_t Unit = UnitPixel;
  if (I && I->NativeImage) GdipGetImageBounds(I->NativeImage, &R, &Unit);
  return R;
}
} // namespace

// Uses the image's pixel size as its size on the page. A 200 by 100 image at 10, 20 reaches to
// 210, 120 in page units, whatever the resolution stored in the image.
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, float X, float Y) {
  const TkvGRectF B = ImageBounds(Image);
  return DrawImage(Image, X, Y, B.Width, B.Height);
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, float X, float Y, float Width,
                                     float Height) {
  // The corners are upper left, upper right and lower left; the library derives the fourth. X 10,
  // Y 20, width 200 and height 100 give (10, 20), (210, 20) and (10, 120).
  TkvGPointF P[3] = {{X, Y}, {X + Width, Y}, {X, Y + Height}};
  const TkvGRectF B = ImageBounds(Image);
  // The source rectangle comes from the image's pixel bounds, so the unit is fixed to pixels here
  // instead of following the page unit. No attributes or callback are passed.
  return SetStatus(GdipDrawImagePointsRect(NativeGraphics, ImageOf(Image), P, 3, B.X, B.Y, B.Width,
                                           B.Height, UnitPixel, nullptr, nullptr, nullptr));
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGPointF* DestPoints,
                                     int32_t Count) {
  // Three points describe a parallelogram. Other counts and a null array are refused before the
  // image is looked at.
  if ((Count != 3 && Count != 4) || !DestPoints) return SetStatus(InvalidParameter);
  const TkvGRectF B = ImageBounds(Image);
  return SetStatus(GdipDrawImagePointsRect(NativeGraphics, ImageOf(Image), DestPoints, Count, B.X,
                                           B.Y, B.Width, B.Height, UnitPixel, nullptr, nullptr,
                                           nullptr));
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGPoint* DestPoints,
                                     int32_t Count) {
  // This check must come before the loop, because F has room for four points.
  if ((Count != 3 && Count != 4) || !DestPoints) return SetStatus(InvalidParameter);
  TkvGPointF F[4];
  for (int32_t i = 0; i < Count; ++i)
    F[i] = GPointToGPointF(DestPoints[i]);
  return DrawImage(Image, F, Count);
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGRect& DestRect, int32_t SrcX,
                                     int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                                     TkvGDIPlusImageAttributes* Attr) {
  // Turns the rectangle into the same three corners as above, in integers. The call then passes
  // through the integer point overload to the floating-point one, which draws.
  TkvGPoint P[3] = {{DestRect.X, DestRect.Y},
                    {DestRect.X + DestRect.Width, DestRect.Y},
                    {DestRect.X, DestRect.Y + DestRect.Height}};
  return DrawImage(Image, P, 3, SrcX, SrcY, SrcWidth, SrcHeight, Attr);
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGPoint* DestPoints,
                                     int32_t Count, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                                     int32_t SrcHeight, TkvGDIPlusImageAttributes* Attr) {
  TkvGPointF F[4];
  if (DestPoints)
    for (int32_t i = 0; i < std::min(Count, 4); ++i)
      F[i] = GPointToGPointF(DestPoints[i]);
  return DrawImage(Image, DestPoints ? F : nullptr, Count, float(SrcX), float(SrcY),
                   float(SrcWidth), float(SrcHeight), Attr);
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGPointF* DestPoints,
                                     int32_t Count, float SrcX, float SrcY, float SrcWidth,
                                     float SrcHeight, TkvGDIPlusImageAttributes* Attr) {
  // The source rectangle is read in the unit last set through SetPageUnit. This is also the
  // overload that passes on the attributes and the callback with its data, so setting a callback
  // has no effect on the whole-image overloads.
  return SetStatus(GdipDrawImagePointsRect(NativeGraphics, ImageOf(Image), DestPoints, Count, SrcX,
                                           SrcY, SrcWidth, SrcHeight, FSrcUnit, AttrOf(Attr),
                                           FCallBack, FCallBackData));
}

Status TkvGDIPlusGraphics::SetClip(const TkvGDIPlusGraphics& G, CombineMode Mode) {
  return SetStatus(GdipSetClipGraphics(NativeGraphics, G.NativeGraphics, Mode));
}
// The rectangle becomes a path so that it shares the path overload. Mode says how it combines with
// the current clip, for example by replacing or intersecting it.
Status TkvGDIPlusGraphics::SetClip(const TkvGRectF& Rect, CombineMode Mode) {
  TkvGDIPlusGraphicsPath P;
  P.AddRectangle(Rect);
  return SetClip(P, Mode);
}
Status TkvGDIPlusGraphics::SetClip(const TkvGDIPlusGraphicsPath& Path, CombineMode Mode) {
  return SetStatus(GdipSetClipPath(NativeGraphics, Path.NativePath, Mode));
}
Status TkvGDIPlusGraphics::SetClip(const TkvGDIPlusRegion& ARegion, CombineMode Mode) {
  return SetStatus(GdipSetClipRegion(NativeGraphics, ARegion.NativeRegion, Mode));
}
Status TkvGDIPlusGraphics::SetClip(const Region& HRgn, CombineMode Mode) {
  return SetStatus(GdipSetClipHrgn(NativeGraphics, &HRgn, Mode));
}
Status TkvGDIPlusGraphics::ResetClip() {
  return SetStatus(GdipResetClip(NativeGraphics));
}
Status TkvGDIPlusGraphics::TranslateClip(float Dx, float Dy) {
  return SetStatus(GdipTranslateClip(NativeGraphics, Dx, Dy));
}
Status TkvGDIPlusGraphics::GetClip(TkvGDIPlusRegion& ARegion) {
  // Fills the native region that ARegion already holds.
  return SetStatus(GdipGetClip(NativeGraphics, ARegion.NativeRegion));
}
Status TkvGDIPlusGraphics::GetClipBounds(TkvGRectF& Rect) {
  return SetStatus(GdipGetClipBounds(NativeGraphics, &Rect));
}
bool TkvGDIPlusGraphics::IsClipEmpty() {
  // Starting from 0, a query that fails without writing reports a clip that is not empty.
  int32_t R = 0;
  SetStatus(GdipIsClipEmpty(NativeGraphics, &R));
  return R != 0;
}
// The visible clip is the clip region cut down to the visible area of the surface, so these bounds
// can be smaller than those from GetClipBounds.
Status TkvGDIPlusGraphics::GetVisibleClipBounds(TkvGRectF& Rect) {
  return SetStatus(GdipGetVisibleClipBounds(NativeGraphics, &Rect));
}
bool TkvGDIPlusGraphics::IsVisibleClipEmpty() {
  int32_t R = 0;
  SetStatus(GdipIsVisibleClipEmpty(NativeGraphics, &R));
  return R != 0;
}
bool TkvGDIPlusGraphics::IsVisible(float X, float Y) {
  int32_t R = 0;
  SetStatus(GdipIsVisiblePoint(NativeGraphics, X, Y, &R));
  return R != 0;
}
bool TkvGDIPlusGraphics::IsVisible(float X, float Y, float Width, float Height) {
  // Starts at 1, unlike the point test above, so a query that fails without writing reports the
  // rectangle as visible, and a caller that skips hidden parts still draws it.
  int32_t R = 1;
  SetStatus(GdipIsVisibleRect(NativeGraphics, X, Y, Width, Height, &R));
  return R != 0;
}
// The returned number identifies the saved state and is what Restore expects. Restoring an outer
// state also drops the states saved after it, so nested pairs must be closed in reverse order.
uint32_t TkvGDIPlusGraphics::Save() {
  uint32_t S = 0;
  SetStatus(GdipSaveGraphics(NativeGraphics, &S));
  return S;
}
Status TkvGDIPlusGraphics::Restore(uint32_t GState) {
  return SetStatus(GdipRestoreGraphics(NativeGraphics, GState));
}
// Opens a nested container; its number goes to EndContainer, which brings back the settings in
// force before it was opened.
uint32_t TkvGDIPlusGraphics::BeginContainer() {
  uint32_t S = 0;
  SetStatus(GdipBeginContainer2(NativeGraphics, &S));
  return S;
}
Status TkvGDIPlusGraphics::EndContainer(uint32_t State) {
  return SetStatus(GdipEndContainer(NativeGraphics, State));
}
