// Matrices, paths and regions of the vector graphics stand-in, and the geometry helpers shared
// by its other sources.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <new>

namespace gpi {

// Widens the stored floats to double. The helpers below compute in double, and rounding back to
// float happens in FromAffine when a result is stored.
TAffine ToAffine(const TNativeMatrix& M) {
  return {M.M[0], M.M[1], M.M[2], M.M[3], M.M[4], M.M[5]};
}

TNativeMatrix FromAffine(const TAffine& A) {
  return {{float(A.A), float(A.B), float(A.C), float(A.D), float(A.E), float(A.F)}};
}

// Composes two maps so that P acts on a point first and Q second; the order matters. Scaling by 2
// and then moving by 10 gives E = 10, so x = 3 lands on 16. With the arguments swapped E = 20 and
// x = 3 lands on 26.
TAffine Then(const TAffine& P, const TAffine& Q) {
  return {P.A * Q.A + P.B * Q.C, P.A * Q.B + P.B * Q.D,       P.C * Q.A + P.D * Q.C,
          P.C * Q.B + P.D * Q.D, P.E * Q.A + P.F * Q.C + Q.E, P.E * Q.B + P.F * Q.D + Q.F};
}

// Returns false and leaves Out untouched when the determinant is not finite or is below 1e-12 in
// size, so callers must test the result before using Out. The limit is absolute: a uniform scale
// of 1e-7 has determinant 1e-14 and counts as singular. Out must not be the same object as M,
// because M is still read after Out.A is written.
bool Invert(const TAffine& M, TAffine& Out) {
  double Det = M.A * M.D - M.B * M.C;
  if (!std::isfinite(Det) || std::fabs(Det) < 1e-12) return false;
  Out.A = M.D / Det;
  Out.B = -M.B / Det;
  Out.C = -M.C / Det;
  Out.D = M.A / Det;
  // The inverse offset is built from the inverted linear part, so Out.A to Out.D have to be set
  // first.
  Out.E = -(M.E * Out.A + M.F * Out.C);
  Out.F = -(M.E * Out.B + M.F * Out.D);
  return true;
}

void Apply(const TAffine& M, double& X, double& Y) {
  // The new X waits in NX because the Y formula still needs the old one.
  double NX = X * M.A + Y * M.C + M.E;
  Y = X * M.B + Y * M.D + M.F;
  X = NX;
}

namespace {
// Appends the curve as straight pieces, without its start point, which the caller already has in
// Out. The piece count is the square root of control polygon length over tolerance, rounded up and
// kept within 1 to 256: a length of 100 with Tol 0.25 gives sqrt(400) = 20 pieces.
void AddBezier(std::vector<std::pair<double, double>>& Out, double X0, double Y0, double X1,
               double Y1, double X2, double Y2, double X3, double Y3, double Tol) {
  double D =
      std::hypot(X1 - X0, Y1 - Y0) + std::hypot(X2 - X1, Y2 - Y1) + std::hypot(X3 - X2, Y3 - Y2);
  // Clamped before the conversion: huge or non-finite lengths must not reach int.
  const double Parts = std::ceil(std::sqrt(D / Tol));
  // A NaN fails the comparison and yields one piece, as does a curve of zero length; an infinite
  // length yields 256.
  const int N = Parts >= 1 ? int(std::min(Parts, 256.0)) : 1;
  for (int i = 1; i <= N; ++i) {
    double t = double(i) / N, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    Out.emplace_back(a * X0 + b * X1 + c * X2 + d * X3, a * Y0 + b * Y1 + c * Y2 + d * Y3);
  }
}
} // namespace

// Turns each subpath into one polygon of transformed points. Points and Source must grow together:
// Source holds, for each output point, its position along the original point indexes, with
// fractions inside curves.
std::vector<TPolygon> Flatten(const TNativePath& Path, const TAffine& M, double Tolerance) {
  std::vector<TPolygon> Result;
  size_t n = Path.Points.size();
  for (size_t i = 0; i < n; ++i) {
    double X = Path.Points[i].X, Y = Path.Points[i].Y;
    Apply(M, X, Y);
    uint8_t Kind = Path.Types[i] & PathPointTypePathTypeMask;
    // The empty test lets a path whose first point lacks the start type open a polygon too;
    // otherwise back() below would run on an empty vector.
    if (Kind == PathPointTypeStart || Result.empty()) {
      Result.emplace_back();
      Result.back().Points.emplace_back(X, Y);
      Result.back().Source.push_back(double(i));
    } else if (Kind == PathPointTypeBezier && i + 2 < n) {
      auto& P = Result.back().Points;
      double X2 = Path.Points[i + 1].X, Y2 = Path.Points[i + 1].Y;
      double X3 = Path.Points[i + 2].X, Y3 = Path.Points[i + 2].Y;
      Apply(M, X2, Y2);
      Apply(M, X3, Y3);
      // Copies the last point before AddBezier grows the same vector, since growth may move the
      // elements.
      auto [X0, Y0] = P.back();
      size_t Before = P.size();
      AddBezier(P, X0, Y0, X, Y, X2, Y2, X3, Y3, Tolerance);
      // Uniform steps in the curve parameter: the sources run evenly over the three points.
      size_t Added = P.size() - Before;
      // For a curve whose first control point has index 1, the start is source 0. With six added
      // points, k = 2 gives 1 and k = 6 gives 3, the index of the end point.
      for (size_t k = 1; k <= Added; ++k)
        Result.back().Source.push_back(double(i) - 1 + 3.0 * double(k) / double(Added));
      // Skips the other two curve points. The close test below then reads the type of the curve's
      // end point, which is where the flag sits.
      i += 2;
    } else {
      // Besides line points, a Bezier point without two successors arrives here and becomes a
      // plain line end.
      Result.back().Points.emplace_back(X, Y);
      Result.back().Source.push_back(double(i));
    }
    if (Path.Types[i] & PathPointTypeCloseSubpath) Result.back().Closed = true;
  }
  return Result;
}

// Stands for an unbounded area. Its limit, 4194304, lies just beyond the 4e6 clamp in
// PathToPixels, so clamped shapes still fall inside it.
Region InfinitePixels() {
  return Region(TRect{-(1 << 22), -(1 << 22), 1 << 22, 1 << 22});
}

// Flattens the path and rounds it to whole pixels. Coordinates are clamped before rounding so that
// they fit int32_t. Polygons with fewer than three points enclose nothing and are dropped, and a
// path with none left gives an empty region.
Region PathToPixels(const TNativePath& Path, const TAffine& M, int32_t FirstRow, int32_t LastRow) {
  std::vector<TPoint> Pts;
  std::vector<int32_t> Counts;
  for (const auto& Poly : Flatten(Path, M)) {
    if (Poly.Points.size() < 3) continue;
    for (auto [X, Y] : Poly.Points)
      Pts.push_back({int32_t(std::lrint(std::clamp(X, -4e6, 4e6))),
                     int32_t(std::lrint(std::clamp(Y, -4e6, 4e6)))});
    Counts.push_back(int32_t(Poly.Points.size()));
  }
  if (Counts.empty()) return Region();
  return Region::FromPolyPolygon(Pts.data(), Counts.data(), Counts.size(),
                                 Path.Mode == FillModeWinding ? WINDING : ALTERNATE, FirstRow,
                                 LastRow);
}

namespace {
// A is the result so far and B the new operand. Exclude and Complement differ only in direction:
// for A covering 0 to 10 and B covering 5 to 15, Exclude leaves 0 to 5 and Complement 10 to 15. An
// unlisted mode keeps A.
Region CombineStep(const Region& A, const Region& B, CombineMode Mode) {
  switch (Mode) {
  case CombineModeReplace:
    return B;
  case CombineModeIntersect:
    return A & B;
  case CombineModeUnion:
    return A | B;
  case CombineModeXor:
    return A ^ B;
  case CombineModeExclude:
    return A - B;
  case CombineModeComplement:
    return B - A;
  }
  return A;
}
} // namespace

// Replays the recorded steps in order, starting from an empty region, so an Intersect as first
// step stays empty. Shapes meet pixels only here, which lets one region be rasterized under
// different matrices. Nested regions recurse with the same matrix and row limits and join as one
// operand.
Region Rasterize(const TNativeRegion& R, const TAffine& M, int32_t FirstRow, int32_t LastRow) {
  Region Acc;
  for (const auto& S : R.Steps) {
    Region B;
    switch (S.Kind) {
    case TNativeRegion::rkInfinite:
      B = InfinitePixels();
      break;
    // B stays empty but is still combined below: intersecting with it clears the result.
    case TNativeRegion::rkEmpty:
      break;
    case TNativeRegion::rkPath:
      B = PathToPixels(S.Path, M, FirstRow, LastRow);
      break;
    case TNativeRegion::rkRegion:
      B = Rasterize(*S.Sub, M, FirstRow, LastRow);
      break;
    }
    Acc = CombineStep(Acc, B, S.Mode);
  }
  return Acc;
}

// Emits the points untransformed; the matrix current in Cr places them. Cairo treats a line
// without a current point as a move, so a path without a start type still works.
void AddPathToCairo(cairo_t* Cr, const TNativePath& Path) {
  size_t n = Path.Points.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& P = Path.Points[i];
    uint8_t Kind = Path.Types[i] & PathPointTypePathTypeMask;
    if (Kind == PathPointTypeStart) {
      cairo_move_to(Cr, P.X, P.Y);
    } else if (Kind == PathPointTypeBezier && i + 2 < n) {
      const auto &B = Path.Points[i + 1], &C = Path.Points[i + 2];
      cairo_curve_to(Cr, P.X, P.Y, B.X, B.Y, C.X, C.Y);
      i += 2;
    } else {
      cairo_line_to(Cr, P.X, P.Y);
    }
    if (Path.Types[i] & PathPointTypeCloseSubpath) cairo_close_path(Cr);
  }
}

