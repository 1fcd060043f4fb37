// Paths and regions of the vector graphics stand-in.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

using namespace gpi;

namespace {
// Checks only the kind bits of the Count types; the close and marker flags are masked off first,
// so a Line that also closes its figure passes. The order of the kinds is not examined. Count 0
// passes without reading Types.
bool ValidTypes(const uint8_t* Types, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    uint8_t K = Types[i] & PathPointTypePathTypeMask;
    if (K != PathPointTypeStart && K != PathPointTypeLine && K != PathPointTypeBezier) return false;
  }
  return true;
}

// Turns a cardinal spline into Bezier segments, one for each pair of neighbouring points from
// Offset on. The two control points lie along the chords P0-P2 and P1-P3, scaled by Tension / 3.
// With Tension 0.5 and X values 0, 6, 12, 18, the segment from 6 to 12 gets 6 + 12 / 6 = 8 and 12
// - 12 / 6 = 10. The callers check Count, Offset and Segments.
void AddCardinal(TNativePath& P, const TkvGPointF* Pts, int32_t Count, int32_t Offset,
                 int32_t Segments, float Tension, bool Closed) {
  // Gives the neighbours beyond either end. A closed curve wraps round; % keeps the sign of a
  // negative index in C++, so Count is added before the second %: -1 of 5 points gives 4. An open
  // curve repeats its end point instead.
  auto At = [&](int32_t i) {
    if (Closed) return Pts[((i % Count) + Count) % Count];
    return Pts[std::clamp(i, 0, Count - 1)];
  };
  double T = Tension / 3.0;
  AppendPoint(P, At(Offset).X, At(Offset).Y, PathPointTypeLine);
  for (int32_t i = Offset; i < Offset + Segments; ++i) {
    TkvGPointF P0 = At(i - 1), P1 = At(i), P2 = At(i + 1), P3 = At(i + 2);
    AppendPoint(P, float(P1.X + T * (P2.X - P0.X)), float(P1.Y + T * (P2.Y - P0.Y)),
                PathPointTypeBezier);
    AppendPoint(P, float(P2.X - T * (P3.X - P1.X)), float(P2.Y - T * (P3.Y - P1.Y)),
                PathPointTypeBezier);
    AppendPoint(P, P2.X, P2.Y, PathPointTypeBezier);
  }
}
} // namespace

Status GdipCreatePath(FillMode Mode, TNativePath** Path) {
  TNativePath P;
  P.Mode = Mode;
  return CreateObj(Path, std::move(P));
}

Status GdipCreatePath2(const TkvGPointF* Points, const uint8_t* Types, int32_t Count, FillMode Mode,
                       TNativePath** Path) {
  // The null and negative checks must stand before ValidTypes, which reads Types up to Count.
  if (!Points || !Types || Count < 0 || !ValidTypes(Types, Count)) return InvalidParameter;
  TNativePath P;
  P.Mode = Mode;
  P.Points.assign(Points, Points + Count);
  P.Types.assign(Types, Types + Count);
  // The first point has to begin a figure, so its kind bits are cleared to Start while its flags
  // stay: 0x21 (Line with marker) becomes 0x20.
  if (Count > 0) P.Types[0] &= ~PathPointTypePathTypeMask;
  // Later additions carry on the last figure unless the path is empty or that figure is already
  // closed.
  P.StartNew = Count == 0 || (P.Types.back() & PathPointTypeCloseSubpath);
  return CreateObj(Path, std::move(P));
}

// Widens the points to float and hands over to GdipCreatePath2, which also checks Types.
Status GdipCreatePath2I(const TkvGPoint* Points, const uint8_t* Types, int32_t Count, FillMode Mode,
                        TNativePath** Path) {
  if (!Points || Count < 0) return InvalidParameter;
  std::vector<TkvGPointF> F(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i)
    F[i] = {float(Points[i].X), float(Points[i].Y)};
  return GdipCreatePath2(F.data(), Types, Count, Mode, Path);
}

Status GdipClonePath(TNativePath* Path, TNativePath** Clone) {
  if (!Path) return InvalidParameter;
  // The copy takes over the fill mode and StartNew too, so additions to the clone go on just as
  // they would on the original.
  return CreateObj(Clone, *Path);
}

Status GdipDeletePath(TNativePath* Path) {
  // Deleting null does nothing in C++, so null needs no branch and shows only in the status.
  delete Path;
  return Path ? Ok : InvalidParameter;
}

Status GdipResetPath(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  // The fill mode outlives a reset, so it is saved before the fresh path overwrites it.
  FillMode M = Path->Mode;
  *Path = TNativePath{};
  Path->Mode = M;
  return Ok;
}

