/*
 * Declares the objects that wrap native GDI+ matrices, paths and regions, one native handle per
 * object, held in a public member so that the brush and pen code can pass it straight to the flat
 * API. Many overloads are thin inline adapters: points and rectangles are split into coordinates,
 * integers are turned into floats, and the call ends in one out-of-line method that does the work.
 * A matrix can be applied to paths and regions, and a path can become or be combined into a
 * region. Results come back as a Status, or as a plain value whose success has to be read from the
 * status kept in the common base.
 */
#pragma once
// Matrices, paths and regions of the object layer.
#include "fonts/GDIPLUSBase.h"

#include "platform/Region.h"

#include <memory>
#include <string>
#include <vector>

// Forward declarations are enough here because these types appear only as pointers or references
// in the declarations below, which keeps the headers for graphics, fonts and pens out of this one.
class TkvGDIPlusGraphics;
class TkvGDIPlusFontFamily;
class TkvGDIPlusStringFormat;
class TkvGDIPlusPen;
using TMatrixArray = float[6];

// Integer points and rectangles as floats, for the integer twins of the operations.
std::vector<TkvGPointF> GPointsToF(const TkvGPoint* Points, int32_t Count);
// Carries width and height over as sizes, not as right and bottom edges. A float holds integers
// exactly only up to 16777216, so a coordinate of 16777217 would come out as 16777216.
inline TkvGRectF GRectToF(const TkvGRect& R) {
  return {float(R.X), float(R.Y), float(R.Width), float(R.Height)};
}

class TkvGDIPlusMatrix : public TkvGDIPlusBase {
public:
  TkvGDIPlusMatrix();
  TkvGDIPlusMatrix(float M11, float M12, float M21, float M22, float Dx, float Dy);
  // DstPlg points to three points, the images of the upper-left, upper-right and lower-left
  // corners of Rect. The fourth corner follows from them, since an affine map turns a rectangle
  // into a parallelogram.
  TkvGDIPlusMatrix(const TkvGRectF& Rect, const TkvGPointF* DstPlg);
  TkvGDIPlusMatrix(const TkvGRect& Rect, const TkvGPoint* DstPlg);
  ~TkvGDIPlusMatrix() override;
  // Null when the kept status is a failure after the copy.
  std::unique_ptr<TkvGDIPlusMatrix> Clone();
  // Taking the array by reference to its full type makes the compiler reject a buffer of another
  // length. The six values come in the order M11, M12, M21, M22, Dx, Dy.
  Status GetElements(TMatrixArray& m);
  Status SetElements(float M11, float M12, float M21, float M22, float Dx, float Dy);
  // Returns the bare number, so a failure can be told from a real offset only by the kept status.
  float OffsetX();
  float OffsetY();
  Status Reset();
  // The default order, prepend, makes the new operation act on a point before what the matrix
  // already does. With a translation by 10 in place, a prepended scale by 2 sends x = 1 to 1 * 2 +
  // 10 = 12, while an appended one gives (1 + 10) * 2 = 22. The same default holds for the
  // operations that follow.
  Status Multiply(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order = MatrixOrderPrepend);
  Status Translate(float OffsetX, float OffsetY, MatrixOrder Order = MatrixOrderPrepend);
  Status Scale(float ScaleX, float ScaleY, MatrixOrder Order = MatrixOrderPrepend);
  Status Rotate(float Angle, MatrixOrder Order = MatrixOrderPrepend);
  // Rotates about Center instead of the origin, so Center itself stays fixed under the rotation.
  // Angles are in degrees.
  Status RotateAt(float Angle, const TkvGPointF& Center, MatrixOrder Order = MatrixOrderPrepend);
  Status Shear(float ShearX, float ShearY, MatrixOrder Order = MatrixOrderPrepend);
  Status Invert();
  // Transforms in place: Pts is both input and output and must hold Count points. The default of 1
  // lets a caller pass the address of a single point.
  Status TransformPoints(TkvGPointF* Pts, int32_t Count = 1);
  Status TransformPoints(TkvGPoint* Pts, int32_t Count = 1);
  // Vectors are directions, so the translation part of the matrix is left out. Under a pure shift
  // by (10, 0) the vector (1, 2) stays (1, 2), whereas TransformPoints would give (11, 2).
  Status TransformVectors(TkvGPointF* Pts, int32_t Count = 1);
  Status TransformVectors(TkvGPoint* Pts, int32_t Count = 1);
  bool IsInvertible();
  bool IsIdentity();
  bool EqualsMat(const TkvGDIPlusMatrix& AMatrix);
  // Read directly by the brush and pen wrappers, which pass it to native calls. It belongs to this
  // object, so other code may borrow it but must not delete it.
  TNativeMatrix* NativeMatrix = nullptr;

private:
  // Wraps a handle that already exists together with the status of the call that made it. Being
  // private, it cannot be reached through std::make_unique, only from members such as Clone.
  TkvGDIPlusMatrix(TNativeMatrix* Native, Status S);
};

