/*
 * Wraps native pens, brushes and custom line caps in C++ objects, each holding one raw native
 * pointer next to the FStatusOfFunction it inherits. The brush subclasses add methods but no
 * fields, so a brush's whole state is NativeBrush plus that status, and a base-class object can
 * stand for any kind. Setters and many getters answer with a Status; getters that return a plain
 * value leave no room for one in the result. Pens take brushes and caps as arguments, and brushes
 * take images, paths and matrices, by reaching for the native pointer inside the wrapper. Integer
 * overloads exist beside float ones for points and rectangles.
 */
#pragma once
// Pens, brushes and custom line caps of the object layer.
#include "fonts/GDIPLUSPath.h"

#include <memory>

// Forward declarations are enough because this header uses both classes only as references,
// pointers and a unique_ptr return type. Code that calls GetImage needs the full TkvGDIPlusImage,
// since destroying the returned unique_ptr requires a complete type.
class TkvGDIPlusImage;
class TkvGDIPlusImageAttributes;

class TkvGDIPlusBrush : public TkvGDIPlusBase {
public:
  // No native brush; keeps NotImplemented.
  TkvGDIPlusBrush();
  // The override shows that the base destructor is virtual. That matters because Clone and
  // TkvGDIPlusPen::GetBrush hand brushes out as unique_ptr to this class, and deleting a subclass
  // object that way needs a virtual destructor.
  ~TkvGDIPlusBrush() override;
  // A base-class brush holding a copy, whatever the kind of this one.
  virtual std::unique_ptr<TkvGDIPlusBrush> Clone();
  // A clone has the base class as its C++ type, so a cast cannot tell what kind of brush it holds;
  // ask here instead.
  BrushType GetType();
  // Public so that other wrappers can pass it to native calls. It is null until a constructor or a
  // native creation call fills it in.
  TNativeBrush* NativeBrush = nullptr;

protected:
  // The status is assigned in the body because FStatusOfFunction is an inherited member, which a
  // constructor's initializer list cannot name. NativeBrush stays null here.
  explicit TkvGDIPlusBrush(Status S) { FStatusOfFunction = S; }
  // Wraps a native brush that already exists, together with the status of the call that produced
  // it. Being protected, it is open only to brush classes and to the befriended pen.
  TkvGDIPlusBrush(TNativeBrush* Native, Status S) : NativeBrush(Native) { FStatusOfFunction = S; }
  friend class TkvGDIPlusPen;
};

class TkvGDIPlusSolidBrush : public TkvGDIPlusBrush {
public:
  // Status Ok with a null NativeBrush: on a default-constructed brush of this or the other
  // subclasses, Ok does not prove that a native brush exists. The plain base constructor differs
  // by keeping NotImplemented.
  TkvGDIPlusSolidBrush() : TkvGDIPlusBrush(Ok) {}
  explicit TkvGDIPlusSolidBrush(uint32_t Color);
  Status GetColor(uint32_t& Color);
  Status SetColor(uint32_t Color);
};

class TkvGDIPlusHatchBrush : public TkvGDIPlusBrush {
public:
  TkvGDIPlusHatchBrush() : TkvGDIPlusBrush(Ok) {}
  // The default background has alpha FF in GDI+ ARGB order, so it is opaque black. Pass a colour
  // with alpha 00 if the gaps between the hatch lines should let the surface show through.
  TkvGDIPlusHatchBrush(HatchStyle AHatchStyle, uint32_t ForeColor, uint32_t BackColor = 0xFF000000);
  HatchStyle GetHatchStyle();
  Status GetForegroundColor(uint32_t& Color);
  Status GetBackgroundColor(uint32_t& Color);
};

