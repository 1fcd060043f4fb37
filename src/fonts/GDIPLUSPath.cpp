/*
 * Wraps the flat Gdip functions for matrices, paths and regions in objects that hold one native
 * handle and delete it in their destructor. Constructors write the creation result to
 * FStatusOfFunction, while methods pass the handle to a flat call and send its result through
 * SetStatus. Methods that return a value leave failure visible only in that status, so callers
 * check it after construction and after queries. Pens, matrices and graphics are reduced to native
 * handles before they reach a path or region call. Integer overloads either convert to float and
 * reuse the float method or call an integer twin of the flat function.
 */
#include "fonts/GDIPLUSPath.h"

#include "fonts/GDIPLUSFont.h"
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSPenBrush.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {
// Turns an optional pen wrapper into its native pen, with null for an absent wrapper. The member
// is fixed as NativePen, so the template compiles only for types that have a member of that name.
template <class W> auto NativeOf(const W* Wrapper) {
  return Wrapper ? Wrapper->NativePen : nullptr;
}
// An absent matrix becomes a null handle, which lets the path methods take optional matrices
// without testing them one by one.
TNativeMatrix* MatrixOf(const TkvGDIPlusMatrix* M) {
  return M ? M->NativeMatrix : nullptr;
}
// Serves the hit tests, where the graphics is optional; methods taking a graphics by reference
// read NativeGraphics directly.
TNativeGraphics* GraphOf(TkvGDIPlusGraphics* G) {
  return G ? G->NativeGraphics : nullptr;
}
} // namespace

// --- Matrix ---

TkvGDIPlusMatrix::TkvGDIPlusMatrix() {
  FStatusOfFunction = GdipCreateMatrix(&NativeMatrix);
}
TkvGDIPlusMatrix::TkvGDIPlusMatrix(float M11, float M12, float M21, float M22, float Dx, float Dy) {
  FStatusOfFunction = GdipCreateMatrix2(M11, M12, M21, M22, Dx, Dy, &NativeMatrix);
}
// DstPlg is read as an array of three points, the corners of the parallelogram that Rect is mapped
// onto, so a pointer to a single point is not enough.
TkvGDIPlusMatrix::TkvGDIPlusMatrix(const TkvGRectF& Rect, const TkvGPointF* DstPlg) {
  FStatusOfFunction = GdipCreateMatrix3(&Rect, DstPlg, &NativeMatrix);
}
TkvGDIPlusMatrix::TkvGDIPlusMatrix(const TkvGRect& Rect, const TkvGPoint* DstPlg) {
  FStatusOfFunction = GdipCreateMatrix3I(&Rect, DstPlg, &NativeMatrix);
}
// Adopts Native without copying it: the destructor deletes it, so whoever passes it in must not
// delete it as well.
TkvGDIPlusMatrix::TkvGDIPlusMatrix(TNativeMatrix* Native, Status S) : NativeMatrix(Native) {
  FStatusOfFunction = S;
}
TkvGDIPlusMatrix::~TkvGDIPlusMatrix() {
  // The handle can be null when creation failed, and then there is nothing to delete.
  if (NativeMatrix) GdipDeleteMatrix(NativeMatrix);
}

// Gives a new wrapper over its own native copy, which the caller owns, or null when the status
// after the clone call is not Ok. The reason for a null result stays in this object's status.
std::unique_ptr<TkvGDIPlusMatrix> TkvGDIPlusMatrix::Clone() {
  TNativeMatrix* Copy = nullptr;
  SetStatus(GdipCloneMatrix(NativeMatrix, &Copy));
  if (FStatusOfFunction != Ok) {
    // No wrapper will adopt the copy on this path, so a handle that was handed out despite the
    // failure has to be deleted here.
    if (Copy) GdipDeleteMatrix(Copy);
    return nullptr;
  }
  return std::unique_ptr<TkvGDIPlusMatrix>(new TkvGDIPlusMatrix(Copy, Ok));
}

