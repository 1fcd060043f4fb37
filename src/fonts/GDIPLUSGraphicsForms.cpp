// The less-used forms of the graphics object: curves, pies, integer twins, image parts, metafile
// playback, containers and text.
#include "fonts/GDIPLUSFont.h"
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// An empty vector's data() may be any pointer, so it is replaced by a definite null. The returned
// pointer borrows from F, so F must stay alive for the whole call that receives it; callers here
// hold it in a local for that reason.
const TkvGPointF* DataOf(const std::vector<TkvGPointF>& F) {
  return F.empty() ? nullptr : F.data();
}
// The integer rectangle overloads use this to reach their float twins. A null array or a count of
// zero or less gives an empty vector; without that test a negative count cast to size_t would
// become a huge reserve request.
std::vector<TkvGRectF> RectsToF(const TkvGRect* Rects, int32_t Count) {
  std::vector<TkvGRectF> F;
  if (!Rects || Count <= 0) return F;
  F.reserve(size_t(Count));
  for (int32_t i = 0; i < Count; ++i)
    F.push_back(GRectToF(Rects[i]));
  return F;
}
// Turns a float rectangle into an integer one by moving the left and top edges down and the right
// and bottom edges up, so fractional borders stay covered. X = 1.5 with Width = 2.25 spans 1.5 to
// 3.75 and becomes L = 1 with width 4 - 1 = 3.
TkvGRect RoundOut(const TkvGRectF& R) {
  // The limit of 2e9 lies inside the int32_t range. Converting a double beyond that range to
  // int32_t is undefined in C++, so the edge is clamped before the cast.
  auto C = [](double V) { return int32_t(std::clamp(V, -2e9, 2e9)); };
  int32_t L = C(std::floor(R.X)), T = C(std::floor(R.Y));
  // The size comes from the rounded edges, not from rounding Width itself. X = 0.5 with Width = 1
  // touches columns 0 and 1, so the result is 2 - 0 = 2, where ceil(Width) would give 1. The sum
  // is done in double so that a large X doesn't swallow a small Width.
  return {L, T, C(std::ceil(double(R.X) + R.Width)) - L, C(std::ceil(double(R.Y) + R.Height)) - T};
}
} // namespace

// The points are converted in place: Pts is both input and output. Unlike the drawing overloads
// below, this one uses the native integer call directly, with no float copy that would have to be
// written back.
Status TkvGDIPlusGraphics::TransformPoints(CoordinateSpace DestSpace, CoordinateSpace SrcSpace,
                                           TkvGPoint* Pts, int32_t Count) {
  return SetStatus(GdipTransformPointsI(NativeGraphics, DestSpace, SrcSpace, Pts, Count));
}
// Color is read as well as written. The caller puts the wanted colour in it, and the native call
// replaces it with the nearest one the device can show.
Status TkvGDIPlusGraphics::GetNearestColor(uint32_t& Color) {
  return SetStatus(GdipGetNearestColor(NativeGraphics, &Color));
}

// Every outline and fill of a figure goes through a path of that figure.
#define KV_FIGURE(Build)                                                                           \
  TkvGDIPlusGraphicsPath P;                                                                        \
  if (Status S = P.Build; S != Ok) return SetStatus(S)