Status GdipGetPathFillMode(TNativePath* Path, FillMode* Mode) {
  if (!Path || !Mode) return InvalidParameter;
  *Mode = Path->Mode;
  return Ok;
}

Status GdipSetPathFillMode(TNativePath* Path, FillMode Mode) {
  if (!Path) return InvalidParameter;
  Path->Mode = Mode;
  return Ok;
}

Status GdipGetPathData(TNativePath* Path, TGpPathData* Data) {
  if (!Path || !Data || !Data->Points || !Data->Types) return InvalidParameter;
  int32_t n = int32_t(Path->Points.size());
  // Data->Count is the room the caller has in both arrays. Too little room copies nothing, and
  // Count itself is not updated either way. One count serves both arrays because Points and Types
  // run in parallel.
  if (Data->Count < n) return InsufficientBuffer;
  std::copy(Path->Points.begin(), Path->Points.end(), Data->Points);
  std::copy(Path->Types.begin(), Path->Types.end(), Data->Types);
  return Ok;
}

Status GdipStartPathFigure(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  // No point is added here; the flag takes effect when the next point is appended.
  Path->StartNew = true;
  return Ok;
}

Status GdipClosePathFigure(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  // The flag is OR-ed in so that the point keeps its kind and marker. On an empty path there is
  // nothing to close and only StartNew is set.
  if (!Path->Types.empty()) Path->Types.back() |= PathPointTypeCloseSubpath;
  Path->StartNew = true;
  return Ok;
}