Status TkvGDIPlusMatrix::GetElements(TMatrixArray& m) {
  return SetStatus(GdipGetMatrixElements(NativeMatrix, m));
}
Status TkvGDIPlusMatrix::SetElements(float M11, float M12, float M21, float M22, float Dx,
                                     float Dy) {
  return SetStatus(GdipSetMatrixElements(NativeMatrix, M11, M12, M21, M22, Dx, Dy));
}
float TkvGDIPlusMatrix::OffsetX() {
  TMatrixArray m;
  // The elements come in the order SetElements takes them, M11, M12, M21, M22, Dx, Dy, so index 4
  // is the horizontal shift. A failed read gives 0, which looks like a matrix without a shift
  // unless the status is checked.
  return GetElements(m) == Ok ? m[4] : 0;
}
float TkvGDIPlusMatrix::OffsetY() {
  TMatrixArray m;
  return GetElements(m) == Ok ? m[5] : 0;
}
Status TkvGDIPlusMatrix::Reset() {
  // These six values are the identity: (x, y) maps to (x * 1 + y * 0 + 0, x * 0 + y * 1 + 0).
  return SetElements(1, 0, 0, 1, 0, 0);
}
// Prepend applies AMatrix to a point before the current matrix, append applies it after. With a
// current scale of 2 and AMatrix shifting by 5, x = 1 becomes (1 + 5) * 2 = 12 when prepended and
// 1 * 2 + 5 = 7 when appended. Order works the same way in Translate, Scale, Rotate and Shear.
Status TkvGDIPlusMatrix::Multiply(const TkvGDIPlusMatrix& AMatrix, MatrixOrder Order) {
  return SetStatus(GdipMultiplyMatrix(NativeMatrix, AMatrix.NativeMatrix, Order));
}
Status TkvGDIPlusMatrix::Translate(float OffsetX, float OffsetY, MatrixOrder Order) {
  return SetStatus(GdipTranslateMatrix(NativeMatrix, OffsetX, OffsetY, Order));
}
Status TkvGDIPlusMatrix::Scale(float ScaleX, float ScaleY, MatrixOrder Order) {
  return SetStatus(GdipScaleMatrix(NativeMatrix, ScaleX, ScaleY, Order));
}
Status TkvGDIPlusMatrix::Rotate(float Angle, MatrixOrder Order) {
  return SetStatus(GdipRotateMatrix(NativeMatrix, Angle, Order));
}
// Rotates about Center by shifting Center to the origin, rotating, and shifting back. For Center
// (10, 0) and 90 degrees, the point (12, 0) goes to (2, 0), then (0, 2), then (10, 2), while
// Center itself stays in place.
Status TkvGDIPlusMatrix::RotateAt(float Angle, const TkvGPointF& Center, MatrixOrder Order) {
  // A prepended step acts before those already in the matrix, so the calls are issued in reverse:
  // the last one, the shift by -Center, is the first to reach a point.
  if (Order == MatrixOrderPrepend) {
    SetStatus(GdipTranslateMatrix(NativeMatrix, Center.X, Center.Y, Order));
    SetStatus(GdipRotateMatrix(NativeMatrix, Angle, Order));
    return SetStatus(GdipTranslateMatrix(NativeMatrix, -Center.X, -Center.Y, Order));
  }
  // Appended steps act in the order of the calls, so here the shift by -Center comes first.
  // Swapping the signs between the two branches would rotate about the wrong point.
  SetStatus(GdipTranslateMatrix(NativeMatrix, -Center.X, -Center.Y, Order));
  SetStatus(GdipRotateMatrix(NativeMatrix, Angle, Order));
  return SetStatus(GdipTranslateMatrix(NativeMatrix, Center.X, Center.Y, Order));
}
Status TkvGDIPlusMatrix::Shear(float ShearX, float ShearY, MatrixOrder Order) {
  return SetStatus(GdipShearMatrix(NativeMatrix, ShearX, ShearY, Order));
}
// Overwrites the matrix with its inverse. A matrix that flattens the plane, such as a scale of 0
// in one direction, has none; IsInvertible can be asked first.
Status TkvGDIPlusMatrix::Invert() {
  return SetStatus(GdipInvertMatrix(NativeMatrix));
}
// Results replace the input in the caller's array, so Pts must hold Count writable points.
Status TkvGDIPlusMatrix::TransformPoints(TkvGPointF* Pts, int32_t Count) {
  return SetStatus(GdipTransformMatrixPoints(NativeMatrix, Pts, Count));
}
Status TkvGDIPlusMatrix::TransformPoints(TkvGPoint* Pts, int32_t Count) {
  return SetStatus(GdipTransformMatrixPointsI(NativeMatrix, Pts, Count));
}
// Vectors are transformed without the Dx and Dy shift: under a pure translation by 5 the point (1,
// 0) becomes (6, 0), but the vector (1, 0) stays as it is.
Status TkvGDIPlusMatrix::TransformVectors(TkvGPointF* Pts, int32_t Count) {
  return SetStatus(GdipVectorTransformMatrixPoints(NativeMatrix, Pts, Count));
}
Status TkvGDIPlusMatrix::TransformVectors(TkvGPoint* Pts, int32_t Count) {
  return SetStatus(GdipVectorTransformMatrixPointsI(NativeMatrix, Pts, Count));
}
bool TkvGDIPlusMatrix::IsInvertible() {
  // R starts at 0 so that a call that fails without writing it reads as false. Only the status
  // tells such a failure from a real no; the other yes-or-no queries below work the same way.
  int32_t R = 0;
  SetStatus(GdipIsMatrixInvertible(NativeMatrix, &R));
  return R != 0;
}
bool TkvGDIPlusMatrix::IsIdentity() {
  int32_t R = 0;
  SetStatus(GdipIsMatrixIdentity(NativeMatrix, &R));
  return R != 0;
}
bool TkvGDIPlusMatrix::EqualsMat(const TkvGDIPlusMatrix& AMatrix) {
  int32_t R = 0;
  SetStatus(GdipIsMatrixEqual(NativeMatrix, AMatrix.NativeMatrix, &R));
  return R != 0;
}

