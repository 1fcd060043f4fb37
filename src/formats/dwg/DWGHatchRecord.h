#pragma once
// The hatch and the MPOLYGON of a DWG file, described once in bit order (policies:
// formats/dwg/DWGRecordIO.h). An MPOLYGON is a hatch with a leading version, polyline paths only
// (closed bit first), no associative bit or hatch style, and a fill colour and offset at the end.
// Angles are kept as stored, in radians. The handles of a path's source objects are not read.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgHatchGradientColor {
  double Shift = 0;
  TkvColorCAD Color;
};

struct TdwgHatchVertex {
  TFPoint Point;
  double Bulge = 0;
};

struct TdwgHatchControl {
  TFPoint Point;
  double Weight = 0;
};

// One edge of a path: 1 line, 2 circular arc, 3 elliptic arc, 4 spline.
struct TdwgHatchEdge {
  uint8_t Type = 1;
  TFPoint Start;     // line start, arc centre
  TFPoint End;       // line end, ellipse's major axis
  double Radius = 0; // ellipse: minor to major ratio
  double StartAngle = 0;
  double EndAngle = 0;
  bool CounterClockWise = false;
  int32_t Degree = 0;
  bool Rational = false;
  bool Periodic = false;
  int32_t NumKnots = 0;
  int32_t NumControls = 0;
  std::vector<double> Knots;
  std::vector<TdwgHatchControl> Controls;
  // From R2010 on.
  int32_t NumFits = 0;
  std::vector<TFPoint> Fits;
  TFPoint StartTangent;
  TFPoint EndTangent;
};

// 1 external, 2 polyline, 4 derived (a pixel size follows the pattern), 16 outermost.
struct TdwgHatchPath {
  int32_t Flags = 0;
  bool Bulges = false;
  bool Closed = false;
  int32_t NumVertices = 0;
  std::vector<TdwgHatchVertex> Vertices;
  int32_t NumEdges = 0;
  std::vector<TdwgHatchEdge> Edges;
  int32_t NumSources = 0;
};

struct TdwgHatchPatternLine {
  double Angle = 0;
  TFPoint Base;
  TFPoint Offset;
  uint16_t NumDashes = 0;
  std::vector<double> Dashes;
};

struct TdwgHatchFields {
  // The record's kind, not a field.
  bool MPolygon = false;
  int32_t MPolygonVersion = 1;
  // From R2004 on.
  int32_t IsGradient = 0;
  int32_t GradientReserved = 0;
  double GradientAngle = 0;
  double GradientShift = 0;
  int32_t SingleColor = 0;
  double GradientTint = 0;
  int32_t NumGradientColors = 0;
  std::vector<TdwgHatchGradientColor> GradientColors;
  std::string GradientName;

  std::string Name;
  double Elevation = 0;
  TFPoint Extrusion{0, 0, 1};
  bool Solid = false;
  bool Associative = false;
  int32_t NumPaths = 0;
  std::vector<TdwgHatchPath> Paths;
  int16_t Style = 0;
  int16_t PatternType = 1;
  double PatternAngle = 0;
  double PatternScale = 1;
  bool Double = false;
  uint16_t NumPatternLines = 0;
  std::vector<TdwgHatchPatternLine> PatternLines;
  double PixelSize = 0;
  TkvColorCAD FillColor;
  TFPoint Offset;
  int32_t NumSeeds = 0;
  std::vector<TFPoint> Seeds;
};

// A list counted by a BS, which counts up to 65535.
template <class IO, class V>
void HatchSizedBS(IO& io, std::vector<V>& AItems, uint16_t& ACount, uint64_t AMinBits) {
  int32_t Count = ACount;
  io.Sized(AItems, Count, AMinBits);
  ACount = uint16_t(Count);
}

inline bool HatchHasPixelSize(const TdwgHatchFields& F) {
  for (const TdwgHatchPath& P : F.Paths)
    if (P.Flags & 4) return true;
  return false;
}

template <class IO> void DescribeHatchPolyline(IO& io, TdwgHatchPath& P, bool AClosedFirst) {
  if (AClosedFirst) {
    io.B("Closed", 73, P.Closed);
    io.B("Bulges", 72, P.Bulges);
  } else {
    io.B("Bulges", 72, P.Bulges);
    io.B("Closed", 73, P.Closed);
  }
  io.BL("NumVertices", 93, P.NumVertices);
  io.Sized(P.Vertices, P.NumVertices, P.Bulges ? 130 : 128);
  for (TdwgHatchVertex& V : P.Vertices) {
    io.RD2("Vertex", 10, V.Point);
    if (P.Bulges) io.BD("Bulge", 42, V.Bulge);
  }
}

