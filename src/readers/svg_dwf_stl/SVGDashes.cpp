/*
 * Walks an outline segment by segment while stepping through a dash pattern, and collects each
 * dash as a polyline. The pattern index and the length left in its current element outlive a
 * segment, so a dash that meets a corner gains it as a point and goes on. SVGDotOutline builds the
 * polygon a cap paints for a stroke of no length.
 */
#include "readers/svg_dwf_stl/SVGDashes.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace {

TFPoint Along(const TFPoint& A, const TFPoint& U, double T) {
  return {A.X + U.X * T, A.Y + U.Y * T, A.Z + U.Z * T};
}

} // namespace

bool CutSVGDashes(std::span<const TFPoint> APoints, bool AClosed, std::span<const double> APattern,
                  double AOffset, size_t AMaxDashes, std::vector<TSVGDash>& ADashes) {
  ADashes.clear();
  const size_t N = APattern.size();
  double Length = 0;
  for (double V : APattern) {
    if (!std::isfinite(V)) return false;
    Length += std::fabs(V);
  }
  if (N == 0 || !(Length > 0) || APoints.empty()) return false;
  // Where the outline's start lies in the pattern: element K with Left of it still to run.
  double O = std::isfinite(AOffset) ? std::fmod(AOffset, Length) : 0;
  // fmod keeps the sign, so a negative offset is moved up by one pattern length: for 5 3 and
  // offset -2, O becomes 6, which passes the dash of 5 and starts 1 into the gap, 2 still to run.
  if (O < 0) O += Length;
  size_t K = 0;
  double Left = std::fabs(APattern[0]);
  while (O > 0) {
    if (O < Left) {
      Left -= O;
      break;
    }
    O -= Left;
    K = (K + 1) % N;
    Left = std::fabs(APattern[K]);
  }
  bool Open = false; // the last dash is being drawn
  auto Next = [&] {
    K = (K + 1) % N;
    Left = std::fabs(APattern[K]);
  };
  const size_t Count = APoints.size() + (AClosed ? 1 : 0);
  for (size_t I = 0; I + 1 < Count; ++I) {
    const TFPoint& A = APoints[I];
    const TFPoint& B = APoints[(I + 1) % APoints.size()];
    const TFPoint D{B.X - A.X, B.Y - A.Y, B.Z - A.Z};
    const double L = std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z);
    // Skipping a repeated point leaves K and Left alone, so the pattern does not slip; the negated
    // test also catches NaN.
    if (!(L > 0) || !std::isfinite(L)) continue;
    const TFPoint U{D.X / L, D.Y / L, D.Z / L};
    double Pos = 0;
    for (;;) {
      const bool Dash = K % 2 == 0;
      if (Dash && !Open) {
        if (ADashes.size() >= AMaxDashes) return false;
        ADashes.push_back({{Along(A, U, Pos)}, U});
        Open = true;
      }
      const double Step = std::min(Left, L - Pos);
      Pos += Step;
      Left -= Step;
      // Step is 0 for a dash of no length, which so keeps its single start point.
      if (Dash && Step > 0) ADashes.back().Points.push_back(Pos >= L ? B : Along(A, U, Pos));
      if (Left > 0) break; // the segment ended inside the element
      if (Dash) Open = false;
      Next();
    }
  }
  // A dash that would start just where the outline ends has no length: it is no dot.
  if (Open && ADashes.back().Points.size() == 1) ADashes.pop_back();
  return true;
}

std::vector<TFPoint> SVGDotOutline(const TFPoint& APoint, const TFPoint& ADirection, double AWidth,
                                   uint8_t ACap) {
  std::vector<TFPoint> R;
  const double H = AWidth / 2;
  if (!(H > 0) || !std::isfinite(H)) return R;
  if (ACap == 1) {
    constexpr int cParts = 32;
    R.reserve(cParts);
    for (int I = 0; I < cParts; ++I) {
      const double A = 2 * std::numbers::pi * I / cParts;
      R.push_back({APoint.X + H * std::cos(A), APoint.Y + H * std::sin(A), APoint.Z});
    }
  } else if (ACap == 2) {
    const double UX = ADirection.X * H, UY = ADirection.Y * H;
    // V is U turned a quarter, so the corners go round in order: width 4 along X gives (2,2),
    // (-2,2), (-2,-2), (2,-2) about the point.
    const double VX = -UY, VY = UX;
    for (const auto& [S, T] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
      R.push_back({APoint.X + S * UX + T * VX, APoint.Y + S * UY + T * VY, APoint.Z});
  }
  return R;
}