// --- Path data ---

void TkvGDIPPathData::Free() {
  // Both arrays must come from new[], as GetPathData allocates them. Deleting null does nothing,
  // so Free may be called again or on data that was never filled.
  delete[] Points;
  delete[] Types;
  Points = nullptr;
  Types = nullptr;
  // GetPathData takes a Count of 0 as the sign that it must allocate, so the count has to be
  // cleared together with the pointers.
  Count = 0;
}

// --- Path ---

TkvGDIPlusGraphicsPath::TkvGDIPlusGraphicsPath(FillMode AFillMode) {
  FStatusOfFunction = GdipCreatePath(AFillMode, &NativePath);
}
TkvGDIPlusGraphicsPath::TkvGDIPlusGraphicsPath(const TkvGPointF* Points, const uint8_t* Types,
                                               int32_t Count, FillMode AFillMode) {
  FStatusOfFunction = GdipCreatePath2(Points, Types, Count, AFillMode, &NativePath);
}
TkvGDIPlusGraphicsPath::TkvGDIPlusGraphicsPath(const TkvGPoint* Points, const uint8_t* Types,
                                               int32_t Count, FillMode AFillMode) {
  FStatusOfFunction = GdipCreatePath2I(Points, Types, Count, AFillMode, &NativePath);
}
// Clones the native path rather than sharing the handle; with a shared one, the two destructors
// would delete the same path twice.
TkvGDIPlusGraphicsPath::TkvGDIPlusGraphicsPath(const TkvGDIPlusGraphicsPath& Path) {
  SetStatus(GdipClonePath(Path.NativePath, &NativePath));
}
TkvGDIPlusGraphicsPath::TkvGDIPlusGraphicsPath(TNativePath* Native, Status S) : NativePath(Native) {
  FStatusOfFunction = S;
}
TkvGDIPlusGraphicsPath::~TkvGDIPlusGraphicsPath() {
  if (NativePath) GdipDeletePath(NativePath);
}

std::unique_ptr<TkvGDIPlusGraphicsPath> TkvGDIPlusGraphicsPath::Clone() {
  TNativePath* Copy = nullptr;
  SetStatus(GdipClonePath(NativePath, &Copy));
  return std::unique_ptr<TkvGDIPlusGraphicsPath>(new TkvGDIPlusGraphicsPath(Copy, Ok));
}

Status TkvGDIPlusGraphicsPath::Reset() {
  return SetStatus(GdipResetPath(NativePath));
}
FillMode TkvGDIPlusGraphicsPath::GetFillMode() {
  FillMode M = FillModeAlternate;
  SetStatus(GdipGetPathFillMode(NativePath, &M));
  return M;
}
Status TkvGDIPlusGraphicsPath::SetFillMode(FillMode AFillMode) {
  return SetStatus(GdipSetPathFillMode(NativePath, AFillMode));
}

// Fills PathData with the points and types, reusing its arrays when they are large enough. For a
// path of 4 points, arrays for 3 are freed and replaced by arrays for 4, while arrays for 4 are
// filled again. The caller releases them with Free.
Status TkvGDIPlusGraphicsPath::GetPathData(TkvGDIPPathData& PathData) {
  int32_t n = GetPointCount();
  if (n < 1 || (PathData.Count > 0 && PathData.Count < n)) {
    PathData.Free();
    // With no points there is nothing to fetch. The status left by GetPointCount is returned, so a
    // failed count is reported as such and not as an empty path.
    if (n < 1) return FStatusOfFunction;
  }
  if (PathData.Count == 0) {
    // The nothrow form turns a failed allocation into a null pointer, which is reported below as a
    // status instead of an exception.
    PathData.Points = new (std::nothrow) TkvGPointF[size_t(n)];
    PathData.Types = new (std::nothrow) uint8_t[size_t(n)];
    if (!PathData.Points || !PathData.Types) {
      // One of the two arrays may have been allocated, so Free releases it and leaves PathData
      // empty.
      PathData.Free();
      return SetStatus(OutOfMemory);
    }
    // Set only once both arrays exist, so that Count does not promise room that is not there.
    PathData.Count = n;
  }
  // D borrows the arrays of PathData, so the flat call writes straight into the caller's data and
  // nothing has to be copied back or freed.
  TGpPathData D{PathData.Count, PathData.Points, PathData.Types};
  return SetStatus(GdipGetPathData(NativePath, &D));
}

