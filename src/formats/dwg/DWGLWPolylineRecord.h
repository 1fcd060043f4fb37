#pragma once
// The light-weight polyline of a DWG file, described once in bit order (policies:
// formats/dwg/DWGRecordIO.h). Its flags say which of the optional values are stored; the
// vertices are packed in the record, each list after its count.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgLWWidths {
  double Start = 0;
  double End = 0;
};

struct TdwgLWPolylineFields {
  // 1 extrusion, 2 thickness, 4 constant width, 8 elevation, 16 bulges, 32 widths, 256 linetype
  // generation, 512 closed, 1024 vertex ids.
  int16_t Flags = 0;
  double ConstWidth = 0;
  double Elevation = 0;
  double Thickness = 0;
  TFPoint Extrusion{0, 0, 1};
  int32_t NumPoints = 0;
  int32_t NumBulges = 0;
  int32_t NumWidths = 0;
  int32_t NumIds = 0;
  std::vector<TFPoint> Points;
  std::vector<double> Bulges;
  std::vector<TdwgLWWidths> Widths;
  std::vector<int32_t> Ids;
};

template <class IO> void DescribeLWPolyline(IO& io, TdwgLWPolylineFields& F) {
  io.BS("Flags", 70, F.Flags);
  if (F.Flags & 4) io.BD("ConstWidth", 43, F.ConstWidth);
  if (F.Flags & 8) io.BD("Elevation", 38, F.Elevation);
  if (F.Flags & 2) io.BD("Thickness", 39, F.Thickness);
  if (F.Flags & 1) io.BD3("Extrusion", 210, F.Extrusion);
  io.BL("NumPoints", 90, F.NumPoints);
  if (F.Flags & 16) io.BL("NumBulges", 0, F.NumBulges);
  if (F.Flags & 32) io.BL("NumWidths", 0, F.NumWidths);
  if (F.Flags & 1024) io.BL("NumIds", 0, F.NumIds);
  // From R2000 on a point is stored against the one before it.
  io.Sized(F.Points, F.NumPoints, 4);
  for (size_t I = 0; I < F.Points.size(); ++I)
    if (I == 0 || io.Until(acR14))
      io.RD2("Point", 10, F.Points[I]);
    else {
      io.DD("X", 10, F.Points[I].X, F.Points[I - 1].X);
      io.DD("Y", 20, F.Points[I].Y, F.Points[I - 1].Y);
    }
  if (F.Flags & 16) {
    io.Sized(F.Bulges, F.NumBulges, 2);
    for (double& B : F.Bulges)
      io.BD("Bulge", 42, B);
  }
  if (F.Flags & 32) {
    io.Sized(F.Widths, F.NumWidths, 4);
    for (TdwgLWWidths& W : F.Widths) {
      io.BD("StartWidth", 40, W.Start);
      io.BD("EndWidth", 41, W.End);
    }
  }
  if (F.Flags & 1024) {
    io.Sized(F.Ids, F.NumIds, 2);
    for (int32_t& Id : F.Ids)
      io.BL("VertexId", 91, Id);
  }
}