Status GdipClosePathFigures(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  // A figure ends at the last point of the path or just before a Start. For Start, Line, Start,
  // Line the points 1 and 3 get the close flag.
  for (size_t i = 0; i < Path->Types.size(); ++i)
    if (i + 1 == Path->Types.size() ||
        (Path->Types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart)
      Path->Types[i] |= PathPointTypeCloseSubpath;
  Path->StartNew = true;
  return Ok;
}

Status GdipSetPathMarker(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  // A marker sits on the last point, so on an empty path the call succeeds and leaves no trace.
  if (!Path->Types.empty()) Path->Types.back() |= PathPointTypePathMarker;
  return Ok;
}

Status GdipClearPathMarkers(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  for (auto& T : Path->Types)
    T &= uint8_t(~PathPointTypePathMarker);
  return Ok;
}

Status GdipReversePath(TNativePath* Path) {
  if (!Path) return InvalidParameter;
  // Reverse figure by figure: the segment kinds move with the segments they end.
  size_t n = Path->Points.size(), Start = 0;
  // The new types go to a separate array because the loop below still reads the old ones at other
  // indices.
  std::vector<uint8_t> Types(n);
  while (Start < n) {
    // Finds one past the figure's last point. Figures keep their order in the path; only the
    // points within each are turned round.
    size_t End = Start + 1;
    while (End < n && (Path->Types[End] & PathPointTypePathTypeMask) != PathPointTypeStart)
      ++End;
    // The close flag sits on a figure's last point, which becomes its first, so it is noted here
    // and set again on the new last point.
    bool Closed = Path->Types[End - 1] & PathPointTypeCloseSubpath;
    std::reverse(Path->Points.begin() + long(Start), Path->Points.begin() + long(End));
    for (size_t i = Start; i < End; ++i) {
      size_t Src = End - 1 - (i - Start); // original index of this point
      size_t Next = Src + 1;              // the segment now ending here began at Src
      // Start, Line, Bezier, Bezier, Bezier becomes Start, Bezier, Bezier, Bezier, Line. The first
      // point must not look at Next, which is End there and may lie past the array. Only the kind
      // is taken over from the old types.
      Types[i] = i == Start ? uint8_t(PathPointTypeStart)
                            : uint8_t(Path->Types[Next] & PathPointTypePathTypeMask);
    }
    if (Closed) Types[End - 1] |= PathPointTypeCloseSubpath;
    Start = End;
  }
  Path->Types = std::move(Types);
  return Ok;
}

Status GdipGetPathLastPoint(TNativePath* Path, TkvGPointF* Point) {
  // An empty path has no last point and is reported as an invalid parameter.
  if (!Path || !Point || Path->Points.empty()) return InvalidParameter;
  *Point = Path->Points.back();
  return Ok;
}

Status GdipAddPathLine(TNativePath* Path, float X1, float Y1, float X2, float Y2) {
  if (!Path) return InvalidParameter;
  // The first point is a Line as well, so in an open figure it is joined to the current end by a
  // straight edge.
  AppendPoint(*Path, X1, Y1, PathPointTypeLine);
  AppendPoint(*Path, X2, Y2, PathPointTypeLine);
  return Ok;
}

Status GdipAddPathLine2(TNativePath* Path, const TkvGPointF* Points, int32_t Count) {
  if (!Path || !Points || Count < 1) return InvalidParameter;
  for (int32_t i = 0; i < Count; ++i)
    AppendPoint(*Path, Points[i].X, Points[i].Y, PathPointTypeLine);
  return Ok;
}

Status GdipAddPathArc(TNativePath* Path, float X, float Y, float W, float H, float Start,
                      float Sweep) {
  // An arc needs a box with positive width and height, unlike GdipAddPathRectangle, which takes
  // its sizes as given.
  if (!Path || W <= 0 || H <= 0) return InvalidParameter;
  AppendArc(*Path, X, Y, W, H, Start, Sweep, true);
  return Ok;
}

Status GdipAddPathBezier(TNativePath* Path, float X1, float Y1, float X2, float Y2, float X3,
                         float Y3, float X4, float Y4) {
  if (!Path) return InvalidParameter;
  // A Bezier segment starts at the point before its three Bezier points, so the start goes in as a
  // Line and the other three follow it.
  AppendPoint(*Path, X1, Y1, PathPointTypeLine);
  AppendPoint(*Path, X2, Y2, PathPointTypeBezier);
  AppendPoint(*Path, X3, Y3, PathPointTypeBezier);
  AppendPoint(*Path, X4, Y4, PathPointTypeBezier);
  return Ok;
}

Status GdipAddPathBeziers(TNativePath* Path, const TkvGPointF* Points, int32_t Count) {
  // One start point plus three for each segment: 4 and 7 points pass, 5 fails since 4 % 3 is 1.
  if (!Path || !Points || Count < 4 || (Count - 1) % 3 != 0) return InvalidParameter;
  AppendPoint(*Path, Points[0].X, Points[0].Y, PathPointTypeLine);
  for (int32_t i = 1; i < Count; ++i)
    AppendPoint(*Path, Points[i].X, Points[i].Y, PathPointTypeBezier);
  return Ok;
}

Status GdipAddPathCurve3(TNativePath* Path, const TkvGPointF* Points, int32_t Count, int32_t Offset,
                         int32_t Segments, float Tension) {
  // Segment i ends at point i + 1, so Offset + Segments is the last point reached and must stay
  // below Count. With 4 points and Offset 1, two segments end at point 3 and a third is refused.
  if (!Path || !Points || Count < 2 || Offset < 0 || Segments < 1 || Offset + Segments >= Count)
    return InvalidParameter;
  AddCardinal(*Path, Points, Count, Offset, Segments, Tension, false);
  return Ok;
}

Status GdipAddPathClosedCurve2(TNativePath* Path, const TkvGPointF* Points, int32_t Count,
                               float Tension) {
  if (!Path || !Points || Count < 3) return InvalidParameter;
  Path->StartNew = true;
  // Count segments are asked for, one more than an open curve has, so the last one runs back to
  // point 0. Four points give 1 + 4 * 3 = 13 path points, the last equal to the first.
  AddCardinal(*Path, Points, Count, 0, Count, Tension, true);
  return GdipClosePathFigure(Path);
}

// Adds a figure of its own with four corners; the fourth edge comes from the close flag, not from
// a repeated point. RectPath builds the rectangles of regions through this.
Status GdipAddPathRectangle(TNativePath* Path, float X, float Y, float W, float H) {
  if (!Path) return InvalidParameter;
  Path->StartNew = true;
  AppendPoint(*Path, X, Y, PathPointTypeLine);
  AppendPoint(*Path, X + W, Y, PathPointTypeLine);
  AppendPoint(*Path, X + W, Y + H, PathPointTypeLine);
  AppendPoint(*Path, X, Y + H, PathPointTypeLine);
  return GdipClosePathFigure(Path);
}

Status GdipAddPathRectangles(TNativePath* Path, const TkvGRectF* Rects, int32_t Count) {
  if (!Path || !Rects || Count < 1) return InvalidParameter;
  // The status can be dropped here: the single-rectangle call fails only for a null path, which is
  // ruled out above.
  for (int32_t i = 0; i < Count; ++i)
    GdipAddPathRectangle(Path, Rects[i].X, Rects[i].Y, Rects[i].Width, Rects[i].Height);
  return Ok;
}

Status GdipAddPathEllipse(TNativePath* Path, float X, float Y, float W, float H) {
  if (!Path) return InvalidParameter;
  AppendEllipse(*Path, X, Y, W, H);
  return Ok;
}

Status GdipAddPathPie(TNativePath* Path, float X, float Y, float W, float H, float Start,
                      float Sweep) {
  if (!Path || W <= 0 || H <= 0) return InvalidParameter;
  Path->StartNew = true;
  // The centre goes in first, so the arc's start is joined to it by one radius, and closing the
  // figure draws the other.
  AppendPoint(*Path, X + W / 2, Y + H / 2, PathPointTypeLine);
  AppendArc(*Path, X, Y, W, H, Start, Sweep, true);
  return GdipClosePathFigure(Path);
}

Status GdipAddPathPolygon(TNativePath* Path, const TkvGPointF* Points, int32_t Count) {
  if (!Path || !Points || Count < 3) return InvalidParameter;
  // Without this the first corner would be joined to whatever figure is still open.
  Path->StartNew = true;
  for (int32_t i = 0; i < Count; ++i)
    AppendPoint(*Path, Points[i].X, Points[i].Y, PathPointTypeLine);
  return GdipClosePathFigure(Path);
}

Status GdipAddPathPath(TNativePath* Path, const TNativePath* Adding, int32_t Connect) {
  if (!Path || !Adding) return InvalidParameter;
  // Adding nothing returns early, so StartNew keeps the state of the path's own last figure.
  if (Adding->Points.empty()) return Ok;
  TNativePath Copy = *Adding; // Adding may be Path itself
  size_t First = Path->Points.size();
  // Joining needs an open figure with points to join to; otherwise the added path keeps its own
  // Start.
  bool Join = Connect && !Path->StartNew && First > 0;
  Path->Points.insert(Path->Points.end(), Copy.Points.begin(), Copy.Points.end());
  Path->Types.insert(Path->Types.end(), Copy.Types.begin(), Copy.Types.end());
  // The first added point was a Start. As a Line it continues the open figure, which merges the
  // two figures into one.
  if (Join) Path->Types[First] = PathPointTypeLine;
  // The end of the path is now the end of the added one, so whether that figure is open comes from
  // there.
  Path->StartNew = Copy.StartNew;
  return Ok;
}

Status GdipTransformPath(TNativePath* Path, const TNativeMatrix* Matrix) {
  if (!Path) return InvalidParameter;
  // A missing matrix counts as the identity, not as an error.
  if (!Matrix) return Ok;
  // An affine map of a Bezier curve is the curve of the mapped control points, so moving the
  // points is enough and the types stay as they are.
  TAffine M = ToAffine(*Matrix);
  for (auto& P : Path->Points) {
    double X = P.X, Y = P.Y;
    Apply(M, X, Y);
    P = {float(X), float(Y)};
  }
  return Ok;
}

Status GdipGetPathWorldBounds(TNativePath* Path, TkvGRectF* Bounds, const TNativeMatrix* Matrix,
                              const TNativePen* Pen) {
  if (!Path || !Bounds) return InvalidParameter;
  TAffine M = Matrix ? ToAffine(*Matrix) : TAffine{};
  // The limits start inside out, so the first point sets all four of them, and L > R afterwards
  // means that there was no point at all.
  double L = std::numeric_limits<double>::max(), T = L, R = -L, B = -L;
  // The flattened figures are measured instead of the stored points, because Bezier control points
  // may lie well outside the curve.
  for (const auto& Poly : Flatten(*Path, M))
    for (auto [X, Y] : Poly.Points) {
      L = std::min(L, X);
      T = std::min(T, Y);
      R = std::max(R, X);
      B = std::max(B, Y);
    }
  if (L > R) {
    *Bounds = {};
    return Ok;
  }
  // Half the pen's width is added on each side. A path from 10 to 20 with a pen of width 4 gives X
  // 8 and Width 10 + 4 = 14.
  double Grow = Pen ? Pen->Width / 2 : 0;
  *Bounds = {float(L - Grow), float(T - Grow), float(R - L + 2 * Grow), float(B - T + 2 * Grow)};
  return Ok;
}

Status GdipFlattenPath(TNativePath* Path, const TNativeMatrix* Matrix, float Flatness) {
  if (!Path) return InvalidParameter;
  TAffine M = Matrix ? ToAffine(*Matrix) : TAffine{};
  // The result is built apart and replaces the path only at the end, as Path is the source of the
  // figures.
  TNativePath Out;
  Out.Mode = Path->Mode;
  // The tolerance is a quarter of Flatness, which is first raised to at least 0.01: 0.25 gives
  // 0.0625, and 0 gives 0.0025 instead of a demand for endless points.
  for (const auto& Poly : Flatten(*Path, M, std::max(0.01f, Flatness) / 4)) {
    Out.StartNew = true;
    for (auto [X, Y] : Poly.Points)
      AppendPoint(Out, float(X), float(Y), PathPointTypeLine);
    if (Poly.Closed) GdipClosePathFigure(&Out);
  }
  // The loop leaves StartNew as the last figure happened to set it, so the original state is put
  // back; otherwise later additions could join or split figures differently.
  Out.StartNew = Path->StartNew;
  *Path = std::move(Out);
  return Ok;
}

Status GdipGetPointCount(TNativePath* Path, int32_t* Count) {
  if (!Path || !Count) return InvalidParameter;
  *Count = int32_t(Path->Points.size());
  return Ok;
}

Status GdipGetPathTypes(TNativePath* Path, uint8_t* Types, int32_t Count) {
  // Count is the room in the caller's array. More than needed is fine, and only the stored types
  // are written; too little is an invalid parameter here, not InsufficientBuffer as in
  // GdipGetPathData.
  if (!Path || !Types || Count < int32_t(Path->Types.size())) return InvalidParameter;
  std::copy(Path->Types.begin(), Path->Types.end(), Types);
  return Ok;
}

Status GdipGetPathPoints(TNativePath* Path, TkvGPointF* Points, int32_t Count) {
  if (!Path || !Points || Count < int32_t(Path->Points.size())) return InvalidParameter;
  std::copy(Path->Points.begin(), Path->Points.end(), Points);
  return Ok;
}

namespace {
// Even-odd or non-zero containment of a point in the flattened figures.
bool Inside(const TNativePath& Path, double X, double Y) {
  // Counts the edges that a ray from the point towards growing X meets. Crossings serves the
  // even-odd rule, and Winding adds the direction of each edge for the non-zero rule.
  int Winding = 0, Crossings = 0;
  for (const auto& Poly : Flatten(Path, TAffine{})) {
    const auto& P = Poly.Points;
    for (size_t i = 0, n = P.size(); i < n; ++i) {
      auto [X0, Y0] = P[i];
      // The last point is joined to the first even in an open figure, since filling treats figures
      // as closed.
      auto [X1, Y1] = P[(i + 1) % n];
      // A point level with the ray counts as one side only, so a vertex shared by two edges is not
      // counted twice. With Y 5, the edge from 0 to 5 is passed over and the one from 5 to 10
      // counts. Level edges drop out too, which keeps the division below from dividing by zero.
      if ((Y0 <= Y) != (Y1 <= Y)) {
        double Xc = X0 + (Y - Y0) * (X1 - X0) / (Y1 - Y0);
        if (Xc > X) {
          ++Crossings;
          Winding += Y1 > Y0 ? 1 : -1;
        }
      }
    }
  }
  // A point within two nested squares drawn in the same direction has Winding 2 and Crossings 2:
  // inside by the non-zero rule, outside by even-odd.
  return Path.Mode == FillModeWinding ? Winding != 0 : (Crossings & 1) != 0;
}
} // namespace

Status GdipIsVisiblePathPoint(TNativePath* Path, float X, float Y, TNativeGraphics*,
                              int32_t* Result) {
  if (!Path || !Result) return InvalidParameter;
  *Result = Inside(*Path, X, Y);
  return Ok;
}

Status GdipIsOutlineVisiblePathPoint(TNativePath* Path, float X, float Y, TNativePen* Pen,
                                     TNativeGraphics*, int32_t* Result) {
  if (!Path || !Pen || !Result) return InvalidParameter;
  // Thin pens still reach half a unit to each side: width 4 gives 2, width 0.2 gives 0.5.
  double Half = std::max(0.5f, Pen->Width / 2);
  *Result = 0;
  for (const auto& Poly : Flatten(*Path, TAffine{})) {
    const auto& P = Poly.Points;
    // An open figure has no edge from the last point to the first. For an empty one the
    // subtraction wraps to a huge number, so the size test in the loop below is needed.
    size_t Segs = Poly.Closed ? P.size() : P.size() - 1;
    for (size_t i = 0; i < Segs && P.size() > 1; ++i) {
      auto [X0, Y0] = P[i];
      auto [X1, Y1] = P[(i + 1) % P.size()];
      double Dx = X1 - X0, Dy = Y1 - Y0, L2 = Dx * Dx + Dy * Dy;
      // The nearest place on the segment, as a share of its length. For the segment (0,0)-(10,0)
      // and the point (13,4), 1.3 is clamped to 1 and the distance is 5. A segment without length
      // counts as its start point.
      double t = L2 > 0 ? std::clamp(((X - X0) * Dx + (Y - Y0) * Dy) / L2, 0.0, 1.0) : 0;
      if (std::hypot(X0 + t * Dx - X, Y0 + t * Dy - Y) <= Half) *Result = 1;
    }
  }
  return Ok;
}

// --- Regions ---

namespace {
// Regions keep rectangles as paths, so a later rotation or skew can be applied to the corners
// exactly as to other shapes.
TNativePath RectPath(float X, float Y, float W, float H) {
  TNativePath P;
  GdipAddPathRectangle(&P, X, Y, W, H);
  return P;
}

// A region is a list of steps that is turned into pixels only when a query rasterizes it.
// Combining therefore just appends a step, and the order of the steps matters. Step comes by
// value, so it no longer depends on the region it was made from when the list is cleared.
Status AddStep(TNativeRegion* Rgn, TNativeRegion::TStep Step) {
  if (!Rgn) return InvalidParameter;
  if (Step.Mode < CombineModeReplace || Step.Mode > CombineModeComplement) return InvalidParameter;
  // Replace makes the earlier steps irrelevant. The new step is pushed right after, so the list
  // does not stay empty.
  if (Step.Mode == CombineModeReplace) Rgn->Steps.clear();
  Rgn->Steps.push_back(std::move(Step));
  return Ok;
}

// Without a graphics object the region's own coordinates are taken as device pixels.
TAffine DeviceOf(TNativeGraphics* G) {
  return G ? WorldToDevice(*G) : TAffine{};
}

// Moves the shapes stored in the steps, going down into nested regions. Steps of other kinds hold
// no shape to move.
void TransformRegion(TNativeRegion& R, const TNativeMatrix& M) {
  for (auto& S : R.Steps) {
    if (S.Kind == TNativeRegion::rkPath) GdipTransformPath(&S.Path, &M);
    if (S.Kind == TNativeRegion::rkRegion) {
      // Copied regions share their nested ones through the pointer. Transforming a private copy
      // keeps a clone of this region from moving along with it.
      S.Sub = std::make_shared<TNativeRegion>(*S.Sub);
      TransformRegion(*S.Sub, M);
    }
  }
}
} // namespace

Status GdipCreateRegion(TNativeRegion** Rgn) {
  return CreateObj(Rgn, TNativeRegion{});
}

Status GdipCreateRegionRect(const TkvGRectF* Rect, TNativeRegion** Rgn) {
  if (!Rect) return InvalidParameter;
  TNativeRegion R;
  // A new TNativeRegion already has one step, standing for the whole plane; it is changed in place
  // so that the shape becomes the base of the region.
  R.Steps[0].Kind = TNativeRegion::rkPath;
  R.Steps[0].Path = RectPath(Rect->X, Rect->Y, Rect->Width, Rect->Height);
  return CreateObj(Rgn, std::move(R));
}

Status GdipCreateRegionRectI(const TkvGRect* Rect, TNativeRegion** Rgn) {
  if (!Rect) return InvalidParameter;
  TkvGRectF F{float(Rect->X), float(Rect->Y), float(Rect->Width), float(Rect->Height)};
  return GdipCreateRegionRect(&F, Rgn);
}

Status GdipCreateRegionPath(const TNativePath* Path, TNativeRegion** Rgn) {
  if (!Path) return InvalidParameter;
  TNativeRegion R;
  R.Steps[0].Kind = TNativeRegion::rkPath;
  // The path is copied, so changing or deleting the caller's path later does not touch the region.
  R.Steps[0].Path = *Path;
  return CreateObj(Rgn, std::move(R));
}

Status GdipCreateRegionHrgn(const Region* HRgn, TNativeRegion** Rgn) {
  if (!HRgn) return InvalidParameter;
  TNativeRegion R;
  // Starts from nothing and unites the rectangles one by one; with the default first step the
  // result would stay infinite. No rectangles give an empty region.
  R.Steps[0].Kind = TNativeRegion::rkEmpty;
  for (const auto& Rc : HRgn->GetRects())
    R.Steps.push_back(
        {CombineModeUnion, TNativeRegion::rkPath,
         RectPath(float(Rc.Left), float(Rc.Top), float(Rc.Width()), float(Rc.Height())), nullptr});
  return CreateObj(Rgn, std::move(R));
}

Status GdipCloneRegion(TNativeRegion* Rgn, TNativeRegion** Clone) {
  if (!Rgn) return InvalidParameter;
  return CreateObj(Clone, *Rgn);
}

Status GdipDeleteRegion(TNativeRegion* Rgn) {
  delete Rgn;
  return Rgn ? Ok : InvalidParameter;
}

Status GdipSetInfinite(TNativeRegion* Rgn) {
  if (!Rgn) return InvalidParameter;
  *Rgn = TNativeRegion{};
  return Ok;
}

Status GdipSetEmpty(TNativeRegion* Rgn) {
  if (!Rgn) return InvalidParameter;
  *Rgn = TNativeRegion{};
  // A default region is the infinite one, as GdipSetInfinite relies on, so its first step has to
  // be turned into an empty one.
  Rgn->Steps[0].Kind = TNativeRegion::rkEmpty;
  return Ok;
}

Status GdipCombineRegionRect(TNativeRegion* Rgn, const TkvGRectF* Rect, CombineMode Mode) {
  if (!Rect) return InvalidParameter;
  return AddStep(Rgn, {Mode, TNativeRegion::rkPath,
                       RectPath(Rect->X, Rect->Y, Rect->Width, Rect->Height), nullptr});
}

Status GdipCombineRegionRectI(TNativeRegion* Rgn, const TkvGRect* Rect, CombineMode Mode) {
  if (!Rect) return InvalidParameter;
  TkvGRectF F{float(Rect->X), float(Rect->Y), float(Rect->Width), float(Rect->Height)};
  return GdipCombineRegionRect(Rgn, &F, Mode);
}

Status GdipCombineRegionPath(TNativeRegion* Rgn, const TNativePath* Path, CombineMode Mode) {
  if (!Path) return InvalidParameter;
  return AddStep(Rgn, {Mode, TNativeRegion::rkPath, *Path, nullptr});
}

Status GdipCombineRegionRegion(TNativeRegion* Rgn, const TNativeRegion* Other, CombineMode Mode) {
  if (!Other) return InvalidParameter;
  // Other is copied before the step is added, so a region can be combined with itself without
  // ending up inside itself.
  return AddStep(Rgn, {Mode, TNativeRegion::rkRegion, {}, std::make_shared<TNativeRegion>(*Other)});
}

Status GdipTranslateRegion(TNativeRegion* Rgn, float Dx, float Dy) {
  // The identity with Dx and Dy as the offset; a null region is reported by GdipTransformRegion.
  TNativeMatrix M{{1, 0, 0, 1, Dx, Dy}};
  return GdipTransformRegion(Rgn, &M);
}

Status GdipTransformRegion(TNativeRegion* Rgn, const TNativeMatrix* Matrix) {
  if (!Rgn || !Matrix) return InvalidParameter;
  TransformRegion(*Rgn, *Matrix);
  return Ok;
}

Status GdipGetRegionBoundsI(TNativeRegion* Rgn, TNativeGraphics* G, TkvGRect* Rect) {
  if (!Rgn || !G || !Rect) return InvalidParameter;
  TAffine Inv;
  // The box is found in device pixels and has to be mapped back, so a graphics transform without
  // an inverse is refused.
  if (!Invert(DeviceOf(G), Inv)) return InvalidParameter;
  TRect B = Rasterize(*Rgn, DeviceOf(G)).GetBox();
  // Two opposite corners are mapped back. A mirroring transform swaps them, hence the minimum and
  // the absolute differences. At scale 2 a device box from 20 to 60 comes back as X 10 and Width
  // 20.
  double L = B.Left, T = B.Top, R = B.Right, Bt = B.Bottom;
  Apply(Inv, L, T);
  Apply(Inv, R, Bt);
  *Rect = {int32_t(std::lrint(std::min(L, R))), int32_t(std::lrint(std::min(T, Bt))),
           int32_t(std::lrint(std::fabs(R - L))), int32_t(std::lrint(std::fabs(Bt - T)))};
  return Ok;
}

Status GdipGetRegionBounds(TNativeRegion* Rgn, TNativeGraphics* G, TkvGRectF* Rect) {
  TkvGRect I;
  // The numbers come from the integer version, so they are whole even in this float form.
  Status S = GdipGetRegionBoundsI(Rgn, G, &I);
  if (S == Ok) *Rect = {float(I.X), float(I.Y), float(I.Width), float(I.Height)};
  return S;
}

// The caller owns the new Region. Unlike the bounds query, this one accepts a null G and then
// works with the identity.
Status GdipGetRegionHRgn(TNativeRegion* Rgn, TNativeGraphics* G, Region** HRgn) {
  if (!Rgn || !HRgn) return InvalidParameter;
  *HRgn = new (std::nothrow) Region(Rasterize(*Rgn, DeviceOf(G)));
  return *HRgn ? Ok : OutOfMemory;
}

Status GdipIsEmptyRegion(TNativeRegion* Rgn, TNativeGraphics* G, int32_t* Result) {
  if (!Rgn || !G || !Result) return InvalidParameter;
  *Result = Rasterize(*Rgn, DeviceOf(G)).IsEmpty();
  return Ok;
}

Status GdipIsInfiniteRegion(TNativeRegion* Rgn, TNativeGraphics* G, int32_t* Result) {
  if (!Rgn || !G || !Result) return InvalidParameter;
  *Result = Rasterize(*Rgn, DeviceOf(G)) == InfinitePixels();
  return Ok;
}

Status GdipIsEqualRegion(TNativeRegion* Rgn, TNativeRegion* Other, TNativeGraphics* G,
                         int32_t* Result) {
  // Equality is judged on the pixels under G's transform, not on the steps, so regions built in
  // different ways can be equal.
  if (!Rgn || !Other || !G || !Result) return InvalidParameter;
  *Result = Rasterize(*Rgn, DeviceOf(G)) == Rasterize(*Other, DeviceOf(G));
  return Ok;
}

Status GdipIsVisibleRegionPoint(TNativeRegion* Rgn, float X, float Y, TNativeGraphics* G,
                                int32_t* Result) {
  if (!Rgn || !Result) return InvalidParameter;
  double DX = X, DY = Y;
  Apply(DeviceOf(G), DX, DY);
  // The pixel holding the point; one far outside any device stays far outside.
  auto Pixel = [](double V) {
    // Floor, not truncation, so that -0.5 falls in pixel -1. The clamp comes before the conversion
    // because an out-of-range double has no defined int32_t value, and NaN is taken as 0. The
    // upper limit is one below the largest int32_t so that PY + 1 cannot overflow.
    return std::isnan(V) ? 0 : int32_t(std::clamp(std::floor(V), -2147483648.0, 2147483646.0));
  };
  const int32_t PX = Pixel(DX), PY = Pixel(DY);
  // Only the point's row matters.
  *Result = Rasterize(*Rgn, DeviceOf(G), PY, PY + 1).PtInRegion(PX, PY);
  return Ok;
}

Status GdipIsVisibleRegionRect(TNativeRegion* Rgn, float X, float Y, float W, float H,
                               TNativeGraphics* G, int32_t* Result) {
  if (!Rgn || !Result) return InvalidParameter;
  // The rectangle goes through the same transform as the region, so both are compared in device
  // pixels, even when rotated. One shared pixel is enough for a hit.
  Region Test = PathToPixels(RectPath(X, Y, W, H), DeviceOf(G));
  // Only the rows the rectangle covers are rasterized, since pixels elsewhere cannot meet it.
  const TRect Box = Test.GetBox();
  *Result = !(Rasterize(*Rgn, DeviceOf(G), Box.Top, Box.Bottom) & Test).IsEmpty();
  return Ok;
}

Status GdipGetRegionScansCount(TNativeRegion* Rgn, uint32_t* Count, const TNativeMatrix* Matrix) {
  if (!Rgn || !Count || !Matrix) return InvalidParameter;
  *Count = uint32_t(Rasterize(*Rgn, ToAffine(*Matrix)).GetRects().size());
  return Ok;
}

// With Rects null this only reports the count. Otherwise Rects must have room for as many
// rectangles as GdipGetRegionScansCount gives for the same region and matrix, because no capacity
// is passed in.
Status GdipGetRegionScansI(TNativeRegion* Rgn, TkvGRect* Rects, int32_t* Count,
                           const TNativeMatrix* Matrix) {
  if (!Rgn || !Count || !Matrix) return InvalidParameter;
  const Region R = Rasterize(*Rgn, ToAffine(*Matrix));
  *Count = int32_t(R.GetRects().size());
  if (Rects)
    for (size_t i = 0; i < R.GetRects().size(); ++i) {
      const TRect& Rc = R.GetRects()[i];
      Rects[i] = {Rc.Left, Rc.Top, Rc.Width(), Rc.Height()};
    }
  return Ok;
}

Status GdipGetRegionScans(TNativeRegion* Rgn, TkvGRectF* Rects, int32_t* Count,
                          const TNativeMatrix* Matrix) {
  if (!Rgn || !Count || !Matrix) return InvalidParameter;
  uint32_t N = 0;
  // Sizes the temporary array. Region and matrix are the same in both calls, so the second finds
  // the same number of rectangles.
  GdipGetRegionScansCount(Rgn, &N, Matrix);
  std::vector<TkvGRect> I(N);
  Status S = GdipGetRegionScansI(Rgn, I.data(), Count, Matrix);
  if (S == Ok && Rects)
    for (size_t i = 0; i < N; ++i)
      Rects[i] = {float(I[i].X), float(I[i].Y), float(I[i].Width), float(I[i].Height)};
  return S;
}
