#pragma once
// SOLID, and the base of TRACE and 3DFACE: four corners Point, Point1, Point2, Point3 in the
// object coordinates of the extrusion. The walk hands the renderer the matrix that maps them.
#include <array>

#include "model/entities/Line.h"

using TkvPoints4 = std::array<TFPoint, 4>;

class TkvDXFSolid : public TkvDXFLine {
  KV_ENTITY_CLASS(TkvDXFSolid)
public:
  KV_ENTITY_XML_FORM
  const TFPoint& GetPoint2() const { return FPoint2; }
  void SetPoint2(const TFPoint& Value) { FPoint2 = Value; }
  const TFPoint& GetPoint3() const { return FPoint3; }
  void SetPoint3(const TFPoint& Value) { FPoint3 = Value; }
  // The corners with repeated ones folded away, and the number of distinct corners.
  int32_t GetPoints(TkvPoints4& APoints4, bool AAddZThick, bool AExtruding) const;
  // Writes flag bits $10/$20 (first/second triangle clockwise) and $40/$80 (degenerate).
  virtual void UpdateShapeFlags();
  // Object to owner coordinates; the identity without an extrusion.
  virtual void GetOCSMatrix(TFMatrix& M) const;

  void SetExtrusion(const TFPoint& Value) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void FreeOwnedData() override;
  TFRect GetBox() const override;
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override;
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  // Only the shape flags.
  void Loaded(TkvDXFConverter* AConverter) override;
  TkvCADEntities GetEntType() const override { return ceSolid; }

private:
  TFRect BoxOf(bool AExtruding) const;
  void ForgetOCSMatrix();
  TFPoint FPoint2;
  TFPoint FPoint3;
};