// A pending StartNew overrides the requested type and is used up by this point. Points and Types
// must stay equally long.
void AppendPoint(TNativePath& P, float X, float Y, uint8_t Type) {
  if (P.StartNew) {
    Type = PathPointTypeStart;
    P.StartNew = false;
  }
  P.Points.push_back({X, Y});
  P.Types.push_back(Type);
}

// Appends one start point and three Bezier points per piece of at most 90 degrees. Angles are in
// degrees and grow from the X axis towards positive Y. They are curve parameters, not visual
// angles: 45 on a 200 by 100 ellipse gives the offset (70.7, 35.4) from the centre.
void AppendArc(TNativePath& P, double X, double Y, double W, double H, double Start, double Sweep,
               bool LineToStart) {
  double Cx = X + W / 2, Cy = Y + H / 2, Rx = W / 2, Ry = H / 2;
  Sweep = std::clamp(Sweep, -360.0, 360.0);
  // The small subtraction stops rounding noise just above a multiple of 90 from adding a piece:
  // 270 gives 3. A zero sweep still makes one degenerate piece.
  int N = std::max(1, int(std::ceil(std::fabs(Sweep) / 90 - 1e-9)));
  double Step = Sweep / N * M_PI / 180, A = Start * M_PI / 180;
  // Control point distance as a fraction of the radius, about 0.5523 for a quarter turn. It is
  // negative for a negative sweep, which turns the tangents around as well.
  double K = 4.0 / 3 * std::tan(Step / 4);
  auto Pt = [&](double T) { return std::pair{Cx + Rx * std::cos(T), Cy + Ry * std::sin(T)}; };
  auto [X0, Y0] = Pt(A);
  // Joins an open subpath by a line; AppendPoint turns it into a start point if a new subpath is
  // due.
  AppendPoint(P, float(X0), float(Y0), PathPointTypeLine);
  (void)LineToStart;
  for (int i = 0; i < N; ++i) {
    double A1 = A + Step;
    auto [Xa, Ya] = Pt(A);
    auto [Xb, Yb] = Pt(A1);
    AppendPoint(P, float(Xa - K * Rx * std::sin(A)), float(Ya + K * Ry * std::cos(A)),
                PathPointTypeBezier);
    AppendPoint(P, float(Xb + K * Rx * std::sin(A1)), float(Yb - K * Ry * std::cos(A1)),
                PathPointTypeBezier);
    AppendPoint(P, float(Xb), float(Yb), PathPointTypeBezier);
    A = A1;
  }
}

