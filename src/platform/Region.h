#pragma once
// Region: an area of whole pixels held as y-x banded rectangles, a plain value.
#include "platform/Types.h"

#include <cstddef>
#include <vector>

enum TPolyFillMode : int32_t { ALTERNATE = 1, WINDING = 2 };

// How Combine joins two regions.
enum TRegionOp : int32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// What a region holds.
enum TRegionKind : int32_t { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

class Region {
public:
  Region() = default;
  // Right and bottom are exclusive; a rectangle given in reverse order is put in order.
  explicit Region(const TRect& R);

  static Region FromRects(const TRect* Rects, size_t Count);
  // Pixels whose centres lie inside the polygon under the fill rule.
  static Region FromPolygon(const TPoint* Points, size_t Count, TPolyFillMode Mode);
  // Only rows FirstRow .. LastRow - 1 when given: callers that need a few pixels of a huge
  // polygon do not pay for all of its rows.
  static Region FromPolyPolygon(const TPoint* Points, const int32_t* Counts, size_t PolyCount,
                                TPolyFillMode Mode, int32_t FirstRow = INT32_MIN,
                                int32_t LastRow = INT32_MAX);
  static Region FromEllipse(const TRect& Box);

  static Region Combine(const Region& A, const Region& B, TRegionOp Op);
  Region& Offset(int32_t DX, int32_t DY);

  bool IsEmpty() const { return FRects.empty(); }
  TRegionKind GetKind() const;
  TRect GetBox() const;
  // Non-overlapping rectangles, sorted by top then left; rows of equal spans are merged.
  const std::vector<TRect>& GetRects() const { return FRects; }
  bool PtInRegion(int32_t X, int32_t Y) const;
  // True when the rectangle and the region share at least one pixel.
  bool RectInRegion(const TRect& R) const;
  // True when every pixel of the rectangle is in the region.
  bool ContainsRect(const TRect& R) const;

  friend bool operator==(const Region&, const Region&) = default;
  friend Region operator&(const Region& A, const Region& B) { return Combine(A, B, RGN_AND); }
  friend Region operator|(const Region& A, const Region& B) { return Combine(A, B, RGN_OR); }
  friend Region operator^(const Region& A, const Region& B) { return Combine(A, B, RGN_XOR); }
  friend Region operator-(const Region& A, const Region& B) { return Combine(A, B, RGN_DIFF); }

private:
  std::vector<TRect> FRects;
};
