/*
 * Holds a clip area in two forms: a Region, used to intersect it with a new rectangle, and point
 * outlines with a bounding box, used to cut line segments. Raw region data and intersections go
 * through the rectangle-list setup, which maps corners with the player's DeviceToLogical and joins
 * stacked rectangles into outlines; a lone rectangle is stored directly. Each setup clears the old
 * state first, so rejected data leaves a region that does not clip. Points are mapped during
 * setup, so later changes of the player's mapping do not move them.
 */
#include "export/MetafileToDXFRegion.h"

#include <algorithm>
#include <cmath>

#include "export/MetafileToDXFPlayer.h"
#include "platform/ByteCursor.h"

namespace {

// Orders the corners, because a mapping may mirror an axis and the bounds tests need Left <= Right
// and Top <= Bottom.
TRect Normalised(TPoint A, TPoint B) {
  return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

constexpr double Eps = 1e-6;

bool Near(const TFPoint& A, const TFPoint& B) {
  return std::fabs(A.X - B.X) <= Eps && std::fabs(A.Y - B.Y) <= Eps;
}

double Cross(double AX, double AY, double BX, double BY) {
  return AX * BY - AY * BX;
}

TFPoint ToF(const TPoint& P) {
  return {double(P.X), double(P.Y), 0};
}

// Even-odd; a point on an edge is inside.
bool InsidePolygon(const std::vector<TPoint>& Poly, const TFPoint& P) {
  bool In = false;
  for (size_t I = 0, J = Poly.size() - 1; I < Poly.size(); J = I++) {
    const TFPoint A = ToF(Poly[J]), B = ToF(Poly[I]);
    const double C = Cross(B.X - A.X, B.Y - A.Y, P.X - A.X, P.Y - A.Y);
    if (std::fabs(C) <= Eps && P.X >= std::min(A.X, B.X) - Eps && P.X <= std::max(A.X, B.X) + Eps &&
        P.Y >= std::min(A.Y, B.Y) - Eps && P.Y <= std::max(A.Y, B.Y) + Eps)
      return true;
    // The first test counts a vertex for just one of its two edges and also rules out a zero
    // divisor. For the square 0..10 and point (5,5), only the edge at X = 10 flips the flag,
    // giving inside.
    if ((A.Y > P.Y) != (B.Y > P.Y) && P.X < (B.X - A.X) * (P.Y - A.Y) / (B.Y - A.Y) + A.X) In = !In;
  }
  return In;
}

} // namespace

void TkvRegion::Clear() {
  FIsClipping = false;
  FRectCount = 0;
  FPoints.clear();
  FHRGN.reset();
  FBoundsRect = {};
}

void TkvRegion::Assign(const TkvRegion& ASource) {
  // Without this, Clear would empty the source before it is copied.
  if (&ASource == this) return;
  Clear();
  if (!ASource.FHRGN) return;
  FHRGN = ASource.FHRGN;
  FIsClipping = ASource.FIsClipping;
  FBoundsRect = ASource.FBoundsRect;
  FRectCount = ASource.FRectCount;
  FPoints = ASource.FPoints;
}

// AOther must be a different object, since Clear has already dropped this region's own clip when
// it is read.
void TkvRegion::InitFromRect(const TRect& ARect, const TkvRegion* AOther) {
  Clear();
  const TRect R = Normalised(FParentMetaFile->XFormPoint({ARect.Left, ARect.Top}),
                             FParentMetaFile->XFormPoint({ARect.Right, ARect.Bottom}));
  if (AOther && AOther->IsClipping() && AOther->FHRGN) {
    const Region Both = Region(R) & *AOther->FHRGN;
    InitFromRects(Both.GetBox(), Both.GetRects());
    return;
  }
  FIsClipping = true;
  FRectCount = 1;
  FBoundsRect = R;
  FHRGN = Region(R);
  FPoints.push_back({{R.Left, R.Top},
                     {R.Right, R.Top},
                     {R.Right, R.Bottom},
                     {R.Left, R.Bottom},
                     {R.Left, R.Top}});
}

void TkvRegion::InitFromData(std::span<const uint8_t> ARgnData) {
  Clear();
  if (ARgnData.size() < 32) return;
  TByteCursor C(ARgnData, "region data");
  const uint32_t HeaderSize = C.U32LE();
  C.U32LE(); // type
  const uint32_t Count = C.U32LE(), RgnSize = C.U32LE();
  TRect Bounds;
  Bounds.Left = C.I32LE();
  Bounds.Top = C.I32LE();
  Bounds.Right = C.I32LE();
  Bounds.Bottom = C.I32LE();
  // Compared in 64 bits: a Count of 0x10000001 times 16 would wrap to 16 in 32 bits and pass.
  // Together with the length check below, this bounds the allocation by the data's size.
  if (RgnSize == 0 || uint64_t(RgnSize) != uint64_t(Count) * 16) return;
  // The rectangles follow the header; data shorter than they claim is no region.
  const uint64_t Start = std::max<uint32_t>(HeaderSize, 32);
  if (Start + RgnSize > ARgnData.size()) return;
  std::vector<TRect> Rects(Count);
  C.Seek(size_t(Start));
  for (TRect& R : Rects) {
    R.Left = C.I32LE();
    R.Top = C.I32LE();
    R.Right = C.I32LE();
    R.Bottom = C.I32LE();
  }
  InitFromRects(Bounds, Rects);
}

void TkvRegion::InitFromRects(const TRect& ABounds, std::span<const TRect> ARects) {
  Clear();
  if (ARects.empty()) return;
  FRectCount = uint32_t(ARects.size());
  FHRGN = Region::FromRects(ARects.data(), ARects.size());
  const TkvMetafile& M = *FParentMetaFile;
  FBoundsRect = Normalised(M.DeviceToLogical({ABounds.Left, ABounds.Top}),
                           M.DeviceToLogical({ABounds.Right, ABounds.Bottom}));
  // Rectangles stacked exactly below one another, overlapping, make one outline.
  std::vector<std::vector<const TRect*>> Groups;
  for (const TRect& R : ARects) {
    // Only a group's last rectangle is compared, so upper rectangles must come before lower ones.
    // {0,0,10,5} and {2,5,8,9} join: 5 meets 5 and the X ranges overlap.
    auto G = std::find_if(Groups.begin(), Groups.end(), [&R](const std::vector<const TRect*>& G) {
      const TRect& L = *G.back();
      return L.Bottom == R.Top && L.Left < R.Right && R.Left < L.Right;
    });
    if (G == Groups.end())
      Groups.push_back({&R});
    else
      G->push_back(&R);
  }
  auto Extend = [&M](std::vector<TPoint>& Chain, int32_t X, int32_t Top, int32_t Bottom) {
    const TPoint A = M.DeviceToLogical({X, Top}), B = M.DeviceToLogical({X, Bottom});
    // A side that continues straight down is lengthened instead of gaining a vertex: X = 0 from 0
    // to 5, then 5 to 9, gives (0,0), (0,9) under an identity mapping.
    if (!Chain.empty() && Chain.back() == A) {
      Chain.back() = B;
    } else {
      Chain.push_back(A);
      Chain.push_back(B);
    }
  };
  for (const auto& G : Groups) {
    std::vector<TPoint> Left, Right;
    for (const TRect* R : G) {
      Extend(Left, R->Left, R->Top, R->Bottom);
      Extend(Right, R->Right, R->Top, R->Bottom);
    }
    // Down the left side, then back up the right one. The first point is not repeated; ClipSegment
    // closes the outline itself.
    Left.insert(Left.end(), Right.rbegin(), Right.rend());
    FPoints.push_back(std::move(Left));
  }
  FIsClipping = true;
}

// Appends the visible parts of A-B to AOut as point pairs, outline by outline, without clearing
// it. The segment must be in the same coordinates as FPoints.
void TkvRegion::ClipSegment(const TFPoint& A, const TFPoint& B, std::vector<TFPoint>& AOut) const {
  const TRect& R = FBoundsRect;
  if ((A.X < R.Left && B.X < R.Left) || (A.X > R.Right && B.X > R.Right) ||
      (A.Y < R.Top && B.Y < R.Top) || (A.Y > R.Bottom && B.Y > R.Bottom))
    return;
  const double SX = B.X - A.X, SY = B.Y - A.Y;
  // The side of the segment's line a point lies on (0: on it).
  auto Side = [&](const TFPoint& P) {
    const double C = Cross(SX, SY, P.X - A.X, P.Y - A.Y);
    return std::fabs(C) <= Eps ? 0 : C > 0 ? 1 : -1;
  };
  for (std::vector<TPoint> Poly : FPoints) {
    if (Poly.empty()) continue;
    if (Poly.back() != Poly.front()) Poly.push_back(Poly.front());
    const size_t N = Poly.size();
    std::vector<TFPoint> Hits;
    for (size_t I = 0; I + 1 < N; ++I) {
      const TFPoint E0 = ToF(Poly[I]), E1 = ToF(Poly[I + 1]);
      const double DX = E1.X - E0.X, DY = E1.Y - E0.Y;
      const double Det = Cross(DX, DY, SX, SY);
      if (std::fabs(Det) <= Eps) continue;
      // T is the position along the edge, U along the segment. Edge (10,0)-(10,10) with segment
      // (5,5)-(15,5) has Det -100, so T = U = 0.5 and the hit is (10,5).
      const double T = Cross(A.X - E0.X, A.Y - E0.Y, SX, SY) / Det;
      const double U = Cross(A.X - E0.X, A.Y - E0.Y, DX, DY) / Det;
      if (T < -Eps || T > 1.000001 || U < -Eps || U > 1.000001) continue;
      const TFPoint X{E0.X + T * DX, E0.Y + T * DY, 0};
      // The edge that ends at this vertex decides about it; taking it here too would count it
      // twice.
      if (Near(X, E0)) continue;
      if (Near(X, E1)) {
        // Through a vertex: collected once, when the segment ends there or crosses the outline.
        const TFPoint Next = ToF(Poly[I + 2 < N ? I + 2 : 1]);
        bool Take = Near(X, A) || Near(X, B);
        if (!Take) {
          // True when A, seen from the vertex, lies strictly within the corner formed by its two
          // edges.
          const double BX = E0.X - E1.X, BY = E0.Y - E1.Y, CX = Next.X - E1.X, CY = Next.Y - E1.Y;
          const double AX = A.X - E1.X, AY = A.Y - E1.Y;
          const double BC = Cross(BX, BY, CX, CY), BA = Cross(BX, BY, AX, AY),
                       AC = Cross(AX, AY, CX, CY);
          Take = std::fabs(BC) > Eps && BA * BC > 0 && AC * BC > 0;
        }
        if (!Take) {
          const int S0 = Side(E0);
          int S1 = 0;
          // Skips vertices on the segment's line, so an outline running along it is judged by
          // where it leaves. Equal sides mean a mere touch, which adds no hit.
          for (size_t K = 1; K < N && S1 == 0; ++K)
            S1 = Side(ToF(Poly[(I + 1 + K) % (N - 1)]));
          Take = S0 != 0 && S1 != 0 && S0 != S1;
        }
        if (!Take) continue;
      }
      Hits.push_back(X);
    }
    // Ends inside the outline bound a visible part as well; a segment wholly inside yields just A
    // and B.
    for (const TFPoint& End : {A, B})
      if (InsidePolygon(Poly, End) &&
          std::none_of(Hits.begin(), Hits.end(), [&End](const TFPoint& H) { return Near(H, End); }))
        Hits.push_back(End);
    // Hits are used in pairs, so an odd number, such as a segment touching an edge from outside
    // with one end, yields nothing.
    if (Hits.size() % 2) continue;
    const bool ByY = std::all_of(Hits.begin(), Hits.end(),
                                 [&Hits](const TFPoint& H) { return H.X == Hits.front().X; });
    // Sorting makes neighbours the entry and exit of one visible part. Pairs run by rising X, not
    // from A to B: (15,5)-(5,5) in the square 0..10 gives (5,5), (10,5).
    std::sort(Hits.begin(), Hits.end(), [ByY](const TFPoint& P, const TFPoint& Q) {
      return ByY ? P.Y < Q.Y : (P.X != Q.X ? P.X < Q.X : P.Y < Q.Y);
    });
    AOut.insert(AOut.end(), Hits.begin(), Hits.end());
  }
}
