#pragma once
// The drawing surface of the object layer: a graphics object over a device context or an image.
#include "fonts/GDIPLUSPath.h"

#include <memory>
#include <string>

class TDC;
class TkvGDIPlusPen;
class TkvGDIPlusBrush;
class TkvGDIPlusImage;
class TkvGDIPlusImageAttributes;

class TkvGDIPlusGraphics : public TkvGDIPlusBase {
public:
  explicit TkvGDIPlusGraphics(TDC* ADC);
  explicit TkvGDIPlusGraphics(TkvGDIPlusImage* Image);
  ~TkvGDIPlusGraphics() override;
  static std::unique_ptr<TkvGDIPlusGraphics> FromHDC(TDC* ADC);
  static std::unique_ptr<TkvGDIPlusGraphics> FromImage(TkvGDIPlusImage* Image);

  int32_t GetSrcUnit() const { return FSrcUnit; }
  void SetSrcUnit(int32_t Value) { FSrcUnit = Value; }

  // Half-pixel offset and nearest-neighbour sampling, as raster output wants.
  void InitParams();
  TDC* GetHDC();
  void ReleaseHDC(TDC* ADC);
  void Flush(FlushIntention Intention = FlushIntentionFlush);
  Status SetRenderingOrigin(int32_t X, int32_t Y);
  Status SetCompositingMode(CompositingMode Mode);
  CompositingMode GetCompositingMode();
  Status SetInterpolationMode(int32_t Mode);
  int32_t GetInterpolationMode();
  Status SetSmoothingMode(int32_t Mode);
  int32_t GetSmoothingMode();
  Status SetPixelOffsetMode(int32_t Mode);
  int32_t GetPixelOffsetMode();
  Status SetTransform(const TkvGDIPlusMatrix& AMatrix);
  Status ResetTransform();
  Status MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status TranslateTransform(float Dx, float Dy, MatrixOrder Order = MatrixOrderPrepend);
  Status ScaleTransform(float Sx, float Sy, MatrixOrder Order = MatrixOrderPrepend);
  Status RotateTransform(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  Status GetTransform(TkvGDIPlusMatrix& AMatrix);
  Status SetPageUnit(int32_t Unit_);
  int32_t GetPageUnit();
  Status SetPageScale(float Scale);
  float GetPageScale();
  float GetDpiX();
  float GetDpiY();
  Status TransformPoints(CoordinateSpace DestSpace, CoordinateSpace SrcSpace, TkvGPointF* Pts,
                         int32_t Count);

  Status Clear(uint32_t Color);
  Status DrawLine(const TkvGDIPlusPen& Pen, float X1, float Y1, float X2, float Y2);
  Status DrawLines(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count);
  Status DrawRectangle(const TkvGDIPlusPen& Pen, float X, float Y, float Width, float Height);
  Status DrawEllipse(const TkvGDIPlusPen& Pen, float X, float Y, float Width, float Height);
  Status DrawPolygon(const TkvGDIPlusPen& Pen, const TkvGPointF* Points, int32_t Count);
  Status DrawPath(const TkvGDIPlusPen* Pen, const TkvGDIPlusGraphicsPath* Path);
  Status FillRectangle(const TkvGDIPlusBrush& Brush, float X, float Y, float Width, float Height);
  Status FillRectangle(const TkvGDIPlusBrush& Brush, const TkvGRectF& R) {
    return FillRectangle(Brush, R.X, R.Y, R.Width, R.Height);
  }
  Status FillRectangle(const TkvGDIPlusBrush& Brush, const TkvGRect& R) {
    return FillRectangle(Brush, float(R.X), float(R.Y), float(R.Width), float(R.Height));
  }
  Status FillPolygon(const TkvGDIPlusBrush& Brush, const TkvGPointF* Points, int32_t Count,
                     FillMode Mode = FillModeAlternate);
  Status FillEllipse(const TkvGDIPlusBrush& Brush, float X, float Y, float Width, float Height);
  Status FillPath(const TkvGDIPlusBrush& Brush, const TkvGDIPlusGraphicsPath& Path);
  Status FillRegion(const TkvGDIPlusBrush& Brush, const TkvGDIPlusRegion& ARegion);

  // Whole image at its size, into a rectangle, onto three or four points.
  Status DrawImage(TkvGDIPlusImage* Image, float X, float Y);
  Status DrawImage(TkvGDIPlusImage* Image, float X, float Y, float Width, float Height);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPointF* DestPoints, int32_t Count);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPoint* DestPoints, int32_t Count);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGRect& DestRect, int32_t SrcX, int32_t SrcY,
                   int32_t SrcWidth, int32_t SrcHeight,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPoint* DestPoints, int32_t Count, int32_t SrcX,
                   int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);
  Status DrawImage(TkvGDIPlusImage* Image, const TkvGPointF* DestPoints, int32_t Count, float SrcX,
                   float SrcY, float SrcWidth, float SrcHeight,
                   TkvGDIPlusImageAttributes* ImageAttributes = nullptr);

  Status SetClip(const TkvGDIPlusGraphics& G, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGRectF& Rect, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGDIPlusGraphicsPath& Path, CombineMode Mode = CombineModeReplace);
  Status SetClip(const TkvGDIPlusRegion& ARegion, CombineMode Mode = CombineModeReplace);
  Status SetClip(const Region& HRgn, CombineMode Mode = CombineModeReplace);
  Status IntersectClip(const TkvGRectF& Rect) { return SetClip(Rect, CombineModeIntersect); }
  Status ExcludeClip(const TkvGRectF& Rect) { return SetClip(Rect, CombineModeExclude); }
  Status ResetClip();
  Status TranslateClip(float Dx, float Dy);
  Status GetClip(TkvGDIPlusRegion& ARegion);
  Status GetClipBounds(TkvGRectF& Rect);
  bool IsClipEmpty();
  Status GetVisibleClipBounds(TkvGRectF& Rect);
  bool IsVisibleClipEmpty();
  bool IsVisible(float X, float Y);
  bool IsVisible(float X, float Y, float Width, float Height);
  uint32_t Save();
  Status Restore(uint32_t GState);
  uint32_t BeginContainer();
  Status EndContainer(uint32_t State);

  // Text goes through the drawing layer's own fonts; these answer NotImplemented.
  Status DrawString(const std::u16string& String_, int32_t Length, const void* Font,
                    const TkvGRectF& LayoutRect, const void* StringFormat,
                    const TkvGDIPlusBrush* Brush);
  Status MeasureString(const std::u16string& String_, int32_t Length, const void* Font,
                       const TkvGRectF& LayoutRect, const void* StringFormat,
                       TkvGRectF& BoundingBox);

  TNativeGraphics* NativeGraphics = nullptr;

private:
  void AfterCreate();
  Status Fill(const TkvGDIPlusBrush& Brush, const TkvGDIPlusGraphicsPath& Path);
  Status Stroke(const TkvGDIPlusPen& Pen, const TkvGDIPlusGraphicsPath& Path);
  int32_t FSrcUnit = UnitPixel;
};
