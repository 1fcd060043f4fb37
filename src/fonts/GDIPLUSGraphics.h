/*
 * Declares a canvas in the GDI+ style, where wide families of overloads narrow down to a few calls
 * that take floats. The bodies given here do little more than unpack a point or rectangle, turn
 * integers into floats, or fill in a missing argument before forwarding. The real work sits behind
 * the declarations without a body. Transform, page unit, clip and quality settings are state of
 * the object, so they have to be set before the drawing they should affect. Save with Restore, and
 * BeginContainer with EndContainer, bracket temporary changes to that state. Most operations
 * answer with a Status, while queries that return their value directly have no room to report a
 * failure.
 */
#pragma once
// The drawing surface of the object layer: a graphics object over a device context or an image.
#include "fonts/GDIPLUSPath.h"

#include <memory>
#include <string>

// Forward declarations are enough here because these types appear just as pointers and references.
// Code that looks inside one of them, or creates one, has to include its own header.
class TDC;
class TkvGDIPlusPen;
class TkvGDIPlusBrush;
class TkvGDIPlusImage;
class TkvGDIPlusImageAttributes;
class TkvGDIPlusMetaFile;
class TkvGDIPlusFont;
class TkvGDIPlusStringFormat;

// Point, rectangle, matrix, region and path types arrive through the path header, so that include
// has to stay even though the path class itself is used by reference.
class TkvGDIPlusGraphics : public TkvGDIPlusBase {
public:
  // Explicit matters because SetClip accepts a const TkvGDIPlusGraphics&. Without it, passing a
  // bare TDC* or image pointer there would silently build a temporary graphics object and take the
  // clip from that.
  explicit TkvGDIPlusGraphics(TDC* ADC);
  // The device is the context's own; the second context is not consulted.
  TkvGDIPlusGraphics(TDC* ADC, void* HDevice);
  // The image comes in as a raw pointer and nothing in the signature extends its life, so the
  // caller should keep it alive for as long as this object draws on it.
  explicit TkvGDIPlusGraphics(TkvGDIPlusImage* Image);
  // The override compiles because the base destructor is virtual, so deleting the object through a
  // TkvGDIPlusBase pointer still runs this destructor.
  ~TkvGDIPlusGraphics() override;
  // Both factories hand ownership to the caller through unique_ptr. Dropping the result destroys
  // the graphics object at the end of the statement.
  static std::unique_ptr<TkvGDIPlusGraphics> FromHDC(TDC* ADC);
  static std::unique_ptr<TkvGDIPlusGraphics> FromImage(TkvGDIPlusImage* Image);

  // The source unit is a plain field of this object. Setting it stores the value unchecked, makes
  // no native call and returns no Status.
  int32_t GetSrcUnit() const { return FSrcUnit; }
  void SetSrcUnit(int32_t Value) { FSrcUnit = Value; }