// StartNew is set before, so the ellipse does not join an open subpath, and after, so the next
// shape does not join the ellipse. The result is 13 points, the last keeping its Bezier type
// beside the close flag.
void AppendEllipse(TNativePath& P, double X, double Y, double W, double H) {
  P.StartNew = true;
  AppendArc(P, X, Y, W, H, 0, 360, false);
  P.Types.back() |= PathPointTypeCloseSubpath;
  P.StartNew = true;
}

} // namespace gpi

using namespace gpi;

// --- Matrices ---

namespace {
Status Combine(TNativeMatrix* M, const TAffine& Op, MatrixOrder Order) {
  if (!M) return InvalidParameter;
  TAffine Cur = ToAffine(*M);
  // Prepend: the new operation acts first on points; append: last.
  *M = FromAffine(Order == MatrixOrderPrepend ? Then(Op, Cur) : Then(Cur, Op));
  return Ok;
}

// The caller owns the new object. When allocation fails, the pointer is set to null and
// OutOfMemory returned instead of an exception.
template <class T> Status Create(T** Out, T Value) {
  if (!Out) return InvalidParameter;
  *Out = new (std::nothrow) T(std::move(Value));
  return *Out ? Ok : OutOfMemory;
}

// W and H must not be zero. The rectangle (0, 0, 10, 10) onto (100, 50), (120, 50), (100, 80)
// gives scales 2 and 3 and offset (100, 50), so its corner (10, 10) lands on (120, 80).
TAffine RectToPlg(double X, double Y, double W, double H, const TkvGPointF* D) {
  // Maps the rectangle's corners onto upper-left, upper-right and lower-left.
  TAffine M;
  M.A = (D[1].X - D[0].X) / W;
  M.B = (D[1].Y - D[0].Y) / W;
  M.C = (D[2].X - D[0].X) / H;
  M.D = (D[2].Y - D[0].Y) / H;
  M.E = D[0].X - X * M.A - Y * M.C;
  M.F = D[0].Y - X * M.B - Y * M.D;
  return M;
}
} // namespace

