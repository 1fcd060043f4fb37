#pragma once
// Private to the classic metafile writer: figures in classic units (doubles) made to fit 16 bits,
// curves made lines.
#include <vector>

namespace wmf {

struct TFigPoint {
  double X = 0, Y = 0;
  friend bool operator==(const TFigPoint&, const TFigPoint&) = default;
};
using TFigRing = std::vector<TFigPoint>;

// Classic coordinates are 16-bit: what lies beyond this box on either side is cut off (the
// frame stays well inside it).
constexpr double FigGuard = 32700;

inline bool InsideGuard(const TFigPoint& P) {
  return P.X >= -FigGuard && P.X <= FigGuard && P.Y >= -FigGuard && P.Y <= FigGuard;
}

// Appends the cubic from the ring's last point through C1 and C2 to End as lines that stay
// within a quarter unit of it (coarser for a curve of huge extent).
void AppendFlatCubic(TFigRing& Ring, const TFigPoint& C1, const TFigPoint& C2,
                     const TFigPoint& End);
// The runs of an open polyline that lie inside the guard box.
std::vector<TFigRing> ClipPolylineToGuard(const TFigRing& Line);
// A ring cut to the guard box; a fill sees the same area inside the box. Empty when nothing is
// left of it.
TFigRing ClipRingToGuard(const TFigRing& Ring);

} // namespace wmf