// Points and point types of a path; owns both arrays.
class TkvGDIPPathData {
public:
  ~TkvGDIPPathData() { Free(); }
  // Also run by the destructor, so pointers taken from Points or Types must not be used after this
  // call or after the object is gone.
  void Free();
  // Length of both arrays: Points[i] and Types[i] describe the same path point.
  int32_t Count = 0;
  TkvGPointF* Points = nullptr;
  uint8_t* Types = nullptr;
};

class TkvGDIPlusGraphicsPath : public TkvGDIPlusBase {
public:
  explicit TkvGDIPlusGraphicsPath(FillMode AFillMode = FillModeAlternate);
  TkvGDIPlusGraphicsPath(const TkvGPointF* Points, const uint8_t* Types, int32_t Count,
                         FillMode AFillMode = FillModeAlternate);
  TkvGDIPlusGraphicsPath(const TkvGPoint* Points, const uint8_t* Types, int32_t Count,
                         FillMode AFillMode = FillModeAlternate);
  // Because it is explicit, a path cannot be passed or returned by value through an implicit copy.
  // A duplicate has to be asked for, here or through Clone.
  explicit TkvGDIPlusGraphicsPath(const TkvGDIPlusGraphicsPath& Path);
  ~TkvGDIPlusGraphicsPath() override;
  std::unique_ptr<TkvGDIPlusGraphicsPath> Clone();
  Status Reset();
  FillMode GetFillMode();
  Status SetFillMode(FillMode AFillMode);
  Status GetPathData(TkvGDIPPathData& PathData);
  Status StartFigure();
  Status CloseFigure();
  Status CloseAllFigures();
  Status SetMarker();
  Status ClearMarkers();
  Status Reverse();
  Status GetLastPoint(TkvGPointF& LastPoint);
  Status AddLine(float X1, float Y1, float X2, float Y2);
  Status AddLine(const TkvGPointF& P1, const TkvGPointF& P2) {
    return AddLine(P1.X, P1.Y, P2.X, P2.Y);
  }
  // Integer literals choose this overload and float arguments the one above. A call that mixes int
  // and float coordinates matches neither better and does not compile, so convert all four to one
  // type.
  Status AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  Status AddLines(const TkvGPointF* Points, int32_t Count);
  Status AddLines(const TkvGPoint* Points, int32_t Count);
  Status AddArc(float X, float Y, float Width, float Height, float StartAngle, float SweepAngle);
  Status AddArc(const TkvGRectF& R, float StartAngle, float SweepAngle) {
    return AddArc(R.X, R.Y, R.Width, R.Height, StartAngle, SweepAngle);
  }
  Status AddBezier(float X1, float Y1, float X2, float Y2, float X3, float Y3, float X4, float Y4);
  // The curves are chained, each starting where the previous one ends. The first takes four points
  // and each further one takes three, so Count must be 3n + 1: 7 points make 2 curves.
  Status AddBeziers(const TkvGPointF* Points, int32_t Count);
  Status AddCurve(const TkvGPointF* Points, int32_t Count, float Tension = 0.5f);
  // Tension has no default here, unlike in the shorter overload. Offset is the index of the point
  // at which the drawn part starts, and NumberOfSegments says how many segments follow it.
  Status AddCurve(const TkvGPointF* Points, int32_t Count, int32_t Offset, int32_t NumberOfSegments,
                  float Tension);
  Status AddClosedCurve(const TkvGPointF* Points, int32_t Count, float Tension = 0.5f);
  Status AddRectangle(const TkvGRectF& Rect);
  Status AddRectangle(const TkvGRect& Rect);
  Status AddRectangles(const TkvGRectF* Rects, int32_t Count);
  Status AddEllipse(float X, float Y, float Width, float Height);
  Status AddEllipse(const TkvGRectF& Rect) {
    return AddEllipse(Rect.X, Rect.Y, Rect.Width, Rect.Height);
  }
  Status AddEllipse(int32_t X, int32_t Y, int32_t Width, int32_t Height);
  Status AddPie(float X, float Y, float Width, float Height, float StartAngle, float SweepAngle);
  Status AddPolygon(const TkvGPointF* Points, int32_t Count);
  Status AddPolygon(const TkvGPoint* Points, int32_t Count);
  Status AddLine(const TkvGPoint& P1, const TkvGPoint& P2) {
    return AddLine(P1.X, P1.Y, P2.X, P2.Y);
  }
  Status AddArc(int32_t X, int32_t Y, int32_t Width, int32_t Height, float StartAngle,
                float SweepAngle) {
    // The casts choose the float overload. With plain integers the call would resolve to this same
    // function and recurse without end.
    return AddArc(float(X), float(Y), float(Width), float(Height), StartAngle, SweepAngle);
  }
  Status AddArc(const TkvGRect& R, float StartAngle, float SweepAngle) {
    return AddArc(GRectToF(R), StartAngle, SweepAngle);
  }
  Status AddBezier(const TkvGPointF& P1, const TkvGPointF& P2, const TkvGPointF& P3,
                   const TkvGPointF& P4) {
    return AddBezier(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, P4.X, P4.Y);
  }
  Status AddBezier(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                   int32_t X4, int32_t Y4) {
    return AddBezier(float(X1), float(Y1), float(X2), float(Y2), float(X3), float(Y3), float(X4),
                     float(Y4));
  }
  Status AddBezier(const TkvGPoint& P1, const TkvGPoint& P2, const TkvGPoint& P3,
                   const TkvGPoint& P4) {
    // The integer coordinates select the integer overload above, which converts them, so this call
    // takes two steps to reach the float version.
    return AddBezier(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, P4.X, P4.Y);
  }
  Status AddBeziers(const TkvGPoint* Points, int32_t Count);
  Status AddCurve(const TkvGPoint* Points, int32_t Count, float Tension = 0.5f);
  Status AddCurve(const TkvGPoint* Points, int32_t Count, int32_t Offset, int32_t NumberOfSegments,
                  float Tension);
  Status AddClosedCurve(const TkvGPoint* Points, int32_t Count, float Tension = 0.5f);
  Status AddRectangles(const TkvGRect* Rects, int32_t Count);
  Status AddEllipse(const TkvGRect& Rect) { return AddEllipse(GRectToF(Rect)); }
  Status AddPie(const TkvGRectF& R, float StartAngle, float SweepAngle) {
    return AddPie(R.X, R.Y, R.Width, R.Height, StartAngle, SweepAngle);
  }
  Status AddPie(int32_t X, int32_t Y, int32_t Width, int32_t Height, float StartAngle,
                float SweepAngle) {
    return AddPie(float(X), float(Y), float(Width), float(Height), StartAngle, SweepAngle);
  }
  Status AddPie(const TkvGRect& R, float StartAngle, float SweepAngle) {
    return AddPie(GRectToF(R), StartAngle, SweepAngle);
  }
  // Glyph outlines of the family's face at an em size in path units, laid out as DrawString
  // lays them out (an origin is a layout rectangle without size).
  Status AddString(const std::u16string& String_, int32_t Length,
                   const TkvGDIPlusFontFamily* Family, int32_t Style, float ASize,
                   const TkvGRectF& LayoutRect, const TkvGDIPlusStringFormat* Format);
  Status AddString(const std::u16string& String_, int32_t Length,
                   const TkvGDIPlusFontFamily* Family, int32_t Style, float ASize,
                   const TkvGPointF& Origin, const TkvGDIPlusStringFormat* Format) {
    // An origin becomes a rectangle of zero width and height: (10, 20) turns into {10, 20, 0, 0}.
    // The layout code must therefore read a zero size as no limit and not as an empty area.
    return AddString(String_, Length, Family, Style, ASize, TkvGRectF{Origin.X, Origin.Y, 0, 0},
                     Format);
  }
  Status AddString(const std::u16string& String_, int32_t Length,
                   const TkvGDIPlusFontFamily* Family, int32_t Style, float ASize,
                   const TkvGRect& LayoutRect, const TkvGDIPlusStringFormat* Format) {
    return AddString(String_, Length, Family, Style, ASize, GRectToF(LayoutRect), Format);
  }
  Status AddString(const std::u16string& String_, int32_t Length,
                   const TkvGDIPlusFontFamily* Family, int32_t Style, float ASize,
                   const TkvGPoint& Origin, const TkvGDIPlusStringFormat* Format) {
    return AddString(String_, Length, Family, Style, ASize,
                     TkvGRectF{float(Origin.X), float(Origin.Y), 0, 0}, Format);
  }
  Status AddPath(const TkvGDIPlusGraphicsPath* AddingPath, bool Connect);
  Status Transform(const TkvGDIPlusMatrix* AMatrix);
  // Both pointers are optional. AMatrix gives the bounds as they would be after that transform,
  // without changing the path, and Pen makes room for the width of the stroke.
  Status GetBounds(TkvGRectF& Bounds, const TkvGDIPlusMatrix* AMatrix = nullptr,
                   const TkvGDIPlusPen* Pen = nullptr);
  Status GetBounds(TkvGRect& Bounds, const TkvGDIPlusMatrix* AMatrix = nullptr,
                   const TkvGDIPlusPen* Pen = nullptr);
  // Replaces curves by line segments in the path itself. Flatness is the largest distance allowed
  // between curve and segments, so a smaller value gives more points. Clone first if the curves
  // are still needed.
  Status Flatten(const TkvGDIPlusMatrix* AMatrix = nullptr, float Flatness = 0.25f);
  Status Widen(const TkvGDIPlusPen* Pen, const TkvGDIPlusMatrix* AMatrix = nullptr,
               float Flatness = 0.25f);
  Status Outline(const TkvGDIPlusMatrix* AMatrix = nullptr, float Flatness = 0.25f);
  Status Warp(const TkvGPointF* DestPoints, int32_t Count, const TkvGRectF& SrcRect,
              const TkvGDIPlusMatrix* AMatrix = nullptr, WarpMode AWarpMode = WarpModePerspective,
              float Flatness = 0.25f);
  // Call this before GetPathTypes or GetPathPoints to size their buffers, and pass the same number
  // as their Count.
  int32_t GetPointCount();
  Status GetPathTypes(uint8_t* Types, int32_t Count);
  Status GetPathPoints(TkvGPointF* Points, int32_t Count);
  Status GetPathPoints(TkvGPoint* Points, int32_t Count);
  bool IsVisible(const TkvGPointF& P, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(P.X, P.Y, Graph);
  }
  bool IsVisible(int32_t X, int32_t Y, TkvGDIPlusGraphics* Graph = nullptr) {
    // The casts lead to the float overload, which is declared further down. Calls with a TkvGPoint
    // pass through here as well, as their coordinates are integers.
    return IsVisible(float(X), float(Y), Graph);
  }
  bool IsVisible(const TkvGPoint& P, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(P.X, P.Y, Graph);
  }
  bool IsOutlineVisible(const TkvGPointF& P, TkvGDIPlusPen* Pen,
                        TkvGDIPlusGraphics* Graph = nullptr) {
    return IsOutlineVisible(P.X, P.Y, Pen, Graph);
  }
  bool IsOutlineVisible(int32_t X, int32_t Y, TkvGDIPlusPen* Pen,
                        TkvGDIPlusGraphics* Graph = nullptr) {
    return IsOutlineVisible(float(X), float(Y), Pen, Graph);
  }
  bool IsOutlineVisible(const TkvGPoint& P, TkvGDIPlusPen* Pen,
                        TkvGDIPlusGraphics* Graph = nullptr) {
    return IsOutlineVisible(P.X, P.Y, Pen, Graph);
  }
  bool IsVisible(float X, float Y, TkvGDIPlusGraphics* Graph = nullptr);
  bool IsOutlineVisible(float X, float Y, TkvGDIPlusPen* Pen, TkvGDIPlusGraphics* Graph = nullptr);
  TNativePath* NativePath = nullptr;

private:
  // For handles that were created elsewhere, with the status of their creation. The object takes
  // over the handle.
  TkvGDIPlusGraphicsPath(TNativePath* Native, Status S);
};