Status GdipCreateMatrix(TNativeMatrix** Matrix) {
  return Create(Matrix, TNativeMatrix{});
}

Status GdipCreateMatrix2(float M11, float M12, float M21, float M22, float Dx, float Dy,
                         TNativeMatrix** Matrix) {
  return Create(Matrix, TNativeMatrix{{M11, M12, M21, M22, Dx, Dy}});
}

// A flat parallelogram is accepted and yields a singular matrix, which GdipInvertMatrix later
// refuses.
Status GdipCreateMatrix3(const TkvGRectF* Rect, const TkvGPointF* DstPlg, TNativeMatrix** Matrix) {
  if (!Rect || !DstPlg || !Matrix || Rect->Width == 0 || Rect->Height == 0) return InvalidParameter;
  return Create(Matrix, FromAffine(RectToPlg(Rect->X, Rect->Y, Rect->Width, Rect->Height, DstPlg)));
}

Status GdipCreateMatrix3I(const TkvGRect* Rect, const TkvGPoint* DstPlg, TNativeMatrix** Matrix) {
  if (!Rect || !DstPlg) return InvalidParameter;
  TkvGRectF R{float(Rect->X), float(Rect->Y), float(Rect->Width), float(Rect->Height)};
  TkvGPointF P[3];
  for (int i = 0; i < 3; ++i)
    P[i] = {float(DstPlg[i].X), float(DstPlg[i].Y)};
  return GdipCreateMatrix3(&R, P, Matrix);
}

Status GdipCloneMatrix(TNativeMatrix* Matrix, TNativeMatrix** Clone) {
  if (!Matrix) return InvalidParameter;
  return Create(Clone, *Matrix);
}

Status GdipDeleteMatrix(TNativeMatrix* Matrix) {
  delete Matrix;
  return Matrix ? Ok : InvalidParameter;
}

Status GdipSetMatrixElements(TNativeMatrix* Matrix, float M11, float M12, float M21, float M22,
                             float Dx, float Dy) {
  if (!Matrix) return InvalidParameter;
  *Matrix = {{M11, M12, M21, M22, Dx, Dy}};
  return Ok;
}

Status GdipGetMatrixElements(const TNativeMatrix* Matrix, float* Out6) {
  if (!Matrix || !Out6) return InvalidParameter;
  std::copy(Matrix->M, Matrix->M + 6, Out6);
  return Ok;
}

// Other may be the same object as Matrix: both are copied before the result is written.
Status GdipMultiplyMatrix(TNativeMatrix* Matrix, const TNativeMatrix* Other, MatrixOrder Order) {
  if (!Other) return InvalidParameter;
  return Combine(Matrix, ToAffine(*Other), Order);
}

Status GdipTranslateMatrix(TNativeMatrix* Matrix, float OffsetX, float OffsetY, MatrixOrder Order) {
  return Combine(Matrix, {1, 0, 0, 1, OffsetX, OffsetY}, Order);
}