Status TkvGDIPlusGraphicsPath::StartFigure() {
  return SetStatus(GdipStartPathFigure(NativePath));
}
Status TkvGDIPlusGraphicsPath::CloseFigure() {
  return SetStatus(GdipClosePathFigure(NativePath));
}
Status TkvGDIPlusGraphicsPath::CloseAllFigures() {
  return SetStatus(GdipClosePathFigures(NativePath));
}
Status TkvGDIPlusGraphicsPath::SetMarker() {
  return SetStatus(GdipSetPathMarker(NativePath));
}
Status TkvGDIPlusGraphicsPath::ClearMarkers() {
  return SetStatus(GdipClearPathMarkers(NativePath));
}
Status TkvGDIPlusGraphicsPath::Reverse() {
  return SetStatus(GdipReversePath(NativePath));
}
Status TkvGDIPlusGraphicsPath::GetLastPoint(TkvGPointF& LastPoint) {
  return SetStatus(GdipGetPathLastPoint(NativePath, &LastPoint));
}
Status TkvGDIPlusGraphicsPath::AddLine(float X1, float Y1, float X2, float Y2) {
  return SetStatus(GdipAddPathLine(NativePath, X1, Y1, X2, Y2));
}
Status TkvGDIPlusGraphicsPath::AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // The casts select the float overload; without them this method would call itself. Float holds
  // whole numbers exactly up to 16777216, so larger coordinates may be rounded.
  return AddLine(float(X1), float(Y1), float(X2), float(Y2));
}
Status TkvGDIPlusGraphicsPath::AddLines(const TkvGPointF* Points, int32_t Count) {
  return SetStatus(GdipAddPathLine2(NativePath, Points, Count));
}
Status TkvGDIPlusGraphicsPath::AddLines(const TkvGPoint* Points, int32_t Count) {
  // Checked here because the loop below reads Points itself, before the flat function could reject
  // a null array or a bad count.
  if (!Points || Count < 1) return SetStatus(InvalidParameter);
  std::vector<TkvGPointF> F;
  for (int32_t i = 0; i < Count; ++i)
    F.push_back(GPointToGPointF(Points[i]));
  return AddLines(F.data(), Count);
}
Status TkvGDIPlusGraphicsPath::AddArc(float X, float Y, float Width, float Height, float StartAngle,
                                      float SweepAngle) {
  return SetStatus(GdipAddPathArc(NativePath, X, Y, Width, Height, StartAngle, SweepAngle));
}
Status TkvGDIPlusGraphicsPath::AddBezier(float X1, float Y1, float X2, float Y2, float X3, float Y3,
                                         float X4, float Y4) {
  return SetStatus(GdipAddPathBezier(NativePath, X1, Y1, X2, Y2, X3, Y3, X4, Y4));
}
Status TkvGDIPlusGraphicsPath::AddBeziers(const TkvGPointF* Points, int32_t Count) {
  return SetStatus(GdipAddPathBeziers(NativePath, Points, Count));
}
Status TkvGDIPlusGraphicsPath::AddCurve(const TkvGPointF* Points, int32_t Count, float Tension) {
  // The whole curve is drawn: starting at point 0, Count points are joined by Count - 1 segments,
  // so 4 points give 3.
  return AddCurve(Points, Count, 0, Count - 1, Tension);
}
Status TkvGDIPlusGraphicsPath::AddCurve(const TkvGPointF* Points, int32_t Count, int32_t Offset,
                                        int32_t NumberOfSegments, float Tension) {
  return SetStatus(GdipAddPathCurve3(NativePath, Points, Count, Offset, NumberOfSegments, Tension));
}
Status TkvGDIPlusGraphicsPath::AddClosedCurve(const TkvGPointF* Points, int32_t Count,
                                              float Tension) {
  return SetStatus(GdipAddPathClosedCurve2(NativePath, Points, Count, Tension));
}
Status TkvGDIPlusGraphicsPath::AddRectangle(const TkvGRectF& R) {
  return SetStatus(GdipAddPathRectangle(NativePath, R.X, R.Y, R.Width, R.Height));
}
Status TkvGDIPlusGraphicsPath::AddRectangle(const TkvGRect& R) {
  // Building a TkvGRectF selects the float overload; passing R on unchanged would call this method
  // again.
  return AddRectangle(TkvGRectF{float(R.X), float(R.Y), float(R.Width), float(R.Height)});
}
Status TkvGDIPlusGraphicsPath::AddRectangles(const TkvGRectF* Rects, int32_t Count) {
  return SetStatus(GdipAddPathRectangles(NativePath, Rects, Count));
}
Status TkvGDIPlusGraphicsPath::AddEllipse(float X, float Y, float Width, float Height) {
  return SetStatus(GdipAddPathEllipse(NativePath, X, Y, Width, Height));
}
Status TkvGDIPlusGraphicsPath::AddEllipse(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  return AddEllipse(float(X), float(Y), float(Width), float(Height));
}
Status TkvGDIPlusGraphicsPath::AddPie(float X, float Y, float Width, float Height, float StartAngle,
                                      float SweepAngle) {
  return SetStatus(GdipAddPathPie(NativePath, X, Y, Width, Height, StartAngle, SweepAngle));
}
Status TkvGDIPlusGraphicsPath::AddPolygon(const TkvGPointF* Points, int32_t Count) {
  return SetStatus(GdipAddPathPolygon(NativePath, Points, Count));
}
Status TkvGDIPlusGraphicsPath::AddPolygon(const TkvGPoint* Points, int32_t Count) {
  // As in AddLines, the points are read here before the flat call, so null and counts below 1 are
  // refused first.
  if (!Points || Count < 1) return SetStatus(InvalidParameter);
  std::vector<TkvGPointF> F;
  for (int32_t i = 0; i < Count; ++i)
    F.push_back(GPointToGPointF(Points[i]));
  return AddPolygon(F.data(), Count);
}
Status TkvGDIPlusGraphicsPath::AddPath(const TkvGDIPlusGraphicsPath* AddingPath, bool Connect) {
  // A null AddingPath is forwarded as a null handle, which leaves the choice of status to the flat
  // function.
  return SetStatus(
      GdipAddPathPath(NativePath, AddingPath ? AddingPath->NativePath : nullptr, Connect));
}
Status TkvGDIPlusGraphicsPath::Transform(const TkvGDIPlusMatrix* AMatrix) {
  return SetStatus(GdipTransformPath(NativePath, MatrixOf(AMatrix)));
}
Status TkvGDIPlusGraphicsPath::GetBounds(TkvGRectF& Bounds, const TkvGDIPlusMatrix* AMatrix,
                                         const TkvGDIPlusPen* Pen) {
  return SetStatus(GdipGetPathWorldBounds(NativePath, &Bounds, MatrixOf(AMatrix), NativeOf(Pen)));
}
Status TkvGDIPlusGraphicsPath::GetBounds(TkvGRect& Bounds, const TkvGDIPlusMatrix* AMatrix,
                                         const TkvGDIPlusPen* Pen) {
  TkvGRectF F;
  Status S = GetBounds(F, AMatrix, Pen);
  // Positions are cut toward zero, while sizes get 0.999 added before the cut so that a fraction
  // usually counts as a whole unit. X 3.7 becomes 3, Width 10.2 becomes 11, and Width 10 stays 10.
  // After a failure Bounds is left untouched.
  if (S == Ok)
    Bounds = {int32_t(F.X), int32_t(F.Y), int32_t(F.Width + 0.999f), int32_t(F.Height + 0.999f)};
  return S;
}
// Replaces the curves of this path by line segments, so the original curves are lost; work on a
// Clone when they are still needed. Widen and Outline change the path in place too.
Status TkvGDIPlusGraphicsPath::Flatten(const TkvGDIPlusMatrix* AMatrix, float Flatness) {
  return SetStatus(GdipFlattenPath(NativePath, MatrixOf(AMatrix), Flatness));
}
Status TkvGDIPlusGraphicsPath::Widen(const TkvGDIPlusPen* Pen, const TkvGDIPlusMatrix* AMatrix,
                                     float Flatness) {
  return SetStatus(GdipWidenPath(NativePath, NativeOf(Pen), MatrixOf(AMatrix), Flatness));
}
Status TkvGDIPlusGraphicsPath::Outline(const TkvGDIPlusMatrix* AMatrix, float Flatness) {
  return SetStatus(GdipWindingModeOutline(NativePath, MatrixOf(AMatrix), Flatness));
}
int32_t TkvGDIPlusGraphicsPath::GetPointCount() {
  // Starting from 0 makes a failed count look like an empty path, which GetPathData relies on when
  // it tests for less than 1.
  int32_t N = 0;
  SetStatus(GdipGetPointCount(NativePath, &N));
  return N;
}
// Types must have room for Count entries; GetPointCount gives the number to allocate, for this
// method and for GetPathPoints.
Status TkvGDIPlusGraphicsPath::GetPathTypes(uint8_t* Types, int32_t Count) {
  return SetStatus(GdipGetPathTypes(NativePath, Types, Count));
}
Status TkvGDIPlusGraphicsPath::GetPathPoints(TkvGPointF* Points, int32_t Count) {
  return SetStatus(GdipGetPathPoints(NativePath, Points, Count));
}
bool TkvGDIPlusGraphicsPath::IsVisible(float X, float Y, TkvGDIPlusGraphics* Graph) {
  int32_t R = 0;
  SetStatus(GdipIsVisiblePathPoint(NativePath, X, Y, GraphOf(Graph), &R));
  return R != 0;
}
bool TkvGDIPlusGraphicsPath::IsOutlineVisible(float X, float Y, TkvGDIPlusPen* Pen,
                                              TkvGDIPlusGraphics* Graph) {
  int32_t R = 0;
  SetStatus(GdipIsOutlineVisiblePathPoint(NativePath, X, Y, NativeOf(Pen), GraphOf(Graph), &R));
  return R != 0;
}