  // Half-pixel offset and nearest-neighbour sampling, as raster output wants.
  void InitParams();
  // GetHDC and ReleaseHDC form a pair, as in GDI+: hand back the same context that was obtained,
  // and do not draw through this object in between.
  TDC* GetHDC();
  void ReleaseHDC(TDC* ADC);
  // Returns nothing, so a failure does not show to the caller here. In GDI+ the default intention
  // starts the pending work without waiting for it, while the sync intention waits until it is
  // done.
  void Flush(FlushIntention Intention = FlushIntentionFlush);
  // In GDI+ this origin anchors dithering and hatch patterns. It does not shift the coordinates of
  // shapes; TranslateTransform does that.
  Status SetRenderingOrigin(int32_t X, int32_t Y);
  Status GetRenderingOrigin(int32_t& X, int32_t& Y);
  // In GDI+ terms, source-over blends a half transparent colour with what is already there, while
  // source-copy replaces the pixel, alpha included.
  Status SetCompositingMode(CompositingMode Mode);
  CompositingMode GetCompositingMode();
  // Compositing quality, interpolation, smoothing and pixel offset travel as int32_t instead of an
  // enum type, so the compiler accepts a constant from the wrong family. Check the constant
  // against the setter when changing such a call.
  Status SetCompositingQuality(int32_t Quality);
  int32_t GetCompositingQuality();
  Status SetTextRenderingHint(TextRenderingHint NewMode);
  TextRenderingHint GetTextRenderingHint();
  Status SetTextContrast(uint32_t Contrast);
  uint32_t GetTextContrast();
  Status SetInterpolationMode(int32_t Mode);
  int32_t GetInterpolationMode();
  Status SetSmoothingMode(int32_t Mode);
  int32_t GetSmoothingMode();
  Status SetPixelOffsetMode(int32_t Mode);
  int32_t GetPixelOffsetMode();
  // Replaces the whole world transform, whereas the Multiply, Translate, Scale and Rotate calls
  // below combine with the one already set.
  Status SetTransform(const TkvGDIPlusMatrix& AMatrix);
  Status ResetTransform();
  // With the default prepend order the new step acts on points before the steps set earlier. After
  // TranslateTransform(10, 0), ScaleTransform(2, 2) maps x = 5 to 5 * 2 + 10 = 20; with append
  // order it would be (5 + 10) * 2 = 30. Swapping two calls therefore changes the picture.
  Status MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status TranslateTransform(float Dx, float Dy, MatrixOrder Order = MatrixOrderPrepend);
  Status ScaleTransform(float Sx, float Sy, MatrixOrder Order = MatrixOrderPrepend);
  // The angle is in degrees, following GDI+, not in radians.
  Status RotateTransform(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  Status GetTransform(TkvGDIPlusMatrix& AMatrix);
  // Page unit and page scale act after the world transform. By the GDI+ rules, a length of 1 in
  // inches with a page scale of 0.5 on a 96 dpi surface comes out as 1 * 0.5 * 96 = 48 pixels.
  Status SetPageUnit(int32_t Unit_);
  int32_t GetPageUnit();
  Status SetPageScale(float Scale);
  float GetPageScale();
  float GetDpiX();
  float GetDpiY();
  // The destination space comes before the source space, which is easy to swap by mistake. Pts is
  // not const because the results overwrite the input, so copy the points first if the originals
  // are still needed.
  Status TransformPoints(CoordinateSpace DestSpace, CoordinateSpace SrcSpace, TkvGPointF* Pts,
                         int32_t Count);
  // Results land in integer points, so a fractional coordinate cannot survive, and converting
  // there and back may not return the starting values.
  Status TransformPoints(CoordinateSpace DestSpace, CoordinateSpace SrcSpace, TkvGPoint* Pts,
                         int32_t Count);
  // Color is both input and output: the caller's value is replaced by the answer.
  Status GetNearestColor(uint32_t& Color);
  // The drawing layer has no palettes.
  void* GetHalftonePalette() { return nullptr; }

  Status Clear(uint32_t Color);
  // The other DrawLine overloads end up here. Four integers or four floats pick an overload
  // cleanly, but mixing the two, or passing double literals such as 1.5, is ambiguous and does not
  // compile.
  Status DrawLine(const TkvGDIPlusPen& Pen, float X1, float Y1, float X2, float Y2);
  Status DrawLine(const TkvGDIPlusPen& Pen, const TkvGPointF& P1, const TkvGPointF& P2) {
    return DrawLine(Pen, P1.X, P1.Y, P2.X, P2.Y);
  }
  // Integers become floats on the way, which is exact up to 16777216 (2 to the power 24). Beyond
  // that neighbouring values merge: 16777217 turns into 16777216. The same holds for the other
  // integer overloads.
  Status DrawLine(const TkvGDIPlusPen& Pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return DrawLine(Pen, float(X1), float(Y1), float(X2), float(Y2));
  }
  Status DrawLine(const TkvGDIPlusPen& Pen, const TkvGPoint& P1, const TkvGPoint& P2) {
    return DrawLine(Pen, P1.X, P1.Y, P2.X, P2.Y);
  }
  // Joins consecutive points without closing the figure: three points give two segments.
  // DrawPolygon adds the closing side, so the same three points give a triangle.
  Status DrawLines(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count);
  Status DrawLines(const TkvGDIPlusPen& Pen, const TkvGPoint* Points, int32_t Count);
  // Angles follow GDI+: degrees, measured clockwise from the x axis, with the sweep relative to
  // the start. Start 90 and sweep 90 covers 90 to 180. The rectangle bounds the full ellipse, not
  // the visible piece of arc.
  Status DrawArc(const TkvGDIPlusPen& Pen, float X, float Y, float Width, float Height,
                 float StartAngle, float SweepAngle);
  Status DrawArc(const TkvGDIPlusPen& Pen, const TkvGRectF& R, float StartAngle, float SweepAngle) {
    return DrawArc(Pen, R.X, R.Y, R.Width, R.Height, StartAngle, SweepAngle);
  }
  // Just the rectangle is integer here; the angles remain floats in every overload.
  Status DrawArc(const TkvGDIPlusPen& Pen, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 float StartAngle, float SweepAngle) {
    return DrawArc(Pen, float(X), float(Y), float(Width), float(Height), StartAngle, SweepAngle);
  }
  Status DrawArc(const TkvGDIPlusPen& Pen, const TkvGRect& R, float StartAngle, float SweepAngle) {
    return DrawArc(Pen, GRectToF(R), StartAngle, SweepAngle);
  }
  Status DrawBezier(const TkvGDIPlusPen& Pen, float X1, float Y1, float X2, float Y2, float X3,
                    float Y3, float X4, float Y4);
  Status DrawBezier(const TkvGDIPlusPen& Pen, const TkvGPointF& P1, const TkvGPointF& P2,
                    const TkvGPointF& P3, const TkvGPointF& P4) {
    return DrawBezier(Pen, P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, P4.X, P4.Y);
  }
  Status DrawBezier(const TkvGDIPlusPen& Pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
    return DrawBezier(Pen, float(X1), float(Y1), float(X2), float(Y2), float(X3), float(Y3),
                      float(X4), float(Y4));
  }
  Status DrawBezier(const TkvGDIPlusPen& Pen, const TkvGPoint& P1, const TkvGPoint& P2,
                    const TkvGPoint& P3, const TkvGPoint& P4) {
    return DrawBezier(Pen, P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, P4.X, P4.Y);
  }
  // Consecutive curves share an end point, so the count has to be one more than a multiple of
  // three: 4 points for one curve, 7 for two.
  Status DrawBeziers(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count);
  Status DrawBeziers(const TkvGDIPlusPen& Pen, const TkvGPoint* Points, int32_t Count);
  // The last two numbers are a size, not the opposite corner. A rectangle from x = 10 to x = 30 is
  // passed as X = 10, Width = 20.
  Status DrawRectangle(const TkvGDIPlusPen& Pen, float X, float Y, float Width, float Height);
  Status DrawRectangle(const TkvGDIPlusPen& Pen, const TkvGRectF& R) {
    return DrawRectangle(Pen, R.X, R.Y, R.Width, R.Height);
  }
  Status DrawRectangle(const TkvGDIPlusPen& Pen, int32_t X, int32_t Y, int32_t Width,
                       int32_t Height) {
    return DrawRectangle(Pen, float(X), float(Y), float(Width), float(Height));
  }
  Status DrawRectangle(const TkvGDIPlusPen& Pen, const TkvGRect& R) {
    return DrawRectangle(Pen, GRectToF(R));
  }
  Status DrawRectangles(const TkvGDIPlusPen& Pen, const TkvGRectF* Rects, int32_t Count);
  Status DrawRectangles(const TkvGDIPlusPen& Pen, const TkvGRect* Rects, int32_t Count);
  // The numbers describe the bounding box, not a centre and radii. A circle of radius 10 around
  // (50, 50) is X = 40, Y = 40, Width = 20, Height = 20.
  Status DrawEllipse(const TkvGDIPlusPen& Pen, float X, float Y, float Width, float Height);
  Status DrawEllipse(const TkvGDIPlusPen& Pen, const TkvGRectF& R) {
    return DrawEllipse(Pen, R.X, R.Y, R.Width, R.Height);
  }
  Status DrawEllipse(const TkvGDIPlusPen& Pen, int32_t X, int32_t Y, int32_t Width,
                     int32_t Height) {
    return DrawEllipse(Pen, float(X), float(Y), float(Width), float(Height));
  }
  Status DrawEllipse(const TkvGDIPlusPen& Pen, const TkvGRect& R) {
    return DrawEllipse(Pen, GRectToF(R));
  }
  Status DrawPie(const TkvGDIPlusPen& Pen, float X, float Y, float Width, float Height,
                 float StartAngle, float SweepAngle);
  Status DrawPie(const TkvGDIPlusPen& Pen, const TkvGRectF& R, float StartAngle, float SweepAngle) {
    return DrawPie(Pen, R.X, R.Y, R.Width, R.Height, StartAngle, SweepAngle);
  }
  Status DrawPie(const TkvGDIPlusPen& Pen, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 float StartAngle, float SweepAngle) {
    return DrawPie(Pen, float(X), float(Y), float(Width), float(Height), StartAngle, SweepAngle);
  }
  Status DrawPie(const TkvGDIPlusPen& Pen, const TkvGRect& R, float StartAngle, float SweepAngle) {
    return DrawPie(Pen, GRectToF(R), StartAngle, SweepAngle);
  }
  Status DrawPolygon(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count);
  Status DrawPolygon(const TkvGDIPlusPen& Pen, const TkvGPoint* Points, int32_t Count);
  // A single number after Count is taken as the tension, even when it is an integer:
  // DrawCurve(Pen, P, 5, 1) draws the whole curve with tension 1.0. A tension of 0 gives straight
  // segments.
  Status DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count,
                   float Tension = 0.5f);
  // Two integers after Count select a stretch of the curve. By the GDI+ rules, 5 points with
  // Offset 1 and 2 segments draw from point 1 to point 3, with the outer points still shaping the
  // bends.
  Status DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count,
                   int32_t Offset, int32_t NumberOfSegments, float Tension = 0.5f);
  Status DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points, int32_t Count,
                   float Tension = 0.5f);
  Status DrawCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points, int32_t Count, int32_t Offset,
                   int32_t NumberOfSegments, float Tension = 0.5f);
  Status DrawClosedCurve(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count,
                         float Tension = 0.5f);
  Status DrawClosedCurve(const TkvGDIPlusPen& Pen, const TkvGPoint* Points, int32_t Count,
                         float Tension = 0.5f);
  // Takes pen and path by pointer, whereas the other pen calls take the pen by reference and
  // FillPath takes both its arguments by reference. Callers therefore have to pass addresses here.
  Status DrawPath(const TkvGDIPlusPen* Pen, const TkvGDIPlusGraphicsPath* Path);
  Status FillRectangle(const TkvGDIPlusBrush& Brush, float X, float Y, float Width, float Height);
  Status FillRectangle(const TkvGDIPlusBrush& Brush, const TkvGRectF& R) {
    return FillRectangle(Brush, R.X, R.Y, R.Width, R.Height);
  }
  Status FillRectangle(const TkvGDIPlusBrush& Brush, const TkvGRect& R) {
    return FillRectangle(Brush, float(R.X), float(R.Y), float(R.Width), float(R.Height));
  }
  Status FillRectangle(const TkvGDIPlusBrush& Brush, int32_t X, int32_t Y, int32_t Width,
                       int32_t Height) {
    return FillRectangle(Brush, float(X), float(Y), float(Width), float(Height));
  }
  Status FillRectangles(const TkvGDIPlusBrush& Brush, const TkvGRectF* Rects, int32_t Count);
  Status FillRectangles(const TkvGDIPlusBrush& Brush, const TkvGRect* Rects, int32_t Count);
  // The mode matters when the outline crosses itself. Alternate leaves the middle of a
  // five-pointed star drawn in one stroke empty, while winding fills it.
  Status FillPolygon(const TkvGDIPlusBrush& Brush, const TkvGPointF* Points, int32_t Count,
                     FillMode Mode = FillModeAlternate);
  Status FillPolygon(const TkvGDIPlusBrush& Brush, const TkvGPoint* Points, int32_t Count,
                     FillMode Mode = FillModeAlternate);
  Status FillEllipse(const TkvGDIPlusBrush& Brush, float X, float Y, float Width, float Height);
  Status FillEllipse(const TkvGDIPlusBrush& Brush, const TkvGRectF& R) {
    return FillEllipse(Brush, R.X, R.Y, R.Width, R.Height);
  }
  Status FillEllipse(const TkvGDIPlusBrush& Brush, int32_t X, int32_t Y, int32_t Width,
                     int32_t Height) {
    return FillEllipse(Brush, float(X), float(Y), float(Width), float(Height));
  }
  Status FillEllipse(const TkvGDIPlusBrush& Brush, const TkvGRect& R) {
    return FillEllipse(Brush, GRectToF(R));
  }
  Status FillPie(const TkvGDIPlusBrush& Brush, float X, float Y, float Width, float Height,
                 float StartAngle, float SweepAngle);
  Status FillPie(const TkvGDIPlusBrush& Brush, const TkvGRectF& R, float StartAngle,
                 float SweepAngle) {
    return FillPie(Brush, R.X, R.Y, R.Width, R.Height, StartAngle, SweepAngle);
  }
  Status FillPie(const TkvGDIPlusBrush& Brush, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 float StartAngle, float SweepAngle) {
    return FillPie(Brush, float(X), float(Y), float(Width), float(Height), StartAngle, SweepAngle);
  }
  Status FillPie(const TkvGDIPlusBrush& Brush, const TkvGRect& R, float StartAngle,
                 float SweepAngle) {
    return FillPie(Brush, GRectToF(R), StartAngle, SweepAngle);
  }
  // Mode stands before Tension, so changing the tension means spelling out the mode as well.
  // DrawClosedCurve has no mode and takes the tension directly after the count.
  Status FillClosedCurve(const TkvGDIPlusBrush& Brush, const TkvGPointF* Points, int32_t Count,
                         FillMode Mode = FillModeAlternate, float Tension = 0.5f);
  Status FillClosedCurve(const TkvGDIPlusBrush& Brush, const TkvGPoint* Points, int32_t Count,
                         FillMode Mode = FillModeAlternate, float Tension = 0.5f);
  Status FillPath(const TkvGDIPlusBrush& Brush, const TkvGDIPlusGraphicsPath& Path);
  Status FillRegion(const TkvGDIPlusBrush& Brush, const TkvGDIPlusRegion& ARegion);

  // Whole image at its size, into a rectangle, onto three or four points.
  Status DrawImage(TkvGDIPlusImage* Image, float X, float Y);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPointF& P) {
    return DrawImage(Image, P.X, P.Y);
  }
  Status DrawImage(TkvGDIPlusImage* Image, int32_t X, int32_t Y) {
    return DrawImage(Image, float(X), float(Y));
  }
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPoint& P) {
    return DrawImage(Image, P.X, P.Y);
  }
  Status DrawImage(TkvGDIPlusImage* Image, float X, float Y, float Width, float Height);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGRectF& R) {
    return DrawImage(Image, R.X, R.Y, R.Width, R.Height);
  }
  Status DrawImage(TkvGDIPlusImage* Image, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    return DrawImage(Image, float(X), float(Y), float(Width), float(Height));
  }
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGRect& R) {
    return DrawImage(Image, GRectToF(R));
  }
  // With three points, GDI+ reads them as the upper left, upper right and lower left corners and
  // derives the fourth. From (0,0), (10,0) and (5,20) the lower right corner is (10 + 5 - 0, 0 +
  // 20 - 0) = (15,20), so the image is sheared into a parallelogram.
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPointF* DestPoints, int32_t Count);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPoint* DestPoints, int32_t Count);
  // A part of the image at its size (in SrcUnit) from a point.
  Status DrawImage(TkvGDIPlusImage* Image, float X, float Y, float SrcX, float SrcY, float SrcWidth,
                   float SrcHeight, int32_t SrcUnit);
  Status DrawImage(TkvGDIPlusImage* Image, int32_t X, int32_t Y, int32_t SrcX, int32_t SrcY,
                   int32_t SrcWidth, int32_t SrcHeight, int32_t SrcUnit);
  // Here the source part is stretched to the destination rectangle, so a 50 by 50 part drawn into
  // 100 by 100 doubles in size. The unit has to be given in this form; the three overloads that
  // follow have no unit parameter.
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGRectF& DestRect, float SrcX, float SrcY,
                   float SrcWidth, float SrcHeight, int32_t SrcUnit,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGRect& DestRect, int32_t SrcX, int32_t SrcY,
                   int32_t SrcWidth, int32_t SrcHeight,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPoint* DestPoints, int32_t Count, int32_t SrcX,
                   int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPointF* DestPoints, int32_t Count, float SrcX,
                   float SrcY, float SrcWidth, float SrcHeight,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);

  // Hands the metafile's records to the callback (with the callback data of this object); the
  // records the callback plays (TkvGDIPlusMetaFile::PlayRecord) are drawn as DrawImage would
  // draw the metafile at the destination.
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPointF& DestPoint,
                           EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  // The public overloads combine a point, a rectangle or a point array as destination, in float or
  // integer form, with or without a source rectangle. A new combination needs the same optional
  // image attributes at the end to match.
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPoint& DestPoint,
                           EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGRectF& DestRect,
                           EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGRect& DestRect,
                           EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPointF* DestPoints,
                           int32_t Count, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPoint* DestPoints, int32_t Count,
                           EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  // From here on the overloads also name the part of the metafile to play. None of them has a
  // parameter for the unit of that rectangle.
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPointF& DestPoint,
                           const TkvGRectF& SrcRect, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPoint& DestPoint,
                           const TkvGRect& SrcRect, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGRectF& DestRect,
                           const TkvGRectF& SrcRect, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGRect& DestRect,
                           const TkvGRect& SrcRect, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPointF* DestPoints,
                           int32_t Count, const TkvGRectF& SrcRect, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status EnumerateMetaFile(TkvGDIPlusMetaFile* MetaFile, const TkvGPoint* DestPoints, int32_t Count,
                           const TkvGRect& SrcRect, EnumerateMetafileProc MCallBack,
                           TkvGDIPlusImageAttributes* ImageAttributes = nullptr);

  // The default mode discards the current clip. Pass another combine mode, or use IntersectClip or
  // ExcludeClip, to build on what is already set.
  Status SetClip(const TkvGDIPlusGraphics& G, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGRectF& Rect, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGDIPlusGraphicsPath& Path, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGDIPlusRegion& ARegion, CombineMode Mode = CombineModeReplace);
  Status SetClip(const Region& HRgn, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGRect& Rect, CombineMode Mode = CombineModeReplace) {
    return SetClip(GRectToF(Rect), Mode);
  }
  // With a clip of (0, 0, 100, 100), intersecting (50, 50, 100, 100) leaves (50, 50, 50, 50).
  // Repeated calls can only shrink the clip.
  Status IntersectClip(const TkvGRectF& Rect) { return SetClip(Rect, CombineModeIntersect); }
  Status IntersectClip(const TkvGRect& Rect) { return SetClip(Rect, CombineModeIntersect); }
  Status IntersectClip(const TkvGDIPlusRegion& ARegion) {
    return SetClip(ARegion, CombineModeIntersect);
  }
  // The remainder need not be a rectangle: cutting a corner out of a square leaves an L shape,
  // whose bounds are still the full square. GetClipBounds alone therefore does not describe the
  // clip.
  Status ExcludeClip(const TkvGRectF& Rect) { return SetClip(Rect, CombineModeExclude); }
  Status ExcludeClip(const TkvGRect& Rect) { return SetClip(Rect, CombineModeExclude); }
  Status ExcludeClip(const TkvGDIPlusRegion& ARegion) {
    return SetClip(ARegion, CombineModeExclude);
  }
  Status ResetClip();
  Status TranslateClip(float Dx, float Dy);
  Status TranslateClip(int32_t Dx, int32_t Dy) { return TranslateClip(float(Dx), float(Dy)); }
  Status GetClip(TkvGDIPlusRegion& ARegion);
  Status GetClipBounds(TkvGRectF& Rect);
  Status GetClipBounds(TkvGRect& Rect);
  bool IsClipEmpty();
  // In GDI+ the visible clip is the clip set here intersected with the clip of the device itself,
  // so it can be smaller than what GetClipBounds reports, or empty while IsClipEmpty is false.
  Status GetVisibleClipBounds(TkvGRectF& Rect);
  Status GetVisibleClipBounds(TkvGRect& Rect);
  bool IsVisibleClipEmpty();
  bool IsVisible(float X, float Y);
  bool IsVisible(const TkvGPointF& P) { return IsVisible(P.X, P.Y); }
  bool IsVisible(int32_t X, int32_t Y) { return IsVisible(float(X), float(Y)); }
  bool IsVisible(const TkvGPoint& P) { return IsVisible(P.X, P.Y); }
  // In GDI+ a rectangle counts as visible when some part of it meets the visible clip, so true
  // does not mean that all of it will show.
  bool IsVisible(float X, float Y, float Width, float Height);
  bool IsVisible(const TkvGRectF& R) { return IsVisible(R.X, R.Y, R.Width, R.Height); }
  bool IsVisible(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    return IsVisible(float(X), float(Y), float(Width), float(Height));
  }
  bool IsVisible(const TkvGRect& R) { return IsVisible(GRectToF(R)); }
  // Keep the returned number, since Restore needs it. As in GDI+, the states nest: after A =
  // Save() and B = Save(), restoring A also gives up B.
  uint32_t Save();
  Status Restore(uint32_t GState);
  // Sets up a mapping from SrcRect, measured in Unit_, onto DstRect. A source of 100 by 100 and a
  // destination of 200 by 200 make everything drawn inside the container twice as large until
  // EndContainer.
  uint32_t BeginContainer(const TkvGRectF& DstRect, const TkvGRectF& SrcRect, int32_t Unit_);
  uint32_t BeginContainer(const TkvGRect& DstRect, const TkvGRect& SrcRect, int32_t Unit_) {
    return BeginContainer(GRectToF(DstRect), GRectToF(SrcRect), Unit_);
  }
  uint32_t BeginContainer();
  // Expects the number from BeginContainer. Save returns the same integer type, so the compiler
  // does not catch the two kinds being mixed up.
  Status EndContainer(uint32_t State);
  Status AddMetaFileComment(const uint8_t* Data, uint32_t SizeData);

  // Glyph outlines of the font's face, laid out in the rectangle by the format (default format
  // when none) and filled with the brush; an origin is a layout rectangle without size.
  Status DrawString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                    const TkvGRectF& LayoutRect, const TkvGDIPlusStringFormat* StringFormat,
                    const TkvGDIPlusBrush* Brush);
  // The origin (10, 20) becomes the layout rectangle (10, 20, 0, 0), and the null format selects
  // the default one.
  Status DrawString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                    const TkvGPointF& Org, const TkvGDIPlusBrush* Brush) {
    return DrawString(String_, Length, Font, TkvGRectF{Org.X, Org.Y, 0, 0}, nullptr, Brush);
  }
  Status DrawString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                    const TkvGPointF& Org, const TkvGDIPlusStringFormat* StringFormat,
                    const TkvGDIPlusBrush* Brush) {
    return DrawString(String_, Length, Font, TkvGRectF{Org.X, Org.Y, 0, 0}, StringFormat, Brush);
  }
  // The last two outputs are optional: leave them null when the counts of fitted characters and
  // filled lines are not needed. The bounding box is always required.
  Status MeasureString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                       const TkvGRectF& LayoutRect, const TkvGDIPlusStringFormat* StringFormat,
                       TkvGRectF& BoundingBox, int32_t* CodePointsFitted = nullptr,
                       int32_t* LinesFilled = nullptr);
  // Takes and returns a size without a position, for callers who want the extent of the text
  // before deciding where to put it.
  Status MeasureString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                       const TkvGSizeF& LayoutRectSize, const TkvGDIPlusStringFormat* StringFormat,
                       TkvGSizeF& Size, int32_t* CodePointsFitted = nullptr,
                       int32_t* LinesFilled = nullptr);
  Status MeasureString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                       const TkvGPointF& Origin, const TkvGDIPlusStringFormat* StringFormat,
                       TkvGRectF& BoundingBox) {
    return MeasureString(String_, Length, Font, TkvGRectF{Origin.X, Origin.Y, 0, 0}, StringFormat,
                         BoundingBox);
  }
  Status MeasureString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                       const TkvGRectF& LayoutRect, TkvGRectF& BoundingBox) {
    return MeasureString(String_, Length, Font, LayoutRect, nullptr, BoundingBox);
  }
  // Forwards to the origin overload with a null format, which in turn builds the empty rectangle
  // and calls the rectangle overload. A change in either of those shows up here too.
  Status MeasureString(const std::u16string& String_, int32_t Length, const TkvGDIPlusFont* Font,
                       const TkvGPointF& Origin, TkvGRectF& BoundingBox) {
    return MeasureString(String_, Length, Font, Origin, nullptr, BoundingBox);
  }
  // A RegionCount below 1 answers InvalidParameter without keeping it.
  Status MeasureCharacterRanges(const std::u16string& String_, int32_t Length,
                                const TkvGDIPlusFont* Font, const TkvGRectF& LayoutRect,
                                const TkvGDIPlusStringFormat* StringFormat, int32_t RegionCount,
                                TkvGDIPlusRegion* const* Regions);
  // There is no layout rectangle or format, because the caller supplies the positions. In GDI+,
  // Flags decide whether Text holds characters or glyph indexes and how Positions is read, so the
  // two arrays and Flags must be prepared together.
  Status DrawDriverString(const uint16_t* Text, int32_t Length, const TkvGDIPlusFont* Font,
                          const TkvGDIPlusBrush* Brush, const TkvGPointF* Positions, int32_t Flags,
                          const TkvGDIPlusMatrix* AMatrix);
  // Takes the same text, font, positions, flags and matrix as DrawDriverString. Pass identical
  // values to both, or the box will not match what is drawn.
  Status MeasureDriverString(const uint16_t* Text, int32_t Length, const TkvGDIPlusFont* Font,
                             const TkvGPointF* Positions, int32_t Flags,
                             const TkvGDIPlusMatrix* AMatrix, TkvGRectF& BoundingBox);

  // Public, so code outside the class can reach the native object directly. It starts as null, and
  // its raw pointer type says nothing about ownership.
  TNativeGraphics* NativeGraphics = nullptr;

private:
  void AfterCreate();
  // Takes the destination as an array with a count, which can also express a single point. SrcRect
  // is a pointer, unlike the references in the public overloads, so a call without a source
  // rectangle can be expressed as null.
  Status Enumerate(TkvGDIPlusMetaFile* MetaFile, const TkvGPointF* DestPoints, int32_t Count,
                   const TkvGRectF* SrcRect, EnumerateMetafileProc MCallBack,
                   TkvGDIPlusImageAttributes* ImageAttributes);
  // Works on a finished path, so a shape has to be turned into one before it gets here; sizes,
  // angles and tension are no longer known at this stage. Stroke is the counterpart for pens.
  Status Fill(const TkvGDIPlusBrush& Brush, const TkvGDIPlusGraphicsPath& Path);
  Status Stroke(const TkvGDIPlusPen& Pen, const TkvGDIPlusGraphicsPath& Path);
  // Stays at pixels until SetSrcUnit changes it, and the new value then holds for the rest of the
  // object's life or until the next change.
  int32_t FSrcUnit = UnitPixel;
};