// The float copy F must outlive the nested call, which reads it through a raw pointer. Count is
// passed on unchanged, even when F is empty, so the float overload is the one that judges bad
// input.
Status TkvGDIPlusGraphics::DrawLines(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                     int32_t Count) {
  auto F = GPointsToF(Points, Count);
  return DrawLines(Pen, DataOf(F), Count);
}
// The figure is built as a path and then stroked, which is the pattern of the outline methods
// below. Angles are passed on as given; in GDI+ they are degrees, measured clockwise from the x
// axis.
Status TkvGDIPlusGraphics::DrawArc(const TkvGDIPlusPen& Pen, float X, float Y, float Width,
                                   float Height, float StartAngle, float SweepAngle) {
  // The macro declares the local path P and leaves the method with the recorded status if the
  // figure can't be built. Code after it may therefore use P and can rely on a successful build;
  // using the macro twice in one scope would declare P and clash.
  KV_FIGURE(AddArc(X, Y, Width, Height, StartAngle, SweepAngle));
  return Stroke(Pen, P);
}
// Points 1 and 4 are the ends of the curve, while points 2 and 3 are control points that pull it
// and usually don't lie on it.
Status TkvGDIPlusGraphics::DrawBezier(const TkvGDIPlusPen& Pen, float X1, float Y1, float X2,
                                      float Y2, float X3, float Y3, float X4, float Y4) {
  KV_FIGURE(AddBezier(X1, Y1, X2, Y2, X3, Y3, X4, Y4));
  return Stroke(Pen, P);
}
// Splines are chained, with the end of one serving as the start of the next. GDI+ therefore
// expects one point plus three per spline: 4 points for one spline, 7 for two. The count isn't
// checked here; AddBeziers reports its verdict through the status.
Status TkvGDIPlusGraphics::DrawBeziers(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                       int32_t Count) {
  KV_FIGURE(AddBeziers(Points, Count));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawBeziers(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                       int32_t Count) {
  auto F = GPointsToF(Points, Count);
  return DrawBeziers(Pen, DataOf(F), Count);
}
// The whole array goes into one path and is stroked by one call, so there is a single status for
// the batch. If AddRectangles fails, nothing is drawn.
Status TkvGDIPlusGraphics::DrawRectangles(const TkvGDIPlusPen& Pen, const TkvGRectF* Rects,
                                          int32_t Count) {
  KV_FIGURE(AddRectangles(Rects, Count));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawRectangles(const TkvGDIPlusPen& Pen, const TkvGRect* Rects,
                                          int32_t Count) {
  auto F = RectsToF(Rects, Count);
  // The null substitution is written out because DataOf accepts point vectors, not rectangle
  // vectors.
  return DrawRectangles(Pen, F.empty() ? nullptr : F.data(), Count);
}
// A pie outline is the arc plus the two straight lines from its ends to the centre of the ellipse,
// which is what separates it from DrawArc.
Status TkvGDIPlusGraphics::DrawPie(const TkvGDIPlusPen& Pen, float X, float Y, float Width,
                                   float Height, float StartAngle, float SweepAngle) {
  KV_FIGURE(AddPie(X, Y, Width, Height, StartAngle, SweepAngle));
  return Stroke(Pen, P);
}
// Passing a TkvGPointF pointer selects the float overload, which is what keeps this call from
// coming back to the integer one.
Status TkvGDIPlusGraphics::DrawPolygon(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                       int32_t Count) {
  auto F = GPointsToF(Points, Count);
  return DrawPolygon(Pen, DataOf(F), Count);
}
// Draws a cardinal spline that passes through the given points. Tension sets how tightly it bends:
// 0 gives straight segments, and larger values give rounder curves.
Status TkvGDIPlusGraphics::DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                     int32_t Count, float Tension) {
  KV_FIGURE(AddCurve(Points, Count, Tension));
  return Stroke(Pen, P);
}
// Draws part of a spline while the points outside that part still shape its ends. With 5 points,
// Offset = 1 and NumberOfSegments = 2, the drawn curve runs from Points[1] to Points[3]. Passing a
// shortened array to the other overload would give different end tangents.
Status TkvGDIPlusGraphics::DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                     int32_t Count, int32_t Offset, int32_t NumberOfSegments,
                                     float Tension) {
  KV_FIGURE(AddCurve(Points, Count, Offset, NumberOfSegments, Tension));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                     int32_t Count, float Tension) {
  auto F = GPointsToF(Points, Count);
  return DrawCurve(Pen, DataOf(F), Count, Tension);
}
// Offset and NumberOfSegments count points and segments, not coordinates, so they stay valid for
// the converted array and need no conversion.
Status TkvGDIPlusGraphics::DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                     int32_t Count, int32_t Offset, int32_t NumberOfSegments,
                                     float Tension) {
  auto F = GPointsToF(Points, Count);
  return DrawCurve(Pen, DataOf(F), Count, Offset, NumberOfSegments, Tension);
}
// The spline also joins the last point back to the first, so the caller doesn't need to repeat the
// first point at the end.
Status TkvGDIPlusGraphics::DrawClosedCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                           int32_t Count, float Tension) {
  KV_FIGURE(AddClosedCurve(Points, Count, Tension));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawClosedCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                           int32_t Count, float Tension) {
  auto F = GPointsToF(Points, Count);
  return DrawClosedCurve(Pen, DataOf(F), Count, Tension);
}

