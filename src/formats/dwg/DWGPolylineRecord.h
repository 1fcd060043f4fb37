#pragma once
// The old-style polylines of a DWG file (2D, 3D, polyface and polygon mesh) and their vertex
// records, each described once in bit order (policies: formats/dwg/DWGRecordIO.h). The handles
// of the first and last vertex and of the SEQEND follow in the handle stream: they stay with
// the caller.
#include <array>
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgPolyline2DFields {
  int16_t Flags = 0;
  int16_t CurveType = 0;
  double StartWidth = 0;
  double EndWidth = 0;
  double Thickness = 0;
  double Elevation = 0;
  TFPoint Extrusion{0, 0, 1};
  int32_t OwnedCount = 0;
};

struct TdwgPolyline3DFields {
  uint8_t CurveFlags = 0;
  uint8_t Flags = 0;
  int32_t OwnedCount = 0;
};

struct TdwgPolyFaceFields {
  int16_t NumVertices = 0;
  int16_t NumFaces = 0;
  int32_t OwnedCount = 0;
};

struct TdwgPolyMeshFields {
  int16_t Flags = 0;
  int16_t CurveType = 0;
  int16_t M = 0;
  int16_t N = 0;
  int16_t MDensity = 0;
  int16_t NDensity = 0;
  int32_t OwnedCount = 0;
};

// The vertex of a 2D polyline; the others keep only the flags and the point.
struct TdwgVertexFields {
  uint8_t Flags = 0;
  TFPoint Point;
  // Negative for both widths, the end width then not stored.
  double StartWidth = 0;
  double EndWidth = 0;
  double Bulge = 0;
  int32_t Id = 0;
  double Tangent = 0;
};

// The vertex indexes of a polyface's face, negative for an invisible edge.
using TdwgFaceIndexes = std::array<int16_t, 4>;

// The count of owned vertex records, stored from R2004 on.
template <class IO> void DescribeOwnedCount(IO& io, int32_t& ACount) {
  if (io.From(acR2004)) io.BL("OwnedCount", 0, ACount);
}

template <class IO> void DescribePolyline2D(IO& io, TdwgPolyline2DFields& F) {
  io.BS("Flags", 70, F.Flags);
  io.BS("CurveType", 75, F.CurveType);
  io.BD("StartWidth", 40, F.StartWidth);
  io.BD("EndWidth", 41, F.EndWidth);
  io.BT("Thickness", 39, F.Thickness);
  io.BD("Elevation", 30, F.Elevation);
  io.BE("Extrusion", 210, F.Extrusion);
  DescribeOwnedCount(io, F.OwnedCount);
}

template <class IO> void DescribePolyline3D(IO& io, TdwgPolyline3DFields& F) {
  io.RC("CurveFlags", 75, F.CurveFlags);
  io.RC("Flags", 70, F.Flags);
  DescribeOwnedCount(io, F.OwnedCount);
}

template <class IO> void DescribePolyFace(IO& io, TdwgPolyFaceFields& F) {
  io.BS("NumVertices", 71, F.NumVertices);
  io.BS("NumFaces", 72, F.NumFaces);
  DescribeOwnedCount(io, F.OwnedCount);
}

template <class IO> void DescribePolyMesh(IO& io, TdwgPolyMeshFields& F) {
  io.BS("Flags", 70, F.Flags);
  io.BS("CurveType", 75, F.CurveType);
  io.BS("M", 71, F.M);
  io.BS("N", 72, F.N);
  io.BS("MDensity", 73, F.MDensity);
  io.BS("NDensity", 74, F.NDensity);
  DescribeOwnedCount(io, F.OwnedCount);
}

// The vertex of a 3D polyline, of a polygon mesh and of a polyface (its point).
template <class IO> void DescribeVertex(IO& io, TdwgVertexFields& F) {
  io.RC("Flags", 70, F.Flags);
  io.BD3("Point", 10, F.Point);
}

template <class IO> void DescribeVertex2D(IO& io, TdwgVertexFields& F) {
  io.RC("Flags", 70, F.Flags);
  io.BD3("Point", 10, F.Point);
  io.BD("StartWidth", 40, F.StartWidth);
  if (!(F.StartWidth < 0)) io.BD("EndWidth", 41, F.EndWidth);
  io.BD("Bulge", 42, F.Bulge);
  if (io.From(acR2010)) io.BL("Id", 91, F.Id);
  io.BD("Tangent", 50, F.Tangent);
}

template <class IO> void DescribeVertexFace(IO& io, TdwgFaceIndexes& F) {
  io.BS("Index1", 71, F[0]);
  io.BS("Index2", 72, F[1]);
  io.BS("Index3", 73, F[2]);
  io.BS("Index4", 74, F[3]);
}
