#pragma once
// Readers of the point, line and curve entities: the groups are collected in the entity slots
// and handed over at the commit; splines and light-weight polylines collect their point lists
// while reading.
#include <cstdint>
#include <string>

#include "readers/cad/dxf/DXFObjects.h"

class TkvMVertex;

class TdxfPenLine : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
};
class TdxfPoint : public TdxfPenLine {};

class TdxfLine : public TdxfPenLine {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfSolid : public TdxfLine {
public:
  void Commit(TdxfReader& AReader) override;
};
class TdxfTrace : public TdxfSolid {};

class TdxfFace : public TdxfSolid {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfBasePolyLine : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfCircle : public TdxfBasePolyLine {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfArc : public TdxfCircle {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  bool FHasEndAngle = false;
  bool FHasEndParam = false;
};

class TdxfEllipse : public TdxfArc {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfPolyLine : public TdxfBasePolyLine {
public:
  void Commit(TdxfReader& AReader) override;

protected:
  virtual void ApplyElevation();
};

class TdxfLWPline : public TdxfPolyLine {
public:
  TdxfLWPline();
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  void ApplyElevation() override;

private:
  void CompleteVertex();
  bool FNewVertex = false;
};

class TdxfVertex : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // A vertex without widths of its own takes its polyline's default widths.
  bool FHasStartWidth = false;
  bool FHasEndWidth = false;
};

class TdxfSpline : public TdxfBasePolyLine {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  virtual void ApplyCode71();
  // Appends the pending control and fit points.
  void CompletePoints();
  bool FNewCtl = false;
  bool FNewFit = false;

private:
  int32_t FCodeValue = -1;
  int32_t FFlagsExtented = -1;
  std::string FXDataAppName;
};

// Leaders: the vertices are the spline's control points; group 71 is the arrowhead flag, and the
// arrow block, sizes and text gap come as "ACAD" extended data.
class TdxfLeader : public TdxfSpline {
public:
  TdxfLeader() { FInts[11] = 1; }
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  void ApplyCode71() override;

private:
  double FArrowScale = 0;
  double FArrowSize = 0;
  // 1: not given; 0: the closed-filled block.
  uint64_t FBlockRefHandle = 1;
  int32_t FCodeValue = 0;
  double FTextAnnotationHeight = 0;
  double FTextAnnotationWidth = 0;
  int32_t FHookline = 1;
  int32_t FHooklineDirectional = 1;
  TFPoint FHooklineVector{1, 0, 0};
  int32_t FAnnotationType = 3;
  int32_t FTAD = -1;
  double FGAP = 0;
  uint64_t FHRefAsAnnotation = 0;
};

class TdxfHelix : public TdxfSpline {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  bool FLock = false;
};

// Multilines: each vertex starts at its group 11 and collects its parameter lists (74 starts a
// list, 41 appends to it).
class TdxfMLine : public TdxfEntity {
public:
  ~TdxfMLine() override;
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // Hands the current vertex (with the point, direction and miter read so far) to the multiline.
  void CompleteVertex();
  TkvEntityPtr<TkvMVertex> FVertex;
};

class TdxfShape : public TdxfEntity {
public:
  TdxfShape() { FFloats[1] = 1.0; }
  void Commit(TdxfReader& AReader) override;
};