// --- Region ---

TkvGDIPlusRegion::TkvGDIPlusRegion() {
  FStatusOfFunction = GdipCreateRegion(&NativeRegion);
}
TkvGDIPlusRegion::TkvGDIPlusRegion(const TkvGRectF& Rect) {
  FStatusOfFunction = GdipCreateRegionRect(&Rect, &NativeRegion);
}
TkvGDIPlusRegion::TkvGDIPlusRegion(const TkvGRect& Rect) {
  FStatusOfFunction = GdipCreateRegionRectI(&Rect, &NativeRegion);
}
TkvGDIPlusRegion::TkvGDIPlusRegion(const TkvGDIPlusGraphicsPath& Path) {
  FStatusOfFunction = GdipCreateRegionPath(Path.NativePath, &NativeRegion);
}
TkvGDIPlusRegion::TkvGDIPlusRegion(const Region& HRgn) {
  FStatusOfFunction = GdipCreateRegionHrgn(&HRgn, &NativeRegion);
}
TkvGDIPlusRegion::TkvGDIPlusRegion(TNativeRegion* Native, Status S) : NativeRegion(Native) {
  FStatusOfFunction = S;
}
TkvGDIPlusRegion::~TkvGDIPlusRegion() {
  if (NativeRegion) GdipDeleteRegion(NativeRegion);
}
// Unlike the constructor from a Region, a failure gives null here, and the status is dropped
// because there is no object to keep it.
std::unique_ptr<TkvGDIPlusRegion> TkvGDIPlusRegion::FromHRGN(const Region& HRgn) {
  TNativeRegion* R = nullptr;
  if (GdipCreateRegionHrgn(&HRgn, &R) != Ok) return nullptr;
  return std::unique_ptr<TkvGDIPlusRegion>(new TkvGDIPlusRegion(R, Ok));
}
std::unique_ptr<TkvGDIPlusRegion> TkvGDIPlusRegion::Clone() {
  TNativeRegion* Copy = nullptr;
  SetStatus(GdipCloneRegion(NativeRegion, &Copy));
  return std::unique_ptr<TkvGDIPlusRegion>(new TkvGDIPlusRegion(Copy, Ok));
}
Status TkvGDIPlusRegion::MakeInfinite() {
  return SetStatus(GdipSetInfinite(NativeRegion));
}
Status TkvGDIPlusRegion::MakeEmpty() {
  return SetStatus(GdipSetEmpty(NativeRegion));
}
Status TkvGDIPlusRegion::CombineRect(const TkvGRectF& R, CombineMode Mode) {
  return SetStatus(GdipCombineRegionRect(NativeRegion, &R, Mode));
}
Status TkvGDIPlusRegion::CombinePath(const TkvGDIPlusGraphicsPath& P, CombineMode Mode) {
  return SetStatus(GdipCombineRegionPath(NativeRegion, P.NativePath, Mode));
}
// The result replaces this region, while R is only the second operand.
Status TkvGDIPlusRegion::CombineRegion(const TkvGDIPlusRegion& R, CombineMode Mode) {
  return SetStatus(GdipCombineRegionRegion(NativeRegion, R.NativeRegion, Mode));
}
Status TkvGDIPlusRegion::Translate(float Dx, float Dy) {
  return SetStatus(GdipTranslateRegion(NativeRegion, Dx, Dy));
}
Status TkvGDIPlusRegion::Transform(const TkvGDIPlusMatrix& AMatrix) {
  return SetStatus(GdipTransformRegion(NativeRegion, AMatrix.NativeMatrix));
}
Status TkvGDIPlusRegion::GetBounds(TkvGRect& Rect, TkvGDIPlusGraphics& Graph) {
  return SetStatus(GdipGetRegionBoundsI(NativeRegion, Graph.NativeGraphics, &Rect));
}
std::unique_ptr<Region> TkvGDIPlusRegion::GetHRGN(TkvGDIPlusGraphics& Graph) {
  Region* R = nullptr;
  SetStatus(GdipGetRegionHRgn(NativeRegion, Graph.NativeGraphics, &R));
  // The caller owns the returned region, which is released with delete. The pointer is empty if
  // the call hands out no region.
  return std::unique_ptr<Region>(R);
}
bool TkvGDIPlusRegion::IsEmpty(TkvGDIPlusGraphics& Graph) {
  int32_t R = 0;
  SetStatus(GdipIsEmptyRegion(NativeRegion, Graph.NativeGraphics, &R));
  return R != 0;
}
bool TkvGDIPlusRegion::IsInfinite(TkvGDIPlusGraphics& Graph) {
  int32_t R = 0;
  SetStatus(GdipIsInfiniteRegion(NativeRegion, Graph.NativeGraphics, &R));
  return R != 0;
}
bool TkvGDIPlusRegion::EqualsRgn(const TkvGDIPlusRegion& ARegion, TkvGDIPlusGraphics& Graph) {
  int32_t R = 0;
  SetStatus(GdipIsEqualRegion(NativeRegion, ARegion.NativeRegion, Graph.NativeGraphics, &R));
  return R != 0;
}
bool TkvGDIPlusRegion::IsVisible(float X, float Y, TkvGDIPlusGraphics* Graph) {
  int32_t R = 0;
  SetStatus(GdipIsVisibleRegionPoint(NativeRegion, X, Y, GraphOf(Graph), &R));
  return R != 0;
}
bool TkvGDIPlusRegion::IsVisible(float X, float Y, float W, float H, TkvGDIPlusGraphics* Graph) {
  int32_t R = 0;
  SetStatus(GdipIsVisibleRegionRect(NativeRegion, X, Y, W, H, GraphOf(Graph), &R));
  return R != 0;
}
// Tells how many rectangles GetRegionScans will deliver. Use the same matrix for both calls, since
// the transformed region decides the number.
uint32_t TkvGDIPlusRegion::GetRegionScansCount(const TkvGDIPlusMatrix& AMatrix) {
  uint32_t N = 0;
  SetStatus(GdipGetRegionScansCount(NativeRegion, &N, AMatrix.NativeMatrix));
  return N;
}
Status TkvGDIPlusRegion::GetRegionScans(const TkvGDIPlusMatrix& AMatrix, TkvGRect* Rects,
                                        int32_t& Count) {
  // Count is passed by address, so the flat function can change the caller's variable.
  return SetStatus(GdipGetRegionScansI(NativeRegion, Rects, &Count, AMatrix.NativeMatrix));
}

