/*
 * Represents an area of pixels as rectangles and does set operations, shape conversion and hit
 * tests on it. The rectangles are kept in bands: sorted top to bottom and disjoint, those of one
 * band sharing Top and Bottom and running left to right; right and bottom edges are exclusive. The
 * shape builders and Combine write their output through BandWriter, which keeps that order, and
 * BandsOf, GetBox and the hit tests rely on it. A pixel belongs to a polygon or ellipse when its
 * centre lies inside.
 */
#include "platform/Region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Span {
  int32_t L, R;
  friend bool operator==(const Span&, const Span&) = default;
};

// Appends bands, merging a band into the one above when both touch and have the same spans.
class BandWriter {
public:
  explicit BandWriter(std::vector<TRect>& Out) : FOut(Out) {}

  // Calls must come from top to bottom with sorted, disjoint spans. An empty row is skipped
  // without touching the state, so after a gap FLastBottom differs from Top and nothing is merged
  // across it.
  void Add(int32_t Top, int32_t Bottom, const std::vector<Span>& Spans) {
    if (Spans.empty() || Top >= Bottom) return;
    if (FLastCount == Spans.size() && FLastBottom == Top) {
      bool same = true;
      for (size_t i = 0; i < Spans.size() && same; ++i) {
        const TRect& r = FOut[FLastStart + i];
        same = r.Left == Spans[i].L && r.Right == Spans[i].R;
      }
      if (same) {
        for (size_t i = 0; i < Spans.size(); ++i)
          FOut[FLastStart + i].Bottom = Bottom;
        FLastBottom = Bottom;
        return;
      }
    }
    FLastStart = FOut.size();
    FLastCount = Spans.size();
    FLastBottom = Bottom;
    for (const Span& s : Spans)
      FOut.push_back({s.L, Top, s.R, Bottom});
  }

private:
  std::vector<TRect>& FOut;
  size_t FLastStart = 0;
  size_t FLastCount = 0;
  int32_t FLastBottom = std::numeric_limits<int32_t>::min();
};

struct Band {
  int32_t Top, Bottom;
  size_t Begin, End;
};

// An equal Top is enough to recognise a band, since the rectangles of one band also share Bottom.
std::vector<Band> BandsOf(const std::vector<TRect>& Rects) {
  std::vector<Band> bands;
  for (size_t i = 0; i < Rects.size();) {
    size_t j = i;
    while (j < Rects.size() && Rects[j].Top == Rects[i].Top)
      ++j;
    bands.push_back({Rects[i].Top, Rects[i].Bottom, i, j});
    i = j;
  }
  return bands;
}

bool Keep(bool InA, bool InB, TRegionOp Op) {
  switch (Op) {
  case RGN_AND:
    return InA && InB;
  case RGN_OR:
    return InA || InB;
  case RGN_XOR:
    return InA != InB;
  case RGN_DIFF:
    return InA && !InB;
  default:
    return InA;
  }
}

// Spans of a band (or none) combined with the spans of another, left to right.
void CombineSpans(const TRect* A, size_t NA, const TRect* B, size_t NB, TRegionOp Op,
                  std::vector<Span>& Out) {
  Out.clear();
  size_t ia = 0, ib = 0;
  bool inA = false, inB = false;
  int32_t start = 0;
  bool open = false;
  // Sweeps the edges of both lists in x order and updates the inside flags. With A = [0, 10), B =
  // [5, 15) and RGN_DIFF a span opens at 0 and closes at 5, giving [0, 5). After the last edge
  // both flags are false, so no span stays open.
  while (ia < NA * 2 || ib < NB * 2) {
    // Edges are the left (even step) and right (odd step) of each rectangle.
    int32_t xa = ia < NA * 2 ? (ia % 2 ? A[ia / 2].Right : A[ia / 2].Left)
                             : std::numeric_limits<int32_t>::max();
    int32_t xb = ib < NB * 2 ? (ib % 2 ? B[ib / 2].Right : B[ib / 2].Left)
                             : std::numeric_limits<int32_t>::max();
    int32_t x = std::min(xa, xb);
    if (xa == x) {
      inA = !(ia % 2);
      ++ia;
    }
    if (xb == x) {
      inB = !(ib % 2);
      ++ib;
    }
    bool keep = Keep(inA, inB, Op);
    if (keep && !open) {
      start = x;
      open = true;
    } else if (!keep && open) {
      open = false;
      // Touching spans of one source, such as [0, 5) and [5, 8), close and reopen at 5; they are
      // joined here into [0, 8).
      if (!Out.empty() && Out.back().R == start)
        Out.back().R = x;
      else if (x > start)
        Out.push_back({start, x});
    }
  }
}

// Normalises unsorted, possibly overlapping spans into sorted disjoint ones.
void NormaliseSpans(std::vector<Span>& Spans) {
  std::sort(Spans.begin(), Spans.end(), [](const Span& a, const Span& b) { return a.L < b.L; });
  size_t n = 0;
  for (const Span& s : Spans) {
    if (s.R <= s.L) continue;
    // Spans that merely touch are joined too; sorting by left edge makes the last written span the
    // only candidate.
    if (n > 0 && s.L <= Spans[n - 1].R)
      Spans[n - 1].R = std::max(Spans[n - 1].R, s.R);
    else
      Spans[n++] = s;
  }
  Spans.resize(n);
}

