#pragma once
// The readers of HATCH and MPOLYGON: one reading template whose steps the MPOLYGON reader
// replaces. Boundary paths become the model's 2D boundary edges; a solid hatch becomes a curve
// polygon (the same handle, its map element given the new object).
#include "readers/cad/dwg/DWGEntity.h"

class Tkv2DBoundaryList;
class TkvCADCurvePolygon;

class TdwgHatch : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;

protected:
  // The template's steps.
  virtual void SetSolidFill(bool AValue);
  virtual void SkipAssociative(TdwgBitCursor& ACursor) { ACursor.ReadB(); }
  // True when a path has flag 4 (a pixel size follows the pattern).
  virtual bool ReadBoundaryPaths(TdwgBitCursor& ACursor);
  virtual void SkipPatternHeader(TdwgBitCursor& ACursor);
  virtual void ReadFillTail(TdwgBitCursor& ACursor) {}
  virtual bool IsSolidFilled() const;

  void ReadGradient(TdwgBitCursor& ACursor);
  void ReadPattern(TdwgBitCursor& ACursor);
  // A polyline path's edge: the closed bit before the bulge bit when AClosedFirst.
  void ReadPolylineEdge(TdwgBitCursor& ACursor, Tkv2DBoundaryList& APath, bool AClosedFirst);
  TkvCADCurvePolygon* Polygon() const;

  bool FSolid = false;
};

class TdwgMPolygon : public TdwgHatch {
public:
  using TdwgHatch::TdwgHatch;
  void ReadEntityData(TdwgBitCursor& ACursor) override;

protected:
  void SetSolidFill(bool AValue) override;
  void SkipAssociative(TdwgBitCursor& ACursor) override {}
  bool ReadBoundaryPaths(TdwgBitCursor& ACursor) override;
  void SkipPatternHeader(TdwgBitCursor& ACursor) override { ACursor.ReadBS(); }
  void ReadFillTail(TdwgBitCursor& ACursor) override;
  bool IsSolidFilled() const override;
};