class TkvGDIPlusTextureBrush : public TkvGDIPlusBrush {
public:
  TkvGDIPlusTextureBrush() : TkvGDIPlusBrush(Ok) {}
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode = WrapModeTile);
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode, const TkvGRectF& DstRect);
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode, const TkvGRect& DstRect);
  // The float and int32_t forms differ only in their last four types, so the four arguments must
  // agree. A call such as (Image, Mode, 0, 0, 8.0f, 8.0f) is ambiguous and does not compile, and
  // neither does one with four doubles.
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode, float DstX, float DstY,
                         float DstWidth, float DstHeight);
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, WrapMode AWrapMode, int32_t DstX, int32_t DstY,
                         int32_t DstWidth, int32_t DstHeight);
  // The attributes' wrap mode tiles the brush.
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, const TkvGRectF& DstRect,
                         const TkvGDIPlusImageAttributes* ImageAttributes);
  TkvGDIPlusTextureBrush(TkvGDIPlusImage& Image, const TkvGRect& DstRect,
                         const TkvGDIPlusImageAttributes* ImageAttributes);
  Status SetTransform(const TkvGDIPlusMatrix& AMatrix);
  Status GetTransform(TkvGDIPlusMatrix& AMatrix);
  Status ResetTransform();
  // The order decides the result. With a scale of 2 already set, prepending a translation by 10
  // moves x = 1 to (1 + 10) * 2 = 22, while appending it gives 1 * 2 + 10 = 12.
  Status MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status TranslateTransform(float Dx, float Dy, MatrixOrder Order = MatrixOrderPrepend);
  Status ScaleTransform(float Sx, float Sy, MatrixOrder Order = MatrixOrderPrepend);
  Status RotateTransform(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  Status SetWrapMode(WrapMode AWrapMode);
  WrapMode GetWrapMode();
  // A new image the caller owns.
  std::unique_ptr<TkvGDIPlusImage> GetImage();
};