// --- Integer twins and less-used forms ---

std::vector<TkvGPointF> GPointsToF(const TkvGPoint* Points, int32_t Count) {
  // Null or a count of 0 or less gives an empty vector. Testing this before the size_t cast
  // matters: a count of -1 would otherwise ask reserve for an enormous size.
  std::vector<TkvGPointF> F;
  if (!Points || Count <= 0) return F;
  F.reserve(size_t(Count));
  for (int32_t i = 0; i < Count; ++i)
    F.push_back(GPointToGPointF(Points[i]));
  return F;
}

namespace {
// The data() of an empty vector need not be null, so null is returned explicitly. The callers send
// it with the original Count, and the flat function then judges bad input and picks the status.
const TkvGPointF* PointsData(const std::vector<TkvGPointF>& F) {
  return F.empty() ? nullptr : F.data();
}
} // namespace

Status TkvGDIPlusGraphicsPath::AddBeziers(const TkvGPoint* Points, int32_t Count) {
  auto F = GPointsToF(Points, Count);
  return AddBeziers(PointsData(F), Count);
}
Status TkvGDIPlusGraphicsPath::AddCurve(const TkvGPoint* Points, int32_t Count, float Tension) {
  auto F = GPointsToF(Points, Count);
  // PointsData returns float points, so this reaches the float overload, which adds the offset of
  // 0 and the Count - 1 segments.
  return AddCurve(PointsData(F), Count, Tension);
}
Status TkvGDIPlusGraphicsPath::AddCurve(const TkvGPoint* Points, int32_t Count, int32_t Offset,
                                        int32_t NumberOfSegments, float Tension) {
  auto F = GPointsToF(Points, Count);
  return AddCurve(PointsData(F), Count, Offset, NumberOfSegments, Tension);
}
Status TkvGDIPlusGraphicsPath::AddClosedCurve(const TkvGPoint* Points, int32_t Count,
                                              float Tension) {
  auto F = GPointsToF(Points, Count);
  return AddClosedCurve(PointsData(F), Count, Tension);
}
Status TkvGDIPlusGraphicsPath::AddRectangles(const TkvGRect* Rects, int32_t Count) {
  // Bad input skips the conversion, which would read Rects and cast a negative Count to a huge
  // size. The flat call still runs, with null, so that it supplies the status.
  if (!Rects || Count <= 0) return SetStatus(GdipAddPathRectangles(NativePath, nullptr, Count));
  std::vector<TkvGRectF> F;
  F.reserve(size_t(Count));
  for (int32_t i = 0; i < Count; ++i)
    F.push_back(GRectToF(Rects[i]));
  return AddRectangles(F.data(), Count);
}
Status TkvGDIPlusGraphicsPath::AddString(const std::u16string& String_, int32_t Length,
                                         const TkvGDIPlusFontFamily* Family, int32_t Style,
                                         float ASize, const TkvGRectF& LayoutRect,
                                         const TkvGDIPlusStringFormat* Format) {
  // Family and Format may be absent and are then passed as null. The text pointer is borrowed from
  // String_ and needs to stay valid only during the call.
  return SetStatus(GdipAddPathString(NativePath, String_.c_str(), GPStringLength(String_, Length),
                                     Family ? Family->NativeFamily : nullptr, Style, ASize,
                                     &LayoutRect, Format ? Format->NativeFormat : nullptr));
}
Status TkvGDIPlusGraphicsPath::Warp(const TkvGPointF* DestPoints, int32_t Count,
                                    const TkvGRectF& SrcRect, const TkvGDIPlusMatrix* AMatrix,
                                    WarpMode AWarpMode, float Flatness) {
  // The flat function takes the matrix before the points and the source rectangle as four separate
  // numbers, unlike the parameter order of this method.
  return SetStatus(GdipWarpPath(NativePath, MatrixOf(AMatrix), DestPoints, Count, SrcRect.X,
                                SrcRect.Y, SrcRect.Width, SrcRect.Height, AWarpMode, Flatness));
}
Status TkvGDIPlusGraphicsPath::GetPathPoints(TkvGPoint* Points, int32_t Count) {
  // A Count of 0 or less must not reach the vector below, where the cast would turn a negative
  // number into a huge size; the flat call provides the status instead.
  if (!Points || Count <= 0) return SetStatus(GdipGetPathPoints(NativePath, nullptr, Count));
  std::vector<TkvGPointF> F(static_cast<size_t>(Count));
  Status S = SetStatus(GdipGetPathPoints(NativePath, F.data(), Count));
  // Coordinates are limited to 2e9 either way before rounding, because int32_t ends at 2147483647:
  // 3e9 becomes 2000000000. Rounding goes to the nearest integer, with halves to the even one by
  // default, so 2.6 becomes 3 and 2.5 becomes 2. Points is written only after a successful read.
  if (S == Ok)
    for (int32_t i = 0; i < Count; ++i)
      Points[i] = {int32_t(std::lrint(std::clamp(double(F[i].X), -2e9, 2e9))),
                   int32_t(std::lrint(std::clamp(double(F[i].Y), -2e9, 2e9)))};
  return S;
}

