#pragma once
// An MLINE entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h). Each
// vertex holds, per line of the style, its parameters and its area fill parameters. The style
// is a handle after the common ones and stays with the caller.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgMLineElement {
  int32_t NumParams = 0;
  std::vector<double> Params;
  int32_t NumFills = 0;
  std::vector<double> Fills;
};

struct TdwgMLineVertex {
  TFPoint Point;
  TFPoint Direction;
  TFPoint Miter;
  std::vector<TdwgMLineElement> Lines;
};

struct TdwgMLineFields {
  double Scale = 1;
  uint8_t Justify = 0;
  TFPoint Start;
  TFPoint Extrusion{0, 0, 1};
  int16_t Flags = 0;
  uint8_t NumLines = 0;
  int32_t NumVertices = 0;
  std::vector<TdwgMLineVertex> Vertices;
};

template <class IO> void DescribeMLine(IO& io, TdwgMLineFields& F) {
  io.BD("Scale", 40, F.Scale);
  io.RC("Justify", 70, F.Justify);
  io.BD3("Start", 10, F.Start);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.BS("Flags", 71, F.Flags);
  io.RC("NumLines", 73, F.NumLines);
  io.BS("NumVertices", 72, F.NumVertices);
  // A vertex holds at least its three points and a count per line.
  io.Sized(F.Vertices, F.NumVertices, 18 + 2 * uint64_t(F.NumLines));
  for (TdwgMLineVertex& V : F.Vertices) {
    io.BD3("Vertex", 11, V.Point);
    io.BD3("Direction", 12, V.Direction);
    io.BD3("Miter", 13, V.Miter);
    // One element per line of the record, at most 255.
    V.Lines.resize(F.NumLines);
    for (TdwgMLineElement& L : V.Lines) {
      io.BS("NumParams", 74, L.NumParams);
      io.Sized(L.Params, L.NumParams, 2);
      for (double& P : L.Params)
        io.BD("Param", 41, P);
      io.BS("NumFills", 75, L.NumFills);
      io.Sized(L.Fills, L.NumFills, 2);
      for (double& P : L.Fills)
        io.BD("Fill", 42, P);
    }
  }
}