class TkvGDIPlusLinearGradientBrush : public TkvGDIPlusBrush {
public:
  TkvGDIPlusLinearGradientBrush() : TkvGDIPlusBrush(Ok) {}
  TkvGDIPlusLinearGradientBrush(const TkvGPointF& Point1, const TkvGPointF& Point2, uint32_t Color1,
                                uint32_t Color2);
  TkvGDIPlusLinearGradientBrush(const TkvGPoint& Point1, const TkvGPoint& Point2, uint32_t Color1,
                                uint32_t Color2);
  TkvGDIPlusLinearGradientBrush(const TkvGRectF& Rect, uint32_t Color1, uint32_t Color2,
                                LinearGradientMode Mode);
  TkvGDIPlusLinearGradientBrush(const TkvGRect& Rect, uint32_t Color1, uint32_t Color2,
                                LinearGradientMode Mode);
  // Overloads with the mode forms above by the type of the fourth argument. An integer such as 45
  // converts to float but not to the enum, so it selects this angle form.
  TkvGDIPlusLinearGradientBrush(const TkvGRectF& Rect, uint32_t Color1, uint32_t Color2,
                                float Angle, bool IsAngleScalable = false);
  TkvGDIPlusLinearGradientBrush(const TkvGRect& Rect, uint32_t Color1, uint32_t Color2, float Angle,
                                bool IsAngleScalable = false);
  Status SetLinearColors(uint32_t Color1, uint32_t Color2);
  Status GetLinearColors(uint32_t& Color1, uint32_t& Color2);
  Status GetRectangle(TkvGRectF& Rect);
  Status GetRectangle(TkvGRect& Rect);
  Status SetGammaCorrection(bool UseGammaCorrection);
  bool GetGammaCorrection();
  int32_t GetBlendCount();
  // Factors and positions are parallel arrays: entry i of one belongs to entry i of the other, and
  // both must hold Count entries because the pointers carry no length.
  Status SetBlend(const float* BlendFactors, const float* BlendPositions, int32_t Count);
  // Ask GetBlendCount first and give both buffers that many entries.
  Status GetBlend(float* BlendFactors, float* BlendPositions, int32_t Count);
  int32_t GetInterpolationColorCount();
  Status SetInterpolationColors(const uint32_t* APresetColors, const float* BlendPositions,
                                int32_t Count);
  // Sized by GetInterpolationColorCount, which is separate from GetBlendCount; do not size these
  // buffers with the other count.
  Status GetInterpolationColors(uint32_t* APresetColors, float* BlendPositions, int32_t Count);
  Status SetBlendBellShape(float Focus, float Scale = 1);
  Status SetBlendTriangularShape(float Focus, float Scale = 1);
  Status SetTransform(const TkvGDIPlusMatrix& AMatrix);
  Status GetTransform(TkvGDIPlusMatrix& AMatrix);
  Status ResetTransform();
  Status MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status TranslateTransform(float Dx, float Dy, MatrixOrder Order = MatrixOrderPrepend);
  Status ScaleTransform(float Sx, float Sy, MatrixOrder Order = MatrixOrderPrepend);
  Status RotateTransform(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  Status SetWrapMode(WrapMode AWrapMode);
  WrapMode GetWrapMode();
};

class TkvGDIPlusPathGradientBrush : public TkvGDIPlusBrush {
public:
  TkvGDIPlusPathGradientBrush() : TkvGDIPlusBrush(Ok) {}
  TkvGDIPlusPathGradientBrush(const TkvGPointF* Points, int32_t Count,
                              WrapMode AWrapMode = WrapModeClamp);
  TkvGDIPlusPathGradientBrush(const TkvGPoint* Points, int32_t Count,
                              WrapMode AWrapMode = WrapModeClamp);
  explicit TkvGDIPlusPathGradientBrush(const TkvGDIPlusGraphicsPath& Path);
  Status GetCenterColor(uint32_t& Color);
  Status SetCenterColor(uint32_t Color);
  int32_t GetPointCount();
  int32_t GetSurroundColorCount();
  // Count is a non-const reference in both surround colour calls, so it has to be a variable; a
  // literal does not compile. Read it again afterwards rather than assuming that it kept its
  // value.
  Status SetSurroundColors(const uint32_t* Colors, int32_t& Count);
  Status GetSurroundColors(uint32_t* Colors, int32_t& Count);
  // The boundary into Path, or from Path; a null path answers InvalidParameter.
  Status GetGraphicsPath(TkvGDIPlusGraphicsPath* Path);
  Status SetGraphicsPath(const TkvGDIPlusGraphicsPath* Path);
  Status GetCenterPoint(TkvGPointF& Point);
  Status GetCenterPoint(TkvGPoint& Point);
  Status SetCenterPoint(const TkvGPointF& Point);
  // Converts and forwards to the float overload, so there is one place where the centre is set.
  Status SetCenterPoint(const TkvGPoint& Point) { return SetCenterPoint(GPointToGPointF(Point)); }
  Status GetRectangle(TkvGRectF& Rect);
  Status GetRectangle(TkvGRect& Rect);
  Status SetGammaCorrection(bool UseGammaCorrection);
  bool GetGammaCorrection();
  int32_t GetBlendCount();
  Status GetBlend(float* BlendFactors, float* BlendPositions, int32_t Count);
  int32_t GetInterpolationColorCount();
  Status SetBlend(const float* BlendFactors, const float* BlendPositions, int32_t Count);
  Status SetInterpolationColors(const uint32_t* APresetColors, const float* BlendPositions,
                                int32_t Count);
  Status GetInterpolationColors(uint32_t* APresetColors, float* BlendPositions, int32_t Count);
  Status SetBlendBellShape(float Focus, float Scale = 1);
  Status SetBlendTriangularShape(float Focus, float Scale = 1);
  Status SetTransform(const TkvGDIPlusMatrix& AMatrix);
  Status GetTransform(TkvGDIPlusMatrix& AMatrix);
  Status ResetTransform();
  Status MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status TranslateTransform(float Dx, float Dy, MatrixOrder Order = MatrixOrderPrepend);
  Status ScaleTransform(float Sx, float Sy, MatrixOrder Order = MatrixOrderPrepend);
  Status RotateTransform(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  Status GetFocusScales(float& XScale, float& YScale);
  Status SetFocusScales(float XScale, float YScale);
  WrapMode GetWrapMode();
  Status SetWrapMode(WrapMode AWrapMode);
};

class TkvGDIPlusCustomLineCap : public TkvGDIPlusBase {
public:
  // Starts with a null NativeCap. Such an object can serve as the target of
  // TkvGDIPlusPen::GetCustomEndCap, which passes the address of NativeCap to the native call.
  TkvGDIPlusCustomLineCap() = default;
  TkvGDIPlusCustomLineCap(const TkvGDIPlusGraphicsPath* FillPath,
                          const TkvGDIPlusGraphicsPath* StrokePath, int32_t BaseCap = LineCapFlat,
                          float BaseInset = 0);
  ~TkvGDIPlusCustomLineCap() override;
  std::unique_ptr<TkvGDIPlusCustomLineCap> Clone();
  // Gives both ends the same cap; use SetStrokeCaps when they differ.
  Status SetStrokeCap(int32_t Cap) { return SetStrokeCaps(Cap, Cap); }
  Status SetStrokeCaps(int32_t StartCap, int32_t EndCap);
  Status GetStrokeCaps(int32_t& StartCap, int32_t& EndCap);
  Status SetStrokeJoin(LineJoin Join);
  LineJoin GetStrokeJoin();
  // Caps travel as int32_t rather than as an enum, here and in the pen, so the compiler does not
  // reject a number that is no valid cap.
  Status SetBaseCap(int32_t BaseCap);
  int32_t GetBaseCap();
  Status SetBaseInset(float Inset);
  float GetBaseInset();
  Status SetWidthScale(float WidthScale);
  float GetWidthScale();
  TNativeCap* NativeCap = nullptr;
};

class TkvGDIPlusPen : public TkvGDIPlusBase {
public:
  // Neither public constructor is explicit, so a bare colour or a brush converts to a temporary
  // pen of width 1 where a const pen reference is expected.
  TkvGDIPlusPen(uint32_t Color, float Width = 1);
  TkvGDIPlusPen(const TkvGDIPlusBrush& Brush, float Width = 1);
  ~TkvGDIPlusPen() override;
  std::unique_ptr<TkvGDIPlusPen> Clone();
  Status SetWidth(float Width);
  float GetWidth();
  Status SetLineCap(int32_t StartCap, int32_t EndCap, int32_t DashCap);
  Status SetStartCap(int32_t Cap);
  Status SetEndCap(int32_t Cap);
  Status SetDashCap(int32_t Cap);
  int32_t GetStartCap();
  int32_t GetEndCap();
  int32_t GetDashCap();
  Status SetLineJoin(LineJoin Join);
  LineJoin GetLineJoin();
  Status SetCustomStartCap(const TkvGDIPlusCustomLineCap* CustomCap);
  Status GetCustomStartCap(TkvGDIPlusCustomLineCap* CustomCap);
  Status SetCustomEndCap(const TkvGDIPlusCustomLineCap* CustomCap);
  Status GetCustomEndCap(TkvGDIPlusCustomLineCap* CustomCap);
  Status SetMiterLimit(float MiterLimit);
  float GetMiterLimit();
  Status SetAlignment(PenAlignment Alignment);
  PenAlignment GetAlignment();
  Status SetTransform(const TkvGDIPlusMatrix& AMatrix);
  Status GetTransform(TkvGDIPlusMatrix& AMatrix);
  Status ResetTransform();
  Status MultiplyTransform(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status TranslateTransform(float Dx, float Dy, MatrixOrder Order = MatrixOrderPrepend);
  Status ScaleTransform(float Sx, float Sy, MatrixOrder Order = MatrixOrderPrepend);
  Status RotateTransform(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  int32_t GetPenType();
  Status SetColor(uint32_t Color);
  Status SetBrush(const TkvGDIPlusBrush& Brush);
  Status GetColor(uint32_t& Color);
  // A new brush of the pen's kind (the base class for path gradients); null for none.
  std::unique_ptr<TkvGDIPlusBrush> GetBrush();
  DashStyle GetDashStyle();
  Status SetDashStyle(DashStyle Style);
  Status SetDashOffset(float DashOffset);
  float GetDashOffset();
  // The array holds Count floats. To read a pattern back, size the buffer with GetDashPatternCount
  // before calling GetDashPattern; the compound array pair works the same way.
  Status SetDashPattern(const float* DashArray, int32_t Count);
  int32_t GetDashPatternCount();
  Status GetDashPattern(float* DashArray, int32_t Count);
  Status SetCompoundArray(const float* CompoundArray, int32_t Count);
  int32_t GetCompoundArrayCount();
  Status GetCompoundArray(float* CompoundArray, int32_t Count);
  TNativePen* NativePen = nullptr;

private:
  // Wraps an existing native pen with the status of the call that made it. It is private and the
  // class has no friends, so only pen members can use it.
  TkvGDIPlusPen(TNativePen* Native, Status S) : NativePen(Native) { FStatusOfFunction = S; }
};