class TkvGDIPlusRegion : public TkvGDIPlusBase {
public:
  TkvGDIPlusRegion();
  explicit TkvGDIPlusRegion(const TkvGRectF& Rect);
  explicit TkvGDIPlusRegion(const TkvGRect& Rect);
  explicit TkvGDIPlusRegion(const TkvGDIPlusGraphicsPath& Path);
  explicit TkvGDIPlusRegion(const Region& HRgn);
  // The bytes GetData gave.
  TkvGDIPlusRegion(const uint8_t* RegionData, int32_t Size);
  ~TkvGDIPlusRegion() override;
  // Null when the pixel region cannot be taken.
  static std::unique_ptr<TkvGDIPlusRegion> FromHRGN(const Region& HRgn);
  // The copy has its own native region, so combining or moving one leaves the other unchanged.
  std::unique_ptr<TkvGDIPlusRegion> Clone();
  Status MakeInfinite();
  Status MakeEmpty();
  // The combining calls below change this region in place and differ only in operand type and
  // mode. Exclude and Complement are mirror images: if this region spans x from 0 to 10 and R from
  // 5 to 15, Exclude leaves 0 to 5 and Complement leaves 10 to 15. Intersect gives 5 to 10, Union
  // 0 to 15, and Xor_ both outer parts.
  Status Intersect(const TkvGRectF& R) { return CombineRect(R, CombineModeIntersect); }
  Status Union(const TkvGRectF& R) { return CombineRect(R, CombineModeUnion); }
  Status Xor_(const TkvGRectF& R) { return CombineRect(R, CombineModeXor); }
  Status Exclude(const TkvGRectF& R) { return CombineRect(R, CombineModeExclude); }
  Status Complement(const TkvGRectF& R) { return CombineRect(R, CombineModeComplement); }
  Status Intersect(const TkvGRect& R) { return CombineRect(GRectToF(R), CombineModeIntersect); }
  Status Union(const TkvGRect& R) { return CombineRect(GRectToF(R), CombineModeUnion); }
  Status Xor_(const TkvGRect& R) { return CombineRect(GRectToF(R), CombineModeXor); }
  Status Exclude(const TkvGRect& R) { return CombineRect(GRectToF(R), CombineModeExclude); }
  Status Complement(const TkvGRect& R) { return CombineRect(GRectToF(R), CombineModeComplement); }
  Status Xor_(const TkvGDIPlusGraphicsPath& P) { return CombinePath(P, CombineModeXor); }
  Status Complement(const TkvGDIPlusGraphicsPath& P) {
    return CombinePath(P, CombineModeComplement);
  }
  Status Intersect(const TkvGDIPlusGraphicsPath& P) { return CombinePath(P, CombineModeIntersect); }
  Status Union(const TkvGDIPlusGraphicsPath& P) { return CombinePath(P, CombineModeUnion); }
  Status Exclude(const TkvGDIPlusGraphicsPath& P) { return CombinePath(P, CombineModeExclude); }
  Status Intersect(const TkvGDIPlusRegion& R) { return CombineRegion(R, CombineModeIntersect); }
  Status Union(const TkvGDIPlusRegion& R) { return CombineRegion(R, CombineModeUnion); }
  Status Xor_(const TkvGDIPlusRegion& R) { return CombineRegion(R, CombineModeXor); }
  Status Exclude(const TkvGDIPlusRegion& R) { return CombineRegion(R, CombineModeExclude); }
  Status Complement(const TkvGDIPlusRegion& R) { return CombineRegion(R, CombineModeComplement); }
  Status Translate(float Dx, float Dy);
  Status Translate(int32_t Dx, int32_t Dy) { return Translate(float(Dx), float(Dy)); }
  Status Transform(const TkvGDIPlusMatrix& AMatrix);
  // Gives the size in bytes of the buffer that GetData needs. Ask again after changing the region,
  // since its description may grow.
  uint32_t GetDataSize();
  Status GetData(uint8_t* Buffer, uint32_t BufferSize, uint32_t* SizeFilled = nullptr);
  // The graphics object is required because a region is kept in world coordinates and its
  // transforms decide where the region lies on the device. The tests for empty, infinite and equal
  // below take one for the same reason.
  Status GetBounds(TkvGRect& Rect, TkvGDIPlusGraphics& Graph);
  Status GetBounds(TkvGRectF& Rect, TkvGDIPlusGraphics& Graph);
  // A new pixel region, or null on failure.
  std::unique_ptr<Region> GetHRGN(TkvGDIPlusGraphics& Graph);
  bool IsEmpty(TkvGDIPlusGraphics& Graph);
  bool IsInfinite(TkvGDIPlusGraphics& Graph);
  bool EqualsRgn(const TkvGDIPlusRegion& ARegion, TkvGDIPlusGraphics& Graph);
  bool IsVisible(float X, float Y, TkvGDIPlusGraphics* Graph = nullptr);
  // True when some part of the rectangle meets the region; the rectangle need not lie wholly
  // inside.
  bool IsVisible(float X, float Y, float Width, float Height, TkvGDIPlusGraphics* Graph = nullptr);
  bool IsVisible(const TkvGPointF& P, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(P.X, P.Y, Graph);
  }
  bool IsVisible(int32_t X, int32_t Y, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(float(X), float(Y), Graph);
  }
  bool IsVisible(const TkvGPoint& P, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(P.X, P.Y, Graph);
  }
  bool IsVisible(const TkvGRectF& R, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(R.X, R.Y, R.Width, R.Height, Graph);
  }
  bool IsVisible(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(float(X), float(Y), float(Width), float(Height), Graph);
  }
  bool IsVisible(const TkvGRect& R, TkvGDIPlusGraphics* Graph = nullptr) {
    return IsVisible(GRectToF(R), Graph);
  }
  // Use the same matrix here and in GetRegionScans, since the number of rectangles depends on the
  // transform. The result sizes the Rects array.
  uint32_t GetRegionScansCount(const TkvGDIPlusMatrix& AMatrix);
  Status GetRegionScans(const TkvGDIPlusMatrix& AMatrix, TkvGRect* Rects, int32_t& Count);
  Status GetRegionScans(const TkvGDIPlusMatrix& AMatrix, TkvGRectF* Rects, int32_t& Count);
  TNativeRegion* NativeRegion = nullptr;

private:
  TkvGDIPlusRegion(TNativeRegion* Native, Status S);
  // The public combining methods end in this and the two methods below, one for each operand kind,
  // so a change to status handling belongs here and not in the inline wrappers.
  Status CombineRect(const TkvGRectF& R, CombineMode Mode);
  Status CombinePath(const TkvGDIPlusGraphicsPath& P, CombineMode Mode);
  Status CombineRegion(const TkvGDIPlusRegion& R, CombineMode Mode);
};