// Coordinates beyond this are not meaningful on any device and would make rows uncountable.
constexpr int64_t kCoordLimit = int64_t(1) << 24;

int32_t ClampCoord(double V) {
  // NaN is the only value unequal to itself; it would pass through the clamp and make the cast
  // undefined.
  if (!(V == V)) return 0;
  return int32_t(std::clamp<double>(V, -double(kCoordLimit), double(kCoordLimit)));
}

} // namespace

Region::Region(const TRect& R) {
  // The corners may come in either order; an empty rectangle leaves no entry.
  TRect r{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
  if (r.Left < r.Right && r.Top < r.Bottom) FRects.push_back(r);
}

Region Region::FromRects(const TRect* Rects, size_t Count) {
  Region result;
  for (size_t i = 0; i < Count; ++i)
    result = Combine(result, Region(Rects[i]), RGN_OR);
  return result;
}

Region Region::FromPolygon(const TPoint* Points, size_t Count, TPolyFillMode Mode) {
  int32_t c = int32_t(Count);
  return FromPolyPolygon(Points, &c, 1, Mode);
}

Region Region::FromPolyPolygon(const TPoint* Points, const int32_t* Counts, size_t PolyCount,
                               TPolyFillMode Mode, int32_t FirstRow, int32_t LastRow) {
  struct Edge {
    double X0, Y0, X1, Y1;
    int Dir;
  };
  std::vector<Edge> edges;
  size_t base = 0;
  for (size_t p = 0; p < PolyCount; ++p) {
    size_t n = Counts[p] > 0 ? size_t(Counts[p]) : 0;
    for (size_t i = 0; i < n; ++i) {
      TPoint a = Points[base + i], b = Points[base + (i + 1) % n];
      if (a.Y == b.Y) continue;
      double ax = ClampCoord(a.X), ay = ClampCoord(a.Y), bx = ClampCoord(b.X), by = ClampCoord(b.Y);
      // Edges are stored pointing downwards, with Dir keeping the original direction for the
      // winding count.
      if (ay < by)
        edges.push_back({ax, ay, bx, by, 1});
      else
        edges.push_back({bx, by, ax, ay, -1});
    }
    base += n;
  }
  Region result;
  if (edges.empty()) return result;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Y0 < b.Y0; });
  double minY = edges.front().Y0, maxY = minY;
  for (const Edge& e : edges)
    maxY = std::max(maxY, e.Y1);

  BandWriter writer(result.FRects);
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> cross;
  std::vector<Span> spans;
  size_t next = 0;
  const int32_t Top = std::max(int32_t(std::floor(minY)), FirstRow);
  const int32_t Bottom = std::min(int32_t(std::ceil(maxY)), LastRow);
  for (int32_t y = Top; y < Bottom; ++y) {
    double yc = y + 0.5;
    while (next < edges.size() && edges[next].Y0 <= yc)
      active.push_back(&edges[next++]);
    // What remains has Y0 <= yc < Y1, so the division below never meets a zero height, even where
    // clamping flattened an edge.
    std::erase_if(active, [yc](const Edge* e) { return e->Y1 <= yc; });
    cross.clear();
    for (const Edge* e : active) {
      if (e->Y0 > yc) continue;
      double x = e->X0 + (yc - e->Y0) * (e->X1 - e->X0) / (e->Y1 - e->Y0);
      cross.push_back({x, e->Dir});
    }
    std::sort(cross.begin(), cross.end());
    spans.clear();
    int wind = 0;
    for (size_t i = 0; i + 1 < cross.size(); ++i) {
      // Two nested squares drawn in the same direction reach a count of 2 in the inner one: filled
      // with WINDING, a hole otherwise.
      wind += Mode == WINDING ? cross[i].second : 1;
      bool inside = Mode == WINDING ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      // The first pixel whose centre is at or right of the crossing. Crossings at 1.2 and 4.5 give
      // l = 1 and r = 4, that is pixels 1 to 3.
      int32_t l = int32_t(std::ceil(cross[i].first - 0.5));
      int32_t r = int32_t(std::ceil(cross[i + 1].first - 0.5));
      if (r > l) spans.push_back({l, r});
    }
    NormaliseSpans(spans);
    // While only upright edges are active the spans stay the same until the next vertex.
    int32_t rowEnd = y + 1;
    if (std::all_of(active.begin(), active.end(), [](const Edge* e) { return e->X0 == e->X1; })) {
      double event = maxY;
      for (const Edge* e : active)
        event = std::min(event, e->Y1);
      if (next < edges.size()) event = std::min(event, edges[next].Y0);
      // The first row whose centre reaches the event. A rectangle from 0 to 10 is thus written as
      // one band of ten rows; with no active edges the same jump crosses an empty gap.
      rowEnd = std::max(y + 1, std::min(int32_t(std::ceil(event - 0.5)), Bottom));
    }
    writer.Add(y, rowEnd, spans);
    y = rowEnd - 1;
  }
  return result;
}