Status GdipScaleMatrix(TNativeMatrix* Matrix, float ScaleX, float ScaleY, MatrixOrder Order) {
  return Combine(Matrix, {ScaleX, 0, 0, ScaleY, 0, 0}, Order);
}

// A positive angle turns the X axis towards positive Y: 90 degrees sends (1, 0) to (0, 1).
Status GdipRotateMatrix(TNativeMatrix* Matrix, float Angle, MatrixOrder Order) {
  double R = double(Angle) * M_PI / 180, C = std::cos(R), S = std::sin(R);
  // Exact quarter turns keep integer results exact.
  if (std::fabs(C) < 1e-15) C = 0;
  if (std::fabs(S) < 1e-15) S = 0;
  return Combine(Matrix, {C, S, -S, C, 0, 0}, Order);
}

// ShearX moves X in proportion to Y, so ShearX = 2 sends (0, 1) to (2, 1).
Status GdipShearMatrix(TNativeMatrix* Matrix, float ShearX, float ShearY, MatrixOrder Order) {
  return Combine(Matrix, {1, ShearY, ShearX, 1, 0, 0}, Order);
}

// A singular matrix is refused and keeps its elements.
Status GdipInvertMatrix(TNativeMatrix* Matrix) {
  if (!Matrix) return InvalidParameter;
  TAffine Inv;
  if (!Invert(ToAffine(*Matrix), Inv)) return InvalidParameter;
  *Matrix = FromAffine(Inv);
  return Ok;
}

namespace {
// Shared by the four entry points below. Vectors are directions, so the offset is dropped for
// them. Integer results are clamped to 2e9, inside the int32_t range, and then rounded.
template <class P> Status TransformPts(TNativeMatrix* Matrix, P* Pts, int32_t Count, bool Vectors) {
  if (!Matrix || !Pts || Count <= 0) return InvalidParameter;
  TAffine M = ToAffine(*Matrix);
  if (Vectors) M.E = M.F = 0;
  for (int32_t i = 0; i < Count; ++i) {
    double X = Pts[i].X, Y = Pts[i].Y;
    Apply(M, X, Y);
    if constexpr (std::is_same_v<P, TkvGPoint>) {
      Pts[i].X = int32_t(std::lrint(std::clamp(X, -2e9, 2e9)));
      Pts[i].Y = int32_t(std::lrint(std::clamp(Y, -2e9, 2e9)));
    } else {
      Pts[i].X = float(X);
      Pts[i].Y = float(Y);
    }
  }
  return Ok;
}
} // namespace

Status GdipTransformMatrixPoints(TNativeMatrix* Matrix, TkvGPointF* Pts, int32_t Count) {
  return TransformPts(Matrix, Pts, Count, false);
}
Status GdipTransformMatrixPointsI(TNativeMatrix* Matrix, TkvGPoint* Pts, int32_t Count) {
  return TransformPts(Matrix, Pts, Count, false);
}
Status GdipVectorTransformMatrixPoints(TNativeMatrix* Matrix, TkvGPointF* Pts, int32_t Count) {
  return TransformPts(Matrix, Pts, Count, true);
}
Status GdipVectorTransformMatrixPointsI(TNativeMatrix* Matrix, TkvGPoint* Pts, int32_t Count) {
  return TransformPts(Matrix, Pts, Count, true);
}

// A singular matrix is a valid question: the status is Ok and the result 0.
Status GdipIsMatrixInvertible(const TNativeMatrix* Matrix, int32_t* Result) {
  if (!Matrix || !Result) return InvalidParameter;
  TAffine Inv;
  *Result = Invert(ToAffine(*Matrix), Inv) ? 1 : 0;
  return Ok;
}

// Compares exactly, so even a tiny rounding residue from earlier operations makes the matrix count
// as not identity.
Status GdipIsMatrixIdentity(const TNativeMatrix* Matrix, int32_t* Result) {
  if (!Matrix || !Result) return InvalidParameter;
  const float* m = Matrix->M;
  *Result = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
  return Ok;
}

Status GdipIsMatrixEqual(const TNativeMatrix* Matrix, const TNativeMatrix* Other, int32_t* Result) {
  if (!Matrix || !Other || !Result) return InvalidParameter;
  *Result = std::equal(Matrix->M, Matrix->M + 6, Other->M);
  return Ok;
}
