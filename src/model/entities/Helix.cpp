/*
 * Turns a helix into spline data at load time: old control points, fit points and knots are
 * dropped, new fit points are stepped evenly in angle, radius and height, and the base spline
 * loads last so that it finds them.
 */
#include "model/entities/Helix.h"

#include <cmath>

KV_ENTITY_CLASS_IMPL(TkvCADHelix, TkvDXFSpline)

void TkvCADHelix::Loaded(TkvDXFConverter* AConverter) {
  Controls().Clear();
  Fit().Clear();
  Knots().Clear();
  const TFPoint C = GetPoint();
  const double VX = FStart.X - C.X, VY = FStart.Y - C.Y;
  const double R0 = std::sqrt(VX * VX + VY * VY), A0 = std::atan2(VY, VX), Z0 = FStart.Z;
  // No turns (or no usable count) leave the single start point.
  const double Steps = std::ceil(16 * FTurns);
  // 2.5 turns give 40 steps and 41 points; capping before the cast keeps a huge count within
  // int32_t.
  const int32_t M =
      std::isfinite(Steps) && Steps > 0 ? int32_t(std::min<double>(Steps, cMaxFitPoints - 1)) : 0;
  // The radius runs evenly from the start point's distance to the axis to FRadius at the last
  // step.
  const double DR = M > 0 ? (FRadius - R0) / M : 0;
  const double DZ = M > 0 ? FTurns * FTurnHeight / M : 0;
  double DA = M > 0 ? 2 * M_PI * FTurns / M : 0;
  if (FClockwise) DA = -DA;
  Fit().SetCapacity(M + 1);
  for (int32_t K = 0; K <= M; ++K) {
    const double A = A0 + K * DA, R = R0 + K * DR;
    Fit().Add({C.X + R * std::cos(A), C.Y + R * std::sin(A), Z0 + K * DZ});
  }
  TkvDXFSpline::Loaded(AConverter);
}

void TkvCADHelix::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFSpline::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvCADHelix*>(Source)) {
    FStart = S->FStart;
    FRadius = S->FRadius;
    FTurns = S->FTurns;
    FTurnHeight = S->FTurnHeight;
    FClockwise = S->FClockwise;
  }
}