// Shares the path building of DrawRectangles but ends in Fill, so it takes a brush in place of a
// pen.
Status TkvGDIPlusGraphics::FillRectangles(const TkvGDIPlusBrush& Brush, const TkvGRectF* Rects,
                                          int32_t Count) {
  KV_FIGURE(AddRectangles(Rects, Count));
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillRectangles(const TkvGDIPlusBrush& Brush, const TkvGRect* Rects,
                                          int32_t Count) {
  auto F = RectsToF(Rects, Count);
  return FillRectangles(Brush, F.empty() ? nullptr : F.data(), Count);
}
// Mode travels with the points because it decides which areas count as inside when the polygon's
// edges cross each other.
Status TkvGDIPlusGraphics::FillPolygon(const TkvGDIPlusBrush& Brush, const TkvGPoint* Points,
                                       int32_t Count, FillMode Mode) {
  auto F = GPointsToF(Points, Count);
  return FillPolygon(Brush, DataOf(F), Count, Mode);
}
// The filled area is the wedge between the arc and the centre. Using the same AddPie arguments as
// DrawPie makes the fill match that outline.
Status TkvGDIPlusGraphics::FillPie(const TkvGDIPlusBrush& Brush, float X, float Y, float Width,
                                   float Height, float StartAngle, float SweepAngle) {
  KV_FIGURE(AddPie(X, Y, Width, Height, StartAngle, SweepAngle));
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillClosedCurve(const TkvGDIPlusBrush& Brush, const TkvGPointF* Points,
                                           int32_t Count, FillMode Mode, float Tension) {
  // The path is declared by hand because the macro builds P without a fill mode, and here the
  // caller's Mode has to be handed to the constructor. The early return on a failed build is the
  // same as in the macro.
  TkvGDIPlusGraphicsPath P(Mode);
  if (Status S = P.AddClosedCurve(Points, Count, Tension); S != Ok) return SetStatus(S);
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillClosedCurve(const TkvGDIPlusBrush& Brush, const TkvGPoint* Points,
                                           int32_t Count, FillMode Mode, float Tension) {
  auto F = GPointsToF(Points, Count);
  return FillClosedCurve(Brush, DataOf(F), Count, Mode, Tension);
}
#undef KV_FIGURE

// Draws a part of the image at a point without scaling the numbers: the source width and height
// are reused as the destination size. SrcUnit describes the source values and is not used to
// convert the destination.
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, float X, float Y, float SrcX,
                                     float SrcY, float SrcWidth, float SrcHeight, int32_t SrcUnit) {
  // The destination is given as top left, top right and bottom left; the native call works out the
  // fourth corner. For X = 10, Y = 20 and a 30 by 40 source part, the points are (10,20), (40,20)
  // and (10,60).
  TkvGPointF P[3] = {{X, Y}, {X + SrcWidth, Y}, {X, Y + SrcHeight}};
  // A null Image is passed on as a null handle, so the native call decides the status. The three
  // trailing nulls mean no attributes, no abort callback and no callback data, unlike the DestRect
  // form below.
  return SetStatus(GdipDrawImagePointsRect(NativeGraphics, Image ? Image->NativeImage : nullptr, P,
                                           3, SrcX, SrcY, SrcWidth, SrcHeight, SrcUnit, nullptr,
                                           nullptr, nullptr));
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, int32_t X, int32_t Y, int32_t SrcX,
                                     int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                                     int32_t SrcUnit) {
  // The casts choose the float overload; with plain integers the call would resolve to this same
  // method and recurse without end. A float holds whole numbers exactly up to 16777216, so larger
  // coordinates may be rounded.
  return DrawImage(Image, float(X), float(Y), float(SrcX), float(SrcY), float(SrcWidth),
                   float(SrcHeight), SrcUnit);
}
// Here the destination size is independent of the source size, so the part is stretched to fit
// DestRect. A 20 by 10 source part drawn into a 40 by 20 rectangle is doubled in both directions.
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGRectF& DestRect, float SrcX,
                                     float SrcY, float SrcWidth, float SrcHeight, int32_t SrcUnit,
                                     TkvGDIPlusImageAttributes* Attr) {
  TkvGPointF P[3] = {{DestRect.X, DestRect.Y},
                     {DestRect.X + DestRect.Width, DestRect.Y},
                     {DestRect.X, DestRect.Y + DestRect.Height}};
  // Attr is optional and becomes a null handle when absent. FCallBack and FCallBackData are not
  // parameters, so whatever they hold at the time of the call applies to this drawing.
  return SetStatus(GdipDrawImagePointsRect(
      NativeGraphics, Image ? Image->NativeImage : nullptr, P, 3, SrcX, SrcY, SrcWidth, SrcHeight,
      SrcUnit, Attr ? Attr->NativeImageAttr : nullptr, FCallBack, FCallBackData));
}

// --- Metafile playback ---
namespace {
// Finds the size for the overloads that are given just a destination point. Unit receives the unit
// of the bounds but is not used further. Without a metafile or a native handle R keeps its initial
// value, and the status is left to the Enumerate call that follows.
TkvGRectF WholeOf(TkvGDIPlusMetaFile* M) {
  TkvGRectF R;
  int32_t Unit = UnitPixel;
  if (M && M->NativeImage) GdipGetImageBounds(M->NativeImage, &R, &Unit);
  return R;
}
// Gives the three-point form of a rectangle in the order the native call expects: top left, top
// right, bottom left. The array is returned by value, so Corners(...).data() is valid until the
// end of the full expression; storing that pointer for a later statement would leave it dangling.
std::array<TkvGPointF, 3> Corners(const TkvGRectF& R) {
  return {TkvGPointF{R.X, R.Y}, TkvGPointF{R.X + R.Width, R.Y}, TkvGPointF{R.X, R.Y + R.Height}};
}
// Takes the position from P and just the extent from Size. The X and Y of Size are dropped, so a
// source rectangle's own offset doesn't shift the destination.
TkvGRectF AtPoint(const TkvGPointF& P, const TkvGRectF& Size) {
  return {P.X, P.Y, Size.Width, Size.Height};
}
TkvGPointF ToF(const TkvGPoint& P) {
  return GPointToGPointF(P);
}
} // namespace

// The EnumerateMetaFile overloads all end here, having reduced their destination to points and
// their source to an optional rectangle. A null SrcRect stands for no source restriction. FSrcUnit
// gives the unit of SrcRect and FCallBackData is handed to MCallBack, so both must be set before
// the call.
Status TkvGDIPlusGraphics::Enumerate(TkvGDIPlusMetaFile* MetaFile, const TkvGPointF* DestPoints,
                                     int32_t Count, const TkvGRectF* SrcRect,
                                     EnumerateMetafileProc MCallBack,
                                     TkvGDIPlusImageAttributes* ImageAttributes) {
  return SetStatus(GdipEnumerateMetafileSrcRectDestPoints(
      NativeGraphics, MetaFile ? MetaFile->NativeImage : nullptr, DestPoints, Count, SrcRect,
      FSrcUnit, MCallBack, FCallBackData,
      ImageAttributes ? ImageAttributes->NativeImageAttr : nullptr));
}
// Plays the metafile at its own size. Bounds of 100 by 50 at DestPoint (10,10) give the corners
// (10,10), (110,10) and (10,60). A null MetaFile is tolerated by WholeOf and then reaches the
// native call as a null handle.
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPointF& DestPoint,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return Enumerate(MetaFile, Corners(AtPoint(DestPoint, WholeOf(MetaFile))).data(), 3, nullptr,
                   MCallBack, ImageAttributes);
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPoint& DestPoint,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return EnumerateMetaFile(MetaFile, ToF(DestPoint), MCallBack, ImageAttributes);
}
// The metafile is stretched to DestRect, so its own bounds aren't queried, unlike in the point
// form.
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGRectF& DestRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return Enumerate(MetaFile, Corners(DestRect).data(), 3, nullptr, MCallBack, ImageAttributes);
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGRect& DestRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return EnumerateMetaFile(MetaFile, GRectToF(DestRect), MCallBack, ImageAttributes);
}
// The caller supplies the destination points directly, which allows a rotated or sheared
// parallelogram. Count is passed on unchecked, so the native call decides whether the number is
// acceptable.
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPointF* DestPoints, int32_t Count,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return Enumerate(MetaFile, DestPoints, Count, nullptr, MCallBack, ImageAttributes);
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPoint* DestPoints, int32_t Count,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  auto F = GPointsToF(DestPoints, Count);
  // DestPoints is tested again so that a null argument stays null for the native call, whatever
  // the conversion returned for it.
  return Enumerate(MetaFile, DestPoints ? DataOf(F) : nullptr, Count, nullptr, MCallBack,
                   ImageAttributes);
}
// Plays a part of the metafile unscaled, taking the destination size from SrcRect. SrcRect
// (5,5,20,10) at DestPoint (100,50) gives the corners (100,50), (120,50) and (100,60).
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPointF& DestPoint, const TkvGRectF& SrcRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return Enumerate(MetaFile, Corners(AtPoint(DestPoint, SrcRect)).data(), 3, &SrcRect, MCallBack,
                   ImageAttributes);
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPoint& DestPoint, const TkvGRect& SrcRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return EnumerateMetaFile(MetaFile, ToF(DestPoint), GRectToF(SrcRect), MCallBack, ImageAttributes);
}
// The ratio of DestRect to SrcRect sets the scale, separately for width and height, so different
// proportions distort the picture.
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGRectF& DestRect, const TkvGRectF& SrcRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return Enumerate(MetaFile, Corners(DestRect).data(), 3, &SrcRect, MCallBack, ImageAttributes);
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGRect& DestRect,
                                             const TkvGRect& SrcRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return EnumerateMetaFile(MetaFile, GRectToF(DestRect), GRectToF(SrcRect), MCallBack,
                           ImageAttributes);
}
// The most general form: free destination points and a source part. The address of SrcRect is
// passed on, which is valid because the reference outlives the call.
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPointF* DestPoints, int32_t Count,
                                             const TkvGRectF& SrcRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  return Enumerate(MetaFile, DestPoints, Count, &SrcRect, MCallBack, ImageAttributes);
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile,
                                             const TkvGPoint* DestPoints, int32_t Count,
                                             const TkvGRect& SrcRect,
                                             EnumerateMetafileProc MCallBack,
                                             TkvGDIPlusImageAttributes* ImageAttributes) {
  auto F = GPointsToF(DestPoints, Count);
  // The converted rectangle needs a name because Enumerate takes its address, and the address of a
  // temporary can't be taken. The two-rectangle overloads avoid this by passing references.
  const TkvGRectF Src = GRectToF(SrcRect);
  return Enumerate(MetaFile, DestPoints ? DataOf(F) : nullptr, Count, &Src, MCallBack,
                   ImageAttributes);
}

