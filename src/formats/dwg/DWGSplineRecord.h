#pragma once
// The spline of a DWG file, described once in bit order (policies: formats/dwg/DWGRecordIO.h).
// Its scenario says whether fit data (2), control data (1) or both follow; the knots, control
// points and fit points come last, each list after the count given before.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgSplineControl {
  TFPoint Point;
  double Weight = 0;
};

struct TdwgSplineFields {
  int16_t Scenario = 0;
  // From R2013 on.
  int32_t SplineFlags = 0;
  int32_t KnotParameter = 0;
  int16_t Degree = 0;
  double FitTolerance = 0;
  TFPoint BeginTangent;
  TFPoint EndTangent;
  int32_t NumFits = 0;
  bool Rational = false;
  bool Closed = false;
  bool Periodic = false;
  double KnotTolerance = 0;
  double ControlTolerance = 0;
  int32_t NumKnots = 0;
  int32_t NumControls = 0;
  bool Weighted = false;
  std::vector<double> Knots;
  std::vector<TdwgSplineControl> Controls;
  std::vector<TFPoint> Fits;
};

// The scenario as read: from R2013 on, a knot parameterisation other than 15 adds fit data.
template <class IO> int32_t SplineScenario(const IO& io, const TdwgSplineFields& F) {
  return F.Scenario + (io.From(acR2013) && F.KnotParameter != 15 ? 1 : 0);
}

template <class IO> void DescribeSpline(IO& io, TdwgSplineFields& F) {
  io.BS("Scenario", 0, F.Scenario);
  if (io.From(acR2013)) {
    io.BL("SplineFlags", 0, F.SplineFlags);
    io.BL("KnotParameter", 0, F.KnotParameter);
  }
  const int32_t Scenario = SplineScenario(io, F);
  io.BS("Degree", 71, F.Degree);
  if (Scenario & 2) {
    io.BD("FitTolerance", 44, F.FitTolerance);
    io.BD3("BeginTangent", 12, F.BeginTangent);
    io.BD3("EndTangent", 13, F.EndTangent);
    io.BL("NumFits", 74, F.NumFits);
  }
  if (Scenario & 1) {
    io.B("Rational", 0, F.Rational);
    io.B("Closed", 0, F.Closed);
    io.B("Periodic", 0, F.Periodic);
    io.BD("KnotTolerance", 42, F.KnotTolerance);
    io.BD("ControlTolerance", 43, F.ControlTolerance);
    io.BL("NumKnots", 72, F.NumKnots);
    io.BL("NumControls", 73, F.NumControls);
    io.B("Weighted", 0, F.Weighted);
  }
  io.Sized(F.Knots, F.NumKnots, 2);
  for (double& K : F.Knots)
    io.BD("Knot", 40, K);
  io.Sized(F.Controls, F.NumControls, F.Weighted ? 8 : 6);
  for (TdwgSplineControl& C : F.Controls) {
    io.BD3("Control", 10, C.Point);
    if (F.Weighted) io.BD("Weight", 41, C.Weight);
  }
  io.Sized(F.Fits, F.NumFits, 6);
  for (TFPoint& P : F.Fits)
    io.BD3("Fit", 11, P);
}
