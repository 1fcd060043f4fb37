// Geometry helpers of the entities and the renderer.
#include "model/kvEntitySupportGeometry.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"

namespace {

// Vector and box arithmetic without entities or shared state. The main routine finds the circle
// through three points by crossing the perpendicular bisectors of two chords, then samples it with
// sines and cosines. It leans on the local normalising helper, which turns a degenerate vector
// into zero, so that collinear points show up as an unsolvable system. Bulge arcs are left to the
// tessellator's generator, and the rest are small helpers for points and boxes.
constexpr double cTwoPi = 2 * std::numbers::pi;

// A unit vector, or the zero vector for a (near) zero one.
TFPoint Unit(const TFPoint& V) {
  const double L = std::sqrt(DotFPoint(V, V));
  if (!(L > 1e-300) || !std::isfinite(L)) return {0, 0, 0};
  return ScaleFPoint(V, 1 / L);
}

double AngleIn2Pi(double A) {
  // fmod keeps the sign of its argument, so a negative remainder needs one more turn: -pi/2
  // becomes 3 pi/2.
  A = std::fmod(A, cTwoPi);
  if (A < 0) A += cTwoPi;
  return A;
}

// The angle of P around C in the plane spanned by the unit vectors A and B, in [0, 2 pi).
double PlaneAngle(const TFPoint& P, const TFPoint& C, const TFPoint& A, const TFPoint& B) {
  const TFPoint D = SubFPoint(P, C);
  return AngleIn2Pi(std::atan2(DotFPoint(D, B), DotFPoint(D, A)));
}

} // namespace

bool CalcArcThroughThreePoints(const TFPoint& AStart, const TFPoint& AMiddle, bool AFullCircle,
                               int32_t AParts, const TFPoint& AEnd, std::vector<TFPoint>& APoints) {
  if (AParts < 1) return false;
  const TFPoint se = SubFPoint(AEnd, AStart);
  // u runs along the first chord, n is the normal of the plane, and w1 and w2 lie in that plane,
  // perpendicular to the two chords.
  const TFPoint u = Unit(SubFPoint(AMiddle, AStart));
  const TFPoint n = Unit(CrossFPoint(u, se));
  const TFPoint w1 = Unit(CrossFPoint(u, n));
  const TFPoint w2 = Unit(CrossFPoint(se, n));
  // Centre: M1 + t w1 = M2 + s w2, solved on the first usable pair of coordinates.
  const TFPoint m1 = MiddleFPoint(AStart, AMiddle);
  const TFPoint m2 = MiddleFPoint(AStart, AEnd);
  const TFPoint d = SubFPoint(m2, m1);
  const double W1[3] = {w1.X, w1.Y, w1.Z};
  const double W2[3] = {w2.X, w2.Y, w2.Z};
  const double D[3] = {d.X, d.Y, d.Z};
  // A plane parallel to a coordinate axis can make one pair singular, so the others are tried in
  // turn.
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  bool found = false;
  double t = 0;
  for (const auto& p : pairs) {
    const int i = p[0], j = p[1];
    // t W1 - s W2 = D
    const double det = -W1[i] * W2[j] + W2[i] * W1[j];
    if (!(std::fabs(det) >= 1e-15)) continue;
    // Cramer's rule; s is not needed. Start (1, 0, 0), middle (0, 1, 0) and end (-1, 0, 0) give
    // det = -0.707 and t = -0.707, which takes (0.5, 0.5, 0) back to the centre (0, 0, 0).
    t = (-D[i] * W2[j] + W2[i] * D[j]) / det;
    found = true;
    break;
  }
  if (!found) return false;
  const TFPoint C = AddFPoint(m1, ScaleFPoint(w1, t));
  const double r = std::sqrt(SquaredDistanceFPoint(AStart, C));
  if (!std::isfinite(r) || !std::isfinite(C.X + C.Y + C.Z)) return false;
  TFPoint a, b;
  double sweep;
  if (AFullCircle) {
    sweep = cTwoPi;
    // The full circle begins in the direction of w1, not at AStart, so the three given points need
    // not be among the results.
    a = w1;
    b = u;
  } else {
    a = Unit(SubFPoint(AStart, C));
    b = Unit(CrossFPoint(n, a));
    // Counter-clockwise about n when that meets the middle point before the end, else the other
    // way round.
    const double tM = PlaneAngle(AMiddle, C, a, b);
    const double tE = PlaneAngle(AEnd, C, a, b);
    sweep = tM <= tE ? tE : tE - cTwoPi;
  }
  // Points already in the list are kept, and no failure return follows, so a False result leaves
  // it untouched.
  APoints.reserve(APoints.size() + size_t(AParts) + 1);
  for (int32_t k = 0; k <= AParts; ++k) {
    const double ang = k * sweep / AParts;
    APoints.push_back(AddFPoint(
        C,
        ScaleFPoint(AddFPoint(ScaleFPoint(a, std::cos(ang)), ScaleFPoint(b, std::sin(ang))), r)));
  }
  return true;
}