Region Region::FromEllipse(const TRect& Box) {
  Region result;
  double l = std::min(Box.Left, Box.Right), r = std::max(Box.Left, Box.Right);
  double t = std::min(Box.Top, Box.Bottom), b = std::max(Box.Top, Box.Bottom);
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return result;
  BandWriter writer(result.FRects);
  std::vector<Span> spans;
  // In a box from 0 to 4 both ways, row 0 has dy = -0.75 and dx = 1.32, which gives [1, 3); row 1
  // gives [0, 4).
  for (int32_t y = ClampCoord(t); y < ClampCoord(b); ++y) {
    double dy = (y + 0.5 - cy) / ry;
    spans.clear();
    if (dy * dy < 1) {
      double dx = rx * std::sqrt(1 - dy * dy);
      int32_t xl = int32_t(std::ceil(cx - dx - 0.5)), xr = int32_t(std::ceil(cx + dx - 0.5));
      if (xr > xl) spans.push_back({xl, xr});
    }
    writer.Add(y, y + 1, spans);
  }
  return result;
}

Region Region::Combine(const Region& A, const Region& B, TRegionOp Op) {
  if (Op == RGN_COPY) return A;
  std::vector<Band> ba = BandsOf(A.FRects), bb = BandsOf(B.FRects);
  Region result;
  BandWriter writer(result.FRects);
  std::vector<Span> spans;
  size_t ia = 0, ib = 0;
  int32_t y = std::numeric_limits<int32_t>::min();
  // Cuts the rows at the band edges of both regions, so that the spans are constant within an
  // interval. Bands 0..10 and 5..15 give the intervals 0..5, 5..10 and 10..15.
  while (ia < ba.size() || ib < bb.size()) {
    const Band* a = ia < ba.size() ? &ba[ia] : nullptr;
    const Band* b = ib < bb.size() ? &bb[ib] : nullptr;
    // The next interval starts at the first band edge at or after y.
    int32_t top = std::numeric_limits<int32_t>::max();
    if (a) top = std::min(top, std::max(a->Top, y));
    if (b) top = std::min(top, std::max(b->Top, y));
    bool inA = a && a->Top <= top, inB = b && b->Top <= top;
    int32_t bottom = std::numeric_limits<int32_t>::max();
    if (inA)
      bottom = std::min(bottom, a->Bottom);
    else if (a)
      bottom = std::min(bottom, a->Top);
    if (inB)
      bottom = std::min(bottom, b->Bottom);
    else if (b)
      bottom = std::min(bottom, b->Top);
    CombineSpans(inA ? &A.FRects[a->Begin] : nullptr, inA ? a->End - a->Begin : 0,
                 inB ? &B.FRects[b->Begin] : nullptr, inB ? b->End - b->Begin : 0, Op, spans);
    writer.Add(top, bottom, spans);
    y = bottom;
    // Both bands may end at the same row, so both are tested; one that reaches further stays
    // current and is clipped by y in the next round.
    if (a && a->Bottom <= y) ++ia;
    if (b && b->Bottom <= y) ++ib;
  }
  return result;
}

Region& Region::Offset(int32_t DX, int32_t DY) {
  for (TRect& r : FRects) {
    r.Left += DX;
    r.Right += DX;
    r.Top += DY;
    r.Bottom += DY;
  }
  return *this;
}

TRegionKind Region::GetKind() const {
  return FRects.empty() ? NULLREGION : FRects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect Region::GetBox() const {
  if (FRects.empty()) return {};
  // The first rectangle already has the smallest Top because the bands are sorted.
  TRect box = FRects.front();
  for (const TRect& r : FRects) {
    box.Left = std::min(box.Left, r.Left);
    box.Right = std::max(box.Right, r.Right);
    box.Bottom = std::max(box.Bottom, r.Bottom);
  }
  return box;
}

bool Region::PtInRegion(int32_t X, int32_t Y) const {
  // Binary search for the first rectangle whose Bottom is greater than Y, possible because Bottom
  // never decreases along the list. The scan then ends at the first band that starts after Y.
  auto it = std::partition_point(FRects.begin(), FRects.end(),
                                 [Y](const TRect& r) { return r.Bottom <= Y; });
  for (; it != FRects.end() && it->Top <= Y; ++it)
    if (X >= it->Left && X < it->Right) return true;
  return false;
}

bool Region::RectInRegion(const TRect& R) const {
  TRect r{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
  auto it = std::partition_point(FRects.begin(), FRects.end(),
                                 [&r](const TRect& x) { return x.Bottom <= r.Top; });
  for (; it != FRects.end() && it->Top < r.Bottom; ++it)
    if (it->Left < r.Right && it->Right > r.Left) return true;
  return false;
}

bool Region::ContainsRect(const TRect& R) const {
  Region r(R);
  // The rectangle is contained when nothing is left of it after taking this region away; an empty
  // one never counts as contained.
  return !r.IsEmpty() && Combine(r, *this, RGN_DIFF).IsEmpty();
}
