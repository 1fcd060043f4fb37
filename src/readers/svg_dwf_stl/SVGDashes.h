#pragma once
// Strokes cut into dashes in the element's own units, the way SVG lays a dash array: the pattern
// starts its offset into itself where the outline starts and runs on round its corners, a closed
// outline ends where it started without joining its last dash to its first, and a dash of no
// length is a dot that only round and square caps show.
#include <cstddef>
#include <span>
#include <vector>

#include "foundation/kvConstsRecords.h"

struct TSVGDash {
  // The dash's points in order; one point for a dot.
  std::vector<TFPoint> Points;
  // The outline's direction (a unit vector) at a dot, which a square cap follows.
  TFPoint Direction{1, 0, 0};
};

// The dashes of the outline APoints (closed: back to its first point at the end) under the
// lengths APattern (dash, gap, dash, gap ...), started AOffset into the pattern (a negative
// offset counts back from its end). False, and ADashes unspecified, when the pattern has no
// length or more than AMaxDashes dashes would come out.
bool CutSVGDashes(std::span<const TFPoint> APoints, bool AClosed, std::span<const double> APattern,
                  double AOffset, size_t AMaxDashes, std::vector<TSVGDash>& ADashes);

// The outline of the cap at the end of a stroke of no length, at APoint: a circle of AWidth
// across for a round cap (1), a square of side AWidth along ADirection for a square cap (2);
// empty for a butt cap (0) or no width.
std::vector<TFPoint> SVGDotOutline(const TFPoint& APoint, const TFPoint& ADirection, double AWidth,
                                   uint8_t ACap);