void AddBulgeArc(const TFPoint& P1, const TFPoint& P2, TkvPPointList& AList, TkvArcR& AArc,
                 TkvCreatePPoint ACreatePoint, int32_t AParts, double ABulge) {
  TkvGeneratorShapeEdge gen;
  gen.SetListAndProc(
      &AList, [](TkvPPointList& L, const TFPoint& P) { L.push_back(new TFPoint(P)); },
      ACreatePoint);
  // With a count of zero or less the generator keeps its own setting.
  if (AParts > 0) gen.SetNumberCirclePart(uint32_t(AParts));
  AArc = gen.CreateBulgesArc(P1, P2, ABulge);
}

double ArcSinOf(double X) {
  // fabs keeps the root real when rounding pushes X slightly beyond 1 or -1.
  return std::atan2(X, std::sqrt(std::fabs(1 - X * X)));
}

bool IsPointDifferent(const TFPoint& P, const TFPoint& Q) {
  // The negation makes a NaN coordinate count as different.
  return !(std::fabs(P.X - Q.X) < 1e-6 && std::fabs(P.Y - Q.Y) < 1e-6 &&
           std::fabs(P.Z - Q.Z) < 1e-6);
}

float ClampToSingle(double X) {
  constexpr double cMax = 3.4028235e38;
  if (std::fabs(X) < cMax) return float(X);
  // Infinities and NaN also end here, since the comparison above fails for them; -1e40 gives the
  // most negative float.
  return std::signbit(X) ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
}

bool IsNonZeroPoint(const TFPoint& P) {
  return P.X != 0 || P.Y != 0 || P.Z != 0;
}

TFPoint AddOrSubtractPoint(const TFPoint& A, const TFPoint& B, bool AAdd) {
  return AAdd ? AddFPoint(A, B) : SubFPoint(A, B);
}

void DoExtrusion(TFPoint& APoint, const TFPoint& AExtrusion) {
  OCSToWCS(APoint, AExtrusion);
}

void InitUnitFRect(TFRect& ARect) {
  ARect = {0, 1, 0, 1, 0, 0};
}

void OffsetBox(TFRect& ABox, double DX, double DY, double DZ) {
  ABox.Left += DX;
  ABox.Right += DX;
  ABox.Top += DY;
  ABox.Bottom += DY;
  ABox.Z1 += DZ;
  ABox.Z2 += DZ;
}

void ExpandBoxByRect(TFRect& ABox, const TFRect& ARect) {
  // An unusable rectangle must not reach the corners below, or it would spoil ABox.
  if (IsBadFRect(ARect)) return;
  ExpandFRect(ABox, ARect.TopLeft());
  ExpandFRect(ABox, ARect.BottomRight());
}
