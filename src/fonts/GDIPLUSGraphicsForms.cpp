// The less-used forms of the graphics object: curves, pies, integer twins, image parts, metafile
// playback, containers and text.
#include "fonts/GDIPLUSFont.h"
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPenBrush.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const TkvGPointF* DataOf(const std::vector<TkvGPointF>& F) {
  return F.empty() ? nullptr : F.data();
}
std::vector<TkvGRectF> RectsToF(const TkvGRect* Rects, int32_t Count) {
  std::vector<TkvGRectF> F;
  if (!Rects || Count <= 0) return F;
  F.reserve(size_t(Count));
  for (int32_t i = 0; i < Count; ++i)
    F.push_back(GRectToF(Rects[i]));
  return F;
}
TkvGRect RoundOut(const TkvGRectF& R) {
  auto C = [](double V) { return int32_t(std::clamp(V, -2e9, 2e9)); };
  int32_t L = C(std::floor(R.X)), T = C(std::floor(R.Y));
  return {L, T, C(std::ceil(double(R.X) + R.Width)) - L, C(std::ceil(double(R.Y) + R.Height)) - T};
}
} // namespace

Status TkvGDIPlusGraphics::TransformPoints(CoordinateSpace DestSpace, CoordinateSpace SrcSpace,
                                           TkvGPoint* Pts, int32_t Count) {
  return SetStatus(GdipTransformPointsI(NativeGraphics, DestSpace, SrcSpace, Pts, Count));
}
Status TkvGDIPlusGraphics::GetNearestColor(uint32_t& Color) {
  return SetStatus(GdipGetNearestColor(NativeGraphics, &Color));
}

// Every outline and fill of a figure goes through a path of that figure.
#define KV_FIGURE(Build)                                                                           \
  TkvGDIPlusGraphicsPath P;                                                                        \
  if (Status S = P.Build; S != Ok) return SetStatus(S)

Status TkvGDIPlusGraphics::DrawLines(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                     int32_t Count) {
  auto F = GPointsToF(Points, Count);
  return DrawLines(Pen, DataOf(F), Count);
}
Status TkvGDIPlusGraphics::DrawArc(const TkvGDIPlusPen& Pen, float X, float Y, float Width,
                                   float Height, float StartAngle, float SweepAngle) {
  KV_FIGURE(AddArc(X, Y, Width, Height, StartAngle, SweepAngle));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawBezier(const TkvGDIPlusPen& Pen, float X1, float Y1, float X2,
                                      float Y2, float X3, float Y3, float X4, float Y4) {
  KV_FIGURE(AddBezier(X1, Y1, X2, Y2, X3, Y3, X4, Y4));
  return Stroke(Pen, P);
}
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
Status TkvGDIPlusGraphics::DrawRectangles(const TkvGDIPlusPen& Pen, const TkvGRectF* Rects,
                                          int32_t Count) {
  KV_FIGURE(AddRectangles(Rects, Count));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawRectangles(const TkvGDIPlusPen& Pen, const TkvGRect* Rects,
                                          int32_t Count) {
  auto F = RectsToF(Rects, Count);
  return DrawRectangles(Pen, F.empty() ? nullptr : F.data(), Count);
}
Status TkvGDIPlusGraphics::DrawPie(const TkvGDIPlusPen& Pen, float X, float Y, float Width,
                                   float Height, float StartAngle, float SweepAngle) {
  KV_FIGURE(AddPie(X, Y, Width, Height, StartAngle, SweepAngle));
  return Stroke(Pen, P);
}
Status TkvGDIPlusGraphics::DrawPolygon(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                       int32_t Count) {
  auto F = GPointsToF(Points, Count);
  return DrawPolygon(Pen, DataOf(F), Count);
}
Status TkvGDIPlusGraphics::DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points,
                                     int32_t Count, float Tension) {
  KV_FIGURE(AddCurve(Points, Count, Tension));
  return Stroke(Pen, P);
}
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
Status TkvGDIPlusGraphics::DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points,
                                     int32_t Count, int32_t Offset, int32_t NumberOfSegments,
                                     float Tension) {
  auto F = GPointsToF(Points, Count);
  return DrawCurve(Pen, DataOf(F), Count, Offset, NumberOfSegments, Tension);
}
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
Status TkvGDIPlusGraphics::FillPolygon(const TkvGDIPlusBrush& Brush, const TkvGPoint* Points,
                                       int32_t Count, FillMode Mode) {
  auto F = GPointsToF(Points, Count);
  return FillPolygon(Brush, DataOf(F), Count, Mode);
}
Status TkvGDIPlusGraphics::FillPie(const TkvGDIPlusBrush& Brush, float X, float Y, float Width,
                                   float Height, float StartAngle, float SweepAngle) {
  KV_FIGURE(AddPie(X, Y, Width, Height, StartAngle, SweepAngle));
  return Fill(Brush, P);
}
Status TkvGDIPlusGraphics::FillClosedCurve(const TkvGDIPlusBrush& Brush, const TkvGPointF* Points,
                                           int32_t Count, FillMode Mode, float Tension) {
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

Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, float X, float Y, float SrcX,
                                     float SrcY, float SrcWidth, float SrcHeight, int32_t SrcUnit) {
  TkvGPointF P[3] = {{X, Y}, {X + SrcWidth, Y}, {X, Y + SrcHeight}};
  return SetStatus(GdipDrawImagePointsRect(NativeGraphics, Image ? Image->NativeImage : nullptr, P,
                                           3, SrcX, SrcY, SrcWidth, SrcHeight, SrcUnit, nullptr,
                                           nullptr, nullptr));
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, int32_t X, int32_t Y, int32_t SrcX,
                                     int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                                     int32_t SrcUnit) {
  return DrawImage(Image, float(X), float(Y), float(SrcX), float(SrcY), float(SrcWidth),
                   float(SrcHeight), SrcUnit);
}
Status TkvGDIPlusGraphics::DrawImage(TkvGDIPlusImage* Image, const TkvGRectF& DestRect, float SrcX,
                                     float SrcY, float SrcWidth, float SrcHeight, int32_t SrcUnit,
                                     TkvGDIPlusImageAttributes* Attr) {
  TkvGPointF P[3] = {{DestRect.X, DestRect.Y},
                     {DestRect.X + DestRect.Width, DestRect.Y},
                     {DestRect.X, DestRect.Y + DestRect.Height}};
  return SetStatus(GdipDrawImagePointsRect(
      NativeGraphics, Image ? Image->NativeImage : nullptr, P, 3, SrcX, SrcY, SrcWidth, SrcHeight,
      SrcUnit, Attr ? Attr->NativeImageAttr : nullptr, FCallBack, FCallBackData));
}

