#pragma once
// The readers of HATCH and MPOLYGON (formats/dwg/DWGHatchRecord.h). Boundary paths become the
// model's 2D boundary edges; a solid hatch becomes a curve polygon (the same handle, its map
// element given the new object), a solid MPOLYGON keeps its class with the fill set.
#include "readers/cad/dwg/DWGEntity.h"

class TkvCADCurvePolygon;
struct TdwgHatchFields;
struct TdwgHatchPath;

class TdwgHatch : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;

protected:
  virtual bool IsMPolygon() const { return false; }
  virtual void SetSolidFill(bool AValue);

  void ApplyGradient(const TdwgHatchFields& AFields, TkvCADCurvePolygon& APolygon);
  void AddPath(const TdwgHatchPath& APath, bool AMPolygon, TkvCADCurvePolygon& APolygon);
  void ApplyPattern(const TdwgHatchFields& AFields);
  TkvCADCurvePolygon* Polygon() const;
};

class TdwgMPolygon : public TdwgHatch {
public:
  using TdwgHatch::TdwgHatch;

protected:
  bool IsMPolygon() const override { return true; }
  void SetSolidFill(bool AValue) override;
};