// --- Clipping and containers ---
Status TkvGDIPlusGraphics::GetClipBounds(TkvGRect& Rect) {
  // The integer form measures with the float overload, chosen by the type of F, and then rounds
  // outward so that the result covers the whole clip area.
  TkvGRectF F;
  Status S = GetClipBounds(F);
  // Rect is written just on success; after a failure the caller still has its old value.
  if (S == Ok) Rect = RoundOut(F);
  return S;
}
// Follows the same steps as GetClipBounds, including leaving Rect untouched on failure, but for
// the clip area that is also inside the visible part of the surface.
Status TkvGDIPlusGraphics::GetVisibleClipBounds(TkvGRect& Rect) {
  TkvGRectF F;
  Status S = GetVisibleClipBounds(F);
  if (S == Ok) Rect = RoundOut(F);
  return S;
}
// Opens a container whose coordinates map SrcRect, measured in Unit_, onto DstRect. The returned
// number identifies the saved state and is needed to end the container, so the caller must keep
// it. The call's success is in the recorded status; S starts at 0 and is returned as it is if the
// native call doesn't set it.
uint32_t TkvGDIPlusGraphics::BeginContainer(const TkvGRectF& DstRect, const TkvGRectF& SrcRect,
                                            int32_t Unit_) {
  uint32_t S = 0;
  SetStatus(GdipBeginContainer(NativeGraphics, &DstRect, &SrcRect, Unit_, &S));
  return S;
}
// The native call takes the size before the data, the reverse of this method's order. Comments are
// meaningful when the graphics object records into a metafile.
Status TkvGDIPlusGraphics::AddMetaFileComment(const uint8_t* Data, uint32_t SizeData) {
  return SetStatus(GdipComment(NativeGraphics, SizeData, Data));
}