// False at an edge of unknown type: nothing after it can be read in step.
template <class IO> bool DescribeHatchEdge(IO& io, TdwgHatchEdge& E) {
  io.RC("EdgeType", 72, E.Type);
  switch (E.Type) {
  case 1:
    io.RD2("LineStart", 10, E.Start);
    io.RD2("LineEnd", 11, E.End);
    return true;
  case 2:
  case 3:
    io.RD2("Center", 10, E.Start);
    if (E.Type == 3) io.RD2("MajorAxis", 11, E.End);
    io.BD("Radius", 40, E.Radius);
    io.BD("StartAngle", 50, E.StartAngle);
    io.BD("EndAngle", 51, E.EndAngle);
    io.B("CounterClockWise", 73, E.CounterClockWise);
    return true;
  case 4:
    io.BL("Degree", 94, E.Degree);
    io.B("Rational", 73, E.Rational);
    io.B("Periodic", 74, E.Periodic);
    io.BL("NumKnots", 95, E.NumKnots);
    io.BL("NumControls", 96, E.NumControls);
    io.Sized(E.Knots, E.NumKnots, 2);
    for (double& K : E.Knots)
      io.BD("Knot", 40, K);
    io.Sized(E.Controls, E.NumControls, E.Rational ? 130 : 128);
    for (TdwgHatchControl& C : E.Controls) {
      io.RD2("Control", 10, C.Point);
      if (E.Rational) io.BD("Weight", 42, C.Weight);
    }
    if (io.From(acR2010)) {
      io.BL("NumFits", 97, E.NumFits);
      if (E.NumFits > 0) {
        io.Sized(E.Fits, E.NumFits, 128);
        for (TFPoint& P : E.Fits)
          io.RD2("Fit", 11, P);
        io.RD2("StartTangent", 12, E.StartTangent);
        io.RD2("EndTangent", 13, E.EndTangent);
      }
    }
    return true;
  default:
    return false;
  }
}

// False when an edge of unknown type stopped the record after its paths.
template <class IO> bool DescribeHatch(IO& io, TdwgHatchFields& F) {
  if (F.MPolygon) io.BL("Version", 0, F.MPolygonVersion);
  if (io.From(acR2004)) {
    io.BL("IsGradient", 450, F.IsGradient);
    io.BL("GradientReserved", 451, F.GradientReserved);
    io.BD("GradientAngle", 460, F.GradientAngle);
    io.BD("GradientShift", 461, F.GradientShift);
    io.BL("SingleColor", 452, F.SingleColor);
    io.BD("GradientTint", 462, F.GradientTint);
    io.BL("NumGradientColors", 453, F.NumGradientColors);
    io.Sized(F.GradientColors, F.NumGradientColors, 4);
    for (TdwgHatchGradientColor& C : F.GradientColors) {
      io.BD("ColorShift", 463, C.Shift);
      io.CMC("GradientColor", 421, C.Color);
    }
    io.T("GradientName", 470, F.GradientName);
  }
  // From R2007 on the texts have a stream of their own.
  if (io.From(acR2007)) io.T("Name", 2, F.Name);
  io.BD("Elevation", 30, F.Elevation);
  io.BD3("Extrusion", 210, F.Extrusion);
  if (!io.From(acR2007)) io.T("Name", 2, F.Name);
  io.B("Solid", 70, F.Solid);
  if (!F.MPolygon) io.B("Associative", 71, F.Associative);
  io.BL("NumPaths", 91, F.NumPaths);
  io.Sized(F.Paths, F.NumPaths, F.MPolygon ? 4 : 6);
  for (size_t I = 0; I < F.Paths.size(); ++I) {
    TdwgHatchPath& P = F.Paths[I];
    if (F.MPolygon) {
      DescribeHatchPolyline(io, P, true);
      continue;
    }
    io.BL("PathFlags", 92, P.Flags);
    if (P.Flags & 2)
      DescribeHatchPolyline(io, P, false);
    else {
      io.BL("NumEdges", 93, P.NumEdges);
      io.Sized(P.Edges, P.NumEdges, 8);
      for (size_t J = 0; J < P.Edges.size(); ++J)
        if (!DescribeHatchEdge(io, P.Edges[J])) {
          // What was read stays: the edges before this one, the paths up to this one.
          P.Edges.resize(J);
          F.Paths.resize(I + 1);
          return false;
        }
    }
    io.BL("NumSources", 97, P.NumSources);
  }
  if (!F.MPolygon) io.BS("Style", 75, F.Style);
  io.BS("PatternType", 76, F.PatternType);
  if (!F.Solid) {
    io.BD("PatternAngle", 52, F.PatternAngle);
    io.BD("PatternScale", 41, F.PatternScale);
    io.B("Double", 77, F.Double);
    io.BS("NumPatternLines", 78, F.NumPatternLines);
    HatchSizedBS(io, F.PatternLines, F.NumPatternLines, 12);
    for (TdwgHatchPatternLine& L : F.PatternLines) {
      io.BD("LineAngle", 53, L.Angle);
      io.BD("BaseX", 43, L.Base.X);
      io.BD("BaseY", 44, L.Base.Y);
      io.BD("OffsetX", 45, L.Offset.X);
      io.BD("OffsetY", 46, L.Offset.Y);
      io.BS("NumDashes", 79, L.NumDashes);
      HatchSizedBS(io, L.Dashes, L.NumDashes, 2);
      for (double& D : L.Dashes)
        io.BD("Dash", 49, D);
    }
  }
  if (HatchHasPixelSize(F)) io.BD("PixelSize", 47, F.PixelSize);
  if (F.MPolygon) {
    io.CMC("FillColor", 63, F.FillColor);
    io.RD2("Offset", 11, F.Offset);
  }
  io.BL("NumSeeds", 98, F.NumSeeds);
  io.Sized(F.Seeds, F.NumSeeds, 128);
  for (TFPoint& S : F.Seeds)
    io.RD2("Seed", 10, S);
  return true;
}
