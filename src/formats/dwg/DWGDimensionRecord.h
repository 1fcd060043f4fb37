#pragma once
// The data of the DIMENSION records of a DWG file, in bit order (policies:
// formats/dwg/DWGRecordIO.h): the part every type shares, then the points of the type. The style
// and block handles and the conversions to the model's values stay with the caller.
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

enum class TdwgDimKind : uint8_t {
  Ordinate,
  Linear,
  Aligned,
  Angular3P,
  Angular2L,
  Radius,
  Diameter
};

struct TdwgDimensionFields {
  uint8_t ClassVersion = 0; // R2010+
  TFPoint Extrusion{0, 0, 1};
  TFPoint TextMiddle; // two RD, Z unused
  double Elevation = 0;
  uint8_t Flags = 0;
  std::string Text;
  double TextRotation = 0;
  double HorizontalDirection = 0;
  TFPoint InsertionScale{1, 1, 1};
  double InsertionRotation = 0; // radians
  int16_t Attachment = 0;
  int16_t LineSpacingStyle = 0;
  double LineSpacingFactor = 0;
  double Measurement = 0;
  bool Unknown = false;
  bool FlipArrow1 = false;
  bool FlipArrow2 = false;
  TFPoint CloneInsertion; // two RD, Z unused
  // Of the types: those a type lacks keep their values.
  TFPoint DefPoint, LinDefPoint1, LinDefPoint2, RadDefPoint;
  TFPoint ArcDefPoint; // two RD, Z unused
  double ExtLineRotation = 0;
  double DimRotation = 0;
  double LeaderLength = 0;
  uint8_t OrdinateFlags = 0;
};

template <class IO> void DescribeDimensionCommon(IO& io, TdwgDimensionFields& F) {
  if (io.From(acR2010)) io.RC("ClassVersion", 280, F.ClassVersion);
  io.BD3("Extrusion", 210, F.Extrusion);
  io.RD2("TextMiddle", 11, F.TextMiddle);
  io.BD("Elevation", 31, F.Elevation);
  io.RC("Flags", 70, F.Flags);
  io.T("Text", 1, F.Text);
  io.BD("TextRotation", 53, F.TextRotation);
  io.BD("HorizontalDirection", 51, F.HorizontalDirection);
  io.BD3("InsertionScale", 41, F.InsertionScale);
  io.BD("InsertionRotation", 54, F.InsertionRotation);
  if (io.From(acR2000)) {
    io.BS("Attachment", 71, F.Attachment);
    io.BS("LineSpacingStyle", 72, F.LineSpacingStyle);
    io.BD("LineSpacingFactor", 41, F.LineSpacingFactor);
    io.BD("Measurement", 42, F.Measurement);
  }
  if (io.From(acR2007)) {
    io.B("Unknown", 73, F.Unknown);
    io.B("FlipArrow1", 74, F.FlipArrow1);
    io.B("FlipArrow2", 75, F.FlipArrow2);
  }
  io.RD2("CloneInsertion", 12, F.CloneInsertion);
}

template <class IO> void DescribeDimension(IO& io, TdwgDimensionFields& F, TdwgDimKind AKind) {
  DescribeDimensionCommon(io, F);
  switch (AKind) {
  case TdwgDimKind::Ordinate:
    io.BD3("DefPoint", 10, F.DefPoint);
    io.BD3("LinDefPoint1", 13, F.LinDefPoint1);
    io.BD3("LinDefPoint2", 14, F.LinDefPoint2);
    io.RC("OrdinateFlags", 70, F.OrdinateFlags);
    break;
  case TdwgDimKind::Linear:
  case TdwgDimKind::Aligned:
    io.BD3("LinDefPoint1", 13, F.LinDefPoint1);
    io.BD3("LinDefPoint2", 14, F.LinDefPoint2);
    io.BD3("DefPoint", 10, F.DefPoint);
    io.BD("ExtLineRotation", 52, F.ExtLineRotation);
    if (AKind == TdwgDimKind::Linear) io.BD("DimRotation", 50, F.DimRotation);
    break;
  case TdwgDimKind::Angular3P:
    io.BD3("DefPoint", 10, F.DefPoint);
    io.BD3("LinDefPoint1", 13, F.LinDefPoint1);
    io.BD3("LinDefPoint2", 14, F.LinDefPoint2);
    io.BD3("RadDefPoint", 15, F.RadDefPoint);
    break;
  case TdwgDimKind::Angular2L:
    io.RD2("ArcDefPoint", 16, F.ArcDefPoint);
    io.BD3("LinDefPoint1", 13, F.LinDefPoint1);
    io.BD3("LinDefPoint2", 14, F.LinDefPoint2);
    io.BD3("RadDefPoint", 15, F.RadDefPoint);
    io.BD3("DefPoint", 10, F.DefPoint);
    break;
  case TdwgDimKind::Radius:
  case TdwgDimKind::Diameter:
    io.BD3("DefPoint", 10, F.DefPoint);
    io.BD3("RadDefPoint", 15, F.RadDefPoint);
    io.BD("LeaderLength", 40, F.LeaderLength);
    break;
  }
}