// Rebuilds a region from the bytes GetData wrote; Size is the number of bytes in RegionData.
TkvGDIPlusRegion::TkvGDIPlusRegion(const uint8_t* RegionData, int32_t Size) {
  FStatusOfFunction = GdipCreateRegionRgnData(RegionData, Size, &NativeRegion);
}
// Ask for this size first, allocate a buffer of that many bytes, then call GetData. A result of 0
// can also mean that the call failed.
uint32_t TkvGDIPlusRegion::GetDataSize() {
  uint32_t N = 0;
  SetStatus(GdipGetRegionDataSize(NativeRegion, &N));
  return N;
}
Status TkvGDIPlusRegion::GetData(uint8_t* Buffer, uint32_t BufferSize, uint32_t* SizeFilled) {
  return SetStatus(GdipGetRegionData(NativeRegion, Buffer, BufferSize, SizeFilled));
}
Status TkvGDIPlusRegion::GetBounds(TkvGRectF& Rect, TkvGDIPlusGraphics& Graph) {
  return SetStatus(GdipGetRegionBounds(NativeRegion, Graph.NativeGraphics, &Rect));
}
// Delivers the rectangles as floats; the overload for TkvGRect calls the integer twin instead of
// converting these results.
Status TkvGDIPlusRegion::GetRegionScans(const TkvGDIPlusMatrix& AMatrix, TkvGRectF* Rects,
                                        int32_t& Count) {
  return SetStatus(GdipGetRegionScans(NativeRegion, Rects, &Count, AMatrix.NativeMatrix));
}
