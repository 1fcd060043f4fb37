#pragma once
// A LEADER entity's data of a DWG file, in bit order (policies: formats/dwg/DWGRecordIO.h). The
// annotation and the dimension style are handles after the common ones: they stay with the
// caller, as does what the path means with or without a hook line.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgLeaderFields {
  bool Unknown = false;
  int16_t AnnotationType = 3;
  int16_t PathType = 0;
  int32_t NumPoints = 0;
  std::vector<TFPoint> Points;
  TFPoint Origin;
  TFPoint Extrusion{0, 0, 1};
  TFPoint XDirection{1, 0, 0};
  TFPoint BlockOffset;
  TFPoint AnnotationOffset; // R14+
  double DimGap = 0;        // up to R14
  double BoxHeight = 0;     // up to R2007
  double BoxWidth = 0;
  bool HooklineOnXDir = false;
  bool Arrowhead = false;
  // Up to R14.
  int16_t ArrowheadType = 0;
  double ArrowSize = 0;
  bool UnknownR14A = false;
  bool UnknownR14B = false;
  int16_t UnknownR14C = 0;
  int16_t UnknownBS = 0;
  bool Hookline = false;
  bool UnknownLast = false;
};

template <class IO> void DescribeLeader(IO& io, TdwgLeaderFields& F) {
  io.B("Unknown", 0, F.Unknown);
  io.BS("AnnotationType", 73, F.AnnotationType);
  io.BS("PathType", 72, F.PathType);
  io.BL("NumPoints", 76, F.NumPoints);
  io.Sized(F.Points, F.NumPoints, 6);
  for (TFPoint& P : F.Points)
    io.BD3("Point", 10, P);
  io.BD3("Origin", 0, F.Origin);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.BD3("XDirection", 211, F.XDirection);
  io.BD3("BlockOffset", 212, F.BlockOffset);
  if (io.From(acR14)) io.BD3("AnnotationOffset", 213, F.AnnotationOffset);
  if (io.Until(acR14)) io.BD("DimGap", 0, F.DimGap);
  if (io.Until(acR2007)) {
    io.BD("BoxHeight", 40, F.BoxHeight);
    io.BD("BoxWidth", 41, F.BoxWidth);
  }
  io.B("HooklineOnXDir", 74, F.HooklineOnXDir);
  io.B("Arrowhead", 71, F.Arrowhead);
  if (io.Until(acR14)) {
    io.BS("ArrowheadType", 0, F.ArrowheadType);
    io.BD("ArrowSize", 0, F.ArrowSize);
    io.B("UnknownR14A", 0, F.UnknownR14A);
    io.B("UnknownR14B", 0, F.UnknownR14B);
    io.BS("UnknownR14C", 0, F.UnknownR14C);
  }
  io.BS("UnknownBS", 0, F.UnknownBS);
  io.B("Hookline", 75, F.Hookline);
  io.B("UnknownLast", 0, F.UnknownLast);
}