// --- Metafile playback ---
namespace {
Status NoMetafiles() {
  return GdipImageNotImplemented();
}
} // namespace
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPointF&,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPoint&,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGRectF&,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGRect&,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPointF*, int32_t,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPoint*, int32_t,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPointF&,
                                             const TkvGRectF&, EnumerateMetafileProc,
                                             TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPoint&, const TkvGRect&,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGRectF&,
                                             const TkvGRectF&, EnumerateMetafileProc,
                                             TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGRect&, const TkvGRect&,
                                             EnumerateMetafileProc, TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPointF*, int32_t,
                                             const TkvGRectF&, EnumerateMetafileProc,
                                             TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}
Status TkvGDIPlusGraphics::EnumerateMetaFile(TkvGDIPlusMetaFile*, const TkvGPoint*, int32_t,
                                             const TkvGRect&, EnumerateMetafileProc,
                                             TkvGDIPlusImageAttributes*) {
  return SetStatus(NoMetafiles());
}

// --- Clipping and containers ---
Status TkvGDIPlusGraphics::GetClipBounds(TkvGRect& Rect) {
  TkvGRectF F;
  Status S = GetClipBounds(F);
  if (S == Ok) Rect = RoundOut(F);
  return S;
}
Status TkvGDIPlusGraphics::GetVisibleClipBounds(TkvGRect& Rect) {
  TkvGRectF F;
  Status S = GetVisibleClipBounds(F);
  if (S == Ok) Rect = RoundOut(F);
  return S;
}
uint32_t TkvGDIPlusGraphics::BeginContainer(const TkvGRectF& DstRect, const TkvGRectF& SrcRect,
                                            int32_t Unit_) {
  uint32_t S = 0;
  SetStatus(GdipBeginContainer(NativeGraphics, &DstRect, &SrcRect, Unit_, &S));
  return S;
}
Status TkvGDIPlusGraphics::AddMetaFileComment(const uint8_t* Data, uint32_t SizeData) {
  return SetStatus(GdipComment(NativeGraphics, SizeData, Data));
}

// --- Text ---
Status TkvGDIPlusGraphics::DrawString(const std::u16string&, int32_t, const TkvGDIPlusFont*,
                                      const TkvGRectF&, const TkvGDIPlusStringFormat*,
                                      const TkvGDIPlusBrush*) {
  return SetStatus(GdipTextNotImplemented());
}
Status TkvGDIPlusGraphics::MeasureString(const std::u16string&, int32_t, const TkvGDIPlusFont*,
                                         const TkvGRectF&, const TkvGDIPlusStringFormat*,
                                         TkvGRectF&, int32_t*, int32_t*) {
  return SetStatus(GdipTextNotImplemented());
}
Status TkvGDIPlusGraphics::MeasureString(const std::u16string&, int32_t, const TkvGDIPlusFont*,
                                         const TkvGSizeF&, const TkvGDIPlusStringFormat*,
                                         TkvGSizeF&, int32_t*, int32_t*) {
  return SetStatus(GdipTextNotImplemented());
}
Status TkvGDIPlusGraphics::MeasureCharacterRanges(const std::u16string&, int32_t,
                                                  const TkvGDIPlusFont*, const TkvGRectF&,
                                                  const TkvGDIPlusStringFormat*,
                                                  int32_t RegionCount, TkvGDIPlusRegion* const*) {
  if (RegionCount <= 0) return InvalidParameter;
  return SetStatus(GdipTextNotImplemented());
}
Status TkvGDIPlusGraphics::DrawDriverString(const uint16_t*, int32_t, const TkvGDIPlusFont*,
                                            const TkvGDIPlusBrush*, const TkvGPointF*, int32_t,
                                            const TkvGDIPlusMatrix*) {
  return SetStatus(GdipTextNotImplemented());
}
Status TkvGDIPlusGraphics::MeasureDriverString(const uint16_t*, int32_t, const TkvGDIPlusFont*,
                                               const TkvGPointF*, int32_t, const TkvGDIPlusMatrix*,
                                               TkvGRectF&) {
  return SetStatus(GdipTextNotImplemented());
}