// --- Text ---
namespace {
// These three helpers let optional wrapper objects be null without being dereferenced. The null
// then travels to the native call, which decides whether the argument was required.
const TNativeFont* FontOf(const TkvGDIPlusFont* F) {
  return F ? F->NativeFont : nullptr;
}
// A null format is a normal case for text calls: GDI+ then uses its default layout.
const TNativeFormat* FormatOf(const TkvGDIPlusStringFormat* F) {
  return F ? F->NativeFormat : nullptr;
}
const TNativeBrush* BrushOf(const TkvGDIPlusBrush* B) {
  return B ? B->NativeBrush : nullptr;
}
} // namespace

// The native call sees a bare pointer and a count, so GPStringLength settles the count from both
// the string and the caller's Length before the call. String_ must not change during the call,
// because c_str() points into it.
Status TkvGDIPlusGraphics::DrawString(const std::u16string& String_, int32_t Length,
                                      const TkvGDIPlusFont* Font, const TkvGRectF& LayoutRect,
                                      const TkvGDIPlusStringFormat* StringFormat,
                                      const TkvGDIPlusBrush* Brush) {
  return SetStatus(GdipDrawString(NativeGraphics, String_.c_str(), GPStringLength(String_, Length),
                                  FontOf(Font), &LayoutRect, FormatOf(StringFormat),
                                  BrushOf(Brush)));
}
// Takes the same font, layout and format as DrawString and should be given the same values, or the
// measured box won't match the drawn text. CodePointsFitted and LinesFilled are passed through as
// given.
Status TkvGDIPlusGraphics::MeasureString(const std::u16string& String_, int32_t Length,
                                         const TkvGDIPlusFont* Font, const TkvGRectF& LayoutRect,
                                         const TkvGDIPlusStringFormat* StringFormat,
                                         TkvGRectF& BoundingBox, int32_t* CodePointsFitted,
                                         int32_t* LinesFilled) {
  return SetStatus(GdipMeasureString(
      NativeGraphics, String_.c_str(), GPStringLength(String_, Length), FontOf(Font), &LayoutRect,
      FormatOf(StringFormat), &BoundingBox, CodePointsFitted, LinesFilled));
}
Status TkvGDIPlusGraphics::MeasureString(const std::u16string& String_, int32_t Length,
                                         const TkvGDIPlusFont* Font,
                                         const TkvGSizeF& LayoutRectSize,
                                         const TkvGDIPlusStringFormat* StringFormat,
                                         TkvGSizeF& Size, int32_t* CodePointsFitted,
                                         int32_t* LinesFilled) {
  // The layout is placed at the origin because just its extent matters here; the position of the
  // measured box is discarded below.
  const TkvGRectF Layout{0, 0, LayoutRectSize.Width, LayoutRectSize.Height};
  TkvGRectF Box;
  Status S = MeasureString(String_, Length, Font, Layout, StringFormat, Box, CodePointsFitted,
                           LinesFilled);
  // Size is updated on success alone, so a failed measurement can't be mistaken for a new empty
  // size.
  if (S == Ok) Size = {Box.Width, Box.Height};
  return S;
}
// Fills one region per character range; the ranges themselves are set beforehand on StringFormat.
// The region objects belong to the caller and are modified through their native handles.
Status TkvGDIPlusGraphics::MeasureCharacterRanges(const std::u16string& String_, int32_t Length,
                                                  const TkvGDIPlusFont* Font,
                                                  const TkvGRectF& LayoutRect,
                                                  const TkvGDIPlusStringFormat* StringFormat,
                                                  int32_t RegionCount,
                                                  TkvGDIPlusRegion* const* Regions) {
  // This test has to come before the vector is sized, since a negative RegionCount cast to size_t
  // would ask for an enormous array.
  if (RegionCount <= 0 || !Regions) return InvalidParameter;
  std::vector<TNativeRegion*> Natives(size_t(RegionCount), nullptr);
  for (int32_t I = 0; I < RegionCount; ++I)
    Natives[size_t(I)] = Regions[I] ? Regions[I]->NativeRegion : nullptr;
  return SetStatus(GdipMeasureCharacterRanges(
      NativeGraphics, String_.c_str(), GPStringLength(String_, Length), FontOf(Font), &LayoutRect,
      FormatOf(StringFormat), RegionCount, Natives.data()));
}
// Draws at explicit positions with no layout rectangle or string format. Length goes to the native
// call unaltered, without GPStringLength, because Text is a raw array whose size isn't known here.
// Flags decide, among other things, whether the values in Text are characters or glyph indices,
// and AMatrix is optional.
Status TkvGDIPlusGraphics::DrawDriverString(const uint16_t* Text, int32_t Length,
                                            const TkvGDIPlusFont* Font,
                                            const TkvGDIPlusBrush* Brush,
                                            const TkvGPointF* Positions, int32_t Flags,
                                            const TkvGDIPlusMatrix* AMatrix) {
  return SetStatus(GdipDrawDriverString(NativeGraphics, Text, Length, FontOf(Font), BrushOf(Brush),
                                        Positions, Flags,
                                        AMatrix ? AMatrix->NativeMatrix : nullptr));
}
// The measuring twin of DrawDriverString: same text, positions, flags and matrix, but no brush, as
// colour doesn't affect the extent. Use the same Flags for both, or the values in Text may be read
// differently.
Status TkvGDIPlusGraphics::MeasureDriverString(const uint16_t* Text, int32_t Length,
                                               const TkvGDIPlusFont* Font,
                                               const TkvGPointF* Positions, int32_t Flags,
                                               const TkvGDIPlusMatrix* AMatrix,
                                               TkvGRectF& BoundingBox) {
  return SetStatus(GdipMeasureDriverString(NativeGraphics, Text, Length, FontOf(Font), Positions,
                                           Flags, AMatrix ? AMatrix->NativeMatrix : nullptr,
                                           &BoundingBox));
}
